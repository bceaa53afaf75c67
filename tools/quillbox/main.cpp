// quillbox: shows a message in a dialog window, or on the terminal when there
// is no display, and keeps it current from the live-update pipe.
#include "clipboard/clipboard_keeper.h"
#include "clipboard/own_program.h"
#include "core/command_line.h"
#include "core/settings.h"
#include "core/stop_signals.h"
#include "terminal/terminal.h"
#include "window/dialog_window.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

#ifndef QUILLBOX_VERSION
#define QUILLBOX_VERSION "0"
#endif

namespace {

using namespace about::quillbox;

bool display_announced() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const auto value = process_env(name); value && !value->empty()) {
            return true;
        }
    }
    return false;
}

// A launcher may start us with standard descriptors closed. The display's
// connection would then take one of their numbers, and whatever is meant for
// standard error (Mesa's complaints, and quieting them) would reach the X
// server instead; /dev/null holds their places.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number: this one, the ones below being open.
        if (::open("/dev/null", O_RDWR) != fd) {
            return;
        }
    }
}

int show_message(const std::string& text) {
    // Before SDL starts any thread; the clipboard keeper starts from it.
    hold_own_program();
    const dialog_settings settings = read_settings(process_env);
    // Without a display SDL might try the console's graphics, which a user at
    // a text terminal does not want; the terminal form serves them.
    if (display_announced() && run_dialog_window(settings, text) == window_outcome::closed) {
        return 0;
    }
    // Told to stop while a window was being tried: no terminal form then.
    if (const int sig = stop_signal_received()) {
        end_by_signal(sig);
    }
    return run_terminal(settings, text);
}

} // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    // Only the character type: Xlib then writes non-ASCII captions in the
    // user's encoding (and _NET_WM_NAME in UTF-8). Numbers keep being read
    // with a full stop whatever the user's language.
    std::setlocale(LC_CTYPE, "");
    const command cmd = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cmd.kind) {
    case command_kind::show_message:
        return show_message(cmd.message);
    case command_kind::help:
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    case command_kind::version:
        std::puts("quillbox " QUILLBOX_VERSION);
        return 0;
    case command_kind::keep_clipboard:
        return run_clipboard_keeper();
    case command_kind::usage_error:
        break;
    }
    std::fputs(usage_text().c_str(), stderr);
    return 2;
}
