// What the game takes from the user's disc before the start-up snapshot: the executable, the
// disc file table, the random table, every module record's slot addresses, the static records,
// the game state's and the fonts' tables and the boot picture in it, the copies of tables the
// code holds (only compared), and every overlay's file as the image of its slot; then the
// items that lie in those files (the field's, the battle's and the screens' import files).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "port/boot_executable.h"
#include "port/code_tables.h"
#include "port/game_data.h"
#include "port/game_locate.h"
#include "port/record_convert.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/main/cdload.h"
#include "src/fieldstg/field_import.h"
#include "src/fightstg/battle_import.h"
#include "src/main/draw_objects.h"
#include "src/main/field_screens.h"
#include "src/main/import_checks.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
#include "src/screens/screen_import.h"
#include "src/wstag/wstag_import.h"

namespace {

enum : uint32_t {
    FILETABLE_LBA_ADDRESS = 0x80044F6C,
    FILETABLE_SECTORS_ADDRESS = 0x800474A4,
    // pad_random: the index, then the slots pad_random_seed and pad_random_next.
    PAD_RANDOM_NEXT_SLOT_ADDRESS = 0x8004DC04 + 8,
    GAMESTATE_SLOTS_ADDRESS = 0x80048D34 + GAMESTATE_DATA_BYTES,
    STARTER_CARDS_SLOT_ADDRESS = GAMESTATE_SLOTS_ADDRESS + 4 * 10,
    CREATURE_TOTALS_SLOT_ADDRESS = GAMESTATE_SLOTS_ADDRESS + 4 * 14,
    SELECT_PARTY_ROW_SLOT_ADDRESS = GAMESTATE_SLOTS_ADDRESS + 4 * 8,
    FLAG_TEST_SLOT_ADDRESS = 0x80048ABC + 8 + 4 * 2, // gamestate_flags' gamestate_flag_test
    CONDITION_END = 0xFF,
    CONDITION_KIND_RANGE = 0x30,
    CONDITION_KIND_MONEY = 0x20, // sub-kind 0: at least price A, 1: given B, 2: taken C
    CONDITION_KIND_LAST = 0x50,
    OVERLAY_LOAD_STAGE_SLOT_ADDRESS = 0x80055D28 + 8, // overlay_module's first slot
    // message_module: the glyph-set table's address, then message_code_lengths'.
    GLYPH_SETS_FIELD_ADDRESS = 0x8004DE00,
    MESSAGE_CODE_LENGTHS_FIELD_ADDRESS = 0x8004DE00 + 4,
    MESSAGE_CURSOR_FRAMES_ADDRESS = 0x8004DCE0,
    // A glyph set on the console: blend and line height, two bytes of padding, the addresses
    // of its two glyph tables and two maps, the main bound and the extension count.
    GLYPH_SET_CONSOLE_BYTES = 24,
    GLYPH_SET_MAP_MAIN = 12,
    GLYPH_SET_MAP_EXT = 16,
    RECORDS_GET_VEXLING_SLOT_ADDRESS = 0x8005CCA0,
    RECORDS_ITEM_SLOT_ADDRESS = 0x80042B98, // records_funcs' first slot
    RECORDS_CHAR_TABLE_SLOT_ADDRESS = 0x80042B98 + 4,
    RECORDS_LIST_OWNED_SLOT_ADDRESS = 0x80042B98 + 12,
    ICON_FIRST_CODE = 0x4A,
    ICON_LAST_CODE = 0x63,
    // sound_module's eleven slots end its 0x4284 bytes; sound_load_bank is the fifth.
    SOUND_LOAD_BANK_SLOT_ADDRESS = 0x800519EC + 0x4284 - 4 * (11 - 4),
    BANK1_BODY_FILE = 384,
    BANK1_HEAD_FILE = 371,
    // An item on the console: the equipment data's address, two u16 values, kind and type,
    // padded to a word: at least 12 bytes apart.
    ITEM_CONSOLE_BYTES = 12,
    EQUIPMENT_READ_BYTES = 14, // the equipment data the game state reads of each record
    EQUIPMENT_STRIDE_MOST = 64,
    // A tier-1 overlay may run on into the tier-2 slot: its slot ends at the heap.
    TIER1_SLOT_SIZE = ARENA_HEAP - ARENA_TIER1_SLOT,
    TIER2_SLOT_SIZE = ARENA_HEAP - ARENA_TIER2_SLOT,
    RECORDS_TECHNIQUES = 443,
    OVERLAYS_MOST = 314,
    FIELDSCREEN_FIND_INN_CODE = 0x8001FD80,
    INN_BYTES = 8, // map id (i32), name entry and price per creature (i16 each)
};

constexpr int32_t STAT_MOST = 999;       // a creature's totals stay within it
constexpr int32_t MONEY_MOST = 9999999;  // the money stays within it
constexpr int32_t INN_MAPS_FIRST = 0x200, INN_MAPS_LAST = 0x2FF; // an inn lies on a field map

// The tables at the addresses config/symbol_addrs.txt pins, copied as they are, with their
// record counts.
const struct {
    const char* name;
    uint32_t count;
} symbol_tables[] = {
    {"records_techniques", RECORDS_TECHNIQUES},
    {"font_glyphs_14", GLYPH_MAIN_COUNT},
    {"font_glyphs_14_ext", GLYPH_EXT_COUNT},
    {"font_glyphs_11", GLYPH_MAIN_COUNT},
    {"font_glyphs_11_ext", GLYPH_EXT_COUNT},
    {"font_glyphs_9", GLYPH_MAIN_COUNT},
    {"font_glyphs_9_ext", GLYPH_EXT_COUNT},
    {"message_dialog_layouts", MESSAGE_DIALOG_LAYOUTS},
};
constexpr uint32_t SYMBOL_ITEMS = sizeof symbol_tables / sizeof symbol_tables[0];

bool random_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    return check_permutation16(bytes, size / 2, failure, failure_size);
}

// Each of the starter list's ids is a card of the collection.
bool starter_list_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    if (all_zero(bytes, size)) {
        snprintf(failure, failure_size, "every id is 0");
        return false;
    }
    for (uint32_t i = 0; i < size / 4; i++)
        if (le32(bytes + 4 * i) >= GAMESTATE_CARDS) {
            snprintf(failure, failure_size, "id %d at %u is no card (0 to %u)", (int32_t)le32(bytes + 4 * i), i,
                     (unsigned)GAMESTATE_CARDS - 1);
            return false;
        }
    return true;
}

// Each set's four places hold an item id or 0, and some set names an item.
bool equipment_sets_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    if (all_zero(bytes, size)) {
        snprintf(failure, failure_size, "no set names an item");
        return false;
    }
    for (uint32_t i = 0; i < size / 2; i++)
        if (le16(bytes + 2 * i) > RECORDS_ITEMS) {
            snprintf(failure, failure_size, "creature %u, place %u: %d is no item id", i / 4, i % 4,
                     (int16_t)le16(bytes + 2 * i));
            return false;
        }
    return true;
}

