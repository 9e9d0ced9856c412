// The battle viewer: the pair of fighters of the scene parameter and the music, the five pages
// with their lists from a synthetic file 460, what their answers change, the buttons with no
// page open, the clock's mode and the display offset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/overlay_functions.h"
#include "game/screen_harness.h"
#include "game/sound_recorder.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/ordering_table.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_80087070.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "src/wfightts/wfightts_800A67B8.h"
#include "src/wfightts/wfightts_800A7A90.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    MODEL_FILE = 1500,
    SCRIPT_FILE = 1501,
    MOTION_FILE = 1503,
    INDEX_ENTRIES = 60, // party entries 0 to 54, enemy entries 55 to 59
    NAMED_SPECIES = 366,
    NAME_NUMBER = 12,
};

// File 460: positions 0 to 2 are species 366, 151 and 378, the other party positions n species
// 1000 + n, all of record 0; positions 55 to 57 are species 115, 108 and 441, the others
// 2000 + n, all of record 1 (pairs 1, 6 and 0 of the viewer). Record 0's model is the cube with 20 sequences and its script set has 19
// scripts but for 3 and 7; record 1's model is the cube too, its sequence table names
// sequences 1, 2, 5 and 62 only and it has no script set.
std::vector<uint8_t> viewer_fighters_file() {
    std::vector<fighter_data_fixture> index;
    for (int32_t n = 0; n < INDEX_ENTRIES; n++) {
        bool enemy = n >= 55;
        int16_t id = (int16_t)(enemy ? 2000 + n : 1000 + n);
        const int16_t named[][2] = {{0, NAMED_SPECIES}, {1, 151}, {2, 378}, {55, 115}, {56, 108}, {57, 441}};
        for (const auto& e : named)
            if (e[0] == n) id = e[1];
        index.push_back({id, (uint8_t)(enemy ? 1 : 0), 0});
    }
    std::vector<uint8_t> file = fighter_data_file(0x10000, index, 2, 0);
    for (uint32_t r = 0; r < 2; r++) {
        uint8_t* record = file.data() + fighter_data_record_offset(file, false, r);
        uint32_t model = (uint32_t)MODEL_FILE << 16 | 0x11;
        uint32_t sequences = r == 0 ? (uint32_t)MODEL_FILE << 16 | 3 : (uint32_t)MOTION_FILE << 16;
        uint32_t scripts = r == 0 ? (uint32_t)SCRIPT_FILE << 16 : 0;
        memcpy(record, &model, 4);
        memcpy(record + 4, &sequences, 4);
        memcpy(record + BATTLE_ANIM_SET_WORD, &scripts, 4);
        fighter_views_put(record, 4);
    }
    return file;
}

