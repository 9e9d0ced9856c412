/* Per creature, the 44 rules by which a new skill is learned, tried in order. */
#include "report.h"

const struct skill_rule skill_rules[8][44];
