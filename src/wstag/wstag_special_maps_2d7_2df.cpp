// The stage scripts of the last special maps of the main table: 0x2D7 (WSTAG780, the textured
// floor and posing figures), 0x2DC (WSTAG805, the conductor's timed pieces and the mechanism) and
// 0x2DD to 0x2DF (WSTAG810 to WSTAG820: gates, map variant, backdrop, burst). Their tables
// (scripts, placements, quads, timetables, sprite records) are the overlays' data that the import
// fills.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_backdrop.h"
#include "src/wstag/wstag_conductor.h"
#include "src/wstag/wstag_figure_scene.h"
#include "src/wstag/wstag_flames.h"
#include "src/wstag/wstag_gate.h"
#include "src/wstag/wstag_map_2df_objects.h"
#include "src/wstag/wstag_map_variant.h"
#include "src/wstag/wstag_mechanism.h"
#include "src/wstag/wstag_quad_floor.h"
#include "src/wstag/wstag_sprite_task.h"
#include "src/wstag/wstag_swelling_sprite.h"

namespace {

GAME_DATA(wstag780) wstag_tables wstag780_tables;
GAME_DATA(wstag805) wstag_tables wstag805_tables;
GAME_DATA(wstag810) wstag_tables wstag810_tables;
GAME_DATA(wstag815) wstag_tables wstag815_tables;
GAME_DATA(wstag820) wstag_tables wstag820_tables;

enum : int32_t {
    WSTAG810_SPRITE_RECORDS = 62, // the sprite records of each map
    WSTAG815_SPRITE_RECORDS = 5,
    WSTAG820_RECORDS_MOST = 4,
    FLOOR_TEXTS = 330, // WSTAG780's events' text file
    TEXTS = 337,       // the other overlays'
    TEXT_BASE = 246,   // the map's text file is records_language + 246
};

constexpr wstag_event scripted(int32_t id, int32_t text_file, uint16_t a = 0, uint16_t b = 0) {
    return {id, text_file, false, a != 0, {a, b}, {}, WSTAG_NO_MODE};
}
constexpr wstag_event to_mode(int32_t id, int32_t text_file, int32_t game_mode) {
    return {id, text_file, false, true, {}, {}, game_mode};
}
constexpr wstag_event constructed(int32_t id) { return {id, 0, true, false, {}, {}, WSTAG_NO_MODE}; }
// Game mode 43 first, then the battle flag: a battle requested in that mode leaves for map 0xE0A.
constexpr wstag_event battle_in_mode_43(int32_t id, int32_t text_file, uint16_t battle_flag) {
    return {id, text_file, false, true, {battle_flag}, {}, 43, true};
}

constexpr wstag_event all_events[] = {
    // WSTAG780: 0
    to_mode(0, FLOOR_TEXTS, 0), scripted(684, FLOOR_TEXTS), scripted(742, FLOOR_TEXTS),
    scripted(885, FLOOR_TEXTS, 0x4066), scripted(971, FLOOR_TEXTS), to_mode(1500, FLOOR_TEXTS, 45),
    // WSTAG805: 6
    scripted(880, TEXTS, 0x4046, 0x7400), scripted(881, TEXTS, 0x8AF0), scripted(882, TEXTS, 0x4065),
    // WSTAG810: 9
    scripted(990, TEXTS, 0x406D, 0x1C3A), scripted(1000, TEXTS, 0x406E, 0x1C3B), scripted(1010, TEXTS, 0x406F, 0x1C3C),
    to_mode(1035, TEXTS, 41), constructed(9000), constructed(9001),
    // WSTAG815: 15
    scripted(1020, TEXTS, 0x4070, 0x7400), scripted(1030, TEXTS, 0x4071, 0x7400), scripted(1040, TEXTS, 0x4072),
    scripted(1041, TEXTS, 0x40A9), scripted(1050, TEXTS, 0x4073, 0x7401),
    // WSTAG820: 20
    scripted(1060, TEXTS, 0x4074, 0x7400), scripted(1070, TEXTS, 0x4075), battle_in_mode_43(1080, TEXTS, 0x7401),
};

// One game mode, one event into the stage task's place 0.
constexpr wstag_rule in_mode(int32_t mode, int32_t event) { return {{{WSTAG_TEST_MODE, mode, mode}}, 1, {{{}, event, 0}}}; }

constexpr wstag_rule wstag780_rules[] = {in_mode(0, 0),   in_mode(23, 684), in_mode(27, 742),
                                         in_mode(32, 885), in_mode(39, 971), in_mode(43, 1500)};
constexpr wstag_rule wstag805_rules[] = {
    {{},
     3,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x4048, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4046, 0}}, 880, 2},
      {{{WSTAG_TEST_FLAG_CLEAR, 0x4048, 0}, {WSTAG_TEST_FLAG_SET, 0x4046, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4064, 0}}, 881, 2},
      {{{WSTAG_TEST_FLAG_SET, 0x4048, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4046, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4065, 0}}, 882, 2}}},
};
constexpr wstag_rule wstag815_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x4072, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x40A9, 0}}, 1041, 6}}},
};
constexpr wstag_rule wstag820_rules[] = {
    {{{WSTAG_TEST_MODE, 41, 41}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x4074, 0}}, 1060, 0}, {{{WSTAG_TEST_FLAG_CLEAR, 0x4075, 0}}, 1070, 0}}},
};

