/* The two-byte codes of the main glyphs.
   A placeholder: the test's disc builder plants the data over it. */
#include "message.h"

const struct glyph_map_record glyph_map_main[GLYPH_MAP_MAIN_RECORDS] = {
    [GLYPH_MAP_MAIN_RECORDS - 1] = {0xFFFF, 0, 0},
};
