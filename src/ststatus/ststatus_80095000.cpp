// The status screen's party page: the member chooser, the member's details with their two
// actions and the sub-page they open, and the stat preview of the equipment page.
#include "src/ststatus/ststatus_80095000.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80097000.h"
#include "src/ststatus/ststatus_80098000.h"

namespace {


enum : int32_t {
    SPECIES_NAME_FILE = 78, // + records_language
    ENTRY_PROMPT = 39,
    ENTRY_HINT = 48,
    ENTRY_HINT_2 = 21,
    ENTRY_ACTIONS = 45, // and 46
    ENTRY_SKILLS = 52,
    ENTRY_EXPERIENCE = 53,
    ENTRY_EQUIPMENT = 32,
    ENTRY_STAT1 = 78,
    GLYPHS_NUMBERS = 3,
    CURSOR_X = 152,
    CURSOR_Y = 19,
    // A skill id must be above this to be named on the page, so ids 0 to 3 and the -1 filler leave
    // their window hidden.
    SKILL_SHOWN_ABOVE = 3,
    PANEL_TITLE = 0, // the details panels, after the rows, text box and chooser
    PANEL_STATS = 1,
    PANEL_SKILLS = 2,
    PANEL_EQUIPMENT = 3,
    PANEL_FRAME = 4,
    PANEL_TEXT = 5,
    FRAME_STATS_TOP = 15, // of file 646
    FRAME_STATS_LEFT = 26,
    FRAME_TEXT_EDGE = 60, // of file 646
    FRAME_STATS = 33,
    FRAME_SKILLS = 34,
    FRAME_EQUIPMENT = 35,
    FRAME_DETAILS = 31,
    FRAME_CHOOSER = 44,
};

// The empty slots' labels, slot 0 to 5.
const int32_t empty_slot_entries[STATUS_EQUIP_SLOTS] = {65, 66, 67, 77, 68, 68};

// Flag word (after the 19 stats) of the stats drawn reduced: 6, 7 and 10.
int32_t reduced_flag_of(int32_t stat) {
    // The flag words follow the stats in the same totals array, so the result is an index into it.
    // The -1 for other stats is no index and has to be tested before use.
    if (stat == 6) return VEXLING_STATS;
    if (stat == 7) return VEXLING_STATS + 1;
    if (stat == 10) return VEXLING_STATS + 2;
    return -1;
}

// Window k of row r is element STATUS_ROW_WINDOWS * r + k of this array; the functions that move
// or fill a row count the same way.
task_object** row_windows(status_party_page* p) { return task_places(&p->task) + STATUS_PARTY_PLACE_ROWS; }

// Creates the page's windows and its cursor once, at set-up. The later steps find them by place
// number and only fill, move, show or hide them. The sub-page's place stays empty here, since
// sub_page() fills it.
void windows_open(status_party_page* p) {
    task_object* task = &p->task;
    int32_t key = p->layer_key;
    status_window_open(task, STATUS_PARTY_PLACE_PROMPT, key, STATUS_GLYPHS_TEXT, 152, 19);
    status_party_rows_open(task, STATUS_PARTY_PLACE_ROWS, key);
    status_window_open(task, STATUS_PARTY_PLACE_TEXT, key, STATUS_GLYPHS_TEXT, 20, 198);
    status_window_open(task, STATUS_PARTY_PLACE_TEXT + 1, key, STATUS_GLYPHS_TEXT, 20, 212);
    status_window_open(task, STATUS_PARTY_PLACE_ACTIONS, key, STATUS_GLYPHS_TEXT, 172, 19);
    status_window_open(task, STATUS_PARTY_PLACE_ACTIONS + 1, key, STATUS_GLYPHS_TEXT, 172, 33);
    status_cursor_open(task, STATUS_PARTY_PLACE_CURSOR, key, STATUS_CURSOR_DEPTH, CURSOR_X, CURSOR_Y);
    status_window_open(task, STATUS_PARTY_PLACE_EXPERIENCE, key, GLYPHS_NUMBERS, 66, 69);
    status_window_open(task, STATUS_PARTY_PLACE_EXPERIENCE_LABEL, key, GLYPHS_NUMBERS, 70, 69);
    status_window_open(task, STATUS_PARTY_PLACE_SKILLS_LABEL, key, STATUS_GLYPHS_TEXT, 167, 55);
    for (int32_t k = 0; k < 3; k++)
        status_window_open(task, STATUS_PARTY_PLACE_SKILLS + k, key, STATUS_GLYPHS_TEXT, 178,
                           71 + STATUS_LINE_STEP * k);
    status_window_open(task, STATUS_PARTY_PLACE_EQUIPMENT_LABEL, key, STATUS_GLYPHS_TEXT, 167, 121);
    for (int32_t s = 0; s < STATUS_EQUIP_SLOTS; s++)
        status_window_open(task, STATUS_PARTY_PLACE_EQUIPMENT + s, key, STATUS_GLYPHS_TEXT, 192,
                           137 + STATUS_LINE_STEP * s);
    // The stats stand in two columns, six at x 50 and seven at x 91, but their places run on
    // without a gap. status_stats_show() counts through all thirteen in one go, so the two loops
    // together have to match STATUS_SHOWN_STATS.
    for (int32_t i = 0; i < 6; i++)
        status_window_open(task, STATUS_PARTY_PLACE_STATS + i, key, STATUS_GLYPHS_TEXT, 50, 91 + STATUS_LINE_STEP * i);
    for (int32_t i = 0; i < 7; i++)
        status_window_open(task, STATUS_PARTY_PLACE_STATS + 6 + i, key, STATUS_GLYPHS_TEXT, 91,
                           91 + STATUS_LINE_STEP * i);
    // Stat 1 and its label lie in ordering slot 5, with the cursors.
    message_window* stat1 = status_window_open(task, STATUS_PARTY_PLACE_STAT1, key, STATUS_GLYPHS_TEXT, 45, 203);
    message_window* label = status_window_open(task, STATUS_PARTY_PLACE_STAT1_LABEL, key, STATUS_GLYPHS_TEXT, 16, 203);
    stat1->message_set_ot_entry(stat1, STATUS_CURSOR_DEPTH);
    label->message_set_ot_entry(label, STATUS_CURSOR_DEPTH);
}

// The member's row and the stats panel's 13 stats stay while the equipment page previews on
// them; every other window of the details hides, stat 1 and the experience too (stat 1 would lie
// across the equipment page's text lines).
bool member_panel(int32_t anim) { return anim == STATUS_PARTY_ANIM_DETAILS + (int32_t)PANEL_STATS; }
bool member_place(int32_t n) {
    return n >= STATUS_PARTY_PLACE_STATS && n < STATUS_PARTY_PLACE_STATS + STATUS_SHOWN_STATS;
}

// Works by place number, from the actions up to just before the sub-page. A new details window
// needs a place inside that range, or it stays on the screen when the details close. With
// keep_member the thirteen stats and the member's row are left as they are.
void hide_details(status_party_page* p, bool keep_member) {
    for (int32_t n = STATUS_PARTY_PLACE_ACTIONS; n < STATUS_PARTY_PLACE_SUB_PAGE; n++)
        if (n != STATUS_PARTY_PLACE_CURSOR && !(keep_member && member_place(n))) status_window_hide(&p->task, n);
    // The cursor is a message_cursor and not a message_window, so the loop passes over it and it
    // is hidden by its own call.
    status_cursor_hide(&p->task, STATUS_PARTY_PLACE_CURSOR);
    if (!keep_member) status_party_row_show(row_windows(p), p->selected, 0);
}

// The member rows and the chooser's frames start opening, as at set-up and after the details.
void chooser_open(status_party_page* p) {
    // Puts each row's windows back in their own row, because status_party_member_fill() moves the
    // selected member's windows up to the first. With member 2 selected they go from y back to y +
    // 2 * STATUS_ROW_STEP.
    for (int32_t r = 0; r < STATUS_PARTY_ROWS; r++)
        for (int32_t k = 0; k < STATUS_ROW_WINDOWS; k++) {
            message_window* w = (message_window*)row_windows(p)[STATUS_ROW_WINDOWS * r + k];
            w->message_set_position(w, status_row_layout[k].x, status_row_layout[k].y + STATUS_ROW_STEP * r);
        }
    // Only rows that hold a member open; with three members, rows 0 to 2 start and the others stay
    // shut.
    for (int32_t r = 0; r < p->rows.member_count; r++) window_anim_start(&p->anims[r], 1);
    window_anim_start(&p->anims[STATUS_PARTY_ANIM_TEXT], 1);
    window_anim_start(&p->anims[STATUS_PARTY_ANIM_CHOOSER], 1);
}

// Opening starts only the panels that are not open already.
void details_panels_start(status_party_page* p, int32_t open, bool keep_member) {
    for (int32_t n = 0; n < STATUS_PARTY_DETAIL_ANIMS; n++) {
        window_anim& a = p->anims[STATUS_PARTY_ANIM_DETAILS + n];
        // Opening passes over a panel whose value is not 0, so the stats panel kept for the
        // equipment page does not start again on the way back. Closing starts every panel, except
        // that one when keep_member is set.
        if (open ? a.value == 0 : !(keep_member && member_panel(STATUS_PARTY_ANIM_DETAILS + n))) window_anim_start(&a, open);
    }
    // The selected member's row follows the same rule as the panels, as it is part of the details
    // while they are shown.
    window_anim& row = p->anims[p->selected];
    if (open ? row.value == 0 : !keep_member) window_anim_start(&row, open);
}

// Looks at the selected row and the details panels only. The other rows, the text box and the
// chooser have finished closing before the details start.
bool details_panels_running(status_party_page* p) {
    return p->anims[p->selected].running ||
           status_anims_running(&p->anims[STATUS_PARTY_ANIM_DETAILS], STATUS_PARTY_DETAIL_ANIMS);
}

void step_anims(status_party_page* p) {
    for (int32_t n = 0; n < STATUS_PARTY_ANIMS; n++) ststatus_screen_funcs.window_anim_step(&p->anims[n]);
}

void opening(status_party_page* p) {
    task_object* task = &p->task;
    // Runs again each frame until the rows report that they are done. The labels wait for the text
    // box and the chooser frame as well, so no text appears ahead of the frame it belongs in.
    if (!status_party_rows_fill_opened(task, &p->rows, p->anims, row_windows(p))) return;
    if (p->anims[STATUS_PARTY_ANIM_TEXT].running || p->anims[STATUS_PARTY_ANIM_CHOOSER].running) return;
    status_label_show(task, STATUS_PARTY_PLACE_PROMPT, ENTRY_PROMPT);
    status_label_show(task, STATUS_PARTY_PLACE_TEXT, ENTRY_HINT);
    status_label_show(task, STATUS_PARTY_PLACE_TEXT + 1, ENTRY_HINT_2);
    task->set_substate(task, 10);
}

void choosing(status_party_page* p) {
    task_object* task = &p->task;
    // The move is worked out on a copy, so that a press at either end of the list changes nothing
    // and makes no sound. There is no wrapping: with three members the range is 0 to 2. A frame
    // that moves the selection returns before it looks at confirm or cancel.
    int32_t selected = p->selected;
    if (pad_action_moved(STATUS_ACTION_UP) && selected > 0) selected--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && selected < p->rows.member_count - 1) selected++;
    if (selected != p->selected) {
        p->selected = selected;
        sound_module.sound_play(STATUS_SOUND_LIST_MOVE);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        p->choice = 0;
        p->highlight = 0;
        // The step tells closing() where to go once the rows are shut: 1 for the details, 0 to end
        // the page. It is set after the substate so that it is still there when closing() reads
        // it. The cancel branch sets no step.
        task->set_substate(task, STATUS_PARTY_CLOSING);
        task->set_step(task, 1);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        p->highlight = 0;
        task->set_substate(task, STATUS_PARTY_CLOSING);
    }
}

