// The dialog's own window icon, drawn into the program so that it needs no
// file at run time.
#pragma once

struct SDL_Window;

namespace about::quillbox {

// Gives the window the icon (a screen showing an "i"); a failure leaves the
// window manager's default.
void set_window_icon(SDL_Window* window);

} // namespace about::quillbox
