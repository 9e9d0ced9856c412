// The battle scene and its tasks: where a model is placed, re-keying and the values of empty
// keys, the entrances (entered only at the flash's full strength, the two species with their
// own arena and music), the hit reaction, the transformation, the texture animation of a
// fighter's model and the rows of the menus' idle camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/vsync.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/battle_status.h"
#include "src/fightstg/fightstg_8008718C.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "src/fightstg/fightstg_80087BB0.h"
#include "src/fightstg/fightstg_80089CD8.h"
#include "src/fightstg/fightstg_8008AAF0.h"
#include "src/fightstg/fightstg_8008B118.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The tests run on made-up file numbers: 1500 to 1503 are served from memory, so a model, its
// sequences, its scripts and its sprites are found through the same packed words as on the disc,
// file number in the high half and entry in the low half. PARTY and ENEMY double as the keys of
// the two sides' models, and helper models take the keys just after them.
enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    MODEL_FILE = 1500,
    SCRIPT_FILE = 1501,
    SPRITE_FILE = 1502,
    ARENA_MODEL_FILE = 1503,
    ENEMY_CALLS = 4, // every enemy's standard view: party view 3
};

// A fighter of file 460: its id, its distance (i16 at byte 16), its height (byte 24) and the
// model file in the high half of its first word.
struct fighter {
    int16_t id;
    int16_t distance = 0;
    int16_t height = 0;
    uint16_t model_file = MODEL_FILE;
};

// Kept outside serve_fighters because later steps patch single records in these bytes and then
// serve the whole file again.
std::vector<uint8_t> fighters_file;

// Builds file 460 with one record per fighter and an index in which fighter n points at record n,
// fills in the few fields the scene reads, and serves it. A species left out of the list has no
// record at all. Calling it again rebuilds the file from nothing, so patches made to the old bytes
// are lost and have to follow the last call.
void serve_fighters(const std::vector<fighter>& fighters) {
    std::vector<fighter_data_fixture> index;
    for (size_t n = 0; n < fighters.size(); n++) index.push_back({fighters[n].id, (uint8_t)n, 0});
    fighters_file = fighter_data_file(0x10000, index, (uint32_t)fighters.size(), 0);
    // The earlier file 460 and the remembered fighter both have to go, or a lookup could still
    // answer from the records of the previous case.
    cdload_module.cdload_free(460);
    battle_fighter_cache.id = -1;
    for (size_t n = 0; n < fighters.size(); n++) {
        uint32_t at = fighter_data_record_offset(fighters_file, false, (uint32_t)n);
        uint8_t* r = fighters_file.data() + at;
        r[0] = 0x11; // entry 0x11 of the model file
        // The file number is stored low byte first: 1500 is 0x05DC, so bytes 0 to 3 read 11 00 DC
        // 05 and form the word 0x05DC0011.
        r[2] = (uint8_t)fighters[n].model_file;
        r[3] = (uint8_t)(fighters[n].model_file >> 8);
        r[4] = 3; // its sequence table: entry 3 of the model file
        r[6] = (uint8_t)fighters[n].model_file;
        r[7] = (uint8_t)(fighters[n].model_file >> 8);
        memcpy(r + 16, &fighters[n].distance, 2);
        memcpy(r + 24, &fighters[n].height, 2);
        fighter_views_put(r, ENEMY_CALLS);
    }
    // Served last, when the records are complete.
    battle_file_serve(460, fighters_file);
}

// Gives the first fighter of the last served file 460 the script set in SCRIPT_FILE's entry 0,
// whose count scripts hold only the end command.
void serve_end_scripts(uint32_t count) {
    // With the entry number 0 in the low half, file 1501 gives the word 0x05DD0000.
    uint32_t set_id = (uint32_t)SCRIPT_FILE << 16;
    memcpy(fighters_file.data() + fighter_data_record_offset(fighters_file, false, 0) + BATTLE_ANIM_SET_WORD,
           &set_id, 4);
    cdload_module.cdload_free(460);
    battle_fighter_cache.id = -1;
    battle_file_serve(460, fighters_file);
    // Each script is the single word 0, the end command, so a task that plays one is done almost
    // at once and a test can wait for its end.
    battle_file_serve(SCRIPT_FILE, script_set_file(std::vector<std::vector<int16_t>>(count, {0})));
}

// File 459 with 40 arenas without ambient sounds whose models are entry 0 of model_file; → a
// registered arena object of arena 9, which the caller runs or not.
battle_arena* serve_arenas(int32_t model_file = MODEL_FILE) {
    // Forty records cover the highest arena the tests change to, number 31, as well as 9, 22 and
    // 28.
    std::vector<std::vector<uint8_t>> records(40, std::vector<uint8_t>(88));
    for (auto& r : records) {
        r[2] = (uint8_t)model_file, r[3] = (uint8_t)(model_file >> 8);
        r[8] = r[9] = r[10] = r[11] = 0xFF;
    }
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file(records));
    return (battle_arena*)battle_object_new(9, 1);
}

// The fighters' model: a cube whose header is entry 0x11, with 20 sequences of one key frame
// each that end at once.
std::vector<uint8_t> scene_model_file() {
    cube_fixture cube;
    // Has to match the entry number that serve_fighters writes into a record's first word, or the
    // model's header is not found.
    cube.header_at = 0x11;
    cube.sequences.assign(20, {{0, 1, 0, 1}, {1, 0, -1, 0}});
    return battle_cube_model_file(cube);
}

int32_t idle_busy() { return 0; }
void no_bank(int32_t) {}
void no_fade(uint32_t) {}

// Runs a real scene under a small idle root task. The scene sits in the root's place 0, and the
// tests hang entrances, effects, lights, arenas and cameras into places 1 to 3, so that one call
// of frames drives them all together. A task that has ended leaves its place null, which is what
// the waiting loops look for.
class BattleScene : public ::testing::Test {
protected:
    // The power-on comes first because everything after it builds on a freshly reset battle. The
    // model file is served before any fighter is added, since adding one looks for its model
    // straight away.
    void SetUp() override {
        battle_power_on();
        battle_caption_files(); // and the battle's drawing layers
        battle_file_serve(MODEL_FILE, scene_model_file());
        // Copied before the recorder goes in, so that TearDown can put back the sound functions as
        // they were before the test, including the three replaced just below.
        kept_sound = sound_module;
        sound_recorder_install();
        sound_module.sound_busy = idle_busy;
        sound_module.sound_load_bank = no_bank;
        sound_module.sound_music_fade = no_fade;
        root = battle_idle_task(4);
        place(root, 0) = battle_scene_new();
        scene = (battle_scene*)place(root, 0);
    }
    // The root is killed before the battle is reset, while the state its tasks belong to is still
    // there.
    void TearDown() override {
        sound_module = kept_sound;
        heap_objects.task_kill(root);
        battle_power_on();
    }
    // Frames of the tree with a frame time of ticks.
    void frames(int32_t n, int32_t ticks = 1) {
        for (int32_t i = 0; i < n; i++) battle_menu_frame(root, 0, 0, ticks);
    }
    // Hands out the place itself and not a copy, so a model's number in scene->places is also its
    // number here. Place 4 lies past the four models and takes an old model during its last frame.
    task_object*& model_place(int32_t n) { return place(&scene->task, n); }

    sound_module_record kept_sound;
    task_object* root = nullptr;
    battle_scene* scene = nullptr;
};

