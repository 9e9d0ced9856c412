// The card picture object in the test process: which record of which picture file a card
// number selects, its picture class, its upload into a slot of video memory and the two
// packets that draw the slot.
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
#include "support/card_data_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Takes a card number through the picture object's whole path: selecting a record in a picture
// file on a built disc, uploading it to a slot in video memory and drawing that slot with two
// packets. The fixture hooks the CD drive's tick to the vsync, makes its own record current and
// sets layer, bases and slot, so the tests can call the card functions without naming a record.
// Results are read back from the record, from gpu_vram and from the layer's linked packets.
void drive_tick() { cd_tick(); }

// The TIM that card_record_build puts behind the card data of a record built with seed.
tim_spec picture_of(uint8_t seed) { return {1, true, 16, 32, 256, seed}; }

// The first picture file holds cards 1 (class 4) and 2 (class 20, past the table); the
// second card 65 (class 1).
std::vector<uint8_t> picture_file(std::initializer_list<std::vector<uint8_t>> records) {
    std::vector<uint8_t> file;
    // Records are joined without padding, so each must be CARD_PICTURE_BYTES long for the index
    // arithmetic in the selection test to find it.
    for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
    return file;
}

class CardPicture : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        // With all video memory at 0, a test can tell that nothing was uploaded.
        memset(gpu_vram, 0, sizeof gpu_vram);
        vsync_set_post_hook(drive_tick);
        // Byte 0 of each record's card data is its seed, byte 3 its class index.
        game_disc_insert(game_disc_build(
            {{2038, picture_file({card_record_build({1, 0, 0, 4}, 1), card_record_build({2, 0, 0, 20}, 2)})},
             {2039, picture_file({card_record_build({65, 0, 0, 1}, 65)})}}));
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(4096);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 3, 0x1000);
        card_init(&record);
        // The id must match the layer added above, and depth 1 is the entry drawn() reads.
        card_bind_layer(0x1000, 1);
        card_set_image_base(512, 0);
        card_set_palette_base(0, 400);
        card_set_slot(1, 2);
    }

    void TearDown() override {
        // Unhooked before the disc is ejected, so no later vsync ticks the drive on behalf of this
        // fixture.
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        game_power_on();
    }

    std::vector<std::vector<uint32_t>> drawn() const {
        return linked_packets(layer->ot_entry(layer, 1), layer->ot_current(layer), (uint32_t)layer->length);
    }

    gfx_layer* layer = nullptr;
    card_object record;
};

TEST_F(CardPicture, CardNumbersSelectRecordsOfTheFivePictureFiles) {
    struct {
        const char* shows;
        // Card 65 opens the second file, so a file spans 64 numbers and five files end at card
        // 320; 321 is the first number past them.
        int32_t n;
        int32_t file; // 0: nothing selected
        int32_t index, picture_class;
    } cases[] = {
        {"card 1: record 0 of the first file", 1, 2038, 0, 2},
        {"card 2: record 1, its class byte past the table gives 0", 2, 2038, 1, 0},
        {"card 65: record 0 of the second file", 65, 2039, 0, 1},
        {"card 0: the first record of the first file", 0, 2038, 0, 2},
        {"a negative number: the first record of the first file", -7, 2038, 0, 2},
        {"card 321: nothing", 321, 0, 0, 0},
    };
    for (const auto& c : cases) {
        card_select_picture(c.n);
        // The comparison is of addresses, not contents, so it relies on the loader giving the same
        // address for a file it has already loaded.
        const uint8_t* expected = c.file ? cdload_module.cdload_load_file(c.file) + c.index * CARD_PICTURE_BYTES : nullptr;
        EXPECT_EQ(record.picture, expected) << c.shows;
        EXPECT_EQ(card_picture_class(), c.picture_class) << c.shows;
    }
}

TEST_F(CardPicture, TheSelectedPictureIsUploadedIntoItsSlot) {
    card_select_picture(65);
    card_upload_picture();
    // Slot column 1, row 2: image at (512 + 16, 0 + 64), palette row 400 + 2 + 1 x 8.
    EXPECT_EQ(record.picture[0], 65);
    std::vector<uint16_t> pixels;
    // The picture is 32 pixels wide at 8 bits, two pixels to each 16-bit unit, hence 16 units
    // across and 32 rows.
    for (int32_t y = 64; y < 96; y++)
        for (int32_t x = 528; x < 544; x++) pixels.push_back(gpu_vram[y * GPU_VRAM_WIDTH + x]);
    EXPECT_EQ(pixels, tim_pixel_units(picture_of(65)));
    const std::vector<uint16_t> palette(gpu_vram + 410 * GPU_VRAM_WIDTH, gpu_vram + 410 * GPU_VRAM_WIDTH + 256);
    EXPECT_EQ(palette, tim_palette_units(picture_of(65)));
}

// A textured rectangle carries no texture page of its own, so the page packet has to reach the GPU
// first.
TEST_F(CardPicture, DrawingLinksThePagePacketBeforeTheRectangle) {
    // A palette attribute holds the row shifted by 6 above the column in steps of 16, and here the
    // column is 0.
    const uint32_t clut = 410u << 6;
    struct {
        const char* shows;
        int32_t blend;
        uint32_t code;
    } cases[] = {{"opaque", 0, 0x64}, {"blended", 1, 0x66}};
    for (const auto& c : cases) {
        // Without this the packets of the opaque case would still be linked when the blended one
        // is compared.
        layer->clear_ot(layer);
        card_set_blend(c.blend);
        card_select_picture(1);
        uint8_t* before = gfx_module.gfx_packet_ptr();
        card_draw(40, 30);
        // Seven words: the page packet is a tag and one command, the rectangle a tag and four
        // words.
        EXPECT_EQ(gfx_module.gfx_packet_ptr() - before, 28) << c.shows;
        // Texture column 32 comes from (528 - 512) x 2, as each unit holds two pixels, and texture
        // row 64 is the slot's top.
        const std::vector<std::vector<uint32_t>> expected = {
            {0xE1000200u | 0xA0 | 8}, // page 8 (x 528), 8-bit, rate 1
            {c.code << 24 | 0x808080, 30u << 16 | 40u, clut << 16 | 64u << 8 | 32u, 32u << 16 | 32u},
        };
        EXPECT_EQ(drawn(), expected) << c.shows;
    }
}

TEST_F(CardPicture, NoPictureUploadsAndDrawsNothing) {
    card_select_picture(321);
    card_upload_picture();
    uint8_t* before = gfx_module.gfx_packet_ptr();
    card_draw(0, 0);
    EXPECT_EQ(gfx_module.gfx_packet_ptr(), before);
    EXPECT_TRUE(drawn().empty());
    // Samples the slot's first unit, which stays 0 from the fixture's clearing unless an upload
    // happened.
    EXPECT_EQ(gpu_vram[64 * GPU_VRAM_WIDTH + 528], 0);
}

TEST_F(CardPicture, InitSetsThePaletteStepAndMakeCurrentSwitchesRecords) {
    card_object second;
    card_init(&second);
    EXPECT_EQ(card_module, &second);
    EXPECT_EQ(second.palette_step, 8);
    EXPECT_EQ(second.card_draw, card_draw);
    // Goes to the second record, because card_init has just made it current.
    card_set_slot(3, 3);
    // Also takes card_module off the local record before that goes out of scope.
    card_make_current(&record);
    card_set_palette_step(4);
    EXPECT_EQ(record.slot_col, 1) << "the second record took the slot";
    EXPECT_EQ(second.slot_col, 3);
    EXPECT_EQ(record.palette_step, 4);
}

}} // namespace
