#include "window/video_start.h"

#include "core/settings.h"
#include "core/window_system.h"
#include "display/wayland_socket.h"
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

// The variables every SDL_Init of the dialog runs with. The first one (the
// events) would connect to the session bus, for input methods and, on
// Wayland, the desktop's cursor theme: nothing a dialog that needs only
// Escape, Enter and Ctrl+C uses, and on an X display without a bus libdbus
// would autolaunch one there (dbus-launch starts a dbus-daemon that outlives
// the dialog for as long as the X server runs). The address `disabled:` makes
// that lookup fail instead; libdbus and SDL keep the answer for the process.
std::vector<std::pair<const char*, std::string>> sdl_start_variables() {
    return {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
}

// One start of SDL's video, with SDL_VIDEODRIVER as `driver` says (empty:
// as it is). SDL_Init prepares typing with compose sequences, which a
// dialog that only needs Escape, Enter and Ctrl+C never uses: Xlib parses
// the compose table (~15 ms), off for SDL_Init alone. (Wayland's xkbcommon
// cannot read /dev/null as a compose table and says so, so it keeps its own.)
bool sdl_init_video(const std::string& driver) {
    std::vector<std::pair<const char*, std::string>> values = sdl_start_variables();
    if (driver != "wayland") {
        values.emplace_back("XCOMPOSEFILE", "/dev/null");
    }
    if (!driver.empty()) {
        values.emplace_back("SDL_VIDEODRIVER", driver);
    }
    const scoped_environment quiet(std::move(values));
    // SDL holds the screen saver off while its video runs (on X11 through
    // the screen-saver extension and the desktop's D-Bus inhibit, on Wayland
    // with an idle inhibitor on each window), as a game or a film wants; a
    // dialog left open must let the screen blank and lock. Hints go with
    // SDL_Quit, so each start sets it; a user's SDL_VIDEO_ALLOW_SCREENSAVER
    // still wins.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
// (no input device at all, as in weston's headless backend), and on a
// connection handed down in WAYLAND_SOCKET that leads to no compositor
// (standard output, a file, a socket whose peer has gone): there it is not
// tried.
bool wayland_usable() {
    const auto name = process_env("WAYLAND_DISPLAY");
    if (!name || name->empty()) {
        return false;
    }
    // A connection handed down can be taken once only: it is looked at, and
    // a live one is left to SDL, whose seat cannot be asked beforehand.
    if (const auto socket = process_env("WAYLAND_SOCKET")) {
        return wayland_socket_live(*socket);
    }
#ifdef QUILLBOX_WAYLAND_PROBE
    SDL_version linked{};
    SDL_GetVersion(&linked);
    if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 30, 0)) {
        return probe_wayland_display() == wayland_display_state::usable;
    }
#endif
    return true;
}

} // namespace

bool start_events() {
    const scoped_environment quiet(sdl_start_variables());
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        SDL_Quit();
        return false;
    }
    return true;
}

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
