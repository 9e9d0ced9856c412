// The field's stage: its entry, the stage task and the field main task that sets a map up,
// runs it and leaves it (declared in field.h).
#pragma once
#include "src/fieldstg/field.h"

enum : int32_t {
    FIELD_PACKET_BYTES = 0x6400,
    FIELD_RESERVED_BYTES = 614748, // kept at the top of the heap while the map loads
    FIELD_LIST_ENTRIES = 50,       // the map layer's depth-sorted draw list
    FIELD_VISITED_FLAGS = 0x1E00,  // + map id: the map has been visited
    FIELD_NEW_MAP_COUNTER = 16,
    FIELD_MAP_NO_TILES_A = 0x22D, // maps drawn without tiles
    FIELD_MAP_NO_TILES_B = 0x2DE,
    FIELD_GATE_SOUND = 0x40004,
    FIELD_GATE_WAIT = 60,  // clock units before the gate's fade
    FIELD_GATE_FADE = 20,
    FIELD_START_BUTTON = 1 << 3,
};
// Cached files whose buffers reach this address are freed before a map with tiles loads.
constexpr uint32_t FIELD_TILES_AREA = 0x8015C674;
