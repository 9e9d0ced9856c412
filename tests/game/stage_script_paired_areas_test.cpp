// The stage scripts of maps 0x21A to 0x245 and their counterparts 0x289 to 0x2B0, checked against
// their tables as written with the common rules applied (tiles F - 1, texture F - 2, sprites F:0,
// slots F:1, F:2 and F:3, the bank's first sequence): what each init writes, the music, encounter
// and map-object choices at the boundaries of their game modes, the events and their completions,
// the stage tasks' first frames, and the small tasks some of them run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "src/wstag/wstag_piece_lists.h"
#include "src/wstag/wstag_piece_switches.h"
#include "src/wstag/wstag_registry.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// overlay, map, disc file, tiles_file, sprites_entry, texture_file, text base, start, tint, bank,
// music, music override ('-' none), encounter_areas, actors, events set, two map-object tables,
// map-data slots in order, child places, encounter splits by mode ("-": one table).
struct init_row {
    // Rows are filled by position, so a field added or moved here shifts the meaning of each value
    // after it in the table below.
    const char* overlay;
    // An entry id holds a disc file number in its high half and the entry within that file in its
    // low half. In the first row sprites 0x7480000 is entry 0 of file 0x748, with tiles 0x747 and
    // texture 0x746 just below it. Not each row follows that pattern: WSTAG320 takes texture 0x326
    // beside bank file 0x2A4, and WSTAG355 takes its sprites from entry 1 and gives entry 0 to
    // slot 0. That is why the table writes the values out instead of deriving them.
    int32_t map, file, tiles, sprites, texture, text_base, x, y;
    uint8_t tint[4];
    // The two values move together: the high half of music is 0x6000 plus four times the bank.
    // Bank 6 gives 0x6018 (6 * 4 = 0x18) and bank 43 gives 0x60AC. A row changed in one of them
    // has to change in the other.
    int32_t bank, music;
    // A, B and C name the sets of modes and flags spelled out in music_cases; under any of them
    // bank 31 replaces the row's own bank. A row with '-' keeps its bank in each case tried.
    char music_override;
    // A false here is an expectation too: the init must leave that pointer null, as with the
    // encounters of WSTAG360 or the actors of WSTAG481.
    bool encounters, actors, events, two_map_objects;
    // The order is part of the expectation, since the map-data calls are built from this list as
    // it stands. WSTAG375 fills slot 0, then 1, then 7, then 4.
    std::vector<std::pair<int32_t, int32_t>> slots;
    // The number of child places of the stage task. Start rules and animators refer to a place by
    // its index, so a row with 2 has places 0 and 1, and one with 0 can hold no child.
    int32_t places;
    // The numbers are the last mode of each set but the final one. "10/23" means set 0 up to mode
    // 10, set 1 from 11 to 23 and set 2 from 24 on; split_cases turns the text into the modes to
    // try.
    std::string splits;
};
// Several tests walk this table, so a new row is also tried against its music letter, its
// encounter splits and its events. If start_cases has no row for the overlay, its stage task is
// expected to start no event.
const init_row init_table[] = {
    {"WSTAG315", 0x21A, 936, 0x747, 0x7480000, 0x746, 0xE8, 315, 441, {0, 0, 0, 0}, 6, 0x60180000, '-', true, true, false, false, {{0, 0x7480001}, {7, 0x7480002}}, 0, "-"},
    {"WSTAG320", 0x21B, 677, 0x2A3, 0x2A40000, 0x326, 0xE8, 623, 495, {0x54, 0x67, 0x96, 0}, 6, 0x60180000, 'C', true, true, true, false, {{0, 0x2A40001}, {7, 0x2A40002}, {4, 0x2A40003}}, 0, "-"},
    {"WSTAG325", 0x21C, 1031, 0x764, 0x7650000, 0x763, 0xE8, 245, 378, {0, 0, 0, 0}, 43, 0x60AC0000, '-', true, true, true, false, {{0, 0x7650001}, {7, 0x7650002}}, 2, "-"},
    {"WSTAG330", 0x21D, 481, 0x1B4, 0x1B50000, 0x328, 0xD3, 900, 1000, {0x80, 0x80, 0x80, 0}, 9, 0x60240000, 'A', true, true, false, false, {{0, 0x1B50001}, {7, 0x1B50002}, {4, 0x1B50003}}, 1, "-"},
    {"WSTAG335", 0x21E, 482, 0x1B6, 0x1B70000, 0x2D2, 0xD3, 400, 300, {0x54, 0x67, 0x96, 0}, 9, 0x60240000, 'A', true, true, false, false, {{0, 0x1B70001}, {7, 0x1B70002}, {4, 0x1B70003}}, 14, "10/23"},
    {"WSTAG340", 0x21F, 931, 0x3A1, 0x3A20000, 0x3A0, 0xD3, 775, 154, {0x54, 0x67, 0x96, 0}, 54, 0x60D80000, 'A', true, true, true, false, {{0, 0x3A20001}, {7, 0x3A20002}, {4, 0x3A20003}}, 0, "10"},
    {"WSTAG345", 0x220, 935, 0x3A5, 0x3A60000, 0x3A4, 0xD3, 110, 182, {0x54, 0x67, 0x96, 0}, 54, 0x60D80000, 'A', true, true, true, false, {{0, 0x3A60001}, {7, 0x3A60002}, {4, 0x3A60003}}, 0, "10"},
    {"WSTAG350", 0x221, 483, 0x1B8, 0x1B90000, 0x3D4, 0xEF, 726, 128, {0, 0, 0, 0}, 45, 0x60B40000, 'A', true, true, true, false, {{0, 0x1B90001}, {7, 0x1B90002}, {4, 0x1B90003}}, 0, "10/23"},
    {"WSTAG355", 0x222, 484, 0x1BA, 0x1BB0001, 0x3D5, 0xEF, 312, 625, {0, 0, 0, 0}, 45, 0x60B40000, '-', true, true, false, false, {{0, 0x1BB0000}, {7, 0x1BB0002}, {4, 0x1BB0003}}, 20, "10/23"},
    {"WSTAG360", 0x223, 495, 0x21E, 0x21F0000, 0x3D6, 0xEF, 403, 328, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x21F0001}, {7, 0x21F0002}}, 0, "-"},
    {"WSTAG365", 0x224, 541, 0x239, 0x23A0000, 0x3D7, 0xEF, 183, 211, {0, 0, 0, 0}, 49, 0x60C40000, '-', false, true, false, false, {{0, 0x23A0002}, {7, 0x23A0001}}, 0, "-"},
    {"WSTAG370", 0x225, 485, 0x1BC, 0x1BD0000, 0x3D8, 0xEF, 411, 565, {0, 0, 0, 0}, 50, 0x60C80000, '-', true, true, false, false, {{0, 0x1BD0001}, {7, 0x1BD0002}, {4, 0x1BD0003}}, 0, "13"},
    {"WSTAG375", 0x226, 486, 0x1BE, 0x1BF0000, 0x2D1, 0xEF, 431, 948, {0x80, 0x80, 0x80, 0}, 11, 0x602C0000, '-', true, true, true, false, {{0, 0x1BF0001}, {1, 0x1BF0004}, {7, 0x1BF0002}, {4, 0x1BF0003}}, 2, "13"},
    {"WSTAG380", 0x227, 700, 0x2BA, 0x2BB0000, 0x32F, 0xEF, 317, 832, {0x54, 0x67, 0x96, 0}, 9, 0x60240000, 'A', true, true, true, false, {{0, 0x2BB0001}, {7, 0x2BB0002}, {4, 0x2BB0003}}, 0, "10/23"},
    {"WSTAG385", 0x228, 1231, 0x513, 0x4F80000, 0x4F7, 0xEF, 965, 978, {0x54, 0x67, 0x96, 0}, 10, 0x60280000, '-', true, true, true, false, {{0, 0x4F80001}, {7, 0x4F80002}}, 1, "-"},
    {"WSTAG395", 0x229, 493, 0x21A, 0x21B0000, 0x31F, 0xEF, 770, 565, {0, 0, 0, 0}, 46, 0x60B80000, '-', true, true, true, false, {{0, 0x21B0001}, {7, 0x21B0002}, {4, 0x21B0003}}, 1, "-"},
    {"WSTAG400", 0x22A, 1035, 0x409, 0x40A0000, 0x408, 0xEF, 300, 300, {0x54, 0x67, 0x96, 0}, 45, 0x60B40000, '-', true, true, true, false, {{0, 0x40A0001}, {7, 0x40A0002}, {4, 0x40A0003}}, 1, "13"},
    {"WSTAG405", 0x22B, 573, 0x256, 0x2570000, 0x3D9, 0xEF, 363, 1092, {0, 0, 0, 0}, 47, 0x60BC0000, '-', true, true, true, false, {{0, 0x2570001}, {7, 0x2570002}, {4, 0x2570003}}, 2, "-"},
    {"WSTAG410", 0x22C, 926, 0x39C, 0x39D0000, 0x39B, 0xEF, 623, 168, {0x80, 0x80, 0x80, 0}, 14, 0x60380000, 'A', true, true, true, false, {{0, 0x39D0001}, {7, 0x39D0002}}, 0, "-"},
    {"WSTAG420", 0x22E, 1260, 0x783, 0x7840000, 0x782, 0xCC, 465, 502, {0, 0, 0, 0}, 12, 0x60300000, 'A', true, true, true, false, {{0, 0x7840001}, {7, 0x7840002}}, 1, "-"},
    {"WSTAG425", 0x22F, 566, 0x24C, 0x2540000, 0x330, 0xCC, 418, 378, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, false, false, {{0, 0x2540001}, {7, 0x2540002}}, 0, "-"},
    {"WSTAG430", 0x230, 496, 0x221, 0x2220000, 0x325, 0xCC, 387, 486, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x2220001}, {7, 0x2220002}}, 0, "-"},
    {"WSTAG435", 0x231, 487, 0x1C0, 0x1C10001, 0x3E0, 0xCC, 337, 392, {0, 0, 0, 0}, 48, 0x60C00000, '-', false, true, true, false, {{0, 0x1C10000}, {7, 0x1C10002}}, 0, "-"},
    {"WSTAG440", 0x232, 894, 0x37C, 0x37D0000, 0x37B, 0xEF, 416, 540, {0x80, 0x80, 0x80, 0}, 14, 0x60380000, 'A', true, true, true, false, {{0, 0x37D0001}, {7, 0x37D0002}}, 1, "-"},
    {"WSTAG445", 0x233, 1298, 0x510, 0x5110000, 0x50F, 0xEF, 332, 324, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, true, false, {{0, 0x5110001}, {7, 0x5110002}, {4, 0x5110003}}, 1, "23"},
    {"WSTAG450", 0x234, 922, 0x398, 0x3990000, 0x397, 0xEF, 488, 763, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, true, false, {{0, 0x3990001}, {7, 0x3990002}, {4, 0x3990003}}, 1, "23"},
    {"WSTAG455", 0x235, 914, 0x390, 0x3910000, 0x38F, 0xEF, 506, 543, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, true, false, {{0, 0x3910001}, {7, 0x3910002}, {4, 0x3910003}}, 1, "-"},
    {"WSTAG465", 0x237, 488, 0x1C2, 0x1C30001, 0x3E1, 0xEF, 895, 502, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, false, false, {{0, 0x1C30000}, {7, 0x1C30002}, {4, 0x1C30003}}, 0, "-"},
    {"WSTAG470", 0x238, 533, 0x233, 0x2350000, 0x2D5, 0xEF, 475, 316, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x2350001}, {7, 0x2350002}}, 0, "-"},
    {"WSTAG475", 0x239, 497, 0x231, 0x2320000, 0x3DA, 0xEF, 142, 256, {0, 0, 0, 0}, 15, 0x603C0000, '-', false, true, true, false, {{0, 0x2320002}, {7, 0x2320001}}, 1, "-"},
    {"WSTAG480", 0x23A, 871, 0x365, 0x3660000, 0x638, 0xEF, 496, 836, {0x80, 0x80, 0x80, 0}, 17, 0x60440000, '-', true, true, true, false, {{0, 0x3660001}, {1, 0x3660003}, {7, 0x3660002}, {4, 0x3660004}}, 2, "9/23"},
    {"WSTAG316", 0x289, 937, 0x56C, 0x56D0000, 0x56B, 0xDA, 288, 691, {0, 0, 0, 0}, 6, 0x60180000, '-', true, true, false, false, {{0, 0x56D0001}, {7, 0x56D0002}}, 0, "-"},
    {"WSTAG321", 0x28A, 1030, 0x53F, 0x5400000, 0x53E, 0xDA, 785, 551, {0x80, 0x80, 0x80, 0}, 6, 0x60180000, '-', true, true, false, false, {{0, 0x5400001}, {7, 0x5400002}, {4, 0x5400003}}, 0, "-"},
    {"WSTAG326", 0x28B, 1077, 0x539, 0x53A0000, 0x538, 0xDA, 243, 378, {0, 0, 0, 0}, 43, 0x60AC0000, '-', true, true, true, false, {{0, 0x53A0001}, {7, 0x53A0002}}, 2, "-"},
    {"WSTAG331", 0x28C, 1100, 0x568, 0x5690000, 0x567, 0xE1, 1179, 483, {0x80, 0x80, 0x80, 0}, 9, 0x60240000, 'B', true, true, true, false, {{0, 0x5690001}, {7, 0x5690002}, {4, 0x5690003}}, 0, "-"},
    {"WSTAG336", 0x28D, 1120, 0x570, 0x5710000, 0x56F, 0xE1, 228, 166, {0, 0, 0, 0}, 9, 0x60240000, 'B', true, true, false, false, {{0, 0x5710001}, {7, 0x5710002}, {4, 0x5710003}}, 0, "-"},
    {"WSTAG341", 0x28E, 1121, 0x574, 0x5750000, 0x573, 0xE1, 501, 259, {0, 0, 0, 0}, 9, 0x60240000, 'B', true, true, false, false, {{0, 0x5750001}, {7, 0x5750002}, {4, 0x5750003}}, 0, "-"},
    {"WSTAG346", 0x28F, 1122, 0x578, 0x5790000, 0x577, 0xE1, 202, 130, {0, 0, 0, 0}, 9, 0x60240000, 'B', true, true, false, false, {{0, 0x5790001}, {7, 0x5790002}, {4, 0x5790003}}, 0, "-"},
    {"WSTAG351", 0x290, 1123, 0x6A7, 0x6A80000, 0x6A6, 0xE1, 756, 156, {0, 0, 0, 0}, 9, 0x60240000, 'B', true, true, true, false, {{0, 0x6A80001}, {7, 0x6A80002}, {4, 0x6A80003}}, 0, "-"},
    {"WSTAG356", 0x291, 1140, 0x6AB, 0x6AC0000, 0x6AA, 0xE1, 241, 216, {0, 0, 0, 0}, 9, 0x60240000, 'B', true, true, false, false, {{0, 0x6AC0001}, {7, 0x6AC0002}, {4, 0x6AC0003}}, 0, "-"},
    {"WSTAG361", 0x292, 1150, 0x594, 0x5950000, 0x593, 0xE1, 380, 335, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x5950001}, {7, 0x5950002}}, 0, "-"},
    {"WSTAG366", 0x293, 1189, 0x584, 0x5850000, 0x583, 0xE1, 203, 219, {0, 0, 0, 0}, 49, 0x60C40000, '-', false, true, true, false, {{0, 0x5850001}, {7, 0x5850002}}, 0, "-"},
    {"WSTAG371", 0x294, 1197, 0x6BD, 0x6BE0000, 0x6BC, 0xE1, 262, 700, {0, 0, 0, 0}, 50, 0x60C80000, '-', true, true, false, false, {{0, 0x6BE0001}, {7, 0x6BE0002}, {4, 0x6BE0003}}, 0, "-"},
    {"WSTAG376", 0x295, 1205, 0x588, 0x5890000, 0x587, 0xE1, 282, 941, {0x80, 0x80, 0x80, 0}, 11, 0x602C0000, '-', true, true, true, false, {{0, 0x5890001}, {1, 0x5890002}, {7, 0x5890003}, {4, 0x5890004}}, 1, "-"},
    {"WSTAG381", 0x296, 1209, 0x580, 0x5810000, 0x57F, 0xE1, 418, 160, {0x80, 0x80, 0x80, 0}, 9, 0x60240000, 'B', true, true, false, false, {{0, 0x5810001}, {7, 0x5810002}, {4, 0x5810003}}, 0, "-"},
    {"WSTAG386", 0x297, 1235, 0x58C, 0x58D0000, 0x58B, 0xE1, 805, 873, {0, 0, 0, 0}, 10, 0x60280000, '-', false, true, true, false, {{0, 0x58D0001}, {7, 0x58D0002}}, 0, "-"},
    {"WSTAG396", 0x298, 1236, 0x590, 0x5910000, 0x58F, 0xE1, 254, 166, {0, 0, 0, 0}, 46, 0x60B80000, '-', true, true, false, false, {{0, 0x5910002}, {7, 0x5910001}, {4, 0x5910003}}, 0, "-"},
    {"WSTAG401", 0x299, 1241, 0x599, 0x59A0000, 0x598, 0xE1, 222, 222, {0x80, 0x80, 0x80, 0}, 45, 0x60B40000, '-', true, true, true, false, {{0, 0x59A0001}, {7, 0x59A0002}, {4, 0x59A0003}}, 0, "-"},
    {"WSTAG406", 0x29A, 1245, 0x743, 0x7440000, 0x742, 0xE1, 378, 1093, {0, 0, 0, 0}, 47, 0x60BC0000, '-', true, true, true, false, {{0, 0x7440001}, {7, 0x7440002}, {4, 0x7440003}}, 2, "-"},
    {"WSTAG411", 0x29B, 1249, 0x5AD, 0x5AE0000, 0x5AC, 0xE1, 580, 184, {0x80, 0x80, 0x80, 0}, 14, 0x60380000, 'B', false, true, false, false, {{0, 0x5AE0001}, {7, 0x5AE0002}}, 0, "-"},
    {"WSTAG421", 0x29C, 1261, 0x786, 0x7870000, 0x785, 0xDA, 465, 502, {0, 0, 0, 0}, 12, 0x60300000, 'B', true, true, true, false, {{0, 0x7870001}, {7, 0x7870002}}, 1, "-"},
    {"WSTAG426", 0x29D, 1273, 0x5A1, 0x5A20000, 0x5A0, 0xDA, 442, 383, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, false, false, {{0, 0x5A20001}, {7, 0x5A20002}}, 0, "-"},
    {"WSTAG431", 0x29E, 1278, 0x59D, 0x59E0000, 0x59C, 0xDA, 401, 487, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x59E0001}, {7, 0x59E0002}}, 0, "-"},
    {"WSTAG436", 0x29F, 1300, 0x5A9, 0x5AA0000, 0x5A8, 0xDA, 433, 474, {0, 0, 0, 0}, 48, 0x60C00000, '-', false, true, false, false, {{0, 0x5AA0001}, {7, 0x5AA0002}}, 0, "-"},
    {"WSTAG441", 0x2A0, 1304, 0x6FC, 0x6FD0000, 0x6FB, 0xF6, 145, 364, {0x80, 0x80, 0x80, 0}, 14, 0x60380000, 'B', false, true, false, false, {{0, 0x6FD0001}, {7, 0x6FD0002}}, 0, "-"},
    {"WSTAG446", 0x2A1, 1312, 0x5A5, 0x5A60000, 0x5A4, 0xF6, 259, 312, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, false, false, {{0, 0x5A60001}, {7, 0x5A60002}, {4, 0x5A60003}}, 0, "-"},
    {"WSTAG451", 0x2A2, 1316, 0x5F6, 0x5F70000, 0x5F5, 0xF6, 478, 754, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, false, false, {{0, 0x5F70001}, {7, 0x5F70002}, {4, 0x5F70003}}, 0, "-"},
    {"WSTAG456", 0x2A3, 1320, 0x6E8, 0x6E90000, 0x6E7, 0xF6, 350, 216, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, false, false, {{0, 0x6E90001}, {7, 0x6E90002}, {4, 0x6E90003}}, 0, "-"},
    {"WSTAG466", 0x2A4, 1324, 0x5B1, 0x5B20000, 0x5B0, 0xF6, 935, 468, {0x80, 0x80, 0x80, 0}, 52, 0x60D00000, '-', true, true, false, false, {{0, 0x5B20001}, {7, 0x5B20002}, {4, 0x5B20003}}, 0, "-"},
    {"WSTAG471", 0x2A5, 1328, 0x57C, 0x57D0000, 0x57B, 0xF6, 468, 340, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x57D0001}, {7, 0x57D0002}}, 0, "-"},
    {"WSTAG476", 0x2A6, 1332, 0x70C, 0x70D0000, 0x70B, 0xF6, 177, 299, {0, 0, 0, 0}, 15, 0x603C0000, '-', false, true, false, false, {{0, 0x70D0001}, {7, 0x70D0002}}, 0, "-"},
    {"WSTAG481", 0x2A7, 1351, 0x5FA, 0x5FB0000, 0x5F9, 0xF6, 1158, 230, {0x80, 0x80, 0x80, 0}, 17, 0x60440000, '-', true, false, false, false, {{0, 0x5FB0001}, {1, 0x5FB0003}, {7, 0x5FB0002}, {4, 0x5FB0004}}, 1, "-"},
    {"WSTAG485", 0x23B, 951, 0x3B5, 0x3B60000, 0x3B4, 0xEF, 1425, 745, {0x80, 0x80, 0x80, 0}, 54, 0x60D80000, '-', true, true, true, false, {{0, 0x3B60001}, {7, 0x3B60002}, {4, 0x3B60003}}, 0, "-"},
    {"WSTAG486", 0x2A8, 1352, 0x5BD, 0x5BE0000, 0x5BC, 0xF6, 405, 208, {0x80, 0x80, 0x80, 0}, 54, 0x60D80000, '-', true, true, true, false, {{0, 0x5BE0001}, {7, 0x5BE0002}, {4, 0x5BE0003}}, 0, "-"},
    {"WSTAG490", 0x23C, 1024, 0x3FE, 0x3FF0000, 0x3FD, 0xEF, 825, 978, {0x80, 0x80, 0x80, 0}, 53, 0x60D40000, '-', true, true, true, false, {{0, 0x3FF0001}, {7, 0x3FF0002}, {4, 0x3FF0003}}, 1, "-"},
    {"WSTAG491", 0x2A9, 1353, 0x5B9, 0x5BA0000, 0x5B8, 0xF6, 937, 893, {0, 0, 0, 0}, 53, 0x60D40000, '-', true, true, false, false, {{0, 0x5BA0001}, {7, 0x5BA0002}, {4, 0x5BA0003}}, 0, "-"},
    {"WSTAG495", 0x23D, 968, 0x3C6, 0x3C70000, 0x3C5, 0xEF, 259, 492, {0, 0, 0, 0}, 54, 0x60D80000, '-', true, true, false, false, {{0, 0x3C70001}, {7, 0x3C70002}, {4, 0x3C70003}}, 0, "-"},
    {"WSTAG496", 0x2AA, 1354, 0x5B5, 0x5B60000, 0x5B4, 0xF6, 236, 428, {0, 0, 0, 0}, 54, 0x60D80000, '-', true, true, false, false, {{0, 0x5B60001}, {7, 0x5B60002}, {4, 0x5B60003}}, 0, "-"},
    {"WSTAG500", 0x23E, 1039, 0x40D, 0x40E0000, 0x40C, 0xCC, 273, 851, {0, 0, 0, 0}, 18, 0x60480000, 'A', true, true, true, false, {{0, 0x40E0001}, {7, 0x40E0002}}, 1, "-"},
    {"WSTAG501", 0x2AB, 1355, 0x5C5, 0x5C60000, 0x5C4, 0xDA, 512, 682, {0, 0, 0, 0}, 18, 0x60480000, 'B', true, true, false, false, {{0, 0x5C60001}, {7, 0x5C60002}}, 0, "-"},
    {"WSTAG505", 0x23F, 540, 0x23B, 0x23C0000, 0x3DB, 0xCC, 645, 418, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x23C0002}, {7, 0x23C0001}}, 0, "-"},
    {"WSTAG506", 0x2AC, 1360, 0x5C1, 0x5C20000, 0x5C0, 0xDA, 628, 420, {0, 0, 0, 0}, 7, 0x601C0000, '-', false, true, true, false, {{0, 0x5C20001}, {7, 0x5C20002}}, 0, "-"},
    {"WSTAG520", 0x240, 547, 0x24A, 0x24B0000, 0x3DC, 0xCC, 277, 220, {0, 0, 0, 0}, 18, 0x60480000, 'A', true, true, true, false, {{0, 0x24B0001}, {7, 0x24B0002}}, 1, "-"},
    {"WSTAG521", 0x2AD, 1386, 0x5C9, 0x5CA0000, 0x5C8, 0xDA, 326, 234, {0, 0, 0, 0}, 18, 0x60480000, 'B', true, true, true, false, {{0, 0x5CA0001}, {7, 0x5CA0002}}, 1, "-"},
    {"WSTAG525", 0x241, 964, 0x3C2, 0x3C30000, 0x3C1, 0xEF, 390, 390, {0, 0, 0, 0}, 55, 0x60DC0000, '-', true, true, true, false, {{0, 0x3C30001}, {7, 0x3C30002}, {4, 0x3C30003}}, 1, "-"},
    {"WSTAG530", 0x242, 589, 0x278, 0x2790000, 0x3DD, 0xEF, 264, 237, {0, 0, 0, 0}, 17, 0x60440000, '-', true, true, true, true, {{0, 0x2790001}, {7, 0x2790002}, {4, 0x2790003}}, 0, "-"},
    {"WSTAG531", 0x2AF, 1394, 0x74D, 0x74E0000, 0x74C, 0xF6, 251, 237, {0, 0, 0, 0}, 17, 0x60440000, '-', true, true, true, false, {{0, 0x74E0001}, {7, 0x74E0002}, {4, 0x74E0003}}, 0, "-"},
    {"WSTAG535", 0x243, 661, 0x293, 0x2940001, 0x3DE, 0xEF, 414, 275, {0, 0, 0, 0}, 17, 0x60440000, '-', true, true, true, false, {{0, 0x2940000}, {7, 0x2940002}, {4, 0x2940003}}, 1, "-"},
    {"WSTAG537", 0x244, 1365, 0x553, 0x5540000, 0x552, 0xEF, 212, 167, {0, 0, 0, 0}, 17, 0x60440000, '-', true, true, true, false, {{0, 0x5540001}, {7, 0x5540002}, {4, 0x5540003}}, 1, "-"},
    {"WSTAG538", 0x2B0, 1398, 0x5CD, 0x5CE0000, 0x5CC, 0xF6, 206, 167, {0, 0, 0, 0}, 17, 0x60440000, '-', true, true, true, false, {{0, 0x5CE0001}, {7, 0x5CE0002}, {4, 0x5CE0003}}, 1, "-"},
    {"WSTAG540", 0x245, 1402, 0x6F8, 0x6F90000, 0x6F7, 0xEF, 338, 448, {0, 0, 0, 0}, 19, 0x604C0000, '-', true, true, false, false, {{0, 0x6F90002}, {1, 0x6F90001}, {7, 0x6F90003}, {4, 0x6F90004}}, 0, "-"},
};

