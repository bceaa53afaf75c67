/*
 * Places the lines of a message on a page and converts between byte offsets and points.
 * lay_out_page cuts the message with read_message, measures the label column, stacks the lines
 * downwards and takes the width last through offset_x, which reads the places already filled in.
 * The other functions only read the page: line_of and hit_test find a line by binary search, so
 * the lines must stay in order of offset and height.
 */
#include "text_view/layout.h"

#include <algorithm>

namespace about::quillbox {
namespace {

bool continuation(std::string_view text, std::size_t offset) {
    // The top bits 10 mark a UTF-8 continuation byte; the end of the text counts as none, which
    // stops the loop that steps forward.
    return offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xc0) == 0x80;
}

// The line's text, and the parts of a labelled one.
std::string_view line_text(const text_page& page, const message_line& line) {
    return std::string_view(page.message).substr(line.begin, line.length);
}

// The boundary in `text` (drawn from x0) nearest to x.
std::size_t nearest_in(const text_page& page, std::string_view text, float x0, float x) {
    // Past this test the stop at 0 lies left of x, provided empty text measures 0, so `right - 1`
    // below exists.
    if (x <= x0) {
        return 0;
    }
    std::vector<std::size_t> stops{0};
    while (stops.back() < text.size()) {
        stops.push_back(next_boundary(text, stops.back()));
    }
    // The first boundary right of x (the widths grow with the text), and the
    // one before it: whichever is nearer.
    const auto right = std::partition_point(stops.begin(), stops.end(), [&](std::size_t stop) {
        return x0 + page.measure(text.substr(0, stop)) <= x;
    });
    if (right == stops.end()) {
        return text.size();
    }
    const std::size_t before = *(right - 1);
    const float left_x = x0 + page.measure(text.substr(0, before));
    const float right_x = x0 + page.measure(text.substr(0, *right));
    // With 10 pixels a character and x0 = 0, x = 14 lies between stops 1 and 2 and gives 1, 16
    // gives 2, and the tie at 15 goes left.
    return x - left_x <= right_x - x ? before : *right;
}

} // namespace

std::size_t next_boundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) {
        return text.size();
    }
    ++offset;
    while (continuation(text, offset)) {
        ++offset;
    }
    return offset;
}

std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    if (offset == 0) {
        return 0;
    }
    offset = std::min(offset, text.size());
    --offset;
    while (offset > 0 && continuation(text, offset)) {
        --offset;
    }
    return offset;
}

text_page lay_out_page(std::string message, measure_text measure, const view_metrics& metrics) {
    text_page page;
    // Read before the move takes the contents of `message`; the lines hold offsets, not views, and
    // so fit the moved string.
    page.view = read_message(message);
    page.message = std::move(message);
    page.measure = std::move(measure);
    page.metrics = metrics;
    const std::string_view text = page.message;
    if (page.view.columns) {
        for (const message_line& line : page.view.lines) {
            if (line.labelled()) {
                // The label with its colon.
                page.label_column =
                    std::max(page.label_column,
                             page.measure(text.substr(line.begin, line.label_length + 1)));
            }
        }
        page.value_x = page.label_column + metrics.column_gap;
    }
    float y = 0;
    // With line_height 20 and group_gap 6, three lines of which the third starts a group get y =
    // 0, 20 and 46, and the page is 66 high.
    for (std::size_t i = 0; i < page.view.lines.size(); ++i) {
        const message_line& line = page.view.lines[i];
        if (line.starts_group) {
            y += metrics.group_gap;
        }
        line_place place;
        place.y = y;
        if (line.labelled()) {
            place.x = page.value_x;
            if (metrics.alignment == label_alignment::right) {
                place.label_x = page.label_column -
                                page.measure(text.substr(line.begin, line.label_length + 1));
            }
        }
        page.places.push_back(place);
        y += metrics.line_height;
    }
    page.height = y;
    for (std::size_t i = 0; i < page.view.lines.size(); ++i) {
        const message_line& line = page.view.lines[i];
        const bool fed = line.end() < page.message.size();
        page.width =
            std::max(page.width, offset_x(page, line.end()) + (fed ? metrics.feed_width : 0));
    }
    return page;
}

label_alignment fitting_alignment(const text_page& page, float view_width,
                                  label_alignment preferred) {
    if (page.label_column > 0 && view_width < page.label_column + page.metrics.column_gap) {
        return label_alignment::left;
    }
    return preferred;
}

std::size_t line_of(const text_page& page, std::size_t offset) {
    const auto& lines = page.view.lines;
    const auto after = std::upper_bound(
        lines.begin(), lines.end(), offset,
        [](std::size_t value, const message_line& line) { return value < line.begin; });
    return after == lines.begin() ? 0 : std::size_t(after - lines.begin()) - 1;
}

float offset_x(const text_page& page, std::size_t offset) {
    const std::size_t index = line_of(page, offset);
    const message_line& line = page.view.lines[index];
    const line_place& place = page.places[index];
    const std::string_view text = line_text(page, line);
    const std::size_t column = std::min(offset, line.end()) - line.begin;
    if (!line.labelled()) {
        return place.x + page.measure(text.substr(0, column));
    }
    // In "OS: x" columns 0 to 3 lie in the label with its colon and column 4 begins the value; the
    // space between them is not measured, since the column gap stands in its place.
    if (column <= line.label_length + 1) {
        return place.label_x + page.measure(text.substr(0, column));
    }
    return place.x +
           page.measure(text.substr(line.label_length + 2, column - line.label_length - 2));
}

std::size_t hit_line(const text_page& page, std::size_t index, float x) {
    index = std::min(index, page.view.lines.size() - 1);
    const message_line& line = page.view.lines[index];
    const line_place& place = page.places[index];
    const std::string_view text = line_text(page, line);
    if (!line.labelled()) {
        return line.begin + nearest_in(page, text, place.x, x);
    }
    // Left of halfway between the colon and the value: in the label.
    const float label_end = place.label_x + page.measure(text.substr(0, line.label_length + 1));
    if (x < (label_end + place.x) / 2) {
        return line.begin +
               nearest_in(page, text.substr(0, line.label_length + 1), place.label_x, x);
    }
    // A labelled line holds ": " after its label, so this substr starts at the line's end at the
    // latest, and an empty value gives value_begin.
    return line.value_begin() + nearest_in(page, text.substr(line.label_length + 2), place.x, x);
}

std::size_t hit_test(const text_page& page, float x, float y) {
    const auto& places = page.places;
    const auto after =
        std::upper_bound(places.begin(), places.end(), y,
                         [](float value, const line_place& p) { return value < p.y; });
    const std::size_t index = after == places.begin() ? 0 : std::size_t(after - places.begin()) - 1;
    return hit_line(page, index, x);
}

std::pair<std::size_t, std::size_t> visible_lines(const text_page& page, float top, float bottom) {
    const auto& places = page.places;
    const float height = page.metrics.line_height;
    // The first line whose bottom is below the top, up to the first whose
    // top is at or below the bottom.
    const auto first = std::partition_point(
        places.begin(), places.end(), [&](const line_place& p) { return p.y + height <= top; });
    const auto last = std::partition_point(first, places.end(),
                                           [&](const line_place& p) { return p.y < bottom; });
    return {std::size_t(first - places.begin()), std::size_t(last - places.begin())};
}

} // namespace about::quillbox
