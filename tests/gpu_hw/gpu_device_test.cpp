// The hardware renderer on a software Vulkan device (lavapipe): at scale 1 every GP0 fixture of
// the GPU core drawn through both renderers leaves the same video memory, the target falls back
// to a lower scale, a second open is a no-op, and pictures of a scene read back at scales 1, 2, 4.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_transfer.h"
#include "runtime/gpu/gpu_cases.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/filters.h"
#include "runtime/gpu_hw/subpixel_draw.h"
#include "runtime/gpu_hw/units.h"
#include "runtime/textures/png_io.h"
#include "runtime/textures/texture_packs.h"
#include "runtime/video/video_options.h"
#include "support/lavapipe.h"
#include "support/test_support.h"
#include "support/xvfb.h"
#include "textures/texture_fixture.h"


namespace { namespace QLM_UNIT {

// Pixels left out of the comparison, where the two renderers differ by design:
// - the software rasteriser does not apply the pair rule (pairs of pixels of a textured gouraud
//   triangle sharing the left one's colour), so such triangles' pixels differ;
// - a textured primitive drawing over its own texture page or CLUT reads, on the console, texels
//   it has just written; the hardware renderer reads them as they were before the primitive;
// - copies of such pixels.
std::vector<uint8_t> excluded(1024 * 512);

struct box {
    int x0, y0, x1, y1; // exclusive
};

void exclude_box(box b) {
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, 512); y++)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, 1024); x++) excluded[y * 1024 + x] = 1;
}

bool overlaps(box a, box b) {
    for (int shift : {0, 1024})
        if (a.x0 - shift < b.x1 && b.x0 < a.x1 - shift && a.y0 < b.y1 && b.y0 < a.y1) return true;
    return false;
}

box drawn_box(const gpu_prim_event* e) {
    box b;
    if (e->kind == GPU_PRIM_RECT) {
        b = {(int)e->rect_x, (int)e->rect_y, (int)e->rect_x + (int)e->rect_w, (int)e->rect_y + (int)e->rect_h};
    } else {
        const gpu_vertex* v = e->vertex;
        b = {std::min({v[0].x, v[1].x, v[2].x}), std::min({v[0].y, v[1].y, v[2].y}),
             std::max({v[0].x, v[1].x, v[2].x}) + 1, std::max({v[0].y, v[1].y, v[2].y}) + 1};
    }
    return {std::max(b.x0, (int)e->area_left), std::max(b.y0, (int)e->area_top),
            std::min(b.x1, (int)e->area_right + 1), std::min(b.y1, (int)e->area_bottom + 1)};
}

bool reads_own_pixels(const gpu_prim_event* e, box drawn) {
    const int width[4] = {0, 64, 128, 256};
    const int page_x = (int)e->tpage_x, page_y = (int)e->tpage_y, clut_x = (int)e->clut_x, clut_y = (int)e->clut_y;
    const box page = {page_x, page_y, page_x + width[e->tex_depth], page_y + 256};
    const box clut = {clut_x, clut_y, clut_x + (e->tex_depth == 1 ? 16 : 256), clut_y + 1};
    return overlaps(page, drawn) || (e->tex_depth < 3 && overlaps(clut, drawn));
}

void comparing_hook(const gpu_prim_event* e) {
    gpu_on_prim(e);
    if (e->kind == GPU_PRIM_TRIANGLE || e->kind == GPU_PRIM_RECT) {
        const box drawn = drawn_box(e);
        const bool pair_rule = e->kind == GPU_PRIM_TRIANGLE && e->gouraud && e->tex_depth && !e->dither &&
                               !e->semi_transparent && !e->mask_check;
        if (pair_rule || (e->tex_depth && reads_own_pixels(e, drawn))) exclude_box(drawn);
    }
    if (e->kind == GPU_PRIM_COPY && std::find(excluded.begin(), excluded.end(), 1) != excluded.end()) {
        const int x = (int)e->rect_x, y = (int)e->rect_y, w = (int)e->rect_w, h = (int)e->rect_h;
        for (int dx : {0, 1024})
            for (int dy : {0, 512}) exclude_box({x - dx, y - dy, x + w - dx, y + h - dy});
    }
}

struct mismatch {
    int count, first_x, first_y;
    uint16_t software, hardware;
};

mismatch compare_vram() {
    std::vector<uint16_t> target(1024 * 512);
    mismatch m = {-1, 0, 0, 0, 0};
    if (!gpu_vram_readback(target.data())) return m;
    m.count = 0;
    for (int i = 0; i < 1024 * 512; i++)
        if (!excluded[i] && target[i] != gpu_vram[i]) {
            if (m.count++ == 0) m = {1, i % 1024, i / 1024, gpu_vram[i], target[i]};
        }
    return m;
}

std::string describe(const mismatch& m) {
    if (m.count < 0) return "no read-back";
    char text[160];
    snprintf(text, sizeof text, "%d pixels differ, first (%d, %d): software %04x, hardware %04x", m.count,
             m.first_x, m.first_y, m.software, m.hardware);
    return text;
}

