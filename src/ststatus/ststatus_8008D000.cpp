// The techniques page: the user, its field technique and the target, and the recovery they
// bring; with the rules of the field techniques and their use.
#include "src/ststatus/ststatus_8008D000.h"

#include <cstring>

#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"

namespace {

// Lets a party member spend stat 4 on a field technique that restores HP to one member or to the
// whole party. The public functions find a creature's field techniques, read a technique's record
// and carry out its use; the page's handlers call them and show the outcome. Setup gathers the
// techniques of each party slot, then the substate leads from the user to the technique, to a
// target if it takes one, and to a message that confirm clears. The handlers share the page's
// user, cursor, target and return_state, and the cursor has to stay below the user's technique
// count.
enum : int32_t {
    DEPTH = 6,
    // The low 13 bits of a technique word are its id: 0x2005 & 0x1FFF gives 5. Stored words keep
    // their upper bits, so they must be masked before use as an id.
    TECHNIQUE_ID_MASK = 0x1FFF,
    SKILL_SLOTS = 8, // the technique slots' offset in a learned skill
    TECHNIQUE_POWER = 12,
    TECHNIQUE_TARGET = 5,
    ENTRY_PROMPT = 40,
    ENTRY_PROMPT_2 = 21,
    ENTRY_NO_TECHNIQUE = 41,
    ENTRY_PICK_TECHNIQUE = 42,
    ENTRY_PICK_TARGET = 43,
    ENTRY_PANEL_CLOSED = 39,
    ENTRY_TITLE = 9,
    ENTRY_COST = 3,
    CURSOR_X = 166,
    CURSOR_Y = 65,
    CURSOR_STEP = 14,
};

// The panels' frames are not known: the message-window frame stands round the prompt's two lines
// with the message above them, and round the technique panel's title, names, description and cost.
const screen_box prompt_box = {8, 178, 304, 54};
const screen_box technique_box = {160, 36, 152, 138};

// Technique ids start at 1, so id 1 is the record at offset 0. Ids outside the table give null,
// which the readers below turn into 0.
const uint8_t* technique_record(int32_t technique) {
    if (technique < 1 || technique > STATUS_TECHNIQUE_COUNT) return nullptr;
    return records_techniques + (technique - 1) * STATUS_TECHNIQUE_BYTES;
}

// Has to hold before status_stat is used with the creature.
bool creature_valid(int32_t creature) { return creature >= 0 && creature < (int32_t)GAMESTATE_CREATURES; }

bool full(int32_t creature) { return status_stat(creature, 2) >= status_stat(creature, 3); }

} // namespace

// Goes through up to three skills of the creature and lists the field techniques in their slots,
// in the order found. The out array needs room for STATUS_FIELD_TECHNIQUES words, and the return
// value says how many were written.
int32_t status_field_techniques(int32_t creature, int16_t* out) {
    int16_t skills[3];
    int32_t count = 0;
    gamestate_data.funcs.gamestate_find_skills(creature, skills);
    for (int16_t skill : skills) {
        // Skill numbers up to 2, zero and negative ones included, are passed over before any
        // lookup.
        if (skill <= 2) continue;
        uint8_t learned[20];
        if (gamestate_data.funcs.gamestate_get_skill(creature, skill, learned) < 0) continue;
        for (int32_t s = 0; s < 6; s++) {
            // Six slots of two bytes, low byte first, start at offset 8. The last one reads bytes
            // 18 and 19, which is exactly the end of the buffer.
            int16_t word = (int16_t)(learned[SKILL_SLOTS + 2 * s] | learned[SKILL_SLOTS + 2 * s + 1] << 8);
            int32_t id = word & TECHNIQUE_ID_MASK;
            if (id < STATUS_FIELD_TECHNIQUE_FIRST || id > STATUS_FIELD_TECHNIQUE_LAST) continue;
            bool listed = false;
            // Compared by id, not by whole word, so the same technique learned through two skills
            // with different upper bits is listed once.
            for (int32_t k = 0; k < count; k++) listed = listed || (out[k] & TECHNIQUE_ID_MASK) == id;
            // The count check keeps writes inside the caller's array; techniques found after it is
            // full are left out.
            if (!listed && count < STATUS_FIELD_TECHNIQUES) out[count++] = word;
        }
    }
    return count;
}

// The cost is the record's first two bytes, low byte first. An unknown technique costs 0.
int32_t status_technique_cost(int32_t technique) {
    const uint8_t* r = technique_record(technique);
    return r ? r[0] | r[1] << 8 : 0;
}

