/* The card shop's pack list, its card view and the card packs. */
#ifndef SHOP_H
#define SHOP_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum { CARD_SHOP_PACKS = 35, CARD_SHOP_PACK_CARDS = 6, CARD_SHOP_PACK_LIST = 16, SHOP_LAYER = 4096 };

/* A pack item and its six lists of candidate cards (a card listed as often as its weight). */
struct card_shop_pack {
    int16_t item;
    int16_t cards[CARD_SHOP_PACK_CARDS][CARD_SHOP_PACK_LIST];
};
/* The packs, then the item 0 that ends them. */
struct card_shop_pack_table {
    struct card_shop_pack packs[CARD_SHOP_PACKS];
    int16_t end_item;
};
extern const struct card_shop_pack_table card_shop_packs;

struct card_shop_view {
    struct task_object task;
    int32_t layer, depth;
    int16_t cards[6], previous[6];
    int32_t revealed, shown, blink, clock, hide_clock, hiding;
    void (*show)(struct card_shop_view* v, const int16_t* cards);
    void (*hide)(struct card_shop_view* v);
};

struct card_shop_view* card_shop_view_new(const int16_t* cards);
struct task_object* card_shop_list_new(struct task_object* shop);

#endif
