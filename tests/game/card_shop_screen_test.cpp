// The card shop through the screen harness on synthetic files, card data, item records and a
// synthetic pack table: the keeper by map, the menu with its rows, leaving and the deck editor
// with their fades, the purchase with its question and refusals, opening card packs with the
// list going on after a pack is used up, and the card view's dealing and card information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/overlay_functions.h"
#include "game/menu_screen_names.h"
#include "game/screen_harness.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/slide.h"
#include "src/stcrdshp/card_shop_windows.h"
#include "src/stcrdshp/stcrdshp_80085678.h"
#include "src/stcrdshp/stcrdshp_80086074.h"
#include "src/stcrdshp/stcrdshp_80087BDC.h"
#include "src/stcrdshp/stcrdshp_8008300C.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "support/card_data_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { SOUND_DEAL = 0x800460BD };
// PACK_TYPE is this file's own index into records_icons and has to stay below the icon count of 16
// that shop_run sets. FIELD_MAP is the map the shop returns to by default, which also makes keeper
// 31 the default.
enum : int32_t {
    SHOP_MAP = 0x1300,
    FIELD_MAP = 0x0211,
    PACK_TYPE = 9,
    STCRDSHP_FILE = 462,
    BUY_INPUT = CARD_BUY_SUBSTATE_INPUT,
    LIST_BROWSE = CARD_LIST_SUBSTATE_BROWSE,
};

// A number as a window shows it: the game's digit d is the byte d + 4.
std::string digits(int32_t number) {
    // 2200 becomes the bytes 6, 6, 4, 4. It works for numbers without a sign, since a minus would
    // be shifted like a digit.
    std::string out;
    for (char c : std::to_string(number)) out.push_back((char)(c - '0' + 4));
    return out;
}

// Card n has kind n mod 6 + 1 and bytes 1, 2 and 5 of n mod 7, n mod 5 + 1 and n mod 9 + 1,
// picture class 0; cards 100 to 109 are of class 1 (class index 1).
std::vector<std::pair<int32_t, card_data_bytes>> card_data() {
    // Card 65 for example gets kind 6, byte 1 = 2, byte 2 = 1 and byte 5 = 3. The different
    // divisors keep the values apart, so a window that shows the wrong byte is usually noticed.
    std::vector<std::pair<int32_t, card_data_bytes>> out;
    for (int32_t n = 1; n <= 314; n++) {
        uint8_t class_index = n >= 100 && n <= 109 ? 1 : (uint8_t)CARD_CLASS_NUMBERED;
        out.push_back({n, {(uint8_t)(n % 6 + 1), (uint8_t)(n % 7), (uint8_t)(n % 5 + 1), class_index, 0,
                           (uint8_t)(n % 9 + 1)}});
    }
    return out;
}

// The place of a received card's text window.
int32_t received_text(int32_t n) { return (int32_t)CARD_LIST_PLACE_CARD + n; }

// records_categories holds a pointer into this vector, so it lives outside any function. The
// constructor of shop_run empties it and packs() fills it again.
std::vector<uint16_t> pack_list;

// One shop on the harness, built on global game state, so only one may exist at a time. A test
// that opens packs calls packs(), runs a frame so that the overlay is in, calls pack_table() and
// then to_list(). The lookups shop(), sub(), buy() and list() search anew at each call and give
// null while their task does not exist.
struct shop_run {
    screen_picture_set sheet;
    screen_picture_set icons; // the item icons, file 646
    screen_harness h;

    // By default key 50 offers card 10 first, at 2200, and the money of 10000 covers it. The
    // return map decides both the keeper and the map that leaving asks for.
    explicit shop_run(int32_t key = 50, int32_t money = 10000, int32_t return_map = FIELD_MAP) : h(SHOP_MAP) {
        records_language = 0;
        // The slot is cleared before the key, return map and money are written, so these three are
        // the only values a run starts with until the test adds its own.
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        gamestate_data.scene_param = key;
        gamestate_data.return_map = return_map;
        gamestate_data.money = money;
        records_item_count = RECORDS_ITEMS;
        memset(records_items, 0, sizeof records_items);
        records_icon_count = 16;
        records_icons[PACK_TYPE] = CARD_SHOP_PACK_CODE;
        pack_list.clear();
        // Until packs() is called the category has no list at all, which differs from the list
        // with only its ending zero that packs({}) makes.
        records_categories[CARD_SHOP_PACK_CATEGORY] = nullptr;
        // Each text file has its own letter and each text its number, so a window's content tells
        // where it came from: "N10" is text 10 of file 22, the card names, and "G31" is text 31 of
        // file 148, the greetings.
        h.serve(50, screen_lettered_texts('T', 40));
        h.serve(148, screen_lettered_texts('G', 45));
        h.serve(22, screen_lettered_texts('N', 320));
        h.serve(29, screen_lettered_texts('D', 320));
        h.serve(106, screen_lettered_texts('I', 403));
        for (int32_t k = 0; k < CARD_FILES; k++) h.serve(CARD_FILE_FIRST + k, card_file_build(k, card_data()));
        for (uint8_t id = 0; id < 80; id++) sheet.frames.push_back({id, 8, 8});
        sheet.image_x = 640, sheet.image_y = 0, sheet.palette_y = 499;
        h.serve(1598, entry_file({sheet.description()}));
        h.name_frames(sheet);
        h.serve(1602, entry_file({sheet.tim()}));
        icons.frames = {{40, 8, 8}, {CARD_SHOP_PACK_CODE, 8, 8}};
        icons.image_x = 320, icons.image_y = 0, icons.first_v = 128; // apart from the sheet's frames
        h.serve_pictures(646, icons);
    }
    // The records, icons, categories and the save slot are globals, so they are emptied for the
    // next test; the category pointer would otherwise still lead into pack_list.
    ~shop_run() {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        records_icon_count = 0;
        memset(records_icons, 0, sizeof records_icons);
        for (auto& c : records_categories) c = nullptr;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
    }

