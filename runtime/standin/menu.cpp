// Stand-in for the in-game menu: never available, never shown.
#include "runtime/standin/menu.h"

// Keeps no state: menu_set_open drops its argument, so menu_is_open still gives 0 right after a
// request to show the menu, and events and drawing calls have no effect.
int menu_available() { return 0; }
int menu_is_open() { return 0; }
void menu_set_open(int) {}
int menu_frame() { return 0; }
void menu_shutdown() {}
void menu_init_renderer(SDL_Window*, SDL_Renderer*) {}
void menu_init_gpu(SDL_Window*, SDL_GPUDevice*) {}
void menu_handle_event(const SDL_Event*) {}
void menu_render_renderer(SDL_Renderer*) {}
void menu_render_gpu(SDL_GPUCommandBuffer*, SDL_GPUTexture*) {}
int menu_shot_due() { return 0; }
void menu_shot_from_pixels(const void*, int, int, int) {}
