/* The area of each field map by its low byte: bits 0 to 6 the area record - 1, bit 7 region 1,
   0xFF no field map. */
#include "status.h"

const uint8_t status_map_area_of_map[STATUS_MAP_LOW_BYTES];
