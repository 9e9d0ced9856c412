// The card battle screen's stand-in: every method logs its slot and arguments; the banner, the
// title bar, the panels and the background reach their end state at once, and the card code
// reads the card data record, so that the rules run to the end without the screen.
#include <cstdarg>

#include "src/cardgame/card_screen.h"
#include "src/main/heap.h"
#include "src/main/standin_calls.h"

namespace {

// Keeps a journal of the calls made on the card screen and gives the few answers that callers read
// back from it. card_screen_create allocates the screen as a task and fills its function pointers
// with the functions here. Each of those passes its slot and arguments to log_call first; the
// banner, title and whole-panel ones then write their end state into the screen straight away.
// card_code alone does real work, going through the shared current card and putting it back
// afterwards. card_screen_calls and card_screen_last_call search the journal, which keeps the
// earliest CARD_SCREEN_LOG calls.
void log_call(card_screen* s, int32_t slot, int32_t n = 0, ...) {
    if (s->call_count < (uint32_t)CARD_SCREEN_LOG) {
        card_screen_call& c = s->calls[s->call_count];
        // The slot is stored in a byte but searched for as a full int32_t, so only ids from 0 to
        // 255 can be found again.
        c.slot = (uint8_t)slot;
        va_list ap;
        va_start(ap, n);
        // n has to match the number of int32_t values passed, because va_arg cannot tell where
        // they end. Arguments from n onward are left unwritten, so read only as many as the slot's
        // method logs.
        for (int32_t i = 0; i < n && i < 5; i++) c.args[i] = va_arg(ap, int32_t);
        va_end(ap);
    }
    // Counts calls even once the log is full, so call_count can exceed the number of stored
    // entries and readers must clamp it.
    s->call_count++;
}

// The background fades in over one frame instead of its animation.
void idle_loader(task_object*, void*) {}

// The task is the card_screen itself, allocated at that size by card_screen_create, which is what
// makes the cast valid. A fade-in requested earlier becomes full the next time this runs; other
// fade states are left alone.
void screen_build(task_object* task, void*) {
    auto* s = (card_screen*)task;
    if (task->state == TASK_STATE_END) return;
    if (s->fade_state == CARD_FADE_IN) s->fade_state = CARD_FADE_FULL;
}

void set_panel_value(card_screen* s, int32_t p, int32_t k, int32_t v) { log_call(s, CARD_SCREEN_SET_PANEL_VALUE, 3, p, k, v); }
void show_badge(card_screen* s, int32_t b, int32_t p) { log_call(s, CARD_SCREEN_SHOW_BADGE, 2, b, p); }
void hide_badge(card_screen* s, int32_t b) { log_call(s, CARD_SCREEN_HIDE_BADGE, 1, b); }
void show_popup(card_screen* s, int32_t p, int32_t st, int32_t v, int32_t x, int32_t y) {
    log_call(s, CARD_SCREEN_SHOW_POPUP, 5, p, st, v, x, y);
}
void hide_popup(card_screen* s, int32_t p) { log_call(s, CARD_SCREEN_HIDE_POPUP, 1, p); }
void clear_marks(card_screen* s) { log_call(s, CARD_SCREEN_CLEAR_MARKS); }
void set_marks(card_screen* s, int32_t m) { log_call(s, CARD_SCREEN_SET_MARKS, 1, m); }
void panel_out(card_screen* s, int32_t p) { log_call(s, CARD_SCREEN_PANEL_OUT, 1, p); }
void panel_in(card_screen* s, int32_t p) { log_call(s, CARD_SCREEN_PANEL_IN, 1, p); }
void panels_out(card_screen* s) {
    log_call(s, CARD_SCREEN_PANELS_OUT);
    // Only the calls for all panels together touch panel_done; panel_out and panel_in for a single
    // panel are just logged.
    s->panel_done = 0;
}
void panels_in(card_screen* s) {
    log_call(s, CARD_SCREEN_PANELS_IN);
    s->panel_done = CARD_SCREEN_OPEN;
}
void panels_reset(card_screen* s) {
    log_call(s, CARD_SCREEN_PANELS_RESET);
    s->panel_done = 0;
}
void show_label(card_screen* s, int32_t p) { log_call(s, CARD_SCREEN_SHOW_LABEL, 1, p); }
void hide_label(card_screen* s, int32_t p) { log_call(s, CARD_SCREEN_HIDE_LABEL, 1, p); }
// The offset is 0 for every n and i, so positions computed from it do not depend on the hand.
int32_t hand_offset(card_screen* s, int32_t n, int32_t i) {
    log_call(s, CARD_SCREEN_HAND_OFFSET, 2, n, i);
    return 0;
}
void place_marker(card_screen* s, int32_t m, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_PLACE_MARKER, 3, m, x, y); }
void move_marker(card_screen* s, int32_t m, int32_t f, int32_t x, int32_t y) {
    log_call(s, CARD_SCREEN_MOVE_MARKER, 4, m, f, x, y);
}
void show_banner(card_screen* s, int32_t message, int32_t style, int32_t row, int32_t layout) {
    log_call(s, CARD_SCREEN_SHOW_BANNER, 4, message, style, row, layout);
    // The banner fields are 16 bits wide, so values outside -32768 to 32767 do not survive here,
    // while the log keeps the full int32_t.
    s->banner = {CARD_SCREEN_OPEN, (int16_t)message, (int16_t)style, (int16_t)row, (int16_t)layout};
}
void hide_banner(card_screen* s) {
    log_call(s, CARD_SCREEN_HIDE_BANNER);
    s->banner.state = 0;
}
void confirm_banner(card_screen* s) {
    log_call(s, CARD_SCREEN_CONFIRM_BANNER);
    // Ends in the same state as hide_banner, so only the logged slot tells the two apart. Message
    // and row stay readable after closing.
    s->banner.state = 0;
}
void set_banner_row(card_screen* s, int32_t row) {
    log_call(s, CARD_SCREEN_SET_BANNER_ROW, 1, row);
    s->banner.row = (int16_t)row;
}
void show_title(card_screen* s, int32_t row) {
    log_call(s, CARD_SCREEN_SHOW_TITLE, 1, row);
    s->title_state = CARD_SCREEN_OPEN;
    s->title_row = row;
}
void hide_title(card_screen* s) {
    log_call(s, CARD_SCREEN_HIDE_TITLE);
    s->title_state = 0;
}
void confirm_title(card_screen* s) {
    log_call(s, CARD_SCREEN_CONFIRM_TITLE);
    s->title_state = 0;
}
void set_title_row(card_screen* s, int32_t row) {
    log_call(s, CARD_SCREEN_SET_TITLE_ROW, 1, row);
    // Takes effect whether or not the title is open, and the row is not range checked.
    s->title_row = row;
}
void deal_row(card_screen* s, int32_t f, int32_t n, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_DEAL_ROW, 4, f, n, x, y); }
void move_card(card_screen* s, int32_t c, int32_t f, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_MOVE_CARD, 4, c, f, x, y); }
void slide_card(card_screen* s, int32_t c, int32_t f, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_SLIDE_CARD, 4, c, f, x, y); }
void present_card(card_screen* s, int32_t c, int32_t f, int32_t x, int32_t y) {
    log_call(s, CARD_SCREEN_PRESENT_CARD, 4, c, f, x, y);
}
void init_card(card_screen* s, int32_t c, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_INIT_CARD, 3, c, x, y); }
void clear_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_CLEAR_CARD, 1, c); }
void glow_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_GLOW_CARD, 1, c); }
void scale_card(card_screen* s, int32_t c, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_SCALE_CARD, 3, c, x, y); }
void zoom_card(card_screen* s, int32_t c, int32_t f, int32_t x, int32_t y) { log_call(s, CARD_SCREEN_ZOOM_CARD, 4, c, f, x, y); }
void flip_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_FLIP_CARD, 1, c); }
void shake_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_SHAKE_CARD, 1, c); }
void wobble_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_WOBBLE_CARD, 1, c); }
void flash_card(card_screen* s, int32_t c) { log_call(s, CARD_SCREEN_FLASH_CARD, 1, c); }
void hold_card(card_screen* s, int32_t c, int32_t k) { log_call(s, CARD_SCREEN_HOLD_CARD, 2, c, k); }
void set_card_picture(card_screen* s, int32_t c, int32_t slot) { log_call(s, CARD_SCREEN_SET_CARD_PICTURE, 2, c, slot); }

