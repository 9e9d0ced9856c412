// What the game takes from the user's disc before the start-up snapshot: the executable, the
// disc file table, the random table, every module record's slot addresses, the static records,
// the game state's and the fonts' tables and the boot picture in it, the copies of tables the
// code holds (only compared), and every overlay's file as the image of its slot (for the items
// that later lie in them).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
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
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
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
#include "src/screens/keyboard.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "src/soundtst/soundtst_80084410.h"
#include "src/stfgtrep/stfgtrep_80088000.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "src/ststatus/ststatus_80093000.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_registry.h"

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
    STCRDDEK_KEYBOARD_TASK_ADDRESS = 0x800884E8, // sets the keyboard's language tables
    STQLTITL_ENTRY_ADDRESS = 0x80083028, // the title's tasks, its backdrop among them, start here
    STGMCARD_ENTRY_ADDRESS = 0x80082DC8, // the memory-card screen's tasks start here
    STSTATUS_ENTRY_ADDRESS = 0x80083654, // the status screens' tasks, the region map among them, start here
    SOUNDTST_ENTRY_ADDRESS = 0x80084410, // the sound test's tasks, its sound lists among them, start here
    STFGTREP_ENTRY_ADDRESS = 0x80082F6C, // the battle report's tasks, its growth rules among them, start here
    STCRDSHP_LIST_STEP_ADDRESS = 0x800844B8, // the card shop's pack list opens a pack here
    // The battle's sprite sets look their keys up in the sprite table, the image sets are read
    // by the look-up of a key's image set, and the effect models look up the effect table.
    FIGHTSTG_SPRITE_SET_NEW_ADDRESS = 0x80089BE4,
    FIGHTSTG_IMAGE_SET_ADDRESS = 0x80089978,
    FIGHTSTG_EFFECT_NEW_ADDRESS = 0x80089844,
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
    FIXED_ITEMS = 60,
    RECORDS_TECHNIQUES = 443,
    OVERLAYS_MOST = 314,
    // The field's map tables (map id, file, entry; field_map_layout), the stage overlays'
    // entries within the first part of their common slot.
    FIELD_MAP_STRIDE_MOST = 32,
    FIELD_MAP_ROWS = FIELD_MAP_RECORDS - 1,
    FIELD_MAP_ROWS_45 = FIELD_MAP_RECORDS_45 - 1,
    FIELD_STAGE_ENTRY_LOWEST = 0x800A5E28,
    FIELD_STAGE_ENTRY_HIGHEST = 0x800A75B0,
    FIELD_FIRST_STAGE_ENTRY = 0x800A5E7C, // WSTAG200's, the first row's
    // The script objects (id, constructor, handler; field_object_layout), ended by id 0.
    FIELD_OBJECT_FIRST = 800,
    FIELD_OBJECT_STRIDE_MOST = 32,
    // field_event_by_id(b) reads entry b of the event-id table; entries 0x6D to 0x7B are given.
    FIELD_EVENT_BY_ID_CODE = 0x8008BFA4,
    FIELD_GIVEN_EVENT_FIRST = 0x6D,
    FIELD_GIVEN_EVENTS = 15,
    // The field's four function tables, one after the other: 7 slots; the six step costs and
    // 3 slots; 4 slots; 3 slots.
    FIELD_FUNCS_1 = 7,
    FIELD_FUNCS_2 = (uint32_t)FIELD_RATE_CLASSES + 3,
    FIELD_FUNCS_3 = 4,
    FIELD_FUNCS_4 = 3,
    // The built-in stage's events (id, script, text entry, constructor, completion handler;
    // field_event_layout), ended by id -1.
    FIELD_EVENT_STRIDE_MOST = 48,
    FIELD_BUILTIN_ROWS = FIELD_BUILTIN_EVENTS - 1,
    // Slots beside table 2's step costs, where the field_funcs item lies: table 1's
    // field_dir_vector (which reads the walk table's row 0) and table 2's field_battle_start
    // (whose callee field_battle reads the battle table).
    FIELD_DIR_VECTOR_SLOT = (uint32_t)(-4 * (FIELD_FUNCS_1 - 3)),
    FIELD_BATTLE_START_SLOT = 4 * ((uint32_t)FIELD_RATE_CLASSES + 1),
    // Table 3's field_actor_sprite_entry and field_actor_size, which read the per-kind tables.
    FIELD_ACTOR_SPRITE_ENTRY_SLOT = 4 * (FIELD_FUNCS_2 + 1),
    FIELD_ACTOR_SIZE_SLOT = 4 * (FIELD_FUNCS_2 + 2),
};

constexpr int32_t STAT_MOST = 999;       // a creature's totals stay within it
constexpr int32_t MONEY_MOST = 9999999;  // the money stays within it

// The field's records with pointers, packed or wide as each table's stride says.
constexpr uint8_t field_map_fields[] = {4, 4, RECORD_POINTER};
constexpr record_layout field_map_layout{field_map_fields, 3};
enum : uint32_t { MAP_FILE = 1, MAP_ENTRY = 2 };
constexpr uint8_t field_object_fields[] = {4, RECORD_POINTER, RECORD_POINTER};
constexpr record_layout field_object_layout{field_object_fields, 3};
enum : uint32_t { OBJECT_CONSTRUCTOR = 1, OBJECT_HANDLER = 2 };
constexpr uint8_t field_event_fields[] = {4, RECORD_POINTER, 4, RECORD_POINTER, RECORD_POINTER};
constexpr record_layout field_event_layout{field_event_fields, 5};
enum : uint32_t { EVENT_SCRIPT = 1, EVENT_TEXT = 2, EVENT_CONSTRUCTOR = 3, EVENT_COMPLETION = 4 };
// A battle: three enemy record pointers, then its settings (u16, 8 bytes, 4 bytes, 2 bytes).
constexpr uint8_t field_battle_fields[] = {RECORD_POINTER, RECORD_POINTER, RECORD_POINTER, 2, 1, 1, 1, 1, 1, 1,
                                           1, 1, 1, 1, 1, 1, 1, 1};
constexpr record_layout field_battle_layout{field_battle_fields, 18};
enum : uint32_t { BATTLE_SETTING = 3 };
static_assert(record_stride(field_battle_layout, RECORD_WIDE) == sizeof(field_battle_record));

// The built-in stage's scene table (16 records of 16 bytes and the end) and prompt table (16 of
// 8 bytes), found by their game modes and text entries.
constexpr uint32_t FIELD_SCENE_BYTES = sizeof(field_builtin_scene);
constexpr uint32_t FIELD_PROMPT_BYTES = sizeof(field_choice_record);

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

const game_symbol& symbol_named(const char* name) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (!strcmp(game_symbols[i].name, name)) return game_symbols[i];
    port_fatal("game data: %s is not a data symbol of config/symbol_addrs.txt", name);
}