// Compared with STATUS_TARGET_ONE by the page; other values are treated as the whole party.
int32_t status_technique_target(int32_t technique) {
    const uint8_t* r = technique_record(technique);
    return r ? r[TECHNIQUE_TARGET] : 0;
}

int32_t status_technique_power(int32_t technique) {
    const uint8_t* r = technique_record(technique);
    return r ? r[TECHNIQUE_POWER] : 0;
}

// With power 4 and totals[9] of 50 the amount is 256 + 200 / 8 = 281. Multiplying before dividing
// keeps the fraction: 50 / 8 * 4 would give 24 instead of 25.
int32_t status_recovery_amount(int32_t technique, int32_t user) {
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(user, totals);
    int32_t power = status_technique_power(technique);
    return power * 64 + totals[9] * power / 8;
}

// A target of 0 or more is one creature, a negative one the whole party. The cost is taken only
// after someone gained HP, so a use on full members is free.
status_effect status_use_technique(int32_t user, int32_t target, int32_t technique) {
    status_effect none = {STATUS_ENTRY_NO_EFFECT, -1, 0};
    if (!creature_valid(user)) return none;
    int32_t cost = status_technique_cost(technique);
    // Also keeps the subtraction below from taking stat 4 under zero.
    if (status_stat(user, 4) < cost) return {STATUS_ENTRY_SHORT, -1, 0};
    int32_t amount = status_recovery_amount(technique, user);
    if (target >= 0) {
        status_effect effect = status_recover_hp(target, amount);
        if (!effect.used) return none;
        status_stat(user, 4) = (int16_t)(status_stat(user, 4) - cost);
        return effect;
    }
    bool gained = false;
    // The recovery call stands on the left of the || on purpose: on the right it would be skipped
    // once one member had gained, and the rest would get nothing. Slots without a valid creature
    // are refused by status_recover_hp and add no gain.
    for (int32_t slot = 0; slot < STATUS_PARTY_ROWS; slot++)
        gained = status_recover_hp(gamestate_data.funcs.gamestate_party_member(slot), amount).used || gained;
    if (!gained) return none;
    status_stat(user, 4) = (int16_t)(status_stat(user, 4) - cost);
    // Looked at after the recovery: the full message needs each valid member at max HP, while one
    // member still short gives the amount instead. Reaching the max exactly counts as full here,
    // unlike for a single target.
    bool all_full = true;
    for (int32_t slot = 0; slot < STATUS_PARTY_ROWS; slot++) {
        int32_t c = gamestate_data.funcs.gamestate_party_member(slot);
        if (creature_valid(c) && !full(c)) all_full = false;
    }
    return all_full ? status_effect{STATUS_ENTRY_FULL, -1, 1} : status_effect{STATUS_ENTRY_RECOVERED, amount, 1};
}

