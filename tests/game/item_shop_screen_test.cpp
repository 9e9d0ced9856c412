// The item shop through the screen harness on synthetic files and item records: the greeting and
// stock a shop index opens, buying with its refusals, quantities and purchase, equipping a
// purchase at once, selling, the item list's pages, the details panel's comparison, leaving with
// its fade; and a picture of the buy screen with the details panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stitshop/stitshop_80085000.h"
#include "src/stitshop/stitshop_80086000.h"
#include "src/stitshop/stitshop_80087000.h"
#include "src/stitshop/stitshop_80088000.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint16_t {
    UP = PAD_UP,
    RIGHT = PAD_RIGHT,
    DOWN = PAD_DOWN,
    LEFT = PAD_LEFT,
    L1 = PAD_L1,
    R1 = PAD_R1,
    TRIANGLE = PAD_TRIANGLE,
    CIRCLE = PAD_CIRCLE,
    CROSS = PAD_CROSS,
};
enum : uint32_t { SOUND_CANCEL = 0x800450BD };
enum : int32_t { SHOP_MAP = 0x0F00, FIELD_MAP = 0x0203, MENU = 3, BROWSING = 3, QUANTITY = 8, MEMBER = 32, LISTS = 2 };

// The sheet's sprite description with its background, frame 20, as a tile repeated over the
// whole screen wherever the background scrolls (it is drawn at (p, p), p from 0 to 95), since
// the shop's layer is not cleared between frames, on a darker palette row to set it apart from
// the windows; every other frame is its one part.
enum : int32_t { BACKGROUND_FRAME = 20, BACKGROUND_SCROLLS = 96, BACKGROUND_PALETTE_ROW = 8, SCREEN_W = 320, SCREEN_H = 240 };
std::vector<uint8_t> sheet_description(screen_picture_set& sheet) {
    sheet.description(); // lays the frames out on the picture
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (size_t k = 0; k < sheet.frames.size(); k++) {
        const screen_picture_frame& f = sheet.frames[k];
        parts.push_back({(int16_t)sheet.us[k], (int16_t)sheet.vs[k], f.w, f.h, (int16_t)(sheet.palette_x - sheet.image_x),
                         (int16_t)(sheet.palette_y - sheet.image_y), 0});
        sprite_frame frame{f.id, 0, -1, {}};
        if (f.id != BACKGROUND_FRAME) {
            frame.parts.push_back({(int16_t)k, f.dx, f.dy});
        } else {
            frame.palette_row = BACKGROUND_PALETTE_ROW;
            for (int32_t y = -BACKGROUND_SCROLLS; y < SCREEN_H; y += f.h)
                for (int32_t x = -BACKGROUND_SCROLLS; x < SCREEN_W; x += f.w)
                    frame.parts.push_back({(int16_t)k, (int16_t)x, (int16_t)y});
        }
        frames.push_back(frame);
    }
    return sprite_bank_build(parts, frames);
}

// A number as a window shows it: the game's digit d is the byte d + 4.
std::string digits(const std::string& number) {
    std::string out;
    for (char c : number) out.push_back((char)(c - '0' + 4));
    return out;
}

std::array<std::array<uint8_t, 16>, RECORDS_ITEMS + 1> item_bytes;

struct shop_item {
    int32_t id;
    uint16_t buy = 10, sell = 5;
    uint8_t kind = 1, type = 0, category = 0, users = 0xFF;
    uint16_t stat7 = 0; // an armour's bonus (type 15-20, data +12)
};

void item(const shop_item& s) {
    auto& d = item_bytes[s.id];
    d = {};
    d[2] = s.category;
    d[4] = s.users;
    d[12] = (uint8_t)s.stat7;
    d[13] = (uint8_t)(s.stat7 >> 8);
    records_items[s.id - 1] = {d.data(), s.buy, s.sell, s.kind, s.type};
}

std::array<std::vector<uint16_t>, RECORDS_CATEGORIES> lists;

void owned_lists(const std::array<std::vector<uint16_t>, RECORDS_CATEGORIES>& ids) {
    lists = ids;
    for (uint32_t n = 0; n < RECORDS_CATEGORIES; n++) {
        lists[n].push_back(0);
        records_categories[n] = lists[n].data();
    }
}

struct shop_run {
    screen_picture_set sheet; // file 0x402's frames on file 0x403's picture at (640, 256)
    screen_harness h;

