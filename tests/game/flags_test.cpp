// Story flags in the test process: the bit groups and their rooms, the test-only groups, items
// and cards, the condition records on a fixture table, the action groups with recording field
// routines, flag lists and the flags of entering a map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/task.h"

namespace { namespace QLM_UNIT {

// Sets and tests story flags by id, where an id is group x 512 + b, and checks the answer against
// the raw bytes of the game state. Most cases are rows of a table: a row arranges global state,
// makes the call and compares. Copies of the whole flag memory before and after show writes to a
// wrong place. Where a flag acts on the field, routines put into FIELDSTG's function table append
// to a shared list of calls, which is compared with the expected one. All this state is global, so
// the fixture resets it around each test.
struct field_call {
    std::string routine;
    int32_t a, b;
    bool operator==(const field_call&) const = default;
};
// Filled by the recording routines below. It has to be cleared before each step whose calls are
// compared, or earlier ones are counted too.
std::vector<field_call> calls;

// The last three arguments are dropped, so no expectation here covers them. The parameter list
// still has to match what the caller passes, since the table stores the routine under another
// function type.
void leave(int32_t map, int32_t parameter, int32_t, int32_t, int32_t) { calls.push_back({"leave", map, parameter}); }
void event_by_id(int32_t b) { calls.push_back({"event", b, 0}); }
void open_screen(int32_t b) { calls.push_back({"screen", b, 0}); }
void battle(int32_t n) { calls.push_back({"battle", n, 0}); }

// The casts erase the parameter lists, so the compiler does not check these routines against their
// callers. The closing zero row is not part of the count of 3 that enter_field sets; a new row
// needs that count raised.
const host_fn field_rows[] = {
    {FIELD_LEAVE_ADDRESS, (void (*)())leave},
    {FIELD_EVENT_BY_ID_ADDRESS, (void (*)())event_by_id},
    {FIELD_OPEN_SCREEN_ADDRESS, (void (*)())open_screen},
    {0, nullptr},
};

// Aborts instead of reporting a failure because the fixture's member initialisers already call it,
// and they need a valid reference.
overlay_desc& fieldstg() {
    overlay_desc* d = overlay_named("FIELDSTG");
    if (!d) abort();
    return *d;
}

// Lets gtest print the calls when a comparison fails, as in "leave(1792, 9)" for map 0x0700. It is
// found through the namespace of field_call, so it must stay in the same one.
std::ostream& operator<<(std::ostream& o, const field_call& c) { return o << c.routine << "(" << c.a << ", " << c.b << ")"; }

// gtest builds a new object for each test, so the saved table pointer and count are read afresh
// each time, before SetUp runs.
class StoryFlags : public ::testing::Test {
protected:
    // Tests rely on starting with clear flags: the first one expects each flag to read 0 before it
    // sets it, without clearing anything itself.
    void SetUp() override {
        overlay_snapshot();
        overlay_reset();
        heap_funcs.heap_init();
        calls.clear();
    }

    // The saved table goes back before the reset. For a test that did not call enter_field this
    // writes the same values again.
    void TearDown() override {
        fieldstg().functions = saved_functions;
        fieldstg().function_count = saved_count;
        overlay_reset();
    }

    // FIELDSTG is the stage, with recording routines at the addresses the flags call.
    void enter_field() {
        fieldstg().functions = field_rows;
        fieldstg().function_count = 3;
        overlay_load(1, 358, nullptr, nullptr, 0);
        // A battle goes through this function pointer and not through an address in the table,
        // which is why field_rows has no row for it.
        field_encounter_funcs.field_battle_start = battle;
    }

    static int32_t test(int32_t id, int32_t want) { return gamestate_flags.gamestate_flag_test(id, want); }
    static void set(int32_t id, int32_t value) { gamestate_flags.gamestate_flag_set(id, value); }

