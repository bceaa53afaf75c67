// What the dialog program is given: its command line and its environment.
#include "support/dialog_defaults.h"
#include "tool_run.h"

#include <cstring>
#include <sys/utsname.h>

namespace about::test {
namespace {

TEST(Dialog, GetsTheReportAsItsOneMessageArgument) {
    const fake_dialog dialog;
    tool_process tool(with_dialog(dialog, "read"));
    expect_clean_end(tool);

    const auto args = dialog.args();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--show-message");
    EXPECT_TRUE(is_report(args[1])) << args[1];
    utsname names{};
    uname(&names);
    EXPECT_EQ(args[1].rfind(std::string("OS DEVICE NAME: ") + names.nodename + "\n", 0), 0u);

    // The dialog finds the live pipe through IMGUI_DIALOG_PID.
    const std::string message = dialog.message(1);
    expect_one_message(message);
    EXPECT_EQ(report_line_labels(message.substr(0, message.size() - 1)),
              report_line_labels(args[1]));
}

TEST(Dialog, AHostNameWithShellCharactersArrivesUnchanged) {
    if (!may_unshare("-u")) {
        GTEST_SKIP() << "no permission for a UTS namespace";
    }
    // The hostname command refuses such names; the kernel takes them.
    const std::string name = "q\"$HOME`touch pwned1`\\$(touch pwned2)\\'x";
    ASSERT_LT(name.size(), 64u);
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.program = "/usr/bin/unshare";
    options.args = {
        "-u", "/bin/sh", "-c",     "printf '%s' \"$1\" > /proc/sys/kernel/hostname && exec \"$2\"",
        "sh", name,      tool_path};
    tool_process tool(options);
    expect_clean_end(tool);

    const auto args = dialog.args();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1].rfind("OS DEVICE NAME: " + name + "\n", 0), 0u) << args[1];
    EXPECT_EQ(dialog.message(1).rfind("OS DEVICE NAME: " + name + "\n", 0), 0u);
    EXPECT_FALSE(path_exists(dialog.dir() + "/pwned1"));
    EXPECT_FALSE(path_exists(dialog.dir() + "/pwned2"));
}

using test::expected_defaults;

#ifdef __linux__
// Whether the signal is in a mask line ("SigBlk:", "SigIgn:") of /proc/PID/status.
bool signal_in(const std::string& signals, const std::string& key, int signal_number) {
    const auto at = signals.find(key + " ");
    if (at == std::string::npos) {
        ADD_FAILURE() << key << " missing in " << signals;
        return false;
    }
    const unsigned long long mask = std::stoull(signals.substr(at + key.size() + 1), nullptr, 16);
    return (mask >> (signal_number - 1)) & 1u;
}
#endif

TEST(Dialog, EnvironmentHoldsTheDefaultsThePidAndTheExtendedPath) {
    const std::string tool_directory = fs::canonical(tool_path).parent_path().string();
    const std::vector<std::pair<std::string, std::string>> no_choices,
        choices = {{"IMGUI_DIALOG_CAPTION", ""},
                   {"IMGUI_DIALOG_PARENT", "0x4a00007"},
                   {"IMGUI_AREA_COLOR_2", "0.5"},
                   {"IMGUI_FONT_SIZE", "13"}};
    for (const auto* chosen : {&no_choices, &choices}) {
        const fake_dialog dialog;
        run_options options = with_dialog(dialog);
        const std::string path = options.env[0].second.value();
        options.env.push_back({"IMGUI_DIALOG_PID", "1"});
        for (const auto& [name, value] : *chosen) {
            options.env.push_back({name, value});
        }
        tool_process tool(options);
        expect_clean_end(tool);

        auto environment = dialog.environment();
        for (auto [name, value] : expected_defaults) {
            for (const auto& [chosen_name, chosen_value] : *chosen) {
                if (chosen_name == name) {
                    value = chosen_value;
                }
            }
            ASSERT_TRUE(environment.count(name)) << name;
            EXPECT_EQ(environment[name], value) << name;
        }
        EXPECT_EQ(environment["IMGUI_DIALOG_PID"], std::to_string(tool.pid()));
        EXPECT_EQ(environment["PATH"], path + ":" + tool_directory);

        // The tool's handling of broken pipes and of the signals it waits for
        // does not reach its children. (The fake dialog reads its signal masks
        // from Linux's /proc/PID/status; FreeBSD has no such file.)
#ifdef __linux__
        for (const int signal_number : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGCHLD, SIGQUIT}) {
            EXPECT_FALSE(signal_in(dialog.signals(), "SigBlk:", signal_number))
                << strsignal(signal_number) << " in " << dialog.signals();
            EXPECT_FALSE(signal_in(dialog.signals(), "SigIgn:", signal_number))
                << strsignal(signal_number) << " in " << dialog.signals();
        }
#endif
    }
}

