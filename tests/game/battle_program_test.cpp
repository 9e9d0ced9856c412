// Whole battles in a run of the program on a synthetic disc: the script puts one creature into
// the party and sends the game from the country select into the battle of the "battle"
// provider's encounter (tests/support/battle_tables.h); the pad plays it to a win, a flight or a
// defeat, and the frame log and the game state's images follow. On a disc whose sprite banks
// show a flat colour per frame, the screens of a caption and of the menus show their frames, and
// the battle's 3-D scene (battle_fixtures.h: cubes of flat colours seen through views that look
// straight along z) shows the arena and each fighter where the camera puts them: through the
// opening sweep, the attacks' leaps and hops, a switch's entrance, the menus' idle camera and the
// defeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/fixture_script_run.h"
#include "src/main/gamestate.h"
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

// CROSS (confirm in the program's language, below) pressed count times, 40 frames apart, the
// last 40 frames before the step ends: each caption that waits is answered in its turn.
std::string confirming(int32_t count) {
    return R"({"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 39, "repeat": )" + std::to_string(count) +
           "}";
}

std::string checkpoint(const char* name) { return std::string(R"({"type": "checkpoint", "name": ")") + name + R"("})"; }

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
// wounded. Two of ten presses of confirm answer the enemy's turn's captions, its attack's and the
// damage's (the last press); the command list opens some 20 frames later, when the presses end.
TEST(BattleProgram, AFlightReturnsToTheMapItLeftWithTheWoundsTaken) {
    const battle_run b = run_twice(entering(1, 300, 5) + ",\n" + confirming(10) + ",\n" + pressing("DOWN", 5) +
                                   ",\n" + pressing("CROSS", 1) + ",\n" + ending(START_MAP, 0, 0));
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
// 647, at (320, 0)). A frame drawn from the wrong picture shows another colour, or none. Eight
// palettes a line keep the interface picture left of the arena's texture at x 640.
enum : uint8_t { INTERFACE_SEED = 1, SHARED_SEED = 2 };
const std::vector<flat_frame> interface_frames = {
    {0, 150, 28}, {1, 150, 28}, {10, 64, 64}, {11, 16, 12}, {12, 8, 8}, {13, 8, 8}, {30, 16, 12}, {31, 8, 8},
    {32, 8, 8},   {34, 12, 12}, {39, 150, 100}, {40, 140, 24}, {49, 200, 40}, {51, 4, 8}, {52, 4, 8}, {53, 4, 8},
    {54, 4, 8},   {60, 8, 8}};
const std::vector<flat_frame> shared_frames = {{10, 16, 16}, {35, 12, 12}, {55, 12, 12}, {58, 12, 12},
                                               {BATTLE_RUN_ITEM_ICON, 12, 12}};

game_disc flat_picture_disc() {
    const flat_sheet interface = flat_sheet_build(interface_frames, INTERFACE_SEED, 8);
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

// A rectangle of the screen, its edges included.
struct screen_rect {
    int x0, y0, x1, y1;
    int centre_x() const { return (x0 + x1) / 2; }
};
const screen_rect whole_screen = {0, 0, 319, 239};

std::ostream& operator<<(std::ostream& out, const screen_rect& r) {
    return out << "(" << r.x0 << ", " << r.y0 << ") to (" << r.x1 << ", " << r.y1 << ")";
}

// Where a colour shows within a rectangle of a screen: how many pixels, and their bounds.
struct colour_place {
    int count = 0;
    screen_rect bounds = {320, 240, -1, -1};
};
colour_place place_of(const ppm_picture& p, const std::array<int, 3>& rgb, const screen_rect& within = whole_screen) {
    colour_place c;
    const std::vector<int> wanted(rgb.begin(), rgb.end());
    for (int y = within.y0; y <= within.y1; y++)
        for (int x = within.x0; x <= within.x1; x++) {
            if (p.at(x, y) != wanted) continue;
            c.count++;
            c.bounds = {std::min(c.bounds.x0, x), std::min(c.bounds.y0, y), std::max(c.bounds.x1, x),
                        std::max(c.bounds.y1, y)};
        }
    return c;
}
colour_place place_of(const ppm_picture& p, battle_run_model model, const screen_rect& within = whole_screen) {
    return place_of(p, battle_run_rgb(model), within);
}

// The scripted battle's scene (battle_fixtures.h): the models' centres.
using scene_point = std::array<int32_t, 3>;
const scene_point arena_centre = {0, 0, 0};
const scene_point party_home = {0, 0, -BATTLE_RUN_FIGHTER_Z};
const scene_point enemy_home = {0, -BATTLE_RUN_ENEMY_HEIGHT, BATTLE_RUN_FIGHTER_Z};
const scene_point party_forward = {0, 0, BATTLE_RUN_LEAP - BATTLE_RUN_FIGHTER_Z};
const scene_point enemy_forward = {0, -BATTLE_RUN_ENEMY_HEIGHT, BATTLE_RUN_FIGHTER_Z - BATTLE_RUN_LEAP};

// Where a cube of half `half` about `centre` shows through a party view, which looks straight
// along +z, on a layer drawn from the offset (ox, oy): the bounds of its eight corners seen in
// perspective, x = ox + (X - view x) x projection / (Z - view z), and so for y.
screen_rect cube_on_screen(int32_t view, const scene_point& centre, int32_t half, int ox = 160, int oy = 120) {
    const battle_run_view v = battle_run_party_view(view);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int corner = 0; corner < 8; corner++) {
        const double x = centre[0] + (corner & 1 ? half : -half) - v.x;
        const double y = centre[1] + (corner & 2 ? half : -half) - v.y;
        const double z = centre[2] + (corner & 4 ? half : -half) - v.z;
        const double sx = ox + x * v.projection / z, sy = oy + y * v.projection / z;
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    // A polygon fills the pixels whose centres lie inside it.
    const auto first = [](double edge) { return (int)std::ceil(edge - 0.5); };
    return {first(x0), first(y0), first(x1) - 1, first(y1) - 1};
}
screen_rect fighter_on_screen(int32_t view, const scene_point& centre, int ox = 160, int oy = 120) {
    return cube_on_screen(view, centre, BATTLE_RUN_FIGHTER_HALF, ox, oy);
}
screen_rect arena_on_screen(int32_t view) { return cube_on_screen(view, arena_centre, BATTLE_RUN_ARENA_HALF); }

// The model shows, in its colour, with the bounds it is expected to have where they lie within a
// rectangle (the screen's windows cover the rest), each edge within 2 pixels of the rounding of
// the projection and the rasteriser.
::testing::AssertionResult shows_at(const ppm_picture& p, battle_run_model model, const screen_rect& expected,
                                    const screen_rect& within = whole_screen) {
    const screen_rect wanted = {std::max(expected.x0, within.x0), std::max(expected.y0, within.y0),
                                std::min(expected.x1, within.x1), std::min(expected.y1, within.y1)};
    const colour_place shown = place_of(p, model, within);
    const screen_rect& b = shown.bounds;
    const bool near = std::abs(b.x0 - wanted.x0) <= 2 && std::abs(b.y0 - wanted.y0) <= 2 &&
                      std::abs(b.x1 - wanted.x1) <= 2 && std::abs(b.y1 - wanted.y1) <= 2;
    if (shown.count && near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shown.count << " pixels from " << b << ", not from " << wanted;
}

// Models of the scene at these points (their centres) through the standard view, each showing
// where the view shows it.
struct placed_model {
    battle_run_model model;
    scene_point centre;
};
void expect_standard_view_shows(const ppm_picture& p, const std::vector<placed_model>& models,
                                const std::string& picture) {
    for (const auto& [model, centre] : models)
        EXPECT_TRUE(shows_at(p, model, fighter_on_screen(BATTLE_RUN_STANDARD_VIEW, centre)))
            << "model " << model << " at (" << centre[0] << ", " << centre[1] << ", " << centre[2] << "), " << picture;
}

// The colour the screen is cleared with at its corners, all four the same; none when they differ.
std::optional<std::vector<int>> cleared_colour(const ppm_picture& p) {
    const std::vector<int> corner = p.at(0, 0);
    for (const auto& [x, y] : {std::pair{319, 0}, {0, 239}, {319, 239}})
        if (p.at(x, y) != corner) return std::nullopt;
    return corner;
}

// Steps: the party's creature 1 joins as slot 1, with 300 of 300 hit points and every other stat
// 10.
std::string second_member() {
    enum : uint32_t {
        CREATURE_1 = CREATURE_0 + sizeof(gamestate_creature_block),
        CREATURE_1_STATS = CREATURE_1 + 8 + 28,
    };
    std::string steps = write_mem(PARTY + 4, 1) + ",\n" + write_mem(CREATURE_1, 4);
    for (int32_t k = 0; k < 19; k++)
        steps += ",\n" + write_mem(CREATURE_1_STATS + 2 * k, k == HP_STAT || k == HP_STAT + 1 ? 300 : 10, 2);
    return steps;
}

// A suite whose screens are those of one run of the steps, at its named checkpoints, taken once
// for all its tests.
template <typename Suite>
class screens_suite : public ::testing::Test {
protected:
    static void take(const game_disc& disc, const char* fixture, const std::string& steps, int32_t max_frames,
                     const std::vector<std::string>& checkpoints) {
        screens = new fixture_script_screens(fixture_script_screens_at(disc, fixture, steps, max_frames, checkpoints));
    }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
    }
    static ppm_picture screen(const char* name) { return fixture_script_screen(*screens, name); }
    static std::string see(const char* name) { return screens->shots + "/" + name + ".ppm"; }

    static inline fixture_script_screens* screens = nullptr;
};

// A party faster than the enemy (speed 20 against its 10), owning two of the item it can use in
// battle, whom the enemy (every random value 0) still strikes first: its attack's caption, the
// damage's, then the command list, twice 100 frames apart; the item menu; cancelled (TRIANGLE,
// the program's language's CROSS), the technique menu; cancelled, the attack (the list's row 0),
// its caption answered and its script 40 frames under way. Each screen waits for a button, so the
// waits before them only need to be long enough.
class BattlePictures : public screens_suite<BattlePictures> {
protected:
    static void SetUpTestSuite() {
        const std::string steps =
            entering(10, 300, 20) + ",\n" + write_mem(0x7C + BATTLE_RUN_DROP_ITEM, 2, 1) + ",\n" + waiting(400) +
            ",\n" + checkpoint("caption") + ",\n" + pressing("CROSS", 1) + ",\n" + waiting(400) + ",\n" +
            pressing("CROSS", 1) + ",\n" + waiting(400) + ",\n" + checkpoint("commands") + ",\n" + waiting(100) +
            ",\n" + checkpoint("commands_later") + ",\n" + pressing("DOWN", 4) + ",\n" + pressing("CROSS", 1) +
            ",\n" + waiting(100) + ",\n" + checkpoint("items") + ",\n" + pressing("TRIANGLE", 1) + ",\n" +
            waiting(100) + ",\n" + pressing("UP", 3) + ",\n" + pressing("CROSS", 1) + ",\n" + waiting(100) + ",\n" +
            checkpoint("techniques") + ",\n" + pressing("TRIANGLE", 1) + ",\n" + waiting(100) + ",\n" +
            pressing("UP", 1) + ",\n" + pressing("CROSS", 1) + ",\n" + waiting(100) + ",\n" +
            pressing("CROSS", 1) + ",\n" + waiting(40) + ",\n" + checkpoint("party_forward") + ",\n" + waiting(10);
        take(flat_picture_disc(), "battle_pictures", steps, 2500,
             {"caption", "commands", "commands_later", "items", "techniques", "party_forward"});
    }
};

// Below the status window and its marks and above the caption's frame, nothing but the 3-D scene
// draws on these screens.
const screen_rect scene_between_windows = {0, 70, 319, 187};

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

// The creature gauge's cover (sprite 11 of file 1109 at (260, 61)) lies over the gauge's frame
// (sprite 30 there) and its cap (sprite 51 + the clock's frame at (265, 62)): in this picture
// set each is a flat rectangle, so every one of the cover's 16 x 12 pixels shows it.
TEST_F(BattlePictures, TheCreatureGaugesCoverLiesOverItsFrameAndCap) {
    for (const char* name : {"caption", "commands"}) {
        const ppm_picture p = screen(name);
        int covered = 0;
        for (int y = 61; y < 61 + 12; y++)
            for (int x = 260; x < 260 + 16; x++)
                if (interface_row(p, x, y, 11) == 0) covered++;
        EXPECT_EQ(covered, 16 * 12) << see(name);
    }
}

// The opening sweep has ended on the battle's standard view, the party's view 0 that the enemy's
// record calls for: the arena about the scene's centre, in front of it the party's fighter below
// and left, behind it the enemy high above, each where the view shows it; the arena's background
// colour round them.
TEST_F(BattlePictures, TheCaptionStandsOverTheSceneSeenThroughTheStandardView) {
    const ppm_picture p = screen("caption");
    EXPECT_TRUE(shows_at(p, BATTLE_RUN_ARENA_MODEL, arena_on_screen(BATTLE_RUN_STANDARD_VIEW), scene_between_windows))
        << "the arena, " << see("caption");
    expect_standard_view_shows(p, {{BATTLE_RUN_PARTY_MODEL, party_home}, {BATTLE_RUN_ENEMY_MODEL, enemy_home}},
                               see("caption"));
    const std::array<int, 3> background = battle_run_background_rgb(BATTLE_RUN_ARENA);
    EXPECT_EQ(cleared_colour(p), std::vector<int>(background.begin(), background.end())) << see("caption");
}

// The command list's six row icons (sprite 34 of file 1109) stand 19 pixels apart from (16, 109),
// the one under the cursor stepping through its palette rows, beside the portrait window's frame
// (sprite 10, at (246, 74) round the window). Their left column is read: the highlight bar covers
// the rest of a row's icon from (17, 110). The caption has ended: nothing of its frame is left
// across the width it had.
TEST_F(BattlePictures, TheCommandListShowsItsSixRowIcons) {
    const ppm_picture p = screen("commands");
    for (int i = 0; i < 6; i++) EXPECT_GE(interface_row(p, 16, 115 + 19 * i, 34), 0) << "row " << i;
    EXPECT_EQ(interface_row(p, 16, 115 + 19 * 6, 34), -1) << "no seventh row";
    for (const auto& [x, y] : {std::pair{308, 100}, {280, 136}})
        EXPECT_EQ(interface_row(p, x, y, 10), 0) << "the portrait frame at (" << x << ", " << y << ")";
    std::vector<int> left;
    for (int x = 11; x <= 210; x++)
        if (interface_row(p, x, 225, 49) >= 0) left.push_back(x);
    EXPECT_EQ(left, std::vector<int>{}) << "where the caption's frame is left on its lowest line";
}

// The portrait window (x 208, y 76, 100 x 60, drawn from its centre (258, 106)) shows the party's
// fighter through its portrait view, view 6, filling the window's height.
TEST_F(BattlePictures, ThePortraitWindowShowsThePartysFighterThroughItsView) {
    const ppm_picture p = screen("commands");
    const screen_rect window = {208, 76, 307, 135};
    EXPECT_TRUE(shows_at(p, BATTLE_RUN_PARTY_MODEL,
                         fighter_on_screen(BATTLE_RUN_PORTRAIT_VIEW, party_home, 258, 106), window))
        << see("commands");
}

// While the command list is open the menus' idle camera turns the view about the scene's upright
// axis (its motion 1, after 90 time units of motion 10 the other way): the party's fighter, in
// front of the axis, swings to the right of where the standard view shows it and on, the enemy,
// behind it, to the left.
TEST_F(BattlePictures, TheIdleCameraTurnsTheSceneWhileTheCommandListIsOpen) {
    const ppm_picture standard = screen("caption"), open = screen("commands"), later = screen("commands_later");
    const screen_rect scene = {40, 50, 205, 239}; // left of the portrait, right of the row icons
    const colour_place party[3] = {place_of(standard, BATTLE_RUN_PARTY_MODEL, scene),
                                   place_of(open, BATTLE_RUN_PARTY_MODEL, scene),
                                   place_of(later, BATTLE_RUN_PARTY_MODEL, scene)};
    const colour_place enemy[3] = {place_of(standard, BATTLE_RUN_ENEMY_MODEL, scene),
                                   place_of(open, BATTLE_RUN_ENEMY_MODEL, scene),
                                   place_of(later, BATTLE_RUN_ENEMY_MODEL, scene)};
    for (int k = 0; k < 3; k++) {
        EXPECT_GT(party[k].count, 500) << "the party's fighter on screen " << k;
        EXPECT_GT(enemy[k].count, 100) << "the enemy on screen " << k;
    }
    EXPECT_GT(party[1].bounds.centre_x(), party[0].bounds.centre_x() + 4) << see("commands");
    EXPECT_GT(party[2].bounds.centre_x(), party[1].bounds.centre_x() + 4) << see("commands_later");
    EXPECT_LT(enemy[1].bounds.centre_x(), enemy[0].bounds.centre_x()) << see("commands");
    EXPECT_LT(enemy[2].bounds.centre_x(), enemy[1].bounds.centre_x()) << see("commands_later");
}

// The party's attack (script 0 too) turns the camera from where the menus' idle camera left it back
// to the standard view and leaps the fighter forward toward the enemy, which stays at its place.
TEST_F(BattlePictures, ThePartysAttackLeapsItsFighterForwardWhereTheStandardViewShowsIt) {
    const ppm_picture p = screen("party_forward");
    expect_standard_view_shows(p, {{BATTLE_RUN_PARTY_MODEL, party_forward}, {BATTLE_RUN_ENEMY_MODEL, enemy_home}},
                               see("party_forward"));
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


namespace { namespace QLM_UNIT {

// A party of two slower than the enemy (speed 5 against its 10), its first member in front. The
// opening sweep is midway some 100 frames after the battle's map shows; the enemy's attack
// caption waits from some 190 frames; once it is answered the enemy leaps forward (within some
// 20 to 65 frames), and the party's fighter hops (some 65 to 90 frames; highest at some 75); two
// more presses answer the damage's caption, and the command list opens 20 frames after the
// second. There row 3 (DOWN three times) is the switch: its menu's one member, the incoming-form
// menu's one form, the plain switch, and the switch's caption, each a press; the entrance rests
// on its view some 170 to 270 frames after the last, and its caption waits from some 330.
class BattleScenePictures : public screens_suite<BattleScenePictures> {
protected:
    static void SetUpTestSuite() {
        std::string steps = entering(10, 300, 5);
        steps.insert(steps.find(write_mem(RETURN_MAP, START_MAP)), second_member() + ",\n");
        steps += ",\n" + waiting(100) + ",\n" + checkpoint("sweep") + ",\n" + waiting(110) + ",\n" +
                 pressing("CROSS", 1) + ",\n" + waiting(45) + ",\n" + checkpoint("enemy_forward") + ",\n" +
                 waiting(61) + ",\n" + checkpoint("hop") + ",\n" + confirming(2) + ",\n" + waiting(20) + ",\n" +
                 pressing("DOWN", 3) + ",\n" + confirming(5) + ",\n" + waiting(180) + ",\n" + checkpoint("entrance") +
                 ",\n" + waiting(200) + ",\n" + checkpoint("sent_in") + ",\n" + waiting(10);
        take(flat_picture_disc(), "battle", steps, 3000, {"sweep", "enemy_forward", "hop", "entrance", "sent_in"});
    }
};

// Midway through the opening sweep (script 0 of the opening camera: an orbit from half a turn
// round back to the standard view) the camera looks from the enemy's side: the party's fighter
// shows right of the enemy, not left as the standard view shows it. The arena is up and fading
// in, and its background clears the screen every frame: the screen's corners show one colour, not
// black, and the arena's model, tinted toward its own colour, shows beside the fighters.
TEST_F(BattleScenePictures, TheOpeningSweepCirclesTheSceneOverTheArenaFadingIn) {
    const ppm_picture p = screen("sweep");
    const colour_place party = place_of(p, BATTLE_RUN_PARTY_MODEL), enemy = place_of(p, BATTLE_RUN_ENEMY_MODEL);
    ASSERT_GT(party.count, 0) << see("sweep");
    ASSERT_GT(enemy.count, 0) << see("sweep");
    EXPECT_GT(party.bounds.centre_x(), enemy.bounds.centre_x()) << see("sweep");
    const std::optional<std::vector<int>> cleared = cleared_colour(p);
    ASSERT_TRUE(cleared) << "the corners differ, " << see("sweep");
    EXPECT_NE(*cleared, (std::vector<int>{0, 0, 0})) << see("sweep");
    int arena = 0;
    const std::array<int, 3> fighters[2] = {battle_run_rgb(BATTLE_RUN_PARTY_MODEL),
                                            battle_run_rgb(BATTLE_RUN_ENEMY_MODEL)};
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            const std::vector<int> c = p.at(x, y);
            arena += c != *cleared && c != std::vector<int>(fighters[0].begin(), fighters[0].end()) &&
                     c != std::vector<int>(fighters[1].begin(), fighters[1].end());
        }
    EXPECT_GT(arena, 2000) << "the arena's pixels, " << see("sweep");
}

// The enemy's attack (script 0) sets the camera on the standard view and leaps the enemy forward
// by 10240 toward the party: it shows there, high above the party's fighter, which stays at home.
TEST_F(BattleScenePictures, TheEnemysAttackLeapsItForwardWhereTheStandardViewShowsIt) {
    const ppm_picture p = screen("enemy_forward");
    expect_standard_view_shows(p, {{BATTLE_RUN_ENEMY_MODEL, enemy_forward}, {BATTLE_RUN_PARTY_MODEL, party_home}},
                               see("enemy_forward"));
}

// The blow lands: the party's fighter reacts with script 2, a hop of motion kind 1, and shows
// raised above its place, as wide as there.
TEST_F(BattleScenePictures, TheStruckFighterHopsOnItsPlace) {
    const ppm_picture p = screen("hop");
    const screen_rect home = fighter_on_screen(BATTLE_RUN_STANDARD_VIEW, party_home);
    const screen_rect b = place_of(p, BATTLE_RUN_PARTY_MODEL).bounds;
    EXPECT_NEAR(b.x0, home.x0, 2) << see("hop");
    EXPECT_NEAR(b.x1, home.x1, 2) << see("hop");
    EXPECT_LT(b.y0, home.y0 - 5) << see("hop");
    EXPECT_LT(b.y1, home.y1 - 5) << see("hop");
}

// The switch's entrance: the camera has glided to the party's view 10 and rests there; the second
// member's fighter has taken the first one's place and fills the middle of the screen in front of
// the arena, the enemy is hidden meanwhile and nothing of the first member is left.
TEST_F(BattleScenePictures, ASwitchShowsTheFighterSentInThroughTheEntrancesView) {
    const ppm_picture p = screen("entrance");
    const screen_rect below_status = {0, 44, 319, 239};
    EXPECT_TRUE(shows_at(p, BATTLE_RUN_SECOND_MODEL, fighter_on_screen(BATTLE_RUN_ENTRANCE_VIEW, party_home)))
        << see("entrance");
    EXPECT_TRUE(shows_at(p, BATTLE_RUN_ARENA_MODEL, arena_on_screen(BATTLE_RUN_ENTRANCE_VIEW), below_status))
        << see("entrance");
    EXPECT_EQ(place_of(p, BATTLE_RUN_ENEMY_MODEL).count, 0) << see("entrance");
    EXPECT_EQ(place_of(p, BATTLE_RUN_PARTY_MODEL).count, 0) << see("entrance");
}

// After the entrance the camera has glided back to the standard view: the fighter sent in stands
// at the party's place, the enemy shows again at its own.
TEST_F(BattleScenePictures, AfterTheEntranceTheStandardViewShowsTheFighterSentIn) {
    const ppm_picture p = screen("sent_in");
    expect_standard_view_shows(p, {{BATTLE_RUN_SECOND_MODEL, party_home}, {BATTLE_RUN_ENEMY_MODEL, enemy_home}},
                               see("sent_in"));
    EXPECT_EQ(place_of(p, BATTLE_RUN_PARTY_MODEL).count, 0) << see("sent_in");
}

// A party of 20 hit points and every stat 1 is felled by the enemy's first blow: the defeat
// animation sets the camera on the party's view 11, hides the enemy and changes the arena to
// arena 23, which fades in with its own background colour; then the camera circles the scene's
// centre: the fallen fighter, in front of it, moves to the right while the arena about it stays
// across the middle of the screen.
TEST(BattleDefeatPictures, TheDefeatCirclesTheFallenFighterOverArena23) {
    const std::string steps = entering(1, 20, 1) + ",\n" + confirming(12) + ",\n" + checkpoint("defeat") + ",\n" +
                              waiting(40) + ",\n" + checkpoint("defeat_later") + ",\n" + waiting(10);
    const fixture_script_screens s =
        fixture_script_screens_at(flat_picture_disc(), "battle", steps, 3000, {"defeat", "defeat_later"});
    const ppm_picture first = fixture_script_screen(s, "defeat"), later = fixture_script_screen(s, "defeat_later");
    const std::string dir = s.shots;
    const std::array<int, 3> background = battle_run_background_rgb(BATTLE_RUN_DEFEAT_ARENA);
    colour_place party[2], arena[2];
    for (int k = 0; k < 2; k++) {
        const ppm_picture& p = k ? later : first;
        EXPECT_EQ(cleared_colour(p), std::vector<int>(background.begin(), background.end())) << dir;
        EXPECT_EQ(place_of(p, BATTLE_RUN_ENEMY_MODEL).count, 0) << dir;
        EXPECT_EQ(place_of(p, BATTLE_RUN_ARENA_MODEL).count, 0) << dir;
        party[k] = place_of(p, BATTLE_RUN_PARTY_MODEL);
        arena[k] = place_of(p, BATTLE_RUN_DEFEAT_ARENA_MODEL);
        EXPECT_GT(party[k].count, 500) << dir;
        EXPECT_LE(arena[k].bounds.x0, 160) << dir;
        EXPECT_GE(arena[k].bounds.x1, 160) << dir;
    }
    const int arena_moved = std::abs(arena[1].bounds.centre_x() - arena[0].bounds.centre_x());
    EXPECT_GT(party[1].bounds.centre_x(), party[0].bounds.centre_x() + arena_moved + 4) << dir;
}

}} // namespace
