/* The editor's label beside each column's power, which inserts it from record 5 between its
   characters: synthetic characters of the game's one-byte text. */
#include "shocktst.h"

const uint8_t vib_power_label[VIB_LABEL_BYTES] = {11, 2, 5, 5, 12, 13, 0};
