// The stage overlays' data and routine addresses from the disc: stage_entry and stage_init
// followed in the overlay's file, their stores and field calls checked against the descriptor,
// the tables they point at converted into the overlay's pool, the routines bound by address.
#include "src/wstag/wstag_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "port/boot_executable.h"
#include "port/code_tables.h"
#include "port/game_locate.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/tick.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/import_checks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_list_forms.h"
#include "src/wstag/wstag_roles.h"
#include "src/wstag/wstag_sprite_task.h"

wstag_field_tables wstag_field_table_addresses;
// The stage slot stands in the console's memory beside the resident code: its tables are kept
// with the executable's state.
GAME_BSS(main) uint8_t wstag_live_pool[WSTAG_POOL_BYTES];

namespace {


// The field's function-table slots a stage_init calls.
enum : uint32_t {
    SLOT_SET_MAP_DATA = 0,
    SLOT_MAP_IS_NEW = 4 * 4,
    SLOT_FIND_ENTRY = 3 * 4,
};

// The console records the pointers name. Those with pointers are read packed or wide
// (port/game_locate.h), as the overlay's event table measures.
constexpr uint8_t event_fields[] = {4, RECORD_POINTER, 4, RECORD_POINTER, RECORD_POINTER};
constexpr record_layout event_layout{event_fields, 5};
enum : uint32_t { EVENT_ID, EVENT_SCRIPT, EVENT_TEXT, EVENT_CONSTRUCTOR, EVENT_COMPLETION };
// conditions, talk list, kind, sheet, x, y, facing, 6 zero bytes
constexpr uint8_t placement_fields[] = {RECORD_POINTER, RECORD_POINTER, 2, 2, 2, 2, 2, 6};
constexpr record_layout placement_layout{placement_fields, 8};
enum : uint32_t { PLACEMENT_CONDITIONS, PLACEMENT_TALK, PLACEMENT_KIND, PLACEMENT_SHEET, PLACEMENT_X, PLACEMENT_Y,
                  PLACEMENT_FACING };
// conditions, flags, message, 4 bytes
constexpr uint8_t talk_fields[] = {RECORD_POINTER, RECORD_POINTER, 4, 4};
constexpr record_layout talk_layout{talk_fields, 4};
enum : uint32_t { TALK_CONDITIONS, TALK_FLAGS, TALK_MESSAGE };
// unread, key, unread, areas 1 to 3, battle list: 48 bytes wide, as field_find_entry steps
constexpr uint8_t encounter_fields[] = {4, 4, 8, RECORD_POINTER, RECORD_POINTER, RECORD_POINTER, RECORD_POINTER};
constexpr record_layout encounter_layout{encounter_fields, 7};
enum : uint32_t { ENCOUNTER_KEY = 1, ENCOUNTER_AREAS = 3, ENCOUNTER_BATTLE_LIST = 6 };
// rate class, 4 bytes, the eight battle entries
constexpr uint8_t area_fields[] = {4, 4, RECORD_POINTER, RECORD_POINTER, RECORD_POINTER, RECORD_POINTER,
                                   RECORD_POINTER, RECORD_POINTER, RECORD_POINTER, RECORD_POINTER};
constexpr record_layout area_layout{area_fields, 10};
enum : uint32_t { AREA_RATE_CLASS, AREA_ENTRIES = 2 };
// The actor list: placement pointers ended by null.
constexpr uint8_t actor_list_fields[] = {RECORD_POINTER};
constexpr record_layout actor_list_layout{actor_list_fields, 1};

// The records that begin with a pointer to a looping frame list: a debris kind (then start x and
// y, floor y, speed, gravity, divisor and two unread words), a flame (then x and y) and a bare
// list pointer.
constexpr uint8_t debris_fields[] = {RECORD_POINTER, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr uint8_t flame_fields[] = {RECORD_POINTER, 2, 2};
constexpr uint8_t list_pointer_fields[] = {RECORD_POINTER};
constexpr record_layout debris_layout{debris_fields, 9};
constexpr record_layout flame_layout{flame_fields, 3};
constexpr record_layout list_pointer_layout{list_pointer_fields, 1};

// The gate-value exits' records, linked by pointers: a variant (value A, value B, 4 bytes, its
// first patch record) and a patch record (v0 to v5, 4 bytes, the next record).
enum : uint32_t {
    VARIANT_FIRST = 8,
    PATCH_VALUES = 12, // v0 to v5
    PATCH_NEXT = 16,
};

enum : uint32_t {
    PIECE_BYTES = 18,
    PIECE_MARGIN = 2,         // a margin of 0 ends the table
    OBJECT_BYTES = 24,
    OBJECTS_MOST = 32,        // the object map's index has 5 bits
    SHEET_BYTES = 16,
    SHEET_FIRST_ACTOR = 2,    // actor sheet n uses record n + 2
    PARTY_SHEET_LAST = 3,     // the field creates the player with sheet 0, its partners with 1 to 3
    ACTORS_MOST = 64,
    TALKS_MOST = 64,
    LIST_PAIRS_MOST = 256,
    SCRIPT_WORDS_MOST = 16384,
    BATTLE_LIST_HEAD = 8,     // a battle list's entry n follows 8 bytes
    BATTLE_LIST_MOST = 512,   // a story flag of group 0x74 names entries 0 to 511
    BATTLE_ENTRY_BYTES = 12,
    ROLE_BYTES = 40,
    // On the maps of WSTAG745 and WSTAG746 the field's transport calls event 8000's constructor
    // by this address.
    TRANSPORT_EVENT = 8000,
    TRANSPORT_CONSTRUCTOR = 0x800A6024,
};

constexpr uint16_t list_end = 0xFFFF;

// The pairs of a byte-pair list of `span` pairs that a walk from pair 0 reaches, in walk order:
// each pair leads to the next one, or with duration 0 jumps to the pair its frame byte names. The
// walk ends where it comes back to a pair it passed or leaves the span; `left_to` is where it left
// to (span or beyond), or 0 when it came back.
template <typename Pair>
std::vector<uint32_t> pairs_reached(uint32_t span, Pair pair, uint32_t* left_to) {
    std::vector<bool> passed(span);
    std::vector<uint32_t> reached;
    uint32_t e = 0;
    while (e < span && !passed[e]) {
        passed[e] = true;
        reached.push_back(e);
        const frame_list_pair p = pair(e);
        e = p.duration == 0 ? p.frame : e + 1;
    }
    *left_to = e < span ? 0 : e;
    return reached;
}

// An overlay's slot image (or the field's, for its built-in stage), addressed by console address.
struct slot_image {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t base = WSTAG_SLOT_ADDRESS;
    bool holds(uint32_t address, uint32_t n) const {
        return address >= base && address - base <= size && n <= size - (address - base);
    }
    const uint8_t* at(uint32_t address) const { return bytes + (address - base); }
};

// The image as code to follow, with the executable's gp.
boot_executable slot_code(const slot_image& image, uint32_t gp) {
    boot_executable code{};
    code.gp = gp;
    code.address = image.base;
    code.size = image.size;
    code.bytes.assign(image.bytes, image.bytes + image.size);
    return code;
}

bool follow(const slot_image& image, uint32_t gp, uint32_t entry, code_follow_result* r) {
    return code_follow(slot_code(image, gp), entry, r);
}

const struct {
    const char* name;
    uint32_t offset;
} pointer_fields[] = {
    {"map_sprites", WSTAG_INFO_MAP_SPRITES}, {"map_objects", WSTAG_INFO_MAP_OBJECTS}, {"encounter_areas", WSTAG_INFO_ENCOUNTERS},
    {"events", WSTAG_INFO_EVENTS},           {"sprite_sheets", WSTAG_INFO_SPRITE_SHEETS}, {"actors", WSTAG_INFO_ACTORS},
};

// The values stage_init stores at an offset, in code order.
std::vector<const wstag_stage_store*> stores_at(const wstag_stage_code& code, uint32_t offset, uint32_t width = 4) {
    std::vector<const wstag_stage_store*> found;
    for (const wstag_stage_store& s : code.stores)
        if (s.offset == offset && s.width == width) found.push_back(&s);
    return found;
}

// A scalar written once (or once per alternative) with the descriptor's values.
bool check_scalar(const wstag_stage_code& code, const char* name, uint32_t offset, const int32_t* values,
                  uint32_t count, char* failure, size_t size) {
    std::vector<const wstag_stage_store*> found = stores_at(code, offset);
    if (found.empty() && count == 1 && values[0] == 0) return true;
    if (found.size() != count)
        return check_failure(failure, size, "%s is written %zu time(s), not %u", name, found.size(), count);
    // Two values chosen by a branch may come in either order: a store in each side of it puts
    // either side first.
    if (count == 2 && found[0]->known && found[1]->known && (int32_t)found[0]->value == values[1] &&
        (int32_t)found[1]->value == values[0])
        return true;
    for (uint32_t i = 0; i < count; i++) {
        const char* which = i ? " (its second value)" : "";
        if (!found[i]->known) return check_failure(failure, size, "%s%s is no constant", name, which);
        if ((int32_t)found[i]->value != values[i])
            return check_failure(failure, size, "%s%s is %d, not %d", name, which, (int32_t)found[i]->value, values[i]);
    }
    return true;
}

uint32_t pointer_count(const wstag_desc& d, uint32_t offset) {
    uint8_t t = d.init.tables;
    switch (offset) {
    case WSTAG_INFO_MAP_SPRITES: return t & WSTAG_HAS_MAP_SPRITES ? 1 : 0;
    case WSTAG_INFO_MAP_OBJECTS: return t & WSTAG_HAS_MAP_OBJECTS ? (t & WSTAG_MAP_OBJECTS_TWO ? 2 : 1) : 0;
    case WSTAG_INFO_ENCOUNTERS:
        return t & WSTAG_HAS_ENCOUNTERS ? (t & WSTAG_ENCOUNTERS_THREE ? 3 : t & WSTAG_ENCOUNTERS_TWO ? 2 : 1) : 0;
    case WSTAG_INFO_EVENTS: return d.events ? 1 : 0;
    case WSTAG_INFO_SPRITE_SHEETS: return t & WSTAG_HAS_SPRITE_SHEETS ? 1 : 0;
    case WSTAG_INFO_ACTORS: return t & WSTAG_HAS_ACTORS ? 1 : 0;
    default: return 0;
    }
}

// Each overlay's imported tables, as the import converted them into the live pool, by the
// record that holds the pointers into them, with the overlay that record was imported for.
struct imported_copy {
    std::string overlay;
    std::vector<uint8_t> pool;
};
std::map<const wstag_tables*, imported_copy> imported_tables;

// Each overlay imported, with the addresses its routines were bound to, for the report.
struct imported_stage {
    std::string overlay;
    std::vector<std::pair<std::string, uint32_t>> roles;
};
std::vector<imported_stage> imported_stages;

// The tables an overlay's import converts into the live pool, from its start.
struct pool_writer {
    uint8_t* pool;
    uint32_t capacity;
    const char* full; // what failed when a table does not fit
    uint32_t used = 0;
    const char* failed = nullptr;
    uint8_t* take(uint32_t bytes) {
        uint32_t start = (used + 7) & ~7u;
        if (start > capacity || bytes > capacity - start) {
            failed = full;
            return nullptr;
        }
        used = start + bytes;
        return pool + start;
    }
};

// Copies a list of (flag, value) pairs up to and with its end; null for a null pointer.
const uint16_t* convert_pairs(const slot_image& image, pool_writer& pool, uint32_t address, const char* what,
                              char* failure, size_t size, bool* ok) {
    if (!address) return nullptr;
    for (uint32_t n = 0; n < LIST_PAIRS_MOST; n++) {
        if (!image.holds(address + 4 * n, 2)) break;
        if (le16(image.at(address + 4 * n)) != list_end) continue;
        uint32_t bytes = 4 * n + 2;
        auto* out = (uint16_t*)pool.take(bytes);
        if (!out) break;
        for (uint32_t w = 0; w < bytes / 2; w++) out[w] = le16(image.at(address + 2 * w));
        return out;
    }
    *ok = pool.failed ? check_failure(failure, size, "%s: %s", what, pool.failed)
                      : check_failure(failure, size, "%s: the list at 0x%08X has no end (0xFFFF) in the file", what, address);
    return nullptr;
}

// The number of words of an event script up to and with its end (or its map change, after
// which the event idles); 0 when the file ends first.
uint32_t script_words(const slot_image& image, uint32_t address) {
    uint32_t n = 0;
    while (n < SCRIPT_WORDS_MOST && image.holds(address + 2 * n, 2)) {
        int16_t word = (int16_t)le16(image.at(address + 2 * n));
        int32_t major = word >> 8, minor = word & 0xFF;
        uint32_t length = 0;
        bool last = false;
        switch (major) {
        case 1: length = minor == 2 ? 5 : 4; break;
        case 2: length = 5; break;
        case 3: length = minor == 1 ? 1 : minor == 4 ? 5 : 2; last = minor == 4; break;
        case 6: length = minor == 1 ? 4 : 3; break;
        default: length = 1; last = true; break;
        }
        n += length;
        if (last) return image.holds(address, 2 * n) ? n : 0;
    }
    return 0;
}

struct overlay_import {
    const wstag_desc& d;
    slot_image image;
    pool_writer pool;
    char* failure;
    size_t size;
    std::vector<uint32_t> bounds; // every table's start: a table without an end runs to the next
    record_form form = RECORD_PACKED; // of the records with pointers
    std::vector<std::string> roles;
    std::vector<uint32_t> addresses;
    uint32_t gp;
    std::vector<uint32_t> item_tables; // where each item's table lies (0 for a start item)
    std::vector<uint32_t> palettes;    // the sprite task's first table, for a flame list; 0 for other items
    // The sprite sheets run to the next table; else only as far as the actors' sheets reach.
    bool sheets_by_room = true;
    uint32_t pair_starts[WSTAG_PAIR_LISTS_MOST] = {}; // where a pair-list item's lists begin
    std::map<int32_t, std::vector<uint32_t>> record_lists = {}; // the lists each list-record item names

    bool failed(const char* item) {
        if (pool.failed) return check_failure(failure, size, "%s: %s", item, pool.failed);
        return false;
    }

    bool known(uint32_t address) const { return std::find(bounds.begin(), bounds.end(), address) != bounds.end(); }

    // n bytes in the file or, past its end within the stage slot, in the overlay's zero-filled
    // part, zero at every load until the stage writes it.
    bool in_slot(uint32_t address, uint32_t n) const {
        if (image.base != WSTAG_SLOT_ADDRESS) return image.holds(address, n);
        return address >= image.base && n <= ARENA_TIER2_SLOT_SIZE && address - image.base <= ARENA_TIER2_SLOT_SIZE - n;
    }
    bool zero_filled(uint32_t address, uint32_t n) const {
        return address >= image.base + image.size && in_slot(address, n);
    }

    uint32_t room(uint32_t address) const {
        uint32_t end = image.base + image.size;
        for (uint32_t b : bounds)
            if (b > address && b < end) end = b;
        return end - address;
    }

    void role(const std::string& name, uint32_t address) {
        roles.push_back(name);
        addresses.push_back(address);
    }

    // A table in the zero-filled part, or one the file ends within, reads zeros from the file's
    // end on: in the zero-filled part it is its end record alone when the map opens.
    bool pieces(uint32_t address, wstag_tables& t) {
        const uint32_t end = image.base + image.size;
        for (uint32_t n = 0; in_slot(address + PIECE_BYTES * n, PIECE_BYTES); n++) {
            const uint32_t margin = address + PIECE_BYTES * n + PIECE_MARGIN;
            if (margin < end && *image.at(margin)) continue;
            uint32_t bytes = PIECE_BYTES * (n + 1);
            // Zero past the file's bytes: the pool is cleared before the tables are converted.
            uint8_t* out = pool.take(bytes);
            if (!out) return failed("map_sprites");
            if (address < end) memcpy(out, image.at(address), std::min(bytes, end - address));
            t.map_sprites = out;
            return true;
        }
        return check_failure(failure, size, "map_sprites: the table at 0x%08X has no end (a margin of 0) in the file", address);
    }

    // The map objects up to the next table, at most as many as the object map's index names; their
    // count in *records when asked.
    const uint8_t* objects(uint32_t address, int32_t* records = nullptr) {
        uint32_t count = std::min<uint32_t>(OBJECTS_MOST, room(address) / OBJECT_BYTES);
        if (!count) {
            check_failure(failure, size, "map_objects: no whole record at 0x%08X", address);
            return nullptr;
        }
        uint8_t* out = pool.take(count * OBJECT_BYTES);
        if (!out) {
            failed("map_objects");
            return nullptr;
        }
        memcpy(out, image.at(address), count * OBJECT_BYTES);
        if (records) *records = (int32_t)count;
        return out;
    }

    // A pointer field of the record at `at` in form f: null or an address of the file that
    // holds n bytes (a wide pointer's high word 0). False otherwise.
    bool pointer_in_image(uint32_t at, record_form f, uint32_t* value, uint32_t n = 1) const {
        *value = le32(image.at(at));
        if (f == RECORD_WIDE && le32(image.at(at + 4))) return false;
        return !*value || image.holds(*value, n);
    }

    // An encounter table: its records up to the next address the import knows of, at most as
    // many as field_find_entry scans (a maze's: exactly its keys'), each record's areas, battle
    // list and battle entries converted with it. A record is one whose pointers all lie in the
    // file and lead somewhere; the table ends before the first that is not, and its first must
    // be one that ends before the next table. Every address followed bounds the table.
    bool encounter_table(uint32_t address, uint32_t alternative, wstag_tables& t) {
        const record_form f = RECORD_WIDE; // the records are always 48 bytes
        const uint32_t stride = record_stride(encounter_layout, f), ptr = record_field_width(RECORD_POINTER, form);
        const uint32_t area_stride = record_stride(area_layout, form);
        char what[48];
        snprintf(what, sizeof what, "encounter_areas (table %u)", alternative + 1);
        // The records and every address they lead to, which end the table and the lists. A
        // maze's table holds one record per value A of its keys.
        const wstag_gate_keys* keys = d.encounter_key ? d.gate_keys : nullptr;
        const uint32_t wanted = keys ? (uint32_t)keys->key_count : (uint32_t)MAP_ENTRY_RECORDS;
        std::vector<uint32_t> areas, lists;
        uint32_t records = 0;
        for (; records < wanted; records++) {
            const uint32_t at = address + stride * records;
            if (records && (known(at) || stride * (records + 1) > room(address))) break;
            if (!image.holds(at, stride)) break;
            if (!records && stride > room(address))
                return check_failure(failure, size, "%s: the record at 0x%08X runs into the table at 0x%08X", what, address,
                            address + room(address));
            uint32_t fields[4];
            bool whole = true;
            for (uint32_t k = 0; k < 3 && whole; k++)
                whole = pointer_in_image(at + record_offset(encounter_layout, f, ENCOUNTER_AREAS + k), f, &fields[k],
                                         area_stride);
            whole = whole && pointer_in_image(at + record_offset(encounter_layout, f, ENCOUNTER_BATTLE_LIST), f,
                                              &fields[3], BATTLE_LIST_HEAD);
            // Zero bytes after a table are no record: a record leads to an area or a battle list.
            // A maze's keys end its table instead.
            if (!whole || (records && !keys && !(fields[0] | fields[1] | fields[2] | fields[3]))) break;
            for (uint32_t k = 0; k < 4; k++)
                if (fields[k]) {
                    bounds.push_back(fields[k]);
                    (k < 3 ? areas : lists).push_back(fields[k]);
                }
        }
        if (!records)
            return check_failure(failure, size, "%s: no whole record at 0x%08X, its pointers in the file", what, address);
        if (keys && !encounter_keys(address, records, *keys, what)) return false;
        // The battle entries the areas and lists name, each converted once.
        std::map<uint32_t, const field_battle_entry*> entries;
        for (uint32_t a : areas)
            for (uint32_t k = 0; k < FIELD_AREA_ENTRIES; k++) {
                const uint32_t at = a + record_offset(area_layout, form, AREA_ENTRIES + k);
                uint32_t e = 0;
                if (!pointer_in_image(at, form, &e, BATTLE_ENTRY_BYTES))
                    return check_failure(failure, size, "%s: the area at 0x%08X names 0x%08X, no battle entry in the file", what,
                                a, e);
                if (e) {
                    entries[e] = nullptr;
                    bounds.push_back(e);
                }
            }
        // A list runs to the next address known, its entries pointers of the file.
        std::map<uint32_t, uint32_t> list_lengths;
        for (uint32_t l : lists) {
            uint32_t n = 0;
            for (; n < BATTLE_LIST_MOST; n++) {
                const uint32_t at = l + BATTLE_LIST_HEAD + ptr * n;
                uint32_t e = 0;
                if (!image.holds(at, ptr) || known(at) || ptr > room(at) ||
                    !pointer_in_image(at, form, &e, BATTLE_ENTRY_BYTES))
                    break;
                if (e) {
                    entries[e] = nullptr;
                    bounds.push_back(e);
                }
            }
            list_lengths[l] = n;
        }
        for (auto& [at, out] : entries) {
            auto* e = (field_battle_entry*)pool.take(sizeof(field_battle_entry));
            if (!e) return failed(what);
            e->battle_id = (int32_t)le32(image.at(at));
            e->params[0] = (int32_t)le32(image.at(at + 4));
            e->params[1] = (int32_t)le32(image.at(at + 8));
            out = e;
        }
        std::map<uint32_t, const field_encounter_area*> converted_areas;
        for (uint32_t a : areas) {
            if (converted_areas.count(a)) continue;
            auto* out = (field_encounter_area*)pool.take(sizeof(field_encounter_area));
            if (!out) return failed(what);
            out->rate_class = (int32_t)le32(image.at(a + record_offset(area_layout, form, AREA_RATE_CLASS)));
            for (uint32_t k = 0; k < FIELD_AREA_ENTRIES; k++) {
                const uint32_t e = le32(image.at(a + record_offset(area_layout, form, AREA_ENTRIES + k)));
                out->entries[k] = e ? entries[e] : nullptr;
            }
            converted_areas[a] = out;
        }
        std::map<uint32_t, const field_battle_list*> converted_lists;
        for (const auto& [l, n] : list_lengths) {
            auto* list = (field_battle_list*)pool.take(sizeof(field_battle_list));
            auto* out = (const field_battle_entry**)pool.take(n * (uint32_t)sizeof(void*));
            if (!list || !out) return failed(what);
            for (uint32_t k = 0; k < n; k++) {
                const uint32_t e = le32(image.at(l + BATTLE_LIST_HEAD + ptr * k));
                out[k] = e ? entries[e] : nullptr;
            }
            *list = {(int32_t)n, out};
            converted_lists[l] = list;
        }
        auto* out = (field_encounter_record*)pool.take(records * (uint32_t)sizeof(field_encounter_record));
        if (!out) return failed(what);
        for (uint32_t r = 0; r < records; r++) {
            const uint8_t* c = image.at(address + stride * r);
            memcpy(&out[r], c, offsetof(field_encounter_record, areas));
            for (uint32_t k = 0; k < 3; k++) {
                const uint32_t a = le32(c + record_offset(encounter_layout, f, ENCOUNTER_AREAS + k));
                out[r].areas[k] = a ? converted_areas[a] : nullptr;
            }
            const uint32_t l = le32(c + record_offset(encounter_layout, f, ENCOUNTER_BATTLE_LIST));
            out[r].battle_list = l ? converted_lists[l] : nullptr;
        }
        t.encounter_choices[alternative] = (const uint8_t*)out;
        t.encounter_records[alternative] = (int32_t)records;
        return true;
    }

    // A maze's encounter records against its keys: one record per value A, in any order.
    bool encounter_keys(uint32_t address, uint32_t records, const wstag_gate_keys& keys, const char* what) const {
        if (records != (uint32_t)keys.key_count)
            return check_failure(failure, size, "%s: %u whole records at 0x%08X before other data, not %d", what, records,
                                 address, (int)keys.key_count);
        std::set<int32_t> seen;
        for (uint32_t r = 0; r < records; r++) {
            const uint32_t at = address + record_stride(encounter_layout, RECORD_WIDE) * r;
            const int32_t key = (int32_t)le32(image.at(at + record_offset(encounter_layout, RECORD_WIDE, ENCOUNTER_KEY)));
            if (std::none_of(keys.keys, keys.keys + keys.key_count, [&](const wstag_gate_key& k) { return k.a == key; }))
                return check_failure(failure, size, "%s: record %u's key is %d, no value A of the map's doors", what, r, key);
            if (!seen.insert(key).second) return check_failure(failure, size, "%s: record %u repeats key %d", what, r, key);
        }
        return true;
    }

    // Every record up to the next table, and at least the shadow's, the curtain's and one per
    // sheet an actor is created with: the placed actors' and the partners' (sheets 1 to 3,
    // the player's 0), whatever lies after the table on a map where it is shorter.
    bool sheets(uint32_t address, wstag_tables& t, int32_t highest_sheet) {
        const uint32_t least = SHEET_FIRST_ACTOR + (uint32_t)std::max<int32_t>(highest_sheet, PARTY_SHEET_LAST) + 1;
        const uint32_t records = std::max<uint32_t>(sheets_by_room ? room(address) / SHEET_BYTES : 0, least);
        if (!image.holds(address, records * SHEET_BYTES))
            return check_failure(failure, size, "sprite_sheets: the file ends within %u record(s) at 0x%08X, which the actors "
                        "use", records, address);
        uint8_t* out = pool.take(records * SHEET_BYTES);
        if (!out) return failed("sprite_sheets");
        memcpy(out, image.at(address), records * SHEET_BYTES);
        t.sprite_sheets = out;
        t.sprite_sheet_records = records;
        return true;
    }

    const field_talk_entry* talks(uint32_t address, uint32_t actor) {
        if (!address) return nullptr;
        char what[48];
        snprintf(what, sizeof what, "actors: placement %u's talk list", actor);
        const uint32_t stride = record_stride(talk_layout, form);
        uint32_t n = 0;
        for (;; n++) {
            if (n == TALKS_MOST || !image.holds(address + stride * n, stride)) {
                check_failure(failure, size, "%s at 0x%08X has no end (a null condition list) in the file", what, address);
                return nullptr;
            }
            if (!le32(image.at(address + stride * n))) break;
        }
        auto* out = (field_talk_entry*)pool.take((n + 1) * (uint32_t)sizeof(field_talk_entry));
        if (!out) {
            failed(what);
            return nullptr;
        }
        bool ok = true;
        for (uint32_t i = 0; i <= n && ok; i++) {
            const uint8_t* c = image.at(address + stride * i);
            auto field = [&](uint32_t f) { return le32(c + record_offset(talk_layout, form, f)); };
            out[i] = {};
            out[i].message = (int32_t)field(TALK_MESSAGE);
            if (i == n) break; // the end entry: only its message is taken
            out[i].conditions = convert_pairs(image, pool, field(TALK_CONDITIONS), what, failure, size, &ok);
            if (ok) out[i].flags = convert_pairs(image, pool, field(TALK_FLAGS), what, failure, size, &ok);
        }
        return ok ? out : nullptr;
    }

    bool actors(uint32_t address, wstag_tables& t, int32_t* highest_sheet) {
        const uint32_t entry = record_stride(actor_list_layout, form);
        const uint32_t stride = record_stride(placement_layout, form);
        uint32_t n = 0;
        for (;; n++) {
            if (n == ACTORS_MOST || !image.holds(address + entry * n, 4))
                return check_failure(failure, size, "actors: the list at 0x%08X has no end (null) in the file", address);
            if (!le32(image.at(address + entry * n))) break;
        }
        auto* list = (const field_actor_placement**)pool.take((n + 1) * (uint32_t)sizeof(void*));
        if (!list) return failed("actors");
        for (uint32_t i = 0; i < n; i++) {
            uint32_t at = le32(image.at(address + entry * i));
            if (!image.holds(at, stride))
                return check_failure(failure, size, "actors: placement %u at 0x%08X is not in the file", i, at);
            const uint8_t* c = image.at(at);
            auto field = [&](uint32_t f) { return c + record_offset(placement_layout, form, f); };
            auto* p = (field_actor_placement*)pool.take(sizeof(field_actor_placement));
            if (!p) return failed("actors");
            *p = {};
            bool ok = true;
            char what[40];
            snprintf(what, sizeof what, "actors: placement %u's conditions", i);
            p->conditions = convert_pairs(image, pool, le32(field(PLACEMENT_CONDITIONS)), what, failure, size, &ok);
            if (!ok) return false;
            if (uint32_t talk = le32(field(PLACEMENT_TALK)); talk && !(p->talk = talks(talk, i))) return false;
            p->kind = (int16_t)le16(field(PLACEMENT_KIND));
            p->sheet = (int16_t)le16(field(PLACEMENT_SHEET));
            p->x = (int16_t)le16(field(PLACEMENT_X));
            p->y = (int16_t)le16(field(PLACEMENT_Y));
            p->facing = (int16_t)le16(field(PLACEMENT_FACING));
            *highest_sheet = std::max<int32_t>(*highest_sheet, p->sheet);
            list[i] = p;
        }
        list[n] = nullptr;
        t.actors = list;
        return true;
    }

    bool events(uint32_t address, wstag_tables& t) {
        const uint32_t stride = record_stride(event_layout, form);
        const uint32_t n = (uint32_t)d.event_count;
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t* r = image.at(address + stride * i);
            auto field = [&](uint32_t f) { return le32(r + record_offset(event_layout, form, f)); };
            const wstag_event& e = d.events[i];
            int32_t id = (int32_t)field(EVENT_ID);
            uint32_t script = field(EVENT_SCRIPT), text = field(EVENT_TEXT), constructor = field(EVENT_CONSTRUCTOR),
                     handler = field(EVENT_COMPLETION);
            if (id != e.id) return check_failure(failure, size, "events: record %u is event %d, not %d", i, id, (int)e.id);
            if ((text >> 16) != (uint32_t)e.text_file)
                return check_failure(failure, size, "events: event %d's texts are in file %u, not %d", id, text >> 16,
                            (int)e.text_file);
            if (!handler != !e.has_handler)
                return check_failure(failure, size, e.has_handler ? "events: event %d has no completion handler, where one is listed"
                                                         : "events: event %d has a completion handler, where none is listed",
                            id);
            if (!constructor != !e.constructed)
                return check_failure(failure, size, e.constructed ? "events: event %d has no constructor, where one is listed"
                                                         : "events: event %d has a constructor, where none is listed",
                            id);
            if (e.id == TRANSPORT_EVENT && constructor != TRANSPORT_CONSTRUCTOR &&
                (!strcmp(d.name, "WSTAG745") || !strcmp(d.name, "WSTAG746")))
                return check_failure(failure, size, "events: event %d's constructor is at 0x%08X, not at 0x%08X where the "
                            "field's transport calls it", id, constructor, (uint32_t)TRANSPORT_CONSTRUCTOR);
            char name[ROLE_BYTES];
            if (handler) {
                snprintf(name, sizeof name, "event %d handler", id);
                role(name, handler);
            }
            if (constructor) {
                snprintf(name, sizeof name, "event %d constructor", id);
                // A routine of the field lies outside the overlay and is bound by its role alone.
                if (wstag_field_routine_of(&d, name)) {
                    if (image.holds(constructor, 1))
                        return check_failure(failure, size, "events: event %d's constructor at 0x%08X is in the file, where the "
                                    "field's routine is listed", id, constructor);
                } else {
                    role(name, constructor);
                }
            }
            t.text_entries[i] = (uint16_t)text;
            t.scripts[i] = nullptr;
            if (e.constructed) continue;
            uint32_t words = script_words(image, script);
            if (!words)
                return check_failure(failure, size, "events: event %d's script at 0x%08X has no end in the file", id, script);
            auto* out = (int16_t*)pool.take(2 * words);
            if (!out) return failed("events");
            for (uint32_t w = 0; w < words; w++) out[w] = (int16_t)le16(image.at(script + 2 * w));
            t.scripts[i] = out;
        }
        return true;
    }

    // Whether the actor list reads whole in form f: ended by null, every placement, condition,
    // talk and flag pointer null or in the image, every placement's zero bytes zero. *empty: the
    // list has no placement.
    bool actors_fit(uint32_t actors, record_form f, bool* empty) const {
        const uint32_t entry = record_stride(actor_list_layout, f), stride = record_stride(placement_layout, f);
        const uint32_t talk_stride = record_stride(talk_layout, f);
        const uint32_t zero_at = record_offset(placement_layout, f, PLACEMENT_FACING + 1);
        for (uint32_t n = 0; n < ACTORS_MOST; n++) {
            uint32_t placement = 0, conditions = 0, talk = 0;
            if (!image.holds(actors + entry * n, entry) || !pointer_in_image(actors + entry * n, f, &placement))
                return false;
            *empty = n == 0 && !placement;
            if (!placement) return true;
            if (!image.holds(placement, stride)) return false;
            for (uint32_t k = zero_at; k < stride; k++)
                if (image.at(placement)[k]) return false;
            if (!pointer_in_image(placement + record_offset(placement_layout, f, PLACEMENT_CONDITIONS), f, &conditions) ||
                !pointer_in_image(placement + record_offset(placement_layout, f, PLACEMENT_TALK), f, &talk))
                return false;
            for (uint32_t t = 0; talk; t++) {
                const uint32_t at = talk + talk_stride * t;
                uint32_t flags = 0;
                if (t == TALKS_MOST || !image.holds(at, talk_stride) ||
                    !pointer_in_image(at + record_offset(talk_layout, f, TALK_CONDITIONS), f, &conditions))
                    return false;
                if (!conditions) break;
                if (!pointer_in_image(at + record_offset(talk_layout, f, TALK_FLAGS), f, &flags)) return false;
            }
        }
        return false;
    }

    // The form of the overlay's records with pointers, measured on its event table: the form
    // whose records hold the descriptor's events and then the end (id -1). Without events, on
    // its actor list: the form in which the list reads whole.
    bool measure_form(uint32_t events, uint32_t actors) {
        const uint32_t count = (uint32_t)d.event_count;
        if (events) {
            for (record_form f : {RECORD_PACKED, RECORD_WIDE}) {
                const uint32_t stride = record_stride(event_layout, f);
                if (!image.holds(events, stride * (count + 1))) continue;
                bool ends = (int32_t)le32(image.at(events + stride * count)) == -1;
                if (ends && (!count || (int32_t)le32(image.at(events)) == d.events[0].id)) {
                    form = f;
                    return true;
                }
            }
            return check_failure(failure, size, "events: the table at 0x%08X holds %d event(s) and the end (id -1) in neither "
                        "packed (%u-byte) nor wide (%u-byte) records", events, (int)count,
                        record_stride(event_layout, RECORD_PACKED), record_stride(event_layout, RECORD_WIDE));
        }
        form = RECORD_PACKED;
        if (!actors) return true;
        bool packed_empty = false, wide_empty = false;
        const bool packed = actors_fit(actors, RECORD_PACKED, &packed_empty);
        const bool wide = actors_fit(actors, RECORD_WIDE, &wide_empty);
        if (packed && wide && packed_empty && wide_empty) return true; // no placement: the forms agree
        if (packed != wide) {
            form = wide ? RECORD_WIDE : RECORD_PACKED;
            return true;
        }
        return check_failure(failure, size, "actors: the list at 0x%08X reads whole %s", actors,
                    packed ? "both as packed and as wide records" : "neither as packed nor as wide records");
    }

    // Every address the conversion follows from the events and the actors (scripts, routines,
    // placements, condition, talk and flag lists) bounds the tables sized by their room.
    void follow_bounds(uint32_t events, uint32_t actors) {
        auto word = [&](uint32_t address) { return image.holds(address, 4) ? le32(image.at(address)) : 0; };
        const uint32_t event_stride = record_stride(event_layout, form);
        for (int32_t i = 0; events && i < d.event_count; i++)
            for (uint32_t f : {EVENT_SCRIPT, EVENT_CONSTRUCTOR, EVENT_COMPLETION})
                if (uint32_t at = word(events + event_stride * i + record_offset(event_layout, form, f)))
                    bounds.push_back(at);
        const uint32_t entry = record_stride(actor_list_layout, form), talk_stride = record_stride(talk_layout, form);
        for (uint32_t i = 0; actors && i < ACTORS_MOST; i++) {
            uint32_t placement = word(actors + entry * i);
            if (!placement) break;
            bounds.push_back(placement);
            if (uint32_t c = word(placement + record_offset(placement_layout, form, PLACEMENT_CONDITIONS)))
                bounds.push_back(c);
            uint32_t talk = word(placement + record_offset(placement_layout, form, PLACEMENT_TALK));
            if (talk) bounds.push_back(talk);
            for (uint32_t n = 0; talk && n < TALKS_MOST; n++) {
                uint32_t at = talk + talk_stride * n;
                uint32_t conditions = word(at + record_offset(talk_layout, form, TALK_CONDITIONS));
                if (!conditions) break;
                bounds.push_back(conditions);
                if (uint32_t flags = word(at + record_offset(talk_layout, form, TALK_FLAGS))) bounds.push_back(flags);
            }
        }
    }

    // Every routine address a word of the image, no address under two roles with different
    // routines, and an address for each routine the overlay's code reaches by address: its
    // framework's three, its events' handlers and constructors.
    bool roles_check() const {
        for (size_t i = 0; i < roles.size(); i++) {
            if ((addresses[i] & 3) || !image.holds(addresses[i], 4))
                return check_failure(failure, size, "roles: %s at 0x%08X is not a word of the file", roles[i].c_str(),
                            addresses[i]);
            for (size_t j = 0; j < i; j++) {
                if (addresses[j] != addresses[i] || roles[j] == roles[i]) continue;
                void (*first)() = wstag_routine_of(&d, roles[j].c_str());
                if (!first || first != wstag_routine_of(&d, roles[i].c_str()))
                    return check_failure(failure, size, "roles: 0x%08X is both %s and %s", addresses[i], roles[j].c_str(),
                                roles[i].c_str());
            }
        }
        std::vector<std::string> needed = {"stage_entry", "stage_init", "stage_task"};
        for (int32_t i = 0; i < d.event_count; i++) {
            char name[ROLE_BYTES];
            if (d.events[i].has_handler) {
                snprintf(name, sizeof name, "event %d handler", (int)d.events[i].id);
                needed.push_back(name);
            }
            if (d.events[i].constructed) {
                snprintf(name, sizeof name, "event %d constructor", (int)d.events[i].id);
                if (!wstag_field_routine_of(&d, name)) needed.push_back(name);
            }
        }
        for (const std::string& role : needed)
            if (std::find(roles.begin(), roles.end(), role) == roles.end())
                return check_failure(failure, size, "roles: no address for %s", role.c_str());
        return true;
    }

    // An item's name in failures.
    static std::string item_name(const wstag_item& item) {
        switch (item.form) {
        case WSTAG_ITEM_START: return "start";
        case WSTAG_ITEM_SPRITE_RECORDS: return "sprite_records";
        case WSTAG_ITEM_FAR_SPRITES: return "far_sprites";
        case WSTAG_ITEM_SUB_LISTS: return "sub-lists " + std::to_string(item.slot);
        case WSTAG_ITEM_EXIT_VARIANTS: return "exit_variants";
        case WSTAG_ITEM_PLACED_RECORDS: return "placed_records";
        case WSTAG_ITEM_FLOOR_QUADS: return "floor_quads";
        case WSTAG_ITEM_FLOOR_TEXTURES: return "floor_textures";
        case WSTAG_ITEM_PAIR_LISTS: return "pair_lists";
        case WSTAG_ITEM_SCENE_IMAGES: return "scene_images";
        case WSTAG_ITEM_DEBRIS_KINDS: return "debris_kinds";
        case WSTAG_ITEM_FLAME_RECORDS: return "flame_records";
        case WSTAG_ITEM_LIST_POINTERS: return "list pointers " + std::to_string(item.slot);
        case WSTAG_ITEM_TANGENTS: return "tangents";
        default: return "frame list " + std::to_string(item.slot);
        }
    }

    // The tables the code of an item's routine addresses: the routine bound to its role, or the
    // n-th distinct routine of the overlay the role's code passes as a call's first argument, or
    // the m-th one that routine's code passes; the distinct addresses of the image it loads from
    // or computes, in the order followed, routines (bound ones, call targets, the ones passed)
    // left out.
    bool item_code(const wstag_item& item, const char* what, std::vector<uint32_t>* tables) {
        const auto bound = std::find(roles.begin(), roles.end(), item.role);
        if (bound == roles.end()) return check_failure(failure, size, "%s: no address for %s", what, item.role);
        uint32_t at = addresses[(size_t)(bound - roles.begin())];
        code_follow_result r;
        if (!follow(image, gp, at, &r)) return check_failure(failure, size, "%s: %s at 0x%08X: %s", what, item.role, at, r.failure);
        std::set<uint32_t> routines(addresses.begin(), addresses.end());
        // The routines this code passes, in order, each counted once; call targets are routines too.
        const auto passed = [&](const code_follow_result& code) {
            std::vector<uint32_t> tasks;
            for (const code_call& c : code.calls) {
                if (c.target) routines.insert(c.target);
                if ((c.args_known & 1) && image.holds(c.args[0], 4)) {
                    routines.insert(c.args[0]);
                    if (std::find(tasks.begin(), tasks.end(), c.args[0]) == tasks.end()) tasks.push_back(c.args[0]);
                }
            }
            return tasks;
        };
        // The path followed so far, as failures name it ("stage_task's task 2's task 1").
        std::string path = item.role;
        // A created task's task is of a task: never of the role's own code.
        if (item.subtask && !item.task)
            return check_failure(failure, size, "%s: %s names task %d of a task but no task", what, item.role,
                        (int)item.subtask);
        const int32_t steps[2] = {item.task, item.subtask};
        bool deeper = false;
        for (int32_t step : steps) {
            if (!step) break;
            const std::vector<uint32_t> tasks = passed(r);
            if ((size_t)step > tasks.size())
                return check_failure(failure, size, "%s: %s passes %zu routine(s) of the overlay, not %d", what, path.c_str(),
                            tasks.size(), (int)step);
            at = tasks[(size_t)step - 1];
            path += "'s task " + std::to_string(step);
            if (!follow(image, gp, at, &r))
                return check_failure(failure, size, "%s: %s at 0x%08X: %s", what, path.c_str(), at, r.failure);
            deeper = true;
        }
        // A created task's own code leaves out the routines it calls; the role's, those it passes too.
        if (deeper) {
            for (const code_call& c : r.calls)
                if (c.target) routines.insert(c.target);
        } else {
            passed(r);
        }
        tables->clear();
        for (const code_table_ref& ref : r.refs)
            if (!ref.store && image.holds(ref.address, 1) && !routines.count(ref.address) &&
                std::find(tables->begin(), tables->end(), ref.address) == tables->end())
                tables->push_back(ref.address);
        if ((size_t)item.table >= tables->size()) {
            // One level is named "stage_task task 2" as it always was; a deeper one by its path.
            const std::string name =
                item.task && !item.subtask ? std::string(item.role) + " task " + std::to_string(item.task) : path;
            return check_failure(failure, size, "%s: %s addresses %zu table(s) of the file, not one at place %d", what,
                        name.c_str(), tables->size(), (int)item.table);
        }
        return true;
    }

    // Where each item's table lies, before the tables are sized: each bounds the others.
    bool locate_items() {
        for (int32_t i = 0; i < d.item_count; i++) {
            const wstag_item& item = d.items[i];
            const std::string what = item_name(item);
            std::vector<uint32_t> tables;
            uint32_t at = 0, palette = 0;
            if (item.form != WSTAG_ITEM_START) {
                if (!item_code(item, what.c_str(), &tables)) return false;
                at = tables[(size_t)item.table];
                bounds.push_back(at);
                // A sprite task's flame: the task's first table is its palette cycle.
                if (item.slot == WSTAG_LIST_FLAME && item.form == WSTAG_ITEM_ONE_SHOT_LIST && item.table) {
                    palette = tables[0];
                    bounds.push_back(palette);
                }
            }
            // The variant and patch records bound the other tables too.
            if (item.form == WSTAG_ITEM_EXIT_VARIANTS) {
                std::vector<uint32_t> variants, patches;
                if (!exit_records(at, what.c_str(), &variants, &patches)) return false;
                if (d.gate_keys && !variant_keys(variants, what.c_str())) return false;
                bounds.insert(bounds.end(), variants.begin(), variants.end());
                bounds.insert(bounds.end(), patches.begin(), patches.end());
            }
            item_tables.push_back(at);
            palettes.push_back(palette);
        }
        return true;
    }

    // A list of 4-byte entries at `at` up to and with its end entry (frame 255), which `ends`
    // checks (the entry's index and its duration word); null, with the failure, otherwise.
    template <class Ends> const frame_list_entry* four_byte_list(uint32_t at, const char* what, Ends ends) {
        for (uint32_t n = 0; n < LIST_PAIRS_MOST && image.holds(at + 4 * n, 4); n++) {
            if ((int16_t)le16(image.at(at + 4 * n)) != FRAME_LIST_END) continue;
            if (!ends(n, le16(image.at(at + 4 * n + 2)))) return nullptr;
            auto* out = (frame_list_entry*)pool.take(4 * (n + 1));
            if (!out) {
                failed(what);
                return nullptr;
            }
            for (uint32_t k = 0; k <= n; k++)
                out[k] = {(int16_t)le16(image.at(at + 4 * k)), (int16_t)le16(image.at(at + 4 * k + 2))};
            return out;
        }
        check_failure(failure, size, "%s: the list at 0x%08X has no end (255) in the file", what, at);
        return nullptr;
    }

    // A frame list at `at` up to and with its end entry, which must be the form's.
    const frame_list_entry* frame_list(uint32_t at, bool looping, const char* what) {
        return four_byte_list(at, what, [&](uint32_t, uint16_t word) {
            const int16_t duration = (int16_t)word, want = looping ? 0 : 999;
            if (duration == want) return true;
            check_failure(failure, size, "%s: the list at 0x%08X ends with (255, %d), not (255, %d)", what, at, duration, want);
            return false;
        });
    }

    // A loop-to list at `at` up to and with its end entry, whose loop index (the high byte of its
    // duration word) must name an entry before it.
    const frame_list_entry* loop_to_list(uint32_t at, const char* what) {
        return four_byte_list(at, what, [&](uint32_t n, uint16_t word) {
            const uint32_t loop_to = word >> 8;
            if (loop_to < n) return true;
            check_failure(failure, size, "%s: the list at 0x%08X loops to entry %u, not one of its %u before its end", what, at,
                 loop_to, n);
            return false;
        });
    }

    // Records of `bytes` each at `at`: `count` of them, or as many as lie before the next table
    // (at most `most`) when count is 0. Null, with the failure, when the file ends within them or
    // none lies there.
    // count values rising from 0 to 65535: a direction's tangents from 0 to 45 degrees.
    const uint16_t* tangents(uint32_t at, int32_t count, const char* what) {
        int32_t taken = 0;
        const uint8_t* bytes = records(at, 2, count, 0, what, &taken);
        if (!bytes) return nullptr;
        const uint16_t* values = (const uint16_t*)bytes;
        for (int32_t i = 0; i < count; i++) {
            const bool rising = i ? values[i] > values[i - 1] : values[i] == 0;
            if (!rising || (i == count - 1 && values[i] != 0xFFFF)) {
                check_failure(failure, size, "%s: value %d of the table at 0x%08X is %u, not %s", what, i, at, values[i],
                     i == 0 ? "0" : i == count - 1 ? "65535" : "above the one before");
                return nullptr;
            }
        }
        return values;
    }

    const uint8_t* records(uint32_t at, uint32_t bytes, int32_t count, uint32_t most, const char* what, int32_t* taken) {
        uint32_t n = count ? (uint32_t)count : std::min(most, room(at) / bytes);
        if (!n) {
            check_failure(failure, size, "%s: no whole record at 0x%08X", what, at);
            return nullptr;
        }
        if (!image.holds(at, n * bytes)) {
            check_failure(failure, size, "%s: the file ends within the %u record(s) at 0x%08X", what, n, at);
            return nullptr;
        }
        uint8_t* out = pool.take(n * bytes);
        if (!out) {
            failed(what);
            return nullptr;
        }
        memcpy(out, image.at(at), n * bytes);
        *taken = (int32_t)n;
        return out;
    }

    // The byte-pair lists a pointer table names: each list's start bounds the others, so their
    // starts are known before any table is sized.
    bool pair_list_starts(uint32_t at, const char* what, uint32_t* starts) {
        const uint32_t ptr = record_field_width(RECORD_POINTER, form);
        for (uint32_t k = 0; k < WSTAG_PAIR_LISTS_MOST; k++) {
            if (!image.holds(at + ptr * k, ptr))
                return check_failure(failure, size, "%s: the file ends within the %d pointers at 0x%08X", what,
                            (int)WSTAG_PAIR_LISTS_MOST, at);
            if (!pointer_in_image(at + ptr * k, form, &starts[k], sizeof(frame_list_pair)))
                return check_failure(failure, size, "%s: list %u at 0x%08X is not in the file", what, k, starts[k]);
            if (starts[k]) bounds.push_back(starts[k]);
        }
        return true;
    }

    // The layout of an item whose records begin with a list pointer; null for other forms.
    static const record_layout* list_record_layout(wstag_item_form f) {
        switch (f) {
        case WSTAG_ITEM_DEBRIS_KINDS: return &debris_layout;
        case WSTAG_ITEM_FLAME_RECORDS: return &flame_layout;
        case WSTAG_ITEM_LIST_POINTERS: return &list_pointer_layout;
        default: return nullptr;
        }
    }

    // The lists the `count` records at `at` point at, in record order: each record in the file and
    // its pointer a (non-null) address of the file. Each list bounds the tables.
    bool record_list_starts(uint32_t at, const record_layout& layout, int32_t count, const char* what,
                            std::vector<uint32_t>* lists) {
        const uint32_t stride = record_stride(layout, form);
        if (!image.holds(at, stride * (uint32_t)count))
            return check_failure(failure, size, "%s: the file ends within the %d record(s) at 0x%08X", what, (int)count, at);
        for (uint32_t k = 0; k < (uint32_t)count; k++) {
            uint32_t list = 0;
            if (!pointer_in_image(at + stride * k, form, &list, sizeof(frame_list_entry)) || !list)
                return check_failure(failure, size, "%s: record %u's list at 0x%08X is not in the file", what, k, list);
            lists->push_back(list);
            bounds.push_back(list);
        }
        return true;
    }

    // The looping lists of a list-record item, converted once each, in record order.
    bool record_list_entries(const std::vector<uint32_t>& lists, const char* what,
                             std::vector<const frame_list_entry*>* out) {
        std::map<uint32_t, const frame_list_entry*> converted;
        for (uint32_t list : lists) {
            if (!converted.count(list) && !(converted[list] = frame_list(list, true, what))) return false;
            out->push_back(converted[list]);
        }
        return true;
    }

    // Each list's pairs a walk from pair 0 reaches, by steps and jumps, within the pairs before the
    // next table (at most WSTAG_PAIRS_MOST): the list has no end mark, so what follows its last
    // reachable pair may be padding or another table. A jump must name a pair within that span.
    bool pair_lists(const uint32_t* starts, const char* what, wstag_tables& t) {
        for (uint32_t k = 0; k < WSTAG_PAIR_LISTS_MOST; k++) {
            t.pair_lists[k] = nullptr;
            t.pair_list_counts[k] = 0;
            if (!starts[k]) continue;
            const uint32_t span = std::min<uint32_t>(WSTAG_PAIRS_MOST, room(starts[k]) / sizeof(frame_list_pair));
            if (!span) return check_failure(failure, size, "%s: list %u at 0x%08X holds no pair", what, k, starts[k]);
            const auto pair = [&](uint32_t e) {
                const uint8_t* b = image.at(starts[k] + 2 * e);
                return frame_list_pair{b[0], b[1]};
            };
            uint32_t last = 0, left_to = 0;
            const std::vector<uint32_t> reached = pairs_reached(span, pair, &left_to);
            for (uint32_t e : reached) last = std::max(last, e);
            const frame_list_pair leaving = pair(reached.back());
            if (left_to >= span && leaving.duration == 0)
                return check_failure(failure, size, "%s: list %u's pair %u jumps to pair %u of its %u", what, k,
                            reached.back(), left_to, span);
            const uint32_t n = last + 1;
            auto* out = (frame_list_pair*)pool.take(n * (uint32_t)sizeof(frame_list_pair));
            if (!out) return failed(what);
            for (uint32_t e = 0; e < n; e++) out[e] = pair(e);
            t.pair_lists[k] = out;
            t.pair_list_counts[k] = (int32_t)n;
        }
        return true;
    }

    // Every texture the floor's quads of a record kind (2 and above; kinds 0 and 1 show their
    // channel's frame) and its sequences' reachable pairs name must be a record of the table.
    bool floor_textures_named(const wstag_tables& t) {
        if (!t.floor_textures) return true;
        for (int32_t q = 0; t.floor_quads && q < t.floor_quad_count; q++) {
            const int32_t kind = t.floor_quads[q].kind;
            if (kind < 0 || (kind >= WSTAG_FLOOR_CHANNEL_KINDS && kind >= t.floor_texture_count))
                return check_failure(failure, size, "floor_quads: quad %d's kind %d is not one of the %d textures", (int)q,
                            (int)kind, (int)t.floor_texture_count);
        }
        for (int32_t k = 0; k < WSTAG_PAIR_LISTS_MOST; k++) {
            const frame_list_pair* list = t.pair_lists[k];
            if (!list) continue;
            uint32_t left_to = 0;
            for (uint32_t e : pairs_reached((uint32_t)t.pair_list_counts[k], [&](uint32_t i) { return list[i]; },
                                            &left_to)) {
                const frame_list_pair& p = list[e];
                if (p.duration && p.frame >= t.floor_texture_count)
                    return check_failure(failure, size, "pair_lists: list %d's pair %u shows texture %d, not one of the %d",
                                (int)k, e, (int)p.frame, (int)t.floor_texture_count);
            }
        }
        return true;
    }

    // A sub-list animator's list at `at`: its sub-list pointers up to the null, at most
    // WSTAG_SUB_LISTS_MOST, each sub-list's steps up to the one marked last, at most
    // WSTAG_SUB_STEPS_MOST; a sub-list named twice is converted once.
    const wstag_sub_step* const* sub_lists(uint32_t at, const char* what) {
        const uint32_t ptr = record_field_width(RECORD_POINTER, form);
        std::vector<uint32_t> subs;
        for (;;) {
            const uint32_t entry = at + ptr * (uint32_t)subs.size();
            uint32_t address = 0;
            if (!image.holds(entry, ptr)) {
                check_failure(failure, size, "%s: the list at 0x%08X has no end (null) in the file", what, at);
                return nullptr;
            }
            if (!pointer_in_image(entry, form, &address, sizeof(wstag_sub_step))) {
                check_failure(failure, size, "%s: sub-list %zu at 0x%08X is not in the file", what, subs.size(), address);
                return nullptr;
            }
            if (!address) break;
            if (subs.size() == WSTAG_SUB_LISTS_MOST) {
                check_failure(failure, size, "%s: the list at 0x%08X has no end (null) within %d sub-lists", what, at,
                     (int)WSTAG_SUB_LISTS_MOST);
                return nullptr;
            }
            subs.push_back(address);
        }
        auto* out = (const wstag_sub_step**)pool.take(((uint32_t)subs.size() + 1) * (uint32_t)sizeof(void*));
        if (!out) {
            failed(what);
            return nullptr;
        }
        std::map<uint32_t, const wstag_sub_step*> converted;
        for (size_t k = 0; k < subs.size(); k++) {
            const uint32_t sub = subs[k];
            if (!converted.count(sub)) {
                uint32_t n = 0;
                for (; n < WSTAG_SUB_STEPS_MOST && image.holds(sub + 4 * n, 4) && !image.at(sub + 4 * n)[3]; n++) {}
                if (n == WSTAG_SUB_STEPS_MOST || !image.holds(sub + 4 * n, 4)) {
                    if (n == WSTAG_SUB_STEPS_MOST)
                        check_failure(failure, size, "%s: sub-list %zu at 0x%08X has no last step within %d steps", what, k,
                             sub, (int)WSTAG_SUB_STEPS_MOST);
                    else
                        check_failure(failure, size, "%s: sub-list %zu at 0x%08X has no last step in the file", what, k, sub);
                    return nullptr;
                }
                auto* steps = (wstag_sub_step*)pool.take(4 * (n + 1));
                if (!steps) {
                    failed(what);
                    return nullptr;
                }
                for (uint32_t s = 0; s <= n; s++) {
                    const uint8_t* b = image.at(sub + 4 * s);
                    steps[s] = {b[0], b[1], b[2], b[3]};
                }
                converted[sub] = steps;
            }
            out[k] = converted[sub];
        }
        out[subs.size()] = nullptr;
        return out;
    }

    // The gate-value exits' list at `at`: its variant records up to the null, at most
    // WSTAG_EXIT_VARIANTS_MOST, and the patch records their chains reach, each chain at most as
    // long as a map has objects (a chain that runs on is no chain of this data). In list order,
    // each record once.
    bool exit_records(uint32_t at, const char* what, std::vector<uint32_t>* variants, std::vector<uint32_t>* patches) {
        const uint32_t ptr = record_field_width(RECORD_POINTER, form);
        for (;;) {
            const uint32_t entry = at + ptr * (uint32_t)variants->size();
            uint32_t address = 0;
            if (!image.holds(entry, ptr))
                return check_failure(failure, size, "%s: the list at 0x%08X has no end (null) in the file", what, at);
            if (!pointer_in_image(entry, form, &address, VARIANT_FIRST + ptr))
                return check_failure(failure, size, "%s: variant %zu at 0x%08X is not in the file", what, variants->size(), address);
            if (!address) break;
            if (variants->size() == WSTAG_EXIT_VARIANTS_MOST)
                return check_failure(failure, size, "%s: the list at 0x%08X has no end (null) within %d variants", what, at,
                            (int)WSTAG_EXIT_VARIANTS_MOST);
            variants->push_back(address);
        }
        for (size_t k = 0; k < variants->size(); k++) {
            uint32_t p = 0, n = 0;
            if (!pointer_in_image((*variants)[k] + VARIANT_FIRST, form, &p, PATCH_NEXT + ptr))
                return check_failure(failure, size, "%s: variant %zu's first patch record at 0x%08X is not in the file", what, k, p);
            for (; p; n++) {
                if (n == OBJECTS_MOST)
                    return check_failure(failure, size, "%s: variant %zu's chain has no end (null) within %d records", what, k,
                                (int)OBJECTS_MOST);
                if (std::find(patches->begin(), patches->end(), p) == patches->end()) patches->push_back(p);
                const uint32_t record = p;
                if (!pointer_in_image(record + PATCH_NEXT, form, &p, PATCH_NEXT + ptr))
                    return check_failure(failure, size, "%s: the patch record after 0x%08X is not in the file", what, record);
            }
        }
        return true;
    }

    // A maze's variants (exit_records read them) against its keys: their number, each one's
    // values among the keys, every value A there, the (0, 0) variant last where the list has it
    // and patching as the first, every chain as long as the map has doors.
    bool variant_keys(const std::vector<uint32_t>& variants, const char* what) const {
        const wstag_gate_keys& k = *d.gate_keys;
        const std::vector<wstag_gate_key> keys(k.keys, k.keys + k.key_count);
        int32_t exact = 0, b_most = 0;
        for (const wstag_gate_key& key : keys) {
            exact += key.b_last;
            b_most = std::max<int32_t>(b_most, key.b_last);
        }
        const size_t keyed = (size_t)(k.variant_count ? k.variant_count : exact);
        if (variants.size() != keyed + k.zero_last)
            return check_failure(failure, size, "%s: %zu variants, not %zu", what, variants.size(), keyed + k.zero_last);
        const auto a_of = [&](size_t v) { return (int16_t)le16(image.at(variants[v])); };
        const auto b_of = [&](size_t v) { return (int16_t)le16(image.at(variants[v] + 2)); };
        // A chain's patch records (exit_records found its end).
        const auto chain = [&](size_t v) {
            std::vector<uint32_t> records;
            for (uint32_t p = le32(image.at(variants[v] + VARIANT_FIRST)); p; p = le32(image.at(p + PATCH_NEXT)))
                records.push_back(p);
            return records;
        };
        std::set<std::pair<int16_t, int16_t>> seen;
        bool b_most_seen = false;
        for (size_t v = 0; v < keyed; v++) {
            const int16_t a = a_of(v), b = b_of(v);
            const auto key = std::find_if(keys.begin(), keys.end(), [&](const wstag_gate_key& g) { return g.a == a; });
            if (key == keys.end() || b < 1 || b > key->b_last)
                return check_failure(failure, size, "%s: variant %zu is (%d, %d), no key of the map's doors", what, v, a, b);
            if (!seen.insert({a, b}).second && !k.variant_count)
                return check_failure(failure, size, "%s: variant %zu repeats (%d, %d)", what, v, a, b);
            b_most_seen = b_most_seen || b == b_most;
        }
        for (const wstag_gate_key& key : keys)
            if (std::none_of(seen.begin(), seen.end(), [&](const auto& ab) { return ab.first == key.a; }))
                return check_failure(failure, size, "%s: no variant for value A %d", what, key.a);
        if (!b_most_seen) return check_failure(failure, size, "%s: no variant has value B %d", what, (int)b_most);
        for (size_t v = 0; v < variants.size(); v++)
            if (const size_t n = chain(v).size(); n != (size_t)k.patch_records)
                return check_failure(failure, size, "%s: variant %zu (%d, %d) has %zu patch records, not %d", what, v,
                                     a_of(v), b_of(v), n, (int)k.patch_records);
        if (!k.zero_last) return true;
        const size_t last = variants.size() - 1;
        if (a_of(last) || b_of(last))
            return check_failure(failure, size, "%s: the last variant is (%d, %d), not (0, 0)", what, a_of(last), b_of(last));
        const std::vector<uint32_t> first = chain(0), zero = chain(last);
        for (size_t i = 0; i < first.size(); i++)
            if (memcmp(image.at(first[i]), image.at(zero[i]), PATCH_VALUES) != 0)
                return check_failure(failure, size, "%s: the (0, 0) variant's patch record %zu differs from the first variant's",
                                     what, i);
        return true;
    }

    // The list converted: variant pointers ended by null, the variants and their patch records.
    const wstag_exit_variant* const* exit_variants(uint32_t at, const char* what) {
        std::vector<uint32_t> variants, patches;
        if (!exit_records(at, what, &variants, &patches)) return nullptr;
        auto* list = (const wstag_exit_variant**)pool.take(((uint32_t)variants.size() + 1) * (uint32_t)sizeof(void*));
        auto* out = (wstag_exit_variant*)pool.take((uint32_t)(variants.size() * sizeof(wstag_exit_variant)));
        auto* records = (wstag_exit_patch*)pool.take((uint32_t)(patches.size() * sizeof(wstag_exit_patch)));
        if (!list || (!variants.empty() && !out) || (!patches.empty() && !records)) {
            failed(what);
            return nullptr;
        }
        auto converted = [&](uint32_t address) -> const wstag_exit_patch* {
            if (!address) return nullptr;
            return &records[std::find(patches.begin(), patches.end(), address) - patches.begin()];
        };
        for (size_t k = 0; k < patches.size(); k++) {
            const uint8_t* c = image.at(patches[k]);
            records[k] = {};
            for (uint32_t v = 0; v < 6; v++) records[k].v[v] = (int16_t)le16(c + 2 * v);
            records[k].next = converted(le32(c + PATCH_NEXT));
        }
        for (size_t k = 0; k < variants.size(); k++) {
            const uint8_t* c = image.at(variants[k]);
            out[k] = {(int16_t)le16(c), (int16_t)le16(c + 2), {}, converted(le32(c + VARIANT_FIRST))};
            list[k] = &out[k];
        }
        list[variants.size()] = nullptr;
        return list;
    }

    // A list-record item converted: its lists, then its records with them.
    bool list_records(const wstag_item& item, int32_t index, uint32_t at, const char* what, wstag_tables& t) {
        std::vector<const frame_list_entry*> lists;
        if (!record_list_entries(record_lists[index], what, &lists)) return false;
        const record_layout& layout = *list_record_layout(item.form);
        const uint32_t stride = record_stride(layout, form);
        const auto field = [&](int32_t k, uint32_t f) {
            return (int16_t)le16(image.at(at + stride * (uint32_t)k + record_offset(layout, form, f)));
        };
        const uint32_t n = (uint32_t)item.count;
        switch (item.form) {
        case WSTAG_ITEM_DEBRIS_KINDS: {
            auto* out = (wstag_debris_kind*)pool.take(n * (uint32_t)sizeof(wstag_debris_kind));
            if (!out) return failed(what);
            for (int32_t k = 0; k < item.count; k++)
                out[k] = {lists[(size_t)k], field(k, 1), field(k, 2), field(k, 3), field(k, 4), field(k, 5), field(k, 6),
                          {field(k, 7), field(k, 8)}};
            t.debris_kinds = out;
            t.debris_kind_count = item.count;
            break;
        }
        case WSTAG_ITEM_FLAME_RECORDS: {
            auto* out = (wstag_flame_record*)pool.take(n * (uint32_t)sizeof(wstag_flame_record));
            if (!out) return failed(what);
            for (int32_t k = 0; k < item.count; k++) out[k] = {lists[(size_t)k], field(k, 1), field(k, 2)};
            t.flame_records = out;
            t.flame_record_count = item.count;
            break;
        }
        default:
            for (int32_t k = 0; k < item.count; k++) t.frame_lists[item.slot + k] = lists[(size_t)k];
            break;
        }
        return true;
    }

    // The items' tables converted into the pool; the start point taken from stage_init's stores.
    bool items(const wstag_stage_code& code, wstag_tables& t) {
        for (int32_t i = 0; i < d.item_count; i++) {
            const wstag_item& item = d.items[i];
            const std::string what = item_name(item);
            const uint32_t at = item_tables[(size_t)i];
            switch (item.form) {
            case WSTAG_ITEM_START: {
                const struct {
                    const char* name;
                    uint32_t offset;
                    int32_t scale;
                } fields[] = {{"start_x", WSTAG_INFO_START_X, 256}, {"start_y", WSTAG_INFO_START_Y, 256}, {"start_dir", WSTAG_INFO_START_DIR, 1}};
                for (uint32_t k = 0; k < 3; k++) {
                    std::vector<const wstag_stage_store*> found = stores_at(code, fields[k].offset);
                    if (found.size() != 1 || !found[0]->known)
                        return check_failure(failure, size, "start: stage_init writes %s %zu time(s)%s, not once as a constant",
                                    fields[k].name, found.size(), found.size() == 1 ? ", no constant" : "");
                    const int32_t value = (int32_t)found[0]->value;
                    if (value % fields[k].scale)
                        return check_failure(failure, size, "start: stage_init writes %s %d, not a multiple of %d", fields[k].name,
                                    (int)value, (int)fields[k].scale);
                    t.start[k] = value / fields[k].scale;
                }
                t.start_known = true;
                break;
            }
            case WSTAG_ITEM_SPRITE_RECORDS: {
                const uint32_t bytes = (uint32_t)item.count * (uint32_t)sizeof(wstag_sprite_record);
                if (!image.holds(at, bytes))
                    return check_failure(failure, size, "%s: the file ends within the %d record(s) at 0x%08X", what.c_str(),
                                (int)item.count, at);
                auto* out = (wstag_sprite_record*)pool.take(bytes);
                if (!out) return failed(what.c_str());
                for (int32_t k = 0; k < item.count; k++) {
                    const uint8_t* c = image.at(at + (uint32_t)sizeof(wstag_sprite_record) * (uint32_t)k);
                    out[k] = {(int16_t)le16(c), (int16_t)le16(c + 2), (int32_t)le32(c + 4), (int32_t)le32(c + 8)};
                }
                t.sprite_records = out;
                t.sprite_record_count = item.count;
                break;
            }
            case WSTAG_ITEM_LOOPING_LIST:
            case WSTAG_ITEM_ONE_SHOT_LIST: {
                if (uint32_t palette = palettes[(size_t)i]) {
                    const frame_list_entry* cycle = wstag310_palette_list;
                    uint32_t n = 0;
                    while (cycle[n].frame != FRAME_LIST_END) n++;
                    bool same = image.holds(palette, 4 * (n + 1));
                    for (uint32_t k = 0; same && k <= n; k++)
                        same = (int16_t)le16(image.at(palette + 4 * k)) == cycle[k].frame &&
                               (int16_t)le16(image.at(palette + 4 * k + 2)) == cycle[k].duration;
                    if (!same)
                        return check_failure(failure, size, "%s: the sprite task's first table at 0x%08X is not its palette cycle",
                                    what.c_str(), palette);
                }
                const frame_list_entry* list = frame_list(at, item.form == WSTAG_ITEM_LOOPING_LIST, what.c_str());
                if (!list) return false;
                t.frame_lists[item.slot] = list;
                break;
            }
            case WSTAG_ITEM_FAR_SPRITES: {
                const uint32_t bytes = (uint32_t)item.count * (uint32_t)sizeof(wstag_far_sprite);
                if (!image.holds(at, bytes))
                    return check_failure(failure, size, "%s: the file ends within the %d entries at 0x%08X", what.c_str(),
                                (int)item.count, at);
                auto* out = (wstag_far_sprite*)pool.take(bytes);
                if (!out) return failed(what.c_str());
                for (int32_t k = 0; k < item.count; k++) {
                    const uint8_t* c = image.at(at + (uint32_t)sizeof(wstag_far_sprite) * (uint32_t)k);
                    out[k] = {(int32_t)le32(c), (int32_t)le32(c + 4)};
                }
                t.far_sprites = out;
                t.far_sprite_count = item.count;
                break;
            }
            case WSTAG_ITEM_SUB_LISTS:
                if (!(t.sub_lists[item.slot] = sub_lists(at, what.c_str()))) return false;
                break;
            case WSTAG_ITEM_EXIT_VARIANTS:
                if (!(t.exit_variants = exit_variants(at, what.c_str()))) return false;
                break;
            case WSTAG_ITEM_PLACED_RECORDS: {
                t.placed_records = (const wstag_placed_record*)records(at, sizeof(wstag_placed_record), item.count, 0,
                                                                       what.c_str(), &t.placed_record_count);
                if (!t.placed_records) return false;
                break;
            }
            case WSTAG_ITEM_FLOOR_QUADS: {
                t.floor_quads = (const wstag_floor_quad*)records(at, sizeof(wstag_floor_quad), item.count, 0,
                                                                 what.c_str(), &t.floor_quad_count);
                if (!t.floor_quads) return false;
                break;
            }
            case WSTAG_ITEM_FLOOR_TEXTURES: {
                t.floor_textures = (const wstag_floor_texture*)records(at, sizeof(wstag_floor_texture), 0,
                                                                       WSTAG_FLOOR_TEXTURES_MOST, what.c_str(),
                                                                       &t.floor_texture_count);
                if (!t.floor_textures) return false;
                break;
            }
            case WSTAG_ITEM_PAIR_LISTS:
                if (!pair_lists(pair_starts, what.c_str(), t)) return false;
                break;
            case WSTAG_ITEM_LOOP_TO_LIST:
                if (!(t.frame_lists[item.slot] = loop_to_list(at, what.c_str()))) return false;
                break;
            case WSTAG_ITEM_SCENE_IMAGES: {
                int32_t taken = 0;
                if (!(t.scene_images = records(at, 1, item.count, 0, what.c_str(), &taken))) return false;
                break;
            }
            case WSTAG_ITEM_DEBRIS_KINDS:
            case WSTAG_ITEM_FLAME_RECORDS:
            case WSTAG_ITEM_LIST_POINTERS:
                if (!list_records(item, i, at, what.c_str(), t)) return false;
                break;
            case WSTAG_ITEM_TANGENTS:
                if (!(t.tangents = tangents(at, item.count, what.c_str()))) return false;
                break;
            }
        }
        return floor_textures_named(t);
    }

    // The table of stage_init's field_find_entry call, or 0.
    static uint32_t lookup_table(const wstag_stage_code& code) {
        for (const wstag_field_call& c : code.calls)
            if (c.kind == WSTAG_CALL_FIND_ENTRY && c.first_known) return (uint32_t)c.a0;
        return 0;
    }

    // The first store of a pointer field, or 0.
    static uint32_t pointer(const wstag_stage_code& code, uint32_t offset, uint32_t alternative = 0) {
        std::vector<const wstag_stage_store*> found = stores_at(code, offset);
        return alternative < found.size() ? found[alternative]->value : 0;
    }

    bool convert(const wstag_stage_code& code) {
        wstag_tables& t = *d.data;
        memset(pool.pool, 0, WSTAG_POOL_BYTES);
        t.map_sprites = t.map_objects = t.encounter_areas = t.sprite_sheets = nullptr;
        t.sprite_sheet_records = 0;
        t.actors = nullptr;
        memset(t.encounter_choices, 0, sizeof t.encounter_choices);
        memset(t.encounter_records, 0, sizeof t.encounter_records);
        memset(t.start, 0, sizeof t.start);
        t.start_known = false;
        t.sprite_records = nullptr;
        t.sprite_record_count = 0;
        memset(t.frame_lists, 0, sizeof t.frame_lists);
        t.far_sprites = nullptr;
        t.far_sprite_count = 0;
        t.tangents = nullptr;
        memset(t.sub_lists, 0, sizeof t.sub_lists);
        t.placed_records = nullptr;
        t.placed_record_count = 0;
        t.floor_quads = nullptr;
        t.floor_quad_count = 0;
        t.floor_textures = nullptr;
        t.floor_texture_count = 0;
        memset(t.pair_lists, 0, sizeof t.pair_lists);
        memset(t.pair_list_counts, 0, sizeof t.pair_list_counts);
        memset(t.map_object_choices, 0, sizeof t.map_object_choices);
        memset(t.map_object_records, 0, sizeof t.map_object_records);
        t.exit_variants = nullptr;
        for (const auto& f : pointer_fields)
            for (const wstag_stage_store* s : stores_at(code, f.offset)) {
                // A looked-up record is the lookup's result; its table is the call's.
                if (f.offset == WSTAG_INFO_ENCOUNTERS && d.encounter_key) continue;
                const bool zero_part = f.offset == WSTAG_INFO_MAP_SPRITES && s->known && zero_filled(s->value, PIECE_BYTES);
                if (!s->known || !(image.holds(s->value, 1) || zero_part))
                    return check_failure(failure, size, "stage_init: %s is %s0x%08X, not an address in the file", f.name,
                                s->known ? "" : "no constant, ", s->value);
                bounds.push_back(s->value);
            }
        if (!measure_form(pointer(code, WSTAG_INFO_EVENTS), pointer(code, WSTAG_INFO_ACTORS))) return false;
        follow_bounds(pointer(code, WSTAG_INFO_EVENTS), pointer(code, WSTAG_INFO_ACTORS));
        const uint32_t lookup = lookup_table(code);
        if (d.encounter_key) {
            if (!image.holds(lookup, 1))
                return check_failure(failure, size, "stage_init: field_find_entry's table 0x%08X is not an address in the file",
                            lookup);
            bounds.push_back(lookup);
        }
        for (int32_t i = 0; i < d.item_count; i++) {
            const wstag_item& item = d.items[i];
            if (item.form == WSTAG_ITEM_PAIR_LISTS &&
                !pair_list_starts(item_tables[(size_t)i], item_name(item).c_str(), pair_starts))
                return false;
            if (const record_layout* layout = list_record_layout(item.form);
                layout && !record_list_starts(item_tables[(size_t)i], *layout, item.count, item_name(item).c_str(),
                                              &record_lists[i]))
                return false;
        }
        // The encounter tables first: the addresses they lead to bound the tables sized below.
        for (uint32_t i = 0; i < 3; i++)
            if (uint32_t at = d.encounter_key ? (i ? 0 : lookup) : pointer(code, WSTAG_INFO_ENCOUNTERS, i);
                at && !encounter_table(at, i, t))
                return false;
        t.encounter_areas = t.encounter_choices[0];
        if (uint32_t at = pointer(code, WSTAG_INFO_MAP_SPRITES); at && !pieces(at, t)) return false;
        for (uint32_t i = 0; i < 2; i++)
            if (uint32_t at = pointer(code, WSTAG_INFO_MAP_OBJECTS, i)) {
                if (!(t.map_object_choices[i] = objects(at, &t.map_object_records[i]))) return false;
            }
        t.map_objects = t.map_object_choices[0];
        int32_t highest_sheet = -1;
        if (uint32_t at = pointer(code, WSTAG_INFO_ACTORS); at && !actors(at, t, &highest_sheet)) return false;
        if (uint32_t at = pointer(code, WSTAG_INFO_SPRITE_SHEETS); at && !sheets(at, t, highest_sheet)) return false;
        if (uint32_t at = pointer(code, WSTAG_INFO_EVENTS); at && !events(at, t)) return false;
        return true;
    }
};

struct unusable_mark {
    char name[12];
    char why[240];      // "NAME is unusable: what failed": entering its map ends the game with it
    const char* reason; // what failed, within why
    host_fn entry[2]; // the map table's entry, which ends the game with why
    overlay_desc* overlay; // its function table before the mark, restored when the mark is cleared
    const host_fn* functions;
    uint64_t function_count;
};
unusable_mark unusable_marks[WSTAG_UNUSABLE_MOST];
uint32_t unusable_marks_used;

void mark_unusable(const wstag_desc& d, uint32_t entry, const char* why) {
    if (unusable_marks_used == WSTAG_UNUSABLE_MOST) port_fatal("wstag: more than %u unusable overlays", (unsigned)WSTAG_UNUSABLE_MOST);
    unusable_mark& m = unusable_marks[unusable_marks_used++];
    snprintf(m.name, sizeof m.name, "%s", d.name);
    int named = snprintf(m.why, sizeof m.why, "%s is unusable: ", d.name);
    snprintf(m.why + named, sizeof m.why - (size_t)named, "%s", why);
    m.reason = m.why + named;
    if (port_trace) port_log("game data: %s", m.why);
    m.overlay = overlay_named(d.name);
    if (overlay_desc* o = m.overlay) {
        m.functions = o->functions;
        m.function_count = o->function_count;
        m.entry[0] = {entry, (void (*)())stage_entry};
        m.entry[1] = {0, nullptr};
        o->functions = m.entry;
        o->function_count = 1;
    }
}

// One line for all the overlays left unusable, of the total tried: how many and the first few
// by name. What failed for each is in --print-game-data's report, and in a line of its own with
// --trace.
void log_unusable(uint32_t tried) {
    if (!unusable_marks_used) return;
    std::string names;
    for (uint32_t i = 0; i < unusable_marks_used && i < WSTAG_UNUSABLE_NAMED; i++)
        names += std::string(i ? ", " : "") + unusable_marks[i].name;
    if (unusable_marks_used > WSTAG_UNUSABLE_NAMED)
        names += " and " + std::to_string(unusable_marks_used - WSTAG_UNUSABLE_NAMED) + " more";
    port_log("game data: %u of %u stage overlays are unusable: %s (entering one of their maps stops the game; "
             "--print-game-data or --trace tells what failed)",
             unusable_marks_used, tried, names.c_str());
}

bool in_overlays(uint64_t address) { return address >= WSTAG_SLOT_ADDRESS && address < CONSOLE_RAM_END; }

} // namespace

