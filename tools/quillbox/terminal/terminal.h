// The dialog without a display: the text on standard output, kept live in
// place on an interactive terminal while updates arrive.
#pragma once

#include "core/settings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace about::quillbox {

// Prints the text; on a terminal with a live pipe announced, shows each new
// text in its place until Enter or q (the terminal's settings are restored
// however it ends). Returns the exit status.
int run_terminal(const dialog_settings& settings, const std::string& text);

// The text with a final line feed, and with control characters other than
// line feed and tab shown as '?' (C0, DEL, and C1 both as raw bytes and in
// their UTF-8 form), so that it cannot move the cursor of the in-place
// display. Bytes that are not UTF-8 show as '?' too: the display counts
// columns by character.
std::string terminal_form(std::string_view text);

// What the in-place display draws on a terminal `columns` wide and `rows`
// high: the text (in terminal_form) cut into rows of at most `columns`
// characters, tabs expanded, as many whole lines as fit above a last row that
// says how to close and how many lines did not fit. Never more than `rows`
// rows, so that redrawing never scrolls.
std::vector<std::string> live_frame(std::string_view text, int columns, int rows);

// The bytes that draw `frame` over the one before it, which took
// `previous_rows` rows: back to its first row, each row rewritten in place
// (tmux keeps a copy of a screen cleared from its top, not of rewritten lines),
// what is left of the old one cleared. The cursor ends after the last row.
std::string redraw_bytes(const std::vector<std::string>& frame, std::size_t previous_rows,
                         int columns);

// How many rows `frame` takes on a terminal `columns` wide: more than its
// size once a narrower terminal has rewrapped its rows.
std::size_t frame_rows(const std::vector<std::string>& frame, int columns);

} // namespace about::quillbox
