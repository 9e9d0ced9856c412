// The battle overlay's small services: the wave shapes, the interpolation, the glide and the
// timed sound on the battle clock, the shaded and dark quads, the point projection, the list
// cursor's marker in video memory and the menus' portrait window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_portrait_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009B4EC.h"
#include "src/fightstg/fightstg_8009E53C.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Powering on again in TearDown also covers a test that a failed ASSERT leaves early, before it
// has killed its tasks. The loops that create a task per case call battle_power_on themselves at
// the top of the case, since SetUp runs just once per test.
class BattleUtilities : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }
};

// Phases run from 0 to 4096, and both ends are checked because callers rely on hitting the
// amplitude or 0 exactly. The -1 rows fix the rounding: a fraction of -1 must truncate to 0, where
// an arithmetic right shift of the product would round down and give -1.
TEST_F(BattleUtilities, TheWaveShapes) {
    struct {
        const char* what;
        int32_t kind, phase, amplitude, value;
    } cases[] = {
        {"the fall starts at the amplitude", BATTLE_WAVE_FALL, 0, 1000, 1000},
        {"and ends at 0", BATTLE_WAVE_FALL, 4096, 1000, 0},
        {"the rise starts at 0", BATTLE_WAVE_RISE, 0, 1000, 0},
        {"and ends at the amplitude", BATTLE_WAVE_RISE, 4096, 1000, 1000},
        {"the arc starts at 0", BATTLE_WAVE_ARC, 0, 1000, 0},
        {"peaks halfway", BATTLE_WAVE_ARC, 2048, 1000, 1000},
        {"and comes back to 0", BATTLE_WAVE_ARC, 4096, 1000, 0},
        {"an unknown kind rises", 7, 4096, 1000, 1000},
        {"a negative amplitude", BATTLE_WAVE_RISE, 4096, -640, -640},
        {"amplitude -1 below a full sine divides toward zero", BATTLE_WAVE_RISE, 2048, -1, 0},
        {"amplitude -1 of the arc below its peak", BATTLE_WAVE_ARC, 1024, -1, 0},
        {"amplitude -1 at a full sine", BATTLE_WAVE_FALL, 0, -1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(battle_wave(c.kind, c.phase, c.amplitude), c.value) << c.what;
    EXPECT_EQ(battle_utility_funcs.battle_wave(BATTLE_WAVE_FALL, 0, 300), 300) << "the overlay's table offers it";
}

// Progress is a fraction of 4096. At 1024, a quarter of the way, the second component is 100 +
// (-200) / 4 = 50 and the third is -100 + 200 / 4 = -50, so rising, falling and negative
// components are covered in one call.
TEST_F(BattleUtilities, InterpolationOfThreeComponents) {
    const int16_t from[3] = {0, 100, -100};
    const int16_t to[3] = {4096, -100, 100};
    struct {
        int32_t progress;
        int16_t out[3];
    } cases[] = {{0, {0, 100, -100}}, {1024, {1024, 50, -50}}, {2048, {2048, 0, 0}}, {4096, {4096, -100, 100}}};
    for (const auto& c : cases) {
        int16_t out[3] = {};
        battle_utility_funcs.battle_camera_interp(from, to, c.progress, out);
        EXPECT_EQ(std::vector<int16_t>(out, out + 3), std::vector<int16_t>(c.out, c.out + 3)) << c.progress;
    }
}

// The object the glide moves. It lives outside the task, so its position can still be read after
// the task has ended and its memory is gone; each case clears it so that the glide starts from 0,
// 0, 0.
battle_model_control glide_object;

// Advance per frame is speed times battle_frame_step, out of 4096. With 1024 and one step, x goes
// to 400 / 4 = 100, then 200, and the third frame lands on 400 instead of showing 300. With 1500
// the first frame gives 400 * 1500 / 4096 = 146, and the second lands, because two advances make
// 3000 and a third would pass 4096.
TEST_F(BattleUtilities, TheGlideStepsOnTheBattleClock) {
    struct {
        const char* what;
        int32_t speed, step;
        std::vector<int16_t> x; // the object's x after each frame
        int32_t ended_after;    // frames; 0: still gliding after them all
    } cases[] = {
        {"a glide of four steps: the first frame is one step on, the third lands", 1024, 1, {100, 200, 400}, 3},
        {"double speed takes two steps a frame", 512, 2, {100, 200, 400}, 3},
        {"a speed of 4096 lands at once", 4096, 1, {400}, 1},
        {"a speed above 4095 lands at once", 5000, 1, {400}, 1},
        {"an uneven speed lands exactly on the target", 1500, 1, {146, 400}, 2},
        {"a paused clock holds the object", 1024, 0, {0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        glide_object = {};
        // The third argument of task_create asks for extra bytes behind the task structure; the
        // glide needs none, while the portrait view further down uses them for its child places.
        auto* glide = (battle_glide*)task_create(battle_glide_task, (int32_t)sizeof(battle_glide), 0);
        glide->object = &glide_object;
        const int16_t to[3] = {400, -800, 1200};
        std::memcpy(glide->to, to, sizeof to);
        glide->speed = c.speed;
        // Set by hand in place of a running battle clock: 0 stands for a paused clock, 2 for
        // double speed.
        battle_frame_step = c.step;
        std::vector<int16_t> xs;
        task_object* task = &glide->task;
        int32_t ended = 0;
        for (size_t n = 0; n < c.x.size(); n++) {
            ASSERT_NE(task, nullptr) << c.what << ": ended early";
            // task_run returns the task to go on with, or null once it has ended, so the result
            // must replace the old pointer before anything reads it.
            task = heap_objects.task_run(task);
            xs.push_back(glide_object.position[0]);
            // A task can finish in two ways, by coming back as null or by being left in
            // TASK_STATE_END for a later run, and either counts as the landing frame. The first
            // such frame is kept.
            if (!ended && (!task || task->state == TASK_STATE_END)) ended = (int32_t)n + 1;
        }
        EXPECT_EQ(xs, c.x) << c.what;
        EXPECT_EQ(ended, c.ended_after) << c.what;
        // x is already covered by the list of positions; y and z are checked at the landing to
        // show that the three components arrive together and that a negative target works.
        if (c.ended_after) {
            EXPECT_EQ(glide_object.position[1], -800) << c.what << ": on the target";
            EXPECT_EQ(glide_object.position[2], 1200) << c.what;
        }
        // Frees the task that is still gliding under the paused clock, or one that waits in its
        // end state.
        if (task) heap_objects.task_kill(task);
    }
}

// One recorded call of the sound module's stop entry. The defaulted comparison lets a whole vector
// of calls be compared at once, which checks the arguments and the number of calls together.
struct stop_call {
    uint32_t id;
    int32_t voice;
    bool operator==(const stop_call&) const = default;
};
std::vector<stop_call> stops;
// Takes the place of sound_module.sound_stop. Since that entry is a plain function pointer, the
// record has to go to a global, which each case clears before it creates its timer.
void record_stop(uint32_t id, int32_t voice) { stops.push_back({id, voice}); }

// The steps left are reduced by battle_frame_step each frame and the sound stops once none remain.
// Three steps at two a frame leave 1 after the first frame and are used up in the second, so an
// overshoot counts as done. With a step of 0 the timer stays alive for the ten frames tried.
TEST_F(BattleUtilities, ATimedSoundStopsAfterItsStepsButNeverWhilePaused) {
    struct {
        const char* what;
        int32_t remaining, step;
        int32_t stops_in_frame; // 0: not within ten frames
    } cases[] = {
        {"three steps at one a frame", 3, 1, 3},
        {"double speed", 3, 2, 2},
        {"no time left stops on the first frame", 0, 1, 1},
        {"paused", 3, 0, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        sound_module.sound_stop = record_stop;
        stops.clear();
        auto* timer = (battle_sound_timer*)task_create(battle_sound_timer_task, (int32_t)sizeof(battle_sound_timer), 0);
        timer->sound = 0x80042B42;
        timer->handle = 7;
        timer->remaining = c.remaining;
        battle_frame_step = c.step;
        task_object* task = &timer->task;
        int32_t stopped = 0;
        // The loop leaves early when the task ends, and ten frames is the limit that lets the
        // paused case finish.
        for (int32_t n = 1; n <= 10 && task; n++) {
            task = heap_objects.task_run(task);
            if (!stopped && !stops.empty()) stopped = n;
        }
        EXPECT_EQ(stopped, c.stops_in_frame) << c.what;
        if (c.stops_in_frame) {
            // Comparing with a list of one call also fails if the timer stops the sound a second
            // time, which a check of the first entry alone would miss.
            EXPECT_EQ(stops, (std::vector<stop_call>{{0x80042B42, 7}})) << c.what << ": stopped once, by its handle";
            EXPECT_EQ(task, nullptr) << c.what << ": and ended";
        } else {
            ASSERT_NE(task, nullptr) << c.what;
            heap_objects.task_kill(task);
        }
    }
}

enum : int32_t { QUAD_LAYER = 4100 };

// Corners are x, y pairs packed with y in the upper half: 10, 20 becomes 0x0014000A. The command
// byte 0x38 or 0x3A replaces the top byte of the first colour, while the top byte of the last
// colour, 0xFF, goes through unchanged. A quad is eight words plus its link word, 36 bytes; the
// dark form adds a one-word mode packet with its own link, 8 more, for 44.
TEST_F(BattleUtilities, QuadsGoToTheFirstEntryOfTheLayer) {
    wfightmn_screen_build();
    const int16_t corners[8] = {10, 20, 110, 20, 10, 60, 110, 60};
    const uint32_t colours[4] = {0x00112233, 0x00445566, 0x00778899, 0xFFAABBCC};
    struct {
        const char* what;
        bool dark;
        int32_t depth;
        uint32_t bytes;
        std::vector<std::vector<uint32_t>> packets;
    } cases[] = {
        {"shaded",
         false,
         0,
         36,
         {{0x38112233, 0x0014000A, 0x00445566, 0x0014006E, 0x00778899, 0x003C000A, 0xFFAABBCC, 0x003C006E}}},
        {"the depth picks no entry",
         false,
         4000,
         36,
         {{0x38112233, 0x0014000A, 0x00445566, 0x0014006E, 0x00778899, 0x003C000A, 0xFFAABBCC, 0x003C006E}}},
        {"dark: the subtracting mode first, then the semi-transparent quad",
         true,
         100,
         44,
         {{0xE1000245},
          {0x3A112233, 0x0014000A, 0x00445566, 0x0014006E, 0x00778899, 0x003C000A, 0xFFAABBCC, 0x003C006E}}},
    };
    for (const auto& c : cases) {
        gfx_layer* layer = gfx_module.gfx_find_layer(QUAD_LAYER);
        ASSERT_NE(layer, nullptr);
        // Empties the ordering table so that the packets linked by the previous case aren't
        // counted again.
        layer->clear_ot(layer);
        // The packet pointer is sampled before drawing, so the difference afterwards is the memory
        // taken, link words included; the packet lists below leave the link words out.
        uint8_t* start = gfx_module.gfx_packet_ptr();
        if (c.dark) battle_clock_funcs.battle_draw_dark_quad(QUAD_LAYER, c.depth, corners, colours);
        else battle_clock_funcs.battle_draw_shaded_quad(QUAD_LAYER, c.depth, corners, colours);
        EXPECT_EQ((uint32_t)(gfx_module.gfx_packet_ptr() - start), c.bytes) << c.what;
        EXPECT_EQ(linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length), c.packets)
            << c.what;
        // Drawn without clearing the table first, so the walk must now find both sets, hence twice
        // the packet count. The last argument selects the form: 0 for shaded, 5 for dark.
        battle_draw_quad(QUAD_LAYER, c.depth, corners, colours, c.dark ? 5 : 0);
        EXPECT_EQ(linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length).size(),
                  2 * c.packets.size())
            << c.what << ": the common form draws the same in front";
    }
}

// In the moved view the point becomes 412 + 100, -128, 1400 + 5000 = 512, -128, 6400. With the
// screen distance of 400, x is 160 + 512 * 400 / 6400 = 192 and y is 120 - 8 = 112. The depth is
// 6400 / 4 = 1600, shifted right by 4 for the 12-bit layer (100) and by 8 for the 8-bit one (6); a
// 1-bit layer leaves 0.
TEST_F(BattleUtilities, AProjectedPointsDepthFollowsTheLayersTableSize) {
    wfightmn_screen_build();
    SetGeomOffset(160, 120);
    SetGeomScreen(400);
    // A quarter turn about y: the view's x is the point's z and its depth is minus the point's x.
    // So -6400, 256, 1024 becomes 1024, 256, 6400, which lands at 160 + 64 = 224 and 120 + 16 =
    // 136 with depth 100.
    const gte_matrix turn_quarter = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}, 0, {0, 0, 0}};
    const gte_matrix moved = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {100, 0, 5000}};
    struct {
        const char* what;
        gte_matrix view;
        int32_t layer;
        int16_t point[3];
        int16_t out[3];
    } cases[] = {
        {"through the view's translation, 12-bit layer: SZ / 64", moved, 4100, {412, -128, 1400}, {192, 112, 100}},
        {"an 8-bit layer: (SZ / 4) >> 8", moved, 4098, {412, -128, 1400}, {192, 112, 6}},
        {"a 1-bit layer", moved, 4096, {412, -128, 1400}, {192, 112, 0}},
        {"through the view's rotation", turn_quarter, 4100, {-6400, 256, 1024}, {224, 136, 100}},
    };
    for (const auto& c : cases) {
        // The projection takes the view from this global matrix, not from an argument, so it has
        // to be set before the call.
        GsWSMATRIX = c.view;
        int16_t out[3] = {};
        battle_clock_funcs.battle_project_point(gfx_module.gfx_find_layer(c.layer), c.point, out);
        EXPECT_EQ(std::vector<int16_t>(out, out + 3), std::vector<int16_t>(c.out, c.out + 3)) << c.what;
    }
}