// Random video memory: small values, some with bit 15, some zero texels.
std::vector<uint16_t> random_picture(uint32_t seed) {
    batch_maker make(seed);
    return make.picture();
}

class GpuDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        video = lavapipe_video_start();
    }
    static void TearDownTestSuite() {
        if (video) lavapipe_video_stop();
    }
    void SetUp() override {
        gpu_set_prim_hook(nullptr);
        gpu_reset();
        char err[256] = "";
        if (!video) GPU_UNAVAILABLE(std::string("SDL's video: ") + SDL_GetError());
        if (!gpu_device_open(nullptr, err, sizeof err)) GPU_UNAVAILABLE(std::string("the device: ") + err);
        // The filters' choice outlives the device: each test starts without one, on the 3D scene.
        const filter_params none = {GPU_FILTER_NONE, 0, 0, 0};
        gpu_filter_select(&none, &none);
        gpu_filter_scene(0);
    }
    void TearDown() override {
        gpu_shutdown();
        gpu_limit_target_side(0);
        gpu_set_prim_hook(nullptr);
    }
    static bool start(int scale) {
        char err[256] = "";
        const int ok = gpu_targets_create(scale, err, sizeof err);
        EXPECT_EQ(ok, 1) << err;
        return ok == 1;
    }
    // A fresh drawing state over `picture`, with the comparing hook installed.
    static void begin_case(const std::vector<uint16_t>& picture) {
        gpu_set_prim_hook(comparing_hook);
        gpu_reset_draw_state();
        const uint32_t open[2] = {0xE3000000, 0xE407FFFF};
        gpu_write_gp0_block(open, 2);
        gpu_load_image(0, 0, 1024, 512, picture.data());
        std::fill(excluded.begin(), excluded.end(), 0);
    }
    static inline bool video = false;
};

TEST_F(GpuDevice, TrianglePixelRulesMatchTheSoftwareRasteriser) {
    ASSERT_TRUE(start(1));
    for (const pipeline_case& c : triangle_pipeline_cases()) {
        std::vector<uint16_t> picture(1024 * 512, 0);
        for (const vram_pixel& p : c.before) picture[p.y * 1024 + p.x] = p.value;
        begin_case(picture);
        feed_words(c.words);
        const mismatch m = compare_vram();
        EXPECT_EQ(m.count, 0) << c.shows << ": " << describe(m);
    }
}

TEST_F(GpuDevice, SceneOfEveryFamilyMatchesTheSoftwareRasteriser) {
    ASSERT_TRUE(start(1));
    begin_case(std::vector<uint16_t>(1024 * 512, 0));
    ASSERT_EQ(gp0_feed_text(gpu_replay_scene), 0);
    const mismatch m = compare_vram();
    EXPECT_EQ(m.count, 0) << describe(m);
}

TEST_F(GpuDevice, RectanglesLinesFillsCopiesAndTransfersMatchTheSoftwareRasteriser) {
    ASSERT_TRUE(start(1));
    struct list_case {
        const char* shows;
        std::vector<uint32_t> words;
    };
    const uint32_t clut = 480 << 6;
    const std::vector<list_case> cases = {
        {"16 x 16 raw sprite clipped at the left", {0xE1000108, 0x7D000000, xy(-8, 100), uv(16, 4)}},
        {"modulated rectangle whose u and v wrap at 256",
         {0xE1000108, 0x64806040, xy(0, 0), uv(250, 252), 0x00080010}},
        {"texture window on a 15-bit rectangle", {0xE1000108, 0xE2000001 | 2 << 10, 0x65000000, xy(0, 20), uv(8, 0), 0x00100014}},
        {"4-bit sprite through its CLUT, semi mode 1 on texels with bit 15",
         {0xE1000028, 0x7E6080A0, xy(60, 300), uv(200, 250, clut)}},
        {"8-bit sprite, semi mode 3", {0xE10000E8, 0x7E8080FF, xy(300, 200), uv(7, 9, clut)}},
        {"8 x 8 untextured semi mode 2 tile", {0xE1000040, 0x72203040, xy(33, 44)}},
        {"one-pixel rectangle with mask set", {0xE6000001, 0x6800FF00, xy(5, 5)}},
        {"sprite with mask check over random mask bits", {0xE6000002, 0xE1000108, 0x7C808080, xy(400, 100), uv(0, 0)}},
        {"flat line from (0, 0) to (3, 1)", {0x40FFFFFF, xy(0, 0), xy(3, 1)}},
        {"gouraud line drawn from its right end", {0x50000000, xy(110, 50), 0x0000FF, xy(100, 50)}},
        {"semi-transparent steep line", {0xE1000020, 0x4200FF00, xy(200, 10), xy(230, 200)}},
        {"diagonal line ending on the area's right edge",
         {0xE3000000, 0xE4000000 | 300 | 511 << 10, 0x40FFFFFF, xy(250, 0), xy(300, 50)}},
        {"flat poly-line", {0x48FFFF00, xy(10, 400), xy(60, 420), xy(10, 480), 0x55555555}},
        {"fill 40 wide from x 1000 wraps to x 0", {0x02FF8040, 100 << 16 | 1000, 20 << 16 | 40}},
        {"fill of 20 lines from line 500 wraps to line 0", {0x020040FF, 500 << 16 | 64, 20 << 16 | 32}},
        {"copy onto itself one line down (dy = -1)", {0x80000000, 10 << 16 | 10, 11 << 16 | 10, 30 << 16 | 50}},
        {"copy onto itself one line up (dy = +1)", {0x80000000, 11 << 16 | 10, 10 << 16 | 10, 30 << 16 | 50}},
        {"copy crossing x 1024 with mask set", {0xE6000001, 0x80000000, 50 << 16 | 1000, 300 << 16 | 20, 20 << 16 | 60}},
        {"copy with mask check", {0xE6000002, 0x80000000, 50 << 16 | 500, 60 << 16 | 520, 40 << 16 | 40}},
        {"transfer with mask check leaves masked pixels",
         {0xE6000002, 0xA0000000, 7 << 16 | 9, 2 << 16 | 4, 0x7FFF001F, 0x03E07C00, 0x12345678, 0x0F0F8421}},
        {"dithered gouraud quad", {0xE1000200, 0x38FF0000, xy(500, 300), 0x00FF00, xy(700, 310), 0x0000FF,
                                   xy(480, 450), 0x808080, xy(690, 470)}},
    };
    for (const list_case& c : cases) {
        begin_case(random_picture(20261213));
        feed_words(c.words);
        const mismatch m = compare_vram();
        EXPECT_EQ(m.count, 0) << c.shows << ": " << describe(m);
    }
}

