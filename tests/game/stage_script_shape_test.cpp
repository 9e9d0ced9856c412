// The stage scripts that are the framework's shape alone, checked against their tables as they
// are written (pixels, "language + n", mode ranges as printed): what each init writes for every
// language, the map-data calls in order, the second sound pair at its mode boundaries, the events
// each stage task starts, and what each completion handler does.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_registry.h"

namespace { namespace QLM_UNIT {

// overlay | map | disc file | tiles_file | sprites_entry | texture_file | text_file | start (x, y),
// facing | tint (r, g, b, on) | sound_bank, music | second pair | encounter areas | map-data slots
const char* const init_table[] = {
    "| WSTAG200 | 0x200 | 466 | 406 | 0x1970000 | 798 | language + 197 | (1000, 236), 1 | 84, 103, 150, 0 | 4, 0x60100000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x1970001, 7: 0x1970002 |",
    "| WSTAG201 | 0x270 | 522 | 1313 | 0x5220000 | 1315 | language + 218 | (363, 645), 0 | 128, 128, 128, 0 | 4, 0x60100000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x5220001, 7: 0x5220002 |",
    "| WSTAG202 | 0x201 | 523 | 824 | 0x3390001 | 823 | language + 197 | (309, 293), 0 | 84, 103, 150, 0 | 4, 0x60100000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x3390000, 7: 0x3390002 |",
    "| WSTAG203 | 0x271 | 524 | 1322 | 0x52B0000 | 1321 | language + 218 | (300, 289), 0 | 128, 128, 128, 0 | 4, 0x60100000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x52B0001, 7: 0x52B0002 |",
    "| WSTAG206 | 0x272 | 525 | 1195 | 0x4AC0000 | 1194 | language + 218 | (739, 238), 0 | 128, 128, 128, 0 | 4, 0x60100000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x4AC0001, 7: 0x4AC0002 |",
    "| WSTAG211 | 0x273 | 535 | 1187 | 0x4A40000 | 1186 | language + 218 | (331, 308), 0 | 128, 128, 128, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x4A40001, 7: 0x4A40002 |",
    "| WSTAG218 | 0x205 | 560 | 828 | 0x33D0000 | 827 | language + 232 | (276, 193), 0 | 84, 103, 150, 0 | 4, 0x60100000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x33D0001, 7: 0x33D0002 |",
    "| WSTAG219 | 0x274 | 564 | 1330 | 0x5330000 | 1329 | language + 218 | (228, 215), 0 | 128, 128, 128, 0 | 4, 0x60100000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x5330001, 7: 0x5330002 |",
    "| WSTAG221 | 0x275 | 590 | 1247 | 0x4E00000 | 1246 | language + 218 | (261, 351), 0 | 128, 128, 128, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | no | 0: 0x4E00001, 7: 0x4E00002 |",
    "| WSTAG230 | 0x208 | 471 | 416 | 0x1A10000 | 918 | language + 232 | (222, 222), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | no | 0: 0x1A10001, 7: 0x1A10003 |",
    "| WSTAG231 | 0x277 | 593 | 1203 | 0x4B40000 | 1202 | language + 218 | (219, 223), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | no | 0: 0x4B40001, 7: 0x4B40002 |",
    "| WSTAG235 | 0x20a | 472 | 418 | 0x1A30000 | 974 | language + 232 | (188, 182), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x1A30002, 7: 0x1A30001 |",
    "| WSTAG236 | 0x279 | 624 | 1239 | 0x4D80000 | 1238 | language + 218 | (146, 316), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x4D80001, 7: 0x4D80002 |",
    "| WSTAG237 | 0x20b | 639 | 695 | 0x2B80000 | 831 | language + 232 | (89, 300), 0 | 0, 0, 0, 0 | 4, 0x60100000 | - | no | 0: 0x2B80001, 7: 0x2B80002 |",
    "| WSTAG238 | 0x27a | 667 | 1233 | 0x4D20000 | 1232 | language + 218 | (237, 233), 0 | 0, 0, 0, 0 | 31, 0x607C0000 | - | no | 0: 0x4D20001, 7: 0x4D20002 |",
    "| WSTAG240 | 0x20c | 473 | 420 | 0x1A50000 | 706 | language + 232 | (179, 255), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x1A50001, 7: 0x1A50002 |",
    "| WSTAG241 | 0x27b | 672 | 1257 | 0x4EA0000 | 1256 | language + 218 | (183, 265), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x4EA0001, 7: 0x4EA0002 |",
    "| WSTAG245 | 0x20d | 474 | 422 | 0x1A70000 | 803 | language + 232 | (346, 398), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x1A70002, 7: 0x1A70001 |",
    "| WSTAG246 | 0x27c | 697 | 1254 | 0x4E70000 | 1253 | language + 218 | (348, 395), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x4E70001, 7: 0x4E70002 |",
    "| WSTAG250 | 0x20e | 475 | 424 | 0x1A90000 | 975 | language + 232 | (317, 367), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x1A90001, 7: 0x1A90002 |",
    "| WSTAG251 | 0x27d | 701 | 1251 | 0x4E40000 | 1250 | language + 218 | (289, 381), 0 | 0, 0, 0, 0 | 7, 0x601C0000 | - | no | 0: 0x4E40001, 7: 0x4E40002 |",
    "| WSTAG255 | 0x20f | 476 | 426 | 0x1AB0000 | 976 | language + 232 | (267, 300), 0 | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x1AB0002, 7: 0x1AB0001 |",
    "| WSTAG256 | 0x27e | 658 | 656 | 0x2910001 | 977 | language + 218 | (251, 309), 0 | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x2910000, 7: 0x2910002 |",
    "| WSTAG271 | 0x280 | 711 | 1800 | 0x7090000 | 1799 | language + 218 | (192, 285), 0 | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x7090001, 7: 0x7090002 |",
    "| WSTAG275 | 0x212 | 479 | 432 | 0x1B10000 | 728 | language + 232 | (253, 461), 0 | 84, 103, 150, 0 | 44, 0x60B00000 | - | no | 0: 0x1B10001, 7: 0x1B10002 |",
    "| WSTAG276 | 0x281 | 809 | 1326 | 0x52F0000 | 1325 | language + 218 | (257, 456), 0 | 128, 128, 128, 0 | 44, 0x60B00000 | - | no | 0: 0x52F0001, 7: 0x52F0002 |",
    "| WSTAG281 | 0x282 | 810 | 1302 | 0x5170000 | 1301 | language + 218 | (288, 308), 0 | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x5170001, 7: 0x5170002 |",
    "| WSTAG285 | 0x214 | 694 | 692 | 0x2B50000 | 813 | language + 232 | (569, 671), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x2B50002, 7: 0x2B50001 |",
    "| WSTAG286 | 0x283 | 826 | 1310 | 0x51F0000 | 1309 | language + 218 | (499, 639), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x51F0001, 7: 0x51F0002 |",
    "| WSTAG290 | 0x215 | 685 | 683 | 0x2AC0000 | 814 | language + 232 | (480, 468), 0 | 0, 0, 0, 0 | 6, 0x60180000 | - | yes | 0: 0x2AC0001, 7: 0x2AC0002 |",
    "| WSTAG291 | 0x284 | 830 | 1276 | 0x4FD0000 | 1275 | language + 218 | (368, 413), 0 | 0, 0, 0, 0 | 6, 0x60180000 | - | yes | 0: 0x4FD0001, 7: 0x4FD0002 |",
    "| WSTAG295 | 0x216 | 840 | 1550 | 0x60F0000 | 1549 | language + 232 | (388, 228), 0 | 0, 0, 0, 0 | 31, 0x607C0000 | - | no | 0: 0x60F0001, 7: 0x60F0002 |",
    "| WSTAG296 | 0x285 | 874 | 1346 | 0x5430000 | 1345 | language + 218 | (347, 213), 0 | 0, 0, 0, 0 | 31, 0x607C0000 | - | no | 0: 0x5430001, 7: 0x5430002 |",
    "| WSTAG300 | 0x217 | 848 | 846 | 0x34F0000 | 845 | language + 232 | (1179, 521), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x34F0001, 7: 0x34F0002 |",
    "| WSTAG301 | 0x286 | 875 | 1075 | 0x4340001 | 1074 | language + 218 | (1181, 515), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x4340000, 7: 0x4340002 |",
    // The overlays with scenery of their own; "data": the start point is the overlay's data.
    "| WSTAG310 | 0x219 | 836 | 0x342 | 0x3430000 | 0x341 | language + 232 | (318, 408), 0 | 0, 0, 0, 0 | 42, 0x60A80000 | - | yes | 0: 0x3430001, 7: 0x3430002 |",
    "| WSTAG311 | 0x288 | 877 | 0x53C | 0x53D0000 | 0x53B | language + 218 | (309, 413), 0 | 0, 0, 0, 0 | 42, 0x60A80000 | - | yes | 0: 0x53D0001, 7: 0x53D0002 |",
    "| WSTAG710 | 0x265 | 681 | 0x2A7 | 0x2A80000 | 0x31D | language + 211 | data | 0, 0, 0, 0 | 47, 0x60BC0000 | - | yes | 0: 0x2A80001, 7: 0x2A80002, 4: 0x2A80003 |",
    "| WSTAG711 | 0x2cd | 1536 | 0x65D | 0x65E0000 | 0x65C | language + 246 | data | 0, 0, 0, 0 | 47, 0x60BC0000 | - | yes | 0: 0x65E0001, 7: 0x65E0002, 4: 0x65E0003 |",
    "| WSTAG715 | 0x266 | 1540 | 0x735 | 0x7360000 | 0x734 | language + 211 | data | 0, 0, 0, 0 | 62, 0x60F80000 | - | yes | 0: 0x7360001, 7: 0x7360002, 4: 0x7360003 |",
    "| WSTAG716 | 0x2ce | 1543 | 0x67F | 0x6800000 | 0x67E | language + 246 | data | 0, 0, 0, 0 | 62, 0x60F80000 | - | yes | 0: 0x6800001, 7: 0x6800002, 4: 0x6800003 |",
    "| WSTAG720 | 0x267 | 1544 | 0x66D | 0x66E0000 | 0x66C | language + 211 | data | 0, 0, 0, 0 | 24, 0x60600000 | - | yes | 0: 0x66E0001, 7: 0x66E0002 |",
    "| WSTAG721 | 0x2cf | 1552 | 0x675 | 0x6760000 | 0x674 | language + 246 | data | 0, 0, 0, 0 | 24, 0x60600000 | - | yes | 0: 0x6760001, 7: 0x6760002 |",
    "| WSTAG725 | 0x268 | 1556 | 0x6A3 | 0x6A40000 | 0x6A2 | language + 211 | data | 0, 0, 0, 0 | 63, 0x60FC0000 | - | yes | 0: 0x6A40001, 7: 0x6A40002, 4: 0x6A40003 |",
    "| WSTAG726 | 0x2d0 | 1560 | 0x687 | 0x6880000 | 0x686 | language + 246 | data | 0, 0, 0, 0 | 63, 0x60FC0000 | - | yes | 0: 0x6880001, 7: 0x6880002, 4: 0x6880003 |",
    "| WSTAG730 | 0x269 | 1564 | 0x679 | 0x67A0000 | 0x678 | language + 211 | data | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x67A0001, 7: 0x67A0002 |",
    "| WSTAG731 | 0x2d1 | 1568 | 0x6C6 | 0x6C70000 | 0x6C5 | language + 246 | data | 0, 0, 0, 0 | 8, 0x60200000 | - | no | 0: 0x6C70001, 7: 0x6C70002 |",
    "| WSTAG735 | 0x26a | 1572 | 0x6BA | 0x6BB0000 | 0x6B9 | language + 211 | data | 0, 0, 0, 0 | 25, 0x60640000 | - | yes | 0: 0x6BB0001, 7: 0x6BB0002, 4: 0x6BB0003 |",
    "| WSTAG736 | 0x2d2 | 1588 | 0x6C9 | 0x6CA0000 | 0x6C8 | language + 246 | data | 0, 0, 0, 0 | 25, 0x60640000 | - | yes | 0: 0x6CA0001, 7: 0x6CA0002, 4: 0x6CA0003 |",
    "| WSTAG755 | 0x26e | 1624 | 0x6D1 | 0x6D20000 | 0x6D0 | language + 204 | data | 128, 128, 128, 0 | 47, 0x60BC0000 | - | yes | 0: 0x6D20001, 7: 0x6D20002 |",
    "| WSTAG756 | 0x2d5 | 1625 | 0x6D4 | 0x6D50000 | 0x6D3 | language + 218 | data | 128, 128, 128, 0 | 47, 0x60BC0000 | - | yes | 0: 0x6D50001, 7: 0x6D50002 |",
    "| WSTAG760 | 0x26f | 1626 | 0x718 | 0x7190000 | 0x717 | language + 204 | data | 0, 0, 0, 0 | 26, 0x60680000 | 31, 0x607C0000 in `game_mode` 39-40 | no | 0: 0x7190001, 7: 0x7190002 |",
    "| WSTAG761 | 0x2d6 | 1627 | 0x6D7 | 0x6D80000 | 0x6D6 | language + 218 | data | 0, 0, 0, 0 | 26, 0x60680000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x6D80001, 7: 0x6D80002 |",
};

// overlay, events and their completion handlers ("-": none).
const struct {
    const char* overlay;
    // Holds "id: actions" items separated by semicolons. The order is part of the expectation: the
    // n-th item must be the n-th record of the overlay's event list, because the text entry is
    // counted from it.
    const char* events;
} event_table[] = {
    {"WSTAG200", "50: sets flags 0x400d and 0x7401; 52: `game_mode` = 4"},
    {"WSTAG202", "220: -"},
    {"WSTAG206", "730: sets flag 0x7400; 921: sets flag 0x40ca; 922: `game_mode` = 37"},
    {"WSTAG211", "925: sets flags 0xc23, 0x40a4 and 0x7400"},
    {"WSTAG235", "1200: -"},
    {"WSTAG236", "1201: -"},
    {"WSTAG237", "300: `game_mode` = 13"},
    {"WSTAG245", "1250: -; 1251: -"},
    {"WSTAG285", "40: -; 272: clears flag 0x4005; 340: sets flag 0x1c0c"},
    {"WSTAG295", "580: sets flags 0x1c1a and 0x404d; 891: sets flag 0x4058; 892: sets flag 0x4059"},
    {"WSTAG300", "349: -; 570: sets flags 0x404a, 0xc11 and 0x7401; 571: sets flags 0x404b and 0x7402; 572: sets flag 0x404c"},
    {"WSTAG310", "680: sets flags 0xc13, 0x7401 and 0x404e; 681: sets flags 0x404f and 0x7400; 682: sets flag 0x4050; 961: `game_mode` = 39"},
    {"WSTAG311", "931: sets flags 0x405e, 0xc33 and 0x7401; 932: sets flags 0x4067 and 0x7400; 933: sets flag 0x405f; 934: sets flag 0x4060; 981: sets flag 0x406c; 982: `game_mode` = 40"},
    {"WSTAG730", "1235: -"},
    {"WSTAG731", "1236: -"},
    {"WSTAG735", "790: sets flags 0x400e and 0x7400; 791: sets flags 0x8add and 0x4019"},
    {"WSTAG736", "1293: sets flags 0x4082 and 0x7400; 1294: sets flags 0x4083 and 0x8230"},
    {"WSTAG755", "780: sets flags 0x4001 and 0x7400; 781: sets flag 0x800c, `game_mode` = 31"},
    {"WSTAG756", "910: sets flags 0x405b and 0x7400; 911: sets flag 0x8019, `game_mode` = 36"},
    {"WSTAG760", "1240: -"},
    {"WSTAG761", "1241: -"},
};

// The stage tasks' first frame, as branches in order: the first whose conditions all hold starts
// its event. 'm' game_mode equal, 's' flag set, 'c' flag clear.
using condition = stage_condition;
// One way out of a stage task's first frame. A branch counts only when all its conditions hold and
// no earlier row of the same overlay matched, so a row can't be read without the rows above it.
struct branch {
    const char* overlay;
    std::vector<condition> conditions;
    // Usually an id that event_table lists for the overlay. It may also be one that the overlay
    // lacks, as 352 is for WSTAG756; as_started turns such an id into the outcome that can be
    // observed.
    int32_t event;
};
// The order of rows within an overlay decides overlaps. With flag 0x4005 clear in mode 11, both
// the 40 and the 272 rows of WSTAG285 hold, and 40 wins because it comes first. WSTAG295 lists 892
// before 891 for the same reason: with 0x4057 and 0x4058 both set, the result is 892. In WSTAG310
// the row for 682 has no flag, so in mode 23 it is reached only once 0x404E and 0x404F are both
// set.
const branch stage_tasks[] = {
    {"WSTAG200", {{'m', 3}, {'c', 0x400D}}, 50},
    {"WSTAG200", {{'m', 3}}, 52},
    {"WSTAG206", {{'m', 36}, {'c', 0x40CA}}, 921},
    {"WSTAG206", {{'m', 36}}, 922},
    {"WSTAG285", {{'c', 0x4005}}, 40},
    {"WSTAG285", {{'m', 11}}, 272},
    {"WSTAG285", {{'m', 13}, {'c', 0x1C0C}}, 340},
    {"WSTAG295", {{'m', 33}, {'c', 0x1C39}, {'s', 0x4058}}, 892},
    {"WSTAG295", {{'m', 33}, {'c', 0x1C39}, {'s', 0x4057}}, 891},
    {"WSTAG300", {{'m', 22}, {'s', 0x404A}, {'c', 0x404B}}, 571},
    {"WSTAG300", {{'m', 22}, {'s', 0x404B}, {'c', 0x404C}}, 572},
    {"WSTAG310", {{'m', 23}, {'c', 0x404E}}, 680},
    {"WSTAG310", {{'m', 23}, {'c', 0x404F}}, 681},
    {"WSTAG310", {{'m', 23}}, 682},
    {"WSTAG310", {{'m', 38}}, 961},
    {"WSTAG311", {{'m', 37}, {'c', 0x405E}}, 931},
    {"WSTAG311", {{'m', 37}, {'c', 0x4067}}, 932},
    {"WSTAG311", {{'m', 37}, {'c', 0x405F}}, 933},
    {"WSTAG311", {{'m', 37}, {'c', 0x4060}}, 934},
    {"WSTAG311", {{'m', 39}, {'c', 0x406C}}, 981},
    {"WSTAG311", {{'m', 39}}, 982},
    {"WSTAG735", {{'s', 0x400E}, {'c', 0x4019}}, 791},
    {"WSTAG736", {{'s', 0x4082}, {'c', 0x4083}}, 1294},
    {"WSTAG755", {{'m', 30}, {'s', 0x4001}}, 781},
    {"WSTAG756", {{'m', 13}, {'s', 0x1C0D}}, 352},
    {"WSTAG756", {{'m', 35}, {'s', 0x405B}}, 911},
};

// The child places of the stage tasks that have more than the event's, and the place their
// events go into (-1: they start none).
const struct {
    const char* overlay;
    // places is the number of child places the task must have after init, and event_place is the
    // index where a started event is looked for. Where an event can start, the index is the last
    // place: WSTAG310 has six places, so its event is in place 5.
    int32_t places, event_place;
} places_table[] = {
    {"WSTAG310", 6, 5}, {"WSTAG311", 7, 6}, {"WSTAG730", 1, -1}, {"WSTAG731", 1, -1},
    {"WSTAG735", 11, 10}, {"WSTAG736", 11, 10}, {"WSTAG755", 1, 0}, {"WSTAG756", 1, 0},
};
// The base of the events' text entries: file 274, or 295 or 330 for these.
const struct {
    const char* overlay;
    // Becomes the upper 16 bits of the expected text entry, so file 295 gives entries from
    // 0x1270000 and file 330 gives entries from 0x14A0000.
    uint32_t text_file;
} text_files[] = {
    {"WSTAG300", 295}, {"WSTAG310", 295}, {"WSTAG311", 295}, {"WSTAG730", 330}, {"WSTAG731", 330}, {"WSTAG735", 330},
    {"WSTAG736", 330}, {"WSTAG755", 330}, {"WSTAG756", 330}, {"WSTAG760", 330}, {"WSTAG761", 330},
};

// These tasks have a single child place, which holds their event at index 0. WSTAG245 has the
// place but no row in stage_tasks, so it must leave the place empty in every mode that
// OverlaysWithoutATestStartNothing tries.
const char* const one_place[] = {"WSTAG200", "WSTAG206", "WSTAG245", "WSTAG285", "WSTAG295", "WSTAG300"};
// For these overlays the init must leave the actor pointer null; every other row of init_table
// expects the fixture's actors.
const char* const no_actors[] = {"WSTAG219", "WSTAG238", "WSTAG275"};

// places_table is asked first, then one_place, and an overlay in neither is expected to have no
// child places. A new overlay whose task has places must be added to one of the two lists, or the
// init test will expect 0.
int32_t places_of(const std::string& overlay) {
    for (const auto& p : places_table)
        if (overlay == p.overlay) return p.places;
    return stage_table_listed_in(one_place, overlay) ? 1 : 0;
}

// The fallback of 0 also covers overlays without any child place, so the result is not a valid
// index by itself. Callers must check the task's place count before using it, and must treat -1 as
// "no event is ever placed here".
int32_t event_place_of(const std::string& overlay) {
    for (const auto& p : places_table)
        if (overlay == p.overlay) return p.event_place;
    return 0;
}

// Gives the file number alone. The events test shifts it into the upper half of the entry and adds
// the event's position.
uint32_t text_file_of(const std::string& overlay) {
    for (const auto& t : text_files)
        if (overlay == t.overlay) return t.text_file;
    return 274;
}

// One line of init_table with its numbers already converted. Only the rule for the second sound
// pair stays as text, because its result depends on the game mode and a flag and so can't be a
// single value per row.
struct init_row {
    std::string overlay;
    int32_t map, file;
    // text_base comes from the "language + n" cell and leaves the language out; the init test
    // hands the language over separately for each of its passes.
    int32_t tiles, sprites, texture, text_base, x, y, facing;
    uint8_t tint[4];
    int32_t bank, music;
    std::string second;
    bool encounters;
    // Kept as a list of pairs in the order written, not as a map, because the order of the
    // map-data calls is part of what is checked. WSTAG710, for example, must use slot 0, then 7,
    // then 4.
    std::vector<std::pair<int32_t, int32_t>> slots;
};

// Cells are taken by position, so a line needs all thirteen in the order given above init_table.
// The indexing is unchecked, and a missing or swapped cell would shift every later value. Numbers
// may be decimal or hexadecimal, as in "466" and "0x342".
init_row parse(const char* line) {
    std::vector<std::string> c = stage_table_cells(line);
    init_row r{};
    r.overlay = c[0];
    r.map = stage_table_number(c[1]);
    r.file = stage_table_number(c[2]);
    r.tiles = stage_table_number(c[3]);
    r.sprites = stage_table_number(c[4]);
    r.texture = stage_table_number(c[5]);
    r.text_base = stage_table_text_base(c[6]);
    const stage_table_start_point start = stage_table_start(c[7]);
    r.x = start.x;
    r.y = start.y;
    r.facing = start.facing;
    stage_table_tint(c[8], r.tint);
    // The sound cell holds two values, so "4, 0x60100000" fills bank with 4 and music with
    // 0x60100000 in one assignment.
    std::tie(r.bank, r.music) = stage_table_sound(c[9]);
    r.second = c[10];
    // Only the exact text "yes" counts; any other spelling reads as an overlay without encounter
    // areas.
    r.encounters = c[11] == "yes";
    r.slots = stage_table_slots(c[12]);
    return r;
}

// The tests work on global state: the flags, the game mode, field_stage_info and the loaded
// overlays. Powering on before and after each test keeps one test's state out of the next, and
// tests that loop over cases repeat it inside the loop.
class StageScripts : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

// Checks the links from both ends: from the overlay's name to its descriptor and disc file, and
// from the map number to the registry row that must name the same overlay and file. An entry
// changed on one side only fails here.
TEST_F(StageScripts, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    for (const char* line : init_table) {
        init_row r = parse(line);
        SCOPED_TRACE(r.overlay);
        const wstag_desc* d = wstag_desc_named(r.overlay.c_str());
        // The asserts guard the pointer uses that follow. A failed one leaves the whole test, so
        // the rows after it are not checked in that run.
        ASSERT_NE(d, nullptr);
        const overlay_desc* o = wstag_overlay(d);
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->name, r.overlay.c_str());
        EXPECT_EQ(o->file_id, (uint32_t)r.file);
        const wstag_map_row* row = wstag_registry_find(r.map, 0);
        ASSERT_NE(row, nullptr) << std::hex << r.map;
        ASSERT_NE(row->overlay, nullptr) << std::hex << r.map;
        EXPECT_STREQ(row->overlay, r.overlay.c_str()) << std::hex << r.map;
        EXPECT_EQ(row->file, r.file) << std::hex << r.map;
    }
}

// Runs each row with the seven languages 0 to 6. Only the language changes between passes, so a
// value that wrongly depends on it, or a text file that fails to follow it, shows up as a
// mismatch.
TEST_F(StageScripts, EachInitWritesItsTableForEveryLanguage) {
    for (const char* line : init_table) {
        init_row r = parse(line);
        for (int32_t language = 0; language <= 6; language++) {
            // The fields are filled by position and nearly all are plain integers, so two swapped
            // arguments would still compile. The order must follow the declaration of
            // stage_init_expectation, starting with the place count.
            stage_init_expectation want{places_of(r.overlay), r.tiles, r.sprites, r.texture, r.text_base, r.x, r.y, r.facing};
            memcpy(want.tint, r.tint, 4);
            want.map_objects = stage_script_map_objects;
            want.actors = stage_table_listed_in(no_actors, r.overlay) ? nullptr : stage_script_actors;
            want.encounter_areas = r.encounters ? stage_script_encounters : nullptr;
            // Turns the slot pairs into the calls expected from the init, in the same order as the
            // table.
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay.c_str(), language, want);
        }
    }
}

