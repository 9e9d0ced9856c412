// The lab's skill view: its list, scrolling, details and closing.
#include "src/stgvxlab/stgvxlab_80087000.h"

#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/scroll_bar.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80095000.h"

namespace {

// Shows a creature's skills in a scrolling list of three rows, with the details of the skill under
// the cursor below it. The task builds its list once, then steps the panel, runs one substate and
// draws. Substates 0 and 1 open and fill it, 2 browses, and lab_skill_view_close leads to 3, which
// ends the task when the panel has shut. Substates 4 and 5 are set from outside, to hide and show
// the cursor while the owner displays a message. The selected entry is first + row, which filling
// and drawing both work from.
enum : int32_t {
    GLYPHS_TEXT = 1,
    LINE_STEP = 14,
    CURSOR_X = 154,
    ROW_X = 167,
    ROW_Y = 49,
    PANEL_FRAMES = 10,
    STATS = 13,
    STAT_FIRST = 6,
    STATS_LEFT = 6, // stats 6 to 11 in the left column
    TECHNIQUE_Y = 139,
    ICON_X = 180,
    SCROLLBAR_X = 290,
    SCROLLBAR_WIDTH = 12,
    SCROLLBAR_TOP = 53,
    SCROLLBAR_BOTTOM = 85,
    ENTRY_NONE = 30,
    ENTRY_LIST = 31,
    ENTRY_LEVEL = 19,
    ENTRY_NO_SKILL = 27,
    PALETTE_ACTIVE = 1,
    PALETTE_REDUCED = 6,
    PALETTE_FIXED = 3,
    PALETTE_ON = 4,
};

// The panel's frame lies round the list and, in a second box, round the details: the lab's own
// frame is not known.
const screen_box list_box = {146, 14, 166, 82};

// Filled by position, so the order must follow the struct: name, level label, level, techniques,
// stats. The level's place does not follow its label's.
const lab_skill_details_places view_details = {LAB_VIEW_PLACE_NAME, LAB_VIEW_PLACE_LEVEL_LABEL, LAB_VIEW_PLACE_LEVEL,
                                               LAB_VIEW_PLACE_TECHNIQUES, LAB_VIEW_PLACE_STATS};

// Joins two bytes, low one first, into a signed value: FE FF gives -2. Reading by bytes works at
// odd offsets too.
int16_t i16_at(const uint8_t* at) { return (int16_t)(at[0] | at[1] << 8); }

void windows_open(lab_skill_view_record* v) {
    task_object* task = &v->task;
    lab_window_open(task, LAB_VIEW_PLACE_TITLE, GLYPHS_TEXT, 174, 21);
    for (int32_t r = 0; r < LAB_VIEW_ROWS; r++)
        lab_window_open(task, LAB_VIEW_PLACE_ROWS + r, GLYPHS_TEXT, ROW_X, ROW_Y + LINE_STEP * r);
    lab_window_open(task, LAB_VIEW_PLACE_NAME, GLYPHS_TEXT, 91, 106);
    lab_window_open(task, LAB_VIEW_PLACE_LEVEL_LABEL, GLYPHS_TEXT, 235, 106);
    lab_window_open(task, LAB_VIEW_PLACE_LEVEL, GLYPHS_TEXT, 301, 106);
    for (int32_t i = 0; i < LAB_SLOTS; i++)
        lab_window_open(task, LAB_VIEW_PLACE_TECHNIQUES + i, GLYPHS_TEXT, 194, TECHNIQUE_Y + LINE_STEP * i);
    for (int32_t i = 0; i < STATS; i++) {
        bool left = i < STATS_LEFT;
        lab_window_open(task, LAB_VIEW_PLACE_STATS + i, GLYPHS_TEXT, left ? 125 : 167,
                        127 + LINE_STEP * (left ? i : i - STATS_LEFT));
    }
    lab_cursor_open(task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y);
}

void hide_all(lab_skill_view_record* v) {
    // The cursor and the scroll bar are not message windows: the cursor is hidden by its own call
    // below, and the bar is ended by end_scrollbar.
    for (int32_t n = 0; n < LAB_VIEW_PLACE_CURSOR; n++) lab_window_hide(&v->task, n);
    lab_cursor_place(&v->task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y + LINE_STEP * v->row, 0);
}

void end_scrollbar(lab_skill_view_record* v) {
    task_object* bar = task_places(&v->task)[LAB_VIEW_PLACE_SCROLLBAR];
    // The place is empty when the list fits its three rows and no bar was made.
    if (bar) bar->set_state(bar, TASK_STATE_END);
}

// Down moves the cursor to the bottom row first and then scrolls the list under it; Up does the
// reverse. With five entries, row stops at 2 and first at 2, which selects entry 4, the last. With
// two entries row stops at 1. An empty list skips all movement but can still be closed.
void browsing(lab_skill_view_record* v) {
    task_object* task = &v->task;
    if (v->count > 0) {
        int32_t row = v->row, first = v->first;
        if (pad_action_moved(LAB_ACTION_UP)) {
            if (row > 0) row--;
            else if (first > 0) first--;
        } else if (pad_action_moved(LAB_ACTION_DOWN)) {
            if (v->count < LAB_VIEW_ROWS) {
                if (row < v->count - 1) row++;
            } else if (row < LAB_VIEW_ROWS - 1) {
                row++;
            } else if (first < v->count - LAB_VIEW_ROWS) {
                first++;
            }
        }
        if (row != v->row || first != v->first) {
            v->row = row;
            v->first = first;
            if (auto* bar = (scrollbar*)task_places(task)[LAB_VIEW_PLACE_SCROLLBAR]) bar->scrollbar_set_pos(bar, first);
            sound_module.sound_play(LAB_SOUND_CURSOR);
            lab_skill_view_fill(v);
            lab_cursor_place(task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y + LINE_STEP * row, 1);
            return;
        }
    }
    // With closable 0 the view ignores Cancel, and its owner must read the pad and close it.
    if (v->closable && pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        lab_skill_view_close(v);
    }
}

} // namespace

