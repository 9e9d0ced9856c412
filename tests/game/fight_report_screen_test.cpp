// The battle report through the screen harness on synthetic files, species and tables: the
// experience share, the money and the dropped item with their limits, the map it returns to,
// the dialog's confirm button, a member's growth with its dialogs and experience roll, the
// level-up recovery, and a picture of a panel with a level-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stfgtrep/stfgtrep_80082F6C.h"
#include "src/stfgtrep/stfgtrep_80087000.h"
#include "src/stfgtrep/stfgtrep_80088000.h"
#include "support/fight_report_tables.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint16_t { CIRCLE = PAD_CIRCLE };
enum : uint32_t {
    SOUND_LIST_CONFIRM = 0x4001C,
    SOUND_ROLL = 0x800452C6,
    SOUND_SKILL_UP = 0x4000C,
    SOUND_LEVEL_UP = 0x4000B,
};
enum : int32_t {
    REPORT_MAP = 0x1400,
    FIELD_MAP = 0x0203,
    SKILL = 30, // species position 20: a skill with a technique at skill level 2
    ITEM = 45,
    SHEET_PALETTE_Y = 496, // below both draw buffers (lines 0 to 239 and 256 to 495)
    PANEL_FRAME = 31,
    PANEL_W = 110,
    PANEL_H = 44,
};

vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

// Species position p has id 10 + p, experience factor 10 and plain growth; position 20 is the
// skill SKILL, whose first technique (id 7) comes at skill level 2.
void species_table() {
    memset(records_species, 0, sizeof records_species);
    records_species_count = 21;
    for (int32_t p = 0; p < 21; p++) {
        uint8_t* s = records_species[p];
        s[0] = (uint8_t)(10 + p);
        s[60] = 10;
        s[62] = 10;
        s[65] = 20;
        s[66] = 12;
        s[85] = (uint8_t)(40 + p); // its name's entry
    }
    uint8_t* skill = records_species[20];
    skill[0] = SKILL;
    skill[30] = 7;
    skill[49] = 2;
    skill[55] = 50; // marked from skill level 50
}

// Three creatures at level 99 with 1,000 experience and no set skills.
void party() {
    for (int32_t n = 0; n < 3; n++) {
        vexling_record& v = creature(n);
        memset(&v, 0, sizeof v);
        v.name[0] = (char)('A' + n);
        v.stats[0] = 99;
        for (int16_t& s : v.set_skills) s = -1;
        creature(n).experience = 1000;
        gamestate_data.party[n] = n;
    }
}

struct results {
    int16_t reward = 1, item = 0, money_slot = 0;
    uint8_t took_part[3] = {};
    uint8_t fought_in[3][3] = {};
};

void write_results(const results& r) {
    memset(records_battle_results, 0, sizeof records_battle_results);
    memcpy(records_battle_results, &r.reward, 2);
    memcpy(records_battle_results + 2, &r.item, 2);
    memcpy(records_battle_results + 4, &r.money_slot, 2);
    for (int32_t s = 0; s < 3; s++) {
        records_battle_results[6 + 4 * s] = r.took_part[s];
        for (int32_t k = 0; k < 3; k++) records_battle_results[7 + 4 * s + k] = r.fought_in[s][k];
    }
}

struct report_run {
    screen_picture_set sheet;
    screen_harness h;

