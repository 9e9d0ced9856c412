// The values of the play records on the table: the hit effects on the marked records, the value
// changes that count a marked record's numbers up or down one a frame, and the marks that the
// top card's target rule sets. Not the count-up after a resolved card (action 93).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/main/sound.h"

namespace {

enum : uint32_t { SOUND_HIT_HOLD = 0x9C0001, SOUND_HIT_SHORT = 0x9C0000 };
enum : int32_t { MODE_WOBBLE = 0, MODE_SET_FIRST = 2, VALUE_MAX = 99 };

// One step of a value and its shown number: up within 99 for a positive amount, else down to 0.
void step_value(int16_t& value, uint8_t& shown, int32_t amount) {
    if (amount > 0) {
        if (value <= VALUE_MAX - 1) {
            value++;
            shown++;
        }
    } else if (value > 0) {
        value--;
        shown--;
    }
}

int32_t magnitude(int32_t n) { return n < 0 ? -n : n; }

} // namespace

void card_field_flash_open(card_battle_state* state, card_screen* screen, int32_t effect, int32_t) {
    card_action_work& w = state->work;
    bool held = false;
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        if (!w.marks[place] || !card_place_record(state, place)) continue;
        screen->card_screen_hold_card(screen, place, effect);
        held = true;
    }
    if (held) sound_module.sound_play(effect == 0 ? SOUND_HIT_HOLD : SOUND_HIT_SHORT);
    w.timer = 0;
}

int32_t card_wait_ticks(card_battle_state* state, card_screen*, int32_t limit, int32_t) {
    state->work.timer += card_ticks();
    return state->work.timer > limit ? 1 : 0;
}

void card_stat_change_open(card_battle_state* state, card_screen* screen, int32_t packed, int32_t mode) {
    card_action_work& w = state->work;
    int32_t first = (int16_t)((uint32_t)packed >> 16);
    int32_t second = (int16_t)(packed & 0xFFFF);
    w.words[0] = first;
    w.words[1] = second;
    w.timer = 0;
    w.words[2] = magnitude(first);
    w.words[3] = magnitude(second);
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        card_play_record* r = w.marks[place] ? card_place_record(state, place) : nullptr;
        if (!r) continue;
        r->first_modifier = (int16_t)(r->first_modifier + first);
        r->second_modifier = (int16_t)(r->second_modifier + second);
        if (mode == MODE_SET_FIRST) r->first_modifier = (int16_t)-r->first_value;
        if (mode == MODE_WOBBLE) screen->card_screen_wobble_card(screen, place);
        else screen->card_screen_flash_card(screen, place);
    }
}

int32_t card_stat_change_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    int32_t t = w.timer;
    if (t < w.words[2]) {
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
            card_play_record* r = w.marks[place] ? card_place_record(state, place) : nullptr;
            if (r) step_value(r->first_value, screen->cards[place].left_number, w.words[0]);
        }
        if (t >= w.words[3]) {
            w.timer++;
            return 0;
        }
    } else if (t >= w.words[3]) {
        // Over: the destroyed records (second value 0 or less) are marked for what follows.
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
            card_play_record* r = card_place_record(state, place);
            w.marks[place] = r && r->second_value <= 0 ? 1 : 0;
        }
        return 1;
    }
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        card_play_record* r = w.marks[place] ? card_place_record(state, place) : nullptr;
        if (r) step_value(r->second_value, screen->cards[place].right_number, w.words[1]);
    }
    w.timer++;
    return 0;
}

int32_t card_mark_targets_by_kind(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    const card_stack_entry* top = card_top_entry(state);
    int32_t mark = 0;
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        const card_play_record* r = card_place_record(state, place);
        mark = r && top && card_kind_targets(screen, top->kind, place / CARD_RECORDS_PER_SIDE, top->side, r->slot) ? 1 : 0;
        w.marks[place] = (uint8_t)mark;
    }
    return mark;
}
