// The frame every screen overlay follows, through a toy screen run by the screen harness as a
// stage of its own: a screen that ends itself runs its state-3 code once more; when the stage
// ends every task runs its state-3 code once (the game core's kill runs a task's state-3 code
// before its destroy kills its children); the main task's exit map is the only request; each
// visit does the display set-up once. And what the harness records of the tree's message
// windows and fades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/screen_harness.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/fade.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/task.h"
#include "src/screens/screen_scene.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

enum : int32_t {
    TOY_STAGE_MAP = 0x0900, // SHOCKTST's stage runs the toy
    TOY_AGAIN_MAP = 0x0901, // the same stage again: a new visit
    TOY_BUFFER = 0x5000,
    TOY_KEY = 0x1000,
    // What the toy's main task does once it runs.
    LEAVE = 0,       // sets its own state 3, which requests the exit map
    CHILD_ASKS = 1,  // its child requests a map: the stage ends with the whole tree alive
    ENDS_ITSELF = 2, // its screen B ends itself; the stage goes on
    SHOWS = 3,       // it keeps a message window and a fade instead of its screens
};

constexpr uint64_t TOY_ENTRY = 0x80082E98; // SHOCKTST's entry

int32_t toy_mode;
int32_t setups;
std::vector<std::string> events;

struct toy_task {
    task_object task;
    const char* name;
};

// Each toy task records its state-3 runs; the tasks keep the default methods, which the game
// core's kill looks for in a child place.
task_object* toy_new(task_main_fn main, const char* name, int32_t places) {
    auto* t = (toy_task*)task_create(main, (int32_t)sizeof(toy_task), places * (int32_t)TASK_PLACE_SIZE);
    t->name = name;
    return &t->task;
}

bool ending(task_object* task) {
    if (task->state != TASK_STATE_END) return false;
    events.push_back(std::string(((toy_task*)task)->name) + " state 3");
    return true;
}

void toy_leaf(task_object* task, void*) {
    if (ending(task)) return;
    if (task->state == 0) task->next_state(task);
}

// Screen A asks for a map on its third frame in CHILD_ASKS; its child idles.
void toy_screen_a(task_object* task, void* work) {
    if (ending(task)) return;
    if (task->state == 0) {
        ((task_object**)work)[0] = toy_new(toy_leaf, "A's child", 0);
        task->next_state(task);
        return;
    }
    if (++task->counter == 3 && toy_mode == CHILD_ASKS) gamestate_data.funcs.gamestate_set_pending_map(0x0E00, 7);
}

// Screen B ends itself on its third frame in ENDS_ITSELF.
void toy_screen_b(task_object* task, void*) {
    if (ending(task)) return;
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    if (++task->counter == 3 && toy_mode == ENDS_ITSELF) task->set_state(task, TASK_STATE_END);
}

// A text table of one entry, in the tiny font's glyphs 4 to 6.
const uint8_t toy_texts[] = {1, 0, 0, 0, 8, 0, 0, 0, 4, 5, 6, 0};

// SHOWS: the window's number and palette row and the fade's starts change on set frames.
void toy_shows(task_object* task, void* work) {
    auto* window = (message_window*)((task_object**)work)[0];
    task_object* fade = ((task_object**)work)[1];
    switch (task->counter) {
    case 3: window->message_set_number(window, 1, 4); break;
    case 5: window->message_set_palette_row(window, 5); break;
    case 7: window->message_set_number(window, 1, 4); break; // no change
    case 9: fade_start(fade, 1, 15); break;                  // the other way
    case 11: fade_start(fade, 1, 15); break;                 // anew while it runs
    case 30: fade_start(fade, 1, 15); break;                 // anew once it has ended
    default: break;
    }
}

void toy_main(task_object* task, void* work) {
    if (task->state == TASK_STATE_END) {
        ending(task);
        if (toy_mode == LEAVE) gamestate_data.funcs.gamestate_set_pending_map(TOY_AGAIN_MAP, 0);
        return;
    }
    if (task->state == 0 && toy_mode == SHOWS) {
        message_window* window = message_open(TOY_KEY, 1, 10, 20);
        window->message_set_entry(window, toy_texts, 0);
        window->message_set_number(window, 1, 3);
        window->message_set_palette_row(window, 2);
        ((task_object**)work)[0] = &window->task;
        ((task_object**)work)[1] = fade_new(TOY_KEY);
        fade_start(((task_object**)work)[1], 0, 30);
        task->next_state(task);
        return;
    }
    if (task->state == 0) {
        ((task_object**)work)[0] = toy_new(toy_screen_a, "A", 1);
        ((task_object**)work)[1] = toy_new(toy_screen_b, "B", 0);
        task->next_state(task);
        return;
    }
    ++task->counter;
    if (toy_mode == SHOWS) toy_shows(task, work);
    if (task->counter == 5 && toy_mode == LEAVE) task->set_state(task, TASK_STATE_END);
}

const screen_layer_spec toy_layers[] = {{3, TOY_KEY}, {1, TOY_KEY + 1}};
const screen_display_spec toy_display = {TOY_BUFFER, toy_layers, 2, 31, 31, 31};

void toy_scene(task_object* task, void* work) {
    if (ending(task)) return;
    if (task->state != 0) return;
    setups++;
    screen_display_setup(toy_display);
    ((task_object**)work)[0] = toy_new(toy_main, "main", 2);
    task->next_state(task);
}

