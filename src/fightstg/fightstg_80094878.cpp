// The info panel beside the form menus' lists: a form's stats (page 0), its own techniques with
// its level (page 1) and the techniques that the creature's other set forms pass on (page 2).
// Not the form list itself: the form menus create a new panel whenever their row or page changes.
#include <cstdint>
#include <cstring>

#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_status.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/records.h"

namespace {

enum : int32_t {
    GLYPHS = 3,
    NAME_GLYPHS = 1,
    HEADER_COLOUR = 2,
    TEXT_HEADER_A = 17,
    TEXT_HEADER_B = 18,
    TEXT_LEVEL = 25,
    TEXT_NO_LEVEL = 26,
    FIRST_STAT = 6,
    LAST_STAT = 18,
    MARKED_COLOUR = 6,   // a stat with its reduction
    OWN_COLOUR = 3,      // technique word bit 15
    PASSED_COLOUR = 4,   // technique word bit 14
    ROW_STEP = 14,
    SKILL_LEVEL = 2,     // signed byte of a learned skill entry
    SKILL_TECHNIQUES = 8, // bytes: words 4 to 9
    SPECIES_TECHNIQUE = 40,
};

// The low 13 bits of a technique word are its number and bits 14 and 15 only pick its colour:
// 0x8005 is technique 5 with the OWN bit.
enum : uint16_t { OWN = 0x8000, PASSED = 0x4000, NUMBER = 0x1FFF };

// An entry must reach the end of its technique words: they start at byte 8 and take 6 * 2 bytes,
// so the last one ends at byte 20.
enum : int32_t { SET_FORMS = 3, SKILL_BYTES = 20 };

const uint8_t* text_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

// Opens the next free child window.
message_window* open_window(battle_info_panel* p, int32_t glyphs, int32_t x, int32_t y) {
    // Windows fill the places in order of opening, and null comes back once all are taken. The
    // stats page opens the most, 2 headers and 13 numbers, so BATTLE_INFO_PLACES must not fall
    // below 15.
    auto** places = (task_object**)p->task.work;
    for (int32_t n = 0; n < BATTLE_INFO_PLACES; n++) {
        if (places[n]) continue;
        message_window* w = message_open(BATTLE_MENU_LAYER, glyphs, x, y);
        places[n] = &w->task;
        return w;
    }
    return nullptr;
}

// The creature's set forms (skill ids), as many as it has.
int32_t set_forms(int32_t creature, int16_t (&ids)[SET_FORMS]) {
    return gamestate_data.funcs.gamestate_find_skills(creature, ids);
}

// A negative answer means that there is no entry; the bytes are then not to be read.
bool skill_entry(int32_t creature, int32_t id, uint8_t (&entry)[SKILL_BYTES]) {
    return gamestate_data.funcs.gamestate_get_skill(creature, id, entry) >= 0;
}

// Starts from the creature's totals and adds the form's 13 signed words on top: words 1 to 6 go to
// stats 6 to 11, words 7 to 12 to stats 12 to 17 and word 13 to stat 18. A form of -1, the base
// form's row, leaves the totals as they are.
void gather_stats(battle_info_panel* p, int32_t form) {
    gamestate_data.funcs.gamestate_creature_totals(p->creature, p->stats);
    if (form < 0) return;
    const uint8_t* species = records_get_vexling_func(form);
    if (!species) return;
    auto word = [species](int32_t k) { return (int16_t)le16(species + 2 * k); };
    // Sums are kept in 16 bits and uncapped here; the cap is applied only when the number is
    // shown.
    for (int32_t k = 0; k < 6; k++) p->stats[6 + k] = (int16_t)(p->stats[6 + k] + word(1 + k));
    for (int32_t k = 0; k < 6; k++) p->stats[12 + k] = (int16_t)(p->stats[12 + k] + word(7 + k));
    p->stats[18] = (int16_t)(p->stats[18] + word(13));
}

// Zero words are skipped, so the list has no gaps: the icons stop at the first zero. The flag bits
// stay in the word because the name's colour is chosen from them.
void own_techniques(battle_info_panel* p, const uint8_t* entry) {
    int32_t n = 0;
    for (int32_t k = 0; k < BATTLE_INFO_ROWS; k++) {
        uint16_t word = le16(entry + SKILL_TECHNIQUES + 2 * k);
        if (word) p->techniques[n++] = (int16_t)word;
    }
}

// The numbers of the words with bit 14 of the other set forms' entries, each once.
// Changed from the console, whose gathering was bounded only by the game's data: it stops at
// ten words and the list at six techniques.
void passed_on(battle_info_panel* p, const int16_t* ids, int32_t count, int32_t own) {
    // Works in two passes: first the marked words of the other forms are gathered, then repeats
    // are dropped while copying to the panel's list. The flags are stripped on the way, 0x4012
    // becoming 0x12, so these names are shown in colour 0.
    uint16_t gathered[BATTLE_INFO_GATHERED];
    int32_t words = 0;
    for (int32_t s = 0; s < count; s++) {
        uint8_t entry[SKILL_BYTES];
        if (s == own || !skill_entry(p->creature, ids[s], entry)) continue;
        // Two other forms with six marked words each would give twelve, more than the array holds,
        // hence the second condition.
        for (int32_t k = 0; k < BATTLE_INFO_ROWS && words < BATTLE_INFO_GATHERED; k++) {
            uint16_t word = le16(entry + SKILL_TECHNIQUES + 2 * k);
            if (word & PASSED) gathered[words++] = (uint16_t)(word & NUMBER);
        }
    }
    int32_t n = 0;
    for (int32_t w = 0; w < words && n < BATTLE_INFO_ROWS; w++) {
        bool seen = false;
        for (int32_t i = 0; i < n; i++) seen = seen || (p->techniques[i] & NUMBER) == gathered[w];
        if (!seen) p->techniques[n++] = (int16_t)gathered[w];
    }
}

// Fills everything the page shows, once, from creature, page and row; the drawing methods only
// read the results.
void gather(battle_info_panel* p) {
    int16_t ids[SET_FORMS] = {-1, -1, -1};
    int32_t count = set_forms(p->creature, ids);
    // Row 0 is the base form and gives -1, which is no set form; row 2 gives 1, the second id.
    int32_t own = p->row - 1; // the set form's place among the creature's set forms
    bool set_form = own >= 0 && own < count;
    uint8_t entry[SKILL_BYTES] = {};
    bool has_entry = set_form && skill_entry(p->creature, ids[own], entry);
    // Defaults for the cases below that set nothing: -1 is shown as the text for no level, and a
    // zero technique word is an empty row.
    p->level = -1;
    memset(p->techniques, 0, sizeof p->techniques);
    switch (p->page) {
    case BATTLE_INFO_STATS:
        gather_stats(p, set_form ? ids[own] : -1);
        break;
    case BATTLE_INFO_TECHNIQUES:
        if (!set_form) {
            // The base form has no skill entry: its single technique comes from the species table,
            // so the creature is checked against the table's size first. Its level stays -1.
            if (p->creature >= 0 && p->creature < (int32_t)records_species_count)
                p->techniques[0] = (int16_t)(le16(records_species[p->creature] + SPECIES_TECHNIQUE) | OWN);
        } else if (has_entry) {
            own_techniques(p, entry);
            p->level = (int8_t)entry[SKILL_LEVEL];
        }
        break;
    default:
        // The base form's row leaves this page without techniques.
        if (!set_form) break;
        passed_on(p, ids, count, own);
        if (has_entry) p->level = (int8_t)entry[SKILL_LEVEL];
        break;
    }
}

int32_t capped(int32_t v) { return v > BATTLE_INFO_STAT_CAP ? BATTLE_INFO_STAT_CAP : v; }

} // namespace

