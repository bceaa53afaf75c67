// The Dear ImGui versions quillbox builds against (1.86 to 1.92), their
// differences named once: the rest of quillbox asks these names, never the
// version number.
#pragma once

#include <cstdint>
#include <imgui.h>
#include <type_traits>

#if IMGUI_VERSION_NUM < 18600
#error "quillbox needs Dear ImGui 1.86 or later"
#endif

// 1.87: keys are handed over as events (io.AddKeyEvent, ImGuiKey_ names of
// their own, ImGuiKey_KeypadEnter); before, as io.KeysDown through io.KeyMap.
#define QUILLBOX_IMGUI_KEY_EVENTS (IMGUI_VERSION_NUM >= 18700)
// 1.87: the pointer, its buttons and the wheel as events too; before, the
// backend writes io.MousePos and io.MouseDown and clears the wheel each frame.
#define QUILLBOX_IMGUI_MOUSE_EVENTS (IMGUI_VERSION_NUM >= 18700)
// 1.87: Dear ImGui can spread queued events over frames itself
// (io.ConfigInputTrickleEventQueue); quillbox's own queue does it instead.
#define QUILLBOX_IMGUI_TRICKLE_QUEUE (IMGUI_VERSION_NUM >= 18700)
// 1.89: the modifiers are ImGuiMod_ flags; from 1.87 to 1.88 they were
// ImGuiKey_Mod keys; before, io.KeyCtrl and its kin.
#define QUILLBOX_IMGUI_MOD_FLAGS (IMGUI_VERSION_NUM >= 18900)
// 1.89.4: an item leaves Tab's order with PushTabStop(false); before, with
// PushAllowKeyboardFocus(false).
#define QUILLBOX_IMGUI_TAB_STOP (IMGUI_VERSION_NUM >= 18940)
// 1.91.1: the clipboard hook is the platform's (platform_io.Platform_
// SetClipboardTextFn, with Platform_ClipboardUserData); before, io's.
#define QUILLBOX_IMGUI_PLATFORM_CLIPBOARD (IMGUI_VERSION_NUM >= 19110)
// 1.92: the renderer makes and updates the textures Dear ImGui asks for as it
// goes (glyphs of new sizes included; ImGuiBackendFlags_RendererHasTextures),
// and a font's size is its LegacySize; before, one font atlas built before
// the first frame, and FontSize.
#define QUILLBOX_IMGUI_DYNAMIC_TEXTURES (IMGUI_VERSION_NUM >= 19200)

namespace about::quillbox::imgui_compat {

// 1.91.4: ImTextureID is a 64-bit number; before, a pointer.
inline constexpr bool texture_id_is_pointer = std::is_pointer_v<ImTextureID>;

// (Id stays a parameter, so that only the branch for its type is compiled.)
template <class Pointer, class Id = ImTextureID>
Id to_texture_id(Pointer* pointer) {
    if constexpr (std::is_pointer_v<Id>) {
        return static_cast<Id>(pointer);
    } else {
        return static_cast<Id>(reinterpret_cast<std::uintptr_t>(pointer));
    }
}

template <class Pointer, class Id = ImTextureID>
Pointer* from_texture_id(Id id) {
    if constexpr (std::is_pointer_v<Id>) {
        return static_cast<Pointer*>(id);
    } else {
        return reinterpret_cast<Pointer*>(static_cast<std::uintptr_t>(id));
    }
}

// The keypad's Enter key.
#if QUILLBOX_IMGUI_KEY_EVENTS
inline constexpr ImGuiKey keypad_enter = ImGuiKey_KeypadEnter;
#else
inline constexpr ImGuiKey keypad_enter = ImGuiKey_KeyPadEnter;
#endif

// Whether a key went down in this frame (again, while held).
inline bool key_pressed(ImGuiKey key) {
#if QUILLBOX_IMGUI_KEY_EVENTS
    return ImGui::IsKeyPressed(key);
#else
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key));
#endif
}

// The items submitted in between are no stops of Tab's.
inline void push_no_tab_stop() {
#if QUILLBOX_IMGUI_TAB_STOP
    ImGui::PushTabStop(false);
#else
    ImGui::PushAllowKeyboardFocus(false);
#endif
}

inline void pop_no_tab_stop() {
#if QUILLBOX_IMGUI_TAB_STOP
    ImGui::PopTabStop();
#else
    ImGui::PopAllowKeyboardFocus();
#endif
}

// The size the font was added at.
inline float font_size(const ImFont& font) {
#if QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    return font.LegacySize;
#else
    return font.FontSize;
#endif
}

// What Dear ImGui copies (Ctrl+C in a text field) goes to `copy`, with `data`.
template <void (*copy)(void* data, const char* text)>
void set_clipboard_hook(void* data) {
#if QUILLBOX_IMGUI_PLATFORM_CLIPBOARD
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    platform.Platform_ClipboardUserData = data;
    platform.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
        copy(ImGui::GetPlatformIO().Platform_ClipboardUserData, text);
    };
#else
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = data;
    io.SetClipboardTextFn = [](void* user_data, const char* text) { copy(user_data, text); };
#endif
}

} // namespace about::quillbox::imgui_compat
