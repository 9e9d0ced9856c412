// Message text in the test process, on the tiny font: the classifier in both modes, stepping
// texts through glyphs and control codes as a window's draw does, the page end, the text
// setters with their diagnostic texts, and the names that code 8 and message_fill_names copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

// The texts the game shows for a null string, an insert record out of range, an insert
// record that was never set and a number record out of range (full-width Shift-JIS).
const char null_text[] = "\x82\x6D\x82\x95\x82\x8C\x82\x8C\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x82\xAA\x82\xED\x82\xBD"
                         "\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD";
const char insert_text[] = "\x82\x64\x82\x98\x82\x94\x82\x6C\x82\x85\x82\x93\x82\x93\x81\x46\x83\x81\x83\x62\x83\x5A"
                           "\x81\x5B\x83\x57\x82\xCC\x83\x8F\x81\x5B\x83\x4E\x82\xCE\x82\xF1\x82\xB2\x82\xA4\x82\xAA"
                           "\x82\xDD\x82\xBD\x82\xA2\x82\xA8\x82\xA4";
const char unset_text[] = "\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x82\xAA\x82\xB9\x82\xC1\x82\xC4\x82\xA2\x82\xB3"
                          "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
const char number_text[] = "\x82\x63\x82\x89\x82\x87\x82\x89\x82\x94\x81\x46\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57"
                           "\x82\xCC\x83\x8F\x81\x5B\x83\x4E\x82\xCE\x82\xF1\x82\xB2\x82\xA4\x82\xAA\x82\xDD\x82\xBD"
                           "\x82\xA2\x82\xA8\x82\xA4";

// A record without a buffer counts as an empty text. The length leaves out the terminator, so it
// is not among the bytes compared.
bytes text_of(const message_text& t) { return t.data ? bytes(t.data, t.data + t.length) : bytes{}; }
// Stops at the first zero byte, so it suits texts without a zero inside them.
bytes bytes_of(const char* s) { return bytes(s, s + strlen(s)); }

// The window here is a plain member and is not run as a task. The tests set its state by hand, and
// draw() takes the place of the window's own drawing loop.
class MessageText : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        tiny_font_install();
        window = message_window{};
        // Set 1 takes its glyphs from font_glyphs_14 and font_glyphs_14_ext, whose entries the
        // tests compare by address.
        window.glyph_set = &message_glyph_sets[1];
        window.lines = 2;
        window.task.state = MESSAGE_PRINTING;
        // Any speed but 0 makes the text setters leave the reveal limit alone. Tests that want the
        // whole text revealed set it to 0.
        window.speed = 1;
    }

    void TearDown() override { game_power_on(); }

    // One-byte text into record n (a negative entry number takes the pointer as the text).
    void set(const bytes& codes, int32_t n = 0) {
        // The zero ends the one-byte text. z is gone when this returns, so the record has to keep
        // a copy of its own.
        bytes z = codes;
        z.push_back(0);
        message_set_record_entry(&window, z.data(), -1, n);
    }

    struct draw_result {
        std::vector<const font_glyph*> glyphs;
        int32_t last; // the result that ended the draw
    };

    // What a window's draw does with the results: from the page start, draw and count glyphs
    // until a result says stop or the end of the text is reached.
    draw_result draw() {
        // Each call replays the page from its start, as a window does frame by frame. Marks that
        // an earlier draw left in the text's bytes, such as a spent pause, therefore decide how
        // far the next one gets.
        draw_result r{{}, -1};
        message_text* t = &window.texts[0];
        t->read = window.page_start;
        window.draw_lines = 0;
        window.end_reached = 0;
        // The position may equal the length, because stepping the terminator there is what sets
        // end_reached. The guard of 100 steps bounds a text that makes no progress.
        for (int guard = 0; guard < 100 && t->read <= t->length; guard++) {
            // Just the class word is filled in. message_step_char supplies the glyph, which is
            // read back from info when it reports a draw.
            message_char_info info{message_char_class(t->data + t->read, t->two_byte, window.glyph_set), nullptr};
            r.last = message_step_char(&window, t, &info, t->read);
            if (r.last == STEP_DRAW || r.last == STEP_DRAW_UNCOUNTED) r.glyphs.push_back(info.glyph);
            if (r.last == STEP_STOP || window.end_reached) break;
        }
        return r;
    }

    message_window window;
};

