// The battle's incoming-form menu: the forms of the member to send in, then a second list with
// the plain switch and, where the current fighter's species names the chosen form as its joint
// partner, the joint technique that both pay for. Its answers carry the chosen species above
// four low bits that tell the joint technique; the menu stays open until the dispatcher ends it.
#include "src/fightstg/fightstg_800979E4.h"

#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_80093CF4.h"
#include "src/fightstg/fightstg_80096EC8.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// Runs a two-level choice inside one task: substate 0 picks a form and substate 1 picks how it
// comes in. In each, step 0 swaps the cursors and rewrites the windows before the pad is acted on.
// form_row carries the chosen form from the first list to the second and also serves to notice
// cursor movement; joint_technique, settled on entering the second list, decides whether that list
// has a second row. An accepted answer writes the result and goes back to the form list without
// ending the task.
enum : int32_t {
    FIRST_CURSOR = 0,
    SECOND_CURSOR = 1,
    NAMES_PLACE = 2, // to 5
    CHOSEN_PLACE = 6,
    PLAIN_PLACE = 7,
    JOINT_PLACE = 8,
    COST_LABEL_PLACE = 9,
    COST_PLACE = 10,
    POINTS_LABEL_PLACE = 11,
    POINTS_PLACE = 12,
    SLASH_PLACE = 13,
    MAXIMUM_PLACE = 14,
    PANEL_PLACE = 15,
    NAME_GLYPH_SET = 1,
    NUMBER_GLYPH_SET = 3,
    TEXT_POINTS = 13,
    TEXT_SLASH = 16,
    TEXT_PLAIN = 27,
    TEXT_JOINT = 28,
    CHOOSE_FORM = 0,
    CHOOSE_KIND = 1,
    JOINT_ROW = 1,
};

struct window_spot {
    int16_t place, glyph_set, x, y;
};
// Places 6 to 14, each with its glyph set and position. battle_incoming_menu_open creates windows
// from this table and battle_incoming_menu_texts hides them by it, so an entry added here is
// covered by both.
const window_spot second_list[] = {
    {CHOSEN_PLACE, NAME_GLYPH_SET, 171, 146}, {PLAIN_PLACE, NAME_GLYPH_SET, 187, 165},
    {JOINT_PLACE, NAME_GLYPH_SET, 187, 184},  {COST_LABEL_PLACE, NUMBER_GLYPH_SET, 270, 186},
    {COST_PLACE, NUMBER_GLYPH_SET, 307, 186}, {POINTS_LABEL_PLACE, NUMBER_GLYPH_SET, 172, 57},
    {POINTS_PLACE, NUMBER_GLYPH_SET, 216, 57}, {SLASH_PLACE, NUMBER_GLYPH_SET, 217, 57},
    {MAXIMUM_PLACE, NUMBER_GLYPH_SET, 251, 57},
};

fighter_slot* current() { return battle_current_slot(BATTLE_SIDE_PARTY); }
fighter_slot* incoming(const battle_incoming_menu* m) { return battle_slot(BATTLE_SIDE_PARTY, m->slot); }
task_object** places_of(battle_incoming_menu* m) { return (task_object**)m->task.work; }
battle_cursor* cursor_at(battle_incoming_menu* m, int32_t n) { return (battle_cursor*)places_of(m)[n]; }
int32_t chosen_form(const battle_incoming_menu* m) { return m->forms[m->form_row]; }

int32_t joint_cost(const battle_incoming_menu* m) { return battle_technique(m->joint_technique).mp_cost; }

// The status bit on either fighter blocks the plain switch. The same test greys the row and
// refuses CIRCLE, so what is shown and what is accepted agree.
bool plain_refused(const battle_incoming_menu* m) {
    return (current()->status | incoming(m)->status) & BATTLE_STATUS_16;
}

// Both fighters must hold the full cost, since each pays it: at a cost of 10, fighters with 30 and
// 9 points are refused. BATTLE_STATUS_17 counts on either fighter but BATTLE_STATUS_12 on the
// current one alone, and both need hit points above 0.
bool joint_refused(const battle_incoming_menu* m) {
    const fighter_slot* a = current();
    const fighter_slot* b = incoming(m);
    int32_t cost = joint_cost(m);
    if (a->mp < cost || b->mp < cost) return true;
    if ((a->status | b->status) & BATTLE_STATUS_17) return true;
    if (a->status & BATTLE_STATUS_12) return true;
    return a->hp <= 0 || b->hp <= 0;
}

void set_message(message_window* w, int32_t entry) {
    w->message_set_entry(w, battle_menu_file(BATTLE_CAPTION_MESSAGES), entry);
}

