// The field menu: its options by map, item and the global-save mod, the greyed option 2, what
// confirming and cancelling lead to on a field map and on the status stage, the choice it
// records, the party panels, and how fast the backdrop darkens under each fast-transitions
// setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "support/picture_builder.h"
#include "port/game/patches.h"
#include "src/fieldstg/field.h"
#include "src/main/field_screens.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// These values serve three unrelated purposes: maps for current_map and return_map, settings for
// fast_transitions_speed, and the palette row that an option window has when it is greyed.
enum : int32_t {
    FIELD_MAP = 0x220,
    STATUS_MAP = 0x1000,
    NORMAL = 0,
    FAST = 1,
    INSTANT = 2,
    GREYED = 7,
};

// One request for a scene change, with both arguments kept. The defaulted comparison is what lets
// a whole vector of requests be checked with a single EXPECT_EQ.
struct pending_call {
    int32_t map, param;
    bool operator==(const pending_call&) const = default;
};
// This lives outside the fixture because the hook below is a plain function with no access to the
// test object. SetUp empties it, so requests never carry over from one case to the next.
std::vector<pending_call> pending_calls;
// Takes the place of gamestate_set_pending_map and only notes the request. The current map stays
// as it was and the menu can be run further, which is how a repeated request would show up.
void record_pending(int32_t map, int32_t param) { pending_calls.push_back({map, param}); }

class FieldMenu : public FieldScreenTest {
protected:
    // Besides gtest, the table-driven tests call this themselves at the top of every case, with no
    // TearDown in between. Whatever a case changes must therefore be set back here or by the case
    // itself. The choice record starts at -1, which is no option's number, so a test can tell
    // "nothing recorded" from option 0.
    void SetUp() override {
        FieldScreenTest::SetUp();
        patches.fast_transitions_speed = NORMAL;
        patches.global_save_active = 0;
        pending_calls.clear();
        gamestate_data.funcs.gamestate_set_pending_map = record_pending;
        gamestate_data.current_map = FIELD_MAP;
        gamestate_data.return_map = FIELD_MAP;
        for (int32_t& p : gamestate_data.party) p = -1;
        records_field_menu_choice[0] = records_field_menu_choice[1] = -1;
    }
    // The patch settings are globals that outlive the fixture, so both go back to their defaults
    // before another test can see them.
    void TearDown() override {
        patches.fast_transitions_speed = NORMAL;
        patches.global_save_active = 0;
        FieldScreenTest::TearDown();
    }

    // The cursor argument is the position kept from an earlier visit, and it need not be a valid
    // option. The menu becomes the root task, and root turns null once the menu has ended.
    void open(int32_t cursor = 0) { root = fieldmenu_open(FIELD_LAYER_MAP, cursor); }
    // The root task is the menu record itself seen through its base type, so this may be used only
    // while root is not null.
    fieldmenu_record* menu() { return (fieldmenu_record*)root; }
    // Frames until the menu takes input (at most limit); whether it got there.
    bool run_to_input(int32_t limit = 60) {
        // State 1 with substate 3 is the menu waiting for a button. The test comes before the
        // frame, so a menu that is already waiting is not run any further.
        for (int32_t n = 0; n < limit && root; n++) {
            if (root->state == 1 && root->substate == 3) return true;
            frame();
        }
        return false;
    }
    // Frames until the menu ended or a scene change was asked for.
    void run_out(int32_t limit = 400) {
        // Both outcomes have to stop the loop: a menu that ends clears root, while one that asks
        // for a scene change may leave root set. The limit keeps a stuck menu from hanging the
        // test.
        for (int32_t n = 0; n < limit && root && pending_calls.empty(); n++) frame();
    }

