// The lab's skill settings screen and its set-skill chooser.
#include "src/stgvxlab/stgvxlab_80088000.h"

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/stgvxlab/stgvxlab_80087000.h"
#include "src/stgvxlab/stgvxlab_80089000.h"
#include "src/ststatus/ststatus_80095000.h"

namespace {

// Holds two tasks: the skill settings of the selected party member, and the chooser that replaces
// one of its set skills. The settings' substates come in groups: 0 to 4 show the actions, 40 to 42
// let a child skill view pick a set skill, 10 to 12 run the chooser, 20 to 22 the slots screen,
// and 30 to 32 and 50 to 52 a message. Children sit in the task's places, and an emptied place is
// the signal to go on. The chooser stores its result in the game state, so the settings read the
// skills again on returning to substate 0.
enum : int32_t {
    GLYPHS_TEXT = 1,
    WINDOW_DEPTH = 5,
    LINE_STEP = 14,
    CURSOR_X = 154,
    ACTION_Y = 115,
    // Panels 0 to 3 open and close together. M1 and M2 are opened singly, M1 for the message over
    // the actions and M2 for the one shown while a skill is being picked.
    PANELS = 4,
    M1 = 4,
    M2 = 5,
    STATS = 13,
    STAT_FIRST = 6,
    STEP_CHOOSE = 0,
    STEP_LEAVE = 1,
    // The next two values are also substate numbers: picking() jumps to whatever the step holds,
    // so they must match the cases in lab_skill_settings_step.
    STEP_SET_SKILLS = 10,
    STEP_SLOTS = 20,
    ENTRY_TITLE = 1,
    ENTRY_NO_SKILL = 27,
    ENTRY_ACTIONS = 33,
    ENTRY_FEW_SKILLS = 36, // + the action: 37 no skill for the technique slots
    ENTRY_NO_SLOTS = 37,
    PALETTE_ACTIVE = 1,
    PALETTE_REDUCED = 6,
    PANEL_FRAMES_SETTINGS = 10,
    // The chooser.
    CHOOSER_PANEL_FRAMES = 10,
    CHOOSER_DEPTH = 6,
    CHOOSER_LIST_X = 26,
    CHOOSER_COLUMN_STEP = 133,
    CHOOSER_LIST_Y = 22,
    CHOOSER_TEXT_DX = 13,
    CHOOSER_MARK_X = 24,
    CHOOSER_MARK_FRAME = 62,
    CHOOSER_ARROW_UP = 52,
    CHOOSER_ARROW_DOWN = 53,
    CHOOSER_ARROW_TIME = 8,
    CHOOSER_ARROWS_ABOVE = 9,
    QUESTION_Y = 131,
    QUESTION_CHOICES = 4,
    ENTRY_QUESTION = 43,
    ENTRY_NO_ACTIVE = 44,
};

// The panels' boxes round the windows each opens, places of this port's choosing (the lab's
// own frames are not known): the settings' set skills, stats, title and actions, its two
// message panels; the chooser's list with the chosen skill's details, and its question.
const screen_box settings_boxes[LAB_SETTINGS_PANELS] = {
    {146, 17, 166, 46}, {40, 74, 100, 102},  {166, 83, 140, 18},
    {146, 110, 166, 34}, {156, 180, 156, 20}, {156, 180, 156, 20},
};
const screen_box chooser_list_box = {16, 17, 290, 76};
const screen_box chooser_question_box = {146, 112, 166, 76};

const lab_skill_details_places chooser_details = {LAB_CHOOSER_PLACE_NAME, LAB_CHOOSER_PLACE_LEVEL_LABEL, LAB_CHOOSER_PLACE_LEVEL,
                                                  LAB_CHOOSER_PLACE_TECHNIQUES, LAB_CHOOSER_PLACE_STATS};

// Looked up afresh on each call from the lab's selected place, so that selection must not change
// while this screen is open.
int32_t creature_of(const lab_skill_settings_record* s) {
    return gamestate_data.funcs.gamestate_party_member(s->lab->selected_place);
}

// Tests just the last of the four. This is enough because they start together and panel 3 has the
// largest frame count, 10; giving another panel more frames would need a different test.
bool panels_done(const lab_skill_settings_record* s) { return !s->panels[PANELS - 1].running; }

void panels(lab_skill_settings_record* s, int32_t open) {
    for (int32_t p = 0; p < PANELS; p++) window_anim_start(&s->panels[p], open);
}

// Null when no view is open, or once the last one has ended, so callers check it unless they have
// just created the view.
lab_skill_view_record* view_of(lab_skill_settings_record* s) {
    return (lab_skill_view_record*)task_places(&s->task)[LAB_SETTINGS_PLACE_VIEW];
}

void view_close(lab_skill_settings_record* s) {
    if (lab_skill_view_record* v = view_of(s)) v->lab_skill_view_close(v);
}

// Action 0 is at y 115 and action 1 at 129, the same heights as the two action windows.
void cursor(lab_skill_settings_record* s, int32_t visible) {
    lab_cursor_place(&s->task, LAB_SETTINGS_PLACE_CURSOR, CURSOR_X, ACTION_Y + LINE_STEP * s->action, visible);
}

void settings_windows_open(lab_skill_settings_record* s) {
    task_object* task = &s->task;
    lab_window_open(task, LAB_SETTINGS_PLACE_TITLE, GLYPHS_TEXT, 174, 87, WINDOW_DEPTH);
    for (int32_t i = 0; i < STATS; i++) {
        bool left = i < 6;
        lab_window_open(task, LAB_SETTINGS_PLACE_STATS + i, GLYPHS_TEXT, left ? 50 : 91, 79 + LINE_STEP * (left ? i : i - 6),
                        WINDOW_DEPTH);
    }
    for (int32_t i = 0; i < LAB_SET_SKILLS; i++)
        lab_window_open(task, LAB_SETTINGS_PLACE_SKILLS + i, GLYPHS_TEXT, 167, 22 + LINE_STEP * i, WINDOW_DEPTH);
    lab_window_open(task, LAB_SETTINGS_PLACE_ACTIONS, GLYPHS_TEXT, 167, 115, WINDOW_DEPTH);
    lab_window_open(task, LAB_SETTINGS_PLACE_ACTIONS + 1, GLYPHS_TEXT, 167, 129, WINDOW_DEPTH);
    // One window serves both messages; the two panels behind it share the same box and differ in
    // when they open.
    lab_window_open(task, LAB_SETTINGS_PLACE_MESSAGE, GLYPHS_TEXT, 164, 184, WINDOW_DEPTH);
    lab_cursor_open(task, LAB_SETTINGS_PLACE_CURSOR, CURSOR_X, ACTION_Y, WINDOW_DEPTH);
}

// Unlike the exchange list, the two actions do not wrap round.
void choosing(lab_skill_settings_record* s) {
    task_object* task = &s->task;
    int32_t action = s->action;
    if (pad_action_moved(LAB_ACTION_UP) && action > 0) action--;
    else if (pad_action_moved(LAB_ACTION_DOWN) && action < 1) action++;
    if (action != s->action) {
        s->action = action;
        sound_module.sound_play(LAB_SOUND_CURSOR);
        cursor(s, 1);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        // Changing the set skills needs more than three learned skills, and the technique slots
        // need at least one. The message is picked by adding the action to the entry: three
        // learned skills and action 0 show 36, none and action 1 show 37.
        if ((s->action == 0 && s->learned_count <= LAB_SET_SKILLS) || (s->action == 1 && s->learned_count == 0)) {
            task->set_substate(task, 30);
            window_anim_start(&s->panels[M1], 1);
            cursor(s, 0);
            return;
        }
        task->next_substate(task);
        // The step has to outlast the closing of the panels in substate 3, as substate 4 decides
        // by it whether to leave or go on.
        task->set_step(task, STEP_CHOOSE);
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        task->next_substate(task);
        task->set_step(task, STEP_LEAVE);
    }
}

// Sub-state 41: a set skill chosen in the skill view, or the view closed.
void picking(lab_skill_settings_record* s) {
    task_object* task = &s->task;
    lab_skill_view_record* v = view_of(s);
    // The view reads Up and Down and keeps the row itself; this function reads Confirm and Cancel
    // once the view has reached browsing. The view was created with closable 0, so the two do not
    // both act on Cancel.
    if (!v || v->task.substate < LAB_VIEW_BROWSING) return;
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        // The slots path first makes sure that the skill has something to set. The view lists the
        // set skills alone, so its row serves as the index into set.
        if (task->step == STEP_SLOTS) {
            int16_t set[LAB_SET_SKILLS] = {-1, -1, -1};
            uint8_t learned[sizeof(vexling_skill)] = {};
            int32_t creature = creature_of(s);
            gamestate_data.funcs.gamestate_find_skills(creature, set);
            gamestate_data.funcs.gamestate_get_skill(creature, set[v->row], learned);
            bool any = false;
            for (int32_t i = 0; i < LAB_SLOTS; i++)
                if (learned[LAB_SKILL_ENTRY_SLOTS + 2 * i] || learned[LAB_SKILL_ENTRY_SLOTS + 2 * i + 1]) any = true;
            if (!any) {
                lab_go(task, 50);
                window_anim_start(&s->panels[M2], 1);
                // This also stops the view from reading the pad, so its row cannot change under
                // the message.
                v->task.set_substate(&v->task, LAB_VIEW_CURSOR_HIDDEN);
                return;
            }
        }
        // Kept here because the view ends before the chooser or the slots screen is given the row,
        // and the next view starts from it.
        s->row = v->row;
        // The step is 10 or 20, the first substate of the chooser's or the slots screen's group.
        task->set_substate(task, task->step);
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        v->lab_skill_view_close(v);
        task->next_substate(task);
    }
}

} // namespace

