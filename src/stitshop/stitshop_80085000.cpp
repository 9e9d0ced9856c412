// The item shop's buy screen.
#include "src/stitshop/stitshop_80085000.h"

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

// Runs the shop's buying dialogue as a numbered state machine: pick an item from the stock list,
// set a quantity, answer the price question, then optionally equip the purchase on party members.
// The task builds its windows once, then each frame item_shop_buy advances the substate and draw
// paints the frames from the animation values it left. The list and the information panel are
// child tasks that the machine waits on, and texts are put up only after their window has finished
// opening and are hidden as it starts to close. task->step carries one flag between states, so it
// has to survive until the state that reads it.
enum : int32_t {
    DEPTH = 4,
    CURSOR_DEPTH = 3,
    ANIM_QUANTITY = 0,
    ANIM_QUESTION = 1,
    ANIM_MESSAGE = 2,
    ANIM_NOTICE = 3,
    CURSOR_X = 184,
    CURSOR_Y = 73,
    CURSOR_STEP = 16,
    ENTRY_QUANTITY = 17,
    ENTRY_TIMES = 8,
    ENTRY_PRICE = 18,  // the price question, then entries 19 and 20
    ENTRY_EQUIP = 21,  // the equip question, then entries 22 and 23
    ENTRY_WHO = 16,
    ENTRY_EQUIPPED = 9,
    ENTRY_NO_MONEY = 27,
    ENTRY_FULL = 28,
    // The blink and the marker change when more than this many clock units have passed, so at the
    // earliest on the ninth.
    BLINK_PERIOD = 8,
    MARKER_FRAMES = 8,
    FRAME_MARKER = 15,
    // The mark left in task->step; its meaning belongs to the state that reads it. State 10 takes
    // it as "return to the list", 21 as "an item of kind 3 to 5 was bought", 28 and 29 as "yes to
    // equipping", and 31 as "keep the member already chosen".
    FLAG = 1,
};

item_shop_buy_record* as_buy(task_object* task) { return (item_shop_buy_record*)task; }
task_object* list_of(item_shop_buy_record* b) { return task_places(&b->task)[BUY_PLACE_LIST]; }
task_object* panel_of(item_shop_buy_record* b) { return task_places(&b->task)[BUY_PLACE_PANEL]; }
message_cursor* cursor_of(item_shop_buy_record* b) { return shop_cursor(&b->task, BUY_PLACE_CURSOR); }

// Installed as item_notify, so the owner has to be a buy record, as it is cast without a check.
// Before the panel exists the call does nothing, and nothing is lost: state 1 creates the panel
// from the list's current item.
void notify(task_object* owner, int32_t item, int32_t quantity) {
    task_object* panel = panel_of(as_buy(owner));
    if (panel) item_info_set(panel, item, quantity);
}

// An item without a record counts as price 0, so callers that divide by the result have to test it
// first.
int32_t price_of(int32_t item) {
    const records_item_record* r = records_funcs.records_item(item);
    return r ? r->value0 : 0;
}

int32_t kind_of(int32_t item) {
    const records_item_record* r = records_funcs.records_item(item);
    return r ? r->kind : 0;
}

// False while the list has not been created, so a state that waits on it simply waits another
// frame. The panel tests below behave the same way.
bool list_in(item_shop_buy_record* b, int32_t state) { return list_of(b) && list_of(b)->state == state; }
bool panel_at(item_shop_buy_record* b, int32_t substate) { return panel_of(b) && panel_of(b)->substate == substate; }
bool panel_steady(item_shop_buy_record* b) { return panel_of(b) && ((item_info_record*)panel_of(b))->steady; }
void panel_show(item_shop_buy_record* b, int32_t quantity) {
    if (panel_of(b)) item_info_set(panel_of(b), b->item, quantity);
}

void start(item_shop_buy_record* b, int32_t anim, int32_t open) {
    stitshop_screen_funcs.window_anim_start(&b->anims[anim], open);
}
// Also steps the animation by one, so call it once per frame for each running animation; the
// waiting states call it until it returns true.
bool done(item_shop_buy_record* b, int32_t anim) { return stitshop_screen_funcs.window_anim_step(&b->anims[anim]) != 0; }

void quantity_texts(item_shop_buy_record* b) {
    shop_text_show(&b->task, 2, ENTRY_QUANTITY);
    shop_text_show(&b->task, 3, ENTRY_TIMES);
    shop_number_show(&b->task, 4, b->quantity);
}

