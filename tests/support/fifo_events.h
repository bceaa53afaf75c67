// Watches a FIFO's closes through inotify, to learn that a writer in this
// process is done with it without guessing how long that takes.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace about::test {

// Waits until writers of the FIFO that `events` watches (with IN_CLOSE_WRITE)
// have closed it `count` times; false when none comes for five seconds.
inline bool wait_for_writer_closes(int events, int count) {
    alignas(inotify_event) char buffer[4096];
    while (count > 0) {
        pollfd ready{events, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1) {
            return false;
        }
        const ssize_t got = read(events, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            count -= (event->mask & IN_CLOSE_WRITE) != 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return true;
}

} // namespace about::test
