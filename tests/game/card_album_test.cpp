// The card album: STCRDABM in the game's overlay table; its rules on a synthetic saved game
// (a page's cards, the slots that show one, paging, the cursor) and the card information rule
// by class; then the screen through the screen harness on synthetic card data, texts and sheet:
// the pages and their panel, the cursor, the card information, leaving with its fade; and a
// picture of a page with its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/overlay_functions.h"
#include "game/screen_harness.h"
#include "runtime/gpu/gpu_state.h"
#include "port/game/patches.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/card_info.h"
#include "src/screens/slide.h"
#include "src/stcrdabm/stcrdabm_80083008.h"
#include "src/stcrdabm/stcrdabm_8008304C.h"
#include "src/stcrdabm/stcrdabm_80083BFC.h"
#include "src/stcrdabm/stcrdabm_80084BC8.h"
#include "support/card_data_builder.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// Every console address of the album's functions.
const overlay_function album_functions[] = {
    {0x80082D88, fn(fade_start)},
    {0x80082E10, fn(fade_draw)},
    {0x80082F54, fn(fade_task)},
    {0x80083008, fn(stcrdabm_fade_new)},
    {0x8008304C, fn(card_album_view_upload)},
    {0x80083114, fn(card_album_view_show)},
    {0x8008314C, fn(card_album_view_close)},
    {0x80083174, fn(card_album_view_cards)},
    {0x800835BC, fn(card_album_view_slots)},
    {0x80083734, fn(card_album_view_any)},
    {0x80083780, fn(card_album_view_hide_step)},
    {0x80083848, fn(card_album_view_task)},
    {0x80083A78, fn(card_album_view_new)},
    {0x80083AD8, fn(stcrdabm_scene)},
    {0x80083BD0, fn(stcrdabm_entry)},
    {0x80083BFC, fn(card_album_text)},
    {0x80083E14, fn(card_album_page_text)},
    {0x800840AC, fn(card_album_card_text)},
    {0x80084500, fn(card_album_draw)},
    {0x80084BC8, fn(card_album_page_flags)},
    {0x80084C38, fn(card_album_step)},
    {0x80085540, fn(card_album_task)},
    {0x8008566C, fn(card_album_new)},
    {0x800856A8, fn(stcrdabm_load_files)},
    {0x800857A0, fn(stcrdabm_files_pending)},
    {0x800858A0, fn(window_anim_start)},
    {0x80085934, fn(window_anim_step)},
    {0x800859A0, fn(slide_start)},
    {0x800859E0, fn(slide_step)},
};

enum : uint16_t { UP = PAD_UP, RIGHT = PAD_RIGHT, DOWN = PAD_DOWN, LEFT = PAD_LEFT, L1 = PAD_L1, R1 = PAD_R1, CROSS = PAD_CROSS };
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CARDS = 0x4001C, SOUND_CANCEL = 0x800450BD };
// INPUT is the substate in which the album takes the pad; to_input() waits for it. ARRIVAL_PARAM
// is not zero, so the zero passed on leaving can be told from the parameter the album was entered
// with.
enum : int32_t { ALBUM_MAP = 0x1200, FIELD_MAP = 0x0203, ARRIVAL_PARAM = 7, INPUT = 4 };
enum : uint8_t { CLASS_0 = 16, CLASS_1 = 1, CLASS_2 = 4 }; // type bytes the class table turns into 0, 1, 2

// The synthetic card data: kind, byte 1, byte 2, type, 0, byte 5.
const std::vector<std::pair<int32_t, card_data_bytes>> cards = {
    {1, {1, 3, 12, CLASS_0, 0, 5}},   {3, {2, 7, 0, CLASS_0, 0, 2}},    {12, {3, 1, 1, CLASS_0, 0, 1}},
    {13, {3, 2, 2, CLASS_0, 0, 1}},   {14, {3, 4, 6, CLASS_0, 0, 1}},   {16, {4, 25, 9, CLASS_0, 0, 3}},
    {17, {5, 0, 0, CLASS_1, 0, 6}},   {18, {6, 0, 0, CLASS_2, 0, 7}},   {24, {1, 1, 1, CLASS_0, 0, 1}},
    {69, {1, 5, 5, CLASS_0, 0, 4}},   {112, {1, 5, 5, CLASS_0, 0, 4}}, {155, {1, 5, 5, CLASS_0, 0, 4}},
    {198, {1, 5, 5, CLASS_0, 0, 4}}, {241, {1, 5, 5, CLASS_0, 0, 4}}, {63, {4, 7, 31, CLASS_0, 0, 2}},  {313, {2, 9, 9, CLASS_0, 0, 9}},
    {314, {2, 8, 8, CLASS_0, 0, 8}},
};

// A number as a window shows it: the game's digit d is the byte d + 4.
std::string digits(int32_t value) {
    std::string out;
    // 27 becomes the two bytes 6 and 11, with no leading zeros and no terminator of its own.
    for (char c : std::to_string(value)) out.push_back((char)(c - '0' + 4));
    return out;
}