// stage_sound_cases expands the rule's text into modes and flag values, each with the verdict
// whether the second pair applies. A new wording in the table therefore has to be one that this
// helper understands.
TEST_F(StageScripts, TheSecondSoundPairAtTheBoundariesOfItsRule) {
    for (const char* line : init_table) {
        init_row r = parse(line);
        for (const stage_sound_case& c : stage_sound_cases(r.second)) {
            SCOPED_TRACE(r.overlay + " game mode " + std::to_string(c.game_mode) + (c.flag_1a0a ? " flag set" : ""));
            // The mode and the flag must be in place before the map is entered, since the init
            // picks the pair while it runs. Clearing field_stage_info ensures that the values read
            // afterwards were written by this init and not by the previous case.
            field_power_on();
            gamestate_flags.gamestate_flag_set(0x1A0A, c.flag_1a0a ? 1 : 0);
            memset(&field_stage_info, 0, sizeof field_stage_info);
            ASSERT_NE(stage_script_enter(r.overlay.c_str(), c.game_mode), nullptr);
            // When the rule does not apply, the row's own pair must remain. For rows such as
            // WSTAG238 the first pair is already 31 and 0x607C0000, with no second pair listed.
            EXPECT_EQ(field_stage_info.sound_bank, c.second ? 31 : r.bank);
            EXPECT_EQ(field_stage_info.music, c.second ? 0x607C0000 : r.music);
        }
    }
}

