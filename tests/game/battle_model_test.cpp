// The battle models on a synthetic cube: the sequences (asking again, blends and their weights,
// the blend into the idle pose, loops and ends, the clock's speed, the cuts of sequences from the
// disc), the channels at a frame, parts scaled away, and the drawing: the faces toward the
// camera as shaded textured quads at their depths, folded faces, parts out of view, the green
// outline, the tint, streams that leave their lists, and the cube's picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// FILE_ID is 0x6A4 in hex, so entry 0 is named 0x06A40000, the number the log line in
// APartCountPastTheFileMakesNoModel spells out. SCREEN_H is the projection distance: a point at x
// 300, z 900 lands 300 x 300 / 900 = 100 pixels from the centre.
enum : int32_t { FILE_ID = 1700, LAYER = 0x1004, OUTLINE_LAYER = 0x1003, SCREEN_H = 300 };

// The file goes in the high half and the entry in the low half: entry(3) is 0x06A40003.
constexpr uint32_t entry(int32_t n) { return (uint32_t)FILE_ID << 16 | (uint32_t)n; }

// Each test serves a cube file with make(), advances the model with frame(), and where it checks
// packets calls draw() and reads them with all_drawn(). The model is given the address of
// `control`, so what a test writes there after make() reaches the model at its next frame, and the
// model writes `finished`, `restart` and `requested` back.
class BattleModel : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        vram_rect screen = {0, 0, 320, 240};
        gfx_module.gfx_create_buffers(0x20000); // the frame's primitives
        layer = gfx_module.gfx_add_layer(&screen, 12, LAYER);
        layer->list_create(layer, 16);
        // The projection's own offset is set to 0 when drawing, so this offset puts the view's
        // axis at the middle of the 320 x 240 screen.
        layer->env.ofs[0] = 160, layer->env.ofs[1] = 120;
        outline = gfx_module.gfx_add_layer(&screen, 12, OUTLINE_LAYER);
        outline->list_create(outline, 16);
        outline->env.ofs[0] = 160, outline->env.ofs[1] = 120;
        // The clock's ticks per frame: 1 is normal speed, 2 double, 0 a pause. It is a global, so
        // frame() sets it again before every run of the task.
        battle_frame_step = 1;
        control = {};
        control.requested = 1;
        // A pass is given as on or off, the layer it draws to, and 1 for the outline instead of
        // the shaded faces.
        control.pass_a = {1, LAYER, 0};
        // Right of and below the view's axis, so that the cube turns its left and top faces to the
        // camera besides its front.
        control.position[0] = 300, control.position[1] = 300, control.position[2] = 1000;
    }
    void TearDown() override {
        // The model goes before the power-on resets what it was made in. A test whose model has
        // already ended must set the pointer to null, or it would be killed twice here.
        if (model) heap_objects.task_kill(&model->task);
        battle_power_on();
    }
    // Frees the file before serving the new one, so a second call in one test reads its own cube
    // and not the one loaded before. Only the latest model is remembered: a test that makes
    // several kills the old one first.
    battle_model* make(const cube_fixture& cube, bool fighter = false, int32_t texture_x = 0) {
        cdload_module.cdload_free(FILE_ID);
        battle_file_serve(FILE_ID, battle_cube_model_file(cube));
        model = fighter ? battle_model_new_fighter(entry(0), entry(3), texture_x, &control)
                        : battle_model_new(entry(0), entry(3), texture_x, &control);
        return model;
    }
    // The first call after make() only starts the model and its idle sequence; stepping begins
    // with the second. That is why most tests run two frames before they draw.
    void frame(int32_t step = 1) {
        battle_frame_step = step;
        heap_objects.task_run(&model->task);
    }
    // Record 0 is the root, so the cube's single part is record 1.
    const battle_model_coord& part_record() const { return ((const battle_model_coord*)model->coordinates)[1]; }
    battle_model_part* part() { return (battle_model_part*)place(&model->task, 2); }
    // Runs the layers' call lists with the identity view: → the packets at each depth.
    std::vector<std::vector<uint32_t>> drawn(gfx_layer* l, int32_t depth) {
        return linked_packets(l->ot_entry(l, depth), l->ot_current(l), (uint32_t)l->length);
    }
    // Both tables are emptied first, or packets of an earlier draw would be counted again. The
    // view, light and projection must be set before the lists run, since the part is projected
    // while they run.
    void draw() {
        for (gfx_layer* l : {layer, outline}) l->clear_ot(l);
        // The identity rotation: 4096 stands for 1.0. With no translation either, the model's
        // position is directly its place before the camera.
        GsWSMATRIX = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
        GsLIGHTWSMATRIX = {};
        SetGeomOffset(0, 0);
        SetGeomScreen(SCREEN_H);
        for (gfx_layer* l : {layer, outline}) l->list_run(l);
    }
    // Every packet of the layer's table with its depth.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> all_drawn(gfx_layer* l) {
        std::vector<std::pair<int32_t, std::vector<uint32_t>>> out;
        // Goes from depth 0 upward, so results are ordered by depth; within one depth they keep
        // the table's order, in which the packet linked last comes first.
        for (int32_t d = 0; d < l->length; d++)
            for (auto& p : drawn(l, d)) out.push_back({d, p});
        return out;
    }

    gfx_layer* layer = nullptr;
    gfx_layer* outline = nullptr;
    battle_model_control control = {};
    battle_model* model = nullptr;
};

