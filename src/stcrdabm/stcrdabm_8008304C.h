// The card album's page view: the twelve slots of a page, whose empty frames come in one by one
// and flash before the page's card pictures show, each card with its kind frame and numbers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

struct card_album_record;
struct card_album_view;

// The view's state once the page has come in.
enum : int32_t { CARD_ALBUM_VIEW_READY = 1, CARD_ALBUM_VIEW_COMING_IN = 2 };

struct card_album_view {
    task_object task;
    card_album_record* album;
    int32_t layer_key;
    int32_t depth; // of the cards; the slot frames one above
    int32_t first_id; // of the page shown
    int32_t previous_first_id;
    int32_t shown_count; // slots whose cards are drawn, 0 to 12
    int32_t slot_count;  // empty slot frames drawn while a page comes in, 0 to 12
    int32_t flash_clock;
    int32_t flash_step; // 0 to 11
    void (*card_album_view_show)(card_album_view* view, int32_t first_id);
    void (*card_album_view_close)(card_album_view* view);
};
static_assert(offsetof(card_album_view, album) == sizeof(task_object));
static_assert(offsetof(card_album_view, flash_step) - offsetof(card_album_view, layer_key) == 28);

void card_album_view_upload(card_album_view* view);
void card_album_view_show(card_album_view* view, int32_t first_id);
void card_album_view_close(card_album_view* view);
// Draws the shown cards of the page that starts at first_id.
void card_album_view_cards(card_album_view* view, int32_t first_id);
void card_album_view_slots(card_album_view* view);
// Whether the view's page holds a card the album shows.
int32_t card_album_view_any(card_album_view* view);
void card_album_view_hide_step(card_album_view* view);
void card_album_view_task(task_object* task, void* work);
task_object* card_album_view_new(card_album_record* album);
