// The lab's rules as pure functions on the game state: the party exchange's candidates, the
// skill view's list, the set-skill chooser's layout, the technique slots' bits and the skill
// charts with their visibility and completeness. The screens that use them are elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/stgvxlab/stgvxlab_80083040.h"

enum : int32_t {
    LAB_CANDIDATES = 8,
    LAB_EMPTY_ENTRY = -1,
    LAB_SET_SKILLS = 3,
    LAB_LEARNED = 44,
    LAB_VIEW_LIST_MOST = LAB_SET_SKILLS + LAB_LEARNED,
    LAB_SKILL_FIRST = 3, // ids 0 to 2 are no skill
    LAB_SLOTS = 6,
    LAB_SLOTS_ON_MOST = 3,
    LAB_SKILL_ENTRY_LEVEL = 2,  // of a learned skill's 20 bytes: the i16 level
    LAB_SKILL_ENTRY_SLOTS = 8,  // the six i16 technique slots
    LAB_SPECIES_BONUS_FIRST = 2, // the species record's i16 bonuses of stats 6 to 18
    LAB_STAT_SHOWN_MOST = 999,
    LAB_CHOOSER_COLUMNS = 2,
    LAB_CHOOSER_ROWS = 5,
    LAB_CHOOSER_PAGE_ABOVE = 10, // L1 and R1 page only longer lists
    LAB_CHART_TIERS = 4,
    LAB_CHART_NODES = 4,
    LAB_CHART_IDS = 5,
    LAB_CHART_HIDDEN = -1, // a hidden tier's first learned id
};

// The bits of a technique slot.
enum : int32_t {
    LAB_SLOT_ID = 0x1FFF,
    LAB_SLOT_MAY = 0x2000,   // may be switched on
    LAB_SLOT_ON = 0x4000,
    LAB_SLOT_FIXED = 0x8000, // cannot be changed here
};

// What Circle on a technique slot leads to.
enum lab_slot_action : int32_t {
    LAB_SLOT_NOTHING = 0,   // an empty slot
    LAB_SLOT_ASK_OFF = 1,   // the question to switch it off
    LAB_SLOT_ASK_ON = 2,    // the question to switch it on
    LAB_SLOT_REFUSED = 3,   // a message: the entry says why
};
enum : int32_t {
    LAB_ENTRY_SLOTS_FULL = 9,
    LAB_ENTRY_SLOT_LOCKED = 10,
    LAB_ENTRY_SLOT_FIXED = 11,
};

// A node of a skill chart: how many of its skills make it complete, and its skills (0 none).
struct lab_chart_node {
    int16_t required;
    int16_t ids[LAB_CHART_IDS];
};
static_assert(sizeof(lab_chart_node) == 12);

using lab_chart = lab_chart_node[LAB_CHART_TIERS][LAB_CHART_NODES];
extern lab_chart lab_skill_charts[LAB_CREATURES];

// A creature's chart as the chart screen shows it: per tier its visible nodes (those whose key,
// the first id, is learned) with only their learned ids, and whether the tier is complete.
struct lab_chart_view {
    int32_t ids[LAB_CHART_TIERS][LAB_CHART_NODES][LAB_CHART_IDS];
    int32_t learned[LAB_CHART_TIERS][LAB_CHART_NODES];
    int32_t complete[LAB_CHART_TIERS];
    int32_t visible[LAB_CHART_TIERS];
};

// The exchange's list for the party place: the owned creatures (block code 3 or more) that are
// not in the party, by block; then, when the place holds a creature and the party has more
// than one member, the empty entry (-1) that empties the place. Returns the count.
int32_t lab_exchange_candidates(int32_t place, int32_t party_count, int32_t* out);

// The skill view's list: the set skills in order up to the first that is not a skill, then with
// list_all every other learned skill in entry order. Returns the count.
int32_t lab_skill_view_list(int32_t creature, int32_t list_all, int32_t* out);
// A stat as the panels show it: at most 999.
int32_t lab_stat_shown(int32_t value);
// A shown stat of a skill: the total plus the species' bonus, at most 999.
int32_t lab_stat_with_bonus(int32_t total, int32_t bonus);

// The chooser's rows of two entries, its entry at (column, row) below the first visible pair,
// and where L1 (direction -1) or R1 (1) puts the first visible pair.
int32_t lab_chooser_rows(int32_t count);
int32_t lab_chooser_index(int32_t column, int32_t pair, int32_t row);
int32_t lab_chooser_page(int32_t pair, int32_t direction, int32_t count);
// The learned ids of the creature's list, the count of those above 2 (the list zero-filled).
int32_t lab_learned_list(int32_t creature, int16_t* out);

// How many of the six slots are switched on, and what Circle on a slot leads to (the message
// entry of a refusal in entry).
int32_t lab_slots_on(const int16_t* slots);
lab_slot_action lab_slot_circle(int32_t slot, int32_t on_count, int32_t* entry);
// The palette row of a slot's name: 4 on, else 3 fixed, 0 may be switched on, 7 neither.
int32_t lab_slot_palette(int32_t slot);

void lab_chart_build(const lab_chart& chart, const int16_t* learned, int32_t count, lab_chart_view* view);
bool lab_chart_tier_hidden(const lab_chart_view& view, int32_t tier);

// The frame of a technique's icon in file 646: 55 + byte 4 of its record; -1 for no technique.
int32_t lab_technique_icon(int32_t technique);
