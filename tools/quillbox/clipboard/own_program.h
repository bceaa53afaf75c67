// quillbox starting a helper of its own (the clipboard keeper) from the
// program that is running, not from whatever file carries its name now: a
// package upgrade may replace or remove that file while a dialog is open,
// and a helper of another version would not speak the same protocol.
//
// This file and own_program.cpp use no SDL or X11, so that the system's own
// branches can be compiled on their own.
#pragma once

namespace about::quillbox {

// Called once at start, before any thread: keeps hold of the running program
// where the system has no other way to find it again later (FreeBSD: a
// descriptor of the executable).
void hold_own_program();

// Between fork and exec, so async-signal-safe only: forks once more and, in
// a session of its own with "/" as its working directory (it must keep no
// mount busy), starts the running program with `argv`, `input` as standard
// input, standard output and error on /dev/null and every other descriptor
// closed. The process calling it ends at once, so the helper is nobody's
// child to wait for. A helper that cannot be started ends with status 127,
// which closes `input` for the other end.
[[noreturn]] void start_own_helper(const char* const argv[], int input);

} // namespace about::quillbox
