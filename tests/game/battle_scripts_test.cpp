// The animation-script task over hand-built script sets: what each command reads and starts,
// the load forms that wait for their files, when the end command lets the task end, the
// reactions of the other side, the sounds of the hits, the battle-animations mod's cut, the
// bounds of a script from the disc, and the defeat animation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "runtime/core/bytes.h"
#include "runtime/gpu/gpu_state.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/cdload.h"
#include "src/main/sound.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

enum : int32_t { SPECIES = 383, SET_FILE = 1900, SCRIPTS = 8, NO_ARENA = -99 };

using words_of = std::vector<int16_t>;

// The registered arena object the scripts change; it does not run, and shows NO_ARENA until a
// change.
battle_arena* arena_object = nullptr;

// The sound ids of the battle sound effects the scripts below play.
uint32_t sound_of(int32_t effect) {
    switch (effect) {
    case 12: return 0x4000F;
    case 13: return 0x4001F;
    case 40: return 0xA00431BF;
    case 56: return 0x8004413E;
    default: return 0;
    }
}

class BattleScripts : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        kept_patches = patches;
        kept_sound = sound_module;
    }
    void TearDown() override {
        patches = kept_patches;
        sound_module = kept_sound;
        battle_power_on();
    }
    decltype(patches) kept_patches;
    sound_module_record kept_sound;
};

// File 460 with the species' record naming the script set in SET_FILE's entry 0, SET_FILE served
// as given, and a scene whose models are of the species.
void set_file_put(const std::vector<uint8_t>& set_file) {
    std::vector<uint8_t> fighters = fighter_data_file(0x1000, {{SPECIES, 0, 3}}, 1, 0);
    uint32_t at = fighter_data_record_offset(fighters, false, 0);
    uint32_t set_id = (uint32_t)SET_FILE << 16;
    std::memcpy(fighters.data() + at + BATTLE_ANIM_SET_WORD, &set_id, 4);
    fighter_views_put(fighters.data() + at, 4);
    battle_file_serve(BATTLE_FIGHTER_FILE, fighters);
    battle_file_serve(SET_FILE, set_file);
    battle_scene_new();
    for (int32_t key : {0, 16}) battle_scene_add(key, SPECIES, 1);
    arena_object = (battle_arena*)battle_object_new(NO_ARENA, 1);
    sound_recorder_install();
    gfx_module.frame_ticks = 1;
}

// A script set whose scripts are given (every other number up to count holds only the end
// command), as set_file_put serves it.
void scripts_put(const std::vector<std::pair<int32_t, words_of>>& given, int32_t count = SCRIPTS) {
    std::vector<words_of> scripts((size_t)count, words_of{0});
    for (const auto& [n, words] : given) scripts[(size_t)n] = words;
    set_file_put(script_set_file(scripts));
}

battle_anim_state* anim_of(int32_t n, int32_t enemy_flag = 0, std::vector<int32_t> outcomes = {0, 0, 0, 0}) {
    auto* a = (battle_anim_state*)battle_anim_new();
    a->anim.enemy_flag = enemy_flag;
    a->anim.script = n;
    for (size_t k = 0; k < 4; k++) a->anim.outcomes[k] = outcomes[k];
    a->anim.effect_index = -1;
    a->anim.sound_effect = 40;
    return a;
}

// Runs the task for frames frames; → it, or null once it has ended and gone.
battle_anim_state* run(battle_anim_state* a, int32_t frames) {
    task_object* task = &a->anim.task;
    for (int32_t n = 0; n < frames && task; n++) task = heap_objects.task_run(task);
    return (battle_anim_state*)task;
}

task_object* at(battle_anim_state* a, int32_t n) { return ((task_object**)a->anim.task.work)[n]; }

void finish(battle_anim_state* a) {
    if (a) heap_objects.task_kill(&a->anim.task);
}

// The slot of a served file set back to queued (still loading) or loaded.
void file_hold(int32_t file, bool pending) {
    for (cdload_slot& slot : cdload_module.slots)
        if (slot.file == file) slot.state = pending ? CDLOAD_QUEUED : CDLOAD_LOADED;
}

uint32_t packed(int32_t file, int32_t entry) { return (uint32_t)file << 16 | (uint32_t)entry; }

std::vector<uint16_t> vram_at(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint16_t> units;
    for (int32_t j = 0; j < h; j++)
        for (int32_t i = 0; i < w; i++) units.push_back(gpu_vram[(y + j) * GPU_VRAM_WIDTH + x + i]);
    return units;
}

int32_t bank_asked = 0;
int32_t bank_busy = 0;
void ask_bank(int32_t bank) { bank_asked = bank; }
int32_t busy_bank() { return bank_busy; }

