/*
 * Cuts a message into lines at its line feeds and marks the ones that read as a label and a value.
 * read_message walks once from front to back, asking label_length about each line and comparing
 * first_word with that of the last labelled line; it stores offsets only, so the result does not
 * depend on the view it was given staying alive.
 */
#include "text_view/message.h"

namespace about::quillbox {

std::size_t label_length(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 || colon > max_label_length) {
        return 0;
    }
    const std::string_view label = line.substr(0, colon);
    if (label.front() == ' ' || label.back() == ' ') {
        return 0;
    }
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared unsigned, so bytes from 0x80 up, as in UTF-8 text, are allowed in a label.
        if (byte < 0x20 || byte == 0x7f) {
            return 0;
        }
    }
    return colon;
}

std::string_view first_word(std::string_view label) {
    return label.substr(0, label.find(' '));
}

message_lines read_message(std::string_view message) {
    message_lines view;
    std::string_view shown = message;
    if (!shown.empty() && shown.back() == '\n') {
        shown.remove_suffix(1);
    }
    std::string_view previous_word;
    bool seen_label = false;
    std::size_t begin = 0;
    while (true) {
        const std::size_t feed = shown.find('\n', begin);
        const std::size_t end = feed == std::string_view::npos ? shown.size() : feed;
        message_line line;
        line.begin = begin;
        line.length = end - begin;
        line.label_length = label_length(shown.substr(begin, line.length));
        if (line.labelled()) {
            const std::string_view word = first_word(shown.substr(begin, line.label_length));
            // Labels "CPU name", "CPU load", "RAM" start a group only at "RAM"; the first labelled
            // line never does.
            line.starts_group = seen_label && word != previous_word;
            previous_word = word;
            seen_label = true;
            view.columns = true;
        }
        view.lines.push_back(line);
        if (feed == std::string_view::npos) {
            break;
        }
        begin = feed + 1;
    }
    return view;
}

} // namespace about::quillbox
