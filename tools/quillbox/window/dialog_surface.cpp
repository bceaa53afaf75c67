#include "window/dialog_surface.h"

#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace about::quillbox {
namespace {

// Mesa writes "libGL error: failed to load driver" and the like to standard
// error itself when it cannot give a context, even with LIBGL_DEBUG=quiet.
// The dialog then draws another way, so those lines would only alarm: while
// a GL renderer is tried, standard error points at /dev/null. A closed one
// stays closed.
class quiet_standard_error {
  public:
    quiet_standard_error() {
        if (::fcntl(STDERR_FILENO, F_GETFD) == -1) {
            return;
        }
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (null >= 0 && saved_ >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~quiet_standard_error() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    quiet_standard_error(const quiet_standard_error&) = delete;
    quiet_standard_error& operator=(const quiet_standard_error&) = delete;

  private:
    int saved_ = -1;
};

// SDL's software renderer first: a dialog of text draws in a few
// milliseconds with it, and it spares the start the GL driver's load (with
// Mesa, LLVM too: here the window came up 30 to 170 ms sooner without it,
// and quillbox's peak RSS fell from ~100 MB to ~20 MB). The accelerated renderer stays the
// fallback, and SDL_RENDER_DRIVER still picks one by name.
SDL_Renderer* make_renderer(SDL_Window* window, Uint32 flags) {
    // Past the one SDL_RENDER_DRIVER names, a try is ours: SDL 3 under
    // sdl2-compat would otherwise ask for the named one again, whatever the flags.
    if (flags != 0) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER,
                                flags & SDL_RENDERER_SOFTWARE ? "software" : "", SDL_HINT_OVERRIDE);
    }
    if (flags & SDL_RENDERER_SOFTWARE) {
        // Drawn into X's shared memory as it is: without this SDL might put
        // the window's pixels through a GL texture, and load the driver after all.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        return SDL_CreateRenderer(window, -1, flags);
    }
    const quiet_standard_error quiet;
    return SDL_CreateRenderer(window, -1, flags);
}

// Mesa's software GL driver (LLVM with it) does not live through running out
// of address space while it makes its objects: under ulimit -v 400000 it
// died of SIGSEGV every time, at 250 MB too. Under a limit below 1 GiB no GL
// renderer is tried, SDL_RENDER_DRIVER's included; SDL's software renderer
// gets by with some 30 MB.
bool room_for_gl() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           limit.rlim_cur >= (rlim_t(1) << 30);
}

} // namespace

bool open_surface(dialog_surface& s, const char* caption, int width, int height) {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    const bool named = chosen && *chosen;
    // 0: whichever SDL_RENDER_DRIVER names.
    const Uint32 attempts[] = {0, SDL_RENDERER_SOFTWARE, SDL_RENDERER_ACCELERATED};
    const bool gl_allowed = room_for_gl();
    for (const Uint32 flags : attempts) {
        if (flags == 0 && !named) {
            continue;
        }
        const bool software = flags == SDL_RENDERER_SOFTWARE ||
                              (flags == 0 && std::string_view(chosen) == "software");
        if (!software && !gl_allowed) {
            continue;
        }
        // Hidden until it knows its parent: window managers read that when it maps.
        s.window =
            SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!s.window) {
            return false;
        }
        s.renderer = make_renderer(s.window, flags);
        if (s.renderer) {
            s.imgui = std::make_unique<imgui_sdl>(s.window, s.renderer);
            if (s.imgui->ready()) {
                return true;
            }
        }
        // A renderer that failed may leave the window unfit for the next
        // (SDL 3 under sdl2-compat does): each try gets a fresh one.
        close_surface(s);
    }
    return false;
}

const char* renderer_name(const dialog_surface& surface) {
    SDL_RendererInfo info{};
    if (!surface.renderer || SDL_GetRendererInfo(surface.renderer, &info) != 0) {
        return "";
    }
    return info.name;
}

void begin_frame(const dialog_surface& surface) {
    surface.imgui->new_frame();
}

void present_frame(const dialog_surface& surface, ImVec4 backdrop) {
    const auto channel = [](float v) { return Uint8(v * 255.0f + 0.5f); };
    SDL_SetRenderDrawColor(surface.renderer, channel(backdrop.x), channel(backdrop.y),
                           channel(backdrop.z), 255);
    SDL_RenderClear(surface.renderer);
    surface.imgui->render(ImGui::GetDrawData());
    SDL_RenderPresent(surface.renderer);
}

void close_surface(dialog_surface& surface) {
    surface.imgui.reset();
    if (surface.renderer) {
        SDL_DestroyRenderer(surface.renderer);
    }
    if (surface.window) {
        SDL_DestroyWindow(surface.window);
    }
    surface = {};
}

} // namespace about::quillbox
