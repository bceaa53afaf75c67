#include "imgui_sdl/imgui_sdl.h"

#include "core/window_system.h"
#include "imgui_sdl/imgui_compat.h"
#include "imgui_sdl/input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace about::quillbox {
namespace {

// --- Textures ---------------------------------------------------------------

ImTextureID texture_id(SDL_Texture* texture) {
    return imgui_compat::to_texture_id(texture);
}

SDL_Texture* sdl_texture(ImTextureID id) {
    return imgui_compat::from_texture_id<SDL_Texture>(id);
}

// Dear ImGui's RGBA32 pixels are the bytes R, G, B, A in memory, which is
// what SDL calls RGBA32 on either byte order.
SDL_Texture* make_texture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// The time two clicks may stand apart and still count as one double click,
// as SDL counts its own clicks: SDL_MOUSE_DOUBLE_CLICK_TIME (milliseconds)
// where it is set, else SDL's 500 ms on X11 and Wayland, which keep no such
// setting of their own (Dear ImGui's 300 ms is shorter than any desktop's).
float double_click_seconds() {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    const int ms = hint && *hint ? std::atoi(hint) : 0;
    return float(ms > 0 ? ms : 500) / 1000.0f;
}

} // namespace

float pixels_per_unit(SDL_Window* window) {
    if (!window) {
        return 1.0f;
    }
    int width = 0, height = 0, pixels_wide = 0, pixels_high = 0;
    SDL_GetWindowSize(window, &width, &height);
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window, &pixels_wide, &pixels_high);
#else
    SDL_GL_GetDrawableSize(window, &pixels_wide, &pixels_high);
#endif
    if (width <= 0 || pixels_wide <= 0) {
        return 1.0f;
    }
    return float(pixels_wide) / float(width);
}

imgui_sdl::imgui_sdl(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer), input_(std::make_unique<input_state>()) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "quillbox";
    io.BackendRendererName = "quillbox-sdl-renderer";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    // render() draws each command from its VtxOffset on, so Dear ImGui may
    // begin a new command whenever a draw list's vertices would pass what
    // 16-bit indices reach (a window full of small glyphs does).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
#if QUILLBOX_IMGUI_TRICKLE_QUEUE
    // quillbox's own queue spreads inputs over frames already.
    io.ConfigInputTrickleEventQueue = false;
#endif
    imgui_input::map_keys(io);
    io.MouseDoubleClickTime = double_click_seconds();
#if QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    // Dear ImGui asks for textures as it needs them (glyphs of new sizes).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    ready_ = true;
#else
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    font_texture_ = make_texture(renderer_, width, height);
    if (!font_texture_) {
        return;
    }
    SDL_UpdateTexture(font_texture_, nullptr, pixels, width * 4);
    io.Fonts->SetTexID(texture_id(font_texture_));
    // The pixels live on in the texture.
    io.Fonts->ClearTexData();
    ready_ = true;
#endif
    last_frame_ = SDL_GetPerformanceCounter();
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // The rectangles drawn as copies and fills, and the bands cut at whole
    // pixels, reproduce what SDL 2's own software renderer draws; SDL 3 under
    // sdl2-compat draws triangles and rectangles its own way, and gets the
    // triangles as they are.
    SDL_version linked{};
    SDL_GetVersion(&linked);
    sdl2_software_ = software_ && !is_sdl2_compat(linked.major, linked.minor, linked.patch);
}

imgui_sdl::~imgui_sdl() {
    ImGuiIO& io = ImGui::GetIO();
#if QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        if (texture->RefCount == 1 && texture->TexID != ImTextureID_Invalid) {
            SDL_DestroyTexture(sdl_texture(texture->TexID));
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
        }
    }
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasTextures;
#else
    if (font_texture_) {
        io.Fonts->SetTexID(ImTextureID{});
        SDL_DestroyTexture(font_texture_);
    }
