// The card battle screen as the rules see it: a task with 42 method slots over the match's
// card-slot map. This is the stand-in until the screen is built: each method records its call
// in the screen's call log and moves the banner, title bar, panels and background at once to
// where the real ones arrive after their animation.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"
#include "src/main/draw_objects.h"

enum : int32_t {
    CARD_SCREEN_METHODS = 42,
    CARD_SCREEN_LOG = 96,
    CARD_SCREEN_OPEN = 2, // the done signal of an open banner, title bar or pair of panels
    CARD_FADE_DARK = 0,
    CARD_FADE_IN = 1,
    CARD_FADE_FULL = 2,
};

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

struct card_screen_call {
    uint8_t slot;
    int32_t args[5];
};

struct card_screen {
    task_object task;
    int16_t* slot_map;
    uint32_t busy_flags;
    uint32_t clock;
    int16_t banner_numbers[2];
    int32_t panel_done;  // 0 hidden, CARD_SCREEN_OPEN once in
    int32_t title_state; // 0 closed, CARD_SCREEN_OPEN open
    int32_t title_row;
    card_banner_record banner; // state 0 closed, CARD_SCREEN_OPEN open
    uint8_t fade_state;        // CARD_FADE_*
    card_object card;          // reads the card data bytes
    uint32_t call_count;
    card_screen_call calls[CARD_SCREEN_LOG]; // the first CARD_SCREEN_LOG calls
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

card_screen* card_screen_create(int16_t* slot_map);
// The task that loads the card battle's files; the stand-in's is idle.
task_object* card_load_task_new();
// The number of logged calls of a method slot, and the arguments of its last logged call.
uint32_t card_screen_calls(const card_screen* s, int32_t slot);
const card_screen_call* card_screen_last_call(const card_screen* s, int32_t slot);
