// The stage scripts of maps 0x247 to 0x264 and their counterparts 0x2B1 to 0x2CC, checked against
// their tables as they are written with the common rules applied (tiles F - 1, texture F - 2,
// sprites F:0, slots F:1, F:2 and F:3, the bank's first sequence): what each init writes, the music
// and map-object choices at their mode boundaries, the events and their completions, the stage
// tasks' first frames, the three-type piece animator and the exits patched by the gate values.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_piece_cycle.h"

namespace { namespace QLM_UNIT {

// | overlay | map | file | F | start (pixels) | bank | n | slots | other |
const char* const init_rows[] = {
    "| WSTAG550 | 0x247 | 1135 | 0x46E | (278, 262) | 20 | 0xEF | 0, 7, 4 | tint 0x54, 0x67, 0x96, 0; music override A |",
    "| WSTAG551 | 0x2B1 | 1406 | 0x5D2 | (202, 152) | 20 | 0xF6 | 0, 7, 4 | music override B |",
    "| WSTAG555 | 0x248 | 544 | 0x244 | (1239, 1207) | 56 | 0xEF | 0 = F:2, 7 = F:1, 4 = F:3 | `texture_file` 0x321 |",
    "| WSTAG556 | 0x2B2 | 1410 | 0x5E3 | (256, 1283) | 56 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG560 | 0x249 | 689 | 0x2B0 | (601, 427) | 65 | 0xEF | 0, 7, 4 | `texture_file` 0x324; tint 0x54, 0x67, 0x96, 0 |",
    "| WSTAG561 | 0x2B3 | 1414 | 0x5D6 | (623, 479) | 65 | 0xF6 | 0, 7, 4 | |",
    "| WSTAG565 | 0x24A | 1308 | 0x51B | (199, 485) | 20 | 0xEF | 0, 7, 4 | music override A |",
    "| WSTAG566 | 0x2B4 | 1418 | 0x6C4 | (1285, 903) | 20 | 0xF6 | 0, 7, 4 | no `events`; music override B |",
    "| WSTAG570 | 0x24B | 1061 | 0x424 | (666, 244) | 20 | 0xEF | 0, 7, 4 | `tiles_file` 0x422, `texture_file` 0x423; tint 0x54, 0x67, 0x96, 0; no `events`; music override A |",
    "| WSTAG571 | 0x2B5 | 1422 | 0x5DA | (201, 235) | 20 | 0xF6 | 0, 7, 4 | no `events`; music override B |",
    "| WSTAG575 | 0x24C | 1154 | 0x481 | (348, 248) | 57 | 0xEF | 0, 7, 4 | |",
    "| WSTAG576 | 0x2B6 | 1426 | 0x5DE | (512, 166) | 57 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG580 | 0x24D | 1430 | 0x780 | (246, 946) | 57 | 0xEF | 0, 7, 4 | |",
    "| WSTAG581 | 0x2B7 | 1431 | 0x77A | (260, 941) | 57 | 0xF6 | 0, 7, 4 | no `events`, no `actors` |",
    "| WSTAG585 | 0x24E | 1292 | 0x505 | (306, 347) | 57 | 0xEF | 0, 7, 4 | |",
    "| WSTAG586 | 0x2B8 | 1435 | 0x5EB | (300, 340) | 57 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG590 | 0x24F | 1293 | 0x50B | (306, 347) | 57 | 0xEF | 0, 7, 4 | no `events` |",
    "| WSTAG591 | 0x2B9 | 1439 | 0x5E7 | (295, 346) | 57 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG595 | 0x250 | 1294 | 0x508 | (306, 347) | 57 | 0xEF | 0, 7, 4 | no `events` |",
    "| WSTAG596 | 0x2BA | 1443 | 0x5F3 | (300, 340) | 57 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG600 | 0x251 | 1282 | 0x501 | (308, 351) | 57 | 0xEF | 0, 7, 4 | no `events` |",
    "| WSTAG601 | 0x2BB | 1447 | 0x5EF | (300, 340) | 57 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG605 | 0x252 | 1158 | 0x485 | (488, 320) | 57 | 0xEF | 0, 7, 4 | |",
    "| WSTAG606 | 0x2BC | 1451 | 0x613 | (704, 604) | 57 | 0xF6 | 0, 7, 4 | |",
    "| WSTAG610 | 0x253 | 1217 | 0x4C0 | (211, 609) | 58 | 0xEF | 0, 7, 4 | `tiles_file` 0x4BA, `texture_file` 0x4BF; no `events`, no `actors` |",
    "| WSTAG611 | 0x2BD | 1455 | 0x61B | (189, 600) | 58 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG615 | 0x254 | 1374 | 0x55D | (191, 687) | 58 | 0xEF | 0, 7, 4 | tint 0x80, 0x80, 0x80, 0; `map_objects` by game mode (below) |",
    "| WSTAG616 | 0x2BE | 1459 | 0x623 | (183, 690) | 58 | 0xF6 | 0, 7, 4 | tint 0x80, 0x80, 0x80, 0 |",
    "| WSTAG621 | 0x2BF | 1463 | 0x617 | (540, 387) | 21 | 0xF6 | 0, 7 | no `encounter_areas`, no `events` |",
    "| WSTAG625 | 0x256 | 1166 | 0x48C | (514, 374) | 21 | 0xD3 | 0, 7 | no `encounter_areas` |",
    "| WSTAG630 | 0x257 | 1173 | 0x494 | (431, 280) | 56 | 0xD3 | 0, 7, 4 | no `events` |",
    "| WSTAG631 | 0x2C0 | 1467 | 0x61F | (352, 561) | 56 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG635 | 0x258 | 1181 | 0x49C | (521, 795) | 56 | 0xD3 | 0, 7, 4 | no `events` |",
    "| WSTAG636 | 0x2C1 | 1471 | 0x637 | (287, 753) | 56 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG640 | 0x259 | 1185 | 0x4A0 | (500, 800) | 56 | 0xEF | 0, 7, 4 | no `events`, no `actors` |",
    "| WSTAG641 | 0x2C2 | 1475 | 0x633 | (245, 762) | 56 | 0xF6 | 0, 7, 4 | no `events`, no `actors` |",
    "| WSTAG645 | 0x25A | 1193 | 0x4A8 | (396, 557) | 56 | 0xD3 | 0, 7, 4 | no `events`, no `actors` |",
    "| WSTAG646 | 0x2C3 | 1479 | 0x62B | (713, 571) | 56 | 0xF6 | 0, 7, 4 | |",
    "| WSTAG650 | 0x25B | 1359 | 0x54E | (239, 600) | 22 | 0xD3 | 0, 7 | music override C |",
    "| WSTAG651 | 0x2C4 | 1483 | 0x62F | (459, 529) | 22 | 0xF6 | 0, 7 | |",
    "| WSTAG655 | 0x25C | 1177 | 0x497 | (121, 208) | 22 | 0xD3 | 0, 7 | `texture_file` 0x498; music override A |",
    "| WSTAG656 | 0x2C5 | 1487 | 0x627 | (242, 303) | 22 | 0xF6 | 0, 7 | |",
    "| WSTAG660 | 0x25D | 1224 | 0x4C7 | (504, 738) | 23 | 0xCC | 0, 7 | tint 0x54, 0x67, 0x96, 0; no `encounter_areas`; music override C |",
    "| WSTAG661 | 0x2C6 | 1491 | 0x666 | (506, 734) | 23 | 0xDA | 0, 7 | tint 0x80, 0x80, 0x80, 0; no `encounter_areas`; music override B |",
    "| WSTAG675 | 0x25E | 1201 | 0x4B0 | (368, 480) | 61 | 0xCC | 0, 7 | music override C |",
    "| WSTAG676 | 0x2C7 | 1495 | 0x662 | (334, 489) | 23 | 0xDA | 0, 7 | music override B |",
    "| WSTAG685 | 0x260 | 1225 | 0x4C4 | (567, 431) | 60 | 0xCC | 0, 7 | no `encounter_areas` |",
    "| WSTAG686 | 0x2C8 | 1503 | 0x5FF | (978, 314) | 60 | 0xDA | 0, 7 | no `encounter_areas`, no `events` |",
    "| WSTAG690 | 0x261 | 1504 | 0x641 | (1214, 730) | 61 | 0xD3 | 0, 7, 4 | no `events` |",
    "| WSTAG691 | 0x2C9 | 1508 | 0x630 | (1140, 693) | 61 | 0xF6 | 0, 7, 4 | `tiles_file` 0x62C, `texture_file` 0x628; no `events` |",
    "| WSTAG695 | 0x262 | 1512 | 0x76E | (818, 213) | 47 | 0xD3 | 0, 7, 4 | no `events` |",
    "| WSTAG696 | 0x2CA | 1516 | 0x603 | (186, 585) | 47 | 0xF6 | 0, 7, 4 | no `events` |",
    "| WSTAG700 | 0x263 | 1520 | 0x645 | (256, 293) | 7 | 0xD3 | 0, 7 | no `encounter_areas` |",
    "| WSTAG701 | 0x2CB | 1524 | 0x66A | (324, 247) | 7 | 0xF6 | 0, 7 | no `encounter_areas` |",
    "| WSTAG705 | 0x264 | 1528 | 0x649 | (1252, 123) | 62 | 0xD3 | 0, 7, 4 | no `events` |",
    "| WSTAG706 | 0x2CC | 1532 | 0x684 | (1214, 136) | 62 | 0xF6 | 0, 7, 4 | no `events` |",
};

// The stage task's child places (the rest have none).
const std::pair<const char*, int32_t> places[] = {
    {"WSTAG555", 2}, {"WSTAG550", 1}, {"WSTAG565", 1}, {"WSTAG575", 1}, {"WSTAG580", 1}, {"WSTAG585", 1},
    {"WSTAG605", 1}, {"WSTAG606", 1}, {"WSTAG615", 1}, {"WSTAG616", 1}, {"WSTAG625", 2}, {"WSTAG630", 1},
    {"WSTAG635", 1}, {"WSTAG640", 1}, {"WSTAG645", 1}, {"WSTAG655", 1}, {"WSTAG675", 1}, {"WSTAG676", 1},
    {"WSTAG685", 1},
};

// One row of init_rows after the common rules and its own exceptions are applied. The tests take
// their expected values from here and from event_table and start_cases, so an error in parse shows
// up as a failure of the overlay's init.
struct init_row {
    std::string overlay;
    int32_t map, file, tiles, sprites, texture, text_base, x, y;
    uint8_t tint[4];
    int32_t bank, music;
    char music_override; // 'A', 'B', 'C' or '-'
    bool encounters, events, actors, two_map_objects;
    // Each pair is a slot number and a packed entry of the map file, with the file number in the
    // high half and the entry in the low half. Slot 0 of WSTAG555 is F:2 with F = 0x244, so it is
    // stored as 0x2440002.
    std::vector<std::pair<int32_t, int32_t>> slots;
    // Stays 0 for an overlay that the places table does not list.
    int32_t places;
};

// Turns one table line into a row in two passes: first the values that follow from F and the bank,
// then the exceptions in the last cell, which overwrite them. The order matters, since the
// defaults would otherwise wipe out what the row says for itself.
init_row parse(const std::string& line) {
    const std::vector<std::string> c = stage_table_cells(line);
    init_row r{};
    r.overlay = c[0];
    r.map = stage_table_number(c[1]);
    r.file = stage_table_number(c[2]);
    const int32_t f = stage_table_number(c[3]);
    std::smatch m;
    // The match results refer into c[4] rather than copying it, so the cell has to outlive m; c is
    // a named local for that reason. The same holds for c[8] in the searches below, which reuse m.
    std::regex_match(c[4], m, std::regex("\\(([0-9]+), ([0-9]+)\\)"));
    r.x = stage_table_number(m[1]);
    r.y = stage_table_number(m[2]);
    r.bank = stage_table_number(c[5]);
    r.text_base = stage_table_number(c[6]);
    // The common rules, then what the row says otherwise.
    r.tiles = f - 1;
    r.texture = f - 2;
    r.sprites = f << 16;
    // Each bank is 0x40000 further on. Bank 20 gives 0x60000000 + 0x500000 = 0x60500000, and bank
    // 31 would give the 0x607C0000 that the music overrides use.
    r.music = 0x60000000 + r.bank * 0x40000;
    r.music_override = '-';
    r.encounters = r.events = r.actors = true;
    // The short forms mean entry 1 in slot 0, entry 2 in slot 7 and, if listed, entry 3 in slot 4.
    // A row that departs from this spells its slots out, as WSTAG555 does with entries 1 and 2
    // exchanged, and goes through the other branch.
    if (c[7] == "0, 7" || c[7] == "0, 7, 4") {
        r.slots = {{0, f << 16 | 1}, {7, f << 16 | 2}};
        if (c[7] == "0, 7, 4") r.slots.push_back({4, f << 16 | 3});
    } else {
        // Kept in a named variable because the iterator holds a pointer to the regex while it
        // walks the cell. The pairs are collected in the order in which the row writes them.
        const std::regex slot("([0-9]) = F:([0-9])");
        for (auto it = std::sregex_iterator(c[7].begin(), c[7].end(), slot); it != std::sregex_iterator(); ++it)
            r.slots.push_back({stage_table_number((*it)[1]), f << 16 | stage_table_number((*it)[2])});
    }
    const std::string& other = c[8];
    // A row without a tint keeps the four zeros it got when r was value-initialized. The first
    // three numbers are read as upper-case hexadecimal, the last as a single digit.
    if (std::regex_search(other, m, std::regex("tint (0x[0-9A-F]+), (0x[0-9A-F]+), (0x[0-9A-F]+), ([0-9])")))
        for (int32_t i = 0; i < 4; i++) r.tint[i] = (uint8_t)stage_table_number(m[i + 1]);
    // Replaces the F - 2 set above. WSTAG570 needs this and the next search together: F = 0x424
    // would give tiles 0x423 and texture 0x422, while its row has the two the other way round.
    if (std::regex_search(other, m, std::regex("`texture_file` (0x[0-9A-F]+)"))) r.texture = stage_table_number(m[1]);
    if (std::regex_search(other, m, std::regex("`tiles_file` (0x[0-9A-F]+)"))) r.tiles = stage_table_number(m[1]);
    if (std::regex_search(other, m, std::regex("music override ([ABC])"))) r.music_override = m.str(1)[0];
    r.events = other.find("no `events`") == std::string::npos;
    // A cell that does not contain the exact phrase leaves the table present. A false here, or for
    // the encounter areas, becomes a null pointer in the expected init.
    r.actors = other.find("no `actors`") == std::string::npos;
    r.encounters = other.find("no `encounter_areas`") == std::string::npos;
    // WSTAG615 is the one row with this phrase. It makes the init test expect the second of the
    // two map-object tables, since that test runs in mode 0.
    r.two_map_objects = other.find("`map_objects` by game mode") != std::string::npos;
    // The names are compared as text, because r.overlay is a std::string. No match leaves the
    // count at 0, which also means that the stage task has nowhere to start an event or an
    // animator.
    for (const auto& [name, n] : places)
        if (r.overlay == name) r.places = n;
    return r;
}

// Parses the whole table again at each call, so a test gets its own copy and cannot change the
// rows another test sees.
std::vector<init_row> rows() {
    std::vector<init_row> out;
    for (const char* line : init_rows) out.push_back(parse(line));
    return out;
}

// overlay, event, text file (0: none), constructed by the field's battle, whether it has a
// completion, the flags it sets and the game_mode it stores (-1: none).
struct event_row {
    const char* overlay;
    // The text file is the high half of the event's text entry; 0 goes with the battles, which
    // have no text.
    int32_t id, text_file;
    bool constructed, has_handler;
    // The completion test turns these into its list of expected flag calls, in this order.
    std::vector<int32_t> sets;
    int32_t game_mode;
};
// Rows of one overlay must stand in the order of its event list, because the nth row is compared
// with the nth record and n also selects the text entry. The order is not by id: WSTAG660 has 1231
// before 415, and WSTAG675 starts with 390.
const event_row event_table[] = {
    {"WSTAG550", 1225, 0x13C, false, false, {}, -1},
    {"WSTAG550", 1269, 0x13C, false, true, {0x4027, 0x7400}, -1},
    {"WSTAG550", 1270, 0x13C, false, true, {0x4028, 0x8027}, -1},
    {"WSTAG550", 9000, 0, true, false, {}, -1},
    {"WSTAG551", 1226, 0x13C, false, false, {}, -1},
    {"WSTAG551", 9000, 0, true, false, {}, -1},
    {"WSTAG555", 380, 0x13C, false, true, {0x400C}, -1},
    {"WSTAG560", 1459, 0x13C, false, true, {0x7C16}, -1},
    {"WSTAG561", 1463, 0x13C, false, true, {0x7C1A}, -1},
    {"WSTAG565", 1271, 0x13C, false, true, {0x4029, 0x7400}, -1},
    {"WSTAG565", 1272, 0x13C, false, true, {0x402A, 0x8026}, -1},
    {"WSTAG575", 422, 0x13C, false, true, {0x40A2}, -1},
    {"WSTAG580", 440, 0x13C, false, true, {0x403C, 0x1C1F}, -1},
    {"WSTAG580", 450, 0x13C, false, true, {0x4021, 0x1C20}, -1},
    {"WSTAG580", 470, 0x13C, false, true, {0x4034, 0x1C22}, -1},
    {"WSTAG580", 480, 0x13C, false, true, {0x4035, 0x1C23}, -1},
    {"WSTAG580", 490, 0x13C, false, true, {0x4036, 0x1C24}, -1},
    {"WSTAG580", 500, 0x13C, false, true, {0x4037, 0x1C25}, -1},
    {"WSTAG580", 520, 0x13C, false, true, {0x4038}, -1},
    {"WSTAG585", 460, 0x13C, false, true, {0x4033}, -1},
    {"WSTAG605", 510, 0x143, false, true, {0x40A6, 0x7400}, -1},
    {"WSTAG605", 511, 0x143, false, true, {0x8680}, 18},
    {"WSTAG606", 1289, 0x143, false, true, {0x407E, 0x7400}, -1},
    {"WSTAG606", 1290, 0x143, false, true, {0x407F, 0x8B0E}, -1},
    {"WSTAG615", 530, 0x143, false, true, {0x4039, 0x7400}, -1},
    {"WSTAG615", 531, 0x143, false, true, {}, 19},
    {"WSTAG616", 1291, 0x143, false, true, {0x4080, 0x7400}, -1},
    {"WSTAG616", 1292, 0x143, false, true, {0x4081, 0x8F42}, -1},
    {"WSTAG625", 552, 0x143, false, true, {0x403D, 0x8191}, -1},
    {"WSTAG646", 735, 0x143, false, true, {0x4049}, -1},
    {"WSTAG650", 1458, 0x143, false, true, {0x7C15}, -1},
    {"WSTAG651", 1462, 0x143, false, true, {0x7C19}, -1},
    {"WSTAG655", 430, 0x143, false, true, {0x403E, 0x7400}, -1},
    {"WSTAG655", 431, 0x143, false, true, {0x800B}, 17},
    {"WSTAG656", 736, 0x143, false, false, {}, -1},
    {"WSTAG660", 1231, 0x143, false, false, {}, -1},
    {"WSTAG660", 415, 0x143, false, false, {}, -1},
    {"WSTAG661", 1230, 0x143, false, false, {}, -1},
    {"WSTAG675", 390, 0x143, false, true, {0x4017}, -1},
    {"WSTAG675", 400, 0x143, false, true, {0x401A}, -1},
    {"WSTAG675", 410, 0x143, false, true, {0x401E, 0x1C26, 0x7400}, -1},
    {"WSTAG675", 411, 0x143, false, false, {}, -1},
    {"WSTAG676", 900, 0x143, false, true, {0x405A, 0x7400}, -1},
    {"WSTAG676", 901, 0x143, false, true, {0x8018}, 35},
    {"WSTAG685", 413, 0x143, false, true, {}, 16},
    {"WSTAG685", 421, 0x143, false, true, {0x4020}, -1},
    {"WSTAG685", 690, 0x143, false, true, {}, 25},
    {"WSTAG700", 1460, 0x14A, false, true, {0x7C17}, -1},
    {"WSTAG701", 1464, 0x14A, false, true, {0x7C1B}, -1},
};

// The sound that all three overrides switch to. The music follows the rule for the rows: 31 *
// 0x40000 = 0x7C0000 on top of 0x60000000.
enum : int32_t { LATE_BANK = 31, LATE_MUSIC = 0x607C0000 };

// The tests write to global state: the flags, the game mode, the stage info and the frame ticks.
// The field is therefore powered on both before and after each test.
class PairedAreas247 : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

// Enters the overlay's map in that game mode with those flags set: its stage task.
task_object* enter(const std::string& overlay, int32_t game_mode, const std::vector<int32_t>& flags_set = {}) {
    // The start cases count on flags from an earlier entry being gone. WSTAG585 entered with
    // 0x1C20 starts event 460, and the next case enters it with no flags and expects nothing. To
    // carry flags into another map, use stage_script_enter or stage_entry as the chain tests below
    // do.
    return stage_script_enter_with_flags(overlay.c_str(), game_mode, flags_set);
}

// Several tests loop over rows() and would pass without a word if a row were lost, so the number
// of rows is fixed here.
TEST_F(PairedAreas247, TheTablesHoldFiftySixOverlays) { EXPECT_EQ(rows().size(), 56u); }

TEST_F(PairedAreas247, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    // The disc file is a number of its own and does not follow from F: WSTAG550 has file 1135,
    // which is 0x46F, beside F = 0x46E, but WSTAG555 has 544, which is 0x220, beside F = 0x244.
    for (const init_row& r : rows()) expect_stage_script_of_map(r.overlay.c_str(), r.file, r.map);
}

TEST_F(PairedAreas247, EachInitWritesItsRowForEveryLanguage) {
    for (const init_row& r : rows()) {
        // Override B plays bank 31 in mode 0 too.
        const bool late = r.music_override == 'B';
        // The values are given by position, in the order places, tiles, sprites, texture, text
        // base, start x, start y and direction, so they must follow the order of the members. The
        // final 0 is the direction, which is the same for each overlay.
        stage_init_expectation want{r.places, r.tiles, r.sprites, r.texture, r.text_base, r.x, r.y, 0};
        memcpy(want.tint, r.tint, 4);
        want.sound_checked = true;
        // This init runs in mode 0. Overrides A and C first apply in modes 39 and 15, so their
        // rows still expect their own bank here; B is the one that already applies.
        want.sound_bank = late ? LATE_BANK : r.bank;
        want.music = late ? LATE_MUSIC : r.music;
        // Index 1 is the table used up to mode 20, index 0 the one used from mode 21 on.
        want.map_objects = r.two_map_objects ? stage_script_map_object_sets[1] : stage_script_map_objects; // mode 0
        want.actors = r.actors ? stage_script_actors : nullptr;
        want.encounter_areas = r.encounters ? stage_script_encounters : nullptr;
        want.calls = stage_map_data_calls(r.slots);
        for (int32_t language : {0, 4}) expect_stage_init(r.overlay.c_str(), language, want);
    }
}

// The second pair's rule of each music override as the tables write it.
std::string sound_rule(char override_kind) {
    // The returned text is input for stage_sound_cases, which reads the rule out of it and yields
    // the modes and flag states to try. Its wording therefore has to stay in the form the tables
    // use.
    switch (override_kind) {
    case 'A': return "31, 0x607C0000 in `game_mode` 39-40";
    // Both conditions must hold for the map to keep its own sound. WSTAG551 plays bank 20 in mode
    // 38 with the flag set, and bank 31 in mode 38 without it or in another mode with it.
    case 'B': return "31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set";
    // Override C keeps the map's bank in modes 0 to 14, 24 to 38 and from 41 on.
    case 'C': return "31, 0x607C0000 in `game_mode` 15-23, 39-40";
    default: return "-";
    }
}

TEST_F(PairedAreas247, EachMusicOverrideAtItsModeBoundaries) {
    for (const init_row& r : rows()) {
        // Each case carries the expected answer in c.second: true for bank 31 and its music, false
        // for the row's own pair. For WSTAG550 under override A that means bank 31 in modes 39 and
        // 40, and bank 20 in modes 38 and 41.
        for (const stage_sound_case& c : stage_sound_cases(sound_rule(r.music_override))) {
            SCOPED_TRACE(r.overlay + " override " + r.music_override + " mode " + std::to_string(c.game_mode) +
                         (c.flag_1a0a ? " with 0x1A0A" : ""));
            ASSERT_NE(enter(r.overlay, c.game_mode, c.flag_1a0a ? std::vector<int32_t>{0x1A0A} : std::vector<int32_t>{}),
                      nullptr);
            EXPECT_EQ(field_stage_info.sound_bank, c.second ? LATE_BANK : r.bank);
            EXPECT_EQ(field_stage_info.music, c.second ? LATE_MUSIC : r.music);
        }
    }
}

// Spells out the half-met condition of override B, where the mode matches but the flag does not,
// without relying on the rule text being read correctly.
TEST_F(PairedAreas247, WSTAG551InMode38WithFlag1A0AClearPlaysBank31) {
    ASSERT_NE(enter("WSTAG551", 38), nullptr);
    EXPECT_EQ(field_stage_info.sound_bank, LATE_BANK);
    EXPECT_EQ(field_stage_info.music, LATE_MUSIC);
}

TEST_F(PairedAreas247, WSTAG615UsesItsSecondMapObjectTableUpToMode20) {
    // Pairs of game mode and table index. Modes 20 and 21 are the two sides of the change; 0 and
    // 45 check that it holds further away from the boundary.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {20, 1}, {21, 0}, {45, 0}};
    for (auto [mode, table] : cases) {
        ASSERT_NE(enter("WSTAG615", mode), nullptr);
        EXPECT_EQ(field_stage_info.map_objects, stage_script_map_object_sets[table]) << "mode " << mode;
        EXPECT_EQ(field_stage_info.sound_bank, 58) << "the music stays";
    }
    ASSERT_NE(enter("WSTAG616", 0), nullptr);
    EXPECT_EQ(field_stage_info.map_objects, stage_script_map_objects) << "its counterpart has one table";
}

TEST_F(PairedAreas247, EventsAreListedInOrderWithTheirTextFiles) {
    for (const init_row& r : rows()) {
        SCOPED_TRACE(r.overlay);
        ASSERT_NE(enter(r.overlay, 0), nullptr);
        // Collects the overlay's rows in table order, so that want[n] belongs to the nth record of
        // the event list.
        std::vector<const event_row*> want;
        for (const event_row& e : event_table)
            if (r.overlay == e.overlay) want.push_back(&e);
        // An overlay without events must have a null pointer, not a list that ends at once. The
        // loop below could not tell the two apart.
        EXPECT_EQ(field_stage_info.events != nullptr, !want.empty());
        if (!field_stage_info.events) continue;
        size_t n = 0;
        for (const field_event_record* e = field_stage_info.events; e->id != -1; e++, n++) {
            // Stops a list that is longer than the table before want[n] is read past its end. A
            // list that is too short gets through the loop and is caught by the count after it.
            ASSERT_LT(n, want.size());
            EXPECT_EQ(e->id, want[n]->id);
            // The field's battle is built by its constructor and has neither text nor completion.
            // The continue still advances n, so a battle takes up a position in the numbering like
            // any other event.
            if (want[n]->constructed) {
                EXPECT_EQ(e->constructor, (field_event_constructor)field_battle_five) << "the field's battle of entry 5";
                EXPECT_EQ(e->text_entry, 0u);
                EXPECT_EQ(e->completion, nullptr);
                continue;
            }
            EXPECT_EQ(e->constructor, nullptr);
            // Text entries run on from STAGE_SCRIPT_TEXT_ENTRY by position in the list, not by id.
            // Event 470 is the third of WSTAG580, so n is 2 and its entry is the base plus 2 in
            // file 0x13C.
            EXPECT_EQ(e->text_entry, ((uint32_t)want[n]->text_file << 16 | STAGE_SCRIPT_TEXT_ENTRY) + n);
            EXPECT_EQ(e->completion != nullptr, want[n]->has_handler) << e->id;
        }
        EXPECT_EQ(n, want.size());
    }
}

TEST_F(PairedAreas247, EachCompletionSetsItsFlagsAndStoresItsMode) {
    for (const event_row& row : event_table) {
        if (row.constructed) continue;
        SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(row.id));
        std::vector<fake_field_call> calls;
        // Each listed flag is expected as one call that sets it to 1. Event 511 of WSTAG605 thus
        // expects a single call for 0x8680 and then mode 18, while event 531 of WSTAG615 expects
        // no call and mode 19. An event without a handler expects no call and no mode.
        for (int32_t f : row.sets) calls.push_back({"gamestate_flag_set", f, 1});
        expect_stage_completion(row.overlay, row.id, calls, row.game_mode);
    }
}

// Runs the stage task's first frame: the event started into each place (0 for none).
std::vector<int32_t> first_frame_events(task_object* stage) {
    // Returns one id per place, so a caller checks in one comparison both which event started and
    // where. Calling it again simply runs the next frame; the state has to be 1 then too.
    stage_task(stage, stage->work);
    EXPECT_EQ(stage->state, 1) << "decided once";
    std::vector<int32_t> out;
    for (int32_t p = 0; p < stage->places; p++) {
        task_object* t = field_place(stage, p);
        // A place may hold a task that is not an event, such as the piece animator in the first
        // place of WSTAG555. The function pointer is compared before the cast, since the id exists
        // for event tasks alone; anything else counts as 0.
        out.push_back(t && t->main_fn == field_event_task ? ((field_event*)t)->id : 0);
    }
    return out;
}

// Event 0: none.
const stage_start_case start_cases[] = {
    {"WSTAG550", 0, {0x4027}, 1270, 0},
    {"WSTAG550", 0, {0x4027, 0x4028}, 0, 0},
    {"WSTAG550", 0, {}, 0, 0},
    {"WSTAG565", 0, {0x4029}, 1272, 0},
    {"WSTAG565", 0, {0x4029, 0x402A}, 0, 0},
    {"WSTAG575", 16, {}, 422, 0},
    {"WSTAG575", 16, {0x40A2}, 0, 0},
    {"WSTAG575", 15, {}, 0, 0},
    {"WSTAG580", 17, {}, 440, 0},
    {"WSTAG580", 18, {}, 520, 0},
    {"WSTAG580", 18, {0x4038}, 0, 0},
    {"WSTAG580", 19, {}, 0, 0},
    // Event 520 needs mode 18: in mode 17 with 0x403C set nothing starts, even with 0x4038 clear.
    {"WSTAG580", 17, {0x403C}, 0, 0},
    // WSTAG585 needs both: 0x4033 clear and 0x1C20 set.
    {"WSTAG585", 0, {0x1C20}, 460, 0},
    {"WSTAG585", 0, {}, 0, 0},
    {"WSTAG585", 0, {0x1C20, 0x4033}, 0, 0},
    {"WSTAG585", 0, {0x4033}, 0, 0},
    {"WSTAG605", 17, {0x40A6}, 511, 0},
    {"WSTAG605", 17, {}, 0, 0},
    {"WSTAG605", 18, {0x40A6}, 0, 0},
    {"WSTAG606", 0, {0x407E}, 1290, 0},
    {"WSTAG606", 0, {0x407E, 0x407F}, 0, 0},
    {"WSTAG615", 18, {0x4039}, 531, 0},
    {"WSTAG615", 18, {}, 0, 0},
    {"WSTAG615", 17, {0x4039}, 0, 0},
    {"WSTAG616", 0, {0x4080}, 1292, 0},
    {"WSTAG616", 0, {0x4080, 0x4081}, 0, 0},
    {"WSTAG625", 21, {}, 552, 1},
    {"WSTAG625", 20, {}, 0, 1},
    {"WSTAG625", 22, {}, 0, 1},
    {"WSTAG655", 16, {0x403E}, 431, 0},
    {"WSTAG655", 16, {}, 0, 0},
    {"WSTAG655", 17, {0x403E}, 0, 0},
    {"WSTAG675", 15, {0x401E}, 411, 0},
    {"WSTAG675", 15, {}, 0, 0},
    {"WSTAG675", 16, {0x401E}, 0, 0},
    {"WSTAG676", 34, {0x405A}, 901, 0},
    {"WSTAG676", 34, {}, 0, 0},
    {"WSTAG676", 35, {0x405A}, 0, 0},
    {"WSTAG685", 15, {}, 413, 0},
    {"WSTAG685", 15, {0x4020}, 413, 0},
    {"WSTAG685", 14, {}, 0, 0},
    {"WSTAG685", 16, {}, 0, 0},
};

TEST_F(PairedAreas247, EachStageTaskStartsItsEventIntoItsPlaceOnItsFirstFrame) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        task_object* stage = enter(c.overlay, c.game_mode, c.flags_set);
        ASSERT_NE(stage, nullptr);
        std::vector<int32_t> want(stage->places, 0);
        // Places other than the named one must stay without an event. Event 552 of WSTAG625 goes
        // into its second place, so the expected vector is {0, 552}.
        if (c.event) want[c.place] = c.event;
        EXPECT_EQ(first_frame_events(stage), want);
        // Empties the places by hand. The event from the first frame would otherwise still be
        // found there, and a second start could not be told from the first.
        for (int32_t p = 0; p < stage->places; p++) field_place(stage, p) = nullptr;
        stage_task(stage, stage->work);
        // This helper runs the stage task once more, so two further frames are covered: an event
        // started by the call just above would still be in its place and be reported here.
        EXPECT_EQ(first_frame_events(stage), std::vector<int32_t>(stage->places, 0)) << "nothing on the next frame";
    }
}

