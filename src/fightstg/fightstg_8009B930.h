// The battle's event queue: adding, timing and taking events, searching them by code, side and
// fighter, the time values of the 13 kinds, and curing a fighter's status events.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

// A row of battle_time_kinds: 0 in a bound means no such bound.
struct battle_time_kind {
    int16_t base;
    int16_t minimum;
    int16_t maximum;
};

// The queue's table, through which the other overlays reach it.
struct battle_queue_funcs_record {
    void (*battle_queue_add)(const battle_action_staging_record* record);
    void (*battle_queue_advance_time)(battle_action_staging_record* record);
    int32_t (*battle_queue_earliest)();
    int32_t (*battle_queue_select_code)(int32_t code);
    int32_t (*battle_queue_next_of_code)();
    int32_t (*battle_queue_find)(int32_t code, uint8_t side, int32_t fighter);
    void (*battle_queue_remove)(const battle_fighter_pair* pair);
    int32_t (*battle_select_by_kind)(uint8_t side, int32_t kind);
    void (*battle_queue_cure)(uint8_t side, int32_t fighter, int32_t id);
};

extern battle_queue_funcs_record battle_queue_funcs;
extern int32_t battle_event_keep[BATTLE_EVENT_CODES];
extern battle_time_kind battle_time_kinds[BATTLE_TIME_KINDS];

void battle_queue_add(const battle_action_staging_record* record);
void battle_queue_advance_time(battle_action_staging_record* record);
int32_t battle_queue_earliest();
int32_t battle_queue_select_code(int32_t code);
int32_t battle_queue_next_of_code();
int32_t battle_queue_find(int32_t code, uint8_t side, int32_t fighter);
void battle_queue_remove(const battle_fighter_pair* pair);
int32_t battle_select_by_kind(uint8_t side, int32_t kind);
void battle_queue_cure(uint8_t side, int32_t fighter, int32_t id);

// Not in the table: the turn and effect tasks call it directly on the staging record.
void battle_queue_advance_staging();
// The first entry at or after start whose code is the selected code, -1 for none or for a
// selected code outside 1 to 24. Not in the table, and nothing in the battle calls it.
int32_t battle_queue_next_from(int32_t start);

// A time narrowed to the queue's 16 bits, stopping at the ends instead of wrapping.
int16_t battle_time_narrow(int32_t time);
// Every used entry's time moved on by d (saturating): the room made for an event ahead of all.
void battle_queue_delay_all(int32_t d);
// The value of a kind from the fighters' stats and one random value, clamped to the kind's row.
int32_t battle_kind_value(int32_t kind, const fighter_stats* a, const fighter_stats* b);
