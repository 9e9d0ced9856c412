// The using-items page and its item list: the category choice, the paged list of the category's
// items, the member choice, and the items' effects on the member's stats.
#include "src/ststatus/ststatus_80087000.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"

// Lets the player pick an item category, an item and a party member, then applies the item's
// effect to that member's stats and takes a copy from the bag. The page and the item list are
// separate tasks: state 0 sets one up, state 1 steps and draws it, and the page's substate picks
// the handler. For a category with items the page closes its rows, creates the list task and waits
// until the list's place is empty. The list leaves its answer in the page's list_result,
// list_index and item, which decide whether the rows reopen for the member or the category choice.
GAME_DATA(ststatus) constexpr status_stat_raise status_stat_raises[STATUS_STAT_RAISES] = {
    {2, 3, 9999},  {3, 5, 9999},  {4, 6, 999},   {5, 7, 999},   {6, 8, 999},   {7, 9, 999},
    {8, 10, 999},  {9, 11, 999},  {10, 12, 999}, {11, 13, 999}, {12, 14, 999}, {13, 15, 999},
    {14, 16, 999}, {15, 17, 999}, {16, 18, 999}, {-1, 0, 0},
};

namespace {

// Evaluated at compile time, so a table row with a stat past the creature's stats stops the build.
// The end row's stat 0 can't affect the maximum, which is 18 now.
constexpr int32_t largest_raised_stat() {
    int32_t most = 0;
    for (const status_stat_raise& r : status_stat_raises)
        if (r.stat > most) most = r.stat;
    return most;
}
// A row's stat indexes the creature's stats.
static_assert(largest_raised_stat() < VEXLING_STATS);

} // namespace

namespace {

// Effect kinds 0, 1 and 17 are handled by name in apply(); kinds 2 to 16 come from
// status_stat_raises.
enum : int32_t {
    EFFECT_NONE = 0,
    EFFECT_HP = 1,
    EFFECT_STAT1 = 17,
    STAT1_MOST = 99,
    USABLE_HERE = 0x01, // bit 0 of the item data's first byte
    DEPTH = 6,
    // Smaller than DEPTH, which puts the list in front of the page's panels; its cursor goes one
    // nearer still.
    LIST_DEPTH = 3,
    LIST_FRAMES = 10,
    CATEGORY_CURSOR_X = 176,
    CATEGORY_CURSOR_Y = 49,
    CURSOR_STEP = 14,
    LIST_X = 30, // the cursor's; an item's name stands LIST_NAME_X right of it
    LIST_Y = 37,
    LIST_NAME_X = 12,
    LIST_COLUMN = 131,
    LIST_PLACE_INFO = 16, // the item's name, then its equipped and owned counts
    LIST_PLACE_CURSOR = 19,
    ENTRY_EQUIPPED = 32,
    ENTRY_OWNED = 22,
};

// The panels' frames are not known: the message-window frame stands round the category cursor's
// five rows with the description's line below them, and round the list's 16 places with the
// item's info below them, which covers the page's panels.
const screen_box category_box = {168, 40, 144, 86};
const screen_box description_box = {8, 192, 304, 40};
// The eighth and last row of names stands at y 37 + 14 * 7 = 135, inside this frame.
const screen_box list_box = {8, 28, 304, 130};
const screen_box info_box = {8, 178, 304, 54};

// The search stops at the row of kind -1, so that row must stay last. A kind without a row gives
// null, which apply() turns into no effect.
const status_stat_raise* raise_row(int32_t kind) {
    for (const status_stat_raise* r = status_stat_raises; r->kind != -1; r++)
        if (r->kind == kind) return r;
    return nullptr;
}

status_effect no_effect() { return {STATUS_ENTRY_NO_EFFECT, -1, 0}; }

// Changes the stats directly and leaves the bag to status_use_item. The creature must already be
// in range, as nothing here checks it.
status_effect apply(int32_t creature, const uint8_t* data) {
    int32_t kind = data[ITEM_DATA_EFFECT];
    // The amount is two bytes, low byte first: 0x2C then 0x01 gives 300.
    int32_t amount = data[ITEM_DATA_AMOUNT] | data[ITEM_DATA_AMOUNT + 1] << 8;
    if (kind == EFFECT_NONE) return no_effect();
    if (kind == EFFECT_HP) return status_recover_hp(creature, amount);
    if (kind == EFFECT_STAT1) {
        if (status_stat(creature, 1) > STAT1_MOST - 1) return no_effect();
        // Summed in 32 bits and capped before the cast to int16_t. A stat of 97 with amount 5
        // gives 102 and is stored as 99, while the number returned is still the item's 5.
        int32_t value = status_stat(creature, 1) + amount;
        status_stat(creature, 1) = (int16_t)(value > STAT1_MOST ? STAT1_MOST : value);
        return {STATUS_ENTRY_STAT1, amount, 1};
    }
    const status_stat_raise* row = raise_row(kind);
    // An amount of 0 would divide by zero: such an item has no effect.
    if (!row || amount == 0 || status_stat(creature, row->stat) >= row->cap) return no_effect();
    // The remainder plus 1 makes the rise at least 1 and at most the amount for a draw that isn't
    // negative: a draw of 37 with amount 10 gives 7 + 1 = 8.
    int32_t rise = pad_random.pad_random_next() % amount + 1;
    int32_t before = status_stat(creature, row->stat);
    int32_t value = before + rise;
    if (value > row->cap) value = row->cap;
    status_stat(creature, row->stat) = (int16_t)value;
    // The number is the real gain after the cap: from 995 a rise of 8 gives 1003, is cut to 999
    // and reports 4. The entry follows the kind, so kinds 2 to 16 use entries 84 to 98.
    return {STATUS_ENTRY_FULL + kind, value - before, 1};
}

} // namespace

