// The textured floor of map 0x2D7: its 40 quads built every frame byte for byte, the textures its
// two channels choose, and command 802 of object 801.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "src/fieldstg/field.h"
#include "src/main/gfx.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_list_forms.h"
#include "src/wstag/wstag_quad_floor.h"

namespace { namespace QLM_UNIT {

// Textures: image (x, y), corner (u, v), palette (x, y). Record 7's corner wraps at 256.
const wstag_floor_texture textures[12] = {
    {0, 0, {}, 0, 0, 0, 480},         {64, 0, {}, 8, 16, 16, 480},     {128, 0, {}, 40, 0, 32, 480},
    {320, 256, {}, 0, 40, 0, 481},    {384, 256, {}, 80, 80, 48, 481}, {448, 0, {}, 120, 40, 64, 482},
    {512, 256, {}, 200, 20, 80, 483}, {576, 0, {}, 230, 240, 96, 484}, {640, 256, {}, 1, 2, 112, 485},
    {704, 0, {}, 16, 32, 128, 486},   {960, 256, {}, 64, 64, 240, 511}, {832, 0, {}, 0, 216, 0, 490},
};
// The quads' kinds cycle through both channels, plain records and semi-transparent ones.
const int16_t kinds[8] = {0, 1, 2, 9, 5, 7, 10, 11};
std::vector<wstag_floor_quad> quads() {
    std::vector<wstag_floor_quad> out;
    for (int16_t n = 0; n < 40; n++) {
        const int16_t x = (int16_t)(40 * (n % 8) + 3), y = (int16_t)(40 * (n / 8) + 200);
        out.push_back({{{x, y}, {(int16_t)(x + 40), (int16_t)(y + 2)}, {(int16_t)(x - 1), (int16_t)(y + 40)},
                        {(int16_t)(x + 41), (int16_t)(y + 42)}},
                       kinds[n % 8]});
    }
    return out;
}
// Sequences 0 to 5 of byte pairs: the first step moves to pair 1; duration 0 jumps.
const frame_list_pair seq_1[] = {{9, 9}, {3, 2}, {4, 2}, {1, 0}};
const frame_list_pair seq_2[] = {{9, 9}, {8, 3}, {1, 0}};
const frame_list_pair seq_4[] = {{9, 9}, {6, 5}, {1, 0}};
const frame_list_pair seq_5[] = {{9, 9}, {4, 3}, {1, 0}};

const int32_t LAYER_X = 100, LAYER_Y = 150;

class StageQuadFloor : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x6400);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
        layer->get_pos = fixed_pos;
        const wstag_desc* d = stage_script_load("WSTAG780");
        ASSERT_NE(d, nullptr);
        quads_ = quads();
        wstag_tables& t = *d->data;
        t.floor_quads = quads_.data();
        t.floor_quad_count = 40;
        t.floor_textures = textures;
        t.floor_texture_count = 12;
        const frame_list_pair* lists[6] = {nullptr, seq_1, seq_2, nullptr, seq_4, seq_5};
        const int32_t counts[6] = {0, 4, 3, 0, 3, 3};
        for (int32_t i = 0; i < 6; i++) {
            t.pair_lists[i] = lists[i];
            t.pair_list_counts[i] = counts[i];
        }
        floor = wstag780_floor_new(801);
        gfx_module.frame_ticks = 1;
        frame(); // state 0
    }
    void TearDown() override { field_power_on(); }
    static void fixed_pos(gfx_layer*, int32_t* out) {
        out[0] = LAYER_X;
        out[1] = LAYER_Y;
    }
    // One frame: the floor built from a fresh table; where the buffer stood before it.
    uint8_t* frame() {
        layer->clear_ot(layer);
        uint8_t* before = gfx_module.gfx_packet_ptr();
        task_run(floor);
        return before;
    }
    int32_t channel_frame(int32_t c) { return ((wstag780_floor*)floor)->channels[c].frame; }

    gfx_layer* layer = nullptr;
    task_object* floor = nullptr;
    std::vector<wstag_floor_quad> quads_;
};

// The packet of a quad as the console reads it: tag, colour and code, then per corner its
// position and texture corner, with the palette word in the first and the page word in the second.
std::vector<uint32_t> expected_words(const wstag_floor_quad& q, int32_t record, int32_t size, uint32_t link) {
    const wstag_floor_texture& t = textures[record];
    const uint32_t page = (uint32_t)(((t.image_x >> 6) & 15) | ((t.image_y >> 4) & 16) | ((t.image_y << 2) & 0x800));
    const uint32_t clut = (uint32_t)((t.palette_y << 6) | ((t.palette_x >> 4) & 63));
    const uint8_t u[4] = {(uint8_t)t.u, (uint8_t)(t.u + size), (uint8_t)t.u, (uint8_t)(t.u + size)};
    const uint8_t v[4] = {(uint8_t)t.v, (uint8_t)t.v, (uint8_t)(t.v + size), (uint8_t)(t.v + size)};
    const uint32_t extra[4] = {clut << 16, page << 16, 0, 0};
    std::vector<uint32_t> w = {0x09000000u | link, (q.kind >= 9 ? 0x2Eu : 0x2Cu) << 24 | 0x808080u};
    for (int32_t c = 0; c < 4; c++) {
        w.push_back((uint32_t)(uint16_t)(q.corners[c][1] - LAYER_Y) << 16 | (uint16_t)(q.corners[c][0] - LAYER_X));
        w.push_back(extra[c] | (uint32_t)v[c] << 8 | u[c]);
    }
    return w;
}

