// The list screens' scroll bar: its unit and length, where the bar sits for a position, the
// white flat quad it links at its depth, and a bar that has nothing to measure.
#include <gtest/gtest.h>

#include <vector>

#include "game/field_fixtures.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/screens/scroll_bar.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// A corner of the quad as its packet word holds it.
uint32_t corner(int32_t x, int32_t y) { return (uint32_t)y << 16 | (uint32_t)x; }

// Each test starts from a powered-on game with a single graphics layer. frame() runs the bar's
// task once against that layer, and the tests then read either the bar's own fields or the packets
// left in the ordering table.
class ScrollBar : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x4000);
        const vram_rect screen = {0, 0, 320, 240};
        // bar_new hands the bar a depth but no layer; the bar carries a layer_key instead, so a
        // layer has to be registered under the bar's key before its task runs.
        layer = gfx_module.gfx_add_layer(&screen, 4, SCROLLBAR_LAYER);
    }
    void TearDown() override { field_power_on(); }

    // One frame of the bar; the packets it linked, by ordering-table entry.
    std::vector<std::vector<std::vector<uint32_t>>> frame(task_object*& bar) {
        // Emptying the table first keeps the previous frame's packets out, so the result holds
        // only what this run linked.
        layer->clear_ot(layer);
        // The answer of task_run goes back into the caller's pointer, which is null once the task
        // has ended. That is why the tests keep a task pointer in a variable.
        bar = heap_objects.task_run(bar);
        std::vector<std::vector<std::vector<uint32_t>>> entries;
        for (int32_t i = 0; i < layer->length; i++)
            entries.push_back(linked_packets(layer->ot_entry(layer, i), layer->ot_current(layer), (uint32_t)layer->length));
        return entries;
    }

    // A bar with its frame, track and counts set as a list screen sets them.
    static scrollbar* bar_new(int32_t depth, int32_t visible, int32_t total, int32_t position) {
        auto* bar = (scrollbar*)scrollbar_new(depth);
        bar->scrollbar_set_frame(bar, 300, 6);
        bar->scrollbar_set_range(bar, 42, 143);
        bar->scrollbar_set_count(bar, visible, total);
        bar->scrollbar_set_pos(bar, position);
        return bar;
    }

    gfx_layer* layer = nullptr;
};

// Unit and length are in 1/256 pixel. For 8 of 9 on the track 42 to 143, the unit is 101 * 256 / 9
// = 2872 and the length 8 * 2872 = 22976, or 89 whole pixels. Position 1 puts the top at 42 + 2872
// / 256 = 53. For 8 of 40 the length is 20 pixels, so the top stops at 143 - 20 = 123; position 33
// would otherwise give 125.
TEST_F(ScrollBar, MeasuresTheTrackOnceAndPlacesTheBar) {
    struct row {
        const char* name;
        int32_t visible, total, position;
        int32_t unit, length, top;
    };
    const row rows[] = {
        {"8 of 9 at the top", 8, 9, 0, 2872, 22976, 42},
        {"8 of 9 one down", 8, 9, 1, 2872, 22976, 53},
        {"8 of 9 at the last entry sits on the bottom", 8, 9, 8, 2872, 22976, 54},
        {"8 of 40 at 32, just above the limit", 8, 40, 32, 646, 5168, 122},
        {"8 of 40 at 33 is held at the limit", 8, 40, 33, 646, 5168, 123},
        {"8 of 40 at the last entry", 8, 40, 39, 646, 5168, 123},
        {"8 of 40 past the end", 8, 40, 50, 646, 5168, 123},
    };
    for (const row& r : rows) {
        scrollbar* bar = bar_new(SCROLLBAR_DEPTH_DECK_EDITOR, r.visible, r.total, r.position);
        auto* task = &bar->task;
        frame(task);
        EXPECT_EQ(bar->unit, r.unit) << r.name;
        EXPECT_EQ(bar->length, r.length) << r.name;
        // The first frame fills in unit and length; y is checked only after a second one, which
        // places the bar.
        frame(task);
        EXPECT_EQ(bar->y, r.top) << r.name;
        task_destroy(task);
    }
}

