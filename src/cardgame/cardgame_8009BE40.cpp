// The card battle screen's 42 methods, each of which arms a record and plays its sound; the
// screen's creation, its text windows, the upload of every card picture of the match, and the
// loader task of the card battle's files.
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/main/cdload.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : uint32_t {
    SOUND_OPEN = 0x40019,
    SOUND_CLOSE = 0x4001A,
    SOUND_CONFIRM = 0x8004503C,
    SOUND_DEAL = 0x8004603C,
    SOUND_GLOW = 0x4001C,
    SOUND_FLIP = 0x8004613E,
    SOUND_SHAKE = 0x9C0003,
    SOUND_FLASH = 0x40014,
};

// Each closing time is half the matching opening time. The lead-in of 16 is tied to the growth per
// frame in card_sprite_arc: another value would make a presented card jump in size at its first
// step.
enum : int32_t {
    POPUP_OPEN_FRAMES = 12,
    POPUP_CLOSE_FRAMES = 6,
    BADGE_OPEN_FRAMES = 10,
    BADGE_CLOSE_FRAMES = 5,
    BAR_OPEN_FRAMES = 12,
    BAR_CLOSE_FRAMES = 6,
    BAR_CONFIRM_FRAMES = 10,
    PANELS_IN_FRAMES = 20,
    PANELS_OUT_FRAMES = 10,
    PANEL_IN_FRAMES = 10,
    PANEL_OUT_FRAMES = 5,
    PRESENT_LEAD_IN = 16,
    CARD_DATA_FACE = 0,
    CARD_DATA_LEFT = 1,
    CARD_DATA_RIGHT = 2,
    CARD_DATA_VALUE5 = 5,
    LOAD_GROUP_END = 0xFFFE,
    LOAD_END = 0xFFFF,
    CARD_LOAD_FILES = 12,
};

// The methods take indexes that the callers keep in range; one outside it is logged and does
// nothing instead of writing outside the screen.
bool in_range(const char* what, int32_t n, int32_t count) {
    if (n >= 0 && n < count) return true;
    port_log("card screen: %s %d is out of range (0 to %d): ignored", what, n, count - 1);
    return false;
}

bool card_ok(int32_t card) { return in_range("card", card, CARD_SCREEN_CARDS); }
bool player_ok(int32_t player) { return in_range("player", player, CARD_SIDES); }

void play(uint32_t id) { sound_module.sound_play(id); }

// The card data record of the card number in a slot; null when the slot or its number has none.
const uint8_t* slot_card_data(const card_screen* s, int32_t slot) {
    if (!in_range("picture slot", slot, CARD_MATCH_SLOTS)) return nullptr;
    return card_slot_data(s->slot_map, slot);
}

// The start is the card's present place, so a card redirected in mid-flight goes on from where it
// is. The state is left alone, and remaining equals duration because the move steps divide by
// duration.
void retarget(card_sprite& c, int32_t frames, int32_t x, int32_t y) {
    c.remaining = c.duration = frames;
    c.target_x = x;
    c.target_y = y;
    c.start_x = c.x;
    c.start_y = c.y;
}

void arm_move(card_sprite& c, uint8_t state, int32_t frames, int32_t x, int32_t y) {
    c.state = state;
    retarget(c, frames, x, y);
}

void place_card(card_sprite& c, int32_t index, int32_t x, int32_t y) {
    // Clearing the whole record also drops any highlight, effect, mark, icons and busy flag left
    // from earlier use.
    c = {};
    c.x = x;
    c.y = y;
    // The three pairs of scales must agree, or the next move would start to change the card's
    // size.
    c.scale_x = c.scale_y = c.target_scale_x = c.target_scale_y = c.start_scale_x = c.start_scale_y = DRAW_SCALE_ONE;
    c.index = (int16_t)index;
    c.state = CARD_SPRITE_REST;
    c.face = CARD_FACE_UP;
}

