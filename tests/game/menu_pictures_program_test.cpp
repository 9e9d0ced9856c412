// The menu screens' pictures in runs of the program on synthetic discs whose pictures show one
// flat colour per frame (tests/support/picture_builder.h), each checked in the screenshots at
// its place: the memory-card screen's slot chooser with its selection frame following the
// cursor and its turned card, the card shop's digits of bytes 1 and 2, the item shop's animated
// page arrows and member marker and its details panel's tab and comparison frames, training's
// window frames, party icons, marker, cursors and page mark, and the lab's panels, the party's
// and the exchange candidate's idle animations and the skill chart's pictures, marks and cursor.
// The frames whose own pictures are not known are the window sprite bank's prompt box (9 and 8)
// stretched over their boxes, so their colours are those two frames', in a palette row.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/memcard/card_fs.h"
#include "src/stgmcard/save_file.h"
#include "support/card_data_builder.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using rgb = std::array<int, 3>;

enum : uint32_t { GAMESTATE = 0x80048D34, MONEY = 0x6C, RETURN_MAP = 0x34, PENDING_MAP = 0x26C8, SCENE_PARAM = 0x26D0 };
// The seeds of the pictures' colours: the window sprite bank's and each screen's sheet's.
enum : uint8_t { WINDOW_SEED = 1, SHEET_SEED = 2, SPECIES_SEED = 3 };

// The window sprite bank (file 646, its picture file 647 at (320, 0)): the prompt box's halves
// 9 and 8 (the menus' stand-in frame), 160 x 56 each, the right one 160 pixels further; the
// training's member marker 13 4 pixels round the icon it marks; every other frame of 0 to 99
// (the icons and marks the screens draw from it) 16 x 16. Frame n is the list's n-th.
enum : int32_t { TRAINING_MARKER = 13 };
std::vector<flat_frame> window_frames() {
    std::vector<flat_frame> frames;
    for (int32_t id = 0; id < 100; id++) {
        if (id == 8) frames.push_back({8, 160, 56, 160, 0});
        else if (id == 9) frames.push_back({9, 160, 56});
        else if (id == TRAINING_MARKER) frames.push_back({(uint8_t)id, 24, 24, -4, -4});
        else frames.push_back({(uint8_t)id, 16, 16});
    }
    return frames;
}

std::vector<game_disc_file> window_files() {
    const flat_sheet sheet = flat_sheet_build(window_frames(), WINDOW_SEED);
    return {{646, entry_file({sheet.bank})}, {647, entry_file({sheet.picture})}};
}

// The window frame's colour: both halves, palette row row.
rgb frame_left(int32_t row = 0) { return flat_sheet_rgb(WINDOW_SEED, 9, row); }
rgb frame_right(int32_t row = 0) { return flat_sheet_rgb(WINDOW_SEED, 8, row); }

std::string write_word(uint32_t offset, int64_t value, int32_t size = 4) {
    return R"({"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + offset) + R"(, "value": )" +
           std::to_string(value) + R"(, "size": )" + std::to_string(size) + "},\n";
}
std::string wait(int32_t frames) { return R"({"type": "wait_frames", "frames": )" + std::to_string(frames) + "},\n"; }
// A button held for 2 frames and let go for 2.
std::string press(const char* button) {
    return R"({"type": "press", "buttons": [")" + std::string(button) + R"("]},)" "\n";
}

// The field menus' party, written into the game state (a new game at start-up clears it):
// creatures 1, 3 and 4 (whose icon frames are 14 to 16, 3 to 6 and 25 to 28) in party slots 0
// to 2, each at level 5 with HP 30, MP 40, 99 points (stat 1) and stats 6 to 18 of 100 + n;
// creature 1 has learned the skills of its chart's first tier (388, 391, 394; 374, 375, 376; 56;
// 259, 254, 148, 359, 381), its set skills 388, 374 and 56.
enum : uint32_t { PARTY = 0x70, CREATURES = 0x760, CREATURE_BYTES = 988, VEXLING = 8 };
const int32_t party_creatures[3] = {1, 3, 4};
std::string party_steps() {
    const int16_t skills[] = {388, 391, 394, 374, 375, 376, 56, 259, 254, 148, 359, 381};
    const int16_t set_skills[3] = {388, 374, 56};
    std::string steps;
    for (int32_t slot = 0; slot < 3; slot++) {
        const int32_t c = party_creatures[slot];
        const uint32_t block = CREATURES + CREATURE_BYTES * (uint32_t)c, v = block + VEXLING;
        steps += write_word(PARTY + 4 * (uint32_t)slot, c) + write_word(block, c + 3) + write_word(v, 4 + slot, 1);
        const int32_t stats[7] = {5, 99, 30, 30, 40, 40, 0};
        for (uint32_t n = 0; n < 19; n++) steps += write_word(v + 28 + 2 * n, n < 6 ? stats[n] : 100 + (int32_t)n, 2);
        for (uint32_t k = 0; k < 3; k++) steps += write_word(v + 72 + 2 * k, slot == 0 ? set_skills[k] : -1, 2);
    }
    const uint32_t first = CREATURES + CREATURE_BYTES * (uint32_t)party_creatures[0] + VEXLING;
    for (uint32_t k = 0; k < std::size(skills); k++)
        steps += write_word(first + 80 + 20 * k, skills[k], 2) + write_word(first + 82 + 20 * k, 1, 1);
    return steps;
}

