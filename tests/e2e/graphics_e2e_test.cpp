// The whole tool on a real X server with Mesa: what the graphics attempt may
// change for the dialog, and a context that the display refuses.
#include "tool_run.h"

#include <cstdlib>
#include <sys/resource.h>

namespace about::test {
namespace {

std::string display() {
    const char* value = std::getenv("DISPLAY");
    return value != nullptr ? value : "";
}

bool has_gpu_line(const std::string& report) {
    return report.find("GPU ") != std::string::npos;
}

// The dialog's environment as it recorded it, without the entries that differ
// from run to run or with the display itself.
std::string comparable_environment(const fake_dialog& dialog) {
    std::string kept;
    for (const auto& entry : split_at_nul(read_file(dialog.dir() + "/environment"))) {
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("IMGUI_DIALOG_PID=", 0) != 0) {
            kept.append(entry).push_back('\0');
        }
    }
    return kept;
}

// The attempt quiets SDL and Xlib through variables of its own; the dialog
// must get the environment exactly as a run without graphics gives it, the
// user's values of those variables included, set or not.
TEST(Graphics, TheDialogGetsTheEnvironmentAsARunWithoutGraphicsGivesIt) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const std::vector<std::pair<std::string, std::optional<std::string>>> user_settings[] = {
        {{"XCOMPOSEFILE", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
        {{"XCOMPOSEFILE", "/home/someone/.XCompose"},
         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
         {"LP_NUM_THREADS", "4"}},
        {{"XCOMPOSEFILE", ""}, {"SDL_VIDEODRIVER", "wayland"}},
    };
    for (const auto& settings : user_settings) {
        SCOPED_TRACE(settings.front().second.value_or("(unset)"));
        const fake_dialog dialog;
        std::string environment[2];
        for (const bool with_display : {false, true}) {
            run_options options = with_dialog(dialog);
            options.env.insert(options.env.end(), settings.begin(), settings.end());
            if (with_display) {
                options.env.emplace_back("DISPLAY", display());
            }
            tool_process tool(options);
            expect_clean_end(tool);
            ASSERT_TRUE(dialog.ran());
            EXPECT_EQ(has_gpu_line(dialog.args().at(1)), with_display);
            environment[with_display] = comparable_environment(dialog);
        }
        EXPECT_FALSE(environment[0].empty());
        EXPECT_EQ(environment[1], environment[0]);
    }
}

// GLX refusing the context comes as an X error, whose default handler ends
// the program with status 1 before any dialog; a driver that cannot load
// makes Mesa print. The report must come without its GPU lines, quietly.
TEST(Graphics, AContextTheDisplayRefusesOnlyLeavesTheGpuLinesOut) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const std::pair<const char*, const char*> settings[] = {
        {"LIBGL_ALWAYS_INDIRECT", "1"},
        {"GALLIUM_DRIVER", "nosuch"},
        {"LIBGL_DRIVERS_PATH", "/nonexistent"},
    };
    for (const auto& [name, value] : settings) {
        SCOPED_TRACE(name);
        const fake_dialog dialog;
        run_options options = with_dialog(dialog, "read");
        options.env.emplace_back("DISPLAY", display());
        options.env.emplace_back(name, value);
        tool_process tool(options);
        expect_clean_end(tool);
        ASSERT_TRUE(dialog.ran());
        const std::string report = dialog.args().at(1);
        EXPECT_TRUE(is_report(report)) << report;
        EXPECT_NE(report.find("CPU PROCESSOR: "), std::string::npos) << report;
        EXPECT_FALSE(has_gpu_line(report)) << report;
        expect_one_message(dialog.message(1));
    }
}

// Mesa and LLVM need more address space than such a limit leaves; the X
// error or failed allocation that follows must not end the tool either.
TEST(Graphics, AnAddressSpaceTooSmallForTheDriverOnlyLeavesTheGpuLinesOut) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.env.emplace_back("DISPLAY", display());
    options.before_start = [](pid_t pid) {
        const rlimit limit{128 << 20, 128 << 20};
        ASSERT_EQ(prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
    };
    tool_process tool(options);
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran());
    const std::string report = dialog.args().at(1);
    EXPECT_TRUE(is_report(report)) << report;
    EXPECT_FALSE(has_gpu_line(report)) << report;
    expect_one_message(dialog.message(1));
}

// SDL is loaded only when the graphics probes run: a machine without it (or
// with a broken copy) still gets the report, as when SDL cannot start.
TEST(Graphics, WithoutTheSdlLibraryOnlyTheGpuLinesAreMissing) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const fake_dialog dialog;
    run_options options = with_dialog(dialog);
    options.env.emplace_back("DISPLAY", display());
    options.program = "/usr/bin/unshare";
    // Every copy of SDL the loader could find becomes an empty file.
    options.args = {
        "-m", "/bin/bash", "-c",
        "hidden=0; for lib in $(ldconfig -p | awk '/libSDL[23][-.]/ { print $NF }'); do "
        "mount --bind /dev/null \"$(readlink -f \"$lib\")\" 2>/dev/null && hidden=1; "
        "done; [ $hidden = 1 ] || exit 77; exec \"$0\"",
        tool_path};
    tool_process tool(options);
    ASSERT_TRUE(tool.wait());
    if (WIFEXITED(tool.status()) && WEXITSTATUS(tool.status()) == 77) {
        GTEST_SKIP() << "cannot hide the SDL library (no mount namespace?)";
    }
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran());
    const std::string report = dialog.args().at(1);
    EXPECT_TRUE(is_report(report)) << report;
    EXPECT_FALSE(has_gpu_line(report)) << report;
    EXPECT_EQ(dialog.environment().at("SDL_VIDEODRIVER"), "x11");
}

} // namespace
} // namespace about::test