    // Read while the fixture is being built, so before enter_field can replace the table.
    const host_fn* saved_functions = fieldstg().functions;
    uint64_t saved_count = fieldstg().function_count;
};

// The whole game state and group 0, to see that nothing else changed.
std::vector<uint8_t> all_flag_memory() {
    // Group 0 keeps its eight bytes outside gamestate_data, so they are added behind the record.
    std::vector<uint8_t> m(GAMESTATE_RECORD_BYTES + 8);
    memcpy(m.data(), (const void*)&gamestate_data, GAMESTATE_RECORD_BYTES);
    memcpy(m.data() + GAMESTATE_RECORD_BYTES, gamestate_flags.bytes, 8);
    return m;
}

TEST_F(StoryFlags, EachBitGroupKeepsItsFlagsInItsOwnBytes) {
    // The base is a byte offset into gamestate_data and is not used for group 0; the room is a
    // length in bytes. From group 1 on, each base plus room is the next row's base (0x2644 + 18 =
    // 0x2656), so a write one byte too far would change a neighbour's flags.
    struct {
        int32_t group;
        uint32_t base, room;
    } groups[] = {
        {0, 0, 8},       {1, 0x2644, 18}, {2, 0x2656, 2},   {3, 0x2658, 1},   {4, 0x2659, 1},
        {5, 0x265A, 4},  {6, 0x265E, 8},  {7, 0x2666, 12},  {8, 0x2672, 4},   {12, 0x2676, 2},
        {13, 0x2678, 9}, {14, 0x2681, 11}, {16, 0x268C, 30}, {32, 0x26AA, 26},
    };
    for (const auto& g : groups) {
        // The first and the last bit of the room. For group 2 with 2 bytes the last is b 15: id
        // 1039, byte 0x2657, bit 7.
        for (int32_t b : {0, (int32_t)g.room * 8 - 1}) {
            int32_t id = g.group * 512 + b;
            uint8_t* byte = g.group == 0 ? &gamestate_flags.bytes[b >> 3] : (uint8_t*)&gamestate_data + g.base + (b >> 3);
            std::vector<uint8_t> before = all_flag_memory();
            EXPECT_EQ(test(id, 1), 0) << id;
            EXPECT_EQ(test(id, 0), 1) << id;
            set(id, 1);
            // Comparing the whole byte also shows that no other bit was set. The lowest b is the
            // lowest bit, so b 15 gives 128.
            EXPECT_EQ(*byte, 1 << (b & 7)) << "id 0x" << std::hex << id;
            EXPECT_EQ(test(id, 1), 1) << id;
            EXPECT_EQ(test(id, 7), 1) << "any non-zero want: " << id;
            EXPECT_EQ(test(id, 0), 0) << id;
            *byte = 0xFF;
            set(id, 0);
            // The byte was filled with ones first, so a clear that wiped the whole byte would
            // show. The cast cuts the inverted int down to a byte: bit 7 gives 0x7F.
            EXPECT_EQ(*byte, (uint8_t)~(1 << (b & 7))) << "only its bit cleared: 0x" << std::hex << id;
            *byte = 0;
            EXPECT_EQ(all_flag_memory(), before) << "id 0x" << std::hex << id;
        }
        int32_t beyond = g.group * 512 + (int32_t)g.room * 8;
        // A room of 64 bytes would use all 512 ids, and the next id would already belong to the
        // following group.
        if (beyond >= (g.group + 1) * 512) continue;
        std::vector<uint8_t> before = all_flag_memory();
        set(beyond, 1);
        EXPECT_EQ(all_flag_memory(), before) << "beyond the room: 0x" << std::hex << beyond;
        // An id in a known group but beyond its room answers 0 to both wants, unlike an id beyond
        // the group table, which answers 1 to both.
        EXPECT_EQ(test(beyond, 0), 0) << beyond;
        EXPECT_EQ(test(beyond, 1), 0) << beyond;
    }
}

TEST_F(StoryFlags, AnIdNamesItsGroupsByteAndBit) {
    // 40000 is group 78, b 64.
    EXPECT_EQ(test(40000, 0), 1) << "beyond the table";
    EXPECT_EQ(test(40000, 1), 1);
    set(0x0401, 1);
    // 0x0401 is 2 x 512 + 1: group 2, b 1, so bit 1 of its first byte, which is the value 2.
    EXPECT_EQ(((uint8_t*)&gamestate_data)[0x2656], 2);
    EXPECT_EQ(test(0x0401, 1), 1);
    EXPECT_EQ(test(0x0401, 0), 0);
    // With the end mark first there is no pair that could fail, so the list holds.
    const uint16_t empty[] = {0xFFFF};
    EXPECT_EQ(gamestate_flags.gamestate_flag_test_list(empty), 1);
}

TEST_F(StoryFlags, TestOnlyGroupsAnswerTheirConditions) {
    // Group 48 compares game_mode with b. Group 63 compares gate A with b + 1 for b below 30, and
    // gate B with b - 29 from there on: b 511 wants gate B at 482.
    struct {
        const char* shows;
        int32_t id;
        int32_t game_mode;
        uint16_t gate_a, gate_b;
        int32_t want1; // the answer to want 1; want 0 answers the opposite
    } cases[] = {
        {"group 48 while game_mode is b", 24576 + 23, 23, 0, 0, 1},
        {"group 48 while it is not", 24576 + 23, 24, 0, 0, 0},
        {"group 63, b 0: gate A is 1", 32256 + 0, 0, 1, 0, 1},
        {"group 63, b 29: gate A is 30", 32256 + 29, 0, 30, 0, 1},
        {"group 63, b 29, gate A 29", 32256 + 29, 0, 29, 0, 0},
        {"group 63, b 30: gate B is 1", 32256 + 30, 0, 0, 1, 1},
        {"group 63, b 511: gate B is 482", 32256 + 511, 0, 0, 482, 1},
        {"group 63, b 30 with gate A 1 only", 32256 + 30, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        gamestate_data.game_mode = c.game_mode;
        gamestate_data.gate_a = c.gate_a;
        gamestate_data.gate_b = c.gate_b;
        EXPECT_EQ(test(c.id, 1), c.want1) << c.shows;
        EXPECT_EQ(test(c.id, 0), 1 - c.want1) << c.shows;
        std::vector<uint8_t> before = all_flag_memory();
        set(c.id, 1);
        EXPECT_EQ(all_flag_memory(), before) << "setting a test-only flag does nothing: " << c.shows;
    }
    // Groups 58 to 62, 72 and 74 act when set and hold no value to read; 38399 is the last id of
    // group 74. Groups 9, 15 and 100 answer in the same way: 1 to either want.
    for (int32_t set_only : {29696, 30208, 30720, 31232, 31744, 36864, 37888, 38399, 15 * 512, 9 * 512, 100 * 512}) {
        EXPECT_EQ(test(set_only, 0), 1) << set_only;
        EXPECT_EQ(test(set_only, 1), 1) << set_only;
    }
}

TEST_F(StoryFlags, ItemsAreGivenAndTakenFromTheBagThenFromWornPlaces) {
    records_item_count = RECORDS_ITEMS;
    // Item records are indexed from id 1, so item 5 is entry 4, while bag and equipped are indexed
    // by the id itself.
    records_items[5 - 1].kind = 1;
    // Item 77 is two-handed: its data's category byte is 7, as the status screen equips it
    // into places 2 and 3; its record's kind is an equipment kind. Item 78 has kind 7 but is
    // one-handed.
    static uint8_t two_handed[16] = {0, 0, 7}, one_handed[16] = {0, 0, 2};
    // The two items are crossed on purpose of the check: 77 has category byte 7 and kind 3, 78 has
    // category byte 2 and kind 7. Code that looked at the kind would get both wrong. The data
    // arrays are static because the global records go on pointing to them.
    records_items[77 - 1] = {two_handed, 0, 0, 3, 2};
    records_items[78 - 1] = {one_handed, 0, 0, 7, 2};
    set(32768 + 5, 1);
    set(32768 + 5, 1);
    set(32768 + 5, 0);
    // Given twice and taken once leaves 1.
    EXPECT_EQ(gamestate_data.bag[5], 1);
    EXPECT_EQ(test(33280 + 5, 1), 1) << "group 65 names the same item";
    gamestate_data.bag[6] = 99;
    set(36352 + 6, 1);
    EXPECT_EQ(gamestate_data.bag[6], 99) << "at most 99";

    // Item 5 worn by joined creature 1 and by party member 4; the party is searched first.
    gamestate_data.bag[5] = 0;
    // The number of worn copies over all creatures, so it has to agree with the two places filled
    // below.
    gamestate_data.equipped[5] = 2;
    gamestate_data.creatures[1].code = 4;
    gamestate_data.creatures[1].vexling.equipped[0] = 5;
    gamestate_data.creatures[4].code = 7;
    gamestate_data.creatures[4].vexling.equipped[5] = 5;
    // Party places hold creature numbers, and -1 is an empty place. Creature 4 is the only member
    // here, while creature 1 has merely joined through its non-zero code.
    gamestate_data.party[0] = -1;
    gamestate_data.party[1] = 4;
    gamestate_data.party[2] = -1;
    EXPECT_EQ(test(32768 + 5, 1), 1) << "worn counts as owned";
    set(32768 + 5, 0);
    // Creature 1 comes first by number, so this shows that the party is searched before the
    // others. One take removes one copy: the count goes from 2 to 1.
    EXPECT_EQ(gamestate_data.creatures[4].vexling.equipped[5], 0) << "the party member's place";
    EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], 5);
    EXPECT_EQ(gamestate_data.equipped[5], 1);
    set(32768 + 5, 0);
    EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], 0) << "then the joined creatures";
    EXPECT_EQ(gamestate_data.equipped[5], 0);
    // The item taken off was not put into the bag, or it would still count as owned.
    EXPECT_EQ(test(32768 + 5, 1), 0);

    // A two-place item found in place 3 empties places 2 and 3.
    gamestate_data.equipped[77] = 1;
    int16_t* places = gamestate_data.creatures[1].vexling.equipped;
    const int16_t worn[6] = {1, 2, 77, 77, 8, 9};
    memcpy(places, worn, sizeof worn);
    gamestate_data.party[0] = 1;
    set(32768 + 77, 0);
    EXPECT_EQ(std::vector<int16_t>(places, places + 6), (std::vector<int16_t>{1, 2, 0, 0, 8, 9}));
    EXPECT_EQ(gamestate_data.equipped[77], 0);
    // The places are now 1, 2, 1, 78, 8, 9. Item 1 in place 2 must survive when 78 leaves place 3.
    places[2] = 1;
    places[3] = 78;
    gamestate_data.equipped[78] = 1;
    set(32768 + 78, 0);
    EXPECT_EQ(std::vector<int16_t>(places, places + 6), (std::vector<int16_t>{1, 2, 1, 0, 8, 9}))
        << "a one-handed item empties its own place alone";

    // Neither in the bag nor worn: nothing.
    std::vector<uint8_t> before = all_flag_memory();
    set(32768 + 6 + 1, 0);
    EXPECT_EQ(all_flag_memory(), before);
    // Item ids beyond the bag.
    EXPECT_EQ(test(32768 + 403, 0), 0);
    // An item id beyond the bag answers 0 to both wants, so asking whether it is not owned gives 0
    // as well.
    EXPECT_EQ(test(32768 + 511, 1), 0);
    set(32768 + 403, 1);
    EXPECT_EQ(all_flag_memory(), before) << "item 403 does not exist";
}

