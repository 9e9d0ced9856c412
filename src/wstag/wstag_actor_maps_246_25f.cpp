// The stage scripts of maps 0x246, 0x255 and 0x25F, whose event scripts drive actors of their
// own: the machine and its revealed pieces (WSTAG545), the four-slot scene actor (WSTAG620) and
// the moving pieces (WSTAG680). Their scripts, placements and texts are the overlays' data that
// the import fills.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/main/flags.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_four_slot_actor.h"
#include "src/wstag/wstag_machine.h"
#include "src/wstag/wstag_moving_pieces.h"

namespace {

// The descriptors further down hold the addresses of these tables, one for each stage.
GAME_DATA(wstag545) wstag_tables wstag545_tables;
GAME_DATA(wstag620) wstag_tables wstag620_tables;
GAME_DATA(wstag680) wstag_tables wstag680_tables;

// PIECE1_PLACE is the slot of the stage task in which wstag545_first_frame keeps its actor.
enum : int32_t {
    WSTAG545_TEXTS = 0x13C,
    SCENE_TEXTS = 0x143, // WSTAG620's and WSTAG680's
    MACHINE_FLAG = 0x4051,
    PIECE1_PLACE = 0,
};

// Fills the first pair and leaves the mode at WSTAG_NO_MODE. A caller with one number gets 0 as
// the second.
constexpr wstag_event scripted(int32_t id, int32_t text_file, uint16_t a, uint16_t b = 0) {
    return {id, text_file, false, true, {a, b}, {}, WSTAG_NO_MODE};
}
// The reverse of scripted: both brace groups stay zero and the last member carries the mode. The
// fourth member is true here as it is there, and false only in plain.
constexpr wstag_event to_mode(int32_t id, int32_t text_file, int32_t game_mode) {
    return {id, text_file, false, true, {}, {}, game_mode};
}
constexpr wstag_event plain(int32_t id, int32_t text_file) {
    return {id, text_file, false, false, {}, {}, WSTAG_NO_MODE};
}

// The descriptors take runs of this array by offset and count: 0 and 2, 2 and 4, 6 and 1. An event
// added to or removed from one stage therefore shifts the stages after it, and their offsets must
// change with it.
constexpr wstag_event all_events[] = {
    // WSTAG545: 0
    scripted(710, WSTAG545_TEXTS, MACHINE_FLAG, 0x7400),
    to_mode(711, WSTAG545_TEXTS, 27),
    // WSTAG620: 2
    scripted(532, SCENE_TEXTS, 0x403B, 0x7400),
    to_mode(534, SCENE_TEXTS, 20),
    scripted(540, SCENE_TEXTS, 0x1C1C, 0x403A),
    to_mode(551, SCENE_TEXTS, 21),
    // WSTAG680: 6
    plain(412, SCENE_TEXTS),
};

constexpr wstag_test set(int32_t flag) { return {WSTAG_TEST_FLAG_SET, flag, 0}; }
constexpr wstag_test clear(int32_t flag) { return {WSTAG_TEST_FLAG_CLEAR, flag, 0}; }
// Passes the mode as both values of the test, where the flag tests leave the second at 0.
constexpr wstag_test mode(int32_t m) { return {WSTAG_TEST_MODE, m, m}; }

// Event 711 needs mode 26 and MACHINE_FLAG together. The number before each list of candidates is
// its length, so it must change when a candidate is added.
constexpr wstag_rule wstag545_rules[] = {{{}, 1, {{{mode(26), set(MACHINE_FLAG)}, 711, 2}}}};
// In game mode 19 one of the first two always starts, so the others are only tried in other modes.
constexpr wstag_rule wstag620_rules[] = {
    {{mode(19)}, 2, {{{clear(0x403B)}, 532, 0}, {{set(0x403B)}, 534, 0}}},
    {{}, 2, {{{clear(0x403A), set(0x1C1B)}, 540, 0}, {{mode(20), set(0x4003)}, 551, 0}}},
};
constexpr wstag_rule wstag680_rules[] = {{{}, 1, {{{mode(15)}, 412, 0}}}};

using routine = void (*)();
// The casts bring routines of different signatures into one table, so a caller must cast each back
// to its real type before calling it. Object 847 has only a command here, because its actor is
// made by wstag545_first_frame.
const wstag_routine wstag545_routines[] = {
    {"object 847 command", (routine)wstag545_piece1_command},
    {"object 848 constructor", (routine)wstag545_spawn_machine},
    {"object 848 command", (routine)wstag545_machine_command},
};
const wstag_routine wstag620_routines[] = {{"object 849 constructor", (routine)wstag620_spawn_actor}};
const wstag_routine wstag680_routines[] = {
    {"object 814 constructor", (routine)wstag680_spawn_actor},
    {"object 814 command", (routine)wstag680_pieces_command},
};

constexpr uint8_t ALL_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS |
                               WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS;
// ALL_TABLES without map objects and encounters.
constexpr uint8_t PIECES_ONLY = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};

