// The card shop's window and picture helpers, and a card's information windows.
#include "src/stcrdshp/card_shop_windows.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/stcrdshp/stcrdshp_80089160.h"

// Manages the message windows and cursors a shop task keeps in its places, and draws frames of the
// shop's sprite sheet through this one shared sprite object. The places carry no type, so a place
// must be opened as a window or as a cursor before the matching helper shows, hides or fills it. A
// card's ten windows are opened once and then filled or hidden for each card, while the boxes
// around them are drawn anew on each call. Both sides choose values or description by the same
// test, so text and box agree.
GAME_BSS(stcrdshp) sprite_object card_shop_sprite;

namespace {

enum : int32_t {
    FRAME_VALUES_BOX = 12,
    FRAME_DESCRIPTION_BOX = 11,
    FRAME_NAME_BOX = 10,
    FRAME_CARD_BOX = 13,
    FRAME_OWNED_BOX = 16,
    FRAME_CLASS_1 = 18,
    FRAME_KIND = 19, // plus byte 0, for class 0
};

// The places of the ten windows, from the name's.
struct place_xy {
    int32_t x, y;
};
// Indexed by the CARD_TEXT_ constants, so the order must match them: index 5 is the description at
// 80, 151 and index 9 is byte 2 at 240, 164.
const place_xy card_text_places[CARD_TEXTS] = {{136, 128}, {277, 128}, {294, 128}, {277, 166}, {300, 166},
                                               {80, 151},  {206, 151}, {240, 151}, {206, 164}, {240, 164}};

} // namespace

// The cast is unchecked, so n must be a place that card_shop_window_open has filled.
message_window* card_shop_window(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }
message_cursor* card_shop_cursor(task_object* task, int32_t n) { return (message_cursor*)task_places(task)[n]; }

void card_shop_window_open(task_object* task, int32_t n, int32_t glyph_set, int32_t x, int32_t y) {
    // The place holds the address of the window's task member, and card_shop_window casts it
    // straight back, which needs task to stay the window's first member.
    task_places(task)[n] = &message_open(CARD_SHOP_LAYER_KEY, glyph_set, x, y)->task;
}

void card_shop_cursor_open(task_object* task, int32_t n, int32_t depth, int32_t x, int32_t y) {
    message_cursor* c = message_cursor_new(CARD_SHOP_LAYER_KEY, depth, x, y);
    c->cursor_set_visible(c, 0);
    task_places(task)[n] = &c->task;
}

void card_shop_entry_show(task_object* task, int32_t n, int32_t file, int32_t entry) {
    message_window* w = card_shop_window(task, n);
    // Text files lie one per language in a row: with records_language 2, the name file 22 becomes
    // 24. The entry is set before the window is made visible, so the earlier text does not appear.
    w->message_set_entry(w, cdload_module.cdload_load_file(records_language + file), entry);
    w->message_set_visible(w, 1);
}

void card_shop_number_show(task_object* task, int32_t n, int32_t value) {
    message_window* w = card_shop_window(task, n);
    w->message_set_number(w, 0, value);
    w->message_set_visible(w, 1);
}

void card_shop_window_hide(task_object* task, int32_t n) {
    message_window* w = card_shop_window(task, n);
    w->message_set_visible(w, 0);
}

void card_shop_windows_hide(task_object* task, int32_t first, int32_t count) {
    for (int32_t n = first; n < first + count; n++) card_shop_window_hide(task, n);
}

void card_shop_cursor_show(task_object* task, int32_t n, int32_t show) {
    message_cursor* c = card_shop_cursor(task, n);
    c->cursor_set_visible(c, show);
}

