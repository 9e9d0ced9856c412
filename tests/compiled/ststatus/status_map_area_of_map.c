/* The area of each field map by its low byte: bits 0 to 6 the area record - 1, bit 7 region 1,
   0xFF no field map (synthetic: the areas in turn; low byte 0x05 and those past 0xD6 have no map). */
#include "status.h"

#define AT(n) ((n) == 0x05 || (n) > 0xD6 ? STATUS_MAP_NO_FIELD : (n) < 0x70 ? (n) % 46 : 0x80 | ((n) - 0x70) % 46)
#define AT_4(n) AT(n), AT((n) + 1), AT((n) + 2), AT((n) + 3)
#define AT_16(n) AT_4(n), AT_4((n) + 4), AT_4((n) + 8), AT_4((n) + 12)
#define AT_80(n) AT_16(n), AT_16((n) + 16), AT_16((n) + 32), AT_16((n) + 48), AT_16((n) + 64)

const uint8_t status_map_area_of_map[STATUS_MAP_LOW_BYTES] = {AT_80(0), AT_80(80), AT_80(160)};
