// The item shop's item list.
#include "src/stitshop/stitshop_80087000.h"

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/item_icon.h"
#include "src/stitshop/shop_windows.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stitshop/stitshop_8008A000.h"

namespace {

// Shows shop stock or the player's sellable items as a two-column, paged list for the screen that
// owns it. State 0 builds the windows, state 1 collects the items and runs the opening or closing,
// and state 2 takes input while active is set. The index counts through the whole list while the
// page picks the part on show, and input keeps them in step. Moves are reported through the
// owner's item_notify. In sell mode the list parks after collecting until the owner sets substate
// 1, and after a reopen the owner must also bring index and page within the new count.
enum : int32_t {
    DEPTH = 4,
    WINDOW_DEPTH = 3,
    NAME_X = 55,
    COLUMN = 131,
    ROW_Y = 36,
    ROW_STEP = 14,
    CURSOR_X = 29,
    ICON_X = 40,
    ENTRY_SEPARATOR = 24,
    ENTRY_BACK = 25,
    ENTRY_ON = 26,
    FRAME_ICON_BOX = 49,
    FRAME_ARROW_BACK = 16,
    FRAME_ARROW_ON = 17,
    FRAME_BACKDROP = 6, // + mode
    ARROW_FRAMES = 4,
    ARROW_PERIOD = 10,
    STATE_BROWSING = 2,
};

item_list_record* as_list(task_object* task) { return (item_list_record*)task; }

// Gives 0 for a position outside the list or when there is no stock; the callers treat 0 as an
// empty cell.
int32_t at(const item_list_record* l, int32_t position) {
    if (position < 0 || position >= l->count) return 0;
    return l->mode == ITEM_LIST_BUY ? (l->stock ? l->stock[position] : 0) : l->sell_ids[position];
}

// Even positions are in the left column at x 29, odd ones in the right at x 160.
int32_t cursor_x(int32_t index) { return CURSOR_X + COLUMN * (index % 2); }
// The row counts from the top of the page: the sixth cell has offset 5, so row 2 and y 36 + 28 =
// 64.
int32_t cursor_y(const item_list_record* l) { return ROW_Y + ROW_STEP * ((l->index % l->page_size) / 2); }

void place_cursor(item_list_record* l) {
    message_cursor* c = shop_cursor(&l->task, ITEM_LIST_PLACE_CURSOR);
    c->cursor_set_position(c, cursor_x(l->index), cursor_y(l));
}

// Reports a quantity of 1 with the item, or item 0 when the index is outside the list. An owner
// without a callback is skipped.
void notify(item_list_record* l) {
    auto* owner = (item_list_owner*)l->owner;
    if (owner && owner->item_notify) owner->item_notify(l->owner, at(l, l->index), 1);
}

// Fills the cells from the page's first position and hides those past the end, so a short last
// page keeps no names from the page before.
void show_names(item_list_record* l) {
    task_object* task = &l->task;
    for (int32_t i = 0; i < l->page_size; i++) {
        int32_t item = at(l, l->page * l->page_size + i);
        if (item != 0) shop_window_show(task, i, item_shop_names(), item);
        else shop_window_hide(task, i);
    }
    message_window* w = shop_window(task, ITEM_LIST_PLACE_PAGE);
    w->message_set_number(w, 0, l->page + 1);
    w->message_set_visible(w, 1);
    shop_text_show(task, ITEM_LIST_PLACE_PAGE + 1, ENTRY_SEPARATOR);
    w = shop_window(task, ITEM_LIST_PLACE_PAGE + 2);
    w->message_set_number(w, 0, l->pages);
    w->message_set_visible(w, 1);
    // A single page needs no labels for turning; hide_names has already cleared any that an
    // earlier opening showed.
    if (l->pages < 2) return;
    if (l->page > 0) shop_text_show(task, ITEM_LIST_PLACE_BACK, ENTRY_BACK);
    else shop_window_hide(task, ITEM_LIST_PLACE_BACK);
    if (l->page < l->pages - 1) shop_text_show(task, ITEM_LIST_PLACE_ON, ENTRY_ON);
    else shop_window_hide(task, ITEM_LIST_PLACE_ON);
}

void hide_names(item_list_record* l) {
    for (int32_t i = 0; i <= ITEM_LIST_PLACE_ON; i++) shop_window_hide(&l->task, i);
}

void build(item_list_record* l) {
    task_object* task = &l->task;
    // The page count and the turning labels move down with the mode: y 96 in mode 0 and 136 in
    // mode 1. The mode must therefore be set before state 0 runs.
    int32_t y = 96 + 40 * l->mode;
    // Opens the sell page's number of cells in either mode; show_names then uses page_size of
    // them.
    for (int32_t i = 0; i < ITEM_LIST_SELL_PAGE; i++) {
        message_window* w = shop_window_open(task, i, 1, i % 2 ? NAME_X + COLUMN : NAME_X, ROW_Y + ROW_STEP * (i / 2));
        w->message_set_ot_entry(w, WINDOW_DEPTH);
    }
    shop_window_open(task, ITEM_LIST_PLACE_PAGE, 1, 155, y);
    shop_window_open(task, ITEM_LIST_PLACE_PAGE + 1, 1, 156, y);
    shop_window_open(task, ITEM_LIST_PLACE_PAGE + 2, 1, 176, y);
    shop_window_open(task, ITEM_LIST_PLACE_BACK, 1, 45, 92 + 42 * l->mode);
    shop_window_open(task, ITEM_LIST_PLACE_ON, 1, 258, 92 + 42 * l->mode);
    shop_cursor_open(task, ITEM_LIST_PLACE_CURSOR, WINDOW_DEPTH, CURSOR_X, ROW_Y);
    l->anim.frames = SHOP_ANIM_FRAMES;
    task->next_state(task);
}

// Leaves index and page as they were, so a reopened list comes back at the same item.
void collect(item_list_record* l) {
    task_object* task = &l->task;
    if (l->mode == ITEM_LIST_BUY) {
        l->stock = stitshop_screen_funcs.item_shop_stock(l->kind);
        l->count = item_shop_stock_count;
        l->page_size = ITEM_LIST_BUY_PAGE;
        // A buy list opens at once, whereas a sell list waits for its owner to look at the count
        // and start it.
        task->next_substate(task);
    } else {
        l->count = item_shop_sellable(l->kind, l->sell_ids);
        l->page_size = ITEM_LIST_SELL_PAGE;
        task->set_substate(task, ITEM_LIST_WAITING);
    }
    l->pages = item_list_pages(l->count, l->page_size);
}

void step(item_list_record* l) {
    task_object* task = &l->task;
    switch (task->substate) {
    case 1:
        stitshop_screen_funcs.window_anim_start(&l->anim, 1);
        task->next_substate(task);
        return;
    case 2:
        if (!stitshop_screen_funcs.window_anim_step(&l->anim)) return;
        show_names(l);
        // Input is still off here unless active is set; the owner turns it on with
        // item_list_activate.
        task->set_state(task, STATE_BROWSING);
        return;
    case 50:
        stitshop_screen_funcs.window_anim_start(&l->anim, 0);
        hide_names(l);
        task->next_substate(task);
        return;
    case 51:
        // A closed list rests in the browsing state as well, so an owner waits for state 2 after
        // either direction.
        if (stitshop_screen_funcs.window_anim_step(&l->anim)) task->set_state(task, STATE_BROWSING);
        return;
    case ITEM_LIST_WAITING: return;
    default: collect(l); return;
    }
}

void input(item_list_record* l) {
    int32_t page = l->page;
    // Turning a page is ignored while the opposite button is held, so the two together do nothing.
    if ((pad_action_moved(SHOP_ACTION_PAGE_BACK)) && !pad_action_held(SHOP_ACTION_PAGE_ON)) {
        if (page > 0) page--;
    } else if (pad_action_moved(SHOP_ACTION_PAGE_ON) && !pad_action_held(SHOP_ACTION_PAGE_BACK)) {
        if (page < l->pages - 1) page++;
    }
    if (page != l->page) {
        l->page = page;
        sound_module.sound_play(SHOP_SOUND_CURSOR);
        // The cursor goes to the first cell of the new page: page 2 with 6 cells a page gives
        // index 12. The return below keeps a direction in the same run from moving it further.
        l->index = page * l->page_size;
        notify(l);
        show_names(l);
        place_cursor(l);
        return;
    }
    int32_t index = l->index;
    if (pad_action_moved(SHOP_ACTION_UP)) index = item_list_move(index, l->count, l->page_size, SHOP_ACTION_UP);
    if (pad_action_moved(SHOP_ACTION_DOWN)) index = item_list_move(index, l->count, l->page_size, SHOP_ACTION_DOWN);
    // Left is dropped while Down is held and Right while Up is held. The other pairs act one after
    // the other on the same index.
    if (pad_action_moved(SHOP_ACTION_LEFT) && !pad_action_held(SHOP_ACTION_DOWN))
        index = item_list_move(index, l->count, l->page_size, SHOP_ACTION_LEFT);
    if (pad_action_moved(SHOP_ACTION_RIGHT) && !pad_action_held(SHOP_ACTION_UP))
        index = item_list_move(index, l->count, l->page_size, SHOP_ACTION_RIGHT);
    if (index == l->index) return;
    l->index = index;
    notify(l);
    place_cursor(l);
    sound_module.sound_play(SHOP_SOUND_CURSOR);
}

void draw(item_list_record* l) {
    int32_t value = l->anim.value;
    // Icons and arrows wait for the fully open window, and they go as soon as it is less than
    // fully open.
    if (value >= WINDOW_ANIM_OPEN) {
        for (int32_t i = 0; i < l->page_size; i++) {
            int32_t item = at(l, l->page * l->page_size + i);
            if (item == 0) continue;
            // Cell 3 is in column 1 and row 1, so its icon is at x 171 and y 50.
            int32_t x = ICON_X + COLUMN * (i % 2), y = ROW_Y + ROW_STEP * ((i % l->page_size) / 2);
            shop_icon_draw(&shop_sprite, SHOP_LAYER_KEY, item, x, y, DEPTH);
            shop_frame_draw(FRAME_ICON_BOX, x, y, DEPTH, WINDOW_ANIM_OPEN, x, y);
        }
        if (l->pages >= 2) {
            int32_t now = gfx_module.gfx_clock();
            if (now - l->arrow_time > ARROW_PERIOD) {
                l->arrow_time = now;
                // Steps through 0 to 3 and round again, once more than ARROW_PERIOD ticks have
                // passed since the last step.
                l->arrow_frame = (l->arrow_frame + 1) % ARROW_FRAMES;
            }
            // The arrow frame is the arrows' palette row, as the card shop's page arrows step theirs.
            int32_t y = 95 + 42 * l->mode;
            if (l->page > 0) shop_frame_draw(FRAME_ARROW_BACK, 30, y, DEPTH, WINDOW_ANIM_OPEN, 0, y, l->arrow_frame);
            if (l->page < l->pages - 1)
                shop_frame_draw(FRAME_ARROW_ON, 253, y, DEPTH, WINDOW_ANIM_OPEN, 0, y, l->arrow_frame);
        }
    }
    shop_frame_draw(FRAME_BACKDROP + l->mode, 0, 29, DEPTH, value, 160, 71);
}

} // namespace

