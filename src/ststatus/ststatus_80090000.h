// The party order page: the party rows, a first and a second choice, and the exchange of the
// two chosen members' places with its slide. And the rules of the choice cursors.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/ststatus/ststatus_80085000.h"

enum : int32_t {
    STATUS_ORDER_PLACE_HINT = 0,
    STATUS_ORDER_PLACE_ROWS = 1, // to 33
    STATUS_ORDER_PLACE_MESSAGE = 34,
    STATUS_ORDER_PLACES = 35,
    STATUS_ORDER_ANIM_MESSAGE = 3,
    STATUS_ORDER_ANIM_HINT = 4,
    STATUS_ORDER_ANIMS = 5,
    STATUS_ORDER_SLIDE_FRAMES = 8,
    STATUS_ORDER_FIRST = 10,  // sub-states: the first choice
    STATUS_ORDER_ALONE = 11,  // one member: only cancel
    STATUS_ORDER_SECOND = 20,
    STATUS_ORDER_SLIDING = 30,
    STATUS_ORDER_CLOSING = 50,
};

struct status_order_page {
    task_object task;
    int32_t layer_key;
    int32_t ot_slot;
    status_rows rows;
    int32_t cursor;
    int32_t first, second;
    int32_t show_cursors;
    window_anim anims[STATUS_ORDER_ANIMS]; // rows 0 to 2, the message panel, the hint panel
    slide_record slide;                    // the exchange: 0 to 4096
    int32_t rows_to_close;
};
static_assert(offsetof(status_order_page, layer_key) == sizeof(task_object));

// The first cursor moved by one (dir -1 or 1) over count members, wrapping.
int32_t status_order_move(int32_t cursor, int32_t dir, int32_t count);
// The second cursor moved by one over count members, skipping first and wrapping; from first
// itself it gives the place after it, which is where the second cursor starts.
int32_t status_order_move_second(int32_t cursor, int32_t first, int32_t dir, int32_t count);
// Exchanges the creatures of two party slots.
void status_party_exchange(int32_t a, int32_t b);

task_object* status_order_page_new(int32_t layer_key);
void status_order_page_task(task_object* task, void* work);
