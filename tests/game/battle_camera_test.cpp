// The battle camera and the portrait camera: the views that the fighters' records carry, the
// jump and the glide with their frames of application, a side without a fighter, the camera's
// end, and the portrait's view by the model's idle pose.
#include <gtest/gtest.h>

#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/psyq/libgs.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_portrait_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace { namespace QLM_UNIT {

// Checks the battle camera and the portrait camera against views written by hand into file 460.
// fighters serves that file and, unless told not to, makes a scene with both models; new_camera
// makes the camera and runs it to rest, state 1; frame runs it once and tells from the layer
// whether a view was applied. The view functions fill one shared global record and put the camera
// in state 2, from which the next frames apply it. TearDown kills what camera and scene_task still
// point to, so a test that kills one of them must clear the pointer.
enum : int32_t { LAYER = 0x1001, PARTY_SPECIES = 383, ENEMY_SPECIES = 500 };

// Writes a 16-bit value with the low byte first: 300 becomes 0x2C, 0x01. A negative value keeps
// its two's complement bytes, so -16 becomes 0xF0, 0xFF.
void put(std::vector<uint8_t>& file, uint32_t at, int32_t v) {
    file[at] = (uint8_t)v;
    file[at + 1] = (uint8_t)(v >> 8);
}

class BattleCamera : public ::testing::Test {
protected:
    // The shared view is a global that outlives a test, so it is cleared here along with the
    // layers being made anew.
    void SetUp() override {
        battle_power_on();
        vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 4, LAYER);
        portrait = gfx_module.gfx_add_layer(&screen, 4, BATTLE_PORTRAIT_LAYER);
        gfx_module.frame_ticks = 1;
        battle_camera_shared_view = {};
    }
    void TearDown() override {
        if (camera) heap_objects.task_kill(&camera->task);
        if (scene_task) heap_objects.task_kill(scene_task);
        battle_power_on();
    }
    // File 460 with the party's and the enemy's records as given (byte offset, i16 value).
    void fighters(const std::vector<std::pair<uint32_t, int32_t>>& party,
                  const std::vector<std::pair<uint32_t, int32_t>>& enemy, bool scene = true) {
        // The served file is used as a template: its bytes are patched at the records of fighter
        // 0, the party, and fighter 1, the enemy, and then served again in its place.
        std::vector<uint8_t> file = battle_fighters_serve({PARTY_SPECIES, ENEMY_SPECIES});
        for (const auto& [at, v] : party) put(file, fighter_data_record_offset(file, false, 0) + at, v);
        for (const auto& [at, v] : enemy) put(file, fighter_data_record_offset(file, false, 1) + at, v);
        // Both the loaded file and the fighter cache have to be dropped, or a later case would go
        // on reading the records of the case before.
        cdload_module.cdload_free(460);
        battle_fighter_cache.id = -1;
        battle_file_serve(460, file);
        if (scene_task) heap_objects.task_kill(scene_task);
        scene_task = nullptr;
        // Leaves scene_task null, for the test that wants a scene without models.
        if (!scene) return;
        scene_task = battle_scene_new();
        battle_scene_add(BATTLE_SIDE_PARTY, PARTY_SPECIES, 1);
        battle_scene_add(BATTLE_SIDE_ENEMY, ENEMY_SPECIES, 1);
    }
    battle_camera* new_camera() {
        // Replaces the pointer without killing a former camera, so loops kill theirs and clear it
        // at the end of each pass.
        camera = (battle_camera*)battle_camera_new(LAYER);
        heap_objects.task_run(&camera->task); // state 0: at rest
        return camera;
    }
    // One frame of the camera; → whether it handed a view to its layer (the projection is marked
    // before the frame).
    bool frame(int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        // Neither mark survives an application: the camera writes its own projection and sets
        // view_saved. A frame at rest leaves -1 and 0.
        layer->projection = -1;
        layer->view_saved = 0;
        heap_objects.task_run(&camera->task);
        return layer->view_saved == 1;
    }

    gfx_layer* layer = nullptr;
    gfx_layer* portrait = nullptr;
    task_object* scene_task = nullptr;
    battle_camera* camera = nullptr;
};

