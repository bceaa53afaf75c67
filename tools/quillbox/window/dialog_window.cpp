#include "window/dialog_window.h"

#include "clipboard/clipboard_keeper.h"
#include "core/pipe_reader.h"
#include "core/scale.h"
#include "core/stop_signals.h"
#include "display/display_session.h"
#include "display/x11_names.h"
#include "imgui_sdl/imgui_compat.h"
#include "text_view/focus.h"
#include "window/access_link.h"
#include "window/dialog_layout.h"
#include "window/dialog_surface.h"
#include "window/imgui_context.h"
#include "window/message_view.h"
#include "window/theme.h"
#include "window/video_start.h"
#include "window/window_icon.h"

#include <SDL.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <imgui.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace about::quillbox {
namespace {

constexpr Uint32 pipe_interval_ms = 100;
constexpr Uint32 copied_sign_ms = 1500; // how long Copy reads "Copied"
// ImGui settles hover and press states one frame after the input; a new text
// needs one frame only, which matters with a software renderer.
constexpr int frames_per_event = 2;
constexpr int frames_per_text = 1;

struct dialog_state {
    std::string text; // the whole message, as copied
    message_view view;
    focus_target focus = opening_focus;
    bool done = false;
    int frames_due = frames_per_event;
    std::optional<Uint32> copied_until; // while set, Copy reads "Copied"
    // The size we last gave the window; another size means the user chose one,
    // and live texts no longer refit it.
    int fitted_width = 0, fitted_height = 0;
    bool user_sized = false;
    // For a screen reader: what the last frame drew, and whether the window
    // has the keyboard's.
    dialog_layout drawn;
    bool window_active = false;
};

// What the window knows of where it runs, found once as it comes to life
// and handed to each step that needs it.
struct window_context {
    // Whether the window is an X11 one: the steps that speak to the X server
    // (the icon, WM_NAME, the parent, the clipboard keeper) are for it alone.
    bool on_x11 = false;
    // ImGui measures in the window's pixels, SDL sizes windows in its units
    // of the screen; the two differ on Wayland's scaled outputs
    // (pixels_per_unit). Before the window is made, the ratio a window had on
    // the display.
    float units_ratio = 1.0f;
    // The font's measures, the style's sizes and the desktop's scale factor
    // (how much larger than their values at 100 % the sizes are drawn).
    layout_context layout;
};

// Copies so that the text outlives the dialog; in our own process when no
// keeper can be had. On Wayland the compositor's clipboard takes the text
// from our process; see the README for how long it keeps it.
void copy_text(const window_context& context, const char* text) {
    if (!context.on_x11 || !copy_through_keeper(text)) {
        SDL_SetClipboardText(text);
    }
}

// --- Layout -------------------------------------------------------------------

// The message's size as the text view lays it out.
extent message_extent(const dialog_state& state) {
    return {state.view.page.width, state.view.page.height};
}

// A text's size in the dialog's font, as Dear ImGui draws it.
extent text_size(std::string_view text) {
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const ImVec2 size = font->CalcTextSizeA(imgui_compat::font_size(*font), FLT_MAX, 0, text.data(),
                                            text.data() + text.size());
    return {size.x, size.y};
}

layout_context imgui_layout(float scale) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return {text_size,
            {{style.WindowPadding.x, style.WindowPadding.y},
             {style.FramePadding.x, style.FramePadding.y},
             {style.ItemSpacing.x, style.ItemSpacing.y},
             style.ScrollbarSize},
            scale};
}

float ratio(const window_context& context, SDL_Window* window) {
    return window ? pixels_per_unit(window) : context.units_ratio;
}

float to_units(float pixels, const window_context& context, SDL_Window* window) {
    return pixels / ratio(context, window);
}

// The screen's usable area, in pixels.
extent usable_room(const window_context& context, SDL_Window* window) {
    SDL_Rect usable{0, 0, 4096, 4096};
    const int screen = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_GetDisplayUsableBounds(screen, &usable);
    return {float(usable.w) * ratio(context, window), float(usable.h) * ratio(context, window)};
}

float width_in_pixels(const window_context& context, SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return float(w) * ratio(context, window);
}

// Kept up as the width changes: narrower, the buttons stack and need more.
void limit_window_size(const window_context& context, SDL_Window* window) {
    const extent smallest = minimum_window_size(context.layout, width_in_pixels(context, window));
    SDL_SetWindowMinimumSize(window, int(std::ceil(to_units(smallest.width, context, window))),
                             int(std::ceil(to_units(smallest.height, context, window))));
}

// IMGUI_DIALOG_WIDTH at the desktop's scale, in SDL's units.
int starting_width(const window_context& context, const dialog_settings& settings,
                   SDL_Window* window) {
    const float width =
        starting_window_width(context.layout, settings.width, usable_room(context, window).width);
    return int(std::lround(to_units(width, context, window)));
}

