// The battle test base's frame runner and file serving: a task tree sees the scripted pad words
// and the fixed random table frame by frame and ends when its root does; a served file is the
// file cache's loaded file.
#include <gtest/gtest.h>

#include <vector>

#include "game/battle_fixtures.h"
#include "src/main/cdload.h"
#include "src/main/pad.h"
#include "src/main/task.h"

namespace { namespace QLM_UNIT {

std::vector<uint16_t> seen_pressed, seen_held, seen_random;

// Ends in its fourth frame; the runner calls an ending task once more before destroying it.
void recording_main(task_object* task, void*) {
    if (task->state == TASK_STATE_END) return;
    seen_pressed.push_back(pad_state.pad_pressed(0));
    seen_held.push_back(pad_state.pad_held(0));
    seen_random.push_back(pad_random.pad_random_next());
    if (++task->counter == 4) task->state = TASK_STATE_END;
}

class BattleHarness : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        seen_pressed.clear();
        seen_held.clear();
        seen_random.clear();
    }
    void TearDown() override { battle_power_on(); }
};

TEST_F(BattleHarness, ATreeRunsOnScriptedPadsAndAFixedRandomTable) {
    battle_random_table({5, 9, 11});
    task_object* root = task_create(recording_main, sizeof(task_object), 0);
    EXPECT_EQ(battle_run_frames(root, 2, {PAD_CIRCLE, PAD_CIRCLE}), root) << "still running";
    EXPECT_EQ(battle_run_frames(root, 10, {0, PAD_CROSS}), nullptr)
        << "ended in its fourth frame, gone after the fifth";
    EXPECT_EQ(seen_pressed, (std::vector<uint16_t>{PAD_CIRCLE, 0, 0, PAD_CROSS}));
    EXPECT_EQ(seen_held, (std::vector<uint16_t>{PAD_CIRCLE, PAD_CIRCLE, 0, PAD_CROSS}));
    // The frame loop takes one value after the tree's each frame.
    EXPECT_EQ(seen_random, (std::vector<uint16_t>{5, 11, 9, 5}));
}

TEST_F(BattleHarness, AServedFileIsTheCachesLoadedFile) {
    std::vector<uint8_t> bytes(2500);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 7);
    battle_file_serve(463, bytes);
    EXPECT_EQ(cdload_module.cdload_pending(463), 0);
    EXPECT_EQ(cdload_file_bytes(463), 4096u) << "two whole sectors";
    const uint8_t* file = cdload_module.cdload_load_file(463);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(file, file + bytes.size()), bytes);
    EXPECT_EQ(file[2500], 0) << "zero past the bytes";
    EXPECT_EQ(cdload_file_bytes(464), 0u) << "a file that is not loaded";
}

TEST_F(BattleHarness, FileBuildersLayTheirRecordsOut) {
    std::vector<uint8_t> arena = arena_table_file({{1, 2}, std::vector<uint8_t>(100, 9)});
    ASSERT_EQ(arena.size(), 176u) << "88 bytes a record";
    EXPECT_EQ(std::vector<uint8_t>(arena.begin(), arena.begin() + 3), (std::vector<uint8_t>{1, 2, 0})) << "padded";
    EXPECT_EQ(arena[88], 9);
    EXPECT_EQ(arena[175], 9) << "cut at 88";

    enemy_fixture e{-3, 0x1234, 7};
    e.stats[0] = 0x0102;
    e.stats[16] = -2;
    e.species_byte = 0x55;
    std::vector<uint8_t> enemies = enemy_table_file({e});
    ASSERT_EQ(enemies.size(), 140u) << "the record and the key-0 end";
    struct {
        size_t at;
        uint8_t want;
    } bytes[] = {{0, 0xFD}, {1, 0xFF},  {2, 0x34},  {3, 0x12},  {4, 7},  {14, 2},
                 {15, 1},   {46, 0xFE}, {47, 0xFF}, {48, 0x55}, {70, 0}, {71, 0}};
    for (const auto& b : bytes) EXPECT_EQ(enemies[b.at], b.want) << "byte " << b.at;
}

}} // namespace