TEST_F(StoryFlags, CardsAreCountedUpAndDown) {
    set(37376 + 12, 1);
    EXPECT_EQ(gamestate_data.cards[12], 1);
    // Giving a card also sets its mark, which is kept apart from the count.
    EXPECT_EQ(gamestate_data.card_marks[12], 1);
    EXPECT_EQ(test(37376 + 12, 1), 1);
    set(37376 + 12, 0);
    set(37376 + 12, 0);
    EXPECT_EQ(gamestate_data.cards[12], 0) << "not below 0";
    EXPECT_EQ(test(37376 + 12, 0), 1);
    // 316 is the last card and 9 the highest count, so another one changes nothing.
    gamestate_data.cards[316] = 9;
    set(37376 + 316, 1);
    EXPECT_EQ(gamestate_data.cards[316], 9);
    std::vector<uint8_t> before = all_flag_memory();
    set(37376 + 317, 1);
    EXPECT_EQ(all_flag_memory(), before) << "card 317 does not exist";
    // A card that exists but is not owned answers 1 to want 0, as card 12 does above; a card that
    // does not exist answers 0.
    EXPECT_EQ(test(37376 + 317, 0), 0);
}

// Replaces the table from its first entry on and sets the count to match. An end record with b
// 0xFF counts as an entry too, so callers add it themselves.
void condition_table(std::initializer_list<gamestate_condition> records) {
    gamestate_condition_count = 0;
    for (const gamestate_condition& c : records) gamestate_conditions[gamestate_condition_count++] = c;
}

