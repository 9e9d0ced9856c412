// The status screen's skill page: browsing the set skills and the base species, the menu on a
// set skill (the active skill, the techniques) and the technique views.
#include "src/ststatus/ststatus_80098000.h"

#include <cstring>
#include <initializer_list>

#include "runtime/core/bytes.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80095000.h"

namespace {

// Runs the skill page as a state machine on the task's substate, with separate runs of steps for
// opening, the menu, the active-skill message, the technique view of a set skill and that of the
// base species. Browsing switches between the list of set skills and the base species and refills
// the detail panel for whichever is current. The technique and message runs slide that panel, its
// windows and the technique cursor by one shared offset to make room for the text box. A step
// usually starts an animation and the next waits for it. Making a skill active leads through a
// message back to the first step, while the technique views return to the menu or the list.
enum : int32_t {
    TECHNIQUE_RECORD_BYTES = 18,
    SKILL_LEVEL = 2,      // of a learned skill's 20 bytes
    SKILL_TECHNIQUES = 8, // i16[6]
    SPECIES_TECHNIQUES = 30, // i16[6] of the species record
    TECHNIQUE_ID_MASK = 0x1FFF,
    TECHNIQUE_ON = 0x4000,
    TECHNIQUE_FIXED = 0x8000,
    SKILL_SHOWN_ABOVE = 3,
    ENTRY_TECHNIQUE_NUMBER = 3,
    ENTRY_BASE_LEVEL = 13,
    ENTRY_TITLE_LIST = 55,
    ENTRY_TITLE_MENU = 44,
    ENTRY_TITLE_TECHNIQUES = 42,
    ENTRY_LEVEL = 56,
    ENTRY_MAKE_ACTIVE = 57,
    ENTRY_CLEAR_ACTIVE = 58,
    ENTRY_TECHNIQUES = 59,
    LIST_CURSOR_X = 176,
    LIST_Y = 49,
    BASE_CURSOR_X = 80,
    BASE_CURSOR_Y = 77,
    MENU_CURSOR_X = 180,
    MENU_Y = 58,
    TECHNIQUE_CURSOR_X = 169,
    TECHNIQUE_Y = 136,
    SLIDE_FRAMES = 4,
    FRAME_DETAIL = 20,   // of file 646
    FRAME_CONTINUE = 10, // of file 646
    FRAME_LIST = 36,
    FRAME_MENU = 38,
    FRAME_DETAIL_EDGE = 39,
};

// Looked up from the party slot on each call instead of being stored; the result can be negative,
// which callers that index or shift by it must test.
int32_t creature_of(status_skill_page* p) { return gamestate_data.funcs.gamestate_party_member(p->party_slot); }

// One cursor serves both the list and the base species, so on_list and row have to be updated
// before this is called.
void list_cursor_place(status_skill_page* p) {
    if (p->on_list)
        status_cursor_place(&p->task, STATUS_SKILL_PLACE_CURSOR, LIST_CURSOR_X, LIST_Y + STATUS_LINE_STEP * p->row, 1);
    else status_cursor_place(&p->task, STATUS_SKILL_PLACE_CURSOR, BASE_CURSOR_X, BASE_CURSOR_Y, 1);
}

void menu_cursor_place(status_skill_page* p) {
    status_cursor_place(&p->task, STATUS_SKILL_PLACE_MENU_CURSOR, MENU_CURSOR_X, MENU_Y + STATUS_LINE_STEP * p->choice, 1);
}

// Creates the windows and cursors that later steps find by place number, so it must come before
// the first step.
void windows_open(status_skill_page* p) {
    task_object* task = &p->task;
    int32_t key = p->layer_key;
    for (int32_t k = 0; k < 3; k++)
        status_window_open(task, STATUS_SKILL_PLACE_NAMES + k, key, STATUS_GLYPHS_TEXT, 189,
                           LIST_Y + STATUS_LINE_STEP * k);
    // The three cursors get the same starting position because each is placed properly when its
    // part of the page opens.
    for (int32_t n : {STATUS_SKILL_PLACE_CURSOR, STATUS_SKILL_PLACE_MENU_CURSOR, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR})
        status_cursor_open(task, n, key, STATUS_CURSOR_DEPTH, BASE_CURSOR_X, BASE_CURSOR_Y);
    status_window_open(task, STATUS_SKILL_PLACE_BASE, key, STATUS_GLYPHS_TEXT, 94, 77);
    status_window_open(task, STATUS_SKILL_PLACE_MENU_TITLE, key, STATUS_GLYPHS_TEXT, 178, 42);
    status_window_open(task, STATUS_SKILL_PLACE_MENU, key, STATUS_GLYPHS_TEXT, 189, 58);
    status_window_open(task, STATUS_SKILL_PLACE_MENU + 1, key, STATUS_GLYPHS_TEXT, 189, 72);
    // The detail windows are opened at 0, 0 as their real positions depend on the slide; the call
    // at the end of this function sets them.
    for (int32_t n = STATUS_SKILL_PLACE_DETAIL_NAME; n < STATUS_SKILL_PLACE_TITLE; n++)
        status_window_open(task, n, key, STATUS_GLYPHS_TEXT, 0, 0);
    status_window_open(task, STATUS_SKILL_PLACE_TITLE, key, STATUS_GLYPHS_TEXT, 152, 19);
    status_window_open(task, STATUS_SKILL_PLACE_TEXT, key, STATUS_GLYPHS_TEXT, 20, 198);
    status_window_open(task, STATUS_SKILL_PLACE_LABEL, key, STATUS_GLYPHS_TEXT, 265, 212);
    status_window_open(task, STATUS_SKILL_PLACE_NUMBER, key, STATUS_GLYPHS_TEXT, 300, 212);
    status_skill_detail_show(p);
}

void anim(status_skill_page* p, int32_t n, int32_t open) { window_anim_start(&p->anims[n], open); }
bool running(status_skill_page* p) { return status_anims_running(p->anims, STATUS_SKILL_ANIMS); }

void title(status_skill_page* p, int32_t entry) { status_label_show(&p->task, STATUS_SKILL_PLACE_TITLE, entry); }

// Only sets the slide up; the offset changes when slide_done is called in the following steps.
void slide_to(status_skill_page* p, int32_t from, int32_t to) {
    ststatus_screen_funcs.slide_start(&p->slide, from, to, SLIDE_FRAMES);
}

// Steps the slide and moves the detail windows with it, including on the final step, so the
// windows end exactly at the target offset. A step that waits on it must call it once a frame.
bool slide_done(status_skill_page* p) {
    int32_t done = ststatus_screen_funcs.slide_step(&p->slide);
    status_skill_detail_show(p);
    return done != 0;
}

// Takes a bare technique id with the flag bits already masked off, since the id serves as the
// entry number in the text file.
void technique_text(status_skill_page* p, int32_t technique) {
    status_window_show(status_window(&p->task, STATUS_SKILL_PLACE_TEXT),
                       cdload_module.cdload_load_file(records_language + STATUS_TECHNIQUE_TEXT_FILE), technique);
    status_label_show(&p->task, STATUS_SKILL_PLACE_LABEL, ENTRY_TECHNIQUE_NUMBER);
    status_number_show_aligned(status_window(&p->task, STATUS_SKILL_PLACE_NUMBER), status_technique_number(technique),
                               0);
}

// Adds the slide offset, because the technique rows the cursor points at have moved with the
// detail panel.
void technique_cursor(status_skill_page* p) {
    status_cursor_place(&p->task, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR, TECHNIQUE_CURSOR_X,
                TECHNIQUE_Y + STATUS_LINE_STEP * p->technique_row + p->slide.value, 1);
}

// Needs a row below count. Browsing keeps to this by setting on_list just when count is above 0,
// and the menu can be opened only from the list.
int16_t current_skill(status_skill_page* p) { return p->skills[p->row]; }

// Left and right switch between the base species and the list, and a frame that moves the cursor
// returns before confirm is read.
void browsing(status_skill_page* p) {
    task_object* task = &p->task;
    if (!p->on_list) {
        // Without a set skill the cursor can't enter the list, so current_skill is never asked for
        // a missing entry.
        if (pad_action_pressed(STATUS_ACTION_RIGHT) && p->count > 0) {
            p->on_list = 1;
            // on_list is changed first because both the detail panel and the cursor choose what to
            // show from it.
            status_skill_detail_fill(p, 1);
            list_cursor_place(p);
            sound_module.sound_play(STATUS_SOUND_CURSOR);
        } else if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
            sound_module.sound_play(STATUS_SOUND_CONFIRM);
            // The base species has no menu: confirm goes straight to its technique view, while a
            // set skill goes through substate 10.
            task->set_substate(task, 60);
        } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
            sound_module.sound_play(STATUS_SOUND_CANCEL);
            task->set_substate(task, 50);
        }
        return;
    }
    int32_t row = p->row;
    if (pad_action_pressed(STATUS_ACTION_LEFT)) {
        p->on_list = 0;
        status_skill_detail_fill(p, 1);
        list_cursor_place(p);
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        return;
    }
    // The row stops at the first and last set skill and doesn't wrap round.
    if (pad_action_moved(STATUS_ACTION_UP) && row > 0) row--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && row < p->count - 1) row++;
    if (row != p->row) {
        p->row = row;
        status_skill_detail_fill(p, 1);
        list_cursor_place(p);
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        task->set_substate(task, 10);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        task->set_substate(task, 50);
    }
}

