// The fade task and the window animation record: how far a fade steps each frame under each
// fast-transitions setting, when it ends, what it draws, and how window animations open and
// close with the truncating step.
#include <gtest/gtest.h>

#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "src/main/fade.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Fades and window animations are run one step at a time and compared with rows of worked numbers.
// The fixture builds one graphics layer under LAYER_KEY, the key the fades are created with, and
// its frame function runs a task once and returns the packets it linked there. The
// fast-transitions setting is shared global state that a start call turns into a step, so a row
// sets it before starting. The window animations need no layer: they are plain records stepped by
// direct calls.
enum : int32_t { NORMAL = 0, FAST = 1, INSTANT = 2, LAYER_KEY = 0x1002 };

class Fade : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x4000);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 4, LAYER_KEY);
        patches.fast_transitions_speed = NORMAL;
    }
    // The setting is global to the process, so it is put back here for whatever test runs next.
    void TearDown() override {
        patches.fast_transitions_speed = NORMAL;
        field_power_on();
    }

    // One frame of the task; the packets it linked at its entry.
    std::vector<std::vector<uint32_t>> frame(task_object*& fade) {
        // Without this the chain would still hold the packets of the frame before, and a task that
        // draws nothing would seem to draw.
        layer->clear_ot(layer);
        // The caller's pointer is replaced by what the run answers, which is why it is passed by
        // reference.
        fade = heap_objects.task_run(fade);
        return linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length);
    }

    gfx_layer* layer = nullptr;
};

TEST_F(Fade, StepsEndsAndClampsUnderEachSetting) {
    struct row {
        const char* name;
        int32_t setting, direction, n;
        // The level runs between 0 and 0xFF00 (65280), and the step is that span divided by the
        // frames: 65280 / 20 = 3264. Fast halves the count and rounds up, so 7 frames become 4 and
        // the step is 16320. Zero frames count as one.
        int32_t step;
        int32_t last_running_frame; // the level is final here, the state 2 a frame later
        int32_t last_running_level;
        // Seven steps of 9325 reach only 65275 (0xFEFB); the frame after them sets the level to
        // exactly 0xFF00.
        int32_t final_level;
    };
    const row rows[] = {
        {"darkening over 20 frames", NORMAL, 0, 20, 3264, 20, 0xFF00, 0xFF00},
        {"fast halves the frames", FAST, 0, 20, 6528, 10, 0xFF00, 0xFF00},
        {"instant is one step", INSTANT, 0, 20, 0xFF00, 1, 0xFF00, 0xFF00},
        {"brightening over 20 frames", NORMAL, 1, 20, -3264, 20, 0, 0},
        {"an odd count truncates the step", NORMAL, 0, 7, 9325, 7, 0xFEFB, 0xFF00},
        {"brightening fast over 7 frames", FAST, 1, 7, -16320, 4, 0, 0},
        {"no frames at all is one step", NORMAL, 0, 0, 0xFF00, 1, 0xFF00, 0xFF00},
    };
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        task_object* task = fade_new(LAYER_KEY);
        // The task object is the start of the fade's record, so both pointers name the same fade.
        auto* fade = (fade_task_record*)task;
        fade->fade_start(task, r.direction, r.n);
        EXPECT_EQ(fade->step, r.step) << r.name;
        for (int32_t f = 1; f <= r.last_running_frame; f++) {
            frame(task);
            ASSERT_EQ(task->state, FADE_RUNNING) << r.name << " frame " << f;
        }
        // The last running frame leaves the level where the steps put it, not yet clamped.
        EXPECT_EQ(fade->level, r.last_running_level) << r.name;
        frame(task);
        EXPECT_EQ(task->state, FADE_DONE) << r.name;
        EXPECT_EQ(fade->level, r.final_level) << r.name;
        // One more frame after the end shows that a finished fade no longer steps.
        frame(task);
        EXPECT_EQ(fade->level, r.final_level) << r.name << ": stays";
        task_destroy(task);
    }
}

TEST_F(Fade, DrawsAGreyQuadThatSubtractsOverTheScreen) {
    struct row {
        const char* name;
        int32_t direction, n, frames;
        // The grey is the level's high byte. A darkening over 4 frames steps by 16320, so after 2
        // frames the level is 32640 (0x7F80) and the grey 0x7F.
        uint32_t grey;
    };
    const row rows[] = {
        {"half way into a darkening", 0, 4, 2, 0x7F},
        {"a finished darkening keeps the screen black", 0, 2, 5, 0xFF},
        {"a finished brightening keeps drawing an invisible quad", 1, 2, 5, 0x00},
    };
    for (const row& r : rows) {
        task_object* task = fade_new(LAYER_KEY);
        // A fade that was not started draws nothing.
        EXPECT_TRUE(frame(task).empty()) << r.name;
        fade_start(task, r.direction, r.n);
        std::vector<std::vector<uint32_t>> seen;
        for (int32_t f = 0; f < r.frames; f++) seen = frame(task);
        // The first packet sets the draw mode, whose blend bits (5 and 6) hold 2: background minus
        // colour. The second is a half-transparent quad with the grey in its three colour bytes
        // and corners as y << 16 | x, so it spans 320 by 256 and covers the 240 lines.
        const std::vector<std::vector<uint32_t>> expected = {
            {0xE1000245},
            {0x2A000000 | r.grey * 0x010101, 0x00000000, 0x00000140, 0x01000000, 0x01000140},
        };
        EXPECT_EQ(seen, expected) << r.name;
        task_destroy(task);
    }
}

