// The card battle screen: one task that holds every record the card battle shows (background,
// two player panels, 40 card sprites, markers, badges, banner, title bar, popups, 14 text
// windows), its 42 methods that arm those records, and its per-frame routine that steps and
// draws them on layer 256. The rules never draw: they call the methods and poll the records.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/message.h"

enum : int32_t {
    CARD_SCREEN_METHODS = 42,
    CARD_SCREEN_WINDOWS = 14, // child place 0 the cursor, 1-13 message windows
    CARD_SCREEN_CARDS = 40,
    CARD_SCREEN_MARKERS = 12,
    CARD_SCREEN_BADGES = 3,
    CARD_SCREEN_POPUPS = 6,
    CARD_PANEL_VALUES = 10, // kinds 0-9
    CARD_PANEL_MARKS = 10,
    CARD_FADE_DARK = 0,
    CARD_FADE_IN = 1,
    CARD_FADE_FULL = 2,
    CARD_FADE_LEVELS = 12, // background palettes 0-11
    CARD_SHEET_A_X = 640,  // file 605 entry 0, frame table entry 2
    CARD_SHEET_B_X = 832,  // file 605 entry 1, frame table entry 3
    CARD_PICTURE_X = 320,
    CARD_PICTURE_Y = 256,
    CARD_PICTURE_PALETTE_X = 768,
    CARD_FIXED_PICTURE_SLOT = 80, // slots 80-188 show fixed card numbers
    CARD_HUNDRED_FIRST_SLOT = 89, // the hundred of them from slot 89
    CARD_SCREEN_DEPTH = 1,
    CARD_BACKGROUND_DEPTH = 2,
    CARD_POS_ONE = 256,      // 1 px in a card sprite's 8.8 positions
    CARD_HAND_SPACING = 0x2900, // 41 px between cards of a row of 6 or fewer
    CARD_HAND_WIDTH = 0xF600,   // the 246 px that a longer row shares
    CARD_HAND_SPACED = 6,
};

// The screen's busy flags, cleared at the start of every frame.
enum : uint32_t { CARD_BUSY_ANIMATING = 1u, CARD_BUSY_PRESENTED = 2u };

// States of the records that open and close (badges, label, popups; banner and title bar).
enum : uint8_t {
    CARD_RECORD_IDLE = 0,
    CARD_RECORD_OPENING = 1,
    CARD_RECORD_OPEN = 2,
    CARD_RECORD_CLOSING = 3,
    CARD_RECORD_CONFIRMING = 4,
    CARD_RECORD_LEAVING = 5, // the banner's and title bar's closing
};

// Panel slide states.
enum : int16_t {
    CARD_PANEL_IDLE = 0,
    CARD_PANEL_BOTH_IN = 1,
    CARD_PANEL_AT_REST = 2,
    CARD_PANEL_BOTH_OUT = 3,
    CARD_PANEL_ONE_IN = 4,
    CARD_PANEL_ONE_OUT = 5,
};
// A panel's done signal: 2 once an entering method ran, 1 for one step after a slide out.
enum : int16_t { CARD_PANEL_LEFT = 1, CARD_PANEL_ENTERED = 2 };

// Card sprite states.
enum : uint8_t {
    CARD_SPRITE_HIDDEN,
    CARD_SPRITE_REST,
    CARD_SPRITE_MOVE,
    CARD_SPRITE_SLIDE,
    CARD_SPRITE_TURN,
    CARD_SPRITE_PRESENT,
    CARD_SPRITE_SHAKE,
    CARD_SPRITE_WOBBLE,
    CARD_SPRITE_FLASH,
    CARD_SPRITE_HOLD,
    CARD_SPRITE_SHORT_HOLD,
    CARD_SPRITE_GLOW,
};

// What a card sprite shows.
enum : uint8_t { CARD_FACE_NONE = 0, CARD_FACE_UP = 1, CARD_FACE_BACK = 2, CARD_FACE_THIRD = 3 };

