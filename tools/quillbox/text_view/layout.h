// Where the text view puts each line of the message, and the way back from
// a point to a place in the message.
//
// Labelled lines stand in two columns: the label with its colon, in a column
// as wide as the widest of them, and the value, which always begins at the
// same x (so a live value that changes its length moves nothing else). Other
// lines begin at the left edge. A line that starts a group has a gap above
// it. Nothing wraps: lines wider than the view are reached by scrolling.
//
// All sizes are in pixels, in the content's coordinates: the first line's
// top left is (0, 0). Text is measured only through the function given, so
// the tests measure with fixed advances and the program with its font.
#pragma once

#include "text_view/message.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace about::quillbox {

// The width of a text drawn on one line (no line feed in it); it must grow
// with the text: a text is never narrower than its beginning.
using measure_text = std::function<float(std::string_view)>;

enum class label_alignment { left, right };

struct view_metrics {
    float line_height = 0;
    float group_gap = 0;  // the extra room above a line that starts a group
    float column_gap = 0; // between the label column and the values
    float feed_width = 0; // how wide a selected line feed is shown
    label_alignment alignment = label_alignment::left;
};

struct line_place {
    float y = 0;       // the line's top
    float label_x = 0; // where its label begins (labelled lines)
    float x = 0;       // where the rest begins: the value, or the whole line
};

struct text_page {
    std::string message;
    message_lines view;
    measure_text measure;
    view_metrics metrics;
    std::vector<line_place> places; // one a line of view.lines
    float label_column = 0;         // the widest label with its colon; 0 without columns
    float value_x = 0;              // where every value begins
    float width = 0;                // of the widest line, a selected line feed included
    float height = 0;
};

// Lays `message` out.
text_page lay_out_page(std::string message, measure_text measure, const view_metrics& metrics);

// How the labels of `page` stand in a view `view_width` wide (the text's own
// width, without margins): as `preferred`, unless labels right-aligned would
// not fit. Right-aligned labels end where their values begin, so in a view
// narrower than the label column and its gap the short labels stand beyond
// its right edge, and the view would open on an empty band: there they begin
// at the left edge. A page without columns keeps `preferred`.
label_alignment fitting_alignment(const text_page& page, float view_width,
                                  label_alignment preferred);

// The line that holds `offset` (0 to message.size()); the offset past a
// final line feed belongs to the last line.
std::size_t line_of(const text_page& page, std::size_t offset);

// The x of the place before the byte at `offset` (at the end of its line for
// an offset past it). Grows with the offset along a line.
float offset_x(const text_page& page, std::size_t offset);

// The place nearest to `x` on line `line`: a character boundary from the
// line's start to its end (before its line feed).
std::size_t hit_line(const text_page& page, std::size_t line, float x);

// The place nearest to the point: on the line whose band (its top to the
// next line's) holds y, the first line above the text and the last below it.
std::size_t hit_test(const text_page& page, float x, float y);

// The lines that a band from `top` to `bottom` shows at least part of, as
// [first, last); empty when none.
std::pair<std::size_t, std::size_t> visible_lines(const text_page& page, float top, float bottom);

// Where the character boundaries lie: the next one after `offset` and the one
// before it, within the text. Every byte but a UTF-8 continuation byte
// (0x80 to 0xbf) begins a character; continuation bytes go with the byte
// before them, so a character is never cut.
std::size_t next_boundary(std::string_view text, std::size_t offset);
std::size_t previous_boundary(std::string_view text, std::size_t offset);

} // namespace about::quillbox