// A screen's scrolling background, drawn at (p, p) for p of 0 to 95: it covers the screen
// whatever p is, so that nothing of an earlier frame shows through.
flat_frame background_frame(int32_t id) { return {(uint8_t)id, 320 + 96, 240 + 96, -96, -96}; }

// A screen's sheet: frames 0 to count - 1, 16 x 16 each but the background.
std::vector<flat_frame> sheet_frames(int32_t count, int32_t background) {
    std::vector<flat_frame> frames;
    for (int32_t id = 0; id < count; id++)
        frames.push_back(id == background ? background_frame(id) : flat_frame{(uint8_t)id, 16, 16});
    return frames;
}

// A text file of n short entries.
std::vector<uint8_t> texts(int32_t n) {
    std::vector<std::string> entries;
    for (int32_t k = 0; k < n; k++) entries.push_back(code_text({4, 5}));
    return string_table(entries);
}

struct screen_run {
    std::string dir;
    program_run run;
    ppm_picture shot(int32_t frame) const { return read_ppm(dir + "/s" + std::to_string(frame) + ".ppm"); }
    std::string see(int32_t frame) const { return "see " + dir + "/s" + std::to_string(frame) + ".ppm"; }
};

// A run of the fixture program on a disc of the files (and the stages' usual ones): after 30
// frames the script writes the return map and the scene parameter, asks for the map and goes on
// with the steps (2 frames a button is held, 2 it is let go); a screenshot at each of the frames.
screen_run run_screen(const std::vector<game_disc_file>& files, const char* fixture, int32_t map, int32_t param,
                      const std::string& steps, const std::vector<int32_t>& frames,
                      const std::vector<std::string>& more_args = {}) {
    std::vector<game_disc_file> all = window_files();
    all.insert(all.end(), files.begin(), files.end());
    game_disc_run disc = game_disc_write(game_disc_of_stages(all));
    screen_run r;
    r.dir = make_scratch_dir();
    // The script waits on past its steps: the run ends at the frame cap, after the last picture.
    std::string body = wait(30) + write_word(RETURN_MAP, 0x1600) + write_word(SCENE_PARAM, param) +
                       write_word(PENDING_MAP, map) + steps + wait(10000);
    body.erase(body.size() - 2); // the last step's comma
    std::ofstream(r.dir + "/script.json") << R"({"steps": [)" "\n" + body + "\n]}";
    int32_t last = 0;
    std::vector<std::string> args = {"--script", r.dir + "/script.json"};
    for (int32_t f : frames) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(f) + ":" + r.dir + "/s" + std::to_string(f) + ".ppm");
        last = std::max(last, f);
    }
    args.push_back("--max-frames");
    args.push_back(std::to_string(last + 1));
    args.insert(args.end(), more_args.begin(), more_args.end());
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back(std::string("QLM_FIXTURE=") + fixture);
    r.run = run_program(QLM_FIXTURES_BINARY, args, env);
    return r;
}

// The colour at (x, y) is c, each channel within the step that dithering may take off a
// stretched frame's texel (or a shaded face's rounding).
::testing::AssertionResult shows(const ppm_picture& p, int32_t x, int32_t y, const rgb& c) {
    if (p.width == 0) return ::testing::AssertionFailure() << "no picture";
    const std::vector<int> at = p.at(x, y);
    for (int i = 0; i < 3; i++)
        if (at[i] > c[i] + 9 || at[i] < c[i] - 9)
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << at[0] << ", " << at[1]
                                                 << ", " << at[2] << ", not " << c[0] << ", " << c[1] << ", " << c[2];
    return ::testing::AssertionSuccess();
}

