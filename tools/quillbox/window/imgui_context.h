// The Dear ImGui context of the dialog: its look from the settings, and its
// font at its size on the screen.
#pragma once

#include "core/settings.h"
#include "window/theme.h"

namespace about::quillbox {

// Makes the context (ImGui::DestroyContext ends it). Its allocations throw
// std::bad_alloc when memory runs out, instead of Dear ImGui writing through
// a null pointer.
dialog_colours start_imgui(const dialog_settings& settings, float scale);

} // namespace about::quillbox
