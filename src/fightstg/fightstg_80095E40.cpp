// The battle's technique menu: the techniques of the current fighter's form, six to a page
// turned by L1 and R1 without wrapping, each greyed when its cost passes the fighter's
// technique points; a chosen technique's cost is paid here. Not the technique's turn: the
// dispatcher reports it.
#include "src/fightstg/fightstg_80095E40.h"

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_80093CF4.h"
#include "src/fightstg/fightstg_80094298.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// Builds a list of 16-bit technique words, shows it page by page and turns the confirmed word into
// a plain technique number in the caller's result. The task's first run fills the list, makes the
// cursor and windows and writes their texts; later runs draw, read the pad and rewrite the texts
// when the page or row has moved. Page and cursor row together index the list. A fighter's
// slot_flag lets the list of a form other than the base one take in the species' own technique,
// and it makes every technique free of charge.
enum : int32_t {
    LABEL_X = 196,
    LABEL_Y = 169,
    COST_X = 240,
    POINTS_X = 196,
    POINTS_Y = 49,
    POINTS_NUMBER_X = 240,
    GLYPH_SET = 1,
    NUMBER_GLYPH_SET = 3,
    FIRST_ROW_PLACE = 1,
    DESCRIPTION_PLACE = 7,
    LABEL_PLACE = 8,
    COST_PLACE = 9,
    POINTS_LABEL_PLACE = 10,
    POINTS_PLACE = 11,
    TECHNIQUE_DESCRIPTIONS = 155,
    TEXT_POINTS = 13,
    TEXT_NO_TECHNIQUE = 19,
    TEXT_UNAFFORDABLE = 84,
    MARKED_COLOUR = 3,
    RAISED_COLOUR = 4,
    SPECIES_TECHNIQUE = 40, // u16 of a species record: its base-form technique
    SKILL_TECHNIQUES = 8,   // words 4 to 9 of a learned skill entry
    SKILL_ENTRY_BYTES = 20,
};
// battle_menu_page_windows puts the rows from place 1 and the description after them.
static_assert(FIRST_ROW_PLACE == 1 && DESCRIPTION_PLACE == FIRST_ROW_PLACE + (int32_t)BATTLE_TECHNIQUE_PAGE_ROWS);

fighter_slot* fighter() { return battle_current_slot(BATTLE_SIDE_PARTY); }

int32_t cost_of(uint16_t word) { return battle_formulas.battle_technique_cost(BATTLE_SIDE_PARTY, word); }

// slot_flag makes a technique affordable whatever its price; otherwise mp equal to the cost is
// enough, so 12 points pay a cost of 12 but not 13.
bool affordable(uint16_t word) { return fighter()->slot_flag || cost_of(word) <= fighter()->mp; }

// The marked bit outranks the raised bit: 0xC005 has both and gets colour 3, 0x4005 gets colour 4
// and 0x0005 gets 0.
int32_t colour_of(uint16_t word) {
    if (word & BATTLE_TECHNIQUE_MARKED) return MARKED_COLOUR;
    return word & BATTLE_TECHNIQUE_RAISED ? RAISED_COLOUR : 0;
}

int32_t rows_from(const battle_technique_menu* m, int32_t page) {
    return battle_menu_page_rows(m->technique_count, page, BATTLE_TECHNIQUE_PAGE_ROWS);
}

bool append(battle_technique_menu* m, uint16_t word) {
    if (m->technique_count >= BATTLE_TECHNIQUE_LIST) return false;
    m->techniques[m->technique_count++] = word;
    return true;
}

} // namespace

