// The card game stage: where it returns to, the wait for its sound bank, the fades, the result
// in the saved game, and the opponent's set-up from the opponent file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace { namespace QLM_UNIT {

// Drives the card stage frame by frame through its tasks' main functions and checks what is left
// in the shared globals and in the battle record. The stage tests step a scene or a battle task
// with end_stage, load_state or pads set by hand, so no full match is played. The fade test steps
// a lone fade, and the opponent tests call the set-up directly on a served opponent file. Because
// the tests write to globals such as gamestate_data and gamestate_flags, card_power_on runs on
// both sides of each one.
class CardStage : public ::testing::Test {
protected:
    void SetUp() override { card_power_on(); }
    void TearDown() override { card_power_on(); }
};

// The result is the 32-bit word at byte 4 of the flags. memcpy reads it without relying on the
// byte array's alignment.
int32_t result_word() {
    int32_t word;
    memcpy(&word, gamestate_flags.bytes + 4, 4);
    return word;
}

// Presets the same four bytes, so that a test can start from the opposite value and see that the
// stage really wrote it.
void set_result_word(int32_t word) { memcpy(gamestate_flags.bytes + 4, &word, 4); }

// Maps 0x0701 and 0x070F must lead to 0x1500 even though return_map is filled in. Map 0x0700 must
// follow return_map.
TEST_F(CardStage, TheStageReturnsToTheStageSelectOrWhereItWasOpened) {
    struct {
        int32_t map, want;
    } cases[] = {{0x0701, 0x1500}, {0x070F, 0x1500}, {0x0700, 0x2345}};
    card_stage_files_serve();
    for (const auto& c : cases) {
        gamestate_data.current_map = c.map;
        gamestate_data.return_map = 0x2345;
        // Cleared for each case, or the 0x1500 of the case before could pass for a new result.
        gamestate_data.pending_map = 0;
        gamestate_data.scene_param = 1;
        task_object* scene = battle_run_frames(cardgame_entry(), 1);
        ASSERT_NE(scene, nullptr);
        // The scene's work begins with a pointer to the battle task. The cast relies on the task
        // being the first member of card_battle_state.
        auto* game = (card_battle_state*)((task_object**)scene->work)[0];
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->opponent_number, 1);
        // Ends the match by hand. The scene then has three frames to notice it and ask for the
        // next map.
        game->end_stage = CARD_END_OVER;
        scene = battle_run_frames(scene, 3);
        EXPECT_EQ(gamestate_data.pending_map, c.want) << std::hex << c.map;
        heap_objects.task_kill(scene);
    }
}

// While the bank loads, the battle task must stay in state 0 without children. The first frame
// after loading does the whole set-up.
TEST_F(CardStage, NothingIsSetUpWhileTheSoundBankLoads) {
    // The 42 served here is the value expected in banner_value after the set-up.
    card_stage_files_serve(42);
    auto* state = (card_battle_state*)card_game_new(1);
    sound_module.load_state = SOUND_LOAD_BODY;
    for (int32_t n = 0; n < 3; n++) state->task.main_fn(&state->task, state->task.work);
    EXPECT_EQ(state->task.state, 0);
    EXPECT_EQ(card_game_place(state, CARD_CHILD_SCREEN), nullptr);
    EXPECT_EQ(card_game_place(state, CARD_CHILD_FADE), nullptr);
    sound_module.load_state = SOUND_LOAD_IDLE;
    state->task.main_fn(&state->task, state->task.work);
    EXPECT_EQ(state->task.state, 2) << "set up, fading in";
    // The set-up leaves this at 1, the value that the result test below treats as a loss.
    EXPECT_EQ(state->player_lost, 1);
    EXPECT_EQ(state->current_command, 1);
    EXPECT_EQ(state->banner_value, 42);
    ASSERT_NE(card_game_place(state, CARD_CHILD_SCREEN), nullptr);
    auto* fade = (card_fade*)card_game_place(state, CARD_CHILD_FADE);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->frames, CARD_FADE_FRAMES);
    EXPECT_EQ(fade->colour[0], 255);
    EXPECT_EQ(fade->target[0], 0);
}

// The frame ticks of a 50 Hz and a 60 Hz display: 307 and 256 clock units a frame in 8.8.
std::vector<int32_t> frame_ticks(int32_t units, int32_t frames) {
    std::vector<int32_t> ticks;
    int32_t accumulator = 0;
    for (int32_t n = 0; n < frames; n++) {
        // The fraction is carried over. At 307 units the first five frames give 1 tick each and
        // leave 255, so the sixth reaches 562 and gives 2 ticks, leaving 50.
        accumulator += units;
        ticks.push_back(accumulator >> 8);
        accumulator &= 255;
    }
    return ticks;
}

