// Whole battles in a run of the program on a synthetic disc: the script puts one creature into
// the party and sends the game from the country select into the battle of the "battle"
// provider's encounter (tests/support/battle_tables.h); the pad plays it to a win, a flight or a
// defeat, and the frame log and the game state's images follow. On a disc whose sprite banks
// show a flat colour per frame, the screens of a caption and of the menus show their frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/fixture_script_run.h"
#include "support/battle_tables.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"
#include "support/web_requests.h"

namespace { namespace QLM_UNIT {

enum : uint32_t {
    GAMESTATE = 0x80048D34,
    BATTLE_RESULTS = 0x80042B84, // records_battle_results
    RETURN_MAP = 0x34,
    PARTY = 0x70,
    CREATURE_0 = 0x760, // its code, then its active form and its record
    CREATURE_0_STATS = CREATURE_0 + 8 + 28,
    HP_STAT = 2,
    GAUGE_STAT = 4,
    PENDING_MAP = 0x26C8,
    START_MAP = 0x1600, // the country select, where the program starts
    BATTLE_MAP = 0x0600,
    REPORT_MAP = 0x1400,
    TITLE_MAP = 0x0E00,
};
enum : int32_t { LANGUAGE = 2 };

game_disc battle_disc() { return game_disc_of_stages(battle_run_files(LANGUAGE)); }

std::string write_mem(uint32_t offset, int64_t value, int32_t size = 4) {
    return R"({"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + offset) + R"(, "value": )" +
           std::to_string(value) + R"(, "size": )" + std::to_string(size) + "}";
}

// Creature 0 alone in the party with its level, hit points (of 500) and the stats 6 to 18 given.
std::string party_of(int32_t level, int32_t hp, int32_t stat) {
    std::string steps = write_mem(PARTY, 0) + ",\n" + write_mem(PARTY + 4, -1) + ",\n" + write_mem(PARTY + 8, -1) +
                        ",\n" + write_mem(CREATURE_0, 3);
    const int32_t stats[6] = {level, 0, hp, 500, 10, 10};
    for (int32_t k = 0; k < 19; k++)
        steps += ",\n" + write_mem(CREATURE_0_STATS + 2 * k, k < 6 ? stats[k] : stat, 2);
    return steps;
}

// The steps into the battle: the party written once the start-up's new game has cleared the game
// state (a few frames after map 0x1600 shows), the map to return to, and the battle's map.
std::string entering(int32_t level, int32_t hp, int32_t stat) {
    return R"({"type": "wait_map", "map": )" + std::to_string(START_MAP) + R"(, "timeout": 200},
        {"type": "wait_frames", "frames": 30},
        )" + party_of(level, hp, stat) + R"(,
        )" + write_mem(RETURN_MAP, START_MAP) + R"(,
        )" + write_mem(PENDING_MAP, BATTLE_MAP) + R"(,
        {"type": "wait_map", "map": )" + std::to_string(BATTLE_MAP) + R"(, "timeout": 200})";
}

using battle_run = fixture_script_run;

battle_run run_battle(const std::string& steps, int32_t max_frames) {
    static const game_disc disc = battle_disc();
    return fixture_script_run_on(disc, "battle", steps, max_frames);
}

std::string tail(const std::string& text) { return text.substr(text.size() > 6000 ? text.size() - 6000 : 0); }

// The frame log: the battle's map with FIGHTSTG and WFIGHTMN loaded, then the map after it,
// and the script's end as the last line.
void expect_battle_then(const std::string& log, int32_t next_map) {
    const size_t battle_map = frame_log_line_at(log, "M [0-9]+ map 0x600");
    ASSERT_NE(battle_map, std::string::npos) << tail(log);
    const size_t main = frame_log_line_at(log, "L [0-9]+ tier 1 file 0x167 FIGHTSTG .*", battle_map);
    EXPECT_NE(main, std::string::npos) << tail(log);
    EXPECT_NE(frame_log_line_at(log, "L [0-9]+ tier 2 file 0x208 WFIGHTMN .*", main), std::string::npos) << tail(log);
    char next[32];
    snprintf(next, sizeof next, "M [0-9]+ map 0x%X", (unsigned)next_map);
    EXPECT_NE(frame_log_line_at(log, next, battle_map), std::string::npos) << tail(log);
    EXPECT_NE(frame_log_line_at(log, "X [0-9]+ status 0 script complete"), std::string::npos) << tail(log);
    EXPECT_EQ(log.rfind("\nX "), log.rfind('\n', log.size() - 2)) << "the exit line is the last";
}

