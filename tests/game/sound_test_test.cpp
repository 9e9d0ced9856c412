// The sound test through the screen harness, with synthetic sound ids: the scrolling lists'
// ends, a bank of one sound, which call loads a bank, Start from every sub-state and the
// key-off of an effect when Circle is released; without the disc's ids, empty lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/soundtst/soundtst_80084410.h"

namespace { namespace QLM_UNIT {

enum : int32_t {
    SOUND_TEST_MAP = 0x0800,
    PLACE_HEADER = 1,
    PLACE_CURSOR = 2,
    PLACE_ROWS = 3,
    BATL00 = 2, // a bank of one sound
    COMMON_SOUNDS = 113,
};

std::vector<std::pair<uint32_t, int32_t>> plays; // (id, the handle answered)
int32_t next_handle;
int32_t busy;
int32_t play_recorded(uint32_t id) {
    plays.push_back({id, next_handle});
    return next_handle++;
}
int32_t busy_answer() { return busy; }

// A synthetic id for every sound of every bank: an effect of the bank, numbered by its row.
uint32_t synthetic_id(int32_t bank, int32_t row) { return 0x80000000u | (uint32_t)bank << 18 | (uint32_t)(row + 1); }

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plays.clear();
        next_handle = 5;
        busy = 0;
    }
};

struct sound_run {
    screen_harness h;
    // With the disc's ids, each sound's synthetic one; without them, the overlay's own.
    explicit sound_run(bool disc_ids = true) : h(SOUND_TEST_MAP) {
        records_language = 0; // the face buttons as the host holds them
        sound_module.sound_play = play_recorded;
        sound_module.sound_busy = busy_answer;
        h.frames(3);
        if (!disc_ids) return;
        // Once the overlay is loaded (its data restored from the start-up image), every sound
        // gets its synthetic id; the next load restores the overlay's own.
        for (int32_t b = 0; b < SOUNDTST_BANKS; b++)
            for (int32_t k = soundtst_sound_firsts[b]; k < soundtst_sound_firsts[b + 1]; k++)
                soundtst_sound_ids[k] = synthetic_id(b + 1, k - soundtst_sound_firsts[b]);
    }
    sound_test_record* test() const {
        task_object* scene = h.scene();
        return scene ? (sound_test_record*)screen_place(scene, 0) : nullptr;
    }
    message_window* window(int32_t n) const { return (message_window*)screen_place(&test()->task, n); }
    std::string text(int32_t n) const { return (const char*)window(n)->texts[0].data; }
    void press(uint16_t buttons) { h.press(buttons); }
    // From the bank list: the bank at that cursor chosen and loaded.
    void choose_bank(int32_t cursor) {
        while (test()->bank_cursor < cursor) press(PAD_DOWN);
        press(PAD_CIRCLE);
        h.frames(3); // the load asked for, its end seen, the sounds listed
    }
    std::vector<std::pair<int32_t, int32_t>> loaded_into() const {
        std::vector<std::pair<int32_t, int32_t>> all;
        for (const screen_frame_record& r : h.records)
            all.insert(all.end(), r.banks_loaded_into.begin(), r.banks_loaded_into.end());
        return all;
    }
    std::vector<int32_t> loaded() const {
        std::vector<int32_t> all;
        for (const screen_frame_record& r : h.records) all.insert(all.end(), r.banks_loaded.begin(), r.banks_loaded.end());
        return all;
    }
};