    // Owned pack items in list order, with their counts.
    void packs(const std::vector<std::pair<uint16_t, uint8_t>>& owned) {
        pack_list.clear();
        for (const auto& [id, n] : owned) {
            records_items[id - 1].type = PACK_TYPE;
            gamestate_data.bag[id] = n;
            pack_list.push_back(id);
        }
        // The zero ends the list. The pointer is taken only after this last push_back, because a
        // growing vector moves its storage and an earlier pointer would be left behind.
        pack_list.push_back(0);
        records_categories[CARD_SHOP_PACK_CATEGORY] = pack_list.data();
    }
    // The pack table, once the overlay is loaded: record r of item items[r], its list k entry e
    // the card 10 x k + e + 1 + r.
    void pack_table(const std::vector<int16_t>& items) {
        // Clearing first leaves item 0 after the last given record, which ends the table there.
        // The tests run a frame before calling this, so that the overlay is loaded by then and
        // does not replace the values.
        memset(&card_shop_packs, 0, sizeof card_shop_packs);
        for (size_t r = 0; r < items.size(); r++) {
            card_shop_packs.packs[r].item = items[r];
            // Record 1, list 3, entry 2 becomes 30 + 2 + 1 + 1 = 34. The formula is the same as in
            // the rules test, so the same draws give the same cards.
            for (int32_t k = 0; k < CARD_SHOP_PACK_CARDS; k++)
                for (int32_t e = 0; e < CARD_SHOP_PACK_LIST; e++)
                    card_shop_packs.packs[r].cards[k][e] = (int16_t)(10 * k + e + 1 + (int32_t)r);
        }
    }

    card_shop_record* shop() const { return h.scene() ? (card_shop_record*)screen_place(h.scene(), 0) : nullptr; }
    task_object* sub() const { return shop() ? screen_place(&shop()->task, CARD_SHOP_PLACE_SUBSCREEN) : nullptr; }
    // The purchase and the pack list share one place under the shop. The task's main function
    // tells which of them is there, and the cast is valid only after that comparison.
    card_shop_buy_record* buy() const {
        task_object* t = sub();
        return t && t->main_fn == card_shop_buy_task ? (card_shop_buy_record*)t : nullptr;
    }
    card_shop_list_record* list() const {
        task_object* t = sub();
        return t && t->main_fn == card_shop_list_task ? (card_shop_list_record*)t : nullptr;
    }
    card_shop_view_record* view(task_object* owner, int32_t place) const {
        return owner ? (card_shop_view_record*)screen_place(owner, place) : nullptr;
    }

    // The substate counts only while the task is in state 1. The check comes before the frame, so
    // a task that is already there costs no frame. The caller's pointer is used throughout the
    // wait, so the task must still exist during it.
    bool run_to(task_object* t, int32_t substate, int32_t limit = 200) {
        for (int32_t n = 0; n < limit; n++) {
            if (t && t->state == 1 && t->substate == substate) return true;
            h.frame();
        }
        return false;
    }
    // The shop does not exist in the first frames, so it is looked up again in each one instead of
    // being passed in as run_to expects. It serves for the start and for the return from a
    // subscreen.
    bool to_menu() {
        for (int32_t n = 0; n < 200; n++) {
            if (shop() && shop()->task.state == 1 && shop()->task.substate == CARD_SHOP_SUBSTATE_MENU) return true;
            h.frame();
        }
        return false;
    }
    // From the menu into the purchase's input.
    bool to_buy() {
        if (!to_menu()) return false;
        // CIRCLE opens the purchase only because the cursor starts on row 0; a run that begins on
        // another row cannot use this helper.
        press(CIRCLE);
        for (int32_t n = 0; n < 200; n++) {
            // The input substate alone is not enough: the cards are still being dealt and turned
            // for a while, so the view must be steady too before a test presses anything.
            if (buy() && buy()->task.substate == BUY_INPUT &&
                view(&buy()->task, CARD_BUY_PLACE_VIEW)->task.state == CARD_VIEW_STATE_STEADY)
                return true;
            h.frame();
        }
        return false;
    }
    bool to_list() {
        if (!to_menu()) return false;
        // One DOWN moves from row 0 to the packs. If no pack can be listed the shop shows its
        // message instead, the list never appears and the helper returns false after its 200
        // frames.
        press(DOWN);
        press(CIRCLE);
        for (int32_t n = 0; n < 200; n++) {
            if (list() && list()->task.substate == LIST_BROWSE) return true;
            h.frame();
        }
        return false;
    }
    // The result is the sounds that the press caused, so an empty vector is how the tests state
    // that a button did nothing.
    std::vector<uint32_t> press(uint16_t buttons, uint16_t held = 0) { return h.press(buttons, held); }
    // The text a window shows now; "-" while it is hidden.
    std::string shown(task_object* owner, int32_t n) const {
        // Only the window's first text is read; a test that needs the second, such as the price in
        // the question, takes it from texts[1]. A place without a window also gives "-", while a
        // visible window without text gives an empty string.
        auto* w = (message_window*)screen_place(owner, n);
        if (!w || !w->visible) return "-";
        const message_text& t = w->texts[0];
        return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
    }
};

