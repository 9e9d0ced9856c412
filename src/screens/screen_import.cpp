// The screens' import items and their checks.
#include "src/screens/screen_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "port/code_index.h"
#include "port/game_locate.h"
#include "runtime/core/bytes.h"
#include "src/main/import_checks.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "src/screens/keyboard.h"
#include "src/shocktst/shocktst_80082E98.h"
#include "src/soundtst/soundtst_80084410.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "src/stfgtrep/stfgtrep_80088000.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "src/ststatus/ststatus_80093000.h"

namespace {

enum : uint32_t {
    STCRDDEK_KEYBOARD_TASK_ADDRESS = 0x800884E8, // sets the keyboard's language tables
    STQLTITL_ENTRY_ADDRESS = 0x80083028, // the title's tasks, its backdrop among them, start here
    STGMCARD_ENTRY_ADDRESS = 0x80082DC8, // the memory-card screen's tasks start here
    STSTATUS_ENTRY_ADDRESS = 0x80083654, // the status screens' tasks, the region map among them, start here
    SOUNDTST_SOUND_LIST_STEP_ADDRESS = 0x800844A8, // the sound test's list of the chosen bank's sounds
    STFGTREP_ENTRY_ADDRESS = 0x80082F6C, // the battle report's tasks, its growth rules among them, start here
    STCRDSHP_LIST_STEP_ADDRESS = 0x800844B8, // the card shop's pack list opens a pack here
    SHOCKTST_ENTRY_ADDRESS = 0x80082E98, // the vibration test's tasks, its pattern editor among them, start here
};

// The deck editor's character grids: each cell starts a key (type 1), is empty (0) or continues
// the key that starts n cells to the left (-n); each page holds a character key and the function
// keys every keyboard has: delete and space on rows 4 and 5 from column 10 to 14, cursor left at
// row 6 column 10, cursor right at 11 to 12 and end at 13 to 14.
bool keyboard_grids_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                          size_t failure_size) {
    static const struct {
        int32_t row, column, width;
    } function_keys[] = {{4, 10, 5}, {5, 10, 5}, {6, 10, 1}, {6, 11, 2}, {6, 13, 2}};
    keyboard_grids grids;
    if (!copy_exact(bytes, size, grids, failure, failure_size)) return false;
    for (int32_t p = 0; p < KEYBOARD_PAGES; p++) {
        const auto& page = grids.cells[p];
        bool character = false;
        for (int32_t r = 0; r < KEYBOARD_ROWS; r++)
            for (int32_t c = 0; c < KEYBOARD_COLUMNS; c++) {
                const int32_t type = page[r][c].type;
                if (type == 1 && c < 10) character = true;
                const bool continues = type < 0 && c + type >= 0 && page[r][c - 1].type == (type == -1 ? 1 : type + 1);
                if (type == 0 || type == 1 || continues) continue;
                snprintf(failure, failure_size, "page %d row %d column %d: cell type %d", p, r, c, type);
                return false;
            }
        for (const auto& key : function_keys)
            for (int32_t n = 0; n < key.width; n++) {
                if (page[key.row][key.column + n].type == (n == 0 ? 1 : -n)) continue;
                snprintf(failure, failure_size, "page %d: no function key at row %d column %d", p, key.row, key.column);
                return false;
            }
        if (character) continue;
        snprintf(failure, failure_size, "page %d holds no character key", p);
        return false;
    }
    return true;
}

// Calls from an overlay's entry to the code that reads a screen's tables: the entry creates the
// scene task, the scene the screen's tasks, and those their steps and children.
enum : uint8_t { SCREEN_TASK_DEPTH = 8 };

// The backdrop's scripts are a table of eight addresses, each of a list of pairs that a pair of
// frame 255 ends. Each list begins with the pairs the game's backdrop is known by.
struct title_script_opening {
    uint32_t count;
    title_script_pair pairs[4];
};
constexpr title_script_opening title_script_openings[TITLE_SCRIPTS] = {
    {4, {{300, 180}, {0, 2}, {1, 3}, {2, 5}}}, {4, {{300, 240}, {83, 1}, {14, 1}, {82, 1}}},
    {3, {{15, 1}, {14, 1}, {16, 1}}},          {3, {{300, 25}, {50, 1}, {14, 1}}},
    {3, {{300, 240}, {27, 1}, {5, 1}}},        {3, {{300, 180}, {41, 2}, {5, 1}}},
    {4, {{300, 180}, {0, 1}, {5, 1}, {0, 2}}}, {4, {{300, 120}, {6, 1}, {5, 1}, {7, 1}}},
};

// Script k of the table at bytes copied into out (its end pair included): it lies in the image,
// ends within the room the game keeps for it, each pair before the end lasts, and it begins as
// the game's.
bool title_script_read(const boot_executable& exe, const uint8_t* table, int32_t k, title_script_pair* out,
                       char* failure, size_t failure_size) {
    const uint32_t at = le32(table + 4 * k);
    for (int32_t i = 0; i < TITLE_SCRIPT_PAIRS; i++) {
        const uint8_t* pair = boot_executable_at(exe, at + 4 * (uint32_t)i, 4);
        if (!pair)
            return check_failure(failure, failure_size, "script %d at 0x%08X: pair %d is not in the image", k, at, i);
        out[i] = {le16(pair), le16(pair + 2)};
        if (out[i].frame == TITLE_SCRIPT_END) {
            const title_script_opening& o = title_script_openings[k];
            for (uint32_t p = 0; p < o.count; p++)
                if ((int32_t)p >= i || out[p].frame != o.pairs[p].frame || out[p].duration != o.pairs[p].duration)
                    return check_failure(failure, failure_size, "script %d at 0x%08X: pair %u is not (%u, %u)", k, at,
                                         p, o.pairs[p].frame, o.pairs[p].duration);
            return true;
        }
        if (out[i].duration == 0)
            return check_failure(failure, failure_size, "script %d at 0x%08X: pair %d lasts no time", k, at, i);
    }
    return check_failure(failure, failure_size, "script %d at 0x%08X: no end within %d pairs", k, at,
                         (int32_t)TITLE_SCRIPT_PAIRS);
}

