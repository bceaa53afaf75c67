#include "dialog_window.h"

#include "clipboard_keeper.h"
#include "dialog_surface.h"
#include "pipe_reader.h"
#include "stop_signals.h"
#include "theme.h"
#include "window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <imgui.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#ifndef QUILLBOX_FONT_PATH
#define QUILLBOX_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace about::quillbox {
namespace {

constexpr Uint32 pipe_interval_ms = 100;
constexpr Uint32 copied_sign_ms = 1500; // how long Copy reads "Copied"
// ImGui settles hover and press states one frame after the input; a new text
// needs one frame only, which matters with a software renderer.
constexpr int frames_per_event = 2;
constexpr int frames_per_text = 1;

// The class the window reports (WM_CLASS, Wayland's app id); the desktop
// entry's StartupWMClass names the same, so a desktop shows the window as
// the menu entry it came from.
constexpr const char* window_class = "quillbox";

struct dialog_state {
    std::string text;    // the whole message, as copied
    std::string display; // the message as shown (without its final line feed)
    bool done = false;
    int frames_due = frames_per_event;
    std::optional<Uint32> copied_until; // while set, Copy reads "Copied"
    // The size we last gave the window; another size means the user chose one,
    // and live texts no longer refit it.
    int fitted_width = 0, fitted_height = 0;
    bool user_sized = false;
};

// --- Setup, in the order the window comes to life ---------------------------

// SDL_Init prepares typing with compose sequences and input methods, which a
// dialog that only needs Escape, Enter and Ctrl+C never uses: Xlib parses the
// compose table (~15 ms) and SDL may fork a D-Bus autolaunch helper. Turning
// both off for SDL_Init alone, and putting each back exactly as it was (unset
// stays unset), keeps the environment the clipboard keeper inherits unchanged.
class typing_support_off {
  public:
    typing_support_off() {
        for (auto& [name, value, saved] : variables_) {
            if (const char* old = std::getenv(name))
                saved = old;
            ::setenv(name, value, 1);
        }
    }
    ~typing_support_off() {
        for (const auto& [name, value, saved] : variables_) {
            if (saved)
                ::setenv(name, saved->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    typing_support_off(const typing_support_off&) = delete;
    typing_support_off& operator=(const typing_support_off&) = delete;

  private:
    struct variable {
        const char* name;
        const char* value;
        std::optional<std::string> saved;
    };
    variable variables_[2] = {{"XCOMPOSEFILE", "/dev/null", {}},
                              {"DBUS_SESSION_BUS_ADDRESS", "disabled:", {}}};
};

bool sdl_init_video() {
    const typing_support_off quiet;
    return SDL_Init(SDL_INIT_VIDEO) == 0;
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
    // SDL would take the executable's file name, which an installer may change.
    ::setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class, 0);
    if (sdl_init_video()) {
        // When the display does not answer, SDL settles for its off-screen
        // driver, whose window nobody would ever see.
        const std::string_view driver = SDL_GetCurrentVideoDriver();
        if (driver == "x11" || driver == "wayland")
            return true;
    }
    SDL_Quit();
    return false;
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
        // Glyphs rasterised at the size they are drawn: SDL's software
        // renderer then copies each as it is instead of scaling it down from
        // three times the width (ImGui's default before 1.92), and the atlas
        // is a third as large (the dialog starts ~100 ms sooner, 6 MB
        // smaller). The advances, and so the layout, stay the same.
        ImFontConfig config;
        config.OversampleH = 1;
        config.OversampleV = 1;
        if (io.Fonts->AddFontFromFileTTF(QUILLBOX_FONT_PATH, size, &config, glyph_ranges))
            return;
    }
    ImFontConfig config;
    config.SizePixels = size;
    io.Fonts->AddFontDefault(&config);
}

// The context, look and font come first: the window's size depends on them.
// Dear ImGui takes every allocation to succeed and writes through the null
// pointer of one that failed, which a tight address-space limit (ulimit -v)
// brings about while the font is built. Failing loudly instead, the window
// is given up and the text goes to the terminal form (run_dialog_window).
void* imgui_allocate(std::size_t size, void*) {
    if (void* memory = std::malloc(size))
        return memory;
    throw std::bad_alloc();
}

void imgui_free(void* memory, void*) {
    std::free(memory);
}

void start_imgui(const dialog_settings& settings) {
    IMGUI_CHECKVERSION();
    ImGui::SetAllocatorFunctions(imgui_allocate, imgui_free);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // a dialog has nothing to remember between runs
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; // blinking would need a redraw twice a second
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    apply_theme(ImGui::GetStyle(), settings);
    load_font(io, settings.font_size);
#if IMGUI_VERSION_NUM < 19200
    // Built now, so that text can be measured before the first frame; later
    // versions build what is measured as they go.
    io.Fonts->Build();
#endif
}

// Copies so that the text outlives the dialog; in our own process when no
// keeper can be had.
void copy_text(const char* text) {
    if (!copy_through_keeper(text))
        SDL_SetClipboardText(text);
}

// What ImGui copies (Ctrl+C in the text) goes the same way.
void take_copies_from_imgui() {
#if IMGUI_VERSION_NUM >= 19110
    ImGui::GetPlatformIO().Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
        copy_text(text);
    };
#else
    ImGui::GetIO().SetClipboardTextFn = [](void*, const char* text) { copy_text(text); };
#endif
}

// Stays above the window named by IMGUI_DIALOG_PARENT when that is a window
// of this display; any other id is ignored.
SDL_Window* attach_to_parent(SDL_Window* window, const dialog_settings& settings) {
    if (!settings.parent_window)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, *settings.parent_window, &attributes) == 0)
        return nullptr;
    const auto id = static_cast<std::uintptr_t>(*settings.parent_window);
    SDL_Window* parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (parent)
        SDL_SetWindowModalFor(window, parent);
    return parent;
}

