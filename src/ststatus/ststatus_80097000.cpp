// The status screen's equipment page: choosing a slot, browsing the items that fit it with the
// party page's stat preview, and wearing the chosen one.
#include "src/ststatus/ststatus_80097000.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/scroll_bar.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80095000.h"

// Runs the equipment page as a state machine on the task's substate, one step a frame. Confirming
// a slot gathers the owned items of that slot's kind, orders them into the candidate list and
// opens the panels one after another. Browsing then moves a cursor over that list and asks the
// party page to preview the entry under it. Wearing and cancelling share the way out, which starts
// the page again at its first step with the slot kept. An opening or closing step starts a panel
// animation and the step after it waits for it, so the windows are filled once their panel is
// open. The table below gives slots 2 and 3 the same kind, and likewise slots 4 and 5.
GAME_DATA(ststatus) const int32_t status_equip_list_kinds[STATUS_EQUIP_SLOTS] = {6, 7, 5, 5, 4, 4};
// Indexed by category - 1, so category 3 reads index 2 and gives entry 84.
GAME_DATA(ststatus) const int32_t status_equip_category_labels[8] = {82, 83, 84, 85, 86, 87, 88, 89};

namespace {

// List row r owns the three places from STATUS_EQUIP_PLACE_LIST + 3 * r, in the order name, mark,
// count; row 2 has places 16, 17 and 18. A change to ROW_WINDOWS shifts the places that follow the
// list.
enum : int32_t {
    ITEM_TEXT_FILE = 99, // + records_language
    ENTRY_TITLE = 63,
    ENTRY_COUNT_MARK = 64,
    ENTRY_TAKE_OFF = 69,
    ENTRY_TAKE_OFF_TEXT = 81,
    SLOT_CURSOR_X = 165,
    SLOT_CURSOR_Y = 49,
    LIST_CURSOR_X = 134,
    LIST_Y = 75,
    ROW_NAME = 0,
    ROW_MARK = 1,
    ROW_COUNT = 2,
    ROW_WINDOWS = 3,
    FRAME_TOP = 44,
    FRAME_SLOTS = 42,
    FRAME_HEADER = 43,
    FRAME_LIST_ROW = 49,
    FRAME_SCROLL_UP = 50,
    FRAME_SCROLL_DOWN = 51,
};

// The place holds the address of the bar's task member, so the cast back relies on that member
// standing first in scrollbar.
scrollbar* scrollbar_of(status_equipment_page* p) {
    return (scrollbar*)task_places(&p->task)[STATUS_EQUIP_PLACE_SCROLLBAR];
}

// The list position is the sum of the scroll top and the row on screen: top 4 and row 2 give
// candidate 6. While browsing the list holds at least the take-off entry, so index 0 is valid.
int32_t item_under_cursor(status_equipment_page* p) { return p->candidates[p->top + p->row]; }

// An id of 0 or below counts as nothing worn, and the label then depends on the slot instead of
// the id. The palette row is set before the text is shown.
void show_item_name(message_window* w, int32_t slot, int32_t id, int32_t palette_row) {
    w->message_set_palette_row(w, palette_row);
    if (id > 0) status_window_show(w, status_item_names(), id);
    else status_window_show(w, status_labels(), status_empty_slot_entry(slot));
}

// Fills the places that the step function later looks up by number, so it has to run before the
// first step. The scroll bar's place is left alone here because the bar is made when a long list
// opens.
void windows_open(status_equipment_page* p) {
    task_object* task = &p->task;
    int32_t key = p->layer_key;
    status_window_open(task, STATUS_EQUIP_PLACE_TITLE, key, STATUS_GLYPHS_TEXT, 152, 19);
    for (int32_t s = 0; s < STATUS_EQUIP_SLOTS; s++)
        status_window_open(task, STATUS_EQUIP_PLACE_SLOTS + s, key, STATUS_GLYPHS_TEXT, 192, 49 + STATUS_LINE_STEP * s);
    status_cursor_open(task, STATUS_EQUIP_PLACE_SLOT_CURSOR, key, STATUS_CURSOR_DEPTH, SLOT_CURSOR_X, SLOT_CURSOR_Y);
    status_window_open(task, STATUS_EQUIP_PLACE_HEADER, key, STATUS_GLYPHS_TEXT, 127, 59);
    status_cursor_open(task, STATUS_EQUIP_PLACE_LIST_CURSOR, key, STATUS_CURSOR_DEPTH, LIST_CURSOR_X, LIST_Y);
    const int32_t row_x[ROW_WINDOWS] = {160, 269, 288};
    for (int32_t r = 0; r < STATUS_EQUIP_ROWS; r++)
        for (int32_t k = 0; k < ROW_WINDOWS; k++)
            status_window_open(task, STATUS_EQUIP_PLACE_LIST + ROW_WINDOWS * r + k, key, STATUS_GLYPHS_TEXT, row_x[k],
                               LIST_Y + STATUS_LINE_STEP * r);
    status_window_open(task, STATUS_EQUIP_PLACE_TEXT, key, STATUS_GLYPHS_TEXT, 20, 198);
    status_window_open(task, STATUS_EQUIP_PLACE_TEXT + 1, key, STATUS_GLYPHS_TEXT, 20, 213);
    status_window_open(task, STATUS_EQUIP_PLACE_LABELS, key, STATUS_GLYPHS_TEXT, 167, 19);
    status_window_open(task, STATUS_EQUIP_PLACE_LABELS + 1, key, STATUS_GLYPHS_TEXT, 192, 35);
}

void scrollbar_end(status_equipment_page* p) {
    task_object* bar = task_places(&p->task)[STATUS_EQUIP_PLACE_SCROLLBAR];
    if (bar) bar->set_state(bar, TASK_STATE_END);
}

// The entry under the cursor: its preview when the creature may wear it, its description.
void entry_show(status_equipment_page* p) {
    // An entry the creature may not wear passes slot -1, which puts the plain totals back;
    // otherwise the numbers of the entry viewed before would stay on the panel.
    int32_t item = item_under_cursor(p);
    if (status_equip_wearable(p->creature, p->slot, item)) p->party->status_equipment_preview(p->party, p->slot, item);
    else p->party->status_equipment_preview(p->party, -1, 0);
    message_window* text = status_window(&p->task, STATUS_EQUIP_PLACE_TEXT);
    if (item == STATUS_EQUIP_TAKE_OFF) {
        status_window_show(text, status_labels(), ENTRY_TAKE_OFF_TEXT);
    } else {
        // The item id is used directly as the entry number in the description file, which is
        // picked by adding the language to the file base.
        status_window_show(text, cdload_module.cdload_load_file(records_language + ITEM_TEXT_FILE), item);
    }
    // The take-off entry is -1 and has no category, so it gets 0, which the range test below
    // rejects.
    int32_t category = item > 0 ? status_item_category(item) : 0;
    // The category line appears for slots 2 and 3, the pair that shares list kind 5; the bounds
    // also keep category - 1 inside the eight labels.
    if ((p->slot == 2 || p->slot == 3) && category >= 1 && category <= 8)
        status_label_show(&p->task, STATUS_EQUIP_PLACE_TEXT + 1, status_equip_category_labels[category - 1]);
    else status_window_hide(&p->task, STATUS_EQUIP_PLACE_TEXT + 1);
    // Stores the absolute entry, not the row, so scrolling under a cursor that stays on row 7
    // still counts as a change.
    p->previewed = p->top + p->row;
}

// Applies the moves first, then redraws what they changed, and takes confirm or cancel in a frame
// where the preview already matches the cursor.
void browsing(status_equipment_page* p) {
    task_object* task = &p->task;
    // The values before any move, kept so that the redraws below run once for the combined result
    // of a page turn and a step in the same frame.
    int32_t row = p->row, top = p->top;
    if (p->count > STATUS_EQUIP_ROWS) {
        // A page key is ignored while the opposite one is held, so holding both doesn't make the
        // list jump back and forth.
        if (pad_action_moved(STATUS_ACTION_PAGE_UP) && !pad_action_held(STATUS_ACTION_PAGE_DOWN))
            status_equip_page_turn(&p->top, p->count, -1);
        else if (pad_action_moved(STATUS_ACTION_PAGE_DOWN) && !pad_action_held(STATUS_ACTION_PAGE_UP))
            status_equip_page_turn(&p->top, p->count, 1);
    }
    if (pad_action_moved(STATUS_ACTION_UP)) status_equip_list_move(&p->row, &p->top, p->count, -1);
    else if (pad_action_moved(STATUS_ACTION_DOWN)) status_equip_list_move(&p->row, &p->top, p->count, 1);
    if (p->row != row) {
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        message_cursor* c = status_cursor(&p->task, STATUS_EQUIP_PLACE_LIST_CURSOR);
        c->cursor_set_position(c, LIST_CURSOR_X, LIST_Y + STATUS_LINE_STEP * p->row);
    }
    // The rows are redrawn when the top moves; a plain row change needs nothing more than the new
    // cursor position.
    if (p->top != top) {
        status_equipment_list_show(p);
        if (scrollbar* bar = scrollbar_of(p)) bar->scrollbar_set_pos(bar, p->top);
    }
    // Returning here delays confirm by a frame after a move, so an item can't be worn before its
    // preview and description have been shown. It also draws the first entry, since the list opens
    // with previewed at -1.
    if (p->top + p->row != p->previewed) {
        entry_show(p);
        return;
    }
    int32_t item = item_under_cursor(p);
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        // Confirming an unwearable item does nothing, without a sound, and the list stays open.
        if (!status_equip_wearable(p->creature, p->slot, item)) return;
        // The item is worn before the preview is asked for again, so the preview works from the
        // changed equipment.
        ststatus_screen_funcs.status_equip_item(p->creature, p->slot, item);
        p->party->status_equipment_preview(p->party, p->slot, item);
        scrollbar_end(p);
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        task->set_substate(task, STATUS_EQUIP_LEAVING_LIST);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        // Slot -1 drops the previewed numbers and shows the totals as they are, since nothing was
        // worn.
        p->party->status_equipment_preview(p->party, -1, 0);
        scrollbar_end(p);
        task->set_substate(task, STATUS_EQUIP_LEAVING_LIST);
    }
}

