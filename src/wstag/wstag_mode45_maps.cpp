// The stage scripts of maps 0x270 to 0x282 in game mode 45 (WSTAG920 to WSTAG937): most only set
// the map up and start their events from the characters' talk; WSTAG924 and WSTAG935 open the
// information menu, WSTAG925's event runs once and creates the effect 855, WSTAG926's the platform
// 854, WSTAG927 animates its pieces, WSTAG934 carries the field's lift as object 827, dormant.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_builtin.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_choice_menus.h"
#include "src/wstag/wstag_piece_props.h"

namespace {

// Describes a run of maps as constant data and hands them to the stage code as one group. Each row
// of descs joins a map's init record, start rules, slice of the shared events array, named
// routines and data tables. A rule chooses an event by testing flags, and a completed event can
// set flags that change the next choice. The helpers pack file and entry numbers into the init
// records at compile time. One map also has a first-frame function, which makes its animator task
// and keeps it in a child place of the stage task.
GAME_DATA(wstag920) wstag_tables wstag920_tables;
GAME_DATA(wstag921) wstag_tables wstag921_tables;
GAME_DATA(wstag922) wstag_tables wstag922_tables;
GAME_DATA(wstag923) wstag_tables wstag923_tables;
GAME_DATA(wstag924) wstag_tables wstag924_tables;
GAME_DATA(wstag925) wstag_tables wstag925_tables;
GAME_DATA(wstag926) wstag_tables wstag926_tables;
GAME_DATA(wstag927) wstag_tables wstag927_tables;
GAME_DATA(wstag928) wstag_tables wstag928_tables;
GAME_DATA(wstag929) wstag_tables wstag929_tables;
GAME_DATA(wstag930) wstag_tables wstag930_tables;
GAME_DATA(wstag931) wstag_tables wstag931_tables;
GAME_DATA(wstag932) wstag_tables wstag932_tables;
GAME_DATA(wstag933) wstag_tables wstag933_tables;
GAME_DATA(wstag934) wstag_tables wstag934_tables;
GAME_DATA(wstag935) wstag_tables wstag935_tables;
GAME_DATA(wstag936) wstag_tables wstag936_tables;
GAME_DATA(wstag937) wstag_tables wstag937_tables;

enum : int32_t {
    TEXTS = 0x158, // the events' text file, + language
    TEXT_BASE = 0xFD,
    LIFT_OBJECT = 827,
    // The animator takes place 0, so both candidates in wstag927_rules end in 1 to keep their
    // event out of it.
    ANIMATOR_PLACE = 0,
};

constexpr int32_t NO_MODE = WSTAG_NO_MODE;
// A plain script event: the two false fields mean no constructor of its own and no recorded
// completion, so the flag lists and the mode stay empty.
constexpr wstag_event script(int32_t id) { return {id, TEXTS, false, false, {}, {}, NO_MODE}; }
// Differs from script() only in the third field, which is true for an event that a constructor
// starts. Each id built here therefore needs an "event N constructor" row in its map's routines.
constexpr wstag_event menu(int32_t id) { return {id, TEXTS, true, false, {}, {}, NO_MODE}; }

// The maps share this array, and descs addresses it by offset and count: WSTAG927 takes events +
// 4, 2, which is 1608 and 1610. Adding or moving a row shifts the later slices, so the offsets in
// descs must change with it.
constexpr wstag_event events[] = {
    menu(1602),
    menu(1604), // WSTAG924
    {1600, TEXTS, false, true, {0x40CD, 0x7053}, {}, NO_MODE}, // WSTAG925
    script(1606), // WSTAG926
    {1608, TEXTS, false, true, {0x100C, 0x7400}, {}, NO_MODE},
    script(1610), // WSTAG927
    {1612, TEXTS, false, true, {0x7C0C}, {}, NO_MODE}, // WSTAG928
    script(1614), // WSTAG931
    menu(1616),
    menu(1618), // WSTAG935
};
// Catches a changed total only; two rows that trade places would still pass.
static_assert(std::size(events) == 10);
// The maps whose event table holds only its end record: no events, but a table.
constexpr const wstag_event* EMPTY_TABLE = events + std::size(events);

// Event 1600 lists 0x40CD among the flags its completion sets, so from then on this test fails and
// the rule no longer starts it.
constexpr wstag_rule wstag925_rules[] = {{{}, 1, {{{{WSTAG_TEST_FLAG_CLEAR, 0x40CD, 0}}, 1600, 0}}}};
// The order matters: 1608 is wanted while 0x100C is clear, and its completion sets that flag,
// after which the untested 1610 is what remains. With the rows reversed, 1610 would come first
// even while the flag is clear.
constexpr wstag_rule wstag927_rules[] = {
    {{}, 2, {{{{WSTAG_TEST_FLAG_CLEAR, 0x100C, 0}}, 1608, 1}, {{}, 1610, 1}}},
};

// The cast lets one table hold functions of differing signatures; a pointer has to be cast back to
// its true type before it is called. Both menu events share one constructor.
const wstag_routine wstag924_routines[] = {
    {"event 1602 constructor", (void (*)())wstag210_info_menu_new},
    {"event 1604 constructor", (void (*)())wstag210_info_menu_new},
};
const wstag_routine wstag925_routines[] = {{"object 855 constructor", (void (*)())wstag925_effect_new}};
const wstag_routine wstag926_routines[] = {{"object 854 constructor", (void (*)())wstag926_platform_new}};
const wstag_routine wstag934_routines[] = {
    {"object 827 constructor", (void (*)())field_lift_new},
    {"object 827 command", (void (*)())field_lift_command},
};
const wstag_routine wstag935_routines[] = {
    {"event 1616 constructor", (void (*)())wstag210_info_menu_new},
    {"event 1618 constructor", (void (*)())wstag210_info_menu_new},
};

constexpr uint8_t MAP_TABLES =
    WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
constexpr uint8_t T1[4] = {0x54, 0x67, 0x96, 0};

// The init of a map of file `file`: its sprites at entry `sprites`, slots 0 and 7 at `walk` and
// `objects`.
constexpr wstag_init init(int32_t tiles, int32_t file, int32_t sprites, int32_t texture, int32_t x, int32_t y,
                          const uint8_t* tint, int32_t bank, int32_t music, uint8_t tables, int32_t walk,
                          int32_t objects) {
    // The file number goes in the high half and the entry in the low half: for WSTAG920, file
    // 0x8AA with sprites 3, walk 4 and objects 5 gives 0x8AA0003, 0x8AA0004 and 0x8AA0005. An
    // entry must fit in 16 bits or it would alter the file number.
    wstag_init in{tiles, file << 16 | sprites, texture, TEXT_BASE, x, y, 0, {0, 0, 0, 0}, bank, music, tables,
                  {{0, file << 16 | walk}, {7, file << 16 | objects}, {-1, 0}}, NO_SECOND_PAIR};
    // A null tint leaves the four zero bytes set above; otherwise the pointer must lead to at
    // least four bytes.
    if (tint)
        for (int i = 0; i < 4; i++) in.tint[i] = tint[i];
    // A negative entry means the map has no objects. Combined with the file number it would give
    // just -1, so the whole slot is replaced by the unused mark. WSTAG927 relies on this and also
    // leaves WSTAG_HAS_MAP_OBJECTS out of its flags.
    if (objects < 0) in.slots[1] = {-1, 0};
    return in;
}

// Takes the record by value, so the change is made to a copy that then goes into the row; only
// WSTAG920 passes through it.
constexpr wstag_init facing(wstag_init in, int32_t dir) {
    in.start_dir = dir;
    return in;
}

// Expands to two initialisers, the array and its length, which fill a pointer and count pair in a
// row. It needs a real array: std::size does not compile on a pointer.
#define ROUTINES(r) r, (int32_t)std::size(r)
#define RULES(r) r, (int32_t)std::size(r)

// The music number follows the bank: 0x60000000 plus the bank times 0x40000, so bank 51 gives
// 0x60CC0000; WSTAG934 adds 2 to that. WSTAG934 is written out in full because init() fills only
// slots 0 and 7 and this map has slot 1 as well. Rows with EMPTY_TABLE pass a one-past-the-end
// pointer with count 0: it is not null, but it must not be read through.
const wstag_desc descs[] = {
    {"WSTAG920", 1, facing(init(0x196, 0x8AA, 3, 0x8A8, 1000, 236, T1, 4, 0x60100000, MAP_TABLES, 4, 5), 1), nullptr, 0,
     EMPTY_TABLE, 0, nullptr, 0, &wstag920_tables, nullptr, 0},
    {"WSTAG921", 0,
     init(0x338, 0x8E3, 3, 0x8E1, 309, 293, T1, 4, 0x60100000, MAP_TABLES | WSTAG_HAS_ENCOUNTERS, 4, 5), nullptr, 0,
     EMPTY_TABLE, 0, nullptr, 0, &wstag921_tables, nullptr, 0},
    {"WSTAG922", 1, init(0x198, 0x8E6, 3, 0x8E4, 732, 242, T1, 4, 0x60100000, MAP_TABLES, 4, 5), nullptr, 0,
     EMPTY_TABLE, 0, nullptr, 0, &wstag922_tables, nullptr, 0},
    {"WSTAG923", 1, init(0x19A, 0x8E2, 3, 0x8E0, 284, 308, T1, 5, 0x60140000, MAP_TABLES, 4, 5), nullptr, 0,
     EMPTY_TABLE, 0, nullptr, 0, &wstag923_tables, nullptr, 0},
    {"WSTAG924", 0, init(0x19C, 0x8E7, 0, 0x8E5, 258, 343, T1, 51, 0x60CC0000, MAP_TABLES, 1, 2), nullptr, 0,
     events + 0, 2, ROUTINES(wstag924_routines), &wstag924_tables, nullptr, 0},
    {"WSTAG925", 1, init(0x19E, 0x8E9, 0, 0x8E8, 253, 375, nullptr, 51, 0x60CC0000, MAP_TABLES, 1, 2),
     RULES(wstag925_rules), events + 2, 1, ROUTINES(wstag925_routines), &wstag925_tables, nullptr, 0},
    {"WSTAG926", 0, init(0x1A0, 0x8EB, 0, 0x8EA, 222, 222, nullptr, 5, 0x60140000, MAP_TABLES, 1, 2), nullptr, 0,
     events + 3, 1, ROUTINES(wstag926_routines), &wstag926_tables, nullptr, 0},
    {"WSTAG927", 2,
     init(0x346, 0x8ED, 0, 0x8EC, 285, 296, nullptr, 5, 0x60140000,
          WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS, 1, -1),
     RULES(wstag927_rules), events + 4, 2, nullptr, 0, &wstag927_tables, nullptr, 0},
    {"WSTAG928", 0, init(0x1A2, 0x8EF, 0, 0x8EE, 188, 182, nullptr, 7, 0x601C0000, MAP_TABLES, 1, 2), nullptr, 0,
     events + 6, 1, nullptr, 0, &wstag928_tables, nullptr, 0},
    {"WSTAG929", 0,
     init(0x2B7, 0x8F1, 0, 0x8F0, 89, 300, nullptr, 4, 0x60100000, MAP_TABLES & ~WSTAG_HAS_ACTORS, 1, 2), nullptr,
     0, nullptr, 0, nullptr, 0, &wstag929_tables, nullptr, 0},
    {"WSTAG930", 0, init(0x1A4, 0x8F3, 0, 0x8F2, 179, 255, nullptr, 7, 0x601C0000, MAP_TABLES, 1, 2), nullptr, 0,
     nullptr, 0, nullptr, 0, &wstag930_tables, nullptr, 0},
    {"WSTAG931", 1, init(0x1A6, 0x8F5, 0, 0x8F4, 346, 398, nullptr, 7, 0x601C0000, MAP_TABLES, 1, 2), nullptr, 0,
     events + 7, 1, nullptr, 0, &wstag931_tables, nullptr, 0},
    {"WSTAG932", 0, init(0x1A8, 0x8F7, 0, 0x8F6, 317, 367, nullptr, 7, 0x601C0000, MAP_TABLES, 1, 2), nullptr, 0,
     nullptr, 0, nullptr, 0, &wstag932_tables, nullptr, 0},
    {"WSTAG933", 0, init(0x1AA, 0x8F9, 0, 0x8F8, 267, 300, nullptr, 8, 0x60200000, MAP_TABLES, 1, 2), nullptr, 0,
     nullptr, 0, nullptr, 0, &wstag933_tables, nullptr, 0},
    {"WSTAG934", 2,
     {0x1AC, 0x8FB0000, 0x8FA, TEXT_BASE, 103, 291, 0, {0x80, 0x80, 0x80, 0}, 66, 0x61080002, MAP_TABLES,
      {{0, 0x8FB0001}, {1, 0x8FB0002}, {7, 0x8FB0003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, ROUTINES(wstag934_routines), &wstag934_tables, nullptr, 0},
    {"WSTAG935", 0, init(0x1AE, 0x8FD, 0, 0x8FC, 420, 200, nullptr, 8, 0x60200000, MAP_TABLES, 1, 2), nullptr, 0,
     events + 8, 2, ROUTINES(wstag935_routines), &wstag935_tables, nullptr, 0},
    {"WSTAG936", 0, init(0x1B0, 0x8FF, 0, 0x8FE, 253, 461, T1, 44, 0x60B00000, MAP_TABLES, 1, 2), nullptr, 0,
     nullptr, 0, nullptr, 0, &wstag936_tables, nullptr, 0},
    {"WSTAG937", 1, init(0x1B2, 0x901, 0, 0x900, 443, 244, nullptr, 8, 0x60200000, MAP_TABLES, 1, 2), nullptr, 0,
     nullptr, 0, nullptr, 0, &wstag937_tables, nullptr, 0},
};

#undef ROUTINES
#undef RULES

// Stores the new task in place 0 of the stage task, replacing whatever pointer the place held.
void wstag927_first_frame(task_object* stage, int32_t) {
    field_place(stage, ANIMATOR_PLACE) = wstag927_piece_animator_new();
}

const wstag_first_frame first_frames[] = {{"WSTAG927", wstag927_first_frame}};

} // namespace

// A const object at namespace scope has internal linkage by default; this extern declaration is
// what lets other source files refer to the group.
extern const wstag_group wstag_mode45_maps_group;
const wstag_group wstag_mode45_maps_group = {descs,        (int32_t)std::size(descs), events,
                                             (int32_t)std::size(events), first_frames, (int32_t)std::size(first_frames)};