TEST_F(MessageText, TheClassifierInBothModes) {
    // The word is the class in the high byte and a value in the low one. The font has 114
    // extension glyphs, so code 200 becomes 115. In two-byte mode 0x824F is code 4, and 0x8253,
    // four further on, is 8. An unknown two-byte character keeps its first byte as the value, so
    // 0x8260 gives 0x82.
    struct {
        const char* shows;
        bytes text;
        int32_t two_byte, word;
    } cases[] = {
        {"0 ends a one-byte text", {0, 5}, 0, CHAR_END << 8},
        {"1 and a code within the count: that extension glyph", {1, 5}, 0, CHAR_EXT << 8 | 5},
        {"1 and a code above the count: count + 1", {1, 200}, 0, CHAR_EXT << 8 | 115},
        {"2: a control code", {2, 7}, 0, CHAR_CONTROL << 8 | 7},
        {"3: class 3 with the next byte", {3, 9}, 0, CHAR_UNKNOWN << 8 | 9},
        {"the first main glyph", {4}, 0, CHAR_MAIN << 8 | 4},
        {"the last main glyph", {233}, 0, CHAR_MAIN << 8 | 233},
        {"the main bound: unknown", {234}, 0, CHAR_UNKNOWN << 8 | 234},
        {"255: unknown", {255}, 0, CHAR_UNKNOWN << 8 | 255},
        {"0 ends a two-byte text", {0, 0x4F}, 1, CHAR_END << 8},
        {"a line feed is the newline control", {10, 0x82}, 1, CHAR_CONTROL << 8 | 1},
        {"two-byte escape 1", {1, 3}, 1, CHAR_EXT << 8 | 3},
        {"two-byte escape 2", {2, 3}, 1, CHAR_CONTROL << 8 | 3},
        {"0x824F: main map record 4", {0x82, 0x4F}, 1, CHAR_MAIN << 8 | 4},
        {"0x8253: main glyph 8", {0x82, 0x53}, 1, CHAR_MAIN << 8 | 8},
        {"in the main range but not in its map", {0x82, 0x60}, 1, CHAR_UNKNOWN << 8 | 0x82},
        {"0x8394 is looked up in the main map only", {0x83, 0x94}, 1, CHAR_UNKNOWN << 8 | 0x83},
        {"an extension map code", {0x81, 0x82}, 1, CHAR_EXT << 8 | 2},
        {"in neither map", {0x88, 0x9F}, 1, CHAR_UNKNOWN << 8 | 0x88},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message_char_class(c.text.data(), c.two_byte, &message_glyph_sets[1]), c.word) << c.shows;
    const uint8_t ext_code_in_main_range[] = {0x82, 0x60};
    // Puts 0x8260 into the extension map, where a lookup would now find it. The result must stay
    // unknown.
    glyph_map_ext[1].code = 0x8260;
    EXPECT_EQ(message_char_class(ext_code_in_main_range, 1, &message_glyph_sets[1]), CHAR_UNKNOWN << 8 | 0x82)
        << "codes of the main range never reach the extension map";
}

TEST_F(MessageText, FiveMainGlyphsThenTheEndDrawFiveGlyphsAndSetEndReached) {
    set({4, 5, 6, 7, 8});
    // Main codes start at 4, so code c draws entry c - 4 of the table: 4 to 8 give entries 0 to 4.
    const draw_result r = draw();
    EXPECT_EQ(r.glyphs, (std::vector<const font_glyph*>{&font_glyphs_14[0], &font_glyphs_14[1], &font_glyphs_14[2],
                                                         &font_glyphs_14[3], &font_glyphs_14[4]}));
    // The end of the text is reported through end_reached and not through STEP_STOP, so a drawing
    // loop has to test both.
    EXPECT_EQ(window.end_reached, 1);
    EXPECT_EQ(r.last, STEP_GO_ON);
}

