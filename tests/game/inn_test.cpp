// The inn: its price by map, the question and its answers, the shortage message that asks
// again, and the payment with its dark pause, healing and the map's music played again.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "src/main/sound.h"

namespace { namespace QLM_UNIT {

// Sound words that the cases look for in the recorder. The recorder holds uint32_t, so each use is
// cast before comparing. MUSIC is no special value to the inn: the payment case puts it in
// sound_module.exclusive itself and expects the same word back at the end.
enum : int32_t {
    MUSIC = 0x40000123,
    PAYMENT_SOUND = 0x4004000D,
};

// The current values are stats 2 and 4 (3 and 1) and their full values stand right after them in 3
// and 5 (40 and 20). A rest is therefore seen as 3 becoming 40 and 1 becoming 20. The words not
// listed are 0.
const int16_t hurt[19] = {5, 0, 3, 40, 1, 20};

// Drives the real inn task frame by frame and reads its record, its windows and the game state. A
// case sets map and money, fills the party, opens the inn, waits for a sub-state and presses
// buttons. The sub-states used are 3 for the question waiting for an answer, 11 for the question
// closing before the shortage message, 31 for that message, 21 for the payment, 22 for the dark
// pause and 23 for the brightening.
class Inn : public FieldScreenTest {
protected:
    // Cases with a table call this again for each row, so it has to restore whatever a row
    // changes. Map, money and party must be set after it, or they are overwritten.
    void SetUp() override {
        FieldScreenTest::SetUp();
        patches.fast_transitions_speed = 0;
        gamestate_data.current_map = 0x20A;
        // -1 marks an empty slot, so only the slots that party() fills count as members.
        for (int32_t& p : gamestate_data.party) p = -1;
    }
    // A case that set another speed leaves the default behind for the tests after it.
    void TearDown() override {
        patches.fast_transitions_speed = 0;
        FieldScreenTest::TearDown();
    }
    // Puts creature slot + 2 in each slot, so that code mixing up a party slot with a creature
    // number touches the wrong record and fails. Two reductions are set to non-zero values to show
    // that a rest clears them.
    void party(int32_t count) {
        for (int32_t slot = 0; slot < count; slot++) {
            party_put(slot, slot + 2, hurt);
            gamestate_data.creatures[slot + 2].vexling.reductions[0] = 3;
            gamestate_data.creatures[slot + 2].vexling.reductions[2] = 4;
        }
    }
    void open() { root = fieldscreen_open(FIELD_LAYER_MAP); }
    // Valid only while root is set: the inn ends by itself, and root is then null.
    fieldscreen_record* inn() { return (fieldscreen_record*)root; }
    // Frames until the inn is in that sub-state (at most limit frames); whether it got there.
    bool run_to(int32_t substate, int32_t limit = 60) {
        // The sub-state is tested before a frame is run, so an inn already there is not moved on.
        // The test after the loop covers the state reached by the last frame, and a null root ends
        // the wait early.
        for (int32_t n = 0; n < limit && root; n++) {
            if (root->state == 1 && root->substate == substate) return true;
            frame();
        }
        return root && root->state == 1 && root->substate == substate;
    }
    bool shown(int32_t n) { return window(n)->visible != 0; }
};

// Name entries repeat with different prices (entry 2 costs 12 on map 0x223 and 56 on 0x292), so
// neither can be worked out from the other. The rows are not in map order either, as 0x26F stands
// before 0x26D.
TEST_F(Inn, ThePriceComesFromTheRowOfTheMap) {
    const struct {
        int32_t map, name_entry, price;
    } rows[] = {
        {0x20A, 1, 8},   {0x223, 2, 12},  {0x22F, 3, 16},  {0x238, 4, 32},  {0x23F, 5, 36},  {0x25B, 6, 48},
        {0x25D, 7, 44},  {0x263, 8, 80},  {0x26F, 9, 84},  {0x26D, 10, 88}, {0x279, 11, 52}, {0x292, 2, 56},
        {0x29D, 12, 60}, {0x2A5, 4, 68},  {0x2AC, 13, 72}, {0x2C4, 6, 80},  {0x2C6, 14, 76}, {0x2CB, 8, 84},
        {0x2D6, 15, 88}, {0x249, 21, 44}, {0x2B3, 21, 76},
        {0x20B, 1, 1}, // not an inn's map: the end record
        {0x1000, 1, 1},
    };
    for (const auto& r : rows) {
        // The index can be used without a check: an unlisted map gives the end record, which holds
        // a usable name entry 1 and price 1.
        const fieldscreen_inn& row = fieldscreen_inns[fieldscreen_find_inn(r.map)];
        EXPECT_EQ(row.name_entry, r.name_entry) << std::hex << r.map;
        EXPECT_EQ(row.price, r.price) << std::hex << r.map;
    }
    EXPECT_EQ(fieldscreen_inns[FIELDSCREEN_INNS - 1].map, 0) << "the end record closes the table";
}

TEST_F(Inn, TheQuestionNamesTheInnTheMoneyAndThePricePerCreature) {
    const struct {
        const char* name;
        int32_t map;
        std::string inn_name, price;
    } cases[] = {
        {"the first inn", 0x20A, "N1", digits(8)},
        {"the last row", 0x2B3, "N21", digits(76)},
        {"a map not in the table", 0x300, "N1", digits(1)},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set after SetUp, which puts the map back to 0x20A.
        gamestate_data.current_map = c.map;
        gamestate_data.money = 1234;
        party(2);
        open();
        ASSERT_TRUE(run_to(3)) << c.name;
        EXPECT_EQ(text(1), c.inn_name) << c.name;
        EXPECT_EQ(text(2), digits(1234)) << c.name;
        EXPECT_EQ(text(3), "N16") << c.name;
        EXPECT_EQ(text(4), "N17") << c.name;
        // The price shares window 4 with the question and is for one creature: with two members at
        // the first inn it reads 8, not the 16 they would pay.
        EXPECT_EQ(text(4, 1), c.price) << c.name;
        EXPECT_EQ(text(5), "N18") << c.name;
        EXPECT_EQ(text(6), "N19") << c.name;
        for (int32_t n = 1; n <= 6; n++) EXPECT_TRUE(shown(n)) << c.name << " window " << n;
        EXPECT_EQ(inn()->party_count, 2) << c.name;
        // Animation 0 belongs to the name panel and 1 to the question's panel. Both must be fully
        // open by the time an answer is taken.
        EXPECT_EQ(inn()->anims[0].value, WINDOW_ANIM_OPEN) << c.name;
        EXPECT_EQ(inn()->anims[1].value, WINDOW_ANIM_OPEN) << c.name;
    }
}

// The field opens the inn on its map layer, whose position is the map's scroll: the panels
// still stand on the screen beside the windows, the name panel's halves at (16, 12) and
// (224, 12), the question's at (108, 44).
TEST_F(Inn, ThePanelsLieOnTheScreenWhateverTheMapsScroll) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    // Positions carry 8 fraction bits, so this scrolls the map to (960, 200), far enough that a
    // panel drawn relative to the layer would miss its expected place.
    layer->set_pos(layer, 960 << 8, 200 << 8);
    party(1);
    open();
    ASSERT_TRUE(run_to(3));
    // Empties the layer's ordering table and rewinds the packet buffer, then runs the inn's task
    // alone, so the packets read below come from that single run and not from earlier frames.
    layer->clear_ot(layer);
    gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
    root = heap_objects.task_run(root);
    std::vector<uint32_t> places; // y << 16 | x of each sprite rectangle, in drawing order
    // Keeps four-word packets whose command byte is 0x64 to 0x67, the textured rectangles of free
    // size; the mask 0xFC drops the two low flag bits. Word 1 is the position. Each find goes in
    // at the front because the list is linked in the reverse of the order the inn added them.
    for (const std::vector<uint32_t>& packet :
         linked_packets(layer->ot_entry(layer, 1), layer->ot_current(layer), (uint32_t)layer->length))
        if (packet.size() == 4 && (packet[0] >> 24 & 0xFC) == 0x64) places.insert(places.begin(), packet[1]);
    // For example 12 << 16 | 16 is 786448, the left half of the name panel.
    EXPECT_EQ(places, (std::vector<uint32_t>{12u << 16 | 16, 12u << 16 | 224, 44u << 16 | 108}));
}

// The inn's panels open over 10 frames and close over 5, halved by fast transitions and taken in
// one step by instant ones: the frames from the inn's start until its question is asked (the name
// panel open, then the question's), and from a cancel until the inn has ended (the question's
// panel closed, then the name's).
TEST_F(Inn, ItsPanelsOpenAndCloseByTheFastTransitionsSetting) {
    // Two panels move each way. Fast takes 24 - 14 = 10 frames off the opening, 5 for each panel,
    // and 15 - 9 = 6 off the closing, 3 for each, which fits 5 frames halved and rounded down to
    // 2.
    const struct {
        const char* name;
        int32_t setting;
        int32_t asked_at, ended_after;
    } cases[] = {
        {"normal", 0, 24, 15},
        {"fast", 1, 14, 9},
        {"instant", 2, 4, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        patches.fast_transitions_speed = c.setting;
        gamestate_data.money = 500;
        party(1);
        open();
        int32_t asked_at = 0;
        // asked_at stays 0 if the question does not appear within 60 frames, and the comparison
        // below then fails instead of the loop running on.
        for (int32_t f = 1; f <= 60 && !asked_at; f++) {
            frame();
            if (root->state == 1 && window(4)->visible) asked_at = f;
        }
        EXPECT_EQ(asked_at, c.asked_at) << c.name;
        press(PAD_CROSS);
        // The count starts at 2 for the press itself, and each further frame adds one: the normal
        // 15 means 13 more frames after the press. The limit of 60 leaves root set if the inn
        // hangs, which the next check reports.
        int32_t ended_after = 2;
        while (root && ended_after < 60) {
            frame();
            ended_after++;
        }
        EXPECT_EQ(root, nullptr) << c.name;
        EXPECT_EQ(ended_after, c.ended_after) << c.name;
    }
}

TEST_F(Inn, NoOrCancelClosesWithoutPaying) {
    // The money would easily cover three creatures at 8, so an answer wrongly taken as yes would
    // show as 476 left. The last row moves back to yes first, since cancel must close the inn
    // wherever the choice stands.
    const struct {
        const char* name;
        std::vector<uint16_t> presses;
    } cases[] = {
        {"no, confirmed", {PAD_DOWN, PAD_CIRCLE}},
        {"cancel on yes", {PAD_CROSS}},
        {"down, up again, then cancel", {PAD_DOWN, PAD_UP, PAD_CROSS}},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.money = 500;
        party(3);
        open();
        ASSERT_TRUE(run_to(3)) << c.name;
        for (uint16_t word : c.presses) press(word);
        for (int32_t n = 0; n < 40 && root; n++) frame();
        EXPECT_EQ(root, nullptr) << c.name << ": the inn ended";
        EXPECT_EQ(gamestate_data.money, 500) << c.name;
        EXPECT_EQ(gamestate_data.creatures[2].vexling.stats[2], 3) << c.name << ": not healed";
    }
}

// The money is the exact sum, the lowest that may pay: 3 x 8 = 24, 1 x 76 = 76 and 2 x 1 = 2.
// Nothing must be left over.
TEST_F(Inn, RestingWithExactlyThePriceHealsTheParty) {
    const struct {
        const char* name;
        int32_t map, members, money;
    } cases[] = {
        {"three creatures at 8", 0x20A, 3, 24},
        {"one creature at 76", 0x2B3, 1, 76},
        {"two creatures where the map has no inn: 1 each", 0x300, 2, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = c.map;
        gamestate_data.money = c.money;
        party(c.members);
        open();
        ASSERT_TRUE(run_to(3)) << c.name;
        press(PAD_CIRCLE);
        // By sub-state 22 both the money and the healing are settled, though the inn is still
        // running.
        ASSERT_TRUE(run_to(22)) << c.name;
        EXPECT_EQ(gamestate_data.money, 0) << c.name;
        for (int32_t slot = 0; slot < c.members; slot++) {
            const vexling_record& v = gamestate_data.creatures[slot + 2].vexling;
            EXPECT_EQ(v.stats[2], 40) << c.name << " slot " << slot;
            EXPECT_EQ(v.stats[4], 20) << c.name << " slot " << slot;
            EXPECT_EQ(v.reductions[0], 0) << c.name << " slot " << slot;
            EXPECT_EQ(v.reductions[2], 0) << c.name << " slot " << slot;
        }
        EXPECT_EQ(gamestate_data.creatures[c.members + 2].vexling.stats[2], 0) << c.name << ": not a party creature";
    }
}

// 23 is one less than the 3 x 8 = 24 asked, the closest amount that must be refused.
TEST_F(Inn, TooLittleMoneyShowsTheShortageAndAsksAgain) {
    gamestate_data.money = 23;
    party(3);
    open();
    ASSERT_TRUE(run_to(3));
    press(PAD_CIRCLE);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->substate, 11) << "the question's panel closes";
    ASSERT_TRUE(run_to(31)) << root->substate;
    EXPECT_EQ(inn()->anims[1].value, 0) << "the question's panel closed";
    EXPECT_EQ(inn()->anims[2].value, WINDOW_ANIM_OPEN) << "the message panel open";
    // The message takes over the question's window 4, while the answer windows 5 and 6 are hidden
    // until the question returns.
    EXPECT_EQ(text(4), "N20");
    EXPECT_TRUE(shown(4));
    EXPECT_FALSE(shown(5));
    EXPECT_FALSE(shown(6));
    EXPECT_EQ(gamestate_data.money, 23);
    for (int32_t n = 0; n < 5; n++) frame();
    EXPECT_EQ(root->substate, 31) << "the message waits for the confirm button";
    // Emptied so that the first recorded sound is the one made by this press.
    recorded_sounds().clear();
    press(PAD_CIRCLE);
    EXPECT_EQ(recorded_sounds().front(), 0x4001Cu);
    // The same inn goes back to waiting for an answer; it is neither closed nor opened anew, and
    // nothing has been paid or healed on the way.
    ASSERT_TRUE(run_to(3));
    EXPECT_EQ(text(4), "N17");
    EXPECT_EQ(inn()->anims[2].value, 0);
    EXPECT_EQ(inn()->anims[1].value, WINDOW_ANIM_OPEN);
    EXPECT_EQ(gamestate_data.money, 23);
    EXPECT_EQ(gamestate_data.creatures[2].vexling.stats[2], 3);
}

TEST_F(Inn, AfterPayingTheScreenStaysDarkForTheWaitThenBrightensAndTheMusicReturns) {
    gamestate_data.money = 100;
    // Set before the inn opens, as the music that must be heard again when it ends.
    sound_module.exclusive = MUSIC;
    party(2);
    open();
    ASSERT_TRUE(run_to(3));
    press(PAD_CIRCLE);
    ASSERT_EQ(root->substate, 21);
    // Copied now as the start of the wait, so that later clock readings are measured against the
    // payment and not against a mark that might be moved.
    const int32_t mark = inn()->clock_mark;
    // The root's work area is read as an array of task pointers, with the fade at its own place.
    // Direction 0 darkens and 1 brightens.
    auto* fade = (fade_task_record*)((task_object**)root->work)[FIELDSCREEN_PLACE_FADE];
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->direction, 0);
    // A reference, so sounds recorded by later frames appear in it without asking for it again.
    std::vector<uint32_t>& sounds = recorded_sounds();
    ASSERT_FALSE(std::find(sounds.begin(), sounds.end(), (uint32_t)PAYMENT_SOUND) == sounds.end());
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), (uint32_t)MUSIC) == sounds.end());
    ASSERT_TRUE(run_to(22));
    EXPECT_EQ(gamestate_data.money, 100 - 16);
    // Dark while no more than the wait has passed since the payment began: the clock as the
    // inn saw it in each frame.
    int32_t seen = gfx_module.gfx_clock();
    for (int32_t frames = 0; root->substate == 22 && frames < 1000; frames++) {
        EXPECT_LE(seen - mark, FIELDSCREEN_DARK_TIME);
        EXPECT_EQ(fade->task.state, FADE_DONE);
        EXPECT_EQ(fade->level, FADE_LEVEL_FULL);
        // Read before the frame runs, because this is the clock the inn decides on. Read
        // afterwards, it could already have moved on and the limit would be checked against the
        // wrong value.
        seen = gfx_module.gfx_clock();
        frame();
    }
    ASSERT_EQ(root->substate, 23);
    // The wait ends only once more than the dark time has passed; a difference exactly equal to it
    // still counts as dark.
    EXPECT_GT(seen - mark, FIELDSCREEN_DARK_TIME);
    EXPECT_EQ(fade->direction, 1) << "brightening";
    // The music must not start with the brightening. It is the last sound recorded once the inn
    // has ended.
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), (uint32_t)MUSIC) == sounds.end());
    for (int32_t n = 0; n < 30 && root; n++) frame();
    EXPECT_EQ(root, nullptr) << "the inn ended";
    EXPECT_EQ(sounds.back(), (uint32_t)MUSIC) << "the map's music again";
}

// The money covers exactly two creatures. Counting the third slot would ask 3 x 8 = 24 and bring
// up the shortage message, so sub-state 22 would not be reached.
TEST_F(Inn, APartySlotNamingNoCreatureIsNeitherChargedNorHealed) {
    gamestate_data.money = 16;
    party(2);
    gamestate_data.party[2] = 8; // one past the save's creatures
    open();
    ASSERT_TRUE(run_to(3));
    EXPECT_EQ(inn()->party_count, 2);
    press(PAD_CIRCLE);
    ASSERT_TRUE(run_to(22));
    EXPECT_EQ(gamestate_data.money, 0) << "two creatures at 8";
    EXPECT_EQ(gamestate_data.creatures[2].vexling.stats[2], 40);
    EXPECT_EQ(gamestate_data.creatures[3].vexling.stats[2], 40);
}

}} // namespace