TEST_F(ScrollBar, DrawsAWhiteFlatQuadAtItsDepth) {
    struct row {
        const char* name;
        int32_t depth;
    };
    const row rows[] = {
        {"the deck editor's copy", SCROLLBAR_DEPTH_DECK_EDITOR},
        {"the other overlays' copies", 0},
    };
    for (const row& r : rows) {
        scrollbar* bar = bar_new(r.depth, 8, 9, 1);
        auto* task = &bar->task;
        EXPECT_EQ(bar->layer_key, 4096) << r.name;
        for (const auto& entry : frame(task)) EXPECT_TRUE(entry.empty()) << r.name << ": the first frame only measures";
        const auto entries = frame(task);
        // 89 pixels long from y 53, 6 wide from x 300.
        const std::vector<std::vector<uint32_t>> quad = {
            {0x28FFFFFF, corner(300, 53), corner(306, 53), corner(300, 142), corner(306, 142)},
        };
        // The whole table is checked, so a quad linked at a wrong depth, or a second packet beside
        // the right one, fails too.
        for (int32_t i = 0; i < (int32_t)entries.size(); i++) {
            if (i == r.depth)
                EXPECT_EQ(entries[i], quad) << r.name;
            else
                EXPECT_TRUE(entries[i].empty()) << r.name << ": entry " << i;
        }
        // Moving the list moves the bar in the next frame.
        bar->scrollbar_set_pos(bar, 8);
        // Position 8 alone would put the top at 42 + 89 = 131; the bar is held at 143 - 89 = 54,
        // so its lower edge meets the track's end.
        const std::vector<std::vector<uint32_t>> bottom = {
            {0x28FFFFFF, corner(300, 54), corner(306, 54), corner(300, 143), corner(306, 143)},
        };
        EXPECT_EQ(frame(task)[r.depth], bottom) << r.name;
        task_destroy(task);
    }
}

// Each row takes away one thing the unit is worked out from: the track, the counts, or a total
// above zero to divide by.
TEST_F(ScrollBar, DrawsNothingUntilItCanMeasure) {
    struct row {
        const char* name;
        bool range, counts;
        int32_t total;
    };
    const row rows[] = {
        {"no track yet", false, true, 9},
        {"no counts yet", true, false, 9},
        {"an empty list", true, true, 0},
    };
    for (const row& r : rows) {
        auto* bar = (scrollbar*)scrollbar_new(SCROLLBAR_DEPTH_DECK_EDITOR);
        auto* task = &bar->task;
        bar->scrollbar_set_frame(bar, 300, 6);
        if (r.range) bar->scrollbar_set_range(bar, 42, 143);
        if (r.counts) bar->scrollbar_set_count(bar, 8, r.total);
        for (int32_t f = 0; f < 3; f++) {
            for (const auto& entry : frame(task)) EXPECT_TRUE(entry.empty()) << r.name << " frame " << f;
            // The bar stays in its start state for all three frames instead of going on without a
            // unit.
            EXPECT_EQ(task->state, TASK_STATE_START) << r.name;
        }
        task_destroy(task);
    }
}

// With a total of 40 a new measurement would give 646 and 5168, so the unchanged values show that
// the second frame did not measure again.
TEST_F(ScrollBar, ReadsTheCountsOnlyInItsFirstMeasuringFrame) {
    scrollbar* bar = bar_new(SCROLLBAR_DEPTH_DECK_EDITOR, 8, 9, 0);
    auto* task = &bar->task;
    frame(task);
    bar->scrollbar_set_count(bar, 8, 40);
    frame(task);
    EXPECT_EQ(bar->unit, 2872);
    EXPECT_EQ(bar->length, 22976);
    task_destroy(task);
}

TEST_F(ScrollBar, EndsWhenItsOwnerSetsState3) {
    scrollbar* bar = bar_new(SCROLLBAR_DEPTH_DECK_EDITOR, 8, 9, 0);
    task_object* task = &bar->task;
    frame(task);
    frame(task);
    // Two frames have run by now, so the bar is already drawing; the run after this must link
    // nothing and hand back null, which frame() stores in task.
    task->set_state(task, TASK_STATE_END);
    const auto entries = frame(task);
    for (const auto& entry : entries) EXPECT_TRUE(entry.empty());
    EXPECT_EQ(task, nullptr);
}

}} // namespace
