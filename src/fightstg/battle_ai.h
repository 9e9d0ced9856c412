// The enemy's action choice as the event flow starts it.
#pragma once

#include "src/main/task.h"

// The enemy's choice of its current fighter's action.
task_object* battle_ai_new();