bool wstag_stage_code_read(const uint8_t* bytes, uint32_t size, uint32_t gp, uint32_t entry,
                           const wstag_field_tables& tables, wstag_stage_code* out, char* failure,
                           size_t failure_size) {
    *out = {};
    slot_image image{bytes, size};
    if (!tables.map_funcs || !tables.lookup_funcs)
        return check_failure(failure, failure_size, "stage_init: the field's function tables were not found, so its calls "
                                           "cannot be told apart");
    if (!image.holds(entry, 4))
        return check_failure(failure, failure_size, "stage_entry: 0x%08X is not in the file (0x%08X..0x%08X)", entry,
                    (uint32_t)WSTAG_SLOT_ADDRESS, (uint32_t)WSTAG_SLOT_ADDRESS + size);
    code_follow_result r;
    if (!follow(image, gp, entry, &r)) return check_failure(failure, failure_size, "stage_entry: %s", r.failure);
    for (const code_call& c : r.calls) {
        uint32_t target = c.target;
        if (!target && c.slot && image.holds(c.slot, 4)) target = le32(image.at(c.slot));
        if (target && image.holds(target, 4)) {
            if (out->stage_init && out->stage_init != target)
                return check_failure(failure, failure_size, "stage_entry: it calls 0x%08X and 0x%08X of its own, not one init",
                            out->stage_init, target);
            out->stage_init = target;
        } else if ((c.args_known & 1) && image.holds(c.args[0], 4) && !out->stage_task) {
            out->stage_task = c.args[0];
        }
    }
    if (!out->stage_init)
        return check_failure(failure, failure_size, "stage_entry: it calls no routine of the overlay (its stage_init)");
    return wstag_init_code_read(slot_code(image, gp), out->stage_init, tables, out, failure, failure_size);
}

