// Every way the tool can end: status 0, nothing printed, no pipe left.
#include "tool_run.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace about::test {
namespace {

struct exit_case {
    const char* name;
    // Prepares the run; the lone directory is empty and not on PATH.
    std::function<run_options(const fake_dialog&, const std::string& lone)> prepare;
    bool dialog_runs;
};

std::string copy_of_tool(const std::string& directory, const std::string& name) {
    const std::string copy = directory + "/" + name;
    fs::copy_file(tool_path, copy);
    return copy;
}

run_options as_program(run_options options, std::string program) {
    options.program = std::move(program);
    return options;
}

TEST(Exit, EveryPathEndsCleanly) {
    const exit_case cases[] = {
        {"a copy named quillbox shows no dialog",
         [](const fake_dialog& d, const std::string& lone) {
             return as_program(with_dialog(d, "read"), copy_of_tool(lone, "quillbox"));
         },
         false},
        {"a copy named Quillbox runs normally",
         [](const fake_dialog& d, const std::string& lone) {
             return as_program(with_dialog(d, "read"), copy_of_tool(lone, "Quillbox"));
         },
         true},
        {"a copy named quillbox.bin runs normally",
         [](const fake_dialog& d, const std::string& lone) {
             return as_program(with_dialog(d, "read"), copy_of_tool(lone, "quillbox.bin"));
         },
         true},
        {"a link named quillbox runs normally",
         [](const fake_dialog& d, const std::string& lone) {
             fs::create_symlink(tool_path, lone + "/quillbox");
             return as_program(with_dialog(d, "read"), lone + "/quillbox");
         },
         true},
        {"arguments are ignored",
         [](const fake_dialog& d, const std::string&) {
             run_options options = with_dialog(d, "read");
             options.args = {"--help", "-x", "", "quillbox"};
             return options;
         },
         true},
        {"the dialog ends while the updater waits for a reader",
         [](const fake_dialog& d, const std::string&) { return with_dialog(d, ""); }, true},
        {"the dialog ends during the updater's pause",
         [](const fake_dialog& d, const std::string&) { return with_dialog(d, "read"); }, true},
        {"the dialog leaves the pipe early",
         [](const fake_dialog& d, const std::string&) { return with_dialog(d, "peek peek read"); },
         true},
        {"the dialog ends after some updates",
         [](const fake_dialog& d, const std::string&) {
             return with_dialog(d, "read sleep=0.7 read sleep=0.2");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fake_dialog dialog;
        const temp_dir lone;
        tool_process tool(c.prepare(dialog, lone.path()));
        expect_clean_end(tool);
        EXPECT_EQ(dialog.ran(), c.dialog_runs);
        if (c.dialog_runs) {
            EXPECT_EQ(dialog.args().size(), 2u);
        }
    }
}

bool has_ended(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// A logout, a closed terminal, or an interrupt sent to the tool alone: the
// dialog it started ends with it, the pipe goes, and the tool ends of that
// signal, as a shell or a session manager expects. So does whatever else ends
// a program unless it is caught: a SIGPIPE from kill too, though the updater's
// own broken pipe is only a failed write.
TEST(Exit, AStopSignalEndsTheDialogAndTheToolCleanly) {
    std::vector<int> signals{SIGTERM, SIGHUP,    SIGINT,  SIGUSR1,  SIGUSR2,      SIGALRM,
                             SIGPIPE, SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
#ifdef __linux__
    // Linux's own, and SIGIO, whose default ends a program only there.
    signals.insert(signals.end(), {SIGIO, SIGPWR, SIGSTKFLT});
#endif
    for (const int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        const fake_dialog dialog;
        tool_process tool(with_dialog(dialog, "wait"));
        ASSERT_TRUE(wait_until([&] { return dialog.started(); }, 5000ms));
        const pid_t dialog_pid = dialog.pid();
        ASSERT_EQ(kill(tool.pid(), signal_number), 0);
        ASSERT_TRUE(tool.wait()) << "the tool did not end within 5 s";
        EXPECT_TRUE(WIFSIGNALED(tool.status()) && WTERMSIG(tool.status()) == signal_number)
            << "status " << tool.status();
        EXPECT_EQ(tool.out(), "");
        EXPECT_EQ(tool.err(), "");
        EXPECT_FALSE(path_exists(pipe_path_of(tool.pid())));
        EXPECT_TRUE(wait_until([&] { return has_ended(dialog_pid); }, 2000ms))
            << "the dialog was left running";
        if (!has_ended(dialog_pid)) {
            kill(dialog_pid, SIGKILL);
        }
    }
}

bool holds_signal(pid_t pid, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1u;
        }
    }
    return false;
}

// A stop signal before the dialog starts: none is shown. The first update is
// held back until the signal has come, so the tool is still preparing.
TEST(Exit, AStopSignalBeforeTheDialogShowsNone) {
#ifndef __linux__
    GTEST_SKIP() << "reads the tool's blocked signals from /proc/PID/status, which is Linux's";
#endif
    for (const int signal_number : {SIGTERM, SIGUSR1, SIGPIPE, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(signal_number));
        const fake_dialog dialog;
        const first_update_gate gate;
        tool_process tool(gate.applied_to(with_dialog(dialog, "wait")));
        ASSERT_TRUE(wait_until([&] { return holds_signal(tool.pid(), signal_number); }, 5000ms));
        ASSERT_EQ(kill(tool.pid(), signal_number), 0);
        gate.release();
        ASSERT_TRUE(tool.wait());
        EXPECT_TRUE(WIFSIGNALED(tool.status()) && WTERMSIG(tool.status()) == signal_number)
            << "status " << tool.status();
        EXPECT_FALSE(dialog.ran());
        EXPECT_EQ(tool.err(), "");
        EXPECT_FALSE(path_exists(pipe_path_of(tool.pid())));
    }
}

// A parent that ignores SIGCHLD (so its children are reaped unasked) passes
// that on: the dialog is still shown, and its end still ends the tool.
TEST(Exit, AnIgnoredChildSignalStillShowsTheDialogAndEndsWithIt) {
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.ignored_signals = {SIGCHLD};
    tool_process tool(options);
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran()) << "no dialog shown";
    expect_one_message(dialog.message(1));
}

// However few descriptors the tool may open, it ends once the dialog has (the
// dialog's shell may not even run, and says so).
TEST(Exit, ALowDescriptorLimitNeverHoldsUpTheEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime fails without descriptors of its own";
#endif
    for (rlim_t limit = 4; limit <= 16; ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const fake_dialog dialog;
        run_options options = with_dialog(dialog, "read");
        options.open_files_limit = limit;
        tool_process tool(options);
        ASSERT_TRUE(tool.wait()) << "the tool did not end within 5 s";
        if (tool.err().find("error while loading shared libraries") != std::string::npos) {
            continue; // descriptors inherited from the test leave none for the loader
        }
        EXPECT_TRUE(tool.exited_with_zero()) << "status " << tool.status();
        EXPECT_EQ(tool.out(), "");
        EXPECT_FALSE(path_exists(pipe_path_of(tool.pid())));
    }
}

// A stop signal ignored at start stays ignored, and the dialog's end still
// ends the tool.
TEST(Exit, AStopSignalIgnoredAtStartStaysIgnored) {
    for (const int signal_number : {SIGUSR1, SIGPIPE, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(signal_number));
        const fake_dialog dialog;
        run_options options = with_dialog(dialog, "read wait");
        options.ignored_signals = {signal_number};
        tool_process tool(options);
        ASSERT_TRUE(wait_until([&] { return path_exists(dialog.dir() + "/message.1"); }, 5000ms));
        ASSERT_EQ(kill(tool.pid(), signal_number), 0);
        // Sent before the dialog's end: had it not been ignored, the tool
        // would end of it.
        dialog.quit();
        expect_clean_end(tool);
    }
}

// With no thread to spare for the updater, the report is still shown, only
// without live values, and nothing is left behind.
TEST(Exit, NoThreadForTheUpdaterStillShowsTheReport) {
    const fake_dialog dialog;
    run_options options = with_test_hooks(with_dialog(dialog, ""));
    options.env.push_back({"ABOUT_TEST_NO_THREADS", "1"});
    tool_process tool(options);
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran()) << "no dialog shown";
    const auto args = dialog.args();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(is_report(args[1])) << args[1];
    EXPECT_EQ(dialog.environment()["IMGUI_DIALOG_PID"], std::to_string(tool.pid()));
}

TEST(Exit, AMissingDialogLeavesOnlyTheShellsComplaint) {
    // A copy alone in its directory, so that no dialog is found beside it either.
    const temp_dir lone;
    run_options options;
    options.program = copy_of_tool(lone.path(), "about-this-computer");
    options.env = {{"PATH", "/usr/bin:/bin"}};
    tool_process tool(options);
    ASSERT_TRUE(tool.wait());
    EXPECT_TRUE(tool.exited_with_zero()) << tool.status();
    EXPECT_EQ(tool.out(), "");
    const std::string err = tool.err();
    EXPECT_NE(err.find("quillbox"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line, from the shell: " << err;
    EXPECT_FALSE(path_exists(pipe_path_of(tool.pid())));
}

TEST(Exit, NoShellShowsNoDialog) {
    if (!may_unshare("-m")) {
        GTEST_SKIP() << "no permission for a mount namespace";
    }
    // In a mount namespace of its own, /bin/sh no longer runs.
    const fake_dialog dialog;
    tool_process tool(in_own_mount_namespace(
        with_dialog(dialog, "read"), "mount --bind /dev/null /bin/sh 2>/dev/null || exit 77"));
    ASSERT_TRUE(tool.wait());
    if (setup_was_refused(tool)) {
        GTEST_SKIP() << "cannot hide /bin/sh";
    }
    expect_clean_end(tool);
    EXPECT_FALSE(dialog.ran());
}

} // namespace
} // namespace about::test
