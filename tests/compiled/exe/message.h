/* The message windows' text side: the glyph sets with their fonts and code maps, the lengths
   of the control sequences, the cursor's frames and the classifier of a text's characters. */
#ifndef MESSAGE_H
#define MESSAGE_H
#include "console.h"

enum {
    GLYPH_SETS = 4,
    GLYPH_MAIN = 230,
    GLYPH_EXT = 114,
    GLYPH_MAP_MAIN_RECORDS = 235,
    GLYPH_MAP_EXT_RECORDS = 116,
    MESSAGE_CODES = 10,
    CURSOR_FRAMES = 5,
};

typedef uint8_t font_glyph[11];

struct glyph_map_record {
    uint16_t code; /* first byte in the high half; 0xFFFF ends the map */
    uint8_t glyph;
    uint8_t zero;
};

struct glyph_set {
    uint8_t blend;
    int8_t line_height;
    const font_glyph *glyphs;
    const font_glyph *ext_glyphs;
    const struct glyph_map_record *map_main;
    const struct glyph_map_record *map_ext;
    int16_t main_bound;
    int16_t ext_count;
};
_Static_assert(sizeof(struct glyph_set) == 24, "glyph set");

struct message_module_record {
    const struct glyph_set *glyph_sets;
    const int32_t *code_lengths;
    void (*message_init)(void);
    uint32_t (*message_char_class)(const uint8_t *bytes, int32_t two_byte, int32_t set);
};

extern struct message_module_record message_module PINNED(message_module);
extern const char *const message_cursor_frames[CURSOR_FRAMES] PINNED(message_cursor_frames);
extern uint8_t message_dialog_layouts[4][32] PINNED(message_dialog_layouts);
extern font_glyph font_glyphs_14[GLYPH_MAIN] PINNED(font_glyphs_14);
extern font_glyph font_glyphs_14_ext[GLYPH_EXT] PINNED(font_glyphs_14_ext);
extern font_glyph font_glyphs_11[GLYPH_MAIN] PINNED(font_glyphs_11);
extern font_glyph font_glyphs_11_ext[GLYPH_EXT] PINNED(font_glyphs_11_ext);
extern font_glyph font_glyphs_9[GLYPH_MAIN] PINNED(font_glyphs_9);
extern font_glyph font_glyphs_9_ext[GLYPH_EXT] PINNED(font_glyphs_9_ext);

extern const struct glyph_set message_glyph_sets[GLYPH_SETS];
extern const struct glyph_map_record glyph_map_main[GLYPH_MAP_MAIN_RECORDS];
extern const struct glyph_map_record glyph_map_ext[GLYPH_MAP_EXT_RECORDS];
extern const int32_t message_code_lengths[MESSAGE_CODES];
extern const char message_cursor_texts[CURSOR_FRAMES][4];

#endif