task_object* toy_entry() { return toy_new(toy_scene, "scene", 1); }

const host_fn toy_functions[] = {{TOY_ENTRY, (void (*)())toy_entry}, {0, nullptr}};

class ScreenFrame : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        setups = 0;
    }
    // Frames until the events hold text or limit frames have run.
    static bool run_until(screen_harness& h, const std::string& text, int32_t limit = 30) {
        for (int32_t n = 0; n < limit; n++) {
            for (const std::string& e : events)
                if (e == text) return true;
            h.frame();
        }
        return false;
    }
};

TEST_F(ScreenFrame, AScreenThatEndsItselfRunsItsStateThreeCodeOnceMore) {
    toy_mode = ENDS_ITSELF;
    screen_harness h(TOY_STAGE_MAP);
    overlay_rows rows("SHOCKTST", toy_functions);
    ASSERT_TRUE(run_until(h, "B state 3"));
    EXPECT_EQ(events, (std::vector<std::string>{"B state 3"}));
    task_object* main = screen_place(h.scene(), 0);
    EXPECT_EQ(screen_place(main, 1), nullptr) << "the parent sees the place become null";
    EXPECT_NE(screen_place(main, 0), nullptr);
    h.frames(10);
    EXPECT_EQ(events.size(), 1u) << "nothing else ended";
    EXPECT_TRUE(screen_maps(h.records).empty());
}

TEST_F(ScreenFrame, WhenTheStageEndsEveryTaskRunsItsStateThreeCodeOnce) {
    toy_mode = CHILD_ASKS;
    screen_harness h(TOY_STAGE_MAP);
    overlay_rows rows("SHOCKTST", toy_functions);
    ASSERT_TRUE(run_until(h, "scene state 3"));
    EXPECT_EQ(h.root(), nullptr) << "the root ended with its stage";
    const std::vector<std::string> expected = {"scene state 3", "main state 3", "A state 3", "A's child state 3",
                                               "B state 3"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(screen_maps(h.records), (std::vector<screen_map_request>{{0x0E00, 7}}));
}

TEST_F(ScreenFrame, TheMainTasksExitMapIsTheOnlyRequestAndANewVisitSetsTheDisplayUpAgain) {
    toy_mode = LEAVE;
    screen_harness h(TOY_STAGE_MAP);
    overlay_rows rows("SHOCKTST", toy_functions);
    ASSERT_TRUE(run_until(h, "main state 3"));
    EXPECT_EQ(setups, 1);
    // The root ends two frames after the request; the new visit starts on the pass after that.
    h.frames(4);
    EXPECT_EQ(screen_maps(h.records), (std::vector<screen_map_request>{{TOY_AGAIN_MAP, 0}}));
    EXPECT_EQ(gamestate_data.funcs.gamestate_current_map(), TOY_AGAIN_MAP);
    EXPECT_EQ(setups, 2) << "a new visit to the same stage repeats the set-up once";
    h.frames(3);
    EXPECT_EQ(setups, 2) << "the scene's later states do nothing";
    const std::vector<screen_layer>& layers = h.records.back().layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, TOY_KEY);
    EXPECT_EQ(layers[0].cls, 3);
    EXPECT_TRUE(layers[0].cleared);
    EXPECT_EQ(layers[0].r, 31);
    EXPECT_EQ(layers[1].key, TOY_KEY + 1);
    EXPECT_FALSE(layers[1].cleared) << "only the first layer gets the clear colour";
    EXPECT_EQ(gfx_module.buffer_size, TOY_BUFFER);
}

TEST_F(ScreenFrame, TheHarnessRecordsAWindowsTextWhenItOpensOrChangesAndEachFadeStart) {
    toy_mode = SHOWS;
    screen_harness h(TOY_STAGE_MAP);
    tiny_font_install();
    overlay_rows rows("SHOCKTST", toy_functions);
    h.frames(40);
    // Per frame from the one the window opened on: its texts and the fades started.
    struct seen {
        size_t frame;
        std::string text, number;
        int32_t palette_row;
        bool operator==(const seen&) const = default;
    };
    struct started {
        size_t frame;
        int32_t direction, step;
        bool operator==(const started&) const = default;
    };
    std::vector<seen> texts;
    std::vector<started> fades;
    size_t first = h.records.size();
    for (size_t i = 0; i < h.records.size(); i++) {
        if (!h.records[i].texts.empty() && first == h.records.size()) first = i;
        for (const screen_text& t : h.records[i].texts) {
            ASSERT_EQ(t.inserts.size(), 5u);
            texts.push_back({i - first, t.text, t.inserts[0], t.palette_row});
            EXPECT_EQ(t.inserts[1], "") << "frame " << i;
        }
        for (const screen_fade& f : h.records[i].fades) {
            EXPECT_EQ(f.routine, fade_task);
            fades.push_back({i - first, f.direction, f.step});
        }
    }
    const std::string shown = "\x04\x05\x06";
    EXPECT_EQ(texts, (std::vector<seen>{{0, shown, "\x07", 2}, {3, shown, "\x08", 2}, {5, shown, "\x08", 5}}));
    // 0xFF00 over 30 frames darkening, over 15 brightening.
    EXPECT_EQ(fades, (std::vector<started>{{0, 0, 2176}, {9, 1, -4352}, {11, 1, -4352}, {30, 1, -4352}}));
}

}} // namespace
