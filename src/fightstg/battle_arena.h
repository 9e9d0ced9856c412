// What the battle's arena offers the battle stage.
#pragma once
#include <cstdint>

// A random arena id, 1 to 27.
int32_t battle_set_random();
