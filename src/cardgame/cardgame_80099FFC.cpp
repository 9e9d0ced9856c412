// The card sprites of the card battle screen: the state steps (move, present, turn, shake,
// wobble, flash, hold, glow), the drawing of a card's layers and face, and the screen's
// per-frame routine that steps and draws every record in order.
#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

// SHAKE_END is tested with "greater than", so a turn, shake or wobble still animates at elapsed 11
// and ends at 12. The FLASH, HOLD and GLOW limits end on the frame that reaches them.
enum : int32_t {
    SHEET_A = 0,
    SHEET_B = 1,
    TURN_SWAP = 6,   // elapsed frames after which a turn shows the other side
    SHAKE_END = 11,  // elapsed frames of a turn, shake or wobble
    FLASH_END = 10,
    HOLD_END = 36,
    SHORT_HOLD_END = 28,
    GLOW_END = 11,
    PRESENT_SCALE = 7168, // 1.75
    PRESENT_BACK_SCALE = 4608,
    PRESENT_GROWTH = 192, // per lead-in frame
    ARC_HEIGHT = 7168,    // 28 px in 8.8
    PIVOT_X = 20,
    PIVOT_Y = 23,
    HIGHLIGHT_BLINK = 1,
    HIGHLIGHT_STEADY = 2,
    HIGHLIGHT_SECOND = 4,
    MARK_FACE_OFFSET = 60,
    EFFECT_SHAKE = 1,
    EFFECT_FLASH = 2,
    EFFECT_HOLD = 3,
    EFFECT_SHORT_HOLD = 4,
};

enum : uint32_t { SOUND_LAND = 0x800460BD, SOUND_DEAL = 0x8004603C };

// Palette steps that rise and fall, so the highlight pulses without a jump when the cycle wraps
// from the last entry to the first.
const uint8_t highlight_cycle[6] = {0, 1, 2, 3, 2, 1};

// One layer of a card: unscaled at a scale of exactly 1.0, else scaled about the card's pivot.
struct card_pen {
    int32_t x, y; // whole pixels
    int32_t sx, sy;
    bool scaled() const { return sx != DRAW_SCALE_ONE || sy != DRAW_SCALE_ONE; }
    // The pivot passed on is that of the card and takes no dx or dy. All layers therefore shrink
    // or grow about one point and keep their places relative to each other.
    void draw(int32_t sheet, int32_t frame, int32_t dx, int32_t dy, int32_t palette = 0) const {
        if (scaled()) card_sheet_draw_scaled(sheet, frame, x + dx, y + dy, palette, sx, sy, x + PIVOT_X, y + PIVOT_Y);
        else card_sheet_draw(sheet, frame, x + dx, y + dy, palette);
    }
};

// Positions are kept in 8.8 fixed point, so the shift drops the fraction: 2560 gives pixel 10.
// Scales are passed on as they are, with 4096 standing for 1.0.
card_pen pen_of(const card_sprite* c) { return {c->x >> 8, c->y >> 8, c->scale_x, c->scale_y}; }

// The shake picture runs off the screen clock and has no limit here, so the state step must clear
// it. The other effects run off effect_counter: the short hold shows frames 70 to 76 twice while
// the counter goes from 0 to 27.
void draw_effect(card_screen* s, card_sprite* c, const card_pen& pen) {
    int32_t frame = 0, limit = 0;
    switch (c->effect) {
    case EFFECT_SHAKE: pen.draw(SHEET_B, 40 + (int32_t)((s->clock >> 2) & 3), 0, 0); return;
    case EFFECT_FLASH: frame = 44 + c->effect_counter / 4, limit = 7; break;
    case EFFECT_HOLD: frame = 60 + c->effect_counter / 2 % 9, limit = 35; break;
    case EFFECT_SHORT_HOLD: frame = 70 + c->effect_counter / 2 % 7, limit = 27; break;
    default: return;
    }
    // Past its limit the effect switches itself off and draws nothing this frame, which may happen
    // well before the card's state ends.
    if (c->effect_counter > limit) {
        c->effect = 0;
        c->effect_counter = 0;
        return;
    }
    pen.draw(SHEET_B, frame, 0, 0);
    // The long hold gains one extra count per draw. At one tick a frame it moves by 2, so every
    // draw shows a new frame and its 36 counts are used up in 18 draws.
    c->effect_counter += card_ticks() + (c->effect == EFFECT_HOLD ? 1 : 0);
}

