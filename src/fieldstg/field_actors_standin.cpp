// Stand-in of the actors: actors are registered tasks that stand where they are put, arrive at
// once where they are sent and answer their methods from their record; every method is
// recorded.
#include "src/fieldstg/field_actor.h"

#include "src/fieldstg/field.h"
#include "src/main/standin_calls.h"

namespace {

void door_move(field_actor*, int32_t facing) { standin_call("actor_door_move", "%d", facing); }
void climb_from_foot(field_actor*, int32_t facing, int32_t x, int32_t y, int32_t height) {
    standin_call("actor_climb_from_foot", "%d, %d, %d, %d", facing, x, y, height);
}
void climb_from_top(field_actor*, int32_t side, int32_t x, int32_t y, int32_t height) {
    standin_call("actor_climb_from_top", "%d, %d, %d, %d", side, x, y, height);
}
// The third parameter is left unnamed because the call record takes only facing and depth, but it
// must stay for the signature to match the actor_drop_move slot.
void drop_move(field_actor*, int32_t facing, int32_t, int32_t depth) {
    standin_call("actor_drop_move", "%d, %d", facing, depth);
}
void gauge_game(field_actor*, int32_t facing, int32_t offset) {
    standin_call("actor_gauge_game", "%d, %d", facing, offset);
}
// Passes on the pixel position that field_actor_task last derived, so a walk_to made since then
// does not show in the gate's coordinates until the task has run again.
void enter_gate(field_actor* a, const int16_t* record, int32_t effect) {
    standin_call("actor_enter_gate", "%d", effect);
    field_enter_gate(effect, a->pixel_x, a->pixel_y, record);
}
void empty_slot() {}
void pause(field_actor* a) {
    standin_call("actor_pause", "%d", a->task.kind);
    a->controller = field_script_walk;
}
void resume(field_actor* a) {
    standin_call("actor_resume", "%d", a->task.kind);
    // Clears the controller instead of restoring one: whatever was set before pause replaced it is
    // not kept.
    a->controller = nullptr;
}
void set_facing(field_actor* a, int32_t facing) {
    standin_call("actor_set_facing", "%d", facing);
    a->facing = facing;
}
// Answers from the record without logging the call, as is_walking and facing_point do. set_anim
// resets the value to 0, while set_pose leaves it alone.
int32_t anim_done(field_actor* a) { return a->anim_finished; }
// Takes pixels and stores pixels x 256, so x = 103 becomes 26368 and field_actor_task turns it
// back into 103. The walking field is not touched, as the arrival is immediate.
void walk_to(field_actor* a, int32_t x, int32_t y, int32_t dir) {
    standin_call("actor_walk_to", "%d, %d, %d, %d", a->task.kind, x, y, dir);
    a->x = x * 256;
    a->y = y * 256;
    a->facing = dir;
}
int32_t is_walking(field_actor* a) { return a->walking; }
void set_anim(field_actor* a, int32_t anim) {
    standin_call("actor_set_anim", "%d", anim);
    a->anim = anim;
    a->anim_finished = 0;
}
void set_pose(field_actor* a, int32_t anim, int32_t dir) {
    standin_call("actor_set_pose", "%d, %d, %d", a->task.kind, anim, dir);
    a->anim = anim;
    a->facing = dir;
    a->walking = 0;
}
// Gives the actor's own pixel position; facing does not shift it.
void facing_point(field_actor* a, int32_t* out) {
    out[0] = a->pixel_x;
    out[1] = a->pixel_y;
}
void slide_start(field_actor*, int32_t facing) { standin_call("actor_slide_start", "%d", facing); }
void slide_stop(field_actor*) { standin_call("actor_slide_stop"); }

} // namespace

void field_script_walk(field_actor*) {}
void field_follow(field_actor*) {}
void field_gather(field_actor*) {}

// The cast relies on task being the first member of field_actor. The division truncates toward
// zero, so -300 gives -1, and climb_offset takes no part in pixel_y.
void field_actor_task(task_object* task, void*) {
    auto* a = (field_actor*)task;
    a->pixel_x = a->x / 256;
    a->pixel_y = a->y / 256;
}

field_actor* field_player_new(int32_t kind, int32_t id, int32_t sheet, const field_actor_placement* placement) {
    standin_call("field_player_new", "%d, %d, %d", kind, id, sheet);
    auto* a = (field_actor*)task_create_registered(field_actor_task, FIELD_ACTOR_TASK_BYTES,
                                                   FIELD_ACTOR_CHILD_PLACES * (int32_t)TASK_PLACE_SIZE, FIELD_ACTOR_CLASS);
    a->task.kind = kind;
    a->task.id = id;
    a->placement = placement;
    // Filled by position, so the order must match field_actor_methods. Slots with equal
    // signatures, such as pause and resume, would swap without a compile error, and empty_slot
    // holds index 6.
    a->methods = {door_move, climb_from_foot, climb_from_top, drop_move, gauge_game, enter_gate,
                  empty_slot, pause,          resume,          set_facing, anim_done, walk_to,
                  is_walking, set_anim,       set_pose,        facing_point, slide_start, slide_stop,
                  actor_record_move};
    return a;
}

// Writes both components as zero, so a caller adding the vector to a position stays where it is.
void field_walk_vector(const int32_t*, int32_t speed, int32_t facing, int32_t* out) {
    standin_call("field_walk_vector", "%d, %d", speed, facing);
    out[0] = out[1] = 0;
}
void field_dir_vector(int32_t speed, int32_t facing, int32_t* out) {
    standin_call("field_dir_vector", "%d, %d", speed, facing);
    out[0] = out[1] = 0;
}
int32_t field_npc_collision(const int32_t*) {
    standin_call("field_npc_collision");
    return 1;
}
int32_t field_actor_sprite_entry(int32_t kind) {
    standin_call("field_actor_sprite_entry", "%d", kind);
    return 0;
}
int32_t field_actor_size(int32_t kind) {
    standin_call("field_actor_size", "%d", kind);
    return 0;
}