// Creature 0's stat k in a checkpoint's game-state image; -1 when the image is short.
int32_t stat_in(const std::string& image, int32_t k) {
    const size_t at = CREATURE_0_STATS + 2 * (size_t)k;
    if (image.size() < at + 2) return -1;
    int16_t value;
    memcpy(&value, image.data() + at, 2);
    return value;
}

int32_t hit_points_in(const std::string& image) { return stat_in(image, HP_STAT); }

// The results once the battle has left its map: battle id and item won.
std::string results_are(int32_t battle_id, int32_t item) {
    return R"({"type": "wait_mem", "addr": )" + std::to_string(BATTLE_RESULTS) + R"(, "size": 4, "value": )" +
           std::to_string(battle_id | item << 16) + R"(, "timeout": 1})";
}

// The results' word after the item: the party's last fighter (u16), then member 0's part in the
// battle and whether it fought in the first of its listed forms (a byte each).
std::string members_are(uint32_t value) {
    return R"({"type": "wait_mem", "addr": )" + std::to_string(BATTLE_RESULTS + 4) + R"(, "size": 4, "value": )" +
           std::to_string(value) + R"(, "timeout": 1})";
}

std::string pressing(const char* button, int32_t count) {
    return R"({"type": "press", "buttons": [")" + std::string(button) +
           R"("], "frames": 1, "release": 3, "repeat": )" + std::to_string(count) + "}";
}

std::string waiting(int32_t frames) { return R"({"type": "wait_frames", "frames": )" + std::to_string(frames) + "}"; }

// CROSS confirms in the program's language (the face buttons are rotated): pressed until the
// battle leaves for the map.
std::string confirming_until(int32_t map) {
    return R"({"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 3, "timeout": 1500,
         "until": {"type": "wait_map", "map": )" + std::to_string(map) + "}}";
}

std::string ending(int32_t map, int32_t battle_id, int32_t item) {
    return confirming_until(map) + ",\n" + results_are(battle_id, item) + R"(,
        {"type": "checkpoint", "name": "after"})";
}

// Runs the battle twice; the first run's log and game-state image.
battle_run run_twice(const std::string& steps) {
    const battle_run first = run_battle(steps, 3000);
    EXPECT_EQ(first.run.exit_status, 0) << tail(first.run.err);
    const battle_run second = run_battle(steps, 3000);
    EXPECT_EQ(second.run.exit_status, 0) << tail(second.run.err);
    EXPECT_TRUE(first.log == second.log) << "the same presses play the same battle";
    return first;
}

// A party slower than the enemy (speed 5 against its 10) takes the enemy's blow first, then
// strikes: the enemy's one hit point is gone, the battle report's map follows, the results hold
// the battle, the dropped item (drop chance 1023 of 1024), the party's fighter 0 as the last and
// member 0 as taking part (in none of its listed forms: the creature lists none), and the
// creature leaves with the wounds it took, written back from the battle. The enemy's blow,
// technique 2 (a single blow of power 40, at scale 16 still 40), grows with the enemy's stat 3
// of 10 against the creature's 5 to 40 x (10 x 50 / 5 + 50) / 100 = 60, and the random values of
// 0 land it and make it critical: 60 + 60 x 32 / 64 = 90 of the 300 hit points. The gauge stays
// at 10: the creature's plain attack costs none.
TEST(BattleProgram, AnAttackWinsAfterTheEnemysBlowAndTheEnemyDropsItsItem) {
    const battle_run b = run_twice(entering(10, 300, 5) + ",\n" + ending(REPORT_MAP, BATTLE_RUN_ID, BATTLE_RUN_DROP_ITEM) +
                                   ",\n" + members_are(0x00010000));
    expect_battle_then(b.log, REPORT_MAP);
    const std::string image = read_file(b.dir + "/cp01_after.bin");
    EXPECT_EQ(hit_points_in(image), 300 - 90);
    EXPECT_EQ(stat_in(image, GAUGE_STAT), 10);
}

// A slower party (speed 5 against the enemy's 10) takes the enemy's blow first, then chooses
// the last row of the command list, flight, which every random value 0 lets succeed at once:
// the battle returns to the map it was entered from, records no battle, and the creature leaves
// wounded. The enemy's turn takes 57 presses and the command list opens 16 frames after the last:
// 58 presses, then 20 frames, reach it.
TEST(BattleProgram, AFlightReturnsToTheMapItLeftWithTheWoundsTaken) {
    const battle_run b = run_twice(entering(1, 300, 5) + ",\n" + pressing("CROSS", 58) + ",\n" + waiting(20) + ",\n" +
                                   pressing("DOWN", 5) + ",\n" + pressing("CROSS", 1) + ",\n" +
                                   ending(START_MAP, 0, 0));
    expect_battle_then(b.log, START_MAP);
    EXPECT_EQ(frame_log_line_at(b.log, "M [0-9]+ map 0x1400"), std::string::npos) << "no battle report";
    const int32_t hp = hit_points_in(read_file(b.dir + "/cp01_after.bin"));
    EXPECT_GT(hp, 0);
    EXPECT_LT(hp, 300) << "the blows taken stay";
}

