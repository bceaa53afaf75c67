// text_split and text_replace_all over any text. Input: a delimiter byte, two
// length bytes, the search text, the replacement, then the text itself.
#include "util/fs/listing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check_split(const std::string& text, char delimiter) {
    const std::vector<std::string> pieces = about::text_split(text, delimiter);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].find(delimiter) != std::string::npos) {
            std::abort();
        }
        joined += (i == 0 ? "" : std::string(1, delimiter)) + pieces[i];
    }
    // Joining gives the text back, less a final delimiter (which makes no
    // empty last piece).
    if (!text.empty() && text.back() == delimiter) {
        joined.push_back(delimiter);
    }
    if (joined != text) {
        std::abort();
    }
}

// Left to right, non-overlapping, never looking into a replacement.
std::string replaced(const std::string& text, const std::string& search,
                     const std::string& replacement) {
    if (search.empty()) {
        return text;
    }
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, search.size(), search) == 0) {
            out += replacement;
            i += search.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const char delimiter = static_cast<char>(data[0]);
    std::size_t search_size = data[1] % 16, replacement_size = data[2] % 16;
    const char* rest = reinterpret_cast<const char*>(data) + 3;
    std::size_t left = size - 3;
    search_size = std::min(search_size, left);
    const std::string search(rest, search_size);
    rest += search_size;
    left -= search_size;
    replacement_size = std::min(replacement_size, left);
    const std::string replacement(rest, replacement_size);
    rest += replacement_size;
    left -= replacement_size;
    const std::string text(rest, left);

    check_split(text, delimiter);
    if (about::text_replace_all(text, search, replacement) != replaced(text, search, replacement)) {
        std::abort();
    }
    // Replacing a text by itself changes nothing.
    if (about::text_replace_all(text, search, search) != text) {
        std::abort();
    }
    return 0;
}
