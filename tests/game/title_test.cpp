// The title stage through the screen harness on synthetic pictures: the fade's levels and how
// it darkens the picture, the backdrop's script stepper, the logo's pieces by language, the
// press-start time-out and the alternating intro movies, the menu and what new game and
// continue call, the notice screen and a damaged sub-scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/memcard.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The underlying type is fixed because the sound numbers do not fit a signed 32-bit integer. The
// values are therefore unsigned, and the palette row is cast to int32_t before it is subtracted,
// so that a row above it comes out negative instead of huge.
enum : uint32_t {
    TITLE_MAP = 0x0E00,
    CONFIRM = 0x8004503C,
    CURSOR = 0x8004513E,
    LOGO_PALETTE_Y = 496,
    LOGO_FRAMES = 23,
    // With a language other than 0 the game's pads turn the host's cross into circle, the
    // confirm button.
    CONFIRM_BUTTON = PAD_CROSS,
};

// What the title calls when it acts on the menu's result, in order.
std::vector<std::string> calls;
// The game's own functions, kept at file scope because the recorders that forward to them are
// stored as plain function pointers and so cannot capture anything.
void (*set_pending)(int32_t, int32_t);
void (*request_file)(int32_t);

// The logo (frames 0 to 22, each 16 x 8) on its image and palette; the backdrop's file
// (descriptions 0, 1, 2, 3 and 8, strips 4 to 7), laid out apart from the logo.
screen_picture_set logo_set() {
    screen_picture_set set;
    set.image_x = 640;
    set.image_y = 256;
    for (uint8_t f = 0; f < LOGO_FRAMES; f++) set.frames.push_back({f, 16, 8});
    return set;
}

std::vector<uint8_t> backdrop_file() {
    // In title_run only the logo's frames are given names. With its image in another place, the
    // backdrop's draws are not mistaken for the logo's.
    screen_picture_set backdrop;
    backdrop.image_x = 768;
    backdrop.palette_y = 499;
    backdrop.first_v = 128;
    for (uint8_t f = 0; f < 60; f++) backdrop.frames.push_back({f, 8, 8});
    const std::vector<uint8_t> d = backdrop.description();
    const std::vector<uint8_t> strips = backdrop.strips();
    return entry_file({d, d, d, d, strips, strips, strips, strips, d});
}

// Eight scripts of two frames each and the end marker.
void scripts_fill() {
    // Each script lasts 5 steps before it repeats: 3 that draw nothing, then frame k + 1 for 2, so
    // script 0 shows frame 1 and the scripts can be told apart.
    for (int32_t k = 0; k < TITLE_SCRIPTS; k++) {
        title_backdrop_scripts[k][0] = {TITLE_SCRIPT_NOTHING, 3};
        title_backdrop_scripts[k][1] = {(uint16_t)(k + 1), 2};
        title_backdrop_scripts[k][2] = {TITLE_SCRIPT_END, 0};
    }
}

// The entries of the logo's and the backdrop's files that are damaged.
struct title_files {
    // Entry numbers within each file; an empty list leaves that file intact.
    std::vector<int32_t> logo_damaged, backdrop_damaged;
};

