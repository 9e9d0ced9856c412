/* The built-in stage's map tables: pieces, objects, sprite sheets and its one placement. */
#include "field.h"

uint8_t field_builtin_pieces[4 * 18];
uint8_t field_builtin_objects[4 * 24];
const int16_t field_builtin_sheets[9 * 8];

static const uint16_t placement_conditions[] = {0x1C3D, 0xFFFF};

struct actor_placement {
    const uint16_t* conditions;
    const void* talk;
    int16_t kind, sheet, x, y, facing;
    int16_t zero[3];
};
static const struct actor_placement placement = {placement_conditions, 0, 77, 4, 120, 130, 2, {0, 0, 0}};

const void* const field_builtin_actors[2] = {&placement, 0};
