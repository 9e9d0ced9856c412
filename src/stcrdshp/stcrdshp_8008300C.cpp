// The card shop's pack list: its windows and texts, its frames, filling the list, its state
// machine over the pages, the opening of a pack and the received cards, and where it goes on.
#include "src/stcrdshp/stcrdshp_8008300C.h"

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/screens/item_icon.h"
#include "src/stcrdshp/card_shop_windows.h"
#include "src/stcrdshp/stcrdshp_80085678.h"
#include "src/stcrdshp/stcrdshp_80087BDC.h"

namespace {

// Runs the pack list as a task: state 0 opens the windows and fills the list, and state 1 steps
// the substates and then draws. The substates open the list, let the player browse, and on confirm
// close it, open the chosen pack and show its cards. One substate starts an animation and a later
// one waits for its end, so their order matters. After the cards, the list is filled again and is
// either shown again at a fitting position or ended. The position counts through the whole list,
// not from the page's start.
enum : int32_t {
    DEPTH = 6,
    NAME_X = 55,
    NAME_X_ODD = 186,
    NAME_Y = 57,
    NAME_STEP = 14,
    ICON_X = 40, // the icon and the row's frame
    ICON_X_ODD = 171,
    CURSOR_X = 29,
    // The same 131 lies between the two name columns (186 - 55) and the two icon columns (171 -
    // 40), so the three must be changed together.
    CURSOR_STEP_X = 131,
    ENTRY_PROMPT = 4,
    ENTRY_OF = 9,
    ENTRY_HINT_BACK = 10,
    ENTRY_HINT_ON = 11,
    ENTRY_CHOOSE = 15,
    ENTRY_OPENING = 16,
    ARROWS_TIME = 10,
    ARROWS_PALETTES = 4,
    FRAME_ROW = 49,
    FRAME_LIST = 43,
    FRAME_ITEM_BOX = 46,
    FRAME_PROMPTS = 42,
    FRAME_ARROW_BACK = 72,
    FRAME_ARROW_ON = 71,
};

window_anim* anim(card_shop_list_record* l, int32_t n) { return &l->anims[n]; }
void open(card_shop_list_record* l, int32_t n) { card_shop_anim(anim(l, n), 1); }
void close(card_shop_list_record* l, int32_t n) { card_shop_anim(anim(l, n), 0); }
bool done(card_shop_list_record* l, int32_t n) { return card_shop_anim_done(anim(l, n)); }
// Steps both; true once both have ended.
bool both_done(card_shop_list_record* l, int32_t a, int32_t b) {
    // Both calls are made before the results are joined, so the second animation is stepped even
    // while the first still runs. This relies on an ended animation still answering true, since
    // the two may end at different times.
    bool first = done(l, a);
    return done(l, b) && first;
}

int32_t page_first(const card_shop_list_record* l) { return l->page * CARD_LIST_PAGE; }
int32_t page_last(const card_shop_list_record* l) {
    int32_t last = page_first(l) + CARD_LIST_PAGE - 1;
    // The last page may be short, so the end of the list caps it. With no packs this gives -1,
    // which is below page_first.
    return last < l->count - 1 ? last : l->count - 1;
}

// Names fill the rows from left to right, two to a row: i = 3 lands at x 186 and, through row_y,
// at y 57 + 14 = 71.
int32_t row_x(int32_t i) { return i % 2 == 0 ? NAME_X : NAME_X_ODD; }
int32_t row_y(int32_t i) { return NAME_Y + NAME_STEP * (i / 2); }

void place_cursor(card_shop_list_record* l) {
    message_cursor* c = card_shop_cursor(&l->task, CARD_LIST_PLACE_CURSOR);
    // The column comes from the position in the whole list, which agrees with row_x only while
    // CARD_LIST_PAGE is even.
    c->cursor_set_position(c, CURSOR_X + CURSOR_STEP_X * (l->position % 2), NAME_Y + NAME_STEP * ((l->position % CARD_LIST_PAGE) / 2));
}

// Closes the list and prompt windows, hiding what they show.
void close_list(card_shop_list_record* l) {
    task_object* task = &l->task;
    close(l, CARD_LIST_ANIM_LIST);
    close(l, CARD_LIST_ANIM_PROMPT);
    card_shop_windows_hide(task, CARD_LIST_PLACE_NAMES, CARD_LIST_PAGE);
    // Hides the places from CARD_LIST_PLACE_ITEM up to the one before CARD_LIST_PLACE_HINT_BACK,
    // so the order of the place constants decides what is covered.
    card_shop_windows_hide(task, CARD_LIST_PLACE_ITEM, CARD_LIST_PLACE_HINT_BACK - CARD_LIST_PLACE_ITEM);
    card_shop_cursor_show(task, CARD_LIST_PLACE_CURSOR, 0);
}

void browse(card_shop_list_record* l) {
    task_object* task = &l->task;
    int32_t page = l->page;
    // Each direction is ignored while the other button is held, so holding both turns no page.
    if (!pad_action_held(CARD_SHOP_ACTION_PAGE_ON) && pad_action_moved(CARD_SHOP_ACTION_PAGE_BACK)) {
        if (page > 0) page--;
    } else if (!pad_action_held(CARD_SHOP_ACTION_PAGE_BACK) && pad_action_moved(CARD_SHOP_ACTION_PAGE_ON)) {
        if (page < l->pages - 1) page++;
    }
    if (page != l->page) {
        l->page = page;
        // The position must move with the page, because later moves are checked against the new
        // page's range.
        l->position = page_first(l);
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_MOVE);
        place_cursor(l);
        card_shop_list_page(l);
        return;
    }
    int32_t position = l->position;
    // Up and down step by 2 because a row holds two packs. Left and right step by 1 and so also
    // run on between rows: left from position 2 goes to 1.
    if (pad_action_moved(CARD_SHOP_ACTION_UP)) position -= 2;
    else if (pad_action_moved(CARD_SHOP_ACTION_DOWN)) position += 2;
    else if (pad_action_moved(CARD_SHOP_ACTION_LEFT)) position -= 1;
    else if (pad_action_moved(CARD_SHOP_ACTION_RIGHT)) position += 1;
    // A move off the page is dropped, not wrapped: with three packs, down from position 1 would
    // give 3, past the last position 2. Confirm and cancel are read only when no move was made.
    if (position != l->position && position >= page_first(l) && position <= page_last(l)) {
        l->position = position;
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_MOVE);
        place_cursor(l);
        card_shop_list_info(l);
        return;
    }
    card_shop_confirm_or_cancel(task);
}

