// The frame module in the test process: the clocks at 50 and 60 Hz over frames of several
// vsyncs, the order of the layers, the call lists, and what the runtime's GPU receives when
// a layer is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/game/patches.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// The reset and the vsync callback follow the power-on, and tests that power on again in a loop
// repeat the callback's installation. The primitive hook is removed at the end because the
// recorders append to this file's own lists and must not see the drawing of other tests.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_install_vsync_callback();
    }

    void TearDown() override {
        gpu_set_prim_hook(nullptr);
        vsync_reset();
        game_power_on();
    }

    // Adds a layer of the full 320 x 240 screen. The result is null when no place is free, which
    // the test of thirty layers relies on.
    static gfx_layer* add_layer(int32_t key, int32_t cls = 3) {
        const vram_rect screen = {0, 0, 320, 240};
        return gfx_module.gfx_add_layer(&screen, cls, key);
    }

    // The keys of the places up to the first empty one.
    static std::vector<int32_t> keys_in_order() {
        std::vector<int32_t> keys;
        for (uint32_t p = 0; p < GFX_LAYERS && gfx_module.layers[p]; p++) keys.push_back(gfx_module.keys[p]);
        return keys;
    }
};

// A frame whose stage waits extra vsyncs before it ends.
void frame_of_vsyncs(int32_t vsyncs) {
    // The loop starts at 1 because gfx_end_frame brings the frame's last vsync itself: three
    // vsyncs are two waits and the end.
    for (int32_t i = 1; i < vsyncs; i++) port_wait();
    gfx_module.gfx_end_frame(0);
}

TEST_F(Frame, ClocksAdvanceByTheVsyncsOfEachFrame) {
    struct {
        const char* shows;
        int32_t hz60;
        std::vector<int32_t> frames; // vsyncs of each frame
        // The frame clock counts one vsync's units per frame and the clock counts all of them. Six
        // 50 Hz frames of one vsync give 6 * 307 = 1842 units, so both read 1842 >> 8 = 7; two
        // frames of three vsyncs give 614 >> 8 = 2 against 7.
        int32_t ticks, kept_fraction, frame_clock, clock, play_units;
    } cases[] = {
        {"50 Hz, three vsyncs: 921 units give 3 ticks and keep 153", 0, {3}, 3, 153, 1, 3, 921},
        {"50 Hz, the next frame of three carries the kept 153", 0, {3, 3}, 4, 50, 2, 7, 1842},
        {"50 Hz, one vsync a frame: the sixth frame has 2 ticks", 0, {1, 1, 1, 1, 1, 1}, 2, 50, 7, 7, 1842},
        {"60 Hz, two vsyncs give 2 ticks and the frame clock + 1", 1, {2}, 2, 0, 1, 2, 512},
        {"60 Hz, a frame of one vsync after one of four", 1, {4, 1}, 1, 0, 2, 5, 1280},
    };
    for (const auto& c : cases) {
        // The accumulators carry over from frame to frame, so each row needs a new power-on to
        // start from 0. The rate is chosen after it and before the first vsync.
        game_power_on();
        gfx_module.gfx_install_vsync_callback();
        records_60hz = c.hz60;
        for (int32_t vsyncs : c.frames) frame_of_vsyncs(vsyncs);
        EXPECT_EQ(gfx_module.gfx_frame_ticks(), c.ticks) << c.shows;
        EXPECT_EQ(gfx_module.frame_ticks_accumulator, c.kept_fraction) << c.shows;
        EXPECT_EQ(gfx_module.gfx_frame_clock(), c.frame_clock) << c.shows;
        EXPECT_EQ(gfx_module.gfx_clock(), c.clock) << c.shows;
        EXPECT_EQ(gfx_module.clock_accumulator, c.play_units) << c.shows << ": the clock's accumulator";
        EXPECT_EQ(gamestate_data.play_accumulator, c.play_units) << c.shows << ": play time in step with the clock";
    }
}