bool title_scripts_item_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                              size_t failure_size) {
    title_script_pair script[TITLE_SCRIPT_PAIRS];
    for (int32_t k = 0; k < TITLE_SCRIPTS; k++)
        if (!title_script_read(exe, bytes, k, script, failure, failure_size)) return false;
    return true;
}

bool title_scripts_item_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                                size_t failure_size) {
    memset(title_backdrop_scripts, 0, sizeof title_backdrop_scripts);
    for (int32_t k = 0; k < TITLE_SCRIPTS; k++)
        if (!title_script_read(exe, bytes, k, title_backdrop_scripts[k], failure, failure_size)) return false;
    return true;
}

// The memory-card screen's table from field map to area, rows of {area, map name entry, map id}:
// a row with map 0 ends it, each row before names a field map (0x0200 to 0x02EE, or 0x1500) and
// an area of 1 to 21, and the maps the game is known by have their areas (the last row of a map
// counts, as for the screen).
bool map_area_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                          size_t failure_size) {
    static const struct {
        uint16_t map;
        uint8_t area;
    } known[] = {{0x0200, 11}, {0x0203, 1},  {0x0273, 6},  {0x022F, 2},  {0x02D7, 17}, {0x02E0, 21}, {0x02E1, 21},
                 {0x02E2, 21}, {0x02E3, 21}, {0x02E4, 21}, {0x02E5, 21}, {0x02E6, 21}, {0x02E7, 21}, {0x02E8, 21},
                 {0x02E9, 21}, {0x02EA, 21}, {0x02EB, 21}, {0x02EC, 21}, {0x02ED, 21}, {0x02EE, 21}, {0x1500, 1}};
    const uint32_t rows = std::min<uint32_t>(size / (uint32_t)sizeof(save_map_area_row), SAVE_MAP_AREA_ROWS);
    for (uint32_t at = 0; at < rows; at++) {
        save_map_area_row row;
        memcpy(&row, bytes + at * sizeof row, sizeof row);
        if (row.map == 0) {
            save_map_area_row table[SAVE_MAP_AREA_ROWS];
            memcpy(table, bytes, at * sizeof row);
            for (const auto& k : known) {
                const uint32_t area = save_map_area(table, (int32_t)at, k.map);
                if (area != k.area)
                    return check_failure(failure, failure_size, "map 0x%04X: area %u, not %u", k.map, area, k.area);
            }
            return true;
        }
        if (row.area < 1 || row.area > 21)
            return check_failure(failure, failure_size, "row %u: area %u, not 1 to 21", at, row.area);
        if ((row.map < 0x0200 || row.map > 0x02EE) && row.map != 0x1500)
            return check_failure(failure, failure_size, "row %u: map 0x%04X, no field map", at, row.map);
    }
    return check_failure(failure, failure_size, "no row with map 0 ends the table");
}

// The screen's load passes the card icon's palette beside its frames: the code addresses it.
constexpr uint32_t save_icon_fields[] = {offsetof(save_icon_data, palette)};

// The card icon is pixels and colours: its frames are not blank, its palette holds more than one
// colour, and no word of it is an address of the overlay's image as the tables around it hold.
bool save_icon_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                     size_t failure_size) {
    save_icon_data icon;
    if (!copy_exact(bytes, size, icon, failure, failure_size)) return false;
    for (int32_t f = 0; f < SAVE_ICON_FRAMES; f++)
        if (all_zero(icon.frames[f], SAVE_ICON_BYTES))
            return check_failure(failure, failure_size, "frame %d is blank", f);
    bool colours = false;
    for (int32_t i = 2; i < SAVE_PALETTE_BYTES; i += 2) colours |= memcmp(icon.palette, icon.palette + i, 2) != 0;
    if (!colours) return check_failure(failure, failure_size, "the palette holds one colour");
    for (uint32_t at = 0; at + 4 <= size; at += 4)
        if (le32(bytes + at) - exe.address < exe.size)
            return check_failure(failure, failure_size, "byte %u holds the address 0x%08X", at, le32(bytes + at));
    return true;
}

// The status screen's page constructors, 2 rows of 7 by the field menu's row and choice: each an
// address in the overlay's image, the same in both rows for choices 0 to 4 (using items, party
// order, the region map, techniques, the party page), none at row 0's choice 6, and row 1's
// option page (choice 6) row 0's (choice 5) beside its own card page.
enum : uint32_t { STATUS_PAGE_ROWS = 2, STATUS_PAGE_CHOICES = 7, STATUS_PAGE_REGION_MAP = 2 };

