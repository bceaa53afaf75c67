// The message drawn with Dear ImGui: the text view's lines one by one (only
// those in sight, each its own draw), in columns, with the selection, the
// caret while it has the keyboard, and its part of the dialog's keys.
#pragma once

#include "text_view/contrast.h"
#include "text_view/layout.h"
#include "text_view/selection.h"
#include "text_view/units.h"

#include <imgui.h>
#include <string>

namespace about::quillbox {

// The colours the message is drawn in, and the focus ring's look.
struct message_look {
    ImVec4 area;
    ImVec4 message;
    ImVec4 label;
    ImVec4 selection;
    ImVec4 selected_text;
    ImVec4 ring;
};

message_look message_look_of(const dialog_palette& palette);

struct message_view {
    text_page page;
    text_selection selection;
    pointer_grab grab;         // what the last press took (a word, a line), for its drag
    caret_goal goal;           // the x that Up and Down aim for
    bool reveal_caret = false; // scroll the caret into sight at the next draw
    float room_height = 0;     // of the region in sight at the last draw
    ImVec2 text_origin{};      // where the last draw put the first line's top left
};

// The sizes the view lays the message out with, from the current font.
view_metrics message_metrics();

// The width of a text in the current font, on one line.
float text_width(std::string_view text);

// A view of `message`, nothing selected.
message_view make_message_view(std::string message);

// A new text of the message, keeping the selection's places.
void update_message(message_view& view, std::string message);

// How much room the laid-out message takes with the padding around it.
ImVec2 message_content_size(const message_view& view);

// Draws the view in a region of `size` at the cursor, scrolling both ways;
// the pointer places the caret and drags a selection. True when the pointer
// pressed in it (the text then has the keyboard).
bool draw_message_view(message_view& view, const message_look& look, ImVec2 size, bool focused);

// The caret keys of the text, when it has the keyboard: the arrows, Home and
// End (with Ctrl: the text's start and end), Page Up and Page Down (a region
// in sight, less a line), Shift with them extending the selection. True when
// one was pressed.
bool take_caret_keys(message_view& view);

// A focus ring around a rectangle of the window, just outside it.
void draw_focus_ring(ImVec2 min, ImVec2 max, const message_look& look);

} // namespace about::quillbox
