// The card battle screen's panels and overlays: the background, the digits, badges, popups,
// banner, title bar, player panels with their labels, and markers; each a record stepped by
// the frame ticks and drawn from sheets A and B of file 605 on layer 256.
// Also the count-down, opening and closing rules the card battle's records share, and its
// confirm-or-cancel read of the pad.
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095BFC.h"

#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/pad.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/records.h"

namespace {

// Steps and draws the parts of the battle screen from records in card_screen. Most records hold a
// state, a count and a duration: a step takes the frame's ticks off the count, derives a scale or
// position from what is left, changes state when it is spent, and draws. Text and the cursor are
// separate windows, shown when a record is open and hidden as it leaves. Several records write to
// the same numbered windows, so the latest writer decides what these show. Sprites go through
// card_sheet_draw_scaled, which borrows the current sprite object and gives it back.
enum : int32_t {
    SHEET_A = 0,
    SHEET_B = 1,
    SHEET_FRAME_ENTRY = 2, // file 605 entries 2 and 3 hold the two sheets' frame tables
    TEXT_FILE = 15,
    POPUP_TEXT_FILE = 22,
    ASK_TEXT_FILE = 29,
    NAME_TEXT_FILE = 43,
    LAYOUT_TEXT_FILE = 106,
    CURSOR_WINDOW = 0,
    BANNER_WINDOW = 7,
    BANNER_ROW_WINDOW = 13,
    TITLE_WINDOW = 12,
    DIGIT_WIDTH = 7,
    DIGIT_FRAME = 20,
    PANEL_SHIFT = 12, // how far main_screen_pos moves the panels towards the middle
    SLOT_STEP = 42,
    POPUP_ASK = 500, // popup 4's value that swaps in message 42 or 64
    LANGUAGES = 7,
};

enum : int16_t { SLIDE_X = 39 };

// Per player: body, tab and number-area frames, then the (x, y) pairs of the panel drawing.
struct panel_layout {
    // Byte 1 is the body frame, byte 2 the first tab frame, to which tab_number is added, and byte
    // 3 the number-area frame.
    uint8_t bytes[4];
    int16_t pairs[18][2];
};
// These index panel_layout::pairs, so their order must match the columns of panel_layouts.
// PAIR_VALUE7, PAIR_NUMBER_AREA and PAIR_MARK5 are offsets from the panel's number position, the
// others from its body position.
enum {
    PAIR_ICONS, PAIR_COUNTERS, PAIR_VALUE5, PAIR_VALUE6, PAIR_VALUE7, PAIR_WORD1, PAIR_VALUE8, PAIR_WORD2, PAIR_VALUE9,
    PAIR_FRAME6, PAIR_FRAME9, PAIR_NUMBER_AREA, PAIR_MARKS, PAIR_MARK6, PAIR_MARK7, PAIR_MARK5, PAIR_MARK8, PAIR_MARK9,
};
const panel_layout panel_layouts[CARD_SIDES] = {
    {{1, 14, 17, 47},
     {{17, 69}, {38, 71}, {249, 71}, {291, 71}, {1, -15}, {30, 52}, {46, 52}, {78, 52}, {94, 52}, {228, 69},
      {270, 69}, {-7, -22}, {11, 67}, {222, 64}, {264, 64}, {-6, -20}, {23, 48}, {71, 48}}},
    {{1, 15, 20, 48},
     {{17, 14}, {38, 16}, {249, 16}, {291, 16}, {1, 21}, {30, 35}, {46, 35}, {78, 35}, {94, 35}, {228, 14},
      {270, 14}, {-7, -6}, {11, 12}, {222, 9}, {264, 9}, {-6, -5}, {23, 31}, {71, 31}}},
};
// Sheet B frames of the two word pictures, by language.
const uint8_t word_frames[LANGUAGES][2] = {{77, 86}, {78, 87}, {79, 88}, {80, 89}, {82, 91}, {81, 90}, {83, 92}};
// Palette rows for the marks, 6 ticks each, so the cycle rises and falls in 36 ticks.
const uint8_t mark_cycle[6] = {0, 1, 2, 3, 2, 1};
// Offsets added to a frame number, 6 ticks each. They reach 2, so each blinking picture needs
// three frames in a row, which is why the slot icon frames lie 3 apart.
const uint8_t blink_cycle[5] = {0, 1, 2, 1, 0};
const uint8_t slot_icon_frames[5] = {29, 32, 35, 38, 41};

// Indexed by the low two bits of the banner's layout, so there must be four entries.
const int16_t banner_places[4][2] = {{0, 138}, {0, 96}, {0, 50}, {0, 96}};
const int16_t badge_places[CARD_SCREEN_BADGES][2] = {{73, 97}, {123, 97}, {173, 97}};

// Popup frames by style: pivot offset and (sheet, frame).
struct popup_frame {
    int16_t dx, dy;
    uint8_t sheet, frame;
};
const popup_frame popup_frames[6] = {{0, 10, SHEET_B, 2},  {190, 10, SHEET_B, 3}, {190, 24, SHEET_B, 4},
                                     {67, 24, SHEET_B, 5}, {0, 30, SHEET_B, 55},  {320, 10, SHEET_A, 25}};
// The window that shows each popup's text (popup 1 has none).
const int8_t popup_windows[CARD_SCREEN_POPUPS] = {8, -1, 10, 9, 11, 6};

// Label rows by main_screen_pos: sprite and text offsets for player 0 and player 1.
const int16_t label_sprite[2][CARD_SIDES][2] = {{{124, 51}, {124, 35}}, {{124, 63}, {124, 23}}};
// The second row of both label tables already holds the 12 px of panel_shift, so labels are drawn
// without adding that shift again.
const int16_t label_text[2][CARD_SIDES][2] = {{{138, 52}, {138, 36}}, {{138, 64}, {138, 24}}};

GAME_BSS(cardgame) sprite_object card_sheet_sprite;

// The stage loads file 605 at its set-up; until it is in, the sheets draw nothing rather than
// read the disc from a drawing routine.
const uint8_t* sheet_bank(int32_t sheet) {
    if (cdload_file_bytes(CARD_SPRITE_FILE) == 0) return nullptr;
    // The key has the file number in its upper 16 bits and the entry below: sheet 0 uses entry 2
    // and sheet 1 entry 3.
    return cdload_module.cdload_get_entry(CARD_SPRITE_FILE << 16 | (SHEET_FRAME_ENTRY + sheet));
}

// The scale that a banner or title bar shows in its state.
int32_t bar_scale(uint8_t state, int32_t count, int32_t duration) {
    // With no time left or no duration a leaving bar has width 0 and a bar in another state full
    // width. This also keeps the divisions below from dividing by 0.
    if (duration <= 0 || count <= 0) return state == CARD_RECORD_LEAVING ? 0 : DRAW_SCALE_ONE;
    // With 6 of 8 ticks left an opening bar shows 4096 - 3072 = 1024, a quarter of its width; a
    // leaving one shows 3072.
    if (state == CARD_RECORD_OPENING) return DRAW_SCALE_ONE - count * DRAW_SCALE_ONE / duration;
    if (state == CARD_RECORD_LEAVING) return count * DRAW_SCALE_ONE / duration;
    return DRAW_SCALE_ONE;
}

void show_cursor(card_screen* s, int32_t x, int32_t y) {
    message_cursor* c = card_screen_cursor(s);
    if (!c) return;
    c->cursor_set_position(c, x, y);
    c->cursor_set_visible(c, 1);
}

void hide_cursor(card_screen* s) {
    message_cursor* c = card_screen_cursor(s);
    if (c) c->cursor_set_visible(c, 0);
}

// The width of a window's first text line, by which a line is centred or followed.
int32_t text_width(message_window* w) {
    // Without a font the width counts as 0, so a centred line starts at the centre instead.
    return font_module ? font_module->font_text_width(&w->texts[0], w->glyph_set, w->fixed_advance) : 0;
}

// The confirm swing: the cursor moves left by sin(count x 4096 / 20) / 512 px about x0.
void swing_cursor(card_screen* s, int32_t x0, int32_t y, int32_t count) {
    message_cursor* c = card_screen_cursor(s);
    // The angle counts 4096 to a full turn. A count of 5 gives 1024, a quarter turn, where a sine
    // of 4096 moves the cursor its farthest, 8 px; counts 10 and 0 put it back at x0.
    if (c) c->cursor_set_position(c, x0 - gte_sin(count * DRAW_SCALE_ONE / 20) / 512, y);
}

// One step of a bar's confirm: the count runs down and the cursor swings; true once the count
// is spent, when the cursor is hidden.
bool confirm_swing(card_screen* s, int16_t& count, int32_t x0, int32_t y) {
    // The count is lowered before the cursor is placed and may then be below 0, but in that step
    // the cursor is hidden straight afterwards.
    bool spent = card_count_down(count);
    swing_cursor(s, x0, y, count);
    if (spent) hide_cursor(s);
    return spent;
}

void show_number(card_screen* s, int32_t w, int32_t value, int32_t x, int32_t y) {
    message_window* window = card_screen_window(s, w);
    if (!window) return;
    window->message_set_number(window, 0, value);
    window->message_set_position(window, x, y);
    window->message_set_visible(window, 1);
}

void set_colour(card_screen* s, int32_t w, int32_t colour) {
    message_window* window = card_screen_window(s, w);
    if (window) window->message_set_palette_row(window, colour);
}

int32_t language_index() {
    // A language outside the table falls back to 0, so word_frames is not read past its end.
    if (records_language >= 0 && records_language < LANGUAGES) return records_language;
    return 0;
}

// Player 0's panel moves down 12 px and player 1's up 12 px, so resting bodies go from y 141 to
// 153 and from 0 to -12. The shift is added while drawing and is not stored in the record, so the
// slides can ignore it.
int32_t panel_shift(int32_t player) {
    if (main_screen_pos == 0) return 0;
    return player == 0 ? PANEL_SHIFT : -PANEL_SHIFT;
}

} // namespace

