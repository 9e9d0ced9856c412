// The battle's status window, info panel and flash: the names and numbers the status window
// shows, its gauges jumping to a new fighter and gliding to a new value, the bars' lengths and
// colours, the markers and the creature's form gauge; the info panel's three pages of a base form
// and a set form; and the flash rising, holding and fading. Sprites are told apart by a marked
// bank in which sprite n of file 1109 is n + 1 pixels wide and 1 high, and of file 646 n + 101
// wide and 2 high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/fixture_script_run.h"
#include "game/screen_harness.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/ordering_table.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_status.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// 64 sprites give widths 1 to 64 for file 1109 and 101 to 164 for file 646, enough for the highest
// id checked here, 63.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, MARKED_SPRITES = 64 };

// Reads the first text of a message window by its stored length. A window without text data gives
// an empty string, so a blank row can be compared like any other.
std::string text_of(const task_object* window) {
    const message_text& t = ((const message_window*)window)->texts[0];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

// Builds a bank whose sprites carry their own number in their width. Each frame n consists of the
// single part n at offset 0, so one sprite comes out as one rectangle, placed exactly where the
// code under test asked for it.
std::vector<uint8_t> marked_bank(int16_t width_base, int16_t height) {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t n = 0; n < MARKED_SPRITES; n++) {
        parts.push_back({0, 0, (int16_t)(width_base + n), height, 0, 0, 0});
        frames.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
    }
    return entry_file({sprite_bank_build(parts, frames)});
}

struct drawn_sprite {
    int32_t file, id, x, y;
    bool operator==(const drawn_sprite&) const = default;
};

struct drawn_bar {
    int32_t x0, x1, y0, y1;
    uint32_t upper, lower; // 0xBBGGRR
    bool operator==(const drawn_bar&) const = default;
};

// Lets a failing comparison print the sprite's values in place of its raw bytes.
std::ostream& operator<<(std::ostream& os, const drawn_sprite& s) {
    return os << "{" << s.file << ", " << s.id << ", " << s.x << ", " << s.y << "}";
}
// The colours are printed in hexadecimal, and the stream is set back to decimal so that numbers
// printed after it stay readable.
std::ostream& operator<<(std::ostream& os, const drawn_bar& b) {
    return os << "{" << b.x0 << ".." << b.x1 << ", " << b.y0 << ".." << b.y1 << ", " << std::hex << b.upper << ", "
              << b.lower << std::dec << "}";
}

// Red goes into the lowest byte, the order in which a GPU packet's first word holds its colour.
uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16; }

// Walks the layer's current ordering table and returns each linked packet as its words, in drawing
// order.
std::vector<std::vector<uint32_t>> packets_of(gfx_layer* layer) {
    return linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length);
}

// Turns the textured rectangles of a layer back into file and sprite number. The height tells the
// file and the width less its base gives the number: a rectangle 61 wide and 1 high is sprite 60
// of file 1109.
std::vector<drawn_sprite> sprites_of(gfx_layer* layer) {
    std::vector<drawn_sprite> out;
    for (const auto& p : packets_of(layer)) {
        // The top byte is the GPU command; 0x64 is a textured rectangle of free size. The mask
        // drops the two low bits, which select semi-transparency and raw texture.
        if ((p[0] >> 24 & 0xFC) != 0x64) continue;
        int32_t w = (int32_t)(p[3] & 0xFFFF), h = (int32_t)(p[3] >> 16);
        // Positions are signed 16-bit halves, x in the low one, so a sprite left of or above the
        // screen keeps its negative place.
        int32_t x = (int16_t)(p[1] & 0xFFFF), y = (int16_t)(p[1] >> 16);
        if (h == 1) out.push_back({1109, w - 1, x, y});
        if (h == 2) out.push_back({646, w - 101, x, y});
    }
    return out;
}

// Reads the Gouraud-shaded quads. Their words alternate between colour and corner: word 1 is the
// top left corner, word 3 the top right and word 5 the bottom left, while words 0 and 4 hold the
// colours of the upper and the lower edge.
std::vector<drawn_bar> bars_of(gfx_layer* layer) {
    std::vector<drawn_bar> out;
    for (const auto& p : packets_of(layer)) {
        if ((p[0] >> 24 & 0xFC) != 0x38) continue;
        out.push_back({(int16_t)(p[1] & 0xFFFF), (int16_t)(p[3] & 0xFFFF), (int16_t)(p[1] >> 16),
                       (int16_t)(p[5] >> 16), p[0] & 0xFFFFFF, p[4] & 0xFFFFFF});
    }
    return out;
}

// The position must match as well as the file and the number.
bool has_sprite(const std::vector<drawn_sprite>& sprites, const drawn_sprite& s) {
    for (const drawn_sprite& d : sprites)
        if (d == s) return true;
    return false;
}

