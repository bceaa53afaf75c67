/*
 * Rewrites one draw command's triangle list into vertices_ and indices_. A first pass over the
 * input only looks for a fan worth cutting. The second copies the vertices, passes other triangles
 * through by index and turns each convex fan into an outline, its sorted distinct heights, and one
 * strip per neighbouring pair of heights. New corners go behind the copied vertices, so the old
 * indices stay valid. The member vectors are reused by each call, so a result has to be read
 * before the next call, and only after a true return.
 */
#include "imgui_sdl/fans_as_bands.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace about::quillbox {
namespace {

// Whether two vertices are drawn alike: one colour, one place in the texture.
bool same_paint(const ImDrawVert& first, const ImDrawVert& second) {
    return first.col == second.col && first.uv.x == second.uv.x && first.uv.y == second.uv.y;
}

// How many triangles, from `start` on, make one fan of a single paint (at
// least 1): each shares the fan's first corner and the previous triangle's
// last one.
int fan_length(const ImDrawVert* vertices, const ImDrawIdx* indices, int start, int triangles) {
    // Expects start < triangles, since the first triangle is read unchecked. Indices 0 1 2, 0 2 3,
    // 0 3 4, 0 5 6 give a length of 3: the last triangle begins at 5, not at 4.
    const ImDrawIdx* head = indices + 3 * start;
    const ImDrawVert& hub = vertices[head[0]];
    if (!same_paint(vertices[head[1]], hub) || !same_paint(vertices[head[2]], hub)) {
        return 1;
    }
    int length = 1;
    while (start + length < triangles) {
        const ImDrawIdx* next = indices + 3 * (start + length);
        const ImDrawIdx* previous = next - 3;
        if (next[0] != head[0] || next[1] != previous[2] || !same_paint(vertices[next[2]], hub) ||
            !same_paint(vertices[next[1]], hub)) {
            break;
        }
        ++length;
    }
    return length;
}

// Whether the polygon turns the same way at every corner (straight runs
// aside).
bool convex(const std::vector<ImVec2>& polygon) {
    int turn = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImVec2 corner = polygon[i], next = polygon[(i + 1) % polygon.size()],
                     after = polygon[(i + 2) % polygon.size()];
        // The cross product of two successive edges: its sign is the direction of the turn.
        // Corners (0,0), (4,0), (4,4) give 4 * 4 - 0 * 0 = 16, so turn is 1. A repeated corner
        // gives 0 and has no say.
        const float cross =
            (next.x - corner.x) * (after.y - next.y) - (next.y - corner.y) * (after.x - next.x);
        const int this_turn = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (this_turn != 0 && turn != 0 && this_turn != turn) {
            return false;
        }
        if (this_turn != 0) {
            turn = this_turn;
        }
    }
    return true;
}

// The polygon's left and right ends at height y (within its extent).
void span_at(const std::vector<ImVec2>& polygon, float y, float& left, float& right) {
    left = FLT_MAX;
    right = -FLT_MAX;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImVec2 from = polygon[i], to = polygon[(i + 1) % polygon.size()];
        // An edge that only touches y still counts, so at a corner's own height both of its edges
        // are measured.
        if ((y < from.y && y < to.y) || (y > from.y && y > to.y)) {
            continue;
        }
        // A level edge would divide by zero below; it lies wholly at y, so both its ends count.
        if (from.y == to.y) {
            left = std::min({left, from.x, to.x});
            right = std::max({right, from.x, to.x});
            continue;
        }
        // For an edge from (0,0) to (4,8), y = 2 gives x = 0 + 4 * 2 / 8 = 1.
        const float x = from.x + (to.x - from.x) * (y - from.y) / (to.y - from.y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
}

} // namespace

