/* The glyph sets: a placeholder, then the 14, 11 and 9 pixel fonts.
   A placeholder: the test's disc builder plants the data over it. */
#include "message.h"

const struct glyph_set message_glyph_sets[GLYPH_SETS] = {
    {255, 0, 0, 0, 0, 0, 0, 0},
    {255, 14, font_glyphs_14, font_glyphs_14_ext, glyph_map_main, glyph_map_ext, 234, GLYPH_EXT},
    {1, 11, font_glyphs_11, font_glyphs_11_ext, glyph_map_main, glyph_map_ext, 234, GLYPH_EXT},
    {255, 9, font_glyphs_9, font_glyphs_9_ext, glyph_map_main, glyph_map_ext, 234, GLYPH_EXT},
};