// Repeats the two kinds of rule with the numbers written out, independent of how the rule text is
// parsed. For WSTAG200 the modes step over each edge: 19 to 20, 23 to 24, 38 to 39 and 40 to 41.
// For WSTAG201 the first pair stays only when mode 38 and the flag come together, so each is also
// tried without the other.
TEST_F(StageScripts, TheSecondPairOfTheFirstTwoOverlaysByMode) {
    struct {
        const char* overlay;
        int32_t game_mode;
        bool flag;
        int32_t bank, music;
    } cases[] = {
        {"WSTAG200", 19, false, 4, 0x60100000},  {"WSTAG200", 20, false, 31, 0x607C0000},
        {"WSTAG200", 23, false, 31, 0x607C0000}, {"WSTAG200", 24, false, 4, 0x60100000},
        {"WSTAG200", 38, false, 4, 0x60100000},  {"WSTAG200", 39, false, 31, 0x607C0000},
        {"WSTAG200", 40, false, 31, 0x607C0000}, {"WSTAG200", 41, false, 4, 0x60100000},
        {"WSTAG201", 38, true, 4, 0x60100000},   {"WSTAG201", 38, false, 31, 0x607C0000},
        {"WSTAG201", 37, true, 31, 0x607C0000},  {"WSTAG201", 37, false, 31, 0x607C0000},
    };
    for (const auto& c : cases) {
        field_power_on();
        gamestate_flags.gamestate_flag_set(0x1A0A, c.flag ? 1 : 0);
        memset(&field_stage_info, 0, sizeof field_stage_info);
        ASSERT_NE(stage_script_enter(c.overlay, c.game_mode), nullptr);
        EXPECT_EQ(field_stage_info.sound_bank, c.bank) << c.overlay << " mode " << c.game_mode << " flag " << c.flag;
        EXPECT_EQ(field_stage_info.music, c.music) << c.overlay << " mode " << c.game_mode << " flag " << c.flag;
    }
}