// With the updater's first update held back, the dialog still gets the tool's
// own process id: the main thread waits for the export before it goes on.
TEST(Dialog, StartsOnlyOnceThePidIsExported) {
    const fake_dialog dialog;
    const first_update_gate gate;
    run_options options = gate.applied_to(with_dialog(dialog));
    options.env.push_back({"IMGUI_DIALOG_PID", "1"});
    tool_process tool(options);
    // Time enough for a main thread that does not wait to start the dialog.
    wait_until([&] { return dialog.ran(); }, 300ms);
    gate.release();
    expect_clean_end(tool);
    EXPECT_EQ(dialog.environment()["IMGUI_DIALOG_PID"], std::to_string(tool.pid()));
}

TEST(Dialog, WithoutPathTheStandardPathAndTheToolsDirectoryAreUsed) {
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        // The dialog beside a copy of the tool is found through the appended directory.
        const fake_dialog dialog;
        const std::string copy = dialog.dir() + "/about-this-computer";
        fs::copy_file(tool_path, copy);
        run_options options = with_dialog(dialog);
        options.program = copy;
        options.env[0].second = path;
        tool_process tool(options);
        expect_clean_end(tool);
        ASSERT_TRUE(dialog.ran()) << (path ? "empty PATH" : "no PATH");
        const std::string path_seen = dialog.environment()["PATH"];
        EXPECT_EQ(path_seen.substr(path_seen.rfind(':') + 1), dialog.dir()) << path_seen;
        EXPECT_EQ(path_seen.find("::"), std::string::npos) << path_seen;
        EXPECT_NE(path_seen.front(), ':') << path_seen;
        // The report's architecture comes from "uname -m", found on that path.
        EXPECT_NE(dialog.args().at(1).find("OS ARCHITECTURE: "), std::string::npos);
    }
}

// A colon cannot be part of a PATH entry: "/opt/x:bin" would name /opt/x and
// "bin", a directory under wherever the tool was started.
TEST(Dialog, AToolDirectoryWithAColonAddsNoEntryToPath) {
    const fake_dialog dialog;
    const temp_dir install;
    const std::string directory = install.path() + "/tool:bin";
    fs::create_directory(directory);
    fs::copy_file(tool_path, directory + "/about-this-computer");
    // Where the second half of the name would lead, from the working directory.
    fs::create_directory(dialog.dir() + "/bin");
    fs::copy_file(dialog.dir() + "/quillbox", dialog.dir() + "/bin/quillbox");
    run_options options = with_dialog(dialog);
    options.program = directory + "/about-this-computer";
    options.env[0].second = "/usr/bin:/bin";
    tool_process tool(options);
    ASSERT_TRUE(tool.wait());
    EXPECT_TRUE(tool.exited_with_zero()) << tool.status();
    EXPECT_FALSE(dialog.ran()) << "a dialog was started from the working directory";
}

} // namespace
} // namespace about::test