// A sequence table of 62 words whose words 0, 1, 4 and 61 name one short sequence.
std::vector<uint8_t> motion_file() {
    std::vector<uint8_t> table(62 * 4);
    for (uint32_t k : {0u, 1u, 4u, 61u}) {
        uint32_t at = 62 * 4;
        memcpy(table.data() + 4 * k, &at, 4);
    }
    for (int16_t w : {0, 1, 0, 1, 1, 0, -1, 0, 0x7FFF, 0, 0, 0}) {
        table.push_back((uint8_t)w);
        table.push_back((uint8_t)((uint16_t)w >> 8));
    }
    std::vector<uint8_t> file(4);
    file[0] = 4; // the file's entry 0
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

// 19 scripts of the end command only, scripts 3 and 7 missing.
std::vector<uint8_t> scripts_file() {
    std::vector<uint8_t> file = script_set_file(std::vector<std::vector<int16_t>>(19, {0}));
    for (uint32_t k : {3u, 7u}) memset(file.data() + 4 + 4 * k, 0, 4);
    return file;
}

std::vector<uint8_t> cube_file() {
    cube_fixture cube;
    cube.header_at = 0x11;
    cube.sequences.assign(20, {{0, 1, 0, 1}, {1, 0, -1, 0}});
    return battle_cube_model_file(cube);
}

// Every arena is the cube: its model header is the cube file's entry 0x11 (entry 0 is empty).
std::vector<uint8_t> arenas_file() {
    std::vector<std::vector<uint8_t>> records(60, std::vector<uint8_t>(88));
    for (auto& r : records) {
        r[0] = 0x11;
        r[2] = (uint8_t)MODEL_FILE, r[3] = (uint8_t)(MODEL_FILE >> 8);
        r[8] = r[9] = r[10] = r[11] = 0xFF;
    }
    return arena_table_file(records);
}

std::vector<int32_t> banks_loaded;
size_t sounds_before_bank;
int32_t idle_busy() { return 0; }
void record_bank(int32_t bank) {
    banks_loaded.push_back(bank);
    sounds_before_bank = recorded_sounds().size();
}
int32_t display_area[4];
void record_display(int32_t x, int32_t y, int32_t w, int32_t h) {
    display_area[0] = x, display_area[1] = y, display_area[2] = w, display_area[3] = h;
}

class BattleViewer : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on(); // the start-up snapshot is taken before any test changes the game's data
        kept_sound = sound_module, kept_display = gfx_module.gfx_set_display_area;
    }
    void TearDown() override {
        if (stage) heap_objects.task_kill(stage);
        sound_module = kept_sound;
        gfx_module.gfx_set_display_area = kept_display;
        battle_power_on();
    }

    // The battle stage entered with a scene parameter, up to the viewer's first page-less frame.
    // The files are served once the viewer has flushed the file cache in its first frame.
    void start(int32_t param) {
        if (stage) heap_objects.task_kill(stage);
        battle_power_on();
        sound_recorder_install();
        sound_module.sound_busy = idle_busy;
        sound_module.sound_load_bank = record_bank;
        banks_loaded.clear();
        sounds_before_bank = 99;
        gfx_module.gfx_set_display_area = record_display;
        pad_state.pad_reset_map(0); // the actions on their own buttons, as the game's pad set-up leaves them
        battle_random_table({0});
        battle_file_serve(BATTLE_OVERLAY_FILE_VIEWER, {5, 6, 7, 8});
        gamestate_data.scene_param = param;
        gamestate_data.pending_map = 0;
        stage = battle_run_frames(fightstg_entry(), 1);
        ASSERT_NE(stage, nullptr);
        viewer = (wfightts_main_record*)place(stage, 0);
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->task.state, 0);
        ASSERT_EQ(viewer->task.substate, 1) << "the first frame flushed the cache and built the screen";
        gfx_layer* top = gfx_module.gfx_find_layer(0x1006);
        ASSERT_NE(top, nullptr);
        top_list_capacity = top->list_capacity;
        battle_menu_files();
        records_species_count = 0;
        species_put(0, {(uint16_t)NAMED_SPECIES});
        records_species[0][SPECIES_NAME_TEXT] = NAME_NUMBER;
        for (int32_t file : {1110, 1950, 1966, 2017, 2019}) battle_file_serve(file, std::vector<uint8_t>(16, 0));
        battle_file_serve(BATTLE_ARENA_FILE, arenas_file());
        battle_file_serve(MODEL_FILE, cube_file());
        battle_file_serve(MOTION_FILE, motion_file());
        battle_file_serve(SCRIPT_FILE, scripts_file());
        battle_fighter_cache.id = -1;
        battle_file_serve(BATTLE_FIGHTER_FILE, viewer_fighters_file());
        frames(6);
        ASSERT_EQ(viewer->task.state, 1) << "set up";
        ASSERT_EQ(viewer->task.substate, 0) << "with no page open";
    }
    void frames(int32_t n, const std::vector<uint16_t>& pads = {0}) { stage = battle_run_frames(stage, n, pads); }
    // One press, then a frame without buttons.
    void press(uint16_t buttons) { frames(2, {buttons, 0}); }
    // Presses one after the other, each followed by a frame without buttons.
    void taps(const std::vector<uint16_t>& buttons) {
        for (uint16_t b : buttons) press(b);
    }
    task_object* page_task(int32_t page) { return place(&viewer->task, VIEWER_PLACE_PAGES + page - 1); }
    const wfightts_page_record* open_page() {
        int32_t p = viewer->task.substate;
        return p >= 1 && p <= VIEWER_PAGES ? (const wfightts_page_record*)page_task(p) : nullptr;
    }
    // Frames until the page has ended and the main has applied its answer (or 5 frames).
    void until_answered() {
        for (int32_t i = 0; i < 5 && viewer->task.substate != 0; i++) frames(1);
    }
    // Reopens the last page with CIRCLE and steps on to page n with L1.
    void open(int32_t n) {
        until_answered();
        if (viewer->task.substate == 0) press(PAD_CIRCLE);
        while (viewer->task.substate != n) press(PAD_L1);
        ASSERT_NE(open_page(), nullptr);
    }
    std::vector<int16_t> column(int32_t c) {
        const wfightts_page_record* p = open_page();
        return std::vector<int16_t>(p->values[c], p->values[c] + p->counts[c]);
    }

    sound_module_record kept_sound;
    void (*kept_display)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    task_object* stage = nullptr;
    wfightts_main_record* viewer = nullptr;
    int32_t top_list_capacity = 0;
};

