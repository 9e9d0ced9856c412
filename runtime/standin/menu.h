// Stand-in for the in-game menu: every call is a no-op and the menu is never available.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct SDL_GPUDevice;
struct SDL_GPUCommandBuffer;
struct SDL_GPUTexture;
union SDL_Event;

int menu_available();
int menu_is_open();
void menu_set_open(int shown);
int menu_frame();
void menu_shutdown();
void menu_init_renderer(SDL_Window* window, SDL_Renderer* renderer);
void menu_init_gpu(SDL_Window* window, SDL_GPUDevice* device);
void menu_handle_event(const SDL_Event* event);
void menu_render_renderer(SDL_Renderer* renderer);
void menu_render_gpu(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* texture);
int menu_shot_due();
// pixels: width x height, 4 bytes each, B, G, R order when bgra is set, else R, G, B.
void menu_shot_from_pixels(const void* pixels, int width, int height, int bgra);