std::vector<screen_picture_frame> sheet_frames() {
    // Each entry is a frame number, a width and a height. Tests depend on some of these: the
    // window test works out its rectangles from the widths of frames 9, 14 and 15, and the number
    // checks take frame 30 + d for the digit d.
    std::vector<screen_picture_frame> f;
    for (uint8_t k = 0; k <= 7; k++) f.push_back({k, 40, 52}); // kinds, the empty slot, the cursor
    f.push_back({8, 64, 64});                                   // background
    f.push_back({9, 200, 20});
    f.push_back({10, 120, 20});
    f.push_back({11, 240, 30});
    f.push_back({12, 110, 30});
    f.push_back({13, 60, 20});
    f.push_back({14, 50, 16});
    f.push_back({15, 100, 20});
    f.push_back({16, 50, 16});
    for (uint8_t k = 18; k <= 25; k++) f.push_back({k, 12, 12});
    f.push_back({26, 12, 20});
    f.push_back({27, 12, 20});
    f.push_back({29, 32, 8});
    for (uint8_t k = 30; k <= 39; k++) f.push_back({k, 6, 8});
    return f;
}

bool has(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The album opened from a field map with a scene parameter, the named cards given their album
// marks and owned counts; each card file ends before the record of the first card it would hold
// that is named without data.
struct album_run {
    screen_picture_set sheet;
    screen_harness h;

    // The order matters: the saved game is cleared before the marks and counts are written, and
    // all files are served before a test runs its first frame. A test that changes the saved game
    // or the patches does so after construction, or its values would be overwritten here.
    explicit album_run(const std::vector<int32_t>& marked, int8_t owned = 2,
                       const std::vector<int32_t>& without_data = {})
        : h(ALBUM_MAP) {
        // The language and the transition speed are globals shared by the tests of the process, so
        // they are set here and not taken as an earlier test left them.
        records_language = 0;
        patches.fast_transitions_speed = 0;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        // The map to return to: leaving the album is expected to request this one.
        gamestate_data.previous_map = FIELD_MAP;
        gamestate_data.scene_param = ARRIVAL_PARAM;
        for (int32_t id : marked) {
            // The mark decides whether the album shows the card, the count is just the number in
            // the panel. A card with a count and no mark stays hidden.
            gamestate_data.card_marks[id] = 1;
            gamestate_data.cards[id] = owned;
        }
        sheet.frames = sheet_frames();
        h.serve(CARD_ALBUM_FRAMES_FILE, entry_file({sheet.description()}));
        h.name_frames(sheet);
        h.serve(CARD_ALBUM_SHEET_FILE, entry_file({sheet.tim()}));
        // A marked card without data of its own is of kind 1.
        std::vector<std::pair<int32_t, card_data_bytes>> data = cards;
        // Adds a plain record for each marked card that the table above lacks, so a card is
        // without data when it is named in without_data and not by accident.
        for (int32_t id : marked)
            if (std::none_of(cards.begin(), cards.end(), [&](const auto& c) { return c.first == id; }))
                data.push_back({id, {1, 0, 0, CLASS_0, 0, 0}});
        for (int32_t k = 0; k < CARD_FILES; k++) {
            std::vector<uint8_t> file = card_file_build(k, data);
            // Cuts the file at the start of the card's record. Card 64 is record 63 of file 0, so
            // that file keeps records 0 to 62. Records after the cut go too, and the min keeps
            // resize from lengthening a file that is already shorter.
            for (int32_t id : without_data) {
                size_t record = (size_t)(id - 1) % CARD_FILE_FIXTURE_RECORDS;
                if ((id - 1) / (int32_t)CARD_FILE_FIXTURE_RECORDS == k)
                    file.resize(std::min(file.size(), record * CARD_RECORD_FIXTURE_BYTES));
            }
            h.serve(CARD_FILE_FIRST + k, file);
        }
        // The texts are a letter and their number, such as N14 or D69, so a check on a window's
        // text shows both which file it came from and which entry was picked: N for names, D for
        // descriptions, A for the album's own words.
        h.serve(22, screen_lettered_texts('N', 320));
        h.serve(29, screen_lettered_texts('D', 320));
        h.serve(36, screen_lettered_texts('A', 10));
    }
    ~album_run() {
        // The saved game and the patch outlive this object, so they are put back for the tests
        // that follow.
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        patches.fast_transitions_speed = 0;
    }

    // Null until the harness has a scene, so code that runs before to_input() has succeeded must
    // test it.
    card_album_record* album() const { return h.scene() ? (card_album_record*)screen_place(h.scene(), 0) : nullptr; }
    card_album_view* view() const {
        return album() ? (card_album_view*)screen_place(&album()->task, CARD_ALBUM_PLACE_VIEW) : nullptr;
    }
    // Needs a live album, as album() is not tested here; shown() and text_of() inherit this.
    message_window* window(int32_t n) const { return (message_window*)screen_place(&album()->task, n); }
    bool shown(int32_t n) const { return window(n)->visible != 0; }

    // Frames until the album takes the pad; whether it got there.
    bool to_input(int32_t limit = 200) {
        // The state is tested before a frame is run, so a call made while the album already takes
        // the pad returns at once and adds no record. A false result means the limit ran out.
        for (int32_t n = 0; n < limit; n++) {
            card_album_record* a = album();
            if (a && a->task.state == 1 && a->task.substate == INPUT) return true;
            h.frame();
        }
        return false;
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    // Pages on with R1 to page p, waiting at each page until the album takes the pad again.
    bool to_page(int32_t p) {
        // Goes forward only: for a page before the current one it presses nothing and returns
        // false. The page must be at most 26, since R1 leaves the last page as it is and the loop
        // would not end.
        while (album()->page < p) {
            press(R1);
            if (!to_input()) return false;
        }
        return album()->page == p;
    }
    // The text that a window shows now.
    std::string text_of(int32_t n) const {
        // Searches the records of all frames and keeps the last match, so a text drawn in an
        // earlier frame and not since is still found. It takes no account of visibility: a hidden
        // window still gives its last text, so use shown() for that.
        std::string found;
        const task_object* w = &window(n)->task;
        for (const auto& r : h.records)
            for (const auto& t : r.texts)
                if (t.window == w) found = t.text;
        return found;
    }
    // The frames of the sheet drawn by the last frame.
    std::vector<int32_t> frames_drawn() const {
        // Reads the last record, so at least one frame must have run. After a press or a change of
        // state, run another frame first to see its effect in the draws.
        std::vector<int32_t> frames;
        for (const auto& d : h.records.back().draws) frames.push_back(d.frame);
        return frames;
    }
};

int64_t count_of(const std::vector<uint32_t>& v, uint32_t x) { return std::count(v.begin(), v.end(), x); }

// The rules.

class CardAlbumRules : public ::testing::Test {
protected:
    void SetUp() override { memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES); }
    void TearDown() override { memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES); }
};