// The marker's pieces in video memory: frame f at (12 f, 244) filled with 0x100 + f, and the
// blank piece at (144, 244) with 0x1FF.
void marker_pieces() {
    // Clearing the whole of video memory first makes 0 mean "not written", which the check just
    // right of the marker depends on.
    std::memset(gpu_vram, 0, sizeof gpu_vram);
    for (int32_t f = 0; f <= 12; f++)
        for (int32_t y = 0; y < 12; y++)
            for (int32_t x = 0; x < 12; x++)
                gpu_vram[(244 + y) * GPU_VRAM_WIDTH + 12 * f + x] = (uint16_t)(f == 12 ? 0x1FF : 0x100 + f);
}

// Coordinates are in 16-bit pixels across the whole of video memory, so the second buffer is
// reached by adding 256 to y.
uint16_t vram_at(int32_t x, int32_t y) { return gpu_vram[y * GPU_VRAM_WIDTH + x]; }

// The hook first advances the frame, wrapping from 11 to 0, and then copies that new frame, so the
// picture found is next_frame and not frame. Rows start at y 100 and are 16 apart: moving from row
// 0 to row 2 blanks the square at y 100 and draws at y 132, in both buffers.
TEST_F(BattleUtilities, TheBarHookCopiesTheMarkerIntoBothBuffers) {
    const battle_cursor_layout layout = {4, 20, 100, 16, BATTLE_CURSOR_NO_ICONS, 0, 0, 0};
    struct {
        const char* what;
        int32_t frame, previous_row, row;
        int32_t next_frame;
        bool blanked;
    } cases[] = {
        {"the same row: only the marker's next frame", 0, 1, 1, 1, false},
        {"the frame counts to 11", 10, 2, 2, 11, false},
        {"then starts again at 0", 11, 0, 0, 0, false},
        {"a new row blanks the old place", 4, 0, 2, 5, true},
        {"moving up", 7, 3, 1, 8, true},
    };
    for (const auto& c : cases) {
        battle_power_on();
        marker_pieces();
        battle_cursor* cursor = battle_cursor_new(&layout);
        // Written after battle_cursor_new, so that the case's values replace whatever the new
        // cursor starts with.
        cursor->bar_frame = c.frame;
        cursor->previous_row = c.previous_row;
        cursor->row = c.row;
        // The hook takes its argument as a 32-bit integer, so the cursor's pointer is converted
        // with PTR_TO_S32.
        battle_cursor_bar_hook((int32_t)PTR_TO_S32(cursor));
        EXPECT_EQ(cursor->bar_frame, c.next_frame) << c.what;
        EXPECT_EQ(cursor->previous_row, c.row) << c.what;
        int32_t y = 100 + 16 * c.row;
        // The two display buffers lie one above the other in video memory, 256 lines apart. The
        // opposite corners of the square, 20 and 31 across, are checked, and then the first column
        // beyond it.
        for (int32_t buffer : {0, 256}) {
            EXPECT_EQ(vram_at(20, y + buffer), 0x100 + c.next_frame) << c.what << ", buffer at " << buffer;
            EXPECT_EQ(vram_at(31, y + 11 + buffer), 0x100 + c.next_frame) << c.what << ": all 12 x 12";
            EXPECT_EQ(vram_at(32, y + buffer), 0) << c.what << ": no wider";
            int32_t old = 100 + 16 * c.previous_row + buffer;
            if (c.row != c.previous_row) {
                // A point inside the old 12 x 12 square must hold the blank piece's fill, 0x1FF,
                // which none of the animation frames use (they end at 0x10B).
                EXPECT_EQ(vram_at(25, old + 5), c.blanked ? 0x1FF : 0) << c.what;
            }
        }
        heap_objects.task_kill(&cursor->task);
    }
}

