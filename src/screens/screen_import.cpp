// The screens' import items and their checks.
#include "src/screens/screen_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "port/game_locate.h"
#include "runtime/core/bytes.h"
#include "src/main/import_checks.h"
#include "src/screens/keyboard.h"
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
    SOUNDTST_ENTRY_ADDRESS = 0x80084410, // the sound test's tasks, its sound lists among them, start here
    STFGTREP_ENTRY_ADDRESS = 0x80082F6C, // the battle report's tasks, its growth rules among them, start here
    STCRDSHP_LIST_STEP_ADDRESS = 0x800844B8, // the card shop's pack list opens a pack here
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

// The title's backdrop scripts, in the table's own layout: each ends within its room and lasts.
bool title_scripts_item_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    title_script_pair scripts[TITLE_SCRIPTS][TITLE_SCRIPT_PAIRS];
    if (!copy_exact(bytes, size, scripts, failure, failure_size)) return false;
    return title_scripts_check(scripts, failure, failure_size);
}

// The memory-card screen's table from field map to area, rows of {area, map name entry, map id}:
// a row with map 0 ends it, and each row before has an area of 1 to 21.
bool map_area_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    for (uint32_t at = 0; at + sizeof(save_map_area_row) <= size; at += (uint32_t)sizeof(save_map_area_row)) {
        save_map_area_row row;
        memcpy(&row, bytes + at, sizeof row);
        if (row.map == 0) return true;
        if (row.area < 1 || row.area > 21) {
            snprintf(failure, failure_size, "row %u: area %u, not 1 to 21", at / (uint32_t)sizeof row, row.area);
            return false;
        }
    }
    snprintf(failure, failure_size, "no row with map 0 ends the table");
    return false;
}

// Each battle reward's skill experience base, experience and money is 0 to 9,999,999: the
// report's shares and fifths then stay within their integers, and no reward takes experience
// or money away.
bool fight_report_rewards_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    static const char* const fields[] = {"skill base", "experience", "money"};
    static_assert(sizeof fields / sizeof fields[0] * 4 == sizeof(fight_report_reward));
    for (uint32_t i = 0; i < size / 4; i++) {
        const int32_t value = (int32_t)le32(bytes + 4 * i);
        if (value >= 0 && value <= FIGHT_REPORT_REWARD_MOST) continue;
        snprintf(failure, failure_size, "reward %u: %s %d, not 0 to %d", i / 3, fields[i % 3], value,
                 (int32_t)FIGHT_REPORT_REWARD_MOST);
        return false;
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
bool card_shop_packs_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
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
    // The title's backdrop scripts lie in STQLTITL's initial data, reached through its code from
    // the overlay's entry.
    {.name = "title_backdrop_scripts", .owner = "stqltitl", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STQLTITL_ENTRY_ADDRESS, .size = sizeof title_backdrop_scripts, .count = TITLE_SCRIPTS,
     .destination = &title_backdrop_scripts, .code_at_function = true, .in_overlay = "STQLTITL",
     .check = title_scripts_item_check},
    // The memory-card screen's table of the field maps' areas and its card icon lie in
    // STGMCARD's initial data, reached through its code from the overlay's entry, which is
    // followed in the overlay's image: an item not found fails by name like the title's
    // scripts, so a save names area 0 and the icon is blank.
    {.name = "save_map_area_table", .owner = "stgmcard", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STGMCARD_ENTRY_ADDRESS, .size = sizeof save_map_area_table, .count = SAVE_MAP_AREA_ROWS,
     .destination = &save_map_area_table, .code_at_function = true, .in_overlay = "STGMCARD",
     .check = map_area_table_check},
    // The icon is raw pixels and palette colours: any bytes are a picture, so there is nothing
    // to check.
    {.name = "save_icon_frames", .owner = "stgmcard", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STGMCARD_ENTRY_ADDRESS, .size = sizeof save_icon_frames, .count = SAVE_ICON_FRAMES,
     .destination = &save_icon_frames, .code_at_function = true, .in_overlay = "STGMCARD"},
    // The region map's tables lie in STSTATUS's initial data, reached through its code from the
    // overlay's entry, which is followed in the overlay's image. An item not found fails by name
    // and the map shows no areas or markers.
    {.name = "status_map_area_table", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STSTATUS_ENTRY_ADDRESS, .size = sizeof status_map_area_table, .count = STATUS_MAP_AREAS,
     .destination = status_map_area_table, .code_at_function = true, .in_overlay = "STSTATUS"},
    {.name = "status_map_area_of_map", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STSTATUS_ENTRY_ADDRESS, .size = sizeof status_map_area_of_map, .count = STATUS_MAP_LOW_BYTES,
     .destination = status_map_area_of_map, .code_at_function = true, .in_overlay = "STSTATUS"},
    {.name = "status_map_marker_lists", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STSTATUS_ENTRY_ADDRESS, .size = sizeof status_map_marker_lists,
     .count = STATUS_MAP_REGIONS * STATUS_MAP_STAGES, .destination = status_map_marker_lists, .code_at_function = true,
     .in_overlay = "STSTATUS"},
    {.name = "status_map_marker_positions", .owner = "ststatus", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STSTATUS_ENTRY_ADDRESS, .size = sizeof status_map_marker_positions, .count = STATUS_MAP_MARKERS,
     .destination = status_map_marker_positions, .code_at_function = true, .in_overlay = "STSTATUS"},
    // The sound test's sound ids lie in SOUNDTST's initial data, reached through its code from
    // the overlay's entry, which is followed in the overlay's image. An item not found fails by
    // name and only the common bank's system sounds are listed. No check: the
    // sound module takes any id, playing nothing for a bank not loaded, a sequence file the
    // bank lacks or a program its sound bank lacks, so no id reaches past a table.
    {.name = "soundtst_sound_ids", .owner = "soundtst", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = SOUNDTST_ENTRY_ADDRESS, .size = sizeof soundtst_sound_ids, .count = SOUNDTST_SOUNDS,
     .destination = &soundtst_sound_ids, .code_at_function = true, .in_overlay = "SOUNDTST"},
    // The battle report's rewards and skill rules lie in STFGTREP's initial data, reached
    // through its code from the overlay's entry. Without them a battle rewards nothing and no new
    // skill is learned. The skill rules need no check: each value is a count or is looked up with a bound.
    {.name = "fight_report_rewards", .owner = "stfgtrep", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STFGTREP_ENTRY_ADDRESS, .size = sizeof fight_report_rewards, .count = FIGHT_REPORT_REWARDS,
     .destination = fight_report_rewards, .code_at_function = true,
     .in_overlay = "STFGTREP", .check = fight_report_rewards_check},
    {.name = "skill_rules", .owner = "stfgtrep", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STFGTREP_ENTRY_ADDRESS, .size = sizeof skill_rules,
     .count = FIGHT_REPORT_CREATURES * FIGHT_REPORT_RULES, .destination = skill_rules, .code_at_function = true,
     .in_overlay = "STFGTREP"},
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
