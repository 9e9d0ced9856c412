// Story flags: the bit groups in the game state and group 0, the groups that test conditions
// (game mode, party, money, items, cards, gate values) and the groups whose setting acts (give
// or take an item or card, leave the field for a screen, start a battle or an event).
#include <cstring>
#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/task.h"

// Routes story flags by a 16-bit id: the bits from 9 up pick a group and the low nine bits a
// number b, so 4109 is group 8, number 13. Some groups are stored bits, while others stand for
// items, cards, conditions or actions. gamestate_flag_set and gamestate_flag_test split the id and
// send it to the helpers for that group; the list functions run pairs through them. A test can
// change the game too, because some conditions act when evaluated. The tables below must be
// filled, with their counts, before conditions that use them can hold.
GAME_DATA(main) gamestate_flags_record gamestate_flags = {
    {}, gamestate_flag_test_list, gamestate_flag_set, gamestate_flag_test, gamestate_flag_set_list,
    gamestate_map_enter_flags,
};
// Searched from the start up to the count or to a record with id 0xFF, whichever comes first.
GAME_BSS(main) gamestate_condition gamestate_conditions[FLAGS_CONDITIONS];
GAME_BSS(main) uint32_t gamestate_condition_count;
// The three price tables serve different subtests of money_test: A is compared with the money, B
// is added to it and C is taken from it.
GAME_BSS(main) gamestate_price_table gamestate_prices_a;
GAME_BSS(main) gamestate_price_table gamestate_prices_b;
GAME_BSS(main) gamestate_price_table gamestate_prices_c;
// Both ends of a range belong to it.
GAME_BSS(main) gamestate_mode_range gamestate_mode_ranges[FLAGS_ARGUMENTS];
GAME_BSS(main) uint32_t gamestate_mode_range_count;
// Indexed by the b of a GROUP_STRENGTH flag and compared with the sum for the whole party.
GAME_BSS(main) int32_t gamestate_strength_thresholds[FLAGS_THRESHOLDS];
GAME_BSS(main) uint32_t gamestate_strength_threshold_count;