// ---- the memory-card screen

enum : int32_t { CARD_MAP = 0x0C00, CARD_LANGUAGE = 2 };

// A card holding the game's file with the fresh system block: three empty slots, the chooser
// starting on slot 0.
std::string card_with_file(const std::string& dir) {
    std::vector<uint8_t> card(CARD_IMAGE_SIZE, 0);
    cardfs_format_image(card.data());
    const char* name = "BESLES-09284QLMV-EUR"; // the save file's name in the run's language, 2
    EXPECT_EQ(cardfs_create_file(card.data(), name, SAVE_FILE_BLOCKS), MCRD_DONE);
    std::vector<uint8_t> file(SAVE_FILE_BYTES, 0);
    save_system_block block;
    save_system_fresh(&block);
    memcpy(file.data() + 512, &block, sizeof block);
    const int first = cardfs_find_file(card.data(), name);
    EXPECT_EQ(cardfs_rw(card.data(), first, 0, file.data(), (int64_t)file.size(), true), 0);
    const std::string path = dir + "/card1.mcd";
    std::ofstream(path, std::ios::binary).write((const char*)card.data(), (std::streamsize)card.size());
    return path;
}

TEST(MenuPicturesProgram, TheSlotChoosersFramesAndTheSelectionFollowingTheCursor) {
    // The screen's own sheet: the panel, the backdrop's two pictures, the card icon, the portraits.
    std::vector<flat_frame> frames = {{33, 240, 80}, {31, 200, 16}, {30, 48, 48}, {29, 24, 24}};
    for (uint8_t f = 40; f <= 47; f++) frames.push_back({f, 24, 24});
    const flat_sheet sheet = flat_sheet_build(frames, SHEET_SEED);
    std::vector<game_disc_file> files = {game_disc_numbered_file(494, 1),
                                         {669, entry_file({sheet.bank})},
                                         {670, entry_file({entry_file({sheet.picture})})}};
    for (int32_t file : {120, 169, 148}) files.push_back({file + CARD_LANGUAGE, texts(60)});
    const std::string dir = make_scratch_dir();
    const std::string card = card_with_file(dir);
    // Load mode: confirm card 1, then the chooser opens on slot 0; Right twice.
    const std::string steps =
        wait(150) + press("CROSS") + wait(150) + press("RIGHT") + wait(60) + press("RIGHT") + wait(60);
    const screen_run r = run_screen(files, "save_screen", CARD_MAP, 0, steps, {330, 390, 450},
                                    {"--memcard1", card, "--memcard2", "none"});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    // The boxes at x 105, 173 and 241 from y 31 (4 pixels round the portraits' places), 64 x 48,
    // each the frame's left half then its right; the title bar over them from y 2; the
    // selection frame 4 pixels round the selected box in palette row 1.
    const ppm_picture first = r.shot(330), second = r.shot(390), third = r.shot(450);
    EXPECT_TRUE(shows(first, 110, 10, frame_left())) << "the title bar, " << r.see(330);
    EXPECT_TRUE(shows(first, 300, 10, frame_right())) << "the title bar's right half, " << r.see(330);
    for (int32_t k = 0; k < 3; k++) {
        EXPECT_TRUE(shows(first, 110 + 68 * k, 50, frame_left())) << "box " << k << ", " << r.see(330);
        EXPECT_TRUE(shows(first, 164 + 68 * k, 50, frame_right())) << "box " << k << "'s right half, " << r.see(330);
    }
    struct selection {
        const ppm_picture& shot;
        int32_t frame, slot;
    };
    for (const selection& s : {selection{first, 330, 0}, selection{second, 390, 1}, selection{third, 450, 2}}) {
        const int32_t left = 101 + 68 * s.slot;
        EXPECT_TRUE(shows(s.shot, left + 2, 50, frame_left(1)))
            << "slot " << s.slot << "'s selection, " << r.see(s.frame);
        EXPECT_TRUE(shows(s.shot, left + 70, 50, frame_right(1))) << "its right side, " << r.see(s.frame);
        EXPECT_TRUE(shows(s.shot, left + 30, 29, frame_left(1))) << "its top, " << r.see(s.frame);
        for (int32_t other = 0; other < 3; other++) {
            if (other == s.slot) continue;
            EXPECT_FALSE(shows(s.shot, 103 + 68 * other, 50, frame_left(1)))
                << "no selection round slot " << other << ", " << r.see(s.frame);
        }
    }
    // The card model rests face on: its face in colour set 0 (200, 200, 210), lit by how squarely
    // the tilted card meets the eye, and its upper edge above it, darker.
    EXPECT_TRUE(shows(first, 250, 150, {198, 198, 206})) << "the card's face, " << r.see(330);
    const std::vector<int> edge = first.at(250, 134), face = first.at(250, 150);
    EXPECT_LT(edge[0], face[0]) << "the upper edge, " << r.see(330);
}

