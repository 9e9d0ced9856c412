// The tally after the set phase: side 1's played cards turned over, both sides' totals counted
// up on the panels, and the wait before the panels leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Runs action 158, the tally, frame by frame and watches its work step move from turning side 1's
// cards (2) to the count (3), the wait (4) and the leaving panels (5). The helpers fill in records
// and totals, which has to happen before start, and the tests then read the panels, the card
// sprites, the recorded sounds or drawn pixels. State, screen and the frame stepping come from
// CardActionTest. Two tests loop over cases and set the match up anew for each.
class CardTally : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        sound_recorder_install();
        card_data_serve({{1, {1, 2, 3}}}); // the records' pictures
    }
    // The first value numbers side 0's records from 0 and side 1's from 40, so the two sides do
    // not overlap for up to 40 records.
    void records(int32_t side, int32_t n) {
        state->records[side].count = (uint8_t)n;
        for (int32_t k = 0; k < n; k++) state->records[side].records[k] = {(int16_t)(side * 40 + k), 0, 0, 1, 1, (int16_t)side, 0};
    }
    void totals(int16_t a, int16_t b, int16_t c, int16_t d) {
        state->players[0].first_total = a;
        state->players[0].second_total = b;
        state->players[1].first_total = c;
        state->players[1].second_total = d;
    }
    // Uses the same order as the arguments of totals, so index 0 is side 0's first total and index
    // 3 is side 1's second.
    std::vector<int32_t> shown() const {
        return {screen->panels[0].value8, screen->panels[0].value9, screen->panels[1].value8, screen->panels[1].value9};
    }
    bool counting() const { return state->work.step == 3; }
};

// The growth per frame is the total divided by 60, rounded down, but at least 1 for a total above
// 0. For 119 that is 1, so 60 frames reach only 60 and frame 61 sets the rest; for 180 it is 3,
// and frame 60 arrives exactly.
TEST_F(CardTally, EachTotalCountsUpByItsSixtiethAndArrivesAfter60Frames) {
    struct {
        int16_t target;
        std::vector<int32_t> at; // shown after count frames 1, 2, 30, 59, 60, 61
        const char* what;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}, "0 stays 0"},
        {59, {1, 2, 30, 59, 59, 59}, "59 grows by 1 and arrives early"},
        {90, {1, 2, 30, 59, 60, 90}, "90 grows by 1 and is set at the end"},
        {180, {3, 6, 90, 177, 180, 180}, "180 grows by 3 and arrives in time"},
        {119, {1, 2, 30, 59, 60, 119}, "119 grows by 1"},
        {120, {2, 4, 60, 118, 120, 120}, "120 grows by 2"},
    };
    for (const auto& c : cases) {
        // The framework has already called SetUp once and will call TearDown after the loop, so
        // both must bear being run again in between.
        SetUp();
        // One total on each side counts while the other two stay 0, so a value written to the
        // wrong panel field would show.
        totals(c.target, 0, 0, c.target);
        start(158);
        ASSERT_TRUE(until([&] { return counting(); })) << c.what << ": no records, straight to the count";
        std::vector<int32_t> at, other;
        // Frame 61 is included because a total that does not divide evenly gets its final value
        // there.
        for (int32_t f = 1; f <= 61; f++) {
            frame();
            if (f == 1 || f == 2 || f == 30 || f == 59 || f == 60 || f == 61) {
                at.push_back(shown()[0]);
                other.push_back(shown()[3]);
            }
        }
        EXPECT_EQ(at, c.at) << c.what;
        EXPECT_EQ(other, c.at) << c.what << ": side 1's second total";
        EXPECT_EQ(shown()[1], 0) << c.what;
        EXPECT_EQ(state->work.step, 4) << c.what << ": the wait follows";
        TearDown();
    }
}

TEST_F(CardTally, TheCountPlaysItsSoundOnlyWhileAValueGrows) {
    totals(3, 0, 0, 0);
    start(158);
    ASSERT_TRUE(until([&] { return counting(); }));
    // Drops what was recorded on the way to the count, leaving only sounds from the ten frames
    // below.
    recorded_sounds().clear();
    for (int32_t f = 0; f < 10; f++) frame();
    int32_t counts = 0;
    // Other sounds may play in these frames; only the count's own id is tallied.
    for (uint32_t id : recorded_sounds())
        if (id == 0x800452C6) counts++;
    EXPECT_EQ(counts, 3) << "one a frame while 3 is counted up";
}