TEST_F(CardAlbumRules, APageHoldsTwelveCardNumbers) {
    // The first number is 12 * page + 1: page 13 begins at 157, and page 26, the last, at 313.
    const struct {
        int32_t page, first;
    } cases[] = {{0, 1}, {1, 13}, {13, 157}, {26, 313}};
    for (const auto& c : cases) EXPECT_EQ(card_album_first_id(c.page), c.first) << c.page;
}

TEST_F(CardAlbumRules, ACardShowsWithItsMarkAndOnlyUpTo314) {
    // Cards 0, 315 and 316 are marked as well, so their false results come from the range of card
    // numbers and not from a missing mark.
    for (int32_t id : {0, 1, 200, 314, 315, 316}) gamestate_data.card_marks[id] = 1;
    gamestate_data.cards[2] = 3; // owned but never marked
    const struct {
        int32_t id;
        bool shows;
    } cases[] = {{0, false}, {1, true}, {2, false}, {200, true}, {201, false}, {314, true}, {315, false}, {316, false}};
    for (const auto& c : cases) EXPECT_EQ(card_album_shows(c.id), c.shows) << c.id;
}

TEST_F(CardAlbumRules, ThePageFlagsAreTheSlotsWhoseCardsShow) {
    // The marks sit on both sides of page borders: 12 is slot 11 of page 0, 13 is slot 0 of page
    // 1, 24 is slot 11 of page 1 and 25 is slot 0 of page 2. Cards 315 and 316 would be slots 2
    // and 3 of page 26, which must stay 0 despite their marks.
    for (int32_t id : {12, 13, 24, 25, 313, 314, 315, 316}) gamestate_data.card_marks[id] = 1;
    const struct {
        int32_t page;
        std::vector<int32_t> slots; // that show a card
    } cases[] = {{0, {11}}, {1, {0, 11}}, {2, {0}}, {3, {}}, {26, {0, 1}}};
    for (const auto& c : cases) {
        card_album_record album{};
        album.page = c.page;
        // Old values that are neither 0 nor 1, here and in slot 5, show that the function writes
        // the page flag and the slots afresh, also when no card shows.
        album.page_has_card = 7;
        album.slot_flags[5] = 9;
        card_album_page_flags(&album);
        for (int32_t k = 0; k < CARD_ALBUM_SLOTS; k++) EXPECT_EQ(album.slot_flags[k], has(c.slots, k) ? 1 : 0) << c.page << " slot " << k;
        EXPECT_EQ(album.page_has_card, c.slots.empty() ? 0 : 1) << c.page;
    }
}

