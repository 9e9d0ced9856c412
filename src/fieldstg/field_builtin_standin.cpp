// Stand-in of the field's built-in stage: its init is only recorded.
#include "src/fieldstg/field_builtin.h"

#include "src/main/standin_calls.h"

void field_builtin_stage_init() { standin_call("field_builtin_stage_init"); }
