#include "dialog_window.h"

#include "clipboard_keeper.h"
#include "dialog_surface.h"
#include "pipe_reader.h"
#include "scale.h"
#include "screen_reader.h"
#include "stop_signals.h"
#include "theme.h"
#include "window_icon.h"
#include "window_system.h"
#include "x11_names.h"
#ifdef QUILLBOX_WAYLAND_PROBE
#include "wayland_seat.h"
#endif

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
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
#include <utility>
#include <vector>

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
    // For a screen reader: where the last frame drew the message and the
    // buttons (in the window's pixels), what had the focus, and whether the
    // window has the keyboard's.
    struct drawn_items {
        ImVec2 text_min, text_max, copy_min, copy_max, ok_min, ok_max;
        int focus = QUILLBOX_ACCESS_FOCUS_NONE;
    } drawn;
    bool window_active = false;
    Uint32 access_event = 0; // the SDL event type of a screen reader's actions (0: none)
};

// --- Setup, in the order the window comes to life ---------------------------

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
        if (io.Fonts->AddFontFromFileTTF(QUILLBOX_FONT_PATH, size, &config, glyph_ranges)) {
            return;
        }
    }
    ImFontConfig config;
    config.SizePixels = size;
    io.Fonts->AddFontDefault(&config);
}

// Dear ImGui takes every allocation to succeed and writes through the null
// pointer of one that failed, which a tight address-space limit (ulimit -v)
// brings about while the font is built. Failing loudly instead, the window
// is given up and the text goes to the terminal form (run_dialog_window).
void* imgui_allocate(std::size_t size, void*) {
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void imgui_free(void* memory, void*) {
    std::free(memory);
}

// The context, look and font come before the window's size, which depends on
// them. The font is made at its size on the screen (its size at 100 % times
// the scale factor), so that its glyphs are drawn as they were made.
dialog_colours start_imgui(const dialog_settings& settings, float scale) {
    IMGUI_CHECKVERSION();
    ImGui::SetAllocatorFunctions(imgui_allocate, imgui_free);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // a dialog has nothing to remember between runs
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; // blinking would need a redraw twice a second
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    const dialog_colours colours = apply_theme(ImGui::GetStyle(), settings, scale);
    load_font(io, scaled_font_size(settings.font_size, scale));
#if IMGUI_VERSION_NUM < 19200
    // Built now, so that text can be measured before the first frame; later
    // versions build what is measured as they go.
    io.Fonts->Build();
#endif
    return colours;
}

// Whether the window is an X11 one: the steps that speak to the X server
// (the icon, WM_NAME, the parent, the clipboard keeper) are for it alone.
bool on_x11 = false;

// The desktop's scale factor in use: how much larger than their values at
// 100 % the sizes are drawn.
float dialog_scale = 1.0f;

// Copies so that the text outlives the dialog; in our own process when no
// keeper can be had. On Wayland the compositor's clipboard takes the text
// from our process; see the README for how long it keeps it.
void copy_text(const char* text) {
    if (!on_x11 || !copy_through_keeper(text)) {
        SDL_SetClipboardText(text);
    }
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

std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

// Where SDL 3 runs under SDL 2's interface (sdl2-compat, which numbers its
// releases from 2.x.50 on), its Wayland windows are sized in pixels, and the
// DPI it gives a display is its display scale times 96. SDL 2's own DPI is the
// screen's physical one, which says nothing of the desktop's scale.
std::optional<double> display_scale_dpi(SDL_Window* window) {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    if (linked.patch < 50) {
        return std::nullopt;
    }
    float dpi = 0;
    if (SDL_GetDisplayDPI(std::max(0, SDL_GetWindowDisplayIndex(window)), nullptr, &dpi, nullptr) !=
        0) {
        return std::nullopt;
    }
    return dpi;
}

// The X server's resource database (RESOURCE_MANAGER on the root window, as
// xrdb sets it), through a connection of our own: the window is made at its
// final size, and SDL offers its connection only with a window. Nothing when
// the server holds none.
std::optional<std::string> x11_resources() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return std::nullopt;
    }
    std::optional<std::string> resources;
    if (const char* text = XResourceManagerString(display)) {
        resources = text;
    }
    XCloseDisplay(display);
    return resources;
}

// Stays above the window named by IMGUI_DIALOG_PARENT when that is a window
// of this display; any other id is ignored.
SDL_Window* attach_to_parent(SDL_Window* window, const SDL_SysWMinfo& x11,
                             const dialog_settings& settings) {
    if (!settings.parent_window) {
        return nullptr;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11.info.x11.display, *settings.parent_window, &attributes) == 0) {
        return nullptr;
    }
    const auto id = static_cast<std::uintptr_t>(*settings.parent_window);
    SDL_Window* parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (parent) {
        SDL_SetWindowModalFor(window, parent);
    }
    return parent;
}

