// A work-around for SDL 2's software renderer, which draws each blended
// triangle through a surface of its own as large as the triangle's bounding
// box. Dear ImGui fills a rounded rectangle as a fan from one corner: slivers
// that each span the whole shape, so the text field's frame alone cost some
// 8 ms a frame. Such a fan (a convex polygon of one colour) is drawn instead
// as the horizontal bands between its corners' heights: a few thin bands at
// the rounded corners and one large one between them, each two triangles
// with a box no larger than the band. The pixels covered are the same.
#pragma once

#include <SDL.h>
#include <imgui.h>
#include <vector>

namespace about::quillbox {

class fans_as_bands {
  public:
    // Draws one draw command's triangles, its fans of four triangles or more
    // as bands and the rest as they are; false (nothing drawn) when it holds
    // no such fan.
    bool draw(SDL_Renderer* renderer, SDL_Texture* texture, const ImDrawVert* vertices,
              int vertex_count, const ImDrawIdx* indices, int index_count);

  private:
    // Kept from one command to the next, so that frames allocate nothing.
    std::vector<ImDrawVert> vertices_;
    std::vector<int> indices_;
    std::vector<ImVec2> polygon_;
    std::vector<float> heights_;
    std::vector<int> second_halves_;
};

} // namespace about::quillbox