namespace {

task_object** row_windows(status_techniques_page* p) { return task_places(&p->task) + STATUS_TECH_PLACE_ROWS; }
message_cursor* cursor_of(status_techniques_page* p) {
    return (message_cursor*)task_places(&p->task)[STATUS_TECH_PLACE_CURSOR];
}

// Valid while the user has at least one technique and the cursor is below that user's count;
// user_choice() lets no one without techniques into the panel.
int32_t technique_id(status_techniques_page* p) { return p->techniques[p->user][p->cursor] & TECHNIQUE_ID_MASK; }
int32_t creature_of_slot(int32_t slot) { return gamestate_data.funcs.gamestate_party_member(slot); }

void setup(status_techniques_page* p) {
    task_object* task = &p->task;
    p->rows.member_count = status_party_count();
    // The lists are gathered once, when the page opens, and the handlers read these copies.
    for (int32_t slot = 0; slot < p->rows.member_count; slot++)
        p->technique_count[slot] = status_field_techniques(creature_of_slot(slot), p->techniques[slot]);
    for (auto& a : p->anims) a.frames = STATUS_ANIM_FRAMES;
    // All rows start opening together here, along with the prompt's frame.
    for (int32_t r = 0; r < p->rows.member_count; r++) window_anim_start(&p->anims[r], 1);
    window_anim_start(&p->anims[STATUS_TECH_ANIM_PROMPT], 1);
    status_party_rows_open(task, STATUS_TECH_PLACE_ROWS, p->layer_key);
    status_window_open(task, STATUS_TECH_PLACE_PROMPT, p->layer_key, 1, 20, 198);
    status_window_open(task, STATUS_TECH_PLACE_PROMPT + 1, p->layer_key, 1, 20, 212);
    status_window_open(task, STATUS_TECH_PLACE_MESSAGE, p->layer_key, 1, 178, 184);
    status_window_open(task, STATUS_TECH_PLACE_TITLE, p->layer_key, 1, 178, 42);
    // One window for each possible technique, 12 right of the cursor's column and on the same rows
    // as the cursor.
    for (int32_t k = 0; k < STATUS_FIELD_TECHNIQUES; k++)
        status_window_open(task, STATUS_TECH_PLACE_NAMES + k, p->layer_key, 1, CURSOR_X + 12,
                           CURSOR_Y + CURSOR_STEP * k);
    status_window_open(task, STATUS_TECH_PLACE_DESCRIPTION, p->layer_key, 1, 178, 140);
    status_window_open(task, STATUS_TECH_PLACE_COST, p->layer_key, 3, 178, 160);
    message_cursor* c = message_cursor_new(p->layer_key, DEPTH - 1, CURSOR_X, CURSOR_Y);
    // Made visible by open_panel() and hidden again by close_panel().
    c->cursor_set_visible(c, 0);
    task_places(task)[STATUS_TECH_PLACE_CURSOR] = &c->task;
    task->next_state(task);
}

void opening(status_techniques_page* p) {
    task_object* task = &p->task;
    // The prompt and the user choice wait first for the rows to be filled and then for the
    // animations to stop.
    if (!status_party_rows_fill_opened(task, &p->rows, p->anims, row_windows(p))) return;
    if (status_anims_running(p->anims, STATUS_TECH_ANIMS)) return;
    status_label_show(&p->task, STATUS_TECH_PLACE_PROMPT, ENTRY_PROMPT);
    status_label_show(&p->task, STATUS_TECH_PLACE_PROMPT + 1, ENTRY_PROMPT_2);
    task->set_substate(task, STATUS_TECH_USER);
}

// The party cursor moved within the party without wrapping: whether it moved.
bool move_in_party(status_techniques_page* p, int32_t* slot) {
    int32_t to = *slot;
    if (pad_action_moved(STATUS_ACTION_UP) && to > 0) to--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && to < p->rows.member_count - 1) to++;
    // At either end of the party nothing moves and false is returned, so the caller goes on to
    // look at confirm and cancel. True means the step's input is used up.
    if (to == *slot) return false;
    *slot = to;
    sound_module.sound_play(STATUS_SOUND_LIST_MOVE);
    return true;
}

// Brings the cursor, the description and the cost in line with p->cursor, so it has to be called
// after each change of it.
void show_technique(status_techniques_page* p) {
    cursor_of(p)->cursor_set_position(cursor_of(p), CURSOR_X, CURSOR_Y + CURSOR_STEP * p->cursor);
    const uint8_t* texts = cdload_module.cdload_load_file(records_language + STATUS_TECHNIQUE_TEXT_FILE);
    status_window_show(status_window(&p->task, STATUS_TECH_PLACE_DESCRIPTION), texts, technique_id(p));
    status_label_show(&p->task, STATUS_TECH_PLACE_COST, ENTRY_COST, status_technique_cost(technique_id(p)));
}

void open_panel(status_techniques_page* p) {
    window_anim_start(&p->anims[STATUS_TECH_ANIM_PANEL], 1);
    status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, ENTRY_PICK_TECHNIQUE);
    status_label_show(&p->task, STATUS_TECH_PLACE_TITLE, ENTRY_TITLE);
    const uint8_t* names = cdload_module.cdload_load_file(records_language + STATUS_TECHNIQUE_NAME_FILE);
    // Users have different numbers of techniques, so the windows past this user's count are
    // hidden.
    for (int32_t k = 0; k < STATUS_FIELD_TECHNIQUES; k++) {
        if (k < p->technique_count[p->user])
            status_window_show(status_window(&p->task, STATUS_TECH_PLACE_NAMES + k), names,
                               p->techniques[p->user][k] & TECHNIQUE_ID_MASK);
        else
            status_window_hide(&p->task, STATUS_TECH_PLACE_NAMES + k);
    }
    // Reset before show_technique() reads it, since the cursor left from another user could lie
    // past this user's list.
    p->cursor = 0;
    show_technique(p);
    cursor_of(p)->cursor_set_visible(cursor_of(p), 1);
}

