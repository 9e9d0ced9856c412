/* The editor's label beside each column's power: synthetic characters of the game's one-byte text. */
#include "shocktst.h"

const uint8_t vib_power_label[VIB_LABEL_BYTES] = {11, 12, 13, 5, 0};
