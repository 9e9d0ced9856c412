// The sprite object in the test process: the exact packets a frame of a synthetic bank links
// into its layer's entry, plain and transformed, page packets, blending, scrolling and palette
// rows, two records switched by make-current, and ids that are not in the bank.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "support/game_disc.h"
#include "support/disc_builder.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using packets = std::vector<std::vector<uint32_t>>;

// Runs one step of the CD drive. The tests that read a bank from a disc install it as the vsync
// post hook, so the drive advances while a file is being loaded.
void drive_tick() { cd_tick(); }

// Parts: 0 a 4-bit part of the first page, 1 an 8-bit part, 2 a 4-bit part of the next page.
const std::vector<sprite_part> parts = {
    {8, 16, 16, 24, 16, 2, 0},
    {200, 300, 8, 8, 32, 1, 1},
    {260, 4, 8, 8, 0, 0, 0},
};
// Frame ids: 7 part 0 at (1, 2), row + 3, opaque; 9 parts 0, 2, 0 in a row, rate 1; 11 part 1.
const std::vector<sprite_frame> frames = {
    {7, 3, -1, {{0, 1, 2}}},
    {9, 0, 1, {{0, 0, 0}, {2, 10, 0}, {0, 20, 0}}},
    {11, 0, -1, {{1, 0, 0}}},
};

// Texture at (640, 256), 8-bit palettes from row 480, palette row 5, the layer at (3, 4).
// The 4-bit page word of part 0 is 26 (page 10, y 256); part 2 lies on page 11.
enum : uint32_t { CLUT_PART0_FRAME7 = 41 | 266u << 6, CLUT_PART0 = 41 | 263u << 6, CLUT_PART2 = 40 | 261u << 6 };

// The four words of a textured rectangle of free size: code and colour, position, palette with u
// and v, size. Both coordinates pass through uint16_t so that a negative x doesn't spread its sign
// bits into y, which shares the word.
std::vector<uint32_t> rect(uint32_t code, uint32_t colour, int32_t x, int32_t y, uint32_t u, uint32_t v, uint32_t clut,
                           uint32_t w, uint32_t h) {
    return {code << 24 | colour, (uint32_t)(uint16_t)y << 16 | (uint16_t)x, clut << 16 | v << 8 | u, h << 16 | w};
}

// The one-word draw mode packet: 0xE1 is the command and 0x200 the dither bit, with the page
// number, blend rate and colour depth in the low bits. Part 0's page is 640 / 64 = 10, plus 16 for
// y 256, which makes 26.
std::vector<uint32_t> page(uint32_t word) { return {0xE1000200u | word}; }

// The nine words of a textured quadrilateral at neutral colour. Corners go top left, top right,
// bottom left, bottom right. The palette shares a word with the first corner's u and v and the
// page with the second's, which is why a quadrilateral needs no page packet before it.
std::vector<uint32_t> quad(uint32_t code, const int32_t xy[4][2], const uint32_t uv[4][2], uint32_t clut, uint32_t tpage) {
    auto at = [&](int c) { return (uint32_t)(uint16_t)xy[c][1] << 16 | (uint16_t)xy[c][0]; };
    auto tex = [&](int c) { return uv[c][1] << 8 | uv[c][0]; };
    return {code << 24 | 0x808080, at(0), clut << 16 | tex(0), at(1), tpage << 16 | tex(1), at(2), tex(2), at(3), tex(3)};
}

