// What the user has selected in the text view, and how keys, the pointer and
// live updates of the text change it.
//
// A selection is two byte offsets into the message (anchor: where it began,
// caret: where it ends now), each on a character boundary from 0 to the
// message's size. What it selects is always message[start, stop): an exact
// piece of the message, label, ": ", value and line feeds as they are.
#pragma once

#include "text_view/layout.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace about::quillbox {

struct text_selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;

    bool empty() const { return anchor == caret; }
    std::size_t start() const { return anchor < caret ? anchor : caret; }
    std::size_t stop() const { return anchor < caret ? caret : anchor; }
    bool operator==(const text_selection& other) const {
        return anchor == other.anchor && caret == other.caret;
    }
};

// The selected piece of the message.
std::string_view selected_text(std::string_view message, text_selection selection);

// What Ctrl+C copies: the selection, or the whole message when nothing is
// selected.
std::string copied_text(std::string_view message, text_selection selection);

// Everything, the final line feed included.
text_selection select_all(const text_page& page);

enum class caret_move {
    left,       // one character back (over a line feed to the line before)
    right,      // one character on
    up,         // to the line above, at the x nearest to the caret's
    down,       // to the line below (from the last line: to its end)
    line_start, // Home
    line_end,   // End: before the line's feed
    text_start, // Ctrl+Home
    text_end,   // Ctrl+End: the message's end, after a final line feed
};

// Page Up and Page Down: `lines` lines up or down (at least one), at the x
// nearest to the caret's; past the first line the text's start, past the
// last its end. Shift extends as with the other keys.
text_selection move_caret_lines(const text_page& page, text_selection selection, int lines,
                                bool extend);

// The x that Up, Down, Page Up and Page Down aim for (a "sticky" column):
// the caret's own x when a run of them begins, held through the run, so that
// the caret passing through a shorter line, or a line outside the columns,
// comes back to its x on a longer one (a value's column again, as the x is
// the same for every value). The goal holds while the caret stays where the
// last of those keys left it; any other move starts afresh.
struct caret_goal {
    std::size_t caret = std::size_t(-1); // where the last vertical move left the caret
    float x = 0;
};

// The x a vertical move from `selection` aims for.
float goal_x(const text_page& page, const caret_goal& goal, text_selection selection);

// Up and Down (move_caret's up and down) and Page Up and Page Down aimed at
// `x` instead of the caret's own x; the others as move_caret.
text_selection move_caret(const text_page& page, text_selection selection, caret_move move,
                          bool extend, float x);
text_selection move_caret_lines(const text_page& page, text_selection selection, int lines,
                                bool extend, float x);

// The selection after a caret key. With `extend` (Shift held) the anchor
// stays and the caret moves; without, the selection collapses to one place:
// left and right collapse a selection to its start and its stop, the others
// move from the caret.
text_selection move_caret(const text_page& page, text_selection selection, caret_move move,
                          bool extend);

// A press of the pointer at a place (with Shift: the selection extends to
// it), and a drag on to another place.
text_selection press_at(text_selection selection, std::size_t place, bool extend);
text_selection drag_to(text_selection selection, std::size_t place);

// The same selection in a new text of the message: each end keeps its line
// (by number, the last line when the new text has fewer), and on it its
// column, counted from the value's start inside a value and from the line's
// start elsewhere, within the new line; an end at a line's end stays at its
// end and one at the message's end at the new message's end.
text_selection carry_selection(const text_page& before, const text_page& after,
                               text_selection selection);

} // namespace about::quillbox
