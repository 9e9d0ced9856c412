/* The message windows' start-up and the classifier of a text's characters. */
#include "message.h"

#include "cdload.h"
#include "library.h"

/* Loads the font image at start-up and sorts a text's characters into classes. A caller goes
   through message_module, passing the bytes at the current position and a glyph set, and gets back
   one word with the class above bit 8 and a glyph or code value below it. Lead bytes 1 to 3 are
   returned directly as class numbers, so the first four enumerators must keep their values. */
enum { CLASS_MAIN, CLASS_EXT, CLASS_CONTROL, CLASS_UNKNOWN, CLASS_END, FONT_FILE = 647, WINDOW_FILE = 646 };

uint8_t message_dialog_layouts[4][32] PINNED(message_dialog_layouts);
font_glyph font_glyphs_14[GLYPH_MAIN] PINNED(font_glyphs_14);
font_glyph font_glyphs_14_ext[GLYPH_EXT] PINNED(font_glyphs_14_ext);
font_glyph font_glyphs_11[GLYPH_MAIN] PINNED(font_glyphs_11);
font_glyph font_glyphs_11_ext[GLYPH_EXT] PINNED(font_glyphs_11_ext);
font_glyph font_glyphs_9[GLYPH_MAIN] PINNED(font_glyphs_9);
font_glyph font_glyphs_9_ext[GLYPH_EXT] PINNED(font_glyphs_9_ext);

static const int16_t font_rectangle[4] = {320, 0, 64, 256};

static void message_init(void) {
    /* The file number belongs in the upper 16 bits of the entry id. The upload must come before
       cdload_free, as it reads from the loaded file. */
    LoadImage(font_rectangle, (const uint32_t *)cdload_module.cdload_get_entry((uint32_t)FONT_FILE << 16));
    cdload_module.cdload_free(FONT_FILE);
    cdload_module.cdload_request(WINDOW_FILE);
}

static uint32_t class_word(int32_t class_, int32_t value) { return (uint32_t)(class_ << 8 | (value & 0xFF)); }

/* A map's glyph of the code, walking its records from first to the end mark; -1 when none. */
static int32_t map_glyph(const struct glyph_map_record *map, int32_t first, uint16_t code) {
    const struct glyph_map_record *r;
    for (r = map + first; r->code != 0xFFFF; r++)
        if (r->code == code) return r->glyph;
    /* Glyphs are unsigned bytes, so -1 cannot be mistaken for one. */
    return -1;
}

/* Reads bytes[1] before testing for the end, so two bytes must be readable even at a terminator.
   The set indexes the table unchecked and must be 0 to 3. */
static uint32_t message_char_class(const uint8_t *bytes, int32_t two_byte, int32_t set) {
    const struct glyph_set *g = &message_module.glyph_sets[set];
    int32_t b = bytes[0], next = bytes[1], glyph;
    uint16_t code;
    if (b == 0) return class_word(CLASS_END, 0);
    if (!two_byte) {
        /* Numbers past ext_count collapse to one value: with a count of 100, both 101 and 200 give
           101. */
        if (b == 1) return class_word(CLASS_EXT, next > g->ext_count ? g->ext_count + 1 : next);
        if (b == 2 || b == 3) return class_word(b, next);
        return b < g->main_bound ? class_word(CLASS_MAIN, b) : class_word(CLASS_UNKNOWN, b);
    }
    if (b <= 3) return class_word(b, next);
    /* Yields 0x201, the same word as byte 2 followed by 1. */
    if (b == 10) return class_word(CLASS_CONTROL, 1);
    code = (uint16_t)(b << 8 | next);
    if (code >= 0x824F && code <= 0x8394) {
        /* The search skips the map's first four records. A code in this range that is not found
           becomes unknown without a try in the extended map. */
        glyph = map_glyph(g->map_main, 4, code);
        return glyph < 0 ? class_word(CLASS_UNKNOWN, 0) : class_word(CLASS_MAIN, glyph);
    }
    glyph = map_glyph(g->map_ext, 0, code);
    return glyph < 0 ? class_word(CLASS_UNKNOWN, 0) : class_word(CLASS_EXT, glyph);
}

const char *const message_cursor_frames[CURSOR_FRAMES] PINNED(message_cursor_frames) = {
    message_cursor_texts[0], message_cursor_texts[1], message_cursor_texts[2], message_cursor_texts[3],
    message_cursor_texts[4],
};

struct message_module_record message_module PINNED(message_module) = {
    message_glyph_sets, message_code_lengths, message_init, message_char_class,
};
