// Message windows in the test process, on the tiny font: printing speeds and the typing sound,
// button waits and timed pauses, the skip-dialogues word, scrolling and page breaks, scaled
// and hidden windows, glyph sets and blending, and the exact packets of a plain draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/message_fixture.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

// The origin is off zero and differs in x and y, so a glyph drawn at (0, 0) or with its axes
// swapped fails the position checks.
enum : uint32_t { TYPE_SOUND = 0x1234 };
enum : int32_t { WINDOW_X = 10, WINDOW_Y = 20 };

// A drawn glyph: its command, where it is, and which glyph (u) it shows.
struct glyph_packet {
    // The top byte of the packet's first word: 0x64 for a rectangle, 0x2C for a quadrilateral,
    // with bit 1 set when the glyph blends (0x66).
    uint32_t code;
    int32_t x, y;
    uint32_t u;
    bool operator==(const glyph_packet&) const = default;
};
// Lets gtest print a mismatching glyph. The switch back to std::dec matters: without it x, y and u
// would come out in hex too.
std::ostream& operator<<(std::ostream& out, const glyph_packet& g) {
    return out << "{0x" << std::hex << g.code << std::dec << " at " << g.x << "," << g.y << " u " << g.u << "}";
}

// The u of main glyph c of the tiny font.
uint32_t u_of(int32_t c) { return (uint32_t)(8 * (c - GLYPH_MAIN_FIRST)); }

// Opens one window per case and reads back what it drew by decoding the recorded packets. window
// and root must name the same window, so a test that replaces one has to replace both.
class MessageWindow : public MessageFixture {
protected:
    // Runs more than once in many tests: gtest calls it before the body, and the table loops call
    // it again for every case, with a TearDown after each. It must therefore leave a fresh window
    // behind each time.
    void SetUp() override {
        MessageFixture::SetUp();
        window = message_open(LAYER_KEY, 1, WINDOW_X, WINDOW_Y);
        root = &window->task;
    }

    // Appends the 0 that ends a text, so callers leave it out. The terminated buffer is gone once
    // this returns, while tests go on drawing the text and even read texts[0].data.
    void set_text(const bytes& codes) {
        bytes z = codes;
        z.push_back(0);
        window->message_set_entry(window, z.data(), -1);
    }

    // The glyphs in text order (the last one linked is drawn first).
    std::vector<glyph_packet> glyphs() const {
        // Inserting at the front turns drawing order back into text order. The 0xFC mask drops the
        // two low command bits, so 0x66 counts as 0x64, and page packets (0xE1) are skipped. Word
        // 1 holds y above x, both signed 16-bit; the low byte of word 2 is u.
        std::vector<glyph_packet> out;
        for (const auto& p : packets()) {
            uint32_t code = p[0] >> 24;
            if ((code & 0xFC) != 0x64 && (code & 0xFC) != 0x2C) continue;
            out.insert(out.begin(), {code, (int16_t)p[1], (int16_t)(p[1] >> 16), p[2] & 0xFF});
        }
        return out;
    }

    // True for a button wait alone. A timed pause also puts the task in MESSAGE_WAITING but reads
    // false here, so tests of pauses look at task.state.
    bool waiting() const { return window->message_is_waiting(window) != 0; }

    message_window* window = nullptr;
};

// Five glyphs of different widths, 2 to 6 pixels, with no control code between them, so every code
// is one revealed character.
const bytes five_glyphs = {4, 5, 6, 7, 8};

// At speed n above 0 the first character shows in frame n + 2 and the others follow n + 1 frames
// apart: speed 2 gives frames 4, 7, 10 and 13.
TEST_F(MessageWindow, SpeedRevealsCharactersWithOneTypingSoundEach) {
    struct {
        const char* shows;
        int32_t speed;
        std::vector<size_t> shown; // glyphs after each frame; frame 1 only starts the task
    } cases[] = {
        {"speed 0 shows the whole page in the first frame that draws", 0, {0, 5, 5, 5}},
        {"speed 1 one more every second frame", 1, {0, 0, 1, 1, 2, 2, 3}},
        {"speed 2 one more every third frame", 2, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4}},
    };
    for (const auto& c : cases) {
        SetUp();
        set_text(five_glyphs);
        window->message_set_type_sound(window, TYPE_SOUND);
        window->message_set_speed(window, c.speed);
        for (size_t f = 0; f < c.shown.size(); f++) {
            frame();
            EXPECT_EQ(glyphs().size(), c.shown[f]) << c.shows << ", frame " << f + 1;
            // The sounds pile up over the frames of a case, so their number equals the glyphs
            // revealed so far. At speed 0 the page appears silently.
            EXPECT_EQ(recorded_sounds().size(), c.speed ? c.shown[f] : 0) << c.shows << ", frame " << f + 1;
        }
        for (uint32_t id : recorded_sounds()) EXPECT_EQ(id, TYPE_SOUND) << c.shows;
        TearDown();
    }
}

