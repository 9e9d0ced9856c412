// The battle report's rules of growth: experience and level-ups with their stat gains, skill
// experience and skill levels, the techniques and marks that skill levels unlock, and new skills
// whose conditions a creature meets; with the report's reward and skill-rule tables. Each rule
// changes the creature's record at once.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    FIGHT_REPORT_REWARDS = 335,
    FIGHT_REPORT_RULES = 44, // per creature
    FIGHT_REPORT_CREATURES = 8,
    FIGHT_REPORT_EXPERIENCE_MOST = 999999,
    FIGHT_REPORT_LEVEL_MOST = 99,
    FIGHT_REPORT_HP_MOST = 9999,
    FIGHT_REPORT_STAT_MOST = 999,
    FIGHT_REPORT_SKILL_EXPERIENCE_MOST = 9999999,
    FIGHT_REPORT_REWARD_MOST = 9999999, // each value of a reward the disc gives
    FIGHT_REPORT_MARK = 0x2000,      // a technique slot that may be switched on
    FIGHT_REPORT_FIXED_SLOT = 0x8000, // how slot 5 is stored
    FIGHT_REPORT_TECHNIQUE_ID = 0x1FFF,
};

// A battle's rewards, by the reward index of the battle's results.
struct fight_report_reward {
    int32_t skill_base; // the skill experience base
    int32_t experience;
    int32_t money;
};
static_assert(sizeof(fight_report_reward) == 12);

// A condition of a new skill: a skill (1-based species table position, 0 none) learned with at
// least a skill level.
struct fight_report_skill_need {
    int16_t position;
    int16_t level;
};

// A new skill a creature learns once its conditions hold.
struct fight_report_skill_rule {
    int32_t target; // 1-based species table position of the new skill, 0: no rule
    fight_report_skill_need needs[2];
    int16_t stat_selector; // 0 none, 1..6 stats 6..11, 7 the level, 8..14 stats 12..18
    uint16_t stat_least;
};
static_assert(sizeof(fight_report_skill_rule) == 16);
static_assert(offsetof(fight_report_skill_rule, stat_selector) == 12);

// The disc's tables (optional items of the import).
extern fight_report_reward fight_report_rewards[FIGHT_REPORT_REWARDS];
extern fight_report_skill_rule skill_rules[FIGHT_REPORT_CREATURES][FIGHT_REPORT_RULES];

// The learned-skill entry as the rules read and write it (gamestate_get_skill's 20 bytes).
struct fight_report_skill_entry {
    int16_t id;
    int8_t level;
    uint8_t spare;
    int32_t experience;
    int16_t slots[6];
};
static_assert(sizeof(fight_report_skill_entry) == 20);

// 0 for levels up to 4, 1 up to 19, 2 up to 39, 3 from 40.
int32_t fight_report_level_class(int32_t level);
// The experience that a creature of experience factor g must exceed to reach level n.
int32_t fight_report_threshold(int32_t n, int32_t g);

// Adds the experience (at most 999,999) and takes every level it reaches; 1 when one was.
int32_t fight_report_add_experience(int32_t creature, int32_t gain);
// The stat gains of reaching level n, drawing random numbers.
void fight_report_level_gains(int32_t creature, int32_t n);
// The skill experience a skill earns from the reward's base with d skills used in the battle.
int32_t fight_report_skill_gain(int32_t creature, int32_t skill, int32_t base, int32_t used);
// Adds skill experience and takes the skill levels it reaches; 1 when the level rose.
int32_t fight_report_skill_experience(int32_t creature, int32_t skill, int32_t experience);
// Learns the first technique the skill level unlocks; its id, or 0.
int32_t fight_report_skill_techniques(int32_t creature, int32_t skill);
// Marks the first technique the skill level marks; its id, or 0.
int32_t fight_report_skill_marks(int32_t creature, int32_t skill);
// Learns the first new skill whose rule the creature meets; its species id, or 0.
int32_t fight_report_new_skill(int32_t creature);
// The battle's experience for one creature: base shared among the participants (the
// experience mod applied when on).
int32_t fight_report_share(int32_t base, int32_t participants);
