// What quillbox was asked to do.
#pragma once

#include <string>
#include <vector>

namespace about::quillbox {

// The hidden argument that starts quillbox as a clipboard keeper.
inline constexpr const char* keeper_argument = "--keep-clipboard";

enum class command_kind { show_message, help, version, keep_clipboard, usage_error };

struct command {
    command_kind kind = command_kind::usage_error;
    std::string message; // for show_message: the text to show
};

// Reads the arguments after the program name. Accepted forms:
//   --show-message TEXT     --help     --version
// and, for quillbox's own use only, the clipboard keeper's argument.
command parse_command_line(const std::vector<std::string>& args);

// The usage text, ending in a line feed.
std::string usage_text();

} // namespace about::quillbox
