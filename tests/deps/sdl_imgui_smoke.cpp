// Smoke test of what scripts/deps.sh provides: the static SDL3 runs headless (offscreen video,
// dummy audio) and Dear ImGui draws through its SDL3 and SDL_Renderer backends. Not a test of
// quilmo's own video or audio code.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstdint>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// A clear colour that no ImGui style colour matches.
constexpr uint8_t kClear[3] = {10, 200, 30};

// Owns everything a test creates, so that a failed assertion still tears it down in order.
class SdlImgui : public ::testing::Test {
 protected:
  void TearDown() override {
    if (imgui_renderer_up) ImGui_ImplSDLRenderer3_Shutdown();
    if (imgui_sdl_up) ImGui_ImplSDL3_Shutdown();
    if (imgui != nullptr) ImGui::DestroyContext(imgui);
    if (pixels != nullptr) SDL_DestroySurface(pixels);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* pixels = nullptr;
  ImGuiContext* imgui = nullptr;
  bool imgui_sdl_up = false;
  bool imgui_renderer_up = false;
};

struct Pixel {
  uint8_t r, g, b;
};

Pixel pixel_at(SDL_Surface* surface, int x, int y) {
  Pixel p = {};
  uint8_t a = 0;
  SDL_ReadSurfacePixel(surface, x, y, &p.r, &p.g, &p.b, &a);
  return p;
}

TEST_F(SdlImgui, ImguiFrameDrawsOnTheOffscreenSoftwareRenderer) {
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen"));
  // Otherwise the window's framebuffer goes through an EGL renderer on Mesa: software only.
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"));
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  window = SDL_CreateWindow("quilmo deps smoke", kWidth, kHeight, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  renderer = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();

  IMGUI_CHECKVERSION();
  imgui = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  imgui_sdl_up = ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
  ASSERT_TRUE(imgui_sdl_up);
  imgui_renderer_up = ImGui_ImplSDLRenderer3_Init(renderer);
  ASSERT_TRUE(imgui_renderer_up);

  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(20, 20));
  ImGui::SetNextWindowSize(ImVec2(160, 80));
  ImGui::Begin("smoke");
  ImGui::TextUnformatted("quilmo deps");
  ImGui::End();
  ImGui::Render();
  ASSERT_TRUE(SDL_SetRenderDrawColor(renderer, kClear[0], kClear[1], kClear[2], 255));
  ASSERT_TRUE(SDL_RenderClear(renderer));
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);

  pixels = SDL_RenderReadPixels(renderer, nullptr);
  ASSERT_NE(pixels, nullptr) << SDL_GetError();
  ASSERT_EQ(pixels->w, kWidth);
  ASSERT_EQ(pixels->h, kHeight);
  // The picture this test checks, for a person to open.
  SDL_SaveBMP(pixels, "sdl_imgui_smoke.bmp");

  // The ImGui window covers (20,20)-(180,100) and nothing else is drawn; its text is the
  // only near-white, and shows that the font texture reached the renderer.
  int drawn_inside = 0;
  int drawn_outside = 0;
  int text_inside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = pixel_at(pixels, x, y);
      if (p.r == kClear[0] && p.g == kClear[1] && p.b == kClear[2]) continue;
      const bool inside = x >= 20 && x < 180 && y >= 20 && y < 100;
      ++(inside ? drawn_inside : drawn_outside);
      text_inside += inside && p.r > 180 && p.g > 180 && p.b > 180;
    }
  }
  EXPECT_GT(drawn_inside, 160 * 80 / 2) << "the ImGui window was not drawn";
  EXPECT_GT(text_inside, 0) << "no text was drawn";
  EXPECT_EQ(drawn_outside, 0) << "pixels drawn outside the ImGui window";
}

TEST(SdlAudio, DummyDriverOpensAPlaybackStream) {
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy"));
  ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  const SDL_AudioSpec spec = {SDL_AUDIO_S16, 2, 48000};
  SDL_AudioStream* stream =
      SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
  EXPECT_NE(stream, nullptr) << SDL_GetError();
  if (stream != nullptr) {
    const int16_t silence[256] = {};
    EXPECT_TRUE(SDL_PutAudioStreamData(stream, silence, sizeof silence)) << SDL_GetError();
    EXPECT_TRUE(SDL_ResumeAudioStreamDevice(stream)) << SDL_GetError();
    SDL_DestroyAudioStream(stream);
  }
  SDL_Quit();
}

}  // namespace
