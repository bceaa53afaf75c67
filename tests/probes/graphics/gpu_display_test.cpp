// The hidden context and the renderer probes on a real X server with Mesa,
// compared with what glxinfo reports for the same renderer.
#include "probes/byte_size.h"
#include "probes/graphics/gpu.h"
#include "probes/graphics/gpu_backend.h"
#include "probes/graphics/probes_from_two_threads.h"
#include "support/command.h"
#include "support/fresh_process.h"
#include "util/env.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace about {
namespace {

using test::in_fresh_process;

// The value after "label: " in glxinfo -B's renderer section.
std::string glxinfo_value(const std::string& output, const std::string& label) {
    const auto at = output.find("    " + label + ": ");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + label.size() + 6;
    return output.substr(start, output.find('\n', start) - start);
}

// The renderer's own vendor and device texts end in " (0x...)", its PCI number.
std::string without_number(const std::string& text) {
    const auto at = text.rfind(" (0x");
    return at == std::string::npos ? text : text.substr(0, at);
}

struct glxinfo_renderer {
    std::string vendor, device, memory;
};

glxinfo_renderer glxinfo() {
    const std::string out = test::command_output("glxinfo -B 2>/dev/null");
    glxinfo_renderer r;
    const std::string vendor = glxinfo_value(out, "Vendor");
    const std::string device = glxinfo_value(out, "Device");
    // llvmpipe has no PCI identity, so the probes fall back to these texts.
    EXPECT_NE(vendor.find("(0xffffffff)"), std::string::npos) << out;
    EXPECT_NE(device.find("(0xffffffff)"), std::string::npos) << out;
    r.vendor = without_number(vendor);
    r.device = without_number(device);
    const std::string megabytes = glxinfo_value(out, "Video memory"); // "24102MB"
    EXPECT_NE(megabytes.find("MB"), std::string::npos) << out;
    r.memory = byte_count_text(std::atoll(megabytes.c_str()) * 1048576, true);
    return r;
}

TEST(RealHiddenContext, IsReadyAndStaysReady) {
    in_fresh_process([] {
        env_set("SDL_VIDEODRIVER", "wayland");
        ASSERT_TRUE(gl_context_ready());
        EXPECT_EQ(env_get("SDL_VIDEODRIVER"), "x11");
        EXPECT_EQ(test::command_line("printenv SDL_VIDEODRIVER"), "x11");
        // A later call leaves the environment alone.
        env_set("SDL_VIDEODRIVER", "later");
        EXPECT_TRUE(gl_context_ready());
        EXPECT_EQ(env_get("SDL_VIDEODRIVER"), "later");
    });
}

TEST(RealHiddenContext, LeavesTheProgramInterruptible) {
    in_fresh_process([] {
        ASSERT_TRUE(gl_context_ready());
        for (const int signal : {SIGINT, SIGTERM}) {
            struct sigaction action {};
            ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
            EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
        }
    });
}

// An X server of the test's own, since the test changes its screen-saver
// settings; stopped when the object goes.
struct private_x_server {
    std::string display = std::string(":").append(std::to_string(950 + getpid() % 49));
    std::string pid_file =
        std::string("/tmp/about-test-xvfb-").append(std::to_string(getpid())).append(".pid");
    bool started = fixture("start") == 0;
    ~private_x_server() { fixture("stop"); }

    int fixture(const char* action) const {
        std::string command(ABOUT_XVFB_FIXTURE);
        command.append(" ").append(action).append(" ").append(display).append(" ");
        command.append(pid_file).append(" >/dev/null 2>&1");
        return std::system(command.c_str());
    }
};

TEST(RealHiddenContext, LetsTheScreenSaverStart) {
    in_fresh_process([] {
        const private_x_server server;
        ASSERT_TRUE(server.started);
        env_set("DISPLAY", server.display);
        Display* x = XOpenDisplay(server.display.c_str());
        ASSERT_NE(x, nullptr);
        XSetScreenSaver(x, 1, 0, DontPreferBlanking, AllowExposures);
        XForceScreenSaver(x, ScreenSaverReset);
        XSync(x, False);
        ASSERT_TRUE(gl_context_ready());

        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XScreenSaverQueryInfo(x, DefaultRootWindow(x), info);
        } while (info->state != ScreenSaverOn && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(info->state, ScreenSaverOn) << "the screen saver never started";
        XFree(info);
        XCloseDisplay(x);
    });
}

TEST(RealRendererProbes, ReportWhatGlxinfoReports) {
    const glxinfo_renderer expected = glxinfo();
    ASSERT_FALSE(expected.vendor.empty());
    ASSERT_FALSE(expected.device.empty());
    in_fresh_process([&expected] {
        EXPECT_EQ(gpu_manufacturer(), expected.vendor);
        EXPECT_EQ(gpu_renderer(), expected.device);
        EXPECT_EQ(gpu_memory(true), expected.memory);
    });
}

TEST(RealRendererProbes, TwoThreadsFromColdGetTheSameAnswers) {
    const glxinfo_renderer expected = glxinfo();
    in_fresh_process([&expected] {
        const auto [first, second] = test::probes_from_two_threads();
        EXPECT_EQ(first, second);
        // The context is current on whichever thread made the first fill; a
        // fill that the other thread makes finds none and stays (null).
        EXPECT_EQ(first[0], expected.vendor);
    });
}

} // namespace
} // namespace about
