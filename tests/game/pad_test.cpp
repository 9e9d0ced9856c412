// The pad module on the runtime's pad library, the host's pad state driving the buffers as
// the input layer and input scripts do: auto-repeat, the face buttons of each language, reads
// without fresh data, vibration timers and their library calls; and the random index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "runtime/psyq/pads.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

class Pads : public ::testing::Test {
protected:
    // The language is set after game_power_on, so nothing the restart does can replace it. With
    // language 0 CROSS and CIRCLE are reported as the host holds them, which the tests that don't
    // set a language count on.
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        psyq_pad_reset();
        records_language = 0;
        pad_state.pad_init(0, 18);
    }

    void TearDown() override {
        psyq_pad_reset();
        game_power_on();
    }

    // One frame: the host holds buttons on port 0, a vsync fills the buffers, the game reads
    // them at clock time t.
    static void read_at(int32_t t, uint16_t buttons) {
        // The order matters: port_wait brings the host's state into the buffers, so the state must
        // be set before it, and pad_read times the auto-repeat by the clock, so the clock must be
        // set before the read. The second argument, 1, says that a controller is present.
        pad_set_host_state(0, 1, buttons);
        port_wait();
        gfx_module.clock = t;
        pad_state.pad_read();
    }

    // Runs reads with the trace on; its lines go to *trace.
    template <typename F> static void traced(std::string* trace, F body) {
        // The capture works by redirecting stderr, so the trace has to be sent there. The switch
        // is put back last, because psyq_set_trace(0, ...) would otherwise leave the trace off for
        // a run that had it on.
        int before = psyq_trace_switch;
        psyq_set_trace(1, stderr);
        testing::internal::CaptureStderr();
        body();
        *trace = testing::internal::GetCapturedStderr();
        psyq_set_trace(0, stderr);
        psyq_trace_switch = before;
    }
};

// The delay counts from the last read that saw the button up, not from the first that saw it down:
// with delay 18 the first pulse is at 100 + 18 = 118, though CROSS goes down at 101. The gaps then
// shrink to 8, 6 and 6 ticks; with 16 they are 6, then 4 each time. 0x92 & 0x7F is 0x12, which is
// 18.
TEST_F(Pads, AHeldButtonPulsesAfterTheDelayThenFasterAndFaster) {
    struct {
        const char* shows;
        int32_t repeat;
        std::vector<int32_t> pulses;
    } cases[] = {
        {"delay 18: T + 18, + 26, + 32, + 38", 18, {118, 126, 132, 138}},
        {"delay 0 takes 16", 0, {116, 122, 126, 130, 134, 138}},
        {"only the low 7 bits count: 0x92 is 18", 0x92, {118, 126, 132, 138}},
    };
    for (const auto& c : cases) {
        // The clock jumps back from 140 to 100 between rows, so each row sets its delay and then
        // needs a released read to start the count anew.
        pad_state.pad_init(0, c.repeat);
        read_at(100, 0); // last seen released at T = 100
        std::vector<int32_t> pulses;
        for (int32_t t = 101; t <= 140; t++) {
            read_at(t, PAD_CROSS);
            EXPECT_EQ(pad_state.pad_held(0), PAD_CROSS) << c.shows;
            // A press is reported by the first read that sees the button down and by no later one
            // while it stays held.
            EXPECT_EQ(pad_state.pad_pressed(0), t == 101 ? PAD_CROSS : 0) << c.shows << " at " << t;
            if (pad_state.pad_repeat(0) & PAD_CROSS) pulses.push_back(t);
            EXPECT_EQ(pad_state.pad_repeat(0) & ~PAD_CROSS, 0) << c.shows;
        }
        EXPECT_EQ(pulses, c.pulses) << c.shows;
    }
}

