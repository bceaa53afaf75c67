#include "dialog_window.h"

#include "pipe_reader.h"
#include "theme.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <imgui.h>
#include <memory>
#include <optional>
#include <string_view>

#ifndef QUILLBOX_FONT_PATH
#define QUILLBOX_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace about::quillbox {
namespace {

constexpr Uint32 pipe_interval_ms = 100;
// ImGui settles hover and press states one frame after the input; a new text
// needs one frame only, which matters with a software renderer.
constexpr int frames_per_event = 2;
constexpr int frames_per_text = 1;

struct gl_window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    const char* glsl_version = nullptr;
    SDL_Window* parent = nullptr; // a foreign window we stay above, if any
};

struct dialog_state {
    std::string text;    // the whole message, as copied
    std::string display; // the message as shown (without its final line feed)
    bool done = false;
    int frames_due = frames_per_event;
};

// --- Setup, in the order the window comes to life ---------------------------

bool start_video() {
    // Mesa's software renderer starts one rasteriser thread per core; for a
    // few hundred triangles now and then, waking them costs more than they
    // save (half the dialog's CPU while live values arrive). A value the user
    // set is kept; other drivers ignore the variable.
    ::setenv("LP_NUM_THREADS", "1", 0);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        // When the display does not answer, SDL settles for its off-screen
        // driver, whose window nobody would ever see.
        const std::string_view driver = SDL_GetCurrentVideoDriver();
        if (driver == "x11" || driver == "wayland")
            return true;
    }
    SDL_Quit();
    return false;
}

// Context versions to try, newest first; Mesa's software renderer gives 3.2
// core or better, an old driver may give only 2.1.
struct gl_profile {
    int major, minor, profile;
    const char* glsl;
};
constexpr gl_profile gl_profiles[] = {
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150"},
    {3, 0, 0, "#version 130"},
    {2, 1, 0, "#version 120"},
};

bool create_window(gl_window& gw, const dialog_settings& settings, ImVec2 size) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Hidden until it knows its parent: window managers read that when it maps.
    gw.window = SDL_CreateWindow(settings.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, int(size.x), int(size.y),
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!gw.window)
        return false;
    for (const auto& p : gl_profiles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        gw.context = SDL_GL_CreateContext(gw.window);
        if (gw.context) {
            gw.glsl_version = p.glsl;
            break;
        }
    }
    if (!gw.context)
        return false;
    SDL_GL_MakeCurrent(gw.window, gw.context);
    SDL_GL_SetSwapInterval(1);
    return true;
}

// Glyphs for Latin, Greek and Cyrillic text and the common typographic marks.
const ImWchar glyph_ranges[] = {
    0x0020, 0x024f, 0x0370, 0x03ff, 0x0400, 0x04ff, 0x2000, 0x206f, 0x20a0,
    0x20cf, 0x2100, 0x214f, 0x2190, 0x21ff, 0xfffd, 0xfffd, 0,
};

void load_font(ImGuiIO& io, float size) {
    // ImGui treats a missing font file as a programming error, so look first.
    if (std::FILE* f = std::fopen(QUILLBOX_FONT_PATH, "rb")) {
        std::fclose(f);
        if (io.Fonts->AddFontFromFileTTF(QUILLBOX_FONT_PATH, size, nullptr, glyph_ranges))
            return;
    }
    ImFontConfig config;
    config.SizePixels = size;
    io.Fonts->AddFontDefault(&config);
}

// The context, look and font come first: the window's size depends on them.
void start_imgui(const dialog_settings& settings) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // a dialog has nothing to remember between runs
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; // blinking would need a redraw twice a second
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    apply_theme(ImGui::GetStyle(), settings);
    load_font(io, settings.font_size);
    io.Fonts->Build();
}

bool start_backends(const gl_window& gw) {
    if (!ImGui_ImplSDL2_InitForOpenGL(gw.window, gw.context))
        return false;
    if (!ImGui_ImplOpenGL3_Init(gw.glsl_version)) {
        ImGui_ImplSDL2_Shutdown();
        return false;
    }
    return true;
}

// Stays above the window named by IMGUI_DIALOG_PARENT when that is a window
// of this display; any other id is ignored.
bool x11_window_exists(Display* display, Window id) {
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, id, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

void attach_to_parent(gl_window& gw, const dialog_settings& settings) {
    if (!settings.parent_window)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(gw.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    if (!x11_window_exists(info.info.x11.display, *settings.parent_window))
        return;
    const auto id = static_cast<std::uintptr_t>(*settings.parent_window);
    gw.parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (gw.parent)
        SDL_SetWindowModalFor(gw.window, gw.parent);
}

// --- Size ---------------------------------------------------------------------

std::string display_form(const std::string& text) {
    if (!text.empty() && text.back() == '\n')
        return text.substr(0, text.size() - 1);
    return text;
}

// The window size that shows every line without scrolling, within the screen.
ImVec2 fitted_size(const dialog_state& state, const dialog_settings& settings,
                   SDL_Window* window = nullptr) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const float line = font->FontSize;
    int lines = 1;
    float widest = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = state.display.find('\n', start);
        const auto stop = end == std::string::npos ? state.display.size() : end;
        const ImVec2 size = font->CalcTextSizeA(line, FLT_MAX, 0, state.display.data() + start,
                                                state.display.data() + stop);
        widest = std::max(widest, size.x);
        if (end == std::string::npos)
            break;
        ++lines;
        start = end + 1;
    }
    SDL_Rect usable{0, 0, 4096, 4096};
    const int screen = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_GetDisplayUsableBounds(screen, &usable);
    const float width = std::min<float>(settings.width, usable.w);
    const float text_room = width - 2 * style.WindowPadding.x - 2 * style.FramePadding.x;
    const float scrollbar = widest > text_room ? style.ScrollbarSize : 0;
    const float button = line + 2 * style.FramePadding.y;
    const float height = 2 * style.WindowPadding.y + lines * line + 2 * style.FramePadding.y +
                         scrollbar + style.ItemSpacing.y + button + 2;
    return {width, std::min<float>(height, usable.h - 48.0f)};
}