bool status_page_table_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                             size_t failure_size) {
    uint32_t pages[STATUS_PAGE_ROWS][STATUS_PAGE_CHOICES];
    if (!copy_exact(bytes, size, pages, failure, failure_size)) return false;
    for (uint32_t r = 0; r < STATUS_PAGE_ROWS; r++)
        for (uint32_t k = 0; k < STATUS_PAGE_CHOICES; k++) {
            if (r == 0 && k == 6) continue;
            if (pages[r][k] % 4 || pages[r][k] - exe.address >= exe.size)
                return check_failure(failure, failure_size, "row %u, choice %u: 0x%08X is no function of the image", r,
                                     k, pages[r][k]);
        }
    for (uint32_t k = 0; k < 5; k++)
        if (pages[0][k] != pages[1][k])
            return check_failure(failure, failure_size, "choice %u differs between the rows", k);
    if (pages[0][6] != 0) return check_failure(failure, failure_size, "row 0, choice 6 is not empty");
    if (pages[1][6] != pages[0][5] || pages[1][5] == pages[0][5])
        return check_failure(failure, failure_size, "the option and card pages are not as the game's");
    return true;
}

// The region map's areas: record 0 empty, records 1 to 10 and 46 as the game's, and every icon
// on the region's map of 392 x 336 pixels (the view of 320 x 240 scrolls by up to 72 and 96).
bool status_areas_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                        size_t failure_size) {
    static const struct {
        int32_t area;
        status_map_area is;
    } known[] = {{0, {0, 0, 0}},    {1, {1, 60, 53}},   {2, {2, 100, 59}},   {3, {3, 126, 74}},
                 {4, {4, 174, 79}}, {5, {4, 208, 61}},  {6, {5, 209, 36}},   {7, {6, 288, 52}},
                 {8, {7, 59, 98}},  {9, {8, 116, 102}}, {10, {9, 149, 104}}, {46, {37, 225, 253}}};
    status_map_area areas[STATUS_MAP_AREAS];
    if (!copy_exact(bytes, size, areas, failure, failure_size)) return false;
    for (const auto& k : known) {
        const status_map_area& a = areas[k.area];
        if (a.frame != k.is.frame || a.x != k.is.x || a.y != k.is.y)
            return check_failure(failure, failure_size, "area %d: (%d, %d, %d), not (%d, %d, %d)", k.area, a.frame, a.x,
                                 a.y, k.is.frame, k.is.x, k.is.y);
    }
    for (int32_t i = 1; i < STATUS_MAP_AREAS; i++) {
        const status_map_area& a = areas[i];
        if (a.frame < 0 || a.x < 0 || a.x >= 392 || a.y < 0 || a.y >= 336)
            return check_failure(failure, failure_size, "area %d: (%d, %d, %d) off the map", i, a.frame, a.x, a.y);
    }
    return true;
}

// The area of each field map's low byte: 0xFF (no field map), else an area record of 1 to 46 less
// 1 in bits 0 to 6, bit 7 set exactly for region 1's maps (0x70 to 0xD6) up to 0xD6; both regions
// have maps.
bool status_area_of_map_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                              size_t failure_size) {
    if (size != STATUS_MAP_LOW_BYTES)
        return check_failure(failure, failure_size, "%u bytes, not %d", size, (int32_t)STATUS_MAP_LOW_BYTES);
    bool maps[STATUS_MAP_REGIONS] = {};
    for (uint32_t n = 0; n < size; n++) {
        const uint8_t b = bytes[n];
        if (b == STATUS_MAP_NO_FIELD) continue;
        if ((b & 0x7F) >= STATUS_MAP_LAST_AREA)
            return check_failure(failure, failure_size, "low byte 0x%02X: area %u, not 1 to %d", n, (b & 0x7F) + 1,
                                 (int32_t)STATUS_MAP_LAST_AREA);
        const bool region_1 = n >= 0x70 && n <= 0xD6;
        if (n <= 0xD6 && (b >> 7) != region_1)
            return check_failure(failure, failure_size, "low byte 0x%02X: region %u, not %u", n, b >> 7, region_1);
        if (n <= 0xD6) maps[region_1] = true;
    }
    if (!maps[0] || !maps[1])
        return check_failure(failure, failure_size, "region %d has no field map", maps[0] ? 1 : 0);
    return true;
}

// The map markers by region and story stage: ten addresses of lists of markers 1 to 22 ended by 0
// in the image. The game holds the lists; a disc whose lists differ is logged.
bool status_marker_list_read(const boot_executable& exe, const uint8_t* table, int32_t list, uint8_t* out,
                             char* failure, size_t failure_size) {
    const uint32_t at = le32(table + 4 * list);
    for (int32_t i = 0; i < STATUS_MAP_MARKERS; i++) {
        const uint8_t* marker = boot_executable_at(exe, at + (uint32_t)i, 1);
        if (!marker)
            return check_failure(failure, failure_size, "list %d at 0x%08X: marker %d is not in the image", list, at,
                                 i);
        out[i] = *marker;
        if (!*marker) return true;
        if (*marker >= STATUS_MAP_MARKERS)
            return check_failure(failure, failure_size, "list %d at 0x%08X: marker %u, not 1 to %d", list, at, *marker,
                                 STATUS_MAP_MARKERS - 1);
    }
    return check_failure(failure, failure_size, "list %d at 0x%08X: no end within %d markers", list, at,
                         (int32_t)STATUS_MAP_MARKERS);
}

bool status_marker_lists_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                               size_t failure_size) {
    uint8_t list[STATUS_MAP_MARKERS];
    for (int32_t k = 0; k < STATUS_MAP_REGIONS * STATUS_MAP_STAGES; k++)
        if (!status_marker_list_read(exe, bytes, k, list, failure, failure_size)) return false;
    return true;
}

