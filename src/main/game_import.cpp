// What the game takes from the user's disc before the start-up snapshot: the executable, the
// disc file table, the random table, gamestate_data's slot addresses and the boot picture in it,
// and every overlay's file as the image of its slot (for the items that later lie in them).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "port/boot_executable.h"
#include "port/game_data.h"
#include "port/game_locate.h"
#include "port/record_convert.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/main/cdload.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : uint32_t {
    FILETABLE_LBA_ADDRESS = 0x80044F6C,
    FILETABLE_SECTORS_ADDRESS = 0x800474A4,
    // pad_random: the index, then the slots pad_random_seed and pad_random_next.
    PAD_RANDOM_NEXT_SLOT_ADDRESS = 0x8004DC04 + 8,
    GAMESTATE_SLOTS_ADDRESS = 0x80048D34 + GAMESTATE_DATA_BYTES,
    // message_module: the glyph-set table's address, then message_code_lengths'.
    MESSAGE_CODE_LENGTHS_FIELD_ADDRESS = 0x8004DE00 + 4,
    RECORDS_GET_VEXLING_SLOT_ADDRESS = 0x8005CCA0,
    RECORDS_ITEM_SLOT_ADDRESS = 0x80042B98, // records_funcs' first slot
    RECORDS_LIST_OWNED_SLOT_ADDRESS = 0x80042B98 + 12,
    // sound_module's eleven slots end its 0x4284 bytes; sound_load_bank is the fifth.
    SOUND_LOAD_BANK_SLOT_ADDRESS = 0x800519EC + 0x4284 - 4 * (11 - 4),
    BANK1_BODY_FILE = 384,
    BANK1_HEAD_FILE = 371,
    // An item on the console: the equipment data's address, two u16 values, kind and type,
    // padded to a word.
    ITEM_CONSOLE_BYTES = 12,
    EQUIPMENT_READ_BYTES = 14, // the equipment data the game state reads of each record
    EQUIPMENT_STRIDE_MOST = 64,
    // A tier-1 overlay may run on into the tier-2 slot: its slot ends at the heap.
    TIER1_SLOT_SIZE = ARENA_HEAP - ARENA_TIER1_SLOT,
    TIER2_SLOT_SIZE = ARENA_HEAP - ARENA_TIER2_SLOT,
    FIXED_ITEMS = 11,
    RECORDS_TECHNIQUES = 443,
    OVERLAYS_MOST = 314,
};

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

bool random_table_check(const uint8_t* bytes, uint32_t size, char* failure, size_t failure_size) {
    return check_permutation16(bytes, size / 2, failure, failure_size);
}

bool is_slot_function(void (*function)()) {
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++)
        if (game_gamestate_funcs[i] == function) return true;
    return false;
}

// Each slot names a function of the executable: a word-aligned console address that no other
// slot and no other function of the table holds.
bool gamestate_slots_check(const uint8_t* bytes, uint32_t, char* failure, size_t failure_size) {
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) {
        uint32_t address = le32(bytes + 4 * i);
        if (address < 0x80010000 || address >= CONSOLE_RAM_END || (address & 3)) {
            snprintf(failure, failure_size, "slot %u: 0x%08X is no function address", i, address);
            return false;
        }
        for (uint32_t j = 0; j < i; j++)
            if (le32(bytes + 4 * j) == address) {
                snprintf(failure, failure_size, "slots %u and %u both hold 0x%08X", j, i, address);
                return false;
            }
        for (uint32_t f = 0; f < game_exe_function_count; f++)
            if (game_exe_functions[f].ps1_address == address && !is_slot_function(game_exe_functions[f].function)) {
                snprintf(failure, failure_size, "slot %u: 0x%08X is another function's address", i, address);
                return false;
            }
    }
    return true;
}

// The executable's function table with the slot functions at the console's addresses, so that
// a saved game's image holds the console's slot words.
std::vector<host_fn> exe_functions;

