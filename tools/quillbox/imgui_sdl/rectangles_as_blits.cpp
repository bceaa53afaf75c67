/*
 * Draws one command's triangles, picking out pairs that form an upright rectangle of one colour
 * and drawing these as texture copies or plain fills. Other triangles gather in triangles_ and go
 * out as geometry before the next rectangle, so the painting order stays that of the indices.
 * rectangle_at decides what each place in the indices holds, and draw walks them, changes texture
 * and renderer state as needed and puts it back at the end.
 */
#include "imgui_sdl/rectangles_as_blits.h"

#include <cstring>

namespace about::quillbox {
namespace {

// The edges 0 and 1 count as inside; a NaN fails the comparisons and counts as outside.
bool in_texture(const ImVec2& uv) {
    return uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f;
}

bool same_colour(const SDL_Color& first, const SDL_Color& second) {
    return first.r == second.r && first.g == second.g && first.b == second.b && first.a == second.a;
}

} // namespace

// Needs six readable indices from at on. A result whose kind was never set to fill or copy is
// drawn by the caller as triangles.
template <class Index>
blit_rectangle rectangle_at(const ImDrawVert* vertices, const Index* at, int texture_width,
                            int texture_height) {
    const auto v = static_cast<int>(at[0]);
    // Only the order v, v+1, v+2, v, v+2, v+3 is known, such as 8, 9, 10, 8, 10, 11. It is checked
    // before any vertex is read, so the four corners used below are ones the indices name.
    if (static_cast<int>(at[1]) != v + 1 || static_cast<int>(at[2]) != v + 2 ||
        static_cast<int>(at[3]) != v || static_cast<int>(at[4]) != v + 2 ||
        static_cast<int>(at[5]) != v + 3) {
        return {};
    }
    const ImDrawVert& top_left = vertices[v];
    const ImDrawVert& top_right = vertices[v + 1];
    const ImDrawVert& bottom_right = vertices[v + 2];
    const ImDrawVert& bottom_left = vertices[v + 3];
    // Exact comparison is meant: an edge even slightly aslant stays triangles. The last two tests
    // leave out empty and mirrored shapes.
    const bool upright =
        top_left.pos.y == top_right.pos.y && top_right.pos.x == bottom_right.pos.x &&
        bottom_right.pos.y == bottom_left.pos.y && bottom_left.pos.x == top_left.pos.x &&
        top_left.pos.x < bottom_right.pos.x && top_left.pos.y < bottom_right.pos.y;
    if (!upright || top_right.col != top_left.col || bottom_right.col != top_left.col ||
        bottom_left.col != top_left.col) {
        return {};
    }
    // What SDL would do with it is certain only inside the texture.
    if (!in_texture(top_left.uv) || !in_texture(top_right.uv) || !in_texture(bottom_right.uv) ||
        !in_texture(bottom_left.uv)) {
        return {};
    }
    blit_rectangle rectangle;
    // ImDrawVert's colour is R, G, B, A in memory, as SDL_Color.
    std::memcpy(&rectangle.colour, &top_left.col, sizeof rectangle.colour);
    rectangle.destination = {top_left.pos.x, top_left.pos.y, bottom_right.pos.x - top_left.pos.x,
                             bottom_right.pos.y - top_left.pos.y};
    // The texels between the top left and bottom right corners, cut to whole
    // texels as SDL cuts them.
    SDL_Rect& source = rectangle.source;
    source.x = static_cast<int>(top_left.uv.x * static_cast<float>(texture_width));
    source.y = static_cast<int>(top_left.uv.y * static_cast<float>(texture_height));
    // The cut start is taken off before the end is cut: from texel 10.5 to 20.25, x is 10 and w is
    // int(20.25 - 10) = 10.
    source.w = static_cast<int>(bottom_right.uv.x * static_cast<float>(texture_width) -
                                static_cast<float>(source.x));
    source.h = static_cast<int>(bottom_right.uv.y * static_cast<float>(texture_height) -
                                static_cast<float>(source.y));
    // With no texture both sizes are 0, so every rectangle ends here and a copy never meets a null
    // texture. One flat direction is enough.
    if (source.w == 0 || source.h == 0) {
        // No texels to take (Dear ImGui's flat shapes all sample one white
        // texel): SDL fills the rectangle with its colour.
        rectangle.what = blit_rectangle::fill;
    } else if (source.w > 0 && source.h > 0) {
        rectangle.what = blit_rectangle::copy;
    }
    // A mirrored rectangle stays SDL's own.
    return rectangle;
}

template <class Index>
void rectangles_as_blits::draw(SDL_Renderer* renderer, SDL_Texture* texture,
                               const ImDrawVert* vertices, int vertex_count, const Index* indices,
                               int index_count) {
    // The whole vertex array is passed each time, so gathered indices keep their values. The index
    // size is a parameter because the command's indices and triangles_ may differ in type.
    const auto draw_triangles = [&](const void* some, int count, int index_size) {
        SDL_RenderGeometryRaw(renderer, texture, &vertices->pos.x, int(sizeof(ImDrawVert)),
                              reinterpret_cast<const SDL_Color*>(&vertices->col),
                              int(sizeof(ImDrawVert)), &vertices->uv.x, int(sizeof(ImDrawVert)),
                              vertex_count, some, count, index_size);
    };
    // SDL refuses the whole command then, as before.
    if (index_count % 3 != 0) {
        draw_triangles(indices, index_count, int(sizeof(Index)));
        return;
    }
    int texture_width = 0, texture_height = 0;
    SDL_Color modulation{255, 255, 255, 255};
    if (texture != nullptr) {
        SDL_QueryTexture(texture, nullptr, nullptr, &texture_width, &texture_height);
        SDL_GetTextureColorMod(texture, &modulation.r, &modulation.g, &modulation.b);
        SDL_GetTextureAlphaMod(texture, &modulation.a);
    }
    // Kept to be restored at the end; modulation goes on to follow what the texture is set to now.
    const SDL_Color texture_found = modulation;
    SDL_Color paint_found{};
    SDL_BlendMode blend_found = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawColor(renderer, &paint_found.r, &paint_found.g, &paint_found.b,
                           &paint_found.a);
    SDL_GetRenderDrawBlendMode(renderer, &blend_found);

    // Must run before each rectangle and once after the loop, or triangles would be painted too
    // late or not at all.
    const auto flush_triangles = [&] {
        if (!triangles_.empty()) {
            draw_triangles(triangles_.data(), int(triangles_.size()), int(sizeof(int)));
            triangles_.clear();
        }
    };
    triangles_.clear();
    // Moves by 3 past a triangle and by 6 past a rectangle, so a rectangle may start at any
    // triangle. For 12 indices holding triangle, rectangle, triangle, at goes 0, 3, 9, 12; at 9
    // fewer than six are left, so rectangle_at is not asked.
    for (int at = 0; at < index_count;) {
        const blit_rectangle rectangle =
            at + 6 <= index_count
                ? rectangle_at(vertices, indices + at, texture_width, texture_height)
                : blit_rectangle{};
        if (rectangle.what == blit_rectangle::none) {
            triangles_.insert(triangles_.end(), indices + at, indices + at + 3);
            at += 3;
            continue;
        }
        flush_triangles();
        const SDL_Color& colour = rectangle.colour;
        if (rectangle.what == blit_rectangle::copy) {
            // Glyphs come in runs of one colour: it is set once a run.
            if (!same_colour(colour, modulation)) {
                SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
                SDL_SetTextureAlphaMod(texture, colour.a);
                modulation = colour;
            }
            SDL_RenderCopyF(renderer, texture, &rectangle.source, &rectangle.destination);
        } else {
            // At alpha 255 blending would give the colour itself, so it is left off.
            SDL_SetRenderDrawBlendMode(renderer,
                                       colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRectF(renderer, &rectangle.destination);
        }
        at += 6;
    }
    flush_triangles();
    // Left alone if the last colour set equals the one found, as the texture already holds it.
    if (texture != nullptr && !same_colour(modulation, texture_found)) {
        SDL_SetTextureColorMod(texture, texture_found.r, texture_found.g, texture_found.b);
        SDL_SetTextureAlphaMod(texture, texture_found.a);
    }
    SDL_SetRenderDrawColor(renderer, paint_found.r, paint_found.g, paint_found.b, paint_found.a);
    SDL_SetRenderDrawBlendMode(renderer, blend_found);
}

// Dear ImGui's own indices, and those of fans_as_bands.
template blit_rectangle rectangle_at<ImDrawIdx>(const ImDrawVert*, const ImDrawIdx*, int, int);
template blit_rectangle rectangle_at<int>(const ImDrawVert*, const int*, int, int);
// The templates are defined in this source file, so other files can link only to the index types
// listed here; a new type needs its own lines.
template void rectangles_as_blits::draw<ImDrawIdx>(SDL_Renderer*, SDL_Texture*, const ImDrawVert*,
                                                   int, const ImDrawIdx*, int);
template void rectangles_as_blits::draw<int>(SDL_Renderer*, SDL_Texture*, const ImDrawVert*, int,
                                             const int*, int);

} // namespace about::quillbox