bool all_zero(const uint8_t* bytes, uint32_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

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
bool icons_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure, size_t failure_size) {
    if (records_item_count != RECORDS_ITEMS) {
        snprintf(failure, failure_size, "its count comes from records_items, which was not converted");
        return false;
    }
    // The whole room of a byte index is read on purpose; only the types the items use are kept.
    for (const records_item_record& item : records_items)
        if (bytes[item.type] < ICON_FIRST_CODE || bytes[item.type] > ICON_LAST_CODE) {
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
// code knows (its op's high nibble 0 to 5).
bool conditions_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                      size_t failure_size) {
    for (uint32_t i = 0; i < FLAGS_CONDITIONS; i++) {
        if (bytes[3 * i] == CONDITION_END) return true;
        if ((bytes[3 * i + 1] >> 4) > CONDITION_KIND_LAST >> 4) {
            snprintf(failure, failure_size, "record %u (id %u): op 0x%02X is of no kind", i, bytes[3 * i],
                     bytes[3 * i + 1]);
            return false;
        }
    }
    snprintf(failure, failure_size, "no end (an id of 0x%02X) in %u records", (unsigned)CONDITION_END,
             (unsigned)FLAGS_CONDITIONS);
    return false;
}

bool conditions_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                        size_t failure_size) {
    // The whole room of 255 records is read on purpose: the end is found only in the bytes.
    for (uint32_t i = 0; i < FLAGS_CONDITIONS; i++) {
        if (bytes[3 * i] != CONDITION_END) continue;
        memcpy(gamestate_conditions, bytes, 3 * (i + 1));
        gamestate_condition_count = i + 1;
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
    if (count && all_zero(bytes, std::min(size, 2 * count))) {
        snprintf(failure, failure_size, "every range the conditions name is game mode 0 alone");
        return false;
    }
    for (uint32_t i = 0; i < count && 2 * i + 1 < size; i++)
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

// An item's bytes copied into a record of its exact size; false (with the failure) on any other size.
template <typename Record>
bool copy_exact(const uint8_t* bytes, uint32_t size, Record& record, char* failure, size_t failure_size) {
    if (size != sizeof record) {
        snprintf(failure, failure_size, "%u bytes, not %u", size, (unsigned)sizeof record);
        return false;
    }
    memcpy(&record, bytes, sizeof record);
    return true;
}

// The title's backdrop scripts, in the table's own layout: each ends within its room and lasts.
bool title_scripts_item_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    title_script_pair scripts[TITLE_SCRIPTS][TITLE_SCRIPT_PAIRS];
    if (!copy_exact(bytes, size, scripts, failure, failure_size)) return false;
    return title_scripts_check(scripts, failure, failure_size);
}

// The battle's sprite table: its last row, and only it, holds the end key.
// A battle table's last row, and only it, holds the end key.
template <typename Row, size_t N>
bool ends_in_last_row(const Row (&rows)[N], int32_t end, char* failure, size_t failure_size) {
    for (size_t k = 0; k < N; k++) {
        bool last = k == N - 1;
        if ((rows[k].key == end) == last) continue;
        snprintf(failure, failure_size, last ? "row %d is key %d, not the end %d" : "row %d ends the table early",
                 (int)k, rows[k].key, end);
        return false;
    }
    return true;
}

bool battle_sprite_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    battle_sprite_row rows[BATTLE_SPRITE_ROWS];
    return copy_exact(bytes, size, rows, failure, failure_size) &&
           ends_in_last_row(rows, BATTLE_SPRITE_END, failure, failure_size);
}

// The image sets go to places of video memory.
bool battle_image_sets_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    battle_image_set sets[BATTLE_IMAGE_SETS];
    if (!copy_exact(bytes, size, sets, failure, failure_size)) return false;
    for (int32_t k = 0; k < BATTLE_IMAGE_SETS; k++) {
        if (sets[k].x >= 0 && sets[k].x < BATTLE_VRAM_WIDTH && sets[k].y >= 0 && sets[k].y < BATTLE_VRAM_HEIGHT) continue;
        snprintf(failure, failure_size, "set %d is at (%d, %d), outside video memory", k, sets[k].x, sets[k].y);
        return false;
    }
    return true;
}

// The battle's effect table: its last row, and only it, holds the end key; key 39 plays entry
// 26 of file 2061 on entry 0.
bool battle_effect_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    enum : uint32_t { KNOWN_KEY = 39, KNOWN_MODEL = 2061u << 16 | 26, KNOWN_BASE = 2061u << 16 };
    battle_effect_row rows[BATTLE_EFFECT_ROWS];
    if (!copy_exact(bytes, size, rows, failure, failure_size) ||
        !ends_in_last_row(rows, BATTLE_EFFECT_END, failure, failure_size))
        return false;
    const battle_effect_row* known = nullptr;
    for (const battle_effect_row& row : rows)
        if (row.key == (int32_t)KNOWN_KEY) known = &row; // a key that occurs twice takes the last row
    if (!known) {
        snprintf(failure, failure_size, "no row of key %u", KNOWN_KEY);
        return false;
    }
    if (known->model != KNOWN_MODEL || known->base != KNOWN_BASE) {
        snprintf(failure, failure_size, "key %u plays 0x%08X on 0x%08X, not 0x%08X on 0x%08X", KNOWN_KEY, known->model,
                 known->base, (uint32_t)KNOWN_MODEL, (uint32_t)KNOWN_BASE);
        return false;
    }
    return true;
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

// A table the code holds is compiled in; the disc's copy only shows a disc that differs.
template <typename T>
void compare_given(const char* name, const uint8_t* disc, const T* here, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        T on_disc;
        memcpy(&on_disc, disc + i * sizeof(T), sizeof(T));
        if (on_disc != here[i])
            port_log("game data: %s: value %u is %lld on the disc, %lld here: the game keeps %lld", name, i,
                     (long long)on_disc, (long long)here[i], (long long)here[i]);
    }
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

// The script objects' ids, 800 to 855, and the built-in stage's event ids, which find their
// tables.
uint32_t field_object_ids[FIELD_SCRIPT_OBJECTS];
uint32_t field_builtin_event_ids[FIELD_BUILTIN_ROWS];
uint32_t field_scene_modes[FIELD_BUILTIN_SCENES];
uint32_t field_prompt_texts[FIELD_BUILTIN_SCENES];

// The field's map tables: the registry's rows of each table, in map order, whose map ids find
// the table in FIELDSTG's image and whose files and overlays it must name.
struct field_map_series {
    field_map_record* table;
    uint32_t rows;
    int32_t registry_table; // wstag_map_row's table
    uint32_t maps[FIELD_MAP_ROWS];
    const wstag_map_row* registry[FIELD_MAP_ROWS];
};
field_map_series field_map_tables[] = {
    {field_map_table, FIELD_MAP_ROWS, 0, {}, {}},
    {field_map_table_45, FIELD_MAP_ROWS_45, FIELD_GAME_MODE_45, {}, {}},
};