status_effect status_recover_hp(int32_t creature, int32_t amount) {
    // The range check comes before any stat is read, so a caller may pass a party slot's creature
    // without checking it first.
    if (creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return no_effect();
    if (status_stat(creature, 2) >= status_stat(creature, 3)) return no_effect();
    int32_t hp = status_stat(creature, 2) + amount;
    // Strictly greater: with 90 of 100 HP, an amount of 10 lands on 100 and reports 10, while 20
    // is cut to 100 and reports entry 82 with no number.
    if (hp > status_stat(creature, 3)) {
        status_stat(creature, 2) = status_stat(creature, 3);
        return {STATUS_ENTRY_FULL, -1, 1};
    }
    status_stat(creature, 2) = (int16_t)hp;
    return {STATUS_ENTRY_RECOVERED, amount, 1};
}

status_effect status_use_item(int32_t creature, int32_t id) {
    const uint8_t* data = status_item_data(id);
    // Checked before apply(), which writes to the creature's stats without a range check of its
    // own.
    if (!data || creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return no_effect();
    status_effect effect = apply(creature, data);
    // An item without effect stays in the bag. The test for a positive count keeps the count from
    // going below zero.
    if (effect.used && gamestate_data.bag[id] > 0) gamestate_data.bag[id]--;
    return effect;
}

// Maps the cursor's category to a list number for the records code, with the
// RECORDS_OWNED_EQUIPPED flag added for categories 1 to 3. The out array needs room for
// STATUS_ITEM_LIST_MOST ids; a category out of range returns 0 and leaves it untouched.
int32_t status_category_items(int32_t category, uint16_t* out) {
    static const uint32_t lists[STATUS_ITEM_CATEGORIES] = {1, 2 | RECORDS_OWNED_EQUIPPED, 3 | RECORDS_OWNED_EQUIPPED,
                                                           4 | RECORDS_OWNED_EQUIPPED, 0};
    if (category < 0 || category >= STATUS_ITEM_CATEGORIES) return 0;
    return records_list_owned_within((int32_t)lists[category], out, STATUS_ITEM_LIST_MOST);
}

int32_t status_item_pages(int32_t count) {
    // An empty list still has one page, where the rounding below would give 0. From there on 16
    // items give 31 / 16 = 1 page and 17 give 32 / 16 = 2.
    if (count < STATUS_ITEM_PAGE_ITEMS) return 1;
    return (count + STATUS_ITEM_PAGE_ITEMS - 1) / STATUS_ITEM_PAGE_ITEMS;
}

// Items fill two columns row by row, so up and down step by 2 and left and right by 1. A step that
// leaves the page or the list returns the old index, which callers read as no move.
int32_t status_item_list_move(int32_t index, int32_t count, int32_t action) {
    int32_t page = index / STATUS_ITEM_PAGE_ITEMS;
    int32_t first = page * STATUS_ITEM_PAGE_ITEMS;
    // The last page may be short: with 20 items, page 1 runs from 16 to end 20, so down from 19
    // would reach 21 and is refused.
    int32_t end = first + STATUS_ITEM_PAGE_ITEMS < count ? first + STATUS_ITEM_PAGE_ITEMS : count;
    int32_t to = index;
    switch (action) {
    case STATUS_ACTION_UP: to = index - 2; break;
    case STATUS_ACTION_DOWN: to = index + 2; break;
    case STATUS_ACTION_LEFT: to = index - 1; break;
    case STATUS_ACTION_RIGHT: to = index + 1; break;
    // A page change lands on the new page's first item, not on the same place: index 5 of 20 items
    // goes to 16 on page down.
    case STATUS_ACTION_PAGE_UP: return page > 0 ? first - STATUS_ITEM_PAGE_ITEMS : index;
    case STATUS_ACTION_PAGE_DOWN: return page + 1 < status_item_pages(count) ? first + STATUS_ITEM_PAGE_ITEMS : index;
    default: break;
    }
    return to >= first && to < end ? to : index;
}

int32_t status_item_list_start(const uint16_t* items, int32_t count, int32_t preferred, int32_t last) {
    for (int32_t i = 0; i < count; i++)
        if (items[i] == preferred) return i;
    // If the last copy of the item at index 7 was used and 7 items remain, the cursor moves to 6.
    // An empty list gives -1 here and so returns 0.
    if (last >= count) last = count - 1;
    return last < 0 ? 0 : last;
}

namespace {

// The item list.

int32_t list_x(int32_t i) { return LIST_X + LIST_COLUMN * (i % 2); }
// Takes a list index or a place on the page alike, because of the remainder: index 21 is place 5,
// row 2, at y 37 + 28 = 65.
int32_t list_y(int32_t i) { return LIST_Y + CURSOR_STEP * ((i % STATUS_ITEM_PAGE_ITEMS) / 2); }

// Window k shows item first + k of the current page. Windows past the end of the list are hidden,
// so names of the page shown before don't remain.
void list_show_page(status_item_list* l) {
    const uint8_t* names = cdload_module.cdload_load_file(records_language + STATUS_ITEM_NAME_FILE);
    int32_t first = l->page_number * STATUS_ITEM_PAGE_ITEMS;
    for (int32_t k = 0; k < STATUS_ITEM_PAGE_ITEMS; k++) {
        if (first + k < l->count) status_window_show(status_window(&l->task, k), names, l->items[first + k]);
        else status_window_hide(&l->task, k);
    }
}

void list_show_info(status_item_list* l) {
    auto* cursor = (message_cursor*)task_places(&l->task)[LIST_PLACE_CURSOR];
    cursor->cursor_set_position(cursor, list_x(l->index), list_y(l->index));
    // With no items, items[0] holds no id to look up, so only the cursor is placed.
    if (l->count == 0) return;
    int32_t id = l->items[l->index];
    status_window_show(status_window(&l->task, LIST_PLACE_INFO),
                       cdload_module.cdload_load_file(records_language + STATUS_ITEM_NAME_FILE), id);
    status_label_show(&l->task, LIST_PLACE_INFO + 1, ENTRY_EQUIPPED, gamestate_data.equipped[id]);
    status_label_show(&l->task, LIST_PLACE_INFO + 2, ENTRY_OWNED, gamestate_data.bag[id]);
}

void list_setup(status_item_list* l) {
    task_object* task = &l->task;
    int32_t key = l->page->layer_key;
    for (int32_t k = 0; k < STATUS_ITEM_PAGE_ITEMS; k++)
        status_window_open(task, k, key, 1, list_x(k) + LIST_NAME_X, list_y(k));
    status_window_open(task, LIST_PLACE_INFO, key, 1, 20, 184);
    status_window_open(task, LIST_PLACE_INFO + 1, key, 3, 20, 202);
    status_window_open(task, LIST_PLACE_INFO + 2, key, 3, 20, 214);
    // In front of the list's frame, as the pages' cursors stand in front of theirs.
    message_cursor* c = message_cursor_new(key, LIST_DEPTH - 1, list_x(0), list_y(0));
    c->cursor_set_visible(c, 0);
    task_places(task)[LIST_PLACE_CURSOR] = &c->task;
    // The items must be fetched before the start index is sought, and the page number follows from
    // that index. The list can so open on a later page, with the cursor on the item used last.
    l->count = status_category_items(l->category, l->items);
    l->index = status_item_list_start(l->items, l->count, l->preferred, l->page->list_index);
    l->page_number = l->index / STATUS_ITEM_PAGE_ITEMS;
    l->anim.frames = LIST_FRAMES;
    window_anim_start(&l->anim, 1);
    task->next_state(task);
}

// The answer is written to the page before the task ends, because the page reads it as soon as the
// list's place is empty. A cancel (-1) leaves list_index and item as they were.
void list_answer(status_item_list* l, int32_t result) {
    l->page->list_result = result;
    if (result >= 0) {
        l->page->list_index = result;
        l->page->item = l->items[result];
    }
    l->task.set_state(&l->task, TASK_STATE_END);
}

void list_step(status_item_list* l) {
    task_object* task = &l->task;
    if (task->substate == 0) {
        // Names, info and cursor wait until the frame has finished opening, and no input is read
        // until the next step.
        if (!ststatus_screen_funcs.window_anim_step(&l->anim)) return;
        list_show_page(l);
        list_show_info(l);
        auto* cursor = (message_cursor*)task_places(task)[LIST_PLACE_CURSOR];
        cursor->cursor_set_visible(cursor, 1);
        task->next_substate(task);
        return;
    }
    // The order is the priority when several buttons are down: paging first, then up, down, left,
    // right.
    static const int32_t moves[] = {STATUS_ACTION_PAGE_UP, STATUS_ACTION_PAGE_DOWN, STATUS_ACTION_UP,
                                    STATUS_ACTION_DOWN,    STATUS_ACTION_LEFT,      STATUS_ACTION_RIGHT};
    for (int32_t action : moves) {
        bool paging = action == STATUS_ACTION_PAGE_UP || action == STATUS_ACTION_PAGE_DOWN;
        // Paging needs a new press, while the cursor steps go through pad_action_moved.
        if (!(paging ? pad_action_pressed(action) : pad_action_moved(action))) continue;
        int32_t to = status_item_list_move(l->index, l->count, action);
        // A refused move ends the step without a sound, and confirm and cancel aren't looked at in
        // that step.
        if (to == l->index) return;
        l->index = to;
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        // The sixteen names are shown again only when the page changes; the info below follows
        // each move.
        if (to / STATUS_ITEM_PAGE_ITEMS != l->page_number) {
            l->page_number = to / STATUS_ITEM_PAGE_ITEMS;
            list_show_page(l);
        }
        list_show_info(l);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        const uint8_t* data = l->count ? status_item_data(l->items[l->index]) : nullptr;
        // An empty list, an item without data or one whose usable bit is clear ignores the confirm
        // without a sound.
        if (!data || !(data[0] & USABLE_HERE)) return;
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        list_answer(l, l->index);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        list_answer(l, -1);
    }
}

// The page.

task_object** row_windows(status_items_page* p) { return task_places(&p->task) + STATUS_ITEMS_PLACE_ROWS; }
message_cursor* category_cursor(status_items_page* p) {
    return (message_cursor*)task_places(&p->task)[STATUS_ITEMS_PLACE_CURSOR];
}

// The rows open one after another, the first with the category panel (opening then starts the
// next ones).
void open_rows(status_items_page* p, bool with_panel) {
    // Only row 0 starts here, and with an empty party there is no row to start.
    if (p->rows.member_count > 0) window_anim_start(&p->anims[0], 1);
    if (with_panel) window_anim_start(&p->anims[STATUS_ITEMS_ANIM_PANEL], 1);
    // Substate 0 lies below STATUS_ITEMS_CATEGORY, so the task runs opening() until the rows are
    // ready.
    p->task.set_substate(&p->task, 0);
}

// Starts all rows closing at once, unlike closing(), which shuts them in turn. The caller has to
// wait for the animations.
void close_rows(status_items_page* p) {
    for (int32_t r = 0; r < p->rows.member_count; r++) {
        status_party_row_show(row_windows(p), r, 0);
        window_anim_start(&p->anims[r], 0);
    }
}

void setup(status_items_page* p) {
    task_object* task = &p->task;
    // Counted first, since open_rows() below needs to know whether there is a row to open.
    p->rows.member_count = status_party_count();
    for (auto& a : p->anims) a.frames = STATUS_ANIM_FRAMES;
    status_party_rows_open(task, STATUS_ITEMS_PLACE_ROWS, p->layer_key);
    status_window_open(task, STATUS_ITEMS_PLACE_TEXT, p->layer_key, 1, 20, 198);
    // Stands at the same position as the text window, so the handlers hide one before the other is
    // shown.
    status_window_open(task, STATUS_ITEMS_PLACE_MESSAGE, p->layer_key, 1, 20, 198);
    message_cursor* c = message_cursor_new(p->layer_key, DEPTH - 1, CATEGORY_CURSOR_X, CATEGORY_CURSOR_Y);
    // Stays hidden until show_category() runs at the end of the opening.
    c->cursor_set_visible(c, 0);
    task_places(task)[STATUS_ITEMS_PLACE_CURSOR] = &c->task;
    open_rows(p, true);
    task->next_state(task);
}

// The cursor's row and the text entry both follow the category: category 3 puts the cursor at y 49
// + 42 = 91 and shows entry 30.
void show_category(status_items_page* p) {
    category_cursor(p)->cursor_set_position(category_cursor(p), CATEGORY_CURSOR_X,
                                            CATEGORY_CURSOR_Y + CURSOR_STEP * p->category);
    category_cursor(p)->cursor_set_visible(category_cursor(p), 1);
    status_label_show(&p->task, STATUS_ITEMS_PLACE_TEXT, STATUS_ENTRY_CATEGORY + p->category);
}

void opening(status_items_page* p) {
    task_object* task = &p->task;
    if (!status_party_rows_open_in_turn(task, &p->rows, p->anims, row_windows(p))) return;
    if (status_anims_running(p->anims, STATUS_ITEMS_ANIMS)) return;
    // The same opening serves both choices, and choosing_member, set in listing(), says which one
    // comes next.
    if (p->choosing_member) {
        task->set_substate(task, STATUS_ITEMS_MEMBER);
        return;
    }
    show_category(p);
    task->set_substate(task, STATUS_ITEMS_CATEGORY);
}

// The way to the list from the category choice, from a cancelled member choice and from a result
// with items left. The category panel's animation isn't closed, so the panel is still there on
// return.
void open_list(status_items_page* p) {
    close_rows(p);
    status_window_hide(&p->task, STATUS_ITEMS_PLACE_TEXT);
    status_window_hide(&p->task, STATUS_ITEMS_PLACE_MESSAGE);
    category_cursor(p)->cursor_set_visible(category_cursor(p), 0);
    p->task.set_substate(&p->task, STATUS_ITEMS_TO_LIST);
}

void category_choice(status_items_page* p) {
    int32_t category = p->category;
    if (pad_action_moved(STATUS_ACTION_UP) && category > 0) category--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && category < STATUS_ITEM_CATEGORIES - 1) category++;
    if (category != p->category) {
        p->category = category;
        sound_module.sound_play(STATUS_SOUND_CURSOR);
        show_category(p);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_CONFIRM);
        p->count = status_category_items(p->category, p->items);
        if (p->count == 0) {
            // The substate stays at the category choice, so the player can move on at once, which
            // replaces this message.
            status_label_show(&p->task, STATUS_ITEMS_PLACE_TEXT, STATUS_ENTRY_NO_ITEMS + p->category);
            return;
        }
        open_list(p);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        status_window_hide(&p->task, STATUS_ITEMS_PLACE_TEXT);
        category_cursor(p)->cursor_set_visible(category_cursor(p), 0);
        window_anim_start(&p->anims[STATUS_ITEMS_ANIM_PANEL], 0);
        // closing() counts the rows down from here, so it must be set before the substate changes.
        p->rows_to_close = p->rows.member_count;
        p->task.set_substate(&p->task, STATUS_ITEMS_CLOSING);
    }
}

void listing(status_items_page* p) {
    task_object* task = &p->task;
    if (task->substate == STATUS_ITEMS_TO_LIST) {
        // The list is created after the rows have finished closing, so the two aren't animated
        // together.
        if (status_anims_running(p->anims, STATUS_ITEMS_ANIMS)) return;
        task_places(task)[STATUS_ITEMS_PLACE_LIST] = status_item_list_new(p);
        task->set_substate(task, STATUS_ITEMS_LISTING);
        return;
    }
    // The place stays filled while the list task lives; list_result is valid once it is empty.
    if (task_places(task)[STATUS_ITEMS_PLACE_LIST]) return;
    p->choosing_member = p->list_result >= 0;
    // Each newly chosen item starts the member choice at the first row.
    if (p->choosing_member) p->member = 0;
    // Back at the category choice the category panel stays as it was.
    open_rows(p, p->choosing_member ? false : !p->skip_panel);
}

void member_choice(status_items_page* p) {
    int32_t member = p->member;
    if (pad_action_moved(STATUS_ACTION_UP) && member > 0) member--;
    else if (pad_action_moved(STATUS_ACTION_DOWN) && member < p->rows.member_count - 1) member++;
    if (member != p->member) {
        p->member = member;
        sound_module.sound_play(STATUS_SOUND_LIST_MOVE);
        return;
    }
    if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        int32_t creature = gamestate_data.funcs.gamestate_party_member(p->member);
        status_effect effect = status_use_item(creature, p->item);
        // A use without effect also leads to the result substate, where confirm clears its
        // message.
        status_label_show(&p->task, STATUS_ITEMS_PLACE_MESSAGE, effect.entry, effect.number);
        if (effect.used) {
            // The effect touches one creature, so refilling this row is enough.
            status_party_row_fill(row_windows(p), p->member);
            sound_module.sound_play(STATUS_SOUND_USED);
        } else {
            sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        }
        p->task.set_substate(&p->task, STATUS_ITEMS_RESULT);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        // The chosen item is still in p->item, so the list reopens with its cursor there.
        open_list(p);
    }
}