#endif
    for (SDL_Cursor* cursor : cursors_) {
        if (cursor) {
            SDL_FreeCursor(cursor);
        }
    }
    io.BackendFlags &=
        ~(ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset);
    io.BackendPlatformName = nullptr;
    io.BackendRendererName = nullptr;
}

void imgui_sdl::new_frame() {
    ImGuiIO& io = ImGui::GetIO();
    // ImGui works in the window's pixels (see pixels_per_unit).
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) {
        width = height = 0;
    }
    io.DisplaySize = {float(width), float(height)};
    io.DisplayFramebufferScale = {1.0f, 1.0f};
    // Frames come seldom, so the step can be long; ImGui wants it above 0.
    const Uint64 now = SDL_GetPerformanceCounter();
    io.DeltaTime = std::max(
        float(double(now - last_frame_) / double(SDL_GetPerformanceFrequency())), 1.0f / 1000.0f);
    last_frame_ = now;
#if !QUILLBOX_IMGUI_MOUSE_EVENTS
    io.MouseWheel = io.MouseWheelH = 0;
#endif
    imgui_input::apply_inputs(input_->queue);
}

void imgui_sdl::update_cursor() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) {
        return;
    }
    int wanted = ImGui::GetMouseCursor();
    if (wanted < 0 || wanted >= ImGuiMouseCursor_COUNT) {
        wanted = ImGuiMouseCursor_Arrow;
    }
    if (wanted == shown_cursor_) {
        return;
    }
    SDL_SystemCursor system = SDL_SYSTEM_CURSOR_ARROW;
    switch (wanted) {
    case ImGuiMouseCursor_TextInput:
        system = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case ImGuiMouseCursor_ResizeAll:
        system = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case ImGuiMouseCursor_ResizeNS:
        system = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case ImGuiMouseCursor_ResizeEW:
        system = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case ImGuiMouseCursor_ResizeNESW:
        system = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case ImGuiMouseCursor_ResizeNWSE:
        system = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case ImGuiMouseCursor_Hand:
        system = SDL_SYSTEM_CURSOR_HAND;
        break;
    case ImGuiMouseCursor_NotAllowed:
        system = SDL_SYSTEM_CURSOR_NO;
        break;
    default:
        break;
    }
    if (!cursors_[wanted]) {
        cursors_[wanted] = SDL_CreateSystemCursor(system);
    }
    if (cursors_[wanted]) {
        SDL_SetCursor(cursors_[wanted]);
    }
    shown_cursor_ = wanted;
}

void imgui_sdl::update_textures([[maybe_unused]] ImDrawData* data) {
#if QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    if (!data->Textures) {
        return;
    }
    for (ImTextureData* texture : *data->Textures) {
        switch (texture->Status) {
        case ImTextureStatus_WantCreate: {
            SDL_Texture* made = texture->Format == ImTextureFormat_RGBA32
                                    ? make_texture(renderer_, texture->Width, texture->Height)
                                    : nullptr;
            if (!made) {
                // Drawing without it trips Dear ImGui's own assertion, and
                // the text would be unreadable: the window is given up, as
                // when memory runs out while it is made.
                throw std::bad_alloc();
            }
            SDL_UpdateTexture(made, nullptr, texture->GetPixels(), texture->GetPitch());
            texture->SetTexID(texture_id(made));
            texture->SetStatus(ImTextureStatus_OK);
            break;
        }
        case ImTextureStatus_WantUpdates: {
            SDL_Texture* target = sdl_texture(texture->TexID);
            for (const ImTextureRect& r : texture->Updates) {
                const SDL_Rect rect{r.x, r.y, r.w, r.h};
                SDL_UpdateTexture(target, &rect, texture->GetPixelsAt(r.x, r.y),
                                  texture->GetPitch());
            }
            texture->SetStatus(ImTextureStatus_OK);
            break;
        }
        case ImTextureStatus_WantDestroy:
            if (texture->UnusedFrames > 0) {
                SDL_DestroyTexture(sdl_texture(texture->TexID));
                texture->SetTexID(ImTextureID_Invalid);
                texture->SetStatus(ImTextureStatus_Destroyed);
            }
            break;
        default:
            break;
        }
    }
