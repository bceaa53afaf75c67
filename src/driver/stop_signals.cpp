#include "driver/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sched.h>

namespace about {
namespace {

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT};

// Shared with the handler, which may run on any thread: lock-free atomics only.
std::atomic<int> caught_signal{0};
std::atomic<pid_t> running_dialog{0};
std::atomic<int> handlers_running{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Async-signal-safe: atomics and kill. The main thread does the rest of the
// shutdown once the dialog has ended.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    handlers_running.fetch_add(1);
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal_number);
    const pid_t dialog = running_dialog.load();
    if (dialog > 0) {
        kill(dialog, SIGTERM);
    }
    handlers_running.fetch_sub(1);
    errno = saved_errno;
}

} // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : stop_signals) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

bool stop_signal_caught() {
    return caught_signal.load() != 0;
}

void dialog_started(pid_t dialog) {
    running_dialog.store(dialog);
    // A signal that came while the dialog was starting found nothing to end.
    if (stop_signal_caught()) {
        kill(dialog, SIGTERM);
    }
}

void dialog_ended() {
    running_dialog.store(0);
    // A handler on another thread may have read the id just before: it must
    // have sent its signal before the dialog is reaped and the id set free.
    while (handlers_running.load() != 0) {
        sched_yield();
    }
}

void end_as_stop_signal_asks() {
    const int signal_number = caught_signal.load();
    if (signal_number == 0) {
        return;
    }
    std::signal(signal_number, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    raise(signal_number);
}

} // namespace about