TEST_F(GpuDevice, RandomBatchesMatchTheSoftwareRasteriser) {
    ASSERT_TRUE(start(1));
    batch_maker make(7);
    for (int batch = 0; batch < 20; batch++) {
        const std::vector<uint16_t> picture = make.picture();
        std::vector<uint32_t> words;
        for (int env = 0; env < 6; env++) {
            const std::vector<uint32_t> e = make.environment();
            words.insert(words.end(), e.begin(), e.end());
            for (int i = 0; i < 8; i++) make.primitive(words);
        }
        begin_case(picture);
        gpu_write_gp0_block(words.data(), words.size());
        const mismatch m = compare_vram();
        ASSERT_EQ(m.count, 0) << "batch " << batch << ": " << describe(m);
        const long left_out = std::count(excluded.begin(), excluded.end(), 1);
        EXPECT_LT(left_out, 1024 * 512 / 2) << "batch " << batch << ": most pixels are compared";
    }
}

TEST_F(GpuDevice, PairRuleRepeatsTheLeftPixelOfEachPair) {
    // A modulated white 15-bit texture under a red ramp: on the console's hardware each pair of
    // pixels, counted from the span's first pixel (or the drawing area's left edge when that is
    // further right), takes the left one's colour; the software rasteriser shades every pixel.
    ASSERT_TRUE(start(1));
    struct pair_case {
        const char* shows;
        int area_left;
    };
    const std::vector<pair_case> cases = {{"spans start at the triangle's left edge", 0},
                                          {"spans start at the drawing area's odd left edge", 37}};
    for (const pair_case& c : cases) {
        std::vector<uint16_t> picture(1024 * 512, 0);
        for (int v = 0; v < 64; v++)
            for (int u = 0; u < 64; u++) picture[v * 1024 + 512 + u] = 0x7FFF;
        begin_case(picture);
        feed_words({0xE3000000u | (uint32_t)c.area_left, 0x34400040, xy(10, 10), uv(0, 0), 0x40FF40, xy(90, 20),
                    uv(63, 0, 0x108), 0x4040FF, xy(20, 60), uv(0, 63)});
        std::vector<uint16_t> target(1024 * 512);
        ASSERT_EQ(gpu_vram_readback(target.data()), 1);
        int pairs = 0;
        for (int y = 10; y < 60; y++) {
            int left = -1;
            for (int x = 0; x < 100; x++) {
                const uint16_t sw = gpu_vram[y * 1024 + x];
                if (sw == 0) continue;
                if (left < 0) left = x;
                const int from = (x - left) & 1 ? x - 1 : x;
                ASSERT_EQ(target[y * 1024 + x], gpu_vram[y * 1024 + from]) << c.shows << " at (" << x << ", " << y << ")";
                pairs += from != x;
            }
        }
        EXPECT_GT(pairs, 400) << c.shows;
    }
}

// Writes pixels (0xAARRGGBB words) as an opaque PNG in the test's folder and names it.
void write_picture(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h) {
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        rgba[4 * i] = (uint8_t)(pixels[i] >> 16);
        rgba[4 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgba[4 * i + 2] = (uint8_t)pixels[i];
        rgba[4 * i + 3] = 255;
    }
    const std::string path = make_scratch_dir() + "/" + name;
    char err[256] = "";
    ASSERT_EQ(png_write_rgba(path.c_str(), rgba.data(), w, h, err, sizeof err), 1) << err;
    std::printf("picture: %s\n", path.c_str());
}

