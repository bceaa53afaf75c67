// The live channel: while the dialog is open, a fresh report every half second
// through a named pipe whose name carries the tool's process id.
#pragma once

#include <string>
#include <thread>

namespace about {

// The updater thread's body: an update, a half-second pause, and again, until
// the stop is requested.
void updater_loop();

// Starts a thread running updater_loop. When no thread can be started (too
// many processes, too little memory), the tool goes on without live values:
// the thread returned is not joinable, IMGUI_DIALOG_PID is exported all the
// same and no pipe is made.
std::thread start_updater();

// One update: exports IMGUI_DIALOG_PID (in the first update), makes sure the
// pipe exists, waits for a reader and sends it one report and one NUL byte.
// Anything at the pipe's path that is not our own FIFO is left untouched.
void send_live_report();

// Returns once the first update has exported IMGUI_DIALOG_PID and made the
// pipe (or found that it cannot), or the loop has ended. From then on the
// updater does not write to the environment.
void wait_for_first_pipe();

// Ends the updater's pause or its wait for a reader at once. The updater ends
// without starting another update.
void request_updater_stop();

// "/tmp/IMGUI_DIALOG_PIPE_" and the process id, once an update has formed it;
// empty before. Read it only while the updater is not running.
const std::string& pipe_path();

// Removes the pipe, but only while the path still names the FIFO that the
// updater last took as its pipe: anything put there since (by another user,
// too) stays. Call it once the updater has ended.
void remove_pipe();

// remove_pipe for the pipe of the first update, with only calls that a signal
// handler may make; for use after wait_for_first_pipe, while the updater may
// still run.
void remove_first_pipe_at_once();

} // namespace about