// A party of 20 hit points and every stat 1 is felled by the faster enemy's first blow: after
// the defeat the title's map follows, and the creature is left with 1 hit point. A loss records
// the battle and its drop as a win does.
TEST(BattleProgram, ADefeatGoesToTheTitleWithOneHitPointLeft) {
    const battle_run b = run_twice(entering(1, 20, 1) + ",\n" + ending(TITLE_MAP, BATTLE_RUN_ID, BATTLE_RUN_DROP_ITEM));
    expect_battle_then(b.log, TITLE_MAP);
    EXPECT_EQ(hit_points_in(read_file(b.dir + "/cp01_after.bin")), 1);
}

}} // namespace


namespace { namespace QLM_UNIT {

// The battle's sprite banks on a disc of their own, one flat colour per frame: the battle
// interface sprites (file 1109, its picture file 1110's entry 1, which the battle puts at
// (512, 0)) and the shared interface sprites (file 646, its picture the message module's file
// 647, at (320, 0)). A frame drawn from the wrong picture shows another colour, or none.
enum : uint8_t { INTERFACE_SEED = 1, SHARED_SEED = 2 };
const std::vector<flat_frame> interface_frames = {
    {0, 150, 28}, {1, 150, 28}, {10, 64, 64}, {11, 16, 12}, {12, 8, 8}, {13, 8, 8}, {30, 16, 12}, {31, 8, 8},
    {32, 8, 8},   {34, 12, 12}, {39, 150, 100}, {40, 140, 24}, {49, 200, 40}, {51, 4, 8}, {52, 4, 8}, {53, 4, 8},
    {54, 4, 8},   {60, 8, 8}};
const std::vector<flat_frame> shared_frames = {{10, 16, 16}, {35, 12, 12}, {55, 12, 12}, {58, 12, 12},
                                               {BATTLE_RUN_ITEM_ICON, 12, 12}};

game_disc flat_picture_disc() {
    const flat_sheet interface = flat_sheet_build(interface_frames, INTERFACE_SEED);
    const flat_sheet shared = flat_sheet_build(shared_frames, SHARED_SEED);
    std::vector<game_disc_file> files = battle_run_files(LANGUAGE);
    std::erase_if(files, [](const game_disc_file& f) { return f.id == 646 || f.id == 1109 || f.id == 1110; });
    files.push_back({1109, entry_file({interface.bank})});
    files.push_back({1110, entry_file({battle_marker_picture(), interface.picture})});
    files.push_back({646, entry_file({shared.bank})});
    files.push_back({647, entry_file({shared.picture})});
    return game_disc_of_stages(files);
}

// The palette row a frame shows at (x, y), -1 for none (the row icons and the prompt arrow step
// through rows).
int32_t interface_row(const ppm_picture& p, int x, int y, uint8_t id) {
    return flat_sheet_row_at(p, x, y, INTERFACE_SEED, interface_frames, id);
}
int32_t shared_row(const ppm_picture& p, int x, int y, uint8_t id) {
    return flat_sheet_row_at(p, x, y, SHARED_SEED, shared_frames, id);
}

// A party faster than the enemy (speed 20 against its 10), owning two of the item it can use in
// battle: the opening caption, its second page, then the command list; the item menu; cancelled
// (TRIANGLE, the program's language's CROSS), the technique menu. Each screen waits for a
// button, so the waits before them only need to be long enough.
class BattlePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string steps =
            entering(10, 300, 20) + ",\n" + write_mem(0x7C + BATTLE_RUN_DROP_ITEM, 2, 1) + ",\n" + waiting(400) +
            R"(, {"type": "checkpoint", "name": "caption"},
            )" + pressing("CROSS", 1) + ",\n" + waiting(400) + ",\n" + pressing("CROSS", 1) + ",\n" + waiting(400) +
            R"(, {"type": "checkpoint", "name": "commands"},
            )" + pressing("DOWN", 4) + ",\n" + pressing("CROSS", 1) + ",\n" + waiting(100) +
            R"(, {"type": "checkpoint", "name": "items"},
            )" + pressing("TRIANGLE", 1) + ",\n" + waiting(100) + ",\n" + pressing("UP", 3) + ",\n" +
            pressing("CROSS", 1) + ",\n" + waiting(100) + R"(, {"type": "checkpoint", "name": "techniques"},
            )" + waiting(10);
        screens = new fixture_script_screens(fixture_script_screens_at(
            flat_picture_disc(), "battle_pictures", steps, 2000, {"caption", "commands", "items", "techniques"}));
    }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
    }

    static ppm_picture screen(const char* name) { return fixture_script_screen(*screens, name); }

    static fixture_script_screens* screens;
};
fixture_script_screens* BattlePictures::screens = nullptr;