// Puts three consecutive entries into windows 5 to 7: for the price question 18, 19 and 20. The
// choice goes back to the first answer together with the cursor, so the two agree when
// choose_yes_no takes over.
void show_question(item_shop_buy_record* b, int32_t first_entry) {
    task_object* task = &b->task;
    for (int32_t k = 0; k < 3; k++) shop_text_show(task, 5 + k, first_entry + k);
    b->choice = 0;
    cursor_of(b)->cursor_set_position(cursor_of(b), CURSOR_X, CURSOR_Y);
    cursor_of(b)->cursor_set_visible(cursor_of(b), 1);
}

void hide_question(item_shop_buy_record* b) {
    for (int32_t k = 5; k <= 7; k++) shop_window_hide(&b->task, k);
    cursor_of(b)->cursor_set_visible(cursor_of(b), 0);
}

// Choice 0 is the upper answer and 1 the lower. The cursor's y is 73 + 16 x choice, so 73 or 89,
// the heights at which build opens windows 6 and 7. Pressing towards the answer already chosen
// makes no sound.
void choose_yes_no(item_shop_buy_record* b) {
    int32_t choice = b->choice;
    if (pad_action_pressed(SHOP_ACTION_UP)) choice = 0;
    else if (pad_action_pressed(SHOP_ACTION_DOWN)) choice = 1;
    if (choice == b->choice) return;
    b->choice = choice;
    sound_module.sound_play(SHOP_SOUND_CURSOR);
    cursor_of(b)->cursor_set_position(cursor_of(b), CURSOR_X, CURSOR_Y + CURSOR_STEP * choice);
}

int32_t creature_of_slot(int32_t slot) { return gamestate_data.funcs.gamestate_party_member(slot); }

// A negative creature means there is nobody to ask about in that slot, and it is ruled out before
// the usability routine is called.
bool slot_may_use(int32_t slot, int32_t item) {
    int32_t creature = creature_of_slot(slot);
    return creature >= 0 && stitshop_screen_funcs.item_usable_by(creature, item);
}

// Call it after the move to state 20, since that move sets the step to 0 and would wipe the mark
// set here. The mark, given for kinds 3 to 5, is what lets state 21 offer to equip the item. The
// money window is redrawn last, once the price has been taken off.
void purchase(item_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t kind = kind_of(b->item);
    if (kind >= 3 && kind <= 5) task->step = FLAG;
    item_shop_buy_items(b->item, b->quantity);
    panel_show(b, b->quantity);
    item_shop_show_money(b->parent);
}

void browse(item_shop_buy_record* b) {
    task_object* task = &b->task;
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        int32_t item = item_list_current(list_of(b));
        // Changed from the console, which read item 0's record: an empty stock has nothing to buy.
        if (item == 0) return;
        sound_module.sound_play(SHOP_SOUND_CONFIRM);
        b->item = item;
        // A full bag is tested before the money, so an item that is both at 99 and too dear is
        // refused as full.
        int32_t refusal = gamestate_data.bag[item] >= SHOP_OWNED_MOST ? ENTRY_FULL
                          : gamestate_data.money < price_of(item)    ? ENTRY_NO_MONEY
                                                                     : 0;
        if (refusal) {
            message_window* w = shop_window(task, 5);
            w->message_set_entry(w, item_shop_texts(), refusal);
            // The refusal text is prepared but kept hidden; state 46 shows it once the message
            // window has opened.
            w->message_set_visible(w, 0);
            shop_go(task, 45, 0);
            return;
        }
        item_list_activate(list_of(b), 0);
        shop_go(task, 5, 0);
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        item_list_close(list_of(b));
        if (panel_of(b)) item_info_close(panel_of(b));
        // The list and panel are only asked to close here; state 50 holds this task until the
        // panel's place is empty.
        shop_go(task, 50, 0);
    } else if (pad_action_pressed(SHOP_ACTION_PAGE_SWITCH) && panel_at(b, ITEM_INFO_RESTING)) {
        item_info_toggle_page(panel_of(b));
        item_list_dim(list_of(b), 1);
        shop_go(task, 4, 0);
    }
}