TEST_F(MessageText, UnknownAndOutOfRangeCharactersDrawTheFirstMainGlyph) {
    // Extension codes start at 1, so code 2 draws entry 1 of the extension table. The bytes 0x81,
    // 0x83 stand for extension code 3 and draw entry 2.
    struct {
        const char* shows;
        bytes text;
        int32_t two_byte;
        const font_glyph* glyph;
    } cases[] = {
        {"an extension code above the count", {1, 200}, 0, &font_glyphs_14[0]},
        {"extension code 0", {1, 0}, 0, &font_glyphs_14[0]},
        {"extension code 2", {1, 2}, 0, &font_glyphs_14_ext[1]},
        {"a one-byte code at the main bound", {240}, 0, &font_glyphs_14[0]},
        {"a two-byte code in neither map", {0x88, 0x9F}, 1, &font_glyphs_14[0]},
        {"a two-byte extension code", {0x81, 0x83}, 1, &font_glyphs_14_ext[2]},
    };
    for (const auto& c : cases) {
        // The setter decides the mode: message_set_text stores a two-byte text, set() a one-byte
        // text.
        if (c.two_byte) {
            bytes z = c.text;
            z.push_back(0);
            message_set_text(&window, z.data());
        } else {
            set(c.text);
        }
        EXPECT_EQ(draw().glyphs, std::vector<const font_glyph*>{c.glyph}) << c.shows;
    }
}

TEST_F(MessageText, AnAnsweredButtonWaitIsSkippedByLaterDraws) {
    set({4, 2, 2, 1, 5});
    // Glyph 4 is drawn, then the escape at index 1 with code 2 stops the draw. The kind, 1, goes
    // into step, and counter gets 3, the index of the kind's byte, so that the answer can be
    // written there.
    draw_result r = draw();
    EXPECT_EQ(r.glyphs.size(), 1u) << "the draw stops at the wait";
    EXPECT_EQ(window.task.state, MESSAGE_WAITING);
    EXPECT_EQ(window.task.substate, 1);
    EXPECT_EQ(window.task.step, 1);
    EXPECT_EQ(window.task.counter, 3) << "the argument's position";
    // Overwriting the kind marks the wait as answered. The mark lives in the text itself and so
    // outlasts later draws from the start of the page.
    window.texts[0].data[3] = 5; // the window's answer
    window.task.state = MESSAGE_PRINTING;
    // Two passes, since a page is drawn again from its start and an answered wait must not stop
    // any of those draws.
    for (int pass = 0; pass < 2; pass++) {
        r = draw();
        EXPECT_EQ(r.glyphs.size(), 2u) << pass;
        EXPECT_EQ(window.end_reached, 1) << pass;
        EXPECT_EQ(window.task.state, MESSAGE_PRINTING) << pass;
    }
}

TEST_F(MessageText, ATimedPauseStopsOnceAndThenGoesOn) {
    set({2, 6, 30, 4});
    // The pause length 30 goes into step. Substate 0 sets a timed pause apart from a button wait,
    // which has 1.
    draw_result r = draw();
    EXPECT_TRUE(r.glyphs.empty());
    EXPECT_EQ(window.task.state, MESSAGE_WAITING);
    EXPECT_EQ(window.task.substate, 0);
    EXPECT_EQ(window.task.step, 30);
    // The length's byte is overwritten with 255 to mark the pause as spent. Without that, the next
    // draw from the page start would stop here again.
    EXPECT_EQ(window.texts[0].data[2], 255);
    EXPECT_EQ(window.texts[0].read, 3) << "past the code";
    window.task.state = MESSAGE_PRINTING;
    r = draw();
    EXPECT_EQ(r.glyphs.size(), 1u);
}