task_object* item_list_new(task_object* owner, int32_t kind, int32_t mode) {
    auto* l = (item_list_record*)task_create(item_list_task, (int32_t)sizeof(item_list_record),
                                             ITEM_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    l->owner = owner;
    l->kind = kind;
    l->mode = mode;
    // Set before anything is collected because the cursor's row is worked out modulo page_size,
    // which must not be 0.
    l->page_size = mode == ITEM_LIST_BUY ? ITEM_LIST_BUY_PAGE : ITEM_LIST_SELL_PAGE;
    l->arrow_time = gfx_module.gfx_clock();
    return &l->task;
}

void item_list_task(task_object* task, void*) {
    item_list_record* l = as_list(task);
    switch (task->state) {
    case 0: build(l); return;
    case 1:
        step(l);
        draw(l);
        return;
    case STATE_BROWSING:
        if (l->active) input(l);
        draw(l);
        return;
    default: return;
    }
}

// Runs the collecting again from substate 0. A sell list then parks and has to be started by its
// owner.
void item_list_reopen(task_object* list) {
    list->set_state(list, 1);
    list->set_substate(list, 0);
}

// Input and the cursor go at once while the window is still closing. The list and its index
// remain, so item_list_current still answers.
void item_list_close(task_object* list) {
    item_list_record* l = as_list(list);
    list->set_state(list, 1);
    list->set_substate(list, 50);
    l->active = 0;
    place_cursor(l);
    message_cursor* c = shop_cursor(list, ITEM_LIST_PLACE_CURSOR);
    c->cursor_set_visible(c, 0);
}

int32_t item_list_current(task_object* list) {
    item_list_record* l = as_list(list);
    return at(l, l->index);
}

void item_list_activate(task_object* list, int32_t on) {
    item_list_record* l = as_list(list);
    l->active = on;
    // The index may have been changed by the owner while the cursor was hidden, so it is placed
    // again before it shows.
    place_cursor(l);
    message_cursor* c = shop_cursor(list, ITEM_LIST_PLACE_CURSOR);
    c->cursor_set_visible(c, on);
}

// Unlike closing, this leaves the list on screen with its cursor visible but held and in the
// unavailable colour. Passing 0 undoes that and turns input back on.
void item_list_dim(task_object* list, int32_t on) {
    item_list_record* l = as_list(list);
    message_cursor* c = shop_cursor(list, ITEM_LIST_PLACE_CURSOR);
    c->cursor_set_palette_row(c, on ? ITEM_COLOUR_UNAVAILABLE : 0);
    c->cursor_set_hold(c, on);
    l->active = !on;
}

// Counts the sellable items again without reopening the list. Index and page are untouched and may
// now lie past the end.
void item_list_collect(task_object* list) {
    item_list_record* l = as_list(list);
    l->count = item_shop_sellable(l->kind, l->sell_ids);
    l->pages = item_list_pages(l->count, l->page_size);
}

// Rounds up, so with 6 to a page 12 items take 2 pages and 13 take 3; no items take 0. The size
// must not be 0.
int32_t item_list_pages(int32_t count, int32_t size) { return count / size + (count % size ? 1 : 0); }

int32_t item_list_move(int32_t index, int32_t count, int32_t size, int32_t action) {
    // Changed from the console, whose cursor left the list when it had no items: it stays.
    if (count <= 0) return index;
    int32_t first = index / size * size;
    // The last position on this page or in the list, whichever comes first: with 8 items, 6 to a
    // page and index 7, first is 6 and last is 7.
    int32_t last = first + size - 1 < count - 1 ? first + size - 1 : count - 1;
    switch (action) {
    // Moves stop at the ends of the page instead of keeping their column: Up from 1 goes to 0, and
    // Down from 4 on a full page of 6 goes to 5. Left and Right step by one, so they also cross
    // between rows.
    case SHOP_ACTION_UP: return index - 2 < first ? first : index - 2;
    case SHOP_ACTION_DOWN: return index + 2 > last ? last : index + 2;
    case SHOP_ACTION_LEFT: return index - 1 < first ? first : index - 1;
    case SHOP_ACTION_RIGHT: return index + 1 > last ? last : index + 1;
    default: return index;
    }
}