void choose_quantity(item_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t quantity = b->quantity;
    const int32_t moves[] = {SHOP_ACTION_UP, SHOP_ACTION_DOWN, SHOP_ACTION_LEFT, SHOP_ACTION_RIGHT};
    // The moves are applied one after another, each to the result of the last: up and right in the
    // same frame take 1 to 2 and then to 12, if the maximum allows.
    for (int32_t action : moves)
        if (pad_action_moved(action)) quantity = item_shop_quantity_step(quantity, b->maximum, action);
    if (quantity != b->quantity) {
        int32_t price = price_of(b->item);
        // Keeps the total within the money: with 500 at a price of 120, a quantity of 5 would cost
        // 600 and becomes 500 / 120 = 4. The price test also keeps a price of 0 out of the
        // division.
        if (price > 0 && gamestate_data.money < price * quantity) quantity = gamestate_data.money / price;
        b->quantity = quantity;
        quantity_texts(b);
        panel_show(b, quantity);
        sound_module.sound_play(SHOP_SOUND_LIST_MOVE);
        // A frame that changes the quantity reads no confirm or cancel, so an amount is on show
        // before it can be accepted.
        return;
    }
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        shop_advance(task);
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        b->quantity = 1;
        panel_show(b, 1);
        shop_advance(task);
        // Tells state 10 to reopen the list instead of going on to the price question. The
        // quantity is already back at 1 for the next item.
        task->step = FLAG;
    } else if (pad_action_pressed(SHOP_ACTION_PAGE_SWITCH) && panel_at(b, ITEM_INFO_RESTING)) {
        item_info_toggle_page(panel_of(b));
        shop_go(task, 12, 0);
    }
}

void choose_member(item_shop_buy_record* b) {
    task_object* task = &b->task;
    int32_t count = panel_of(b) ? ((item_info_record*)panel_of(b))->member_count : 0;
    int32_t member = -1;
    if (pad_action_moved(SHOP_ACTION_LEFT)) member = item_shop_member_step(b->member, -1, count, b->item);
    else if (pad_action_moved(SHOP_ACTION_RIGHT)) member = item_shop_member_step(b->member, 1, count, b->item);
    // A slot taken plays the sound even when it is the member's own, at the row's ends.
    if (member >= 0) {
        b->member = member;
        sound_module.sound_play(SHOP_SOUND_LIST_MOVE);
    }
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        int32_t creature = creature_of_slot(b->member);
        int32_t slot = stitshop_screen_funcs.item_equip_slot(creature, b->item);
        // The slot is looked up for this creature and item just before equipping, and the panel's
        // entry for the member is refreshed afterwards so that it reflects the change.
        stitshop_screen_funcs.item_equip(creature, slot, b->item, 1);
        if (panel_of(b)) item_info_refresh_member(panel_of(b), b->member);
        shop_go(task, 36, 0);
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        shop_advance(task);
    }
}

// The question, message and notice frames share one place, so a message left open stays in view
// while the question over the same spot closes. Each frame follows its own animation value,
// whatever the current state.
void draw(item_shop_buy_record* b) {
    const window_anim* a = b->anims;
    shop_frame_draw(10, 154, 52, DEPTH, a[ANIM_QUANTITY].value, 320, 66);
    shop_frame_draw(11, 246, 79, DEPTH, a[ANIM_QUANTITY].value, 320, 89);
    if (a[ANIM_QUANTITY].value >= WINDOW_ANIM_OPEN) {
        int32_t now = gfx_module.gfx_clock();
        if (now - b->blink_time > BLINK_PERIOD) {
            b->blink_time = now;
            b->blink ^= 1;
        }
        // The two marks show which way the quantity can still go: one only below the maximum, the
        // other only above 1. With a maximum of 1 neither appears.
        if (b->blink && b->quantity < b->maximum) shop_frame_draw(18, 290, 81, DEPTH, WINDOW_ANIM_OPEN, 290, 81);
        if (b->blink && b->quantity > 1) shop_frame_draw(19, 290, 91, DEPTH, WINDOW_ANIM_OPEN, 290, 91);
    }
    shop_frame_draw(21, 123, 38, DEPTH, a[ANIM_QUESTION].value, 320, 87);
    shop_frame_draw(12, 175, 67, DEPTH, a[ANIM_QUESTION].value, 320, 87);
    shop_frame_draw(21, 123, 38, 2, a[ANIM_MESSAGE].value, 320, 87);
    shop_frame_draw(21, 123, 38, 2, a[ANIM_NOTICE].value, 320, 87);
    if (!b->marker_shown) return;
    int32_t now = gfx_module.gfx_clock();
    if (now - b->marker_time > BLINK_PERIOD) {
        b->marker_time = now;
        b->marker_frame = (b->marker_frame + 1) % MARKER_FRAMES;
    }
    // The marker's animation frame is its palette row, as the screens' blinking marks step theirs.
    shop_frame_draw(FRAME_MARKER, 16 + 99 * b->member, 156, DEPTH, WINDOW_ANIM_OPEN, 0, 156, b->marker_frame);
}

