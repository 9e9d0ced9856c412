// The game patches' hooks against their formulas and tables: fades, party experience and
// catch-up, the experience boost, the battle-script scan, fast travel, training chances,
// and the global-save record with its round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_data.h"
#include "port/game/patches.h"
#include "runtime/core/state_stream.h"
#include "standin_game.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Calls the game patches' hooks one at a time: each test puts values into the settings in patches
// and into the game's state block, runs a hook and compares its result, the state it left and the
// line it logged. Most tests walk a table of cases, and where a hook changes state the loop sets
// it again before each case. The settings, the state block, the flags and the party are
// process-wide, so the fixture resets them before and after each test. Later tests send the map
// state through a save slot and the patch state through a save-state stream and back.
constexpr uint32_t CREATURES = 0x760, CREATURE_BYTES = 988, STATS = 8 + 28;

// Points into the live state block, so a write through it changes the game's data and a later read
// sees what a hook did. Creature 4 has its values at 0x760 + 988 * 4 + 36 = byte 5876; indexes
// count 16-bit values from there.
int16_t* stats_of(int32_t creature) {
    return (int16_t*)(gamestate_data.data + CREATURES + CREATURE_BYTES * (uint32_t)creature + STATS);
}

// memcpy reads the four bytes in the machine's own order and needs no alignment of the offset.
int32_t word(uint32_t offset) {
    int32_t v;
    memcpy(&v, gamestate_data.data + offset, 4);
    return v;
}

void set_word(uint32_t offset, int32_t v) { memcpy(gamestate_data.data + offset, &v, 4); }