// Just vpx, vrx and projection depend on the arguments. Two views made here therefore differ in
// those three parts, and a glide between them leaves the others still.
battle_view view_with(int32_t x, int32_t projection) {
    battle_view v = {};
    v.vpx = x, v.vpy = -100, v.vpz = -2000;
    v.vrx = x / 2, v.vry = 50, v.vrz = 0;
    v.tx = 10, v.ty = 20, v.tz = 30;
    v.rx = 40, v.ry = 50, v.rz = 60;
    v.projection = projection;
    return v;
}

// The offsets follow from the view number n. An enemy record has the position at 26 + 6n, the
// reference point at 44 + 6n and the projection at 62 + 2n; a party record has them at 26 + 6n, 98
// + 6n and 170 + 2n. Party view 11 is thus read at 92, 164 and 192. x is taken as it is, while y
// and z change sign, so the -16 at 48 becomes 16.
TEST_F(BattleCamera, AFightersViewsAreReadFromItsRecordWithYAndZNegated) {
    struct {
        const char* what;
        int32_t side, n;
        std::vector<std::pair<uint32_t, int32_t>> party, enemy;
        battle_view want; // vp, vr, t, r, twist, projection
    } cases[] = {
        {"enemy view 0", 16, 0, {}, {{26, 11}, {28, 12}, {30, 13}, {44, 14}, {46, 15}, {48, -16}, {62, 300}},
         {11, -12, -13, 14, -15, 16, 0, 0, 0, 0, 0, 0, 0, 300}},
        {"enemy view 2", 16, 2, {}, {{38, 21}, {40, 22}, {42, 23}, {56, 24}, {58, 25}, {60, 26}, {66, 400}},
         {21, -22, -23, 24, -25, -26, 0, 0, 0, 0, 0, 0, 0, 400}},
        {"party view 0", 0, 0, {{26, 31}, {28, 32}, {30, 33}, {98, 34}, {100, 35}, {102, 36}, {170, 500}}, {},
         {31, -32, -33, 34, -35, -36, 0, 0, 0, 0, 0, 0, 0, 500}},
        {"party view 11", 0, 11, {{92, -41}, {94, 42}, {96, 43}, {164, 44}, {166, 45}, {168, 46}, {192, 600}}, {},
         {-41, -42, -43, 44, -45, -46, 0, 0, 0, 0, 0, 0, 0, 600}},
        {"side 17 reads the enemy's columns", 17, 1, {}, {{32, 1}, {34, 2}, {36, 3}, {50, 4}, {52, 5}, {54, 6}, {64, 7}},
         {1, -2, -3, 4, -5, -6, 0, 0, 0, 0, 0, 0, 0, 7}},
    };
    for (const auto& c : cases) {
        fighters(c.party, c.enemy);
        // The model is found under its new key 17, yet the offsets stay those of an enemy record:
        // view 1 at 32, 50 and 64. fighters makes a new scene for each case, so the key does not
        // carry over.
        if (c.side == 17) battle_scene_rekey(BATTLE_SIDE_ENEMY, 17);
        // A field that the function failed to write would keep a value from here and fail one of
        // the comparisons below.
        battle_camera_shared_view = view_with(999, 999); // every field is written
        new_camera();
        battle_view* v = battle_camera_fighter_view(&camera->task, c.side, c.n);
        EXPECT_EQ(v, &battle_camera_shared_view) << c.what << ": the one shared record";
        EXPECT_EQ(std::vector<int32_t>({v->vpx, v->vpy, v->vpz, v->vrx, v->vry, v->vrz, v->projection}),
                  std::vector<int32_t>({c.want.vpx, c.want.vpy, c.want.vpz, c.want.vrx, c.want.vry, c.want.vrz,
                                        c.want.projection}))
            << c.what;
        EXPECT_EQ(std::vector<int32_t>({v->tx, v->ty, v->tz, v->rx, v->ry, v->rz, v->twist}),
                  std::vector<int32_t>(7, 0))
            << c.what << ": no translation, angles or twist";
        EXPECT_EQ(camera->task.state, 2) << c.what << ": the camera applies it next";
        heap_objects.task_kill(&camera->task);
        camera = nullptr;
    }
}

