// The vibration test: the conversion of synthetic text tables into the binary table, its
// refusals, the tool's return to the stage select when the host's table cannot be opened, and
// the pattern editor: playing and stopping the motors of port 0, its labels with their numbers
// and Triangle's card check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "runtime/core/bytes.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/psyq/libmcrd.h"
#include "runtime/psyq/psyq_trace.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/shocktst/shocktst_80082E98.h"
#include "support/compiled_disc.h"
#include "support/game_data_report.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

int32_t le32(const std::vector<uint8_t>& b, size_t at) { return (int32_t)::le32(b.data() + at); }

// The converted table of a text, or the refusal with the buffer's bytes left as they were.
struct converted {
    int32_t n;
    std::vector<uint8_t> table;
};
converted convert(const std::string& text) {
    converted c{0, std::vector<uint8_t>(VIB_BUFFER_BYTES, 0xEE)};
    c.n = vib_table_convert((const uint8_t*)text.data(), (int32_t)text.size(), c.table.data());
    return c;
}

TEST(VibrationTable, TheBinaryTableOfUsedRows) {
    struct table_case {
        const char* what;
        std::string text;
        int32_t n;
        std::vector<int32_t> flags;
        std::vector<uint8_t> times, powers; // per pattern: actuator 0, actuator 1
    } cases[] = {
        {"no patterns before the end line", "3\r\n/\r\n", 3, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"two used rows",
         "2\na\tb\t1\t10\t1\t20\t200\nc\td\t1\t5\t0\t6\t7\n/\n",
         2,
         {1, 1},
         {10, 20, 5, 6},
         {1, 200, 0, 7}},
        {"a row with third field 0 is skipped",
         "2\nx\ty\t0\t99\t1\t99\t99\nx\ty\t1\t3\t1\t4\t50\n/\n",
         2,
         {1, 0},
         {3, 4, 0, 0},
         {1, 50, 0, 0}},
        {"numbers keep their low 8 bits", "1\nx\ty\t1\t300\t257\t511\t1024\n/\n", 1, {1}, {44, 255}, {1, 0}},
        {"the four numbers may run over line ends",
         "1\nx\ty\t1\t8\n1\n9\t2\n/\n",
         1,
         {1},
         {8, 9},
         {1, 2}},
        {"a count of 0", "0\n/\n", 0, {}, {}, {}},
        {"the largest count", "2046\n/\n", 2046, std::vector<int32_t>(2046, 0), std::vector<uint8_t>(4092, 0),
         std::vector<uint8_t>(4092, 0)},
    };
    for (const table_case& c : cases) {
        SCOPED_TRACE(c.what);
        const converted got = convert(c.text);
        ASSERT_EQ(got.n, c.n);
        const int32_t n = c.n;
        EXPECT_EQ(le32(got.table, 0), n);
        EXPECT_EQ(le32(got.table, 4), 16);
        EXPECT_EQ(le32(got.table, 8), 4 * n + 16);
        EXPECT_EQ(le32(got.table, 12), 6 * n + 16);
        std::vector<int32_t> flags;
        for (int32_t k = 0; k < n; k++) flags.push_back(le32(got.table, 16 + 4 * (size_t)k));
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(std::vector<uint8_t>(got.table.begin() + 4 * n + 16, got.table.begin() + 6 * n + 16), c.times);
        EXPECT_EQ(std::vector<uint8_t>(got.table.begin() + 6 * n + 16, got.table.begin() + 8 * n + 16), c.powers);
        if (8 * (size_t)n + 16 < got.table.size()) {
            EXPECT_EQ(got.table[8 * (size_t)n + 16], 0xEE); // nothing past it
        }
    }
}

TEST(VibrationTable, RefusedTablesWriteNothing) {
    struct refusal_case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a count above 2046", "2047\n/\n"},
        {"a negative count", "-1\n/\n"},
        {"more used rows than the count", "1\nx\ty\t1\t1\t1\t1\t1\nx\ty\t1\t2\t1\t2\t2\n/\n"},
        {"no end line", "1\nx\ty\t1\t1\t1\t1\t1\n"},
        {"an end line only past the bytes read", std::string("0\n") + std::string(VIB_BUFFER_BYTES, '\n')},
        {"nothing read", ""},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        int32_t bytes = (int32_t)text.size();
        if (bytes > VIB_BUFFER_BYTES) {
            text += "/\n";
            bytes = VIB_BUFFER_BYTES;
        }
        std::vector<uint8_t> table(VIB_BUFFER_BYTES, 0xEE);
        EXPECT_EQ(vib_table_convert((const uint8_t*)text.data(), bytes, table.data()), -1);
        EXPECT_EQ(table, std::vector<uint8_t>(VIB_BUFFER_BYTES, 0xEE));
    }
}