TEST(CardShopOverlay, EveryShopAddressResolvesWhileStcrdshpIsCurrent) {
    game_power_on();
    overlay_snapshot();
    overlay_load(1, STCRDSHP_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    // Each pair ties an address in the overlay to the function that must answer for it once
    // STCRDSHP is loaded, which is why the load comes before the comparison.
    const overlay_function functions[] = {
        {0x8008300C, fn(card_shop_list_text)},    {0x800832C8, fn(card_shop_list_page)},
        {0x800835B8, fn(card_shop_list_info)},    {0x80083780, fn(card_shop_card_info)},
        {0x80083BA8, fn(card_shop_list_draw)},    {0x800843C0, fn(card_shop_list_fill)},
        {0x800844B8, fn(card_shop_list_step)},    {0x800852CC, fn(card_shop_list_task)},
        {0x8008536C, fn(card_shop_list_new)},     {0x800853B4, fn(fade_start)},
        {0x8008543C, fn(fade_draw)},              {0x80085580, fn(fade_task)},
        {0x80085634, fn(stcrdshp_fade_new)},      {0x80085678, fn(card_shop_view_upload)},
        {0x80085730, fn(card_shop_view_show)},    {0x80085788, fn(card_shop_view_hide)},
        {0x800857B0, fn(card_shop_view_draw_cards)}, {0x80085BAC, fn(card_shop_view_draw_backs)},
        {0x80085CD8, fn(stcrdshp_80085CD8)},      {0x80085DA0, fn(card_shop_view_task)},
        {0x80085FDC, fn(card_shop_view_new)},     {0x80086074, fn(card_shop_buy_text)},
        {0x8008627C, fn(card_shop_buy_info)},     {0x8008674C, fn(card_shop_buy_draw)},
        {0x80086DC4, fn(stcrdshp_80086DC4)},      {0x80087A2C, fn(card_shop_buy_task)},
        {0x80087B84, fn(card_shop_buy_new)},      {0x80087BDC, fn(stcrdshp_scene)},
        {0x80087CD4, fn(stcrdshp_entry)},         {0x80087D00, fn(card_shop_text)},
        {0x80087E8C, fn(stcrdshp_80087E8C)},     {0x80087FAC, fn(stcrdshp_80087FAC)},
        {0x800880C4, fn(card_shop_draw)},         {0x8008838C, fn(card_shop_step)},
        {0x80088AFC, fn(card_shop_show_money)},   {0x80088B50, fn(card_shop_task)},
        {0x80088CA0, fn(card_shop_new)},          {0x80088E24, fn(card_shop_load)},
        {0x80088EF4, fn(card_shop_files_pending)}, {0x80088FB4, fn(window_anim_start)},
        {0x80089048, fn(window_anim_step)},       {0x800890B4, fn(slide_start)},
        {0x800890F4, fn(slide_step)},             {0x80089160, fn(card_shop_stock)},
        {0x8008923C, fn(card_shop_price)},
    };
    expect_overlay_functions("STCRDSHP", functions);
    game_power_on();
}

TEST(CardShopScreen, TheKeeperGreetsByTheMapTheShopWasOpenedFrom) {
    const struct {
        int32_t map;
        const char* greeting;
    } cases[] = {{0x211, "G31"}, {0x280, "G32"}, {0x22F, "G33"}, {0x29D, "G34"}, {0x23E, "G35"}, {0x2AB, "G36"},
                 {0x25E, "G37"}, {0x2C7, "G38"}, {0x26F, "G39"}, {0x2D6, "G40"}, {0x210, "G31"}};
    // Each map needs its own run, since the greeting is chosen while the shop opens. The number in
    // the text is the keeper's number, and map 0x210, which has none, gets 31.
    for (const auto& c : cases) {
        shop_run run(50, 1234, c.map);
        ASSERT_TRUE(run.to_menu()) << std::hex << c.map;
        task_object* shop = &run.shop()->task;
        EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_GREETING), c.greeting) << std::hex << c.map;
        EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_MONEY_LABEL), "T3");
        EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_MONEY), digits(1234));
        EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_ROWS), "T5");
        EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_ROWS + 2), "T7");
        EXPECT_EQ(run.shop()->row, 0);
    }
}

// The fades started in every frame so far, with the frame each started in.
std::vector<std::pair<size_t, screen_fade>> fades_of(const std::vector<screen_frame_record>& records) {
    // The frame is the index in the harness's records, the same count that first_map_frame uses,
    // so the two can be subtracted to get the frames between a fade and the map request.
    std::vector<std::pair<size_t, screen_fade>> out;
    for (size_t r = 0; r < records.size(); r++)
        for (const screen_fade& f : records[r].fades) out.push_back({r, f});
    return out;
}

// The frame of the first map request, or the count of frames.
size_t first_map_frame(const std::vector<screen_frame_record>& records) {
    for (size_t r = 0; r < records.size(); r++)
        if (!records[r].maps.empty()) return r;
    // Without a request this is the count of frames, which would make any distance look long
    // enough. The tests that use it therefore also compare the list of requests itself.
    return records.size();
}

TEST(CardShopScreen, LeavingFadesOutOverThirtyFramesAndReturnsToTheFieldMap) {
    shop_run run(57);
    ASSERT_TRUE(run.to_menu());
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    // The windows' animations as the shop left them in the frame before it asked for the map.
    int32_t menu = -1, top = -1;
    // The values are read before each frame, because the shop may be gone in the frame that asks
    // for the map. They start at -1, so a loop that never ran cannot pass for closed windows at 0.
    for (int32_t n = 0; n < 100 && screen_maps(run.h.records).empty(); n++) {
        menu = run.shop()->anims[CARD_SHOP_ANIM_MENU].value;
        top = run.shop()->anims[CARD_SHOP_ANIM_TOP].value;
        run.h.frame();
    }
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}}));
    EXPECT_EQ(menu, 0) << "the menu window has closed";
    EXPECT_EQ(top, 0) << "the top window has closed";
    const auto fades = fades_of(run.h.records);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].second.direction, 0);
    EXPECT_EQ(fades[0].second.step, FADE_LEVEL_FULL / 30);
    // A step of a thirtieth of the full level needs 30 frames to cover it, and the map may not be
    // asked for any sooner.
    EXPECT_GE(first_map_frame(run.h.records) - fades[0].first, 30u);
}

