// quillbox's own link between SDL 2 and Dear ImGui: SDL's events become Dear
// ImGui's input, and what Dear ImGui draws goes out through SDL's renderer.
// It needs nothing of Dear ImGui but its core (imgui.h), and builds against
// Dear ImGui 1.86 to 1.92.
#pragma once

#include "imgui_sdl/fans_as_bands.h"
#include "imgui_sdl/imgui_compat.h"
#include "imgui_sdl/rectangles_as_blits.h"

#include <SDL.h>
#include <imgui.h>
#include <memory>

namespace about::quillbox {

// The window's pixels per unit of its size as SDL gives it: 1 on X11, the
// output's scale on Wayland (SDL_WINDOW_ALLOW_HIGHDPI). ImGui works in pixels,
// so that text is drawn at the size its glyphs were made, never stretched.
// (1 without a window.)
float pixels_per_unit(SDL_Window* window);

class imgui_sdl {
  public:
    // The ImGui context must exist and its fonts be added.
    imgui_sdl(SDL_Window* window, SDL_Renderer* renderer);
    ~imgui_sdl();
    imgui_sdl(const imgui_sdl&) = delete;
    imgui_sdl& operator=(const imgui_sdl&) = delete;

    // False when the font texture could not be made.
    bool ready() const { return ready_; }

    // Hands ImGui what the event says about the pointer, keys, typed text and
    // focus. True when the event concerns our window, and a frame drawn
    // afterwards may look different.
    bool process_event(const SDL_Event& event);

    // Inputs that came too close together for one frame wait for the next:
    // a click takes two frames, so that ImGui sees the press.
    bool input_pending() const;

    // Before ImGui::NewFrame: the window's size and the time since the last frame.
    void new_frame();

    // Draws ImGui's draw data (after ImGui::Render) over what the renderer holds.
    void render(ImDrawData* data);

  private:
    struct input_state;
    void update_textures(ImDrawData* data);
    // One command's triangles (Dear ImGui's indices, or those of the bands).
    template <class Index>
    void draw_triangles(SDL_Texture* texture, const ImDrawVert* vertices, int vertex_count,
                        const Index* indices, int index_count);
    void update_cursor();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
#if !QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    SDL_Texture* font_texture_ = nullptr; // the one font atlas
#endif
    Uint64 last_frame_ = 0;
    SDL_Cursor* cursors_[ImGuiMouseCursor_COUNT] = {};
    int shown_cursor_ = ImGuiMouseCursor_Arrow;
    std::unique_ptr<input_state> input_;
    int buttons_held_ = 0;
    bool ready_ = false;
    bool software_ = false;
    bool sdl2_software_ = false; // SDL 2's own software renderer
    // For the software renderer.
    fans_as_bands banded_;
    rectangles_as_blits blits_;
};

} // namespace about::quillbox