TEST_F(Frame, EachFrameFlipsTheDisplayOnce) {
    gfx_module.gfx_init_display(320, 240, 1, 0);
    for (int32_t frame = 1; frame <= 3; frame++) {
        frame_of_vsyncs(2);
        // The index starts at 0 and reads 1, 0, 1 after the three frames. A flip at every vsync
        // would leave it at 0 each time, since a frame here has two.
        EXPECT_EQ(gfx_module.display_index, frame & 1) << frame;
        EXPECT_EQ(gfx_frame_pending, 0) << frame;
    }
}

TEST_F(Frame, AVsyncHookRunsEveryVsyncWithItsArgument) {
    // The hook is a plain function pointer, so the lambda cannot capture and the list has to be
    // static. It is cleared because a static keeps its contents if the test runs again in the same
    // process.
    static std::vector<int32_t> seen;
    seen.clear();
    gfx_module.vsync_hook = [](int32_t argument) { seen.push_back(argument); };
    gfx_module.vsync_hook_argument = 41;
    frame_of_vsyncs(3);
    EXPECT_EQ(seen, (std::vector<int32_t>{41, 41, 41}));
}

// The target's place is counted before the moved layer leaves its own.
TEST_F(Frame, LayersMoveToTheirPlaces) {
    struct {
        const char* shows;
        // The starting order is 0x1000, 0x1002, 0x1001, 0x1003. Moving 0x1000 to 0x1001 finds
        // place 2, then takes 0x1000 out, which shifts 0x1001 to place 1, and inserts at 2, so the
        // moved layer ends up behind its target.
        int32_t key, target, offset;
        std::vector<int32_t> places; // the first five places' keys, 0 for an empty one
    } cases[] = {
        {"(0x1001, 0x1000, 1): right after 0x1000", 0x1001, 0x1000, 1, {0x1000, 0x1001, 0x1002, 0x1003, 0}},
        {"(0x1000, 0x1001, 0): into 0x1001's place as it was", 0x1000, 0x1001, 0, {0x1002, 0x1001, 0x1000, 0x1003, 0}},
        {"(0x1001, 0x1002, 0): into 0x1002's place", 0x1001, 0x1002, 0, {0x1000, 0x1001, 0x1002, 0x1003, 0}},
        {"(0x1003, 0x1002, -5): place 0 at the least", 0x1003, 0x1002, -5, {0x1003, 0x1000, 0x1002, 0x1001, 0}},
        {"(0x1003, 0, 0): target 0 is the first empty place, place 4", 0x1003, 0, 0, {0x1000, 0x1002, 0x1001, 0, 0x1003}},
        {"an unknown key: nothing moves", 0x2000, 0x1000, 1, {0x1000, 0x1002, 0x1001, 0x1003, 0}},
        {"an unknown target: nothing moves", 0x1000, 0x2000, 1, {0x1000, 0x1002, 0x1001, 0x1003, 0}},
    };
    for (const auto& c : cases) {
        gfx_module.gfx_reset();
        for (int32_t key : {0x1000, 0x1002, 0x1001, 0x1003}) ASSERT_NE(add_layer(key), nullptr);
        gfx_module.gfx_move_layer(c.key, c.target, c.offset);
        std::vector<int32_t> places;
        // The key counts only where a layer is present, so an empty place reads 0 whatever its key
        // holds. Moving 0x1003 to target 0 leaves such a gap at place 3.
        for (uint32_t p = 0; p < 5; p++) places.push_back(gfx_module.layers[p] ? gfx_module.keys[p] : 0);
        EXPECT_EQ(places, c.places) << c.shows;
    }
}