// overlay, event, text file (0: none), constructed by the field, completion handler: flags set,
// flags cleared, game_mode stored (-1: left alone).
struct event_row {
    // Ties the row to its init_table row by comparing the text of the name, so a misspelled name
    // matches no overlay there.
    const char* overlay;
    // The text file is the high half of the event's text entry; the low half depends on where the
    // event stands in its overlay's list.
    int32_t id, text_file;
    // A constructed event has neither a text entry nor a completion, so its text_file is 0 and
    // has_handler is false, as in the rows with id 9000.
    bool constructed, has_handler;
    // The expected calls list the sets first and the clears after them, each in the order written.
    // WSTAG395's event 1305 gives 0x8004 set, 0x1A28 set, 0x1C08 cleared.
    std::vector<int32_t> sets, clears;
    // Zero would be a real mode, which is why -1 stands for a completion that leaves game_mode
    // alone.
    int32_t game_mode;
};
// Rows of one overlay must stand in the order of that overlay's own list, because the index within
// the overlay is added to the text entry. Swapping two rows changes both the id and the text entry
// expected at those positions. The first-frame rules in start_cases refer to these ids as well.
const event_row event_table[] = {
    {"WSTAG320", 290, 0x127, false, true, {0x800F}, {}, -1},
    {"WSTAG325", 375, 0x127, false, true, {0x4008, 0x7400}, {}, -1},
    {"WSTAG325", 376, 0x127, false, true, {0x4009, 0x8674}, {}, -1},
    {"WSTAG325", 560, 0x127, false, true, {}, {}, 22},
    {"WSTAG340", 1310, 0x127, false, false, {}, {}, -1},
    {"WSTAG345", 1264, 0x127, false, true, {0x1C07, 0x1A22}, {}, -1},
    {"WSTAG350", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG360", 1457, 0x127, false, true, {0x7C14}, {}, -1},
    {"WSTAG375", 1260, 0x127, false, true, {0x4053, 0x7400}, {}, -1},
    {"WSTAG375", 1261, 0x127, false, true, {0x868D, 0x4054}, {}, -1},
    {"WSTAG375", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG380", 205, 0x127, false, true, {}, {}, 9},
    {"WSTAG380", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG385", 1275, 0x127, false, true, {0x402D, 0x7400}, {}, -1},
    {"WSTAG385", 1276, 0x127, false, true, {0x402E, 0x8168}, {}, -1},
    {"WSTAG385", 1421, 0x127, false, false, {}, {}, -1},
    {"WSTAG385", 1423, 0x127, false, false, {}, {}, -1},
    {"WSTAG385", 1425, 0x127, false, false, {}, {}, -1},
    {"WSTAG385", 1427, 0x127, false, false, {}, {}, -1},
    {"WSTAG385", 1429, 0x127, false, false, {}, {}, -1},
    {"WSTAG385", 1431, 0x127, false, false, {}, {}, -1},
    {"WSTAG395", 80, 0x127, false, true, {0x4011}, {}, -1},
    {"WSTAG395", 1299, 0x127, false, false, {}, {}, -1},
    {"WSTAG395", 1305, 0x127, false, true, {0x8004, 0x1A28}, {0x1C08}, -1},
    {"WSTAG400", 1300, 0x135, false, true, {0x1C4B}, {}, -1},
    {"WSTAG400", 1301, 0x135, false, true, {0x1C4C}, {}, -1},
    {"WSTAG400", 1302, 0x135, false, true, {0x1C4D}, {}, -1},
    {"WSTAG400", 1303, 0x135, false, true, {0x1C4E}, {}, -1},
    {"WSTAG400", 1304, 0x135, false, true, {0x1A27}, {0x1A26}, -1},
    {"WSTAG400", 1507, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, -1},
    {"WSTAG400", 1508, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, -1},
    {"WSTAG400", 1509, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, -1},
    {"WSTAG400", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG405", 60, 0x135, false, true, {0x400F, 0x7400}, {}, -1},
    {"WSTAG405", 61, 0x135, false, true, {0x4010, 0x8699}, {}, -1},
    {"WSTAG410", 90, 0x135, false, true, {}, {}, 6},
    {"WSTAG410", 140, 0x135, false, false, {}, {}, -1},
    {"WSTAG410", 142, 0x135, false, false, {}, {}, -1},
    {"WSTAG410", 143, 0x135, false, false, {}, {}, -1},
    {"WSTAG420", 70, 0x135, false, true, {0x4012, 0x7401}, {}, -1},
    {"WSTAG420", 71, 0x135, false, true, {0x8028, 0x8009}, {}, 5},
    {"WSTAG430", 1210, 0x135, false, false, {}, {}, -1},
    {"WSTAG435", 950, 0x135, false, false, {}, {}, -1},
    {"WSTAG440", 152, 0x135, false, true, {}, {}, 7},
    {"WSTAG440", 144, 0x135, false, false, {}, {}, -1},
    {"WSTAG445", 1265, 0x135, false, true, {0x4023, 0x7401}, {}, -1},
    {"WSTAG445", 1266, 0x135, false, true, {0x4024, 0x8006}, {}, -1},
    {"WSTAG450", 1279, 0x135, false, true, {0x4031, 0x7401}, {}, -1},
    {"WSTAG450", 1280, 0x135, false, true, {0x4032, 0x8023}, {}, -1},
    {"WSTAG455", 360, 0x135, false, true, {0x4007}, {}, -1},
    {"WSTAG470", 1215, 0x135, false, false, {}, {}, -1},
    {"WSTAG475", 160, 0x135, false, false, {}, {}, -1},
    {"WSTAG475", 180, 0x135, false, true, {0x1A17}, {}, -1},
    {"WSTAG475", 181, 0x135, false, false, {}, {}, -1},
    {"WSTAG475", 190, 0x135, false, false, {}, {}, -1},
    {"WSTAG475", 200, 0x135, false, false, {}, {}, -1},
    {"WSTAG475", 230, 0x135, false, true, {0x800D}, {}, 10},
    {"WSTAG480", 170, 0x135, false, true, {0x4000, 0x7400}, {}, -1},
    {"WSTAG480", 171, 0x135, false, true, {}, {}, 8},
    {"WSTAG480", 240, 0x135, false, false, {}, {}, -1},
    {"WSTAG326", 1281, 0x127, false, true, {0x4076, 0x7400}, {}, -1},
    {"WSTAG326", 1282, 0x127, false, true, {0x4077, 0x802A}, {}, -1},
    {"WSTAG331", 920, 0x127, false, true, {0x405C}, {}, -1},
    {"WSTAG331", 970, 0x127, false, true, {0x406A}, {}, -1},
    {"WSTAG351", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG361", 1205, 0x127, false, false, {}, {}, -1},
    {"WSTAG366", 720, 0x127, false, true, {0x401D, 0x818C}, {}, -1},
    {"WSTAG376", 1283, 0x127, false, true, {0x4078, 0x7401}, {}, -1},
    {"WSTAG376", 1284, 0x127, false, true, {0x4079, 0x8AF2}, {}, -1},
    {"WSTAG376", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG386", 1436, 0x127, false, false, {}, {}, -1},
    {"WSTAG386", 1438, 0x127, false, false, {}, {}, -1},
    {"WSTAG386", 1440, 0x127, false, false, {}, {}, -1},
    {"WSTAG386", 1442, 0x127, false, false, {}, {}, -1},
    {"WSTAG386", 1444, 0x127, false, false, {}, {}, -1},
    {"WSTAG386", 1446, 0x127, false, false, {}, {}, -1},
    {"WSTAG401", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG406", 1285, 0x135, false, true, {0x407A, 0x7400}, {}, -1},
    {"WSTAG406", 1286, 0x135, false, true, {0x407B, 0x8AF5}, {}, -1},
    {"WSTAG421", 740, 0x135, false, true, {0x40A3, 0x7400}, {}, -1},
    {"WSTAG421", 741, 0x135, false, true, {0x8016, 0x40A7}, {}, -1},
    {"WSTAG421", 743, 0x135, false, true, {}, {}, 28},
    {"WSTAG431", 1211, 0x135, false, false, {}, {}, -1},
    {"WSTAG471", 1461, 0x135, false, true, {0x7C18}, {}, -1},
    {"WSTAG485", 1530, 0x135, false, true, {0x1C51}, {}, -1},
    {"WSTAG486", 745, 0x135, false, true, {0x40A8}, {}, -1},
    {"WSTAG490", 1267, 0x135, false, true, {0x4025, 0x7400}, {}, -1},
    {"WSTAG490", 1268, 0x135, false, true, {0x4026, 0x8022}, {}, -1},
    {"WSTAG490", 1277, 0x135, false, true, {0x402F, 0x7401}, {}, -1},
    {"WSTAG490", 1278, 0x135, false, true, {0x4030, 0x818B}, {}, -1},
    {"WSTAG500", 270, 0x13C, false, false, {}, {}, -1},
    {"WSTAG500", 250, 0x13C, false, true, {0x400A, 0x1A32}, {}, -1},
    {"WSTAG505", 1220, 0x13C, false, false, {}, {}, -1},
    {"WSTAG506", 1221, 0x13C, false, false, {}, {}, -1},
    {"WSTAG520", 260, 0x13C, false, true, {0x4002, 0x7400}, {}, -1},
    {"WSTAG520", 261, 0x13C, false, true, {0x800A}, {}, 11},
    {"WSTAG520", 695, 0x13C, false, true, {}, {}, 26},
    {"WSTAG521", 750, 0x13C, false, true, {0x4052, 0x7400}, {}, -1},
    {"WSTAG521", 751, 0x13C, false, true, {0x8017}, {}, 29},
    {"WSTAG525", 550, 0x13C, false, true, {0x4003}, {}, -1},
    {"WSTAG525", 1273, 0x13C, false, true, {0x402B, 0x7400}, {}, -1},
    {"WSTAG525", 1274, 0x13C, false, true, {0x402C, 0x8013}, {}, -1},
    {"WSTAG530", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG531", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG535", 1262, 0x13C, false, true, {0x4055, 0x7400}, {}, -1},
    {"WSTAG535", 1263, 0x13C, false, true, {0x4056, 0x8666}, {}, -1},
    {"WSTAG535", 9000, 0, true, false, {}, {}, -1},
    {"WSTAG537", 700, 0x13C, false, true, {0x400B}, {}, -1},
    {"WSTAG537", 1455, 0x13C, false, true, {0x40CB, 0x7400}, {}, -1},
    {"WSTAG537", 1456, 0x13C, false, true, {0x40CC, 0x8666}, {}, -1},
    {"WSTAG538", 1287, 0x13C, false, true, {0x407C, 0x7400}, {}, -1},
    {"WSTAG538", 1288, 0x13C, false, true, {0x407D, 0x8B00}, {}, -1},
    {"WSTAG538", 9000, 0, true, false, {}, {}, -1},
};

// The bank and music that the overrides switch to. They follow the same rule as the rows: 31 * 4 =
// 0x7C, hence 0x607C0000.
enum : int32_t { LATE_BANK = 31, LATE_MUSIC = 0x607C0000 };

class PairedAreas : public ::testing::Test {
protected:
    // The mode is set after the power-on so that the tests start from mode 0 whatever the power-on
    // leaves there. Fixtures that add state of their own must call this first and build on top of
    // it.
    void SetUp() override {
        field_power_on();
        gamestate_data.game_mode = 0;
    }
    // Powers the field on again so that flags, modes and tasks of one test do not carry over into
    // the next test of the program.
    void TearDown() override { field_power_on(); }
};

// The file number is checked twice, once through the loaded stage script and once through the
// registry's row for the map, so the two sources cannot drift apart unnoticed.
TEST_F(PairedAreas, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    for (const init_row& r : init_table) {
        expect_stage_script_of_map(r.overlay, r.file, r.map);
        const wstag_map_row* row = wstag_registry_find(r.map, 0);
        // The row is dereferenced on the next line, so a map missing from the registry has to stop
        // the test here.
        ASSERT_NE(row, nullptr) << r.overlay;
        EXPECT_EQ(row->file, r.file) << r.overlay;
    }
}

// Compares the complete result of an init with its row, in mode 0 and without flags. The same
// expectation serves languages 0 and 4, so nothing in it, the text base included, may depend on
// the language.
TEST_F(PairedAreas, EachInitWritesItsRowForEveryLanguage) {
    for (const init_row& r : init_table) {
        for (int32_t language : {0, 4}) {
            // Override B plays bank 31 in mode 0 too.
            const bool late = r.music_override == 'B';
            // The aggregate takes the plain numbers in order; the fields that need a choice or a
            // copy are filled in one at a time below.
            stage_init_expectation want{r.places, r.tiles, r.sprites, r.texture, r.text_base, r.x, r.y, 0};
            memcpy(want.tint, r.tint, 4); // a tint only where the row gives one
            want.sound_checked = true;
            want.sound_bank = late ? LATE_BANK : r.bank;
            want.music = late ? LATE_MUSIC : r.music;
            // Mode 0 lies in the range where an overlay with two tables uses its second, hence
            // index 1 for WSTAG530. The switch to the other table has its own test.
            want.map_objects = r.two_map_objects ? stage_script_map_object_sets[1] : stage_script_map_objects; // mode 0
            // A row without actors or encounters expects a null pointer, so an init that left a
            // stale pointer behind would fail here.
            want.actors = r.actors ? stage_script_actors : nullptr;
            want.encounter_areas = r.encounters ? stage_script_encounters : nullptr; // the first set in mode 0
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay, language, want);
            // Only the presence of the list is compared here; its contents are walked in
            // EventsAreListedInOrderWithTheirTextFiles.
            EXPECT_EQ(field_stage_info.events != nullptr, r.events) << r.overlay << " language " << language;
        }
    }
}

// A game mode, flag 0x1A0A, and whether bank 31 plays.
struct music_case {
    // The three values form one step of an override check: the mode and flag are put in place
    // before the stage is entered, and late is what the init must then choose.
    int32_t game_mode;
    bool flag_1a0a;
    bool late;
};

// Gives the cases for one override letter, chosen on both sides of each edge so that a range that
// is one mode too wide or too narrow fails.
std::vector<music_case> music_cases(char override_kind) {
    switch (override_kind) {
    // Bank 31 plays in modes 39 and 40. Modes 38 and 41 are the neighbours that must not switch,
    // and 21 lies in the extra range that C has and A has not.
    case 'A': return {{38, false, false}, {39, false, true}, {40, false, true}, {41, false, false}, {21, false, false}};
    case 'C':
        // C has two ranges, 20 to 23 and 39 to 40, and each is tried at its first and last mode
        // and at the mode just outside either end.
        return {{19, false, false}, {20, false, true}, {23, false, true}, {24, false, false},
                {38, false, false}, {39, false, true}, {40, false, true}, {41, false, false}};
    // B works the other way round: bank 31 is the rule, and the row's own bank plays just when
    // mode 38 and flag 0x1A0A come together. Mode 38 without the flag and modes 37 and 39 with it
    // show that both conditions are needed.
    case 'B': return {{38, true, false}, {38, false, true}, {37, true, true}, {39, true, true}, {0, false, true}};
    // These cases would switch under one of the letters: mode 20 under C, 39 under A, 38 without
    // the flag under B. A row marked '-' must keep its own bank in each.
    default: return {{0, false, false}, {20, false, false}, {38, false, false}, {39, false, false}, {40, true, false}};
    }
}

// The choice is made while the stage is entered, so each case enters it afresh with its mode and
// flag already set instead of changing them afterwards.
TEST_F(PairedAreas, EachMusicOverrideAtItsModeBoundaries) {
    for (const init_row& r : init_table) {
        for (const music_case& c : music_cases(r.music_override)) {
            SCOPED_TRACE(std::string(r.overlay) + " override " + r.music_override + " mode " +
                         std::to_string(c.game_mode) + (c.flag_1a0a ? " with 0x1A0A" : ""));
            // The two arms need the same type, so the empty one is spelled out as a vector as
            // well.
            ASSERT_NE(stage_script_enter_with_flags(r.overlay, c.game_mode, c.flag_1a0a ? std::vector<int32_t>{0x1A0A} : std::vector<int32_t>{}),
                      nullptr);
            EXPECT_EQ(field_stage_info.sound_bank, c.late ? LATE_BANK : r.bank);
            EXPECT_EQ(field_stage_info.music, c.late ? LATE_MUSIC : r.music);
        }
    }
}

// The encounter set (0 to 2) each boundary mode of the splits picks.
std::vector<std::pair<int32_t, int32_t>> split_cases(const std::string& splits) {
    // The modes come in pairs around each split: 10 still takes set 0 and 11 takes set 1, then 23
    // takes set 1 and 24 takes set 2. Modes 0 and 45 stand for the far ends.
    if (splits == "10/23") return {{0, 0}, {10, 0}, {11, 1}, {23, 1}, {24, 2}, {45, 2}};
    if (splits == "9/23") return {{0, 0}, {9, 0}, {10, 1}, {23, 1}, {24, 2}, {45, 2}};
    if (splits == "13") return {{0, 0}, {13, 0}, {14, 1}, {45, 1}};
    if (splits == "10") return {{0, 0}, {10, 0}, {11, 1}, {45, 1}};
    if (splits == "23") return {{0, 0}, {23, 0}, {24, 1}, {45, 1}};
    // A row without splits is tried at modes where other rows change sets, 11, 14 and 24 among
    // them, and has to stay with set 0 throughout.
    return {{0, 0}, {10, 0}, {11, 0}, {14, 0}, {24, 0}, {45, 0}};
}

TEST_F(PairedAreas, EachEncounterSplitAtItsModeBoundaries) {
    for (const init_row& r : init_table) {
        // Rows without encounters have a null table, which the init test covers; there is no set
        // to pick among.
        if (!r.encounters) continue;
        for (auto [mode, set] : split_cases(r.splits)) {
            SCOPED_TRACE(std::string(r.overlay) + " splits " + r.splits + " mode " + std::to_string(mode));
            ASSERT_NE(stage_script_enter_with_flags(r.overlay, mode), nullptr);
            // The pointers are compared, not the contents, so two sets that held equal areas would
            // still be told apart.
            EXPECT_EQ(field_stage_info.encounter_areas, stage_script_encounter_sets[set]);
        }
    }
}

// Mode 25 is the last with table 1 and mode 26 the first with table 0. The higher index therefore
// belongs to the earlier modes, the reverse of the encounter sets.
TEST_F(PairedAreas, WSTAG530PicksItsSecondMapObjectTableUpToMode25) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {25, 1}, {26, 0}, {45, 0}};
    for (auto [mode, table] : cases) {
        ASSERT_NE(stage_script_enter_with_flags("WSTAG530", mode), nullptr);
        EXPECT_EQ(field_stage_info.map_objects, stage_script_map_object_sets[table]) << "mode " << mode;
        EXPECT_EQ(field_stage_info.sound_bank, 17) << "the music stays";
    }
    ASSERT_NE(stage_script_enter_with_flags("WSTAG531", 0), nullptr);
    EXPECT_EQ(field_stage_info.map_objects, stage_script_map_objects) << "its counterpart has one table";
}

// Tests the pick helper by itself, without a stage. The list is searched from the front, both
// conditions of a pick have to hold, and the caller's default comes back when no pick does.
TEST_F(PairedAreas, APickListGivesTheValueOfTheFirstPickThatHolds) {
    // The numbers of a mode test are the first and last mode, both included. The third pick leaves
    // its conditions zeroed, which counts as no condition, so it catches whatever the first two
    // let through.
    const wstag_pick picks[] = {
        {{{WSTAG_TEST_MODE, 38, 38}, {WSTAG_TEST_FLAG_SET, 0x1A0A, 0}}, 5},
        {{{WSTAG_TEST_MODE, 20, 23}, {WSTAG_TEST_FLAG_CLEAR, 0x4002, 0}}, 6},
        {{}, 7},
    };
    const struct {
        // Mode 23 with 0x1A0A gives 6: the first pick fails on its mode, and the second does not
        // look at that flag. Mode 23 with 0x4002 gives 7, since the second pick wants that flag
        // clear.
        int32_t game_mode;
        std::vector<int32_t> flags_set;
        int32_t count; // of the picks, the last without conditions
        // With the catch-all left out of the count, mode 38 without its flag matches nothing and
        // the default -1 comes back. A count of 0 gives the default at once.
        int32_t value;
    } cases[] = {
        {38, {0x1A0A}, 3, 5}, {38, {}, 3, 7},     {37, {0x1A0A}, 3, 7}, {20, {}, 3, 6},   {23, {0x1A0A}, 3, 6},
        {23, {0x4002}, 3, 7}, {24, {}, 3, 7},     {19, {}, 3, 7},       {38, {}, 2, -1}, {38, {0x1A0A}, 1, 5},
        {0, {}, 0, -1},
    };
    for (const auto& c : cases) {
        // Mode 38 is tried with the flag and then without it, expecting 5 and then 7, so the flag
        // of one case must be gone before the next begins.
        field_power_on();
        gamestate_data.game_mode = c.game_mode;
        for (int32_t f : c.flags_set) gamestate_flags.gamestate_flag_set(f, 1);
        EXPECT_EQ(wstag_pick_value(picks, c.count, -1), c.value) << "mode " << c.game_mode << ", " << c.count << " picks";
    }
}

// This overlay has both encounter splits and a music override, and mode 39 is past the last split
// and inside the override's range. Both choices must be made in the same entry. The third set has
// index 2.
TEST_F(PairedAreas, WSTAG335InMode39UsesEncounterSet3AndBank31) {
    ASSERT_NE(stage_script_enter_with_flags("WSTAG335", 39), nullptr);
    EXPECT_EQ(field_stage_info.encounter_areas, stage_script_encounter_sets[2]);
    EXPECT_EQ(field_stage_info.sound_bank, LATE_BANK);
    EXPECT_EQ(field_stage_info.music, LATE_MUSIC);
}

// Walks the table that the init stored beside the rows of event_table, comparing position by
// position instead of searching by id, so a wrong order fails as well as a wrong entry.
TEST_F(PairedAreas, EventsAreListedInOrderWithTheirTextFiles) {
    for (const init_row& r : init_table) {
        SCOPED_TRACE(r.overlay);
        ASSERT_NE(stage_script_enter_with_flags(r.overlay, 0), nullptr);
        // Collected in table order, so that index n here is the index in the overlay's own list.
        std::vector<const event_row*> rows;
        for (const event_row& e : event_table)
            if (std::string(e.overlay) == r.overlay) rows.push_back(&e);
        // An overlay without rows must have a null list, not an empty one.
        if (rows.empty()) {
            EXPECT_EQ(field_stage_info.events, nullptr);
            continue;
        }
        ASSERT_NE(field_stage_info.events, nullptr);
        size_t n = 0;
        // The list ends at a record with id -1, and n counts along with it because the text entry
        // depends on the position.
        for (const field_event_record* e = field_stage_info.events; e->id != -1; e++, n++) {
            // Guards rows[n] on the lines below: a list longer than the expected rows stops here
            // instead of reading past the vector.
            ASSERT_LT(n, rows.size());
            EXPECT_EQ(e->id, rows[n]->id);
            if (rows[n]->constructed) {
                // Such an event builds its task through its constructor, so it names neither text
                // nor a completion, and the loop moves on before the checks for text events.
                EXPECT_EQ(e->constructor, (field_event_constructor)field_battle_five) << "the field's battle of entry 5";
                EXPECT_EQ(e->text_entry, 0u);
                EXPECT_EQ(e->completion, nullptr);
                continue;
            }
            EXPECT_EQ(e->constructor, nullptr);
            // The index is added after the file and the base entry have been joined. WSTAG400's
            // event 1302 is third in its list, so n is 2 and its entry is the base entry of file
            // 0x135 plus 2.
            EXPECT_EQ(e->text_entry, ((uint32_t)rows[n]->text_file << 16 | STAGE_SCRIPT_TEXT_ENTRY) + n);
            EXPECT_EQ(e->completion != nullptr, rows[n]->has_handler);
        }
        // Catches the opposite error to the check inside the loop: a list that ends too early
        // would otherwise pass with the remaining rows never compared.
        EXPECT_EQ(n, rows.size());
    }
}

// Each handler runs apart from its event and its calls are compared with a list built from the
// row, so an extra or missing flag call shows up as well as a wrong flag number.
TEST_F(PairedAreas, EachCompletionSetsAndClearsItsFlagsAndStoresItsMode) {
    for (const event_row& row : event_table) {
        // An event without a completion has nothing to run; that its pointer is null was checked
        // with the lists.
        if (!row.has_handler) continue;
        SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(row.id));
        std::vector<fake_field_call> calls;
        // The last value of each call tells the two kinds apart, 1 for a set and 0 for a clear.
        // WSTAG400's event 1507 has an empty first list and so expects five calls with 0.
        for (int32_t f : row.sets) calls.push_back({"gamestate_flag_set", f, 1});
        for (int32_t f : row.clears) calls.push_back({"gamestate_flag_set", f, 0});
        expect_stage_completion(row.overlay, row.id, calls, row.game_mode, row.clears);
    }
}

// Runs the stage task's first frame: the id of the event started into the place, 0 when the
// place holds no event.
int32_t event_in(task_object* stage, int32_t place) {
    // This moves the stage on by a frame, so a caller that has already run the task gets a second
    // one. That does no harm once the decision is made, because the place keeps its event and
    // nothing new is started.
    stage_task(stage, stage->work);
    EXPECT_EQ(stage->state, 1) << "decided once";
    // The index is checked first, since an overlay may have fewer places than the one asked for;
    // in that case the result is 0, as for an empty place.
    task_object* t = place < stage->places ? field_place(stage, place) : nullptr;
    // A place may hold an animator or another small task instead. The cast below is valid only for
    // a task that runs field_event_task, so the main function is compared before it.
    if (!t || t->main_fn != field_event_task) return 0;
    return ((field_event*)t)->id;
}

// Event 0: none.
const stage_start_case start_cases[] = {
    {"WSTAG325", 0, {0x4008}, 376, 1},
    {"WSTAG325", 0, {0x4008, 0x4009}, 0, 0},
    {"WSTAG325", 0, {}, 0, 0},
    {"WSTAG375", 0, {0x4053}, 1261, 1},
    {"WSTAG375", 0, {0x4053, 0x4054}, 0, 0},
    {"WSTAG385", 0, {0x402D}, 1276, 0},
    {"WSTAG385", 0, {0x402D, 0x402E}, 0, 0},
    {"WSTAG395", 5, {}, 80, 0},
    {"WSTAG395", 5, {0x1A27}, 80, 0},
    {"WSTAG395", 5, {0x4011, 0x1A27}, 1305, 0},
    {"WSTAG395", 4, {0x1A27}, 1305, 0},
    {"WSTAG395", 5, {0x4011, 0x1A27, 0x1A28}, 0, 0},
    {"WSTAG395", 6, {}, 0, 0},
    {"WSTAG400", 0, {0x1A26}, 1300, 0},
    {"WSTAG400", 0, {0x1A26, 0x1C4B}, 0, 0},
    {"WSTAG400", 0, {}, 0, 0},
    {"WSTAG405", 4, {0x400F}, 61, 0},
    {"WSTAG405", 4, {0x400F, 0x4010}, 0, 0},
    {"WSTAG405", 3, {0x400F}, 0, 0},
    {"WSTAG405", 4, {}, 0, 0},
    {"WSTAG420", 4, {0x4012}, 71, 0},
    {"WSTAG420", 4, {}, 0, 0},
    {"WSTAG420", 5, {0x4012}, 0, 0},
    {"WSTAG440", 6, {}, 152, 0},
    {"WSTAG440", 7, {}, 0, 0},
    {"WSTAG445", 0, {0x4023}, 1266, 0},
    {"WSTAG445", 0, {0x4023, 0x4024}, 0, 0},
    {"WSTAG450", 0, {0x4031}, 1280, 0},
    {"WSTAG450", 0, {0x4031, 0x4032}, 0, 0},
    {"WSTAG455", 14, {0x800E}, 360, 0},
    {"WSTAG455", 14, {}, 0, 0},
    {"WSTAG455", 13, {0x800E}, 0, 0},
    // Rule 1 in mode 8, then rules 2 to 4 in any mode.
    {"WSTAG475", 8, {}, 181, 0},
    {"WSTAG475", 8, {0x1C43}, 180, 0},
    {"WSTAG475", 8, {0x1A17}, 181, 0},
    {"WSTAG475", 8, {0x1A17, 0x1C43}, 190, 0},
    {"WSTAG475", 8, {0x1A17, 0x1C43, 0x1A19}, 200, 0},
    {"WSTAG475", 8, {0x1A17, 0x1C43, 0x1A19, 0x8015}, 0, 0},
    {"WSTAG475", 0, {0x1A17}, 190, 0},
    {"WSTAG475", 0, {0x1A17, 0x1A19}, 200, 0},
    {"WSTAG475", 9, {0x8015}, 230, 0},
    {"WSTAG475", 9, {0x1A17, 0x8015}, 190, 0},
    {"WSTAG475", 10, {0x8015}, 0, 0},
    {"WSTAG475", 0, {}, 0, 0},
    {"WSTAG480", 7, {0x4000}, 171, 0},
    {"WSTAG480", 7, {}, 0, 0},
    {"WSTAG480", 8, {0x4000}, 0, 0},
    {"WSTAG326", 0, {0x4076}, 1282, 1},
    {"WSTAG326", 0, {0x4076, 0x4077}, 0, 0},
    {"WSTAG376", 0, {0x4078}, 1284, 0},
    {"WSTAG376", 0, {0x4078, 0x4079}, 0, 0},
    {"WSTAG406", 0, {0x407A}, 1286, 1},
    {"WSTAG406", 0, {0x407A, 0x407B}, 0, 0},
    {"WSTAG421", 27, {0x40A3, 0x40A7}, 743, 0},
    {"WSTAG421", 27, {0x40A3}, 741, 0},
    {"WSTAG421", 27, {0x40A7}, 743, 0},
    {"WSTAG421", 27, {}, 0, 0},
    {"WSTAG421", 26, {0x40A3, 0x40A7}, 0, 0},
    {"WSTAG421", 28, {0x40A3}, 0, 0},
    {"WSTAG490", 0, {0x4025}, 1268, 0},
    {"WSTAG490", 0, {0x4025, 0x402F}, 1268, 0},
    {"WSTAG490", 0, {0x4025, 0x4026, 0x402F}, 1278, 0},
    {"WSTAG490", 0, {0x402F, 0x4030}, 0, 0},
    {"WSTAG490", 0, {0x4025, 0x4026}, 0, 0},
    {"WSTAG520", 10, {0x4002}, 261, 0},
    {"WSTAG520", 10, {}, 0, 0},
    {"WSTAG520", 11, {0x4002}, 0, 0},
    {"WSTAG521", 28, {0x4052}, 751, 0},
    {"WSTAG521", 28, {}, 0, 0},
    {"WSTAG521", 29, {0x4052}, 0, 0},
    {"WSTAG525", 0, {0x402B}, 1274, 0},
    {"WSTAG525", 0, {0x402B, 0x402C}, 0, 0},
    {"WSTAG535", 0, {0x4055}, 1263, 0},
    {"WSTAG535", 0, {0x4055, 0x4056}, 0, 0},
    {"WSTAG537", 0, {0x40CB}, 1456, 0},
    {"WSTAG537", 0, {0x40CB, 0x40CC}, 0, 0},
    {"WSTAG538", 0, {0x407C}, 1288, 0},
    {"WSTAG538", 0, {0x407C, 0x407D}, 0, 0},
};

// Each case enters the stage anew, because the decision falls on the first frame and is not
// repeated. Where two rules could apply the earlier one wins: WSTAG490 with 0x4025 and 0x402F
// starts 1268, and reaches 1278 once 0x4026 is set too.
TEST_F(PairedAreas, EachStageTaskStartsItsEventIntoItsPlaceOnItsFirstFrame) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        task_object* stage = stage_script_enter_with_flags(c.overlay, c.game_mode, c.flags_set);
        ASSERT_NE(stage, nullptr);
        // With no event expected, looking into one place would not be enough, so the other branch
        // asks whether any place of the stage holds one.
        if (c.event) {
            EXPECT_EQ(event_in(stage, c.place), c.event);
        } else {
            stage_task(stage, stage->work);
            EXPECT_FALSE(stage_script_any_event(stage));
        }
        // Emptying the places by hand makes the second frame tell something: an event found
        // afterwards can only be a newly started one, not the one left from the first frame. The
        // conditions still hold, so a stage task that decided again would be caught.
        for (int32_t p = 0; p < stage->places; p++) field_place(stage, p) = nullptr;
        stage_task(stage, stage->work);
        EXPECT_FALSE(stage_script_any_event(stage)) << "nothing on the next frame";
    }
}

// Covers the overlays that start_cases does not mention, so that an event listed by an overlay but
// started from elsewhere is not started by its stage task by mistake.
TEST_F(PairedAreas, OverlaysWithoutRulesStartNothing) {
    for (const init_row& r : init_table) {
        bool ruled = false;
        // The names are compared as text, because equal literals from two tables need not share an
        // address.
        for (const stage_start_case& c : start_cases) ruled |= std::string(c.overlay) == r.overlay;
        if (ruled) continue;
        for (int32_t mode : {0, 4, 8, 14, 27, 38}) {
            // Modes and flags that start events in other overlays are given at once: 0x4008 starts
            // one in WSTAG325, 0x4053 in WSTAG375, and 0x800E together with mode 14 in WSTAG455.
            task_object* stage = stage_script_enter_with_flags(r.overlay, mode, {0x4002, 0x4008, 0x4053, 0x1A17, 0x800E});
            ASSERT_NE(stage, nullptr);
            stage_task(stage, stage->work);
            EXPECT_FALSE(stage_script_any_event(stage)) << r.overlay << " mode " << mode;
        }
    }
}

// Visible is the first field of a piece and type the second, the reverse of the parameters here.
// The third field is 1 and the rest are 0, so the image, mode and palette row that the tests read
// start from zero.
map_piece piece(uint8_t type, uint8_t visible = 0) { return {visible, type, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// A stage task entered with these map pieces in place of the data's, after its init.
class PairedAreasPieces : public PairedAreas {
protected:
    // The table must be replaced after entering, because the init stores the data's own pieces,
    // and before the stage task runs, because its first frame may already change pieces. The field
    // keeps a bare pointer, so the bytes live in the fixture.
    task_object* enter_with(const char* overlay, int32_t game_mode, const std::vector<map_piece>& pieces,
                            const std::vector<int32_t>& flags_set = {}) {
        task_object* stage = stage_script_enter_with_flags(overlay, game_mode, flags_set);
        pieces_ = map_pieces_build(pieces);
        field_stage_info.map_sprites = pieces_.data();
        return stage;
    }
    // Gives write access to the bytes the game code sees, so a test can preset a piece and read
    // back what a task did to it. A pointer taken from here is stale after the next enter_with,
    // which rebuilds the vector.
    map_piece* pieces() { return (map_piece*)pieces_.data(); }
    // One frame of that many ticks of the task alone.
    void run(task_object* task, int32_t ticks = 1) {
        // The tick count is written on each call, so a run with six ticks does not affect the next
        // plain run, which is back at one.
        gfx_module.frame_ticks = ticks;
        heap_objects.task_run(task);
    }

private:
    // Owns the piece table that field_stage_info points to; it has to outlive the tasks run in the
    // test.
    std::vector<uint8_t> pieces_;
};

// The pieces start visible, so a 1 at modes 0 and 21 means they were not hidden, and a 0 from mode
// 22 on means the stage task did it. The type-9 piece between them shows that the search goes on
// past other types.
TEST_F(PairedAreasPieces, WSTAG320HidesItsTypeTenPiecesAboveMode21) {
    for (auto [mode, shown] : {std::pair{0, 1}, {21, 1}, {22, 0}, {40, 0}}) {
        task_object* stage = enter_with("WSTAG320", mode, {piece(10, 1), piece(9, 1), piece(10, 1)});
        stage_task(stage, stage->work);
        EXPECT_EQ(pieces()[0].visible, shown) << "mode " << mode;
        EXPECT_EQ(pieces()[2].visible, shown) << "mode " << mode;
        EXPECT_EQ(pieces()[1].visible, 1) << "other types stay";
    }
}

TEST_F(PairedAreasPieces, WSTAG421CopiesFlag1A0AIntoByteFiveOfItsTypeOnePieces) {
    for (int32_t mode : {0, 27}) {
        for (bool set : {true, false}) {
            task_object* stage = enter_with("WSTAG421", mode, {piece(1), piece(2), piece(1)},
                                            set ? std::vector<int32_t>{0x1A0A} : std::vector<int32_t>{});
            // The bytes begin at the opposite of the value expected, so a task that wrote nothing
            // would fail in both directions: 0 has to become 1 with the flag set, and 1 has to
            // become 0 without it.
            pieces()[0].mode = pieces()[2].mode = set ? 0 : 1;
            pieces()[1].mode = 7;
            stage_task(stage, stage->work);
            EXPECT_EQ(pieces()[0].mode, set ? 1 : 0) << "mode " << mode;
            EXPECT_EQ(pieces()[2].mode, set ? 1 : 0) << "mode " << mode;
            EXPECT_EQ(pieces()[1].mode, 7) << "other types stay";
            // Flag 0x1A0A alone does not meet the start rules even in mode 27, where 0x40A3 or
            // 0x40A7 would.
            EXPECT_FALSE(stage_script_any_event(stage)) << "no event without its flags";
        }
    }
}

TEST_F(PairedAreasPieces, WSTAG376sEmptyPieceTableShowsNoPieces) {
    // One record of zero bytes, which the piece search takes as the end of the table.
    const uint8_t empty[MAP_PIECE_BYTES] = {};
    const wstag_desc* d = stage_script_load("WSTAG376");
    ASSERT_NE(d, nullptr);
    // Unlike enter_with, this changes the overlay's data before the stage is entered, so the
    // pointer has to travel through the init to arrive in the field's record.
    d->data->map_sprites = empty;
    // Wipes what earlier entries left, so that the pointer checked below can only come from this
    // one.
    memset(&field_stage_info, 0, sizeof field_stage_info);
    stage_entry(field_owner_new(1));
    EXPECT_EQ(field_stage_info.map_sprites, empty) << "the table is set, and empty";
    int32_t seen = 0;
    // A piece's type is one byte, so this loop tries each possible value. Type 0 matters most: the
    // zeroed record must not be counted as a piece of that type.
    for (int32_t type = 0; type < 256; type++) wstag_pieces_of_type(type, [&](map_piece*) { seen++; });
    EXPECT_EQ(seen, 0);
}

// Each entry is an image and the ticks it lasts: 30 for two ticks and 31 for one, after which the
// list starts again. One round is three ticks.
const frame_list_entry image_list[] = {{30, 2}, {31, 1}, {FRAME_LIST_END, 0}};

// The animator does not depend on the event: both flags are set, so the rule for event 61 no
// longer holds, and yet place 1 gets its task.
TEST_F(PairedAreasPieces, WSTAG405InMode4WithItsEventDoneStartsNoEventButTheImageAnimatorRuns) {
    task_object* stage = enter_with("WSTAG405", 4, {piece(1), piece(2, 1), piece(1)}, {0x400F, 0x4010});
    // The list is swapped for a short one before the animator first runs, so the images below can
    // be counted by hand.
    wstag_current()->data->frame_lists[WSTAG_LIST_PIECE_IMAGES] = image_list;
    stage_task(stage, stage->work);
    EXPECT_FALSE(stage_script_any_event(stage));
    task_object* animator = field_place(stage, 1);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->main_fn, wstag405_image_task);
    // The first run only gets the animator going; the images compared start with the run after it.
    run(animator);
    std::vector<std::pair<int32_t, int32_t>> seen;
    // Two type-1 pieces and one tick a run make six moves in three runs, which is two rounds of
    // the three-tick list. That is long enough to see the wrap fall between the two pieces of one
    // run.
    for (int32_t n = 0; n < 3; n++) {
        run(animator);
        seen.push_back({pieces()[0].frame, pieces()[2].frame});
    }
    // One stepper, moved on once for each type-1 piece: 30 (1 left), 31, then 30 and 30 again.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{30, 31}, {30, 30}, {31, 30}}));
    EXPECT_EQ(pieces()[1].frame, 0) << "other types stay";
}

// What the heap hands out, in order.
std::vector<void*> allocated;
// The allocator in use before the recording began. It has to be filled in before the hook is
// installed, since the hook forwards to it, and it serves to put things back afterwards.
void* (*heap_alloc_before)(uint32_t, int32_t);
// Stands in for heap_alloc as a plain function pointer, which cannot carry state; the list and the
// saved allocator are therefore globals. Callers get the real block, so the code under test
// behaves as usual.
void* recording_alloc(uint32_t size, int32_t tag) {
    void* p = heap_alloc_before(size, tag);
    allocated.push_back(p);
    return p;
}

// WSTAG405 starts its event into place 0 first, then the image animator into place 1; WSTAG406
// the animator first.
TEST_F(PairedAreasPieces, WSTAG405StartsItsEventBeforeItsImageAnimator) {
    // The order in which the tasks are created cannot be seen in the places, which look the same
    // either way. The test therefore records allocations and looks up which of the two task blocks
    // came first.
    const struct {
        const char* overlay;
        int32_t mode;
        std::vector<int32_t> flags;
        int32_t event_place, animator_place;
        bool event_first;
    } cases[] = {{"WSTAG405", 4, {0x400F}, 0, 1, true}, {"WSTAG406", 0, {0x407A}, 1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        task_object* stage = enter_with(c.overlay, c.mode, {piece(1)}, c.flags);
        // Cleared after entering, so the blocks that the entry itself allocated are not in the
        // list.
        allocated.clear();
        heap_alloc_before = heap_funcs.heap_alloc;
        heap_funcs.heap_alloc = recording_alloc;
        stage_task(stage, stage->work);
        // Restored before the checks, because a failing ASSERT leaves the function and would
        // otherwise leave the recording hook installed for later tests.
        heap_funcs.heap_alloc = heap_alloc_before;
        task_object* event = field_place(stage, c.event_place);
        task_object* animator = field_place(stage, c.animator_place);
        ASSERT_NE(event, nullptr);
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(animator->main_fn, wstag405_image_task);
        const auto event_at = std::find(allocated.begin(), allocated.end(), (void*)event);
        const auto animator_at = std::find(allocated.begin(), allocated.end(), (void*)animator);
        // Both tasks have to be in the record; with one missing, the comparison of positions below
        // would compare against the end and could pass by chance.
        ASSERT_NE(event_at, allocated.end());
        ASSERT_NE(animator_at, allocated.end());
        // These are positions in the record, so smaller means allocated earlier; the addresses of
        // the blocks play no part.
        EXPECT_EQ(event_at < animator_at, c.event_first);
    }
}

// The places are swapped against WSTAG405: here the animator has place 0 and the event place 1.
TEST_F(PairedAreasPieces, WSTAG406CreatesItsImageAnimatorInPlaceZero) {
    task_object* stage = enter_with("WSTAG406", 0, {piece(1)}, {0x407A});
    stage_task(stage, stage->work);
    ASSERT_NE(field_place(stage, 0), nullptr);
    EXPECT_EQ(field_place(stage, 0)->main_fn, wstag405_image_task);
    // event_in runs the stage task a second time. The event started by the first run is still in
    // place 1 and the rules are not looked at again, so its id can be read from there.
    EXPECT_EQ(event_in(stage, 1), 1286);
}

// The object owns two sets of piece types, 1 and 2 against 3 and 4, and shows one while hiding the
// other. Type 5 belongs to neither and keeps its value throughout.
TEST_F(PairedAreasPieces, TheSwitchObjectShowsTheSecondSetFromTheRunAfterCommand858) {
    for (const char* overlay : {"WSTAG325", "WSTAG326"}) {
        for (int32_t id : {833, 834}) {
            SCOPED_TRACE(std::string(overlay) + " object " + std::to_string(id));
            // The starting values are the reverse of the first set, so the object has to change
            // all four pieces before the first comparison holds.
            enter_with(overlay, 0, {piece(1), piece(2), piece(3, 1), piece(4, 1), piece(5, 1)});
            const wstag_desc* d = wstag_current();
            // The routines are found by a name built from the object's id, for example "object 833
            // constructor". The result carries no signature, so the cast has to match the
            // routine's real one.
            auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(d, ("object " + std::to_string(id) + " constructor").c_str());
            auto command = (void (*)(task_object*, int32_t, int32_t))wstag_routine_of(d, ("object " + std::to_string(id) + " command").c_str());
            ASSERT_NE(constructor, nullptr);
            ASSERT_NE(command, nullptr);
            task_object* t = constructor(id);
            EXPECT_EQ(t->cls, id);
            auto shown = [&] {
                std::vector<int32_t> v;
                for (int32_t i = 0; i < 5; i++) v.push_back(pieces()[i].visible);
                return v;
            };
            run(t);
            // Two runs before the first comparison: the pieces are checked once the object has
            // left its first run behind.
            run(t);
            EXPECT_EQ(shown(), (std::vector<int32_t>{1, 1, 0, 0, 1}));
            command(t, 857, 0);
            // The null task comes with the very command that would switch, so a routine that
            // reached for some other instance would be noticed in the next run.
            command(nullptr, 858, 0);
            run(t);
            EXPECT_EQ(shown(), (std::vector<int32_t>{1, 1, 0, 0, 1})) << "other commands and a null task do nothing";
            // The command leaves the pieces as they are; the change shows when the task next runs,
            // which is why the same values are expected once more on the next line.
            command(t, 858, 0);
            EXPECT_EQ(shown(), (std::vector<int32_t>{1, 1, 0, 0, 1})) << "from its next run on";
            for (int32_t n = 0; n < 3; n++) {
                run(t);
                EXPECT_EQ(shown(), (std::vector<int32_t>{0, 0, 1, 1, 1})) << "run " << n;
            }
            // Makes a hidden piece visible behind the object's back. It is hidden again after the
            // run, so the object writes its set on each run and not just when it switches; command
            // 857 does not lead back to the first set.
            pieces()[0].visible = 1;
            command(t, 857, 0);
            run(t);
            EXPECT_EQ(shown(), (std::vector<int32_t>{0, 0, 1, 1, 1})) << "it keeps the second set";
        }
    }
}

// Image 5 lasts two ticks and image 6 one. The list has no entry 999, so the value beside the end
// marker is no place to go on from: the object has to finish there.
const frame_list_entry once_list[] = {{5, 2}, {6, 1}, {FRAME_LIST_END, 999}};

// The last type-1 piece starts hidden and the first one visible, so the two can be told apart. The
// object must show, animate and hide the last one and leave the first as it was.
TEST_F(PairedAreasPieces, Object828PlaysItsPieceOnceWithASoundThenHidesItAndEnds) {
    enter_with("WSTAG455", 0, {piece(1, 1), piece(2), piece(1)});
    wstag_current()->data->frame_lists[WSTAG_LIST_PIECE_ONCE] = once_list;
    sound_recorder_install();
    auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(wstag_current(), "object 828 constructor");
    ASSERT_NE(constructor, nullptr);
    task_object* t = constructor(828);
    EXPECT_EQ(t->cls, 828);
    // The first run does not play yet, so the sound and the first image are expected one run
    // later.
    run(t);
    EXPECT_TRUE(recorded_sounds().empty()) << "not before its first frame of state 1";
    std::vector<std::pair<int32_t, int32_t>> seen; // visible, image of the last type-1 piece
    for (int32_t n = 0; n < 3; n++) {
        run(t);
        seen.push_back({pieces()[2].visible, pieces()[2].frame});
        // The recording is compared in full on each of the three runs, so a sound repeated on the
        // second or third would fail.
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{WSTAG_ONCE_SOUND}) << "once, on its first frame";
    }
    // The first run already uses up one of the two ticks of image 5, so 6 follows on the next.
    // After 2 + 1 = 3 ticks the list is over: the piece is hidden, and its image stays at 6.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {1, 6}, {0, 6}}));
    EXPECT_EQ(t->state, TASK_STATE_END);
    EXPECT_EQ(pieces()[0].visible, 1) << "only the last piece of type 1 is bound";
    EXPECT_EQ(pieces()[0].frame, 0);
}

// Without a piece to bind, the object must still come to its end instead of waiting for one. Four
// runs are the starting one and the three ticks of the list.
TEST_F(PairedAreasPieces, Object828OnAMapWithoutATypeOnePieceEndsWithoutWritingOne) {
    enter_with("WSTAG455", 0, {piece(2, 1)});
    wstag_current()->data->frame_lists[WSTAG_LIST_PIECE_ONCE] = once_list;
    task_object* t = wstag455_piece_once_new(828);
    for (int32_t n = 0; n < 4; n++) run(t);
    EXPECT_EQ(t->state, TASK_STATE_END) << "it plays its list through";
    EXPECT_EQ(pieces()[0].visible, 1) << "the other type is left alone";
    EXPECT_EQ(pieces()[0].frame, 0);
}

// The sub-list lists of piece types 1 to 3: type 1 has two sub-lists, type 2 one of two steps,
// type 3 one step that lasts nothing.
const wstag_sub_step type1_a[] = {{10, 2, 1, 0}, {11, 1, 2, 1}};
// A step is an image, its ticks, a palette row and a mark on the last step of the sub-list. This
// one has a single step, so it is the first and the last at once.
const wstag_sub_step type1_b[] = {{20, 1, 3, 1}};
// The null closes the list of sub-lists and sends the stepper back to the first. Without it the
// stepper would read on past the array. A full round is 2 + 1 from the first sub-list and 1 from
// the second, four ticks.
const wstag_sub_step* const type1_list[] = {type1_a, type1_b, nullptr};
// Two steps of one tick each, so the image changes with each move, which makes it visible how
// often the stepper was moved in one run.
const wstag_sub_step type2_a[] = {{30, 1, 4, 0}, {31, 1, 5, 1}};
const wstag_sub_step* const type2_list[] = {type2_a, nullptr};
// Its only step is the last one and has no ticks, so moving on leads straight back to the same
// step without using up any time.
const wstag_sub_step type3_a[] = {{40, 0, 6, 1}};
const wstag_sub_step* const type3_list[] = {type3_a, nullptr};

// Sets up the animator shared by WSTAG480 and WSTAG481 with short lists, and leaves its first run
// to the test, so a test can still change the lists before that.
class SubListAnimator : public PairedAreasPieces {
protected:
    // The place differs by overlay: WSTAG480 keeps the animator in place 1 and WSTAG481, with a
    // single place, in place 0.
    task_object* start(const char* overlay, int32_t place) {
        task_object* stage = enter_with(overlay, 0, {piece(1), piece(2), piece(2), piece(4)});
        wstag_tables& t = *wstag_current()->data;
        // The lists are indexed by piece type less one, so index 0 serves type 1. Type 4 has a
        // piece but gets no list here.
        t.sub_lists[0] = type1_list;
        t.sub_lists[1] = type2_list;
        stage_task(stage, stage->work);
        task_object* a = field_place(stage, place);
        // ASSERT cannot be used in a function that returns a value, so a missing task is reported
        // here and handed back as null; the tests stop on that themselves.
        EXPECT_NE(a, nullptr);
        if (a) {
            EXPECT_EQ(a->main_fn, wstag480_sub_list_task);
        }
        return a;
    }
};

TEST_F(SubListAnimator, ALastStepLeadsToTheNextSubListAndANullSubListWrapsToTheFirst) {
    for (auto [overlay, place] : {std::pair{"WSTAG480", 1}, {"WSTAG481", 0}}) {
        SCOPED_TRACE(overlay);
        task_object* a = start(overlay, place);
        ASSERT_NE(a, nullptr);
        pieces()[3].frame = 99;
        run(a);
        std::vector<std::pair<int32_t, int32_t>> seen; // byte 4 and byte 9 of the type-1 piece
        // At one tick a run, image 10 shows with one tick left, then 11, then 20 from the second
        // sub-list. The null after it leads back to 10, which stays for another run because its
        // two ticks start afresh.
        for (int32_t n = 0; n < 5; n++) {
            run(a);
            seen.push_back({pieces()[0].frame, pieces()[0].palette_row});
        }
        EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{10, 1}, {11, 2}, {20, 3}, {10, 1}, {10, 1}}));
        EXPECT_EQ(pieces()[3].frame, 99) << "a type without its list is left alone";
    }
}

