// The training rules: the tables, the row a place offers, the costs, the success chance, the
// gains and losses of a trial, the trial order and the summary.
#include "src/stgtrain/stgtrain_80084000.h"

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace {

// ENTRY_FAILED doubles as the base of an insert number: a stat kind from 1 to 5 is added to it,
// which gives 71 to 75.
enum : int32_t {
    SPECIES_APTITUDES = 73, // byte of a species record: the aptitude for stat 12 + k
    EQUIP_ACCESSORY_A = 4,
    EQUIP_ACCESSORY_B = 5,
    SECONDARY_NONE = 0,
    ENTRY_GAIN = 92,
    ENTRY_LOSS = 93,
    ENTRY_FAILED = 70,
    ENTRY_NO_GAIN = 113,
};

// A menu entry with the kinds its training names (they depend on the training alone).
constexpr training_menu_entry_record E(int32_t id) {
    // Ids past TRAINING_BASIC_LAST are the advanced forms and share the kinds of their basic form:
    // 20 folds to 8, so E(8) and E(20) both get primary kind 10 and secondary kind 5.
    int32_t basic = id > TRAINING_BASIC_LAST ? id - TRAINING_BASIC_LAST : id;
    constexpr int16_t primary[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14};
    constexpr int16_t secondary[] = {0, 0, 0, 0, 0, 0, 16, 2, 5, 1, 4, 15, 3};
    return {id, primary[basic], secondary[basic]};
}

// The menu cell of each basic training.
const int32_t cell_of_basic[TRAINING_BASIC_LAST + 1] = {-1, 0, 1, 2, 4, 5, 8, 9, 10, 11, 13, 14, 15};

} // namespace

// Rows shorter than TRAINING_MENU_ENTRIES are filled up with id 0, which readers must skip. A row
// holds the basic or the advanced form of a training, not both, because the two forms share one
// menu cell.
GAME_DATA(stgtrain) training_menu_entry_record training_menu_table[TRAINING_MENU_ROWS][TRAINING_MENU_ENTRIES] = {
    {E(1), E(2), E(3), E(4), E(5)},
    {E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(9), E(10)},
    {E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(9), E(10), E(12)},
    {E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(9), E(10), E(11), E(12)},
    {E(13), E(14), E(15), E(16), E(5), E(6), E(7), E(8), E(9), E(10), E(11), E(12)},
    {E(13), E(14), E(15), E(16), E(5), E(6), E(7), E(20), E(9), E(10), E(11), E(12)},
    {E(13), E(14), E(15), E(16), E(17), E(6), E(7), E(20), E(9), E(10), E(11), E(12)},
    {E(1), E(2), E(3), E(4), E(5), E(6), E(19), E(8), E(9), E(22), E(11), E(12)},
    {E(13), E(14), E(15), E(16), E(17), E(6), E(19), E(20), E(9), E(22), E(11), E(12)},
    {E(1), E(2), E(3), E(4), E(5), E(6), E(7), E(8), E(21), E(10), E(23), E(12)},
    {E(13), E(14), E(15), E(16), E(17), E(6), E(7), E(20), E(21), E(10), E(23), E(12)},
    {E(13), E(14), E(15), E(16), E(5), E(18), E(19), E(8), E(21), E(22), E(23), E(12)},
    {E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(12)},
    {E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24)},
};

// Name and description entries; the four animation numbers are not read by the screens and
// stay 0 here.
GAME_DATA(stgtrain) training_info_record training_info_table[TRAINING_IDS] = {
    {0, 0, {}},   {19, 43, {}}, {20, 44, {}}, {21, 45, {}}, {22, 46, {}}, {23, 47, {}}, {29, 53, {}},
    {30, 54, {}}, {31, 55, {}}, {32, 56, {}}, {33, 57, {}}, {34, 58, {}}, {35, 59, {}}, {24, 48, {}},
    {25, 49, {}}, {26, 50, {}}, {27, 51, {}}, {28, 52, {}}, {36, 60, {}}, {37, 61, {}}, {38, 62, {}},
    {39, 63, {}}, {40, 64, {}}, {41, 65, {}}, {42, 66, {}},
};

GAME_DATA(stgtrain) int32_t training_course_costs[TRAINING_COURSES] = {1, 5, 10};

// Indexed by bonus * 3 + course + advanced * 6, so the order of the four groups must match that
// sum.
GAME_DATA(stgtrain) training_gain_pair training_gains_a[12] = {
    {1, 2}, {7, 2},  {14, 3}, // basic
    {2, 0}, {10, 0}, {20, 0}, // basic, bonus trial
    {1, 2}, {6, 3},  {11, 5}, // advanced
    {4, 0}, {22, 0}, {48, 0}, // advanced, bonus trial
};

