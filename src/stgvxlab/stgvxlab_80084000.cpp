// The lab's rules: the exchange's candidates, the skill view's list, the chooser's layout, the
// technique slots' bits and the skill charts.
#include "src/stgvxlab/stgvxlab_80084000.h"

#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"

// Per creature, tier by tier, four nodes of {required count, ids}.
GAME_DATA(stgvxlab) lab_chart lab_skill_charts[LAB_CREATURES] = {
    // creature 0
    {{{3, {386, 389, 392, 0, 0}}, {4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{5, {259, 254, 148, 359, 381}}, {3, {27, 196, 372, 0, 0}}, {4, {260, 19, 0, 230, 151}}, {3, {374, 375, 376, 0, 0}}},
     {{3, {234, 144, 59, 0, 0}}, {3, {20, 211, 214, 0, 0}}, {1, {56, 0, 0, 0, 0}}, {4, {6, 66, 378, 377, 0}}},
     {{3, {367, 368, 369, 0, 0}}, {3, {387, 390, 393, 0, 0}}, {3, {388, 391, 394, 0, 0}}, {0, {0, 0, 0, 0, 0}}}},
    // creature 1
    {{{3, {388, 391, 394, 0, 0}}, {3, {374, 375, 376, 0, 0}}, {1, {56, 0, 0, 0, 0}}, {5, {259, 254, 148, 359, 381}}},
     {{3, {27, 196, 372, 0, 0}}, {4, {6, 66, 378, 377, 0}}, {3, {367, 368, 369, 0, 0}}, {4, {260, 19, 0, 230, 151}}},
     {{3, {20, 211, 214, 0, 0}}, {3, {234, 144, 59, 0, 0}}, {3, {387, 390, 393, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {3, {0, 386, 389, 392, 0}}, {0, {0, 0, 0, 0, 0}}}},
    // creature 2
    {{{3, {387, 390, 393, 0, 0}}, {5, {259, 254, 148, 359, 381}}, {3, {0, 27, 196, 372, 0}}, {1, {0, 56, 0, 0, 0}}},
     {{3, {20, 211, 214, 0, 0}}, {3, {0, 234, 144, 59, 0}}, {3, {0, 374, 375, 376, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {4, {0, 6, 66, 378, 377}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {386, 389, 392, 0, 0}}, {4, {260, 19, 0, 230, 151}}, {3, {0, 367, 368, 369, 0}}, {3, {0, 388, 391, 394, 0}}}},
    // creature 3
    {{{4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {3, {367, 368, 369, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {387, 390, 393, 0, 0}}, {3, {374, 375, 376, 0, 0}}, {5, {259, 254, 148, 359, 381}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {27, 196, 372, 0, 0}}, {3, {386, 389, 392, 0, 0}}, {4, {260, 19, 0, 230, 151}}, {1, {0, 56, 0, 0, 0}}},
     {{3, {388, 391, 394, 0, 0}}, {3, {20, 211, 214, 0, 0}}, {3, {0, 234, 144, 59, 0}}, {4, {0, 6, 66, 378, 377}}}},
    // creature 4
    {{{5, {259, 254, 148, 359, 381}}, {4, {260, 19, 0, 230, 151}}, {3, {0, 27, 196, 372, 0}}, {4, {0, 6, 66, 378, 377}}},
     {{3, {367, 368, 369, 0, 0}}, {4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {374, 375, 376, 0, 0}}, {3, {20, 211, 214, 0, 0}}, {3, {0, 234, 144, 59, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{1, {56, 0, 0, 0, 0}}, {3, {386, 389, 392, 0, 0}}, {3, {387, 390, 393, 0, 0}}, {3, {388, 391, 394, 0, 0}}}},
    // creature 5
    {{{3, {367, 368, 369, 0, 0}}, {3, {27, 196, 372, 0, 0}}, {4, {260, 19, 0, 230, 151}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {20, 211, 214, 0, 0}}, {1, {56, 0, 0, 0, 0}}, {3, {234, 144, 59, 0, 0}}, {3, {374, 375, 376, 0, 0}}},
     {{3, {388, 391, 394, 0, 0}}, {5, {259, 254, 148, 359, 381}}, {4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}},
     {{4, {6, 66, 378, 377, 0}}, {3, {386, 389, 392, 0, 0}}, {3, {387, 390, 393, 0, 0}}, {0, {0, 0, 0, 0, 0}}}},
    // creature 6
    {{{3, {374, 375, 376, 0, 0}}, {4, {260, 19, 0, 230, 151}}, {3, {234, 144, 59, 0, 0}}, {3, {367, 368, 369, 0, 0}}},
     {{5, {259, 254, 148, 359, 381}}, {3, {27, 196, 372, 0, 0}}, {4, {6, 66, 378, 377, 0}}, {1, {56, 0, 0, 0, 0}}},
     {{3, {20, 211, 214, 0, 0}}, {3, {388, 391, 394, 0, 0}}, {3, {386, 389, 392, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {3, {387, 390, 393, 0, 0}}, {0, {0, 0, 0, 0, 0}}}},
    // creature 7
    {{{3, {20, 211, 214, 0, 0}}, {1, {56, 0, 0, 0, 0}}, {3, {234, 144, 59, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{4, {260, 19, 0, 230, 151}}, {4, {5, 12, 213, 150, 0}}, {2, {0, 26, 267, 0, 0}}, {0, {0, 0, 0, 0, 0}}},
     {{3, {387, 390, 393, 0, 0}}, {3, {0, 27, 196, 372, 0}}, {3, {0, 367, 368, 369, 0}}, {4, {0, 6, 66, 378, 377}}},
     {{3, {374, 375, 376, 0, 0}}, {3, {386, 389, 392, 0, 0}}, {5, {259, 254, 148, 359, 381}}, {3, {388, 391, 394, 0, 0}}}},
};

// The party's kinds are gathered first, then the blocks are walked in order and those whose kind
// is not among them are taken. out must have room for LAB_CANDIDATES entries, since that many are
// written whatever the count.
int32_t lab_exchange_candidates(int32_t place, int32_t party_count, int32_t* out) {
    int32_t in_party[LAB_PARTY_PLACES];
    for (int32_t k = 0; k < LAB_PARTY_PLACES; k++) in_party[k] = gamestate_data.funcs.gamestate_party_member_kind(k);
    // With five candidates out[5] still holds the -1 of this fill, so raising the count to 6 is
    // enough to add the empty entry.
    for (int32_t k = 0; k < LAB_CANDIDATES; k++) out[k] = LAB_EMPTY_ENTRY;
    int32_t count = 0;
    for (int32_t block = 0; block < LAB_CREATURES; block++) {
        // Code 5 gives kind 2; code 2 gives -1 and is skipped. A kind that passes the first test
        // is 0 or more, so a negative value for a party place matches no block.
        int32_t kind = gamestate_data.creatures[block].code - 3;
        if (kind < 0 || kind == in_party[0] || kind == in_party[1] || kind == in_party[2]) continue;
        out[count++] = block;
    }
    // The entry after the last candidate stays -1: the empty entry.
    if (gamestate_data.funcs.gamestate_party_member(place) >= 0 && party_count > 1 && count < LAB_CANDIDATES) count++;
    return count;
}

// Works in two passes, the set skills and then the learned ones that are not in set, so a set
// skill is not listed a second time. out needs room for LAB_VIEW_LIST_MOST entries, 3 + 44 = 47.
int32_t lab_skill_view_list(int32_t creature, int32_t list_all, int32_t* out) {
    // -1 lies below LAB_SKILL_FIRST, so an entry that the call leaves unwritten ends the first
    // loop.
    int16_t set[LAB_SET_SKILLS] = {-1, -1, -1};
    gamestate_data.funcs.gamestate_find_skills(creature, set);
    int32_t count = 0;
    for (int16_t id : set) {
        if (id < LAB_SKILL_FIRST) break;
        out[count++] = id;
    }
    if (!list_all) return count;
    int16_t learned[LAB_LEARNED] = {};
    gamestate_data.funcs.gamestate_list_skills(creature, learned);
    // An entry below 3 is passed over and does not end the loop, unlike in lab_learned_list, so a
    // gap in the list hides nothing after it.
    for (int16_t id : learned)
        if (id >= LAB_SKILL_FIRST && id != set[0] && id != set[1] && id != set[2]) out[count++] = id;
    return count;
}

// Only the top is limited: 1200 gives 999, while a negative value comes back unchanged.
int32_t lab_stat_shown(int32_t value) { return value > LAB_STAT_SHOWN_MOST ? LAB_STAT_SHOWN_MOST : value; }

// The limit applies to the sum and not to the total beforehand: 1005 with a bonus of -10 gives
// 995, not 989.
int32_t lab_stat_with_bonus(int32_t total, int32_t bonus) { return lab_stat_shown(total + bonus); }

// Rounds up, so that an odd last entry gets a row of its own: 7 entries take 4 rows, as 8 do.
int32_t lab_chooser_rows(int32_t count) { return count - count / 2; }

// Entries run left to right, two to a row: column 1, pair 3, row 2 is entry 1 + 2 * 5 = 11. The
// result is not held against the count: with 11 entries, column 1 of the last row gives 11, one
// past the end.
int32_t lab_chooser_index(int32_t column, int32_t pair, int32_t row) { return column + 2 * (pair + row); }

// pair counts rows, not entries, and moves by a page of five, held inside the list. 13 entries
// make 7 rows, so last is 2: R1 from pair 0 goes to 2 instead of 5, and L1 from 2 goes to 0.
int32_t lab_chooser_page(int32_t pair, int32_t direction, int32_t count) {
    if (count <= LAB_CHOOSER_PAGE_ABOVE) return pair;
    if (direction < 0) return pair - LAB_CHOOSER_ROWS < 0 ? 0 : pair - LAB_CHOOSER_ROWS;
    // The early return leaves 11 entries or more here, thus 6 rows or more, so last is at least 1
    // and cannot be negative.
    int32_t last = lab_chooser_rows(count) - LAB_CHOOSER_ROWS;
    return pair + LAB_CHOOSER_ROWS > last ? last : pair + LAB_CHOOSER_ROWS;
}

// Counts the leading run of ids from 3 up and stops at the first lower one: {5, 12, 0, 20} counts
// 2. out must have room for LAB_LEARNED entries.
int32_t lab_learned_list(int32_t creature, int16_t* out) {
    // The caller's array may hold old ids; zeroes make the count end where the call stops writing.
    for (int32_t k = 0; k < LAB_LEARNED; k++) out[k] = 0;
    gamestate_data.funcs.gamestate_list_skills(creature, out);
    int32_t count = 0;
    while (count < LAB_LEARNED && out[count] >= LAB_SKILL_FIRST) count++;
    return count;
}

// slots must hold six entries. The result is the number that lab_slot_circle takes as on_count.
int32_t lab_slots_on(const int16_t* slots) {
    int32_t on = 0;
    for (int32_t k = 0; k < LAB_SLOTS; k++)
        if (slots[k] != 0 && (slots[k] & LAB_SLOT_ON)) on++;
    return on;
}

// The order of the tests decides when several bits are set: 0x6005 has both ON and MAY and leads
// to the question to switch it off. *entry is written only along with LAB_SLOT_REFUSED; for the
// other results it keeps what the caller had in it.
lab_slot_action lab_slot_circle(int32_t slot, int32_t on_count, int32_t* entry) {
    // A negative i16 slot widened to 32 bits has its upper half set, so the test for an empty slot
    // looks at the low 16 bits alone.
    if ((slot & 0xFFFF) == 0) return LAB_SLOT_NOTHING;
    if (slot & LAB_SLOT_ON) return LAB_SLOT_ASK_OFF;
    if (slot & LAB_SLOT_FIXED) {
        *entry = LAB_ENTRY_SLOT_FIXED;
        return LAB_SLOT_REFUSED;
    }
    // 0x2005 leads to the question while two slots are on, and to message entry 9 once three are.
    if (slot & LAB_SLOT_MAY) {
        if (on_count < LAB_SLOTS_ON_MOST) return LAB_SLOT_ASK_ON;
        *entry = LAB_ENTRY_SLOTS_FULL;
        return LAB_SLOT_REFUSED;
    }
    *entry = LAB_ENTRY_SLOT_LOCKED;
    return LAB_SLOT_REFUSED;
}

// Tests the bits in the same order as lab_slot_circle, so that colour and action agree. The number
// of slots on plays no part: 0x2005 gets row 0 even when three are on. An empty slot gets row 7.
int32_t lab_slot_palette(int32_t slot) {
    if (slot & LAB_SLOT_ON) return 4;
    if (slot & LAB_SLOT_FIXED) return 3;
    if (slot & LAB_SLOT_MAY) return 0;
    return 7;
}

namespace {

// Looks at the first count entries only, so with a count of 0 no id is learned.
bool learned_in(const int16_t* learned, int32_t count, int32_t id) {
    for (int32_t k = 0; k < count; k++)
        if (learned[k] == id) return true;
    return false;
}

} // namespace

// Packs each tier's visible nodes to the front: the second index in view is a position among the
// visible nodes, not the node's place in the chart.
void lab_chart_build(const lab_chart& chart, const int16_t* learned, int32_t count, lab_chart_view* view) {
    *view = {};
    for (int32_t t = 0; t < LAB_CHART_TIERS; t++) {
        // Taken as complete until a node falls short of its requirement, so an empty node, which
        // requires 0, does not hold the tier back.
        view->complete[t] = 1;
        int32_t visible = 0;
        for (const lab_chart_node& node : chart[t]) {
            // The key is the first id that is not 0, since some nodes start with a blank: {3, {0,
            // 27, 196, 372, 0}} has key 27.
            int32_t key = 0;
            for (int16_t id : node.ids)
                if (id != 0) {
                    key = id;
                    break;
                }
            if (key == 0 || !learned_in(learned, count, key)) {
                // A node that stays out of the view still counts against the tier if it requires
                // anything.
                if (node.required != 0) view->complete[t] = 0;
                continue;
            }
            int32_t copied = 0;
            // Ids keep their column, with 0 for a blank or an unlearned one. {260, 19, 0, 230,
            // 151} with 260 and 230 learned becomes {260, 0, 0, 230, 0}; copied is 2, below the
            // required 4, so the tier is incomplete.
            for (int32_t k = 0; k < LAB_CHART_IDS; k++) {
                bool has = node.ids[k] != 0 && learned_in(learned, count, node.ids[k]);
                view->ids[t][visible][k] = has ? node.ids[k] : 0;
                if (has) copied++;
            }
            view->learned[t][visible] = copied;
            if (copied < node.required) view->complete[t] = 0;
            visible++;
        }
        view->visible[t] = visible;
        // The mark is -1 because 0 is ambiguous here: a visible node that starts with a blank also
        // leaves 0 in this entry.
        if (visible == 0) view->ids[t][0][0] = LAB_CHART_HIDDEN;
    }
}

// Needs a view filled by lab_chart_build; one that is merely zeroed reads as not hidden.
bool lab_chart_tier_hidden(const lab_chart_view& view, int32_t tier) {
    return view.ids[tier][0][0] == LAB_CHART_HIDDEN;
}

namespace {

enum : int32_t { TECHNIQUE_RECORD_BYTES = 18, TECHNIQUE_ICON_BYTE = 4, TECHNIQUE_ICON_FIRST = 55 };

// Techniques count from 1, so number 3 is found at bytes 36 to 53.
const uint8_t* technique_record(int32_t technique) {
    // The product is the end of the record, so a technique whose record would run past the table
    // gets nullptr, as 0 and negative numbers do.
    if (technique < 1 || technique * TECHNIQUE_RECORD_BYTES > (int32_t)sizeof records_techniques) return nullptr;
    return records_techniques + (technique - 1) * TECHNIQUE_RECORD_BYTES;
}

} // namespace

// A record whose byte 4 holds 4 gives frame 59.
int32_t lab_technique_icon(int32_t technique) {
    const uint8_t* record = technique_record(technique);
    return record ? TECHNIQUE_ICON_FIRST + record[TECHNIQUE_ICON_BYTE] : -1;
}