TEST(CardShopScreen, BackFromTheDeckEditorTheCursorIsOnItsRowAndItFadesWithoutClosing) {
    shop_run run(61);
    // The previous map is what puts the cursor on the third row at the start, at y = 53 + 28 = 81;
    // a first visit begins on row 0.
    gamestate_data.previous_map = CARD_SHOP_DECK_EDITOR_MAP;
    ASSERT_TRUE(run.to_menu());
    EXPECT_EQ(run.shop()->row, CARD_SHOP_ROW_DECK_EDITOR);
    auto* cursor = (message_cursor*)screen_place(&run.shop()->task, CARD_SHOP_PLACE_CURSOR);
    EXPECT_EQ(cursor->y, 53 + 14 * 2);
    run.press(CIRCLE);
    int32_t menu = -1, top = -1;
    for (int32_t n = 0; n < 60 && screen_maps(run.h.records).empty(); n++) {
        // Here the same reading must find both windows still open at the request: going to the
        // deck editor does not wait for them to close as leaving does.
        menu = run.shop()->anims[CARD_SHOP_ANIM_MENU].value;
        top = run.shop()->anims[CARD_SHOP_ANIM_TOP].value;
        run.h.frame();
    }
    const auto fades = fades_of(run.h.records);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].second.step, FADE_LEVEL_FULL / 10);
    EXPECT_GE(first_map_frame(run.h.records) - fades[0].first, 10u);
    EXPECT_EQ(menu, WINDOW_ANIM_OPEN) << "the windows stay open";
    EXPECT_EQ(top, WINDOW_ANIM_OPEN);
    // The request carries the shop's key, 61, where leaving for the field passes 0.
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{CARD_SHOP_DECK_EDITOR_MAP, 61}}));
}

TEST(CardShopScreen, TheMenuCursorMovesBetweenTheRowsAndStopsAtTheirEnds) {
    shop_run run;
    ASSERT_TRUE(run.to_menu());
    auto* cursor = (message_cursor*)screen_place(&run.shop()->task, CARD_SHOP_PLACE_CURSOR);
    // The first UP and the third DOWN press against an end: the row stays, there is no sound and
    // no wrap to the other side. The rows lie 14 apart, at y = 53, 67 and 81.
    const struct {
        uint16_t button;
        int32_t row;
        bool moves;
    } steps[] = {{UP, 0, false}, {DOWN, 1, true}, {DOWN, 2, true}, {DOWN, 2, false}, {UP, 1, true}, {UP, 0, true}};
    for (const auto& s : steps) {
        EXPECT_EQ(run.press(s.button), s.moves ? std::vector<uint32_t>{SOUND_CURSOR} : std::vector<uint32_t>{})
            << "to row " << s.row;
        EXPECT_EQ(run.shop()->row, s.row);
        EXPECT_EQ(cursor->y, 53 + 14 * s.row) << "to row " << s.row;
    }
}

TEST(CardShopScreen, OpeningPacksWithoutAPackShowsTheMessageAndTheMenuStays) {
    shop_run run;
    run.packs({});
    // The records are zeroed, so item 5 has type 0, whose icon is not the pack code, and it is not
    // in the pack category either.
    gamestate_data.bag[5] = 3; // an item of no pack code is no pack
    run.h.frame();
    // The table is present here, so the message can only come from the empty pack list; the next
    // test turns this round.
    run.pack_table({91});
    ASSERT_TRUE(run.to_menu());
    run.press(DOWN);
    run.press(CIRCLE);
    task_object* shop = &run.shop()->task;
    // Substate 22 is the one in which the shop waits with the message window open until a button
    // closes it.
    ASSERT_TRUE(run.run_to(shop, 22));
    EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_MESSAGE), "T21");
    EXPECT_EQ(run.sub(), nullptr);
    EXPECT_EQ(run.shop()->anims[CARD_SHOP_ANIM_MENU].value, WINDOW_ANIM_OPEN) << "the menu is not closed";
    EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_ROWS + 1), "T6");
    // One press gives two sounds in the same step: the confirmation and the closing of the message
    // window.
    EXPECT_EQ(run.press(CIRCLE), (std::vector<uint32_t>{SOUND_LIST_CONFIRM, WINDOW_ANIM_CLOSE_SOUND}));
    ASSERT_TRUE(run.run_to(shop, CARD_SHOP_SUBSTATE_MENU));
    EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_MESSAGE), "-");
    EXPECT_EQ(run.shop()->row, CARD_SHOP_ROW_PACKS);
    EXPECT_TRUE(screen_maps(run.h.records).empty());
}

TEST(CardShopScreen, WithoutThePackTableAnOwnedPackIsNotOpenedAndStaysOwned) {
    // pack_table() is deliberately not called. The owned pack then leads to the same text, T21, as
    // having none, and both copies stay in the bag.
    shop_run run;
    run.packs({{91, 2}});
    ASSERT_TRUE(run.to_menu());
    run.press(DOWN);
    run.press(CIRCLE);
    task_object* shop = &run.shop()->task;
    ASSERT_TRUE(run.run_to(shop, 22));
    EXPECT_EQ(run.shown(shop, CARD_SHOP_PLACE_MESSAGE), "T21");
    EXPECT_EQ(run.sub(), nullptr);
    EXPECT_EQ(gamestate_data.bag[91], 2);
}

TEST(CardShopView, TheFirstNumberThatIsNoCardStopsThePictureUpload) {
    shop_run run;
    ASSERT_TRUE(run.to_menu()); // the card picture files are in
    // Slot i: the picture at (320, 256 + 32 i), 16 units wide.
    auto slot_written = [](int32_t i) {
        // A slot counts as written as soon as one of its 16 x 32 units is not zero, so this tells
        // that something arrived but not that the picture is right.
        for (int32_t y = 256 + 32 * i; y < 288 + 32 * i; y++)
            for (int32_t x = 320; x < 336; x++)
                if (gpu_vram[y * GPU_VRAM_WIDTH + x] != 0) return true;
        return false;
    };
    for (int32_t y = 256; y < 256 + 32 * CARD_VIEW_CARDS; y++)
        memset(&gpu_vram[y * GPU_VRAM_WIDTH + 320], 0, 16 * sizeof(uint16_t));
    card_shop_view_record view{};
    // The zero stands second and valid numbers follow it. Slots 2 to 5 staying empty shows that
    // the upload ends at the zero instead of passing over it.
    const int16_t cards[CARD_VIEW_CARDS] = {5, 0, 7, 8, 9, 10};
    memcpy(view.cards, cards, sizeof cards);
    card_shop_view_upload(&view);
    EXPECT_TRUE(slot_written(0));
    for (int32_t i = 1; i < CARD_VIEW_CARDS; i++) EXPECT_FALSE(slot_written(i)) << "slot " << i;

    // The slot of card 5 still holds its first picture; the other five were empty until now, so
    // they prove the second upload.
    view.cards[1] = 6; // all six cards: every slot is written
    card_shop_view_upload(&view);
    for (int32_t i = 0; i < CARD_VIEW_CARDS; i++) EXPECT_TRUE(slot_written(i)) << "slot " << i;
}