TEST_F(BattleModel, TheModelStartsItsPartsAndIdleSequence) {
    make({});
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->task.cls, BATTLE_TASK_CLASS_MODEL);
    EXPECT_EQ(model->count, 2) << "the root and one part";
    frame();
    EXPECT_EQ(model->task.state, 1);
    ASSERT_NE(part(), nullptr);
    EXPECT_EQ(part()->vertex_count, 8);
    EXPECT_EQ(part()->normal_count, 6);
    EXPECT_EQ(model->sequence, 1);
    EXPECT_EQ(model->steps, 11) << "ten key frames and the loop";
    // The start leaves the position at step 1 without stepping, so four further frames reach 5 in
    // the next test.
    EXPECT_EQ(model->position, 1);
}

TEST_F(BattleModel, AskingForThePlayingSequenceDoesNothingUnlessRestarted) {
    make({});
    frame();
    for (int32_t n = 0; n < 4; n++) frame();
    EXPECT_EQ(model->position, 5);
    control.requested = 1;
    frame();
    EXPECT_EQ(model->position, 6) << "sequence 1 plays on";
    // A request for restart is used once: the model clears the flag itself, otherwise it would
    // begin again on every frame.
    control.restart = 1;
    frame();
    EXPECT_EQ(control.restart, 0);
    EXPECT_EQ(model->position, 2) << "built again: from step 1, then one step";
    EXPECT_EQ(model->frame, 1);
}

TEST_F(BattleModel, ABlendRunOfThreeStepsUsesQuarterWeights) {
    cube_fixture cube;
    // Added after the cube's two own sequences, so it is number 3. Its runs are a blend of three
    // steps, frames 40 and 41 played, and the end: 3 + 2 + 1 = 6 steps.
    cube.sequences.push_back({{0, 3, 7, 0}, {1, 2, 40, 1}, {2, 0, -1, 0}});
    make(cube);
    frame();
    battle_model_play(model, 3, 0);
    std::vector<int32_t> a(model->step_a, model->step_a + model->steps);
    EXPECT_EQ(model->steps, 6);
    // A blend step holds its weight with the top bit set in place of a frame number. Three steps
    // divide 4096 into four parts, 4096 x n / 4 for n = 1 to 3, so neither 0 nor the full weight
    // is among them.
    std::vector<int32_t> want = {(int16_t)(0x8000 | 1024), (int16_t)(0x8000 | 2048), (int16_t)(0x8000 | 3072), 40, 41, -1};
    EXPECT_EQ(a, want);
    EXPECT_EQ(model->step_b[0], 40) << "blending into the next run's first frame";
    EXPECT_EQ(model->step_from[0], -1) << "from the pose as it stands";
    // Puts the position on the first blend step, since the loop below calls the stepping directly
    // and must see all three weights.
    model->position = 0;
    std::vector<int32_t> weights;
    for (int32_t n = 0; n < 3; n++) {
        battle_model_step(model);
        weights.push_back(model->weight);
        EXPECT_EQ(model->blending, 1);
        EXPECT_EQ(model->frame, 40);
    }
    EXPECT_EQ(weights, (std::vector<int32_t>{1024, 2048, 3072}));
}

