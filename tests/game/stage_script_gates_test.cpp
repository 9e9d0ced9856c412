// The scenery of maps 0x2DD to 0x2DF: the gates and what opens them, the stage tasks' sprite
// tasks and gates, the backdrop's place, the piece burst and the sprite of object 845.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/gpu/gpu_state.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_backdrop.h"
#include "src/wstag/wstag_gate.h"
#include "src/wstag/wstag_map_2df_objects.h"
#include "src/wstag/wstag_sprite_task.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

map_piece piece(uint8_t type) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

class StageGates : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        gfx_module.frame_ticks = 1;
    }
    void TearDown() override { field_power_on(); }

    map_piece* put_pieces(const std::vector<map_piece>& pieces) {
        bytes_ = map_pieces_build(pieces);
        field_stage_info.map_sprites = bytes_.data();
        return (map_piece*)bytes_.data();
    }
    // Loads the overlay with these sprite records and runs its stage task's first frame.
    task_object* enter(const char* overlay, const std::vector<wstag_sprite_record>& records, const std::vector<map_piece>& pieces) {
        const wstag_desc* d = stage_script_load(overlay);
        if (!d) return nullptr;
        records_ = records;
        d->data->sprite_records = records_.data();
        d->data->sprite_record_count = (int32_t)records_.size();
        task_object* stage = stage_entry(field_owner_new(1));
        put_pieces(pieces);
        stage_task(stage, stage->work);
        return stage;
    }

    std::vector<uint8_t> bytes_;
    std::vector<wstag_sprite_record> records_;
};

// Gate 1's pieces are types 1 and 2: A is the last piece of type 1, B the last of type 2.
struct gate_look {
    int visible_a, frame_a, row_a, visible_b, frame_b, row_b;
    bool operator==(const gate_look&) const = default;
};
gate_look look(const map_piece* p) {
    return {p[1].visible, p[1].frame, p[1].palette_row, p[3].visible, p[3].frame, p[3].palette_row};
}
std::ostream& operator<<(std::ostream& o, const gate_look& g) {
    return o << "A " << g.visible_a << "/" << g.frame_a << "/" << g.row_a << ", B " << g.visible_b << "/" << g.frame_b << "/"
             << g.row_b;
}

TEST_F(StageGates, AClosedGateCyclesItsPaletteUntilCode859OpensIt) {
    map_piece* p = put_pieces({piece(1), piece(1), piece(2), piece(2)});
    task_object* gate = wstag810_gate_new(1, 0x406E, 844);
    ASSERT_EQ(gate->cls, 844) << "a gate whose flag is clear is object 844";
    task_run(gate); // binds its pieces
    // Palette rows 0, 1, 2 at 6 units each, looping; the first step spends a unit of row 0.
    const int expected_rows[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0};
    for (int row : expected_rows) {
        task_run(gate);
        EXPECT_EQ(look(p), (gate_look{1, 85, row, 0, p[3].frame, p[3].palette_row}));
    }
    EXPECT_EQ(p[0].visible, 0) << "only the last piece of the type";
    wstag810_gate_command(gate, 858, 0);
    wstag810_gate_command(nullptr, 859, 0);
    EXPECT_EQ(gate->state, 1) << "other codes and a null task do nothing";
    wstag810_gate_command(gate, 859, 0);
    EXPECT_EQ(gate->state, 2);
    // The opening: frames 71 to 84 at 4 units each (56 units), then 84 stays.
    for (int k = 1; k <= 55; k++) {
        task_run(gate);
        ASSERT_EQ(p[1].frame, 71 + k / 4) << "unit " << k;
        EXPECT_EQ(((wstag810_gate*)gate)->opening, 1);
    }
    task_run(gate);
    EXPECT_EQ(((wstag810_gate*)gate)->opening, 0);
    EXPECT_EQ(p[1].frame, 84);
    // B shows frame 70 with rows 0 to 5 at 6 units each.
    EXPECT_EQ(p[3].visible, 1);
    EXPECT_EQ(p[3].frame, 70);
    for (int k = 0; k < 20; k++) task_run(gate);
    EXPECT_EQ(look(p).frame_a, 84);
    EXPECT_EQ(look(p).row_a, 0);
}