enum : int32_t { PORTRAIT_LAYER = 4105, FIGHTER = 383 };

// The menus' files and layers, a scene whose party model is of FIGHTER, and a portrait view;
// → the view.
battle_portrait_view* portrait_with_scene(bool scene) {
    battle_menu_files();
    battle_file_serve(460, fighter_data_file(0x1000, {{FIGHTER, 0, 3}}, 1, 0));
    if (scene) {
        battle_scene_new();
        battle_scene_add(0, FIGHTER, 1);
    }
    // The extra bytes reserve BATTLE_PORTRAIT_PLACES child places behind the view; the cameras are
    // kept there, and portrait_place reads them.
    return (battle_portrait_view*)task_create(battle_portrait_view_task, (int32_t)sizeof(battle_portrait_view),
                                              BATTLE_PORTRAIT_PLACES * (int32_t)TASK_PLACE_SIZE);
}

// Returns a reference to the slot itself, so every call sees its present content, including null
// after a camera has ended.
task_object*& portrait_place(battle_portrait_view* view, int32_t n) { return place(&view->task, n); }

// The first run sets up the layer, the second finds the model, switches on its second pass and
// creates a camera. The window is 100 x 60 at 208, 76, so its centre, the drawing offset, is 208 +
// 50 = 258 and 76 + 30 = 106.
TEST_F(BattleUtilities, ThePortraitWindowShowsThePartyModelThroughItsOwnCamera) {
    battle_portrait_view* view = portrait_with_scene(true);
    task_object* task = &view->task;
    heap_objects.task_run(task);
    gfx_layer* layer = gfx_module.gfx_find_layer(PORTRAIT_LAYER);
    ASSERT_NE(layer, nullptr) << "the first frame adds the window's layer";
    EXPECT_EQ(view->layer, layer);
    EXPECT_EQ(layer->cls, 12);
    EXPECT_EQ(layer->env.ofs[0], 258) << "drawn around the window's centre";
    EXPECT_EQ(layer->env.ofs[1], 106);
    EXPECT_EQ(layer->env.clip.x, 208) << "clipped to the window's rectangle";
    EXPECT_EQ(layer->env.clip.y, 76);
    EXPECT_EQ(layer->env.clip.w, 100);
    EXPECT_EQ(layer->env.clip.h, 60);
    EXPECT_EQ(layer->list_capacity, 50);
    battle_model_control* model = battle_scene_find(0);
    ASSERT_NE(model, nullptr);
    // Set by hand between the two runs, before the camera exists; the camera is then expected to
    // carry this fighter.
    model->attachment = FIGHTER;
    heap_objects.task_run(task);
    EXPECT_EQ(model->pass_b.on, 1) << "the party model is drawn a second time";
    EXPECT_EQ(model->pass_b.layer, PORTRAIT_LAYER);
    EXPECT_EQ(model->pass_b.style, 0) << "textured";
    auto* camera = (battle_portrait_camera*)portrait_place(view, 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->task.main_fn, battle_portrait_camera_task);
    EXPECT_EQ(camera->fighter, FIGHTER);
    EXPECT_EQ(camera->viewport, model);
    EXPECT_EQ(portrait_place(view, 1), nullptr);
    heap_objects.task_run(task);
    EXPECT_EQ(portrait_place(view, 0), &camera->task) << "one camera while the sub-state stays";

    // The two places take turns: a new camera goes into the free one and the one it replaces is
    // gone by the end of the same run. Three turns show that the switch works in both directions.
    struct {
        int32_t new_place, old_place;
    } turns[] = {{1, 0}, {0, 1}, {1, 0}};
    for (const auto& t : turns) {
        task_object* old = portrait_place(view, t.old_place);
        ASSERT_NE(old, nullptr);
        // Going back to sub-state 0 is what asks for a new camera; while the sub-state stays at 1,
        // the view keeps the one it has.
        task->set_substate(task, 0);
        heap_objects.task_run(task);
        ASSERT_NE(portrait_place(view, t.new_place), nullptr) << "a fresh camera in place " << t.new_place;
        // Just the addresses are compared. The old camera has ended by now, so old must not be
        // dereferenced.
        EXPECT_NE(portrait_place(view, t.new_place), old);
        EXPECT_EQ(portrait_place(view, t.old_place), nullptr) << "the camera it replaces has ended";
    }

    // The end state does its clean-up when the task next runs, so one more run is needed before
    // the checks. The model belongs to the scene and can still be read afterwards.
    task->set_state(task, TASK_STATE_END);
    heap_objects.task_run(task);
    EXPECT_EQ(model->pass_b.on, 0) << "the view's end switches the second pass off";
    EXPECT_EQ(gfx_module.gfx_find_layer(PORTRAIT_LAYER), nullptr) << "and removes the layer";
}