// The table is the one whose first record has the first species id and whose records' ids are
// each another; the lookup searches it by id, so a table found at another place would answer no
// species.
bool species_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    uint32_t first = le16(bytes + SPECIES_ID);
    if (first != RECORDS_FIRST_SPECIES) {
        snprintf(failure, failure_size, "record 0 has id %u, not %u", first, (unsigned)RECORDS_FIRST_SPECIES);
        return false;
    }
    const uint32_t stride = size / RECORDS_SPECIES;
    for (uint32_t i = 1; i < RECORDS_SPECIES; i++)
        for (uint32_t j = 0; j < i; j++)
            if (le16(bytes + i * stride + SPECIES_ID) == le16(bytes + j * stride + SPECIES_ID)) {
                snprintf(failure, failure_size, "records %u and %u both have id %u", j, i,
                         le16(bytes + i * stride + SPECIES_ID));
                return false;
            }
    return true;
}

// A creature's set bonus is added to six of its totals, which stay within 999: each lies in
// -999 to 999.
bool set_bonuses_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                       size_t failure_size) {
    if (all_zero(bytes, size)) {
        snprintf(failure, failure_size, "no creature has a bonus");
        return false;
    }
    for (uint32_t i = 0; i < size / 2; i++) {
        int32_t bonus = (int16_t)le16(bytes + 2 * i);
        if (bonus >= -STAT_MOST && bonus <= STAT_MOST) continue;
        snprintf(failure, failure_size, "creature %u, bonus %u: %d, not %d to %d", i / 6, i % 6, bonus,
                 -STAT_MOST, STAT_MOST);
        return false;
    }
    return true;
}

bool species_count(const boot_executable&, const uint8_t*, uint32_t, uint32_t, char*, size_t) {
    records_species_count = RECORDS_SPECIES;
    return true;
}

const record_field item_fields[] = {
    {RECORD_DATA_POINTER, 0, offsetof(records_item_record, equipment), 0, 1},
    {RECORD_INTEGER, 4, offsetof(records_item_record, value0), 2, 0},
    {RECORD_INTEGER, 6, offsetof(records_item_record, value1), 2, 0},
    {RECORD_INTEGER, 8, offsetof(records_item_record, kind), 1, 0},
    {RECORD_INTEGER, 9, offsetof(records_item_record, type), 1, 0},
};

// The equipment data the items point into: one table whose stride and extent are decided on
// every pointer of the 402 records, never on the first one.
struct equipment_extent {
    uint32_t first, stride, count;
};

bool equipment_of(const uint8_t* items, uint32_t item_stride, equipment_extent* e, char* failure,
                  size_t failure_size) {
    std::vector<uint32_t> targets;
    for (uint32_t i = 0; i < RECORDS_ITEMS; i++)
        if (uint32_t p = le32(items + i * item_stride)) targets.push_back(p);
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    uint32_t stride = targets.size() > 1 ? targets[1] - targets[0] : (uint32_t)EQUIPMENT_READ_BYTES;
    for (size_t i = 2; i < targets.size(); i++) stride = std::min(stride, targets[i] - targets[i - 1]);
    for (size_t i = 1; i < targets.size(); i++)
        if ((targets[i] - targets[0]) % stride) {
            snprintf(failure, failure_size, "equipment data at 0x%08X and 0x%08X: no one table of %u-byte records",
                     targets[0], targets[i], stride);
            return false;
        }
    if (stride < EQUIPMENT_READ_BYTES || stride > EQUIPMENT_STRIDE_MOST) {
        snprintf(failure, failure_size, "equipment records %u bytes apart: not %u to %u bytes", stride,
                 (unsigned)EQUIPMENT_READ_BYTES, (unsigned)EQUIPMENT_STRIDE_MOST);
        return false;
    }
    uint32_t count = targets.empty() ? 0 : (targets.back() - targets.front()) / stride + 1;
    if ((uint64_t)count * stride > sizeof records_equipment) {
        snprintf(failure, failure_size, "the equipment data spans %u records of %u bytes, more than %zu bytes", count,
                 stride, sizeof records_equipment);
        return false;
    }
    *e = {targets.empty() ? 0 : targets[0], stride, count};
    return true;
}

// A table of items is plausible when some item has equipment data and every equipment pointer
// lands in one table; an area of zeros is none. Kind and type are any byte: a type outside the
// equipment's ranges only means the item is no equipment.
bool items_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    equipment_extent e;
    if (!equipment_of(bytes, size / RECORDS_ITEMS, &e, failure, failure_size)) return false;
    if (e.count) return true;
    snprintf(failure, failure_size, "no item has equipment data");
    return false;
}

bool items_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t address, uint32_t size, char* failure,
                   size_t failure_size) {
    uint32_t item_stride = size / RECORDS_ITEMS;
    equipment_extent e;
    if (!equipment_of(bytes, item_stride, &e, failure, failure_size)) return false;
    const record_field equipment_field = {RECORD_INTEGER, 0, 0, (uint16_t)e.stride, 0};
    const record_table tables[] = {
        {"records_items", address, item_stride, RECORDS_ITEMS, (uint8_t*)records_items, sizeof(records_item_record),
         item_fields, sizeof item_fields / sizeof item_fields[0]},
        {"equipment", e.first, e.stride, e.count, records_equipment, e.stride, &equipment_field, 1},
    };
    if (!record_convert(exe, tables, 2, 1, failure, failure_size) ||
        !record_convert(exe, tables, 2, 0, failure, failure_size))
        return false;
    records_item_count = RECORDS_ITEMS;
    return true;
}

// The icon table holds a glyph code for every type the items have: its count is the highest
// type of the converted items plus one, and each of those codes is an icon's.
bool icons_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                 size_t failure_size) {
    if (records_item_count != RECORDS_ITEMS) {
        snprintf(failure, failure_size, "its count comes from records_items, which was not converted");
        return false;
    }
    // The whole room of a byte index is read on purpose; only the types the items use are kept.
    for (const records_item_record& item : records_items)
        if (item.type >= size) {
            snprintf(failure, failure_size, "type %u lies past the table's room of %u", item.type, size);
            return false;
        } else if (bytes[item.type] < ICON_FIRST_CODE || bytes[item.type] > ICON_LAST_CODE) {
            snprintf(failure, failure_size, "type %u: code 0x%02X is no icon (0x%02X to 0x%02X)", item.type,
                     bytes[item.type], (unsigned)ICON_FIRST_CODE, (unsigned)ICON_LAST_CODE);
            return false;
        }
    return true;
}

bool icons_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    uint32_t count = 0;
    for (const records_item_record& item : records_items) count = std::max(count, item.type + 1u);
    memcpy(records_icons, bytes, count);
    records_icon_count = count;
    return true;
}

