// The item shop's details panel.
#include "src/stitshop/stitshop_80088000.h"

#include <cstring>

#include "src/main/message.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/item_icon.h"
#include "src/screens/window_frame.h"
#include "src/stitshop/shop_windows.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stitshop/stitshop_8008A000.h"

namespace {

// Drives the panel as a state machine: item_info_task builds the windows in state 0, then in state
// 1 runs the buy or sell step and draws in the same call. A step starts a frame's animation, waits
// for it to finish and only then writes the text that belongs inside, so text does not appear over
// a half-open frame. The outside calls change the record's item, page or sub-state, and the next
// step picks that up. The steady flag decides whether item_info_set may write into the windows at
// once. The comparison tries the item on in the live game state and puts the old equipment back
// before returning.
enum : int32_t {
    DEPTH = 5,
    WINDOW_DEPTH = 6,
    ANIM_MAIN = 0,
    ANIM_TAB = 1,
    ANIM_ABOUT = 2,
    ANIM_COMPARE = 3,
    ENTRY_PRICE = 2,
    ENTRY_EQUIPPED = 6,
    ENTRY_OWNED = 7,
    ENTRY_TAB = 10, // + page
    ENTRY_SEPARATOR = 12,
    FRAME_MAIN = 14,
    FRAME_ABOUT = 3,
    // The tab and the comparison page are drawn with the game's message-window frame, round the
    // tab's label and the comparison rows: their own frames of the sheet are not known.
    TAB_X = 12,
    TAB_Y = 131,
    TAB_W = 72,
    TAB_H = 18,
    TAB_DEPTH = DEPTH - 1, // over the main frame
    COMPARE_Y = 152,
    COMPARE_H = 80,
    COMPARE_PIVOT_Y = COMPARE_Y + COMPARE_H / 2,
    MEMBER_X = 23,
    MEMBER_STEP = 99,
    MEMBER_Y = 158,
    COMPARED_Y = 172, // the two compared stats' rows, 14 apart
    FURTHER_Y = 200,
    TYPE_NAMED_FIRST = 2,
    TYPE_NAMED_LAST = 13,
};

item_info_record* as_info(task_object* task) { return (item_info_record*)task; }

// Place of window k (0 the name, 1 to 10 the numbers) of party slot m. The last one, m 2 and k 10,
// is 9 + 22 + 10 = 41, just below the tab's place 42, so a larger member block has to move the tab
// too.
int32_t member_place(int32_t m, int32_t k) { return ITEM_INFO_PLACE_MEMBERS + ITEM_INFO_MEMBER_WINDOWS * m + k; }

int32_t price_of(const item_info_record* p) {
    const records_item_record* r = records_funcs.records_item(p->item);
    if (!r) return 0;
    // The buy layout charges value0 and the sell layout value1, each for the whole quantity: 3
    // items at 50 show 150. An id without a record costs 0.
    return (p->layout == ITEM_INFO_BUY ? r->value0 : r->value1) * p->quantity;
}

void number_at(task_object* task, int32_t n, int32_t value, int32_t colour) {
    shop_number_show(task, n, value);
    message_window* w = shop_window(task, n);
    w->message_set_palette_row(w, colour);
}

void write_texts(item_info_record* p) {
    task_object* task = &p->task;
    int32_t item = p->item;
    // Guards the indexing of the equipped and bag arrays below. Item 0, the list's answer for no
    // item, fails it, so the name is hidden and both counts read 0.
    bool known = item > 0 && item < (int32_t)GAMESTATE_ITEMS;
    if (known) shop_window_show(task, ITEM_INFO_PLACE_NAME, item_shop_names(), item);
    else shop_window_hide(task, ITEM_INFO_PLACE_NAME);
    shop_text_show(task, 1, ENTRY_EQUIPPED);
    shop_number_show(task, 2, known ? gamestate_data.equipped[item] : 0);
    shop_text_show(task, 3, ENTRY_OWNED);
    shop_number_show(task, 4, known ? gamestate_data.bag[item] : 0);
    shop_text_show(task, 5, ENTRY_PRICE);
    shop_number_show(task, ITEM_INFO_PLACE_PRICE, price_of(p));
}

void show_tab(item_info_record* p) {
    // Page 0 shows entry 10 and page 1 entry 11. The page has to be changed before this is called.
    if (p->equipment) shop_text_show(&p->task, ITEM_INFO_PLACE_TAB, ENTRY_TAB + p->page);
}

void write_about(item_info_record* p) {
    task_object* task = &p->task;
    if (p->item > 0 && p->item < (int32_t)GAMESTATE_ITEMS) shop_window_show(task, ITEM_INFO_PLACE_ABOUT, item_shop_about(), p->item);
    else shop_window_hide(task, ITEM_INFO_PLACE_ABOUT);
    const records_item_record* r = records_funcs.records_item(p->item);
    int32_t name = item_shop_type_name(item_category(p->item));
    // Only types 2 to 13 get a type line, and only when their category has a name entry. Otherwise
    // the window is hidden, so that the previous item's type does not stay on screen.
    if (r && r->type >= TYPE_NAMED_FIRST && r->type <= TYPE_NAMED_LAST && name != 0)
        shop_text_show(task, ITEM_INFO_PLACE_TYPE, name);
    else shop_window_hide(task, ITEM_INFO_PLACE_TYPE);
}

void hide_about(item_info_record* p) {
    shop_window_hide(&p->task, ITEM_INFO_PLACE_ABOUT);
    shop_window_hide(&p->task, ITEM_INFO_PLACE_TYPE);
}

void hide_member(item_info_record* p, int32_t m) {
    for (int32_t k = 0; k < ITEM_INFO_MEMBER_WINDOWS; k++) shop_window_hide(&p->task, member_place(m, k));
}

void hide_rows(item_info_record* p) {
    // The sell layout opens no member windows, so the first place of each block is tested before
    // the block is hidden.
    for (int32_t m = 0; m < ITEM_INFO_MEMBERS; m++)
        if (task_places(&p->task)[member_place(m, 0)]) hide_member(p, m);
}

// Rewrites one party slot's block from nothing: the name, then the compared stats as before,
// separator and after, then the further stats with their after values only.
void write_member(item_info_record* p, int32_t m) {
    task_object* task = &p->task;
    int32_t creature = gamestate_data.funcs.gamestate_party_member(m);
    // Everything is hidden first because items differ in how many stats they show. Without this,
    // numbers of the last item would remain beside a shorter row or under an empty party slot.
    hide_member(p, m);
    if (creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return;
    message_window* name = shop_window(task, member_place(m, 0));
    message_set_creature_name(name, &gamestate_data.creatures[creature].vexling, 0);
    name->message_set_visible(name, 1);
    item_info_member& row = p->members[m];
    // A creature that may not use the item keeps only its name, in the unavailable colour; the
    // row's stats are not filled in then and must not be read.
    if (!item_info_compare(creature, p->item, &row)) {
        name->message_set_palette_row(name, ITEM_COLOUR_UNAVAILABLE);
        return;
    }
    name->message_set_palette_row(name, ITEM_COLOUR_PLAIN);
    for (int32_t k = 0; k < row.compared_count; k++) {
        int32_t s = row.compared[k];
        // Compared stat k takes three windows from 1 + 3 * k: places 1 to 3 for the first and 4 to
        // 6 for the second. The further stats follow from place 7.
        number_at(task, member_place(m, 1 + 3 * k), row.before[ITEM_DISPLAYED_FIRST + s], item_plain_colour(s, row.before));
        shop_text_show(task, member_place(m, 2 + 3 * k), ENTRY_SEPARATOR);
        number_at(task, member_place(m, 3 + 3 * k), row.after[ITEM_DISPLAYED_FIRST + s],
                  item_after_colour(s, row.before, row.after));
    }
    for (int32_t k = 0; k < row.further_count; k++) {
        int32_t s = row.further[k];
        number_at(task, member_place(m, 7 + k), row.after[ITEM_DISPLAYED_FIRST + s],
                  item_after_colour(s, row.before, row.after));
    }
}

void write_rows(item_info_record* p) {
    for (int32_t m = 0; m < p->member_count; m++) write_member(p, m);
}

void build(item_info_record* p) {
    task_object* task = &p->task;
    // The layout doubles as a vertical offset: 0 for buy and 1 for sell, so the name sits at y 115
    // on the buy screen and at 115 + 42 = 157 on the sell screen.
    int32_t l = p->layout;
    shop_window_open(task, ITEM_INFO_PLACE_NAME, 1, 37, 115 + 42 * l);
    const int32_t xs[] = {161, 225, 234, 298};
    for (int32_t k = 0; k < 4; k++) shop_window_open(task, 1 + k, 1, xs[k], 117 + 42 * l);
    shop_window_open(task, 5, 3, 282, 139 + 42 * l);
    shop_window_open(task, ITEM_INFO_PLACE_PRICE, 3, 279, 139 + 42 * l);
    message_window* about = shop_window_open(task, ITEM_INFO_PLACE_ABOUT, 1, 20, 161 + 40 * l);
    about->message_set_lines(about, 2);
    shop_window_open(task, ITEM_INFO_PLACE_TYPE, 1, 20, 175 + 40 * l);
    // Only the buy layout has a comparison, so on the sell screen places 9 to 41 stay empty and
    // later loops over the places have to test for that.
    if (l == ITEM_INFO_BUY) {
        for (int32_t m = 0; m < ITEM_INFO_MEMBERS; m++) {
            // The three blocks start at x 23, 122 and 221.
            int32_t x0 = MEMBER_X + MEMBER_STEP * m;
            shop_window_open(task, member_place(m, 0), 1, x0, MEMBER_Y);
            for (int32_t k = 0; k < 2; k++) {
                int32_t y = COMPARED_Y + 14 * k;
                shop_window_open(task, member_place(m, 1 + 3 * k), 3, x0 + 34, y);
                shop_window_open(task, member_place(m, 2 + 3 * k), 3, x0 + 37, y);
                shop_window_open(task, member_place(m, 3 + 3 * k), 3, x0 + 67, y);
            }
            // The four further stats fill a grid of two columns and two rows, left to right and
            // then down.
            const int32_t fx[] = {34, 76, 34, 76}, fy[] = {FURTHER_Y, FURTHER_Y, FURTHER_Y + 14, FURTHER_Y + 14};
            for (int32_t k = 0; k < 4; k++) shop_window_open(task, member_place(m, 7 + k), 3, x0 + fx[k], fy[k]);
        }
    }
    shop_window_open(task, ITEM_INFO_PLACE_TAB, 1, 19, 135);
    for (int32_t n = 0; n < ITEM_INFO_PLACES; n++)
        if (task_places(task)[n]) shop_window(task, n)->message_set_ot_entry(shop_window(task, n), WINDOW_DEPTH);
    for (window_anim& a : p->anims) a.frames = SHOP_ANIM_FRAMES;
    task->next_state(task);
}

void start(item_info_record* p, int32_t anim, int32_t open) { stitshop_screen_funcs.window_anim_start(&p->anims[anim], open); }
// Each call also runs window_anim_step, so a condition that skips this call skips that animation's
// step as well.
bool done(item_info_record* p, int32_t anim) { return stitshop_screen_funcs.window_anim_step(&p->anims[anim]) != 0; }
bool both_done(item_info_record* p, int32_t first, int32_t second) {
    return item_shop_anims_done(&p->anims[first], &p->anims[second]);
}
bool all_done(item_info_record* p) {
    bool ok = true;
    // done stands before ok on purpose: the other way round, the first unfinished animation would
    // short-circuit the rest and they would close one after another instead of together.
    for (int32_t a = 0; a < 4; a++) ok = done(p, a) && ok;
    return ok;
}

// Ends a transition. Setting steady lets item_info_set write to the windows again, and the resting
// sub-state is the one from which item_info_close and item_info_advance accept a request.
void rest(item_info_record* p) {
    p->steady = 1;
    p->task.set_substate(&p->task, ITEM_INFO_RESTING);
}

// Starts closing whatever is open. The texts go at once while the frames shrink, and only the
// frame of the current page is closed. It then moves from sub-state 50 to 51, which waits for all
// the animations before ending the task.
void close_all(item_info_record* p) {
    task_object* task = &p->task;
    for (int32_t n = 0; n <= ITEM_INFO_PLACE_PRICE; n++) shop_window_hide(task, n);
    shop_window_hide(task, ITEM_INFO_PLACE_TAB);
    start(p, ANIM_MAIN, 0);
    if (p->equipment) start(p, ANIM_TAB, 0);
    if (p->page == 1) {
        hide_rows(p);
        start(p, ANIM_COMPARE, 0);
    } else {
        hide_about(p);
        start(p, ANIM_ABOUT, 0);
    }
    task->next_substate(task);
}

// The sell layout's shorter sequence: main frame, texts, description frame, description, rest. Any
// sub-state without a case, such as the first one, starts the opening.
void step_sell(item_info_record* p) {
    task_object* task = &p->task;
    switch (task->substate) {
    case 1:
        if (!done(p, ANIM_MAIN)) return;
        write_texts(p);
        start(p, ANIM_ABOUT, 1);
        task->next_substate(task);
        return;
    case 2:
        if (!done(p, ANIM_ABOUT)) return;
        write_about(p);
        rest(p);
        return;
    case ITEM_INFO_RESTING: return;
    case 50:
        close_all(p);
        return;
    case 51:
        if (all_done(p)) task->set_state(task, TASK_STATE_END);
        return;
    default:
        start(p, ANIM_MAIN, 1);
        task->set_substate(task, 1);
        return;
    }
}

// Sub-states 1 and 2 open the panel, 4 to 7 lead to the comparison asked for by item_info_advance,
// 8, 9 and 1000 lead back from it, 10 to 16 switch the page after item_info_toggle_page, and 50
// and 51 close. The resting sub-states 3 and 7 wait for a call from outside.
void step_buy(item_info_record* p) {
    task_object* task = &p->task;
    switch (task->substate) {
    case 1:
        if (!both_done(p, ANIM_MAIN, ANIM_TAB)) return;
        write_texts(p);
        show_tab(p);
        start(p, ANIM_ABOUT, 1);
        task->next_substate(task);
        return;
    case 2:
        if (!done(p, ANIM_ABOUT)) return;
        write_about(p);
        rest(p);
        return;
    case ITEM_INFO_RESTING: return;
    case 4:
        p->steady = 0;
        shop_window_hide(task, ITEM_INFO_PLACE_TAB);
        start(p, ANIM_TAB, 0);
        // On page 0 the description has to make room for the comparison. On page 1 the comparison
        // is already open, so only the tab closes and sub-state 5 has nothing to open.
        if (p->page == 0) {
            start(p, ANIM_ABOUT, 0);
            hide_about(p);
        }
        task->next_substate(task);
        return;
    case 5:
        if (!both_done(p, ANIM_TAB, ANIM_ABOUT)) return;
        if (p->page == 0) start(p, ANIM_COMPARE, 1);
        task->next_substate(task);
        return;
    case 6:
        if (!done(p, ANIM_COMPARE)) return;
        // The rows are written on either page, so they match the current item by the time the
        // panel waits in sub-state 7.
        write_rows(p);
        task->next_substate(task);
        return;
    case ITEM_INFO_COMPARING: return;
    case 8:
        // The page field did not change on the way to the comparison, so 0 here means that the
        // description was up before and has to come back. On page 1 the rows stay as they are.
        if (p->page == 0) {
            hide_rows(p);
            start(p, ANIM_COMPARE, 0);
        }
        if (p->equipment) start(p, ANIM_TAB, 1);
        task->next_substate(task);
        return;
    case 9:
        if (!both_done(p, ANIM_TAB, ANIM_COMPARE)) return;
        show_tab(p);
        if (p->page == 0) start(p, ANIM_ABOUT, 1);
        // The next number, 10, begins the page switch, so the way back continues at 1000 instead
        // of using next_substate.
        task->set_substate(task, 1000);
        return;
    case 1000:
        if (!done(p, ANIM_ABOUT)) return;
        if (p->page == 0) write_about(p);
        rest(p);
        return;
    case 10:
        show_tab(p);
        // item_info_toggle_page has already flipped the page, so it names the page to show: 1
        // closes the description and opens the comparison through 11 and 12, 0 does the reverse
        // through 15 and 16.
        if (p->page == 1) {
            start(p, ANIM_ABOUT, 0);
            hide_about(p);
            task->set_substate(task, 11);
        } else {
            start(p, ANIM_COMPARE, 0);
            hide_rows(p);
            task->set_substate(task, 15);
        }
        return;
    case 11:
        if (!done(p, ANIM_ABOUT)) return;
        start(p, ANIM_COMPARE, 1);
        task->next_substate(task);
        return;
    case 12:
        if (!done(p, ANIM_COMPARE)) return;
        write_rows(p);
        rest(p);
        return;
    case 15:
        if (!done(p, ANIM_COMPARE)) return;
        start(p, ANIM_ABOUT, 1);
        task->next_substate(task);
        return;
    case 16:
        if (!done(p, ANIM_ABOUT)) return;
        write_about(p);
        rest(p);
        return;
    case 50: close_all(p); return;
    case 51:
        if (all_done(p)) task->set_state(task, TASK_STATE_END);
        return;
    default:
        start(p, ANIM_MAIN, 1);
        if (p->equipment) start(p, ANIM_TAB, 1);
        task->set_substate(task, 1);
        return;
    }
}

void draw(item_info_record* p) {
    int32_t l = p->layout;
    int32_t value = p->anims[ANIM_MAIN].value;
    // The icon is not scaled with the frame, so it is drawn only once the main frame is fully
    // open.
    if (value >= WINDOW_ANIM_OPEN) shop_icon_draw(&shop_sprite, SHOP_LAYER_KEY, p->item, 22, 115 + 42 * l, DEPTH);
    shop_frame_draw(FRAME_MAIN, 15, 108 + 42 * l, DEPTH, value, 320, 129 + 40 * l);
    int32_t about = p->anims[ANIM_ABOUT].value;
    if (about > 0)
        shop_frame_draw_scaled(FRAME_ABOUT, 0, 156 + 40 * l, DEPTH, WINDOW_ANIM_OPEN,
                               about < WINDOW_ANIM_OPEN ? about : WINDOW_ANIM_OPEN, 160, 174 + 40 * l);
    window_frame_draw_opening(&shop_sprite, SHOP_LAYER_KEY, TAB_DEPTH, {TAB_X, TAB_Y, TAB_W, TAB_H},
                              p->anims[ANIM_TAB].value, TAB_X);
    // Like the description frame it takes the place of, the comparison page opens vertically.
    int32_t compare = p->anims[ANIM_COMPARE].value;
    if (compare <= 0) return;
    const int32_t scale = compare < WINDOW_ANIM_OPEN ? compare : WINDOW_ANIM_OPEN;
    window_frame_draw(&shop_sprite, SHOP_LAYER_KEY, DEPTH,
                      screen_box_scaled({0, COMPARE_Y, WINDOW_FRAME_SPAN, COMPARE_H}, DRAW_SCALE_ONE, scale, 0,
                                        COMPARE_PIVOT_Y));
}

} // namespace

// Creates the panel's task. The page and the member count are not given a starting value here, so
// the code relies on the new record being zeroed.
task_object* item_info_new(int32_t layout, int32_t item) {
    auto* p = (item_info_record*)task_create(item_info_task, (int32_t)sizeof(item_info_record),
                                             ITEM_INFO_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->layout = layout;
    p->item = item;
    p->quantity = 1;
    p->steady = 1;
    for (int32_t slot = 0; slot < ITEM_INFO_MEMBERS; slot++)
        if (gamestate_data.funcs.gamestate_party_member(slot) >= 0) p->member_count++;
    const records_item_record* r = records_funcs.records_item(item);
    // Settled once from the first item; item_info_set does not work it out again. It decides
    // whether the tab opens at all.
    p->equipment = layout == ITEM_INFO_BUY && r && r->kind >= 3 && r->kind <= 5;
    return &p->task;
}

void item_info_task(task_object* task, void*) {
    item_info_record* p = as_info(task);
    switch (task->state) {
    case 0: build(p); return;
    case 1:
        if (p->layout == ITEM_INFO_BUY) step_buy(p);
        else step_sell(p);
        draw(p);
        return;
    default: return;
    }
}

void item_info_set(task_object* panel, int32_t item, int32_t quantity) {
    item_info_record* p = as_info(panel);
    p->item = item;
    p->quantity = quantity;
    // While steady is 0 a frame may be folding, or the panel stands in the comparison reached by
    // item_info_advance, so only the fields are stored and no window is touched.
    if (!p->steady) return;
    write_texts(p);
    if (p->page == 0) write_about(p);
    else write_rows(p);
}

void item_info_close(task_object* panel) {
    // A request in any other sub-state is dropped, so a caller in the comparison has to advance
    // back and let the panel come to rest first.
    if (panel->substate == ITEM_INFO_RESTING) panel->set_substate(panel, 50);
}

void item_info_toggle_page(task_object* panel) {
    item_info_record* p = as_info(panel);
    const records_item_record* r = records_funcs.records_item(p->item);
    // Items outside kinds 3 to 5 have no comparison page, so the call does nothing for them, not
    // even the sound.
    if (!r || r->kind < 3 || r->kind > 5) return;
    sound_module.sound_play(SHOP_SOUND_LIST_MOVE);
    p->steady = 0;
    // Flipped before sub-state 10 runs, since that step reads the page as its target.
    p->page ^= 1;
    panel->set_substate(panel, 10);
}

void item_info_refresh_member(task_object* panel, int32_t slot) {
    item_info_record* p = as_info(panel);
    // The counts are rewritten too, because putting an item on can change the equipped and bag
    // numbers as well as the slot's row.
    write_texts(p);
    if (slot >= 0 && slot < p->member_count) write_member(p, slot);
}

void item_info_advance(task_object* panel) {
    if (panel->substate == ITEM_INFO_RESTING || panel->substate == ITEM_INFO_COMPARING) panel->next_substate(panel);
}

// Works on the creature's real equipment, because the totals are computed from the game state. The
// order matters: save the slots, take the before totals, choose the slot, put the item on, take
// the after totals, restore.
bool item_info_compare(int32_t creature, int32_t item, item_info_member* out) {
    if (!stitshop_screen_funcs.item_usable_by(creature, item)) return false;
    int16_t* equipped = gamestate_data.creatures[creature].vexling.equipped;
    int16_t saved[ITEM_EQUIP_SLOTS];
    memcpy(saved, equipped, sizeof saved);
    item_compare_totals(creature, out->before);
    out->slot = stitshop_screen_funcs.item_equip_slot(creature, item);
    // The last argument is 0 so that the trial leaves the bag and equipped counts alone; restoring
    // the slots below is then enough to undo it.
    stitshop_screen_funcs.item_equip(creature, out->slot, item, 0);
    item_compare_totals(creature, out->after);
    // All six slots are restored, not just the chosen one, since putting on a two-handed item or a
    // charm can empty another slot.
    memcpy(equipped, saved, sizeof saved);
    const records_item_record* r = records_funcs.records_item(item);
    const uint8_t* d = item_data(item);
    out->compared_count = item_compared_stats(out->slot, r ? r->type : 0, d ? d[ITEM_BYTE_BONUS] : 0, out->compared);
    // Has to follow the compared stats, which it leaves out so that no stat is shown twice in a
    // block.
    out->further_count = item_further_stats(out->compared, out->compared_count, out->before, out->after, out->further);
    return true;
}