TEST(VibrationTool, WithTheRuntimesBiosItIsBackAtTheStageSelectInItsFirstFrame) {
    screen_harness h(0x0900);
    h.frame();
    // The stage's first frame: the tool cannot open the host's table and ends at once ...
    task_object* tool = h.scene() ? screen_place(h.scene(), 0) : nullptr;
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->state, TASK_STATE_END);
    // ... and its end requests the stage select.
    h.frame();
    EXPECT_EQ(screen_place(h.scene(), 0), nullptr);
    EXPECT_EQ(screen_maps(h.records), (std::vector<screen_map_request>{{0x1500, 0}}));
}

// The editor run in the tool's scene after the tool itself has ended (its return to the stage
// select held back), with the motors' calls recorded.
struct actuator_call {
    int32_t pad, motor, duration, level;
    bool operator==(const actuator_call&) const = default;
};
std::vector<actuator_call> actuator_calls;
int32_t record_actuator(int32_t pad, int32_t motor, int32_t duration, int32_t level) {
    actuator_calls.push_back({pad, motor, duration, level});
    return 1;
}
void no_map(int32_t, int32_t) {}

// The editor's labels as the disc's import leaves them (none: not imported).
using editor_labels = std::vector<vib_editor_label>;
void labels_fill(const editor_labels& labels) {
    memset(vib_editor_labels, 0, sizeof vib_editor_labels);
    for (size_t k = 0; k < labels.size(); k++) vib_editor_labels[k] = labels[k];
}
// A label of characters without an insertion, as the import keeps it: the insertion of record 1
// added before its end.
vib_editor_label characters_label(const std::string& characters) {
    vib_editor_label label = {};
    const std::string text = characters + std::string("\x02\x05\x01", 3);
    memcpy(label.text, text.data(), text.size());
    label.number_record = 1;
    return label;
}

struct editor_run {
    screen_harness h;
    vib_pattern_record* editor = nullptr;
    // Patterns of {time, power} per actuator; the editor made with the labels given.
    editor_run(const std::vector<std::vector<uint8_t>>& actuator0, const std::vector<std::vector<uint8_t>>& actuator1,
               const editor_labels& labels = {})
        : h(0x0900) {
        records_language = 0;
        h.serve(VIB_EDITOR_FILE, {0, 0, 0, 0});
        gamestate_data.funcs.gamestate_set_pending_map = no_map;
        h.frames(3);
        EXPECT_EQ(screen_place(h.scene(), 0), nullptr);
        labels_fill(labels);
        editor = vib_pattern_new((int32_t)actuator0.size());
        for (size_t k = 0; k < actuator0.size(); k++) {
            memcpy(editor->arrays[0] + 2 * k, actuator0[k].data(), 2);
            memcpy(editor->arrays[1] + 2 * k, actuator1[k].data(), 2);
        }
        task_places(h.scene())[0] = &editor->task;
        pad_state.pad_set_actuator = record_actuator;
        actuator_calls.clear();
        h.frames(2);
    }
    ~editor_run() { labels_fill({}); }
    void press(uint16_t buttons) { h.press(buttons); }
    // The cursor from the pattern-number cell to the play cell.
    void to_play() { press(PAD_UP); }
    // The first pattern played for a few frames.
    void playing() {
        to_play();
        press(PAD_CIRCLE);
        h.frames(5);
    }
    // The windows drawn in the font made to show, two frames on, as a picture for a person to
    // look at; its path.
    std::string drawn(const char* name) {
        screen_font_show();
        h.frames(2);
        const std::string path = make_scratch_dir() + "/" + name;
        EXPECT_TRUE(h.write_picture(path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        return path;
    }
    // What the window in the editor's place showed last (none: a failure, and no text).
    screen_text shown(int32_t place) const {
        const screen_text* text = screen_last_text(h, &editor->task, place);
        EXPECT_NE(text, nullptr) << "window " << place;
        return text ? *text : screen_text{nullptr, "", std::vector<std::string>(MESSAGE_TEXTS - 1), -1};
    }
};

// A pixel of glyph code (4 to 13) in the palette row, as the font made to show draws it: the pen
// moves by a glyph's code - 1, a glyph is code - 2 wide.
screen_pixel glyph_pixel(const char* what, int32_t x, int32_t y, int32_t code, int32_t palette_row) {
    const std::vector<int> rgb = screen_glyph_rgb(code, palette_row);
    return {what, x, y, rgb[0], rgb[1], rgb[2]};
}

TEST(VibrationEditor, APatternPlaysOnlyActuatorsWithTimeAndPower) {
    struct play_case {
        const char* what;
        std::vector<uint8_t> a0, a1;
        std::vector<actuator_call> started;
    } cases[] = {
        {"both play", {3, 1}, {4, 200}, {{0, 0, 3, 1}, {0, 1, 4, 200}}},
        {"time 0 leaves actuator 0 idle", {0, 1}, {4, 200}, {{0, 1, 4, 200}}},
        {"power 0 leaves actuator 1 idle", {3, 1}, {4, 0}, {{0, 0, 3, 1}}},
        {"neither plays", {0, 0}, {0, 0}, {}},
    };
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.what);
        editor_run run({c.a0}, {c.a1});
        run.to_play();
        EXPECT_EQ(run.editor->row, 3);
        run.h.frame({PAD_CIRCLE, 0});
        run.h.frames(2); // the press is seen, then the pattern starts
        EXPECT_EQ(actuator_calls, c.started);
        run.h.frames(12);
        std::vector<actuator_call> all = c.started;
        all.push_back({0, 0, 0, 0});
        all.push_back({0, 1, 0, 0});
        EXPECT_EQ(actuator_calls, all);
        EXPECT_EQ(run.editor->task.substate, 0);
    }
}

