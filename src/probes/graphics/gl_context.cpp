#include "probes/graphics/gl_libraries.h"
#include "probes/graphics/gpu_backend.h"
#include "util/env.h"

#define SDL_MAIN_HANDLED
#if ABOUT_SDL_MAJOR == 3
#include <SDL3/SDL.h>
#else
#include <SDL.h>
#endif

#include <X11/Xlib.h>
#include <csetjmp>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace about {
namespace {

SDL_Window* probe_window = nullptr;

constexpr auto video_subsystem = SDL_INIT_VIDEO;
constexpr auto window_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
static_assert(video_subsystem == 0x20 && window_flags == 0xA,
              "the SDL in use must agree with the values the context is made with");

#if ABOUT_SDL_MAJOR == 3
constexpr const char* sdl_library = "libSDL3.so.0";
#else
constexpr const char* sdl_library = "libSDL2-2.0.so.0";
#endif

// SDL is loaded at the first attempt, not at program start: without a display
// it is never needed, and its ~50 libraries were most of a run's start-up.
struct sdl_entry_points {
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_Init) init = nullptr;
    decltype(&SDL_CreateWindow) create_window = nullptr;
    decltype(&SDL_GL_CreateContext) create_context = nullptr;
    decltype(&SDL_GL_MakeCurrent) make_current = nullptr;
};

template <class Fn>
void resolve(void* library, const char* name, Fn& entry) {
    entry = reinterpret_cast<Fn>(dlsym(library, name));
}