// A missing scene is not an error: the view stays in state 1, sub-state 0, creates no camera and
// goes on in the first frame after the scene appears.
TEST_F(BattleUtilities, ThePortraitWaitsForTheScene) {
    battle_portrait_view* view = portrait_with_scene(false);
    task_object* task = &view->task;
    for (int32_t n = 0; n < 3; n++) heap_objects.task_run(task);
    EXPECT_EQ(task->state, 1);
    EXPECT_EQ(task->substate, 0) << "no scene yet: tried again each frame";
    EXPECT_EQ(portrait_place(view, 0), nullptr);
    battle_scene_new();
    battle_scene_add(0, FIGHTER, 1);
    heap_objects.task_run(task);
    EXPECT_EQ(task->substate, 1);
    EXPECT_NE(portrait_place(view, 0), nullptr);
    heap_objects.task_kill(task);
}

// The opening sweep run for frames frames of ticks each; → its task (null once ended).
task_object* run_opening(task_object* task, int32_t frames, int32_t ticks = 1) {
    for (int32_t n = 0; n < frames && task; n++) {
        gfx_module.frame_ticks = ticks;
        task = heap_objects.task_run(task);
    }
    return task;
}

// The fixture writes a mark into each view's projection field, so reading the camera's projection
// tells which view was chosen.
enum : int32_t { STANDARD_VIEW = PARTY_VIEW_MARK + 3 }; // the enemy calls for party view 3

