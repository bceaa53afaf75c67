// Internal to the file-system library (not installed): the normalised form of
// a text that is expanded already, such as a value the user-directory lookup
// has expanded like a shell word, whose "${" must not be expanded again.
#pragma once

#include <string>

namespace about::fs_detail {

// path_normalize() without the ${NAME} expansion.
std::string normalize_expanded(const std::string& expanded);

} // namespace about::fs_detail
