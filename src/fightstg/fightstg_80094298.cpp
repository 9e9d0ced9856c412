// The battle's form menu: which of the creature's forms the current fighter changes into, with
// the info panel of the form under the cursor turned by L1 and R1. Not the change itself: the
// dispatcher reports the chosen form.
#include "src/fightstg/fightstg_80094298.h"

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    NAME_X = 187,
    NAME_Y = 146,
    NAME_STEP = 19,
    GLYPH_SET = 1,
    HIGHLIGHT = 3,
    FIRST_ROW_PLACE = 1,
    PANEL_PLACE_A = 5,
    FIRST_SET_FORM = 3, // species ids below it are no forms
    PANEL_LEAVING = 2,
};

} // namespace

int32_t battle_creature_forms(int32_t creature, int16_t* forms) {
    int32_t count = 0;
    forms[count++] = (int16_t)battle_base_form(creature);
    int16_t set[3] = {-1, -1, -1};
    gamestate_data.funcs.gamestate_find_skills(creature, set);
    for (int16_t id : set)
        if (id >= FIRST_SET_FORM) forms[count++] = id;
    return count;
}

int32_t battle_current_form() {
    const fighter_slot* f = battle_current_slot(BATTLE_SIDE_PARTY);
    return f->slot_flag ? f->slot_word1 : f->species;
}

void battle_form_names(task_object* menu, int32_t first, const int16_t* forms, int32_t count, int32_t highlight) {
    auto** places = (task_object**)menu->work;
    const uint8_t* names = battle_menu_file(BATTLE_CAPTION_SPECIES_NAMES);
    for (int32_t i = 0; i < BATTLE_FORMS; i++) {
        if (!places[first + i]) places[first + i] = &battle_menu_window(GLYPH_SET, NAME_X, NAME_Y + NAME_STEP * i)->task;
        message_window* w = battle_menu_place(menu, first + i);
        if (i >= count) {
            w->message_set_visible(w, 0);
            continue;
        }
        const uint8_t* species = records_get_vexling_func(forms[i]);
        w->message_set_entry(w, names, species ? species[SPECIES_NAME_TEXT] : 0);
        w->message_set_palette_row(w, i == highlight ? HIGHLIGHT : 0);
        w->message_set_visible(w, 1);
    }
}

void battle_info_panel_replace(task_object* menu, int32_t first, int32_t creature, int32_t page, int32_t row) {
    auto** places = (task_object**)menu->work;
    // A panel leaving, or one that has left and waits for its place to be cleared, is not the
    // one in use.
    const task_object* at_first = places[first];
    int32_t in_use =
        at_first && at_first->state != PANEL_LEAVING && at_first->state != TASK_STATE_END ? first : first + 1;
    if (places[in_use]) places[in_use]->set_state(places[in_use], PANEL_LEAVING);
    int32_t target = in_use == first ? first + 1 : first;
    // Two changes in quick succession find a panel still in the other place: it is ended here,
    // as storing over it would leave its task never run again and its block never freed.
    heap_objects.task_kill(places[target]);
    places[target] = battle_info_panel_new(creature, page, row);
}

void battle_form_menu_texts(battle_form_menu* m) {
    int32_t current = battle_current_form();
    int32_t highlight = -1;
    for (int32_t i = 0; i < m->form_count; i++)
        if (m->forms[i] == current) highlight = i;
    battle_form_names(&m->task, FIRST_ROW_PLACE, m->forms, m->form_count, highlight);
}

void battle_form_menu_task(task_object* task, void*) {
    auto* m = (battle_form_menu*)task;
    auto** places = (task_object**)task->work;
    if (task->state == 0) {
        m->form_count = battle_creature_forms(m->creature, m->forms);
        battle_cursor* cursor = battle_cursor_new(&battle_form_layout);
        cursor->layout.rows = m->form_count;
        places[0] = &cursor->task;
        places[PANEL_PLACE_A] = battle_info_panel_new(m->creature, m->info_page, 0);
        battle_form_menu_texts(m);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    auto* cursor = (battle_cursor*)places[0];
    uint16_t pressed = pad_state.pad_pressed(0);
    int32_t page = m->info_page;
    if (pressed & BATTLE_PAD_R1) {
        m->info_page = (m->info_page + 1) % BATTLE_INFO_PAGES;
        sound_module.sound_play(BATTLE_SOUND_MOVE);
    } else if (pressed & BATTLE_PAD_L1) {
        m->info_page = (m->info_page + BATTLE_INFO_PAGES - 1) % BATTLE_INFO_PAGES;
        sound_module.sound_play(BATTLE_SOUND_MOVE);
    }
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        int32_t chosen = m->forms[cursor->row];
        if (chosen != battle_current_form()) {
            *m->result = chosen;
            cursor->done = 1;
            task->set_state(task, TASK_STATE_END);
            return;
        }
    } else if (pressed & BATTLE_PAD_CROSS) {
        battle_menu_cancel(task, m->result);
        return;
    }
    if (cursor->row == m->last_row && m->info_page == page) return;
    m->last_row = cursor->row;
    battle_info_panel_replace(task, PANEL_PLACE_A, m->creature, m->info_page, m->last_row);
}

task_object* battle_form_menu_new(int32_t creature, int32_t* result) {
    auto* m = (battle_form_menu*)task_create(battle_form_menu_task, (int32_t)sizeof(battle_form_menu),
                                             BATTLE_FORM_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    m->creature = creature;
    *(m->result = result) = BATTLE_MENU_OPEN;
    return &m->task;
}