// --- Layout -------------------------------------------------------------------

std::string display_form(const std::string& text) {
    if (!text.empty() && text.back() == '\n')
        return text.substr(0, text.size() - 1);
    return text;
}

ImVec2 text_size(std::string_view text) {
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
#if IMGUI_VERSION_NUM >= 19200
    const float size = font->LegacySize;
#else
    const float size = font->FontSize;
#endif
    return font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

// Copy and OK are as wide as each other, side by side at the bottom right
// when the window is wide enough, one above the other when not, so both stay
// whole at every font size.
struct button_layout {
    float width;
    bool stacked;
    float height; // of the buttons' block
};

button_layout lay_out_buttons(float content_width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = std::max({text_size("Copy").x + 4 * style.FramePadding.x,
                                  text_size("Copied").x + 4 * style.FramePadding.x,
                                  text_size("OK").x + 6 * style.FramePadding.x});
    const float frame = text_size("OK").y + 2 * style.FramePadding.y;
    const bool stacked = 2 * width + style.ItemSpacing.x > content_width;
    return {width, stacked, stacked ? 2 * frame + style.ItemSpacing.y : frame};
}

// The message area's content: the text in its frame, with a pixel to spare
// so that the text field itself never scrolls.
ImVec2 message_size(const dialog_state& state) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = text_size(state.display);
    return {text.x + 2 * style.FramePadding.x + 2, text.y + 2 * style.FramePadding.y + 2};
}

SDL_Rect usable_bounds(SDL_Window* window) {
    SDL_Rect usable{0, 0, 4096, 4096};
    const int screen = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_GetDisplayUsableBounds(screen, &usable);
    return usable;
}

// The smallest window that keeps a line of text and both buttons whole: as
// wide as the buttons one above the other, and as high as the buttons need at
// the window's width.
ImVec2 minimum_size(float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const button_layout buttons = lay_out_buttons(width - 2 * style.WindowPadding.x);
    const float line = text_size("").y + 2 * style.FramePadding.y + style.ScrollbarSize;
    return {buttons.width + 2 * style.WindowPadding.x,
            2 * style.WindowPadding.y + line + style.ItemSpacing.y + buttons.height};
}

// Kept up as the width changes: narrower, the buttons stack and need more.
void limit_window_size(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const ImVec2 smallest = minimum_size(float(w));
    SDL_SetWindowMinimumSize(window, int(smallest.x), int(smallest.y));
}

int starting_width(const dialog_settings& settings, SDL_Window* window) {
    const float width = std::max(float(settings.width), minimum_size(0).x);
    return int(std::min(width, float(usable_bounds(window).w)));
}

// The height that shows every line at this width, within the screen.
int fitted_height(const dialog_state& state, int width, SDL_Window* window) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float content = float(width) - 2 * style.WindowPadding.x;
    const ImVec2 message = message_size(state);
    const float scrollbar = message.x > content ? style.ScrollbarSize : 0;
    const float height = 2 * style.WindowPadding.y + message.y + scrollbar + style.ItemSpacing.y +
                         lay_out_buttons(content).height;
    const float room = float(usable_bounds(window).h) - 48.0f;
    return int(std::max(std::min(height, room), minimum_size(float(width)).y));
}

void fit_window(dialog_state& state, SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int height = fitted_height(state, w, window);
    state.fitted_width = w;
    state.fitted_height = height;
    if (h != height)
        SDL_SetWindowSize(window, w, height);
}

