// The frame-list forms besides the family's: byte durations, loop-to lists, motion lists with
// their hold form, byte pairs that jump and take one step a call, and the lists whose walk never
// gains time.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "src/main/gfx.h"
#include "src/wstag/wstag_list_forms.h"

namespace { namespace QLM_UNIT {

// Walks small hand-written frame lists through the steppers of wstag_list_forms.h and compares the
// frames shown call by call. A reset puts a frame_list_state on entry 0 with that entry's duration
// as remaining. Each step spends the frame's time units and moves on once remaining is used up, so
// the first expected frame is the one after a step, not entry 0 at rest. All steppers take their
// time from ticks, through fixed_ticks in gfx_module.gfx_frame_ticks, so a test sets the pace
// before it steps. The last two tests also count log lines on stderr.
int32_t ticks;
int32_t fixed_ticks() { return ticks; }

class ListForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The old function has to be kept before the next line replaces it, since gfx_module is
        // global and TearDown puts it back for the tests of other files.
        saved_ = gfx_module.gfx_frame_ticks;
        gfx_module.gfx_frame_ticks = fixed_ticks;
        // ticks outlives a test, and some tests leave it at 2, 4 or 10, so each one starts again
        // from one unit a call.
        ticks = 1;
    }
    void TearDown() override { gfx_module.gfx_frame_ticks = saved_; }

private:
    int32_t (*saved_)();
};

// Calls step n times and keeps what each call returned, in order. The step is passed by value, so
// the list state has to be captured by reference for the walk to go on from call to call.
template <class Step> std::vector<int32_t> calls(int n, Step step) {
    std::vector<int32_t> shown;
    for (int i = 0; i < n; i++) shown.push_back(step());
    return shown;
}