// Group 56 (56 x 512 = 28672) looks up the record whose first field is b. For records that act,
// such as a creature joining, this test already carries out the action.
int32_t condition(int32_t b) { return gamestate_flags.gamestate_flag_test(28672 + b, 1); }

// A non-zero code marks a creature as joined, and stats[0] is its level. The code n + 3 is the one
// the join action gives: creature 6 gets 9.
void join(int32_t n, int16_t level) {
    gamestate_data.creatures[n].code = n + 3;
    gamestate_data.creatures[n].vexling.stats[0] = level;
}

// id b, kind and sub-kind, argument; record 9 appears twice (the first counts).
void condition_fixture() {
    gamestate_prices_a.prices[0] = 500;
    gamestate_prices_a.count = 1;
    gamestate_prices_b.count = 1;
    // Record 4 uses range 1, so the count must be 2 for that entry to exist; range 0 is left as it
    // is.
    gamestate_mode_ranges[1] = {10, 20};
    gamestate_mode_range_count = 2;
    // The second field holds the kind in its upper four bits and the sub-kind in the lower four:
    // 0x41 is kind 4, sub-kind 1. Record 12 stands behind the 0xFF entry but within the count, and
    // would hold at game mode 15, so a 0 for it shows that the end byte stops the search.
    condition_table({{1, 0x00, 0},
                     {2, 0x01, 0},
                     {3, 0x20, 0},
                     {4, 0x30, 1},
                     {5, 0x41, 0},
                     {6, 0x40, 0},
                     {7, 0x40, 1},
                     {8, 0x40, 2},
                     {9, 0x60, 0},
                     {9, 0x30, 1},
                     {10, 0x02, 0},
                     {11, 0x21, 0},
                     {0xFF, 0, 0},
                     {12, 0x30, 1}});
}

