// The 3-D library: set-up, flat lights, the view, coordinate systems, TIM headers, a
// synthetic TMD model sorted into an ordering table through GsFCALL4, and the library's own
// drawing environment as the GPU draws with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/arena.h"
#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/gte/gte.h"
#include "runtime/psyq/gs_tmd.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The nine elements come out row by row, so a test can compare a whole matrix with one list and a
// failure prints all of it.
std::vector<int16_t> rotation(const gte_matrix& m) {
    std::vector<int16_t> r;
    for (int i = 0; i < 9; i++) r.push_back(m.m[i / 3][i % 3]);
    return r;
}

std::vector<int32_t> translation(const gte_matrix& m) { return {m.t[0], m.t[1], m.t[2]}; }

// 4096 stands for one: the matrices are fixed point with 12 fraction bits.
const std::vector<int16_t> identity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

class LibGsTest : public ::testing::Test {
protected:
    // The library's state and the GTE registers outlive a test, so both are reset first.
    // GsInitGraph goes last, or the resets would wipe what it sets. At 320 x 240 the aspect matrix
    // is the identity, so it does not disturb the numbers the tests expect.
    void SetUp() override {
        psyq_gs_reset();
        gte_reset();
        GsInitGraph(320, 240, 0, 0, 0);
    }
};

TEST_F(LibGsTest, InitGraphSetsTheAspectAndIdentity) {
    EXPECT_EQ(rotation(gs_aspect), identity);
    EXPECT_EQ(rotation(GsIDMATRIX), identity);
    EXPECT_EQ(gs_coord_counter, 1u);
    EXPECT_EQ(gte_cfc2(GTE_H), 1000u);
    // A screen 256 wide scales y by 4096 x 320 / 256 = 5120, where 320 gave 4096.
    GsInitGraph(256, 240, 0, 0, 0);
    EXPECT_EQ(gs_aspect.m[1][1], 5120);
    // Mode 3 is taken and mode 4 is not: an out-of-range mode leaves the last good one in place.
    GsSetLightMode(3);
    GsSetLightMode(4);
    EXPECT_EQ(psyq_gs.light_mode, 3u);
}

TEST_F(LibGsTest, FlatLights) {
    const gs_flat_light down = {0, 0, 4096, 255, 255, 255};
    EXPECT_EQ(GsSetFlatLight(0, &down), 0);
    // Each light has its own row, holding the negated direction: a light shining along +z gives
    // (0, 0, -4096), which points back towards the light. A surface normal that faces the light
    // then gives a positive product.
    EXPECT_EQ(rotation(GsLIGHTWSMATRIX), (std::vector<int16_t>{0, 0, -4096, 0, 0, 0, 0, 0, 0}));
    // Colours go down the light's column, red, green and blue in rows 0 to 2, with 255 scaled to
    // 4096.
    EXPECT_EQ(rotation(gs_light_colour), (std::vector<int16_t>{4096, 0, 0, 4096, 0, 0, 4096, 0, 0}));
    // The first colour-matrix register packs two elements, m[0][0] in the low half and m[0][1] in
    // the high half, so 4096 means light 0's red is full and light 1's is zero.
    EXPECT_EQ(gte_cfc2(GTE_LCM), 4096u) << "the colour matrix is loaded";
    const gs_flat_light side = {300, -400, 0, 255, 0, 51};
    EXPECT_EQ(GsSetFlatLight(2, &side), 0);
    // The true length is 500. With 498 the row becomes -2467 and 3289, where an exact root would
    // give -2457 and 3276, so the expected values must use the same table root as the library.
    const int32_t len = gte_square_root(300 * 300 + 400 * 400); // the table's root: 498
    EXPECT_EQ(GsLIGHTWSMATRIX.m[2][0], -300 * 4096 / len);
    EXPECT_EQ(GsLIGHTWSMATRIX.m[2][1], 400 * 4096 / len);
    EXPECT_EQ(gs_light_colour.m[2][2], 51 * 4096 / 255);
    // A direction of length zero cannot be normalised. The call answers -1 before it stores a
    // colour: light 1's red stays 0 instead of 1 x 4096 / 255 = 16.
    const gs_flat_light none = {0, 0, 0, 1, 2, 3};
    EXPECT_EQ(GsSetFlatLight(1, &none), -1);
    EXPECT_EQ(gs_light_colour.m[0][1], 0);
}