void battle_info_panel_arrows(battle_info_panel*) {
    // Bit 4 of the clock makes the arrows blink: 16 ticks hidden, then 16 shown.
    if (!(gfx_module.gfx_clock() & 0x10)) return;
    const uint8_t* b = battle_interface_sprites();
    sprite_draw(b, 31, 24, 171);
    sprite_draw(b, 32, 72, 171);
}

void battle_info_panel_headers(battle_info_panel* p) {
    const int32_t headers[2][3] = {{TEXT_HEADER_A, 34, 171}, {TEXT_HEADER_B, 56, 171}};
    for (const auto& h : headers) {
        message_window* w = open_window(p, GLYPHS, h[1], h[2]);
        w->message_set_entry(w, text_file(BATTLE_CAPTION_MESSAGES), h[0]);
        w->message_set_palette_row(w, HEADER_COLOUR);
    }
}

void battle_info_panel_stats_frame(battle_info_panel*) {
    sprite_draw(battle_shared_sprites(), 35, 24, 81);
    sprite_draw(battle_interface_sprites(), 37, 16, 74);
}

void battle_info_panel_stats(battle_info_panel* p) {
    // Stats 6 to 11 form the left column and 12 to 18 the right one, each counted from its own
    // top: stat 13 is row 1 on the right, at y 82 + 14 = 96.
    for (int32_t s = FIRST_STAT; s <= LAST_STAT; s++) {
        bool left = s < 12;
        message_window* w = open_window(p, GLYPHS, left ? 60 : 126, 82 + ROW_STEP * (left ? s - 6 : s - 12));
        w->message_set_number(w, 0, capped(p->stats[s]));
        // Stats 6, 7 and 10 have their reductions in slots 19, 20 and 21. A nonzero one changes
        // only the colour here, not the number.
        int32_t reduction = s == 6 ? 19 : s == 7 ? 20 : s == 10 ? 21 : 0;
        if (reduction && p->stats[reduction] != 0) w->message_set_palette_row(w, MARKED_COLOUR);
    }
}

