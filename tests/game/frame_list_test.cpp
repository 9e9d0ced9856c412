// The stage scripts' frame-list stepper: frames shown per call for looping and one-shot lists,
// the reset, several entries passed in one call, and a looping list without time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/main/gfx.h"
#include "src/wstag/wstag_frame_list.h"

namespace { namespace QLM_UNIT {

// The frame time that the stepper gets through the replaced gfx_frame_ticks. A test sets it before
// its first step, as the value stays from one test to the next.
int32_t ticks;
int32_t fixed_ticks() { return ticks; }

// gfx_module is shared by the whole process, so the method replaced for a test is saved first and
// put back afterwards; otherwise later tests would run on the fixed frame time.
class FrameList : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx_module.gfx_frame_ticks;
        gfx_module.gfx_frame_ticks = fixed_ticks;
    }
    void TearDown() override { gfx_module.gfx_frame_ticks = saved_; }

private:
    int32_t (*saved_)();
};

// Steps a freshly reset state, so the rows do not affect each other, and collects what each call
// answers. The reset has to come first because it loads the first entry's duration.
std::vector<int32_t> steps(const frame_list_entry* list, int32_t frame_ticks, int calls, bool looping) {
    ticks = frame_ticks;
    frame_list_state s;
    frame_list_reset(&s, list);
    std::vector<int32_t> shown;
    for (int i = 0; i < calls; i++)
        shown.push_back(looping ? frame_list_step(&s, list) : frame_list_step_once(&s, list));
    return shown;
}

// At 4 units a call, remaining goes 6, 2, then -2, which moves to entry 11 with -2 + 6 = 4 left.
// The next call reaches exactly 0 and already moves on to 12 with a full 6. The entry 255 ends the
// list and is not shown when looping.
const frame_list_entry sixes[] = {{10, 6}, {11, 6}, {12, 6}, {13, 6}, {255, 0}};

TEST_F(FrameList, FramesShownPerCall) {
    // The first call takes 1 to -3, passes 41 at -2 and arrives at 42 with 8 left. It still
    // answers 41, the first entry it reached, and the second call answers 42.
    const frame_list_entry quick[] = {{40, 1}, {41, 1}, {42, 10}, {255, 0}};
    // Remaining goes 5, 1, then -3 + 5 = 2 on entry 21, then -2 + 999 = 997 on the end entry. The
    // third call is therefore the first to answer 255.
    const frame_list_entry once[] = {{20, 5}, {21, 5}, {255, 999}};
    struct {
        const char* name;
        const frame_list_entry* list;
        int32_t ticks;
        bool looping;
        std::vector<int32_t> shown;
    } cases[] = {
        {"sixes at 4: the first for one call, then one and two calls alternately, wrapping",
         sixes, 4, true, {10, 11, 12, 12, 13, 10, 10, 11, 12, 12}},
        {"a frame time above 4 counts as 4", sixes, 9, true, {10, 11, 12, 12, 13, 10, 10, 11, 12, 12}},
        {"a frame time of 2 shows the first entry two calls and the others three", sixes, 2, true,
         {10, 10, 11, 11, 11, 12, 12, 12, 13}},
        {"passing two entries in one call shows the first of them, the next from the next call",
         quick, 4, true, {41, 42, 40, 41}},
        {"a one-shot list answers 255 from the call that reaches its end", once, 4, false, {20, 21, 255, 255, 255}},
    };
    // The number of expected values also sets the number of calls, so lengthening a row's list
    // makes it step further.
    for (const auto& c : cases) EXPECT_EQ(steps(c.list, c.ticks, (int)c.shown.size(), c.looping), c.shown) << c.name;
}

TEST_F(FrameList, AFinishedOneShotListStaysAtItsEnd) {
    const frame_list_entry once[] = {{20, 5}, {21, 5}, {255, 999}};
    ticks = 4;
    frame_list_state s;
    frame_list_reset(&s, once);
    frame_list_step_once(&s, once);
    // These two calls show 20 and 21; the first call in the loop is the one that reaches the end.
    frame_list_step_once(&s, once);
    // 999 units at 4 a call last 250 calls; later calls keep the end too.
    for (int i = 0; i < 600; i++) {
        ASSERT_EQ(frame_list_step_once(&s, once), 255) << "call " << i;
        // Index 2 is the last entry of the array, so moving on when its 999 units run out would
        // read past the list.
        ASSERT_EQ(s.index, 2) << "call " << i;
    }
}

