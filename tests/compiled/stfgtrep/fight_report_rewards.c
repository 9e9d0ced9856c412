/* Skill experience base, experience and money of each battle's reward. */
#include "report.h"

const struct fight_report_reward fight_report_rewards[335];
