// The battle's switch menu: which other party member goes in, refused for a member without hit
// points; without anybody to send it shows one line until CIRCLE. Not the member's form: the
// incoming-form menu follows it.
#include "src/fightstg/fightstg_80096EC8.h"

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_80093CF4.h"
#include "src/fightstg/fightstg_80094298.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// Gathers the party slots other than the current one, shows each as a row of windows and hands
// back the slot picked. The first run fills members, joint and member_count, which the drawing,
// window and text methods then share, so a row number means the same member in all of them. That
// run then either makes the cursor and goes on to the choice or, with no member gathered, enters a
// separate state that has no cursor.
enum : int32_t {
    ROW_Y = 78,
    ROW_STEP = 32,
    NAME_X = 36,
    LABEL_X = 108,
    VALUE_X = 152,
    SLASH_X = 153,
    MAXIMUM_X = 187,
    POINTS_DY = 14,
    NAME_GLYPH_SET = 1,
    NUMBER_GLYPH_SET = 3,
    WINDOWS_PER_MEMBER = 9,
    TEXT_HP = 14,
    TEXT_POINTS = 13,
    TEXT_SLASH = 16,
    TEXT_NOBODY = 20,
    NOBODY_X = 20,
    NOBODY_Y = 194,
    JOINT_SPRITE = 48,
    JOINT_X = 90,
    JOINT_Y = 69,
    JOINT_STEP = 31,
    STATE_NOBODY = 2,
};

message_window* add_window(battle_switch_menu* m, int32_t place, int32_t set, int32_t x, int32_t y) {
    message_window* w = battle_menu_window(set, x, y);
    ((task_object**)m->task.work)[place] = &w->task;
    return w;
}

void add_text(battle_switch_menu* m, int32_t place, int32_t x, int32_t y, int32_t entry) {
    message_window* w = add_window(m, place, NUMBER_GLYPH_SET, x, y);
    w->message_set_entry(w, battle_menu_file(BATTLE_CAPTION_MESSAGES), entry);
}

void add_number(battle_switch_menu* m, int32_t place, int32_t x, int32_t y, int32_t value) {
    battle_menu_number(add_window(m, place, NUMBER_GLYPH_SET, x, y), value);
}

} // namespace

// Compares name numbers, not species numbers: the partner byte of the current species is matched
// against the name byte of each form of the creature in the slot. The test runs one way, as the
// other creature's own partner byte is not read. The answer 0 covers a missing record, no partner
// and no match.
int32_t battle_joint_check(int32_t slot) {
    const uint8_t* own = records_get_vexling_func(battle_current_slot(BATTLE_SIDE_PARTY)->species);
    int32_t partner = own ? own[BATTLE_SPECIES_PARTNER] : 0;
    if (partner == 0) return 0;
    int16_t forms[BATTLE_FORMS];
    int32_t count = battle_creature_forms(gamestate_data.funcs.gamestate_party_member(slot), forms);
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* form = records_get_vexling_func(forms[i]);
        if (form && form[SPECIES_NAME_TEXT] == partner) return partner;
    }
    return 0;
}

// Markers step by 31 while the text rows step by 32, so they sit at y 69 and 100 for rows at 78
// and 110.
void battle_switch_menu_draw(battle_switch_menu* m) {
    for (int32_t i = 0; i < m->member_count; i++)
        if (m->joint[i]) battle_menu_sprite(&m->sprite, JOINT_SPRITE, JOINT_X, JOINT_Y + JOINT_STEP * i);
}

// Gives each member nine consecutive places: row 0 takes 1 to 9 and row 1 takes 10 to 18, with 0
// left for the cursor. The points are written here, but the name windows get their text from
// battle_switch_menu_texts, which must come last because it looks those windows up.
void battle_switch_menu_open(battle_switch_menu* m) {
    if (m->member_count == 0) {
        message_window* w = add_window(m, 1, NAME_GLYPH_SET, NOBODY_X, NOBODY_Y);
        w->message_set_entry(w, battle_menu_file(BATTLE_CAPTION_MESSAGES), TEXT_NOBODY);
        return;
    }
    for (int32_t i = 0; i < m->member_count; i++) {
        const fighter_slot* f = battle_slot(BATTLE_SIDE_PARTY, m->members[i]);
        int32_t place = 1 + WINDOWS_PER_MEMBER * i;
        int32_t y = ROW_Y + ROW_STEP * i;
        add_window(m, place, NAME_GLYPH_SET, NAME_X, y - 2);
        add_text(m, place + 1, LABEL_X, y, TEXT_HP);
        add_number(m, place + 2, VALUE_X, y, f->hp);
        add_text(m, place + 3, SLASH_X, y, TEXT_SLASH);
        add_number(m, place + 4, MAXIMUM_X, y, f->max_hp);
        add_text(m, place + 5, LABEL_X, y + POINTS_DY, TEXT_POINTS);
        add_number(m, place + 6, VALUE_X, y + POINTS_DY, f->mp);
        add_text(m, place + 7, SLASH_X, y + POINTS_DY, TEXT_SLASH);
        add_number(m, place + 8, MAXIMUM_X, y + POINTS_DY, f->max_mp);
    }
    battle_switch_menu_texts(m);
}