std::vector<int16_t> range(int32_t first, int32_t last) {
    std::vector<int16_t> out;
    for (int32_t v = first; v <= last; v++) out.push_back((int16_t)v);
    return out;
}

TEST_F(BattleViewer, TheSceneParameterPicksThePairAndAParameterPastTheTableTakesPairZero) {
    struct {
        int32_t param;
        int32_t party, enemy;
        bool logged;
    } cases[] = {{1, 366, 115, false}, {6, 151, 108, false}, {7, 378, 441, true}, {-3, 378, 441, true}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        start(c.param);
        std::string log = testing::internal::GetCapturedStderr();
        if (HasFatalFailure()) return;
        EXPECT_EQ(battle_scene_value(PARTY), c.party) << c.param;
        EXPECT_EQ(battle_scene_value(ENEMY), c.enemy) << c.param;
        EXPECT_EQ(log.find("no fighter pair") != std::string::npos, c.logged) << c.param << ": " << log;
        EXPECT_EQ(banks_loaded, std::vector<int32_t>{2});
        EXPECT_EQ(sounds_before_bank, 0u) << "the music plays after its bank";
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x60080000});
        EXPECT_EQ(records_state.battle_music, 0x60080000);
        EXPECT_EQ(top_list_capacity, 5) << "layer 0x1006's call list";
        for (int32_t p : {VIEWER_PLACE_MENU, VIEWER_PLACE_CAMERA, VIEWER_PLACE_LIGHTS, VIEWER_PLACE_ARENA, VIEWER_PLACE_SCENE})
            EXPECT_NE(place(&viewer->task, p), nullptr) << p;
        EXPECT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), nullptr);
    }
}

TEST_F(BattleViewer, L1AndR1StepThroughTheFivePagesAndWrap) {
    start(1);
    if (HasFatalFailure()) return;
    const task_main_fn mains[VIEWER_PAGES] = {wfightts_800A7A90, wfightts_800A8018, wfightts_800A8484, wfightts_800A8798,
                                              wfightts_800A8D34};
    const int32_t windows[VIEWER_PAGES] = {28, 15, 14, 28, 28};
    struct {
        uint16_t button;
        int32_t page;
    } steps[] = {{PAD_CIRCLE, 1}, {PAD_L1, 2}, {PAD_L1, 3}, {PAD_L1, 4}, {PAD_L1, 5}, {PAD_L1, 1},
                 {PAD_R1, 5},     {PAD_R1, 4}, {PAD_R1, 3}, {PAD_R1, 2}, {PAD_R1, 1}};
    for (const auto& s : steps) {
        press(s.button);
        ASSERT_EQ(viewer->task.substate, s.page);
        task_object* page = page_task(s.page);
        ASSERT_NE(page, nullptr) << s.page;
        EXPECT_EQ(page->main_fn, mains[s.page - 1]) << s.page;
        EXPECT_EQ(page->places, windows[s.page - 1]) << s.page;
        for (int32_t p = 1; p <= VIEWER_PAGES; p++) {
            if (p == s.page) continue;
            EXPECT_EQ(page_task(p), nullptr) << "page " << p << " ended while on " << s.page;
        }
    }
}

TEST_F(BattleViewer, ThePagesListFromFile460AndTheSpeciesScriptsAndSequences) {
    start(1);
    if (HasFatalFailure()) return;
    std::vector<int16_t> party_species = {NAMED_SPECIES, 151, 378};
    for (int16_t n = 3; n < 55; n++) party_species.push_back((int16_t)(1000 + n));
    std::vector<int16_t> no_scripts;
    struct {
        int32_t page;
        std::vector<int16_t> party, enemy;
    } cases[] = {
        {1, party_species, {115, 108, 441, 2058, 2059}},
        {2, range(0, 11), range(0, 2)},
        {3, range(1, 55), {}},
        {4, range(1, 20), {1, 2, 5, 62}},
        {5, {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, no_scripts},
    };
    for (const auto& c : cases) {
        open(c.page);
        if (HasFatalFailure()) return;
        EXPECT_EQ(column(0), c.party) << "page " << c.page;
        EXPECT_EQ(column(1), c.enemy) << "page " << c.page;
    }
}

// A word that points back into the script table is no offset: the table still runs up to its
// first script, so page 5 lists the scripts after it, which the battle plays.
TEST_F(BattleViewer, PageFiveListsPastAWordPointingBackIntoTheTable) {
    start(1);
    if (HasFatalFailure()) return;
    uint8_t* set = cdload_module.cdload_get_entry(SCRIPT_FILE << 16);
    ASSERT_NE(set, nullptr);
    const uint32_t back = 8; // inside the table, before word 3's own end
    memcpy(set + 4 * 3, &back, 4);
    open(5);
    if (HasFatalFailure()) return;
    EXPECT_EQ(column(0), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    taps({(uint16_t)(PAD_DOWN | PAD_SQUARE), PAD_CIRCLE});
    until_answered();
    auto* tried = (battle_anim_state*)place(&viewer->task, VIEWER_PLACE_TRY);
    ASSERT_NE(tried, nullptr);
    ASSERT_EQ(tried->anim.task.main_fn, fightstg_8008C590);
    EXPECT_EQ(tried->anim.script, 11);
    frames(1);
    ASSERT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), &tried->anim.task) << "still playing";
    EXPECT_EQ(tried->cursor, (const int16_t*)(set + 4 * 19 + 2 * 11)) << "the battle found script 11";
}

