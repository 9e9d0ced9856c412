// The training rules: the menu and info tables, the row a place offers, the course costs, the
// success chance, the gain tables with the gains and losses of a trial, the trial order with
// its bonus trial, and the run's summary. Pure rules over the creature's record; the screens
// show what they answer.
#pragma once
#include <cstddef>
#include <cstdint>

struct vexling_record;

enum : int32_t {
    TRAINING_IDS = 25,        // 0 none, 1-12 basic, 13-24 their advanced versions
    TRAINING_BASIC_LAST = 12,
    TRAINING_MENU_ROWS = 14,
    TRAINING_MENU_ENTRIES = 16,
    TRAINING_MENU_CELLS = 16, // page x 8 + row x 4 + column
    TRAINING_COURSES = 3,
    TRAINING_TRIALS = 5,
    TRAINING_BONUS_TRIAL = 3, // the bonus trial's place among the results
    TRAINING_STAT_POINTS = 1, // the stat the courses cost
    TRAINING_MARK_BYTE = 972, // of the creature's record: the training whose bonus trial last succeeded
    TRAINING_CHANCE_PLAIN = 75,
    TRAINING_CHANCE_ITEM_A = 78,
    TRAINING_CHANCE_ITEM_B = 81,
    TRAINING_CHANCE_BONUS = 50,
    TRAINING_ITEM_A = 337,
    TRAINING_ITEM_B = 338,
    TRAINING_STAT_LIMIT = 999,
    TRAINING_POOL_LIMIT = 9999, // stats 3 and 5
};

// The success chance's sites of patch_training_success.
enum : int32_t { TRAINING_SITE_TRIAL = 0, TRAINING_SITE_BONUS = 1, TRAINING_SITE_MARKED_BONUS = 2 };

struct training_menu_entry_record {
    int32_t id; // 0: none
    int16_t primary;
    int16_t secondary;
};
static_assert(sizeof(training_menu_entry_record) == 8);

struct training_info_record {
    uint32_t name_entry, text_entry;
    uint32_t animations[4];
};
static_assert(sizeof(training_info_record) == 24);

// A gain: base + (pad_random_next mod range) when range is above 0, else base.
struct training_gain_pair {
    int32_t base, range;
};

extern training_menu_entry_record training_menu_table[TRAINING_MENU_ROWS][TRAINING_MENU_ENTRIES];
extern training_info_record training_info_table[TRAINING_IDS];
extern int32_t training_course_costs[TRAINING_COURSES];
extern training_gain_pair training_gains_a[12];    // bonus x 3 + course + advanced x 6
extern training_gain_pair training_gains_b[3][9];  // B1-B3 by course x 3 + b
extern training_gain_pair training_gains_c[9];     // b + course x 3
extern training_gain_pair training_gains_d[3];     // by course

// The menu row of a scene parameter: 1-13 itself, any other 0.
int32_t training_row_of_param(int32_t param);
// The row's entries (row 0 for a row outside the table) and, when count is given, how many are
// not empty.
const training_menu_entry_record* training_menu_row(int32_t row, int32_t* count);
// A training's entry in a row, or null.
const training_menu_entry_record* training_menu_entry(int32_t row, int32_t id);
// The menu's 16 cells of a row: the training id per cell, -1 for an empty one.
void training_menu_cells(int32_t row, int32_t cells[TRAINING_MENU_CELLS]);
// The course's cost in stat 1; 0 for a course outside 0-2.
int32_t training_course_cost(int32_t course);
bool training_is_advanced(int32_t id);
// A training's info record, or null outside 0-24.
const training_info_record* training_info(int32_t id);

// The chance the creature's worn items give: 78 with item 337 in slot 4 or 5, else 81 with
// item 338 there, else 75.
int32_t training_item_chance(const vexling_record* creature);
// The chance of the normal trials: the item chance, or patch_training_success's with its mod.
int32_t training_trial_chance(const vexling_record* creature);
// The chance of a basic training's bonus trial.
int32_t training_basic_bonus_chance(const vexling_record* creature);
// The chance of an advanced training's bonus trial: 0 when the creature's mark holds the
// training (site 2 with the mod), else the mark is cleared and the chance is 50 (site 1).
int32_t training_advanced_bonus_chance(vexling_record* creature, int32_t id);
// A bonus trial's end: a success marks the training, a failure clears the mark.
void training_store_bonus_mark(vexling_record* creature, int32_t id, int32_t success);
int32_t training_bonus_mark(const vexling_record* creature);
// Whether a draw succeeds: r = pad_random_next mod 100 is at most the chance.
int32_t training_draw_succeeds(int32_t chance);

// What follows a normal trial of the run: the trials played so far are 0 to trial, the last
// one to play is counter.
enum training_next : int32_t {
    TRAINING_NEXT_TRIAL,   // play trial + 1
    TRAINING_NEXT_FINISH,  // the run ends
    TRAINING_NEXT_BONUS,   // trials 0-2 succeeded: the bonus trial (basic) or its question (advanced)
    TRAINING_NEXT_EXTEND,  // an advanced training goes on to trial 4 (the counter becomes 4)
};
training_next training_after_trial(int32_t trial, int32_t counter, const int32_t results[TRAINING_TRIALS],
                                   int32_t advanced);

// The B table (0 for B1, 1 for B2, 2 for B3) of an aptitude 1-5 and the stat's value.
int32_t training_b_table(int32_t aptitude, int32_t value);
// The creature's aptitude for a primary kind 8-14: byte 73 + kind - 8 of the species record at
// the creature's position; 3 when the table has no record there.
int32_t training_aptitude(int32_t creature, int32_t kind);
// The record's stat a kind names (kinds 1-5 stats 6-10, 8-14 stats 12-18, 15 stat 3, 16
// stat 5), or -1.
int32_t training_stat_of_kind(int32_t kind);
int32_t training_stat_limit(int32_t stat);
int32_t training_gain_amount(const training_gain_pair& pair);

// One successful trial's changes to the creature's record and what its windows show.
struct training_trial_change {
    int32_t primary_stat, gain;         // gain 0: none
    int32_t secondary_stat, secondary;  // the amount, 0: none
    int32_t secondary_loss;             // 1 when the secondary amount was taken
    // Window 0's entry with its insert entry and number; window 1's, 0 when hidden.
    int32_t entry0, insert0;
    int32_t entry1, insert1;
};
// Applies a successful trial of the training of a menu entry (a bonus trial when bonus is set)
// to the creature's record: the gain of the primary kind, clamped to the stat's limit, and the
// secondary kind's loss (at least 0) or gain (at most its limit).
training_trial_change training_apply_success(int32_t creature, const training_menu_entry_record& kinds,
                                             int32_t course, int32_t bonus);

// The summary of a run: its entry and numbers.
struct training_summary_text {
    int32_t entry;
    int32_t number1, number2; // -1: unset
};
// From the sums of the primary gains and secondary amounts, shown against the totals taken
// before the run, so that no shown gain passes the stat's limit and no shown loss its value.
training_summary_text training_summary(const training_menu_entry_record& kinds, int32_t primary_sum,
                                       int32_t secondary_sum, const int16_t* snapshot);