// The condition records up to and with the one whose id ends the table, each of a kind the flag
// code knows (its op's high nibble 0 to 5). A condition without a record answers 0, so a table
// need not hold every condition the game names.
bool conditions_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                      size_t failure_size) {
    const uint32_t records = std::min<uint32_t>(FLAGS_CONDITIONS, size / 3);
    for (uint32_t i = 0; i < records; i++) {
        if (bytes[3 * i] == CONDITION_END) return true;
        if ((bytes[3 * i + 1] >> 4) > CONDITION_KIND_LAST >> 4) {
            snprintf(failure, failure_size, "record %u (id %u): op 0x%02X is of no kind", i, bytes[3 * i],
                     bytes[3 * i + 1]);
            return false;
        }
    }
    snprintf(failure, failure_size, "no end (an id of 0x%02X) in %u records", (unsigned)CONDITION_END, records);
    return false;
}

// How many of the conditions the game's code and the stage scripts name have a record before the
// end; with how many are named.
uint32_t conditions_named_held(const uint8_t* bytes, uint32_t size, uint32_t* named_count) {
    bool named[FLAGS_CONDITIONS] = {};
    field_conditions_named(named);
    wstag_conditions_named(named);
    *named_count = (uint32_t)std::count(named, named + FLAGS_CONDITIONS, true);
    uint32_t held = 0;
    for (uint32_t i = 0; i < size / 3 && i < FLAGS_CONDITIONS && bytes[3 * i] != CONDITION_END; i++)
        if (named[bytes[3 * i]]) named[bytes[3 * i]] = false, held++;
    return held;
}

// Of several tables that pass, the one that holds records for more of the named conditions.
uint32_t conditions_rank(const uint8_t* bytes, uint32_t size) {
    uint32_t named = 0;
    return conditions_named_held(bytes, size, &named);
}

bool conditions_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                        size_t failure_size) {
    // The whole room of 255 records is read on purpose: the end is found only in the bytes.
    for (uint32_t i = 0; i < size / 3 && i < FLAGS_CONDITIONS; i++) {
        if (bytes[3 * i] != CONDITION_END) continue;
        memcpy(gamestate_conditions, bytes, 3 * (i + 1));
        gamestate_condition_count = i + 1;
        uint32_t named = 0;
        const uint32_t held = conditions_named_held(bytes, size, &named);
        if (held < named)
            port_log("game data: gamestate_conditions: %u of the %u conditions the game names have no record: they "
                     "answer 0", named - held, named);
        return true;
    }
    snprintf(failure, failure_size, "no end (an id of 0x%02X) in %u records", (unsigned)CONDITION_END,
             (unsigned)FLAGS_CONDITIONS);
    return false;
}

// How many values of a table the condition records of a kind (op & mask == op_value) name: their
// highest argument plus one.
uint32_t condition_arguments(uint8_t mask, uint8_t op_value) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < gamestate_condition_count; i++)
        if (gamestate_conditions[i].id != CONDITION_END && (gamestate_conditions[i].op & mask) == op_value)
            count = std::max(count, gamestate_conditions[i].arg + 1u);
    return count;
}

// Each game-mode range the condition records name runs from its low mode to its high one.
bool mode_ranges_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                       size_t failure_size) {
    if (!gamestate_condition_count) {
        snprintf(failure, failure_size, "its count comes from gamestate_conditions, which was not converted");
        return false;
    }
    const uint32_t count = condition_arguments(0xF0, CONDITION_KIND_RANGE);
    if (2 * count > size) {
        snprintf(failure, failure_size, "a condition reads range %u, past the table's room of %u", count - 1, size / 2);
        return false;
    }
    if (count && all_zero(bytes, 2 * count)) {
        snprintf(failure, failure_size, "every range the conditions name is game mode 0 alone");
        return false;
    }
    for (uint32_t i = 0; i < count; i++)
        if (bytes[2 * i] > bytes[2 * i + 1]) {
            snprintf(failure, failure_size, "range %u runs from %u down to %u", i, bytes[2 * i], bytes[2 * i + 1]);
            return false;
        }
    return true;
}

// The game-mode ranges the condition records name: as many as their highest argument asks.
bool mode_ranges_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                         size_t failure_size) {
    if (!gamestate_condition_count) {
        snprintf(failure, failure_size, "its count comes from gamestate_conditions, which was not converted");
        return false;
    }
    // The whole room of a byte argument is read on purpose; only the ranges named are kept.
    const uint32_t count = condition_arguments(0xF0, CONDITION_KIND_RANGE);
    memcpy(gamestate_mode_ranges, bytes, 2 * count);
    gamestate_mode_range_count = count;
    return true;
}

// A value of the width and sign the code loads it with.
int32_t value_at(const uint8_t* bytes, const code_values& form, uint32_t i) {
    const uint8_t* v = bytes + i * form.width;
    switch (form.width) {
    case 1: return form.sign_extends ? (int8_t)*v : *v;
    case 2: return form.sign_extends ? (int16_t)le16(v) : le16(v);
    default: return (int32_t)le32(v);
    }
}

code_values prices_form[3], strength_form;
gamestate_price_table* const price_tables[3] = {&gamestate_prices_a, &gamestate_prices_b, &gamestate_prices_c};

// A money table holds as many values as the highest argument of the condition records of its
// sub-kind asks; they must lie in the room the table has before the next table the code reads,
// and each is an amount of money (0 to 9,999,999).
template <uint32_t sub>
bool prices_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                  size_t failure_size) {
    if (!gamestate_condition_count) {
        snprintf(failure, failure_size, "its count comes from gamestate_conditions, which was not converted");
        return false;
    }
    const uint32_t count = condition_arguments(0xFF, CONDITION_KIND_MONEY | sub);
    const code_values& form = prices_form[sub];
    if (count * form.width > size) {
        snprintf(failure, failure_size, "a condition reads value %u, past the table's room of %u", count - 1,
                 size / form.width);
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        int32_t price = value_at(bytes, form, i);
        if (price >= 0 && price <= MONEY_MOST) continue;
        snprintf(failure, failure_size, "value %u is %d, no amount of money", i, price);
        return false;
    }
    return true;
}

template <uint32_t sub>
bool prices_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    const uint32_t count = condition_arguments(0xFF, CONDITION_KIND_MONEY | sub);
    const code_values& form = prices_form[sub];
    gamestate_price_table& table = *price_tables[sub];
    for (uint32_t i = 0; i < count; i++) table.prices[i] = value_at(bytes, form, i);
    table.count = count;
    return true;
}