bool status_marker_lists_compare(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                                 size_t failure_size) {
    for (int32_t k = 0; k < STATUS_MAP_REGIONS * STATUS_MAP_STAGES; k++) {
        uint8_t list[STATUS_MAP_MARKERS] = {};
        if (!status_marker_list_read(exe, bytes, k, list, failure, failure_size)) return false;
        if (memcmp(list, status_map_marker_lists[k / STATUS_MAP_STAGES][k % STATUS_MAP_STAGES], sizeof list) != 0)
            port_log(
                "game data: status_map_marker_lists: region %d, stage %d differs on the disc: the game keeps its own",
                k / STATUS_MAP_STAGES, k % STATUS_MAP_STAGES);
    }
    return true;
}

// The markers' places: markers 1, 2 and 22 as the game's, every other on the map.
bool status_marker_positions_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                                   size_t failure_size) {
    static const struct {
        int32_t marker;
        status_map_point at;
    } known[] = {{1, {171, 65}}, {2, {154, 123}}, {22, {198, 36}}};
    status_map_point points[STATUS_MAP_MARKERS];
    if (!copy_exact(bytes, size, points, failure, failure_size)) return false;
    for (const auto& k : known)
        if (points[k.marker].x != k.at.x || points[k.marker].y != k.at.y)
            return check_failure(failure, failure_size, "marker %d: (%d, %d), not (%d, %d)", k.marker,
                                 points[k.marker].x, points[k.marker].y, k.at.x, k.at.y);
    for (int32_t n = 1; n < STATUS_MAP_MARKERS; n++)
        if (points[n].x < 0 || points[n].x >= 392 || points[n].y < 0 || points[n].y >= 336)
            return check_failure(failure, failure_size, "marker %d: (%d, %d) off the map", n, points[n].x, points[n].y);
    return true;
}

// The sound test's lists: 71 addresses, one per bank, of rows of 16 bytes {name, sound_id}, a row
// of sound_id 0 after the bank's sounds. Each list holds as many sounds as the game names, each
// id carries its bank's number in bits 18 to 24, and the common bank's system sounds have the
// ids the game knows (soundtst_sound_ids' own). Writes the ids in order to out when it is given.
bool soundtst_lists_read(const boot_executable& exe, const uint8_t* bytes, uint32_t* out, char* failure,
                         size_t failure_size) {
    enum : uint32_t { ROW = 16, ID = 4 };
    for (int32_t b = 0; b < SOUNDTST_BANKS; b++) {
        const uint32_t at = le32(bytes + 4 * b);
        const int32_t sounds = soundtst_sound_firsts[b + 1] - soundtst_sound_firsts[b];
        const uint8_t* rows = boot_executable_at(exe, at, (uint32_t)(sounds + 1) * ROW);
        if (!rows)
            return check_failure(failure, failure_size, "bank %d: its %d sounds at 0x%08X are not in the image", b + 1,
                                 sounds, at);
        if (le32(rows + sounds * ROW + ID) != 0)
            return check_failure(failure, failure_size, "bank %d: no end after its %d sounds at 0x%08X", b + 1, sounds,
                                 at);
        for (int32_t n = 0; n < sounds; n++) {
            const uint32_t id = le32(rows + n * ROW + ID);
            const uint32_t known = soundtst_sound_ids[soundtst_sound_firsts[b] + n];
            if ((id >> 18 & 0x7F) != (uint32_t)b + 1 || (known && id != known))
                return check_failure(failure, failure_size, "bank %d: sound %d is 0x%08X", b + 1, n, id);
        }
        for (int32_t n = 0; out && n < sounds; n++) out[soundtst_sound_firsts[b] + n] = le32(rows + n * ROW + ID);
    }
    return true;
}

bool soundtst_lists_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                          size_t failure_size) {
    return soundtst_lists_read(exe, bytes, nullptr, failure, failure_size);
}

bool soundtst_lists_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                            size_t failure_size) {
    return soundtst_lists_read(exe, bytes, soundtst_sound_ids, failure, failure_size);
}

// The vibration test's pattern editor hands each label to its window's text call with a
// negative entry (the pointer is the text itself, in the game's one-byte encoding). A label is
// told by its window: the one the nearest call before it opened (a glyph set of 1 to 3 and a
// constant y), at y 60 beside the pattern number, at 100 beside the times, at 120 beside the
// powers; the other windows' texts are the editor's titles.
struct vib_label_window {
    uint32_t y;
    const char* what;
};
constexpr vib_label_window vib_label_windows[VIB_LABELS] = {
    {60, "the row label"}, {100, "the time label"}, {120, "the power label"}};

bool vib_text_call(const code_call& c) { return (c.args_known & 6) == 6 && (int32_t)c.args[2] < 0; }
bool vib_window_opening(const code_call& c) { return (c.args_known & 10) == 10 && c.args[1] >= 1 && c.args[1] <= 3; }

// Inside a label the control codes that would end, wait on, break or start its page or copy the
// player's name are refused by name: only the insertion of its window's number belongs there.
enum : uint8_t { VIB_ESCAPE = 2, VIB_INSERT = 5 };
constexpr const char* vib_label_controls[MESSAGE_CODES] = {
    "an end of the page (control 0)",
    "a new line (control 1)",
    "a wait for a button (control 2)",
    "a page break (control 3)",
    "control 4",
    nullptr, // the insertion
    "a timed pause (control 6)",
    "a page start (control 7)",
    "a copy of the player's name (control 8)",
    "an end of the page (control 9)",
};

