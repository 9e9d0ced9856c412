// The field's built-in stage and its marks: a stand-in (field_builtin_standin.cpp) until the
// built-in stage and script objects are built.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t { FIELD_MARK_CLASS = 6, FIELD_MARK_DISAPPEAR = 2 };

void field_builtin_stage_init();
// A mark over the player (class 6; its registry id holds the style), shown again in a style,
// or made to disappear and end.
task_object* field_mark_new(int32_t style);
void field_mark_restart(task_object* mark, int32_t style);
void field_mark_disappear(task_object* mark);