// The first index comes from training_b_table. The nine columns are three per course: ordinary
// trial, basic bonus, advanced bonus. An ordinary trial uses the same column whether the training
// is basic or advanced.
GAME_DATA(stgtrain) training_gain_pair training_gains_b[3][9] = {
    {{1, 0}, {1, 0}, {2, 0}, {4, 2}, {8, 0}, {12, 0}, {8, 2}, {20, 0}, {30, 0}},
    {{1, 2}, {2, 0}, {3, 0}, {6, 3}, {12, 0}, {18, 0}, {12, 4}, {30, 0}, {40, 0}},
    {{2, 0}, {2, 0}, {4, 0}, {8, 4}, {12, 0}, {25, 0}, {16, 5}, {30, 0}, {50, 0}},
};

// Same nine columns as table B, but with no split by aptitude.
GAME_DATA(stgtrain) training_gain_pair training_gains_c[9] = {
    {1, 2}, {2, 0}, {4, 0}, {6, 4}, {10, 0}, {20, 0}, {13, 5}, {20, 0}, {40, 0},
};

// One pair per course, used for the amount a secondary stat loses.
GAME_DATA(stgtrain) training_gain_pair training_gains_d[3] = {{1, 0}, {2, 3}, {4, 3}};

int32_t training_row_of_param(int32_t param) { return param >= 1 && param < TRAINING_MENU_ROWS ? param : 0; }

// An out-of-range row falls back to row 0, so the result is not null. The count covers only the
// used entries, while the pointer gives access to all TRAINING_MENU_ENTRIES; count may be null.
const training_menu_entry_record* training_menu_row(int32_t row, int32_t* count) {
    if (row < 0 || row >= TRAINING_MENU_ROWS) row = 0;
    const training_menu_entry_record* entries = training_menu_table[row];
    if (count) {
        *count = 0;
        for (int32_t i = 0; i < TRAINING_MENU_ENTRIES; i++)
            if (entries[i].id != 0) (*count)++;
    }
    return entries;
}

const training_menu_entry_record* training_menu_entry(int32_t row, int32_t id) {
    // Id 0 marks unused entries, so without this test a search for 0 could return one of them as a
    // match.
    if (id <= 0) return nullptr;
    const training_menu_entry_record* entries = training_menu_row(row, nullptr);
    for (int32_t i = 0; i < TRAINING_MENU_ENTRIES; i++)
        if (entries[i].id == id) return &entries[i];
    return nullptr;
}

// Lays the row's trainings out on the menu grid, leaving -1 in cells without one. Cells 3, 6, 7
// and 12 belong to no training and stay -1 for every row.
void training_menu_cells(int32_t row, int32_t cells[TRAINING_MENU_CELLS]) {
    for (int32_t c = 0; c < TRAINING_MENU_CELLS; c++) cells[c] = -1;
    const training_menu_entry_record* entries = training_menu_row(row, nullptr);
    for (int32_t i = 0; i < TRAINING_MENU_ENTRIES; i++) {
        int32_t id = entries[i].id;
        if (id <= 0 || id >= TRAINING_IDS) continue;
        // Both forms land in the same cell: id 20 folds to 8, which is cell 10, and the cell keeps
        // the full id 20.
        int32_t basic = id > TRAINING_BASIC_LAST ? id - TRAINING_BASIC_LAST : id;
        cells[cell_of_basic[basic]] = id;
    }
}

// An unknown course costs 0 and is not reported as an error.
int32_t training_course_cost(int32_t course) {
    return course >= 0 && course < TRAINING_COURSES ? training_course_costs[course] : 0;
}

bool training_is_advanced(int32_t id) { return id > TRAINING_BASIC_LAST; }

// Id 0 is in range and yields the zeroed first record; null comes back only for ids outside the
// table.
const training_info_record* training_info(int32_t id) {
    return id >= 0 && id < TRAINING_IDS ? &training_info_table[id] : nullptr;
}

// Either accessory slot counts. Item A is tested first, so it decides when both items are worn;
// the chances are not added together.
int32_t training_item_chance(const vexling_record* creature) {
    const int16_t* worn = creature->equipped;
    if (worn[EQUIP_ACCESSORY_A] == TRAINING_ITEM_A || worn[EQUIP_ACCESSORY_B] == TRAINING_ITEM_A)
        return TRAINING_CHANCE_ITEM_A;
    if (worn[EQUIP_ACCESSORY_A] == TRAINING_ITEM_B || worn[EQUIP_ACCESSORY_B] == TRAINING_ITEM_B)
        return TRAINING_CHANCE_ITEM_B;
    return TRAINING_CHANCE_PLAIN;
}

int32_t training_trial_chance(const vexling_record* creature) {
    int32_t chance = training_item_chance(creature);
    return patches.training_success_active ? patch_training_success(chance, TRAINING_SITE_TRIAL) : chance;
}