namespace {

enum : int32_t {
    GROUP_MODE = 48,
    GROUP_CONDITION = 56,
    GROUP_STRENGTH = 57,
    GROUP_BATTLE = 58,
    GROUP_CARD_BATTLE_ODD = 59,
    GROUP_CARD_BATTLE_EVEN = 60,
    GROUP_SHOP = 61,
    GROUP_LAB = 62,
    GROUP_GATE = 63,
    GROUP_ITEMS_FIRST = 64,
    GROUP_ITEMS_LAST = 71,
    GROUP_EVENT = 72,
    GROUP_CARDS = 73,
    GROUP_TRAINING = 74,
    // The high byte of a map is its stage, as overlay_load_stage reads it: 0x0700 is stage 7 and
    // 0x1300 is stage 19.
    MAP_CARD_BATTLE = 0x0700,
    MAP_TRAINING = 0x0A00,
    MAP_NAME_ENTRY = 0x0B00,
    MAP_LAB = 0x0D00,
    MAP_ITEM_SHOP = 0x0F00,
    MAP_CARD_SHOP = 0x1300,
    BAG_MAX = 99,
    MONEY_MAX = 9999999,
    GATE_B_FIRST = 30,
    ITEM_DATA_CATEGORY = 2, // the byte of an item's data that names its equipment place
    TWO_PLACE_CATEGORY = 7, // an item worn in places 2 and 3
    LEVEL_STRONG = 44,  // levels above this count as strong
    STAT_STRENGTH = 11,
    CLASS_CONDITION_TASK = 22,
    CONDITION_TASK_SUBSTATE = 3,
    FLAG_CARD_WON = 16,
    FLAG_CARD_BATTLE_DONE = 17,
    FLAG_MAP_ENTERED = 18,
};

// Both markers are negative so that they cannot be mistaken for the results 0 and 1.
// gamestate_flag_test must sort them out before it compares with want.
constexpr int32_t NO_ANSWER = -1;  // an index beyond its table: the test answers 0, the set does nothing
constexpr int32_t NOT_A_TEST = -2; // the group is not a test-only one

// The bit groups: where each group's bytes start and how many it has.
struct bit_group {
    int32_t group;
    uint32_t base; // in gamestate_data; group 0 lives in gamestate_flags
    // Counted in bytes: a room of 8 holds flags 0 to 63.
    uint32_t room;
};
// From group 1 on the groups lie back to back in gamestate_data: 0x2644 + 18 is 0x2656, where
// group 2 starts. The bases are raw offsets, so moving a field ahead of them in the record breaks
// them.
constexpr bit_group bit_groups[] = {
    {0, 0, 8},           {1, 0x2644, 18}, {2, 0x2656, 2},  {3, 0x2658, 1},   {4, 0x2659, 1},
    {5, 0x265A, 4},      {6, 0x265E, 8},  {7, 0x2666, 12}, {8, 0x2672, 4},   {12, 0x2676, 2},
    {13, 0x2678, 9},     {14, 0x2681, 11}, {16, 0x268C, 30}, {32, 0x26AA, 26},
};

// Null is a normal answer here; it sends the caller on to the groups that have no stored bits.
const bit_group* bit_group_of(int32_t group) {
    for (const bit_group& g : bit_groups)
        if (g.group == group) return &g;
    return nullptr;
}

// Changed from the console, which reached other fields of the game state: a byte beyond the
// group's room is no flag.
uint8_t* flag_byte(const bit_group& g, int32_t id, int32_t b) {
    // Number 13 lies in byte 1; the caller picks bit 5 of it with b & 7.
    uint32_t byte = (uint32_t)b >> 3;
    if (byte >= g.room) {
        port_log("flags: 0x%04X is beyond group %d (%d bytes)", id, g.group, (int)g.room);
        return nullptr;
    }
    if (g.group == 0) return &gamestate_flags.bytes[byte];
    return (uint8_t*)&gamestate_data + g.base + byte;
}

// Changed from the console, which read past its tables: an index beyond a table's count
// names nothing.
bool in_table(const char* table, int64_t index, uint32_t count) {
    // The index is 64-bit, so a negative one stays negative in the comparison with the unsigned
    // count and is refused.
    if (index >= 0 && index < count) return true;
    port_log("flags: %s has no entry %lld (%u entries)", table, (long long)index, (unsigned)count);
    return false;
}

// An item counts as owned in the bag or worn by a creature. The caller must have checked the item
// index.
bool owned(int32_t item) { return gamestate_data.bag[item] != 0 || gamestate_data.equipped[item] != 0; }

bool all_owned(std::initializer_list<int32_t> items) {
    for (int32_t item : items)
        if (!owned(item)) return false;
    return true;
}

bool creature_in_range(int32_t n) { return in_table("the creatures", n, GAMESTATE_CREATURES); }

// No range check here or in joined; callers test the index first or loop within the creature
// count.
int16_t level_of(int32_t n) { return gamestate_data.creatures[n].vexling.stats[0]; }
bool joined(int32_t n) { return gamestate_data.creatures[n].code != 0; }

// Answers 1, 0 or NO_ANSWER for a bad creature index. Not a pure test: subs 3 and 8 change the
// game state and then answer 1.
int32_t party_test(int32_t sub, int32_t a) {
    const int32_t* party = gamestate_data.party;
    switch (sub) {
    case 0: return a == gamestate_data.party_row;
    case 1: return creature_in_range(a) ? joined(a) : NO_ANSWER;
    case 2: return a == party[0] || a == party[1] || a == party[2];
    case 3:
        if (!creature_in_range(a)) return NO_ANSWER;
        // Makes the creature joined, with the same code as gamestate_select_party_row gives, but
        // does not place it in the party.
        gamestate_data.creatures[a].code = a + 3;
        return 1;
    case 4: return creature_in_range(a) ? joined(a) && level_of(a) > LEVEL_STRONG : NO_ANSWER;
    case 5: {
        int32_t levels = 0;
        for (int32_t k = 0; k < 3; k++)
            if (party[k] >= 0 && party[k] < (int32_t)GAMESTATE_CREATURES) levels += level_of(party[k]);
        // With a = 2 the levels of the party must add up to at least 60. Empty slots add nothing.
        return levels >= 15 * a + 30;
    }
    case 6: return creature_in_range(a) ? !joined(a) : NO_ANSWER;
    // Holds when no joined creature is at level 44 or below, which is also so when none has
    // joined.
    case 7:
        for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++)
            if (joined(n) && level_of(n) <= LEVEL_STRONG) return 0;
        return 1;
    case 8:
        for (int32_t k = 0; k < 3; k++) {
            if (party[k] < 0 || party[k] >= (int32_t)GAMESTATE_CREATURES) continue;
            int16_t* stats = gamestate_data.creatures[party[k]].vexling.stats;
            // Refills the party's current HP and MP from their maximums. Members that are not in
            // the party get nothing.
            stats[2] = stats[3];
            stats[4] = stats[5];
        }
        return 1;
    case 9:
        for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++)
            if (!joined(n)) return 0;
        return 1;
    default: return 0;
    }
}