// With two entries, up and down can name the choice outright instead of stepping; pressing up on
// the upper entry leaves it at 0 and counts as no move.
void menu(status_skill_page* p) {
    task_object* task = &p->task;
    int32_t choice = p->choice;
    if (pad_action_moved(STATUS_ACTION_UP)) choice = 0;
    else if (pad_action_moved(STATUS_ACTION_DOWN)) choice = 1;
    if (choice != p->choice) {
        p->choice = choice;
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        menu_cursor_place(p);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        // Choice 1 opens the techniques; choice 0 changes the active skill and goes on to the
        // message.
        if (p->choice == 1) {
            task->set_substate(task, 40);
            return;
        }
        // The returned message entry isn't used, because substate 28 works the text out again from
        // the stored active skill.
        status_skill_make_active(creature_of(p), current_skill(p));
        task->set_substate(task, 25);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        task->set_substate(task, 20);
    }
}

// Confirm and cancel both leave the view and differ just in their sound, as there is nothing to
// select in it.
void technique_view(status_skill_page* p) {
    task_object* task = &p->task;
    // With no techniques the cursor was never placed, so the moving part is skipped and the keys
    // to leave still work.
    if (p->technique_count > 0) {
        int16_t slots[STATUS_SKILL_TECHNIQUES] = {};
        status_skill_techniques(creature_of(p), current_skill(p), slots);
        int32_t row = p->technique_row;
        if (pad_action_moved(STATUS_ACTION_UP)) row = status_skill_technique_step(slots, row, -1);
        else if (pad_action_moved(STATUS_ACTION_DOWN)) row = status_skill_technique_step(slots, row, 1);
        // The step function returns the same row when there is no filled slot further on, so no
        // sound is played at the ends.
        if (row != p->technique_row) {
            p->technique_row = row;
            sound_module.sound_play(STATUS_SOUND_CURSOR);
            technique_cursor(p);
            status_skill_technique_fill(p, 1);
            return;
        }
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        task->next_substate(task);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        task->next_substate(task);
    }
}