TEST_F(CardTally, Side1sCardsTurnEvery6TicksBeforeTheCount) {
    records(0, 1);
    records(1, 3);
    totals(10, 10, 10, 10);
    start(158);
    gfx_module.frame_ticks = 1;
    // Calling the action directly, without frame, lets the requests be read just as its first step
    // leaves them.
    card_run_action(state, screen); // the entry alone
    EXPECT_EQ(state->view_request, CARD_VIEW_SHOW);
    EXPECT_EQ(state->view_flag, 1) << "side 1's records come in face down";
    EXPECT_EQ(state->dim_request, CARD_DIM_CLEAR);
    ASSERT_TRUE(until([&] { return state->work.step == 2; }));
    // Each list takes only the first frame in which its card is seen turning. A card that never
    // turns leaves its list empty and fails the comparison below.
    std::vector<int32_t> turned_at[3];
    int32_t frames = 0;
    // The limit of 100 frames keeps a tally that never reaches the count from hanging the test.
    while (!counting() && frames < 100) {
        frame();
        frames++;
        // Side 1's record sprites start at 6, side 0's at 0.
        for (int32_t k = 0; k < 3; k++)
            if (screen->cards[6 + k].state == CARD_SPRITE_TURN && turned_at[k].empty()) {
                turned_at[k].push_back(frames);
                EXPECT_EQ(screen->cards[6 + k].face, CARD_FACE_BACK) << "side 1's record " << k << " lies face down until turned";
            }
    }
    EXPECT_EQ(turned_at[0], std::vector<int32_t>{6});
    EXPECT_EQ(turned_at[1], std::vector<int32_t>{12});
    EXPECT_EQ(turned_at[2], std::vector<int32_t>{18});
    // Side 1 has the most records, 3, so the turning takes 18 + 18 = 36 ticks and the count step
    // is seen one frame later, in frame 37.
    EXPECT_EQ(frames, 6 * 3 + 18 + 1) << "the turning lasts 6 ticks a record of the larger side and 18";
    EXPECT_EQ(screen->cards[0].state == CARD_SPRITE_TURN, false) << "side 0's cards stay";
    EXPECT_EQ(screen->cards[0].face, CARD_FACE_UP) << "side 0's record lies face up";
    for (int32_t f = 0; f < 12; f++) frame();
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(screen->cards[6 + k].face, CARD_FACE_UP) << "side 1's record " << k << " turned face up";
    EXPECT_EQ(screen->cards[0].face, CARD_FACE_UP);
}

// On screen: the tally brings the records in, side 1's face down and from edge-on to their full
// width one after the other, and turns the first of side 1's over only once the last has come in;
// a record is at full width when its back's square (sheet A frame 16, in the card's right
// column) stands at its place.
TEST_F(CardTally, Side1sRecordsComeInWholeBeforeTheFirstTurn) {
    enum : uint32_t { SOUND_FLIP = 0x8004613E };
    card_drawing_on();
    records(0, 1);
    records(1, 3);
    totals(10, 10, 10, 10);
    start(158);
    // A card still narrower than its full width does not reach column 34 with its back's square,
    // so the colour does not match yet.
    auto whole = [&](int32_t k) { return card_drawn_pixel_of(screen, 6 + k, 34, 40) == card_square_colour(0, 16); };
    bool partly_seen = false;
    bool all_whole_before = false;
    int32_t flipped_at = 0;
    std::string path;
    for (int32_t f = 1; f <= 80 && !flipped_at; f++) {
        // Cleared every frame, so a flip found below belongs to this very frame.
        recorded_sounds().clear();
        frame();
        const bool flipped = std::count(recorded_sounds().begin(), recorded_sounds().end(), SOUND_FLIP) > 0;
        path = card_drawing_picture("card_tally_records_in");
        // Leaves before the update at the loop's end, so all_whole_before keeps the answer of the
        // frame before the flip.
        if (flipped) {
            flipped_at = f;
            break;
        }
        // Record 0 drawn narrower than its width: its middle is drawn, not yet its right column.
        if (card_drawn_pixel_of(screen, 6, 20, 40) != 0 && !whole(0)) partly_seen = true;
        all_whole_before = whole(0) && whole(1) && whole(2);
    }
    ASSERT_NE(flipped_at, 0) << "a record was turned";
    EXPECT_TRUE(partly_seen) << "side 1's first record comes in from edge-on";
    EXPECT_TRUE(all_whole_before) << "side 1's three records stood whole in the frame before the first turn, "
                                  << flipped_at << "; picture: " << path;
}

TEST_F(CardTally, TheWaitEndsAfter90FramesOrOnAPress) {
    struct {
        uint16_t press;
        int32_t press_at; // wait frame of the press, 0 none
        int32_t left_at;  // wait frame in which the panels start to leave
    } cases[] = {{0, 0, 90}, {PAD_CIRCLE, 5, 5}, {PAD_CROSS, 40, 40}, {PAD_TRIANGLE, 5, 90}};
    // The circle and cross cases end the wait in the frame of the press, while triangle leaves it
    // at its full 90.
    for (const auto& c : cases) {
        SetUp();
        start(158);
        ASSERT_TRUE(until([&] { return state->work.step == 4; }, 200));
        int32_t left = 0;
        for (int32_t f = 1; f <= 100 && !left; f++) {
            // Wait frames count from 1, so a press_at of 0 never matches and no button is sent.
            frame(f == c.press_at ? c.press : 0);
            // Stays 0 if the panels have not started to leave within 100 frames, which fails the
            // comparison.
            if (state->work.step == 5) left = f;
        }
        EXPECT_EQ(left, c.left_at) << c.press;
        ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_COMMAND; })) << c.press;
        EXPECT_EQ(screen->panels[0].done, 0) << "the panels are gone";
        TearDown();
    }
}

}} // namespace
