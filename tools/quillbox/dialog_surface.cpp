#include "dialog_surface.h"

#include <SDL_opengl.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <fcntl.h>
#include <unistd.h>

namespace about::quillbox {
namespace {

constexpr Uint32 common_flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;

// Context versions to try, newest first; Mesa's software renderer gives 3.2
// core or better, an old driver may give only 2.1.
struct gl_profile {
    int major, minor, profile;
    const char* glsl;
};
constexpr gl_profile gl_profiles[] = {
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150"},
    {3, 0, 0, "#version 130"},
    {2, 1, 0, "#version 120"},
};

// Hidden until it knows its parent: window managers read that when it maps.
SDL_Window* make_window(const char* caption, int width, int height, Uint32 flags) {
    return SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            common_flags | flags);
}

bool open_with_opengl(dialog_surface& s, const char* caption, int width, int height) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    s.window = make_window(caption, width, height, SDL_WINDOW_OPENGL);
    if (!s.window)
        return false;
    const char* glsl = nullptr;
    for (const auto& p : gl_profiles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        s.context = SDL_GL_CreateContext(s.window);
        if (s.context) {
            glsl = p.glsl;
            break;
        }
    }
    if (!s.context || SDL_GL_MakeCurrent(s.window, s.context) != 0)
        return false;
    SDL_GL_SetSwapInterval(1);
    if (!ImGui_ImplSDL2_InitForOpenGL(s.window, s.context))
        return false;
    if (!ImGui_ImplOpenGL3_Init(glsl)) {
        ImGui_ImplSDL2_Shutdown();
        return false;
    }
    s.backends_started = true;
    return true;
}

// Mesa writes "libGL error: failed to load driver" and the like to standard
// error itself when it cannot give a context, even with LIBGL_DEBUG=quiet.
// The dialog then draws without GL, so those lines would only alarm: while
// the window is made standard error points at /dev/null. A closed one stays
// closed.
class quiet_standard_error {
  public:
    quiet_standard_error() {
        if (::fcntl(STDERR_FILENO, F_GETFD) == -1)
            return;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (null >= 0 && saved_ >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~quiet_standard_error() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    quiet_standard_error(const quiet_standard_error&) = delete;
    quiet_standard_error& operator=(const quiet_standard_error&) = delete;

  private:
    int saved_ = -1;
};

bool open_with_renderer(dialog_surface& s, const char* caption, int width, int height) {
    s.window = make_window(caption, width, height, 0);
    if (!s.window)
        return false;
    // The software renderer: the accelerated ones would go through the GL
    // that just failed.
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer)
        return false;
    if (!ImGui_ImplSDL2_InitForSDLRenderer(s.window))
        return false;
    if (!ImGui_ImplSDLRenderer_Init(s.renderer)) {
        ImGui_ImplSDL2_Shutdown();
        return false;
    }
    s.backends_started = true;
    return true;
}

// SDL 2's own renderer overflows on coordinates far outside its target and
// crashes: a line of 20,000 characters puts the text field's shapes some
// 200,000 pixels out. Nothing there is seen, so each vertex is pulled in to a
// margin around the window; the shapes that reach so far are solid fills
// (glyphs are culled long before), whose visible part stays the same.
void keep_vertices_near_the_window(ImDrawData* data) {
    constexpr float margin = 1024.0f;
    const ImVec2 low{data->DisplayPos.x - margin, data->DisplayPos.y - margin};
    const ImVec2 high{data->DisplayPos.x + data->DisplaySize.x + margin,
                      data->DisplayPos.y + data->DisplaySize.y + margin};
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
            vertex.pos.x = std::clamp(vertex.pos.x, low.x, high.x);
            vertex.pos.y = std::clamp(vertex.pos.y, low.y, high.y);
        }
    }
}

} // namespace

bool open_surface(dialog_surface& surface, const char* caption, int width, int height) {
    const quiet_standard_error quiet;
    if (open_with_opengl(surface, caption, width, height))
        return true;
    close_surface(surface);
    if (open_with_renderer(surface, caption, width, height))
        return true;
    close_surface(surface);
    return false;
}

void begin_frame(const dialog_surface& surface) {
    if (surface.renderer)
        ImGui_ImplSDLRenderer_NewFrame();
    else
        ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
}

void present_frame(const dialog_surface& surface, ImVec4 backdrop) {
    const auto channel = [](float v) { return Uint8(v * 255.0f + 0.5f); };
    if (surface.renderer) {
        SDL_SetRenderDrawColor(surface.renderer, channel(backdrop.x), channel(backdrop.y),
                               channel(backdrop.z), 255);
        SDL_RenderClear(surface.renderer);
        keep_vertices_near_the_window(ImGui::GetDrawData());
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(surface.renderer);
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, int(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               int(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(backdrop.x, backdrop.y, backdrop.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(surface.window);
}

void close_surface(dialog_surface& surface) {
    if (surface.backends_started) {
        if (surface.renderer)
            ImGui_ImplSDLRenderer_Shutdown();
        else
            ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    if (surface.renderer)
        SDL_DestroyRenderer(surface.renderer);
    if (surface.context)
        SDL_GL_DeleteContext(surface.context);
    if (surface.window)
        SDL_DestroyWindow(surface.window);
    surface = {};
}

} // namespace about::quillbox