void result_shown(status_items_page* p) {
    if (!pad_action_pressed(STATUS_ACTION_CONFIRM)) return;
    sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
    // Fetched again because the use may have taken the last copy in the category.
    p->count = status_category_items(p->category, p->items);
    if (p->count > 0) {
        open_list(p);
        return;
    }
    status_window_hide(&p->task, STATUS_ITEMS_PLACE_MESSAGE);
    // The rows are still open, so the category choice is shown straight away without going through
    // opening().
    p->choosing_member = 0;
    show_category(p);
    p->task.set_substate(&p->task, STATUS_ITEMS_CATEGORY);
}

// The task ends once all rows have been closed in turn and the panel's animation has stopped.
void closing(status_items_page* p) {
    if (status_party_rows_close_next(&p->rows, p->anims, row_windows(p), &p->rows_to_close) &&
        !status_anims_running(p->anims, STATUS_ITEMS_ANIMS))
        p->task.set_state(&p->task, TASK_STATE_END);
}

// Both frames grow and shrink with the one animation value.
void list_draw(status_item_list* l) {
    int32_t value = l->anim.value;
    status_stand_in_draw(list_box, l->page->layer_key, LIST_DEPTH, value);
    status_stand_in_draw(info_box, l->page->layer_key, LIST_DEPTH, value);
}

