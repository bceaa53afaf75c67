// SDL's video, started with the drivers quillbox tries in turn (see
// video_driver_attempts), X11's and Wayland's names for the window set first.
#pragma once

namespace about::quillbox {

// True once SDL's video runs on X11 or Wayland; false when neither opens
// (SDL is then quit again).
bool start_video();

} // namespace about::quillbox