TEST_F(CardAlbumRules, PagingGoesOneBackOrOnWithinThePagesAndNotWithBothHeld) {
    // The keys are, in order, previous pressed, previous held, next pressed and next held. A press
    // turns the page just when the other direction is not held, so holding one key blocks the
    // other even if both were not pressed in the same frame.
    const struct {
        const char* what;
        int32_t page;
        card_album_paging keys;
        int32_t to;
    } cases[] = {
        {"previous", 5, {true, true, false, false}, 4},
        {"next", 5, {false, false, true, true}, 6},
        {"previous on page 0", 0, {true, true, false, false}, 0},
        {"next on page 26", 26, {false, false, true, true}, 26},
        {"both pressed", 5, {true, true, true, true}, 5},
        {"previous with next held", 5, {true, true, false, true}, 5},
        {"next with previous held", 5, {false, true, true, true}, 5},
        {"previous repeating", 5, {true, true, false, false}, 4},
        {"nothing", 5, {false, false, false, false}, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(card_album_turn_page(c.page, c.keys), c.to) << c.what;
}

// The keys are up, down, left and right. A row is six slots: down from slot 2 lands on slot 8,
// which is empty, and goes on to 9; up from 9 lands on 3 and goes back to 2. When the search finds
// no card the cursor stays where it was.
TEST_F(CardAlbumRules, TheCursorStopsOnlyOnSlotsThatShowACard) {
    const struct {
        const char* what;
        int32_t page, cursor;
        std::vector<int32_t> cards; // slots that show one
        card_album_cursor_keys keys;
        int32_t to;
    } cases[] = {
        {"right over empty slots", 0, 0, {0, 4}, {false, false, false, true}, 4},
        {"right from the last card stays", 0, 4, {0, 4}, {false, false, false, true}, 4},
        {"left over empty slots", 0, 4, {0, 4}, {false, false, true, false}, 0},
        {"left from the first card stays", 0, 2, {2, 4}, {false, false, true, false}, 2},
        {"left from slot 0 stays", 0, 0, {0, 4}, {false, false, true, false}, 0},
        {"right from slot 11 stays", 0, 11, {0, 11}, {false, false, false, true}, 11},
        {"down, then on to the next card", 0, 2, {2, 9}, {false, true, false, false}, 9},
        {"up, then back to the card before", 0, 9, {2, 9}, {true, false, false, false}, 2},
        {"up on the first row stays", 0, 2, {2, 9}, {true, false, false, false}, 2},
        {"down on the second row stays", 0, 9, {2, 9}, {false, true, false, false}, 9},
        {"down and right together", 0, 0, {0, 7}, {false, true, false, true}, 7},
        {"a page without cards keeps it", 3, 0, {}, {false, false, false, true}, 0},
        {"page 26: right stops at card 314", 26, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {false, false, false, true}, 1},
        {"page 26: down stops at card 314", 26, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {false, true, false, false}, 1},
        {"page 25 goes to its last slot", 25, 10, {10, 11}, {false, false, false, true}, 11},
    };
    for (const auto& c : cases) {
        // On page 26 the cases flag all twelve slots, so what stops the cursor there is the card
        // number: slot 1 is card 314. Down from slot 0 would reach slot 6, card 319, and ends on
        // slot 1 instead.
        int32_t flags[CARD_ALBUM_SLOTS] = {};
        for (int32_t k : c.cards) flags[k] = 1;
        EXPECT_EQ(card_album_move_cursor(c.page, c.cursor, flags, c.keys), c.to) << c.what;
    }
}

TEST(CardInformation, CardNumbersRunFrom1To314) {
    const struct {
        int32_t number;
        bool is_card;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {157, true}, {314, true}, {315, false}, {32767, false}};
    for (const auto& c : cases) EXPECT_EQ(card_is_number(c.number), c.is_card) << c.number;
}

TEST(CardInformation, ClassZeroShowsTheNumbersButForFiveCardsEveryOtherClassTheDescription) {
    // The harness is here to serve the card files that card_facts_of() reads; no album is opened
    // and no frame is run.
    screen_harness h(ALBUM_MAP);
    for (int32_t k = 0; k < CARD_FILES; k++) h.serve(CARD_FILE_FIRST + k, card_file_build(k, cards));
    // Cards 69, 112, 155, 198 and 241 have the same type byte as card 16, so their descriptions
    // can come from nothing but their card numbers. Numbers 0 and 315 have no record and give
    // class 0, which is why the class alone does not tell whether there is a card.
    const struct {
        int32_t id, picture_class;
        bool numbers, description;
    } cases[] = {
        {16, 0, true, false},  {1, 0, true, false},   {17, 1, false, true},  {18, 2, false, true},
        {69, 0, false, true},  {112, 0, false, true}, {155, 0, false, true}, {198, 0, false, true},
        {241, 0, false, true}, {0, 0, false, false},  {315, 0, false, false},
    };
    for (const auto& c : cases) {
        card_facts f = card_facts_of(c.id);
        EXPECT_EQ(f.record != nullptr, c.numbers || c.description) << c.id << ": card data";
        EXPECT_EQ(f.picture_class, c.picture_class) << c.id;
        EXPECT_EQ(card_shows_numbers(c.id, f), c.numbers) << c.id;
        // The description is shown when there is a record and the numbers are not. Without the
        // test of the record, 0 and 315 would count as cards with a description.
        EXPECT_EQ(f.record && !card_shows_numbers(c.id, f), c.description) << c.id;
    }
}

// The overlay and the screen.

TEST(CardAlbumOverlay, EveryAlbumAddressResolvesWhileStcrdabmIsCurrent) {
    album_run run({});
    // One frame starts the scene, which makes the album's overlay the current one before its
    // addresses are looked up.
    run.h.frame();
    expect_overlay_functions("STCRDABM", album_functions);
}

TEST(CardAlbum, TheSheetsPictureGoesTo640_0BeforeTheFirstPage) {
    album_run run({1});
    // Video memory is cleared before the first frame, so what is found there afterwards was put
    // there by the album.
    memset(gpu_vram, 0, sizeof gpu_vram);
    ASSERT_TRUE(run.to_input());
    // Four 4-bit pixels to a unit of video memory, the first in the low bits.
    auto unit = [&](int32_t u, int32_t v) {
        // The sheet's pixels are one byte each, 256 to a line, so unit u starts at pixel 4 * u.
        // The last unit, u 63 and v 255, starts at 256 * 255 + 252 = 65532 and takes the last four
        // pixels of the sheet.
        const uint8_t* p = &run.sheet.pixels[(size_t)(256 * v + 4 * u)];
        return (uint16_t)(p[0] | p[1] << 4 | p[2] << 8 | p[3] << 12);
    };
    const struct {
        const char* what;
        int32_t u, v;
    } cases[] = {{"the first unit", 0, 0}, {"the last of the first line", 63, 0}, {"inside", 20, 100}, {"the last unit", 63, 255}};
    // Guards the comparison: if this unit were 0, cleared video memory would match it without an
    // upload.
    ASSERT_NE(unit(0, 0), 0) << "the first frame's border";
    for (const auto& c : cases) EXPECT_EQ(gpu_vram[(640 + c.u) + GPU_VRAM_WIDTH * c.v], unit(c.u, c.v)) << c.what;
}

TEST(CardAlbum, APageWithoutCardsShowsNoPanelAndNoCursorUntilAPageWithACard) {
    // Both cards are on page 1, where 14 is slot 1 and 16 is slot 3, so the album opens on a page
    // without cards.
    album_run run({14, 16});
    ASSERT_TRUE(run.to_input());
    card_album_record* a = run.album();
    EXPECT_EQ(a->page, 0);
    EXPECT_EQ(a->page_has_card, 0);
    EXPECT_EQ(a->info_window.value, 0) << "no panel";
    EXPECT_FALSE(has(run.frames_drawn(), 7)) << "no cursor";
    EXPECT_FALSE(has(run.frames_drawn(), 13)) << "no panel";
    EXPECT_FALSE(run.shown(CARD_ALBUM_PLACE_NAME));
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_TITLES), "A1");
    // The page is shown counted from 1: page 0 reads 1, of 27.
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_PAGE), digits(1));
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_PAGE + 1), "A5");
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_PAGE + 2), digits(27));
    EXPECT_FALSE(run.shown(CARD_ALBUM_PLACE_HINTS)) << "no earlier page";
    EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_HINTS + 1));
    // The cursor keys do nothing on a page without cards.
    std::vector<uint32_t> sounds = run.press(RIGHT);
    EXPECT_EQ(a->cursor, 0);
    EXPECT_TRUE(sounds.empty());

    // Taken before the press, so that the sounds of the whole page change can be added up below;
    // the sound for a page with cards may come in a later frame than the press.
    size_t first = run.h.records.size();
    sounds = run.press(R1);
    EXPECT_EQ(count_of(sounds, SOUND_MOVE), 1);
    ASSERT_TRUE(run.to_input());
    EXPECT_EQ(a->page, 1);
    EXPECT_EQ(run.view()->first_id, 13);
    EXPECT_EQ(a->cursor, 1) << "on the page's first card, card 14";
    EXPECT_EQ(a->card, 14);
    EXPECT_EQ(a->info_window.value, WINDOW_ANIM_OPEN);
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N14");
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_PAGE), digits(2));
    EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_HINTS));
    int64_t cards_sound = 0;
    for (size_t r = first; r < run.h.records.size(); r++) cards_sound += count_of(run.h.records[r].sounds, SOUND_CARDS);
    EXPECT_EQ(cards_sound, 1) << "the new page holds a card";
    // to_input() returns on the state that the last frame left behind. One more frame gives draws
    // made with the page fully open.
    run.h.frame();
    EXPECT_TRUE(has(run.frames_drawn(), 7)) << "the cursor";
    EXPECT_TRUE(has(run.frames_drawn(), 13)) << "the panel";

    // Back to the empty page: the panel closes and the cursor goes.
    run.press(L1);
    ASSERT_TRUE(run.to_input());
    EXPECT_EQ(a->page, 0);
    // A value of 0 is a closed window, so the panel has finished closing and is not merely hidden.
    EXPECT_EQ(a->info_window.value, 0);
    EXPECT_FALSE(run.shown(CARD_ALBUM_PLACE_NAME));
    run.h.frame();
    EXPECT_FALSE(has(run.frames_drawn(), 7));
}