// The home line is 5120 from the middle and the distance is added to it: 5120 + 300 gives 5420 for
// the enemy, and the party gets the same with its sign turned, -5420. A distance of -100 gives
// 5120 - 100 = 5020. The height is negated because y grows downwards, so 500 becomes -500 and -40
// becomes 40. A turn is 4096 units, hence 2048 for half of one.
TEST_F(BattleScene, APlacedModelStandsAtItsSidesStartWhichBecomesItsHome) {
    struct {
        const char* shows;
        int32_t key;
        int16_t distance, height;
        int16_t z, y, ry;
    } cases[] = {
        {"the enemy beyond the middle", ENEMY, 300, 500, 5420, -500, 0},
        {"the party before it, turned half round", PARTY, 300, 500, -5420, -500, 2048},
        {"key 17 is on the enemy's side", 17, 300, 500, 5420, -500, 0},
        {"key 15 is on the party's side", 15, 300, 500, -5420, -500, 2048},
        {"a negative distance", ENEMY, -100, 0, 5020, 0, 0},
        {"a negative height: below the ground line", PARTY, -100, -40, -5020, 40, 2048},
    };
    for (const auto& c : cases) {
        serve_fighters({{700, c.distance, c.height}});
        battle_scene_add(c.key, 700, 1);
        battle_model_control* m = battle_scene_find(c.key);
        ASSERT_NE(m, nullptr) << c.shows;
        // Wrong values in x and in the first angle show that placing writes all three components,
        // zeros included, and does not merely change y, z and the turn.
        m->position[0] = 99;
        m->rotation[0] = 99;
        battle_scene_place(c.key);
        const int16_t position[3] = {0, c.y, c.z};
        const int16_t rotation[3] = {0, c.ry, 0};
        for (int32_t k = 0; k < 3; k++) {
            EXPECT_EQ(m->position[k], position[k]) << c.shows << ": position " << k;
            EXPECT_EQ(m->home_position[k], position[k]) << c.shows << ": home " << k;
            EXPECT_EQ(m->rotation[k], rotation[k]) << c.shows << ": rotation " << k;
            EXPECT_EQ(m->home_rotation[k], rotation[k]) << c.shows << ": home rotation " << k;
        }
        // A removed model still needs a frame to end. Without that frame the next case would not
        // start from an empty scene.
        battle_scene_remove(c.key);
        frames(1);
    }
}

// Follows one added fighter from its record in file 460 to the place record that steers it and on
// to the model task that reads that place record.
TEST_F(BattleScene, AnAddedModelIsSteeredByItsPlaceRecord) {
    serve_fighters({{383}, {500}});
    battle_scene_add(ENEMY, 500, 0);
    // The first fighter added to an empty scene takes place 0, whatever its key is; the enemy's
    // key does not reserve a place of its own.
    const battle_model_control& m = scene->places[0];
    EXPECT_EQ(m.used, 1);
    EXPECT_EQ(m.key, ENEMY);
    EXPECT_EQ(m.requested, 1);
    EXPECT_EQ(m.attachment, 500) << "the species";
    EXPECT_EQ(m.pass_a.on, 0) << "added hidden";
    EXPECT_EQ(m.pass_a.layer, 0x1004);
    EXPECT_EQ(m.pass_a.style, 0);
    auto* model = (battle_model*)model_place(0);
    ASSERT_NE(model, nullptr) << "the model in the child place of the same number";
    // The model keeps a pointer to its place record, so later changes to the record, such as
    // showing it or asking for a sequence, reach the model without another call.
    EXPECT_EQ(model->control, &scene->places[0]);
    EXPECT_EQ(model->task.main_fn, battle_model_task);
    EXPECT_EQ(model->variant, 1) << "a fighter's";
    EXPECT_EQ(model->count, 2) << "the parts of the record's first word: entry 0x11's header";
    // The word is the file number and the entry packed together: 0x05DC0003 for entry 3 of file
    // 1500.
    EXPECT_EQ(model->sequences_entry, (uint32_t)MODEL_FILE << 16 | 3) << "the record's second word";
    // This call answers with the number of the place that holds a key, and the next one with the
    // first free place: 0 is taken here, so 1 is free.
    EXPECT_EQ(fightstg_80087BF8(ENEMY), 0);
    EXPECT_EQ(fightstg_80087C3C(), 1);
    battle_scene_add(PARTY, 383, 1);
    EXPECT_EQ(scene->places[1].pass_a.on, 1) << "added shown";
    EXPECT_EQ(battle_scene_value(PARTY), 383);
}

// The loader reads only a file with both a first sector and sectors: any other is not on the
// disc, and its fighter is added at once, without waiting for a read that never comes.
TEST_F(BattleScene, AFighterWhoseModelFileIsNotOnTheDiscTakesItsPlaceWithoutAModel) {
    const struct {
        const char* shows;
        int32_t first_sector;
        uint16_t sectors;
    } cases[] = {
        {"no row in the file table", 0, 0},
        {"sectors but no first sector", 0, 4},
        {"a first sector but no sectors", 900, 0},
    };
    for (const auto& c : cases) {
        // File 1507 is served by nobody, so these two table rows alone decide whether the loader
        // takes it to be on the disc.
        filetable_lba[MODEL_FILE + 7] = c.first_sector;
        filetable_sectors[MODEL_FILE + 7] = c.sectors;
        serve_fighters({{383, 0, 0, MODEL_FILE + 7}});
        battle_scene_add(PARTY, 383, 1);
        // The place must be taken even without a model, because its key and species still answer
        // for the fighter afterwards.
        ASSERT_NE(battle_scene_find(PARTY), nullptr) << c.shows << ": the place is taken";
        EXPECT_EQ(model_place(0), nullptr) << c.shows << ": without a model";
        EXPECT_EQ(cdload_file_bytes(MODEL_FILE + 7), 0u) << c.shows << ": nothing read";
        // Two further frames show that the scene runs with an empty model place and that the
        // species is still there after them.
        frames(2);
        EXPECT_EQ(battle_scene_value(PARTY), 383) << c.shows;
        battle_scene_remove(PARTY);
        frames(1);
    }
}

// A place's texture takes 64 columns from x 768 + 64 x place at row 0: a fighter whose texture is
// wider goes without a model and writes nothing into the next place's columns.
TEST_F(BattleScene, AFighterWhoseTextureIsWiderThanItsPlaceHasNoModel) {
    enum : uint16_t { TEXEL = 0x1234 };
    const struct {
        const char* shows;
        int16_t width;
        bool fits;
    } cases[] = {
        {"64 columns fill the place", 64, true},
        {"65 would pass into the next place's", 65, false},
    };
    for (const auto& c : cases) {
        cube_fixture cube;
        cube.textured = true;
        cube.texel = TEXEL;
        cube.texture_w = c.width;
        cube.header_at = 0x11;
        // The plain cube served in SetUp has to leave first, or the fighter would get that model
        // and not the textured one of this case.
        cdload_module.cdload_free(MODEL_FILE);
        battle_file_serve(MODEL_FILE, battle_cube_model_file(cube));
        serve_fighters({{383}});
        // Starting from all zeros makes any texel written outside the allowed columns visible.
        memset(gpu_vram, 0, sizeof gpu_vram);
        battle_scene_add(PARTY, 383, 1);
        frames(1); // a model uploads its texture in its first frame
        EXPECT_EQ(model_place(0) != nullptr, c.fits) << c.shows;
        // Place 0 owns columns 768 to 831 of row 0. The three checks look at the column before it,
        // at its last one, and at 832, the first of place 1. A texture of 65 columns must leave
        // all three at zero, so nothing of it is uploaded, not even the part that would fit.
        EXPECT_EQ(gpu_vram[767], 0) << c.shows;
        EXPECT_EQ(gpu_vram[768 + 63], c.fits ? TEXEL : 0) << c.shows;
        EXPECT_EQ(gpu_vram[768 + 64], 0) << c.shows << ": the next place's columns";
        // The width is part of the expected text, so the message of one case can't be taken for
        // that of the other although the log ring is not emptied between them.
        const std::string line = "battle: species 383: its model's texture is " + std::to_string(c.width) +
                                 " x 16, more than a model place's 64 x 256: not drawn";
        bool logged = false;
        for (int i = 0; i < log_ring_count(); i++) logged = logged || line == log_ring_line(i);
        EXPECT_EQ(logged, !c.fits) << c.shows;
        battle_scene_remove(PARTY);
        frames(1);
    }
}

// The battle's set-up adds its fighters before anything has asked for their files: a model file
// on the disc is loaded then and there, as the console's read of the header did.
TEST_F(BattleScene, AFighterWhoseModelFileIsOnTheDiscIsLoadedAndTakesItsModel) {
    serve_fighters({{383, 0, 0, MODEL_FILE + 7}});
    // Unlike the files served from memory, this one has to be read, so the add below meets a file
    // that is on the disc but not yet loaded.
    game_disc_insert(game_disc_build({{MODEL_FILE + 7, scene_model_file()}}));
    // The add waits for the read within its own call, and no frame of the test runs meanwhile. The
    // disc has to be driven from the vsync hook, or the wait would have nothing to end it.
    vsync_set_post_hook(game_disc_drive_tick);
    battle_scene_add(PARTY, 383, 1);
    // Taken out as soon as the add is back and before the disc is ejected, so that no later vsync
    // drives a disc that is gone.
    vsync_set_post_hook(nullptr);
    EXPECT_NE(cdload_file_bytes(MODEL_FILE + 7), 0u) << "the file is in";
    game_disc_eject();
    ASSERT_NE(model_place(0), nullptr) << "with its model";
    EXPECT_EQ(((battle_model*)model_place(0))->control, battle_scene_find(PARTY));
}