// Both ends are included: 7207 to 7212 sets six flags.
void set_flags(int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; id++) gamestate_flags.gamestate_flag_set(id, 1);
}

TEST_F(StoryFlags, ConditionRecordsOfEveryKind) {
    // The arrange step is a plain function pointer, so its lambdas capture nothing and work on
    // globals. Records 6, 7 and 8 count the set flags among the seven from 7207 to 7213 and differ
    // only in their argument: at least 1, at most 5, exactly 6.
    struct {
        const char* shows;
        void (*arrange)();
        int32_t b, want;
    } cases[] = {
        {"items 7, 89, 167 all owned", [] { gamestate_data.bag[7] = gamestate_data.bag[89] = gamestate_data.bag[167] = 1; }, 1, 1},
        {"item 167 missing", [] { gamestate_data.bag[7] = gamestate_data.bag[89] = 1; }, 1, 0},
        {"items 105 to 156, one of them worn",
         [] {
             for (int i : {105, 119, 131, 144}) gamestate_data.bag[i] = 1;
             gamestate_data.equipped[156] = 1;
         },
         2, 1},
        {"money at the price", [] { gamestate_data.money = 500; }, 3, 1},
        {"money below the price", [] { gamestate_data.money = 499; }, 3, 0},
        {"game mode at the range's top", [] { gamestate_data.game_mode = 20; }, 4, 1},
        {"game mode above it", [] { gamestate_data.game_mode = 21; }, 4, 0},
        {"flags 4109 to 4112 set", [] { set_flags(4109, 4112); }, 5, 1},
        {"flag 4112 clear", [] { set_flags(4109, 4111); }, 5, 0},
        {"one of 7207 to 7213 set: at least 1", [] { set_flags(7213, 7213); }, 6, 1},
        {"none set", [] {}, 6, 0},
        {"six set: at most 5 fails", [] { set_flags(7207, 7212); }, 7, 0},
        {"five set: at most 5", [] { set_flags(7207, 7211); }, 7, 1},
        {"six set: exactly 6", [] { set_flags(7208, 7213); }, 8, 1},
        {"seven set: not 6", [] { set_flags(7207, 7213); }, 8, 0},
        {"an unknown kind answers 0 and hides the later record", [] { gamestate_data.game_mode = 15; }, 9, 0},
        {"an unknown item sub-kind", [] { gamestate_data.bag[7] = gamestate_data.bag[89] = gamestate_data.bag[167] = 1; }, 10, 0},
        {"no record 13", [] {}, 13, 0},
        {"a record behind the end byte is not read", [] { gamestate_data.game_mode = 15; }, 12, 0},
        {"a money action answers 0", [] {}, 11, 0},
    };
    for (const auto& c : cases) {
        // Rows do not undo what they arrange, so the reset must come first; otherwise the item 167
        // of the first row would satisfy the second. The fixture table is laid out again after it,
        // and then the row's own state.
        overlay_reset();
        condition_fixture();
        c.arrange();
        EXPECT_EQ(condition(c.b), c.want) << c.shows;
        // Want 0 gives the opposite even where no record is found: b 13 answers 0 to want 1 and 1
        // to want 0.
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(28672 + c.b, 0), 1 - c.want) << c.shows;
    }
}

