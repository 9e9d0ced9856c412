/* The two-byte codes of the extension glyphs.
   A placeholder: the test's disc builder plants the data over it. */
#include "message.h"

const struct glyph_map_record glyph_map_ext[GLYPH_MAP_EXT_RECORDS] = {
    [GLYPH_MAP_EXT_RECORDS - 1] = {0xFFFF, 0, 0},
};
