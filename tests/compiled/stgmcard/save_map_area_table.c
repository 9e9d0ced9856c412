/* The areas of the field maps (synthetic rows, the end row after them). */
#include "save.h"

const struct save_map_area_row save_map_area_table[SAVE_MAP_AREA_ROWS] = {
    {11, 0, 0x0200}, {1, 1, 0x0203}, {6, 2, 0x0273}, {2, 3, 0x022F}, {17, 4, 0x02D7}, {21, 5, 0x02E0}, {1, 6, 0x1500},
};
