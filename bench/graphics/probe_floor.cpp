// probe_floor: the graphics probe's own calls and nothing else, linked the
// plain way: SDL's video start with the x11 driver and the compositor hint, a
// hidden 1x1 OpenGL window, its context made current, the renderer queries of
// GLX_MESA_query_renderer, then the end. Its start -> end is the floor under
// the tool's start -> dialog command on a machine: every step the tool adds
// (host facts, shells, the pipe, the report) stands above it.
//
// With BENCH_STAMP it writes the CLOCK_MONOTONIC nanoseconds after the last
// query to that file, as bench_start_stamp does for a stand-in dialog, and
// ends without tearing anything down (the tool keeps its context too). With
// BENCH_STAGES=1 it prints to standard error when each call returned, in
// milliseconds since BENCH_T0 (the script's start of the run) or since main.
#define SDL_MAIN_HANDLED
#include <GL/glx.h>
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long start_ns = 0;
bool print_stages = false;

void stage(const char* name) {
    if (print_stages) {
        std::fprintf(stderr, "stage %s %.1f\n", name,
                     static_cast<double>(now_ns() - start_ns) / 1e6);
    }
}

using query_integer_fn = Bool (*)(int attribute, unsigned int* value);
using query_string_fn = const char* (*)(int attribute);

constexpr int vendor_id = 0x8183;    // GLX_RENDERER_VENDOR_ID_MESA
constexpr int device_id = 0x8184;    // GLX_RENDERER_DEVICE_ID_MESA
constexpr int video_memory = 0x8187; // GLX_RENDERER_VIDEO_MEMORY_MESA

// The queries the tool's three graphics probes make, in their order.
bool query_renderer() {
    const auto integer = reinterpret_cast<query_integer_fn>(glXGetProcAddressARB(
        reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    const auto text = reinterpret_cast<query_string_fn>(glXGetProcAddressARB(
        reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererStringMESA")));
    if (integer == nullptr || text == nullptr) {
        return false;
    }
    unsigned int value = 0;
    const bool vendor = integer(vendor_id, &value) && text(vendor_id) != nullptr;
    const bool device = integer(device_id, &value) && text(device_id) != nullptr;
    const bool memory = integer(video_memory, &value);
    return vendor && device && memory;
}

void write_stamp() {
    const char* path = std::getenv("BENCH_STAMP");
    if (path == nullptr) {
        return;
    }
    const long long stamp = now_ns();
    if (std::FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%lld\n", stamp);
        std::fclose(out);
    }
}

} // namespace

int main() {
    const char* t0 = std::getenv("BENCH_T0");
    start_ns = t0 != nullptr ? std::strtoll(t0, nullptr, 10) : now_ns();
    print_stages = std::getenv("BENCH_STAGES") != nullptr;
    stage("main");

    setenv("SDL_VIDEODRIVER", "x11", 1);
    SDL_SetHint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    stage("sdl-init");
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1,
                                          1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        return 1;
    }
    stage("window-created");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return 1;
    }
    stage("gl-context");
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return 1;
    }
    stage("made-current");
    const bool answered = query_renderer();
    stage("queries");
    write_stamp();
    // No teardown: the tool keeps its window and context until it ends.
    std::fflush(stderr);
    _exit(answered ? 0 : 1);
}
