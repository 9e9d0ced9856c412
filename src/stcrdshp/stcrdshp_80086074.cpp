// The card shop's purchase: its windows, the card's information, its frames, and its state
// machine over the stock, the question and the notices.
#include "src/stcrdshp/stcrdshp_80086074.h"

#include "runtime/core/game_sections.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/stcrdshp/card_shop_windows.h"
#include "src/stcrdshp/stcrdshp_80085678.h"
#include "src/stcrdshp/stcrdshp_80087BDC.h"

namespace {

// Runs the purchase as a task around a card view it owns. The first state fetches the stock, deals
// its first page into the view and opens the windows; the second steps the sub-states and draws;
// the last waits for the view to go before ending. From browsing, a confirmation leads either to
// the question with its answers or to a refusal notice, and both paths come back through sub-state
// 1, which shows the chosen card's information again. The page and the position on it together
// select the stock entry that the texts, the price and the sale use.
enum : int32_t {
    DEPTH = 6,
    ENTRY_CURRENCY = 3,
    ENTRY_HINT_BACK = 10,
    ENTRY_HINT_ON = 11,
    ENTRY_QUESTION = 12,
    ENTRY_YES = 13,
    ENTRY_NO = 14,
    ANSWER_X = 184,
    ANSWER_Y = 86,
    ANSWER_STEP = 16,
    BLINK_PHASES = 6,
    BLINK_TIME = 3,
    ARROWS_TIME = 16,
    FRAME_SELECTION = 7,
    FRAME_PRICE = 41,
    FRAME_QUESTION = 44,
    FRAME_QUESTION_2 = 45,
    FRAME_ARROW_BACK = 26,
    FRAME_ARROW_ON = 27,
};

// The selection frame's palette rows, one per blink phase.
GAME_DATA(stcrdshp) int32_t card_buy_blink_rows[BLINK_PHASES] = {0, 1, 2, 3, 2, 1};

window_anim* anim(card_shop_buy_record* b, int32_t n) { return &b->anims[n]; }

// Stock entry i; 0 past the list.
int16_t entry(const card_shop_buy_record* b, int32_t i) {
    // The bounds test lets callers ask for a whole page: with 8 cards, page 1 covers entries 6 to
    // 11, of which 8 to 11 give 0.
    return i >= 0 && i < b->count ? b->stock->cards[i] : (int16_t)0;
}

int32_t chosen_card(const card_shop_buy_record* b) { return entry(b, b->page * CARD_BUY_PAGE + b->position); }

card_shop_view_record* view_of(card_shop_buy_record* b) {
    return (card_shop_view_record*)task_places(&b->task)[CARD_BUY_PLACE_VIEW];
}

void take_page(card_shop_buy_record* b) {
    // The view takes six entries whatever the stock holds, so a short last page is filled up with
    // 0.
    for (int32_t i = 0; i < CARD_BUY_PAGE; i++) b->page_cards[i] = entry(b, b->page * CARD_BUY_PAGE + i);
}

void show_hint(card_shop_buy_record* b, int32_t n, int32_t entry_n, bool show) {
    if (show) card_shop_entry_show(&b->task, n, CARD_SHOP_TEXT_FILE, entry_n);
    else card_shop_window_hide(&b->task, n);
}

void input(card_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t position = b->position;
    if (pad_action_moved(CARD_SHOP_ACTION_LEFT)) {
        if (position > 0) position--;
    } else if (pad_action_moved(CARD_SHOP_ACTION_RIGHT)) {
        if (position < CARD_BUY_PAGE - 1) position++;
    }
    if (position != b->position) {
        int32_t was = b->position;
        b->position = position;
        // The position is stored first because chosen_card reads it from the record. A step onto
        // an empty place is undone without a sound: with 8 cards on page 1, moving right from
        // position 1 would reach entry 8.
        if (chosen_card(b) == 0) {
            b->position = was;
        } else {
            sound_module.sound_play(CARD_SHOP_SOUND_MOVE);
            card_shop_buy_info(b, 1);
        }
        return;
    }
    int32_t page = b->page;
    // A page button counts only while the opposite one is not held, so holding both turns no page.
    if (!pad_action_held(CARD_SHOP_ACTION_PAGE_ON) && pad_action_pressed(CARD_SHOP_ACTION_PAGE_BACK)) {
        if (page > 0) page--;
    } else if (!pad_action_held(CARD_SHOP_ACTION_PAGE_BACK) && pad_action_pressed(CARD_SHOP_ACTION_PAGE_ON)) {
        if (page < b->pages - 1) page++;
    }
    if (page != b->page) {
        b->page = page;
        sound_module.sound_play(CARD_SHOP_SOUND_MOVE);
        take_page(b);
        card_shop_view_record* v = view_of(b);
        // Showing the new page puts the view back into dealing, which also stops this task's steps
        // until the view is steady again.
        v->card_shop_view_show(&v->task, b->page_cards);
        show_hint(b, CARD_BUY_PLACE_HINT_BACK, ENTRY_HINT_BACK, page > 0);
        show_hint(b, CARD_BUY_PLACE_HINT_ON, ENTRY_HINT_ON, page < b->pages - 1);
        // Sub-state 1 runs once the new row is dealt and brings the texts and price in line with
        // the new page.
        task->set_substate(task, 1);
        return;
    }
    if (pad_action_pressed(CARD_SHOP_ACTION_CONFIRM)) {
        // The card and its price are fixed here, so the question, the notice test and the sale all
        // use the same pair.
        b->card = chosen_card(b);
        b->price = stcrdshp_stock_funcs.card_shop_price(b->card);
        sound_module.sound_play(CARD_SHOP_SOUND_CONFIRM);
        // The notice is the text entry of a refusal, shown as such in sub-state 11; 0 means that
        // the sale may be asked about.
        b->message = card_shop_buy_notice(b->card, b->price);
        task->set_substate(task, b->message ? 10 : 5);
    } else if (pad_action_pressed(CARD_SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(CARD_SHOP_SOUND_CANCEL);
        task->set_substate(task, 50);
    }
}

void answer(card_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t choice = b->choice;
    if (pad_action_pressed(CARD_SHOP_ACTION_UP)) choice = 0;
    else if (pad_action_pressed(CARD_SHOP_ACTION_DOWN)) choice = 1;
    // A changed answer ends the call, so a confirmation pressed together with a direction is not
    // taken for the new answer.
    if (choice != b->choice) {
        b->choice = choice;
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_MOVE);
        message_cursor* c = card_shop_cursor(task, CARD_BUY_PLACE_ANSWER_CURSOR);
        c->cursor_set_position(c, ANSWER_X, ANSWER_Y + ANSWER_STEP * choice);
        return;
    }
    if (pad_action_pressed(CARD_SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_CONFIRM);
        // Only yes buys. Both answers, like cancel, then move on to sub-state 8, which closes the
        // question.
        if (b->choice == 0) {
            card_shop_buy_card(b->card, b->price);
            auto* shop = (card_shop_record*)b->shop;
            // The shop's money window holds a number set earlier, so it has to be set again after
            // the sale.
            shop->card_shop_show_money(b->shop);
        }
        task->next_substate(task);
    } else if (pad_action_pressed(CARD_SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(CARD_SHOP_SOUND_CANCEL);
        task->next_substate(task);
    }
}

void draw_scaled(int32_t frame, int32_t x, int32_t y, int32_t value) {
    // The animation value is the vertical scale and the pivot is the frame's own position, so a
    // frame unrolls downward from its top edge; 0 means closed and draws nothing.
    if (value == 0) return;
    card_shop_sheet_draw(frame, x, y, DEPTH, 0, DRAW_SCALE_ONE, value, x, y);
}

} // namespace

void card_shop_buy_text(card_shop_buy_record* b) {
    task_object* task = &b->task;
    // The card's own windows start at place 0, and the purchase's windows follow from place 10.
    card_shop_card_windows(task, 0);
    card_shop_window_open(task, CARD_BUY_PLACE_CURRENCY, 3, 282, 199);
    card_shop_window_open(task, CARD_BUY_PLACE_PRICE, 3, 279, 199);
    card_shop_window_open(task, CARD_BUY_PLACE_HINT_BACK, 1, 18, 103);
    card_shop_window_open(task, CARD_BUY_PLACE_HINT_ON, 1, 289, 103);
    card_shop_window_open(task, CARD_BUY_PLACE_QUESTION, 1, 154, 57);
    card_shop_window_open(task, CARD_BUY_PLACE_ANSWERS, 1, 197, 86);
    card_shop_window_open(task, CARD_BUY_PLACE_ANSWERS + 1, 1, 197, 102);
    card_shop_cursor_open(task, CARD_BUY_PLACE_ANSWER_CURSOR, DEPTH - 1, ANSWER_X, ANSWER_Y);
}

void card_shop_buy_info(card_shop_buy_record* b, int32_t show) {
    task_object* task = &b->task;
    int32_t card = chosen_card(b);
    card_shop_card_texts(task, 0, card, show);
    if (!show) {
        card_shop_window_hide(task, CARD_BUY_PLACE_CURRENCY);
        card_shop_window_hide(task, CARD_BUY_PLACE_PRICE);
        return;
    }
    card_shop_entry_show(task, CARD_BUY_PLACE_CURRENCY, CARD_SHOP_TEXT_FILE, ENTRY_CURRENCY);
    message_window* w = card_shop_window(task, CARD_BUY_PLACE_PRICE);
    w->message_set_number(w, 0, stcrdshp_stock_funcs.card_shop_price(card));
    w->message_set_align(w, 1);
    w->message_set_visible(w, 1);
}

void card_shop_buy_draw(card_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t list = anim(b, CARD_BUY_ANIM_LIST)->value;
    // The card's frames appear as soon as the list animation leaves 0, while the price frame grows
    // with its value.
    if (list != 0) {
        card_shop_card_frames(chosen_card(b), DEPTH);
        draw_scaled(FRAME_PRICE, 214, 191, list);
    }
    // The selection stays visible behind the question and the notice, and goes once sub-state 51
    // closes the list.
    if (task->substate >= 1 && task->substate <= 50) {
        int32_t now = gfx_module.gfx_clock();
        if (now - b->blink_clock > BLINK_TIME) {
            b->blink_clock = now;
            b->blink_phase = (b->blink_phase + 1) % BLINK_PHASES;
        }
        // The step of 42 matches the view's cells: position 3 gives x 162, just left of the card
        // drawn at 165.
        card_shop_sheet_draw(FRAME_SELECTION, 36 + 42 * b->position, 68, DEPTH - 2, card_buy_blink_rows[b->blink_phase]);
    }
    // The arrows wait for the fully open list and toggle together; each is then drawn only if
    // there is a page on its side.
    if (b->pages >= 2 && list == WINDOW_ANIM_OPEN) {
        int32_t now = gfx_module.gfx_clock();
        if (now - b->arrows_clock > ARROWS_TIME) {
            b->arrows_clock = now;
            b->arrows_shown ^= 1;
        }
        if (b->arrows_shown) {
            if (b->page > 0) card_shop_sheet_draw(FRAME_ARROW_BACK, 14, 85, DEPTH);
            if (b->page < b->pages - 1) card_shop_sheet_draw(FRAME_ARROW_ON, 289, 85, DEPTH);
        }
    }
    draw_scaled(FRAME_QUESTION, 123, 51, anim(b, CARD_BUY_ANIM_QUESTION)->value);
    draw_scaled(FRAME_QUESTION_2, 175, 80, anim(b, CARD_BUY_ANIM_QUESTION_FRAME)->value);
}

void card_shop_buy_step(card_shop_buy_record* b) {
    task_object* task = &b->task;
    switch (task->substate) {
    case 1:
        // Asking whether an animation is done also advances it, so a waiting sub-state has to ask
        // on every call.
        if (!card_shop_anim_done(anim(b, CARD_BUY_ANIM_LIST))) return;
        card_shop_buy_info(b, 1);
        if (b->pages >= 2) show_hint(b, CARD_BUY_PLACE_HINT_ON, ENTRY_HINT_ON, b->page < b->pages - 1);
        task->next_substate(task);
        return;
    case CARD_BUY_SUBSTATE_INPUT: input(b); return;
    case 5:
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION), 1);
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION_FRAME), 1);
        task->next_substate(task);
        return;
    case 6: {
        // Both animations must advance in the same call. The first result is kept in a variable so
        // that the || below cannot skip its step.
        bool question = card_shop_anim_done(anim(b, CARD_BUY_ANIM_QUESTION));
        if (!card_shop_anim_done(anim(b, CARD_BUY_ANIM_QUESTION_FRAME)) || !question) return;
        card_shop_entry_show(task, CARD_BUY_PLACE_QUESTION, CARD_SHOP_TEXT_FILE, ENTRY_QUESTION);
        message_window* w = card_shop_window(task, CARD_BUY_PLACE_QUESTION);
        w->message_set_number(w, 1, b->price); // the price after the question
        card_shop_entry_show(task, CARD_BUY_PLACE_ANSWERS, CARD_SHOP_TEXT_FILE, ENTRY_YES);
        card_shop_entry_show(task, CARD_BUY_PLACE_ANSWERS + 1, CARD_SHOP_TEXT_FILE, ENTRY_NO);
        message_cursor* c = card_shop_cursor(task, CARD_BUY_PLACE_ANSWER_CURSOR);
        c->cursor_set_position(c, ANSWER_X, ANSWER_Y + ANSWER_STEP * b->choice);
        c->cursor_set_visible(c, 1);
        task->next_substate(task);
        return;
    }
    case CARD_BUY_SUBSTATE_ANSWER: answer(b); return;
    case 8:
        card_shop_windows_hide(task, CARD_BUY_PLACE_QUESTION, 3);
        card_shop_cursor_show(task, CARD_BUY_PLACE_ANSWER_CURSOR, 0);
        // The answer goes back to yes, so the next question opens with the cursor on the first
        // row.
        b->choice = 0;
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION), 0);
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION_FRAME), 0);
        task->next_substate(task);
        return;
    case 9:
    // The question and the notice end alike. After either, sub-state 1 finds the list already open
    // and goes straight back to browsing.
    case 13: {
        bool question = card_shop_anim_done(anim(b, CARD_BUY_ANIM_QUESTION));
        if (card_shop_anim_done(anim(b, CARD_BUY_ANIM_QUESTION_FRAME)) && question) task->set_substate(task, 1);
        return;
    }
    case 10:
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION), 1);
        task->next_substate(task);
        return;
    case 11:
        if (!card_shop_anim_done(anim(b, CARD_BUY_ANIM_QUESTION))) return;
        card_shop_entry_show(task, CARD_BUY_PLACE_QUESTION, CARD_SHOP_TEXT_FILE, b->message);
        task->next_substate(task);
        return;
    case CARD_BUY_SUBSTATE_NOTICE:
        // A notice has nothing to choose, so either button closes it, with the same sound.
        if (!pad_action_pressed(CARD_SHOP_ACTION_CONFIRM) && !pad_action_pressed(CARD_SHOP_ACTION_CANCEL)) return;
        sound_module.sound_play(CARD_SHOP_SOUND_CONFIRM);
        card_shop_window_hide(task, CARD_BUY_PLACE_QUESTION);
        card_shop_anim(anim(b, CARD_BUY_ANIM_QUESTION), 0);
        task->next_substate(task);
        return;
    case 50:
        card_shop_window_hide(task, CARD_BUY_PLACE_HINT_BACK);
        card_shop_window_hide(task, CARD_BUY_PLACE_HINT_ON);
        card_shop_buy_info(b, 0);
        card_shop_anim(anim(b, CARD_BUY_ANIM_LIST), 0);
        task->next_substate(task);
        return;
    case 51: {
        // The cards are taken away only after the list has closed. State 2 then no longer steps or
        // draws the purchase.
        if (!card_shop_anim_done(anim(b, CARD_BUY_ANIM_LIST))) return;
        card_shop_view_record* v = view_of(b);
        if (v) v->card_shop_view_hide(&v->task);
        task->set_state(task, 2);
        return;
    }
    default:
        card_shop_anim(anim(b, CARD_BUY_ANIM_LIST), 1);
        task->set_substate(task, 1);
        return;
    }
}

