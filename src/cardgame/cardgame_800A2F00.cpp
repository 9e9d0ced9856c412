// The card-game task, which is the match record itself: it sets the match up once the card
// game's sound bank is in, fades the picture in, runs the turn step every frame, fades out and
// writes the result into the saved game; and the full-screen colour fade it uses.
#include "src/cardgame/cardgame_800A2F00.h"

#include "runtime/core/game_sections.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"

namespace {

enum : int32_t { REWARD_COUNT_MAX = 99, RESULT_WORD_BYTE = 4 };

GAME_DATA(cardgame) vram_rect card_fade_rect = {0, -15, 320, 260};

card_fade* fade_of(card_battle_state* state) { return (card_fade*)card_game_place(state, CARD_CHILD_FADE); }

card_fade* new_fade_in_place(card_battle_state* state, int32_t from, int32_t to) {
    card_fade* fade = card_fade_new(2);
    card_game_place(state, CARD_CHILD_FADE) = &fade->task;
    fade->card_fade_set_colour(fade, from, from, from);
    fade->card_fade_start(fade, to, to, to, CARD_FADE_FRAMES, 0);
    return fade;
}

void set_result_word(int32_t value) {
    for (int32_t i = 0; i < 4; i++) gamestate_flags.bytes[RESULT_WORD_BYTE + i] = (uint8_t)((uint32_t)value >> (8 * i));
}

void write_result(card_battle_state* state) {
    if (state->player_lost != 0) {
        set_result_word(0);
        return;
    }
    int32_t item = state->reward_item;
    if (item > 0 && item < (int32_t)GAMESTATE_ITEMS && gamestate_data.bag[item] < REWARD_COUNT_MAX) gamestate_data.bag[item]++;
    set_result_word(1);
}

void set_up_match(card_battle_state* state) {
    cdload_module.cdload_load_file(CARD_SPRITE_FILE);
    state->player_lost = 1;
    state->end_stage = CARD_END_RUNNING;
    state->players[0].side = 0;
    state->players[1].side = 1;
    state->current_command = 1;
    card_opponent_setup(state);
    card_screen* screen = card_screen_create(state->slot_map);
    card_game_place(state, CARD_CHILD_SCREEN) = &screen->task;
    card_game_place(state, CARD_CHILD_LOADER) = card_load_task_new();
    screen->card_screen_panels_reset(screen);
    screen->banner_numbers[0] = state->banner_value;
    screen->banner_numbers[1] = state->opponent_number;
    card_upload_sheet(0, 640);
    new_fade_in_place(state, 255, 0);
}

} // namespace

task_object*& card_game_place(card_battle_state* state, int32_t place) { return ((task_object**)state->task.work)[place]; }

card_screen* card_game_screen(card_battle_state* state) { return (card_screen*)card_game_place(state, CARD_CHILD_SCREEN); }

void card_game_task(task_object* task, void*) {
    auto* state = (card_battle_state*)task;
    switch (task->state) {
    case 0:
        if (sound_module.sound_busy()) return;
        set_up_match(state);
        task->set_state(task, 2);
        sound_module.sound_play(CARD_MUSIC);
        break;
    case 1:
        if (card_turn_step(state, card_game_screen(state))) {
            new_fade_in_place(state, 0, 255);
            task->set_state(task, 2);
            state->end_stage = CARD_END_FADING;
        }
        break;
    case 2: {
        if (task->substate != 0) break;
        card_fade* fade = fade_of(state);
        if (fade && !fade->card_fade_is_idle(fade)) break;
        if (fade) fade->card_fade_finish(fade);
        if (state->end_stage == CARD_END_RUNNING) {
            task->set_state(task, 1);
        } else if (state->end_stage == CARD_END_FADING) {
            write_result(state);
            state->end_stage = CARD_END_OVER;
        }
        task->substate = 1;
        break;
    }
    case TASK_STATE_END:
        sound_module.sound_stop_sequence(state->player_lost == 0 ? CARD_VICTORY_MUSIC : CARD_MUSIC);
        break;
    default: break;
    }
}