// Runs once, in state 0. It has to finish before the first substate, as later states use these
// windows, the cursor and the animations' frame counts without testing for them.
void build(item_shop_buy_record* b) {
    task_object* task = &b->task;
    shop_window_open(task, 2, 1, 185, 58);
    shop_window_open(task, 3, 1, 259, 84);
    shop_window_open(task, 4, 1, 286, 84);
    shop_window_open(task, 5, 1, 154, 44);
    shop_window_open(task, 6, 1, 197, 73);
    shop_window_open(task, 7, 1, 197, 89);
    shop_cursor_open(task, BUY_PLACE_CURSOR, CURSOR_DEPTH, CURSOR_X, CURSOR_Y);
    for (window_anim& a : b->anims) a.frames = SHOP_ANIM_FRAMES;
    b->quantity = 1;
    task->next_state(task);
}

} // namespace

// Looks from the member outwards for the nearest slot that may use the item, skipping those that
// may not: from 0 to the right with slot 1 unfit and slot 2 fit, the result is 2. With nothing
// found, the row's end is tried. The search has already covered that end unless the member stands
// on it, so this fallback can only give back the member's own slot; otherwise the result is -1.
int32_t item_shop_member_step(int32_t member, int32_t direction, int32_t member_count, int32_t item) {
    int32_t candidate = direction < 0 ? 0 : member_count - 1;
    for (int32_t s = member + direction; s >= 0 && s < member_count; s += direction)
        if (slot_may_use(s, item)) {
            candidate = s;
            break;
        }
    return candidate >= 0 && slot_may_use(candidate, item) ? candidate : -1;
}

task_object* item_shop_buy_new(task_object* shop) {
    auto* b = (item_shop_buy_record*)task_create(item_shop_buy_task, (int32_t)sizeof(item_shop_buy_record),
                                                 BUY_PLACES * (int32_t)TASK_PLACE_SIZE);
    // Set before the task first runs, because the list created in substate 0 is given this task as
    // its owner. The parent supplies the shop number for the stock and the money window that a
    // purchase redraws.
    b->item_notify = notify;
    b->parent = shop;
    b->quantity = 1;
    b->blink_time = b->marker_time = gfx_module.gfx_clock();
    return &b->task;
}

void item_shop_buy_task(task_object* task, void*) {
    item_shop_buy_record* b = as_buy(task);
    switch (task->state) {
    case 0: build(b); return;
    case 1:
        // Stepping comes before drawing, so an animation moved in this frame is painted with its
        // new value.
        item_shop_buy(b);
        draw(b);
        return;
    default: return;
    }
}