// One title stage from power-on to the map it asks for, with the calls into the game recorded. The
// recorders share the list of calls at file scope, so runs follow one another and do not overlap.
struct title_run {
    screen_picture_set logo = logo_set();
    screen_harness h;
    explicit title_run(int32_t language, int32_t map = TITLE_MAP, int32_t previous = 0, title_files files = {})
        : h(map) {
        // The harness already exists here, since it is built in the initialiser list, and no frame
        // has run yet: the title sees the language and the previous map from its first frame.
        records_language = language;
        gamestate_data.previous_map = previous;
        // The number must match the file the title asks for in that language. Languages from 2 up
        // share 0x094D, the number in the log line expected of the damaged logo.
        const int32_t logo_file = language == 0 ? 0x0886 : language == 1 ? 0x08A4 : 0x094D;
        h.serve(logo_file, screen_damaged_entries(logo.file(), files.logo_damaged));
        h.name_frames(logo);
        h.serve(TITLE_BACKDROP_FILE, screen_damaged_entries(backdrop_file(), files.backdrop_damaged));
        scripts_fill();
        calls.clear();
        // Saved before the entries are replaced below. They must hold the game's own functions at
        // this point: a recorder saved here would call itself without end.
        set_pending = gamestate_data.funcs.gamestate_set_pending_map;
        request_file = cdload_module.cdload_request;
        // Records the request and passes it on, so the file is still loaded and the title can go
        // on.
        cdload_module.cdload_request = [](int32_t file) {
            calls.push_back("request " + std::to_string(file));
            request_file(file);
        };
        // These record the call and do nothing else, so the test sees the order of the calls
        // without a game being started.
        gamestate_data.funcs.gamestate_new_game = [] { calls.push_back("new game"); };
        gamestate_data.funcs.gamestate_reset_clock = [] { calls.push_back("reset clock"); };
        records_state.records_clear_choice = [] { calls.push_back("clear choice"); };
        memcard_funcs.memcard_save_prefix = []() -> const char* {
            calls.push_back("save prefix");
            return "";
        };
        // Passed on as well, since the tests run until a map is asked for and then check its
        // number and parameter.
        gamestate_data.funcs.gamestate_set_pending_map = [](int32_t map, int32_t param) {
            calls.push_back("map " + std::to_string(map));
            set_pending(map, param);
        };
    }
    // Follows the task tree from the scene through its first child, the loader, to that one's
    // first child. It gives null until each level exists, so callers may ask from the first frame.
    // The cast relies on the task being the first member of the record.
    title_task_record* title() const {
        task_object* scene = h.scene();
        task_object* load = scene ? screen_place(scene, 0) : nullptr;
        return load ? (title_task_record*)screen_place(load, 0) : nullptr;
    }
    // The menu is the title's child in place 5. Tests use the pointer only after run_to_menu has
    // succeeded.
    title_menu_record* menu() const { return title() ? (title_menu_record*)screen_place(&title()->task, 5) : nullptr; }
    // Frames until the menu is in state and sub-state; whether it got there.
    bool run_to_menu(int32_t state, int32_t substate, int32_t limit = 200) {
        // The state is looked at before a frame is run, so a menu that is already there costs no
        // frame. State 1 is the prompt: sub-state 0 before it starts, 2 while it waits for START.
        // State 2, sub-state 1 is the open menu.
        for (int32_t n = 0; n < limit; n++) {
            if (menu() && menu()->task.state == state && menu()->task.substate == substate) return true;
            h.frame();
        }
        return false;
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
};

// The logo's draws of a record: (frame, x, y, palette row).
struct logo_draw {
    // The row is relative to the logo's first palette line: a draw with its palette at y = 507 has
    // row 11. The tests follow the glow and the shine by this number.
    int32_t frame, x, y, row;
    bool operator==(const logo_draw&) const = default;
};
// Keeps the pieces of the logo itself, frames 0 to 6. The highlight is frame 7 and the words start
// at 8; draws outside the logo's picture have a negative frame and drop out too.
std::vector<logo_draw> logo_draws(const screen_frame_record& r) {
    std::vector<logo_draw> out;
    for (const screen_draw& d : r.draws)
        if (d.frame >= 0 && d.frame <= 6) out.push_back({d.frame, d.x, d.y, d.palette_y - (int32_t)LOGO_PALETTE_Y});
    return out;
}
// Every draw of the logo's picture, the menu's words and highlight among them.
std::vector<logo_draw> picture_draws(const screen_frame_record& r) {
    std::vector<logo_draw> out;
    for (const screen_draw& d : r.draws)
        if (d.frame >= 0) out.push_back({d.frame, d.x, d.y, d.palette_y - (int32_t)LOGO_PALETTE_Y});
    return out;
}
// Looks for an exact match of frame, place and row, wherever it comes in the drawing order.
bool has_draw(const std::vector<logo_draw>& draws, const logo_draw& d) {
    for (const logo_draw& e : draws)
        if (e == d) return true;
    return false;
}

class Title : public ::testing::Test {
protected:
    // title_run leaves its language in a global, which would otherwise carry over into tests that
    // do not set one.
    void TearDown() override { records_language = 2; }
};

// Halfway the level is already 178 and not 127, as a sine rises fastest at its start. Beyond 30 it
// is held at 255, so a late frame does not bring the picture back.
TEST(TitleFade, LevelsFollowTheSineAndStayFullFromThirty) {
    const struct {
        int32_t n, level;
    } rows[] = {{0, 0}, {15, 178}, {30, 255}, {31, 255}, {1000, 255}};
    for (const auto& r : rows) EXPECT_EQ(title_fade_level(r.n), r.level) << "n = " << r.n;
}

// The cursor holds the pair's index and the steps it has left, so it has to start with the first
// pair's own count, here 2. The value 300 in the expected list is what TITLE_SCRIPT_NOTHING
// yields.
TEST(TitleScripts, TheStepperWalksThePairsAndWrapsAtTheEndMarker) {
    const title_script_pair script[] = {{TITLE_SCRIPT_NOTHING, 2}, {5, 1}, {7, 3}, {TITLE_SCRIPT_END, 0}};
    title_script_cursor cursor = {0, 2};
    std::vector<int32_t> frames;
    for (int32_t n = 0; n < 9; n++) frames.push_back(anim_script_step(&cursor, script));
    EXPECT_EQ(frames, (std::vector<int32_t>{300, 300, 5, 7, 7, 7, 300, 300, 5}));
    // The ninth step used up the single step of frame 5 and moved straight on to the next pair
    // with its full count. A step thus returns the pair it started on, not the one it leaves the
    // cursor at.
    EXPECT_EQ(cursor.index, 2);
    EXPECT_EQ(cursor.left, 3);
}

// Checks the slides, the glow and the shine over the whole build-up from the recorded draws, once
// for language 0 and once for a language with the other layout.
TEST_F(Title, TheLogoPiecesEndAtTheirPlacesByLanguage) {
    const struct {
        const char* name;
        int32_t language;
        logo_draw left, right, glow_end;
        // In language 0 the glow climbs to row 11 and stays there. In language 3 it climbs, goes
        // back down to 0 and is gone, which makes 23 rows.
        std::vector<int32_t> glow_rows;
        bool glow_stays;
    } cases[] = {
        {"language 0", 0, {0, 17, 61, 0}, {1, 207, 34, 0}, {2, 49, 121, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        {"language 3",
         3,
         {0, 19, 24, 0},
         {1, 19, 111, 0},
         {2, 253, 100, 0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         false},
    };
    for (const auto& c : cases) {
        title_run run(c.language);
        ASSERT_TRUE(run.run_to_menu(1, 2)) << c.name;
        run.h.frames(2);
        std::vector<int32_t> glow_rows, left_x;
        for (const screen_frame_record& r : run.h.records)
            for (const logo_draw& d : logo_draws(r)) {
                // Stops collecting at the expected length: a glow that stays is drawn at row 11 in
                // every later frame, and those repeats would spoil the comparison.
                if (d.frame == 4 && (glow_rows.empty() || glow_rows.size() < c.glow_rows.size())) glow_rows.push_back(d.row);
                if (d.frame == 0) left_x.push_back(d.x);
            }
        EXPECT_EQ(glow_rows, c.glow_rows) << c.name;
        ASSERT_GE(left_x.size(), 11u) << c.name;
        // For language 0 the first draw is at 17 - 320 = -303, just off the screen.
        EXPECT_EQ(left_x.front(), c.left.x - 320) << c.name << ": the left slide starts a screen to the left";
        const std::vector<logo_draw> last = logo_draws(run.h.records.back());
        EXPECT_TRUE(has_draw(last, c.left)) << c.name;
        EXPECT_TRUE(has_draw(last, c.right)) << c.name;
        EXPECT_TRUE(has_draw(last, c.glow_end)) << c.name;
        bool glow = false;
        for (const logo_draw& d : last) glow = glow || d.frame == 4;
        EXPECT_EQ(glow, c.glow_stays) << c.name;
        EXPECT_TRUE(has_draw(last, {3, 8, 28, 11})) << c.name << ": the shine's rows end at 11";
        EXPECT_TRUE(has_draw(last, {5, 20, 202, 7})) << c.name << ": and 7";
    }
}

// The count starts when the prompt begins to wait, not at power-on. The limit of 700 only keeps
// the loop from running on if the time-out does not come.
TEST_F(Title, WithoutInputThePromptTimesOutAfterSixHundredFramesToAMovie) {
    title_run run(2);
    ASSERT_TRUE(run.run_to_menu(1, 2));
    int32_t frames = 0;
    while (run.menu()->result == 0 && frames < 700) {
        run.h.frame();
        frames++;
    }
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(run.menu()->result, TITLE_RESULT_TIME_OUT);
    ASSERT_TRUE(run.h.run_until_map(100));
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E02, 0}}));
}