task_object* lab_skill_settings_new(lab_task_record* lab) {
    auto* s = (lab_skill_settings_record*)task_create(lab_skill_settings_task, (int32_t)sizeof(lab_skill_settings_record),
                                                      LAB_SETTINGS_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->lab = lab;
    s->layer_key = LAB_LAYER_KEY;
    // The panels are drawn in slot 6 and the windows opened in slot 5, one apart like slots 2 and
    // 1 in the skill view.
    s->ot_base = 6;
    return &s->task;
}

void lab_skill_settings_task(task_object* task, void*) {
    auto* s = (lab_skill_settings_record*)task;
    switch (task->state) {
    case 0: {
        const int32_t frames[LAB_SETTINGS_PANELS] = {10, 10, 8, 10, 10, 10};
        for (int32_t p = 0; p < LAB_SETTINGS_PANELS; p++) s->panels[p].frames = frames[p];
        settings_windows_open(s);
        task->next_state(task);
        return;
    }
    case 1:
        for (window_anim& a : s->panels) stgvxlab_screen_funcs.window_anim_step(&a);
        lab_skill_settings_step(s);
        if (task->state != 1) return;
        for (int32_t p = 0; p < LAB_SETTINGS_PANELS; p++) lab_panel_draw(s->panels[p], settings_boxes[p], s->ot_base);
        return;
    default: return;
    }
}

// As in the lab's other screens, break advances by one substate and return either waits or has
// already set the next.
void lab_skill_settings_step(lab_skill_settings_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    lab_task_record* lab = s->lab;
    int32_t creature = creature_of(s);
    switch (task->substate) {
    case 0:
        gamestate_data.funcs.gamestate_find_skills(creature, s->skills);
        // The first three entries of skills are the set ones and the learned ones follow. Both are
        // read each time the screen comes back to substate 0, so changes made by the chooser show
        // up.
        s->learned_count = lab_learned_list(creature, s->skills + LAB_SET_SKILLS);
        panels(s, 1);
        break;
    case 1:
        if (!panels_done(s)) return;
        lab_skill_settings_fill(s);
        break;
    case LAB_SETTINGS_CHOOSING: choosing(s); return;
    case 3:
        panels(s, 0);
        for (int32_t n = 0; n < LAB_SETTINGS_PLACE_CURSOR; n++) lab_window_hide(task, n);
        cursor(s, 0);
        // Substate 4 still needs the step that choosing() stored.
        lab_next_substate(task);
        return;
    case 4:
        if (!panels_done(s)) return;
        if (task->step == STEP_LEAVE) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        // Each visit to the picking group from the actions starts at the top row; coming back from
        // the chooser or the slots screen keeps the row.
        s->row = 0;
        task->set_substate(task, 40);
        // The step now tells picking() where a confirmed skill leads.
        task->set_step(task, s->action == 0 ? STEP_SET_SKILLS : STEP_SLOTS);
        return;
    // The chooser's list box runs from x 16 to 306, so the lab menu is closed along with the view.
    // Substate 20 closes the view alone.
    case 10:
        lab->lab_menu_call_close(lab);
        view_close(s);
        break;
    case 11:
        // The chooser is created only after the menu is idle and the view's place has emptied.
        if (!lab->lab_menu_idle(lab) || places[LAB_SETTINGS_PLACE_VIEW]) return;
        places[LAB_SETTINGS_PLACE_CHOOSER] = lab_skill_chooser_new(creature, s->row);
        break;
    case 12:
        if (places[LAB_SETTINGS_PLACE_CHOOSER]) return;
        lab->lab_menu_call_reopen(lab);
        // Returning to 40 makes a new view, which lists the skills as the chooser left them.
        task->set_substate(task, 40);
        task->set_step(task, STEP_SET_SKILLS);
        return;
    case 20: view_close(s); break;
    case 21:
        if (places[LAB_SETTINGS_PLACE_VIEW]) return;
        places[LAB_SETTINGS_PLACE_SLOTS] = lab_slots_screen_new(creature, s->row);
        break;
    case 22:
        if (places[LAB_SETTINGS_PLACE_SLOTS]) return;
        task->set_substate(task, 40);
        task->set_step(task, STEP_SLOTS);
        return;
    case 30:
        if (s->panels[M1].running) return;
        lab_window_show(task, LAB_SETTINGS_PLACE_MESSAGE, lab_texts(), ENTRY_FEW_SKILLS + s->action);
        break;
    case LAB_SETTINGS_MESSAGE:
        // The message waits for Confirm; Cancel does nothing here.
        if (!pad_action_pressed(LAB_ACTION_CONFIRM)) return;
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        window_anim_start(&s->panels[M1], 0);
        lab_window_hide(task, LAB_SETTINGS_PLACE_MESSAGE);
        break;
    case 32:
        if (s->panels[M1].running) return;
        cursor(s, 1);
        task->set_substate(task, LAB_SETTINGS_CHOOSING);
        return;
    case 40:
        // The zeros ask for a list of the set skills alone and a view that does not close itself.
        if (!places[LAB_SETTINGS_PLACE_VIEW]) places[LAB_SETTINGS_PLACE_VIEW] = lab_skill_view_new(creature, 0, 0);
        // Must come before the view's own substate 1, which places the cursor and fills the
        // details from this row.
        view_of(s)->row = s->row;
        lab_next_substate(task);
        return;
    case LAB_SETTINGS_PICKING: picking(s); return;
    case 42:
        // The view is still closing while its place is filled. After that, substate 0 reads the
        // skills again and reopens the four panels.
        if (places[LAB_SETTINGS_PLACE_VIEW]) return;
        task->set_substate(task, 0);
        return;
    // Unlike the message at 30, this one appears with the skill view still open behind it, so 52
    // returns to picking and not to the actions.
    case 50:
        if (s->panels[M2].running) return;
        lab_window_show(task, LAB_SETTINGS_PLACE_MESSAGE, lab_texts(), ENTRY_NO_SLOTS);
        lab_next_substate(task);
        return;
    case LAB_SETTINGS_SLOTS_MESSAGE:
        if (!pad_action_pressed(LAB_ACTION_CONFIRM)) return;
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        window_anim_start(&s->panels[M2], 0);
        lab_window_hide(task, LAB_SETTINGS_PLACE_MESSAGE);
        lab_next_substate(task);
        return;
    case 52:
        if (s->panels[M2].running) return;
        task->set_substate(task, LAB_SETTINGS_PICKING);
        task->set_step(task, STEP_SLOTS);
        // The view's substate 5 shows the cursor and then goes back to browsing by itself.
        if (lab_skill_view_record* v = view_of(s)) v->task.set_substate(&v->task, LAB_VIEW_CURSOR_SHOWN);
        return;
    default: return;
    }
    task->next_substate(task);
}

void lab_skill_settings_fill(lab_skill_settings_record* s) {
    task_object* task = &s->task;
    int32_t creature = creature_of(s);
    lab_window_show(task, LAB_SETTINGS_PLACE_TITLE, lab_texts(), ENTRY_TITLE);
    int32_t active = status_active_skill(creature);
    for (int32_t i = 0; i < LAB_SET_SKILLS; i++) {
        int32_t id = s->skills[i];
        // An empty first set skill is taken to mean that there are none: the first row says so and
        // the other two are hidden.
        if (i == 0 && id < LAB_SKILL_FIRST) {
            lab_window_show(task, LAB_SETTINGS_PLACE_SKILLS, lab_texts(), ENTRY_NO_SKILL);
            lab_window_hide(task, LAB_SETTINGS_PLACE_SKILLS + 1);
            lab_window_hide(task, LAB_SETTINGS_PLACE_SKILLS + 2);
            break;
        }
        int32_t entry = id >= LAB_SKILL_FIRST ? status_species_name_entry(id) : -1;
        if (entry < 0) lab_window_hide(task, LAB_SETTINGS_PLACE_SKILLS + i);
        else lab_window_show(task, LAB_SETTINGS_PLACE_SKILLS + i, lab_species_names(), entry, id == active ? PALETTE_ACTIVE : 0);
    }
    lab_window_show(task, LAB_SETTINGS_PLACE_ACTIONS, lab_texts(), ENTRY_ACTIONS);
    lab_window_show(task, LAB_SETTINGS_PLACE_ACTIONS + 1, lab_texts(), ENTRY_ACTIONS + 1);
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    for (int32_t i = 0; i < STATS; i++) {
        int32_t stat = STAT_FIRST + i;
        // The index is that of the word in totals which marks the stat as reduced; -1 means that
        // the stat has none and keeps the plain colour.
        int32_t flag = stat == 6 ? 19 : stat == 7 ? 20 : stat == 10 ? 21 : -1;
        int32_t palette = flag >= 0 && totals[flag] != 0 ? PALETTE_REDUCED : 0;
        // These are the creature's own stats. The skill details add the bonus of the skill's form,
        // so the two can differ for the same stat.
        lab_window_number(task, LAB_SETTINGS_PLACE_STATS + i, lab_stat_shown(totals[stat]), palette);
    }
    cursor(s, 1);
}

namespace {

// Gives 0 for a position outside the learned list. Callers compare with LAB_SKILL_FIRST, so such a
// position counts as empty.
int32_t chooser_entry(const lab_skill_chooser_record* c, int32_t column, int32_t row) {
    int32_t k = lab_chooser_index(column, c->pair, row);
    // The learned list begins after the three set skills in the same array, hence the offset.
    return k >= 0 && k < LAB_LEARNED ? c->skills[LAB_SET_SKILLS + k] : 0;
}

// Used to keep one skill from being set twice.
bool is_set(const lab_skill_chooser_record* c, int32_t id) {
    for (int32_t k = 0; k < LAB_SET_SKILLS; k++)
        if (c->skills[k] == id) return true;
    return false;
}

// Column 1, row 2 puts the cursor at x 26 + 133 = 159 and y 22 + 28 = 50; the names start 13
// pixels to its right.
void chooser_cursor(lab_skill_chooser_record* c, int32_t visible) {
    lab_cursor_place(&c->task, LAB_CHOOSER_PLACE_CURSOR, CHOOSER_LIST_X + CHOOSER_COLUMN_STEP * c->column,
                     CHOOSER_LIST_Y + LINE_STEP * c->row, visible);
}

void chooser_windows_open(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    // A row's left and right names take neighbouring places, 2 * r + col from the first.
    // lab_skill_chooser_fill uses the same formula, so the two must change together.
    for (int32_t r = 0; r < LAB_CHOOSER_ROWS; r++)
        for (int32_t col = 0; col < LAB_CHOOSER_COLUMNS; col++)
            lab_window_open(task, LAB_CHOOSER_PLACE_LIST + 2 * r + col, GLYPHS_TEXT,
                            CHOOSER_LIST_X + CHOOSER_TEXT_DX + CHOOSER_COLUMN_STEP * col, CHOOSER_LIST_Y + LINE_STEP * r,
                            WINDOW_DEPTH);
    lab_window_open(task, LAB_CHOOSER_PLACE_NAME, GLYPHS_TEXT, 91, 106, WINDOW_DEPTH);
    lab_window_open(task, LAB_CHOOSER_PLACE_LEVEL_LABEL, GLYPHS_TEXT, 235, 106, WINDOW_DEPTH);
    lab_window_open(task, LAB_CHOOSER_PLACE_LEVEL, GLYPHS_TEXT, 301, 106, WINDOW_DEPTH);
    for (int32_t i = 0; i < LAB_SLOTS; i++)
        lab_window_open(task, LAB_CHOOSER_PLACE_TECHNIQUES + i, GLYPHS_TEXT, 194, 139 + LINE_STEP * i, WINDOW_DEPTH);
    for (int32_t i = 0; i < STATS; i++) {
        bool left = i < 6;
        lab_window_open(task, LAB_CHOOSER_PLACE_STATS + i, GLYPHS_TEXT, left ? 125 : 167, 127 + LINE_STEP * (left ? i : i - 6),
                        WINDOW_DEPTH);
    }
    lab_cursor_open(task, LAB_CHOOSER_PLACE_CURSOR, CHOOSER_LIST_X, CHOOSER_LIST_Y, WINDOW_DEPTH);
    // The question stands one line above its choices, at y 117, with the four choices from 131 to
    // 173.
    lab_window_open(task, LAB_CHOOSER_PLACE_QUESTION, GLYPHS_TEXT, 167, QUESTION_Y - LINE_STEP, WINDOW_DEPTH);
    for (int32_t k = 0; k < QUESTION_CHOICES; k++)
        lab_window_open(task, LAB_CHOOSER_PLACE_CHOICES + k, GLYPHS_TEXT, 167, QUESTION_Y + LINE_STEP * k, WINDOW_DEPTH);
    lab_cursor_open(task, LAB_CHOOSER_PLACE_QUESTION_CURSOR, CURSOR_X, QUESTION_Y, WINDOW_DEPTH);
}

// Closing goes through substate 0 again: with step 1 it waits for the list panel and ends the
// task, where step 0 meant that the panel was opening.
void chooser_close(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    for (int32_t n = 0; n < LAB_CHOOSER_PLACE_CURSOR; n++) lab_window_hide(task, n);
    chooser_cursor(c, 0);
    window_anim_start(&c->list_panel, 0);
    task->set_substate(task, 0);
    task->set_step(task, 1);
}

void listing(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    int32_t rows = lab_chooser_rows(c->count);
    int32_t column = c->column, row = c->row, pair = c->pair;
    // L1 and R1 cancel each other: neither pages while the other is held.
    if (pad_action_moved(LAB_ACTION_L1) && !pad_action_held(LAB_ACTION_R1)) {
        pair = lab_chooser_page(pair, -1, c->count);
    } else if (pad_action_moved(LAB_ACTION_R1) && !pad_action_held(LAB_ACTION_L1)) {
        pair = lab_chooser_page(pair, 1, c->count);
    } else if (pad_action_moved(LAB_ACTION_UP)) {
        if (row > 0) row--;
        else if (pair > 0) pair--;
    } else if (pad_action_moved(LAB_ACTION_DOWN)) {
        // When the list does not fill the window the cursor stops at its last row. Otherwise the
        // cursor goes to the bottom row first, and then the list scrolls by one pair.
        if (c->count < 2 * LAB_CHOOSER_ROWS) {
            if (row < rows - 1) row++;
        } else if (row < LAB_CHOOSER_ROWS - 1) {
            // This bound lets the scroll run past the last full page; the check on the target
            // entry further down is what refuses a move onto an empty one.
            row++;
        } else if (pair < rows - 1) {
            pair++;
        }
    } else if (pad_action_pressed(LAB_ACTION_LEFT)) {
        column = 0;
    } else if (pad_action_pressed(LAB_ACTION_RIGHT)) {
        int32_t k = lab_chooser_index(1, pair, row);
        // The right column is entered only if this row has a skill there, since an odd count
        // leaves the last row half filled.
        if (k < LAB_LEARNED && c->skills[LAB_SET_SKILLS + k] >= LAB_SKILL_FIRST) column = 1;
    }
    if (column != c->column || row != c->row || pair != c->pair) {
        // A move onto an empty entry is undone, but in the right column falls back to the left.
        auto entry_at = [c](int32_t col, int32_t p, int32_t r) {
            int32_t k = lab_chooser_index(col, p, r);
            return k >= 0 && k < LAB_LEARNED ? c->skills[LAB_SET_SKILLS + k] : 0;
        };
        if (entry_at(column, pair, row) < LAB_SKILL_FIRST && column == 1) column = 0;
        // A refused move leaves the three fields as they were and makes no sound, and Confirm and
        // Cancel are still read in the same call.
        if (entry_at(column, pair, row) >= LAB_SKILL_FIRST) {
            c->column = column;
            c->row = row;
            c->pair = pair;
            chooser_cursor(c, 1);
            sound_module.sound_play(LAB_SOUND_CURSOR);
            lab_skill_chooser_fill(c);
            return;
        }
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        int32_t id = chooser_entry(c, c->column, c->row);
        // A skill that is already set is refused, the one in the place being replaced included.
        if (id < LAB_SKILL_FIRST || is_set(c, id)) {
            sound_module.sound_play(LAB_SOUND_CANCEL);
            return;
        }
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        // Must be read before the next line overwrites it, as it decides whether the question
        // follows.
        int32_t replaced = c->skills[c->row_replaced];
        c->skills[c->row_replaced] = (int16_t)id;
        gamestate_data.funcs.gamestate_set_skills(c->creature, c->skills);
        // Replacing the active skill leaves the creature without a valid one, so the player is
        // asked for a new one in substate 2. The active skill is read after the new set is stored,
        // so this depends on gamestate_set_skills leaving it alone.
        if (replaced >= LAB_SKILL_FIRST && replaced == status_active_skill(c->creature)) {
            task->set_substate(task, 2);
            return;
        }
        chooser_close(c);
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        chooser_close(c);
    }
}

void question_cursor(lab_skill_chooser_record* c) {
    lab_cursor_place(&c->task, LAB_CHOOSER_PLACE_QUESTION_CURSOR, CURSOR_X, QUESTION_Y + LINE_STEP * c->active_choice, 1);
}

// By now the new set has been stored, so Cancel here does not undo the replacement; it leaves the
// creature with no active skill, like the last choice.
void asking(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    int32_t choice = c->active_choice;
    if (pad_action_moved(LAB_ACTION_UP) && choice > 0) choice--;
    else if (pad_action_moved(LAB_ACTION_DOWN) && choice < QUESTION_CHOICES - 1) choice++;
    if (choice != c->active_choice) {
        c->active_choice = choice;
        sound_module.sound_play(LAB_SOUND_CURSOR);
        question_cursor(c);
        return;
    }
    int32_t active;
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        // Choice 3 must not index the array, because skills[3] is already the first learned skill
        // and not a set one.
        active = choice < LAB_SET_SKILLS ? c->skills[choice] : 0;
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        active = 0;
    } else {
        return;
    }
    // Changed from the console: a row without a set skill makes no skill active rather than -1.
    status_set_active_skill(c->creature, active >= LAB_SKILL_FIRST ? active : 0);
    task->next_substate(task);
}

void chooser_draw(lab_skill_chooser_record* c) {
    if (c->list_panel.value > 0) {
        for (int32_t r = 0; r < LAB_CHOOSER_ROWS; r++)
            for (int32_t col = 0; col < LAB_CHOOSER_COLUMNS; col++)
                if (chooser_entry(c, col, r) >= LAB_SKILL_FIRST)
                    lab_frame_draw(0, CHOOSER_MARK_FRAME, CHOOSER_MARK_X + CHOOSER_COLUMN_STEP * col,
                                   CHOOSER_LIST_Y + LINE_STEP * r, c->ot_base);
        int32_t now = gfx_module.gfx_clock();
        // The arrows switch on or off once more than 8 clock units have passed: after a change at
        // 100, the next comes at 109 at the earliest.
        if (now - c->arrow_mark > CHOOSER_ARROW_TIME) {
            c->arrow_mark = now;
            c->arrow_blink ^= 1;
        }
        // The up arrow shows below the first pair; the down arrow for any list longer than the
        // window holds, on its last page too.
        if (c->arrow_blink) {
            if (c->pair > 0) lab_frame_draw(0, CHOOSER_ARROW_UP, 291, 19, c->ot_base);
            if (c->count > CHOOSER_ARROWS_ABOVE) lab_frame_draw(0, CHOOSER_ARROW_DOWN, 291, 85, c->ot_base);
        }
        // The icons stand at x 180 on the lines of the technique windows, which start at x 194 and
        // y 139.
        lab_skill_icons_draw(c->creature, chooser_entry(c, c->column, c->row), 180, 139, c->ot_base);
    }
    // Linked after the marks, arrows and icons, the frames are drawn under them.
    lab_panel_draw(c->question_panel, chooser_question_box, c->ot_base);
    // Linked after the question's frame, these two lie under it. The question box, y 112 to 188,
    // falls inside the height of the details, y 100 to 224.
    lab_panel_draw(c->list_panel, chooser_list_box, c->ot_base);
    lab_panel_draw(c->list_panel, lab_skill_details_box, c->ot_base);
}

} // namespace

