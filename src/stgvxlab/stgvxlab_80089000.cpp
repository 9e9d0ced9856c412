// The lab's technique slots screen.
#include "src/stgvxlab/stgvxlab_80089000.h"

#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80095000.h"
#include "src/ststatus/ststatus_80098000.h"

namespace {

// Lets the player switch the techniques of one set skill on and off. The task's first state copies
// the skill's entry out of the game state and opens the windows; the second advances the panels,
// runs the substate machine and draws. Answers edit the copy in the record, and each return to
// substate 0 refills the windows from it. The copy goes back to the game state once, when the
// player has left and the main panel has closed, under the same creature and skill it was loaded
// with.
enum : int32_t {
    GLYPHS_TEXT = 1,
    PANEL_FRAMES = 10,
    SLOT_Y = 88,
    SLOT_STEP = 17,
    ROW_CURSOR_X = 76,
    YES_NO_CURSOR_X = 184,
    YES_NO_Y = 56,
    YES_NO_STEP = 16,
    ICON_X = 93,
    STEP_ASK_OFF = 10,
    STEP_ASK_ON = 20,
    ENTRY_ASK_OFF = 7,
    ENTRY_ASK_ON = 8,
    ENTRY_YES = 12,
    ENTRY_NO = 13,
    ENTRY_COST = 14,
    ENTRY_ON_COUNT = 16,
    ENTRY_ON = 17,
    ENTRY_OFF = 18,
    ENTRY_PROMPT = 38,
};

// Stores a slot low byte first, the order lab_slots_slot reads: 0x1234 becomes 0x34, 0x12. Bits
// above the sixteenth are dropped.
void set_slot(lab_slots_record* s, int32_t i, int32_t value) {
    uint8_t* at = s->entry + LAB_SKILL_ENTRY_SLOTS + 2 * i;
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

void windows_open(lab_slots_record* s) {
    task_object* task = &s->task;
    lab_window_open(task, LAB_SLOTS_PLACE_NAME, GLYPHS_TEXT, 154, 70);
    lab_window_open(task, LAB_SLOTS_PLACE_LABEL, GLYPHS_TEXT, 290, 70);
    lab_window_open(task, LAB_SLOTS_PLACE_ON_COUNT, GLYPHS_TEXT, 289, 70);
    for (int32_t i = 0; i < LAB_SLOTS; i++) {
        // Slot i sits at y 88 + 17 i, so slot 2 is at 122. The row cursor and the icons compute
        // the same y from the same constants, which keeps a row aligned when these change.
        lab_window_open(task, LAB_SLOTS_PLACE_TECHNIQUES + i, GLYPHS_TEXT, 107, SLOT_Y + SLOT_STEP * i);
        lab_window_open(task, LAB_SLOTS_PLACE_WORDS + i, GLYPHS_TEXT, 241, SLOT_Y + SLOT_STEP * i);
    }
    lab_window_open(task, LAB_SLOTS_PLACE_MESSAGE, GLYPHS_TEXT, 154, 26);
    lab_window_open(task, LAB_SLOTS_PLACE_YES, GLYPHS_TEXT, 195, 56);
    lab_window_open(task, LAB_SLOTS_PLACE_NO, GLYPHS_TEXT, 195, 72);
    lab_window_open(task, LAB_SLOTS_PLACE_TEXT, GLYPHS_TEXT, 20, 195);
    lab_window_open(task, LAB_SLOTS_PLACE_TEXT_LABEL, GLYPHS_TEXT, 265, 209);
    lab_window_open(task, LAB_SLOTS_PLACE_TEXT_NUMBER, GLYPHS_TEXT, 300, 209);
    lab_cursor_open(task, LAB_SLOTS_PLACE_YES_NO_CURSOR, YES_NO_CURSOR_X, YES_NO_Y);
    lab_cursor_open(task, LAB_SLOTS_PLACE_ROW_CURSOR, ROW_CURSOR_X, SLOT_Y);
}

void row_cursor(lab_slots_record* s, int32_t visible) {
    lab_cursor_place(&s->task, LAB_SLOTS_PLACE_ROW_CURSOR, ROW_CURSOR_X, SLOT_Y + SLOT_STEP * s->row, visible);
}

// Choice 0 gives y 56 and choice 1 gives 72, the heights at which windows_open puts the yes and no
// windows.
void yes_no_cursor(lab_slots_record* s, int32_t visible) {
    lab_cursor_place(&s->task, LAB_SLOTS_PLACE_YES_NO_CURSOR, YES_NO_CURSOR_X, YES_NO_Y + YES_NO_STEP * s->choice,
                     visible);
}

void message(lab_slots_record* s, int32_t entry) { lab_window_show(&s->task, LAB_SLOTS_PLACE_MESSAGE, lab_texts(), entry); }

void choosing(lab_slots_record* s) {
    task_object* task = &s->task;
    int32_t row = s->row;
    // The row stops at both ends instead of wrapping. A move returns early, so a button pressed in
    // the same call is not looked at.
    if (pad_action_moved(LAB_ACTION_UP) && row > 0) row--;
    else if (pad_action_moved(LAB_ACTION_DOWN) && row < LAB_SLOTS - 1) row++;
    if (row != s->row) {
        s->row = row;
        sound_module.sound_play(LAB_SOUND_CURSOR);
        // The technique text and its number belong to the chosen row, so the refill has to come
        // after s->row is updated.
        lab_slots_fill(s);
        row_cursor(s, 1);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        int32_t entry = 0;
        // The verdict depends on on_count as the last fill left it, so the fill must run after
        // every change to a slot. The entry argument is used for the refusal message alone.
        switch (lab_slot_circle(lab_slots_slot(s, s->row), s->on_count, &entry)) {
        case LAB_SLOT_NOTHING: return;
        case LAB_SLOT_ASK_OFF:
            task->set_substate(task, 5);
            // The step holds the substate to enter once the message panel has opened: substate 5
            // starts the panel, 6 waits and then jumps to 10 or 20. It must survive until 6 reads
            // it.
            task->set_step(task, STEP_ASK_OFF);
            break;
        case LAB_SLOT_ASK_ON:
            task->set_substate(task, 5);
            task->set_step(task, STEP_ASK_ON);
            break;
        case LAB_SLOT_REFUSED:
            message(s, entry);
            task->set_substate(task, LAB_SLOTS_REFUSED);
            break;
        }
        row_cursor(s, 0);
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        // Cancel leaves the screen but does not undo anything: switches already answered with yes
        // are still written by the leaving substate.
        task->set_substate(task, LAB_SLOTS_LEAVING);
        window_anim_start(&s->main_panel, 0);
        row_cursor(s, 0);
        yes_no_cursor(s, 0);
        for (int32_t n = 0; n < LAB_SLOTS_PLACE_YES_NO_CURSOR; n++) lab_window_hide(task, n);
    }
}

void ask(lab_slots_record* s, int32_t entry) {
    message(s, entry);
    lab_window_show(&s->task, LAB_SLOTS_PLACE_YES, lab_texts(), ENTRY_YES);
    lab_window_show(&s->task, LAB_SLOTS_PLACE_NO, lab_texts(), ENTRY_NO);
    // Each question starts on yes, so a confirm without moving carries out the switch.
    s->choice = 0;
    yes_no_cursor(s, 1);
}

// The answer: yes (choice 0) switches the slot on or off.
void answering(lab_slots_record* s, bool switch_on) {
    task_object* task = &s->task;
    int32_t choice = s->choice;
    if (pad_action_moved(LAB_ACTION_UP)) choice = 0;
    else if (pad_action_moved(LAB_ACTION_DOWN)) choice = 1;
    if (choice != s->choice) {
        s->choice = choice;
        yes_no_cursor(s, 1);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        if (s->choice == 0) {
            int32_t slot = lab_slots_slot(s, s->row);
            // The flag alone is set or cleared; the technique id in the other bits stays, so a
            // slot switched off can be switched on again.
            set_slot(s, s->row, switch_on ? slot | LAB_SLOT_ON : slot & ~LAB_SLOT_ON);
        }
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
    } else {
        return;
    }
    // Yes, no and cancel all close the question here; no and cancel simply leave the entry as it
    // was.
    lab_window_hide(task, LAB_SLOTS_PLACE_YES);
    lab_window_hide(task, LAB_SLOTS_PLACE_NO);
    yes_no_cursor(s, 0);
    task->set_substate(task, 7);
}

// The panels' boxes round the windows each opens, of this port's choosing (the lab's own frames
// are not known): the main panel round the slots and, in a second box, the technique's text;
// the message panel round the question.
const screen_box slots_box = {70, 64, 244, 126};
// Starts at y 190, where the slots box ends (64 + 126), and takes in the text at 195 and the cost
// at 209.
const screen_box text_box = {12, 190, 300, 34};
const screen_box message_box = {146, 22, 166, 68};

void draw(lab_slots_record* s) {
    if (s->main_panel.value > 0)
        for (int32_t i = 0; i < LAB_SLOTS; i++) {
            // The mask removes the on flag so that the lookup gets the bare id; a negative frame
            // means no icon is drawn for the slot.
            int32_t frame = lab_technique_icon(lab_slots_slot(s, i) & LAB_SLOT_ID);
            if (frame >= 0) status_window_frame_draw(frame, ICON_X, SLOT_Y + SLOT_STEP * i, s->layer_key, s->ot_base);
        }
    // Linked after the icons, the frames are drawn under them.
    lab_panel_draw(s->message_panel, message_box, s->ot_base);
    lab_panel_draw(s->main_panel, slots_box, s->ot_base);
    lab_panel_draw(s->main_panel, text_box, s->ot_base);
}

} // namespace

// Returns the sixteen bits unsigned, 0 to 65535, with the on flag still in them; callers mask with
// LAB_SLOT_ID to get the technique.
int32_t lab_slots_slot(const lab_slots_record* s, int32_t i) {
    const uint8_t* at = s->entry + LAB_SKILL_ENTRY_SLOTS + 2 * i;
    return at[0] | at[1] << 8;
}

task_object* lab_slots_screen_new(int32_t creature, int32_t skill_row) {
    // The task and the record share one address, so the task_object must remain the record's first
    // member for this cast and the one in lab_slots_screen_task.
    auto* s = (lab_slots_record*)task_create(lab_slots_screen_task, (int32_t)sizeof(lab_slots_record),
                                             LAB_SLOTS_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->layer_key = LAB_LAYER_KEY;
    s->ot_base = 2;
    s->creature = creature;
    s->skill_row = skill_row;
    return &s->task;
}

void lab_slots_screen_task(task_object* task, void*) {
    auto* s = (lab_slots_record*)task;
    switch (task->state) {
    case 0: {
        s->main_panel.frames = PANEL_FRAMES;
        s->message_panel.frames = PANEL_FRAMES;
        window_anim_start(&s->main_panel, 1);
        // Prefilled with -1, so a place the lookup does not write holds no stale value.
        int16_t skills[LAB_SET_SKILLS] = {-1, -1, -1};
        gamestate_data.funcs.gamestate_find_skills(s->creature, skills);
        for (int32_t k = 0; k < LAB_SET_SKILLS; k++) s->set_skills[k] = skills[k];
        gamestate_data.funcs.gamestate_get_skill(s->creature, s->set_skills[s->skill_row], s->entry);
        s->slot_count = LAB_SLOTS;
        windows_open(s);
        task->next_state(task);
        return;
    }
    case 1:
        stgvxlab_screen_funcs.window_anim_step(&s->main_panel);
        stgvxlab_screen_funcs.window_anim_step(&s->message_panel);
        lab_slots_step(s);
        // The step may just have ended the task, in which case the panels are not drawn again.
        if (task->state == 1) draw(s);
        return;
    default: return;
    }
}

void lab_slots_step(lab_slots_record* s) {
    task_object* task = &s->task;
    switch (task->substate) {
    case 0:
        // Holds up the first visit while the main panel opens; after an answer or a refusal the
        // panel is already still and the refill happens at once.
        if (s->main_panel.running) return;
        lab_slots_fill(s);
        message(s, ENTRY_PROMPT);
        row_cursor(s, 1);
        yes_no_cursor(s, 0);
        break;
    case LAB_SLOTS_CHOOSING: choosing(s); return;
    case 5:
        window_anim_start(&s->message_panel, 1);
        lab_next_substate(task);
        return;
    case 6:
        if (s->message_panel.running) return;
        // Opening and closing the message panel share this wait. After closing, the step must no
        // longer be 10 or 20, or the question would be asked again.
        task->set_substate(task, task->step);
        return;
    case 7:
        yes_no_cursor(s, 0);
        window_anim_start(&s->message_panel, 0);
        task->set_substate(task, 6);
        return;
    case 10: ask(s, ENTRY_ASK_OFF); break;
    case LAB_SLOTS_ASKING_OFF: answering(s, false); return;
    case 20: ask(s, ENTRY_ASK_ON); break;
    case LAB_SLOTS_ASKING_ON: answering(s, true); return;
    case LAB_SLOTS_REFUSED:
        if (!pad_action_pressed(LAB_ACTION_CONFIRM)) return;
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        row_cursor(s, 1);
        task->set_substate(task, 0);
        return;
    case LAB_SLOTS_LEAVING:
        if (s->main_panel.running) return;
        // The single write to the game state, reached after the closing animation has finished.
        gamestate_data.funcs.gamestate_put_skill(s->creature, s->set_skills[s->skill_row], s->entry);
        task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
    // Substates 0, 10 and 20 break to here once their windows are set up, so the number after each
    // must be the one that waits for the player.
    task->next_substate(task);
}

void lab_slots_fill(lab_slots_record* s) {
    task_object* task = &s->task;
    // Read as signed, so bytes 0xFF 0xFF give -1 rather than 65535 and fall under the check below.
    // That return leaves the windows and on_count as they were.
    int32_t id = (int16_t)(s->entry[0] | s->entry[1] << 8);
    if (id < LAB_SKILL_FIRST) return;
    int32_t name = status_species_name_entry(id);
    if (name >= 0) lab_window_show(task, LAB_SLOTS_PLACE_NAME, lab_species_names(), name);
    int16_t slots[LAB_SLOTS];
    for (int32_t i = 0; i < LAB_SLOTS; i++) slots[i] = (int16_t)lab_slots_slot(s, i);
    s->on_count = lab_slots_on(slots);
    const uint8_t* names = lab_technique_names();
    const uint8_t* texts = lab_texts();
    for (int32_t i = 0; i < LAB_SLOTS; i++) {
        // Undoes the sign extension of the int16_t array: 0x8001 is held there as -32767 and
        // becomes 0x8001 again before the masks and the palette lookup.
        int32_t slot = (uint16_t)slots[i];
        if (slot == 0) {
            lab_window_hide(task, LAB_SLOTS_PLACE_TECHNIQUES + i);
            lab_window_hide(task, LAB_SLOTS_PLACE_WORDS + i);
            continue;
        }
        bool on = slot & LAB_SLOT_ON;
        lab_window_show(task, LAB_SLOTS_PLACE_TECHNIQUES + i, names, slot & LAB_SLOT_ID, lab_slot_palette(slot));
        lab_window_show(task, LAB_SLOTS_PLACE_WORDS + i, texts, on ? ENTRY_ON : ENTRY_OFF);
    }
    lab_window_show(task, LAB_SLOTS_PLACE_LABEL, texts, ENTRY_ON_COUNT);
    lab_window_number(task, LAB_SLOTS_PLACE_ON_COUNT, s->on_count);
    int32_t technique = lab_slots_slot(s, s->row) & LAB_SLOT_ID;
    if (technique == 0) {
        // Hides an inclusive range, so the text, its label and its number need consecutive places
        // in that order.
        for (int32_t n = LAB_SLOTS_PLACE_TEXT; n <= LAB_SLOTS_PLACE_TEXT_NUMBER; n++) lab_window_hide(task, n);
        return;
    }
    lab_window_show(task, LAB_SLOTS_PLACE_TEXT, lab_technique_texts(), technique);
    lab_window_show(task, LAB_SLOTS_PLACE_TEXT_LABEL, texts, ENTRY_COST);
    lab_window_number(task, LAB_SLOTS_PLACE_TEXT_NUMBER, status_technique_number(technique));
}
