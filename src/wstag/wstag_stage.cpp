// The stage-script framework: the entry, init, stage task and completion handlers that run
// every map's script from its descriptor.
#include "src/wstag/wstag.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/main/task.h"
#include "src/wstag/wstag_import.h"

namespace {

enum : int32_t {
    HANDLERS_MOST = 1024, // events of all overlays together
    // An event's text file number sits above these 16 bits and its entry number below them, so
    // file 2 with entry 7 packs to 0x20007.
    TEXT_FILE_SHIFT = 16,
};

// A completion handler takes nothing, so each event of each overlay has a native function of its
// own, which finds the event's descriptor by its number among the groups' events.
template <size_t N> void handler() { wstag_event_done(wstag_event_at((int32_t)N)); }

// The pack expands to 0, 1, 2 and so on, so slot n of the array holds handler<n>.
// wstag_event_handler relies on that match between slot and event number.
template <size_t... N> constexpr auto handler_table(std::index_sequence<N...>) {
    return std::array<wstag_handler_fn, sizeof...(N)>{handler<N>...};
}

constexpr auto handlers = handler_table(std::make_index_sequence<HANDLERS_MOST>());

// The missing lists named last, so an animator that asks every frame logs each one once; kept
// with the field's variables, so each load of the field names them again.
enum : int32_t { MISSING_LISTS_MOST = 16 };
// The pair is the key. Lists and tables share it, because wstag_table_present notes its table
// numbers here too, so a table number equal to a list number would silence the other's message.
struct missing_list {
    const wstag_desc* overlay;
    int32_t n;
};
GAME_BSS(fieldstg) missing_list missing_lists[MISSING_LISTS_MOST];
GAME_BSS(fieldstg) int32_t missing_next;

// Whether list or table n of the overlay is newly found missing (then noted).
bool newly_missing(const wstag_desc* d, int32_t n) {
    for (const missing_list& m : missing_lists)
        if (m.overlay == d && m.n == n) return false;
    missing_lists[missing_next] = {d, n};
    // The slots are used as a ring. A seventeenth different miss overwrites the first, which is
    // then logged again if it is asked for once more.
    missing_next = (missing_next + 1) % MISSING_LISTS_MOST;
    return true;
}

void log_missing_list(const wstag_desc* d, int32_t n) {
    if (newly_missing(d, n)) port_log("wstag: %s has no frame list %d: it is treated as ended", d->name, (int)n);
}

// Both ends of the mode range count, so a = 10 and b = 20 hold in modes 10 and 20 as well as
// between them.
bool test_holds(const wstag_test& test) {
    switch (test.kind) {
    case WSTAG_TEST_MODE: return gamestate_data.game_mode >= test.a && gamestate_data.game_mode <= test.b;
    case WSTAG_TEST_FLAG_SET: return gamestate_flags.gamestate_flag_test(test.a, 1) != 0;
    case WSTAG_TEST_FLAG_CLEAR: return gamestate_flags.gamestate_flag_test(test.a, 0) != 0;
    case WSTAG_TEST_NONE: break;
    }
    // WSTAG_TEST_NONE or a kind not listed above sets no condition, so it counts as holding.
    return true;
}

bool in_range(int32_t value, const int32_t* range) { return value >= range[0] && value <= range[1]; }

// Runs after stage_init has stored the default sound bank and music. When the second pair applies
// it replaces both values whole, including bits that a music pick had added.
void apply_choice(const wstag_desc& d) {
    const wstag_choice& c = d.init.choice;
    int32_t mode = gamestate_data.game_mode;
    bool second = false;
    switch (c.kind) {
    case WSTAG_CHOICE_NONE: return;
    case WSTAG_CHOICE_SOUND_IN_MODES: second = in_range(mode, c.ranges[0]) || in_range(mode, c.ranges[1]); break;
    case WSTAG_CHOICE_SOUND_UNLESS_FLAG:
        // The defaults stay in just one case: the mode equals c.mode and the flag is set. With
        // another mode, or with the flag clear, the second pair is used.
        second = !(mode == c.mode && gamestate_flags.gamestate_flag_test(c.flag, 1));
        break;
    }
    if (!second) return;
    field_stage_info.sound_bank = c.sound_bank;
    field_stage_info.music = c.music;
}

} // namespace

