// The field's stage: FIELDSTG's routines by console address, the map tables, the map-data slots,
// and the field main task setting a map up from a test stage script, opening the menu on
// START, and leaving through map changes and gate exits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/overlay_functions.h"
#include "support/picture_builder.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/psyq/vsync.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/fieldstg/fieldstg_80091800.h"
#include "src/main/cdload.h"
#include "src/main/fade.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// The two file numbers differ on purpose: a lookup that answers 466 used the main map table, and
// one that answers 1851 used the table of game mode 45. START and CONFIRM are single-bit button
// masks that the tests hand to battle_run_frames.
enum : int32_t {
    STAGE_FILE = 466,
    MODE_45_FILE = 1851,
    START = 1 << 3,
    CONFIRM = 1 << 13,
    MAP = 0x200,
};
// The console address that the map tables give as the stage's entry. The row in wstag200_rows
// turns it into the native stage_entry, so the bytes of the served stage file are not what runs.
constexpr uint32_t STAGE_ENTRY = 0x800A5E7C;
constexpr uint64_t BUILTIN_ENTRY = 0x1234; // outside the console's memory: passes unresolved

// What the test stage saw and what it leaves in the stage info.
struct stage_script {
    int32_t calls = 0;
    task_object* caller = nullptr;
    // Starts at -1, which field_map_is_new does not answer in these tests, so a stage that was not
    // run differs from one told 0 or 1.
    int32_t is_new = -1;
    // A list of pointers that ends at a null. It starts as the terminator alone, an empty map, and
    // placements have to go in front of that null.
    std::vector<const field_actor_placement*> actors{nullptr};
    int32_t music = 0;
    int32_t start_x = 0, start_y = 0; // pixels
    const uint8_t* map_objects = nullptr;
    // The value for map-data slot 7. 0x7777 is a plain marker that the first-frame test looks for;
    // the last test puts a real file and entry here.
    int32_t object_map = 0x7777;
} stage;

// Runs in the place of the console's stage script, with the field main task as caller. It copies
// the settings of stage into field_stage_info, scaling the start from pixels to pixels x 256, and
// fills map-data slots 0 and 7. It leaves slot 4 alone, which lets the first-frame test see that
// slot cleared. Asking field_map_is_new(0) also moves the walk slot to 0 on a new map. The task it
// returns ends up in FIELD_PLACE_STAGE.
task_object* stage_entry(task_object* caller) {
    stage.calls++;
    stage.caller = caller;
    field_stage_info.tiles_file = 600;
    field_stage_info.music = stage.music;
    field_stage_info.actors = stage.actors.data();
    field_stage_info.start_x = stage.start_x * 256;
    field_stage_info.start_y = stage.start_y * 256;
    field_stage_info.map_objects = stage.map_objects;
    field_map_funcs.field_set_map_data(0, 0x1111);
    field_map_funcs.field_set_map_data(7, stage.object_map);
    stage.is_new = field_map_funcs.field_map_is_new(0);
    return field_owner_new(0);
}

// The drive reads the inserted disc as the frames pass, until the object goes with the disc.
struct drive_running {
    // Hooked to the vsync, the drive moves on with each frame that passes, so the disc has to be
    // inserted before the frames that wait for its files.
    drive_running() { vsync_set_post_hook(game_disc_drive_tick); }
    ~drive_running() {
        // The hook goes first, so that no later frame ticks the drive once the disc is out.
        vsync_set_post_hook(nullptr);
        game_disc_eject();
    }
    // A copy would run the destructor twice, removing the hook and ejecting the disc while the
    // other object still counts on them.
    drive_running(const drive_running&) = delete;
    drive_running& operator=(const drive_running&) = delete;
};

// The block that a new allocation makes of the freed heap block holding the address: earlier
// free blocks large enough are taken first, as the heap gives them out in order.
uint8_t* reuse_freed_block(const void* address) {
    const auto* a = (const uint8_t*)address;
    heap_block* hole = nullptr;
    // A block's header stands directly before its bytes, so its contents run from b + 1 up to the
    // next header. The test is for a range and not for an equal start, because the address may lie
    // inside a larger free block. The walk ends at the block tagged HEAP_TAG_END.
    for (heap_block* b = heap_funcs.first; b->tag != HEAP_TAG_END; b = b->next)
        if ((const uint8_t*)(b + 1) <= a && a < (const uint8_t*)b->next) hole = b;
    // Reached when the address lies in no block or in one still in use. The failure is recorded
    // and null returned, so the caller has to check the result before it writes.
    if (!hole || hole->tag != HEAP_TAG_FREE) {
        ADD_FAILURE() << "the address lies in no free block";
        return nullptr;
    }
    // Asks for the whole free block, so that the allocation covers the address wherever in the
    // block it lies.
    const uint32_t bytes = (uint32_t)((uint8_t*)hole->next - (uint8_t*)(hole + 1));
    // Blocks from the wrong place are kept and not freed: giving one back would let the next
    // request land on it again. A hundred tries bound the loop if the free block is not handed
    // out.
    for (int32_t n = 0; n < 100; n++) {
        auto* block = (uint8_t*)heap_funcs.heap_alloc(bytes, HEAP_TAG_SCENE);
        if (block == (uint8_t*)(hole + 1)) return block;
    }
    ADD_FAILURE() << "no allocation took the freed block";
    return nullptr;
}

// Pairs the stage's console address with its native function; the row with address 0 closes the
// table.
const host_fn wstag200_rows[] = {{STAGE_ENTRY, (void (*)())stage_entry}, {0, nullptr}};

// Filled by the replacement for cdload_free_overlapping, which notes the address and frees
// nothing. The tests read from it whether and for which address the field asked for room.
std::vector<const void*> freed_from;
void record_free_overlapping(const void* address) { freed_from.push_back(address); }
// Counts the calls of cdload_age_marked. One call is expected when the same map is entered again,
// and none on a new map.
int32_t aged;
void record_age_marked() { aged++; }

