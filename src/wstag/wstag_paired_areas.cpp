// The stage scripts of two neighbouring areas: maps 0x21A to 0x245 and their counterparts 0x289
// to 0x2B0 (the maps 0x22D, 0x236, 0x2AE and 0x246 with scripts of their own left out). Their
// inits follow common rules from the map's data file, which a row overrides; several pick their
// encounter areas, map objects or music by game_mode, and a few start small tasks of their own
// on the first frame (wstag_piece_switches, wstag_far_sprites, wstag_piece_lists).
#include <cstdint>
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_encounters.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "src/wstag/wstag_init_row.h"
#include "src/wstag/wstag_piece_lists.h"
#include "src/wstag/wstag_piece_switches.h"

namespace {

// Describes the maps of two areas as constant data and exports them as one group. Each row of
// descs builds an init record through wstag_init_row, whose chained calls override single values,
// and adds rules, a slice of all_events, routines and items. Rules test the game mode and flags to
// choose an event; a completed event sets flags or a new mode, which opens the way to the next
// one, sometimes on another map. Picks choose a numbered encounter or object set by mode, with
// MODE_LOWEST as the open lower end of a range. A few maps run a function from first_frames.
enum : int32_t { MODE_LOWEST = INT32_MIN };

// Bank 31 in modes 20 to 23 and in 39 and 40.
constexpr wstag_choice MUSIC_C = wstag_music_also_in(20, 23);

// The encounter sets by game mode: the first up to the first split, the second up to the second,
// the last above.
constexpr wstag_pick SPLITS_10_23[] = {
    {{{WSTAG_TEST_MODE, MODE_LOWEST, 10}}, 0}, {{{WSTAG_TEST_MODE, 11, 23}}, 1}, {{}, 2}};
// Differs from the table above only at mode 10, where SPLITS_10_23 gives set 0 and this one gives
// set 1. Mode 9 gives 0, modes 10 to 23 give 1, and from 24 on the last row applies, which has no
// test. Only WSTAG480 uses it, with encounter_sets<3>() to match the three indexes.
constexpr wstag_pick SPLITS_9_23[] = {
    {{{WSTAG_TEST_MODE, MODE_LOWEST, 9}}, 0}, {{{WSTAG_TEST_MODE, 10, 23}}, 1}, {{}, 2}};
// Mode 10 gives set 0 and mode 11 gives set 1. MODE_LOWEST leaves the range open downwards, so any
// lower mode also gives 0. The row without a test has to stay last, since it accepts any mode.
constexpr wstag_pick SPLIT_10[] = {{{{WSTAG_TEST_MODE, MODE_LOWEST, 10}}, 0}, {{}, 1}};
// Gives set 0 through mode 13 and set 1 from 14 on. WSTAG370, WSTAG375 and WSTAG400 use it, and
// each asks for encounter_sets<2>() because the indexes named here are 0 and 1.
constexpr wstag_pick SPLIT_13[] = {{{{WSTAG_TEST_MODE, MODE_LOWEST, 13}}, 0}, {{}, 1}};
// The split for WSTAG445 and WSTAG450: mode 23 still gives set 0, and mode 24 gives set 1.
constexpr wstag_pick SPLIT_23[] = {{{{WSTAG_TEST_MODE, MODE_LOWEST, 23}}, 0}, {{}, 1}};
// WSTAG530's map objects: the second table up to mode 25, the first from 26 on.
constexpr wstag_pick OBJECTS_25_26[] = {{{{WSTAG_TEST_MODE, MODE_LOWEST, 25}}, 1}, {{}, 0}};

// The tables stand in the order of descs, where each row takes the address of its own. The first
// 31, up to wstag480_tables, have their counterparts in the next 31, in the same order and with
// numbers one higher: wstag315 goes with wstag316, wstag480 with wstag481.
GAME_DATA(wstag315) wstag_tables wstag315_tables;
GAME_DATA(wstag320) wstag_tables wstag320_tables;
GAME_DATA(wstag325) wstag_tables wstag325_tables;
GAME_DATA(wstag330) wstag_tables wstag330_tables;
GAME_DATA(wstag335) wstag_tables wstag335_tables;
GAME_DATA(wstag340) wstag_tables wstag340_tables;
GAME_DATA(wstag345) wstag_tables wstag345_tables;
GAME_DATA(wstag350) wstag_tables wstag350_tables;
GAME_DATA(wstag355) wstag_tables wstag355_tables;
GAME_DATA(wstag360) wstag_tables wstag360_tables;
GAME_DATA(wstag365) wstag_tables wstag365_tables;
GAME_DATA(wstag370) wstag_tables wstag370_tables;
GAME_DATA(wstag375) wstag_tables wstag375_tables;
GAME_DATA(wstag380) wstag_tables wstag380_tables;
GAME_DATA(wstag385) wstag_tables wstag385_tables;
GAME_DATA(wstag395) wstag_tables wstag395_tables;
GAME_DATA(wstag400) wstag_tables wstag400_tables;
GAME_DATA(wstag405) wstag_tables wstag405_tables;
GAME_DATA(wstag410) wstag_tables wstag410_tables;
GAME_DATA(wstag420) wstag_tables wstag420_tables;
GAME_DATA(wstag425) wstag_tables wstag425_tables;
GAME_DATA(wstag430) wstag_tables wstag430_tables;
GAME_DATA(wstag435) wstag_tables wstag435_tables;
GAME_DATA(wstag440) wstag_tables wstag440_tables;
GAME_DATA(wstag445) wstag_tables wstag445_tables;
GAME_DATA(wstag450) wstag_tables wstag450_tables;
GAME_DATA(wstag455) wstag_tables wstag455_tables;
GAME_DATA(wstag465) wstag_tables wstag465_tables;
GAME_DATA(wstag470) wstag_tables wstag470_tables;
GAME_DATA(wstag475) wstag_tables wstag475_tables;
GAME_DATA(wstag480) wstag_tables wstag480_tables;
GAME_DATA(wstag316) wstag_tables wstag316_tables;
GAME_DATA(wstag321) wstag_tables wstag321_tables;
GAME_DATA(wstag326) wstag_tables wstag326_tables;
GAME_DATA(wstag331) wstag_tables wstag331_tables;
GAME_DATA(wstag336) wstag_tables wstag336_tables;
GAME_DATA(wstag341) wstag_tables wstag341_tables;
GAME_DATA(wstag346) wstag_tables wstag346_tables;
GAME_DATA(wstag351) wstag_tables wstag351_tables;
GAME_DATA(wstag356) wstag_tables wstag356_tables;
GAME_DATA(wstag361) wstag_tables wstag361_tables;
GAME_DATA(wstag366) wstag_tables wstag366_tables;
GAME_DATA(wstag371) wstag_tables wstag371_tables;
GAME_DATA(wstag376) wstag_tables wstag376_tables;
GAME_DATA(wstag381) wstag_tables wstag381_tables;
GAME_DATA(wstag386) wstag_tables wstag386_tables;
GAME_DATA(wstag396) wstag_tables wstag396_tables;
GAME_DATA(wstag401) wstag_tables wstag401_tables;
GAME_DATA(wstag406) wstag_tables wstag406_tables;
GAME_DATA(wstag411) wstag_tables wstag411_tables;
GAME_DATA(wstag421) wstag_tables wstag421_tables;
GAME_DATA(wstag426) wstag_tables wstag426_tables;
GAME_DATA(wstag431) wstag_tables wstag431_tables;
GAME_DATA(wstag436) wstag_tables wstag436_tables;
GAME_DATA(wstag441) wstag_tables wstag441_tables;
GAME_DATA(wstag446) wstag_tables wstag446_tables;
GAME_DATA(wstag451) wstag_tables wstag451_tables;
GAME_DATA(wstag456) wstag_tables wstag456_tables;
GAME_DATA(wstag466) wstag_tables wstag466_tables;
GAME_DATA(wstag471) wstag_tables wstag471_tables;
GAME_DATA(wstag476) wstag_tables wstag476_tables;
GAME_DATA(wstag481) wstag_tables wstag481_tables;
// From here the two numbers of a pair stand side by side, such as wstag485 and wstag486; wstag525,
// wstag535 and wstag540 have no such neighbour.
GAME_DATA(wstag485) wstag_tables wstag485_tables;
GAME_DATA(wstag486) wstag_tables wstag486_tables;
GAME_DATA(wstag490) wstag_tables wstag490_tables;
GAME_DATA(wstag491) wstag_tables wstag491_tables;
GAME_DATA(wstag495) wstag_tables wstag495_tables;
GAME_DATA(wstag496) wstag_tables wstag496_tables;
GAME_DATA(wstag500) wstag_tables wstag500_tables;
GAME_DATA(wstag501) wstag_tables wstag501_tables;
GAME_DATA(wstag505) wstag_tables wstag505_tables;
GAME_DATA(wstag506) wstag_tables wstag506_tables;
GAME_DATA(wstag520) wstag_tables wstag520_tables;
GAME_DATA(wstag521) wstag_tables wstag521_tables;
GAME_DATA(wstag525) wstag_tables wstag525_tables;
GAME_DATA(wstag530) wstag_tables wstag530_tables;
GAME_DATA(wstag531) wstag_tables wstag531_tables;
GAME_DATA(wstag535) wstag_tables wstag535_tables;
GAME_DATA(wstag537) wstag_tables wstag537_tables;
GAME_DATA(wstag538) wstag_tables wstag538_tables;
GAME_DATA(wstag540) wstag_tables wstag540_tables;

// After the id come the text file, whether a constructor starts the event, whether completion is
// recorded, the flags to set, the flags to clear and the game mode to enter. Completed events
// carry the mode forward: 71 sets 5, 90 sets 6, 152 sets 7, 171 sets 8, 205 sets 9, 230 sets 10
// and 261 sets 11, and rules below test these modes. Rows of descs take slices by offset and
// count: WSTAG375 has all_events + 8, 3, which is 1260, 1261 and 9000. A row inserted in the
// middle shifts the later offsets.
constexpr wstag_event all_events[] = {
    {290, 0x127, false, true, {0x800F}, {}, WSTAG_NO_MODE}, // WSTAG320
    {375, 0x127, false, true, {0x4008, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG325
    {376, 0x127, false, true, {0x4009, 0x8674}, {}, WSTAG_NO_MODE}, // WSTAG325
    {560, 0x127, false, true, {}, {}, 22}, // WSTAG325
    {1310, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG340
    {1264, 0x127, false, true, {0x1C07, 0x1A22}, {}, WSTAG_NO_MODE}, // WSTAG345
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG350
    {1457, 0x127, false, true, {0x7C14}, {}, WSTAG_NO_MODE}, // WSTAG360
    {1260, 0x127, false, true, {0x4053, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG375
    {1261, 0x127, false, true, {0x868D, 0x4054}, {}, WSTAG_NO_MODE}, // WSTAG375
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG375
    {205, 0x127, false, true, {}, {}, 9}, // WSTAG380
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG380
    {1275, 0x127, false, true, {0x402D, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1276, 0x127, false, true, {0x402E, 0x8168}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1421, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1423, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1425, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1427, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1429, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {1431, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG385
    {80, 0x127, false, true, {0x4011}, {}, WSTAG_NO_MODE}, // WSTAG395
    {1299, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG395
    {1305, 0x127, false, true, {0x8004, 0x1A28}, {0x1C08}, WSTAG_NO_MODE}, // WSTAG395
    {1300, 0x135, false, true, {0x1C4B}, {}, WSTAG_NO_MODE}, // WSTAG400
    {1301, 0x135, false, true, {0x1C4C}, {}, WSTAG_NO_MODE}, // WSTAG400
    {1302, 0x135, false, true, {0x1C4D}, {}, WSTAG_NO_MODE}, // WSTAG400
    {1303, 0x135, false, true, {0x1C4E}, {}, WSTAG_NO_MODE}, // WSTAG400
    {1304, 0x135, false, true, {0x1A27}, {0x1A26}, WSTAG_NO_MODE}, // WSTAG400
    {1507, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, WSTAG_NO_MODE}, // WSTAG400
    {1508, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, WSTAG_NO_MODE}, // WSTAG400
    {1509, 0x135, false, true, {}, {0x1A26, 0x1C4B, 0x1C4C, 0x1C4D, 0x1C4E}, WSTAG_NO_MODE}, // WSTAG400
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG400
    {60, 0x135, false, true, {0x400F, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG405
    {61, 0x135, false, true, {0x4010, 0x8699}, {}, WSTAG_NO_MODE}, // WSTAG405
    {90, 0x135, false, true, {}, {}, 6}, // WSTAG410
    {140, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG410
    {142, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG410
    {143, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG410
    {70, 0x135, false, true, {0x4012, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG420
    {71, 0x135, false, true, {0x8028, 0x8009}, {}, 5}, // WSTAG420
    {1210, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG430
    {950, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG435
    {152, 0x135, false, true, {}, {}, 7}, // WSTAG440
    {144, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG440
    {1265, 0x135, false, true, {0x4023, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG445
    {1266, 0x135, false, true, {0x4024, 0x8006}, {}, WSTAG_NO_MODE}, // WSTAG445
    {1279, 0x135, false, true, {0x4031, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG450
    {1280, 0x135, false, true, {0x4032, 0x8023}, {}, WSTAG_NO_MODE}, // WSTAG450
    {360, 0x135, false, true, {0x4007}, {}, WSTAG_NO_MODE}, // WSTAG455
    {1215, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG470
    {160, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG475
    {180, 0x135, false, true, {0x1A17}, {}, WSTAG_NO_MODE}, // WSTAG475
    {181, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG475
    {190, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG475
    {200, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG475
    {230, 0x135, false, true, {0x800D}, {}, 10}, // WSTAG475
    {170, 0x135, false, true, {0x4000, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG480
    {171, 0x135, false, true, {}, {}, 8}, // WSTAG480
    {240, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG480
    {1281, 0x127, false, true, {0x4076, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG326
    {1282, 0x127, false, true, {0x4077, 0x802A}, {}, WSTAG_NO_MODE}, // WSTAG326
    {920, 0x127, false, true, {0x405C}, {}, WSTAG_NO_MODE}, // WSTAG331
    {970, 0x127, false, true, {0x406A}, {}, WSTAG_NO_MODE}, // WSTAG331
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG351
    {1205, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG361
    {720, 0x127, false, true, {0x401D, 0x818C}, {}, WSTAG_NO_MODE}, // WSTAG366
    {1283, 0x127, false, true, {0x4078, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG376
    {1284, 0x127, false, true, {0x4079, 0x8AF2}, {}, WSTAG_NO_MODE}, // WSTAG376
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG376
    {1436, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {1438, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {1440, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {1442, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {1444, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {1446, 0x127, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG386
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG401
    {1285, 0x135, false, true, {0x407A, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG406
    {1286, 0x135, false, true, {0x407B, 0x8AF5}, {}, WSTAG_NO_MODE}, // WSTAG406
    {740, 0x135, false, true, {0x40A3, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG421
    {741, 0x135, false, true, {0x8016, 0x40A7}, {}, WSTAG_NO_MODE}, // WSTAG421
    {743, 0x135, false, true, {}, {}, 28}, // WSTAG421
    {1211, 0x135, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG431
    {1461, 0x135, false, true, {0x7C18}, {}, WSTAG_NO_MODE}, // WSTAG471
    {1530, 0x135, false, true, {0x1C51}, {}, WSTAG_NO_MODE}, // WSTAG485
    {745, 0x135, false, true, {0x40A8}, {}, WSTAG_NO_MODE}, // WSTAG486
    {1267, 0x135, false, true, {0x4025, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG490
    {1268, 0x135, false, true, {0x4026, 0x8022}, {}, WSTAG_NO_MODE}, // WSTAG490
    {1277, 0x135, false, true, {0x402F, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG490
    {1278, 0x135, false, true, {0x4030, 0x818B}, {}, WSTAG_NO_MODE}, // WSTAG490
    {270, 0x13C, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG500
    {250, 0x13C, false, true, {0x400A, 0x1A32}, {}, WSTAG_NO_MODE}, // WSTAG500
    {1220, 0x13C, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG505
    {1221, 0x13C, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG506
    {260, 0x13C, false, true, {0x4002, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG520
    {261, 0x13C, false, true, {0x800A}, {}, 11}, // WSTAG520
    {695, 0x13C, false, true, {}, {}, 26}, // WSTAG520
    {750, 0x13C, false, true, {0x4052, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG521
    {751, 0x13C, false, true, {0x8017}, {}, 29}, // WSTAG521
    {550, 0x13C, false, true, {0x4003}, {}, WSTAG_NO_MODE}, // WSTAG525
    {1273, 0x13C, false, true, {0x402B, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG525
    {1274, 0x13C, false, true, {0x402C, 0x8013}, {}, WSTAG_NO_MODE}, // WSTAG525
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG530
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG531
    {1262, 0x13C, false, true, {0x4055, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG535
    {1263, 0x13C, false, true, {0x4056, 0x8666}, {}, WSTAG_NO_MODE}, // WSTAG535
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG535
    {700, 0x13C, false, true, {0x400B}, {}, WSTAG_NO_MODE}, // WSTAG537
    {1455, 0x13C, false, true, {0x40CB, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG537
    {1456, 0x13C, false, true, {0x40CC, 0x8666}, {}, WSTAG_NO_MODE}, // WSTAG537
    {1287, 0x13C, false, true, {0x407C, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG538
    {1288, 0x13C, false, true, {0x407D, 0x8B00}, {}, WSTAG_NO_MODE}, // WSTAG538
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG538
};

// Event 375 sets 0x4008 on completion and 376 sets 0x4009, so this rule starts 376 only between
// the two: once 375 has completed and until 376 itself has. Many of the rules below use the same
// pairing. The closing 1 is the child place the event goes into.
constexpr wstag_rule wstag325_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4008, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4009, 0}}, 376, 1}}},
};
// Event 1260 sets 0x4053 and opens the way for 1261, whose own completion sets 0x4054 and closes
// it. The event goes into place 1 because the map's first-frame function puts the far-sprites task
// in place 0.
constexpr wstag_rule wstag375_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4053, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4054, 0}}, 1261, 1}}},
};
// Event 1275 sets 0x402D, which lets 1276 start, and 1276 sets 0x402E, which stops it from
// starting again. The other seven events in the map's slice, 1275 included, have no rule.
constexpr wstag_rule wstag385_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x402D, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x402E, 0}}, 1276, 0}}},
};
// Two separate steps. In mode 5, event 80 can start until its completion sets 0x4011. Event 1305
// waits for 0x1A27, which event 1304 of WSTAG400 sets, and ends its own rule by setting 0x1A28. A
// change to the flags of 1304 therefore affects this map too.
constexpr wstag_rule wstag395_rules[] = {
    {{},
     2,
     {{{{WSTAG_TEST_MODE, 5, 5}, {WSTAG_TEST_FLAG_CLEAR, 0x4011, 0}}, 80, 0},
      {{{WSTAG_TEST_FLAG_SET, 0x1A27, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x1A28, 0}}, 1305, 0}}},
};
// Starts 1300 while 0x1A26 is set and 0x1C4B is not; completing 1300 sets 0x1C4B. Events 1507 to
// 1509 clear both flags along with 0x1C4C to 0x1C4E, so the rule can match again once 0x1A26 is
// set anew. Event 1304 clears 0x1A26 and sets 0x1A27 instead, which hands over to event 1305 on
// WSTAG395.
constexpr wstag_rule wstag400_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x1A26, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x1C4B, 0}}, 1300, 0}}},
};
// Equal bounds test for exactly one mode, here 4. Within it the usual pair applies: 60 sets 0x400F
// to let 61 start, and 61 sets 0x4010 to end the match. The event can use place 0 because the
// image animator goes into place 1 on this map.
constexpr wstag_rule wstag405_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 4, 4}, {WSTAG_TEST_FLAG_SET, 0x400F, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4010, 0}}, 61, 0}}},
};
// No flag test is needed to prevent a repeat: completing 71 sets the mode to 5, and the test for
// mode 4 then fails. Event 70 supplies 0x4012.
constexpr wstag_rule wstag420_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 4, 4}, {WSTAG_TEST_FLAG_SET, 0x4012, 0}}, 71, 0}}},
};
// Event 90 of WSTAG410 sets mode 6, which makes this match. Event 152 sets mode 7 when it
// completes, so the mode test alone keeps it from starting again.
constexpr wstag_rule wstag440_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 6, 6}}, 152, 0}}},
};
// Event 1265 sets 0x4023 and 1266 sets 0x4024, so 1266 can start from the end of the first event
// until its own end.
constexpr wstag_rule wstag445_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4023, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4024, 0}}, 1266, 0}}},
};
// Event 1279 gives the go-ahead for 1280 through 0x4031, and 1280 withdraws it through 0x4032. The
// second flag in the test has to be one that the started event itself sets, or the event would
// start again on a later visit.
constexpr wstag_rule wstag450_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4031, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4032, 0}}, 1280, 0}}},
};
constexpr wstag_rule wstag455_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 14, 14}, {WSTAG_TEST_FLAG_SET, 0x800E, 0}}, 360, 0}}},
};
// The rules read as a sequence. In mode 8, 181 starts while 0x1C43 is clear; once that is set, 180
// starts and its completion sets 0x1A17. Then 190 applies until 0x1A19 is set, and 200 until
// 0x8015 is set. In mode 9 with 0x8015 set, 230 starts, and its completion sets mode 10. The first
// rule tests the mode once for both of its candidates; the others leave the outer test empty. The
// number before the candidates must equal how many there are.
constexpr wstag_rule wstag475_rules[] = {
    {{{WSTAG_TEST_MODE, 8, 8}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x1A17, 0}, {WSTAG_TEST_FLAG_SET, 0x1C43, 0}}, 180, 0},
      {{{WSTAG_TEST_FLAG_CLEAR, 0x1C43, 0}}, 181, 0}}},
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x1A17, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x1A19, 0}}, 190, 0}}},
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x1A17, 0}, {WSTAG_TEST_FLAG_SET, 0x1A19, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x8015, 0}}, 200, 0}}},
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 9, 9}, {WSTAG_TEST_FLAG_SET, 0x8015, 0}}, 230, 0}}},
};
// Event 170 sets 0x4000, and in mode 7 that lets 171 start. Completing 171 sets mode 8, which ends
// the match here and satisfies the outer test of the first rule of WSTAG475.
constexpr wstag_rule wstag480_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 7, 7}, {WSTAG_TEST_FLAG_SET, 0x4000, 0}}, 171, 0}}},
};
// The counterpart of wstag325_rules with flags of its own: 1281 sets 0x4076 and 1282 sets 0x4077.
// Both maps start the event into place 1 and share switch_routines.
constexpr wstag_rule wstag326_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4076, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4077, 0}}, 1282, 1}}},
};
// Event 1283 sets 0x4078 and 1284 sets 0x4079. The event can go into place 0 here: unlike its
// counterpart WSTAG375, this map has no first-frame function that fills that place.
constexpr wstag_rule wstag376_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4078, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4079, 0}}, 1284, 0}}},
};
// Uses place 1 because the image animator is put in place 0 on this map; on WSTAG405 the two are
// the other way round. Swapping only one side would make the event and the animator share a place.
constexpr wstag_rule wstag406_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x407A, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x407B, 0}}, 1286, 1}}},
};
// Event 740 sets 0x40A3, and 741 then sets 0x40A7. Completing 741 does not clear 0x40A3, so
// afterwards both tests hold, and 743 has to stand first to be chosen over a second run of 741.
// Event 743 sets mode 28, which fails the outer test for 27 and ends both.
constexpr wstag_rule wstag421_rules[] = {
    {{{WSTAG_TEST_MODE, 27, 27}},
     2,
     {{{{WSTAG_TEST_FLAG_SET, 0x40A7, 0}}, 743, 0},
      {{{WSTAG_TEST_FLAG_SET, 0x40A3, 0}}, 741, 0}}},
};
// Two independent pairs share one rule: 1267 with 1268, and 1277 with 1278. If 0x4025 and 0x402F
// are both set while both follow-up events are still due, 1268 comes first by its position.
constexpr wstag_rule wstag490_rules[] = {
    {{},
     2,
     {{{{WSTAG_TEST_FLAG_SET, 0x4025, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4026, 0}}, 1268, 0},
      {{{WSTAG_TEST_FLAG_SET, 0x402F, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4030, 0}}, 1278, 0}}},
};
// Needs both 0x4002, which event 260 sets, and mode 10, which event 230 of WSTAG475 sets.
// Completing 261 sets mode 11, so the rule stops matching without a flag test for it.
constexpr wstag_rule wstag520_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 10, 10}, {WSTAG_TEST_FLAG_SET, 0x4002, 0}}, 261, 0}}},
};
// Follows on from WSTAG421, whose event 743 sets mode 28. Event 750 sets 0x4052, and 751 then
// moves the mode to 29, after which the rule no longer matches.
constexpr wstag_rule wstag521_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_MODE, 28, 28}, {WSTAG_TEST_FLAG_SET, 0x4052, 0}}, 751, 0}}},
};
// Event 1273 sets 0x402B and 1274 sets 0x402C. The map's other event, 550, sets 0x4003, which is
// not tested here, so it neither starts nor blocks 1274.
constexpr wstag_rule wstag525_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x402B, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x402C, 0}}, 1274, 0}}},
};
// Event 1262 sets 0x4055, and 1263 closes its own rule through 0x4056. Event 1263 also sets
// 0x8666, as event 1456 of WSTAG537 does, so that flag alone does not tell which of the two has
// run.
constexpr wstag_rule wstag535_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4055, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4056, 0}}, 1263, 0}}},
};
// Event 1455 sets 0x40CB and 1456 sets 0x40CC. The test uses 0x40CC and not 0x8666, because event
// 1263 of WSTAG535 sets 0x8666 as well and would block 1456 before it had run.
constexpr wstag_rule wstag537_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x40CB, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x40CC, 0}}, 1456, 0}}},
};
// Event 1287 sets 0x407C and 1288 sets 0x407D, so 1288 has its turn between the two. The slice's
// event 9000 has no rule and is listed with its constructor in the map's row.
constexpr wstag_rule wstag538_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x407C, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x407D, 0}}, 1288, 0}}},
};