TEST(CardShopPurchase, BuyingACardTakesItsPriceAndAddsACopyWithItsMark) {
    // The money is exactly the price of card 10, the smallest amount that buys it, so the sale
    // ends at 0.
    shop_run run(50, 2200);
    ASSERT_TRUE(run.to_buy());
    task_object* buy = &run.buy()->task;
    EXPECT_EQ(run.shown(buy, CARD_TEXT_NAME), "N10");
    EXPECT_EQ(run.shown(buy, CARD_BUY_PLACE_PRICE), digits(2200));
    EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_LIST_CONFIRM});
    ASSERT_TRUE(run.run_to(buy, CARD_BUY_SUBSTATE_ANSWER));
    EXPECT_EQ(run.shown(buy, CARD_BUY_PLACE_QUESTION), "T12");
    // The question window holds two texts, the question and the price, and shown() gives only the
    // first.
    const message_text& price = ((message_window*)screen_place(buy, CARD_BUY_PLACE_QUESTION))->texts[1];
    ASSERT_NE(price.data, nullptr);
    EXPECT_EQ(std::string((const char*)price.data, (size_t)price.length), digits(2200)) << "the price after it";
    // The question opens on yes, so CIRCLE alone buys. Declining takes a DOWN first, as the
    // refusals below do it.
    run.press(CIRCLE);
    EXPECT_EQ(gamestate_data.money, 0);
    EXPECT_EQ(gamestate_data.cards[10], 1);
    EXPECT_EQ(gamestate_data.card_marks[10], 1);
    // The money window belongs to the shop and not to the purchase, so it is looked up under the
    // shop's task. It has to show the new amount right after the sale.
    EXPECT_EQ(run.shown(&run.shop()->task, CARD_SHOP_PLACE_MONEY), digits(0));
    ASSERT_TRUE(run.run_to(buy, BUY_INPUT));
    EXPECT_EQ(run.shown(buy, CARD_TEXT_OWNED), digits(1));
}

TEST(CardShopPurchase, ThePriceChargedIsTheOneOfThePriceSlot) {
    shop_run run(50, 5000);
    ASSERT_TRUE(run.to_buy());
    // The overlay's second table of routines gives the price: a routine put in its slot prices
    // the sale, the question and the charge alike.
    stcrdshp_stock_funcs.card_shop_price = [](int32_t card) { return card == 10 ? 1500 : 9999; };
    task_object* buy = &run.buy()->task;
    run.press(CIRCLE);
    ASSERT_TRUE(run.run_to(buy, CARD_BUY_SUBSTATE_ANSWER));
    const message_text& price = ((message_window*)screen_place(buy, CARD_BUY_PLACE_QUESTION))->texts[1];
    ASSERT_NE(price.data, nullptr);
    EXPECT_EQ(std::string((const char*)price.data, (size_t)price.length), digits(1500));
    run.press(CIRCLE);
    // The slot is global, so the real routine goes back in before the checks. The sale is over by
    // then and has taken 5000 - 1500 = 3500 left.
    stcrdshp_stock_funcs.card_shop_price = card_shop_price;
    EXPECT_EQ(gamestate_data.money, 3500);
    EXPECT_EQ(gamestate_data.cards[10], 1);
}

TEST(CardShopPurchase, RefusalsAndAnswersThatBuyNothing) {
    // An empty answer marks a case that must end in a notice instead of the question. The two ways
    // to decline, choosing no and cancelling, have to leave the same state behind.
    const struct {
        const char* what;
        int32_t money;
        int8_t owned;
        std::vector<uint16_t> answer; // after the question; empty for a notice
        const char* notice;
        int32_t money_after;
        int8_t owned_after;
    } cases[] = {
        {"money one below the price", 2199, 0, {}, "T19", 2199, 0},
        {"nine owned", 9000, 9, {}, "T20", 9000, 9},
        {"a damaged count of 12", 9000, 12, {}, "T20", 9000, 12},
        {"the ninth copy", 2200, 8, {CIRCLE}, "", 0, 9},
        {"no", 5000, 0, {DOWN, CIRCLE}, "", 5000, 0},
        {"cancel at the question", 5000, 0, {CROSS}, "", 5000, 0},
    };
    for (const auto& c : cases) {
        shop_run run(50, c.money);
        gamestate_data.cards[10] = c.owned;
        ASSERT_TRUE(run.to_buy()) << c.what;
        task_object* buy = &run.buy()->task;
        run.press(CIRCLE);
        if (c.answer.empty()) {
            ASSERT_TRUE(run.run_to(buy, CARD_BUY_SUBSTATE_NOTICE)) << c.what;
            EXPECT_EQ(run.shown(buy, CARD_BUY_PLACE_QUESTION), c.notice) << c.what;
            // CROSS closes the notice, and the purchase goes back to its input instead of ending.
            run.press(CROSS);
        } else {
            ASSERT_TRUE(run.run_to(buy, CARD_BUY_SUBSTATE_ANSWER)) << c.what;
            for (uint16_t b : c.answer) run.press(b);
        }
        ASSERT_TRUE(run.run_to(buy, BUY_INPUT)) << c.what;
        EXPECT_EQ(gamestate_data.money, c.money_after) << c.what;
        EXPECT_EQ(gamestate_data.cards[10], c.owned_after) << c.what;
        // The mark is set only when a copy was added, so it follows from the two counts: 8 to 9
        // gives 1, while 12 staying 12 gives 0.
        EXPECT_EQ(gamestate_data.card_marks[10], c.owned_after != c.owned ? 1 : 0) << c.what;
    }
}