// A texture pack of one nearest-filtered RGBA image of width x height for the 15-bit texture of
// words (size "WxH"), loaded for the renderer's own uploads.
::testing::AssertionResult load_one_image_pack(const std::vector<uint16_t>& words, const char* size,
                                               const std::vector<uint8_t>& image, int width, int height) {
    const std::string pack = make_scratch_dir() + "/pack";
    mkdir(pack.c_str(), 0755);
    mkdir((pack + "/textures").c_str(), 0755);
    write_text(pack + "/mod.json", R"({"schema": 1, "kind": "data", "id": "one", "textures": {"filter": "nearest"}})");
    const std::string file = pack + "/textures/" + hex_key(key_of(words)) + "-15bpp-" + size + ".png";
    char err[256] = "";
    if (png_write_rgba(file.c_str(), image.data(), width, height, err, sizeof err) != 1)
        return ::testing::AssertionFailure() << err;
    texture_packs_set_uploader(nullptr);
    if (texture_packs_load(pack.c_str()) != 1) return ::testing::AssertionFailure() << "the pack was not loaded";
    return ::testing::AssertionSuccess();
}

// Forgets the packs, with the device whose textures they made.
struct forget_packs {
    ~forget_packs() {
        gpu_shutdown();
        texture_packs_clear();
        texture_dump_finish();
    }
};

// A texture pack's 32 x 32 image for a 16 x 16 15-bit texture, drawn as a semi-transparent
// sprite and triangle over a grey fill. The left half holds one colour in bands of two texture
// rows with falling alpha: 192 and above is opaque, 64 to 191 blends and sets the mask bit,
// below 64 is not drawn. At scale 1 the colour is rounded to 5 bits; above it the colour is
// kept whole and each image texel lands on its own target pixel (the right half's checkerboard).
TEST_F(GpuDevice, ReplacementImageAlphaColourDepthAndResolution) {
    struct band {
        int alpha;
        uint16_t word;      // scale 1, with the mask bit
        uint32_t presented; // scale 2, as the presentation shows the target
    };
    const uint16_t GREY = 0x4210;
    // The colour (14, 240, 5) is (2, 29, 1) in 5 bits, rounded; blended: (16 + c5) / 2 at scale 1,
    // (128 + c) / 2 at scale 2; the presentation shows v as v + v / 32.
    const band bands[8] = {
        {255, 0x07A2, 0x0EF705}, {192, 0x07A2, 0x0EF705}, {191, 0xA2C9, 0x49BD44}, {100, 0xA2C9, 0x49BD44},
        {64, 0xA2C9, 0x49BD44},  {63, GREY, 0x848484},    {40, GREY, 0x848484},    {0, GREY, 0x848484},
    };
    std::vector<uint8_t> image(32 * 32 * 4);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            uint8_t* p = &image[(y * 32 + x) * 4];
            const uint32_t abgr = x < 16                 ? (uint32_t)bands[y / 4].alpha << 24 | 0x05F00E
                                  : ((x + y) & 1) == 0 ? 0xFF0000FF
                                                       : 0xFFFF0000;
            for (int c = 0; c < 4; c++) p[c] = (uint8_t)(abgr >> (8 * c));
        }
    const std::vector<uint16_t> words = pattern(16, 16, 7);
    ASSERT_TRUE(load_one_image_pack(words, "16x16", image, 32, 32));
    forget_packs forget;

    // Target pixel (tx, ty), counted from the top left, of the sprite at (100, 100) and of the
    // triangle at (200, 100), whose texture coordinates follow x and y; at scale 1 the bands'
    // half of each. The triangle's pixels away from its long edge only, and above scale 1 not
    // its top row: its texture coordinates are clamped to the vertices' range, which puts the
    // row's samples on the border between two image rows.
    auto each_pixel = [](int scale, auto check) {
        for (int ty = 0; ty < 16 * scale; ty++)
            for (int tx = 0; tx < (scale == 1 ? 8 : 32); tx++) {
                check(100 * scale, tx, ty);
                if (tx + ty < 12 * scale && (scale == 1 || ty > 0)) check(200 * scale, tx, ty);
            }
    };
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        if (!gpu_has_device()) {
            char err[256] = "";
            ASSERT_EQ(gpu_device_open(nullptr, err, sizeof err), 1) << err;
        }
        ASSERT_TRUE(start(scale));
        gpu_reset();
        feed_words({0xE3000000, 0xE407FFFF, 0x02808080, xy(96, 96), 24 << 16 | 128});
        upload_words(640, 0, 16, 16, words);
        set_page(640, 0, 2);
        feed_words({0x67808080, xy(100, 100), uv(0, 0), 16 << 16 | 16});
        feed_words({0x27808080, xy(200, 100), uv(0, 0), xy(216, 100), uv(16, 0, 0x10A), xy(200, 116), uv(0, 16)});
        std::vector<uint32_t> shown(320 * scale * 240 * scale);
        const uint64_t origin = 0;
        ASSERT_EQ(gpu_readback(nullptr, 320, 240, &origin, 320 * scale, 240 * scale, nullptr, shown.data()), 1);
        write_picture("replacement_scale" + std::to_string(scale) + ".png", shown, 320 * scale, 240 * scale);
        if (scale == 1) {
            std::vector<uint16_t> target(1024 * 512);
            ASSERT_EQ(gpu_vram_readback(target.data()), 1);
            each_pixel(1, [&](int left, int tu, int tv) {
                EXPECT_EQ(target[(100 + tv) * 1024 + left + tu], bands[tv / 2].word)
                    << "texel " << tu << "," << tv << " of the primitive at " << left;
            });
        } else {
            // Target pixel (tx, ty) of a primitive shows image texel (tx, ty).
            each_pixel(2, [&](int left, int tx, int ty) {
                const uint32_t want = tx < 16 ? bands[ty / 4].presented : ((tx + ty) & 1) == 0 ? 0xFF0000u : 0x0000FFu;
                EXPECT_EQ(shown[(size_t)(200 + ty) * 640 + left + tx] & 0xFFFFFF, want)
                    << "image texel " << tx << "," << ty << " of the primitive at " << left / 2;
            });
        }
        gpu_shutdown(); // the next scale needs new targets
    }
    EXPECT_EQ(texture_packs_statistics().uploaded, 2) << "the image, uploaded again for the second device";
}

