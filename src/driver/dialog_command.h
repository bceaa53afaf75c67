// The dialog command: the report shown by quillbox, started through the shell.
#pragma once

#include <string>
#include <string_view>

namespace about {

// The text with a backslash before each of the four characters that keep a
// meaning inside double quotes in a POSIX shell: \ " $ `. Every other byte,
// line feeds included, is copied as it is.
std::string escape_for_double_quotes(std::string_view text);

// quillbox --show-message "<report, escaped>"
std::string dialog_command_for(std::string_view report);

// The dialog command for a freshly composed report.
std::string build_dialog_command();

// Runs the command through the shell and returns when the dialog has closed,
// or at once when a stop signal has come. The dialog's status carries no
// meaning for the tool.
void run_dialog(const std::string& command);

} // namespace about