bool shows(const card_sprite* c) { return c->face != CARD_FACE_NONE; }

} // namespace

// Steady and second share one layer, and second decides the palette when both are set: 5 to 8
// pulsing instead of a fixed 4. Blink adds a layer of its own with palettes 0 to 3, so a presented
// card, which has blink and second set, gets two.
void cardgame_8009A998(card_screen* s, card_sprite* c) {
    if (!shows(c) || !c->highlight) return;
    const card_pen pen = pen_of(c);
    // Each step of the cycle lasts 4 clock ticks and the whole cycle 24. At clock 13 the index is
    // 3 and the palette step 3; at clock 22 the index is 5 and the step 2.
    int32_t cycle = highlight_cycle[s->clock / 4 % 6];
    if (c->highlight & (HIGHLIGHT_STEADY | HIGHLIGHT_SECOND))
        pen.draw(SHEET_B, 8, 0, 0, c->highlight & HIGHLIGHT_SECOND ? 5 + cycle : 4);
    if (c->highlight & HIGHLIGHT_BLINK) pen.draw(SHEET_B, 8, 0, 0, cycle);
}

void cardgame_8009ACAC(card_screen*, card_sprite* c) {
    if (!shows(c)) return;
    const card_pen pen = pen_of(c);
    // k counts only the icons that are set, so they close up to the left. With icons 0 and 2 set,
    // frames 55 and 57 are drawn at offsets 3 and 11.
    int32_t k = 0;
    for (int32_t i = 0; i < 3; i++)
        if (c->icons[i]) pen.draw(SHEET_A, 55 + i, 3 + 8 * k++, 21);
}

void cardgame_8009AF28(card_screen*, card_sprite* c) {
    if (shows(c) && c->overlay) pen_of(c).draw(SHEET_A, 51 + c->overlay, 3, 2);
}

void cardgame_8009B028(card_screen* s, card_sprite* c) {
    if (shows(c) && c->effect) draw_effect(s, c, pen_of(c));
}

void cardgame_8009B678(card_screen*, card_sprite* c) {
    if (shows(c) && c->mark) pen_of(c).draw(SHEET_B, 10, 0, 0);
}

void cardgame_8009B76C(card_screen*, card_sprite* c) {
    if (!shows(c) || c->state != CARD_SPRITE_GLOW) return;
    // While a card glows, duration holds the elapsed ticks. The expression below is g / 2 wrapped
    // at 5: g = 9 gives palette 4, and g = 10 gives 5 - 5 = 0.
    int32_t g = c->duration;
    pen_of(c).draw(SHEET_B, 9, 0, 0, g / 2 - g / 10 * 5);
}

// Within one ordering table entry a packet linked later is drawn earlier. The calls therefore go
// from the topmost layer down to the face, and reordering them changes what covers what.
void card_screen_draw_card_sprite(card_screen* s, card_sprite* c) {
    if (c->face == CARD_FACE_NONE) return;
    cardgame_8009A998(s, c);
    cardgame_8009ACAC(s, c);
    cardgame_8009AF28(s, c);
    cardgame_8009B028(s, c);
    cardgame_8009B678(s, c);
    card_sprite_face(s, c, c->x >> 8, c->y >> 8);
}

// Offsets in 8.8, at most 4 pixels either way. Readers mask the index to 0 to 7, so the table must
// keep eight entries.
GAME_DATA(cardgame) const int32_t card_shake_offsets[8] = {-1024, 512, -512, 1024, -256, 768, -768, 256};