// A texture pack's 64 x 64 image for a 4 x 4 15-bit texture, sixteen image texels to a texel,
// drawn as a sprite at scale 4: each target pixel shows the image's 4 x 4 block under it, so
// the sprite shows 16 colours along each side where video memory holds 4.
TEST_F(GpuDevice, ReplacementImageSixteenTimesItsTextureIsDrawnFromItsOwnTexels) {
    // Image block (bx, by): red 16 bx + 8, green 16 by + 8, blue 0x80.
    std::vector<uint8_t> image(64 * 64 * 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t* p = &image[(y * 64 + x) * 4];
            p[0] = (uint8_t)(16 * (x / 4) + 8);
            p[1] = (uint8_t)(16 * (y / 4) + 8);
            p[2] = 0x80;
            p[3] = 255;
        }
    const std::vector<uint16_t> words = pattern(4, 4, 11);
    ASSERT_TRUE(load_one_image_pack(words, "4x4", image, 64, 64));
    forget_packs forget;

    ASSERT_TRUE(start(4));
    gpu_reset();
    feed_words({0xE3000000, 0xE407FFFF});
    upload_words(640, 0, 4, 4, words);
    set_page(640, 0, 2);
    feed_words({0x65808080, xy(100, 100), uv(0, 0), 4 << 16 | 4});
    std::vector<uint32_t> shown(1280 * 960);
    const uint64_t origin = 0;
    ASSERT_EQ(gpu_readback(nullptr, 320, 240, &origin, 1280, 960, nullptr, shown.data()), 1);
    write_picture("replacement_sixteen_times.png", shown, 1280, 960);
    auto presented = [](uint32_t v) { return std::min(v + v / 32, 255u); }; // as the presentation shows v
    for (int ty = 0; ty < 16; ty++)
        for (int tx = 0; tx < 16; tx++) {
            const uint32_t want = presented(16 * tx + 8) << 16 | presented(16 * ty + 8) << 8 | presented(0x80);
            ASSERT_EQ(shown[(size_t)(400 + ty) * 1280 + 400 + tx] & 0xFFFFFF, want) << "target pixel " << tx << "," << ty;
        }
    EXPECT_EQ(texture_packs_statistics().uploaded, 1);
}