// Searches the groups in order and returns the first exact name match, or null. The result points
// into the group's own table, so the caller does not own it.
const wstag_desc* wstag_desc_named(const char* name) {
    for (int32_t g = 0; g < wstag_group_count; g++)
        for (int32_t i = 0; i < wstag_groups[g]->desc_count; i++)
            if (strcmp(wstag_groups[g]->descs[i].name, name) == 0) return &wstag_groups[g]->descs[i];
    return nullptr;
}

overlay_desc* wstag_overlay(const wstag_desc* d) { return overlay_named(d->name); }

const wstag_desc* wstag_current() {
    const overlay_desc* o = overlay_current(2);
    const wstag_desc* d = o ? wstag_desc_named(o->name) : nullptr;
    // Callers use the result without a null check, so a missing overlay or script has to stop
    // here.
    if (!d) port_fatal("wstag: the current tier-2 overlay %s has no stage script", o ? o->name : "(none)");
    return d;
}

const wstag_item* wstag_item_of(const wstag_desc* d, wstag_item_form form) {
    for (int32_t i = 0; i < d->item_count; i++)
        if (d->items[i].form == form) return &d->items[i];
    return nullptr;
}

// Null means that no entry has the role; the caller decides whether that matters.
// wstag_build_events, for one, tries the field routines next and stops if they lack it too.
void (*wstag_routine_of(const wstag_desc* d, const char* role))() {
    for (int32_t i = 0; i < d->routine_count; i++)
        if (strcmp(d->routines[i].role, role) == 0) return d->routines[i].function;
    return nullptr;
}

void (*wstag_field_routine_of(const wstag_desc* d, const char* role))() {
    for (int32_t i = 0; i < d->field_routine_count; i++)
        if (strcmp(d->field_routines[i].role, role) == 0) return d->field_routines[i].function;
    return nullptr;
}

// The first pick whose tests hold wins, so order matters. A pick without tests holds at once and
// hides the picks after it.
int32_t wstag_pick_value(const wstag_pick* picks, int32_t count, int32_t fallback) {
    for (int32_t i = 0; i < count; i++)
        if (wstag_tests_hold(picks[i].tests)) return picks[i].value;
    return fallback;
}

const frame_list_entry* wstag_list_of(int32_t n) {
    const wstag_desc* d = wstag_current();
    // The range is checked before indexing, so a number outside the table gives the same null and
    // the same message as an empty slot.
    const frame_list_entry* list = n >= 0 && n < WSTAG_FRAME_LISTS_MOST ? d->data->frame_lists[n] : nullptr;
    if (!list) log_missing_list(d, n);
    return list;
}

bool wstag_table_present(int32_t n, const void* table, const char* what) {
    const wstag_desc* d = wstag_current();
    if (!table && newly_missing(d, n)) port_log("wstag: %s has no %s: it is treated as empty", d->name, what);
    // The answer is the same on each call; newly_missing limits the message, not the result.
    return table != nullptr;
}

// The tests are joined by "and", and the list ends at the first WSTAG_TEST_NONE, so a test placed
// after a gap is not looked at. An empty list holds.
bool wstag_tests_hold(const wstag_test* tests) {
    for (int32_t i = 0; i < WSTAG_TESTS_MOST && tests[i].kind != WSTAG_TEST_NONE; i++)
        if (!test_holds(tests[i])) return false;
    return true;
}

task_object* stage_entry(task_object* parent) {
    const wstag_desc* d = wstag_current();
    wstag_check_usable(d->name);
    // stage_init below reads d->data, so the tables are entered before it runs.
    wstag_tables_enter(*d);
    // The work area is sized for d->places child places. A place number used by a rule or by
    // first-frame work has to stay below that count.
    int32_t work = d->places * (int32_t)TASK_PLACE_SIZE;
    task_object* task = task_create(stage_task, sizeof(wstag_stage), work);
    ((wstag_stage*)task)->parent = parent;
    stage_init();
    return task;
}

void wstag_keep_until_left(task_object* object) {
    task_object* stage = field_map_stage();
    // Nothing is stored if the stage has too few places or the place is already taken. The first
    // object kept therefore stays, and a later one is left as it was.
    if (!object || !stage || WSTAG_KEPT_PLACE >= stage->places || field_place(stage, WSTAG_KEPT_PLACE)) return;
    field_place(stage, WSTAG_KEPT_PLACE) = object;
}

