// The battle's event queue: 99 entries, each due after its time value; the battle flow takes
// the earliest, the handlers and turn tasks add more. Times stop at 32767 instead of wrapping,
// so an event parked at 32767 stays last and an addition never turns a late event early.
#include "src/fightstg/fightstg_8009B930.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/pad.h"

GAME_BSS(fightstg) battle_queue_record battle_queue;
GAME_BSS(fightstg) battle_action_staging_record battle_action_staging;
GAME_DATA(fightstg) battle_queue_funcs_record battle_queue_funcs = {
    battle_queue_add,  battle_queue_advance_time, battle_queue_earliest, battle_queue_select_code,
    battle_queue_next_of_code, battle_queue_find, battle_queue_remove,   battle_select_by_kind,
    battle_queue_cure,
};
// -1: the entry stays queued when taken (its handler re-times or frees it); 1: freed at once.
GAME_DATA(fightstg) int32_t battle_event_keep[BATTLE_EVENT_CODES] = {
    0, 1, 1, 1, -1, 1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};
GAME_DATA(fightstg) battle_time_kind battle_time_kinds[BATTLE_TIME_KINDS] = {
    {1000, 707, 1414}, {250, 176, 353}, {2001, 1001, 0}, {2000, 0, 0}, {2500, 0, 0},
    {3000, 0, 0},      {3500, 0, 0},    {4000, 0, 0},    {0, 2000, 6000}, {500, 1000, 0},
    {500, 1000, 0},    {500, 500, 0},   {2001, 0, 0},
};

namespace {

bool is_code(int32_t code) { return code >= 1 && code < BATTLE_EVENT_CODES; }

// The integer square root by Newton's method, nine steps from the console's start value.
int32_t newton_root(int32_t h) {
    int32_t s = (h / 999 + 999) / 2;
    for (int32_t i = 0; i < 9; i++) s = (s + h / s) / 2;
    return s;
}

} // namespace

int16_t battle_time_narrow(int32_t time) {
    if (time > BATTLE_TIME_MAX) return BATTLE_TIME_MAX;
    if (time < -BATTLE_TIME_MAX - 1) return -BATTLE_TIME_MAX - 1;
    return (int16_t)time;
}

void battle_queue_delay_all(int32_t d) {
    for (battle_action& e : battle_queue.entries)
        if (e.code) e.time = battle_time_narrow(e.time + d);
}

// Changed from the console, which dropped an event silently when all 99 entries were used:
// it is still dropped, with a line naming its code.
void battle_queue_add(const battle_action_staging_record* record) {
    for (battle_action& e : battle_queue.entries) {
        if (e.code) continue;
        e.code = (int16_t)record->code;
        e.time = battle_time_narrow(record->time);
        e.side = record->side;
        e.fighter = record->fighter;
        e.param_a = record->param_a;
        e.param_b = record->param_b;
        e.object = record->object;
        return;
    }
    port_log("battle: the event queue is full: an event of code %d is dropped", record->code);
}

void battle_queue_advance_time(battle_action_staging_record* record) {
    int32_t d = record->time < 2 ? 2 : record->time;
    battle_queue_delay_all(d);
    record->time = 1;
    battle_queue_add(record);
}

void battle_queue_advance_staging() { battle_queue_advance_time(&battle_action_staging); }

int32_t battle_queue_earliest() {
    int32_t best = -1;
    int32_t bound = BATTLE_TIME_MAX;
    for (int32_t i = 0; i < BATTLE_QUEUE_ENTRIES; i++) {
        const battle_action& e = battle_queue.entries[i];
        if (!e.code) continue;
        // A side's command turn (codes 2 and 3) yields to a later event of the same time.
        bool yields = best >= 0 && (battle_queue.entries[best].code == 2 || battle_queue.entries[best].code == 3);
        if (e.time < bound || (yields && e.time <= bound)) {
            best = i;
            bound = e.time;
        }
    }
    if (best < 0) return 0;
    battle_queue_delay_all(-bound);
    battle_action& taken = battle_queue.entries[best];
    battle_queue.current_code = (int8_t)taken.code;
    int32_t keep = is_code(taken.code) ? battle_event_keep[taken.code] : 1;
    if (keep != -1 && keep != 0) taken.code = 0;
    battle_queue.current_index = (int8_t)best;
    return battle_queue.current_code;
}

