/* The pack list: the card packs the player owns, eight to a page; a chosen pack is opened into
   six cards, one from each of its lists. Its routines lie where the shop's other code calls
   them. */
#include "shop.h"

#include "screen.h"

/* Lists the owned packs, lets the player browse them and opens the chosen one into cards.
   card_shop_list_new creates the task; its first state opens the windows and fills the list, and
   after that card_shop_list_step runs before card_shop_list_draw. The step's substates take the
   list through opening, browsing, drawing the cards and closing, after which it refills and starts
   again while packs remain. The cards drawn pass to a separate view through received. */
enum {
    PACK_CATEGORY = 1,
    PACK_CODE = 98,
    PAGE = 8,
    SOUND_CURSOR = 0x8004513E,
};

/* The position counts through the whole of packs, not within the page, so the pack under the
   cursor is packs[position] on every page. The browse index counts through received instead, and
   opened tells the closing substates whether a pack was opened since the list was last shown. */
struct card_shop_list {
    struct task_object task;
    struct task_object* shop;
    int32_t layer, depth, position, page, pages;
    int16_t received[6];
    int32_t browse, browsing, opened;
    int16_t packs[64];
    int32_t count;
    uint16_t owned[404];
    struct window_anim list, prompt, frame, card;
};

/* Slots 0 to 7 hold the page's names and 8 to 13 the other texts. Slot 29 holds the card view,
   which must not be read as a window. */
static struct message_window* window(struct card_shop_list* l, int32_t n) {
    return ((struct message_window**)l->task.work)[n];
}

PINNED_CODE(card_shop_list_text) void card_shop_list_text(struct card_shop_list* l) {
    struct task_object** places = l->task.work;
    int32_t i;
    for (i = 0; i < PAGE; i++)
        places[i] = &message_open(l->layer, 1, i % 2 ? 186 : 55, 57 + 14 * (i / 2))->task;
    places[8] = &message_open(l->layer, 1, 29, 57)->task;
    places[9] = &message_open(l->layer, 1, 143, 138)->task;
    places[10] = &message_open(l->layer, 1, 267, 138)->task;
    places[11] = &message_open(l->layer, 1, 289, 138)->task;
    places[12] = &message_open(l->layer, 1, 20, 194)->task;
    places[13] = &message_open(l->layer, 1, 20, 208)->task;
}

PINNED_CODE(card_shop_list_page) void card_shop_list_page(struct card_shop_list* l) {
    const uint8_t* names = cdload_module.cdload_get_entry((106 + records_language) << 16);
    int32_t i;
    for (i = 0; i < PAGE; i++) {
        /* With 11 packs, page 1 shows the first three windows, for packs 8 to 10, and hides the
           other five. */
        window(l, i)->visible = l->page * PAGE + i < l->count;
        if (window(l, i)->visible) message_show_entry(window(l, i), names, l->packs[l->page * PAGE + i]);
    }
}

PINNED_CODE(card_shop_list_info) void card_shop_list_info(struct card_shop_list* l) {
    const uint8_t* messages = cdload_module.cdload_get_entry((50 + records_language) << 16);
    message_show_entry(window(l, 9), cdload_module.cdload_get_entry((106 + records_language) << 16), l->packs[l->position]);
    message_show_entry(window(l, 10), messages, 8);
    message_show_entry(window(l, 12), messages, 15);
    message_show_entry(window(l, 13), messages, 4);
}

PINNED_CODE(card_shop_card_info) void card_shop_card_info(struct card_shop_list* l) {
    const int32_t card = l->received[l->browse];
    /* Without a mark for the card, window 9 keeps the text it had. */
    if (!gamestate_data.card_marks[card]) return;
    message_show_entry(window(l, 9), cdload_module.cdload_get_entry((22 + records_language) << 16), card);
}