TEST_F(StoryFlags, ConditionRecordsChangeMoney) {
    gamestate_prices_b.prices[2] = 1000;
    gamestate_prices_b.count = 3;
    gamestate_prices_c.prices[0] = 700;
    gamestate_prices_c.count = 1;
    // 0x21 adds the price B entry named by the argument, 0x22 takes the price C entry. With 1000
    // to add, 9999500 would become 10000500 and stops at 9999999; taking 700 from 500 stops at 0.
    condition_table({{1, 0x21, 2}, {2, 0x22, 0}, {3, 0x21, 3}, {4, 0x20, 1}, {5, 0x30, 0}, {0xFF, 0, 0}});
    struct {
        const char* shows;
        int32_t money, b, want_money;
    } cases[] = {
        {"given", 5, 1, 1005},
        {"given up to the limit", 9999500, 1, 9999999},
        {"taken", 1000, 2, 300},
        {"taken down to 0", 500, 2, 0},
        {"price B has no entry 3", 100, 3, 100},
    };
    for (const auto& c : cases) {
        gamestate_data.money = c.money;
        gamestate_flags.gamestate_flag_set(28672 + c.b, 1);
        EXPECT_EQ(gamestate_data.money, c.want_money) << c.shows;
    }
    // More money than any price set here, so a 0 for record 4 comes from the entry not existing
    // and not from too little money. An argument beyond its table answers 0 to both wants.
    gamestate_data.money = 1 << 30;
    for (int32_t want : {1, 0}) {
        EXPECT_EQ(test(28672 + 4, want), 0) << "price A has no entry 1";
        EXPECT_EQ(test(28672 + 5, want), 0) << "no game-mode ranges";
        EXPECT_EQ(test(28672 + 3, want), 0) << "price B has no entry 3";
    }
}