// Sub 0 only compares. Subs 1 and 2 change the money and answer 0, so in a test list they pass
// with a wanted value of 0 and stop the list with 1, after the change is made.
int32_t money_test(int32_t sub, int32_t a) {
    int32_t& money = gamestate_data.money;
    switch (sub) {
    case 0:
        if (!in_table("price table A", a, gamestate_prices_a.count)) return NO_ANSWER;
        return money >= gamestate_prices_a.prices[a];
    case 1: {
        if (!in_table("price table B", a, gamestate_prices_b.count)) return NO_ANSWER;
        // Summed in 64 bits so that a large price cannot overflow before the cap: 9999000 + 5000
        // ends as 9999999.
        int64_t sum = (int64_t)money + gamestate_prices_b.prices[a];
        money = sum > MONEY_MAX ? MONEY_MAX : (int32_t)sum;
        return 0;
    }
    case 2:
        if (!in_table("price table C", a, gamestate_prices_c.count)) return NO_ANSWER;
        // A price above the money leaves 0, not a debt.
        money = money - gamestate_prices_c.prices[a] < 0 ? 0 : money - gamestate_prices_c.prices[a];
        return 0;
    default: return 0;
    }
}

// Sub 1 needs four flags of group 8 all set. Sub 0 counts how many of seven flags of group 14 are
// set and lets a pick the comparison. With all seven set only a = 0 holds, since a = 1 means at
// most 5 and a = 2 exactly 6.
int32_t flag_count_test(int32_t sub, int32_t a) {
    if (sub == 1) {
        for (int32_t id = 4109; id <= 4112; id++)
            if (!gamestate_flag_test(id, 1)) return 0;
        return 1;
    }
    if (sub != 0) return 0;
    int32_t n = 0;
    for (int32_t id = 7207; id <= 7213; id++) n += gamestate_flag_test(id, 1);
    switch (a) {
    case 0: return n >= 1;
    case 1: return n <= 5;
    case 2: return n == 6;
    default: return 0;
    }
}

// Changed from the console, which needed the task: without one r is 0.
int32_t wake_condition_task() {
    task_object* task = heap_objects.heap_objects_find(CLASS_CONDITION_TASK, -1, -1);
    if (!task) return 0;
    task->set_substate(task, CONDITION_TASK_SUBSTATE);
    return 1;
}