// The height that shows every line at this width (both in SDL's units),
// within the screen.
int fitted_height(const window_context& context, const dialog_state& state, int width_units,
                  SDL_Window* window) {
    const float width = float(width_units) * ratio(context, window);
    const float height = fitted_window_height(context.layout, message_extent(state), width,
                                              usable_room(context, window).height);
    return int(std::lround(to_units(height, context, window)));
}

void fit_window(const window_context& context, dialog_state& state, SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int height = fitted_height(context, state, w, window);
    state.fitted_width = w;
    state.fitted_height = height;
    if (h != height) {
        SDL_SetWindowSize(window, w, height);
    }
}

// --- The loop -------------------------------------------------------------------

// Copy, pressed with the mouse, the keyboard or by a screen reader.
void press_copy(const window_context& context, dialog_state& state) {
    copy_text(context, state.text.c_str());
    state.copied_until = SDL_GetTicks() + copied_sign_ms;
    ++state.frames_due; // the label changes from the next frame on
}

// A screen reader's press of a button, taken on the window's thread.
void take_access_action(const window_context& context, dialog_state& state, int action) {
    if (action == QUILLBOX_ACCESS_CLICK_COPY) {
        press_copy(context, state);
    } else if (action == QUILLBOX_ACCESS_CLICK_OK) {
        state.done = true;
    }
}

// Handles one event; true when the window may look different afterwards
// (input for it, an expose, a new size), so that a frame is due.
bool handle_event(const SDL_Event& event, const window_context& context, dialog_state& state,
                  const dialog_surface& surface, Uint32 access_event) {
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
            limit_window_size(context, window);
        }
        if (event.window.event == SDL_WINDOWEVENT_RESIZED &&
            (event.window.data1 != state.fitted_width ||
             event.window.data2 != state.fitted_height)) {
            state.user_sized = true;
        }
        break;
    default:
        if (access_event != 0 && event.type == access_event) {
            take_access_action(context, state, event.user.code);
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
void wait_for_change(const window_context& context, dialog_state& state,
                     const dialog_surface& surface, std::optional<Uint32> due,
                     Uint32 access_event) {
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
        redraw |= handle_event(event, context, state, surface, access_event);
    } while (SDL_PollEvent(&event));
    if (redraw) {
        state.frames_due = frames_per_event;
    }
}

void take_live_text(const window_context& context, dialog_state& state, pipe_reader& reader,
                    SDL_Window* window) {
    auto message = reader.poll();
    if (!message || *message == state.text) {
        return;
    }
    state.text = std::move(*message);
    update_message(state.view, state.text);
    if (!state.user_sized) {
        fit_window(context, state, window);
    }
    state.frames_due = std::max(state.frames_due, frames_per_text);
}

void end_copied_sign(dialog_state& state) {
    if (state.copied_until && SDL_TICKS_PASSED(SDL_GetTicks(), *state.copied_until)) {
        state.copied_until.reset();
        state.frames_due = std::max(state.frames_due, frames_per_text);
    }
}

// The message in the text view, inside a region that scrolls both ways:
// lines wider than the window get a horizontal scroll bar instead of being
// cut. A press in it gives it the keyboard.
void draw_message(dialog_state& state, const message_look& look, const layout_box& area) {
    ImGui::SetCursorPos({area.x, area.y});
    if (draw_message_view(state.view, look, {area.width, area.height},
                          state.focus == focus_target::text)) {
        state.focus = focus_target::text;
    }
    if (state.focus == focus_target::text) {
        draw_focus_ring(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), look);
    }
}

void draw_buttons(const window_context& context, dialog_state& state, const dialog_layout& layout,
                  const message_look& look) {
    const layout_box& copy = layout.copy_button;
    ImGui::SetCursorPos({copy.x, copy.y});
    // One id for both labels, so that a press carries across the change.
    if (ImGui::Button(state.copied_until ? "Copied###copy" : "Copy###copy", {copy.width, 0})) {
        state.focus = focus_target::copy;
        press_copy(context, state);
    }
    if (state.focus == focus_target::copy) {
        draw_focus_ring(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), look);
    }
    const layout_box& ok = layout.ok_button;
    ImGui::SetCursorPos({ok.x, ok.y});
    if (ImGui::Button("OK", {ok.width, 0})) {
        state.focus = focus_target::ok;
        state.done = true;
    }
    if (state.focus == focus_target::ok) {
        draw_focus_ring(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), look);
    }
}

