// The families built on message windows, in the test process on the tiny font and the window
// files of a synthetic disc: the cursor's frames on the clock, the prompt box's opening,
// arrow and fade, and the speech balloon's outlines, name, size, body, placements and arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/message_fixture.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gamestate.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;
using packet_list = std::vector<std::vector<uint32_t>>;

// Installed as the vsync post hook from SetUp to TearDown, so the drive is ticked by vsyncs and no
// test has to call cd_tick itself.
void drive_tick() { cd_tick(); }

// A text table of one entry of game codes.
bytes table_of(const bytes& text) { return string_table({std::string(text.begin(), text.end())}); }

// A sprite of the window bank as drawn: a rectangle with its place and part.
struct sprite_rect {
    // Signed, because a sprite may start left of or above the screen.
    int32_t x, y;
    uint32_t u, v, w, h;
    // All six fields have to agree, so drawn() matches both the place on the screen and the part
    // of the window picture.
    bool operator==(const sprite_rect&) const = default;
};

// Joins the first two bytes of record 0, high byte first, into one two-byte code: 0x81, 0x85 gives
// 0x8185. The record must already hold a text of at least two bytes, since neither its pointer nor
// its length is checked.
uint16_t shown_code(const message_window* w) { return (uint16_t)(w->texts[0].data[0] << 8 | w->texts[0].data[1]); }

// The usual course is to open a widget, make its task the root, step it with frame() and read back
// what the last frame linked. The helpers tell primitives apart by the command byte at the top of
// a packet's first word, such as 0x64 for a textured rectangle.
class MessageBoxes : public MessageFixture {
protected:
    // Tests that loop over cases call SetUp and TearDown again around each case. gtest has already
    // run SetUp before the first case, so it must bear two runs in a row.
    void SetUp() override {
        MessageFixture::SetUp();
        vsync_set_post_hook(drive_tick);
        game_disc_insert(game_disc_build(game_disc_window_files()));
    }

    // The hook goes before the disc, so no vsync ticks the drive through it once the disc is out.
    // The base class, set up first, is torn down last.
    void TearDown() override {
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        MessageFixture::TearDown();
    }

    // Unpacks rectangle packets of four words: command and colour, y over x, palette word over v
    // and u, height over width. The casts to int16_t restore the sign: 0x00A6FFF0 in word 1 is x
    // -16, y 166. Pass the code of a textured rectangle of free size, since other primitives have
    // other words in these places.
    std::vector<sprite_rect> rects_with_code(uint32_t code) const {
        std::vector<sprite_rect> out;
        for (const auto& p : packets())
            if (p[0] >> 24 == code)
                out.push_back({(int16_t)p[1], (int16_t)(p[1] >> 16), p[2] & 0xFF, p[2] >> 8 & 0xFF, p[3] & 0xFFFF, p[3] >> 16});
        return out;
    }

    // Sees the packets of the last frame and no older ones, because frame() clears the ordering
    // table before it runs the tasks. One exact match is enough, so a sprite drawn twice goes
    // unnoticed.
    bool drawn(const sprite_rect& r) const {
        for (const sprite_rect& d : rects_with_code(0x64))
            if (d == r) return true;
        return false;
    }

    // A widget's work area begins with an array of pointers to its child tasks, and n picks one of
    // them. Without a root the result is null, but n itself is not checked against the array's
    // size.
    task_object* place(int32_t n) const { return root ? ((task_object**)root->work)[n] : nullptr; }

    // A cursor at (40, 50) as the root, after its first frame at clock 0.
    message_cursor* cursor_started() {
        message_cursor* c = message_cursor_new(LAYER_KEY, 0, 40, 50);
        root = &c->task;
        // The clock is still 0 here, so the first rest counts from 0 and the clocks in the tests
        // can be read as times since the start.
        frame();
        return c;
    }

    // Frames at these clocks, the cursor's window showing the frame of each step's code.
    struct cursor_step {
        // An absolute clock value, not a distance from the previous step.
        int32_t clock;
        uint16_t code;
    };
    // Sets the clock directly and leaves frame()'s own units at 0. The steps share one cursor and
    // build on each other's state, so they belong in rising order, and leaving one out can change
    // what later ones see.
    void expect_cursor(const message_window* w, const std::vector<cursor_step>& steps) {
        for (const cursor_step& s : steps) {
            gfx_module.clock = s.clock;
            frame();
            EXPECT_EQ(shown_code(w), s.code) << "at clock " << s.clock;
        }
    }
};