// The slot cursor stops at both ends instead of wrapping round. A frame that moves it returns
// early, so the confirm below acts on a slot whose cursor was already on screen.
void slot_choosing(status_equipment_page* p) {
    task_object* task = &p->task;
    int32_t slot = p->slot;
    if (pad_action_moved(STATUS_ACTION_UP) && slot > 0) slot--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && slot < STATUS_EQUIP_SLOTS - 1) slot++;
    if (slot != p->slot) {
        p->slot = slot;
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        message_cursor* c = status_cursor(&p->task, STATUS_EQUIP_PLACE_SLOT_CURSOR);
        c->cursor_set_position(c, SLOT_CURSOR_X, SLOT_CURSOR_Y + STATUS_LINE_STEP * slot);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        // Holds the owned items alone; p->candidates is one entry longer to make room for the
        // take-off entry.
        uint16_t owned[STATUS_ITEM_LIST_MOST];
        int32_t n = ststatus_screen_funcs.status_items_of_kind(status_equip_list_kinds[p->slot], owned);
        // The list is built here, before its panels open, and count stays set until the list is
        // left.
        p->count = status_equip_candidates(p->creature, p->slot, owned, n, p->candidates);
        task->set_substate(task, 10);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        task->set_substate(task, STATUS_EQUIP_CLOSING);
    }
}