// Mode 21 is the one that matters, since event 552 starts there while 0x403D is clear. Its
// completion sets that flag, so this is what keeps it from running twice. The other modes up to 45
// show that the flag opens no other way in.
TEST_F(PairedAreas247, WSTAG625WithFlag403DSetStartsNothingInAnyMode) {
    for (int32_t mode = 0; mode <= 45; mode++) {
        task_object* stage = enter("WSTAG625", mode, {0x403D});
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(first_frame_events(stage), std::vector<int32_t>(2, 0)) << "mode " << mode;
    }
}

TEST_F(PairedAreas247, OverlaysWithoutRulesStartNothing) {
    for (const init_row& r : rows()) {
        bool ruled = false;
        // An overlay counts as ruled if start_cases mentions it at all, even with cases that
        // expect nothing. Adding a case for an overlay therefore takes it out of this test.
        for (const stage_start_case& c : start_cases) ruled |= r.overlay == c.overlay;
        if (ruled) continue;
        for (int32_t mode : {0, 15, 16, 17, 18, 21, 34, 38}) {
            // These are flags that other overlays' events wait for, such as 0x4027 for event 1270
            // and 0x1C20 for event 460. Flags that would hold those events back, such as 0x4028
            // and 0x4033, stay clear, so a rule attached to the wrong overlay would show itself by
            // starting something.
            task_object* stage = enter(r.overlay, mode, {0x4027, 0x4029, 0x1C20, 0x40A6, 0x407E, 0x4039, 0x4080, 0x403E, 0x401E});
            ASSERT_NE(stage, nullptr);
            const std::vector<int32_t> events = first_frame_events(stage);
            for (int32_t e : events) EXPECT_EQ(e, 0) << r.overlay << " mode " << mode;
        }
    }
}