// Here remaining counts down to 0. A position is the target minus the part of the way still to go:
// from 0 to 2560 in 10 frames with 4 left, x is 2560 - 2560 * 4 / 10 = 1536. The end is tested
// before any division, so a move of 0 frames jumps to its target.
void card_sprite_move(card_sprite* c) {
    c->remaining -= card_ticks();
    if (c->remaining < 1) {
        // Only a move lands with a sound; a slide shares all of the motion but stays silent.
        if (c->state == CARD_SPRITE_MOVE) sound_module.sound_play(SOUND_LAND);
        c->state = CARD_SPRITE_REST;
        c->remaining = c->duration = 0;
        c->x = c->target_x;
        c->y = c->target_y;
        c->scale_x = c->target_scale_x;
        c->scale_y = c->target_scale_y;
        if (c->highlight == 0) c->busy = 0; // a highlighted card stays busy
        return;
    }
    if (c->x != c->target_x || c->y != c->target_y) {
        c->x = c->target_x - (c->target_x - c->start_x) * c->remaining / c->duration;
        c->y = c->target_y - (c->target_y - c->start_y) * c->remaining / c->duration;
    }
    // The plain move methods do not set the start scales. This test keeps old ones from being used
    // when the scale is already at its target, and lets a scale armed beforehand play out during
    // the move.
    if (c->scale_x != c->target_scale_x || c->scale_y != c->target_scale_y) {
        c->scale_x = (int16_t)(c->target_scale_x - (c->target_scale_x - c->start_scale_x) * c->remaining / c->duration);
        c->scale_y = (int16_t)(c->target_scale_y - (c->target_scale_y - c->start_scale_y) * c->remaining / c->duration);
    }
}

// Three phases: the card grows in place during the lead-in, flies along an arc to its target, then
// turns into an ordinary move back to where it started. The result is 1 only in the step that ends
// the arc.
int32_t card_sprite_arc(card_sprite* c) {
    if (c->lead_in > 0) {
        c->lead_in -= card_ticks();
        if (c->lead_in > 0) {
            // The lead-in is armed with 16, for which the formula gives 7168 - 192 * 16 = 4096,
            // the normal size, so growth starts without a jump. With 15 left the scale is 4288.
            c->scale_x = c->scale_y = c->target_scale_x = c->target_scale_y = (int16_t)(PRESENT_SCALE - PRESENT_GROWTH * c->lead_in);
            return 0;
        }
        c->highlight |= HIGHLIGHT_BLINK | HIGHLIGHT_SECOND;
        sound_module.sound_play(SOUND_DEAL);
        // The flight shrinks the card from 1.75 to 1.125. Returning here leaves remaining
        // untouched, so the arc starts with its full length in the next step.
        c->start_scale_x = c->start_scale_y = c->scale_x = c->scale_y = PRESENT_SCALE;
        c->target_scale_x = c->target_scale_y = PRESENT_BACK_SCALE;
        c->lead_in = 0;
        return 0;
    }
    c->remaining -= card_ticks();
    // Checked before the arc's division, so that a present of 0 frames ends in its first step.
    if (c->remaining < 1) {
        int32_t d = c->duration;
        // The start must be saved before it is overwritten below, since it becomes the target of
        // the way back.
        int32_t back_x = c->start_x, back_y = c->start_y;
        c->state = CARD_SPRITE_MOVE;
        c->x = c->start_x = c->target_x;
        c->y = c->start_y = c->target_y;
        c->target_x = back_x;
        c->target_y = back_y;
        c->start_scale_x = c->scale_x = c->target_scale_x;
        c->start_scale_y = c->scale_y = c->target_scale_y;
        c->target_scale_x = c->target_scale_y = DRAW_SCALE_ONE;
        // The highlight bits set by the lead-in have to go, because card_sprite_move clears busy
        // only for a card without highlight. Other bits survive.
        c->highlight &= (uint8_t)~(HIGHLIGHT_BLINK | HIGHLIGHT_SECOND);
        // The way back takes two and a half times as long, in whole frames: 11 becomes 22 + 5 =
        // 27.
        c->remaining = c->duration = d * 2 + d / 2;
        return 1;
    }
    c->x = c->target_x - (c->target_x - c->start_x) * c->remaining / c->duration;
    c->y = c->target_y - (c->target_y - c->start_y) * c->remaining / c->duration;
    // The angle falls from half a turn to 0, so the lift is 0 at both ends and largest halfway.
    // With 10 of 20 frames left it is 10 * 4096 / 40 = 1024, a quarter turn, giving the full 28
    // pixels.
    int32_t lift = gte_sin(c->remaining * DRAW_SCALE_ONE / (2 * c->duration)) * ARC_HEIGHT / DRAW_SCALE_ONE;
    // Screen y grows downward: a card travelling down bows upward, while one travelling up or
    // level bows downward.
    if (c->target_y - c->start_y >= 1) c->y -= lift;
    else c->y += lift;
    c->scale_x = (int16_t)(c->target_scale_x - (c->target_scale_x - c->start_scale_x) * c->remaining / c->duration);
    c->scale_y = (int16_t)(c->target_scale_y - (c->target_scale_y - c->start_scale_y) * c->remaining / c->duration);
    return 0;
}

