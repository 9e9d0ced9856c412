// The deck list screen's card grid: the deck's cards dealt into the grid one per frame, each
// picture uploaded into its own cell of video memory, and the dealt cards drawn.
#include "src/stcrddek/stcrddek_800835D8.h"

#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/screens/card_info.h"
#include "src/stcrddek/stcrddek_80088B34.h"
#include "src/stcrddek/stcrddek_8008397C.h"

namespace {

enum : int32_t {
    GRID_DEPTH = 5,
    PICTURE_X = 320,
    PICTURE_Y = 256,
    PALETTE_X = 768,
    PALETTE_Y = 256,
    FRAME_KIND = 82, // plus the card's kind
};

// A card object on the grid's picture and palette cells, with card i's cell and record.
// Changed from the console, which selected a record for any saved entry (card 1 for 0 and
// below): an entry that is not a card number (a damaged save) selects none, and its cell stays
// empty.
void card_in_cell(card_object* card, const deck_card_record* grid, int32_t i) {
    card_init(card);
    card_set_image_base(PICTURE_X, PICTURE_Y);
    card_set_palette_base(PALETTE_X, PALETTE_Y);
    card_set_slot(i % DECK_LIST_GRID_COLUMNS, i / DECK_LIST_GRID_COLUMNS);
    int16_t number = gamestate_data.decks[grid->list->deck].cards[i];
    if (card_is_number(number)) card_select_picture(number);
}

void deck_card_upload(deck_card_record* grid) {
    card_object* previous = card_module;
    card_object card;
    card_in_cell(&card, grid, grid->count - 1);
    card_upload_picture();
    card_make_current(previous);
}

} // namespace

void deck_card_draw(deck_card_record* grid) {
    card_object* previous = card_module;
    card_object card;
    for (int32_t i = 0; i < grid->count; i++) {
        card_in_cell(&card, grid, i);
        if (!card.picture) continue;
        int32_t x = DECK_LIST_GRID_X + DECK_LIST_GRID_STEP * (i % DECK_LIST_GRID_COLUMNS);
        int32_t y = DECK_LIST_GRID_Y + DECK_LIST_GRID_STEP * (i / DECK_LIST_GRID_COLUMNS);
        deck_edit_sheet_draw(FRAME_KIND + card.picture[0], x, y, grid->depth);
        card_bind_layer(grid->layer_key, grid->depth);
        card_draw(x, y);
    }
    card_make_current(previous);
}

void deck_card_advance(deck_card_record* grid) {
    task_object* task = &grid->task;
    grid->count++;
    if (grid->count > (int32_t)GAMESTATE_DECK_CARDS) {
        grid->count = (int32_t)GAMESTATE_DECK_CARDS;
        task->next_state(task);
        return;
    }
    deck_card_upload(grid);
}

void deck_card_task(task_object* task, void*) {
    auto* grid = (deck_card_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        grid->count = 0;
        break;
    case 1:
        deck_card_advance(grid);
        deck_card_draw(grid);
        break;
    case DECK_CARD_STATE_DEALT: deck_card_draw(grid); break;
    default: break;
    }
}

task_object* deck_card_new(deck_list_record* list) {
    auto* grid = (deck_card_record*)task_create(deck_card_task, (int32_t)sizeof(deck_card_record), 0);
    grid->list = list;
    grid->layer_key = DECK_EDIT_LAYER_KEY;
    grid->depth = GRID_DEPTH;
    return &grid->task;
}