TEST_F(StageGates, AGateWhoseFlagIsSetIsAPlainTaskThatOpensOnceAfterEachEntry) {
    gamestate_flags.gamestate_flag_set(0x406E, 1);
    for (int entry = 0; entry < 2; entry++) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        map_piece* p = put_pieces({piece(1), piece(2)});
        task_object* gate = wstag810_gate_new(1, 0x406E, 844);
        EXPECT_EQ(gate->cls, 0) << "no script reaches it";
        task_run(gate);
        EXPECT_EQ(gate->state, 2);
        std::vector<int> shown;
        for (int k = 0; k < 70; k++) {
            task_run(gate);
            if (shown.empty() || shown.back() != p[0].frame) shown.push_back(p[0].frame);
        }
        std::vector<int> expected;
        for (int f = 71; f <= 84; f++) expected.push_back(f);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(((wstag810_gate*)gate)->opening, 0);
        task_destroy(gate);
    }
}

// The stage task of map 0x2DD: sprite tasks for its records in places 0 on, then the gates in
// places 62 to 64 by their flags.
TEST_F(StageGates, Map2DDsStageTaskPlacesItsSpriteTasksAndGatesByTheirFlags) {
    const struct {
        std::vector<int32_t> flags_set;
        int32_t classes[3];
    } cases[] = {
        {{}, {844, 843, 842}},
        {{0x406E}, {0, 843, 842}},
        {{0x406F}, {844, 0, 842}},
        {{0x406D}, {844, 843, 0}},
        {{0x406D, 0x406E, 0x406F}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        field_power_on();
        for (int32_t f : c.flags_set) gamestate_flags.gamestate_flag_set(f, 1);
        std::vector<wstag_sprite_record> records(62, {44, 0, 100, 200});
        records[61] = {60, 0, 300, 400};
        task_object* stage = enter("WSTAG810", records, {piece(1), piece(2), piece(3), piece(4), piece(5), piece(6)});
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(stage->places, 65);
        for (int32_t i = 0; i < 62; i++) {
            ASSERT_NE(field_place(stage, i), nullptr) << "sprite " << i;
            EXPECT_EQ(field_place(stage, i)->cls, WSTAG_SPRITE_CLASS);
        }
        EXPECT_EQ(((wstag310_sprite*)field_place(stage, 61))->x, 300);
        for (int32_t g = 0; g < 3; g++) {
            ASSERT_NE(field_place(stage, 62 + g), nullptr);
            EXPECT_EQ(field_place(stage, 62 + g)->cls, c.classes[g]) << "gate in place " << 62 + g;
            EXPECT_EQ(((wstag810_gate*)field_place(stage, 62 + g))->type, 1 + 2 * g);
        }
    }
}

// A sprite-record table longer than the 62 places before the gates leaves its extra records out:
// the gates keep their places, which the extra sprite tasks would otherwise take.
TEST_F(StageGates, Map2DDsExtraSpriteRecordsLeaveTheGatesTheirPlaces) {
    for (int32_t count : {63, 64}) {
        field_power_on();
        std::vector<wstag_sprite_record> records((size_t)count, {44, 0, 100, 200});
        task_object* stage = enter("WSTAG810", records, {piece(1), piece(2), piece(3), piece(4), piece(5), piece(6)});
        ASSERT_NE(stage, nullptr);
        for (int32_t g = 0; g < 3; g++) {
            ASSERT_NE(field_place(stage, 62 + g), nullptr) << count;
            EXPECT_EQ(field_place(stage, 62 + g)->cls, 844 - g) << count << " records, gate in place " << 62 + g;
        }
        for (int32_t i = 0; i < 62; i++) ASSERT_NE(field_place(stage, i), nullptr) << count << " records, sprite " << i;
    }
}

TEST_F(StageGates, Map2DEsStageTaskIsPlainWithItsBackdropAndSpriteTasks) {
    task_object* stage = enter("WSTAG815",
                               {{60, 0, 792, 166}, {60, 0, 1016, 278}, {60, 1, 168, 622}, {60, 0, 392, 734}, {44, 0, 1016, 710}},
                               {});
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->cls, 0) << "the transport never picks the stage task";
    ASSERT_NE(field_place(stage, 0), nullptr);
    EXPECT_EQ(field_place(stage, 0)->main_fn, wstag815_backdrop_task);
    const int32_t xs[] = {792, 1016, 0, 392, 1016};
    for (int32_t n = 0; n < 5; n++) {
        task_object* t = field_place(stage, 1 + n);
        if (!xs[n]) {
            EXPECT_EQ(t, nullptr) << "a record with presence 1";
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->cls, WSTAG_SPRITE_CLASS);
        EXPECT_EQ(((wstag310_sprite*)t)->x, xs[n]);
    }
}