// Base of the tests below: a powered-on field with small map tables and served files. Tests that
// go through several cases call SetUp again for each of them, so whatever a case may change has to
// be set back there. enter() fills root and main, and place_actor needs main to be set.
class FieldStage : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        stage = {};
        freed_from.clear();
        aged = 0;
        // From here on the field's two calls into the loader are recorded by the functions above
        // instead of being carried out.
        cdload_module.cdload_free_overlapping = record_free_overlapping;
        cdload_module.cdload_age_marked = record_age_marked;
        // Sixty-four zero bytes are enough, as the stage's code is stage_entry, reached through
        // the overlay rows.
        battle_file_serve(STAGE_FILE, std::vector<uint8_t>(64));
        const tim_spec image = {0, true, 4, 4, 16, 1};
        battle_file_serve(MAP_LOADER_FILE, entry_file({{0}, {0}, tim_build(image), tim_build(image)}));
        // Four maps share the test stage. Map 0x270 stands in both tables with different files
        // (500 here, 1851 in the table of mode 45), so the answer shows which one was searched.
        // Map 0x210 has file 0 and an entry that is no console address.
        field_map_table[0] = {MAP, STAGE_FILE, STAGE_ENTRY};
        field_map_table[1] = {0x215, STAGE_FILE, STAGE_ENTRY};
        field_map_table[2] = {0x22D, STAGE_FILE, STAGE_ENTRY};
        field_map_table[3] = {0x2DE, STAGE_FILE, STAGE_ENTRY};
        field_map_table[4] = {0x270, 500, STAGE_ENTRY};
        field_map_table[5] = {0x210, 0, BUILTIN_ENTRY};
        field_map_table_45[0] = {0x270, MODE_45_FILE, STAGE_ENTRY};
        gamestate_data.current_map = MAP;
        // A map of stage 2, so by default the game arrives from another field map and the arrival
        // point in field_stage_info is kept.
        gamestate_data.previous_map = 0x201;
    }
    void TearDown() override { field_power_on(); }

    // The stage on the current map, run until the field main task is running (or frames pass).
    field_main* enter(int32_t frames = 40) {
        root = field_stage_entry();
        // The field main task exists only after a first frame, so place 0 of the root can't be
        // read before it.
        root = battle_run_frames(root, 1);
        main = (field_main*)field_place(root, 0);
        // State 0 is the set-up. The count includes the frame already run, so 40 allows 39 more.
        // If they do not suffice, main comes back still in state 0, which is why callers check for
        // state 1 before they look at actors. The root is taken anew from each call.
        for (int32_t n = 1; n < frames && main->task.state == 0; n++) root = battle_run_frames(root, 1);
        return main;
    }
    // Gives null for an empty place, which the tests use to show that no actor was made. The cast
    // holds only for places that carry actors.
    field_actor* place_actor(int32_t place) { return (field_actor*)field_place(&main->task, place); }

    overlay_rows rows{"WSTAG200", wstag200_rows};
    task_object* root = nullptr;
    field_main* main = nullptr;
};

TEST_F(FieldStage, EveryFieldAddressResolvesWhileFieldstgIsCurrent) {
    // Each row pairs a console address with the native function expected to answer for it while
    // FIELDSTG is the current overlay.
    const overlay_function field_functions[] = {
        {0x80087580, fn(field_stage_entry)},
        {0x8008B770, fn(field_leave)},
        {0x8008BFA4, fn(field_event_by_id)},
        {0x8008C000, fn(field_open_screen)},
    };
    expect_overlay_functions("FIELDSTG", field_functions);
}

TEST_F(FieldStage, TheStageInfosScalarFieldsAreMappedAtTheirConsoleOffsets) {
    const field_stage_info_record& i = field_stage_info;
    // Each row holds a console address, the size of the access and the host field that must
    // answer. The host addresses are compared, so a field that moved in the record is still found
    // as long as the mapping names it.
    struct {
        uint32_t address, size;
        const void* field;
    } fields[] = {
        {0x80099D80, 4, &i.script_file},   {0x80099D88, 4, &i.tiles_file},   {0x80099D8C, 4, &i.sprites_entry},
        {0x80099D98, 4, &i.texture_entry}, {0x80099D9C, 4, &i.texture_file}, {0x80099DAC, 4, &i.start_x},
        {0x80099DB0, 4, &i.start_y},       {0x80099DB4, 4, &i.start_dir},    {0x80099DB8, 4, &i.tint},
        {0x80099DBC, 4, &i.sound_bank},    {0x80099DC0, 4, &i.music},        {0x80099DC4, 4, &i.text_file},
        {0x80099DC8, 4, &i.event_text},    {0x80099DD0, 4, &i.screen_open},  {0x80099DD4, 4, &i.transition_running},
        {0x80099DD8, 4, &i.event_running}, {0x80099DDC, 4, &i.battle_pending}, {0x80099DE0, 4, &i.special_move},
        {0x80099DE4, 4, &i.entry_x},       {0x80099DE8, 4, &i.entry_y},      {0x80099DEC, 4, &i.entry_dir},
    };
    for (const auto& f : fields) EXPECT_EQ(game_data_ptr(f.address, f.size), f.field) << std::hex << f.address;
    // These addresses lie in gaps of the list above: 0x80099D84, for one, falls between
    // script_file at 0x80099D80 and tiles_file at 0x80099D88. A 4-byte console access has no host
    // field to reach there and must get null instead of part of a wider value.
    for (uint32_t pointer_field : {0x80099D84u, 0x80099D90u, 0x80099DA0u, 0x80099DCCu})
        EXPECT_EQ(game_data_ptr(pointer_field, 4), nullptr) << std::hex << pointer_field;
}

TEST_F(FieldStage, TheMapTableByGameMode) {
    struct {
        const char* name;
        int32_t game_mode;
        int32_t map;
        int32_t file;
        uint64_t entry;
    } cases[] = {
        {"map 0x200 outside game mode 45", 3, 0x200, STAGE_FILE, STAGE_ENTRY},
        {"map 0x270 outside game mode 45: the main table", 44, 0x270, 500, STAGE_ENTRY},
        {"map 0x270 in game mode 45: the second table", 45, 0x270, MODE_45_FILE, STAGE_ENTRY},
        {"the built-in stage's native entry", 0, 0x210, 0, BUILTIN_ENTRY},
    };
    for (const auto& c : cases) {
        gamestate_data.game_mode = c.game_mode;
        gamestate_data.current_map = c.map;
        // The lookup reads the mode and the map from gamestate_data and leaves its answer in
        // field_stage_info. The entry is stored as the table has it, without being resolved, hence
        // the built-in 0x1234 comes through unchanged.
        field_stage_of_map();
        EXPECT_EQ(field_stage_info.script_file, c.file) << c.name;
        EXPECT_EQ(field_stage_info.script_entry, c.entry) << c.name;
    }
}

