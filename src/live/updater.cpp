#include "live/updater.h"

#include "report/report.h"
#include "util/env.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace about {

std::atomic<bool> stop_requested{false};

namespace {

constexpr const char* pid_variable = "IMGUI_DIALOG_PID";
constexpr const char* pipe_prefix = "/tmp/IMGUI_DIALOG_PIPE_";
constexpr auto update_pause = std::chrono::nanoseconds(500000000);

std::string pid_text;
std::string pipe_path_text;

// Guards the pause, the export handshake with the main thread and the handle
// of the pipe that the updater is waiting on.
std::mutex state_mutex;
std::condition_variable state_changed;
bool pid_exported = false;
bool updater_ended = false;
int waiting_handle = -1;
int release_reader = -1;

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
// the dialog.
void export_pid() {
    std::lock_guard lock(state_mutex);
    if (pid_exported) {
        return;
    }
    env_set(pid_variable, pid_text);
    pid_exported = true;
    state_changed.notify_all();
}

// The path is in a directory everyone may write to, so whatever is found
// there is written to only when it is a FIFO of our own.
bool is_own_fifo(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && info.st_uid == geteuid();
}

// Opens the FIFO that the handle holds, whatever has become of its name since:
// the inode that was checked, also after the name was removed or replaced.
int reopen(int handle, int flags) {
#ifdef __linux__
    return open(("/proc/self/fd/" + std::to_string(handle)).c_str(), flags | O_CLOEXEC);
#else
    return openat(handle, "", flags | O_CLOEXEC | O_EMPTY_PATH); // FreeBSD 14 and later
#endif
}

// Blocks until a reader has the FIFO open, or the stop is requested. The
// handle is published first, so a stop request either comes before our test
// below or finds the handle and opens a reader for us.
int open_when_read(int handle) {
    {
        std::lock_guard lock(state_mutex);
        if (stop_requested.load()) {
            return -1;
        }
        waiting_handle = handle;
    }
    const int pipe = reopen(handle, O_WRONLY);
    std::lock_guard lock(state_mutex);
    waiting_handle = -1;
    return pipe;
}

void write_report(int pipe) {
    std::string message = compose_report();
    message.push_back('\0');
    // One write: a reader sees the whole message or, when it left early, we get EPIPE.
    const ssize_t written = write(pipe, message.data(), message.size());
    (void)written;
}

void pause_unless_stopped() {
    std::unique_lock lock(state_mutex);
    state_changed.wait_for(lock, update_pause, [] { return stop_requested.load(); });
}

void end_updater() {
    std::lock_guard lock(state_mutex);
    if (release_reader >= 0) {
        close(release_reader);
        release_reader = -1;
    }
    updater_ended = true;
    state_changed.notify_all();
}

} // namespace

void send_live_report() {
    pid_text = std::to_string(getpid());
    export_pid();
    pipe_path_text = pipe_prefix + pid_text;

    if (mkfifo(pipe_path_text.c_str(), 0600) != 0 && errno != EEXIST) {
        return;
    }
    const int handle = open(pipe_path_text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return;
    }
    if (!is_own_fifo(handle)) {
        close(handle);
        return;
    }
    const int pipe = open_when_read(handle);
    close(handle);
    if (pipe < 0) {
        return;
    }
    // Composed only now, so the reader gets a fresh report; a stop that
    // released the wait gets none.
    if (is_own_fifo(pipe) && !stop_requested.load()) {
        write_report(pipe);
    }
    close(pipe);
}

void updater_loop() {
    block_broken_pipe_signal();
    while (!stop_requested.load()) {
        send_live_report();
        pause_unless_stopped();
    }
    end_updater();
}

void wait_for_pid_export() {
    std::unique_lock lock(state_mutex);
    state_changed.wait(lock, [] { return pid_exported || updater_ended; });
}

void request_updater_stop() {
    std::lock_guard lock(state_mutex);
    stop_requested.store(true);
    // Holding a reader open releases the updater's open whether it is already
    // waiting or about to; the updater closes it when it ends.
    if (waiting_handle >= 0 && release_reader < 0) {
        release_reader = reopen(waiting_handle, O_RDONLY | O_NONBLOCK);
    }
    state_changed.notify_all();
}

const std::string& pipe_path() {
    return pipe_path_text;
}

} // namespace about
