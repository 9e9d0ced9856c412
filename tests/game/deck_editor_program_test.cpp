// The deck editor in a run of the program on a synthetic disc: a script puts a deck and the
// owned counts into the game state and asks for the editor's map, renames the deck through the
// keyboard, swaps one of its cards through the deck list and leaves; the checkpoints' game-state
// images hold the new name and the new card in the deck, and the game is back on the map it
// came from.
#include <gtest/gtest.h>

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

enum : uint32_t { GAMESTATE = 0x80048D34, OWNED = 0x3A2, DECK0 = 0x628, PENDING_MAP = 0x26C8, CURRENT_MAP = 0x26C4 };

// The editor's files: its overlay, sprite sheet and frames, the card data, the keyboard's
// picture and frames, and its texts (of the language the run starts in, 2).
std::vector<game_disc_file> editor_files() {
    std::vector<game_disc_file> files = {game_disc_numbered_file(458, 1)};
    files.push_back({1602, entry_file({tim_build({2, false, 4, 4, 0, 7})})});
    std::vector<sprite_frame> frames;
    for (int32_t id = 0; id < 100; id++) frames.push_back({(uint8_t)id, 0, -1, {{0, 0, 0}}});
    files.push_back({1598, entry_file({sprite_bank_build({{0, 0, 4, 4, 0, 0, 0}}, frames)})});
    files.push_back({1904, entry_file({sprite_bank_build({{0, 0, 4, 4, 0, 0, 0}}, frames)})});
    files.push_back({1905, entry_file({entry_file({tim_build({2, false, 4, 4, 0, 8})})})});
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    for (int32_t n = 1; n <= 6; n++) cards.push_back({n, {(uint8_t)n}});
    for (int32_t k = 0; k < 5; k++) files.push_back({2038 + k, card_file_build(k, cards)});
    std::vector<std::string> entries;
    for (int32_t n = 0; n < 120; n++) entries.push_back("T" + std::to_string(n));
    for (int32_t file : {22, 29, 50, 134}) files.push_back({file + 2, string_table(entries)});
    return files;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(DeckEditorProgram, ARenamedDeckIsInTheGameStateAndTheGameGoesBack) {
    game_disc_run disc = game_disc_write(game_disc_of_stages(editor_files()));
    const std::string dir = make_scratch_dir();
    // Deck 0: the name "\x04\x05" (the tiny font's codes), then 40 cards of numbers 1 to 6.
    std::vector<uint8_t> deck(102, 0);
    deck[0] = 4;
    deck[1] = 5;
    for (int32_t i = 0; i < 40; i++) deck[22 + 2 * i] = (uint8_t)(1 + i % 6);
    // One copy of card 7 is owned and free; the deck's own cards count no owned copies. A
    // write holds at most 256 bytes: ids 0 to 255, then 256 to 314.
    std::vector<uint8_t> owned(256, 0), owned_last(59, 0);
    owned[7] = 1;
    const std::string start_map = "5632"; // 0x1600
    // Outside the first language the pad reads cross as circle (confirm, action 13) and
    // triangle as cross (cancel, action 14).
    // The editor waits for its texts and keyboard picture after the card data files, which take
    // a few hundred frames of the drive; the rows open in about 50 more.
    const std::string script = R"({"steps": [
        {"type": "wait_frames", "frames": 30},
        {"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + DECK0) + R"(, "data": ")" + hex(deck) + R"("},
        {"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + OWNED) + R"(, "data": ")" + hex(owned) + R"("},
        {"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + OWNED + 256) + R"(, "data": ")" + hex(owned_last) + R"("},
        {"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + PENDING_MAP) + R"(, "value": 1024, "size": 4},
        {"type": "wait_stage", "stage": 4, "timeout": 200},
        {"type": "wait_frames", "frames": 500},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 60},
        {"type": "press", "buttons": ["DOWN"], "frames": 2},
        {"type": "wait_frames", "frames": 4},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 120},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 4},
        {"type": "press", "buttons": ["START"], "frames": 2},
        {"type": "wait_frames", "frames": 4},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 120},
        {"type": "checkpoint", "name": "renamed"},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 60},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 150},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 80},
        {"type": "press", "buttons": ["CROSS"], "frames": 2},
        {"type": "wait_frames", "frames": 150},
        {"type": "press", "buttons": ["TRIANGLE"], "frames": 2},
        {"type": "wait_frames", "frames": 150},
        {"type": "checkpoint", "name": "swapped"},
        {"type": "press", "buttons": ["TRIANGLE"], "frames": 2},
        {"type": "wait_map", "map": )" + start_map + R"(, "timeout": 200}
    ]})";
    ASSERT_TRUE(disc_write_file(dir + "/script.json", script));
    std::vector<std::string> args = {"--max-frames", "3000", "--script", dir + "/script.json"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=keyboard");
    env.push_back("QLM_PORT_CHECKPOINT_DIR=" + dir);
    const program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    // The map waited for last came back: the script ran to its end.
    EXPECT_NE(run.err.find("script complete"), std::string::npos);
    std::ifstream image_file(dir + "/cp01_renamed.bin", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(image_file)), std::istreambuf_iterator<char>());
    ASSERT_GE(image.size(), (size_t)DECK0 + 102) << dir;
    EXPECT_EQ(image.substr(DECK0, 4), std::string("\x06\x05\0\0", 4)) << "the first character typed over";
    for (int32_t i = 0; i < 40; i++) EXPECT_EQ(image[DECK0 + 22 + 2 * i], 1 + i % 6) << "card " << i;
    // The deck list put card 7 into slot 0 (the grid cursor's first place); the rest stays.
    std::ifstream swapped_file(dir + "/cp02_swapped.bin", std::ios::binary);
    const std::string swapped((std::istreambuf_iterator<char>(swapped_file)), std::istreambuf_iterator<char>());
    ASSERT_GE(swapped.size(), (size_t)DECK0 + 102) << dir;
    EXPECT_EQ(swapped.substr(DECK0, 4), std::string("\x06\x05\0\0", 4)) << "the new name stays";
    EXPECT_EQ(swapped.substr(DECK0 + 22, 2), std::string("\x07\0", 2)) << "the new card in slot 0";
    for (int32_t i = 1; i < 40; i++) EXPECT_EQ(swapped[DECK0 + 22 + 2 * i], 1 + i % 6) << "card " << i;
}

}} // namespace
