// The item shop's sell screen.
#include "src/stitshop/stitshop_80086000.h"

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/stitshop/shop_windows.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stitshop/stitshop_80088000.h"

namespace {

// Sells bag items through a substate machine that item_shop_sell_task runs and then draws, once
// the windows have been built in state 0. The player picks one of four lists, then an item, a
// quantity and yes or no, and a sale leads back to the item list or, when nothing is left, to the
// choice of lists. The item list is a separate task in a place of this one: the screen starts,
// closes and reopens it, and waits on its state and substate before going on. Windows open and
// close through the anims, which the substates step while they wait.
enum : int32_t {
    DEPTH = 4,
    CURSOR_DEPTH = 3,
    ANIM_LISTS = 0,
    ANIM_QUANTITY = 1,
    ANIM_QUESTION = 2,
    ANIM_MESSAGE = 4,
    LIST_CURSOR_X = 176,
    LIST_CURSOR_Y = 47,
    LIST_STEP = 14,
    CURSOR_X = 184,
    CURSOR_Y = 73,
    CURSOR_STEP = 16,
    ENTRY_NOTHING = 1,
    ENTRY_QUANTITY = 33,
    ENTRY_TIMES = 8,
    ENTRY_PRICE = 18,
    ENTRY_ASK = 34,
    ENTRY_YES_NO = 20,
    ENTRY_LISTS = 29, // to 32
    BLINK_PERIOD = 8,
    FLAG = 1,
};

item_shop_sell_record* as_sell(task_object* task) { return (item_shop_sell_record*)task; }
task_object* list_of(item_shop_sell_record* s) { return task_places(&s->task)[SELL_PLACE_LIST]; }
item_list_record* list_record(item_shop_sell_record* s) { return (item_list_record*)list_of(s); }
task_object* panel_of(item_shop_sell_record* s) { return task_places(&s->task)[SELL_PLACE_PANEL]; }
message_cursor* cursor_of(item_shop_sell_record* s) { return shop_cursor(&s->task, SELL_PLACE_CURSOR); }

// The item list calls this through the owner's item_notify when its cursor reaches another item,
// so the panel follows the cursor. The panel does not exist until substate 101 has made it, hence
// the test.
void notify(task_object* owner, int32_t item, int32_t quantity) {
    task_object* panel = panel_of(as_sell(owner));
    if (panel) item_info_set(panel, item, quantity);
}

// The price of one piece is the record's value1; an item without a record sells for 0.
int32_t sell_price_of(int32_t item) {
    const records_item_record* r = records_funcs.records_item(item);
    return r ? r->value1 : 0;
}

bool list_in(item_shop_sell_record* s, int32_t state) { return list_of(s) && list_of(s)->state == state; }
// True while the list has collected its items but has not opened. It stays parked there until
// list_start moves it to substate 1.
bool list_waiting(item_shop_sell_record* s) {
    return list_in(s, 1) && list_of(s)->substate == ITEM_LIST_WAITING;
}
// Whether the list has collected its items and been started.
bool list_started(item_shop_sell_record* s) {
    task_object* l = list_of(s);
    return l && (l->state == 2 || (l->state == 1 && l->substate != 0 && l->substate != ITEM_LIST_WAITING));
}
void list_start(item_shop_sell_record* s) { list_of(s)->set_substate(list_of(s), 1); }
bool panel_at(item_shop_sell_record* s, int32_t substate) { return panel_of(s) && panel_of(s)->substate == substate; }
void panel_show(item_shop_sell_record* s, int32_t quantity) {
    if (panel_of(s)) item_info_set(panel_of(s), s->item, quantity);
}

void start(item_shop_sell_record* s, int32_t anim, int32_t open) {
    stitshop_screen_funcs.window_anim_start(&s->anims[anim], open);
}
// Advances the animation as well as testing it, so a waiting substate has to call this on each run
// or the window stops moving.
bool done(item_shop_sell_record* s, int32_t anim) { return stitshop_screen_funcs.window_anim_step(&s->anims[anim]) != 0; }

void new_list(item_shop_sell_record* s) {
    task_places(&s->task)[SELL_PLACE_LIST] = item_list_new(&s->task, item_shop_sell_list(s->sell_list), ITEM_LIST_SELL);
}

// Asks the list to end but leaves its place alone; substate 3 waits for the place to read null
// before it makes another list.
void end_list(item_shop_sell_record* s) {
    if (list_of(s)) list_of(s)->set_state(list_of(s), TASK_STATE_END);
}

void place_list_cursor(item_shop_sell_record* s) {
    cursor_of(s)->cursor_set_position(cursor_of(s), LIST_CURSOR_X, LIST_CURSOR_Y + LIST_STEP * s->sell_list);
}

// The index is held within 0 to SHOP_SELL_LISTS - 1 without wrapping. Confirm and cancel are still
// read on a run that moved the cursor, so a confirm then takes the new list.
void choose_list(item_shop_sell_record* s) {
    task_object* task = &s->task;
    int32_t list = s->sell_list;
    if (pad_action_moved(SHOP_ACTION_UP) && list > 0) list--;
    else if (pad_action_moved(SHOP_ACTION_DOWN) && list < SHOP_SELL_LISTS - 1) list++;
    if (list != s->sell_list) {
        s->sell_list = list;
        sound_module.sound_play(SHOP_SOUND_CURSOR);
        place_list_cursor(s);
    }
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(SHOP_SOUND_CONFIRM);
        cursor_of(s)->cursor_set_visible(cursor_of(s), 0);
        // A list left from an earlier choice holds the items of that choice, so it is ended before
        // substate 3 makes the new one.
        end_list(s);
        shop_go(task, 3, 0);
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        shop_go(task, 50, 0);
    }
}

