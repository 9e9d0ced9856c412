// The status screens' rules on a synthetic game state and stub records: the region of a map,
// the page table, the item list by kind, the usable test, equipping, the region map's areas,
// visited flags, story stages, hover test, cursor speeds and limits, the items' effects, the
// item list's paging, the field techniques with their recovery, and the party exchange.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/scroll_bar.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80087000.h"
#include "src/ststatus/ststatus_8008D000.h"
#include "src/ststatus/ststatus_80090000.h"
#include "src/ststatus/ststatus_80093000.h"
#include "src/ststatus/ststatus_80099E5C.h"
#include "src/ststatus/ststatus_80095000.h"
#include "support/game_disc.h"
#include "support/status_map_tables.h"

namespace { namespace QLM_UNIT {

// Item data: flags, effect kind or the bonus's low byte, then category (or the amount's low
// byte), sub-kind, users.
struct item_bytes {
    uint8_t bytes[16] = {};
};

// records_items points into these bytes, so they must stay in place while a test runs. Ids count
// from 1, hence the extra entry.
std::array<item_bytes, RECORDS_ITEMS + 1> item_data;

// Fills the three bytes that the listing and equipping rules look at and puts the record at id -
// 1. Byte 0 stays 0, in contrast to usable().
void item(int32_t id, uint8_t category, uint8_t sub_kind = 0, uint8_t users = 0xFF) {
    item_data[id] = {};
    item_data[id].bytes[ITEM_DATA_CATEGORY] = category;
    item_data[id].bytes[ITEM_DATA_SUB_KIND] = sub_kind;
    item_data[id].bytes[ITEM_DATA_USERS] = users;
    records_items[id - 1] = {item_data[id].bytes, 0, 0, 3, 1};
}

// A usable item: its effect kind and amount.
void usable(int32_t id, uint8_t kind, uint16_t amount) {
    // Clears the whole entry first: a test sets the same id again with another kind, and nothing
    // of the earlier item may remain.
    item_data[id] = {};
    item_data[id].bytes[0] = 1;
    item_data[id].bytes[ITEM_DATA_EFFECT] = kind;
    item_data[id].bytes[ITEM_DATA_AMOUNT] = (uint8_t)amount;
    item_data[id].bytes[ITEM_DATA_AMOUNT + 1] = (uint8_t)(amount >> 8);
    records_items[id - 1] = {item_data[id].bytes, 0, 0, 1, 1};
}

// Owns the id lists that records_categories points to, so the arrays stay valid after item_lists()
// has returned.
std::array<std::vector<uint16_t>, RECORDS_CATEGORIES> lists;

void item_lists(const std::array<std::vector<uint16_t>, RECORDS_CATEGORIES>& ids) {
    lists = ids;
    for (uint32_t n = 0; n < RECORDS_CATEGORIES; n++) {
        // The 0 ends the list for its readers. It is added before data() is taken, because
        // push_back may move the vector's storage and leave the pointer dangling.
        lists[n].push_back(0);
        records_categories[n] = lists[n].data();
    }
}

// The random number that the rules get, the same for each call until a test changes it.
uint16_t stub_random_value;
uint16_t stub_random() { return stub_random_value; }

vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

// Puts the game state, item records, random source and region map tables into a known state. The
// party is creatures 0, 1 and 2 in that order, so party place and creature number are the same
// unless a test sets the party itself.
class StatusRules : public ::testing::Test {
protected:
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        records_item_count = RECORDS_ITEMS;
        memset(records_items, 0, sizeof records_items);
        gamestate_data.party[0] = 0;
        gamestate_data.party[1] = 1;
        gamestate_data.party[2] = 2;
        // The rise from some items depends on a random number; the stub makes it exact. It goes in
        // after game_power_on(), like the rest of the set-up, so that the power-on cannot undo it.
        pad_random.pad_random_next = stub_random;
        status_map_tables_fill();
    }
    void TearDown() override {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        // The pointers lead into lists, whose storage the next item_lists() call may replace, so
        // none is left for a later test to follow.
        for (auto& c : records_categories) c = nullptr;
        game_power_on();
    }
};

// The status screens' functions that are reached by console address: the entry, the copy
// of the slide with its open sound and the copy of the scroll bar.
enum : uint32_t { STSTATUS_FILE = 519 };
const overlay_function status_functions[] = {
    {0x80083654, fn(ststatus_entry)},
    {0x80099E5C, fn(ststatus_slide_start)},
    {0x80099EF0, fn(slide_step)},
    {0x80099430, fn(scrollbar_set_frame)},
    {0x8009943C, fn(scrollbar_set_range)},
    {0x80099450, fn(scrollbar_set_count)},
    {0x80099464, fn(scrollbar_set_pos)},
    {0x8009946C, fn(scrollbar_task)},
    {0x80099684, fn(scrollbar_new_at_depth_0)},
};

TEST_F(StatusRules, EveryStatusScreenAddressResolvesWhileStstatusIsCurrent) {
    overlay_snapshot();
    overlay_load(1, STSTATUS_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    expect_overlay_functions("STSTATUS", status_functions);
}

// Region 0 ends at 0x026F and region 1 at 0x02D6. A map past them has region -1, and the two file
// functions answer that with region 1's files, 1948 and 1947, rather than with none.
TEST_F(StatusRules, TheRegionOfTheOpenedFromMapAndItsFiles) {
    const struct {
        int32_t map, region, pictures, data;
    } cases[] = {
        {0x0200, 0, 1946, 1945}, {0x026F, 0, 1946, 1945}, {0x0270, 1, 1948, 1947},
        {0x02D6, 1, 1948, 1947}, {0x02D7, -1, 1948, 1947}, {0x02E0, -1, 1948, 1947},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_region_of_map(c.map), c.region) << std::hex << c.map;
        EXPECT_EQ(status_region_picture_file(c.region), c.pictures) << std::hex << c.map;
        EXPECT_EQ(status_region_data_file(c.region), c.data) << std::hex << c.map;
    }
}

// The two rows agree on choices 0 to 3 and differ at 5 and 6: choice 5 is the option page in row 0
// and the cards page in row 1, where the option page is choice 6.
TEST_F(StatusRules, ThePageTableOpensEachChoicesPage) {
    const struct {
        int32_t row, choice;
        status_page_new_fn page;
    } cases[] = {
        {0, 0, status_items_page_new},      {1, 0, status_items_page_new},     {0, 1, status_order_page_new},
        {1, 1, status_order_page_new},      {0, 2, status_map_page_new},       {1, 2, status_map_page_new},
        {0, 3, status_techniques_page_new}, {1, 3, status_techniques_page_new}, {0, 4, status_party_page_new},
        {0, 5, status_option_page_new},     {1, 5, status_cards_page_new},     {1, 6, status_option_page_new},
        {0, 6, nullptr}, // the status task opens using items for it
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_page_table[c.row][c.choice], c.page) << "row " << c.row << " choice " << c.choice;
}

// Kinds 0, 2, 3 and 4 read the category list of the same number. Kinds 5 to 8 pick by the item's
// own category instead: 6 takes category 4, 7 takes category 5, and 5 and 8 take 1, 2, 3 and 7.
// They follow the lists in order, so 14 from list 2 comes before 22 from list 3.
TEST_F(StatusRules, TheItemListByKindTakesOwnedItemsByCategory) {
    item(11, 1);
    item(12, 2);
    item(13, 3);
    item(14, 4);
    item(15, 5);
    item(16, 7);
    item(17, 8);
    item(21, 1);
    item(22, 4);
    item(31, 0);
    item_lists({std::vector<uint16_t>{31}, {32}, {11, 12, 13, 14, 15, 16, 17, 18}, {21, 22, 23}, {}});
    // Item 18 is in list 2 but gets no copy in the bag, so it must stay out: a list entry alone
    // does not make an item owned.
    for (int id : {11, 12, 13, 14, 15, 16, 17, 21, 22, 31}) gamestate_data.bag[id] = 1;
    gamestate_data.bag[23] = 0;
    gamestate_data.equipped[23] = 1; // worn only: not listed
    // Item 23 has category 1 and is in list 3, so it would turn up under kinds 3, 5 and 8 if worn
    // copies counted as owned.
    item(23, 1);
    const struct {
        int32_t kind;
        std::vector<uint16_t> ids;
    } cases[] = {
        {0, {31}},
        {2, {11, 12, 13, 14, 15, 16, 17}},
        {3, {21, 22}},
        {4, {}},
        {6, {14, 22}},
        {7, {15}},
        {5, {11, 12, 13, 16, 21}},
        {8, {11, 12, 13, 16, 21}},
    };
    for (const auto& c : cases) {
        uint16_t out[STATUS_ITEM_LIST_MOST] = {};
        int32_t n = status_items_of_kind(c.kind, out);
        EXPECT_EQ(std::vector<uint16_t>(out, out + n), c.ids) << "kind " << c.kind;
    }
}

// Lists longer than the pages' buffers (the import refuses them; a list planted past it here):
// every list the pages take keeps to a buffer of STATUS_ITEM_LIST_MOST ids.
TEST_F(StatusRules, AListLongerThanThePagesBuffersKeepsToThem) {
    std::vector<uint16_t> long_list;
    // The ids wrap: n = 401 gives 402, and n = 402 gives 1 again. So the list is longer than the
    // buffer while each id in it still has a record.
    for (uint16_t n = 0; n < 500; n++) long_list.push_back((uint16_t)(1 + n % 402));
    for (int32_t id = 1; id <= 402; id++) {
        // Categories 0 to 7 in turn, so that the kinds that pick by category also find items to
        // list.
        item(id, (uint8_t)(id % 8));
        gamestate_data.bag[id] = 1;
    }
    item_lists({long_list, long_list, long_list, long_list, long_list});
    for (int32_t kind = 0; kind <= 8; kind++) {
        std::vector<uint16_t> out(STATUS_ITEM_LIST_MOST); // exactly the buffer: the sanitizer sees a write past it
        EXPECT_LE(status_items_of_kind(kind, out.data()), (int32_t)STATUS_ITEM_LIST_MOST) << "kind " << kind;
    }
    for (int32_t category = 0; category < STATUS_ITEM_CATEGORIES; category++) {
        std::vector<uint16_t> out(STATUS_ITEM_LIST_MOST);
        // An exact count here, where the kinds above get an upper bound: a category list takes the
        // owned ids as they come, while some kinds leave entries out.
        EXPECT_EQ(status_category_items(category, out.data()), (int32_t)STATUS_ITEM_LIST_MOST) << category;
        EXPECT_EQ(out.back(), long_list[STATUS_ITEM_LIST_MOST - 1]) << category;
    }
}

// Three rules: -1 passes whatever the bit and slot; the users mask must hold the creature's bit;
// category 1 is barred from slot kind 3 and category 2 from slot kind 2. Category 5 is held to
// neither and passes in both.
TEST_F(StatusRules, TheUsableTestByCategoryAndSlotKind) {
    item(11, 1, 0, 0x02);
    item(12, 2, 0, 0x02);
    item(13, 5, 0, 0x02);
    const struct {
        int32_t bit, slot_kind, id, usable;
        const char* shows;
    } cases[] = {
        {0x02, 0, -1, 1, "no item is always usable"},
        {0x04, 3, -1, 1, "no item is always usable, whoever and wherever"},
        {0x04, 0, 11, 0, "the users mask lacks the creature's bit"},
        {0x02, 0, 11, 1, "category 1 in slot kind 0"},
        {0x02, 2, 11, 1, "category 1 in slot kind 2"},
        {0x02, 3, 11, 0, "category 1 never in slot kind 3"},
        {0x02, 2, 12, 0, "category 2 never in slot kind 2"},
        {0x02, 3, 12, 1, "category 2 in slot kind 3"},
        {0x02, 2, 13, 1, "another category in slot kind 2"},
        {0x02, 3, 13, 1, "another category in slot kind 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_item_usable(c.bit, c.slot_kind, c.id), c.usable) << c.shows;
}

// Copies must stay in balance: what leaves the bag goes to the equipped count, and back. As each
// id starts at 5 and 5, owned plus equipped is still 10 in each row below. A two-handed item takes
// up slots 2 and 3 but counts as one copy, both when put on (4, 6) and when taken off (6, 4).
TEST_F(StatusRules, EquippingMovesCopiesBetweenTheOwnedAndEquippedCounts) {
    enum : int16_t { TWO_HANDED = 10, ONE_A = 11, ONE_B = 12, RING_A = 20, RING_B = 21, AMULET = 22 };
    // Category 7 is two-handed, 1 one-handed and 8 an accessory; the sub-kind tells the two rings
    // (1) from the amulet (2).
    item(TWO_HANDED, 7);
    item(ONE_A, 1);
    item(ONE_B, 1);
    item(RING_A, 8, 1);
    item(RING_B, 8, 1);
    item(AMULET, 8, 2);
    using slots = std::array<int16_t, 6>;
    const struct {
        const char* shows;
        slots before;
        int32_t slot, id;
        slots after;
        std::vector<std::array<int32_t, 3>> counts; // id, owned, equipped after (each starts at 5, 5)
    } cases[] = {
        {"a two-handed item into slot 2 fills 2 and 3 and returns both old items",
         {0, 0, ONE_A, ONE_B, 0, 0}, 2, TWO_HANDED, {0, 0, TWO_HANDED, TWO_HANDED, 0, 0},
         {{TWO_HANDED, 4, 6}, {ONE_A, 6, 4}, {ONE_B, 6, 4}}},
        {"a two-handed item into slot 3 does the same",
         {0, 0, ONE_A, ONE_B, 0, 0}, 3, TWO_HANDED, {0, 0, TWO_HANDED, TWO_HANDED, 0, 0},
         {{TWO_HANDED, 4, 6}, {ONE_A, 6, 4}, {ONE_B, 6, 4}}},
        {"taking a two-handed item off clears both slots and returns one copy",
         {0, 0, TWO_HANDED, TWO_HANDED, 0, 0}, 2, 0, {0, 0, 0, 0, 0, 0}, {{TWO_HANDED, 6, 4}}},
        {"a one-handed item over a two-handed one clears the other half",
         {0, 0, TWO_HANDED, TWO_HANDED, 0, 0}, 3, ONE_A, {0, 0, 0, ONE_A, 0, 0},
         {{TWO_HANDED, 6, 4}, {ONE_A, 4, 6}}},
        {"an accessory takes off one of its sub-kind in the other accessory slot",
         {0, 0, 0, 0, 0, RING_A}, 4, RING_B, {0, 0, 0, 0, RING_B, 0}, {{RING_A, 6, 4}, {RING_B, 4, 6}}},
        {"an accessory leaves one of another sub-kind on",
         {0, 0, 0, 0, 0, AMULET}, 4, RING_B, {0, 0, 0, 0, RING_B, AMULET}, {{AMULET, 5, 5}, {RING_B, 4, 6}}},
        {"an accessory replaces what its own slot held",
         {0, 0, 0, 0, AMULET, 0}, 4, RING_A, {0, 0, 0, 0, RING_A, 0}, {{AMULET, 6, 4}, {RING_A, 4, 6}}},
        {"id 0 only takes off", {ONE_A, 0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0, 0}, {{ONE_A, 6, 4}}},
    };
    for (const auto& c : cases) {
        for (int id : {TWO_HANDED, ONE_A, ONE_B, RING_A, RING_B, AMULET}) {
            gamestate_data.bag[id] = 5;
            gamestate_data.equipped[id] = 5;
        }
        // Written straight into the slots, so the counts are still 5 and 5 when the call under
        // test starts.
        memcpy(creature(1).equipped, c.before.data(), sizeof creature(1).equipped);
        status_equip_item(1, c.slot, c.id);
        slots after;
        memcpy(after.data(), creature(1).equipped, sizeof creature(1).equipped);
        EXPECT_EQ(after, c.after) << c.shows;
        for (const auto& k : c.counts) {
            EXPECT_EQ(gamestate_data.bag[k[0]], k[1]) << c.shows << ": owned count of " << k[0];
            EXPECT_EQ(gamestate_data.equipped[k[0]], k[2]) << c.shows << ": equipped count of " << k[0];
        }
    }
}

// The map's low byte picks a byte of a 240-byte table. Its lower seven bits plus 1 are the area: 0
// gives 1, 3 gives 4. The result is 0 for 0xFF, for a number past the 47 areas (0x7F would give
// 128) and for a low byte of 0xF0 or more, where the table ends.
TEST_F(StatusRules, TheAreaOfAMap) {
    const struct {
        int32_t map, area;
        const char* shows;
    } cases[] = {
        {0x0200, 1, "low byte 0 holds area bits 0"},
        {0x0203, 4, "area bits 3"},
        {0x0270, 1, "region 1's bit 7 is not part of the area"},
        {0x02E0, 6, "a map above the regions with an area byte"},
        {0x0205, 0, "0xFF: no field map"},
        {0x026E, 0, "area bits 0x7F: past the 47 records"},
        {0x02D7, 0, "0xFF past region 1"},
        {0x02F0, 0, "low byte 0xF0: past the 240-byte table"},
        {0x02FF, 0, "low byte 0xFF: past the table"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_map_area_of(c.map), c.area) << c.shows;
}

TEST_F(StatusRules, VisitedAreasFollowTheMapsStoryFlagsOfOneRegion) {
    // A map's story flag is 0x2000 plus its low byte. The first three maps belong to region 0,
    // which ends at 0x6F, the last two to region 1.
    for (int32_t low : {0x03, 0x05, 0x6E, 0x70, 0x75}) gamestate_flags.gamestate_flag_set(0x2000 | low, 1);
    const struct {
        int32_t region;
        std::vector<int32_t> areas;
        const char* shows;
    } cases[] = {
        {0, {4}, "map 0x203's area; 0x205 (no field map) and 0x26E (past the table) mark nothing"},
        {1, {1, 6}, "maps 0x270 and 0x275"},
    };
    for (const auto& c : cases) {
        // Indexed by area, so entry 0 stands for no area. The loop below starts at 0 to see
        // whether a map without an area has marked it.
        uint8_t visited[STATUS_MAP_AREAS + 1] = {};
        status_map_visited(c.region, visited);
        std::vector<int32_t> areas;
        for (int32_t i = 0; i <= STATUS_MAP_AREAS; i++)
            if (visited[i]) areas.push_back(i);
        EXPECT_EQ(areas, c.areas) << c.shows;
    }
}

// The cases sit on both sides of the borders: the stage goes up at game modes 7, 15, 27 and 30.
TEST_F(StatusRules, TheStoryStageOfTheGameMode) {
    const int32_t cases[][2] = {{0, 0}, {6, 0}, {7, 1}, {14, 1}, {15, 2}, {26, 2}, {27, 3}, {29, 3}, {30, 4}, {45, 4}};
    for (const auto& c : cases) EXPECT_EQ(status_map_story_stage(c[0]), c[1]) << "game mode " << c[0];
}

// The part of the icon that reacts is 12 by 12 and starts 7 right of and 7 below the area's
// position: for area 1 at (60, 53) that is x 67 to 78 and y 60 to 71. For area 46 it starts at
// (232, 260), so (240, 265) is inside.
TEST_F(StatusRules, AnAreaIsHoveredInsideItsIconWhenVisited) {
    const struct {
        int32_t visited; // the one visited area: 1 at (60, 53), 46 at (225, 253), 0 none
        int32_t x, y, area;
    } cases[] = {
        {1, 66, 60, 0}, {1, 67, 60, 1}, {1, 78, 60, 1}, {1, 79, 60, 0},
        {1, 70, 59, 0}, {1, 70, 60, 1}, {1, 70, 71, 1}, {1, 70, 72, 0},
        {0, 70, 60, 0}, // an area not visited is not hovered
        {46, 240, 265, 46},
    };
    for (const auto& c : cases) {
        uint8_t visited[STATUS_MAP_AREAS + 1] = {};
        if (c.visited) visited[c.visited] = 1;
        EXPECT_EQ(status_map_hovered(c.x, c.y, visited), c.area) << "area " << c.visited << " visited at " << c.x
                                                                  << ", " << c.y;
    }
}

// Not held gives 0, whatever the old speed; a fresh press gives 2 even when a repeat pulse comes
// with it; a pulse alone adds 1, up to 4; held without either keeps the speed.
TEST_F(StatusRules, TheCursorSpeedStartsAtTwoAndRisesPerRepeatPulseUpToFour) {
    const struct {
        int32_t speed;
        bool held, pressed, repeat;
        int32_t after;
    } cases[] = {
        {3, false, false, false, 0}, {0, true, true, true, 2},   {4, true, true, false, 2},
        {2, true, false, true, 3},   {3, true, false, true, 4},  {4, true, false, true, 4},
        {3, true, false, false, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_map_speed(c.speed, c.held, c.pressed, c.repeat), c.after)
            << c.speed << " held " << c.held << " pressed " << c.pressed << " repeat " << c.repeat;
}

TEST_F(StatusRules, LongHoldsKeepTheCursorAndTheMapWithinTheirLimits) {
    const struct {
        const char* shows;
        int32_t dir;
        bool vertical;
        int32_t end_cursor, end_offset;
    } cases[] = {
        {"left", -1, false, 22, 0},  {"right", 1, false, 298, -72},
        {"up", -1, true, 15, 0},     {"down", 1, true, 194, -96},
    };
    // From the middle, both limits, both sides of the middle and a half-scrolled map.
    const int32_t x_starts[][2] = {{160, 0}, {22, 0}, {298, -72}, {161, -72}, {159, 0}, {160, -40}};
    const int32_t y_starts[][2] = {{120, 0}, {15, 0}, {194, -96}, {121, -96}, {119, 0}, {120, -50}};
    for (const auto& c : cases) {
        // The ?: yields an array to loop over because both tables have the same type, so they must
        // keep the same number of rows.
        for (const auto& start : c.vertical ? y_starts : x_starts) {
            int32_t cursor = start[0], offset = start[1];
            int32_t speed = 0;
            // The longest way, 276 for the cursor and 72 for the map, takes about 90 frames at up
            // to 4 a frame; the rest of the 300 push against the limit.
            for (int32_t frame = 0; frame < 300; frame++) {
                // Frame 0 is the press, and a repeat pulse comes each third frame: speed 2 from
                // frame 0, 3 from frame 3, 4 from frame 6.
                speed = status_map_speed(speed, true, frame == 0, frame % 3 == 0);
                if (c.vertical)
                    status_map_move(&cursor, &offset, speed, c.dir, 15, 194, 120, -96);
                else
                    status_map_move(&cursor, &offset, speed, c.dir, 22, 298, 160, -72);
                // Checked within the loop, because a value that passes a limit for one frame and
                // comes back would not show in the end position.
                ASSERT_GE(cursor, c.vertical ? 15 : 22) << c.shows << " frame " << frame;
                ASSERT_LE(cursor, c.vertical ? 194 : 298) << c.shows << " frame " << frame;
                ASSERT_LE(offset, 0) << c.shows << " frame " << frame;
                ASSERT_GE(offset, c.vertical ? -96 : -72) << c.shows << " frame " << frame;
            }
            EXPECT_EQ(cursor, c.end_cursor) << c.shows << " from " << start[0];
            EXPECT_EQ(offset, c.end_offset) << c.shows << " from " << start[0];
        }
    }
}

// Cursor and map take turns on one axis. Away from the middle the cursor moves and stops there:
// 162 - 4 would be 158 but becomes 160. In the middle the map moves, cut at its limit. Once the
// map is at the limit, the cursor leaves the middle by 1, whatever the speed: 160 becomes 159 at
// speed 2 and at speed 4.
TEST_F(StatusRules, TheCursorComesToTheMiddleBeforeTheMapScrolls) {
    const struct {
        const char* shows;
        int32_t cursor, offset, speed, dir;
        int32_t after_cursor, after_offset;
    } cases[] = {
        {"right of the middle, left first comes back to it", 162, -10, 4, -1, 160, -10},
        {"at the middle, left scrolls the map", 160, -10, 4, -1, 160, -6},
        {"the offset reaching 0 lets the cursor leave the middle", 160, -3, 4, -1, 159, 0},
        {"left of the middle with the map at 0 the cursor moves", 100, 0, 3, -1, 97, 0},
        {"at the middle with the map at 0 left moves the cursor", 160, 0, 2, -1, 159, 0},
        {"at the middle, right scrolls the map", 160, -10, 4, 1, 160, -14},
        {"the offset reaching -72 lets the cursor leave the middle", 160, -70, 4, 1, 161, -72},
        {"the right limit", 297, -72, 4, 1, 298, -72},
    };
    for (const auto& c : cases) {
        int32_t cursor = c.cursor, offset = c.offset;
        status_map_move(&cursor, &offset, c.speed, c.dir, 22, 298, 160, -72);
        EXPECT_EQ(cursor, c.after_cursor) << c.shows;
        EXPECT_EQ(offset, c.after_offset) << c.shows;
    }
}

// Kind 1 heals stat 2 up to stat 3. The random kinds add random mod amount + 1: 23 with amount 10
// gives 4, so 500 becomes 504. Their number is the real rise after the cap, 995 + 20 giving 999
// and 4, whereas kind 17 reports its amount 5 for a rise of 1. Entry 106 with -1 goes with an item
// that had no effect.
TEST_F(StatusRules, UsingAnItemChangesTheMembersStatsAndTakesOneCopy) {
    const struct {
        const char* shows;
        uint8_t kind;
        // The divisor for the random kinds, so an amount of 0 has to count as no effect before the
        // random number is used.
        uint16_t amount;
        int32_t stat, before, max; // max: stat 3 for the HP cases
        uint16_t random;
        int32_t after, entry, number, used;
    } cases[] = {
        {"kind 1 at full HP uses nothing", 1, 50, 2, 80, 80, 0, 80, 106, -1, 0},
        {"kind 1 passing max HP fills it", 1, 50, 2, 60, 80, 0, 80, 82, -1, 1},
        {"kind 1 reaching max HP exactly adds the amount", 1, 20, 2, 60, 80, 0, 80, 83, 20, 1},
        {"kind 1 below max HP adds the amount", 1, 10, 2, 60, 80, 0, 70, 83, 10, 1},
        {"kind 17 at 98 with amount 5 stops at 99", 17, 5, 1, 98, 0, 0, 99, 99, 5, 1},
        {"kind 17 at 99 uses nothing", 17, 5, 1, 99, 0, 0, 99, 106, -1, 0},
        {"kind 2 raises max HP by random mod amount + 1", 2, 10, 3, 500, 0, 23, 504, 84, 4, 1},
        {"kind 4 raises stat 6 by random mod amount + 1", 4, 5, 6, 100, 0, 9, 105, 86, 5, 1},
        {"kind 16 raises stat 18", 16, 3, 18, 10, 0, 0, 11, 98, 1, 1},
        {"a rise never passes the cap", 4, 20, 6, 995, 0, 19, 999, 86, 4, 1},
        {"at the cap nothing is used", 4, 20, 6, 999, 0, 3, 999, 106, -1, 0},
        {"max MP's cap is 9,999", 3, 20, 5, 9990, 0, 19, 9999, 85, 9, 1},
        {"an amount of 0 has no effect", 4, 0, 6, 100, 0, 7, 100, 106, -1, 0},
        {"kind 0 has no effect", 0, 10, 2, 10, 80, 0, 10, 106, -1, 0},
        {"a kind with no row has no effect", 20, 10, 6, 10, 0, 0, 10, 106, -1, 0},
    };
    for (const auto& c : cases) {
        usable(50, c.kind, c.amount);
        gamestate_data.bag[50] = 3;
        memset(creature(1).stats, 0, sizeof creature(1).stats);
        creature(1).stats[c.stat] = (int16_t)c.before;
        if (c.stat == 2) creature(1).stats[3] = (int16_t)c.max;
        stub_random_value = c.random;
        status_effect e = status_use_item(1, 50);
        EXPECT_EQ(creature(1).stats[c.stat], c.after) << c.shows;
        EXPECT_EQ(e.entry, c.entry) << c.shows;
        EXPECT_EQ(e.number, c.number) << c.shows;
        EXPECT_EQ(e.used, c.used) << c.shows;
        EXPECT_EQ(gamestate_data.bag[50], c.used ? 2 : 3) << c.shows;
    }
}

TEST_F(StatusRules, TheItemListPagesBySixteen) {
    // The count divided by 16 and rounded up, but at least 1, so an empty list still has a page:
    // 404 / 16 is 25.25, which gives 26.
    const int32_t pages[][2] = {{0, 1}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}, {404, 26}};
    for (const auto& c : pages) EXPECT_EQ(status_item_pages(c[0]), c[1]) << c[0] << " items";
    // Two items stand in a row, so up and down move by 2, left and right by 1. A move that would
    // leave the page or the list is dropped, not cut: 14 down would be 16, on the next page, and
    // 35 down would be 37, past the end of 37 items. L1 and R1 go to a page's first item: 37 is on
    // page 2, so L1 gives 16.
    const struct {
        const char* shows;
        int32_t index, count, action, to;
    } moves[] = {
        {"L1 on page 0 stays", 3, 40, STATUS_ACTION_PAGE_UP, 3},
        {"R1 goes to the next page's first item", 3, 40, STATUS_ACTION_PAGE_DOWN, 16},
        {"L1 goes to the previous page's first item", 37, 40, STATUS_ACTION_PAGE_UP, 16},
        {"R1 on the last page stays", 33, 40, STATUS_ACTION_PAGE_DOWN, 33},
        {"R1 with one page stays", 3, 16, STATUS_ACTION_PAGE_DOWN, 3},
        {"down moves one row", 4, 40, STATUS_ACTION_DOWN, 6},
        {"down stays within the page", 14, 40, STATUS_ACTION_DOWN, 14},
        {"down stays within the list", 35, 37, STATUS_ACTION_DOWN, 35},
        {"up stays on the page's first row", 17, 40, STATUS_ACTION_UP, 17},
        {"up moves one row", 19, 40, STATUS_ACTION_UP, 17},
        {"right moves one item", 4, 40, STATUS_ACTION_RIGHT, 5},
        {"right stays at the list's end", 36, 37, STATUS_ACTION_RIGHT, 36},
        {"left stays at the page's start", 16, 40, STATUS_ACTION_LEFT, 16},
    };
    for (const auto& m : moves) EXPECT_EQ(status_item_list_move(m.index, m.count, m.action), m.to) << m.shows;
}

TEST_F(StatusRules, TheItemListOpensOnThePreferredItemElseTheLastIndex) {
    // With a count of 3 the entry 30 lies past the list's end. The search must not find it there,
    // and the last index 3 then gives way to 2.
    const uint16_t items[] = {7, 9, 12, 30};
    const struct {
        const char* shows;
        int32_t count, preferred, last, index;
    } cases[] = {
        {"the preferred item where it is", 4, 12, 0, 2},
        {"the last index when the preferred item is gone", 4, 8, 1, 1},
        {"the one before when the last index holds no item now", 3, 30, 3, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(status_item_list_start(items, c.count, c.preferred, c.last), c.index) << c.shows;
}

// A creature whose set skills carry technique slots.
void skills(int32_t c, const std::vector<std::vector<int16_t>>& skill_slots) {
    vexling_record& v = creature(c);
    for (int32_t k = 0; k < 3; k++) v.set_skills[k] = -1;
    for (size_t k = 0; k < skill_slots.size(); k++) {
        // The skill entry and the set skill get the same id, 400 + k, so that the one leads to the
        // other's slots; set places beyond those given keep -1.
        v.skills[k].id = (int16_t)(400 + k);
        v.set_skills[k] = (int16_t)(400 + k);
        for (size_t s = 0; s < skill_slots[k].size(); s++) {
            uint8_t* at = v.skills[k].state + 5 + 2 * s; // the slots lie at byte 8 of the entry
            // Byte by byte, low byte first, since the slots lie in a byte array with no promise of
            // 16-bit alignment.
            at[0] = (uint8_t)skill_slots[k][s];
            at[1] = (uint8_t)((uint16_t)skill_slots[k][s] >> 8);
        }
    }
}

// Writes a stub over the record at id - 1: the cost as 16 bits at +0, the target at +5 and the
// power at +12, the rest 0. The tests use target 3 for one member and 0 for the whole party.
void technique(int32_t id, uint16_t cost, uint8_t target, uint8_t power) {
    uint8_t* r = records_techniques + (id - 1) * STATUS_TECHNIQUE_BYTES;
    memset(r, 0, STATUS_TECHNIQUE_BYTES);
    r[0] = (uint8_t)cost;
    r[1] = (uint8_t)(cost >> 8);
    r[5] = target;
    r[12] = power;
}

TEST_F(StatusRules, FieldTechniquesAreListedOnceInOrderUpToFive) {
    // The id is in the low 13 bits, so 184 with 0x2000 and 184 with 0x4000 are the same technique.
    // As ids 184 to 188 are the ones that count, a list without repeats holds at most five.
    const struct {
        const char* shows;
        std::vector<std::vector<int16_t>> slots;
        std::vector<int32_t> ids;
    } cases[] = {
        {"only ids 184 to 188 count, flag bits aside",
         {{183, 184 | 0x2000, 189, 12, (int16_t)(188 | 0x8000), 0}}, {184, 188}},
        {"a technique carried by two skills is listed once", {{185, 186}, {186, 187}}, {185, 186, 187}},
        {"a sixth is not listed", {{184, 185, 186}, {187, 188}, {(int16_t)(184 | 0x4000), 0, 0, 0, 0, 0}}, {184, 185, 186, 187, 188}},
        {"no set skills, no techniques", {}, {}},
    };
    for (const auto& c : cases) {
        memset(&creature(1), 0, sizeof(vexling_record));
        skills(1, c.slots);
        int16_t out[STATUS_FIELD_TECHNIQUES] = {};
        int32_t n = status_field_techniques(1, out);
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < n; k++) ids.push_back(out[k] & 0x1FFF);
        EXPECT_EQ(ids, c.ids) << c.shows;
    }
    memset(&creature(1), 0, sizeof(vexling_record));
    // The skills are given out of order to show that the list follows the slots and not the ids:
    // 185 comes first although 184 is carried too.
    skills(1, {{185, 186, 187}, {188, 184}, {184, 186}});
    int16_t out[STATUS_FIELD_TECHNIQUES] = {};
    status_field_techniques(1, out);
    EXPECT_EQ(out[0], 185) << "the technique word is kept";
}

// Integer arithmetic that multiplies before it divides: power 3 with stat 9 at 50 gives 192 + 150
// / 8 = 192 + 18 = 210. Power 2 with 7 is the case that tells the order: 14 / 8 adds 1, while 2 *
// (7 / 8) would add 0.
TEST_F(StatusRules, TheRecoveryAmountIsPowerTimes64PlusTheUsersStat9TimesPowerOverEight) {
    const int32_t cases[][3] = {{3, 50, 210}, {1, 0, 64}, {2, 7, 129}, {1, 15, 65}, {0, 90, 0}};
    for (const auto& c : cases) {
        technique(185, 5, 3, (uint8_t)c[0]);
        creature(1).stats[9] = (int16_t)c[1];
        EXPECT_EQ(status_recovery_amount(185, 1), c[2]) << "power " << c[0] << " stat 9 " << c[1];
    }
}

// The user is creature 0, and one use heals 64 + 8 / 8 = 65. A member who would pass the maximum
// is filled up, with entry 82 and no number; 10 + 65 = 75 gives entry 83 with 65. The cost of 12
// is taken once however many are healed, and not at all when nobody needs it. In the last case one
// member is filled and one gets the full 65, which gives entry 83.
TEST_F(StatusRules, UsingATechniqueHealsAndSpendsItsCostOnce) {
    technique(184, 12, 3, 1); // one member: 64 + stat 9 (8) / 8 = 65
    technique(186, 12, 0, 1); // the party
    const struct {
        const char* shows;
        int32_t technique, target, mp;
        std::array<int32_t, 3> hp, max;
        std::array<int32_t, 3> hp_after;
        int32_t mp_after, entry, number;
    } cases[] = {
        {"a cost above the user's MP uses nothing", 184, 1, 11, {10, 10, 10}, {100, 100, 100}, {10, 10, 10}, 11, 105, -1},
        {"one member below max", 184, 1, 12, {10, 10, 10}, {100, 100, 100}, {10, 75, 10}, 0, 83, 65},
        {"one member filled up", 184, 2, 30, {10, 10, 90}, {100, 100, 100}, {10, 10, 100}, 18, 82, -1},
        {"one member reaching max exactly", 184, 2, 30, {10, 10, 35}, {100, 100, 100}, {10, 10, 100}, 18, 83, 65},
        {"one member at full HP spends nothing", 184, 2, 30, {10, 10, 100}, {100, 100, 100}, {10, 10, 100}, 30, 106, -1},
        {"a party technique with everyone full spends nothing", 186, -1, 30, {50, 60, 70}, {50, 60, 70}, {50, 60, 70}, 30, 106, -1},
        {"a party technique healing one spends its cost once", 186, -1, 30, {50, 10, 70}, {50, 60, 70}, {50, 60, 70}, 18, 82, -1},
        {"a party technique healing two", 186, -1, 30, {10, 10, 70}, {100, 60, 70}, {75, 60, 70}, 18, 83, 65},
    };
    for (const auto& c : cases) {
        for (int32_t k = 0; k < 3; k++) {
            creature(k).stats[2] = (int16_t)c.hp[k];
            creature(k).stats[3] = (int16_t)c.max[k];
        }
        creature(0).stats[4] = (int16_t)c.mp;
        creature(0).stats[9] = 8;
        status_effect e = status_use_technique(0, c.target, c.technique);
        for (int32_t k = 0; k < 3; k++) EXPECT_EQ(creature(k).stats[2], c.hp_after[k]) << c.shows << ": member " << k;
        EXPECT_EQ(creature(0).stats[4], c.mp_after) << c.shows;
        EXPECT_EQ(e.entry, c.entry) << c.shows;
        EXPECT_EQ(e.number, c.number) << c.shows;
    }
}

TEST_F(StatusRules, ExchangingTwoPartySlotsSwapsTheirCreatures) {
    gamestate_data.party[0] = 5;
    gamestate_data.party[1] = 3;
    gamestate_data.party[2] = 7;
    status_party_exchange(0, 2);
    EXPECT_EQ(gamestate_data.party[0], 7);
    EXPECT_EQ(gamestate_data.party[1], 3);
    EXPECT_EQ(gamestate_data.party[2], 5);
    uint8_t raw[12];
    // Compares the bytes as well as the fields, which holds the party to 32-bit words, low byte
    // first, at a set offset in the game state.
    memcpy(raw, (const uint8_t*)&gamestate_data + 0x70, sizeof raw);
    const uint8_t expected[12] = {7, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(memcmp(raw, expected, sizeof raw), 0) << "the three i32 at +0x70";
}

// The first cursor wraps at both ends. The second wraps too but steps over the first choice, and
// it starts by stepping on from a cursor equal to it: from 2 with 3 members it goes to 0. With 2
// members and first choice 0, a step from 1 reaches 0, skips it and is back at 1.
TEST_F(StatusRules, TheChoiceCursorsWrapAndTheSecondSkipsTheFirst) {
    const struct {
        const char* shows;
        int32_t cursor, dir, count, to;
    } first[] = {
        {"down wraps to the top", 2, 1, 3, 0}, {"up wraps to the bottom", 0, -1, 3, 2}, {"down", 0, 1, 2, 1},
    };
    for (const auto& c : first) EXPECT_EQ(status_order_move(c.cursor, c.dir, c.count), c.to) << c.shows;
    const struct {
        const char* shows;
        int32_t cursor, first, dir, count, to;
    } second[] = {
        {"starts on the place after the first", 0, 0, 1, 3, 1},
        {"starts after the last by wrapping", 2, 2, 1, 3, 0},
        {"skips the first choice going down", 0, 1, 1, 3, 2},
        {"skips the first choice going up", 2, 1, -1, 3, 0},
        {"with two members it has one place, down", 1, 0, 1, 2, 1},
        {"with two members it has one place, up", 1, 0, -1, 2, 1},
    };
    for (const auto& c : second) EXPECT_EQ(status_order_move_second(c.cursor, c.first, c.dir, c.count), c.to) << c.shows;
}

}} // namespace