    // shop_texts: the shop's text file (L+113).
    explicit shop_run(int32_t shop, int32_t money = 1000,
                      const std::vector<uint8_t>& shop_texts = screen_lettered_texts('T', 60))
        : h(SHOP_MAP) {
        records_language = 0;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        gamestate_data.scene_param = shop;
        gamestate_data.return_map = FIELD_MAP;
        gamestate_data.money = money;
        for (int32_t n = 0; n < 3; n++) {
            vexling_record& v = gamestate_data.creatures[n].vexling;
            memset(&v, 0, sizeof v);
            v.name[0] = (char)(0x41 + n);
            v.stats[7] = 20;
            gamestate_data.party[n] = n;
        }
        records_item_count = RECORDS_ITEMS;
        memset(records_items, 0, sizeof records_items);
        owned_lists({});
        // Item type t has icon t + 30 of file 646.
        records_icon_count = 32;
        for (uint32_t t = 0; t < 32; t++) records_icons[t] = (uint8_t)(t + 30);
        h.serve(113, shop_texts);
        h.serve(106, screen_lettered_texts('N', 403));
        h.serve(99, screen_lettered_texts('D', 403));
        h.serve(148, screen_lettered_texts('G', 40));
        const screen_picture_frame frames[] = {
            {6, 250, 56},  {7, 250, 56},  {14, 250, 40}, {3, 250, 36},  {1, 110, 20}, {2, 70, 14},
            {5, 70, 30},   {0, 100, 20},  {21, 90, 24},  {10, 60, 20},  {11, 40, 12}, {12, 40, 12},
            {4, 60, 12},   {15, 12, 12},  {49, 10, 10},  {16, 6, 8},    {17, 6, 8},   {18, 6, 6},
            {19, 6, 6},    {20, 56, 14},
        };
        sheet.image_x = 640, sheet.image_y = 256, sheet.palette_y = 499;
        sheet.frames.assign(std::begin(frames), std::end(frames));
        h.serve(0x402, entry_file({sheet_description(sheet)}));
        h.name_frames(sheet);
        h.serve(0x403, entry_file({sheet.tim()}));
        std::vector<sprite_frame> icons;
        for (uint8_t id = 0; id <= 60; id++) icons.push_back({id, 0, -1, {{0, 0, 0}}});
        h.serve(646, entry_file({sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, icons)}));
    }
    ~shop_run() {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        records_icon_count = 0;
        memset(records_icons, 0, sizeof records_icons);
        for (auto& c : records_categories) c = nullptr;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        patches.fast_transitions_speed = 0;
    }

    item_shop_task_record* shop() const { return h.scene() ? (item_shop_task_record*)screen_place(h.scene(), 0) : nullptr; }
    task_object* screen() const { return shop() ? screen_place(&shop()->task, SHOP_PLACE_SCREEN) : nullptr; }
    item_shop_buy_record* buy() const { return (item_shop_buy_record*)screen(); }
    item_shop_sell_record* sell() const { return (item_shop_sell_record*)screen(); }
    item_list_record* list() const { return screen() ? (item_list_record*)screen_place(screen(), 0) : nullptr; }
    item_info_record* panel() const { return screen() ? (item_info_record*)screen_place(screen(), 1) : nullptr; }
    message_window* window(task_object* task, int32_t n) const { return (message_window*)screen_place(task, n); }

    // Frames until the task is running in the sub-state; whether it got there.
    bool run_to(task_object* (shop_run::*which)() const, int32_t substate, int32_t limit = 150) {
        for (int32_t n = 0; n < limit; n++) {
            task_object* t = (this->*which)();
            if (t && t->state == 1 && t->substate == substate) return true;
            h.frame();
        }
        return false;
    }
    task_object* shop_task() const { return shop() ? &shop()->task : nullptr; }
    task_object* screen_task() const { return screen(); }
    bool to_menu() { return run_to(&shop_run::shop_task, MENU); }
    bool to_screen(int32_t substate) { return run_to(&shop_run::screen_task, substate); }
    // From the menu into the buy (choice 0) or sell (1) screen's first waiting step.
    bool open(int32_t choice) {
        if (!to_menu()) return false;
        if (choice == 1) press(DOWN);
        press(CIRCLE);
        return to_screen(choice == 1 ? LISTS : BROWSING);
    }
    // Into the buy screen and its quantity step for the list's first item.
    bool to_quantity() {
        if (!open(0)) return false;
        press(CIRCLE);
        return to_screen(QUANTITY);
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    bool shown_since(size_t first, const std::string& text) const {
        for (size_t r = first; r < h.records.size(); r++)
            for (const auto& t : h.records[r].texts)
                if (t.text == text) return true;
        return false;
    }
    // The text that a window shows now.
    std::string text_of(const message_window* w) const {
        std::string found;
        for (const auto& r : h.records)
            for (const auto& t : r.texts)
                if (t.window == &w->task) found = t.text;
        return found;
    }
};

TEST(ItemShopScreen, EachShopGreetsAndListsItsStock) {
    const struct {
        int32_t shop;
        const char* greeting;
        int32_t count, first, last, logged;
    } cases[] = {
        {0, "G17", 11, 92, 275, 0},
        {18, "G20", 32, 98, 288, 0},
        {19, "G8", 15, 47, 61, 0},
        {30, "G0", 52, 1, 402, 0},
        {31, "G0", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        int32_t logged_before = log_lines_with("stitshop: shop 31 does not exist");
        shop_run run(c.shop);
        ASSERT_TRUE(run.to_menu()) << c.shop;
        EXPECT_TRUE(run.shown_since(0, c.greeting)) << c.shop;
        EXPECT_EQ(log_lines_with("stitshop: shop 31 does not exist") - logged_before, c.logged) << c.shop;
        run.press(CIRCLE);
        ASSERT_TRUE(run.to_screen(BROWSING)) << c.shop;
        for (int32_t n = 0; n < 30; n++) run.h.frame();
        ASSERT_NE(run.list(), nullptr) << c.shop;
        EXPECT_EQ(run.list()->count, c.count) << c.shop;
        if (c.count == 0) {
            run.press(DOWN);
            run.press(RIGHT);
            EXPECT_EQ(run.list()->index, 0) << "an empty list keeps its cursor";
            continue;
        }
        EXPECT_EQ(run.list()->stock[0], c.first) << c.shop;
        EXPECT_EQ(run.list()->stock[c.count - 1], c.last) << c.shop;
    }
}

TEST(ItemShopScreen, CirclePressedOnAnItemThatCannotBeBoughtSaysWhy) {
    const struct {
        int32_t money, owned;
        const char* says;
    } cases[] = {{0, 0, "T27"}, {5, 3, "T27"}, {1000, 99, "T28"}};
    for (const auto& c : cases) {
        shop_run run(4, c.money); // items 43 and 44
        item({.id = 43, .buy = 10});
        gamestate_data.bag[43] = (uint8_t)c.owned;
        ASSERT_TRUE(run.open(0));
        size_t first = run.h.records.size();
        run.press(CIRCLE);
        for (int32_t n = 0; n < 20; n++) run.h.frame();
        EXPECT_TRUE(run.shown_since(first, c.says)) << c.says;
        EXPECT_FALSE(run.shown_since(first, "T17")) << c.says << ": no quantity";
        run.press(CIRCLE);
        ASSERT_TRUE(run.to_screen(BROWSING)) << c.says;
        EXPECT_EQ(run.list()->active, 1) << c.says;
        EXPECT_EQ(gamestate_data.money, c.money) << c.says;
        EXPECT_EQ(gamestate_data.bag[43], c.owned) << c.says;
    }
}

TEST(ItemShopScreen, TheQuantityFollowsItsKeysAndItsMaximum) {
    const struct {
        int32_t money, owned;
        std::vector<uint16_t> keys;
        int32_t maximum, quantity;
    } cases[] = {
        {1000, 97, {UP, UP, UP}, 2, 2},        // an item owned 97 times: at most twice
        {120, 0, {RIGHT, RIGHT}, 12, 12},      // 5 + 10 with a maximum of 12 gives 12
        {120, 0, {RIGHT, RIGHT, LEFT}, 12, 1}, // 12 - 10 is 9 or less
        {1000, 0, {RIGHT, UP, UP, UP, UP, LEFT}, 99, 1},
        {1000, 0, {RIGHT, RIGHT, LEFT}, 99, 11},
        {1000, 0, {UP, DOWN, DOWN}, 99, 1},
    };
    for (const auto& c : cases) {
        shop_run run(4, c.money);
        item({.id = 43, .buy = 10});
        gamestate_data.bag[43] = (uint8_t)c.owned;
        ASSERT_TRUE(run.to_quantity());
        EXPECT_EQ(run.buy()->maximum, c.maximum);
        for (uint16_t key : c.keys) run.press(key);
        EXPECT_EQ(run.buy()->quantity, c.quantity) << "maximum " << c.maximum;
        EXPECT_EQ(run.panel()->quantity, c.quantity) << "the panel's price counts it";
        EXPECT_EQ(run.text_of(run.window(&run.buy()->task, 4)), digits(std::to_string(c.quantity)));
    }
}

TEST(ItemShopScreen, CrossInTheQuantityStepReturnsToTheListWithoutBuying) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 10});
    ASSERT_TRUE(run.to_quantity());
    run.press(UP);
    run.press(UP);
    ASSERT_EQ(run.buy()->quantity, 3);
    run.press(CROSS);
    ASSERT_TRUE(run.to_screen(BROWSING));
    EXPECT_EQ(run.buy()->quantity, 1);
    EXPECT_EQ(run.panel()->quantity, 1);
    EXPECT_EQ(gamestate_data.money, 1000);
    EXPECT_EQ(gamestate_data.bag[43], 0);
}