TEST_F(MessageText, NewlinesMoveThePenUntilThePageIsFull) {
    set({4, 2, 1, 5, 2, 1, 6});
    // Starting values the first newline has to change: the pen goes back from 40 to 0 and the line
    // moves down from 0 to 14.
    window.line_y = 0;
    window.pen_x = 40;
    const draw_result r = draw();
    // The first newline, at index 1, moves to line two. The second, at index 4, finds both lines
    // used and stops the draw, so code 6 is not reached. The page start moves to index 3, and the
    // reveal limit to 4, where the second newline begins.
    EXPECT_EQ(r.glyphs.size(), 2u) << "the second newline fills a page of two lines";
    EXPECT_EQ(window.pen_x, 0);
    EXPECT_EQ(window.line_y, 14) << "the set's line height";
    EXPECT_EQ(window.page_start, 3) << "the page now starts after the first newline";
    EXPECT_EQ(window.reveal, 4) << "the page end ran with one line less: up to the second newline";
}

TEST_F(MessageText, FixedSpacingAndTwoByteLineFeeds) {
    message_set_text(&window, (const uint8_t*)"\x82\x4F\n\x82\x50");
    // With fixed spacing the line feed moves down by the window's own line height, 20, and not by
    // the glyph set's 14.
    window.fixed_spacing = 1;
    window.line_height = 20;
    const draw_result r = draw();
    EXPECT_EQ(r.glyphs, (std::vector<const font_glyph*>{&font_glyphs_14[0], &font_glyphs_14[1]}));
    EXPECT_EQ(window.line_y, 20);
}

TEST_F(MessageText, PageEnd) {
    // The reveal limit is a position in bytes, not a number of glyphs. With two lines the second
    // newline's escape at index 6 gives 6. An insert adds its record's length to the text's own: 5
    // + 3 = 8.
    struct {
        const char* shows;
        bytes text, insert;
        int32_t lines, reveal;
    } cases[] = {
        {"to the end of the text", {4, 5, 6}, {}, 1, 3},
        {"the line-count-th newline ends the page", {4, 5, 2, 1, 6, 7, 2, 1, 8}, {}, 2, 6},
        {"an unanswered button wait", {4, 2, 2, 1, 5}, {}, 1, 1},
        {"an answered one is stepped over", {4, 2, 2, 9, 5}, {}, 1, 5},
        {"a page break", {4, 2, 3, 5}, {}, 1, 1},
        {"an insert counts its record's length", {4, 2, 5, 1, 5}, {6, 7, 8}, 1, 8},
        {"extension glyphs count two", {1, 3, 4}, {}, 1, 3},
    };
    for (const auto& c : cases) {
        set(c.text);
        if (!c.insert.empty()) set(c.insert, 1);
        window.lines = (uint8_t)c.lines;
        // The cases share one window, so the page start is put back to 0 for each.
        window.page_start = 0;
        message_page_end(&window);
        EXPECT_EQ(window.reveal, c.reveal) << c.shows;
    }
}

TEST_F(MessageText, InsertsAreSteppedOneCharacterAtATime) {
    set({4, 2, 5, 1, 8});
    set({6, 7}, 1);
    // Code 4 comes from the text, 6 and 7 from record 1, and 8 from the text again, which makes
    // entries 0, 2, 3 and 4. Record 1 has its own read position, which ends at its length, 2.
    const draw_result r = draw();
    EXPECT_EQ(r.glyphs, (std::vector<const font_glyph*>{&font_glyphs_14[0], &font_glyphs_14[2], &font_glyphs_14[3],
                                                         &font_glyphs_14[4]}));
    EXPECT_EQ(window.texts[1].read, 2);
}

TEST_F(MessageText, AnInsertOfARecordNeverSetGetsTheNotSetText) {
    set({2, 5, 3});
    // Stepping the insert code is what fills record 3, so the text exists after the draw and not
    // before.
    draw();
    EXPECT_EQ(text_of(window.texts[3]), bytes_of(unset_text));
    // Each record carries its own mode: the diagnostic is a two-byte text although record 0, which
    // inserts it, is one-byte.
    EXPECT_EQ(window.texts[3].two_byte, 1);
}

TEST_F(MessageText, ControlCodesOfTenAndAboveActAsCodeZeroAndAreLoggedOncePerText) {
    set({4, 2, 12, 5});
    // The capture spans both draws, so a message repeated by the second one would be found as
    // well.
    testing::internal::CaptureStderr();
    draw_result first = draw();
    draw_result second = draw();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.glyphs.size(), 1u) << "nothing after the code is drawn";
    EXPECT_EQ(second.glyphs.size(), 1u);
    // The second search starts just behind the first hit and therefore finds a repeated message
    // but not the first one again.
    size_t at = log.find("message: control code 12 is not a control code");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("message: control code 12", at + 1), std::string::npos) << "once per text: " << log;
}