// The stepper belongs to the type and not to the piece. Two pieces of type 2 therefore move it
// twice in a single run and end up showing different steps.
TEST_F(SubListAnimator, EachPieceOfATypeMovesItsStepperOnOnce) {
    task_object* a = start("WSTAG480", 1);
    ASSERT_NE(a, nullptr);
    run(a);
    run(a);
    // Type 2's stepper: step 0 ran out at the first piece (step 1 shown), and at the second step 1
    // was the last of the last sub-list: back to sub-list 0, step 0.
    EXPECT_EQ(pieces()[1].frame, 31);
    // Image and palette row are read from the same step: 31 goes with row 5 and 30 with row 4, so
    // a piece must not get a mixture of two steps.
    EXPECT_EQ(pieces()[1].palette_row, 5);
    EXPECT_EQ(pieces()[2].frame, 30);
    EXPECT_EQ(pieces()[2].palette_row, 4);
}

TEST_F(SubListAnimator, AFrameCountsFourTicksAtMost) {
    task_object* a = start("WSTAG480", 1);
    ASSERT_NE(a, nullptr);
    run(a);
    // A long frame is cut to four ticks. Without that limit the six ticks would be one round of
    // four and two more, which is the whole of image 10, and the piece would show 11.
    run(a, 6);
    // Four ticks go once round type 1's list (2 + 1 + 1) back to its first step; six would have
    // reached the second.
    EXPECT_EQ(pieces()[0].frame, 10);
    EXPECT_EQ(pieces()[0].palette_row, 1);
    // A plain run counts a single tick again. It leaves image 10 in place, so the wrap before it
    // gave the step its full two ticks.
    run(a);
    EXPECT_EQ(pieces()[0].frame, 10) << "with one of its two ticks left";
}