TEST_F(BattleModel, ABlendIntoMinusOneEndsInTheIdlePoseThenPlaysTheIdleSequence) {
    cube_fixture cube;
    // Sequences 1 and 2 begin at frames 30 and 60, two different values that show which sequence
    // each idle pose came from. Sequence 3 plays frames 0 and 1, then has one blend step with only
    // the end after it, so there is no next frame to blend into.
    cube.sequences = {{{0, 10, 30, 1}, {1, 0, -32768, 1}}, {{0, 10, 60, 1}, {1, 0, -32768, 1}},
                      {{0, 2, 0, 1}, {1, 1, 5, 0}, {2, 0, -1, 0}}};
    make(cube, true);
    frame();
    EXPECT_EQ(model->idle_pose[0], 30);
    EXPECT_EQ(model->idle_pose[1], 60);
    control.requested = 3;
    frame();
    EXPECT_EQ(model->sequence, 3);
    EXPECT_EQ(model->ends_idle, 1);
    EXPECT_EQ(model->step_b[2], 30) << "the blend's target: the first idle pose";
    // Step 2 is the blend, after steps 0 and 1 with their frames 0 and 1; it starts from the last
    // of these.
    EXPECT_EQ(model->step_from[2], 1) << "from the run before it";
    // Stops as soon as the model is done, because the frame after that already asks for the idle
    // sequence and would clear what is checked here.
    for (int32_t n = 0; n < 3 && !model->done; n++) frame();
    EXPECT_EQ(model->done, 1);
    EXPECT_EQ(control.finished, 1);
    frame();
    EXPECT_EQ(control.requested, 1) << "the idle sequence by itself";
    EXPECT_EQ(model->sequence, 1);
    EXPECT_EQ(model->done, 0);
}

TEST_F(BattleModel, LoopsEndsAndTheClocksSpeed) {
    cube_fixture cube;
    // The loop's last value is the step it jumps to. Sequence 1 has frames at steps 0 to 3 and its
    // loop at step 4, back to step 2. Sequence 3 asks for step 9 while it has only steps 0 to 4.
    cube.sequences = {{{0, 4, 0, 1}, {1, 0, -32768, 2}}, {{0, 3, 0, 1}, {1, 0, -1, 0}},
                      {{0, 4, 0, 1}, {1, 0, -32768, 9}}};
    make(cube);
    frame();
    // Each case starts at position 1. At double speed the first tick goes from 1 to 3; the next
    // meets the loop at step 4 and stays at 2 for that tick, and from 2 two steps meet the loop
    // again, so the position remains 2.
    struct {
        int32_t sequence, step;
        std::vector<int32_t> positions;
        bool done;
    } cases[] = {
        {1, 1, {2, 3, 2, 3, 2}, false},   // step 4 jumps back to step 2
        {1, 2, {3, 2, 2, 2, 2}, false},   // at double speed two steps a tick
        {1, 0, {1, 1, 1, 1, 1}, false},   // paused
        {2, 1, {2, 3, 3, 3, 3}, true},    // 0xFFFF ends it
        {3, 1, {2, 3, 4, 4, 4}, true},    // a loop past the steps built ends it too
    };
    for (const auto& c : cases) {
        // Cleared by hand, so that a 1 left by the case before cannot pass for this one's end.
        control.finished = 0;
        // The last argument 1 starts the sequence anew even if it is already playing, which the
        // three cases on sequence 1 rely on.
        battle_model_play(model, c.sequence, 1);
        // The request must agree with what was just started, or the next frame would switch to the
        // sequence asked for before.
        control.requested = c.sequence;
        std::vector<int32_t> seen;
        for (size_t n = 0; n < c.positions.size(); n++) {
            frame(c.step);
            seen.push_back(model->position);
        }
        EXPECT_EQ(seen, c.positions) << c.sequence << " at " << c.step;
        EXPECT_EQ(model->done, c.done ? 1 : 0) << c.sequence;
        EXPECT_EQ(control.finished, c.done ? 1 : 0) << c.sequence;
    }
}

