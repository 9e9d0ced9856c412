/* The battle report's tables and its screen functions. */
#ifndef REPORT_H
#define REPORT_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "objects.h"
#include "records.h"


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

struct screen_funcs_table {
    void (*load)(void);
    int32_t (*loading)(void);
    void (*anim_start)(struct window_anim* anim, int32_t opening);
    int32_t (*anim_step)(struct window_anim* anim);
    void (*slide_start)(void* slide, int32_t frames);
    int32_t (*slide_step)(void* slide);
    int32_t (*add_experience)(int32_t creature, int32_t gain);
    int32_t (*new_skill)(int32_t creature);
};
extern const struct screen_funcs_table screen_funcs;
#endif
