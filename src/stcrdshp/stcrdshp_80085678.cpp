// The card shop's card view: dealing six card backs, turning them into the cards' pictures,
// drawing the cards with their marks, and taking them away.
#include "src/stcrdshp/stcrdshp_80085678.h"

#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "src/stcrdshp/card_shop_windows.h"

namespace {

// Runs the row of six cards as a task with two working states. Showing new cards starts the
// dealing state, which lays one back at a time over the old row, uploads the new pictures once all
// six places are covered, then steps the backs' palette row while the new cards are drawn. The
// steady state draws the cards until hiding is asked for, then drops them from the end of the row
// and ends the task. The current and previous card arrays, with the shown and revealed counts,
// decide what a call draws.
enum : int32_t {
    DEPTH = 5,
    PICTURE_X = 320,
    PICTURE_Y = 256,
    PALETTE_X = 768,
    PALETTE_Y = 256,
    BLINK_STEADY = 10,
    CELL_STEP_X = 42,
    CELL_STEP_Y = 54,
    FRAME_BACK = 6,
    FRAME_CLASS_MARK = 29,
    SUB_DEAL = 0,
    SUB_DEAL_WAIT = 1,
    SUB_UPLOAD = 2,
    SUB_TURN = 3,
    SUB_HIDING = 1, // of the steady state
};

// A card object on the view's picture and palette places, card i's picture slot selected.
void card_in_slot(card_object* card, int32_t i, int32_t number) {
    // The card calls below name no object and work on the current one, so a caller keeps
    // card_module beforehand and makes it current again afterwards.
    card_init(card);
    card_set_image_base(PICTURE_X, PICTURE_Y);
    card_set_palette_base(PALETTE_X, PALETTE_Y);
    card_set_slot(0, i);
    card_select_picture(number);
}

// Whether the clock has advanced by more than n since the mark; the mark moves on when it has.
bool clock_passed(int32_t* mark, int32_t n) {
    int32_t now = gfx_module.gfx_clock();
    // More than n, so a wait of 1 passes once the clock has moved by 2. The mark takes the present
    // clock, so a late call counts once and is not caught up.
    if (now - *mark <= n) return false;
    *mark = now;
    return true;
}

void draw_number(int32_t value, int32_t tens_x, int32_t y, int32_t depth) {
    card_digit digits[2];
    for (int32_t k = 0, n = card_number_digits(value, tens_x, digits); k < n; k++)
        card_shop_sheet_draw(digits[k].frame, digits[k].x, y, depth);
}

} // namespace

void card_shop_view_upload(card_shop_view_record* v) {
    card_object* previous = card_module;
    card_object card;
    for (int32_t i = 0; i < CARD_VIEW_CARDS; i++) {
        // The list is taken as filled from the front: the first entry that is no card ends the
        // upload.
        if (!card_is_number(v->cards[i])) break;
        card_in_slot(&card, i, v->cards[i]);
        card_upload_picture();
    }
    card_make_current(previous);
}

void card_shop_view_show(task_object* task, const int16_t* cards) {
    auto* v = (card_shop_view_record*)task;
    for (int32_t i = 0; i < CARD_VIEW_CARDS; i++) {
        // The old row stays drawable under the backs until the new pictures replace it in the same
        // slots.
        v->previous[i] = v->cards[i];
        v->cards[i] = cards[i];
    }
    v->revealed = 0;
    v->blink = 0;
    task->set_state(task, CARD_VIEW_STATE_DEALING);
}

void card_shop_view_hide(task_object* task) {
    auto* v = (card_shop_view_record*)task;
    v->hide_mark = gfx_module.gfx_clock();
    task->set_substate(task, SUB_HIDING);
}