// What the opening sweep steers: a scene with a party and an enemy fighter whose views are marked
// (the enemy calling for the party's view 3) and the battle camera, which the sweep steers but
// which does not run; → the camera.
battle_camera* opening_stage() {
    std::vector<uint8_t> file = battle_fighters_serve({383, 500});
    for (uint32_t n = 0; n < 2; n++) fighter_views_put(file.data() + fighter_data_record_offset(file, false, n), 4);
    // The first served copy has no marks. It is freed and the fighter cache is invalidated, so
    // that the scene built below loads the marked copy and not the earlier one.
    cdload_module.cdload_free(460);
    battle_fighter_cache.id = -1;
    battle_file_serve(460, file);
    battle_scene_new();
    battle_scene_add(0, 383, 1);
    battle_scene_add(16, 500, 1);
    return (battle_camera*)battle_camera_new(0x1001);
}

// The low two bits of the random number pick the script, with 3 sharing script 0: 7 gives 3 and so
// script 0, 5 gives script 1. Length is counted in ticks, so 66 ticks at two a frame last 33
// frames and 64 at four last 16.
TEST_F(BattleUtilities, TheOpeningSweepPicksItsScriptAndRunsItsTicks) {
    struct {
        uint16_t random;
        int16_t script;
        int32_t ticks, frame_ticks;
        int32_t first_projection; // of the view the first frame sets
    } cases[] = {
        {0, 0, 66, 1, STANDARD_VIEW},
        {3, 0, 66, 1, STANDARD_VIEW},
        {7, 0, 66, 2, STANDARD_VIEW},
        {1, 1, 64, 1, ENEMY_VIEW_MARK + 0},
        {5, 1, 64, 4, ENEMY_VIEW_MARK + 0},
        {2, 2, 64, 1, PARTY_VIEW_MARK + 8},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_random_table({c.random});
        battle_camera* camera = opening_stage();
        task_object* task = run_opening(battle_effect3_new(), 1, c.frame_ticks);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(((battle_opening_camera*)task)->script, c.script) << c.random;
        EXPECT_EQ(camera->task.state, 2) << c.random << ": the camera was called";
        EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << c.random << ": set, not glided";
        EXPECT_EQ(camera->current.projection, c.first_projection) << c.random;
        int32_t frames = 1;
        // The limit of 200 frames keeps a sweep that never finishes from hanging the test; the
        // longest script needs far fewer.
        while (task && task->state == 1 && frames < 200) {
            task = run_opening(task, 1, c.frame_ticks);
            frames++;
        }
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->state, TASK_STATE_END) << c.random;
        // The first frame was already run before the loop, hence the subtraction of one.
        EXPECT_EQ(frames - 1, c.ticks / c.frame_ticks) << c.random << ": frames of its script";
        // Wipes the state and view left by the script, so the checks below pass only if the
        // sweep's last run calls the camera again.
        camera->task.state = 1;
        camera->current = {};
        task = run_opening(task, 1);
        EXPECT_EQ(task, nullptr);
        EXPECT_EQ(camera->task.state, 2) << c.random << ": the battle goes on from the standard view";
        EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << c.random;
        EXPECT_EQ(camera->current.projection, STANDARD_VIEW) << c.random;
    }
}