// The rows close, the last first; the chooser's windows hide. The step says where it goes on.
void closing(status_party_page* p) {
    task_object* task = &p->task;
    // The first pass hides the windows and starts the frames closing; the passes after it, in the
    // next substate, close the rows one by one with rows_to_close as their count.
    if (task->substate == STATUS_PARTY_CLOSING) {
        status_window_hide(task, STATUS_PARTY_PLACE_PROMPT);
        status_window_hide(task, STATUS_PARTY_PLACE_TEXT);
        status_window_hide(task, STATUS_PARTY_PLACE_TEXT + 1);
        window_anim_start(&p->anims[STATUS_PARTY_ANIM_TEXT], 0);
        window_anim_start(&p->anims[STATUS_PARTY_ANIM_CHOOSER], 0);
        p->rows_to_close = p->rows.member_count;
        // The step carries the choice between details and leaving, so it is saved and written back
        // around the change of substate.
        int32_t step = task->step;
        task->next_substate(task);
        task->step = step;
        return;
    }
    if (!status_party_rows_close_next(&p->rows, p->anims, row_windows(p), &p->rows_to_close)) return;
    // The animations before STATUS_PARTY_ANIM_DETAILS are the rows, the text box and the chooser.
    // All of them must have stopped before the details may open in the same space or the page may
    // end.
    if (status_anims_running(p->anims, STATUS_PARTY_ANIM_DETAILS)) return;
    int32_t details = task->step;
    if (details) {
        task->set_substate(task, STATUS_PARTY_DETAILS);
        task->counter = 0;
    } else {
        task->set_state(task, TASK_STATE_END);
    }
}