TEST_F(BattleCamera, TheEnemysViewIsThePartyViewItCallsFor) {
    // Byte 68 of the enemy's record counts the party's views from 1, so 5 means view 4: position
    // at 26 + 24 = 50, reference point at 98 + 24 = 122, projection at 178. The 888 belongs to
    // view 5 and would show up if the 5 were used without subtracting one.
    fighters({{26 + 6 * 4, 7}, {98 + 6 * 4, 8}, {170 + 2 * 4, 777}, {170 + 2 * 5, 888}}, {{68, 5}});
    new_camera();
    battle_view* v = battle_camera_enemy_view(&camera->task);
    EXPECT_EQ(v->projection, 777) << "byte 68 holds 5: the party's view 4";
    EXPECT_EQ(v->vpx, 7);
    EXPECT_EQ(v->vrx, 8);
}

// The file does hold records for both sides, but the scene has no models. Both calls must then
// return the shared record as it was and leave the camera at rest.
TEST_F(BattleCamera, ASideWithoutAFighterLeavesTheSharedViewAndTheCamera) {
    fighters({{170, 500}}, {{68, 1}}, false);
    new_camera();
    battle_camera_shared_view = view_with(5, 6);
    scene_task = battle_scene_new(); // no models
    EXPECT_EQ(battle_camera_fighter_view(&camera->task, 0, 0)->vpx, 5);
    EXPECT_EQ(battle_camera_enemy_view(&camera->task)->projection, 6);
    EXPECT_EQ(battle_camera_shared_view.vpz, -2000) << "unchanged";
    EXPECT_EQ(camera->task.state, 1) << "no method called";
    EXPECT_FALSE(frame()) << "nothing applied";
}

// A view is taken only if it lies wholly inside the party's record. View 12 has its projection at
// 170 + 24 = 194 and ends at 196, the size of the record; view 13 would need bytes 196 and 197. A
// 72-byte record ends before the projection of view 0 at 170.
TEST_F(BattleCamera, AViewTheRecordDoesNotHoldLeavesTheSharedViewAndTheCamera) {
    struct {
        const char* what;
        int32_t calls;    // byte 68 of the enemy's record
        bool party_short; // the party fighter's record is of the 72-byte table
        bool fits;
    } cases[] = {
        {"byte 68 holds 13: view 12 ends at the record's end", 13, false, true},
        {"byte 68 holds 14: view 13 would end past the 196 bytes", 14, false, false},
        {"byte 68 holds 0: no view", 0, false, false},
        {"byte 68 holds -3", -3, false, false},
        {"a 72-byte party record holds no view 0", 1, true, false},
    };
    for (const auto& c : cases) {
        // With the short record the party fighter goes into the other table, so the enemy is alone
        // in the first one and has number 0 there instead of 1.
        uint8_t party_kind = c.party_short ? 58 : 0, enemy_number = c.party_short ? 0 : 1;
        std::vector<uint8_t> file =
            fighter_data_file(0x10000, {{PARTY_SPECIES, 0, party_kind}, {ENEMY_SPECIES, enemy_number, 0}},
                              c.party_short ? 1 : 2, c.party_short ? 1 : 0);
        put(file, fighter_data_record_offset(file, false, enemy_number) + 68, c.calls);
        // The projection of view 12, the last two bytes of the record. It is skipped for the short
        // case, whose party record is not in this table.
        if (!c.party_short) put(file, fighter_data_record_offset(file, false, 0) + 194, 321);
        cdload_module.cdload_free(460);
        battle_fighter_cache.id = -1;
        battle_file_serve(460, file);
        if (scene_task) heap_objects.task_kill(scene_task);
        scene_task = battle_scene_new();
        battle_scene_add(BATTLE_SIDE_PARTY, PARTY_SPECIES, 1);
        battle_scene_add(BATTLE_SIDE_ENEMY, ENEMY_SPECIES, 1);
        new_camera();
        battle_camera_shared_view = view_with(5, 6);
        battle_view* v = battle_camera_enemy_view(&camera->task);
        EXPECT_EQ(v, &battle_camera_shared_view) << c.what;
        if (c.fits) {
            EXPECT_EQ(v->projection, 321) << c.what;
            EXPECT_EQ(camera->task.state, 2) << c.what << ": the camera applies it next";
        } else {
            EXPECT_EQ(std::vector<int32_t>({v->vpx, v->vpz, v->projection}), std::vector<int32_t>({5, -2000, 6}))
                << c.what << ": unchanged";
            EXPECT_EQ(camera->task.state, 1) << c.what << ": no method called";
            EXPECT_FALSE(frame()) << c.what << ": nothing applied";
        }
        heap_objects.task_kill(&camera->task);
        camera = nullptr;
    }
}