TEST_F(SoundTest, TheBankListEndsWithoutWrapping) {
    sound_run run;
    ASSERT_NE(run.test(), nullptr);
    EXPECT_EQ(run.test()->bank_count, SOUNDTST_BANKS);
    EXPECT_EQ(run.text(PLACE_HEADER), "\x81\x7C\x82\xC4\x82\xF1\x82\xBB\x82\xA4\x82\xB7\x82\xE9\x82\x75\x82\x60\x82\x61"
                                      "\x82\xF0\x82\xB9\x82\xF1\x82\xBD\x82\xAD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
                                      "\x82\xA2\x81\x7C");
    EXPECT_EQ(run.text(PLACE_ROWS), "\x82\x62\x82\x6E\x82\x6C\x82\x6C\x82\x6E\x82\x6D"); // ＣＯＭＭＯＮ
    run.press(PAD_UP);
    EXPECT_EQ(run.test()->bank_cursor, 0);
    EXPECT_EQ(run.test()->bank_first, 0);
    for (int32_t n = 0; n < 9; n++) run.press(PAD_DOWN);
    EXPECT_EQ(run.test()->bank_cursor, 9);
    EXPECT_EQ(run.test()->bank_first, 2);
    EXPECT_EQ(run.window(PLACE_CURSOR)->y, 70 + 16 * 7);
    for (int32_t n = 0; n < 70; n++) run.press(PAD_DOWN);
    EXPECT_EQ(run.test()->bank_cursor, SOUNDTST_BANKS - 1);
    EXPECT_EQ(run.test()->bank_first, SOUNDTST_BANKS - 8);
    EXPECT_EQ(run.text(PLACE_ROWS + 7), "\x82\x73\x82\x73\x82\x6B\x82\x61\x82\x66\x82\x6C"); // ＴＴＬＢＧＭ
    run.press(PAD_UP);
    EXPECT_EQ(run.test()->bank_cursor, SOUNDTST_BANKS - 2);
    EXPECT_EQ(run.test()->bank_first, SOUNDTST_BANKS - 8);
}

TEST_F(SoundTest, ABankOfOneSoundShowsOneRowAndSevenHiddenWindows) {
    sound_run run;
    run.choose_bank(BATL00 - 1);
    ASSERT_EQ(run.test()->task.substate, 2);
    EXPECT_EQ(run.test()->sound_count, 1);
    EXPECT_EQ(run.text(PLACE_HEADER), "\x82\x61\x82\x60\x82\x73\x82\x6B\x82\x4F\x82\x4F"); // ＢＡＴＬ００
    EXPECT_TRUE(run.window(PLACE_ROWS)->visible);
    EXPECT_EQ(run.text(PLACE_ROWS), "\x82\x61\x82\x60\x82\x73\x82\x6B\x82\x4F\x82\x4F\x82\x4F\x82\x4F"); // ＢＡＴＬ００００
    for (int32_t row = 1; row < 8; row++) EXPECT_FALSE(run.window(PLACE_ROWS + row)->visible) << row;
    run.press(PAD_DOWN);
    run.press(PAD_UP);
    EXPECT_EQ(run.test()->sound_cursor, 0);
}

TEST_F(SoundTest, TheCommonBankLoadsIntoSlot0AndOthersThroughTheSoundModule) {
    struct load_case {
        int32_t cursor;
        std::vector<std::pair<int32_t, int32_t>> into;
        std::vector<int32_t> loaded;
    } cases[] = {
        {0, {{0, 1}}, {}},
        {1, {}, {2}},
        {70, {}, {71}},
    };
    for (const load_case& c : cases) {
        sound_run run;
        run.choose_bank(c.cursor);
        EXPECT_EQ(run.loaded_into(), c.into) << c.cursor;
        EXPECT_EQ(run.loaded(), c.loaded) << c.cursor;
        EXPECT_EQ(run.test()->task.substate, 2) << c.cursor;
    }
}

TEST_F(SoundTest, ASoundIdOf0EndsTheBanksList) {
    sound_run run;
    soundtst_sound_ids[soundtst_sound_firsts[0] + 3] = 0;
    run.choose_bank(0);
    EXPECT_EQ(run.test()->sound_count, 3);
    for (int32_t n = 0; n < 5; n++) run.press(PAD_DOWN);
    EXPECT_EQ(run.test()->sound_cursor, 2);
    EXPECT_FALSE(run.window(PLACE_ROWS + 3)->visible);
}

