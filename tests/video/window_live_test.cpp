// A window opened in the test process (SDL's offscreen driver): the settings the in-game menu
// re-applies while the game runs, the widescreen aspect taken from the window, the title.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/video/video_options.h"
#include "runtime/video/window.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Opens a real SDL window for each test and drives it through the calls the running game uses,
// comparing the lines written to stderr with the window's actual size, flags and title. SetUp
// saves the global video_st, sets the SDL variables and only then opens the window, because SDL
// reads them when it starts. The tests then change settings step by step, and several steps expect
// silence only because of what an earlier step applied. The last test opens its own window, since
// its settings must be in place before the opening.
class WindowLive : public testing::Test {
protected:
    void SetUp() override {
        saved = new video_state(video_st);
        driver = new scoped_env("SDL_VIDEO_DRIVER", "offscreen");
        renderer = new scoped_env("SDL_RENDER_DRIVER", "software");
        surface = new scoped_env("SDL_FRAMEBUFFER_ACCELERATION", "0");
        video_st.renderer_gpu = 0;
        video_st.filter_3d = filter_params{0, 50, 30, 0};
        video_st.filter_2d = filter_params{0, 50, 30, 0};
        // The opening writes its start-up line to stderr; it is captured here so that a test can
        // compare it whole.
        testing::internal::CaptureStderr();
        video_open_window(1, 0);
        opened = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        // Shut down first: video_st holds the window and renderer in use, and restoring the saved
        // copy before this would lose them.
        video_shutdown();
        video_st = *saved;
        delete saved;
        delete surface;
        delete renderer;
        delete driver;
    }
    // SDL may carry out a resize later than the call that asks for it, so the sync waits for
    // pending changes before the size is read.
    static std::vector<int> window_size() {
        int w = 0, h = 0;
        SDL_SyncWindow(video_st.window);
        SDL_GetWindowSize(video_st.window, &w, &h);
        return {w, h};
    }
    video_state* saved = nullptr;
    // SDL's software renderer and window surface, not Mesa's EGL, whose driver leaks at exit.
    scoped_env *driver = nullptr, *renderer = nullptr, *surface = nullptr;
    std::string opened;
};

TEST_F(WindowLive, OpensAt320TimesTheScale) {
    EXPECT_EQ(opened, "port: window: SDL 3.2.10, video driver offscreen, renderer software, 320x240\n");
    EXPECT_EQ(window_size(), (std::vector<int>{320, 240}));
    EXPECT_STREQ(SDL_GetWindowTitle(video_st.window), "quilmo");
    window_set_title_suffix("fast forward");
    // The pause mark comes before the suffix, each in its own brackets. Passing nullptr and 0
    // below takes both away again.
    window_update_title(1);
    EXPECT_STREQ(SDL_GetWindowTitle(video_st.window), "quilmo (paused) (fast forward)");
    window_set_title_suffix(nullptr);
    window_update_title(0);
    EXPECT_STREQ(SDL_GetWindowTitle(video_st.window), "quilmo");
}

TEST_F(WindowLive, SettingsReappliedWhileTheGameRuns) {
    const filter_params plain{0, 50, 30, 0}, crt{3, 80, 20, 0}, smooth{4, 50, 30, 0};
    // The steps build on each other, and a line is expected only for what changed. Scaling 7 is
    // stored as 0, which is why the next step, asking for 0, has no scaling line. Scale 3 gives
    // 320 x 3 by 240 x 3, or 960x720.
    const struct {
        const char* what;
        int scale, scaling;
        filter_params set3d, set2d;
        int subpixel;
        std::string log;
        std::vector<int> size;
    } steps[] = {
        {"only the sub-pixel mode: nothing to say, the window stays", 1, 0, plain, plain, 2, "", {320, 240}},
        {"the scaling", 1, 1, plain, plain, 1, "port: window: scaling integer\n", {320, 240}},
        {"the scale", 3, 1, plain, plain, 1, "port: window: scale 3 (960x720)\n", {960, 720}},
        {"a scaling out of range is fit", 3, 7, plain, plain, 1, "port: window: scaling fit\n", {960, 720}},
        {"filters without the GPU renderer", 3, 0, crt, smooth, 1,
         "port: filter: crt needs the GPU renderer (--renderer gpu); the picture is unfiltered\n"
         "port: filter: smooth needs the GPU renderer (--renderer gpu); the picture is unfiltered\n",
         {960, 720}},
        {"the same filters again: nothing", 3, 0, crt, smooth, 1, "", {960, 720}},
        {"the same 2D filter as the 3D one is named once", 3, 0, crt, crt, 1,
         "port: filter: crt needs the GPU renderer (--renderer gpu); the picture is unfiltered\n", {960, 720}},
    };
    for (const auto& s : steps) {
        testing::internal::CaptureStderr();
        // The second argument, fullscreen, stays 0 so that the window's size follows the scale
        // alone.
        video_apply_settings(s.scale, 0, s.scaling, &s.set3d, &s.set2d, s.subpixel);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.log) << s.what;
        EXPECT_EQ(window_size(), s.size) << s.what;
    }
    EXPECT_EQ(video_st.scaling, SCALING_FIT);
    // The filter asked for is kept with its parameters, even though the software renderer shows
    // the picture without it.
    EXPECT_EQ(video_st.filter_3d.filter, 3);
    EXPECT_EQ(video_st.filter_3d.scanlines, 80);
}