// The routines the field's script-object table names, and event 9000's constructor, the field's.
const wstag_routine switch_routines[] = {
    {"object 833 constructor", (void (*)())wstag325_switch_new},
    {"object 833 command", (void (*)())wstag325_switch_command},
    {"object 834 constructor", (void (*)())wstag325_switch_new},
    {"object 834 command", (void (*)())wstag325_switch_command},
};
// The name has to agree with the text in piece_once_items, which refers to the same constructor to
// say where its list is found.
const wstag_routine piece_once_routines[] = {
    {"object 828 constructor", (void (*)())wstag455_piece_once_new},
};
// Each row of descs whose slice holds event 9000 passes this table as its last pair. Adding that
// event to another map needs the pair there as well.
const wstag_routine field_battle_routines[] = {
    {"event 9000 constructor", (void (*)())field_battle_five},
};

// What the import fills of their data (wstag_item): each table is the first the code of the task
// the stage task (or object 828's constructor) creates addresses; the sub-list animator reads
// the lists of piece types 1 to 5 in that order.
const wstag_item far_sprite_items[] = {{WSTAG_ITEM_FAR_SPRITES, "stage_task", 1, 0, 0, WSTAG_FAR_SPRITES}};
// Shared by WSTAG405 and WSTAG406, since both create their task through
// wstag405_image_animator_new.
const wstag_item image_animator_items[] = {{WSTAG_ITEM_LOOPING_LIST, "stage_task", 1, 0, WSTAG_LIST_PIECE_IMAGES, 0}};
// Names the constructor of object 828 instead of the stage task, because on WSTAG455 the task is
// made through the script object and the map has no entry in first_frames.
const wstag_item piece_once_items[] = {
    {WSTAG_ITEM_ONE_SHOT_LIST, "object 828 constructor", 1, 0, WSTAG_LIST_PIECE_ONCE, 0}};