// Turns the info page with L1 and R1; → whether it turned.
bool turn_page(battle_incoming_menu* m, uint16_t pressed) {
    // R1 wins when both are pressed. Going back adds BATTLE_INFO_PAGES - 1 instead of subtracting
    // 1, so page 0 wraps to the last page and the remainder stays non-negative.
    if (pressed & BATTLE_PAD_R1) {
        m->info_page = (m->info_page + 1) % BATTLE_INFO_PAGES;
    } else if (pressed & BATTLE_PAD_L1) {
        m->info_page = (m->info_page + BATTLE_INFO_PAGES - 1) % BATTLE_INFO_PAGES;
    } else {
        return false;
    }
    sound_module.sound_play(BATTLE_SOUND_MOVE);
    return true;
}

// Handles the form list. battle_incoming_menu_task also calls it with no buttons on its first run,
// so that step 0 sets the list up at once.
void choose_form(battle_incoming_menu* m, uint16_t pressed) {
    task_object* task = &m->task;
    if (task->step == 0) {
        if (!places_of(m)[FIRST_CURSOR]) {
            battle_cursor* cursor = battle_cursor_new(&battle_form_layout);
            cursor->layout.rows = m->form_count;
            // Starting on form_row keeps the earlier choice under the cursor when the player comes
            // back from the second list.
            cursor->row = m->form_row;
            places_of(m)[FIRST_CURSOR] = &cursor->task;
        }
        if (places_of(m)[SECOND_CURSOR]) places_of(m)[SECOND_CURSOR]->set_state(places_of(m)[SECOND_CURSOR], TASK_STATE_END);
        battle_incoming_menu_texts(m);
        task->next_step(task);
    }
    battle_cursor* cursor = cursor_at(m, FIRST_CURSOR);
    bool turned = turn_page(m, pressed);
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        m->form_row = cursor->row;
        task->set_substate(task, CHOOSE_KIND);
        return;
    }
    if (pressed & BATTLE_PAD_CROSS) {
        battle_menu_cancel(task, m->result);
        return;
    }
    // The panel is replaced just for a turned page or a new row. form_row is updated first, so the
    // panel gets the new form and the next run compares against it.
    if (turned || cursor->row != m->form_row) {
        m->form_row = cursor->row;
        battle_info_panel_replace(task, PANEL_PLACE, m->creature, m->info_page, m->form_row);
    }
}

// Handles the second list. joint_technique must be settled before battle_incoming_menu_texts is
// called, since that method reads it to decide which windows to show.
void choose_kind(battle_incoming_menu* m, uint16_t pressed) {
    task_object* task = &m->task;
    if (task->step == 0) {
        const uint8_t* own = records_get_vexling_func(current()->species);
        const uint8_t* chosen = records_get_vexling_func(chosen_form(m));
        if (!current()->slot_flag) {
            m->joint_technique = 0;
            // A joint technique needs both species records and a partner number equal to the
            // chosen form's name number, so partner 7 matches a form with name number 7. Without
            // the zero test, a species that has no partner would match a form with name number 0.
            if (own && chosen && own[BATTLE_SPECIES_PARTNER] != 0 && own[BATTLE_SPECIES_PARTNER] == chosen[SPECIES_NAME_TEXT])
                m->joint_technique = (int16_t)le16(own + BATTLE_SPECIES_JOINT);
        }
        battle_cursor* second = battle_cursor_new(&battle_incoming_layout);
        // Leaves out the joint row when there is no technique for it; the JOINT_ROW case below
        // relies on this.
        second->layout.rows = m->joint_technique ? 2 : 1;
        places_of(m)[SECOND_CURSOR] = &second->task;
        places_of(m)[FIRST_CURSOR]->set_state(places_of(m)[FIRST_CURSOR], TASK_STATE_END);
        battle_incoming_menu_texts(m);
        task->next_step(task);
    }
    battle_cursor* second = cursor_at(m, SECOND_CURSOR);
    if (turn_page(m, pressed)) battle_info_panel_replace(task, PANEL_PLACE, m->creature, m->info_page, m->form_row);
    // Moves the species clear of the low bits that tell the kind: with a shift of four, species 37
    // gives 592 for the plain switch and 593 for the joint technique.
    int32_t species = chosen_form(m) << BATTLE_INCOMING_SPECIES_SHIFT;
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        if (second->row == JOINT_ROW) {
            // A refusal leaves before any points move, so either both fighters pay or neither
            // does.
            if (joint_refused(m)) return;
            int32_t cost = joint_cost(m);
            current()->mp = (int16_t)(current()->mp - cost);
            incoming(m)->mp = (int16_t)(incoming(m)->mp - cost);
            *m->result = species | 1;
            // joint_address is null for menus made by battle_incoming_menu_new2; there the low bit
            // of the result still tells that the joint technique was chosen.
            if (m->joint_address) *m->joint_address = m->joint_technique;
        } else {
            if (plain_refused(m)) return;
            *m->result = species;
        }
        task->set_substate(task, CHOOSE_FORM);
    } else if (pressed & BATTLE_PAD_CROSS) {
        sound_module.sound_play(BATTLE_SOUND_CANCEL);
        task->set_substate(task, CHOOSE_FORM);
    }
}

} // namespace

