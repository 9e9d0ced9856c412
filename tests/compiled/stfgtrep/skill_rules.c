/* Per creature, the 44 rules by which a new skill is learned, tried in order (synthetic rules but
   the first of creatures 0 and 7). */
#include "report.h"

const struct skill_rule skill_rules[8][44] = {
    [0] = {{9, {{0, 0}, {0, 0}}, 7, 5}, {12, {{9, 3}, {0, 0}}, 2, 40}},
    [3] = {{20, {{0, 0}, {0, 0}}, 0, 0}, {21, {{20, 5}, {4, 2}}, 9, 100}},
    [7] = {{9, {{14, 20}, {0, 0}}, 0, 0}},
};