// WSTAG780's music: 0x60A40000 with 1, 2 or 3 in these game modes.
constexpr wstag_pick wstag780_music[] = {{{{WSTAG_TEST_MODE, 27, 27}}, 1},
                                         {{{WSTAG_TEST_MODE, 32, 32}}, 2},
                                         {{{WSTAG_TEST_MODE, 39, 39}}, 3}};

const wstag_routine wstag780_routines[] = {
    {"object 800 constructor", (void (*)())wstag780_figures_new},
    {"object 800 command", (void (*)())wstag780_figures_command},
    {"object 801 constructor", (void (*)())wstag780_floor_new},
    {"object 801 command", (void (*)())wstag780_floor_command},
    {"object 802 constructor", (void (*)())wstag780_swell_new},
};
const wstag_routine wstag805_routines[] = {
    {"object 840 command", (void (*)())wstag805_mechanism_command},
    {"object 841 command", (void (*)())wstag805_conductor_command},
};
const wstag_routine wstag810_routines[] = {
    {"event 9000 constructor", (void (*)())wstag810_variant_first},
    {"event 9001 constructor", (void (*)())wstag810_variant_second},
    {"object 842 command", (void (*)())wstag810_gate_command},
    {"object 843 command", (void (*)())wstag810_gate_command},
    {"object 844 command", (void (*)())wstag810_gate_command},
};
const wstag_routine wstag820_routines[] = {
    {"object 845 command", (void (*)())wstag820_sprite_command},
    {"object 853 constructor", (void (*)())wstag820_burst_new},
};

// The gates of map 0x2DD after its sprite tasks: piece types, the flag that has opened it and the
// script object a closed one answers as.
const struct {
    int32_t place, type, flag, object;
} gates[] = {{62, 1, 0x406E, 844}, {63, 3, 0x406F, 843}, {64, 5, 0x406D, 842}};

// The floor in place 1 whatever event the mode starts; the flames in place 2 in their mode, after
// its event.
void wstag780_first_frame(task_object* stage, int32_t) {
    field_place(stage, 1) = wstag780_floor_new(WSTAG780_FLOOR_OBJECT);
}

void wstag780_flames(task_object* stage, int32_t) {
    if (gamestate_data.game_mode == WSTAG780_FLAMES_MODE) field_place(stage, 2) = wstag780_flame_container_new();
}

// The conductor and the mechanism answer as objects 841 and 840 from the first frame on.
void wstag805_first_frame(task_object* stage, int32_t) {
    field_place(stage, 0) = wstag805_conductor_new();
    field_place(stage, 1) = wstag805_mechanism_new();
}