// Each load form holds the script on its opcode while its file is still coming from the disc and
// goes on in the frame it is in; an image set is then in video memory at its set's place. An
// arena that names no file has nothing to wait for.
TEST_F(BattleScripts, LoadFormsWaitUntilTheirFileIsIn) {
    enum : int32_t {
        IMAGE_FILE = 1950, ARENA_FILE = 1960, EFFECT_FILE = 2061, MODEL_FILE = 1970,
        SPRITE_KEY = 5, EFFECT_KEY = 39, ARENA = 2, IMAGE_X = 640, IMAGE_Y = 256,
    };
    const tim_spec image = {2, false, 4, 2, 0, 9};
    struct {
        const char* what;
        int32_t script;
        words_of words;
        int32_t file; // 0: nothing to wait for
    } cases[] = {
        {"an image set", 1, {3, 1, SPRITE_KEY, 7, 0, 20, 0}, IMAGE_FILE},
        {"an arena outside the table", 1, {4, 1, ARENA + 5, 7, 0, 20, 0}, 0},
        {"an arena whose record names no file", 1, {4, 1, ARENA - 1, 7, 0, 20, 0}, 0},
        {"an arena's file", 1, {4, 1, ARENA, 7, 0, 20, 0}, ARENA_FILE},
        {"an effect model's file", 1, {6, 1, EFFECT_KEY, 7, 0, 20, 0}, EFFECT_FILE},
        {"a new model's file in script 12", 12, {2, 6, 2, SPECIES, 7, 0, 20, 0}, MODEL_FILE},
    };
    // Script 12's sound bank is in at once.
    sound_module.sound_load_bank = ask_bank;
    sound_module.sound_busy = busy_bank;
    bank_busy = 0;
    for (const auto& c : cases) {
        battle_power_on();
        std::memset(gpu_vram, 0, sizeof gpu_vram);
        scripts_put({{c.script, c.words}}, 13);
        // The species' record names its model file in its first word's high half.
        const uint32_t model_word = packed(MODEL_FILE, 0);
        std::memcpy((uint8_t*)battle_fighter_funcs.battle_fighter_data(SPECIES), &model_word, 4);
        battle_image_sets[0] = {packed(IMAGE_FILE, 0), 0, IMAGE_X, IMAGE_Y};
        battle_sprite_table[0] = {SPRITE_KEY, 0, 0};
        battle_sprite_table[1] = {BATTLE_SPRITE_END, 0, 0};
        battle_effect_table[0] = {EFFECT_KEY, packed(EFFECT_FILE, 0), 0};
        battle_effect_table[1] = {BATTLE_EFFECT_END, 0, 0};
        std::vector<uint8_t> arena(8);
        arena[6] = (uint8_t)ARENA_FILE, arena[7] = (uint8_t)(ARENA_FILE >> 8);
        battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({{}, {}, arena}));
        if (c.file) {
            battle_file_serve(c.file, c.file == MODEL_FILE ? battle_cube_model_file({}) : entry_file({tim_build(image)}));
            file_hold(c.file, true);
        }
        battle_anim_state* a = run(anim_of(c.script), c.file ? 4 : 2);
        ASSERT_NE(a, nullptr) << c.what;
        if (c.file) {
            EXPECT_EQ(at(a, BATTLE_ANIM_FLASH), nullptr) << c.what << ": waits while the file loads";
            file_hold(c.file, false);
            a = run(a, 1);
        }
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << c.what << ": goes on once nothing is loading";
        if (c.file == IMAGE_FILE) {
            EXPECT_EQ(vram_at(IMAGE_X, IMAGE_Y, 4, 2), tim_pixel_units(image)) << c.what << ": the image is uploaded";
        }
        if (c.script == 12) {
            ASSERT_NE(battle_scene_find(1), nullptr) << c.what << ": the model joins the scene";
            EXPECT_EQ(battle_scene_find(1)->pass_a.on, 0) << c.what << ": hidden";
        }
        finish(a);
    }
}

