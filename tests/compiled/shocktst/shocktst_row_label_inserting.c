/* The editor's label beside the pattern number, which it inserts from record 1 at its end:
   synthetic characters of the game's one-byte text. */
#include "shocktst.h"

const uint8_t vib_row_label[VIB_LABEL_BYTES] = {6, 7, 8, 2, 5, 1, 0};
