// The event pushers, one per event code, and the mark that makes the first code-24 event next.
// The battle calls them directly; they fill the staging record's fields of their code.
#pragma once
#include <cstdint>

enum : int32_t {
    BATTLE_REGEN_PARAM = 189,   // param_a of a regeneration's events
    BATTLE_CODE24_KEY = 467,    // the enemy-table record whose stats code 24 halves away
};

void battle_queue_push2(int32_t time);
void battle_queue_push3(int32_t time);
void battle_queue_push1(int32_t argument);
void battle_queue_push4(uint8_t side);
void battle_queue_push5(uint8_t side);
void battle_queue_push6(uint8_t side, int32_t fighter, int32_t value);
void battle_queue_push7(int32_t time);
void battle_queue_push9(uint8_t side, int32_t fighter, int32_t value);
void battle_queue_push10(uint8_t side, int32_t unused, int32_t strength);
void battle_queue_push11(uint8_t side, int32_t mode, int32_t strength);
void battle_queue_push12(uint8_t side, int32_t unused, int32_t strength);
void battle_queue_push_timed(uint8_t side, int32_t fighter, int32_t index, int32_t mode);
void battle_queue_push_technique(int32_t technique);
void battle_queue_push8(int32_t value);
void battle_queue_push18();
void battle_queue_push19(int32_t n);
void battle_queue_push20(uint8_t side);
void battle_queue_push21();
void battle_queue_push22();
void battle_queue_push23();
void battle_queue_push24();
void battle_queue_mark();
