// The message as the dialog's text view sees it: lines, which of them are
// "LABEL: value" facts, and where a new group of facts begins.
//
// Everything here is a pure function of the message's bytes; offsets are
// byte offsets into the message exactly as given, so that whatever the view
// selects and copies is a substring of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace about::quillbox {

// One line of the message: the bytes [begin, begin + length), without the
// line feed that ends it (at begin + length, when there is one).
struct message_line {
    std::size_t begin = 0;
    std::size_t length = 0;
    // For a "LABEL: value" line, the label's length in bytes (the ": " after
    // it is not part of it); 0 for any other line.
    std::size_t label_length = 0;
    // A labelled line whose label's first word differs from that of the
    // labelled line before it (a line without a label in between changes
    // nothing); the view leaves a small gap above it.
    bool starts_group = false;

    bool labelled() const { return label_length > 0; }
    std::size_t end() const { return begin + length; }
    // Where the value begins: after the label and ": ".
    std::size_t value_begin() const { return begin + label_length + 2; }
};

struct message_lines {
    // At least one line: the message without one final line feed, cut at
    // each line feed ("" gives one empty line, "a\n" one line, "a\n\n" two).
    std::vector<message_line> lines;
    // Whether any line is labelled: then labels and values stand in two
    // columns; otherwise every line is drawn as it is.
    bool columns = false;
};

// Labels longer than this are taken for prose that happens to hold ": ".
inline constexpr std::size_t max_label_length = 48;

// Whether `line` (no line feed in it) is "LABEL: value", and if so the
// label's length: the text before the line's first ": ", which must be 1 to
// max_label_length bytes, neither begin nor end with a blank, and hold no
// tab or other control character. The value is the rest and may be empty.
std::size_t label_length(std::string_view line);

// The label's first word: the label up to its first space.
std::string_view first_word(std::string_view label);

// The lines of `message`, their labels and groups.
message_lines read_message(std::string_view message);

} // namespace about::quillbox