TEST_F(WindowLive, FullscreenFollowsTheSettingAndTheHotkey) {
    // Syncs before reading the flags, since a fullscreen change may also still be pending when the
    // call returns.
    auto fullscreen = [] {
        SDL_SyncWindow(video_st.window);
        return (SDL_GetWindowFlags(video_st.window) & SDL_WINDOW_FULLSCREEN) != 0;
    };
    const filter_params plain{0, 50, 30, 0};
    video_apply_settings(1, 1, 0, &plain, &plain, 1);
    EXPECT_TRUE(fullscreen());
    window_toggle_fullscreen();
    EXPECT_FALSE(fullscreen());
    window_toggle_fullscreen();
    EXPECT_TRUE(fullscreen());
    // The window is fullscreen through the hotkey at this point, and the setting still brings it
    // back.
    video_apply_settings(1, 0, 0, &plain, &plain, 1);
    EXPECT_FALSE(fullscreen());
}

TEST_F(WindowLive, WidescreenAspectFollowsTheWindow) {
    // Order matters: the second 1200x800 is silent because 3:2 was already announced. The 1366x768
    // window would give 16:9, which the software renderer set up here does not show.
    const struct {
        int w, h;
        std::string log;
    } steps[] = {
        {1366, 768, "port: widescreen: needs the GPU renderer (video.renderer gpu); the picture stays 4:3\n"},
        {1200, 800, "port: widescreen: 3:2, the window's\n"},
        {1200, 800, ""},
        {800, 600, "port: widescreen: 4:3, the window's\n"},
    };
    for (const auto& s : steps) {
        SDL_SetWindowSize(video_st.window, s.w, s.h);
        // The aspect is taken from the window's size, so the resize has to be complete before
        // widescreen_apply reads it.
        SDL_SyncWindow(video_st.window);
        testing::internal::CaptureStderr();
        widescreen_apply(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.log) << s.w << "x" << s.h;
    }
    EXPECT_EQ(video_st.widescreen_aspect_w, 4);
    EXPECT_EQ(video_st.widescreen_aspect_h, 3);
    widescreen_apply(0);
}

// Asked for the hardware renderer without a device: the software path, in a window that is
// already as wide as a widescreen picture needs.
TEST(WindowLiveGpuAsked, FallsBackToSoftwareInAWidescreenWindow) {
    video_state saved = video_st;
    scoped_env driver("SDL_VIDEO_DRIVER", "offscreen");
    scoped_env renderer("SDL_RENDER_DRIVER", "software");
    scoped_env surface("SDL_FRAMEBUFFER_ACCELERATION", "0");
    // Points the Vulkan loader at a driver file that does not exist, so no device is found even on
    // a host that has one.
    scoped_env no_vulkan("VK_ICD_FILENAMES", "/nonexistent/icd.json");
    // Both are set before the opening, which picks the renderer and the window's width from them.
    video_st.renderer_gpu = 1;
    video_st.widescreen = 1;
    testing::internal::CaptureStderr();
    video_open_window(2, 0);
    std::string log = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so the fallback has to be
    // the first thing logged.
    EXPECT_EQ(log.rfind("port: renderer: gpu unavailable (", 0), 0u) << log;
    EXPECT_NE(log.find("); software\n"), std::string::npos) << log;
    // At scale 2 the height is 480 and 16:9 needs 853.33 columns; (7680 + 8) / 9 in whole numbers
    // rounds that up to 854.
    EXPECT_NE(log.find(", 854x480\n"), std::string::npos) << "(3840 x 2 + 8) / 9 wide\n" << log;
    EXPECT_EQ(video_st.gpu, 0);
    // The software renderer has to exist in place of the device, or the window would have nothing
    // to draw with.
    EXPECT_NE(video_st.renderer, nullptr);
    video_shutdown();
    video_st = saved;
}

}} // namespace
