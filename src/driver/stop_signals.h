// A logout (SIGHUP), a request to end (SIGTERM), an interrupt (SIGINT), or any
// other signal sent from outside whose default action would end the tool
// (SIGUSR1, SIGALRM, SIGPIPE from kill, a real-time signal, ...) ends the dialog
// that the tool started; the tool then shuts down as usual and ends as the
// signal asks. Those are the stop signals here. Once the dialog may start, the signals are taken on
// the main thread, when it waits for them, and never by a handler; before, one ends the tool at
// once (end_at_once_on_stop_signal).
#pragma once

#include <csignal>
#include <sys/types.h>

namespace about {

// Holds the stop signals, and SIGCHLD, which tells of the dialog's end, in
// this thread and every thread it starts afterwards: call it before the first.
// A stop signal ignored when the tool was started (by nohup, say) stays ignored;
// an ignored SIGCHLD goes back to its default, for the dialog too.
void hold_stop_signals();

// From now until stop_ending_at_once_on_stop_signal, on this thread, a stop signal ends
// the tool at once, by a handler that removes the first update's pipe: while
// the report is made the thread may be held up in a library for as long as a
// display that never answers, and no dialog is there to end yet. Threads
// started meanwhile must hold the signals themselves or end before the dialog.
void end_at_once_on_stop_signal();

// Ends what end_at_once_on_stop_signal began: the stop signals are held on
// this thread again and get their default action back, so that one that comes
// from now on is taken by stop_signal_came or wait_for_dialog.
void stop_ending_at_once_on_stop_signal();

// The signal mask the tool was started with, for the dialog to start with.
const sigset_t& signal_mask_at_start();

// True once a stop signal has come.
bool stop_signal_came();

// Waits until the dialog has ended, and reaps it. A stop signal that comes
// meanwhile ends the dialog first.
void wait_for_dialog(pid_t dialog);

// Ends the process by the first stop signal that came; returns when none came.
void end_as_stop_signal_asks();

} // namespace about