// Leaves through substate 24 with the answer in task->step: 0 for confirm, FLAG for cancel.
void choose_quantity(item_shop_sell_record* s) {
    task_object* task = &s->task;
    int32_t quantity = s->quantity;
    const int32_t moves[] = {SHOP_ACTION_UP, SHOP_ACTION_DOWN, SHOP_ACTION_LEFT, SHOP_ACTION_RIGHT};
    // The four directions are applied in turn to the same running quantity, so two of them in one
    // run add up.
    for (int32_t action : moves)
        if (pad_action_moved(action)) quantity = item_shop_quantity_step(quantity, s->maximum, action);
    if (quantity != s->quantity) {
        s->quantity = quantity;
        shop_number_show(task, 9, quantity);
        panel_show(s, quantity);
        sound_module.sound_play(SHOP_SOUND_LIST_MOVE);
        // A run that changed the quantity ignores confirm and cancel, so the player sees the new
        // number before it can be accepted.
        return;
    }
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        shop_advance(task);
        task->step = 0;
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        // Back to 1 so that the panel and the next quantity window do not start from the abandoned
        // number.
        s->quantity = 1;
        panel_show(s, 1);
        shop_advance(task);
        task->step = FLAG;
    }
}

void draw(item_shop_sell_record* s) {
    const window_anim* a = s->anims;
    shop_frame_draw(4, 169, 38, DEPTH, a[ANIM_LISTS].value, 320, 79);
    shop_frame_draw(10, 154, 52, DEPTH, a[ANIM_QUANTITY].value, 320, 66);
    shop_frame_draw(11, 246, 79, DEPTH, a[ANIM_QUANTITY].value, 320, 89);
    // The two quantity marks wait until the window is fully open.
    if (a[ANIM_QUANTITY].value >= WINDOW_ANIM_OPEN) {
        int32_t now = gfx_module.gfx_clock();
        // The marks switch on or off when more than BLINK_PERIOD ticks have passed: with
        // blink_time 100, a clock of 108 changes nothing and 109 does.
        if (now - s->blink_time > BLINK_PERIOD) {
            s->blink_time = now;
            s->blink ^= 1;
        }
        // A mark is left out when the quantity cannot go that way: at 5 of 5 the first is missing,
        // at 1 the second, and with a maximum of 1 both are.
        if (s->blink && s->quantity < s->maximum) shop_frame_draw(18, 290, 81, DEPTH, WINDOW_ANIM_OPEN, 290, 81);
        if (s->blink && s->quantity > 1) shop_frame_draw(19, 290, 91, DEPTH, WINDOW_ANIM_OPEN, 290, 91);
    }
    shop_frame_draw(21, 123, 38, DEPTH, a[ANIM_QUESTION].value, 320, 50);
    shop_frame_draw(12, 175, 67, DEPTH, a[ANIM_QUESTION].value, 320, 87);
    shop_frame_draw(21, 123, 132, DEPTH, a[ANIM_MESSAGE].value, 320, 143);
}

