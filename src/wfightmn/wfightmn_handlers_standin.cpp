// Stand-ins of the battle's event handlers other than the command turn, the flight, the pick
// turn, the victory wait and the end: each is recorded with the event's code and takes the
// next event at once. The end of a special form is only recorded.
#include "src/fightstg/battle.h"
#include "src/main/standin_calls.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

void handled(const char* name, task_object* task) {
    standin_call(name, "%d", battle_queue.current_code);
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

} // namespace

void wfightmn_800A77B4(task_object* task, void*) { handled("wfightmn_800A77B4", task); }
void wfightmn_800A78D8(task_object* task, void*) { handled("wfightmn_800A78D8", task); }
void wfightmn_800A7B08(task_object* task, void*) { handled("wfightmn_800A7B08", task); }
void wfightmn_800A8118(task_object* task, void*) { handled("wfightmn_800A8118", task); }
void wfightmn_800A8260(task_object* task, void*) { handled("wfightmn_800A8260", task); }
void wfightmn_800A8458(task_object* task, void*) { handled("wfightmn_800A8458", task); }
void wfightmn_800A84D0(task_object* task, void*) { handled("wfightmn_800A84D0", task); }
void wfightmn_800A8770(task_object* task, void*) { handled("wfightmn_800A8770", task); }
void wfightmn_800A88CC(task_object* task, void*) { handled("wfightmn_800A88CC", task); }
void wfightmn_800A8AC8(task_object* task, void*) { handled("wfightmn_800A8AC8", task); }
void wfightmn_800A8BF4(task_object* task, void*) { handled("wfightmn_800A8BF4", task); }
void wfightmn_800A8E90(task_object* task, void*) { handled("wfightmn_800A8E90", task); }
void wfightmn_800A8F88(task_object* task, void*) { handled("wfightmn_800A8F88", task); }
void wfightmn_800A9584(task_object* task, void*) { handled("wfightmn_800A9584", task); }
void wfightmn_800A9640(task_object* task, void*) { handled("wfightmn_800A9640", task); }
void wfightmn_800A988C(task_object* task, void*) { handled("wfightmn_800A988C", task); }
void wfightmn_800A9C10(task_object* task, void*) { handled("wfightmn_800A9C10", task); }

void wfightmn_800A7328() { standin_call("wfightmn_800A7328"); }
