// The launcher's own window for tests: launcher_window_create on SDL's offscreen video driver
// with the software renderer and no framebuffer acceleration (Mesa's EGL would leak under
// LeakSanitizer), torn down at the end; reading its pictures; and another program that holds
// the settings folder's lock while the launcher saves.
//
//   LauncherWindow w;
//   ASSERT_TRUE(w.ok()) << w.error;
//   App app(w.window, w.renderer, settings_dir, options);
#pragma once
#include <SDL3/SDL.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "runtime/textures/png_io.h"
#include "support/test_support.h"

namespace kestrune {

class App;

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

// The App's next frame, written as a picture at the path and read back; a failure to write or
// read it fails the test.
png_pixels launcher_frame_picture(App& app, const std::string& path);

// Pixels of exactly this colour (0xRRGGBB) in a picture the window wrote, from row first_row down.
int launcher_picture_count(const png_pixels& picture, uint32_t rgb, int32_t first_row = 0);
// The same in the status bar, the picture's last 30 rows.
inline int launcher_status_bar_count(const png_pixels& picture, uint32_t rgb) {
    return launcher_picture_count(picture, rgb, picture.height - 30);
}

// A rectangle of a picture in pixels, from left and top up to right and bottom (not included).
struct PictureRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The launcher's page area as the last frame drew it: what of the page is in view.
PictureRect launcher_page_view();
// Where the pixels of exactly this colour lie within the rectangle: how many, their rightmost
// column and their first and last rows (-1 each when there are none).
struct ColourExtent {
    int count = 0;
    int32_t right = -1, top = -1, bottom = -1;
};
ColourExtent launcher_colour_extent(const png_pixels& picture, uint32_t rgb, const PictureRect& rect);

// A key pressed or let go in the window as SDL reports it, with its key code and modifiers.
SDL_Event launcher_key_event(SDL_Window* window, SDL_Keycode key, SDL_Keymod mod, bool down);

// Another program that holds the lock of a folder, as a program saving its settings.json holds
// it, until the test lets it go: a process of its own.
class LockHoldingProcess {
  public:
    explicit LockHoldingProcess(const std::string& dir);
    ~LockHoldingProcess() { let_go(); }
    LockHoldingProcess(const LockHoldingProcess&) = delete;
    LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

    bool held() const { return held_; }
    // Lets go, and waits until the process has ended.
    void let_go();

  private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

}  // namespace kestrune