// The effect animations: elapsed 0, not busy, resting place remembered.
void arm_effect(card_sprite& c, uint8_t state, uint8_t effect) {
    c.state = state;
    // The effect steps count up from 0 to their limits, so no duration is needed.
    c.remaining = 0;
    // The number must match the EFFECT_ values that draw_effect switches on: 1 shake, 2 flash, 3
    // hold, 4 short hold.
    c.effect = effect;
    c.busy = 0;
    // Shake and wobble compute each position from this place and return to it at their end.
    c.start_x = c.x;
    c.start_y = c.y;
}

struct load_entry {
    int16_t file;
    int16_t language; // 1: the file id is increased by records_language
};

} // namespace

// Slot k reads entry k - CARD_FIXED_PICTURE_SLOT. The array size comes from the slot constants, so
// a list that is too short would compile and leave zeros at the end.
GAME_DATA(cardgame) const int16_t card_fixed_pictures[(int32_t)CARD_MATCH_SLOTS - CARD_FIXED_PICTURE_SLOT] = {
    80,  99,  140, 184, 229, 251, 313, 314, 315, // slots 80-88
    60,  61,  62,  64,  65,  66,  67,  70,  71,  72,  73,  74,  75,  76,  103, 104, 105, 106, 107, 108,
    109, 110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 147, 148, 149, 150, 151, 152, 154, 155,
    156, 157, 158, 159, 160, 161, 162, 163, 164, 189, 190, 191, 192, 194, 195, 196, 197, 198, 199, 200,
    201, 202, 203, 205, 206, 207, 232, 233, 234, 235, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246,
    247, 248, 249, 250, 275, 276, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 292, 293, 314,
};

// Files load in this order. The seven before the group mark make the task report ready; the last
// three load after that. The list must close with the end mark, which is what stops the task.
GAME_DATA(cardgame) const load_entry card_load_files[CARD_LOAD_FILES] = {
    {43, 1},   {15, 1},   {2038, 0}, {2039, 0}, {2040, 0},           {2041, 0},
    {2042, 0}, {(int16_t)LOAD_GROUP_END, 0}, {29, 1}, {22, 1}, {106, 1}, {(int16_t)LOAD_END, 0},
};

message_window* card_screen_window(card_screen* s, int32_t n) {
    // Place 0 belongs to the cursor, so window numbers start at 1. Without a work area there are
    // no windows and the result is null.
    if (n < 1 || n >= CARD_SCREEN_WINDOWS || !s->task.work) return nullptr;
    return (message_window*)((task_object**)s->task.work)[n];
}

message_cursor* card_screen_cursor(card_screen* s) {
    if (!s->task.work) return nullptr;
    return (message_cursor*)((task_object**)s->task.work)[0];
}

// base is the file id for language 0, and the current language is added to it. If the window or
// the text file is not there, the window keeps its old text and visibility. Text and position are
// set before it is made visible.
void card_screen_show_message(card_screen* s, int32_t w, int32_t base, int32_t n, int32_t x, int32_t y) {
    message_window* window = card_screen_window(s, w);
    if (!window) return;
    const uint8_t* table = cdload_module.cdload_load_file(base + records_language);
    if (!table) return;
    window->message_set_entry(window, table, n);
    window->message_set_position(window, x, y);
    window->message_set_visible(window, 1);
}

void card_screen_hide_window(card_screen* s, int32_t w) {
    message_window* window = card_screen_window(s, w);
    if (window) window->message_set_visible(window, 0);
}

void card_screen_set_panel_value(card_screen* s, int32_t player, int32_t kind, int32_t value) {
    if (!player_ok(player)) return;
    card_panel& p = s->panels[player];
    // Kinds 0 to 6 are stored as bytes, so 300 would become 44. Kinds 7 to 9 have wider fields of
    // their own, and any other kind is ignored.
    if (kind >= 0 && kind <= 6) p.values[kind] = (uint8_t)value;
    else if (kind == 7) p.value7 = value;
    else if (kind == 8) p.value8 = (int16_t)value;
    else if (kind == 9) p.value9 = (int16_t)value;
}