PINNED_CODE(card_shop_list_draw) void card_shop_list_draw(struct card_shop_list* l) {
    const uint8_t* sheet = cdload_module.cdload_get_entry(1598 << 16);
    struct sprite_object sprite;
    int32_t i;
    sprite_init(&sprite);
    sprite_bind_layer(l->layer, l->depth);
    /* The row marks wait until the list's animation stands at 4096. They lie 15 to the left of the
       windows card_shop_list_text opens, at the same heights. */
    if (l->list.value == 4096)
        for (i = 0; i < PAGE && l->page * PAGE + i < l->count; i++) sprite_draw(sheet, 49, i % 2 ? 171 : 40, 57 + 14 * (i / 2));
    sprite_draw(sheet, 43, 0, 50);
    if (l->frame.value) sprite_draw(sheet, 42, 0, 189);
}

/* The owned items of category 1 that are card packs. */
PINNED_CODE(card_shop_list_fill) void card_shop_list_fill(struct card_shop_list* l) {
    const int32_t owned = records_funcs.records_list_owned(PACK_CATEGORY, l->owned);
    int32_t i;
    l->count = 0;
    for (i = 0; i < owned; i++)
        if (records_funcs.records_char_table(l->owned[i]) == PACK_CODE) l->packs[l->count++] = (int16_t)l->owned[i];
    /* The division rounds up: 9 packs give 16 / 8 = 2 pages, and none give 7 / 8 = 0. */
    l->pages = (uint32_t)(l->count + PAGE - 1) / PAGE;
}

static void browse(struct card_shop_list* l) {
    struct task_object* task = &l->task;
    const uint16_t pressed = pad_state.pad_pressed(0), moved = pressed | pad_state.pad_repeat(0), held = pad_state.pad_held(0);
    /* The last page may be short: with 11 packs, page 1 runs from 8 to 10. */
    const int32_t first = l->page * PAGE, last = first + PAGE - 1 < l->count - 1 ? first + PAGE - 1 : l->count - 1;
    int32_t page = l->page, position = l->position;
    if (screen_action(moved, ACTION_L1) && !screen_action(held, ACTION_R1) && page > 0) page--;
    else if (screen_action(moved, ACTION_R1) && !screen_action(held, ACTION_L1) && page < l->pages - 1) page++;
    if (page != l->page) {
        sound_module.sound_play(SOUND_CURSOR);
        l->page = page;
        l->position = page * PAGE;
        card_shop_list_page(l);
        return;
    }
    if (screen_action(moved, ACTION_UP)) position -= 2;
    else if (screen_action(moved, ACTION_DOWN)) position += 2;
    else if (screen_action(moved, ACTION_LEFT)) position--;
    else if (screen_action(moved, ACTION_RIGHT)) position++;
    /* Up and down step by 2 because the page has two columns, and a step out of the page is
       dropped. On a page from 8 to 10, right from 9 goes to 10 in the next row, while down from 9
       would be 11 and is refused. A refused step still lets Circle or Cross count in the same
       call. */
    if (position >= first && position <= last && position != l->position) {
        sound_module.sound_play(SOUND_CURSOR);
        l->position = position;
        card_shop_list_info(l);
    } else if (screen_action(pressed, ACTION_CIRCLE)) {
        sound_module.sound_play(0x8004503C);
        task->set_substate(task, 10);
    } else if (screen_action(pressed, ACTION_CROSS)) {
        sound_module.sound_play(0x800450BD);
        task->set_substate(task, 50);
    }
}

/* Opens the chosen pack: a card drawn from each of its six lists joins the collection, and the
   pack is used up. */
static void open_pack(struct card_shop_list* l) {
    const int32_t item = l->packs[l->position];
    /* An item that is not in the table is opened as the table's first pack; the search ends at an
       item of 0. */
    const struct card_shop_pack* pack = card_shop_packs.packs;
    const struct card_shop_pack* p;
    int32_t k;
    for (p = card_shop_packs.packs; p->item; p++)
        if (p->item == item) {
            pack = p;
            break;
        }
    for (k = 0; k < CARD_SHOP_PACK_CARDS; k++) {
        l->received[k] = pack->cards[k][pad_random.pad_random_next() % CARD_SHOP_PACK_LIST];
        gamestate_data.funcs.gamestate_add_point(l->received[k], 1);
    }
    gamestate_data.bag[item]--;
}

/* Substates 1 to 4 open the list and browse it, 10 to 13 close it and show the cards of an opened
   pack, and 50 onwards close what is left. The view is read once at the top, so one created in
   substate 11 is first seen by the next call. */