// Gives each test a layer at (3, 4), a bank built from the tables above and a record that is
// already current. The expected packets in the tests depend on the values set here.
class Sprite : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(8192);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 3, 0x1000);
        // Positions carry 8 fraction bits, so this is pixel (3, 4). A sprite that follows the
        // scroll has these subtracted: frame 7 drawn at (100, 50) with its part at (1, 2) lands on
        // (98, 48).
        layer->set_pos(layer, 3 << 8, 4 << 8);
        bank = sprite_bank_build(parts, frames);
        // This has to come before the setters below: they take no record and write to the current
        // one, which sprite_init makes this one.
        sprite_init(&record);
        sprite_set_texture(640, 256);
        sprite_set_palette8(0, 480);
        // The row is added to the part's own and the frame's. Part 0 in frame 7 gets 256 + 2 + 5 +
        // 3 = 266, and in frame 9, which adds none, 263.
        sprite_set_palette_row(5);
        // 0x1000 is the id the layer was added under, so the layer must exist by now. Packets go
        // to entry ENTRY, the one drawn() reads.
        sprite_bind_layer(0x1000, ENTRY);
    }

    void TearDown() override {
        // Tests that load from a disc leave their hook installed, so it is taken out here for all
        // of them.
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        game_power_on();
    }

    // Returns the packets linked into the sprite's entry since the table was last cleared. A test
    // that draws several times must call clear_ot between draws, or it would read the earlier
    // packets too.
    packets drawn() const { return linked_packets(layer->ot_entry(layer, ENTRY), layer->ot_current(layer), (uint32_t)layer->length); }

    enum : int32_t { ENTRY = 2 };
    gfx_layer* layer = nullptr;
    std::vector<uint8_t> bank;
    sprite_object record;
};

TEST_F(Sprite, InitSetsTheDefaultsAndMakesTheRecordCurrent) {
    sprite_object other;
    sprite_init(&other);
    EXPECT_EQ(sprite_current, &other);
    EXPECT_EQ(other.scale_x, 4096);
    EXPECT_EQ(other.scale_y, 4096);
    EXPECT_EQ(other.scale_z, 4096);
    EXPECT_EQ(other.follow_scroll, 1);
    EXPECT_EQ(other.colour, 0x808080u);
    EXPECT_EQ(other.sprite_draw, sprite_draw);
    EXPECT_EQ(record.texture_x, 640) << "the first record keeps its own settings";
    EXPECT_EQ(record.palette4_y, 256) << "4-bit palettes share the image's base";
    // 480 - 256 = 224. Part 1 then uses row 224 + 1 + 5 = 230, as the 8-bit case of the next test
    // expects.
    EXPECT_EQ(record.palette8_y, 224) << "8-bit palette rows count from 256 above the given row";
}

TEST_F(Sprite, UntransformedFramesAreRectanglesBehindTheirPagePackets) {
    // A colour of 0x80 in each channel leaves texels unchanged when the GPU modulates them.
    const uint32_t neutral = 0x808080;
    struct {
        const char* shows;
        int32_t id, follow_scroll;
        uint32_t colour;
        packets expected;
    } cases[] = {
        {"one opaque 4-bit part: its page, then 0x64 moved by the layer's position", 7, 1, neutral,
         {page(26), rect(0x64, neutral, 98, 48, 8, 16, CLUT_PART0_FRAME7, 16, 24)}},
        {"follow_scroll 0 ignores the layer's position", 7, 0, neutral,
         {page(26), rect(0x64, neutral, 101, 52, 8, 16, CLUT_PART0_FRAME7, 16, 24)}},
        {"the colour word modulates the rectangle", 7, 1, 0x204060,
         {page(26), rect(0x64, 0x204060, 98, 48, 8, 16, CLUT_PART0_FRAME7, 16, 24)}},
        {"pages A, B, A: a page packet before each run; rate 1 gives 0x66 and rate bits 0x20", 9, 1, neutral,
         {page(26 | 0x20), rect(0x66, neutral, 97, 46, 8, 16, CLUT_PART0, 16, 24), page(27 | 0x20),
          rect(0x66, neutral, 107, 46, 4, 4, CLUT_PART2, 8, 8), page(26 | 0x20),
          rect(0x66, neutral, 117, 46, 8, 16, CLUT_PART0, 16, 24)}},
        {"8-bit part: u / 2 in the page, u masked to 7 bits, palette from the 8-bit base", 11, 1, neutral,
         {page(0x80 | 16 | 11), rect(0x64, neutral, 97, 46, 200 & 0x7F, 300 & 0xFF, 2 | 230u << 6, 8, 8)}},
    };
    for (const auto& c : cases) {
        layer->clear_ot(layer);
        // Settings stay in the record between draws, so each case sets both of the ones that vary.
        sprite_set_follow_scroll(c.follow_scroll);
        sprite_set_colour(&c.colour);
        sprite_draw(bank.data(), c.id, 100, 50);
        EXPECT_EQ(drawn(), c.expected) << c.shows;
    }
}