// Opening starts from scale 0 with count equal to duration; the popups and labels are armed in the
// same way.
void card_screen_show_badge(card_screen* s, int32_t badge, int32_t picture) {
    if (!in_range("badge", badge, CARD_SCREEN_BADGES)) return;
    card_badge& b = s->badges[badge];
    b.state = CARD_RECORD_OPENING;
    b.count = b.duration = BADGE_OPEN_FRAMES;
    b.scale = 0;
    b.picture = (int16_t)picture;
}

void card_screen_hide_badge(card_screen* s, int32_t badge) {
    if (!in_range("badge", badge, CARD_SCREEN_BADGES)) return;
    card_badge& b = s->badges[badge];
    b.state = CARD_RECORD_CLOSING;
    b.count = b.duration = BADGE_CLOSE_FRAMES;
    // Closing starts from full size, even if the badge had not finished opening.
    b.scale = DRAW_SCALE_ONE;
}

void card_screen_show_popup(card_screen* s, int32_t popup, int32_t style, int32_t value, int32_t x, int32_t y) {
    if (!in_range("popup", popup, CARD_SCREEN_POPUPS)) return;
    play(SOUND_OPEN);
    card_popup& p = s->popups[popup];
    p.state = CARD_RECORD_OPENING;
    p.count = p.duration = POPUP_OPEN_FRAMES;
    p.scale = 0;
    p.style = (int16_t)style;
    p.value = value;
    p.x = (int16_t)x;
    p.y = (int16_t)y;
}

void card_screen_hide_popup(card_screen* s, int32_t popup) {
    if (!in_range("popup", popup, CARD_SCREEN_POPUPS)) return;
    play(SOUND_CLOSE);
    card_popup& p = s->popups[popup];
    p.state = CARD_RECORD_CLOSING;
    p.count = p.duration = POPUP_CLOSE_FRAMES;
    p.scale = DRAW_SCALE_ONE;
}

void card_screen_clear_marks(card_screen* s) {
    for (card_panel& p : s->panels)
        for (uint8_t& m : p.marks) m = 0;
}

// The bits alternate between the two panels: bit 2i is mark i of panel 0 and bit 2i + 1 is mark i
// of panel 1. A mask of 6 sets mark 0 of panel 1 and mark 1 of panel 0. Clear bits change nothing,
// so old marks need card_screen_clear_marks first.
void card_screen_set_marks(card_screen* s, int32_t mask) {
    for (int32_t i = 0; i < CARD_PANEL_MARKS; i++) {
        if (mask >> (2 * i) & 1) s->panels[0].marks[i] = 1;
        if (mask >> (2 * i + 1) & 1) s->panels[1].marks[i] = 1;
    }
}

void card_screen_panel_out(card_screen* s, int32_t player) {
    if (!player_ok(player)) return;
    card_panel& p = s->panels[player];
    p.state = CARD_PANEL_ONE_OUT;
    p.count = p.duration = PANEL_OUT_FRAMES;
    // The panel is put at its resting height first, so leaving starts from there whatever it was
    // doing before.
    p.y = card_panel_rest_y[player];
    // There are two sides, so 1 - player is the other panel. Its motion is stopped where it
    // stands.
    s->panels[1 - player].state = CARD_PANEL_IDLE;
}

// The mirror of card_screen_panel_out: it starts from the hidden height, and it too stops the
// other panel.
void card_screen_panel_in(card_screen* s, int32_t player) {
    if (!player_ok(player)) return;
    card_panel& p = s->panels[player];
    p.state = CARD_PANEL_ONE_IN;
    p.count = p.duration = PANEL_IN_FRAMES;
    p.done = CARD_PANEL_ENTERED;
    p.y = card_panel_hidden_y[player];
    s->panels[1 - player].state = CARD_PANEL_IDLE;
}