void open_pack(card_shop_list_record* l) {
    task_object* task = &l->task;
    task_object** places = task_places(task);
    task_object* earlier = places[CARD_LIST_PLACE_VIEW];
    // Only one view may sit in the place. An earlier one is told to end and the substate stays the
    // same, so this runs again and the pack is opened only once the place is empty.
    if (earlier) {
        earlier->set_state(earlier, TASK_STATE_END);
        return;
    }
    // Must come before the view is made, since the view is given the received cards that this call
    // fills in.
    card_shop_pack_open(l->packs[l->position], l->received);
    // Substate 50 reads this to choose between going back to the list and leaving the screen.
    l->opened = 1;
    places[CARD_LIST_PLACE_VIEW] = card_shop_view_new(l->received);
    l->browse = 0;
    open(l, CARD_LIST_ANIM_CARD);
    task->next_substate(task);
}

void browse_received(card_shop_list_record* l) {
    task_object* task = &l->task;
    int32_t browse = l->browse;
    if (pad_action_moved(CARD_SHOP_ACTION_LEFT)) {
        if (browse > 0) browse--;
    } else if (pad_action_moved(CARD_SHOP_ACTION_RIGHT)) {
        // Stops at the first and last card without wrapping; an unchanged index makes no sound and
        // lets cancel be read.
        if (browse < CARD_SHOP_PACK_CARDS - 1) browse++;
    }
    if (browse != l->browse) {
        l->browse = browse;
        sound_module.sound_play(CARD_SHOP_SOUND_MOVE);
        card_shop_card_info(l);
        return;
    }
    if (pad_action_pressed(CARD_SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(CARD_SHOP_SOUND_CANCEL);
        l->browsing = 0;
        task->set_substate(task, 50);
    }
}

void go_on(card_shop_list_record* l) {
    // Read before the refill, which writes the packs anew and may put another item at this
    // position.
    int32_t used = l->packs[l->position];
    card_shop_list_fill(l);
    card_list_after after = card_shop_list_after(used, l->position, l->page, l->packs, l->count);
    l->position = after.position;
    l->page = after.page;
    l->opened = 0;
    l->task.set_substate(&l->task, after.substate);
}

void draw_arrows(card_shop_list_record* l) {
    if (l->pages < 2) return;
    int32_t now = gfx_module.gfx_clock();
    // The palette row moves on once more than 10 ticks of the clock have passed and runs 0, 1, 2,
    // 3, 0. Both arrows share it, so they change together.
    if (now - l->arrows_clock > ARROWS_TIME) {
        l->arrows_clock = now;
        l->arrows_palette = (l->arrows_palette + 1) % ARROWS_PALETTES;
    }
    if (l->page > 0) card_shop_sheet_draw(FRAME_ARROW_BACK, 30, 116, DEPTH, l->arrows_palette);
    if (l->page < l->pages - 1) card_shop_sheet_draw(FRAME_ARROW_ON, 253, 116, DEPTH, l->arrows_palette);
}

} // namespace