// A rest lasts 32 clock units and each moving frame 6. From clock 0 the changes therefore fall at
// 32, 38, 44 and 50, the rest frame returns at 56, and the next cycle begins at 56 + 32 = 88. The
// steps at 31, 37 and 87 pin the last unit before a change.
TEST_F(MessageBoxes, TheCursorRestsOnFrameZeroThenCyclesFramesOneToFour) {
    message_cursor* c = cursor_started();
    auto* w = (message_window*)place(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x, 40);
    EXPECT_EQ(w->y, 50);
    expect_cursor(w, {{31, 0x8185}, {32, 0x8186}, {37, 0x8186}, {38, 0x8187}, {44, 0x8188},
                      {50, 0x8187}, {56, 0x8185}, {87, 0x8185}, {88, 0x8186}});
    // The hold begins while 0x8186 shows, so the cursor has to go back to its rest frame and not
    // freeze on the current one. Clocks 100 and 200 both lie where the cycle would otherwise have
    // moved on.
    c->cursor_set_hold(c, 1);
    for (int32_t t : {100, 200}) {
        gfx_module.clock = t;
        frame();
        EXPECT_EQ(shown_code(w), 0x8185) << "held at clock " << t;
    }
    c->cursor_set_hold(c, 0);
    c->cursor_set_visible(c, 0);
    frame();
    EXPECT_FALSE(w->message_is_visible(w)) << "the window follows the cursor's visibility";
    EXPECT_EQ(c->task.substate, 0) << "hiding resets the animation";
    // Position and palette row are changed while the cursor is hidden. They have to reach the
    // window by the first visible frame.
    c->cursor_set_position(c, 70, 80);
    c->cursor_set_palette_row(c, 3);
    c->cursor_set_visible(c, 1);
    frame();
    EXPECT_EQ(w->x, 70);
    EXPECT_EQ(w->palette_row, 3);
    EXPECT_TRUE(w->message_is_visible(w));
}

// The two times take effect at once: set while the cursor rests, its rest ends after the new
// rest time and it cycles at the new frame time.
TEST_F(MessageBoxes, TheCursorsRestAndFrameTimesTakeEffectAtOnce) {
    message_cursor* c = cursor_started();
    auto* w = (message_window*)place(0);
    ASSERT_NE(w, nullptr);
    gfx_module.clock = 10;
    frame();
    // The clock stands at 10 when the times change, but the rest still counts from clock 0: it
    // ends at 12, not at 10 + 12 = 22.
    c->cursor_set_rest_time(c, 12);
    c->cursor_set_frame_time(c, 2);
    // Four moving frames of 2 units fill clocks 12 to 20, and the following rest of 12 ends at 32.
    expect_cursor(w, {{11, 0x8185}, {12, 0x8186}, {13, 0x8186}, {14, 0x8187}, {16, 0x8188},
                      {18, 0x8187}, {20, 0x8185}, {31, 0x8185}, {32, 0x8186}});
}

