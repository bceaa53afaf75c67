// The clipboard as a desktop user expects it: what the dialog copies can be
// pasted after the dialog has closed.
//
// Copying starts a small process of ours (quillbox again, in keeper mode)
// that owns the X CLIPBOARD and answers for it. When the dialog ends, the
// keeper hands the text to the clipboard manager if one runs (the
// freedesktop SAVE_TARGETS protocol); otherwise it keeps serving the text
// itself. It ends as soon as another program takes the clipboard, once the
// manager has the text, when the display goes away, or keeper_lifetime after
// the dialog ended, whichever comes first.
#pragma once

#include <chrono>
#include <string>

namespace about::quillbox {

inline constexpr std::chrono::minutes keeper_lifetime{10};

// Starts a keeper for the text, replacing an earlier one; true once it owns
// the clipboard. False when that could not be had (no display, no executable
// to start): the caller then copies in its own process.
bool copy_through_keeper(const std::string& text);

// The keeper's own work, reading the text from standard input. Returns the
// exit status.
int run_clipboard_keeper();

} // namespace about::quillbox