// The label at address as the game's classifier reads one-byte text, up to its end within
// VIB_LABEL_BYTES: main glyphs, extension glyphs after their escape and insertions of one record
// 1 to 5 (a draw shows an inserted record once: a second insertion of it shows nothing). Past that
// room only the byte at VIB_LABEL_BYTES is read, when the characters before it fill the room: the
// label has no end within it whatever that byte holds, so what lies after the label changes no
// answer. Written to out as the editor keeps it: a label without an insertion has the insertion
// of record 1 added before its end.
bool vib_label_read(const boot_executable& image, uint32_t address, const char* what, vib_editor_label* out,
                    char* failure, size_t failure_size) {
    glyph_set limits = {};
    limits.main_bound = GLYPH_MAIN_BOUND;
    limits.ext_count = GLYPH_EXT_COUNT;
    uint8_t record = 0;
    for (uint32_t n = 0;;) {
        const uint8_t* b = boot_executable_at(image, address + n, 1);
        // The bytes the character's class and its insertion's record take.
        const uint32_t bytes = !b || *b == 0 || *b >= GLYPH_MAIN_FIRST ? 1 : *b == VIB_ESCAPE ? 3 : 2;
        if (n + bytes > (uint32_t)VIB_LABEL_BYTES)
            return check_failure(failure, failure_size, "%s at 0x%08X has no end within %d bytes", what, address,
                                 (int32_t)VIB_LABEL_BYTES);
        if (b && bytes > 1) b = boot_executable_at(image, address + n, bytes);
        if (!b) return check_failure(failure, failure_size, "%s at 0x%08X runs past the image", what, address);
        const int32_t word = message_char_class(b, 0, &limits), cls = word >> 8, value = word & 0xFF;
        if (cls == CHAR_END) {
            if (n == 0) return check_failure(failure, failure_size, "%s at 0x%08X is empty", what, address);
            static const uint8_t insert_record_1[] = {VIB_ESCAPE, VIB_INSERT, 1};
            memset(out, 0, sizeof *out);
            memcpy(out->text, boot_executable_at(image, address, n), n);
            if (!record) memcpy(out->text + n, insert_record_1, sizeof insert_record_1);
            out->number_record = record ? record : 1;
            return true;
        }
        if (cls == CHAR_MAIN) {
            n++;
        } else if (cls == CHAR_EXT && value >= 1 && value <= GLYPH_EXT_COUNT) {
            n += 2;
        } else if (cls == CHAR_CONTROL && value == VIB_INSERT) {
            if (b[2] < 1 || b[2] >= MESSAGE_TEXTS)
                return check_failure(failure, failure_size, "%s at 0x%08X: byte %u inserts record %u, not 1 to %d",
                                     what, address, n, b[2], MESSAGE_TEXTS - 1);
            if (record && b[2] != record)
                return check_failure(failure, failure_size,
                                     "%s at 0x%08X: byte %u inserts record %u besides record %u: its window has one "
                                     "number",
                                     what, address, n, b[2], record);
            record = b[2];
            n += 3;
        } else if (cls == CHAR_CONTROL && value < MESSAGE_CODES) {
            return check_failure(failure, failure_size, "%s at 0x%08X: byte %u is %s, no part of a label", what,
                                 address, n, vib_label_controls[value]);
        } else if (cls == CHAR_CONTROL) {
            return check_failure(failure, failure_size, "%s at 0x%08X: byte %u is control %d, which has no handler",
                                 what, address, n, value);
        } else {
            return check_failure(failure, failure_size,
                                 "%s at 0x%08X: byte %u is 0x%02X, no character of the game's text", what, address, n,
                                 *b);
        }
    }
}

// Finds the three labels through the editor's code, which the overlay's entry reaches through
// the tasks it creates, and checks them; writes each to out, as the editor keeps it, when it is
// given.
bool vib_editor_labels_read(const boot_executable& image, vib_editor_label* out, char* failure,
                            size_t failure_size) {
    code_index index;
    code_index_build(&index, image, {SHOCKTST_ENTRY_ADDRESS});
    const code_function& entry = code_index_function(index, SHOCKTST_ENTRY_ADDRESS);
    if (!entry.followed)
        return check_failure(failure, failure_size, "%s: the entry 0x%08X: %s", image.path, SHOCKTST_ENTRY_ADDRESS,
                             entry.failure);
    uint32_t texts[VIB_LABELS] = {};
    for (const auto& [function, f] : index.functions) {
        std::vector<code_call> calls = f.code.calls;
        std::sort(calls.begin(), calls.end(), [](const code_call& a, const code_call& b) { return a.at < b.at; });
        for (size_t k = 0; k < calls.size(); k++) {
            if (!vib_text_call(calls[k])) continue;
            size_t opened = k;
            while (opened > 0 && !vib_window_opening(calls[opened - 1])) opened--;
            if (opened == 0) continue;
            for (int32_t label = 0; label < VIB_LABELS; label++) {
                if (calls[opened - 1].args[3] != vib_label_windows[label].y) continue;
                const uint32_t text = calls[k].args[1];
                if (texts[label] && texts[label] != text)
                    return check_failure(failure, failure_size, "%s: %s is both 0x%08X and 0x%08X", image.path,
                                         vib_label_windows[label].what, texts[label], text);
                texts[label] = text;
            }
        }
    }
    // Kept only when all three pass, so a refused label leaves none of them.
    vib_editor_label labels[VIB_LABELS];
    for (int32_t label = 0; label < VIB_LABELS; label++) {
        const char* what = vib_label_windows[label].what;
        if (!texts[label])
            return check_failure(failure, failure_size, "%s: no text call of the entry 0x%08X's tasks names %s",
                                 image.path, SHOCKTST_ENTRY_ADDRESS, what);
        char why[160];
        if (!vib_label_read(image, texts[label], what, &labels[label], why, sizeof why))
            return check_failure(failure, failure_size, "%s: %s", image.path, why);
    }
    if (out) memcpy(out, labels, sizeof labels);
    return true;
}