int32_t battle_queue_next_from(int32_t start) {
    int32_t code = battle_queue.selected_code;
    if (!is_code(code)) return -1;
    for (int32_t i = start < 0 ? 0 : start; i < BATTLE_QUEUE_ENTRIES; i++)
        if (battle_queue.entries[i].code == code) return i;
    return -1;
}

int32_t battle_queue_select_code(int32_t code) {
    battle_queue.selected_code = (int8_t)code;
    battle_queue.selected_index = -1;
    if (!is_code(code)) return -1;
    for (int32_t i = 0; i < BATTLE_QUEUE_ENTRIES; i++)
        if (battle_queue.entries[i].code == code) return battle_queue.selected_index = (int8_t)i;
    return -1;
}

int32_t battle_queue_next_of_code() {
    int32_t code = battle_queue.selected_code;
    int32_t from = battle_queue.selected_index + 1;
    battle_queue.selected_index = -1;
    if (!is_code(code) || from > BATTLE_QUEUE_ENTRIES - 1) return -1;
    for (int32_t i = from; i < BATTLE_QUEUE_ENTRIES; i++)
        if (battle_queue.entries[i].code == code) return battle_queue.selected_index = (int8_t)i;
    return -1;
}

int32_t battle_queue_find(int32_t code, uint8_t side, int32_t fighter) {
    for (int32_t i = battle_queue_select_code(code); i >= 0; i = battle_queue_next_of_code()) {
        const battle_action& e = battle_queue.entries[i];
        if (e.side == side && e.fighter == fighter) return i;
    }
    return -1;
}

void battle_queue_remove(const battle_fighter_pair* pair) {
    for (battle_action& e : battle_queue.entries)
        if (e.code && e.side == pair->side && e.fighter == pair->fighter) e.code = 0;
}

int32_t battle_kind_value(int32_t kind, const fighter_stats* a, const fighter_stats* b) {
    const battle_time_kind& row = battle_time_kinds[kind];
    int32_t value;
    switch (kind) {
    case 2: value = pad_random.pad_random_next() % row.base + 10 * a->stats[3]; break;
    case 8: value = pad_random.pad_random_next() % 8001; break;
    case 9: case 10: case 11: {
        static const int32_t c[3] = {375, 375, 125}, x[3] = {14, 15, 16}, y[3] = {10, 9, 8};
        int32_t k = kind - 9;
        value = pad_random.pad_random_next() % row.base +
                8 * (battle_queue.status_strength + a->stats[3] + c[k] - b->stats[x[k]] - b->stats[y[k]]);
        break;
    }
    case 12: value = pad_random.pad_random_next() % row.base + 10 * a->stats[3] + 2000; break;
    default: {
        // Changed from the console, which divided by the root of a product of 0: enemy
        // speeds come from data and may be 0 or below, which gives the row's minimum (its base
        // when it has none).
        int32_t h = a->stats[5] * b->stats[5];
        if (h <= 0) return row.minimum ? row.minimum : row.base;
        value = row.base * b->stats[5] / newton_root(h);
        break;
    }
    }
    if (row.minimum && value < row.minimum) value = row.minimum;
    if (row.maximum && value > row.maximum) value = row.maximum;
    return value;
}

int32_t battle_select_by_kind(uint8_t side, int32_t kind) {
    if (kind < 0 || kind >= BATTLE_TIME_KINDS) {
        port_log("battle: no time kind %d", kind);
        return 0;
    }
    int32_t other = BATTLE_SIDE_ENEMY - side;
    const fighter_stats* a = battle_fighter_build(side, 1, battle_current(side));
    const fighter_stats* b = battle_fighter_build(other, 0, battle_current(other));
    return battle_kind_value(kind, a, b);
}

void battle_queue_cure(uint8_t side, int32_t fighter, int32_t id) {
    int32_t group = 0;
    if (id == 192 || id == 193) group = 1;
    else if (id == 194 || id == 195) group = 2;
    else if (id == 196 || id == 197) group = 3;
    fighter_slot* slot = battle_slot(side, fighter);
    if (!slot->species) return;
    static const uint8_t cleared[4] = {BATTLE_STATUS_9, BATTLE_STATUS_10, BATTLE_STATUS_11, 0x3F};
    slot->status &= (uint8_t)~cleared[group];
    static const int32_t all_codes[] = {9, 10, 11, 12, 16, 17};
    int32_t first = group == 3 ? 0 : group, count = group == 3 ? 6 : 1;
    for (int32_t k = first; k < first + count; k++) {
        int32_t i = battle_queue_find(all_codes[k], side, fighter);
        if (i >= 0) battle_queue.entries[i].code = 0;
    }
}
