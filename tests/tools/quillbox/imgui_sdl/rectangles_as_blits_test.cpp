// Dear ImGui's rectangles drawn as SDL copies and fills: which six indices
// make one, and that drawing a command so leaves the very pixels SDL's
// software renderer draws from its triangles; the same for rounded shapes
// made into bands first (fans_as_bands), their slanted bands cut at whole
// pixels.
#include "imgui_sdl/fans_as_bands.h"
#include "imgui_sdl/rectangles_as_blits.h"

#include <SDL.h>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace about::quillbox {
namespace {

// Used for both sides of the texture. As a power of two it makes 1 / 64 exact in a float, so 8 * t
// times 64 is 8 again and the cases below can name whole texels without rounding trouble.
constexpr int texture_size = 64;
constexpr ImU32 white = IM_COL32(255, 255, 255, 255);
// Dear ImGui's flat shapes all sample one white texel.
const ImVec2 white_texel{0.5f / texture_size, 0.5f / texture_size};

ImDrawVert vertex(float x, float y, float u, float v, ImU32 colour) {
    return {{x, y}, {u, v}, colour};
}

// A rectangle as Dear ImGui makes one: top left, clockwise.
void add_rectangle(std::vector<ImDrawVert>& vertices, std::vector<ImDrawIdx>& indices, ImVec2 from,
                   ImVec2 to, ImVec2 uv_from, ImVec2 uv_to, ImU32 colour) {
    // Taken before the corners are added, so the indices stay right when several shapes share the
    // same two vectors.
    const auto v = static_cast<ImDrawIdx>(vertices.size());
    vertices.push_back(vertex(from.x, from.y, uv_from.x, uv_from.y, colour));
    vertices.push_back(vertex(to.x, from.y, uv_to.x, uv_from.y, colour));
    vertices.push_back(vertex(to.x, to.y, uv_to.x, uv_to.y, colour));
    vertices.push_back(vertex(from.x, to.y, uv_from.x, uv_to.y, colour));
    // Both triangles share the diagonal from top left to bottom right. The order matters: the same
    // corners split along the other diagonal are not taken for a rectangle, as one of the cases
    // below checks.
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        indices.push_back(static_cast<ImDrawIdx>(v + corner));
    }
}

void add_flat(std::vector<ImDrawVert>& vertices, std::vector<ImDrawIdx>& indices, ImVec2 from,
              ImVec2 to, ImU32 colour) {
    // All four corners get the same texture coordinate, so there is nothing to interpolate and the
    // shape is one plain colour. That is what makes it a fill and not a copy.
    add_rectangle(vertices, indices, from, to, white_texel, white_texel, colour);
}

void add_triangle(std::vector<ImDrawVert>& vertices, std::vector<ImDrawIdx>& indices, ImVec2 a,
                  ImVec2 b, ImVec2 c, ImU32 colour) {
    for (const ImVec2 corner : {a, b, c}) {
        // The index is pushed before its vertex, while size() is still the position the vertex is
        // about to take.
        indices.push_back(static_cast<ImDrawIdx>(vertices.size()));
        vertices.push_back(vertex(corner.x, corner.y, white_texel.x, white_texel.y, colour));
    }
}

struct rectangle_case {
    const char* what;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    blit_rectangle::kind expected;
    // In texels, and compared for copies only; the other cases leave it zero.
    SDL_Rect source; // for a copy
};