TEST(CardAlbum, ThePageWindowOpensItsTitlesFromTheirLeftEdgesAndItsPageBoxAboutItsPivot) {
    album_run run({});
    // The frames' widths: titles 200 and 100, the page box 50 (16 high).
    const struct {
        int32_t value, frame;
        char kind;
        int32_t x, y, w, h;
    } cases[] = {
        {WINDOW_ANIM_OPEN / 2, 9, 'q', 0, 21, 100, 20},  {WINDOW_ANIM_OPEN / 2, 15, 'q', 200, 21, 50, 20},
        {WINDOW_ANIM_OPEN / 2, 14, 'q', 46, 154, 25, 16}, {WINDOW_ANIM_OPEN, 9, 's', 0, 21, 200, 20},
        {WINDOW_ANIM_OPEN, 15, 's', 200, 21, 100, 20},   {WINDOW_ANIM_OPEN, 14, 's', 34, 154, 50, 16},
    };
    for (const auto& c : cases) {
        // The window is still opening, so the cases must stay in rising order of value; the loop
        // only runs forward and does not run at all for a value already reached.
        for (int32_t n = 0; n < 60 && !(run.album() && run.album()->page_window.value >= c.value); n++) run.h.frame();
        // The loop stops at or above the value, so this makes sure that it was hit exactly; the
        // rectangles hold for that value alone.
        ASSERT_EQ(run.album()->page_window.value, c.value) << "the page window's value after a frame";
        std::vector<screen_draw> seen;
        for (const auto& d : run.h.records.back().draws)
            if (d.frame == c.frame) seen.push_back(d);
        // Exactly one draw of the frame, which also makes seen[0] valid below.
        ASSERT_EQ(seen.size(), 1u) << "frame " << c.frame << " at " << c.value;
        EXPECT_EQ(seen[0].kind, c.kind) << "frame " << c.frame << " at " << c.value;
        EXPECT_EQ(seen[0].x, c.x) << "frame " << c.frame << " at " << c.value;
        EXPECT_EQ(seen[0].y, c.y) << "frame " << c.frame << " at " << c.value;
        EXPECT_EQ(seen[0].w, c.w) << "frame " << c.frame << " at " << c.value;
        EXPECT_EQ(seen[0].h, c.h) << "frame " << c.frame << " at " << c.value;
    }
}

