// The actors' tables: walk vectors, the per-kind tables of the field's data, facings by pad
// direction and the collision probes (the actors are declared in field_actor.h).
#pragma once
#include <cstdint>

enum : int32_t {
    FIELD_WALK_ROWS = 8,   // row 0 flat ground, 1 to 6 slopes, 7 no way through
    FIELD_WALK_ROW_BLOCKED = 7,
    FIELD_TALK_ENTRIES_MAX = 64, // a talk list ends within this many entries
    FIELD_ACTOR_KINDS = 400,
    FIELD_FACINGS = 8,
    FIELD_PROBES = 16,
    FIELD_PROBES_PER_FACING = 5,
    FIELD_NO_COLLISION_MAP = 0x22D,
    FIELD_KIND_PLAYER = 2,
    FIELD_KIND_SLOW = 326,   // walks at half speed
    FIELD_KIND_FLYING = 327, // the flying player
};

// Walk vectors per ground row and facing, 4096 = the speed (rows 1 to 6 are the game's data).
extern int32_t field_walk_rows[FIELD_WALK_ROWS][FIELD_FACINGS][2];
// Per kind: the animation-table entry id and the size (the game's data).
extern int32_t field_actor_sprite_entries[FIELD_ACTOR_KINDS];
extern uint8_t field_actor_sizes[FIELD_ACTOR_KINDS];
// Ground types past the walk table already logged, one bit per type.
extern uint16_t field_grounds_logged;

// The facing of the pad's four direction bits (up 1, right 2, down 4, left 8).
extern const uint8_t field_pad_facings[16];
// The point 16 pixels in front of an actor, per facing.
extern const int8_t field_facing_points[FIELD_FACINGS][2];

// A collision probe: its offset from the feet and the signs of its push.
struct field_probe {
    int8_t x, y;
    int8_t push_x, push_y; // -1, 0, 1: times speed / 2 and speed / 4
};
extern const field_probe field_probes[FIELD_PROBES];
extern const uint8_t field_probes_by_facing[FIELD_FACINGS][FIELD_PROBES_PER_FACING];

// The collision test of the player after a step: each blocked probe pushes it back.
void field_player_collide(struct field_actor* a);
// Whether the probe point (pixels) is blocked for an actor at that height.
int32_t field_point_blocked(const int32_t* point, int32_t height);
