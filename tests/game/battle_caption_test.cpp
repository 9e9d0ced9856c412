// The battle captions: which text entry each of the two windows shows with which parameters,
// kind by kind, on synthetic text files whose entry n is recognisable; the follow-up pages of
// kinds 10 and 20; the windows opening one after the other; the prompt that waits for a new
// press of CIRCLE or goes on by itself with the skip-dialogues mod; and the timed page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Checks what battle captions say and when their pages open, wait and close. start asks for a
// caption in slot 0 of the idle task's work, and caption and window read it back from there. The
// texts are composed at once, but both windows stay hidden until frame, which moves the clock,
// sets the pad and runs the task tree. An ended caption stays in its slot until the following
// frame, so a loop over cases runs one more frame, or kills the caption and clears the slot,
// before the next start.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, CIRCLE = 0x2000, CONFIRM_SOUND = 0x4001C };

// Follows the links of the layer's ordering table from its current start to entry 0 and counts the
// packets met, which tells whether something more was drawn in a frame.
size_t packet_count(gfx_layer* layer) {
    return linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length).size();
}

// Uses the stored length and not a terminator, since the bytes are the game's own text codes. A
// text that was never set has no data and reads as empty.
std::string text_of(const message_window* w, int32_t n) {
    const message_text& t = w->texts[n];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

// Record 0 and then as many parameters as expected.
std::vector<std::string> texts_of(const message_window* w, size_t count) {
    // Just count texts are read, so a parameter beyond the expected ones is not noticed by a
    // comparison with this list.
    std::vector<std::string> out;
    for (size_t n = 0; n < count; n++) out.push_back(text_of(w, (int32_t)n));
    return out;
}

class BattleCaption : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        pad_state.pad_reset_map(0);
        // Saved before the recorder takes the entry over; TearDown puts it back.
        kept_play = sound_module.sound_play;
        sound_recorder_install();
        gfx_module.clock = 0;
        const char* names[] = {"Ash", "Bree", "Cole"};
        for (int32_t i = 0; i < 3; i++) {
            gamestate_data.party[i] = i;
            strcpy(gamestate_data.creatures[i].vexling.name, names[i]);
        }
        // Enemy slots 0 to 2: keys 500 to 502, whose species names are 150 to 152.
        std::vector<enemy_fixture> enemies;
        for (int16_t k = 0; k < 3; k++) {
            enemy_fixture e{(int16_t)(500 + k)};
            e.name = (int16_t)(150 + k);
            enemies.push_back(e);
        }
        battle_file_serve(463, enemy_table_file(enemies));
        for (int32_t k = 0; k < 3; k++) {
            *battle_slot(PARTY, k) = {};
            battle_slot(PARTY, k)->species = (int16_t)(383 + k);
            battle_slot(PARTY, k)->max_hp = battle_slot(PARTY, k)->hp = 50;
            *battle_slot(ENEMY, k) = {};
            battle_slot(ENEMY, k)->species = (int16_t)(500 + k);
            battle_slot(ENEMY, k)->max_hp = battle_slot(ENEMY, k)->hp = 50;
        }
        // Different slots on the two sides, and neither is slot 0, so a caption that took the
        // wrong side or simply the first fighter would show another name.
        battle.current_fighter[0] = 1; // "Bree"
        battle.current_fighter[1] = 2; // "S152"
        root = battle_idle_task();
        layer = gfx_module.gfx_find_layer(BATTLE_CAPTION_LAYER);
        // A failure here keeps the test body from running, so frame never works on a null layer.
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override {
        sound_module.sound_play = kept_play;
        // Some tests switch this on and may stop halfway, so it is switched off here for the next
        // one.
        patches.skip_dialogues_on = 0;
        battle_power_on();
    }

    battle_caption* start(int32_t kind, std::vector<int32_t> args) {
        // Arguments that a case leaves out become 0, and the caption always gets an array of its
        // full length.
        args.resize(BATTLE_CAPTION_ARGS);
        battle_caption_show(&((task_object**)root->work)[0], kind, args.data());
        return caption();
    }
    // Read from the slot at each call, because running the tree can empty it; a pointer kept from
    // before a frame may be stale.
    battle_caption* caption() const { return (battle_caption*)((task_object**)root->work)[0]; }
    const message_window* window(int32_t n) const {
        return (const message_window*)((task_object**)caption()->task.work)[n];
    }

    // One frame: the clock moves on by units, then the tree runs with these newly pressed
    // buttons (held stays as given: it is not read as a press).
    void frame(uint16_t pressed = 0, int32_t units = 1, uint16_t held = 0) {
        gfx_module.clock += units;
        pad_state.controllers[0].pressed = pressed;
        // A newly pressed button also counts as held, as on a real pad, while held alone leaves
        // pressed at 0.
        pad_state.controllers[0].held = (uint16_t)(held | pressed);
        // The table is emptied and the packet pointer set back to the start of the drawing buffer,
        // so packet_count sees one frame's drawing and the buffer does not fill up over many
        // frames.
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        root = heap_objects.task_run(root);
    }

    // Frames until the page waits for the button.
    void open_page() {
        // Stops as soon as the prompt is up, or when the caption is gone. The two checks below
        // leave this helper alone and not the calling test, though they do mark it as failed.
        for (int32_t n = 0; n < 30 && caption() && !caption()->prompt_shown; n++) frame();
        ASSERT_NE(caption(), nullptr);
        ASSERT_EQ(caption()->prompt_shown, 1) << "the page never waited";
    }

    // True both in the frame where the caption ends and after its slot has been emptied, so it can
    // be asked at either moment.
    bool ended() const { return caption() == nullptr || caption()->task.state == TASK_STATE_END; }

    int32_t (*kept_play)(uint32_t) = nullptr;
    task_object* root = nullptr;
    gfx_layer* layer = nullptr;
};

