// The live channel: while the dialog is open, a fresh report every half second
// through a named pipe whose name carries the tool's process id.
#pragma once

#include <atomic>
#include <string>

namespace about {

// Set once, by the main thread at shutdown (see request_updater_stop).
extern std::atomic<bool> stop_requested;

// The updater thread's body: an update, a half-second pause, and again, until
// stop_requested is seen.
void updater_loop();

// One update: exports IMGUI_DIALOG_PID (in the first update), makes sure the
// pipe exists, waits for a reader and sends it one report and one NUL byte.
// Anything at the pipe's path that is not our own FIFO is left untouched.
void send_live_report();

// Returns once the first update has exported IMGUI_DIALOG_PID, or the loop has
// ended. From then on the updater does not write to the environment.
void wait_for_pid_export();

// Sets stop_requested and ends the updater's pause or its wait for a reader at
// once. The updater ends without starting another update.
void request_updater_stop();

// "/tmp/IMGUI_DIALOG_PIPE_" and the process id, once an update has formed it;
// empty before. Read it only while the updater is not running.
const std::string& pipe_path();

} // namespace about