// Leaving a technique view: the title back, the cursor and texts hidden, the slide back to 0.
void technique_view_leave(status_skill_page* p, int32_t title_entry) {
    // Shared by the set skill's and the base species' views, with the title entry telling which
    // part comes next. The slide back is merely started here; substates 46 and 66 step it.
    title(p, title_entry);
    status_cursor_hide(&p->task, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR);
    status_skill_technique_fill(p, 0);
    slide_to(p, STATUS_SKILL_SLIDE, 0);
    anim(p, STATUS_SKILL_ANIM_TECHNIQUES, 0);
}

// Panels with an animation value of 0 are skipped. The title frame is animated too, since the page
// closes and reopens it around the active-skill message.
void draw(status_skill_page* p) {
    int32_t key = p->layer_key, depth = p->ot_slot;
    if (int32_t v = p->anims[STATUS_SKILL_ANIM_TITLE].value)
        status_window_frame_draw(STATUS_FRAME_TITLE, 34, 13, key, depth, v, 34, 13);
    if (int32_t v = p->anims[STATUS_SKILL_ANIM_LIST].value) status_sheet_draw(FRAME_LIST, 168, 40, key, depth, v, DRAW_SCALE_ONE, 240, 40);
    if (int32_t v = p->anims[STATUS_SKILL_ANIM_MENU].value) status_sheet_draw(FRAME_MENU, 168, 40, key, depth, v, DRAW_SCALE_ONE, 240, 40);
    if (int32_t v = p->anims[STATUS_SKILL_ANIM_DETAIL].value) {
        // The frame and its edge take the same offset as the windows and the cursor; leaving it
        // out of one of them would pull the panel apart during the slide.
        status_window_frame_draw(FRAME_DETAIL, 79, 96 + p->slide.value, key, depth, v, 160, 96);
        status_sheet_draw(FRAME_DETAIL_EDGE, 72, 96 + p->slide.value, key, depth, v, DRAW_SCALE_ONE, 160, 96);
    }
    if (int32_t v = p->anims[STATUS_SKILL_ANIM_TECHNIQUES].value)
        status_sheet_draw(STATUS_FRAME_TEXT_BOX, 0, 194, key, depth, v, DRAW_SCALE_ONE, 0, 211);
    // Drawn while the message waits for confirm; the flag is set in substate 28 and cleared by
    // that key.
    if (p->message) status_window_frame_draw(FRAME_CONTINUE, 291, 214, key, depth);
}

} // namespace