// Compares the whole packet list word for word, in drawing order, so the last glyph of the text
// comes first. A textured rectangle has no page field, which is why a page packet stands before
// each one; the list closes with page 0.
TEST_F(MessageWindow, TheGlyphsOfAPlainDrawFollowThePenWithPagePackets) {
    set_text({4, 6, 8});
    window->message_set_palette_row(window, 3);
    frame();
    frame();
    const uint32_t clut = 20 | 3u << 6;  // (320 >> 4) and row 3
    // The low bits split into 5, the page column (320 / 64), and 0x20, which is blend rate 1;
    // 0x200 is the dithering bit.
    const uint32_t page = 0xE1000200u | 0x25; // x 320, opaque rate bits 1, dithering
    auto rect = [&](int32_t x, int32_t c) {
        // Words are command with neutral colour 0x808080, position, palette with texture corner (v
        // is 0), then height 8 over the width.
        return std::vector<uint32_t>{0x64808080u, (uint32_t)WINDOW_Y << 16 | (uint32_t)x, clut << 16 | u_of(c),
                                     8u << 16 | (uint32_t)(c - 2)};
    };
    // Glyph c is c - 2 wide at x offset 1 and moves the pen by c - 1.
    const std::vector<std::vector<uint32_t>> want = {
        {page}, {page}, rect(WINDOW_X + 1 + 3 + 5, 8), {page}, rect(WINDOW_X + 1 + 3, 6), {page},
        rect(WINDOW_X + 1, 4), {0xE1000200u}};
    EXPECT_EQ(packets(), want);
    // pen_x counts from the window's x, not from the screen's edge: 3 + 5 + 7 = 15, while the
    // glyphs sit at x 11, 14 and 19.
    EXPECT_EQ(window->pen_x, 3 + 5 + 7) << "the pen ends after the last glyph";
}

TEST_F(MessageWindow, AButtonWaitStopsPrintingUntilItsActionsButton) {
    // Indexed by the wait's kind. The number is also the bit of the button word that answers it,
    // so kinds 0 and 2 share bit 13.
    const int32_t actions[] = {13, 12, 13, 14, 15};
    for (int32_t skip : {0, 1})
        for (int32_t kind = 0; kind < 5; kind++) {
            SetUp();
            patches.skip_dialogues_on = skip;
            const std::string row = "kind " + std::to_string(kind) + (skip ? " with skip-dialogues" : "");
            // A wait argument of 0 ends a text of one-byte codes: kind 0 waits at its end.
            bytes text = {4, 2, 2, (uint8_t)kind};
            if (kind) text.push_back(5);
            // For kind 0 the argument is itself the end of the text, so no second glyph can follow
            // the wait.
            const size_t all = kind ? 2 : 1;
            set_text(text);
            frame();
            frame();
            ASSERT_EQ(glyphs().size(), 1u) << row << ": printing stops at the wait";
            EXPECT_TRUE(waiting()) << row;
            const uint16_t action_bit = (uint16_t)(1u << actions[kind]);
            // The other three face buttons together: for kind 1 (bit 12) this is 0xE000.
            const uint16_t others = (uint16_t)(0xF000 & ~action_bit);
            frame(others);
            // Skip-dialogues passes just the waits on action 13, kinds 0 and 2, and does so
            // without that button, since others leaves it out. Kinds 1, 3 and 4 still need their
            // own button.
            const bool passes = skip && actions[kind] == 13;
            EXPECT_EQ(glyphs().size(), passes ? all : 1u) << row << ": other face buttons";
            EXPECT_EQ(waiting(), !passes) << row;
            frame(action_bit);
            EXPECT_EQ(glyphs().size(), all) << row << ": the action's button resumes";
            EXPECT_FALSE(waiting()) << row;
            // The kind byte in the window's text is overwritten with 5, one past the last kind
            // tested. That mark keeps later draws of the same page from stopping here again.
            EXPECT_EQ(window->texts[0].data[3], 5) << row << ": the wait is marked answered";
            frame();
            EXPECT_EQ(glyphs().size(), all) << row << ": a second draw does not wait again";
            EXPECT_FALSE(waiting()) << row;
            EXPECT_TRUE(window->message_end_reached(window)) << row;
            TearDown();
        }
}

