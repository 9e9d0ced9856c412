/* The built-in stage's scenes: game mode, the flag that must be clear and the one that must be
   set, the first event and its follow-up. */
#include "field.h"

struct field_scene {
    int32_t game_mode;
    uint16_t clear_flag, pad1;
    uint16_t set_flag, pad2;
    int16_t first_event, follow_event;
};

#define SCENE(k, mode, flag) {mode, 0x400 + (k), 0, flag, 0, 1331 + 5 * (k), 1332 + 5 * (k)}
const struct field_scene field_builtin_scenes[17] = {
    SCENE(0, 5, 0x7074),   SCENE(1, 8, 0x7074),   SCENE(2, 12, 0x7075),  SCENE(3, 14, 0x7075),
    SCENE(4, 16, 0x7076),  SCENE(5, 22, 0x7076),  SCENE(6, 24, 0x7077),  SCENE(7, 26, 0x7077),
    SCENE(8, 28, 0x7078),  SCENE(9, 30, 0x7078),  SCENE(10, 31, 0x7079), SCENE(11, 34, 0x7079),
    SCENE(12, 36, 0x707A), SCENE(13, 37, 0x707B), SCENE(14, 38, 0x707C), SCENE(15, 39, 0x707D),
    {-1, 0, 0, 0, 0, 0, 0},
};