// The strength group's thresholds, indexed by a flag's b: no record says how many there are,
// and the code's bound (if any) is not followed, so the table takes its whole room up to the
// next table the code reads (at most one value per b); a threshold past it answers no flag.
bool strength_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char*, size_t) {
    uint32_t count = size / strength_form.width;
    for (uint32_t i = 0; i < count; i++) gamestate_strength_thresholds[i] = value_at(bytes, strength_form, i);
    gamestate_strength_threshold_count = count;
    return true;
}

// Each category's list of item ids up to and with its end (0), written one after the other into
// ids (room for RECORDS_CATEGORY_IDS) and each list's start into lists; every id is an item's.
bool categories_walk(const boot_executable& exe, const uint8_t* bytes, uint16_t* ids, uint32_t* starts,
                     char* failure, size_t failure_size) {
    uint32_t used = 0;
    for (uint32_t list = 0; list < RECORDS_CATEGORIES; list++) {
        uint32_t at = le32(bytes + 4 * list);
        uint32_t n = 0;
        for (;; n++) {
            const uint8_t* id = boot_executable_at(exe, at + 2 * n, 2);
            if (!id) {
                snprintf(failure, failure_size, "list %u at 0x%08X has no end (0) in the executable", list, at);
                return false;
            }
            if (used + n == RECORDS_CATEGORY_IDS) {
                snprintf(failure, failure_size, "list %u at 0x%08X: the lists hold more than %u ids", list, at,
                         (unsigned)RECORDS_CATEGORY_IDS);
                return false;
            }
            if (le16(id) > RECORDS_ITEMS) {
                snprintf(failure, failure_size, "list %u at 0x%08X: %u is no item id", list, at, le16(id));
                return false;
            }
            ids[used + n] = le16(id);
            if (!le16(id)) break;
        }
        // The item menus take a list's owned items into buffers of RECORDS_CATEGORY_LIST_MOST.
        if (n > RECORDS_CATEGORY_LIST_MOST)
            return check_failure(failure, failure_size, "list %u at 0x%08X holds %u ids, more than the %u the item "
                                 "menus take", list, at, n, (unsigned)RECORDS_CATEGORY_LIST_MOST);
        starts[list] = used;
        used += n + 1;
    }
    return true;
}

bool categories_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                      size_t failure_size) {
    std::vector<uint16_t> ids(RECORDS_CATEGORY_IDS);
    uint32_t starts[RECORDS_CATEGORIES];
    return categories_walk(exe, bytes, ids.data(), starts, failure, failure_size);
}

bool categories_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                        size_t failure_size) {
    uint32_t starts[RECORDS_CATEGORIES];
    if (!categories_walk(exe, bytes, records_category_ids, starts, failure, failure_size)) return false;
    for (uint32_t list = 0; list < RECORDS_CATEGORIES; list++) records_categories[list] = records_category_ids + starts[list];
    return true;
}

// Every bank's descriptor lies whole in the executable, entry 0 is null, and bank 1's is the one
// every game loads first.
bool banks_check(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                 size_t failure_size) {
    for (uint32_t bank = 0; bank < SOUND_BANKS; bank++) {
        uint32_t at = le32(bytes + 4 * bank);
        if (!at) continue;
        if (!boot_executable_at(exe, at, sizeof(sound_bank_descriptor)) || bank == 0) {
            snprintf(failure, failure_size, "bank %u: %s 0x%08X", bank,
                     bank ? "no whole descriptor in the executable at" : "entry 0 is not null but", at);
            return false;
        }
    }
    const uint8_t* first = le32(bytes + 4) ? boot_executable_at(exe, le32(bytes + 4), sizeof(sound_bank_descriptor)) : nullptr;
    if (!first) {
        snprintf(failure, failure_size, "bank 1 has no descriptor");
        return false;
    }
    sound_bank_descriptor d;
    memcpy(&d, first, sizeof d);
    const sound_bank_descriptor expected = {BANK1_BODY_FILE, BANK1_HEAD_FILE, (uint32_t)BANK1_HEAD_FILE << 16,
                                            (uint32_t)BANK1_BODY_FILE << 16, {(uint32_t)BANK1_HEAD_FILE << 16 | 1,
                                                                              (uint32_t)BANK1_HEAD_FILE << 16 | 2, 0, 0}};
    // All 32-bit fields without padding: the bytes up to the third SEP entry compare as the values.
    if (!memcmp(&d, &expected, offsetof(sound_bank_descriptor, sep_entries) + 3 * sizeof expected.sep_entries[0]))
        return true;
    snprintf(failure, failure_size, "bank 1: body file %d, head file %d, entries 0x%08X 0x%08X 0x%08X 0x%08X "
             "0x%08X: not body 384 and head 371 with its SEPs at entries 1 and 2",
             d.body_file, d.head_file, d.header_entry, d.body_entry, d.sep_entries[0], d.sep_entries[1],
             d.sep_entries[2]);
    return false;
}

// Each bank's descriptor is copied beside the table.
bool banks_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t bank = 0; bank < SOUND_BANKS; bank++) {
        uint32_t at = le32(bytes + 4 * bank);
        sound_bank_table[bank] = nullptr;
        if (!at) continue;
        memcpy(&sound_bank_descriptors[bank], boot_executable_at(exe, at, sizeof(sound_bank_descriptor)),
               sizeof(sound_bank_descriptor));
        sound_bank_table[bank] = &sound_bank_descriptors[bank];
    }
    return true;
}

// Set 0 is a placeholder; sets 1 to 3 are the fonts of 14, 11 and 9 pixels, which share the
// two maps.
const struct {
    int8_t line_height;
    const char* glyphs;
    const char* ext_glyphs;
} glyph_fonts[GLYPH_SETS] = {
    {0, nullptr, nullptr}, {14, "font_glyphs_14", "font_glyphs_14_ext"},
    {11, "font_glyphs_11", "font_glyphs_11_ext"}, {9, "font_glyphs_9", "font_glyphs_9_ext"}};

const record_field glyph_set_fields[] = {
    {RECORD_INTEGER, 0, offsetof(glyph_set, blend), 1, 0},
    {RECORD_INTEGER, 1, offsetof(glyph_set, line_height), 1, 0},
    {RECORD_DATA_POINTER, 4, offsetof(glyph_set, glyphs), 0, 1},
    {RECORD_DATA_POINTER, 8, offsetof(glyph_set, ext_glyphs), 0, 2},
    {RECORD_DATA_POINTER, GLYPH_SET_MAP_MAIN, offsetof(glyph_set, map_main), 0, 3},
    {RECORD_DATA_POINTER, GLYPH_SET_MAP_EXT, offsetof(glyph_set, map_ext), 0, 4},
    {RECORD_INTEGER, 20, offsetof(glyph_set, main_bound), 2, 0},
    {RECORD_INTEGER, 22, offsetof(glyph_set, ext_count), 2, 0},
};

