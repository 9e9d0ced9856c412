// The overlay module in the test process: which loads happen for a stage or a tier-2 file,
// and what stays resident.
#include <gtest/gtest.h>

#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/stage.h"

namespace { namespace QLM_UNIT {

// The file cache answers every load at once, with no bytes, and counts them.
uint32_t loads_asked;
uint8_t no_bytes[8];

// Installed in place of the real loader. The count is not reset between tests, so a test compares
// it before and after a step.
uint8_t* counted_load(int32_t) {
    loads_asked++;
    return no_bytes;
}

class StageTest : public ::testing::Test {
protected:
    // Starts each test with the overlay module reset and the arena cleared, so nothing resident
    // from an earlier test can hide a load.
    void SetUp() override {
        overlay_snapshot();
        overlay_reset();
        port_arena_clear();
        cdload_module.cdload_load_file = counted_load;
    }
    void TearDown() override { overlay_reset(); }

    // Loads asked of the file cache so far.
    static uint32_t loads() { return loads_asked; }

    // Goes through the whole map change: the request is stored, applying it makes the map current,
    // and the overlay module then loads the stage if needed. Without the apply step the old map
    // would still be current.
    static void enter(int32_t map) {
        gamestate_data.funcs.gamestate_set_pending_map(map, 0);
        gamestate_data.funcs.gamestate_apply_pending_map();
        overlay_module.overlay_load_stage();
    }
};

// The steps build on one another, since each starts with the stage the last one left. The stage is
// the map's high byte: 0x0201 and 0x0205 are both stage 2, so the second loads nothing, while
// 0x0301 is stage 3 and loads although the file name is the same.
TEST_F(StageTest, AStageIsLoadedOnlyWhenItsNumberChanges) {
    struct {
        const char* shows;
        int32_t map;
        bool loads;
        const char* tier1;
    } steps[] = {
        {"the first stage, from stage 0 resident", 0x1600, true, "CNTY_SEL"},
        {"the field", 0x0201, true, "FIELDSTG"},
        {"another map of stage 2", 0x0205, false, "FIELDSTG"},
        {"stage 3 names FIELDSTG too, yet counts as a change", 0x0301, true, "FIELDSTG"},
        {"the battle", 0x0600, true, "FIGHTSTG"},
    };
    for (const auto& s : steps) {
        uint32_t before = loads();
        enter(s.map);
        EXPECT_EQ(loads() - before, s.loads ? 1u : 0u) << s.shows;
        // Stops the test here on null, because the next line reads the name through this pointer.
        ASSERT_NE(overlay_current(1), nullptr) << s.shows;
        EXPECT_STREQ(overlay_current(1)->name, s.tier1) << s.shows;
        EXPECT_EQ(overlay_module.stage, s.map >> 8) << s.shows;
    }
}

// A stage load sets tier2_file to -1, so file 523 has to be loaded again after stage 3 is entered.
// That stage change counts one load, its own: the tier-2 file does not come back until it is asked
// for.
TEST_F(StageTest, ATier2FileIsLoadedUnlessResidentAndAgainAfterAStageLoad) {
    enter(0x0201);
    EXPECT_EQ(overlay_module.tier2_file, -1) << "a stage load may cover the tier-2 area";
    struct {
        const char* shows;
        void (*act)();
        bool loads;
    } steps[] = {
        {"WSTAG200", [] { overlay_module.overlay_load_file(466); }, true},
        {"WSTAG200 again: resident", [] { overlay_module.overlay_load_file(466); }, false},
        {"WSTAG202", [] { overlay_module.overlay_load_file(523); }, true},
        {"a new stage", [] { enter(0x0301); }, true},
        {"WSTAG202 after the stage load", [] { overlay_module.overlay_load_file(523); }, true},
    };
    for (const auto& s : steps) {
        uint32_t before = loads();
        s.act();
        EXPECT_EQ(loads() - before, s.loads ? 1u : 0u) << s.shows;
    }
    EXPECT_EQ(overlay_module.tier2_file, 523);
    ASSERT_NE(overlay_current(2), nullptr);
    EXPECT_STREQ(overlay_current(2)->name, "WSTAG202");
}

// One pending request is held, so 0x0301 with parameter 4 replaces 0x0205 with 3, and 0x0205
// becomes neither current nor previous.
TEST(SceneRequest, TheSecondRequestWinsAndTheCurrentMapBecomesThePrevious) {
    gamestate_data.current_map = 0x0201;
    gamestate_data.previous_map = 0;
    gamestate_set_pending_map(0x0205, 3);
    EXPECT_EQ(gamestate_has_pending_map(), 1);
    gamestate_set_pending_map(0x0301, 4);
    gamestate_apply_pending_map();
    EXPECT_EQ(gamestate_current_map(), 0x0301);
    EXPECT_EQ(gamestate_previous_map(), 0x0201);
    EXPECT_EQ(gamestate_scene_param(), 4);
    EXPECT_EQ(gamestate_has_pending_map(), 0);
    // Applying again must not copy the current map over the previous one, which would turn 0x0201
    // into 0x0301.
    gamestate_apply_pending_map();
    EXPECT_EQ(gamestate_current_map(), 0x0301) << "nothing pending: nothing changes";
    EXPECT_EQ(gamestate_previous_map(), 0x0201);
}

}} // namespace