// The dialog's keys, in the frame that sees them (after the pointer's
// inputs queued before them): the focus's steps, the text's caret, Ctrl+A
// and Ctrl+C. True when one of them changed what is drawn.
bool take_keys(const window_context& context, dialog_state& state) {
    const ImGuiIO& io = ImGui::GetIO();
    const auto act = [&](dialog_key key) {
        const focus_step step = press_key(state.focus, key);
        state.focus = step.focus;
        if (step.action == dialog_action::copy) {
            press_copy(context, state);
        } else if (step.action == dialog_action::close) {
            state.done = true;
        }
    };
    if (io.KeyCtrl && imgui_compat::key_pressed(ImGuiKey_A)) {
        state.view.selection = select_all(state.view.page);
        state.focus = focus_target::text;
        return true;
    }
    if (io.KeyCtrl && imgui_compat::key_pressed(ImGuiKey_C)) {
        copy_text(context, copied_text(state.text, state.view.selection).c_str());
        return false;
    }
    bool changed = false;
    // With Ctrl (or another modifier) held, only the caret's keys count.
    const bool plain = !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
    const struct {
        ImGuiKey key;
        dialog_key dialog;
    } steps[] = {
        {ImGuiKey_Tab, io.KeyShift ? dialog_key::shift_tab : dialog_key::tab},
        {ImGuiKey_Enter, dialog_key::enter},
        {imgui_compat::keypad_enter, dialog_key::enter},
        {ImGuiKey_Space, dialog_key::space},
        {ImGuiKey_Escape, dialog_key::escape},
    };
    for (const auto& [key, dialog] : steps) {
        if (plain && imgui_compat::key_pressed(key)) {
            act(dialog);
            changed = true;
        }
    }
    if (state.focus == focus_target::text) {
        changed |= take_caret_keys(state.view);
    } else if (plain) {
        for (const auto& [key, dialog] : {std::pair{ImGuiKey_LeftArrow, dialog_key::left},
                                          std::pair{ImGuiKey_RightArrow, dialog_key::right}}) {
            if (imgui_compat::key_pressed(key)) {
                act(dialog);
                changed = true;
            }
        }
    }
    return changed;
}

void draw_dialog(const window_context& context, dialog_state& state,
                 const dialog_colours& colours) {
    if (take_keys(context, state)) {
        // The caret, the ring or the selection moved: drawn again once the
        // frame's scroll has settled.
        state.frames_due = std::max(state.frames_due, frames_per_text);
    }
    if (state.done) {
        return;
    }
    const message_look look = message_look_of(colours.palette);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    const dialog_layout layout =
        lay_out_dialog(context.layout, message_extent(state), {viewport->Size.x, viewport->Size.y});
    // No item is a tab stop of Dear ImGui's: Tab is the dialog's.
    imgui_compat::push_no_tab_stop();
    draw_message(state, look, layout.message_area);
    draw_buttons(context, state, layout, look);
    imgui_compat::pop_no_tab_stop();
    state.drawn = layout;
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

void render_frame(const window_context& context, dialog_state& state, const dialog_colours& colours,
                  const dialog_surface& surface, frame_log& log) {
    const auto cpu_now = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return long(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    const long start = cpu_now();
    begin_frame(surface);
    ImGui::NewFrame();
    draw_dialog(context, state, colours);
    ImGui::Render();
    present_frame(surface, colours.backdrop);
    log.frame_drawn(cpu_now() - start);
}

int access_focus(focus_target focus) {
    switch (focus) {
    case focus_target::text:
        return QUILLBOX_ACCESS_FOCUS_TEXT;
    case focus_target::copy:
        return QUILLBOX_ACCESS_FOCUS_COPY;
    case focus_target::ok:
        return QUILLBOX_ACCESS_FOCUS_OK;
    }
    return QUILLBOX_ACCESS_FOCUS_NONE;
}

// What the window shows, for a screen reader.
void publish_view(const window_context& context, const dialog_state& state,
                  const dialog_settings& settings, const dialog_surface& surface,
                  access_link& access) {
    if (!access.started()) {
        return;
    }
    const text_page& page = state.view.page;
    // The lines as the text view last drew them (scrolled as it is): each
    // line's top, the first line's left, the region's room to its right.
    const ImVec2 origin = state.view.text_origin;
    const layout_box& area = state.drawn.message_area;
    const layout_box lines{origin.x, origin.y, std::max(area.x + area.width - origin.x, 0.0f),
                           page.metrics.line_height};
    // The message as shown: without its final line feed.
    std::string_view shown = state.text;
    if (!shown.empty() && shown.back() == '\n') {
        shown.remove_suffix(1);
    }
    access_view view{settings.caption,
                     std::string(shown),
                     lines,
                     page.metrics.line_height,
                     state.drawn.copy_button,
                     state.drawn.ok_button,
                     state.copied_until.has_value(),
                     access_focus(state.focus),
                     state.window_active};
    for (const line_place& place : page.places) {
        view.line_tops.push_back(origin.y + place.y);
    }
    // A place in the message as (line, column in characters: UTF-8's lead bytes).
    const auto line_and_column = [&](std::size_t offset) {
        offset = std::min(offset, page.message.size());
        const std::size_t line = line_of(page, offset);
        const auto begin = page.message.begin() + std::ptrdiff_t(page.view.lines[line].begin);
        const auto column = std::count_if(begin, page.message.begin() + std::ptrdiff_t(offset),
                                          [](char c) { return (c & 0xc0) != 0x80; });
        return std::pair{int(line), int(column)};
    };
    std::tie(view.caret_line, view.caret_column) = line_and_column(state.view.selection.caret);
    std::tie(view.selection_start_line, view.selection_start_column) =
        line_and_column(state.view.selection.start());
    std::tie(view.selection_stop_line, view.selection_stop_column) =
        line_and_column(state.view.selection.stop());
    access.publish(view, surface.window, ratio(context, surface.window), context.on_x11);
}

void run_loop(const window_context& context, dialog_state& state, const dialog_settings& settings,
              const dialog_colours& colours, const dialog_surface& surface, access_link& access) {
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
        wait_for_change(context, state, surface, next_due(state, next_pipe_poll),
                        access.event_type());
        if (reader && SDL_TICKS_PASSED(SDL_GetTicks(), *next_pipe_poll)) {
            take_live_text(context, state, *reader, surface.window);
            next_pipe_poll = SDL_GetTicks() + pipe_interval_ms;
        }
        end_copied_sign(state);
        // A frame for inputs still queued comes on top of those due; what
        // it draws (the Copied sign) may ask for one more.
        if ((state.frames_due > 0 || surface.imgui->input_pending()) && !state.done) {
            const bool due = state.frames_due > 0;
            render_frame(context, state, colours, surface, log);
            if (due) {
                --state.frames_due;
            }
        }
        publish_view(context, state, settings, surface, access);
    }
}

} // namespace