TEST_F(LibGsTest, RefView) {
    struct view_case {
        const char* shows;
        gs_ref_view view;
        int32_t result;
        std::vector<int16_t> m;
        std::vector<int32_t> t;
    };
    // The table root of 1000² is 999, so unit cosines come out as k = 1000 x 4096 / 999.
    const int16_t k = (int16_t)(1000 * 4096 / gte_square_root(1000000));
    // Coordinates of 17 bits are shifted right by 2 first; the translation uses them unscaled.
    const int16_t k2 = (int16_t)(25000 * 4096 / gte_square_root(25000 * 25000));
    // The distance is multiplied in two parts, its low 15 bits and the rest: 100000 = 3 x 32768 +
    // 1696. The upper part counts 8 x k2 per unit because 32768 / 4096 = 8. Were k2 exactly 4096,
    // the sum would be 1696 + 98304 = 100000 again.
    const int32_t far_z = (int32_t)(((int64_t)k2 * (100000 & 0x7FFF)) >> 12) + 8 * k2 * (100000 >> 15);
    // Each view lists the viewpoint, the reference point, the twist and a parent coordinate
    // system, here none. Elements equal to k come from a division by the table root, while 4096
    // marks an axis that the turn left alone. The twist counts 4096 to the degree, so -368640 is
    // -90 degrees.
    const std::vector<view_case> cases = {
        {"looking along z", {0, 0, -1000, 0, 0, 0, 0, nullptr}, 0, {k, 0, 0, 0, 4096, 0, 0, 0, k}, {0, 0, 1000}},
        {"looking straight down skips the azimuth", {0, -1000, 0, 0, 0, 0, 0, nullptr}, 0,
         {4096, 0, 0, 0, 0, (int16_t)-k, 0, k, 0}, {0, 0, 1000}},
        {"looking along x turns about y", {-1000, 0, 0, 0, 0, 0, 0, nullptr}, 0,
         {0, 0, (int16_t)-k, 0, 4096, 0, k, 0, 0}, {0, 0, 1000}},
        {"a twist of -360 x 1024 turns the view a quarter before the rest", {0, 0, -1000, 0, 0, 0, -368640, nullptr}, 0,
         {0, -4096, 0, k, 0, 0, 0, 0, k}, {0, 0, 1000}},
        {"large coordinates are scaled first", {0, 0, -100000, 0, 0, 0, 0, nullptr}, 0, {k2, 0, 0, 0, 4096, 0, 0, 0, k2},
         {0, 0, far_z}},
    };
    for (const view_case& c : cases) {
        EXPECT_EQ(GsSetRefView2(&c.view), c.result) << c.shows;
        EXPECT_EQ(rotation(GsWSMATRIX), c.m) << c.shows;
        EXPECT_EQ(translation(GsWSMATRIX), c.t) << c.shows;
        // The copy must match to the last byte, translation included, after every call that sets a
        // view.
        EXPECT_EQ(memcmp(&gs_view_copy, &GsWSMATRIX, sizeof GsWSMATRIX), 0) << c.shows;
    }
    // Viewpoint and reference point coincide, so there is no direction to look in, and the call
    // answers 1 instead of 0.
    const gs_ref_view same = {5, 5, 5, 5, 5, 5, 0, nullptr};
    EXPECT_EQ(GsSetRefView2(&same), 1);
}

