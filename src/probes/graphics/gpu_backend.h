// What the renderer probes ask of the graphics stack: a current OpenGL
// context, and the Mesa renderer queries (GLX_MESA_query_renderer) about it.
// The real answers come from SDL and GLX (about_graphics_backend); tests link
// answers of their own instead.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// Renderer-query attributes.
inline constexpr int renderer_vendor_id = 0x8183;    // GLX_RENDERER_VENDOR_ID_MESA
inline constexpr int renderer_device_id = 0x8184;    // GLX_RENDERER_DEVICE_ID_MESA
inline constexpr int renderer_video_memory = 0x8187; // GLX_RENDERER_VIDEO_MEMORY_MESA, in MB

// Starts loading SDL on a short-lived thread when a display is set, unless an
// attempt has begun; gl_context_ready waits for it. The libraries read the
// environment as they load: call it only after the process's last
// environment write before the first attempt.
void gl_preload();

// Creates a hidden 1x1 window with an OpenGL context, current on the calling
// thread, the first time it succeeds; true from then on. False when the setup
// failed on this call (the next call tries again unless the window exists).
// Sets SDL_VIDEODRIVER to "x11" on every attempt. Prints nothing; the window
// and context are kept until the process exits.
bool gl_context_ready();

// The attribute's value for the current renderer; 0 when it cannot answer.
std::uint32_t renderer_query_integer(int attribute);

// The attribute's text for the current renderer; empty when it cannot answer.
std::string renderer_query_text(int attribute);

} // namespace about