// Slots of the method table, in table order.
enum : int32_t {
    CARD_SCREEN_SET_PANEL_VALUE, CARD_SCREEN_SHOW_BADGE, CARD_SCREEN_HIDE_BADGE, CARD_SCREEN_SHOW_POPUP,
    CARD_SCREEN_HIDE_POPUP, CARD_SCREEN_CLEAR_MARKS, CARD_SCREEN_SET_MARKS, CARD_SCREEN_PANEL_OUT,
    CARD_SCREEN_PANEL_IN, CARD_SCREEN_PANELS_OUT, CARD_SCREEN_PANELS_IN, CARD_SCREEN_PANELS_RESET,
    CARD_SCREEN_SHOW_LABEL, CARD_SCREEN_HIDE_LABEL, CARD_SCREEN_HAND_OFFSET, CARD_SCREEN_PLACE_MARKER,
    CARD_SCREEN_MOVE_MARKER, CARD_SCREEN_SHOW_BANNER, CARD_SCREEN_HIDE_BANNER, CARD_SCREEN_CONFIRM_BANNER,
    CARD_SCREEN_SET_BANNER_ROW, CARD_SCREEN_SHOW_TITLE, CARD_SCREEN_HIDE_TITLE, CARD_SCREEN_CONFIRM_TITLE,
    CARD_SCREEN_SET_TITLE_ROW, CARD_SCREEN_DEAL_ROW, CARD_SCREEN_MOVE_CARD, CARD_SCREEN_SLIDE_CARD,
    CARD_SCREEN_PRESENT_CARD, CARD_SCREEN_INIT_CARD, CARD_SCREEN_CLEAR_CARD, CARD_SCREEN_GLOW_CARD,
    CARD_SCREEN_SCALE_CARD, CARD_SCREEN_ZOOM_CARD, CARD_SCREEN_FLIP_CARD, CARD_SCREEN_SHAKE_CARD,
    CARD_SCREEN_WOBBLE_CARD, CARD_SCREEN_FLASH_CARD, CARD_SCREEN_HOLD_CARD, CARD_SCREEN_SET_CARD_PICTURE,
    CARD_SCREEN_CARD_CODE, CARD_SCREEN_UPLOAD_PICTURES,
};

struct card_panel {
    int16_t count, duration;
    int16_t state; // CARD_PANEL_*
    int16_t done;  // CARD_PANEL_LEFT / CARD_PANEL_ENTERED, else 0
    int16_t x, y;
    uint8_t values[7]; // kinds 0-6: five slot counters, value 5, value 6
    int16_t value8, value9;
    int32_t value7;
    int16_t number_x, number_y;
    uint8_t marks[CARD_PANEL_MARKS];
    int16_t tab_x, tab_y;
    int32_t tab_number; // written by the rules
    uint16_t clock;
    int16_t label_scale, label_count, label_duration;
    uint8_t label_state;
};

struct card_sprite {
    int32_t x, y; // 8.8 pixels, top-left corner
    int32_t target_x, target_y;
    int32_t start_x, start_y; // also the rest position that a shake or wobble returns to
    int16_t scale_x, scale_y; // 4096 = 1.0
    int16_t target_scale_x, target_scale_y;
    int16_t start_scale_x, start_scale_y;
    int16_t index;
    int16_t busy; // a caller waits on this card; decides the drawing pass
    int32_t remaining; // frames left of a move; elapsed frames of states 4 and 6-10
    int32_t duration;  // frames of a move; the turned flag of state 4; elapsed frames of state 11
    int32_t lead_in;
    int32_t effect_counter;
    int16_t face_frame;
    int16_t picture_slot;
    int16_t numbered;
    uint8_t icons[3];
    uint8_t value5;
    uint8_t state; // CARD_SPRITE_*
    uint8_t left_number, right_number;
    uint8_t face; // CARD_FACE_*
    uint8_t overlay;
    uint8_t effect;
    uint8_t highlight; // bit 0 blinking outline, bit 1 steady, bit 2 second colour set
    uint8_t mark;
};