void card_screen_panels_out(card_screen* s) {
    for (card_panel& p : s->panels) {
        p.state = CARD_PANEL_BOTH_OUT;
        p.count = p.duration = PANELS_OUT_FRAMES;
        p.number_x = CARD_NUMBER_IN_X;
        p.tab_x = CARD_TAB_IN_X;
    }
}

// Unlike card_screen_panels_out, this leaves number_x and tab_x as they are, so the panels come in
// from wherever those stand; card_screen_panels_reset puts them at their outer places.
void card_screen_panels_in(card_screen* s) {
    for (card_panel& p : s->panels) {
        p.state = CARD_PANEL_BOTH_IN;
        p.count = p.duration = PANELS_IN_FRAMES;
        p.done = CARD_PANEL_ENTERED;
    }
}

void card_screen_panels_reset(card_screen* s) {
    for (int32_t player = 0; player < CARD_SIDES; player++) {
        card_panel& p = s->panels[player];
        p.state = CARD_PANEL_IDLE;
        p.y = card_panel_hidden_y[player];
        p.number_x = CARD_NUMBER_OUT_X;
        p.number_y = card_panel_number_y[player];
        p.tab_x = CARD_TAB_RESET_X;
        p.tab_y = card_panel_tab_y[player];
    }
}

void card_screen_show_label(card_screen* s, int32_t player) {
    if (!player_ok(player)) return;
    card_panel& p = s->panels[player];
    p.label_state = CARD_RECORD_OPENING;
    p.label_count = p.label_duration = BAR_OPEN_FRAMES;
    p.label_scale = 0;
}

void card_screen_hide_label(card_screen* s, int32_t player) {
    if (!player_ok(player)) return;
    card_panel& p = s->panels[player];
    p.label_state = CARD_RECORD_CLOSING;
    p.label_count = p.label_duration = BAR_CLOSE_FRAMES;
    p.label_scale = DRAW_SCALE_ONE;
}

// The marker appears in place at once. Its start and target are zeroed and get real values only
// from card_screen_move_marker.
void card_screen_place_marker(card_screen* s, int32_t marker, int32_t x, int32_t y) {
    if (!in_range("marker", marker, CARD_SCREEN_MARKERS)) return;
    card_marker& m = s->markers[marker];
    m.state = 1;
    m.x = (int16_t)x;
    m.y = (int16_t)y;
    m.start_x = m.start_y = m.target_x = m.target_y = 0;
}

void card_screen_move_marker(card_screen* s, int32_t marker, int32_t frames, int32_t x, int32_t y) {
    if (!in_range("marker", marker, CARD_SCREEN_MARKERS)) return;
    card_marker& m = s->markers[marker];
    m.state = 2;
    // The frame count is kept in a byte, so it must stay below 256: 256 itself would be stored as
    // 0.
    m.count = m.duration = (uint8_t)frames;
    m.start_x = m.x;
    m.start_y = m.y;
    m.target_x = (int16_t)x;
    m.target_y = (int16_t)y;
}

// The banner and the title bar open, close and confirm alike: a sound, a state and its frames.
namespace {
// The two bars are different record types, so the template casts the state to whatever type each
// one declares. Their other fields are set by the callers.
template <typename Bar>
void arm_bar(Bar& bar, uint32_t sound, int32_t state, int32_t frames) {
    play(sound);
    bar.state = (decltype(bar.state))state;
    bar.count = bar.duration = (int16_t)frames;
}
} // namespace

void card_screen_show_banner(card_screen* s, int32_t message, int32_t style, int32_t row, int32_t layout) {
    card_banner_record& b = s->banner;
    b.message = message;
    b.style = (uint8_t)style;
    b.row = (int16_t)row;
    b.layout = layout;
    arm_bar(b, SOUND_OPEN, CARD_RECORD_OPENING, BAR_OPEN_FRAMES);
}