// Buys the list's first item: Circle, the quantity keys, Circle, yes.
void buy_first(shop_run& run, std::vector<uint16_t> keys) {
    ASSERT_TRUE(run.to_quantity());
    for (uint16_t key : keys) run.press(key);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(17));
    run.press(CIRCLE);
}

TEST(ItemShopScreen, APurchaseTakesTheMoneyAddsTheItemsAndShowsTheMoney) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30});
    gamestate_data.bag[43] = 4;
    buy_first(run, {UP, UP});
    ASSERT_TRUE(run.to_screen(BROWSING));
    EXPECT_EQ(gamestate_data.money, 910);
    EXPECT_EQ(gamestate_data.bag[43], 7);
    EXPECT_EQ(run.text_of(run.window(&run.shop()->task, SHOP_PLACE_MONEY)), digits("910"));
}

TEST(ItemShopScreen, AWeaponNobodyMayUseSkipsTheEquipQuestion) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 3, .category = 1, .users = 0x00});
    size_t first = run.h.records.size();
    buy_first(run, {});
    ASSERT_TRUE(run.to_screen(BROWSING));
    EXPECT_FALSE(run.shown_since(first, "T21"));
    EXPECT_EQ(gamestate_data.bag[43], 1);
}

TEST(ItemShopScreen, EquippingAPurchaseOffersTheMemberChoiceWhileCopiesAreLeft) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 3, .type = 16, .category = 4, .users = 0x07});
    buy_first(run, {UP});
    ASSERT_TRUE(run.to_screen(27));
    EXPECT_TRUE(run.shown_since(0, "T21"));
    run.press(CIRCLE); // yes
    ASSERT_TRUE(run.to_screen(MEMBER));
    EXPECT_EQ(run.buy()->member, 0);
    run.press(RIGHT);
    EXPECT_EQ(run.buy()->member, 1);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(39));
    EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], 43);
    EXPECT_EQ(gamestate_data.bag[43], 1);
    EXPECT_EQ(gamestate_data.equipped[43], 1);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(MEMBER)) << "one copy is left";
    EXPECT_EQ(run.buy()->member, 1) << "the previous member is preselected";
    run.press(RIGHT);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(39));
    EXPECT_EQ(gamestate_data.creatures[2].vexling.equipped[0], 43);
    EXPECT_EQ(gamestate_data.bag[43], 0);
    EXPECT_EQ(gamestate_data.equipped[43], 2);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(BROWSING)) << "none left: back to the list";
}

// The equip question's two frames open together over 10 frames, and its texts show as soon as
// both are open; answering no closes both together (over 5), and the screen goes back towards its
// list as soon as both are closed.
TEST(ItemShopScreen, TheEquipQuestionsFramesOpenAndCloseTogether) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 3, .type = 16, .category = 4, .users = 0x07});
    buy_first(run, {});
    ASSERT_TRUE(run.to_screen(26)) << "both frames opening";
    int32_t asked_at = 0;
    for (int32_t f = 1; f <= 40 && !asked_at; f++) {
        const screen_frame_record& r = run.h.frame();
        for (const screen_text& t : r.texts)
            if (t.text == "T21") asked_at = f;
    }
    EXPECT_EQ(asked_at, 11) << "the question, once both frames are open";
    ASSERT_TRUE(run.to_screen(27));
    run.h.frame({CROSS});
    int32_t back_at = 0;
    for (int32_t f = 1; f <= 40 && !back_at; f++) {
        run.h.frame();
        if (run.screen() && run.screen()->substate == 10) back_at = f;
    }
    EXPECT_EQ(back_at, 8) << "on to the list, once both frames are closed";
}