bool vib_editor_labels_check(const boot_executable& image, const uint8_t*, uint32_t, uint32_t, char* failure,
                             size_t failure_size) {
    return vib_editor_labels_read(image, nullptr, failure, failure_size);
}

bool vib_editor_labels_convert(const boot_executable& image, const uint8_t*, uint32_t, uint32_t, char* failure,
                               size_t failure_size) {
    return vib_editor_labels_read(image, vib_editor_labels, failure, failure_size);
}

// The battle rewards: record 0 zero, records 1, 2, 10, 324 and 334 as the game's, and every skill
// experience base, experience and money within the game's largest (99, 2,365 and 5,475) and not
// negative.
bool fight_report_rewards_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                                size_t failure_size) {
    static const struct {
        int32_t row;
        fight_report_reward is;
    } known[] = {{0, {0, 0, 0}},        {1, {12, 120, 240}}, {2, {14, 140, 280}},
                 {10, {35, 718, 1490}}, {324, {68, 4, 0}},   {334, {47, 235, 470}}};
    static const char* const fields[] = {"skill base", "experience", "money"};
    static const int32_t most[] = {99, 2365, 5475};
    fight_report_reward rewards[FIGHT_REPORT_REWARDS];
    if (!copy_exact(bytes, size, rewards, failure, failure_size)) return false;
    for (const auto& k : known) {
        const fight_report_reward& r = rewards[k.row];
        if (r.skill_base != k.is.skill_base || r.experience != k.is.experience || r.money != k.is.money)
            return check_failure(failure, failure_size, "reward %d: (%d, %d, %d), not (%d, %d, %d)", k.row,
                                 r.skill_base, r.experience, r.money, k.is.skill_base, k.is.experience, k.is.money);
    }
    for (int32_t i = 0; i < FIGHT_REPORT_REWARDS; i++) {
        const int32_t values[] = {rewards[i].skill_base, rewards[i].experience, rewards[i].money};
        for (int32_t f = 0; f < 3; f++)
            if (values[f] < 0 || values[f] > most[f])
                return check_failure(failure, failure_size, "reward %d: %s %d, not 0 to %d", i, fields[f], values[f],
                                     most[f]);
    }
    return true;
}

// The new-skill rules: every position a species table position (0 none), every skill level 0 to
// 99, every stat selector 0 to 14; the first rules of creatures 0 and 7 as the game's.
bool skill_rules_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                       size_t failure_size) {
    static const struct {
        int32_t creature;
        fight_report_skill_rule is;
    } known[] = {{0, {9, {{0, 0}, {0, 0}}, 7, 5}}, {7, {9, {{14, 20}, {0, 0}}, 0, 0}}};
    fight_report_skill_rule rules[FIGHT_REPORT_CREATURES][FIGHT_REPORT_RULES];
    if (!copy_exact(bytes, size, rules, failure, failure_size)) return false;
    for (const auto& k : known)
        if (memcmp(&rules[k.creature][0], &k.is, sizeof k.is) != 0)
            return check_failure(failure, failure_size, "creature %d's first rule differs from the game's", k.creature);
    for (int32_t c = 0; c < FIGHT_REPORT_CREATURES; c++)
        for (int32_t i = 0; i < FIGHT_REPORT_RULES; i++) {
            const fight_report_skill_rule& r = rules[c][i];
            bool sound =
                r.target >= 0 && r.target <= (int32_t)RECORDS_SPECIES && r.stat_selector >= 0 && r.stat_selector <= 14;
            for (const fight_report_skill_need& n : r.needs)
                sound =
                    sound && n.position >= 0 && n.position <= (int32_t)RECORDS_SPECIES && n.level >= 0 && n.level <= 99;
            if (!sound) return check_failure(failure, failure_size, "creature %d, rule %d: out of range", c, i);
        }
    return true;
}

// The lab's species table: rows of its 52 species ids, in any order, then the end row of
// species 0, found in STGVXLAB's image by those ids (no code the port pins reads it). Each
// picture frame of entry 1 of file 0x2C5 occurs once and each value lies in 256 to 309. The
// disc's rows replace the compiled-in ones whole, which keeps the set of ids the search uses.
bool lab_species_table_convert(const boot_executable& stgvxlab, const uint8_t*, uint32_t, uint32_t, char* failure,
                               size_t failure_size) {
    enum : uint32_t { ROW = sizeof(lab_species_row), VALUE_LEAST = 256, VALUE_MOST = 309 };
    uint16_t ids[LAB_SPECIES];
    for (uint32_t i = 0; i < LAB_SPECIES; i++) ids[i] = (uint16_t)lab_species_table[i].species;
    locate_result where;
    if (!locate_keyed_rows(stgvxlab, ids, LAB_SPECIES, ROW, offsetof(lab_species_row, species), 0, &where)) {
        snprintf(failure, failure_size, "%s: %s", stgvxlab.path, where.failure);
        return false;
    }
    const uint8_t* rows = boot_executable_at(stgvxlab, where.address, sizeof lab_species_table);
    uint8_t pictures[2 * LAB_SPECIES];
    for (uint32_t i = 0; i < LAB_SPECIES; i++)
        memcpy(pictures + 2 * i, rows + i * ROW + offsetof(lab_species_row, picture), 2);
    char why[96];
    if (!check_permutation16(pictures, LAB_SPECIES, why, sizeof why)) {
        snprintf(failure, failure_size, "the pictures of the rows at 0x%08X: %s", where.address, why);
        return false;
    }
    for (uint32_t i = 0; i < LAB_SPECIES; i++) {
        int32_t value = (int16_t)le16(rows + i * ROW + offsetof(lab_species_row, value));
        if (value >= (int32_t)VALUE_LEAST && value <= (int32_t)VALUE_MOST) continue;
        snprintf(failure, failure_size, "row %u (species %u): value %d, not %u to %u", i,
                 le16(rows + i * ROW + offsetof(lab_species_row, species)), value, VALUE_LEAST, VALUE_MOST);
        return false;
    }
    memcpy(lab_species_table, rows, sizeof lab_species_table);
    return true;
}

