// The field's import items, their checks and what they convert.
#include "src/fieldstg/field_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "port/code_tables.h"
#include "port/game_locate.h"
#include "port/record_convert.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/field_transitions.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80091800.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/main/cdload.h"
#include "src/main/import_checks.h"
#include "src/main/records.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_registry.h"

namespace {

enum : uint32_t {
    TIER2_SLOT_SIZE = ARENA_HEAP - ARENA_TIER2_SLOT, // the stage slot, as far as the heap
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
    // The title card's task (its bars and, through the map's lookup, its captions) and the battle
    // transition (its cell moves), where the executable and the field call them.
    FIELD_TRANSITION_TASK_CODE = 0x80098080,
    FIELD_BATTLE_TRANSITION_CODE = 0x80098180,
    TITLE_COLOUR_BITS = 0xFFFFFF,
    // The battle transition's cells as the console keeps them (an x and a y word each) and its
    // moves (a pointer to the coordinate, the way, the limit).
    BATTLE_CELL_BYTES = 8,
    BATTLE_MOVE_BYTES = 12,
    BATTLE_CELL_ROWS = 6,
};
enum : int32_t {
    // The title card's geometry: bars lie on the screen or beside it.
    TITLE_NEAREST = -320,
    TITLE_FARTHEST = 640,
    FIELD_MAPS_FIRST = 0x200,
    FIELD_MAPS_LAST = 0x2FF,
    BATTLE_SCREEN_WIDTH = 320, // the farthest a move's limit lies
};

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
    field_builtin_data.map_object_records = 0;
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
    field_builtin_data.map_object_records = tables.map_object_records;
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

// The optional tables: each marked when its item is taken; one left unmarked is logged after the
// items with what the field goes without (its table keeps its empty power-on values).
enum optional_table : uint32_t { OPTIONAL_GATE, OPTIONAL_ARRIVAL, OPTIONAL_BARS, OPTIONAL_CAPTIONS, OPTIONAL_GAUGE };
struct {
    const char* item;
    const char* without;
    bool taken;
} optional_tables[] = {
    {"gate_effect_lists", "the gate effect shows nothing", false},
    {"arrival_effect_lists", "the arrival effect shows nothing", false},
    {"field_title_bars", "the title card draws no bars", false},
    {"field_title_captions", "no map shows its name when it opens", false},
    {"field_gauge_rows", "the gauge game starts no battle", false},
};

template <optional_table Table>
bool optional_taken(const boot_executable&, const uint8_t*, uint32_t, uint32_t, char*, size_t) {
    optional_tables[Table].taken = true;
    return true;
}

// --- the map tiles' prefetch tables --------------------------------------------------------

// Per facing a record number below FIELD_TILE_NEIGHBOURHOODS and two flag bits; not every facing
// reading record 0 unmirrored.
bool tile_facings_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                        size_t failure_size) {
    bool any = false;
    for (uint32_t f = 0; f < FIELD_TILE_FACINGS; f++) {
        const uint8_t record = bytes[2 * f], flags = bytes[2 * f + 1];
        if (record >= FIELD_TILE_NEIGHBOURHOODS || flags >= FIELD_TILE_VARIANTS) {
            snprintf(failure, failure_size, "facing %u reads record %u with flags 0x%02X, not one of %d with two bits",
                     f, record, flags, (int)FIELD_TILE_NEIGHBOURHOODS);
            return false;
        }
        any |= record || flags;
    }
    if (!any) snprintf(failure, failure_size, "every facing reads record 0 unmirrored");
    return any;
}

