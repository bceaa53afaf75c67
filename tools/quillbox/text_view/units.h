// Selecting by words and by lines: what a double and a triple click take,
// and how a drag that follows one of them grows.
//
// A word is what a double click on a label of the desktop takes, made to
// pick a fact's value out whole. The characters fall in three kinds:
//   - blanks: space, tab and the other control characters;
//   - word characters: ASCII letters and digits, and every character beyond
//     ASCII (quillbox carries no tables of Unicode's letters, and a value in
//     another script must not fall apart at each byte);
//   - marks: the other ASCII characters. One of . , : - _ / \ @ + ' ~ with
//     a word character on each side joins them ("14.1-RELEASE", "3.00GHz",
//     "x86_64", "12:30", "1,024", "/usr/lib" past its first slash); beside
//     a blank or the line's end it does not ("done." gives "done", and the
//     ": " after a label is never part of its last word or of the value).
//     Brackets, quotes and the other marks never join: "Intel(R)" gives
//     "Intel" and "R", "(CFL GT2)" "CFL".
// A double click takes the run of one kind around the character under the
// pointer: a word, a run of blanks or a run of marks. A word never reaches
// over a line feed, and every end is a character boundary.
//
// Which character is under the pointer: the one whose drawn box holds the
// pointer's x; left of the line's first character the first, right of its
// last the last. The space of a label's ": " is drawn nowhere (the column
// gap stands in its place): a click in the gap goes to the drawn character
// nearer to it, the colon or the value's first.
//
// A triple click takes the line without its line feed: pasted into a field,
// a terminal or a search box, one line is the text alone, not a text and a
// new line that submits it. A drag after a triple click takes whole lines,
// the feeds between them and none after the last.
#pragma once

#include "text_view/layout.h"
#include "text_view/selection.h"

#include <cstddef>

namespace about::quillbox {

enum class select_unit { character, word, line };

// The unit a count of clicks selects by: 1 characters, 2 words, 3 or more
// lines.
select_unit unit_of_clicks(int clicks);

// The word, blanks or marks around `offset` on its line (see above), taking
// the character after the offset, or with `before` the one before it (the
// other one where there is none on the line). Empty only on an empty line.
text_selection word_around(const text_page& page, std::size_t offset, bool before);

// The unit under the point (x, y), as hit_test finds its line: the place
// itself for characters, the word under the pointer, the line without its
// feed.
text_selection unit_at(const text_page& page, float x, float y, select_unit unit);

// What a press of the pointer with `clicks` clicks selects at (x, y); the
// grab remembers it for the drag that may follow.
struct pointer_grab {
    select_unit unit = select_unit::character;
    text_selection first; // the unit first pressed on, anchor before caret
};
pointer_grab grab_at(const text_page& page, float x, float y, int clicks);

// The selection while the pointer, having pressed as `grab` says, is at
// (x, y): for words and lines, from the far end of the first unit to the
// far end of the unit under the pointer, so that the first one stays
// selected whole; for characters, from the press to the place.
text_selection drag_grab(const text_page& page, const pointer_grab& grab, float x, float y);

} // namespace about::quillbox