struct card_marker {
    int16_t x, y, start_x, start_y, target_x, target_y;
    int16_t blink;
    uint8_t count, duration;
    uint8_t state; // 0 hidden, 1 shown, 2 moving
};

struct card_badge {
    int16_t scale, count, duration;
    int16_t state;
    int16_t picture;
};

struct card_title_bar {
    int16_t count, duration, row, state;
};

struct card_popup {
    int16_t x, y, scale, count, duration, style;
    int32_t value;
    uint8_t numbers[2]; // written by the rules
    uint8_t flag;
    uint8_t state;
};

struct card_screen {
    task_object task;
    int16_t* slot_map;
    uint32_t busy_flags;
    uint32_t clock;
    int16_t banner_numbers[2];
    card_panel panels[CARD_SIDES];
    card_sprite cards[CARD_SCREEN_CARDS];
    card_marker markers[CARD_SCREEN_MARKERS];
    card_badge badges[CARD_SCREEN_BADGES];
    card_banner_record banner;
    card_title_bar title;
    card_popup popups[CARD_SCREEN_POPUPS];
    uint8_t fade_level, fade_ticks, fade_state;
    void (*card_screen_set_panel_value)(card_screen* s, int32_t player, int32_t kind, int32_t value);
    void (*card_screen_show_badge)(card_screen* s, int32_t badge, int32_t picture);
    void (*card_screen_hide_badge)(card_screen* s, int32_t badge);
    void (*card_screen_show_popup)(card_screen* s, int32_t popup, int32_t style, int32_t value, int32_t x, int32_t y);
    void (*card_screen_hide_popup)(card_screen* s, int32_t popup);
    void (*card_screen_clear_marks)(card_screen* s);
    void (*card_screen_set_marks)(card_screen* s, int32_t mask);
    void (*card_screen_panel_out)(card_screen* s, int32_t player);
    void (*card_screen_panel_in)(card_screen* s, int32_t player);
    void (*card_screen_panels_out)(card_screen* s);
    void (*card_screen_panels_in)(card_screen* s);
    void (*card_screen_panels_reset)(card_screen* s);
    void (*card_screen_show_label)(card_screen* s, int32_t player);
    void (*card_screen_hide_label)(card_screen* s, int32_t player);
    int32_t (*card_screen_hand_offset)(card_screen* s, int32_t n, int32_t i);
    void (*card_screen_place_marker)(card_screen* s, int32_t marker, int32_t x, int32_t y);
    void (*card_screen_move_marker)(card_screen* s, int32_t marker, int32_t frames, int32_t x, int32_t y);
    void (*card_screen_show_banner)(card_screen* s, int32_t message, int32_t style, int32_t row, int32_t layout);
    void (*card_screen_hide_banner)(card_screen* s);
    void (*card_screen_confirm_banner)(card_screen* s);
    void (*card_screen_set_banner_row)(card_screen* s, int32_t row);
    void (*card_screen_show_title)(card_screen* s, int32_t row);
    void (*card_screen_hide_title)(card_screen* s);
    void (*card_screen_confirm_title)(card_screen* s);
    void (*card_screen_set_title_row)(card_screen* s, int32_t row);
    void (*card_screen_deal_row)(card_screen* s, int32_t frames, int32_t n, int32_t x, int32_t y);
    void (*card_screen_move_card)(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
    void (*card_screen_slide_card)(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
    void (*card_screen_present_card)(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
    void (*card_screen_init_card)(card_screen* s, int32_t card, int32_t x, int32_t y);
    void (*card_screen_clear_card)(card_screen* s, int32_t card);
    void (*card_screen_glow_card)(card_screen* s, int32_t card);
    void (*card_screen_scale_card)(card_screen* s, int32_t card, int32_t sx, int32_t sy);
    void (*card_screen_zoom_card)(card_screen* s, int32_t card, int32_t frames, int32_t sx, int32_t sy);
    void (*card_screen_flip_card)(card_screen* s, int32_t card);
    void (*card_screen_shake_card)(card_screen* s, int32_t card);
    void (*card_screen_wobble_card)(card_screen* s, int32_t card);
    void (*card_screen_flash_card)(card_screen* s, int32_t card);
    void (*card_screen_hold_card)(card_screen* s, int32_t card, int32_t kind);
    void (*card_screen_set_card_picture)(card_screen* s, int32_t card, int32_t slot);
    int32_t (*card_screen_card_code)(card_screen* s, int32_t slot);
    int32_t (*card_screen_upload_pictures)(card_screen* s, int16_t* slot_map, const int16_t* deck0, const int16_t* deck1);
};

// The loader of the card battle's files.
struct card_load_task_record {
    task_object task;
    int32_t index; // into card_load_files
    int32_t ready; // the text files 43 and 15 and the five card picture files are loaded
};

card_screen* card_screen_create(int16_t* slot_map);
void card_screen_build(task_object* task, void* work);
task_object* card_load_task_new();
void card_load_task(task_object* task, void* work);
// A text window of the screen: child place 0 is the cursor, 1-13 message windows.
message_window* card_screen_window(card_screen* s, int32_t n);
message_cursor* card_screen_cursor(card_screen* s);
// Shows message n of text file base + records_language in window w at (x, y).
void card_screen_show_message(card_screen* s, int32_t w, int32_t base, int32_t n, int32_t x, int32_t y);
void card_screen_hide_window(card_screen* s, int32_t w);

// The methods, under their table names.
void card_screen_set_panel_value(card_screen* s, int32_t player, int32_t kind, int32_t value);
void card_screen_show_badge(card_screen* s, int32_t badge, int32_t picture);
void card_screen_hide_badge(card_screen* s, int32_t badge);
void card_screen_show_popup(card_screen* s, int32_t popup, int32_t style, int32_t value, int32_t x, int32_t y);
void card_screen_hide_popup(card_screen* s, int32_t popup);
void card_screen_clear_marks(card_screen* s);
void card_screen_set_marks(card_screen* s, int32_t mask);
void card_screen_panel_out(card_screen* s, int32_t player);
void card_screen_panel_in(card_screen* s, int32_t player);
void card_screen_panels_out(card_screen* s);
void card_screen_panels_in(card_screen* s);
void card_screen_panels_reset(card_screen* s);
void card_screen_show_label(card_screen* s, int32_t player);
void card_screen_hide_label(card_screen* s, int32_t player);
int32_t card_screen_hand_offset(card_screen* s, int32_t n, int32_t i);
void card_screen_place_marker(card_screen* s, int32_t marker, int32_t x, int32_t y);
void card_screen_move_marker(card_screen* s, int32_t marker, int32_t frames, int32_t x, int32_t y);
void card_screen_show_banner(card_screen* s, int32_t message, int32_t style, int32_t row, int32_t layout);
void card_screen_hide_banner(card_screen* s);
void card_screen_confirm_banner(card_screen* s);
void card_screen_set_banner_row(card_screen* s, int32_t row);
void card_screen_show_title(card_screen* s, int32_t row);
void card_screen_hide_title(card_screen* s);
void card_screen_confirm_title(card_screen* s);
void card_screen_set_title_row(card_screen* s, int32_t row);
void card_screen_deal_row(card_screen* s, int32_t frames, int32_t n, int32_t x, int32_t y);
void card_screen_move_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
void card_screen_slide_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
void card_screen_present_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
void card_screen_init_card(card_screen* s, int32_t card, int32_t x, int32_t y);
void card_screen_clear_card(card_screen* s, int32_t card);
void card_screen_glow_card(card_screen* s, int32_t card);
void card_screen_scale_card(card_screen* s, int32_t card, int32_t sx, int32_t sy);
void card_screen_zoom_card(card_screen* s, int32_t card, int32_t frames, int32_t sx, int32_t sy);
void card_screen_flip_card(card_screen* s, int32_t card);
void card_screen_shake_card(card_screen* s, int32_t card);
void card_screen_wobble_card(card_screen* s, int32_t card);
void card_screen_flash_card(card_screen* s, int32_t card);
void card_screen_hold_card(card_screen* s, int32_t card, int32_t kind);
void card_screen_set_card_picture(card_screen* s, int32_t card, int32_t slot);
int32_t card_screen_card_code(card_screen* s, int32_t slot);
int32_t card_screen_upload_pictures(card_screen* s, int16_t* slot_map, const int16_t* deck0, const int16_t* deck1);

// Draws frame of sheet 0 (A) or 1 (B) on layer 256 at the depth, in the palette row, scaled by
// (sx, sy) about (px, py) when the scale is not 1.0.
void card_sheet_draw(int32_t sheet, int32_t frame, int32_t x, int32_t y, int32_t palette, int32_t depth = CARD_SCREEN_DEPTH);
void card_sheet_draw_scaled(int32_t sheet, int32_t frame, int32_t x, int32_t y, int32_t palette, int32_t sx, int32_t sy,
                            int32_t px, int32_t py, int32_t depth = CARD_SCREEN_DEPTH);

// Steps and drawing of the records, in the screen's per-frame order.
void card_screen_step_markers(card_screen* s);
void card_screen_draw_marker(card_screen* s, card_marker* m);
void card_screen_step_title(card_screen* s);
void card_screen_draw_title(card_screen* s);
void card_screen_step_banner(card_screen* s);
void card_screen_draw_banner(card_screen* s);
void card_screen_step_popup(card_screen* s, int32_t n);
void card_screen_draw_popup(card_screen* s, int32_t n);
void card_screen_step_cards(card_screen* s);
void card_screen_step_badge(card_screen* s, int32_t n);
void card_screen_draw_badge(card_screen* s, int32_t n);
void card_screen_draw_background(card_screen* s);
void card_screen_step_label(card_screen* s, int32_t player);
void card_screen_draw_label(card_screen* s, int32_t player);
void card_screen_step_panel(card_screen* s, int32_t player);
void card_screen_draw_panel(card_screen* s, int32_t player);
// The loops and pieces the per-frame order is made of, each also a routine of its own on the
// console: the three badges' steps, the six popups' steps, popup n's two numbers (windows 1 and
// 2) and a style-5 popup's centred text in window w, the banner's extra frame, one marker's move,
// both panels' labels, slides and drawings, one card's step and its layers' drawing.
void cardgame_80096E24(card_screen* s);
void cardgame_800978F0(card_screen* s);
void cardgame_80097238(card_screen* s, int32_t n);
void cardgame_800973E4(card_screen* s, int32_t n, int32_t w);
void cardgame_80097A24(card_screen* s);
void cardgame_80099D18(card_marker* m);
void cardgame_80099F60(card_screen* s);
void card_screen_step_card(card_screen* s, int32_t card);
void card_screen_draw_card_sprite(card_screen* s, card_sprite* c);
// A card's layers, each drawn only while the card shows and its field is set: the highlight, the
// icons, the overlay, the effect, the mark and the glow.
void cardgame_8009A998(card_screen* s, card_sprite* c);
void cardgame_8009ACAC(card_screen* s, card_sprite* c);
void cardgame_8009AF28(card_screen* s, card_sprite* c);
void cardgame_8009B028(card_screen* s, card_sprite* c);
void cardgame_8009B678(card_screen* s, card_sprite* c);
void cardgame_8009B76C(card_screen* s, card_sprite* c);
// A card's target scale (sx, sy) from its scale; unless flag is 1 also a zoom of frames in place
// (state 2, busy). A card's target place (x, y) from its place in frames; its state stays.
void cardgame_8009C898(card_screen* s, int32_t card, int32_t frames, int32_t sx, int32_t sy, int32_t flag);
void cardgame_8009C960(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y);
// Uploads the picture of a card number into picture slot k (as card_screen_upload_pictures does
// for each slot); entry i (0 to 99) of the hundred fixed card numbers of slots 89 to 188, 0 past
// them.
void cardgame_8009D0B0(int32_t k, int32_t number);
int32_t cardgame_8009D140(int32_t i);

// The frame's ticks, by which every card battle timing counts.
inline int32_t card_ticks() { return gfx_module.gfx_frame_ticks(); }
// The pad actions the card battle reads through port 0's action map.
enum : int32_t {
    CARD_PAD_UP = 4,
    CARD_PAD_RIGHT = 5,
    CARD_PAD_DOWN = 6,
    CARD_PAD_LEFT = 7,
    CARD_PAD_CONFIRM = 13,
    CARD_PAD_CANCEL = 14,
};
// Whether port 0 pressed the confirm or the cancel action this frame.
bool card_confirm_or_cancel();
// The opening and closing rule of the screen's scaled records and the deck menu's icon and
// panels: the count runs down by the frame's ticks, true once it is spent; meanwhile the scale
// goes from 0 to 1.0 (opening) or from 1.0 to 0 (closing) over the duration, at once when the
// duration is not above 0. card_count_down is the count alone, for records that keep no scale.
bool card_count_down(int16_t& count);
bool card_open_step(int16_t& scale, int16_t& count, int16_t duration);
bool card_close_step(int16_t& scale, int16_t& count, int16_t duration);

// Whether card sprite `card` is at rest (no move or effect running); false for a number that is
// no card sprite.
inline bool card_sprite_at_rest(const card_screen* s, int32_t card) {
    return card >= 0 && card < CARD_SCREEN_CARDS && s->cards[card].state == CARD_SPRITE_REST;
}
// Card sprite steps; card_sprite_arc answers 1 when the present turns into its move back.
void card_sprite_move(card_sprite* c);
int32_t card_sprite_arc(card_sprite* c);
void card_sprite_shake(card_sprite* c);
void card_sprite_wobble(card_sprite* c);
void card_sprite_flash(card_sprite* c);
void card_sprite_hold(card_sprite* c, int32_t duration);
void card_sprite_flip(card_sprite* c);
void card_sprite_face(card_screen* s, const card_sprite* c, int32_t x, int32_t y);
// The 32 x 32 picture of a slot, scaled about (x + 20, y + 23) when the scale is not 1.0.
void card_sprite_picture(int32_t slot, int32_t x, int32_t y, int32_t sx, int32_t sy);
// A number drawn with sheet B's digit frames in a field of width digits from x, its last digit
// rightmost; the scaled form scales every digit by (sx, sy) about (px, py), as a card's layers.
void card_sprite_digits(int32_t value, int32_t x, int32_t y, int32_t width, int32_t zero_pad);
void card_sprite_digits_scaled(int32_t value, int32_t x, int32_t y, int32_t width, int32_t zero_pad, int32_t sx, int32_t sy,
                               int32_t px, int32_t py);

// Panel places by player: hidden and resting y, number area and tab y.
extern const int16_t card_panel_hidden_y[CARD_SIDES];
extern const int16_t card_panel_rest_y[CARD_SIDES];
extern const int16_t card_panel_number_y[CARD_SIDES];
extern const int16_t card_panel_tab_y[CARD_SIDES];
// Panel x places: the number area and tab in and out, and the tab after a reset.
enum : int16_t { CARD_NUMBER_IN_X = 288, CARD_NUMBER_OUT_X = 327, CARD_TAB_IN_X = 275, CARD_TAB_OUT_X = 314, CARD_TAB_RESET_X = 320 };

// The 8-entry shake table (8.8 pixels), read cyclically by the wobble.
extern const int32_t card_shake_offsets[8];
// The card numbers of picture slots 80-188.
extern const int16_t card_fixed_pictures[(int32_t)CARD_MATCH_SLOTS - CARD_FIXED_PICTURE_SLOT];