TEST_F(FrameList, AResetStartsAtEntryZeroWithItsDuration) {
    // Both fields start with values that no reset of these lists gives, so a field left untouched
    // shows up.
    frame_list_state s = {3, -17};
    frame_list_reset(&s, sixes);
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.remaining, 6);
    const frame_list_entry long_first[] = {{5, 60}, {6, 6}, {255, 0}};
    frame_list_reset(&s, long_first);
    EXPECT_EQ(s.remaining, 60);
}

TEST_F(FrameList, ALoopingListWithoutTimeStopsAfterOnePassAndIsLoggedOnce) {
    const frame_list_entry timeless[] = {{30, 0}, {31, 0}, {32, 0}, {255, 0}};
    ticks = 4;
    frame_list_state s;
    frame_list_reset(&s, timeless);
    testing::internal::CaptureStderr();
    int32_t first = frame_list_step(&s, timeless);
    int32_t second = frame_list_step(&s, timeless);
    std::string err = testing::internal::GetCapturedStderr();
    // The step passes 31 and 32 and comes back to entry 0, where it stops because no entry brought
    // remaining above 0. The answer is still the first entry reached, so the second call repeats
    // it.
    EXPECT_EQ(first, 31) << "the entry the first step reached";
    EXPECT_EQ(second, 31);
    EXPECT_EQ(s.index, 0);
    size_t at = err.find("has no duration: stepped one pass");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("has no duration", at + 1), std::string::npos) << "logged once\n" << err;
}

// Two lists without time at addresses of their own, stepped in turn.
const frame_list_entry timeless_a[] = {{50, 0}, {51, 0}, {255, 0}};
const frame_list_entry timeless_b[] = {{60, 0}, {61, 0}, {62, 0}, {255, 0}};

// The address is part of the searched text, so lines about another list do not count. The search
// resumes one character after each match, and the loop ends when find returns npos.
size_t lines_naming(const std::string& err, const frame_list_entry* list) {
    char name[64];
    snprintf(name, sizeof name, "frame list at %p has no duration", (const void*)list);
    size_t n = 0;
    for (size_t at = err.find(name); at != std::string::npos; at = err.find(name, at + 1)) n++;
    return n;
}

TEST_F(FrameList, TwoListsWithoutTimeSteppedInTurnAreLoggedOnceEach) {
    ticks = 4;
    frame_list_state a, b;
    frame_list_reset(&a, timeless_a);
    frame_list_reset(&b, timeless_b);
    testing::internal::CaptureStderr();
    // Taking turns matters here: a stepper that remembered only the last list it logged would log
    // again on every call.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(frame_list_step(&a, timeless_a), 51) << "call " << i;
        EXPECT_EQ(frame_list_step(&b, timeless_b), 61) << "call " << i;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_naming(err, timeless_a), 1u) << err;
    EXPECT_EQ(lines_naming(err, timeless_b), 1u) << err;
}

TEST_F(FrameList, AListWithoutTimeOwesNothingAcrossManyCalls) {
    // 10,000 calls at 4 units would take remaining past -32,768 if each call kept its deficit.
    static const frame_list_entry timeless[] = {{70, 0}, {71, 0}, {255, 0}};
    ticks = 4;
    frame_list_state s;
    frame_list_reset(&s, timeless);
    testing::internal::CaptureStderr();
    int calls = 0;
    while (calls < 10000 && frame_list_step(&s, timeless) == 71 && s.index == 0 && s.remaining == 0) calls++;
    // Reading the capture also ends it, which has to happen before the test returns; the text
    // itself is not needed.
    testing::internal::GetCapturedStderr();
    // The loop stops at the first call that answers anything but 71 or leaves index or remaining
    // other than 0, so the count tells how far the rule held.
    EXPECT_EQ(calls, 10000) << "index " << s.index << ", remaining " << s.remaining;
}

}} // namespace