void wstag810_first_frame(task_object* stage, int32_t) {
    wstag_sprite_records_create_before(stage, 0, gates[0].place, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
    for (const auto& g : gates) field_place(stage, g.place) = wstag810_gate_new(g.type, g.flag, g.object);
}

// The stage task itself stays a plain task: registered as a sprite task at (0, 0), the field's
// transport could choose it as its end and wait there for ever.
void wstag815_first_frame(task_object* stage, int32_t) {
    field_place(stage, 0) = wstag815_backdrop_new();
    wstag_sprite_records_create(stage, 1, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
}

// Records into places 1 to 4: presence 0 a sprite task the transport finds; presence 2 the
// sprite of object 845 at the first record's place, which the transport never picks.
enum : int32_t { WSTAG820_OBJECT_PRESENCE = 2, WSTAG820_OBJECT_BASE = 60, WSTAG820_OBJECT_X = 460,
                 WSTAG820_OBJECT_Y = 436 };
void wstag820_first_frame(task_object* stage, int32_t) {
    const wstag_tables& t = wstag820_tables;
    if (!t.sprite_records) return;
    for (int32_t n = 0; n < t.sprite_record_count && n < WSTAG820_RECORDS_MOST; n++) {
        const wstag_sprite_record& r = t.sprite_records[n];
        wstag310_sprite* s = nullptr;
        if (r.presence == 0)
            s = wstag310_sprite_new(WSTAG_SPRITE_CLASS, r.base_image, r.x, r.y);
        else if (r.presence == WSTAG820_OBJECT_PRESENCE)
            s = wstag310_sprite_new(WSTAG820_SPRITE_OBJECT, WSTAG820_OBJECT_BASE, WSTAG820_OBJECT_X, WSTAG820_OBJECT_Y);
        if (s) field_place(stage, 1 + n) = &s->task;
    }
}

const wstag_first_frame first_frames[] = {
    {"WSTAG780", wstag780_first_frame},
    {"WSTAG780", wstag780_flames, true},
    {"WSTAG805", wstag805_first_frame},
    {"WSTAG810", wstag810_first_frame},
    {"WSTAG815", wstag815_first_frame},
    {"WSTAG820", wstag820_first_frame},
};

constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
constexpr uint8_t SCENE_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
constexpr uint8_t MAP_TABLES = SCENE_TABLES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_ENCOUNTERS;
// The start point of the two scene maps is what their stage_init stores.
constexpr wstag_item START = {WSTAG_ITEM_START, "stage_init", 0, 0, 0, 0};
// The floor's task (the one object 801's constructor creates) reads its sequences, then each
// quad and its texture. The stage task creates the floor, then the flame container, which creates
// the flames (each reads its record of the flame table first) and then the piece animator (whose
// first table is its two list pointers, piece types 1 and 2).
const wstag_item wstag780_items[] = {
    START,
    {WSTAG_ITEM_PAIR_LISTS, "object 801 constructor", 1, 0, 0, 0},
    {WSTAG_ITEM_FLOOR_QUADS, "object 801 constructor", 1, 1, 0, WSTAG780_FLOOR_QUADS},
    {WSTAG_ITEM_FLOOR_TEXTURES, "object 801 constructor", 1, 2, 0, 0},
    {WSTAG_ITEM_FLAME_RECORDS, "stage_task", 2, 0, 0, WSTAG780_FLAMES, 1},
    {WSTAG_ITEM_LIST_POINTERS, "stage_task", 2, 0, WSTAG780_LIST_PIECE_TYPE_1, WSTAG780_PIECE_CHANNELS, 2},
};
static_assert((int32_t)WSTAG780_FLOOR_QUADS <= (int32_t)WSTAG_FLOOR_QUADS_MOST, "more quads than a floor builds");
// The stage task creates the conductor, whose first frame reads the piece table, then the
// mechanism, which resets its four pieces' lists in type order: the third piece's is the data's.
const wstag_item wstag805_items[] = {
    START,
    {WSTAG_ITEM_PLACED_RECORDS, "stage_task", 1, 0, 0, WSTAG805_PIECES},
    {WSTAG_ITEM_LOOP_TO_LIST, "stage_task", 2, 2, WSTAG805_LIST_MECHANISM_ROWS, 0},
};
// The sprite records are the stage task's first table, and the flame the sprite task's second
// (after its palette cycle); the sprite task is the first task the stage task creates, on map
// 0x2DE the second, after the backdrop.
constexpr wstag_item records(int32_t count) { return {WSTAG_ITEM_SPRITE_RECORDS, "stage_task", 0, 0, 0, count}; }
constexpr wstag_item flame(int32_t task) { return {WSTAG_ITEM_ONE_SHOT_LIST, "stage_task", task, 1, WSTAG_LIST_FLAME, 0}; }
const wstag_item wstag810_items[] = {records(WSTAG810_SPRITE_RECORDS), flame(1)};
const wstag_item wstag815_items[] = {records(WSTAG815_SPRITE_RECORDS), flame(2)};
const wstag_item wstag820_items[] = {records(WSTAG820_RECORDS_MOST), flame(1)};

const wstag_desc descs[] = {
    {"WSTAG780", 3,
     {0x1C4, 0x1C50000, 0x320, TEXT_BASE, 0, 0, 0, {0, 0, 0, 0}, 41, 0x60A40000, SCENE_TABLES,
      {{0, 0x1C50001}, {-1, 0}}, NO_SECOND_PAIR},
     wstag780_rules, (int32_t)std::size(wstag780_rules), all_events + 0, 6, wstag780_routines, (int32_t)std::size(wstag780_routines), &wstag780_tables,
     wstag780_items, (int32_t)std::size(wstag780_items), nullptr, 0, nullptr, 0, nullptr, 0, wstag780_music, (int32_t)std::size(wstag780_music)},
    {"WSTAG805", 3,
     {0x671, 0x6720000, 0x670, TEXT_BASE, 0, 0, 0, {128, 128, 128, 0}, 13, 0x60340000,
      SCENE_TABLES | WSTAG_HAS_ENCOUNTERS, {{0, 0x6720001}, {-1, 0}}, NO_SECOND_PAIR},
     wstag805_rules, (int32_t)std::size(wstag805_rules), all_events + 6, 3, wstag805_routines, (int32_t)std::size(wstag805_routines), &wstag805_tables,
     wstag805_items, (int32_t)std::size(wstag805_items)},
    {"WSTAG810", 65,
     {0x6EC, 0x6ED0000, 0x6EB, TEXT_BASE, 784, 504, 0, {0, 0, 0, 0}, 28, 0x60700000,
      MAP_TABLES | WSTAG_MAP_OBJECTS_TWO, {{0, 0x6ED0001}, {4, 0x6ED0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 9, 6, wstag810_routines, (int32_t)std::size(wstag810_routines), &wstag810_tables,
     wstag810_items, (int32_t)std::size(wstag810_items), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, wstag810_init_variant},
    {"WSTAG815", 7,
     {0, 0x7760000, 0x774, TEXT_BASE, 980, 827, 0, {0, 0, 0, 0}, 28, 0x60700000, MAP_TABLES,
      {{0, 0x7760001}, {7, 0x7760004}, {-1, 0}}, NO_SECOND_PAIR},
     wstag815_rules, (int32_t)std::size(wstag815_rules), all_events + 15, 5, nullptr, 0, &wstag815_tables,
     wstag815_items, (int32_t)std::size(wstag815_items)},
    {"WSTAG820", 5,
     {0x714, 0x7150000, 0x713, TEXT_BASE, 583, 396, 0, {0, 0, 0, 0}, 68, 0x61100001, MAP_TABLES,
      {{0, 0x7150001}, {7, 0x7150002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag820_rules, (int32_t)std::size(wstag820_rules), all_events + 20, 3, wstag820_routines, (int32_t)std::size(wstag820_routines), &wstag820_tables,
     wstag820_items, (int32_t)std::size(wstag820_items)},
};

} // namespace

extern const wstag_group wstag_special_maps_group;
const wstag_group wstag_special_maps_group = {descs, (int32_t)std::size(descs), all_events, (int32_t)std::size(all_events),
                                              first_frames, (int32_t)std::size(first_frames)};