TEST_F(ListForms, AByteDurationListReadsOnlyTheLowByte) {
    // 0x0102 lasts 2, not 258; 0x0300 lasts nothing, so the call that reaches 11 goes on to 12.
    const frame_list_entry list[] = {{10, 0x0102}, {11, 0x0300}, {12, 0x0201}, {FRAME_LIST_END, 0}};
    // With looping off the walk stays on the end entry: 20 is used up by the first call, 21 shows
    // for two, then 255 shows while the end's low byte, 0xE7 or 231 units, runs down.
    const frame_list_entry once[] = {{20, 0x0101}, {21, 0x0102}, {FRAME_LIST_END, 0x03E7}};
    struct {
        const char* shows;
        const frame_list_entry* list;
        bool looping;
        std::vector<int32_t> frames;
    } cases[] = {
        {"looping: 10 for two calls, 11 for one, then 10 again", list, true, {10, 11, 10, 10, 11, 10}},
        {"one-shot: 255 at the end and while the end's low byte lasts", once, false, {21, 21, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        frame_list_state s;
        frame_list_reset_bytes(&s, c.list);
        // The reset has to mask the duration too, not just the step: 0x0102 must give 2 here, or
        // the first entry alone would last 258 units.
        EXPECT_EQ(s.remaining, (int16_t)(c.list[0].duration & 0xFF)) << c.shows;
        EXPECT_EQ(calls((int)c.frames.size(), [&] { return frame_list_step_bytes(&s, c.list, c.looping); }), c.frames)
            << c.shows;
    }
}

// In the first case 30 has 2 units: call 1 leaves 1, and call 2 uses it up and shows 31. Calls 3
// and 4 show 32, and call 5 meets the end, goes to index 1 and shows 31 again.
TEST_F(ListForms, ALoopToListGoesOnAtItsLoopIndex) {
    struct {
        const char* shows;
        std::vector<frame_list_loop_entry> list;
        std::vector<int32_t> frames;
    } cases[] = {
        {"the end names index 1: entry 0 never shows again",
         {{30, 2, 0}, {31, 1, 0}, {32, 2, 0}, {FRAME_LIST_END, 0, 1}},
         {30, 31, 32, 32, 31, 32, 32, 31, 32}},
        {"the end names index 0: the whole list again",
         {{40, 1, 0}, {41, 1, 0}, {FRAME_LIST_END, 0, 0}},
         {41, 40, 41, 40}},
        {"the end names the last entry: it stays",
         {{50, 1, 0}, {51, 3, 0}, {FRAME_LIST_END, 0, 1}},
         {51, 51, 51, 51, 51, 51}},
    };
    for (const auto& c : cases) {
        frame_list_state s;
        frame_list_reset_loop_to(&s, c.list.data());
        EXPECT_EQ(calls((int)c.frames.size(), [&] { return frame_list_step_loop_to(&s, c.list.data()); }), c.frames)
            << c.shows;
    }
}

TEST_F(ListForms, AMotionListLoopsOrHoldsItsLastEntry) {
    const frame_list_motion_entry list[] = {{60, 1, 0x100}, {61, 2, -0x80}, {FRAME_LIST_END, 0, 0}};
    struct {
        const char* shows;
        // Says what happens at the end entry: false goes back to index 0, true stays on the entry
        // before the end.
        bool hold;
        std::vector<int32_t> frames;
        std::vector<int32_t> indices;
    } cases[] = {
        {"looping", false, {61, 61, 60, 61, 61, 60}, {1, 1, 0, 1, 1, 0}},
        {"hold: the last real entry again, its duration added again", true, {61, 61, 61, 61, 61, 61}, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        frame_list_state s;
        frame_list_reset_motion(&s, list);
        std::vector<int32_t> frames, indices, remaining;
        for (size_t i = 0; i < c.frames.size(); i++) {
            frames.push_back(frame_list_step_motion(&s, list, c.hold));
            indices.push_back(s.index);
            // The frame and index of a held entry never change, so only remaining can show that
            // its duration is added again: call 1 enters 61 with 2, call 2 leaves 1, and call 3
            // reaches 0 and gets 2 more.
            remaining.push_back(s.remaining);
        }
        EXPECT_EQ(frames, c.frames) << c.shows;
        EXPECT_EQ(indices, c.indices) << c.shows;
        if (c.hold) {
            EXPECT_EQ(remaining, (std::vector<int32_t>{2, 1, 2, 1, 2, 1})) << "two units per pass";
        }
    }
    // The velocity step belongs to the entry the stepper is on.
    frame_list_state s;
    // The stepper returns only the frame, so a caller finds the velocity through s.index. Entry 0
    // has a single unit, which the one step below spends, so the index moves to 1.
    frame_list_reset_motion(&s, list);
    EXPECT_EQ(list[s.index].velocity, 0x100);
    frame_list_step_motion(&s, list, true);
    EXPECT_EQ(list[s.index].velocity, -0x80);
}

TEST_F(ListForms, BytePairsJumpAndCountUncappedTime) {
    // 70 for 3, 71 for 2, then back to index 1.
    const frame_list_pair list[] = {{70, 3}, {71, 2}, {72, 5}, {1, 0}};
    // The ten-unit case tells the uncapped count from a cap of 4. On the third call 72 has 5 units
    // left: 5 - 4 would leave 1 and keep 72, while 5 - 10 is used up and jumps to 71. The overrun
    // is dropped, so remaining is the new pair's full duration: 2, 5, 2.
    struct {
        const char* shows;
        int32_t ticks;
        std::vector<int32_t> frames;
        std::vector<int32_t> remaining; // empty: not checked
    } cases[] = {
        {"one unit a call: the jump to index 1 leaves 70 behind", 1, {70, 70, 71, 71, 72, 72, 72, 72, 72, 71, 71, 72}, {}},
        {"ten units a call are counted whole, not capped at 4, yet a call takes one step with its whole duration", 10,
         {71, 72, 71}, {2, 5, 2}},
    };
    for (const auto& c : cases) {
        ticks = c.ticks;
        frame_list_state s;
        frame_list_reset_pairs(&s, list);
        std::vector<int32_t> frames, remaining;
        for (size_t i = 0; i < c.frames.size(); i++) {
            // A pair list has no end marker, so the stepper needs the number of pairs to know
            // where it stops. A pair with duration 0 is a jump, and its first byte is the target
            // index.
            frames.push_back(frame_list_step_pairs(&s, list, (int32_t)std::size(list)));
            remaining.push_back(s.remaining);
        }
        EXPECT_EQ(frames, c.frames) << c.shows;
        if (!c.remaining.empty()) {
            EXPECT_EQ(remaining, c.remaining) << c.shows;
        }
    }
    // Two units a call on pairs of one unit each: every pair shows for its call, none is skipped.
    const frame_list_pair short_pairs[] = {{70, 1}, {71, 1}, {72, 1}, {0, 0}};
    // If the unit too many were carried over, the first call would pass 71 and show 72 at once.
    // The third step lands on the jump, which leads to index 0 within the same call.
    ticks = 2;
    frame_list_state s;
    frame_list_reset_pairs(&s, short_pairs);
    EXPECT_EQ(calls(5, [&] { return frame_list_step_pairs(&s, short_pairs, (int32_t)std::size(short_pairs)); }),
              (std::vector<int32_t>{71, 72, 70, 71, 72}));
}

// Counts the places where the text occurs, not lines, by searching again one character after each
// find. One log message holds the text once, so the count is the number of messages.
size_t lines(const std::string& err, const std::string& what) {
    size_t n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) n++;
    return n;
}

TEST_F(ListForms, AWalkThatGainsNoTimeStopsAfterAPassAndIsLoggedOnce) {
    // The lists are static so that the step and reset lambdas can name them without capturing
    // them.
    static const frame_list_entry bytes[] = {{80, 0x0100}, {81, 0x0200}, {FRAME_LIST_END, 0}};
    // Entry 0 has time, so the walk starts normally and first gets stuck inside the loop: the end
    // names index 1, and 83 and 84 last 0 units each.
    static const frame_list_loop_entry loop_to[] = {{82, 1, 0}, {83, 0, 0}, {84, 0, 0}, {FRAME_LIST_END, 0, 1}};
    static const frame_list_motion_entry motion[] = {{85, 1, 0}, {86, 0, 0}, {FRAME_LIST_END, 0, 0}};
    struct {
        const char* shows;
        const void* list;
        std::function<int32_t(frame_list_state*)> step;
        std::function<void(frame_list_state*)> reset;
    } cases[] = {
        {"byte durations whose low bytes are 0", bytes, [](frame_list_state* s) { return frame_list_step_bytes(s, bytes, true); },
         [](frame_list_state* s) { frame_list_reset_bytes(s, bytes); }},
        {"a loop-to list looping over entries of no time", loop_to,
         [](frame_list_state* s) { return frame_list_step_loop_to(s, loop_to); },
         [](frame_list_state* s) { frame_list_reset_loop_to(s, loop_to); }},
        {"a motion list holding an entry of no time", motion,
         [](frame_list_state* s) { return frame_list_step_motion(s, motion, true); },
         [](frame_list_state* s) { frame_list_reset_motion(s, motion); }},
    };
    for (const auto& c : cases) {
        // More than one unit a call leaves time owed that no entry can pay back. A stepper that
        // looped until remaining was positive would never return from these lists.
        ticks = 4;
        frame_list_state s;
        c.reset(&s);
        testing::internal::CaptureStderr();
        // Fifty calls meet the same dead end each time, so a message written on each call would
        // give a count far above 1.
        for (int i = 0; i < 50; i++) c.step(&s);
        std::string err = testing::internal::GetCapturedStderr();
        // The message is told apart by the list's address, printed with %p here so that its text
        // matches what the stepper logs for that list.
        char name[64];
        snprintf(name, sizeof name, "frame list at %p has no duration", c.list);
        EXPECT_EQ(lines(err, name), 1u) << c.shows << "\n" << err;
        EXPECT_EQ(s.remaining, 0) << c.shows << ": nothing is owed to the next call";
    }
}

TEST_F(ListForms, AListThatNamesAnEntryOutsideItselfStopsAndIsLoggedOnce) {
    static const frame_list_loop_entry loop_to_itself[] = {{30, 1, 0}, {31, 1, 0}, {FRAME_LIST_END, 0, 2}};
    static const frame_list_loop_entry loop_to_past[] = {{32, 1, 0}, {FRAME_LIST_END, 0, 7}};
    static const frame_list_pair steps_past[] = {{70, 1}, {71, 1}};
    static const frame_list_pair jumps_past[] = {{72, 1}, {73, 1}, {40, 0}};
    // Byte pairs take one step a call, so a list of jumps cannot hold a call: it runs off its end.
    static const frame_list_pair jumps[] = {{87, 1}, {2, 0}, {1, 0}};
    // Here the reset itself leaves no time: the first call steps from index 0 to 1, which is past
    // the only pair, so the walk stays on 0.
    static const frame_list_pair no_time[] = {{0, 0}};
    struct {
        const char* shows;
        const void* list;
        std::function<int32_t(frame_list_state*)> step;
        std::function<void(frame_list_state*)> reset;
        // named is the entry the list asks for, as the log gives it; index is where the walk
        // stays. For loop_to_itself these are 2, the end's own index, and 1, the last entry with a
        // frame.
        int32_t named, index;
        std::vector<int32_t> frames; // empty: not checked
    } cases[] = {
        {"a loop-to end naming itself", loop_to_itself,
         [](frame_list_state* s) { return frame_list_step_loop_to(s, loop_to_itself); },
         [](frame_list_state* s) { frame_list_reset_loop_to(s, loop_to_itself); }, 2, 1, {31, 31, 31, 31, 31}},
        {"a loop-to end naming an entry past it", loop_to_past,
         [](frame_list_state* s) { return frame_list_step_loop_to(s, loop_to_past); },
         [](frame_list_state* s) { frame_list_reset_loop_to(s, loop_to_past); }, 7, 0, {32, 32, 32, 32, 32}},
        {"byte pairs stepping past their last entry", steps_past,
         [](frame_list_state* s) { return frame_list_step_pairs(s, steps_past, 2); },
         [](frame_list_state* s) { frame_list_reset_pairs(s, steps_past); }, 2, 1, {71, 71, 71, 71, 71}},
        {"byte pairs jumping past their entries", jumps_past,
         [](frame_list_state* s) { return frame_list_step_pairs(s, jumps_past, 3); },
         [](frame_list_state* s) { frame_list_reset_pairs(s, jumps_past); }, 40, 1, {73, 73, 73, 73, 73}},
        {"byte pairs that only jump, once the jump's target has no time left", jumps,
         [](frame_list_state* s) { return frame_list_step_pairs(s, jumps, (int32_t)std::size(jumps)); },
         [](frame_list_state* s) { frame_list_reset_pairs(s, jumps); }, 3, 2, {1, 1, 1, 1, 1}},
        {"a byte pair of no time alone in its list", no_time,
         [](frame_list_state* s) { return frame_list_step_pairs(s, no_time, (int32_t)std::size(no_time)); },
         [](frame_list_state* s) { frame_list_reset_pairs(s, no_time); }, 1, 0, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ticks = 1;
        frame_list_state s;
        c.reset(&s);
        testing::internal::CaptureStderr();
        std::vector<int32_t> frames;
        // The bad entry is met on the first or second call, so five calls also cover the repeats,
        // which must show the same frame and log nothing more.
        for (int i = 0; i < 5; i++) frames.push_back(c.step(&s));
        std::string err = testing::internal::GetCapturedStderr();
        char name[96];
        snprintf(name, sizeof name, "frame list at %p goes on at entry %d", c.list, (int)c.named);
        EXPECT_EQ(lines(err, name), 1u) << c.shows << "\n" << err;
        EXPECT_EQ(s.index, c.index) << c.shows << ": the walk stays where it was";
        EXPECT_EQ(s.remaining, 0) << c.shows << ": nothing is owed to the next call";
        if (!c.frames.empty()) {
            EXPECT_EQ(frames, c.frames) << c.shows;
        }
    }
}

}} // namespace