// At the member choice Left and Right take the nearest member that way whose creature may use
// the purchase, else the row's end: a member taken plays 0x4001B, the one already chosen too when
// the key presses past the row's end; an end whose creature may not use it is not taken and plays
// nothing. The member's marker stands under the member taken.
TEST(ItemShopScreen, TheMemberRowsKeysAndTheirSoundPastItsEnds) {
    const uint32_t MOVED = 0x4001B;
    const struct {
        const char* shows;
        uint8_t users; // bit n: creature n (party slot n) may use the purchase
        std::vector<std::pair<uint16_t, std::vector<uint32_t>>> keys; // each with the sounds it plays
        int32_t member;
    } cases[] = {
        {"Left past the first member takes it again", 0x07, {{LEFT, {MOVED}}}, 0},
        {"Right past the last member takes it again", 0x07, {{RIGHT, {MOVED}}, {RIGHT, {MOVED}}, {RIGHT, {MOVED}}}, 2},
        {"Right skips a member who may not use it", 0x05, {{RIGHT, {MOVED}}, {RIGHT, {MOVED}}}, 2},
        {"Right to a last member who may not use it", 0x03, {{RIGHT, {MOVED}}, {RIGHT, {}}}, 1},
        {"Left to a first member who may not use it", 0x06, {{LEFT, {}}}, 1},
    };
    for (const auto& c : cases) {
        shop_run run(4, 1000);
        item({.id = 43, .buy = 30, .kind = 3, .type = 16, .category = 4, .users = c.users});
        buy_first(run, {});
        ASSERT_TRUE(run.to_screen(27)) << c.shows;
        run.press(CIRCLE); // yes
        ASSERT_TRUE(run.to_screen(MEMBER)) << c.shows;
        for (const auto& [key, sounds] : c.keys) EXPECT_EQ(run.press(key), sounds) << c.shows;
        screen_harness::load_palette(run.sheet); // the shop uploads the sheet's picture alone
        run.h.frames(10);
        EXPECT_EQ(run.buy()->member, c.member) << c.shows;
        EXPECT_EQ(run.buy()->task.substate, MEMBER) << c.shows;
        // The marker (frame 15, 12 x 12, at (16 + 99 m, 156) under member m) steps its palette
        // row as it blinks: the picture of the next frame shows it in the row this frame drew it
        // in. Its colour just inside its top-left and bottom-right corners pins it to the pixel.
        const std::vector<int> rgb = run.sheet.frame_rgb(15, run.buy()->marker_frame);
        auto marker = [&](int32_t member) {
            const int32_t x = 16 + 99 * member, y = 156;
            return std::vector<screen_pixel>{{"the marker's top left", x + 1, y + 1, rgb[0], rgb[1], rgb[2]},
                                             {"the marker's bottom right", x + 10, y + 10, rgb[0], rgb[1], rgb[2]}};
        };
        run.h.frame();
        const std::string path = make_scratch_dir() + "/item_shop_member_marker_" + std::to_string(&c - cases) + ".ppm";
        ASSERT_TRUE(run.h.write_picture(path)) << c.shows;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        SCOPED_TRACE(c.shows);
        for (int32_t m = 0; m < 3; m++)
            if (m == c.member)
                screen_expect_pixels(path, marker(m));
            else
                screen_expect_no_pixels(path, marker(m));
    }
}

// No or Cross at each of the buy screen's questions takes nothing more and returns to the list,
// the question windows and the member marker gone and the description back in view.
TEST(ItemShopScreen, NoOrCrossAtTheBuyQuestionsReturnsToTheList) {
    const struct {
        const char* shows;
        std::vector<std::pair<uint16_t, int32_t>> to; // keys after the quantity, each with the sub-state it leads to
        std::vector<uint16_t> keys;
        int32_t money, owned;
    } cases[] = {
        {"cross at the price", {{CIRCLE, 17}}, {CROSS}, 1000, 0},
        {"no to equipping", {{CIRCLE, 17}, {CIRCLE, 27}}, {DOWN, CIRCLE}, 970, 1},
        {"cross at equipping", {{CIRCLE, 17}, {CIRCLE, 27}}, {CROSS}, 970, 1},
        {"cross at the member choice", {{CIRCLE, 17}, {CIRCLE, 27}, {CIRCLE, MEMBER}}, {CROSS}, 970, 1},
    };
    for (const auto& c : cases) {
        shop_run run(4, 1000);
        item({.id = 43, .buy = 30, .kind = 3, .type = 16, .category = 4, .users = 0x07});
        ASSERT_TRUE(run.to_quantity()) << c.shows;
        for (const auto& [key, substate] : c.to) {
            run.press(key);
            ASSERT_TRUE(run.to_screen(substate)) << c.shows;
        }
        for (uint16_t key : c.keys) run.press(key);
        ASSERT_TRUE(run.to_screen(BROWSING)) << c.shows;
        run.h.frames(20);
        EXPECT_EQ(gamestate_data.money, c.money) << c.shows;
        EXPECT_EQ(gamestate_data.bag[43], c.owned) << c.shows;
        EXPECT_EQ(gamestate_data.equipped[43], 0) << c.shows;
        for (int32_t n = 0; n < 3; n++) EXPECT_EQ(gamestate_data.creatures[n].vexling.equipped[0], 0) << c.shows;
        for (int32_t k = 5; k <= 7; k++) EXPECT_EQ(run.window(&run.buy()->task, k)->visible, 0) << c.shows << " window " << k;
        EXPECT_EQ(run.buy()->marker_shown, 0) << c.shows;
        message_window* about = run.window(&run.panel()->task, ITEM_INFO_PLACE_ABOUT);
        EXPECT_EQ(about->visible, 1) << c.shows;
        EXPECT_EQ(run.text_of(about), "D43") << c.shows;
        run.press(RIGHT);
        EXPECT_EQ(run.list()->index, 1) << c.shows << ": the list takes its keys again";
    }
}

TEST(ItemShopScreen, TheComparisonShowsWhoMayNotUseTheItemAndTheChanges) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 4, .type = 16, .category = 5, .users = 0x05, .stat7 = 8});
    item({.id = 44, .buy = 30, .kind = 4, .type = 16, .category = 5, .stat7 = 30});
    gamestate_data.creatures[2].vexling.equipped[1] = 44; // creature 2 loses 30 and gains 8
    vexling_record& first = gamestate_data.creatures[0].vexling;
    memset(first.name, 'N', sizeof first.name); // no terminator in the field
    first.experience = 0x414141;                 // "AAA" were its bytes read as the name's
    ASSERT_TRUE(run.open(0));
    run.press(TRIANGLE);
    ASSERT_TRUE(run.to_screen(BROWSING));
    ASSERT_EQ(run.panel()->page, 1);
    for (int32_t n = 0; n < 10; n++) run.h.frame();
    task_object* panel = &run.panel()->task;
    const struct {
        int32_t member;
        int32_t name_colour;
        bool values;
        const char* before;
        const char* after;
        int32_t after_colour;
    } cases[] = {
        {0, 0, true, "20", "28", 1},
        {1, 7, false, "", "", 0},
        {2, 0, true, "50", "28", 5},
    };
    for (const auto& c : cases) {
        int32_t base = ITEM_INFO_PLACE_MEMBERS + ITEM_INFO_MEMBER_WINDOWS * c.member;
        message_window* name = run.window(panel, base);
        EXPECT_EQ(name->visible, 1) << c.member;
        if (c.member == 0) {
            EXPECT_EQ(run.text_of(name), std::string(24, 'N')) << "the name's 24 bytes only";
        }
        EXPECT_EQ(name->palette_row, c.name_colour) << c.member;
        if (!c.values) {
            for (int32_t k = 1; k < ITEM_INFO_MEMBER_WINDOWS; k++)
                EXPECT_EQ(run.window(panel, base + k)->visible, 0) << c.member << " window " << k;
            continue;
        }
        // The first compared stat is displayed stat 1 (stat 7): before, separator, after.
        EXPECT_EQ(run.text_of(run.window(panel, base + 1)), digits(c.before)) << c.member;
        EXPECT_EQ(run.window(panel, base + 1)->palette_row, 0) << c.member;
        EXPECT_EQ(run.text_of(run.window(panel, base + 3)), digits(c.after)) << c.member;
        EXPECT_EQ(run.window(panel, base + 3)->palette_row, c.after_colour) << c.member;
    }
}