// Runs f with the log captured and gives the log back.
template <typename F>
std::string logged(F f) {
    // gtest allows one capture of standard error at a time, so f must not capture it itself.
    // Results leave f through variables it captures by reference.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// SetUp() is also the reset between cases: the party experience test calls it in its loop.
class Patches : public testing::Test {
protected:
    void SetUp() override {
        patches_clear();
        memset(gamestate_data.data, 0, sizeof gamestate_data.data);
        memset(gamestate_flags, 0, sizeof gamestate_flags);
        // The starting party is creature 0 alone; -1 marks an empty slot.
        standin_party[0] = 0;
        standin_party[1] = standin_party[2] = -1;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Patches, FastTransitionsScaleFadesWaitsAndLimits) {
    // Hooks with one argument are wrapped in lambdas without captures, which convert to the same
    // plain function pointer as patch_fade_delay; their b is unused.
    struct fade_case {
        const char* shows;
        int32_t speed;
        int32_t (*hook)(int32_t, int32_t);
        int32_t a, b;
        int32_t expected;
    } cases[] = {
        {"normal steps", 0, [](int32_t n, int32_t) { return patch_fade_steps(n); }, 16, 0, 16},
        {"fast steps round up", 1, [](int32_t n, int32_t) { return patch_fade_steps(n); }, 15, 0, 8},
        {"instant steps", 2, [](int32_t n, int32_t) { return patch_fade_steps(n); }, 16, 0, 1},
        {"one step stays", 2, [](int32_t n, int32_t) { return patch_fade_steps(n); }, 1, 0, 1},
        {"normal delay", 0, patch_fade_delay, 60, 4, 0},
        {"fast delay", 1, patch_fade_delay, 60, 4, 1},
        {"instant delay takes the rest", 2, patch_fade_delay, 60, 4, 14},
        {"a step as long as the wait", 2, patch_fade_delay, 4, 4, 0},
        {"no step", 2, patch_fade_delay, 60, 0, 0},
        {"fast speed halves", 1, [](int32_t n, int32_t) { return patch_fade_speed(n); }, 61, 0, 30},
        {"instant wait of 60", 2, [](int32_t n, int32_t) { return patch_fade_speed(n); }, 60, 0, 0},
        {"normal limit", 0, [](int32_t n, int32_t) { return patch_fade_limit(n); }, 8, 0, 8},
        {"fast limit doubles", 1, [](int32_t n, int32_t) { return patch_fade_limit(n); }, 8, 0, 16},
        {"instant limit", 2, [](int32_t n, int32_t) { return patch_fade_limit(n); }, 8, 0, 1024},
    };
    // Fast steps round up, so 15 gives 8, while fast speed rounds down, so 61 gives 30. The
    // instant delay of 60 in steps of 4 is 60 / 4 - 1 = 14, and a step of 0 has to give 0 instead
    // of a division.
    for (const auto& c : cases) {
        patches.fast_transitions_speed = c.speed;
        EXPECT_EQ(c.hook(c.a, c.b), c.expected) << c.shows;
    }
}

TEST_F(Patches, PartyExperienceSharesAndCatchesUp) {
    // The share is a percentage: 301 at 50 gives 150, but 50 at 1 gives 1, since a share above
    // zero never rounds down to nothing. Being knocked out outweighs having taken part. Catch-up
    // turns 100 into 130 three levels below the top and into 200 at twelve levels, so the bonus
    // stops at double.
    struct xp_case {
        const char* shows;
        int32_t share, knocked_out_option, catch_up;
        int32_t levels[3]; // 0: the slot is empty
        int32_t slot, took_part, knocked_out, experience;
        int32_t expected;
        const char* log_tail;
    } cases[] = {
        {"a fighter gets it all", 50, 0, 0, {10, 0, 0}, 0, 1, 0, 300, 300, "slot 0 (level 10) took part: 300 of the fighters' 300"},
        {"sitting out with share 0", 0, 0, 0, {10, 10, 0}, 1, 0, 0, 300, 0, "slot 1 (level 10) sat out: 0 of the fighters' 300"},
        {"share 1 of 50 rounds up to 1", 1, 0, 0, {10, 10, 0}, 1, 0, 0, 50, 1, "slot 1 (level 10) sat out: 1 of the fighters' 50"},
        {"half for one sitting out", 50, 0, 0, {10, 10, 0}, 1, 0, 0, 301, 150, "sat out: 150 of the fighters' 301"},
        {"knocked out without the option", 50, 0, 0, {10, 10, 0}, 1, 1, 1, 300, 0, "slot 1 (level 10) knocked out: 0 of"},
        {"knocked out with the option", 50, 1, 0, {10, 10, 0}, 1, 1, 1, 300, 150, "knocked out: 150 of the fighters' 300"},
        {"catch-up three levels below", 100, 0, 1, {20, 17, 0}, 1, 0, 0, 100, 130,
         "slot 1 (level 17) sat out: 130 of the fighters' 100 (catch-up)"},
        {"catch-up twelve levels below doubles", 100, 0, 1, {30, 18, 0}, 1, 1, 0, 100, 200, "took part: 200 of the fighters' 100 (catch-up)"},
        {"catch-up at the top adds nothing", 100, 0, 1, {30, 18, 0}, 0, 1, 0, 100, 100, "took part: 100 of the fighters' 100\n"},
        {"an empty slot has level -1", 50, 0, 0, {10, 0, 0}, 2, 0, 0, 80, 40, "slot 2 (level -1) sat out: 40 of the fighters' 80"},
    };
    for (const auto& c : cases) {
        // Levels and party slots of the previous case would otherwise count towards this one's
        // highest level.
        SetUp();
        patches.party_xp_active = 1;
        patches.party_xp_share = c.share;
        patches.party_xp_knocked_out = c.knocked_out_option;
        patches.party_xp_catch_up = c.catch_up;
        for (int s = 0; s < 3; s++) {
            // Slot s holds creature s + 2, so a hook that mixed up slot and creature numbers would
            // read a level of 0.
            standin_party[s] = c.levels[s] ? s + 2 : -1;
            if (c.levels[s]) stats_of(s + 2)[0] = (int16_t)c.levels[s];
        }
        // Has to come before patch_party_xp(), which gets no such argument: the knocked-out state
        // reaches it only through this note.
        patch_party_xp_note(c.slot, c.knocked_out);
        int32_t result = 0;
        std::string log = logged([&] { result = patch_party_xp(c.slot, c.took_part, c.experience); });
        EXPECT_EQ(result, c.expected) << c.shows;
        EXPECT_NE(log.find(c.log_tail), std::string::npos) << c.shows << "\n" << log;
        // The frame number varies, so only the start of the line is fixed. rfind with position 0
        // also proves that nothing was logged before it.
        EXPECT_EQ(log.rfind("port: party xp: frame ", 0), 0u) << log;
    }
}

TEST_F(Patches, ExperienceBoostMultipliesInTenthsUpToTheCap) {
    // The factor is in tenths and the result is truncated: 7 * 15 / 10 = 10. A million times 10.0
    // would be 10000000 and is held at 9999999. Kind 3 lies past the three factors, so its amount
    // comes back unchanged.
    struct boost_case {
        const char* shows;
        int32_t tenths, kind, amount, expected;
        const char* log;
    } cases[] = {
        {"2.0x experience", 20, 0, 150, 300, "experience 150 -> 300"},
        {"1.5x form experience truncates", 15, 1, 7, 10, "form experience 7 -> 10"},
        {"10.0x of a million bits", 100, 2, 1000000, 9999999, "bits 1000000 -> 9999999"},
        {"nothing to boost", 20, 0, 0, 0, nullptr},
        {"an unknown kind", 20, 3, 50, 50, nullptr},
    };
    for (const auto& c : cases) {
        patches.xb_tenths[0] = patches.xb_tenths[1] = patches.xb_tenths[2] = c.tenths;
        int32_t result = 0;
        std::string log = logged([&] { result = patch_xp_boost(c.kind, c.amount); });
        EXPECT_EQ(result, c.expected) << c.shows;
        // A null log means that the hook must stay silent, not that its output does not matter.
        if (c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << c.shows << "\n" << log;
        else
            EXPECT_EQ(log, "") << c.shows;
    }
}

// An empty list becomes a script without any end word. The full length matters for
// patch_battle_animations(), which is given no count and may read up to the limit.
std::vector<int16_t> script(std::vector<int16_t> words) {
    words.resize(BATTLE_SCRIPT_SCAN_MAX, 8); // word 8 is a one-word step that never ends a script
    return words;
}

TEST_F(Patches, TheBattleScriptScanWalksWordsByTheirArguments) {
    // length counts the end word too. In {10, 98, 7, 10, 99, 8, 0} each 10 takes two arguments,
    // the 0 stands at index 6 and the length is 7; only the first sound, 98 with 7, is kept. The
    // 1s used as filler are reaction words: a step that falls short lands on one and shows as a
    // reaction, as {2, 5, 0, 4, 1, 0} would after four words instead of five.
    struct scan_case {
        const char* shows;
        std::vector<int16_t> words;
        int32_t caller;
        battle_script_scan_result expected;
    } cases[] = {
        {"an end word first", {0}, 0, {1, 1, 0, 0, 0, 0}},
        {"255 ends too", {7, 1, 1, 255}, 0, {1, 4, 0, 0, 0, 0}},
        {"a reaction to 0", {1, 0, 0}, 0, {1, 3, 1, 0, 0, 0}},
        {"a multi-hit reaction", {1, 5, 0}, 0, {1, 3, 1, 1, 0, 0}},
        {"a reaction to 3 is none", {1, 3, 0}, 0, {1, 3, 0, 0, 0, 0}},
        {"word 2 with 3 skips seven", {2, 3, 1, 1, 1, 1, 1, 0}, 0, {1, 8, 0, 0, 0, 0}},
        {"word 2 with 7 skips four", {2, 7, 1, 1, 0}, 0, {1, 5, 0, 0, 0, 0}},
        {"word 2 with 9 skips three", {2, 9, 1, 0}, 0, {1, 4, 0, 0, 0, 0}},
        {"word 2 with 5 then 4 skips five", {2, 5, 0, 4, 1, 0}, 0, {1, 6, 0, 0, 0, 0}},
        {"word 2 with 5 otherwise skips four", {2, 5, 0, 3, 0}, 0, {1, 5, 0, 0, 0, 0}},
        {"word 3 with 1 skips three", {3, 1, 9, 0}, 0, {1, 4, 0, 0, 0, 0}},
        {"word 6 otherwise skips nine", {6, 2, 1, 1, 1, 1, 1, 1, 1, 0}, 0, {1, 10, 0, 0, 0, 0}},
        {"word 4 with -1 skips three", {4, 2, -1, 0}, 0, {1, 4, 0, 0, 0, 0}},
        {"word 4 with 56 for caller -1", {4, 2, 56, 0}, -1, {1, 4, 0, 0, 0, 0}},
        {"word 4 with 56 for another caller", {4, 2, 56, 1, 1, 0}, 0, {1, 6, 0, 0, 0, 0}},
        {"word 5 with 1 skips seventeen", {5, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0, {1, 18, 0, 0, 0, 0}},
        {"the first sound only", {10, 98, 7, 10, 99, 8, 0}, 0, {1, 7, 0, 0, 98, 7}},
        {"other sounds are not noted", {10, 50, 7, 0}, 0, {1, 4, 0, 0, 0, 0}},
        {"a negative word steps one", {-3, 11, 1, 0}, 0, {1, 4, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> words = script(c.words);
        battle_script_scan_result r;
        battle_script_scan(words.data(), (int32_t)words.size(), c.caller, &r);
        EXPECT_EQ(r.ended, c.expected.ended) << c.shows;
        EXPECT_EQ(r.length, c.expected.length) << c.shows;
        EXPECT_EQ(r.has_reaction, c.expected.has_reaction) << c.shows;
        EXPECT_EQ(r.multi_hit, c.expected.multi_hit) << c.shows;
        EXPECT_EQ(r.sound, c.expected.sound) << c.shows;
        EXPECT_EQ(r.sound_argument, c.expected.sound_argument) << c.shows;
    }
    // The array really has one word, so the scan must take the count as its limit and not read the
    // missing argument.
    const int16_t cut[] = {1};
    battle_script_scan_result r;
    battle_script_scan(cut, 1, 0, &r);
    EXPECT_EQ(r.ended, 0) << "a walk past the count does not end";
    EXPECT_EQ(r.has_reaction, 1) << "a reaction whose argument lies past the count";
}

TEST_F(Patches, BattleAnimationsCutScriptsAtTheirReaction) {
    // attack[3] is the number of hits, and more than three leave the script alone. The result is
    // -1 for not cut, 0 for ended, 2 for a reaction and 3 for a multi-hit reaction; with two hits
    // the reaction comes even when hit_reaction is off.
    struct anim_case {
        const char* shows;
        std::vector<int16_t> words;
        int32_t hit_reaction;
        int32_t attack[4];
        int32_t expected, sound, sound_argument;
        const char* log_tail;
    } cases[] = {
        {"no end within 4096 words", {}, 1, {0, 0, 0, 1}, -1, 0, 0, nullptr},
        {"more than three hits", {0}, 1, {0, 0, 0, 4}, -1, 0, 0, nullptr},
        {"an end word first", {0}, 1, {0, 0, 0, 1}, 0, 0, 0, "a script of 1 words cut (no reaction in it); ended\n"},
        {"a reaction continues", {1, 0, 0}, 1, {0, 0, 0, 1}, 2, 0, 0, "a script of 3 words cut; the target's reaction 2\n"},
        {"a reaction without hit_reaction ends", {1, 0, 0}, 0, {0, 0, 0, 1}, 0, 0, 0, "a script of 3 words cut; ended\n"},
        {"two hits react anyway", {1, 5, 0}, 0, {0, 0, 0, 2}, 3, 0, 0, "cut (multi-hit); the target's reaction 3\n"},
        {"sound 98 with word 0 of 3", {10, 98, 4, 1, 0, 0}, 1, {3, 0, 0, 1}, 2, 56, 4, "the target's reaction 2, its hit sound\n"},
        {"sound 99 takes the default", {10, 99, 6, 1, 0, 0}, 1, {3, 0, 0, 1}, 2, 17, 6, "its hit sound\n"},
    };
    for (const auto& c : cases) {
        patches.hit_reaction = c.hit_reaction;
        std::vector<int16_t> words = script(c.words);
        // Starts from values no case expects, so the hook must write both outputs even when it
        // returns -1.
        int32_t sound = -5, argument = -5, result = 0;
        // 17 is the default sound. Script sound 99 takes it, while sound 98 with attack[0] at 3
        // gives 56 instead.
        std::string log = logged([&] { result = patch_battle_animations(words.data(), 0, c.attack, 17, &sound, &argument); });
        EXPECT_EQ(result, c.expected) << c.shows;
        EXPECT_EQ(sound, c.sound) << c.shows;
        EXPECT_EQ(argument, c.sound_argument) << c.shows;
        if (c.log_tail) {
            // Without this check the subtraction below would wrap round for a log shorter than the
            // tail.
            ASSERT_GE(log.size(), strlen(c.log_tail)) << c.shows;
            EXPECT_EQ(log.substr(log.size() - strlen(c.log_tail)), c.log_tail) << c.shows;
        } else {
            EXPECT_EQ(log, "") << c.shows;
        }
    }
}

TEST_F(Patches, FastTravelMovesThePlayerToTheTablesPlace) {
    struct travel_case {
        const char* shows;
        int32_t region, area;
        int32_t moved, map, x, y;
    } cases[] = {
        {"the first area in region 0", 0, 1, 1, 0x267, 38686, 178983},
        {"the last area in region 1", 1, 46, 1, 0x2A8, 276466, 169065},
        {"area 20 in region 1", 1, 20, 1, 0x270, 186824, 102500},
        {"area 0", 0, 0, 0, 0x111, 5, 6},
        {"area 47", 0, 47, 0, 0x111, 5, 6},
        {"region 2", 2, 1, 0, 0x111, 5, 6},
    };
    for (const auto& c : cases) {
        // Put back for each case, so a refused journey can be seen to leave the map and both
        // coordinates as they were.
        set_word(0x34, 0x111);
        set_word(0x38, 5);
        set_word(0x3C, 6);
        int32_t moved = 0;
        std::string log = logged([&] { moved = patch_fast_travel(c.region, c.area); });
        EXPECT_EQ(moved, c.moved) << c.shows;
        EXPECT_EQ(word(0x34), c.map) << c.shows;
        EXPECT_EQ(word(0x38), c.x) << c.shows;
        EXPECT_EQ(word(0x3C), c.y) << c.shows;
        // A line is logged exactly when the player was moved.
        EXPECT_EQ(log.empty(), !c.moved) << c.shows;
    }
    std::string log = logged([] { patch_fast_travel(0, 1); });
    // The log divides the stored coordinates by 256: 38686 gives 151 and 178983 gives 699.
    EXPECT_NE(log.find(": area 1 of region 0: map 0x267 at (151, 699) on leaving the menus\n"), std::string::npos) << log;
    // The fixture's patches_clear() gives this starting value; the journeys above do not change
    // it.
    EXPECT_EQ(patch_fast_travel_get(), -1) << "no region's images at power-on";
    patch_fast_travel_set(1);
    EXPECT_EQ(patch_fast_travel_get(), 1);
}

TEST_F(Patches, TrainingSuccessRaisesTheChancesItCovers) {
    struct training_case {
        int32_t bonus_round, kind, chance, expected;
    } cases[] = {
        {0, 0, 40, 100}, {0, 1, 40, 40}, {0, 2, 40, 40}, {1, 1, 40, 100}, {1, 2, 40, 40}, {2, 1, 40, 100}, {2, 2, 40, 100},
    };
    // A kind is raised to 100 when it is not above the bonus_round setting: 0 covers kind 0 alone,
    // 1 adds kind 1 and 2 adds kind 2. Other chances pass through unchanged.
    for (const auto& c : cases) {
        patches.training_bonus_round = c.bonus_round;
        int32_t result = 0;
        logged([&] { result = patch_training_success(c.chance, c.kind); });
        EXPECT_EQ(result, c.expected) << "bonus round " << c.bonus_round << ", kind " << c.kind;
    }
    // Relies on the setting of 2 that the last case left behind.
    std::string log = logged([] { patch_training_success(30, 2); });
    EXPECT_NE(log.find(": bonus round (twice in a row) chance 30 -> 100\n"), std::string::npos) << log;
}

TEST_F(Patches, LevelUpRecoverRefillsHpAndMp) {
    // Index 0 is the level, 2 and 3 are HP and its maximum, 4 and 5 are MP and its maximum. The
    // pointer stays valid over the call, so the checks below read the hook's own writes.
    int16_t* stats = stats_of(4);
    stats[0] = 12;
    stats[2] = 3;
    stats[3] = 90;
    stats[4] = 1;
    stats[5] = 40;
    std::string log = logged([] { patch_level_up_recover(4); });
    EXPECT_EQ(stats[2], 90);
    EXPECT_EQ(stats[4], 40);
    EXPECT_NE(log.find(": Vexling 4 level 12: HP 3 -> 90, MP 1 -> 40\n"), std::string::npos) << log;
}

// The field's eight map-state words: the map, then layer (the walk slot) 1, variant 0x20, depth
// 103, the gauge counter 104, darkness 1, height 0x6A and the hidden spot 107.
const int32_t field_map_state[8] = {0x238, 1, 0x20, 103, 104, 1, 0x6A, 107};
// No word of field_map_state is zero, so any word that a restore leaves out stands out against
// these zeros.
const int32_t cleared_map_state[8] = {};

// The reference to an array of eight makes a shorter or longer list fail to compile. The words lie
// next to each other from 0x26DC, four bytes apart.
void set_map_state(const int32_t (&words)[8]) {
    for (int k = 0; k < 8; k++) set_word(0x26DC + 4 * k, words[k]);
}

// A slot image whose global-save record holds field_map_state and the flags 12 34 56.
std::vector<uint8_t> saved_slot() {
    // The player's map, kept apart from word 0 of the map state; both hold 0x238 at the time of
    // saving.
    set_word(0x34, 0x238);
    set_map_state(field_map_state);
    uint8_t* flags = (uint8_t*)gamestate_flags;
    flags[0] = 0x12;
    flags[1] = 0x34;
    flags[2] = 0x56;
    // A fourth flag byte that the record must not carry.
    flags[3] = 0x78;
    // The filler 0xEE shows whether the store writes in front of its record.
    std::vector<uint8_t> slot(SAVE_SLOT_GAMESTATE_BYTES + GLOBAL_SAVE_RECORD_BYTES, 0xEE);
    patch_global_save_store(slot.data());
    return slot;
}

TEST_F(Patches, TheGlobalSaveRecordRoundTripsWithTheSlot) {
    patches.global_save_active = 1;
    patches.restore_map_state = 1;
    std::vector<uint8_t> slot;
    std::string log = logged([&] { slot = saved_slot(); });
    EXPECT_NE(log.find(": the map's state saved with the slot (map 0x238, layer 1, depth 103)\n"), std::string::npos) << log;
    const uint8_t* record = slot.data() + SAVE_SLOT_GAMESTATE_BYTES;
    EXPECT_EQ(memcmp(record, "GSAV\x01", 5), 0);
    // The check byte is the XOR of bytes 8 to 39: the flags from 8 and the seven map-state words
    // from 12, 12 + 7 * 4 = 40. The letters, the version and the check byte itself stay outside.
    uint8_t check = 0;
    for (int i = 8; i < 40; i++) check ^= record[i];
    EXPECT_EQ(record[5], check);
    EXPECT_EQ(record[8], 0x12);
    EXPECT_EQ(record[9], 0x34);
    EXPECT_EQ(record[10], 0x56);
    EXPECT_EQ(record[11], 0);
    EXPECT_EQ(slot[SAVE_SLOT_GAMESTATE_BYTES - 1], 0xEE) << "the game's own bytes stay";

    uint8_t* flags = (uint8_t*)gamestate_flags;
    // Flags and map state are wiped first, so whatever is found afterwards must come from the
    // slot.
    memset(flags, 0, 4);
    set_map_state(cleared_map_state);
    // A map other than the saved 0x238 separates the two sources: word 0 must follow the player's
    // map, words 1 to 7 the record.
    set_word(0x34, 0x239);
    log = logged([&] { patch_global_save_restore(slot.data()); });
    EXPECT_EQ(flags[0], 0x12);
    EXPECT_EQ(flags[1], 0x34);
    EXPECT_EQ(flags[2], 0x56);
    EXPECT_EQ(flags[3], 0) << "only the word and the third byte come back";
    for (int k = 1; k < 8; k++) EXPECT_EQ(word(0x26DC + 4 * k), field_map_state[k]) << "map-state word " << k;
    EXPECT_EQ(word(0x26DC), 0x239) << "the state belongs to the player's map";
    EXPECT_NE(log.find(": the map's state restored (map 0x239, layer 1, depth 103, height 0x6A)\n"), std::string::npos) << log;

    struct refusal {
        const char* shows;
        // Index of the record byte to alter, or -1 to leave the record whole.
        int byte;
        int32_t restore_map_state;
        const char* log;
    } cases[] = {
        {"a slot saved without the mod", 0, 1, ": the slot carries no map state: a plain load\n"},
        {"another version", 4, 1, ": the slot carries no map state: a plain load\n"},
        {"a damaged record", 20, 1, ": the slot carries no map state: a plain load\n"},
        {"restore_map_state off", -1, 0, ": the slot's map state not restored (restore_map_state off)\n"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> copy = slot;
        // Flipping one bit in byte 0 breaks the letters and in byte 4 the version. Byte 20 lies in
        // the checked part, so there the check byte no longer fits.
        if (c.byte >= 0) copy[SAVE_SLOT_GAMESTATE_BYTES + c.byte] ^= 0x40;
        // Set for each case, since the last one turns the option off.
        patches.restore_map_state = c.restore_map_state;
        set_map_state(cleared_map_state);
        log = logged([&] { patch_global_save_restore(copy.data()); });
        EXPECT_NE(log.find(c.log), std::string::npos) << c.shows << "\n" << log;
        EXPECT_EQ(word(0x26DC + 4), 0) << c.shows << ": nothing restored";
    }
}

TEST_F(Patches, AGlobalSaveRecordWithWordsOutOfTheirRangeIsAPlainLoad) {
    patches.global_save_active = 1;
    patches.restore_map_state = 1;
    std::vector<uint8_t> slot;
    logged([&] { slot = saved_slot(); });
    struct bad_word {
        const char* shows;
        int word; // map-state word 1 to 7
        int32_t value;
        const char* log;
    } cases[] = {
        {"walk slot 8, past the eight", 1, 8, "(layer 8, variant 0x20, darkness 1)"},
        {"walk slot -1", 1, -1, "(layer -1, variant 0x20, darkness 1)"},
        {"walk slot 0x01000000", 1, 0x01000000, "(layer 16777216, variant 0x20, darkness 1)"},
        {"a variant the game never sets", 2, 0x10, "(layer 1, variant 0x10, darkness 1)"},
        {"darkness 2", 5, 2, "(layer 1, variant 0x20, darkness 2)"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> copy = slot;
        uint8_t* record = copy.data() + SAVE_SLOT_GAMESTATE_BYTES;
        // Word 1 starts at record byte 12, so word 5, the darkness, is at 12 + 4 * 4 = 28.
        memcpy(record + 12 + 4 * (c.word - 1), &c.value, 4);
        // Cleared first because the sum is built up in place. With a fitting check byte only the
        // range test can refuse the record.
        record[5] = 0;
        for (int i = 8; i < 40; i++) record[5] ^= record[i]; // a right check byte
        uint8_t* flags = (uint8_t*)gamestate_flags;
        memset(flags, 0, 4);
        set_map_state(cleared_map_state);
        std::string log = logged([&] { patch_global_save_restore(copy.data()); });
        EXPECT_NE(log.find(std::string(": the slot's map state is out of range ") + c.log + ": a plain load\n"),
                  std::string::npos)
            << c.shows << "\n" << log;
        // Word 0 counts too: the player's map is still 0x238, so a restore that stopped halfway
        // could have put it here.
        for (int k = 0; k < 8; k++) EXPECT_EQ(word(0x26DC + 4 * k), 0) << c.shows << ": map-state word " << k;
        EXPECT_EQ(flags[0], 0) << c.shows << ": the flags stay";
    }
}

TEST_F(Patches, TheGlobalSaveScreenOpensFromInnsAndFields) {
    struct screen_case {
        const char* shows;
        int32_t map;
        int32_t pending;
        int32_t allowed_after;
        const char* note;
    } cases[] = {
        {"an inn's town", 0x238, 0xC03, 1, " (an inn's map)\n"},
        {"the last inn of the table", 0x2D6, 0xC11, 1, " (an inn's map)\n"},
        {"a field without an inn", 0x200, 0xC00, 0, "from map 0x200\n"},
    };
    // Every screen opens from the map in word 0x34. A map in the inn table gets a screen of its
    // own, and other maps get 0xC00.
    for (const auto& c : cases) {
        set_word(0x34, c.map);
        std::string log = logged([] { patch_global_save_screen(); });
        EXPECT_EQ(standin_seen.pending_map, c.pending) << c.shows;
        EXPECT_EQ(standin_seen.pending_parameter, -1) << c.shows;
        EXPECT_NE(log.find(c.note), std::string::npos) << c.shows << "\n" << log;
        // The first question is about the screen just opened and uses that up, so the second one
        // gets the game's normal answer. Swapping or repeating these calls changes the results.
        EXPECT_EQ(patch_global_save_allowed(1), c.allowed_after) << c.shows;
        EXPECT_EQ(patch_global_save_allowed(1), 1) << c.shows << ": the next screen is the game's own";
    }
}

TEST_F(Patches, TheSixtyHertzRateReachesTheGame) {
    // The fixture does not reset this variable, so the test sets it before and after.
    records_60hz = 0;
    game_apply_rate(50);
    EXPECT_EQ(records_60hz, 0);
    game_apply_rate(60);
    EXPECT_EQ(records_60hz, 1);
    records_60hz = 0;
}

TEST_F(Patches, ThePatchStateTravelsInSaveStates) {
    // Values the cleared state does not have, spread over single fields and entries inside or at
    // the end of arrays.
    patches.gs_opened_from = 0x238;
    patches.px_ko[1] = 1;
    patches.xb_tenths[2] = 35;
    patches.tr_images = 1;
    patches.port_field_slots[35] = 9;
    patches.port_field_wide = 48;
    // Zeroed, the stream is in saving mode and has no buffer yet; patches_state() allocates it
    // while writing.
    state_stream saving{};
    patches_state(&saving);
    // Without this the values would still be in place and the load would prove nothing.
    patches_clear();
    // The leading 1 selects loading, so the same function now reads. The stream borrows the saved
    // buffer and starts with its cursor at 0.
    state_stream loading{1, "test", saving.data, saving.length, saving.capacity, 0};
    patches_state(&loading);
    // Loading must use up exactly the bytes that saving wrote; a field handled in only one
    // direction would show here.
    EXPECT_EQ(loading.cursor, saving.length);
    EXPECT_EQ(patches.gs_opened_from, 0x238);
    EXPECT_EQ(patches.px_ko[1], 1);
    EXPECT_EQ(patches.xb_tenths[2], 35);
    EXPECT_EQ(patches.tr_images, 1);
    EXPECT_EQ(patches.port_field_slots[35], 9);
    EXPECT_EQ(patches.port_field_wide, 48);
    // Both streams share this buffer, so it is freed once.
    free(saving.data);
}

}} // namespace