// The card packs: the 35 pack items in their order, item 0 after them, and the first pack's
// first and sixth lists as the game's (its candidates in any order).
bool card_shop_packs_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                           size_t failure_size) {
    static const int16_t items[CARD_SHOP_PACKS] = {91,  361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371,
                                                   372, 373, 374, 375, 376, 377, 378, 379, 380, 381, 382, 383,
                                                   384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394};
    static const int16_t first_list[CARD_SHOP_PACK_LIST] = {101, 101, 101, 138, 139, 139, 139, 139,
                                                            184, 184, 184, 184, 225, 225, 225, 225};
    static const int16_t sixth_list[CARD_SHOP_PACK_LIST] = {146, 146, 146, 146, 189, 189, 189, 189,
                                                            232, 232, 232, 232, 275, 275, 275, 275};
    card_shop_pack_table table;
    if (size < sizeof table) {
        snprintf(failure, failure_size, "%u bytes, not %u", size, (uint32_t)sizeof table);
        return false;
    }
    memcpy(&table, bytes, sizeof table);
    for (uint32_t i = 0; i < CARD_SHOP_PACKS; i++) {
        if (table.packs[i].item == items[i]) continue;
        snprintf(failure, failure_size, "record %u: item %d, not %d", i, table.packs[i].item, items[i]);
        return false;
    }
    if (table.end_item != 0) {
        snprintf(failure, failure_size, "item %d after the last record, not 0", table.end_item);
        return false;
    }
    const struct {
        uint32_t list;
        const int16_t* cards;
    } lists[] = {{0, first_list}, {5, sixth_list}};
    for (const auto& l : lists) {
        int16_t cards[CARD_SHOP_PACK_LIST];
        memcpy(cards, table.packs[0].cards[l.list], sizeof cards);
        std::sort(cards, cards + CARD_SHOP_PACK_LIST);
        if (std::equal(cards, cards + CARD_SHOP_PACK_LIST, l.cards)) continue;
        snprintf(failure, failure_size, "item 91's list %u differs from the game's", l.list + 1);
        return false;
    }
    return true;
}

} // namespace