void close_panel(status_techniques_page* p) {
    window_anim_start(&p->anims[STATUS_TECH_ANIM_PANEL], 0);
    // Relies on the places from the title to the cost being consecutive.
    for (int32_t n = STATUS_TECH_PLACE_TITLE; n <= STATUS_TECH_PLACE_COST; n++) status_window_hide(&p->task, n);
    cursor_of(p)->cursor_set_visible(cursor_of(p), 0);
    status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, ENTRY_PANEL_CLOSED);
}

void user_choice(status_techniques_page* p) {
    if (move_in_party(p, &p->user)) return;
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        // The message takes the first prompt line's place, and acknowledge() later puts the prompt
        // back there.
        if (p->technique_count[p->user] == 0) {
            status_label_show(&p->task, STATUS_TECH_PLACE_PROMPT, ENTRY_NO_TECHNIQUE);
            p->task.set_substate(&p->task, STATUS_TECH_NONE);
            return;
        }
        open_panel(p);
        p->task.set_substate(&p->task, STATUS_TECH_CHOICE);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        // Runs over both prompt lines up to the message, so these places have to stay in order.
        for (int32_t n = STATUS_TECH_PLACE_PROMPT; n <= STATUS_TECH_PLACE_MESSAGE; n++)
            status_window_hide(&p->task, n);
        window_anim_start(&p->anims[STATUS_TECH_ANIM_PROMPT], 0);
        // Start value for closing(), which shuts the rows in turn.
        p->rows_to_close = p->rows.member_count;
        p->task.set_substate(&p->task, STATUS_TECH_CLOSING);
    }
}

// A negative slot means the whole party and is passed on as target -1. With or without effect the
// page goes to the result substate, and return_state must already be set for the way back.
void use(status_techniques_page* p, int32_t target_slot) {
    int32_t target = target_slot < 0 ? -1 : creature_of_slot(target_slot);
    status_effect effect = status_use_technique(creature_of_slot(p->user), target, technique_id(p));
    status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, effect.entry, effect.number);
    if (effect.used) {
        // The user's stat 4 changes as well as the targets' HP, so all rows are filled again, not
        // just the target's.
        for (int32_t r = 0; r < p->rows.member_count; r++) status_party_row_fill(row_windows(p), r);
        sound_module.sound_play(STATUS_SOUND_USED);
    }
    p->task.set_substate(&p->task, STATUS_TECH_RESULT);
}

// Lets the page send a lack of stat 4 to its own message before status_use_technique is called.
bool cost_covered(status_techniques_page* p) {
    return status_stat(creature_of_slot(p->user), 4) >= status_technique_cost(technique_id(p));
}

void technique_choice(status_techniques_page* p) {
    int32_t cursor = p->cursor;
    if (pad_action_moved(STATUS_ACTION_UP) && cursor > 0) cursor--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && cursor < p->technique_count[p->user] - 1) cursor++;
    // A move ends the step, so confirm acts on a technique whose description and cost are already
    // shown.
    if (cursor != p->cursor) {
        p->cursor = cursor;
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        show_technique(p);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        if (!cost_covered(p)) {
            status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, STATUS_ENTRY_SHORT);
            p->task.set_substate(&p->task, STATUS_TECH_SHORT);
            return;
        }
        // Meant for the whole-party use below; a single target's use sets it anew in
        // target_choice().
        p->return_state = STATUS_TECH_CHOICE;
        if (status_technique_target(technique_id(p)) == STATUS_TARGET_ONE) {
            status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, ENTRY_PICK_TARGET);
            // Each technique chosen for one member starts with the first party row.
            p->target = 0;
            p->task.set_substate(&p->task, STATUS_TECH_TARGET);
            return;
        }
        use(p, -1);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        close_panel(p);
        p->task.set_substate(&p->task, STATUS_TECH_USER);
    }
}

void target_choice(status_techniques_page* p) {
    if (move_in_party(p, &p->target)) return;
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        // Checked again because the page returns here after a use, with less of stat 4 left: with
        // 10 and a cost of 6, the first use leaves 4 and the second confirm ends in this message.
        if (!cost_covered(p)) {
            sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
            status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, STATUS_ENTRY_SHORT);
            p->task.set_substate(&p->task, STATUS_TECH_TARGET_SHORT);
            return;
        }
        // After the result the player stays at the target choice and can use the technique again
        // at once.
        p->return_state = STATUS_TECH_TARGET;
        use(p, p->target);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        status_label_show(&p->task, STATUS_TECH_PLACE_MESSAGE, ENTRY_PICK_TECHNIQUE);
        // The technique panel was left open during the target choice, so only the message needs to
        // change back.
        p->task.set_substate(&p->task, STATUS_TECH_CHOICE);
    }
}

