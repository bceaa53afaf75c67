#include "core/pipe_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace about::quillbox {

pipe_reader::pipe_reader(std::string path) : path_(std::move(path)) {}

pipe_reader::~pipe_reader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int pipe_reader::open_fifo() const {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void pipe_reader::reopen() {
    // Open the new end before closing the old one, so that a writer arriving
    // in between still finds a reader.
    const int fresh = open_fifo();
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fresh;
    // A message cut short by its writer's close can never be completed.
    pending_.clear();
    discarding_ = false;
}

void pipe_reader::take(const char* bytes, std::size_t count, std::optional<std::string>& newest) {
    while (count > 0) {
        const auto* nul = static_cast<const char*>(std::memchr(bytes, '\0', count));
        const std::size_t run = nul ? static_cast<std::size_t>(nul - bytes) : count;
        if (!discarding_) {
            if (pending_.size() + run > max_message) {
                pending_.clear();
                discarding_ = true;
            } else {
                pending_.append(bytes, run);
            }
        }
        if (!nul) {
            return;
        }
        if (!discarding_) {
            newest = std::move(pending_);
        }
        pending_.clear();
        discarding_ = false;
        bytes += run + 1;
        count -= run + 1;
    }
}

std::optional<std::string> pipe_reader::poll() {
    if (fd_ < 0) {
        reopen();
    }
    std::optional<std::string> newest;
    char buffer[4096];
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            take(buffer, static_cast<std::size_t>(n), newest);
        } else if (n == 0) {
            // No writer any more: this update is over.
            reopen();
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(fd_);
                fd_ = -1;
            }
            break;
        }
    }
    return newest;
}

} // namespace about::quillbox