TEST_F(BattleModel, SequencesFromTheDiscAreKeptWithinTheirArraysAndTable) {
    cube_fixture cube;
    // Two runs of 1000 frames, far more than the arrays hold. The first begins at frame 0, so step
    // n shows frame n, and a last step of 599 means 600 steps were kept.
    cube.sequences.push_back({{0, 1000, 0, 1}, {1, 1000, 0, 1}, {2, 0, -1, 0}});
    make(cube);
    frame();
    battle_model_play(model, 3, 0);
    EXPECT_EQ(model->steps, BATTLE_MODEL_STEPS) << "cut at the arrays' end";
    EXPECT_EQ(model->step_a[BATTLE_MODEL_STEPS - 1], 599);
    battle_model_play(model, 1, 1);
    // The cube has three sequences here, so the request is refused and the one playing stays
    // whole, with its 11 steps.
    battle_model_play(model, 9, 1);
    EXPECT_EQ(model->sequence, 1) << "no sequence 9: sequence 1 goes on";
    EXPECT_EQ(model->steps, 11);
}

TEST_F(BattleModel, ChannelsInterpolateBetweenKeysAndHoldTheLast) {
    cube_fixture cube;
    // Each key is x, y, z and its frame. At frame 5, halfway between the first two, x is 50 and y
    // -100; at 15, halfway to the third, x is 200 and y -100. Frame 99 lies past the last key and
    // holds it.
    cube.translation = {{0, 0, 0, 0}, {100, -200, 40, 10}, {300, 0, 40, 20}};
    make(cube);
    frame();
    struct {
        int32_t frame;
        int16_t x, y, z;
    } cases[] = {{0, 0, 0, 0}, {5, 50, -100, 20}, {10, 100, -200, 40}, {15, 200, -100, 40}, {20, 300, 0, 40},
                 {99, 300, 0, 40}};
    for (const auto& c : cases) {
        // Poses the part directly at a frame, without the sequence, so that any frame can be
        // tried.
        battle_model_key_part(model, 1, c.frame);
        const battle_model_key& t = part_record().translation;
        EXPECT_EQ(std::vector<int16_t>({t.x, t.y, t.z}), std::vector<int16_t>({c.x, c.y, c.z})) << c.frame;
    }
}

TEST_F(BattleModel, APartScaledAwayIsNotDrawnAndKeepsItsMatrices) {
    cube_fixture cube;
    // The keys at 2 and 100 are equal, so interpolation gives the same tiny scale on every frame
    // from 2 on.
    cube.scale = {{4096, 4096, 4096, 0}, {4096, 4096, 4096, 1}, {16, 32, 0, 2}, {16, 32, 0, 100}};
    cube.sequences = {{{0, 5, 0, 1}, {1, 0, -1, 0}}, {{0, 5, 0, 1}, {1, 0, -1, 0}}};
    make(cube);
    frame();
    frame(); // frame 0 shown
    EXPECT_EQ(part_record().visible, 1);
    gte_matrix kept = part_record().scene;
    draw();
    EXPECT_FALSE(all_drawn(layer).empty());
    // Moves the model, so that matrices computed anew would differ from the ones kept; without the
    // move the comparison below could not tell.
    control.position[0] = 0;
    frame();
    frame(); // frame 2: scales OR to 48
    EXPECT_EQ(part_record().visible, 0);
    EXPECT_EQ(std::memcmp(&part_record().scene, &kept, sizeof kept), 0) << "the last matrices stay";
    draw();
    EXPECT_TRUE(all_drawn(layer).empty()) << "not queued";
}