// Triangles handed to the renderer with sub-pixel vertices, drawn at scale 2 and read back:
// whole vertices follow the exact rules, precise ones the planes (perspective-correct in mode 2),
// and fractions move the edges. The GPU core finds the fractions; here the events carry them.
TEST_F(GpuDevice, SubPixelVerticesMoveEdgesAndBendTheShading) {
    struct corner {
        int x, y, sub, z; // sub: the fraction of x and y (-1: none)
        int r;
    };
    struct probe {
        int x, y;          // target pixel at scale 2
        uint32_t presented; // 0: not drawn
    };
    struct row {
        const char* shows;
        int mode, gouraud;
        corner v[3];
        std::vector<probe> probes;
    };
    // A right triangle with legs of 40; red runs from 0 to 240 along x. At target x 60 the pixel
    // centre lies 19.75 console pixels right of the first vertex: 118.5 affine, rounded to 119;
    // with the second vertex four times deeper, red / w over 1 / w gives 47. Green stays 200.
    // The presentation shows v as v + v / 32.
    const row rows[] = {
        {"whole vertices: the exact rules", 2, 1,
         {{10, 10, -1, 0, 0}, {50, 10, -1, 0, 240}, {10, 50, -1, 0, 0}}, {{60, 24, 0x7ACE00}}},
        {"precise vertices in mode 2: perspective-correct", 2, 1,
         {{10, 70, 0x8000, 100, 0}, {50, 70, 0x8000, 400, 240}, {10, 110, 0x8000, 100, 0}}, {{60, 144, 0x30CE00}}},
        {"precise vertices in mode 1: affine", 1, 1,
         {{10, 130, 0x8000, 100, 0}, {50, 130, 0x8000, 400, 240}, {10, 170, 0x8000, 100, 0}}, {{60, 264, 0x7ACE00}}},
        {"a fraction of 15/16 moves the left and top edges by a target pixel", 1, 0,
         {{10, 190, 0xF000, 0, 0}, {50, 190, 0xF000, 0, 0}, {10, 230, 0xF000, 0, 0}},
         {{20, 390, 0}, {21, 390, 0x00CE00}, {30, 380, 0}, {30, 381, 0x00CE00}}},
    };
    struct mode_off {
        ~mode_off() {
            gpu_shutdown();
            gpu_subpixel_mode(0);
        }
    } off;
    gpu_subpixel_mode(1);
    ASSERT_TRUE(start(2));
    ASSERT_EQ(gpu_subpixel_active(), 1);
    for (const row& r : rows) {
        gpu_subpixel_mode(r.mode);
        gpu_prim_event e = {};
        e.kind = GPU_PRIM_TRIANGLE;
        e.gouraud = (uint32_t)r.gouraud;
        e.win_and_u = e.win_and_v = 255;
        e.area_right = 1023;
        e.area_bottom = 511;
        for (int i = 0; i < 3; i++) {
            const corner& c = r.v[i];
            e.vertex[i] = gpu_vertex{c.x, c.y, c.r, 200, 0, 0, 0, c.sub, c.sub, c.z};
        }
        gpu_on_prim(&e);
    }
    std::vector<uint32_t> shown(640 * 480);
    const uint64_t origin = 0;
    ASSERT_EQ(gpu_readback(nullptr, 320, 240, &origin, 640, 480, nullptr, shown.data()), 1);
    write_picture("subpixel_scale2.png", shown, 640, 480);
    for (const row& r : rows)
        for (const probe& p : r.probes)
            EXPECT_EQ(shown[(size_t)p.y * 640 + p.x] & 0xFFFFFF, p.presented) << r.shows << " at " << p.x << "," << p.y;
}

int logged_times(const std::string& line) {
    int times = 0;
    for (int i = 0; i < log_ring_count(); i++) times += line == log_ring_line(i);
    return times;
}

bool logged(const std::string& line) {
    return logged_times(line) > 0;
}

TEST_F(GpuDevice, TargetRefusedAtScale8IsCreatedAt7) {
    gpu_limit_target_side(8191);
    ASSERT_TRUE(start(8));
    EXPECT_EQ(gpu_scale(), 7);
    EXPECT_EQ(gpu_active(), 1);
    EXPECT_TRUE(logged("renderer: gpu: no 8192x4096 target at internal scale 8 (8192x4096 is above the device's "
                       "limit of 8191)"));
    EXPECT_TRUE(logged("renderer: gpu: internal scale 7 instead of 8"));
}

TEST_F(GpuDevice, SecondOpenKeepsTheDeviceAndTargetsNeedADevice) {
    SDL_GPUDevice* first = gpu_device();
    char err[256] = "";
    EXPECT_EQ(gpu_device_open(nullptr, err, sizeof err), 1);
    EXPECT_EQ(gpu_device(), first);
    EXPECT_NE(std::string(gpu_renderer_text()).find("vulkan"), std::string::npos) << gpu_renderer_text();
    EXPECT_EQ(gpu_vram_readback(nullptr), 0) << "not active";
    gpu_shutdown();
    EXPECT_EQ(gpu_has_device(), 0);
    EXPECT_STREQ(gpu_renderer_text(), "");
    EXPECT_EQ(gpu_targets_create(1, err, sizeof err), 0);
    EXPECT_STREQ(err, "no device");
}

// SDL 3.2 gives the physical device's name only in its GPU log while it creates the device:
// the description takes it from there, and the log's output and priority are SDL's own again.
TEST(GpuDeviceName, TheDescriptionNamesThePhysicalDeviceAndTheLogIsGivenBack) {
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "another test left SDL's video running";
    SDL_LogOutputFunction output_before = nullptr;
    void* data_before = nullptr;
    SDL_GetLogOutputFunction(&output_before, &data_before);
    const SDL_LogPriority priority_before = SDL_GetLogPriority(SDL_LOG_CATEGORY_GPU);
    if (!lavapipe_video_start()) GPU_UNAVAILABLE(std::string("SDL's video: ") + SDL_GetError());
    char err[256] = "";
    const int opened = gpu_device_open(nullptr, err, sizeof err);
    const std::string text = gpu_renderer_text();
    SDL_LogOutputFunction output_after = nullptr;
    void* data_after = nullptr;
    SDL_GetLogOutputFunction(&output_after, &data_after);
    const SDL_LogPriority priority_after = SDL_GetLogPriority(SDL_LOG_CATEGORY_GPU);
    gpu_shutdown();
    lavapipe_video_stop();
    if (!opened) GPU_UNAVAILABLE(std::string("the device: ") + err);
    EXPECT_EQ(text.rfind(lavapipe_device_text(), 0), 0u) << text;
    EXPECT_EQ(text.find("unnamed device"), std::string::npos) << text;
    EXPECT_EQ(output_after, output_before);
    EXPECT_EQ(data_after, data_before);
    EXPECT_EQ(priority_after, priority_before);
}