bool gamestate_slots_bind(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    static const host_fn* const placeholders = game_exe_functions;
    exe_functions.assign(placeholders, placeholders + game_exe_function_count);
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++)
        for (host_fn& f : exe_functions)
            if (f.function == game_gamestate_funcs[i]) f.ps1_address = le32(bytes + 4 * i);
    std::sort(exe_functions.begin(), exe_functions.end(),
              [](const host_fn& a, const host_fn& b) { return a.ps1_address < b.ps1_address; });
    exe_functions.push_back({0, nullptr});
    game_exe_functions = exe_functions.data();
    return true;
}

// The table is the one whose first record has the first species id; the lookup searches it by
// id, so a table found at another place would answer no species.
bool species_check(const uint8_t* bytes, uint32_t, char* failure, size_t failure_size) {
    uint32_t first = le16(bytes + SPECIES_ID);
    if (first == RECORDS_FIRST_SPECIES) return true;
    snprintf(failure, failure_size, "record 0 has id %u, not %u", first, (unsigned)RECORDS_FIRST_SPECIES);
    return false;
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

// The items point into one table of equipment data: its stride and extent are decided on every
// pointer of the 402 records, never on the first one.
bool items_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t address, uint32_t, char* failure,
                   size_t failure_size) {
    std::vector<uint32_t> targets;
    for (uint32_t i = 0; i < RECORDS_ITEMS; i++)
        if (uint32_t p = le32(bytes + i * ITEM_CONSOLE_BYTES)) targets.push_back(p);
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
    const record_field equipment_field = {RECORD_INTEGER, 0, 0, (uint16_t)stride, 0};
    const record_table tables[] = {
        {"records_items", address, ITEM_CONSOLE_BYTES, RECORDS_ITEMS, (uint8_t*)records_items,
         sizeof(records_item_record), item_fields, sizeof item_fields / sizeof item_fields[0]},
        {"equipment", targets.empty() ? 0 : targets[0], stride, count, records_equipment, stride, &equipment_field, 1},
    };
    if (!record_convert(exe, tables, 2, 1, failure, failure_size) ||
        !record_convert(exe, tables, 2, 0, failure, failure_size))
        return false;
    records_item_count = RECORDS_ITEMS;
    return true;
}

// Each category's list of item ids, copied up to and with its end (0) into the lists' room.
bool categories_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                        size_t failure_size) {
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
            records_category_ids[used + n] = le16(id);
            if (!le16(id)) break;
        }
        records_categories[list] = records_category_ids + used;
        used += n + 1;
    }
    return true;
}

