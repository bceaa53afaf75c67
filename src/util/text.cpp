/*
 * Splits, replaces and trims strings by searching from a position that moves forward, keeping no
 * state between calls.
 */
#include "util/text.h"

namespace about {

std::vector<std::string> text_split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        // After a final delimiter start equals the size, which ends the loop; ";" alone therefore
        // gives one empty piece.
        start = end + 1;
    }
    return pieces;
}

std::string text_replace_all(const std::string& text, const std::string& search,
                             const std::string& replacement) {
    // An empty search matches everywhere without moving position on, so the loop below would never
    // end.
    if (search.empty()) {
        return text;
    }
    std::string out;
    std::size_t position = 0;
    for (auto found = text.find(search); found != std::string::npos;
         found = text.find(search, position)) {
        out.append(text, position, found - position);
        out += replacement;
        position = found + search.size();
    }
    out.append(text, position);
    return out;
}

void text_trim_end(std::string& text, std::string_view characters, std::size_t keep) {
    // The size is tested first, so back() is not called on an empty text.
    while (text.size() > keep && characters.find(text.back()) != std::string_view::npos) {
        text.pop_back();
    }
}

} // namespace about