// Null when the library or one of its entry points is missing: the attempt
// then fails as a failed SDL_Init would.
const sdl_entry_points* sdl() {
    static sdl_entry_points entries;
    static bool complete = false;
    if (!complete) {
        void* library = dlopen(sdl_library, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        resolve(library, "SDL_SetHint", entries.set_hint);
        resolve(library, "SDL_Init", entries.init);
        resolve(library, "SDL_CreateWindow", entries.create_window);
        resolve(library, "SDL_GL_CreateContext", entries.create_context);
        resolve(library, "SDL_GL_MakeCurrent", entries.make_current);
        complete = entries.set_hint && entries.init && entries.create_window &&
                   entries.create_context && entries.make_current;
    }
    return complete ? &entries : nullptr;
}

// SDL's load (~50 libraries) on a short-lived thread of its own, started by
// gl_preload once the caller's environment writes are done; the first attempt
// waits for it before it writes to the environment itself.
struct preload_thread {
    std::thread thread;
    ~preload_thread() { finish(); }
    void finish() {
        if (thread.joinable()) {
            thread.join();
        }
    }
};
preload_thread sdl_preload;
bool attempted = false;

// SDL 3 answers true for success; SDL 2 answers 0.
#if ABOUT_SDL_MAJOR == 3
bool init_video(const sdl_entry_points& api) {
    return api.init(video_subsystem);
}
SDL_Window* create_window(const sdl_entry_points& api) {
    return api.create_window("", 1, 1, window_flags);
}
bool make_current(const sdl_entry_points& api, SDL_Window* window, SDL_GLContext context) {
    return api.make_current(window, context);
}
#else
bool init_video(const sdl_entry_points& api) {
    return api.init(video_subsystem) == 0;
}
SDL_Window* create_window(const sdl_entry_points& api) {
    return api.create_window("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                             window_flags);
}
bool make_current(const sdl_entry_points& api, SDL_Window* window, SDL_GLContext context) {
    return api.make_current(window, context) == 0;
}
#endif

void set_hints(const sdl_entry_points& api) {
    api.set_hint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
    // Without this SDL takes over SIGINT and SIGTERM for its quit event, which
    // nothing here reads: the program could no longer be interrupted or stopped.
    api.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL suspends the screen saver while video is up, and the hidden window
    // lives as long as the program: the screen would never blank or lock
    // while the report is open.
    api.set_hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// Work that SDL, Xlib and Mesa would do for a window that takes input and
// draws, which the hidden window never does: the X compose table (~15 ms to
// parse); a D-Bus session bus for input methods (without one, libdbus forks a
// helper that looks for dbus-launch); and the software renderer's drawing
// threads, one per core (~20 ms to start on 15 cores; the renderer's answers do
// not depend on them). Set for the attempt only, so that the dialog and every
// other child gets the environment exactly as it was.
struct attempt_variable {
    const char* name;
    const char* value;
};
constexpr attempt_variable attempt_variables[] = {
    {"XCOMPOSEFILE", "/dev/null"},
    {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
    {"LP_NUM_THREADS", "0"},
};

struct saved_variable {
    const char* name;
    bool was_set;
    std::string value;
};

// Sets the attempt's variables and restores each one exactly (an unset one is
// unset again) when it goes. Lives inside the environment lock.
class attempt_environment {
  public:
    attempt_environment() {
        for (const auto& variable : attempt_variables) {
            saved_.push_back({variable.name, env_is_set(variable.name), env_get(variable.name)});
            env_set(variable.name, variable.value);
        }
    }
    ~attempt_environment() {
        for (const auto& variable : saved_) {
            if (variable.was_set) {
                env_set(variable.name, variable.value);
            } else {
                env_unset(variable.name);
            }
        }
    }
    attempt_environment(const attempt_environment&) = delete;
    attempt_environment& operator=(const attempt_environment&) = delete;

  private:
    std::vector<saved_variable> saved_;
};

// SDL, Xlib and Mesa would end the program (Xlib's default handler calls
// exit) on an X error such as GLX refusing the context, and print it. The
// probes need only know that the attempt failed, which SDL's results tell.
// The handler stays: the probe window's connection lives as long as the
// program, and nothing else here talks to the X server.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// A connection that breaks during the attempt (the server ends, a forwarded
// connection drops) is a fatal I/O error: Xlib calls exit(1) as soon as this
// handler returns, before any dialog, and the pipe would stay in /tmp. So the
// handler returns to the attempt instead; between the two lie only frames of
// SDL, Mesa and Xlib, and ours without destructors. Outside the attempt it
// returns, as the default does: nothing else talks to the X server.
std::jmp_buf* connection_lost = nullptr;
// Set once the connection broke: SDL and the GL libraries are left half-way,
// and no later call may reach them, a renderer query included.
bool connection_broke = false;

int leave_attempt(Display*) {
    if (connection_lost != nullptr) {
        std::longjmp(*connection_lost, 1);
    }
    return 0;
}

void ignore_x_errors() {
    static bool installed = false;
    if (installed) {
        return;
    }
    if (void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
        const auto set_handler =
            reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
        const auto set_io_handler =
            reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
        if (set_handler != nullptr && set_io_handler != nullptr) {
            set_handler(ignore_x_error);
            set_io_handler(leave_attempt);
            installed = true;
        }
    }
}

// Mesa writes to standard error when it cannot load a driver or make a screen,
// some of it whatever LIBGL_DEBUG says. The tool prints nothing: a failed
// attempt only leaves the GPU lines out. Nothing else of the tool writes there
// meanwhile, and the descriptor is back before the attempt returns.
class quiet_standard_error {
  public:
    quiet_standard_error() {
        // A closed standard error prints nothing, and must stay closed.
        if (fcntl(STDERR_FILENO, F_GETFD) < 0) {
            return;
        }
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) {
            return;
        }
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0 && dup2(null, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
        close(null);
    }
    ~quiet_standard_error() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    quiet_standard_error(const quiet_standard_error&) = delete;
    quiet_standard_error& operator=(const quiet_standard_error&) = delete;

  private:
    int saved_ = -1;
};

// The steps of the attempt after SDL's start-up; the probe window keeps
// whatever the window step returned.
bool create_current_context(const sdl_entry_points& api) {
    probe_window = create_window(api);
    if (probe_window == nullptr) {
        return false;
    }
    const SDL_GLContext context = api.create_context(probe_window);
    if (context == nullptr) {
        return false;
    }
    return make_current(api, probe_window, context);
}

// SDL's start-up and the context; false too when the connection broke.
bool start_video_and_context(const sdl_entry_points& api) {
    std::jmp_buf lost;
    if (setjmp(lost) != 0) {
        connection_lost = nullptr;
        connection_broke = true;
        return false;
    }
    connection_lost = &lost;
    const bool ready = init_video(api) && create_current_context(api);
    connection_lost = nullptr;
    return ready;
}

bool attempt() {
    const sdl_entry_points* api = sdl();
    if (api == nullptr) {
        return false;
    }
    ignore_x_errors();
    const quiet_standard_error no_messages;
    const attempt_environment quiet;
    // The GL libraries load on a thread of their own while SDL connects to
    // the X server; it has ended before the variables are restored, so no
    // library start-up reads the environment while it is written.
    const gl_library_loader loader;
    set_hints(*api);
    return start_video_and_context(*api);
}

} // namespace

void gl_preload() {
    if (attempted || sdl_preload.thread.joinable()) {
        return;
    }
    {
        const auto lock = env_lock();
        if (env_get("DISPLAY").empty()) {
            return;
        }
    }
    try {
        sdl_preload.thread = std::thread([] { (void)sdl(); });
    } catch (const std::system_error&) {
        // No thread: the first attempt loads SDL itself.
    }
}

bool gl_context_ready() {
    if (connection_broke) {
        return false;
    }
    if (probe_window != nullptr) {
        return true;
    }
    attempted = true;
    sdl_preload.finish();
    // SDL, Xlib and the GL driver read the environment while they start up.
    const auto lock = env_lock();
    env_set("SDL_VIDEODRIVER", "x11");
    // With the x11 driver forced, SDL cannot start without a display: no need
    // to load it to find that out.
    if (env_get("DISPLAY").empty()) {
        return false;
    }
    return attempt();
}

} // namespace about