TEST_F(MessageText, TextSettersAndTheirDiagnostics) {
    // A digit d is stored as code d + 4, so 1234 becomes 5, 6, 7, 8 and 0 becomes 4. Negative
    // numbers are shown as 0. A record number outside 1 to 5 leaves a diagnostic in record 0,
    // which is why those cases look there and not at the record they named.
    struct {
        const char* shows;
        void (*set)(message_window*);
        int32_t record;
        bytes text;
        uint8_t two_byte;
    } cases[] = {
        {"a null string", [](message_window* w) { message_set_text(w, nullptr); }, 0, bytes_of(null_text), 1},
        {"an insert into record 3", [](message_window* w) { message_set_insert(w, (const uint8_t*)"ab", 3); }, 3,
         {'a', 'b'}, 1},
        {"an insert into record 0", [](message_window* w) { message_set_insert(w, (const uint8_t*)"ab", 0); }, 0,
         bytes_of(insert_text), 1},
        {"an insert into record 6", [](message_window* w) { message_set_insert(w, (const uint8_t*)"ab", 6); }, 0,
         bytes_of(insert_text), 1},
        {"number 0", [](message_window* w) { message_set_number(w, 2, 0); }, 2, {4}, 0},
        {"number -5", [](message_window* w) { message_set_number(w, 2, -5); }, 2, {4}, 0},
        {"number 1234", [](message_window* w) { message_set_number(w, 2, 1234); }, 2, {5, 6, 7, 8}, 0},
        {"the largest number", [](message_window* w) { message_set_number(w, 1, 2147483647); }, 1,
         {6, 5, 8, 11, 8, 12, 7, 10, 8, 11}, 0},
        {"a number into record 6", [](message_window* w) { message_set_number(w, 6, 12); }, 0, bytes_of(number_text), 1},
    };
    for (const auto& c : cases) {
        // A blank window has speed 0, unlike the one SetUp prepares, and the check of the reveal
        // limit depends on that.
        window = message_window{};
        window.glyph_set = &message_glyph_sets[1];
        c.set(&window);
        EXPECT_EQ(text_of(window.texts[c.record]), c.text) << c.shows;
        EXPECT_EQ(window.texts[c.record].two_byte, c.two_byte) << c.shows;
        EXPECT_EQ(window.texts[c.record].data[c.text.size()], 0) << c.shows << ": terminated";
        EXPECT_EQ(window.visible, 1) << c.shows;
        // Holds also when another record was set: record 0 is then empty and the limit is 0.
        EXPECT_EQ(window.reveal, window.texts[0].length) << c.shows << ": speed 0 reveals record 0 whole";
    }
}

TEST_F(MessageText, BuffersAreReusedWhileTheyHaveRoomAndAnEmptyTextHidesTheWindow) {
    // A mark that the later check looks for: at speed 1 the setters must not touch it.
    window.reveal = 3;
    message_set_text(&window, (const uint8_t*)"abcdef");
    EXPECT_EQ(window.texts[0].capacity, 12) << "6: (6 / 4) x 4 + 8";
    uint8_t* first = window.texts[0].data;
    message_set_text(&window, (const uint8_t*)"xyz");
    EXPECT_EQ(window.texts[0].data, first);
    EXPECT_EQ(text_of(window.texts[0]), (bytes{'x', 'y', 'z'}));
    // This byte held the d of the longer text, so a copy without clearing would leave the old tail
    // behind.
    EXPECT_EQ(window.texts[0].data[3], 0) << "the buffer is cleared before the copy";
    message_set_text(&window, (const uint8_t*)"abcdefghijk");
    // Eleven characters and the terminator fill the 12 bytes exactly.
    EXPECT_EQ(window.texts[0].data, first) << "a capacity of 12 holds 11";
    message_set_text(&window, (const uint8_t*)"abcdefghijkl");
    // Twelve characters need 13 bytes, so a new buffer is made. A length that is a multiple of 4
    // gets length + 4, here 16; other lengths are rounded down to a multiple of 4 and get 8 more,
    // so 6 gave 12. Both leave room for the terminator.
    EXPECT_EQ(window.texts[0].capacity, 16) << "12, a multiple of 4, gets 4 more";
    EXPECT_EQ(window.reveal, 3) << "at a non-zero speed the reveal limit stays";
    // An empty text is valid input: the length becomes 0 and the window is hidden, whereas the
    // other texts make it visible.
    message_set_text(&window, (const uint8_t*)"");
    EXPECT_EQ(window.texts[0].length, 0);
    EXPECT_EQ(window.visible, 0);
}

