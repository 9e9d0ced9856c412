/* The title's animated backdrop: three pictures and eight animation scripts drawn over them,
   two of them at places chosen at random once per visit. */
#include "title.h"

/* Draws three pictures side by side in texture memory and, once started, eight looping frame
   scripts over them. The task draws the pictures alone in state 1 until title_backdrop_start sets
   state 2, whose first run sets the cursors and picks the random places and delays. From then on
   each run steps the eight cursors once and draws the frames they give. */
enum { LAYER = 0x1000, IMAGE_X = 768, SPARKLE_X = 960, BACKDROP = 0x0887 << 16 };

static const int16_t first_places[3][2] = {{16, 165}, {265, 85}, {200, 0}};
static const int16_t second_places[5][2] = {{150, 0}, {282, 8}, {290, 178}, {0, 0}, {0, 108}};

/* The frame the script shows this tick; the cursor steps on, back to the start after the end. */
int32_t anim_script_step(struct script_cursor* cursor, const struct title_script_pair* script) {
    /* Read before the cursor moves, so a pair of duration 1 is still shown for one run: with {15,
       1}, {14, 1} the first call returns 15 and leaves the cursor on 14. */
    int32_t frame = script[cursor->index].frame;
    cursor->left--;
    /* Looping passes over pairs of duration 0, so a script needs at least one positive duration or
       this would never end. The end pair's own duration is not used, as the index is back at 0
       before the addition. */
    while (cursor->left <= 0) {
        cursor->index++;
        if (script[cursor->index].frame == TITLE_SCRIPT_END) cursor->index = 0;
        cursor->left += script[cursor->index].duration;
    }
    return frame;
}

static void draw(int32_t description, int32_t frame, int32_t x, int32_t y, int32_t image_x) {
    struct sprite_object sprite;
    if (frame == TITLE_SCRIPT_NOTHING) return;
    sprite_init(&sprite);
    sprite_bind_layer(LAYER, 0);
    sprite_set_texture(image_x, 0);
    sprite_draw(cdload_module.cdload_get_entry(description), frame, x, y);
}

static void backdrop_start_scripts(struct title_backdrop* b) {
    int32_t i, place;
    for (i = 0; i < TITLE_SCRIPTS; i++) {
        b->cursors[i].index = 0;
        b->cursors[i].left = title_backdrop_scripts[i][0].duration;
    }
    /* The random part lengthens the first pair only: script 6 first waits 180 to 479 ticks, and
       180 on later rounds. */
    b->cursors[6].left += pad_random.pad_random_next() % 300;
    b->cursors[7].left += pad_random.pad_random_next() % 240;
    place = pad_random.pad_random_next() % 3;
    b->positions[0][0] = first_places[place][0];
    b->positions[0][1] = first_places[place][1];
    place = pad_random.pad_random_next() % 5;
    b->positions[1][0] = second_places[place][0];
    b->positions[1][1] = second_places[place][1];
}

static void backdrop_sparkles(struct title_backdrop* b) {
    int32_t i, frame;
    for (i = 0; i < TITLE_SCRIPTS; i++) {
        frame = anim_script_step(&b->cursors[i], title_backdrop_scripts[i]);
        if (i < 4) draw(BACKDROP | 3, frame, 0, 0, SPARKLE_X);
        else if (i < 6) draw(BACKDROP | 8, frame, 0, 0, SPARKLE_X);
        else draw(BACKDROP | 8, frame, b->positions[i - 6][0], b->positions[i - 6][1], SPARKLE_X);
    }
}

static void title_backdrop_task(struct task_object* task, void* work) {
    struct title_backdrop* b = (struct title_backdrop*)task;
    int32_t i;
    (void)work;
    switch (task->state) {
    case 0:
        task->next_state(task);
        return;
    case 2:
        if (task->substate == 0) {
            backdrop_start_scripts(b);
            task->next_substate(task);
        }
        /* fall through */
    case 1:
        for (i = 0; i < 3; i++) draw(BACKDROP | i, 0, 0, 0, IMAGE_X + 64 * i);
        /* State 1 reaches this line too, with cursors that are not set yet. */
        if (task->state == 2) backdrop_sparkles(b);
        break;
    }
}

static void title_backdrop_start(struct task_object* task) { task->set_state(task, 2); }

struct task_object* title_backdrop_new(int32_t argument) {
    struct title_backdrop* b = (struct title_backdrop*)task_create(title_backdrop_task, 208, 0);
    b->argument = argument;
    b->layer_key = LAYER;
    b->start = title_backdrop_start;
    return &b->task;
}
