/*
 * Works out the dialog's geometry from measured label sizes, the style's sizes and the window's
 * size, keeping no state between calls. The button row is settled first, because its height
 * decides what is left for the message area, and the scroll bars and button positions follow from
 * that area. The window-size functions add up the same parts in the other direction, so a window
 * made at the fitted height shows the whole text whenever the limits allow it.
 */
#include "window/dialog_layout.h"

#include <algorithm>

namespace about::quillbox {
namespace {

// A title bar's height at 100 %; it grows with the desktop's scale too.
constexpr float title_bar_height = 48.0f;

float line_height(const layout_context& context) {
    return context.measure("").height;
}

// The height of one button: a line in its frame.
float button_height(const layout_context& context) {
    return context.measure("OK").height + 2 * context.style.frame_padding.height;
}

} // namespace

button_row lay_out_buttons(const layout_context& context, float content_width) {
    const layout_style& style = context.style;
    // Both states of the Copy label are measured, so the button keeps its width when the label
    // changes to "Copied".
    const float width = std::max({context.measure("Copy").width + 4 * style.frame_padding.width,
                                  context.measure("Copied").width + 4 * style.frame_padding.width,
                                  context.measure("OK").width + 6 * style.frame_padding.width});
    const float frame = button_height(context);
    // An exact fit stays side by side: with width 100 and spacing 8, a content width of 208 gives
    // one row and 207 stacks them.
    const bool stacked = 2 * width + style.item_spacing.width > content_width;
    return {width, stacked, stacked ? 2 * frame + style.item_spacing.height : frame};
}

extent message_field_size(const layout_context& context, extent text) {
    const layout_style& style = context.style;
    return {text.width + 2 * style.frame_padding.width + 2,
            text.height + 2 * style.frame_padding.height + 2};
}

dialog_layout lay_out_dialog(const layout_context& context, extent text, extent window) {
    const layout_style& style = context.style;
    const extent room{window.width - 2 * style.window_padding.width,
                      window.height - 2 * style.window_padding.height};
    dialog_layout layout;
    layout.buttons = lay_out_buttons(context, room.width);
    // At least one line high, even in a window too short for it; the buttons then run past the
    // bottom edge.
    layout.message_area = {style.window_padding.width, style.window_padding.height, room.width,
                           std::max(room.height - layout.buttons.height - style.item_spacing.height,
                                    line_height(context))};

    // A scroll bar one way takes room from the other.
    const extent content = message_field_size(context, text);
    const layout_box& area = layout.message_area;
    // A first guess without a vertical bar, tested again once that bar is known. With an area of
    // 300 by 200, a bar of 14 and content of 290 by 210, nothing scrolls sideways at first, the
    // height needs a bar, and 290 no longer fits in 286, so both are set. One pass is enough: the
    // second test can only turn sideways on when the vertical bar is already there.
    layout.scrolls_sideways = content.width > area.width;
    layout.scrolls_down =
        content.height > area.height - (layout.scrolls_sideways ? style.scrollbar_size : 0);
    layout.scrolls_sideways =
        content.width > area.width - (layout.scrolls_down ? style.scrollbar_size : 0);
    const extent visible{area.width - (layout.scrolls_down ? style.scrollbar_size : 0),
                         area.height - (layout.scrolls_sideways ? style.scrollbar_size : 0)};
    layout.message_field = {std::max(content.width, visible.width),
                            std::max(content.height, visible.height)};

    // At the bottom right, below the message area.
    const float right = window.width - style.window_padding.width;
    // The limit matters only when stacked, as a single row has already been found to fit.
    const float width = std::min(layout.buttons.width, room.width);
    const float frame = button_height(context);
    const float top = area.y + area.height + style.item_spacing.height;
    if (layout.buttons.stacked) {
        layout.copy_button = {right - width, top, width, frame};
        layout.ok_button = {right - width, top + frame + style.item_spacing.height, width, frame};
    } else {
        layout.copy_button = {right - 2 * width - style.item_spacing.width, top, width, frame};
        layout.ok_button = {layout.copy_button.x + width + style.item_spacing.width, top, width,
                            frame};
    }
    return layout;
}

extent minimum_window_size(const layout_context& context, float window_width) {
    const layout_style& style = context.style;
    const button_row buttons =
        lay_out_buttons(context, window_width - 2 * style.window_padding.width);
    const float line = line_height(context) + 2 * style.frame_padding.height + style.scrollbar_size;
    return {buttons.width + 2 * style.window_padding.width,
            2 * style.window_padding.height + line + style.item_spacing.height + buttons.height};
}

float starting_window_width(const layout_context& context, int width, float room_width) {
    // The button width does not depend on the content width, so 0 will do here. The room is
    // applied last and wins over the minimum.
    const float wanted =
        std::max(float(width) * context.scale, minimum_window_size(context, 0).width);
    return std::min(wanted, room_width);
}

float fitted_window_height(const layout_context& context, extent text, float window_width,
                           float room_height) {
    const layout_style& style = context.style;
    const float content = window_width - 2 * style.window_padding.width;
    const extent field = message_field_size(context, text);
    // Room for the sideways bar, which would otherwise cover part of the text's height and bring
    // on a vertical bar too.
    const float scrollbar = field.width > content ? style.scrollbar_size : 0;
    const float height = 2 * style.window_padding.height + field.height + scrollbar +
                         style.item_spacing.height + lay_out_buttons(context, content).height;
    const float room = room_height - title_bar_height * context.scale;
    // Here the minimum wins over the room, unlike in starting_window_width: with 300 of room and a
    // minimum of 320, the result is 320.
    return std::max(std::min(height, room), minimum_window_size(context, window_width).height);
}

} // namespace about::quillbox