void stcrdshp_80086DC4(card_shop_buy_record* b) {
    task_object* view = task_places(&b->task)[CARD_BUY_PLACE_VIEW];
    // While cards are being dealt or the view is gone, no input is read and no window animation
    // advances; the drawing in card_shop_buy_task goes on regardless.
    if (view && view->state == CARD_VIEW_STATE_STEADY) card_shop_buy_step(b);
}

void card_shop_buy_task(task_object* task, void*) {
    auto* b = (card_shop_buy_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        b->stock = stcrdshp_stock_funcs.card_shop_stock(b->key);
        // The count must be set before take_page, whose entries are checked against it.
        b->count = b->stock->count;
        take_page(b);
        // Rounded up: 13 cards give (13 + 5) / 6 = 3 pages, and an empty stock gives 0.
        b->pages = (b->count + CARD_BUY_PAGE - 1) / CARD_BUY_PAGE;
        task_places(task)[CARD_BUY_PLACE_VIEW] = card_shop_view_new(b->page_cards);
        card_shop_buy_text(b);
        for (window_anim& a : b->anims) a.frames = CARD_SHOP_ANIM_FRAMES;
        return;
    case 1:
        stcrdshp_80086DC4(b);
        card_shop_buy_draw(b);
        return;
    case 2:
        // The view removes its cards one by one after being hidden, and the purchase stays alive
        // until its place is empty.
        if (!task_places(task)[CARD_BUY_PLACE_VIEW]) task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
}

task_object* card_shop_buy_new(task_object* shop, int32_t key) {
    auto* b = (card_shop_buy_record*)task_create(card_shop_buy_task, (int32_t)sizeof(card_shop_buy_record),
                                                 CARD_BUY_PLACES * (int32_t)TASK_PLACE_SIZE);
    b->shop = shop;
    b->layer_key = CARD_SHOP_LAYER_KEY;
    b->depth = DEPTH;
    // The key is only stored here; the stock is looked up on the task's first run.
    b->key = key;
    return &b->task;
}