// File entries are written as file << 16 | entry, so 0x2760001 is entry 1 of file 0x276. The lists
// of such pairs differ in length and close with {-1, 0}.
const wstag_desc actor_map_descs[] = {
    {"WSTAG545", 3,
     {0x275, 0x2760000, 0x3DF, 0xEF, 392, 582, 0, {0, 0, 0, 0}, 19, 0x604C0000, ALL_TABLES,
      {{0, 0x2760001}, {7, 0x2760002}, {4, 0x2760003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag545_rules, 1, all_events + 0, 2, wstag545_routines, (int32_t)std::size(wstag545_routines), &wstag545_tables,
     nullptr, 0},
    {"WSTAG620", 2,
     {0x488, 0x4890000, 0x487, 0xD3, 514, 376, 0, {0, 0, 0, 0}, 21, 0x60540000, ALL_TABLES,
      {{0, 0x4890001}, {7, 0x4890002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag620_rules, (int32_t)std::size(wstag620_rules), all_events + 2, 4, wstag620_routines,
     (int32_t)std::size(wstag620_routines), &wstag620_tables, nullptr, 0},
    {"WSTAG680", 1,
     {0x63C, 0x63D0000, 0x63B, 0xCC, 159, 133, 0, {0, 0, 0, 0}, 59, 0x60EC0000, PIECES_ONLY,
      {{0, 0x63D0001}, {-1, 0}}, NO_SECOND_PAIR},
     wstag680_rules, 1, all_events + 6, 1, wstag680_routines, (int32_t)std::size(wstag680_routines), &wstag680_tables,
     nullptr, 0},
};
// The last run ends at 6 + 1 = 7. This catches a changed total, but not events moved across the
// border between two stages.
static_assert(std::size(all_events) == 7);

// The one-piece actor stands on the map until the machine's flag is set.
void wstag545_first_frame(task_object* stage, int32_t) {
    // A second argument of 0 asks whether the flag is clear. Once it is set, no actor is made and
    // the place is not written.
    if (gamestate_flags.gamestate_flag_test(MACHINE_FLAG, 0)) field_place(stage, PIECE1_PLACE) = wstag545_piece1_new();
}

// The entry is tied to its stage by name alone, so the string must match the one in
// actor_map_descs.
const wstag_first_frame first_frames[] = {{"WSTAG545", wstag545_first_frame}};

} // namespace

// A const object at namespace scope is local to its file by default. This declaration gives the
// group external linkage, so that other files can refer to it.
extern const wstag_group wstag_actor_maps_246_25f_group;
const wstag_group wstag_actor_maps_246_25f_group = {actor_map_descs, (int32_t)std::size(actor_map_descs),
                                                   all_events,      (int32_t)std::size(all_events),
                                                   first_frames,    (int32_t)std::size(first_frames)};