void field_series_fill() {
    for (uint32_t n = 0; n < FIELD_SCRIPT_OBJECTS; n++) field_object_ids[n] = FIELD_OBJECT_FIRST + n;
    for (uint32_t n = 0; n < FIELD_BUILTIN_ROWS; n++) field_builtin_event_ids[n] = (uint32_t)field_builtin_events[n].id;
    for (uint32_t k = 0; k < FIELD_BUILTIN_SCENES; k++) {
        field_scene_modes[k] = (uint32_t)field_builtin_scenes[k].game_mode;
        field_prompt_texts[k] = field_choice_records[k].text_entry;
    }
    for (field_map_series& t : field_map_tables) {
        uint32_t n = 0;
        for (const wstag_map_row& row : wstag_registry)
            if (row.table == t.registry_table && n < t.rows) {
                t.maps[n] = (uint32_t)row.map;
                t.registry[n++] = &row;
            }
    }
}

// The console address of the built-in stage's entry, as the map table gives it; 0 until this
// import's map table converts.
uint32_t field_builtin_entry_address;

// A function of the field's own code: a word-aligned address in FIELDSTG's image.
bool is_field_code(const boot_executable& fieldstg, uint32_t address) {
    return !(address & 3) && boot_executable_at(fieldstg, address, 4);
}

// Each row must name the registry's file, and its entry the overlay's stage_entry within the
// stage slot (WSTAG200's at its known address) or, for the built-in stage's map, a function
// of the field, which becomes the field's native entry so that it passes overlay_resolve.
template <int Table>
bool field_map_convert(const boot_executable& fieldstg, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                       size_t failure_size) {
    const field_map_series& t = field_map_tables[Table];
    uint32_t stride = size / (t.rows + 1);
    record_form form;
    if (!record_form_of(field_map_layout, stride, "map records", &form, failure, failure_size)) return false;
    const uint32_t file_at = record_offset(field_map_layout, form, MAP_FILE);
    const uint32_t entry_at = record_offset(field_map_layout, form, MAP_ENTRY);
    for (uint32_t n = 0; n < t.rows; n++) {
        const wstag_map_row& row = *t.registry[n];
        int32_t file = (int32_t)le32(bytes + n * stride + file_at);
        uint32_t entry = le32(bytes + n * stride + entry_at);
        const char* overlay = row.overlay ? row.overlay : "the built-in stage";
        if (file != row.file) {
            snprintf(failure, failure_size, "row 0x%X names file %d, not %s's %d", row.map, file, overlay, row.file);
            return false;
        }
        bool entry_ok = !row.overlay ? is_field_code(fieldstg, entry)
                        : !strcmp(row.overlay, "WSTAG200")
                            ? entry == FIELD_FIRST_STAGE_ENTRY
                            : entry >= FIELD_STAGE_ENTRY_LOWEST && entry <= FIELD_STAGE_ENTRY_HIGHEST;
        if (!entry_ok) {
            if (!row.overlay)
                snprintf(failure, failure_size, "row 0x%X: entry 0x%08X is no function of FIELDSTG", row.map, entry);
            else if (!strcmp(row.overlay, "WSTAG200"))
                snprintf(failure, failure_size, "row 0x%X: entry 0x%08X is not WSTAG200's 0x%08X", row.map, entry,
                         (unsigned)FIELD_FIRST_STAGE_ENTRY);
            else
                snprintf(failure, failure_size, "row 0x%X: entry 0x%08X of %s is not in 0x%08X..0x%08X", row.map, entry,
                         overlay, (unsigned)FIELD_STAGE_ENTRY_LOWEST, (unsigned)FIELD_STAGE_ENTRY_HIGHEST);
            return false;
        }
    }
    uint32_t end = le32(bytes + t.rows * stride);
    if (end) {
        snprintf(failure, failure_size, "the record after row 0x%X has map id 0x%X, not the end (0)",
                 t.registry[t.rows - 1]->map, end);
        return false;
    }
    for (uint32_t n = 0; n < t.rows; n++) {
        const wstag_map_row& row = *t.registry[n];
        if (!row.overlay) field_builtin_entry_address = le32(bytes + n * stride + entry_at);
        uint64_t entry = row.overlay ? le32(bytes + n * stride + entry_at) : (uint64_t)(uintptr_t)field_builtin_stage_entry;
        t.table[n] = {row.map, row.file, entry};
    }
    t.table[t.rows] = {0, 0, 0};
    return true;
}

// The script objects 800 to 855 in order and the end record; the field's own objects' routines
// become its native functions, which pass overlay_resolve, the others stay console addresses
// in the stage overlay that implements them.

struct field_object_role {
    int32_t first, last;
    task_object* (*constructor)(int32_t id);
    void (*handler)(task_object* object, int32_t code, int32_t argument);
};
const field_object_role field_object_roles[] = {
    {FIELD_OBJECT_MARK_FIRST, FIELD_OBJECT_MARK_LAST, field_mark_object_new, field_mark_object_command},
    {FIELD_OBJECT_EFFECTS, FIELD_OBJECT_EFFECTS, field_effects_new, field_effects_command},
    {FIELD_OBJECT_LIFT, FIELD_OBJECT_LIFT, field_lift_new, field_lift_command},
};

const field_object_role* field_object_role_of(int32_t id) {
    for (const field_object_role& role : field_object_roles)
        if (id >= role.first && id <= role.last) return &role;
    return nullptr;
}

bool field_objects_convert(const boot_executable& fieldstg, const uint8_t* bytes, uint32_t, uint32_t size,
                           char* failure, size_t failure_size) {
    uint32_t stride = size / (FIELD_SCRIPT_OBJECTS + 1);
    record_form form;
    if (!record_form_of(field_object_layout, stride, "object records", &form, failure, failure_size)) return false;
    const uint32_t constructor_at = record_offset(field_object_layout, form, OBJECT_CONSTRUCTOR);
    const uint32_t handler_at = record_offset(field_object_layout, form, OBJECT_HANDLER);
    if (uint32_t end = le32(bytes + FIELD_SCRIPT_OBJECTS * stride)) {
        snprintf(failure, failure_size, "the record after object %u has id %u, not the end (0)",
                 FIELD_OBJECT_FIRST + (uint32_t)FIELD_SCRIPT_OBJECTS - 1, end);
        return false;
    }
    for (uint32_t n = 0; n < FIELD_SCRIPT_OBJECTS; n++) {
        const uint8_t* record = bytes + n * stride;
        int32_t id = (int32_t)le32(record);
        const field_object_role* role = field_object_role_of(id);
        for (uint32_t offset : {constructor_at, handler_at}) {
            uint32_t address = le32(record + offset);
            if (role && !is_field_code(fieldstg, address)) {
                snprintf(failure, failure_size, "object %d's %s 0x%08X is no function of FIELDSTG", id,
                         offset == constructor_at ? "constructor" : "handler", address);
                return false;
            }
        }
    }
    for (uint32_t n = 0; n < FIELD_SCRIPT_OBJECTS; n++) {
        const uint8_t* record = bytes + n * stride;
        int32_t id = (int32_t)le32(record);
        const field_object_role* role = field_object_role_of(id);
        field_script_objects[n] = {id, 0,
                                   role ? (uint64_t)(uintptr_t)role->constructor : le32(record + constructor_at),
                                   role ? (uint64_t)(uintptr_t)role->handler : le32(record + handler_at)};
    }
    return true;
}

