#include "driver/dialog_command.h"

#include "report/report.h"

#include <cstdlib>

namespace about {

std::string escape_for_double_quotes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

std::string dialog_command_for(std::string_view report) {
    return "quillbox --show-message \"" + escape_for_double_quotes(report) + "\"";
}

std::string build_dialog_command() {
    return dialog_command_for(compose_report());
}

void run_dialog(const std::string& command) {
    // No environment lock here: it would be held for as long as the dialog is
    // open. Nothing writes the environment any more once the dialog may start
    // (the updater exports its variable before the main thread goes on).
    const int status = std::system(command.c_str());
    (void)status;
}

} // namespace about
