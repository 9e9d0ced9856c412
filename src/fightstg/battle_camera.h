// The battle camera as the battle main task starts it, and the camera drift of the battle menus.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// The camera task of a layer key.
task_object* battle_camera_new(int32_t key);
// The menus' idle camera: a task without child places that the menu dispatcher creates and ends.
task_object* fightstg_80087B84();

enum : int32_t { BATTLE_TASK_CLASS_CAMERA = 18 };

// A camera view: view point, reference point, and the parent coordinate system's translation
// and rotation (4096 a turn), the twist and the projection distance.
struct battle_view {
    int32_t vpx, vpy, vpz;
    int32_t vrx, vry, vrz;
    int32_t tx, ty, tz;
    int16_t rx, ry, rz;
    int32_t twist;
    int32_t projection;
};
static_assert(sizeof(battle_view) == 52);

// The camera's methods: jump to a view; glide from a view (null: the current one) over frames;
// the battle's standard view; view n of the current fighter of a side (one shared record).
void battle_camera_set(task_object* camera, const battle_view* view);
void battle_camera_glide(task_object* camera, const battle_view* from, const battle_view* to, int32_t frames);
battle_view* battle_camera_enemy_view(task_object* camera);
battle_view* battle_camera_fighter_view(task_object* camera, int32_t side, int32_t n);

enum : int32_t {
    BATTLE_CAMERA_REST = 4096, // progress when no glide is under way
    BATTLE_PORTRAIT_LAYER = 4105,
};

// The registered class-18 camera: the layer it drives, the view it shows, a glide's target and
// start, the glide's progress (0 to 4096) and speed (progress per tick x 256), its methods.
struct battle_camera {
    task_object task;
    int32_t layer;
    battle_view current;
    battle_view target;
    battle_view from;
    int32_t progress;
    int32_t speed;
    void (*set)(task_object* camera, const battle_view* view);
    void (*glide)(task_object* camera, const battle_view* from, const battle_view* to, int32_t frames);
    battle_view* (*enemy_view)(task_object* camera);
    battle_view* (*fighter_view)(task_object* camera, int32_t side, int32_t n);
};

void battle_camera_task(task_object* task, void* work);
// The one view record that the view methods fill and answer.
extern battle_view battle_camera_shared_view;

// The menus' idle camera main.
void fightstg_8008718C(task_object* task, void* work);
