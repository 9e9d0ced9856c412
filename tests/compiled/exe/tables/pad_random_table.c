/* The random numbers: a permutation of 0 to 4,095.
   A placeholder: the test's disc builder plants the data over it. */
#include "pad.h"

const uint16_t pad_random_table[PAD_RANDOM_VALUES] = {0};