bool wstag_init_code_read(const boot_executable& code, uint32_t init, const wstag_field_tables& tables,
                          wstag_stage_code* out, char* failure, size_t failure_size) {
    code_follow_result r;
    if (!code_follow(code, init, &r))
        return check_failure(failure, failure_size, "stage_init at 0x%08X: %s", init, r.failure);
    for (const code_table_ref& ref : r.refs)
        if (ref.store && !ref.stride && ref.address >= WSTAG_STAGE_INFO_ADDRESS &&
            ref.address < WSTAG_STAGE_INFO_ADDRESS + WSTAG_STAGE_INFO_BYTES)
            out->stores.push_back({ref.address - WSTAG_STAGE_INFO_ADDRESS, ref.access, ref.stored, ref.stored_known,
                                   ref.stored_from});
    // A call through a table's slot, or straight to the function the slot holds (the field's own
    // code may call its functions directly).
    auto calls = [&](const code_call& c, uint32_t table, uint32_t offset) {
        if (!table) return false; // not found: no call can be told
        const uint32_t slot = table + offset;
        if (c.slot == slot) return true;
        const uint8_t* word = c.target && !c.slot ? boot_executable_at(code, slot, 4) : nullptr;
        return word && le32(word) == c.target;
    };
    for (const code_call& c : r.calls) {
        wstag_field_call call{};
        if (calls(c, tables.map_funcs, SLOT_SET_MAP_DATA)) {
            call = {WSTAG_CALL_SET_MAP_DATA, (int32_t)c.args[0], (int32_t)c.args[1], (c.args_known & 3) == 3};
        } else if (calls(c, tables.map_funcs, SLOT_MAP_IS_NEW)) {
            call = {WSTAG_CALL_MAP_IS_NEW, (int32_t)c.args[0], 0, (c.args_known & 1) == 1};
        } else if (calls(c, tables.lookup_funcs, SLOT_FIND_ENTRY)) {
            call = {WSTAG_CALL_FIND_ENTRY, (int32_t)c.args[0], (int32_t)c.args[1], (c.args_known & 3) == 3,
                    (c.args_known & 1) == 1};
        } else {
            continue;
        }
        out->calls.push_back(call);
    }
    return true;
}

