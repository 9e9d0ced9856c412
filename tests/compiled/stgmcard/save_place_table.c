/* The save point's place entry by the low byte of the screen's map: 43, then 42 + n. */
#include "save.h"

const uint32_t save_place_table[26] = {43, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
                                       55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67};
