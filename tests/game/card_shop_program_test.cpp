// The card shop in a run of the program on a synthetic disc: a script puts money, one card pack
// and the shop's stock key into the game state and asks for the shop's map, buys card 10 and
// opens the pack; the checkpoint's game-state image holds the lower money, the new cards with
// their album marks and one pack fewer, and leaving returns to the map written as the one to
// return to.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/card_data_builder.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint32_t {
    GAMESTATE = 0x80048D34,
    RETURN_MAP = 0x34,
    MONEY = 0x6C,
    BAG = 0x7C,
    OWNED = 0x3A2,
    MARKS = 0x4DF,
    PENDING_MAP = 0x26C8,
    SCENE_PARAM = 0x26D0,
    PACK_ITEM = 91, // the card_shop fixture's pack: list k gives card 20 + k
    FIRST_PACK_CARD = 20,
};

// The shop's files: its overlay, sheet picture and frames, the card data, and its texts (of the
// language the run starts in, 2).
std::vector<game_disc_file> shop_files() {
    std::vector<game_disc_file> files = {game_disc_numbered_file(462, 1)};
    files.push_back({1602, entry_file({tim_build({2, false, 4, 4, 0, 7})})});
    std::vector<sprite_frame> frames;
    for (int32_t id = 0; id < 100; id++) frames.push_back({(uint8_t)id, 0, -1, {{0, 0, 0}}});
    files.push_back({1598, entry_file({sprite_bank_build({{0, 0, 4, 4, 0, 0, 0}}, frames)})});
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    for (int32_t n = 1; n <= 64; n++) cards.push_back({n, {(uint8_t)(n % 6 + 1), 1, 2, 16, 0, 3}});
    for (int32_t k = 0; k < 5; k++) files.push_back({2038 + k, card_file_build(k, cards)});
    std::vector<std::string> entries;
    for (int32_t n = 0; n < 403; n++) entries.push_back("T" + std::to_string(n));
    for (int32_t file : {22, 29, 50, 106, 148}) files.push_back({file + 2, string_table(entries)});
    return files;
}

std::string write_word(uint32_t offset, int32_t value, int32_t size) {
    return R"({"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + offset) + R"(, "value": )" +
           std::to_string(value) + R"(, "size": )" + std::to_string(size) + "},\n";
}

std::string image_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(CardShopProgram, BuyingACardAndOpeningAPackAreInTheGameState) {
    game_disc_run disc = game_disc_write(game_disc_of_stages(shop_files()));
    const std::string dir = make_scratch_dir();
    const int32_t field_map = 0x1600;
    // Outside the first language the pad reads cross as circle (confirm) and triangle as cross
    // (cancel). The purchase's cards are dealt and turned in about 60 frames after its window
    // opens, a pack's the same after the list has closed.
    const std::string script = R"({"steps": [
        {"type": "wait_frames", "frames": 30},
        )" + write_word(MONEY, 5000, 4) + write_word(BAG + PACK_ITEM, 1, 1) + write_word(RETURN_MAP, field_map, 4) +
                               write_word(SCENE_PARAM, 50, 4) + write_word(PENDING_MAP, 0x1300, 4) + R"(
        {"type": "wait_stage", "stage": 19, "timeout": 200},
        {"type": "wait_frames", "frames": 300},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 120},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 40},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 40},
        {"type": "press", "buttons": ["TRIANGLE"], "frames": 2},
        {"type": "wait_frames", "frames": 100},
        {"type": "press", "buttons": ["DOWN"], "frames": 2},
        {"type": "wait_frames", "frames": 4},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 60},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 120},
        {"type": "checkpoint", "name": "opened"},
        {"type": "press", "buttons": ["TRIANGLE"], "frames": 2},
        {"type": "wait_frames", "frames": 100},
        {"type": "press", "buttons": ["TRIANGLE"], "frames": 2},
        {"type": "wait_map", "map": )" + std::to_string(field_map) + R"(, "timeout": 200}
    ]})";
    ASSERT_TRUE(disc_write_file(dir + "/script.json", script));
    std::vector<std::string> args = {"--max-frames", "3000", "--script", dir + "/script.json"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=card_shop");
    env.push_back("QLM_PORT_CHECKPOINT_DIR=" + dir);
    const program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    // The map waited for last came back: the shop left for the map to return to.
    EXPECT_NE(run.err.find("script complete"), std::string::npos);
    const std::string image = image_of(dir + "/cp01_opened.bin");
    ASSERT_GE(image.size(), (size_t)MARKS + 317) << dir;
    int32_t money;
    memcpy(&money, image.data() + MONEY, 4);
    EXPECT_EQ(money, 5000 - 2200);
    EXPECT_EQ(image[OWNED + 10], 1);
    EXPECT_EQ(image[MARKS + 10], 1);
    for (int32_t k = 0; k < 6; k++) {
        EXPECT_EQ(image[OWNED + FIRST_PACK_CARD + k], 1) << "pack card " << k;
        EXPECT_EQ(image[MARKS + FIRST_PACK_CARD + k], 1) << "pack card " << k;
    }
    EXPECT_EQ(image[BAG + PACK_ITEM], 0) << "the pack is used up";
}

}} // namespace