TEST_F(BattleModel, TheCubeShowsItsThreeFacesTowardTheCameraAtTheirDepths) {
    make({});
    frame();
    frame();
    std::vector<std::vector<std::pair<int32_t, std::vector<uint32_t>>>> runs;
    // Draws on two successive frames of the idle sequence and compares them whole, which also
    // shows that clearing the tables leaves nothing over.
    for (int32_t run = 0; run < 2; run++) {
        draw();
        runs.push_back(all_drawn(layer));
        frame();
    }
    const auto& prims = runs[0];
    ASSERT_EQ(prims.size(), 3u) << "the front (-z), left (-x) and top (-y) faces";
    std::vector<int32_t> depths;
    for (const auto& [depth, words] : prims) {
        depths.push_back(depth);
        EXPECT_EQ(words[0] >> 24, 0x3Cu) << "a shaded textured quad";
        EXPECT_EQ(words.size(), 12u);
    }
    // The front lies at z 900: 900 / 4 = 225, and 225 >> 2 = 56. The sides run from 900 to 1100,
    // on average 1000: 250 >> 2 = 62.
    EXPECT_EQ(depths, (std::vector<int32_t>{56, 62, 62})) << "(900 / 4) >> 2, and the sides' average";
    EXPECT_EQ(runs[1], runs[0]) << "the same on every run";
}

TEST_F(BattleModel, FoldedFacesAreSkippedUnlessAQuadsFourthCornerShowsItsOtherHalf) {
    struct {
        const char* what;
        std::vector<uint8_t> faces; // after the modes
        size_t drawn;
    } cases[] = {
        {"a triangle", {0x80, 0x00, 0, 2, 1}, 1},
        {"a triangle with a repeated corner", {0x80, 0x00, 0, 0, 1}, 0},
        {"a quad folded at its first corners, its fourth elsewhere", {0x81, 0x00, 0, 0, 1, 3}, 1},
        {"a quad whose fourth repeats one of the three", {0x81, 0x00, 0, 0, 1, 1}, 0},
    };
    // The bytes at the end of each case are the corners' vertex numbers. Corners 0, 0, 1 have no
    // area and so no facing; only a fourth corner different from them leaves a half that can be
    // judged.
    for (const auto& c : cases) {
        cube_fixture cube;
        cube.stream = {0x90, 0xC0, 0xD0, 0x02, 9, 9, 9};
        cube.stream.insert(cube.stream.end(), c.faces.begin(), c.faces.end());
        cube.stream.push_back(0xFF);
        if (model) heap_objects.task_kill(&model->task);
        make(cube);
        frame();
        frame();
        draw();
        EXPECT_EQ(all_drawn(layer).size(), c.drawn) << c.what;
    }
}

TEST_F(BattleModel, APartOutOfViewIsDrawnOnlyWhenAlwaysDrawn) {
    struct {
        int16_t x;
        int32_t always;
        bool drawn;
    } cases[] = {
        {300, 0, true},
        {800, 0, true}, // its middle is out of view, a near corner only within the 64 pixels' margin
        {1000, 0, false},
        {1000, 1, true},
    };
    // On the axis z = 1000 the middle shows at x 160 + position x 300 / 1000: 250 for the first
    // case, 460 for the cases at 1000, beyond the screen's 320 and the margin of 64.
    for (const auto& c : cases) {
        if (model) heap_objects.task_kill(&model->task);
        make({});
        control.position[0] = c.x;
        frame();
        // Set between two frames, so the second frame already works with it.
        battle_model_part_always(model, 1, c.always);
        frame();
        draw();
        EXPECT_EQ(!all_drawn(layer).empty(), c.drawn) << c.x << " always " << c.always;
    }
}