bool glyph_sets_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure, size_t failure_size) {
    const uint8_t* placeholder = bytes;
    for (uint32_t at = 4; at < GLYPH_SET_CONSOLE_BYTES; at += 4)
        if (le32(placeholder + at)) {
            snprintf(failure, failure_size, "set 0 is no placeholder: its word at +%u is 0x%08X", at,
                     le32(placeholder + at));
            return false;
        }
    const uint8_t* first = bytes + GLYPH_SET_CONSOLE_BYTES;
    for (uint32_t set = 1; set < GLYPH_SETS; set++) {
        const uint8_t* r = bytes + set * GLYPH_SET_CONSOLE_BYTES;
        const char* wrong = nullptr;
        uint32_t value = 0, want = 0;
        if ((int8_t)r[1] != glyph_fonts[set].line_height) wrong = "line height", value = r[1], want = (uint32_t)glyph_fonts[set].line_height;
        else if (le16(r + 20) != GLYPH_MAIN_BOUND) wrong = "main bound", value = le16(r + 20), want = GLYPH_MAIN_BOUND;
        else if (le16(r + 22) != GLYPH_EXT_COUNT) wrong = "extension count", value = le16(r + 22), want = GLYPH_EXT_COUNT;
        if (wrong) {
            snprintf(failure, failure_size, "set %u: %s %u, not %u", set, wrong, value, want);
            return false;
        }
        for (uint32_t map : {(uint32_t)GLYPH_SET_MAP_MAIN, (uint32_t)GLYPH_SET_MAP_EXT})
            if (le32(r + map) != le32(first + map)) {
                snprintf(failure, failure_size, "set %u's map at 0x%08X is not set 1's at 0x%08X", set, le32(r + map),
                         le32(first + map));
                return false;
            }
    }
    return true;
}

// Each set's pointers become native pointers into its own font's glyph tables and the two
// maps; a pointer anywhere else fails.
bool glyph_sets_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t address, uint32_t, char* failure,
                        size_t failure_size) {
    const uint8_t* first = bytes + GLYPH_SET_CONSOLE_BYTES;
    for (uint32_t set = 0; set < GLYPH_SETS; set++) {
        char name[16];
        snprintf(name, sizeof name, "glyph set %u", set);
        const game_symbol& main = symbol_named(glyph_fonts[set ? set : 1].glyphs);
        const game_symbol& ext = symbol_named(glyph_fonts[set ? set : 1].ext_glyphs);
        const record_table tables[] = {
            {name, address + set * GLYPH_SET_CONSOLE_BYTES, GLYPH_SET_CONSOLE_BYTES, 1, (uint8_t*)&message_glyph_sets[set],
             sizeof(glyph_set), glyph_set_fields, sizeof glyph_set_fields / sizeof glyph_set_fields[0]},
            {main.name, main.ps1_address, sizeof(font_glyph), GLYPH_MAIN_COUNT, (uint8_t*)main.native,
             sizeof(font_glyph), nullptr, 0},
            {ext.name, ext.ps1_address, sizeof(font_glyph), GLYPH_EXT_COUNT, (uint8_t*)ext.native, sizeof(font_glyph),
             nullptr, 0},
            {"glyph_map_main", le32(first + GLYPH_SET_MAP_MAIN), sizeof(glyph_map_record), GLYPH_MAP_MAIN_RECORDS,
             (uint8_t*)glyph_map_main, sizeof(glyph_map_record), nullptr, 0},
            {"glyph_map_ext", le32(first + GLYPH_SET_MAP_EXT), sizeof(glyph_map_record), GLYPH_MAP_EXT_RECORDS,
             (uint8_t*)glyph_map_ext, sizeof(glyph_map_record), nullptr, 0},
        };
        if (!record_convert(exe, tables, sizeof tables / sizeof tables[0], 0, failure, failure_size)) return false;
        // The text code indexes a font's whole tables from their first glyph: a set pointing
        // partway into them would read past their end.
        const uint8_t* r = bytes + set * GLYPH_SET_CONSOLE_BYTES;
        const struct {
            uint32_t field;
            const game_symbol& table;
        } starts[] = {{4, main}, {8, ext}};
        for (const auto& s : starts)
            if (set && le32(r + s.field) != s.table.ps1_address) {
                snprintf(failure, failure_size, "glyph set %u: its table at 0x%08X is not the start of %s at 0x%08X",
                         set, le32(r + s.field), s.table.name, s.table.ps1_address);
                return false;
            }
    }
    return true;
}

// A map's records up to its end mark, which is its last record.
bool glyph_map_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    uint32_t records = size / sizeof(glyph_map_record);
    for (uint32_t i = 0; i < records; i++) {
        bool end = le16(bytes + i * sizeof(glyph_map_record)) == GLYPH_MAP_END;
        if (end == (i + 1 == records)) continue;
        snprintf(failure, failure_size, end ? "record %u is the end mark, before record %u" : "record %u is no end mark",
                 i, records - 1);
        return false;
    }
    return true;
}

// The cursor's frames are compiled in; the disc's texts only show a disc that differs.
bool cursor_frames_compare(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t frame = 0; frame < MESSAGE_CURSOR_FRAMES; frame++) {
        const uint8_t* here = message_cursor_frames[frame];
        uint32_t at = le32(bytes + 4 * frame);
        const uint8_t* text = boot_executable_at(exe, at, 3);
        if (!text)
            port_log("game data: message_cursor_frames: frame %u's text at 0x%08X is not in the executable", frame, at);
        else if (memcmp(text, here, 3))
            port_log("game data: message_cursor_frames: frame %u is %02X %02X %02X on the disc, %02X %02X 00 here: the "
                     "game keeps it", frame, text[0], text[1], text[2], here[0], here[1]);
    }
    return true;
}

// The rows name creatures 0 to 7.
bool party_rows_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                      size_t failure_size) {
    if (all_zero(bytes, size)) {
        snprintf(failure, failure_size, "every row holds creature 0 alone");
        return false;
    }
    for (uint32_t i = 0; i < size; i++)
        if (bytes[i] >= GAMESTATE_CREATURES) {
            snprintf(failure, failure_size, "row %u, place %u: %u is no creature", i / 3, i % 3, bytes[i]);
            return false;
        }
    return true;
}

// Each stage's file is a file of the disc (or 0 for none), and some stage has one.
bool stage_files_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                       size_t failure_size) {
    if (all_zero(bytes, size)) {
        snprintf(failure, failure_size, "no stage has a file");
        return false;
    }
    for (uint32_t i = 0; i < size / 4; i++)
        if (le32(bytes + 4 * i) >= FILETABLE_FILES) {
            snprintf(failure, failure_size, "stage %u's file %u is not below %u", i, le32(bytes + 4 * i),
                     (unsigned)FILETABLE_FILES);
            return false;
        }
    return true;
}

bool party_rows_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    compare_given("gamestate_party_rows", bytes, &gamestate_party_rows[0][0], sizeof gamestate_party_rows);
    return true;
}