// Each record gives each grid cell a place of the wanted list (below 30) or none (255), no place
// twice; some record wants a block, and each quadrant's of every record a facing reads (the
// facings are taken first) wants one: the prefetch around the camera reads no other.
bool tile_neighbourhoods_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                               size_t failure_size) {
    bool any = false;
    for (const field_tile_facing& f : field_tile_facings)
        for (uint32_t q = 0; q < FIELD_TILE_QUADRANTS; q++) {
            const uint8_t* places = bytes + (f.record * FIELD_TILE_QUADRANTS + q) * FIELD_TILE_WANTED;
            if (std::all_of(places, places + FIELD_TILE_WANTED, [](uint8_t p) { return p == FIELD_TILE_NONE; }))
                return check_failure(failure, failure_size, "record %u, which a facing reads, wants no block in quadrant %u",
                                     f.record, q);
        }
    for (uint32_t r = 0; r < FIELD_TILE_NEIGHBOURHOODS * FIELD_TILE_QUADRANTS; r++) {
        uint32_t seen = 0;
        for (uint32_t cell = 0; cell < FIELD_TILE_WANTED; cell++) {
            const uint8_t place = bytes[r * FIELD_TILE_WANTED + cell];
            if (place == FIELD_TILE_NONE) continue;
            if (place >= FIELD_TILE_WANTED || (seen >> place & 1)) {
                snprintf(failure, failure_size, "record %u, quadrant %u, cell %u: place %u is %s", r / FIELD_TILE_QUADRANTS,
                         r % FIELD_TILE_QUADRANTS, cell, place,
                         place >= FIELD_TILE_WANTED ? "no place of the wanted list" : "given twice");
                return false;
            }
            seen |= 1u << place;
            any = true;
        }
    }
    if (!any) snprintf(failure, failure_size, "no record wants a block");
    return any;
}

// Each quadrant's and variant's grid holds the camera's block: its first block lies 0 to 5
// columns left of it and 0 to 4 rows above; not every grid starting at the camera's block.
bool tile_grid_origin_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                            size_t failure_size) {
    for (uint32_t k = 0; k < size / 2; k++) {
        const int8_t x = (int8_t)bytes[2 * k], y = (int8_t)bytes[2 * k + 1];
        if (x > 0 || x <= -FIELD_TILE_GRID_COLUMNS || y > 0 || y <= -FIELD_TILE_GRID_ROWS) {
            snprintf(failure, failure_size, "quadrant %u, variant %u: the grid from (%d, %d) leaves out the camera's block",
                     k / FIELD_TILE_VARIANTS, k % FIELD_TILE_VARIANTS, x, y);
            return false;
        }
    }
    if (all_zero(bytes, size)) snprintf(failure, failure_size, "every grid starts at the camera's block");
    return !all_zero(bytes, size);
}

// --- the gate-exit effects ----------------------------------------------------------------------

// Every list of lists_per_kind lists a kind ends (255) within its records, or with restart loops
// back to a record before its -1; every other id is a sprite of the bank or nothing (300), every
// duration at least 0.
bool effect_lists_check(const uint8_t* bytes, uint32_t lists, bool restart, char* failure, size_t failure_size) {
    for (uint32_t l = 0; l < lists; l++) {
        const uint8_t* list = bytes + l * FIELD_EFFECT_FRAMES * sizeof(field_effect_frame);
        bool ended = false;
        for (uint32_t n = 0; n < FIELD_EFFECT_FRAMES && !ended; n++) {
            const int16_t id = (int16_t)le16(list + 4 * n), duration = (int16_t)le16(list + 4 * n + 2);
            if (id == FIELD_EFFECT_END || (restart && id == FIELD_EFFECT_RESTART && duration >= 0 && (uint32_t)duration < n)) {
                ended = true;
            } else if (id < 0 || (id >= FIELD_EFFECT_END && id != FIELD_EFFECT_NOTHING) || duration < 0) {
                snprintf(failure, failure_size, "list %u, record %u: (%d, %d) is no sprite and time", l, n, id, duration);
                return false;
            }
        }
        if (!ended) {
            snprintf(failure, failure_size, "list %u has no end (255%s) within %d records", l,
                     restart ? " or a restart" : "", (int)FIELD_EFFECT_FRAMES);
            return false;
        }
    }
    return true;
}

bool gate_effect_lists_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                             size_t failure_size) {
    return effect_lists_check(bytes, FIELD_EFFECT_KINDS * GATE_EFFECT_CHANNELS, false, failure, failure_size);
}

bool arrival_effect_lists_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                                size_t failure_size) {
    return effect_lists_check(bytes, FIELD_EFFECT_KINDS * ARRIVAL_EFFECT_CHANNELS, true, failure, failure_size);
}

// --- the title card -----------------------------------------------------------------------------

bool in_title_range(int32_t v) { return v >= TITLE_NEAREST && v <= TITLE_FARTHEST; }