TEST_F(Pads, AReleaseStartsTheDelayAgain) {
    read_at(100, 0);
    // The last read, at 118, is 100 + 18 and so falls on the first pulse.
    for (int32_t t = 101; t <= 118; t++) read_at(t, PAD_UP);
    EXPECT_EQ(pad_state.pad_repeat(0), PAD_UP);
    read_at(119, 0);
    EXPECT_EQ(pad_state.pad_held(0), 0);
    std::vector<int32_t> pulses;
    for (int32_t t = 120; t <= 140; t++) {
        read_at(t, PAD_UP);
        if (pad_state.pad_repeat(0)) pulses.push_back(t);
    }
    // The released read at 119 is the new start, and 119 + 18 = 137. The following pulse would
    // come 8 ticks later, at 145, after the loop has ended.
    EXPECT_EQ(pulses, (std::vector<int32_t>{137}));
}

// In languages 1 and 2 CROSS turns into CIRCLE, CIRCLE into TRIANGLE and TRIANGLE into CROSS. The
// last row needs the three to be mapped from the same original word: mapped one after another on
// the running result, CROSS would become CIRCLE and then TRIANGLE.
TEST_F(Pads, TheFaceButtonsFollowTheLanguage) {
    struct {
        const char* shows;
        int32_t language;
        uint16_t host, reported;
    } cases[] = {
        {"language 0: CROSS is CROSS", 0, PAD_CROSS, PAD_CROSS},
        {"language 0: CIRCLE is CIRCLE", 0, PAD_CIRCLE, PAD_CIRCLE},
        {"language 1: CROSS counts as CIRCLE", 1, PAD_CROSS, PAD_CIRCLE},
        {"language 1: TRIANGLE counts as CROSS", 1, PAD_TRIANGLE, PAD_CROSS},
        {"language 1: CIRCLE counts as TRIANGLE", 1, PAD_CIRCLE, PAD_TRIANGLE},
        {"language 2: SQUARE and START stay", 2, PAD_SQUARE | PAD_START, PAD_SQUARE | PAD_START},
        {"language 2: all three rotate together", 2, PAD_CROSS | PAD_CIRCLE | PAD_LEFT,
         PAD_CIRCLE | PAD_TRIANGLE | PAD_LEFT},
    };
    for (const auto& c : cases) {
        records_language = c.language;
        // Two rows in succession report CIRCLE, so without a released read between them the second
        // might not count as a new press.
        read_at(10, 0);
        read_at(11, c.host);
        EXPECT_EQ(pad_state.pad_held(0), c.reported) << c.shows;
        EXPECT_EQ(pad_state.pad_pressed(0), c.reported) << c.shows;
    }
}

TEST_F(Pads, AReadWithoutFreshDataKeepsTheLastFrame) {
    read_at(10, 0);
    read_at(11, PAD_START);
    EXPECT_EQ(pad_state.pad_pressed(0), PAD_START);
    // The host lets go of START, but without port_wait the buffer isn't filled again, so the read
    // leaves both held and pressed as they were, even though the clock has moved on.
    pad_set_host_state(0, 1, 0);
    gfx_module.clock = 12;
    pad_state.pad_read(); // no vsync since the last read
    EXPECT_EQ(pad_state.pad_pressed(0), PAD_START);
    EXPECT_EQ(pad_state.pad_held(0), PAD_START);
    // START is down again before the next vsync, so the release never reached a buffer and the
    // button counts as held since the read at 11.
    read_at(13, PAD_START);
    EXPECT_EQ(pad_state.pad_pressed(0), 0) << "held, no longer new";
    EXPECT_EQ(pad_state.controllers[0].previous, PAD_START);
}

TEST_F(Pads, AnAbsentControllerReadsNothing) {
    read_at(10, PAD_SQUARE);
    // SQUARE is still passed along with the absent controller, so the zeros below come from its
    // absence and not from an empty button word.
    pad_set_host_state(0, 0, PAD_SQUARE);
    port_wait();
    pad_state.pad_read();
    EXPECT_EQ(pad_state.pad_held(0), 0);
    EXPECT_EQ(pad_state.pad_pressed(0), 0);
    EXPECT_EQ(pad_state.pad_held(1), 0) << "port 1 has no controller";
}