TEST(CardShopPurchase, MovingAlongTheSixCardsAndPagingThatDoesNothing) {
    // Key 54 offers 201, 116, 153, 284, 27 and 30, so the name after each step tells the position
    // apart from its neighbours.
    shop_run run(54);
    ASSERT_TRUE(run.to_buy());
    task_object* buy = &run.buy()->task;
    EXPECT_EQ(run.buy()->pages, 1);
    EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{}) << "the first card stays";
    const struct {
        int32_t position;
        const char* name;
    } cards[] = {{1, "N116"}, {2, "N153"}, {3, "N284"}, {4, "N27"}, {5, "N30"}};
    for (const auto& c : cards) {
        EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_LIST_MOVE});
        EXPECT_EQ(run.buy()->position, c.position);
        EXPECT_EQ(run.shown(buy, CARD_TEXT_NAME), c.name);
    }
    EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{}) << "the sixth card stays";
    // Six cards make a single page, so L1 and R1 have nowhere to go: no sound, the same page and
    // still the input substate.
    EXPECT_EQ(run.press(L1), std::vector<uint32_t>{});
    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{});
    EXPECT_EQ(run.buy()->page, 0);
    EXPECT_EQ(buy->substate, BUY_INPUT);
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    // After CROSS the purchase has to close before the menu is back, and sub() must then find
    // nothing in the shared place.
    ASSERT_TRUE(run.to_menu()) << "the purchase ends and the menu opens again";
    EXPECT_EQ(run.sub(), nullptr);
}

TEST(CardShopPurchase, TheCardsInformationByItsClass) {
    // Key 67's cards 65, 106, 150, 194, 277, 235: 106 is of class 1; key 71's 156, 75, 202,
    // 109 (class 1), 153, 285; key 61 has 209, 72, 201, 116, 204, 249.
    const struct {
        // Class 0 cards show their values and no description; class 1 cards show the description
        // and none of bytes 1, 2 and 5. The flags state which windows must be hidden, so a window
        // left over from another layout fails as well.
        int32_t key, position, card;
        bool values; // class 0 with bytes 1 and 2
        bool byte5;  // class 0
    } cases[] = {{67, 0, 65, true, true}, {67, 1, 106, false, false}, {71, 3, 109, false, false}, {61, 5, 249, true, true}};
    for (const auto& c : cases) {
        shop_run run(c.key);
        gamestate_data.cards[c.card] = 4;
        ASSERT_TRUE(run.to_buy());
        task_object* buy = &run.buy()->task;
        // The cursor walks to the card from the first one, so the windows are also seen to change
        // when a class 1 card follows a class 0 card, as 106 follows 65.
        for (int32_t n = 0; n < c.position; n++) run.press(RIGHT);
        EXPECT_EQ(run.shown(buy, CARD_TEXT_NAME), "N" + std::to_string(c.card));
        EXPECT_EQ(run.shown(buy, CARD_TEXT_LABEL_OWNED), "T8");
        EXPECT_EQ(run.shown(buy, CARD_TEXT_OWNED), digits(4));
        EXPECT_EQ(run.shown(buy, CARD_TEXT_LABEL_5), c.byte5 ? "T8" : "-") << c.card;
        // Card 249 for example must show 249 mod 9 + 1 = 7 here, and below 249 mod 7 = 4 and 249
        // mod 5 + 1 = 5, the values that card_data() gave it.
        EXPECT_EQ(run.shown(buy, CARD_TEXT_BYTE_5), c.byte5 ? digits(c.card % 9 + 1) : "-") << c.card;
        EXPECT_EQ(run.shown(buy, CARD_TEXT_DESCRIPTION), c.values ? "-" : "D" + std::to_string(c.card)) << c.card;
        EXPECT_EQ(run.shown(buy, CARD_TEXT_LABEL_1), c.values ? "T17" : "-") << c.card;
        EXPECT_EQ(run.shown(buy, CARD_TEXT_BYTE_1), c.values ? digits(c.card % 7) : "-") << c.card;
        EXPECT_EQ(run.shown(buy, CARD_TEXT_LABEL_2), c.values ? "T18" : "-") << c.card;
        EXPECT_EQ(run.shown(buy, CARD_TEXT_BYTE_2), c.values ? digits(c.card % 5 + 1) : "-") << c.card;
        EXPECT_EQ(run.shown(buy, CARD_BUY_PLACE_CURRENCY), "T3");
    }
}

TEST(CardShopView, SixCardsAreDealtThenTurnedAtTheClocksPace) {
    shop_run run(50);
    ASSERT_TRUE(run.to_menu());
    // The press is made by hand because to_buy() would wait until the view is steady and the deal
    // would be over. Its own sound is not counted, as the loop starts after it.
    run.press(CIRCLE);
    std::vector<int32_t> deal_frames;
    int32_t turned = -1, steady = -1;
    for (int32_t n = 0; n < 120 && steady < 0; n++) {
        const screen_frame_record& r = run.h.frame();
        for (uint32_t s : r.sounds) {
            if (s == SOUND_DEAL) deal_frames.push_back(n);
            // Only the first confirm sound in the loop is kept: it marks the frame in which the
            // cards begin to turn.
            if (s == SOUND_LIST_CONFIRM && turned < 0) turned = n;
        }
        card_shop_view_record* v = run.buy() ? run.view(&run.buy()->task, CARD_BUY_PLACE_VIEW) : nullptr;
        if (v && v->task.state == CARD_VIEW_STATE_STEADY) steady = n;
    }
    ASSERT_EQ(deal_frames.size(), 6u);
    // A card every time the clock (a tick a frame) has advanced by more than 1: the wait ends on
    // the second tick after a deal and the next card is dealt in the frame after.
    for (size_t i = 1; i < deal_frames.size(); i++) EXPECT_EQ(deal_frames[i] - deal_frames[i - 1], 3) << i;
    EXPECT_EQ(turned, deal_frames.back() + 1) << "the pictures come the frame after the sixth";
    // The backs' palette steps every second tick: 11 steps to steady.
    EXPECT_EQ(steady, turned + 2 * 11);
}