TEST_F(FieldStage, AMapInNoTableHaltsTheGame) {
    struct {
        const char* name;
        int32_t game_mode;
        int32_t map;
    } cases[] = {
        {"a main-table map in game mode 45", 45, 0x200},
        {"a map in neither table", 3, 0x2FF},
    };
    for (const auto& c : cases) {
        gamestate_data.game_mode = c.game_mode;
        gamestate_data.current_map = c.map;
        // The statement runs in a child process, which inherits the mode and map set above. The
        // halt ends the child alone and the loop goes on with the next case.
        EXPECT_EXIT(field_stage_of_map(), ::testing::ExitedWithCode(PORT_EXIT_HALT),
                    "halt: the game entered its endless loop at src/fieldstg/fieldstg_80087DB0:4878")
            << c.name;
    }
}

TEST_F(FieldStage, TheLookupClearsAllButTheArrivalPoint) {
    // Every byte starts as 0xA5, so a field the lookup forgets to clear differs from the zeros
    // expected below.
    memset(&field_stage_info, 0xA5, sizeof field_stage_info);
    field_stage_info.entry_x = 0x1200;
    field_stage_info.entry_y = 0x3400;
    field_stage_info.entry_dir = 5;
    field_stage_of_map();
    field_stage_info_record expected;
    // Zeroed with memset and not by initialising, so that padding bytes are zero too and memcmp
    // compares defined contents.
    memset(&expected, 0, sizeof expected);
    expected.script_file = STAGE_FILE;
    expected.script_entry = STAGE_ENTRY;
    expected.entry_x = 0x1200;
    expected.entry_y = 0x3400;
    expected.entry_dir = 5;
    // The comparison ends with the 4 bytes of entry_dir; what the record holds after it is not
    // looked at.
    EXPECT_EQ(memcmp(&field_stage_info, &expected, offsetof(field_stage_info_record, entry_dir) + 4), 0);
}

TEST_F(FieldStage, TheWalkSlotFollowsTheNewMapFlag) {
    struct {
        const char* name;
        int32_t new_map;
        int32_t slot;
        int32_t answer;
        int32_t walk_slot;
    } cases[] = {
        {"a new map takes the slot", 1, 0, 1, 0},
        {"a new map takes slot 1", 1, 1, 1, 1},
        {"the same map again keeps the saved slot", 0, 0, 0, 3},
    };
    for (const auto& c : cases) {
        gamestate_data.new_map = c.new_map;
        // A saved slot of 3 is none of the slots asked for, so 3 afterwards means the slot was
        // left alone. On a new map the call takes the slot it is given and answers 1; on the same
        // map it answers 0.
        gamestate_data.walk_slot = 3;
        EXPECT_EQ(field_map_is_new(c.slot), c.answer) << c.name;
        EXPECT_EQ(gamestate_data.walk_slot, c.walk_slot) << c.name;
    }
    // The last case left new_map at 0, so this also shows that setting the slot directly does not
    // depend on the new-map flag.
    field_set_walk_slot(6);
    EXPECT_EQ(gamestate_data.walk_slot, 6);
}

TEST_F(FieldStage, TheFirstFrameSetsTheScreenAndRunsTheStageScript) {
    // Slot 4 gets a value that the stage script does not overwrite, so the 0 found later can come
    // only from the clearing before the script runs.
    field_map_data[4] = 0x4444;
    field_stage_info.entry_x = 77;
    // Runs a single frame by hand, as enter() would go on to the running map and the states
    // checked here would be past.
    root = battle_run_frames(field_stage_entry(), 1);
    main = (field_main*)field_place(root, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->task.cls, FIELD_MAIN_CLASS);
    EXPECT_EQ(main->task.substate, 1);
    EXPECT_EQ(heap_objects.heap_objects_find(FIELD_MAIN_CLASS, -1, -1), &main->task);

    ASSERT_EQ(freed_from.size(), 1u);
    EXPECT_EQ(freed_from[0], S32_TO_PTR(0x8015C674));
    EXPECT_EQ(gfx_module.buffer_size, 0x6400);
    // The layers are not in the order of their keys: 0x1004 comes before 0x1003. The third, with
    // key 0x1002, is the one of class 4 and the one with a list, 50 entries long.
    const int32_t keys[] = {0x1000, 0x1001, 0x1002, 0x1004, 0x1003};
    const int32_t classes[] = {1, 1, 4, 1, 1};
    for (int n = 0; n < 5; n++) {
        EXPECT_EQ(gfx_module.keys[n], keys[n]) << n;
        ASSERT_NE(gfx_module.layers[n], nullptr) << n;
        EXPECT_EQ(gfx_module.layers[n]->cls, classes[n]) << n;
    }
    EXPECT_EQ(gfx_module.layers[5], nullptr);
    EXPECT_EQ(gfx_module.layers[2]->list_capacity, 50);
    EXPECT_EQ(gfx_module.layers[1]->list_capacity, 0);
    ASSERT_NE(main->reserved, nullptr);
    // Steps back from the reserved bytes to the heap header in front of them, to measure the block
    // up to the next header.
    auto* block = (heap_block*)main->reserved - 1;
    // 614,748 is already a multiple of 4 and still grows by a word, so the block holds 614,752
    // bytes.
    EXPECT_EQ((uint8_t*)block->next - (uint8_t*)main->reserved, 614748 + 4) << "614,748 bytes, word-rounded";
    EXPECT_EQ(block->tag, HEAP_TAG_SCENE);

    EXPECT_EQ(stage.calls, 1);
    EXPECT_EQ(stage.caller, &main->task);
    EXPECT_NE(field_place(&main->task, FIELD_PLACE_STAGE), nullptr);
    EXPECT_EQ(field_map_data[0], 0x1111);
    EXPECT_EQ(field_map_data[4], 0) << "no encounter map: cleared before the init";
    EXPECT_EQ(field_map_data[7], 0x7777);
    EXPECT_EQ(stage.is_new, 1);
    EXPECT_EQ(gamestate_data.walk_slot, 0);
    EXPECT_EQ(gamestate_data.last_field_map, MAP);
    EXPECT_EQ(gamestate_data.gauge_counter, 16);
    EXPECT_EQ(aged, 0) << "a new map keeps the pins";
    // A map's visited flag is 0x1E00 plus its number, so map 0x200 sets flag 0x2000.
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x1E00 + MAP, 1), 1) << "visited";
    EXPECT_EQ(field_stage_info.tiles_file, 600);
    EXPECT_EQ(field_stage_info.entry_x, 77) << "arriving from a field map keeps the arrival point";
    EXPECT_EQ(main->scene_param, 0);
    EXPECT_NE(field_place(&main->task, FIELD_PLACE_TITLE), nullptr);
    EXPECT_EQ(field_stage_info.transition_running, 1);
}

