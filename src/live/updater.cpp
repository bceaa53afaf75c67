#include "live/updater.h"

#include "report/report.h"
#include "util/env.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace about {
namespace {

constexpr const char* pid_variable = "IMGUI_DIALOG_PID";
constexpr const char* pipe_prefix = "/tmp/IMGUI_DIALOG_PIPE_";
using namespace std::chrono_literals;

constexpr auto update_pause = 500ms;
// How often a write that waits for room looks at the stop request.
constexpr int stop_check_ms = 50;

struct updater_state {
    // Set once, by the main thread at shutdown.
    std::atomic<bool> stop_requested{false};

    // Written by the updater only; the main thread reads them after the join.
    std::string pid_text;
    std::string pipe_path;
    // The FIFO that the updater last took as its pipe, made by it or found
    // there and ours: the only thing remove_pipe removes.
    bool have_pipe = false;
    dev_t pipe_device = 0;
    ino_t pipe_inode = 0;

    // Guards the pause, the export handshake with the main thread and the
    // handle of the pipe that the updater is waiting on.
    std::mutex lock;
    std::condition_variable changed;
    bool first_pipe_made = false;
    bool ended = false;
    int waiting_handle = -1;
    int release_reader = -1;
    // Held while the updater waits, and given up for the releasing reader: at
    // the limit of open descriptors the stop could not open one otherwise.
    int release_slot = -1;
};

updater_state state;

// The first pipe taken, for a removal from a signal handler: written once, by
// the updater before the main thread goes on, and never again.
struct first_pipe_record {
    bool taken = false;
    char path[64] = {};
    dev_t device = 0;
    ino_t inode = 0;
};
first_pipe_record first_pipe;

// A reader that closes early makes our write fail with EPIPE instead of ending
// the process. Only this thread blocks the signal, so the shell and the dialog
// inherit the caller's disposition and mask.
void block_broken_pipe_signal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Exported once, before the main thread goes on: the value never changes, and
// a later write could overlap the shell reading the environment as it starts
// the dialog. Nothing here allocates: when memory runs out, the dialog must
// still look for this tool's pipe, not for the one an inherited value names.
void export_pid() {
    char pid[24];
    std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(getpid()));
    std::lock_guard lock(state.lock);
    if (!state.first_pipe_made) {
        env_set(pid_variable, pid);
    }
}

// Lets the main thread go on once the first update has made its pipe, or
// found that it cannot: a dialog that opens the pipe as soon as it starts
// then finds it there.
void announce_first_pipe() {
    std::lock_guard lock(state.lock);
    if (!state.first_pipe_made) {
        state.first_pipe_made = true;
        state.changed.notify_all();
    }
}

// The path is in a directory everyone may write to, so whatever is found
// there is written to, or removed, only when it is a FIFO of our own.
bool is_own_fifo(const struct stat& info) {
    return S_ISFIFO(info.st_mode) && info.st_uid == geteuid();
}

bool is_own_fifo(int fd, struct stat& info) {
    return fstat(fd, &info) == 0 && is_own_fifo(info);
}

#ifdef __linux__
// The name of the handle's inode under /proc, formed without allocating: the
// stop request forms it too, and nothing there may throw.
struct handle_path {
    explicit handle_path(int handle) {
        std::snprintf(text, sizeof text, "/proc/self/fd/%d", handle);
    }
    char text[32];
};
#endif

// Opens the FIFO that the handle holds, whatever has become of its name since:
// the inode that was checked, also after the name was removed or replaced.
int reopen(int handle, int flags) {
#ifdef __linux__
    return open(handle_path(handle).text, flags | O_CLOEXEC);
#else
    return openat(handle, "", flags | O_CLOEXEC | O_EMPTY_PATH); // FreeBSD 14 and later
#endif
}

// Blocks until a reader has the FIFO open, or the stop is requested. The
// handle is published first, so a stop request either comes before our test
// below or finds the handle and opens a reader for us.
int open_when_read(int handle) {
    {
        std::lock_guard lock(state.lock);
        if (state.stop_requested.load()) {
            return -1;
        }
        // No wait that the stop could not end.
        state.release_slot = fcntl(handle, F_DUPFD_CLOEXEC, 0);
        if (state.release_slot < 0) {
            return -1;
        }
        state.waiting_handle = handle;
    }
    const int pipe = reopen(handle, O_WRONLY);
    std::lock_guard lock(state.lock);
    state.waiting_handle = -1;
    if (state.release_slot >= 0) {
        close(state.release_slot);
        state.release_slot = -1;
    }
    return pipe;
}

