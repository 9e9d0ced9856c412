// The launcher's own window for tests: launcher_window_create on SDL's offscreen video driver
// with the software renderer and no framebuffer acceleration (Mesa's EGL would leak under
// LeakSanitizer), torn down at the end.
//
//   LauncherWindow w;
//   ASSERT_TRUE(w.ok()) << w.error;
//   App app(w.window, w.renderer, settings_dir, options);
#pragma once
#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

#include "runtime/textures/png_io.h"
#include "support/test_support.h"

namespace kestrune {

struct LauncherWindow {
    LauncherWindow();
    ~LauncherWindow();
    LauncherWindow(const LauncherWindow&) = delete;
    LauncherWindow& operator=(const LauncherWindow&) = delete;
    bool ok() const { return window != nullptr; }

    scoped_offscreen_video video;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
};

// Pixels of exactly this colour (0xRRGGBB) in a picture the window wrote, from row first_row down.
int launcher_picture_count(const png_pixels& picture, uint32_t rgb, int32_t first_row = 0);

// A key pressed or let go in the window as SDL reports it, with its key code and modifiers.
SDL_Event launcher_key_event(SDL_Window* window, SDL_Keycode key, SDL_Keymod mod, bool down);

}  // namespace kestrune