TEST_F(LibGsTest, CoordinateSystemsComposeAndCache) {
    gs_coordinate parent, child;
    // Both records are on the stack, so they are cleared before GsInitCoordinate2 fills them in
    // and links the child to its parent.
    memset(&parent, 0, sizeof parent);
    memset(&child, 0, sizeof child);
    GsInitCoordinate2(nullptr, &parent);
    GsInitCoordinate2(&parent, &child);
    EXPECT_EQ(parent.sub, &child);
    parent.coord.t[0] = 100;
    child.coord.t[2] = 50;
    child.coord.m[0][0] = 2048;
    gte_matrix lw;
    // The parent only moves x by 100 and the child z by 50, so the two add up to (100, 0, 50).
    // Asking for the child alone also works out the parent, and both come back with flg set.
    gs_get_lw(&child, &lw);
    EXPECT_EQ(translation(lw), (std::vector<int32_t>{100, 0, 50}));
    EXPECT_EQ(lw.m[0][0], 2048);
    EXPECT_EQ(child.flg, 1u);
    EXPECT_EQ(parent.flg, 1u);
    // Cached until changed: a new coord without flg 0 keeps the old result.
    child.coord.t[2] = 70;
    gs_get_lw(&child, &lw);
    EXPECT_EQ(lw.t[2], 50);
    // Whoever changes coord must also clear flg, as here; only then is the matrix worked out
    // afresh, and flg is set again.
    child.flg = 0;
    gs_get_lw(&child, &lw);
    EXPECT_EQ(lw.t[2], 70);
    EXPECT_EQ(child.flg, 1u);
}

TEST_F(LibGsTest, TimInfoWithAndWithoutPalette) {
    // The words start at the mode, whose bit 3 says that a palette block follows. A block is its
    // length in bytes, then y and x, then height and width, then data. The length counts its own
    // word: 12 + 4 = 16 bytes, or four words, puts the pixel block at index 5.
    const uint32_t with_clut[] = {0x08, 12 + 4, 480u << 16 | 0, 1u << 16 | 2, 0xAAAA, 12 + 4, 0u << 16 | 640, 2u << 16 | 1, 0xBBBB};
    gs_image image;
    GsGetTimInfo(with_clut, &image);
    EXPECT_EQ(image.pmode, 8u);
    EXPECT_EQ(image.cy, 480);
    EXPECT_EQ(image.cw, 2);
    EXPECT_EQ(image.clut[0], 0xAAAAu);
    EXPECT_EQ(image.px, 640);
    EXPECT_EQ(image.ph, 2);
    EXPECT_EQ(image.pixel[0], 0xBBBBu);
    // Without bit 3 the pixel block follows the mode at once. The image still holds the palette of
    // the call before, so clut and cw have to be cleared, not just left alone.
    const uint32_t direct[] = {0x02, 12 + 4, 0u << 16 | 320, 1u << 16 | 1, 0xCCCC};
    GsGetTimInfo(direct, &image);
    EXPECT_EQ(image.clut, nullptr);
    EXPECT_EQ(image.cw, 0);
    EXPECT_EQ(image.px, 320);
    EXPECT_EQ(image.pixel[0], 0xCCCCu);
}

// Model data, ordering table and packets all live in this one array, at the word offsets each test
// picks; its tags can be followed only while the window covers it.
alignas(64) uint32_t space[2048];

// The tag window on space for the length of a test; the one before afterwards (or none).
struct tag_window_on_space {
    // Member initialisers run before the constructor's body, so the old window is read before it
    // is replaced. Moving these reads after port_tag_window_set would restore the wrong window.
    uint8_t* saved = port_tag_window_start();
    uint32_t saved_size = port_tag_window_size();
    tag_window_on_space() { port_tag_window_set(space, space + 2048); }
    ~tag_window_on_space() { port_tag_window_set(saved, saved + saved_size); }
};

