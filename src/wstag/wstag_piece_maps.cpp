// The stage scripts of the maps whose pieces move: WSTAG205 and WSTAG226 (the shape alone), the
// three-piece props of WSTAG212 and WSTAG225, the piece pair animator of WSTAG232/233, the lift of
// WSTAG261 (the field's, as object 827) and the piece runner of WSTAG305/306.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_builtin.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_props.h"

namespace {

// One set of tables for each of the nine overlays; the descs row of the same map points at it. A
// new map needs its set here and its row in descs.
GAME_DATA(wstag205) wstag_tables wstag205_tables;
GAME_DATA(wstag212) wstag_tables wstag212_tables;
GAME_DATA(wstag225) wstag_tables wstag225_tables;
GAME_DATA(wstag226) wstag_tables wstag226_tables;
GAME_DATA(wstag232) wstag_tables wstag232_tables;
GAME_DATA(wstag233) wstag_tables wstag233_tables;
GAME_DATA(wstag261) wstag_tables wstag261_tables;
GAME_DATA(wstag305) wstag_tables wstag305_tables;
GAME_DATA(wstag306) wstag_tables wstag306_tables;

enum : int32_t {
    LIFT_OBJECT = 827,
    // The stage place that holds the runner differs between its two maps: 1 in WSTAG305, 0 in
    // WSTAG306.
    WSTAG305_RUNNER_PLACE = 1,
    // The last mode that still gets a runner, itself included: 37 here, 38 in WSTAG306.
    WSTAG305_RUNNER_MODES_TO = 37,
    WSTAG306_RUNNER_PLACE = 0,
    WSTAG306_RUNNER_MODES_TO = 38,
};

constexpr int32_t NO_MODE = WSTAG_NO_MODE;
// An event with neither flags nor a mode. It differs from to_mode() in the fourth field as well as
// in the mode, so the one cannot stand in for the other with NO_MODE.
constexpr wstag_event script(int32_t id, int32_t file) { return {id, file, false, false, {}, {}, NO_MODE}; }
constexpr wstag_event to_mode(int32_t id, int32_t file, int32_t mode) { return {id, file, false, true, {}, {}, mode}; }

// The events lie in runs, one per map, and a descs row takes its run by offset and count: WSTAG212
// starts at 2 with six rows, so WSTAG225 starts at 8. A row added or removed shifts the runs after
// it, and their offsets in descs must follow. Seven events, 100 and 966 among them, are chosen by
// no rule in these tables.
constexpr wstag_event events[] = {
    // WSTAG205
    {100, 274, false, true, {0x4006, 0x7400}, {}, NO_MODE}, {101, 274, false, true, {0x4016}, {}, NO_MODE},
    // WSTAG212
    to_mode(10, 274, 3), to_mode(11, 274, 3), to_mode(12, 274, 3), {271, 274, false, true, {0x4005, 0x4004}, {}, NO_MODE},
    to_mode(273, 274, 12), {352, 274, false, true, {}, {0x4005}, 14},
    // WSTAG225
    to_mode(5, 274, 2),
    // WSTAG226
    to_mode(935, 274, 38),
    // WSTAG261
    script(1321, 274), script(1326, 274),
    // WSTAG305
    {350, 302, false, true, {0x1C0D}, {}, NO_MODE}, {351, 302, false, true, {0x1C0E}, {}, NO_MODE},
    {660, 302, false, true, {}, {0x1C36}, NO_MODE}, to_mode(661, 302, 23), script(683, 302),
    {890, 302, false, true, {0x4057}, {}, NO_MODE}, to_mode(893, 302, 34), {894, 302, false, true, {0x1C39}, {}, NO_MODE},
    to_mode(895, 302, 34), {960, 302, false, true, {0x4069}, {}, NO_MODE}, script(965, 302), script(1450, 302),
    // WSTAG306
    script(930, 295), script(966, 295), script(980, 295),
};
// Catches a changed number of rows, but not rows swapped between maps or a wrong offset: the
// counts in descs, 2, 6, 1, 1, 2, 12 and 3, must still add up to 27.
static_assert(std::size(events) == 27);

// The mode fills both operands, while a flag test puts its flag in the first and 0 in the second.
constexpr wstag_test mode(int32_t m) { return {WSTAG_TEST_MODE, m, m}; }
constexpr wstag_test set(int32_t flag) { return {WSTAG_TEST_FLAG_SET, flag, 0}; }
constexpr wstag_test clear(int32_t flag) { return {WSTAG_TEST_FLAG_CLEAR, flag, 0}; }

// A rule holds its own tests, the number of its choices, then the choices, each with further tests
// and an event id. The number is written by hand and must match the choices listed. Event 101
// carries 0x4016, the flag tested here, and once that flag is set the rule no longer holds.
constexpr wstag_rule wstag205_rules[] = {
    {{mode(6), set(0x4006), clear(0x4016)}, 1, {{{}, 101, 0}}},
};
// Mode 2: the first of 0x7000 to 0x7002 that is set.
constexpr wstag_rule wstag212_rules[] = {
    {{mode(2)}, 3, {{{set(0x7000)}, 10, 0}, {{set(0x7001)}, 11, 0}, {{set(0x7002)}, 12, 0}}},
    {{mode(11)}, 2, {{{clear(0x4004)}, 271, 0}, {{}, 273, 0}}},
    {{mode(13), set(0x1C0D)}, 1, {{{}, 352, 0}}},
};
// Event 5 carries mode 2, and in that mode this rule no longer holds.
constexpr wstag_rule wstag225_rules[] = {{{mode(1)}, 1, {{{}, 5, 0}}}};
constexpr wstag_rule wstag226_rules[] = {{{mode(37), set(0x4060)}, 1, {{{}, 935, 0}}}};
// Order matters in mode 33: 890 wins while 0x1C39 and 0x4057 are both clear, even with 0x4059 set.
// After that 0x4059 must be set, and 0x1A34 decides between 893 and 894; with 0x1C39 set none of
// the three holds. In mode 13 the choice without tests is the fallback and must stay last.
constexpr wstag_rule wstag305_rules[] = {
    {{mode(13)}, 2, {{{clear(0x1C0D)}, 350, 0}, {{}, 351, 0}}},
    {{mode(22)}, 2, {{{set(0x1C36)}, 660, 0}, {{set(0x1C37)}, 661, 0}}},
    {{mode(23)}, 1, {{{set(0x4050)}, 683, 0}}},
    {{mode(33)},
     3,
     {{{clear(0x1C39), clear(0x4057)}, 890, 0},
      {{set(0x4059), clear(0x1C39), set(0x1A34)}, 893, 0},
      {{set(0x4059), clear(0x1C39), clear(0x1A34)}, 894, 0}}},
    {{mode(38)}, 1, {{{clear(0x4069)}, 960, 0}}},
};
// Mode 38 has no rule, although the runner still exists in it. Both choices give 1 in their last
// field, where the other maps' rules give 0.
constexpr wstag_rule wstag306_rules[] = {
    {{mode(37)}, 1, {{{}, 930, 1}}},
    {{mode(39)}, 1, {{{}, 980, 1}}},
};

// Constructors and commands have different signatures, so they are stored as one plain function
// pointer type and must be cast back to their own type before a call. Such a cast is not a
// constant expression, which keeps these tables from being constexpr.
const wstag_routine wstag212_routines[] = {
    {"object 810 constructor", (void (*)())wstag212_prop_new},
    {"object 810 command", (void (*)())wstag212_prop_command},
};
// The same prop code as WSTAG212, under object number 815 instead of 810.
const wstag_routine wstag225_routines[] = {
    {"object 815 constructor", (void (*)())wstag212_prop_new},
    {"object 815 command", (void (*)())wstag212_prop_command},
};
const wstag_routine wstag261_routines[] = {
    {"object 827 constructor", (void (*)())field_lift_new},
    {"object 827 command", (void (*)())field_lift_command},
};
// Only a command is listed: the runner is created by the first-frame function, which passes its
// object id.
const wstag_routine wstag305_routines[] = {{"object 850 command", (void (*)())wstag305_piece_runner_command}};
const wstag_routine wstag306_routines[] = {{"object 851 command", (void (*)())wstag305_piece_runner_command}};

// The animators' lists in the overlays' data, each in the code of task 1 of its role: the pair
// animator that stage_task passes to task_create, whose first state resets list A then B; the
// prop's main routine that the object's constructor passes to task_create_registered, whose first
// state resets its three slots' lists in slot order.
constexpr wstag_item list(wstag_item_form form, const char* role, int32_t table, int32_t slot) {
    // The 1 is the task number within the role; table counts the lists in the order that task
    // resets them, and slot says which list of the overlay's tables it becomes.
    return {form, role, 1, table, slot, 0};
}
const wstag_item pair_items[] = {
    list(WSTAG_ITEM_LOOPING_LIST, "stage_task", 0, WSTAG_LIST_PIECE_A),
    list(WSTAG_ITEM_LOOPING_LIST, "stage_task", 1, WSTAG_LIST_PIECE_B),
};
// The role repeats the constructor's name in wstag212_routines, and the three lists go to
// consecutive slots from WSTAG_LIST_PROP_PIECES on.
const wstag_item wstag212_items[] = {
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 810 constructor", 0, WSTAG_LIST_PROP_PIECES),
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 810 constructor", 1, WSTAG_LIST_PROP_PIECES + 1),
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 810 constructor", 2, WSTAG_LIST_PROP_PIECES + 2),
};
const wstag_item wstag225_items[] = {
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 815 constructor", 0, WSTAG_LIST_PROP_PIECES),
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 815 constructor", 1, WSTAG_LIST_PROP_PIECES + 1),
    list(WSTAG_ITEM_ONE_SHOT_LIST, "object 815 constructor", 2, WSTAG_LIST_PROP_PIECES + 2),
};

// Held in one byte, so a flag above 0x80 would be cut off here.
constexpr uint8_t MAP_TABLES =
    WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
constexpr uint8_t PIECES_ONLY = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS;
// The range {1, 0} starts past its end and so holds no mode.
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
constexpr wstag_choice SECOND_PAIR_IN_MODES = {WSTAG_CHOICE_SOUND_IN_MODES, {{20, 23}, {39, 40}}, 0, 0, 31, 0x607C0000};
constexpr wstag_choice SECOND_PAIR_UNLESS_1A0A = {WSTAG_CHOICE_SOUND_UNLESS_FLAG, {{1, 0}, {1, 0}}, 38, 0x1A0A, 31,
                                                  0x607C0000};

// Each macro expands to two initializers, the array and its length, so the count follows the
// table. The argument must be an array, as std::size rejects a pointer; a row without a table
// writes nullptr, 0 itself.
#define ROUTINES(r) r, (int32_t)std::size(r)
#define RULES(r) r, (int32_t)std::size(r)
#define ITEMS(i) i, (int32_t)std::size(i)

// After the map's own values a row lists rules, events, routines, tables and items, each but the
// tables as a pointer with a count. The pairs inside the braces end with {-1, 0}. The rows for
// WSTAG232 and WSTAG233 have no rules, events or routines and share pair_items.
const wstag_desc descs[] = {
    {"WSTAG205", 1,
     {408, 0x1990000, 707, 232, 732, 242, 0, {84, 103, 150, 0}, 4, 0x60100000, MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x1990002}, {7, 0x1990001}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     RULES(wstag205_rules), events + 0, 2, nullptr, 0, &wstag205_tables, nullptr, 0},
    {"WSTAG212", 1,
     {1229, 0x4CE0000, 1228, 232, 375, 319, 0, {84, 103, 150, 0}, 67, 0x610C0003, PIECES_ONLY | WSTAG_HAS_ACTORS,
      {{0, 0x4CE0001}, {-1, 0}}, NO_SECOND_PAIR},
     RULES(wstag212_rules), events + 2, 6, ROUTINES(wstag212_routines), &wstag212_tables, ITEMS(wstag212_items)},
    {"WSTAG225", 1,
     {414, 0x19F0000, 973, 232, 253, 375, 0, {0, 0, 0, 0}, 51, 0x60CC0000, MAP_TABLES,
      {{0, 0x19F0001}, {7, 0x19F0002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     RULES(wstag225_rules), events + 8, 1, ROUTINES(wstag225_routines), &wstag225_tables, ITEMS(wstag225_items)},
    {"WSTAG226", 1,
     {1207, 0x4B80000, 1206, 218, 257, 365, 0, {0, 0, 0, 0}, 5, 0x60140000, MAP_TABLES,
      {{0, 0x4B80001}, {7, 0x4B80002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     RULES(wstag226_rules), events + 9, 1, nullptr, 0, &wstag226_tables, nullptr, 0},
    {"WSTAG232", 1,
     {838, 0x3470000, 837, 232, 285, 296, 0, {0, 0, 0, 0}, 5, 0x60140000, PIECES_ONLY | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x3470001}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag232_tables, ITEMS(pair_items)},
    {"WSTAG233", 1,
     {1243, 0x4DC0000, 1242, 218, 273, 301, 0, {0, 0, 0, 0}, 5, 0x60140000, PIECES_ONLY | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x4DC0001}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag233_tables, ITEMS(pair_items)},
    {"WSTAG261", 1,
     {1318, 0x5270000, 1317, 218, 259, 389, 0, {128, 128, 128, 0}, 66, 0x61080002, MAP_TABLES,
      {{0, 0x5270001}, {1, 0x5270003}, {7, 0x5270002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, events + 10, 2, ROUTINES(wstag261_routines), &wstag261_tables, nullptr, 0},
    {"WSTAG305", 2,
     {842, 0x34B0000, 841, 232, 300, 300, 0, {0, 0, 0, 0}, 5, 0x60140000, MAP_TABLES,
      {{0, 0x34B0001}, {7, 0x34B0002}, {-1, 0}}, NO_SECOND_PAIR},
     RULES(wstag305_rules), events + 12, 12, ROUTINES(wstag305_routines), &wstag305_tables, nullptr, 0},
    {"WSTAG306", 2,
     {1349, 0x5460000, 1348, 218, 313, 283, 0, {0, 0, 0, 0}, 5, 0x60140000, MAP_TABLES,
      {{0, 0x5460001}, {7, 0x5460002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     RULES(wstag306_rules), events + 24, 3, ROUTINES(wstag306_routines), &wstag306_tables, nullptr, 0},
};

#undef ROUTINES
#undef RULES
#undef ITEMS

void pair_first_frame(task_object* stage, int32_t) { field_place(stage, 0) = wstag232_piece_animator_new(); }

// As the field's own stage creates its lift: raised when flag 0x1C3D is set.
void wstag261_first_frame(task_object* stage, int32_t) { field_place(stage, 0) = field_lift_new(LIFT_OBJECT); }

// The runner after the event its rules chose, as each stage task creates them.
void wstag305_first_frame(task_object* stage, int32_t) {
    // The mode is read when the function runs, after the event. At mode 37 the runner is created;
    // at 38 the place is left as it was.
    if (gamestate_data.game_mode <= WSTAG305_RUNNER_MODES_TO)
        field_place(stage, WSTAG305_RUNNER_PLACE) = wstag305_piece_runner_new(WSTAG_OBJECT_RUNNER_305);
}

void wstag306_first_frame(task_object* stage, int32_t) {
    if (gamestate_data.game_mode <= WSTAG306_RUNNER_MODES_TO)
        field_place(stage, WSTAG306_RUNNER_PLACE) = wstag305_piece_runner_new(WSTAG_OBJECT_RUNNER_306);
}

// Rows are tied to their map by name, so the text must match the one in descs. The two runner rows
// set the third field, as their runner comes after the chosen event; the others leave it at its
// default.
const wstag_first_frame first_frames[] = {
    {"WSTAG232", pair_first_frame},     {"WSTAG233", pair_first_frame},     {"WSTAG261", wstag261_first_frame},
    {"WSTAG305", wstag305_first_frame, true}, {"WSTAG306", wstag306_first_frame, true},
};

} // namespace

// A const at namespace scope has internal linkage in C++, so without this declaration the group
// could not be linked to from other files.
extern const wstag_group wstag_piece_maps_group;
const wstag_group wstag_piece_maps_group = {descs,        (int32_t)std::size(descs), events,
                                            (int32_t)std::size(events), first_frames, (int32_t)std::size(first_frames)};
