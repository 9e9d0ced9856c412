// The text setters of a message window: strings, text-table entries, numbers and the player's
// name copied into its six text records, and the fixed diagnostic texts that answer a record
// number out of range. Not the printing (the window task).
#include <cstring>

#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/message.h"

namespace {

// Full-width Shift-JIS, as the game shows them.
const char null_message_text[] = "\x82\x6D\x82\x95\x82\x8C\x82\x8C\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x82\xAA\x82"
                                 "\xED\x82\xBD\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD";
const char insert_diagnostic_text[] = "\x82\x64\x82\x98\x82\x94\x82\x6C\x82\x85\x82\x93\x82\x93\x81\x46\x83\x81\x83\x62"
                                      "\x83\x5A\x81\x5B\x83\x57\x82\xCC\x83\x8F\x81\x5B\x83\x4E\x82\xCE\x82\xF1\x82\xB2"
                                      "\x82\xA4\x82\xAA\x82\xDD\x82\xBD\x82\xA2\x82\xA8\x82\xA4";
const char number_diagnostic_text[] = "\x82\x63\x82\x89\x82\x87\x82\x89\x82\x94\x81\x46\x83\x81\x83\x62\x83\x5A\x81\x5B"
                                      "\x83\x57\x82\xCC\x83\x8F\x81\x5B\x83\x4E\x82\xCE\x82\xF1\x82\xB2\x82\xA4\x82\xAA"
                                      "\x82\xDD\x82\xBD\x82\xA2\x82\xA8\x82\xA4";

enum : int32_t { DIGIT_ZERO = 4 }; // the game's digit 0; digit d is d + 4

// The record's buffer is reused while its capacity exceeds the length; otherwise a new one of
// the length rounded up past the next multiple of 4 keeps a terminator.
bool make_room(message_text* text, int32_t length) {
    if (text->data && text->capacity > length) return true;
    if (text->data) heap_funcs.heap_free(text->data);
    int32_t size = length % 4 == 0 ? length + 4 : length / 4 * 4 + 8;
    text->data = (uint8_t*)heap_funcs.heap_alloc_tagged((uint32_t)size, HEAP_TAG_SCENE);
    text->capacity = (int16_t)(text->data ? size : 0);
    return text->data != nullptr;
}

// Stores bytes into the record; an empty text makes the window invisible and copies nothing.
void store(message_window* w, message_text* text, const uint8_t* bytes, int32_t length, uint8_t two_byte) {
    text->length = (int16_t)length;
    text->two_byte = two_byte;
    text->bad_code_logged = 0;
    if (length == 0) {
        w->visible = 0;
        return;
    }
    if (!make_room(text, length)) {
        text->length = 0;
        return;
    }
    heap_funcs.heap_zero(text->data, text->capacity);
    memcpy(text->data, bytes, (size_t)length);
    w->visible = 1;
}

void reveal_all_at_speed_0(message_window* w) {
    if (w->speed != 0) return;
    w->reveal = w->texts[0].length;
    w->frame_count = 0;
}

int32_t length_of(const uint8_t* string) { return (int32_t)strnlen((const char*)string, INT16_MAX); }

void store_string(message_window* w, int32_t n, const char* string, uint8_t two_byte) {
    store(w, &w->texts[n], (const uint8_t*)string, length_of((const uint8_t*)string), two_byte);
    reveal_all_at_speed_0(w);
}

bool is_insert(int32_t n) { return n >= 1 && n < MESSAGE_TEXTS; }

} // namespace

void message_set_text_record(message_window* w, int32_t n, const uint8_t* string) {
    store_string(w, n, string ? (const char*)string : null_message_text, 1);
}

void message_set_text(message_window* w, const uint8_t* string) { message_set_text_record(w, 0, string); }

void message_set_insert(message_window* w, const uint8_t* string, int32_t n) {
    if (is_insert(n)) message_set_text_record(w, n, string);
    else message_set_text_record(w, 0, (const uint8_t*)insert_diagnostic_text);
}

void message_set_entry(message_window* w, const uint8_t* table, int32_t k) { message_set_record_entry(w, table, k, 0); }

// A record number out of range answers with the insert diagnostic text.
void message_set_record_entry(message_window* w, const uint8_t* table, int32_t k, int32_t n) {
    if (n < 0 || n >= MESSAGE_TEXTS) {
        message_set_insert(w, nullptr, n);
        return;
    }
    const uint8_t* text = k >= 0 ? font_table_entry(table, k) : table;
    if (!text) return;
    store_string(w, n, (const char*)text, 0);
}

void message_set_number(message_window* w, int32_t n, int32_t value) {
    if (n < 0 || n >= MESSAGE_TEXTS) {
        store_string(w, 0, number_diagnostic_text, 1);
        return;
    }
    uint8_t digits[MESSAGE_NUMBER_DIGITS + 1] = {};
    int32_t count = 0;
    if (value <= 0) digits[count++] = DIGIT_ZERO;
    for (uint32_t v = value > 0 ? (uint32_t)value : 0; v && count < MESSAGE_NUMBER_DIGITS; v /= 10)
        digits[count++] = (uint8_t)(DIGIT_ZERO + v % 10);
    uint8_t text[MESSAGE_NUMBER_DIGITS + 1] = {};
    for (int32_t i = 0; i < count; i++) text[i] = digits[count - 1 - i];
    store_string(w, n, (const char*)text, 0);
}

void message_copy_name(message_window* w, int32_t n) {
    const char* name = gamestate_data.name;
    store(w, &w->texts[n], (const uint8_t*)name, (int32_t)strnlen(name, sizeof gamestate_data.name), 0);
    if (w->speed == 0 && w->texts[n].length) w->reveal = w->texts[0].length;
}

void message_set_creature_name(message_window* w, const vexling_record* v, int32_t n) {
    char text[sizeof v->name + 1] = {};
    if (v) memcpy(text, v->name, sizeof v->name);
    message_set_record_entry(w, (const uint8_t*)text, -1, n);
}

// Changed from the console, whose walk stopped on control code 4 for ever: every control code
// advances by its length (a code of 10 or above as code 0).
void message_fill_names(message_window* w) {
    message_text* text = &w->texts[0];
    for (int32_t p = 0; p < text->length;) {
        const message_char_walk c = message_walk_char(text, p, w->glyph_set);
        if (c.cls == CHAR_END) return;
        if (c.cls == CHAR_CONTROL && !c.line_feed && c.code == 8) {
            int32_t n = text->data[p + 2];
            if (!is_insert(n)) {
                message_set_insert(w, nullptr, n);
                return;
            }
            message_copy_name(w, n);
        }
        p = c.next;
    }
}