// ---- the card shop

enum : int32_t { CARD_SHOP_MAP = 0x1300, CARD_SHOP_BACKGROUND = 8, PACK_ITEM = 91, BAG = 0x7C, FIRST_PACK_CARD = 20 };

TEST(MenuPicturesProgram, TheCardShopsViewShowsBytesOneAndTwoAsDigits) {
    // The shop's sheet, its digits 30 to 39 6 x 8.
    std::vector<flat_frame> frames = sheet_frames(100, CARD_SHOP_BACKGROUND);
    for (int32_t id = 30; id < 40; id++) frames[(size_t)id] = {(uint8_t)id, 6, 8};
    const flat_sheet sheet = flat_sheet_build(frames, SHEET_SEED);
    std::vector<game_disc_file> files = {game_disc_numbered_file(462, 1),
                                         {1602, entry_file({sheet.picture})},
                                         {1598, entry_file({sheet.bank})}};
    // The card_shop fixture's pack gives cards 20 to 25; card 20 + k (kind 1, numbered) has byte
    // 1 = 23 + k and byte 2 = 4 + k.
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    for (int32_t n = 1; n <= 64; n++) {
        const int32_t k = n - FIRST_PACK_CARD;
        const bool pack = k >= 0 && k < 6;
        cards.push_back({n, {1, (uint8_t)(pack ? 23 + k : 1), (uint8_t)(pack ? 4 + k : 2), 16, 0, 3}});
    }
    for (int32_t k = 0; k < 5; k++) files.push_back({2038 + k, card_file_build(k, cards)});
    for (int32_t file : {22, 29, 50, 106, 148}) files.push_back({file + CARD_LANGUAGE, texts(403)});
    // The menu's second row opens the pack list; the pack is opened and its cards dealt.
    const std::string steps = write_word(MONEY, 5000) + write_word(BAG + PACK_ITEM, 1, 1) + wait(330) + press("DOWN") +
                              wait(4) + press("CROSS") + wait(60) + press("CROSS") + wait(150);
    const screen_run r = run_screen(files, "card_shop", CARD_SHOP_MAP, 50, steps, {640});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    const ppm_picture p = r.shot(640);
    // Card i's digits at y 101: byte 1's tens from x 39 + 42 i, its units 7 further; byte 2's
    // units at 65 + 42 i, its tens of 0 left out.
    for (int32_t i = 0; i < 6; i++) {
        const int32_t x = 39 + 42 * i;
        EXPECT_TRUE(shows(p, x + 3, 105, flat_sheet_rgb(SHEET_SEED, 32)))
            << "card " << i << "'s byte 1 tens, " << r.see(640);
        EXPECT_TRUE(shows(p, x + 10, 105, flat_sheet_rgb(SHEET_SEED, 33 + i))) << "its units, " << r.see(640);
        EXPECT_TRUE(shows(p, x + 29, 105, flat_sheet_rgb(SHEET_SEED, 34 + i))) << "byte 2's units, " << r.see(640);
        for (int32_t d = 30; d < 40; d++)
            EXPECT_FALSE(shows(p, x + 22, 105, flat_sheet_rgb(SHEET_SEED, (size_t)d)))
                << "no tens of byte 2, " << r.see(640);
    }
}

// ---- the item shop

enum : int32_t { ITEM_SHOP_MAP = 0x0F00, ITEM_SHOP_BACKGROUND = 20, SHOP_LANGUAGE = 2 };