TEST_F(Sprite, AnyScaleOrAngleDrawsQuadrilateralsWithTheTransformedCorners) {
    // Frame 7 at (100, 50) around the pivot (100, 50): the part's corners lie at (1, 2) to
    // (17, 26) from the pivot; the result is moved by the pivot less the layer's position.
    const uint32_t uv[4][2] = {{8, 16}, {23, 16}, {8, 39}, {23, 39}};
    // A scale of 4096 is 1 and an angle of 4096 a full turn. With x doubled, corners 1 and 17
    // become 2 and 34, and adding 100 - 3 gives 99 and 131. The quarter turn takes (x, y) to (-y,
    // x), so (1, 2) becomes (-2, 1) and lands on (95, 47).
    struct {
        const char* shows;
        int32_t scale[3], angle[3];
        int32_t xy[4][2];
    } cases[] = {
        {"x scaled by 2", {8192, 4096, 4096}, {0, 0, 0}, {{99, 48}, {131, 48}, {99, 72}, {131, 72}}},
        {"y scaled by 1/2", {4096, 2048, 4096}, {0, 0, 0}, {{98, 47}, {114, 47}, {98, 59}, {114, 59}}},
        {"only z scaled: the same corners, still a quadrilateral", {4096, 4096, 8192}, {0, 0, 0},
         {{98, 48}, {114, 48}, {98, 72}, {114, 72}}},
        {"a quarter turn about z", {4096, 4096, 4096}, {0, 0, 1024}, {{95, 47}, {95, 63}, {71, 47}, {71, 63}}},
    };
    for (const auto& c : cases) {
        layer->clear_ot(layer);
        sprite_set_pivot(100, 50);
        sprite_set_scale(c.scale[0], c.scale[1], c.scale[2]);
        sprite_set_rotation(c.angle[0], c.angle[1], c.angle[2]);
        sprite_draw(bank.data(), 7, 100, 50);
        EXPECT_EQ(drawn(), (packets{quad(0x2C, c.xy, uv, CLUT_PART0_FRAME7, 26)})) << c.shows;
    }
}

TEST_F(Sprite, ASemiTransparentTransformedFrameIsOneQuadrilateralPerPartWithItsOwnPage) {
    // Scaling z moves no corner of a flat sprite but still selects the quadrilateral path.
    sprite_set_scale(4096, 4096, 8192);
    sprite_draw(bank.data(), 9, 100, 50);
    const packets p = drawn();
    ASSERT_EQ(p.size(), 3u) << "no page packets";
    const uint32_t pages[] = {26 | 0x20, 27 | 0x20, 26 | 0x20};
    for (size_t i = 0; i < 3; i++) {
        // 0x2E is the opaque quadrilateral's 0x2C with the semi-transparency bit set.
        EXPECT_EQ(p[i][0] >> 24, 0x2Eu) << i;
        EXPECT_EQ(p[i][4] >> 16, pages[i]) << i;
    }
}