    // One run of the task tree drawing into a cleared layer; the packets linked at the menu's
    // entry, the last drawn first.
    std::vector<std::vector<uint32_t>> drawn_packets() {
        // This advances the menu by one frame, just as frame() does, so a caller counting frames
        // must not run both. Clearing the layer first and restarting the packet buffer means that
        // only packets from this run are found. The result of task_run goes back into root because
        // the run can end the task.
        gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        root = heap_objects.task_run(root);
        return linked_packets(layer->ot_entry(layer, 1), layer->ot_current(layer), (uint32_t)layer->length);
    }
    // The palette row of each sprite
    // linked at the menu's entry, in the order the menu drew them (each is linked at the
    // entry's head, so the list holds the last one first).
    std::vector<int32_t> drawn_frame_rows() {
        std::vector<int32_t> rows;
        for (const std::vector<uint32_t>& packet : drawn_packets()) {
            // The top byte of the first word is the drawing command. The mask drops its two lowest
            // bits, so 0x64 to 0x67 all count as sprites whatever their blending flags.
            if (packet.size() != 4 || (packet[0] >> 24 & 0xFC) != 0x64) continue; // not a sprite
            // The upper half of this word names the palette: six bits of x, then its y. Shifting
            // by 22 leaves y, and taking off the y of the first row gives the row, so with a base
            // of 480 a y of 487 is row 7. Inserting at the front turns the list back into drawing
            // order.
            rows.insert(rows.begin(), (int32_t)(packet[2] >> 22) - menu()->sprite.palette4_y);
        }
        return rows;
    }
};

// The save option comes last whenever it is present: it is option 5 without the item and option 6
// with it. On the status stage it is left out even with the mod on, so item and mod together give
// six options there, not seven.
TEST_F(FieldMenu, TheOptionsByItemMapAndTheGlobalSaveMod) {
    const struct {
        const char* name;
        int32_t map;
        bool item, global_save;
        int32_t count;
        std::vector<std::string> texts;
    } cases[] = {
        {"five on a field map", FIELD_MAP, false, false, 5, {"F6", "F7", "F8", "F9", "F10"}},
        {"the item adds a sixth", FIELD_MAP, true, false, 6, {"F6", "F7", "F8", "F9", "F10", "F11"}},
        {"the global save adds one", FIELD_MAP, false, true, 6, {"F6", "F7", "F8", "F9", "F10", "G1"}},
        {"both: seven", FIELD_MAP, true, true, 7, {"F6", "F7", "F8", "F9", "F10", "F11", "G1"}},
        {"no save option on the status stage", STATUS_MAP, true, true, 6, {"F6", "F7", "F8", "F9", "F10", "F11"}},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = c.map;
        // The count is written for both outcomes, so an item given in one case cannot linger into
        // the next.
        gamestate_data.bag[FIELDMENU_EXTRA_ITEM] = c.item ? 1 : 0;
        patches.global_save_active = c.global_save;
        open();
        ASSERT_TRUE(run_to_input()) << c.name;
        EXPECT_EQ(menu()->option_count, c.count) << c.name;
        for (int32_t i = 0; i < c.count; i++) {
            EXPECT_EQ(text(FIELDMENU_PLACE_OPTIONS + i), c.texts[(size_t)i]) << c.name << " option " << i;
            EXPECT_TRUE(window(FIELDMENU_PLACE_OPTIONS + i)->visible) << c.name << " option " << i;
        }
        // An option that is not offered has no window at all, rather than a hidden one. With the
        // full number of options there is no further option place to look at, so the check is
        // skipped.
        if (c.count < FIELDMENU_OPTIONS_MAX) {
            EXPECT_EQ(((task_object**)root->work)[FIELDMENU_PLACE_OPTIONS + c.count], nullptr) << c.name;
        }
        // The second entry records whether the item's option was on offer. It is already written
        // when the menu starts to take input, before anything is chosen, and since SetUp left -1
        // there, a 0 must come from the menu.
        EXPECT_EQ(records_field_menu_choice[1], c.item ? 1 : 0) << c.name;
        EXPECT_EQ(text(FIELDMENU_PLACE_TITLE), "F19") << c.name;
    }
}

// The field opens the menu on its map layer, whose position is the map's scroll: the panels
// still land where they would with the layer at (0, 0).
TEST_F(FieldMenu, ThePanelsLieOnTheScreenWhateverTheMapsScroll) {
    // Opens a fresh menu with the layer scrolled to x, y and returns the position word of each
    // sprite it draws. Layer positions carry eight fraction bits, hence the shifts.
    auto sprite_places = [&](int32_t x, int32_t y) {
        SetUp();
        gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
        layer->set_pos(layer, x << 8, y << 8);
        open();
        EXPECT_TRUE(run_to_input());
        std::vector<uint32_t> places;
        for (const std::vector<uint32_t>& packet : drawn_packets())
            if (packet.size() == 4 && (packet[0] >> 24 & 0xFC) == 0x64) places.push_back(packet[1]);
        return places;
    };
    const std::vector<uint32_t> unscrolled = sprite_places(0, 0);
    // Two empty lists would compare equal, so the test first makes sure that something was drawn.
    EXPECT_FALSE(unscrolled.empty());
    EXPECT_EQ(sprite_places(960, 200), unscrolled);
}

