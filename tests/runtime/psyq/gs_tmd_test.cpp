// The 3-D library's TMD handlers: one primitive of each kind sorted through GsSortObject4
// gives the GP0 packet and the ordering-table link worked out here by hand, and primitives
// that face away or reach the eye are left out without upsetting the run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/arena.h"
#include "runtime/gte/gte.h"
#include "runtime/psyq/gs_tmd.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"

namespace { namespace QLM_UNIT {

// Space for the model, the table and the packets, all inside the tag window.
alignas(64) uint32_t space[2048];
uint32_t* const prims = space + 8;
ot_tag* const ot_entries = space + 128;
uint32_t* const packets = space + 512;
constexpr uint32_t ot_offset = 200;

// Screen words of the model's vertices at depth 1000 with H = 1000 and the screen centre
// (160, 120): vertex i at (+-100, +-100, 0) lands 100 pixels from the centre.
constexpr uint32_t xy0 = 20u << 16 | 60, xy1 = 20u << 16 | 260, xy2 = 220u << 16 | 60, xy3 = 220u << 16 | 260;
// Vertex 4 sits at the eye: its depth is 0 and the perspective division overflows.
const int16_t vertices[5][4] = {
    {-100, -100, 0, 0}, {100, -100, 0, 0}, {-100, 100, 0, 0}, {100, 100, 0, 0}, {0, 0, -1000, 0}};
// Against the light from the front, normal i gives 4/4, 2/4, 1/4 and 3/4 of the colour.
const int16_t normals[4][4] = {{0, 0, -4096, 0}, {0, 0, -2048, 0}, {0, 0, -1024, 0}, {0, 0, -3072, 0}};
// Texture words: U, V and the CLUT, page or padding half, copied as they are.
constexpr uint32_t uv0 = 0x7A110201, uv1 = 0x00450403, uv2 = 0xEE000605, uv3 = 0xDD000807;

constexpr uint32_t pair(uint32_t low, uint32_t high) { return low | high << 16; }

bool wrong_entry_used;
uint8_t* wrong_entry(uint32_t*, const int16_t*, const int16_t*, uint8_t* packet, int32_t, int32_t, gs_ot*, uint32_t*) {
    wrong_entry_used = true;
    return packet;
}

class GsTmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_start = port_tag_window_start();
        saved_size = port_tag_window_size();
        port_tag_window_set(space, space + 2048);
    }
    void TearDown() override {
        memset(GsFCALL4, 0, sizeof GsFCALL4);
        port_tag_window_set(saved_start, saved_start + saved_size); // none when there was none
    }
    // The library set up afresh: the view, a light from the front, every handler entry wrong.
    static void fresh() {
        psyq_gs_reset();
        gte_reset();
        GsInitGraph(320, 240, 0, 0, 0);
        GsInit3D();
        GsSetProjection(1000);
        gte_matrix ls;
        memset(&ls, 0, sizeof ls);
        ls.m[0][0] = ls.m[1][1] = ls.m[2][2] = 4096;
        gte_matrix light = ls;
        ls.t[2] = 1000;
        gs_set_ls_matrix(&ls);
        const gs_flat_light front = {0, 0, 4096, 255, 255, 255};
        GsSetFlatLight(0, &front);
        gs_set_light_matrix(&light);
        for (gs_tmd_handler& h : GsFCALL4) h = wrong_entry;
        wrong_entry_used = false;
    }
    // A model of one object whose primitives are records, linked and sorted with the handler
    // stored at entry; returns the packet pointer the sort ends at.
    static uint8_t* sort(const std::vector<uint32_t>& records, uint32_t n_primitive, uint32_t entry,
                         gs_tmd_handler handler, uint32_t attribute) {
        memset(space, 0, sizeof space);
        *(tmd_object*)space = {64 * 4, 5, 96 * 4, 4, 8 * 4, n_primitive, 0};
        memcpy(prims, records.data(), records.size() * 4);
        memcpy(space + 64, vertices, sizeof vertices);
        memcpy(space + 96, normals, sizeof normals);
        gs_object object = {attribute, nullptr, nullptr, 0};
        GsLinkObject4(space, &object, 0);
        ot_clear(ot_entries, 256);
        gs_ot ot = {8, ot_entries, ot_offset, 0, ot_entries};
        GsFCALL4[entry] = handler;
        gs_set_work_base(packets);
        uint32_t scratch[4] = {};
        return GsSortObject4(&object, &ot, 0, scratch);
    }
    uint8_t* saved_start = nullptr;
    uint32_t saved_size = 0;
};

struct tmd_case {
    const char* shows;
    gs_tmd_handler handler;
    uint32_t entry; // in GsFCALL4: group x 8 + light (0 lit, 2 off) with normals, + 6 without
    uint32_t attribute;
    std::vector<uint32_t> record;
    std::vector<uint32_t> packet; // the words after the tag; their count is the tag's length
};

