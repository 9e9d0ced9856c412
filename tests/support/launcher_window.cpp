// The launcher's window for tests.
#include "support/launcher_window.h"

#include "launcher/launcher_main.h"

namespace kestrune {

LauncherWindow::LauncherWindow() {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (!launcher_window_create(&window, &renderer, error)) window = nullptr;
}

LauncherWindow::~LauncherWindow() {
    if (window != nullptr) launcher_window_destroy(window, renderer);
    SDL_ResetHint(SDL_HINT_JOYSTICK_HIDAPI);
}

int launcher_picture_count(const png_pixels& picture, uint32_t rgb, int32_t first_row) {
    int count = 0;
    for (int32_t y = first_row < 0 ? 0 : first_row; y < picture.height; y++)
        for (int32_t x = 0; x < picture.width; x++) {
            const uint8_t* px = picture.rgba + (static_cast<size_t>(y) * picture.width + x) * 4;
            count += px[0] == (rgb >> 16 & 0xFF) && px[1] == (rgb >> 8 & 0xFF) && px[2] == (rgb & 0xFF);
        }
    return count;
}

SDL_Event launcher_key_event(SDL_Window* window, SDL_Keycode key, SDL_Keymod mod, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.key = key;
    e.key.scancode = SDL_GetScancodeFromKey(key, nullptr);
    e.key.mod = mod;
    e.key.down = down;
    return e;
}

}  // namespace kestrune
