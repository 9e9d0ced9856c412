// What the stand-in modules were asked: every call counted by name (in the game's data, so
// resets and states cover the counts), and with the trace on one line "standin: NAME(ARGS)".
#pragma once
#include <cstdint>

void standin_call(const char* name, const char* args_format, ...) __attribute__((format(printf, 2, 3)));
inline void standin_call(const char* name) { standin_call(name, "%s", ""); }
// How often the named stand-in function was called since power-on.
uint32_t standin_call_count(const char* name);

struct task_object;
// A stand-in stage's entry: logs the call and returns an idle stage task.
task_object* standin_stage_task(const char* entry);