const game_data_item screen_import_items[] = {
    // The deck editor's keyboard grids lie in STCRDDEK's initial data: its keyboard task sets
    // the pointers to them. Its code is followed in the overlay's image.
    {.name = "stcrddek_keyboard_grids", .owner = "stcrddek", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STCRDDEK_KEYBOARD_TASK_ADDRESS, .size = sizeof stcrddek_keyboard_grids, .count = KEYBOARD_PAGES,
     .destination = &stcrddek_keyboard_grids, .code_at_function = true, .in_overlay = "STCRDDEK",
     .check = keyboard_grids_check},
    // The title's backdrop scripts lie in STQLTITL's initial data, read by the backdrop task that
    // the title task creates, which the overlay's entry reaches through the tasks it creates. An
    // item not found fails by name and the backdrop shows no sparkles.
    {.name = "title_backdrop_scripts", .owner = "stqltitl", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STQLTITL_ENTRY_ADDRESS, .size = 4 * TITLE_SCRIPTS, .count = TITLE_SCRIPTS, .code_stride = 4,
     .code_at_function = true, .code_depth = SCREEN_TASK_DEPTH, .code_routines = true, .in_overlay = "STQLTITL",
     .check = title_scripts_item_check, .convert = title_scripts_item_convert},
    // The memory-card screen's table of the field maps' areas lies in STGMCARD's initial data,
    // read when the screen's task is made, and its card icon, read by the screen's load (its
    // first screen function); the entry reaches both through the tasks it creates. An item not
    // found fails by name, so a save names area 0 and the card icon is blank.
    {.name = "save_map_area_table", .owner = "stgmcard", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STGMCARD_ENTRY_ADDRESS, .size = sizeof save_map_area_table, .count = SAVE_MAP_AREA_ROWS,
     .destination = &save_map_area_table, .code_stride = sizeof(save_map_area_row), .code_at_function = true,
     .code_depth = SCREEN_TASK_DEPTH, .code_routines = true, .in_overlay = "STGMCARD", .check = map_area_table_check},
    {.name = "save_icon_frames", .owner = "stgmcard", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STGMCARD_ENTRY_ADDRESS, .size = sizeof save_icon_frames, .count = SAVE_ICON_FRAMES,
     .destination = &save_icon_frames, .code_at_function = true, .code_depth = SCREEN_TASK_DEPTH,
     .code_routines = true, .code_fields = save_icon_fields, .code_field_count = 1, .in_overlay = "STGMCARD",
     .check = save_icon_check},
    // The status screen's page table lies in STSTATUS's initial data, read by the screen's task,
    // which the entry reaches through the tasks it creates.
    {.name = "status_page_table", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STSTATUS_ENTRY_ADDRESS, .size = 4 * STATUS_PAGE_ROWS * STATUS_PAGE_CHOICES,
     .count = STATUS_PAGE_ROWS * STATUS_PAGE_CHOICES, .code_stride = 4, .code_at_function = true,
     .code_depth = SCREEN_TASK_DEPTH, .code_routines = true, .in_overlay = "STSTATUS",
     .check = status_page_table_check},
    // The region map's tables lie there too, read by the task that the region map's constructor
    // (its page in the table) creates. An item not found fails by name and the map shows no areas
    // or markers. The marker lists are the game's own; the disc's copy is compared.
    {.name = "status_map_area_table", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = 4 * STATUS_PAGE_REGION_MAP, .size = sizeof status_map_area_table, .count = STATUS_MAP_AREAS,
     .destination = status_map_area_table, .code_stride = sizeof(status_map_area), .code_depth = SCREEN_TASK_DEPTH,
     .code_routines = true, .within = "status_page_table", .in_overlay = "STSTATUS", .check = status_areas_check},
    {.name = "status_map_area_of_map", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = 4 * STATUS_PAGE_REGION_MAP, .size = sizeof status_map_area_of_map, .count = STATUS_MAP_LOW_BYTES,
     .destination = status_map_area_of_map, .code_access = 1, .code_stride = 1, .code_depth = SCREEN_TASK_DEPTH,
     .code_routines = true, .within = "status_page_table", .in_overlay = "STSTATUS",
     .check = status_area_of_map_check},
    {.name = "status_map_marker_lists", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = 4 * STATUS_PAGE_REGION_MAP, .size = 4 * STATUS_MAP_REGIONS * STATUS_MAP_STAGES,
     .count = STATUS_MAP_REGIONS * STATUS_MAP_STAGES, .code_stride = 4, .code_depth = SCREEN_TASK_DEPTH,
     .code_routines = true, .within = "status_page_table", .in_overlay = "STSTATUS",
     .check = status_marker_lists_check, .convert = status_marker_lists_compare},
    {.name = "status_map_marker_positions", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = 4 * STATUS_PAGE_REGION_MAP, .size = sizeof status_map_marker_positions, .count = STATUS_MAP_MARKERS,
     .destination = status_map_marker_positions, .code_stride = sizeof(status_map_point),
     .code_depth = SCREEN_TASK_DEPTH, .code_routines = true, .within = "status_page_table", .in_overlay = "STSTATUS",
     .check = status_marker_positions_check},
    // The sound test's lists lie in SOUNDTST's initial data: the sound list's step reads the list
    // of the chosen bank from a table of the banks' lists. An item not found fails by name and
    // every bank's list is empty: a list ends at its first id 0, and the ids kept for the check
    // (the common bank's system sounds) come after sounds whose ids are not known.
    {.name = "soundtst_sound_ids", .owner = "soundtst", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = SOUNDTST_SOUND_LIST_STEP_ADDRESS, .size = 4 * SOUNDTST_BANKS, .count = SOUNDTST_BANKS,
     .code_access = 4, .code_stride = 4, .code_at_function = true, .code_lead_records = 1, .in_overlay = "SOUNDTST",
     .check = soundtst_lists_check, .convert = soundtst_lists_convert},
    // The vibration test's editor labels lie in SHOCKTST's initial data, each handed to its
    // window by the editor's code, which the entry reaches through the tasks it creates. The
    // item's bytes are the overlay's image. Without them the editor's windows show their numbers
    // alone.
    {.name = "vib_editor_labels", .owner = "shocktst", .locator = GAME_DATA_EXECUTABLE, .in_overlay = "SHOCKTST",
     .check = vib_editor_labels_check, .convert = vib_editor_labels_convert},
    // The battle report's rewards and skill rules lie in STFGTREP's initial data, read by the
    // report task's set-up, its steps and its members' panels and by its new-skill rule (a screen
    // function), which the entry reaches through the tasks it creates. Without them a battle
    // rewards nothing and no new skill is learned.
    {.name = "fight_report_rewards", .owner = "stfgtrep", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STFGTREP_ENTRY_ADDRESS, .size = sizeof fight_report_rewards, .count = FIGHT_REPORT_REWARDS,
     .destination = fight_report_rewards, .code_stride = sizeof(fight_report_reward), .code_at_function = true,
     .code_depth = SCREEN_TASK_DEPTH, .code_routines = true, .in_overlay = "STFGTREP",
     .check = fight_report_rewards_check},
    {.name = "skill_rules", .owner = "stfgtrep", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STFGTREP_ENTRY_ADDRESS, .size = sizeof skill_rules,
     .count = FIGHT_REPORT_CREATURES * FIGHT_REPORT_RULES, .destination = skill_rules,
     .code_stride = sizeof(fight_report_skill_rule), .code_at_function = true, .code_depth = SCREEN_TASK_DEPTH,
     .code_routines = true, .in_overlay = "STFGTREP", .check = skill_rules_check},
    // The lab's species table lies in STGVXLAB's initial data, which no pinned code reaches: the
    // item's bytes are the overlay's image, searched for the table's rows. Without it every
    // species shows picture 0 and value 0.
    {.name = "lab_species_table", .owner = "stgvxlab", .locator = GAME_DATA_EXECUTABLE, .count = LAB_SPECIES + 1,
     .in_overlay = "STGVXLAB", .convert = lab_species_table_convert},
    // The card packs lie in STCRDSHP's initial data, reached through the code of the pack list's
    // step, which opens a pack. Without them a pack gives no cards.
    {.name = "card_shop_packs", .owner = "stcrdshp", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STCRDSHP_LIST_STEP_ADDRESS, .size = sizeof card_shop_packs, .count = CARD_SHOP_PACKS,
     .destination = &card_shop_packs, .code_at_function = true, .in_overlay = "STCRDSHP",
     .check = card_shop_packs_check},
};
const uint32_t screen_import_item_count = sizeof screen_import_items / sizeof screen_import_items[0];