// No frame is run, so this sees what the start composes by itself. M22 is the heading that takes a
// fighter's name. The order of the arguments changes with the kind: kind 3 has the side first,
// kind 2 the text first, and kinds 7 and 15 add a slot. Kind 16 works out its third number itself,
// 3 x 4 = 12, and kind 18 picks M143 or M34 by its third argument.
TEST_F(BattleCaption, EachKindComposesItsTwoWindows) {
    struct {
        const char* name;
        int32_t kind;
        std::vector<int32_t> args;
        int32_t windows;
        std::vector<std::string> upper, lower; // record 0, then parameters 1, 2, 3
    } cases[] = {
        {"1: a plain text", 1, {7}, 1, {"M7"}, {""}},
        {"2: a text under the party's current fighter", 2, {66, PARTY}, 2, {"M22", "Bree"}, {"M66"}},
        {"2: under the enemy's current fighter", 2, {95, ENEMY}, 2, {"M22", "S152"}, {"M95"}},
        {"3: a technique used", 3, {ENEMY, 12}, 2, {"M22", "S152"}, {"M9", "K12"}},
        {"4: damage", 4, {PARTY, 42}, 2, {"M22", "Bree"}, {"M11", num(42)}},
        {"5: a technique", 5, {PARTY, 13}, 2, {"M22", "Bree"}, {"M10", "K13"}},
        {"6: text 37", 6, {ENEMY}, 2, {"M22", "S152"}, {"M37"}},
        {"7: a text under a named enemy", 7, {41, ENEMY, 0}, 2, {"M22", "S150"}, {"M41"}},
        {"7: a text under a named party fighter", 7, {90, PARTY, 2}, 2, {"M22", "Cole"}, {"M90"}},
        {"8: a number", 8, {PARTY, 7}, 2, {"M22", "Bree"}, {"M34", num(7)}},
        {"12: a form's species name", 12, {PARTY, 44}, 2, {"M22", "Bree"}, {"M55", "S44"}},
        {"13: an arrival", 13, {45}, 2, {"M78"}, {"M79", "S45"}},
        {"14: an item used", 14, {ENEMY, 5}, 2, {"M22", "S152"}, {"M9", "I5"}},
        {"15: status damage of a named fighter", 15, {ENEMY, 1, 25}, 2, {"M22", "S151"}, {"M85", num(25)}},
        {"16: two numbers and their product", 16, {PARTY, 3, 4}, 2, {"M22", "Bree"}, {"M35", num(3), num(4), num(12)}},
        {"17: an item heading", 17, {6}, 2, {"M38"}, {"M9", "I6"}},
        {"18: flagged", 18, {PARTY, 9, 1}, 2, {"M22", "Bree"}, {"M143", num(9)}},
        {"18: not flagged", 18, {PARTY, 9, 0}, 2, {"M22", "Bree"}, {"M34", num(9)}},
        {"19: a stat text", 19, {PARTY, 2}, 2, {"M22", "Bree"}, {"M75"}},
        {"22: a learnt technique", 22, {14}, 2, {"M140"}, {"M9", "K14"}},
        {"0 composes nothing", 0, {7, 0, 0}, 0, {""}, {""}},
        {"23 composes nothing", 23, {7, 0, 0}, 0, {""}, {""}},
    };
    for (const auto& c : cases) {
        battle_caption* cap = start(c.kind, c.args);
        // Holds for kinds 0 and 23 too: they count as started although they compose no window.
        EXPECT_EQ(cap->started, 1) << c.name;
        EXPECT_EQ(cap->window_count, c.windows) << c.name;
        EXPECT_EQ(texts_of(window(0), c.upper.size()), c.upper) << c.name;
        EXPECT_EQ(texts_of(window(1), c.lower.size()), c.lower) << c.name;
        EXPECT_EQ(window(0)->visible, 0) << c.name << ": the main opens the windows";
        EXPECT_EQ(window(1)->visible, 0) << c.name;
        heap_objects.task_kill(&cap->task);
        ((task_object**)root->work)[0] = nullptr;
    }
}