bool wstag_stage_code_check(const wstag_desc& d, const wstag_stage_code& code, char* failure, size_t size) {
    char what[200];
    const wstag_init& in = d.init;
    const struct {
        const char* name;
        uint32_t offset;
        int32_t value;
    } scalars[] = {
        {"tiles_file", WSTAG_INFO_TILES_FILE, in.tiles_file},   {"sprites_entry", WSTAG_INFO_SPRITES_ENTRY, in.sprites_entry},
        {"texture_file", WSTAG_INFO_TEXTURE_FILE, in.texture_file}, {"start_x", WSTAG_INFO_START_X, in.start_x * 256},
        {"start_y", WSTAG_INFO_START_Y, in.start_y * 256},      {"start_dir", WSTAG_INFO_START_DIR, in.start_dir},
    };
    // An overlay whose start point is an item of its data takes it from these stores instead.
    const bool start_taken = wstag_item_of(&d, WSTAG_ITEM_START) != nullptr;
    for (const auto& s : scalars)
        if (!(start_taken && (s.offset == WSTAG_INFO_START_X || s.offset == WSTAG_INFO_START_Y || s.offset == WSTAG_INFO_START_DIR)) &&
            !check_scalar(code, s.name, s.offset, &s.value, 1, what, sizeof what))
            return check_failure(failure, size, "stage_init: %s", what);
    // The tint is one word or four bytes.
    uint8_t tint[4] = {};
    std::vector<const wstag_stage_store*> word = stores_at(code, WSTAG_INFO_TINT);
    for (uint32_t b = 0; b < 4; b++) {
        std::vector<const wstag_stage_store*> one = stores_at(code, WSTAG_INFO_TINT + b, 1);
        if (!one.empty()) tint[b] = (uint8_t)one[0]->value;
        else if (!word.empty()) tint[b] = (uint8_t)(word[0]->value >> (8 * b));
    }
    if (memcmp(tint, in.tint, sizeof tint))
        return check_failure(failure, size, "stage_init: tint is %u, %u, %u, %u, not %u, %u, %u, %u", tint[0], tint[1], tint[2],
                    tint[3], in.tint[0], in.tint[1], in.tint[2], in.tint[3]);
    bool second = in.choice.kind == WSTAG_CHOICE_SOUND_IN_MODES || in.choice.kind == WSTAG_CHOICE_SOUND_UNLESS_FLAG;
    const int32_t banks[2] = {in.sound_bank, in.choice.sound_bank}, music[2] = {in.music, in.choice.music};
    if (!check_scalar(code, "sound_bank", WSTAG_INFO_SOUND_BANK, banks, second ? 2 : 1, what, sizeof what) ||
        (!d.music_pick_count && !check_scalar(code, "music", WSTAG_INFO_MUSIC, music, second ? 2 : 1, what, sizeof what)))
        return check_failure(failure, size, "stage_init: %s", what);
    // Music chosen by game_mode: each constant store is the base or the base with a listed mode's bits.
    for (const wstag_stage_store* s : d.music_pick_count ? stores_at(code, WSTAG_INFO_MUSIC) : std::vector<const wstag_stage_store*>{}) {
        bool listed = !s->known || (int32_t)s->value == in.music;
        for (int32_t i = 0; i < d.music_pick_count && !listed; i++)
            listed = (int32_t)s->value == (in.music | d.music_picks[i].value);
        if (!listed) return check_failure(failure, size, "stage_init: music is 0x%X, not one chosen by game_mode", s->value);
    }
    for (const auto& f : pointer_fields) {
        size_t found = stores_at(code, f.offset).size();
        if (found != pointer_count(d, f.offset))
            return check_failure(failure, size, "stage_init: %s is set %zu time(s), not %u", f.name, found,
                        pointer_count(d, f.offset));
    }
    // An encounter record looked up: field_find_entry with the table as a constant, before the slots.
    if (d.encounter_key && (in.tables & WSTAG_HAS_ENCOUNTERS)) {
        const auto lookup = std::find_if(code.calls.begin(), code.calls.end(),
                                         [](const wstag_field_call& c) { return c.kind == WSTAG_CALL_FIND_ENTRY; });
        if (lookup == code.calls.end() || !lookup->first_known)
            return check_failure(failure, size, "stage_init: field_find_entry is not called with a constant table");
        if (std::any_of(code.calls.begin(), lookup, [](const wstag_field_call& c) { return c.kind != WSTAG_CALL_FIND_ENTRY; }))
            return check_failure(failure, size, "stage_init: field_find_entry is called after the map-data slots");
    }
    uint32_t slot = 0;
    bool is_new = false;
    for (const wstag_field_call& c : code.calls) {
        if (c.kind == WSTAG_CALL_MAP_IS_NEW) {
            is_new = c.known && c.a0 == 0;
            continue;
        }
        if (c.kind != WSTAG_CALL_SET_MAP_DATA) continue;
        // An overlay's own init sets its further slots after field_map_is_new.
        if (is_new && d.init_more) continue;
        is_new = false;
        const wstag_slot* want = slot < WSTAG_SLOTS_MOST && in.slots[slot].slot >= 0 ? &in.slots[slot] : nullptr;
        if (!c.known) return check_failure(failure, size, "stage_init: field_set_map_data call %u has no constant slot or entry", slot);
        if (!want)
            return check_failure(failure, size, "stage_init: field_set_map_data call %u sets slot %d to 0x%X, beyond the %u listed",
                        slot, (int)c.a0, (uint32_t)c.a1, slot);
        if (c.a0 != want->slot || c.a1 != want->entry)
            return check_failure(failure, size, "stage_init: field_set_map_data call %u sets slot %d to 0x%X, not slot %d to 0x%X",
                        slot, (int)c.a0, (uint32_t)c.a1, (int)want->slot, (uint32_t)want->entry);
        slot++;
    }
    if (slot < WSTAG_SLOTS_MOST && in.slots[slot].slot >= 0)
        return check_failure(failure, size, "stage_init: slot %d is not set (field_set_map_data is called %u time(s))",
                    (int)in.slots[slot].slot, slot);
    if (!is_new) return check_failure(failure, size, "stage_init: field_map_is_new(0) is not called after the map-data slots");
    return true;
}