// The row is the set skill to replace, 0 to 2, and is used unchecked as an index into the skills.
task_object* lab_skill_chooser_new(int32_t creature, int32_t row) {
    auto* c = (lab_skill_chooser_record*)task_create(lab_skill_chooser_task, (int32_t)sizeof(lab_skill_chooser_record),
                                                     LAB_CHOOSER_PLACES * (int32_t)TASK_PLACE_SIZE);
    c->layer_key = LAB_LAYER_KEY;
    c->ot_base = CHOOSER_DEPTH;
    c->creature = creature;
    c->row_replaced = row;
    return &c->task;
}

void lab_skill_chooser_task(task_object* task, void*) {
    auto* c = (lab_skill_chooser_record*)task;
    switch (task->state) {
    case 0:
        gamestate_data.funcs.gamestate_find_skills(c->creature, c->skills);
        c->count = lab_learned_list(c->creature, c->skills + LAB_SET_SKILLS);
        chooser_windows_open(c);
        c->list_panel.frames = CHOOSER_PANEL_FRAMES;
        c->question_panel.frames = CHOOSER_PANEL_FRAMES;
        window_anim_start(&c->list_panel, 1);
        task->next_state(task);
        return;
    case 1:
        stgvxlab_screen_funcs.window_anim_step(&c->list_panel);
        stgvxlab_screen_funcs.window_anim_step(&c->question_panel);
        lab_skill_chooser_step(c);
        // Skipped when the step has just ended the task.
        if (task->state == 1) chooser_draw(c);
        return;
    default: return;
    }
}