// Covers the answers for a key without a model: species 0, a null record and place number -1. Zero
// is therefore no species, and a caller has to test for null before it uses the record.
TEST_F(BattleScene, EmptyKeysAnswerNothingAndAFullSceneTakesNoMore) {
    serve_fighters({{383}, {384}, {385}, {500}, {501}});
    EXPECT_EQ(battle_scene_value(PARTY), 0);
    EXPECT_EQ(battle_scene_find(PARTY), nullptr);
    EXPECT_EQ(fightstg_80087BF8(PARTY), -1);
    // Species 999 is not in the served index, so the add has to give up before it marks a place as
    // used; a place taken here would be lost to a later fighter.
    battle_scene_add(77, 999, 1);
    EXPECT_EQ(battle_scene_find(77), nullptr) << "a species without a record";
    EXPECT_EQ(fightstg_80087C3C(), 0) << "takes no place";
    battle_scene_add(PARTY, 383, 1);
    battle_scene_add(1, 384, 1);
    battle_scene_add(2, 385, 1);
    battle_scene_add(ENEMY, 500, 1);
    EXPECT_EQ(fightstg_80087C3C(), -1) << "all four used";
    // Species 501 does have a record, so it is the lack of a fifth place alone that turns it away.
    battle_scene_add(17, 501, 1);
    EXPECT_EQ(battle_scene_find(17), nullptr) << "no free place";
    EXPECT_EQ(battle_scene_value(17), 0);
    battle_scene_pose(&scene->task, 2, 1);
    EXPECT_EQ(battle_scene_find(2)->idle, 1);
    battle_scene_pose(&scene->task, 18, 1);
    // The party stands in place 0, which a failed lookup could easily hit by mistake. Its idle
    // flag staying 0 shows that the pose for key 18 touched nothing.
    EXPECT_EQ(battle_scene_find(PARTY)->idle, 0) << "no model of key 18: nothing posed";
}

// Re-keying is how a new form replaces an old one: the new model is loaded hidden under a
// neighbouring key and then takes over the wanted key in one step, so the key is never without a
// model. The new model stays in its own place 1; only its key changes, while place 0 becomes free.
TEST_F(BattleScene, ReKeyingEndsTheOldModelOfTheKey) {
    serve_fighters({{383}, {401}});
    battle_scene_add(PARTY, 383, 1);
    battle_scene_add(1, 401, 0);
    task_object* old_model = model_place(0);
    battle_scene_rekey(1, PARTY);
    EXPECT_EQ(battle_scene_value(PARTY), 401) << "the new model took the key";
    EXPECT_EQ(battle_scene_find(1), nullptr);
    EXPECT_EQ(scene->places[0].used, 0) << "the old place is free";
    EXPECT_EQ(model_place(0), nullptr);
    // The old model is moved out of its place at once, so the place can be used again, but it
    // still runs once in the spare place to end itself. That is why the next check needs a frame.
    EXPECT_EQ(model_place(4), old_model) << "the old model ends in the spare place";
    EXPECT_EQ(old_model->state, TASK_STATE_END);
    frames(1);
    EXPECT_EQ(model_place(4), nullptr) << "and is gone after its last frame";
    // Neither key 5 nor key 6 has a model here, and the party's model must not be touched by the
    // search for them.
    battle_scene_rekey(5, 6);
    EXPECT_EQ(battle_scene_value(PARTY), 401) << "re-keying keys without models changes nothing";
}

// An entrance of a species for a side, run with a scene holding the party's 383 and the enemy's
// 500 and a registered arena object.
struct entrance_run {
    battle_entrance* entrance;
    task_object* arena;
};

// Adds what an entrance works on: both sides' fighters, an arena in the root's place 2 and a
// camera in place 3. The entrance itself goes into place 1, and its own place 0 holds the flash
// while there is one.
class BattleEntrance : public BattleScene {
protected:
    void SetUp() override {
        BattleScene::SetUp();
        // All species that enter in these tests are in the file from the start, so it need not be
        // served again while the scene's models are in use.
        serve_fighters({{383}, {500}, {466}, {467}, {384}});
        battle_scene_add(PARTY, 383, 1);
        battle_scene_add(ENEMY, 500, 1);
        place(root, 2) = &serve_arenas()->task;
        place(root, 3) = battle_camera_new(0x1001);
        // The content does not matter to these tests; the entrance of species 466 merely has to
        // find file 1762 loaded.
        battle_file_serve(1762, {1, 2, 3, 4});
    }
    // The returned pointer is good only as long as the entrance is in its place. The loops that
    // wait for its end therefore test place(root, 1) and not a field of the entrance.
    battle_entrance* start(int32_t species, int32_t side_flag, int32_t weak = 0) {
        auto* e = battle_music_new(species, side_flag, weak);
        place(root, 1) = &e->task;
        return e;
    }
    battle_flash* flash(battle_entrance* e) { return (battle_flash*)place(&e->task, 0); }
};

// Steps through one entrance for each side. The new fighter waits hidden under the key after the
// side's own, the flash rises, and one frame after its full strength the swap, the camera jump and
// the request for sequence 13 happen together, hidden by the flash. Near the end the other side
// comes back into view and the entered fighter takes its idle pose.
TEST_F(BattleEntrance, TheNewModelTakesTheSideOnlyAtTheFlashsFullStrength) {
    for (int32_t side_flag : {0, 1}) {
        int32_t key = side_flag ? ENEMY : PARTY;
        // Gives the opposite side because the party's key is 0: 16 - 0 is the enemy's key and 16 -
        // 16 the party's.
        int32_t other = ENEMY - key;
        battle_entrance* e = start(384, side_flag, 1);
        frames(2); // the model file, then the hidden model under the next key
        ASSERT_NE(battle_scene_find(key + 1), nullptr) << side_flag;
        EXPECT_EQ(battle_scene_find(key + 1)->pass_a.on, 0) << side_flag << ": waiting hidden";
        int32_t frame = 0;
        bool hidden_before_flash = false;
        // Stops in the very frame in which the flash reaches its full strength, before the
        // entrance has acted on it. The limit of 400 frames turns an entrance that never flashes
        // into a failed check instead of an endless loop.
        for (; frame < 400 && (!flash(e) || flash(e)->level < BATTLE_FLASH_FULL); frame++) {
            EXPECT_EQ(e->entered, 0) << side_flag << ": frame " << frame;
            EXPECT_EQ(battle_scene_value(key), side_flag ? 500 : 383) << side_flag << ": the old model stays";
            // Overwritten in each frame until the flash exists, so what remains is the state seen
            // just before it came.
            if (!flash(e)) hidden_before_flash = battle_scene_find(other)->pass_a.on == 0;
            frames(1);
        }
        ASSERT_NE(flash(e), nullptr) << side_flag;
        EXPECT_TRUE(hidden_before_flash) << side_flag << ": the other side is out of view";
        EXPECT_EQ(e->entered, 0) << side_flag << ": the flash has just reached its full strength";
        // The entrance notices the full strength in the frame after it was reached, so exactly one
        // more frame separates the old model from the new one.
        frames(1);
        EXPECT_EQ(e->entered, 1) << side_flag;
        auto* camera = (battle_camera*)place(root, 3);
        EXPECT_EQ(camera->task.substate, 2) << side_flag << ": a jump, applied once this frame";
        EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << side_flag;
        // The fixture gives each view a projection that names its side and number, so this one
        // value tells which view the camera took: number 2 for the enemy's side, 10 for the
        // party's.
        EXPECT_EQ(camera->current.projection, side_flag ? ENEMY_VIEW_MARK + 2 : PARTY_VIEW_MARK + 10)
            << side_flag << ": the side's view at once";
        EXPECT_EQ(battle_scene_value(key), 384) << side_flag;
        EXPECT_EQ(battle_scene_find(key + 1), nullptr) << side_flag;
        EXPECT_EQ(battle_scene_find(key)->requested, 13) << side_flag;
        EXPECT_EQ(battle_scene_find(key)->pass_a.on, 1) << side_flag;
        for (frame = 0; frame < 400 && place(root, 1); frame++) frames(1);
        EXPECT_EQ(place(root, 1), nullptr) << side_flag << ": the entrance has ended";
        EXPECT_EQ(battle_scene_find(key)->requested, 2) << side_flag << ": the weak idle pose";
        EXPECT_EQ(battle_scene_find(other)->pass_a.on, 1) << side_flag << ": the other side is back";
        // Puts the first fighter back under the key, so that the second side also starts with 383
        // against 500.
        battle_scene_remove(key);
        battle_scene_add(key, side_flag ? 500 : 383, 1);
        frames(1);
    }
}

