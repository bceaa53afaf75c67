#include "window/access_link.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace about::quillbox {
namespace {

// Whether SDL's event queue still takes the presses: the module's thread
// lives on until the process ends, and SDL_Quit takes the queue down.
std::mutex queue_lock;
bool queue_open = false;

// On the module's thread: the press becomes an event of the window's. The
// event type travels as the context itself, so that a press arriving as the
// dialog ends touches nothing of the window.
void post_action(void* event_type, int action) {
    SDL_Event event{};
    event.type = Uint32(reinterpret_cast<std::uintptr_t>(event_type));
    event.user.code = action;
    const std::lock_guard lock(queue_lock);
    if (queue_open) {
        SDL_PushEvent(&event);
    }
}

int units(float pixels, float pixels_per_unit) {
    return int(std::lround(pixels / pixels_per_unit));
}

quillbox_access_rect in_units(const layout_box& box, float pixels_per_unit) {
    return {units(box.x, pixels_per_unit), units(box.y, pixels_per_unit),
            units(box.width, pixels_per_unit), units(box.height, pixels_per_unit)};
}

} // namespace

void access_link::start(bool screen_reader) {
    if (!screen_reader || event_type_ != 0) {
        return;
    }
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == Uint32(-1)) {
        return;
    }
    {
        const std::lock_guard lock(queue_lock);
        queue_open = true;
    }
    if (module_.start(post_action, reinterpret_cast<void*>(std::uintptr_t(type)))) {
        event_type_ = type;
    }
}

void access_link::stop_actions() {
    const std::lock_guard lock(queue_lock);
    queue_open = false;
}

access_link::~access_link() {
    stop_actions();
}

void access_link::publish(const access_view& view, SDL_Window* window, float pixels_per_unit,
                          bool on_x11) {
    if (!module_.started() || pixels_per_unit <= 0) {
        return;
    }
    quillbox_access_snapshot snapshot{};
    snapshot.caption = view.caption.c_str();
    snapshot.text = view.text.c_str();
    SDL_GetWindowSize(window, &snapshot.window.width, &snapshot.window.height);
    if (on_x11) {
        SDL_GetWindowPosition(window, &snapshot.window.x, &snapshot.window.y);
        snapshot.origin_known = 1;
    }
    snapshot.text_area = in_units(view.lines, pixels_per_unit);
    snapshot.line_height = units(view.line_height, pixels_per_unit);
    snapshot.copy_button = in_units(view.copy_button, pixels_per_unit);
    snapshot.ok_button = in_units(view.ok_button, pixels_per_unit);
    snapshot.copy_label = view.copied ? "Copied" : "Copy";
    snapshot.focus = view.focus;
    snapshot.active = view.active ? 1 : 0;
    snapshot.caret_line = view.caret_line;
    snapshot.caret_column = view.caret_column;
    std::vector<int> tops;
    tops.reserve(view.line_tops.size());
    for (const float top : view.line_tops) {
        tops.push_back(units(top, pixels_per_unit));
    }
    snapshot.line_tops = tops.data();
    snapshot.line_count = int(tops.size());
    snapshot.selection_start_line = view.selection_start_line;
    snapshot.selection_start_column = view.selection_start_column;
    snapshot.selection_stop_line = view.selection_stop_line;
    snapshot.selection_stop_column = view.selection_stop_column;
    module_.publish(snapshot);
}

} // namespace about::quillbox