// The events listed for an overlay as (id, handler text); none when it is not listed.
std::vector<std::pair<int32_t, std::string>> events_of(const std::string& overlay) {
    for (const auto& row : event_table)
        if (overlay == row.overlay) return stage_table_events(row.events);
    // An empty list means that the init must leave the event pointer null, not that it points to
    // an empty list.
    return {};
}

// Every overlay is entered in mode 0, as the event list is expected to be the same whatever the
// stage task would later start.
TEST_F(StageScripts, EventsAreSetOnlyForOverlaysWithEventsAndListTheirIds) {
    for (const char* line : init_table) {
        init_row r = parse(line);
        SCOPED_TRACE(r.overlay);
        // Without this, the pointer left by the previous overlay could pass for this one's, and
        // the null check below would prove nothing about the init.
        memset(&field_stage_info, 0, sizeof field_stage_info);
        ASSERT_NE(stage_script_enter(r.overlay.c_str(), 0), nullptr);
        auto events = events_of(r.overlay);
        if (events.empty()) {
            EXPECT_EQ(field_stage_info.events, nullptr);
            continue;
        }
        ASSERT_NE(field_stage_info.events, nullptr);
        // Also serves as the offset of the text entry: the first event uses the base entry and
        // each following one the next. For WSTAG300 the third event, 571, is expected at its base
        // plus 2.
        size_t n = 0;
        for (const field_event_record* e = field_stage_info.events; e->id != -1; e++, n++) {
            // Stops before events[n] is read out of range, and also ends the walk if the record
            // with id -1 that closes the list is missing.
            ASSERT_LT(n, events.size());
            EXPECT_EQ(e->id, events[n].first);
            EXPECT_NE(e->script, nullptr) << "the imported script";
            // The overlay's text file over the fixture's entry.
            EXPECT_EQ(e->text_entry, (text_file_of(r.overlay) << 16 | STAGE_SCRIPT_TEXT_ENTRY) + n);
        }
        // Catches a list that ends too early; one that is too long has already failed inside the
        // loop.
        EXPECT_EQ(n, events.size());
    }
}