// On the comparison page the rows follow the list's cursor, and the stats other than the two
// compared ones that the item changes show their new values; Cross leaves from that page.
TEST(ItemShopScreen, TheComparisonPageFollowsTheCursorAndShowsFurtherStats) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 4, .type = 16, .category = 5, .stat7 = 8});
    item({.id = 44, .buy = 30, .kind = 4, .type = 16, .category = 5});
    // Item 44's two bonuses: stat 8 (displayed 2) + 5 and stat 12 (displayed 6) + 7.
    item_bytes[44][10] = 3;
    item_bytes[44][6] = 5;
    item_bytes[44][11] = 8;
    item_bytes[44][8] = 7;
    ASSERT_TRUE(run.open(0));
    run.press(TRIANGLE);
    ASSERT_TRUE(run.to_screen(BROWSING));
    run.h.frames(10);
    ASSERT_EQ(run.panel()->page, 1);
    task_object* panel = &run.panel()->task;
    auto further = [&](int32_t m, int32_t k) { return run.window(panel, ITEM_INFO_PLACE_MEMBERS + ITEM_INFO_MEMBER_WINDOWS * m + 7 + k); };
    for (int32_t m = 0; m < 3; m++) EXPECT_EQ(further(m, 0)->visible, 0) << "item 43 changes only a compared stat";
    run.press(RIGHT);
    run.h.frames(10);
    ASSERT_EQ(run.panel()->item, 44);
    for (int32_t m = 0; m < 3; m++) {
        EXPECT_EQ(further(m, 0)->visible, 1) << m;
        EXPECT_EQ(run.text_of(further(m, 0)), digits("5")) << m;
        EXPECT_EQ(further(m, 0)->palette_row, 1) << m << ": risen";
        EXPECT_EQ(further(m, 1)->visible, 1) << m;
        EXPECT_EQ(run.text_of(further(m, 1)), digits("7")) << m;
        EXPECT_EQ(further(m, 1)->palette_row, 1) << m;
        EXPECT_EQ(further(m, 2)->visible, 0) << m;
        EXPECT_EQ(further(m, 3)->visible, 0) << m;
        EXPECT_EQ(run.text_of(run.window(panel, ITEM_INFO_PLACE_MEMBERS + ITEM_INFO_MEMBER_WINDOWS * m + 3)), digits("20"))
            << m << ": the compared stat 7 stays";
    }
    run.press(CROSS);
    ASSERT_TRUE(run.to_menu());
    EXPECT_EQ(run.screen(), nullptr);
    run.press(CIRCLE);
    EXPECT_TRUE(run.to_screen(BROWSING)) << "the menu takes Circle";
}

TEST(ItemShopScreen, TheBuyListsPagesAndCursor) {
    shop_run run(0, 1000); // its stock cut to 9 items
    run.h.frame();
    item_shop_stock_table[0].count = 9;
    ASSERT_TRUE(run.open(0));
    item_list_record* l = run.list();
    EXPECT_EQ(l->pages, 2);
    run.press(L1);
    EXPECT_EQ(l->page, 0) << "L1 on page 0";
    run.press(R1);
    ASSERT_EQ(l->page, 1);
    EXPECT_EQ(l->index, 8);
    int32_t shown = 0;
    for (int32_t i = 0; i < ITEM_LIST_BUY_PAGE; i++) shown += run.window(&l->task, i)->visible;
    EXPECT_EQ(shown, 1) << "page 2 shows one name";
    EXPECT_EQ(run.text_of(run.window(&l->task, 0)), "N249");
    run.press(DOWN);
    EXPECT_EQ(l->index, 8) << "Down on the last row";
    run.press(LEFT);
    EXPECT_EQ(l->index, 8) << "Left at a page's first position";
    EXPECT_EQ(l->page, 1);
    run.press(L1);
    EXPECT_EQ(l->page, 0);
    EXPECT_EQ(l->index, 0);
    run.press(DOWN);
    run.press(RIGHT);
    EXPECT_EQ(l->index, 3);
    EXPECT_EQ(run.panel()->item, 167) << "the panel follows the cursor";
}

TEST(ItemShopScreen, ASellListWithoutSellableItemsSaysSo) {
    shop_run run(0, 1000);
    item({.id = 60, .sell = 0});
    owned_lists({std::vector<uint16_t>{}, {60}, {}, {}, {}});
    gamestate_data.bag[60] = 3; // owned but cannot be sold
    ASSERT_TRUE(run.open(1));
    size_t first = run.h.records.size();
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(SELL_NO_ITEMS + 2));
    bool said = false;
    for (size_t r = first; r < run.h.records.size(); r++)
        for (const auto& t : run.h.records[r].texts)
            if (t.text == "T1" && t.inserts.size() > 0 && t.inserts[0] == "T29") said = true;
    EXPECT_TRUE(said) << "entry 1 naming sell list 0";
    EXPECT_FALSE(run.list() && run.list()->task.state == 2) << "no item list opened";
    EXPECT_FALSE(run.shown_since(first, "N60"));
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(LISTS));
}