// Condition by condition, the names of the matching fighters go into one heading: M22 for one
// name, M23 for two, M24 for three. The second window's text depends on the condition, and if
// nobody matches the page is the single window M47.
TEST_F(BattleCaption, KindNineNamesTheFightersThatMeetItsCondition) {
    struct {
        const char* name;
        int32_t condition;
        std::vector<std::string> upper; // empty: nobody
        std::string lower;
    } cases[] = {
        {"1: status bit 0, alive", 1, {"M22", "S150"}, "M40"},
        {"2: status bit 1", 2, {"M22", "S151"}, "M41"},
        {"3: status bit 2, the fallen one not counted", 3, {}, ""},
        {"4: any status, alive", 4, {"M23", "S150", "S151"}, "M44"},
        {"5: down", 5, {"M22", "S152"}, "M45"},
        {"6: present", 6, {"M24", "S150", "S151", "S152"}, "M46"},
        {"7: alive", 7, {"M23", "S150", "S151"}, "M48"},
        {"8: alive", 8, {"M23", "S150", "S151"}, "M49"},
        {"9: alive", 9, {"M23", "S150", "S151"}, "M50"},
        {"0: alive and hurt, with the number", 0, {"M22", "S151"}, "M34"},
        {"10: as 0", 10, {"M22", "S151"}, "M34"},
    };
    for (const auto& c : cases) {
        // Slot 0 status 9, slot 1 status 10 and hurt, slot 2 down with status 11.
        battle_slot(ENEMY, 0)->status = BATTLE_STATUS_9;
        // Slot 1 has 20 of 50 hit points and is the one fighter both alive and hurt, so conditions
        // 0 and 10 name S151 alone. Slot 2 carries the status that condition 3 asks for, but with
        // 0 hit points it does not count.
        battle_slot(ENEMY, 1)->status = BATTLE_STATUS_10;
        battle_slot(ENEMY, 1)->hp = 20;
        battle_slot(ENEMY, 2)->status = BATTLE_STATUS_11;
        battle_slot(ENEMY, 2)->hp = 0;
        battle_caption* cap = start(9, {ENEMY, c.condition, 61});
        if (c.upper.empty()) {
            EXPECT_EQ(texts_of(window(0), 1), std::vector<std::string>{"M47"}) << c.name << ": nobody";
            EXPECT_EQ(cap->window_count, 1) << c.name;
            EXPECT_EQ(cap->name_count, 0) << c.name;
        } else {
            EXPECT_EQ(texts_of(window(0), c.upper.size()), c.upper) << c.name;
            EXPECT_EQ(text_of(window(1), 0), c.lower) << c.name;
            EXPECT_EQ(cap->window_count, 2) << c.name;
            // M34 is the one text of this table that takes the number, so the argument 61 is
            // looked for just there.
            if (c.lower == "M34") {
                EXPECT_EQ(text_of(window(1), 1), num(61)) << c.name;
            }
        }
        heap_objects.task_kill(&cap->task);
        ((task_object**)root->work)[0] = nullptr;
    }
}