// The limit lies between 0x2D6 and 0x2D7. On the status stage the map that counts is the one the
// menu was opened from: STATUS_MAP is itself above the limit, yet with a return map of 0x200 the
// option stays available.
TEST_F(FieldMenu, OptionTwoIsGreyedAboveTheLastFullMapAndDoesNothing) {
    const struct {
        const char* name;
        int32_t map, opened_from;
        bool greyed;
    } cases[] = {
        {"map 0x2D6", 0x2D6, 0x2D6, false},
        {"map 0x2D7", 0x2D7, 0x2D7, true},
        {"the status stage opened from 0x2D7", STATUS_MAP, 0x2D7, true},
        {"the status stage opened from 0x200", STATUS_MAP, 0x200, false},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = c.map;
        gamestate_data.return_map = c.opened_from;
        open();
        ASSERT_TRUE(run_to_input()) << c.name;
        EXPECT_EQ(window(FIELDMENU_PLACE_OPTIONS + 2)->palette_row == GREYED, c.greyed) << c.name;
        EXPECT_NE(window(FIELDMENU_PLACE_OPTIONS + 1)->palette_row, GREYED) << c.name;
        press(PAD_DOWN);
        press(PAD_DOWN);
        // Greying does not make the cursor skip the option; it can still rest there, and only
        // confirming is refused.
        ASSERT_EQ(menu()->cursor, 2) << c.name;
        press(PAD_CIRCLE);
        // Gives the button time to take effect. An accepted option on the status stage may end the
        // menu within these frames, so root is checked each time.
        for (int32_t n = 0; n < 5 && root; n++) frame();
        if (c.greyed) {
            ASSERT_NE(root, nullptr) << c.name;
            EXPECT_EQ(root->state, 1) << c.name;
            EXPECT_EQ(root->substate, 3) << c.name << ": still asking";
            EXPECT_EQ(records_field_menu_choice[0], -1) << c.name;
        } else {
            EXPECT_EQ(records_field_menu_choice[0], 2) << c.name;
        }
    }
}

// Neither end wraps around. From option 1 the second press up has nowhere to go and leaves 0, and
// eight presses down stop at 4, the last of five options.
TEST_F(FieldMenu, TheCursorStaysWithinTheOptions) {
    open(1);
    ASSERT_TRUE(run_to_input());
    press(PAD_UP);
    press(PAD_UP);
    EXPECT_EQ(menu()->cursor, 0);
    for (int32_t n = 0; n < 8; n++) press(PAD_DOWN);
    EXPECT_EQ(menu()->cursor, 4);
    auto* cursor = (message_cursor*)((task_object**)root->work)[FIELDMENU_PLACE_CURSOR];
    // Options are 14 units apart and the first is at 49, so option 4 puts the cursor at 105.
    EXPECT_EQ(cursor->y, 49 + 14 * 4);
}

