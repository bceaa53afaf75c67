/*
 * Parses a descriptor number, then puts it through socket queries that neither consume data nor
 * close it; the first failure answers false.
 */
#include "display/wayland_socket.h"

#include <charconv>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace about::quillbox {

bool wayland_socket_live(std::string_view value) {
    int fd = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), fd);
    // Trailing text is refused: "12x" yields 12, but parsing stops before the end.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || fd < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    sockaddr_storage own{};
    socklen_t length = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0 ||
        own.ss_family != AF_UNIX) {
        return false;
    }
    int pending = 0;
    socklen_t pending_length = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pending_length) != 0 || pending != 0) {
        return false;
    }
    sockaddr_storage peer{};
    // getsockname stored its address's size in length, so the full capacity is set again.
    length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return false;
    }
    pollfd state{fd, POLLIN, 0};
    // With a zero timeout poll returns at once, and an idle connection's result of 0 passes.
    return ::poll(&state, 1, 0) >= 0 && (state.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

} // namespace about::quillbox
