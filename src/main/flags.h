// Story flags: group 0's eight flag bytes and the module's five slots, and the executable's
// tables that the condition and strength groups read (from the disc, each with its count).
#pragma once
#include <cstdint>

enum : uint32_t {
    FLAGS_CONDITIONS = 255,     // records {id, op, arg}; an id byte of 0xFF ends the table
    FLAGS_ARGUMENTS = 256,      // a condition's argument is a byte
    FLAGS_THRESHOLDS = 512,     // the strength group's b
    FLAGS_FIELD_EVENT_IDS = 124, // the field's event-id table
    FLAGS_LIST_END = 0xFFFF,
};

// The field routines that action flags call by console address while the field is the stage.
enum : uint32_t {
    FIELD_LEAVE_ADDRESS = 0x8008B770,       // field_leave(map, parameter, x, y, dir)
    FIELD_EVENT_BY_ID_ADDRESS = 0x8008BFA4, // (b): starts entry b of the field's event-id table
    FIELD_OPEN_SCREEN_ADDRESS = 0x8008C000, // (b): opens the field's screen 0x1002
};

struct gamestate_flags_record {
    uint8_t bytes[8]; // bytes 4 to 7 double as the card battle's result word
    int32_t (*gamestate_flag_test_list)(const uint16_t* list);
    void (*gamestate_flag_set)(int32_t id, int32_t value);
    int32_t (*gamestate_flag_test)(int32_t id, int32_t want);
    void (*gamestate_flag_set_list)(const uint16_t* list);
    void (*gamestate_map_enter_flags)();
};

struct gamestate_condition {
    uint8_t id, op, arg; // op: kind in the high nibble, sub-kind in the low
};

// A condition's money amounts, by its argument.
struct gamestate_price_table {
    int32_t prices[FLAGS_ARGUMENTS];
    uint32_t count;
};

struct gamestate_mode_range {
    uint8_t low, high;
};

extern gamestate_flags_record gamestate_flags;
extern gamestate_condition gamestate_conditions[FLAGS_CONDITIONS];
extern uint32_t gamestate_condition_count;
extern gamestate_price_table gamestate_prices_a; // money at least
extern gamestate_price_table gamestate_prices_b; // money given
extern gamestate_price_table gamestate_prices_c; // money taken
extern gamestate_mode_range gamestate_mode_ranges[FLAGS_ARGUMENTS];
extern uint32_t gamestate_mode_range_count;
extern int32_t gamestate_strength_thresholds[FLAGS_THRESHOLDS];
extern uint32_t gamestate_strength_threshold_count;

int32_t gamestate_flag_test_list(const uint16_t* list);
void gamestate_flag_set(int32_t id, int32_t value);
int32_t gamestate_flag_test(int32_t id, int32_t want);
void gamestate_flag_set_list(const uint16_t* list);
void gamestate_map_enter_flags();
