// The launcher's window for tests.
#include "support/launcher_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "launcher/app.h"
#include "launcher/launcher_main.h"

namespace kestrune {

LauncherWindow::LauncherWindow() {
    // Set before the window is created, because SDL reads this hint when its joystick subsystem
    // starts.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // A null window marks a failed creation and makes the destructor skip the destroy call.
    if (!launcher_window_create(&window, &renderer, error)) window = nullptr;
}

LauncherWindow::~LauncherWindow() {
    if (window != nullptr) launcher_window_destroy(window, renderer);
    SDL_ResetHint(SDL_HINT_JOYSTICK_HIDAPI);
}

png_pixels launcher_frame_picture(App& app, const std::string& path) {
    EXPECT_TRUE(app.frame(path.c_str())) << SDL_GetError();
    png_pixels picture = {};
    char err[256] = "";
    EXPECT_EQ(png_read_rgba(path.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
    return picture;
}

// The colour is 0xRRGGBB and alpha is ignored. A negative first_row counts from the top, and one
// past the last row gives 0.
int launcher_picture_count(const png_pixels& picture, uint32_t rgb, int32_t first_row) {
    int count = 0;
    for (int32_t y = first_row < 0 ? 0 : first_row; y < picture.height; y++)
        for (int32_t x = 0; x < picture.width; x++) {
            const uint8_t* px = picture.rgba + (static_cast<size_t>(y) * picture.width + x) * 4;
            count += px[0] == (rgb >> 16 & 0xFF) && px[1] == (rgb >> 8 & 0xFF) && px[2] == (rgb & 0xFF);
        }
    return count;
}

// Takes the first window in the current ImGui context whose name contains "/page_", with its clip
// edges cut to whole pixels. Without such a window the result is a default rectangle.
PictureRect launcher_page_view() {
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(window->Name).find("/page_") == std::string_view::npos) continue;
        const ImRect& clip = window->InnerClipRect;
        return {static_cast<int32_t>(clip.Min.x), static_cast<int32_t>(clip.Min.y), static_cast<int32_t>(clip.Max.x),
                static_cast<int32_t>(clip.Max.y)};
    }
    return {};
}

// The rectangle's right and bottom are exclusive and are clamped to the picture. Rows are scanned
// downwards, so the first match fixes top and the last one bottom: matches at (3, 5), (9, 6) and
// (4, 8) give count 3, right 9, top 5, bottom 8.
ColourExtent launcher_colour_extent(const png_pixels& picture, uint32_t rgb, const PictureRect& rect) {
    ColourExtent e;
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, picture.height); y++)
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, picture.width); x++) {
            const uint8_t* px = picture.rgba + (static_cast<size_t>(y) * picture.width + x) * 4;
            if (px[0] != (rgb >> 16 & 0xFF) || px[1] != (rgb >> 8 & 0xFF) || px[2] != (rgb & 0xFF)) continue;
            e.count++;
            e.right = std::max(e.right, x);
            if (e.top < 0) e.top = y;
            e.bottom = y;
        }
    return e;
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

// The constructor waits on the ready pipe until the child reports whether it got the lock; the
// child then waits on the go pipe until let_go closes the other end.
LockHoldingProcess::LockHoldingProcess(const std::string& dir) {
    // Close-on-exec: a program the test starts meanwhile (the game) keeps no end of the pipes.
    int ready[2], go[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(go, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        // While the child kept its own copy of the write end, its read below would never see the
        // end of the pipe.
        close(go[1]);
        held_folder_lock lock(dir);
        const char held = lock.held() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) _exit(1);
        char c;
        while (::read(go[0], &c, 1) > 0) {
        }  // until the test closes its end
        // _exit skips the exit handlers and unflushed output that the fork copied from the test
        // process.
        _exit(0);
    }
    // With this copy closed, the read below returns 0 instead of blocking if the child dies before
    // reporting.
    close(ready[1]);
    close(go[0]);
    char held = 0;
    held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
    go_ = go[1];
}

// The close must come before waitpid, as it is what ends the child. A second call returns at once
// because go_ is then -1.
void LockHoldingProcess::let_go() {
    if (go_ < 0) return;
    close(go_);
    go_ = -1;
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
}

}  // namespace kestrune
