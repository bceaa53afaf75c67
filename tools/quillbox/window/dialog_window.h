// The dialog as a window: SDL2 for the window and its OpenGL context, Dear
// ImGui for what is drawn in it.
#pragma once

#include "core/settings.h"

#include <string>

namespace about::quillbox {

enum class window_outcome {
    closed,     // the user closed the dialog
    unavailable // no window could be made; nothing was shown
};

// Shows the text until the user closes the window. Live texts replace it when
// settings.live_pid names a pipe.
window_outcome run_dialog_window(const dialog_settings& settings, const std::string& text);

} // namespace about::quillbox