// In the text, 2, 6, n is the pause and n its length. The window stays in MESSAGE_WAITING for n
// more frames after entering it and prints again on the next: for n = 4, on the fifth.
TEST_F(MessageWindow, ATimedPauseResumesByItselfAfterItsFrames) {
    for (uint8_t n : {1, 4}) {
        SetUp();
        set_text({4, 2, 6, n, 5});
        window->message_set_speed(window, 1);
        // Bounds the loop, so a window that never pauses fails the assertion below instead of
        // hanging the test.
        int32_t guard = 0;
        while (window->task.state != MESSAGE_WAITING && guard++ < 20) frame();
        ASSERT_EQ(window->task.state, MESSAGE_WAITING) << "pause " << (int)n;
        EXPECT_FALSE(waiting()) << "a pause does not wait for a button";
        const int16_t reveal = window->reveal;
        for (uint8_t f = 1; f <= n; f++) {
            frame();
            EXPECT_EQ(window->task.state, MESSAGE_WAITING) << "pause " << (int)n << ", frame " << (int)f;
        }
        EXPECT_EQ(window->reveal, reveal) << "nothing more is revealed while paused";
        frame();
        EXPECT_EQ(window->task.state, MESSAGE_PRINTING) << "pause " << (int)n << " resumes after it";
        TearDown();
    }
}

