// The figure scene of map 0x2D7 and its flyers.
#include "src/wstag/wstag_figure_scene.h"

#include <initializer_list>
#include <iterator>

#include "src/fieldstg/field.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/wstag/wstag_map_sprite.h"

namespace {

enum : int32_t {
    POSE_CHANGE = 1, // sub-states of state 1
    SPAWN_SET_2 = 2,
    POSE_CHANGE_TICKS = 120,
    OT_ENTRY = 2,
    FIGURE_IMAGE = 0x44, // figures 1 and 2; + the pose
    THIRD_IMAGE = 0x41,  // figure 3
    FLYER_STEP_X = 0x500,
    FLYER_STEP_Y = 0x280,
    FLYER_TIMER_WRAP = 8,
    FLYER_TIMER_STEP = 4,
    FLYER_HELD_IMAGE = 59, // a held flyer of a non-zero variant
    SCREEN_RIGHT = 639,
};

// Each figure's place in its three poses.
struct figure {
    // The pose, 0 to 2, indexes y and is also added to image, so a figure's three pictures must
    // lie next to each other in the bank.
    int32_t x, y[3], image;
    bool pose_b;
};
const figure figures[] = {
    {198, {179, 188, 196}, FIGURE_IMAGE, false},
    {342, {251, 260, 268}, FIGURE_IMAGE, false},
    {234, {179, 188, 196}, THIRD_IMAGE, true},
};

// Pairs of images, indexed by (rising + 2 * variant) * 2 plus the half of the timer: variant 0
// moving down, variant 0 rising, then the same two for variant 1.
const uint8_t flyer_images[8] = {50, 52, 53, 55, 56, 57, 56, 57};

// A flyer of a spawn set: its child place, start (pixels), direction and variant (-1: a random
// one of 0 and 1).
struct flyer_start {
    int32_t place, x, y;
    int32_t rising, mirrored, held, variant;
};
// The first flyer starts at x 640, just past the right edge, and moves left.
const flyer_start spawn_set_1[] = {{0, 640, 72, 0, 0, 0, -1}, {3, 112, 392, 1, 1, 0, 0}};
// The two held flyers never move, so the edge test does not end them and they stay in places 0 and
// 3. Those places are shared with set 1, whose flyers must be gone before the held ones can start.
const flyer_start spawn_set_2[] = {{0, 432, 176, 0, 0, 1, 0},
                                   {3, 482, 151, 0, 0, 1, 1},
                                   {1, 448, 392, 1, 0, 0, 0},
                                   {2, 0, 224, 0, 1, 0, -1}};

void draw_figures(const wstag780_figures* s) {
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    const uint8_t* bank = wstag780_scene_sprite_bind(OT_ENTRY);
    // A two-frame blink.
    sprite_set_palette_row((gfx_module.gfx_clock() >> 1) & 1);
    for (const figure& f : figures) {
        const int32_t pose = f.pose_b ? s->pose_b : s->pose_a;
        sprite_draw(bank, f.image + pose, f.x, f.y[pose]);
    }
    sprite_make_current(previous);
}

// Runs each frame while its set is on. Only a place that reads null gets a new flyer, which keeps
// one flyer per place and starts the next once the last has left it.
void spawn(task_object* scene, const flyer_start* starts, int32_t count) {
    for (int32_t n = 0; n < count; n++) {
        const flyer_start& s = starts[n];
        if (field_place(scene, s.place)) continue;
        auto* f = (wstag780_flyer*)task_create(wstag780_flyer_task, WSTAG780_FLYER_BYTES, 0);
        f->rising = s.rising;
        f->mirrored = s.mirrored;
        f->held = s.held;
        f->variant = s.variant < 0 ? pad_random.pad_random_next() & 1 : s.variant;
        f->x = s.x << 8;
        f->y = s.y << 8;
        field_place(scene, s.place) = &f->task;
    }
}

// Sub-state 0 holds the first poses with set 1 on, the pose change runs with both sets off, and
// the last sub-state turns set 2 on and leaves the poses alone. Turning a set off only stops new
// flyers; those already out carry on.
void scene_run(wstag780_figures* s) {
    task_object* task = &s->task;
    const int32_t ticks = gfx_module.gfx_frame_ticks();
    switch (task->substate) {
    case POSE_CHANGE:
        for (int32_t* pose : {&s->pose_a, &s->pose_b})
            if (*pose == 2) *pose = 1;
        task->counter += ticks;
        if (task->counter > POSE_CHANGE_TICKS) {
            // From the first poses, a = 2 and b = 0, the step above makes a 1 during the wait, and
            // here a becomes 0 and b becomes 2. The poses have then changed over.
            for (int32_t* pose : {&s->pose_a, &s->pose_b}) *pose = *pose == 0 ? 2 : *pose == 1 ? 0 : *pose;
            task->next_substate(task);
        }
        s->spawn_1 = s->spawn_2 = 0;
        break;
    case SPAWN_SET_2:
        s->spawn_2 = 1;
        s->spawn_1 = 0;
        break;
    default:
        s->pose_a = 2;
        s->pose_b = 0;
        s->spawn_1 = 1;
        s->spawn_2 = 0;
        break;
    }
    draw_figures(s);
    if (s->spawn_1) spawn(task, spawn_set_1, (int32_t)std::size(spawn_set_1));
    if (s->spawn_2) spawn(task, spawn_set_2, (int32_t)std::size(spawn_set_2));
}

void draw_flyer(const wstag780_flyer* f) {
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    const uint8_t* bank = wstag780_scene_sprite_bind(OT_ENTRY);
    const int32_t x = f->x >> 8, y = f->y >> 8;
    // The pivot is the flyer's own position, so the negative x scale mirrors it in place.
    sprite_set_pivot(x, y);
    if (f->mirrored) sprite_set_scale(-DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    sprite_draw(bank, f->image, x, y);
    sprite_make_current(previous);
}

// Flyers move by a fixed step each frame, whatever its ticks.
void flyer_run(wstag780_flyer* f) {
    // The steps are 5 pixels across and 2.5 up or down. A flyer from x 640 moving left reaches 0
    // after 128 frames, having moved 320 pixels vertically.
    if (!f->held) {
        f->x += f->mirrored ? FLYER_STEP_X : -FLYER_STEP_X;
        f->y += f->rising ? -FLYER_STEP_Y : FLYER_STEP_Y;
    }
    f->timer += gfx_module.gfx_frame_ticks();
    // Keeps the timer within 0 to 7, so that timer / 4 is 0 or 1 and the index stays inside its
    // pair. For variant 1 moving down at timer 5 it is 2 * 2 + 1 = 5, image 57.
    if (f->timer >= FLYER_TIMER_WRAP) f->timer = 0;
    f->image = f->held && f->variant ? (int32_t)FLYER_HELD_IMAGE
                                     : flyer_images[(f->rising + 2 * f->variant) * 2 + f->timer / FLYER_TIMER_STEP];
    // The flyer is still drawn in the frame in which it is ended.
    if (f->mirrored ? (f->x >> 8) > SCREEN_RIGHT : (f->x >> 8) <= 0) f->task.set_state(&f->task, TASK_STATE_END);
    draw_flyer(f);
}

} // namespace

void wstag780_figures_task(task_object* task, void*) {
    auto* s = (wstag780_figures*)task;
    // The state is read again below, so the scene can run in the same call that starts it, while a
    // flyer's first call only moves its state on.
    if (task->state == TASK_STATE_START) task->next_state(task);
    if (task->state == 1) scene_run(s);
}

void wstag780_flyer_task(task_object* task, void*) {
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case 1: flyer_run((wstag780_flyer*)task); break;
    default: break;
    }
}

task_object* wstag780_figures_new(int32_t id) {
    return task_create_registered(wstag780_figures_task, WSTAG780_FIGURES_BYTES,
                                  WSTAG780_FIGURES_PLACES * (int32_t)TASK_PLACE_SIZE, id);
}

void wstag780_figures_command(task_object* task, int32_t a, int32_t) {
    if (!task) return;
    // Spawn set 2 has no code of its own: it is reached only when the pose change has run out.
    if (a == WSTAG780_FIGURES_POSE_CODE) task->set_substate(task, POSE_CHANGE);
    else if (a == WSTAG780_FIGURES_RESET_CODE) task->set_substate(task, 0);
}