// Works on the list as refilled after a pack was used. The position stays if that item is still in
// the bag or if another pack now stands there. Otherwise the last entry was used up and the
// position steps back: with three packs and position 2, the new count is 2 and the result is
// position 1. If that leaves the page, the previous page's last pack is taken, and without a
// previous page the screen ends.
card_list_after card_shop_list_after(int32_t used, int32_t position, int32_t page, const int16_t* packs, int32_t count) {
    bool used_left = used > 0 && used < (int32_t)GAMESTATE_ITEMS && gamestate_data.bag[used] >= 1;
    // The count is checked first, so an old entry past the new end of the list is not read.
    bool next_listed = position < count && gamestate_data.bag[packs[position]] >= 1;
    if (used_left || next_listed) return {0, position, page};
    position--;
    if (position < page * CARD_LIST_PAGE) {
        page--;
        position = count - 1;
    }
    if (page < 0) return {CARD_LIST_SUBSTATE_END, 0, 0};
    return {0, position, page};
}

void card_shop_list_text(card_shop_list_record* l) {
    task_object* task = &l->task;
    for (int32_t i = 0; i < CARD_LIST_PAGE; i++) card_shop_window_open(task, CARD_LIST_PLACE_NAMES + i, 1, row_x(i), row_y(i));
    // Starts at the first pack's row, one depth below the frames' value; substate 2 places it and
    // makes it visible.
    card_shop_cursor_open(task, CARD_LIST_PLACE_CURSOR, l->depth - 1, CURSOR_X, NAME_Y);
    card_shop_window_open(task, CARD_LIST_PLACE_PAGE, 1, 146, 117);
    card_shop_window_open(task, CARD_LIST_PLACE_OF, 1, 147, 117);
    card_shop_window_open(task, CARD_LIST_PLACE_PAGES, 1, 166, 117);
    card_shop_window_open(task, CARD_LIST_PLACE_HINT_BACK, 1, 45, 113);
    card_shop_window_open(task, CARD_LIST_PLACE_HINT_ON, 1, 258, 113);
    card_shop_window_open(task, CARD_LIST_PLACE_ITEM, 1, 143, 138);
    card_shop_window_open(task, CARD_LIST_PLACE_LABEL, 1, 267, 138);
    card_shop_window_open(task, CARD_LIST_PLACE_COUNT, 1, 289, 138);
    card_shop_window_open(task, CARD_LIST_PLACE_PROMPTS, 1, 20, 194);
    card_shop_window_open(task, CARD_LIST_PLACE_PROMPTS + 1, 1, 20, 208);
    card_shop_card_windows(task, CARD_LIST_PLACE_CARD);
}

void card_shop_list_page(card_shop_list_record* l) {
    task_object* task = &l->task;
    for (int32_t i = 0; i < CARD_LIST_PAGE; i++) {
        int32_t at = page_first(l) + i;
        if (at < l->count) card_shop_entry_show(task, CARD_LIST_PLACE_NAMES + i, CARD_SHOP_ITEM_FILE, l->packs[at]);
        else card_shop_window_hide(task, CARD_LIST_PLACE_NAMES + i);
    }
    // With a single page there is nothing to turn to, so all places from the back hint up to the
    // card windows are hidden together.
    if (l->pages < 2) {
        card_shop_windows_hide(task, CARD_LIST_PLACE_HINT_BACK, CARD_LIST_PLACE_CARD - CARD_LIST_PLACE_HINT_BACK);
        return;
    }
    // Pages count from 0 inside and from 1 on the screen.
    card_shop_number_show(task, CARD_LIST_PLACE_PAGE, l->page + 1);
    card_shop_entry_show(task, CARD_LIST_PLACE_OF, CARD_SHOP_TEXT_FILE, ENTRY_OF);
    card_shop_number_show(task, CARD_LIST_PLACE_PAGES, l->pages);
    if (l->page > 0) card_shop_entry_show(task, CARD_LIST_PLACE_HINT_BACK, CARD_SHOP_TEXT_FILE, ENTRY_HINT_BACK);
    else card_shop_window_hide(task, CARD_LIST_PLACE_HINT_BACK);
    if (l->page < l->pages - 1) card_shop_entry_show(task, CARD_LIST_PLACE_HINT_ON, CARD_SHOP_TEXT_FILE, ENTRY_HINT_ON);
    else card_shop_window_hide(task, CARD_LIST_PLACE_HINT_ON);
}