bool stage_files_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    compare_given("overlay_stage_files", bytes, overlay_stage_files, STAGE_COUNT);
    return true;
}


// The inn table: 21 inns, each on its own field map with a name entry and a price above 0,
// then the end record (map 0, entry 1, price 1) that serves every other map.
bool inns_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure, size_t failure_size) {
    for (uint32_t n = 0; n < FIELDSCREEN_INNS; n++) {
        const uint8_t* r = bytes + n * INN_BYTES;
        const int32_t map = (int32_t)le32(r), entry = (int16_t)le16(r + 4), price = (int16_t)le16(r + 6);
        if (n + 1 == FIELDSCREEN_INNS) {
            if (map == 0 && entry == 1 && price == 1) return true;
            return check_failure(failure, failure_size, "inn %u (map 0x%X, entry %d, price %d) is not the end (map 0, "
                                 "entry 1, price 1)", n, (uint32_t)map, entry, price);
        }
        if (map < INN_MAPS_FIRST || map > INN_MAPS_LAST || entry <= 0 || price <= 0)
            return check_failure(failure, failure_size, "inn %u (map 0x%X, entry %d, price %d) is no inn of a field "
                                 "map", n, (uint32_t)map, entry, price);
        for (uint32_t k = 0; k < n; k++)
            if ((int32_t)le32(bytes + k * INN_BYTES) == map)
                return check_failure(failure, failure_size, "inns %u and %u both lie on map 0x%X", k, n, (uint32_t)map);
    }
    return true;
}

// The inns are compiled in; the disc's copy only shows a disc that differs.
bool inns_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t n = 0; n < FIELDSCREEN_INNS; n++) {
        const uint8_t* r = bytes + n * INN_BYTES;
        const fieldscreen_inn disc = {(int32_t)le32(r), (int16_t)le16(r + 4), (int16_t)le16(r + 6)};
        const fieldscreen_inn& here = fieldscreen_inns[n];
        if (disc.map != here.map || disc.name_entry != here.name_entry || disc.price != here.price)
            port_log("game data: fieldscreen_inns: inn %u is map 0x%X, entry %d, price %d on the disc, map 0x%X, entry "
                     "%d, price %d here: the game keeps its own",
                     n, (uint32_t)disc.map, disc.name_entry, disc.price, (uint32_t)here.map, here.name_entry,
                     here.price);
    }
    return true;
}

// The code lengths are compiled in; the disc's copy only shows a disc that differs.
bool message_code_lengths_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t code = 0; code < MESSAGE_CODES; code++) {
        int32_t on_disc = (int32_t)le32(bytes + 4 * code);
        if (on_disc != message_code_lengths[code])
            port_log("game data: message_code_lengths: code %u is %d byte(s) on the disc, %d here: the game keeps %d",
                     code, on_disc, message_code_lengths[code], message_code_lengths[code]);
    }
    return true;
}