// Party: creatures 0 to 2 "Ash", "Bree", "Cole" in slots 0 to 2 (species 383 to 385).
// Enemies: keys 500 to 502 in the encounter record and slots 0 to 2, named by species names 150
// to 152. Every fighter at 100 of 100 hit points; the current fighters are slot 0 of each side.
class BattleStatus : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        for (cdload_slot& slot : cdload_module.slots)
            if (slot.file == 1109 || slot.file == 646) slot = {}; // the caption's banks make way
        battle_file_serve(1109, marked_bank(1, 1));
        battle_file_serve(646, marked_bank(101, 2));
        const char* names[] = {"Ash", "Bree", "Cole"};
        std::vector<enemy_fixture> enemies;
        for (int16_t k = 0; k < 3; k++) {
            gamestate_data.party[k] = k;
            strcpy(gamestate_data.creatures[k].vexling.name, names[k]);
            fighter_slot& p = *battle_slot(PARTY, k);
            // Cleared whole, so that status, form flag and the rest start at 0 and a test sets
            // just what it needs.
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            enemy_fixture e{(int16_t)(500 + k)};
            e.name = (int16_t)(150 + k);
            enemies.push_back(e);
            // The encounter record, the fighter slot and the enemy table must agree on the key 500
            // + k, since the enemy's name is found through it.
            records_state.enemies[k].species = 500 + k;
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
        }
        // Served after the loop, once all three enemies are in the list.
        battle_file_serve(463, enemy_table_file(enemies));
        battle.current_fighter[0] = battle.current_fighter[1] = 0;
        gfx_module.clock = 0;
        // An idle task is the parent of whatever a test opens. Running the parent runs the child
        // in its first place, as in the game.
        root = battle_idle_task();
        menu_layer = gfx_module.gfx_find_layer(BATTLE_MENU_LAYER);
        flash_layer = gfx_module.gfx_find_layer(BATTLE_FLASH_LAYER);
        ASSERT_NE(menu_layer, nullptr);
        ASSERT_NE(flash_layer, nullptr);
    }
    void TearDown() override { battle_power_on(); }

    // Whatever task sits in the parent's first place; null once it has ended.
    task_object* child() const { return ((task_object**)root->work)[0]; }
    // Puts a task into the place the parent runs. Passing null empties it, which the loops do
    // after a kill so that the next case starts without a child.
    void adopt(task_object* task) { ((task_object**)root->work)[0] = task; }
    battle_hud* hud() const { return (battle_hud*)child(); }
    const task_object* window(int32_t n) const { return ((task_object**)child()->work)[n]; }

    // One frame of ticks frame ticks, the clock moving on with them.
    void frame(int32_t ticks = 1) {
        // The clock moves before the task runs, so a test that wants a frame drawn at clock n sets
        // it to n - 1 first.
        gfx_module.clock += ticks;
        gfx_module.frame_ticks = ticks;
        // Empties both layers, so that the packets read after the frame were drawn by this frame
        // alone.
        for (gfx_layer* layer : {menu_layer, flash_layer}) layer->clear_ot(layer);
        // Starts the packet memory over at the beginning of the buffer being drawn, so that a long
        // run of frames does not use it up.
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        root = heap_objects.task_run(root);
    }
    // A status window past its opening frame, drawn once.
    void open_hud() {
        adopt(&battle_hud_new()->task);
        // The first frame opens the window and the second draws it, so a single frame would leave
        // a test without sprites.
        frame();
        frame();
    }

    task_object* root = nullptr;
    gfx_layer* menu_layer = nullptr;
    gfx_layer* flash_layer = nullptr;
};

// Places 0 and 1 hold the names of the party's and the enemy's fighter, place 2 the separator, and
// places 3 and 4 the party's hit points and their maximum. A change of the current fighters must
// show in all of them within one frame.
TEST_F(BattleStatus, TheWindowsShowBothCurrentFightersAndThePartysHitPoints) {
    battle_slot(PARTY, 1)->hp = 37;
    battle_slot(PARTY, 1)->max_hp = 80;
    open_hud();
    EXPECT_EQ(text_of(window(0)), "Ash");
    EXPECT_EQ(text_of(window(1)), "S150");
    EXPECT_EQ(text_of(window(2)), "M16") << "the separator";
    EXPECT_EQ(text_of(window(3)), num(100));
    EXPECT_EQ(text_of(window(4)), num(100));
    battle.current_fighter[0] = 1;
    battle.current_fighter[1] = 2;
    frame();
    EXPECT_EQ(text_of(window(0)), "Bree");
    EXPECT_EQ(text_of(window(1)), "S152");
    EXPECT_EQ(text_of(window(3)), num(37));
    EXPECT_EQ(text_of(window(4)), num(80));
}

// The status window as the menus' layer draws it, with glyphs that show (the tiny font's digit
// codes as blocks coloured by code) and the battle message file's entry n reading n: the party's
// hit points end at x 267, one pixel before the separator (text 16, "16") at 268, and its maximum
// ends at 302, on the screen; each number keeps its place however many digits it has.
TEST_F(BattleStatus, TheHitPointsEndBeforeTheSeparatorAndTheMaximumEndsAt302) {
    screen_font_show();
    const int32_t messages = BATTLE_CAPTION_MESSAGES + records_language;
    for (cdload_slot& slot : cdload_module.slots) {
        if (slot.file != messages) continue;
        // The loaded message file is freed and its slot emptied, so that the numbered texts served
        // below are read in its place.
        heap_funcs.heap_free(slot.buffer);
        slot = {};
    }
    battle_file_serve(messages, screen_numbered_texts());
    battle_slot(PARTY, 1)->hp = 7;
    battle_slot(PARTY, 1)->max_hp = 10;
    const std::string dir = make_scratch_dir();
    // The columns of y 26 to 33 of the buffer drawn (the second lies 256 lines down) that show
    // glyph code c: a digit d is code 4 + d.
    auto columns = [](const ppm_picture& p, int32_t code) {
        const int top = gfx_module.drawing_index ? 256 : 0;
        std::vector<int> xs;
        for (int x = 0; x < 320; x++)
            for (int y = 26; y < 34; y++)
                if (p.at(x, top + y) == screen_glyph_rgb(code, 0)) {
                    xs.push_back(x);
                    // One matching pixel is enough: a column is listed once, however many of its
                    // pixels show the glyph.
                    break;
                }
        return xs;
    };
    // In "100" the 1 covers 258 to 260 and moves the pen 4 on; each 0 is 2 wide and moves it 3,
    // giving 262 to 263 and 265 to 266. The single 7 is 9 wide and covers 258 to 266, so both
    // numbers end on the same column. The maximum "10" begins 3 columns later than "100" and
    // likewise ends at 301.
    struct {
        const char* picture;
        int32_t fighter;
        std::vector<int> ones, zeros, sevens, sixes; // the columns of digits 1, 0, 7 and 6
    } cases[] = {
        // "100", text 16 "16", "100": digit d is d + 2 pixels wide and moves the pen by d + 3.
        {"hud_100.ppm", 0, {258, 259, 260, 269, 270, 271, 293, 294, 295}, {262, 263, 265, 266, 297, 298, 300, 301},
         {}, {273, 274, 275, 276, 277, 278, 279, 280}},
        // "7", "16", "10".
        {"hud_7.ppm", 1, {269, 270, 271, 296, 297, 298}, {300, 301}, {258, 259, 260, 261, 262, 263, 264, 265, 266},
         {273, 274, 275, 276, 277, 278, 279, 280}},
    };
    open_hud();
    for (const auto& c : cases) {
        battle.current_fighter[0] = c.fighter;
        frame();
        // Clears 320 columns over both buffers, so that glyphs of the case before do not remain.
        // The rest of video memory, with the textures, is left as it is.
        for (int y = 0; y < 512; y++) memset(&gpu_vram[y * GPU_VRAM_WIDTH], 0, 320 * sizeof gpu_vram[0]); // the screens
        menu_layer->draw(menu_layer);
        // Waits until the drawing is done; the picture is taken from video memory right after.
        DrawSync(0);
        const std::string path = dir + "/" + c.picture;
        ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0) << path;
        const ppm_picture p = read_ppm(path);
        EXPECT_EQ(columns(p, 5), c.ones) << path;
        EXPECT_EQ(columns(p, 4), c.zeros) << path;
        EXPECT_EQ(columns(p, 11), c.sevens) << path;
        EXPECT_EQ(columns(p, 10), c.sixes) << path << ": the separator whole";
    }
}