std::vector<rectangle_case> rectangle_cases() {
    std::vector<rectangle_case> cases;
    const auto make = [&](const char* what, blit_rectangle::kind expected, SDL_Rect source,
                          auto build) {
        // Every case starts with empty vectors, so its six indices begin at the front, where the
        // test points rectangle_at.
        rectangle_case c{what, {}, {}, expected, source};
        build(c.vertices, c.indices);
        cases.push_back(std::move(c));
    };
    const float t = 1.0f / texture_size;
    // Texels 8 to 14 across and 4 to 14 down make a source of 6 by 10 at (8, 4). The half pixel in
    // the position has no part in it.
    make("a glyph: a copy of its texels", blit_rectangle::copy, {8, 4, 6, 10},
         [&](auto& v, auto& i) {
             add_rectangle(v, i, {10.5f, 3}, {16.5f, 13}, {8 * t, 4 * t}, {14 * t, 14 * t}, white);
         });
    // Each edge is cut down before the size is taken: 8.5 and 13.999 become 8 and 13, so 5 wide;
    // 4.75 and 13.9 become 4 and 13, so 9 high. The source is then smaller than the 6 by 10
    // rectangle on screen, and it is a copy all the same.
    make("a glyph's texels cut to whole ones, as SDL cuts them", blit_rectangle::copy, {8, 4, 5, 9},
         [&](auto& v, auto& i) {
             add_rectangle(v, i, {1, 1}, {7, 11}, {8.5f * t, 4.75f * t}, {13.999f * t, 13.9f * t},
                           white);
         });
    make("a flat shape: a fill", blit_rectangle::fill, {}, [&](auto& v, auto& i) {
        add_flat(v, i, {0, 0}, {40, 20}, IM_COL32(40, 40, 40, 255));
    });
    // These indices cover the same area as a flat fill would; only the split along the diagonal
    // from corner 1 to corner 3 differs.
    make("shared corners in another order: triangles", blit_rectangle::none, {},
         [&](auto& v, auto& i) {
             add_flat(v, i, {0, 0}, {40, 20}, white);
             i = {0, 1, 3, 1, 2, 3};
         });
    // Only the top right corner moves, to 40.5, while the bottom right stays at 40, so the right
    // edge is no longer upright.
    make("slanted: triangles", blit_rectangle::none, {}, [&](auto& v, auto& i) {
        add_flat(v, i, {0, 0}, {40, 20}, white);
        v[1].pos.x += 0.5f;
    });
    make("corners of two colours (an edge's fringe): triangles", blit_rectangle::none, {},
         [&](auto& v, auto& i) {
             add_flat(v, i, {0, 0}, {40, 20}, white);
             v[3].col = IM_COL32(255, 255, 255, 0);
         });
    // The texture coordinate runs backwards, from texel 16 to texel 8, while the position runs
    // forwards.
    make("mirrored texels: triangles", blit_rectangle::none, {}, [&](auto& v, auto& i) {
        add_rectangle(v, i, {0, 0}, {8, 8}, {16 * t, 0}, {8 * t, 8 * t}, white);
    });
    make("texels outside the texture: triangles", blit_rectangle::none, {}, [&](auto& v, auto& i) {
        add_rectangle(v, i, {0, 0}, {8, 8}, {0, 0}, {1.5f, 1}, white);
    });
    make("no width: triangles", blit_rectangle::none, {}, [&](auto& v, auto& i) {
        add_flat(v, i, {5, 0}, {5, 20}, white);
    });
    return cases;
}

TEST(RectanglesAsBlits, SixIndicesMakeACopyAFillOrNothing) {
    for (const rectangle_case& c : rectangle_cases()) {
        // The texture's size is passed along because the vertices hold coordinates from 0 to 1,
        // and the source rectangle is in texels.
        const blit_rectangle found =
            rectangle_at(c.vertices.data(), c.indices.data(), texture_size, texture_size);
        EXPECT_EQ(found.what, c.expected) << c.what;
        if (c.expected == blit_rectangle::copy) {
            EXPECT_EQ(found.source.x, c.source.x) << c.what;
            EXPECT_EQ(found.source.y, c.source.y) << c.what;
            EXPECT_EQ(found.source.w, c.source.w) << c.what;
            EXPECT_EQ(found.source.h, c.source.h) << c.what;
        }
    }
}