// The number of options can differ between two openings, so a kept position is brought into the
// current range. With the mod on, a field map has six options and 7 becomes 5, while the status
// stage has five and 6 becomes 4.
TEST_F(FieldMenu, AKeptCursorBeyondTheOptionsOpensOnTheLast) {
    const struct {
        const char* name;
        int32_t map, kept, cursor;
    } cases[] = {
        {"the save option's 6 on the status stage", STATUS_MAP, 6, 4},
        {"7 on a field map, six options with the save", FIELD_MAP, 7, 5},
        {"a negative one", FIELD_MAP, -3, 0},
        {"within the options", FIELD_MAP, 3, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        patches.global_save_active = 1;
        gamestate_data.current_map = c.map;
        gamestate_data.bag[FIELDMENU_EXTRA_ITEM] = 0;
        open(c.kept);
        ASSERT_TRUE(run_to_input()) << c.name;
        EXPECT_EQ(menu()->cursor, c.cursor) << c.name;
        auto* cursor = (message_cursor*)((task_object**)root->work)[FIELDMENU_PLACE_CURSOR];
        EXPECT_EQ(cursor->y, 49 + 14 * c.cursor) << c.name;
        // Confirming straight away shows that the corrected position is what gets recorded, not
        // the one passed to open.
        press(PAD_CIRCLE);
        EXPECT_EQ(records_field_menu_choice[0], c.cursor) << c.name;
    }
}

// The same button has opposite results on the two kinds of map: confirming leaves a field map but
// ends the menu on the status stage, and cancelling does the reverse. Cancelling records no
// choice, so the -1 from SetUp stays.
TEST_F(FieldMenu, ConfirmingAndCancellingByMap) {
    const struct {
        const char* name;
        int32_t map;
        bool global_save;
        int32_t downs;
        uint16_t button;
        bool ends;                     // the menu ends without a scene change
        std::vector<pending_call> pending;
        int32_t choice;
    } cases[] = {
        {"an option on a field map leaves for the status stage", FIELD_MAP, false, 3, PAD_CIRCLE, false, {{STATUS_MAP, 0}}, 3},
        {"cancel on a field map ends the menu", FIELD_MAP, false, 3, PAD_CROSS, true, {}, -1},
        {"an option on the status stage ends the menu there", STATUS_MAP, false, 1, PAD_CIRCLE, true, {}, 1},
        {"cancel on the status stage goes back to the map", STATUS_MAP, false, 1, PAD_CROSS, false, {{0x245, 0}}, -1},
        {"the save option leaves for the save screen", FIELD_MAP, true, 5, PAD_CIRCLE, false, {{0x0C00, -1}}, 5},
        {"with the mod on, another option still leaves for the status stage", FIELD_MAP, true, 4, PAD_CIRCLE, false,
         {{STATUS_MAP, 0}}, 4},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = c.map;
        // This differs from FIELD_MAP, the value SetUp gives, so the 0x245 expected after a cancel
        // on the status stage can only come from return_map.
        gamestate_data.return_map = 0x245;
        patches.global_save_active = c.global_save;
        open();
        ASSERT_TRUE(run_to_input()) << c.name;
        for (int32_t n = 0; n < c.downs; n++) press(PAD_DOWN);
        press(c.button);
        run_out();
        EXPECT_EQ(root == nullptr, c.ends) << c.name;
        EXPECT_EQ(pending_calls, c.pending) << c.name;
        EXPECT_EQ(records_field_menu_choice[0], c.choice) << c.name;
        // A menu that is still there after its request is run a little longer, to show that it
        // does not ask again on later frames.
        for (int32_t n = 0; n < 5 && root; n++) frame();
        EXPECT_EQ(pending_calls.size(), c.pending.size()) << c.name << ": asked once";
    }
}

// The menu's three panels open over 10 frames and close over 5, both halved by fast transitions
// and taken in one step by instant ones: the frames from the menu's start until its options show
// (when the first panel is open), until it takes input (the third), and from a cancel until the
// menu has ended.
TEST_F(FieldMenu, ItsPanelsOpenAndCloseByTheFastTransitionsSetting) {
    // The opening figures follow from the panel time: 10, 5 or 1 frames plus 2 give 12, 7 and 3,
    // and input comes one frame later under each setting.
    const struct {
        const char* name;
        int32_t setting;
        int32_t options_at, input_at, ended_after;
    } cases[] = {
        {"normal", NORMAL, 12, 13, 10},
        {"fast", FAST, 7, 8, 7},
        {"instant", INSTANT, 3, 4, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        patches.fast_transitions_speed = c.setting;
        open();
        // Frames are counted from 1, so 0 can mean "not seen yet". Only the first frame on which
        // each event holds is kept.
        int32_t options_at = 0, input_at = 0;
        for (int32_t f = 1; f <= 40 && !input_at; f++) {
            frame();
            if (!options_at && root->state == 1 && window(FIELDMENU_PLACE_OPTIONS)->visible) options_at = f;
            if (root->state == 1 && root->substate == 3) input_at = f;
        }
        EXPECT_EQ(options_at, c.options_at) << c.name;
        EXPECT_EQ(input_at, c.input_at) << c.name;
        press(PAD_CROSS);
        int32_t ended_after = 2;
        while (root && ended_after < 40) {
            frame();
            ended_after++;
        }
        EXPECT_EQ(root, nullptr) << c.name;
        EXPECT_EQ(ended_after, c.ended_after) << c.name;
    }
}

TEST_F(FieldMenu, TheBackdropDarkensByTheFastTransitionsSetting) {
    // Each frame the menu sees the clock one unit on: frame f of leaving sees start + f, the
    // frame that enters leaving sees start.
    const int32_t start = 5000;
    // One checkpoint in the darkening. Six sprites darken one after another; the substate is the
    // number of the sprite in progress and fade_step its position from 0 to 6.
    struct step {
        int32_t frame, sprite, fade_step; // the state the frame leaves
        std::vector<int32_t> rows;        // the palette rows the frame drew the six sprites with
    };
    // Each sprite takes seven steps, so at two clock units a step it needs 14 frames and all six
    // need 84; at one unit, 42. The first three sprites go from row 1 to 7 and the last three from
    // 9 to 15, while one whose turn has not come stays at row 0. Normal frame 83 is 5 * 14 + 13,
    // which is sprite 5 at step 6 and so row 15.
    const struct {
        const char* name;
        int32_t setting;
        std::vector<step> steps;
        int32_t last_frame; // the frame of the last step
    } cases[] = {
        {"normal: a step every 2 clock units",
         NORMAL,
         {{0, 0, 0, {1, 0, 0, 0, 0, 0}},
          {1, 0, 0, {1, 0, 0, 0, 0, 0}},
          {2, 0, 1, {2, 0, 0, 0, 0, 0}},
          {3, 0, 1, {2, 0, 0, 0, 0, 0}},
          {4, 0, 2, {3, 0, 0, 0, 0, 0}},
          {12, 0, 6, {7, 0, 0, 0, 0, 0}},
          {14, 1, 0, {7, 1, 0, 0, 0, 0}},
          {16, 1, 1, {7, 2, 0, 0, 0, 0}},
          {42, 3, 0, {7, 7, 7, 9, 0, 0}},
          {83, 5, 6, {7, 7, 7, 15, 15, 15}},
          {84, 6, 0, {7, 7, 7, 15, 15, 15}}},
         84},
        {"fast: a step every clock unit",
         FAST,
         {{0, 0, 0, {1, 0, 0, 0, 0, 0}},
          {1, 0, 1, {2, 0, 0, 0, 0, 0}},
          {2, 0, 2, {3, 0, 0, 0, 0, 0}},
          {6, 0, 6, {7, 0, 0, 0, 0, 0}},
          {7, 1, 0, {7, 1, 0, 0, 0, 0}},
          {21, 3, 0, {7, 7, 7, 9, 0, 0}},
          {41, 5, 6, {7, 7, 7, 15, 15, 15}},
          {42, 6, 0, {7, 7, 7, 15, 15, 15}}},
         42},
        {"instant: one frame", INSTANT, {{0, 6, 0, {7, 7, 7, 15, 15, 15}}}, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        patches.fast_transitions_speed = c.setting;
        open();
        ASSERT_TRUE(run_to_input()) << c.name;
        press(PAD_CIRCLE);
        // The clock is held still until the menu starts leaving, so the moment it marks is exactly
        // start, and the clock values set below can be counted from there.
        for (int32_t n = 0; n < 60 && root->state != FIELDMENU_LEAVING; n++) {
            gfx_module.clock = start;
            frame();
        }
        ASSERT_EQ(root->state, FIELDMENU_LEAVING) << c.name;
        ASSERT_EQ(menu()->clock_mark, start) << c.name;
        size_t next = 0;
        int32_t f = 0;
        // Substate 6 means that all six sprites are done. The bound on f stops a fade that never
        // finishes.
        while (root->substate < 6 && f < 1000) {
            gfx_module.clock = start + f;
            // Reading the rows is also what runs the menu for this frame, so there is no separate
            // frame() call here.
            std::vector<int32_t> rows = drawn_frame_rows();
            if (next < c.steps.size() && c.steps[next].frame == f) {
                EXPECT_EQ(root->substate, c.steps[next].sprite) << c.name << " frame " << f;
                EXPECT_EQ(menu()->fade_step, c.steps[next].fade_step) << c.name << " frame " << f;
                EXPECT_EQ(rows, c.steps[next].rows) << c.name << " frame " << f;
                next++;
            }
            // The frame that finishes the last sprite does not advance f, so after the loop f is
            // the number of that frame, 0 for the instant setting.
            if (root->substate < 6) f++;
        }
        // A checkpoint is compared only when its frame is reached, so this makes sure that none
        // was passed over.
        EXPECT_EQ(next, c.steps.size()) << c.name;
        EXPECT_EQ(f, c.last_frame) << c.name;
        EXPECT_TRUE(pending_calls.empty()) << c.name << ": the scene changes after the darkening";
        frame();
        EXPECT_EQ(pending_calls, (std::vector<pending_call>{{STATUS_MAP, 0}})) << c.name;
    }
}

// Slot 1 is left at the -1 from SetUp, which puts an empty panel between two filled ones.
TEST_F(FieldMenu, ThePartyPanelsShowNamesAndTotals) {
    // The panel shows entries 0, 2, 3, 4 and 5 and leaves out entry 1. The third creature has 99
    // there, a number that would stand out if the wrong entry were shown. Entries not listed are
    // zero.
    const int16_t first[19] = {12, 0, 30, 45, 7, 9};
    const int16_t third[19] = {3, 99, 150, 200, 61, 88};
    party_put(0, 4, first);
    party_put(2, 5, third);
    snprintf(gamestate_data.creatures[4].vexling.name, sizeof gamestate_data.creatures[4].vexling.name, "AB");
    snprintf(gamestate_data.creatures[5].vexling.name, sizeof gamestate_data.creatures[5].vexling.name, "CD");
    open();
    ASSERT_TRUE(run_to_input());
    const struct {
        std::string name;
        std::string values[FIELDMENU_PANEL_VALUES];
    } panels[3] = {
        {"AB", {digits(12), digits(30), digits(45), digits(7), digits(9)}},
        {"F12", {"F13", "F13", "F13", "F13", "F13"}},
        {"CD", {digits(3), digits(150), digits(200), digits(61), digits(88)}},
    };
    for (int32_t panel = 0; panel < 3; panel++) {
        // Each panel takes a run of consecutive places: the name, then all the labels, then all
        // the values in the same order. Label k is therefore at base + 1 + k, and its value lies
        // FIELDMENU_PANEL_VALUES places further on.
        int32_t base = FIELDMENU_PLACE_PANELS + FIELDMENU_PANEL_WINDOWS * panel;
        EXPECT_EQ(text(base), panels[panel].name) << panel;
        EXPECT_EQ(window(base)->texts[0].two_byte, 0) << panel << ": the name is one-byte text";
        EXPECT_TRUE(window(base)->visible) << panel;
        for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++) {
            EXPECT_EQ(text(base + 1 + k), "F" + std::to_string(k)) << panel << " label " << k;
            EXPECT_EQ(text(base + 1 + FIELDMENU_PANEL_VALUES + k), panels[panel].values[k]) << panel << " value " << k;
            EXPECT_TRUE(window(base + 1 + FIELDMENU_PANEL_VALUES + k)->visible) << panel << " value " << k;
        }
    }
    EXPECT_EQ(text(FIELDMENU_PLACE_MONEY_LABEL), "F5");
}

// A slot is empty not only at -1 but also when its number is too high for the creatures held in
// the save. One value just past the end and one far beyond it are tried, next to a valid slot that
// must still show its name.
TEST_F(FieldMenu, APartySlotNamingNoCreatureShowsAsEmpty) {
    const int16_t stats[19] = {12, 0, 30, 45, 7, 9};
    party_put(0, 4, stats);
    snprintf(gamestate_data.creatures[4].vexling.name, sizeof gamestate_data.creatures[4].vexling.name, "AB");
    gamestate_data.party[1] = 8; // one past the save's creatures
    gamestate_data.party[2] = 0x7FFF;
    open();
    ASSERT_TRUE(run_to_input());
    EXPECT_EQ(text(FIELDMENU_PLACE_PANELS), "AB");
    for (int32_t panel = 1; panel < 3; panel++) {
        int32_t base = FIELDMENU_PLACE_PANELS + FIELDMENU_PANEL_WINDOWS * panel;
        EXPECT_EQ(text(base), "F12") << panel;
        for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++)
            EXPECT_EQ(text(base + 1 + FIELDMENU_PANEL_VALUES + k), "F13") << panel << " value " << k;
    }
}

}} // namespace