// The two running numbers go from 0 to 4 together, so list 0 serves piece type 1 and list 4 serves
// type 5. If the entries were put out of step, a type would play the list of another. WSTAG480 and
// WSTAG481 both use the table, as they create the same animator.
const wstag_item sub_list_items[] = {
    {WSTAG_ITEM_SUB_LISTS, "stage_task", 1, 0, 0, 0}, {WSTAG_ITEM_SUB_LISTS, "stage_task", 1, 1, 1, 0},
    {WSTAG_ITEM_SUB_LISTS, "stage_task", 1, 2, 2, 0}, {WSTAG_ITEM_SUB_LISTS, "stage_task", 1, 3, 3, 0},
    {WSTAG_ITEM_SUB_LISTS, "stage_task", 1, 4, 4, 0},
};

// Rules, events, routines and items are pointer and count pairs, followed by optional pairs for
// encounter picks, map-object picks and the battle constructor. Pairs left off the end are null
// and zero, but one that is needed forces those before it to be written out, as in WSTAG351. The
// number in encounter_sets must agree with the picks: WSTAG480 asks for 3, and SPLITS_9_23 gives 0
// to 2. Where sprites(1) appears, slot 0 uses entry 0 of the file, so the map sprites come from
// entry 1.
const wstag_desc descs[] = {
    {"WSTAG315", 0, wstag_init_row(0x748, 315, 441, 6, 0xE8).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag315_tables, nullptr, 0},
    {"WSTAG320", 0, wstag_init_row(0x2A4, 623, 495, 6, 0xE8).encounter_map().texture(0x326).tint(WSTAG_TINT_DIM).choice(MUSIC_C).in,
     nullptr, 0, all_events + 0, 1, nullptr, 0, &wstag320_tables, nullptr, 0},
    {"WSTAG325", 2, wstag_init_row(0x765, 245, 378, 43, 0xE8).in,
     wstag325_rules, 1, all_events + 1, 3, switch_routines, (int32_t)std::size(switch_routines), &wstag325_tables, nullptr, 0},
    {"WSTAG330", 1, wstag_init_row(0x1B5, 900, 1000, 9, 0xD3).encounter_map().texture(0x328).tint(WSTAG_TINT_NEUTRAL).choice(WSTAG_MUSIC_A).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag330_tables, nullptr, 0},
    {"WSTAG335", 14, wstag_init_row(0x1B7, 400, 300, 9, 0xD3).encounter_map().texture(0x2D2).tint(WSTAG_TINT_DIM).encounter_sets<3>().choice(WSTAG_MUSIC_A).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag335_tables, nullptr, 0,
     SPLITS_10_23, (int32_t)std::size(SPLITS_10_23)},
    {"WSTAG340", 0, wstag_init_row(0x3A2, 775, 154, 54, 0xD3).encounter_map().tint(WSTAG_TINT_DIM).encounter_sets<2>().choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 4, 1, nullptr, 0, &wstag340_tables, nullptr, 0,
     SPLIT_10, (int32_t)std::size(SPLIT_10)},
    {"WSTAG345", 0, wstag_init_row(0x3A6, 110, 182, 54, 0xD3).encounter_map().tint(WSTAG_TINT_DIM).encounter_sets<2>().choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 5, 1, nullptr, 0, &wstag345_tables, nullptr, 0,
     SPLIT_10, (int32_t)std::size(SPLIT_10)},
    {"WSTAG350", 0, wstag_init_row(0x1B9, 726, 128, 45, 0xEF).encounter_map().texture(0x3D4).encounter_sets<3>().choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 6, 1, nullptr, 0, &wstag350_tables, nullptr, 0,
     SPLITS_10_23, (int32_t)std::size(SPLITS_10_23), nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG355", 20, wstag_init_row(0x1BB, 312, 625, 45, 0xEF).slots({{0, 0}, {7, 2}, {4, 3}}).sprites(1).texture(0x3D5).encounter_sets<3>().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag355_tables, nullptr, 0,
     SPLITS_10_23, (int32_t)std::size(SPLITS_10_23)},
    {"WSTAG360", 0, wstag_init_row(0x21F, 403, 328, 7, 0xEF).texture(0x3D6).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 7, 1, nullptr, 0, &wstag360_tables, nullptr, 0},
    {"WSTAG365", 0, wstag_init_row(0x23A, 183, 211, 49, 0xEF).slots({{0, 2}, {7, 1}}).texture(0x3D7).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag365_tables, nullptr, 0},
    {"WSTAG370", 0, wstag_init_row(0x1BD, 411, 565, 50, 0xEF).encounter_map().texture(0x3D8).encounter_sets<2>().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag370_tables, nullptr, 0,
     SPLIT_13, (int32_t)std::size(SPLIT_13)},
    {"WSTAG375", 2, wstag_init_row(0x1BF, 431, 948, 11, 0xEF).slots({{0, 1}, {1, 4}, {7, 2}, {4, 3}}).texture(0x2D1).tint(WSTAG_TINT_NEUTRAL).encounter_sets<2>().in,
     wstag375_rules, 1, all_events + 8, 3, nullptr, 0, &wstag375_tables, far_sprite_items, 1,
     SPLIT_13, (int32_t)std::size(SPLIT_13), nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG380", 0, wstag_init_row(0x2BB, 317, 832, 9, 0xEF).encounter_map().texture(0x32F).tint(WSTAG_TINT_DIM).encounter_sets<3>().choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 11, 2, nullptr, 0, &wstag380_tables, nullptr, 0,
     SPLITS_10_23, (int32_t)std::size(SPLITS_10_23), nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG385", 1, wstag_init_row(0x4F8, 965, 978, 10, 0xEF).tiles(0x513).texture(0x4F7).tint(WSTAG_TINT_DIM).in,
     wstag385_rules, 1, all_events + 13, 8, nullptr, 0, &wstag385_tables, nullptr, 0},
    {"WSTAG395", 1, wstag_init_row(0x21B, 770, 565, 46, 0xEF).encounter_map().texture(0x31F).in,
     wstag395_rules, 1, all_events + 21, 3, nullptr, 0, &wstag395_tables, nullptr, 0},
    {"WSTAG400", 1, wstag_init_row(0x40A, 300, 300, 45, 0xEF).encounter_map().tint(WSTAG_TINT_DIM).encounter_sets<2>().in,
     wstag400_rules, 1, all_events + 24, 9, nullptr, 0, &wstag400_tables, nullptr, 0,
     SPLIT_13, (int32_t)std::size(SPLIT_13), nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG405", 2, wstag_init_row(0x257, 363, 1092, 47, 0xEF).encounter_map().texture(0x3D9).in,
     wstag405_rules, 1, all_events + 33, 2, nullptr, 0, &wstag405_tables, image_animator_items, 1},
    {"WSTAG410", 0, wstag_init_row(0x39D, 623, 168, 14, 0xEF).tint(WSTAG_TINT_NEUTRAL).choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 35, 4, nullptr, 0, &wstag410_tables, nullptr, 0},
    {"WSTAG420", 1, wstag_init_row(0x784, 465, 502, 12, 0xCC).choice(WSTAG_MUSIC_A).in,
     wstag420_rules, 1, all_events + 39, 2, nullptr, 0, &wstag420_tables, nullptr, 0},
    {"WSTAG425", 0, wstag_init_row(0x254, 418, 378, 7, 0xCC).tiles(0x24C).texture(0x330).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag425_tables, nullptr, 0},
    {"WSTAG430", 0, wstag_init_row(0x222, 387, 486, 7, 0xCC).texture(0x325).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 41, 1, nullptr, 0, &wstag430_tables, nullptr, 0},
    {"WSTAG435", 0, wstag_init_row(0x1C1, 337, 392, 48, 0xCC).slots({{0, 0}, {7, 2}}).sprites(1).texture(0x3E0).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 42, 1, nullptr, 0, &wstag435_tables, nullptr, 0},
    {"WSTAG440", 1, wstag_init_row(0x37D, 416, 540, 14, 0xEF).tint(WSTAG_TINT_NEUTRAL).choice(WSTAG_MUSIC_A).in,
     wstag440_rules, 1, all_events + 43, 2, nullptr, 0, &wstag440_tables, nullptr, 0},
    {"WSTAG445", 1, wstag_init_row(0x511, 332, 324, 52, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).encounter_sets<2>().in,
     wstag445_rules, 1, all_events + 45, 2, nullptr, 0, &wstag445_tables, nullptr, 0,
     SPLIT_23, (int32_t)std::size(SPLIT_23)},
    {"WSTAG450", 1, wstag_init_row(0x399, 488, 763, 52, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).encounter_sets<2>().in,
     wstag450_rules, 1, all_events + 47, 2, nullptr, 0, &wstag450_tables, nullptr, 0,
     SPLIT_23, (int32_t)std::size(SPLIT_23)},
    {"WSTAG455", 1, wstag_init_row(0x391, 506, 543, 52, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     wstag455_rules, 1, all_events + 49, 1, piece_once_routines, (int32_t)std::size(piece_once_routines), &wstag455_tables, piece_once_items, 1},
    {"WSTAG465", 0, wstag_init_row(0x1C3, 895, 502, 52, 0xEF).slots({{0, 0}, {7, 2}, {4, 3}}).sprites(1).texture(0x3E1).tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag465_tables, nullptr, 0},
    {"WSTAG470", 0, wstag_init_row(0x235, 475, 316, 7, 0xEF).tiles(0x233).texture(0x2D5).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 50, 1, nullptr, 0, &wstag470_tables, nullptr, 0},
    {"WSTAG475", 1, wstag_init_row(0x232, 142, 256, 15, 0xEF).slots({{0, 2}, {7, 1}}).texture(0x3DA).without(WSTAG_HAS_ENCOUNTERS).in,
     wstag475_rules, 4, all_events + 51, 6, nullptr, 0, &wstag475_tables, nullptr, 0},
    {"WSTAG480", 2, wstag_init_row(0x366, 496, 836, 17, 0xEF).slots({{0, 1}, {1, 3}, {7, 2}, {4, 4}}).texture(0x638).tint(WSTAG_TINT_NEUTRAL).encounter_sets<3>().in,
     wstag480_rules, 1, all_events + 57, 3, nullptr, 0, &wstag480_tables, sub_list_items,
     (int32_t)std::size(sub_list_items),
     SPLITS_9_23, (int32_t)std::size(SPLITS_9_23)},
    {"WSTAG316", 0, wstag_init_row(0x56D, 288, 691, 6, 0xDA).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag316_tables, nullptr, 0},
    {"WSTAG321", 0, wstag_init_row(0x540, 785, 551, 6, 0xDA).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag321_tables, nullptr, 0},
    {"WSTAG326", 2, wstag_init_row(0x53A, 243, 378, 43, 0xDA).in,
     wstag326_rules, 1, all_events + 60, 2, switch_routines, (int32_t)std::size(switch_routines), &wstag326_tables, nullptr, 0},
    {"WSTAG331", 0, wstag_init_row(0x569, 1179, 483, 9, 0xE1).encounter_map().tint(WSTAG_TINT_NEUTRAL).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, all_events + 62, 2, nullptr, 0, &wstag331_tables, nullptr, 0},
    {"WSTAG336", 0, wstag_init_row(0x571, 228, 166, 9, 0xE1).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag336_tables, nullptr, 0},
    {"WSTAG341", 0, wstag_init_row(0x575, 501, 259, 9, 0xE1).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag341_tables, nullptr, 0},
    {"WSTAG346", 0, wstag_init_row(0x579, 202, 130, 9, 0xE1).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag346_tables, nullptr, 0},
    {"WSTAG351", 0, wstag_init_row(0x6A8, 756, 156, 9, 0xE1).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, all_events + 64, 1, nullptr, 0, &wstag351_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG356", 0, wstag_init_row(0x6AC, 241, 216, 9, 0xE1).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag356_tables, nullptr, 0},
    {"WSTAG361", 0, wstag_init_row(0x595, 380, 335, 7, 0xE1).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 65, 1, nullptr, 0, &wstag361_tables, nullptr, 0},
    {"WSTAG366", 0, wstag_init_row(0x585, 203, 219, 49, 0xE1).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 66, 1, nullptr, 0, &wstag366_tables, nullptr, 0},
    {"WSTAG371", 0, wstag_init_row(0x6BE, 262, 700, 50, 0xE1).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag371_tables, nullptr, 0},
    {"WSTAG376", 1, wstag_init_row(0x589, 282, 941, 11, 0xE1).slots({{0, 1}, {1, 2}, {7, 3}, {4, 4}}).tint(WSTAG_TINT_NEUTRAL).in,
     wstag376_rules, 1, all_events + 67, 3, nullptr, 0, &wstag376_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG381", 0, wstag_init_row(0x581, 418, 160, 9, 0xE1).encounter_map().tint(WSTAG_TINT_NEUTRAL).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag381_tables, nullptr, 0},
    {"WSTAG386", 0, wstag_init_row(0x58D, 805, 873, 10, 0xE1).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 70, 6, nullptr, 0, &wstag386_tables, nullptr, 0},
    {"WSTAG396", 0, wstag_init_row(0x591, 254, 166, 46, 0xE1).slots({{0, 2}, {7, 1}, {4, 3}}).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag396_tables, nullptr, 0},
    {"WSTAG401", 0, wstag_init_row(0x59A, 222, 222, 45, 0xE1).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, all_events + 76, 1, nullptr, 0, &wstag401_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG406", 2, wstag_init_row(0x744, 378, 1093, 47, 0xE1).encounter_map().in,
     wstag406_rules, 1, all_events + 77, 2, nullptr, 0, &wstag406_tables, image_animator_items, 1},
    {"WSTAG411", 0, wstag_init_row(0x5AE, 580, 184, 14, 0xE1).tint(WSTAG_TINT_NEUTRAL).without(WSTAG_HAS_ENCOUNTERS).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag411_tables, nullptr, 0},
    {"WSTAG421", 1, wstag_init_row(0x787, 465, 502, 12, 0xDA).choice(WSTAG_MUSIC_B).in,
     wstag421_rules, 1, all_events + 79, 3, nullptr, 0, &wstag421_tables, nullptr, 0},
    {"WSTAG426", 0, wstag_init_row(0x5A2, 442, 383, 7, 0xDA).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag426_tables, nullptr, 0},
    {"WSTAG431", 0, wstag_init_row(0x59E, 401, 487, 7, 0xDA).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 82, 1, nullptr, 0, &wstag431_tables, nullptr, 0},
    {"WSTAG436", 0, wstag_init_row(0x5AA, 433, 474, 48, 0xDA).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag436_tables, nullptr, 0},
    {"WSTAG441", 0, wstag_init_row(0x6FD, 145, 364, 14, 0xF6).tint(WSTAG_TINT_NEUTRAL).without(WSTAG_HAS_ENCOUNTERS).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag441_tables, nullptr, 0},
    {"WSTAG446", 0, wstag_init_row(0x5A6, 259, 312, 52, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag446_tables, nullptr, 0},
    {"WSTAG451", 0, wstag_init_row(0x5F7, 478, 754, 52, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag451_tables, nullptr, 0},
    {"WSTAG456", 0, wstag_init_row(0x6E9, 350, 216, 52, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag456_tables, nullptr, 0},
    {"WSTAG466", 0, wstag_init_row(0x5B2, 935, 468, 52, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag466_tables, nullptr, 0},
    {"WSTAG471", 0, wstag_init_row(0x57D, 468, 340, 7, 0xF6).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 83, 1, nullptr, 0, &wstag471_tables, nullptr, 0},
    {"WSTAG476", 0, wstag_init_row(0x70D, 177, 299, 15, 0xF6).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag476_tables, nullptr, 0},
    {"WSTAG481", 1, wstag_init_row(0x5FB, 1158, 230, 17, 0xF6).slots({{0, 1}, {1, 3}, {7, 2}, {4, 4}}).tint(WSTAG_TINT_NEUTRAL).without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag481_tables, sub_list_items, (int32_t)std::size(sub_list_items)},
    {"WSTAG485", 0, wstag_init_row(0x3B6, 1425, 745, 54, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, all_events + 84, 1, nullptr, 0, &wstag485_tables, nullptr, 0},
    {"WSTAG486", 0, wstag_init_row(0x5BE, 405, 208, 54, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     nullptr, 0, all_events + 85, 1, nullptr, 0, &wstag486_tables, nullptr, 0},
    {"WSTAG490", 1, wstag_init_row(0x3FF, 825, 978, 53, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     wstag490_rules, 1, all_events + 86, 4, nullptr, 0, &wstag490_tables, nullptr, 0},
    {"WSTAG491", 0, wstag_init_row(0x5BA, 937, 893, 53, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag491_tables, nullptr, 0},
    {"WSTAG495", 0, wstag_init_row(0x3C7, 259, 492, 54, 0xEF).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag495_tables, nullptr, 0},
    {"WSTAG496", 0, wstag_init_row(0x5B6, 236, 428, 54, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag496_tables, nullptr, 0},
    {"WSTAG500", 1, wstag_init_row(0x40E, 273, 851, 18, 0xCC).choice(WSTAG_MUSIC_A).in,
     nullptr, 0, all_events + 90, 2, nullptr, 0, &wstag500_tables, nullptr, 0},
    {"WSTAG501", 0, wstag_init_row(0x5C6, 512, 682, 18, 0xDA).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag501_tables, nullptr, 0},
    {"WSTAG505", 0, wstag_init_row(0x23C, 645, 418, 7, 0xCC).slots({{0, 2}, {7, 1}}).texture(0x3DB).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 92, 1, nullptr, 0, &wstag505_tables, nullptr, 0},
    {"WSTAG506", 0, wstag_init_row(0x5C2, 628, 420, 7, 0xDA).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 93, 1, nullptr, 0, &wstag506_tables, nullptr, 0},
    {"WSTAG520", 1, wstag_init_row(0x24B, 277, 220, 18, 0xCC).texture(0x3DC).choice(WSTAG_MUSIC_A).in,
     wstag520_rules, 1, all_events + 94, 3, nullptr, 0, &wstag520_tables, nullptr, 0},
    {"WSTAG521", 1, wstag_init_row(0x5CA, 326, 234, 18, 0xDA).choice(WSTAG_MUSIC_B).in,
     wstag521_rules, 1, all_events + 97, 2, nullptr, 0, &wstag521_tables, nullptr, 0},
    {"WSTAG525", 1, wstag_init_row(0x3C3, 390, 390, 55, 0xEF).encounter_map().in,
     wstag525_rules, 1, all_events + 99, 3, nullptr, 0, &wstag525_tables, nullptr, 0},
    {"WSTAG530", 0, wstag_init_row(0x279, 264, 237, 17, 0xEF).encounter_map().texture(0x3DD).two_map_object_sets().in,
     nullptr, 0, all_events + 102, 1, nullptr, 0, &wstag530_tables, nullptr, 0,
     nullptr, 0, OBJECTS_25_26, (int32_t)std::size(OBJECTS_25_26), field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG531", 0, wstag_init_row(0x74E, 251, 237, 17, 0xF6).encounter_map().in,
     nullptr, 0, all_events + 103, 1, nullptr, 0, &wstag531_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG535", 1, wstag_init_row(0x294, 414, 275, 17, 0xEF).slots({{0, 0}, {7, 2}, {4, 3}}).sprites(1).texture(0x3DE).in,
     wstag535_rules, 1, all_events + 104, 3, nullptr, 0, &wstag535_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG537", 1, wstag_init_row(0x554, 212, 167, 17, 0xEF).encounter_map().in,
     wstag537_rules, 1, all_events + 107, 3, nullptr, 0, &wstag537_tables, nullptr, 0},
    {"WSTAG538", 1, wstag_init_row(0x5CE, 206, 167, 17, 0xF6).encounter_map().in,
     wstag538_rules, 1, all_events + 110, 3, nullptr, 0, &wstag538_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG540", 0, wstag_init_row(0x6F9, 338, 448, 19, 0xEF).slots({{0, 2}, {1, 1}, {7, 3}, {4, 4}}).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag540_tables, nullptr, 0},
};

// The child places used by the first-frame functions. WSTAG405 and WSTAG480 take the second
// because their rules start an event into place 0; the other maps take the first.
enum : int32_t { FIRST_PLACE = 0, SECOND_PLACE = 1 };

// A task of the overlay's own made into a child place of the stage task.
template <task_object* (*MAKE)(), int32_t PLACE> void start_into_place(task_object* stage, int32_t) {
    // The maker and the place are template arguments, so each instance is a plain function that
    // fits the first_frames table with no stored data. The assignment replaces the pointer in the
    // place, so the place must differ from the one the map's rules give to events.
    field_place(stage, PLACE) = MAKE();
}
// An adapter to the signature that first_frames needs. The function it calls takes no arguments,
// so both parameters are left unnamed and no child place is assigned.
void wstag320_first_frame(task_object*, int32_t) { wstag320_hide_late_pieces(); }
// Assigns no child place either, which leaves place 0 to the events that wstag421_rules starts.
void wstag421_first_frame(task_object*, int32_t) { wstag421_copy_flag(); }

// WSTAG405 starts its event into place 0 before the image animator; the others start their task
// first.
const wstag_first_frame first_frames[] = {
    {"WSTAG320", wstag320_first_frame},
    {"WSTAG375", start_into_place<wstag375_far_sprites_new, FIRST_PLACE>},
    {"WSTAG405", start_into_place<wstag405_image_animator_new, SECOND_PLACE>, true},
    {"WSTAG406", start_into_place<wstag405_image_animator_new, FIRST_PLACE>},
    {"WSTAG421", wstag421_first_frame},
    {"WSTAG480", start_into_place<wstag480_sub_list_animator_new, SECOND_PLACE>},
    {"WSTAG481", start_into_place<wstag480_sub_list_animator_new, FIRST_PLACE>},
};

} // namespace

// Gives the const definition below external linkage; without it the group would be private to this
// source file.
extern const wstag_group wstag_paired_areas_group;
// The three counts come from std::size, so a row added to descs, all_events or first_frames is
// included without further change. The offsets into all_events written in descs do not adjust
// themselves in the same way.
const wstag_group wstag_paired_areas_group = {descs,        (int32_t)std::size(descs), all_events, (int32_t)std::size(all_events),
                                              first_frames, (int32_t)std::size(first_frames)};