TEST(CardAlbum, EachPageShowsItsTwelveCardNumbers) {
    // Each page's first and last card numbers are marked, and card 314 on the last page.
    std::vector<int32_t> marked;
    for (int32_t p = 0; p < CARD_ALBUM_PAGES; p++) {
        marked.push_back(12 * p + 1);
        // On page 26 the twelfth number would be 324, past the last card, so it is left out and
        // 314 is added after the loop. That puts the last page's second mark in slot 1 and not in
        // slot 11.
        if (12 * p + 12 <= 314) marked.push_back(12 * p + 12);
    }
    marked.push_back(314);
    album_run run(marked, 1);
    ASSERT_TRUE(run.to_input());
    for (int32_t p = 0; p < CARD_ALBUM_PAGES; p++) {
        // For page 0 this returns at once. The pages are visited in rising order because to_page()
        // cannot go back.
        ASSERT_TRUE(run.to_page(p));
        card_album_record* a = run.album();
        EXPECT_EQ(run.view()->first_id, 12 * p + 1) << p;
        int32_t last_slot = p == 26 ? 1 : 11;
        for (int32_t k = 0; k < CARD_ALBUM_SLOTS; k++)
            EXPECT_EQ(a->slot_flags[k], k == 0 || k == last_slot ? 1 : 0) << "page " << p << " slot " << k;
        // Slot 0 is marked on each page, so the cursor must start there after a page change and
        // not stay at an old position.
        EXPECT_EQ(a->cursor, 0) << p;
        EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N" + std::to_string(12 * p + 1)) << p;
        EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_PAGE), digits(p + 1)) << p;
        EXPECT_EQ(run.shown(CARD_ALBUM_PLACE_HINTS + 1), p < 26) << p;
    }
    // R1 on the last page changes nothing.
    std::vector<uint32_t> sounds = run.press(R1);
    EXPECT_EQ(run.album()->page, 26);
    EXPECT_EQ(count_of(sounds, SOUND_MOVE), 0);
    EXPECT_EQ(run.album()->task.substate, INPUT);
}

TEST(CardAlbum, OnTheLastPageTheCursorStopsAtCard314) {
    std::vector<int32_t> marked = {313, 314};
    // Cards 301 to 312 fill page 25, so the step to the last page goes from a full page to one
    // with two cards.
    for (int32_t id = 1; id <= 12; id++) marked.push_back(12 * 25 + id);
    album_run run(marked);
    ASSERT_TRUE(run.to_input());
    ASSERT_TRUE(run.to_page(26));
    card_album_record* a = run.album();
    // One step from slot 0 to slot 1. From there slots 2 to 11 belong to no card, and both right
    // and down must leave the cursor alone and make no sound.
    EXPECT_EQ(count_of(run.press(RIGHT), SOUND_MOVE), 1);
    EXPECT_EQ(a->cursor, 1);
    EXPECT_EQ(a->card, 314);
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N314");
    for (uint16_t key : {RIGHT, DOWN}) {
        EXPECT_TRUE(run.press(key).empty());
        EXPECT_EQ(a->cursor, 1);
    }
}

TEST(CardAlbum, RightFromTheLastCardOfAPageStaysSilently) {
    // Slot 1 is empty between the two cards, so one press to the right takes the cursor from slot
    // 0 to slot 2, and one to the left takes it back.
    album_run run({1, 3});
    ASSERT_TRUE(run.to_input());
    card_album_record* a = run.album();
    EXPECT_EQ(count_of(run.press(RIGHT), SOUND_MOVE), 1);
    EXPECT_EQ(a->cursor, 2);
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N3");
    EXPECT_TRUE(run.press(RIGHT).empty());
    EXPECT_EQ(a->cursor, 2);
    EXPECT_EQ(a->card, 3);
    EXPECT_EQ(count_of(run.press(LEFT), SOUND_MOVE), 1);
    EXPECT_EQ(a->cursor, 0);
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N1");
}