// The details view's next step; the counter (cancelled or coming back) is kept.
void step_on(task_object* task) { task->step++; }

// Runs one step per frame. Steps 0 to 3 open the panels and fill them a part at a time,
// STATUS_PARTY_DETAILS_WAITING takes the input, and 10 to 12 close the view and choose what
// follows. The view runs through the same steps when it comes back from a sub-page.
void details(status_party_page* p) {
    task_object* task = &p->task;
    switch (task->step) {
    case 0:
        details_panels_start(p, 1, false);
        step_on(task);
        return;
    case 1:
        if (details_panels_running(p)) return;
        status_party_member_fill(p);
        status_label_show(task, STATUS_PARTY_PLACE_ACTIONS, ENTRY_ACTIONS);
        status_label_show(task, STATUS_PARTY_PLACE_ACTIONS + 1, ENTRY_ACTIONS + 1);
        step_on(task);
        return;
    case 2:
        status_party_skills_fill(p);
        status_number_show_aligned(status_window(task, STATUS_PARTY_PLACE_EXPERIENCE),
                           status_creature_experience(status_party_selected_creature(p)), 0);
        status_label_show(task, STATUS_PARTY_PLACE_EXPERIENCE_LABEL, ENTRY_EXPERIENCE);
        // The cursor is placed by the kept choice, so after the equipment page (choice 1) it
        // stands on the second action again, one STATUS_LINE_STEP below CURSOR_Y.
        status_cursor_place(task, STATUS_PARTY_PLACE_CURSOR, CURSOR_X, CURSOR_Y + STATUS_LINE_STEP * p->choice, 1);
        step_on(task);
        return;
    case 3:
        status_party_equipment_fill(p);
        status_party_stats_fill(p);
        task->set_step(task, STATUS_PARTY_DETAILS_WAITING);
        return;
    case STATUS_PARTY_DETAILS_WAITING: {
        // Up picks 0 and down picks 1, without wrapping. Up on the first action therefore leaves
        // the choice as it was, makes no sound and goes on to the confirm and cancel tests.
        int32_t choice = p->choice;
        if (pad_action_moved(STATUS_ACTION_UP)) choice = 0;
        else if (pad_action_moved(STATUS_ACTION_DOWN)) choice = 1;
        if (choice != p->choice) {
            p->choice = choice;
            sound_module.sound_play(STATUS_SOUND_CURSOR);
            message_cursor* c = status_cursor(task, STATUS_PARTY_PLACE_CURSOR);
            c->cursor_set_position(c, CURSOR_X, CURSOR_Y + STATUS_LINE_STEP * choice);
            return;
        }
        if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
            sound_module.sound_play(STATUS_SOUND_CONFIRM);
            task->set_step(task, 10);
            // From here to step 12 the counter says how the view was left: 0 for a confirmed
            // action, 1 for cancel. It is written after set_step, and step_on() leaves it alone.
            task->counter = 0;
        } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
            sound_module.sound_play(STATUS_SOUND_CANCEL);
            p->choice = 0;
            task->set_step(task, 10);
            task->counter = 1;
        }
        return;
    }
    case 10: {
        // Going to the equipment page, the member panels stay for its preview.
        bool keep_member = task->counter == 0 && p->choice == 1;
        hide_details(p, keep_member);
        details_panels_start(p, 0, keep_member);
        step_on(task);
        return;
    }
    case 11:
        if (!details_panels_running(p)) step_on(task);
        return;
    case 12:
        // A cancel goes back to substate 0, where opening() fills the rows again as chooser_open()
        // lets them open. Otherwise the chosen sub-page is created.
        if (task->counter) {
            chooser_open(p);
            task->set_substate(task, 0);
            return;
        }
        task->set_substate(task, STATUS_PARTY_SUB_PAGE);
        return;
    default: return;
    }
}