// Waits until the pipe has room for more of a message. False when the reader
// has gone or the stop is requested: shutdown never waits on a reader.
bool wait_for_room(int pipe) {
    while (!state.stop_requested.load()) {
        pollfd ready{pipe, POLLOUT, 0};
        const int result = poll(&ready, 1, stop_check_ms);
        if (result < 0 && errno != EINTR) {
            return false;
        }
        if (result > 0) {
            return (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        }
    }
    return false;
}

// A write that never waits for a reader that stopped reading: when the pipe
// is full and takes nothing, the update is dropped and the next comes half a
// second later. A pipe may take part of a message, though (above PIPE_BUF
// bytes, 512 on FreeBSD, a write need not be all or nothing): the rest
// follows as soon as there is room, so that a reader never gets a torn
// message, unless the reader goes or the stop is requested first.
void write_message(int pipe, std::string_view message) {
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t written = write(pipe, message.data() + sent, message.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (sent == 0 || (written < 0 && errno != EAGAIN) || !wait_for_room(pipe)) {
            return;
        }
    }
}

void write_report(int pipe) {
    const int flags = fcntl(pipe, F_GETFL);
    if (flags == -1 || fcntl(pipe, F_SETFL, flags | O_NONBLOCK) == -1) {
        return;
    }
    std::string message;
    try {
        message = compose_report();
        message.push_back('\0');
    } catch (const std::exception&) {
        return; // out of memory: this update is dropped
    }
    write_message(pipe, message);
}

void pause_unless_stopped() {
    std::unique_lock lock(state.lock);
    state.changed.wait_for(lock, update_pause, [] { return state.stop_requested.load(); });
}

void end_updater() {
    std::lock_guard lock(state.lock);
    if (state.release_reader >= 0) {
        close(state.release_reader);
        state.release_reader = -1;
    }
    state.ended = true;
    state.changed.notify_all();
}

// The file-creation mask may have taken the owner's own permissions from the
// FIFO (a umask of 0277 leaves it read-only, and every open for writing would
// fail). The mask is the whole process's, and other threads create files, so
// it stays as it is; the mode is set afterwards, on the inode the handle
// holds, since a handle of O_PATH takes no fchmod.
void make_owner_only(int handle, const struct stat& info) {
    if ((info.st_mode & 07777) == 0600) {
        return;
    }
#ifdef __linux__
    chmod(handle_path(handle).text, 0600);
#else
    // FreeBSD 13 and later. A failure leaves the mode as it was, as chmod's
    // above does (built with _FORTIFY_SOURCE, glibc asks for the result).
    (void)!fchmodat(handle, "", 0600, AT_EMPTY_PATH);
#endif
}

// Makes the FIFO at the pipe's path, or takes the one there when it is ours,
// and returns a handle on it; -1 when there is none we may use.
int take_pipe() {
    if (mkfifo(state.pipe_path.c_str(), 0600) != 0 && errno != EEXIST) {
        return -1;
    }
    const int handle = open(state.pipe_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return -1;
    }
    struct stat info {};
    if (!is_own_fifo(handle, info)) {
        close(handle);
        return -1;
    }
    make_owner_only(handle, info);
    state.have_pipe = true;
    state.pipe_device = info.st_dev;
    state.pipe_inode = info.st_ino;
    if (!first_pipe.taken && state.pipe_path.size() < sizeof first_pipe.path) {
        state.pipe_path.copy(first_pipe.path, state.pipe_path.size());
        first_pipe.device = info.st_dev;
        first_pipe.inode = info.st_ino;
        first_pipe.taken = true;
    }
    return handle;
}

} // namespace

void send_live_report() {
    state.pid_text = std::to_string(getpid());
    export_pid();
    state.pipe_path = pipe_prefix + state.pid_text;

    const int handle = take_pipe();
    announce_first_pipe();
    if (handle < 0) {
        return;
    }
    const int pipe = open_when_read(handle);
    close(handle);
    if (pipe < 0) {
        return;
    }
    // Checked again: the owner may have changed while we waited. Composed only
    // now, so the reader gets a fresh report; a stop that released the wait
    // gets none.
    struct stat info {};
    if (is_own_fifo(pipe, info) && !state.stop_requested.load()) {
        write_report(pipe);
    }
    close(pipe);
}

void updater_loop() {
    block_broken_pipe_signal();
    while (!state.stop_requested.load()) {
        try {
            send_live_report();
        } catch (const std::exception&) {
            // Out of memory before the pipe was taken: the main thread must
            // not wait for it, and the next update tries again.
            announce_first_pipe();
        }
        pause_unless_stopped();
    }
    end_updater();
}

std::thread start_updater() {
    try {
        return std::thread(updater_loop);
    } catch (const std::system_error&) {
        // No thread to export the pid: this one does, while it is still the
        // only one, so that the dialog looks for this tool's pipe (and finds
        // none) rather than for the one an inherited value names.
        state.pid_text = std::to_string(getpid());
        env_set(pid_variable, state.pid_text);
        end_updater();
        return {};
    }
}

void wait_for_first_pipe() {
    std::unique_lock lock(state.lock);
    state.changed.wait(lock, [] { return state.first_pipe_made || state.ended; });
}

void request_updater_stop() {
    std::lock_guard lock(state.lock);
    state.stop_requested.store(true);
    // Holding a reader open releases the updater's open whether it is already
    // waiting or about to; the updater closes it when it ends.
    if (state.waiting_handle >= 0 && state.release_reader < 0) {
        close(state.release_slot);
        state.release_slot = -1;
        state.release_reader = reopen(state.waiting_handle, O_RDONLY | O_NONBLOCK);
    }
    state.changed.notify_all();
}

const std::string& pipe_path() {
    return state.pipe_path;
}

void remove_pipe() {
    struct stat info {};
    if (!state.have_pipe || lstat(state.pipe_path.c_str(), &info) != 0) {
        return;
    }
    // Once our FIFO is gone, anyone may put something of theirs at the free
    // name, and /tmp's sticky bit would not keep root's tool from removing it.
    if (is_own_fifo(info) && info.st_dev == state.pipe_device && info.st_ino == state.pipe_inode) {
        unlink(state.pipe_path.c_str());
    }
}

void remove_first_pipe_at_once() {
    struct stat info {};
    if (first_pipe.taken && lstat(first_pipe.path, &info) == 0 && is_own_fifo(info) &&
        info.st_dev == first_pipe.device && info.st_ino == first_pipe.inode) {
        unlink(first_pipe.path);
    }
}

} // namespace about