TEST_F(SoundTest, TheCommonBanksSystemSoundsAreKnown) {
    // The overlay's own ids as a visit loads them, before the run gives the synthetic ones.
    screen_harness h(SOUND_TEST_MAP);
    h.frame();
    const struct {
        int32_t row;
        uint32_t id;
    } system[] = {{99, 0x8004503C},  {100, 0x800450BD}, {101, 0x8004513E}, {102, 0x40019},
                  {103, 0x4001A},    {104, 0x80045341}, {105, 0x4001B},    {106, 0x4001C},
                  {107, 0x800454C4}, {108, 0x800452C6}};
    for (const auto& s : system) EXPECT_EQ(soundtst_sound_ids[s.row], s.id) << s.row;
    EXPECT_STREQ(soundtst_sound_names[99], "\x82\x72\x82\x78\x82\x72\x82\x73\x82\x64\x82\x6C\x82\x4F\x82\x4F");
    EXPECT_EQ(soundtst_sound_firsts[1], COMMON_SOUNDS);
    EXPECT_EQ(soundtst_sound_firsts[SOUNDTST_BANKS], SOUNDTST_SOUNDS);
}

TEST_F(SoundTest, WithoutTheDiscsIdsEveryBanksListIsEmpty) {
    // The common bank's system sounds, whose ids the overlay keeps, come after unknown ones.
    for (int32_t cursor : {0, 1, SOUNDTST_BANKS - 1}) {
        sound_run run(false);
        run.choose_bank(cursor);
        ASSERT_EQ(run.test()->task.substate, 2) << cursor;
        EXPECT_EQ(run.test()->sound_count, 0) << cursor;
        for (int32_t row = 0; row < 8; row++)
            EXPECT_FALSE(run.window(PLACE_ROWS + row)->visible) << cursor << ", row " << row;
        run.press(PAD_CIRCLE);
        run.h.frames(3);
        EXPECT_TRUE(plays.empty()) << cursor << ": Circle plays nothing";
        plays.clear();
    }
}

TEST_F(SoundTest, StartLeavesForTheStageSelectFromEverySubState) {
    struct start_case {
        const char* what;
        int32_t substate;
    } cases[] = {{"the bank list", 0}, {"a bank loading", 1}, {"the sound list", 2}};
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.what);
        sound_run run;
        busy = c.substate == 1;
        if (c.substate > 0) run.choose_bank(3);
        ASSERT_EQ(run.test()->task.substate, c.substate);
        run.h.frame({PAD_START, 0});
        run.h.frame(); // the press is seen
        EXPECT_EQ(run.h.records.back().maps, (std::vector<screen_map_request>{{0x1500, 0}}));
    }
}

TEST_F(SoundTest, AnEffectPlayedWithCircleIsKeyedOffWhenCircleIsReleased) {
    sound_run run;
    run.choose_bank(0);
    run.press(PAD_DOWN);
    run.press(PAD_DOWN);
    const uint32_t id = synthetic_id(1, 2);
    run.h.frame({PAD_CIRCLE, 0});
    run.h.frames(5, {PAD_CIRCLE, 0});
    EXPECT_EQ(plays, (std::vector<std::pair<uint32_t, int32_t>>{{id, 5}}));
    for (const screen_frame_record& r : run.h.records) EXPECT_TRUE(r.sounds_keyed_off.empty());
    run.h.frame(); // Circle released: the pads see it at this frame's end
    EXPECT_TRUE(run.h.records.back().sounds_keyed_off.empty());
    run.h.frame();
    EXPECT_EQ(run.h.records.back().sounds_keyed_off, (std::vector<std::pair<uint32_t, int32_t>>{{id, 5}}));
    run.h.frames(3);
    EXPECT_TRUE(run.h.records.back().sounds_keyed_off.empty());
    // Square stops all; Cross goes back to the bank list with the bank kept.
    run.press(PAD_SQUARE);
    int32_t stops = 0;
    for (const screen_frame_record& r : run.h.records) stops += r.stop_all;
    EXPECT_EQ(stops, 1);
    run.press(PAD_CROSS);
    EXPECT_EQ(run.test()->task.substate, 0);
    EXPECT_EQ(run.test()->bank_cursor, 0);
}

}} // namespace