// Circle clears a message back to a choice.
void acknowledge(status_techniques_page* p, int32_t to, int32_t place, int32_t entry) {
    if (!pad_action_pressed(STATUS_ACTION_CONFIRM)) return;
    sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
    // Writes over the message with the text of the choice being returned to, so place and entry
    // must match the substate passed in.
    status_label_show(&p->task, place, entry);
    p->task.set_substate(&p->task, to);
}

void closing(status_techniques_page* p) {
    // The page ends when the rows have been shut in turn and the prompt's animation has stopped
    // too.
    if (status_party_rows_close_next(&p->rows, p->anims, row_windows(p), &p->rows_to_close) &&
        !status_anims_running(p->anims, STATUS_TECH_ANIMS))
        p->task.set_state(&p->task, TASK_STATE_END);
}

void draw(status_techniques_page* p) {
    status_party_rows_draw(&p->rows, p->anims, p->layer_key, p->ot_slot);
    // The prompt and the technique panel have animations of their own, so the panel can open and
    // close while the prompt stays.
    status_stand_in_draw(prompt_box, p->layer_key, p->ot_slot, p->anims[STATUS_TECH_ANIM_PROMPT].value);
    status_stand_in_draw(technique_box, p->layer_key, p->ot_slot, p->anims[STATUS_TECH_ANIM_PANEL].value);
    int32_t s = p->task.substate;
    // In front of the rows, whose upper bars lie where the cursors stand.
    if (s == STATUS_TECH_USER || s == STATUS_TECH_CHOICE || s == STATUS_TECH_TARGET)
        status_member_cursor_draw(p->user, p->layer_key, STATUS_CURSOR_DEPTH);
    // Added to the user's cursor, so both party members are marked while the target is chosen.
    if (s == STATUS_TECH_TARGET)
        status_member_cursor_draw(p->target, p->layer_key, STATUS_CURSOR_DEPTH);
}

} // namespace

void status_techniques_page_task(task_object* task, void*) {
    auto* p = (status_techniques_page*)task;
    if (task->state == 0) {
        setup(p);
        return;
    }
    if (task->state != 1) return;
    // Runs before the handlers, so that opening() and closing() test the animations as they stand
    // in this call.
    for (auto& a : p->anims) ststatus_screen_funcs.window_anim_step(&a);
    switch (task->substate) {
    case STATUS_TECH_USER: user_choice(p); break;
    case STATUS_TECH_NONE: acknowledge(p, STATUS_TECH_USER, STATUS_TECH_PLACE_PROMPT, ENTRY_PROMPT); break;
    case STATUS_TECH_CHOICE: technique_choice(p); break;
    case STATUS_TECH_SHORT:
        acknowledge(p, STATUS_TECH_CHOICE, STATUS_TECH_PLACE_MESSAGE, ENTRY_PICK_TECHNIQUE);
        break;
    case STATUS_TECH_TARGET: target_choice(p); break;
    // Returns to the technique choice instead of the target, since the chosen technique can't be
    // paid for any more.
    case STATUS_TECH_TARGET_SHORT:
        acknowledge(p, STATUS_TECH_CHOICE, STATUS_TECH_PLACE_MESSAGE, ENTRY_PICK_TECHNIQUE);
        break;
    // return_state tells where the use was confirmed, and the message restored belongs to that
    // choice: the target's after a single target, the technique's after the whole party.
    case STATUS_TECH_RESULT:
        acknowledge(p, p->return_state, STATUS_TECH_PLACE_MESSAGE,
                    p->return_state == STATUS_TECH_TARGET ? ENTRY_PICK_TARGET : ENTRY_PICK_TECHNIQUE);
        break;
    default:
        // The substates below the user choice all belong to the opening.
        if (task->substate < STATUS_TECH_USER) opening(p);
        else if (task->substate == STATUS_TECH_CLOSING) closing(p);
        break;
    }
    draw(p);
}

task_object* status_techniques_page_new(int32_t layer_key) {
    auto* p = (status_techniques_page*)task_create(status_techniques_page_task, (int32_t)sizeof(status_techniques_page),
                                                   STATUS_TECH_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->layer_key = layer_key;
    // The depth draw() passes for the rows and both panels; the technique cursor is made at DEPTH
    // - 1 to stand in front of them.
    p->ot_slot = DEPTH;
    return &p->task;
}