TEST_F(FieldStage, SetUpRunsThroughItsSubStatesToTheRunningMap) {
    std::vector<int32_t> substates;
    root = battle_run_frames(field_stage_entry(), 1);
    main = (field_main*)field_place(root, 0);
    bool reserved_until_tiles = true;
    // At most 20 frames, so a set-up that hangs fails the assertion below instead of looping for
    // ever.
    for (int32_t n = 0; n < 20 && main->task.state == 0; n++) {
        substates.push_back(main->task.substate);
        // Looked at before each frame: the large block has to be held through the sub-states below
        // 4, and it is in sub-state 4 that it may go to make room for the tiles.
        if (main->task.substate < 4 && !main->reserved) reserved_until_tiles = false;
        root = battle_run_frames(root, 1);
    }
    ASSERT_EQ(main->task.state, 1);
    EXPECT_EQ(main->task.substate, 0);
    EXPECT_TRUE(reserved_until_tiles);
    EXPECT_EQ(main->reserved, nullptr) << "freed before the tiles";
    // A sub-state may last several frames while files load, so equal neighbours are fine; a step
    // back is not.
    for (size_t n = 1; n < substates.size(); n++) EXPECT_LE(substates[n - 1], substates[n]);
    EXPECT_EQ(substates.back(), 4);
    task_object* tiles = field_place(&main->task, FIELD_PLACE_TILES);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->state, 1);
    EXPECT_EQ(field_place(&main->task, FIELD_PLACE_LOADER), nullptr) << "the loader ended";
    EXPECT_NE(field_place(&main->task, FIELD_PLACE_CAMERA), nullptr);
    // No placement names a player here, so the default kind 2 is made.
    EXPECT_EQ(place_actor(FIELD_PLACE_PLAYER)->task.kind, 2);
    // The title card holds a second, then its closing box shrinks over 15 frames and it ends.
    int32_t frames = 0;
    for (; frames < 200 && field_place(&main->task, FIELD_PLACE_TITLE); frames++) root = battle_run_frames(root, 1);
    EXPECT_EQ(field_place(&main->task, FIELD_PLACE_TITLE), nullptr) << "the title card opened the screen";
    EXPECT_GT(frames, 16) << "a hold and 15 closing frames";
    EXPECT_EQ(field_stage_info.transition_running, 0);
}

TEST_F(FieldStage, MapsWithoutTilesReserveNothingAndMakeNoTiles) {
    for (int32_t map : {0x22D, 0x2DE}) {
        // The second map needs a fresh start: the first run has left its tasks, flags and records
        // behind.
        SetUp();
        gamestate_data.current_map = map;
        enter();
        EXPECT_EQ(main->task.state, 1) << std::hex << map;
        // Without tiles there is no large block to reserve, so nothing has to be freed for it
        // either.
        EXPECT_TRUE(freed_from.empty()) << std::hex << map;
        EXPECT_EQ(field_place(&main->task, FIELD_PLACE_TILES), nullptr) << std::hex << map;
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x1E00 + map, 1), 1) << std::hex << map;
    }
}

TEST_F(FieldStage, TheSameMapTwiceIsNotNewAndReleasesThePins) {
    // What makes a map new is the comparison with last_field_map, so setting it to the current map
    // beforehand is enough for new_map to become 0. The stage still asks for slot 0, but the saved
    // slot 3 stays.
    gamestate_data.last_field_map = MAP;
    gamestate_data.walk_slot = 3;
    enter();
    EXPECT_EQ(gamestate_data.new_map, 0);
    EXPECT_EQ(stage.is_new, 0);
    EXPECT_EQ(gamestate_data.walk_slot, 3);
    EXPECT_EQ(aged, 1);
}

TEST_F(FieldStage, TheArrivalPointByThePreviousMap) {
    // The part of the map number above its low byte is the stage: 0x305 is stage 3 and 0x1500 is
    // stage 0x15. Of the stages listed, 6 and 0xF bring the player back to the saved point, while
    // 2, 3, 5, 0xE and 0x15 keep the arrival point that was set.
    struct {
        const char* name;
        int32_t previous;
        bool saved_point;
    } cases[] = {
        {"back from a battle (stage 6)", 0x600, true},
        {"back from the item shop", 0xF00, true},
        {"from another field map", 0x201, false},
        {"from a map of stage 3", 0x305, false},
        {"from the title", 0xE00, false},
        {"from the new game set-up", 0x500, false},
        {"from the stage select", 0x1500, false},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = 0x215;
        gamestate_data.previous_map = c.previous;
        // The return values and the arrival values share no number, so each check below tells
        // which of the two was used.
        gamestate_data.return_x = 0x5100;
        gamestate_data.return_y = 0x6200;
        gamestate_data.return_facing = 6;
        field_stage_info.entry_x = 0x100;
        field_stage_info.entry_y = 0x200;
        field_stage_info.entry_dir = 1;
        enter();
        // A scene_param of -1 marks the return to a saved point.
        EXPECT_EQ(gamestate_data.scene_param, c.saved_point ? -1 : 0) << c.name;
        EXPECT_EQ(field_stage_info.entry_x, c.saved_point ? 0x5100 : 0x100) << c.name;
        EXPECT_EQ(field_stage_info.entry_y, c.saved_point ? 0x6200 : 0x200) << c.name;
        EXPECT_EQ(field_stage_info.entry_dir, c.saved_point ? 6 : 1) << c.name;
        // The player stands at the saved point, else at the stage's start.
        ASSERT_EQ(main->task.state, 1) << c.name;
        const field_actor* player = place_actor(FIELD_PLACE_PLAYER);
        // Without a saved point the player stands at the stage's start, here 0, and not at the
        // entry_x of 0x100, although that value is kept in the stage info.
        EXPECT_EQ(player->x, c.saved_point ? 0x5100 : field_stage_info.start_x) << c.name;
        EXPECT_EQ(player->y, c.saved_point ? 0x6200 : field_stage_info.start_y) << c.name;
        EXPECT_EQ(player->facing, c.saved_point ? 6 : field_stage_info.start_dir) << c.name;
    }
}