void battle_switch_menu_texts(battle_switch_menu* m) {
    for (int32_t i = 0; i < m->member_count; i++) {
        message_window* w = battle_menu_place(&m->task, 1 + WINDOWS_PER_MEMBER * i);
        const vexling_record* v =
            gamestate_data.funcs.gamestate_creature(gamestate_data.funcs.gamestate_party_member(m->members[i]));
        if (v) w->message_set_text(w, (const uint8_t*)v->name);
        // Grey follows the same test, hp equal to 0, by which the task refuses the row.
        w->message_set_palette_row(w, battle_slot(BATTLE_SIDE_PARTY, m->members[i])->hp == 0 ? BATTLE_MENU_GREY : 0);
    }
}

void battle_switch_menu_task(task_object* task, void*) {
    auto* m = (battle_switch_menu*)task;
    if (task->state == 0) {
        int32_t current = battle_current(BATTLE_SIDE_PARTY);
        // Markers are worked out only when the menu may be cancelled and the current fighter has
        // no slot_flag; otherwise joint is 0 in each row and no marker is drawn.
        bool joints = m->cancel_allowed && !battle_current_slot(BATTLE_SIDE_PARTY)->slot_flag;
        m->member_count = 0;
        for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
            if (k == current || battle_slot(BATTLE_SIDE_PARTY, k)->species == 0) continue;
            // Stops before a third member could be written past the two-entry arrays.
            if (m->member_count == BATTLE_SWITCH_MEMBERS) break;
            m->joint[m->member_count] = joints ? battle_joint_check(k) : 0;
            m->members[m->member_count++] = k;
        }
        battle_switch_menu_open(m);
        if (m->member_count == 0) {
            m->prompt_on = 1;
            task->set_state(task, STATE_NOBODY);
            return;
        }
        battle_cursor* cursor = battle_cursor_new(&battle_switch_layout);
        cursor->layout.rows = m->member_count;
        ((task_object**)task->work)[0] = &cursor->task;
        task->next_state(task);
        return;
    }
    uint16_t pressed = pad_state.pad_pressed(0);
    // No cursor exists in this state, so it returns before the code that reads one. CIRCLE closes
    // it as cancelled even when cancel_allowed is 0, and CROSS does nothing.
    if (task->state == STATE_NOBODY) {
        if (m->prompt_on) {
            battle_menu_bind(&m->sprite);
            battle_caption_prompt(&m->prompt_frame, &m->prompt_time);
        }
        if (pressed & BATTLE_PAD_CIRCLE) {
            sound_module.sound_play(BATTLE_SOUND_CONFIRM);
            *m->result = BATTLE_MENU_CANCELLED;
            task->set_state(task, TASK_STATE_END);
        }
        return;
    }
    if (task->state != 1) return;
    battle_switch_menu_draw(m);
    battle_cursor* cursor = battle_menu_cursor(&m->task);
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        // The two outputs differ: switch_state receives the row and result the party slot, so with
        // slots 0 and 2 listed, row 1 gives 1 and 2. A member without hit points leaves both
        // unwritten and the menu open.
        int32_t slot = m->members[cursor->row];
        if (battle_slot(BATTLE_SIDE_PARTY, slot)->hp == 0) return;
        *m->switch_state = cursor->row;
        *m->result = slot;
        cursor->done = 1;
        task->set_state(task, TASK_STATE_END);
    } else if ((pressed & BATTLE_PAD_CROSS) && m->cancel_allowed) {
        battle_menu_cancel(task, m->result);
    }
}

// Both pointers are kept and written when a member is chosen, so they must outlive the task.
// cancel_allowed has to be set before the task first runs, as that run reads it to decide on the
// markers.
task_object* battle_switch_menu_new(int32_t* result, int32_t* switch_state, int32_t cancel_allowed) {
    auto* m = (battle_switch_menu*)task_create(battle_switch_menu_task, (int32_t)sizeof(battle_switch_menu),
                                               BATTLE_SWITCH_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    m->switch_state = switch_state;
    m->cancel_allowed = cancel_allowed;
    sprite_init(&m->sprite);
    *(m->result = result) = BATTLE_MENU_OPEN;
    return &m->task;
}
