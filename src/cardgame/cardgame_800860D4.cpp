// The row popups and the card detail of the card choosers: the popups open in three groups
// beside a row of cards, and show the category, cost, number, numbers and icon of the card
// under the cursor.
#include "src/cardgame/cardgame_800860D4.h"

#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace {

enum : int32_t {
    SCREEN_POSITIONS = 2,
    LAYOUT_ROWS = 3,
    LAYOUT_PAIRS = 4,
    // Both waits are tested with a strict greater-than, so the second group opens once the counter
    // reaches 5 and the third once it reaches 9.
    GROUP_1_AFTER = 4,
    GROUP_2_AFTER = 8,
    GROUPS = 3,
    MESSAGE_Y = 66,
    COUNT_VALUE = 36,
    COUNT_Y = 20,
    LIST_MARKING = 154, // the card list whose count popup opens with the others
    NUMBERS_SHOWN = 500, // popup 4's value that shows the card's two numbers (flag 1) or nothing
    CARD_DATA_ICON = 6,
    ICONS = 6,
    HIGHLIGHT_BLINK = 1,
};
enum : int32_t { STYLE_MESSAGE = 0, STYLE_BOX = 1, STYLE_VALUES = 2, STYLE_COST = 3, STYLE_COUNT = 4 };

// (x, y) pairs by screen position setting, row and pair.
GAME_DATA(cardgame) int16_t card_popup_layout[SCREEN_POSITIONS][LAYOUT_ROWS][LAYOUT_PAIRS][2] = {
    {{{130, 212}, {130, 103}, {130, 191}, {253, 191}},
     {{130, 29}, {130, 97}, {130, 8}, {253, 8}},
     {{130, 165}, {134, 49}, {130, 144}, {253, 144}}},
    {{{130, 224}, {130, 115}, {130, 203}, {253, 203}},
     {{130, 17}, {130, 85}, {130, -4}, {253, -4}},
     {{130, 165}, {134, 49}, {130, 144}, {253, 144}}},
};
// Popup 3's icon by the seventh data byte of the card (0 to 5; above 5 none).
GAME_DATA(cardgame) uint8_t card_detail_icons[ICONS] = {0, 37, 38, 39, 40, 41};

// Takes the zero-based card index, not the displayed number that is one higher. A card found in
// the table shows its card number in popup 4 instead of its two numbers.
bool growing(int32_t index) {
    for (int16_t g : card_growing_cards)
        if (g == index) return true;
    return false;
}

void show_pair(card_screen* screen, int32_t popup, int32_t style, int32_t row, int32_t pair) {
    // Any nonzero position setting selects layout 1, so the table lookup below stays in range
    // whatever the setting holds.
    int32_t pos = main_screen_pos ? 1 : 0;
    screen->card_screen_show_popup(screen, popup, style, 0, cardgame_80086090(pos, row, pair, 0),
                                   cardgame_80086090(pos, row, pair, 1));
}

} // namespace


int32_t cardgame_80086090(int32_t screen_pos, int32_t row, int32_t pair, int32_t e) {
    // An index out of range gives coordinate 0 instead of reading past the table.
    if (screen_pos < 0 || screen_pos >= SCREEN_POSITIONS || row < 0 || row >= LAYOUT_ROWS || pair < 0 ||
        pair >= LAYOUT_PAIRS || e < 0 || e > 1)
        return 0;
    return card_popup_layout[screen_pos][row][pair][e];
}

int32_t cardgame_800860D4(card_battle_state* state, card_screen* screen, int32_t row, int32_t message, int32_t counter,
                          int32_t group) {
    // The three tests run in ascending order and each moves group on, so one call can open several
    // groups: group 0 with counter 9 passes all three and returns 3. The caller must hand the
    // returned value back on its next call, or the same popups are opened again.
    if (group == 0 && counter > 0) {
        show_pair(screen, CARD_POPUP_NUMBER, STYLE_BOX, row, 0);
        show_pair(screen, CARD_POPUP_VALUES, STYLE_VALUES, row, 1);
        if (message != 0) screen->card_screen_show_popup(screen, CARD_POPUP_MESSAGE, STYLE_MESSAGE, message, 0, MESSAGE_Y);
        if (state->current_action == LIST_MARKING)
            screen->card_screen_show_popup(screen, CARD_POPUP_COUNT, STYLE_COUNT, COUNT_VALUE, 0, COUNT_Y);
        group = 1;
    }
    if (group == 1 && counter > GROUP_1_AFTER) {
        show_pair(screen, CARD_POPUP_ICON, STYLE_BOX, row, 2);
        group = 2;
    }
    if (group == 2 && counter > GROUP_2_AFTER) {
        show_pair(screen, CARD_POPUP_COST, STYLE_COST, row, 3);
        group = GROUPS;
    }
    return group;
}