TEST_F(GpuDevice, ScenePicturesAtScales124) {
    // The replay scene drawn at each scale and read back through the presentation pass; the
    // pictures go to the test's temporary folder for a person to open.
    for (int scale : {1, 2, 4}) {
        char err[256] = "";
        if (!gpu_has_device()) {
            char err[256] = "";
            ASSERT_EQ(gpu_device_open(nullptr, err, sizeof err), 1) << err;
        }
        ASSERT_TRUE(start(scale));
        gpu_reset_draw_state();
        ASSERT_EQ(gp0_feed_text(gpu_replay_scene), 0);
        const int w = 1024 * std::min(scale, 2), h = 512 * std::min(scale, 2);
        std::vector<uint32_t> out((size_t)w * h);
        const uint64_t origin = 0;
        ASSERT_EQ(gpu_readback(nullptr, 1024, 512, &origin, w, h, nullptr, out.data()), 1);
        std::vector<uint8_t> rgba(out.size() * 4);
        for (size_t i = 0; i < out.size(); i++) {
            rgba[4 * i] = (uint8_t)(out[i] >> 16);
            rgba[4 * i + 1] = (uint8_t)(out[i] >> 8);
            rgba[4 * i + 2] = (uint8_t)out[i];
            rgba[4 * i + 3] = 255;
        }
        const std::string path = make_scratch_dir() + "/gpu_scene_scale" + std::to_string(scale) + ".png";
        ASSERT_EQ(png_write_rgba(path.c_str(), rgba.data(), w, h, err, sizeof err), 1) << err;
        std::printf("picture: %s\n", path.c_str());
        // The flat triangle (red 0x20, green 0x40, blue 0xFF) at its centroid: 5-bit components
        // widened by the presentation pass, the same colour at every scale.
        const int cx = 160 * w / 1024, cy = 139 * h / 512;
        EXPECT_EQ(out[(size_t)cy * w + cx] & 0xFFFFFF, 0x2142FFu) << "scale " << scale;
        gpu_shutdown();
    }
}