// The first pass creates the sub-page as a task in its own place and the later passes wait while
// it lives. Only the choice picks the page: 1 is the equipment page, anything else the skill page
// for the selected member.
void sub_page(status_party_page* p) {
    task_object* task = &p->task;
    task_object** places = task_places(task);
    if (task->substate == STATUS_PARTY_SUB_PAGE) {
        places[STATUS_PARTY_PLACE_SUB_PAGE] =
            p->choice == 1 ? status_equipment_page_new(p) : status_skill_page_new(p, p->selected);
        task->next_substate(task);
        return;
    }
    // A filled place means that the sub-page is still running. Once it is empty the details run
    // again from their start, which also fills in the equipment, skills and stats anew after a
    // change.
    if (places[STATUS_PARTY_PLACE_SUB_PAGE]) return;
    task->set_substate(task, STATUS_PARTY_DETAILS);
    task->counter = 1;
}

// The order matters: the animations need their frame count before chooser_open() starts them, and
// the row windows have to exist before it moves them. The member count is read here once and kept
// for the page's life.
void setup(status_party_page* p) {
    task_object* task = &p->task;
    task->next_state(task);
    p->rows.member_count = status_party_count();
    for (int32_t n = 0; n < STATUS_PARTY_ANIMS; n++) p->anims[n].frames = STATUS_ANIM_FRAMES;
    windows_open(p);
    chooser_open(p);
}

} // namespace

