// SDL's start: its events, then its video with the drivers quillbox tries in
// turn (see video_driver_attempts), X11's and Wayland's names for the window
// set first. Neither autolaunches a session bus, and the video lets the
// screen saver start.
#pragma once

namespace about::quillbox {

// SDL's events alone, the dialog's first SDL_Init; false when they do not
// start (SDL is then quit again). Like every SDL_Init of the dialog, it
// starts no session bus where the session has none.
bool start_events();

// True once SDL's video runs on X11 or Wayland; false when neither opens
// (SDL is then quit again).
bool start_video();

} // namespace about::quillbox
