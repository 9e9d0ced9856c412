// The card shop's card view: a row of six cards dealt face down one after the other, then
// turned to show their pictures with their values or class mark, and taken away one by one
// when hidden. The purchase shows its stock page in it and the pack list the cards received.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    CARD_VIEW_CARDS = 6,
    CARD_VIEW_STATE_STEADY = 1, // all six shown, waiting for the hide method
    CARD_VIEW_STATE_DEALING = 2,
    CARD_VIEW_BYTES = 256,
};
enum : uint32_t { CARD_VIEW_DEAL_SOUND = 0x800460BD };

struct card_shop_view_record {
    task_object task;
    int32_t layer_key;
    int32_t depth;
    int16_t cards[CARD_VIEW_CARDS];
    int16_t previous[CARD_VIEW_CARDS]; // drawn while the new ones are dealt
    int32_t revealed; // card backs dealt, 0 to 6
    int32_t shown;    // cards drawn, 0 to 6
    int32_t blink;    // the backs' palette row while turning, 0 to 10
    int32_t clock_mark;
    int32_t hide_mark; // clock of the last card taken away
    void (*card_shop_view_show)(task_object* view, const int16_t* cards);
    void (*card_shop_view_hide)(task_object* view);
};
static_assert(sizeof(card_shop_view_record) <= CARD_VIEW_BYTES);

void card_shop_view_upload(card_shop_view_record* view);
void card_shop_view_show(task_object* view, const int16_t* cards);
void card_shop_view_hide(task_object* view);
void card_shop_view_draw_cards(card_shop_view_record* view, const int16_t* cards);
void card_shop_view_draw_backs(card_shop_view_record* view);
// The steady state: the six cards drawn, and once hidden one taken away every two clock units
// until the view ends.
void stcrdshp_80085CD8(card_shop_view_record* view);
void card_shop_view_task(task_object* task, void* work);
task_object* card_shop_view_new(const int16_t* cards);