// Up and Down move the sell-list cursor within the four lists; after the message of an empty sell
// list, Circle on another ends the empty list and opens that one's items.
TEST(ItemShopScreen, AnotherSellListOpensAfterTheEmptyOnesMessage) {
    shop_run run(0, 1000);
    item({.id = 60, .sell = 0});
    item({.id = 61, .sell = 25});
    owned_lists({std::vector<uint16_t>{}, {60}, {61}, {}, {}});
    gamestate_data.bag[60] = 3;
    gamestate_data.bag[61] = 2;
    ASSERT_TRUE(run.open(1));
    run.press(UP);
    EXPECT_EQ(run.sell()->sell_list, 0) << "Up on the first list";
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(SELL_NO_ITEMS + 2));
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(LISTS));
    for (int32_t n = 0; n < 4; n++) run.press(DOWN);
    EXPECT_EQ(run.sell()->sell_list, SHOP_SELL_LISTS - 1) << "Down stops on the last list";
    for (int32_t n = 0; n < 2; n++) run.press(UP);
    ASSERT_EQ(run.sell()->sell_list, 1);
    size_t first = run.h.records.size();
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(6));
    EXPECT_TRUE(run.shown_since(first, "N61"));
    EXPECT_EQ(run.list()->count, 1);
    EXPECT_EQ(run.panel()->item, 61);
}

// Opens sell list 0 and its item list.
void open_sell_list(shop_run& run) {
    ASSERT_TRUE(run.open(1));
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(6));
}

// Circle on the current item: its quantity step.
void sell_quantity(shop_run& run) {
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(23));
}

// Sells the current item: Circle, the quantity keys, Circle, yes.
void sell_current(shop_run& run, std::vector<uint16_t> keys) {
    sell_quantity(run);
    for (uint16_t key : keys) run.press(key);
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(32));
    run.press(CIRCLE);
}

TEST(ItemShopScreen, SellingTakesTheItemsAndPaysUpToTheMoneysLimit) {
    const struct {
        int32_t money, owned;
        std::vector<uint16_t> keys;
        int32_t money_after, owned_after;
    } cases[] = {
        {1000, 5, {UP, UP}, 1075, 2},
        {9999999, 5, {UP}, 9999999, 3},
        {9999990, 5, {}, 9999999, 4},
    };
    for (const auto& c : cases) {
        shop_run run(0, c.money);
        item({.id = 60, .sell = 25});
        item({.id = 61, .sell = 0});
        owned_lists({std::vector<uint16_t>{}, {61, 60}, {}, {}, {}});
        gamestate_data.bag[60] = (uint8_t)c.owned;
        gamestate_data.bag[61] = 4;
        open_sell_list(run);
        EXPECT_EQ(run.list()->count, 1) << "the item without a sell price is left out";
        EXPECT_EQ(item_list_current(&run.list()->task), 60);
        sell_current(run, c.keys);
        ASSERT_TRUE(run.to_screen(6)) << "some copies are left: the list stays";
        EXPECT_EQ(gamestate_data.money, c.money_after);
        EXPECT_EQ(gamestate_data.bag[60], c.owned_after);
        EXPECT_EQ(gamestate_data.bag[61], 4);
    }
}

TEST(ItemShopScreen, SellingTheQuantityKeys) {
    shop_run run(0, 0);
    item({.id = 60, .sell = 1});
    owned_lists({std::vector<uint16_t>{}, {60}, {}, {}, {}});
    gamestate_data.bag[60] = 20;
    open_sell_list(run);
    sell_quantity(run);
    run.press(RIGHT);
    run.press(UP);
    EXPECT_EQ(run.sell()->quantity, 12);
    run.press(LEFT);
    EXPECT_EQ(run.sell()->quantity, 1) << "12 - 10 is 9 or less";
    run.press(RIGHT);
    run.press(RIGHT);
    run.press(RIGHT);
    EXPECT_EQ(run.sell()->quantity, 20) << "at most the owned count";
}

TEST(ItemShopScreen, SellingTheLastListedItemsReturnsToTheSellLists) {
    shop_run run(0, 0);
    item({.id = 60, .sell = 1});
    owned_lists({std::vector<uint16_t>{}, {60}, {}, {}, {}});
    gamestate_data.bag[60] = 2;
    open_sell_list(run);
    sell_current(run, {UP});
    ASSERT_TRUE(run.to_screen(LISTS));
    EXPECT_EQ(gamestate_data.bag[60], 0);
    EXPECT_EQ(gamestate_data.money, 2);
    for (int32_t n = 0; n < 5; n++) run.h.frame();
    EXPECT_EQ(run.list(), nullptr);
    EXPECT_EQ(run.panel(), nullptr);
}

TEST(ItemShopScreen, SellingAllCopiesOfOneOfSeveralClampsTheIndex) {
    shop_run run(0, 0);
    item({.id = 60, .sell = 1});
    item({.id = 62, .sell = 3});
    owned_lists({std::vector<uint16_t>{}, {60, 62}, {}, {}, {}});
    gamestate_data.bag[60] = 2;
    gamestate_data.bag[62] = 1;
    open_sell_list(run);
    run.press(RIGHT);
    ASSERT_EQ(item_list_current(&run.list()->task), 62);
    sell_current(run, {});
    ASSERT_TRUE(run.to_screen(6));
    EXPECT_EQ(run.list()->count, 1);
    EXPECT_EQ(run.list()->index, 0);
    EXPECT_EQ(item_list_current(&run.list()->task), 60);
    EXPECT_EQ(run.panel()->item, 60);
    EXPECT_EQ(gamestate_data.money, 3);
}

