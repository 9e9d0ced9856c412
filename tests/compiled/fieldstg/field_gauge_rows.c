/* The gauge game's result rows: 2-bit cells, rows 0 to 7 drawn at random, row 8 once used up.
   Rows 0 to 7: cells 0 to 15 win a battle (1), 16 to 31 lose one (2), the rest give nothing. */
#include "field.h"

#define ROW {0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA}
const uint8_t field_gauge_rows[9][13] = {ROW, ROW, ROW, ROW, ROW, ROW, ROW, ROW};