// Each bar active or not, on or beside the screen, of an RGB colour, at rest or moving its
// edges toward targets there at a speed; some bar is drawn.
bool title_bars_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                      size_t failure_size) {
    bool drawn = false;
    for (uint32_t n = 0; n < FIELD_TITLE_BARS; n++) {
        field_title_bar b;
        memcpy(&b, bytes + n * sizeof b, sizeof b);
        const bool moving = b.mode == 1 || b.mode == 2;
        const bool ok = (b.active == 0 || b.active == 1) && in_title_range(b.x) && in_title_range(b.y) && b.w >= 0 &&
                        b.h >= 0 && b.w <= TITLE_FARTHEST && b.h <= TITLE_FARTHEST &&
                        !(b.colour & ~(uint32_t)TITLE_COLOUR_BITS) && (moving || b.mode == 0) &&
                        (!moving || (in_title_range(b.near_target) && in_title_range(b.far_target) && b.speed > 0 &&
                                     b.speed <= TITLE_FARTHEST));
        if (!ok) {
            snprintf(failure, failure_size, "bar %u (active %d, %d, %d, %d x %d, colour 0x%08X, mode %d, targets %d, %d, "
                     "speed %d) is no bar of the screen", n, b.active, b.x, b.y, b.w, b.h, b.colour, b.mode,
                     b.near_target, b.far_target, b.speed);
            return false;
        }
        drawn |= (b.w > 0 && b.h > 0) || moving;
    }
    if (!drawn) snprintf(failure, failure_size, "no bar is ever drawn");
    return drawn;
}

// Records of field maps up to the end (map 0) within the room, each map once, at least one.
uint32_t caption_records(const uint8_t* bytes, uint32_t size, char* failure, size_t failure_size) {
    for (uint32_t n = 0; n < size / sizeof(field_title_caption); n++) {
        const int16_t map = (int16_t)le16(bytes + 4 * n + 2);
        if (map == 0) {
            if (!n) snprintf(failure, failure_size, "the table ends at once");
            return n;
        }
        if (map < FIELD_MAPS_FIRST || map > FIELD_MAPS_LAST) {
            snprintf(failure, failure_size, "record %u names map 0x%X, no field map", n, (uint16_t)map);
            return 0;
        }
        for (uint32_t k = 0; k < n; k++)
            if ((int16_t)le16(bytes + 4 * k + 2) == map) {
                snprintf(failure, failure_size, "records %u and %u both name map 0x%X", k, n, map);
                return 0;
            }
    }
    snprintf(failure, failure_size, "no end (map 0) within %u records", size / (uint32_t)sizeof(field_title_caption));
    return 0;
}

bool title_captions_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                          size_t failure_size) {
    return caption_records(bytes, size, failure, failure_size) > 0;
}

// The records and their end; what follows the end in the room is other data.
bool title_captions_convert(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure,
                            size_t failure_size) {
    const uint32_t records = caption_records(bytes, size, failure, failure_size);
    memset(field_title_captions, 0, sizeof field_title_captions);
    memcpy(field_title_captions, bytes, records * sizeof(field_title_caption));
    optional_tables[OPTIONAL_CAPTIONS].taken = true;
    return true;
}

// --- the gauge game -----------------------------------------------------------------------------

// Rows 0 to 7 each with a result somewhere, row 8 all 0.
bool gauge_rows_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                      size_t failure_size) {
    for (uint32_t row = 0; row < FIELD_GAUGE_ROWS; row++) {
        const bool empty = all_zero(bytes + row * FIELD_GAUGE_ROW_BYTES, FIELD_GAUGE_ROW_BYTES);
        if (empty == (row == FIELD_GAUGE_EMPTY_ROW)) continue;
        snprintf(failure, failure_size, empty ? "row %u gives nothing" : "row %u is not all 0", row);
        return false;
    }
    return true;
}

// --- the battle transition's moves, compiled in ---------------------------------------------------

