// The input half of quillbox's link between SDL and Dear ImGui: SDL's
// events queued as Dear ImGui's inputs, and handed over a frame's worth at a
// time.
#pragma once

#include "imgui_sdl/imgui_compat.h"
#include "imgui_sdl/imgui_sdl.h"

#include <SDL.h>
#include <imgui.h>
#include <iterator>

namespace about::quillbox {
namespace imgui_input {

// The keys a dialog of text uses: moving and selecting in it, copying from
// it, and the buttons.
struct key_name {
    SDL_Keycode sdl;
    ImGuiKey imgui;
};
inline constexpr key_name keys[] = {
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
#if QUILLBOX_IMGUI_KEY_EVENTS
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
inline constexpr int key_count = int(std::size(keys));

// The modifiers as one set of bits: Ctrl, Shift, Alt, Super.
inline constexpr int mod_ctrl = 1, mod_shift = 2, mod_alt = 4, mod_super = 8;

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

// Hands ImGui the queued inputs that fit in one frame.
void apply_inputs(input_queue& queue);

// Before Dear ImGui takes key events: where in io.KeysDown each key goes.
void map_keys(ImGuiIO& io);

} // namespace imgui_input

struct imgui_sdl::input_state {
    imgui_input::input_queue queue;
    int mods = 0;                                // the modifiers last queued
    bool keys_down[imgui_input::key_count] = {}; // as last queued
};

} // namespace about::quillbox
