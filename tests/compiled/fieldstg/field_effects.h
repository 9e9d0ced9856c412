/*
 * Declares the effects' frame lists, indexed by kind and channel, 16 frames to a list.
 */
#ifndef FIELD_EFFECTS_H
#define FIELD_EFFECTS_H
#include "field.h"

struct field_effect_frame {
    int16_t id;
    int16_t duration;
};
extern const struct field_effect_frame gate_effect_lists[2][4][16];
extern const struct field_effect_frame arrival_effect_lists[2][3][16];
#endif