// A view that is set goes to the layer in two successive frames, and after that the layer is left
// alone. The three further frames make sure that it does not start again.
TEST_F(BattleCamera, AJumpIsAppliedInTwoFramesAndThenRests) {
    new_camera();
    battle_view v = view_with(300, 700);
    battle_camera_set(&camera->task, &v);
    EXPECT_EQ(camera->task.state, 2);
    EXPECT_TRUE(frame()) << "first frame";
    EXPECT_EQ(layer->projection, 700);
    EXPECT_EQ(camera->current.vpx, 300);
    // Copied right after the frame, while the library's matrix still holds what this camera
    // computed. The layer keeps a view for each drawing buffer, hence the index below.
    gte_matrix applied = GsWSMATRIX;
    EXPECT_EQ(layer->view[gfx_module.drawing_index].t[2], applied.t[2]) << "the layer keeps the library's view";
    EXPECT_TRUE(frame()) << "second frame";
    EXPECT_EQ(layer->projection, 700);
    for (int32_t n = 0; n < 3; n++) EXPECT_FALSE(frame()) << "at rest " << n;
    EXPECT_EQ(camera->task.substate, 3);
}

// Progress runs from 0 to 0x100000 and the speed is that range divided by the frames: 0x100000 / 3
// gives 0x55555. Two ticks of it make 0xAAAAA, and 4096 x 0xAAAAA / 0x100000 is 2730. Three ticks
// make 0xFFFFF, one short of the end, so vpx is 4095 and a fourth frame is needed to land.
TEST_F(BattleCamera, AGlideMovesBySpeedPerTickAndLandsExactly) {
    struct {
        const char* what;
        int32_t frames, ticks;
        int32_t speed;
        std::vector<int32_t> vpx; // after each frame, starting from 0 towards 4096
    } cases[] = {
        {"1 frame lands at the first tick", 1, 1, 0x100000, {4096}},
        {"4 frames: 1024 per tick", 4, 1, 0x40000, {1024, 2048, 3072, 4096}},
        {"3 frames at 2 ticks: the end falls between frames and snaps", 3, 2, 0x55555, {2730, 4096}},
        {"3 frames at 1 tick: 1365 x 3 is short of the end by one", 3, 1, 0x55555, {1365, 2730, 4095, 4096}},
    };
    for (const auto& c : cases) {
        new_camera();
        battle_view from = view_with(0, 100);
        battle_view to = view_with(4096, 200);
        // A distance of 999 does not divide evenly into the steps, so reaching -2999 shows that
        // the end is copied from the target and not summed up.
        to.vpz = -2999;
        battle_camera_glide(&camera->task, &from, &to, c.frames);
        EXPECT_EQ(camera->speed, c.speed) << c.what;
        EXPECT_EQ(camera->progress, 0) << c.what;
        std::vector<int32_t> seen;
        for (size_t n = 0; n < c.vpx.size(); n++) {
            EXPECT_TRUE(frame(c.ticks)) << c.what << ": applied every frame";
            seen.push_back(camera->current.vpx);
        }
        EXPECT_EQ(seen, c.vpx) << c.what;
        EXPECT_EQ(camera->current.vpz, -2999) << c.what << ": exactly the target";
        EXPECT_EQ(camera->current.projection, 200) << c.what;
        EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << c.what;
        // The landing behaves like a jump: the frame that lands applies the view, one more frame
        // repeats it, and then the camera rests.
        EXPECT_TRUE(frame(c.ticks)) << c.what << ": once more after landing";
        EXPECT_FALSE(frame(c.ticks)) << c.what << ": then at rest";
        heap_objects.task_kill(&camera->task);
        camera = nullptr;
    }
}

