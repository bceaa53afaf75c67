// The part of the tree walk (detail/walk.h) that is no template.
#include "util/fs/detail/walk.h"

#include <algorithm>
#include <climits>

namespace about::fs_detail {

int open_directory_path(const std::string& path) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX) {
        return ::open(path.c_str(), flags);
    }
    // Too long for one lookup: one name at a time, each from the directory
    // before it, as the lookup itself would go.
    int fd = ::open(path.front() == '/' ? "/" : ".", flags);
    std::size_t start = 0;
    while (fd >= 0 && start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            const std::string name = path.substr(start, end - start);
            const int next = ::openat(fd, name.c_str(), flags);
            ::close(fd);
            fd = next;
        }
        start = end + 1;
    }
    return fd;
}

long_path_status::~long_path_status() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool long_path_status::read(const std::string& path, struct stat& status) {
    if (path.size() < PATH_MAX) {
        return ::stat(path.c_str(), &status) == 0;
    }
    // The last name (a directory may come in directory form) and the
    // directory that holds it.
    const std::size_t end = path.back() == '/' ? path.size() - 1 : path.size();
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    const std::string directory = path.substr(0, slash);
    const std::string name = path.substr(slash + 1, end - slash - 1);
    const bool below = fd_ >= 0 && directory.size() > directory_.size() &&
                       directory.compare(0, directory_.size(), directory_) == 0 &&
                       directory[directory_.size()] == '/';
    if (below) {
        std::size_t start = directory_.size() + 1;
        while (fd_ >= 0 && start < directory.size()) {
            const std::size_t next = std::min(directory.find('/', start), directory.size());
            const std::string step = directory.substr(start, next - start);
            const int opened = ::openat(fd_, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd_);
            fd_ = opened;
            start = next + 1;
        }
    } else if (fd_ < 0 || directory != directory_) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = open_directory_path(directory);
    }
    directory_ = fd_ >= 0 ? directory : std::string();
    return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &status, 0) == 0;
}

} // namespace about::fs_detail