void card_shop_list_info(card_shop_list_record* l) {
    task_object* task = &l->task;
    // The position must name a listed pack, since its item number picks both the name and the
    // count in the bag.
    int32_t item = l->packs[l->position];
    card_shop_entry_show(task, CARD_LIST_PLACE_ITEM, CARD_SHOP_ITEM_FILE, item);
    card_shop_entry_show(task, CARD_LIST_PLACE_LABEL, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_LABEL);
    card_shop_number_show(task, CARD_LIST_PLACE_COUNT, gamestate_data.bag[item]);
    card_shop_entry_show(task, CARD_LIST_PLACE_PROMPTS, CARD_SHOP_TEXT_FILE, ENTRY_CHOOSE);
    card_shop_entry_show(task, CARD_LIST_PLACE_PROMPTS + 1, CARD_SHOP_TEXT_FILE, ENTRY_PROMPT);
}

void card_shop_card_info(card_shop_list_record* l) {
    int32_t card = l->received[l->browse];
    // A card's details appear only if its mark is set; for others the windows are hidden. The
    // number is checked before it indexes the marks.
    bool marked = card_is_number(card) && gamestate_data.card_marks[card] != 0;
    card_shop_card_texts(&l->task, CARD_LIST_PLACE_CARD, card, marked ? 1 : 0);
}

void card_shop_list_draw(card_shop_list_record* l) {
    int32_t list = anim(l, CARD_LIST_ANIM_LIST)->value;
    // Rows and arrows wait for the fully open window, so they never show over a half-open frame.
    if (list == WINDOW_ANIM_OPEN) {
        for (int32_t i = 0; i < CARD_LIST_PAGE && page_first(l) + i < l->count; i++) {
            int32_t x = i % 2 == 0 ? ICON_X : ICON_X_ODD;
            shop_icon_draw(&card_shop_sprite, CARD_SHOP_LAYER_KEY, l->packs[page_first(l) + i], x, row_y(i), DEPTH);
            card_shop_sheet_draw(FRAME_ROW, x, row_y(i), DEPTH);
        }
        draw_arrows(l);
    }
    // The animation's value serves as the vertical scale about the point 160, 92, so the frame
    // grows and shrinks in height while its width stays.
    if (list != 0) card_shop_sheet_draw(FRAME_LIST, 0, 50, DEPTH, 0, DRAW_SCALE_ONE, list, 160, 92);
    if (anim(l, CARD_LIST_ANIM_PROMPT)->value != 0) {
        shop_icon_draw(&card_shop_sprite, CARD_SHOP_LAYER_KEY, l->packs[l->position], 128, 138, DEPTH);
        card_shop_sheet_draw(FRAME_ITEM_BOX, 121, 131, DEPTH);
    }
    if (anim(l, CARD_LIST_ANIM_FRAME)->value != 0) card_shop_sheet_draw(FRAME_PROMPTS, 0, 189, DEPTH);
    if (anim(l, CARD_LIST_ANIM_CARD)->value != 0) card_shop_card_frames(l->received[l->browse], DEPTH);
}

void card_shop_list_fill(card_shop_list_record* l) {
    l->count = card_shop_pack_items(l->packs);
    // Rounds up, so one pack more than a full page gives two pages, and an empty list gives 0. The
    // page and position are left alone; go_on corrects them after a refill.
    l->pages = (l->count + CARD_LIST_PAGE - 1) / CARD_LIST_PAGE;
}