// Compares the two special species with an ordinary one. 466 moves the battle to arena 22 and
// leaves the music alone, 467 changes the music word and plays it in arena 9, and 384 changes
// neither, which shows that the effects belong to the species and not to entrances as such.
TEST_F(BattleEntrance, TwoSpeciesChangeTheArenaOrTheMusic) {
    struct {
        int16_t species;
        int32_t arena;       // of records_state afterwards
        uint32_t music;      // of records_state afterwards
        int32_t arena_calls; // changes of the arena object
        bool plays_music;
    } cases[] = {
        {466, 22, 0x60040011, 1, false},
        {467, 9, 0x60980000, 0, true},
        {384, 9, 0x60040011, 0, false},
    };
    for (const auto& c : cases) {
        records_state.arena_id = 9;
        records_state.battle_music = 0x60040011;
        recorded_sounds().clear();
        auto* arena = (battle_arena*)place(root, 2);
        // The case before may have left the arena object in arena 22, so it is sent back to 9 with
        // the shortest fades and run until it rests in state 1, sub-state 4. A change still under
        // way would mix with the one being tested.
        battle_set_change(&arena->task, 9, 1, 1);
        for (int32_t frame = 0; frame < 20 && (arena->task.state != 1 || arena->task.substate != 4); frame++) frames(1);
        ASSERT_EQ(arena->task.substate, 4) << c.species << ": arena 9 at rest";
        // The entrance asks for a fade of one frame each way, so 0 can't come from a change. A
        // fade_out still 0 at the end proves that nobody asked, which the arena number alone would
        // not show.
        arena->fade_out = arena->fade_in = 0; // marks the frame counts as not asked for
        start(c.species, 1);
        for (int32_t frame = 0; frame < 600 && place(root, 1); frame++) frames(1);
        EXPECT_EQ(place(root, 1), nullptr) << c.species;
        EXPECT_EQ(records_state.arena_id, c.arena) << c.species;
        EXPECT_EQ((uint32_t)records_state.battle_music, c.music) << c.species;
        EXPECT_EQ(arena->arena_id, c.arena_calls ? 22 : 9) << c.species << ": the arena object changed or not";
        if (c.arena_calls) {
            EXPECT_EQ(arena->old_arena_id, 9) << c.species;
            EXPECT_EQ(arena->fade_out, 1) << c.species;
            EXPECT_EQ(arena->fade_in, 1) << c.species;
        } else {
            EXPECT_EQ(arena->fade_out, 0) << c.species << ": not asked";
        }
        bool played = false;
        for (uint32_t id : recorded_sounds()) played = played || id == 0x60980000;
        EXPECT_EQ(played, c.plays_music) << c.species;
        EXPECT_EQ(battle_scene_value(ENEMY), c.species) << c.species;
        battle_scene_remove(ENEMY);
        battle_scene_add(ENEMY, 500, 1);
    }
}

// A variable outside the test, because the function put into sound_module takes no argument
// through which the test could tell it that loading is done.
int32_t bank_loading = 0;
int32_t bank_loading_busy() { return bank_loading; }

// Species 466 waits for file 1762 and species 467 for its sound bank before the entrance shows
// anything: the old model stays and no flash comes until the load is done.
TEST_F(BattleEntrance, TheArenaAndMusicSpeciesWaitForTheirLoad) {
    struct {
        int16_t species;
        bool file; // waits for file 1762; else for the sound bank
    } cases[] = {{466, true}, {467, false}};
    for (const auto& c : cases) {
        // SetUp served file 1762 as loaded. Setting its slot back to queued makes it look as if
        // the read were still going on; for species 467 it stays loaded, so that the sound bank is
        // the only thing left to wait for.
        for (cdload_slot& slot : cdload_module.slots)
            if (slot.file == 1762) slot.state = c.file ? CDLOAD_QUEUED : CDLOAD_LOADED;
        bank_loading = c.file ? 0 : 1;
        sound_module.sound_busy = bank_loading_busy;
        battle_entrance* e = start(c.species, 1);
        // Eight frames are well past the two in which an ordinary entrance has its hidden model
        // ready, so state 0 here means waiting and not merely starting.
        frames(8);
        EXPECT_EQ(e->task.state, 0) << c.species << ": still loading";
        EXPECT_EQ(flash(e), nullptr) << c.species;
        EXPECT_EQ(battle_scene_find(ENEMY + 1)->pass_a.on, 0) << c.species << ": the new model waits hidden";
        // The other side may be hidden only when the entrance really plays; hidden earlier, it
        // would be missing from view for as long as the load takes.
        EXPECT_EQ(battle_scene_find(PARTY)->pass_a.on, 1) << c.species << ": the other side stays in view";
        for (cdload_slot& slot : cdload_module.slots)
            if (slot.file == 1762) slot.state = CDLOAD_LOADED;
        bank_loading = 0;
        // One frame after the load is enough, because the entrance looks at the load state again
        // in every frame it waits.
        frames(1);
        EXPECT_EQ(e->task.state, 1) << c.species << ": the entrance plays once loaded";
        for (int32_t frame = 0; frame < 600 && place(root, 1); frame++) frames(1);
        EXPECT_EQ(battle_scene_value(ENEMY), c.species) << c.species;
        battle_scene_remove(ENEMY);
        battle_scene_add(ENEMY, 500, 1);
        frames(1);
    }
}

// The hit reaction of a reaction number: the script it plays after ten time units.
TEST_F(BattleScene, TheHitReactionPlaysScriptRPlusOneAfterTenUnits) {
    serve_fighters({{383}});
    // Reactions 1 and 2 play scripts 2 and 3, so the set needs entries 0 to 3.
    serve_end_scripts(4);
    battle_scene_add(PARTY, 383, 1);
    // Sprite key 51's animation data: no tracks, so its set ends on its second frame.
    battle_file_serve(SPRITE_FILE, sprite_animation_file({}));
    // The row names key 51 and entry 0 of file 1502; the row after it ends the table, so a search
    // for another key stops there.
    battle_sprite_table[0] = {51, 0, (uint32_t)SPRITE_FILE << 16};
    battle_sprite_table[1] = {BATTLE_SPRITE_END, 0, 0};
    for (int32_t r : {1, 2}) {
        recorded_sounds().clear();
        task_object* reaction = battle_scene_task_new(r);
        place(root, 1) = reaction;
        // The first frame creates the sprite set and plays the sound, and its three units do not
        // count towards the ten. After it come three frames with 9 units, still too few, and a
        // fourth that reaches 12, past ten, in which the script starts.
        frames(1, 3);
        auto* sprites = (const battle_sprite_set*)place(reaction, 0);
        ASSERT_NE(sprites, nullptr) << r << ": the sprite set of key 51";
        EXPECT_EQ(sprites->task.main_fn, fightstg_80089A24) << r;
        EXPECT_EQ(sprites->key, 51) << r;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x800429BF}) << r;
        frames(3, 3); // nine units
        EXPECT_EQ(place(reaction, 1), nullptr) << r << ": no script before ten units";
        frames(1, 3);
        auto* anim = (const battle_anim_task*)place(reaction, 1);
        ASSERT_NE(anim, nullptr) << r;
        EXPECT_EQ(anim->task.main_fn, fightstg_8008C590) << r << ": an animation-script task";
        EXPECT_EQ(anim->script, r + 1) << r;
        // The party's fighter is the one that reacts, and its scripts come from the record patched
        // by serve_end_scripts.
        EXPECT_EQ(anim->enemy_flag, 0) << r;
        for (int32_t frame = 0; frame < 10 && place(root, 1); frame++) frames(1);
        EXPECT_EQ(place(root, 1), nullptr) << r << ": it ends with its script";
    }
}