// Positions 1 (species 151) and 56 (species 108) of file 460's index name records past the
// file's end: page 1 leaves them out, lists the rest of both columns and logs each once.
TEST_F(BattleViewer, PageOneSkipsAnIndexEntryWhoseRecordIsOutsideTheFile) {
    start(1);
    if (HasFatalFailure()) return;
    uint8_t* file = cdload_module.cdload_load_file(BATTLE_FIGHTER_FILE);
    ASSERT_NE(file, nullptr);
    for (uint32_t position : {1u, 56u}) file[le32(file + 4) + 4 * position + 2] = 200; // record 200 of 2
    battle_fighter_cache.id = -1;
    testing::internal::CaptureStderr();
    open(1);
    std::string log = testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    std::vector<int16_t> party = {NAMED_SPECIES, 378};
    for (int16_t n = 3; n < 55; n++) party.push_back((int16_t)(1000 + n));
    EXPECT_EQ(column(0), party);
    EXPECT_EQ(column(1), (std::vector<int16_t>{115, 441, 2058, 2059}));
    for (int32_t position : {1, 56})
        EXPECT_EQ(count_lines_containing(log, "battle: position " + std::to_string(position) +
                                                  " of the index of file 460 names a record outside it"),
                  1)
            << log;
    EXPECT_EQ(count_lines_containing(log, "past the index"), 0) << "the lists stop at the index's end: " << log;
}

TEST_F(BattleViewer, PageOneNamesTheSpeciesOfTheBattlesNameFile) {
    start(1);
    if (HasFatalFailure()) return;
    open(1);
    if (HasFatalFailure()) return;
    const task_object* page = &open_page()->task;
    EXPECT_EQ(battle_caption_texts(page, 0, 1)[0], "S12") << "species 366's name";
    EXPECT_EQ(battle_caption_texts(page, 1, 1)[0], num(151)) << "a species without a record: its number";
    EXPECT_EQ(battle_caption_texts(page, 14, 1)[0], num(115)) << "the enemy's column";
}

TEST_F(BattleViewer, AnAnswerChangesTheSceneTheCameraTheArenaOrAModelsMotion) {
    start(1);
    if (HasFatalFailure()) return;
    // Page 1: the enemy's column, one down: species 108 takes the enemy's side.
    open(1);
    if (HasFatalFailure()) return;
    taps({PAD_LEFT, PAD_DOWN, PAD_CIRCLE});
    until_answered();
    EXPECT_EQ(viewer->task.substate, 0) << "the page has answered";
    EXPECT_EQ(page_task(1), nullptr);
    EXPECT_EQ(battle_scene_value(ENEMY), 108);
    EXPECT_EQ(battle_scene_value(PARTY), NAMED_SPECIES);

    // Page 2: party view 3, a glide towards its projection.
    open(2);
    if (HasFatalFailure()) return;
    taps({PAD_RIGHT, PAD_DOWN, PAD_DOWN, PAD_DOWN, PAD_CIRCLE});
    until_answered();
    auto* camera = (battle_camera*)place(&viewer->task, VIEWER_PLACE_CAMERA);
    EXPECT_EQ(camera->target.projection, PARTY_VIEW_MARK + 3);
    EXPECT_LT(camera->progress, BATTLE_CAMERA_REST) << "gliding";

    // Page 3: ten down with SQUARE held and one more: arena 12.
    open(3);
    if (HasFatalFailure()) return;
    taps({(uint16_t)(PAD_DOWN | PAD_SQUARE), PAD_DOWN, PAD_CIRCLE});
    until_answered();
    auto* arena = (battle_arena*)place(&viewer->task, VIEWER_PLACE_ARENA);
    EXPECT_EQ(records_state.arena_id, 12);
    EXPECT_EQ(arena->arena_id, 12);
    EXPECT_EQ(arena->fade_out, 60);
    EXPECT_EQ(arena->fade_in, 60);

    // Page 4: the enemy's third sequence, 5 (species 108 shares record 1's table).
    open(4);
    if (HasFatalFailure()) return;
    taps({PAD_LEFT, PAD_DOWN, PAD_DOWN, PAD_CIRCLE});
    until_answered();
    EXPECT_EQ(battle_scene_find(ENEMY)->requested, 5);
    EXPECT_EQ(battle_scene_find(PARTY)->requested, 1);

    // CROSS on page 3 ends it with nothing.
    open(3);
    if (HasFatalFailure()) return;
    taps({PAD_DOWN, PAD_CROSS});
    until_answered();
    EXPECT_EQ(viewer->task.substate, 0);
    EXPECT_EQ(records_state.arena_id, 12);
}