void card_shop_confirm_or_cancel(task_object* task) {
    // Confirm wins when both are pressed at once. The calling screen's own substates 10 and 50
    // decide what follows.
    if (pad_action_pressed(CARD_SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_CONFIRM);
        task->set_substate(task, 10);
    } else if (pad_action_pressed(CARD_SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(CARD_SHOP_SOUND_CANCEL);
        task->set_substate(task, 50);
    }
}

void card_shop_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row, int32_t scale_x,
                          int32_t scale_y, int32_t pivot_x, int32_t pivot_y) {
    // The key has the file number in its upper 16 bits and the entry, here 0, in the lower ones.
    const uint8_t* bank = cdload_module.cdload_get_entry(CARD_SHOP_FRAMES_FILE << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(CARD_SHOP_LAYER_KEY);
    if (!bank || !layer) return;
    // The setters below name no object and work on the current one, so the caller's sprite is kept
    // here and made current again at the end.
    sprite_object* previous = sprite_current;
    sprite_init(&card_shop_sprite);
    sprite_set_texture(CARD_SHOP_SHEET_X, CARD_SHOP_SHEET_Y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(scale_x, scale_y, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, n, x, y);
    sprite_make_current(previous);
}

void card_shop_card_windows(task_object* task, int32_t first) {
    for (int32_t i = 0; i < CARD_TEXTS; i++)
        card_shop_window_open(task, first + i, 1, card_text_places[i].x, card_text_places[i].y);
}

void card_shop_card_texts(task_object* task, int32_t first, int32_t card, int32_t show) {
    // The number is checked before it is used as an index into the owned counts further down.
    if (!show || !card_is_number(card)) {
        card_shop_windows_hide(task, first, CARD_TEXTS);
        return;
    }
    card_shop_entry_show(task, first + CARD_TEXT_NAME, CARD_SHOP_CARD_NAME_FILE, card);
    card_shop_entry_show(task, first + CARD_TEXT_LABEL_OWNED, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_LABEL);
    card_shop_number_show(task, first + CARD_TEXT_OWNED, gamestate_data.cards[card]);
    card_facts f = card_facts_of(card);
    // A card whose data is missing from the card files shows its name and count only.
    if (!f.record) {
        card_shop_windows_hide(task, first + CARD_TEXT_LABEL_5, 2);
        // Hides places 5 to 9 from first, the description and the values; places 3 and 4 keep the
        // owned count.
        card_shop_windows_hide(task, first + CARD_TEXT_DESCRIPTION, CARD_TEXTS - CARD_TEXT_DESCRIPTION);
        return;
    }
    if (f.picture_class == 0) {
        card_shop_entry_show(task, first + CARD_TEXT_LABEL_5, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_LABEL);
        card_shop_number_show(task, first + CARD_TEXT_BYTE_5, f.record[5]);
    } else {
        card_shop_windows_hide(task, first + CARD_TEXT_LABEL_5, 2);
    }
    if (!card_shows_numbers(card, f)) {
        card_shop_entry_show(task, first + CARD_TEXT_DESCRIPTION, CARD_SHOP_CARD_TEXT_FILE, card);
        // The windows keep what an earlier card put in them, so each branch hides the ones it does
        // not fill; here places 6 to 9.
        card_shop_windows_hide(task, first + CARD_TEXT_LABEL_1, 4);
        return;
    }
    card_shop_window_hide(task, first + CARD_TEXT_DESCRIPTION);
    card_shop_entry_show(task, first + CARD_TEXT_LABEL_1, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_LABEL_1);
    card_shop_number_show(task, first + CARD_TEXT_BYTE_1, f.record[1]);
    card_shop_entry_show(task, first + CARD_TEXT_LABEL_2, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_LABEL_2);
    card_shop_number_show(task, first + CARD_TEXT_BYTE_2, f.record[2]);
}

void card_shop_card_frames(int32_t card, int32_t depth) {
    card_facts f = card_facts_of(card);
    if (!f.record) return;
    // Class 0 picks its icon by byte 0, so a 4 there gives frame 19 + 4 = 23. Class 2 uses frame
    // 19 itself.
    int32_t icon = f.picture_class == 1 ? FRAME_CLASS_1 : f.picture_class == 2 ? FRAME_KIND : FRAME_KIND + f.record[0];
    card_shop_sheet_draw(icon, 259, 126, depth);
    card_shop_sheet_draw(FRAME_CARD_BOX, 252, 124, depth);
    card_shop_sheet_draw(FRAME_CARD_BOX, 252, 162, depth);
    card_shop_sheet_draw(FRAME_NAME_BOX, 130, 124, depth);
    card_shop_sheet_draw(FRAME_OWNED_BOX, 259, 164, depth);
    if (!card_shows_numbers(card, f)) card_shop_sheet_draw(FRAME_DESCRIPTION_BOX, 74, 146, depth);
    else card_shop_sheet_draw(FRAME_VALUES_BOX, 199, 146, depth);
}