TEST_F(GsTmdTest, EachKindGivesItsPacket) {
    const uint32_t off = GS_ATTR_LIGHT_OFF, semi = GS_ATTR_SEMI;
    const std::vector<tmd_case> cases = {
        {"f3 lit by its face normal at half strength", gs_tmd_f3_lit, 0, 0,
         {0x20000000, 0x20204080, pair(1, 0), pair(1, 2)},
         {0x20102040, xy0, xy1, xy2}},
        {"g3 lit by one normal per vertex", gs_tmd_g3_lit, 8, 0,
         {0x30000000, 0x30C0A060, pair(0, 0), pair(1, 1), pair(2, 2)},
         {0x30C0A060, xy0, 0x30605030, xy1, 0x30302818, xy2}},
        {"ft3 lit from grey", gs_tmd_ft3_lit, 16, 0,
         {0x24000000, uv0, uv1, uv2, pair(3, 0), pair(1, 2)},
         {0x24606060, xy0, uv0, xy1, uv1, xy2, uv2}},
        {"ft3 grey when the object turns lighting off", gs_tmd_ft3_flat, 18, off,
         {0x24000000, uv0, uv1, uv2, pair(3, 0), pair(1, 2)},
         {0x24808080, xy0, uv0, xy1, uv1, xy2, uv2}},
        {"gt3 lit per vertex from grey", gs_tmd_gt3_lit, 24, 0,
         {0x34000000, uv0, uv1, uv2, pair(0, 0), pair(1, 1), pair(3, 2)},
         {0x34808080, xy0, uv0, 0x34404040, xy1, uv1, 0x34606060, xy2, uv2}},
        {"ft3 without normals as a raw texture", gs_tmd_ft3_raw, 22, 0,
         {0x25000000, uv0, uv1, uv2, 0x77112233, pair(0, 1), pair(2, 0xEEEE)},
         {0x25808080, xy0, uv0, xy1, uv1, xy2, uv2}},
        {"ft3 without normals in the record's colour", gs_tmd_ft3_colour, 22, 0,
         {0x25000000, uv0, uv1, uv2, 0x77112233, pair(0, 1), pair(2, 0xEEEE)},
         {0x24112233, xy0, uv0, xy1, uv1, xy2, uv2}},
        {"gt3 in the record's colours, the object semi-transparent", gs_tmd_gt3_colour, 30, semi,
         {0x35000000, uv0, uv1, uv2, 0x00010203, 0x00040506, 0x00070809, pair(0, 1), pair(2, 0)},
         {0x36010203, xy0, uv0, 0x36040506, xy1, uv1, 0x36070809, xy2, uv2}},
        {"f4 lit by its face normal at a quarter", gs_tmd_f4_lit, 32, 0,
         {0x28000000, 0x28204080, pair(2, 0), pair(1, 2), pair(3, 0)},
         {0x28081020, xy0, xy1, xy2, xy3}},
        {"f4 with a normal in the record's colour, lighting off", gs_tmd_f4_colour, 34, off,
         {0x28000000, 0x28204080, pair(2, 0), pair(1, 2), pair(3, 0)},
         {0x28204080, xy0, xy1, xy2, xy3}},
        {"f4 without a normal, semi-transparent by its mode", gs_tmd_f4_colour2, 38, 0,
         {0x2B000000, 0x2B332211, pair(0, 1), pair(2, 3)},
         {0x2A332211, xy0, xy1, xy2, xy3}},
        {"g4 lit by four normals", gs_tmd_g4_lit, 40, 0,
         {0x38000000, 0x38C0A060, pair(0, 0), pair(1, 1), pair(2, 2), pair(3, 3)},
         {0x38C0A060, xy0, 0x38605030, xy1, 0x38302818, xy2, 0x38907848, xy3}},
        {"ft4 lit from grey", gs_tmd_ft4_lit, 48, 0,
         {0x2C000000, uv0, uv1, uv2, uv3, pair(1, 0), pair(1, 2), pair(3, 0)},
         {0x2C404040, xy0, uv0, xy1, uv1, xy2, uv2, xy3, uv3}},
        {"ft4 grey when the object turns lighting off", gs_tmd_ft4_flat, 50, off,
         {0x2C000000, uv0, uv1, uv2, uv3, pair(1, 0), pair(1, 2), pair(3, 0)},
         {0x2C808080, xy0, uv0, xy1, uv1, xy2, uv2, xy3, uv3}},
        {"gt4 lit per vertex from grey", gs_tmd_gt4_lit, 56, 0,
         {0x3C000000, uv0, uv1, uv2, uv3, pair(3, 0), pair(2, 1), pair(1, 2), pair(0, 3)},
         {0x3C606060, xy0, uv0, 0x3C202020, xy1, uv1, 0x3C404040, xy2, uv2, 0x3C808080, xy3, uv3}},
        {"ft4 without normals as a raw texture", gs_tmd_ft4_raw, 54, 0,
         {0x2D000000, uv0, uv1, uv2, uv3, 0x00445566, pair(0, 1), pair(2, 3)},
         {0x2D808080, xy0, uv0, xy1, uv1, xy2, uv2, xy3, uv3}},
        {"ft4 without normals in the record's colour", gs_tmd_ft4_colour, 54, 0,
         {0x2D000000, uv0, uv1, uv2, uv3, 0x00445566, pair(0, 1), pair(2, 3)},
         {0x2C445566, xy0, uv0, xy1, uv1, xy2, uv2, xy3, uv3}},
        {"gt4 in the record's colours", gs_tmd_gt4_colour, 62, 0,
         {0x3D000000, uv0, uv1, uv2, uv3, 0x00010203, 0x00040506, 0x00070809, 0x000A0B0C, pair(0, 1), pair(2, 3)},
         {0x3C010203, xy0, uv0, 0x3C040506, xy1, uv1, 0x3C070809, xy2, uv2, 0x3C0A0B0C, xy3, uv3}},
    };
    for (const tmd_case& c : cases) {
        fresh();
        uint8_t* end = sort(c.record, 1, c.entry, c.handler, c.attribute);
        EXPECT_FALSE(wrong_entry_used) << c.shows;
        const uint32_t words = (uint32_t)c.packet.size();
        ASSERT_EQ(end, (uint8_t*)(packets + 1 + words)) << c.shows;
        EXPECT_EQ(std::vector<uint32_t>(packets + 1, packets + 1 + words), c.packet) << c.shows;
        // Average depth: ZSF3 341 x 3000 >> 12 = 249 for three vertices, ZSF4 256 x 4000 >> 12
        // = 250 for four (code bit 3); the table starts at depth 200.
        const uint32_t index = (c.packet[0] >> 24 & 8 ? 250 : 249) - ot_offset;
        EXPECT_EQ(ot_entries[index] & OT_LINK_MASK, PTR_TO_U32(packets)) << c.shows;
        EXPECT_EQ(packets[0], words << 24 | PTR_TO_U32(&ot_entries[index + 1])) << c.shows;
    }
}