TEST_F(Pads, ActionsMapToButtonBits) {
    EXPECT_EQ(pad_state.pad_action_bit(0, 14), 14) << "identity after pad_init";
    EXPECT_TRUE(pad_action(PAD_CROSS, 14));
    EXPECT_FALSE(pad_action(PAD_CIRCLE, 14));
    // After the swap action 14 looks at bit 13, which is CIRCLE, and action 13 at bit 14, which is
    // CROSS. pad_action takes no port, yet its answers follow this map.
    pad_state.pad_swap_map(0x00, 13, 14);
    EXPECT_EQ(pad_state.pad_action_bit(0, 14), 13);
    EXPECT_EQ(pad_state.pad_action_bit(0, 13), 14);
    EXPECT_TRUE(pad_action(PAD_CIRCLE, 14)) << "a button word holds an action by its mapped button";
    EXPECT_FALSE(pad_action(PAD_CROSS, 14));
    EXPECT_EQ(pad_state.pad_action_bit(1, 14), 14) << "port 1's map is its own";
    pad_state.pad_reset_map(0x00);
    EXPECT_EQ(pad_state.pad_action_bit(0, 14), 14);
}

TEST_F(Pads, VibrationTimersStartStopAndRunDown) {
    struct {
        const char* shows;
        int16_t timer;
        int32_t duration;
        int16_t after;
    } cases[] = {
        {"a stopped motor takes the duration", 0, 30, 30},
        {"a running timer of 10 keeps 10 against 30", 10, 30, 10},
        {"duration 0 stops a running timer", 10, 0, 0},
    };
    // A motor can be set only after two reads, one that sends the alignment and one that sees it
    // confirmed; until then the call returns 0 and has no effect to check.
    EXPECT_EQ(pad_state.pad_set_actuator(0x00, 0, 30, 200), 0) << "not ready before the alignment";
    read_at(1, 0); // alignment sent
    read_at(2, 0); // confirmed: ready
    // A running timer is not replaced by another duration, except that 0 ends it. The level is
    // stored in all three cases, even with duration 0.
    for (const auto& c : cases) {
        pad_state.controllers[0].motor_timers[0] = c.timer;
        EXPECT_EQ(pad_state.pad_set_actuator(0x00, 0, c.duration, 200), 1) << c.shows;
        EXPECT_EQ(pad_state.controllers[0].motor_timers[0], c.after) << c.shows;
        EXPECT_EQ(pad_state.actuator[0][0], 200) << c.shows;
    }
    // The level is still 200 from the last row, so only the timer is set here. Each read takes off
    // frame_ticks: 5, 3, 1, and then 1 - 2 stops at 0 and clears the level in that same read. At
    // timer 1 the motor still runs.
    pad_state.controllers[0].motor_timers[0] = 5;
    gfx_module.frame_ticks = 2;
    std::vector<int32_t> timers, levels;
    for (int32_t t = 3; t <= 6; t++) {
        read_at(t, 0);
        timers.push_back(pad_state.controllers[0].motor_timers[0]);
        levels.push_back(pad_state.actuator[0][0]);
    }
    EXPECT_EQ(timers, (std::vector<int32_t>{3, 1, 0, 0}));
    EXPECT_EQ(levels, (std::vector<int32_t>{200, 200, 0, 0})) << "the motor stops with its timer";
}

