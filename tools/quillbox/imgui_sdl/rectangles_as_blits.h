// A work-around for SDL 2's software renderer, which draws triangles slowly
// and blends every pixel it covers. Nearly all that Dear ImGui draws for the
// dialog is upright rectangles of one colour: each glyph a textured one, the
// backgrounds and the bands of fans_as_bands flat ones. SDL itself takes such
// a pair of triangles for a rectangle and copies or fills it, but through a
// path that blends an opaque fill pixel by pixel and sets and resets the
// texture's colour for every glyph. Here those rectangles are drawn as SDL's
// own copies and fills, with the rectangles SDL would make of them: a copy
// modulated by the rectangle's colour, a fill that skips blending when it is
// opaque (blending opaque paint gives the paint itself). The pixels are the
// same; the rest of the triangles go to SDL as they are, in their order.
#pragma once

#include <SDL.h>
#include <imgui.h>
#include <vector>

namespace about::quillbox {

// A rectangle of one colour as Dear ImGui makes one (PrimRect, PrimRectUV):
// four fresh vertices v .. v+3, from the top left clockwise, drawn as the
// triangles (v, v+1, v+2) and (v, v+2, v+3).
struct blit_rectangle {
    enum kind { none, copy, fill };
    kind what = none;
    SDL_Rect source{};       // in texels (copy)
    SDL_FRect destination{}; // in the renderer's units
    SDL_Color colour{};
};

// What the six indices from `at` make: a copy, a fill, or none (they are
// drawn as triangles). `texture_width` and `texture_height` are the texture's
// size in texels (0 without a texture: any rectangle is a fill).
template <class Index>
blit_rectangle rectangle_at(const ImDrawVert* vertices, const Index* at, int texture_width,
                            int texture_height);

class rectangles_as_blits {
  public:
    // Draws one draw command's triangles: its rectangles as copies and
    // fills, the rest as triangles, in their order. Leaves the texture's
    // colour and alpha modulation, and the renderer's draw colour and blend
    // mode, as it found them.
    template <class Index>
    void draw(SDL_Renderer* renderer, SDL_Texture* texture, const ImDrawVert* vertices,
              int vertex_count, const Index* indices, int index_count);

  private:
    // The triangles between two rectangles, kept from one command to the
    // next, so that frames allocate nothing.
    std::vector<int> triangles_;
};

} // namespace about::quillbox
