// The card album's page view: its picture upload, its slots and cards, its coming in and going.
#include "src/stcrdabm/stcrdabm_8008304C.h"

#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/stcrdabm/stcrdabm_80083BFC.h"
#include "src/stcrdabm/stcrdabm_80084BC8.h"

namespace {

// Shows one album page at a time and runs the change to the next. The view's task adds the slot
// frames one after another, uploads the page's pictures, flashes the frames and then rests in the
// ready state, where it keeps drawing the cards. card_album_view_show starts this again for
// another page and keeps the old first id, so the old cards can stay until the new pictures are
// in. card_album_view_close makes the ready state take the cards away one by one until the task
// ends. The card calls work on a current card, which upload and drawing borrow and hand back.
enum : int32_t {
    DEPTH_CARDS = 6,
    DEPTH_SLOTS = 5,
    PICTURE_X = 320,
    PICTURE_Y = 256,
    PALETTE_X = 768,
    PALETTE_Y = 256,
    SLOT_X = 35,
    SLOT_Y = 50,
    SLOT_STEP_X = 42,
    SLOT_STEP_Y = 54,
    STEP_TIME = 1, // clock units a slot frame, a flash step or a card going waits
    FLASH_LAST = 10,
};

// The frames of the album's sheet the view draws.
enum : int32_t { FRAME_SLOT = 6, FRAME_NO_NUMBERS = 29 };

enum : uint32_t { SOUND_CARDS = 0x4001C };

// Slots run along a row and then down: in column 2, x is 35 + 42 * 2 = 119, and in row 1, y is 50
// + 54 = 104.
int32_t slot_x(int32_t k) { return SLOT_X + SLOT_STEP_X * (k % CARD_ALBUM_COLUMNS); }
int32_t slot_y(int32_t k) { return SLOT_Y + SLOT_STEP_Y * (k / CARD_ALBUM_COLUMNS); }

// The setters take no card and work on the current one, so card_init has to come first. Upload and
// drawing both use this function, which gives slot k the same picture and palette place in both.
void card_in_cell(card_object* card, int32_t k) {
    card_init(card);
    card_set_image_base(PICTURE_X, PICTURE_Y);
    card_set_palette_base(PALETTE_X, PALETTE_Y);
    card_set_slot(k % CARD_ALBUM_COLUMNS, k / CARD_ALBUM_COLUMNS);
}

// The buffer holds two digits, so value must not need more than two.
void draw_number(int32_t value, int32_t tens_x, int32_t y, int32_t depth) {
    card_digit digits[2];
    for (int32_t k = 0, n = card_number_digits(value, tens_x, digits); k < n; k++)
        card_album_sheet_draw(digits[k].frame, digits[k].x, y, depth);
}

int32_t now() { return gfx_module.gfx_clock(); }

} // namespace

void card_album_view_upload(card_album_view* view) {
    card_object* previous = card_module;
    card_object card;
    for (int32_t k = 0; k < CARD_ALBUM_SLOTS; k++) {
        int32_t id = view->first_id + k;
        // Ids rise with k, so the first one past the last card ends a page that is not full.
        if (id > CARD_INFO_LAST_CARD) break;
        card_in_cell(&card, k);
        card_select_picture(id);
        card_upload_picture();
    }
    // The card used here is a local, so the caller's card has to be current again before it goes
    // out of scope.
    card_make_current(previous);
}

void card_album_view_show(card_album_view* view, int32_t first_id) {
    view->previous_first_id = view->first_id;
    view->first_id = first_id;
    view->slot_count = 0;
    view->flash_step = 0;
    view->task.set_state(&view->task, CARD_ALBUM_VIEW_COMING_IN);
}

// Substate 1 means closing in the ready state, where card_album_view_hide_step reads it; while a
// page comes in, the same number is the wait between two slot frames.
void card_album_view_close(card_album_view* view) { view->task.set_substate(&view->task, 1); }

void card_album_view_cards(card_album_view* view, int32_t first_id) {
    card_object* previous = card_module;
    card_object card;
    for (int32_t k = 0; k < view->shown_count; k++) {
        int32_t id = first_id + k;
        if (id > CARD_INFO_LAST_CARD) break;
        int32_t x = slot_x(k), y = slot_y(k);
        if (!card_album_shows(id)) {
            card_album_sheet_draw(FRAME_SLOT, x, y, view->depth);
            continue;
        }
        // Each page is uploaded over the last one in the same cells, so first_id must belong to
        // the page whose pictures are there now.
        card_in_cell(&card, k);
        card_select_picture(id);
        card_bind_layer(view->layer_key, view->depth);
        card_draw(x + 4, y + 2);
        // A card without card data shows its picture place and nothing more.
        if (!card.picture) continue;
        if (card_picture_class() != 0) {
            card_album_sheet_draw(FRAME_NO_NUMBERS, x + 4, y + 33, view->depth);
        } else {
            draw_number(card.picture[1], x + 4, y + 33, view->depth);
            draw_number(card.picture[2], x + 23, y + 33, view->depth);
        }
        // Byte 0 counts from 1 and the sheet's frames from 0: value 1 draws frame 0.
        card_album_sheet_draw(card.picture[0] - 1, x, y, view->depth);
    }
    card_make_current(previous);
}