// A creature index out of the table (damaged party data) has no active skill and takes none.
static bool creature_in_table(int32_t creature) { return creature >= 0 && creature < (int32_t)GAMESTATE_CREATURES; }

// The 0 for an index outside the table never marks a skill as active on this page, because only
// ids above 3 are shown.
int32_t status_active_skill(int32_t creature) {
    return creature_in_table(creature) ? gamestate_data.creatures[creature].active_skill : 0;
}

void status_set_active_skill(int32_t creature, int32_t skill) {
    if (creature_in_table(creature)) gamestate_data.creatures[creature].active_skill = skill;
}

int32_t status_creature_experience(int32_t creature) {
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    return v ? v->experience : 0;
}

// Limits the top only; a negative value passes through unchanged.
int32_t status_stat_shown(int32_t value) { return value > STATUS_STAT_SHOWN_MOST ? STATUS_STAT_SHOWN_MOST : value; }

// A difference from the current totals comes first, and only an unchanged stat is checked for its
// reduced flag. For example, 30 against 25 is raised even if the flag is set, while stat 7 at 25
// against 25 is reduced when current[VEXLING_STATS + 1] is not 0. The current array must therefore
// hold the flag words after the stats, not the stats alone.
int32_t status_stat_palette(int32_t stat, int32_t value, const int16_t* current) {
    if (value > current[stat]) return STATUS_PALETTE_RAISED;
    if (value < current[stat]) return STATUS_PALETTE_LOWERED;
    int32_t flag = reduced_flag_of(stat);
    return flag >= 0 && current[flag] != 0 ? STATUS_PALETTE_REDUCED : STATUS_PALETTE_PLAIN;
}