// A frame can take several ticks, so the count may jump past 0: 1 left and 2 ticks give -1.
// Callers must take anything at or below 0 as spent and set a new count before they start again.
bool card_count_down(int16_t& count) {
    count = (int16_t)(count - card_ticks());
    return count <= 0;
}

bool card_confirm_or_cancel() {
    return pad_action_pressed(CARD_PAD_CONFIRM) || pad_action_pressed(CARD_PAD_CANCEL);
}

// The scale comes from the count before this step's ticks are taken off, so a fresh record begins
// at 0. With 9 of 12 ticks left it is 4096 - 3072 = 1024. The last step sets the full scale
// outright, whatever the ticks overshot; a duration of 0 gives full scale too.
bool card_open_step(int16_t& scale, int16_t& count, int16_t duration) {
    scale = (int16_t)(duration > 0 ? DRAW_SCALE_ONE - count * DRAW_SCALE_ONE / duration : DRAW_SCALE_ONE);
    if (!card_count_down(count)) return false;
    scale = DRAW_SCALE_ONE;
    return true;
}

// The mirror of card_open_step: a fresh record starts at full scale, 3 of 6 ticks left give 2048,
// and the step that spends the count sets exactly 0. Callers change the state on true, so the end
// is reported once.
bool card_close_step(int16_t& scale, int16_t& count, int16_t duration) {
    scale = (int16_t)(duration > 0 ? count * DRAW_SCALE_ONE / duration : 0);
    if (!card_count_down(count)) return false;
    scale = 0;
    return true;
}

