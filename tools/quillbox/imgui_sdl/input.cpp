/*
 * Turns SDL events into small input records in a queue, then once a frame moves into ImGuiIO as
 * many as that frame can show without losing a change. process_event fills the queue and remembers
 * the modifiers and held keys it last queued, so that repeats add nothing. new_frame drains the
 * queue through apply_inputs, ahead of ImGui::NewFrame. What does not fit stays in order for later
 * frames, and input_pending reports it.
 */
#include "imgui_sdl/input.h"

#include "imgui_sdl/imgui_compat.h"

#include <SDL.h>
#include <imgui.h>
#include <iterator>

namespace about::quillbox {
namespace imgui_input {
namespace {

// The result is a position in keys, not an ImGuiKey: it also indexes keys_down, keys_changed and,
// before key events, io.KeysDown. A key outside the table gives -1, which must not reach those
// arrays.
int key_index(SDL_Keycode code) {
    for (int i = 0; i < key_count; ++i) {
        if (keys[i].sdl == code) {
            return i;
        }
    }
    return -1;
}

// KMOD_CTRL and its like cover the left and the right key alike. Ctrl with Shift gives 1 | 2 = 3;
// Caps Lock and Num Lock are left out, so they never count as a change.
int modifiers(Uint16 mod) {
    return (mod & KMOD_CTRL ? mod_ctrl : 0) | (mod & KMOD_SHIFT ? mod_shift : 0) |
           (mod & KMOD_ALT ? mod_alt : 0) | (mod & KMOD_GUI ? mod_super : 0);
}

// SDL counts left, middle, right as 1, 2, 3, Dear ImGui left, right, middle as 0, 1, 2, so the
// number cannot just be shifted down. The result is later an array index and a shift count; -1
// makes process_event drop the event.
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

void apply(const input& item) {
    ImGuiIO& io = ImGui::GetIO();
#if QUILLBOX_IMGUI_KEY_EVENTS && QUILLBOX_IMGUI_MOUSE_EVENTS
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
#if QUILLBOX_IMGUI_MOD_FLAGS
        const ImGuiKey ctrl = ImGuiMod_Ctrl, shift = ImGuiMod_Shift, alt = ImGuiMod_Alt,
                       super = ImGuiMod_Super;
#else
        const ImGuiKey ctrl = ImGuiKey_ModCtrl, shift = ImGuiKey_ModShift, alt = ImGuiKey_ModAlt,
                       super = ImGuiKey_ModSuper;
#endif
        // All four are sent each time, so a modifier let go is reported as well. The masked bits
        // become a bool: 8 & mod_super is 8, hence true.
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
        // Added up, since several wheel inputs may share a frame; new_frame sets both sums to 0
        // before the queue is applied.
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

} // namespace

// Stops at the first input that would hide an earlier change in the same frame, and leaves it at
// the front. With all flags false at the start, the first input is always taken, so each call
// makes progress. A quick click is queued as move, press, move, release and takes four frames, one
// for each.
void apply_inputs(input_queue& queue) {
    bool pointer_moved = false, button_changed = false, mods_changed = false;
    // Kept per key, so different keys may change in one frame, while the press and release of one
    // key may not.
    bool keys_changed[key_count] = {};
    while (queue.size > 0) {
        const input& item = queue.front();
        // Wheel, text and focus inputs never end a frame by themselves. Nothing behind a blocked
        // input overtakes it, which keeps typing and clicks in order.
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

void map_keys([[maybe_unused]] ImGuiIO& io) {
#if !QUILLBOX_IMGUI_KEY_EVENTS
    // The value stored is the index that apply uses for io.KeysDown, so both must follow the order
    // of keys.
    for (int i = 0; i < key_count; ++i) {
        io.KeyMap[keys[i].imgui] = i;
    }
#endif
}

} // namespace imgui_input

bool imgui_sdl::process_event(const SDL_Event& event) {
    using namespace imgui_input;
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
        // Mouse positions come in window units: in a window 800 units and 1600 pixels wide, x =
        // 100 becomes 200.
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
        // The position goes ahead of the button, so that ImGui has the pointer in place a frame
        // before the press or release arrives.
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
        // Flipped amounts have the opposite sign; this turns them back before the change of axis
        // below.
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
        // Modifiers are queued before the key they come with: for a fast Ctrl+C, Ctrl and the
        // press of C share a frame and the release of C waits for the next.
        const int mods = modifiers(event.key.keysym.mod);
        if (mods != applied_mods) {
            item.kind = input::mods;
            item.which = mods;
            queue.push(item);
            applied_mods = mods;
        }
        const int index = key_index(event.key.keysym.sym);
        // Only a real change is queued. The key-down events SDL repeats while a key is held match
        // keys_down and add nothing.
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
            // While a button is held the last position stands, so a drag goes on outside the
            // window. Otherwise -FLT_MAX tells ImGui that there is no pointer.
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
                // With the record cleared, the next press of a key counts as a change again, and a
                // key event with Ctrl held queues the modifiers anew.
                std::fill(std::begin(keys_down), std::end(keys_down), false);
                applied_mods = 0;
            }
            return true;
        // Nothing to queue, but the window's look or size may have changed, so a frame is asked
        // for.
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

// True after new_frame when inputs were held back; they reach ImGui only if another frame follows.
bool imgui_sdl::input_pending() const {
    return input_->queue.size > 0;
}

} // namespace about::quillbox
