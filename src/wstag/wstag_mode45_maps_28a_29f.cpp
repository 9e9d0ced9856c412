// The stage scripts of maps 0x28A to 0x29F in game mode 45 (WSTAG938 to WSTAG959): most only set
// the map up, their events started from the characters' talk; WSTAG949 draws its layer of distant
// sprites and WSTAG954 animates its type-1 pieces. The event 9000 of WSTAG949 and WSTAG953 is the
// field's fixed battle, which nothing on their maps starts.
#include <cstddef>
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_encounters.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "src/wstag/wstag_init_row.h"
#include "src/wstag/wstag_piece_lists.h"

namespace {

// Holds the constant description of a run of maps and exports it as one group for the stage code.
// Each row of descs starts from a map_row, which builds the init record at compile time, and adds
// the map's slice of the shared events, its data tables and any items or battle constructor. No
// map here has start rules, so the rows only list which events exist. Two maps also have a
// function in first_frames, which creates a task and stores it in a child place of the stage task.
GAME_DATA(wstag938) wstag_tables wstag938_tables;
GAME_DATA(wstag939) wstag_tables wstag939_tables;
GAME_DATA(wstag940) wstag_tables wstag940_tables;
GAME_DATA(wstag941) wstag_tables wstag941_tables;
GAME_DATA(wstag942) wstag_tables wstag942_tables;
GAME_DATA(wstag943) wstag_tables wstag943_tables;
GAME_DATA(wstag944) wstag_tables wstag944_tables;
GAME_DATA(wstag945) wstag_tables wstag945_tables;
GAME_DATA(wstag946) wstag_tables wstag946_tables;
GAME_DATA(wstag947) wstag_tables wstag947_tables;
GAME_DATA(wstag948) wstag_tables wstag948_tables;
GAME_DATA(wstag949) wstag_tables wstag949_tables;
GAME_DATA(wstag950) wstag_tables wstag950_tables;
GAME_DATA(wstag951) wstag_tables wstag951_tables;
GAME_DATA(wstag952) wstag_tables wstag952_tables;
GAME_DATA(wstag953) wstag_tables wstag953_tables;
GAME_DATA(wstag954) wstag_tables wstag954_tables;
GAME_DATA(wstag955) wstag_tables wstag955_tables;
GAME_DATA(wstag956) wstag_tables wstag956_tables;
GAME_DATA(wstag957) wstag_tables wstag957_tables;
GAME_DATA(wstag958) wstag_tables wstag958_tables;
GAME_DATA(wstag959) wstag_tables wstag959_tables;

enum : int32_t {
    TEXTS = 0x158, // the events' text file, + language
    TEXT_NEAR = 0xFD,
    TEXT_FAR = 0x104,
    FAR_LAYER_PLACE = 0,
    ANIMATOR_PLACE = 1,
};

constexpr int32_t NO_MODE = WSTAG_NO_MODE;
constexpr wstag_event script(int32_t id) { return {id, TEXTS, false, false, {}, {}, NO_MODE}; }
// The fourth field is true because completion is recorded, here by setting one flag. The braces
// around flag make it the first element of the list of flags to set; the second flag list and the
// mode stay empty.
constexpr wstag_event ends_setting(int32_t id, uint16_t flag) { return {id, TEXTS, false, true, {flag}, {}, NO_MODE}; }
// The field's fixed battle: no script, no text, no completion.
constexpr wstag_event fixed_battle() { return {9000, 0, true, false, {}, {}, NO_MODE}; }

// Rows of descs address this array by offset and count, so its order is fixed by them: WSTAG951
// takes events + 2, 5, the scripts 1620 to 1628, and WSTAG958 takes events + 8, 1.
constexpr wstag_event events[] = {
    ends_setting(1648, 0x7C0D), // WSTAG946
    fixed_battle(),             // WSTAG949
    script(1620), script(1622), script(1624), script(1626), script(1628), // WSTAG951
    fixed_battle(),             // WSTAG953
    ends_setting(1646, 0x7C0E), // WSTAG958
};
// Guards the total of the five slices, 1 + 1 + 5 + 1 + 1; it does not notice rows that trade
// places.
static_assert(std::size(events) == 9);

// Both maps that list event 9000 pass this in the last pair of their row, separate from the
// ordinary routines. The number in the name must match the id in fixed_battle().
const wstag_routine field_battle_routines[] = {{"event 9000 constructor", (void (*)())field_battle_five}};

// The tables the import finds for the two tasks: each the first the task the stage task creates
// addresses.
const wstag_item far_layer_items[] = {{WSTAG_ITEM_FAR_SPRITES, "stage_task", 1, 0, 0, WSTAG_FAR_SPRITES}};
const wstag_item animator_items[] = {{WSTAG_ITEM_LOOPING_LIST, "stage_task", 1, 0, WSTAG_LIST_PIECE_IMAGES, 0}};

constexpr const uint8_t *T1 = WSTAG_TINT_DIM, *T2 = WSTAG_TINT_NEUTRAL;
constexpr uint8_t MAP_TABLES =
    WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;

// The init of a map of file `file`: its sprites at entry 0, the slots in the order given, each an
// entry of the file, the rest unset; encounter areas on the maps that have them.
struct map_row {
    // The finished record. Rows read it from a temporary map_row and copy it, so the helper itself
    // is not kept in the table.
    wstag_init in;
    // N comes from the slot array, so a row can pass a named array or a braced list such as the
    // four slots of WSTAG949. The texture comes before the tiles here, though the record stores
    // the tiles first; both are int32_t, so swapping them in a row would still compile.
    template <size_t N>
    constexpr map_row(int32_t texture, int32_t tiles, int32_t file, const wstag_slot (&slots)[N], int32_t x,
                      int32_t y, int32_t bank, int32_t music, const uint8_t* tint, int32_t text_base, bool encounters)
        : in{tiles, file << 16, texture, text_base, x, y, 0, {0, 0, 0, 0}, bank, music,
             (uint8_t)(MAP_TABLES | (encounters ? WSTAG_HAS_ENCOUNTERS : 0)), {}, WSTAG_NO_SECOND_PAIR} {
        // Makes an overlong slot list a compile error; the loop below would otherwise drop the
        // extra slots silently.
        static_assert(N <= WSTAG_SLOTS_MOST, "more slots than an init sets");
        // Goes over the slots of the record rather than those given, so the remainder gets slot
        // -1. For WSTAG938, file 0x903 with {0, 2}, {7, 3}, {4, 1} gives 0x9030002, 0x9030003 and
        // 0x9030001 in that order.
        for (size_t i = 0; i < WSTAG_SLOTS_MOST; i++)
            in.slots[i] = i < N ? wstag_slot{slots[i].slot, file << 16 | slots[i].entry} : wstag_slot{-1, 0};
        // Without a tint the four bytes keep the zeros from the initialiser list.
        if (tint)
            for (int32_t k = 0; k < 4; k++) in.tint[k] = tint[k];
    }
};

// Slots 0, 7 and 4 (the encounter map), or 0 and 7 alone.
constexpr wstag_slot WITH_ENCOUNTER_MAP[] = {{0, 2}, {7, 3}, {4, 1}};
// The slots and the encounter flag are chosen separately: WSTAG956 uses this pair with ENCOUNTERS,
// so it has the encounter flag without filling slot 4.
constexpr wstag_slot WALK_AND_OBJECTS[] = {{0, 1}, {7, 2}};
constexpr bool ENCOUNTERS = true, NO_ENCOUNTERS = false;

// Gives the pointer and the count together so that they cannot disagree. ITEMS expands in the same
// way and differs only in name, to show which pair of a row it fills.
#define ROUTINES(r) r, (int32_t)std::size(r)
#define ITEMS(r) r, (int32_t)std::size(r)

// Rows follow the map numbers: row n is map 0x28A + n, so WSTAG954, row 16, is 0x29A. The texture
// is the file number less one, except in WSTAG947, where texture 0x915 comes after file 0x914. The
// music number is 0x60000000 plus the bank times 0x40000, as in bank 54 and 0x60D80000. Pairs left
// off the end of a row are null and zero, but a row that needs the last pair, like WSTAG953, has
// to spell out the empty ones before it.
const wstag_desc descs[] = {
    {"WSTAG938", 0, map_row(0x902, 0x2A3, 0x903, WITH_ENCOUNTER_MAP, 623, 495, 6, 0x60180000, T1, TEXT_NEAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag938_tables, nullptr, 0},
    {"WSTAG939", 1, map_row(0x904, 0x764, 0x905, WALK_AND_OBJECTS, 245, 378, 43, 0x60AC0000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag939_tables, nullptr, 0},
    {"WSTAG940", 1, map_row(0x906, 0x1B4, 0x907, WITH_ENCOUNTER_MAP, 900, 1000, 9, 0x60240000, T2, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag940_tables, nullptr, 0},
    {"WSTAG941", 0, map_row(0x908, 0x1B6, 0x909, WITH_ENCOUNTER_MAP, 312, 625, 9, 0x60240000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag941_tables, nullptr, 0},
    {"WSTAG942", 0, map_row(0x90A, 0x3A1, 0x90B, WITH_ENCOUNTER_MAP, 775, 154, 54, 0x60D80000, T1, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag942_tables, nullptr, 0},
    {"WSTAG943", 0, map_row(0x90C, 0x3A5, 0x90D, WITH_ENCOUNTER_MAP, 110, 182, 54, 0x60D80000, T1, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag943_tables, nullptr, 0},
    {"WSTAG944", 0, map_row(0x90E, 0x1B8, 0x90F, WITH_ENCOUNTER_MAP, 726, 128, 45, 0x60B40000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag944_tables, nullptr, 0},
    {"WSTAG945", 0, map_row(0x910, 0x1BA, 0x911, WITH_ENCOUNTER_MAP, 312, 625, 45, 0x60B40000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag945_tables, nullptr, 0},
    {"WSTAG946", 0, map_row(0x912, 0x21E, 0x913, WALK_AND_OBJECTS, 403, 328, 7, 0x601C0000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, events + 0, 1, nullptr, 0, &wstag946_tables, nullptr, 0},
    {"WSTAG947", 0, map_row(0x915, 0x239, 0x914, WALK_AND_OBJECTS, 183, 211, 49, 0x60C40000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag947_tables, nullptr, 0},
    {"WSTAG948", 0, map_row(0x916, 0x1BC, 0x917, WITH_ENCOUNTER_MAP, 411, 565, 50, 0x60C80000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag948_tables, nullptr, 0},
    {"WSTAG949", 2,
     map_row(0x918, 0x1BE, 0x919, {{0, 2}, {1, 3}, {7, 4}, {4, 1}}, 431, 948, 11, 0x602C0000, T2, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, events + 1, 1, nullptr, 0, &wstag949_tables, ITEMS(far_layer_items), nullptr, 0, nullptr, 0,
     ROUTINES(field_battle_routines)},
    {"WSTAG950", 0, map_row(0x91A, 0x2BA, 0x91B, WITH_ENCOUNTER_MAP, 317, 832, 9, 0x60240000, T1, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag950_tables, nullptr, 0},
    {"WSTAG951", 1, map_row(0x91C, 0x513, 0x91D, WALK_AND_OBJECTS, 965, 978, 10, 0x60280000, T1, TEXT_FAR, NO_ENCOUNTERS).in,
     nullptr, 0, events + 2, 5, nullptr, 0, &wstag951_tables, nullptr, 0},
    {"WSTAG952", 1, map_row(0x91E, 0x21A, 0x91F, WITH_ENCOUNTER_MAP, 770, 565, 46, 0x60B80000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag952_tables, nullptr, 0},
    {"WSTAG953", 1, map_row(0x920, 0x409, 0x921, WITH_ENCOUNTER_MAP, 300, 300, 45, 0x60B40000, T1, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, events + 7, 1, nullptr, 0, &wstag953_tables, nullptr, 0, nullptr, 0, nullptr, 0,
     ROUTINES(field_battle_routines)},
    {"WSTAG954", 2, map_row(0x922, 0x256, 0x923, WITH_ENCOUNTER_MAP, 363, 1092, 47, 0x60BC0000, nullptr, TEXT_FAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag954_tables, ITEMS(animator_items)},
    {"WSTAG955", 0, map_row(0x924, 0x39C, 0x925, WALK_AND_OBJECTS, 623, 168, 14, 0x60380000, T2, TEXT_FAR, NO_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag955_tables, nullptr, 0},
    {"WSTAG956", 1, map_row(0x926, 0x783, 0x927, WALK_AND_OBJECTS, 465, 502, 12, 0x60300000, nullptr, TEXT_NEAR, ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag956_tables, nullptr, 0},
    {"WSTAG957", 0, map_row(0x928, 0x24C, 0x929, WALK_AND_OBJECTS, 418, 378, 7, 0x601C0000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag957_tables, nullptr, 0},
    {"WSTAG958", 0, map_row(0x92A, 0x221, 0x92B, WALK_AND_OBJECTS, 387, 486, 7, 0x601C0000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, events + 8, 1, nullptr, 0, &wstag958_tables, nullptr, 0},
    {"WSTAG959", 0, map_row(0x92C, 0x1C0, 0x92D, WALK_AND_OBJECTS, 337, 392, 7, 0x601C0000, nullptr, TEXT_NEAR, NO_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag959_tables, nullptr, 0},
};
// One row for each map from 0x28A to 0x29F, which is 22 numbers.
static_assert(std::size(descs) == 22);

#undef ROUTINES
#undef ITEMS

// Keeps the new task in place 0 of the stage task; the map has no rule that would start an event
// into the same place.
void wstag949_first_frame(task_object* stage, int32_t) { field_place(stage, FAR_LAYER_PLACE) = wstag949_far_layer_new(); }
// Map 0x29A's piece animator is map 0x22B's image task.
void wstag954_first_frame(task_object* stage, int32_t) { field_place(stage, ANIMATOR_PLACE) = wstag405_image_animator_new(); }

// These names repeat those in descs and tie each function to its map, so a renamed row there has
// to be renamed here too.
const wstag_first_frame first_frames[] = {{"WSTAG949", wstag949_first_frame}, {"WSTAG954", wstag954_first_frame}};

} // namespace

// Without this declaration the const definition below would have internal linkage, and other
// source files could not refer to it.
extern const wstag_group wstag_mode45_maps_28a_29f_group;
const wstag_group wstag_mode45_maps_28a_29f_group = {descs,        (int32_t)std::size(descs), events,
                                                     (int32_t)std::size(events), first_frames,
                                                     (int32_t)std::size(first_frames)};