// A frame comes from the target unless the scene's filter is smooth, which takes the CPU
// picture where widescreen does not move the origin; a CPU picture the present's texture
// cannot hold reads back nothing, and the next frame is shown as usual.
TEST_F(GpuDevice, TheFramesSourceAndAPictureTooLargeForThePresent) {
    ASSERT_TRUE(start(1));
    gpu_reset_draw_state();
    feed_words({0x020000FF, 0, 240 << 16 | 320}); // a red fill over the display
    const std::vector<uint32_t> green(320 * 240, 0xFF00FF00);
    std::vector<uint32_t> out(320 * 240);
    const uint64_t origin = 0;
    struct source_case {
        const char* shows;
        int filter;
        uint32_t centre;
    };
    const source_case cases[] = {
        {"no filter: the target", GPU_FILTER_NONE, 0xFF0000},
        {"sharp: the target", GPU_FILTER_SHARP, 0xFF0000},
        {"smooth: the CPU picture", GPU_FILTER_SMOOTH, 0x00FF00},
    };
    for (const source_case& c : cases) {
        const filter_params set = {c.filter, 0, 0, 0};
        gpu_filter_select(&set, &set);
        ASSERT_EQ(gpu_readback(green.data(), 320, 240, &origin, 320, 240, nullptr, out.data()), 1) << c.shows;
        EXPECT_EQ(out[120 * 320 + 160] & 0xFFFFFF, c.centre) << c.shows;
    }
    const std::vector<uint32_t> too_wide(641 * 240, 0xFF0000FF);
    EXPECT_EQ(gpu_readback(too_wide.data(), 641, 240, nullptr, 320, 240, nullptr, out.data()), 0) << "641 wide";
    EXPECT_EQ(gpu_readback(nullptr, 320, 240, nullptr, 320, 240, nullptr, out.data()), 0) << "no picture";
    ASSERT_EQ(gpu_readback(green.data(), 320, 240, nullptr, 320, 240, nullptr, out.data()), 1) << "the next frame";
    EXPECT_EQ(out[120 * 320 + 160] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GpuDevice, AReadbackSizeTheDeviceRefusesIsLoggedAndReadsNothing) {
    const std::vector<uint32_t> green(64 * 48, 0xFF00FF00);
    std::vector<uint32_t> out(200 * 100);
    gpu_limit_target_side(100);
    EXPECT_EQ(gpu_readback(green.data(), 64, 48, nullptr, 200, 100, nullptr, out.data()), 0);
    EXPECT_TRUE(logged("renderer: gpu: no 200x100 readback target: 200x100 is above the device's limit of 100"));
    gpu_limit_target_side(0);
    ASSERT_EQ(gpu_readback(green.data(), 64, 48, nullptr, 200, 100, nullptr, out.data()), 1) << "made on the next call";
    EXPECT_EQ(out[50 * 200 + 100] & 0xFFFFFF, 0x00FF00u);
}

// A rectangle that begins left of and above the output is cut at its edges: the picture fills
// the part that remains.
void beyond_top_left(int width, int height, int* x, int* y, int* w, int* h) {
    *x = -width / 2;
    *y = -height / 2;
    *w = width;
    *h = height;
}

TEST_F(GpuDevice, AViewportBeyondTheTopLeftIsCutAtTheOutputsEdges) {
    std::vector<uint32_t> picture(64 * 48);
    for (int i = 0; i < 64 * 48; i++) picture[i] = i % 64 < 32 ? 0xFFFF0000 : 0xFF00FF00;
    std::vector<uint32_t> out(200 * 100);
    ASSERT_EQ(gpu_readback(picture.data(), 64, 48, nullptr, 200, 100, beyond_top_left, out.data()), 1);
    write_picture("viewport_beyond_top_left.png", out, 200, 100);
    struct probe {
        int x, y;
        uint32_t rgb;
    };
    const probe probes[] = {{10, 10, 0xFF0000}, {90, 40, 0x00FF00}, {110, 10, 0}, {10, 60, 0}};
    for (const probe& p : probes) EXPECT_EQ(out[p.y * 200 + p.x] & 0xFFFFFF, p.rgb) << "at " << p.x << "," << p.y;
}

void centre_half(int width, int height, int* x, int* y, int* w, int* h) {
    *x = width / 4;
    *y = height / 4;
    *w = width / 2;
    *h = height / 2;
}

// SDL's video part on X11 for the length of a test, and a window on it.
struct x11_window {
    SDL_Window* window = nullptr;
    bool video = false;
    ~x11_window() {
        gpu_shutdown();
        gpu_set_prim_hook(nullptr);
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

TEST(GpuDeviceWindow, PresentsPicturesAndTheTargetIntoAClaimedWindow) {
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "another test left SDL's video running";
    xvfb server;
    const std::string problem = server.start();
    ASSERT_EQ(problem, "") << "(Xvfb comes with scripts/deps.sh)";
    const char* icd = getenv("VK_ICD_FILENAMES");
    scoped_env vulkan("VK_ICD_FILENAMES", icd ? icd : lavapipe_icd);
    scoped_env display("DISPLAY", server.display.c_str());
    scoped_env driver("SDL_VIDEO_DRIVER", "x11");
    x11_window x;
    x.video = SDL_InitSubSystem(SDL_INIT_VIDEO);
    ASSERT_TRUE(x.video) << SDL_GetError();
    x.window = SDL_CreateWindow("gpu device test", 640, 480, 0);
    ASSERT_NE(x.window, nullptr) << SDL_GetError();
    char err[256] = "";
    if (!gpu_device_open(x.window, err, sizeof err)) GPU_UNAVAILABLE(std::string("the device: ") + err);
    const std::string text = gpu_renderer_text();
    EXPECT_TRUE(text.ends_with(", vsync") || text.ends_with(", mailbox") || text.ends_with(", immediate")) << text;
    std::vector<uint32_t> picture(320 * 240, 0xFF00FF00);
    EXPECT_EQ(gpu_present(picture.data(), 320, 240, nullptr, centre_half), 1) << "a CPU picture";
    ASSERT_EQ(gpu_targets_create(1, err, sizeof err), 1) << err;
    gpu_reset_draw_state();
    ASSERT_EQ(gp0_feed_text(gpu_replay_scene), 0);
    const uint64_t origin = 0;
    EXPECT_EQ(gpu_present(nullptr, 320, 240, &origin, centre_half), 1) << "the target";
    // The same frame read back: black outside the viewport's rectangle, the picture inside.
    std::vector<uint32_t> out(640 * 480);
    ASSERT_EQ(gpu_readback(picture.data(), 320, 240, nullptr, 640, 480, centre_half, out.data()), 1);
    EXPECT_EQ(out[10 * 640 + 10] & 0xFFFFFF, 0u);
    EXPECT_EQ(out[240 * 640 + 320] & 0xFFFFFF, 0x00FF00u);
    // A picture the present's texture cannot hold is not presented, and said once a run.
    const std::string line = "renderer: gpu: a frame was not presented: a picture of 641x240";
    const int said = logged_times(line);
    const std::vector<uint32_t> too_wide(641 * 240, 0xFF00FF00);
    EXPECT_EQ(gpu_present(too_wide.data(), 641, 240, nullptr, centre_half), 0);
    EXPECT_EQ(gpu_present(too_wide.data(), 641, 240, nullptr, centre_half), 0);
    EXPECT_EQ(logged_times(line), said + 1);
    EXPECT_EQ(gpu_present(picture.data(), 320, 240, nullptr, centre_half), 1) << "the next frame";
}

}} // namespace
