// The stage scripts of the story maps 0x26B to 0x26D and 0x2D3 to 0x2DB: the traps of
// WSTAG740/741, the dark maps WSTAG745/746, the prop of WSTAG750, the lights, icon and mechanism
// of WSTAG785/790, and the countdown and switch of WSTAG795/800. Their tables (scripts,
// placements, pieces, sprite records) are the overlays' data that the import fills.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_countdown.h"
#include "src/wstag/wstag_darkness.h"
#include "src/wstag/wstag_icon.h"
#include "src/wstag/wstag_piece_objects.h"
#include "src/wstag/wstag_piece_props.h"
#include "src/wstag/wstag_sprite_task.h"
#include "src/wstag/wstag_trap.h"

namespace {

// Each stage has its own table set in its own data section. WSTAG740 and WSTAG741 share routines
// and items, as do WSTAG745 and WSTAG746, but their descriptors must still point at separate
// tables.
GAME_DATA(wstag740) wstag_tables wstag740_tables;
GAME_DATA(wstag741) wstag_tables wstag741_tables;
GAME_DATA(wstag745) wstag_tables wstag745_tables;
GAME_DATA(wstag746) wstag_tables wstag746_tables;
GAME_DATA(wstag750) wstag_tables wstag750_tables;
GAME_DATA(wstag785) wstag_tables wstag785_tables;
GAME_DATA(wstag790) wstag_tables wstag790_tables;
GAME_DATA(wstag795) wstag_tables wstag795_tables;
GAME_DATA(wstag800) wstag_tables wstag800_tables;

// WSTAG800's events take their own text file. The three darkness events are listed once for each
// of the two dark maps, so both copies in all_events must keep these ids.
enum : int32_t {
    TEXTS = 330,          // the scripted events' text file
    WSTAG800_TEXTS = 337,
    LIGHT_EVENT = 8000,   // the darkness switches
    DARK_EVENT = 8001,
    FLASH_EVENT = 8002,
    BATTLE_EVENT = 9016,
};

// An event with one number leaves the second entry 0, as 860 does. Where a rule chooses such an
// event, one of the event's own numbers is usually tested clear there: 801 carries 0x4040, and its
// rule holds while 0x4040 is clear.
constexpr wstag_event scripted(int32_t id, int32_t text_file, uint16_t a, uint16_t b = 0) {
    return {id, text_file, false, true, {a, b}, {}, WSTAG_NO_MODE};
}
// Carries a game mode in place of flags, so both flag entries stay 0. Event 1 of WSTAG785 carries
// mode 1, the mode in which that stage's rule chooses event 3 next.
constexpr wstag_event to_mode(int32_t id, int32_t text_file, int32_t game_mode) {
    return {id, text_file, false, true, {}, {}, game_mode};
}
constexpr wstag_event plain(int32_t id, int32_t text_file) { return {id, text_file, false, false, {}, {}, WSTAG_NO_MODE}; }
// Event and flag advance together: trap(15, 0x40AA) is event 9015 with flag 0x40B9, just below
// WSTAG741's first trap flag 0x40BA. A seventeenth trap would make the two ranges overlap. The
// cast is needed because the sum is an int, which braces will not narrow to uint16_t when its
// value is not a constant.
constexpr wstag_event trap(int32_t k, uint16_t first_flag) {
    return {WSTAG_TRAP_EVENT_FIRST + k, 0, true, true, {(uint16_t)(first_flag + k)}, {}, WSTAG_NO_MODE};
}
constexpr wstag_event at_once(int32_t id) { return {id, 0, true, false, {}, {}, WSTAG_NO_MODE}; }

// A constexpr function can return one array element, not sixteen, so a macro writes out the run.
// The trap numbers 0 to 15 must match WSTAG_TRAP_COUNT and the names in trap_routines.
#define TRAPS(first)                                                                                                   \
    trap(0, first), trap(1, first), trap(2, first), trap(3, first), trap(4, first), trap(5, first), trap(6, first),   \
        trap(7, first), trap(8, first), trap(9, first), trap(10, first), trap(11, first), trap(12, first),             \
        trap(13, first), trap(14, first), trap(15, first)

// The descriptors take slices of this array by start and count, and the number beside each stage
// name is that start. WSTAG741 begins at 19 and has 2 scripted events and 16 traps, so WSTAG745
// begins at 19 + 18 = 37. Adding an event to one stage means raising its count and the start of
// every stage after it.
constexpr wstag_event all_events[] = {
    // WSTAG740: 0
    scripted(800, TEXTS, 0x403F, 0x7400), scripted(801, TEXTS, 0x8488, 0x4040), TRAPS(0x40AA), at_once(BATTLE_EVENT),
    // WSTAG741: 19
    scripted(1295, TEXTS, 0x4084, 0x7400), scripted(1296, TEXTS, 0x4085, 0x8233), TRAPS(0x40BA),
    // WSTAG745: 37
    scripted(810, TEXTS, 0x4041, 0x7400), scripted(811, TEXTS, 0x88A3, 0x4042), at_once(LIGHT_EVENT),
    at_once(DARK_EVENT), at_once(FLASH_EVENT),
    // WSTAG746: 42
    scripted(1297, TEXTS, 0x4086, 0x7400), scripted(1298, TEXTS, 0x4087, 0x8F41), at_once(LIGHT_EVENT),
    at_once(DARK_EVENT), at_once(FLASH_EVENT),
    // WSTAG750: 47
    to_mode(820, TEXTS, 32), scripted(860, TEXTS, 0x4048), scripted(883, TEXTS, 0x4047), scripted(884, TEXTS, 0x4062),
    to_mode(886, TEXTS, 33), scripted(1245, TEXTS, 0x7C0A),
    // WSTAG785: 53
    to_mode(1, TEXTS, 1), plain(3, TEXTS),
    // WSTAG790: 55
    plain(4, TEXTS),
    // WSTAG795: 56
    scripted(830, TEXTS, 0x4043), scripted(840, TEXTS, 0x1C05, 0x4063), plain(1505, TEXTS),
    // WSTAG800: 59
    scripted(850, WSTAG800_TEXTS, 0x1C0A, 0x4061), scripted(870, WSTAG800_TEXTS, 0x4044, 0x7400),
    scripted(871, WSTAG800_TEXTS, 0x4045, 0x84CB), plain(1506, WSTAG800_TEXTS),
};
#undef TRAPS

constexpr wstag_test set(int32_t flag) { return {WSTAG_TEST_FLAG_SET, flag, 0}; }
constexpr wstag_test clear(int32_t flag) { return {WSTAG_TEST_FLAG_CLEAR, flag, 0}; }
// The mode goes into both operands, where the flag tests leave the second one 0.
constexpr wstag_test mode(int32_t m) { return {WSTAG_TEST_MODE, m, m}; }

// Event 801 is chosen once 0x403F is set and until 0x4040 is set. With 0x403F clear no rule holds,
// so the rules choose nothing here; 0x403F is itself one of event 800's numbers.
constexpr wstag_rule wstag740_rules[] = {{{}, 1, {{{set(0x403F), clear(0x4040)}, 801, 0}}}};
constexpr wstag_rule wstag741_rules[] = {{{}, 1, {{{set(0x4084), clear(0x4085)}, 1296, 1}}}};
// The last number of the choice, 21, stays clear of what dark_map_first_frame fills: sprites from
// place 0 and the darkness in place 20.
constexpr wstag_rule wstag745_rules[] = {{{}, 1, {{{set(0x4041), clear(0x4042)}, 811, 21}}}};
constexpr wstag_rule wstag746_rules[] = {{{}, 1, {{{set(0x4086), clear(0x4087)}, 1298, 21}}}};
// In game_mode 32 the first that holds of four tests of five flags; the longer tests keep
// their shared conditions in the guards.
constexpr wstag_rule wstag750_rules[] = {
    {{mode(32)}, 1, {{{clear(0x4048), clear(0x4046), clear(0x4066)}, 860, 2}}},
    {{mode(32), set(0x4046), clear(0x4066)}, 1, {{{clear(0x4048), clear(0x4047)}, 883, 2}}},
    {{mode(32), set(0x4048), clear(0x4066)}, 1, {{{clear(0x4046), clear(0x4062)}, 884, 2}}},
    {{mode(32)}, 1, {{{set(0x4066)}, 886, 2}}},
};
// Two choices share one rule with no guards. Mode 0 picks event 1, which carries mode 1; mode 1
// picks event 3. In any other mode neither holds.
constexpr wstag_rule wstag785_rules[] = {{{}, 2, {{{mode(0)}, 1, 0}, {{mode(1)}, 3, 0}}}};
constexpr wstag_rule wstag790_rules[] = {{{}, 1, {{{mode(1)}, 4, 0}}}};
// In mode 32, a set countdown flag keeps event 830 from being chosen again. The last number, 2,
// leaves places 0 and 1 to the countdown and the switch.
constexpr wstag_rule wstag795_rules[] = {{{}, 1, {{{mode(32), clear(WSTAG_COUNTDOWN_FLAG)}, 830, 2}}}};
// Choice number 7 leaves place 0 to the countdown, the places from 1 to the sprites and place 5 to
// the switch.
constexpr wstag_rule wstag800_rules[] = {{{}, 1, {{{set(0x4044), clear(0x4045)}, 871, 7}}}};

using routine = void (*)();
// Routines are bound by the role named in the string, so the event number in each name must match
// an id in the stage's slice of all_events. The cast stores constructors and commands of different
// signatures in one type; such a pointer must be cast back to its real type before it is called.
const wstag_routine trap_routines[] = {
    {"event 9000 constructor", (routine)wstag740_trap_new}, {"event 9001 constructor", (routine)wstag740_trap_new},
    {"event 9002 constructor", (routine)wstag740_trap_new}, {"event 9003 constructor", (routine)wstag740_trap_new},
    {"event 9004 constructor", (routine)wstag740_trap_new}, {"event 9005 constructor", (routine)wstag740_trap_new},
    {"event 9006 constructor", (routine)wstag740_trap_new}, {"event 9007 constructor", (routine)wstag740_trap_new},
    {"event 9008 constructor", (routine)wstag740_trap_new}, {"event 9009 constructor", (routine)wstag740_trap_new},
    {"event 9010 constructor", (routine)wstag740_trap_new}, {"event 9011 constructor", (routine)wstag740_trap_new},
    {"event 9012 constructor", (routine)wstag740_trap_new}, {"event 9013 constructor", (routine)wstag740_trap_new},
    {"event 9014 constructor", (routine)wstag740_trap_new}, {"event 9015 constructor", (routine)wstag740_trap_new},
};
static_assert(std::size(trap_routines) == WSTAG_TRAP_COUNT, "a constructor for each trap event");
// The battle event's constructor is the field's, at the field's address: bound by role, never
// looked for in the overlay's file.
const wstag_routine wstag740_field_routines[] = {{"event 9016 constructor", (routine)field_battle_five}};
// The traps take 9000 to 9015 and 9000 + 16 = 9016. Raising WSTAG_TRAP_COUNT without moving the
// battle event would give two events the same id.
static_assert(BATTLE_EVENT == WSTAG_TRAP_EVENT_FIRST + WSTAG_TRAP_COUNT, "the battle event follows the traps");
// Both dark maps use this table, so a change here affects WSTAG745 and WSTAG746 alike.
const wstag_routine wstag745_routines[] = {
    {"event 8000 constructor", (routine)wstag745_light_event_new},
    {"event 8001 constructor", (routine)wstag745_dark_event_new},
    {"event 8002 constructor", (routine)wstag745_flash_event_new},
};
// The command belongs to the same family as wstag212_prop_new, which wstag750_prop below uses to
// make the prop. The two must be changed together, since the command works on the task that the
// constructor laid out.
const wstag_routine wstag750_routines[] = {{"object 846 command", (routine)wstag212_prop_command}};
// Objects 807 and 839 share one constructor. Object 835 is the light a script can ask for, while
// wstag785_first_frame makes the lit one directly.
const wstag_routine wstag785_routines[] = {
    {"object 807 constructor", (routine)wstag785_icon_new},
    {"object 807 command", (routine)wstag785_icon_command},
    {"object 835 constructor", (routine)wstag785_light_object_new},
    {"object 839 constructor", (routine)wstag785_icon_new},
};
const wstag_routine wstag790_routines[] = {
    {"object 808 constructor", (routine)wstag790_lever_new},
    {"object 808 command", (routine)wstag790_lever_command},
    {"object 809 constructor", (routine)wstag790_slide_new},
    {"object 809 command", (routine)wstag790_slide_command},
};
// WSTAG795's object 836 and WSTAG800's object 837 are the same switch under two ids, so they share
// a command.
const wstag_routine wstag795_routines[] = {{"object 836 command", (routine)wstag800_switch_command}};
const wstag_routine wstag800_routines[] = {
    {"object 807 constructor", (routine)wstag800_pair_new},
    {"object 837 command", (routine)wstag800_switch_command},
    {"object 839 constructor", (routine)wstag800_pair_new},
};

// What the import fills beyond field_stage_info's tables: the start point stage_init stores, and
// on the maps with sprite tasks their records (the stage task's first table) and the flame (the
// sprite task's second table; the darkness task and the countdown are created before it).
// WSTAG750's stage task creates the prop after the sprite task (its task 2), whose first state
// resets its three slots' one-shot lists in slot order. The two-piece animation's task, which
// object 807's (and 839's) constructor creates, reads the type-3 piece's image list, then the
// type-4 piece's palette rows.
constexpr wstag_item START = {WSTAG_ITEM_START, "stage_init", 0, 0, 0, 0};
// The count has to agree with the stage's place layout: 20 records from place 0 put the darkness
// of the dark maps in place 20.
constexpr wstag_item records(int32_t count) { return {WSTAG_ITEM_SPRITE_RECORDS, "stage_task", 0, 0, 0, count}; }
// Tasks are counted from 1 in the order the stage task creates them. The sprite task is the first
// in WSTAG750, hence flame(1), and the second in the dark maps and WSTAG800, hence flame(2).
constexpr wstag_item flame(int32_t task) { return {WSTAG_ITEM_ONE_SHOT_LIST, "stage_task", task, 1, WSTAG_LIST_FLAME, 0}; }
// Piece n reads table n of the prop's task and fills list slot WSTAG_LIST_PROP_PIECES + n, so n
// must run from 0 without gaps.
constexpr wstag_item prop_list(int32_t n) {
    return {WSTAG_ITEM_ONE_SHOT_LIST, "stage_task", 2, n, WSTAG_LIST_PROP_PIECES + n, 0};
}
// Table 0 holds the images and table 1 the palette rows, in the order the pair's task reads them.
// Exchanging the two would fill each list with the other's data.
constexpr wstag_item pair_list(int32_t table, int32_t slot) {
    return {WSTAG_ITEM_ONE_SHOT_LIST, "object 807 constructor", 1, table, slot, 0};
}
const wstag_item start_items[] = {START};
// Used by both dark maps, which have the same number of sprite records and the same creation
// order.
const wstag_item wstag745_items[] = {START, records(20), flame(2)};
const wstag_item wstag750_items[] = {START, records(1), flame(1), prop_list(0), prop_list(1), prop_list(2)};
const wstag_item wstag800_items[] = {START, records(4), flame(2), pair_list(0, WSTAG800_LIST_PAIR_IMAGES),
                                     pair_list(1, WSTAG800_LIST_PAIR_ROWS)};

// These masks go with the pairs that end in -1 in each descriptor. The pair beginning with 4
// appears where the encounter bit is set, and the PIECES_ONLY stages have just the pair beginning
// with 0.
constexpr uint8_t ALL_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS |
                               WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS;
constexpr uint8_t NO_ENCOUNTERS = ALL_TABLES & ~WSTAG_HAS_ENCOUNTERS;
constexpr uint8_t PIECES_ONLY = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};