    // report_texts: the report file's entries whose wording the test gives.
    explicit report_run(const results& r, const std::map<int32_t, std::string>& report_texts = {})
        : h(REPORT_MAP) {
        records_language = 0;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        party();
        gamestate_data.return_map = FIELD_MAP;
        species_table();
        write_results(r);
        h.serve(85, screen_lettered_texts('P', 120, report_texts));
        h.serve(78, screen_lettered_texts('S'));
        h.serve(106, screen_lettered_texts('I'));
        h.serve(162, screen_lettered_texts('T'));
        std::vector<sprite_frame> cursor_frames;
        for (uint8_t id = 0; id <= 10; id++) cursor_frames.push_back({id, 0, -1, {{0, 0, 0}}});
        h.serve(646, entry_file({sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, cursor_frames)}));
        // The report's load gives its picture no palette place, so the palette lands at (0, 0),
        // inside the draw buffer, where the first frame drawn covers it. The synthetic sheet's
        // frames take their palette below the draw buffers instead, where it is uploaded below.
        sheet.palette_x = 0, sheet.palette_y = SHEET_PALETTE_Y;
        for (uint8_t f = 0; f <= 28; f++) sheet.frames.push_back({f, 16, 16});
        sheet.frames.push_back({29, 250, 30}); // the bottom frame
        sheet.frames.push_back({30, 64, 64});  // the background
        sheet.frames.push_back({PANEL_FRAME, PANEL_W, PANEL_H}); // the panel
        sheet.frames.push_back({32, 150, 14}); // a skill row
        sheet.frames.push_back({33, 120, 18}); // the header
        sheet.frames.push_back({34, 30, 10});  // the level-up flash
        sheet.frames.push_back({35, 30, 10});  // a skill's flash
        sheet.frames.push_back({36, 110, 4});  // the highlight
        sheet.frames.push_back({37, 6, 8});    // the current skill's arrow
        h.serve(0x79F, entry_file({sheet.description()}));
        h.name_frames(sheet);
        const std::vector<uint8_t> picture = sheet.tim();
        h.serve(0x7A0, entry_file({picture}));
        h.frame();
        tim_object* previous = tim_module;
        tim_object palette;
        tim_init(&palette);
        tim_set_image_pos(sheet.image_x, sheet.image_y);
        tim_set_palette_pos(sheet.palette_x, sheet.palette_y);
        EXPECT_EQ(tim_upload(picture.data()), 1);
        tim_make_current(previous);
        fight_report_tables_fill(); // the overlay's data is restored when it loads
        EXPECT_TRUE(report() && report()->task.state == 0) << "the report sets up after the tables are filled";
    }

    fight_report_record* report() const {
        return h.scene() ? (fight_report_record*)screen_place(h.scene(), 0) : nullptr;
    }
    message_window* dialog() const {
        return report() ? (message_window*)screen_place(&report()->task, FIGHT_REPORT_PLACE_DIALOG) : nullptr;
    }
    bool shown(const std::string& text) const {
        for (const auto& f : h.records)
            for (const auto& t : f.texts)
                if (t.text == text) return true;
        return false;
    }
    size_t sounds(uint32_t id) const {
        size_t n = 0;
        for (const auto& f : h.records) n += std::count(f.sounds.begin(), f.sounds.end(), id);
        return n;
    }
};

class FightReportScreen : public ::testing::Test {
protected:
    void TearDown() override {
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        memset(records_battle_results, 0, sizeof records_battle_results);
        memset(records_species, 0, sizeof records_species);
        records_species_count = 0;
        patches.xp_boost_active = 0;
        patches.party_xp_active = 0;
        patches.level_up_recover_active = 0;
    }
};