TEST_F(BattleModel, TheOutlineIsGreenClosedLinesAtTheFirstEntry) {
    // The faces are switched off and the outline alone is on, so the ordinary layer must stay
    // empty.
    control.pass_a = {0, LAYER, 0};
    control.pass_b = {1, OUTLINE_LAYER, 1};
    make({});
    frame();
    frame();
    draw();
    EXPECT_TRUE(all_drawn(layer).empty());
    auto prims = all_drawn(outline);
    ASSERT_EQ(prims.size(), (size_t)CUBE_FACES) << "every face, with no facing test";
    for (const auto& [depth, words] : prims) {
        EXPECT_EQ(depth, 0);
        // The first point is repeated as the fifth, since a line of four points would leave the
        // quad's last side open.
        ASSERT_EQ(words.size(), 7u) << "colour, five points, end";
        EXPECT_EQ(words[0], 0x4C00FF00u);
        EXPECT_EQ(words[1], words[5]) << "closed";
        EXPECT_EQ(words[6], 0x55555555u);
    }
}

TEST_F(BattleModel, TheTintReplacesEveryColourRegister) {
    cube_fixture cube;
    // Both faces use the same corners and so share one depth; only the colours set before them,
    // 10, 20, 30 and 40, 50, 60, tell them apart.
    cube.stream = {0x80, 0x90, 0xC0, 0xD0, 0x02, 10, 20, 30, 0x00, 0, 2, 1, 0x02, 40, 50, 60, 0x00, 0, 2, 1, 0xFF};
    make(cube);
    frame();
    frame();
    draw();
    auto prims = all_drawn(layer);
    ASSERT_EQ(prims.size(), 2u);
    // Both at one depth: the face linked last is drawn first.
    EXPECT_EQ(prims[0].second[0], 0x243C3228u) << "flat: colour register 0 as the second face found it";
    // The colour is stored blue, green, red from the top: 30, 20, 10 is 0x1E140A. The first face
    // keeps it although the register changes later in the stream.
    EXPECT_EQ(prims[1].second[0], 0x241E140Au);
    const uint8_t tint[3] = {1, 2, 3};
    battle_model_tint(model, 1, tint);
    frame();
    draw();
    prims = all_drawn(layer);
    ASSERT_EQ(prims.size(), 2u);
    // The tint 1, 2, 3 reads 0x030201. Both faces show it, so the colours in the stream no longer
    // count.
    EXPECT_EQ(prims[0].second[0], 0x24030201u);
    EXPECT_EQ(prims[1].second[0], 0x24030201u);
}

TEST_F(BattleModel, AStreamEndsAtAnIndexPastItsListsOrAnUnknownByte) {
    struct {
        const char* what;
        std::vector<uint8_t> stream;
        size_t drawn;
    } cases[] = {
        {"a vertex past the eight", {0x80, 0x90, 0xC0, 0xD0, 0x00, 0, 2, 1, 0x00, 0, 2, 8, 0x00, 0, 2, 1, 0xFF}, 1},
        {"a normal past the six", {0x80, 0x90, 0xC1, 0xD0, 0x00, 0, 2, 1, 0, 0, 0, 0x00, 0, 2, 1, 6, 0, 0, 0xFF}, 1},
        {"an unknown byte", {0x80, 0x90, 0xC0, 0xD0, 0x00, 0, 2, 1, 0x77, 0x00, 0, 2, 1, 0xFF}, 1},
        {"no end byte", {0x80, 0x90, 0xC0, 0xD0, 0x00, 0, 2, 1, 0x00, 0, 2}, 1},
    };
    for (const auto& c : cases) {
        cube_fixture cube;
        cube.stream = c.stream;
        if (model) heap_objects.task_kill(&model->task);
        make(cube);
        frame();
        frame();
        draw();
        EXPECT_EQ(all_drawn(layer).size(), c.drawn) << c.what;
    }
}

TEST_F(BattleModel, TheCachesAndCoordinatesAreFreedWithTheModel) {
    make({});
    frame();
    frame();
    draw();
    // The screen cache exists once the part has been drawn, so the model ends here with something
    // to free.
    ASSERT_NE(part()->screen, nullptr);
    model->task.set_state(&model->task, TASK_STATE_END);
    EXPECT_EQ(heap_objects.task_run(&model->task), nullptr) << "gone after its last frame";
    // The model no longer exists; TearDown must not kill it again.
    model = nullptr;
    EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MODEL, -1, -1), nullptr);
}

