// The pages' picture host of the tests: a window of SDL's offscreen video driver with its
// software renderer and Dear ImGui's SDL3 and SDL_Renderer back ends, which draws a page for
// some frames and writes the last one as a PNG file for a person to open.
//
//   PagePicture host(900, 700, 1.0f);
//   ASSERT_TRUE(host.ok()) << host.error();
//   ASSERT_TRUE(host.write(path, [&] { page_video(pages); }, 3)) << host.error();
#pragma once
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

struct SDL_Window;
struct SDL_Renderer;

class PagePicture {
  public:
    // Starts SDL's video and a Dear ImGui context of its own at the UI scale.
    PagePicture(int width, int height, float scale);
    ~PagePicture();
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Draws frames of draw in a borderless window that covers the picture, reads the last one
    // back and writes it to path as a PNG. False with error() on a failure.
    bool write(const std::string& path, const std::function<void()>& draw, int frames);

    // The last frame written: 4 bytes a pixel (R, G, B, A), rows top to bottom.
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // Pixels of exactly this colour (0xRRGGBB) in the last frame.
    int count(uint32_t rgb) const;

  private:
    bool frame(const std::function<void()>& draw);

    scoped_offscreen_video video_;  // first made, last gone: SDL has quit before the hints go back
    int width_, height_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    bool sdl_backend_ = false;
    bool renderer_backend_ = false;
    std::vector<uint8_t> rgba_;
};