// Works as a toggle. With skill 12 active, choosing 12 stores 0 and returns the cleared entry;
// choosing 15 stores 15 and returns the active one.
int32_t status_skill_make_active(int32_t creature, int32_t skill) {
    int32_t active = status_active_skill(creature) == skill ? 0 : skill;
    status_set_active_skill(creature, active);
    return active ? STATUS_SKILL_ENTRY_ACTIVE : STATUS_SKILL_ENTRY_CLEARED;
}

// On failure the slots are left untouched, so callers pass a zeroed array and then see six empty
// slots.
bool status_skill_techniques(int32_t creature, int32_t skill, int16_t* slots) {
    uint8_t learned[sizeof(vexling_skill)] = {};
    if (gamestate_data.funcs.gamestate_get_skill(creature, skill, learned) < 0) return false;
    // The ids are read as little-endian pairs from byte 8 on, so the sixth takes bytes 18 and 19.
    // The flag bits are kept, for the palette needs them.
    for (int32_t k = 0; k < STATUS_SKILL_TECHNIQUES; k++) slots[k] = (int16_t)le16(learned + SKILL_TECHNIQUES + 2 * k);
    return true;
}

// Walks over empty slots. With ids 5, 0, 7, 0, 0, 0 a step down from row 0 gives 2, and another
// from 2 finds nothing and stays at 2. The direction must be 1 or -1, because with 0 an empty row
// would loop forever.
int32_t status_skill_technique_step(const int16_t* slots, int32_t row, int32_t direction) {
    for (int32_t k = row + direction; k >= 0 && k < STATUS_SKILL_TECHNIQUES; k += direction)
        if (slots[k] & TECHNIQUE_ID_MASK) return k;
    return row;
}

// The fixed bit wins when both flags are set. A slot with that bit is negative as an int16_t, but
// widening it keeps the lower bits, so the masks still match.
int32_t status_skill_technique_palette(int32_t value) {
    if (value & TECHNIQUE_FIXED) return 3;
    if (value & TECHNIQUE_ON) return 4;
    return 0;
}

// Ids count from 1, so technique 3 starts at byte 36, and its number is the first two bytes of the
// record. Ids below 1 or past the end of the table give 0.
int32_t status_technique_number(int32_t technique) {
    if (technique < 1 || technique * TECHNIQUE_RECORD_BYTES > (int32_t)sizeof records_techniques) return 0;
    return le16(records_techniques + (technique - 1) * TECHNIQUE_RECORD_BYTES);
}

// Positions are computed from the fixed layout plus the current offset, not from where the windows
// stand, so repeated calls don't add up. It has to follow any change of the slide value.
void status_skill_detail_show(status_skill_page* p) {
    int32_t dy = p->slide.value;
    auto at = [p, dy](int32_t n, int32_t x, int32_t y) {
        message_window* w = status_window(&p->task, n);
        w->message_set_position(w, x, y + dy);
    };
    at(STATUS_SKILL_PLACE_DETAIL_NAME, 79, 104);
    at(STATUS_SKILL_PLACE_LEVEL_LABEL, 235, 104);
    at(STATUS_SKILL_PLACE_LEVEL, 303, 104);
    // The 13 stats fall into two columns, the first six on the left and the other seven on the
    // right, in the place order that status_stats_show fills.
    for (int32_t i = 0; i < 6; i++) at(STATUS_SKILL_PLACE_STATS + i, 113, 124 + STATUS_LINE_STEP * i);
    for (int32_t i = 0; i < 7; i++) at(STATUS_SKILL_PLACE_STATS + 6 + i, 155, 124 + STATUS_LINE_STEP * i);
    for (int32_t i = 0; i < STATUS_SKILL_TECHNIQUES; i++)
        at(STATUS_SKILL_PLACE_TECHNIQUES + i, 196, TECHNIQUE_Y + STATUS_LINE_STEP * i);
}