TEST_F(LibGsTest, SortsAModelIntoTheOrderingTable) {
    tag_window_on_space window;
    memset(space, 0, sizeof space);

    // One TMD object: two lit flat triangles (the second faces away), three vertices, a normal.
    uint32_t* table = space;
    // Offsets in the record are in bytes from the table, hence the factor 4: vertices at word 16,
    // normals at word 22 and primitives at word 8. The three vertices fill words 16 to 21, so the
    // normal follows without a gap.
    auto* record = (tmd_object*)table;
    *record = {16 * 4, 3, 22 * 4, 1, 8 * 4, 2, 0};
    const uint32_t colour = 0x20204080;
    // Each primitive takes four words: header, colour, then normal 0 with vertex 0, then the other
    // two vertices. The second triangle names vertices 2 and 1 in swapped order, which reverses
    // its winding and turns it away from the viewer.
    const uint32_t prims[8] = {0x20000304, colour, 0u << 16 | 0, 1 | 2u << 16, 0x20000304, colour, 0u << 16 | 0, 2 | 1u << 16};
    memcpy(space + 8, prims, sizeof prims);
    const int16_t vertices[12] = {-100, -100, 0, 0, 100, -100, 0, 0, 0, 100, 0, 0};
    memcpy(space + 16, vertices, sizeof vertices);
    const int16_t normal[4] = {0, 0, -4096, 0};
    memcpy(space + 22, normal, sizeof normal);

    gs_object object = {0, nullptr, nullptr, 0};
    // Linking also rewrites the model in place: neighbouring primitives of one kind become a run,
    // whose length goes into the low half of the first header.
    GsLinkObject4(table, &object, 0);
    EXPECT_EQ(object.model, record);
    EXPECT_EQ(space[8] & 0xFFFF, 2u) << "one run of two primitives";

    GsInit3D();
    GsSetProjection(1000);
    gte_matrix ls;
    memset(&ls, 0, sizeof ls);
    ls.m[0][0] = ls.m[1][1] = ls.m[2][2] = 4096;
    // A depth equal to the projection distance makes one model unit one pixel. Vertex (-100, -100)
    // then lands at (160 - 100, 120 - 100) = (60, 20).
    ls.t[2] = 1000;
    gs_set_ls_matrix(&ls);
    const gs_flat_light light = {0, 0, 4096, 255, 255, 255};
    GsSetFlatLight(0, &light);
    // Light depends on rotation only, so the light matrix is the same turn without the move.
    gte_matrix facing = ls;
    facing.t[2] = 0;
    gs_set_light_matrix(&facing);

    ot_tag* ot_entries = space + 64;
    ot_clear(ot_entries, 256);
    // The first field is the table's size as a power of two: 8 for the 256 entries cleared above.
    gs_ot ot = {8, ot_entries, 0, 0, ot_entries};
    // The sort reaches the drawing routine through this table, so the entry has to be filled
    // before GsSortObject4 runs.
    GsFCALL4[0] = gs_tmd_f3_lit;
    gs_set_work_base(space + 400);
    uint32_t scratch[4] = {};
    // The answer is the next free packet address: one tag and four words were used, 400 + 5 = 405,
    // so the triangle facing away took no space.
    EXPECT_EQ(GsSortObject4(&object, &ot, 2, scratch), (uint8_t*)(space + 405));

    // OTZ = 341 x 3000 >> 12 = 249; entry 249 >> 2 = 62.
    const uint32_t* packet = space + 400;
    EXPECT_EQ(ot_entries[62], PTR_TO_U32(packet));
    // The top byte counts the words after the tag. The link is what entry 62 held before, its way
    // on to entry 63, so the chain stays whole.
    EXPECT_EQ(packet[0], 4u << 24 | PTR_TO_U32(&ot_entries[63]));
    EXPECT_EQ(packet[1], colour) << "lit by a full white light from the front";
    EXPECT_EQ(packet[2], 20u << 16 | 60);
    EXPECT_EQ(packet[3], 20u << 16 | 260);
    EXPECT_EQ(packet[4], 220u << 16 | 160);
    // Drawn, the table shows the one front-facing triangle.
    gpu_reset();
    // These two commands set the drawing area's corners, (0, 0) and (319, 239), after the reset
    // and before the table is drawn.
    const uint32_t area[] = {0xE3000000, 0xE4000000 | 239 << 10 | 319};
    gpu_write_gp0_block(area, 2);
    DrawOTag(ot_entries);
    const std::string picture = make_scratch_dir() + "/sorted_model.ppm";
    ASSERT_EQ(gpu_write_vram_ppm(picture.c_str()), 0);
    // Video memory is 1024 pixels to a line. The colour loses three bits a channel: 16 + (8 << 5)
    // + (4 << 10) = 0x1110. Point (160, 100) is inside the triangle; (160, 10) is above its top
    // edge at y = 20.
    EXPECT_EQ(gpu_vram[100 * 1024 + 160], 0x1110) << picture; // (0x80, 0x40, 0x20) as 5-bit BGR
    EXPECT_EQ(gpu_vram[10 * 1024 + 160], 0) << picture;

    // Semi-transparency reaches the code byte; an unknown mode leaves the object.
    object.attribute = GS_ATTR_SEMI;
    gs_set_work_base(space + 400);
    GsSortObject4(&object, &ot, 2, scratch);
    EXPECT_EQ(packet[1], colour | 0x02000000u);
    space[8] = 0x7F000001;
    EXPECT_EQ(GsSortObject4(&object, &ot, 2, scratch), nullptr);
    // The unknown header is still in the model, yet the call succeeds: an object that is switched
    // off is not walked, and the packet address comes back unmoved.
    object.attribute = GS_ATTR_DISPLAY_OFF;
    EXPECT_EQ(GsSortObject4(&object, &ot, 2, scratch), (uint8_t*)(space + 405));
}

