// The battle report's member panels: a creature's name, level, experience and set skills, the
// experience roll, and the growth the report sends it through (skill experience, techniques,
// marks, level-ups, new skills) with a dialog for each.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stfgtrep/stfgtrep_80088000.h"

enum : int32_t {
    FIGHT_REPORT_MEMBER_OPEN = 1,
    FIGHT_REPORT_MEMBER_SHOWN = 5,
    FIGHT_REPORT_MEMBER_CLOSE = 11,
    FIGHT_REPORT_MEMBER_CLOSED = 15,
    FIGHT_REPORT_MEMBER_GROW = 20,
    FIGHT_REPORT_MEMBER_PLACES = 12,
    FIGHT_REPORT_MEMBER_PLACE_DIALOG = 11,
    FIGHT_REPORT_MEMBER_SLOT = 6,
    FIGHT_REPORT_ROLLS = 10, // the roll count at which the exact value shows
    FIGHT_REPORT_ROLL_SOUND = (int32_t)0x800452C6,
};

struct fight_report_flash {
    int32_t active;
    int32_t count; // 0 to 10
    int32_t stamp;
};

struct fight_report_member_record {
    task_object task;
    task_object* report;
    int32_t layer_key;
    int32_t slot;
    int32_t party_slot;
    int32_t gain;
    int32_t gain_fixed;
    int32_t highlight;
    int32_t portrait_index;
    int32_t portrait_stamp;
    int16_t skills[3 + 44]; // the set skills, then room for the learned ones
    fight_report_skill_entry scratch;
    int32_t current_skill; // 0 to 2, -1 when done
    fight_report_flash level_up;
    fight_report_flash skill_flashes[3];
    int32_t new_skill;
    int32_t last_sound;
    int16_t last_voice; // -1 none
    int32_t shown;  // the experience shown
    int32_t target; // the experience rolled to
    int32_t rolls;
    window_anim anim;
    int32_t highlight_palette; // 0 to 3
    int32_t highlight_stamp;
};
static_assert(offsetof(fight_report_member_record, report) == sizeof(task_object));

// A panel of the report for the party slot, to receive the experience gain.
fight_report_member_record* fight_report_member_new(task_object* report, int32_t party_slot, int32_t gain);
void fight_report_member_task(task_object* task, void* work);
// The gain, raised by a fifth once when the creature wears the experience item.
int32_t fight_report_member_gain(fight_report_member_record* p);
void fight_report_member_highlight(fight_report_member_record* p);
void fight_report_member_step(fight_report_member_record* p);
void fight_report_member_draw(fight_report_member_record* p);
// Fills the panel's windows (show 1) or hides them.
void fight_report_member_show(fight_report_member_record* p, int32_t show);
// One frame of the experience number's roll toward the target: 1 while it rolls, 0 once the
// exact value shows.
int32_t fight_report_exp_roll(fight_report_member_record* p);
// The rolled experience after one more frame: every digit of the target's length up by one,
// wrapping past the largest number of that length.
int32_t fight_report_roll_value(int32_t shown, int32_t target);
