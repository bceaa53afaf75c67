// The dialog's colours from the theme number and the five colour groups.
#pragma once

#include "core/settings.h"
#include "text_view/contrast.h"

#include <imgui.h>

namespace about::quillbox {

// The colours the dialog draws with beside the style's: the message's
// (its text, labels, area, selection) and the focus ring's, all readable
// (text_view/contrast.h), and the backdrop each frame is drawn over.
struct dialog_colours {
    dialog_palette palette;
    ImVec4 backdrop;
};

// Sets every colour and the shapes of the style, their sizes grown by the
// desktop's scale factor; the colours beside it are worked out with it, once
// for the settings. Whatever the theme and the colours, the buttons' faces
// are moved just far enough from their labels' colour for 4.5:1, and the
// message's colours likewise from its area's.
dialog_colours apply_theme(ImGuiStyle& style, const dialog_settings& settings, float scale);

} // namespace about::quillbox