bool wstag_import_overlay(const wstag_desc& d, const uint8_t* image, uint32_t size, uint32_t gp, uint32_t entry,
                          char* failure, size_t failure_size) {
    wstag_stage_code code;
    if (!wstag_stage_code_read(image, size, gp, entry, wstag_field_table_addresses, &code, failure, failure_size) ||
        !wstag_stage_code_check(d, code, failure, failure_size))
        return false;
    // The pointers into the pool are kept in the overlay's tables record: one record serves one
    // overlay.
    if (auto it = imported_tables.find(d.data); it != imported_tables.end() && it->second.overlay != d.name)
        return check_failure(failure, failure_size, "tables: %s's tables record holds %s's imported tables", d.name,
                    it->second.overlay.c_str());
    imported_tables.erase(d.data);
    const pool_writer pool{wstag_live_pool, WSTAG_POOL_BYTES, "the overlay's tables do not fit the stage slot's pool"};
    overlay_import o{d, {image, size}, pool, failure, failure_size, {}, RECORD_PACKED, {}, {}, gp, {}, {}};
    o.role("stage_entry", entry);
    o.role("stage_init", code.stage_init);
    if (code.stage_task) o.role("stage_task", code.stage_task);
    // The script objects the overlay implements keep their routines at the field table's addresses.
    for (const field_script_object& s : field_script_objects) {
        if (!s.id) break;
        const struct {
            const char* kind;
            uint64_t address;
        } routines[] = {{"constructor", s.constructor}, {"command", s.handler}};
        for (const auto& r : routines) {
            char role[ROLE_BYTES];
            snprintf(role, sizeof role, "object %d %s", (int)s.id, r.kind);
            if (in_overlays(r.address) && wstag_routine_of(&d, role)) o.role(role, (uint32_t)r.address);
        }
    }
    o.bounds = o.addresses; // code ends the table before it
    if (!o.locate_items() || !o.convert(code) || !o.items(code, *d.data)) return false;
    if (!o.roles_check()) return false;
    imported_tables[d.data] = {d.name, std::vector<uint8_t>(wstag_live_pool, wstag_live_pool + o.pool.used)};
    std::vector<wstag_role_address> pairs;
    imported_stage report{d.name, {}};
    for (size_t i = 0; i < o.roles.size(); i++) {
        pairs.push_back({o.roles[i].c_str(), o.addresses[i]});
        report.roles.push_back({o.roles[i], o.addresses[i]});
    }
    wstag_bind(d.name, pairs.data(), (int32_t)pairs.size());
    imported_stages.push_back(std::move(report));
    return true;
}