// Starts from the same item chance as an ordinary trial; only the site passed to the patch
// differs, which lets the patch tell the two draws apart.
int32_t training_basic_bonus_chance(const vexling_record* creature) {
    int32_t chance = training_item_chance(creature);
    return patches.training_success_active ? patch_training_success(chance, TRAINING_SITE_BONUS) : chance;
}

int32_t training_bonus_mark(const vexling_record* creature) {
    return ((const uint8_t*)creature)[TRAINING_MARK_BYTE];
}

// Not a pure query: when the mark names another training it is cleared here, before the bonus is
// drawn. When the mark equals id, it is kept and the base chance is 0. Call this before
// training_store_bonus_mark, which overwrites the mark that this test reads.
int32_t training_advanced_bonus_chance(vexling_record* creature, int32_t id) {
    if (training_bonus_mark(creature) == id)
        return patches.training_success_active ? patch_training_success(0, TRAINING_SITE_MARKED_BONUS) : 0;
    ((uint8_t*)creature)[TRAINING_MARK_BYTE] = 0;
    return patches.training_success_active ? patch_training_success(TRAINING_CHANCE_BONUS, TRAINING_SITE_BONUS)
                                           : TRAINING_CHANCE_BONUS;
}

void training_store_bonus_mark(vexling_record* creature, int32_t id, int32_t success) {
    ((uint8_t*)creature)[TRAINING_MARK_BYTE] = (uint8_t)(success ? id : 0);
}

// The comparison includes equality, so a chance of 49 covers the remainders 0 to 49. Each call
// uses up one number of the shared random sequence.
int32_t training_draw_succeeds(int32_t chance) { return pad_random.pad_random_next() % 100 <= chance ? 1 : 0; }

// Decides what follows a finished trial; trial and counter are zero-based, so a counter of 2 means
// three trials.
training_next training_after_trial(int32_t trial, int32_t counter, const int32_t results[TRAINING_TRIALS],
                                   int32_t advanced) {
    if (trial < counter) return TRAINING_NEXT_TRIAL;
    // Only a run whose counter is 2 can lead to a bonus or an extension; with another counter it
    // finishes here, whatever the results.
    if (counter != 2) return TRAINING_NEXT_FINISH;
    // With results 1, 0, 1 a basic training finishes and an advanced one is extended; 1, 1, 1
    // gives either of them the bonus trial.
    if (results[0] == 1 && results[1] == 1 && results[2] == 1) return TRAINING_NEXT_BONUS;
    return advanced ? TRAINING_NEXT_EXTEND : TRAINING_NEXT_FINISH;
}

// Low aptitude uses the lowest table until the stat reaches 100, high aptitude the highest until
// it reaches 300; beyond those points all share table 1. Aptitude 4 gives table 2 at 299 and table
// 1 at 300.
int32_t training_b_table(int32_t aptitude, int32_t value) {
    if (aptitude <= 2) return value <= 99 ? 0 : 1;
    if (aptitude == 3) return 1;
    return value <= 299 ? 2 : 1;
}

// Kinds 8 to 14 read seven consecutive bytes of the species record. Anything out of range gets the
// middle aptitude 3, which selects table 1 at any stat value.
int32_t training_aptitude(int32_t creature, int32_t kind) {
    if (creature < 0 || (uint32_t)creature >= records_species_count || kind < 8 || kind > 14) return 3;
    return records_species[creature][SPECIES_APTITUDES + kind - 8];
}

// Kinds 1 to 5 become stats 6 to 10, and kinds 8 to 14 become stats 12 to 18. Other kinds, among
// them 0, 6 and 7, give -1, which must not be used as a stats index.
int32_t training_stat_of_kind(int32_t kind) {
    if (kind >= 1 && kind <= 5) return kind + 5;
    if (kind >= 8 && kind <= 14) return kind + 4;
    if (kind == 15) return 3;
    if (kind == 16) return 5;
    return -1;
}

int32_t training_stat_limit(int32_t stat) {
    if (stat <= 1) return 99;
    if (stat <= 5) return TRAINING_POOL_LIMIT;
    return TRAINING_STAT_LIMIT;
}

// A base of 14 with a range of 3 gives 14 to 16. A pair without a range takes no random number, so
// the choice of pair also affects later draws.
int32_t training_gain_amount(const training_gain_pair& pair) {
    if (pair.range <= 0) return pair.base;
    return pair.base + pad_random.pad_random_next() % pair.range;
}

namespace {

// The sum is limited while still 32 bits wide, before it is narrowed to int16_t.
int16_t raised(int32_t value, int32_t gain, int32_t limit) { return (int16_t)(value + gain > limit ? limit : value + gain); }

} // namespace

