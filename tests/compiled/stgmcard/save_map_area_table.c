/* The areas of the field maps: the rows the tests name, synthetic rows between them, the end row
   after them. */
#include "save.h"

#define EDGE(k) {21, 10 + (k), 0x02E0 + (k)}

const struct save_map_area_row save_map_area_table[SAVE_MAP_AREA_ROWS] = {
    {11, 0, 0x0200}, {3, 7, 0x0201}, {1, 1, 0x0203}, {6, 2, 0x0273}, {4, 8, 0x0274}, {2, 3, 0x022F},
    {17, 4, 0x02D7}, EDGE(0),        EDGE(1),        EDGE(2),        EDGE(3),        EDGE(4),
    EDGE(5),         EDGE(6),        EDGE(7),        EDGE(8),        EDGE(9),        EDGE(10),
    EDGE(11),        EDGE(12),       EDGE(13),       EDGE(14),       {1, 6, 0x1500},
};