const game_data_item exe_items[] = {
    {.name = "executable", .owner = "main", .locator = GAME_DATA_EXECUTABLE, .count = 1, .required = true},
    {.name = "filetable_lba", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = FILETABLE_LBA_ADDRESS,
     .size = sizeof filetable_lba, .count = FILETABLE_FILES, .destination = filetable_lba, .required = true},
    {.name = "filetable_sectors", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE,
     .address = FILETABLE_SECTORS_ADDRESS, .size = sizeof filetable_sectors, .count = FILETABLE_FILES,
     .destination = filetable_sectors, .required = true},
    // pad_random_next reads it by the index it steps: the one table of halfwords its code
    // indexes by 2.
    {.name = "pad_random_table", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = PAD_RANDOM_NEXT_SLOT_ADDRESS, .size = sizeof pad_random_table, .count = PAD_RANDOM_VALUES,
     .destination = pad_random_table, .required = true, .code_access = 2, .code_stride = 2,
     .check = random_table_check},
    {.name = "gamestate_data.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE,
     .address = GAMESTATE_SLOTS_ADDRESS, .size = 4 * GAMESTATE_FUNC_SLOTS, .count = GAMESTATE_FUNC_SLOTS,
     .required = true, .slot_functions = game_gamestate_funcs},
    // The other module records' slots, each record's last words (after its data), bound the same way.
    {.name = "records_funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = RECORDS_ITEM_SLOT_ADDRESS, .size = 4 * 4,
     .count = 4, .required = true, .slot_functions = (void (*const*)())(&records_funcs.records_item)},
    // The encounter record's data before its slot, as the executable starts it: the
    // encounters-on word and the stage select's debug values among it. Nothing gives its values.
    {.name = "records_state", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80042B1C, .size = 84,
     .count = 1, .destination = &records_state, .required = true},
    {.name = "records_state.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80042B1C + 84, .size = 4 * 1,
     .count = 1, .required = true, .slot_functions = (void (*const*)())(&records_state.records_clear_choice)},
    {.name = "cdload_reader.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80044B04 + 44, .size = 4 * 2,
     .count = 2, .required = true, .slot_functions = (void (*const*)())(&cdload_reader.cdload_busy)},
    {.name = "cdload_module.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80044B38 + 1028, .size = 4 * 12,
     .count = 12, .required = true, .slot_functions = (void (*const*)())(&cdload_module.cdload_pending)},
    {.name = "filetable_funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80048740, .size = 4 * 4,
     .count = 4, .required = true, .slot_functions = (void (*const*)())(&filetable_funcs.filetable_exists)},
    {.name = "memcard_funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x80048A78, .size = 4 * 13,
     .count = 13, .required = true, .slot_functions = (void (*const*)())(&memcard_funcs.memcard_init)},
    {.name = "gamestate_flags.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = FLAG_TEST_SLOT_ADDRESS - 4 * 2, .size = 4 * 5,
     .count = 5, .required = true, .slot_functions = (void (*const*)())(&gamestate_flags.gamestate_flag_test_list)},
    {.name = "heap_funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x8004B5DC + 12, .size = 4 * 10,
     .count = 10, .required = true, .slot_functions = (void (*const*)())(&heap_funcs.heap_init)},
    {.name = "heap_objects.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x8004B610 + 416, .size = 4 * 8,
     .count = 8, .required = true, .slot_functions = (void (*const*)())(&heap_objects.heap_objects_clear)},
    {.name = "pad_state.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x8004B7D0 + 992, .size = 4 * 17,
     .count = 17, .required = true, .slot_functions = (void (*const*)())(&pad_state.pad_init)},
    {.name = "pad_random.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = PAD_RANDOM_NEXT_SLOT_ADDRESS - 4, .size = 4 * 2,
     .count = 2, .required = true, .slot_functions = (void (*const*)())(&pad_random.pad_random_seed)},
    {.name = "message_module.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = GLYPH_SETS_FIELD_ADDRESS + 8, .size = 4 * 2,
     .count = 2, .required = true, .slot_functions = (void (*const*)())(&message_module.message_init)},
    {.name = "gfx_module.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = 0x8004DE10 + 336,
     .size = 4 * 16, .count = 16, .required = true, .slot_functions = (void (*const*)())(&gfx_module.gfx_reset)},
    {.name = "sound_module.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = SOUND_LOAD_BANK_SLOT_ADDRESS - 4 * 4, .size = 4 * 11,
     .count = 11, .required = true, .slot_functions = (void (*const*)())(&sound_module.sound_init)},
    {.name = "overlay_module.funcs", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = OVERLAY_LOAD_STAGE_SLOT_ADDRESS, .size = 4 * 2,
     .count = 2, .required = true, .slot_functions = (void (*const*)())(&overlay_module.overlay_load_stage)},
    {.name = "records_get_vexling_func", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE, .address = RECORDS_GET_VEXLING_SLOT_ADDRESS, .size = 4 * 1,
     .count = 1, .required = true, .slot_functions = (void (*const*)())(&records_get_vexling_func)},
    // gamestate_starter_cards walks the 40 card ids; gamestate_creature_totals compares a
    // creature's record of four item ids and adds its record of six bonuses.
    {.name = "gamestate_starter_list", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STARTER_CARDS_SLOT_ADDRESS, .size = sizeof gamestate_starter_list, .count = GAMESTATE_DECK_CARDS,
     .destination = gamestate_starter_list, .required = true, .code_access = 4, .code_stride = 4,
     .check = starter_list_check},
    {.name = "gamestate_equipment_sets", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = CREATURE_TOTALS_SLOT_ADDRESS, .size = sizeof gamestate_equipment_sets, .count = GAMESTATE_CREATURES,
     .destination = gamestate_equipment_sets, .required = true, .code_access = 2,
     .code_stride = sizeof gamestate_equipment_sets[0], .code_use = CODE_USE_COMPARED, .check = equipment_sets_check},
    // No range is known for the six bonuses: any i16 is taken as it is.
    {.name = "gamestate_set_bonuses", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = CREATURE_TOTALS_SLOT_ADDRESS, .size = sizeof gamestate_set_bonuses, .count = GAMESTATE_CREATURES,
     .destination = gamestate_set_bonuses, .required = true, .code_access = 2,
     .code_stride = sizeof gamestate_set_bonuses[0], .code_use = CODE_USE_ADDED, .check = set_bonuses_check},
    // records_get_vexling reads each record's id as it walks the table.
    {.name = "records_species", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_GET_VEXLING_SLOT_ADDRESS, .size = sizeof records_species, .count = RECORDS_SPECIES,
     .destination = records_species, .required = true, .code_access = 2, .code_stride = RECORDS_SPECIES_BYTES,
     .check = species_check,
     .convert = species_count},
    // records_item(id) addresses record id - 1 of the table: the code's base is record -1. Of
    // the tables it indexes, the one whose equipment pointers all land in one table.
    {.name = "records_items", .owner = "main", .locator = GAME_DATA_CODE_RECORDS_IN_EXECUTABLE,
     .address = RECORDS_ITEM_SLOT_ADDRESS, .size = RECORDS_ITEMS * (uint32_t)ITEM_CONSOLE_BYTES, .count = RECORDS_ITEMS,
     .required = true, .code_access = 0, .code_stride = ITEM_CONSOLE_BYTES, .code_lead_records = 1,
     .check = items_check, .convert = items_convert},
    // records_char_table reads the byte of an item's type; the table's room is a byte's range.
    {.name = "records_icons", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_CHAR_TABLE_SLOT_ADDRESS, .size = RECORDS_ICONS, .count = RECORDS_ICONS, .required = true,
     .code_access = 1, .code_stride = 1, .code_room = true, .check = icons_check, .convert = icons_convert},
    // Five console addresses of lists; records_list_owned loads the one of its category.
    {.name = "records_categories", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_LIST_OWNED_SLOT_ADDRESS, .size = 4 * (uint32_t)RECORDS_CATEGORIES, .count = RECORDS_CATEGORIES,
     .required = true, .code_access = 4, .code_stride = 4, .check = categories_check, .convert = categories_convert},
    // 72 console addresses of bank descriptors; sound_load_bank loads the one of its bank.
    {.name = "sound_bank_table", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = SOUND_LOAD_BANK_SLOT_ADDRESS, .size = 4 * (uint32_t)SOUND_BANKS, .count = SOUND_BANKS,
     .required = true, .code_access = 4, .code_stride = 4, .check = banks_check, .convert = banks_convert},
    {.name = "message_code_lengths", .owner = "main", .locator = GAME_DATA_POINTER_IN_EXECUTABLE,
     .address = MESSAGE_CODE_LENGTHS_FIELD_ADDRESS, .size = sizeof message_code_lengths, .count = MESSAGE_CODES,
     .convert = message_code_lengths_compare},
    // gamestate_flag_test reads a condition record's three bytes and the pair of a game-mode
    // range; the table's room is 255 records, the ranges' a byte argument's.
    {.name = "gamestate_conditions", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .size = 3 * (uint32_t)FLAGS_CONDITIONS, .count = FLAGS_CONDITIONS,
     .required = true, .code_access = 1, .code_stride = 3, .code_depth = 2, .code_room = true,
     .check = conditions_check, .rank = conditions_rank, .convert = conditions_convert},
    {.name = "gamestate_mode_ranges", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .size = 2 * (uint32_t)FLAGS_ARGUMENTS, .count = FLAGS_ARGUMENTS,
     .required = true, .code_access = 1, .code_stride = 2, .code_depth = 2, .code_room = true,
     .code_index_loaded = true, .check = mode_ranges_check,
     .convert = mode_ranges_convert},
    // The money conditions compare the money with a value of table A, add one of B and subtract
    // one of C, each indexed by the record's argument byte; the strength group compares the
    // party's strength with a threshold indexed by the flag's b.
    {.name = "gamestate_prices_a", .owner = "main", .locator = GAME_DATA_CODE_VALUES_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .count = FLAGS_ARGUMENTS, .required = true, .code_depth = 2,
     .code_use = CODE_USE_COMPARED, .code_index_loaded = true, .values_found = &prices_form[0], .check = prices_check<0>,
     .convert = prices_convert<0>},
    {.name = "gamestate_prices_b", .owner = "main", .locator = GAME_DATA_CODE_VALUES_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .count = FLAGS_ARGUMENTS, .required = true, .code_depth = 2,
     .code_use = CODE_USE_ADDED, .code_index_loaded = true, .values_found = &prices_form[1], .check = prices_check<1>,
     .convert = prices_convert<1>},
    {.name = "gamestate_prices_c", .owner = "main", .locator = GAME_DATA_CODE_VALUES_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .count = FLAGS_ARGUMENTS, .required = true, .code_depth = 2,
     .code_use = CODE_USE_SUBTRACTED, .code_index_loaded = true, .values_found = &prices_form[2], .check = prices_check<2>,
     .convert = prices_convert<2>},
    {.name = "gamestate_strength_thresholds", .owner = "main", .locator = GAME_DATA_CODE_VALUES_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .count = FLAGS_THRESHOLDS, .required = true, .code_depth = 2,
     .code_use = CODE_USE_COMPARED, .code_index_loaded = false, .values_found = &strength_form,
     .convert = strength_convert},
    // Given tables, only compared: gamestate_select_party_row reads a row's three bytes;
    // overlay_load_stage reads the file of the current map's stage.
    {.name = "gamestate_party_rows", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = SELECT_PARTY_ROW_SLOT_ADDRESS, .size = sizeof gamestate_party_rows, .count = GAMESTATE_PARTY_ROWS,
     .code_access = 1, .code_stride = 3, .check = party_rows_check, .convert = party_rows_compare},
    {.name = "overlay_stage_files", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = OVERLAY_LOAD_STAGE_SLOT_ADDRESS, .size = sizeof overlay_stage_files, .count = STAGE_COUNT,
     .code_access = 4, .code_stride = 4, .check = stage_files_check, .convert = stage_files_compare},
    // fieldscreen_find_inn walks the inns' map ids up to the current map's or the end.
    {.name = "fieldscreen_inns", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELDSCREEN_FIND_INN_CODE, .size = sizeof fieldscreen_inns, .count = FIELDSCREEN_INNS,
     .code_access = 4, .code_stride = INN_BYTES, .code_at_function = true, .check = inns_check,
     .convert = inns_compare},
    // message_module points at the glyph sets, whose first font set points at the two maps.
    {.name = "message_glyph_sets", .owner = "main", .locator = GAME_DATA_POINTER_IN_EXECUTABLE,
     .address = GLYPH_SETS_FIELD_ADDRESS, .size = GLYPH_SETS * (uint32_t)GLYPH_SET_CONSOLE_BYTES, .count = GLYPH_SETS,
     .required = true, .check = glyph_sets_check, .convert = glyph_sets_convert},
    {.name = "glyph_map_main", .owner = "main", .locator = GAME_DATA_POINTER_IN_EXECUTABLE,
     .address = GLYPH_SET_CONSOLE_BYTES + GLYPH_SET_MAP_MAIN, .size = sizeof glyph_map_main,
     .count = GLYPH_MAP_MAIN_RECORDS, .destination = glyph_map_main, .required = true, .within = "message_glyph_sets",
     .check = glyph_map_check},
    {.name = "glyph_map_ext", .owner = "main", .locator = GAME_DATA_POINTER_IN_EXECUTABLE,
     .address = GLYPH_SET_CONSOLE_BYTES + GLYPH_SET_MAP_EXT, .size = sizeof glyph_map_ext,
     .count = GLYPH_MAP_EXT_RECORDS, .destination = glyph_map_ext, .required = true, .within = "message_glyph_sets",
     .check = glyph_map_check},
    {.name = "message_cursor_frames", .owner = "main", .locator = GAME_DATA_IN_EXECUTABLE,
     .address = MESSAGE_CURSOR_FRAMES_ADDRESS, .size = 4 * (uint32_t)MESSAGE_CURSOR_FRAMES,
     .count = MESSAGE_CURSOR_FRAMES, .convert = cursor_frames_compare},
    // The picture the console's boot left in RAM, shown by game_main; without one it is black.
    {.name = "boot_picture", .owner = "main", .locator = GAME_DATA_TIM_IN_EXECUTABLE, .address = ARENA_TIER2_SLOT,
     .count = 1, .power_on = true},
};
char owners[OVERLAYS_MOST][12];
// This import's items: the executable's, the symbol tables', the overlays' files, then the items
// that lie in those files.
std::vector<game_data_item> items;