// Runs both kinds of the transformation to their end. Flag 0 goes through arena 28 and asks for
// sequence 13, flag 1 through arena 31 and sequence 14; both return to arena 9, leave species 401
// under the party's key and finish on the battle music that records_state held at the start.
TEST_F(BattleScene, TheTransformationChangesTheArenaAndBackAndPlaysTheBattleMusicAgain) {
    for (int32_t flag : {0, 1}) {
        serve_fighters({{383}, {500}, {401}});
        battle_file_serve(2210, {0});
        battle_scene_add(PARTY, 383, 1);
        battle_scene_add(ENEMY, 500, 1);
        auto* arena_object = serve_arenas();
        task_object* arena = &arena_object->task;
        place(root, 2) = arena;
        records_state.arena_id = 9;
        records_state.battle_music = 0x60040011;
        recorded_sounds().clear();
        std::vector<int32_t> arenas;
        task_object* t = battle_effect_new(401, flag);
        place(root, 1) = t;
        int32_t last_arena = arena_object->arena_id;
        bool rose = false;
        int32_t frame = 0;
        for (; frame < 2000 && place(root, 1); frame++) {
            frames(1, 4);
            // Arena changes are noted by comparing with the frame before, so the list holds the
            // order of the changes and not just the last arena, and the fade lengths are read
            // while they still belong to that change.
            if (arena_object->arena_id != last_arena) {
                last_arena = arena_object->arena_id;
                arenas.push_back(last_arena);
                EXPECT_EQ(arena_object->fade_out, 32) << flag;
                EXPECT_EQ(arena_object->fade_in, 32) << flag;
            }
            // The request is seen during the run and kept in a flag, because another sequence may
            // have been asked for by the time the effect ends. The lookup is tested first, as it
            // answers null when the key has no model.
            if (battle_scene_find(PARTY) && battle_scene_find(PARTY)->requested == (flag ? 14 : 13)) rose = true;
        }
        EXPECT_EQ(place(root, 1), nullptr) << flag << ": ended after " << frame << " frames";
        EXPECT_EQ(arenas, (std::vector<int32_t>{flag ? 31 : 28, 9})) << flag;
        EXPECT_TRUE(rose) << flag;
        EXPECT_EQ(battle_scene_value(PARTY), 401) << flag << ": the new form took the party's key";
        EXPECT_EQ(battle_scene_find(1), nullptr) << flag;
        ASSERT_FALSE(recorded_sounds().empty()) << flag;
        EXPECT_EQ(recorded_sounds().front(), 0x41140000u) << flag;
        EXPECT_EQ(recorded_sounds().back(), 0x60040011u) << flag << ": the battle music again at its end";
        EXPECT_EQ(battle_scene_find(ENEMY)->pass_a.on, 1) << flag << ": the enemy shown again";
        EXPECT_EQ(battle_scene_find(PARTY)->pass_b.on, 0) << flag << ": the outline is off";
        // The second round serves new arenas and makes a new object, so this one is killed and its
        // place emptied; otherwise the root would go on running a task that is gone.
        heap_objects.task_kill(arena);
        place(root, 2) = nullptr;
        battle_scene_remove(PARTY);
        battle_scene_remove(ENEMY);
        frames(1);
    }
}

// The transformation as the frame's end draws it: a big red cube seen through the party's view 9,
// the camera and the arena the battle's own. While the bands move, the textured cube shows only
// above the band line and its green outline only below it; afterwards the new form shows whole.
TEST_F(BattleScene, TheTransformationWipesTheTexturedFighterIntoItsOutlineAndBack) {
    enum : uint16_t { RED = 0x001F, GREEN = 0x03E0 }; // the cube's texel; the outline's (0, 255, 0)
    cube_fixture cube;
    cube.half = 400;
    cube.textured = true;
    cube.texel = RED;
    cube.stream = battle_cube_flat_stream();
    cube.header_at = 0x11;
    cube.sequences.assign(20, {{0, 1, 0, 1}, {1, 0, -1, 0}});
    cdload_module.cdload_free(MODEL_FILE);
    battle_file_serve(MODEL_FILE, battle_cube_model_file(cube));
    serve_fighters({{383}, {500}, {401}});
    // View 9 of both forms looks from 1500 before the middle onto it with projection 300; a record
    // counts from the party's home 5120 before the middle and keeps y and z negated.
    for (uint32_t n : {0u, 2u}) {
        uint8_t* r = fighters_file.data() + fighter_data_record_offset(fighters_file, false, n);
        const int16_t eye = 5120 + 1500, middle = 5120, projection = 300;
        // View 9 lies at byte 26 + 54 for the eye and 98 + 54 for the point looked at, six bytes
        // each, and the depth is the third half-word: bytes 84 and 156. The projections take two
        // bytes each, so this one is at 170 + 18 = 188. Eye and target differ only in depth, by
        // 6620 - 5120 = 1500.
        memcpy(r + 26 + 6 * 9 + 4, &eye, 2);
        memcpy(r + 98 + 6 * 9 + 4, &middle, 2);
        memcpy(r + 170 + 2 * 9, &projection, 2);
    }
    // The records were changed after serve_fighters had served them, so the file and the
    // remembered fighter are dropped and the patched bytes served again.
    cdload_module.cdload_free(460);
    battle_fighter_cache.id = -1;
    battle_file_serve(460, fighters_file);
    battle_file_serve(2210, {0});
    battle_scene_add(PARTY, 383, 1);
    battle_scene_place(PARTY);
    // The arenas clear the screen to their background; their model is a cube too small to show.
    cube_fixture speck;
    speck.half = 1;
    // In a file of its own, because the fighters' cube under file 1500 would otherwise also be
    // drawn as the arena and its red would spoil the pixel counts.
    battle_file_serve(ARENA_MODEL_FILE, battle_cube_model_file(speck));
    place(root, 2) = &serve_arenas(ARENA_MODEL_FILE)->task;
    place(root, 3) = battle_camera_new(0x1001);
    records_state.arena_id = 9;
    auto* t = (battle_transformation*)battle_effect_new(401, 0);
    place(root, 1) = &t->task;
    // The 3-D library as the game's start-up and the battle's display set-up leave it.
    GsInitGraph(320, 240, 1, 1, 0);
    gfx_module.gfx_init_display(320, 240, 0, 0);
    // Leftover pixels would be counted as well, so the video memory starts black.
    memset(gpu_vram, 0, sizeof gpu_vram);
    gfx_module.gfx_install_vsync_callback();
    const std::string dir = make_scratch_dir();
    // Frames until the effect reaches sub-state s with the band line between 60 and 180 (or has
    // ended, for s -1); → the red and green pixels of the last frame drawn above and below the
    // line, its picture written to name.
    struct split {
        int32_t red_above, green_above, red_below, green_below;
    };
    // Runs until the wanted moment and then counts the picture. If that moment never comes, the
    // loop gives up after 400 frames and still counts the last picture, and the sub-state check in
    // the caller reports the failure.
    auto frames_until = [&](int32_t s, const char* name) {
        // The middle of the 240 rows, used when the effect has ended and there is no band line
        // left; both halves are then expected to be red.
        int32_t line = 120;
        for (int32_t frame = 0; frame < 400; frame++) {
            battle_menu_frame(root, 0, 0, 8);
            gfx_module.gfx_end_frame(1);
            // The band must lie between rows 60 and 180, so that at least 60 rows are left on
            // either side of it and each count has enough picture to work with.
            if (s < 0 ? place(root, 1) == nullptr
                      : t->task.substate == s && t->band_model >= 60 && t->band_model <= 180) {
                if (s >= 0) line = t->band_model;
                break;
            }
        }
        EXPECT_TRUE(gpu_write_vram_ppm((dir + "/" + name).c_str()) == 0);
        // Ending the frame has already switched the drawing index to the other buffer, so the
        // picture just finished lies in the one it does not name. The two buffers start at rows 0
        // and 256.
        const int32_t top = gfx_module.drawing_index ? 0 : 256; // the buffer just drawn
        split out = {};
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 320; x++) {
                // Bit 15 is the mask bit and not part of the colour, so it is dropped before
                // comparing with the five-bit red and green values.
                uint16_t p = gpu_vram[(top + y) * GPU_VRAM_WIDTH + x] & 0x7FFF;
                (y < line ? out.red_above : out.red_below) += p == RED;
                (y < line ? out.green_above : out.green_below) += p == GREEN;
            }
        return out;
    };
    // Sub-state 3 is the wipe into the outline and 8 the wipe out of it. Both are expected to show
    // the same split, texture above the line and outline below, which is why one set of checks
    // serves for the two.
    for (auto [s, name] : {std::pair{3, "wipe_in.ppm"}, std::pair{8, "wipe_out.ppm"}}) {
        const split seen = frames_until(s, name);
        const std::string picture = dir + "/" + name;
        EXPECT_EQ(t->task.substate, s) << picture;
        EXPECT_GT(seen.red_above, 1000) << picture << ": the textured fighter above the band";
        EXPECT_EQ(seen.green_above, 0) << picture << ": no outline above it";
        EXPECT_EQ(seen.red_below, 0) << picture << ": no texture below it";
        EXPECT_GT(seen.green_below, 100) << picture << ": the outline below it";
    }
    // A sub-state of -1 asks for the end of the effect. From there on t must not be read any more,
    // and the lambda tests the root's place instead.
    const split after = frames_until(-1, "wipe_done.ppm");
    EXPECT_EQ(place(root, 1), nullptr) << "the effect has ended";
    EXPECT_GT(after.red_above, 1000) << dir << "/wipe_done.ppm";
    EXPECT_GT(after.red_below, 1000) << dir << "/wipe_done.ppm: the new form shows whole";
    EXPECT_EQ(after.green_above + after.green_below, 0) << dir << "/wipe_done.ppm: its outline is off";
    // Takes out the callback installed above, so that it does not run in the tests that follow.
    vsync_reset();
}

