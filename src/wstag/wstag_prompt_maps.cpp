// The stage scripts of the maps that ask the player questions (WSTAG210, WSTAG220, WSTAG270,
// WSTAG280): their prompt events are constructed by the choice prompt bound to the event's
// question and answers, and WSTAG210's event 8 by the information menu.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_choice_menus.h"

namespace {

GAME_DATA(wstag210) wstag_tables wstag210_tables;
GAME_DATA(wstag220) wstag_tables wstag220_tables;
GAME_DATA(wstag270) wstag_tables wstag270_tables;
GAME_DATA(wstag280) wstag_tables wstag280_tables;

constexpr int32_t NO_MODE = WSTAG_NO_MODE;
// An event with no constructor, flags or mode of its own. Entries that need flags or a mode are
// written out in full in the table.
constexpr wstag_event script(int32_t id, int32_t file) { return {id, file, false, false, {}, {}, NO_MODE}; }
// The true marks an event made by a constructor, so each id given here needs an "event N
// constructor" entry in its map's routines.
constexpr wstag_event built(int32_t id, int32_t file) { return {id, file, true, false, {}, {}, NO_MODE}; }

// One array for the four maps, cut up by position: the descriptors take 13 entries from 0, 10 from
// 13, 7 from 23 and 5 from 30. Adding or removing an entry means correcting its map's count and
// the start of every later map.
constexpr wstag_event events[] = {
    // WSTAG210
    built(8, 274), built(9, 274), script(13, 274), script(14, 274), script(20, 274), script(30, 274),
    script(58, 274), {310, 274, false, true, {0x4005, 0x1C0B}, {}, NO_MODE}, script(320, 274), script(330, 274),
    {685, 274, false, true, {}, {0x1C26}, 24}, built(1510, 274), script(1511, 274),
    // WSTAG220
    script(53, 274), script(54, 274), script(55, 274), script(56, 274), built(1512, 274), script(1513, 274),
    built(1514, 274), script(1515, 274), built(1516, 274), script(1517, 274),
    // WSTAG270
    script(59, 288), script(65, 288), {1415, 288, false, true, {0x8192, 0x1A1C, 0x40A1}, {}, NO_MODE},
    built(1518, 288), script(1519, 288), built(1520, 288), script(1521, 288),
    // WSTAG280
    script(57, 274), script(66, 274), script(67, 274), built(1522, 274), script(1523, 274),
};

// Each mode range here covers a single mode: 13 with flag 0x1C0B clear leads to event 310, and 23
// with flag 0x4050 set leads to event 685. Event 310's own entry names 0x1C0B, the flag its rule
// needs clear.
constexpr wstag_rule wstag210_rules[] = {
    {{{WSTAG_TEST_MODE, 13, 13}}, 1, {{{{WSTAG_TEST_FLAG_CLEAR, 0x1C0B, 0}}, 310, 0}}},
    {{{WSTAG_TEST_MODE, 23, 23}}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x4050, 0}}, 685, 0}}},
};
// The outer condition is empty, so the choice of event 66 rests on the three flag tests alone.
constexpr wstag_rule wstag280_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x7201, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x8008, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x701A, 0}},
       66,
       0}}},
};

// The constructors are stored under a plain function type so that one table type can hold them;
// they must be cast back to their real type before being called.
const wstag_routine wstag210_routines[] = {
    {"event 8 constructor", (void (*)())wstag210_info_menu_new},
    {"event 9 constructor", (void (*)())wstag_choice_prompt_new},
    {"event 1510 constructor", (void (*)())wstag_choice_prompt_new},
};
const wstag_routine wstag220_routines[] = {
    {"event 1512 constructor", (void (*)())wstag_choice_prompt_new},
    {"event 1514 constructor", (void (*)())wstag_choice_prompt_new},
    {"event 1516 constructor", (void (*)())wstag_choice_prompt_new},
};
const wstag_routine wstag270_routines[] = {
    {"event 1518 constructor", (void (*)())wstag_choice_prompt_new},
    {"event 1520 constructor", (void (*)())wstag_choice_prompt_new},
};
const wstag_routine wstag280_routines[] = {
    {"event 1522 constructor", (void (*)())wstag_choice_prompt_new},
};

constexpr uint8_t MAP_TABLES =
    WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
// Both mode ranges run from 1 down to 0, so no mode can fall inside them.
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
// Names modes 20 to 23 and 39 to 40; WSTAG210 and WSTAG220 share it.
constexpr wstag_choice SECOND_PAIR_IN_MODES = {WSTAG_CHOICE_SOUND_IN_MODES, {{20, 23}, {39, 40}}, 0, 0, 31, 0x607C0000};

// Each row ties a map to its own rules, slice of events, routines and tables. WSTAG220 and
// WSTAG270 have no rules and pass null with a count of 0. Only WSTAG210 adds encounters to the
// common table flags.
const wstag_desc descs[] = {
    {"WSTAG210", 1,
     {410, 0x19B0000, 802, 197, 284, 308, 0, {84, 103, 150, 0}, 5, 0x60140000, MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x19B0001}, {7, 0x19B0002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     wstag210_rules, (int32_t)std::size(wstag210_rules), events + 0, 13, wstag210_routines,
     (int32_t)std::size(wstag210_routines), &wstag210_tables, nullptr, 0},
    {"WSTAG220", 0,
     {412, 0x19D0001, 726, 232, 258, 343, 0, {84, 103, 150, 0}, 51, 0x60CC0000, MAP_TABLES,
      {{0, 0x19D0000}, {7, 0x19D0002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     nullptr, 0, events + 13, 10, wstag220_routines, (int32_t)std::size(wstag220_routines), &wstag220_tables, nullptr,
     0},
    {"WSTAG270", 0,
     {430, 0x1AF0000, 978, 197, 420, 200, 0, {0, 0, 0, 0}, 8, 0x60200000, MAP_TABLES,
      {{0, 0x1AF0001}, {7, 0x1AF0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, events + 23, 7, wstag270_routines, (int32_t)std::size(wstag270_routines), &wstag270_tables, nullptr,
     0},
    {"WSTAG280", 1,
     {434, 0x1B30000, 979, 197, 443, 244, 0, {0, 0, 0, 0}, 8, 0x60200000, MAP_TABLES,
      {{0, 0x1B30002}, {7, 0x1B30001}, {-1, 0}}, NO_SECOND_PAIR},
     wstag280_rules, (int32_t)std::size(wstag280_rules), events + 30, 5, wstag280_routines,
     (int32_t)std::size(wstag280_routines), &wstag280_tables, nullptr, 0},
};
// Catches a change in the total, but not an entry moved from one map's slice to another's, which
// leaves the sum at 35.
static_assert(std::size(events) == 35);

} // namespace

// A const object at namespace scope is local to its file by default; this declaration gives the
// group external linkage so that other files can refer to it.
extern const wstag_group wstag_prompt_maps_group;
const wstag_group wstag_prompt_maps_group = {descs, (int32_t)std::size(descs), events, (int32_t)std::size(events),
                                             nullptr, 0};