void cardgame_80086A18(card_screen* screen) {
    // Relies on the popup numbers 1 to 4 being consecutive. The message and count popups keep
    // their values.
    for (int32_t p = CARD_POPUP_COST; p <= CARD_POPUP_VALUES; p++) screen->popups[p].value = 0;
    screen->popups[CARD_POPUP_COST].flag = 0;
}

void cardgame_80086A30(card_battle_state* state, card_screen* screen, int32_t offset) {
    // Clearing first means that a cursor outside the sprites, or a card that sets only some
    // popups, leaves blanks and not the previous card's detail.
    cardgame_80086A18(screen);
    int32_t place = offset + state->work.cursor;
    if (place < 0 || place >= CARD_SCREEN_CARDS) return;
    const card_sprite& c = screen->cards[place];
    card_popup* popups = screen->popups;
    if (c.numbered) {
        // Packs two numbers into one value, with face_frame above the low four bits: frame 2 with
        // value5 3 gives 2 * 16 + 3 = 35.
        popups[CARD_POPUP_COST].value = c.face_frame * 16 + c.value5;
        popups[CARD_POPUP_COST].flag = 1;
    }
    // For this face the number and icon stay at the cleared 0 and popup 4 shows nothing, but a
    // numbered card keeps the cost written just above.
    if (c.face == CARD_FACE_THIRD) {
        popups[CARD_POPUP_VALUES].value = NUMBERS_SHOWN;
        popups[CARD_POPUP_VALUES].flag = 0;
        return;
    }
    int32_t index = card_slot_index(state, c.picture_slot);
    // The index counts from 0 and the display from 1, which keeps 0 free to mean that no card is
    // shown.
    popups[CARD_POPUP_NUMBER].value = index + 1;
    card_popup& values = popups[CARD_POPUP_VALUES];
    if (c.numbered && !growing(index)) {
        values.value = NUMBERS_SHOWN;
        values.flag = 1;
        values.numbers[0] = c.left_number;
        values.numbers[1] = c.right_number;
    } else {
        values.value = index + 1;
        values.flag = 0;
    }
    int32_t icon = card_slot_data_byte(state, c.picture_slot, CARD_DATA_ICON);
    // A data byte of 6 or more would index past the table, so it leaves the icon at the cleared 0.
    if (icon >= 0 && icon < ICONS) popups[CARD_POPUP_ICON].value = card_detail_icons[icon];
}

void cardgame_80086D28(card_battle_state* state, card_screen* screen, int32_t row_mode) {
    // The cursor counts within its own row, so the row's first sprite is added: cursor 2 in side
    // 1's row is sprite 6 + 2 = 8. CARD_ROW_NONE falls through to side 0's row.
    int32_t offset = row_mode == CARD_ROW_SIDE1 ? CARD_PLACE_SIDE1 : row_mode == CARD_ROW_LIST ? CARD_PLACE_STACK : CARD_PLACE_SIDE0;
    cardgame_80086A30(state, screen, offset);
}

void card_row_highlight(card_screen* screen, int32_t place, bool on) {
    if (place < 0 || place >= CARD_SCREEN_CARDS) return;
    card_sprite& c = screen->cards[place];
    // Changes the blink bit alone, so other highlight bits on the sprite survive both switching on
    // and switching off.
    c.highlight = (uint8_t)(on ? c.highlight | HIGHLIGHT_BLINK : c.highlight & ~HIGHLIGHT_BLINK);
    c.busy = on ? 1 : 0;
}

void card_detail_hide(card_screen* screen) {
    // Skipping idle popups lets this be called when some or all of the detail is already closed.
    for (int32_t p : {CARD_POPUP_COST, CARD_POPUP_NUMBER, CARD_POPUP_ICON, CARD_POPUP_VALUES})
        if (screen->popups[p].state != CARD_RECORD_IDLE) screen->card_screen_hide_popup(screen, p);
}

void card_list_popups_hide(card_screen* screen) {
    for (int32_t p : {CARD_POPUP_VALUES, CARD_POPUP_MESSAGE, CARD_POPUP_COST, CARD_POPUP_NUMBER, CARD_POPUP_ICON})
        screen->card_screen_hide_popup(screen, p);
}