// Also serves to refresh the list after the menu, which hid the names and may have changed the
// active skill.
void status_skill_list_fill(status_skill_page* p) {
    int32_t creature = creature_of(p);
    // 0 stands for no active skill and matches no row, as the page keeps only ids above 3.
    int32_t active = creature >= 0 ? status_active_skill(creature) : 0;
    for (int32_t k = 0; k < 3; k++) {
        message_window* w = status_window(&p->task, STATUS_SKILL_PLACE_NAMES + k);
        // Rows past count and skills without a name entry both give a negative entry, which hides
        // the window.
        int32_t entry = k < p->count ? status_species_name_entry(p->skills[k]) : -1;
        if (entry < 0) w->message_set_visible(w, 0);
        else status_text_show(w, status_species_names(), entry, p->skills[k] == active ? 1 : 0);
    }
    // The base species is the species record at the creature's own index.
    const uint8_t* record = creature >= 0 && creature < (int32_t)records_species_count ? records_species[creature] : nullptr;
    // Without a record the base name window is left as it is.
    int32_t base = record ? record[SPECIES_NAME_TEXT] : -1;
    if (base >= 0) status_text_show(status_window(&p->task, STATUS_SKILL_PLACE_BASE), status_species_names(), base, 0);
}

// Fills the menu for the skill under the list cursor. The first label must agree with the toggle
// in status_skill_make_active: it offers clearing exactly when that skill is the active one.
void status_skill_list_mark(status_skill_page* p) {
    int32_t creature = creature_of(p);
    int32_t skill = current_skill(p);
    int32_t entry = status_species_name_entry(skill);
    if (entry >= 0)
        status_text_show(status_window(&p->task, STATUS_SKILL_PLACE_MENU_TITLE), status_species_names(), entry, 0);
    bool active = creature >= 0 && status_active_skill(creature) == skill;
    status_label_show(&p->task, STATUS_SKILL_PLACE_MENU, active ? ENTRY_CLEAR_ACTIVE : ENTRY_MAKE_ACTIVE);
    status_label_show(&p->task, STATUS_SKILL_PLACE_MENU + 1, ENTRY_TECHNIQUES);
}

// Shows either the current skill or the base species, chosen by on_list; the stats are the
// creature's totals in both cases.
void status_skill_detail_fill(status_skill_page* p, int32_t show) {
    if (!show) {
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_DETAIL_NAME, STATUS_SKILL_PLACE_TITLE);
        return;
    }
    int32_t creature = creature_of(p);
    // With no member in the party slot the windows keep what they had.
    if (creature < 0) return;
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    // The totals are passed as both the values and the reference, so no number is marked as raised
    // or lowered.
    status_stats_show(&p->task, STATUS_SKILL_PLACE_STATS, totals, totals);
    const uint8_t* technique_names = cdload_module.cdload_load_file(records_language + STATUS_TECHNIQUE_NAME_FILE);
    // Zeroed so that a failed read or a missing species record leaves six empty rows instead of
    // stray ids.
    int16_t slots[STATUS_SKILL_TECHNIQUES] = {};
    int32_t name_entry = -1;
    message_window* level = status_window(&p->task, STATUS_SKILL_PLACE_LEVEL);
    if (p->on_list) {
        int32_t skill = current_skill(p);
        name_entry = status_species_name_entry(skill);
        uint8_t learned[sizeof(vexling_skill)] = {};
        // The result isn't tested; if the skill isn't found, the zeroed buffer shows as level 0.
        gamestate_data.funcs.gamestate_get_skill(creature, skill, learned);
        status_skill_techniques(creature, skill, slots);
        status_label_show(&p->task, STATUS_SKILL_PLACE_LEVEL_LABEL, ENTRY_LEVEL);
        level->message_set_number(level, 0, learned[SKILL_LEVEL]);
        level->message_set_visible(level, 1);
    } else {
        const uint8_t* record = creature < (int32_t)records_species_count ? records_species[creature] : nullptr;
        if (record) {
            name_entry = record[SPECIES_NAME_TEXT];
            // The species record has its techniques from byte 30 on. Adding the fixed bit gives
            // them palette row 3, and an empty slot still counts as empty because its id bits stay
            // 0.
            for (int32_t k = 0; k < STATUS_SKILL_TECHNIQUES; k++)
                slots[k] = (int16_t)(le16(record + SPECIES_TECHNIQUES + 2 * k) | TECHNIQUE_FIXED);
        }
        status_label_show(&p->task, STATUS_SKILL_PLACE_LEVEL_LABEL, ENTRY_LEVEL);
        // The base species has no learned level, so the window that holds a number for a skill
        // takes a label instead.
        status_label_show(&p->task, STATUS_SKILL_PLACE_LEVEL, ENTRY_BASE_LEVEL);
    }
    if (name_entry >= 0)
        status_text_show(status_window(&p->task, STATUS_SKILL_PLACE_DETAIL_NAME), status_species_names(), name_entry,
                         0);
    for (int32_t k = 0; k < STATUS_SKILL_TECHNIQUES; k++) {
        message_window* w = status_window(&p->task, STATUS_SKILL_PLACE_TECHNIQUES + k);
        // The flags are masked off for the emptiness test and the name lookup, while the full
        // value goes to the palette.
        int32_t technique = slots[k] & TECHNIQUE_ID_MASK;
        if (!technique) {
            w->message_set_visible(w, 0);
            continue;
        }
        status_text_show(w, technique_names, technique, status_skill_technique_palette(slots[k]));
    }
}