void lab_skill_chooser_step(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    switch (task->substate) {
    case 0:
        // Serves both opening and closing; the step tells which animation has finished.
        if (c->list_panel.running) return;
        if (task->step == 1) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        // The names are filled in after the panel has fully opened.
        lab_skill_chooser_fill(c);
        chooser_cursor(c, 1);
        break;
    case LAB_CHOOSER_LISTING: listing(c); return;
    // Substates 2 to 6 run only when the replaced skill was the active one; otherwise listing()
    // goes straight to closing.
    case 2:
        window_anim_start(&c->question_panel, 1);
        chooser_cursor(c, 0);
        break;
    case 3: {
        if (c->question_panel.running) return;
        lab_window_show(task, LAB_CHOOSER_PLACE_QUESTION, lab_texts(), ENTRY_QUESTION);
        // The array already holds the newly set skill, so it is among the choices and the replaced
        // one is not.
        for (int32_t k = 0; k < LAB_SET_SKILLS; k++) {
            int32_t entry = c->skills[k] >= LAB_SKILL_FIRST ? status_species_name_entry(c->skills[k]) : -1;
            if (entry < 0) lab_window_hide(task, LAB_CHOOSER_PLACE_CHOICES + k);
            else lab_window_show(task, LAB_CHOOSER_PLACE_CHOICES + k, lab_species_names(), entry);
        }
        // The fourth window, after the three set skills, offers having no active skill.
        lab_window_show(task, LAB_CHOOSER_PLACE_CHOICES + (int32_t)LAB_SET_SKILLS, lab_texts(), ENTRY_NO_ACTIVE);
        c->active_choice = 0;
        question_cursor(c);
        break;
    }
    case LAB_CHOOSER_ASKING: asking(c); return;
    case 5:
        window_anim_start(&c->question_panel, 0);
        // Covers the question and its choices; the question's cursor is no window and is hidden by
        // its own call.
        for (int32_t n = LAB_CHOOSER_PLACE_QUESTION; n < LAB_CHOOSER_PLACE_QUESTION_CURSOR; n++) lab_window_hide(task, n);
        lab_cursor_place(task, LAB_CHOOSER_PLACE_QUESTION_CURSOR, CURSOR_X, QUESTION_Y, 0);
        break;
    case 6:
        if (c->question_panel.running) return;
        // The list closes only after the question panel has shut, and this leads back to substate
        // 0 with step 1.
        chooser_close(c);
        return;
    default: return;
    }
    task->next_substate(task);
}

void lab_skill_chooser_fill(lab_skill_chooser_record* c) {
    task_object* task = &c->task;
    for (int32_t r = 0; r < LAB_CHOOSER_ROWS; r++)
        for (int32_t col = 0; col < LAB_CHOOSER_COLUMNS; col++) {
            int32_t id = chooser_entry(c, col, r);
            int32_t entry = id >= LAB_SKILL_FIRST ? status_species_name_entry(id) : -1;
            int32_t n = LAB_CHOOSER_PLACE_LIST + 2 * r + col;
            // Hiding the empty entries matters after scrolling, when a window could still show a
            // name from the previous page.
            if (entry < 0) lab_window_hide(task, n);
            else lab_window_show(task, n, lab_species_names(), entry);
        }
    // The details follow the cursor, so this fill must run after each change of column, row or
    // pair.
    lab_skill_details_fill(task, chooser_details, c->creature, chooser_entry(c, c->column, c->row));
}