// The entries of the stages whose file is file_id.
uint32_t entries_of(uint32_t file_id, uint32_t* entries, uint32_t most) {
    uint32_t n = 0;
    for (uint32_t stage = 0; stage < STAGE_COUNT; stage++)
        if (overlay_stage_files[stage] == (int32_t)file_id && overlay_stage_entries[stage]) {
            if (n < most) entries[n] = overlay_stage_entries[stage];
            n++;
        }
    return n;
}

// After the items: what the field goes without, then the stage overlays.
void after_items(uint32_t gp, const uint8_t* (*image_of)(uint32_t file_id, uint32_t* size)) {
    field_import_end();
    wstag_import_all(gp, image_of);
}

void locate_file(uint32_t file_id, uint32_t* lba, uint32_t* sectors) {
    *lba = file_id < FILETABLE_FILES ? (uint32_t)filetable_lba[file_id] : 0;
    *sectors = file_id < FILETABLE_FILES ? filetable_sectors[file_id] : 0;
}

} // namespace

game_data_catalog game_data_declare() {
    items.assign(std::begin(exe_items), std::end(exe_items));
    for (uint32_t i = 0; i < SYMBOL_ITEMS; i++) {
        const game_symbol& s = symbol_named(symbol_tables[i].name);
        items.push_back({.name = s.name,
                         .owner = "main",
                         .locator = GAME_DATA_IN_EXECUTABLE,
                         .address = s.ps1_address,
                         .size = s.readable,
                         .count = symbol_tables[i].count,
                         .destination = s.native,
                         .required = true});
    }
    uint32_t overlays = game_overlay_count < OVERLAYS_MOST ? game_overlay_count : OVERLAYS_MOST;
    for (uint32_t i = 0; i < overlays; i++) {
        const overlay_desc& d = game_overlays[i];
        for (size_t c = 0; c + 1 < sizeof owners[i] && d.name[c]; c++) owners[i][c] = (char)tolower(d.name[c]);
        items.push_back({.name = d.name,
                         .owner = owners[i],
                         .locator = GAME_DATA_OVERLAY_FILE,
                         .file_id = d.file_id,
                         .address = d.tier == 1 ? (uint32_t)ARENA_TIER1_SLOT : (uint32_t)ARENA_TIER2_SLOT,
                         .size = d.tier == 1 ? (uint32_t)TIER1_SLOT_SIZE : (uint32_t)TIER2_SLOT_SIZE,
                         .count = 1,
                         .required = true});
    }
    field_import_begin();
    items.insert(items.end(), field_import_items, field_import_items + field_import_item_count);
    items.insert(items.end(), battle_import_items, battle_import_items + battle_import_item_count);
    items.insert(items.end(), screen_import_items, screen_import_items + screen_import_item_count);
    return {items.data(), (uint32_t)items.size(), locate_file, after_items, wstag_stages_usable,
            wstag_unusable_count, wstag_unusable_name, wstag_unusable_reason, wstag_stages_write, entries_of};
}
