// The dialog's colours from the theme number and the five colour groups.
#pragma once

#include "settings.h"

#include <imgui.h>

namespace about::quillbox {

// Sets every colour and the shapes of the style, their sizes grown by the
// desktop's scale factor.
void apply_theme(ImGuiStyle& style, const dialog_settings& settings, float scale);

// The colour of the message text itself.
ImVec4 message_colour(const ImGuiStyle& style, const dialog_settings& settings);

} // namespace about::quillbox