// Six of the seven events set a story flag and a chain flag each and are checked in the loop. The
// seventh, 520, sets 0x4038 alone and is checked after it.
TEST_F(PairedAreas247, TheSevenEventsOfWSTAG580sChainSetTheirPairedFlags) {
    const struct {
        int32_t event, story_flag, chain_flag;
    } chain[] = {{440, 0x403C, 0x1C1F}, {450, 0x4021, 0x1C20}, {470, 0x4034, 0x1C22}, {480, 0x4035, 0x1C23},
                 {490, 0x4036, 0x1C24}, {500, 0x4037, 0x1C25}};
    for (const auto& c : chain) {
        ASSERT_NE(enter("WSTAG580", 0), nullptr);
        // Entering the map has filled the event list. The scan stops at the wanted id or at the
        // closing record with id -1, so a missing event does not lead it past the end.
        const field_event_record* e = field_stage_info.events;
        while (e->id != -1 && e->id != c.event) e++;
        ASSERT_NE(e->completion, nullptr) << c.event;
        // Calls the real completion, so the flags are read back from the game state here, where
        // the completion test compares recorded calls.
        e->completion();
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.story_flag, 1), 1) << c.event;
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.chain_flag, 1), 1) << c.event;
    }
    // The last of the chain ends it with one flag, which keeps mode 18 from starting it again.
    ASSERT_NE(enter("WSTAG580", 18), nullptr);
    const field_event_record* e = field_stage_info.events;
    while (e->id != -1 && e->id != 520) e++;
    ASSERT_NE(e->completion, nullptr);
    e->completion();
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x4038, 1), 1);
    // Makes a new stage task directly instead of going through enter, so that 0x4038 and mode 18
    // stay as they are. With the flag clear the same mode starts event 520, as the start cases
    // show.
    task_object* again = stage_entry(field_owner_new(1));
    EXPECT_EQ(first_frame_events(again), std::vector<int32_t>{0});
}