// Showing needs a technique_row between 0 and 5, which substate 43 sees to. Hiding reads no skill,
// so the base species' view can use it too.
void status_skill_technique_fill(status_skill_page* p, int32_t show) {
    if (!show) {
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_TEXT, STATUS_SKILL_PLACES);
        return;
    }
    int16_t slots[STATUS_SKILL_TECHNIQUES] = {};
    status_skill_techniques(creature_of(p), current_skill(p), slots);
    technique_text(p, slots[p->technique_row] & TECHNIQUE_ID_MASK);
}

// Cases that break move on to the next number at the end of the function; those that wait, jump or
// hand over to a handler return instead. Inserting or renumbering a case therefore changes the
// path.
void status_skill_page_step(status_skill_page* p) {
    task_object* task = &p->task;
    // Runs before the switch so that the waiting cases test this frame's animation values.
    for (window_anim& a : p->anims) ststatus_screen_funcs.window_anim_step(&a);
    int32_t creature = creature_of(p);
    switch (task->substate) {
    case 0: anim(p, STATUS_SKILL_ANIM_TITLE, 1); break;
    case 1:
        if (running(p)) return;
        title(p, ENTRY_TITLE_LIST);
        anim(p, STATUS_SKILL_ANIM_LIST, 1);
        break;
    case 2:
        if (running(p)) return;
        // The names are filled in once the list panel is fully open, and the detail panel starts
        // in the same step.
        status_skill_list_fill(p);
        anim(p, STATUS_SKILL_ANIM_DETAIL, 1);
        break;
    case 3:
        if (running(p)) return;
        status_skill_detail_fill(p, 1);
        list_cursor_place(p);
        break;
    case STATUS_SKILL_BROWSING: browsing(p); return;
    case 10:
        anim(p, STATUS_SKILL_ANIM_LIST, 0);
        // The range ends before the cursor, which is hidden by its own call.
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_NAMES, STATUS_SKILL_PLACE_CURSOR);
        status_window_hide(task, STATUS_SKILL_PLACE_BASE);
        status_cursor_hide(&p->task, STATUS_SKILL_PLACE_CURSOR);
        title(p, ENTRY_TITLE_MENU);
        break;
    case 11:
        if (running(p)) return;
        anim(p, STATUS_SKILL_ANIM_MENU, 1);
        break;
    // 12 is reached when the menu opens from the list and 47 on return from the technique view.
    // Both jump to the menu handler, since the number after 47 isn't it.
    case 12:
    case 47:
        // The menu keeps the choice it had when it last closed.
        if (running(p)) return;
        status_skill_list_mark(p);
        menu_cursor_place(p);
        task->set_substate(task, STATUS_SKILL_MENU);
        return;
    case STATUS_SKILL_MENU: menu(p); return;
    case 20:
        anim(p, STATUS_SKILL_ANIM_MENU, 0);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_MENU_TITLE, STATUS_SKILL_PLACE_MENU_CURSOR);
        status_cursor_hide(&p->task, STATUS_SKILL_PLACE_MENU_CURSOR);
        title(p, ENTRY_TITLE_LIST);
        break;
    case 21:
        if (running(p)) return;
        anim(p, STATUS_SKILL_ANIM_LIST, 1);
        break;
    // 22 follows the menu and 67 the base species' view. The list is filled again because its
    // names were hidden when the panel closed.
    case 22:
    case 67:
        if (running(p)) return;
        status_skill_list_fill(p);
        list_cursor_place(p);
        task->set_substate(task, STATUS_SKILL_BROWSING);
        return;
    // Choosing the first menu entry closes the title as well as the menu, and the whole page opens
    // anew after the message.
    case 25:
        anim(p, STATUS_SKILL_ANIM_TITLE, 0);
        anim(p, STATUS_SKILL_ANIM_MENU, 0);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_MENU_TITLE, STATUS_SKILL_PLACE_MENU_CURSOR);
        status_window_hide(task, STATUS_SKILL_PLACE_TITLE);
        status_cursor_hide(&p->task, STATUS_SKILL_PLACE_MENU_CURSOR);
        break;
    // The message, the set skill's view and the base view share this step but keep their own
    // numbers, so moving on by one leads each to its own continuation: 28, 43 or 63 after the
    // slide.
    case 26:
    case 41:
    case 61:
        if (running(p)) return;
        slide_to(p, 0, STATUS_SKILL_SLIDE);
        break;
    case 27:
    case 42:
    case 62:
        // The text box opens after the slide has ended, so the detail panel is out of its way by
        // then.
        if (!slide_done(p)) return;
        anim(p, STATUS_SKILL_ANIM_TECHNIQUES, 1);
        break;
    case 28:
        if (running(p)) return;
        // Reads the stored active skill instead of the menu choice, so the text tells what really
        // holds now. Without a creature it shows the cleared entry.
        status_label_show(task, STATUS_SKILL_PLACE_TEXT,
                          creature >= 0 && status_active_skill(creature) ? STATUS_SKILL_ENTRY_ACTIVE
                                                                         : STATUS_SKILL_ENTRY_CLEARED);
        p->message = 1;
        break;
    case STATUS_SKILL_MESSAGE:
        // Cancel has no effect here; the message waits for confirm.
        if (!pad_action_pressed(STATUS_ACTION_CONFIRM)) return;
        sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        p->message = 0;
        break;
    case 30:
        // Closes the last two open panels, so the page can start again from substate 0 with
        // everything shut.
        anim(p, STATUS_SKILL_ANIM_TECHNIQUES, 0);
        anim(p, STATUS_SKILL_ANIM_DETAIL, 0);
        status_window_hide(task, STATUS_SKILL_PLACE_TEXT);
        status_skill_detail_fill(p, 0);
        break;
    case 31:
        if (running(p)) return;
        slide_to(p, 0, STATUS_SKILL_SLIDE);
        p->slide.value = 0; // the windows stay in place until the slide is next stepped
        // With the value back at 0 this returns the hidden detail windows to their unshifted
        // positions before the panel opens again.
        status_skill_detail_show(p);
        p->on_list = 0; // the list row stays where it was
        task->set_substate(task, 0);
        return;
    case 40:
        anim(p, STATUS_SKILL_ANIM_MENU, 0);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_MENU_TITLE, STATUS_SKILL_PLACE_MENU_CURSOR);
        status_cursor_hide(&p->task, STATUS_SKILL_PLACE_MENU_CURSOR);
        title(p, ENTRY_TITLE_TECHNIQUES);
        break;
    // Finds the first filled slot for the cursor and counts the filled ones. Ids 0, 9, 0, 4, 0, 0
    // give row 1 and count 2.
    case 43: {
        if (running(p)) return;
        int16_t slots[STATUS_SKILL_TECHNIQUES] = {};
        status_skill_techniques(creature, current_skill(p), slots);
        p->technique_count = 0;
        p->technique_row = -1;
        for (int32_t k = 0; k < STATUS_SKILL_TECHNIQUES; k++)
            if (slots[k] & TECHNIQUE_ID_MASK) {
                if (p->technique_row < 0) p->technique_row = k;
                p->technique_count++;
            }
        if (p->technique_count > 0) {
            technique_cursor(p);
            status_skill_technique_fill(p, 1);
        } else {
            // Takes the row from -1 back into range. The cursor isn't placed, and a fixed text
            // replaces the description.
            p->technique_row = 0;
            status_label_show(task, STATUS_SKILL_PLACE_TEXT, STATUS_SKILL_ENTRY_NO_TECHNIQUE);
        }
        break;
    }
    case STATUS_SKILL_TECHNIQUE_VIEW: technique_view(p); return;
    case 45: technique_view_leave(p, ENTRY_TITLE_MENU); break;
    case 46:
        // The slide is tested first so that it advances each frame; with running first it would
        // stand still until the text box had closed.
        if (!slide_done(p) || running(p)) return;
        anim(p, STATUS_SKILL_ANIM_MENU, 1);
        break;
    case 50:
        anim(p, STATUS_SKILL_ANIM_TITLE, 0);
        anim(p, STATUS_SKILL_ANIM_LIST, 0);
        anim(p, STATUS_SKILL_ANIM_DETAIL, 0);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_NAMES, STATUS_SKILL_PLACE_CURSOR);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_BASE, STATUS_SKILL_PLACE_MENU_CURSOR);
        // Covers the detail windows and all the places after them, the title and the text box's
        // windows included.
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_DETAIL_NAME, STATUS_SKILL_PLACES);
        for (int32_t n : {STATUS_SKILL_PLACE_CURSOR, STATUS_SKILL_PLACE_MENU_CURSOR, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR})
            status_cursor_hide(&p->task, n);
        break;
    case 51:
        // The task ends once the panels have closed, so the closing animation is seen to its end.
        if (!running(p)) task->set_state(task, TASK_STATE_END);
        return;
    // The way to the base species' techniques closes the list and slides without opening the menu,
    // so substate 65 restores the list's title.
    case 60:
        anim(p, STATUS_SKILL_ANIM_LIST, 0);
        status_windows_hide(&p->task, STATUS_SKILL_PLACE_NAMES, STATUS_SKILL_PLACE_CURSOR);
        status_window_hide(task, STATUS_SKILL_PLACE_BASE);
        status_cursor_hide(&p->task, STATUS_SKILL_PLACE_CURSOR);
        title(p, ENTRY_TITLE_TECHNIQUES);
        break;
    case 63: {
        if (running(p)) return;
        // This view always describes the sixth technique, at bytes 40 and 41 of the species
        // record, and its cursor doesn't move.
        p->technique_row = STATUS_SKILL_TECHNIQUES - 1;
        const uint8_t* record = creature >= 0 && creature < (int32_t)records_species_count ? records_species[creature] : nullptr;
        int32_t sixth =
            record ? le16(record + SPECIES_TECHNIQUES + 2 * (STATUS_SKILL_TECHNIQUES - 1)) & TECHNIQUE_ID_MASK : 0;
        technique_text(p, sixth);
        // The height is written out as 206, 70 below TECHNIQUE_Y, so a change of the technique
        // rows' layout has to be made here too.
        status_cursor_place(&p->task, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR, TECHNIQUE_CURSOR_X, 206 + p->slide.value, 1);
        break;
    }
    // The two keys lead the same way and differ in sound; without either the view stays.
    case STATUS_SKILL_BASE_VIEW:
        if (pad_action_pressed(STATUS_ACTION_CONFIRM)) sound_module.sound_play(STATUS_SOUND_CONFIRM);
        else if (pad_action_pressed(STATUS_ACTION_CANCEL)) sound_module.sound_play(STATUS_SOUND_CANCEL);
        else return;
        break;
    case 65: technique_view_leave(p, ENTRY_TITLE_LIST); break;
    case 66:
        if (!slide_done(p) || running(p)) return;
        anim(p, STATUS_SKILL_ANIM_LIST, 1);
        break;
    // A substate without a case of its own starts the title panel and moves on by one.
    default: anim(p, STATUS_SKILL_ANIM_TITLE, 1); break;
    }
    task->next_substate(task);
}

