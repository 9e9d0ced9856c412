// The movies' place of the title stage: a stand-in until the movies are built. It records the
// movie (0 to 13) and goes on to the title at once, as a movie's end would.
#include "src/stqltitl/stqltitl_movie_standin.h"

#include "src/main/gamestate.h"
#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

enum : int32_t { MAP_TITLE = 0x0E00 };

void movie_scene_task(task_object* task, void* work) {
    (void)work;
    if (task->state != 0) return;
    task->next_state(task);
}

} // namespace

task_object* movie_scene_task_new(int32_t movie) {
    standin_call("movie_scene_task", "%d", movie);
    gamestate_data.funcs.gamestate_set_pending_map(MAP_TITLE, 0);
    return task_create(movie_scene_task, (int32_t)sizeof(task_object), 0);
}
