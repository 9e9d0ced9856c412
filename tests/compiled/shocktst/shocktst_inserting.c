/* SHOCKTST whose labels insert the windows' numbers, which its editor sets. */
#define VIB_LABELS_INSERT_NUMBERS
#include "shocktst.c"