// --- Layout -------------------------------------------------------------------

std::string display_form(const std::string& text) {
    if (!text.empty() && text.back() == '\n') {
        return text.substr(0, text.size() - 1);
    }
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

// ImGui measures in the window's pixels, SDL sizes windows in its units of
// the screen; the two differ on Wayland's scaled outputs (pixels_per_unit).
// Before the window is made, the ratio a window had on the display.
float units_ratio = 1.0f;

float ratio(SDL_Window* window) {
    return window ? pixels_per_unit(window) : units_ratio;
}

float to_units(float pixels, SDL_Window* window) {
    return pixels / ratio(window);
}

// The screen's usable area, in pixels.
ImVec2 usable_room(SDL_Window* window) {
    SDL_Rect usable{0, 0, 4096, 4096};
    const int screen = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_GetDisplayUsableBounds(screen, &usable);
    return {float(usable.w) * ratio(window), float(usable.h) * ratio(window)};
}

float width_in_pixels(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return float(w) * ratio(window);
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
    const ImVec2 smallest = minimum_size(width_in_pixels(window));
    SDL_SetWindowMinimumSize(window, int(std::ceil(to_units(smallest.x, window))),
                             int(std::ceil(to_units(smallest.y, window))));
}

// IMGUI_DIALOG_WIDTH at the desktop's scale, in SDL's units.
int starting_width(const dialog_settings& settings, SDL_Window* window) {
    const float width = std::max(float(settings.width) * dialog_scale, minimum_size(0).x);
    return int(std::lround(to_units(std::min(width, usable_room(window).x), window)));
}

// The height that shows every line at this width (both in SDL's units),
// within the screen.
int fitted_height(const dialog_state& state, int width_units, SDL_Window* window) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = float(width_units) * ratio(window);
    const float content = width - 2 * style.WindowPadding.x;
    const ImVec2 message = message_size(state);
    const float scrollbar = message.x > content ? style.ScrollbarSize : 0;
    const float height = 2 * style.WindowPadding.y + message.y + scrollbar + style.ItemSpacing.y +
                         lay_out_buttons(content).height;
    // Room for a title bar, which grows with the desktop's scale too.
    const float room = usable_room(window).y - 48.0f * dialog_scale;
    return int(
        std::lround(to_units(std::max(std::min(height, room), minimum_size(width).y), window)));
}

void fit_window(dialog_state& state, SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int height = fitted_height(state, w, window);
    state.fitted_width = w;
    state.fitted_height = height;
    if (h != height) {
        SDL_SetWindowSize(window, w, height);
    }
}

// --- A screen reader ---------------------------------------------------------------

// Whether find_screen_reader said yes before SDL started.
bool screen_reader_on = false;

// Copy, pressed with the mouse or the keyboard or by a screen reader.
void press_copy(dialog_state& state) {
    copy_text(state.text.c_str());
    state.copied_until = SDL_GetTicks() + copied_sign_ms;
    ++state.frames_due; // the label changes from the next frame on
}

// A screen reader's press of a button, as the window's own thread takes it.
void take_access_action(dialog_state& state, int action) {
    if (action == QUILLBOX_ACCESS_CLICK_COPY) {
        press_copy(state);
    } else if (action == QUILLBOX_ACCESS_CLICK_OK) {
        state.done = true;
    }
}

// On the module's thread: the press becomes an event of the window's.
void post_access_action(void* event_type, int action) {
    SDL_Event event{};
    event.type = *static_cast<const Uint32*>(event_type);
    event.user.code = action;
    SDL_PushEvent(&event);
}

// Starts the module once the window is there (and before it is shown, so
// that the bridge has settled when the window's focus is announced).
void start_accessibility(accessibility_module& access, dialog_state& state) {
    if (!screen_reader_on) {
        return;
    }
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == Uint32(-1)) {
        return;
    }
    state.access_event = type;
    if (!access.start(post_access_action, &state.access_event)) {
        state.access_event = 0;
    }
}

quillbox_access_rect units_box(ImVec2 min, ImVec2 max, SDL_Window* window) {
    return {int(std::lround(to_units(min.x, window))), int(std::lround(to_units(min.y, window))),
            int(std::lround(to_units(max.x - min.x, window))),
            int(std::lround(to_units(max.y - min.y, window)))};
}