TEST_F(FieldStage, ThePlayerPartnersAndCharactersOfTheMap) {
    // A condition is a list of flag and wanted value, closed by 0xFFFF. Flag 0x2010 is 0x1E00 +
    // 0x210, the visited flag of map 0x210, which stays 0 here: wanting 1 fails, and always_held,
    // wanting 0, passes.
    const uint16_t never[] = {0x2010, 1, 0xFFFF}; // a visited flag of a map not entered
    const uint16_t always_held[] = {0x2010, 0, 0xFFFF};
    // Of these six, only kinds 50 and 52 should become characters. A null condition always holds.
    // The failing player kinds 327, 106 and 1 show that they neither replace the default player
    // nor take up a character's place.
    std::vector<field_actor_placement> placements = {
        {never, nullptr, 327, 0, 0, 0, 0, {}},       // a player kind whose condition fails
        {nullptr, nullptr, 50, 4, 10, 20, 3, {}},   // a character
        {never, nullptr, 106, 0, 0, 0, 0, {}},      // player kinds are never characters
        {never, nullptr, 1, 0, 0, 0, 0, {}},
        {never, nullptr, 51, 0, 0, 0, 0, {}},       // its condition fails
        {always_held, nullptr, 52, 5, 30, 40, 7, {}},
    };
    struct {
        const char* name;
        int32_t player_placement_kind; // 0: none added
        int32_t game_mode;
        int32_t player_kind;
        int32_t partners;
    } cases[] = {
        {"a kind-2 player with two partners", 0, 4, 2, 2},
        {"no partners before game mode 3", 0, 2, 2, 0},
        {"a kind-326 player whose placement holds: no partners", 326, 4, 326, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.game_mode = c.game_mode;
        // Slot 0 names creature 0, slot 1 is empty and slot 2 names creature 1. Their codes are an
        // index plus 3, that is 8 and 10, and the partners' kinds are expected to equal those
        // codes.
        gamestate_data.party[0] = 0;
        gamestate_data.party[1] = -1;
        gamestate_data.party[2] = 1;
        gamestate_data.creatures[0].code = 3 + 5;
        gamestate_data.creatures[1].code = 3 + 7;
        std::vector<field_actor_placement> list = placements;
        if (c.player_placement_kind)
            list.push_back({nullptr, nullptr, (int16_t)c.player_placement_kind, 0, 0, 0, 0, {}});
        // Inserted before the last element so that the closing null stays last. The stage keeps
        // pointers into list, so list must not grow or go away until the map has been set up.
        for (const field_actor_placement& p : list) stage.actors.insert(stage.actors.end() - 1, &p);
        enter();
        ASSERT_EQ(main->task.state, 1) << c.name;
        field_actor* player = place_actor(FIELD_PLACE_PLAYER);
        EXPECT_EQ(player->task.kind, c.player_kind) << c.name;
        EXPECT_EQ(player->task.id, 0) << c.name;
        field_actor* partner_a = place_actor(FIELD_PLACE_PARTNERS);
        field_actor* partner_c = place_actor(FIELD_PLACE_PARTNERS + 2);
        // Partners keep the place of their party slot: the empty slot 1 leaves a gap and the third
        // member does not move up.
        EXPECT_EQ(place_actor(FIELD_PLACE_PARTNERS + 1), nullptr) << c.name;
        if (c.partners) {
            ASSERT_NE(partner_a, nullptr) << c.name;
            ASSERT_NE(partner_c, nullptr) << c.name;
            EXPECT_EQ(partner_a->task.kind, 8) << c.name;
            EXPECT_EQ(partner_a->task.id, 2) << c.name;
            EXPECT_EQ(partner_c->task.kind, 10) << c.name;
            EXPECT_EQ(partner_c->task.id, 8) << c.name;
        } else {
            EXPECT_EQ(partner_a, nullptr) << c.name;
            EXPECT_EQ(partner_c, nullptr) << c.name;
        }
        // Unlike the partners, characters are packed: kinds 50 and 52 take the first two places
        // although rejected placements stand between them.
        field_actor* first = place_actor(FIELD_PLACE_ACTORS);
        field_actor* second = place_actor(FIELD_PLACE_ACTORS + 1);
        ASSERT_NE(first, nullptr) << c.name;
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(place_actor(FIELD_PLACE_ACTORS + 2), nullptr) << c.name;
        EXPECT_EQ(first->task.kind, 50) << c.name;
        EXPECT_EQ(first->task.id, 1) << c.name;
        EXPECT_EQ(first->x, 10 * 256) << c.name;
        EXPECT_EQ(first->y, 20 * 256) << c.name;
        EXPECT_EQ(first->facing, 3) << c.name;
        EXPECT_EQ(second->task.kind, 52) << c.name;
        EXPECT_EQ(second->facing, 7) << c.name;
        // The list dies with this round of the loop, so the pointers into it are dropped here.
        stage.actors = {nullptr};
    }
}

TEST_F(FieldStage, ASixteenthCharacterIsLoggedAndNotCreated) {
    std::vector<field_actor_placement> list;
    for (int16_t n = 0; n < 16; n++) list.push_back({nullptr, nullptr, (int16_t)(60 + n), 0, n, n, 0, {}});
    // Clearing removes the closing null as well, so it has to be added again after the sixteen
    // placements.
    stage.actors.clear();
    for (const field_actor_placement& p : list) stage.actors.push_back(&p);
    stage.actors.push_back(nullptr);
    // The message is written while the map is set up, so only enter() runs inside the capture.
    testing::internal::CaptureStderr();
    enter();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("field: map 0x200: placement 15 beyond the 15 actor places"), std::string::npos) << log;
    // Placements 0 to 14 carry kinds 60 to 74 and fill the places in order; number 15, of kind 75,
    // is the one turned away.
    for (int32_t n = 0; n < 15; n++) {
        ASSERT_NE(place_actor(FIELD_PLACE_ACTORS + n), nullptr) << n;
        EXPECT_EQ(place_actor(FIELD_PLACE_ACTORS + n)->task.kind, 60 + n);
    }
    ASSERT_NE(field_place(&main->task, FIELD_PLACE_OBJECTS), &place_actor(FIELD_PLACE_ACTORS + 14)->task)
        << "the map objects' place keeps its own";
}

