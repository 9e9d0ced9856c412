// The program on a bootable synthetic disc uses the tables it imported from the executable:
// the start-up's sound set-up loads bank 1 from the planted descriptor's files, the new game
// seeds creature 0 from species record 0 and fills the decks from the starter list, and a
// checkpoint's saved-game image ends with the console addresses of gamestate_data's slots.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/screen_overlay_files.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    bytes[at] = (uint8_t)v;
    bytes[at + 1] = (uint8_t)(v >> 8);
}

uint16_t get16(const std::string& bytes, size_t at) {
    return (uint16_t)((uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8);
}

uint32_t get32(const std::string& bytes, size_t at) { return get16(bytes, at) | (uint32_t)get16(bytes, at + 2) << 16; }

TEST(ImportedTablesProgram, TheStartUpAndTheNewGameUseThePlantedTables) {
    game_disc_recipe recipe = game_disc_playable_recipe();
    for (uint32_t i = 0; i < 24; i++) recipe.gamestate_slots.push_back(0x80025000 + 0x40 * (23 - i));
    // Species record 0: stats 6 to 13, 14 to 17 and 18, hit points, magic points, name text 4.
    for (uint16_t k = 0; k < 8; k++) put16(recipe.species, 2 + 2 * k, (uint16_t)(101 + k));
    for (uint16_t k = 0; k < 4; k++) put16(recipe.species, 0x12 + 2 * k, (uint16_t)(201 + k));
    put16(recipe.species, 0x1A, 301);
    recipe.species[0x3F] = 55;
    recipe.species[0x40] = 33;
    recipe.species[0x55] = 4;
    recipe.starter_list[5] = 7; // card 7 twice, card 35 not at all
    game_disc disc = game_disc_build_bootable(recipe);

    std::string dir = make_scratch_dir();
    ASSERT_TRUE(disc_write_file(dir + "/script.json", std::string(R"({"steps": [
        {"type": "wait_stage", "stage": 22, "timeout": 100}, {"type": "checkpoint", "name": "started"}]})")));
    std::vector<std::string> args = game_disc_write_plain(disc);
    args.insert(args.end(), {"--no-disc-check", "--trace", "--max-frames", "150", "--script", dir + "/script.json"});
    program_run run = run_program(QLM_GAME_BINARY, args, {"QLM_PORT_CHECKPOINT_DIR=" + dir, "XDG_CACHE_HOME=" + dir});
    ASSERT_EQ(run.exit_status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);

    EXPECT_EQ(count_lines_containing(run.err, "psyq: SsVabOpenHeadSticky(0, 0x1010)"), 1) << "bank 1's head file";
    EXPECT_EQ(count_lines_containing(run.err, "psyq: SsVabTransBody(0)"), 1) << "bank 1's body file";
    EXPECT_EQ(count_lines_containing(run.err, "psyq: SsSepOpen(head+"), 2) << "its two SEP entries";

    std::string image = read_file(dir + "/cp01_started.bin");
    ASSERT_EQ(image.size(), 10076u) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    for (uint32_t i = 0; i < 24; i++)
        EXPECT_EQ(get32(image, 9980 + 4 * i), 0x80025000 + 0x40 * (23 - i)) << "slot " << i;
    const size_t creature_0 = 0x760 + 8, stats = creature_0 + 28;
    EXPECT_EQ(image.substr(creature_0, 3), std::string("V4\0", 3)) << "text 4 of the species names";
    const struct {
        uint32_t stat;
        uint16_t value;
    } cases[] = {{0, 1},   {1, 0},    {2, 55},   {3, 55},   {4, 33},   {5, 33},   {6, 101},
                 {13, 108}, {14, 201}, {17, 204}, {18, 301}};
    for (const auto& c : cases) EXPECT_EQ(get16(image, stats + 2 * c.stat), c.value) << "stat " << c.stat;
    const size_t cards = 0x3A2, deck_2_cards = 0x628 + 2 * 102 + 22;
    EXPECT_EQ(image[cards + 7], 2) << "the starter list names card 7 twice";
    EXPECT_EQ(image[cards + 35], 0);
    EXPECT_EQ(image[cards + 14], 1);
    EXPECT_EQ(get16(image, deck_2_cards + 2 * 5), 7) << "each deck holds the starter list";
    EXPECT_EQ(get16(image, deck_2_cards + 2 * 39), 7 * 39 % 317);
}


// A won battle's report on a disc whose STFGTREP holds the rewards: the script puts creature 0
// alone into the party, writes the battle's results (reward 10, slot 0 the only one that took
// part, no item) and sends the game to the report, whose dialogs CROSS confirms until it returns
// to the country select. The game state then holds reward 10's experience and money, as the
// import took them from the disc: the whole experience for the only fighter, the money to the
// game's.
TEST(ImportedTablesProgram, AWonBattlesReportGivesTheImportedRewardsRow) {
    enum : uint32_t {
        GAMESTATE = 0x80048D34,
        BATTLE_RESULTS = 0x80042B84, // records_battle_results
        RETURN_MAP = 0x34,
        MONEY = 0x6C,
        PARTY = 0x70,
        CREATURE_0 = 0x760, // its code, then its active form and its record
        CREATURE_0_EXPERIENCE = CREATURE_0 + 8 + 24,
        CREATURE_0_LEVEL = CREATURE_0 + 8 + 28,
        PENDING_MAP = 0x26C8,
        START_MAP = 0x1600,
        REPORT_MAP = 0x1400,
        LANGUAGE = 2,
        REWARD = 10,
    };
    game_disc_recipe recipe = game_disc_playable_recipe();
    // The report's pictures and sprites, and its texts, item names and technique names.
    std::vector<flat_frame> frames;
    for (uint8_t id = 0; id <= 37; id++) frames.push_back({id, 16, 8});
    const flat_sheet sheet = flat_sheet_build(frames, 3);
    recipe.files.push_back({0x79F, entry_file({sheet.bank})});
    recipe.files.push_back({0x7A0, entry_file({sheet.picture})});
    for (int32_t file : {85, 106, 162}) {
        std::vector<std::string> texts;
        for (int32_t n = 0; n < 120; n++) texts.push_back("T" + std::to_string(n));
        recipe.files.push_back({file + (int32_t)LANGUAGE, string_table(texts)});
    }
    const game_disc disc = game_disc_build_bootable(recipe);

    auto write = [](uint32_t address, int64_t value, int32_t size) {
        return R"({"type": "write_mem", "addr": )" + std::to_string(address) + R"(, "value": )" +
               std::to_string(value) + R"(, "size": )" + std::to_string(size) + "},\n";
    };
    std::string steps = R"({"type": "wait_map", "map": 5632, "timeout": 200}, {"type": "wait_frames", "frames": 30},
        )";
    steps += write(GAMESTATE + PARTY, 0, 4) + write(GAMESTATE + PARTY + 4, -1, 4) + write(GAMESTATE + PARTY + 8, -1, 4) +
             write(GAMESTATE + CREATURE_0, 3, 4) + write(GAMESTATE + CREATURE_0_LEVEL, 99, 2) +
             write(GAMESTATE + RETURN_MAP, START_MAP, 4);
    const uint8_t results[20] = {REWARD, 0, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < sizeof results; i++) steps += write(BATTLE_RESULTS + i, results[i], 1);
    steps += R"({"type": "checkpoint", "name": "before"},
        )" + write(GAMESTATE + PENDING_MAP, REPORT_MAP, 4) +
             R"({"type": "wait_map", "map": 5120, "timeout": 200},
        {"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 3, "timeout": 1500,
         "until": {"type": "wait_map", "map": 5632}},
        {"type": "checkpoint", "name": "after"})";
    const std::string dir = make_scratch_dir();
    ASSERT_TRUE(disc_write_file(dir + "/script.json", R"({"steps": [)" + steps + "]}"));
    std::vector<std::string> args = game_disc_write_plain(disc);
    args.insert(args.end(), {"--no-disc-check", "--max-frames", "3000", "--script", dir + "/script.json"});
    const program_run run =
        run_program(QLM_GAME_BINARY, args, {"QLM_PORT_CHECKPOINT_DIR=" + dir, "XDG_CACHE_HOME=" + dir});
    ASSERT_EQ(run.exit_status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);

    const std::string before = read_file(dir + "/cp01_before.bin"), after = read_file(dir + "/cp02_after.bin");
    ASSERT_EQ(after.size(), 10076u) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    ASSERT_EQ(before.size(), after.size());
    const screen_reward reward = screen_overlay_reward(REWARD);
    ASSERT_NE(reward.experience, 0);
    ASSERT_NE(reward.money, 0);
    EXPECT_EQ((int32_t)get32(after, MONEY) - (int32_t)get32(before, MONEY), reward.money);
    EXPECT_EQ((int32_t)get32(after, CREATURE_0_EXPERIENCE) - (int32_t)get32(before, CREATURE_0_EXPERIENCE),
              reward.experience);
    EXPECT_EQ(get16(after, CREATURE_0_LEVEL), 99) << "a creature at level 99 gains no level";
}

}} // namespace