TEST_F(MessageWindow, AWindowHiddenWhileItWaitsOrPausesDrawsNothingUntilShownAgain) {
    const uint16_t TRIANGLE = 1u << 12; // the action of a wait of kind 1
    struct {
        const char* shows;
        bytes text;
        uint16_t pressed; // while hidden
    } cases[] = {
        {"a button wait", {4, 2, 2, 1, 5}, 0},
        {"a button wait answered while hidden", {4, 2, 2, 1, 5}, TRIANGLE},
        {"a timed pause", {4, 2, 6, 3, 5}, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        set_text(c.text);
        frame();
        frame();
        ASSERT_EQ(glyphs().size(), 1u) << c.shows;
        ASSERT_EQ(window->task.state, MESSAGE_WAITING) << c.shows;
        window->message_set_visible(window, 0);
        for (int32_t f = 1; f <= 5; f++) {
            // The button is down in the first hidden frame alone; the four after it run with
            // nothing pressed.
            frame(f == 1 ? c.pressed : 0);
            EXPECT_TRUE(glyphs().empty()) << c.shows << ": hidden, frame " << f;
        }
        window->message_set_visible(window, 1);
        // A case answered while hidden gets no button now, so its second glyph proves that the
        // earlier press was taken. The unanswered wait gets its button here. The pause of 3 is
        // shorter than the five hidden frames.
        frame(c.pressed ? (uint16_t)0 : (uint16_t)TRIANGLE);
        frame();
        EXPECT_EQ(glyphs().size(), 2u) << c.shows << ": shown again, the text goes on";
        TearDown();
    }
}

TEST_F(MessageWindow, SkipDialoguesRevealsThePageAtOnce) {
    for (int32_t skip : {0, 1}) {
        SetUp();
        patches.skip_dialogues_on = skip;
        set_text(five_glyphs);
        // Speed 6 would show its first glyph in frame 8, so after two frames the page is either
        // empty or, with the mod, complete.
        window->message_set_speed(window, 6);
        frame();
        frame();
        EXPECT_EQ(glyphs().size(), skip ? 5u : 0u) << "skip " << skip;
        TearDown();
    }
}

TEST_F(MessageWindow, WithThreeLinesTheFourthLineScrollsTheTextUpByOne) {
    // Four lines of one glyph each; set 1's lines are 14 pixels apart.
    set_text({4, 2, 1, 5, 2, 1, 6, 2, 1, 7});
    // The codes 2, 1 break a line. Three lines fill the window at y 20, 34 and 48, so the glyph of
    // line four can appear only once line one has gone.
    window->message_set_lines(window, 3);
    window->message_set_speed(window, 1);
    // The frame count is tied to speed 1: late enough for the third glyph, too early for the
    // scroll. A change of speed or text needs new counts here and below.
    for (int i = 0; i < 12; i++) frame();
    EXPECT_EQ(glyphs(), (std::vector<glyph_packet>{{0x64, WINDOW_X + 1, WINDOW_Y, u_of(4)},
                                                    {0x64, WINDOW_X + 1, WINDOW_Y + 14, u_of(5)},
                                                    {0x64, WINDOW_X + 1, WINDOW_Y + 28, u_of(6)}}))
        << "the first page";
    for (int i = 0; i < 12; i++) frame();
    EXPECT_EQ(glyphs(), (std::vector<glyph_packet>{{0x64, WINDOW_X + 1, WINDOW_Y, u_of(5)},
                                                    {0x64, WINDOW_X + 1, WINDOW_Y + 14, u_of(6)},
                                                    {0x64, WINDOW_X + 1, WINDOW_Y + 28, u_of(7)}}))
        << "the page starts one line later";
}

TEST_F(MessageWindow, APageBreakStartsTheNextPageAfterTheButton) {
    // Reads as glyphs 4 and 5, a wait of kind 2 (2, 2, 2), a page break (2, 3), then glyphs 6 and
    // 7. Kind 2 is answered by bit 13, pressed below.
    set_text({4, 5, 2, 2, 2, 2, 3, 6, 7});
    frame();
    frame();
    EXPECT_EQ(glyphs().size(), 2u);
    EXPECT_TRUE(waiting());
    frame(1u << 13);
    frame();
    EXPECT_EQ(glyphs(), (std::vector<glyph_packet>{{0x64, WINDOW_X + 1, WINDOW_Y, u_of(6)},
                                                    {0x64, WINDOW_X + 1 + 5, WINDOW_Y, u_of(7)}}))
        << "the next page alone, from the window's start";
}

TEST_F(MessageWindow, TheScaleHidesRestoresOrTurnsGlyphsIntoQuadrilaterals) {
    set_text({4});
    // With the pivot on the window's origin, scaling moves the glyph's offsets only. Glyph 4 spans
    // x offsets 1 to 3, so twice as wide it spans 2 to 6, or x 12 to 16.
    window->message_set_pivot(window, WINDOW_X, WINDOW_Y);
    frame();
    struct {
        const char* shows;
        int32_t sx, sy;
        std::vector<uint32_t> codes;
        int32_t x0, x1, y2; // of a quadrilateral: corners 0 and 1 across, 2 below
    } cases[] = {
        {"(0, 0) hides the window", 0, 0, {}, 0, 0, 0},
        {"(4096, 4096) draws a plain rectangle", 4096, 4096, {0x64}, 0, 0, 0},
        {"twice as wide about the pivot", 8192, 4096, {0x2C}, WINDOW_X + 2, WINDOW_X + 6, WINDOW_Y + 8},
        {"half as tall about the pivot", 4096, 2048, {0x2C}, WINDOW_X + 1, WINDOW_X + 3, WINDOW_Y + 4},
        {"back to plain", 4096, 4096, {0x64}, 0, 0, 0},
    };
    // The cases share one window and their order counts: the second shows that (4096, 4096), the
    // scale of 1, brings back a window hidden by (0, 0), and the last that a quadrilateral turns
    // back into a rectangle.
    for (const auto& c : cases) {
        window->message_set_scale(window, c.sx, c.sy);
        frame();
        std::vector<uint32_t> codes;
        for (const auto& p : packets())
            if ((p[0] >> 24) != 0xE1) codes.push_back(p[0] >> 24);
        EXPECT_EQ(codes, c.codes) << c.shows;
        if (codes != std::vector<uint32_t>{0x2C}) continue;
        // A quadrilateral carries its page in word 4, so no page packet precedes it and it is the
        // first packet. Positions of corners 0, 1 and 2 are in words 1, 3 and 5.
        const std::vector<uint32_t> q = packets()[0];
        EXPECT_EQ((int16_t)q[1], c.x0) << c.shows;
        EXPECT_EQ((int16_t)(q[1] >> 16), WINDOW_Y) << c.shows;
        EXPECT_EQ((int16_t)q[3], c.x1) << c.shows;
        EXPECT_EQ((int16_t)(q[5] >> 16), c.y2) << c.shows;
        EXPECT_EQ(q[2] & 0xFFFF, u_of(4)) << c.shows << ": texture corner 0";
        EXPECT_EQ(q[4] & 0xFF, u_of(4) + 1) << c.shows << ": texture corner 1 at u + w - 1";
        EXPECT_EQ(q[4] >> 16, 0x25u) << c.shows << ": the glyph's page";
    }
}

TEST_F(MessageWindow, GlyphSetsChooseTheFontAndTheBlend) {
    struct {
        const char* shows;
        int32_t set;
        const glyph_set* want;
        uint32_t code, page;
    } cases[] = {
        {"set 7 is the 14-pixel font", 7, &message_glyph_sets[1], 0x64, 0x25},
        {"set 0 is the 14-pixel font", 0, &message_glyph_sets[1], 0x64, 0x25},
        {"set 2 blends at rate 2", 2, &message_glyph_sets[2], 0x66, 0x45},
        {"set 3 is the 9-pixel font", 3, &message_glyph_sets[3], 0x64, 0x25},
    };
    for (const auto& c : cases) {
        SetUp();
        // Has to come before message_open, because the new window's blend is compared with the
        // set's right after opening.
        message_glyph_sets[2].blend = 2;
        message_window* w = message_open(LAYER_KEY, c.set, 0, 0);
        EXPECT_EQ(w->glyph_set, c.want) << c.shows;
        EXPECT_EQ(w->blend, c.want->blend) << c.shows;
        // Removes the window SetUp opened, then points root and window at the new one so that
        // set_text() and the later frames work on it.
        heap_objects.task_kill(root);
        window = w;
        root = &w->task;
        set_text({4});
        frame();
        frame();
        const auto p = packets();
        ASSERT_GE(p.size(), 3u) << c.shows;
        // Counted from the end of the list: the closing page packet is last, the glyph is before
        // it, and the glyph's own page before that. Page 0x45 is column 5 with rate 2 in bits 5
        // and 6; the 0x1FF mask drops the dithering bit.
        EXPECT_EQ(p[p.size() - 2][0] >> 24, c.code) << c.shows;
        EXPECT_EQ(p[p.size() - 3][0] & 0x1FF, c.page) << c.shows;
        TearDown();
    }
    EXPECT_EQ(message_glyph_sets[1].line_height, 14);
}

// Visibility is refused while the window has no text. Alignment 1 moves the pen's start left by
// the text's whole advance, 4 + 5 = 9, so the glyphs land at x 2 and 6.
TEST_F(MessageWindow, VisibilityNeedsATextAndAlignmentEndsTheTextAtTheWindowsX) {
    window->message_set_visible(window, 1);
    EXPECT_FALSE(window->message_is_visible(window)) << "no text: stays invisible";
    set_text({5, 6});
    window->message_set_visible(window, 0);
    frame();
    frame();
    EXPECT_TRUE(glyphs().empty()) << "an invisible window draws nothing";
    window->message_set_visible(window, 1);
    window->message_set_align(window, 1);
    frame();
    // Widths 4 and 5: the pen starts at -9.
    EXPECT_EQ(glyphs(), (std::vector<glyph_packet>{{0x64, WINDOW_X - 9 + 1, WINDOW_Y, u_of(5)},
                                                    {0x64, WINDOW_X - 9 + 1 + 4, WINDOW_Y, u_of(6)}}));
    // The low byte of 0x100 is 0, so this switches the alignment off and the first glyph returns
    // to x 11.
    window->message_set_align(window, 0x100);
    frame();
    EXPECT_EQ(glyphs()[0].x, WINDOW_X + 1) << "only the flag's low byte counts";
}

}} // namespace