// The rectangle widens by the widescreen margin on both sides, so a sprite in the side columns
// is not culled at the 320-pixel screen's edge.
TEST_F(Frame, ALayersRectangleTakesInTheWidescreenMarginOnBothSides) {
    struct {
        const char* shows;
        int32_t margin;
        vram_rect rect;
    } cases[] = {
        {"margin 0: the screen at the layer's position", 0, {100, 50, 320, 240}},
        {"margin 32: 32 more columns on each side", 32, {68, 50, 384, 240}},
    };
    for (const auto& c : cases) {
        gfx_module.gfx_reset();
        gfx_layer* layer = add_layer(0x1002);
        ASSERT_NE(layer, nullptr);
        // Positions are in 1/256 pixel while the rectangle is in whole pixels, hence the shifts.
        // With a margin of 32, x becomes 100 - 32 = 68 and the width 320 + 2 * 32 = 384; y and the
        // height do not change.
        layer->set_pos(layer, 100 << 8, 50 << 8);
        patches.port_field_wide = c.margin;
        vram_rect r = {};
        layer->get_rect(layer, &r);
        // The margin is a global setting, so it goes back to 0 as soon as the rectangle has been
        // read.
        patches.port_field_wide = 0;
        EXPECT_EQ(r.x, c.rect.x) << c.shows;
        EXPECT_EQ(r.y, c.rect.y) << c.shows;
        EXPECT_EQ(r.w, c.rect.w) << c.shows;
        EXPECT_EQ(r.h, c.rect.h) << c.shows;
    }
}

TEST_F(Frame, ThirtyLayersFillThePlacesAndARemovalEmptiesTheLast) {
    for (int32_t key = 1; key <= 30; key++) ASSERT_NE(add_layer(key), nullptr) << key;
    EXPECT_EQ(add_layer(31), nullptr);
    EXPECT_EQ(gfx_module.gfx_find_layer(31), nullptr);
    // Removing answers 0 for a key that no layer has and 1 for a layer that was removed.
    EXPECT_EQ(gfx_module.gfx_remove_layer(31), 0);
    gfx_layer* ten = gfx_module.gfx_find_layer(10);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(gfx_module.gfx_remove_layer(10), 1);
    EXPECT_EQ(gfx_module.layers[GFX_LAYERS - 1], nullptr);
    // Key k stands at place k - 1, so removing key 10 empties place 9 and key 11 moves into it.
    // The gap closes and the free place is the last one, place 29.
    EXPECT_EQ(gfx_module.keys[9], 11) << "the later places moved up";
    EXPECT_EQ(gfx_module.gfx_find_layer(10), nullptr);
    EXPECT_NE(add_layer(31), nullptr) << "the emptied place takes a layer again";
}

TEST_F(Frame, TheFirstResetSetsDrawingIndexOneAndLaterResetsClearBoth) {
    // The reset in SetUp is the first one after the power-on, and these three values are its
    // result.
    EXPECT_EQ(gfx_initialized, 1);
    EXPECT_EQ(gfx_module.display_index, 0);
    EXPECT_EQ(gfx_module.drawing_index, 1);
    gfx_module.gfx_create_buffers(1024);
    add_layer(0x1000);
    add_layer(0x1001);
    // Both indexes are 1 before the second reset, so the zeros below can only come from that
    // reset.
    gfx_module.display_index = 1;
    gfx_module.gfx_reset();
    EXPECT_EQ(gfx_module.display_index, 0);
    EXPECT_EQ(gfx_module.drawing_index, 0);
    EXPECT_EQ(gfx_module.packet, nullptr);
    EXPECT_EQ(gfx_module.buffers[0], nullptr);
    EXPECT_EQ(gfx_module.buffer_size, 0);
    EXPECT_TRUE(keys_in_order().empty()) << "every layer removed";
}

