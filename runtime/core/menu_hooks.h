// The in-game menu as the runtime calls it: a record of functions that the menu, a higher
// layer, installs at start-up. Without one the runtime has no menu: every call does nothing,
// and the "menu" hotkey pauses like the pause hotkey.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct SDL_GPUDevice;
struct SDL_GPUCommandBuffer;
struct SDL_GPUTexture;
union SDL_Event;

struct menu_hooks {
    int (*is_open)();
    void (*set_open)(int shown);
    // 0 stay, 1 resume, 2 quit.
    int (*frame)();
    void (*shutdown)();
    // Right after the window and its renderer or GPU device were made.
    void (*init_renderer)(SDL_Window* window, SDL_Renderer* renderer);
    void (*init_gpu)(SDL_Window* window, SDL_GPUDevice* device);
    // Every polled event, before the input layer's own handling: 1 when the menu took it and
    // the game must not see it.
    int (*handle_event)(const SDL_Event* event);
    // 1 while the menu owns the input (a capture, its held gamepad inputs, a focused text
    // field): the hotkeys then report nothing.
    int (*takes_input)();
    // After the game's picture was drawn into the target, before it is shown.
    void (*render_renderer)(SDL_Renderer* renderer);
    void (*render_gpu)(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target);
    // Whether the GPU present must read this frame back for the menu's screenshot.
    int (*shot_due)();
    // pixels: width x height, 4 bytes each, B, G, R order when bgra is set, else R, G, B;
    // nullptr when the read-back failed.
    void (*shot_from_pixels)(const void* pixels, int width, int height, int bgra);
};

// The menu in use; nullptr goes back to none.
void menu_hooks_install(const menu_hooks* hooks);
// Whether a menu was installed.
int menu_available();
// The installed menu's calls, or calls that do nothing (answering 0) without one.
const menu_hooks& game_menu();