TEST_F(FieldStage, StartOpensTheMenuOnlyWhenNothingHoldsThePlayer) {
    struct {
        const char* name;
        int32_t game_mode;
        int32_t event_running, special_move, screen_open;
        // Each refusing row changes one thing from the first row, so a failure names the condition
        // that was not respected.
        bool opens;
    } cases[] = {
        {"game mode 4", 4, 0, 0, 0, true},
        {"game mode 3: nothing", 3, 0, 0, 0, false},
        {"an event runs", 4, 1, 0, 0, false},
        {"a special move", 4, 0, 1, 0, false},
        {"a screen is open", 4, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        SetUp();
        field_screen_files_serve();
        gamestate_data.game_mode = c.game_mode;
        enter();
        ASSERT_EQ(main->task.state, 1) << c.name;
        field_actor* player = place_actor(FIELD_PLACE_PLAYER);
        // Position and facing get values that the set-up does not produce, so the return point
        // checked below must have been copied from the player when the menu opened.
        player->x = 0x4100;
        player->y = 0x4200;
        player->facing = 5;
        field_stage_info.event_running = c.event_running;
        field_stage_info.special_move = c.special_move;
        field_stage_info.screen_open = c.screen_open;
        // Set to 0 so that a refused START can be told from one that saved the return point: 0
        // must still be there.
        gamestate_data.return_map = 0;
        root = battle_run_frames(root, 2, {0, START});
        task_object* menu = field_place(&main->task, FIELD_PLACE_MENU);
        EXPECT_EQ(menu != nullptr, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(gamestate_data.return_map, 0) << c.name;
            continue;
        }
        EXPECT_EQ(field_stage_info.screen_open, 1) << c.name;
        // Opening the menu marks an event as running too, which is what holds the player. Both
        // marks must go when it closes, or the player would stay held.
        EXPECT_EQ(field_stage_info.event_running, 1) << c.name;
        EXPECT_EQ(gamestate_data.return_map, MAP) << c.name;
        EXPECT_EQ(gamestate_data.return_x, 0x4100) << c.name;
        EXPECT_EQ(gamestate_data.return_y, 0x4200) << c.name;
        EXPECT_EQ(gamestate_data.return_facing, 5) << c.name;
        EXPECT_EQ(player->task.substate, 1) << c.name;
        EXPECT_EQ(main->task.substate, 1) << c.name;
        root = battle_run_frames(root, 3);
        EXPECT_EQ(field_stage_info.screen_open, 1) << c.name << ": open until it closes";
        // Ends the task directly in place of a player closing the menu. The field notices the end
        // in the frames that follow and then clears its marks and sub-state.
        menu->set_state(menu, TASK_STATE_END);
        root = battle_run_frames(root, 2);
        EXPECT_EQ(field_place(&main->task, FIELD_PLACE_MENU), nullptr) << c.name;
        EXPECT_EQ(field_stage_info.screen_open, 0) << c.name;
        EXPECT_EQ(field_stage_info.event_running, 0) << c.name;
        EXPECT_EQ(main->task.substate, 0) << c.name;
    }
}

TEST_F(FieldStage, AFieldScreenHoldsThePlayerUntilItCloses) {
    field_screen_files_serve();
    enter();
    // Takes effect at once, before any frame runs. The screen uses the loader's place, which is
    // free because the set-up's loader has ended by the time the map runs.
    field_open_screen(12);
    task_object* screen = field_place(&main->task, FIELD_PLACE_LOADER);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(main->task.substate, 2);
    EXPECT_EQ(field_stage_info.event_running, 1);
    root = battle_run_frames(root, 2);
    EXPECT_EQ(field_stage_info.event_running, 1);
    screen->set_state(screen, TASK_STATE_END);
    root = battle_run_frames(root, 2);
    EXPECT_EQ(field_stage_info.event_running, 0);
    EXPECT_EQ(field_stage_info.screen_open, 0);
    EXPECT_EQ(main->task.substate, 0);
}

TEST_F(FieldStage, LeavingRequestsTheNextMapThroughTheClosingIris) {
    struct {
        const char* name;
        int32_t delay;
        int32_t battle;
        int32_t pending_after; // the frames that pass first
        int32_t pending;       // the map requested then
        int32_t substate;      // of the closing iris (3: done) or the battle transition (1: cells)
    } cases[] = {
        // A frame to start, 32 of the iris and 21 of the curtain.
        {"a map change without delay", 0, 0, 54, 0x215, 3},
        {"the iris is not done a frame before", 0, 0, 53, 0, 2},
        {"a leave delay holds the request", 500, 0, 1, 0, 0},
        {"a pending battle leaves through the battle transition", 0, 1, 3, 0, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        enter();
        // The arrival point goes into the stage info at once, so it is checked in every case, also
        // where no map has been requested yet.
        field_leave(0x215, -1, 0x300, 0x400, 2);
        main->leave_delay = c.delay;
        field_stage_info.battle_pending = c.battle;
        root = battle_run_frames(root, c.pending_after);
        EXPECT_EQ(main->task.state, 2) << c.name;
        EXPECT_EQ(gamestate_data.pending_map, c.pending) << c.name;
        EXPECT_EQ(main->task.substate, c.substate) << c.name;
        // Until the map is requested its scene_param is not handed on either, so these two checks
        // are for the finished case.
        if (c.pending) {
            EXPECT_EQ(gamestate_data.scene_param, -1) << c.name;
            EXPECT_EQ(field_stage_info.transition_running, 1) << c.name;
        }
        EXPECT_EQ(field_stage_info.entry_x, 0x300) << c.name;
        EXPECT_EQ(field_stage_info.entry_y, 0x400) << c.name;
        EXPECT_EQ(field_stage_info.entry_dir, 2) << c.name;
    }
}

TEST_F(FieldStage, AGateExitCopiesTheGateValuesAndLeavesForItsMap) {
    enter();
    // In order: the next map, the arrival x and y in pixels, the direction, a value not checked
    // here, and the two gate values. An x of 10 becomes 2560 in entry_x.
    const int16_t record[] = {0x201, 10, 20, 3, 99, 7, 9};
    field_actor* player = place_actor(FIELD_PLACE_PLAYER);
    // The effect is expected at the player's pixel position, so that is set apart from anything
    // the start would give.
    player->pixel_x = 100;
    player->pixel_y = 120;
    // The effects' sprite banks and the arrival's picture.
    const std::vector<uint8_t> bank = sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, {{0, 0, -1, {{0, 0, 0}}}});
    battle_file_serve(0x160, entry_file({{}, bank}));
    battle_file_serve(0x88C, entry_file({bank, entry_file({tim_build({1, true, 4, 4, 16, 1})})}));
    player->methods.actor_enter_gate(player, record, 5);
    EXPECT_EQ(main->task.substate, 3);
    std::vector<task_object*> effects;
    // The darkness of the fade (the grey it subtracts from the screen) when it first draws and
    // when the arrival effect appears.
    int32_t first_level = -1, arrival_level = -1;
    // Samples the tasks after each frame, since fade, gate effect and arrival come and go during
    // the exit. It ends when the field main task leaves state 1, or after 400 frames.
    for (int32_t n = 0; n < 400 && main->task.state == 1; n++) {
        root = battle_run_frames(root, 1);
        auto* fade = (fade_task_record*)field_place(&main->task, FIELD_PLACE_GATE_FADE);
        if (fade && first_level < 0) first_level = fade->level;
        if (fade && arrival_level < 0 && field_place(&main->task, FIELD_PLACE_ARRIVAL)) arrival_level = fade->level;
        task_object* effect = field_place(&main->task, FIELD_PLACE_GATE_EFFECT);
        // The same effect is seen on many frames; it is stored again only when another task has
        // taken the place, so the size of the list counts effects and not frames.
        if (!effect || (!effects.empty() && effects.back() == effect)) continue;
        effects.push_back(effect);
        auto* gate = (field_gate_effect*)effect;
        EXPECT_EQ(gate->x, 100);
        EXPECT_EQ(gate->y, 120);
        EXPECT_EQ(gate->kind, 5);
    }
    ASSERT_EQ(main->task.state, 2);
    ASSERT_EQ(effects.size(), 1u) << "one gate effect";
    // The full darkness 0xFF00 is 65,280 and changes in twentieths, 3,264 a step, so the first
    // level seen is one step above clear.
    EXPECT_EQ(first_level, 0xFF00 / 20) << "after the gate effect the screen darkens from nothing";
    // 65,280 - 3,264 = 62,016: the arrival effect appears one step after full darkness, on the way
    // back to light.
    EXPECT_EQ(arrival_level, 0xFF00 - 0xFF00 / 20) << "the map is gone while the screen is dark, then it brightens";
    auto* fade = (fade_task_record*)field_place(&main->task, FIELD_PLACE_GATE_FADE);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->level, 0) << "the arrival shows as the screen brightens again";
    EXPECT_EQ(main->gate_x, 100);
    EXPECT_EQ(main->gate_y, 120);
    // The sixth and seventh values of the record, kept in the game state for the map that is
    // entered next.
    EXPECT_EQ(gamestate_data.gate_a, 7);
    EXPECT_EQ(gamestate_data.gate_b, 9);
    EXPECT_EQ(main->next_map, 0x201);
    EXPECT_EQ(main->scene_param, -1);
    EXPECT_EQ(field_stage_info.entry_x, 10 * 256);
    EXPECT_EQ(field_stage_info.entry_y, 20 * 256);
    EXPECT_EQ(field_stage_info.entry_dir, 3);
    EXPECT_EQ(field_place(&main->task, FIELD_PLACE_PLAYER), nullptr) << "the actors disappeared";
    EXPECT_EQ(field_place(&main->task, FIELD_PLACE_TILES), nullptr);
    EXPECT_NE(field_place(&main->task, FIELD_PLACE_CAMERA), nullptr);
}