TEST_F(MessageBoxes, ThePromptBoxOpensShowsItsArrowWhileWaitingAndFadesOut) {
    // Two glyphs, then the escape 2 with code 2 and kind 2, a button wait, then one more glyph.
    // The box thus has to stop once in the middle of the text and print on after the press.
    const bytes table = table_of({4, 5, 2, 2, 2, 6});
    message_box* box = message_box_open(LAYER_KEY, table.data(), 0);
    root = &box->task;
    // Checked before the first frame, so the sound has to come from the open call itself.
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{MESSAGE_SOUND_OPEN});
    auto* w = (message_window*)place(0);
    auto* f = (message_frame*)place(1);
    // The size grows by 409 a frame towards 4096. Ten frames give 4090, and the eleventh would
    // give 4499, so it is cut to 4096. At that point the two halves change from quadrilaterals to
    // plain rectangles.
    for (int32_t n = 1; n <= 11; n++) {
        frame();
        EXPECT_EQ(f->size, n < 11 ? 409 * n : 4096) << "frame " << n;
        EXPECT_FALSE(w->message_is_visible(w)) << "no text while the box opens, frame " << n;
        // The halves are quadrilaterals while they grow.
        EXPECT_EQ(rects_with_code(0x64).size(), n < 11 ? 0u : 2u) << "frame " << n;
    }
    // The text appears in the twelfth frame, one after the box has reached its full size.
    frame();
    EXPECT_TRUE(w->message_is_visible(w)) << "the text shows once the box is open";
    EXPECT_TRUE(drawn({0, 166, 0, 128, WINDOW_BOX_HALF_W, WINDOW_BOX_H})) << "the left half (sprite 9)";
    EXPECT_TRUE(drawn({160, 166, 0, 184, WINDOW_BOX_HALF_W, WINDOW_BOX_H})) << "the right half (sprite 8)";
    // The same rectangle serves the checks for presence and for absence. A stale number would let
    // the absence checks pass, but the check made while the window waits would then fail.
    const sprite_rect arrow = {292, 205, 104, 64, WINDOW_ARROW_SIDE, WINDOW_ARROW_SIDE};
    frame(CONFIRM);
    EXPECT_FALSE(drawn(arrow)) << "no arrow while the text prints";
    // The guard bounds the loop, so a window that does not start waiting ends in the failed ASSERT
    // below and not in a hang.
    for (int32_t guard = 0; !w->message_is_waiting(w) && guard < 20; guard++) frame();
    ASSERT_TRUE(w->message_is_waiting(w));
    // The loop ends right after the frame in which the wait began. This frame lets the box run
    // once with the window already waiting before the arrow is looked for.
    frame();
    EXPECT_TRUE(drawn(arrow)) << "the arrow while the window waits";
    // The press answers the wait. The second frame, without a button, shows what the box draws
    // once printing has resumed.
    frame(CONFIRM);
    frame();
    EXPECT_FALSE(drawn(arrow)) << "no arrow once it prints again";
    int32_t guard = 0;
    while (!w->message_end_reached(w) && guard++ < 40) frame();
    ASSERT_TRUE(w->message_end_reached(w));
    // One frame after the end of the text the close sound has played and the window is hidden,
    // while the box itself lives on to fade.
    frame();
    EXPECT_EQ(recorded_sounds().back(), (uint32_t)MESSAGE_SOUND_CLOSE);
    EXPECT_FALSE(w->message_is_visible(w));
    // Closing: the box's palette row steps 0 .. 3 each time more than 2 clock units passed.
    std::vector<uint32_t> rows;
    // Packets are read before the next frame is run, so the first closing frame counts too. The
    // loop ends when task_run hands back a null root.
    for (guard = 0; root && guard < 20; guard++) {
        // The upper half of word 2 is the palette word, and its bits from 6 up hold the palette's
        // line in video memory. Shifting by 16 + 6 = 22 leaves that line, which is the palette
        // row.
        for (const auto& p : packets())
            if (p[0] >> 24 == 0x64) rows.push_back(p[2] >> 22);
        // Three units a frame are just over the 2 that must have passed, so each frame may step
        // the row.
        frame(0, 3);
    }
    EXPECT_EQ(root, nullptr) << "the box ends after its fade";
    // The two halves of the box repeat a row within a frame, so equal neighbours are merged: 0, 0,
    // 1, 1 becomes 0, 1. A row that came back later would still add an entry and fail the
    // comparison.
    std::vector<uint32_t> distinct;
    for (uint32_t r : rows)
        if (distinct.empty() || distinct.back() != r) distinct.push_back(r);
    EXPECT_EQ(distinct, (std::vector<uint32_t>{0, 1, 2, 3}));
    // The fade lasts several frames, so this catches a close sound that is started again in each
    // of them.
    EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), (uint32_t)MESSAGE_SOUND_CLOSE), 1);
}

// Layout n: the tail sprite of the table, then offsets that tell the layouts apart.
void install_layouts() {
    // Sprite ids 3 to 6 have their parts 16 texels apart, at u (id - 1) x 16: layout 1 has id 5
    // and thus u 64. The order is mixed on purpose of the checks: a tail picked by layout number
    // alone would show the wrong part. The array needs an entry for each of the
    // MESSAGE_DIALOG_LAYOUTS layouts.
    const int32_t tails[] = {3, 5, 4, 6};
    for (int32_t n = 0; n < MESSAGE_DIALOG_LAYOUTS; n++) {
        // After the tail sprite come x, y offsets from the balloon's anchor. With the anchor at
        // (160, 120), layout 3's tail offset of (6, 40) puts the tail at (166, 160).
        message_dialog_layout l = {tails[n], {(int16_t)(2 * n), 40}, {(int16_t)(-20 + n), -70}, {(int16_t)(-6 + n), -70},
                                   {(int16_t)(100 + n), -70}, {-10, -66}, {-8, -50}, {(int16_t)(90 + n), -20}};
        // The table is addressed in bytes, so n is scaled by the size of a layout.
        memcpy(message_dialog_layouts + n * sizeof l, &l, sizeof l);
    }
}

