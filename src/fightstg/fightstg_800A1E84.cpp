// The interpolation and wave helpers of the battle's movements.
#include "src/fightstg/fightstg_800A1E84.h"

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"

GAME_DATA(fightstg) battle_utility_funcs_record battle_utility_funcs = {
    fightstg_800A1E84,
    battle_camera_interp,
    battle_wave,
};

namespace {

enum : int32_t { QUARTER_TURN = 1024 };

} // namespace

void fightstg_800A1E84() {}

void battle_camera_interp(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out) {
    // The geometry engine's interpolation shifts the product down: it rounds toward minus infinity.
    for (int32_t n = 0; n < 3; n++) out[n] = (int16_t)(from[n] + (((to[n] - from[n]) * progress) >> 12));
}

int32_t battle_wave(int32_t kind, int32_t phase, int32_t amplitude) {
    int32_t sine;
    if (kind == BATTLE_WAVE_FALL) {
        sine = gte_sin((phase >> 2) + QUARTER_TURN);
    } else if (kind == BATTLE_WAVE_ARC) {
        sine = gte_sin(phase >> 1);
    } else {
        sine = gte_sin(phase >> 2);
    }
    return amplitude * sine / 4096;
}
