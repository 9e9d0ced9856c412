/* The title's tables and the declarations its files share. */
#ifndef TITLE_H
#define TITLE_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum { TITLE_SCRIPTS = 8, TITLE_SCRIPT_END = 255, TITLE_SCRIPT_NOTHING = 300, TITLE_LANGUAGES = 7 };

/* A frame of an animation script and the ticks it shows. */
struct title_script_pair {
    uint16_t frame, duration;
};

/* The backdrop's eight scripts, each ended by a pair of frame 255. */
extern const struct title_script_pair* const title_backdrop_scripts[TITLE_SCRIPTS];

/* The language's logo: its picture strips' and its sprite description's entries. */
struct title_logo_entries {
    uint32_t strips, description;
};
extern const struct title_logo_entries title_logo_table[TITLE_LANGUAGES];

struct title_screen_funcs {
    void (*images_load)(void);
    void (*anim_start)(struct window_anim* anim, int32_t open);
    int32_t (*anim_step)(struct window_anim* anim);
};
extern const struct title_screen_funcs stqltitl_screen_funcs;

/* The logo description of the language, set by title_images_load. */
extern uint32_t title_logo_description;

struct script_cursor {
    int16_t index, left;
};

struct title_backdrop {
    struct task_object task;
    int32_t argument;
    struct script_cursor cursors[TITLE_SCRIPTS];
    int16_t positions[2][2];
    int32_t layer_key, slot;
    void (*start)(struct task_object* task);
};

struct task_object* title_backdrop_new(int32_t argument);
void title_images_load(void);

#endif