void card_shop_view_draw_cards(card_shop_view_record* v, const int16_t* cards) {
    card_object* previous = card_module;
    card_object card;
    for (int32_t i = 0; i < v->shown; i++) {
        if (!card_is_number(cards[i])) continue;
        card_in_slot(&card, i, cards[i]);
        if (!card.picture) continue;
        // Card 3 comes to x 39 + 42 * 3 = 165 and y 70; with at most six cards the row term stays
        // 0.
        int32_t x = 39 + CELL_STEP_X * (i % CARD_VIEW_CARDS);
        int32_t y = 70 + CELL_STEP_Y * (i / CARD_VIEW_CARDS);
        card_bind_layer(v->layer_key, v->depth);
        card_draw(x, y);
        // A card with a class gets one mark in the place where the others show their two numbers.
        if (card_picture_class() != 0) {
            card_shop_sheet_draw(FRAME_CLASS_MARK, x, y + 31, v->depth - 1);
        } else {
            draw_number(card.picture[1], x, y + 31, v->depth - 1);
            draw_number(card.picture[2], x + 19, y + 31, v->depth - 1);
        }
        card_shop_sheet_draw(card.picture[0] - 1, x - 4, y - 2, v->depth - 1);
    }
    card_make_current(previous);
}

void card_shop_view_draw_backs(card_shop_view_record* v) {
    for (int32_t i = 0; i < v->revealed; i++)
        card_shop_sheet_draw(FRAME_BACK, 35 + CELL_STEP_X * (i % CARD_VIEW_CARDS), 68 + CELL_STEP_Y * (i / CARD_VIEW_CARDS),
                             v->depth - 1, v->blink);
}

void stcrdshp_80085CD8(card_shop_view_record* v) {
    task_object* task = &v->task;
    // The && stops at the clock test, so the count drops by one only when the wait has passed.
    if (task->substate == SUB_HIDING && clock_passed(&v->hide_mark, 1) && --v->shown <= 0) {
        v->shown = 0;
        task->set_state(task, TASK_STATE_END);
        return;
    }
    card_shop_view_draw_cards(v, v->cards);
}

void card_shop_view_task(task_object* task, void*) {
    auto* v = (card_shop_view_record*)task;
    if (task->state == CARD_VIEW_STATE_DEALING) {
        switch (task->substate) {
        case SUB_DEAL:
            v->revealed++;
            sound_module.sound_play(CARD_VIEW_DEAL_SOUND);
            v->clock_mark = gfx_module.gfx_clock();
            task->set_substate(task, v->revealed >= CARD_VIEW_CARDS ? SUB_UPLOAD : SUB_DEAL_WAIT);
            break;
        case SUB_DEAL_WAIT:
            if (clock_passed(&v->clock_mark, 1)) task->set_substate(task, SUB_DEAL);
            break;
        case SUB_UPLOAD:
            card_shop_view_upload(v);
            v->shown = CARD_VIEW_CARDS;
            sound_module.sound_play(CARD_SHOP_SOUND_CONFIRM);
            v->clock_mark = gfx_module.gfx_clock();
            task->set_substate(task, SUB_TURN);
            break;
        default:
            if (clock_passed(&v->clock_mark, 1) && ++v->blink > BLINK_STEADY)
                task->set_state(task, CARD_VIEW_STATE_STEADY);
            break;
        }
        // The state is read again because the last turning step may have made it steady; that call
        // then goes on to the steady drawing, so no call leaves the row undrawn.
        if (task->state == CARD_VIEW_STATE_DEALING) {
            card_shop_view_draw_cards(v, task->substate < SUB_TURN ? v->previous : v->cards);
            card_shop_view_draw_backs(v);
            return;
        }
    }
    if (task->state == CARD_VIEW_STATE_STEADY) stcrdshp_80085CD8(v);
}

task_object* card_shop_view_new(const int16_t* cards) {
    auto* v = (card_shop_view_record*)task_create(card_shop_view_task, CARD_VIEW_BYTES, 0);
    v->layer_key = CARD_SHOP_LAYER_KEY;
    v->depth = DEPTH;
    v->card_shop_view_show = card_shop_view_show;
    v->card_shop_view_hide = card_shop_view_hide;
    card_shop_view_show(&v->task, cards);
    return &v->task;
}
