// Message text: the glyph sets, the classifier that splits a text into glyphs and control
// codes, the step of one character and the ten control-code handlers that pause, wait, break
// pages and insert texts. The texts stay in the game's encoding; nothing here decodes them.
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/message.h"

// Turns the bytes of a text record into steps for message_draw. message_char_class packs a class
// and a value into one word; message_step_char then either picks a glyph and moves the record's
// read position, or calls the handler of a control code. Handlers steer the window through
// page_start, reveal and the task's state, and their flags tell the draw to count, go on or stop.
// Each draw reads again from page_start, so finished waits, pauses and name copies are marked in
// the text's own argument bytes. message_walk_char measures a character without side effects, for
// looking ahead.
GAME_BSS(main) font_glyph font_glyphs_14[GLYPH_MAIN_COUNT];
GAME_BSS(main) font_glyph font_glyphs_14_ext[GLYPH_EXT_COUNT];
GAME_BSS(main) font_glyph font_glyphs_11[GLYPH_MAIN_COUNT];
GAME_BSS(main) font_glyph font_glyphs_11_ext[GLYPH_EXT_COUNT];
GAME_BSS(main) font_glyph font_glyphs_9[GLYPH_MAIN_COUNT];
GAME_BSS(main) font_glyph font_glyphs_9_ext[GLYPH_EXT_COUNT];
GAME_BSS(main) glyph_map_record glyph_map_main[GLYPH_MAP_MAIN_RECORDS];
GAME_BSS(main) glyph_map_record glyph_map_ext[GLYPH_MAP_EXT_RECORDS];

