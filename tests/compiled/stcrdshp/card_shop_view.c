/* The card view: the six cards of a pack dealt onto the screen one after the other. Its
   routines lie where the shop's other code calls them. */
#include "shop.h"

enum { CARD_LAST = 314 };

PINNED_CODE(card_shop_view_upload) void card_shop_view_upload(struct card_shop_view* v) {
    struct tim_object tim;
    int32_t i;
    tim_init(&tim);
    tim_set_palette_pos(768, 256);
    tim_set_image_pos(320, 256);
    for (i = 0; i < 6 && v->cards[i] >= 1 && v->cards[i] <= CARD_LAST; i++)
        tim_upload_file(cdload_module.cdload_get_entry(2038 << 16 | v->cards[i]));
}

PINNED_CODE(card_shop_view_show) void card_shop_view_show(struct card_shop_view* v, const int16_t* cards) {
    int32_t i;
    for (i = 0; i < 6; i++) {
        v->previous[i] = v->cards[i];
        v->cards[i] = cards[i];
    }
    v->revealed = v->blink = 0;
    v->task.state = 2;
    v->task.substate = 0;
}

PINNED_CODE(card_shop_view_hide) void card_shop_view_hide(struct card_shop_view* v) { v->hiding = 1; }

PINNED_CODE(card_shop_view_draw_cards) void card_shop_view_draw_cards(struct card_shop_view* v, const int16_t* cards) {
    struct sprite_object sprite;
    int32_t i;
    sprite_init(&sprite);
    sprite_bind_layer(v->layer, v->depth);
    sprite_set_texture(320, 256);
    for (i = 0; i < v->shown; i++)
        if (cards[i] >= 1 && cards[i] <= CARD_LAST)
            sprite_draw(cdload_module.cdload_get_entry(1598 << 16), cards[i] % 64, 39 + 42 * (i % 6), 70 + 54 * (i / 6));
}

PINNED_CODE(card_shop_view_draw_backs) void card_shop_view_draw_backs(struct card_shop_view* v) {
    struct sprite_object sprite;
    int32_t i;
    sprite_init(&sprite);
    sprite_bind_layer(v->layer, v->depth);
    for (i = 0; i < v->revealed; i++) sprite_draw(cdload_module.cdload_get_entry(1598 << 16), 6, 35 + 42 * (i % 6), 68);
}

/* The view's state 1: once hidden, one card fewer every second clock unit, then the end. */
PINNED_CODE(card_shop_view_steady) void card_shop_view_steady(struct card_shop_view* v) {
    const int32_t clock = gfx_module.gfx_clock();
    if (!v->hiding || clock - v->hide_clock < 2) return;
    v->hide_clock = clock;
    if (v->shown-- == 0) v->task.set_state(&v->task, 3);
}

PINNED_CODE(card_shop_view_task) void card_shop_view_task(struct task_object* task, void* work) {
    struct card_shop_view* v = (struct card_shop_view*)task;
    const int32_t clock = gfx_module.gfx_clock();
    (void)work;
    if (task->state == 1) {
        card_shop_view_steady(v);
        card_shop_view_draw_cards(v, v->cards);
        return;
    }
    if (task->state != 2) return;
    switch (task->substate) {
    case 0:
        sound_module.sound_play(0x800460BD);
        task->set_substate(task, ++v->revealed == 6 ? 2 : 1);
        v->clock = clock;
        break;
    case 1:
        if (clock - v->clock > 1) task->set_substate(task, 0);
        break;
    case 2:
        card_shop_view_upload(v);
        v->shown = 6;
        sound_module.sound_play(0x4001C);
        task->set_substate(task, 3);
        break;
    default:
        if (clock - v->clock > 1) {
            v->clock = clock;
            if (++v->blink > 10) task->set_state(task, 1);
        }
        break;
    }
    card_shop_view_draw_backs(v);
    card_shop_view_draw_cards(v, task->substate < 3 ? v->previous : v->cards);
}

PINNED_CODE(card_shop_view_new) struct card_shop_view* card_shop_view_new(const int16_t* cards) {
    struct card_shop_view* v = (struct card_shop_view*)task_create(card_shop_view_task, 256, 0);
    v->layer = SHOP_LAYER;
    v->depth = 6;
    v->show = card_shop_view_show;
    v->hide = card_shop_view_hide;
    card_shop_view_show(v, cards);
    return v;
}
