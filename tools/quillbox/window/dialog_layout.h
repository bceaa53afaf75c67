// Where the dialog's parts go, as pure functions of the message's size (as
// the text view lays it out: text_view/layout.h), a way to measure the
// buttons' labels, the style's sizes and the window's size: the message area
// that scrolls, Copy and OK at the bottom right, and the sizes the window is
// made at and kept within. Everything is in the window's pixels; nothing here
// draws or asks the window system.
#pragma once

#include <functional>
#include <string_view>

namespace about::quillbox {

struct extent {
    float width = 0, height = 0;
};

// The size a text takes when drawn in the dialog's font: as wide as its
// widest line, as high as its lines (one line for an empty text). The
// program measures with Dear ImGui's font; tests with fixed advances.
using text_measure = std::function<extent(std::string_view text)>;

// The style's sizes the layout depends on, at the scale in use (Dear ImGui's
// WindowPadding, FramePadding, ItemSpacing and ScrollbarSize).
struct layout_style {
    extent window_padding;
    extent frame_padding;
    extent item_spacing;
    float scrollbar_size = 0;
};

struct layout_box {
    float x = 0, y = 0; // the top left corner, in the window
    float width = 0, height = 0;
};

// Copy and OK are as wide as each other, side by side when the content is
// wide enough, one above the other when not, so both stay whole at every font
// size.
struct button_row {
    float width = 0;
    bool stacked = false;
    float height = 0; // of the buttons' block
};

struct dialog_layout {
    // The region that scrolls, and the text field inside it: as large as the
    // text with its frame, and never smaller than the region. Lines are never
    // wrapped: wider than the region, it scrolls sideways.
    layout_box message_area;
    extent message_field;
    bool scrolls_sideways = false;
    bool scrolls_down = false;
    button_row buttons;
    layout_box copy_button; // its height is the button frame's
    layout_box ok_button;
};

// What the dialog needs to lay itself out, the same for every frame.
struct layout_context {
    text_measure measure;
    layout_style style;
    float scale = 1; // the desktop's scale factor the style was grown by
};

button_row lay_out_buttons(const layout_context& context, float content_width);

// The message's text field: the laid-out text (`text`: its width and
// height) in its frame, with a pixel to spare so that the field itself never
// scrolls.
extent message_field_size(const layout_context& context, extent text);

// Everything in a window of that size.
dialog_layout lay_out_dialog(const layout_context& context, extent text, extent window);

// The smallest window that keeps a line of text and both buttons whole: as
// wide as the buttons one above the other, and as high as the buttons need at
// the window's width.
extent minimum_window_size(const layout_context& context, float window_width);

// The width a window starts at: `width` (at 100 %) at the scale, no
// narrower than the smallest, no wider than the screen's usable room.
float starting_window_width(const layout_context& context, int width, float room_width);

// The height that shows every line at this width, within the screen's usable
// room (less a title bar's), and no lower than the smallest.
float fitted_window_height(const layout_context& context, extent text, float window_width,
                           float room_height);

} // namespace about::quillbox