// A header whose part count would run its part records past the file makes no model, with a
// log line, and reads nothing past the file.
TEST_F(BattleModel, APartCountPastTheFileMakesNoModel) {
    // A negative count would slip past a check of the upper bound alone, 1000 is simply too many
    // for the file, and 0x7FFFFFFF overflows 32 bits when multiplied by a record's size.
    const int32_t counts[] = {-1, 1000, 0x7FFFFFFF};
    for (int32_t parts : counts) {
        std::vector<uint8_t> file = battle_cube_model_file({});
        uint32_t header;
        memcpy(&header, file.data(), 4); // entry 0's offset
        // The count is the second word of entry 0; everything else in the file stays as the
        // cube's.
        memcpy(&file[header + 4], &parts, 4);
        cdload_module.cdload_free(FILE_ID);
        battle_file_serve(FILE_ID, file);
        const std::string line = "battle: model 0x06A40000 has " + std::to_string(parts) + " parts past its file's end: no model";
        // Counts the lines before and after, so that each case must add exactly one of its own.
        const int32_t before = log_lines_with(line.c_str());
        EXPECT_EQ(battle_model_new(entry(0), entry(3), 0, &control), nullptr) << parts;
        EXPECT_EQ(log_lines_with(line.c_str()) - before, 1) << parts;
        EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MODEL, -1, -1), nullptr) << parts;
    }
}

TEST_F(BattleModel, TheTexturedCubesPicture) {
    cube_fixture cube;
    cube.textured = true;
    // Makes the model and draws it from an emptied VRAM, returning the hash and number of the
    // primitives. It does not use draw(), which sets the lights to zero and would leave the lit
    // faces dark.
    auto picture = [&]() {
        if (model) heap_objects.task_kill(&model->task);
        memset(gpu_vram, 0, sizeof gpu_vram);
        make(cube, false, 640);
        frame(); // uploads the texture
        frame();
        for (gfx_layer* l : {layer, outline}) l->clear_ot(l);
        GsWSMATRIX = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
        // One light from the viewer's side onto the -z face, half as much onto the others.
        GsLIGHTWSMATRIX = {{{0, 0, -4096}, {-2896, 0, 0}, {0, -2896, 0}}, 0, {0, 0, 0}};
        // The rows for red, green and blue are equal, so the lights are white and shading does not
        // change the texture's hue.
        const gte_matrix colours = {{{4096, 2048, 1024}, {4096, 2048, 1024}, {4096, 2048, 1024}}, 0, {0, 0, 0}};
        SetColorMatrix(&colours);
        SetBackColor(16, 16, 16);
        SetGeomOffset(0, 0);
        SetGeomScreen(SCREEN_H);
        layer->list_run(layer);
        // Takes and drops the hash gathered so far, so that the one returned covers only this
        // drawing.
        gpu_take_prim_hash(nullptr);
        uint32_t count = 0;
        layer->draw(layer);
        // The drawing has to be finished before its hash is taken and VRAM is read.
        DrawSync(0);
        return std::make_pair(gpu_take_prim_hash(&count), count);
    };
    auto first = picture();
    const std::string path = make_scratch_dir() + "/battle_cube.ppm";
    ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);
    auto second = picture();
    EXPECT_EQ(first, second) << "picture: " << path;
    EXPECT_GE(first.second, 3u) << "picture: " << path;
    // The texture is blue (0x7C00 with the low bits of each pixel's offset): the front face's
    // middle at (160 + 300 x 300 / 900, 120 + 300 x 300 / 900) = (260, 220) shows it, lit.
    uint16_t middle = gpu_vram[(layer->env.clip.y + 220) * GPU_VRAM_WIDTH + layer->env.clip.x + 260];
    // The mask keeps the five blue bits of a 15-bit pixel. The layer's clip position is added
    // because the screen lies at that place within VRAM.
    EXPECT_NE(middle & 0x7C00, 0) << "picture: " << path;
}

}} // namespace