namespace {

// The dialog, from a started SDL to its SDL_Quit.
window_outcome show_dialog(const dialog_settings& settings, const std::string& text,
                           bool screen_reader) {
    // The desktop's scale comes first: the font, and so the window's size,
    // depend on it. The window is then made at its size: one resized before
    // it is shown may draw its first frame at the old size (SDL 3 under
    // sdl2-compat does, and keeps the scroll bars that frame needed).
    window_context context;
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
            context.units_ratio = float(*offered.wayland_ratio);
        }
    } else {
        resources = x11_resources();
        if (resources) {
            offered.x11_resources = *resources;
        }
    }
    const auto scale = float(find_scale(process_env, offered).factor);
    const dialog_colours colours = start_imgui(settings, scale);
    context.layout = imgui_layout(scale);
    dialog_state state;
    state.text = text;
    state.view = make_message_view(text);
    dialog_surface surface;
    const int width = starting_width(context, settings, nullptr);
    if (!open_surface(surface, settings.caption.c_str(), width,
                      fitted_height(context, state, width, nullptr))) {
        ImGui::DestroyContext();
        SDL_Quit();
        return window_outcome::unavailable;
    }
    limit_window_size(context, surface.window);
    fit_window(context, state, surface.window);
    // On Wayland the title and app id went with the window (xdg_toplevel),
    // and the desktop entry gives the icon.
    SDL_Window* parent = nullptr;
    const auto x11 = x11_info(surface.window);
    context.on_x11 = x11.has_value();
    if (x11) {
        set_window_icon(surface.window);
        write_icccm_title(x11->info.x11.display, x11->info.x11.window, settings.caption);
        parent = attach_to_parent(surface.window, *x11, settings);
    }
    // Before the window is shown: its focus is announced once the bridge has
    // settled.
    access_link access;
    access.start(screen_reader);
    SDL_ShowWindow(surface.window);
    SDL_RaiseWindow(surface.window);
    run_loop(context, state, settings, colours, surface, access);
    access.stop_actions();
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
    // While the program has one thread, and before SDL is told there is no
    // session bus (video_start).
    const bool screen_reader = find_screen_reader();
    // SDL's events first: they bring SDL's handlers for SIGINT and SIGTERM,
    // which are wrapped before any display is opened, since that alone can
    // wait for ever on a server that does not answer. (A later SDL_Quit
    // leaves the wrapper in place, and SDL_Init then keeps it.)
    if (!start_events()) {
        return window_outcome::unavailable;
    }
    stops.wrap_installed_handlers();
    if (!start_video()) {
        return window_outcome::unavailable;
    }
    try {
        return show_dialog(settings, text, screen_reader);
    } catch (const std::bad_alloc&) {
        // Out of memory half-way: Dear ImGui's state is not to be trusted
        // and stays as it is; the window goes with SDL.
        SDL_Quit();
        return window_outcome::unavailable;
    }
}

} // namespace about::quillbox
