/* The status screens' records and the region map's tables. */
#ifndef STATUS_H
#define STATUS_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum { STATUS_MAP_AREAS = 47, STATUS_MAP_LOW_BYTES = 240, STATUS_MAP_MARKERS = 23, STATUS_MAP_NO_FIELD = 0xFF };

/* An area's icon frame and the top-left corner of its icon on the map. */
struct status_map_area {
    int32_t frame, x, y;
};
struct status_map_point {
    int32_t x, y;
};

extern const struct status_map_area status_map_area_table[STATUS_MAP_AREAS];
extern const uint8_t status_map_area_of_map[STATUS_MAP_LOW_BYTES];
/* By region and story stage, the markers shown: a list ended by 0. */
extern const uint8_t* const status_map_marker_lists[2][5];
extern const struct status_map_point status_map_marker_positions[STATUS_MAP_MARKERS];

struct status_screen_funcs {
    void (*load)(void);
    int32_t (*files_pending)(void);
    void (*anim_start)(struct window_anim* anim, int32_t open);
    int32_t (*anim_step)(struct window_anim* anim);
    void (*slide_start)(void);
    int32_t (*slide_step)(void);
    int32_t (*area_of)(int32_t map);
};
extern const struct status_screen_funcs screen_funcs;

int32_t status_map_area_of(int32_t map);
struct task_object* status_map_new(int32_t depth);

#endif
