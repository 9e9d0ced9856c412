/* The glyph code of each item type's icon.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const uint8_t records_icons[256] = {0};