TEST_F(StoryFlags, PartyTests) {
    // The party is creatures 0 and 5 with an empty place between them; creature 3 has joined but
    // stays outside. Their levels add up to 20 + 50 = 70, which meets 15 x 2 + 30 = 60 but not 15
    // x 3 + 30 = 75.
    gamestate_data.party[0] = 0;
    gamestate_data.party[1] = -1;
    gamestate_data.party[2] = 5;
    gamestate_data.party_row = 2;
    join(0, 20);
    join(5, 50);
    join(3, 45);
    condition_table({{0, 0x10, 2},  {1, 0x11, 3},  {2, 0x11, 1}, {3, 0x12, 5}, {4, 0x12, 3},  {5, 0x14, 5},
                     {6, 0x14, 3},  {7, 0x14, 0},  {8, 0x15, 2}, {9, 0x15, 3}, {10, 0x16, 1}, {11, 0x16, 3},
                     {12, 0x17, 0}, {13, 0x19, 0}, {14, 0x1A, 0}, {15, 0x11, 8}, {16, 0x16, 200}, {17, 0x14, 9},
                     {0xFF, 0, 0}});
    struct {
        const char* shows;
        int32_t b, want;
    } cases[] = {
        {"row 2 was chosen", 0, 1},
        {"creature 3 joined", 1, 1},
        {"creature 1 did not", 2, 0},
        {"creature 5 is in the party", 3, 1},
        {"creature 3 is not", 4, 0},
        {"creature 5 joined with level 50", 5, 1},
        {"creature 3 joined with level 45", 6, 1},
        {"creature 0 has level 20", 7, 0},
        {"party levels 70 >= 15 x 2 + 30", 8, 1},
        {"party levels 70 < 15 x 3 + 30", 9, 0},
        {"creature 1 has not joined", 10, 1},
        {"creature 3 has", 11, 0},
        {"creature 0 is joined with level 20", 12, 0},
        {"not all eight joined", 13, 0},
        {"sub-kind 10", 14, 0},
        {"creature 8 does not exist", 15, 0},
        {"creature 200 does not exist", 16, 0},
        {"creature 9 does not exist", 17, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(condition(c.b), c.want) << c.shows;
    // A creature number beyond the eight answers 0 to both wants, unlike a record that is simply
    // not in the table, for which want 0 gives 1.
    for (int32_t b : {15, 16, 17}) EXPECT_EQ(test(28672 + b, 0), 0) << "no creature " << b << ": no answer either way";

    // Creatures 5 and 3 have levels 50 and 45, so creature 0 with its 20 was the one holding the
    // condition back.
    gamestate_data.creatures[0].vexling.stats[0] = 45;
    EXPECT_EQ(condition(12), 1) << "every joined creature above 44";
    for (int n = 0; n < 8; n++) gamestate_data.creatures[n].code = n + 3;
    EXPECT_EQ(condition(13), 1) << "all eight joined";

    // Actions: a creature joins; the party is healed.
    condition_table({{20, 0x13, 6}, {21, 0x18, 0}, {22, 0x13, 8}, {0xFF, 0, 0}});
    // The loop above joined all eight, so creature 6 has to be taken out again for the join to be
    // visible.
    gamestate_data.creatures[6].code = 0;
    EXPECT_EQ(condition(20), 1);
    EXPECT_EQ(gamestate_data.creatures[6].code, 9);
    for (int n : {0, 5, 1}) {
        int16_t* s = gamestate_data.creatures[n].vexling.stats;
        // Two pairs of a current value and its maximum: healing must bring 1 up to 80 and 2 up to
        // 40.
        s[2] = 1, s[3] = 80, s[4] = 2, s[5] = 40;
    }
    // The action runs although the value is 0: a record that acts does not depend on the value
    // being set.
    gamestate_flags.gamestate_flag_set(28672 + 21, 0);
    for (int n : {0, 5}) {
        const int16_t* s = gamestate_data.creatures[n].vexling.stats;
        EXPECT_EQ(std::vector<int16_t>({s[2], s[4]}), std::vector<int16_t>({80, 40})) << "member " << n;
    }
    EXPECT_EQ(gamestate_data.creatures[1].vexling.stats[2], 1) << "not in the party";
    std::vector<uint8_t> before = all_flag_memory();
    EXPECT_EQ(condition(22), 0) << "creature 8 does not exist";
    EXPECT_EQ(all_flag_memory(), before);
}

// A global, because set_substate is a plain function pointer that cannot carry a reference to a
// local.
int32_t substate_seen;
void record_substate(task_object*, int32_t value) { substate_seen = value; }

TEST_F(StoryFlags, ConditionKind50WakesTheFirstTaskOfClass22) {
    condition_table({{3, 0x50, 0}, {0xFF, 0, 0}});
    EXPECT_EQ(condition(3), 0) << "no task of class 22";
    task_object task{};
    task.cls = 22;
    task.set_substate = record_substate;
    // The task lives on this test's stack, so it must be taken off the list before the test
    // returns.
    heap_objects.heap_objects_add(&task);
    // A value the record cannot pass, so that a routine that was not called shows.
    substate_seen = -1;
    EXPECT_EQ(condition(3), 1);
    // The value handed over is the record's b, 3, and not its argument, 0.
    EXPECT_EQ(substate_seen, 3);
    heap_objects.heap_objects_remove(&task);
}

TEST_F(StoryFlags, StrengthComparesThePartysSummedTotals) {
    records_item_count = 0;
    gamestate_strength_thresholds[4] = 300;
    gamestate_strength_threshold_count = 5;
    // Members 2 and 7 add up to 150 + 149 = 299, one short of 300, and then to exactly 300, which
    // is enough. Creature 3 with 500 would pass the threshold by itself if it were counted.
    gamestate_data.party[0] = 2;
    gamestate_data.party[1] = -1;
    gamestate_data.party[2] = 7;
    gamestate_data.creatures[2].vexling.stats[11] = 150;
    gamestate_data.creatures[7].vexling.stats[11] = 149;
    gamestate_data.creatures[3].vexling.stats[11] = 500; // not in the party
    EXPECT_EQ(test(29184 + 4, 1), 0);
    gamestate_data.creatures[7].vexling.stats[11] = 150;
    EXPECT_EQ(test(29184 + 4, 1), 1);
    EXPECT_EQ(test(29184 + 4, 0), 0);
    EXPECT_EQ(test(29184 + 5, 1), 0) << "threshold 5 is beyond the table";
    EXPECT_EQ(test(29184 + 5, 0), 0);
}

TEST_F(StoryFlags, ActionGroupsCallTheFieldWhileItIsTheStage) {
    // Group 59 with b 4 asks for card battle 2 x 4 + 1 = 9 and group 60 for 10. The rows for group
    // 61 sit on both sides of each change of target: 29 and 30, 67 and 68, 74 and 75.
    struct {
        const char* shows;
        int32_t id;
        std::vector<field_call> want;
    } cases[] = {
        {"group 58: battle entry b", 29696 + 3, {{"battle", 3, 0}}},
        {"group 59: card battle 2b + 1", 30208 + 4, {{"leave", 0x0700, 9}}},
        {"group 60: card battle 2b + 2", 30720 + 4, {{"leave", 0x0700, 10}}},
        {"group 61, b 0: item shop", 31232 + 0, {{"leave", 0x0F00, 0}}},
        {"group 61, b 29: item shop", 31232 + 29, {{"leave", 0x0F00, 29}}},
        {"group 61, b 30: the field's screen", 31232 + 30, {{"screen", 30, 0}}},
        {"group 61, b 49: card shop", 31232 + 49, {{"leave", 0x1300, 49}}},
        {"group 61, b 67: card shop", 31232 + 67, {{"leave", 0x1300, 67}}},
        {"group 61, b 68: the field's screen", 31232 + 68, {{"screen", 68, 0}}},
        {"group 61, b 74: card shop", 31232 + 74, {{"leave", 0x1300, 74}}},
        {"group 61, b 75: the field's screen", 31232 + 75, {{"screen", 75, 0}}},
        {"group 62, b 0: lab", 31744 + 0, {{"leave", 0x0D00, 0}}},
        {"group 62, b 1: name entry", 31744 + 1, {{"leave", 0x0B00, 0}}},
        {"group 62, b 2: nothing", 31744 + 2, {}},
        {"group 72, b 0: event entry 0", 36864 + 0, {{"event", 0, 0}}},
        {"group 72, b 123: the last event entry", 36864 + 123, {{"event", 123, 0}}},
        {"group 72, b 124: beyond the event-id table", 36864 + 124, {}},
        {"group 74: training with b", 37888 + 6, {{"leave", 0x0A00, 6}}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> before = all_flag_memory();
        calls.clear();
        set(c.id, 0);
        // The stage is not loaded yet, so the flag must do nothing. That is why enter_field comes
        // after this check and the reset at the end of the loop takes the stage away again for the
        // next row.
        EXPECT_EQ(calls, std::vector<field_call>()) << "off the field: " << c.shows;
        enter_field();
        // Setting such a flag to 0 makes the same call as setting it to 1.
        for (int32_t value : {1, 0}) {
            calls.clear();
            set(c.id, value);
            EXPECT_EQ(calls, c.want) << c.shows << ", value " << value;
        }
        EXPECT_EQ(all_flag_memory(), before) << c.shows;
        overlay_reset();
    }
}

TEST_F(StoryFlags, FlagListsStopAtTheFirstFailingPair) {
    // Pairs of id and value up to 0xFFFF. Ids 0x201 to 0x204 are bits 1 to 4 of group 1's first
    // byte: bit 1 is set and cleared again, bits 2 and 3 stay, which gives 0x04 + 0x08 = 0x0C.
    // Reading past the end would add 0x10.
    const uint16_t sets[] = {0x0201, 1, 0x0202, 1, 0x0201, 0, 0x0203, 1, 0xFFFF, 1, 0x0204, 1};
    gamestate_flags.gamestate_flag_set_list(sets);
    EXPECT_EQ(gamestate_data.flag_bytes[0], 0x0C) << "0x201 set and cleared, 0x204 after the end";
    const uint16_t holds[] = {0x0202, 1, 0x0201, 0, 0x0203, 1, 0xFFFF};
    // Its first pair holds and the second does not, so one failing pair is enough for 0.
    const uint16_t fails[] = {0x0202, 1, 0x0201, 1, 0xFFFF};
    EXPECT_EQ(gamestate_flags.gamestate_flag_test_list(holds), 1);
    EXPECT_EQ(gamestate_flags.gamestate_flag_test_list(fails), 0);
}

TEST_F(StoryFlags, EnteringAMapClearsTransientFlagsAndTakesTheCardBattlesResult) {
    // The card battle's result fills bytes 4 to 7, and map 0x0700 as the previous one marks a
    // return from a card battle. A win sets flags 16 to 18, a loss clears flag 16, and the result
    // is then zeroed. In the last row byte 2 ends as 0x07, so ids 0 to 23 must be cleared before
    // the win is entered. Its result 1 << 24 has a zero low byte, so all 32 bits have to be looked
    // at.
    struct {
        const char* shows;
        int32_t new_map, previous_map, result;
        std::vector<uint8_t> want; // group 0's eight bytes
    } cases[] = {
        {"the same map again", 0, 0x0201, 5, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}},
        {"a new map: ids 0 to 23 cleared", 1, 0x0201, 5, {0, 0, 0, 0xFF, 5, 0, 0, 0}},
        {"back from a card battle that was won", 0, 0x0700, 5, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"back from a card battle that was lost", 0, 0x0700, 0, {0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0}},
        {"a new map after a card battle", 1, 0x0700, 1 << 24, {0, 0, 0x07, 0xFF, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // All 32 flags start set, so each cleared one shows; ids 24 to 31 must stay set in every
        // row.
        memset(gamestate_flags.bytes, 0xFF, 4);
        memcpy(gamestate_flags.bytes + 4, &c.result, 4);
        gamestate_data.new_map = c.new_map;
        gamestate_data.previous_map = c.previous_map;
        gamestate_flags.gamestate_map_enter_flags();
        EXPECT_EQ(std::vector<uint8_t>(gamestate_flags.bytes, gamestate_flags.bytes + 8), c.want) << c.shows;
    }
}

}} // namespace