// Main glyph c is c - 1 wide: texts of 50, 120 and 200 pixels.
bytes text_of_width(int32_t width) {
    bytes t;
    // Code 8 is 7 pixels wide, 6 is 5 and 4 is 3. For 50 that makes six 8s and 5 + 3 = 42 + 8, for
    // 120 sixteen 8s and 112 + 8. 200 - 8 is no multiple of 7, so 200 is built as 28 x 7 + 4, code
    // 5 being 4 wide. A new width needs width - 8 to be a multiple of 7 or a branch of its own.
    if (width == 200) t.assign(28, 8), t.push_back(5);
    else t.assign((size_t)(width - 8) / 7, 8), t.push_back(6), t.push_back(4);
    return t;
}

// Between the limits the width is that of the text, so 120 stays 120. A text of 50 is raised to 95
// and one of 200 is held to 139, while the height remains 62.
TEST_F(MessageBoxes, ABalloonIsAsWideAsItsTextWithinItsLimits) {
    install_layouts();
    struct {
        int32_t text, balloon;
    } cases[] = {{50, 95}, {120, 120}, {200, 139}};
    for (const auto& c : cases) {
        const bytes table = table_of(text_of_width(c.text));
        // No frame is run in this loop: size and text child have to be in place as soon as the
        // open call returns.
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, 2);
        auto* text = (message_window*)((task_object**)b->task.work)[BALLOON_CHILD_TEXT];
        EXPECT_EQ(font_text_width(&text->texts[0], text->glyph_set, 0), c.text);
        EXPECT_EQ(b->width, c.balloon) << "text " << c.text;
        EXPECT_EQ(b->height, 62) << "text " << c.text;
        // The balloon was not made the root, so each case ends it here before the next one opens.
        heap_objects.task_kill(&b->task);
    }
}

TEST_F(MessageBoxes, TheSpeakersNameIsCutToThirtyOneBytesOrIsThePlayersName) {
    install_layouts();
    strcpy(gamestate_data.name, "\x06\x07\x08");
    // Escape 2 with code 7 stands on both sides of the name. The text 4, 4 follows the second one,
    // so it must start there and not after the 31 bytes that are kept, or the rest of the long
    // name would spill into the text.
    bytes long_name = {2, 7};
    long_name.insert(long_name.end(), 40, 5);
    for (uint8_t b : {2, 7, 4, 4}) long_name.push_back(b);
    // One table entry feeds two windows: name and text are the bytes expected in record 0 of each,
    // without the escapes.
    struct {
        const char* shows;
        bytes entry;
        bytes name, text;
    } cases[] = {
        {"a name of 40 bytes shows its first 31", long_name, bytes(31, 5), {4, 4}},
        {"escape and code 9 name the player", {2, 7, 2, 9, 2, 7, 5, 6}, {6, 7, 8}, {5, 6}},
        {"an entry without a name is all text", {5, 6, 7}, {}, {5, 6, 7}},
    };
    for (const auto& c : cases) {
        const bytes table = table_of(c.entry);
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, 2);
        auto** places = (task_object**)b->task.work;
        // Read in each case, so the name window has to exist even for an entry without a name, and
        // its text then has length 0.
        auto* name = (message_window*)places[BALLOON_CHILD_NAME];
        auto* text = (message_window*)places[BALLOON_CHILD_TEXT];
        EXPECT_EQ(bytes(name->texts[0].data, name->texts[0].data + name->texts[0].length), c.name) << c.shows;
        EXPECT_EQ(b->name[sizeof b->name - 1], 0) << c.shows << ": the buffer stays terminated";
        EXPECT_EQ(bytes(text->texts[0].data, text->texts[0].data + text->texts[0].length), c.text) << c.shows;
        EXPECT_EQ(name->glyph_set, &message_glyph_sets[2]) << c.shows;
        EXPECT_EQ(text->glyph_set, &message_glyph_sets[1]) << c.shows;
        heap_objects.task_kill(&b->task);
    }
}

// The size of the outline in place n of the balloon, -1 without one.
int32_t outline_size(task_object* balloon, int32_t n) {
    // The balloon must not be null. An empty slot gives -1, which keeps an outline not yet started
    // apart from one of size 0.
    auto* o = (message_outline*)((task_object**)balloon->work)[n];
    return o ? o->size : -1;
}