// window_anim_start keeps the record's frames whatever the fast-transitions setting;
// window_anim_start_fade_steps (the field menu's, the inn's) passes them through it.
TEST_F(Fade, WindowAnimationsOpenAndCloseWithATruncatedStep) {
    struct row {
        const char* name;
        void (*start)(void* anim, int32_t open);
        int32_t setting, open, frames;
        // An opening steps by 4096 / frames, cut to a whole number: 409 for 10. A closing steps by
        // twice that quotient, cut before doubling: fast turns 12 frames into 6, and 4096 / 6 =
        // 682 gives -1364, not -1365.
        int32_t step;
        // Truncation can cost a step: ten steps of 409 reach 4090, so the eleventh ends the
        // opening at 4096.
        int32_t steps; // the step that answers 1
        int32_t value_before_last;
    };
    const auto plain = window_anim_start;
    const auto shortened = window_anim_start_fade_steps;
    const row rows[] = {
        {"closing over 12 frames takes half of them", plain, NORMAL, 0, 12, -682, 7, 4},
        {"opening over 10 frames", plain, NORMAL, 1, 10, 409, 11, 4090},
        {"fast transitions leave a plain closing alone", plain, FAST, 0, 12, -682, 7, 4},
        {"fast transitions leave a plain opening alone", plain, FAST, 1, 10, 409, 11, 4090},
        {"instant transitions leave a plain opening alone", plain, INSTANT, 1, 10, 409, 11, 4090},
        {"a shortened opening under normal transitions", shortened, NORMAL, 1, 10, 409, 11, 4090},
        {"fast closing over 12 frames", shortened, FAST, 0, 12, -1364, 4, 4},
        {"fast opening over 10 frames", shortened, FAST, 1, 10, 819, 6, 4095},
        {"instant opening", shortened, INSTANT, 1, 10, 4096, 1, 0},
        {"instant closing", shortened, INSTANT, 0, 12, -8192, 1, 4096},
        {"an opening of no frames is one step", plain, NORMAL, 1, 0, 4096, 1, 0},
        // Past 4096 frames the step would truncate to 0: an opening never ending, a closing
        // taken for an opening.
        {"an opening over 100000 frames steps by 1", plain, NORMAL, 1, 100000, 1, 4096, 4095},
        {"a closing over 5000 frames steps by 2", plain, NORMAL, 0, 5000, -2, 2048, 2},
        {"a fast closing over 100000 frames steps by 2", shortened, FAST, 0, 100000, -2, 2048, 2},
    };
    sound_recorder_install();
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        // The value starts at 0 even for a closing, so the start call itself has to set it to
        // 4096.
        window_anim anim = {r.frames, 0, 0, 0};
        // Emptied for each row, so the check below also proves that a start plays exactly one
        // sound.
        recorded_sounds().clear();
        r.start(&anim, r.open);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{r.open ? 0x40019u : 0x4001Au}) << r.name;
        EXPECT_EQ(anim.frames, r.frames) << r.name << ": the record keeps its frames";
        EXPECT_EQ(anim.step, r.step) << r.name;
        EXPECT_EQ(anim.running, 1) << r.name;
        for (int32_t s = 1; s < r.steps; s++) ASSERT_EQ(window_anim_step(&anim), 0) << r.name << " step " << s;
        EXPECT_EQ(anim.value, r.value_before_last) << r.name;
        EXPECT_EQ(window_anim_step(&anim), 1) << r.name;
        // The last step is clamped: a closing at 4 with a step of -682 ends at 0, not below it.
        EXPECT_EQ(anim.value, r.open ? 4096 : 0) << r.name;
        EXPECT_EQ(anim.running, 0) << r.name;
    }
}

TEST_F(Fade, AWindowAnimationThatIsNotRunningAnswersOneUnchanged) {
    // The first record stopped half way: a step wrongly applied would take it from 2048 to 1366.
    // It still answers 1, the same as a finished animation.
    const window_anim cases[] = {{12, -682, 2048, 0}, {10, 409, 4096, 0}, {0, 0, 0, 0}};
    for (const window_anim& c : cases) {
        window_anim anim = c;
        EXPECT_EQ(window_anim_step(&anim), 1);
        EXPECT_EQ(anim.frames, c.frames);
        EXPECT_EQ(anim.step, c.step);
        EXPECT_EQ(anim.value, c.value);
        EXPECT_EQ(anim.running, 0);
    }
}

}} // namespace