task_object* card_game_new(int32_t opponent) {
    auto* state = (card_battle_state*)task_create(card_game_task, (int32_t)sizeof(card_battle_state),
                                                  CARD_GAME_PLACES * (int32_t)TASK_PLACE_SIZE);
    state->opponent_number = (uint8_t)opponent;
    state->funcs = {card_shuffle_deck, card_sort_range, card_play_selected, card_record_play, card_eval_combo};
    sound_module.sound_load_bank(CARD_SOUND_BANK);
    return &state->task;
}

void card_fade_draw(card_fade* fade) {
    gfx_layer* layer = gfx_module.gfx_find_layer(CARD_LAYER_KEY);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, 0);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_f4_packet*)packet;
    prim_set_poly_f4(quad);
    prim_set_semitrans(quad, 1);
    quad->r = (uint8_t)fade->colour[0];
    quad->g = (uint8_t)fade->colour[1];
    quad->b = (uint8_t)fade->colour[2];
    const vram_rect& r = card_fade_rect;
    const int16_t xy[8] = {r.x, r.y, (int16_t)(r.x + r.w), r.y, r.x, (int16_t)(r.y + r.h), (int16_t)(r.x + r.w),
                           (int16_t)(r.y + r.h)};
    for (int32_t i = 0; i < 8; i++) quad->xy[i] = xy[i];
    ot_add_prim(entry, quad);
    // The mode packet goes in after the quad, so it is drawn first and selects the blend.
    auto* mode = (draw_mode_packet*)(packet + sizeof(poly_f4_packet));
    prim_set_draw_mode(mode, 0, 0, gpu_tpage_word(0, fade->blend, 0, 0), nullptr);
    ot_add_prim(entry, mode);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_f4_packet) + sizeof(draw_mode_packet));
}

void card_fade_step(card_fade* fade) {
    fade->left -= card_ticks();
    if (fade->left > 0) {
        for (int32_t c = 0; c < 3; c++)
            fade->colour[c] = fade->target[c] - fade->left * (fade->target[c] - fade->start[c]) / fade->frames;
        return;
    }
    for (int32_t c = 0; c < 3; c++) fade->colour[c] = fade->target[c];
    fade->running = 0;
    if (fade->end_when_done) fade->finishing = 1;
}

void card_fade_set_colour(card_fade* fade, int32_t r, int32_t g, int32_t b) {
    fade->colour[0] = r;
    fade->colour[1] = g;
    fade->colour[2] = b;
}

void card_fade_start(card_fade* fade, int32_t r, int32_t g, int32_t b, int32_t frames, int32_t end_flag) {
    for (int32_t c = 0; c < 3; c++) fade->start[c] = fade->colour[c];
    fade->target[0] = r;
    fade->target[1] = g;
    fade->target[2] = b;
    fade->frames = frames > 0 ? frames : 1;
    fade->left = frames;
    fade->end_when_done = end_flag;
    fade->running = 1;
}

int32_t card_fade_is_idle(card_fade* fade) { return fade->running ? 0 : 1; }

void card_fade_finish(card_fade* fade) { fade->finishing = 1; }

void card_fade_task(task_object* task, void*) {
    auto* fade = (card_fade*)task;
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (fade->running) card_fade_step(fade);
    card_fade_draw(fade);
    if (fade->finishing) task->set_state(task, TASK_STATE_END);
}

card_fade* card_fade_new(int32_t blend) {
    auto* fade = (card_fade*)task_create(card_fade_task, (int32_t)sizeof(card_fade), TASK_PLACE_SIZE);
    fade->blend = blend;
    fade->card_fade_set_colour = card_fade_set_colour;
    fade->card_fade_start = card_fade_start;
    fade->card_fade_is_idle = card_fade_is_idle;
    fade->card_fade_finish = card_fade_finish;
    return fade;
}