// The events that talk entries start on the maps of game mode 45.
const int16_t field_given_events[FIELD_GIVEN_EVENTS] = {1602, 1604, 1606, 1612, 1614, 1616, 1618, 1620,
                                                        1622, 1624, 1626, 1628, 1646, 1648, 785};

bool field_event_ids_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure, size_t failure_size) {
    for (uint32_t i = 0; i < FIELD_GIVEN_EVENTS; i++) {
        uint32_t entry = FIELD_GIVEN_EVENT_FIRST + i;
        int16_t id = (int16_t)le16(bytes + 2 * entry);
        if (id != field_given_events[i]) {
            snprintf(failure, failure_size, "entry 0x%X is %d, not %d", entry, id, field_given_events[i]);
            return false;
        }
    }
    return true;
}

// The function tables. Table 2 is found by its step costs (the compiled ones) and must hold
// functions of the field's own code. Table 4 is the one the built-in stage's entry calls its
// init through (the first call through a word of FIELDSTG); when the entry shows none, it is
// taken after table 3, with a note. Tables 1 and 3 are taken where the field links them, table
// 1 before table 2 and table 3 after it. Each is checked on its own: one that does not hold
// functions of the field is logged and left out (the stage overlays' calls through tables 1
// and 3 then cannot be told, which leaves each overlay unusable by name). The native tables
// keep the field's functions.
const uint32_t field_step_costs[FIELD_RATE_CLASSES] = {2000, 3, 4, 6, 9, 18};

// The built-in stage's init as the function tables give it (0: table 4 was left out) and the
// tables whose functions it calls; checked once field_funcs_check has taken the tables.
struct {
    bool checked;
    uint32_t address;
    wstag_field_tables tables;
} field_builtin_init;

// A new import: nothing the function tables give is known until field_funcs_check takes them.
void field_funcs_forget() {
    field_builtin_init = {};
    wstag_field_table_addresses = {};
}

uint32_t field_table_4(const boot_executable& fieldstg, uint32_t beside) {
    code_follow_result r;
    if (field_builtin_entry_address && code_follow(fieldstg, field_builtin_entry_address, &r))
        for (const code_call& c : r.calls)
            if (c.slot && boot_executable_at(fieldstg, c.slot, 4)) return c.slot;
    port_log("game data: field_funcs: table 4: the built-in stage's entry calls through no table of FIELDSTG: taken "
             "after table 3, at 0x%08X", beside);
    return beside;
}

bool field_funcs_check(const boot_executable& fieldstg, const uint8_t*, uint32_t address, uint32_t, char* failure,
                       size_t failure_size) {
    field_funcs_forget();
    const struct {
        uint32_t table, at, slots;
    } tables[] = {
        {1, address - 4 * FIELD_FUNCS_1, FIELD_FUNCS_1},
        {2, address + 4 * (uint32_t)FIELD_RATE_CLASSES, FIELD_FUNCS_2 - (uint32_t)FIELD_RATE_CLASSES},
        {3, address + 4 * FIELD_FUNCS_2, FIELD_FUNCS_3},
        {4, field_table_4(fieldstg, address + 4 * (FIELD_FUNCS_2 + FIELD_FUNCS_3)), FIELD_FUNCS_4},
    };
    bool held[5] = {};
    for (const auto& t : tables) {
        char what[120] = "";
        for (uint32_t slot = 0; slot < t.slots && !what[0]; slot++) {
            const uint8_t* word = boot_executable_at(fieldstg, t.at + 4 * slot, 4);
            if (!word)
                snprintf(what, sizeof what, "table %u, slot %u: 0x%08X is past FIELDSTG's image", t.table, slot,
                         t.at + 4 * slot);
            else if (!is_field_code(fieldstg, le32(word)))
                snprintf(what, sizeof what, "table %u, slot %u: 0x%08X is no function of FIELDSTG", t.table, slot,
                         le32(word));
        }
        if (what[0] && t.table == 2) {
            snprintf(failure, failure_size, "%s", what);
            return false;
        }
        if (what[0]) port_log("game data: field_funcs: %s: the table is left out", what);
        held[t.table] = !what[0];
    }
    // The stage overlays call tables 1 and 3: their import tells those calls by these addresses.
    wstag_field_table_addresses = {held[1] && held[3] ? tables[0].at : 0, held[1] && held[3] ? tables[2].at : 0};
    // The built-in stage's init is table 4's first slot; it calls table 1's functions.
    field_builtin_init = {true, held[4] ? le32(boot_executable_at(fieldstg, tables[3].at, 4)) : 0,
                          {held[1] ? tables[0].at : 0, held[3] ? tables[2].at : 0}};
    return true;
}

