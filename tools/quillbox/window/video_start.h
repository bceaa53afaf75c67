// SDL's video, started with the drivers quillbox tries in turn (see
// video_driver_attempts), X11's and Wayland's names for the window set first.
#pragma once

namespace about::quillbox {

// SDL's events alone (SDL's handlers for SIGINT and SIGTERM come with them);
// false when they do not start (SDL is then quit again).
bool start_events();

// True once SDL's video runs on X11 or Wayland; false when neither opens
// (SDL is then quit again).
bool start_video();

} // namespace about::quillbox