// A panel whose animation value is 0 is skipped, and a non-zero value is passed on to the draw, so
// opening and closing need no code of their own here. The title frame has no animation and is
// drawn in all steps.
void draw(status_equipment_page* p) {
    int32_t key = p->layer_key, depth = p->ot_slot;
    status_window_frame_draw(STATUS_FRAME_TITLE, 34, 13, key, depth);
    status_sheet_draw(FRAME_TOP, 160, 17, key, depth);
    if (int32_t v = p->anims[STATUS_EQUIP_ANIM_SLOTS].value)
        status_sheet_draw(FRAME_SLOTS, 157, 40, key, depth, v, DRAW_SCALE_ONE, 237, 40);
    if (int32_t v = p->anims[STATUS_EQUIP_ANIM_HEADER].value)
        status_sheet_draw(FRAME_HEADER, 119, 57, key, depth, v, DRAW_SCALE_ONE, 219, 57);
    if (int32_t v = p->anims[STATUS_EQUIP_ANIM_LIST].value) {
        for (int32_t r = 0; r < STATUS_EQUIP_ROWS; r++)
            status_sheet_draw(FRAME_LIST_ROW, 145, LIST_Y - 2 + STATUS_LINE_STEP * r, key, depth, v, DRAW_SCALE_ONE,
                              225, 0);
        // The same test as the one that makes the scroll bar. Leaving the list sets count to 0, so
        // these marks vanish at once while the rows are still closing.
        if (p->count > STATUS_EQUIP_ROWS) {
            status_sheet_draw(FRAME_SCROLL_UP, 294, 69, key, depth);
            status_sheet_draw(FRAME_SCROLL_DOWN, 294, 179, key, depth);
        }
    }
    if (int32_t v = p->anims[STATUS_EQUIP_ANIM_TEXT].value)
        status_sheet_draw(STATUS_FRAME_TEXT_BOX, 0, 194, key, depth, v, DRAW_SCALE_ONE, 0, 211);
}

