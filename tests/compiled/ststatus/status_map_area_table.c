/* Each area's icon frame and place on the region map; record 0 is not used. */
#include "status.h"

const struct status_map_area status_map_area_table[STATUS_MAP_AREAS];