// With no ticks to use up, a loop that skips finished steps would go round this list for ever. The
// animator has to stop, show the step all the same and report the list.
TEST_F(SubListAnimator, ASubListOfZeroDurationsDoesNotHangTheFrame) {
    task_object* a = start("WSTAG480", 1);
    ASSERT_NE(a, nullptr);
    // Replaced after the animator was created but before its first run; image 40 below shows that
    // the lists are read when the task runs.
    wstag_current()->data->sub_lists[0] = type3_list;
    // Only one capture of stderr can be open at a time, so it has to be closed by
    // GetCapturedStderr before another one begins.
    testing::internal::CaptureStderr();
    run(a);
    run(a);
    run(a);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pieces()[0].frame, 40);
    EXPECT_EQ(pieces()[0].palette_row, 6);
    EXPECT_NE(err.find("has no duration"), std::string::npos) << err;
}

// Counts occurrences rather than lines, so a text found twice in one line counts twice. The search
// goes on one character after each match until npos ends it.
size_t lines_with(const std::string& log, const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
}

// A piece type without its list is named once per overlay, however often its stepper runs.
TEST_F(SubListAnimator, ATypeWithoutItsListIsNamedOncePerOverlay) {
    testing::internal::CaptureStderr();
    for (auto [overlay, place] : {std::pair{"WSTAG480", 1}, {"WSTAG481", 0}}) {
        task_object* a = start(overlay, place);
        ASSERT_NE(a, nullptr);
        // Four runs give a message that was repeated on each run the chance to show up four times,
        // where a single one is allowed.
        for (int32_t n = 0; n < 4; n++) run(a);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* overlay : {"WSTAG480", "WSTAG481"})
        for (int32_t type = 1; type <= 5; type++) {
            const std::string line = std::string(overlay) + " has no sub-list list for piece type " +
                                     std::to_string(type) + ": it is treated as empty";
            // Types 1 and 2 have lists and must not be named. Types 3 to 5 are named once each,
            // though only type 4 has a piece: the steppers run whether or not the map has pieces
            // for them. The overlay's name is part of the text, so both overlays count separately.
            EXPECT_EQ(lines_with(err, line), type <= 2 ? 0u : 1u) << line << "\n" << err;
        }
}