// Rebuilds the list from nothing. A base form yields one marked word and stops there. Another form
// takes the words of the learned skills recorded for that form, then with slot_flag set also makes
// sure that the species' own technique is present and marked.
void battle_technique_list(battle_technique_menu* m) {
    m->technique_count = 0;
    int32_t creature = gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY));
    int32_t form = fighter()->species;
    if (form == battle_base_form(creature)) {
        append(m, (uint16_t)(le16(records_species[creature] + SPECIES_TECHNIQUE) | BATTLE_TECHNIQUE_MARKED));
        return;
    }
    // Ids start at -1 so that a place the search leaves unfilled is skipped below.
    m->skills[0] = m->skills[1] = m->skills[2] = -1;
    gamestate_data.funcs.gamestate_find_skills(creature, m->skills);
    for (int16_t id : m->skills) {
        uint8_t entry[SKILL_ENTRY_BYTES] = {};
        if (id < 0 || gamestate_data.funcs.gamestate_get_skill(creature, id, entry) < 0) continue;
        if ((int16_t)le16(entry) != form) continue;
        // The six words lie at bytes 8 to 19 and end exactly with the 20-byte entry; a zero word
        // is an empty place. Three skills of six words make 18, the list's capacity, so append
        // cannot refuse here and its answer is not needed.
        for (int32_t k = 0; k < 6; k++) {
            uint16_t word = le16(entry + SKILL_TECHNIQUES + 2 * k);
            if (word) append(m, word);
        }
    }
    if (!fighter()->slot_flag) return;
    const uint8_t* species = records_get_vexling_func(fighter()->species);
    if (!species) return;
    uint16_t own = le16(species + SPECIES_TECHNIQUE);
    for (int32_t k = 0; k < m->technique_count; k++) {
        // Numbers are compared without their flags, so 0x4005 in the list matches an own technique
        // of 5 and becomes 0xC005 instead of being listed twice.
        if ((m->techniques[k] & BATTLE_TECHNIQUE_NUMBER) == (own & BATTLE_TECHNIQUE_NUMBER)) {
            m->techniques[k] |= BATTLE_TECHNIQUE_MARKED;
            return;
        }
    }
    // The list holds 18 words; the console wrote a 19th past it.
    if (!append(m, (uint16_t)(own | BATTLE_TECHNIQUE_MARKED)))
        port_log("battle: the technique list is full: technique %d is left out", own & BATTLE_TECHNIQUE_NUMBER);
}

// The rows' technique icons stand where the item menu's item icons do: the two lists share their
// rows, arrows and frames.
void battle_technique_menu_draw(battle_technique_menu* m) {
    const int32_t first = m->page * BATTLE_TECHNIQUE_PAGE_ROWS;
    for (int32_t i = 0; i < rows_from(m, m->page); i++)
        battle_menu_row_icon(&m->sprite, battle_technique_icon(m->techniques[first + i]), i);
    battle_menu_page_frames(&m->sprite, m->page, m->page_count);
}

// Makes the windows once: the page helper supplies the rows and the description, and four number
// windows go into places 8 to 11. The fighter's points are written here and not refreshed by
// battle_technique_menu_texts, which suffices because the menu lowers mp only on the choice that
// ends it.
void battle_technique_menu_open(battle_technique_menu* m) {
    battle_menu_page_windows(&m->task, BATTLE_TECHNIQUE_PAGE_ROWS);
    auto** places = (task_object**)m->task.work;
    places[LABEL_PLACE] = &battle_menu_window(NUMBER_GLYPH_SET, LABEL_X, LABEL_Y)->task;
    places[COST_PLACE] = &battle_menu_window(NUMBER_GLYPH_SET, COST_X, LABEL_Y)->task;
    places[POINTS_LABEL_PLACE] = &battle_menu_window(NUMBER_GLYPH_SET, POINTS_X, POINTS_Y)->task;
    places[POINTS_PLACE] = &battle_menu_window(NUMBER_GLYPH_SET, POINTS_NUMBER_X, POINTS_Y)->task;
    message_window* label = battle_menu_place(&m->task, POINTS_LABEL_PLACE);
    label->message_set_entry(label, battle_menu_file(BATTLE_CAPTION_MESSAGES), TEXT_POINTS);
    message_window* points = battle_menu_place(&m->task, POINTS_PLACE);
    points->message_set_number(points, 0, fighter()->mp);
}