TEST(MenuPicturesProgram, TheItemShopsArrowsMarkerTabAndComparison) {
    const flat_sheet sheet = flat_sheet_build(sheet_frames(60, ITEM_SHOP_BACKGROUND), SHEET_SEED);
    std::vector<game_disc_file> files = {game_disc_numbered_file(517, 1),
                                         {0x403, entry_file({sheet.picture})},
                                         {0x402, entry_file({sheet.bank})}};
    for (int32_t file : {113, 106, 99, 148}) files.push_back({file + SHOP_LANGUAGE, texts(403)});
    const std::string steps = write_word(MONEY, 1000) + party_steps() + wait(200) + press("CROSS") + wait(100) +
                              press("CROSS") + wait(50) + press("CROSS") + wait(50) + press("CROSS") + wait(80) +
                              press("CROSS") + wait(80);
    const std::vector<int32_t> browsing = {290, 300, 310, 320, 330}, equipping = {570, 580, 590, 600, 610};
    std::vector<int32_t> shots = browsing;
    shots.insert(shots.end(), {340, 500});
    shots.insert(shots.end(), equipping.begin(), equipping.end());
    const screen_run r = run_screen(files, "item_shop", ITEM_SHOP_MAP, 0, steps, shots);
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    // Frame (id) shows one of its palette rows below rows in each shot, and not always the same.
    auto animated = [&](const std::vector<int32_t>& frames, int32_t x, int32_t y, int32_t id, int32_t rows) {
        std::set<int32_t> seen;
        for (int32_t f : frames) {
            int32_t row = -1;
            for (int32_t k = 0; k < rows && row < 0; k++)
                if (shows(r.shot(f), x, y, flat_sheet_rgb(SHEET_SEED, (size_t)id, k))) row = k;
            EXPECT_GE(row, 0) << "frame " << id << " in one of its rows, " << r.see(f);
            seen.insert(row);
        }
        EXPECT_GE(seen.size(), 2u) << "frame " << id << "'s rows step";
    };
    // Browsing the first of two pages: the next page's arrow (frame 17 at (253, 95)) steps its
    // palette rows 0 to 3; the weapon's details show the tab round its label at (19, 135).
    animated(browsing, 261, 103, 17, 4);
    const ppm_picture details = r.shot(340), comparing = r.shot(500);
    EXPECT_TRUE(shows(details, 16, 140, frame_left())) << "the tab, " << r.see(340);
    EXPECT_TRUE(shows(details, 80, 140, frame_right())) << "its right half, " << r.see(340);
    EXPECT_FALSE(shows(details, 16, 190, frame_left())) << "no comparison page yet, " << r.see(340);
    // Bought, the weapon's comparison page comes up with the equip question: its frame over the
    // rows from y 152 to 232; then the member marker (frame 15 at (16, 156) for the first
    // member) steps its palette rows 0 to 7.
    EXPECT_TRUE(shows(comparing, 16, 190, frame_left())) << "the comparison page, " << r.see(500);
    EXPECT_TRUE(shows(comparing, 300, 228, frame_right())) << "its right half, " << r.see(500);
    animated(equipping, 24, 164, 15, 8);
}

// ---- training

enum : int32_t { TRAINING_MAP = 0x0A00, TRAINING_BACKGROUND = 45, TRAINING_LANGUAGE = 2 };