TEST_F(FightReportScreen, TheBattlesExperienceMoneyAndItem) {
    const struct {
        const char* shows;
        results r;
        int32_t worn_321, worn_322; // creature index, -1 none
        int32_t boost_tenths;
        int32_t money_before, count_before;
        int32_t experience[3];
        int32_t money, count;
    } cases[] = {
        {"one participant", {1, 0, 0, {1, 0, 0}}, -1, -1, 0, 0, 0, {120, 0, 0}, 240, 0},
        {"two participants", {1, 0, 0, {0, 1, 1}}, -1, -1, 0, 0, 0, {0, 72, 72}, 240, 0},
        {"three participants", {10, 0, 0, {1, 1, 1}}, -1, -1, 0, 0, 0, {239, 239, 239}, 1490, 0},
        {"item 321 after the share", {10, 0, 0, {1, 1, 1}}, 1, -1, 0, 0, 0, {239, 286, 239}, 1490, 0},
        {"nobody took part", {1, 0, 0, {0, 0, 0}}, -1, -1, 0, 0, 0, {0, 0, 0}, 240, 0},
        {"item 322 in the results' slot", {1, 0, 2, {1, 0, 0}}, -1, 2, 0, 0, 0, {120, 0, 0}, 288, 0},
        {"item 322 on another slot", {1, 0, 2, {1, 0, 0}}, -1, 1, 0, 0, 0, {120, 0, 0}, 240, 0},
        {"item 322 before the boost", {1, 0, 0, {1, 0, 0}}, -1, 0, 20, 0, 0, {240, 0, 0}, 576, 0},
        {"the money's limit", {1, 0, 0, {1, 0, 0}}, -1, -1, 0, 9999900, 0, {120, 0, 0}, 9999999, 0},
        {"the dropped item", {1, ITEM, 0, {1, 0, 0}}, -1, -1, 0, 0, 3, {120, 0, 0}, 240, 4},
        {"the item count's limit", {1, ITEM, 0, {1, 0, 0}}, -1, -1, 0, 0, 99, {120, 0, 0}, 240, 99},
        {"reward index 0", {0, 0, 0, {1, 1, 0}}, -1, -1, 0, 5, 0, {0, 0, 0}, 5, 0},
        {"a reward index past the table", {335, 0, 0, {1, 0, 0}}, -1, -1, 0, 5, 0, {0, 0, 0}, 5, 0},
        {"a negative reward index", {-1, 0, 0, {1, 0, 0}}, -1, -1, 0, 5, 0, {0, 0, 0}, 5, 0},
    };
    for (const auto& c : cases) {
        report_run run(c.r);
        if (c.worn_321 >= 0) creature(c.worn_321).equipped[5] = FIGHT_REPORT_EXPERIENCE_ITEM;
        if (c.worn_322 >= 0) creature(c.worn_322).equipped[4] = FIGHT_REPORT_MONEY_ITEM;
        gamestate_data.money = c.money_before;
        gamestate_data.bag[ITEM] = (uint8_t)c.count_before;
        patches.xp_boost_active = c.boost_tenths != 0;
        for (int32_t& t : patches.xb_tenths) t = c.boost_tenths;

        ASSERT_TRUE(run.h.run_until_map(3000)) << c.shows;
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}})) << c.shows;
        for (int32_t s = 0; s < 3; s++)
            EXPECT_EQ(creature(s).experience, 1000 + c.experience[s]) << c.shows << ": slot " << s;
        EXPECT_EQ(gamestate_data.money, c.money) << c.shows;
        EXPECT_EQ(gamestate_data.bag[ITEM], c.count) << c.shows;
        const bool any = c.experience[0] || c.experience[1] || c.experience[2];
        EXPECT_EQ(run.shown("P2"), any) << c.shows << ": the experience message";
        EXPECT_TRUE(run.shown("P10")) << c.shows << ": the money message";
        EXPECT_EQ(run.shown("P11"), c.r.item != 0) << c.shows << ": the item message";
        EXPECT_EQ(run.sounds(SOUND_ROLL), 9u * (size_t)((c.experience[0] != 0) + (c.experience[1] != 0) +
                                                        (c.experience[2] != 0)))
            << c.shows << ": nine frames of roll per member with experience";
        patches.xp_boost_active = 0;
    }
}