void build(item_shop_sell_record* s) {
    task_object* task = &s->task;
    shop_cursor_open(task, SELL_PLACE_CURSOR, CURSOR_DEPTH, LIST_CURSOR_X, LIST_CURSOR_Y);
    // The names sit at y 47, 61, 75 and 89, the same rows that place_list_cursor computes from
    // LIST_CURSOR_Y and LIST_STEP.
    for (int32_t i = 0; i < SHOP_SELL_LISTS; i++) shop_window_open(task, SELL_PLACE_LISTS + i, 1, 190, 47 + LIST_STEP * i);
    shop_window_open(task, 7, 1, 185, 58);
    shop_window_open(task, 8, 1, 259, 84);
    shop_window_open(task, 9, 1, 286, 84);
    shop_window_open(task, 10, 1, 154, 44);
    shop_window_open(task, 11, 1, 197, 73);
    shop_window_open(task, 12, 1, 197, 89);
    shop_window_open(task, SELL_PLACE_MESSAGE, 1, 154, 138);
    for (window_anim& a : s->anims) a.frames = SHOP_ANIM_FRAMES;
    s->quantity = 1;
    task->next_state(task);
}

} // namespace

task_object* item_shop_sell_new(task_object* shop) {
    auto* s = (item_shop_sell_record*)task_create(item_shop_sell_task, (int32_t)sizeof(item_shop_sell_record),
                                                  SELL_PLACES * (int32_t)TASK_PLACE_SIZE);
    // Has to sit where item_list_owner keeps its callback, because the list reads its owner
    // through that type; the header's static_assert holds the two together.
    s->item_notify = notify;
    s->parent = shop;
    s->quantity = 1;
    s->blink_time = gfx_module.gfx_clock();
    return &s->task;
}

void item_shop_sell_task(task_object* task, void*) {
    item_shop_sell_record* s = as_sell(task);
    switch (task->state) {
    case 0: build(s); return;
    case 1:
        item_shop_sell(s);
        draw(s);
        return;
    default: return;
    }
}