// Each bank's descriptor is copied beside the table; bank 1's must be the one every game
// loads first.
bool banks_convert(const boot_executable& exe, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                   size_t failure_size) {
    for (uint32_t bank = 0; bank < SOUND_BANKS; bank++) {
        uint32_t at = le32(bytes + 4 * bank);
        sound_bank_table[bank] = nullptr;
        if (!at) continue;
        const uint8_t* d = boot_executable_at(exe, at, sizeof(sound_bank_descriptor));
        if (!d || bank == 0) {
            snprintf(failure, failure_size, "bank %u: %s 0x%08X", bank,
                     bank ? "no whole descriptor in the executable at" : "entry 0 is not null but", at);
            return false;
        }
        memcpy(&sound_bank_descriptors[bank], d, sizeof(sound_bank_descriptor));
        sound_bank_table[bank] = &sound_bank_descriptors[bank];
    }
    const sound_bank_descriptor* first = sound_bank_table[1];
    const sound_bank_descriptor expected = {BANK1_BODY_FILE, BANK1_HEAD_FILE, (uint32_t)BANK1_HEAD_FILE << 16,
                                            (uint32_t)BANK1_BODY_FILE << 16, {(uint32_t)BANK1_HEAD_FILE << 16 | 1,
                                                                              (uint32_t)BANK1_HEAD_FILE << 16 | 2, 0, 0}};
    // All 32-bit fields without padding: the bytes up to the third SEP entry compare as the values.
    if (!first ||
        memcmp(first, &expected, offsetof(sound_bank_descriptor, sep_entries) + 3 * sizeof expected.sep_entries[0])) {
        if (first)
            snprintf(failure, failure_size, "bank 1: body file %d, head file %d, entries 0x%08X 0x%08X 0x%08X 0x%08X "
                     "0x%08X: not body 384 and head 371 with its SEPs at entries 1 and 2",
                     first->body_file, first->head_file, first->header_entry, first->body_entry,
                     first->sep_entries[0], first->sep_entries[1], first->sep_entries[2]);
        else
            snprintf(failure, failure_size, "bank 1 has no descriptor");
        return false;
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

game_data_item items[FIXED_ITEMS + SYMBOL_ITEMS + OVERLAYS_MOST] = {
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
     .required = true, .check = gamestate_slots_check, .convert = gamestate_slots_bind},
    // records_get_vexling reads each record's id as it walks the table.
    {.name = "records_species", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_GET_VEXLING_SLOT_ADDRESS, .size = sizeof records_species, .count = RECORDS_SPECIES,
     .destination = records_species, .required = true, .code_access = 2, .code_stride = 0, .check = species_check,
     .convert = species_count},
    // records_item(id) addresses record id - 1 of the table: the code's base is record -1.
    {.name = "records_items", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_ITEM_SLOT_ADDRESS, .size = RECORDS_ITEMS * (uint32_t)ITEM_CONSOLE_BYTES, .count = RECORDS_ITEMS,
     .required = true, .code_access = 0, .code_stride = ITEM_CONSOLE_BYTES, .code_offset = ITEM_CONSOLE_BYTES,
     .convert = items_convert},
    // Five console addresses of lists; records_list_owned loads the one of its category.
    {.name = "records_categories", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = RECORDS_LIST_OWNED_SLOT_ADDRESS, .size = 4 * (uint32_t)RECORDS_CATEGORIES, .count = RECORDS_CATEGORIES,
     .required = true, .code_access = 4, .code_stride = 4, .convert = categories_convert},
    // 72 console addresses of bank descriptors; sound_load_bank loads the one of its bank.
    {.name = "sound_bank_table", .owner = "main", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = SOUND_LOAD_BANK_SLOT_ADDRESS, .size = 4 * (uint32_t)SOUND_BANKS, .count = SOUND_BANKS,
     .required = true, .code_access = 4, .code_stride = 4, .convert = banks_convert},
    {.name = "message_code_lengths", .owner = "main", .locator = GAME_DATA_POINTER_IN_EXECUTABLE,
     .address = MESSAGE_CODE_LENGTHS_FIELD_ADDRESS, .size = sizeof message_code_lengths, .count = MESSAGE_CODES,
     .convert = message_code_lengths_compare},
    // The picture the console's boot left in RAM, shown by game_main; without one it is black.
    {.name = "boot_picture", .owner = "main", .locator = GAME_DATA_TIM_IN_EXECUTABLE, .address = ARENA_TIER2_SLOT,
     .count = 1, .power_on = true},
};
char owners[OVERLAYS_MOST][12];

void locate_file(uint32_t file_id, uint32_t* lba, uint32_t* sectors) {
    *lba = file_id < FILETABLE_FILES ? (uint32_t)filetable_lba[file_id] : 0;
    *sectors = file_id < FILETABLE_FILES ? filetable_sectors[file_id] : 0;
}

const game_symbol& symbol_named(const char* name) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (!strcmp(game_symbols[i].name, name)) return game_symbols[i];
    port_fatal("game data: %s is not a data symbol of config/symbol_addrs.txt", name);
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
    return {items, first_overlay + overlays, locate_file};
}