TEST(VibrationEditor, CrossStopsBothMotors) {
    editor_run run({{200, 1}}, {{200, 90}});
    run.playing();
    EXPECT_EQ(actuator_calls.size(), 2u);
    run.press(PAD_CROSS);
    EXPECT_EQ(actuator_calls, (std::vector<actuator_call>{{0, 0, 200, 1}, {0, 1, 200, 90}, {0, 0, 0, 0}, {0, 1, 0, 0}}));
    EXPECT_EQ(run.editor->task.substate, 0);
}

// The editor ends with its scene (the tool left while a pattern plays): the motors stop.
TEST(VibrationEditor, EndingWhileAPatternPlaysStopsBothMotors) {
    editor_run run({{200, 1}}, {{200, 90}});
    run.playing();
    ASSERT_EQ(actuator_calls.size(), 2u);
    run.editor->task.set_state(&run.editor->task, TASK_STATE_END);
    run.h.frame();
    EXPECT_EQ(screen_place(run.h.scene(), 0), nullptr) << "the editor has ended";
    EXPECT_EQ(actuator_calls, (std::vector<actuator_call>{{0, 0, 200, 1}, {0, 1, 200, 90}, {0, 0, 0, 0}, {0, 1, 0, 0}}));
}

TEST(VibrationEditor, L1HeldPlaysEveryPatternInTurn) {
    editor_run run({{2, 1}, {0, 0}, {1, 1}}, {{0, 0}, {3, 9}, {0, 0}});
    run.to_play();
    run.h.frame({(uint16_t)(PAD_CIRCLE | PAD_L1), 0});
    run.h.frames(30);
    EXPECT_EQ(actuator_calls,
              (std::vector<actuator_call>{{0, 0, 2, 1}, {0, 1, 3, 9}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}}));
    EXPECT_EQ(run.editor->task.substate, 0);
}

TEST(VibrationEditor, EditingTheTimeAndThePowerBytes) {
    editor_run run({{250, 1}, {7, 1}}, {{5, 100}, {6, 7}});
    run.press(PAD_DOWN); // the time row
    EXPECT_EQ(run.editor->row, 1);
    run.press(PAD_CIRCLE);
    EXPECT_EQ(run.editor->task.substate, 1);
    for (int32_t n = 0; n < 6; n++) run.press(PAD_UP);
    EXPECT_EQ(run.editor->arrays[0][0], 0); // 250 + 6 in 8 bits
    run.press(PAD_CROSS);
    run.press(PAD_DOWN); // the power row
    run.press(PAD_CIRCLE);
    run.press(PAD_DOWN);
    EXPECT_EQ(run.editor->arrays[0][1], 0); // actuator 0's power toggles
    run.press(PAD_UP);
    EXPECT_EQ(run.editor->arrays[0][1], 1);
    run.press(PAD_CIRCLE);
    run.press(PAD_RIGHT);
    EXPECT_EQ(run.editor->column, 1);
    run.press(PAD_CIRCLE);
    run.press(PAD_DOWN);
    EXPECT_EQ(run.editor->arrays[1][1], 99);
    run.press(PAD_CROSS);
    // Row 0 has no second column: Up from the power row reaches the time row, then the
    // pattern row only in column 0.
    run.press(PAD_UP);
    run.press(PAD_UP);
    EXPECT_EQ(run.editor->row, 2);
    run.press(PAD_LEFT);
    run.press(PAD_UP);
    run.press(PAD_UP);
    EXPECT_EQ(run.editor->row, 0);
    run.press(PAD_CIRCLE);
    run.press(PAD_UP);
    run.press(PAD_UP);
    EXPECT_EQ(run.editor->pattern, 1); // within 0..n - 1
}