void item_shop_sell(item_shop_sell_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 1:
        // The names and the cursor appear after the frame is fully open, not while it grows.
        if (!done(s, ANIM_LISTS)) return;
        for (int32_t i = 0; i < SHOP_SELL_LISTS; i++) shop_text_show(task, SELL_PLACE_LISTS + i, ENTRY_LISTS + i);
        place_list_cursor(s);
        cursor_of(s)->cursor_set_visible(cursor_of(s), 1);
        shop_advance(task);
        return;
    case 2: choose_list(s); return;
    case 3:
        // Returns here until the old list has left its place. Making the new one sooner would
        // overwrite the pointer to a list that still exists.
        if (list_of(s)) {
            end_list(s);
            return;
        }
        new_list(s);
        shop_advance(task);
        return;
    case 4:
        // A sell list parks after collecting, so its count can be checked before any of it is
        // shown.
        if (!list_waiting(s)) return;
        if (list_record(s)->count == 0) shop_go(task, SELL_NO_ITEMS, 0);
        else shop_go(task, 50, FLAG);
        return;
    case 50:
        cursor_of(s)->cursor_set_visible(cursor_of(s), 0);
        for (int32_t i = 0; i < SHOP_SELL_LISTS; i++) shop_window_hide(task, SELL_PLACE_LISTS + i);
        start(s, ANIM_LISTS, 0);
        shop_advance(task);
        return;
    case 51:
        if (!done(s, ANIM_LISTS)) return;
        if (task->step == FLAG) shop_go(task, 100, 0);
        else task->set_state(task, TASK_STATE_END);
        return;
    case 100:
        list_start(s);
        shop_go(task, 101, 0);
        return;
    case 101:
        // State 2 is reached once the list's window is open and its names are shown.
        if (!list_in(s, 2)) return;
        if (!panel_of(s)) {
            places[SELL_PLACE_PANEL] = item_info_new(ITEM_INFO_SELL, item_list_current(list_of(s)));
        }
        shop_go(task, 5, 0);
        return;
    case 5:
        // The list gets no input until the panel has settled, so the first cursor move finds a
        // panel ready for its item.
        if (!panel_at(s, ITEM_INFO_RESTING)) return;
        item_list_activate(list_of(s), 1);
        shop_advance(task);
        return;
    case 6:
        if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
            sound_module.sound_play(SHOP_SOUND_CONFIRM);
            shop_go(task, 20, 0);
        } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
            sound_module.sound_play(SHOP_SOUND_CANCEL);
            // The list is closed but kept in its place; it is ended when the player confirms a
            // list again.
            item_list_close(list_of(s));
            if (panel_of(s)) item_info_close(panel_of(s));
            shop_go(task, 40, 0);
        }
        return;
    case 20:
        item_list_close(list_of(s));
        shop_advance(task);
        return;
    case 21:
        // The list returns to state 2 when its closing is finished too, so here this means closed,
        // and the quantity window does not overlap it.
        if (!list_in(s, 2)) return;
        start(s, ANIM_QUANTITY, 1);
        shop_advance(task);
        return;
    case 22:
        if (!done(s, ANIM_QUANTITY)) return;
        shop_text_show(task, 7, ENTRY_QUANTITY);
        shop_text_show(task, 8, ENTRY_TIMES);
        shop_number_show(task, 9, s->quantity);
        // A closed list keeps its index, so the item under the cursor can still be read.
        s->item = item_list_current(list_of(s));
        // The player can sell as many as the bag holds. An id of 0 or one past the bag gives 0
        // instead of reading outside the array.
        s->maximum = s->item > 0 && s->item < (int32_t)GAMESTATE_ITEMS ? gamestate_data.bag[s->item] : 0;
        shop_advance(task);
        return;
    case 23: choose_quantity(s); return;
    case 24:
        start(s, ANIM_QUANTITY, 0);
        for (int32_t k = 7; k <= 9; k++) shop_window_hide(task, k);
        if (task->step == FLAG) {
            // Reopening makes the list collect again and park, so substates 25 and 26 have to
            // start it.
            item_list_reopen(list_of(s));
            shop_go(task, 25, 0);
        } else {
            shop_go(task, 30, 0);
        }
        return;
    case 25:
        // The list may park before or after the quantity window has closed, so both this substate
        // and the next look for it.
        if (list_waiting(s)) list_start(s);
        if (done(s, ANIM_QUANTITY)) shop_advance(task);
        return;
    case 26:
        if (list_waiting(s)) list_start(s);
        if (!list_in(s, 2)) return;
        item_list_activate(list_of(s), 1);
        shop_go(task, 6, 0);
        return;
    case 30:
        if (!done(s, ANIM_QUANTITY)) return;
        start(s, ANIM_QUESTION, 1);
        shop_advance(task);
        return;
    case 31: {
        if (!done(s, ANIM_QUESTION)) return;
        shop_text_show(task, 10, ENTRY_PRICE);
        message_window* w = shop_window(task, 10);
        // For example, 3 pieces with a value1 of 50 show 150.
        w->message_set_number(w, 1, sell_price_of(s->item) * s->quantity);
        shop_text_show(task, 11, ENTRY_ASK);
        shop_text_show(task, 12, ENTRY_YES_NO);
        s->choice = 0;
        cursor_of(s)->cursor_set_position(cursor_of(s), CURSOR_X, CURSOR_Y);
        cursor_of(s)->cursor_set_visible(cursor_of(s), 1);
        shop_advance(task);
        return;
    }
    case 32: {
        int32_t choice = s->choice;
        if (pad_action_pressed(SHOP_ACTION_UP)) choice = 0;
        else if (pad_action_pressed(SHOP_ACTION_DOWN)) choice = 1;
        if (choice != s->choice) {
            s->choice = choice;
            sound_module.sound_play(SHOP_SOUND_CURSOR);
            cursor_of(s)->cursor_set_position(cursor_of(s), CURSOR_X, CURSOR_Y + CURSOR_STEP * choice);
        }
        if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
            sound_module.sound_play(SHOP_SOUND_CONFIRM);
            // Confirming on no skips the sale but takes the same way out as a sale.
            if (s->choice == 0) {
                item_shop_sell_items(s->item, s->quantity);
                item_shop_show_money(s->parent);
            }
            // The count is renewed now because the next substate uses it to decide whether there
            // is a list to go back to.
            item_list_collect(list_of(s));
            shop_advance(task);
        } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
            sound_module.sound_play(SHOP_SOUND_CANCEL);
            shop_advance(task);
        }
        return;
    }
    case 33:
        start(s, ANIM_QUESTION, 0);
        for (int32_t k = 10; k <= 12; k++) shop_window_hide(task, k);
        cursor_of(s)->cursor_set_visible(cursor_of(s), 0);
        // With nothing left to show, the list and panel are dismissed and the screen returns to
        // the choice of lists through 39, 40 and 41.
        if (list_record(s)->count > 0 || gamestate_data.bag[s->item] > 0) {
            item_list_reopen(list_of(s));
            shop_advance(task);
        } else {
            s->quantity = 1;
            end_list(s);
            if (panel_of(s)) item_info_close(panel_of(s));
            shop_go(task, 39, 0);
        }
        return;
    case 34:
        if (!list_of(s)) {
            new_list(s);
        } else if (list_waiting(s)) {
            item_list_record* l = list_record(s);
            list_start(s);
            // Selling out the last entry leaves the cursor one past the end: with 7 items left,
            // index 7 becomes 6. An empty list gives 0, not -1. The page is held the same way, and
            // both must be right before item_list_current reads the item.
            if (l->index > l->count - 1) l->index = l->count - 1 < 0 ? 0 : l->count - 1;
            if (l->page > l->pages - 1) l->page = l->pages - 1 < 0 ? 0 : l->pages - 1;
            s->item = item_list_current(list_of(s));
            s->quantity = 1;
            panel_show(s, 1);
        }
        // The window is stepped first so that it keeps closing while the list is not ready.
        // Leaving before the list has started would let substate 26 start it without the limits
        // and the new item set above.
        if (done(s, ANIM_QUESTION) && list_started(s)) shop_go(task, 26, 0);
        return;
    case 39:
        if (done(s, ANIM_QUESTION)) shop_go(task, 40, 0);
        return;
    case 40:
        // Waits for the closing panel to leave its place, since substate 101 makes a panel only
        // when the place is empty.
        if (!panel_of(s)) shop_advance(task);
        return;
    case 41: shop_go(task, 0, 0); return;
    case SELL_NO_ITEMS:
        start(s, ANIM_MESSAGE, 1);
        shop_advance(task);
        return;
    case SELL_NO_ITEMS + 1: {
        if (!done(s, ANIM_MESSAGE)) return;
        message_window* w = shop_window(task, SELL_PLACE_MESSAGE);
        w->message_set_entry(w, item_shop_texts(), ENTRY_NOTHING);
        // Gives the message the name of the chosen list: for sell_list 2 that is entry 29 + 2 =
        // 31.
        w->message_set_record_entry(w, item_shop_texts(), ENTRY_LISTS + s->sell_list, 1);
        w->message_set_visible(w, 1);
        shop_advance(task);
        return;
    }
    case SELL_NO_ITEMS + 2:
        if (!pad_action_pressed(SHOP_ACTION_CONFIRM) && !pad_action_pressed(SHOP_ACTION_CANCEL)) return;
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        shop_window_hide(task, SELL_PLACE_MESSAGE);
        start(s, ANIM_MESSAGE, 0);
        shop_advance(task);
        return;
    case SELL_NO_ITEMS + 3:
        if (!done(s, ANIM_MESSAGE)) return;
        cursor_of(s)->cursor_set_visible(cursor_of(s), 1);
        // The names stayed on screen behind the message, so the choice resumes without opening
        // them again.
        shop_go(task, 2, 0);
        return;
    default:
        // Substate 0 comes here, both on the first run and on the return from substate 41.
        start(s, ANIM_LISTS, 1);
        shop_go(task, 1, 0);
        return;
    }
}
