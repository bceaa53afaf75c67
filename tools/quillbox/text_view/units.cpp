#include "text_view/units.h"

#include <algorithm>
#include <string_view>

namespace about::quillbox {
namespace {

enum class kind { blank, word, mark };

kind raw_kind(std::string_view text, std::size_t offset) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte <= ' ' || byte == 0x7f) {
        return kind::blank;
    }
    if (byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
        return kind::word;
    }
    return kind::mark;
}

// The marks that join the word characters on either side of them.
bool joins(char mark) {
    return std::string_view(".,:-_/\\@+'~").find(mark) != std::string_view::npos;
}

// The kind of the character at `offset` on the line [begin, end): a joining
// mark between two word characters is part of their word.
kind kind_at(std::string_view text, std::size_t begin, std::size_t end, std::size_t offset) {
    const kind own = raw_kind(text, offset);
    if (own != kind::mark || offset == begin || !joins(text[offset])) {
        return own;
    }
    const std::size_t after = next_boundary(text, offset);
    return after < end && raw_kind(text, previous_boundary(text, offset)) == kind::word &&
                   raw_kind(text, after) == kind::word
               ? kind::word
               : kind::mark;
}

// Where the character after `offset` (or before it) on its line begins; the
// other side where there is none. The line must not be empty.
std::size_t character_at(const text_page& page, const message_line& line, std::size_t offset,
                         bool before) {
    offset = std::clamp(offset, line.begin, line.end());
    if (offset < line.end()) {
        // The start of the character that holds the offset.
        offset = previous_boundary(page.message, next_boundary(page.message, offset));
    }
    if ((before && offset > line.begin) || offset >= line.end()) {
        offset = previous_boundary(page.message, offset);
    }
    // (Stray continuation bytes at the line's start belong to no character
    // before the line.)
    return std::max(offset, line.begin);
}

// The run of one kind around the character at `at` on `line`.
text_selection run_around(const text_page& page, const message_line& line, std::size_t at) {
    const std::string_view text = page.message;
    const kind wanted = kind_at(text, line.begin, line.end(), at);
    std::size_t start = at;
    while (start > line.begin) {
        const std::size_t before = previous_boundary(text, start);
        if (before < line.begin || kind_at(text, line.begin, line.end(), before) != wanted) {
            break;
        }
        start = before;
    }
    std::size_t stop = next_boundary(text, at);
    while (stop < line.end() && kind_at(text, line.begin, line.end(), stop) == wanted) {
        stop = next_boundary(text, stop);
    }
    return {start, stop};
}

} // namespace

select_unit unit_of_clicks(int clicks) {
    if (clicks >= 3) {
        return select_unit::line;
    }
    return clicks == 2 ? select_unit::word : select_unit::character;
}

text_selection word_around(const text_page& page, std::size_t offset, bool before) {
    const message_line& line = page.view.lines[line_of(page, offset)];
    if (line.length == 0) {
        return {line.begin, line.begin};
    }
    return run_around(page, line, character_at(page, line, offset, before));
}

text_selection unit_at(const text_page& page, float x, float y, select_unit unit) {
    const std::size_t place = hit_test(page, x, y);
    const message_line& line = page.view.lines[line_of(page, place)];
    if (unit == select_unit::character) {
        return {place, place};
    }
    if (unit == select_unit::line || line.length == 0) {
        return {line.begin, line.end()};
    }
    std::size_t at = character_at(page, line, place, x < offset_x(page, place));
    // The space of ": " is drawn nowhere: the colon, or the value's first
    // character when the click went to the value's side of the gap.
    if (line.labelled() && at == line.begin + line.label_length + 1) {
        at = place == line.value_begin() && line.value_begin() < line.end()
                 ? line.value_begin()
                 : line.begin + line.label_length;
    }
    return run_around(page, line, at);
}

pointer_grab grab_at(const text_page& page, float x, float y, int clicks) {
    pointer_grab grab;
    grab.unit = unit_of_clicks(clicks);
    grab.first = unit_at(page, x, y, grab.unit);
    return grab;
}

text_selection drag_grab(const text_page& page, const pointer_grab& grab, float x, float y) {
    const text_selection under = unit_at(page, x, y, grab.unit);
    if (grab.unit == select_unit::character) {
        return {grab.first.anchor, under.caret};
    }
    if (under.start() < grab.first.start()) {
        return {grab.first.stop(), under.start()};
    }
    if (under.stop() > grab.first.stop()) {
        return {grab.first.start(), under.stop()};
    }
    return {grab.first.start(), grab.first.stop()};
}

} // namespace about::quillbox