// Goes through every listed event, including those marked "-", so the lack of a handler is handed
// to the helper as an expectation too. The trace carries the table text, since the comparison
// itself happens inside the helper.
TEST_F(StageScripts, EachCompletionSetsItsFlagsOrGameMode) {
    for (const auto& row : event_table) {
        for (const auto& [id, text] : events_of(row.overlay)) {
            SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(id) + ": " + text);
            expect_stage_completion(row.overlay, id, text);
        }
    }
}

// The event the branches start in that state, 0 for none.
using flag_state = stage_flag_state;

// An event id that the overlay's table lacks starts an event task that ends at once, with no id.
enum : int32_t { ENDED_AT_ONCE = -2 };
// The branch of WSTAG756 to 352 is real, but its events are only 910 and 911. Listing the pair
// here keeps the branch in stage_tasks while expecting the outcome of a missing id.
const struct {
    const char* overlay;
    int32_t event;
} absent_events[] = {{"WSTAG756", 352}};

// Translates the id a branch asks for into what started_event can report. All ids pass unchanged
// except the pairs in absent_events, so expected and observed values can be compared directly.
int32_t as_started(const std::string& overlay, int32_t event) {
    for (const auto& a : absent_events)
        if (overlay == a.overlay && event == a.event) return ENDED_AT_ONCE;
    return event;
}