TEST_F(BattleViewer, PageFivePlaysTheScriptOrTheHitReactionForScript18) {
    struct {
        int32_t rows_down;
        task_main_fn main;
        int32_t script;
    } cases[] = {{3, fightstg_8008C590, 4}, {16, fightstg_800880F0, 18}};
    for (const auto& c : cases) {
        start(1);
        if (HasFatalFailure()) return;
        open(5);
        if (HasFatalFailure()) return;
        std::vector<uint16_t> pads(c.rows_down, PAD_DOWN);
        pads.push_back(PAD_CIRCLE);
        taps(pads);
        until_answered();
        task_object* tried = place(&viewer->task, VIEWER_PLACE_TRY);
        ASSERT_NE(tried, nullptr) << c.script;
        EXPECT_EQ(tried->main_fn, c.main) << c.script;
        if (c.main != fightstg_8008C590) continue;
        auto* anim = (battle_anim_task*)tried;
        EXPECT_EQ(anim->enemy_flag, 0);
        EXPECT_EQ(anim->script, c.script);
        EXPECT_EQ(std::vector<int32_t>(anim->outcomes, anim->outcomes + 4), (std::vector<int32_t>{3, 3, 3, 2}));
        EXPECT_EQ(anim->effect_index, -1);
        EXPECT_EQ(anim->sound_effect, 57);
    }
}

// The enemy's column of page 5 tries the enemy's own scripts on the enemy: with a script set of
// its own for the enemy's record, its script 2 plays sound effect 5 and hides the model of its
// side, while the party's script 2 would only end.
TEST_F(BattleViewer, PageFivePlaysTheEnemysScriptOnTheEnemy) {
    enum : int32_t { ENEMY_SCRIPT_FILE = 1502 };
    start(1);
    if (HasFatalFailure()) return;
    uint8_t* fighters = cdload_module.cdload_load_file(BATTLE_FIGHTER_FILE);
    ASSERT_NE(fighters, nullptr);
    const uint32_t set = (uint32_t)ENEMY_SCRIPT_FILE << 16;
    memcpy(fighters + fighter_data_record_offset(viewer_fighters_file(), false, 1) + BATTLE_ANIM_SET_WORD, &set, 4);
    battle_fighter_cache.id = -1;
    battle_file_serve(ENEMY_SCRIPT_FILE, script_set_file({{0}, {0}, {10, 5, 0, 2, 2, 0, 0}}));
    open(5);
    if (HasFatalFailure()) return;
    EXPECT_EQ(column(1), (std::vector<int16_t>{0, 1, 2}));
    taps({PAD_LEFT, PAD_DOWN, PAD_DOWN});
    recorded_sounds().clear();
    press(PAD_CIRCLE);
    until_answered();
    auto* tried = (battle_anim_task*)place(&viewer->task, VIEWER_PLACE_TRY);
    ASSERT_NE(tried, nullptr);
    ASSERT_EQ(tried->task.main_fn, fightstg_8008C590);
    EXPECT_EQ(tried->script, 2);
    frames(3);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4000C}) << "sound effect 5 of the battle's table";
    EXPECT_EQ(battle_scene_find(ENEMY)->pass_a.on, 0) << "the enemy's model is hidden";
    EXPECT_EQ(battle_scene_find(PARTY)->pass_a.on, 1) << "the party's is not";
    EXPECT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), nullptr) << "the script has ended";
}