// The gauges stand at 100 for slot 0 of each side. Switching to fighters with 40 and 75 points
// must show these numbers in the next frame with no glide running, since the difference is not
// damage.
TEST_F(BattleStatus, AFighterChangeMakesTheGaugeJumpAtOnce) {
    battle_slot(PARTY, 1)->hp = 40;
    battle_slot(ENEMY, 2)->hp = 75;
    open_hud();
    battle.current_fighter[0] = 1;
    battle.current_fighter[1] = 2;
    frame();
    EXPECT_EQ(hud()->party.shown, 40);
    EXPECT_EQ(hud()->party.active, 0);
    EXPECT_EQ(hud()->enemy.shown, 75);
    EXPECT_EQ(hud()->enemy.active, 0);
    // The party's bar grows to the right from 175 and the enemy's to the left from 143, so a
    // change of length moves the right end of the one and the left end of the other.
    std::vector<drawn_bar> bars = bars_of(menu_layer);
    EXPECT_TRUE(std::find(bars.begin(), bars.end(), drawn_bar{175, 226, 37, 43, rgb(0, 113, 40), rgb(0, 200, 62)}) !=
                bars.end())
        << "40 of 100: 51 pixels";
    EXPECT_TRUE(std::find(bars.begin(), bars.end(), drawn_bar{47, 143, 37, 43, rgb(0, 113, 40), rgb(0, 200, 62)}) !=
                bars.end())
        << "75 of 100: 96 pixels to the left of 143";
}

// The window gathers frame ticks and looks at the fighter's hit points again when more than eight
// have passed. A change made in between therefore stays unseen at first, and then a glide of
// thirty ticks starts from the value shown.
TEST_F(BattleStatus, ALaterChangeGlidesOverThirtyTicksAfterTheNextRetargeting) {
    open_hud(); // one tick gathered
    battle_slot(PARTY, 0)->hp = 40;
    for (int32_t n = 0; n < 7; n++) frame();
    EXPECT_EQ(hud()->party.shown, 100) << "eight ticks gathered: not re-targeted yet";
    EXPECT_EQ(hud()->party.active, 0);
    frame(); // the ninth tick re-targets, and the glide takes its first tick
    EXPECT_EQ(hud()->party.active, 1);
    EXPECT_EQ(hud()->party.target, 40);
    EXPECT_EQ(hud()->party.start, 100);
    EXPECT_LT(hud()->party.shown, 100);
    EXPECT_GT(hud()->party.shown, 90) << "the sine starts slowly";
    // Fifteen ticks of the glide are over after these frames: 21 of 30 parts of the 60 points lost
    // are 42, and 100 - 42 = 58.
    for (int32_t n = 0; n < 14; n++) frame();
    EXPECT_EQ(hud()->party.shown, 58) << "half way in time: sin 45 degrees of the way";
    // Twenty-nine ticks in, the value has not arrived yet; the thirtieth sets it to the target
    // exactly and ends the glide.
    for (int32_t n = 0; n < 14; n++) frame();
    EXPECT_GT(hud()->party.shown, 40);
    EXPECT_EQ(hud()->party.active, 1);
    frame();
    EXPECT_EQ(hud()->party.shown, 40) << "thirty ticks";
    EXPECT_EQ(hud()->party.active, 0);
}

// The timer over the duration is taken as a share of 90 degrees, and the sine as whole parts of
// the duration. At 15 of 30, sin 45 degrees is 21 parts and 300 * 21 / 30 = 210. At 10 the result
// is 14 parts and not 15, because the sine falls just short of a half and is cut down. On arrival
// the start becomes the target too, and the timer is not cut to the duration.
TEST_F(BattleStatus, AnEasedValueFollowsAQuarterSineToItsTarget) {
    const struct {
        const char* name;
        battle_eased before;
        int32_t ticks;
        battle_eased after;
    } cases[] = {
        {"half way in time: sin 45 degrees, 21 of 30 parts", {0, 300, 0, 1, 0, 30}, 15, {0, 300, 210, 1, 15, 30}},
        {"a third in time: sin 30 degrees, 14 of 30 parts", {0, 300, 0, 1, 0, 30}, 10, {0, 300, 140, 1, 10, 30}},
        {"downwards the same share", {300, 0, 300, 1, 0, 30}, 15, {300, 0, 90, 1, 15, 30}},
        {"from a timer already running", {100, 40, 95, 1, 5, 30}, 10, {100, 40, 58, 1, 15, 30}},
        {"reaching the duration lands on the target", {0, 300, 290, 1, 25, 30}, 5, {300, 300, 300, 0, 30, 30}},
        {"passing the duration lands on the target", {0, 300, 290, 1, 25, 30}, 9, {300, 300, 300, 0, 34, 30}},
        {"an inactive value stays", {0, 300, 7, 0, 3, 30}, 15, {0, 300, 7, 0, 3, 30}},
    };
    for (const auto& c : cases) {
        // Eased on a copy, since battle_ease changes the value in place and the table is constant.
        battle_eased e = c.before;
        battle_ease(&e, c.ticks);
        EXPECT_EQ(e.start, c.after.start) << c.name;
        EXPECT_EQ(e.target, c.after.target) << c.name;
        EXPECT_EQ(e.value, c.after.value) << c.name;
        EXPECT_EQ(e.active, c.after.active) << c.name;
        EXPECT_EQ(e.timer, c.after.timer) << c.name;
        EXPECT_EQ(e.duration, c.after.duration) << c.name;
    }
}

