// The text object: entries of text tables, the width of a text's widest line in a glyph set,
// and the conversion between the game's one-byte texts and two-byte codes through the maps.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/heap.h"
#include "src/main/message.h"

GAME_BSS(main) font_object* font_module;

namespace {

enum : int32_t { INSERT_DEPTH = MESSAGE_TEXTS }; // no chain of inserts is longer

int32_t glyph_width(const font_glyph& g) { return g.x_offset + g.advance; }

// The width of one character of class cls and value, or 0.
int32_t char_width(const glyph_set* set, int32_t cls, int32_t value, int32_t fixed) {
    if (cls == CHAR_EXT && (value < 1 || value > set->ext_count)) return 0;
    if (fixed) return fixed;
    if (cls == CHAR_EXT) return glyph_width(set->ext_glyphs[value - 1]);
    int32_t index = cls == CHAR_MAIN ? value - GLYPH_MAIN_FIRST : 0;
    return glyph_width(set->glyphs[index >= 0 && index < GLYPH_MAIN_COUNT ? index : 0]);
}

int32_t width_of(const message_text* records, const message_text* text, const glyph_set* set, int32_t fixed,
                 int32_t depth) {
    int32_t line = 0, widest = 0;
    for (int32_t p = 0; p < text->length;) {
        const message_char_walk c = message_walk_char(text, p, set);
        if (c.cls == CHAR_END) break;
        if (c.cls != CHAR_CONTROL) {
            line += char_width(set, c.cls, c.value, fixed);
        } else if (c.code == 1 || c.code == 3) {
            widest = line > widest ? line : widest;
            line = 0;
        } else if (c.code == 5 && text->data[p + 2] < MESSAGE_TEXTS && depth < INSERT_DEPTH) {
            line += width_of(records, &records[text->data[p + 2]], set, fixed, depth + 1);
        }
        p = c.next;
    }
    return line > widest ? line : widest;
}

// The map record of a glyph number, walked from record first up to the end mark, or null.
const glyph_map_record* record_of_glyph(const glyph_map_record* map, int32_t first, int32_t records, uint8_t glyph) {
    for (int32_t i = first; i < records && map[i].code != GLYPH_MAP_END; i++)
        if (map[i].glyph == glyph) return &map[i];
    return nullptr;
}

uint8_t* put_code(uint8_t* out, const glyph_map_record* r) {
    if (!r) return out;
    *out++ = (uint8_t)(r->code >> 8);
    *out++ = (uint8_t)r->code;
    return out;
}

} // namespace

void font_init(font_object* record) {
    heap_funcs.heap_zero(record, (int32_t)sizeof *record);
    record->font_table_entry = font_table_entry;
    record->font_text_width = font_text_width;
    record->font_convert = font_convert;
    font_module = record;
}

void font_make_current(font_object* record) { font_module = record; }

// Entry k's offset is the word after the count, for k from 0 to the count itself (a table's
// last offset may sit at index count). Changed from the console, which trusted the offset: the
// entry goes through the file cache's checked lookup, so in a cached file an offset word or an
// offset outside the file answers null.
const uint8_t* font_table_entry(const uint8_t* table, int32_t k) {
    if (!table) return nullptr;
    int32_t count;
    memcpy(&count, table, 4);
    if (k < 0 || k > count || k >= 0xFFFF) return nullptr;
    return cdload_module.cdload_buffer_entry(k + 1, (uint8_t*)table);
}

int32_t font_text_width(const message_text* text, const glyph_set* set, int32_t fixed_advance) {
    return width_of(text, text, set, fixed_advance, 0);
}

void font_convert(uint8_t* out, const uint8_t* string, int32_t mode) {
    if (mode == 0) {
        for (const uint8_t* p = string; *p;) {
            if (*p > 3) {
                out = put_code(out, record_of_glyph(glyph_map_main, GLYPH_MAIN_FIRST, GLYPH_MAP_MAIN_RECORDS, *p++));
                continue;
            }
            if (!p[1]) break;
            out = put_code(out, record_of_glyph(glyph_map_ext, 1, GLYPH_MAP_EXT_RECORDS, p[1]));
            p += 2;
        }
        return;
    }
    if (mode != 1) return;
    for (const uint8_t* p = string; p[0] && p[1]; p += 2) {
        uint16_t code = (uint16_t)(p[0] << 8 | p[1]);
        if (const glyph_map_record* r = glyph_map_find(glyph_map_main, GLYPH_MAIN_FIRST, GLYPH_MAP_MAIN_RECORDS, code)) {
            *out++ = r->glyph;
        } else if ((r = glyph_map_find(glyph_map_ext, 1, GLYPH_MAP_EXT_RECORDS, code))) {
            *out++ = 1;
            *out++ = r->glyph;
        }
    }
}