TEST(CardAlbum, L1AndR1TogetherChangeNothing) {
    album_run run({1, 14});
    ASSERT_TRUE(run.to_input());
    // Starts from page 1, where both directions are open, so an unchanged page cannot be put down
    // to the first or the last page.
    run.press(R1);
    ASSERT_TRUE(run.to_input());
    std::vector<uint32_t> sounds = run.press(L1 | R1);
    // Both keys stay down for some frames more, so that a repeat of a held key would turn the page
    // here if it were let through.
    for (int32_t n = 0; n < 5; n++) run.h.frame({L1 | R1});
    EXPECT_EQ(run.album()->page, 1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(run.album()->task.substate, INPUT);
}

TEST(CardAlbum, TheInformationFollowsTheCardsClass) {
    // The bytes are those of the card table: card 16 shows cost 3 and the numbers 25 and 9. Bytes
    // are compared just where the row says they are shown, so the zeros of the other rows are
    // placeholders. Rows are in rising card order, as the loop below moves only forward through
    // pages and slots.
    const struct {
        int32_t id;
        bool cost, numbers;
        int32_t byte5, byte1, byte2;
    } cases[] = {
        {16, true, true, 3, 25, 9}, {17, false, false, 0, 0, 0}, {18, false, false, 0, 0, 0},
        {69, true, false, 4, 0, 0}, {112, true, false, 4, 0, 0}, {155, true, false, 4, 0, 0},
        {198, true, false, 4, 0, 0}, {241, true, false, 4, 0, 0},
    };
    std::vector<int32_t> marked;
    for (const auto& c : cases) marked.push_back(c.id);
    album_run run(marked, 3);
    // Written after the constructor, which gave all marked cards 3, and before the first frame.
    // Card 17's different count shows that the panel follows the card under the cursor.
    gamestate_data.cards[17] = 9;
    ASSERT_TRUE(run.to_input());
    for (const auto& c : cases) {
        ASSERT_TRUE(run.to_page((c.id - 1) / 12)) << c.id;
        // Walks right to the card. Cards 16, 17 and 18 share page 1, in slots 3, 4 and 5, so the
        // cursor goes on from the card before.
        while (run.album()->card != c.id && run.album()->cursor < CARD_ALBUM_SLOTS - 1) {
            int32_t before = run.album()->cursor;
            run.press(RIGHT);
            // Ends the test if a press does not move the cursor, which would otherwise repeat
            // forever.
            ASSERT_NE(run.album()->cursor, before) << c.id;
        }
        ASSERT_EQ(run.album()->card, c.id);
        EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N" + std::to_string(c.id));
        EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_OWNED_LABEL), "A8") << c.id;
        EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_OWNED), digits(c.id == 17 ? 9 : 3)) << c.id;
        EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_OWNED)) << c.id;
        EXPECT_EQ(run.shown(CARD_ALBUM_PLACE_COST_LABEL), c.cost) << c.id;
        EXPECT_EQ(run.shown(CARD_ALBUM_PLACE_COST), c.cost) << c.id;
        if (c.cost) {
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_COST), digits(c.byte5)) << c.id;
        }
        EXPECT_EQ(run.shown(CARD_ALBUM_PLACE_DESCRIPTION), !c.numbers) << c.id;
        if (!c.numbers) {
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_DESCRIPTION), "D" + std::to_string(c.id)) << c.id;
        }
        for (int32_t n = 0; n < 4; n++) EXPECT_EQ(run.shown(CARD_ALBUM_PLACE_NUMBERS + n), c.numbers) << c.id << " " << n;
        if (c.numbers) {
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NUMBERS), "A6");
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NUMBERS + 1), digits(c.byte1));
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NUMBERS + 2), "A7");
            EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NUMBERS + 3), digits(c.byte2));
        }
        // The press changed the panel, so another frame is run to have the new panel among the
        // draws.
        run.h.frame();
        std::vector<int32_t> frames = run.frames_drawn();
        EXPECT_EQ(has(frames, 12), c.numbers) << c.id << ": the numbers' box";
        EXPECT_EQ(has(frames, 11), !c.numbers) << c.id << ": the description's box";
    }
}

