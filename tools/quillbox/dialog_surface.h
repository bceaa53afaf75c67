// The dialog's window and what draws into it: an OpenGL context when one can
// be had, SDL's own renderer when not (indirect GLX refused over ssh -X, a
// missing or broken driver), so that the window appears either way.
#pragma once

#include <SDL.h>
#include <imgui.h>

namespace about::quillbox {

struct dialog_surface {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;  // drawing with OpenGL
    SDL_Renderer* renderer = nullptr; // drawing with SDL's renderer
    bool backends_started = false;
};

// Makes the hidden, resizable window and starts Dear ImGui's backends for it
// (the ImGui context must exist). False when neither way works.
bool open_surface(dialog_surface& surface, const char* caption, int width, int height);

void begin_frame(const dialog_surface& surface);
// Draws what ImGui rendered over the backdrop colour and shows it.
void present_frame(const dialog_surface& surface, ImVec4 backdrop);

void close_surface(dialog_surface& surface);

} // namespace about::quillbox