// In language 0 the previous map decides: after 0x0E01 comes 0x0E02, and after 0x0E02 or a map
// that is neither movie comes 0x0E01. Language 2 gets 0x0E02 even when it has just come from
// there.
TEST_F(Title, ForLanguageZeroTimeOutsTakeTurnsBetweenTheTwoMovies) {
    const struct {
        int32_t language, previous, next;
    } cases[] = {{0, 0x0E01, 0x0E02}, {0, 0x0E02, 0x0E01}, {0, 0x1600, 0x0E01}, {2, 0x0E02, 0x0E02}};
    for (const auto& c : cases) {
        title_run run(c.language, TITLE_MAP, c.previous);
        // Nobody presses anything, so the limit has to cover the build-up, the 600 frames of
        // waiting and the fade that follows.
        ASSERT_TRUE(run.h.run_until_map(900));
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{c.next, 0}}))
            << "language " << c.language << " after 0x" << std::hex << c.previous;
    }
}

TEST_F(Title, StartDuringTheBuildUpDoesNothingAndTheMenuOpensOnContinue) {
    title_run run(2);
    // Three frames in, the logo is still building up. Every record so far is then searched for the
    // confirm sound, and reaching the waiting prompt afterwards shows that neither press was kept
    // for later.
    run.h.frames(3);
    run.press(PAD_START);
    run.press(PAD_START);
    for (const screen_frame_record& r : run.h.records)
        for (uint32_t id : r.sounds) EXPECT_NE(id, CONFIRM);
    ASSERT_TRUE(run.run_to_menu(1, 2));
    run.press(PAD_START);
    EXPECT_EQ(run.h.records.back().sounds, std::vector<uint32_t>{CONFIRM});
    ASSERT_TRUE(run.run_to_menu(2, 1));
    // The cursor is 0 on new game and 1 on continue.
    EXPECT_EQ(run.menu()->cursor, 1) << "continue";
}

