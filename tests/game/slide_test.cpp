// The menu overlays' slide: the values a move passes through, when it reports arrival, what an
// empty move leaves alone, how the copies' variants start a move, and that every overlay whose
// table has the slide's two slots holds the slide there.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "src/screens/slide.h"
#include "src/stcrdabm/stcrdabm_80083BFC.h"
#include "src/stcrddek/stcrddek_80088B34.h"
#include "src/stcrdshp/stcrdshp_80087BDC.h"
#include "src/stfgtrep/stfgtrep_80082F6C.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "src/stgtrain/stgtrain_80083AC0.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stplnmet/stplnmet_80083118.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "src/ststatus/ststatus_80083654.h"

namespace { namespace QLM_UNIT {

// The fast-transitions setting and the sound record are global, so both are put into a known state
// before each test, and the setting is zeroed again afterwards so that a row's value does not
// reach other tests.
class Slide : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        patches.fast_transitions_speed = 0;
    }
    void TearDown() override {
        patches.fast_transitions_speed = 0;
        field_power_on();
    }
};

// A record full of a marker pattern, so untouched fields show.
slide_record marked_record(int32_t active) {
    slide_record s;
    // Filling the record byte by byte gives each 32-bit field the value 0x5A5A5A5A, which a test
    // can recognise in a field the slide should not write.
    std::memset(&s, 0x5A, sizeof s);
    s.active = active;
    return s;
}

// The step is the distance in 1/256 units divided by the frames and truncated: 0 to 100 over 3
// gives 25600 / 3 = 8533. Three steps reach 25599, which shows as 99, and the fourth call would
// pass the target, so it sets 100 and answers 1. Halves floor: 0 to -3 over 2 steps by -384, and
// -1.5 shows as -2.
TEST_F(Slide, MovesStepByStepAndArrivesOneCallAfterTheLastStep) {
    struct row {
        const char* name;
        // The frame count is what the caller asks for; anything below 1 is stored as 1, which also
        // keeps the division for the step away from zero.
        int32_t from, to, frames;
        int32_t step;
        std::vector<int32_t> values; // after each step that answers 0
        int32_t final_value;         // after the step that answers 1
    };
    const row rows[] = {
        {"0 to 100 over 10 frames", 0, 100, 10, 2560, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 100},
        {"100 to 0 over 10 frames", 100, 0, 10, -2560, {90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 0},
        {"a truncated step overshoots, then sits on the target", 0, 100, 3, 8533, {33, 66, 99}, 100},
        {"a negative value floors", 0, -3, 2, -384, {-2, -3}, -3},
        {"no frames takes one", 0, 100, 0, 25600, {100}, 100},
        {"fewer than no frames takes one", 0, 100, -5, 25600, {100}, 100},
        {"a step of 0 upward arrives at the first call", 0, 1, 300, 0, {}, 1},
        {"a step of 0 downward arrives at the first call", 1, 0, 300, 0, {}, 0},
    };
    for (const row& r : rows) {
        slide_record s = marked_record(0);
        slide_start(&s, r.from, r.to, r.frames);
        EXPECT_EQ(s.step, r.step) << r.name;
        EXPECT_EQ(s.frames, r.frames < 1 ? 1 : r.frames) << r.name;
        EXPECT_EQ(s.value, r.from) << r.name;
        EXPECT_EQ(s.fixed_value, r.from * 256) << r.name;
        EXPECT_EQ(s.target, r.to) << r.name;
        EXPECT_EQ(s.active, 1) << r.name;
        // slide_start writes the other fields, so the marker must survive in this one.
        EXPECT_EQ(s.spare, 0x5A5A5A5A) << r.name << ": the spare word is not the slide's";
        std::vector<int32_t> seen;
        int32_t result = 0;
        // The answer is kept from inside the condition so it can be checked after the loop. The
        // longest rows need 11 calls, ten steps and the arrival; the limit of 40 ends the loop for
        // a slide that fails to arrive.
        for (int32_t call = 0; call < 40 && (result = slide_step(&s)) == 0; call++) seen.push_back(s.value);
        EXPECT_EQ(result, 1) << r.name;
        EXPECT_EQ(seen, r.values) << r.name;
        EXPECT_EQ(s.value, r.final_value) << r.name;
        EXPECT_EQ(s.active, 0) << r.name;
        EXPECT_EQ(slide_step(&s), 1) << r.name << ": an arrived slide stays arrived";
        EXPECT_EQ(s.value, r.final_value) << r.name;
    }
}

// A start whose two ends are equal returns before it writes anything, so what the next step
// answers depends on the move that was already in the record.
TEST_F(Slide, EqualStartAndTargetLeaveTheRecordAsItWas) {
    struct row {
        const char* name;
        int32_t active;
        int32_t first_step; // what slide_step answers afterwards
    };
    const row rows[] = {
        {"an idle record arrives at once", 0, 1},
        {"a moving record keeps moving", 1, 0},
    };
    for (const row& r : rows) {
        slide_record s = marked_record(r.active);
        // These values give the moving row somewhere to go: one step takes the fixed value from 0
        // to 256, far short of 1000 * 256, so it answers 0. The idle row answers 1 because active
        // is 0.
        s.step = 256;
        s.fixed_value = 0;
        s.target = 1000;
        const slide_record before = s;
        slide_start_variant(&s, 7, 7, 10, SLIDE_OPEN_SOUND);
        // Comparing all bytes also covers the fields that still hold the marker, so a stray write
        // to any of them shows.
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << r.name;
        EXPECT_TRUE(recorded_sounds().empty()) << r.name << ": no move, no sound";
        EXPECT_EQ(slide_step(&s), r.first_step) << r.name;
    }
}

// A variant changes only the frame count or adds a sound; the step then follows from the stored
// count. At setting 1, 7 frames become (7 + 1) / 2 = 4 and the step 25600 / 4 = 6400. At setting 2
// the move takes a single step of 25600.
TEST_F(Slide, TheCopiesVariantsStartAMoveTheirOwnWay) {
    struct row {
        const char* name;
        slide_variant variant;
        int32_t setting, frames;
        int32_t stored_frames, step;
        std::vector<uint32_t> sounds;
    };
    const row rows[] = {
        {"the plain slide ignores the fast-transitions setting", SLIDE_PLAIN, 1, 10, 10, 2560, {}},
        {"through the fade steps at normal speed", SLIDE_FRAMES_THROUGH_FADE_STEPS, 0, 10, 10, 2560, {}},
        {"through the fade steps at setting 1: half, rounded up", SLIDE_FRAMES_THROUGH_FADE_STEPS, 1, 7, 4, 6400, {}},
        {"through the fade steps at setting 1, an even count", SLIDE_FRAMES_THROUGH_FADE_STEPS, 1, 10, 5, 5120, {}},
        {"through the fade steps at setting 2: one step", SLIDE_FRAMES_THROUGH_FADE_STEPS, 2, 10, 1, 25600, {}},
        {"through the fade steps, no frames takes one", SLIDE_FRAMES_THROUGH_FADE_STEPS, 1, 0, 1, 25600, {}},
        {"the window-open sound at the start", SLIDE_OPEN_SOUND, 1, 10, 10, 2560, {0x40019}},
    };
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        // The record runs on between rows, so without this the sound of one row would count in the
        // next.
        recorded_sounds().clear();
        slide_record s = marked_record(0);
        slide_start_variant(&s, 0, 100, r.frames, r.variant);
        EXPECT_EQ(s.frames, r.stored_frames) << r.name;
        EXPECT_EQ(s.step, r.step) << r.name;
        EXPECT_EQ(s.active, 1) << r.name;
        EXPECT_EQ(recorded_sounds(), r.sounds) << r.name;
    }
}