// What the window shows now, as the last frame drew it.
void publish_to_screen_reader(accessibility_module& access, const dialog_state& state,
                              const dialog_settings& settings, SDL_Window* window) {
    if (!access.started()) {
        return;
    }
    quillbox_access_snapshot snapshot{};
    snapshot.caption = settings.caption.c_str();
    snapshot.text = state.display.c_str();
    SDL_GetWindowSize(window, &snapshot.window.width, &snapshot.window.height);
    // Wayland tells no client where its windows are.
    if (on_x11) {
        SDL_GetWindowPosition(window, &snapshot.window.x, &snapshot.window.y);
        snapshot.origin_known = 1;
    }
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 text_min{state.drawn.text_min.x + padding.x, state.drawn.text_min.y + padding.y};
    const ImVec2 text_max{state.drawn.text_max.x - padding.x, state.drawn.text_max.y - padding.y};
    snapshot.text_area = units_box(text_min, text_max, window);
    snapshot.line_height = int(std::lround(to_units(text_size("").y, window)));
    snapshot.copy_button = units_box(state.drawn.copy_min, state.drawn.copy_max, window);
    snapshot.ok_button = units_box(state.drawn.ok_min, state.drawn.ok_max, window);
    snapshot.copy_label = state.copied_until ? "Copied" : "Copy";
    snapshot.focus = state.drawn.focus;
    snapshot.active = state.window_active ? 1 : 0;
    access.publish(snapshot);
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
        if (event.window.windowID != SDL_GetWindowID(window)) {
            break;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            state.done = true;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            state.window_active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            limit_window_size(window);
        }
        if (event.window.event == SDL_WINDOWEVENT_RESIZED &&
            (event.window.data1 != state.fitted_width ||
             event.window.data2 != state.fitted_height)) {
            state.user_sized = true;
        }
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
        if (state.access_event != 0 && event.type == state.access_event) {
            take_access_action(state, event.user.code);
            return true;
        }
        break;
    }
    return redraw;
}

// The next moment something is due without an event: a pipe poll, or the
// end of the "Copied" sign.
std::optional<Uint32> next_due(const dialog_state& state, std::optional<Uint32> next_pipe_poll) {
    if (next_pipe_poll && state.copied_until) {
        return SDL_TICKS_PASSED(*next_pipe_poll, *state.copied_until) ? state.copied_until
                                                                      : next_pipe_poll;
    }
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
    if (!got) {
        return;
    }
    bool redraw = false;
    do {
        redraw |= handle_event(event, state, surface);
    } while (SDL_PollEvent(&event));
    if (redraw) {
        state.frames_due = frames_per_event;
    }
}

void take_live_text(dialog_state& state, pipe_reader& reader, SDL_Window* window) {
    auto message = reader.poll();
    if (!message || *message == state.text) {
        return;
    }
    state.text = std::move(*message);
    state.display = display_form(state.text);
    if (!state.user_sized) {
        fit_window(state, window);
    }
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
void draw_message(dialog_state& state, const dialog_colours& colours, ImVec2 area) {
    ImGui::BeginChild("##message_area", area, false, ImGuiWindowFlags_HorizontalScrollbar);
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const ImVec2 content = message_size(state);
    ImGui::PushStyleColor(ImGuiCol_Text, colours.message);
    // Read-only, so the buffer is never written; ImGui's signature wants char*.
    ImGui::InputTextMultiline("##message", state.display.data(), state.display.size() + 1,
                              {std::max(content.x, room.x), std::max(content.y, room.y)},
                              ImGuiInputTextFlags_ReadOnly);
    state.drawn.text_min = ImGui::GetItemRectMin();
    state.drawn.text_max = ImGui::GetItemRectMax();
    state.drawn.focus = ImGui::IsItemFocused() || ImGui::IsItemActive()
                            ? QUILLBOX_ACCESS_FOCUS_TEXT
                            : QUILLBOX_ACCESS_FOCUS_NONE;
    ImGui::PopStyleColor();
    ImGui::EndChild();
}

void note_drawn_button(dialog_state& state, int focus, ImVec2& min, ImVec2& max) {
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    if (ImGui::IsItemFocused()) {
        state.drawn.focus = focus;
    }
}

void draw_buttons(dialog_state& state, const button_layout& buttons) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float width = std::min(buttons.width, ImGui::GetContentRegionAvail().x);
    ImGui::SetCursorPosX(buttons.stacked ? right - width : right - 2 * width - style.ItemSpacing.x);
    // One id for both labels, so that a press carries across the change.
    if (ImGui::Button(state.copied_until ? "Copied###copy" : "Copy###copy", {width, 0})) {
        press_copy(state);
    }
    note_drawn_button(state, QUILLBOX_ACCESS_FOCUS_COPY, state.drawn.copy_min,
                      state.drawn.copy_max);
    if (buttons.stacked) {
        ImGui::SetCursorPosX(right - width);
    } else {
        ImGui::SameLine();
    }
    if (ImGui::Button("OK", {width, 0})) {
        state.done = true;
    }
    note_drawn_button(state, QUILLBOX_ACCESS_FOCUS_OK, state.drawn.ok_min, state.drawn.ok_max);
}