// Cross backs out one step at a time: out of the buy screen or the sell-list choice the shop menu
// opens again and takes Circle; out of the sell screen's later steps, to the step before, with
// nothing sold.
TEST(ItemShopScreen, CrossBacksOutOneStepAtATime) {
    enum { TO_MENU = -1 };
    // The sell screen's steps that wait for a key: the item list, the quantity, the question.
    const std::vector<std::pair<uint16_t, int32_t>> to_list = {{CIRCLE, 6}}, to_quantity = {{CIRCLE, 6}, {CIRCLE, 23}},
                                                    to_question = {{CIRCLE, 6}, {CIRCLE, 23}, {CIRCLE, 32}};
    const struct {
        const char* shows;
        int32_t choice; // the menu's: 0 buy, 1 sell
        std::vector<std::pair<uint16_t, int32_t>> to; // keys, each with the sub-state it leads to
        std::vector<uint16_t> keys;
        int32_t back_to; // the screen's sub-state, or the shop menu
    } cases[] = {
        {"the buy list", 0, {}, {CROSS}, TO_MENU},
        {"the sell-list choice", 1, {}, {CROSS}, TO_MENU},
        {"the sell list's items", 1, to_list, {CROSS}, LISTS},
        {"the sell quantity", 1, to_quantity, {UP, CROSS}, 6},
        {"the sell question", 1, to_question, {CROSS}, 6},
        {"no to the sell question", 1, to_question, {DOWN, CIRCLE}, 6},
    };
    for (const auto& c : cases) {
        shop_run run(0, 100);
        item({.id = 60, .sell = 25});
        owned_lists({std::vector<uint16_t>{}, {60}, {}, {}, {}});
        gamestate_data.bag[60] = 3;
        ASSERT_TRUE(run.open(c.choice)) << c.shows;
        for (const auto& [key, substate] : c.to) {
            run.press(key);
            ASSERT_TRUE(run.to_screen(substate)) << c.shows;
        }
        for (uint16_t key : c.keys) run.press(key);
        if (c.back_to == TO_MENU) {
            ASSERT_TRUE(run.to_menu()) << c.shows;
            EXPECT_EQ(run.screen(), nullptr) << c.shows;
            run.press(CIRCLE);
            EXPECT_TRUE(run.to_screen(c.choice == 1 ? LISTS : BROWSING)) << c.shows << ": the menu takes Circle";
        } else {
            ASSERT_TRUE(run.to_screen(c.back_to)) << c.shows;
            run.h.frames(10);
            EXPECT_EQ(run.screen()->substate, c.back_to) << c.shows;
        }
        EXPECT_EQ(gamestate_data.bag[60], 3) << c.shows;
        EXPECT_EQ(gamestate_data.money, 100) << c.shows;
    }
}

// Triangle in the buy screen's quantity step and question turns the details panel to its
// comparison page and back to the description, and the step goes on taking its keys.
TEST(ItemShopScreen, TriangleTurnsTheDetailsPageInTheQuantityStepAndTheQuestion) {
    const struct {
        const char* shows;
        int32_t step;
    } cases[] = {{"the quantity step", QUANTITY}, {"the question", 17}};
    for (const auto& c : cases) {
        shop_run run(4, 1000);
        item({.id = 43, .buy = 30, .kind = 4, .type = 16, .category = 5, .stat7 = 8});
        ASSERT_TRUE(run.to_quantity()) << c.shows;
        if (c.step != QUANTITY) run.press(CIRCLE);
        ASSERT_TRUE(run.to_screen(c.step)) << c.shows;
        run.h.frames(20);
        message_window* about = run.window(&run.panel()->task, ITEM_INFO_PLACE_ABOUT);
        ASSERT_EQ(about->visible, 1) << c.shows << ": the description";
        for (int32_t page : {1, 0}) {
            run.press(TRIANGLE);
            ASSERT_TRUE(run.to_screen(c.step)) << c.shows << ": page " << page;
            run.h.frames(20);
            EXPECT_EQ(run.panel()->page, page) << c.shows;
            EXPECT_EQ(about->visible, page == 0) << c.shows << ": the description, page " << page;
            EXPECT_EQ(run.text_of(about), "D43") << c.shows;
        }
        run.press(DOWN);
        if (c.step == QUANTITY) EXPECT_EQ(run.buy()->quantity, 1) << c.shows << ": Down stops at 1";
        else EXPECT_EQ(run.buy()->choice, 1) << c.shows << ": Down chooses no";
        run.press(UP);
        if (c.step == QUANTITY) EXPECT_EQ(run.buy()->quantity, 2) << c.shows;
        else EXPECT_EQ(run.buy()->choice, 0) << c.shows;
        EXPECT_EQ(gamestate_data.bag[43], 0) << c.shows;
    }
}

// The details panel of an equipment item opens its main frame and its tab together, over 10
// frames each: the item's texts and the tab's label show as soon as both are open, the
// description once its frame has opened after them.
TEST(ItemShopScreen, AnEquipmentItemsDetailsOpenTheirFramesTogether) {
    shop_run run(4, 1000);
    item({.id = 43, .buy = 30, .kind = 4, .type = 16, .category = 5, .stat7 = 8});
    item({.id = 44, .buy = 30, .kind = 4, .type = 16, .category = 5, .stat7 = 30});
    ASSERT_TRUE(run.to_menu());
    run.press(CIRCLE);
    // Frames from the panel's first until a window of it shows text.
    int32_t created = -1;
    auto shown_at = [&](int32_t place, int32_t limit) {
        for (int32_t f = 0; f < limit; f++) {
            const screen_frame_record& r = run.h.frame();
            if (created < 0 && run.panel()) created = (int32_t)run.h.records.size() - 1;
            if (!run.panel()) continue;
            const task_object* w = screen_place(&run.panel()->task, place);
            for (const screen_text& t : r.texts)
                if (t.window == w && !t.text.empty()) return (int32_t)run.h.records.size() - 1 - created;
        }
        return -1;
    };
    EXPECT_EQ(shown_at(ITEM_INFO_PLACE_NAME, 60), 12) << "the item's name, once the main frame and the tab are open";
    EXPECT_EQ(screen_text_at(run.h, &run.panel()->task, ITEM_INFO_PLACE_TAB), "T10") << "the tab's label with it";
    EXPECT_EQ(shown_at(ITEM_INFO_PLACE_ABOUT, 60), 23) << "the description, once its frame is open too";
}

// Under the description the details panel names the item's type by its category (shop entries
// 35 to 42 for categories 1 to 8) when the item's type is 2 to 13; other items show no type
// name, and moving to such an item takes the name away.
TEST(ItemShopScreen, TheDescriptionNamesTheItemsTypeByItsCategory) {
    const struct {
        uint8_t type, category;
        std::string name; // empty: none shown
    } cases[] = {
        {2, 1, "T35"}, {5, 4, "T38"}, {13, 8, "T42"}, {14, 4, ""}, {1, 4, ""}, {5, 0, ""},
    };
    for (const auto& c : cases) {
        shop_run run(4, 1000); // items 43 and 44
        item({.id = 43, .kind = 1, .type = c.type, .category = c.category});
        item({.id = 44, .kind = 1, .type = 0, .category = 4});
        ASSERT_TRUE(run.open(0)) << c.name;
        run.h.frames(20);
        message_window* type = run.window(&run.panel()->task, ITEM_INFO_PLACE_TYPE);
        const std::string shows = "type " + std::to_string(c.type) + ", category " + std::to_string(c.category);
        EXPECT_EQ(run.text_of(run.window(&run.panel()->task, ITEM_INFO_PLACE_ABOUT)), "D43") << shows;
        EXPECT_EQ(type->visible, c.name.empty() ? 0 : 1) << shows;
        if (!c.name.empty()) {
            EXPECT_EQ(run.text_of(type), c.name) << shows;
        }
        run.press(RIGHT);
        run.h.frames(2);
        EXPECT_EQ(run.text_of(run.window(&run.panel()->task, ITEM_INFO_PLACE_ABOUT)), "D44") << shows;
        EXPECT_EQ(type->visible, 0) << shows << ": item 44 of type 0 has no type name";
    }
}