// Applies one successful trial directly to the creature's stats and returns what the screen needs
// to report it. The amounts returned are the ones drawn, not the ones left after limiting, so they
// can exceed the real change.
training_trial_change training_apply_success(int32_t creature, const training_menu_entry_record& kinds,
                                             int32_t course, int32_t bonus) {
    training_trial_change c = {-1, 0, -1, 0, 0, 0, 0, 0, 0};
    // Leaves before any stat is touched, with primary_stat still -1.
    if (creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return c;
    if (course < 0 || course >= TRAINING_COURSES) course = 0;
    int32_t advanced = training_is_advanced(kinds.id) ? 1 : 0;
    int16_t* stats = gamestate_data.creatures[creature].vexling.stats;
    int32_t k = kinds.primary;
    c.primary_stat = training_stat_of_kind(k);
    if (k <= 5) {
        // An advanced bonus trial on course 2 reads 3 + 2 + 6 = 11, the last pair.
        c.gain = training_gain_amount(training_gains_a[bonus * 3 + course + advanced * 6]);
        c.insert0 = ENTRY_FAILED + k;
    } else {
        int32_t b = bonus ? 1 + advanced : 0;
        // The creature index also serves as the species index here. The table is chosen from the
        // stat's value before this gain is added.
        int32_t table = training_b_table(training_aptitude(creature, k), stats[c.primary_stat]);
        c.gain = training_gain_amount(training_gains_b[table][course * 3 + b]);
        c.insert0 = 77 + k;
    }
    stats[c.primary_stat] = raised(stats[c.primary_stat], c.gain, TRAINING_STAT_LIMIT);
    c.entry0 = ENTRY_GAIN;
    int32_t s = kinds.secondary;
    if (s == SECONDARY_NONE) return c;
    c.secondary_stat = training_stat_of_kind(s);
    // Secondary kinds 1 to 5 are a price paid on about half of the successes. When the draw is
    // odd, secondary_stat is already set although nothing was lost, so test secondary_loss to know
    // whether the stat fell.
    if (s <= 5) {
        // The odd/even test makes a draw of its own, before table D's.
        if (pad_random.pad_random_next() & 1) return c;
        c.secondary = training_gain_amount(training_gains_d[course]);
        c.secondary_loss = 1;
        // The stat stops at 0 while c.secondary keeps the full draw: a stat of 1 with a draw of 3
        // ends at 0 and still reports 3.
        int32_t value = stats[c.secondary_stat] - c.secondary;
        stats[c.secondary_stat] = (int16_t)(value < 0 ? 0 : value);
        c.entry1 = ENTRY_LOSS;
        c.insert1 = ENTRY_FAILED + s;
    } else {
        // The other secondary kinds, 15 and 16, are a second gain with no draw to decide whether
        // it happens. They raise stats 3 and 5, hence the pool limit.
        int32_t b = bonus ? 1 + advanced : 0;
        c.secondary = training_gain_amount(training_gains_c[b + course * 3]);
        stats[c.secondary_stat] = raised(stats[c.secondary_stat], c.secondary, TRAINING_POOL_LIMIT);
        c.entry1 = ENTRY_GAIN;
        c.insert1 = 68 + s;
    }
    return c;
}

// Picks the closing text and its numbers from the sums of the drawn amounts. The snapshot must
// hold the stats from before those changes, since the sums are cut to what could really be gained
// or lost from there.
training_summary_text training_summary(const training_menu_entry_record& kinds, int32_t primary_sum,
                                       int32_t secondary_sum, const int16_t* snapshot) {
    if (primary_sum == 0 && secondary_sum == 0) return {ENTRY_NO_GAIN, -1, -1};
    int32_t k = kinds.primary;
    int32_t stat = training_stat_of_kind(k);
    // With 5 points left below the limit, a sum of 12 is shown as 5; a stat already at or above
    // the limit shows 0.
    int32_t room = training_stat_limit(stat) - snapshot[stat];
    int32_t shown = primary_sum < room ? primary_sum : (room > 0 ? room : 0);
    // The three forms fill adjoining ranges: 94 to 98 for kinds 1 to 5, 99 to 105 for kinds 8 to
    // 14 without a secondary change, and 106 to 112 with one.
    if (k <= 5) return {93 + k, shown, -1};
    if (secondary_sum == 0) return {91 + k, shown, -1};
    int32_t s = kinds.secondary;
    int32_t other = training_stat_of_kind(s);
    // A loss cannot exceed what the stat held, and a gain cannot exceed the room below its limit.
    int32_t bound = s <= 5 ? snapshot[other] : training_stat_limit(other) - snapshot[other];
    if (bound < 0) bound = 0;
    return {98 + k, shown, secondary_sum < bound ? secondary_sum : bound};
}
