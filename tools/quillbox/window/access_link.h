// The window's side of a screen reader: the accessibility module, started
// when the check before SDL (find_screen_reader) found one on; what the
// window shows, handed to it after each turn of the loop; and its presses of
// the buttons, which arrive as SDL events of their own and are taken as the
// keys and the mouse are.
#pragma once

#include "accessibility/screen_reader.h"
#include "window/dialog_layout.h"

#include <SDL.h>
#include <string>
#include <vector>

namespace about::quillbox {

// What the window shows, as the last frame drew it (boxes in its pixels).
struct access_view {
    const std::string& caption;
    std::string text; // as displayed
    layout_box lines; // where the first line starts, and the field's room
    float line_height = 0;
    layout_box copy_button, ok_button;
    bool copied = false;                    // Copy reads "Copied"
    int focus = QUILLBOX_ACCESS_FOCUS_NONE; // a quillbox_access_focus
    bool active = false;                    // the window has the keyboard's focus
    int caret_line = 0, caret_column = 0;   // the text's caret (column in characters)
    std::vector<float> line_tops{};         // each line's top; empty: `line_height` apart
    int selection_start_line = 0, selection_start_column = 0; // as the caret's
    int selection_stop_line = 0, selection_stop_column = 0;
};

class access_link {
  public:
    access_link() = default;
    access_link(const access_link&) = delete;
    access_link& operator=(const access_link&) = delete;
    // Takes no more presses (as stop_actions).
    ~access_link();
    // Starts the module when `screen_reader` says one is on; nothing else.
    void start(bool screen_reader);
    // From here on a screen reader's press is dropped: before SDL_Quit, which
    // takes down the queue the presses go to.
    void stop_actions();
    // The SDL event type a screen reader's press comes as (its user.code a
    // quillbox_access_action); 0 while none can come.
    Uint32 event_type() const { return event_type_; }
    bool started() const { return event_type_ != 0; }
    // After each turn of the loop. `pixels_per_unit` turns the view's pixels
    // into SDL's units; `on_x11`: where the window is on the screen is known
    // (Wayland tells no client), so positions are given on the screen.
    void publish(const access_view& view, SDL_Window* window, float pixels_per_unit, bool on_x11);

  private:
    accessibility_module module_;
    Uint32 event_type_ = 0;
};

} // namespace about::quillbox