void status_skill_page_task(task_object* task, void*) {
    auto* p = (status_skill_page*)task;
    status_page_run(p, p->anims, windows_open, status_skill_page_step, draw);
}

// The set skills are collected once, when the page is made, and the list works from that copy.
// Both count and the fields not set here are used as 0, which relies on zeroed memory from
// task_create.
task_object* status_skill_page_new(status_party_page* party, int32_t party_slot) {
    auto* p = (status_skill_page*)task_create(status_skill_page_task, (int32_t)sizeof(status_skill_page),
                                              STATUS_SKILL_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->party = party;
    p->layer_key = STATUS_LAYER_KEY;
    p->ot_slot = STATUS_PAGE_DEPTH;
    p->party_slot = party_slot;
    // Filled with -1 so that entries the search leaves alone fail the test below. Found ids 7, 2,
    // -1 give a list with just 7 and a count of 1, without gaps.
    int16_t skills[3] = {-1, -1, -1};
    int32_t creature = gamestate_data.funcs.gamestate_party_member(party_slot);
    if (creature >= 0) gamestate_data.funcs.gamestate_find_skills(creature, skills);
    for (int16_t id : skills)
        if (id > SKILL_SHOWN_ABOVE) p->skills[p->count++] = id;
    return &p->task;
}