// The move records: 29 of them each moving a cell's x or y word one way, all words within the
// cells, every limit on the screen, then the end (way 0).
bool battle_moves_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char* failure,
                        size_t failure_size) {
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (uint32_t n = 0; n < FIELD_BATTLE_MOVES; n++) {
        const uint8_t* m = bytes + n * BATTLE_MOVE_BYTES;
        const uint32_t word = le32(m);
        const int32_t way = (int32_t)le32(m + 4), limit = (int32_t)le32(m + 8);
        const bool last = n + 1 == FIELD_BATTLE_MOVES;
        if (last ? way != 0 : (way != 1 && way != -1) || (word & 3) || limit < 0 || limit > BATTLE_SCREEN_WIDTH) {
            snprintf(failure, failure_size, "move %u (0x%08X, way %d, limit %d) is %s", n, word, way, limit,
                     last ? "not the end (way 0)" : "no move of a cell");
            return false;
        }
        if (last) break;
        lowest = std::min(lowest, word);
        highest = std::max(highest, word);
    }
    if (highest - lowest >= (uint32_t)FIELD_BATTLE_CELLS * BATTLE_CELL_BYTES) {
        snprintf(failure, failure_size, "the moved words 0x%08X..0x%08X lie farther apart than the %d cells", lowest,
                 highest, (int)FIELD_BATTLE_CELLS);
        return false;
    }
    return true;
}

// The disc's moves, as cells (the cells' first word where its first move's cell has it here), only
// compared.
bool battle_moves_compare(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t, char*, size_t) {
    const field_battle_move& first = field_battle_moves[0];
    const uint32_t cells = le32(bytes) - BATTLE_CELL_BYTES * (uint32_t)(first.column * BATTLE_CELL_ROWS + first.row) -
                           4 * (uint32_t)first.axis;
    for (uint32_t n = 0; n < FIELD_BATTLE_MOVES; n++) {
        const uint8_t* m = bytes + n * BATTLE_MOVE_BYTES;
        const field_battle_move& here = field_battle_moves[n];
        const uint32_t at = le32(m) - cells;
        const int32_t way = (int32_t)le32(m + 4), limit = (int32_t)le32(m + 8);
        const uint32_t cell = at / BATTLE_CELL_BYTES;
        const bool same = way == here.direction &&
                          (way == 0 || (at < (uint32_t)FIELD_BATTLE_CELLS * BATTLE_CELL_BYTES &&
                                        (int32_t)(cell / BATTLE_CELL_ROWS) == here.column &&
                                        (int32_t)(cell % BATTLE_CELL_ROWS) == here.row &&
                                        (int32_t)(at % BATTLE_CELL_BYTES / 4) == here.axis && limit == here.limit));
        if (!same)
            port_log("game data: field_battle_moves: move %u is cell (%u, %u) %c, way %d, limit %d on the disc, cell "
                     "(%d, %d) %c, way %d, limit %d here: the game keeps its own",
                     n, cell / BATTLE_CELL_ROWS, cell % BATTLE_CELL_ROWS, at % BATTLE_CELL_BYTES / 4 ? 'y' : 'x', way,
                     limit, here.column, here.row, here.axis ? 'y' : 'x', here.direction, here.limit);
    }
    return true;
}

} // namespace