TEST_F(Frame, TheDisplayAreasOfEachMode) {
    struct {
        const char* shows;
        // In 24-bit mode the requested 256 x 240 gives way to 320 x 480. VRAM is addressed in
        // 16-bit units and a 24-bit pixel takes one and a half of them, so 320 pixels need 480
        // columns and the second buffer starts at x 480.
        int32_t w, h, double_buffer, rgb24, screen_pos;
        vram_rect first, second;
        int16_t screen_y;
        uint8_t interlaced;
    } cases[] = {
        {"single: the second buffer 256 lines down", 320, 240, 0, 0, 0, {0, 0, 320, 240}, {0, 256, 320, 240}, 0, 0},
        {"double: side by side", 320, 240, 1, 0, 0, {0, 0, 320, 240}, {320, 0, 320, 240}, 0, 0},
        {"double 24-bit: 320 x 480 interlaced", 256, 240, 1, 1, 0, {0, 0, 320, 480}, {480, 0, 320, 480}, 0, 1},
        {"main_screen_pos puts both screens at y 24", 320, 240, 1, 0, 1, {0, 0, 320, 240}, {320, 0, 320, 240}, 24, 0},
    };
    for (const auto& c : cases) {
        // The screen position has to be set before gfx_init_display, which works it into both
        // display environments.
        main_screen_pos = c.screen_pos;
        gfx_module.gfx_init_display(c.w, c.h, c.double_buffer, c.rgb24);
        const disp_env* d = gfx_module.display;
        EXPECT_EQ(memcmp(&d[0].disp, &c.first, sizeof c.first), 0) << c.shows;
        EXPECT_EQ(memcmp(&d[1].disp, &c.second, sizeof c.second), 0) << c.shows;
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(d[i].screen.y, c.screen_y) << c.shows << " " << i;
            EXPECT_EQ(d[i].isinter, c.interlaced) << c.shows << " " << i;
        }
    }
}

std::string calls;

// The object pointer of each node is its name in the log, and the argument is written behind it.
// Node "b" with argument 2 adds "b2 ".
void record_call(void* object, gfx_layer*, int32_t argument) {
    calls += (const char*)object;
    calls += std::to_string(argument) + " ";
}

TEST_F(Frame, CallListsRunInDescendingKeysAndEqualKeysInInsertionOrder) {
    gfx_layer* l = add_layer(0x1000);
    l->list_create(l, 8);
    l->list_insert(l, record_call, (void*)"a", 5, 1);
    l->list_insert(l, record_call, (void*)"b", 9, 2);
    l->list_insert(l, record_call, (void*)"c", 5, 3);
    l->list_insert(l, record_call, (void*)"d", 1, 4);
    l->list_append(l, record_call, (void*)"e");
    calls.clear();
    l->list_run(l);
    // The keys are a 5, b 9, c 5 and d 1. b comes first, a stays ahead of c because it was
    // inserted earlier, and e follows d with the argument 0, as list_append takes neither a key
    // nor an argument.
    EXPECT_EQ(calls, "b2 a1 c3 d4 e0 ") << "an appended node follows the one filled before it";
    calls.clear();
    l->list_run(l);
    EXPECT_EQ(calls, "") << "a run empties the list";
    // The head still counts as a node after the run, so an empty list has a count of 1.
    EXPECT_EQ(l->list_count, 1);
}

TEST_F(Frame, AFullCallListIgnoresFurtherNodes) {
    gfx_layer* l = add_layer(0x1000);
    l->list_create(l, 3); // the head and two nodes
    l->list_insert(l, record_call, (void*)"a", 5, 1);
    l->list_append(l, record_call, (void*)"b");
    // The list is full by now, so c is dropped although its key 9 would have put it first.
    l->list_insert(l, record_call, (void*)"c", 9, 2);
    calls.clear();
    l->list_run(l);
    EXPECT_EQ(calls, "a1 b0 ");
}