void item_shop_buy(item_shop_buy_record* b) {
    task_object* task = &b->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 1:
        if (!list_in(b, 2)) return;
        if (!panel_of(b)) places[BUY_PLACE_PANEL] = item_info_new(ITEM_INFO_BUY, item_list_current(list_of(b)));
        shop_advance(task);
        return;
    case 2:
        if (!panel_at(b, ITEM_INFO_RESTING)) return;
        item_list_activate(list_of(b), 1);
        shop_advance(task);
        return;
    case 3: browse(b); return;
    case 4:
        if (!panel_at(b, ITEM_INFO_RESTING)) return;
        item_list_dim(list_of(b), 0);
        shop_go(task, 3, 0);
        return;
    case 5:
        item_list_close(list_of(b));
        // Worked out once per item, as neither the money nor the owned count is changed by this
        // task until the purchase. With 500 money, a price of 120 and 97 owned, the money allows 4
        // but the limit of 99 leaves 2.
        b->maximum = item_shop_most(gamestate_data.money, price_of(b->item), gamestate_data.bag[b->item]);
        shop_advance(task);
        return;
    case 6:
        if (!list_in(b, 2)) return;
        start(b, ANIM_QUANTITY, 1);
        shop_advance(task);
        return;
    case 7:
        if (!done(b, ANIM_QUANTITY)) return;
        quantity_texts(b);
        shop_advance(task);
        return;
    case 8: choose_quantity(b); return;
    case 9:
        for (int32_t k = 2; k <= 4; k++) shop_window_hide(task, k);
        start(b, ANIM_QUANTITY, 0);
        shop_advance(task);
        return;
    // The junction of the dialogue. After the quantity window closes, an unmarked step leads to
    // the price question and a marked one back to the list. States 21, 29 and 35 also come here
    // with the mark, when the quantity window is already closed, to reuse the way back.
    case 10:
        if (!done(b, ANIM_QUANTITY)) return;
        if (task->step == FLAG) {
            item_list_reopen(list_of(b));
            shop_advance(task);
        } else {
            shop_go(task, 15, 0);
        }
        return;
    case 11:
        if (!list_in(b, 2)) return;
        item_list_activate(list_of(b), 1);
        shop_go(task, 2, 0);
        return;
    case 12:
        if (panel_at(b, ITEM_INFO_RESTING)) shop_go(task, 8, 0);
        return;
    case 15:
        start(b, ANIM_QUESTION, 1);
        shop_advance(task);
        return;
    case 16: {
        if (!done(b, ANIM_QUESTION)) return;
        show_question(b, ENTRY_PRICE);
        message_window* w = shop_window(task, 5);
        // The total goes in after show_question has set the entry that displays it: 4 items at 120
        // give 480.
        w->message_set_number(w, 1, price_of(b->item) * b->quantity);
        shop_advance(task);
        return;
    }
    case 17:
        choose_yes_no(b);
        // Either answer waits for a steady panel, whereas cancel is taken at once. Only choice 0
        // buys; all three ways out pass through state 20.
        if (pad_action_pressed(SHOP_ACTION_CONFIRM) && panel_steady(b)) {
            sound_module.sound_play(SHOP_SOUND_CONFIRM);
            shop_go(task, 20, 0);
            if (b->choice == 0) purchase(b);
        } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
            sound_module.sound_play(SHOP_SOUND_CANCEL);
            shop_go(task, 20, 0);
        } else if (pad_action_pressed(SHOP_ACTION_PAGE_SWITCH) && panel_at(b, ITEM_INFO_RESTING)) {
            item_info_toggle_page(panel_of(b));
            shop_go(task, 18, 0);
        }
        return;
    case 18:
        if (panel_at(b, ITEM_INFO_RESTING)) shop_go(task, 17, 0);
        return;
    case 20:
        b->quantity = 1;
        panel_show(b, 1);
        hide_question(b);
        start(b, ANIM_QUESTION, 0);
        shop_advance(task);
        return;
    case 21: {
        if (!done(b, ANIM_QUESTION)) return;
        bool anyone = false;
        for (int32_t slot = 0; slot < 3; slot++) anyone = anyone || slot_may_use(slot, b->item);
        // Equipping is offered only if something of the right kind was really bought and at least
        // one of the three party slots may use it. A declined purchase arrives here unmarked and
        // goes back to the list.
        if (task->step == FLAG && anyone) shop_go(task, 25, 0);
        else shop_go(task, 10, FLAG);
        return;
    }
    case 25:
        if (!panel_steady(b)) return;
        // Advances the panel for the equipping part. It is advanced once more on the way out, in
        // state 29 after a no or in state 35 after choosing members, so each path makes exactly
        // two advances.
        item_info_advance(panel_of(b));
        start(b, ANIM_QUESTION, 1);
        start(b, ANIM_MESSAGE, 1);
        shop_advance(task);
        return;
    case 26:
        if (!item_shop_anims_done(&b->anims[ANIM_QUESTION], &b->anims[ANIM_MESSAGE])) return;
        show_question(b, ENTRY_EQUIP);
        shop_advance(task);
        return;
    case 27:
        choose_yes_no(b);
        if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
            sound_module.sound_play(SHOP_SOUND_CONFIRM);
            shop_go(task, 28, b->choice == 0 ? FLAG : 0);
        } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
            sound_module.sound_play(SHOP_SOUND_CANCEL);
            shop_go(task, 28, 0);
        }
        return;
    case 28:
        hide_question(b);
        start(b, ANIM_QUESTION, 0);
        // After a yes the message window stays open, ready for the question of who is to wear the
        // item; after a no both windows close together.
        if (task->step != FLAG) start(b, ANIM_MESSAGE, 0);
        shop_advance(task);
        return;
    case 29:
        if (!item_shop_anims_done(&b->anims[ANIM_QUESTION], &b->anims[ANIM_MESSAGE])) return;
        if (task->step == FLAG) {
            shop_go(task, 30, 0);
        } else {
            shop_go(task, 10, FLAG);
            if (panel_of(b)) item_info_advance(panel_of(b));
        }
        return;
    case 30:
        start(b, ANIM_MESSAGE, 1);
        shop_advance(task);
        return;
    case 31:
        if (!done(b, ANIM_MESSAGE)) return;
        // On the first visit the marker starts at the first slot that may use the item. The search
        // stops at 2 without testing it, which holds because state 21 found at least one fit slot:
        // if 0 and 1 fail, it is 2. On a repeat the previous member is kept.
        if (task->step != FLAG) {
            b->member = 0;
            while (b->member < 2 && !slot_may_use(b->member, b->item)) b->member++;
        }
        b->marker_shown = 1;
        shop_text_show(task, 5, ENTRY_WHO);
        shop_advance(task);
        return;
    case 32: choose_member(b); return;
    case 33:
        start(b, ANIM_MESSAGE, 0);
        shop_window_hide(task, 5);
        shop_advance(task);
        return;
    case 34:
        if (done(b, ANIM_MESSAGE)) shop_advance(task);
        return;
    case 35:
        shop_go(task, 10, FLAG);
        if (panel_of(b)) item_info_advance(panel_of(b));
        b->marker_shown = 0;
        return;
    case 36:
        b->marker_shown = 0;
        start(b, ANIM_MESSAGE, 0);
        shop_window_hide(task, 5);
        shop_advance(task);
        return;
    case 37:
        if (!done(b, ANIM_MESSAGE)) return;
        start(b, ANIM_NOTICE, 1);
        shop_advance(task);
        return;
    case 38:
        if (!done(b, ANIM_NOTICE)) return;
        shop_text_show(task, 5, ENTRY_EQUIPPED);
        shop_advance(task);
        return;
    case 39:
        if (!pad_action_pressed(SHOP_ACTION_CONFIRM)) return;
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        start(b, ANIM_NOTICE, 0);
        shop_window_hide(task, 5);
        shop_advance(task);
        return;
    case 40:
        if (!done(b, ANIM_NOTICE)) return;
        // While the bag still holds one of the item, another member can be chosen; at 0 the
        // equipping part ends through state 35.
        if (gamestate_data.bag[b->item] > 0) shop_go(task, 30, FLAG);
        else shop_go(task, 35, 0);
        return;
    case 45:
        start(b, ANIM_MESSAGE, 1);
        item_list_dim(list_of(b), 1);
        shop_advance(task);
        return;
    case 46: {
        if (!done(b, ANIM_MESSAGE)) return;
        message_window* w = shop_window(task, 5);
        w->message_set_visible(w, 1);
        shop_advance(task);
        return;
    }
    case 47:
        // Either button dismisses the refusal, and state 48 then returns to browsing with the list
        // undimmed.
        if (!pad_action_pressed(SHOP_ACTION_CONFIRM) && !pad_action_pressed(SHOP_ACTION_CANCEL)) return;
        sound_module.sound_play(SHOP_SOUND_LIST_CONFIRM);
        shop_window_hide(task, 5);
        start(b, ANIM_MESSAGE, 0);
        shop_advance(task);
        return;
    case 48:
        if (!done(b, ANIM_MESSAGE)) return;
        item_list_dim(list_of(b), 0);
        shop_go(task, 3, 0);
        return;
    case 50:
        if (!panel_of(b)) task->set_state(task, TASK_STATE_END);
        return;
    // Substate 0 starts here: the list is created if its place is empty, and state 1 then waits
    // for it before making the panel. Without a parent, shop 0's stock is used.
    default:
        if (!list_of(b)) places[BUY_PLACE_LIST] = item_list_new(task, b->parent ? ((item_shop_task_record*)b->parent)->shop : 0, ITEM_LIST_BUY);
        shop_advance(task);
        return;
    }
}
