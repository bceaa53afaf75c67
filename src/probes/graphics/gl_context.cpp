#include "probes/graphics/gpu_backend.h"
#include "util/env.h"

#define SDL_MAIN_HANDLED
#if ABOUT_SDL_MAJOR == 3
#include <SDL3/SDL.h>
#else
#include <SDL.h>
#endif

namespace about {
namespace {

SDL_Window* probe_window = nullptr;

constexpr auto video_subsystem = SDL_INIT_VIDEO;
constexpr auto window_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
static_assert(video_subsystem == 0x20 && window_flags == 0xA,
              "the SDL in use must agree with the values the context is made with");

// SDL 3 answers true for success; SDL 2 answers 0.
#if ABOUT_SDL_MAJOR == 3
bool init_video() {
    return SDL_Init(video_subsystem);
}
SDL_Window* create_window() {
    return SDL_CreateWindow("", 1, 1, window_flags);
}
bool make_current(SDL_Window* window, SDL_GLContext context) {
    return SDL_GL_MakeCurrent(window, context);
}
#else
bool init_video() {
    return SDL_Init(video_subsystem) == 0;
}
SDL_Window* create_window() {
    return SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                            window_flags);
}
bool make_current(SDL_Window* window, SDL_GLContext context) {
    return SDL_GL_MakeCurrent(window, context) == 0;
}
#endif

} // namespace

bool gl_context_ready() {
    if (probe_window != nullptr) {
        return true;
    }
    // SDL, Xlib and the GL driver read the environment while they start up.
    const auto lock = env_lock();
    env_set("SDL_VIDEODRIVER", "x11");
    SDL_SetHint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
    // Without this SDL takes over SIGINT and SIGTERM for its quit event, which
    // nothing here reads: the program could no longer be interrupted or stopped.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL suspends the screen saver while video is up, and the hidden window
    // lives as long as the program: the screen would never blank or lock
    // while the report is open.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!init_video()) {
        return false;
    }
    probe_window = create_window();
    if (probe_window == nullptr) {
        return false;
    }
    const SDL_GLContext context = SDL_GL_CreateContext(probe_window);
    if (context == nullptr) {
        return false;
    }
    return make_current(probe_window, context);
}

} // namespace about