TEST_F(BattleScripts, ScriptTwelveWaitsForItsSoundBank) {
    scripts_put({{12, {7, 0, 20, 0}}}, 13);
    sound_module.sound_load_bank = ask_bank;
    sound_module.sound_busy = busy_bank;
    bank_asked = 0;
    bank_busy = 1;
    battle_anim_state* a = run(anim_of(12), 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(bank_asked, 70);
    EXPECT_EQ(a->anim.task.state, 0) << "waits while the bank loads";
    EXPECT_EQ(at(a, BATTLE_ANIM_FLASH), nullptr);
    bank_busy = 0;
    a = run(a, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << "then plays";
    finish(a);
}

// A change to arena 29 keeps the party model's idle word aside and clears it; a change to 30
// asks for sequence 2 when a non-zero word was kept.
TEST_F(BattleScripts, ArenasTwentyNineAndThirtyKeepAndRestoreThePartysIdle) {
    struct {
        const char* what;
        words_of words;
        int32_t idle;
        int32_t idle_after, requested;
    } cases[] = {
        {"29 keeps and clears the idle word", {4, 0, 29, 0, 0, 0}, 3, 0, 77},
        {"29 then 30 asks for sequence 2", {4, 0, 29, 0, 0, 4, 0, 30, 0, 0, 0}, 3, 0, 2},
        {"30 after a kept 0 leaves the model", {4, 0, 29, 0, 0, 4, 0, 30, 0, 0, 0}, 0, 0, 77},
        {"another arena leaves the model", {4, 0, 7, 0, 0, 0}, 3, 3, 77},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        battle_model_control* party = battle_scene_find(0);
        party->idle = c.idle;
        party->requested = 77;
        battle_anim_state* a = run(anim_of(1), 2);
        EXPECT_EQ(party->idle, c.idle_after) << c.what;
        EXPECT_EQ(party->requested, c.requested) << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, ModelsJoinAndLeaveTheSceneAndTheScriptWaitsForAMotion) {
    scripts_put({{1, {2, 6, 2, SPECIES, 2, 9, 4, 2, 5, 0, 0, 7, 0, 20, 0}}});
    task_object* motion = battle_idle_task(0);
    motion->state = 1;
    battle_anim_state* a = run(anim_of(1), 1);
    ASSERT_NE(a, nullptr);
    ((task_object**)a->anim.task.work)[BATTLE_ANIM_MOTION] = motion;
    a = run(a, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(battle_scene_find(1), nullptr) << "key 1 joined";
    EXPECT_EQ(battle_scene_find(1)->pass_a.on, 0) << "hidden";
    EXPECT_EQ(battle_scene_find(16), nullptr) << "the enemy left";
    EXPECT_EQ(at(a, BATTLE_ANIM_FLASH), nullptr) << "waits while the motion runs";
    motion->state = 2;
    a = run(a, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << "goes on once it is past state 1";
    finish(a);
}

TEST_F(BattleScripts, AFlashFadesOutAndEnds) {
    struct {
        const char* what;
        words_of words;
        bool gone;
    } cases[] = {
        {"faded out over 10", {7, 0, 20, 11, 2, 7, 1, 10, 11, 60, 0}, true},
        {"held without a fade", {7, 0, 20, 11, 2, 11, 60, 0}, false},
        {"a fade without a flash does nothing", {7, 1, 10, 11, 60, 0}, true},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        battle_anim_state* a = run(anim_of(1), 40);
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_EQ(at(a, BATTLE_ANIM_FLASH) == nullptr, c.gone) << c.what;
        finish(a);
    }
}

// A sprite set takes the first free of places 4 to 11; with all eight taken it is dropped and
// the sets there play on.
TEST_F(BattleScripts, ASpriteSetWithoutAFreePlaceIsDropped) {
    enum : int32_t { KEY = 100 };
    for (int32_t taken : {7, 8}) {
        battle_power_on();
        scripts_put({{1, {11, 1, 3, 0, KEY, 0, 0, 0, 11, 60, 0}}});
        battle_sprite_table[0] = {KEY, 0, 0};
        battle_sprite_table[1] = {BATTLE_SPRITE_END, 0, 0};
        battle_anim_state* a = run(anim_of(1), 1);
        ASSERT_NE(a, nullptr) << taken;
        std::vector<task_object*> sets;
        for (int32_t n = 0; n < taken; n++) {
            sets.push_back(battle_idle_task(0));
            ((task_object**)a->anim.task.work)[BATTLE_ANIM_SPRITES + n] = sets.back();
        }
        a = run(a, 2); // the wait, then the sprite command
        ASSERT_NE(a, nullptr) << taken;
        for (int32_t n = 0; n < taken; n++) EXPECT_EQ(at(a, BATTLE_ANIM_SPRITES + n), sets[(size_t)n]) << taken;
        if (taken == 7) {
            ASSERT_NE(at(a, BATTLE_ANIM_EFFECTS - 1), nullptr) << "the last place takes it";
            EXPECT_EQ(at(a, BATTLE_ANIM_EFFECTS - 1)->main_fn, fightstg_80089A24);
            EXPECT_EQ(((const battle_sprite_set*)at(a, BATTLE_ANIM_EFFECTS - 1))->key, KEY);
        }
        EXPECT_EQ(at(a, BATTLE_ANIM_EFFECTS), nullptr) << taken << ": no place past the sprites";
        finish(a);
    }
}

TEST_F(BattleScripts, AnArenaOfMinusOneReadsOnlyItsTwoWords) {
    struct {
        const char* what;
        words_of words;
        int32_t effect_index;
        int32_t arena; // the change asked for; NO_ARENA: none
    } cases[] = {
        {"arena -1, a = 0", {4, 0, -1, 7, 0, 20, 0}, 5, NO_ARENA},
        {"arena -1, a = 5", {4, 5, -1, 7, 0, 20, 0}, 5, NO_ARENA},
        {"56 with effect_index -1", {4, 5, 56, 7, 0, 20, 0}, -1, NO_ARENA},
        {"56 with effect_index 9 reads e and g", {4, 0, 56, 30, 30, 7, 0, 20, 0}, 9, 9},
        {"a plain arena reads e and g", {4, 0, 7, 30, 30, 7, 0, 20, 0}, -1, 7},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        battle_anim_state* a = anim_of(1);
        a->anim.effect_index = c.effect_index;
        a = run(a, 2);
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << c.what << ": the next words are a flash command";
        EXPECT_EQ(arena_object->arena_id, c.arena) << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, HitSoundsWalkTheOutcomes) {
    struct {
        const char* what;
        std::vector<int32_t> outcomes;
        words_of words;
        std::vector<int32_t> effects;
    } cases[] = {
        {"98 walks the outcomes in order; a miss is 56", {1, 3, 1, 0}, {10, 98, 0, 10, 98, 0, 10, 98, 0, 0}, {40, 56, 40}},
        {"more than four 98s stop at outcomes[3]",
         {1, 1, 1, 3},
         {10, 98, 0, 10, 98, 0, 10, 98, 0, 10, 98, 0, 10, 98, 0, 10, 98, 0, 0},
         {40, 40, 40, 56, 56, 56}},
        {"past the four a hit", {3, 3, 3, 1}, {10, 98, 0, 10, 98, 0, 10, 98, 0, 10, 98, 0, 10, 98, 0, 0}, {56, 56, 56, 40, 40}},
        {"99 reads outcomes[3]: a miss", {1, 1, 1, 3}, {10, 99, 0, 0}, {56}},
        {"99 reads outcomes[3]: a hit", {3, 3, 3, 2}, {10, 99, 0, 0}, {40}},
        {"any other effect as it is", {3, 3, 3, 3}, {10, 12, 0, 0}, {12}},
        {"while a timed sound holds its place, the next sound is dropped", {0, 0, 0, 0}, {10, 12, 30, 10, 13, 0, 0}, {12}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        battle_anim_state* a = run(anim_of(1, 0, c.outcomes), 2);
        std::vector<uint32_t> ids;
        for (int32_t effect : c.effects) ids.push_back(sound_of(effect));
        EXPECT_EQ(recorded_sounds(), ids)
            << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, TheEndWaitsForSpritesTheReactionAndARunningMotion) {
    struct {
        const char* what;
        int32_t place, state; // a task left in that place in that state; place -1: none
        bool ends;
    } cases[] = {
        {"nothing left", -1, 0, true},
        {"a sprite set in place 4", 4, 1, false},
        {"a sprite set in place 11", 11, 1, false},
        {"a reaction in place 15", 15, 1, false},
        {"a motion in state 0", 1, 0, false},
        {"a motion in state 1", 1, 1, false},
        {"a motion past state 1", 1, 2, true},
        {"a flash does not hold it", 0, 1, true},
        {"an effect model does not hold it", 12, 1, true},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, {0}}});
        battle_anim_state* a = run(anim_of(1), 1);
        ASSERT_NE(a, nullptr);
        if (c.place >= 0) {
            task_object* idle = battle_idle_task(0);
            idle->state = c.state;
            ((task_object**)a->anim.task.work)[c.place] = idle;
        }
        a = run(a, 3);
        EXPECT_EQ(a == nullptr, c.ends) << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, CommandsAndTheirWords) {
    struct {
        const char* what;
        words_of words;
        int32_t frames;
        bool flash; // the flash command after the tested words ran
    } cases[] = {
        {"an unknown opcode is one word", {42, 7, 0, 20, 0}, 2, true},
        {"8 and 9 do nothing", {8, 9, 7, 0, 20, 0}, 2, true},
        {"11 waits n ticks: not yet", {11, 3, 7, 0, 20, 0}, 4, false},
        {"11 waits n ticks: then on", {11, 3, 7, 0, 20, 0}, 5, true},
        {"a camera view of a fighter reads three words", {5, 0, 0, 6, 7, 0, 20, 0}, 2, true},
        {"a custom camera view reads sixteen",
         {5, 4, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1000, 7, 0, 20, 0},
         2,
         true},
        {"an effect model reads eight", {6, 0, 300, 1, 2, 3, 4, 5, 6, 7, 0, 20, 0}, 2, true},
        {"a sprite set reads five", {3, 0, 9999, 1, 2, 3, 7, 0, 20, 0}, 2, true},
        {"an image set reads two", {3, 1, 5, 7, 0, 20, 0}, 2, true},
        {"the end of the entry ends the script", {7, 0, 20}, 2, true},
        {"a command cut off by the entry's end is the end", {11, 1, 7, 0}, 4, false},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        battle_anim_state* a = anim_of(1);
        task_object* task = &a->anim.task;
        bool flash = false;
        for (int32_t n = 0; n < c.frames && task; n++) {
            task = heap_objects.task_run(task);
            if (task && at((battle_anim_state*)task, BATTLE_ANIM_FLASH)) flash = true;
        }
        EXPECT_EQ(flash, c.flash) << c.what;
        finish((battle_anim_state*)task);
    }
}

TEST_F(BattleScripts, CommandsOnTheModelAndTheCamera) {
    scripts_put({{1, {2, 0, 0, 1, 2, 0, 0, 5, 2, 2, 0, 2, 3, 0, 100, 200, 300, 0, 2, 4, 0, 1, 2, 3, 9, 5, 2, 0, 6, 0}}});
    battle_model_control* model = battle_scene_find(0);
    model->idle = 1;
    model->finished = 1;
    auto* camera = (battle_camera*)battle_camera_new(0x1001);
    battle_anim_state* a = run(anim_of(1), 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(model->requested, 6) << "the last sequence asked for: d + 1";
    EXPECT_EQ(model->restart, 1);
    EXPECT_EQ(model->finished, 0);
    EXPECT_EQ(model->pass_a.on, 0) << "hidden";
    EXPECT_EQ(std::vector<int16_t>(model->position, model->position + 3), (std::vector<int16_t>{100, -200, -300}))
        << "moved at once, y and z negated";
    EXPECT_EQ(std::vector<int16_t>(model->rotation, model->rotation + 3), (std::vector<int16_t>{1, -2, -3}));
    EXPECT_EQ(camera->progress, 0) << "the camera glides";
    EXPECT_EQ(camera->speed, 0x100000 / 2) << "over 2 frames";
    EXPECT_EQ(camera->target.projection, ENEMY_VIEW_MARK + 1) << "v = 6: the enemy's view 1";
    finish(a);
    heap_objects.task_kill(&camera->task);
}

TEST_F(BattleScripts, ModelSequenceRequests) {
    struct {
        const char* what;
        int16_t d;
        int32_t idle;
        int32_t requested, restart;
    } cases[] = {
        {"d = 1 back to the idle sequence of the weak pose", 1, 1, 2, 0},
        {"d = 1 back to the idle sequence", 1, 0, 1, 0},
        {"d = 2 restarts sequence 3", 2, 0, 3, 1},
        {"d = 9 restarts sequence 10", 9, 1, 10, 1},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, {2, 0, 0, c.d, 0}}});
        battle_model_control* model = battle_scene_find(0);
        model->idle = c.idle;
        model->finished = 1;
        model->requested = 77;
        battle_anim_state* a = run(anim_of(1), 2);
        EXPECT_EQ(model->requested, c.requested) << c.what;
        EXPECT_EQ(model->restart, c.restart) << c.what;
        EXPECT_EQ(model->finished, 0) << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, AModelCommandOnAKeyWithoutAModelIsSkipped) {
    // Only keys 0 and 16 have models: targets 2 and 5 name keys 1 and 17. Each row is followed by
    // a flash command, which runs only if the skipped command's words were all passed over.
    struct {
        const char* what;
        words_of words;
    } cases[] = {
        {"waiting for key 1's sequence", {2, 0, 2, 0, 7, 0, 20, 0}},
        {"a sequence for key 1", {2, 0, 2, 5, 7, 0, 20, 0}},
        {"showing key 1", {2, 1, 2, 7, 0, 20, 0}},
        {"hiding key 17", {2, 2, 5, 7, 0, 20, 0}},
        {"a glide of key 1", {2, 3, 2, 100, 200, 300, 4, 7, 0, 20, 0}},
        {"a turn of key 17", {2, 4, 5, 1, 2, 3, 0, 7, 0, 20, 0}},
        {"a motion of kind 4 of key 1", {2, 5, 2, 4, 9, 7, 0, 20, 0}},
        {"a glide home of key 17", {2, 7, 5, 6, 7, 0, 20, 0}},
        {"a step forward of key 1", {2, 8, 2, 6, 7, 0, 20, 0}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{1, c.words}});
        ASSERT_EQ(battle_scene_find(1), nullptr) << c.what;
        ASSERT_EQ(battle_scene_find(17), nullptr) << c.what;
        for (int32_t key : {0, 16}) {
            battle_model_control* model = battle_scene_find(key);
            model->requested = 77;
            model->finished = 0;
            model->pass_a.on = 1;
            model->position[0] = 55;
            model->rotation[0] = 66;
        }
        battle_anim_state* a = run(anim_of(1), 2);
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << c.what << ": the command after it ran";
        EXPECT_EQ(at(a, BATTLE_ANIM_MOVER), nullptr) << c.what << ": no glide";
        EXPECT_EQ(at(a, BATTLE_ANIM_MOTION), nullptr) << c.what << ": no motion";
        for (int32_t key : {0, 16}) {
            EXPECT_EQ(battle_scene_find(key)->position[0], 55) << c.what << ": no model moved";
            EXPECT_EQ(battle_scene_find(key)->rotation[0], 66) << c.what << ": nor turned";
        }
        for (int32_t key : {0, 16}) {
            const battle_model_control* model = battle_scene_find(key);
            EXPECT_EQ(model->requested, 77) << c.what << ": key " << key << " untouched";
            EXPECT_EQ(model->finished, 0) << c.what << ": key " << key;
            EXPECT_EQ(model->pass_a.on, 1) << c.what << ": key " << key;
            EXPECT_EQ(model->position[0], 55) << c.what << ": key " << key;
            EXPECT_EQ(model->rotation[0], 66) << c.what << ": key " << key;
        }
        finish(a);
    }
}

TEST_F(BattleScripts, WaitingForTheModelToFinish) {
    scripts_put({{1, {2, 0, 0, 0, 7, 0, 20, 0}}});
    battle_model_control* model = battle_scene_find(0);
    model->finished = 0;
    battle_anim_state* a = run(anim_of(1), 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(at(a, BATTLE_ANIM_FLASH), nullptr) << "waits while the sequence plays";
    model->finished = 1;
    a = run(a, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(at(a, BATTLE_ANIM_FLASH), nullptr) << "and goes on once it has finished";
    finish(a);
}

// A rise (model command 2, sub-command 5, motion kind 6) lifts the model from the ground to its
// home height along a quarter sine, 42 / 4096 of the way a step of the battle clock, the first in
// the frame the script starts it (the script's second, after its set-up); the model lands at its
// home height and stays there, and the script, waiting for the motion (sub-command 5 with 0),
// ends after it.
TEST_F(BattleScripts, ARiseLiftsTheModelFromTheGroundToItsHomeHeight) {
    const int32_t HOME_Y = -800, STEPS = 97; // 42 x 97 = 4074; the 98th step passes 4095
    scripts_put({{1, {2, 5, 0, 6, 2, 5, 0, 0, 0}}});
    battle_model_control* model = battle_scene_find(0);
    model->home_position[1] = (int16_t)HOME_Y;
    model->position[1] = 0;
    battle_clock_set_mode(BATTLE_CLOCK_NORMAL);
    task_object* task = &anim_of(1)->anim.task;
    std::vector<int16_t> heights; // the model's y after each frame while the script runs
    for (int32_t n = 0; n < 200 && task; n++) {
        battle_clock_tick();
        task = heap_objects.task_run(task);
        heights.push_back(model->position[1]);
    }
    EXPECT_EQ(task, nullptr) << "the script ends once the motion has landed";
    ASSERT_GE(heights.size(), (size_t)STEPS + 2);
    EXPECT_EQ(heights[0], 0) << "on the ground while the script sets up";
    for (int32_t k = 1; k <= STEPS; k++) {
        const double sine_at = HOME_Y * std::sin(42.0 * k * M_PI / 8192.0);
        EXPECT_NEAR(heights[(size_t)k], sine_at, 2.0) << "step " << k;
        EXPECT_LE(heights[(size_t)k], heights[(size_t)k - 1]) << "step " << k << ": it only rises";
    }
    for (size_t n = STEPS + 1; n < heights.size(); n++) EXPECT_EQ(heights[n], HOME_Y) << "landed, frame " << n + 1;
}

TEST_F(BattleScripts, ReactionsOfTheOtherSide) {
    scripts_put({{1, {1, 5, 11, 1, 1, 5, 11, 1, 1, 5, 11, 1, 1, 0, 11, 1, 0}}});
    battle_anim_state* a = run(anim_of(1, 0, {1, 2, 3, 2}), 1);
    struct {
        const char* what;
        int32_t script;
    } cases[] = {
        {"the first of a series: outcomes[0] + 1", 2},
        {"the second: outcomes[1] + 1", 3},
        {"the third: outcomes[2] + 1", 4},
        {"a = 0: outcomes[3] + 1", 3},
    };
    for (const auto& c : cases) {
        a = run(a, 1);
        ASSERT_NE(a, nullptr) << c.what;
        const auto* reaction = (const battle_anim_task*)at(a, BATTLE_ANIM_REACTION);
        ASSERT_NE(reaction, nullptr) << c.what;
        EXPECT_EQ(reaction->task.main_fn, fightstg_8008C590) << c.what;
        EXPECT_EQ(reaction->script, c.script) << c.what;
        EXPECT_EQ(reaction->enemy_flag, 1) << c.what << ": the enemy's reaction to the party";
    }
    EXPECT_EQ(a->reaction_count, 3);
    finish(a);
}

TEST_F(BattleScripts, TheBattleAnimationsModCutsScriptsAboveFour) {
    struct {
        const char* what;
        bool active;
        int32_t script;
        words_of words;
        std::vector<int32_t> outcomes;
        bool ended;            // after the first frame
        int32_t restarted_as;  // 0: not restarted
        int32_t sound;         // asked of the sound constructor; 0: none
    } cases[] = {
        {"0: the animation is skipped", true, 5, {7, 0, 20, 0}, {1, 0, 0, 1}, true, 0, 0},
        {"n: the other side's reaction n", true, 6, {1, 0, 0}, {1, 0, 0, 2}, false, 3, 0},
        {"the script's hit sound is played", true, 5, {10, 99, 0, 0}, {1, 0, 0, 3}, true, 0, 56},
        {"scripts up to 4 are left alone", true, 4, {7, 0, 20, 0}, {1, 0, 0, 1}, false, 0, 0},
        {"the mod off", false, 5, {7, 0, 20, 0}, {1, 0, 0, 1}, false, 0, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        patches.battle_animations_active = c.active ? 1 : 0;
        scripts_put({{c.script, c.words}});
        battle_anim_state* a = anim_of(c.script, 0, c.outcomes);
        a->anim.effect_index = 3;
        a->anim.sub_kind = 4;
        a = run(a, 1);
        EXPECT_EQ(!a || a->anim.task.state == TASK_STATE_END, c.ended) << c.what;
        EXPECT_EQ(recorded_sounds(), c.sound ? std::vector<uint32_t>{sound_of(c.sound)} : std::vector<uint32_t>{})
            << c.what;
        if (c.restarted_as) {
            ASSERT_NE(a, nullptr) << c.what;
            EXPECT_EQ(a->anim.task.state, 0) << c.what << ": it starts again next frame";
            EXPECT_EQ(a->anim.script, c.restarted_as) << c.what;
            EXPECT_EQ(a->anim.enemy_flag, 1) << c.what;
            EXPECT_EQ(std::vector<int32_t>(a->anim.outcomes, a->anim.outcomes + 4), (std::vector<int32_t>{0, 0, 0, 0}));
            EXPECT_EQ(a->anim.effect_index, 0) << c.what;
            EXPECT_EQ(a->anim.sub_kind, 0) << c.what;
            EXPECT_EQ(a->anim.sound_effect, 0) << c.what;
        }
        finish(a);
    }
}

// The stops of sounds asked of the sound module.
std::vector<uint32_t> stopped_sounds;
void record_stop(uint32_t id, int32_t) { stopped_sounds.push_back(id); }

// A script that the battle-animations mod cuts with its hit sound stopped after some steps of the
// battle clock (one a frame here): the sound is played at once and stopped in the frame its timer
// runs out, and the task goes only after that; a hit sound without a stop lets it go at once.
TEST_F(BattleScripts, AScriptCutByTheModStopsItsTimedHitSoundBeforeItEnds) {
    struct {
        const char* what;
        int16_t steps;   // the hit sound's stop; 0: none
        int32_t stop_in; // the frame that stops the sound; 0: none
        int32_t gone_after;
    } cases[] = {
        {"a sound of 3 steps", 3, 3, 6},
        {"a sound of 6 steps", 6, 6, 9},
        {"a sound without a stop", 0, 0, 2},
    };
    for (const auto& c : cases) {
        battle_power_on();
        patches.battle_animations_active = 1;
        scripts_put({{5, {10, 99, c.steps, 0}}});
        const auto kept_stop = sound_module.sound_stop;
        sound_module.sound_stop = record_stop;
        stopped_sounds.clear();
        battle_clock_set_mode(BATTLE_CLOCK_NORMAL); // a step a frame tick, one tick a frame
        // The last hit missed: the hit sound is 56.
        battle_anim_state* a = anim_of(5, 0, {1, 0, 0, 3});
        int32_t frame = 0, stop_in = 0;
        for (task_object* task = &a->anim.task; task && frame < 20;) {
            task = heap_objects.task_run(task);
            frame++;
            if (!stopped_sounds.empty() && !stop_in) stop_in = frame;
        }
        sound_module.sound_stop = kept_stop;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{sound_of(56)}) << c.what << ": played once";
        EXPECT_EQ(stop_in, c.stop_in) << c.what;
        EXPECT_EQ(stopped_sounds, c.stop_in ? std::vector<uint32_t>{sound_of(56)} : std::vector<uint32_t>{}) << c.what;
        EXPECT_EQ(frame, c.gone_after) << c.what;
    }
}

TEST_F(BattleScripts, AScriptNumberPastItsSetsTableEndsTheTaskAtOnce) {
    struct {
        int32_t script;
        bool runs;
    } cases[] = {{0, true}, {7, true}, {8, false}, {40, false}, {-1, false}, {0x40000000, false}};
    for (const auto& c : cases) {
        battle_power_on();
        scripts_put({{0, {11, 5, 0}}, {7, {11, 5, 0}}});
        battle_anim_state* a = run(anim_of(c.script), 1);
        EXPECT_EQ(a && a->anim.task.state == 1, c.runs) << c.script;
        finish(a);
    }
}

TEST_F(BattleScripts, AScriptEndsWhereTheNextEntryOfItsSetOrFileBegins) {
    // The scripts played hold no end command of their own: a flash command laid out after one
    // shows that its reading went on past its end, a long wait that the task did not end there.
    struct {
        const char* what;
        std::vector<words_of> scripts;
        std::vector<size_t> order; // the scripts' layout; empty: by number
        words_of next_entry;       // the file's entry 1; empty: none
        int32_t script;
        bool flash;
    } cases[] = {
        {"in number order: at the next script", {{8}, {7, 0, 20, 0}}, {}, {}, 0, false},
        {"laid out 0, 2, 1: script 0 ends where 2 begins", {{8}, {0}, {7, 0, 20, 0}}, {0, 2, 1}, {}, 0, false},
        {"laid out 1, 0: script 0 lies above script 1 and plays", {{7, 0, 20, 0}, {0}}, {1, 0}, {}, 0, true},
        {"laid out 1, 0: script 1 plays and ends where 0 begins", {{11, 50, 0}, {7, 0, 20}}, {1, 0}, {}, 1, true},
        {"the set's last script ends where the file's next entry begins", {{0}, {8}}, {}, {7, 0, 20, 0}, 1, false},
        {"the file's next entry is not the set's", {{0}, {7, 0, 20, 0}}, {}, {0}, 1, true},
    };
    for (const auto& c : cases) {
        battle_power_on();
        set_file_put(script_set_file(c.scripts, c.order, c.next_entry));
        task_object* task = &anim_of(c.script)->anim.task;
        bool flash = false;
        for (int32_t n = 0; n < 3 && task; n++) {
            task = heap_objects.task_run(task);
            if (task && at((battle_anim_state*)task, BATTLE_ANIM_FLASH)) flash = true;
        }
        EXPECT_EQ(flash, c.flash) << c.what;
        EXPECT_EQ(task, nullptr) << c.what << ": the script's end ends the task";
        finish((battle_anim_state*)task);
    }
}

TEST_F(BattleScripts, AScriptOffAWordEndsTheTaskAtOnce) {
    enum : size_t { SET_AT = 4 }; // the file's entry table, then the set
    struct {
        const char* what;
        int32_t script;
        bool odd_script, odd_set;
        bool runs;
    } cases[] = {
        {"both on words", 1, false, false, true},
        {"an odd offset of script 1", 1, true, false, false},
        {"script 0 beside an odd script 1", 0, true, false, true},
        {"a set at an odd offset of its file", 0, false, true, false},
    };
    for (const auto& c : cases) {
        battle_power_on();
        std::vector<uint8_t> file = script_set_file({{11, 5, 0}, {11, 5, 0}});
        if (c.odd_script) file[SET_AT + 4] = (uint8_t)(file[SET_AT + 4] + 1);
        if (c.odd_set) {
            file.insert(file.begin() + SET_AT, 0);
            file[0] = SET_AT + 1;
        }
        set_file_put(file);
        battle_anim_state* a = run(anim_of(c.script), 1);
        EXPECT_EQ(a && a->anim.task.state == 1, c.runs) << c.what;
        finish(a);
    }
}

TEST_F(BattleScripts, TheDefeatAnimation) {
    scripts_put({});
    battle_camera_shared_view = {};
    auto* camera = (battle_camera*)battle_camera_new(0x1001);
    task_object* defeat = battle_anim2_new();
    defeat = heap_objects.task_run(defeat);
    ASSERT_NE(defeat, nullptr);
    EXPECT_EQ(camera->current.projection, PARTY_VIEW_MARK + 11) << "the camera's preset 11";
    EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << "set at once";
    EXPECT_EQ(arena_object->arena_id, 23);
    EXPECT_EQ(arena_object->fade_out, 30);
    EXPECT_EQ(arena_object->fade_in, 30);
    EXPECT_EQ(battle_scene_find(16)->pass_a.on, 0) << "the enemy hidden";
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_SLOW);
    const auto* downed = (const battle_anim_task*)place(defeat, 0);
    ASSERT_NE(downed, nullptr);
    EXPECT_EQ(downed->task.main_fn, fightstg_8008C590);
    EXPECT_EQ(downed->script, 3);
    EXPECT_EQ(downed->enemy_flag, 0);
    for (int32_t n = 0; n < 239; n++) defeat = heap_objects.task_run(defeat);
    EXPECT_EQ(defeat->state, 1) << "239 ticks";
    EXPECT_EQ(camera->current.ry, 2 * 239) << "turning by twice the frame time";
    defeat = heap_objects.task_run(defeat);
    EXPECT_EQ(defeat->state, 2) << "240 ticks";
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_SLOW) << "until it is ended";
    defeat->set_state(defeat, TASK_STATE_END);
    EXPECT_EQ(heap_objects.task_run(defeat), nullptr);
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_NORMAL);
    heap_objects.task_kill(&camera->task);
}

TEST_F(BattleScripts, TheDefeatAnimationWithoutACameraPlaysWithoutCirclingIt) {
    scripts_put({});
    battle_camera_shared_view = {};
    task_object* defeat = battle_anim2_new();
    defeat = heap_objects.task_run(defeat);
    ASSERT_NE(defeat, nullptr);
    EXPECT_EQ(battle_camera_shared_view.projection, 0) << "no camera view is built";
    EXPECT_EQ(arena_object->arena_id, 23);
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_SLOW);
    const auto* downed = (const battle_anim_task*)place(defeat, 0);
    ASSERT_NE(downed, nullptr);
    EXPECT_EQ(downed->script, 3);
    for (int32_t n = 0; n < 240; n++) defeat = heap_objects.task_run(defeat);
    ASSERT_NE(defeat, nullptr);
    EXPECT_EQ(defeat->state, 2) << "240 ticks";
    defeat = heap_objects.task_run(defeat);
    EXPECT_EQ(battle_camera_shared_view.projection, 0) << "nor circled";
    EXPECT_EQ(battle_camera_shared_view.ry, 0);
    defeat->set_state(defeat, TASK_STATE_END);
    EXPECT_EQ(heap_objects.task_run(defeat), nullptr);
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_NORMAL);
}

}} // namespace