TEST_F(Frame, EndingAFrameWithoutRunSkipsListsAndRestoresButStillDrawsAndFlips) {
    struct {
        const char* shows;
        int32_t run;
        const char* calls;
        int16_t view_element, light_element;
        int32_t projection;
    } cases[] = {
        {"run 0: no list, the matrices as they are", 0, "", 2, 4, 100},
        {"run 1: the list, the saved view and light", 1, "a7 ", 1, 3, 500},
    };
    for (const auto& c : cases) {
        // Each row powers on again so that its reset counts as the first one. Drawing index 1 and
        // display index 0 are what the flip at the end of the row turns into 0 and 1.
        game_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_install_vsync_callback();
        gfx_module.gfx_init_display(320, 240, 1, 0);
        gfx_module.gfx_create_buffers(1024);
        gfx_layer* l = add_layer(0x1000);
        l->list_create(l, 4);
        l->list_insert(l, record_call, (void*)"a", 1, 7);
        GsSetProjection(100);
        GsWSMATRIX.m[0][0] = 1;
        GsLIGHTWSMATRIX.m[0][0] = 3;
        // The saved values 1, 3 and 500 differ from the live 2, 4 and 100 at the end of the frame,
        // so each result tells whether a restore took place. The matrices must be changed after
        // the saves for this to work.
        l->save_view(l, 1, 500);
        l->save_light(l, 1);
        GsWSMATRIX.m[0][0] = 2;
        GsLIGHTWSMATRIX.m[0][0] = 4;
        calls.clear();
        // The primitive count runs on across rows and tests, so only the difference over this
        // frame is checked.
        uint32_t primitives_before = psyq_gpu.count;
        gfx_module.gfx_end_frame(c.run);
        EXPECT_EQ(calls, c.calls) << c.shows;
        EXPECT_EQ(GsWSMATRIX.m[0][0], c.view_element) << c.shows;
        EXPECT_EQ(GsLIGHTWSMATRIX.m[0][0], c.light_element) << c.shows;
        EXPECT_EQ((int32_t)psyq_gs.projection, c.projection) << c.shows;
        EXPECT_EQ(psyq_gpu.count - primitives_before, 1u) << c.shows << ": the layer's environment was drawn";
        EXPECT_EQ(gfx_module.display_index, 1) << c.shows << ": flipped";
        EXPECT_EQ(gfx_module.drawing_index, 0) << c.shows;
    }
}

// The red value tells which packet was drawn, top is the clip's upper edge, and y is the position
// after the drawing offset has been added.
struct drawn_rect {
    int32_t red, top, y;
    bool operator==(const drawn_rect&) const = default;
};

std::vector<drawn_rect> drawn;

// Other kinds of primitives are passed over, so the list holds only the test's own rectangles
// while psyq_gpu.count also takes in the layer's environment.
void record_rect(const gpu_prim_event* e) {
    if (e->kind == GPU_PRIM_RECT) drawn.push_back({e->vertex[0].r, (int32_t)e->area_top, e->vertex[0].y});
}

// A flat 8 x 8 rectangle at (10, 20) in the packet buffer, of the given red.
void* rect_packet(uint8_t red) {
    auto* words = (uint32_t*)gfx_module.gfx_packet_ptr();
    // The tag's top byte gives the three command words behind it; its low 24 bits are left for the
    // link that ot_add_prim sets. Command 0x60 is a flat rectangle of free size, with red in the
    // lowest colour byte, then y over x and height over width.
    words[0] = 3u << 24;
    words[1] = 0x60000000u | red;
    words[2] = 20u << 16 | 10u;
    words[3] = 8u << 16 | 8u;
    // The packet pointer moves past the four words, as the next packet would otherwise overwrite
    // this one before the frame is drawn. The buffers must exist before the first call.
    gfx_module.gfx_set_packet_ptr((uint8_t*)(words + 4));
    return words;
}

TEST_F(Frame, ALayerSendsItsEnvironmentAndThenItsPrimitivesFromTheLastEntryDown) {
    struct {
        const char* shows;
        int32_t drawing_index, top, y;
    } frames[] = {
        {"drawing index 1: clip and offset 256 lines down", 1, 256, 276},
        {"drawing index 0", 0, 0, 20},
    };
    gfx_module.gfx_init_display(320, 240, 1, 0);
    gfx_module.gfx_create_buffers(4096);
    gfx_layer* l = add_layer(0x1000, 3);
    gpu_set_prim_hook(record_rect);
    for (const auto& f : frames) {
        // No reset follows the one in SetUp, so the first frame draws with index 1 and its end
        // switches to 0 for the second. At index 1 the rectangle's y is 20 + 256 = 276.
        ASSERT_EQ(gfx_module.drawing_index, f.drawing_index) << f.shows;
        // Entry 3 is filled first and drawn last: the table is walked from the high entries down,
        // so red 70 in entry 7 comes before red 30.
        ot_add_prim(l->ot_entry(l, 3), rect_packet(30));
        ot_add_prim(l->ot_entry(l, 7), rect_packet(70));
        drawn.clear();
        uint32_t primitives_before = psyq_gpu.count;
        gfx_module.gfx_end_frame(1);
        EXPECT_EQ(psyq_gpu.count - primitives_before, 3u) << f.shows << ": the environment and two primitives";
        EXPECT_EQ(drawn, (std::vector<drawn_rect>{{70, f.top, f.y}, {30, f.top, f.y}})) << f.shows;
    }
}

