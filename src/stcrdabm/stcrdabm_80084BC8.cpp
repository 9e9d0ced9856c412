// The card album's rules over the saved game's album marks: a page's cards, its slot flags,
// paging and the cursor.
#include "src/stcrdabm/stcrdabm_80084BC8.h"

#include "src/main/gamestate.h"
#include "src/screens/card_info.h"

// Maps the album's pages onto card numbers, 12 to a page from 1, and works out what the paging and
// cursor keys lead to; the results are returned for the caller to store. card_album_page_flags has
// to run again after a page change, because the cursor search reads slot flags that must belong to
// the page passed with them. Page 26 starts at 313, so just its first two slots can show a card.
int32_t card_album_first_id(int32_t page) { return CARD_ALBUM_SLOTS * page + 1; }

bool card_album_shows(int32_t number) {
    return card_is_number(number) && gamestate_data.card_marks[number] != 0;
}

void card_album_page_flags(card_album_record* album) {
    album->page_has_card = 0;
    int32_t first = card_album_first_id(album->page);
    for (int32_t k = 0; k < CARD_ALBUM_SLOTS; k++) {
        album->slot_flags[k] = card_album_shows(first + k) ? 1 : 0;
        if (album->slot_flags[k]) album->page_has_card = 1;
    }
}

int32_t card_album_turn_page(int32_t page, card_album_paging keys) {
    if (keys.previous && !keys.next_held) return page > 0 ? page - 1 : 0;
    if (keys.next && !keys.previous_held) return page < CARD_ALBUM_PAGES - 1 ? page + 1 : CARD_ALBUM_PAGES - 1;
    return page;
}

int32_t card_album_move_cursor(int32_t page, int32_t cursor, const int32_t (&slot_flags)[CARD_ALBUM_SLOTS],
                               card_album_cursor_keys keys) {
    int32_t to = cursor;
    if (keys.up) {
        if (to >= CARD_ALBUM_COLUMNS) to -= CARD_ALBUM_COLUMNS;
    } else if (keys.down) {
        if (to < CARD_ALBUM_COLUMNS) to += CARD_ALBUM_COLUMNS;
    }
    // Left and right run on from one row to the other: right from slot 5 goes to slot 6.
    if (keys.left) {
        if (to > 0) to--;
    } else if (keys.right) {
        if (to < CARD_ALBUM_SLOTS - 1) to++;
    }
    int32_t last = CARD_INFO_LAST_CARD - 1 - CARD_ALBUM_SLOTS * page; // the slot of card 314
    // On page 26 last is 1, so down from slot 0 aims at 6 and is cut to 1.
    if (to > last) to = last;
    if (to == cursor) return cursor;
    if (to < cursor) {
        for (int32_t k = to; k >= 0; k--)
            if (slot_flags[k]) return k;
    } else {
        for (int32_t k = to; k < CARD_ALBUM_SLOTS; k++)
            if (slot_flags[k]) return k;
    }
    return cursor;
}