// The bars use the leaving state to close, where badges, popups and labels use the closing state.
void card_screen_hide_banner(card_screen* s) { arm_bar(s->banner, SOUND_CLOSE, CARD_RECORD_LEAVING, BAR_CLOSE_FRAMES); }

void card_screen_confirm_banner(card_screen* s) {
    arm_bar(s->banner, SOUND_CONFIRM, CARD_RECORD_CONFIRMING, BAR_CONFIRM_FRAMES);
}

void card_screen_set_banner_row(card_screen* s, int32_t row) { s->banner.row = (int16_t)row; }

void card_screen_show_title(card_screen* s, int32_t row) {
    s->title.row = (int16_t)row;
    arm_bar(s->title, SOUND_OPEN, CARD_RECORD_OPENING, BAR_OPEN_FRAMES);
}

void card_screen_hide_title(card_screen* s) { arm_bar(s->title, SOUND_CLOSE, CARD_RECORD_LEAVING, BAR_CLOSE_FRAMES); }

void card_screen_confirm_title(card_screen* s) {
    arm_bar(s->title, SOUND_CONFIRM, CARD_RECORD_CONFIRMING, BAR_CONFIRM_FRAMES);
}

void card_screen_set_title_row(card_screen* s, int32_t row) { s->title.row = (int16_t)row; }

void card_screen_deal_row(card_screen* s, int32_t frames, int32_t n, int32_t x, int32_t y) {
    // A length of 0 or less is an ordinary empty row and passes without a log entry. Testing n - 1
    // as an index allows a row that uses all the cards.
    if (n <= 0 || !in_range("row length", n - 1, CARD_SCREEN_CARDS)) return;
    for (int32_t i = 0; i < n; i++) {
        card_sprite& c = s->cards[i];
        int32_t at = x + card_screen_hand_offset(s, n, i);
        // With 0 frames the cards are set down as fresh records, face up and silent. Otherwise
        // only their movement is armed, so face, picture and highlight stay, and the sound is
        // requested once per card.
        if (frames == 0) {
            place_card(c, i, at, y);
            continue;
        }
        play(SOUND_DEAL);
        arm_move(c, CARD_SPRITE_MOVE, frames, at, y);
    }
}

void card_screen_move_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y) {
    if (!card_ok(card)) return;
    play(SOUND_DEAL);
    // x and y are 8.8 positions, like the card's own. The same sound-and-move state also gives the
    // landing sound at the end.
    arm_move(s->cards[card], CARD_SPRITE_MOVE, frames, x, y);
}

void card_screen_slide_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y) {
    if (!card_ok(card)) return;
    arm_move(s->cards[card], CARD_SPRITE_SLIDE, frames, x, y);
}

// The place where the card stands is stored as its start and is where it returns after the arc.
// frames is the length of the arc alone: with 20, the lead-in of 16 comes before it and a return
// of 50 follows.
void card_screen_present_card(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y) {
    if (!card_ok(card)) return;
    card_sprite& c = s->cards[card];
    arm_move(c, CARD_SPRITE_PRESENT, frames, x, y);
    c.lead_in = PRESENT_LEAD_IN;
    // The lead-in grows from normal size, so an earlier scale has to be dropped here.
    c.scale_x = c.scale_y = DRAW_SCALE_ONE;
}

void card_screen_init_card(card_screen* s, int32_t card, int32_t x, int32_t y) {
    if (card_ok(card)) place_card(s->cards[card], card, x, y);
}

// The position and the other fields stay; only the state, face and picture are reset.
// card_screen_init_card makes the record usable again.
void card_screen_clear_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    card_sprite& c = s->cards[card];
    c.state = CARD_SPRITE_HIDDEN;
    c.face = CARD_FACE_NONE;
    c.picture_slot = 0;
}

void card_screen_glow_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    play(SOUND_GLOW);
    card_sprite& c = s->cards[card];
    c.state = CARD_SPRITE_GLOW;
    c.remaining = c.duration = 0;
}

