// The entry of FIELDSTG, the field, the field variables that the runtime's game view reads
// while FIELDSTG is the current tier-1 overlay (PS1 0x80099D80 to 0x80099DEF), and the field's
// function table of encounters, which the story flags call.
#pragma once
#include <cstdint>

struct task_object;

struct fieldstg_vars_record {
    int32_t v80, v88, v8c, v98, v9c;
    int32_t vac[2];
    int32_t vb4, vb8, vbc, vc0, vc4, vc8;
    int32_t vd0, vd4;
    int32_t field_busy; // 1 while a field event holds the player
    int32_t vdc, ve0;
    int32_t ve4[2];
    int32_t vec;
};

extern fieldstg_vars_record fieldstg_vars;

task_object* field_stage_entry();

// The field's function table 2: the step costs by rate class and the battle requests. Its
// functions are stand-ins until the field is built.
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