TEST_F(MessageBoxes, TheBalloonsOutlinesGrowOneAfterAnotherAndShrinkWhenItCloses) {
    install_layouts();
    const bytes table = table_of({4, 5});
    message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, 2);
    root = &b->task;
    auto* text = (message_window*)place(BALLOON_CHILD_TEXT);
    // Outlines start on frames 2, 5 and 10 (waits of 0, 2 and 4 frames) and grow by 409.
    const int32_t starts[3] = {2, 5, 10};
    // Frames are counted from 1 until the balloon's state becomes 1, the state in which it is
    // shown. The limit of 30 leaves room over the 21 frames that opening takes.
    int32_t frame_number = 0;
    while (frame_number < 30 && !(root && root->state == 1)) {
        frame();
        frame_number++;
        for (int32_t n = 0; n < 3; n++) {
            // The starting frame counts as the first growing one. Outline 1 starts on frame 5 with
            // 409, has 4090 on frame 14, and on frame 15 would have 4499, which is cut to 4096.
            // Before its start the slot is empty, hence -1.
            int32_t grown = frame_number - starts[n] + 1;
            int32_t want = grown < 1 ? -1 : grown * 409 >= 4096 ? 4096 : grown * 409;
            EXPECT_EQ(outline_size(root, n), want) << "outline " << n << ", frame " << frame_number;
        }
        // The frame that brings state 1 is left out, because the windows are shown in that very
        // frame.
        if (root->state != 1) {
            EXPECT_FALSE(text->message_is_visible(text)) << "frame " << frame_number;
        }
    }
    // The third outline starts on frame 10 and is full on frame 20, so the balloon is shown on
    // frame 21.
    EXPECT_EQ(frame_number, starts[2] + 11) << "shown the frame after the third outline reached full size";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{MESSAGE_SOUND_OPEN});
    // The outline is blue lines around a rectangle 32 wider than the balloon.
    std::vector<std::vector<uint32_t>> lines;
    for (const auto& p : packets())
        if (p[0] >> 24 == 0x40) lines.push_back(p);
    ASSERT_EQ(lines.size(), 12u) << "three outlines of four edges";
    // Below the command byte 0x40 the colour lies as blue, green, red from high to low, so
    // 0xFF0000 is pure blue.
    EXPECT_EQ(lines[0][0], 0x40FF0000u) << "colour 0, 0, 255";
    int32_t guard = 0;
    while (!text->message_end_reached(text) && guard++ < 40) frame(CONFIRM);
    // Closing is spread over frames: the windows are hidden in the first frame after the end of
    // the text, and the sound is checked after the second.
    frame();
    EXPECT_FALSE(text->message_is_visible(text)) << "the windows hide as the balloon starts closing";
    frame();
    EXPECT_EQ(recorded_sounds().back(), (uint32_t)MESSAGE_SOUND_CLOSE);
    std::vector<int32_t> first_sizes;
    for (guard = 0; root && guard < 40; guard++) {
        // The size is taken before the next frame runs, so the frame that has just played the
        // sound supplies the first value, 4096 - 819 = 3277. Empty slots and sizes below 0 are
        // left out.
        if (outline_size(root, 0) >= 0) first_sizes.push_back(outline_size(root, 0));
        frame();
    }
    EXPECT_EQ(root, nullptr) << "the balloon ends once its outlines have shrunk";
    // That is 3277, 2458, 1639, 820 and 1. One more step would give -818, so the list stops after
    // five values.
    EXPECT_EQ(first_sizes, (std::vector<int32_t>{4096 - 819, 4096 - 2 * 819, 4096 - 3 * 819, 4096 - 4 * 819, 4096 - 5 * 819}))
        << "the first closing outline shrinks by 819 and ends below 0";
}

TEST_F(MessageBoxes, ABalloonShowsNoTextUntilItHasOpenedAlsoWhenItFillsInThePlayersName) {
    // In the second entry 5 and 6 are glyphs, 2, 8, 1 copies the name into record 1 without
    // drawing, and 2, 5, 1 inserts it. With a name of two glyphs that makes 1 + 2 + 1 = 4.
    struct {
        const char* shows;
        bytes entry;
        size_t glyphs; // once shown and printed
    } cases[] = {
        {"a plain text", {4, 5}, 2},
        {"a text whose code 8 fills the name into record 1, inserted by code 5", {5, 2, 8, 1, 2, 5, 1, 6}, 4},
    };
    for (const auto& c : cases) {
        // SetUp powers the game on again, so the layouts and the player's name are written after
        // it.
        SetUp();
        install_layouts();
        strcpy(gamestate_data.name, "\x06\x07");
        const bytes table = table_of(c.entry);
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, 2);
        root = &b->task;
        auto* text = (message_window*)place(BALLOON_CHILD_TEXT);
        // Until the frame in which the balloon is shown (its windows draw in that frame).
        for (int32_t frames = 1; frames <= 30; frames++) {
            // State 1 is looked at before the checks, since glyphs are allowed from that frame on.
            frame();
            if (root->state == 1) break;
            EXPECT_TRUE(rects_with_code(0x64).empty()) << c.shows << ": no glyph before the balloon, frame " << frames;
            EXPECT_FALSE(text->message_is_visible(text)) << c.shows << ", frame " << frames;
        }
        ASSERT_EQ(root->state, 1) << c.shows;
        for (int32_t guard = 0; !text->message_end_reached(text) && guard < 80; guard++) frame();
        // The frame's sprites are rectangles too: the glyphs are the rectangles of the font's page.
        size_t glyphs = 0;
        // Glyphs are told from sprites by their screen line: the text lies at y 120 - 50 = 70,
        // while the edges are at 50 and the tail at 160. Layouts with another offset on the text's
        // line would break this count.
        for (const auto& p : packets())
            if (p[0] >> 24 == 0x64 && (int16_t)(p[1] >> 16) == text->y) glyphs++;
        EXPECT_EQ(glyphs, c.glyphs) << c.shows << ": the whole text once the balloon is open";
        TearDown();
    }
}