TEST(CardAlbum, AMarkedCardWithoutCardDataShowsItsNameAndOwnedCountOnly) {
    // Card 63 has its data (kind 4, bytes 7 and 31); card 64, the last record of the first card
    // file, is marked but its file ends before it. Both lie on page 5, in slots 2 and 3.
    album_run run({63, 64}, 5, {64});
    ASSERT_TRUE(run.to_input());
    ASSERT_TRUE(run.to_page(5));
    card_album_record* a = run.album();
    ASSERT_EQ(a->card, 63);
    // These places are visible for card 63 and must be hidden for card 64 below, so contents left
    // over from the card before would be noticed.
    for (int32_t n : {9, 14, 16}) ASSERT_TRUE(run.shown(n)) << "card 63's place " << n;

    EXPECT_EQ(count_of(run.press(RIGHT), SOUND_MOVE), 1);
    ASSERT_EQ(a->cursor, 3);
    EXPECT_EQ(a->card, 64);
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_NAME), "N64");
    EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_NAME));
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_OWNED_LABEL), "A8");
    EXPECT_EQ(run.text_of(CARD_ALBUM_PLACE_OWNED), digits(5));
    EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_OWNED_LABEL));
    EXPECT_TRUE(run.shown(CARD_ALBUM_PLACE_OWNED));
    for (int32_t n : {8, 9, 12, 13, 14, 15, 16}) EXPECT_FALSE(run.shown(n)) << "place " << n;

    run.h.frame();
    // Slot 2 (card 63) at (119, 50): its kind and its digits; slot 3 (card 64) at (161, 50):
    // neither, and the panel shows no kind or class frame.
    struct sprite {
        int32_t frame, x, y;
    };
    std::vector<sprite> sprites;
    // Position is kept with the frame, because the same kind and digit frames are drawn in several
    // slots and the frame number alone would not tell whose they are.
    for (const auto& d : run.h.records.back().draws) sprites.push_back({d.frame, d.x, d.y});
    auto drawn = [&](int32_t frame, int32_t x, int32_t y) {
        return std::any_of(sprites.begin(), sprites.end(),
                           [&](const sprite& s) { return s.frame == frame && s.x == x && s.y == y; });
    };
    EXPECT_TRUE(drawn(3, 119, 50)) << "card 63's kind";
    // Digit frames are 30 + digit: byte 1 is 7 and gives frame 37 with no leading zero, byte 2 is
    // 31 and gives 33 and then 31.
    EXPECT_TRUE(drawn(37, 130, 83)) << "card 63's byte 1, units only";
    EXPECT_TRUE(drawn(33, 142, 83)) << "card 63's byte 2, tens";
    EXPECT_TRUE(drawn(31, 149, 83)) << "card 63's byte 2, units";
    for (const sprite& s : sprites) {
        // Slots are 42 apart across, 119 to 161, so slot 3 ends before x 203. A frame counts as in
        // the slot by its top left corner.
        bool in_slot_3 = s.x >= 161 && s.x < 203 && s.y >= 50 && s.y < 104;
        EXPECT_FALSE(in_slot_3 && s.frame >= 0 && s.frame <= 5) << "a kind frame in card 64's slot: " << s.frame;
        EXPECT_FALSE(in_slot_3 && s.frame >= 29 && s.frame <= 39) << "a number frame in card 64's slot: " << s.frame;
        EXPECT_FALSE(s.frame >= 18 && s.frame <= 25) << "a kind or class frame in the panel: " << s.frame;
    }
}

TEST(CardAlbum, LeavingFadesOutAndPassesSceneParameterZero) {
    // The fade's step is 0xFF00 = 65280 divided by the number of steps: 6528 for ten, 13056 for
    // five, and the whole of it at speed 2, a single step.
    const struct {
        int32_t speed, step;
    } cases[] = {{0, 0xFF00 / 10}, {1, 0xFF00 / 5}, {2, 0xFF00}};
    for (const auto& c : cases) {
        album_run run({1});
        // Set after the album is built, because its constructor puts the speed back to 0.
        patches.fast_transitions_speed = c.speed;
        ASSERT_TRUE(run.to_input());
        // Records from here on belong to leaving, so a fade made while the album opened is not
        // counted with the one expected below.
        size_t first = run.h.records.size();
        std::vector<uint32_t> sounds = run.press(CROSS);
        EXPECT_EQ(count_of(sounds, SOUND_CANCEL), 1) << c.speed;
        EXPECT_EQ(run.album()->page_window.value, WINDOW_ANIM_OPEN) << "the windows stay open under the fade";
        EXPECT_EQ(run.album()->info_window.value, WINDOW_ANIM_OPEN);
        ASSERT_TRUE(run.h.run_until_map(60)) << c.speed;
        std::vector<screen_fade> fades;
        for (size_t r = first; r < run.h.records.size(); r++)
            fades.insert(fades.end(), run.h.records[r].fades.begin(), run.h.records[r].fades.end());
        ASSERT_EQ(fades.size(), 1u) << c.speed;
        EXPECT_EQ(fades[0].direction, 0) << c.speed;
        EXPECT_EQ(fades[0].step, c.step) << c.speed;
        // The map is the one the album was entered from, and the parameter is 0 although the album
        // was entered with 7.
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}})) << c.speed;
    }
}

TEST(CardAlbum, APageWithItsPanelPicture) {
    album_run run({1, 3, 12, 16, 17, 18});
    ASSERT_TRUE(run.to_input());
    screen_harness::load_palette(run.sheet);
    // The cursor goes from card 1 over the empty slot 1 to card 3, which the panel then shows.
    run.press(RIGHT);
    for (int32_t n = 0; n < 4; n++) run.h.frame();
    const std::string path = make_scratch_dir() + "/card_album_page.ppm";
    ASSERT_TRUE(run.h.write_picture(path));
    // The record before the last. With four frames run after the press, it is still one drawn
    // after the cursor had moved.
    const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
    // Frames 37 and 30 in the list below are the digits 7 and 0, bytes 1 and 2 of card 3; neither
    // digit occurs in the numbers of cards 1 and 12, the others on this page.
    std::vector<int32_t> frames;
    for (const auto& d : r.draws) frames.push_back(d.frame);
    // The slots of cards 1 (kind 1), 3 (kind 2) and 12 (kind 3), the empty slots, the cursor,
    // the page window, the later page's arrow, the panel with card 3's kind and its numbers.
    for (int32_t f : {0, 1, 2, 6, 7, 8, 9, 14, 15, 13, 10, 16, 12, 21, 37, 30})
        EXPECT_TRUE(has(frames, f)) << "frame " << f;
    EXPECT_FALSE(has(frames, 26)) << "no earlier page";
    EXPECT_FALSE(has(frames, 11)) << "card 3 shows its numbers";
}

}} // namespace