// The totals are worked out from the creature's own record, so the item is put into that record
// for the length of the call and taken out again. A slot outside the table changes nothing and
// gives the current totals. Without a record, out is left untouched, so callers clear it first.
void status_preview_totals(int32_t creature, int32_t slot, int32_t item, int16_t* out) {
    vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    if (!v) return;
    int16_t kept[VEXLING_EQUIPPED];
    // The whole equipment list is kept, not just the one slot, so whatever
    // status_equipment_change() alters in it is put back. A return added between here and the copy
    // back would leave the previewed item equipped.
    memcpy(kept, v->equipped, sizeof kept);
    if (slot >= 0 && slot < STATUS_EQUIP_SLOTS) status_equipment_change(v->equipped, slot, item, false);
    gamestate_data.funcs.gamestate_creature_totals(creature, out);
    memcpy(v->equipped, kept, sizeof kept);
}

void status_stats_show(task_object* task, int32_t first, const int16_t* values, const int16_t* current) {
    for (int32_t i = 0; i < STATUS_SHOWN_STATS; i++) {
        int32_t stat = STATUS_SHOWN_STAT_FIRST + i;
        // The number is limited but the palette compares the full values, so a stat that rises
        // beyond the limit still shows as raised although its digits stay the same.
        status_number_show(status_window(task, first + i), status_stat_shown(values[stat]),
                           status_stat_palette(stat, values[stat], current));
    }
}

// Turns the selected row into a creature index. The result can be negative, and the functions that
// fill the page test for that before they use it.
int32_t status_party_selected_creature(const status_party_page* page) {
    return gamestate_data.funcs.gamestate_party_member(page->selected);
}

const uint8_t* status_item_names() {
    return cdload_module.cdload_load_file(records_language + STATUS_ITEM_NAME_FILE);
}

const uint8_t* status_species_names() { return cdload_module.cdload_load_file(records_language + SPECIES_NAME_FILE); }

// Gives -1 for a species without a record; status_party_skills_fill() takes that as a sign to hide
// the window.
int32_t status_species_name_entry(int32_t species) {
    const uint8_t* record = records_get_vexling_func(species);
    return record ? record[SPECIES_NAME_TEXT] : -1;
}

// The slot is not checked, so it has to be 0 to 5.
int32_t status_empty_slot_entry(int32_t slot) { return empty_slot_entries[slot]; }

// Slot -1 shows the thirteen stats' totals only. Changed from the console, which refilled the
// whole stats view here: that showed stat 1 and its label again across the equipment page's text
// box, which lies where they stand while the page is open.
void status_equipment_preview(status_party_page* p, int32_t slot, int32_t item) {
    int32_t creature = status_party_selected_creature(p);
    if (creature < 0) return;
    int16_t current[VEXLING_TOTALS] = {};
    int16_t preview[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, current);
    // With both arrays equal no stat can come out raised or lowered, which clears the colours of
    // an earlier preview.
    if (slot < 0) memcpy(preview, current, sizeof preview);
    else status_preview_totals(creature, slot, item, preview);
    status_stats_show(&p->task, STATUS_PARTY_PLACE_STATS, preview, current);
}

void status_party_stats_fill(status_party_page* p) {
    int32_t creature = status_party_selected_creature(p);
    if (creature < 0) return;
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    // The same totals serve as value and as current, so the stats appear plain or reduced here,
    // never raised or lowered.
    status_stats_show(&p->task, STATUS_PARTY_PLACE_STATS, totals, totals);
    // Stat 1 is shown in full, without the limit that status_stat_shown() puts on the other
    // thirteen.
    status_number_show_aligned(status_window(&p->task, STATUS_PARTY_PLACE_STAT1), totals[1], 0);
    status_label_show(&p->task, STATUS_PARTY_PLACE_STAT1_LABEL, ENTRY_STAT1);
}

