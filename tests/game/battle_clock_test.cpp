// The battle clock: the animation steps each frame gives in every mode, as sequences of frames
// with a fixed frame time.
#include <gtest/gtest.h>

#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/gfx.h"

namespace { namespace QLM_UNIT {

// Each test begins and ends at power-on, because the clock's mode, remainder and step are globals
// that outlive a test.
class BattleClock : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }
};

// The steps of the frame that sets the mode, then of frames - 1 ticks, at ticks per frame.
std::vector<int32_t> steps_after(int32_t mode, int32_t ticks, size_t frames) {
    // The frame time goes in before the mode, because setting the mode already works out a step
    // from it.
    gfx_module.frame_ticks = ticks;
    std::vector<int32_t> steps;
    battle_clock_set_mode(mode);
    steps.push_back(battle_frame_step);
    while (steps.size() < frames) {
        battle_clock_tick();
        steps.push_back(battle_frame_step);
    }
    return steps;
}

// In slow mode the ticks add up and every four give a step, but a sum of exactly 4 is held back.
// At one tick a frame the sums run 1, 2, 3, 4, then 5, which gives one step and leaves 1. At nine
// ticks they run 9, 10, 11, 12, 13: steps 2, 2, 2, 2, 3.
TEST_F(BattleClock, EachModeTurnsFrameTicksIntoSteps) {
    struct {
        const char* what;
        int32_t mode, ticks;
        std::vector<int32_t> steps;
    } cases[] = {
        {"normal runs as the frame time", 0, 1, {1, 1, 1}},
        {"normal with a long frame", 0, 3, {3, 3, 3}},
        {"paused", 1, 1, {0, 0, 0}},
        {"paused with a long frame", 1, 2, {0, 0, 0}},
        {"slow, one tick a frame: the fifth frame moves, then every fourth", 2, 1, {0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"slow, two ticks a frame", 2, 2, {0, 0, 1, 0, 1, 0, 1}},
        {"slow, a long frame gives whole steps and keeps 1 to 4 ticks", 2, 9, {2, 2, 2, 2, 3}},
        {"double speed", 3, 1, {2, 2}},
        {"double speed with two ticks", 3, 2, {4, 4}},
        {"an unknown mode runs as normal", 4, 2, {2, 2}},
        {"a negative mode runs as normal", -1, 1, {1, 1}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        EXPECT_EQ(steps_after(c.mode, c.ticks, c.steps.size()), c.steps) << c.what;
        EXPECT_EQ(battle_clock_mode, c.mode) << c.what;
    }
}

TEST_F(BattleClock, SettingAModeDropsTheSlowClocksCarriedTicks) {
    gfx_module.frame_ticks = 1;
    battle_clock_set_mode(BATTLE_CLOCK_SLOW);
    // Setting the mode counted the first tick and the loop adds three, so 4 are carried with no
    // step given yet.
    for (int n = 0; n < 3; n++) battle_clock_tick();
    EXPECT_EQ(battle_clock_remainder, 4);
    battle_clock_set_mode(BATTLE_CLOCK_SLOW);
    EXPECT_EQ(battle_frame_step, 0) << "a fresh slow clock starts counting again";
    EXPECT_EQ(battle_clock_remainder, 1);
    battle_clock_set_mode(BATTLE_CLOCK_NORMAL);
    EXPECT_EQ(battle_clock_remainder, 0);
    EXPECT_EQ(battle_frame_step, 1);
}

TEST_F(BattleClock, ALoadOfTheOverlayStartsTheClockNormalAtRest) {
    // All three start away from their expected values, so a reset that misses one shows.
    battle_clock_mode = BATTLE_CLOCK_DOUBLE;
    battle_clock_remainder = 3;
    battle_frame_step = 6;
    battle_power_on();
    EXPECT_EQ(battle_clock_mode, 0);
    EXPECT_EQ(battle_clock_remainder, 0);
    EXPECT_EQ(battle_frame_step, 0);
}

}} // namespace