void fans_as_bands::add_quad(ImDrawVert paint, ImVec2 top_left, ImVec2 top_right,
                             ImVec2 bottom_right, ImVec2 bottom_left) {
    // Taken before the corners are added, so it is the index of the first: with 10 vertices
    // present, the triangles are 10 11 12 and 10 12 13.
    const int base = int(vertices_.size());
    for (const ImVec2 corner : {top_left, top_right, bottom_right, bottom_left}) {
        paint.pos = corner;
        vertices_.push_back(paint);
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

bool fans_as_bands::cut_out_middle(const ImDrawVert& paint, float top, float bottom, float top_left,
                                   float top_right, float bottom_right, float bottom_left) {
    // The corners as SDL cuts them to whole pixels.
    const auto whole = [](float at) { return float(static_cast<int>(at)); };
    top = whole(top);
    bottom = whole(bottom);
    top_left = whole(top_left);
    top_right = whole(top_right);
    bottom_right = whole(bottom_right);
    bottom_left = whole(bottom_left);
    // The middle lies where the top and bottom edges overlap: 10 to 90 above 4 to 96 leaves 10 to
    // 90.
    const float left = std::max(top_left, bottom_left), right = std::min(top_right, bottom_right);
    // Nothing has been added yet, and the parameters are copies, so after false the caller can
    // still draw the band from its uncut corners.
    if (!(top < bottom && left < right)) {
        return false;
    }
    // One of an end's two triangles has no area, as left equals top_left or bottom_left. With 10
    // above 4, the first is flat and the second holds the slant.
    add_quad(paint, {top_left, top}, {left, top}, {left, bottom}, {bottom_left, bottom});
    add_quad(paint, {left, top}, {right, top}, {right, bottom}, {left, bottom});
    add_quad(paint, {right, top}, {top_right, top}, {bottom_right, bottom}, {right, bottom});
    return true;
}

bool fans_as_bands::band(const ImDrawVert* vertices, int vertex_count, const ImDrawIdx* indices,
                         int index_count, bool whole_pixels) {
    const int triangles = index_count / 3;
    bool any = false;
    for (int start = 0; start < triangles && !any;) {
        const int length = fan_length(vertices, indices, start, triangles);
        any = length >= 4;
        start += length;
    }
    // Returns before the members are touched, so they still hold the previous command's result.
    if (!any) {
        return false;
    }
    vertices_.assign(vertices, vertices + vertex_count);
    indices_.clear();
    for (int start = 0; start < triangles;) {
        const int length = fan_length(vertices, indices, start, triangles);
        const ImDrawIdx* fan = indices + 3 * start;
        // Moved on before the branches below, so that each continue goes to the next fan.
        start += length;
        if (length < 4) {
            indices_.insert(indices_.end(), fan, fan + 3 * length);
            continue;
        }
        // The fan's outline: its hub, then each triangle's second corner, then
        // the last one's third.
        polygon_.clear();
        polygon_.push_back(vertices[fan[0]].pos);
        // Four triangles give six corners: the hub, four second corners and the last third one.
        for (int i = 0; i < length; ++i) {
            polygon_.push_back(vertices[fan[3 * i + 1]].pos);
        }
        polygon_.push_back(vertices[fan[3 * (length - 1) + 2]].pos);
        // The cut needs one unbroken span at each height, which a dented outline may not have;
        // such a fan keeps its triangles.
        if (!convex(polygon_)) {
            indices_.insert(indices_.end(), fan, fan + 3 * length);
            continue;
        }
        heights_.clear();
        for (const ImVec2& corner : polygon_) {
            heights_.push_back(corner.y);
        }
        std::sort(heights_.begin(), heights_.end());
        // Without duplicates no band has zero height: 0, 2, 2, 8 becomes 0, 2, 8, so bands 0 to 2
        // and 2 to 8. No corner lies inside a band, so its sides are straight. A fan of a single
        // height yields no bands.
        heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
        // The hub's colour and texture place serve the whole fan, since fan_length admits only
        // vertices that match it.
        ImDrawVert paint = vertices[fan[0]];
        for (std::size_t band = 0; band + 1 < heights_.size(); ++band) {
            float top_left, top_right, bottom_left, bottom_right;
            span_at(polygon_, heights_[band], top_left, top_right);
            span_at(polygon_, heights_[band + 1], bottom_left, bottom_right);
            float top = heights_[band], bottom = heights_[band + 1];
            // Compared exactly: sides that differ by any fraction make the band a slanted one.
            const bool rectangle = top_left == bottom_left && top_right == bottom_right;
            if (rectangle) {
                // SDL fills a rectangle from whole pixels, and its triangles
                // from corners cut to whole pixels: cut alike, both cover the
                // same pixels.
                top_left = bottom_left = std::floor(top_left);
                top_right = bottom_right = std::floor(top_right);
                top = std::floor(top);
                bottom = std::floor(bottom);
            }
            if (!rectangle && whole_pixels &&
                cut_out_middle(paint, top, bottom, top_left, top_right, bottom_right,
                               bottom_left)) {
                continue;
            }
            const int base = int(vertices_.size());
            for (const ImVec2 corner :
                 {ImVec2{top_left, top}, ImVec2{top_right, top}, ImVec2{bottom_right, bottom},
                  ImVec2{bottom_left, bottom}}) {
                paint.pos = corner;
                vertices_.push_back(paint);
            }
            // A rectangle's two triangles stay next to each other, unlike a slanted band's.
            if (rectangle) {
                indices_.insert(indices_.end(),
                                {base, base + 1, base + 2, base, base + 2, base + 3});
                continue;
            }
            // Slanted bands at 20 and 24 end up as 20 21 22, 24 25 26, then 20 22 23, 24 26 27.
            indices_.insert(indices_.end(), {base, base + 1, base + 2});
            second_halves_.insert(second_halves_.end(), {base, base + 2, base + 3});
        }
        // The slanted bands' second triangles after all the first ones: side
        // by side, SDL might take a band for a rectangle.
        indices_.insert(indices_.end(), second_halves_.begin(), second_halves_.end());
        // Emptied for the next fan, which would otherwise draw these triangles again.
        second_halves_.clear();
    }
    return true;
}

} // namespace about::quillbox