// The number after the name has to exceed the highest place the stage uses. WSTAG745 has sprites
// in 0 to 19, the darkness in 20 and its event number 21, which gives 22. A task added to a stage
// needs a free place and may need this number raised. Members left out at the end of an entry are
// zero; the dark maps write out the null ones because their darkness routine is the last member.
const wstag_desc story_descs[] = {
    {"WSTAG740", 1,
     {0x6DC, 0x6DD0000, 0x6DB, 211, 0, 0, 0, {128, 128, 128, 0}, 25, 0x60640000, ALL_TABLES,
      {{0, 0x6DD0001}, {7, 0x6DD0002}, {4, 0x6DD0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag740_rules, 1, all_events + 0, 19, trap_routines, (int32_t)std::size(trap_routines), &wstag740_tables,
     start_items, 1, nullptr, 0, nullptr, 0, wstag740_field_routines, (int32_t)std::size(wstag740_field_routines)},
    {"WSTAG741", 2,
     {0x750, 0x7510000, 0x74F, 246, 0, 0, 0, {128, 128, 128, 0}, 25, 0x60640000, ALL_TABLES,
      {{0, 0x7510001}, {7, 0x7510002}, {4, 0x7510003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag741_rules, 1, all_events + 19, 18, trap_routines, (int32_t)std::size(trap_routines), &wstag741_tables,
     start_items, 1},
    {"WSTAG745", 22,
     {0x710, 0x6EE0000, 0x6EA, 211, 0, 0, 0, {0, 0, 0, 0}, 25, 0x60640000, ALL_TABLES,
      {{0, 0x6EE0001}, {7, 0x6EE0002}, {4, 0x6EE0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag745_rules, 1, all_events + 37, 5, wstag745_routines, (int32_t)std::size(wstag745_routines), &wstag745_tables,
     wstag745_items, (int32_t)std::size(wstag745_items), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
     wstag745_init_darkness},
    {"WSTAG746", 22,
     {0x6CE, 0x6CF0000, 0x6CD, 246, 0, 0, 0, {0, 0, 0, 0}, 25, 0x60640000, ALL_TABLES,
      {{0, 0x6CF0001}, {7, 0x6CF0002}, {4, 0x6CF0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag746_rules, 1, all_events + 42, 5, wstag745_routines, (int32_t)std::size(wstag745_routines), &wstag746_tables,
     wstag745_items, (int32_t)std::size(wstag745_items), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
     wstag745_init_darkness},
    {"WSTAG750", 3,
     {0x6C0, 0x6C10000, 0x6BF, 211, 0, 0, 0, {0, 0, 0, 0}, 64, 0x61000001, NO_ENCOUNTERS,
      {{0, 0x6C10001}, {7, 0x6C10002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag750_rules, (int32_t)std::size(wstag750_rules), all_events + 47, 6, wstag750_routines,
     (int32_t)std::size(wstag750_routines), &wstag750_tables, wstag750_items, (int32_t)std::size(wstag750_items)},
    {"WSTAG785", 2,
     {0x1C6, 0x1C70001, 0x3E2, 246, 0, 0, 0, {128, 128, 128, 0}, 27, 0x606C0000, PIECES_ONLY,
      {{0, 0x1C70000}, {-1, 0}}, NO_SECOND_PAIR},
     wstag785_rules, 1, all_events + 53, 2, wstag785_routines, (int32_t)std::size(wstag785_routines), &wstag785_tables,
     start_items, 1},
    {"WSTAG790", 3,
     {0x1C8, 0x1C90001, 0x331, 246, 0, 0, 0, {0, 0, 0, 0}, 64, 0x61000001, PIECES_ONLY,
      {{0, 0x1C90000}, {-1, 0}}, NO_SECOND_PAIR},
     wstag790_rules, 1, all_events + 55, 1, wstag790_routines, (int32_t)std::size(wstag790_routines), &wstag790_tables,
     start_items, 1},
    {"WSTAG795", 3,
     {0x721, 0x6F60000, 0x6F2, 246, 0, 0, 0, {0, 0, 0, 0}, 13, 0x60340000, ALL_TABLES,
      {{0, 0x6F60001}, {7, 0x6F60002}, {4, 0x6F60003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag795_rules, 1, all_events + 56, 3, wstag795_routines, (int32_t)std::size(wstag795_routines), &wstag795_tables,
     start_items, 1},
    {"WSTAG800", 8,
     {0x725, 0x6FE0000, 0x6FA, 246, 0, 0, 0, {0, 0, 0, 0}, 13, 0x60340000, ALL_TABLES,
      {{0, 0x6FE0001}, {7, 0x6FE0002}, {4, 0x6FE0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag800_rules, 1, all_events + 59, 4, wstag800_routines, (int32_t)std::size(wstag800_routines), &wstag800_tables,
     wstag800_items, (int32_t)std::size(wstag800_items)},
};
// This checks the total alone. Moving an event from one stage to another still gives 63, so the
// slice starts and counts must be checked by hand.
static_assert(std::size(all_events) == 63);

// Places must differ within one stage, since two tasks stored in the same place would leave the
// stage with the second one alone. The same number may recur in different stages.
enum : int32_t {
    WSTAG745_DARKNESS_PLACE = 20,
    WSTAG750_SPRITE_PLACE = 0,
    WSTAG750_PROP_PLACE = 1,
    WSTAG785_LIT_MODE = 1,
    WSTAG785_LIGHT_PLACE = 1,
    WSTAG790_LEVER_PLACE = 1,
    WSTAG790_SLIDE_PLACE = 2,
    WSTAG790_LEVER_OBJECT = 808,
    COUNTDOWN_PLACE = 0,
    SWITCH_PLACE_795 = 1,
    WSTAG800_SPRITES_PLACE = 1,
    SWITCH_PLACE_800 = 5,
    WSTAG795_END_EVENT = 1505,
    WSTAG800_END_EVENT = 1506,
    WSTAG795_OPEN_FLAG = 0x4063,
    WSTAG800_OPEN_FLAG = 0x4061,
};

// The darkness must be made before the sprites, because flame(2) in wstag745_items names the
// sprite task as the second one created.
void dark_map_first_frame(task_object* stage, int32_t) {
    field_place(stage, WSTAG745_DARKNESS_PLACE) = wstag745_darkness_new(wstag745_darkness_class());
    wstag_sprite_records_create(stage, 0, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
}

// The sprite task is made here, ahead of the prop, which waits until after the event. That order
// makes them tasks 1 and 2, as flame(1) and prop_list expect.
void wstag750_first_frame(task_object* stage, int32_t) {
    wstag_sprite_records_create(stage, WSTAG750_SPRITE_PLACE, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
}

// The prop after the event its rules chose.
void wstag750_prop(task_object* stage, int32_t) {
    field_place(stage, WSTAG750_PROP_PLACE) = wstag212_prop_new(WSTAG_OBJECT_PROP_750);
}

// The lit light task of game mode 1, made after its event, runs in the stage task's second
// place, which nothing else fills: a light kept in no place would never run, and an event's
// command creating object 835 would find it and make no other.
void wstag785_first_frame(task_object* stage, int32_t) {
    // The mode is read once, when this runs. In other modes the place is left alone, and a light
    // then comes from the constructor of object 835.
    if (gamestate_data.game_mode == WSTAG785_LIT_MODE) field_place(stage, WSTAG785_LIGHT_PLACE) = wstag785_light_new(true);
}

// Creation order and place order differ here: the slide is made first but takes place 2, and the
// lever takes place 1.
void wstag790_first_frame(task_object* stage, int32_t) {
    field_place(stage, WSTAG790_SLIDE_PLACE) = wstag790_slide_new(WSTAG_SLIDE_OBJECT);
    field_place(stage, WSTAG790_LEVER_PLACE) = wstag790_lever_new(WSTAG790_LEVER_OBJECT);
}

// The flag is read once, as the switch is made, and decides whether it starts open. The flag for
// WSTAG795, 0x4063, is one of event 840's numbers, and the one for WSTAG800, 0x4061, is one of
// event 850's.
task_object* switch_new(int32_t cls, int32_t open_flag) {
    return wstag800_switch_new(cls, gamestate_flags.gamestate_flag_test(open_flag, 1) != 0);
}

// The event handed to the countdown, 1505, must be in this stage's own slice of all_events;
// WSTAG800 has 1506 for the same purpose. Unlike WSTAG800's, this switch is made before the event.
void wstag795_first_frame(task_object* stage, int32_t) {
    field_place(stage, COUNTDOWN_PLACE) = wstag800_countdown_new(WSTAG795_END_EVENT);
    field_place(stage, SWITCH_PLACE_795) = switch_new(WSTAG795_SWITCH_CLASS, WSTAG795_OPEN_FLAG);
}

// The countdown comes first so that the sprite task is the second one created, as flame(2) in
// wstag800_items expects. Four sprite records from place 1 end at place 4, just below the switch
// in place 5.
void wstag800_first_frame(task_object* stage, int32_t) {
    field_place(stage, COUNTDOWN_PLACE) = wstag800_countdown_new(WSTAG800_END_EVENT);
    wstag_sprite_records_create(stage, WSTAG800_SPRITES_PLACE, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
}

// The switch after the event its rules chose.
void wstag800_switch(task_object* stage, int32_t) {
    field_place(stage, SWITCH_PLACE_800) = switch_new(WSTAG800_SWITCH_CLASS, WSTAG800_OPEN_FLAG);
}

// Entries are tied to a stage by name, so the spelling must match story_descs. The value true
// marks a function that runs after the event has been chosen, which is why WSTAG750 and WSTAG800
// have two entries. WSTAG740 and WSTAG741 need none.
const wstag_first_frame first_frames[] = {
    {"WSTAG745", dark_map_first_frame}, {"WSTAG746", dark_map_first_frame}, {"WSTAG750", wstag750_first_frame},
    {"WSTAG750", wstag750_prop, true},  {"WSTAG785", wstag785_first_frame, true}, {"WSTAG790", wstag790_first_frame},
    {"WSTAG795", wstag795_first_frame}, {"WSTAG800", wstag800_first_frame}, {"WSTAG800", wstag800_switch, true},
};

} // namespace

// A const object at namespace scope is local to its source file in C++. This declaration gives the
// group external linkage, so other files can refer to it.
extern const wstag_group wstag_story_maps_26b_2db_group;
const wstag_group wstag_story_maps_26b_2db_group = {story_descs,  (int32_t)std::size(story_descs),
                                                    all_events,   (int32_t)std::size(all_events),
                                                    first_frames, (int32_t)std::size(first_frames)};