// The first record whose id is b; its result r (0 when no record has the id), or NO_ANSWER.
int32_t condition_result(int32_t b) {
    uint32_t count = gamestate_condition_count < FLAGS_CONDITIONS ? gamestate_condition_count : FLAGS_CONDITIONS;
    for (uint32_t i = 0; i < count && gamestate_conditions[i].id != 0xFF; i++) {
        const gamestate_condition& c = gamestate_conditions[i];
        if (c.id != b) continue;
        // The low half of op is the subtest and the high half the kind: op 0x15 is party_test with
        // sub 5. The first record with the id decides, so a later one with the same id is not
        // reached.
        int32_t sub = c.op & 0x0F;
        switch (c.op & 0xF0) {
        case 0x00:
            return sub == 0 ? all_owned({7, 89, 167}) : sub == 1 ? all_owned({105, 119, 131, 144, 156}) : 0;
        case 0x10: return party_test(sub, c.arg);
        case 0x20: return money_test(sub, c.arg);
        case 0x30:
            if (!in_table("the game-mode ranges", c.arg, gamestate_mode_range_count)) return NO_ANSWER;
            return gamestate_mode_ranges[c.arg].low <= gamestate_data.game_mode &&
                   gamestate_data.game_mode <= gamestate_mode_ranges[c.arg].high;
        case 0x40: return flag_count_test(sub, c.arg);
        case 0x50: return wake_condition_task();
        default: return 0;
        }
    }
    return 0;
}

// Uses the totals, so worn items, reductions and set bonuses count and not just the bare stats.
int32_t party_strength() {
    int32_t sum = 0;
    for (int32_t k = 0; k < 3; k++) {
        int32_t n = gamestate_data.party[k];
        // An empty slot must be skipped here: gamestate_creature_totals would leave totals
        // unwritten and the sum would take in stray values.
        if (n < 0 || n >= (int32_t)GAMESTATE_CREATURES) continue;
        int16_t totals[VEXLING_TOTALS];
        gamestate_data.funcs.gamestate_creature_totals(n, totals);
        sum += totals[STAT_STRENGTH];
    }
    return sum;
}

// A test-only group's condition, NO_ANSWER, or NOT_A_TEST.
int32_t condition_of(int32_t group, int32_t b) {
    switch (group) {
    case GROUP_MODE: return gamestate_data.game_mode == b;
    case GROUP_STRENGTH:
        if (!in_table("the strength table", b, gamestate_strength_threshold_count)) return NO_ANSWER;
        return party_strength() >= gamestate_strength_thresholds[b];
    // Both gate values count from 1. Numbers 0 to 29 ask about gate_a, so 4 asks for 5; from 30 on
    // they ask about gate_b, so 30 asks for 1.
    case GROUP_GATE: return b < GATE_B_FIRST ? gamestate_data.gate_a == b + 1 : gamestate_data.gate_b == b - 29;
    default: return NOT_A_TEST;
    }
}

// With 99 in the bag the item is dropped without a message.
void give_item(int32_t item) {
    if (gamestate_data.bag[item] < BAG_MAX) gamestate_data.bag[item]++;
}

// The first place that wears the item among the party's creatures, then the joined ones.
bool unequip(int32_t item, int32_t n) {
    int16_t* places = gamestate_data.creatures[n].vexling.equipped;
    for (int32_t p = 0; p < (int32_t)VEXLING_EQUIPPED; p++) {
        if (places[p] != item) continue;
        const records_item_record* record = records_funcs.records_item(item);
        // Such an item fills places 2 and 3 together, so both are cleared whichever was found
        // first; otherwise half of it would stay worn.
        if (record && record->equipment && record->equipment[ITEM_DATA_CATEGORY] == TWO_PLACE_CATEGORY)
            places[2] = places[3] = 0;
        else
            places[p] = 0;
        // Lowered by one even when two places were cleared: a two-place item counts as one worn
        // copy.
        gamestate_data.equipped[item]--;
        return true;
    }
    return false;
}

// Takes one copy, from the bag if it has any. Only then is a worn one removed, first from the
// party in slot order and then from the joined creatures by index. An item not owned changes
// nothing.
void take_item(int32_t item) {
    if (gamestate_data.bag[item] > 0) {
        gamestate_data.bag[item]--;
        return;
    }
    if (!gamestate_data.equipped[item]) return;
    for (int32_t n : gamestate_data.party)
        if (n >= 0 && n < (int32_t)GAMESTATE_CREATURES && unequip(item, n)) return;
    for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++)
        if (gamestate_data.creatures[n].code > 2 && unequip(item, n)) return;
}