void fit_window(const dialog_state& state, const dialog_settings& settings, SDL_Window* window) {
    const ImVec2 size = fitted_size(state, settings, window);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != int(size.x) || h != int(size.y))
        SDL_SetWindowSize(window, int(size.x), int(size.y));
}

// --- The loop -------------------------------------------------------------------

void handle_event(const SDL_Event& event, dialog_state& state, SDL_Window* window) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
    case SDL_QUIT:
        state.done = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(window))
            state.done = true;
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            state.done = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Waits until an event arrives or, when there is a pipe, until it is due, and
// handles what came.
void wait_for_change(dialog_state& state, SDL_Window* window,
                     std::optional<Uint32> next_pipe_poll) {
    SDL_Event event;
    bool got = false;
    if (state.frames_due > 0) {
        got = SDL_PollEvent(&event) != 0;
    } else if (!next_pipe_poll) {
        got = SDL_WaitEvent(&event) != 0;
    } else {
        const Uint32 now = SDL_GetTicks();
        const int wait = SDL_TICKS_PASSED(now, *next_pipe_poll) ? 0 : int(*next_pipe_poll - now);
        got = SDL_WaitEventTimeout(&event, std::max(wait, 1)) != 0;
    }
    if (!got)
        return;
    do
        handle_event(event, state, window);
    while (SDL_PollEvent(&event));
    state.frames_due = frames_per_event;
}

void take_live_text(dialog_state& state, pipe_reader& reader, const dialog_settings& settings,
                    SDL_Window* window) {
    auto message = reader.poll();
    if (!message || *message == state.text)
        return;
    state.text = std::move(*message);
    state.display = display_form(state.text);
    fit_window(state, settings, window);
    state.frames_due = std::max(state.frames_due, frames_per_text);
}

void draw_dialog(dialog_state& state, const dialog_settings& settings) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);

    const float button_height = ImGui::GetFrameHeight();
    const ImVec2 area{-FLT_MIN,
                      ImGui::GetContentRegionAvail().y - button_height - style.ItemSpacing.y};
    ImGui::PushStyleColor(ImGuiCol_Text, message_colour(style, settings));
    // Read-only, so the buffer is never written; ImGui's signature wants char*.
    ImGui::InputTextMultiline("##message", state.display.data(), state.display.size() + 1, area,
                              ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor();

    const float button_width = ImGui::CalcTextSize("Copy").x + 4 * style.FramePadding.x;
    const float ok_width =
        std::max(button_width, ImGui::CalcTextSize("OK").x + 6 * style.FramePadding.x);
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - button_width - ok_width -
                         style.ItemSpacing.x);
    if (ImGui::Button("Copy", {button_width, 0}))
        SDL_SetClipboardText(state.text.c_str());
    ImGui::SameLine();
    if (ImGui::Button("OK", {ok_width, 0}))
        state.done = true;
    ImGui::End();
}

void render_frame(dialog_state& state, const dialog_settings& settings, SDL_Window* window) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw_dialog(state, settings);
    ImGui::Render();

    const ImGuiIO& io = ImGui::GetIO();
    const ImVec4 backdrop = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glViewport(0, 0, int(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               int(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(backdrop.x, backdrop.y, backdrop.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
}

void run_loop(dialog_state& state, const dialog_settings& settings, SDL_Window* window) {
    std::optional<pipe_reader> reader;
    if (settings.live_pid)
        reader.emplace(live_pipe_path(*settings.live_pid));
    std::optional<Uint32> next_pipe_poll;
    if (reader)
        next_pipe_poll = SDL_GetTicks();
    while (!state.done) {
        wait_for_change(state, window, next_pipe_poll);
        if (reader && SDL_TICKS_PASSED(SDL_GetTicks(), *next_pipe_poll)) {
            take_live_text(state, *reader, settings, window);
            next_pipe_poll = SDL_GetTicks() + pipe_interval_ms;
        }
        if (state.frames_due > 0 && !state.done) {
            render_frame(state, settings, window);
            --state.frames_due;
        }
    }
}

// --- Teardown -------------------------------------------------------------------

void shut_down(gl_window& gw, bool backends_started) {
    if (backends_started) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext();
    if (gw.context)
        SDL_GL_DeleteContext(gw.context);
    if (gw.parent)
        SDL_DestroyWindow(gw.parent); // forgets the foreign window, leaves it alone
    if (gw.window)
        SDL_DestroyWindow(gw.window);
    SDL_Quit();
}

} // namespace

window_outcome run_dialog_window(const dialog_settings& settings, const std::string& text) {
    if (!start_video())
        return window_outcome::unavailable;
    start_imgui(settings);
    dialog_state state{text, display_form(text)};
    gl_window gw;
    if (!create_window(gw, settings, fitted_size(state, settings)) || !start_backends(gw)) {
        shut_down(gw, false);
        return window_outcome::unavailable;
    }
    attach_to_parent(gw, settings);
    SDL_ShowWindow(gw.window);
    SDL_RaiseWindow(gw.window);
    run_loop(state, settings, gw.window);
    shut_down(gw, true);
    return window_outcome::closed;
}

} // namespace about::quillbox