// The work-arounds reproduce SDL 2's own software renderer, and quillbox uses
// them there only: SDL 3 under sdl2-compat (2.x.50 on) draws its own way.
bool sdl2_own_renderer() {
    // Asks the library loaded at run time, not the headers: sdl2-compat takes SDL 2's place under
    // the same interface, so a compile-time version could not tell them apart.
    SDL_version linked{};
    SDL_GetVersion(&linked);
    return linked.major == 2 && linked.patch < 50;
}

// A software renderer over a surface of its own (no display needed), with a
// texture of varied texels and translucent edges, as a font atlas has.
struct canvas {
    static constexpr int width = 160, height = 120;
    // The order of these members matters: they are initialised as declared, and the renderer's
    // initialiser reads the surface.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Texture* texture = nullptr;

    canvas() {
        // After a failure the texture stays null, so the tests need to check only the texture to
        // know that the surface and the renderer exist too.
        if (!renderer) {
            return;
        }
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                    texture_size, texture_size);
        std::vector<std::uint32_t> texels(texture_size * texture_size);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            // The product is cut to its low 32 bits, which spreads the values over all four
            // components, alpha included, so copies have to blend.
            texels[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
        // The product for texel 0 is 0, fully transparent; left so, the flat shapes, which sample
        // this texel, would not show at all.
        texels[0] = 0xffffffffu; // the white texel
        SDL_UpdateTexture(texture, nullptr, texels.data(), texture_size * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    // The texture goes first, because destroying a renderer frees its textures as well, and the
    // surface last, because the renderer draws into it.
    ~canvas() {
        if (texture) {
            SDL_DestroyTexture(texture);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (surface) {
            SDL_FreeSurface(surface);
        }
    }
    // A copy would free the same three SDL objects a second time.
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;

    std::vector<std::uint32_t> pixels() const {
        // One run of width * height values is enough because rows of 32-bit pixels carry no
        // padding. SDL queues its drawing, so the renderer must be flushed before this is called,
        // or the pixels are old ones.
        const auto* first = static_cast<const std::uint32_t*>(surface->pixels);
        return {first, first + width * height};
    }
    void clear() {
        // The colour stays set in the renderer after the clear; the first test checks at its end
        // that drawing has put it back.
        SDL_SetRenderDrawColor(renderer, 20, 30, 40, 255);
        SDL_RenderClear(renderer);
    }
};

TEST(RectanglesAsBlits, ACommandLeavesThePixelsOfItsTriangles) {
    if (!sdl2_own_renderer()) {
        GTEST_SKIP() << "SDL 3 under sdl2-compat: quillbox draws its triangles as they are";
    }
    const float t = 1.0f / texture_size;
    const ImVec2 white_from{0, 0}, white_to{0, 0};
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    add_flat(vertices, indices, {0, 0}, {160, 120}, IM_COL32(30, 30, 30, 255));
    add_flat(vertices, indices, {4.5f, 6.25f}, {150.5f, 100.75f}, IM_COL32(60, 70, 80, 255));
    // Triangles stand between the rectangles, and many shapes are translucent, so drawing out of
    // order would change the pixels.
    add_triangle(vertices, indices, {10, 10}, {60, 12}, {30, 50}, IM_COL32(200, 10, 10, 180));
    for (int glyph = 0; glyph < 12; ++glyph) {
        // The left texel steps by 5 and starts over at 50: 0, 5, up to 45, then 0 and 5 again.
        // With 7 texels of width the furthest is 52, inside the texture, and each glyph is drawn
        // at its own size, 7 by 14.
        const float x = 8.5f + glyph * 11.25f, u = (glyph * 5 % 50) * t;
        add_rectangle(vertices, indices, {x, 20}, {x + 7, 34}, {u, 3 * t}, {u + 7 * t, 17 * t},
                      glyph % 4 == 3 ? IM_COL32(120, 200, 255, 255) : IM_COL32(255, 255, 255, 230));
    }
    add_flat(vertices, indices, {20.25f, 40.5f}, {90.75f, 70.25f}, IM_COL32(90, 160, 160, 89));
    // Mirrored texels, 20 back to 10: a rectangle that has to be drawn as triangles in the middle
    // of the others.
    add_rectangle(vertices, indices, {100, 40}, {110, 50}, {20 * t, 0}, {10 * t, 10 * t}, white);
    add_triangle(vertices, indices, {0, 119}, {159, 80}, {159, 119}, IM_COL32(0, 255, 0, 128));
    // Its coordinate is the very corner of texel 0, not the middle as for the other flat shapes,
    // and still samples white.
    add_rectangle(vertices, indices, {120, 60}, {150, 75}, white_from, white_to,
                  IM_COL32(255, 255, 0, 255));

    canvas as_triangles, as_blits;
    ASSERT_TRUE(as_triangles.texture && as_blits.texture) << SDL_GetError();
    for (canvas* c : {&as_triangles, &as_blits}) {
        c->clear();
        // Smaller than the canvas on every side, so the background rectangle is cut at all four
        // edges and both ways of drawing must respect the clip.
        const SDL_Rect clip{2, 3, 150, 110};
        SDL_RenderSetClipRect(c->renderer, &clip);
    }
    const ImDrawVert* first = vertices.data();
    // Position, colour and texture coordinate lie interleaved in one array, so each pointer starts
    // at its own field of the first vertex and steps by a whole ImDrawVert.
    SDL_RenderGeometryRaw(as_triangles.renderer, as_triangles.texture, &first->pos.x,
                          int(sizeof(ImDrawVert)), reinterpret_cast<const SDL_Color*>(&first->col),
                          int(sizeof(ImDrawVert)), &first->uv.x, int(sizeof(ImDrawVert)),
                          int(vertices.size()), indices.data(), int(indices.size()),
                          int(sizeof(ImDrawIdx)));
    rectangles_as_blits blits;
    blits.draw(as_blits.renderer, as_blits.texture, vertices.data(), int(vertices.size()),
               indices.data(), int(indices.size()));
    // Both queues have to be carried out before the surfaces are read.
    SDL_RenderFlush(as_triangles.renderer);
    SDL_RenderFlush(as_blits.renderer);
    const std::vector<std::uint32_t> expected = as_triangles.pixels(), drawn = as_blits.pixels();
    int differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        differing += expected[i] != drawn[i];
    }
    EXPECT_EQ(differing, 0);

    // What it found set is as it was.
    Uint8 r = 0, g = 0, b = 0, a = 0;
    // The glyphs were drawn with other colours and with an alpha of 230, so 255 throughout means
    // the texture's settings were restored.
    SDL_GetTextureColorMod(as_blits.texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(as_blits.texture, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 255, 255, 255}));
    // Starts as a mode that is not expected, so a call that fails and writes nothing cannot pass.
    SDL_BlendMode mode = SDL_BLENDMODE_ADD;
    SDL_GetRenderDrawBlendMode(as_blits.renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);
    SDL_GetRenderDrawColor(as_blits.renderer, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{20, 30, 40, 255}));
}