// Set 0 is a placeholder; the three fonts share the two maps. The blend bytes of the fonts are
// the executable's data.
GAME_DATA(main) glyph_set message_glyph_sets[GLYPH_SETS] = {
    {255, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {0, 14, font_glyphs_14, font_glyphs_14_ext, glyph_map_main, glyph_map_ext, GLYPH_MAIN_BOUND, GLYPH_EXT_COUNT},
    {0, 11, font_glyphs_11, font_glyphs_11_ext, glyph_map_main, glyph_map_ext, GLYPH_MAIN_BOUND, GLYPH_EXT_COUNT},
    {0, 9, font_glyphs_9, font_glyphs_9_ext, glyph_map_main, glyph_map_ext, GLYPH_MAIN_BOUND, GLYPH_EXT_COUNT},
};

// Bytes taken by each code, counted from the escape byte. The codes of length 3 carry one
// argument, which their handlers read as bytes[2].
const int32_t message_code_lengths[MESSAGE_CODES] = {1, 2, 3, 2, 5, 3, 3, 2, 3, 2};

GAME_DATA(main) message_module_record message_module = {message_glyph_sets, message_code_lengths, message_init,
                                                         message_char_class};

namespace {

enum : int32_t { LINE_FEED = 10, ESCAPE = 2 };

int32_t class_word(int32_t cls, int32_t value) { return cls << 8 | (value & 0xFF); }

const font_glyph* main_glyph(const glyph_set* set, int32_t code) {
    // A map's glyph number outside the main glyphs (the disc's data) draws the first glyph.
    int32_t index = code - GLYPH_MAIN_FIRST;
    return &set->glyphs[index >= 0 && index < GLYPH_MAIN_COUNT ? index : 0];
}

// Changed from the console, which called past its ten handlers for a code of 10 or above: such
// a code is handled as code 0, and logged once per text.
int32_t known_code(message_text* text, int32_t code) {
    // The code comes from a masked byte, so it cannot be negative and the upper bound is enough.
    if (code < MESSAGE_CODES) return code;
    if (!text->bad_code_logged) port_log("message: control code %d is not a control code: handled as code 0", code);
    text->bad_code_logged = 1;
    return 0;
}

// Waiting windows are drawn too, so handlers test this before they move the reveal position.
bool printing(const message_window* w) { return w->task.state == MESSAGE_PRINTING; }

int32_t code_page_end(message_window* w, message_text*, message_char_info*, int32_t, uint8_t*) {
    if (printing(w)) message_page_end(w);
    return STEP_STOP;
}

int32_t code_newline(message_window* w, message_text*, message_char_info*, int32_t read, uint8_t*) {
    w->draw_lines++;
    // After a two-byte newline code this is where the second line starts, which becomes the top of
    // the page if it scrolls.
    if (w->draw_lines == 1) w->draw_next_page = (int16_t)(read + 2);
    if (w->draw_lines < w->lines) {
        w->pen_x = 0;
        w->line_y = (int16_t)(w->line_y + (w->fixed_spacing ? w->line_height : w->glyph_set->line_height));
        return STEP_ADVANCE | STEP_COUNT_ONLY;
    }
    // The page is full: it scrolls up by one line.
    w->page_start = w->draw_next_page;
    if (w->lines > 1 && printing(w)) {
        w->lines--;
        message_page_end(w);
        w->lines++;
    }
    return STEP_ADVANCE;
}

int32_t code_button_wait(message_window* w, message_text*, message_char_info*, int32_t read, uint8_t* bytes) {
    int32_t kind = bytes[2];
    // The window task writes 5 over this byte once the button is pressed, so later draws pass the
    // code.
    if (kind > 4) return STEP_ADVANCE | STEP_GO_ON; // already answered
    w->task.state = MESSAGE_WAITING;
    w->task.substate = 1;
    w->task.step = kind >= 1 ? kind : 0;
    // Index of the argument byte in record 0, where the task stores the answer.
    w->task.counter = read + 2;
    return STEP_STOP;
}

int32_t code_page_break(message_window* w, message_text* text, message_char_info*, int32_t read, uint8_t*) {
    w->reveal = (int16_t)(w->speed ? read + 2 : text->length);
    // Finds the first thing to show after the break: a glyph, an insert or a name. With the break
    // at 20, a newline code at 22 and a glyph at 24, a typed text gets reveal 22 and page_start
    // 24, so three more reveal steps pass before that glyph appears.
    for (int32_t p = read; p < text->length;) {
        const message_char_walk c = message_walk_char(text, p, w->glyph_set);
        if (c.cls == CHAR_END) break;
        if (c.cls != CHAR_CONTROL || (!c.line_feed && (c.code == 5 || c.code == 8))) {
            w->page_start = (int16_t)p;
            return STEP_STOP;
        }
        p = c.next;
    }
    w->page_start = (int16_t)(text->length - 1);
    return STEP_GO_ON;
}

int32_t code_none(message_window*, message_text*, message_char_info*, int32_t, uint8_t*) {
    return STEP_ADVANCE | STEP_GO_ON;
}

int32_t code_insert(message_window* w, message_text*, message_char_info* info, int32_t, uint8_t* bytes) {
    int32_t n = bytes[2];
    if (n >= MESSAGE_TEXTS) {
        // This replaces record 0, whose buffer may be freed, so bytes must not be read afterwards.
        message_set_insert(w, nullptr, n);
        return STEP_ADVANCE | STEP_GO_ON;
    }
    message_text* inserted = &w->texts[n];
    if (!inserted->data) {
        // The stored text shows from the next draw on; this one passes the code.
        message_set_insert(w, (const uint8_t*)"\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x82\xAA\x82\xB9\x82\xC1\x82\xC4"
                                              "\x82\xA2\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1",
                           n);
        return STEP_ADVANCE | STEP_GO_ON;
    }
    // message_draw sets every record's read position to 0 first, so each draw replays the insert
    // from its beginning.
    if (inserted->read >= inserted->length) return STEP_ADVANCE | STEP_GO_ON;
    // One character of the inserted text a call: record 0's read position stays on the code.
    info->cls = message_char_class(inserted->data + inserted->read, inserted->two_byte, w->glyph_set);
    // Control codes inside an insert are not run: the draw ends here, and an insert cannot start
    // another one.
    if (info->cls >> 8 == CHAR_CONTROL) return STEP_ADVANCE;
    int32_t result = message_step_char(w, inserted, info, inserted->read);
    // At speed 0 reveal is record 0's length, without the inserts. In a 10-byte text made of a
    // 3-byte insert code and 7 glyphs, counting 8 inserted glyphs would leave room for only 2 of
    // the 7.
    if (result == STEP_DRAW && w->speed == 0 && printing(w)) result = STEP_DRAW_UNCOUNTED;
    return result;
}

int32_t code_timed_pause(message_window* w, message_text*, message_char_info*, int32_t, uint8_t* bytes) {
    if (bytes[2] == 255) return STEP_ADVANCE | STEP_GO_ON;
    w->task.state = MESSAGE_WAITING;
    w->task.substate = 0;
    w->task.step = bytes[2];
    // Marks the pause as taken, so the draws during and after it pass the code. An argument of 30
    // ends when the task's frame count reaches 31.
    bytes[2] = 255;
    w->frame_count = 0;
    return STEP_ADVANCE;
}

int32_t code_page_start(message_window* w, message_text*, message_char_info*, int32_t read, uint8_t*) {
    // The next draw begins behind this code, so what came before it leaves the page.
    w->page_start = (int16_t)(read + 2);
    return STEP_STOP;
}

// The argument becomes 6 first, so the name is copied once (and record 0's bytes are not
// touched after a copy into record 0 replaced them).
int32_t code_name(message_window* w, message_text*, message_char_info*, int32_t, uint8_t* bytes) {
    int32_t n = bytes[2];
    if (n < MESSAGE_TEXTS) {
        bytes[2] = MESSAGE_TEXTS;
        message_copy_name(w, n);
    }
    return STEP_ADVANCE | STEP_GO_ON;
}

} // namespace

// Indexed by control code; codes 0 and 9 share a handler. known_code keeps the index below the
// closing null.
GAME_DATA(main) message_handler message_control_handlers[11] = {
    code_page_end, code_newline, code_button_wait, code_page_break, code_none, code_insert, code_timed_pause,
    code_page_start, code_name, code_page_end, nullptr,
};

const glyph_map_record* glyph_map_find(const glyph_map_record* map, int32_t first, int32_t records, uint16_t code) {
    // The first match wins if a code occurs twice. Callers pass a starting record to skip the
    // map's leading entries.
    for (int32_t i = first; i < records && map[i].code != GLYPH_MAP_END; i++)
        if (map[i].code == code) return &map[i];
    return nullptr;
}

message_char_walk message_walk_char(const message_text* text, int32_t p, const glyph_set* set) {
    const uint8_t* at = text->data + p;
    int32_t word = message_char_class(at, text->two_byte, set);
    message_char_walk c = {word >> 8, word & 0xFF, 0, p + 1, false};
    // An extended glyph takes two bytes even in a one-byte text, while the end mark takes one in
    // both kinds.
    if (c.cls == CHAR_EXT || (c.cls != CHAR_END && text->two_byte)) c.next = p + 2;
    if (c.cls != CHAR_CONTROL) return c;
    // A line feed shares the control class but has no escape byte, so it is treated as code 1 with
    // a length of 1. The bytes 2, 5, 1 at position 10 give code 5 and next 13.
    c.line_feed = at[0] != ESCAPE;
    c.code = c.line_feed ? 1 : c.value < MESSAGE_CODES ? c.value : 0;
    c.next = p + (c.line_feed ? 1 : message_code_lengths[c.code]);
    return c;
}

// Reads bytes[1] for most classes, so a text needs a readable byte after its last one; the
// setters' zero terminator provides it.
int32_t message_char_class(const uint8_t* bytes, int32_t two_byte, const glyph_set* set) {
    int32_t b = bytes[0];
    if (b == 0) return class_word(CHAR_END, 0);
    if (!two_byte) {
        if (b == 1) {
            int32_t n = bytes[1];
            // Too large a number becomes one past the last extended glyph, which message_step_char
            // answers with the first main glyph.
            return class_word(CHAR_EXT, n > set->ext_count ? set->ext_count + 1 : n);
        }
        if (b <= 3) return class_word(b, bytes[1]);
        return class_word(b < set->main_bound ? CHAR_MAIN : CHAR_UNKNOWN, b);
    }
    if (b <= 3) return class_word(b, bytes[1]);
    if (b == LINE_FEED) return class_word(CHAR_CONTROL, 1);
    uint16_t code = (uint16_t)(b << 8 | bytes[1]);
    // The range alone chooses the map: a code inside it that the main map lacks is unknown, and
    // the extended map is not tried.
    if (code >= GLYPH_MAIN_CODE_FIRST && code <= GLYPH_MAIN_CODE_LAST) {
        const glyph_map_record* r = glyph_map_find(set->map_main, GLYPH_MAIN_FIRST, GLYPH_MAP_MAIN_RECORDS, code);
        return r ? class_word(CHAR_MAIN, r->glyph) : class_word(CHAR_UNKNOWN, b);
    }
    const glyph_map_record* r = glyph_map_find(set->map_ext, 0, GLYPH_MAP_EXT_RECORDS, code);
    return r ? class_word(CHAR_EXT, r->glyph) : class_word(CHAR_UNKNOWN, b);
}

// Expects info->cls to be filled in by the caller. STEP_ADVANCE is used up here, by moving the
// read position, and is not passed on.
int32_t message_step_char(message_window* w, message_text* text, message_char_info* info, int32_t read) {
    const glyph_set* set = w->glyph_set;
    int32_t value = info->cls & 0xFF;
    int32_t width = text->two_byte ? 2 : 1;
    switch (info->cls >> 8) {
    case CHAR_MAIN:
        info->glyph = main_glyph(set, value);
        text->read = (int16_t)(read + width);
        return STEP_DRAW;
    case CHAR_EXT:
        // Extended glyph numbers start at 1.
        info->glyph = value >= 1 && value <= set->ext_count ? &set->ext_glyphs[value - 1] : &set->glyphs[0];
        text->read = (int16_t)(read + 2);
        return STEP_DRAW;
    case CHAR_UNKNOWN:
        info->glyph = &set->glyphs[0];
        text->read = (int16_t)(read + width);
        return STEP_DRAW;
    case CHAR_END:
        // Ends message_draw's loop and stops the task from revealing more.
        w->end_reached = 1;
        text->read = (int16_t)(read + 1);
        return STEP_GO_ON;
    default:
        break;
    }
    uint8_t* bytes = text->data + read;
    if (text->two_byte) {
        // In a two-byte text the line feed is the one control that does its own work; the others
        // run the page-end handler and leave the read position in place.
        if (bytes[0] != LINE_FEED) return message_control_handlers[0](w, text, info, read, bytes) & ~STEP_ADVANCE;
        int32_t result = message_control_handlers[1](w, text, info, read, bytes);
        if (result & STEP_ADVANCE) text->read = (int16_t)(read + 1);
        return result & ~STEP_ADVANCE;
    }
    int32_t code = known_code(text, value);
    message_handler handler = message_control_handlers[code];
    int32_t result = handler(w, text, info, read, bytes);
    // Without the flag the read position stays on the code, which is how an insert is entered
    // again for each of its characters.
    if (result & STEP_ADVANCE) text->read = (int16_t)(read + message_code_lengths[code]);
    return result & ~STEP_ADVANCE;
}

// Sets reveal to the end of the current page by walking from page_start, stopping before the
// newline that fills the page, an unanswered button wait or a page break.
void message_page_end(message_window* w) {
    const message_text* text = &w->texts[0];
    int32_t p = w->page_start, reveal = w->page_start, newlines = 0;
    while (p < text->length) {
        const message_char_walk c = message_walk_char(text, p, w->glyph_set);
        if (c.cls == CHAR_END) break;
        if (c.cls == CHAR_CONTROL) {
            const uint8_t* at = text->data + p;
            if (c.code == 1 && ++newlines == w->lines) break;
            if (c.code == 2 && at[2] <= 4) break;
            if (c.code == 3) break;
            if (c.code == 5) {
                if (at[2] >= MESSAGE_TEXTS) break;
                // Inserted glyphs are counted one by one while typing, so their length is added.
                // Four glyphs, a 3-byte insert code and a 6-byte insert give 13, enough for the 10
                // glyphs drawn.
                reveal += w->texts[at[2]].length;
            }
        }
        reveal += c.next - p;
        p = c.next;
    }
    w->reveal = (int16_t)reveal;
}
