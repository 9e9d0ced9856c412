/* The editor's label beside each column's time, which inserts it from record 2 before an
   extension glyph: synthetic characters of the game's one-byte text. */
#include "shocktst.h"

const uint8_t vib_time_label[VIB_LABEL_BYTES] = {9, 2, 5, 2, 1, 20, 10, 0};
