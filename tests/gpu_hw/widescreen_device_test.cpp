// Widescreen through the hardware renderer on a software Vulkan device (lavapipe): a 320 x 240
// display drawn by GP0 commands is read back 426 pixels wide, with a fade and a quad drawn a
// few pixels past the display's edges covering the extra columns. The picture is written as PNG.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/widescreen.h"
#include "runtime/psyq/libgpu_types.h"
#include "runtime/textures/png_io.h"
#include "support/lavapipe.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

uint32_t xy(int x, int y) {
    return (uint32_t)(y & 0xFFFF) << 16 | (uint32_t)(x & 0xFFFF);
}

// The presentation pass shows a 5-bit channel c as 8c + 8c / 32.
uint32_t shown(uint16_t word) {
    auto spread = [](int c5) { return (uint32_t)std::min(c5 * 8 + c5 * 8 / 32, 255); };
    return spread(word & 31) << 16 | spread(word >> 5 & 31) << 8 | spread(word >> 10 & 31);
}

class WidescreenDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        video = lavapipe_video_start();
    }
    static void TearDownTestSuite() {
        if (video) lavapipe_video_stop();
    }
    void SetUp() override {
        saved = psyq_gpu.disp;
        gpu_set_prim_hook(nullptr);
        gpu_reset();
        widescreen_reset();
        gpu_widescreen_enable();
        gpu_widescreen_aspect(16, 9);
        char err[256] = "";
        if (!video) GPU_UNAVAILABLE(std::string("SDL's video: ") + SDL_GetError());
        if (!gpu_device_open(nullptr, err, sizeof err)) GPU_UNAVAILABLE(std::string("the device: ") + err);
        ASSERT_EQ(gpu_targets_create(1, err, sizeof err), 1) << err;
    }
    void TearDown() override {
        gpu_shutdown();
        gpu_set_prim_hook(nullptr);
        widescreen_reset();
        psyq_gpu.disp = saved;
    }
    static inline bool video = false;
    gpu_disp_state saved;
};

TEST_F(WidescreenDevice, FadeAndEdgeQuadCoverTheExtraColumns) {
    ASSERT_EQ(gpu_target_width(), 1536);
    psyq_gpu.disp = {0, 0, 320, 240, 0, 0, 1};
    gpu_widescreen_frame(1);
    ASSERT_EQ(gpu_widescreen_columns(), 53);
    const std::vector<uint32_t> words = {
        0xE3000000, 0xE4000000 | 239 << 10 | 319, 0xE5000000, // drawing area 320 x 240, no offset
        0x60800000, xy(0, 0), xy(320, 240),                   // full-width blue rectangle (a fade)
        0x2800C000, xy(-4, 100), xy(324, 100), xy(-4, 140), xy(324, 140), // green quad past both edges
        0x200000FF, xy(150, 50), xy(170, 50), xy(160, 70),    // red triangle inside
        0x0200F0F0, xy(512, 0), xy(256, 16),                  // a yellow 15-bit texture page at x 512
        0xE1000108, 0x65000000, xy(0, 200), 0, xy(320, 16),  // textured full-width rectangle from it
    };
    gpu_write_gp0_block(words.data(), words.size());
    const uint64_t origin = 0;
    const int width = gpu_widescreen_width(origin, 320, 240);
    ASSERT_EQ(width, 426);
    std::vector<uint32_t> out((size_t)width * 240);
    ASSERT_EQ(gpu_readback(nullptr, width, 240, &origin, width, 240, nullptr, out.data()), 1);

    std::vector<uint8_t> rgba(out.size() * 4);
    for (size_t i = 0; i < out.size(); i++) {
        rgba[4 * i] = (uint8_t)(out[i] >> 16);
        rgba[4 * i + 1] = (uint8_t)(out[i] >> 8);
        rgba[4 * i + 2] = (uint8_t)out[i];
        rgba[4 * i + 3] = 255;
    }
    char err[256] = "";
    const std::string path = make_scratch_dir() + "/widescreen_426x240.png";
    ASSERT_EQ(png_write_rgba(path.c_str(), rgba.data(), width, 240, err, sizeof err), 1) << err;
    std::printf("picture: %s\n", path.c_str());

    const uint32_t blue = shown(16 << 10), green = shown(24 << 5);
    struct row {
        const char* name;
        int x, y;
        uint32_t colour;
    };
    const row rows[] = {
        {"fade in the left extra columns", 10, 20, blue},
        {"fade in the right extra columns", 415, 20, blue},
        {"quad stretched into the left columns", 0, 120, green},
        {"quad stretched into the right columns", 425, 120, green},
        {"red triangle where the display has it", 160 + 53, 60, shown(31)},
        {"textured rectangle not widened on the left", 20, 208, blue},
        {"textured rectangle not widened on the right", 410, 208, blue},
        {"textured rectangle inside the display", 213, 208, shown(30 | 30 << 5)},
    };
    for (const row& r : rows) EXPECT_EQ(out[(size_t)r.y * width + r.x] & 0xFFFFFF, r.colour) << r.name;
    // The display's own columns show what the software GPU drew.
    int differing = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            differing += (out[(size_t)y * width + x + 53] & 0xFFFFFF) != shown(gpu_vram[y * 1024 + x]);
    EXPECT_EQ(differing, 0);
}

}} // namespace