// The caption's frame (sprite 49 of file 1109) and, while it waits, its prompt arrow (sprite 10
// of file 646) stand at their places, each from its own file's picture, as the status window's
// halves (sprites 0 and 1 of file 1109) do above them.
TEST_F(BattlePictures, ACaptionShowsItsFrameAndPromptArrowFromTheirFilesPictures) {
    const ppm_picture p = screen("caption");
    EXPECT_EQ(interface_row(p, 13, 190, 49), 0) << "the caption frame's corner at (11, 188)";
    EXPECT_EQ(interface_row(p, 150, 225, 49), 0) << "and inside it";
    EXPECT_GE(shared_row(p, 293, 210, 10), 0) << "the prompt arrow at (291, 208)";
    EXPECT_EQ(interface_row(p, 10, 17, 0), 0) << "the status window's left half at (8, 15)";
    EXPECT_EQ(interface_row(p, 163, 17, 1), 0) << "its right half at (161, 15)";
}

// The command list's six row icons (sprite 34 of file 1109) stand 19 pixels apart from (16, 109),
// the one under the cursor stepping through its palette rows, beside the portrait window's frame.
// Their left column is read: the highlight bar covers the rest of a row's icon from (17, 110).
// The caption has ended: nothing of its frame is left across the width it had.
TEST_F(BattlePictures, TheCommandListShowsItsSixRowIcons) {
    const ppm_picture p = screen("commands");
    for (int i = 0; i < 6; i++) EXPECT_GE(interface_row(p, 16, 115 + 19 * i, 34), 0) << "row " << i;
    EXPECT_EQ(interface_row(p, 16, 115 + 19 * 6, 34), -1) << "no seventh row";
    EXPECT_EQ(interface_row(p, 250, 110, 10), 0) << "the portrait frame at (246, 74)";
    std::vector<int> left;
    for (int x = 11; x <= 210; x++)
        if (interface_row(p, x, 225, 49) >= 0) left.push_back(x);
    EXPECT_EQ(left, std::vector<int>{}) << "where the caption's frame is left on its lowest line";
}

// The item menu: the owned item's icon (its type's icon code, a sprite of file 646) at the start
// of its row, over the list's frame, and the count's and the caption's frames (file 1109).
TEST_F(BattlePictures, TheItemMenuShowsTheItemsIconOverTheListsFrames) {
    const ppm_picture p = screen("items");
    EXPECT_EQ(shared_row(p, 35, 75, BATTLE_RUN_ITEM_ICON), 0) << "the item's icon at (29, 69)";
    EXPECT_EQ(shared_row(p, 35, 89, BATTLE_RUN_ITEM_ICON), -1) << "one item: no icon on the second row";
    EXPECT_EQ(interface_row(p, 9, 63, 39), 0) << "the list's frame at (8, 62)";
    EXPECT_EQ(interface_row(p, 35, 89, 39), 0) << "under the empty second row";
    EXPECT_EQ(interface_row(p, 200, 170, 40), 0) << "the count's frame at (166, 160)";
    EXPECT_EQ(interface_row(p, 13, 190, 49), 0) << "the description's frame at (11, 188)";
}

// The technique menu: the base form's one technique with the icon of its attack kind (3: sprite
// 55 + 3 of file 646) where the item menu shows an item's, over the same frames.
TEST_F(BattlePictures, TheTechniqueMenuShowsItsTechniquesIcon) {
    const ppm_picture p = screen("techniques");
    EXPECT_EQ(shared_row(p, 35, 75, 58), 0) << "the technique's icon at (29, 69)";
    EXPECT_EQ(shared_row(p, 35, 75, 55), -1) << "not the icon of attack kind 0";
    EXPECT_EQ(shared_row(p, 35, 89, 58), -1) << "one technique: no icon on the second row";
    EXPECT_EQ(interface_row(p, 9, 63, 39), 0) << "the list's frame at (8, 62)";
    EXPECT_EQ(interface_row(p, 13, 190, 49), 0) << "the description's frame at (11, 188)";
}

}} // namespace
