// Stop signals that always stop. SDL turns SIGINT and SIGTERM into a quit
// event for the dialog's loop, which closes the window cleanly; but while SDL
// or Xlib waits on an X server that does not answer (a stopped or hung one),
// no loop runs, Xlib goes back to waiting after each signal, and nothing
// would end us. So the handlers SDL installs are wrapped: each stop signal
// still reaches SDL, and a stop not answered within stop_grace ends the
// process as the signal would by default. A second one ends it at once.
//
// No SDL or X11 here: a signal handler may only use what is async-signal-safe.
#pragma once

namespace about::quillbox {

// Seconds a stop signal gives the loop to close the window.
inline constexpr unsigned stop_grace_seconds = 2;

class stop_signal_guard {
  public:
    // Notes how SIGINT and SIGTERM are handled now (before SDL starts).
    stop_signal_guard();
    // Puts back what the constructor found, and cancels a grace running.
    ~stop_signal_guard();
    stop_signal_guard(const stop_signal_guard&) = delete;
    stop_signal_guard& operator=(const stop_signal_guard&) = delete;

    // Wraps the handlers installed since the constructor ran (SDL's). A
    // signal still ignored, or left to its default action (which ends us
    // anyway), is left as it is.
    void wrap_installed_handlers();
};

// The stop signal that arrived while a guard was wrapping, or 0.
int stop_signal_received();

// Ends the process as `sig` does by default.
[[noreturn]] void end_by_signal(int sig);

} // namespace about::quillbox
