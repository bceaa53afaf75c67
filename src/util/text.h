// Small text helpers shared by the library and the probes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace about {

// The pieces of the text between delimiters: "a;;b" gives a, "", b; a final
// delimiter gives no empty last piece; the empty text gives none.
std::vector<std::string> text_split(const std::string& text, char delimiter);

// Every occurrence of search replaced, left to right, without rescanning a
// replacement. An empty search leaves the text unchanged.
std::string text_replace_all(const std::string& text, const std::string& search,
                             const std::string& replacement);

// Drops trailing characters that are in characters, but leaves at least keep
// of the text ("/" stays "/" with keep 1).
void text_trim_end(std::string& text, std::string_view characters, std::size_t keep = 0);

} // namespace about