TEST_F(BattleViewer, AScriptChosenWhileTheFirstTryPlaysIsNotStartedWithOneLogLine) {
    start(1);
    if (HasFatalFailure()) return;
    press(PAD_R1);
    task_object* first = place(&viewer->task, VIEWER_PLACE_TRY);
    ASSERT_NE(first, nullptr) << "the entrance plays";
    testing::internal::CaptureStderr();
    open(5);
    if (!HasFatalFailure()) {
        taps({PAD_DOWN, PAD_CIRCLE});
        until_answered();
    }
    std::string log = testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    EXPECT_EQ(viewer->task.substate, 0) << "page 5 has answered";
    EXPECT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), first) << "the first try still holds the place";
    const std::string line = "battle: the viewer's script 1 is not started: the last one still plays";
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) lines++;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(BattleViewer, WithNoPageOpenTheShoulderButtonsStartOneTryAtATime) {
    struct {
        uint16_t button;
        task_main_fn main;
    } cases[] = {{PAD_R1, fightstg_80086A00}, {PAD_R2, fightstg_80089CD8}, {PAD_L2, fightstg_8008C93C}};
    for (const auto& c : cases) {
        start(1);
        if (HasFatalFailure()) return;
        frames(1, {c.button});
        task_object* first = place(&viewer->task, VIEWER_PLACE_TRY);
        frames(1);
        task_object* tried = place(&viewer->task, VIEWER_PLACE_TRY);
        ASSERT_NE(tried, nullptr) << c.button;
        ASSERT_EQ(tried, first);
        EXPECT_EQ(tried->main_fn, c.main) << c.button;
        if (c.main == fightstg_80086A00) {
            EXPECT_EQ(((battle_entrance*)tried)->species, 148);
        }
        for (uint16_t other : {PAD_R1, PAD_R2, PAD_L2}) {
            press(other);
            EXPECT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), tried) << "a try is running";
        }
        EXPECT_EQ(viewer->task.substate, 0);
    }
}

// Circle pressed in the same frame as a shoulder button, with no page open, does both: page 1
// opens, its list on the screen (species 151's number on the party column's second row, drawn
// with glyphs that show), and the shoulder button's try starts.
TEST_F(BattleViewer, CircleWithAShoulderButtonReopensThePageAndStartsTheTry) {
    struct {
        uint16_t button;
        task_main_fn main;
    } cases[] = {{PAD_R1, fightstg_80086A00}, {PAD_R2, fightstg_80089CD8}, {PAD_L2, fightstg_8008C93C}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        start(1);
        if (HasFatalFailure()) return;
        screen_font_show();
        frames(1, {(uint16_t)(PAD_CIRCLE | c.button)});
        task_object* tried = place(&viewer->task, VIEWER_PLACE_TRY);
        frames(3);
        ASSERT_EQ(viewer->task.substate, 1) << "page 1 open";
        ASSERT_NE(page_task(1), nullptr);
        ASSERT_NE(tried, nullptr) << "the try started";
        EXPECT_EQ(place(&viewer->task, VIEWER_PLACE_TRY), tried) << "and goes on";
        EXPECT_EQ(tried->main_fn, c.main);

        // The next frame, drawn into cleared screens; it draws into the buffer of the drawing
        // index, the second 256 lines down.
        for (int y = 0; y < 512; y++) memset(&gpu_vram[y * GPU_VRAM_WIDTH], 0, 320 * sizeof gpu_vram[0]);
        const int32_t top = gfx_module.drawing_index ? 256 : 0;
        frames(1);
        DrawSync(0);
        const std::string path = make_scratch_dir() + "/viewer_page_and_try.ppm";
        ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0) << path;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        const ppm_picture p = read_ppm(path);
        // Digit d is glyph code 4 + d, each a block of its own colour: "151" from x 180 on the
        // row at y 52.
        std::vector<int32_t> codes;
        for (int32_t x = 180; x < 200; x++)
            for (int32_t code = 4; code <= 13; code++)
                if (p.at(x, top + 55) == screen_glyph_rgb(code, 0) && (codes.empty() || codes.back() != code))
                    codes.push_back(code);
        EXPECT_EQ(codes, (std::vector<int32_t>{5, 9, 5})) << "the page's second row reads 151, " << path;
    }
}

TEST_F(BattleViewer, SelectStepsTheClocksModeOnAnyPageOrNone) {
    start(1);
    if (HasFatalFailure()) return;
    const int32_t modes[] = {1, 2, 3, 0, 1, 2};
    for (int32_t i = 0; i < 6; i++) {
        if (i == 3) press(PAD_CIRCLE); // page 1 open from here
        press(PAD_SELECT);
        EXPECT_EQ(battle_clock_mode, modes[i]) << i;
    }
    EXPECT_EQ(viewer->task.substate, 1);
}

