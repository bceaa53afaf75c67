// The stop-signal guard over a toolkit's handlers (SDL's in the dialog): each
// stop still reaches the toolkit, and one it does not answer ends the process
// as the signal would. Each case runs in a process of its own (a death test):
// signal dispositions are the whole process's.
#include "core/stop_signals.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace about::quillbox {
namespace {

volatile std::sig_atomic_t toolkit_saw = 0;

extern "C" void toolkit_handler(int sig) {
    toolkit_saw = sig;
    // SDL's own handler puts itself back like this.
    std::signal(sig, toolkit_handler);
}

// As SDL_Init does: a handler where the default was.
void install_toolkit_handlers() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_DFL) {
            std::signal(sig, toolkit_handler);
        }
    }
}

// Waits for a signal to be handled (or the process to end of one).
void wait_for(volatile std::sig_atomic_t& flag) {
    while (flag == 0) {
        ::pause();
    }
}

TEST(StopSignals, AStopTheToolkitAnswersEndsNothing) {
    // The dialog's loop sees the toolkit's quit and closes; the guard goes
    // with it, and the process carries on.
    EXPECT_EXIT(
        {
            {
                stop_signal_guard guard;
                install_toolkit_handlers();
                guard.wrap_installed_handlers();
                std::raise(SIGTERM);
                wait_for(toolkit_saw);
                if (toolkit_saw != SIGTERM || stop_signal_received() != SIGTERM)
                    std::_Exit(3);
            }
            // No grace is left running to end us, and SIGTERM is as it was.
            if (::alarm(0) != 0)
                std::_Exit(4);
            struct sigaction now {};
            ::sigaction(SIGTERM, nullptr, &now);
            std::_Exit(now.sa_handler == SIG_DFL ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopSignals, AStopNobodyAnswersEndsTheProcessAsTheSignalWould) {
    // The loop never runs (Xlib waits on a stopped server): after the grace,
    // the signal's default action.
    for (int sig : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                stop_signal_guard guard;
                install_toolkit_handlers();
                guard.wrap_installed_handlers();
                std::raise(sig);
                for (;;) {
                    ::pause();
                }
            },
            ::testing::KilledBySignal(sig), "")
            << "signal " << sig;
    }
}

TEST(StopSignals, ASecondStopEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            stop_signal_guard guard;
            install_toolkit_handlers();
            guard.wrap_installed_handlers();
            std::raise(SIGTERM);
            ::alarm(0); // no grace left to end us: only the second signal can
            std::raise(SIGINT);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST(StopSignals, ASignalTheCallerIgnoresStaysIgnored) {
    // Started in the background by a shell, SIGINT comes ignored; a toolkit
    // leaves it so, and so does the guard: Ctrl-C meant for the shell's
    // foreground job passes the dialog by.
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            stop_signal_guard guard;
            install_toolkit_handlers();
            guard.wrap_installed_handlers();
            std::raise(SIGINT);
            std::_Exit(stop_signal_received() == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace about::quillbox
