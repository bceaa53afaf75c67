// bare_window: the least a dialog window of SDL's takes, the floor under
// quillbox's start to its first frame: SDL's video start, a hidden window of
// the dialog's usual size, SDL's software renderer (quillbox's own choice
// under Xvfb and llvmpipe), the window shown and two frames of one colour.
// It ends once the second frame is shown. bench/startup-figures preloads
// libbench_quillbox_stages.so into it as into quillbox, so that both print
// the same stages.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 384,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // As quillbox: the pixels go to X's shared memory, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        return 1;
    }
    SDL_ShowWindow(window);
    for (int frame = 0; frame < 2; ++frame) {
        SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    // No teardown: the figures end with the second frame.
    return 0;
}