// A model of the scene whose texture lies at (texture_x, texture_y), and its texture animation
// from key 700's block.
class BattleTextureAnimation : public BattleScene {
protected:
    // Each entry is ten bytes: the destination x, y, width and height within the texture, then
    // three source corners, one per frame. An entry of four zero bytes leaves its slot unused. The
    // texture base is set by hand, so that a test can put the rectangles at the edges of video
    // memory.
    battle_texture_anim* start(const std::vector<std::vector<uint8_t>>& entries, int32_t texture_x = 256,
                               int32_t texture_y = 0) {
        serve_fighters({{700}});
        // The block the record refers to lies past the tables: write the entries there.
        uint32_t at = fighter_data_record_offset(fighters_file, false, 0);
        // The word at byte 12 of the record is an address that counts from 0x10000, the base given
        // to fighter_data_file, so taking the base off turns it into an offset within the file.
        uint32_t block = (uint32_t)((int32_t)le32(fighters_file.data() + at + 12) - 0x10000);
        // Room for 16 entries of ten bytes and a last one for the end mark. The new bytes are
        // zero, so the frames an entry leaves out read as (0, 0).
        fighters_file.resize(block + 16 * 10 + 10, 0);
        size_t k = 0;
        for (const auto& e : entries) {
            memcpy(fighters_file.data() + block + 10 * k, e.data(), e.size());
            k++;
        }
        // A first byte of 255 ends the list, so it has to follow directly after the last entry
        // written.
        fighters_file[block + 10 * k] = 255;
        cdload_module.cdload_free(460);
        battle_fighter_cache.id = -1;
        battle_file_serve(460, fighters_file);
        battle_scene_add(PARTY, 700, 1);
        model = (battle_model*)model_place(0);
        model->texture_x = texture_x;
        model->texture_y = texture_y;
        // The model starts its own animation of the species in its first frame; the test's
        // animation takes its place.
        model->task.main_fn(&model->task, model->task.work);
        // A reference to the model's own child place, so that setting it to null empties the
        // place. With both animations alive every rectangle would be copied twice and the lists of
        // moves would not match.
        task_object*& own = place(&model->task, 0);
        EXPECT_NE(own, nullptr) << "the model's own animation";
        if (own) heap_objects.task_kill(own);
        own = nullptr;
        battle_texture_anim* a = fightstg_8008B508(model, 700);
        place(root, 1) = &a->task;
        return a;
    }
    // The video-memory moves of one frame of the tree: (source x, y, destination x, y).
    std::vector<std::vector<int32_t>> frame_moves(int32_t ticks = 1) {
        battle_frame_step = ticks;
        uint8_t* before = gfx_module.buffers[gfx_module.drawing_index];
        battle_menu_frame(root, 0, 0, ticks);
        uint8_t* after = gfx_module.gfx_packet_ptr();
        std::vector<std::vector<int32_t>> moves;
        for (uint8_t* p = before; p + 24 <= after; p += 24) {
            // Each word holds x in its low half and y in its high half, so 0x00040103 stands for
            // the source (259, 4).
            uint32_t source = le32(p + 12), dest = le32(p + 16);
            moves.push_back({(int32_t)(source & 0xFFFF), (int32_t)(source >> 16), (int32_t)(dest & 0xFFFF),
                             (int32_t)(dest >> 16)});
        }
        return moves;
    }
    battle_model* model = nullptr;
};

// The result is the eye frame: 0 open, 1 half shut, 2 shut. Sequences 2, 4 and 11 hold the eyes in
// place and clear the timer. Otherwise the timer decides: above 13 open, 13 to 10 half, 9 to 6
// shut, 5 to 2 half, and at 1 or 0 a new timer starts with the eyes open.
TEST_F(BattleTextureAnimation, TheEyesFollowTheSequenceOrTheBlinkTimer) {
    struct {
        const char* shows;
        int32_t sequence;
        int32_t blink;
        int32_t frame;
        int32_t blink_after; // before this frame's clock step
    } cases[] = {
        {"sequence 2: half shut", 2, 50, 1, 0},
        {"sequence 4: shut", 4, 50, 2, 0},
        {"sequence 11: shut", 11, 50, 2, 0},
        {"sequence 12: by the timer", 12, 50, 0, 50},
        {"above 13: open", 1, 14, 0, 14},
        {"13: half", 1, 13, 1, 13},
        {"10: half", 1, 10, 1, 10},
        {"9: shut", 1, 9, 2, 9},
        {"6: shut", 1, 6, 2, 6},
        {"5: half", 1, 5, 1, 5},
        {"2: half", 1, 2, 1, 2},
        {"1: a new timer, open", 1, 1, 0, 60 + (77 & 0x7F)},
        {"0: a new timer, open", 1, 0, 0, 60 + (77 & 0x7F)},
    };
    battle_random_table({77});
    battle_texture_anim* a = start({{0, 0, 4, 4, 10, 10, 20, 20, 30, 30}});
    for (const auto& c : cases) {
        // Set again for each case, so that a new timer draws 77 whatever the cases before have
        // used up: 60 + (77 & 127) = 137.
        battle_random_table({77});
        model->sequence = c.sequence;
        a->blink = c.blink;
        EXPECT_EQ(fightstg_8008B118(a), c.frame) << c.shows;
        EXPECT_EQ(a->blink, c.blink_after) << c.shows;
    }
}

