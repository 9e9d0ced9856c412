// The field camera: each frame it takes the followed actor's or the chosen point's position,
// glides toward it or jumps, keeps the view inside the map (the widescreen columns on both
// sides included where the map is wide enough), adds the shake and scrolls the map layer.
#include "src/fieldstg/fieldstg_80096000.h"

#include "port/game/patches.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    SCREEN_W = 320,
    SCREEN_H = 240,
    CENTRE_X = 160,
    CENTRE_Y = 140,
    UNBOUNDED = 32767,
    MAP_2DE = 0x2DE,
    MAP_2DE_W = 1280,
    MAP_2DE_H = 1024,
    PLAYER_ID = 0,
    STEP_START = 0,
    STEP_GLIDE = 1,
    STEP_ARRIVED = 2,
};

enum : uint32_t { RUMBLE_SOUND = 0xA00431BF };

// By phase + 1.
const int8_t shake_offsets[FIELD_CAMERA_SHAKE_PHASES + 1][2] = {{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

field_camera* find_camera() { return (field_camera*)heap_objects.heap_objects_find(FIELD_CAMERA_CLASS, -1, -1); }

int32_t glide_step(int32_t d) {
    int32_t size = d < 0 ? -d : d;
    int32_t step = size > 4 ? size / 4 : size >= 3 ? size / 2 : 1;
    return d < 0 ? -step : step;
}

void rumble_stop(field_camera* c) {
    if (c->rumble == -1) return;
    sound_module.sound_stop(RUMBLE_SOUND, c->rumble);
    c->rumble = -1;
}

void update_bounds(field_camera* c) {
    if (c->bounds_known) return;
    auto* tiles = (field_tiles*)heap_objects.heap_objects_find(FIELD_TILES_CLASS, -1, -1);
    if (!tiles) {
        bool wide_map = gamestate_data.funcs.gamestate_current_map() == MAP_2DE;
        c->map_width = wide_map ? MAP_2DE_W : UNBOUNDED;
        c->map_height = wide_map ? MAP_2DE_H : UNBOUNDED;
        return;
    }
    if (tiles->task.state != TASK_STATE_HELD) return;
    const int32_t* size = tiles->map_size(tiles);
    c->map_width = size[0];
    c->map_height = size[1];
    c->bounds_known = 1;
}

void update_view(field_camera* c) {
    update_bounds(c);
    int32_t sx = c->x - CENTRE_X, sy = c->y - CENTRE_Y;
    const int32_t margin = patches.port_field_wide, width = c->map_width, height = c->map_height;
    if (margin > 0 && width >= SCREEN_W) {
        if (SCREEN_W + 2 * margin > width) sx = (width - SCREEN_W) / 2;
        else sx = sx < margin ? margin : sx > width - SCREEN_W - margin ? width - SCREEN_W - margin : sx;
    }
    // A map smaller than the screen ends with a negative scroll on that axis: the upper bound
    // is applied last.
    if (sx < 0) sx = 0;
    if (sx > width - SCREEN_W) sx = width - SCREEN_W;
    if (sy < 0) sy = 0;
    if (sy > height - SCREEN_H) sy = height - SCREEN_H;
    if (c->shake) {
        c->shake_phase = (c->shake_phase + 1) % FIELD_CAMERA_SHAKE_PHASES;
        sx += shake_offsets[c->shake_phase + 1][0];
        sy += shake_offsets[c->shake_phase + 1][1];
        if (c->rumble == -1) c->rumble = (int16_t)sound_module.sound_play(RUMBLE_SOUND);
    } else {
        rumble_stop(c);
    }
    if (gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP)) layer->set_pos(layer, sx << 8, sy << 8);
}

void camera_running(field_camera* c) {
    task_object* t = &c->task;
    int32_t x = c->x, y = c->y;
    // Changed from the console, which read on through a target that had ended (the player, after
    // a gate exit): the camera stays where the target left it.
    c->target = field_actor_live(c->target);
    if (t->substate == FIELD_CAMERA_POINT) {
        x = c->point_x;
        y = c->point_y;
    } else if (c->target) {
        // Changed from the console, which read through a null target: an event that follows a
        // kind no actor has leaves the camera where it is.
        x = c->target->pixel_x;
        y = c->target->pixel_y - c->target->height / 256;
    }
    if (t->step == STEP_START && c->mode == FIELD_CAMERA_GLIDE) t->set_step(t, STEP_GLIDE);
    if (t->step == STEP_GLIDE) {
        int32_t dx = x - c->glide_x, dy = y - c->glide_y;
        if (dx == 0 || dy == 0) {
            t->set_step(t, STEP_ARRIVED);
        } else {
            c->glide_x += glide_step(dx);
            c->glide_y += glide_step(dy);
            x = c->glide_x;
            y = c->glide_y;
        }
    }
    c->x = x;
    c->y = y;
    update_view(c);
}

} // namespace

task_object* field_camera_new() {
    auto* c = (field_camera*)task_create_registered(field_camera_task, FIELD_CAMERA_BYTES, 0, FIELD_CAMERA_CLASS);
    c->rumble = -1;
    return &c->task;
}

void field_camera_task(task_object* task, void*) {
    auto* c = (field_camera*)task;
    switch (task->state) {
    case TASK_STATE_START:
        c->target = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, PLAYER_ID);
        c->mode = 1;
        if (c->target) task->set_state(task, 1);
        break;
    case 1: camera_running(c); break;
    case TASK_STATE_END: rumble_stop(c); break;
    default: break;
    }
}

void field_camera_follow(int32_t mode, int32_t kind) {
    field_camera* c = find_camera();
    if (!c) return;
    c->target = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, kind, -1);
    c->target_kind = kind;
    c->mode = mode;
    c->glide_x = c->x;
    c->glide_y = c->y;
    c->task.set_substate(&c->task, FIELD_CAMERA_FOLLOW);
}

void field_camera_point(int32_t mode, int32_t x, int32_t y) {
    field_camera* c = find_camera();
    if (!c) return;
    c->point_x = x;
    c->point_y = y;
    c->mode = mode;
    c->glide_x = c->x;
    c->glide_y = c->y;
    c->task.set_substate(&c->task, FIELD_CAMERA_POINT);
}

void field_camera_shake(int32_t on) {
    field_camera* c = find_camera();
    if (c) c->shake = on;
}