// The header's extern declaration gives this constant external linkage; without it a const at this
// level would be private to the file.
const screen_box lab_skill_details_box = {83, 100, 229, 124};

task_object* lab_skill_view_new(int32_t creature, int32_t list_all, int32_t closable) {
    auto* v = (lab_skill_view_record*)task_create(lab_skill_view_task, (int32_t)sizeof(lab_skill_view_record),
                                                  LAB_VIEW_PLACES * (int32_t)TASK_PLACE_SIZE);
    v->list_all = list_all;
    v->creature = creature;
    v->layer_key = LAB_LAYER_KEY;
    v->ot_base = 2;
    v->closable = closable;
    v->lab_skill_view_close = ::lab_skill_view_close;
    return &v->task;
}

void lab_skill_view_task(task_object* task, void*) {
    auto* v = (lab_skill_view_record*)task;
    switch (task->state) {
    case 0:
        // The list is not read again while the view is open, so a screen that changes the skills
        // has to close this view and create another.
        v->count = lab_skill_view_list(v->creature, v->list_all, v->list);
        v->panel.frames = PANEL_FRAMES;
        windows_open(v);
        task->next_state(task);
        return;
    case 1:
        stgvxlab_screen_funcs.window_anim_step(&v->panel);
        lab_skill_view_step(v);
        if (task->state == 1) lab_skill_view_draw(v);
        return;
    default: return;
    }
}

void lab_skill_view_step(lab_skill_view_record* v) {
    task_object* task = &v->task;
    switch (task->substate) {
    case 0: window_anim_start(&v->panel, 1); break;
    case 1: {
        if (v->panel.running) return;
        lab_skill_view_fill(v);
        // The row need not be 0 here: the settings screen sets it right after creating the view,
        // to return to the skill picked before.
        lab_cursor_place(task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y + LINE_STEP * v->row, 1);
        if (v->count > LAB_VIEW_ROWS) {
            auto* bar = (scrollbar*)scrollbar_new_at_depth_0();
            bar->scrollbar_set_frame(bar, SCROLLBAR_X, SCROLLBAR_WIDTH);
            bar->scrollbar_set_range(bar, SCROLLBAR_TOP, SCROLLBAR_BOTTOM);
            bar->scrollbar_set_count(bar, LAB_VIEW_ROWS, v->count);
            bar->scrollbar_set_pos(bar, v->first);
            task_places(task)[LAB_VIEW_PLACE_SCROLLBAR] = &bar->task;
        }
        break;
    }
    case LAB_VIEW_BROWSING: browsing(v); return;
    // The owner sees the view as finished when its place empties, so the task ends only after the
    // closing animation.
    case 3:
        if (!v->panel.running) task->set_state(task, TASK_STATE_END);
        return;
    // Stays here without reading the pad until another substate is set from outside.
    case LAB_VIEW_CURSOR_HIDDEN:
        lab_cursor_place(task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y + LINE_STEP * v->row, 0);
        return;
    case LAB_VIEW_CURSOR_SHOWN:
        lab_cursor_place(task, LAB_VIEW_PLACE_CURSOR, CURSOR_X, ROW_Y + LINE_STEP * v->row, 1);
        task->set_substate(task, LAB_VIEW_BROWSING);
        return;
    default: return;
    }
    task->next_substate(task);
}

// To be called while browsing: the step from substate 2 to 3 is what makes the task wait for the
// panel and end. From substate 4 the same step would show the cursor again.
void lab_skill_view_close(lab_skill_view_record* v) {
    window_anim_start(&v->panel, 0);
    hide_all(v);
    end_scrollbar(v);
    v->task.next_substate(&v->task);
}