// A gate exit ends the player, while the map objects task and the camera run on until the field
// is left. The player's heap block is then taken by a new allocation that holds either nothing or
// the image of a player standing on a draw-level zone far from the gate. Neither the map objects
// (their zones, their mark) nor the camera read it: what the block holds changes nothing.
TEST_F(FieldStage, NothingReadsThePlayersBlockAfterAGateExitHasEndedIt) {
    // The player starts in the middle of the gate, while the zone lies far off but still inside
    // the object map of 384 x 256 pixels.
    enum : int32_t { GATE_X = 40, GATE_Y = 20, ZONE_X = 300, ZONE_Y = 230, OBJECT_FILE = 0x7A0 };
    // The map-object map: the gate (record 1, facing class 0, effect kind 1) under the start, a
    // draw level of 9 (record 2) at the zone.
    std::vector<uint8_t> pixels(3 * 128 * 2 * 128);
    // Draws two squares of 8 x 8 pixels, the gate's over columns 36 to 43 and rows 16 to 23. A
    // pixel's value is the index of the record that acts there, and a row is 384 pixels long, so
    // the gate's centre is at 20 x 384 + 40 = 7720.
    for (int32_t y = -4; y < 4; y++)
        for (int32_t x = -4; x < 4; x++) {
            pixels[(size_t)(GATE_Y + y) * 384 + GATE_X + x] = 1;
            pixels[(size_t)(ZONE_Y + y) * 384 + ZONE_X + x] = 2;
        }
    std::vector<map_object> records(3, map_object{});
    const uint16_t gate[7] = {0x201, 10, 20, 3, 0, 7, 9};
    // Frees the records from any story flag, so that the gate and the zone act whatever the flags
    // hold.
    for (map_object& r : records) r.flag_a = r.flag_b = MAP_OBJECT_NO_FLAG;
    records[0].kind = 6;
    records[1].kind = 9;
    // The seven values have the order of a gate record: map 0x201, arrival (10, 20), direction 3,
    // and 7 and 9 at the end.
    memcpy(records[1].p, gate, sizeof gate);
    records[2].kind = 5;
    records[2].p[0] = 9;
    const std::vector<uint8_t> objects = map_objects_build(records);
    const std::vector<uint8_t> bank = sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, {{0, 0, -1, {{0, 0, 0}}}});
    // What one run leaves behind, compared member by member: both runs must end alike although the
    // block held different bytes.
    struct outcome {
        int32_t draw_level;
        bool block_kept; // the new block holds what was written into it
        int32_t scroll_x, scroll_y;
        int32_t objects_state;
        bool mark;
        bool operator==(const outcome&) const = default;
    };
    struct {
        const char* name;
        bool on_zone; // the block holds a player on the draw-level zone; else zeros
    } cases[] = {{"a block of zeros", false}, {"a block that reads as a player on another zone", true}};
    std::vector<outcome> outcomes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A map of 8 x 6 blocks, larger than the screen, so that the camera's scroll follows
        // what it reads.
        game_disc_insert(game_disc_build({{600, field_empty_tiles_file(8, 6)}}));
        // Lives for one round of the loop. Its destructor also runs when an assertion leaves the
        // test early, so the disc does not stay inserted for the next case.
        const drive_running drive;
        battle_file_serve(OBJECT_FILE, entry_file({{0}, map_data_entry_build(3, 2, pixels)}));
        battle_file_serve(0x160, entry_file({bank, bank}));
        battle_file_serve(0x88D, entry_file({bank, entry_file({tim_build({1, true, 4, 4, 16, 1})})}));
        stage.start_x = GATE_X;
        stage.start_y = GATE_Y;
        stage.map_objects = objects.data();
        // The file number is in the upper half and the entry in the lower: 0x7A0 and 1 give
        // 0x07A00001, the second entry of the file served above.
        stage.object_map = OBJECT_FILE << 16 | 1;
        enter();
        // The gate can be used only when the title card has closed, so the frames run until the
        // transition is over.
        for (int32_t n = 0; n < 200 && field_stage_info.transition_running; n++) root = battle_run_frames(root, 1);
        ASSERT_EQ(field_stage_info.transition_running, 0) << "the title card opened the map";
        auto* o = (field_objects*)field_place(&main->task, FIELD_PLACE_OBJECTS);
        ASSERT_NE(o, nullptr);
        root = battle_run_frames(root, 2);
        ASSERT_NE(field_place(&o->task, 0), nullptr) << "the gate's mark over the player";
        root = battle_run_frames(root, 2, {CONFIRM, 0});
        ASSERT_EQ(main->task.substate, 3) << "the gate exit runs";
        field_actor* player = place_actor(FIELD_PLACE_PLAYER);
        gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
        ASSERT_NE(map, nullptr);
        // The camera's scroll and the objects task as they were up to the frame that ended it.
        int32_t scroll[2] = {}, n = 0;
        bool watched = false;
        // Scroll and task state are taken before each frame, so after the loop they describe the
        // moment before the frame that ended the player. The pointer player stays as a bare
        // address from then on.
        for (; n < 400 && place_actor(FIELD_PLACE_PLAYER); n++) {
            scroll[0] = map->pos[0];
            scroll[1] = map->pos[1];
            watched = o->task.state == 1 && field_place(&o->task, 0);
            root = battle_run_frames(root, 1);
        }
        ASSERT_EQ(place_actor(FIELD_PLACE_PLAYER), nullptr) << "the gate exit ended the player";
        ASSERT_TRUE(watched) << "the objects task watched the player, the gate's mark shown again";

        uint8_t* block = reuse_freed_block(player);
        ASSERT_NE(block, nullptr);
        if (c.on_zone) {
            // An actor that looks alive and stands on the zone. Its draw level is 4 and the zone's
            // is 9, so a zone acting on this image would show as a 9 in the game state.
            field_actor image{};
            image.task.cls = FIELD_ACTOR_CLASS;
            image.task.state = 1;
            image.task.substate = 1;
            image.x = ZONE_X * 256;
            image.y = ZONE_Y * 256;
            image.pixel_x = ZONE_X;
            image.pixel_y = ZONE_Y;
            image.draw_level = 4;
            // Written at the player's old address and not at the start of the block, because that
            // is where a pointer kept from before would read.
            memcpy(player, &image, sizeof image);
        }
        const size_t offset = (size_t)((uint8_t*)player - block);
        // A copy from the start of the block to the end of the old player, taken before more
        // frames run, to show afterwards that nothing wrote there.
        const std::vector<uint8_t> written(block, block + offset + sizeof(field_actor));
        // Goes on until the closing transition starts, which gives the camera and the map objects
        // task frames to run without a player.
        for (n = 0; n < 200 && !field_stage_info.transition_running; n++) root = battle_run_frames(root, 1);
        ASSERT_EQ(main->task.state, FIELD_MAIN_LEAVING) << "the field leaves for the gate's map";
        ASSERT_EQ(main->next_map, 0x201);
        outcomes.push_back({gamestate_data.draw_level, memcmp(block, written.data(), written.size()) == 0,
                            map->pos[0], map->pos[1], o->task.state, field_place(&o->task, 0) != nullptr});
        const outcome& got = outcomes.back();
        EXPECT_EQ(got.draw_level, 4) << "no zone acted for a player that is gone";
        EXPECT_TRUE(got.block_kept) << "nothing wrote into the new block";
        EXPECT_EQ(got.scroll_x, scroll[0]) << "the camera stays where the player left it";
        EXPECT_EQ(got.scroll_y, scroll[1]);
        // Back in state 0 the task holds no player, so it can't follow the old pointer; its mark
        // has to be gone too.
        EXPECT_EQ(got.objects_state, 0) << "the map objects task looks for a player again";
        EXPECT_FALSE(got.mark) << "the mark over the player went with it";
    }
    ASSERT_EQ(outcomes.size(), 2u);
    // Each run has been checked by itself; this comparison rules out a difference that depends on
    // the bytes in the block.
    EXPECT_EQ(outcomes[0], outcomes[1]) << "what the freed block holds changes nothing";
}

}} // namespace