TEST_F(MessageBoxes, TheBalloonsFrameFollowsItsLayout) {
    install_layouts();
    const bytes table = table_of(text_of_width(120)); // 120 wide
    // In layouts 0 and 1 the balloon lies left of the anchor: its width of 120 is taken from the
    // left edge and the body, and the right edge uses the table's offset. In layouts 2 and 3 it
    // extends to the right, and the right edge sits 14 in from the width, at 106, whatever the
    // table says.
    struct {
        int32_t layout;
        uint32_t tail_u;      // of the tail sprite's part (ids 3 to 6 at u 32, 48, 64, 80)
        int32_t left_x, right_x, body_x; // relative to the anchor
    } cases[] = {
        {0, 32, -20 - 120, 100, -6 - 120},
        {1, 64, -19 - 120, 101, -5 - 120},
        {2, 48, -18, 120 - 14, -4},
        {3, 80, -17, 120 - 14, -3},
    };
    for (const auto& c : cases) {
        SetUp();
        install_layouts();
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, c.layout);
        root = &b->task;
        // Opening takes 21 frames, so 25 are enough and a balloon that fails to open is caught by
        // the ASSERT.
        for (int32_t i = 0; i < 25 && root->state != 1; i++) frame();
        ASSERT_EQ(root->state, 1) << "layout " << c.layout;
        frame();
        const std::string row = "layout " + std::to_string(c.layout);
        EXPECT_TRUE(drawn({160 + 2 * c.layout, 160, c.tail_u, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE})) << row << ": the tail";
        EXPECT_TRUE(drawn({160 + c.left_x, 50, 0, 64, WINDOW_EDGE_W, WINDOW_EDGE_H})) << row << ": the left edge";
        EXPECT_TRUE(drawn({160 + c.right_x, 50, 16, 64, WINDOW_EDGE_W, WINDOW_EDGE_H})) << row << ": the right edge";
        std::vector<std::vector<uint32_t>> bodies;
        // 0x2E is a textured, half-transparent quadrilateral of nine words: the colour, then a
        // corner and its texture word in turn for four corners.
        for (const auto& p : packets())
            if (p[0] >> 24 == 0x2E) bodies.push_back(p);
        ASSERT_EQ(bodies.size(), 1u) << row << ": one body";
        const std::vector<uint32_t>& q = bodies[0];
        const int32_t bx = 160 + c.body_x;
        // A shade of 0x80 in each colour leaves the texture's own colours unchanged.
        EXPECT_EQ(q[0], 0x2E808080u) << row;
        EXPECT_EQ(q[1], (uint32_t)50 << 16 | (uint16_t)bx) << row << ": top left";
        // The texture's columns 188 to 199 are stretched over the 120 pixels of the body, while v
        // runs from 0 to 62, as many lines as the body is high.
        EXPECT_EQ(q[2], 0x2C57u << 16 | 188) << row << ": palette word and u, v";
        EXPECT_EQ(q[3], (uint32_t)50 << 16 | (uint16_t)(bx + 120)) << row << ": top right";
        EXPECT_EQ(q[4], 0x45u << 16 | 199) << row << ": page word";
        EXPECT_EQ(q[7], (uint32_t)(50 + 62) << 16 | (uint16_t)(bx + 120)) << row << ": bottom right";
        EXPECT_EQ(q[8], 62u << 8 | 199) << row;
        auto** places = (task_object**)b->task.work;
        auto* text = (message_window*)places[BALLOON_CHILD_TEXT];
        // The text starts 8 left of the anchor, or for layouts 0 and 1 a further 120 to the left:
        // 160 - 8 - 120 = 32.
        EXPECT_EQ(text->x, 160 - 8 - (c.layout < 2 ? 120 : 0)) << row << ": the text window";
        EXPECT_EQ(text->y, 120 - 50) << row;
        b->balloon_move(b, 100, 90);
        frame();
        EXPECT_EQ(text->x, 100 - 8 - (c.layout < 2 ? 120 : 0)) << row << ": the text window moves with the balloon";
        EXPECT_EQ(text->y, 90 - 50) << row;
        EXPECT_TRUE(drawn({100 + 2 * c.layout, 130, c.tail_u, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE})) << row << ": and so does the tail";
        TearDown();
    }
}

