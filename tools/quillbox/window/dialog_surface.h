// The dialog's window and what draws into it: SDL's renderer, through
// quillbox's own link to Dear ImGui (imgui_sdl).
#pragma once

#include "imgui_sdl/imgui_sdl.h"

#include <SDL.h>
#include <imgui.h>
#include <memory>

namespace about::quillbox {

struct dialog_surface {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<imgui_sdl> imgui;
};

// Makes the hidden, resizable window and its renderer, and links ImGui to
// them (the ImGui context must exist, with its fonts). False when no
// renderer can draw into the window.
bool open_surface(dialog_surface& surface, const char* caption, int width, int height);

// The name of the renderer in use ("software", "opengl", ...).
const char* renderer_name(const dialog_surface& surface);

void begin_frame(const dialog_surface& surface);
// Draws what ImGui rendered over the backdrop colour and shows it.
void present_frame(const dialog_surface& surface, ImVec4 backdrop);

void close_surface(dialog_surface& surface);

} // namespace about::quillbox
