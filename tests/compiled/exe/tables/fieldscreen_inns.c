/* The inns: map, name entry, price per creature; the end record (map 0) serves every other map. */
#include "fieldscreen.h"

const struct fieldscreen_inn fieldscreen_inns[FIELDSCREEN_INNS] = {
    {0x20A, 1, 8},   {0x223, 2, 12},  {0x22F, 3, 16},  {0x238, 4, 32},  {0x23F, 5, 36},  {0x25B, 6, 48},
    {0x25D, 7, 44},  {0x263, 8, 80},  {0x26F, 9, 84},  {0x26D, 10, 88}, {0x279, 11, 52}, {0x292, 2, 56},
    {0x29D, 12, 60}, {0x2A5, 4, 68},  {0x2AC, 13, 72}, {0x2C4, 6, 80},  {0x2C6, 14, 76}, {0x2CB, 8, 84},
    {0x2D6, 15, 88}, {0x249, 21, 44}, {0x2B3, 21, 76}, {0, 1, 1},
};