TEST_F(StageQuadFloor, FortyQuadsAreBuiltByteForByteIntoEntry2OfTheMapLayer) {
    ot_tag* entry = layer->ot_entry(layer, 2);
    const uint32_t before_link = *entry;
    uint8_t* start = frame();
    EXPECT_EQ(gfx_module.gfx_packet_ptr(), start + 1600);
    // The first step moves both channels to pair 1 of sequences 1 and 4: textures 3 and 6.
    ASSERT_EQ(channel_frame(0), 3);
    ASSERT_EQ(channel_frame(1), 6);
    std::vector<uint32_t> expected;
    for (int32_t n = 0; n < 40; n++) {
        const wstag_floor_quad& q = quads_[(size_t)n];
        const int32_t record = q.kind == 0 ? 3 : q.kind == 1 ? 6 : q.kind;
        const uint32_t link = n == 0 ? before_link & 0xFFFFFF : PTR_TO_U32(start + 40 * (n - 1)) & 0xFFFFFF;
        for (uint32_t w : expected_words(q, record, q.kind == 1 ? 20 : 40, link)) expected.push_back(w);
    }
    std::vector<uint32_t> built(400);
    memcpy(built.data(), start, 1600);
    EXPECT_EQ(built, expected);
    EXPECT_EQ(*entry & 0xFFFFFF, PTR_TO_U32(start + 40 * 39) & 0xFFFFFF) << "the last quad heads the entry";
    EXPECT_EQ(*entry >> 24, before_link >> 24);
    // Stated words of two quads: quad 3 (kind 9, semi-transparent, texture at (704, 0), palette
    // (128, 486)) and quad 1 (channel 1, texture 6 at size 20: u 200 to 220, v 20 to 40).
    const uint32_t* q3 = (const uint32_t*)(start + 3 * 40);
    EXPECT_EQ(q3[1], 0x2E808080u);
    EXPECT_EQ(q3[2], (uint32_t)(200 - 150) << 16 | (uint32_t)(123 - 100));
    EXPECT_EQ(q3[3], 0x79880000u | 32 << 8 | 16);
    EXPECT_EQ(q3[5] >> 16, 0x000Bu);
    const uint32_t* q1 = (const uint32_t*)(start + 1 * 40);
    EXPECT_EQ(q1[3] & 0xFFFF, (uint32_t)(20 << 8 | 200));
    EXPECT_EQ(q1[9] & 0xFFFF, (uint32_t)(40 << 8 | 220));
    EXPECT_EQ(q1[5] >> 16, 0x0018u) << "page of (512, 256)";
    // Texture 7 (quad 5) wraps: u 230 + 40 and v 240 + 40 are bytes.
    const uint32_t* q5 = (const uint32_t*)(start + 5 * 40);
    EXPECT_EQ(q5[9] & 0xFFFF, (uint32_t)(24 << 8 | 14));
}

TEST_F(StageQuadFloor, Command802MovesTheChannelsFromTheNextFrame) {
    frame();
    ASSERT_EQ(channel_frame(0), 3);
    wstag780_floor_command(floor, 801, 0);
    wstag780_floor_command(nullptr, 802, 0);
    EXPECT_TRUE(recorded_sounds().empty()) << "other codes and a null task do nothing";
    wstag780_floor_command(floor, 802, 0);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0xA40006});
    EXPECT_EQ(channel_frame(0), 3) << "not before the next frame";
    EXPECT_EQ(channel_frame(1), 6);
    uint8_t* start = frame();
    EXPECT_EQ(channel_frame(0), 8) << "sequence 2 from index 0 with nothing left: pair 1";
    EXPECT_EQ(channel_frame(1), 4) << "sequence 5's pair 1";
    EXPECT_EQ(((const uint32_t*)start)[5] >> 16, 0x001Au) << "quad 0 shows texture 8, page of (640, 256)";
}

TEST_F(StageQuadFloor, TheChannelsFollowTheirPairsAndJumps) {
    // Sequence 1: pair 1 (frame 3) and pair 2 (frame 4) for 2 units each, then back to pair 1;
    // the channel starts with nothing left, and the unit it owes then is not carried over.
    const int32_t expected[] = {3, 3, 4, 4, 3, 3, 4, 4};
    for (int32_t f : expected) {
        frame();
        EXPECT_EQ(channel_frame(0), f);
    }
}

}} // namespace