// The field's tables in FIELDSTG's image, after the overlays' files.
const game_data_item field_import_items[] = {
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
    // field_battle_start requests its battle through field_battle, which reads the table (its
    // settings copied a word at a time, through constants of their own).
    {.name = "field_battles", .owner = "fieldstg", .locator = GAME_DATA_CODE_RECORDS_IN_EXECUTABLE,
     .address = FIELD_BATTLE_START_SLOT, .count = FIELD_BATTLES, .required = true, .code_access = 4,
     .code_stride = record_stride(field_battle_layout, RECORD_PACKED), .code_depth = 2,
     .code_layout = &field_battle_layout, .within = "field_funcs", .in_overlay = "FIELDSTG",
     .convert = field_battles_convert},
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
    // The tiles task's prefetch reads the facing's record number and flags, the record's places
    // and the grid's first block; no table of the field names that code, so the candidates are
    // every place FIELDSTG's code reads bytes from.
    {.name = "field_tile_facings", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof field_tile_facings, .count = FIELD_TILE_FACINGS, .destination = field_tile_facings,
     .required = true, .code_access = 1, .code_stride = sizeof(field_tile_facing), .code_whole_image = true,
     .in_overlay = "FIELDSTG", .check = tile_facings_check},
    {.name = "field_tile_neighbourhoods", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof field_tile_neighbourhoods, .count = FIELD_TILE_NEIGHBOURHOODS * FIELD_TILE_QUADRANTS,
     .destination = field_tile_neighbourhoods, .required = true, .code_access = 1, .code_stride = FIELD_TILE_WANTED,
     .code_whole_image = true, .in_overlay = "FIELDSTG", .check = tile_neighbourhoods_check},
    {.name = "field_tile_grid_origin", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof field_tile_grid_origin, .count = FIELD_TILE_QUADRANTS * FIELD_TILE_VARIANTS,
     .destination = field_tile_grid_origin, .required = true, .code_access = 1, .code_stride = 2,
     .code_whole_image = true, .in_overlay = "FIELDSTG", .check = tile_grid_origin_check},
    // The gate effect's and the arrival effect's constructors start their channels on their kind's
    // lists; the field's code names neither.
    {.name = "gate_effect_lists", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof gate_effect_lists, .count = FIELD_EFFECT_KINDS * GATE_EFFECT_CHANNELS,
     .destination = gate_effect_lists, .code_stride = sizeof(field_effect_frame), .code_whole_image = true,
     .in_overlay = "FIELDSTG", .check = gate_effect_lists_check, .convert = optional_taken<OPTIONAL_GATE>},
    {.name = "arrival_effect_lists", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof arrival_effect_lists, .count = FIELD_EFFECT_KINDS * ARRIVAL_EFFECT_CHANNELS,
     .destination = arrival_effect_lists, .code_stride = sizeof(field_effect_frame), .code_whole_image = true,
     .in_overlay = "FIELDSTG", .check = arrival_effect_lists_check, .convert = optional_taken<OPTIONAL_ARRIVAL>},
    // The title card's task copies the bars and looks the current map up among the captions.
    {.name = "field_title_bars", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_TRANSITION_TASK_CODE, .size = sizeof field_title_bars, .count = FIELD_TITLE_BARS,
     .destination = field_title_bars, .code_stride = sizeof(field_title_bar), .code_at_function = true,
     .code_depth = 3, .in_overlay = "FIELDSTG", .check = title_bars_check, .convert = optional_taken<OPTIONAL_BARS>},
    {.name = "field_title_captions", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_TRANSITION_TASK_CODE, .size = sizeof field_title_captions, .count = FIELD_TITLE_CAPTIONS,
     .code_stride = sizeof(field_title_caption), .code_at_function = true, .code_depth = 3, .code_room = true,
     .in_overlay = "FIELDSTG", .check = title_captions_check, .convert = title_captions_convert},
    // The gauge game draws its result row; the field's code names it nowhere else.
    {.name = "field_gauge_rows", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .size = sizeof field_gauge_rows, .count = FIELD_GAUGE_ROWS, .destination = field_gauge_rows,
     .code_stride = FIELD_GAUGE_ROW_BYTES, .code_whole_image = true, .in_overlay = "FIELDSTG",
     .check = gauge_rows_check, .convert = optional_taken<OPTIONAL_GAUGE>},
    // Given, only compared: the battle transition's cell moves.
    {.name = "field_battle_moves", .owner = "fieldstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIELD_BATTLE_TRANSITION_CODE, .size = (uint32_t)FIELD_BATTLE_MOVES * BATTLE_MOVE_BYTES,
     .count = FIELD_BATTLE_MOVES, .code_stride = BATTLE_MOVE_BYTES, .code_at_function = true, .code_depth = 2,
     .in_overlay = "FIELDSTG", .check = battle_moves_check, .convert = battle_moves_compare},
};
const uint32_t field_import_item_count = sizeof field_import_items / sizeof field_import_items[0];


void field_import_begin() {
    field_series_fill();
    // A new import: a previous disc's built-in entry would find table 4 in this disc's field.
    field_builtin_entry_address = 0;
    field_funcs_forget();
    for (auto& t : optional_tables) t.taken = false;
}

void field_import_end() {
    for (const auto& t : optional_tables)
        if (!t.taken) port_log("game data: %s was not taken from the disc: %s", t.item, t.without);
}

void field_conditions_named(bool named[FLAGS_CONDITIONS]) {
    for (uint32_t k = 0; k < FIELD_BUILTIN_SCENES; k++) {
        condition_named(field_builtin_scenes[k].clear_flag, named);
        condition_named(field_builtin_scenes[k].set_flag, named);
        condition_named(field_scene_flags[k], named);
    }
}