TEST(MenuPicturesProgram, TrainingsFramesIconsMarkerCursorsAndPageMark) {
    const flat_sheet sheet = flat_sheet_build({background_frame(TRAINING_BACKGROUND)}, SHEET_SEED);
    const std::vector<uint8_t> nothing(4, 0);
    std::vector<game_disc_file> files = {game_disc_numbered_file(498, 1),
                                         {0x28D, entry_file({sheet.picture})},
                                         {0x28C, entry_file({nothing, nothing, nothing, sheet.bank})},
                                         {267 + TRAINING_LANGUAGE, texts(80)}};
    // Row 1's ten trainings on two pages. The member choice, Right to the second member; the
    // training menu, R1 to its second page; the course screen, Right to the second course.
    const std::string steps = party_steps() + wait(200) + press("RIGHT") + wait(40) + press("CROSS") + wait(100) +
                              press("R1") + wait(40) + press("CROSS") + wait(120) + press("RIGHT") + wait(40);
    enum : int32_t { MEMBER_0 = 225, MEMBER_1 = 270, PAGE_0 = 370, PAGE_1 = 415, COURSE_0 = 540, COURSE_1 = 585 };
    // Training reads none of the fixture providers' tables; the lab's species table serves.
    const screen_run r = run_screen(files, "lab_species", TRAINING_MAP, 1, steps,
                                    {MEMBER_0, MEMBER_1, PAGE_0, PAGE_1, COURSE_0, COURSE_1});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    // The window frames round the status panel's header, stats and points, the title, the
    // message, the view (the picture layer's rectangle) and, past the view's right edge, the
    // icons' strip.
    const ppm_picture member_0 = r.shot(MEMBER_0), member_1 = r.shot(MEMBER_1);
    const struct {
        const char* what;
        int32_t x, y;
        rgb colour;
    } frames[] = {{"the header", 48, 40, frame_left()},    {"the stats", 48, 120, frame_left()},
                  {"the points", 14, 190, frame_left()},   {"the title", 158, 28, frame_left()},
                  {"the title's right", 300, 28, frame_right()}, {"the message", 170, 72, frame_left()},
                  {"the view", 125, 165, frame_left()},    {"the icons' strip", 300, 125, frame_right()}};
    for (const auto& f : frames) EXPECT_TRUE(shows(member_0, f.x, f.y, f.colour)) << f.what << ", " << r.see(MEMBER_0);
    // Each member's walking icon (creatures 1, 3 and 4's frames) at (164 + 48 m, 101); the
    // marker round the chosen member's, in one of its palette rows 0 to 3.
    const std::vector<std::vector<int32_t>> icon_frames = {{14, 15, 16}, {3, 4, 5, 6}, {25, 26, 27, 28}};
    auto shows_one_of = [&](const ppm_picture& p, int32_t x, int32_t y, const std::vector<int32_t>& ids, int32_t rows) {
        for (int32_t id : ids)
            for (int32_t row = 0; row < rows; row++)
                if (shows(p, x, y, flat_sheet_rgb(WINDOW_SEED, (size_t)id, row))) return true;
        return false;
    };
    for (int32_t m = 0; m < 3; m++)
        EXPECT_TRUE(shows_one_of(member_0, 172 + 48 * m, 109, icon_frames[m], 1)) << "member " << m << "'s icon, "
                                                                                  << r.see(MEMBER_0);
    EXPECT_TRUE(shows_one_of(member_0, 162, 109, {TRAINING_MARKER}, 4)) << "the marker, " << r.see(MEMBER_0);
    EXPECT_TRUE(shows_one_of(member_1, 210, 109, {TRAINING_MARKER}, 4)) << "the marker, " << r.see(MEMBER_1);
    EXPECT_FALSE(shows_one_of(member_1, 162, 109, {TRAINING_MARKER}, 4)) << "moved off, " << r.see(MEMBER_1);
    // The menu's cells in a grid over the view from (131, 90), 40 by 33 apart: on page 0 cells 0
    // to 2 and 4 and 5 hold trainings, on page 1 cells 8 to 11 and 13. The cursor's frame (palette
    // row 1) lies over cell 0 of each page; the page mark's frame round its text, at (228, 160)
    // on page 0 and (163, 160) on page 1.
    const ppm_picture page_0 = r.shot(PAGE_0), page_1 = r.shot(PAGE_1);
    EXPECT_TRUE(shows(page_0, 133, 100, frame_left(1))) << "the cursor, " << r.see(PAGE_0);
    EXPECT_TRUE(shows(page_0, 200, 100, frame_right())) << "cell 1's right half, " << r.see(PAGE_0);
    EXPECT_TRUE(shows(page_0, 255, 100, frame_right())) << "no cell 3: the view's right half, " << r.see(PAGE_0);
    EXPECT_TRUE(shows(page_0, 226, 163, frame_left())) << "the page mark, " << r.see(PAGE_0);
    EXPECT_TRUE(shows(page_1, 133, 100, frame_left(1))) << "the cursor, " << r.see(PAGE_1);
    EXPECT_TRUE(shows(page_1, 255, 100, frame_left())) << "cell 11's left half, " << r.see(PAGE_1);
    EXPECT_TRUE(shows(page_1, 195, 163, frame_right())) << "the page mark, " << r.see(PAGE_1);
    // The course cursor's frame round the chosen course's name, at y 115 + 14 x course.
    EXPECT_TRUE(shows(r.shot(COURSE_0), 158, 118, frame_left(1))) << "course 0, " << r.see(COURSE_0);
    EXPECT_TRUE(shows(r.shot(COURSE_1), 158, 132, frame_left(1))) << "course 1, " << r.see(COURSE_1);
    EXPECT_FALSE(shows(r.shot(COURSE_1), 158, 118, frame_left(1))) << "moved off course 0, " << r.see(COURSE_1);
}

// ---- the lab

enum : int32_t { LAB_MAP = 0x0D00, LAB_BACKGROUND = 55, LAB_LANGUAGE = 2 };