// The swing shrinks evenly over 64 frames. In frame n, ry is 32 * (65 - n), so 2048, 2016 and
// finally 32, and rx is -341 * (65 - n) / 64 cut toward zero: frame 2 gives -335 and frame 64
// gives -5. Frame 65 reaches the standard view's 0.
TEST_F(BattleUtilities, TheOrbitSwingsBackOntoTheStandardView) {
    battle_random_table({0});
    battle_camera* camera = opening_stage();
    // With the battle clock paused the sweep must still move, which shows that it doesn't depend
    // on battle_frame_step.
    battle_clock_set_mode(BATTLE_CLOCK_PAUSED);
    struct {
        int32_t frame;
        int16_t rx, ry; // the standard view's angles are 0
    } cases[] = {{1, -341, 2048}, {2, -335, 2016}, {64, -5, 32}};
    task_object* task = battle_effect3_new();
    int32_t frame = 0;
    for (const auto& c : cases) {
        // Runs just the frames between this checkpoint and the last one: 1, then 1, then 62.
        task = run_opening(task, c.frame - frame);
        frame = c.frame;
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << c.frame;
        EXPECT_EQ(camera->current.projection, STANDARD_VIEW) << c.frame;
        EXPECT_EQ(camera->current.rx, c.rx) << c.frame;
        EXPECT_EQ(camera->current.ry, c.ry) << c.frame;
    }
    camera->task.state = 1;
    task = run_opening(task, 1);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(camera->task.state, 2) << "entry 1 sets the standard view";
    EXPECT_EQ(camera->current.projection, STANDARD_VIEW);
    EXPECT_EQ(camera->current.rx, 0);
    EXPECT_EQ(camera->current.ry, 0);
    EXPECT_EQ(task->substate, 0) << "and waits";
    heap_objects.task_kill(task);
}

// Random number 1 picks script 1, whose second entry has begun by frame 33. Progress is still 0
// because the test runs the sweep's task and not the camera's. The speed is 0x100000 / 32 = 32768,
// so 32 steps cover the full range.
TEST_F(BattleUtilities, TheSecondEntryGlidesToTheStandardViewOverItsFrames) {
    battle_random_table({1});
    battle_camera* camera = opening_stage();
    task_object* task = run_opening(battle_effect3_new(), 33);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(camera->progress, 0) << "a glide";
    EXPECT_EQ(camera->speed, 0x100000 / 32) << "over 32 frames";
    EXPECT_EQ(camera->target.projection, STANDARD_VIEW);
    heap_objects.task_kill(task);
}

}} // namespace
