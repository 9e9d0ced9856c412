// The field's built-in stage: its init is a stand-in (field_builtin_standin.cpp) until the
// built-in stage is built.
#pragma once

void field_builtin_stage_init();
