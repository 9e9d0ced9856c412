// The field's function table 2: the step costs by rate class and the battle requests, which
// the story flags call. Its functions are stand-ins (field_encounters_standin.cpp) until the
// encounters are built.
#pragma once
#include <cstdint>

struct field_encounter_table {
    int32_t step_costs[6];
    void (*field_encounter_start)();
    void (*field_battle_start)(int32_t n);
    void (*field_encounter_step)();
};

extern field_encounter_table field_encounter_funcs;

void field_encounter_start();
void field_battle_start(int32_t n);
void field_encounter_step();
