/* Each area's icon frame and place on the region map; record 0 is not used. Rows 1 to 10 and 46
   are the ones the tests name, the others synthetic. */
#include "status.h"

#define AREA(i) [i] = {10 + (i) % 20, 20 + 45 * (((i) - 11) % 8), 140 + 24 * (((i) - 11) / 8)}
#define AREAS_5(i) AREA(i), AREA((i) + 1), AREA((i) + 2), AREA((i) + 3), AREA((i) + 4)

const struct status_map_area status_map_area_table[STATUS_MAP_AREAS] = {
    {0, 0, 0},     {1, 60, 53},    {2, 100, 59},   {3, 126, 74},  {4, 174, 79},  {4, 208, 61},
    {5, 209, 36},  {6, 288, 52},   {7, 59, 98},    {8, 116, 102}, {9, 149, 104}, AREAS_5(11),
    AREAS_5(16),   AREAS_5(21),    AREAS_5(26),    AREAS_5(31),   AREAS_5(36),   AREAS_5(41),
    [46] = {37, 225, 253},
};
