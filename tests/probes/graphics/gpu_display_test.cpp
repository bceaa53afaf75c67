// The hidden context and the renderer probes on a real X server with Mesa,
// compared with what glxinfo reports for the same renderer.
#include "probes/byte_size.h"
#include "probes/graphics/gpu.h"
#include "probes/graphics/gpu_backend.h"
#include "probes/graphics/printed_by.h"
#include "probes/graphics/probes_from_two_threads.h"
#include "probes/graphics/sdl_loaded.h"
#include "support/command.h"
#include "support/fresh_process.h"
#include "support/gl_refusals.h"
#include "util/env.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The top-level windows that this process created, as the X server sees them.
std::vector<Window> own_windows(Display* x) {
    const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> own;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(x, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &left, &value) == Success &&
            value != nullptr) {
            if (items == 1 &&
                *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(getpid())) {
                own.push_back(children[i]);
            }
            XFree(value);
        }
    }
    XFree(children);
    return own;
}

bool has_property(Display* x, Window window, const char* name) {
    int count = 0;
    Atom* atoms = XListProperties(x, window, &count);
    const Atom wanted = XInternAtom(x, name, False);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || atoms[i] == wanted;
    }
    XFree(atoms);
    return found;
}

// Asked from the X server: a window that was mapped once, or that asks the
// compositor to step aside (SDL's default), would show or flicker on a desktop.
TEST(RealHiddenContext, TheWindowIsNeverMappedAndLeavesTheCompositorAlone) {
    in_fresh_process([] {
        ASSERT_TRUE(gl_context_ready());
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const std::vector<Window> windows = own_windows(x);
        ASSERT_FALSE(windows.empty()) << "no window of this process";
        for (const Window window : windows) {
            XWindowAttributes attributes{};
            ASSERT_NE(XGetWindowAttributes(x, window, &attributes), 0);
            EXPECT_EQ(attributes.map_state, IsUnmapped) << window;
            EXPECT_EQ(attributes.width, 1);
            EXPECT_EQ(attributes.height, 1);
            EXPECT_FALSE(has_property(x, window, "_NET_WM_BYPASS_COMPOSITOR")) << window;
        }
        XCloseDisplay(x);
    });
}

// GLX refusing the context arrives as an X error, whose default handler ends
// the program; a driver that cannot load makes Mesa print. Either way the
// probes only miss their facts.
TEST(RealHiddenContext, AContextTheDisplayRefusesFailsQuietly) {
    const auto settings = test::gl_refusals();
    ASSERT_FALSE(settings.empty()) << "no setting makes glxinfo fail here";
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.first);
        in_fresh_process([&] {
            env_set(setting.first, setting.second);
            std::string answers;
            const std::string printed = test::printed_by(
                [&] { answers = gpu_manufacturer() + gpu_renderer() + gpu_memory(true); });
            EXPECT_EQ(answers, "(null)(null)(null)");
            EXPECT_EQ(printed, "");
        });
    }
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
        EXPECT_EQ(first, (test::gpu_answers{expected.vendor, expected.device, expected.memory}));
    });
}

// SDL loads in the background from gpu_preload on, before any probe asks.
TEST(RealRendererProbes, PreloadLoadsSdlAheadOfTheFirstProbe) {
    const glxinfo_renderer expected = glxinfo();
    in_fresh_process([&expected] {
        ASSERT_FALSE(test::sdl_loaded());
        gpu_preload();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!test::sdl_loaded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(test::sdl_loaded());
        EXPECT_EQ(gpu_manufacturer(), expected.vendor);
        EXPECT_EQ(gpu_renderer(), expected.device);
        EXPECT_EQ(gpu_memory(true), expected.memory);
    });
}

// The context is current only on the thread that made it: the facts asked
// later on another thread must have been filled there.
TEST(RealRendererProbes, AFirstCallOnAnotherThreadFillsEveryFact) {
    const glxinfo_renderer expected = glxinfo();
    in_fresh_process([&expected] {
        std::thread([] { gpu_manufacturer(); }).join();
        EXPECT_EQ(gpu_renderer(), expected.device);
        EXPECT_EQ(gpu_memory(true), expected.memory);
        EXPECT_EQ(gpu_manufacturer(), expected.vendor);
    });
}

} // namespace
} // namespace about