// A layout the table does not hold opens the balloon as layout 0, with a line in the log.
TEST_F(MessageBoxes, ABalloonOfAnUnknownLayoutOpensAsLayoutZero) {
    const bytes table = table_of(text_of_width(120)); // 120 wide
    // One value below the table, the first one past its four layouts, and one far beyond.
    for (int32_t layout : {-1, 4, 255}) {
        SetUp();
        install_layouts();
        const std::string row = "layout " + std::to_string(layout);
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, layout);
        // The log is read before a frame runs, so its newest line stems from the open call. The
        // count has to be above 0 before count - 1 may be used as an index.
        ASSERT_GT(log_ring_count(), 0) << row;
        EXPECT_STREQ(log_ring_line(log_ring_count() - 1),
                     ("message: balloon layout " + std::to_string(layout) + " does not exist: layout 0 is used").c_str())
            << row;
        root = &b->task;
        for (int32_t i = 0; i < 25 && root->state != 1; i++) frame();
        ASSERT_EQ(root->state, 1) << row;
        frame();
        // The same numbers as the row for layout 0 in the test of the layouts.
        EXPECT_TRUE(drawn({160, 160, 32, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE})) << row << ": layout 0's tail";
        EXPECT_TRUE(drawn({160 - 20 - 120, 50, 0, 64, WINDOW_EDGE_W, WINDOW_EDGE_H})) << row << ": its left edge";
        EXPECT_TRUE(drawn({160 + 100, 50, 16, 64, WINDOW_EDGE_W, WINDOW_EDGE_H})) << row << ": its right edge";
        auto* text = (message_window*)((task_object**)b->task.work)[BALLOON_CHILD_TEXT];
        EXPECT_EQ(text->x, 160 - 8 - 120) << row << ": the text window left of the anchor";
        TearDown();
    }
}

// The balloon's arrow (sprite 7: texels of index 1 at u 96, v 64 of the window picture at
// x 320) in the colours of palette rows 0 to 3, as the layer draws it into video memory.
class MessageBalloonArrow : public MessageBoxes {
protected:
    // Red, green, blue and white in 15-bit colour. They differ from each other and from 0, the
    // value of the cleared screen, so square_row can name the row from the pixels.
    static constexpr uint16_t row_colours[4] = {0x001F, 0x03E0, 0x7C00, 0x7FFF};

    void SetUp() override {
        MessageBoxes::SetUp();
        // The wipe has to come before the texels and colours below are written, and after the base
        // set-up, so that nothing left in video memory can pass for the arrow.
        memset(gpu_vram, 0, sizeof gpu_vram);
        // The texels have 4 bits each, four to a 16-bit unit, so 0x1111 is four texels of index 1.
        // An arrow line of 8 texels takes 2 units, and u 96 lies 96 / 4 = 24 units right of x 320.
        for (int32_t line = 64; line < 64 + WINDOW_ARROW_SIDE; line++)
            for (int32_t unit = 0; unit < WINDOW_ARROW_SIDE / 4; unit++) gpu_vram[line * 1024 + 320 + 96 / 4 + unit] = 0x1111;
        for (int32_t row = 0; row < 4; row++) gpu_vram[row * 1024 + 320 + 1] = row_colours[row];
    }

    // The first line of the drawing buffer that the frame draws into.
    static int32_t top() { return gfx_module.drawing_index ? 256 : 0; }

    // Draws the frame's layer on a cleared screen.
    void draw() {
        // Clears 320 units of each line and no more, because the palettes and the arrow's texels
        // begin at column 320 and share lines with the first buffer.
        for (int32_t line = 0; line < 240; line++) memset(&gpu_vram[(top() + line) * 1024], 0, 320 * 2);
        layer->draw(layer);
        // Waits until drawing has finished, so that the pixels read afterwards belong to this
        // frame.
        DrawSync(0);
    }

