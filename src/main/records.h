// Static game records: the species, item and technique tables, the battle set-up record, and
// the language and 50/60 Hz words. A recorded stand-in until the records are built: the
// tables hold what the disc import puts there.
#pragma once
#include <cstdint>

struct vexling_record;

// The battle set-up record: its data, one function slot, eight counters.
struct records_state_record {
    int32_t encounters_on;
    uint8_t data[80];
    void (*records_clear_choice)();
    int16_t counters[8];
};

struct records_funcs_record {
    uint8_t* (*records_item)(int32_t id);
    uint8_t* (*records_char_table)(int32_t index);
    int32_t (*records_item_is)(int32_t id, int32_t kind);
    int32_t (*records_list_owned)(int16_t* out);
};

extern records_state_record records_state;
extern uint8_t records_battle_results[20];
extern records_funcs_record records_funcs;
extern uint8_t records_techniques[7974];
extern vexling_record* (*records_get_vexling_func)(int32_t species);
extern int32_t records_language;
extern int32_t records_60hz; // set by the runtime before the game starts when the rate is 60 Hz
extern int32_t main_screen_pos;
extern int32_t records_field_menu_choice[2];

void records_clear_choice();
uint8_t* records_item(int32_t id);
uint8_t* records_char_table(int32_t index);
int32_t records_item_is(int32_t id, int32_t kind);
int32_t records_list_owned(int16_t* out);
vexling_record* records_get_vexling(int32_t species);