// Unlike in a move, remaining counts up from 0 here, as it does in the shake, wobble, flash and
// hold steps.
void card_sprite_flip(card_sprite* c) {
    c->remaining += card_ticks();
    if (c->remaining > SHAKE_END) {
        c->state = CARD_SPRITE_REST;
        c->busy = 0;
        c->scale_x = DRAW_SCALE_ONE;
        return;
    }
    // Twelve frames make half a turn of the sine, so the width falls to 0 at elapsed 6 and opens
    // again. At width 0 card_screen_step_cards skips the card.
    c->scale_x = (int16_t)(DRAW_SCALE_ONE - gte_sin(c->remaining * DRAW_SCALE_ONE / 24));
    // The side changes just after the card has been edge-on. In this state duration is a flag that
    // the swap is done; without it the face would toggle on each later step. XOR with 3 exchanges
    // 1 and 2.
    if (c->remaining > TURN_SWAP && c->duration == 0) {
        c->face ^= 3;
        c->duration = 1;
    }
}

// The end of a shake or wobble: the card rests at its start column with its height restored.
namespace {
void end_shake(card_sprite* c) {
    c->state = CARD_SPRITE_REST;
    c->busy = 0;
    c->effect = 0;
    c->x = c->start_x;
    c->scale_y = DRAW_SCALE_ONE;
}
} // namespace

void card_sprite_shake(card_sprite* c) {
    c->remaining += card_ticks();
    if (c->remaining > SHAKE_END) {
        end_shake(c);
        c->y = c->start_y;
        return;
    }
    // Sideways the shake follows the table by elapsed time, while the height offset is random and
    // takes one number from the shared generator per step. Both start from the stored resting
    // place, so offsets never add up.
    c->x = c->start_x + card_shake_offsets[c->remaining & 7];
    c->y = c->start_y + card_shake_offsets[pad_random.pad_random_next() & 7];
    // The card is squashed by up to an eighth: at elapsed 6 the height scale is 4096 - 512 = 3584.
    c->scale_y = (int16_t)(DRAW_SCALE_ONE - gte_sin(c->remaining * DRAW_SCALE_ONE / 24) / 8);
}

void card_sprite_wobble(card_sprite* c) {
    c->remaining += card_ticks();
    if (c->remaining > SHAKE_END) {
        // y needs no restoring here, since a wobble changes only x and the height scale.
        end_shake(c);
        return;
    }
    // The console read entry 4 + (elapsed & 7), past the table's end from elapsed & 7 = 4 on;
    // the table is read cyclically instead.
    c->x = c->start_x + card_shake_offsets[(4 + (c->remaining & 7)) & 7];
    c->scale_y = (int16_t)(DRAW_SCALE_ONE + gte_sin(c->remaining * DRAW_SCALE_ONE / 24) / 16);
}

void card_sprite_flash(card_sprite* c) {
    c->remaining += card_ticks();
    if (c->remaining < FLASH_END) return;
    c->state = CARD_SPRITE_GLOW;
    // The glow that follows counts in duration, so it must start from 0. card_screen_step_card
    // draws its first frame in this same step.
    c->remaining = c->duration = 0;
    c->busy = 0;
    c->effect = 0;
}

void card_sprite_hold(card_sprite* c, int32_t duration) {
    c->remaining += card_ticks();
    if (c->remaining < duration) return;
    c->state = CARD_SPRITE_REST;
    c->busy = 0;
    c->effect = 0;
}

