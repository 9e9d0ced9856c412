// The values of the play records on the table: the value changes of actions 94 to 105, the hit
// effects of 88 and 89, the marks of the top card's target rule (92) and the count-up of the
// shown numbers after a resolved card (93), run through the interpreter on a match record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"

namespace { namespace QLM_UNIT {

// Compared whole by sounds(), so the two hold ids, which differ only in their last digit, are
// counted apart.
enum : uint32_t { SOUND_HOLD = 0x9C0001, SOUND_SHORT_HOLD = 0x9C0000, SOUND_COUNT = 0x800452C6 };

// Fixture for actions run frame by frame. A test places records with record(), sets work.marks by
// place, calls start() with an action code, then frame() or run(), and reads the outcome from the
// records and from the sprites of the same index. Side 0's places count from 0 and side 1's from
// 6, so side 1's second record is place 7.
class CardValues : public CardActionTest {
protected:
    // Tests with a case table call this again for each case, on top of the call gtest makes before
    // the test body, so it must stand being run on a fixture that is already set up.
    void SetUp() override {
        CardActionTest::SetUp();
        // The expected sound counts are per case and start from zero, so each case relies on an
        // empty recording from here on.
        sound_recorder_install();
        // Card numbers 1 to 6 are of categories 1 to 6.
        card_data_serve({{1, {1, 1, 1}}, {2, {2, 1, 1}}, {3, {3, 1, 1}}, {4, {4, 1, 1}}, {5, {5, 1, 1}}, {6, {6, 1, 1}}});
    }
    // A record at a side's next place showing card number (category) number, its sprite laid out
    // on the table with its numbers as the record's values.
    card_play_record& record(int32_t side, int16_t first, int16_t second, int32_t number = 1) {
        card_side_records& rs = state->records[side];
        // Worked out before the count is raised, so slot and index agree: side 1's slots start at
        // 40, and its second record gets slot 41.
        int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + rs.count);
        // The map holds the card number less one, so the default number 1 is stored as 0.
        state->slot_map[slot] = (int16_t)(number - 1);
        card_play_record& r = rs.records[rs.count++];
        r = {slot, 0, 0, first, second, (int16_t)side, 0};
        // Done after the record is filled in, so that the sprite starts from the same numbers. The
        // call takes the whole table, so a test that wants different shown numbers must write them
        // after its last record().
        card_view_records(state, screen);
        return r;
    }
    void stack_top(uint8_t side, uint8_t kind) {
        // With a depth of 1, entry 0 is the top of the stack.
        state->choice.depth = 1;
        state->stack[0].side = side;
        state->stack[0].kind = kind;
    }
    // Frames until the action is over; → the frame (from 1) in which it finished, or -1.
    int32_t run(int32_t limit = 400) {
        // The count covers this call only: a caller that has already run a frame adds 1 to the
        // result.
        for (int32_t n = 1; n <= limit; n++) {
            frame();
            // Tested after the frame, so the smallest result is 1. Leaving the action status in
            // any way ends the count; callers check which status came next.
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        // An action that never ends gives 1 + run() = 0 in the tests below, which matches no
        // expected frame count.
        return -1;
    }
    int32_t sounds(uint32_t id) { return (int32_t)std::count(recorded_sounds().begin(), recorded_sounds().end(), id); }
    std::vector<int32_t> marked() const { return card_marked(state, CARD_RECORD_PLACES); }
};

TEST_F(CardValues, AValueChangeMovesTheMarkedRecordsValuesOneAFrameWithin0To99) {
    // The frame count is the largest change plus one closing frame, even when a value stops early:
    // action 96 brings 70 to 99 in 29 steps but still runs its 50 steps and ends in frame 51.
    struct {
        int32_t code;
        // Only the first modifier needs a starting value, for action 105: 7 must be replaced by
        // -45, the negated first value, where adding would give -38. The second modifier starts at
        // 0.
        int16_t first, second, first_modifier; // before
        int16_t want_first, want_second, want_first_modifier, want_second_modifier;
        int32_t frames;
        uint8_t sprite_state; // in the first frame
        // Goes by the second value alone: action 105 brings the first value down to 0 and the
        // record is still not destroyed.
        bool destroyed;
        const char* what;
    } cases[] = {
        {94, 20, 30, 0, 30, 40, 10, 10, 11, CARD_SPRITE_FLASH, false, "+10 and +10 in 10 steps"},
        {95, 20, 30, 0, 20, 60, 0, 30, 31, CARD_SPRITE_FLASH, false, "+30 to the second value only"},
        {96, 70, 10, 0, 99, 60, 50, 50, 51, CARD_SPRITE_FLASH, false, "the first value stops at 99, its modifier grows by 50"},
        {97, 90, 95, 0, 99, 99, 20, 20, 21, CARD_SPRITE_FLASH, false, "both stop at 99"},
        {98, 0, 0, 0, 30, 30, 30, 30, 31, CARD_SPRITE_FLASH, false, "+30 and +30 from 0"},
        {99, 5, 95, 0, 5, 99, 0, 10, 11, CARD_SPRITE_FLASH, false, "+10 to the second value stops at 99"},
        {100, 5, 95, 0, 15, 95, 10, 0, 11, CARD_SPRITE_FLASH, false, "+10 to the first value only"},
        {101, 30, 40, 0, 30, 0, 0, -60, 61, CARD_SPRITE_WOBBLE, true, "-60 from 40: 0 after 40 frames, marked at the end"},
        {102, 30, 40, 0, 30, 25, 0, -15, 16, CARD_SPRITE_WOBBLE, false, "-15 leaves it standing"},
        {103, 30, 30, 0, 30, 0, 0, -30, 31, CARD_SPRITE_WOBBLE, true, "-30 from exactly 30 destroys it"},
        {104, 50, 5, 0, 60, 0, 10, -10, 11, CARD_SPRITE_WOBBLE, true, "+10 and -10 at once"},
        {105, 45, 20, 7, 0, 20, -45, 0, 100, CARD_SPRITE_FLASH, false, "the first modifier becomes minus the first value"},
    };
    for (const auto& c : cases) {
        // A fresh match for each case, since records, marks and sprites are all changed by the
        // action.
        SetUp();
        record(0, 11, 12);                                  // place 0, not marked
        card_play_record& r = record(0, c.first, c.second); // place 1, marked
        r.first_modifier = c.first_modifier;
        // The second value of 99 serves both directions: a raise cannot move it, yet its modifier
        // must still grow, and the largest lowering, 60, leaves 39, so this record is never among
        // the destroyed.
        card_play_record& other = record(1, 33, 99); // place 6, marked: the same change
        // Written straight into the array without raising the count, so the row still has one
        // record and the mark on place 7 points past it.
        state->records[1].records[1] = {41, 0, 0, 50, 50, 1, 0}; // place 7 lies past side 1's row
        state->work.marks[1] = state->work.marks[6] = state->work.marks[7] = 1;
        start(c.code);
        // The first frame is run apart because the sprite state is checked in it; the 1 added to
        // run() below accounts for it.
        frame();
        EXPECT_EQ(screen->cards[1].state, c.sprite_state) << c.what;
        int32_t frames = 1 + run();
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        EXPECT_EQ(r.first_value, c.want_first) << c.what;
        EXPECT_EQ(r.second_value, c.want_second) << c.what;
        EXPECT_EQ(r.first_modifier, c.want_first_modifier) << c.what;
        EXPECT_EQ(r.second_modifier, c.want_second_modifier) << c.what;
        EXPECT_EQ(screen->cards[1].left_number, c.want_first) << c.what << ": the shown number follows";
        EXPECT_EQ(screen->cards[1].right_number, c.want_second) << c.what;
        // Checks the modifier, not the value: at 99 a raise shows nowhere else.
        EXPECT_EQ(other.second_modifier, c.want_second_modifier) << c.what << ": side 1's marked record";
        const card_play_record& untouched = state->records[0].records[0];
        EXPECT_EQ(untouched.first_value, 11) << c.what << ": an unmarked record keeps its values";
        EXPECT_EQ(untouched.second_value, 12) << c.what;
        EXPECT_EQ(untouched.first_modifier, 0) << c.what;
        const card_play_record& past = state->records[1].records[1];
        EXPECT_EQ(past.first_value, 50) << c.what << ": a mark past the row's records changes nothing";
        EXPECT_EQ(past.second_modifier, 0) << c.what;
        // The marks set on places 6 and 7 must be gone too, so the list is empty unless place 1
        // was destroyed.
        std::vector<int32_t> want_marked;
        if (c.destroyed) want_marked.push_back(1);
        EXPECT_EQ(marked(), want_marked) << c.what << ": at the end only the destroyed records are marked";
        TearDown();
    }
}

TEST_F(CardValues, ALoweringOf60FromASecondValueOf40ReachesZeroAfter40Frames) {
    record(0, 30, 40);
    state->work.marks[0] = 1;
    start(101);
    std::vector<int32_t> seen;
    // One frame more than the value needs, to see that it stays at 0 and does not go below.
    for (int32_t f = 1; f <= 41; f++) {
        frame();
        if (f == 1 || f == 39 || f == 40 || f == 41) seen.push_back(state->records[0].records[0].second_value);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{39, 1, 0, 0}));
    // Reaching 0 does not cut the action short; the table above has it over in frame 61.
    EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << "the count runs on to 60 steps";
}

TEST_F(CardValues, HitEffectsHoldTheMarkedRecordsAndSoundOnlyWhenOneIsHeld) {
    // The frame counts are the same with and without a held record: the timer runs either way, and
    // the mark decides only the sprite state and the sound.
    struct {
        int32_t code;
        bool marked_record; // the mark lies on a record; otherwise past the row
        int32_t hold_sounds, short_sounds;
        uint8_t sprite_state;
        int32_t frames;
        const char* what;
    } cases[] = {
        {88, true, 1, 0, CARD_SPRITE_HOLD, 37, "88 holds the card, sound 0x9C0001, until its timer passes 36"},
        {89, true, 0, 1, CARD_SPRITE_SHORT_HOLD, 29, "89 holds it briefly, sound 0x9C0000, until 28"},
        {88, false, 0, 0, CARD_SPRITE_REST, 37, "88 without a marked record: no sound"},
        {89, false, 0, 0, CARD_SPRITE_REST, 29, "89 without a marked record: no sound"},
    };
    for (const auto& c : cases) {
        SetUp();
        record(1, 20, 20);
        // Place 6 is side 1's only record; place 8 is its third place, which is empty here.
        state->work.marks[c.marked_record ? 6 : 8] = 1;
        start(c.code);
        frame();
        EXPECT_EQ(screen->cards[6].state, c.sprite_state) << c.what;
        int32_t frames = 1 + run();
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(sounds(SOUND_HOLD), c.hold_sounds) << c.what;
        EXPECT_EQ(sounds(SOUND_SHORT_HOLD), c.short_sounds) << c.what;
        TearDown();
    }
}

TEST_F(CardValues, TheTopCardsTargetRuleMarksItsRecordsInOneFrame) {
    // The side is that of the top stack entry. Kinds 1 and 2 are tried from both sides because
    // their row depends on it; kind 6 with side 1 marks place 1, a record of side 0, so its choice
    // goes by category.
    struct {
        uint8_t side, kind;
        std::vector<int32_t> want;
        const char* what;
    } cases[] = {
        {0, 0, {}, "kind 0: none"},
        {0, 1, {0, 1}, "kind 1: the row of the top card's side"},
        {1, 1, {6, 7}, "kind 1 for side 1"},
        {0, 2, {6, 7}, "kind 2: the other row"},
        {1, 2, {0, 1}, "kind 2 for side 1"},
        {0, 3, {0, 1, 6, 7}, "kind 3: both rows"},
        {0, 4, {1, 6, 7}, "kind 4: category not 1"},
        {0, 5, {0, 1, 6, 7}, "kind 5: category not 2"},
        {1, 6, {1}, "kind 6: category 3"},
        {0, 7, {0, 1, 7}, "kind 7: category not 4"},
        {0, 8, {7}, "kind 8: category 6"},
        {0, 9, {}, "kind 9: none"},
    };
    // Places 0, 1, 6 and 7 get categories 1, 3, 4 and 6. Kind 4, for example, drops only place 0
    // and leaves 1, 6 and 7.
    record(0, 10, 10, 1);
    record(0, 10, 10, 3);
    record(1, 10, 10, 4);
    record(1, 10, 10, 6);
    for (const auto& c : cases) {
        // Every place starts marked, so the rule has to clear marks as well as set them; this also
        // lets the cases share one match. memset writes bytes, so it needs marks of one byte each.
        memset(state->work.marks, 1, CARD_RECORD_PLACES);
        stack_top(c.side, c.kind);
        start(92);
        frame();
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        EXPECT_EQ(marked(), c.want) << c.what;
    }
}

TEST_F(CardValues, TheCountUpAfterAResolvedCardEndsOrSendsTheDestroyedAway) {
    // Frames are the distance the numbers move plus two: 10 to 13 takes 3 + 2 = 5, and 2 down to 0
    // takes 2 + 2 = 4.
    struct {
        uint8_t shown_first, shown_second;
        int16_t first, second;
        int32_t frames, count_sounds;
        bool chains; // to 77, which sends the record to its owner's discard list
        const char* what;
    } cases[] = {
        {20, 30, 20, 30, 2, 0, false, "every number in place: over in the second frame"},
        {10, 30, 13, 30, 5, 3, false, "the first number counts up 3"},
        {20, 35, 20, 30, 7, 5, false, "the second number counts down 5"},
        {20, 2, 20, 0, 4, 2, true, "counted down to a second value of 0: 77 follows"},
        {20, 0, 20, 0, 2, 0, false, "a second value shown at 0 already is not sent again"},
    };
    for (const auto& c : cases) {
        SetUp();
        record(0, 1, 1);
        record(0, c.first, c.second);
        // Overrides what record() laid out, so that the shown numbers lag behind the record's
        // values.
        screen->cards[1].left_number = c.shown_first;
        screen->cards[1].right_number = c.shown_second;
        memset(state->work.marks, 1, CARD_RECORD_PLACES);
        start(93);
        int32_t frames = 0;
        while (frames < 100 && state->current_action != 77 && state->action_status == CARD_STATUS_ACTION) {
            frame();
            frames++;
            // Action 77 appears as the next action before it becomes the current one. Stopping
            // here lets the checks below see the marks and numbers before 77 works on them.
            if (state->next_action == 77) break;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(sounds(SOUND_COUNT), c.count_sounds) << c.what << ": one sound a frame in which a number moved";
        EXPECT_EQ(screen->cards[1].left_number, c.first) << c.what;
        EXPECT_EQ(screen->cards[1].right_number, c.second) << c.what;
        EXPECT_EQ(marked(), c.chains ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.what;
        if (c.chains) {
            EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << c.what;
            // Runs 77 to its end; more than 0 rules out the -1 of an action that never finished.
            EXPECT_GT(run(), 0) << c.what;
            EXPECT_EQ(state->current_action, 77) << c.what;
            // An assertion that ends the test, so the list is not read below when it is empty.
            ASSERT_EQ(state->players[0].discard_count, 1) << c.what;
            // The list holds slots: the record at side 0's place 1 was given slot 1.
            EXPECT_EQ(state->players[0].discard[0], 1) << c.what << ": the destroyed record's card";
        } else {
            EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
            EXPECT_EQ(state->players[0].discard_count, 0) << c.what;
        }
        TearDown();
    }
}

TEST_F(CardValues, EveryValueAddressResolvesWhileCardgameIsCurrent) {
    // Pairs each address with the function expected there; a function that moves needs its entry
    // changed to match.
    const overlay_function functions[] = {
        {0x8008DDC0, fn(card_field_flash_open)}, {0x8008DEAC, fn(card_wait_ticks)},
        {0x8008DEF8, fn(card_stat_change_open)}, {0x8008E08C, fn(card_stat_change_step)},
        {0x8008E398, fn(card_mark_targets_by_kind)}, {0x8009535C, fn(card_field_sync_stats)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