// The far sprites: image 0 of the bank drawn at an eighth of the layer's way from (704, 640).
class FarSprites : public PairedAreas {
protected:
    // The base class powers the field on, which would take the layer away again, so the layer has
    // to be created after it.
    void SetUp() override {
        PairedAreas::SetUp();
        layer = stage_script_fixed_map_layer();
    }
    // The stage task of the overlay's map, entered without powering the game on again (which would
    // take the layer away).
    task_object* enter_here(const char* overlay) {
        // Loading must come first, because stage_entry works on the overlay that is loaded. A
        // failed load gives null, which the tests check for.
        if (!stage_script_load(overlay)) return nullptr;
        return stage_entry(field_owner_new(1));
    }
    // Belongs to the fixture; the tests clear its ordering table and read back what was linked
    // into it.
    gfx_layer* layer = nullptr;
};

// The far sprites move an eighth as far as the layer does. Each case puts the layer somewhere,
// runs the task once and compares all 36 sprites, their order included.
TEST_F(FarSprites, EachEntryIsDrawnAtAnEighthOfTheLayersWay) {
    std::vector<wstag_far_sprite> table;
    // The coordinates differ from entry to entry, from (100, 50) to (450, 155), so a sprite that
    // was skipped, doubled or out of order changes the result.
    for (int32_t i = 0; i < 36; i++) table.push_back({100 + 10 * i, 50 + 3 * i});
    task_object* stage = enter_here("WSTAG375");
    ASSERT_NE(stage, nullptr);
    wstag_tables& t = *wstag_current()->data;
    t.far_sprites = table.data();
    // The count is separate from the pointer, as the table has no end marker; both have to be set
    // before the task runs. The table itself lives in this function.
    t.far_sprite_count = (int32_t)table.size();
    // Image 0 of the bank: one 8-bit part 16 x 7 (the height names it), image 1 a 16 x 3 one.
    const std::vector<sprite_part> parts = {{0, 0, 16, 7, 0, 0, 1}, {0, 0, 16, 3, 0, 0, 1}};
    // The second image uses a part of height 3, so a task that drew the wrong image would show in
    // the height compared below.
    const std::vector<sprite_frame> frames = {{0, 0, -1, {{0, 0, 0}}}, {1, 0, -1, {{1, 0, 0}}}};
    std::vector<std::vector<uint8_t>> entries(1);
    entries[0] = sprite_bank_build(parts, frames);
    // The high half of the bank's entry id is the file number, so the shift picks the file to
    // serve. It must be in place before the stage task creates the sprites and they look for their
    // bank.
    battle_file_serve(WSTAG_FAR_BANK >> 16, entry_file(entries));
    stage_task(stage, stage->work);
    task_object* far = field_place(stage, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->main_fn, wstag375_far_sprite_task);
    // Layer positions and the share of the way each gives (arithmetic shifts round down).
    const struct {
        // The offset is (position - start) >> 3. A layer at 719 gives 15 >> 3 = 1, while 703 gives
        // -1 >> 3 = -1 and not 0. At y 300 the way is -340, whose eighth is -42.5, and the shift
        // makes it -43.
        int32_t px, py, dx, dy;
    } cases[] = {{704, 640, 0, 0}, {712, 648, 1, 1}, {719, 655, 1, 1}, {703, 639, -1, -1},
                 {0, 0, -88, -80}, {-8, 1000, -89, 45}, {1200, 300, 62, -43}};
    gfx_module.frame_ticks = 1;
    // A first run outside the cases; what it may have linked is cleared before the first
    // comparison.
    heap_objects.task_run(far);
    for (const auto& c : cases) {
        SCOPED_TRACE("layer at " + std::to_string(c.px) + ", " + std::to_string(c.py));
        stage_script_layer_position[0] = c.px;
        stage_script_layer_position[1] = c.py;
        // The packets of the case before would otherwise still be linked and be counted as drawn
        // in this one.
        layer->clear_ot(layer);
        heap_objects.task_run(far);
        // Linked at the entry's head, the last entry comes first; the sprite takes the layer's
        // position off at drawing. Palette (0, 496): 8-bit rows count from 256 lines above.
        std::vector<stage_drawn_sprite> expected;
        // Walks the table backwards to match the drawing order. For the layer at (712, 648), entry
        // 0 is expected at 100 + 1 - 712 = -611 and 50 + 1 - 648 = -597.
        for (int32_t i = 35; i >= 0; i--)
            expected.push_back({table[(size_t)i].x + c.dx - c.px, table[(size_t)i].y + c.dy - c.py, 16, 7, 0, 240});
        EXPECT_EQ(stage_script_drawn_far_sprites(layer), expected);
    }
}

