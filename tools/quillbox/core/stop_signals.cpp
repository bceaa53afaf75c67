/*
 * Puts a time limit on SIGINT and SIGTERM while still passing them to the handlers installed for
 * them. The guard is built before those handlers are installed, and wrap_installed_handlers is
 * called after; from then on on_stop_signal notes the signal, starts an alarm and calls the
 * wrapped handler. If the alarm runs out, on_grace_over ends the process through end_by_signal.
 * Signal handlers get no object to work on, so the state is file-wide and only one guard should
 * exist at a time.
 */
#include "core/stop_signals.h"

#include <csignal>
#include <unistd.h>

namespace about::quillbox {
namespace {

constexpr int guarded[] = {SIGINT, SIGTERM};
constexpr int guarded_count = int(sizeof guarded / sizeof guarded[0]);

struct wrapped_signal {
    struct sigaction before {};  // as the guard found it
    struct sigaction wrapped {}; // the handler it passes each signal on to
    bool active = false;
};
wrapped_signal signals[guarded_count];
struct sigaction alarm_before {};

// Written in a handler and read outside it, hence the type. It outlives the guard and is cleared
// when the next one is built.
volatile std::sig_atomic_t received = 0;

int index_of(int sig) {
    for (int i = 0; i < guarded_count; ++i) {
        if (guarded[i] == sig) {
            return i;
        }
    }
    return -1;
}

bool is_handler(const struct sigaction& action) {
    // The flag says which of the two handler members is in use; they may share storage, so only
    // that one is read.
    if (action.sa_flags & SA_SIGINFO) {
        return action.sa_sigaction != nullptr;
    }
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN &&
           action.sa_handler != nullptr;
}

extern "C" void on_grace_over(int) {
    // Ends with the stop signal that began the grace, so the parent process sees that one and not
    // SIGALRM.
    end_by_signal(received != 0 ? int(received) : SIGTERM);
}

extern "C" void on_stop_signal(int sig, siginfo_t* info, void* context);

void install_wrapper(int sig) {
    struct sigaction action {};
    action.sa_sigaction = on_stop_signal;
    action.sa_flags = SA_SIGINFO; // no SA_RESTART: the waits see the signal
    // With an empty mask the other stop signal can interrupt the handler, so SIGTERM during a slow
    // SIGINT handler ends the process at once.
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

extern "C" void on_stop_signal(int sig, siginfo_t* info, void* context) {
    const int i = index_of(sig);
    if (received != 0 || i < 0) {
        end_by_signal(sig); // asked twice: at once
    }
    // Set before the alarm starts and the handler runs, so that both a timeout and a second signal
    // find it.
    received = sig;
    ::alarm(stop_grace_seconds);
    const struct sigaction& next = signals[i].wrapped;
    if (next.sa_flags & SA_SIGINFO) {
        next.sa_sigaction(sig, info, context);
    } else {
        next.sa_handler(sig);
    }
    // A handler may put itself back in place (SDL's does): ours again.
    install_wrapper(sig);
}

} // namespace

stop_signal_guard::stop_signal_guard() {
    received = 0;
    for (int i = 0; i < guarded_count; ++i) {
        ::sigaction(guarded[i], nullptr, &signals[i].before);
        signals[i].active = false;
    }
}

// To be called at most once per guard: a second call would find on_stop_signal itself and record
// it as the handler to pass signals on to.
void stop_signal_guard::wrap_installed_handlers() {
    bool any = false;
    for (int i = 0; i < guarded_count; ++i) {
        struct sigaction now {};
        if (::sigaction(guarded[i], nullptr, &now) != 0 || !is_handler(now)) {
            continue;
        }
        // Stored before the wrapper goes in, since a signal may arrive right after.
        signals[i].wrapped = now;
        signals[i].active = true;
        install_wrapper(guarded[i]);
        any = true;
    }
    if (any) {
        struct sigaction action {};
        action.sa_handler = on_grace_over;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &alarm_before);
    }
}

stop_signal_guard::~stop_signal_guard() {
    bool any = false;
    for (int i = 0; i < guarded_count; ++i) {
        if (!signals[i].active) {
            continue;
        }
        ::sigaction(guarded[i], &signals[i].before, nullptr);
        signals[i].active = false;
        any = true;
    }
    // The stop signals are restored by now, so no new alarm can start. The alarm is cancelled
    // before SIGALRM gets its old action back, which might end the process.
    if (any) {
        ::alarm(0);
        ::sigaction(SIGALRM, &alarm_before, nullptr);
    }
}

int stop_signal_received() {
    return received;
}

void end_by_signal(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // Inside its own handler a signal is blocked, and raise would leave it pending; unblocking
    // lets it take effect here.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig); // a signal whose default is to be ignored
}

} // namespace about::quillbox