// The division cuts down, then the result is held between 3 and 128: 10 of 100 is 12.8 and gives
// 12, while 1 of 999 would give 0 and is raised to 3. A shown value of 0 or a maximum of 0 gives
// no bar at all, the latter without dividing.
TEST_F(BattleStatus, TheBarLengthIsShownTimes128OverTheMaximum) {
    const struct {
        const char* name;
        int32_t shown, maximum, pixels;
    } cases[] = {
        {"one of 999 still shows three pixels", 1, 999, 3},
        {"two of 100 rounds up to three", 2, 100, 3},
        {"ten of 100", 10, 100, 12},
        {"half", 500, 1000, 64},
        {"full", 999, 999, 128},
        {"above the maximum stays full", 150, 100, 128},
        {"0 shows none", 0, 100, 0},
        {"a maximum of 0 shows none", 50, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(battle_hud_bar_length(c.shown, c.maximum), c.pixels) << c.name;
}

// A bar turns to the low colours at a quarter of the maximum and below: 25 of 100 is low, 26 is
// not. Both sides get the same numbers, so each case checks the two directions of growth at once.
TEST_F(BattleStatus, TheBarsAreDrawnWithTheirLengthAndColoursByAQuarterOfTheMaximum) {
    const uint32_t healthy[2] = {rgb(0, 113, 40), rgb(0, 200, 62)};
    const uint32_t low[2] = {rgb(179, 55, 22), rgb(255, 55, 13)};
    const struct {
        const char* name;
        int16_t hp, max_hp;
        int32_t pixels; // 0: no bar
        const uint32_t* colours;
    } cases[] = {
        {"above a quarter", 26, 100, 33, healthy},
        {"a quarter is low", 25, 100, 32, low},
        {"one of 999", 1, 999, 3, low},
        {"above the maximum", 150, 100, 128, healthy},
        {"none at 0", 0, 100, 0, nullptr},
        {"none with a maximum of 0", 50, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        for (int32_t side : {PARTY, ENEMY}) {
            battle_slot(side, 0)->hp = c.hp;
            battle_slot(side, 0)->max_hp = c.max_hp;
        }
        open_hud();
        std::vector<drawn_bar> expected;
        if (c.pixels) {
            // Party first, then enemy; the sort below brings the drawn bars into the same order.
            expected.push_back({175, 175 + c.pixels, 37, 43, c.colours[0], c.colours[1]});
            expected.push_back({143 - c.pixels, 143, 37, 43, c.colours[0], c.colours[1]});
        }
        std::vector<drawn_bar> bars = bars_of(menu_layer);
        std::vector<drawn_bar> gauges;
        // Bars starting at y 37 are the hit point gauges. The creature's form gauge starts at y 62
        // and is left out.
        for (const drawn_bar& b : bars)
            if (b.y0 == 37) gauges.push_back(b);
        // The packet order is not part of what is tested. Sorting by falling x0 puts the party's
        // bar at 175 ahead of the enemy's, which starts at 143 or further left.
        std::sort(gauges.begin(), gauges.end(), [](const drawn_bar& a, const drawn_bar& b) { return a.x0 > b.x0; });
        EXPECT_EQ(gauges, expected) << c.name;
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// The party's markers stand at x 271, 282 and 293, the enemy's at 37, 26 and 15. Full hit points
// give sprite 60, less than full 61, a status 63; the current fighters show 13 and 14. Enemy slot
// 1 has no species, so nothing is drawn at 26. In battle kind 4 the marker of the enemy waiting in
// slot 2 is missing too, while kind 3 looks like kind 0.
TEST_F(BattleStatus, MarkersShowEachFightersStateAndWhoIsCurrent) {
    battle_slot(PARTY, 1)->hp = 50;
    battle_slot(PARTY, 2)->hp = 0;
    battle_slot(PARTY, 2)->status = BATTLE_STATUS_16; // a status wins over the hit points
    battle_slot(ENEMY, 0)->hp = 0;
    battle_slot(ENEMY, 1)->species = 0;
    battle_slot(ENEMY, 2)->hp = 99;
    battle.current_fighter[0] = 1;
    const struct {
        int16_t kind;
        std::vector<drawn_sprite> markers;
    } cases[] = {
        {0, {{1109, 60, 271, 48}, {1109, 13, 282, 48}, {1109, 63, 293, 48}, {1109, 14, 37, 48}, {1109, 61, 15, 48}}},
        {3, {{1109, 60, 271, 48}, {1109, 13, 282, 48}, {1109, 63, 293, 48}, {1109, 14, 37, 48}, {1109, 61, 15, 48}}},
        {4, {{1109, 60, 271, 48}, {1109, 13, 282, 48}, {1109, 63, 293, 48}, {1109, 14, 37, 48}}},
    };
    for (const auto& c : cases) {
        battle.battle_kind = c.kind;
        open_hud();
        std::vector<drawn_sprite> markers;
        // Markers are picked out by their row, y 48, which other sprites of the window do not
        // share.
        for (const drawn_sprite& s : sprites_of(menu_layer))
            if (s.y == 48) markers.push_back(s);
        // Sorts into slot order: first the party's side, x over 100, from left to right, then the
        // enemy's side from right to left.
        std::sort(markers.begin(), markers.end(), [](const drawn_sprite& a, const drawn_sprite& b) {
            return std::make_tuple(a.x > 100 ? 0 : 1, a.x > 100 ? a.x : -a.x) <
                   std::make_tuple(b.x > 100 ? 0 : 1, b.x > 100 ? b.x : -b.x);
        });
        EXPECT_EQ(markers, c.markers) << "battle kind " << c.kind;
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// The bar starts at 265 and is the gauge divided by 25 long: 500 gives 20 pixels and ends at 285,
// 999 gives 39 and ends at 304, and 24 gives none. The cap is sprite 51 plus a quarter of the
// clock, so clock 9 shows 53. At 1000 the bar gives way to sprites that start at 55, and clock 4
// shows 56.
TEST_F(BattleStatus, TheFormGaugeShowsAPixelPer25PointsAndTheFullSpriteAt1000) {
    const struct {
        const char* name;
        int32_t creature; // of the party's current fighter
        int16_t gauge;
        int32_t clock; // when drawn
        int32_t bar_end; // 0: no bar
        int32_t cap;     // the sprite drawn at 265, 62
    } cases[] = {
        {"half full", 0, 500, 0, 285, 51},
        {"the cap's frame follows the clock by fours", 0, 500, 9, 285, 53},
        {"empty", 0, 0, 0, 0, 51},
        {"under a pixel", 0, 24, 4, 0, 52},
        {"999", 0, 999, 0, 304, 51},
        {"full", 0, 1000, 4, 0, 56},
        {"a creature index past 7 reads as empty", 9, 1000, 0, 0, 51},
    };
    for (const auto& c : cases) {
        gamestate_data.party[0] = c.creature;
        for (int16_t& g : records_state.form_gauges) g = 0;
        // Creature 9 has no gauge of its own, so nothing is written for it; the window must show
        // it as empty.
        if (c.creature < 8) records_state.form_gauges[c.creature] = c.gauge;
        adopt(&battle_hud_new()->task);
        frame();
        // One less than wanted, because frame() moves the clock on by one before it draws.
        gfx_module.clock = c.clock - 1;
        frame();
        std::vector<drawn_sprite> sprites = sprites_of(menu_layer);
        EXPECT_TRUE(has_sprite(sprites, {1109, 30, 260, 61})) << c.name;
        EXPECT_TRUE(has_sprite(sprites, {1109, 11, 260, 61})) << c.name;
        EXPECT_TRUE(has_sprite(sprites, {1109, c.cap, 265, 62})) << c.name;
        std::vector<drawn_bar> bars;
        for (const drawn_bar& b : bars_of(menu_layer))
            if (b.y0 == 62) bars.push_back(b);
        if (c.bar_end) {
            ASSERT_EQ(bars.size(), 1u) << c.name;
            EXPECT_EQ(bars[0].x0, 265) << c.name;
            EXPECT_EQ(bars[0].x1, c.bar_end) << c.name;
            EXPECT_EQ(bars[0].y1, 70) << c.name;
        } else {
            EXPECT_TRUE(bars.empty()) << c.name;
        }
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// With file 1109's sprites in flat colours uploaded where the battle keeps their picture, the
// creature gauge's cover (sprite 11, 16 x 12 at (260, 61)) is drawn over its frame (sprite 30
// there), the bar and the cap or the full gauge's sprite (4 x 8 at (265, 62)): every pixel of it
// shows the cover, frames after the window opened; the half-full bar goes on past its right edge.
TEST_F(BattleStatus, TheFormGaugesCoverIsDrawnOverItsFrameBarAndCap) {
    // The sheet is built and its picture read back with the same seed; with different ones the
    // colours would not match.
    enum : uint8_t { SEED = 3 };
    std::vector<flat_frame> frames = {{11, 16, 12}, {30, 16, 12}};
    // 51 to 54 can appear as the cap and 55 to 58 as the full gauge, whichever the clock selects,
    // so all eight are in the sheet.
    for (uint8_t cap = 51; cap <= 58; cap++) frames.push_back({cap, 4, 8});
    const flat_sheet sheet = flat_sheet_build(frames, SEED);
    // The marked bank from the set-up has no picture behind it. It is freed here so that the flat
    // sheet's bank is loaded for file 1109.
    for (cdload_slot& slot : cdload_module.slots) {
        if (slot.file != 1109) continue;
        heap_funcs.heap_free(slot.buffer);
        slot = {};
    }
    battle_file_serve(1109, entry_file({sheet.bank}));
    tim_object tim;
    // The object current until now is remembered and made current again after the upload, because
    // tim is a local and ends with the test.
    tim_object* previous = tim_module;
    tim_init(&tim);
    tim_set_image_pos(512, 0);
    ASSERT_EQ(tim_upload(sheet.picture.data()), 1);
    tim_make_current(previous);
    const std::string dir = make_scratch_dir();
    // 500 draws the bar and the cap, 1000 the full gauge's sprite; the cover has to lie over both
    // kinds.
    for (int16_t gauge : {500, 1000}) {
        records_state.form_gauges[0] = gauge;
        open_hud();
        // Further frames after the opening, so that an order which holds just for the first drawn
        // frame would be noticed.
        for (int32_t i = 0; i < 5; i++) frame();
        for (int y = 0; y < 512; y++) memset(&gpu_vram[y * GPU_VRAM_WIDTH], 0, 320 * sizeof gpu_vram[0]); // the screens
        menu_layer->draw(menu_layer);
        DrawSync(0);
        const std::string path = dir + "/form_gauge_" + std::to_string(gauge) + ".ppm";
        ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0) << path;
        const ppm_picture p = read_ppm(path);
        const int top = gfx_module.drawing_index ? 256 : 0;
        int covered = 0;
        for (int y = 61; y < 61 + 12; y++)
            for (int x = 260; x < 260 + 16; x++)
                if (flat_sheet_row_at(p, x, top + y, SEED, frames, 11) == 0) covered++;
        EXPECT_EQ(covered, 16 * 12) << path;
        if (gauge == 500) {
            // The cover ends at x 275 and the half-full bar runs from 265 to 285, so x 280 lies on
            // the bar alone. A black pixel there would mean that no bar was drawn for the cover to
            // hide.
            EXPECT_NE(p.at(280, top + 66), (std::vector<int>{0, 0, 0})) << "the bar past the cover; " << path;
        }
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// Creature 0 (species row 0, id 383, base technique 7) has three set forms 401, 402 and 403 at
// levels 5, 6 and 7, with the species records 401 to 403 at rows 5 to 7.
class BattleInfoPanel : public BattleStatus {
protected:
    void SetUp() override {
        // Must come first: it powers the battle on and fills the party, and the creature's data
        // below builds on that.
        BattleStatus::SetUp();
        species_put(0, species_fixture{383});
        records_species[0][40] = 7;
        vexling_record& v = gamestate_data.creatures[0].vexling;
        // Stat s is 10 * s, so a number on the panel tells by itself which stat it came from.
        for (int16_t s = 0; s < 19; s++) v.stats[s] = (int16_t)(10 * s);
        for (int16_t& r : v.reductions) r = 0;
        for (int16_t k = 0; k < 3; k++) {
            species_put((uint32_t)(5 + k), species_fixture{(uint16_t)(401 + k)});
            v.skills[k] = {};
            v.skills[k].id = (int16_t)(401 + k);
            // The panel shows this value as the form's level, 5 to 7 for the three forms.
            v.skills[k].learned = (uint8_t)(5 + k);
            v.set_skills[k] = (int16_t)(401 + k);
        }
    }
    // Technique word k (0 to 5) of set form f (0 to 2).
    void skill_word(int32_t form, int32_t k, uint16_t word) {
        // The six technique words lie at byte 8 of a skill entry, two bytes each with the low one
        // first. They are written as bytes, so the result does not depend on the machine.
        uint8_t* entry = (uint8_t*)&gamestate_data.creatures[0].vexling.skills[form];
        entry[8 + 2 * k] = (uint8_t)word;
        entry[9 + 2 * k] = (uint8_t)(word >> 8);
    }
    // Word k of a species record. On the stats page words 1 to 13 are the bonuses of stats 6 to
    // 18, so stat s takes word s - 5.
    void species_word(uint32_t row, int32_t k, int16_t value) { memcpy(records_species[row] + 2 * k, &value, 2); }

    // Opens a page for one form and runs two frames, the second of which draws it. Row 0 is the
    // base form and rows 1 to 3 are the set forms 401 to 403.
    battle_info_panel* open(int32_t page, int32_t row) {
        adopt(battle_info_panel_new(0, page, row));
        frame();
        frame();
        return (battle_info_panel*)child();
    }
    // The windows in the order they were opened.
    std::vector<const task_object*> windows() const {
        std::vector<const task_object*> out;
        // Empty places are skipped, so the position in the list follows the opened windows and not
        // the place numbers.
        for (int32_t n = 0; n < BATTLE_INFO_PLACES; n++)
            if (((task_object**)child()->work)[n]) out.push_back(((task_object**)child()->work)[n]);
        return out;
    }
    // What a reader of the panel sees of a window: its text, its place and the palette row that
    // gives its colour.
    struct shown {
        std::string text;
        int32_t x, y, palette;
        bool operator==(const shown&) const = default;
    };
    std::vector<shown> shown_windows() const {
        std::vector<shown> out;
        for (const task_object* w : windows()) {
            const auto* m = (const message_window*)w;
            out.push_back({text_of(w), m->x, m->y, m->palette_row});
        }
        return out;
    }
};

// The total is the creature's stat less its reduction, plus the form's bonus, held at 999. Stat 7
// is 70 - 5 = 65 and shows in another colour for both forms; stat 11 of form 402 is 110 - 20 = 90,
// so a bonus may be negative. The base form takes no bonus.
TEST_F(BattleInfoPanel, StatsPageShowsTheTotalsWithASetFormsBonusesCappedAt999) {
    species_word(6, 1, 3);    // form 402 (row 2): stat 6 + 3
    species_word(6, 6, -20);  // stat 11 - 20
    species_word(6, 7, 900);  // stat 12 + 900 = 1020: shown as 999
    species_word(6, 12, 4);   // stat 17 + 4
    species_word(6, 13, 2);   // stat 18 + 2
    gamestate_data.creatures[0].vexling.reductions[1] = 5; // stat 7 reduced: coloured
    const struct {
        const char* name;
        int32_t row;
        int32_t expected[13]; // stats 6 to 18
    } cases[] = {
        {"base form", 0, {60, 65, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180}},
        {"set form 402", 2, {63, 65, 80, 90, 100, 90, 999, 130, 140, 150, 160, 174, 182}},
    };
    for (const auto& c : cases) {
        open(BATTLE_INFO_STATS, c.row);
        std::vector<shown> w = shown_windows();
        // Two labels and thirteen numbers.
        ASSERT_EQ(w.size(), 15u) << c.name;
        EXPECT_EQ(w[0], (shown{"M17", 34, 171, 2})) << c.name;
        EXPECT_EQ(w[1], (shown{"M18", 56, 171, 2})) << c.name;
        for (int32_t k = 0; k < 13; k++) {
            int32_t stat = 6 + k;
            bool left = stat < 12;
            // Stats 6 to 11 fill the left column at x 60 and stats 12 to 18 the right one at 126,
            // each starting at y 82 with 14 pixels a row. Stat 17 is row 5 of the right column, at
            // y 152.
            shown expected = {num(c.expected[k]), left ? 60 : 126, 82 + 14 * (left ? k : stat - 12), stat == 7 ? 6 : 0};
            EXPECT_EQ(w[2 + k], expected) << c.name << " stat " << stat;
        }
        std::vector<drawn_sprite> sprites = sprites_of(menu_layer);
        EXPECT_TRUE(has_sprite(sprites, {646, 35, 24, 81})) << c.name;
        EXPECT_TRUE(has_sprite(sprites, {1109, 37, 16, 74})) << c.name;
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// A technique word carries its id in the low bits, 0x8000 for the form's own technique and 0x4000
// for one passed on. The techniques page keeps the flags and skips empty words. The other page
// gathers the 0x4000 words of the other two forms in form order, drops the flags and lists an id
// once: form 401 gets 30 and 22 from 402 and 40 from 403.
TEST_F(BattleInfoPanel, TechniquePagesShowTheFormsOwnAndPassedOnTechniques) {
    skill_word(0, 0, 0x8000 | 20); // form 401: its own, flagged
    skill_word(0, 2, 21);          // a gap at word 1 is skipped
    skill_word(0, 3, 0x4000 | 22); // passed on
    skill_word(1, 0, 0x4000 | 30); // form 402
    skill_word(1, 1, 0x4000 | 22); // the same technique as 401's: listed once
    skill_word(1, 2, 31);          // not passed on
    skill_word(2, 5, 0x4000 | 40); // form 403
    const struct {
        const char* name;
        int32_t page, row;
        std::vector<uint16_t> techniques;
        std::string level;
    } cases[] = {
        {"base form: its one technique, own", BATTLE_INFO_TECHNIQUES, 0, {0x8000 | 7}, "M26"},
        {"set form 401", BATTLE_INFO_TECHNIQUES, 1, {0x8000 | 20, 21, 0x4000 | 22}, num(5)},
        {"base form passes nothing on", BATTLE_INFO_PASSED_ON, 0, {}, "M26"},
        {"the others of 401", BATTLE_INFO_PASSED_ON, 1, {30, 22, 40}, num(5)},
        {"the others of 402", BATTLE_INFO_PASSED_ON, 2, {22, 40}, num(6)},
        {"the others of 403", BATTLE_INFO_PASSED_ON, 3, {22, 30}, num(7)},
    };
    for (const auto& c : cases) {
        battle_info_panel* p = open(c.page, c.row);
        std::vector<uint16_t> listed;
        // The panel's list has a fixed count of rows and holds 0 where there is no technique.
        for (int16_t t : p->techniques)
            if (t) listed.push_back((uint16_t)t);
        EXPECT_EQ(listed, c.techniques) << c.name;
        std::vector<shown> w = shown_windows();
        // Four windows of the page's head and one for each of the six rows; a row without a
        // technique still has its window, with an empty text.
        ASSERT_EQ(w.size(), 10u) << c.name;
        EXPECT_EQ(w[2], (shown{"M25", 90, 169, 0})) << c.name;
        EXPECT_EQ(w[3].text, c.level) << c.name;
        EXPECT_EQ(w[3].x, 147) << c.name;
        for (size_t i = 0; i < 6; i++) {
            uint16_t word = i < c.techniques.size() ? c.techniques[i] : 0;
            std::string name = word ? "K" + std::to_string(word & 0x1FFF) : "";
            // Flagged words show in palette 3 or 4. The passed-on page has lost the flags, so its
            // rows come out in palette 0.
            int32_t colour = word & 0x8000 ? 3 : word & 0x4000 ? 4 : 0;
            EXPECT_EQ(w[4 + i], (shown{name, 38, (int32_t)(81 + 14 * i), colour})) << c.name << " row " << i;
        }
        heap_objects.task_kill(child());
        adopt(nullptr);
    }
}

// Two limits act one after the other: gathering stops at ten words, and the list drops repeats and
// stops at six ids. Here the two other forms offer twelve words; with no repeats the six of form
// 402 fill the list.
TEST_F(BattleInfoPanel, ThePassedOnListStopsAtTenWordsAndSixTechniques) {
    for (int32_t k = 0; k < 6; k++) {
        skill_word(1, k, (uint16_t)(0x4000 | (50 + k)));
        skill_word(2, k, (uint16_t)(0x4000 | (60 + k)));
    }
    battle_info_panel* p = open(BATTLE_INFO_PASSED_ON, 1);
    std::vector<int16_t> listed(p->techniques, p->techniques + BATTLE_INFO_ROWS);
    EXPECT_EQ(listed, (std::vector<int16_t>{50, 51, 52, 53, 54, 55}));
    heap_objects.task_kill(child());
    // Ten gathered words of which the first six repeat one technique: the four others follow.
    for (int32_t k = 0; k < 6; k++) skill_word(1, k, 0x4000 | 50);
    p = open(BATTLE_INFO_PASSED_ON, 1);
    listed.assign(p->techniques, p->techniques + BATTLE_INFO_ROWS);
    // Form 402's six words are all 50, so four of form 403's fit below ten: 60 to 63. After
    // dropping the repeats five ids remain and the last row is 0, although 64 and 65 were on
    // offer.
    EXPECT_EQ(listed, (std::vector<int16_t>{50, 60, 61, 62, 63, 0})) << "words past the tenth are not gathered";
}

// The icon is sprite 55 of file 646 plus the technique's attack kind, so kind 3 shows 58 and
// technique 21, which was given no kind, shows 55 one row lower. The arrows are drawn at clock
// 0x10 and absent at 0x20, so bit 4 of the clock switches them.
TEST_F(BattleInfoPanel, TechniqueRowsShowTheirElementIconsAndThePageArrowsBlink) {
    technique_fixture t;
    t.attack_kind = 3; // byte 4: the element icon's offset
    technique_put(20, t);
    skill_word(0, 0, 20);
    skill_word(0, 1, 21);
    open(BATTLE_INFO_TECHNIQUES, 1);
    gfx_module.clock = 0x0F;
    frame(); // clock 0x10
    std::vector<drawn_sprite> sprites = sprites_of(menu_layer);
    EXPECT_TRUE(has_sprite(sprites, {646, 58, 24, 81}));
    EXPECT_TRUE(has_sprite(sprites, {646, 55, 24, 95}));
    EXPECT_TRUE(has_sprite(sprites, {1109, 38, 16, 74}));
    EXPECT_TRUE(has_sprite(sprites, {1109, 31, 24, 171}));
    EXPECT_TRUE(has_sprite(sprites, {1109, 32, 72, 171}));
    gfx_module.clock = 0x1F;
    frame(); // clock 0x20
    sprites = sprites_of(menu_layer);
    EXPECT_FALSE(has_sprite(sprites, {1109, 31, 24, 171}));
    EXPECT_FALSE(has_sprite(sprites, {1109, 32, 72, 171}));
}

// State 2 asks the panel to close. It still draws in the frame in which it sets its end state, so
// the picture has no gap; the parent's place is empty after the next frame.
TEST_F(BattleInfoPanel, StateTwoDrawsOnceMoreAndEnds) {
    battle_info_panel* p = open(BATTLE_INFO_STATS, 0);
    p->task.set_state(&p->task, 2);
    frame();
    EXPECT_TRUE(has_sprite(sprites_of(menu_layer), {1109, 37, 16, 74}));
    EXPECT_EQ(p->task.state, TASK_STATE_END);
    frame();
    EXPECT_EQ(child(), nullptr) << "gone after its ending frame";
}

// One drawn flash: the GPU command, the colour, the four corners as x and y in turn, and the
// drawing mode in force when the quad was reached.
struct flash_frame {
    uint32_t code;
    uint32_t colour;
    std::vector<int16_t> corners;
    uint32_t mode;
};

// The flash's quad and its mode packet, in drawing order.
std::vector<flash_frame> flashes_of(gfx_layer* layer) {
    std::vector<flash_frame> out;
    uint32_t mode = 0;
    for (const auto& p : packets_of(layer)) {
        // A 0xE1 packet sets the drawing mode for what follows it, so the latest one seen belongs
        // to the quad. A mode packet linked behind the quad would leave the mode at 0 and fail the
        // test.
        if (p[0] >> 24 == 0xE1) mode = p[0];
        // 0x28 is a flat quad without texture; the mask drops the two low bits, so a
        // semi-transparent one, 0x2A, counts as well.
        if ((p[0] >> 24 & 0xFC) != 0x28) continue;
        std::vector<int16_t> corners;
        for (int32_t i = 1; i <= 4; i++) {
            corners.push_back((int16_t)(p[i] & 0xFFFF));
            corners.push_back((int16_t)(p[i] >> 16));
        }
        out.push_back({p[0] >> 24, p[0] & 0xFFFFFF, corners, mode});
    }
    return out;
}

// The step is 255 divided by the frame count and cut down, with counts below 1 taken as 1. Four
// frames give 63, so the level is 252 after four and is held at 255 after the fifth. Fading over
// two takes 127 a frame: 128, 1, then below 0, which shows as 0 and ends the flash.
TEST_F(BattleStatus, TheFlashRisesByItsStepHoldsAndFadesOut) {
    const struct {
        const char* name;
        int32_t frames, out_frames;
        std::vector<int32_t> rising; // level after each frame until it holds
        std::vector<int32_t> falling;
    } cases[] = {
        // Landing on 0 exactly ends one frame later: only falling below 0 ends the flash.
        {"one frame: full white in one tick", 1, 3, {255, 255}, {170, 85, 0, 0}},
        {"four frames", 4, 2, {63, 126, 189, 252, 255, 255}, {128, 1, 0}},
        {"0 frames takes one", 0, 0, {255, 255}, {0, 0}},
        {"a negative count takes one", -3, -1, {255}, {0, 0}},
    };
    for (const auto& c : cases) {
        battle_flash* f = battle_flash_new(c.frames);
        adopt(&f->task);
        for (size_t n = 0; n < c.rising.size(); n++) {
            frame();
            EXPECT_EQ(f->level, c.rising[n]) << c.name << " rising frame " << n;
        }
        // The flash stays in this substate at full level until battle_flash_out starts the fade.
        EXPECT_EQ(f->task.substate, 1) << c.name << ": held";
        battle_flash_out(f, c.out_frames);
        for (size_t n = 0; n < c.falling.size(); n++) {
            frame();
            EXPECT_EQ(f->level, c.falling[n]) << c.name << " falling frame " << n;
        }
        EXPECT_EQ(f->task.state, TASK_STATE_END) << c.name;
        // The ended task leaves the parent's place in the frame after its end state was set.
        frame();
        EXPECT_EQ(child(), nullptr) << c.name << ": ended";
    }
}

// 255 / 10 is cut down to 25 for each tick. Three ticks in one frame give 75 and two more give
// 125, so the flash lasts the same time at any frame rate.
TEST_F(BattleStatus, TheFlashStepsByTheFrameTicks) {
    battle_flash* f = battle_flash_new(10); // 25 a tick
    adopt(&f->task);
    frame(3);
    EXPECT_EQ(f->level, 75);
    frame(2);
    EXPECT_EQ(f->level, 125);
}

// The first frame already draws, at level 63 of a step of 255 / 4, with the level as red, green
// and blue alike. The corners run top left, top right, bottom left, bottom right, the order the
// GPU expects for a quad, and cover 320 by 240.
TEST_F(BattleStatus, TheFlashIsAnAdditiveFullScreenQuadOfItsLevel) {
    battle_flash* f = battle_flash_new(4);
    adopt(&f->task);
    frame();
    std::vector<flash_frame> drawn = flashes_of(flash_layer);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].code, 0x2Au) << "flat and semi-transparent";
    EXPECT_EQ(drawn[0].colour, rgb(63, 63, 63));
    EXPECT_EQ(drawn[0].corners, (std::vector<int16_t>{0, 0, 320, 0, 0, 240, 320, 240}));
    EXPECT_EQ(drawn[0].mode & 0xFFF, 0xA0u | 0x200u) << "page 0xA0 (additive), dithered";
}

}} // namespace
