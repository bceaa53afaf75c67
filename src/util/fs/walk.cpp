// The part of the tree walk (detail/walk.h) that is no template.
#include "util/fs/detail/walk.h"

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

} // namespace about::fs_detail