// The built-in stage's events, found by their ids: their scripts lie in file 477, which the
// stage's map loads into the tier-2 slot, so each becomes the arena pointer of its console
// address there; the text entries are taken; the constructors and handlers are the field's
// own, and the disc's must be functions of the field where the field has one and 0 elsewhere.
bool field_builtin_events_convert(const boot_executable& fieldstg, const uint8_t* bytes, uint32_t, uint32_t size,
                                  char* failure, size_t failure_size) {
    uint32_t stride = size / FIELD_BUILTIN_EVENTS;
    record_form form;
    if (!record_form_of(field_event_layout, stride, "event records", &form, failure, failure_size)) return false;
    auto field_at = [&](uint32_t field) { return record_offset(field_event_layout, form, field); };
    if (int32_t end = (int32_t)le32(bytes + FIELD_BUILTIN_ROWS * stride); end != -1) {
        snprintf(failure, failure_size, "the record after event %d has id %d, not the end (-1)",
                 field_builtin_events[FIELD_BUILTIN_ROWS - 1].id, end);
        return false;
    }
    for (uint32_t n = 0; n < FIELD_BUILTIN_ROWS; n++) {
        const uint8_t* record = bytes + n * stride;
        const field_event_record& here = field_builtin_events[n];
        uint32_t script = le32(record + field_at(EVENT_SCRIPT));
        if (script && (script < ARENA_TIER2_SLOT || script - ARENA_TIER2_SLOT >= TIER2_SLOT_SIZE || (script & 1))) {
            snprintf(failure, failure_size, "event %d's script 0x%08X is not in the stage slot (0x%08X..0x%08X)",
                     here.id, script, (unsigned)ARENA_TIER2_SLOT, (unsigned)ARENA_HEAP);
            return false;
        }
        const struct {
            const char* what;
            uint32_t offset;
            bool field_has;
        } routines[] = {{"constructor", field_at(EVENT_CONSTRUCTOR), here.constructor != nullptr},
                        {"completion handler", field_at(EVENT_COMPLETION), here.completion != nullptr}};
        for (const auto& routine : routines) {
            uint32_t address = le32(record + routine.offset);
            if (routine.field_has ? !is_field_code(fieldstg, address) : address != 0) {
                snprintf(failure, failure_size, "event %d's %s 0x%08X is %s", here.id, routine.what, address,
                         routine.field_has ? "no function of FIELDSTG" : "not 0, and the field has none");
                return false;
            }
        }
        if (!script && !here.constructor) {
            snprintf(failure, failure_size, "event %d has neither a script nor a constructor", here.id);
            return false;
        }
    }
    for (uint32_t n = 0; n < FIELD_BUILTIN_ROWS; n++) {
        const uint8_t* record = bytes + n * stride;
        field_builtin_events[n].script = (const int16_t*)S32_TO_PTR(le32(record + field_at(EVENT_SCRIPT)));
        field_builtin_events[n].text_entry = le32(record + field_at(EVENT_TEXT));
    }
    return true;
}

// The scene and prompt tables are compiled in; the disc's copies only show a disc that differs.
bool field_scenes_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t k = 0; k <= FIELD_BUILTIN_SCENES; k++) {
        field_builtin_scene disc;
        memcpy(&disc, bytes + k * FIELD_SCENE_BYTES, FIELD_SCENE_BYTES);
        const field_builtin_scene& here = field_builtin_scenes[k];
        if (memcmp(&disc, &here, FIELD_SCENE_BYTES))
            port_log("game data: field_builtin_scenes: scene %u is mode %d, flags 0x%X and 0x%X, events %d and %d on "
                     "the disc, mode %d, flags 0x%X and 0x%X, events %d and %d here: the game keeps its own", k,
                     disc.game_mode, disc.clear_flag, disc.set_flag, disc.first_event, disc.follow_event, here.game_mode,
                     here.clear_flag, here.set_flag, here.first_event, here.follow_event);
    }
    return true;
}

bool field_prompts_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    for (uint32_t k = 0; k < FIELD_BUILTIN_SCENES; k++) {
        field_choice_record disc;
        memcpy(&disc, bytes + k * FIELD_PROMPT_BYTES, FIELD_PROMPT_BYTES);
        const field_choice_record& here = field_choice_records[k];
        if (memcmp(&disc, &here, FIELD_PROMPT_BYTES))
            port_log("game data: field_choice_records: prompt %u is 0x%08X, events %d and %d on the disc, 0x%08X, "
                     "events %d and %d here: the game keeps its own", k, disc.text_entry, disc.events[0],
                     disc.events[1], here.text_entry, here.events[0], here.events[1]);
    }
    return true;
}

// The built-in stage's map pieces, map objects, characters and sprite sheets lie in the field's
// data, where its init (table 4's first slot) points field_stage_info: each pointer stored once as
// a constant, the tables converted as a stage overlay's are into the field's pool. The other
// values it stores and the map-data slots it sets are the field's own: a disc that differs is
// logged, and the field keeps its own.

// The values the init stores at an offset, in code order: a constant, a word of the game's
// with a constant added ("records_language + 0xE8"), or "no constant"; the tint may be stored as
// its four bytes, which count as one word.
std::string field_builtin_stored(const wstag_stage_code& code, uint32_t offset) {
    const uint32_t language = symbol_named("records_language").ps1_address;
    std::string values;
    auto add = [&](const wstag_stage_store& s) {
        char one[64];
        const char* comma = values.empty() ? "" : ", ";
        if (s.known) snprintf(one, sizeof one, "%s0x%X", comma, s.value);
        else if (s.from == language) snprintf(one, sizeof one, "%srecords_language + 0x%X", comma, s.value);
        else if (s.from) snprintf(one, sizeof one, "%sthe word at 0x%08X + 0x%X", comma, s.from, s.value);
        else snprintf(one, sizeof one, "%sno constant", comma);
        values += one;
    };
    for (const wstag_stage_store& s : code.stores)
        if (s.offset == offset && s.width == 4) add(s);
    if (offset == WSTAG_INFO_TINT) {
        wstag_stage_store word{offset, 4, 0, true, 0};
        uint32_t bytes = 0;
        for (const wstag_stage_store& s : code.stores)
            if (s.width == 1 && s.offset >= offset && s.offset < offset + 4) {
                word.value |= (s.value & 0xFF) << (8 * (s.offset - offset));
                word.known = word.known && s.known;
                bytes++;
            }
        if (bytes) add(word);
    }
    return values.empty() ? "none" : values;
}

// The field's own values as field_builtin_stored writes the disc's.
std::string field_builtin_words(std::initializer_list<uint32_t> values) {
    std::string words;
    for (uint32_t value : values) {
        char one[32];
        snprintf(one, sizeof one, "%s0x%X", words.empty() ? "" : ", ", value);
        words += one;
    }
    return words;
}