void card_album_view_slots(card_album_view* view) {
    for (int32_t k = 0; k < view->slot_count; k++) {
        int32_t id = view->first_id + k;
        // A slot whose card exists but is not shown by the album keeps palette row 0; the others
        // take the flash step as their row.
        int32_t flashing = id > CARD_INFO_LAST_CARD || card_album_shows(id);
        card_album_sheet_draw(FRAME_SLOT, slot_x(k), slot_y(k), DEPTH_SLOTS, flashing ? view->flash_step : 0);
    }
}

int32_t card_album_view_any(card_album_view* view) {
    for (int32_t k = 0; k < CARD_ALBUM_SLOTS; k++)
        if (card_album_shows(view->first_id + k)) return 1;
    return 0;
}

// Substate 1 removes the last card and substate 2 waits, so twelve cards go in twelve rounds. With
// no card left the task ends. In substate 0, an open page, nothing happens.
void card_album_view_hide_step(card_album_view* view) {
    task_object* task = &view->task;
    if (task->substate == 1) {
        if (view->shown_count == 0) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        view->shown_count--;
        task->set_substate(task, 2);
        task->counter = now();
    } else if (task->substate == 2) {
        if (now() - task->counter > STEP_TIME) task->set_substate(task, 1);
    }
}

void card_album_view_task(task_object* task, void*) {
    auto* view = (card_album_view*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        view->slot_count = 0;
        view->flash_step = 0;
        view->first_id = 1;
        view->previous_first_id = 1;
        task->set_state(task, CARD_ALBUM_VIEW_COMING_IN);
        break;
    case CARD_ALBUM_VIEW_COMING_IN:
        switch (task->substate) {
        case 0:
            view->slot_count++;
            // The twelfth frame goes straight on to the upload: 11 > 11 fails and waits once more,
            // 12 > 11 does not.
            if (view->slot_count > CARD_ALBUM_SLOTS - 1) {
                view->slot_count = CARD_ALBUM_SLOTS;
                task->set_substate(task, 2);
            } else {
                task->set_substate(task, 1);
                task->counter = now();
            }
            break;
        case 1:
            if (now() - task->counter > STEP_TIME) task->set_substate(task, 0);
            break;
        case 2:
            card_album_view_upload(view);
            view->shown_count = CARD_ALBUM_SLOTS;
            view->flash_clock = now();
            task->set_substate(task, 3);
            if (card_album_view_any(view)) sound_module.sound_play(SOUND_CARDS);
            break;
        case 3:
            if (now() - view->flash_clock > STEP_TIME) {
                view->flash_clock = now();
                view->flash_step++;
                // Steps 0 to 10 flash; reaching 11 ends the coming in.
                if (view->flash_step > FLASH_LAST) task->set_state(task, CARD_ALBUM_VIEW_READY);
            }
            break;
        default: break;
        }
        // Drawn after the steps above, so a frame added in this run shows at once, and the run
        // that turns ready still draws both slots and cards.
        card_album_view_slots(view);
        // The new page's cards once their pictures are uploaded, until then the previous page's.
        card_album_view_cards(view, task->state != CARD_ALBUM_VIEW_COMING_IN || task->substate == 3
                                        ? view->first_id
                                        : view->previous_first_id);
        break;
    case CARD_ALBUM_VIEW_READY:
        card_album_view_hide_step(view);
        card_album_view_cards(view, view->first_id);
        break;
    default: break;
    }
}

// The album keeps only the returned task and casts it back to the view, which holds because task
// is the first member.
task_object* card_album_view_new(card_album_record* album) {
    auto* view = (card_album_view*)task_create(card_album_view_task, (int32_t)sizeof(card_album_view), 0);
    view->album = album;
    view->layer_key = CARD_ALBUM_LAYER_KEY;
    view->depth = DEPTH_CARDS;
    view->card_album_view_show = card_album_view_show;
    view->card_album_view_close = card_album_view_close;
    return &view->task;
}
