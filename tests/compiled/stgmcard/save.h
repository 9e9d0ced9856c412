/* The memory-card screen's tables and records. */
#ifndef SAVE_H
#define SAVE_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "memcard.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum { SAVE_MAP_AREA_ROWS = 240, SAVE_ICON_FRAMES = 3, SAVE_ICON_BYTES = 128, SAVE_PALETTE_BYTES = 32 };

/* A field map's area (1 to 21) and name entry; a row of map 0 ends the table. */
struct save_map_area_row {
    uint8_t area, name_entry;
    uint16_t map;
};
extern const struct save_map_area_row save_map_area_table[SAVE_MAP_AREA_ROWS];

/* The card icon: three frames of 16 x 16 pixels of 4 bits, then their 16 colours. */
struct save_icon_data {
    uint8_t frames[SAVE_ICON_FRAMES][SAVE_ICON_BYTES];
    uint8_t palette[SAVE_PALETTE_BYTES];
};
extern const struct save_icon_data save_icon_frames;

extern const uint32_t save_place_table[26];

#endif