int pixels_apart(const canvas& first, const canvas& second) {
    // Reads the surfaces directly, so both renderers must have been flushed.
    const std::vector<std::uint32_t> one = first.pixels(), other = second.pixels();
    int apart = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        apart += one[i] != other[i];
    }
    return apart;
}

// A rounded rectangle filled as Dear ImGui fills a convex shape: a fan from
// its first corner, at fractional coordinates.
void add_rounded(std::vector<ImDrawVert>& vertices, std::vector<ImDrawIdx>& indices, ImVec2 from,
                 ImVec2 to, float radius, ImU32 colour) {
    const auto first = static_cast<ImDrawIdx>(vertices.size());
    // Clockwise from the top right, in step with the angles below. The radius may be at most half
    // the shorter side, or the centres would change places.
    const ImVec2 centres[] = {{to.x - radius, from.y + radius},
                              {to.x - radius, to.y - radius},
                              {from.x + radius, to.y - radius},
                              {from.x + radius, from.y + radius}};
    constexpr int steps = 6;
    for (int corner = 0; corner < 4; ++corner) {
        for (int step = 0; step <= steps; ++step) {
            // A quarter turn for each corner, starting straight up since y grows downwards: corner
            // 0 runs from -90 degrees, on the top edge, to 0, on the right edge. Both ends are
            // included, so a corner has 7 points and the shape 28.
            const float angle = (float(corner) - 1.0f + float(step) / steps) * 1.5707963f;
            vertices.push_back(vertex(centres[corner].x + radius * std::cos(angle),
                                      centres[corner].y + radius * std::sin(angle), white_texel.x,
                                      white_texel.y, colour));
        }
    }
    const auto count = static_cast<int>(vertices.size()) - first;
    // Each triangle joins the first point to two neighbours, which gives 26 triangles for 28
    // points.
    for (int i = 1; i + 1 < count; ++i) {
        for (const int corner : {0, i, i + 1}) {
            indices.push_back(static_cast<ImDrawIdx>(first + corner));
        }
    }
}