TEST_F(BattleViewer, ActionNineMovesTheDisplayByTensAndActionThreeResetsIt) {
    start(1);
    if (HasFatalFailure()) return;
    press(PAD_CIRCLE); // a page open: R2 starts nothing there
    struct {
        uint16_t pads;
        int32_t x, y;
    } steps[] = {
        {PAD_R2 | PAD_LEFT, -10, 0}, {PAD_R2 | PAD_DOWN, -10, 10}, {PAD_R2, -10, 10},
        {PAD_R2 | PAD_DOWN, -10, 20}, {PAD_LEFT, 0, 0},           {PAD_R2, -10, 20},
        {PAD_R2 | PAD_RIGHT | PAD_UP, 0, 10}, {PAD_R2 | PAD_START, 0, 0},
    };
    for (const auto& s : steps) {
        display_area[0] = display_area[1] = 99;
        frames(1, {s.pads});
        EXPECT_EQ(display_area[0], s.x) << s.pads;
        EXPECT_EQ(display_area[1], s.y) << s.pads;
        EXPECT_EQ(display_area[2], 320);
        EXPECT_EQ(display_area[3], 240);
    }
}

TEST_F(BattleViewer, APageReopensWhereItWasLeftButMotionsStartAgainForANewSpecies) {
    start(1);
    if (HasFatalFailure()) return;
    open(3);
    if (HasFatalFailure()) return;
    taps({PAD_DOWN, PAD_DOWN, PAD_DOWN, PAD_DOWN, PAD_CROSS});
    open(3);
    if (HasFatalFailure()) return;
    taps({PAD_CIRCLE});
    until_answered();
    EXPECT_EQ(records_state.arena_id, 5) << "the cursor stayed on arena 5";

    open(4);
    if (HasFatalFailure()) return;
    taps({PAD_DOWN, PAD_DOWN, PAD_CROSS});
    open(4);
    if (HasFatalFailure()) return;
    taps({PAD_DOWN, PAD_CIRCLE});
    until_answered();
    EXPECT_EQ(battle_scene_find(PARTY)->requested, 4) << "the same species: the cursor stayed on sequence 3";

    open(1);
    if (HasFatalFailure()) return;
    taps({PAD_RIGHT, PAD_DOWN, PAD_DOWN, PAD_CIRCLE});
    until_answered();
    ASSERT_EQ(battle_scene_value(PARTY), 378);
    open(4);
    if (HasFatalFailure()) return;
    taps({PAD_DOWN, PAD_CIRCLE});
    until_answered();
    EXPECT_EQ(battle_scene_find(PARTY)->requested, 2) << "a new species: from the first row again";
}

TEST_F(BattleViewer, TheViewersScreenIsTheBattlesButForTheTopLayersCallList) {
    struct {
        const char* what;
        void (*build)();
        int32_t top_list;
    } screens[] = {{"the battle", wfightmn_screen_build, 10}, {"the viewer", wfightts_800A67B8, 5}};
    struct {
        int32_t cls;
        int16_t x, y;
        int32_t list;
    } layers[] = {{1, 160, 120, 0}, {1, 160, 120, 100}, {8, 160, 120, 40}, {1, 160, 120, 100},
                  {12, 160, 120, 100}, {1, 0, 0, 0}, {1, 0, 0, -1}};
    for (const auto& s : screens) {
        battle_power_on();
        s.build();
        for (int32_t i = 0; i < 7; i++) {
            const gfx_layer* layer = gfx_module.gfx_find_layer(0x1000 + i);
            ASSERT_NE(layer, nullptr) << s.what << " " << i;
            EXPECT_EQ(layer->cls, layers[i].cls) << s.what << " " << i;
            EXPECT_EQ(layer->env.ofs[0], layers[i].x) << s.what << " " << i;
            EXPECT_EQ(layer->env.ofs[1], layers[i].y) << s.what << " " << i;
            EXPECT_EQ(layer->env.clip.x, 0) << s.what << " " << i << ": the drawing offset leaves the clip";
            EXPECT_EQ(layer->env.clip.y, 0) << s.what << " " << i;
            EXPECT_EQ(layer->env.clip.w, 320) << s.what << " " << i;
            EXPECT_EQ(layer->env.clip.h, 240) << s.what << " " << i;
            EXPECT_EQ(layer->list_capacity, layers[i].list < 0 ? s.top_list : layers[i].list) << s.what << " " << i;
        }
        EXPECT_EQ(gfx_module.gfx_find_layer(0x1007), nullptr) << s.what;
    }
}