// The field's routines act only while the field is the stage; on another stage the action
// is logged and dropped.
bool field_is_stage(int32_t id) {
    // Tier 1 is the slot that overlay_load_stage fills. The field's addresses have meaning only
    // while its overlay is in that slot, so this check must come before they are resolved.
    const overlay_desc* stage = overlay_current(1);
    if (stage && strcmp(stage->name, "FIELDSTG") == 0) return true;
    port_log("flags: 0x%04X acts on the field, which is not the stage", id);
    return false;
}

// Call only after field_is_stage has answered true.
void field_call(uint32_t address, int32_t b) { ((void (*)(int32_t))overlay_resolve(1, address))(b); }

// Asks the field to leave for the map with the parameter. The id serves only for the log line when
// the field is not the stage.
void leave(int32_t id, int32_t map, int32_t parameter) {
    if (!field_is_stage(id)) return;
    ((void (*)(int32_t, int32_t, int32_t, int32_t, int32_t))overlay_resolve(1, FIELD_LEAVE_ADDRESS))(map, parameter, 0,
                                                                                                      0, 0);
}

// Numbers 0 to 29 open the item shop and 49 to 67 and 70 to 74 the card shop, both as scene
// changes with b as the parameter. The rest, such as 30 or 68, open a screen within the field.
void shop(int32_t id, int32_t b) {
    if (b <= 29)
        leave(id, MAP_ITEM_SHOP, b);
    else if ((b >= 49 && b <= 67) || (b >= 70 && b <= 74))
        leave(id, MAP_CARD_SHOP, b);
    else if (field_is_stage(id))
        field_call(FIELD_OPEN_SCREEN_ADDRESS, b);
}

// Runs the action of a set-only group. Test-only and unknown groups end in the default case, so
// setting them does nothing.
void act(int32_t id, int32_t group, int32_t b) {
    switch (group) {
    case GROUP_BATTLE:
        if (field_is_stage(id)) field_encounter_funcs.field_battle_start(b);
        return;
    // The two groups split the battle parameters between them: b = 3 gives 7 here and 8 in the
    // even group.
    case GROUP_CARD_BATTLE_ODD: leave(id, MAP_CARD_BATTLE, 2 * b + 1); return;
    case GROUP_CARD_BATTLE_EVEN: leave(id, MAP_CARD_BATTLE, 2 * b + 2); return;
    case GROUP_SHOP: shop(id, b); return;
    case GROUP_LAB:
        // A number other than 0 and 1 does nothing.
        if (b == 0) leave(id, MAP_LAB, 0);
        if (b == 1) leave(id, MAP_NAME_ENTRY, 0);
        return;
    case GROUP_EVENT:
        // The number is checked before the stage, so a bad event id is logged as such on any
        // stage.
        if (in_table("the field's event ids", b, FLAGS_FIELD_EVENT_IDS) && field_is_stage(id))
            field_call(FIELD_EVENT_BY_ID_ADDRESS, b);
        return;
    case GROUP_TRAINING: leave(id, MAP_TRAINING, b); return;
    default: return;
    }
}

// Bytes 4 to 7 of group 0, read as one word. They are the same storage as flags 32 to 63, so
// setting one of those flags changes the result.
int32_t result_word() {
    int32_t word;
    memcpy(&word, gamestate_flags.bytes + 4, 4);
    return word;
}

} // namespace

// The list holds pairs of id and wanted value up to FLAGS_LIST_END; an empty list answers 1. It
// stops at the first pair that fails, so conditions that act do not run when they stand after it.
int32_t gamestate_flag_test_list(const uint16_t* list) {
    for (; list[0] != FLAGS_LIST_END; list += 2)
        if (!gamestate_flag_test(list[0], list[1])) return 0;
    return 1;
}

