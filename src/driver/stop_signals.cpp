#include "driver/stop_signals.h"

#include "live/updater.h"

#include <cerrno>
#include <initializer_list>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace about {
namespace {

// Every signal sent from outside whose default action ends a program, so that
// each closes the dialog and removes the pipe first. Not those of a fault
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), which must end
// the program where it failed, nor SIGQUIT, which is the dialog's to handle
// while it is open (as under system()); and not the real-time signals that the
// C library keeps for itself, which lie below SIGRTMIN.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGUSR1, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

template <class Use>
void for_each_ending_signal(Use use) {
    for (const int signal_number : ending_signals) {
        use(signal_number);
    }
#ifdef SIGSTKFLT
    // Linux's own, and SIGIO, which ends a program there only.
    for (const int signal_number : {SIGSTKFLT, SIGPWR, SIGIO}) {
        use(signal_number);
    }
#endif
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        use(signal_number);
    }
}

sigset_t mask_at_start;
sigset_t stop_signals; // those not ignored at start
sigset_t waited_for;   // stop_signals and SIGCHLD
int caught = 0;        // the first stop signal taken; the main thread's only

void end_dialog(pid_t dialog, int signal_number) {
    if (caught == 0) {
        caught = signal_number;
    }
    kill(dialog, SIGTERM);
}

// A stop signal that is pending, taken without waiting; 0 when there is none.
int take_pending_stop_signal() {
    const timespec now{0, 0};
    int signal_number;
    while ((signal_number = sigtimedwait(&stop_signals, nullptr, &now)) == -1 && errno == EINTR) {
    }
    return signal_number > 0 ? signal_number : 0;
}

// Only calls that a handler may make: the main thread may have been anywhere.
void end_at_once(int signal_number) {
    remove_first_pipe_at_once();
    signal(signal_number, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    raise(signal_number);
    // Still here: the default action is to ignore it, as for the first
    // process of a pid namespace. The tool ends all the same, as it would
    // once the dialog has ended.
    _exit(0);
}

} // namespace

void end_at_once_on_stop_signal() {
    struct sigaction action {};
    action.sa_handler = end_at_once;
    sigfillset(&action.sa_mask);
    for_each_ending_signal([&](int signal_number) {
        if (sigismember(&stop_signals, signal_number) == 1) {
            sigaction(signal_number, &action, nullptr);
        }
    });
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
}

void stop_ending_at_once_on_stop_signal() {
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    for_each_ending_signal([](int signal_number) {
        if (sigismember(&stop_signals, signal_number) == 1) {
            signal(signal_number, SIG_DFL);
        }
    });
}

void hold_stop_signals() {
    sigemptyset(&stop_signals);
    for_each_ending_signal([](int signal_number) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaddset(&stop_signals, signal_number);
        }
    });
    // An ignored SIGCHLD would have the kernel reap the dialog unasked and send
    // no signal: neither the shell test nor the wait below could see it end.
    struct sigaction child {};
    if (sigaction(SIGCHLD, nullptr, &child) == 0 && child.sa_handler == SIG_IGN) {
        child.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &child, nullptr);
    }
    waited_for = stop_signals;
    sigaddset(&waited_for, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &waited_for, &mask_at_start);
}

const sigset_t& signal_mask_at_start() {
    return mask_at_start;
}

bool stop_signal_came() {
    if (caught == 0) {
        caught = take_pending_stop_signal();
    }
    return caught != 0;
}

void wait_for_dialog(pid_t dialog) {
    // Held signals stay pending: a stop signal that came as the dialog started,
    // or its end before this wait, is taken here all the same.
    for (;;) {
        const int signal_number = sigwaitinfo(&waited_for, nullptr);
        if (signal_number == SIGCHLD) {
            const pid_t ended = waitpid(dialog, nullptr, WNOHANG);
            if (ended == dialog || (ended == -1 && errno != EINTR)) {
                return; // ended and reaped, or no longer ours to wait for
            }
        } else if (signal_number > 0) {
            end_dialog(dialog, signal_number);
        }
    }
}

void end_as_stop_signal_asks() {
    if (!stop_signal_came()) {
        return;
    }
    // A library may have put a handler in place meanwhile (SDL does for
    // SIGINT and SIGTERM); the default action is what ends the process.
    std::signal(caught, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, caught);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    raise(caught);
}

} // namespace about