TEST_F(BattleCaption, AnEmptySlotIsNeverNamed) {
    // Species 0 marks a slot as empty. Condition 6 asks for those present, so slots 0 and 2
    // remain, and the heading is the one for two names.
    battle_slot(PARTY, 1)->species = 0;
    start(9, {PARTY, 6, 0});
    EXPECT_EQ(texts_of(window(0), 3), (std::vector<std::string>{"M23", "Ash", "Cole"}));
}

TEST_F(BattleCaption, KindTenShowsTheNumberOnASecondPageForTheSameFighter) {
    // The second argument picks slot 0, hence S150 on both pages; the enemy's current fighter
    // would have been S152. The number 30 waits for the second page.
    start(10, {ENEMY, 0, 30});
    open_page();
    EXPECT_EQ(texts_of(window(0), 2), (std::vector<std::string>{"M22", "S150"}));
    EXPECT_EQ(text_of(window(1), 0), "M39");
    // The first press turns the page and the caption lives on in the same slot; the press on the
    // second page ends it.
    frame(CIRCLE);
    ASSERT_FALSE(ended()) << "a second page follows";
    open_page();
    EXPECT_EQ(texts_of(window(0), 2), (std::vector<std::string>{"M22", "S150"}));
    EXPECT_EQ(texts_of(window(1), 2), (std::vector<std::string>{"M34", num(30)}));
    frame(CIRCLE);
    EXPECT_TRUE(ended());
}

// The side given is the one that takes the damage. The second page moves to the current fighter of
// the other side and shows the same number under M34: for the enemy, S152 with M11 and 33, then
// Bree with M34 and 33.
TEST_F(BattleCaption, KindTwentyShowsTheDamageThenTheNumberForTheOtherSide) {
    struct {
        int32_t side;
        std::string first, second; // the names on the two pages
    } cases[] = {{ENEMY, "S152", "Bree"}, {PARTY, "Bree", "S152"}};
    for (const auto& c : cases) {
        start(20, {c.side, 33});
        open_page();
        EXPECT_EQ(texts_of(window(0), 2), (std::vector<std::string>{"M22", c.first})) << c.side;
        EXPECT_EQ(texts_of(window(1), 2), (std::vector<std::string>{"M11", num(33)})) << c.side;
        frame(CIRCLE);
        open_page();
        EXPECT_EQ(texts_of(window(0), 2), (std::vector<std::string>{"M22", c.second})) << c.side;
        EXPECT_EQ(texts_of(window(1), 2), (std::vector<std::string>{"M34", num(33)})) << c.side;
        frame(CIRCLE);
        EXPECT_TRUE(ended()) << c.side;
        // Lets the tree remove the ended caption before the next case starts one in the same slot.
        frame();
    }
}

// The clock moves one unit a frame, so the values noted when each window is first visible give the
// gap in units. The skip-dialogues setting must not shorten it.
TEST_F(BattleCaption, TheWindowsOpenOneAfterTheOtherMoreThanThreeUnitsApart) {
    for (int32_t skip : {0, 1}) {
        patches.skip_dialogues_on = skip;
        start(2, {66, PARTY});
        int32_t upper_at = -1, lower_at = -1;
        for (int32_t n = 0; n < 20 && lower_at < 0; n++) {
            frame();
            if (upper_at < 0 && window(0)->visible) upper_at = gfx_module.clock;
            if (lower_at < 0 && window(1)->visible) lower_at = gfx_module.clock;
        }
        ASSERT_GE(upper_at, 0) << skip;
        ASSERT_GE(lower_at, 0) << skip;
        EXPECT_GT(lower_at - upper_at, 3) << skip;
        // Closes the page and runs one frame more, so that the second pass finds the slot empty.
        open_page();
        frame(CIRCLE);
        frame();
    }
}