void card_shop_list_step(card_shop_list_record* l) {
    task_object* task = &l->task;
    switch (task->substate) {
    case 1:
        // The names are set only once the list window has opened.
        if (!done(l, CARD_LIST_ANIM_LIST)) return;
        card_shop_list_page(l);
        open(l, CARD_LIST_ANIM_PROMPT);
        open(l, CARD_LIST_ANIM_FRAME);
        task->next_substate(task);
        return;
    case 2:
        if (!both_done(l, CARD_LIST_ANIM_PROMPT, CARD_LIST_ANIM_FRAME)) return;
        card_shop_list_info(l);
        place_cursor(l);
        card_shop_cursor_show(task, CARD_LIST_PLACE_CURSOR, 1);
        task->next_substate(task);
        return;
    // Passes straight on, which leaves one step between showing the cursor and reading the pad.
    case 3: task->next_substate(task); return;
    case CARD_LIST_SUBSTATE_BROWSE: browse(l); return;
    case 10:
        // Reached by confirm in the list. The prompt frame stays open, and its two lines change to
        // the opening message.
        close_list(l);
        card_shop_entry_show(task, CARD_LIST_PLACE_PROMPTS, CARD_SHOP_TEXT_FILE, ENTRY_OPENING);
        card_shop_entry_show(task, CARD_LIST_PLACE_PROMPTS + 1, CARD_SHOP_TEXT_FILE, ENTRY_PROMPT);
        task->next_substate(task);
        return;
    case 11:
        if (both_done(l, CARD_LIST_ANIM_LIST, CARD_LIST_ANIM_PROMPT)) open_pack(l);
        return;
    case 12: {
        if (!done(l, CARD_LIST_ANIM_CARD)) return;
        card_shop_card_info(l);
        task_object* view = task_places(task)[CARD_LIST_PLACE_VIEW];
        // Browsing the cards must wait until the view has settled; until then this substate
        // repeats and sets the card's information again.
        if (view && view->state == CARD_VIEW_STATE_STEADY) {
            l->browsing = 1;
            task->next_substate(task);
        }
        return;
    }
    case CARD_LIST_SUBSTATE_RECEIVED: browse_received(l); return;
    case 50:
        close(l, CARD_LIST_ANIM_FRAME);
        card_shop_windows_hide(task, CARD_LIST_PLACE_PROMPTS, 2);
        // After a pack was opened the list is already closed, so 51 only has to clear the cards.
        // Otherwise 55 still has to close the list.
        task->set_substate(task, l->opened ? 51 : 55);
        return;
    case 51: {
        if (!done(l, CARD_LIST_ANIM_FRAME)) return;
        close(l, CARD_LIST_ANIM_CARD);
        // With show 0 the card number is not used; all ten windows are hidden.
        card_shop_card_texts(task, CARD_LIST_PLACE_CARD, 0, 0);
        auto* view = (card_shop_view_record*)task_places(task)[CARD_LIST_PLACE_VIEW];
        if (view) view->card_shop_view_hide(&view->task);
        task->next_substate(task);
        return;
    }
    case 52:
        // Goes on when the card frame has closed, or at once if the view's place is already empty.
        if (done(l, CARD_LIST_ANIM_CARD) || !task_places(task)[CARD_LIST_PLACE_VIEW]) go_on(l);
        return;
    case 55:
        if (!done(l, CARD_LIST_ANIM_FRAME)) return;
        close_list(l);
        task->next_substate(task);
        return;
    case 56:
        // The screen ends only after both windows have closed, so they are not cut off midway.
        if (both_done(l, CARD_LIST_ANIM_LIST, CARD_LIST_ANIM_PROMPT)) task->set_substate(task, CARD_LIST_SUBSTATE_END);
        return;
    case CARD_LIST_SUBSTATE_END: task->set_state(task, TASK_STATE_END); return;
    default:
        // Substate 0 comes here, both at the start and when go_on returns to the list.
        open(l, CARD_LIST_ANIM_LIST);
        task->set_substate(task, 1);
        return;
    }
}

void card_shop_list_task(task_object* task, void*) {
    auto* l = (card_shop_list_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        card_shop_list_text(l);
        // The lengths must be set before the first substate starts an animation.
        for (window_anim& a : l->anims) a.frames = CARD_SHOP_ANIM_FRAMES;
        card_shop_list_fill(l);
        return;
    case 1:
        card_shop_list_step(l);
        card_shop_list_draw(l);
        return;
    default: return;
    }
}

task_object* card_shop_list_new(task_object* shop) {
    // The task is created at the size of the whole record, with room for its places besides. The
    // casts between task and record need task to stay the record's first member.
    auto* l = (card_shop_list_record*)task_create(card_shop_list_task, (int32_t)sizeof(card_shop_list_record),
                                                  CARD_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    l->shop = shop;
    l->layer_key = CARD_SHOP_LAYER_KEY;
    l->depth = DEPTH;
    return &l->task;
}