// Where a rectangle lands and what clips it.
struct placed_rect {
    // right and bottom belong to the clip, so a full screen ends at 319 and 239. A clip at (40,
    // 30) of 100 x 50 ends at 40 + 100 - 1 = 139 and 30 + 50 - 1 = 79.
    int32_t x, y, left, top, right, bottom;
    bool operator==(const placed_rect&) const = default;
};
// googletest uses this operator to print a readable rectangle when a comparison fails.
std::ostream& operator<<(std::ostream& os, const placed_rect& r) {
    return os << "at (" << r.x << ", " << r.y << ") clipped to (" << r.left << ", " << r.top << ")-(" << r.right
              << ", " << r.bottom << ")";
}
std::vector<placed_rect> placed;
void record_placed(const gpu_prim_event* e) {
    if (e->kind == GPU_PRIM_RECT)
        placed.push_back({e->vertex[0].x, e->vertex[0].y, (int32_t)e->area_left, (int32_t)e->area_top,
                          (int32_t)e->area_right, (int32_t)e->area_bottom});
}

// A layer drawn around a centre keeps clipping to its own rectangle, and a clip that closes in
// leaves what it shows in place; drawing index 1 moves both 256 lines down.
TEST_F(Frame, ALayersClipAndDrawingOffsetAreSetApart) {
    struct {
        const char* shows;
        void (*set)(gfx_layer* l);
        // The packet lies at (10, 20), so an offset of (160, 120) puts it at (170, 140), and at
        // drawing index 1 at y 140 + 256 = 396. The second row's clip leaves the rectangle
        // outside, yet the hook still reports where it was placed.
        placed_rect index0, index1;
    } rows[] = {
        {"the drawing offset moves the drawing, not the clip",
         [](gfx_layer* l) { l->set_draw_offset(l, 160, 120); },
         {170, 140, 0, 0, 319, 239}, {170, 396, 0, 256, 319, 495}},
        {"the clip moves and shrinks, the drawing stays",
         [](gfx_layer* l) {
             l->set_clip_pos(l, 40, 30);
             l->set_clip_size(l, 100, 50);
         },
         {10, 20, 40, 30, 139, 79}, {10, 276, 40, 286, 139, 335}},
    };
    gpu_set_prim_hook(record_placed);
    for (const auto& r : rows) {
        // The buffers are freed before the reset because the reset clears the pointers to them.
        // SetUp already made the first reset, so this one leaves drawing index 0 and the two
        // frames draw with 0 and then 1.
        gfx_module.gfx_free_buffers();
        gfx_module.gfx_reset(); // both indexes 0
        gfx_module.gfx_init_display(320, 240, 1, 0);
        gfx_module.gfx_create_buffers(4096);
        gfx_layer* l = add_layer(0x1000, 3);
        // The row's change is made once, before both frames, so it also has to survive the end of
        // the first frame.
        r.set(l);
        placed.clear();
        for (int32_t frame = 0; frame < 2; frame++) {
            ot_add_prim(l->ot_entry(l, 3), rect_packet(30));
            gfx_module.gfx_end_frame(1);
        }
        EXPECT_EQ(placed, (std::vector<placed_rect>{r.index0, r.index1})) << r.shows;
    }
}

TEST_F(Frame, NoBuffersNoDrawing) {
    // The layer exists but gfx_create_buffers was not called, and then not even the layer's
    // environment is sent.
    add_layer(0x1000);
    uint32_t primitives_before = psyq_gpu.count;
    gfx_module.gfx_end_frame(1);
    EXPECT_EQ(psyq_gpu.count, primitives_before);
}

}} // namespace