// --- The loop -------------------------------------------------------------------

// Handles one event; true when the window may look different afterwards
// (input for it, an expose, a new size), so that a frame is due.
bool handle_event(const SDL_Event& event, dialog_state& state, const dialog_surface& surface) {
    SDL_Window* window = surface.window;
    const bool redraw = surface.imgui->process_event(event);
    switch (event.type) {
    case SDL_QUIT:
        state.done = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != SDL_GetWindowID(window))
            break;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            state.done = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            limit_window_size(window);
        if (event.window.event == SDL_WINDOWEVENT_RESIZED &&
            (event.window.data1 != state.fitted_width || event.window.data2 != state.fitted_height))
            state.user_sized = true;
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
    return redraw;
}

// The next moment something is due without an event: a pipe poll, or the
// end of the "Copied" sign.
std::optional<Uint32> next_due(const dialog_state& state, std::optional<Uint32> next_pipe_poll) {
    if (next_pipe_poll && state.copied_until)
        return SDL_TICKS_PASSED(*next_pipe_poll, *state.copied_until) ? state.copied_until
                                                                      : next_pipe_poll;
    return next_pipe_poll ? next_pipe_poll : state.copied_until;
}

// Waits until an event arrives or something is due, and handles what came.
void wait_for_change(dialog_state& state, const dialog_surface& surface,
                     std::optional<Uint32> due) {
    SDL_Event event;
    bool got = false;
    if (state.frames_due > 0 || surface.imgui->input_pending()) {
        got = SDL_PollEvent(&event) != 0;
    } else if (!due) {
        got = SDL_WaitEvent(&event) != 0;
    } else {
        const Uint32 now = SDL_GetTicks();
        const int wait = SDL_TICKS_PASSED(now, *due) ? 0 : int(*due - now);
        got = SDL_WaitEventTimeout(&event, std::max(wait, 1)) != 0;
    }
    if (!got)
        return;
    bool redraw = false;
    do
        redraw |= handle_event(event, state, surface);
    while (SDL_PollEvent(&event));
    if (redraw)
        state.frames_due = frames_per_event;
}

void take_live_text(dialog_state& state, pipe_reader& reader, SDL_Window* window) {
    auto message = reader.poll();
    if (!message || *message == state.text)
        return;
    state.text = std::move(*message);
    state.display = display_form(state.text);
    if (!state.user_sized)
        fit_window(state, window);
    state.frames_due = std::max(state.frames_due, frames_per_text);
}

void end_copied_sign(dialog_state& state) {
    if (state.copied_until && SDL_TICKS_PASSED(SDL_GetTicks(), *state.copied_until)) {
        state.copied_until.reset();
        state.frames_due = std::max(state.frames_due, frames_per_text);
    }
}

// The message in a read-only text field (so that part of it can be selected
// and copied) inside a region that scrolls both ways: lines wider than the
// window get a horizontal scroll bar instead of being cut.
void draw_message(dialog_state& state, const dialog_settings& settings, ImVec2 area) {
    ImGui::BeginChild("##message_area", area, false, ImGuiWindowFlags_HorizontalScrollbar);
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const ImVec2 content = message_size(state);
    ImGui::PushStyleColor(ImGuiCol_Text, message_colour(ImGui::GetStyle(), settings));
    // Read-only, so the buffer is never written; ImGui's signature wants char*.
    ImGui::InputTextMultiline("##message", state.display.data(), state.display.size() + 1,
                              {std::max(content.x, room.x), std::max(content.y, room.y)},
                              ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor();
    ImGui::EndChild();
}

void draw_buttons(dialog_state& state, const button_layout& buttons) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float width = std::min(buttons.width, ImGui::GetContentRegionAvail().x);
    ImGui::SetCursorPosX(buttons.stacked ? right - width : right - 2 * width - style.ItemSpacing.x);
    // One id for both labels, so that a press carries across the change.
    if (ImGui::Button(state.copied_until ? "Copied###copy" : "Copy###copy", {width, 0})) {
        copy_text(state.text.c_str());
        state.copied_until = SDL_GetTicks() + copied_sign_ms;
        ++state.frames_due; // the label changes from the next frame on
    }
    if (buttons.stacked)
        ImGui::SetCursorPosX(right - width);
    else
        ImGui::SameLine();
    if (ImGui::Button("OK", {width, 0}))
        state.done = true;
}

void draw_dialog(dialog_state& state, const dialog_settings& settings) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const button_layout buttons = lay_out_buttons(room.x);
    draw_message(
        state, settings,
        {room.x, std::max(room.y - buttons.height - style.ItemSpacing.y, text_size("").y)});
    draw_buttons(state, buttons);
    ImGui::End();
}

