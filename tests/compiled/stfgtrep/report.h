#ifndef REPORT_H
#define REPORT_H
#include "../overlays/core.h"

#define PINNED(name) __attribute__((section(".text.pinned." #name)))

struct fight_report_reward {
    int32_t skill_base, experience, money;
};
extern const struct fight_report_reward fight_report_rewards[335];

struct skill_rule {
    int32_t target;
    int16_t need[2][2];
    int16_t stat;
    uint16_t minimum;
};
extern const struct skill_rule skill_rules[8][44];

struct records_battle_results_record {
    int16_t reward;
    int16_t item;
    int16_t money_slot;
    uint8_t slots[3][4];
    uint8_t unused[2];
};
extern struct records_battle_results_record records_battle_results;

struct species_record {
    uint16_t id;
    uint8_t rest[86];
};
/* The executable's species table, which skill rules name by 1-based position. */
extern const struct species_record records_species[52];

struct screen_funcs_table {
    void (*load)(void);
    int32_t (*loading)(void);
    void (*anim_start)(void* anim, int32_t opening);
    int32_t (*anim_step)(void* anim);
    void (*slide_start)(void* slide, int32_t frames);
    int32_t (*slide_step)(void* slide);
    int32_t (*add_experience)(int32_t creature, int32_t gain);
    int32_t (*new_skill)(int32_t creature);
};
extern const struct screen_funcs_table screen_funcs;
#endif