TEST_F(FarSprites, WithoutItsTableItDrawsNothingAndSaysSoOnce) {
    task_object* stage = enter_here("WSTAG375");
    ASSERT_NE(stage, nullptr);
    // The stage task is not run here: the table is taken away first and the sprite task is then
    // created directly, so it meets the empty table from its first run on.
    wstag_current()->data->far_sprites = nullptr;
    wstag_current()->data->far_sprite_count = 0;
    task_object* far = wstag375_far_sprites_new();
    testing::internal::CaptureStderr();
    for (int32_t n = 0; n < 4; n++) heap_objects.task_run(far);
    const std::string err = testing::internal::GetCapturedStderr();
    // Four runs, one message: the report is made once and not on each frame that finds the table
    // missing.
    EXPECT_EQ(lines_with(err, "WSTAG375 has no far-sprite table: it is treated as empty"), 1u) << err;
    // The check looks at the ordering-table entry the sprites are linked into, which must hold no
    // packets after the runs.
    EXPECT_TRUE(linked_packets(layer->ot_entry(layer, WSTAG_FAR_OT_ENTRY), layer->ot_current(layer), (uint32_t)layer->length).empty());
}

TEST_F(FarSprites, StateTwoDrawsNothing) {
    const wstag_far_sprite table[] = {{10, 20}};
    ASSERT_NE(enter_here("WSTAG375"), nullptr);
    wstag_current()->data->far_sprites = table;
    wstag_current()->data->far_sprite_count = 1;
    // Table and bank are both supplied, so an empty result cannot be blamed on missing data.
    battle_file_serve(WSTAG_FAR_BANK >> 16, entry_file({sprite_bank_build({{0, 0, 16, 7, 0, 0, 1}}, {{0, 0, -1, {{0, 0, 0}}}})}));
    task_object* far = wstag375_far_sprites_new();
    heap_objects.task_run(far);
    far->set_state(far, 2);
    // Whatever the first run linked is cleared after the state is changed, so the entry examined
    // at the end holds only what the run in state 2 added.
    layer->clear_ot(layer);
    heap_objects.task_run(far);
    EXPECT_TRUE(linked_packets(layer->ot_entry(layer, WSTAG_FAR_OT_ENTRY), layer->ot_current(layer), (uint32_t)layer->length).empty());
}

}} // namespace
