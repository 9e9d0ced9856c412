/* The battle report: its entry and scene, the report task's set-up that shares the battle's
   experience, the money step, and the new-skill rule of its screen functions. */
#include "report.h"

#include "screen.h"

enum { LAYER = 4096, MONEY_MOST = 9999999, SKILL_LEVEL = 2 };

struct fight_report {
    struct task_object task;
    int32_t layer, slot;
    int32_t background, half_rate;
    int32_t members;
    int32_t experience[3];
    int32_t skills_used;
    int32_t cursor, cursor_stamp, cursor_palette;
    struct window_anim header, bottom;
};

/* The species record at a 1-based position of the table. */
static const struct species_record* species_at(int32_t position) { return &records_species[position - 1]; }

/* The skill level of the creature's learned skill of that species, 0 when it has not learned it. */
static int32_t skill_level(int32_t creature, int32_t position) {
    uint8_t skill[sizeof(struct vexling_skill)];
    if (gamestate_data.funcs.gamestate_get_skill(creature, species_at(position)->id, skill) < 0) return 0;
    return skill[SKILL_LEVEL];
}

static int32_t stat_of(int32_t creature, int32_t selector) {
    const struct vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    if (selector == 7) return v->stats[STAT_LEVEL];
    if (selector <= 6) return v->stats[5 + selector];
    return v->stats[4 + selector];
}

static int32_t rule_met(int32_t creature, const struct skill_rule* rule) {
    int32_t k;
    for (k = 0; k < 2; k++)
        if (rule->need[k][0] && skill_level(creature, rule->need[k][0]) < rule->need[k][1]) return 0;
    return !rule->stat || stat_of(creature, rule->stat) >= rule->minimum;
}

/* The first of the creature's rules that is met teaches its skill, which takes a free set slot. */
int32_t fight_report_new_skill(int32_t creature) {
    const struct skill_rule* rule;
    int16_t set[3];
    int32_t id, k;
    for (rule = skill_rules[creature]; rule < skill_rules[creature] + 44; rule++) {
        if (!rule->target) continue;
        id = species_at(rule->target)->id;
        if (skill_level(creature, rule->target) || !rule_met(creature, rule)) continue;
        gamestate_data.funcs.gamestate_learn_skill(creature, id);
        gamestate_data.funcs.gamestate_find_skills(creature, set);
        for (k = 0; k < 3; k++)
            if (set[k] <= 2) {
                set[k] = (int16_t)id;
                gamestate_data.funcs.gamestate_set_skills(creature, set);
                break;
            }
        return id;
    }
    return 0;
}

/* The image holds no level tables: the experience grows, no level is gained. */
int32_t fight_report_add_experience(int32_t creature, int32_t gain) {
    struct vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    v->experience = v->experience + gain > 999999 ? 999999 : v->experience + gain;
    return 0;
}

static void fight_report_load(void) {
    struct tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(640, 0);
    tim_upload_file(cdload_module.cdload_get_entry(0x7A0 << 16));
    cdload_module.cdload_request(85 + records_language);
    cdload_module.cdload_request(78 + records_language);
    cdload_module.cdload_request(106 + records_language);
}

static int32_t fight_report_loading(void) {
    return cdload_module.cdload_pending(85 + records_language) == 1 ||
           cdload_module.cdload_pending(78 + records_language) == 1 ||
           cdload_module.cdload_pending(106 + records_language) == 1;
}

const struct screen_funcs_table screen_funcs = {
    fight_report_load, fight_report_loading, window_anim_start, window_anim_step,
    0, 0, fight_report_add_experience, fight_report_new_skill,
};

/* The battle's experience shared among the slots that took part. */
static void report_setup(struct fight_report* r) {
    int32_t s, k, base, taking = 0;
    for (s = 0; s < 3 && gamestate_data.funcs.gamestate_party_member(s) >= 0; s++) r->members++;
    for (s = 0; s < 3; s++) {
        if (!records_battle_results.slots[s][0]) continue;
        taking++;
        for (k = 1; k < 4; k++) r->skills_used += records_battle_results.slots[s][k];
    }
    base = fight_report_rewards[records_battle_results.reward].experience;
    if (taking == 2) base = base * 6 / 10;
    else if (taking == 3) base /= 3;
    for (s = 0; s < r->members; s++)
        if (records_battle_results.slots[s][0]) {
            r->experience[s] = base;
            screen_funcs.add_experience(gamestate_data.funcs.gamestate_party_member(s), base);
            screen_funcs.new_skill(gamestate_data.funcs.gamestate_party_member(s));
        }
    r->header.frames = r->bottom.frames = 10;
}

/* The reward's money, a fifth more when the money slot's creature wears item 322. */
static void report_money(void) {
    const struct vexling_record* v =
        gamestate_data.funcs.gamestate_creature(gamestate_data.funcs.gamestate_party_member(records_battle_results.money_slot));
    int32_t m = fight_report_rewards[records_battle_results.reward].money;
    if (v->equipped[4] == 322 || v->equipped[5] == 322) m += m / 5;
    gamestate_data.money = gamestate_data.money + m > MONEY_MOST ? MONEY_MOST : gamestate_data.money + m;
}

static void fight_report_step(struct fight_report* r) {
    struct task_object* task = &r->task;
    switch (task->substate) {
    case 4:
        window_anim_start(&r->bottom, 1);
        task->next_substate(task);
        break;
    case 5:
        if (window_anim_step(&r->bottom)) task->set_substate(task, 20);
        break;
    case 20:
        report_money();
        task->set_substate(task, 50);
        break;
    case 50:
        task->set_state(task, 3);
        break;
    default:
        task->next_substate(task);
        break;
    }
}

static void fight_report_task(struct task_object* task, void* work) {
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
    case 1:
        fight_report_step(r);
        break;
    case 3:
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        break;
    }
}

static void stfgtrep_scene(struct task_object* task, void* work) {
    struct fight_report* r;
    (void)work;
    if (task->state != 0) return;
    screen_display(0x14000, 3, LAYER);
    r = (struct fight_report*)task_create(fight_report_task, 208, 7 * 8);
    r->layer = LAYER;
    r->slot = 7;
    TASK_PLACES(task)[0] = &r->task;
    task->next_state(task);
}

PINNED_CODE(stfgtrep_entry) struct task_object* stfgtrep_entry(void) { return task_create(stfgtrep_scene, 128, 8); }