bool wstag_map_tables_import(const uint8_t* bytes, uint32_t base, uint32_t size, const wstag_map_table_addresses& at,
                             uint8_t* pool, uint32_t pool_bytes, wstag_map_tables* out, char* failure,
                             size_t failure_size) {
    static const wstag_desc no_overlay{};
    *out = {};
    memset(pool, 0, pool_bytes);
    const pool_writer writer{pool, pool_bytes, "the tables do not fit their pool"};
    overlay_import o{no_overlay, {bytes, size, base}, writer, failure, failure_size, {}, RECORD_PACKED, {}, {}, 0, {}, {}};
    o.sheets_by_room = false;
    const struct {
        const char* name;
        uint32_t address;
    } fields[] = {{"map_sprites", at.map_sprites}, {"map_objects", at.map_objects}, {"actors", at.actors},
                  {"sprite_sheets", at.sprite_sheets}};
    for (const auto& f : fields) {
        if (!f.address) continue;
        if (!o.image.holds(f.address, 1))
            return check_failure(failure, failure_size, "%s: 0x%08X is not an address in the file", f.name, f.address);
        o.bounds.push_back(f.address);
    }
    if (!o.measure_form(0, at.actors)) return false;
    o.follow_bounds(0, at.actors);
    wstag_tables t{};
    int32_t highest_sheet = -1;
    if (at.map_sprites && !o.pieces(at.map_sprites, t)) return false;
    if (at.map_objects && !(t.map_objects = o.objects(at.map_objects, &t.map_object_records[0]))) return false;
    if (at.actors && !o.actors(at.actors, t, &highest_sheet)) return false;
    if (at.sprite_sheets && !o.sheets(at.sprite_sheets, t, highest_sheet)) return false;
    *out = {(uint8_t*)t.map_sprites, t.map_objects, t.map_object_records[0], t.actors, t.sprite_sheets,
            t.sprite_sheet_records, o.pool.used};
    return true;
}

