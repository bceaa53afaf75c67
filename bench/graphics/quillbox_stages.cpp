// Preloaded into quillbox by bench/startup-figures: prints to standard error
// when each stage of its start ends, in milliseconds since BENCH_T0 (the
// CLOCK_MONOTONIC nanoseconds at which the script started the tool), or since
// this library was loaded. Only SDL's exported calls can be seen from here;
// the font atlas and the first frame fall between the renderer (or a GL
// context) and the first frame shown.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

double now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// quillbox points standard error at /dev/null while it makes its window, so
// the stages go to a copy of the standard error it was started with.
int stage_output = -1;

void stage(const char* name) {
    static const double start = [] {
        const char* t0 = std::getenv("BENCH_T0");
        return t0 != nullptr ? std::strtod(t0, nullptr) / 1e6 : now_ms();
    }();
    dprintf(stage_output, "stage %s %.1f\n", name, now_ms() - start);
}

template <class Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

[[gnu::constructor]] void loaded() {
    stage_output = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    stage("libraries-loaded");
}

} // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
    static const auto real = next<int (*)(Uint32)>("SDL_Init");
    const int result = real(flags);
    stage("sdl-init");
    return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static const auto real =
        next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    SDL_Window* window = real(title, x, y, w, h, flags);
    stage("window-created");
    return window;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    static const auto real = next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
    SDL_GLContext context = real(window);
    stage("gl-context");
    return context;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    static const auto real =
        next<SDL_Renderer* (*)(SDL_Window*, int, Uint32)>("SDL_CreateRenderer");
    SDL_Renderer* renderer = real(window, index, flags);
    stage("renderer");
    return renderer;
}

// A frame is shown by a swap (OpenGL) or by presenting what SDL's renderer
// drew; the first two of either count.
void frame_shown() {
    static int frames = 0;
    if (++frames <= 2) {
        stage(frames == 1 ? "first-frame" : "second-frame");
    }
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    real(window);
    frame_shown();
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    frame_shown();
}

void SDL_ShowWindow(SDL_Window* window) {
    static const auto real = next<void (*)(SDL_Window*)>("SDL_ShowWindow");
    real(window);
    stage("window-shown");
}
}
