// The battle viewer's entry, a stand-in until the viewer is built: recorded, an idle task with
// the viewer's eleven child places.
#include "src/wfightts/wfightts_800A7A60.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

enum : int32_t { VIEWER_PLACES = 11 };

void viewer_idle(task_object*, void*) {}

} // namespace

task_object* wfightts_800A7A60() {
    standin_call("wfightts_800A7A60");
    return task_create_registered(viewer_idle, (int32_t)sizeof(task_object), VIEWER_PLACES * (int32_t)TASK_PLACE_SIZE, 0);
}