// Dividing 0x100000 by 5000 would give 209 and by 32767 would give 32, but the speed does not go
// below 0x100. At that speed the glide takes 0x100000 / 0x100 = 4096 ticks however many frames
// were asked for, and the first tick moves vpx by 4096 / 4096 = 1.
TEST_F(BattleCamera, ALongGlideMovesAtLeastOneStepATickAndEnds) {
    for (int32_t frames : {5000, 32767}) {
        new_camera();
        battle_view from = view_with(0, 100);
        battle_view to = view_with(4096, 200);
        battle_camera_glide(&camera->task, &from, &to, frames);
        EXPECT_EQ(camera->speed, 0x100) << frames;
        int32_t n = 0;
        // The bound of 5000 lies above the expected 4096, so a glide that never rests ends the
        // loop and fails the count.
        while (camera->progress != BATTLE_CAMERA_REST && n < 5000) {
            frame();
            n++;
            if (n == 1) {
                EXPECT_EQ(camera->current.vpx, 1) << frames << ": one step";
            }
        }
        EXPECT_EQ(n, 4096) << frames << ": ends after one step a tick";
        EXPECT_EQ(camera->current.vpx, 4096) << frames;
        EXPECT_EQ(camera->current.projection, 200) << frames;
        heap_objects.task_kill(&camera->task);
        camera = nullptr;
    }
}

TEST_F(BattleCamera, AGlideStartsFromTheCurrentViewAndInterpolatesEveryPart) {
    new_camera();
    battle_view start = view_with(1000, 100);
    battle_camera_set(&camera->task, &start);
    // Two frames use up the jump's applications, so the glide begins from a camera at rest at the
    // start view.
    frame();
    frame();
    battle_view to = {};
    to.vpx = 3000, to.vpy = 1000, to.vpz = 0;
    to.vrx = 1000, to.vry = 1050, to.vrz = 2000;
    to.tx = 410, to.ty = 20, to.tz = -370;
    to.rx = 440, to.ry = 50, to.rz = 1060;
    to.twist = 8, to.projection = 500;
    // A null start means the view the camera has now. Two ticks of a four-frame glide are exactly
    // half, so each part must be the mean of both ends: vpx (1000 + 3000) / 2 = 2000, tz (30 -
    // 370) / 2 = -170.
    battle_camera_glide(&camera->task, nullptr, &to, 4);
    frame(2);
    const battle_view& v = camera->current;
    EXPECT_EQ(std::vector<int32_t>({v.vpx, v.vpy, v.vpz, v.vrx, v.vry, v.vrz, v.tx, v.ty, v.tz, v.rx, v.ry, v.rz,
                                    v.twist, v.projection}),
              std::vector<int32_t>({2000, 450, -1000, 750, 550, 1000, 210, 20, -170, 240, 50, 560, 4, 300}))
        << "halfway";
}