// This only stores the wanted scale. Nothing changes on screen until a later move or slide of the
// card carries it out.
void card_screen_scale_card(card_screen* s, int32_t card, int32_t sx, int32_t sy) {
    cardgame_8009C898(s, card, 0, sx, sy, 1);
}

void card_screen_zoom_card(card_screen* s, int32_t card, int32_t frames, int32_t sx, int32_t sy) {
    cardgame_8009C898(s, card, frames, sx, sy, 0);
}

// With flag 1 only the scales are stored. Otherwise the card is given a move to its own position,
// so that card_sprite_move changes the scale over the given frames while the card stays put.
void cardgame_8009C898(card_screen* s, int32_t card, int32_t frames, int32_t sx, int32_t sy, int32_t flag) {
    if (!card_ok(card)) return;
    card_sprite& c = s->cards[card];
    c.target_scale_x = (int16_t)sx;
    c.target_scale_y = (int16_t)sy;
    // Starting from the present scale keeps a zoom that interrupts another one from jumping.
    c.start_scale_x = c.scale_x;
    c.start_scale_y = c.scale_y;
    if (flag == 1) return;
    arm_move(c, CARD_SPRITE_MOVE, frames, c.x, c.y);
    // Busy puts the card in the first drawing pass. The end of the move clears it, unless the card
    // is highlighted.
    c.busy = 1;
}

// The state is not changed: a card already moving gets a new course, while a resting one just has
// the numbers stored.
void cardgame_8009C960(card_screen* s, int32_t card, int32_t frames, int32_t x, int32_t y) {
    if (card_ok(card)) retarget(s->cards[card], frames, x, y);
}

void card_screen_flip_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    play(SOUND_FLIP);
    card_sprite& c = s->cards[card];
    c.state = CARD_SPRITE_TURN;
    // Both must be 0: remaining is the elapsed time of the turn, and duration is its flag that the
    // side has been swapped.
    c.remaining = c.duration = 0;
    c.scale_x = c.scale_y = DRAW_SCALE_ONE;
    c.busy = 0;
}

void card_screen_shake_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    play(SOUND_SHAKE);
    card_sprite& c = s->cards[card];
    // The end of a shake restores only the height scale, so the width has to be put right here.
    c.scale_x = c.scale_y = DRAW_SCALE_ONE;
    arm_effect(c, CARD_SPRITE_SHAKE, 1);
}

void card_screen_wobble_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    play(SOUND_SHAKE);
    arm_effect(s->cards[card], CARD_SPRITE_WOBBLE, 1);
}

void card_screen_flash_card(card_screen* s, int32_t card) {
    if (!card_ok(card)) return;
    play(SOUND_FLASH);
    arm_effect(s->cards[card], CARD_SPRITE_FLASH, 2);
}

void card_screen_hold_card(card_screen* s, int32_t card, int32_t kind) {
    if (!card_ok(card)) return;
    // Only kind 1 gives the short hold of 28 frames; any other value gives the one of 36. Neither
    // plays a sound.
    if (kind == 1) arm_effect(s->cards[card], CARD_SPRITE_SHORT_HOLD, 4);
    else arm_effect(s->cards[card], CARD_SPRITE_HOLD, 3);
}

// The data is looked up before the card is touched, so a bad slot or a number without data leaves
// the old picture complete. The values are copied into the card, and drawing does not go back to
// the table.
void card_screen_set_card_picture(card_screen* s, int32_t card, int32_t slot) {
    if (!card_ok(card)) return;
    const uint8_t* data = slot_card_data(s, slot);
    if (!data) return;
    card_sprite& c = s->cards[card];
    c.picture_slot = (int16_t)slot;
    c.left_number = data[CARD_DATA_LEFT];
    c.right_number = data[CARD_DATA_RIGHT];
    c.value5 = data[CARD_DATA_VALUE5];
    // The data counts faces from 1 and the sheet frames from 0, so face 1 is drawn with frame 0.
    c.face_frame = (int16_t)(data[CARD_DATA_FACE] - 1);
    // Decides whether card_sprite_face draws the two numbers or the plain strip in their place.
    c.numbered = data[CARD_CLASS_BYTE] == CARD_CLASS_NUMBERED;
}