    // The palette row whose colour fills the 8 x 8 square at (x, y), -1 when none does.
    static int32_t square_row(int32_t x, int32_t y) {
        for (int32_t row = 0; row < 4; row++) {
            int32_t filled = 0;
            // Bit 15 is masked out, as it is not part of the colour.
            for (int32_t line = top() + y; line < top() + y + WINDOW_ARROW_SIDE; line++)
                for (int32_t col = x; col < x + WINDOW_ARROW_SIDE; col++)
                    filled += (gpu_vram[line * 1024 + col] & 0x7FFF) == row_colours[row];
            // All 64 pixels must have the row's colour, so an arrow that is shifted or partly
            // covered counts as none.
            if (filled == WINDOW_ARROW_SIDE * WINDOW_ARROW_SIDE) return row;
        }
        return -1;
    }
};

TEST_F(MessageBalloonArrow, ShowsBlinkingAtItsPlaceWhileTheTextWaitsForTheButton) {
    // A 120-wide text with a button wait (escape, code 2, kind 2) after its first glyph.
    bytes text = text_of_width(120);
    // The wait goes in after the first glyph. Control codes add no width, so the balloon remains
    // 120 wide, which the place in the second case relies on.
    text.insert(text.begin() + 1, {2, 2, 2});
    const bytes table = table_of(text);
    // The first arrow is at (250, 100), straight from the table. The second is at 160 + 106 = 266,
    // from the balloon's width, and not at the 92 that the table holds for layout 2.
    struct {
        int32_t layout;
        int32_t x, y; // the arrow's place for a balloon anchored at (160, 120)
        const char* picture;
    } cases[] = {
        {0, 160 + 90, 120 - 20, "balloon_arrow_left.ppm"},        // the layout's arrow offset
        {2, 160 + 120 - 14, 120 - 20, "balloon_arrow_right.ppm"}, // 14 in from the balloon's width
    };
    for (const auto& c : cases) {
        SetUp();
        install_layouts();
        const std::string row = "layout " + std::to_string(c.layout);
        message_balloon* b = message_balloon_open(LAYER_KEY, 160, 120, table.data(), 0, c.layout);
        root = &b->task;
        auto* w = (message_window*)place(BALLOON_CHILD_TEXT);
        for (int32_t i = 0; i < 25 && root->state != 1; i++) frame();
        ASSERT_EQ(root->state, 1) << row;
        frame();
        draw();
        EXPECT_EQ(square_row(c.x, c.y), -1) << row << ": no arrow while the text prints";
        for (int32_t guard = 0; !w->message_is_waiting(w) && guard < 20; guard++) frame();
        ASSERT_TRUE(w->message_is_waiting(w)) << row;
        // Three clock units a frame: the arrow's palette row steps once per 6 units.
        std::vector<int32_t> rows;
        // Twelve frames of 3 units make 36 units. At 6 units a row that is enough to pass through
        // the four rows and start over.
        for (int32_t n = 0; n < 12; n++) {
            frame(0, 3);
            draw();
            rows.push_back(square_row(c.x, c.y));
            if (n == 0) {
                EXPECT_TRUE(gpu_vram_picture_write(0, top(), 320, 240, make_scratch_dir() + "/" + c.picture));
            }
        }
        // Turns the rows into runs and their lengths: 0, 0, 1, 1, 2 becomes runs 0, 1, 2 with
        // lengths 2, 2, 1.
        std::vector<int32_t> runs, lengths;
        for (int32_t r : rows) {
            if (runs.empty() || runs.back() != r) runs.push_back(r), lengths.push_back(0);
            lengths.back()++;
        }
        // With each run one row on from the last, five runs include the step from row 3 back to
        // row 0.
        ASSERT_GE(runs.size(), 5u) << row << " " << testing::PrintToString(rows);
        for (size_t i = 0; i < runs.size(); i++) {
            EXPECT_NE(runs[i], -1) << row << ": the arrow in every frame of the wait";
            if (i == 0) continue;
            EXPECT_EQ(runs[i], (runs[i - 1] + 1) % 4) << row << ": rows 0 to 3 in turn";
            // The first and last runs may be cut off by the start and end of the recording, so
            // their lengths are not checked.
            if (i + 1 < runs.size()) {
                EXPECT_EQ(lengths[i], 2) << row << ": 6 clock units a row";
            }
        }
        frame(CONFIRM);
        frame();
        draw();
        // Makes sure the arrow is missing because the text prints on, not because the text has
        // already ended.
        ASSERT_FALSE(w->message_end_reached(w)) << row;
        EXPECT_EQ(square_row(c.x, c.y), -1) << row << ": no arrow once the text prints again";
        TearDown();
    }
}

}} // namespace
