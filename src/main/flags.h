// Story flags: group 0's eight flag bytes and the module's five slots. A recorded stand-in
// until the story flags are built.
#pragma once
#include <cstdint>

struct gamestate_flags_record {
    uint8_t bytes[8];
    int32_t (*gamestate_flag_test_list)(const uint16_t* list);
    void (*gamestate_flag_set)(int32_t id, int32_t value);
    int32_t (*gamestate_flag_test)(int32_t id, int32_t want);
    void (*gamestate_flag_set_list)(const uint16_t* list);
    void (*gamestate_map_enter_flags)();
};

extern gamestate_flags_record gamestate_flags;

int32_t gamestate_flag_test_list(const uint16_t* list);
void gamestate_flag_set(int32_t id, int32_t value);
int32_t gamestate_flag_test(int32_t id, int32_t want);
void gamestate_flag_set_list(const uint16_t* list);
void gamestate_map_enter_flags();