void wstag_import_all(uint32_t gp, const uint8_t* (*image_of)(uint32_t file_id, uint32_t* size)) {
    wstag_unusable_clear();
    std::set<const wstag_desc*> done;
    const struct {
        const field_map_record* rows;
        uint32_t count;
    } tables[] = {{field_map_table, FIELD_MAP_RECORDS}, {field_map_table_45, FIELD_MAP_RECORDS_45}};
    for (const auto& table : tables)
        for (uint32_t i = 0; i < table.count && table.rows[i].map; i++) {
            const field_map_record& row = table.rows[i];
            if (!in_overlays(row.entry)) continue; // the field's own stage
            const wstag_desc* d = nullptr;
            for (uint32_t o = 0; o < game_overlay_count && !d; o++)
                if (game_overlays[o].tier == 2 && game_overlays[o].file_id == (uint32_t)row.file)
                    d = wstag_desc_named(game_overlays[o].name);
            if (!d || !done.insert(d).second) continue;
            char failure[200];
            uint32_t size = 0;
            const uint8_t* image = image_of((uint32_t)row.file, &size);
            if (!image) snprintf(failure, sizeof failure, "file: file %d was not read from the disc", (int)row.file);
            if (!image || !wstag_import_overlay(*d, image, size, gp, (uint32_t)row.entry, failure, sizeof failure))
                mark_unusable(*d, (uint32_t)row.entry, failure);
        }
    log_unusable((uint32_t)done.size());
    // Every script-object routine that the table puts in the overlays' slot must be some overlay's:
    // one line counts those that are not, naming the first few; --trace names each.
    std::vector<std::string> missing;
    for (const field_script_object& s : field_script_objects) {
        if (!s.id) break;
        const struct {
            const char* kind;
            uint64_t address;
        } routines[] = {{"constructor", s.constructor}, {"command", s.handler}};
        for (const auto& r : routines) {
            if (!in_overlays(r.address)) continue;
            char role[ROLE_BYTES];
            snprintf(role, sizeof role, "object %d %s", (int)s.id, r.kind);
            bool implemented = false;
            for (int32_t i = 0; i < wstag_desc_total() && !implemented; i++)
                implemented = wstag_routine_of(&wstag_desc_at(i), role) != nullptr;
            if (implemented) continue;
            char named[ROLE_BYTES + 16];
            snprintf(named, sizeof named, "object %d's %s at 0x%08X", (int)s.id, r.kind, (uint32_t)r.address);
            missing.push_back(named);
            if (port_trace)
                port_log("game data: script object %d: its %s at 0x%08X is no stage script's routine", (int)s.id, r.kind,
                         (uint32_t)r.address);
        }
    }
    if (missing.empty()) return;
    std::string names;
    for (size_t i = 0; i < missing.size() && i < WSTAG_UNUSABLE_NAMED; i++) names += (i ? ", " : "") + missing[i];
    if (missing.size() > WSTAG_UNUSABLE_NAMED)
        names += " and " + std::to_string(missing.size() - WSTAG_UNUSABLE_NAMED) + " more";
    port_log("game data: %zu script-object routines in the stage slot are no stage script's routine: %s (--trace "
             "names each)",
             missing.size(), names.c_str());
}