// With no frames there is nothing to divide the range by. The target becomes the current view at
// once, before a frame has run, and is then applied like a jump.
TEST_F(BattleCamera, AGlideOfNoFramesIsAJump) {
    new_camera();
    battle_view to = view_with(50, 900);
    battle_camera_glide(&camera->task, nullptr, &to, 0);
    EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST);
    EXPECT_EQ(camera->current.vpx, 50);
    EXPECT_TRUE(frame());
    EXPECT_EQ(layer->projection, 900);
}

TEST_F(BattleCamera, TheCamerasEndResetsItsLayersView) {
    new_camera();
    battle_view v = view_with(1, 2);
    battle_camera_set(&camera->task, &v);
    frame();
    EXPECT_EQ(layer->view_saved, 1);
    camera->task.set_state(&camera->task, TASK_STATE_END);
    // Run directly and not through frame, which clears view_saved itself and would make the check
    // below pass for any camera.
    heap_objects.task_run(&camera->task);
    // The task has ended, so TearDown must not be left a pointer to kill.
    camera = nullptr;
    EXPECT_EQ(layer->view_saved, 0) << "the layer no longer restores the camera's view";
}

// Idle pose 0 takes view 6 and pose 1 view 7, with the party offsets: projections at 182 and 184,
// and the second view's y at 98 + 42 + 2 = 142, read as -78. The first run applies nothing, the
// next two apply the view, and the rest leave the mark of -1.
TEST_F(BattleCamera, ThePortraitTakesView7InTheSecondIdlePoseAndAppliesItTwice) {
    for (int32_t idle : {0, 1}) {
        fighters({{26 + 6 * 6, 66}, {170 + 2 * 6, 606}, {26 + 6 * 7, 77}, {98 + 6 * 7 + 2, 78}, {170 + 2 * 7, 707}},
                 {});
        battle_model_control place = {};
        place.idle = idle;
        auto* p = (battle_portrait_camera*)task_create(battle_portrait_camera_task,
                                                         (int32_t)sizeof(battle_portrait_camera), 0);
        p->fighter = PARTY_SPECIES;
        // The task keeps a pointer to this local, so it has to be killed before the pass ends.
        p->viewport = &place;
        std::vector<int32_t> projections;
        for (int32_t n = 0; n < 5; n++) {
            portrait->projection = -1;
            heap_objects.task_run(&p->task);
            projections.push_back(portrait->projection);
        }
        EXPECT_EQ(projections, (std::vector<int32_t>{-1, idle ? 707 : 606, idle ? 707 : 606, -1, -1})) << idle;
        EXPECT_EQ(p->view.vpx, idle ? 77 : 66) << idle;
        EXPECT_EQ(p->view.vry, idle ? -78 : 0) << idle;
        heap_objects.task_kill(&p->task);
    }
}

// Without its layer the portrait camera stays in step 0 however often it runs. Once the layer is
// back, a single run both reads the view and applies it.
TEST_F(BattleCamera, ThePortraitWaitsForItsLayer) {
    fighters({{170 + 2 * 6, 606}}, {});
    gfx_module.gfx_remove_layer(BATTLE_PORTRAIT_LAYER);
    battle_model_control place = {};
    auto* p = (battle_portrait_camera*)task_create(battle_portrait_camera_task, (int32_t)sizeof(battle_portrait_camera), 0);
    p->fighter = PARTY_SPECIES;
    p->viewport = &place;
    for (int32_t n = 0; n < 3; n++) heap_objects.task_run(&p->task);
    EXPECT_EQ(p->task.step, 0) << "no layer: no view yet";
    vram_rect screen = {0, 0, 320, 240};
    // The old pointer belonged to the layer that was removed, so it is replaced before it is read.
    portrait = gfx_module.gfx_add_layer(&screen, 4, BATTLE_PORTRAIT_LAYER);
    heap_objects.task_run(&p->task);
    EXPECT_EQ(portrait->projection, 606);
    heap_objects.task_kill(&p->task);
}

}} // namespace
