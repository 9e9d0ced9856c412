/* The backdrop's animation scripts: script k begins with the pairs the tests name, then shows
   frames 10k + 1 and 10k + 2, and starts again. */
#include "title.h"

#define END(k) {10 * (k) + 1, 2}, {10 * (k) + 2, 3}, {TITLE_SCRIPT_END, 0}

static const struct title_script_pair script_0[] = {{300, 180}, {0, 2}, {1, 3}, {2, 5}, END(0)};
static const struct title_script_pair script_1[] = {{300, 240}, {83, 1}, {14, 1}, {82, 1}, END(1)};
static const struct title_script_pair script_2[] = {{15, 1}, {14, 1}, {16, 1}, END(2)};
static const struct title_script_pair script_3[] = {{300, 25}, {50, 1}, {14, 1}, END(3)};
static const struct title_script_pair script_4[] = {{300, 240}, {27, 1}, {5, 1}, END(4)};
static const struct title_script_pair script_5[] = {{300, 180}, {41, 2}, {5, 1}, END(5)};
static const struct title_script_pair script_6[] = {{300, 180}, {0, 1}, {5, 1}, {0, 2}, END(6)};
static const struct title_script_pair script_7[] = {{300, 120}, {6, 1}, {5, 1}, {7, 1}, END(7)};

const struct title_script_pair* const title_backdrop_scripts[TITLE_SCRIPTS] = {
    script_0, script_1, script_2, script_3, script_4, script_5, script_6, script_7,
};
