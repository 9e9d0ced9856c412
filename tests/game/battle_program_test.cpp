// Whole battles in a run of the program on a synthetic disc: the script puts one creature into
// the party and sends the game from the country select into the battle of the "battle"
// provider's encounter (tests/support/battle_tables.h); the pad plays it to a win, a flight or a
// defeat, and the frame log and the game state's images follow.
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

namespace {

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
    MODEL_FILE = 2302,
    SCRIPT_FILE = 2303,
    SCRIPTS = 20,
    RECORD_SEQUENCES = 4, // a fighter record's word: its model's sequence table
    RECORD_SCRIPTS = 8,   // and its script set's entry
    MODEL_SEQUENCES = 20,
};
enum : int32_t { LANGUAGE = 2 };

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }

// File 459: arena 1 the cube of MODEL_FILE, no ambient sound (arena 0 empty).
std::vector<uint8_t> arena_file() {
    std::vector<uint8_t> arena(88);
    put32(arena, 0, (uint32_t)MODEL_FILE << 16);
    put32(arena, 4, (uint32_t)MODEL_FILE << 16 | 3);
    put32(arena, 8, 0xFFFFFFFF);
    return arena_table_file({{}, arena});
}

// File 460: the party's species and the enemy, both drawn as the cube of MODEL_FILE, playing
// the scripts of SCRIPT_FILE and seen through their marked camera views.
std::vector<uint8_t> fighters_file() {
    std::vector<uint8_t> file = fighter_data_file(
        0x10000, {{BATTLE_RUN_PARTY_SPECIES, 0, 0}, {BATTLE_RUN_ENEMY_KEY, 1, 0}}, 2, 0);
    for (uint32_t n = 0; n < 2; n++) {
        const uint32_t record = fighter_data_record_offset(file, false, n);
        put32(file, record, (uint32_t)MODEL_FILE << 16);
        put32(file, record + RECORD_SEQUENCES, (uint32_t)MODEL_FILE << 16 | 3);
        put32(file, record + RECORD_SCRIPTS, (uint32_t)SCRIPT_FILE << 16);
        fighter_views_put(file.data() + record, 1);
    }
    return file;
}

game_disc battle_disc() {
    std::vector<game_disc_file> files;
    for (int32_t overlay : {359, 520, 465}) files.push_back(game_disc_numbered_file(overlay, 1));
    files.push_back({459, arena_file()});
    files.push_back({460, fighters_file()});
    enemy_fixture enemy{(int16_t)BATTLE_RUN_ENEMY_KEY};
    enemy.item = BATTLE_RUN_DROP_ITEM;
    enemy.drop_chance = 1023;
    enemy.technique = BATTLE_RUN_ENEMY_TECHNIQUE;
    enemy.actions[0].kind = 1; // a plain attack, always (condition 0)
    for (int16_t& s : enemy.stats) s = 10;
    files.push_back({463, enemy_table_file({enemy})});
    cube_fixture cube; // every sequence loops ten key frames
    cube.sequences.assign(MODEL_SEQUENCES, cube.sequences[0]);
    files.push_back({MODEL_FILE, battle_cube_model_file(cube)});
    files.push_back({BATTLE_RUN_EFFECT_FILE, battle_cube_model_file({})});
    // Every script waits 5 frames and ends.
    files.push_back({SCRIPT_FILE, script_set_file(std::vector<std::vector<int16_t>>(SCRIPTS, {11, 5, 0}))});
    files.push_back({BATTLE_RUN_SPRITE_FILE, sprite_animation_file({})});
    const std::vector<uint8_t> sheet = tim_build({2, false, 4, 4, 0, 7});
    files.push_back({1110, entry_file({tim_build({0, true, 4, 4, 16, 3}), sheet})});
    for (int32_t file : {1950, 1966, 2017, 2019}) files.push_back({file, entry_file({sheet})});
    files.push_back({646, entry_file({window_bank_build()})});
    files.push_back({1109, battle_menu_sprite_file()});
    for (auto& [file, bytes] : battle_text_files(LANGUAGE)) files.push_back({file, bytes});
    return game_disc_of_stages(files);
}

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

} // namespace

