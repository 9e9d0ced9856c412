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
