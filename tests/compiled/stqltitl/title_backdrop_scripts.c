/* The backdrop's animation scripts: script k shows nothing for k + 2 ticks, then frames 10k + 1
   and 10k + 2, and starts again. */
#include "title.h"

#define SCRIPT(k) {{TITLE_SCRIPT_NOTHING, (k) + 2}, {10 * (k) + 1, 2}, {10 * (k) + 2, 3}, {TITLE_SCRIPT_END, 0}}

static const struct title_script_pair script_0[] = SCRIPT(0);
static const struct title_script_pair script_1[] = SCRIPT(1);
static const struct title_script_pair script_2[] = SCRIPT(2);
static const struct title_script_pair script_3[] = SCRIPT(3);
static const struct title_script_pair script_4[] = SCRIPT(4);
static const struct title_script_pair script_5[] = SCRIPT(5);
static const struct title_script_pair script_6[] = SCRIPT(6);
static const struct title_script_pair script_7[] = SCRIPT(7);

const struct title_script_pair* const title_backdrop_scripts[TITLE_SCRIPTS] = {
    script_0, script_1, script_2, script_3, script_4, script_5, script_6, script_7,
};
