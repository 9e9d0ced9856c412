/*
 * Clears both tables before setting the few rows the tests look for, so a second call gives the
 * same contents whatever a test wrote into them in between.
 */
#include "support/fight_report_tables.h"

#include <cstring>

#include "src/stfgtrep/stfgtrep_80088000.h"

void fight_report_tables_fill() {
    memset(fight_report_rewards, 0, sizeof fight_report_rewards);
    memset(skill_rules, 0, sizeof skill_rules);
    fight_report_rewards[1] = {12, 120, 240};
    fight_report_rewards[2] = {14, 140, 280};
    fight_report_rewards[10] = {35, 718, 1490};
    fight_report_rewards[324] = {68, 4, 0};
    fight_report_rewards[334] = {47, 235, 470};
    skill_rules[0][0] = {.target = 9, .needs = {}, .stat_selector = 7, .stat_least = 5};
    skill_rules[7][0] = {.target = 9, .needs = {{14, 20}, {0, 0}}, .stat_selector = 0, .stat_least = 0};
}