// A fade counts ticks, not calls: 100 ticks take 84 frames at 307 units and 100 frames at 256.
TEST_F(CardStage, FadesTake100FrameTicksAt50And60Hz) {
    for (int32_t units : {GFX_VSYNC_UNITS_50HZ, GFX_VSYNC_UNITS_60HZ}) {
        card_fade* fade = card_fade_new(2);
        fade->card_fade_set_colour(fade, 255, 255, 255);
        fade->card_fade_start(fade, 0, 0, 0, CARD_FADE_FRAMES, 0);
        gfx_module.frame_ticks = 1;
        fade->task.main_fn(&fade->task, nullptr); // its first frame only starts it
        int32_t ticks = 0, last = 0;
        for (int32_t t : frame_ticks(units, 200)) {
            // Tested before the step, so that no ticks are added once the fade is done. The 200
            // frames bound the loop if it never ends.
            if (fade->card_fade_is_idle(fade)) break;
            gfx_module.frame_ticks = t;
            fade->task.main_fn(&fade->task, nullptr);
            ticks += t;
            last = t;
            // Both rates land on exactly 50 ticks, in frame 42 at 307 units. Half of 255 is then
            // cut to 127.
            if (ticks == 50) {
                EXPECT_EQ(fade->colour[1], 127) << units << ": half way";
            }
        }
        EXPECT_TRUE(fade->card_fade_is_idle(fade)) << units;
        EXPECT_GE(ticks, 100) << units;
        // Without the last frame the sum is still below 100, so the fade ended in the very frame
        // that reached its length.
        EXPECT_LT(ticks - last, 100) << units;
        EXPECT_EQ(fade->colour[0], 0) << units;
        EXPECT_EQ(fade->task.state, 1) << units << ": an idle fade stays";
    }
}

TEST_F(CardStage, TheResultGoesIntoTheSavedGame) {
    struct {
        uint8_t player_lost;
        uint8_t count_before, count_after;
        int32_t word_before, word_after;
        const char* what;
    } cases[] = {
        {0, 98, 99, 0, 1, "a win adds the reward"},
        {0, 99, 99, 0, 1, "a win at 99 keeps 99"},
        {1, 5, 5, 1, 0, "a loss clears the word"},
    };
    for (const auto& c : cases) {
        auto* state = (card_battle_state*)card_game_new(1);
        state->reward_item = 363;
        state->player_lost = c.player_lost;
        // The battle has no fade child before its set-up has run, so a single call in state 2 is
        // enough to store the result.
        state->end_stage = CARD_END_FADING;
        gamestate_data.bag[363] = c.count_before;
        // Each case starts from the opposite word, so an untouched word fails the test.
        set_result_word(c.word_before);
        state->task.set_state(&state->task, 2);
        state->task.main_fn(&state->task, state->task.work);
        EXPECT_EQ(gamestate_data.bag[363], c.count_after) << c.what;
        EXPECT_EQ(result_word(), c.word_after) << c.what;
        EXPECT_EQ(state->end_stage, CARD_END_OVER) << c.what;
    }
}

// Quitting must count as a loss: the bag keeps its 4 and the word goes from 1 to 0.
TEST_F(CardStage, QuittingFromTheBattleMenuGivesNoReward) {
    card_text_files_serve();
    card_battle_state* state = card_match_new();
    state->reward_item = 363;
    state->player_lost = 1;
    gamestate_data.bag[363] = 4;
    set_result_word(1);
    state->task.set_state(&state->task, 1);
    state->action_status = CARD_STATUS_MENU;
    // Once the title bar is open: up to the quit row, confirm, and once the question is open
    // confirm its first row.
    std::vector<uint16_t> pads(20, 0);
    pads.insert(pads.end(), {PAD_UP, 0, PAD_CIRCLE});
    pads.resize(pads.size() + 30, 0);
    pads.insert(pads.end(), {PAD_CIRCLE, 0});
    // The script fills 55 frames. The rest of the 300 leave time for the menu to close and the
    // stage to end.
    task_object* root = battle_run_frames(&state->task, 300, pads);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(state->end_stage, CARD_END_OVER);
    EXPECT_EQ(gamestate_data.bag[363], 4);
    EXPECT_EQ(result_word(), 0);
}