void draw(status_items_page* p) {
    status_party_rows_draw(&p->rows, p->anims, p->layer_key, p->ot_slot);
    int32_t panel = p->anims[STATUS_ITEMS_ANIM_PANEL].value;
    status_stand_in_draw(category_box, p->layer_key, p->ot_slot, panel);
    status_stand_in_draw(description_box, p->layer_key, p->ot_slot, panel);
    int32_t s = p->task.substate;
    // In front of the rows, whose upper bars lie where the cursor stands.
    if (s == STATUS_ITEMS_MEMBER || s == STATUS_ITEMS_RESULT)
        status_member_cursor_draw(p->member, p->layer_key, STATUS_CURSOR_DEPTH);
}

} // namespace

// The setup call returns without drawing, and in states other than 0 and 1 the list does nothing.
void status_item_list_task(task_object* task, void*) {
    auto* l = (status_item_list*)task;
    if (task->state == 0) {
        list_setup(l);
        return;
    }
    if (task->state != 1) return;
    list_step(l);
    list_draw(l);
}

// Copies the category and the item chosen before out of the page; the cursor will look for that
// item. Setting skip_panel tells the page that its category panel is already open when it comes
// back.
task_object* status_item_list_new(status_items_page* page) {
    auto* l = (status_item_list*)task_create(status_item_list_task, (int32_t)sizeof(status_item_list),
                                             STATUS_ITEMS_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    l->page = page;
    l->category = page->category;
    l->preferred = page->item;
    page->skip_panel = 1;
    return &l->task;
}

void status_items_page_task(task_object* task, void*) {
    auto* p = (status_items_page*)task;
    if (task->state == 0) {
        setup(p);
        return;
    }
    if (task->state != 1) return;
    // Stepped before the handlers, so their waits and the drawing below see the values of this
    // same call.
    for (auto& a : p->anims) ststatus_screen_funcs.window_anim_step(&a);
    int32_t s = task->substate;
    if (s < STATUS_ITEMS_CATEGORY) opening(p);
    else if (s == STATUS_ITEMS_CATEGORY) category_choice(p);
    else if (s == STATUS_ITEMS_TO_LIST || s == STATUS_ITEMS_LISTING) listing(p);
    else if (s == STATUS_ITEMS_MEMBER) member_choice(p);
    else if (s == STATUS_ITEMS_RESULT) result_shown(p);
    else if (s == STATUS_ITEMS_CLOSING) closing(p);
    draw(p);
}

task_object* status_items_page_new(int32_t layer_key) {
    auto* p = (status_items_page*)task_create(status_items_page_task, (int32_t)sizeof(status_items_page),
                                              STATUS_ITEMS_PLACES * (int32_t)TASK_PLACE_SIZE);
    // The header asserts that layer_key directly follows the task object, so its position in the
    // struct must stay.
    p->layer_key = layer_key;
    p->ot_slot = DEPTH;
    return &p->task;
}