// The editor's windows: the column titles and the play line, and the numbers of the current
// pattern (its number, each column's time and power), which follow the pattern chosen on row 0.
TEST(VibrationEditor, TheWindowsShowTheCurrentPatternsNumbers) {
    editor_run run({{12, 1}, {34, 0}}, {{56, 200}, {7, 9}});
    auto shown = [&](int32_t place) {
        std::string text;
        for (const screen_frame_record& f : run.h.records)
            for (const screen_text& t : f.texts)
                if (t.window == screen_place(&run.editor->task, place)) text = t.text;
        return text;
    };
    auto digits = [](const std::string& number) {
        std::string out;
        for (char c : number) out.push_back((char)(c - '0' + 4));
        return out;
    };
    EXPECT_EQ(shown(1), "\x82\xB1\x82\xA4\x82\xBB\x82\xAD") << "column 0's title";
    EXPECT_EQ(shown(4), "\x82\xC4\x82\xA2\x82\xBB\x82\xAD") << "column 1's title";
    EXPECT_EQ(shown(8), "\x83\x70\x83\x5E\x81\x5B\x83\x93\x82\xB6\x82\xC1\x82\xB1\x82\xA4") << "the play line";
    const struct {
        int32_t pattern;
        std::vector<std::string> numbers; // the pattern, time 0, power 0, time 1, power 1
    } cases[] = {{0, {"0", "12", "1", "56", "200"}}, {1, {"1", "34", "0", "7", "9"}}};
    run.press(PAD_CIRCLE); // edit the pattern number
    for (const auto& c : cases) {
        if (c.pattern == 1) run.press(PAD_UP);
        ASSERT_EQ(run.editor->pattern, c.pattern);
        const int32_t places[] = {0, 2, 3, 5, 6};
        for (size_t k = 0; k < c.numbers.size(); k++)
            EXPECT_EQ(shown(places[k]), digits(c.numbers[k])) << "pattern " << c.pattern << ", window " << places[k];
    }
}

// With the labels the disc gives, each window shows its label's characters and then its number
// (the record the label inserts), on the screen too: the row label's glyphs stand left of the
// pattern number, the time label's left of each time.
TEST(VibrationEditor, TheLabelsStandBeforeTheirNumbers) {
    editor_run run({{12, 1}}, {{7, 0}},
                   {characters_label("\x06\x09"), characters_label("\x08"), characters_label("\x0A")});
    const std::string path = run.drawn("vibration_editor_labels.ppm");
    const screen_text row = run.shown(0), time = run.shown(5);
    EXPECT_EQ(row.text, std::string("\x06\x09\x02\x05\x01", 5)) << "the row label inserts its number";
    EXPECT_EQ(row.inserts[0], "\x04") << "pattern 0";
    EXPECT_EQ(time.text, std::string("\x08\x02\x05\x01", 4));
    EXPECT_EQ(time.inserts[0], "\x0B") << "column 1's time, 7";
    // The cursor's cell, the pattern number, is in palette row 1, the time in row 0.
    screen_expect_pixels(path, {glyph_pixel("the row label's first glyph", 42, 64, 6, 1),
                                glyph_pixel("the row label's second glyph", 48, 64, 9, 1),
                                glyph_pixel("the pattern number after the label", 54, 64, 4, 1),
                                glyph_pixel("the time label", 162, 104, 8, 0),
                                glyph_pixel("column 1's time after the label", 170, 104, 11, 0)});
}