void draw_dialog(dialog_state& state, const dialog_colours& colours) {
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
        state, colours,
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
        if (!path || !*path) {
            return;
        }
        fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        note(std::string("renderer ") + renderer_name(surface) + "\n");
    }
    ~frame_log() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    frame_log(const frame_log&) = delete;
    frame_log& operator=(const frame_log&) = delete;
    // Each frame with the processor time it took, in microseconds.
    void frame_drawn(long microseconds) { note("frame " + std::to_string(microseconds) + "\n"); }

  private:
    void note(const std::string& line) {
        if (fd_ >= 0 && ::write(fd_, line.data(), line.size()) < 0) {
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

void render_frame(dialog_state& state, const dialog_colours& colours, const dialog_surface& surface,
                  frame_log& log) {
    const auto cpu_now = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return long(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    const long start = cpu_now();
    begin_frame(surface);
    ImGui::NewFrame();
    draw_dialog(state, colours);
    ImGui::Render();
    present_frame(surface, colours.backdrop);
    log.frame_drawn(cpu_now() - start);
}

void run_loop(dialog_state& state, const dialog_settings& settings, const dialog_colours& colours,
              const dialog_surface& surface, accessibility_module& access) {
    std::optional<pipe_reader> reader;
    if (settings.live_pid) {
        reader.emplace(live_pipe_path(*settings.live_pid));
    }
    std::optional<Uint32> next_pipe_poll;
    if (reader) {
        next_pipe_poll = SDL_GetTicks();
    }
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
            render_frame(state, colours, surface, log);
            if (due) {
                --state.frames_due;
            }
        }
        publish_to_screen_reader(access, state, settings, surface.window);
    }
}

} // namespace

namespace {

// The dialog, from a started SDL to its SDL_Quit.
window_outcome show_dialog(const dialog_settings& settings, const std::string& text) {
    // The desktop's scale comes first: the font, and so the window's size,
    // depend on it. The window is then made at its size: one resized before
    // it is shown may draw its first frame at the old size (SDL 3 under
    // sdl2-compat does, and keeps the scroll bars that frame needed).
    window_system_scale offered;
    std::optional<std::string> resources;
    offered.wayland = std::string_view(SDL_GetCurrentVideoDriver()) == "wayland";
    if (offered.wayland) {
        // Only a window's pixels tell the output's scale: a hidden one, for
        // that alone.
        if (SDL_Window* probe =
                SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI)) {
            offered.wayland_ratio = pixels_per_unit(probe);
            offered.wayland_dpi = display_scale_dpi(probe);
            SDL_DestroyWindow(probe);
        }
        if (offered.wayland_ratio) {
            units_ratio = float(*offered.wayland_ratio);
        }
    } else {
        resources = x11_resources();
        if (resources) {
            offered.x11_resources = *resources;
        }
    }
    dialog_scale = float(find_scale(process_env, offered).factor);
    const dialog_colours colours = start_imgui(settings, dialog_scale);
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
    fit_window(state, surface.window);
    // On Wayland the title and app id went with the window (xdg_toplevel),
    // and the desktop entry gives the icon.
    SDL_Window* parent = nullptr;
    const auto x11 = x11_info(surface.window);
    on_x11 = x11.has_value();
    if (x11) {
        set_window_icon(surface.window);
        write_icccm_title(x11->info.x11.display, x11->info.x11.window, settings.caption);
        parent = attach_to_parent(surface.window, *x11, settings);
    }
    accessibility_module access;
    start_accessibility(access, state);
    SDL_ShowWindow(surface.window);
    SDL_RaiseWindow(surface.window);
    run_loop(state, settings, colours, surface, access);
    close_surface(surface);
    ImGui::DestroyContext();
    if (parent) {
        SDL_DestroyWindow(parent); // forgets the foreign window, leaves it alone
    }
    SDL_Quit();
    return window_outcome::closed;
}

} // namespace

window_outcome run_dialog_window(const dialog_settings& settings, const std::string& text) {
    // Outlives SDL_Quit, which waits on the server too.
    stop_signal_guard stops;
    // While the program has one thread, and before SDL takes the session bus
    // away (sdl_init_video).
    screen_reader_on = find_screen_reader();
    // SDL's events first: they bring SDL's handlers for SIGINT and SIGTERM,
    // which are wrapped before any display is opened, since that alone can
    // wait for ever on a server that does not answer. (A later SDL_Quit
    // leaves the wrapper in place, and SDL_Init then keeps it.)
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        SDL_Quit();
        return window_outcome::unavailable;
    }
    stops.wrap_installed_handlers();
    if (!start_video()) {
        return window_outcome::unavailable;
    }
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