// A slot past the first two shows each of its three frames for six units, so the frame is time /
// 6, counted round by three. It changes at 6, 12 and 18, and a copy is made then and not in the
// units between. Nothing is copied at time 0, since frame 0 is where the slot starts.
TEST_F(BattleTextureAnimation, TheOtherSlotsCycleAndARectangleIsCopiedOnlyWhenItsFrameChanges) {
    // Slots 0 and 1 unused; slot 2 at (40, 50) from (1, 2), (3, 4), (5, 6) of the texture.
    battle_texture_anim* a = start({{0, 0, 0, 0}, {0, 0, 0, 0}, {40, 50, 8, 8, 1, 2, 3, 4, 5, 6}});
    model->sequence = 1;
    // Both corners are offsets from the texture's base at x 256: frame 1 is copied from 256 + 3 =
    // 259, row 4, to 256 + 40 = 296, row 50.
    const std::vector<int32_t> frame1 = {256 + 3, 4, 256 + 40, 50}, frame2 = {256 + 5, 6, 256 + 40, 50},
                               frame0 = {256 + 1, 2, 256 + 40, 50};
    std::vector<std::vector<std::vector<int32_t>>> seen;
    for (int32_t u = 0; u < 20; u++) seen.push_back(frame_moves(1));
    for (int32_t u = 0; u < 20; u++) {
        std::vector<std::vector<int32_t>> want;
        if (u == 6) want = {frame1};
        if (u == 12) want = {frame2};
        if (u == 18) want = {frame0};
        EXPECT_EQ(seen[u], want) << "time " << u;
    }
    EXPECT_EQ(a->time, 20);
    // With no time passing, the frame number stays the same and so no copy is due.
    battle_frame_step = 0;
    EXPECT_EQ(frame_moves(0), (std::vector<std::vector<int32_t>>{})) << "a paused clock changes nothing";
}

// The copies of slot 2 over twenty time units: frames 1, 2 and 0 at units 6, 12 and 18.
using moves_t = std::vector<std::vector<int32_t>>;

// Video memory is 1024 by 512, and a rectangle that ends exactly at the edge still fits: 768 + 248
// + 8 = 1024, while 768 + 250 + 8 = 1026 does not, and downwards 256 + 248 + 8 = 512. A
// destination outside loses all three copies, a source outside only the copy of its own frame.
TEST_F(BattleTextureAnimation, ARectangleLeavingVideoMemoryIsSkipped) {
    struct {
        const char* shows;
        std::vector<uint8_t> entry;
        int32_t texture_x, texture_y;
        moves_t moves; // (source x, y, destination x, y) of each copy made
    } cases[] = {
        {"inside",
         {40, 50, 8, 8, 1, 2, 3, 4, 5, 6},
         256,
         0,
         {{259, 4, 296, 50}, {261, 6, 296, 50}, {257, 2, 296, 50}}},
        {"the destination ends at the right edge",
         {248, 0, 8, 8, 1, 2, 3, 4, 5, 6},
         768,
         0,
         {{771, 4, 1016, 0}, {773, 6, 1016, 0}, {769, 2, 1016, 0}}},
        {"the destination passes the right edge", {250, 0, 8, 8, 1, 2, 3, 4, 5, 6}, 768, 0, {}},
        {"frame 1's source passes the right edge",
         {0, 0, 8, 8, 1, 2, 250, 4, 5, 6},
         768,
         0,
         {{773, 6, 768, 0}, {769, 2, 768, 0}}},
        {"the destination ends at the bottom",
         {0, 248, 8, 8, 1, 2, 3, 4, 5, 6},
         0,
         256,
         {{3, 260, 0, 504}, {5, 262, 0, 504}, {1, 258, 0, 504}}},
        {"the destination passes the bottom", {0, 250, 8, 8, 1, 2, 3, 4, 5, 6}, 0, 256, {}},
        {"the last frame's source passes the bottom",
         {0, 0, 8, 8, 1, 2, 3, 4, 5, 252},
         0,
         256,
         {{3, 260, 0, 256}, {1, 258, 0, 256}}},
    };
    for (const auto& c : cases) {
        battle_texture_anim* a = start({{0, 0, 0, 0}, {0, 0, 0, 0}, c.entry}, c.texture_x, c.texture_y);
        model->sequence = 1;
        // Starts after the animation is created, so that the captured text holds only what its
        // frames log.
        testing::internal::CaptureStderr();
        moves_t moves;
        for (int32_t u = 0; u < 20; u++)
            for (const auto& m : frame_moves(1)) moves.push_back(m);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(moves, c.moves) << c.shows;
        size_t logged = 0;
        for (size_t at = log.find("leaves video memory"); at != std::string::npos;
             at = log.find("leaves video memory", at + 1))
            logged++;
        // Three moves mean that nothing was skipped. In the other cases up to three copies are
        // left out within the twenty units, but the message may come only once, so that a running
        // animation does not fill the log.
        EXPECT_EQ(logged, c.moves.size() == 3 ? 0u : 1u) << c.shows << ": logged once: " << log;
        EXPECT_EQ(place(root, 1), &a->task) << c.shows << ": the animation goes on";
        // The animation holds on to the model, so it goes before the model is removed.
        heap_objects.task_kill(place(root, 1));
        place(root, 1) = nullptr;
        battle_scene_remove(PARTY);
        frames(1);
    }
}

// The check has to use the base at the moment of each copy and not a result kept from the start,
// because a model's texture can be moved while its animation runs. From base 776 the rectangle
// would end at 776 + 248 + 8 = 1032, past 1024.
TEST_F(BattleTextureAnimation, EachCopyIsCheckedAgainstTheTextureBaseOfItsFrame) {
    // Destination (248, 0) of 8 by 8: inside from base 768, past the right edge from base 776.
    struct {
        const char* shows;
        int32_t created_at, moved_to, moved_after; // the base moves after that many units
        moves_t moves;
    } cases[] = {
        {"fits when created, moved out before its first copy", 768, 776, 0, {}},
        {"out when created, moved in before its first copy",
         776,
         768,
         0,
         {{771, 4, 1016, 0}, {773, 6, 1016, 0}, {769, 2, 1016, 0}}},
        {"moved out after its first copy", 768, 776, 7, {{771, 4, 1016, 0}}},
    };
    for (const auto& c : cases) {
        start({{0, 0, 0, 0}, {0, 0, 0, 0}, {248, 0, 8, 8, 1, 2, 3, 4, 5, 6}}, c.created_at, 0);
        model->sequence = 1;
        testing::internal::CaptureStderr();
        moves_t moves;
        for (int32_t u = 0; u < 20; u++) {
            // Moved before the frame of that unit runs. With 7, the copy at unit 6 still uses base
            // 768 and those at 12 and 18 already use 776, so one move is left.
            if (u == c.moved_after) model->texture_x = c.moved_to;
            for (const auto& m : frame_moves(1)) moves.push_back(m);
        }
        // The capture has to be ended before the next case can start one; the text itself is not
        // needed here.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(moves, c.moves) << c.shows;
        heap_objects.task_kill(place(root, 1));
        place(root, 1) = nullptr;
        battle_scene_remove(PARTY);
        frames(1);
    }
}

TEST_F(BattleTextureAnimation, KeyZeroHasNoAnimation) {
    serve_fighters({{700}});
    battle_scene_add(PARTY, 700, 1);
    EXPECT_EQ(fightstg_8008B508((battle_model*)model_place(0), 0), nullptr);
}

// Targets 1 to 3 name the party's keys 0 to 2 and 4 to 6 the enemy's keys 16 to 18, whichever side
// asks. 0 and values outside 1 to 6, such as 7 and -1, fall back to the side that gave the
// command.
TEST_F(BattleScene, TheTargetWordOfAModelCommandNamesAKey) {
    const int32_t targets[][3] = {{0, PARTY, PARTY}, {0, ENEMY, ENEMY}, {1, ENEMY, 0}, {3, ENEMY, 2},
                                  {4, PARTY, 16},    {6, PARTY, 18},   {7, ENEMY, ENEMY}, {-1, PARTY, PARTY}};
    for (const auto& t : targets) EXPECT_EQ(fightstg_8008B630(t[0], t[1]), t[2]) << t[0] << " for " << t[1];
}