TEST(CardShopPacks, OpeningTheOnlyPackAddsSixCardsAndTheMenuReturns) {
    shop_run run;
    run.packs({{91, 1}});
    // Card 2 is the one the first draw will give, so the pack meets a card that already has its
    // nine copies.
    gamestate_data.cards[2] = 9;
    run.h.frame();
    run.pack_table({91, 361});
    ASSERT_TRUE(run.to_list());
    task_object* list = &run.list()->task;
    EXPECT_EQ(run.list()->count, 1);
    EXPECT_EQ(run.shown(list, CARD_LIST_PLACE_NAMES), "I91");
    EXPECT_EQ(run.shown(list, CARD_LIST_PLACE_COUNT), digits(1));
    run.h.random_stubbed = true;
    // The draws stand for the entries 1, 3, 5, 3, 15 and 15 modulo 16. List 1 with entry 3 gives
    // 10 + 3 + 1 = 14, and list 5 with entry 15 gives 50 + 15 + 1 = 66.
    run.h.random_draws = {1, 16 + 3, 32 + 5, 3, 15, 4095};
    run.press(CIRCLE);
    ASSERT_TRUE(run.run_to(list, CARD_LIST_SUBSTATE_RECEIVED));
    // Record 0's list k entry e is 10k + e + 1.
    const std::vector<int16_t> received = {2, 14, 26, 34, 56, 66};
    EXPECT_EQ(std::vector<int16_t>(run.list()->received, run.list()->received + 6), received);
    EXPECT_EQ(gamestate_data.cards[2], 9) << "nine copies stay nine";
    for (int16_t card : {14, 26, 34, 56, 66}) EXPECT_EQ(gamestate_data.cards[card], 1) << card;
    EXPECT_EQ(gamestate_data.bag[91], 0);
    // The received cards use the same text windows as the purchase, placed further on under the
    // list's task; received_text() adds that offset to the shared constants.
    EXPECT_EQ(run.shown(list, received_text(CARD_TEXT_NAME)), "N2") << "the card at nine is still shown";
    EXPECT_EQ(run.shown(list, received_text(CARD_TEXT_OWNED)), digits(9));
    EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_LIST_MOVE});
    EXPECT_EQ(run.shown(list, received_text(CARD_TEXT_NAME)), "N14");
    EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{SOUND_LIST_MOVE});
    EXPECT_EQ(run.shown(list, received_text(CARD_TEXT_NAME)), "N2");
    EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{}) << "the first card";
    EXPECT_EQ(run.shown(list, received_text(CARD_TEXT_NAME)), "N2");
    // The pack was used up when it was opened, not when the cards are put away. With nothing left
    // to list, CROSS leads past the list and back to the menu.
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.to_menu()) << "the only pack is used up: the list ends";
    EXPECT_EQ(run.sub(), nullptr);
}

TEST(CardShopPacks, CancellingTheListOpensNoPackAndTheMenuReturns) {
    shop_run run;
    run.packs({{91, 2}});
    run.h.frame();
    run.pack_table({91});
    ASSERT_TRUE(run.to_list());
    task_object* list = &run.list()->task;
    EXPECT_EQ(run.shown(list, CARD_LIST_PLACE_NAMES), "I91");
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.to_menu()) << "the list closes";
    EXPECT_EQ(run.sub(), nullptr);
    // The cursor is still on the packs row, so a subscreen's end does not send it back to row 0.
    EXPECT_EQ(run.shop()->row, CARD_SHOP_ROW_PACKS);
    EXPECT_EQ(gamestate_data.bag[91], 2) << "no pack is used up";
    // All 314 cards are looked at, since a pack opened by mistake could have given any of them;
    // the assertion stops at the first that was added.
    for (int32_t card = 1; card <= 314; card++) ASSERT_EQ(gamestate_data.cards[card], 0) << card;
    EXPECT_TRUE(screen_maps(run.h.records).empty());
}

TEST(CardShopPacks, TheSameCardTwiceAndAPackWithoutARecord) {
    shop_run run;
    run.packs({{370, 2}});
    run.h.frame();
    run.pack_table({91, 361});
    // The first two lists of the fallback record hold only card 120, so the draws 0 and 7 both
    // give it. Both copies count, because 120 is far from nine.
    for (int32_t k = 0; k < 2; k++)
        for (int16_t& card : card_shop_packs.packs[0].cards[k]) card = 120;
    ASSERT_TRUE(run.to_list());
    run.h.random_stubbed = true;
    run.h.random_draws = {0, 7, 0, 0, 0, 0};
    run.press(CIRCLE);
    ASSERT_TRUE(run.run_to(&run.list()->task, CARD_LIST_SUBSTATE_RECEIVED));
    EXPECT_EQ(std::vector<int16_t>(run.list()->received, run.list()->received + 6),
              (std::vector<int16_t>{120, 120, 21, 31, 41, 51}))
        << "item 370 has no record: the first one's lists";
    EXPECT_EQ(gamestate_data.cards[120], 2);
    // The copy is taken from item 370, the pack that was chosen, and not from item 91, whose
    // record supplied the cards.
    EXPECT_EQ(gamestate_data.bag[370], 1);
    run.press(CROSS);
    // With a copy left the same list task goes on, so its pointer is looked up once more and found
    // in the browse substate.
    ASSERT_TRUE(run.run_to(&run.list()->task, LIST_BROWSE)) << "one copy left: the list opens again";
    EXPECT_EQ(run.list()->count, 1);
    EXPECT_EQ(run.shown(&run.list()->task, CARD_LIST_PLACE_COUNT), digits(1));
}