TEST_F(Title, NewGameAndContinueCallTheGameAndLeave) {
    // Numbers are written in decimal by std::to_string: file 358 is 0x166, map 727 is 0x2D7 and
    // map 3072 is 0x0C00. Only new game asks for a file beforehand and resets the clock.
    const std::vector<std::string> new_game = {"request 358", "new game", "reset clock", "clear choice", "save prefix", "map 727"};
    const std::vector<std::string> continuing = {"new game", "clear choice", "save prefix", "map 3072"};
    // Up and Down move the cursor, with its sound only when it moves.
    const struct {
        const char* name;
        std::vector<uint16_t> moves;
        // The cursor does not wrap. Down on continue makes no sound, and of two presses of Up only
        // the first one counts.
        int32_t cursor_sounds;
        std::vector<std::string> calls;
    } cases[] = {
        {"new game", {PAD_UP}, 1, new_game},
        {"continue", {}, 0, continuing},
        {"up, then down: continue", {PAD_UP, PAD_DOWN}, 2, continuing},
        {"down on continue", {PAD_DOWN}, 0, continuing},
        {"up twice: new game", {PAD_UP, PAD_UP}, 1, new_game},
    };
    for (const auto& c : cases) {
        title_run run(2);
        ASSERT_TRUE(run.run_to_menu(1, 2)) << c.name;
        run.press(PAD_START);
        ASSERT_TRUE(run.run_to_menu(2, 1)) << c.name;
        EXPECT_EQ(run.h.press_all(c.moves, CURSOR), c.cursor_sounds) << c.name;
        run.press(CONFIRM_BUTTON);
        ASSERT_TRUE(run.h.run_until_map(100)) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(Title, TheFadeRunsThirtyFramesBeforeTheTitleActs) {
    title_run run(2);
    ASSERT_TRUE(run.run_to_menu(1, 2));
    run.press(PAD_START);
    ASSERT_TRUE(run.run_to_menu(2, 1));
    // Moves to new game, whose file request marks the start of the fade; continue makes no such
    // request.
    run.press(PAD_UP);
    run.press(CONFIRM_BUTTON);
    screen_harness::load_palette(run.logo);
    // The left slide's fill (frame 0 at (19, 24) in language 2) in the picture after a frame,
    // which shows what the frame before it drew.
    const auto logo_pixel = [&run](const char* name) {
        const std::string path = make_scratch_dir() + "/" + name;
        EXPECT_TRUE(run.h.write_picture(path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        const ppm_picture p = read_ppm(path);
        // The point lies 7 across and 3 down inside the 16 x 8 piece. A picture that could not be
        // read gives -1 in each channel, which then fails the brightness check before the fade.
        return p.width == 320 ? p.at(26, 27) : std::vector<int>{-1, -1, -1};
    };
    // Both are record counts, so the first frame is 1 and 0 means it has not happened yet. The
    // loop ends at the frame in which the new game is started.
    size_t requested = 0, left = 0;
    std::vector<int> before, halfway;
    for (int32_t n = 0; n < 100 && !left; n++) {
        run.h.frame();
        for (const std::string& call : calls) {
            if (call == "request 358" && !requested) requested = run.h.records.size();
            if (call == "new game") left = run.h.records.size();
        }
        // A picture shows the frame before it. This one therefore shows the frame of the request,
        // and the fade starts only one frame later.
        if (requested && run.h.records.size() == requested + 1) before = logo_pixel("title_before_fade.ppm");
        // By the same shift this shows frame requested + 16, which is 15 of the 30 frames after
        // the fade's start.
        if (requested && run.h.records.size() == requested + 17) halfway = logo_pixel("title_fade_halfway.ppm");
    }
    ASSERT_NE(requested, 0u);
    ASSERT_NE(left, 0u);
    // One more frame is needed before the last picture, because the final step of the fade appears
    // only then.
    run.h.frame();
    const std::vector<int> after = logo_pixel("title_faded.ppm");
    // The fade subtracts: the logo darkens and is black once its 30 frames have run (a channel
    // may keep what the dither leaves).
    ASSERT_EQ(before.size(), 3u);
    EXPECT_GT(before[0] + before[1] + before[2], 96) << "the logo shows before the fade";
    ASSERT_EQ(halfway.size(), 3u);
    for (int c = 0; c < 3; c++) {
        // A single channel may already be at 0 and stay there, so it is only required not to rise;
        // the sum of the three has to fall.
        EXPECT_LE(halfway[c], before[c]) << "channel " << c << " halfway";
        EXPECT_LE(after[c], 16) << "channel " << c << " at the end";
    }
    EXPECT_LT(halfway[0] + halfway[1] + halfway[2], before[0] + before[1] + before[2]) << "darker halfway";
    EXPECT_GE(left - requested, 30u) << "the field's file is asked for while the fade runs";
    // The title's own fade starts once, darkening, the frame after the file is asked for.
    std::vector<size_t> fade_frames;
    // Frames are counted from 1 here too, so they can be set against the request and the start of
    // the game. With the fade starting at requested + 1, the game starts at requested + 31.
    for (size_t i = 0; i < run.h.records.size(); i++)
        for (const screen_fade& f : run.h.records[i].fades) {
            EXPECT_EQ(f, (screen_fade{title_fade_task, 0, 0}));
            fade_frames.push_back(i + 1);
        }
    EXPECT_EQ(fade_frames, std::vector<size_t>{requested + 1});
    EXPECT_EQ(left - fade_frames.front(), 30u) << "the game is started once the fade's 30 frames have run";
}

// The words are separate frames for each language: 8 to 10 for language 0, 11 to 13 for 4, 14 to
// 16 for 6 and 17 to 19 for 3, each group in the order prompt, new game, continue. Continue has
// row 0 as the menu opens with the cursor on it.
TEST_F(Title, TheMenuShowsItsWordsInTheLanguageWithTheChoiceLit) {
    // The prompt, then new game and continue: (frame, x, y, palette row); row 0 is lit.
    const struct {
        int32_t language;
        logo_draw prompt, new_game, continue_lit;
    } cases[] = {
        {0, {8, 79, 166, 0}, {9, 79, 154, 1}, {10, 79, 174, 0}},
        {3, {17, 79, 166, 0}, {18, 79, 154, 1}, {19, 79, 174, 0}},
        {4, {11, 79, 166, 0}, {12, 79, 154, 1}, {13, 79, 174, 0}},
        {6, {14, 79, 166, 0}, {15, 79, 154, 1}, {16, 79, 174, 0}},
    };
    for (const auto& c : cases) {
        title_run run(c.language);
        ASSERT_TRUE(run.run_to_menu(1, 2)) << "language " << c.language;
        // The state can be reached before its words have been drawn, so a further frame is run and
        // its draws are the ones examined.
        run.h.frame();
        EXPECT_TRUE(has_draw(picture_draws(run.h.records.back()), c.prompt)) << "language " << c.language;
        run.press(PAD_START);
        ASSERT_TRUE(run.run_to_menu(2, 1)) << "language " << c.language;
        run.h.frame();
        const std::vector<logo_draw> menu = picture_draws(run.h.records.back());
        EXPECT_TRUE(has_draw(menu, c.new_game)) << "language " << c.language;
        EXPECT_TRUE(has_draw(menu, c.continue_lit)) << "language " << c.language;
        EXPECT_FALSE(has_draw(menu, c.prompt)) << "language " << c.language;
    }
}

// The menu's show-now method, which the title itself does not call: before the menu's start it
// shows the prompt lit with the highlight beside it at once, and START then opens the menu; in
// another state it changes nothing.
TEST_F(Title, ShowNowShowsThePromptAtOnceAndOnlyBeforeTheMenu) {
    // The highlight sits one line above its word: 165 against 166 for the prompt, and 173 against
    // 174 for continue in the menu.
    const logo_draw prompt = {8, 79, 166, 0}, highlight = {7, 79, 165, 0};
    title_run run(2);
    ASSERT_TRUE(run.run_to_menu(1, 0));
    run.h.frame();
    EXPECT_FALSE(has_draw(picture_draws(run.h.records.back()), prompt)) << "nothing before the start";
    run.menu()->show_now(&run.menu()->task);
    run.h.frame();
    const std::vector<logo_draw> shown = picture_draws(run.h.records.back());
    EXPECT_TRUE(has_draw(shown, prompt));
    EXPECT_TRUE(has_draw(shown, highlight));
    run.press(PAD_START);
    EXPECT_EQ(run.h.records.back().sounds, std::vector<uint32_t>{CONFIRM});
    ASSERT_TRUE(run.run_to_menu(2, 1));
    run.menu()->show_now(&run.menu()->task);
    run.h.frame();
    EXPECT_EQ(run.menu()->task.state, 2);
    const std::vector<logo_draw> menu = picture_draws(run.h.records.back());
    EXPECT_TRUE(has_draw(menu, {10, 79, 174, 0})) << "continue stays lit";
    // Matches the frame and the height only and leaves the highlight's x open.
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](const logo_draw& d) { return d.frame == 7 && d.y == 173; }))
        << "with the highlight beside it";
    EXPECT_FALSE(has_draw(menu, prompt));
}

// Damages pictures but expects the title to reach its prompt all the same. Each of the expected
// lines must appear exactly once, so a file that stays damaged is not reported again every frame.
TEST_F(Title, PicturesThatCannotBeReadAreLoggedAndLeftOut) {
    const struct {
        const char* name;
        title_files files;
        std::vector<std::string> lines;
    } cases[] = {
        {"the logo's strips damaged", {{1}, {}}, {"stqltitl: file 0x094D entry 1 cannot be read, not uploaded"}},
        {"the backdrop's strips and its ninth entry damaged",
         {{}, {4, 5, 6, 7, 8}},
         {"stqltitl: file 0x0887 entry 4 cannot be read, not uploaded",
          "stqltitl: file 0x0887 entry 7 cannot be read, not uploaded",
          "stqltitl: file 0x0887 entry 8 cannot be read, not drawn"}},
    };
    for (const auto& c : cases) {
        title_run run(2, TITLE_MAP, 0, c.files);
        testing::internal::CaptureStderr();
        const bool menu = run.run_to_menu(1, 2);
        // The capture is ended before the assertion, since a failed one returns from the test and
        // would leave stderr captured.
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(menu) << c.name;
        for (const std::string& line : c.lines) {
            const size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << log;
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << c.name << ": once, " << line;
        }
        // Entry 0 of the logo's file is intact in both cases, so the pieces keep their places even
        // when their pixels were not uploaded.
        EXPECT_FALSE(logo_draws(run.h.records.back()).empty()) << c.name << ": the logo is drawn from its description";
    }
}

// The notice on a file of four frames, one for each variant of the text, served before the first
// frame is run.
struct notice_run {
    screen_picture_set notice;
    screen_harness h{MAP_NOTICE};
    notice_run() {
        for (uint8_t f = 0; f < 4; f++) notice.frames.push_back({f, 32, 32});
        h.serve_pictures(NOTICE_FILE, notice);
    }
    // The notice's palette row this frame, -1 when it is not drawn.
    int32_t row(const screen_frame_record& r) const {
        // Takes the first draw that belongs to the notice's picture. Row 0 is the brightest
        // palette and 15 the darkest.
        for (const screen_draw& d : r.draws)
            if (d.frame >= 0) return d.palette_y - notice.palette_y;
        return -1;
    }
    // The notice hangs one level below the scene's child in place 2. The result is null until both
    // exist, which the waiting loop has to allow for.
    notice_record* task() const {
        task_object* scene = h.scene() ? screen_place(h.scene(), 2) : nullptr;
        return scene ? (notice_record*)screen_place(scene, 0) : nullptr;
    }
};

TEST(Notice, StartSkipsOnlyTheHoldThenItDarkensWaitsAndGoesToTheFirstMovie) {
    notice_run run;
    for (int32_t n = 0; n < 200 && !(run.task() && run.task()->task.substate == 2); n++) run.h.frame();
    ASSERT_EQ(run.task()->task.substate, 2) << "held after brightening and 120 ticks";
    // Long enough to show that the hold has no time-out of its own, unlike the title's prompt.
    run.h.frames(300);
    EXPECT_TRUE(screen_maps(run.h.records).empty()) << "the hold lasts without START";
    run.h.frame({PAD_START});
    // The index of the first record after the one that saw START, which is where the rows are
    // collected from.
    const size_t pressed = run.h.records.size();
    ASSERT_TRUE(run.h.run_until_map(200));
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{MAP_INTRO_JAPANESE, 0}}));
    std::vector<int32_t> rows;
    // Leaves out the last record: it asks for the map and draws nothing, so its -1 would hide the
    // darkest row at the end.
    for (size_t i = pressed; i + 1 < run.h.records.size(); i++) rows.push_back(run.row(run.h.records[i]));
    EXPECT_EQ(run.row(run.h.records.back()), -1) << "the frame that asks for the movie draws nothing";
    // The frame that sees START, 15 steps of 2 ticks darker, then 60 ticks at the darkest.
    ASSERT_GE(rows.size(), 30u + 60u);
    EXPECT_EQ(rows[1], 0);
    EXPECT_EQ(rows.back(), 15);
    size_t darkest = 0;
    while (darkest < rows.size() && rows[darkest] != 15) darkest++;
    EXPECT_GE(rows.size() - darkest, 60u) << "the wait at the darkest row";
}