TEST_F(Pads, TheActuatorCallsReachThePadLibrary) {
    std::string trace;
    traced(&trace, [] {
        read_at(1, 0);
        read_at(2, 0);
        pad_state.pad_set_actuator(0x00, 1, 3, 0x80);
        // Four ticks are more than the duration of 3, so the one read that follows runs the timer
        // out and sends the stop.
        gfx_module.frame_ticks = 4;
        read_at(3, 0);
    });
    EXPECT_NE(trace.find("psyq: PadSetActAlign 0\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("psyq: PadSetAct 0 ff 80 len 2\n"), std::string::npos) << "the level set\n" << trace;
    EXPECT_NE(trace.find("psyq: PadSetAct 0 ff 00 len 2\n"), std::string::npos) << "the motor stopped\n" << trace;
    // The second search starts one character past the first match. Without a first match npos + 1
    // wraps to 0 and this check would still pass, so the check for PadSetActAlign above is needed
    // too.
    EXPECT_EQ(trace.find("PadSetActAlign", trace.find("PadSetActAlign") + 1), std::string::npos)
        << "the alignment is sent once\n" << trace;
}

TEST_F(Pads, AReplayTakesTheButtonsFromItsBufferButStart) {
    uint8_t frames[2][PAD_RECEIVE_BYTES] = {};
    const uint16_t recorded[2] = {PAD_LEFT | PAD_START, PAD_RIGHT};
    for (int f = 0; f < 2; f++) {
        // A frame holds its buttons in bytes 2 and 3, low byte first and inverted: a pressed
        // button is a 0 bit.
        frames[f][2] = (uint8_t)~recorded[f];
        frames[f][3] = (uint8_t)(~recorded[f] >> 8);
    }
    EXPECT_EQ(pad_state.pad_replay_start(0x00, &frames[0][0]), 1);
    EXPECT_EQ(pad_state.pad_replay_start(0x00, &frames[0][0]), 0) << "one replay at a time";
    EXPECT_EQ(pad_state.pad_replay_is(0x00), 1);
    EXPECT_EQ(pad_state.pad_replay_is(0x01), -1);
    EXPECT_EQ(pad_state.pad_replay_query(0x00), 0);
    // Each read takes the next frame of the recording. The live CROSS is dropped, since START
    // alone comes from the host during a replay.
    read_at(1, PAD_CROSS);
    EXPECT_EQ(pad_state.pad_held(0), PAD_LEFT) << "the recording's START is not taken";
    read_at(2, PAD_START);
    EXPECT_EQ(pad_state.pad_held(0), PAD_RIGHT | PAD_START) << "the live START is";
    // The buffer has two frames and both are used, so the replay is stopped before the third read,
    // which then reports the live buttons again.
    pad_state.pad_replay_stop();
    EXPECT_EQ(pad_state.pad_replay_is(0x00), 0);
    read_at(3, PAD_SQUARE);
    EXPECT_EQ(pad_state.pad_held(0), PAD_SQUARE);
}

TEST(PadRandom, TheIndexStepsBeforeEachNumberAndWraps) {
    overlay_snapshot();
    // The table is filled before the cases, which copy their expected numbers from it. As 1597 is
    // odd, the values differ for all i below 4,096, so a wrong index can't give the right number:
    // seed 0x1005 gives index 5, steps to 6 and draws (6 * 1597 + 11) & 0xFFF = 1401.
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = (uint16_t)((i * 1597 + 11) & 0xFFF);
    struct {
        const char* shows;
        int32_t seed, index;
        uint16_t next;
        int32_t index_after;
    } cases[] = {
        {"0x1005 keeps its low 12 bits", 0x1005, 5, pad_random_table[6], 6},
        {"4,095 wraps to 0", 4095, 4095, pad_random_table[0], 0},
        {"a negative seed", -1, 4095, pad_random_table[0], 0},
    };
    for (const auto& c : cases) {
        pad_random.pad_random_seed(c.seed);
        EXPECT_EQ(pad_random.index, c.index) << c.shows;
        EXPECT_EQ(pad_random.pad_random_next(), c.next) << c.shows;
        EXPECT_EQ(pad_random.index, c.index_after) << c.shows;
    }
    game_power_on();
}

}} // namespace
