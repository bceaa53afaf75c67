#include "imgui_sdl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace about::quillbox {
namespace {

// --- Textures ---------------------------------------------------------------

// ImTextureID is a pointer up to 1.91.3 and a 64-bit number since.
template <class Id>
Id to_id(SDL_Texture* texture) {
    if constexpr (std::is_pointer_v<Id>) {
        return static_cast<Id>(texture);
    } else {
        return static_cast<Id>(reinterpret_cast<std::uintptr_t>(texture));
    }
}

template <class Id>
SDL_Texture* from_id(Id id) {
    if constexpr (std::is_pointer_v<Id>) {
        return static_cast<SDL_Texture*>(id);
    } else {
        return reinterpret_cast<SDL_Texture*>(static_cast<std::uintptr_t>(id));
    }
}

ImTextureID texture_id(SDL_Texture* texture) {
    return to_id<ImTextureID>(texture);
}

SDL_Texture* sdl_texture(ImTextureID id) {
    return from_id(id);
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

// --- Input ------------------------------------------------------------------

// The keys a dialog of text uses: moving and selecting in it, copying from
// it, and the buttons.
struct key_name {
    SDL_Keycode sdl;
    ImGuiKey imgui;
};
constexpr key_name keys[] = {
    {SDLK_TAB, ImGuiKey_Tab},
    {SDLK_LEFT, ImGuiKey_LeftArrow},
    {SDLK_RIGHT, ImGuiKey_RightArrow},
    {SDLK_UP, ImGuiKey_UpArrow},
    {SDLK_DOWN, ImGuiKey_DownArrow},
    {SDLK_PAGEUP, ImGuiKey_PageUp},
    {SDLK_PAGEDOWN, ImGuiKey_PageDown},
    {SDLK_HOME, ImGuiKey_Home},
    {SDLK_END, ImGuiKey_End},
    {SDLK_INSERT, ImGuiKey_Insert},
    {SDLK_DELETE, ImGuiKey_Delete},
    {SDLK_BACKSPACE, ImGuiKey_Backspace},
    {SDLK_SPACE, ImGuiKey_Space},
    {SDLK_RETURN, ImGuiKey_Enter},
    {SDLK_ESCAPE, ImGuiKey_Escape},
#if IMGUI_VERSION_NUM >= 18700
    {SDLK_KP_ENTER, ImGuiKey_KeypadEnter},
#else
    {SDLK_KP_ENTER, ImGuiKey_KeyPadEnter},
#endif
    {SDLK_a, ImGuiKey_A},
    {SDLK_c, ImGuiKey_C},
    {SDLK_v, ImGuiKey_V},
    {SDLK_x, ImGuiKey_X},
    {SDLK_y, ImGuiKey_Y},
    {SDLK_z, ImGuiKey_Z},
};
constexpr int key_count = int(std::size(keys));

int key_index(SDL_Keycode code) {
    for (int i = 0; i < key_count; ++i) {
        if (keys[i].sdl == code) {
            return i;
        }
    }
    return -1;
}

// The modifiers as one set of bits: Ctrl, Shift, Alt, Super.
constexpr int mod_ctrl = 1, mod_shift = 2, mod_alt = 4, mod_super = 8;

int modifiers(Uint16 mod) {
    return (mod & KMOD_CTRL ? mod_ctrl : 0) | (mod & KMOD_SHIFT ? mod_shift : 0) |
           (mod & KMOD_ALT ? mod_alt : 0) | (mod & KMOD_GUI ? mod_super : 0);
}

int imgui_button(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return ImGuiMouseButton_Left;
    case SDL_BUTTON_RIGHT:
        return ImGuiMouseButton_Right;
    case SDL_BUTTON_MIDDLE:
        return ImGuiMouseButton_Middle;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

// What one SDL event tells ImGui. A frame takes several of them, but never
// two changes of the same key, and a button changes in a frame of its own,
// apart from pointer moves: a click, a drag or a key stroke that came in one
// piece is still seen by ImGui as it happened (the press, where it happened,
// the moves while held, the release).
struct input {
    enum kind_t { pointer, button, wheel, key, mods, text, focus } kind;
    float x = 0, y = 0; // pointer position, wheel amounts
    int which = 0;      // button, key index, or modifier bits
    bool down = false;  // button or key down, focus gained
    char chars[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
};

// The inputs not yet handed to ImGui, oldest first; a flood drops the oldest.
struct input_queue {
    input items[256];
    int head = 0, size = 0;
    void push(const input& item) {
        if (size == int(std::size(items))) {
            head = (head + 1) % int(std::size(items));
            --size;
        }
        items[(head + size) % int(std::size(items))] = item;
        ++size;
    }
    const input& front() const { return items[head]; }
    void pop() {
        head = (head + 1) % int(std::size(items));
        --size;
    }
};

void apply(const input& item) {
    ImGuiIO& io = ImGui::GetIO();
#if IMGUI_VERSION_NUM >= 18700
    switch (item.kind) {
    case input::pointer:
        io.AddMousePosEvent(item.x, item.y);
        break;
    case input::button:
        io.AddMouseButtonEvent(item.which, item.down);
        break;
    case input::wheel:
        io.AddMouseWheelEvent(item.x, item.y);
        break;
    case input::key:
        io.AddKeyEvent(keys[item.which].imgui, item.down);
        break;
    case input::mods: {
#if IMGUI_VERSION_NUM >= 18900
        const ImGuiKey ctrl = ImGuiMod_Ctrl, shift = ImGuiMod_Shift, alt = ImGuiMod_Alt,
                       super = ImGuiMod_Super;
#else
        const ImGuiKey ctrl = ImGuiKey_ModCtrl, shift = ImGuiKey_ModShift, alt = ImGuiKey_ModAlt,
                       super = ImGuiKey_ModSuper;
#endif
        io.AddKeyEvent(ctrl, item.which & mod_ctrl);
        io.AddKeyEvent(shift, item.which & mod_shift);
        io.AddKeyEvent(alt, item.which & mod_alt);
        io.AddKeyEvent(super, item.which & mod_super);
        break;
    }
    case input::text:
        io.AddInputCharactersUTF8(item.chars);
        break;
    case input::focus:
        io.AddFocusEvent(item.down);
        break;
    }
#else
    // Before 1.87 ImGui reads the state itself, and keys through KeyMap.
    switch (item.kind) {
    case input::pointer:
        io.MousePos = {item.x, item.y};
        break;
    case input::button:
        io.MouseDown[item.which] = item.down;
        break;
    case input::wheel:
        io.MouseWheelH += item.x;
        io.MouseWheel += item.y;
        break;
    case input::key:
        io.KeysDown[item.which] = item.down;
        break;
    case input::mods:
        io.KeyCtrl = item.which & mod_ctrl;
        io.KeyShift = item.which & mod_shift;
        io.KeyAlt = item.which & mod_alt;
        io.KeySuper = item.which & mod_super;
        break;
    case input::text:
        io.AddInputCharactersUTF8(item.chars);
        break;
    case input::focus:
        io.AddFocusEvent(item.down);
        break;
    }
#endif
}

// Hands ImGui the queued inputs that fit in one frame.
void apply_inputs(input_queue& queue) {
    bool pointer_moved = false, button_changed = false, mods_changed = false;
    bool keys_changed[key_count] = {};
    while (queue.size > 0) {
        const input& item = queue.front();
        if ((item.kind == input::pointer && button_changed) ||
            (item.kind == input::button && (button_changed || pointer_moved)) ||
            (item.kind == input::key && keys_changed[item.which]) ||
            (item.kind == input::mods && mods_changed)) {
            break;
        }
        pointer_moved |= item.kind == input::pointer;
        button_changed |= item.kind == input::button;
        mods_changed |= item.kind == input::mods;
        if (item.kind == input::key) {
            keys_changed[item.which] = true;
        }
        apply(item);
        queue.pop();
    }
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

struct imgui_sdl::input_state {
    input_queue queue;
    int mods = 0;                   // the modifiers last queued
    bool keys_down[key_count] = {}; // as last queued
};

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
#if IMGUI_VERSION_NUM >= 18700
    // The queue above spreads inputs over frames already.
    io.ConfigInputTrickleEventQueue = false;
#else
    for (int i = 0; i < key_count; ++i) {
        io.KeyMap[keys[i].imgui] = i;
    }
#endif
#if IMGUI_VERSION_NUM >= 19200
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
}

imgui_sdl::~imgui_sdl() {
    ImGuiIO& io = ImGui::GetIO();
#if IMGUI_VERSION_NUM >= 19200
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
    io.BackendFlags &= ~ImGuiBackendFlags_HasMouseCursors;
    io.BackendPlatformName = nullptr;
    io.BackendRendererName = nullptr;
}

bool imgui_sdl::process_event(const SDL_Event& event) {
    // Input that SDL could not tie to a window (0: no window had the pointer
    // or the keys yet, as when the pointer is already inside as the window
    // appears, seen with SDL 3 under sdl2-compat) is ours too: the dialog has
    // one window of its own.
    const Uint32 id = SDL_GetWindowID(window_);
    const auto ours = [id](Uint32 window) { return window == id || window == 0; };
    input_queue& queue = input_->queue;
    int& applied_mods = input_->mods;
    bool(&keys_down)[key_count] = input_->keys_down;
    input item{};
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (!ours(event.motion.windowID)) {
            return false;
        }
        item.kind = input::pointer;
        item.x = float(event.motion.x) * pixels_per_unit(window_);
        item.y = float(event.motion.y) * pixels_per_unit(window_);
        queue.push(item);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!ours(event.button.windowID)) {
            return false;
        }
        const int button = imgui_button(event.button.button);
        if (button < 0) {
            return false;
        }
        item.kind = input::pointer;
        item.x = float(event.button.x) * pixels_per_unit(window_);
        item.y = float(event.button.y) * pixels_per_unit(window_);
        queue.push(item);
        item.kind = input::button;
        item.which = button;
        item.down = event.type == SDL_MOUSEBUTTONDOWN;
        queue.push(item);
        // Held, the pointer is followed outside the window too (selecting).
        buttons_held_ = item.down ? buttons_held_ | (1 << button) : buttons_held_ & ~(1 << button);
        SDL_CaptureMouse(buttons_held_ != 0 ? SDL_TRUE : SDL_FALSE);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (!ours(event.wheel.windowID)) {
            return false;
        }
#if SDL_VERSION_ATLEAST(2, 0, 18)
        float x = event.wheel.preciseX, y = event.wheel.preciseY;
#else
        float x = float(event.wheel.x), y = float(event.wheel.y);
#endif
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            x = -x;
            y = -y;
        }
        item.kind = input::wheel;
        item.x = -x; // SDL counts to the right, ImGui to the left
        item.y = y;
        queue.push(item);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (!ours(event.key.windowID)) {
            return false;
        }
        const int mods = modifiers(event.key.keysym.mod);
        if (mods != applied_mods) {
            item.kind = input::mods;
            item.which = mods;
            queue.push(item);
            applied_mods = mods;
        }
        const int index = key_index(event.key.keysym.sym);
        if (index >= 0 && keys_down[index] != (event.type == SDL_KEYDOWN)) {
            keys_down[index] = event.type == SDL_KEYDOWN;
            item.kind = input::key;
            item.which = index;
            item.down = keys_down[index];
            queue.push(item);
        }
        return true;
    }
    case SDL_TEXTINPUT:
        if (!ours(event.text.windowID)) {
            return false;
        }
        item.kind = input::text;
        std::copy(std::begin(event.text.text), std::end(event.text.text), item.chars);
        item.chars[sizeof item.chars - 1] = '\0';
        queue.push(item);
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id) {
            return false;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
            if (buttons_held_ == 0) {
                item.kind = input::pointer;
                item.x = item.y = -FLT_MAX;
                queue.push(item);
            }
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            item.kind = input::focus;
            item.down = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            queue.push(item);
            if (!item.down) { // keys released elsewhere are not reported
                std::fill(std::begin(keys_down), std::end(keys_down), false);
                applied_mods = 0;
            }
            return true;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_ENTER:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

bool imgui_sdl::input_pending() const {
    return input_->queue.size > 0;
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
#if IMGUI_VERSION_NUM < 18700
    io.MouseWheel = io.MouseWheelH = 0;
#endif
    apply_inputs(input_->queue);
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
#if IMGUI_VERSION_NUM >= 19200
    if (!data->Textures)
        return;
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

// SDL 2's software renderer overflows on coordinates far outside its target
// and crashes: a line of 20,000 characters puts the text field's shapes some
// 200,000 pixels out. Nothing there is seen, so each vertex is pulled in to a
// margin around the window; the shapes that reach so far are solid fills
// (glyphs are culled long before), whose visible part stays the same. The
// vertices are also moved to the window's own coordinates here.
static void place_vertices(ImDrawData* data) {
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

namespace {

// SDL 2's software renderer draws each blended triangle through a surface of
// its own as large as the triangle's bounding box. ImGui fills a rounded
// rectangle as a fan from one corner: slivers that each span the whole
// shape, so the text field's frame alone cost some 8 ms a frame. Such a fan
// (a convex polygon of one colour) is drawn instead as the horizontal bands
// between its corners' heights: a few thin bands at the rounded corners and
// one large one between them, each two triangles with a box no larger than
// the band. The pixels covered are the same.
struct fan_run {
    int first, count; // of the triangles, in the command's indices
};

bool same_paint(const ImDrawVert& a, const ImDrawVert& b) {
    return a.col == b.col && a.uv.x == b.uv.x && a.uv.y == b.uv.y;
}

// The length of the fan that starts with triangle t (at least 1).
int fan_length(const ImDrawVert* v, const ImDrawIdx* idx, int t, int triangles) {
    const ImDrawIdx* head = idx + 3 * t;
    if (!same_paint(v[head[1]], v[head[0]]) || !same_paint(v[head[2]], v[head[0]])) {
        return 1;
    }
    int n = 1;
    while (t + n < triangles) {
        const ImDrawIdx* next = idx + 3 * (t + n);
        const ImDrawIdx* prev = next - 3;
        if (next[0] != idx[3 * t] || next[1] != prev[2] || !same_paint(v[next[2]], v[idx[3 * t]]) ||
            !same_paint(v[next[1]], v[idx[3 * t]])) {
            break;
        }
        ++n;
    }
    return n;
}

bool convex(const std::vector<ImVec2>& polygon) {
    int sign = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImVec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()],
                     c = polygon[(i + 2) % polygon.size()];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign) {
            return false;
        }
        if (s != 0) {
            sign = s;
        }
    }
    return true;
}

// The polygon's left and right ends at height y (within its extent).
void span_at(const std::vector<ImVec2>& polygon, float y, float& left, float& right) {
    left = FLT_MAX;
    right = -FLT_MAX;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImVec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) {
            continue;
        }
        float x;
        if (a.y == b.y) {
            left = std::min({left, a.x, b.x});
            right = std::max({right, a.x, b.x});
            continue;
        }
        x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
}

} // namespace

