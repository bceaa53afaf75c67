#include "window/video_start.h"

#include "core/settings.h"
#include "core/window_system.h"
#ifdef QUILLBOX_WAYLAND_PROBE
#include "display/wayland_seat.h"
#endif

#include <SDL.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace about::quillbox {
namespace {

// The class the window reports (WM_CLASS, Wayland's app id); the desktop
// entry's StartupWMClass names the same, so a desktop shows the window as
// the menu entry it came from.
constexpr const char* window_class = "quillbox";

// Variables set for a while and then put back exactly as they were (unset
// stays unset), so that the clipboard keeper inherits the environment as the
// dialog got it.
class scoped_environment {
  public:
    explicit scoped_environment(std::vector<std::pair<const char*, std::string>> values) {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name, value.c_str(), 1);
        }
    }
    ~scoped_environment() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                ::setenv(name, old->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// One start of SDL's video, with SDL_VIDEODRIVER as `driver` says (empty:
// as it is). SDL_Init prepares typing with compose sequences and input
// methods, which a dialog that only needs Escape, Enter and Ctrl+C never
// uses: Xlib parses the compose table (~15 ms) and SDL may fork a D-Bus
// autolaunch helper; both are off for SDL_Init alone. (Wayland's xkbcommon
// cannot read /dev/null as a compose table and says so, so it keeps its own.)
bool sdl_init_video(const std::string& driver) {
    std::vector<std::pair<const char*, std::string>> values = {
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    if (driver != "wayland") {
        values.emplace_back("XCOMPOSEFILE", "/dev/null");
    }
    if (!driver.empty()) {
        values.emplace_back("SDL_VIDEODRIVER", driver);
    }
    const scoped_environment quiet(std::move(values));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    // When the display does not answer, SDL settles for its off-screen
    // driver, whose window nobody would ever see.
    const std::string_view chosen = SDL_GetCurrentVideoDriver();
    if (chosen == "x11" || chosen == "wayland") {
        return true;
    }
    SDL_Quit();
    return false;
}

// Whether SDL can open the Wayland display WAYLAND_DISPLAY names. SDL 2
// before 2.30 dies of SIGSEGV in SDL_Init on a compositor without a seat
// (no input device at all, as in weston's headless backend): there it
// is not tried.
bool wayland_usable() {
    const auto name = process_env("WAYLAND_DISPLAY");
    if (!name || name->empty()) {
        return false;
    }
#ifdef QUILLBOX_WAYLAND_PROBE
    // A connection handed down in WAYLAND_SOCKET can be taken once only: it
    // is left to SDL.
    SDL_version linked{};
    SDL_GetVersion(&linked);
    if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 30, 0) &&
        !process_env("WAYLAND_SOCKET")) {
        return probe_wayland_display() == wayland_display_state::usable;
    }
#endif
    return true;
}

} // namespace

bool start_video() {
    // Xlib's default handler ends the program on any X error: a GL context
    // the server refuses (indirect GLX over ssh -X), a parent window that
    // went away. None of them is a reason for the dialog to fail; installed
    // before SDL opens the display, SDL's own temporary handlers return to it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Mesa's software renderer starts one rasteriser thread per core; for a
    // few hundred triangles now and then, waking them costs more than they
    // save (half the dialog's CPU while live values arrive). A value the user
    // set is kept here and below; other drivers ignore the variable.
    ::setenv("LP_NUM_THREADS", "1", 0);
    // The class and app id: SDL would take the executable's file name, which
    // an installer may change. SDL 2 reads the first for X11 and the second
    // for Wayland; sdl2-compat hands the first on to SDL 3 as the app id of
    // both.
    ::setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class, 0);
    // Wayland is looked at only once an attempt may open it: on an X11
    // desktop with Xwayland, X11 opens first and Wayland is never asked.
    std::optional<bool> usable;
    const auto requested = process_env("SDL_VIDEODRIVER");
    for (const std::string& driver : video_driver_attempts(requested.value_or(""), true)) {
        if (may_open_wayland(driver)) {
            if (!usable) {
                usable = wayland_usable();
            }
            if (!*usable) {
                // What the attempt asked for, without Wayland.
                for (const std::string& other : video_driver_attempts(driver, false)) {
                    if (sdl_init_video(other)) {
                        return true;
                    }
                }
                continue;
            }
        }
        if (sdl_init_video(driver)) {
            return true;
        }
    }
    return false;
}

} // namespace about::quillbox
