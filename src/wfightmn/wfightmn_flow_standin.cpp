// Stand-ins of the battle's event flow: the main task's body idles, the end of a special form
// is only recorded. The battle record, the results and the end handler are real.
#include "src/main/standin_calls.h"
#include "src/wfightmn/wfightmn_flow.h"

void wfightmn_main_task(task_object*, void*) {}

void wfightmn_800A7328() { standin_call("wfightmn_800A7328"); }