TEST_F(GsTmdTest, LeftOutPrimitivesKeepTheRunInStep) {
    struct skip_case {
        const char* shows;
        gs_tmd_handler handler;
        uint32_t entry;
        std::vector<uint32_t> skipped; // the first record of the run
        std::vector<uint32_t> drawn;   // the second
        std::vector<uint32_t> packet;
    };
    const std::vector<skip_case> cases = {
        {"a triangle facing away", gs_tmd_f3_lit, 0, {0x20000000, 0x20204080, pair(0, 0), pair(2, 1)},
         {0x20000000, 0x20204080, pair(0, 0), pair(1, 2)}, {0x20204080, xy0, xy1, xy2}},
        {"a triangle with a vertex at the eye", gs_tmd_f3_lit, 0, {0x20000000, 0x20204080, pair(0, 0), pair(1, 4)},
         {0x20000000, 0x20204080, pair(0, 0), pair(1, 2)}, {0x20204080, xy0, xy1, xy2}},
        {"a quad facing away", gs_tmd_f4_colour2, 38, {0x29000000, 0x00332211, pair(0, 2), pair(1, 3)},
         {0x29000000, 0x00332211, pair(0, 1), pair(2, 3)}, {0x28332211, xy0, xy1, xy2, xy3}},
        {"a quad whose fourth vertex is at the eye", gs_tmd_f4_colour2, 38,
         {0x29000000, 0x00332211, pair(0, 1), pair(2, 4)}, {0x29000000, 0x00332211, pair(0, 1), pair(2, 3)},
         {0x28332211, xy0, xy1, xy2, xy3}},
        {"a textured quad facing away", gs_tmd_gt4_colour, 62,
         {0x3D000000, uv0, uv1, uv2, uv3, 1, 2, 3, 4, pair(1, 0), pair(3, 2)},
         {0x3D000000, uv0, uv1, uv2, uv3, 5, 6, 7, 8, pair(0, 1), pair(2, 3)},
         {0x3C000005, xy0, uv0, 0x3C000006, xy1, uv1, 0x3C000007, xy2, uv2, 0x3C000008, xy3, uv3}},
    };
    for (const skip_case& c : cases) {
        fresh();
        std::vector<uint32_t> run = c.skipped;
        run.insert(run.end(), c.drawn.begin(), c.drawn.end());
        uint8_t* end = sort(run, 2, c.entry, c.handler, 0);
        const uint32_t words = (uint32_t)c.packet.size();
        ASSERT_EQ(end, (uint8_t*)(packets + 1 + words)) << c.shows << ": one packet";
        EXPECT_EQ(std::vector<uint32_t>(packets + 1, packets + 1 + words), c.packet) << c.shows;
        EXPECT_EQ(prims[0] & 0xFFFF, 2u) << c.shows << ": one run of two";
    }
}

}} // namespace
