/* The gauge game's result rows: 2-bit cells, rows 0 to 7 drawn at random, row 8 once used up. */
#include "field.h"

const uint8_t field_gauge_rows[9][13];
