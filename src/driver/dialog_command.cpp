#include "driver/dialog_command.h"

#include "driver/stop_signals.h"
#include "report/report.h"

#include <csignal>
#include <spawn.h>

extern char** environ;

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

namespace {

// The shell runs the command as system() would run it, but with "exec" in
// front: the shell becomes the dialog, so the process we wait for, and that a
// stop signal ends, is the dialog itself. It starts with the signal mask the
// tool was started with.
pid_t start_dialog(const std::string& command, bool default_quit) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return -1;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    if (default_quit) {
        sigaddset(&defaults, SIGQUIT);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &signal_mask_at_start());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string line = "exec " + command;
    char shell[] = "sh", option[] = "-c";
    char* argv[] = {shell, option, line.data(), nullptr};
    pid_t dialog = -1;
    // No environment lock here: it would be held for as long as the dialog is
    // open. Nothing writes the environment any more once the dialog may start
    // (the updater exports its variable before the main thread goes on).
    if (posix_spawn(&dialog, "/bin/sh", nullptr, &attributes, argv, environ) != 0) {
        dialog = -1;
    }
    posix_spawnattr_destroy(&attributes);
    return dialog;
}

} // namespace

void run_dialog(const std::string& command) {
    if (stop_signal_came()) {
        return;
    }
    // As under system(): Ctrl-\ at the terminal is the dialog's to handle.
    struct sigaction ignore {};
    struct sigaction quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGQUIT, &ignore, &quit);
    const pid_t dialog = start_dialog(command, quit.sa_handler != SIG_IGN);
    if (dialog > 0) {
        wait_for_dialog(dialog);
    }
    sigaction(SIGQUIT, &quit, nullptr);
}

} // namespace about
