// The card-game task (set-up, fade-in, turns, fade-out, result) and the full-screen colour fade.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

enum : int32_t {
    CARD_SPRITE_FILE = 605,
    CARD_OPPONENT_FILE = 1956,
    CARD_SOUND_BANK = 39,
    CARD_FADE_FRAMES = 100,
};
enum : uint32_t { CARD_MUSIC = 0x609C0004, CARD_VICTORY_MUSIC = 0x6004001E };

struct card_fade {
    task_object task;
    int32_t blend; // the console's semi-transparency mode: 1 adds, 2 subtracts
    int32_t colour[3];
    int32_t start[3];
    int32_t target[3];
    int32_t frames, left;
    int32_t running;
    int32_t end_when_done;
    int32_t finishing;
    void (*card_fade_set_colour)(card_fade* fade, int32_t r, int32_t g, int32_t b);
    void (*card_fade_start)(card_fade* fade, int32_t r, int32_t g, int32_t b, int32_t frames, int32_t end_flag);
    int32_t (*card_fade_is_idle)(card_fade* fade);
    void (*card_fade_finish)(card_fade* fade);
};

void card_game_task(task_object* task, void* work);
task_object* card_game_new(int32_t opponent);
void card_fade_draw(card_fade* fade);
void card_fade_step(card_fade* fade);
void card_fade_set_colour(card_fade* fade, int32_t r, int32_t g, int32_t b);
void card_fade_start(card_fade* fade, int32_t r, int32_t g, int32_t b, int32_t frames, int32_t end_flag);
int32_t card_fade_is_idle(card_fade* fade);
void card_fade_finish(card_fade* fade);
void card_fade_task(task_object* task, void* work);
card_fade* card_fade_new(int32_t blend);

// The child task in a place of the card-game task.
task_object*& card_game_place(card_battle_state* state, int32_t place);
