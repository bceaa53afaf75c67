// A work-around for SDL 2's software renderer, which draws each blended
// triangle through a surface of its own as large as the triangle's bounding
// box. Dear ImGui fills a rounded rectangle as a fan from one corner: slivers
// that each span the whole shape, so the text field's frame alone cost some
// 8 ms a frame. Such a fan (a convex polygon of one colour) is drawn instead
// as the horizontal bands between its corners' heights: a few thin bands at
// the rounded corners and one large one between them, each two triangles
// with a box no larger than the band. The pixels covered are the same.
#pragma once

#include <imgui.h>
#include <vector>

namespace about::quillbox {

class fans_as_bands {
  public:
    // Makes one draw command's triangles over again, its fans of four
    // triangles or more as bands and the rest as they are, into vertices()
    // and indices(); false (nothing made) when it holds no such fan.
    // With whole_pixels (the renderer draws at a scale of 1, where SDL cuts
    // each corner to a whole pixel), a slanted band is made of its straight
    // middle, a rectangle, between its two slanted ends: the band at a rounded
    // corner spans the whole shape, but only its ends slant. The ends keep
    // the band's slanted edges and the cuts lie between pixel centres, so the
    // same pixels are covered, once each.
    bool band(const ImDrawVert* vertices, int vertex_count, const ImDrawIdx* indices,
              int index_count, bool whole_pixels);
    const std::vector<ImDrawVert>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

  private:
    // A quadrilateral of four fresh vertices, top left first, clockwise.
    void add_quad(ImDrawVert paint, ImVec2 top_left, ImVec2 top_right, ImVec2 bottom_right,
                  ImVec2 bottom_left);
    // The slanted band as its two ends and its middle; false when it has no
    // middle a whole pixel wide and tall (it is then drawn whole).
    bool cut_out_middle(const ImDrawVert& paint, float top, float bottom, float top_left,
                        float top_right, float bottom_right, float bottom_left);

    // Kept from one command to the next, so that frames allocate nothing.
    std::vector<ImDrawVert> vertices_;
    std::vector<int> indices_;
    std::vector<ImVec2> polygon_;
    std::vector<float> heights_;
    std::vector<int> second_halves_;
};

} // namespace about::quillbox