// Later steps overwrite earlier ones: the plain values come first, then the sound choice, then the
// encounter and map object picks, and init_more last. Moving a step changes which value wins.
void stage_init() {
    const wstag_desc& d = *wstag_current();
    const wstag_init& in = d.init;
    const wstag_tables& t = *d.data;
    field_stage_info.tiles_file = in.tiles_file;
    field_stage_info.sprites_entry = in.sprites_entry;
    field_stage_info.texture_file = in.texture_file;
    // A table whose bit is clear leaves its field in field_stage_info untouched; it is not set to
    // null.
    if (in.tables & WSTAG_HAS_MAP_SPRITES) field_stage_info.map_sprites = t.map_sprites;
    if (in.tables & WSTAG_HAS_MAP_OBJECTS) field_stage_info.map_objects = t.map_objects;
    if (in.tables & WSTAG_HAS_SPRITE_SHEETS) {
        field_stage_info.sprite_sheets = t.sprite_sheets;
        if (t.sprite_sheet_records) field_counted_sheets = {t.sprite_sheets, t.sprite_sheet_records};
    }
    if (in.tables & WSTAG_HAS_ACTORS) field_stage_info.actors = t.actors;
    // The text files of one stage are numbered by language from text_base: base 100 with language
    // 2 gives file 102.
    field_stage_info.text_file = records_language + in.text_base;
    // With an encounter key the field gets the entry looked up for that key; without one it gets
    // the start of the whole table.
    if (in.tables & WSTAG_HAS_ENCOUNTERS)
        field_stage_info.encounter_areas =
            d.encounter_key ? field_lookup_funcs.field_find_entry(t.encounter_areas, d.encounter_key()) : t.encounter_areas;
    if (d.events) {
        wstag_build_events(d);
        field_stage_info.events = d.data->events;
    }
    const bool start_from_data = wstag_item_of(&d, WSTAG_ITEM_START) != nullptr;
    if (start_from_data && !t.start_known)
        port_log("wstag: %s has no start point in its data: the actor starts at (%d, %d)", d.name, (int)t.start[0],
                 (int)t.start[1]);
    // Positions are stored with eight fraction bits, so a start at 100 becomes 25600. The
    // direction is not scaled.
    field_stage_info.start_x = (start_from_data ? t.start[0] : in.start_x) * 256;
    field_stage_info.start_y = (start_from_data ? t.start[1] : in.start_y) * 256;
    field_stage_info.start_dir = start_from_data ? t.start[2] : in.start_dir;
    memcpy(field_stage_info.tint, in.tint, sizeof in.tint);
    field_stage_info.sound_bank = in.sound_bank;
    // The picked value is merged in as extra bits. When no pick holds, the fallback 0 leaves
    // in.music unchanged.
    field_stage_info.music = in.music | (uint32_t)wstag_pick_value(d.music_picks, d.music_pick_count, 0);
    // The list ends at the first negative slot number, or after WSTAG_SLOTS_MOST entries if it is
    // full.
    for (int32_t i = 0; i < WSTAG_SLOTS_MOST && in.slots[i].slot >= 0; i++)
        field_map_funcs.field_set_map_data(in.slots[i].slot, in.slots[i].entry);
    field_map_funcs.field_map_is_new(0);
    apply_choice(d);
    // Replaces the encounter areas set above. If no pick holds, the fallback is choice 0, so that
    // choice has to be a usable default. The map object picks work the same way.
    if (d.encounter_pick_count)
        field_stage_info.encounter_areas = t.encounter_choices[wstag_pick_value(d.encounter_picks, d.encounter_pick_count, 0)];
    if (d.map_object_pick_count)
        field_stage_info.map_objects = t.map_object_choices[wstag_pick_value(d.map_object_picks, d.map_object_pick_count, 0)];
    if (d.init_more) d.init_more();
}