void status_party_skills_fill(status_party_page* p) {
    int32_t creature = status_party_selected_creature(p);
    status_label_show(&p->task, STATUS_PARTY_PLACE_SKILLS_LABEL, ENTRY_SKILLS);
    // The -1 entries stand for no skill, so a party place without a creature hides all three
    // windows. Found skills of 12, 2 and -1 would show only the first, as 2 is not above
    // SKILL_SHOWN_ABOVE.
    int16_t skills[3] = {-1, -1, -1};
    if (creature >= 0) gamestate_data.funcs.gamestate_find_skills(creature, skills);
    int32_t active = creature >= 0 ? status_active_skill(creature) : 0;
    for (int32_t k = 0; k < 3; k++) {
        message_window* w = status_window(&p->task, STATUS_PARTY_PLACE_SKILLS + k);
        int32_t entry = skills[k] > SKILL_SHOWN_ABOVE ? status_species_name_entry(skills[k]) : -1;
        if (entry < 0) {
            // Hiding is needed because the same windows serve every member and may still hold the
            // last one's skill.
            w->message_set_visible(w, 0);
            continue;
        }
        status_text_show(w, status_species_names(), entry, skills[k] == active ? 1 : 0);
    }
}

void status_party_equipment_fill(status_party_page* p) {
    int32_t creature = status_party_selected_creature(p);
    const vexling_record* v = creature >= 0 ? gamestate_data.funcs.gamestate_creature(creature) : nullptr;
    if (!v) return;
    status_label_show(&p->task, STATUS_PARTY_PLACE_EQUIPMENT_LABEL, ENTRY_EQUIPMENT);
    for (int32_t s = 0; s < STATUS_EQUIP_SLOTS; s++) {
        message_window* w = status_window(&p->task, STATUS_PARTY_PLACE_EQUIPMENT + s);
        // An id above 0 is also the item's entry in the names file. Anything else shows the slot's
        // own empty label, for example entry 77 for slot 3.
        int32_t id = v->equipped[s];
        if (id > 0) status_text_show(w, status_item_names(), id, 0);
        else status_text_show(w, status_labels(), status_empty_slot_entry(s), 0);
    }
}

// The member's row is shown in the first row's place, above the details.
void status_party_member_fill(status_party_page* p) {
    // Only the text windows move here; status_party_page_draw() shifts the row's frame by the same
    // distance, and chooser_open() puts the windows back. Both have to agree, or the text leaves
    // its frame.
    task_object** windows = row_windows(p) + STATUS_ROW_WINDOWS * p->selected;
    for (int32_t k = 0; k < STATUS_ROW_WINDOWS; k++) {
        message_window* w = (message_window*)windows[k];
        w->message_set_position(w, status_row_layout[k].x, status_row_layout[k].y);
    }
    status_party_row_fill(row_windows(p), p->selected);
}

// The animations advance first, so the substate's function and the drawing after it see the same
// values in a frame. Substates from STATUS_PARTY_LEAVING on do nothing here.
void status_party_page_step(status_party_page* p) {
    task_object* task = &p->task;
    step_anims(p);
    int32_t s = task->substate;
    if (s < 10) {
        opening(p);
    } else if (s == 10) {
        // The marker is turned on in a frame of its own, after opening() has shown the labels and
        // before input is taken.
        p->highlight = 1;
        task->next_substate(task);
    } else if (s == STATUS_PARTY_CHOOSING) {
        choosing(p);
    } else if (s == STATUS_PARTY_DETAILS) {
        details(p);
    } else if (s == STATUS_PARTY_SUB_PAGE || s == STATUS_PARTY_SUB_PAGE + 1) {
        sub_page(p);
    } else if (s >= STATUS_PARTY_CLOSING && s < STATUS_PARTY_LEAVING) {
        closing(p);
    }
}