// An opponent whose deck entry i holds card number i + 1 of plan group i % 8, with the plan
// flag on even entries and availability i / 5.
opponent_fixture numbered_opponent(uint8_t banner, int32_t reward) {
    opponent_fixture o;
    // Bits 0x3000 are noise that the set-up must ignore. Entry 2 becomes 0xB003 and must still
    // read as card number 3 with the plan flag set.
    for (int32_t i = 0; i < 40; i++)
        o.deck[i] = {(uint16_t)((i + 1) | (i % 2 == 0 ? 0x8000 : 0) | 0x3000), (uint8_t)(i / 5), (uint8_t)(i % 8)};
    o.counters = {5, 12, 300};
    o.banner = banner;
    o.reward = reward;
    return o;
}

// Opponent 2 takes the second record, as banner 9 shows. Its reward index 4 gives item 363.
TEST_F(CardStage, TheOpponentsRecordSetsTheMatchUp) {
    battle_file_serve(CARD_OPPONENT_FILE, opponent_file_build({numbered_opponent(3, 0), numbered_opponent(9, 4)}));
    card_battle_state* state = card_match_new(2);
    card_opponent_setup(state);
    EXPECT_EQ(state->banner_value, 9);
    EXPECT_EQ(state->reward_item, 363);
    const int16_t bases[8] = {0, 400, 300, 500, 200, 600, 100, 700};
    for (int32_t i = 0; i < 40; i++) {
        // Decks are stored from 0, so card number i + 1 becomes i.
        EXPECT_EQ(state->opponent_deck[i], i) << i;
        EXPECT_EQ(state->deck_order[i].position, i) << i;
        EXPECT_EQ(state->deck_order[i].availability, i / 5) << i;
        EXPECT_EQ(state->plan[i].group, i % 8) << i;
        EXPECT_EQ(state->plan[i].plan_flag, i % 2 == 0 ? 1 : 0) << i;
        // The priority is the group's base plus the deck position, so entry 10 of group 2 gets 300
        // + 10 = 310. Group 0 gets 0 whatever its position.
        EXPECT_EQ(state->plan[i].priority, i % 8 == 0 ? 0 : bases[i % 8] + i) << i;
    }
    // Card number 300 is index 299, which the byte list keeps as its low byte.
    std::vector<uint8_t> want = {4, 11, 299 & 0xFF, 7, 8, 24, 31, 32, 0, 6, 12, 18, 27, 30, 33, 37, 38, 255};
    // The three counters come first, reduced by 1, then 14 fixed values and the end mark 255.
    EXPECT_EQ(std::vector<uint8_t>(state->counter_list, state->counter_list + want.size()), want);
}

// Numbers out of range must fall back to a usable record, reward row or card instead of being used
// as an index.
TEST_F(CardStage, BadOpponentDataIsReplacedWithWhatIsSafe) {
    opponent_fixture bad = numbered_opponent(6, 36);
    bad.deck[0].word = 0;
    bad.deck[1].word = 321;
    bad.counters = std::vector<uint16_t>(20, 2);
    battle_file_serve(CARD_OPPONENT_FILE, opponent_file_build({numbered_opponent(3, -1), bad}));
    struct {
        int32_t opponent;
        uint8_t banner;
        int32_t reward_item;
        const char* what;
    } cases[] = {
        {0, 3, 91, "opponent 0 takes record 0, whose reward index -1 takes row 0"},
        {200, 3, 91, "an opponent past the file takes record 0"},
        {2, 6, 91, "a reward index of 36 takes row 0"},
    };
    for (const auto& c : cases) {
        card_battle_state* state = card_match_new(c.opponent);
        card_opponent_setup(state);
        EXPECT_EQ(state->banner_value, c.banner) << c.what;
        EXPECT_EQ(state->reward_item, c.reward_item) << c.what;
    }
    card_battle_state* state = card_match_new(2);
    card_opponent_setup(state);
    EXPECT_EQ(state->opponent_deck[0], 0) << "card number 0 reads as card 1";
    EXPECT_EQ(state->opponent_deck[1], 0) << "card number 321 reads as card 1";
    EXPECT_EQ(state->opponent_deck[2], 2);
    // Repeated counters are neither merged nor dropped: twenty times card number 2 gives twenty
    // times 1.
    for (int32_t i = 0; i < 20; i++) EXPECT_EQ(state->counter_list[i], 1) << i;
    EXPECT_EQ(state->counter_list[20], 7) << "the fixed list follows the 20 entries";
    // 20 counters and 14 fixed values put the end mark at index 34.
    EXPECT_EQ(state->counter_list[34], 255);
}

}} // namespace
