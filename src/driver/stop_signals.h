// A logout (SIGHUP), a request to end (SIGTERM) or an interrupt (SIGINT) ends
// the dialog that the tool started; the tool then shuts down as usual and ends
// as the signal asks.
#pragma once

#include <sys/types.h>

namespace about {

// Catches the three signals, except those ignored when the tool was started
// (by nohup, say), which stay ignored.
void catch_stop_signals();

// True once one of them has come.
bool stop_signal_caught();

// The dialog that a stop signal is to end, from its start until it has ended
// (and before it is reaped, so that its process id cannot have been reused).
void dialog_started(pid_t dialog);
void dialog_ended();

// Ends the process by the first stop signal that came; returns when none came.
void end_as_stop_signal_asks();

} // namespace about