TEST_F(BattleScene, TheIdleCameraKeepsItsRowsAndPicksTheNextRowAtRandom) {
    // Each row's (duration, motion) steps, then the rows that may follow it.
    const std::vector<std::pair<int16_t, int16_t>> rows[3] = {
        {{1800, 1}, {480, 9}, {360, 3}, {300, 4}, {480, 9}},
        {{360, 6}, {900, 1}, {300, 5}, {480, 9}},
        {{1920, 1}, {360, 6}, {180, 7}, {480, 9}},
    };
    for (int32_t r = 0; r < 3; r++) {
        size_t n = 0;
        // A negative duration ends a row. The check inside the loop stops the test if a row is
        // longer than expected, before the expected list is read past its end.
        for (; battle_idle_rows[r][n].duration >= 0; n++) {
            ASSERT_LT(n, rows[r].size()) << r;
            EXPECT_EQ(battle_idle_rows[r][n].duration, rows[r][n].first) << r << ", " << n;
            EXPECT_EQ(battle_idle_rows[r][n].motion, rows[r][n].second) << r << ", " << n;
        }
        EXPECT_EQ(n, rows[r].size()) << r;
    }
    // Random values 1, 1, 0: from row 0 (entry 1) to row 2, (entry 1) to row 1, (entry 0) to row 0.
    battle_random_table({1, 1, 0});
    task_object* camera = fightstg_80087B84();
    place(root, 1) = camera;
    auto* c = (battle_idle_camera*)camera;
    std::vector<std::pair<int32_t, int32_t>> played; // (row, motion) as each step begins
    // Neither value can be mistaken for a first step: the opening motion has a negative entry,
    // noted as -1, so -2 makes sure that it is recorded as well.
    int32_t last_entry = -2, last_row = -1;
    // The steps up to the sixteenth take 90 + 3420 + 2940 + 2040 + 1800 = 10290 units, a little
    // over 1029 frames of ten, so 2000 frames leave room and still end the loop if the camera gets
    // stuck.
    for (int32_t frame = 0; frame < 2000 && played.size() < 16; frame++) {
        frames(1, 10);
        if (c->entry != last_entry || c->row != last_row) {
            played.push_back({c->entry < 0 ? -1 : c->row, c->motion});
            last_entry = c->entry;
            last_row = c->row;
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> want = {
        {-1, 10}, {0, 1}, {0, 9}, {0, 3}, {0, 4}, {0, 9}, {2, 1}, {2, 6},
        {2, 7},   {2, 9}, {1, 6}, {1, 1}, {1, 5}, {1, 9}, {0, 1}, {0, 9},
    };
    EXPECT_EQ(played, want);
}

// Each frame takes its ticks off the remaining time, and the next step is chosen in the frame that
// finds it used up: 90 - 4 = 86, then 86 - 22 x 4 = -2. The two units too many are not carried
// over, since the next step starts from its full 1800 and shows 1796 after its first frame.
TEST_F(BattleScene, TheIdleCameraCountsItsStepsDownByTheFrameTime) {
    battle_random_table({0});
    auto* camera = (battle_camera*)battle_camera_new(0x1001);
    place(root, 2) = &camera->task;
    auto* c = (battle_idle_camera*)fightstg_80087B84();
    place(root, 1) = &c->task;
    frames(1, 4);
    EXPECT_EQ(c->motion, 10);
    EXPECT_EQ(c->remaining, 86) << "the opening motion's 90 units";
    frames(22, 4); // 90 units in all
    EXPECT_EQ(c->motion, 10);
    EXPECT_EQ(c->remaining, -2);
    frames(1, 4);
    EXPECT_EQ(c->motion, 1);
    EXPECT_EQ(c->remaining, 1796) << "row 0 starts with 1800 units";
    int16_t ry = c->view.ry;
    frames(1, 4);
    // The difference is cut to 16 bits, so it stays right when the angle wraps round.
    EXPECT_EQ((int16_t)(c->view.ry - ry), 4) << "motion 1 orbits by the frame time";
    EXPECT_EQ(camera->progress, BATTLE_CAMERA_REST) << "set, not glided";
    EXPECT_EQ(camera->current.ry, c->view.ry);
}

// Every component moves by the same share of the way. With four steps, one tick gives a quarter,
// 4096 / 4 = 1024 and 200 / 4 = 50, and two more give three quarters, 3072 and 150. The next three
// ticks would overshoot, so the blend stops at the full value and stays there.
TEST_F(BattleScene, TheLightsBlendToANewSetOverItsSteps) {
    auto* lights = (battle_lights*)battle_lights_new(0x1001);
    place(root, 1) = &lights->task;
    EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_LIGHTS, -1, -1), &lights->task);
    battle_light_set dark{}, bright{};
    bright.lights[0] = {4096, -4096, 2048, 200, 100, 40};
    bright.ambient[0] = 80;
    lights->set(lights, &dark);
    lights->blend(lights, &bright, 4);
    struct {
        int32_t ticks;
        int32_t vx, vy, r, ambient;
    } steps[] = {{1, 1024, -1024, 50, 20}, {2, 3072, -3072, 150, 60}, {3, 4096, -4096, 200, 80}, {1, 4096, -4096, 200, 80}};
    for (const auto& step : steps) {
        frames(1, step.ticks);
        EXPECT_EQ(lights->current.lights[0].vx, step.vx) << step.ticks;
        EXPECT_EQ(lights->current.lights[0].vy, step.vy) << step.ticks;
        EXPECT_EQ(lights->current.lights[0].r, step.r) << step.ticks;
        EXPECT_EQ(lights->current.ambient[0], step.ambient) << step.ticks;
    }
    // No frame is run between this call and the checks, so a blend over zero steps has to finish
    // within the call.
    lights->blend(lights, &dark, 0);
    EXPECT_EQ(lights->current.lights[0].vx, 0) << "no steps: at once";
    EXPECT_EQ(lights->progress, BATTLE_LIGHT_FULL);
}

// The progress advances by a whole number per tick. 4096 / 4097 would round down to 0 and the
// blend would never move, so a step is at least 1. The price is that a blend over 100000 steps is
// already done after 4096.
TEST_F(BattleScene, ABlendOverMoreStepsThanItsFullScaleStillFinishes) {
    struct {
        int32_t n;
        int32_t vx_after_one, vx_after_4096; // after one tick, then after 4096 in all
    } cases[] = {{4096, 1, 4096}, {4097, 1, 4096}, {100000, 1, 4096}, {2048, 2, 4096}};
    for (const auto& c : cases) {
        auto* lights = (battle_lights*)battle_lights_new(0x1001);
        place(root, 1) = &lights->task;
        battle_light_set dark{}, bright{};
        // With a target of 4096 the light's x equals the progress itself, so a step of 1 or 2 can
        // be read from it directly.
        bright.lights[0] = {4096, 0, 0, 200, 0, 0};
        lights->set(lights, &dark);
        lights->blend(lights, &bright, c.n);
        frames(1, 1);
        EXPECT_EQ(lights->current.lights[0].vx, c.vx_after_one) << c.n;
        // The other 4095 units pass in one frame. For 2048 steps of 2 each that is far more than
        // is left, which also shows that the progress stops at its full value.
        frames(1, 4095);
        EXPECT_EQ(lights->current.lights[0].vx, c.vx_after_4096) << c.n;
        EXPECT_EQ(lights->current.lights[0].r, 200) << c.n;
        EXPECT_EQ(lights->progress, BATTLE_LIGHT_FULL) << c.n << ": the blend has finished";
        heap_objects.task_kill(&lights->task);
        place(root, 1) = nullptr;
    }
}

// The light set starts at byte 24 of an arena's record: a light's direction in three words, its
// colour from byte 12 on, and the ambient words after the lights, the third of them at byte 56 of
// the set. Record 0 is left all zero, so an answer read from the wrong record would show.
TEST_F(BattleScene, AnArenasLightSetIsReadFromItsRecord) {
    std::vector<uint8_t> record(88, 0);
    const int32_t vx = 300, ambient_b = 7;
    memcpy(record.data() + 24, &vx, 4);
    record[24 + 12] = 90; // the first light's red
    memcpy(record.data() + 24 + 56, &ambient_b, 4);
    battle_file_serve(459, arena_table_file({std::vector<uint8_t>(88, 0), record}));
    auto* lights = (battle_lights*)battle_lights_new(0x1001);
    place(root, 1) = &lights->task;
    const battle_light_set* set = lights->lookup(lights, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->lights[0].vx, 300);
    EXPECT_EQ(set->lights[0].r, 90);
    EXPECT_EQ(set->ambient[2], 7);
    // The file is held in whole 2,048-byte sectors: record 22 ends inside them, 23 past them.
    EXPECT_NE(lights->lookup(lights, 22), nullptr);
    EXPECT_EQ(lights->lookup(lights, 23), nullptr) << "past the loaded file";
    EXPECT_EQ(lights->lookup(lights, -1), nullptr);
}

}} // namespace