int32_t card_screen_card_code(card_screen* s, int32_t slot) {
    const uint8_t* data = slot_card_data(s, slot);
    // 0 stands for a slot without card data.
    return data ? data[CARD_DATA_FACE] : 0;
}

// Fills every slot in order: the first deck, the second deck, then the fixed pictures. slot_map
// must have room for CARD_MATCH_SLOTS entries and receives the card number of each slot, which
// later lookups of card data go by.
int32_t card_screen_upload_pictures(card_screen*, int16_t* slot_map, const int16_t* deck0, const int16_t* deck1) {
    for (int32_t k = 0; k < CARD_MATCH_SLOTS; k++) {
        // The ranges are tested in rising order and have to follow on from each other. A gap
        // before the second deck's first slot would make its index negative.
        int16_t number = k < CARD_DECK_CARDS                          ? deck0[k]
                         : k < CARD_SIDE1_FIRST_SLOT + CARD_DECK_CARDS ? deck1[k - CARD_SIDE1_FIRST_SLOT]
                         : k < CARD_HUNDRED_FIRST_SLOT ? card_fixed_pictures[k - CARD_FIXED_PICTURE_SLOT]
                                                       : (int16_t)cardgame_8009D140(k - CARD_HUNDRED_FIRST_SLOT);
        cardgame_8009D0B0(k, number);
        slot_map[k] = number;
    }
    return CARD_MATCH_SLOTS;
}

// The card_ and tim_ calls work on a current object rather than on an argument. The previous ones
// are saved here and put back at the end, because the local card is gone once the function
// returns.
void cardgame_8009D0B0(int32_t k, int32_t number) {
    card_object* previous_card = card_module;
    tim_object* previous_tim = tim_module;
    card_object card;
    card_init(&card);
    card_set_image_base(CARD_PICTURE_X, CARD_PICTURE_Y);
    card_set_palette_base(CARD_PICTURE_PALETTE_X, CARD_PICTURE_Y);
    // The split into column and row must stay the same as in card_sprite_picture, or cards would
    // show each other's pictures.
    card_set_slot(k / 8, k % 8);
    // Card numbers start at 0 and the selection is one higher, so number 0 asks for picture 1.
    card_select_picture(number + 1);
    card_upload_picture();
    card_make_current(previous_card);
    tim_make_current(previous_tim);
}

// i counts from CARD_HUNDRED_FIRST_SLOT, while the table starts at the earlier
// CARD_FIXED_PICTURE_SLOT, so the distance between them is added. An index outside the range gives
// 0.
int32_t cardgame_8009D140(int32_t i) {
    if (i < 0 || i >= (int32_t)CARD_MATCH_SLOTS - CARD_HUNDRED_FIRST_SLOT) return 0;
    return card_fixed_pictures[CARD_HUNDRED_FIRST_SLOT - CARD_FIXED_PICTURE_SLOT + i];
}