TEST_F(StageGates, TheBackdropStandsAtTwoThirdsOfTheLayerTowardZero) {
    const struct {
        int32_t layer, backdrop;
    } cases[] = {{0, 0}, {2, 1}, {3, 2}, {383, 255}, {384, 256}, {600, 400}, {1000, 666}, {-1, 0}, {-2, -1}, {-384, -256}};
    for (const auto& c : cases) EXPECT_EQ(wstag815_backdrop_at(c.layer), c.backdrop) << c.layer;
}

// Map 0x2DE's backdrop uploads file 0x775 to (640, 0) with its palette at (0, 240) and file 0x898
// to (640, 256) with its palette at (0, 496); each frame it draws image 0 of entry 2 of file 0x776
// at two thirds of the layer's position and image 0 of entry 3 256 pixels below it, at entry 7.
TEST_F(StageGates, Map2DEsBackdropUploadsItsPicturesAndDrawsThemAtTwoThirdsOfTheLayer) {
    gfx_layer* layer = stage_script_fixed_map_layer();
    const tim_spec upper_tim = {1, true, 2, 1, 16, 3}, lower_tim = {1, true, 2, 1, 16, 4};
    battle_file_serve(0x775, entry_file({tim_build(upper_tim)}));
    battle_file_serve(0x898, entry_file({tim_build(lower_tim)}));
    // The upper image draws 8 pixels wide, the lower 16.
    const std::vector<uint8_t> upper = stage_script_numbered_bank(1, 8), lower = stage_script_numbered_bank(1, 16);
    battle_file_serve(0x776, entry_file({lower, lower, upper, lower}));
    memset(gpu_vram, 0, sizeof gpu_vram);
    task_object* backdrop = wstag815_backdrop_new();
    task_run(backdrop);
    const std::vector<uint16_t> upper_pixels = tim_pixel_units(upper_tim), lower_pixels = tim_pixel_units(lower_tim);
    EXPECT_EQ(gpu_vram[640], upper_pixels[0]);
    EXPECT_EQ(gpu_vram[641], upper_pixels[1]);
    EXPECT_EQ(gpu_vram[256 * GPU_VRAM_WIDTH + 640], lower_pixels[0]);
    EXPECT_EQ(gpu_vram[256 * GPU_VRAM_WIDTH + 641], lower_pixels[1]);
    EXPECT_EQ(gpu_vram[240 * GPU_VRAM_WIDTH], tim_palette_units(upper_tim)[0]);
    EXPECT_EQ(gpu_vram[496 * GPU_VRAM_WIDTH + 15], tim_palette_units(lower_tim)[15]);
    ASSERT_EQ(backdrop->state, 1);
    const struct {
        int32_t px, py, bx, by;
    } cases[] = {{0, 0, 0, 0}, {600, 300, 400, 200}, {1000, 2, 666, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("layer at " + std::to_string(c.px) + ", " + std::to_string(c.py));
        stage_script_layer_position[0] = c.px;
        stage_script_layer_position[1] = c.py;
        layer->clear_ot(layer);
        task_run(backdrop);
        std::vector<stage_drawn_sprite> drawn = stage_script_drawn_sprites(layer, 7);
        ASSERT_EQ(drawn.size(), 2u);
        // Linked at the entry's head: the lower image first. The sprite takes the layer's position
        // off at drawing.
        EXPECT_EQ(drawn[0].width, 16);
        EXPECT_EQ(drawn[0].x, c.bx - c.px);
        EXPECT_EQ(drawn[0].y, c.by + 256 - c.py);
        EXPECT_EQ(drawn[1].width, 8);
        EXPECT_EQ(drawn[1].x, c.bx - c.px);
        EXPECT_EQ(drawn[1].y, c.by - c.py);
        EXPECT_EQ(drawn[0].clut_y - drawn[1].clut_y, 496 - 240) << "each image with its own palette";
    }
}

TEST_F(StageGates, Map2DFsRecordsMakeSpriteTasksAndObject845) {
    task_object* stage = enter("WSTAG820", {{60, 2, 460, 436}, {60, 0, 460, 436}, {60, 0, 652, 341}, {44, 1, 364, 242}}, {});
    ASSERT_NE(stage, nullptr);
    task_object* object = field_place(stage, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->cls, WSTAG820_SPRITE_OBJECT) << "the transport never picks it";
    EXPECT_EQ(((wstag310_sprite*)object)->base_image, 60);
    EXPECT_EQ(((wstag310_sprite*)object)->x, 460);
    EXPECT_EQ(((wstag310_sprite*)object)->y, 436);
    ASSERT_NE(field_place(stage, 2), nullptr);
    EXPECT_EQ(field_place(stage, 2)->cls, WSTAG_SPRITE_CLASS);
    ASSERT_NE(field_place(stage, 3), nullptr);
    EXPECT_EQ(((wstag310_sprite*)field_place(stage, 3))->x, 652);
    EXPECT_EQ(field_place(stage, 4), nullptr) << "presence 1";
    // Code 821 sets it off; other codes and a null task do nothing.
    task_run(object);
    wstag820_sprite_command(object, 820, 0);
    wstag820_sprite_command(nullptr, 821, 0);
    EXPECT_EQ(object->state, 1);
    wstag820_sprite_command(object, 821, 0);
    EXPECT_EQ(object->state, WSTAG_SPRITE_PLAYING);
}

TEST_F(StageGates, ThePieceBurstPlaysItsListOnceAndEndsHidden) {
    map_piece* p = put_pieces({piece(1), piece(2), piece(1)});
    task_object* burst = wstag820_burst_new(853);
    EXPECT_EQ(burst->cls, 853);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001D});
    task_run(burst);
    // 61 to 64 at 6, 65 to 67 twice at 4, 64 to 61 at 6: 72 units, the first spending a unit of 61.
    const struct {
        int frame, units;
    } steps[] = {{61, 5}, {62, 6}, {63, 6}, {64, 6}, {65, 4}, {66, 4}, {67, 4}, {65, 4},
                 {66, 4}, {67, 4}, {64, 6}, {63, 6}, {62, 6}, {61, 6}};
    for (const auto& s : steps)
        for (int u = 0; u < s.units; u++) {
            task_run(burst);
            ASSERT_EQ(p[2].frame, s.frame);
            ASSERT_EQ(p[2].visible, 1);
        }
    EXPECT_EQ(p[0].frame, 0) << "only the last piece of type 1";
    task_run(burst);
    EXPECT_EQ(p[2].visible, 0);
    EXPECT_EQ(burst->state, TASK_STATE_END);
}

}} // namespace
