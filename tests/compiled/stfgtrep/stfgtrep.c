/* The battle report: its entry, the report task's set-up that shares the battle's experience,
   and the new-skill rule of its screen functions. */
#include "report.h"

struct fight_report {
    task_object task;
    int32_t layer, slot;
    int32_t background, half_rate;
    int32_t members;
    int32_t experience[3];
    int32_t skills_used;
};

/* A creature's record in the game state: stats from +28, set skills at +72, learned at +80. */
static int16_t* creature_of(int32_t creature) { return (int16_t*)((uint8_t*)&gamestate_data + 0x760 + 1024 * creature); }

static int32_t stat_of(int32_t creature, int32_t selector) {
    const int16_t* stats = creature_of(creature) + 14;
    if (selector >= 1 && selector <= 6) return stats[5 + selector];
    if (selector == 7) return stats[0];
    return stats[4 + selector];
}

static int32_t skill_level(int32_t creature, int32_t position) {
    const uint8_t* learned = (const uint8_t*)(creature_of(creature) + 40);
    int32_t i;
    for (i = 0; i < 44; i++, learned += 20)
        if (*(const uint16_t*)learned == records_species[position - 1].id) return learned[2];
    return 0;
}

int32_t fight_report_new_skill(int32_t creature) {
    const struct skill_rule* rule = skill_rules[creature];
    const struct skill_rule* end = rule + 44;
    int32_t k;
    for (; rule < end; rule++) {
        for (k = 0; k < 2; k++)
            if (rule->need[k][0] && skill_level(creature, rule->need[k][0]) < rule->need[k][1]) break;
        if (k < 2) continue;
        if (rule->stat && stat_of(creature, rule->stat) < rule->minimum) continue;
        if (skill_level(creature, rule->target)) continue;
        return records_species[rule->target - 1].id;
    }
    return 0;
}

int32_t fight_report_add_experience(int32_t creature, int32_t gain) {
    int32_t* experience = (int32_t*)(creature_of(creature) + 12);
    *experience += gain;
    return 0;
}

static void fight_report_load(void) {
    cdload_module.request(85 + records_language);
    cdload_module.request(78 + records_language);
    cdload_module.request(106 + records_language);
}

static int32_t fight_report_loading(void) {
    return cdload_module.pending(85 + records_language) == 1 || cdload_module.pending(78 + records_language) == 1 ||
           cdload_module.pending(106 + records_language) == 1;
}

const struct screen_funcs_table screen_funcs = {
    fight_report_load, fight_report_loading, window_anim_start, window_anim_step,
    0, 0, fight_report_add_experience, fight_report_new_skill,
};

static void report_setup(struct fight_report* r) {
    const struct fight_report_reward* reward = &fight_report_rewards[records_battle_results.reward];
    int32_t s, k, base, taking = 0;
    for (s = 0; s < 3 && gamestate_data.party_member(s) >= 0; s++) r->members++;
    for (s = 0; s < 3; s++) {
        if (!records_battle_results.slots[s][0]) continue;
        taking++;
        for (k = 1; k < 4; k++) r->skills_used += records_battle_results.slots[s][k];
    }
    base = reward->experience;
    if (taking == 2) base = base * 6 / 10;
    else if (taking == 3) base /= 3;
    for (s = 0; s < r->members; s++)
        if (records_battle_results.slots[s][0]) {
            r->experience[s] = base;
            screen_funcs.add_experience(gamestate_data.party_member(s), base);
            screen_funcs.new_skill(gamestate_data.party_member(s));
        }
    *(int32_t*)((uint8_t*)&gamestate_data + 0x6C) += reward->money;
}

static void fight_report_task(task_object* task, void* work) {
    struct fight_report* r = (struct fight_report*)task;
    (void)work;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            screen_funcs.load();
            task->next_substate(task);
        } else if (!screen_funcs.loading()) {
            task->next_state(task);
            report_setup(r);
        }
        break;
    case 3:
        gamestate_data.set_pending_map(*(int32_t*)((uint8_t*)&gamestate_data + 0x34), 0);
        break;
    }
}

static void stfgtrep_scene(task_object* task, void* work) {
    struct fight_report* r;
    static const int16_t screen[4] = {0, 0, 320, 240};
    if (task->state != 0) return;
    gfx_module.reset();
    gfx_module.create_buffers(0x14000);
    gfx_module.init_display(320, 240, 0, 0);
    gfx_module.add_layer(screen, 3, 4096);
    r = (struct fight_report*)task_create(fight_report_task, 208, 7 * 4);
    r->layer = 4096;
    r->slot = 7;
    PLACES(task)[0] = &r->task;
    (void)work;
    task->next_state(task);
}

PINNED(stfgtrep_entry) task_object* stfgtrep_entry(void) { return task_create(stfgtrep_scene, 128, 4); }