TEST(ItemShopScreen, LeavingFadesOutAndReturnsToTheMap) {
    const struct {
        int32_t speed, step;
    } cases[] = {{0, 0xFF00 / 30}, {1, 0xFF00 / 15}, {2, 0xFF00}};
    for (const auto& c : cases) {
        shop_run run(3);
        patches.fast_transitions_speed = c.speed;
        ASSERT_TRUE(run.to_menu());
        size_t first = run.h.records.size();
        std::vector<uint32_t> sounds = run.press(CROSS);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SOUND_CANCEL), 1) << c.speed;
        ASSERT_TRUE(run.h.run_until_map(120)) << c.speed;
        std::vector<screen_fade> fades;
        for (size_t r = first; r < run.h.records.size(); r++)
            fades.insert(fades.end(), run.h.records[r].fades.begin(), run.h.records[r].fades.end());
        ASSERT_EQ(fades.size(), 1u) << c.speed;
        EXPECT_EQ(fades[0].direction, 0) << c.speed;
        EXPECT_EQ(fades[0].step, c.step) << c.speed;
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}})) << c.speed;
    }
}

TEST(ItemShopScreen, TheBuyScreenPicture) {
    shop_run run(0, 5000);
    for (int32_t id : {92, 106, 157, 167, 190, 215, 226, 236, 249, 262, 275})
        item({.id = id, .buy = (uint16_t)(id * 3), .kind = 3, .type = 16, .category = 5, .stat7 = (uint16_t)(id / 10)});
    ASSERT_TRUE(run.open(0));
    // The shop uploads the sheet's picture alone: where its palette goes is the disc's matter.
    // The synthetic palette is put where the synthetic frames name it, for a person to see them.
    tim_object tim;
    tim_object* previous = tim_module;
    tim_init(&tim);
    tim_set_palette_pos(run.sheet.palette_x, run.sheet.palette_y);
    tim_set_image_pos(run.sheet.image_x, run.sheet.image_y);
    tim_upload(cdload_module.cdload_get_entry(0x403 << 16));
    tim_make_current(previous);
    run.press(TRIANGLE);
    ASSERT_TRUE(run.to_screen(BROWSING));
    for (int32_t n = 0; n < 12; n++) run.h.frame();
    const std::string path = make_scratch_dir() + "/item_shop_buy.ppm";
    ASSERT_TRUE(run.h.write_picture(path));
    const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
    std::vector<int32_t> frames;
    for (const auto& d : r.draws) frames.push_back(d.frame);
    for (int32_t f : {6, 14, 49, 17, 20, 1, 2})
        EXPECT_NE(std::find(frames.begin(), frames.end(), f), frames.end()) << "frame " << f;
    EXPECT_EQ(std::find(frames.begin(), frames.end(), 3), frames.end()) << "the description frame is closed";
}


// The sell screen on screen, with the shop's texts in glyphs the font made to show draws: the
// quantity window's label (entry 33, glyph 12), its "times" (entry 8, glyph 13) and the quantity
// right-aligned at x 286; the question's total, price x quantity through the insert of entry 18,
// at (154, 44); and after the sale the money, right-aligned at x 279, as the game state holds it.
TEST(ItemShopScreen, TheSellScreensQuantityTotalAndMoneyOnScreen) {
    std::vector<std::string> entries = screen_filler_texts(60);
    entries[33] = code_text({12});
    entries[8] = code_text({13});
    entries[18] = code_text({2, 5, 1}); // number 1 inserted
    shop_run run(0, 1000, string_table(entries));
    screen_font_show();
    item({.id = 60, .sell = 25});
    owned_lists({std::vector<uint16_t>{}, {60}, {}, {}, {}});
    gamestate_data.bag[60] = 5;
    auto picture = [&](const std::string& name) {
        run.h.frames(2);
        const std::string path = make_scratch_dir() + "/" + name + ".ppm";
        EXPECT_TRUE(run.h.write_picture(path)) << path;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        return path;
    };
    // A glyph's pixel: it stands one pixel right of the pen and is 8 lines high.
    auto glyph = [](const char* what, int32_t x, int32_t y, int32_t code) {
        const std::vector<int> c = screen_glyph_rgb(code, 0);
        return screen_pixel{what, x + 2, y + 4, c[0], c[1], c[2]};
    };
    open_sell_list(run);
    sell_quantity(run);
    run.press(UP);
    run.press(UP);
    ASSERT_EQ(run.sell()->quantity, 3);
    // "3" (glyph 7) is 1 + 5 wide: its pen starts 6 left of the window.
    screen_expect_pixels(picture("item_shop_sell_quantity"), {glyph("the quantity's label", 185, 58, 12),
                                                              glyph("the quantity's times", 259, 84, 13),
                                                              glyph("the quantity", 286 - 6, 84, 7)});
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(32));
    // 75: glyph 11 ("7", 10 wide with its offset), then glyph 9 ("5").
    screen_expect_pixels(picture("item_shop_sell_question"),
                         {glyph("the total's first digit", 154, 44, 11), glyph("the total's second digit", 164, 44, 9)});
    run.press(CIRCLE);
    ASSERT_TRUE(run.to_screen(6));
    EXPECT_EQ(gamestate_data.money, 1075);
    EXPECT_EQ(gamestate_data.bag[60], 2);
    // 1075: glyphs 5, 4, 11, 9 of 4, 3, 10 and 8 pixels, 25 in all.
    screen_expect_pixels(picture("item_shop_sell_money"),
                         {glyph("the money's third digit", 279 - 25 + 7, 23, 11), glyph("the money's last digit", 279 - 8, 23, 9)});
}

}} // namespace