// Player 0 hides below the 240-line screen and player 1 above it; these are the far ends of the
// slides in card_screen_step_panel.
const int16_t card_panel_hidden_y[CARD_SIDES] = {241, -100};
const int16_t card_panel_rest_y[CARD_SIDES] = {141, 0};
const int16_t card_panel_number_y[CARD_SIDES] = {143, 80};
const int16_t card_panel_tab_y[CARD_SIDES] = {189, 38};

void card_sheet_draw_scaled(int32_t sheet, int32_t frame, int32_t x, int32_t y, int32_t palette, int32_t sx, int32_t sy,
                            int32_t px, int32_t py, int32_t depth) {
    const uint8_t* bank = sheet_bank(sheet);
    gfx_layer* layer = gfx_module.gfx_find_layer(CARD_LAYER_KEY);
    // This return comes before the current sprite is changed, so there is nothing to restore.
    if (!bank || !layer) return;
    // The sprite calls below take no object and work on the current one. The caller's sprite is
    // put back at the end, so a caller in the middle of its own drawing keeps its settings.
    sprite_object* previous = sprite_current;
    sprite_init(&card_sheet_sprite);
    sprite_set_texture(sheet == SHEET_A ? CARD_SHEET_A_X : CARD_SHEET_B_X, 0);
    sprite_set_palette_row(palette);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(sx, sy, DRAW_SCALE_ONE);
    sprite_set_pivot(px, py);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

void card_sheet_draw(int32_t sheet, int32_t frame, int32_t x, int32_t y, int32_t palette, int32_t depth) {
    // At full scale the pivot has no effect, so 0, 0 will do.
    card_sheet_draw_scaled(sheet, frame, x, y, palette, DRAW_SCALE_ONE, DRAW_SCALE_ONE, 0, 0, depth);
}

void card_screen_draw_background(card_screen* s) {
    if (s->fade_state == CARD_FADE_IN) {
        s->fade_ticks = (uint8_t)(s->fade_ticks + card_ticks());
        // One palette level passes every 4 ticks and the remainder is kept: 3 ticks held plus 2
        // new make 5, which is one level with 1 left over. The loop catches up when a frame brings
        // more than one level, and its state test stops it once the fade is full.
        while (s->fade_ticks > 3 && s->fade_state == CARD_FADE_IN) {
            s->fade_ticks = (uint8_t)(s->fade_ticks - 4);
            if (++s->fade_level > 10) {
                s->fade_level = CARD_FADE_LEVELS - 1;
                s->fade_state = CARD_FADE_FULL;
            }
        }
    }
    int32_t palette = s->fade_state == CARD_FADE_DARK   ? 0
                      : s->fade_state == CARD_FADE_FULL ? CARD_FADE_LEVELS - 1
                                                        : s->fade_level;
    // The background drifts one pixel right and down every 2 ticks and starts again after 128, so
    // c stays within 0 to 63. The jump back goes unseen only if the picture repeats every 64 px.
    int32_t c = (int32_t)(s->clock / 2 % 64);
    card_sheet_draw(SHEET_B, 0, c, c, palette, CARD_BACKGROUND_DEPTH);
}

void card_sprite_digits(int32_t value, int32_t x, int32_t y, int32_t width, int32_t zero_pad) {
    card_sprite_digits_scaled(value, x, y, width, zero_pad, DRAW_SCALE_ONE, DRAW_SCALE_ONE, 0, 0);
}

void card_sprite_digits_scaled(int32_t value, int32_t x, int32_t y, int32_t width, int32_t zero_pad, int32_t sx,
                               int32_t sy, int32_t px, int32_t py) {
    // Negative values are shown as 0. Digits are taken from the right, so i = 0 is the units digit
    // at the right end, and digits beyond width are dropped: 123 in width 2 shows 23. The value 7
    // in width 3 at x 30 draws one digit at x 44, or with padding also zeros at 37 and 30.
    uint32_t v = value > 0 ? (uint32_t)value : 0;
    for (int32_t i = 0; i < width; i++) {
        // Leading zeros are left out unless padded; the last digit is always drawn.
        if (i == 0 || zero_pad || v != 0)
            card_sheet_draw_scaled(SHEET_B, DIGIT_FRAME + (int32_t)(v % 10), x + DIGIT_WIDTH * (width - 1 - i), y, 0, sx, sy, px, py);
        v /= 10;
    }
}

void card_screen_draw_badge(card_screen* s, int32_t n) {
    const card_badge& b = s->badges[n];
    int32_t x = badge_places[n][0], y = badge_places[n][1];
    card_sheet_draw_scaled(SHEET_B, b.picture + 6, x, y, 0, DRAW_SCALE_ONE, b.scale, x + 4, y + 23);
}

void card_screen_step_badge(card_screen* s, int32_t n) {
    card_badge& b = s->badges[n];
    if (b.state == CARD_RECORD_OPENING && card_open_step(b.scale, b.count, b.duration)) b.state = CARD_RECORD_OPEN;
    else if (b.state == CARD_RECORD_OPEN) b.scale = DRAW_SCALE_ONE;
    else if (b.state == CARD_RECORD_CLOSING && card_close_step(b.scale, b.count, b.duration)) b.state = CARD_RECORD_IDLE;
    // The state is tested after the step, so a badge that has just finished closing is no longer
    // drawn, while one that has just opened is drawn at full size.
    if (b.state != CARD_RECORD_IDLE) card_screen_draw_badge(s, n);
}

void cardgame_80096E24(card_screen* s) {
    for (int32_t n = 0; n < CARD_SCREEN_BADGES; n++) card_screen_step_badge(s, n);
}

void card_screen_draw_popup(card_screen* s, int32_t n) {
    const card_popup& p = s->popups[n];
    // A style outside the table draws nothing, which protects the lookup below. The record's state
    // and texts go on as usual.
    if (p.style < 0 || p.style > 5) return;
    const popup_frame& f = popup_frames[p.style];
    // The 69 px move is left out of the pivot. That does no harm, because the popup scales in y
    // only and the pivot's x plays no part.
    int32_t x = p.x + (p.style == 2 && p.flag == 1 ? 69 : 0);
    card_sheet_draw_scaled(f.sheet, f.frame, x, p.y, 0, DRAW_SCALE_ONE, p.scale, p.x + f.dx, p.y + f.dy);
}

void cardgame_80097238(card_screen* s, int32_t n) {
    const card_popup& p = s->popups[n];
    // Windows 1 and 2 are also written by the banner, so a popup and a banner that both show
    // numbers would overwrite each other's.
    show_number(s, 1, p.numbers[0], p.x + 103, p.y + 4);
    show_number(s, 2, p.numbers[1], p.x + 103, p.y + 17);
}

void cardgame_800973E4(card_screen* s, int32_t n, int32_t w) {
    const card_popup& p = s->popups[n];
    // The text must be set before its width can be measured, so the line is first shown at x 0 and
    // then moved. A width of 100 puts it at x 110, centred on x 160.
    card_screen_show_message(s, w, TEXT_FILE, p.value, 0, p.y + 4);
    message_window* window = card_screen_window(s, w);
    if (!window) return;
    int32_t width = text_width(window);
    window->message_set_position(window, 160 - width / 2, p.y + 4);
    // The row is set for both cases because the window is reused and would otherwise keep the last
    // colour.
    window->message_set_palette_row(window, p.value == 31 ? 3 : 0);
}

namespace {

// The text a popup shows once it is open; value 0 hides its window instead.
void popup_text(card_screen* s, int32_t n, bool opened) {
    card_popup& p = s->popups[n];
    int32_t w = popup_windows[n];
    if (w < 0) return;
    if (p.value == 0) {
        card_screen_hide_window(s, w);
        return;
    }
    // Popups 0 and 5 set their text once, in the step that finishes the opening, so a later change
    // to another nonzero value does not show. Popups 2 and 3 set theirs again in each open step
    // and follow the value. Popup 4 waits until the step after the opening.
    switch (n) {
    case 0:
        if (opened) card_screen_show_message(s, w, TEXT_FILE, p.value, p.x + 24, p.y + 4);
        return;
    case 2: card_screen_show_message(s, w, POPUP_TEXT_FILE, p.value, p.x + 4, p.y + 4); return;
    case 3: card_screen_show_message(s, w, TEXT_FILE, p.value, p.x + 4, p.y + 4); return;
    case 4:
        if (opened) return;
        if (p.value == POPUP_ASK) {
            // The first open step swaps in message 42 or 64 of the battle's own text file.
            if (p.flag == 0) {
                p.value = 42;
                card_screen_show_message(s, w, TEXT_FILE, p.value, p.x + 24, p.y + 4);
            } else {
                p.value = 64;
                cardgame_80097238(s, n);
                card_screen_show_message(s, w, TEXT_FILE, p.value, p.x + 73, p.y + 4);
            }
            return;
        }
        card_screen_hide_window(s, 1);
        card_screen_hide_window(s, 2);
        card_screen_show_message(s, w, ASK_TEXT_FILE, p.value, p.x + 4, p.y + 4);
        return;
    case 5:
        if (!opened) return;
        if (p.style == 5) {
            cardgame_800973E4(s, n, w);
        } else {
            // Message 36 starts 20 px further left than the others.
            card_screen_show_message(s, w, TEXT_FILE, p.value, p.x + (p.value == 36 ? 4 : 24), p.y + 4);
        }
        return;
    default: return;
    }
}

} // namespace

void card_screen_step_popup(card_screen* s, int32_t n) {
    card_popup& p = s->popups[n];
    switch (p.state) {
    case CARD_RECORD_OPENING:
        if (card_open_step(p.scale, p.count, p.duration)) {
            p.state = CARD_RECORD_OPEN;
            popup_text(s, n, true);
        }
        break;
    case CARD_RECORD_OPEN: popup_text(s, n, false); break;
    case CARD_RECORD_CLOSING:
        // The texts are hidden from the first closing step on, since they do not shrink with the
        // frame. Popup 1 has window -1 and must be kept away from the call.
        if (popup_windows[n] >= 0) card_screen_hide_window(s, popup_windows[n]);
        // Popup 4 can also have put its two numbers into windows 1 and 2, so it clears those as
        // well.
        if (n == 4) {
            card_screen_hide_window(s, 1);
            card_screen_hide_window(s, 2);
        }
        if (card_close_step(p.scale, p.count, p.duration)) p.state = CARD_RECORD_IDLE;
        break;
    default: break;
    }
    if (p.state != CARD_RECORD_IDLE) card_screen_draw_popup(s, n);
}

void cardgame_800978F0(card_screen* s) {
    for (int32_t n = 0; n < CARD_SCREEN_POPUPS; n++) card_screen_step_popup(s, n);
}

void card_screen_draw_banner(card_screen* s) {
    const card_banner_record& b = s->banner;
    int32_t layout = b.layout & 3;
    // The pivot's x is 0, so the banner grows from the left edge of the screen. The confirming
    // state has no scale of its own and stays at full width.
    card_sheet_draw_scaled(SHEET_A, 26, banner_places[layout][0], banner_places[layout][1], 0,
                           bar_scale(b.state, b.count, b.duration), DRAW_SCALE_ONE, 0, 120);
}

void cardgame_80097A24(card_screen*) { card_sheet_draw(SHEET_A, 24, 28, 100, 0); }

namespace {

// What the banner shows once it is open.
void banner_opened(card_screen* s) {
    card_banner_record& b = s->banner;
    int32_t x = banner_places[b.layout & 3][0], y = banner_places[b.layout & 3][1];
    // Rows are 14 px apart and the cursor sits 1 px above its text row: row 0 is at y + 17 beside
    // the text at y + 18, row 1 at y + 31 beside y + 32.
    int32_t cursor_y = y + 14 * b.row + 17;
    switch (b.style) {
    case 1:
        show_cursor(s, 20, cursor_y);
        card_screen_show_message(s, BANNER_ROW_WINDOW, TEXT_FILE, 24, x + 27, y + 18);
        break;
    case 2:
    case 3:
        show_cursor(s, 20, cursor_y);
        card_screen_show_message(s, BANNER_ROW_WINDOW, TEXT_FILE, 69, x + 27, y + 18);
        // Style 2 sets row 0 explicitly, because the window may still have the colour that style 3
        // gave it.
        set_colour(s, BANNER_ROW_WINDOW, b.style == 3 ? 7 : 0);
        card_screen_show_message(s, 1, TEXT_FILE, 70, x + 27, y + 32);
        break;
    default:
        card_screen_hide_window(s, BANNER_ROW_WINDOW);
        hide_cursor(s);
        break;
    }
    // This runs after the style, so in layout 3 the message replaces any line the style put into
    // the row window, while the style's cursor stays.
    if ((b.layout & 3) == 3) {
        card_screen_show_message(s, BANNER_WINDOW, TEXT_FILE, 66, x + 27, y + 4);
        card_screen_show_message(s, BANNER_ROW_WINDOW, LAYOUT_TEXT_FILE, b.message, x + 27, y + 18);
        return;
    }
    if (b.message == 0) {
        card_screen_hide_window(s, BANNER_WINDOW);
        return;
    }
    card_screen_show_message(s, BANNER_WINDOW, TEXT_FILE, b.message, x + 27, y + 4);
    if (b.message == 19) {
        card_screen_show_message(s, BANNER_ROW_WINDOW, TEXT_FILE, 43, x + 27, y + 18);
        message_window* w = card_screen_window(s, BANNER_ROW_WINDOW);
        // The numbers follow the end of the line just set, so it has to be shown before it is
        // measured. With x 0 and a width of 60 they stand at x 101 and 115.
        int32_t width = w ? text_width(w) : 0;
        show_number(s, 1, s->panels[0].tab_number, x + 27 + width + 14, y + 18);
        show_number(s, 2, s->panels[1].tab_number, x + 27 + width + 28, y + 18);
    } else if (b.message == 62) {
        show_number(s, 1, s->banner_numbers[1], x + 27, y + 18);
        // Two neighbouring numbers share one name: 1 and 2 give entry 1, 3 and 4 give entry 2.
        card_screen_show_message(s, 2, NAME_TEXT_FILE, (s->banner_numbers[0] + 1) / 2, x + 27, y + 32);
    }
}

} // namespace

void card_screen_step_banner(card_screen* s) {
    card_banner_record& b = s->banner;
    int32_t y = banner_places[b.layout & 3][1];
    switch (b.state) {
    case CARD_RECORD_OPENING:
        // Texts and cursor come up when the count is spent, so they do not stand beside a banner
        // that is still growing.
        if (card_count_down(b.count)) {
            b.state = CARD_RECORD_OPEN;
            banner_opened(s);
        }
        break;
    case CARD_RECORD_OPEN:
        if ((b.layout & 3) == 3) cardgame_80097A24(s);
        // Placing the cursor again in each open step makes it follow b.row when the selection
        // changes.
        if (b.style != 0) show_cursor(s, 20, y + 14 * b.row + 17);
        break;
    case CARD_RECORD_CONFIRMING:
        // With the count spent the banner leaves, gone in the next step.
        if (confirm_swing(s, b.count, 20, y + 14 * b.row + 17)) b.state = CARD_RECORD_LEAVING;
        break;
    case CARD_RECORD_LEAVING:
        // Windows 1 to 3 are cleared along with the banner's own two, because the styles and
        // messages 19 and 62 borrow the first two of them for rows and numbers.
        for (int32_t w : {(int32_t)BANNER_WINDOW, (int32_t)BANNER_ROW_WINDOW, 1, 2, 3}) card_screen_hide_window(s, w);
        hide_cursor(s);
        if (card_count_down(b.count)) b.state = CARD_RECORD_IDLE;
        break;
    default: break;
    }
    if (b.state != CARD_RECORD_IDLE) card_screen_draw_banner(s);
}

void card_screen_draw_title(card_screen* s) {
    const card_title_bar& t = s->title;
    card_sheet_draw_scaled(SHEET_B, 1, 0, 96, 0, bar_scale((uint8_t)t.state, t.count, t.duration), DRAW_SCALE_ONE, 0, 134);
}

void card_screen_step_title(card_screen* s) {
    card_title_bar& t = s->title;
    // The title bar goes through the same states as the banner, but at a fixed place: the cursor
    // is at x 10 and 101 + 14 x row, and its one text is message 32. After a confirm it too
    // vanishes at once, as its count is already spent.
    switch (t.state) {
    case CARD_RECORD_OPENING:
        if (card_count_down(t.count)) {
            t.state = CARD_RECORD_OPEN;
            show_cursor(s, 10, 14 * t.row + 101);
            card_screen_show_message(s, TITLE_WINDOW, TEXT_FILE, 32, 24, 101);
        }
        break;
    case CARD_RECORD_OPEN: show_cursor(s, 10, 14 * t.row + 101); break;
    case CARD_RECORD_CONFIRMING:
        if (confirm_swing(s, t.count, 10, 14 * t.row + 101)) t.state = CARD_RECORD_LEAVING;
        break;
    case CARD_RECORD_LEAVING:
        // Window and cursor are hidden again in each leaving step, which does no harm and also
        // covers a leave that skipped the confirm.
        card_screen_hide_window(s, TITLE_WINDOW);
        hide_cursor(s);
        if (card_count_down(t.count)) t.state = CARD_RECORD_IDLE;
        break;
    default: break;
    }
    if (t.state != CARD_RECORD_IDLE) card_screen_draw_title(s);
}

int32_t card_screen_hand_offset(card_screen*, int32_t n, int32_t i) {
    // Small hands keep a fixed spacing; larger ones share CARD_HAND_WIDTH among n cards. The
    // quotient is rounded down before it is multiplied, so the gaps are all equal and the last
    // card may end a little short of the full width.
    if (n <= CARD_HAND_SPACED) return i * CARD_HAND_SPACING;
    return i * (CARD_HAND_WIDTH / n);
}

// Draws everything from the record and the layout table: marks, words, numbers, then the frames of
// sheet A. It also advances the panel's clock, so it should run once per step for each player, or
// the blinking speeds up.
void card_screen_draw_panel(card_screen* s, int32_t player) {
    card_panel& p = s->panels[player];
    const panel_layout& l = panel_layouts[player];
    int32_t shift = panel_shift(player);
    int32_t px = p.x, py = p.y + shift;
    // The number area slides sideways on its own, so it has its own position, but it gets the same
    // vertical shift as the body.
    int32_t nx = p.number_x, ny = p.number_y + shift;
    auto at = [&](int32_t pair, int32_t dx, int32_t& x, int32_t& y) {
        x = px + l.pairs[pair][0] + dx;
        y = py + l.pairs[pair][1];
    };
    auto from_number = [&](int32_t pair, int32_t& x, int32_t& y) {
        x = nx + l.pairs[pair][0];
        y = ny + l.pairs[pair][1];
    };
    int32_t x = 0, y = 0;
    // Marks, in the cycling palette.
    int32_t mark_palette = mark_cycle[p.clock % 36 / 6];
    // The first five marks belong to the five slots, 42 px apart: for player 0 they are at 11, 53,
    // 95, 137 and 179 from the panel's x.
    for (int32_t i = 0; i < 5; i++) {
        if (!p.marks[i]) continue;
        at(PAIR_MARKS, SLOT_STEP * i, x, y);
        card_sheet_draw(SHEET_B, 13, x, y, mark_palette);
    }
    // Marks 8 and 9 stand at the two word pictures and 6 and 7 at the two right-hand frames, so
    // they need places of their own rather than the slot step.
    const struct {
        int32_t mark, pair, frame;
    } single_marks[] = {{8, PAIR_MARK8, 12}, {9, PAIR_MARK9, 12}, {6, PAIR_MARK6, 14}, {7, PAIR_MARK7, 14}};
    for (const auto& m : single_marks) {
        if (!p.marks[m.mark]) continue;
        at(m.pair, 0, x, y);
        card_sheet_draw(SHEET_B, m.frame, x, y, mark_palette);
    }
    if (p.marks[5]) {
        from_number(PAIR_MARK5, x, y);
        card_sheet_draw(SHEET_B, 15, x, y, mark_palette);
    }
    // The two word pictures.
    const uint8_t* words = word_frames[language_index()];
    // A marked word runs through palette rows 1 to 4, 6 ticks each; clock 13 gives 13 / 6 + 1 = 3.
    // Row 0 is left for unmarked words.
    int32_t word_palette = p.clock % 24 / 6 + 1;
    at(PAIR_WORD1, 0, x, y);
    card_sheet_draw(SHEET_B, words[0], x, y, p.marks[8] ? word_palette : 0);
    at(PAIR_WORD2, 0, x, y);
    card_sheet_draw(SHEET_B, words[1], x, y, p.marks[9] ? word_palette : 0);
    // The numbers.
    at(PAIR_VALUE5, 0, x, y);
    // Counters are padded to two digits, so 5 reads 05. The values beside the words, value8 and
    // value9, have three places and no leading zeros.
    card_sprite_digits(p.values[5], x, y, 2, 1);
    at(PAIR_VALUE6, 0, x, y);
    card_sprite_digits(p.values[6], x, y, 2, 1);
    at(PAIR_VALUE8, 0, x, y);
    card_sprite_digits(p.value8, x, y, 3, 0);
    at(PAIR_VALUE9, 0, x, y);
    card_sprite_digits(p.value9, x, y, 3, 0);
    for (int32_t i = 0; i < 5; i++) {
        at(PAIR_COUNTERS, SLOT_STEP * i, x, y);
        card_sprite_digits(p.values[i], x, y, 2, 1);
    }
    from_number(PAIR_VALUE7, x, y);
    card_sprite_digits(p.value7, x, y, 2, 1);
    // Sheet A: tab, the blinking frames, slot icons, number area and body.
    int32_t phase = blink_cycle[p.clock % 30 / 6];
    // A set mark makes its frame blink through base, base + 1 and base + 2; without the mark the
    // frame stays at the base. At clock 14 the phase is 2, so slot 0 shows frame 31.
    auto blink = [&](int32_t mark) { return p.marks[mark] ? phase : 0; };
    // Player 0's tabs start at frame 17 and player 1's at 20, so a tab_number above 2 would show
    // player 0 a frame from player 1's set.
    card_sheet_draw(SHEET_A, l.bytes[2] + p.tab_number, p.tab_x, p.tab_y + shift, 0);
    at(PAIR_FRAME9, 0, x, y);
    card_sheet_draw(SHEET_A, 9 + blink(7), x, y, 0);
    at(PAIR_FRAME6, 0, x, y);
    card_sheet_draw(SHEET_A, 6 + blink(6), x, y, 0);
    card_sheet_draw(SHEET_A, 49 + blink(5), nx, ny, 0);
    for (int32_t i = 0; i < 5; i++) {
        at(PAIR_ICONS, SLOT_STEP * i, x, y);
        card_sheet_draw(SHEET_A, slot_icon_frames[i] + blink(i), x, y, 0);
    }
    from_number(PAIR_NUMBER_AREA, x, y);
    card_sheet_draw(SHEET_A, l.bytes[3], x, y, 0);
    card_sheet_draw(SHEET_A, l.bytes[1], px, py, 0);
    // The 16-bit clock wraps at 65536, which is no multiple of the 24, 30 or 36 tick cycles, so
    // the blinking makes one small jump there.
    p.clock = (uint16_t)(p.clock + card_ticks());
}

void card_screen_step_panel(card_screen* s, int32_t player) {
    card_panel& p = s->panels[player];
    // The one-step signal of a finished slide out.
    if (p.done == CARD_PANEL_LEFT) p.done = 0;
    // A resting panel keeps the positions its last slide stored.
    if (p.state == CARD_PANEL_IDLE || p.state == CARD_PANEL_AT_REST) return;
    bool spent = card_count_down(p.count);
    // A duration of 0 counts as 1, so the divisions below cannot fail.
    int32_t count = p.count, duration = p.duration > 0 ? p.duration : 1;
    bool entering = p.state == CARD_PANEL_BOTH_IN || p.state == CARD_PANEL_ONE_IN;
    // The end positions are stored outright, because the ticks may have taken the count past 0 and
    // the formulas would then overshoot.
    if (spent) {
        p.count = p.duration = 0;
        if (entering) {
            // This is read before the state is overwritten, as it decides whether the number area
            // and tab also get their end places.
            bool both = p.state == CARD_PANEL_BOTH_IN;
            p.state = CARD_PANEL_AT_REST;
            p.y = card_panel_rest_y[player];
            if (both) {
                p.number_x = CARD_NUMBER_IN_X;
                p.tab_x = CARD_TAB_IN_X;
                p.tab_y = card_panel_tab_y[player];
            }
        } else {
            bool both = p.state == CARD_PANEL_BOTH_OUT;
            p.state = CARD_PANEL_IDLE;
            // Set after the clearing at the top, so the signal lasts until this panel's next step
            // and must be read before then.
            p.done = CARD_PANEL_LEFT;
            p.y = card_panel_hidden_y[player];
            if (both) {
                p.number_x = CARD_NUMBER_OUT_X;
                p.tab_x = p.tab_y = CARD_TAB_OUT_X;
            }
        }
        return;
    }
    // count falls from duration to 0, so the offset from the goal shrinks with it. Player 0
    // entering with 5 of 10 ticks left is at 141 + 100 x 5 / 10 = 191; leaving with 8 of 10 left
    // it is at 241 - 80 = 161.
    if (entering) p.y = (int16_t)(card_panel_rest_y[player] - (card_panel_rest_y[player] - card_panel_hidden_y[player]) * count / duration);
    else p.y = (int16_t)(card_panel_hidden_y[player] - (card_panel_hidden_y[player] - card_panel_rest_y[player]) * count / duration);
    switch (p.state) {
    case CARD_PANEL_BOTH_IN:
        // The tab slides in at its own row: a slide out or a single panel's slide left it at
        // (314, 314), off the screen.
        p.number_x = (int16_t)(CARD_NUMBER_IN_X + SLIDE_X * count / duration);
        p.tab_x = (int16_t)(CARD_TAB_IN_X + SLIDE_X * count / duration);
        p.tab_y = card_panel_tab_y[player];
        break;
    case CARD_PANEL_BOTH_OUT:
        // The slide out starts 39 px left of the outer place and moves right to it. tab_y is left
        // alone, so the tab keeps its row until the end parks it.
        p.number_x = (int16_t)(CARD_NUMBER_OUT_X - SLIDE_X * count / duration);
        p.tab_x = (int16_t)(CARD_TAB_OUT_X - SLIDE_X * count / duration);
        break;
    // When a single panel slides, the number area and tab take no part and are held at their outer
    // places.
    default:
        p.number_x = CARD_NUMBER_OUT_X;
        p.tab_x = p.tab_y = CARD_TAB_OUT_X;
        break;
    }
}

void card_screen_draw_label(card_screen* s, int32_t player) {
    const card_panel& p = s->panels[player];
    int32_t row = main_screen_pos != 0;
    // p.y is used without panel_shift, because row 1 of label_sprite includes the 12 px: 51
    // becomes 63 for player 0 and 35 becomes 23 for player 1.
    int32_t x = p.x + label_sprite[row][player][0], y = p.y + label_sprite[row][player][1];
    card_sheet_draw_scaled(SHEET_A, player == 0 ? 68 : 67, x, y, 0, p.label_scale, DRAW_SCALE_ONE, x, y);
}

void card_screen_step_label(card_screen* s, int32_t player) {
    card_panel& p = s->panels[player];
    if (p.label_state == CARD_RECORD_OPENING && card_open_step(p.label_scale, p.label_count, p.label_duration))
        p.label_state = CARD_RECORD_OPEN;
    else if (p.label_state == CARD_RECORD_CLOSING && card_close_step(p.label_scale, p.label_count, p.label_duration))
        p.label_state = CARD_RECORD_IDLE;
    // A label that has just finished closing returns here undrawn. Its text is already gone, as
    // the closing steps before hid the window.
    if (p.label_state == CARD_RECORD_IDLE) return;
    card_screen_draw_label(s, player);
    int32_t row = main_screen_pos != 0;
    // Windows 4 and 5 belong to players 0 and 1. The text shows only at full width and is placed
    // again in each step, so it moves with the panel.
    if (p.label_state == CARD_RECORD_OPEN)
        card_screen_show_message(s, 4 + player, TEXT_FILE, 63, p.x + label_text[row][player][0], p.y + label_text[row][player][1]);
    else card_screen_hide_window(s, 4 + player);
}

void card_screen_draw_marker(card_screen*, card_marker* m) {
    // blink counts calls rather than ticks. Calls 0 to 3 use palette 0, 4 to 7 palette 3 and 8 to
    // 11 palette 1; at 12 it returns to 0.
    m->blink++;
    if (m->blink / 4 == 3) m->blink = 0;
    int32_t palette = m->blink / 4 == 1 ? 3 : m->blink / 4 == 2 ? 1 : 0;
    card_sheet_draw(SHEET_B, 8, m->x, m->y, palette);
}

// Changed from the console, whose byte count wrapped past 0 and then divided by a duration of
// 0: a count that the ticks use up arrives at once.
void cardgame_80099D18(card_marker* m) {
    int32_t t = card_ticks();
    if (m->count <= t) {
        m->count = 0;
        m->x = m->target_x;
        m->y = m->target_y;
        m->state = 1;
    } else {
        // The count is still above 0 here, and whoever starts a move must set a duration that is
        // not 0, since the next lines divide by it.
        m->count = (uint8_t)(m->count - t);
        // With start 100, target 40 and 3 of 12 ticks left, x is 40 + 60 x 3 / 12 = 55.
        m->x = (int16_t)(m->target_x - (m->target_x - m->start_x) * m->count / m->duration);
        m->y = (int16_t)(m->target_y - (m->target_y - m->start_y) * m->count / m->duration);
    }
}

void card_screen_step_markers(card_screen* s) {
    for (card_marker& m : s->markers) {
        // A marker that arrives in this step changes to state 1 and is still drawn below, already
        // at its target. Markers in states other than 1 and 2 are left out.
        if (m.state == 2) cardgame_80099D18(&m);
        if (m.state == 1 || m.state == 2) card_screen_draw_marker(s, &m);
    }
}

// Labels are stepped before the panels, so while a panel slides its label uses the position from
// the step before. Both panels are drawn after their slides and even when idle, where their hidden
// rows keep them off the screen and their clocks run on.
void cardgame_80099F60(card_screen* s) {
    card_screen_step_label(s, 0);
    card_screen_step_label(s, 1);
    card_screen_step_panel(s, 0);
    card_screen_step_panel(s, 1);
    card_screen_draw_panel(s, 0);
    card_screen_draw_panel(s, 1);
}
