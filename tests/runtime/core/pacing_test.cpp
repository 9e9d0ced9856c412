// A window run's pacing: the deadlines each frame sleeps until, given the monotonic time the
// frame ends at. They follow one schedule from its base without drift, a late frame sleeps
// less, and a run too far behind starts anew instead of racing.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/clock.h"

namespace { namespace QLM_UNIT {

constexpr int64_t ms = 1000000;
constexpr int64_t base = 5000 * ms; // any monotonic time

struct frame {
    int64_t pace;
    int64_t ends_at;  // the monotonic time the frame ends at
    int64_t deadline; // what it sleeps until, -1 for no sleep
    bool rebase = false; // the pace changed or a pause ended before this frame
};

TEST(Pacing, FramesSleepUntilTheirDeadlineOnOneSchedule) {
    struct {
        const char* shows;
        std::vector<frame> frames;
    } cases[] = {
        {"50 Hz: every 20 ms from the first frame's end",
         {{50, base, base + 20 * ms}, {50, base + 20 * ms, base + 40 * ms}, {50, base + 40 * ms, base + 60 * ms}}},
        {"a late frame sleeps less: the next deadline does not move",
         {{50, base, base + 20 * ms}, {50, base + 35 * ms, base + 40 * ms}, {50, base + 41 * ms, base + 60 * ms}}},
        {"frames that end early still wait for their own deadline",
         {{50, base, base + 20 * ms}, {50, base + 1 * ms, base + 40 * ms}}},
        {"exactly 100 ms behind keeps the schedule",
         {{50, base, base + 20 * ms}, {50, base + 140 * ms, base + 40 * ms}}},
        {"more than 100 ms behind: no sleep, and the next frame starts a new schedule",
         {{50, base, base + 20 * ms},
          {50, base + 140 * ms + 1, -1},
          {50, base + 150 * ms, base + 170 * ms},
          {50, base + 170 * ms, base + 190 * ms}}},
        {"unthrottled: never a sleep", {{0, base, -1}, {0, base + 1, -1}}},
        {"a new pace starts from the frame after the change",
         {{50, base, base + 20 * ms}, {100, base + 20 * ms, base + 30 * ms, true}, {100, base + 30 * ms, base + 40 * ms}}},
        {"after a pause the schedule starts again at the frame's end",
         {{50, base, base + 20 * ms}, {50, base + 9000 * ms, base + 9020 * ms, true}}},
    };
    for (const auto& c : cases) {
        pace_schedule s{};
        for (size_t i = 0; i < c.frames.size(); i++) {
            const frame& f = c.frames[i];
            if (f.rebase) s.count = 0;
            EXPECT_EQ(pace_deadline(&s, f.pace, f.ends_at), f.deadline) << c.shows << ": frame " << i;
        }
    }
}

// 60 Hz is not a whole number of nanoseconds a frame: the deadlines round down but never drift.
TEST(Pacing, SixtyHertzLandsOnTheSecondAfterSixtyFrames) {
    pace_schedule s{};
    int64_t deadline = 0;
    for (int i = 0; i < 60; i++) {
        deadline = pace_deadline(&s, 60, i == 0 ? base : deadline);
        if (i == 0) {
            EXPECT_EQ(deadline, base + 16666666);
        }
    }
    EXPECT_EQ(deadline, base + 1000 * ms);
}

// A very long run at a high pace: the deadline stays exact where count x 1 s would overflow.
TEST(Pacing, ALongRunsDeadlineDoesNotOverflow) {
    constexpr int64_t seconds = 93000000; // three years at 100,000 frames a second
    pace_schedule s{base, seconds * 100000}; // past INT64_MAX / 1 s frames
    EXPECT_EQ(pace_deadline(&s, 100000, base + seconds * 1000 * ms), base + seconds * 1000 * ms + 10000);
}

}} // namespace
