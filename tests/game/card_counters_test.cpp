// The counter actions run through the rules interpreter: a card script's step of one counter in
// the middle of each period, with its sound and the counter marked on the panel, the emptying of
// every counter, and the category point of a drawn card.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8008D854.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { SOUND_STEP = 0x800452C6 };

// Fixture for tests that drive the counter actions. run() records the watched counter frame by
// frame into values, and changes() reads that record afterwards, so the two are called in that
// order for one case.
class CardCounters : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        sound_recorder_install();
        // With depth 1 the action takes its acting side from stack[0], which is why the cases
        // below pick the acting side by writing stack[0].side.
        state->choice.depth = 1;
        state->stack[0].side = 0;
    }
    // Starts code and runs the interpreter until it ends, keeping the counter watched after
    // every frame and whether its panel mark showed; → the frames it took.
    int32_t run(int32_t code, int32_t side, int32_t counter) {
        state->next_action = (uint8_t)code;
        // The loop below runs only while the status is CARD_STATUS_ACTION, so it has to be set
        // before the first frame.
        state->action_status = CARD_STATUS_ACTION;
        values.clear();
        marked_frames = 0;
        int32_t frames = 0;
        // The limit of 200 turns an action that never ends into a wrong frame count instead of a
        // hang; the longest case here takes 63 frames.
        while (state->action_status == CARD_STATUS_ACTION && frames < 200) {
            card_run_action(state, screen);
            frames++;
            // Taken after the frame has run, so values[i] is the counter as frame i + 1 left it.
            values.push_back(state->players[side].counters[counter]);
            if (screen->panels[side].marks[counter]) marked_frames++;
        }
        return frames;
    }
    // The frames (from 1) after which the watched counter had changed.
    std::vector<int32_t> changes(int32_t start) const {
        std::vector<int32_t> at;
        // Starting from the value before the run lets a change in the very first frame count. With
        // start 10, an 11 from index 15 and a 12 from index 46 give {16, 47}.
        int32_t last = start;
        for (size_t i = 0; i < values.size(); i++) {
            if (values[i] != last) at.push_back((int32_t)i + 1);
            last = values[i];
        }
        return at;
    }

    std::vector<int32_t> values;
    int32_t marked_frames = 0;
};

TEST_F(CardCounters, ACounterActionStepsOnceInTheMiddleOfEachPeriod) {
    // A period lasts 31 frames and the action needs one more to end: 31 + 1 = 32 for one, 2 * 31 +
    // 1 = 63 for two. The second step comes 31 frames after the first, 16 + 31 = 47. A step
    // stopped by the limit of 0 or 99 still takes its period and its sound.
    struct {
        int32_t code;
        uint8_t acting;
        int32_t side, counter;
        uint8_t start, end;
        int32_t frames;
        std::vector<int32_t> changed; // frames after which the counter had changed
        size_t sounds;
        const char* what;
    } cases[] = {
        {30, 0, 0, 0, 5, 6, 32, {16}, 1, "30 adds one to the acting side's counter 0 in one period"},
        {31, 1, 1, 1, 5, 6, 32, {16}, 1, "31 for side 1"},
        {33, 0, 0, 2, 98, 99, 63, {16}, 2, "33 on 98: 99, then 99 again, in two periods"},
        {33, 0, 0, 2, 10, 12, 63, {16, 47}, 2, "33 on 10: 12 in two periods"},
        {36, 0, 1, 0, 1, 0, 32, {16}, 1, "36 on 1: 0 after one period"},
        {36, 0, 1, 0, 0, 0, 32, {}, 1, "36 on 0: the sound, one period"},
        {40, 0, 1, 4, 50, 48, 63, {16, 47}, 2, "40 takes two from the other side's counter 4"},
        {37, 1, 0, 1, 9, 7, 63, {16, 47}, 2, "37 with side 1 acting takes from side 0"},
    };
    for (const auto& c : cases) {
        // Twenty in every counter is far from both limits, so a step that reaches a wrong counter
        // or side shows up in the last loop. The watched counter gets its own start value
        // afterwards.
        for (card_battle_player& p : state->players) memset(p.counters, 20, sizeof p.counters);
        state->stack[0].side = c.acting;
        state->players[c.side].counters[c.counter] = c.start;
        recorded_sounds().clear();
        EXPECT_EQ(run(c.code, c.side, c.counter), c.frames) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        EXPECT_EQ(state->players[c.side].counters[c.counter], c.end) << c.what;
        EXPECT_EQ(changes(c.start), c.changed) << c.what;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(c.sounds, SOUND_STEP)) << c.what;
        EXPECT_EQ(screen->panels[c.side].values[c.counter], c.end) << c.what << ": the panel shows it";
        // The mark stays on across the border of two periods: a run of 63 frames shows it in 62.
        EXPECT_EQ(marked_frames, c.frames - 1) << c.what << ": marked until the last frame";
        for (int32_t side = 0; side < CARD_SIDES; side++)
            for (int32_t n = 0; n < CARD_COUNTERS; n++)
                if (side != c.side || n != c.counter) {
                    EXPECT_EQ(state->players[side].counters[n], 20) << c.what;
                }
    }
}