TEST(MenuPicturesProgram, TheLabsPanelsIdleAnimationsAndSkillChart) {
    const flat_sheet sheet = flat_sheet_build(sheet_frames(63, LAB_BACKGROUND), SHEET_SEED);
    std::vector<flat_frame> pictures;
    for (int32_t id = 0; id < 52; id++) pictures.push_back({(uint8_t)id, 16, 16});
    const flat_sheet species = flat_sheet_build(pictures, SPECIES_SEED);
    const std::vector<uint8_t> nothing(4, 0);
    std::vector<game_disc_file> files = {
        game_disc_numbered_file(492, 1),
        {0x2C5, entry_file({sheet.bank, species.bank})},
        {0x2C6, entry_file({entry_file({sheet.picture}), nothing, entry_file({species.picture})})}};
    for (int32_t file : {57, 78, 71, 162, 155}) files.push_back({file + LAB_LANGUAGE, texts(403)});
    // Creature 0 is kept at the lab: the exchange's candidate. The lab menu with its first choice,
    // the picker, Right, the exchange and back (the picker opens again) and back; the third
    // choice, the picker and the chart, and back twice; the second choice, the picker and the
    // skill settings, whose first action opens the view of the set skills.
    const std::string candidate = write_word(CREATURES, 3);
    const std::string steps = party_steps() + candidate + wait(150) + press("CROSS") + wait(80) + press("RIGHT") +
                              wait(30) + press("CROSS") + wait(100) + press("TRIANGLE") + wait(100) +
                              press("TRIANGLE") + wait(80) + press("DOWN") + wait(10) + press("DOWN") + wait(10) +
                              press("CROSS") + wait(80) + press("CROSS") + wait(100) + press("TRIANGLE") +
                              wait(100) + press("TRIANGLE") + wait(80) + press("UP") + wait(10) + press("CROSS") +
                              wait(80) + press("CROSS") + wait(100) + press("CROSS") + wait(150);
    enum : int32_t { MENU = 170, PICK_0 = 250, PICK_1 = 290, EXCHANGE = 380, SETTINGS = 1160, VIEW = 1300 };
    const std::vector<int32_t> chart = {770, 780, 790, 800, 810};
    std::vector<int32_t> shots = {MENU, PICK_0, PICK_1, EXCHANGE, SETTINGS, VIEW};
    shots.insert(shots.end(), chart.begin(), chart.end());
    const screen_run r = run_screen(files, "lab_species", LAB_MAP, 0, steps, shots);
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    auto sheet_frame = [](int32_t id, int32_t row = 0) { return flat_sheet_rgb(SHEET_SEED, (size_t)id, row); };
    auto shows_one_of = [&](const ppm_picture& p, int32_t x, int32_t y, const std::vector<rgb>& colours) {
        for (const rgb& c : colours)
            if (shows(p, x, y, c)) return true;
        return false;
    };
    // The lab menu: the title bar, the choices and the help bar.
    const ppm_picture menu = r.shot(MENU);
    EXPECT_TRUE(shows(menu, 158, 25, frame_left())) << "the title bar, " << r.see(MENU);
    EXPECT_TRUE(shows(menu, 220, 60, frame_left())) << "the choices, " << r.see(MENU);
    EXPECT_TRUE(shows(menu, 207, 205, frame_left())) << "the help bar, " << r.see(MENU);
    // The picker: the creature panel, the hint, the party's idle animations on their strip
    // (creatures 1, 3 and 4 at (172 + 48 k, 104)) and the selection round place 0, then 1.
    const ppm_picture pick_0 = r.shot(PICK_0), pick_1 = r.shot(PICK_1);
    EXPECT_TRUE(shows(pick_0, 44, 40, frame_left())) << "the creature panel, " << r.see(PICK_0);
    EXPECT_TRUE(shows(pick_0, 12, 88, frame_left())) << "the exchange hint, " << r.see(PICK_0);
    EXPECT_TRUE(shows(pick_0, 300, 120, frame_right())) << "the strip, " << r.see(PICK_0);
    const std::vector<std::vector<rgb>> idle = {{sheet_frame(14), sheet_frame(15), sheet_frame(16)},
                                                {sheet_frame(3), sheet_frame(4), sheet_frame(5), sheet_frame(6)},
                                                {sheet_frame(25), sheet_frame(26), sheet_frame(27), sheet_frame(28)}};
    for (int32_t k = 0; k < 3; k++)
        EXPECT_TRUE(shows_one_of(pick_0, 180 + 48 * k, 112, idle[k])) << "place " << k << "'s idle animation, "
                                                                      << r.see(PICK_0);
    EXPECT_TRUE(shows(pick_0, 166, 120, frame_left(1))) << "the selection, " << r.see(PICK_0);
    EXPECT_TRUE(shows(pick_1, 214, 120, frame_left(1))) << "the selection, " << r.see(PICK_1);
    EXPECT_FALSE(shows(pick_1, 166, 120, frame_left(1))) << "moved off place 0, " << r.see(PICK_1);
    // The exchange for place 1: the party's idle animations on their strip, the candidate's
    // (creature 0) beside its creature panel, both at the panel's lower position, and the help.
    const ppm_picture exchange = r.shot(EXCHANGE);
    for (int32_t k = 0; k < 3; k++)
        EXPECT_TRUE(shows_one_of(exchange, 180 + 48 * k, 112, idle[k])) << "place " << k << "'s idle animation, "
                                                                        << r.see(EXCHANGE);
    EXPECT_TRUE(shows_one_of(exchange, 172, 156, {sheet_frame(7), sheet_frame(8), sheet_frame(9), sheet_frame(10)}))
        << "the candidate's idle animation, " << r.see(EXCHANGE);
    EXPECT_TRUE(shows(exchange, 158, 180, frame_left())) << "its picture's panel, " << r.see(EXCHANGE);
    EXPECT_TRUE(shows(exchange, 44, 160, frame_left())) << "its creature panel, " << r.see(EXCHANGE);
    EXPECT_TRUE(shows(exchange, 12, 205, frame_left())) << "the help, " << r.see(EXCHANGE);
    // The skill chart of creature 1: its base species (385, picture 1) at (20, 52); its first
    // tier's four nodes, all learned, from (96, 48), 40 and 36 apart, with the complete mark at
    // each node's end; the cursor round the first skill, stepping its palette rows; the title,
    // the chart's panel and the hint of the later tier (none of the earlier on tier 0).
    const ppm_picture first = r.shot(chart[0]);
    const std::string see = r.see(chart[0]);
    auto picture = [](int32_t frame) { return flat_sheet_rgb(SPECIES_SEED, (size_t)frame); };
    EXPECT_TRUE(shows(first, 28, 60, picture(1))) << "the base species, " << see;
    const std::vector<std::vector<int32_t>> nodes = {{45, 48, 51}, {37, 38, 39}, {15}, {29, 28, 19, 32, 42}};
    for (int32_t n = 0; n < 4; n++) {
        for (int32_t k = 0; k < (int32_t)nodes[n].size(); k++)
            EXPECT_TRUE(shows(first, 104 + 40 * k, 56 + 36 * n, picture(nodes[n][k]))) << "node " << n << " skill " << k
                                                                                         << ", " << see;
        EXPECT_TRUE(shows(first, 292, 60 + 36 * n, frame_left(2))) << "node " << n << "'s complete mark, " << see;
        EXPECT_TRUE(shows(first, 250, 62 + 36 * n, frame_right())) << "node " << n << "'s panel, " << see;
    }
    std::set<int32_t> cursor_rows;
    for (int32_t f : chart)
        for (int32_t row = 0; row < 4; row++)
            if (shows(r.shot(f), 94, 60, frame_left(row))) cursor_rows.insert(row);
    EXPECT_GE(cursor_rows.size(), 2u) << "the cursor steps its rows, " << see;
    EXPECT_TRUE(shows(first, 16, 28, frame_left())) << "the title, " << see;
    EXPECT_TRUE(shows(first, 16, 100, frame_left())) << "the chart's panel, " << see;
    EXPECT_TRUE(shows(first, 271, 195, frame_left())) << "the later tier's hint, " << see;
    EXPECT_FALSE(shows(first, 33, 195, frame_left())) << "no earlier tier's hint, " << see;
    // The skill settings' panels round the set skills, the stats, the title and the actions; the
    // set skills' view round its list and its details.
    const ppm_picture settings = r.shot(SETTINGS), view = r.shot(VIEW);
    EXPECT_TRUE(shows(settings, 160, 50, frame_left())) << "the set skills, " << r.see(SETTINGS);
    EXPECT_TRUE(shows(settings, 48, 120, frame_left())) << "the stats, " << r.see(SETTINGS);
    EXPECT_TRUE(shows(settings, 170, 90, frame_left())) << "the title, " << r.see(SETTINGS);
    EXPECT_TRUE(shows(settings, 150, 120, frame_left())) << "the actions, " << r.see(SETTINGS);
    EXPECT_TRUE(shows(view, 160, 60, frame_left())) << "the view's list, " << r.see(VIEW);
    EXPECT_TRUE(shows(view, 87, 150, frame_left())) << "its details, " << r.see(VIEW);
}

}} // namespace