// Event i, script i, text entry i and record i belong together, so these arrays have to keep the
// same order.
void wstag_build_events(const wstag_desc& d) {
    wstag_tables* t = d.data;
    for (int32_t i = 0; i < d.event_count; i++) {
        const wstag_event& e = d.events[i];
        field_event_record& r = t->events[i];
        // The array may hold an earlier build, and the constructor and completion are set below
        // just for events that have them. Clearing first keeps old pointers out.
        r = {};
        r.id = e.id;
        r.script = t->scripts[i];
        r.text_entry = e.text_file ? (uint32_t)e.text_file << TEXT_FILE_SHIFT | t->text_entries[i] : 0;
        if (e.constructed) {
            char role[32];
            // The role is spelled out from the event id, such as "event 852 constructor". Even an
            // eleven-character id makes 29 characters, which fits with its terminator.
            snprintf(role, sizeof role, "event %d constructor", (int)e.id);
            // Such an event has no script: without its constructor the event task has nothing to run.
            void (*routine)() = wstag_routine_of(&d, role);
            // The overlay's own routine is preferred; the field routines are a fallback for the
            // same role.
            if (!routine) routine = wstag_field_routine_of(&d, role);
            r.constructor = (field_event_constructor)routine;
            if (!r.constructor) port_fatal("wstag: %s has no routine for the role \"%s\"", d.name, role);
        }
        if (e.has_handler) r.completion = wstag_event_handler(wstag_event_index(&e));
    }
    // The record after the last one, with id -1, ends the list, so the array needs event_count + 1
    // records.
    t->events[d.event_count] = {};
    t->events[d.event_count].id = -1;
}

// Returns the first branch whose tests hold within a rule whose guard holds. A rule with a true
// guard but no matching branch does not end the search; the next rule is tried. Null means that no
// event is to start.
const wstag_branch* wstag_choose(const wstag_rule* rules, int32_t count) {
    for (int32_t r = 0; r < count; r++) {
        const wstag_rule& rule = rules[r];
        if (!wstag_tests_hold(rule.guard)) continue;
        for (int32_t b = 0; b < rule.branch_count; b++)
            if (wstag_tests_hold(rule.branches[b].tests)) return &rule.branches[b];
    }
    return nullptr;
}

void stage_task(task_object* task, void* work) {
    (void)work;
    // The whole setup runs once: next_state at the end takes the task out of state 0, and later
    // calls return here.
    if (task->state != 0) return;
    const wstag_desc& d = *wstag_current();
    // The choice is made before the first-frame work, so flags or a mode changed by that work do
    // not affect which event starts.
    const wstag_branch* chosen = wstag_choose(d.rules, d.rule_count);
    auto first_frames = [&](bool after_event) {
        for (int32_t g = 0; g < wstag_group_count; g++)
            for (int32_t i = 0; i < wstag_groups[g]->first_frame_count; i++) {
                const wstag_first_frame& f = wstag_groups[g]->first_frames[i];
                if (f.after_event == after_event && strcmp(f.overlay, d.name) == 0)
                    f.work(task, chosen ? chosen->event : 0);
            }
    };
    // The work is split around the event's creation: this pass runs before the event exists, while
    // the pass below can find it in its place. Both get event 0 when none was chosen.
    first_frames(false);
    if (chosen) field_place(task, chosen->place) = &field_event_new(chosen->event)->task;
    first_frames(true);
    task->next_state(task);
}

// mode_first decides whether the mode is stored before or after the flags. A flag named in both
// lists ends up clear, because clearing comes second.
void wstag_event_done(const wstag_event& event) {
    const bool stores_mode = event.game_mode != WSTAG_NO_MODE;
    if (stores_mode && event.mode_first) gamestate_data.game_mode = event.game_mode;
    // Zero marks an unused slot, so flag 0 cannot be set or cleared through these lists.
    for (uint16_t flag : event.flags_set)
        if (flag) gamestate_flags.gamestate_flag_set(flag, 1);
    for (uint16_t flag : event.flags_clear)
        if (flag) gamestate_flags.gamestate_flag_set(flag, 0);
    if (stores_mode && !event.mode_first) gamestate_data.game_mode = event.game_mode;
}

wstag_handler_fn wstag_event_handler(int32_t n) {
    // An event can exist and still lie beyond the table, which has HANDLERS_MOST entries, so both
    // limits are checked before indexing.
    if (n < 0 || n >= wstag_event_total() || n >= HANDLERS_MOST)
        port_fatal("wstag: no completion handler for event %d of %d", (int)n, (int)wstag_event_total());
    return handlers[(size_t)n];
}
