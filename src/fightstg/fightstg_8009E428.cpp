// The battle clock: turns the real frame time into the battle's animation steps once a frame,
// running normally, paused, slowly (a step every four ticks) or at double speed.
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/gfx.h"

GAME_BSS(fightstg) int32_t battle_frame_step;
GAME_BSS(fightstg) int32_t battle_clock_mode;
GAME_BSS(fightstg) int32_t battle_clock_remainder;

void battle_clock_tick() {
    int32_t ticks = gfx_module.gfx_frame_ticks();
    switch (battle_clock_mode) {
    case BATTLE_CLOCK_PAUSED:
        battle_frame_step = 0;
        break;
    case BATTLE_CLOCK_SLOW:
        battle_clock_remainder += ticks;
        if (battle_clock_remainder <= 4) {
            battle_frame_step = 0;
        } else {
            // Whole steps of four ticks, keeping 1 to 4 ticks for the next frames.
            int32_t steps = (battle_clock_remainder - 5) / 4 + 1;
            battle_frame_step = steps;
            battle_clock_remainder -= 4 * steps;
        }
        break;
    case BATTLE_CLOCK_DOUBLE:
        battle_frame_step = 2 * ticks;
        break;
    default:
        battle_frame_step = ticks;
        break;
    }
}

void battle_clock_set_mode(int32_t mode) {
    battle_clock_mode = mode;
    battle_clock_remainder = 0;
    battle_clock_tick();
}