// Rewrites all six rows, the description and the cost for the current page and cursor row. With a
// non-empty list it reads the cursor from the task's places, so the cursor must be stored there
// before the first call.
void battle_technique_menu_texts(battle_technique_menu* m) {
    const uint8_t* names = battle_menu_file(BATTLE_CAPTION_TECHNIQUE_NAMES);
    const uint8_t* messages = battle_menu_file(BATTLE_CAPTION_MESSAGES);
    int32_t rows = rows_from(m, m->page);
    for (int32_t i = 0; i < BATTLE_TECHNIQUE_PAGE_ROWS; i++) {
        message_window* w = battle_menu_place(&m->task, FIRST_ROW_PLACE + i);
        if (i >= rows) {
            w->message_set_text(w, (const uint8_t*)"");
            continue;
        }
        uint16_t word = m->techniques[m->page * BATTLE_TECHNIQUE_PAGE_ROWS + i];
        w->message_set_entry(w, names, word & BATTLE_TECHNIQUE_NUMBER);
        w->message_set_palette_row(w, affordable(word) ? colour_of(word) : BATTLE_MENU_GREY);
    }
    message_window* description = battle_menu_place(&m->task, DESCRIPTION_PLACE);
    message_window* label = battle_menu_place(&m->task, LABEL_PLACE);
    message_window* cost = battle_menu_place(&m->task, COST_PLACE);
    if (m->technique_count == 0) {
        description->message_set_entry(description, messages, TEXT_NO_TECHNIQUE);
        label->message_set_visible(label, 0);
        cost->message_set_visible(cost, 0);
        return;
    }
    uint16_t word = m->techniques[m->page * BATTLE_TECHNIQUE_PAGE_ROWS + battle_menu_cursor(&m->task)->row];
    bool can_pay = affordable(word);
    if (can_pay) {
        description->message_set_entry(description, battle_menu_file(TECHNIQUE_DESCRIPTIONS), word & BATTLE_TECHNIQUE_NUMBER);
    } else {
        description->message_set_entry(description, messages, TEXT_UNAFFORDABLE);
    }
    // The cost ignores the marked bit, unlike the row: an affordable 0xC005 has its name in colour
    // 3 and its cost in colour 4, and an affordable 0x8005 has its cost in colour 0.
    int32_t colour = can_pay ? (word & BATTLE_TECHNIQUE_RAISED ? RAISED_COLOUR : 0) : BATTLE_MENU_GREY;
    label->message_set_entry(label, messages, TEXT_POINTS);
    label->message_set_palette_row(label, colour);
    label->message_set_visible(label, 1);
    cost->message_set_number(cost, 0, cost_of(word));
    cost->message_set_palette_row(cost, colour);
    cost->message_set_visible(cost, 1);
}

void battle_technique_menu_task(task_object* task, void*) {
    auto* m = (battle_technique_menu*)task;
    if (task->state == 0) {
        battle_technique_list(m);
        // Rounds up: 7 techniques give (7 + 5) / 6 = 2 pages, 18 give 3 and none gives 0.
        m->page_count = (m->technique_count + BATTLE_TECHNIQUE_PAGE_ROWS - 1) / BATTLE_TECHNIQUE_PAGE_ROWS;
        battle_cursor* cursor = battle_cursor_new(&battle_technique_layout);
        // An empty list still gets one cursor row, on which CIRCLE only sounds and CROSS cancels.
        cursor->layout.rows = m->technique_count ? rows_from(m, 0) : 1;
        ((task_object**)task->work)[0] = &cursor->task;
        battle_technique_menu_open(m);
        battle_technique_menu_texts(m);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    battle_technique_menu_draw(m);
    battle_cursor* cursor = battle_menu_cursor(&m->task);
    uint16_t pressed = pad_state.pad_pressed(0);
    // A page turn needs its own branch: it can leave the row number as it was, and comparing rows
    // alone would then miss the change.
    if (battle_menu_turn_page(cursor, pressed, &m->page, m->page_count, m->technique_count,
                              BATTLE_TECHNIQUE_PAGE_ROWS)) {
        battle_technique_menu_texts(m);
        sound_module.sound_play(BATTLE_SOUND_MOVE);
    } else if (cursor->row != m->last_row) {
        battle_technique_menu_texts(m);
    }
    m->last_row = cursor->row;
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        if (m->technique_count == 0) return;
        uint16_t word = m->techniques[m->page * BATTLE_TECHNIQUE_PAGE_ROWS + cursor->row];
        if (!fighter()->slot_flag) {
            int32_t cost = cost_of(word);
            // The refusal comes before the subtraction, so paying cannot take mp below zero; the
            // menu stays open with its result untouched.
            if (fighter()->mp < cost) return;
            fighter()->mp = (int16_t)(fighter()->mp - cost);
        }
        *m->result = word & BATTLE_TECHNIQUE_NUMBER;
        cursor->done = 1;
        task->set_state(task, TASK_STATE_END);
    } else if (pressed & BATTLE_PAD_CROSS) {
        battle_menu_cancel(task, m->result);
    }
}

// The result pointer is kept and written again when the menu is answered, so it must stay valid as
// long as the task runs.
task_object* battle_technique_menu_new(int32_t* result) {
    auto* m = (battle_technique_menu*)task_create(battle_technique_menu_task, (int32_t)sizeof(battle_technique_menu),
                                                  BATTLE_TECHNIQUE_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    sprite_init(&m->sprite);
    *(m->result = result) = BATTLE_MENU_OPEN;
    return &m->task;
}
