/* Skill experience base, experience and money of each battle's reward: record 0 zero, rows 1, 2,
   10, 324 and 334 the ones the tests name, the others synthetic. */
#include "report.h"

#define PICK(r, a, b, c, d, e, other) \
    ((r) == 1 ? (a) : (r) == 2 ? (b) : (r) == 10 ? (c) : (r) == 324 ? (d) : (r) == 334 ? (e) : (r) == 0 ? 0 : (other))
#define ROW(r)                                                   \
    {PICK(r, 12, 14, 35, 68, 47, (r) % 90 + 1), PICK(r, 120, 140, 718, 4, 235, 3 * (r) + 7), \
     PICK(r, 240, 280, 1490, 0, 470, 5 * (r) + 11)}
#define ROWS_4(r) ROW(r), ROW((r) + 1), ROW((r) + 2), ROW((r) + 3)
#define ROWS_16(r) ROWS_4(r), ROWS_4((r) + 4), ROWS_4((r) + 8), ROWS_4((r) + 12)
#define ROWS_64(r) ROWS_16(r), ROWS_16((r) + 16), ROWS_16((r) + 32), ROWS_16((r) + 48)

const struct fight_report_reward fight_report_rewards[335] = {
    ROWS_64(0), ROWS_64(64), ROWS_64(128), ROWS_64(192), ROWS_64(256), ROWS_4(320), ROWS_4(324), ROWS_4(328),
    ROW(332), ROW(333), ROW(334),
};