// WSTAG585's event waits for the flag that WSTAG580's event 450 sets.
TEST_F(PairedAreas247, WSTAG580sEvent450LetsWSTAG585StartEvent460) {
    // First shows that nothing starts while 0x1C20 is clear, so that the event at the end can be
    // put down to the flag set in between.
    task_object* before = enter("WSTAG585", 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(first_frame_events(before), std::vector<int32_t>{0});
    ASSERT_NE(enter("WSTAG580", 0), nullptr);
    const field_event_record* e = field_stage_info.events;
    while (e->id != -1 && e->id != 450) e++;
    ASSERT_NE(e->completion, nullptr);
    e->completion();
    // Into the next map with the flags the event left.
    memset(&field_stage_info, 0, sizeof field_stage_info);
    // Uses stage_script_enter and not enter, because the flags just set have to survive the change
    // of map. Event 450 has set 0x4021 and 0x1C20; WSTAG585 needs the second of them with 0x4033
    // clear, and so starts 460.
    task_object* after = stage_script_enter("WSTAG585", 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(first_frame_events(after), std::vector<int32_t>{460});
}

TEST_F(PairedAreas247, WSTAG685StartsEvent413OnEveryEntryInMode15AndItsCompletionMovesOnToMode16) {
    // Event 413 has no flag that holds it back. As long as its completion has not run and the mode
    // is 15, leaving and entering the map starts it again.
    for (int32_t visit = 0; visit < 2; visit++) {
        task_object* stage = enter("WSTAG685", 15);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(first_frame_events(stage), std::vector<int32_t>{413}) << "entry " << visit;
    }
    const field_event_record* e = field_stage_info.events;
    ASSERT_EQ(e->id, 413);
    e->completion();
    EXPECT_EQ(gamestate_data.game_mode, 16);
    // Enters again without resetting anything, so the stage task sees the mode 16 that the
    // completion stored. The mode does here what a flag does for other events.
    task_object* stage = stage_entry(field_owner_new(1));
    EXPECT_EQ(first_frame_events(stage), std::vector<int32_t>{0}) << "so the event runs once";
}

// --- The three-type piece animator.

map_piece piece(uint8_t type) { return {1, type, 1, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

TEST_F(PairedAreas247, EveryOverlayWithTheAnimatorStartsItIntoItsFirstPlace) {
    // These five overlays share one animator function, so a change to it for one map changes the
    // others as well. It goes into place 0, which is why WSTAG555 and WSTAG625 have a second
    // place.
    for (const char* overlay : {"WSTAG555", "WSTAG630", "WSTAG635", "WSTAG640", "WSTAG645"}) {
        task_object* stage = enter(overlay, 0);
        ASSERT_NE(stage, nullptr);
        stage_task(stage, stage->work);
        ASSERT_NE(field_place(stage, 0), nullptr) << overlay;
        EXPECT_EQ(field_place(stage, 0)->main_fn, wstag555_piece_animator) << overlay;
    }
    // These are the counterparts of the last four overlays above. Their stage tasks have no places
    // at all, so there is nothing an animator could be started into.
    for (const char* overlay : {"WSTAG631", "WSTAG636", "WSTAG641", "WSTAG646"}) {
        task_object* stage = enter(overlay, 0);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->places, 0) << overlay << " has no animator";
    }
}

TEST_F(PairedAreas247, TheAnimatorsCyclesOfTypes1And2Last248UnitsAndType3s240) {
    ASSERT_NE(enter("WSTAG555", 0), nullptr);
    // Types 1, 2 and 3 occur twice each, at indexes 0 and 5, 1 and 7, and 2 and 6. Types 0 and 4
    // lie just outside the animated range, and their pieces must keep the frame 9 they are built
    // with.
    std::vector<uint8_t> pieces = map_pieces_build({piece(1), piece(2), piece(3), piece(0), piece(4), piece(1), piece(3), piece(2)});
    field_stage_info.map_sprites = pieces.data();
    task_object* animator = wstag555_piece_animator_new();
    // One unit per frame lets the test look at both sides of each change. The call that follows
    // resets the lists and uses up no time, so the count below starts at 0.
    gfx_module.frame_ticks = 1;
    wstag555_piece_animator(animator, nullptr); // the first frame resets the three lists
    // After that many units: the images of types 1, 2 and 3.
    const struct {
        // Units since the reset. Types 1 and 2 show eleven images of 8 units each, 88 in all, and
        // then image 82 for 160, which makes 248. Type 3 runs from 72 to 81 in 80 units and holds
        // 82 for 160, which makes 240. The cycles drift apart: at 496 types 1 and 2 have just
        // begun their third round, while type 3 is 16 units into its own and shows 74.
        int32_t units;
        uint8_t type_1, type_2, type_3;
    } cases[] = {
        {1, 50, 61, 72},   {7, 50, 61, 72},   {8, 51, 62, 73},   {79, 59, 70, 81},  {80, 60, 71, 82},
        {87, 60, 71, 82},  {88, 82, 82, 82},  {239, 82, 82, 82}, {240, 82, 82, 72}, {247, 82, 82, 72},
        {248, 50, 61, 73}, {256, 51, 62, 74}, {480, 82, 82, 72}, {496, 50, 61, 74},
    };
    // The count runs on from case to case and the loop can only go forward, so the cases have to
    // be listed in rising order of units.
    int32_t units = 0;
    for (const auto& c : cases) {
        while (units < c.units) {
            wstag555_piece_animator(animator, nullptr);
            units++;
        }
        const auto* p = (const map_piece*)pieces.data();
        SCOPED_TRACE("after " + std::to_string(c.units) + " units");
        EXPECT_EQ(p[0].frame, c.type_1);
        EXPECT_EQ(p[5].frame, c.type_1) << "every piece of the type";
        EXPECT_EQ(p[1].frame, c.type_2);
        EXPECT_EQ(p[7].frame, c.type_2);
        EXPECT_EQ(p[2].frame, c.type_3);
        EXPECT_EQ(p[6].frame, c.type_3);
        EXPECT_EQ(p[3].frame, 9) << "type 0 untouched";
        EXPECT_EQ(p[4].frame, 9) << "type 4 untouched";
    }
}

TEST_F(PairedAreas247, TheAnimatorCountsAtMostFourUnitsAFrame) {
    ASSERT_NE(enter("WSTAG630", 0), nullptr);
    std::vector<uint8_t> pieces = map_pieces_build({piece(1), piece(3)});
    field_stage_info.map_sprites = pieces.data();
    task_object* animator = wstag555_piece_animator_new();
    wstag555_piece_animator(animator, nullptr);
    // Raised after the reset frame. Two frames of 20 ticks would be 40 units, which at 8 units an
    // image is five images on, at 55 and 77. With 4 units counted per frame they make 8, one image
    // on, at 51 and 73.
    gfx_module.frame_ticks = 20;
    for (int32_t frame = 0; frame < 2; frame++) wstag555_piece_animator(animator, nullptr);
    const auto* p = (const map_piece*)pieces.data();
    EXPECT_EQ(p[0].frame, 51) << "two frames count as 8 units";
    EXPECT_EQ(p[1].frame, 73);
}

// --- The exits patched by the gate values.

map_object door(uint16_t n) {
    // Gives each parameter a value that tells its object and position: p[4] of object 3 is 304. A
    // parameter that was left alone, or written into the wrong object, can be recognized by its
    // number.
    map_object o = {};
    o.kind = 1;
    for (uint16_t i = 0; i < 7; i++) o.p[i] = (uint16_t)(n * 100 + i);
    return o;
}

// WSTAG635's list as its data has it: (1, 1) to (1, 8), then (0, 0), four patch records each; the
// chain of (1, 3) begins {601, 1, 1, 280, 748, 5}.
struct exit_list {
    // The three vectors build on each other: list points into variants, and variants and the next
    // links point into patches. Patches and variants get their full size in the constructor and
    // must not grow afterwards. A copy of an exit_list would still point into the original.
    std::vector<wstag_exit_patch> patches;
    std::vector<wstag_exit_variant> variants;
    std::vector<const wstag_exit_variant*> list;
    exit_list() : patches(9 * 4), variants(9) {
        for (int32_t v = 0; v < 9; v++) {
            for (int32_t i = 0; i < 4; i++) {
                wstag_exit_patch& p = patches[v * 4 + i];
                p = {};
                // Numbers each value by variant, record and position: the third variant's second
                // record starts at 3010. The largest is 9035, so all of them fit into an int16_t.
                for (int16_t k = 0; k < 6; k++) p.v[k] = (int16_t)(1000 * (v + 1) + 10 * i + k);
                // The fourth record ends the chain with a null pointer, so a variant changes four
                // map objects and leaves the fifth alone.
                p.next = i < 3 ? &patches[v * 4 + i + 1] : nullptr;
            }
            // The first eight variants answer to the gate values (1, 1) to (1, 8), the ninth to
            // (0, 0). Each holds the head of its own chain of four records.
            variants[v] = {(int16_t)(v < 8 ? 1 : 0), (int16_t)(v < 8 ? v + 1 : 0), {}, &patches[v * 4]};
            list.push_back(&variants[v]);
        }
        const int16_t first[6] = {601, 1, 1, 280, 748, 5};
        // Overwrites the six values in the first record of (1, 3) and leaves its link, so the
        // chain still goes on to the records numbered 3010, 3020 and 3030.
        memcpy(patches[2 * 4].v, first, sizeof first);
        // The list carries no count; this null pointer marks its end.
        list.push_back(nullptr);
    }
};

bool is_door(const map_object& o, uint16_t n) {
    const map_object d = door(n);
    // Compares the whole object and not just the parameters, so a changed kind or flag counts as a
    // difference too.
    return memcmp(&o, &d, sizeof d) == 0;
}

int16_t at(const std::vector<map_object>& objects, size_t object, size_t offset) {
    int16_t v;
    // Reads by byte offset, so the test checks the layout the exit patch writes to without going
    // through the member names. The copy avoids reading the object through a pointer of another
    // type. Offset 10 is p[0] and offset 22 is p[6].
    memcpy(&v, (const uint8_t*)&objects[object] + offset, 2);
    return v;
}

// Enters the overlay with the gate values and the exit list; its map objects after the first frame.
std::vector<map_object> patched(const char* overlay, uint16_t a, uint16_t b, const exit_list* exits) {
    std::vector<map_object> objects;
    for (uint16_t n = 0; n < 6; n++) objects.push_back(door(n));
    // Some callers run this in a loop, so each run starts from a fresh field and cleared stage
    // info instead of what the previous overlay left.
    field_power_on();
    memset(&field_stage_info, 0, sizeof field_stage_info);
    const wstag_desc* d = stage_script_load(overlay);
    // The empty result makes the size check in the callers fail, before they index into the
    // objects.
    if (!d) return {};
    // The overlay is loaded but its entry has not run yet. The objects, the exit list and the gate
    // values have to be in place before stage_entry, so that the init and the first frame work
    // with them.
    d->data->map_objects = (const uint8_t*)objects.data();
    d->data->exit_variants = exits ? exits->list.data() : nullptr;
    gamestate_data.gate_a = a;
    gamestate_data.gate_b = b;
    task_object* stage = stage_entry(field_owner_new(1));
    stage_task(stage, stage->work);
    // The patch is written into the map objects themselves, so the vector handed to the overlay is
    // also the result.
    return objects;
}

TEST_F(PairedAreas247, GateValues1And3WriteTheirChainIntoTheMapObjectsOfWSTAG635) {
    const exit_list exits;
    // The pair (1, 3) selects the third variant, whose chain begins with the six special values
    // and goes on with generated ones.
    const std::vector<map_object> o = patched("WSTAG635", 1, 3, &exits);
    ASSERT_EQ(o.size(), 6u);
    // Byte offset: the value written (v0, v1, v2, v3, v4, v5 at 10, 20, 22, 12, 14, 16).
    const std::pair<size_t, int16_t> first[] = {{10, 601}, {20, 1}, {22, 1}, {12, 280}, {14, 748}, {16, 5}, {18, 4}};
    for (auto [offset, value] : first) EXPECT_EQ(at(o, 0, offset), value) << "object 0, offset " << offset;
    // The chain goes on object by object: record i into object i.
    for (size_t i = 1; i < 4; i++) {
        // Record i of the third variant starts at 3000 + 10 * i. Object 2 therefore gets 3020 at
        // offset 10, 3021 at 20 and 3023 at 12, and still has its own 204 at 18.
        const int16_t base = (int16_t)(3000 + 10 * i);
        const std::pair<size_t, int16_t> want[] = {{10, base}, {20, (int16_t)(base + 1)}, {22, (int16_t)(base + 2)},
                                                   {12, (int16_t)(base + 3)}, {14, (int16_t)(base + 4)}, {16, (int16_t)(base + 5)},
                                                   {18, (int16_t)(i * 100 + 4)}};
        for (auto [offset, value] : want) EXPECT_EQ(at(o, i, offset), value) << "object " << i << ", offset " << offset;
    }
    for (size_t i = 4; i < 6; i++)
        EXPECT_TRUE(is_door(o[i], (uint16_t)i)) << "object " << i << " past the chain";
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(o[i].kind, 1) << "the kind stays";
        EXPECT_EQ(o[i].flag_a, 0);
    }
}

TEST_F(PairedAreas247, GateValues0And0ApplyTheLastVariantAndPairsNotListedChangeNothing) {
    const exit_list exits;
    const struct {
        const char* overlay;
        uint16_t a, b;
        // The expected first value names the variant: 1000 for (1, 1), 8000 for (1, 8) and 9000
        // for (0, 0). No variant begins with 0, which leaves that free to mean no match. Both
        // values have to match in their order: (8, 1) finds nothing although (1, 8) is listed.
        int16_t object_0_v0; // 0: the objects stay as the data has them
    } cases[] = {
        {"WSTAG635", 0, 0, 9000}, {"WSTAG635", 1, 1, 1000}, {"WSTAG635", 1, 8, 8000}, {"WSTAG640", 0, 0, 9000},
        {"WSTAG636", 1, 2, 2000}, {"WSTAG641", 1, 5, 5000}, {"WSTAG635", 2, 1, 0},    {"WSTAG635", 1, 9, 0},
        {"WSTAG635", 0, 1, 0},    {"WSTAG640", 8, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " gate values " + std::to_string(c.a) + ", " + std::to_string(c.b));
        const std::vector<map_object> o = patched(c.overlay, c.a, c.b, &exits);
        ASSERT_EQ(o.size(), 6u);
        if (!c.object_0_v0) {
            for (uint16_t i = 0; i < 6; i++) EXPECT_TRUE(is_door(o[i], i)) << "object " << i;
            continue;
        }
        EXPECT_EQ(o[0].p[0], (uint16_t)c.object_0_v0);
        // The fourth record adds 30 and its third value adds 2, so (0, 0) gives 9032 here. This
        // shows that the chain was followed to its end, where the line above shows its beginning.
        EXPECT_EQ(o[3].p[6], (uint16_t)(c.object_0_v0 + 30 + 2)) << "the fourth record into the fourth object";
        EXPECT_TRUE(is_door(o[4], 4));
    }
}

TEST_F(PairedAreas247, AnOverlayWhoseDataLacksTheListKeepsItsObjects) {
    // The pair (1, 1) would match if the list were there, and WSTAG636 does apply a list in the
    // cases above. The null pointer is thus the one reason for the objects to stay as they are.
    const std::vector<map_object> o = patched("WSTAG636", 1, 1, nullptr);
    ASSERT_EQ(o.size(), 6u);
    for (uint16_t i = 0; i < 6; i++) EXPECT_TRUE(is_door(o[i], i)) << "object " << i;
}

}} // namespace