void status_party_page_draw(status_party_page* p) {
    int32_t key = p->layer_key, depth = p->ot_slot;
    bool in_details = p->task.substate >= STATUS_PARTY_DETAILS && p->task.substate < STATUS_PARTY_CLOSING;
    if (in_details) {
        // The member's row is drawn in the first row's place.
        int32_t shift[STATUS_PARTY_ROWS] = {};
        // Member 2 is moved up by 2 * STATUS_ROW_STEP, and member 0 not at all. The other rows get
        // an animation that is all zeros, which counts as closed.
        shift[p->selected] = -STATUS_ROW_STEP * p->selected;
        window_anim only[STATUS_PARTY_ROWS] = {};
        only[p->selected] = p->anims[p->selected];
        status_party_rows_draw(&p->rows, only, key, depth, shift);
    } else {
        status_party_rows_draw(&p->rows, p->anims, key, depth);
    }
    // The member being chosen is marked as the other pages mark theirs, over its row's upper bar.
    if (p->highlight) status_member_cursor_draw(p->selected, key, STATUS_CURSOR_DEPTH);
    // A value of 0 means fully closed, and the piece is then not drawn at all. The panels below
    // follow the same rule.
    int32_t text = p->anims[STATUS_PARTY_ANIM_TEXT].value;
    if (text) status_sheet_draw(STATUS_FRAME_TEXT_BOX, 0, 194, key, depth, text, DRAW_SCALE_ONE, 0, 211);
    int32_t chooser = p->anims[STATUS_PARTY_ANIM_CHOOSER].value;
    if (chooser) status_sheet_draw(FRAME_CHOOSER, 160, 17, key, depth, chooser, DRAW_SCALE_ONE, 240, 24);
    const window_anim* panels = &p->anims[STATUS_PARTY_ANIM_DETAILS];
    if (int32_t v = panels[PANEL_TITLE].value)
        status_window_frame_draw(STATUS_FRAME_TITLE, 34, 13, key, depth, v, 34, 13);
    // One animation drives all three pieces of the stats panel, so they open and close together.
    if (int32_t v = panels[PANEL_STATS].value) {
        status_sheet_draw(FRAME_STATS, 0, 84, key, depth, v, DRAW_SCALE_ONE, 0, 84);
        status_window_frame_draw(FRAME_STATS_TOP, 0, 87, key, depth, v);
        status_window_frame_draw(FRAME_STATS_LEFT, 0, 61, key, depth, v);
    }
    if (int32_t v = panels[PANEL_SKILLS].value) status_sheet_draw(FRAME_SKILLS, 160, 53, key, depth, v, DRAW_SCALE_ONE, 240, 53);
    if (int32_t v = panels[PANEL_EQUIPMENT].value)
        status_sheet_draw(FRAME_EQUIPMENT, 160, 119, key, depth, v, DRAW_SCALE_ONE, 240, 119);
    if (int32_t v = panels[PANEL_FRAME].value) status_sheet_draw(FRAME_DETAILS, 20, 13, key, depth, v, DRAW_SCALE_ONE, 20, 13);
    // This is the same box in the same place as the chooser's, with an animation of its own.
    // closing() waits for the chooser's to stop before the details begin, so the two do not
    // overlap.
    if (int32_t v = panels[PANEL_TEXT].value) {
        status_sheet_draw(STATUS_FRAME_TEXT_BOX, 0, 194, key, depth, v, DRAW_SCALE_ONE, 0, 211);
        status_window_frame_draw(FRAME_TEXT_EDGE, 0, 196, key, depth, v);
    }
}

// The set-up pass neither steps nor draws. In state 1 the drawing follows the step even in the
// frame that ends the page, and in any other state the task does nothing.
void status_party_page_task(task_object* task, void*) {
    auto* p = (status_party_page*)task;
    if (task->state == 0) {
        setup(p);
        return;
    }
    if (task->state != 1) return;
    status_party_page_step(p);
    status_party_page_draw(p);
}

// The task's places are asked for as extra room besides the page's own struct, so
// STATUS_PARTY_PLACES has to cover every place number that is used. The preview function is stored
// in the page because the equipment page is given the page and can call it from there.
task_object* status_party_page_new(int32_t argument) {
    auto* p = (status_party_page*)task_create(status_party_page_task, (int32_t)sizeof(status_party_page),
                                              STATUS_PARTY_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->argument = argument;
    p->layer_key = STATUS_LAYER_KEY;
    p->ot_slot = STATUS_PAGE_DEPTH;
    p->panel_constant = 8;
    p->status_equipment_preview = status_equipment_preview;
    return &p->task;
}