void wstag_tables_enter(const wstag_desc& d) {
    field_counted_sheets = {};
    memset(wstag_live_pool, 0, WSTAG_POOL_BYTES);
    auto it = imported_tables.find(d.data);
    if (it != imported_tables.end()) memcpy(wstag_live_pool, it->second.pool.data(), it->second.pool.size());
    // field_find_entry reads each encounter table no further than its records (the import's
    // count, or the one the data gives). A table the init looks its record up in is always
    // bounded: without a count it holds no record to find.
    memset(field_entry_tables, 0, sizeof field_entry_tables);
    for (uint32_t i = 0; i < 3; i++)
        if (it != imported_tables.end() || d.data->encounter_records[i] || d.encounter_key)
            field_entry_tables[i] = {d.data->encounter_choices[i], d.data->encounter_records[i]};
    // The map objects read no index past an imported table's records (another table follows).
    memset(field_object_tables, 0, sizeof field_object_tables);
    if (it != imported_tables.end())
        for (uint32_t i = 0; i < MAP_OBJECT_TABLES; i++)
            field_object_tables[i] = {d.data->map_object_choices[i], d.data->map_object_records[i]};
}

uint32_t wstag_unusable_count() { return unusable_marks_used; }

const char* wstag_unusable_name(uint32_t i) { return i < unusable_marks_used ? unusable_marks[i].name : nullptr; }

const char* wstag_unusable_reason(uint32_t i) { return i < unusable_marks_used ? unusable_marks[i].reason : nullptr; }

uint32_t wstag_stages_usable() { return (uint32_t)imported_stages.size(); }

void wstag_check_usable(const char* name) {
    for (uint32_t i = 0; i < unusable_marks_used; i++)
        if (!strcmp(unusable_marks[i].name, name)) port_fatal("game data: %s", unusable_marks[i].why);
}

void wstag_stages_write(FILE* out) {
    for (size_t i = 0; i < imported_stages.size(); i++) {
        fprintf(out, "%s\n    {\"name\": ", i ? "," : "");
        port_json_write_string(out, imported_stages[i].overlay.c_str());
        fprintf(out, ", \"roles\": {");
        for (size_t k = 0; k < imported_stages[i].roles.size(); k++) {
            fprintf(out, "%s", k ? ", " : "");
            port_json_write_string(out, imported_stages[i].roles[k].first.c_str());
            fprintf(out, ": \"0x%08X\"", imported_stages[i].roles[k].second);
        }
        fprintf(out, "}}");
    }
    if (!imported_stages.empty()) fprintf(out, "\n  ");
}

void wstag_unusable_clear() {
    imported_tables.clear();
    imported_stages.clear();
    while (unusable_marks_used) {
        const unusable_mark& m = unusable_marks[--unusable_marks_used];
        if (m.overlay) {
            m.overlay->functions = m.functions;
            m.overlay->function_count = m.function_count;
        }
    }
}

void wstag_conditions_named(bool named[FLAGS_CONDITIONS]) {
    auto tests = [&](const wstag_test* list) {
        for (int32_t k = 0; k < WSTAG_TESTS_MOST; k++)
            if (list[k].kind == WSTAG_TEST_FLAG_SET || list[k].kind == WSTAG_TEST_FLAG_CLEAR)
                condition_named((uint32_t)list[k].a, named);
    };
    auto picks = [&](const wstag_pick* list, int32_t count) {
        for (int32_t k = 0; k < count; k++) tests(list[k].tests);
    };
    for (int32_t i = 0; i < wstag_desc_total(); i++) {
        const wstag_desc& d = wstag_desc_at(i);
        for (int32_t r = 0; r < d.rule_count; r++) {
            tests(d.rules[r].guard);
            for (int32_t b = 0; b < d.rules[r].branch_count; b++) tests(d.rules[r].branches[b].tests);
        }
        picks(d.encounter_picks, d.encounter_pick_count);
        picks(d.map_object_picks, d.map_object_pick_count);
        picks(d.music_picks, d.music_pick_count);
        if (d.init.choice.kind == WSTAG_CHOICE_SOUND_UNLESS_FLAG) condition_named((uint32_t)d.init.choice.flag, named);
    }
    for (int32_t n = 0; n < wstag_event_total(); n++) {
        const wstag_event& e = wstag_event_at(n);
        for (int32_t k = 0; k < WSTAG_FLAGS_MOST && e.flags_set[k]; k++) condition_named(e.flags_set[k], named);
        for (int32_t k = 0; k < WSTAG_FLAGS_MOST && e.flags_clear[k]; k++) condition_named(e.flags_clear[k], named);
    }
}
