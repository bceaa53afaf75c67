// The dialog without a display: the text on standard output, kept live in
// place on an interactive terminal while updates arrive.
#pragma once

#include "settings.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace about::quillbox {

// Prints the text; on a terminal with a live pipe announced, shows each new
// text in its place until Enter or q (the terminal's settings are restored
// however it ends). Returns the exit status.
int run_terminal(const dialog_settings& settings, const std::string& text);

// The text with a final line feed, and with control bytes other than line
// feed and tab shown as '?', so that it cannot move the cursor of the
// in-place display.
std::string terminal_form(std::string_view text);

// How many terminal rows `text` (in terminal_form) fills on a terminal
// `columns` wide, counting wrapped lines.
std::size_t terminal_rows(std::string_view text, int columns);

} // namespace about::quillbox