TEST_F(Sprite, TheBufferPositionAdvancesByThePacketsWritten) {
    uint8_t* before = gfx_module.gfx_packet_ptr();
    sprite_draw(bank.data(), 9, 0, 0);
    // Each packet has a tag word in front of its data: a rectangle takes 4 + 16 = 20 bytes, a page
    // packet 4 + 4 = 8. Frame 9 changes page before each of its three parts.
    EXPECT_EQ(gfx_module.gfx_packet_ptr() - before, 3 * 20 + 3 * 8);
    // One step of 4096 is enough to leave the rectangle path. A quadrilateral takes 4 + 36 = 40
    // bytes.
    sprite_set_rotation(0, 0, 1);
    before = gfx_module.gfx_packet_ptr();
    sprite_draw(bank.data(), 9, 0, 0);
    EXPECT_EQ(gfx_module.gfx_packet_ptr() - before, 3 * 40);
}

TEST_F(Sprite, MakeCurrentSwitchesWhichRecordTheMethodsUse) {
    sprite_object second;
    // Makes second current, so the texture and layer set next go to it and leave the fixture's
    // record alone.
    sprite_init(&second);
    sprite_set_texture(0, 0);
    sprite_bind_layer_object(layer, ENTRY);
    record.sprite_make_current(&record);
    sprite_draw(bank.data(), 7, 100, 50);
    const packets first = drawn();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], page(26)) << "drawn with the first record's texture";
    second.sprite_make_current(&second);
    layer->clear_ot(layer);
    sprite_draw(bank.data(), 7, 100, 50);
    EXPECT_EQ(drawn()[0], page(0)) << "and then with the second's";
}

TEST_F(Sprite, AnIdThatIsNotInTheBankDrawsNothingAndSaysSo) {
    // The id list holds the ids 7, 9, 11 and one byte of padding (0), which is no frame.
    for (int32_t id : {8, 0, 255}) {
        layer->clear_ot(layer);
        // An unchanged position afterwards shows that no packet was written, not merely that none
        // was linked.
        uint8_t* before = gfx_module.gfx_packet_ptr();
        testing::internal::CaptureStderr();
        sprite_draw(bank.data(), id, 0, 0);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(drawn(), packets{}) << id;
        EXPECT_EQ(gfx_module.gfx_packet_ptr(), before) << id;
        EXPECT_NE(log.find("sprite: id " + std::to_string(id) + " is not in the bank"), std::string::npos) << log;
    }
}

TEST_F(Sprite, AMissingIdIsLoggedOncePerBankAndId) {
    vsync_set_post_hook(drive_tick);
    // Both files hold the same bytes, so a log that told banks apart by content would miss the
    // second file's line.
    game_disc_insert(game_disc_build({{1500, bank}, {1501, bank}}));
    const uint8_t* first = cdload_module.cdload_load_file(1500);
    const uint8_t* second = cdload_module.cdload_load_file(1501);
    ASSERT_TRUE(first && second);
    // The rows build on each other and their order matters: a row expects silence when an earlier
    // one has already logged its bank and id.
    const struct {
        const char* shows;
        const uint8_t* bank;
        int32_t id;
        bool logged;
    } draws[] = {
        {"the first draw", first, 8, true},
        {"the same id drawn again, as every frame does", first, 8, false},
        {"another id of the bank", first, 0, true},
        {"the same id in another file's bank", second, 8, true},
        {"the same id in a bank outside the file cache", bank.data(), 8, true},
        {"the other file's bank again", second, 8, false},
        {"the bank outside the cache again", bank.data(), 8, false},
        {"the first id a third time", first, 8, false},
        {"the second id again", first, 0, false},
    };
    for (const auto& d : draws) {
        testing::internal::CaptureStderr();
        sprite_draw(d.bank, d.id, 0, 0);
        const std::string line = "port: sprite: id " + std::to_string(d.id) + " is not in the bank\n";
        // Compares the whole output, so any further line fails the row too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), d.logged ? line : "") << d.shows;
    }
    EXPECT_EQ(drawn(), packets{});
}