// Slots fill texture memory in columns of eight, the layout cardgame_8009D0B0 uploads to, and each
// slot has its own palette line. Slot 45 is column 5, row 5. Nothing is drawn when the card layer
// does not exist.
void card_sprite_picture(int32_t slot, int32_t x, int32_t y, int32_t sx, int32_t sy) {
    gfx_layer* layer = gfx_module.gfx_find_layer(CARD_LAYER_KEY);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, CARD_SCREEN_DEPTH);
    int32_t col = slot / 8, row = slot % 8;
    // Four columns share one texture page, so u repeats every four columns while the page word
    // moves on. At 8 bits a pixel a column is half its width in video memory words.
    auto u = (uint8_t)((col & 3) * CARD_SIDE), v = (uint8_t)(row * CARD_SIDE);
    uint16_t clut = gpu_clut_word(CARD_PICTURE_PALETTE_X, CARD_PICTURE_Y + slot);
    uint16_t page = gpu_tpage_word(1, 0, CARD_PICTURE_X + col * (CARD_SIDE / 2), CARD_PICTURE_Y);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    // A sprite packet cannot be scaled, so a scaled picture becomes a textured quad. Its corners
    // are taken relative to the pivot, scaled, then moved to the pivot's place on screen. The quad
    // carries its own page word and needs no mode packet.
    if (sx != DRAW_SCALE_ONE || sy != DRAW_SCALE_ONE) {
        gte_matrix m = {};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = (int16_t)DRAW_SCALE_ONE;
        const gte_lvector scale = {sx, sy, DRAW_SCALE_ONE};
        gte_scale_matrix(&m, &scale);
        auto* q = (poly_ft4_packet*)packet;
        prim_set_poly_ft4(q);
        q->r = q->g = q->b = 128;
        poly_ft4_turn(q, &m, -PIVOT_X, -PIVOT_Y, CARD_SIDE, CARD_SIDE, x + PIVOT_X, y + PIVOT_Y);
        poly_ft4_texture(q, u, v, CARD_SIDE, CARD_SIDE);
        q->clut = clut;
        q->tpage = page;
        q->pad2 = q->pad3 = 0;
        ot_add_prim(entry, q);
        // The packet pointer must move past what was written, or the next packet would overwrite a
        // linked one.
        gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_ft4_packet));
        return;
    }
    // The rectangle and after it the page packet, so the page is selected first.
    auto* r = (sprt_packet*)packet;
    prim_set_sprt(r);
    r->r = r->g = r->b = 128;
    r->x = (int16_t)x;
    r->y = (int16_t)y;
    r->u = u;
    r->v = v;
    r->clut = clut;
    r->w = r->h = CARD_SIDE;
    ot_add_prim(entry, r);
    auto* mode = (draw_mode_packet*)(packet + sizeof(sprt_packet));
    prim_set_draw_mode(mode, 0, 1, page, nullptr);
    ot_add_prim(entry, mode);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(sprt_packet) + sizeof(draw_mode_packet));
}

void card_sprite_face(card_screen*, const card_sprite* c, int32_t x, int32_t y) {
    card_pen pen = {x, y, c->scale_x, c->scale_y};
    switch (c->face) {
    case CARD_FACE_UP:
        if (c->numbered) {
            card_sprite_digits_scaled(c->left_number, x + 4, y + 33, 2, 0, pen.sx, pen.sy, x + PIVOT_X, y + PIVOT_Y);
            card_sprite_digits_scaled(c->right_number, x + 23, y + 33, 2, 0, pen.sx, pen.sy, x + PIVOT_X, y + PIVOT_Y);
            pen.draw(SHEET_B, 31, 18, 33);
        } else {
            pen.draw(SHEET_B, 30, 4, 33);
        }
        // A mark of exactly 1 selects the alternative face 60 frames further on, so face_frame 3
        // becomes 63. Other marks leave the face frame alone.
        pen.draw(SHEET_A, c->face_frame + (c->mark == 1 ? MARK_FACE_OFFSET : 0), 0, 0);
        card_sprite_picture(c->picture_slot, x, y, c->scale_x, c->scale_y);
        break;
    case CARD_FACE_BACK: pen.draw(SHEET_A, 16, 0, 0); break;
    case CARD_FACE_THIRD: pen.draw(SHEET_A, 12, 0, 0); break;
    default: break;
    }
}