TEST(CardShopPacks, AUsedUpPackLeavesTheListAndTheCursorGoesBack) {
    // The page holds eight packs. Nine packs with the last one opened leave eight: position 8 no
    // longer exists, so the cursor goes to 7 and with it to page 0. Eleven packs leave ten, and
    // position 9 is still on page 1.
    const struct {
        const char* what;
        int32_t position; // of the pack opened, its last copy
        int32_t count, position_after, page_after;
    } cases[] = {
        {"the next pack moves up to the position", 3, 9, 3, 0},
        {"the first of a page and the last of the list: the page before", 8, 8, 7, 0},
        {"the last of the list goes back by one", 10, 10, 9, 1},
    };
    for (const auto& c : cases) {
        shop_run run;
        std::vector<std::pair<uint16_t, uint8_t>> owned;
        // One more pack than the expected count is owned. Only the pack to be opened has a single
        // copy, so it is the only one that can leave the list.
        for (int32_t i = 0; i < c.count + 1; i++) owned.push_back({(uint16_t)(361 + i), (uint8_t)(i == c.position ? 1 : 2)});
        run.packs(owned);
        run.h.frame();
        run.pack_table({91});
        ASSERT_TRUE(run.to_list()) << c.what;
        card_shop_list_record* l = run.list();
        // Position and page are set directly instead of by presses. They must agree, the page
        // being the position divided by 8, as the list itself keeps them.
        l->position = c.position;
        l->page = c.position / 8;
        run.press(CIRCLE);
        ASSERT_TRUE(run.run_to(&l->task, CARD_LIST_SUBSTATE_RECEIVED)) << c.what;
        run.press(CROSS);
        ASSERT_TRUE(run.run_to(&l->task, LIST_BROWSE)) << c.what;
        EXPECT_EQ(l->count, c.count) << c.what;
        EXPECT_EQ(l->position, c.position_after) << c.what;
        EXPECT_EQ(l->page, c.page_after) << c.what;
    }
}

TEST(CardShopPacks, EachListedPackAndTheChosenOneShowTheirIcon) {
    shop_run run;
    run.packs({{361, 1}, {362, 2}, {363, 1}});
    run.h.frame();
    run.pack_table({91});
    ASSERT_TRUE(run.to_list());
    const screen_frame_record& r = run.h.frame();
    std::vector<std::pair<int32_t, int32_t>> icons, rows;
    for (const screen_draw& d : r.draws) {
        // Other layers draw frames too, so only draws of the shop's own layer are counted.
        if (d.layer_key != CARD_SHOP_LAYER_KEY) continue;
        if (d.frame == CARD_SHOP_PACK_CODE) icons.push_back({d.x, d.y});
        if (d.frame == 49) rows.push_back({d.x, d.y});
    }
    // The layer's draws of one depth come last drawn first: compared in order of place.
    std::sort(icons.begin(), icons.end());
    std::sort(rows.begin(), rows.end());
    // The packs fill two columns, x = 40 and 171, from left to right, with rows 14 apart. The
    // third pack is therefore at (40, 71). The fourth icon, at (128, 138), is the chosen pack's
    // and has no row behind it.
    EXPECT_EQ(icons, (std::vector<std::pair<int32_t, int32_t>>{{40, 57}, {40, 71}, {128, 138}, {171, 57}}));
    EXPECT_EQ(rows, (std::vector<std::pair<int32_t, int32_t>>{{40, 57}, {40, 71}, {171, 57}}));
}

TEST(CardShopPacks, PagingByEightAndL1WithR1TogetherDoNothing) {
    shop_run run;
    std::vector<std::pair<uint16_t, uint8_t>> owned;
    // Eleven packs make two pages, a full one of eight and a second of three, items 369 to 371.
    for (uint16_t i = 0; i < 11; i++) owned.push_back({(uint16_t)(361 + i), 1});
    run.packs(owned);
    run.h.frame();
    run.pack_table({91});
    ASSERT_TRUE(run.to_list());
    card_shop_list_record* l = run.list();
    EXPECT_EQ(l->pages, 2);
    // The second argument is held during the press. The test tries both orders, because either
    // button could be the one that is pressed last.
    EXPECT_EQ(run.press(R1, L1), std::vector<uint32_t>{}) << "R1 while L1 is held";
    EXPECT_EQ(run.press(L1, R1), std::vector<uint32_t>{});
    EXPECT_EQ(l->page, 0);
    // A frame without buttons separates the held pair from the single R1 that follows.
    run.h.frame();
    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_CURSOR});
    EXPECT_EQ(l->page, 1);
    EXPECT_EQ(l->position, 8);
    EXPECT_EQ(run.shown(&l->task, CARD_LIST_PLACE_NAMES), "I369");
    // The second page has only three packs, so its fourth name window must be hidden and not keep
    // the name from page one.
    EXPECT_EQ(run.shown(&l->task, CARD_LIST_PLACE_NAMES + 3), "-");
    EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_CURSOR});
    // DOWN moves by two, the width of a row: from position 9 that would be 11, past the last pack
    // at 10, so the cursor stays.
    EXPECT_EQ(run.press(DOWN), std::vector<uint32_t>{}) << "no item two further on this page";
    EXPECT_EQ(l->position, 9);
    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{}) << "the last page";
    EXPECT_EQ(run.press(L1), std::vector<uint32_t>{SOUND_CURSOR});
    EXPECT_EQ(l->page, 0);
    // Paging puts the cursor on the first pack of the new page: from position 9 it goes to 0, not
    // to 1, the same column.
    EXPECT_EQ(l->position, 0);
}

}} // namespace
