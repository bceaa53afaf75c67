// About this Computer: shows the report in the dialog program and keeps it
// current through the live channel until the dialog is closed. Takes no
// arguments, prints nothing and ends with status 0, or of the stop signal
// (SIGTERM, SIGHUP, SIGINT and the others of stop_signals.h) that ended the
// dialog early.
#include "driver/dialog_command.h"
#include "driver/dialog_environment.h"
#include "driver/stop_signals.h"
#include "live/updater.h"
#include "report/report.h"
#include "util/env.h"
#include "util/executable_path.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

namespace {

bool shell_available() {
    // The test starts a shell, which reads the environment.
    const auto lock = about::env_lock();
    return std::system(nullptr) != 0;
}

// A copy of the tool named like the dialog would only start itself again.
bool may_show_dialog() {
    const std::string name = about::executable_name();
    return !name.empty() && name != "quillbox";
}

// The command, or the empty text when there is not even the memory for it.
std::string dialog_command() {
    try {
        return about::build_dialog_command();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

int main() {
    // Held before any thread starts, so that only this thread takes them.
    about::hold_stop_signals();
    // Not joinable when it could not start: no live values then.
    std::thread updater = about::start_updater();
    // From here on only this thread writes to the environment.
    about::wait_for_first_pipe();

    about::end_at_once_on_stop_signal();
    about::apply_dialog_defaults();
    bool show_dialog = shell_available() && may_show_dialog();
    std::string command;
    if (show_dialog) {
        about::extend_search_path();
        // After the last environment write: SDL loads while the host facts come.
        about::report_preload();
        command = dialog_command();
        show_dialog = !command.empty();
    }
    about::stop_ending_at_once_on_stop_signal();
    if (show_dialog) {
        about::run_dialog(command);
    }

    about::request_updater_stop();
    if (updater.joinable()) {
        updater.join();
    }
    about::remove_pipe();
    about::end_as_stop_signal_asks();
    return 0;
}