// Covers all four panels, so a waiting step is held up by whichever one finishes last.
bool anims_running(status_equipment_page* p) { return status_anims_running(p->anims, STATUS_EQUIP_ANIMS); }

} // namespace

// The range check comes before the shift because the creature index becomes a bit number: creature
// 3 is passed as mask 8. A selection of -1 is refused here and never reaches the shift.
bool status_equip_wearable(int32_t creature, int32_t slot, int32_t item) {
    if (slot < 0 || slot >= STATUS_EQUIP_SLOTS || creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return false;
    return ststatus_screen_funcs.status_item_usable(1 << creature, slot, item) != 0;
}

// Goes over the owned items twice, taking those whose wearability matches the pass. With owned
// items 10, 11, 12 and just 11 wearable, out becomes -1, 11, 10, 12 and the result is 4. The loop
// stops at STATUS_ITEM_LIST_MOST + 1 entries, so out must have room for that many.
int32_t status_equip_candidates(int32_t creature, int32_t slot, const uint16_t* owned, int32_t owned_count,
                                int16_t* out) {
    int32_t count = 0;
    // Written without a test, so the result is at least 1 even when nothing is owned.
    out[count++] = STATUS_EQUIP_TAKE_OFF;
    for (int32_t pass = 0; pass < 2; pass++)
        for (int32_t i = 0; i < owned_count && count <= STATUS_ITEM_LIST_MOST; i++)
            if (status_equip_wearable(creature, slot, owned[i]) == (pass == 0)) out[count++] = (int16_t)owned[i];
    return count;
}

// The row on screen is left to the caller, so the cursor keeps its place while the list moves
// under it. With 20 entries, top 8 and direction 1, the target 16 is cut to 12 and the result is
// true; a second turn stays at 12 and gives false.
bool status_equip_page_turn(int32_t* top, int32_t count, int32_t direction) {
    if (count <= STATUS_EQUIP_ROWS) return false;
    int32_t moved = *top + STATUS_EQUIP_ROWS * direction;
    // The last page is kept full, so the top never goes past count - 8 and no blank rows follow a
    // page turn.
    if (moved > count - STATUS_EQUIP_ROWS) moved = count - STATUS_EQUIP_ROWS;
    if (moved < 0) moved = 0;
    bool changed = moved != *top;
    *top = moved;
    return changed;
}

// The cursor first travels to the edge of the screen, and the top starts to move after that. With
// 10 entries, row 7 and top 1, a step down makes the top 2; the next one changes nothing, as 2 is
// 10 - 8.
bool status_equip_list_move(int32_t* row, int32_t* top, int32_t count, int32_t direction) {
    int32_t r = *row, t = *top;
    if (direction < 0) {
        if (r > 0) r--;
        else if (t > 0) t--;
    } else if (count > STATUS_EQUIP_ROWS) {
        // For a long list the eight rows are all filled, so the row limit is 7 whatever the count;
        // a short list is limited by count - 1 below.
        if (r < STATUS_EQUIP_ROWS - 1) r++;
        else if (t < count - STATUS_EQUIP_ROWS) t++;
    } else if (r < count - 1) {
        r++;
    }
    bool changed = r != *row || t != *top;
    *row = r;
    *top = t;
    return changed;
}

// Reads the creature's record afresh, which is why reopening the page after a change shows the new
// equipment. Without a record the windows stay as they were.
void status_equipment_slots_fill(status_equipment_page* p) {
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(p->creature);
    if (!v) return;
    for (int32_t s = 0; s < STATUS_EQUIP_SLOTS; s++)
        show_item_name(status_window(&p->task, STATUS_EQUIP_PLACE_SLOTS + s), s, v->equipped[s], 0);
}

// Puts what the chosen slot holds now above the list, so it can be compared with the candidates.
void status_equipment_slot_fill(status_equipment_page* p) {
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(p->creature);
    if (v) show_item_name(status_window(&p->task, STATUS_EQUIP_PLACE_HEADER), p->slot, v->equipped[p->slot], 0);
}

// Redraws the eight visible rows from p->top on. It has to be called after each change of top,
// because the windows hold no link to the candidates.
void status_equipment_list_show(status_equipment_page* p) {
    for (int32_t r = 0; r < STATUS_EQUIP_ROWS; r++) {
        int32_t base = STATUS_EQUIP_PLACE_LIST + ROW_WINDOWS * r;
        int32_t entry = p->top + r;
        // A short list leaves rows over, and their three windows are hidden in case an earlier,
        // longer list filled them. The end of the hidden range is exclusive.
        if (entry >= p->count) {
            status_windows_hide(&p->task, base, base + ROW_WINDOWS);
            continue;
        }
        int32_t item = p->candidates[entry];
        message_window* name = status_window(&p->task, base + ROW_NAME);
        if (item > 0) {
            // Unwearable items stay in the list but get their own palette row, matching the
            // refusal on confirm.
            int32_t palette = status_equip_wearable(p->creature, p->slot, item) ? 0 : STATUS_PALETTE_UNWEARABLE;
            name->message_set_palette_row(name, palette);
            status_window_show(name, status_item_names(), item);
            status_label_show(&p->task, base + ROW_MARK, ENTRY_COUNT_MARK);
            message_window* count = status_window(&p->task, base + ROW_COUNT);
            // The bag is indexed by item id; an id past its end reads entry 0 instead of running
            // out of the array.
            count->message_set_number(count, 0, gamestate_data.bag[item < (int32_t)GAMESTATE_ITEMS ? item : 0]);
            count->message_set_visible(count, 1);
        } else {
            // The row may have shown an unwearable item before scrolling, so its palette is reset,
            // and the mark and count are hidden because taking off has no quantity.
            name->message_set_palette_row(name, 0);
            status_label_show(&p->task, base + ROW_NAME, ENTRY_TAKE_OFF);
            status_windows_hide(&p->task, base + ROW_MARK, base + ROW_WINDOWS);
        }
    }
}

// A substate stays current until its case moves it on, so the waiting cases simply return while a
// panel is still moving.
void status_equipment_page_step(status_equipment_page* p) {
    task_object* task = &p->task;
    // The animations advance before the switch, so the waiting cases test this frame's values.
    for (window_anim& a : p->anims) ststatus_screen_funcs.window_anim_step(&a);
    message_cursor* slot_cursor = status_cursor(task, STATUS_EQUIP_PLACE_SLOT_CURSOR);
    message_cursor* list_cursor = status_cursor(task, STATUS_EQUIP_PLACE_LIST_CURSOR);
    switch (task->substate) {
    case 0:
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_TEXT], 1);
        task->next_substate(task);
        return;
    case 1:
        if (anims_running(p)) return;
        status_label_show(task, STATUS_EQUIP_PLACE_TITLE, ENTRY_TITLE);
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_SLOTS], 1);
        task->next_substate(task);
        return;
    case 2:
        if (anims_running(p)) return;
        status_equipment_slots_fill(p);
        // Uses the remembered slot, so coming back from the list puts the cursor on the slot just
        // dealt with.
        slot_cursor->cursor_set_position(slot_cursor, SLOT_CURSOR_X, SLOT_CURSOR_Y + STATUS_LINE_STEP * p->slot);
        slot_cursor->cursor_set_visible(slot_cursor, 1);
        task->next_substate(task);
        return;
    case STATUS_EQUIP_CHOOSING_SLOT: slot_choosing(p); return;
    case 10:
        // The names go before the panel starts to close, as they would otherwise hang in the air
        // without a background.
        status_windows_hide(task, STATUS_EQUIP_PLACE_SLOTS, STATUS_EQUIP_PLACE_SLOTS + (int32_t)STATUS_EQUIP_SLOTS);
        slot_cursor->cursor_set_visible(slot_cursor, 0);
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_SLOTS], 0);
        // A new list starts at its first entry; a top kept from a longer list could point past the
        // end of this one.
        p->row = p->top = 0;
        task->next_substate(task);
        return;
    case 11:
        if (anims_running(p)) return;
        // The header panel opens first and the list panel waits for it in the next step, whereas
        // on leaving both close together.
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_HEADER], 1);
        task->next_substate(task);
        return;
    case 12:
        if (anims_running(p)) return;
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_LIST], 1);
        task->next_substate(task);
        return;
    case 13:
        if (anims_running(p)) return;
        p->showing = 1;
        status_equipment_slot_fill(p);
        task->next_substate(task);
        return;
    case 14: {
        status_equipment_list_show(p);
        list_cursor->cursor_set_position(list_cursor, LIST_CURSOR_X + 3, LIST_Y);
        list_cursor->cursor_set_visible(list_cursor, 1);
        p->party->status_equipment_preview(p->party, p->slot, 0);
        // No entry has this number, so the first browsing frame is sure to show the preview and
        // description of entry 0.
        p->previewed = -1;
        // A list of up to 8 entries needs no bar. The longer one starts at position 0 to match the
        // top that was reset before the panels opened.
        if (p->count > STATUS_EQUIP_ROWS) {
            auto* bar = (scrollbar*)scrollbar_new_at_depth_0();
            bar->scrollbar_set_frame(bar, 293, 12);
            bar->scrollbar_set_range(bar, 78, 179);
            bar->scrollbar_set_count(bar, STATUS_EQUIP_ROWS, p->count);
            bar->scrollbar_set_pos(bar, 0);
            task_places(task)[STATUS_EQUIP_PLACE_SCROLLBAR] = &bar->task;
        }
        task->next_substate(task);
        return;
    }
    case STATUS_EQUIP_BROWSING: browsing(p); return;
    // Confirm and cancel both arrive here after ending the scroll bar and settling the stats
    // panel, so this step deals with the page's own windows and panels.
    case STATUS_EQUIP_LEAVING_LIST:
        status_windows_hide(task, STATUS_EQUIP_PLACE_HEADER, STATUS_EQUIP_PLACE_HEADER + 1);
        // The range runs from the first list row through both text lines, places 10 to 35.
        status_windows_hide(task, STATUS_EQUIP_PLACE_LIST, STATUS_EQUIP_PLACE_TEXT + 2);
        list_cursor->cursor_set_visible(list_cursor, 0);
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_LIST], 0);
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_HEADER], 0);
        p->showing = 0;
        p->count = 0;
        task->next_substate(task);
        return;
    case STATUS_EQUIP_LEAVING_LIST + 1:
        if (anims_running(p)) return;
        window_anim_start(&p->anims[STATUS_EQUIP_ANIM_SLOTS], 1);
        task->next_substate(task);
        return;
    case STATUS_EQUIP_LEAVING_LIST + 2:
        // The page opens again from its first step: the text box and the slot panel reopen
        // and the slots are read anew.
        task->set_substate(task, 0);
        return;
    case STATUS_EQUIP_CLOSING:
        // The hidden ranges stop just before the slot cursor and the scroll bar, which aren't text
        // windows; the cursor is hidden by its own call below.
        status_windows_hide(task, STATUS_EQUIP_PLACE_TITLE, STATUS_EQUIP_PLACE_SLOT_CURSOR);
        status_windows_hide(task, STATUS_EQUIP_PLACE_TEXT, STATUS_EQUIP_PLACE_SCROLLBAR);
        slot_cursor->cursor_set_visible(slot_cursor, 0);
        // Panels that are already shut, as the list and header are while a slot is being chosen,
        // are not started again.
        for (window_anim& a : p->anims)
            if (a.value) window_anim_start(&a, 0);
        task->next_substate(task);
        return;
    case STATUS_EQUIP_CLOSING + 1:
        // The task ends after the last panel has closed; ending it earlier would cut the animation
        // short.
        if (!anims_running(p)) task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
}

void status_equipment_page_task(task_object* task, void*) {
    auto* p = (status_equipment_page*)task;
    status_page_run(p, p->anims, windows_open, status_equipment_page_step, draw);
}

// The creature is taken from the party page's selection once, so the page stays with that member.
// The slot isn't set here and is used as 0 on opening, which relies on the memory from task_create
// being zeroed.
task_object* status_equipment_page_new(status_party_page* party) {
    auto* p = (status_equipment_page*)task_create(status_equipment_page_task, (int32_t)sizeof(status_equipment_page),
                                                  STATUS_EQUIP_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->party = party;
    p->layer_key = STATUS_LAYER_KEY;
    p->ot_slot = STATUS_PAGE_DEPTH;
    p->creature = status_party_selected_creature(party);
    p->previewed = -1;
    return &p->task;
}