// Any value but 0 sets. For stored bits, items and cards the value chooses between giving and
// taking; conditions and actions ignore it and run in both cases.
void gamestate_flag_set(int32_t id, int32_t value) {
    id &= 0xFFFF;
    int32_t group = id >> 9, b = id & 0x1FF;
    if (const bit_group* g = bit_group_of(group)) {
        uint8_t* byte = flag_byte(*g, id, b);
        if (!byte) return;
        if (value)
            *byte = (uint8_t)(*byte | 1 << (b & 7));
        else
            *byte = (uint8_t)(*byte & ~(1 << (b & 7)));
    } else if (group >= GROUP_ITEMS_FIRST && group <= GROUP_ITEMS_LAST) {
        // Groups 64 to 71 share one item table, as only b is used: 0x8007 and 0x8207 both mean
        // item 7.
        if (!in_table("the items", b, GAMESTATE_ITEMS)) return;
        if (value)
            give_item(b);
        else
            take_item(b);
    } else if (group == GROUP_CARDS) {
        if (!in_table("the cards", b, GAMESTATE_CARDS)) return;
        // Giving goes through gamestate_add_point for its cap and its mark. Taking only lowers the
        // count and stops at 0.
        if (value)
            gamestate_data.funcs.gamestate_add_point(b, 1);
        else if (gamestate_data.cards[b] > 0)
            gamestate_data.cards[b]--;
    } else if (group == GROUP_CONDITION) {
        // Evaluated for its effects, such as joining a creature or changing the money; the result
        // is dropped.
        condition_result(b);
    } else {
        act(id, group, b);
    }
}

// Answers 1 when the flag's state agrees with want, so a want of 0 tests that a flag is clear or
// an item is not owned.
int32_t gamestate_flag_test(int32_t id, int32_t want) {
    id &= 0xFFFF;
    int32_t group = id >> 9, b = id & 0x1FF;
    bool wanted = want != 0;
    if (const bit_group* g = bit_group_of(group)) {
        const uint8_t* byte = flag_byte(*g, id, b);
        // A number beyond its table fails with either want; it does not count as a clear flag.
        if (!byte) return 0;
        return ((*byte >> (b & 7) & 1) != 0) == wanted;
    }
    if (group >= GROUP_ITEMS_FIRST && group <= GROUP_ITEMS_LAST) {
        if (!in_table("the items", b, GAMESTATE_ITEMS)) return 0;
        return owned(b) == wanted;
    }
    if (group == GROUP_CARDS) {
        if (!in_table("the cards", b, GAMESTATE_CARDS)) return 0;
        return (gamestate_data.cards[b] != 0) == wanted;
    }
    int32_t r = group == GROUP_CONDITION ? condition_result(b) : condition_of(group, b);
    // These groups have no state to compare, so they pass with either want and do not block a
    // list.
    if (r == NOT_A_TEST) return 1; // set-only and unknown groups
    if (r == NO_ANSWER) return 0;
    // A condition must equal want exactly, so a want of 2 fails against a result of 1. The other
    // groups compare only zero with nonzero.
    return group == GROUP_CONDITION ? r == want : (r != 0) == wanted;
}

// Pairs of id and value, run in list order to the end mark. An entry that does nothing does not
// stop the ones after it.
void gamestate_flag_set_list(const uint16_t* list) {
    for (; list[0] != FLAGS_LIST_END; list += 2) gamestate_flag_set(list[0], list[1]);
}

// Prepares group 0 for the map just entered. It reads new_map and previous_map, so the map change
// must have been applied before.
void gamestate_map_enter_flags() {
    if (gamestate_data.new_map) {
        // Three bytes are flags 0 to 23. The result word at byte 4 is left alone, as it is still
        // needed below.
        memset(gamestate_flags.bytes, 0, 3);
        gamestate_flag_set(FLAG_MAP_ENTERED, 0);
    }
    // Only on return from map 0x0700 itself. These flags are set after the clearing above, which
    // would otherwise wipe them on a new map.
    if (gamestate_data.previous_map != MAP_CARD_BATTLE) return;
    gamestate_flag_set(FLAG_CARD_BATTLE_DONE, 1);
    gamestate_flag_set(FLAG_MAP_ENTERED, 1);
    gamestate_flag_set(FLAG_CARD_WON, result_word() != 0);
    // Cleared after it has been read into FLAG_CARD_WON, so that an old win does not count for the
    // next card battle.
    memset(gamestate_flags.bytes + 4, 0, 4);
}