// The functions are called through each overlay's own table, so a slot that holds some other
// routine shows up as wrong values and not just as a different address.
TEST_F(Slide, EveryOverlaysSlideSlotsMoveAValue) {
    using start_fn = void (*)(slide_record*, int32_t, int32_t, int32_t);
    using step_fn = int32_t (*)(slide_record*);
    struct row {
        const char* overlay;
        start_fn start;
        step_fn step;
    };
    const row rows[] = {
        {"STQLTITL", stqltitl_screen_funcs.slide_start, stqltitl_screen_funcs.slide_step},
        {"STPLNMET", stplnmet_screen_funcs.slide_start, stplnmet_screen_funcs.slide_step},
        {"STGMCARD", stgmcard_screen_funcs.slide_start, stgmcard_screen_funcs.slide_step},
        {"STITSHOP", stitshop_screen_funcs.slide_start, stitshop_screen_funcs.slide_step},
        {"STSTATUS", ststatus_screen_funcs.slide_start, ststatus_screen_funcs.slide_step},
        {"STGTRAIN", stgtrain_screen_funcs.slide_start, stgtrain_screen_funcs.slide_step},
        {"STGVXLAB", stgvxlab_screen_funcs.slide_start, stgvxlab_screen_funcs.slide_step},
        {"STFGTREP", stfgtrep_screen_funcs.slide_start, stfgtrep_screen_funcs.slide_step},
        {"STCRDABM", stcrdabm_screen_funcs.slide_start, stcrdabm_screen_funcs.slide_step},
        {"STCRDDEK", stcrddek_screen_funcs.slide_start, stcrddek_screen_funcs.slide_step},
        {"STCRDSHP", stcrdshp_screen_funcs.slide_start, stcrdshp_screen_funcs.slide_step},
    };
    for (const row& r : rows) {
        ASSERT_NE(r.start, nullptr) << r.overlay;
        ASSERT_NE(r.step, nullptr) << r.overlay;
        slide_record s = marked_record(0);
        // Four frames give a step of 25600 / 4 = 6400, or 25 whole units, so the values come out
        // even and the fifth call reports the arrival.
        r.start(&s, 0, 100, 4);
        std::vector<int32_t> seen;
        for (int32_t call = 0; call < 10 && r.step(&s) == 0; call++) seen.push_back(s.value);
        EXPECT_EQ(seen, (std::vector<int32_t>{25, 50, 75, 100})) << r.overlay;
        EXPECT_EQ(s.value, 100) << r.overlay;
        EXPECT_EQ(s.active, 0) << r.overlay;
    }
}

}} // namespace