void field_builtin_compare(const wstag_stage_code& code) {
    const uint32_t tint = FIELD_BUILTIN_TINT | FIELD_BUILTIN_TINT << 8 | FIELD_BUILTIN_TINT << 16;
    const struct {
        const char* name;
        uint32_t offset;
        std::string here;
    } given[] = {
        {"tiles_file", WSTAG_INFO_TILES_FILE, field_builtin_words({FIELD_BUILTIN_TILES_FILE})},
        {"sprites_entry", WSTAG_INFO_SPRITES_ENTRY, field_builtin_words({FIELD_BUILTIN_SPRITES_ENTRY})},
        {"texture_file", WSTAG_INFO_TEXTURE_FILE, field_builtin_words({FIELD_BUILTIN_TEXTURE_FILE})},
        {"encounter_areas", WSTAG_INFO_ENCOUNTERS, "none"},
        {"start_x", WSTAG_INFO_START_X, field_builtin_words({FIELD_BUILTIN_START_X * 256})},
        {"start_y", WSTAG_INFO_START_Y, field_builtin_words({FIELD_BUILTIN_START_Y * 256})},
        {"start_dir", WSTAG_INFO_START_DIR, field_builtin_words({0})},
        {"tint", WSTAG_INFO_TINT, field_builtin_words({tint})},
        {"sound_bank", WSTAG_INFO_SOUND_BANK, field_builtin_words({FIELD_BUILTIN_SOUND_BANK})},
        {"music", WSTAG_INFO_MUSIC, field_builtin_words({FIELD_BUILTIN_MUSIC, FIELD_BUILTIN_SCENE_MUSIC})},
        {"text_file", WSTAG_INFO_TEXT_FILE, "records_language + " + field_builtin_words({FIELD_BUILTIN_TEXT_FILE_BASE})},
    };
    for (const auto& g : given) {
        std::string disc = field_builtin_stored(code, g.offset);
        // A null stored is no encounter areas as well (field_stage_of_map leaves it null).
        if (g.offset == WSTAG_INFO_ENCOUNTERS && disc == "0x0") disc = "none";
        // The music's two values are chosen by a branch: either may come first.
        const size_t comma = disc.find(", ");
        const bool swapped = comma != std::string::npos && g.here.find(", ") != std::string::npos &&
                             disc.substr(comma + 2) + ", " + disc.substr(0, comma) == g.here;
        if (disc != g.here && !swapped)
            port_log("game data: field_builtin_tables: the built-in init stores %s %s on the disc, %s here: the game "
                     "keeps its own", g.name, disc.c_str(), g.here.c_str());
    }
    // The map-data slots in order, then field_map_is_new(0).
    const int32_t slots[3][2] = {{0, FIELD_BUILTIN_MAP_DATA_WALK}, {1, FIELD_BUILTIN_MAP_DATA_SLOT_1},
                                 {7, FIELD_BUILTIN_MAP_DATA_OBJECTS}};
    std::string disc, here;
    for (const auto& s : slots) {
        char one[40];
        snprintf(one, sizeof one, "%d: 0x%X, ", s[0], (uint32_t)s[1]);
        here += one;
    }
    here += "then field_map_is_new(0)";
    for (const wstag_field_call& c : code.calls) {
        char one[48];
        if (c.kind == WSTAG_CALL_SET_MAP_DATA && c.known)
            snprintf(one, sizeof one, "%d: 0x%X, ", (int)c.a0, (uint32_t)c.a1);
        else if (c.kind == WSTAG_CALL_SET_MAP_DATA)
            snprintf(one, sizeof one, "a slot of no constant, ");
        else if (c.kind == WSTAG_CALL_MAP_IS_NEW && c.known)
            snprintf(one, sizeof one, "then field_map_is_new(%d), ", (int)c.a0);
        else if (c.kind == WSTAG_CALL_MAP_IS_NEW)
            snprintf(one, sizeof one, "then field_map_is_new(no constant), ");
        else
            continue;
        disc += one;
    }
    if (disc.size() >= 2) disc.resize(disc.size() - 2);
    if (disc != here)
        port_log("game data: field_builtin_tables: the built-in init sets the map-data slots %s on the disc, %s here: "
                 "the game keeps its own", disc.empty() ? "(none)" : disc.c_str(), here.c_str());
}

bool field_builtin_tables_convert(const boot_executable& fieldstg, const uint8_t*, uint32_t, uint32_t, char* failure,
                                  size_t failure_size) {
    field_builtin_data.map_sprites = nullptr;
    field_builtin_data.map_objects = nullptr;
    field_builtin_data.actors = nullptr;
    field_builtin_data.sprite_sheets = nullptr;
    field_builtin_data.sprite_sheet_records = 0;
    if (!field_builtin_init.checked) {
        snprintf(failure, failure_size, "the built-in init lies in field_funcs, which was not found");
        return false;
    }
    // Table 4 left out: the start-up goes on without the built-in stage's tables.
    if (!field_builtin_init.address) {
        port_log("game data: field_builtin_tables: table 4 of field_funcs was left out, so the built-in init is not "
                 "known: the built-in stage's map tables are not taken");
        return true;
    }
    wstag_stage_code code;
    if (!wstag_init_code_read(fieldstg, field_builtin_init.address, field_builtin_init.tables, &code, failure,
                              failure_size))
        return false;
    const struct {
        const char* name;
        uint32_t offset;
    } pointers[] = {{"map_sprites", WSTAG_INFO_MAP_SPRITES},
                    {"map_objects", WSTAG_INFO_MAP_OBJECTS},
                    {"actors", WSTAG_INFO_ACTORS},
                    {"sprite_sheets", WSTAG_INFO_SPRITE_SHEETS}};
    uint32_t found[4] = {};
    for (uint32_t i = 0; i < 4; i++) {
        std::vector<const wstag_stage_store*> stores;
        for (const wstag_stage_store& s : code.stores)
            if (s.offset == pointers[i].offset && s.width == 4) stores.push_back(&s);
        if (stores.size() != 1 || !stores[0]->known) {
            snprintf(failure, failure_size,
                     "the built-in init at 0x%08X stores %s %zu time(s)%s, not once as a constant",
                     field_builtin_init.address, pointers[i].name, stores.size(),
                     stores.size() == 1 ? ", no constant" : "");
            return false;
        }
        found[i] = stores[0]->value;
    }
    field_builtin_compare(code);
    wstag_map_tables tables;
    if (!wstag_map_tables_import(fieldstg.bytes.data(), fieldstg.address, fieldstg.size,
                                 {found[0], found[1], found[2], found[3]}, field_builtin_pool, FIELD_BUILTIN_POOL_BYTES,
                                 &tables, failure, failure_size))
        return false;
    field_builtin_data.map_sprites = tables.map_sprites;
    field_builtin_data.map_objects = tables.map_objects;
    field_builtin_data.actors = tables.actors;
    field_builtin_data.sprite_sheets = tables.sprite_sheets;
    field_builtin_data.sprite_sheet_records = tables.sprite_sheet_records;
    return true;
}

// The walk table: row 0 (flat ground) and row 7 (no way through, all zero) are the field's
// own; rows 1 to 6 are the slopes of the game's data.
bool field_walk_rows_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure, size_t failure_size) {
    for (uint32_t row : {0u, (uint32_t)FIELD_WALK_ROW_BLOCKED})
        for (uint32_t facing = 0; facing < FIELD_FACINGS; facing++) {
            const uint8_t* at = bytes + 8 * (FIELD_FACINGS * row + facing);
            int32_t x = (int32_t)le32(at), y = (int32_t)le32(at + 4);
            int32_t want_x = row ? 0 : field_walk_rows[0][facing][0], want_y = row ? 0 : field_walk_rows[0][facing][1];
            if (x != want_x || y != want_y) {
                snprintf(failure, failure_size, "row %u, facing %u is (%d, %d), not (%d, %d)", row, facing, x, y,
                         want_x, want_y);
                return false;
            }
        }
    return true;
}