void card_screen_step_card(card_screen* s, int32_t card) {
    card_sprite* c = &s->cards[card];
    // Tested before the step, so the frame in which an animation ends still counts as animating.
    // The range relies on the order of the state values: a new animated state has to lie between
    // move and glow.
    if (c->state >= CARD_SPRITE_MOVE && c->state <= CARD_SPRITE_GLOW) s->busy_flags |= CARD_BUSY_ANIMATING;
    switch (c->state) {
    case CARD_SPRITE_HIDDEN: c->face = CARD_FACE_NONE; break;
    case CARD_SPRITE_MOVE:
    case CARD_SPRITE_SLIDE: card_sprite_move(c); break;
    case CARD_SPRITE_TURN: card_sprite_flip(c); break;
    case CARD_SPRITE_PRESENT:
        // The flag lasts one frame, because card_screen_build clears busy_flags before each round
        // of steps.
        if (card_sprite_arc(c)) s->busy_flags |= CARD_BUSY_PRESENTED;
        break;
    case CARD_SPRITE_SHAKE: card_sprite_shake(c); break;
    case CARD_SPRITE_WOBBLE: card_sprite_wobble(c); break;
    case CARD_SPRITE_FLASH: card_sprite_flash(c); break;
    case CARD_SPRITE_HOLD: card_sprite_hold(c, HOLD_END); break;
    case CARD_SPRITE_SHORT_HOLD: card_sprite_hold(c, SHORT_HOLD_END); break;
    case CARD_SPRITE_GLOW:
        c->duration += card_ticks();
        if (c->duration >= GLOW_END) c->state = CARD_SPRITE_REST;
        break;
    default: break;
    }
    // The glow is drawn with the step, before the cards' own layers.
    cardgame_8009B76C(s, c);
}

// All cards are stepped before any card's own layers are drawn. Busy cards are linked in the first
// pass and the rest in the second, so within one ordering table entry the busy ones lie on top,
// and among equals the higher index does.
void card_screen_step_cards(card_screen* s) {
    for (int32_t i = CARD_SCREEN_CARDS - 1; i >= 0; i--) card_screen_step_card(s, i);
    for (int32_t pass = 0; pass < 2; pass++)
        for (int32_t i = CARD_SCREEN_CARDS - 1; i >= 0; i--) {
            card_sprite* c = &s->cards[i];
            if ((c->busy != 0) != (pass == 0) || c->scale_x == 0 || c->scale_y == 0) continue;
            card_screen_draw_card_sprite(s, c);
        }
}

void card_screen_build(task_object* task, void*) {
    auto* s = (card_screen*)task;
    if (task->state == TASK_STATE_END) return;
    // The first run only creates the cursor and the windows and draws nothing. Place 0 of the work
    // area holds the cursor and the places from 1 on hold the windows, which card_screen_window
    // relies on.
    if (task->state != 1) {
        task_set_state(task, 1);
        message_cursor* cursor = message_cursor_new(CARD_LAYER_KEY, 0, 0, 0);
        ((task_object**)task->work)[0] = &cursor->task;
        cursor->cursor_set_visible(cursor, 0);
        for (int32_t w = 1; w < CARD_SCREEN_WINDOWS; w++) {
            message_window* window = message_open(CARD_LAYER_KEY, 1, 0, 0);
            ((task_object**)task->work)[w] = &window->task;
            int32_t lines = w == 7 || w == 11 ? 3 : w == 12 ? 5 : w == 13 ? 2 : 0;
            if (lines) window->message_set_lines(window, lines);
        }
        return;
    }
    // The clock and the cleared flags come first, because the steps below read the clock and raise
    // the flags for this frame.
    s->clock += (uint32_t)card_ticks();
    s->busy_flags = 0;
    card_screen_step_markers(s);
    card_screen_step_title(s);
    card_screen_step_banner(s);
    cardgame_800978F0(s);
    card_screen_step_cards(s);
    cardgame_80096E24(s);
    card_screen_draw_background(s);
    cardgame_80099F60(s);
}
