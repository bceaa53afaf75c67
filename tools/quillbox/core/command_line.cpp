/*
 * Turns the arguments, without the program's name, into a command, and supplies the usage text.
 * Each form needs its exact number of arguments, so "--help" followed by anything else matches
 * nothing.
 */
#include "core/command_line.h"

namespace about::quillbox {

command parse_command_line(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "--show-message") {
        return {command_kind::show_message, args[1]};
    }
    if (args.size() == 1 && args[0] == "--help") {
        return {command_kind::help, {}};
    }
    if (args.size() == 1 && args[0] == "--version") {
        return {command_kind::version, {}};
    }
    // The mode copy_through_keeper starts the program in; usage_text does not mention it.
    if (args.size() == 1 && args[0] == keeper_argument) {
        return {command_kind::keep_clipboard, {}};
    }
    // No arguments, unknown ones and "--show-message" without a text end here, as a default
    // command.
    return {};
}

std::string usage_text() {
    return "Usage: quillbox --show-message TEXT\n"
           "       quillbox --help | --version\n"
           "\n"
           "Shows TEXT in a dialog window (or on the terminal when there is no display)\n"
           "until the user closes it. The look comes from the IMGUI_ environment\n"
           "variables; when IMGUI_DIALOG_PID is set, texts arriving through\n"
           "/tmp/IMGUI_DIALOG_PIPE_<pid> replace TEXT as they come.\n";
}

} // namespace about::quillbox