// A kind's sprite entry is a file's entry id (file << 16 | entry) or 0 for none.
bool field_sprite_entries_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                                size_t failure_size) {
    for (uint32_t kind = 0; kind < size / 4; kind++)
        if ((le32(bytes + 4 * kind) >> 16) >= FILETABLE_FILES) {
            snprintf(failure, failure_size, "kind %u: 0x%08X is no entry of a file", kind, le32(bytes + 4 * kind));
            return false;
        }
    return true;
}

// The battle table, indexed by battle id: each record's three enemy records must lie in
// FIELDSTG's image; they are copied beside the table, which points at the copies.
bool field_battles_convert(const boot_executable& fieldstg, const uint8_t* bytes, uint32_t, uint32_t size,
                           char* failure, size_t failure_size) {
    const uint32_t stride = size / FIELD_BATTLES;
    record_form form;
    if (!record_form_of(field_battle_layout, stride, "battle records", &form, failure, failure_size)) return false;
    for (uint32_t b = 0; b < FIELD_BATTLES; b++)
        for (uint32_t k = 0; k < FIELD_BATTLE_ENEMIES; k++) {
            uint32_t address = le32(bytes + b * stride + record_offset(field_battle_layout, form, k));
            if (!boot_executable_at(fieldstg, address, sizeof(records_enemy_entry))) {
                snprintf(failure, failure_size, "battle %u: enemy %u's record 0x%08X is not in FIELDSTG's image", b, k,
                         address);
                return false;
            }
        }
    const uint32_t settings_at = record_offset(field_battle_layout, form, BATTLE_SETTING);
    for (uint32_t b = 0; b < FIELD_BATTLES; b++) {
        const uint8_t* record = bytes + b * stride;
        field_battle_record& here = field_battles[b];
        for (uint32_t k = 0; k < FIELD_BATTLE_ENEMIES; k++) {
            uint32_t address = le32(record + record_offset(field_battle_layout, form, k));
            memcpy(&field_battle_enemies[b][k], boot_executable_at(fieldstg, address, sizeof(records_enemy_entry)),
                   sizeof(records_enemy_entry));
            here.enemies[k] = &field_battle_enemies[b][k];
        }
        here.setting = le16(record + settings_at);
        memcpy(here.settings_8, record + settings_at + 2, sizeof here.settings_8);
        memcpy(here.settings_4, record + settings_at + 10, sizeof here.settings_4);
        memcpy(here.settings_2, record + settings_at + 14, sizeof here.settings_2);
    }
    return true;
}

// The field's tables in FIELDSTG's image, after the overlays' files.
const game_data_item field_items[] = {
    // Both map tables, by the registry's series of map ids.
    {.name = "field_map_table", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_MAP_STRIDE_MOST,
     .count = FIELD_MAP_RECORDS, .required = true, .code_stride = record_stride(field_map_layout, RECORD_PACKED), .in_overlay = "FIELDSTG",
     .series = field_map_tables[0].maps, .series_count = FIELD_MAP_ROWS, .convert = field_map_convert<0>},
    {.name = "field_map_table_45", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_MAP_STRIDE_MOST,
     .count = FIELD_MAP_RECORDS_45, .required = true, .code_stride = record_stride(field_map_layout, RECORD_PACKED), .in_overlay = "FIELDSTG",
     .series = field_map_tables[1].maps, .series_count = FIELD_MAP_ROWS_45, .convert = field_map_convert<1>},
    {.name = "field_script_objects", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_OBJECT_STRIDE_MOST,
     .count = FIELD_SCRIPT_OBJECTS + 1, .required = true, .code_stride = record_stride(field_object_layout, RECORD_PACKED),
     .in_overlay = "FIELDSTG", .series = field_object_ids, .series_count = FIELD_SCRIPT_OBJECTS,
     .convert = field_objects_convert},
    // A flag of group 72 starts the event field_event_by_id reads by the flag's index.
    {.name = "field_event_ids", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_EVENT_BY_ID_CODE, .size = sizeof field_event_ids, .count = FLAGS_FIELD_EVENT_IDS,
     .destination = field_event_ids, .required = true, .code_access = 2, .code_stride = 2, .code_at_function = true,
     .in_overlay = "FIELDSTG", .check = field_event_ids_check},
    // Table 2, by its step costs; the other three beside it.
    {.name = "field_funcs", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = 4, .count = FIELD_FUNCS_2,
     .required = true, .code_stride = 4, .in_overlay = "FIELDSTG", .series = field_step_costs,
     .series_count = FIELD_RATE_CLASSES, .convert = field_funcs_check},
    {.name = "field_builtin_events", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_EVENT_STRIDE_MOST,
     .count = FIELD_BUILTIN_EVENTS, .required = true, .code_stride = record_stride(field_event_layout, RECORD_PACKED), .in_overlay = "FIELDSTG",
     .series = field_builtin_event_ids, .series_count = FIELD_BUILTIN_ROWS, .convert = field_builtin_events_convert},
    // The built-in stage's map tables, where the init of table 4 points field_stage_info.
    {.name = "field_builtin_tables", .owner = "fieldstg", .locator = GAME_DATA_EXECUTABLE, .count = 1,
     .required = true, .in_overlay = "FIELDSTG", .convert = field_builtin_tables_convert},
    // Given tables, only compared.
    {.name = "field_builtin_scenes", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_SCENE_BYTES,
     .count = FIELD_BUILTIN_SCENES + 1, .code_stride = FIELD_SCENE_BYTES, .in_overlay = "FIELDSTG",
     .series = field_scene_modes, .series_count = FIELD_BUILTIN_SCENES, .convert = field_scenes_compare},
    {.name = "field_choice_records", .owner = "fieldstg", .locator = GAME_DATA_SERIES, .size = FIELD_PROMPT_BYTES,
     .count = FIELD_BUILTIN_SCENES, .code_stride = FIELD_PROMPT_BYTES, .in_overlay = "FIELDSTG",
     .series = field_prompt_texts, .series_count = FIELD_BUILTIN_SCENES, .convert = field_prompts_compare},
    // field_dir_vector reads row 0 of the walk table by the facing.
    {.name = "field_walk_rows", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_DIR_VECTOR_SLOT, .size = sizeof field_walk_rows, .count = FIELD_WALK_ROWS,
     .destination = field_walk_rows, .required = true, .code_access = 4, .code_stride = 8, .within = "field_funcs",
     .in_overlay = "FIELDSTG", .check = field_walk_rows_check},
    // field_battle_start requests its battle through field_battle, which reads the table.
    {.name = "field_battles", .owner = "fieldstg", .locator = GAME_DATA_CODE_RECORDS_IN_EXECUTABLE,
     .address = FIELD_BATTLE_START_SLOT, .count = FIELD_BATTLES, .required = true, .code_access = 4,
     .code_stride = record_stride(field_battle_layout, RECORD_PACKED), .code_depth = 2, .within = "field_funcs",
     .in_overlay = "FIELDSTG", .convert = field_battles_convert},
    // The per-kind tables, read by the kind: their length is not known, so a table that the
    // image ends sooner gives the kinds it holds and the others stay 0.
    {.name = "field_actor_sprite_entries", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_ACTOR_SPRITE_ENTRY_SLOT, .size = sizeof field_actor_sprite_entries, .count = FIELD_ACTOR_KINDS,
     .destination = field_actor_sprite_entries, .required = true, .code_access = 4, .code_stride = 4,
     .code_up_to_image_end = true, .within = "field_funcs", .in_overlay = "FIELDSTG",
     .check = field_sprite_entries_check},
    {.name = "field_actor_sizes", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_ACTOR_SIZE_SLOT, .size = sizeof field_actor_sizes, .count = FIELD_ACTOR_KINDS,
     .destination = field_actor_sizes, .required = true, .code_access = 1, .code_stride = 1,
     .code_up_to_image_end = true, .within = "field_funcs", .in_overlay = "FIELDSTG"},
};
constexpr uint32_t FIELD_ITEMS = sizeof field_items / sizeof field_items[0];

