// The dialog's colours from the theme number and the five colour groups.
#pragma once

#include "core/settings.h"

#include <imgui.h>

namespace about::quillbox {

// The colours the dialog draws with beside the style's: the message text's,
// and the backdrop each frame is drawn over.
struct dialog_colours {
    ImVec4 message;
    ImVec4 backdrop;
};

// Sets every colour and the shapes of the style, their sizes grown by the
// desktop's scale factor; the colours beside it are worked out with it, once
// for the settings.
dialog_colours apply_theme(ImGuiStyle& style, const dialog_settings& settings, float scale);

} // namespace about::quillbox