void lab_skill_view_fill(lab_skill_view_record* v) {
    task_object* task = &v->task;
    const uint8_t* texts = lab_texts();
    lab_window_show(task, LAB_VIEW_PLACE_TITLE, texts, v->count > 0 ? ENTRY_LIST : ENTRY_NONE);
    int32_t active = status_active_skill(v->creature);
    for (int32_t r = 0; r < LAB_VIEW_ROWS; r++) {
        int32_t k = v->first + r;
        // Rows past the end of the list get id 0, which is below LAB_SKILL_FIRST and so hides the
        // row.
        int32_t id = k < v->count ? v->list[k] : 0;
        int32_t entry = id >= LAB_SKILL_FIRST ? status_species_name_entry(id) : -1;
        // With no skill in the top row, that row carries a text saying so and the other two are
        // hidden.
        if (r == 0 && id < LAB_SKILL_FIRST) {
            lab_window_show(task, LAB_VIEW_PLACE_ROWS, texts, ENTRY_NO_SKILL);
            lab_window_hide(task, LAB_VIEW_PLACE_ROWS + 1);
            lab_window_hide(task, LAB_VIEW_PLACE_ROWS + 2);
            break;
        }
        if (entry < 0) lab_window_hide(task, LAB_VIEW_PLACE_ROWS + r);
        else lab_window_show(task, LAB_VIEW_PLACE_ROWS + r, lab_species_names(), entry, id == active ? PALETTE_ACTIVE : 0);
    }
    int32_t k = v->first + v->row;
    lab_skill_details_fill(task, view_details, v->creature, k < v->count ? v->list[k] : 0);
}

void lab_skill_details_fill(task_object* task, const lab_skill_details_places& at, int32_t creature, int32_t skill) {
    uint8_t learned[sizeof(vexling_skill)] = {};
    const uint8_t* species = skill != 0 ? records_get_vexling_func(skill) : nullptr;
    if (skill == 0 || gamestate_data.funcs.gamestate_get_skill(creature, skill, learned) < 0 || !species) {
        lab_window_hide(task, at.name);
        lab_window_hide(task, at.level_label);
        lab_window_hide(task, at.level);
        for (int32_t i = 0; i < STATS; i++) lab_window_hide(task, at.stats + i);
        return;
    }
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    lab_window_show(task, at.name, lab_species_names(), species[SPECIES_NAME_TEXT]);
    lab_window_show(task, at.level_label, lab_texts(), ENTRY_LEVEL);
    lab_window_number(task, at.level, i16_at(learned + LAB_SKILL_ENTRY_LEVEL));
    for (int32_t i = 0; i < STATS; i++) {
        int32_t stat = STAT_FIRST + i;
        // The bonuses are 16-bit values in stat order starting at stat 6, so stat 10 is read 8
        // bytes after the first.
        int32_t bonus = i16_at(species + LAB_SPECIES_BONUS_FIRST + 2 * i);
        // Stats 6, 7 and 10 show their reduction by the totals' words 19, 20 and 21.
        int32_t flag = stat == 6 ? 19 : stat == 7 ? 20 : stat == 10 ? 21 : -1;
        int32_t palette = flag >= 0 && totals[flag] != 0 ? PALETTE_REDUCED : 0;
        lab_window_number(task, at.stats + i, lab_stat_with_bonus(totals[stat], bonus), palette);
    }
    const uint8_t* names = lab_technique_names();
    for (int32_t i = 0; i < LAB_SLOTS; i++) {
        // The cast keeps a set top bit from turning the slot word negative, so the flag and id
        // masks work on a plain 16-bit value.
        int32_t slot = (uint16_t)i16_at(learned + LAB_SKILL_ENTRY_SLOTS + 2 * i);
        if (slot == 0) {
            lab_window_hide(task, at.techniques + i);
            continue;
        }
        // Fixed is tested first, so a slot that is both fixed and on takes the fixed colour.
        int32_t palette = slot & LAB_SLOT_FIXED ? PALETTE_FIXED : slot & LAB_SLOT_ON ? PALETTE_ON : 0;
        lab_window_show(task, at.techniques + i, names, slot & LAB_SLOT_ID, palette);
    }
}

// The spacing of 14 and the y that callers pass must match the technique windows: from y 139, slot
// 3 is at 181 for both icon and name.
void lab_skill_icons_draw(int32_t creature, int32_t skill, int32_t x, int32_t y, int32_t depth) {
    uint8_t learned[sizeof(vexling_skill)] = {};
    if (skill == 0 || gamestate_data.funcs.gamestate_get_skill(creature, skill, learned) < 0) return;
    for (int32_t i = 0; i < LAB_SLOTS; i++) {
        int32_t frame = lab_technique_icon(i16_at(learned + LAB_SKILL_ENTRY_SLOTS + 2 * i) & LAB_SLOT_ID);
        if (frame >= 0) status_window_frame_draw(frame, x, y + LINE_STEP * i, LAB_LAYER_KEY, depth);
    }
}

void lab_skill_view_draw(lab_skill_view_record* v) {
    int32_t k = v->first + v->row;
    // The k test keeps an empty list from being read. The icons are linked before the frames,
    // which puts them on top.
    if (v->panel.value > 0 && k < v->count)
        lab_skill_icons_draw(v->creature, v->list[k], ICON_X, TECHNIQUE_Y, v->ot_base);
    lab_panel_draw(v->panel, list_box, v->ot_base);
    lab_panel_draw(v->panel, lab_skill_details_box, v->ot_base);
}