card_screen* card_screen_create(int16_t* slot_map) {
    // The extra work area has one place per window number, with place 0 used for the cursor. The
    // cast needs the task to be the first member of the screen.
    auto* s = (card_screen*)task_create(card_screen_build, (int32_t)sizeof(card_screen),
                                        CARD_SCREEN_WINDOWS * (int32_t)TASK_PLACE_SIZE);
    // The map is kept by pointer, not copied, so it must live as long as the screen and may be
    // filled after this call.
    s->slot_map = slot_map;
    s->card_screen_set_panel_value = card_screen_set_panel_value;
    s->card_screen_show_badge = card_screen_show_badge;
    s->card_screen_hide_badge = card_screen_hide_badge;
    s->card_screen_show_popup = card_screen_show_popup;
    s->card_screen_hide_popup = card_screen_hide_popup;
    s->card_screen_clear_marks = card_screen_clear_marks;
    s->card_screen_set_marks = card_screen_set_marks;
    s->card_screen_panel_out = card_screen_panel_out;
    s->card_screen_panel_in = card_screen_panel_in;
    s->card_screen_panels_out = card_screen_panels_out;
    s->card_screen_panels_in = card_screen_panels_in;
    s->card_screen_panels_reset = card_screen_panels_reset;
    s->card_screen_show_label = card_screen_show_label;
    s->card_screen_hide_label = card_screen_hide_label;
    s->card_screen_hand_offset = card_screen_hand_offset;
    s->card_screen_place_marker = card_screen_place_marker;
    s->card_screen_move_marker = card_screen_move_marker;
    s->card_screen_show_banner = card_screen_show_banner;
    s->card_screen_hide_banner = card_screen_hide_banner;
    s->card_screen_confirm_banner = card_screen_confirm_banner;
    s->card_screen_set_banner_row = card_screen_set_banner_row;
    s->card_screen_show_title = card_screen_show_title;
    s->card_screen_hide_title = card_screen_hide_title;
    s->card_screen_confirm_title = card_screen_confirm_title;
    s->card_screen_set_title_row = card_screen_set_title_row;
    s->card_screen_deal_row = card_screen_deal_row;
    s->card_screen_move_card = card_screen_move_card;
    s->card_screen_slide_card = card_screen_slide_card;
    s->card_screen_present_card = card_screen_present_card;
    s->card_screen_init_card = card_screen_init_card;
    s->card_screen_clear_card = card_screen_clear_card;
    s->card_screen_glow_card = card_screen_glow_card;
    s->card_screen_scale_card = card_screen_scale_card;
    s->card_screen_zoom_card = card_screen_zoom_card;
    s->card_screen_flip_card = card_screen_flip_card;
    s->card_screen_shake_card = card_screen_shake_card;
    s->card_screen_wobble_card = card_screen_wobble_card;
    s->card_screen_flash_card = card_screen_flash_card;
    s->card_screen_hold_card = card_screen_hold_card;
    s->card_screen_set_card_picture = card_screen_set_card_picture;
    s->card_screen_card_code = card_screen_card_code;
    s->card_screen_upload_pictures = card_screen_upload_pictures;
    return s;
}

namespace {

int32_t load_file_id(const load_entry& e) { return e.file + (e.language ? records_language : 0); }

} // namespace

// Loads one file at a time without blocking: one run requests a file, and later runs return until
// it is no longer pending. substate tells the two apart, and index points at the file in progress.
void card_load_task(task_object* task, void*) {
    auto* t = (card_load_task_record*)task;
    switch (task->state) {
    case 0:
        t->index = 0;
        t->ready = 0;
        task->state = 1;
        return;
    case 1: break;
    default: return;
    }
    // index never rests on a mark when a run ends with the task still active, so the entry read
    // here is a real file.
    const load_entry& e = card_load_files[t->index];
    if (task->substate == 0) {
        cdload_module.cdload_request(load_file_id(e));
        task->substate = 1;
        return;
    }
    if (cdload_module.cdload_pending(load_file_id(e))) return;
    t->index++;
    // The marks are stored in a signed 16-bit field, where 0xFFFE reads as -2. Without the cast
    // the comparison would never be true.
    if ((uint16_t)card_load_files[t->index].file == LOAD_GROUP_END) {
        t->ready = 1;
        // Steps over the group mark, so that it is not requested as a file: after entry 6 the
        // index goes to 7, then straight on to 8.
        t->index++;
    }
    // Tested after the group mark has been skipped, so an end mark right behind a group mark would
    // be seen as well. In this list it is reached once entry 10 has loaded.
    if ((uint16_t)card_load_files[t->index].file == LOAD_END) task->state = TASK_STATE_END;
    task->substate = 0;
}

task_object* card_load_task_new() {
    return task_create(card_load_task, (int32_t)sizeof(card_load_task_record), 0);
}
