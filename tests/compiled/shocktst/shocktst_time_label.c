/* The editor's label beside each column's time: synthetic characters of the game's one-byte text. */
#include "shocktst.h"

const uint8_t vib_time_label[VIB_LABEL_BYTES] = {9, 1, 20, 10, 0};