void battle_incoming_menu_draw(battle_incoming_menu* m) {
    battle_menu_sprite(&m->sprite, 43, 167, 143);
    if (m->task.substate != CHOOSE_KIND || !m->joint_technique) return;
    battle_menu_sprite(&m->sprite, 2, 167, 184);
    battle_menu_sprite(&m->sprite, 41, 163, 33);
}

// Creates the windows hidden, because the menu starts on the form list; battle_incoming_menu_texts
// shows them when the second list needs them.
void battle_incoming_menu_open(battle_incoming_menu* m) {
    for (const window_spot& s : second_list) {
        message_window* w = battle_menu_window(s.glyph_set, s.x, s.y);
        w->message_set_visible(w, 0);
        places_of(m)[s.place] = &w->task;
    }
}

void battle_incoming_menu_names(battle_incoming_menu* m, int32_t shown) {
    battle_form_names(&m->task, NAMES_PLACE, m->forms, shown ? m->form_count : 0, -1);
}

// Hides the whole second list first and then shows what the substate calls for, so no window is
// left over from a form looked at earlier.
void battle_incoming_menu_texts(battle_incoming_menu* m) {
    bool second = m->task.substate == CHOOSE_KIND;
    battle_incoming_menu_names(m, !second);
    for (const window_spot& s : second_list) {
        message_window* w = battle_menu_place(&m->task, s.place);
        w->message_set_visible(w, 0);
    }
    if (!second) return;
    auto show = [m](int32_t place) {
        message_window* w = battle_menu_place(&m->task, place);
        w->message_set_visible(w, 1);
        return w;
    };
    message_window* chosen = show(CHOSEN_PLACE);
    const uint8_t* species = records_get_vexling_func(chosen_form(m));
    chosen->message_set_entry(chosen, battle_menu_file(BATTLE_CAPTION_SPECIES_NAMES), species ? species[SPECIES_NAME_TEXT] : 0);
    message_window* plain = show(PLAIN_PLACE);
    set_message(plain, TEXT_PLAIN);
    plain->message_set_palette_row(plain, plain_refused(m) ? BATTLE_MENU_GREY : 0);
    // Without a joint technique the joint row, its cost and the points, seven windows in all, stay
    // hidden.
    if (!m->joint_technique) return;
    message_window* joint = show(JOINT_PLACE);
    set_message(joint, TEXT_JOINT);
    joint->message_set_palette_row(joint, joint_refused(m) ? BATTLE_MENU_GREY : 0);
    set_message(show(COST_LABEL_PLACE), TEXT_POINTS);
    battle_menu_number(show(COST_PLACE), joint_cost(m));
    set_message(show(POINTS_LABEL_PLACE), TEXT_POINTS);
    battle_menu_number(show(POINTS_PLACE), current()->mp);
    set_message(show(SLASH_PLACE), TEXT_SLASH);
    battle_menu_number(show(MAXIMUM_PLACE), current()->max_mp);
}

void battle_incoming_menu_task(task_object* task, void*) {
    auto* m = (battle_incoming_menu*)task;
    if (task->state == 0) {
        m->form_count = battle_creature_forms(m->creature, m->forms);
        battle_incoming_menu_open(m);
        places_of(m)[PANEL_PLACE] = battle_info_panel_new(m->creature, m->info_page, 0);
        task->next_state(task);
        choose_form(m, 0);
        return;
    }
    if (task->state != 1) return;
    battle_incoming_menu_draw(m);
    uint16_t pressed = pad_state.pad_pressed(0);
    if (task->substate == CHOOSE_KIND) {
        choose_kind(m, pressed);
    } else {
        choose_form(m, pressed);
    }
}

namespace {

// slot and creature must stand for the same party member: slot leads to the fighter's points and
// status, creature to its forms and info panel.
battle_incoming_menu* incoming_new(int32_t slot, int32_t creature, int32_t* result, int32_t* joint_address) {
    auto* m = (battle_incoming_menu*)task_create(battle_incoming_menu_task, (int32_t)sizeof(battle_incoming_menu),
                                                 BATTLE_INCOMING_PLACES * (int32_t)TASK_PLACE_SIZE);
    m->slot = slot;
    m->creature = creature;
    m->joint_address = joint_address;
    sprite_init(&m->sprite);
    *(m->result = result) = BATTLE_MENU_OPEN;
    return m;
}

} // namespace

task_object* battle_incoming_menu_new(int32_t slot, int32_t creature, int32_t* result, int32_t* joint_address) {
    return &incoming_new(slot, creature, result, joint_address)->task;
}

task_object* battle_incoming_menu_new2(int32_t slot, int32_t creature, int32_t* result) {
    return &incoming_new(slot, creature, result, nullptr)->task;
}