// The model that the real stage tasks are compared with: it walks stage_tasks from the top and
// takes the first row of this overlay that holds. For WSTAG200 in mode 3 with 0x400D set, the row
// for 50 fails and the next gives 52.
int32_t reference_event(const std::string& overlay, const flag_state& s) {
    for (const branch& b : stage_tasks)
        if (overlay == b.overlay && stage_conditions_hold(b.conditions, s)) return as_started(overlay, b.event);
    return 0;
}

// Starts the overlay's map in that state and runs its stage task twice: the event in place 0,
// or 0 when none started.
int32_t started_event(const std::string& overlay, const flag_state& s) {
    // Flags not named in the state keep their power-on value. Cases such as mode 3 with an empty
    // flag list rely on that value being clear.
    field_power_on();
    for (auto [f, set] : s.flags) gamestate_flags.gamestate_flag_set(f, set ? 1 : 0);
    task_object* task = stage_script_enter(overlay.c_str(), s.game_mode);
    // A failed entry gives -1, which is neither an event, nor 0 for "none", nor ENDED_AT_ONCE, so
    // it can't match an expected result by accident. An ASSERT can't be used here because the
    // function returns a value.
    if (!task) return -1;
    // Cleared after the init and before the task's first run, so that a nonzero value found below
    // can only come from the task.
    field_stage_info.event_running = 0;
    stage_task(task, task->work);
    // The state moves on after the first frame whether or not an event was started; the choice is
    // not repeated while the map runs.
    EXPECT_EQ(task->state, 1) << "decided once";
    const int32_t place = event_place_of(overlay);
    // The place is read only if the task has places and the overlay uses one for events. WSTAG730
    // has a place but an event place of -1, so for it only event_running can reveal a start.
    task_object* first = task->places && place >= 0 ? field_place(task, place) : nullptr;
    // Emptying the place makes a second start visible: if the next frame made an event again, the
    // place would be filled. The pointer in first still refers to the original event, which is
    // examined below.
    if (first) field_place(task, place) = nullptr;
    stage_task(task, task->work);
    EXPECT_TRUE(!first || !field_place(task, place)) << "nothing starts on the next frame";
    if (!first) {
        // An empty place alone would miss an event put somewhere else, so the running mark has to
        // be zero as well.
        EXPECT_EQ(field_stage_info.event_running, 0) << "no event was started";
        return 0;
    }
    // Both signs are needed: a task that has ended and an id of 0. Returning the bare id would
    // give 0, which callers read as "nothing started".
    if (first->state == TASK_STATE_END && ((field_event*)first)->id == 0) return ENDED_AT_ONCE;
    return ((field_event*)first)->id;
}