// Looks up a match slot's card through slot_map and returns the first value of its picture data. A
// result of 0 can mean a slot out of range or a card without a picture.
int32_t card_code(card_screen* s, int32_t slot) {
    log_call(s, CARD_SCREEN_CARD_CODE, 1, slot);
    // Must come before slot_map is indexed; a rejected slot has still been logged.
    if (slot < 0 || slot >= CARD_MATCH_SLOTS) return 0;
    // card_select_picture takes no card argument and works on the current one, so this screen's
    // card is made current for the lookup and the caller's is restored before returning.
    card_object* previous = card_module;
    card_make_current(&s->card);
    // Pictures are selected by the map entry plus one: an entry of 4 selects 5.
    card_select_picture(s->slot_map[slot] + 1);
    int32_t code = s->card.picture ? s->card.picture[0] : 0;
    card_make_current(previous);
    return code;
}

// The three pointers are neither read nor logged; the full slot count is reported whatever they
// hold.
int32_t upload_pictures(card_screen* s, int16_t*, const int16_t*, const int16_t*) {
    log_call(s, CARD_SCREEN_UPLOAD_PICTURES);
    return CARD_MATCH_SLOTS;
}

} // namespace

card_screen* card_screen_create(int16_t* slot_map) {
    standin_call("card_screen_create");
    auto* s = (card_screen*)task_create(screen_build, (int32_t)sizeof(card_screen), 0);
    // The pointer is kept, not the contents: the caller's array must outlive the screen, and later
    // changes to it show up in card_code.
    s->slot_map = slot_map;
    // Saved and restored around the setup so that creating a screen leaves the caller's current
    // card in place.
    card_object* previous = card_module;
    card_init(&s->card);
    card_make_current(previous);
    s->card_screen_set_panel_value = set_panel_value;
    s->card_screen_show_badge = show_badge;
    s->card_screen_hide_badge = hide_badge;
    s->card_screen_show_popup = show_popup;
    s->card_screen_hide_popup = hide_popup;
    s->card_screen_clear_marks = clear_marks;
    s->card_screen_set_marks = set_marks;
    s->card_screen_panel_out = panel_out;
    s->card_screen_panel_in = panel_in;
    s->card_screen_panels_out = panels_out;
    s->card_screen_panels_in = panels_in;
    s->card_screen_panels_reset = panels_reset;
    s->card_screen_show_label = show_label;
    s->card_screen_hide_label = hide_label;
    s->card_screen_hand_offset = hand_offset;
    s->card_screen_place_marker = place_marker;
    s->card_screen_move_marker = move_marker;
    s->card_screen_show_banner = show_banner;
    s->card_screen_hide_banner = hide_banner;
    s->card_screen_confirm_banner = confirm_banner;
    s->card_screen_set_banner_row = set_banner_row;
    s->card_screen_show_title = show_title;
    s->card_screen_hide_title = hide_title;
    s->card_screen_confirm_title = confirm_title;
    s->card_screen_set_title_row = set_title_row;
    s->card_screen_deal_row = deal_row;
    s->card_screen_move_card = move_card;
    s->card_screen_slide_card = slide_card;
    s->card_screen_present_card = present_card;
    s->card_screen_init_card = init_card;
    s->card_screen_clear_card = clear_card;
    s->card_screen_glow_card = glow_card;
    s->card_screen_scale_card = scale_card;
    s->card_screen_zoom_card = zoom_card;
    s->card_screen_flip_card = flip_card;
    s->card_screen_shake_card = shake_card;
    s->card_screen_wobble_card = wobble_card;
    s->card_screen_flash_card = flash_card;
    s->card_screen_hold_card = hold_card;
    s->card_screen_set_card_picture = set_card_picture;
    s->card_screen_card_code = card_code;
    s->card_screen_upload_pictures = upload_pictures;
    return s;
}

// Counts stored entries only, so calls made after the log filled up are missing from the result.
uint32_t card_screen_calls(const card_screen* s, int32_t slot) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < s->call_count && i < (uint32_t)CARD_SCREEN_LOG; i++) n += s->calls[i].slot == slot;
    return n;
}

const card_screen_call* card_screen_last_call(const card_screen* s, int32_t slot) {
    // Starts at the smaller of call_count and the log size and walks back. With three calls it
    // tests entries 2, 1 and 0; an empty log skips the loop. The returned pointer refers into the
    // screen's own log.
    for (uint32_t i = s->call_count < (uint32_t)CARD_SCREEN_LOG ? s->call_count : (uint32_t)CARD_SCREEN_LOG; i-- > 0;)
        if (s->calls[i].slot == slot) return &s->calls[i];
    return nullptr;
}

// The task does nothing when run and never changes its own state, so ending it is left to others.
task_object* card_load_task_new() {
    standin_call("card_load_task_new");
    return task_create(idle_loader, (int32_t)sizeof(task_object), 0);
}