TEST_F(MessageText, EntriesOfATextTable) {
    const std::vector<uint8_t> table = string_table({code_text({4, 5}), code_text({6})});
    message_set_entry(&window, table.data(), 1);
    EXPECT_EQ(text_of(window.texts[0]), bytes{6});
    EXPECT_EQ(window.texts[0].two_byte, 0);
    // The third argument picks the entry and the last one the record, so entry 0 lands in record 2
    // and record 0 keeps entry 1.
    message_set_record_entry(&window, table.data(), 0, 2);
    EXPECT_EQ(text_of(window.texts[2]), (bytes{4, 5}));
    // The table has two entries, so index 3 lies outside it.
    message_set_entry(&window, table.data(), 3);
    EXPECT_EQ(text_of(window.texts[0]), bytes{6}) << "an entry past the count leaves the window unchanged";
}

TEST_F(MessageText, CodeEightCopiesThePlayersNameOnce) {
    strcpy(gamestate_data.name, "\x10\x11\x12");
    // At speed 0 the whole of record 0 is to be revealed, and this has to hold after the copy as
    // well.
    window.speed = 0;
    set({2, 8, 2, 4});
    draw();
    EXPECT_EQ(text_of(window.texts[2]), (bytes{0x10, 0x11, 0x12}));
    EXPECT_EQ(window.texts[2].two_byte, 0);
    // The record number 2 is overwritten with 6, which is no valid record. Later draws of the same
    // text see the mark and skip the copy.
    EXPECT_EQ(window.texts[0].data[2], 6) << "the argument marks the copy as done";
    EXPECT_EQ(window.reveal, window.texts[0].length);
    // A changed name shows whether the second draw copies again.
    strcpy(gamestate_data.name, "\x13");
    draw();
    EXPECT_EQ(text_of(window.texts[2]), (bytes{0x10, 0x11, 0x12})) << "copied once";
}

TEST_F(MessageText, FillNamesWalksPastCodeFourAndFillsTheNamedRecords) {
    strcpy(gamestate_data.name, "\x20\x21");
    // In the second case the 2 at index 1 belongs to the extension glyph begun by the 1. A walk
    // that took it for an escape would lose its place and miss the code 8 behind it. Record 5 is
    // the highest that takes a name, while 0 and 7 are refused and put the diagnostic into record
    // 0.
    struct {
        const char* shows;
        bytes text;
        int32_t record;
        bytes expected;
    } cases[] = {
        {"code 4 then code 8 for record 3", {2, 4, 9, 9, 9, 2, 8, 3, 4}, 3, {0x20, 0x21}},
        {"an extension glyph and code 8 for record 5", {1, 2, 2, 8, 5}, 5, {0x20, 0x21}},
        {"code 8 for record 0: the insert diagnostic", {2, 8, 0, 4}, 0, bytes_of(insert_text)},
        {"code 8 for record 7: the insert diagnostic", {4, 2, 8, 7}, 0, bytes_of(insert_text)},
    };
    for (const auto& c : cases) {
        window = message_window{};
        window.glyph_set = &message_glyph_sets[1];
        set(c.text);
        // No draw takes place here: the names are filled in by walking the text, before any glyph
        // is stepped.
        message_fill_names(&window);
        EXPECT_EQ(text_of(window.texts[c.record]), c.expected) << c.shows;
    }
}

}} // namespace