bool imgui_sdl::draw_banded(SDL_Texture* texture, const ImDrawVert* vertices, int vertex_count,
                            const ImDrawIdx* indices, int index_count) {
    const int triangles = index_count / 3;
    bool any = false;
    for (int t = 0; t < triangles && !any;) {
        const int n = fan_length(vertices, indices, t, triangles);
        any = n >= 4;
        t += n;
    }
    if (!any) {
        return false;
    }
    banded_vertices_.assign(vertices, vertices + vertex_count);
    banded_indices_.clear();
    std::vector<ImVec2> polygon;
    std::vector<float> heights;
    std::vector<int> second_halves;
    for (int t = 0; t < triangles;) {
        const int n = fan_length(vertices, indices, t, triangles);
        const ImDrawIdx* fan = indices + 3 * t;
        if (n < 4) {
            banded_indices_.insert(banded_indices_.end(), fan, fan + 3 * n);
            t += n;
            continue;
        }
        polygon.clear();
        polygon.push_back(vertices[fan[0]].pos);
        for (int i = 0; i < n; ++i) {
            polygon.push_back(vertices[fan[3 * i + 1]].pos);
        }
        polygon.push_back(vertices[fan[3 * (n - 1) + 2]].pos);
        if (!convex(polygon)) {
            banded_indices_.insert(banded_indices_.end(), fan, fan + 3 * n);
            t += n;
            continue;
        }
        heights.clear();
        for (const ImVec2& p : polygon) {
            heights.push_back(p.y);
        }
        std::sort(heights.begin(), heights.end());
        heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
        ImDrawVert paint = vertices[fan[0]];
        for (std::size_t h = 0; h + 1 < heights.size(); ++h) {
            float top_left, top_right, bottom_left, bottom_right;
            span_at(polygon, heights[h], top_left, top_right);
            span_at(polygon, heights[h + 1], bottom_left, bottom_right);
            float top = heights[h], bottom = heights[h + 1];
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
            const int base = int(banded_vertices_.size());
            for (const ImVec2 corner :
                 {ImVec2{top_left, top}, ImVec2{top_right, top}, ImVec2{bottom_right, bottom},
                  ImVec2{bottom_left, bottom}}) {
                paint.pos = corner;
                banded_vertices_.push_back(paint);
            }
            if (rectangle) {
                banded_indices_.insert(banded_indices_.end(),
                                       {base, base + 1, base + 2, base, base + 2, base + 3});
                continue;
            }
            banded_indices_.insert(banded_indices_.end(), {base, base + 1, base + 2});
            second_halves.insert(second_halves.end(), {base, base + 2, base + 3});
        }
        // The slanted bands' second triangles after all the first ones: side
        // by side, SDL might take a band for a rectangle.
        banded_indices_.insert(banded_indices_.end(), second_halves.begin(), second_halves.end());
        second_halves.clear();
        t += n;
    }
    const ImDrawVert* first = banded_vertices_.data();
    SDL_RenderGeometryRaw(renderer_, texture, &first->pos.x, int(sizeof(ImDrawVert)),
                          reinterpret_cast<const SDL_Color*>(&first->col), int(sizeof(ImDrawVert)),
                          &first->uv.x, int(sizeof(ImDrawVert)), int(banded_vertices_.size()),
                          banded_indices_.data(), int(banded_indices_.size()), int(sizeof(int)));
    return true;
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
            if (software_ && draw_banded(texture, first, vertex_count, indices + cmd.IdxOffset,
                                         int(cmd.ElemCount))) {
                continue;
            }
            // ImDrawVert's colour is R, G, B, A in memory, as SDL_Color.
            SDL_RenderGeometryRaw(renderer_, texture, &first->pos.x, int(sizeof(ImDrawVert)),
                                  reinterpret_cast<const SDL_Color*>(&first->col),
                                  int(sizeof(ImDrawVert)), &first->uv.x, int(sizeof(ImDrawVert)),
                                  vertex_count, indices + cmd.IdxOffset, int(cmd.ElemCount),
                                  int(sizeof(ImDrawIdx)));
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
}

} // namespace about::quillbox