TEST_F(Sprite, AFrameThatLiesOutsideItsLoadedFileDrawsNothing) {
    // Frame 7's offset is pointed past the end of the one-sector file that holds the bank.
    std::vector<uint8_t> file = bank;
    const uint32_t past = 4096;
    // The word at byte 8 is frame 7's offset. The file is 2048 bytes long, so 4096 points beyond
    // it.
    memcpy(&file[8], &past, 4);
    file.resize(2048);
    vsync_set_post_hook(drive_tick);
    game_disc_insert(game_disc_build({{1500, file}}));
    const uint8_t* loaded = cdload_module.cdload_load_file(1500);
    ASSERT_NE(loaded, nullptr);
    testing::internal::CaptureStderr();
    sprite_draw(loaded, 7, 0, 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(drawn(), packets{});
    EXPECT_NE(log.find("sprite: id 7 is not in the bank"), std::string::npos) << log;
    sprite_draw(loaded, 9, 0, 0);
    // Three rectangles, each behind its page packet. Frame 7 linked nothing, so the table needs no
    // clearing in between.
    EXPECT_EQ(drawn().size(), 6u) << "the other frames of the file still draw";
}

TEST_F(Sprite, TheGpuDrawsTheUploadedTextureThroughThePartsPalette) {
    // A 16 x 8 4-bit image at (640, 256) with its palette on row 356 (part palette row 100),
    // drawn by a frame of one part at (10, 20), the layer's position ignored.
    const tim_spec image = {0, false, 4, 8, 0, 1};
    const tim_spec palette = {2, false, 16, 1, 0, 2}; // the 16 colours as a 16-bit image
    tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(640, 256);
    ASSERT_EQ(tim_upload(tim_build(image).data()), 1);
    // Row 356 is the 4-bit palette base 256 plus the part's row 100.
    tim_set_image_pos(640, 356);
    ASSERT_EQ(tim_upload(tim_build(palette).data()), 1);
    const std::vector<uint8_t> one_part = sprite_bank_build({{0, 0, 16, 8, 0, 100, 0}}, {{1, 0, -1, {{0, 0, 0}}}});
    record.sprite_make_current(&record);
    // SetUp chose row 5, which would make the part read its colours from row 361, where no palette
    // was uploaded.
    sprite_set_palette_row(0);
    sprite_set_follow_scroll(0);
    sprite_draw(one_part.data(), 1, 10, 20);
    layer->draw(layer);
    // The two drawing buffers lie one above the other in video memory, the second from row 256.
    const int32_t top = gfx_module.drawing_index == 1 ? 256 : 0;
    const std::vector<uint16_t> texels = tim_pixel_units(image), colours = tim_pixel_units(palette);
    std::vector<uint8_t> ppm;
    const std::string header = "P6\n16 8\n255\n";
    ppm.assign(header.begin(), header.end());
    int wrong = 0;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 16; x++) {
            const uint16_t drawn_pixel = gpu_vram[(top + 20 + y) * GPU_VRAM_WIDTH + 10 + x];
            // A 16-bit unit holds four texels, the leftmost in the lowest bits: x 5 is in unit 1,
            // shifted down by 4.
            const uint16_t want = colours[(texels[y * 4 + x / 4] >> (4 * (x % 4))) & 15];
            wrong += drawn_pixel != want;
            // Video memory keeps 5 bits per channel with red lowest; the shift by 3 widens each to
            // the 8 bits a PPM holds.
            for (int c = 0; c < 3; c++) ppm.push_back((uint8_t)(((drawn_pixel >> (5 * c)) & 31) << 3));
        }
    const std::string path = make_scratch_dir() + "/sprite.ppm";
    // The picture is written before the pixel count is checked, so the failure message can point
    // to it.
    EXPECT_TRUE(disc_write_file(path, ppm));
    EXPECT_EQ(wrong, 0) << "see " << path;
    // x 26 is 10 + 16, the first column past the part.
    EXPECT_EQ(gpu_vram[(top + 20) * GPU_VRAM_WIDTH + 26], 0) << "nothing right of the part";
}

}} // namespace
