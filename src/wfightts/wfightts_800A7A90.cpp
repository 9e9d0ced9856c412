// The battle viewer's pages. Each lists what can be tried for the party (right column) and the
// enemy (left column); the cursor moves with the pad, CIRCLE hands the entry under it back to
// the main task and CROSS ends the page with nothing. The cursors are kept in the overlay's
// zero-filled data, so a page reopens where it was left. Rows show the viewer's own labels:
// species names from the battle's species name file on page 1, numbers elsewhere.
#include "src/wfightts/wfightts_800A7A90.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightts/wfightts_800A67B8.h"

namespace {

enum : int32_t {
    PARTY = 0,
    ENEMY = 1,
    COLUMN_X_PARTY = 180,
    COLUMN_X_ENEMY = 20,
    ROW_Y = 40,
    ROW_STEP = 12,
    GLYPH_SET = 1,
    BLINK_BIT = 8, // of gfx_clock: the cursor row is hidden while it is set
    BIG_STEP = 10,
    PARTY_ENTRIES = 55, // of file 460's index: party entries 0 to 54, the enemy's 55 to 247
    FIGHTER_ENTRIES = 248,
    CAMERA_PARTY_VIEWS = 12,
    CAMERA_ENEMY_VIEWS = 3,
    ARENA_FIRST = 1,
    ARENA_LAST = 55,
    SEQUENCE_WORDS = 62,
    SCRIPT_WORDS = 19,
    RECORD_SEQUENCES = 4, // the byte of a fighter record's sequence-table entry id
};

// Where a page's cursor stands, kept between its visits.
struct page_cursor {
    int32_t column;
    int32_t row[2];
    int32_t first[2];
    int32_t species[2]; // pages 4 and 5: the side's species the rows were listed for
};

GAME_BSS(wfightts) page_cursor page_cursors[VIEWER_PAGES];

int32_t side_of(int32_t column) { return column == PARTY ? BATTLE_SIDE_PARTY : BATTLE_SIDE_ENEMY; }

page_cursor& cursor_of(const wfightts_page_record* p) { return page_cursors[p->page - 1]; }

message_window* window(wfightts_page_record* p, int32_t column, int32_t r) {
    return (message_window*)task_places(&p->task)[column == PARTY ? r : p->windows[PARTY] + r];
}

void add(wfightts_page_record* p, int32_t column, int32_t value) {
    if (p->counts[column] < VIEWER_LIST_MAX) p->values[column][p->counts[column]++] = (int16_t)value;
}

void add_range(wfightts_page_record* p, int32_t column, int32_t first, int32_t last) {
    for (int32_t v = first; v <= last; v++) add(p, column, v);
}

// The species of file 460's index positions first to last - 1, up to the index's end; a
// position whose record lies outside the file is left out (with the loader's log line).
void add_entries(wfightts_page_record* p, int32_t column, int32_t first, int32_t last) {
    int32_t end = std::min(last, battle_fighter_positions());
    for (int32_t n = first; n < end; n++)
        if (battle_fighter_funcs.battle_setup_load(n)) add(p, column, battle_fighter_cache.id);
}

// The numbers k + base of the non-zero words k (0 to limit - 1) of an entry's offset table,
// bounded as the battle bounds the table when it plays an entry.
void add_table_members(wfightts_page_record* p, int32_t column, const uint8_t* table, int32_t limit, int32_t base) {
    uint32_t words = battle_offset_table_bytes(table, battle_entry_bytes(table)) / 4;
    for (int32_t k = 0; k < limit && (uint32_t)k < words; k++)
        if (le32(table + 4 * k) != 0) add(p, column, k + base);
}

// The entry that a word of the species' file-460 record names; null for none.
const uint8_t* species_entry(int32_t species, int32_t word) {
    if (species == 0) return nullptr;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(species);
    if (!record) return nullptr;
    uint32_t id = le32(record + word);
    return id ? cdload_module.cdload_get_entry((int32_t)id) : nullptr;
}

void fill_species(wfightts_page_record* p) {
    add_entries(p, PARTY, 0, PARTY_ENTRIES);
    add_entries(p, ENEMY, PARTY_ENTRIES, FIGHTER_ENTRIES);
}

void fill_views(wfightts_page_record* p) {
    add_range(p, PARTY, 0, CAMERA_PARTY_VIEWS - 1);
    add_range(p, ENEMY, 0, CAMERA_ENEMY_VIEWS - 1);
}

void fill_arenas(wfightts_page_record* p) { add_range(p, PARTY, ARENA_FIRST, ARENA_LAST); }

void fill_motions(wfightts_page_record* p) {
    for (int32_t c = PARTY; c <= ENEMY; c++)
        add_table_members(p, c, species_entry(battle_scene_value(side_of(c)), RECORD_SEQUENCES), SEQUENCE_WORDS, 1);
}

void fill_scripts(wfightts_page_record* p) {
    for (int32_t c = PARTY; c <= ENEMY; c++)
        add_table_members(p, c, species_entry(battle_scene_value(side_of(c)), BATTLE_ANIM_SET_WORD), SCRIPT_WORDS, 0);
}

struct page_row {
    task_main_fn main;
    void (*fill)(wfightts_page_record* p);
    int32_t windows[2];
    bool per_species; // the cursor of a side starts again when its species has changed
};

const page_row page_rows[VIEWER_PAGES] = {
    {wfightts_800A7A90, fill_species, {VIEWER_ROWS, VIEWER_ROWS}, false},
    {wfightts_800A8018, fill_views, {CAMERA_PARTY_VIEWS, CAMERA_ENEMY_VIEWS}, false},
    {wfightts_800A8484, fill_arenas, {VIEWER_ROWS, 0}, false},
    {wfightts_800A8798, fill_motions, {VIEWER_ROWS, VIEWER_ROWS}, true},
    {wfightts_800A8D34, fill_scripts, {VIEWER_ROWS, VIEWER_ROWS}, true},
};

void label(wfightts_page_record* p, message_window* w, int32_t value) {
    if (p->page == 1) {
        const uint8_t* species = records_get_vexling_func(value);
        const uint8_t* names = species ? battle_menu_file(BATTLE_CAPTION_SPECIES_NAMES) : nullptr;
        if (names) {
            w->message_set_entry(w, names, species[SPECIES_NAME_TEXT]);
            return;
        }
    }
    w->message_set_number(w, 0, value);
}

// Keeps the cursor row within the list and the visible rows around it.
void clamp(wfightts_page_record* p, int32_t column) {
    page_cursor& c = cursor_of(p);
    int32_t count = p->counts[column];
    int32_t& row = c.row[column];
    int32_t& first = c.first[column];
    if (row > count - 1) row = count - 1;
    if (row < 0) row = 0;
    if (first > row) first = row;
    if (row >= first + p->windows[column]) first = row - p->windows[column] + 1;
    if (first < 0) first = 0;
}

// Labels the rows when the list has scrolled; the cursor row blinks in the active column.
void show(wfightts_page_record* p) {
    page_cursor& c = cursor_of(p);
    bool blink_off = (gfx_module.gfx_clock() & BLINK_BIT) != 0;
    for (int32_t column = PARTY; column <= ENEMY; column++) {
        bool relabel = p->shown_first[column] != c.first[column];
        p->shown_first[column] = c.first[column];
        for (int32_t r = 0; r < p->windows[column]; r++) {
            message_window* w = window(p, column, r);
            int32_t index = c.first[column] + r;
            bool present = index < p->counts[column];
            if (present && relabel) label(p, w, p->values[column][index]);
            bool cursor_row = column == c.column && index == c.row[column];
            w->message_set_visible(w, present && !(cursor_row && blink_off));
        }
    }
}

void answer(wfightts_page_record* p, int32_t kind, int32_t value) {
    page_cursor& c = cursor_of(p);
    p->main->kind = kind;
    p->main->side = side_of(c.column);
    p->main->value = value;
    p->task.set_state(&p->task, TASK_STATE_END);
}

void page_main(task_object* task) {
    if (task->state != 1) return;
    auto* p = (wfightts_page_record*)task;
    page_cursor& c = cursor_of(p);
    uint16_t pressed = pad_state.pad_pressed(0);
    uint16_t moved = pressed | pad_state.pad_repeat(0);
    if (pressed & PAD_CIRCLE && p->counts[c.column] > 0) {
        answer(p, p->page, p->values[c.column][c.row[c.column]]);
        return;
    }
    if (pressed & PAD_CROSS) {
        answer(p, VIEWER_NO_ANSWER, VIEWER_NO_ANSWER);
        return;
    }
    if (pressed & PAD_RIGHT) c.column = PARTY;
    if (pressed & PAD_LEFT && p->windows[ENEMY] > 0) c.column = ENEMY;
    int32_t step = pad_state.pad_held(0) & PAD_SQUARE ? BIG_STEP : 1;
    if (moved & PAD_UP) c.row[c.column] -= step;
    if (moved & PAD_DOWN) c.row[c.column] += step;
    clamp(p, c.column);
    show(p);
}

// Page n (1 to 5) of a main task, its lists filled and its windows open.
task_object* page_new(int32_t n, wfightts_main_record* main) {
    const page_row& row = page_rows[n - 1];
    int32_t places = row.windows[PARTY] + row.windows[ENEMY];
    task_object* task = task_create(row.main, (int32_t)sizeof(wfightts_page_record), places * (int32_t)TASK_PLACE_SIZE);
    auto* p = (wfightts_page_record*)task;
    p->main = main;
    p->page = n;
    page_cursor& c = cursor_of(p);
    for (int32_t column = PARTY; column <= ENEMY; column++) {
        p->counts[column] = 0;
        p->windows[column] = row.windows[column];
        p->shown_first[column] = -1;
        int32_t species = battle_scene_value(side_of(column));
        if (row.per_species && c.species[column] != species) {
            c.species[column] = species;
            c.row[column] = c.first[column] = 0;
        }
    }
    if (row.windows[ENEMY] == 0) c.column = PARTY;
    row.fill(p);
    for (int32_t column = PARTY; column <= ENEMY; column++) {
        int32_t x = column == PARTY ? COLUMN_X_PARTY : COLUMN_X_ENEMY;
        for (int32_t r = 0; r < p->windows[column]; r++) {
            message_window* w = message_open(VIEWER_PAGE_LAYER, GLYPH_SET, x, ROW_Y + ROW_STEP * r);
            task_places(task)[column == PARTY ? r : p->windows[PARTY] + r] = &w->task;
        }
        clamp(p, column);
    }
    show(p);
    task->next_state(task);
    return task;
}

} // namespace

task_object* wfightts_800A7FCC(wfightts_main_record* main) { return page_new(1, main); }
void wfightts_800A7A90(task_object* task, void*) { page_main(task); }
task_object* wfightts_800A8438(wfightts_main_record* main) { return page_new(2, main); }
void wfightts_800A8018(task_object* task, void*) { page_main(task); }
task_object* wfightts_800A8760(wfightts_main_record* main) { return page_new(3, main); }
void wfightts_800A8484(task_object* task, void*) { page_main(task); }
task_object* wfightts_800A8CE8(wfightts_main_record* main) { return page_new(4, main); }
void wfightts_800A8798(task_object* task, void*) { page_main(task); }
task_object* wfightts_800A931C(wfightts_main_record* main) { return page_new(5, main); }
void wfightts_800A8D34(task_object* task, void*) { page_main(task); }
