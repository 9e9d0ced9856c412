// Stand-in of the actors' animation and drawing, the player's effect companion, the transport
// and the camera: an animation ends on its first step and nothing is drawn; the companion is a
// registered task that does nothing; the transport and every camera operation are recorded.
#include "src/fieldstg/field_actor.h"

#include "src/fieldstg/field.h"
#include "src/main/standin_calls.h"

namespace {

enum : int32_t { CAMERA_CLASS = 16, COMPANION_CLASS = 22, COMPANION_BYTES = 160 };

void camera_task(task_object*, void*) {}

} // namespace

void field_actor_animate(field_actor* a) {
    a->anim_active = a->anim;
    a->anim_finished = 1;
}

void field_actor_draw(void*, gfx_layer*, int32_t) {}

void field_effect_companion(task_object*, void*) {}

task_object* field_effect_companion_new(field_actor*) {
    return task_create_registered(field_effect_companion, COMPANION_BYTES, 0, COMPANION_CLASS);
}

void actor_record_move(field_actor*, const void*) { standin_call("actor_record_move"); }

task_object* field_camera_new() {
    standin_call("field_camera_new");
    return task_create_registered(camera_task, sizeof(task_object), 0, CAMERA_CLASS);
}

void field_camera_follow(int32_t mode, int32_t kind) { standin_call("field_camera_follow", "%d, %d", mode, kind); }
void field_camera_point(int32_t mode, int32_t x, int32_t y) {
    standin_call("field_camera_point", "%d, %d, %d", mode, x, y);
}
void field_camera_shake(int32_t on) { standin_call("field_camera_shake", "%d", on); }