std::vector<uint16_t> vram_units(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint16_t> units;
    for (int32_t line = y; line < y + h; line++)
        for (int32_t col = x; col < x + w; col++) units.push_back(gpu_vram[line * GPU_VRAM_WIDTH + col]);
    return units;
}

bool file_cached(int32_t file) {
    for (const cdload_slot& slot : cdload_module.slots)
        if (slot.file == file) return true;
    return false;
}

// The battle's loader frame by frame and the viewer at once put the same images in the same
// places: file 1110's entry 1 and its palette, entry 0, then the four sheets; the files go.
TEST_F(BattleViewer, TheViewerAndTheBattleUploadTheSameImagesToTheSamePlaces) {
    const tim_spec image = {2, false, 4, 2, 0, 1}, palette = {2, false, 16, 1, 0, 2};
    struct {
        int32_t file;
        int32_t x, y;
    } sheets[] = {{1950, 320, 256}, {1966, 448, 256}, {2017, 512, 256}, {2019, 576, 256}};
    const char* names[] = {"the battle", "the viewer"};
    // Each run → a task to end after the checks, or null.
    task_object* (*const runs[])() = {
        []() -> task_object* {
            // Up to the texts' turn: the images are in and their files freed.
            task_object* root = battle_idle_task();
            task_object*& loader = task_places(root)[0];
            loader = wfightmn_load_new();
            for (int32_t i = 0; i < 12 && loader && loader->substate == 0; i++) battle_run_frames(root, 1);
            EXPECT_EQ(loader ? loader->substate : -1, 1) << "the loader has gone on to the texts";
            return root;
        },
        []() -> task_object* {
            wfightts_800A6A28();
            return nullptr;
        },
    };
    for (size_t r = 0; r < 2; r++) {
        battle_power_on();
        memset(gpu_vram, 0, sizeof gpu_vram);
        battle_file_serve(1110, entry_file({tim_build(palette), tim_build(image)}));
        for (uint8_t k = 0; k < 4; k++)
            battle_file_serve(sheets[k].file, entry_file({tim_build({2, false, 4, 2, 0, (uint8_t)(3 + k)})}));
        task_object* running = runs[r]();
        EXPECT_EQ(vram_units(512, 0, 4, 2), tim_pixel_units(image)) << names[r];
        EXPECT_EQ(vram_units(0, 244, 16, 1), tim_pixel_units(palette)) << names[r];
        for (uint8_t k = 0; k < 4; k++) {
            EXPECT_EQ(vram_units(sheets[k].x, sheets[k].y, 4, 2), tim_pixel_units({2, false, 4, 2, 0, (uint8_t)(3 + k)}))
                << names[r] << " sheet " << sheets[k].file;
            EXPECT_FALSE(file_cached(sheets[k].file)) << names[r] << " sheet " << sheets[k].file;
        }
        EXPECT_FALSE(file_cached(1110)) << names[r];
        if (running) heap_objects.task_kill(running);
    }
}

TEST_F(BattleViewer, TheViewerRequestsNoMap) {
    start(2);
    if (HasFatalFailure()) return;
    taps({PAD_CIRCLE, PAD_L1, PAD_CIRCLE, PAD_CROSS, PAD_R2, PAD_SELECT});
    EXPECT_EQ(gamestate_data.pending_map, 0);
}

const overlay_function wfightts_functions[] = {
    {0x800A67B8, fn(wfightts_800A67B8)}, {0x800A6A28, fn(wfightts_800A6A28)}, {0x800A6B90, fn(wfightts_main_task)},
    {0x800A7A60, fn(wfightts_800A7A60)}, {0x800A7A90, fn(wfightts_800A7A90)}, {0x800A7FCC, fn(wfightts_800A7FCC)},
    {0x800A8018, fn(wfightts_800A8018)}, {0x800A8438, fn(wfightts_800A8438)}, {0x800A8484, fn(wfightts_800A8484)},
    {0x800A8760, fn(wfightts_800A8760)}, {0x800A8798, fn(wfightts_800A8798)}, {0x800A8CE8, fn(wfightts_800A8CE8)},
    {0x800A8D34, fn(wfightts_800A8D34)}, {0x800A931C, fn(wfightts_800A931C)},
};

TEST_F(BattleViewer, EveryWfighttsAddressResolvesWhileItIsCurrent) {
    battle_power_on();
    overlay_load(2, BATTLE_OVERLAY_FILE_VIEWER, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    expect_overlay_functions(2, "WFIGHTTS", wfightts_functions);
}

}} // namespace