TEST_F(BattleCaption, ThePageWaitsForANewPressOfCircle) {
    start(1, {7});
    open_page();
    // CIRCLE is held without being newly pressed, as when the button of an earlier page has not
    // been let go.
    for (int32_t n = 0; n < 5; n++) frame(0, 1, CIRCLE);
    EXPECT_FALSE(ended()) << "a held button is not a press";
    frame(0x4000);
    EXPECT_FALSE(ended()) << "another button";
    EXPECT_TRUE(recorded_sounds().empty());
    frame(CIRCLE);
    EXPECT_TRUE(ended());
    // Exactly one sound: neither the held button nor the other button may have added any.
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM_SOUND});
    frame();
    EXPECT_EQ(caption(), nullptr) << "the ended caption is gone";
}

// The page closes by itself without a press, but its prompt still has to be seen for one frame,
// and the confirmation sound belongs to a real press.
TEST_F(BattleCaption, WithSkipDialoguesThePromptShowsForOneFrameAndTheCaptionGoesOn) {
    patches.skip_dialogues_on = 1;
    start(2, {66, PARTY});
    int32_t prompt_frames = 0;
    for (int32_t n = 0; n < 30 && !ended(); n++) {
        frame();
        // The end is checked first, since caption may be null by then.
        if (!ended()) prompt_frames += caption()->prompt_shown;
    }
    EXPECT_TRUE(ended());
    EXPECT_EQ(prompt_frames, 1);
    EXPECT_TRUE(recorded_sounds().empty()) << "no confirmation sound";
}

TEST_F(BattleCaption, TheSkipDialoguesStateIsReadWhileThePageWaits) {
    start(1, {7});
    open_page();
    frame();
    EXPECT_FALSE(ended());
    // Changed after the prompt is already up: the very next frame must act on it, so the setting
    // cannot be one that is read once when the caption starts.
    patches.skip_dialogues_on = 1;
    frame();
    EXPECT_TRUE(ended());
}

TEST_F(BattleCaption, ATimedPageClosesAfterTwentyOneUnits) {
    struct {
        const char* name;
        int32_t skip;
        uint16_t held;
    } cases[] = {{"CIRCLE held", 0, CIRCLE}, {"nothing held", 0, 0}, {"skip-dialogues on", 1, 0}};
    for (const auto& c : cases) {
        patches.skip_dialogues_on = c.skip;
        battle_caption* cap = start(1, {82});
        frame();
        // Called after one frame, it turns the page into one that closes by the clock and takes
        // the prompt away. The count of units starts here.
        cap->show_timed(cap);
        EXPECT_EQ(cap->prompt_shown, 0) << c.name;
        // One unit a frame: after 20 the page is still open and the next unit closes it. A held
        // CIRCLE and the skip-dialogues setting leave that time as it is.
        for (int32_t n = 0; n < 20; n++) frame(0, 1, c.held);
        EXPECT_FALSE(ended()) << c.name << ": 20 units";
        frame(0, 1, c.held);
        EXPECT_TRUE(ended()) << c.name << ": 21 units";
        EXPECT_TRUE(recorded_sounds().empty()) << c.name;
        frame();
    }
}

// A press ends a timed page after 2 units instead of 21. Unlike a press at the prompt, it makes no
// confirmation sound.
TEST_F(BattleCaption, ANewPressClosesATimedPageAtOnce) {
    battle_caption* cap = start(1, {82});
    frame();
    cap->show_timed(cap);
    frame(0, 1);
    EXPECT_FALSE(ended());
    frame(CIRCLE, 1);
    EXPECT_TRUE(ended());
    EXPECT_TRUE(recorded_sounds().empty());
}

TEST_F(BattleCaption, ThePromptArrowIsDrawnOnlyWhileThePageWaits) {
    // Kind 1 has a single window, so the later rise in packets cannot come from a second window
    // opening.
    start(1, {7});
    frame();
    size_t plain = packet_count(layer);
    EXPECT_GT(plain, 0u) << "the caption's frame";
    open_page();
    frame();
    EXPECT_GT(packet_count(layer), plain) << "the arrow too";
}

// A caption that is created but not shown has nothing to compose. Ten frames of 5 units, each with
// a press of CIRCLE, must neither start it nor end it.
TEST_F(BattleCaption, AnUnstartedCaptionWaits) {
    battle_caption* c = battle_caption_new();
    ((task_object**)root->work)[0] = &c->task;
    for (int32_t n = 0; n < 10; n++) frame(CIRCLE, 5);
    EXPECT_FALSE(ended());
    EXPECT_EQ(c->task.substate, CAPTION_WAIT_START);
}

}} // namespace