game_data_item items[FIXED_ITEMS + SYMBOL_ITEMS + OVERLAYS_MOST + FIELD_ITEMS] = {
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
     .code_stride = sizeof gamestate_equipment_sets[0], .check = equipment_sets_check},
    // No range is known for the six bonuses: any i16 is taken as it is.
    {.name = "gamestate_set_bonuses", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = CREATURE_TOTALS_SLOT_ADDRESS, .size = sizeof gamestate_set_bonuses, .count = GAMESTATE_CREATURES,
     .destination = gamestate_set_bonuses, .required = true, .code_access = 2,
     .code_stride = sizeof gamestate_set_bonuses[0], .check = set_bonuses_check},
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
     .check = conditions_check,
     .convert = conditions_convert},
    {.name = "gamestate_mode_ranges", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FLAG_TEST_SLOT_ADDRESS, .size = 2 * (uint32_t)FLAGS_ARGUMENTS, .count = FLAGS_ARGUMENTS,
     .required = true, .code_access = 1, .code_stride = 2, .code_depth = 2, .code_room = true,
     .check = mode_ranges_check,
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
    // The deck editor's keyboard grids lie in STCRDDEK's initial data: its keyboard task sets
    // the pointers to them. Its code is followed in the overlay's image.
    {.name = "stcrddek_keyboard_grids", .owner = "stcrddek", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STCRDDEK_KEYBOARD_TASK_ADDRESS, .size = sizeof stcrddek_keyboard_grids, .count = KEYBOARD_PAGES,
     .destination = &stcrddek_keyboard_grids, .code_at_function = true, .in_overlay = "STCRDDEK"},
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
    // The battle's sprite table, image sets and effect table lie in FIGHTSTG's initial data,
    // reached through the code of the functions that read them by a scaled index.
    {.name = "battle_sprite_table", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_SPRITE_SET_NEW_ADDRESS, .size = sizeof battle_sprite_table, .count = BATTLE_SPRITE_ROWS,
     .destination = battle_sprite_table, .code_access = 2, .code_stride = sizeof(battle_sprite_row),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_sprite_table_check},
    {.name = "battle_image_sets", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_IMAGE_SET_ADDRESS, .size = sizeof battle_image_sets, .count = BATTLE_IMAGE_SETS,
     .destination = battle_image_sets, .code_access = 4, .code_stride = sizeof(battle_image_set),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_image_sets_check},
    {.name = "battle_effect_table", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_EFFECT_NEW_ADDRESS, .size = sizeof battle_effect_table, .count = BATTLE_EFFECT_ROWS,
     .destination = battle_effect_table, .code_access = 4, .code_stride = sizeof(battle_effect_row),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_effect_table_check},
    // The card packs lie in STCRDSHP's initial data, reached through the code of the pack list's
    // step, which opens a pack. Without them a pack gives no cards.
    {.name = "card_shop_packs", .owner = "stcrdshp", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = STCRDSHP_LIST_STEP_ADDRESS, .size = sizeof card_shop_packs, .count = CARD_SHOP_PACKS,
     .destination = &card_shop_packs, .code_at_function = true, .in_overlay = "STCRDSHP",
     .check = card_shop_packs_check},
};
char owners[OVERLAYS_MOST][12];

void locate_file(uint32_t file_id, uint32_t* lba, uint32_t* sectors) {
    *lba = file_id < FILETABLE_FILES ? (uint32_t)filetable_lba[file_id] : 0;
    *sectors = file_id < FILETABLE_FILES ? filetable_sectors[file_id] : 0;
}

} // namespace

game_data_catalog game_data_declare() {
    for (uint32_t i = 0; i < SYMBOL_ITEMS; i++) {
        const game_symbol& s = symbol_named(symbol_tables[i].name);
        items[FIXED_ITEMS + i] = {.name = s.name,
                                  .owner = "main",
                                  .locator = GAME_DATA_IN_EXECUTABLE,
                                  .address = s.ps1_address,
                                  .size = s.readable,
                                  .count = symbol_tables[i].count,
                                  .destination = s.native,
                                  .required = true};
    }
    constexpr uint32_t first_overlay = FIXED_ITEMS + SYMBOL_ITEMS;
    uint32_t overlays = game_overlay_count < OVERLAYS_MOST ? game_overlay_count : OVERLAYS_MOST;
    for (uint32_t i = 0; i < overlays; i++) {
        const overlay_desc& d = game_overlays[i];
        for (size_t c = 0; c + 1 < sizeof owners[i] && d.name[c]; c++) owners[i][c] = (char)tolower(d.name[c]);
        items[first_overlay + i] = {.name = d.name,
                                    .owner = owners[i],
                                    .locator = GAME_DATA_OVERLAY_FILE,
                                    .file_id = d.file_id,
                                    .address = d.tier == 1 ? (uint32_t)ARENA_TIER1_SLOT : (uint32_t)ARENA_TIER2_SLOT,
                                    .size = d.tier == 1 ? (uint32_t)TIER1_SLOT_SIZE : (uint32_t)TIER2_SLOT_SIZE,
                                    .count = 1,
                                    .required = true};
    }
    field_series_fill();
    // A new import: a previous disc's built-in entry would find table 4 in this disc's field.
    field_builtin_entry_address = 0;
    field_funcs_forget();
    for (uint32_t i = 0; i < FIELD_ITEMS; i++) items[first_overlay + overlays + i] = field_items[i];
    return {items, first_overlay + overlays + FIELD_ITEMS, locate_file, wstag_import_all, wstag_unusable_count,
            wstag_unusable, wstag_stages_write};
}
