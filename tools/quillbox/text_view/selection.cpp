/*
 * Moves, extends and copies a selection given as two byte offsets, the anchor and the caret.
 * Nothing is stored here: a changed selection is returned as a new value. Single moves go through
 * move_place, moves by several lines straight to hit_line, and both take an x so that the column
 * can be kept. carry_selection brings a selection over to another page by turning its ends into
 * lines and columns with describe and back into offsets with rebuild.
 */
#include "text_view/selection.h"

#include <algorithm>

namespace about::quillbox {
namespace {

std::size_t move_place(const text_page& page, std::size_t caret, caret_move move, float x) {
    const std::string_view text = page.message;
    const std::size_t index = line_of(page, caret);
    const message_line& line = page.view.lines[index];
    switch (move) {
    case caret_move::left:
        return previous_boundary(text, caret);
    case caret_move::right:
        return next_boundary(text, caret);
    case caret_move::up:
        return index == 0 ? 0 : hit_line(page, index - 1, x);
    case caret_move::down:
        // On the last line, down goes to the line's end, which lies before a final line feed;
        // text_end goes past it.
        return index + 1 >= page.view.lines.size() ? line.end() : hit_line(page, index + 1, x);
    case caret_move::line_start:
        return line.begin;
    case caret_move::line_end:
        return line.end();
    case caret_move::text_start:
        return 0;
    case caret_move::text_end:
        return text.size();
    }
    return caret;
}

// An end of a selection, told by its line rather than its offset.
struct line_place_of_end {
    std::size_t line = 0;
    std::size_t column = 0; // from the line's start, or the value's
    bool in_value = false;
    bool at_line_end = false;
    bool at_message_end = false;
};

line_place_of_end describe(const text_page& page, std::size_t offset) {
    line_place_of_end place;
    if (offset >= page.message.size()) {
        place.at_message_end = true;
        return place;
    }
    place.line = line_of(page, offset);
    const message_line& line = page.view.lines[place.line];
    // The start of an empty line is a start and not an end: if the line gains text, the place
    // stays in front of it.
    place.at_line_end = offset >= line.end() && offset > line.begin;
    place.in_value = line.labelled() && offset >= line.value_begin();
    place.column = offset - (place.in_value ? line.value_begin() : line.begin);
    return place;
}

std::size_t rebuild(const text_page& page, const line_place_of_end& place) {
    const std::string_view text = page.message;
    if (place.at_message_end) {
        return text.size();
    }
    // The new page may have fewer lines, and the line may be shorter or have lost its label; the
    // steps below bring the place back into range.
    const std::size_t index = std::min(place.line, page.view.lines.size() - 1);
    const message_line& line = page.view.lines[index];
    if (place.at_line_end) {
        return line.end();
    }
    std::size_t offset = line.begin + place.column;
    if (place.in_value && line.labelled()) {
        offset = line.value_begin() + place.column;
    }
    offset = std::min(offset, line.end());
    // Onto a character boundary, never into the middle of one.
    if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xc0) == 0x80) {
        offset = previous_boundary(text, offset);
        // If the line itself begins with a continuation byte, stepping back would land on the line
        // feed before it.
        offset = std::max(offset, line.begin);
    }
    return offset;
}

} // namespace

std::string_view selected_text(std::string_view message, text_selection selection) {
    // Both ends are cut to the message, since substr throws for a start past its end.
    const std::size_t start = std::min(selection.start(), message.size());
    const std::size_t stop = std::min(selection.stop(), message.size());
    return message.substr(start, stop - start);
}

std::string copied_text(std::string_view message, text_selection selection) {
    return std::string(selection.empty() ? message : selected_text(message, selection));
}

text_selection select_all(const text_page& page) {
    return {0, page.message.size()};
}

text_selection move_caret(const text_page& page, text_selection selection, caret_move move,
                          bool extend) {
    return move_caret(page, selection, move, extend, offset_x(page, selection.caret));
}

text_selection move_caret(const text_page& page, text_selection selection, caret_move move,
                          bool extend, float x) {
    if (extend) {
        selection.caret = move_place(page, selection.caret, move, x);
        return selection;
    }
    std::size_t place = 0;
    // Without extending, left and right on a selection collapse it to its edge on that side; other
    // moves start from the caret.
    if (!selection.empty() && move == caret_move::left) {
        place = selection.start();
    } else if (!selection.empty() && move == caret_move::right) {
        place = selection.stop();
    } else {
        place = move_place(page, selection.caret, move, x);
    }
    return {place, place};
}

float goal_x(const text_page& page, const caret_goal& goal, text_selection selection) {
    return goal.caret == selection.caret ? goal.x : offset_x(page, selection.caret);
}

text_selection move_caret_lines(const text_page& page, text_selection selection, int lines,
                                bool extend) {
    return move_caret_lines(page, selection, lines, extend, offset_x(page, selection.caret));
}

text_selection move_caret_lines(const text_page& page, text_selection selection, int lines,
                                bool extend, float x) {
    const std::size_t index = line_of(page, selection.caret);
    const long last = long(page.view.lines.size()) - 1;
    const long target = long(index) + (lines < 0 ? std::min(lines, -1) : std::max(lines, 1));
    std::size_t place = 0;
    if (target < 0) {
        place = 0;
    } else if (target > last) {
        place = page.message.size();
    } else {
        place = hit_line(page, std::size_t(target), x);
    }
    return extend ? text_selection{selection.anchor, place} : text_selection{place, place};
}

text_selection press_at(text_selection selection, std::size_t place, bool extend) {
    if (extend) {
        selection.caret = place;
        return selection;
    }
    return {place, place};
}

text_selection drag_to(text_selection selection, std::size_t place) {
    selection.caret = place;
    return selection;
}

text_selection carry_selection(const text_page& before, const text_page& after,
                               text_selection selection) {
    // The ends are carried separately, so the direction stays. On a first line with another below
    // it, the end of "CPU: 5%" at offset 7 becomes the end of "CPU: 12%" at 8.
    return {rebuild(after, describe(before, selection.anchor)),
            rebuild(after, describe(before, selection.caret))};
}

} // namespace about::quillbox