// For tests and measurements: with QUILLBOX_FRAME_LOG naming a file, the
// renderer in use and each frame drawn are noted there, a line each.
class frame_log {
  public:
    explicit frame_log(const dialog_surface& surface) {
        const char* path = std::getenv("QUILLBOX_FRAME_LOG");
        if (!path || !*path)
            return;
        fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        note(std::string("renderer ") + renderer_name(surface) + "\n");
    }
    ~frame_log() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    frame_log(const frame_log&) = delete;
    frame_log& operator=(const frame_log&) = delete;
    // Each frame with the processor time it took, in microseconds.
    void frame_drawn(long microseconds) { note("frame " + std::to_string(microseconds) + "\n"); }

  private:
    void note(const std::string& line) {
        if (fd_ >= 0 && ::write(fd_, line.data(), line.size()) < 0)
            fd_ = -1;
    }
    int fd_ = -1;
};

void render_frame(dialog_state& state, const dialog_settings& settings,
                  const dialog_surface& surface, frame_log& log) {
    const auto cpu_now = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return long(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    const long start = cpu_now();
    begin_frame(surface);
    ImGui::NewFrame();
    draw_dialog(state, settings);
    ImGui::Render();
    present_frame(surface, ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
    log.frame_drawn(cpu_now() - start);
}

void run_loop(dialog_state& state, const dialog_settings& settings, const dialog_surface& surface) {
    std::optional<pipe_reader> reader;
    if (settings.live_pid)
        reader.emplace(live_pipe_path(*settings.live_pid));
    std::optional<Uint32> next_pipe_poll;
    if (reader)
        next_pipe_poll = SDL_GetTicks();
    frame_log log(surface);
    while (!state.done) {
        wait_for_change(state, surface, next_due(state, next_pipe_poll));
        if (reader && SDL_TICKS_PASSED(SDL_GetTicks(), *next_pipe_poll)) {
            take_live_text(state, *reader, surface.window);
            next_pipe_poll = SDL_GetTicks() + pipe_interval_ms;
        }
        end_copied_sign(state);
        // A frame for inputs still queued comes on top of those due; what
        // it draws (the Copied sign) may ask for one more.
        if ((state.frames_due > 0 || surface.imgui->input_pending()) && !state.done) {
            const bool due = state.frames_due > 0;
            render_frame(state, settings, surface, log);
            if (due)
                --state.frames_due;
        }
    }
}

} // namespace

namespace {

// The dialog, from a started SDL to its SDL_Quit.
window_outcome show_dialog(const dialog_settings& settings, const std::string& text) {
    start_imgui(settings);
    dialog_state state;
    state.text = text;
    state.display = display_form(text);
    dialog_surface surface;
    const int width = starting_width(settings, nullptr);
    if (!open_surface(surface, settings.caption.c_str(), width,
                      fitted_height(state, width, nullptr))) {
        ImGui::DestroyContext();
        SDL_Quit();
        return window_outcome::unavailable;
    }
    take_copies_from_imgui();
    limit_window_size(surface.window);
    set_window_icon(surface.window);
    fit_window(state, surface.window);
    SDL_Window* parent = attach_to_parent(surface.window, settings);
    SDL_ShowWindow(surface.window);
    SDL_RaiseWindow(surface.window);
    run_loop(state, settings, surface);
    close_surface(surface);
    ImGui::DestroyContext();
    if (parent)
        SDL_DestroyWindow(parent); // forgets the foreign window, leaves it alone
    SDL_Quit();
    return window_outcome::closed;
}

} // namespace

window_outcome run_dialog_window(const dialog_settings& settings, const std::string& text) {
    // Outlives SDL_Quit, which waits on the server too.
    stop_signal_guard stops;
    // SDL's events first: they bring SDL's handlers for SIGINT and SIGTERM,
    // which are wrapped before any display is opened, since that alone can
    // wait for ever on a server that does not answer. (A later SDL_Quit
    // leaves the wrapper in place, and SDL_Init then keeps it.)
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        SDL_Quit();
        return window_outcome::unavailable;
    }
    stops.wrap_installed_handlers();
    if (!start_video())
        return window_outcome::unavailable;
    try {
        return show_dialog(settings, text);
    } catch (const std::bad_alloc&) {
        // Out of memory half-way: Dear ImGui's state is not to be trusted
        // and stays as it is; the window goes with SDL.
        SDL_Quit();
        return window_outcome::unavailable;
    }
}

} // namespace about::quillbox