#endif
}

namespace {

// SDL 2's software renderer overflows on coordinates far outside its target
// and crashes: a line of 20,000 characters puts the text field's shapes some
// 200,000 pixels out. Nothing there is seen, so each vertex is pulled in to a
// margin around the window; the shapes that reach so far are solid fills
// (glyphs are culled long before), whose visible part stays the same. The
// vertices are also moved to the window's own coordinates here.
void place_vertices(ImDrawData* data) {
    constexpr float margin = 1024.0f;
    const ImVec2 origin = data->DisplayPos;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
            vertex.pos.x =
                std::clamp(vertex.pos.x - origin.x, -margin, data->DisplaySize.x + margin);
            vertex.pos.y =
                std::clamp(vertex.pos.y - origin.y, -margin, data->DisplaySize.y + margin);
        }
    }
}

} // namespace

template <class Index>
void imgui_sdl::draw_triangles(SDL_Texture* texture, const ImDrawVert* vertices, int vertex_count,
                               const Index* indices, int index_count) {
    if (sdl2_software_) {
        blits_.draw(renderer_, texture, vertices, vertex_count, indices, index_count);
        return;
    }
    // ImDrawVert's colour is R, G, B, A in memory, as SDL_Color.
    SDL_RenderGeometryRaw(renderer_, texture, &vertices->pos.x, int(sizeof(ImDrawVert)),
                          reinterpret_cast<const SDL_Color*>(&vertices->col),
                          int(sizeof(ImDrawVert)), &vertices->uv.x, int(sizeof(ImDrawVert)),
                          vertex_count, indices, index_count, int(sizeof(Index)));
}

void imgui_sdl::render(ImDrawData* data) {
    update_cursor();
    if (!data || data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) {
        return;
    }
    update_textures(data);
    place_vertices(data);
    const ImVec2 scale = data->FramebufferScale;
    SDL_RenderSetScale(renderer_, scale.x, scale.y);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* list = data->CmdLists[i];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The dialog adds none; ImGui's own marker asks for nothing here.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            // In window coordinates, within the window.
            const float left = std::max(cmd.ClipRect.x - data->DisplayPos.x, 0.0f);
            const float top = std::max(cmd.ClipRect.y - data->DisplayPos.y, 0.0f);
            const float right = std::min(cmd.ClipRect.z - data->DisplayPos.x, data->DisplaySize.x);
            const float bottom = std::min(cmd.ClipRect.w - data->DisplayPos.y, data->DisplaySize.y);
            if (right <= left || bottom <= top || cmd.ElemCount == 0) {
                continue;
            }
            const SDL_Rect clip{int(std::floor(left)), int(std::floor(top)),
                                int(std::ceil(right) - std::floor(left)),
                                int(std::ceil(bottom) - std::floor(top))};
            SDL_RenderSetClipRect(renderer_, &clip);
            const ImDrawVert* first = vertices + cmd.VtxOffset;
            const int vertex_count = list->VtxBuffer.Size - int(cmd.VtxOffset);
            SDL_Texture* texture = sdl_texture(cmd.GetTexID());
            const ImDrawIdx* command_indices = indices + cmd.IdxOffset;
            const bool whole_pixels = sdl2_software_ && scale.x == 1.0f && scale.y == 1.0f;
            if (software_ && banded_.band(first, vertex_count, command_indices, int(cmd.ElemCount),
                                          whole_pixels)) {
                draw_triangles(texture, banded_.vertices().data(), int(banded_.vertices().size()),
                               banded_.indices().data(), int(banded_.indices().size()));
            } else {
                draw_triangles(texture, first, vertex_count, command_indices, int(cmd.ElemCount));
            }
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
}

} // namespace about::quillbox