// The labels of SHOCKTST's image whose labels carry the insertion of their numbers
// (tests/compiled/shocktst/shocktst_inserting.c), as the disc's import keeps them: each window
// shows its label's characters with its number where the label inserts it, once, on the screen
// too.
TEST(VibrationEditor, ALabelThatInsertsItsNumberShowsItOnce) {
    const compiled_images images = compiled_images_read("O2-gp-today");
    const boot_executable image =
        compiled_tier1_executable(images, compiled_image_read("O2-gp-today", "shocktst_inserting"), "SHOCKTST");
    const game_data_item* item = game_data_item_named("vib_editor_labels");
    ASSERT_NE(item, nullptr);
    char failure[256] = "";
    ASSERT_TRUE(item->convert(image, image.bytes.data(), image.address, image.size, failure, sizeof failure))
        << failure;
    const editor_labels imported(vib_editor_labels, vib_editor_labels + VIB_LABELS);
    memset(vib_editor_labels, 0, sizeof vib_editor_labels); // the game starts without them
    editor_run run({{12, 1}}, {{7, 0}}, imported);
    const std::string path = run.drawn("vibration_editor_inserting_labels.ppm");
    const screen_text row = run.shown(0), power = run.shown(3);
    EXPECT_EQ(row.text, std::string("\x06\x07\x08\x02\x05\x01", 6)) << "the row label inserts record 1 at its end";
    EXPECT_EQ(row.inserts, (std::vector<std::string>{"\x04", "", "", "", ""})) << "pattern 0";
    EXPECT_EQ(power.text, std::string("\x0B\x02\x05\x05\x0C\x0D", 6)) << "the power label inserts record 5";
    EXPECT_EQ(power.inserts, (std::vector<std::string>{"", "", "", "", "\x05"})) << "column 0's power, 1";
    // The pattern number's cell is under the cursor (palette row 1), the others plain.
    screen_expect_pixels(path, {glyph_pixel("the row label's first glyph", 41, 64, 6, 1),
                                glyph_pixel("the row label's last glyph", 52, 64, 8, 1),
                                glyph_pixel("the pattern number at the label's end", 59, 64, 4, 1),
                                {"no second pattern number", 62, 64, 0, 0, 0},
                                glyph_pixel("the time label's first glyph", 63, 104, 9, 0),
                                glyph_pixel("column 0's time, 12, after it", 69, 104, 5, 0),
                                glyph_pixel("column 0's time's second digit", 73, 104, 6, 0),
                                glyph_pixel("the power label's first glyph", 64, 124, 11, 0),
                                glyph_pixel("column 0's power, 1, after it", 71, 124, 5, 0),
                                glyph_pixel("the power label's glyph after the number", 78, 124, 12, 0),
                                glyph_pixel("the power label's last glyph", 90, 124, 13, 0),
                                {"no second power", 98, 124, 0, 0, 0},
                                glyph_pixel("column 1's power, 0, in its label", 171, 124, 4, 0)});
}

// Triangle checks the card in port 0: the editor steps the card layer's test each frame until
// it answers, then is back at its menu and moves its cursor again, with a card in the slot and
// without one.
TEST(VibrationEditor, TriangleChecksTheCardThenTakesInputAgain) {
    const struct {
        const char* shows;
        bool present;
        uint32_t result; // the card test's, as the card library answers it
    } cases[] = {{"a card in the slot", true, MCRD_NEW_CARD}, {"no card", false, MCRD_NO_CARD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        const bool present = c.present;
        std::vector<uint8_t> card(CARD_IMAGE_SIZE, 0);
        cardfs_format_image(card.data());
        editor_run run({{1, 1}}, {{1, 1}});
        cardfs_attach_card(0, present ? card.data() : nullptr, nullptr);
        psyq_mcrd_reset();
        const int before = psyq_trace_switch;
        psyq_set_trace(1, stderr);
        testing::internal::CaptureStderr();
        run.h.frame({PAD_TRIANGLE, 0});
        run.h.frame();
        const int32_t checking = run.editor->task.substate;
        int32_t frames = 0;
        for (; frames < 200 && run.editor->task.substate == 4; frames++) run.h.frame();
        const std::string trace = testing::internal::GetCapturedStderr();
        psyq_set_trace(0, stderr);
        psyq_trace_switch = before;
        cardfs_attach_card(0, nullptr, nullptr);
        psyq_mcrd_reset();
        EXPECT_EQ(checking, 4) << "Triangle starts the check";
        EXPECT_LT(frames, 200) << "the check answers";
        EXPECT_EQ(run.editor->task.substate, 0) << "back at the menu";
        EXPECT_EQ(count_lines_containing(trace, "psyq: MemCardExist chan 0"), 1) << "one test of port 0's card\n" << trace;
        EXPECT_EQ(count_lines_containing(trace, "psyq: MemCardExist"), 1) << trace;
        EXPECT_EQ(count_lines_containing(trace, "psyq: MemCardSync: command 1 done, result " + std::to_string(c.result)), 1)
            << trace;
        run.press(PAD_DOWN);
        EXPECT_EQ(run.editor->row, 1) << "the menu takes Down again";
    }
}

}} // namespace