// Each branch is tried in a state where all its conditions hold and in the further states that
// stage_branch_cases derives from it. The real task must agree with reference_event in every one.
TEST_F(StageScripts, EachBranchStartsItsEventAndEachConditionFalseChangesTheOutcome) {
    for (const branch& b : stage_tasks) {
        const auto cases = stage_branch_cases(stage_tasks, b);
        const flag_state& holds = cases.front().second;
        // Checks the table against itself before any task runs. If an earlier row of the overlay
        // also held in this state, the branch would be hidden and its own cases would be testing
        // another one.
        EXPECT_EQ(reference_event(b.overlay, holds), as_started(b.overlay, b.event)) << b.overlay << " branch to " << b.event;
        for (const auto& [name, s] : cases) {
            // Making a condition false need not mean that nothing starts, so the expected event is
            // worked out again for each state. Setting 0x400D for the first branch of WSTAG200
            // leads to 52, not to 0.
            int32_t expected = reference_event(b.overlay, s);
            EXPECT_EQ(started_event(b.overlay, s), expected) << b.overlay << " branch to " << b.event << ": " << name;
        }
    }
}

// Covers the rows of init_table that have no row in stage_tasks, so an overlay gaining a branch
// moves out of this test by itself.
TEST_F(StageScripts, OverlaysWithoutATestStartNothing) {
    for (const char* line : init_table) {
        init_row r = parse(line);
        bool tested = false;
        for (const branch& b : stage_tasks) tested |= r.overlay == b.overlay;
        if (tested) continue;
        // Modes 3, 22, 33 and 36 start events in other overlays, which would expose a task wired
        // to the wrong one. No branch names mode 0 or 45. No flags are set in any of these runs.
        for (int32_t mode : {0, 3, 22, 33, 36, 45})
            EXPECT_EQ(started_event(r.overlay, {mode, {}}), 0) << r.overlay << " in mode " << mode;
    }
}

// The expected events are written out here instead of taken from reference_event, so a wrong order
// in stage_tasks can't hide behind a model built from the same table. The first cases show that
// the 0x4005 branch of WSTAG285 ignores the mode and comes before the mode 11 and mode 13
// branches.
TEST_F(StageScripts, TheEdgesOfTheStageTasks) {
    struct {
        const char* name;
        const char* overlay;
        flag_state state;
        int32_t event;
    } cases[] = {
        {"WSTAG285 with 0x4005 clear starts 40 in mode 0", "WSTAG285", {0, {{0x4005, false}}}, 40},
        {"... in mode 11", "WSTAG285", {11, {{0x4005, false}}}, 40},
        {"... in mode 13 with 0x1C0C clear", "WSTAG285", {13, {{0x4005, false}, {0x1C0C, false}}}, 40},
        {"... in mode 45", "WSTAG285", {45, {{0x4005, false}}}, 40},
        {"WSTAG285 with 0x4005 set in mode 11 starts 272", "WSTAG285", {11, {{0x4005, true}}}, 272},
        {"WSTAG295 in mode 33 with 0x4057 and 0x4058 set starts 892", "WSTAG295",
         {33, {{0x4057, true}, {0x4058, true}}}, 892},
        {"WSTAG295 in mode 33 with both clear starts nothing", "WSTAG295", {33, {}}, 0},
        {"WSTAG295 in mode 33 with 0x1C39 set starts nothing", "WSTAG295",
         {33, {{0x1C39, true}, {0x4057, true}, {0x4058, true}}}, 0},
        {"WSTAG206 in mode 36 with 0x40CA clear starts 921", "WSTAG206", {36, {{0x40CA, false}}}, 921},
        {"WSTAG206 in mode 36 with 0x40CA set starts 922", "WSTAG206", {36, {{0x40CA, true}}}, 922},
        {"WSTAG200 in mode 3 with 0x400D clear starts 50", "WSTAG200", {3, {}}, 50},
        {"WSTAG200 in mode 3 with 0x400D set starts 52", "WSTAG200", {3, {{0x400D, true}}}, 52},
        {"WSTAG200 in mode 4 starts nothing", "WSTAG200", {4, {}}, 0},
        {"WSTAG300 in mode 22 with 0x404A set and 0x404B clear starts 571", "WSTAG300", {22, {{0x404A, true}}}, 571},
        {"WSTAG300 in mode 22 with 0x404B set and 0x404C clear starts 572", "WSTAG300",
         {22, {{0x404A, true}, {0x404B, true}}}, 572},
    };
    for (const auto& c : cases) EXPECT_EQ(started_event(c.overlay, c.state), c.event) << c.name;
}