// GsInit3D and GsSwapDispBuff put the library's own drawing environment, a record outside
// the tag window: a 16 x 16 tile drawn through an ordering table lands at the buffer's offset,
// the buffer's drawing area cuts it, and the swap clears the new buffer's area when asked.
TEST_F(LibGsTest, OwnDrawingEnvironmentReachesTheGpu) {
    tag_window_on_space window;
    struct env_case {
        const char* shows;
        uint16_t intl;
        bool swap;
        int tile_x, tile_y;     // as the game gives it
        int screen_x, screen_y; // where it lands in video memory
        int area_top;           // the first line of the buffer's drawing area
    };
    const std::vector<env_case> cases = {
        {"offset mode, buffer 0: the offset is the centre, the area ends at line 239", 4, false, -8, 112, 152, 232, 0},
        {"offset mode, buffer 1 after the swap: the area starts at line 240", 4, true, -8, -128, 152, 232, 240},
        {"without the offset mode the swap puts the new buffer's area, offset 0", 0, true, 152, 232, 152, 232, 240},
    };
    const uint16_t tile = 0x001F, clear = 0x7C00; // red; the clear's blue (0xF8) as 5-bit BGR
    for (size_t i = 0; i < cases.size(); i++) {
        const env_case& c = cases[i];
        SCOPED_TRACE(c.shows);
        gpu_reset();
        psyq_gs_reset();
        // This must follow psyq_gs_reset, which would clear it, and come before the calls that
        // build the drawing environment from it.
        psyq_gs.origin_y[1] = 240;
        GsInitGraph(320, 240, c.intl, 0, 0);
        GsInit3D();
        // The clear is asked for only after GsInit3D has put its environment, so without a swap
        // nothing is cleared and the background stays 0.
        psyq_gs.draw.isbg = 1;
        psyq_gs.draw.b0 = 0xF8;
        if (c.swap) GsSwapDispBuff();

        memset(space, 0, sizeof space);
        ot_clear(space, 1);
        uint32_t* prim = space + 8;
        // The command code shares this word with the colour, so the colour is stored first;
        // written afterwards it would wipe the code.
        prim[1] = 0x0000FF;
        prim_set_tile16(prim);
        // The casts to 16 bits keep a negative x out of the y half: (-8, 112) packs as 0x0070FFF8.
        prim[2] = (uint32_t)(uint16_t)c.tile_y << 16 | (uint16_t)c.tile_x;
        ot_add_prim(space, prim);
        DrawOTag(space);

        const std::string picture = make_scratch_dir() + "/gs_drawing_environment_" + std::to_string(i) + ".ppm";
        ASSERT_EQ(gpu_write_vram_ppm(picture.c_str()), 0);
        const int area_bottom = c.area_top + 239;
        // One extra pixel on each side catches a tile that is too large or shifted.
        for (int y = c.screen_y - 1; y <= c.screen_y + 16; y++)
            for (int x = c.screen_x - 1; x <= c.screen_x + 16; x++) {
                const bool in_area = y >= c.area_top && y <= area_bottom;
                const bool in_tile = x >= c.screen_x && x < c.screen_x + 16 && y >= c.screen_y && y < c.screen_y + 16;
                const uint16_t want = in_tile && in_area ? tile : c.swap && in_area ? clear : 0;
                ASSERT_EQ(gpu_vram[y * 1024 + x], want) << x << "," << y << " in " << picture;
            }
        EXPECT_EQ(gpu_vram[300 * 1024 + 5], c.swap ? clear : 0) << "the new buffer's area is cleared by the swap";
        EXPECT_EQ(gpu_vram[100 * 1024 + 5], 0) << "the shown buffer is left as it was";
    }
}

}} // namespace