TEST_F(FightReportScreen, ARewardIndexOutsideTheTableIsARewardOfZeros) {
    fight_report_tables_fill();
    const struct {
        int32_t index, skill_base, experience, money;
    } cases[] = {
        {1, 12, 120, 240}, {334, 47, 235, 470}, {0, 0, 0, 0}, {335, 0, 0, 0}, {-1, 0, 0, 0}, {-32768, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const fight_report_reward r = fight_report_reward_at(c.index);
        EXPECT_EQ(r.skill_base, c.skill_base) << c.index;
        EXPECT_EQ(r.experience, c.experience) << c.index;
        EXPECT_EQ(r.money, c.money) << c.index;
    }
}

TEST_F(FightReportScreen, PartyExperienceGivesSittersTheirShare) {
    report_run run({1, 0, 0, {1, 0, 0}});
    creature(1).equipped[4] = FIGHT_REPORT_EXPERIENCE_ITEM;
    patches.party_xp_active = 1;
    patches.party_xp_share = 50;
    memset(patches.px_ko, 0, sizeof patches.px_ko);
    ASSERT_TRUE(run.h.run_until_map(3000));
    EXPECT_EQ(creature(0).experience, 1120);
    EXPECT_EQ(creature(1).experience, 1072) << "half of 120, and a fifth more for item 321";
    EXPECT_EQ(creature(2).experience, 1060);
}

// A party with an empty slot before its last creature: the member count is the number of its
// creatures, and the panels stand on the slots from 0 up to that count, an empty slot's panel
// without a name; a creature past them has no panel and gets no experience, though it took part
// and shares the battle's experience.
TEST_F(FightReportScreen, APartyWithAnEmptySlotHasAPanelPerCreatureFromSlot0) {
    // Slot s's panel stands at (17, 38 + 50 s): its colour just inside its top-left and
    // bottom-right corners pins it to the pixel.
    auto panel = [](const report_run& run, int32_t slot) {
        const std::vector<int> c = run.sheet.frame_rgb(PANEL_FRAME);
        const int32_t x = 17, y = 38 + 50 * slot, right = x + PANEL_W - 1, bottom = y + PANEL_H - 1;
        return std::vector<screen_pixel>{{"a panel's top left", x + 1, y + 1, c[0], c[1], c[2]},
                                         {"a panel's bottom right", right - 1, bottom - 1, c[0], c[1], c[2]}};
    };
    const struct {
        const char* shows;
        int32_t party[3];
        results r;
        int32_t experience[3];
        const char* named; // the one creature named on a panel
        const char* unnamed;
    } cases[] = {
        {"slots 0 and 2 filled", {0, -1, 2}, {1, 0, 0, {1, 0, 1}}, {72, 0, 0}, "A", "C"},
        {"slots 1 and 2 filled", {-1, 1, 2}, {1, 0, 0, {0, 1, 1}}, {0, 72, 0}, "B", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        report_run run(c.r);
        for (int32_t s = 0; s < 3; s++) gamestate_data.party[s] = c.party[s];
        int32_t n = 0;
        for (; n < 3000 && !run.shown("P10"); n++) run.h.frame();
        ASSERT_LT(n, 3000) << c.shows << ": the money message comes";
        run.h.frames(2);
        const std::string path = make_scratch_dir() + "/fight_report_panels_" + std::to_string(&c - cases) + ".ppm";
        ASSERT_TRUE(run.h.write_picture(path)) << c.shows;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        std::vector<screen_pixel> panels = panel(run, 0);
        for (const screen_pixel& p : panel(run, 1)) panels.push_back(p);
        screen_expect_pixels(path, panels);
        screen_expect_no_pixels(path, panel(run, 2));
        EXPECT_TRUE(run.shown(c.named)) << c.shows;
        EXPECT_FALSE(run.shown(c.unnamed)) << c.shows;
        ASSERT_TRUE(run.h.run_until_map(3000)) << c.shows;
        for (int32_t s = 0; s < 3; s++)
            EXPECT_EQ(creature(s).experience, 1000 + c.experience[s]) << c.shows << ": creature " << s;
    }
}

TEST_F(FightReportScreen, OnlyANewPressOfConfirmActsOnTheDialog) {
    // The money message: ten glyphs, a button wait for confirm, one glyph.
    const std::string money = std::string("ABCDEFGHIJ") + '\x02' + '\x02' + '\x02' + "K";
    report_run run({1, 0, 0, {0, 0, 0}}, {{10, money}});
    int32_t n = 0;
    for (; n < 600 && !(run.report() && run.report()->task.substate == 25); n++) run.h.frame({CIRCLE});
    ASSERT_LT(n, 600) << "the money message opens";
    for (int32_t k = 0; k < 10; k++) run.h.frame({CIRCLE});
    message_window* d = run.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_LT(d->reveal, 10) << "holding confirm does not complete the page";
    EXPECT_EQ(run.sounds(SOUND_LIST_CONFIRM), 0u);
    run.h.frame();
    run.h.frame({CIRCLE}); // the game reads it in the next frame
    run.h.frame();
    EXPECT_GE(d->reveal, 10) << "a new press completed the page";
    for (n = 0; n < 10 && !d->message_is_waiting(d); n++) run.h.frame();
    ASSERT_TRUE(d->message_is_waiting(d)) << "the window waits at the page's end";
    run.h.frame();
    EXPECT_EQ(run.sounds(SOUND_LIST_CONFIRM), 0u);
    EXPECT_EQ(run.report()->continue_cursor, 1) << "the continue cursor shows at the page's end";
    run.h.frame({CIRCLE});
    run.h.frame();
    EXPECT_EQ(run.sounds(SOUND_LIST_CONFIRM), 1u) << "a press at the page's end";
    ASSERT_TRUE(run.h.run_until_map(600));
    EXPECT_EQ(gamestate_data.money, 240);
}

// Creature 0 at level 4 fought in its set skill: the skill rises to level 2 and learns technique
// 7, the creature reaches level 5 and with it the skill of its first rule (position 9, id 18).
struct growth_run : report_run {
    explicit growth_run(const std::map<int32_t, std::string>& report_texts = {}) : report_run(grown(), report_texts) {
        vexling_record& v = creature(0);
        v.stats[0] = 4;
        v.stats[2] = 10;
        v.stats[3] = 50;
        creature(0).experience = 100;
        EXPECT_EQ(gamestate_learn_skill(0, SKILL), 1);
        v.set_skills[0] = SKILL;
    }
    static results grown() {
        results r;
        r.reward = 1;
        r.took_part[0] = 1;
        r.fought_in[0][0] = 1;
        return r;
    }
    fight_report_member_record* panel() const {
        return report() ? (fight_report_member_record*)screen_place(&report()->task, FIGHT_REPORT_PLACE_PANELS)
                        : nullptr;
    }
};

TEST_F(FightReportScreen, AMembersGrowthWithItsDialogs) {
    const struct {
        const char* shows;
        bool recover;
        int32_t hp;
    } cases[] = {{"without the recovery", false, 10}, {"with the level-up recovery", true, -1}};
    for (const auto& c : cases) {
        growth_run run;
        patches.level_up_recover_active = c.recover;
        ASSERT_TRUE(run.h.run_until_map(3000)) << c.shows;
        const vexling_record& v = creature(0);
        EXPECT_EQ(v.stats[0], 5) << c.shows << ": 100 + 120 passes level 5's 194";
        EXPECT_EQ(creature(0).experience, 220) << c.shows;
        EXPECT_EQ(v.stats[2], c.hp < 0 ? v.stats[3] : c.hp) << c.shows;
        fight_report_skill_entry e = {};
        ASSERT_GE(gamestate_get_skill(0, SKILL, (uint8_t*)&e), 0);
        EXPECT_EQ(e.level, 2) << c.shows << ": 120 x 10 / 4 at most 10 reaches level 2";
        EXPECT_EQ(e.experience, 10) << c.shows;
        EXPECT_EQ(e.slots[0], 7) << c.shows;
        EXPECT_GE(gamestate_get_skill(0, 18, (uint8_t*)&e), 0) << c.shows << ": the new skill";
        EXPECT_EQ(v.set_skills[1], 18) << c.shows;
        for (const char* text : {"P4", "P5", "P7", "P8"}) EXPECT_TRUE(run.shown(text)) << c.shows << ": " << text;
        EXPECT_FALSE(run.shown("P6")) << c.shows << ": no mark";
        EXPECT_FALSE(run.shown("P9")) << c.shows << ": two skills learned";
        EXPECT_EQ(run.sounds(SOUND_SKILL_UP), 1u) << c.shows;
        EXPECT_EQ(run.sounds(SOUND_LEVEL_UP), 1u) << c.shows;
        EXPECT_EQ(run.sounds(SOUND_ROLL), 9u) << c.shows;
    }
}

TEST_F(FightReportScreen, ANameFillingItsFieldShowsWithoutTheExperienceAfterIt) {
    growth_run run;
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(name.size(), sizeof creature(0).name);
    memcpy(creature(0).name, name.data(), name.size()); // no 0: the experience's 'd' follows
    ASSERT_TRUE(run.h.run_until_map(3000));
    EXPECT_TRUE(run.shown(name)) << "the panel's name";
    bool level_up = false;
    for (const auto& f : run.h.records)
        for (const auto& t : f.texts)
            if (t.text == "P7") level_up = level_up || t.inserts[0] == name;
    EXPECT_TRUE(level_up) << "the level-up message's name";
    for (const auto& f : run.h.records)
        for (const auto& t : f.texts) EXPECT_EQ(t.text.find(name + "d"), std::string::npos) << t.text;
}

TEST_F(FightReportScreen, AFullExperienceDoesNotRoll) {
    report_run run({1, 0, 0, {1, 0, 0}});
    creature(0).experience = 999999;
    ASSERT_TRUE(run.h.run_until_map(3000));
    EXPECT_EQ(run.sounds(SOUND_ROLL), 0u);
    EXPECT_EQ(creature(0).experience, 999999);
}

TEST_F(FightReportScreen, TheRollsDigits) {
    const struct {
        int32_t shown, target, rolled;
    } cases[] = {
        {0, 120, 111}, {888, 120, 999}, {999, 120, 110}, {5, 7, 6}, {9, 7, 0}, {100, 99, 11},
        {999990, 999999, 111101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fight_report_roll_value(c.shown, c.target), c.rolled) << c.shown << " toward " << c.target;
}

TEST_F(FightReportScreen, APanelWithALevelUp) {
    growth_run run;
    int32_t n = 0;
    for (; n < 3000 && !(run.panel() && run.panel()->level_up.active); n++) run.h.frame();
    ASSERT_LT(n, 3000) << "the level-up comes";
    run.h.frames(3);
    const std::string path = make_scratch_dir() + "/fight_report_level_up.ppm";
    ASSERT_TRUE(run.h.write_picture(path));
    const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
    std::vector<int32_t> frames;
    for (const auto& d : r.draws) frames.push_back(d.frame);
    for (int32_t f : {30, 31, 32, 33, 29, 34, 36})
        EXPECT_NE(std::find(frames.begin(), frames.end(), f), frames.end()) << "frame " << f;
    for (const auto& d : r.draws) {
        if (d.frame == 34) {
            EXPECT_EQ(d.x, 99) << "the level-up flash beside the level";
        }
    }
}


// A two-line message in the report's dialog and in a panel's, with the font made to show: while
// the window waits for confirm at the page's end, the first line stands at the dialog's place
// (20, 194) and the second one line (14 pixels) below it; confirm then lets the report go on.
TEST_F(FightReportScreen, ATwoLineMessageShowsBothLines) {
    // Glyph 6, a new line, glyph 8, a wait for confirm, glyph 10.
    const std::string two_lines("\x06\x02\x01\x08\x02\x02\x02\x0A", 8);
    const struct {
        const char* shows;
        int32_t entry;
        bool panel;
    } cases[] = {{"the report's money message", 10, false}, {"a panel's level-up message", 7, true}};
    for (const auto& c : cases) {
        growth_run run({{c.entry, two_lines}});
        screen_font_show();
        auto dialog = [&]() -> message_window* {
            if (!c.panel) return run.dialog();
            return run.panel() ? fight_report_window(&run.panel()->task, FIGHT_REPORT_MEMBER_PLACE_DIALOG) : nullptr;
        };
        auto waiting = [&] { return dialog() && dialog()->message_is_waiting(dialog()); };
        int32_t n = 0;
        for (; n < 3000 && !waiting(); n++) run.h.frame();
        ASSERT_LT(n, 3000) << c.shows << ": the message waits at its page's end";
        run.h.frames(2);
        const std::string path = make_scratch_dir() + "/fight_report_two_lines_" + std::to_string(c.entry) + ".ppm";
        ASSERT_TRUE(run.h.write_picture(path)) << c.shows;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        const std::vector<int> first = screen_glyph_rgb(6, 0), second = screen_glyph_rgb(8, 0);
        screen_expect_pixels(path, {{"the first line", 22, 198, first[0], first[1], first[2]},
                                    {"the second line", 22, 212, second[0], second[1], second[2]}});
        for (n = 0; n < 50 && waiting(); n++) {
            run.h.frame({CIRCLE});
            run.h.frame();
        }
        EXPECT_FALSE(waiting()) << c.shows << ": confirm answers the wait";
        ASSERT_TRUE(run.h.run_until_map(3000)) << c.shows;
        EXPECT_EQ(creature(0).stats[0], 5) << c.shows << ": the growth went on";
    }
}

}} // namespace