// The seven languages share four frames: 0, 1 and 2 use frame 0, 3 and 6 use frame 2, while 4 has
// frame 3 and 5 has frame 1.
TEST(Notice, ItShowsTheFrameOfTheGamesLanguage) {
    const struct {
        int32_t language, frame;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 3}, {5, 1}, {6, 2}};
    // These tests have no fixture to put the language back, so the test keeps the old one and
    // restores it at the end.
    const int32_t language = records_language;
    for (const auto& c : cases) {
        notice_run run;
        records_language = c.language;
        run.h.frames(30);
        std::vector<int32_t> frames;
        for (const screen_draw& d : run.h.records.back().draws)
            if (d.frame >= 0) frames.push_back(d.frame);
        // The whole list is compared, so a second frame drawn on top of the right one would fail
        // as well.
        EXPECT_EQ(frames, std::vector<int32_t>{c.frame}) << "language " << c.language;
    }
    records_language = language;
}

TEST(Notice, APictureFileThatCannotBeReadIsLoggedAndTheNoticeStillEnds) {
    screen_harness h(MAP_NOTICE);
    screen_picture_set notice;
    notice.frames = {{0, 32, 32}};
    // Entry 1 holds the strips and entry 0 the description. With both damaged there is nothing to
    // upload and nothing to draw, yet the notice must still run through its states.
    h.serve(NOTICE_FILE, screen_damaged_entries(notice.file(), {0, 1}));
    testing::internal::CaptureStderr();
    // Passes the brightening and the 120 ticks after it, so that START falls in the hold, where it
    // is taken.
    h.frames(300);
    h.frame({PAD_START});
    const bool ended = h.run_until_map(200);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(screen_maps(h.records), (std::vector<screen_map_request>{{MAP_INTRO_JAPANESE, 0}}));
    EXPECT_NE(log.find("stqltitl: file 0x08A6 entry 1 cannot be read, not uploaded"), std::string::npos) << log;
    EXPECT_NE(log.find("stqltitl: file 0x08A6 entry 0 cannot be read, not drawn"), std::string::npos) << log;
    for (const screen_frame_record& r : h.records) EXPECT_TRUE(r.draws.empty());
}

// Sub-scene 0x0F is not one of the movies. The limit of 3 frames shows that the stage turns back
// at once instead of waiting for a movie to load.
TEST(TitleStage, ASubSceneBeyondTheMoviesLogsAndGoesBackToTheTitle) {
    screen_harness h(0x0E0F);
    testing::internal::CaptureStderr();
    const bool requested = h.run_until_map(3);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(requested);
    EXPECT_EQ(screen_maps(h.records), (std::vector<screen_map_request>{{TITLE_MAP, 0}}));
    EXPECT_NE(err.find("stqltitl: map 0x0E0F names no movie, back to the title"), std::string::npos) << err;
}

}} // namespace