TEST_F(CardCounters, EmptyingTheCountersTakesOnePeriodOf17FramesPerStepWithoutSound) {
    // The frames are 17 * periods + 1, and the largest counter sets the periods: 2 and 1 give 2 *
    // 17 + 1 = 35. All counters fall together, so 3 and 3 take three periods, not six. With
    // everything at 0 one period still runs.
    struct {
        uint8_t side0_counter0, side1_counter4;
        int32_t frames;
        const char* what;
    } cases[] = {
        {0, 0, 18, "every counter at 0: one period"},
        {1, 0, 18, "a counter at 1: one period"},
        {2, 1, 35, "a counter at 2: two periods"},
        {3, 3, 52, "counters at 3: three periods"},
    };
    for (const auto& c : cases) {
        for (card_battle_player& p : state->players) memset(p.counters, 0, sizeof p.counters);
        state->players[0].counters[0] = c.side0_counter0;
        state->players[1].counters[4] = c.side1_counter4;
        // A value that the record does not hold. Only a write to the panel can turn it into 0,
        // even in the first case, where no counter changes.
        screen->card_screen_set_panel_value(screen, 1, 4, 77);
        recorded_sounds().clear();
        EXPECT_EQ(run(41, 0, 0), c.frames) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        EXPECT_EQ(marked_frames, c.frames - 1) << c.what;
        for (const card_battle_player& p : state->players)
            EXPECT_EQ(std::vector<uint8_t>(p.counters, p.counters + CARD_COUNTERS), std::vector<uint8_t>(5, 0)) << c.what;
        EXPECT_EQ(screen->panels[1].values[4], 0) << c.what << ": each counter is shown";
        // run() watched only side 0's mark, so side 1's panel is checked here for marks left on.
        for (int32_t n = 0; n < CARD_PANEL_MARKS; n++) EXPECT_EQ(screen->panels[1].marks[n], 0) << c.what;
        EXPECT_TRUE(recorded_sounds().empty()) << c.what;
    }
}

TEST_F(CardCounters, ADrawnCardRaisesTheCounterOfItsCategoryOnly) {
    // The answer tells whether the category has a counter, not whether the counter rose: category
    // 2 at 99 answers 1 although the value stays. Category c belongs to counter c - 1, for 1 to 5.
    struct {
        uint8_t category;
        uint8_t start;
        int32_t answer;
        int32_t counter; // -1: none changes
        uint8_t end;
        const char* what;
    } cases[] = {
        {1, 4, 1, 0, 5, "category 1: counter 0"},
        {3, 0, 1, 2, 1, "category 3: counter 2"},
        {5, 98, 1, 4, 99, "category 5 on 98"},
        {2, 99, 1, 1, 99, "a counter at 99 stays"},
        {6, 7, 0, -1, 7, "category 6 raises none"},
        {0, 7, 0, -1, 7, "a category of 0 raises none"},
        {9, 7, 0, -1, 7, "a category past 6 raises none"},
    };
    // Card number k + 1 is of the category of case k.
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    for (const auto& c : cases) cards.push_back({(int32_t)cards.size() + 1, {c.category}});
    card_data_serve(cards);
    int16_t card = 0;
    for (const auto& c : cases) {
        // slot_map holds a card number less one, so the value k stands for card number k + 1,
        // which is the card of case k.
        state->slot_map[44] = card++;
        for (card_battle_player& p : state->players) memset(p.counters, c.start, sizeof p.counters);
        // The whole records of both sides are kept as bytes, so a case that must raise nothing
        // also proves that no other field was touched.
        const std::vector<uint8_t> before((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES));
        EXPECT_EQ(card_add_category_point(state, screen, 1, 44), c.answer) << c.what;
        // Side 1 is the side passed in, so side 0 has to keep its start value even for the same
        // counter.
        for (int32_t side = 0; side < CARD_SIDES; side++)
            for (int32_t n = 0; n < CARD_COUNTERS; n++)
                EXPECT_EQ(state->players[side].counters[n], side == 1 && n == c.counter ? c.end : c.start) << c.what;
        if (c.counter >= 0) {
            EXPECT_EQ(screen->panels[1].values[c.counter], c.end) << c.what;
        } else {
            EXPECT_EQ(std::vector<uint8_t>((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES)), before)
                << c.what;
        }
    }
}

TEST_F(CardCounters, TheCounterActionsAreTheOverlaysFunctionsAtTheirAddresses) {
    // Five pairs of an overlay address and the function expected for it. A new counter action
    // function needs its own pair here to be covered.
    const overlay_function functions[] = {
        {0x8008D854, fn(card_add_category_point)}, {0x8008F2D8, fn(card_points_change_open)},
        {0x8008F2EC, fn(card_points_change_step)}, {0x8008F530, fn(card_points_drain_open)},
        {0x8008F560, fn(card_points_drain_step)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