TEST(RectanglesAsBlits, RoundedShapesMadeIntoBandsLeaveThePixelsOfTheirFans) {
    if (!sdl2_own_renderer()) {
        GTEST_SKIP() << "SDL 3 under sdl2-compat: quillbox draws its bands as they are";
    }
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    // The second shape is translucent and overlaps the first, and the third lies on the second, so
    // the order of drawing shows. The third is 4.8 wide with a radius of 2, which leaves only 0.8
    // between its corners' centres.
    add_rounded(vertices, indices, {6.3f, 5.6f}, {151.7f, 60.2f}, 7.5f, IM_COL32(60, 70, 80, 255));
    add_rounded(vertices, indices, {20.5f, 50.25f}, {120.25f, 110.75f}, 11.0f,
                IM_COL32(90, 160, 160, 140));
    add_rounded(vertices, indices, {100.1f, 70.9f}, {104.9f, 100.2f}, 2.0f,
                IM_COL32(255, 255, 0, 255));
    // Both ways of banding must match the fans. Each pass takes new canvases, since the
    // translucent shape would darken or tint what an earlier pass left.
    for (const bool whole_pixels : {true, false}) {
        canvas as_fans, as_bands;
        ASSERT_TRUE(as_fans.texture && as_bands.texture) << SDL_GetError();
        as_fans.clear();
        as_bands.clear();
        const ImDrawVert* first = vertices.data();
        SDL_RenderGeometryRaw(
            as_fans.renderer, as_fans.texture, &first->pos.x, int(sizeof(ImDrawVert)),
            reinterpret_cast<const SDL_Color*>(&first->col), int(sizeof(ImDrawVert)), &first->uv.x,
            int(sizeof(ImDrawVert)), int(vertices.size()), indices.data(), int(indices.size()),
            int(sizeof(ImDrawIdx)));
        fans_as_bands bands;
        // Stops the test on failure, because the drawing below takes its vertices and indices from
        // this result.
        ASSERT_TRUE(bands.band(vertices.data(), int(vertices.size()), indices.data(),
                               int(indices.size()), whole_pixels));
        rectangles_as_blits blits;
        // The counts come from the bands as well, since they need not have as many vertices or
        // indices as the fans.
        blits.draw(as_bands.renderer, as_bands.texture, bands.vertices().data(),
                   int(bands.vertices().size()), bands.indices().data(),
                   int(bands.indices().size()));
        SDL_RenderFlush(as_fans.renderer);
        SDL_RenderFlush(as_bands.renderer);
        EXPECT_EQ(pixels_apart(as_fans, as_bands), 0) << "whole pixels: " << whole_pixels;
    }
}

} // namespace
} // namespace about::quillbox