PINNED_CODE(card_shop_list_step) void card_shop_list_step(struct card_shop_list* l) {
    struct task_object* task = &l->task;
    struct task_object** places = task->work;
    struct card_shop_view* view = (struct card_shop_view*)places[29];
    switch (task->substate) {
    case 1:
        if (!window_anim_step(&l->list)) break;
        card_shop_list_page(l);
        window_anim_start(&l->prompt, 1);
        window_anim_start(&l->frame, 1);
        task->next_substate(task);
        break;
    case 2:
        /* The frame is not stepped until the prompt reports its end, since || skips its right side
           while the left is true. The prompt must therefore go on reporting its end in later
           calls. */
        if (!window_anim_step(&l->prompt) || !window_anim_step(&l->frame)) break;
        card_shop_list_info(l);
        task->set_substate(task, 4);
        break;
    case 4:
        browse(l);
        break;
    case 10:
        window_anim_start(&l->list, 0);
        window_anim_start(&l->prompt, 0);
        task->next_substate(task);
        break;
    case 11:
        if (!window_anim_step(&l->list) || !window_anim_step(&l->prompt)) break;
        /* A view left from an earlier pack is put into state 3 first, and the pack is opened only
           in a call that finds slot 29 empty. This break keeps a second pack from being used up in
           the meantime. */
        if (view) {
            view->task.set_state(&view->task, 3);
            break;
        }
        open_pack(l);
        places[29] = &card_shop_view_new(l->received)->task;
        l->browse = 0;
        l->opened = 1;
        window_anim_start(&l->card, 1);
        task->next_substate(task);
        break;
    case 12:
        /* The card's name waits for both the animation and the view's own state 1. */
        if (window_anim_step(&l->card) && view && view->task.state == 1) {
            card_shop_card_info(l);
            l->browsing = 1;
            task->next_substate(task);
        }
        break;
    case 13:
        if (screen_action(pad_state.pad_pressed(0), ACTION_CROSS)) {
            sound_module.sound_play(0x800450BD);
            l->browsing = 0;
            task->set_substate(task, 50);
        }
        break;
    case 50:
        window_anim_start(&l->frame, 0);
        /* After an opened pack the cards are put away and the list comes back; leaving straight
           from the list ends the task instead. */
        task->set_substate(task, l->opened ? 51 : 55);
        break;
    case 51:
        if (!window_anim_step(&l->frame)) break;
        window_anim_start(&l->card, 0);
        if (view) view->hide(view);
        task->next_substate(task);
        break;
    case 52:
        if (!window_anim_step(&l->card) && places[29]) break;
        l->opened = 0;
        /* The list is filled again because opening took a pack from the bag. If none are left, the
           task ends instead of showing an empty list. */
        card_shop_list_fill(l);
        task->set_substate(task, l->count ? 0 : 60);
        break;
    case 55:
    case 56:
        if (window_anim_step(&l->frame)) task->set_substate(task, 60);
        break;
    case 60:
        task->set_state(task, 3);
        break;
    default:
        window_anim_start(&l->list, 1);
        task->set_substate(task, 1);
        break;
    }
}

PINNED_CODE(card_shop_list_task) void card_shop_list_task(struct task_object* task, void* work) {
    struct card_shop_list* l = (struct card_shop_list*)task;
    (void)work;
    if (task->state == 0) {
        task->next_state(task);
        card_shop_list_text(l);
        l->list.frames = l->prompt.frames = l->frame.frames = l->card.frames = 10;
        card_shop_list_fill(l);
    } else if (task->state == 1) {
        card_shop_list_step(l);
        card_shop_list_draw(l);
    }
}

PINNED_CODE(card_shop_list_new) struct task_object* card_shop_list_new(struct task_object* shop) {
    /* The 30 slots reach up to 29, where card_shop_list_step keeps the card view. */
    struct card_shop_list* l = (struct card_shop_list*)task_create(card_shop_list_task, sizeof *l, 30 * 8);
    l->shop = shop;
    l->layer = SHOP_LAYER;
    l->depth = 6;
    return &l->task;
}