// Tests the choice alone, with rules made up for it and no overlay entered. In mode 6 with no
// flags, rule 1's guard holds but neither branch matches; the search must go on to rule 2 and give
// event 62 in place 1 instead of stopping with nothing.
TEST_F(StageScripts, AGuardThatHoldsWithoutAMatchingBranchFallsThrough) {
    // Rule 1: mode 5 to 7 guards a branch on flag 0x4010 set and one on 0x4011 set; rule 2: flag
    // 0x4012 clear starts 62 into place 1; rule 3 always starts 63.
    const wstag_rule rules[] = {
        {{{WSTAG_TEST_MODE, 5, 7}},
         2,
         {{{{WSTAG_TEST_FLAG_SET, 0x4010, 0}}, 60, 0}, {{{WSTAG_TEST_FLAG_SET, 0x4011, 0}}, 61, 0}}},
        {{{WSTAG_TEST_FLAG_CLEAR, 0x4012, 0}}, 1, {{{}, 62, 1}}},
        {{}, 1, {{{}, 63, 0}}},
    };
    struct {
        const char* name;
        int32_t game_mode;
        std::vector<int32_t> set_flags;
        int32_t event, place;
    } cases[] = {
        {"the guard's first branch", 5, {0x4010, 0x4011}, 60, 0},
        {"its second branch at the top of the range", 7, {0x4011}, 61, 0},
        {"the guard holds, no branch matches: the next rule", 6, {}, 62, 1},
        {"the guard fails below the range", 4, {0x4010}, 62, 1},
        {"the guard fails above the range", 8, {0x4010}, 62, 1},
        {"no guard holds but the last rule's", 6, {0x4012}, 63, 0},
    };
    for (const auto& c : cases) {
        field_power_on();
        gamestate_data.game_mode = c.game_mode;
        for (int32_t f : c.set_flags) gamestate_flags.gamestate_flag_set(f, 1);
        // The 3 is the number of rules to look at. The last rule has no conditions, so with all
        // three in play there is always a result, and a null here is a failure.
        const wstag_branch* b = wstag_choose(rules, 3);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->event, c.event) << c.name;
        EXPECT_EQ(b->place, c.place) << c.name;
    }
    // Leaves out the unconditional rule by passing a count of 2. Mode 6 passes rule 1's guard with
    // neither branch flag set, and 0x4012 being set fails rule 2, so the search runs out and must
    // return null.
    field_power_on();
    gamestate_data.game_mode = 6;
    gamestate_flags.gamestate_flag_set(0x4012, 1);
    EXPECT_EQ(wstag_choose(rules, 2), nullptr) << "nothing matches";
}

// Stands for an event's constructor; the test compares only its address. Its signature must match
// the constructor field, since the routine table stores it as a plain function pointer and it is
// compared in its real type afterwards.
task_object* constructed_event(task_object* event) { return event; }

// The third field of an event tells the two kinds apart: true for 77, which must get a routine and
// no script, and false for 78, which must get its script and no constructor.
TEST_F(StageScripts, AConstructedEventTakesItsRoutineAndOneWithoutItIsFatal) {
    // Event 77 is made by a routine of the overlay, event 78 runs its script.
    const wstag_event events[] = {
        {77, 0, true, false, {}, {}, WSTAG_NO_MODE},
        {78, 0, false, false, {}, {}, WSTAG_NO_MODE},
    };
    const int16_t script[] = {0x0000};
    // The text is the key by which the routine is found, so it must spell out the role with the
    // event's id exactly.
    const wstag_routine routines[] = {{"event 77 constructor", (void (*)())constructed_event}};
    wstag_tables tables{};
    // Scripts are matched to events by position, so index 1 belongs to event 78. Index 0 stays
    // null because event 77 does not use one.
    tables.scripts[1] = script;
    wstag_desc d{};
    d.name = "WSTAG9XX";
    d.events = events;
    d.event_count = 2;
    d.routines = routines;
    d.routine_count = 1;
    d.data = &tables;
    wstag_build_events(d);
    EXPECT_EQ(tables.events[0].id, 77);
    EXPECT_EQ(tables.events[0].constructor, constructed_event);
    EXPECT_EQ(tables.events[0].script, nullptr);
    EXPECT_EQ(tables.events[1].id, 78);
    EXPECT_EQ(tables.events[1].constructor, nullptr);
    EXPECT_EQ(tables.events[1].script, script);
    // The list is closed by an id of -1 right after the last event, which is what loops over the
    // events stop at.
    EXPECT_EQ(tables.events[2].id, -1);

    // A routine exists but for the wrong event, so this shows that the role is matched by its text
    // and that any routine at hand is not simply taken.
    const wstag_routine other[] = {{"event 78 constructor", (void (*)())constructed_event}};
    d.routines = other;
    // The exit happens in the child process of the death test, so this process goes on and can try
    // the next setup with the same descriptor.
    EXPECT_EXIT(wstag_build_events(d), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                "WSTAG9XX has no routine for the role \"event 77 constructor\"");
    // With no routine table at all the outcome must be the same message, not a read through the
    // null pointer.
    d.routines = nullptr;
    d.routine_count = 0;
    EXPECT_EXIT(wstag_build_events(d), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                "WSTAG9XX has no routine for the role \"event 77 constructor\"");
}

// WSTAG221 has no event list, no encounter areas, no child places and no branch. Mode 3 is used
// because it does start an event in WSTAG200.
TEST_F(StageScripts, AMapWithoutEventsOrTestLeavesEventsAndEncountersZero) {
    // The nulls expected below only say something about the init if the structure was cleared
    // first; since the init need not write those fields, old pointers would otherwise remain.
    memset(&field_stage_info, 0, sizeof field_stage_info);
    task_object* task = stage_script_enter("WSTAG221", 3);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(field_stage_info.events, nullptr);
    EXPECT_EQ(field_stage_info.encounter_areas, nullptr);
    stage_task(task, task->work);
    EXPECT_EQ(field_stage_info.event_running, 0);
    EXPECT_EQ(task->places, 0);
}

// The overlay's tables are written to while a map runs, so a second visit must not see what the
// first one left. File 466 is WSTAG200 and file 522 is WSTAG201, both loaded into the same slot.
TEST_F(StageScripts, AnOverlaysDataStartsFromItsStartUpValuesOnEachLoad) {
    const wstag_desc* d = wstag_desc_named("WSTAG200");
    ASSERT_NE(d, nullptr);
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    // Copied straight after the load and before the map is entered, so it holds the start-up
    // values and nothing the init has built.
    std::vector<uint8_t> start((uint8_t*)d->data, (uint8_t*)d->data + sizeof(wstag_tables));
    ASSERT_NE(stage_script_enter("WSTAG200", 3), nullptr);
    ((uint8_t*)d->data)[8] ^= 0x5A;
    // Loading the other overlay displaces WSTAG200, so the load after it is a real return to the
    // overlay. The byte flipped just before ensures that the data differs from what the first
    // entry left behind.
    overlay_load(2, 522, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    // Compares the whole structure byte by byte, so a single field that survives the reload is
    // enough to fail.
    EXPECT_EQ(std::vector<uint8_t>((uint8_t*)d->data, (uint8_t*)d->data + sizeof(wstag_tables)), start);
}

}} // namespace