void battle_info_panel_icons(battle_info_panel* p) {
    const uint8_t* shared = battle_shared_sprites();
    // Uses the same first y and step as the name windows, so that each icon stands beside its
    // name.
    for (int32_t i = 0; i < BATTLE_INFO_ROWS && p->techniques[i]; i++)
        sprite_draw(shared, battle_technique_icon(p->techniques[i]), 24, 81 + ROW_STEP * i);
    sprite_draw(battle_interface_sprites(), 38, 16, 74);
}

void battle_info_panel_techniques(battle_info_panel* p) {
    message_window* label = open_window(p, GLYPHS, 90, 169);
    label->message_set_entry(label, text_file(BATTLE_CAPTION_MESSAGES), TEXT_LEVEL);
    message_window* level = open_window(p, GLYPHS, 147, 169);
    // The level is a signed byte, so an entry holding 0xFF also reads as -1 and shows this text.
    if (p->level == -1) level->message_set_entry(level, text_file(BATTLE_CAPTION_MESSAGES), TEXT_NO_LEVEL);
    else level->message_set_number(level, 0, p->level);
    for (int32_t i = 0; i < BATTLE_INFO_ROWS; i++) {
        message_window* w = open_window(p, NAME_GLYPHS, 38, 81 + ROW_STEP * i);
        uint16_t word = (uint16_t)p->techniques[i];
        if (!word) continue;
        w->message_set_entry(w, text_file(BATTLE_CAPTION_TECHNIQUE_NAMES), word & NUMBER);
        // OWN is tested first, so a word with both bits set takes the own colour.
        w->message_set_palette_row(w, word & OWN ? OWN_COLOUR : word & PASSED ? PASSED_COLOUR : 0);
    }
}

// The first run gathers the data and opens the windows, without drawing sprites. Later runs draw
// the arrows and the page's sprites anew each time. State 2, set from outside when another panel
// takes over, draws once more and then ends the task.
void battle_info_panel_task(task_object* task, void*) {
    auto* p = (battle_info_panel*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->state == 0) {
        gather(p);
        battle_info_panel_headers(p);
        if (p->page == BATTLE_INFO_STATS) battle_info_panel_stats(p);
        else battle_info_panel_techniques(p);
        task->next_state(task);
        return;
    }
    // The object and its layer must be set before the draws below, which do not name either.
    sprite_make_current(&p->sprite);
    sprite_bind_layer(BATTLE_MENU_LAYER, 0);
    battle_info_panel_arrows(p);
    if (p->page == BATTLE_INFO_STATS) battle_info_panel_stats_frame(p);
    else battle_info_panel_icons(p);
    if (task->state == 2) task->set_state(task, TASK_STATE_END);
}

task_object* battle_info_panel_new(int32_t creature, int32_t page, int32_t row) {
    auto* p = (battle_info_panel*)task_create(battle_info_panel_task, (int32_t)sizeof(battle_info_panel),
                                              BATTLE_INFO_PLACES * (int32_t)TASK_PLACE_SIZE);
    // These three must be set before the task first runs, as that run gathers from them and they
    // are not read again for a changed row.
    p->creature = creature;
    p->page = page;
    p->row = row;
    p->level = -1;
    sprite_init(&p->sprite);
    return &p->task;
}
