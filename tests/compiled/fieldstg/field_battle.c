/* Random encounters and battle requests. */
#include "field.h"

/* Turns the player's steps and direct requests into battles. field_encounter_step lowers a counter
   by the cost of the area underfoot and, when it runs out, field_encounter_start picks one of the
   area's eight entries. That path and field_battle_start both pass an entry through request, which
   stores its parameters and calls field_battle. field_battle fills records_state and moves the
   main task on to the battle's map. */
struct battle_entry {
    int32_t battle;
    int32_t parameters[2];
};
struct encounter_area {
    int32_t rate_class;
    int32_t unused;
    const struct battle_entry* entries[8];
};
/* 48 bytes: each pointer is followed by a zero word. */
struct encounter_record {
    int32_t unused;
    int32_t key;
    int32_t unused2[2];
    struct {
        const struct encounter_area* area;
        int32_t high;
    } areas[3];
    const struct battle_entry* const* battles;
    int32_t battles_high;
};

/* The point lies 136 bytes into the actor's object, so this offset must follow the actor's layout.
   The player's actor must already exist. */
static const int32_t* player_point(void) {
    struct task_object* player = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 0);
    return (const int32_t*)((uint8_t*)player + 136);
}

static void request(const struct battle_entry* entry) {
    records_state.parameters[0] = entry->parameters[0];
    records_state.parameters[1] = entry->parameters[1];
    field_battle(entry->battle);
}

void field_encounter_start(void) {
    const struct encounter_record* r = field_stage_info.encounter_areas;
    int32_t area = field_load_map_data(4, player_point());
    /* Areas are numbered from 1, hence the minus one. The mask 7 gives an index of 0 to 7, one for
       each entry. */
    request(r->areas[area - 1].area->entries[pad_random.pad_random_next() & 7]);
}

void field_encounter_step(void) {
    const struct encounter_record* r = field_stage_info.encounter_areas;
    int32_t area, v;
    /* No steps are counted without slot 4 data or an encounter record, nor while an event, battle,
       special move or transition is under way. */
    if (!field_map_data[4] || !r || field_stage_info.event_running || field_stage_info.battle_pending ||
        field_stage_info.special_move || field_stage_info.transition_running)
        return;
    area = field_load_map_data(4, player_point());
    if (!area) return;
    gamestate_data.encounter_counter -= field_funcs.step_costs[r->areas[area - 1].area->rate_class];
    if (gamestate_data.encounter_counter > 0) return;
    /* With encounters switched off the counter still runs down and is drawn again; only the battle
       is left out. */
    if (records_state.encounters_on) field_encounter_start();
    v = pad_random.pad_random_next() % 2304;
    /* Rolls below 256 stay as they are and the rest are folded into 256 to 1279, two rolls to each
       value: 256 and 257 both give 256, 2303 gives 1279. Short waits are thus rarer than longer
       ones. */
    if (v >= 256) v = (v + 256) / 2;
    gamestate_data.encounter_counter = v;
}

void field_battle_start(int32_t n) {
    const struct encounter_record* r = field_stage_info.encounter_areas;
    if (!r) return;
    /* The list is read from two places on, so n = 0 takes its third pointer. */
    request(r->battles[n + 2]);
}

/* The special group's usual value (rare one + 16 << 16) by the first enemy's parity and the map. */
static int32_t special_odd(int32_t map, int32_t mode45) {
    switch (map) {
    case 0x22A: return 377 | 390 << 16;
    case 0x233: case 0x235: case 0x237: case 0x23A: case 0x23B: case 0x23C: case 0x24A: case 0x24C:
        return 378 | 391 << 16;
    case 0x261: case 0x262: case 0x265: case 0x266: return 385 | 393 << 16;
    /* From here some maps have two pairs, chosen by whether the game mode is 45. */
    case 0x28C: return mode45 ? 383 | 392 << 16 : 380 | 391 << 16;
    case 0x28D: return mode45 ? 377 | 390 << 16 : 380 | 391 << 16;
    case 0x28E: return mode45 ? 376 | 390 << 16 : 380 | 391 << 16;
    case 0x28F: return mode45 ? 382 | 392 << 16 : 380 | 391 << 16;
    case 0x290: return mode45 ? 384 | 393 << 16 : 380 | 391 << 16;
    case 0x291: return mode45 ? 385 | 393 << 16 : 380 | 391 << 16;
    case 0x296: return mode45 ? 386 | 393 << 16 : 380 | 391 << 16;
    case 0x298: return mode45 ? 387 | 394 << 16 : 380 | 391 << 16;
    case 0x299: return mode45 ? 389 | 394 << 16 : 383 | 392 << 16;
    case 0x2A1: case 0x2A3: case 0x2A4: case 0x2A7: case 0x2A8: case 0x2A9: return 384 | 393 << 16;
    case 0x2B4: case 0x2B6: case 0x2C9: case 0x2CA: case 0x2CD: case 0x2CE: return 388 | 394 << 16;
    default: return 375 | 390 << 16;
    }
}

/* Serves even first-enemy ids, and its map list differs from special_odd's: map 0x235 gives 376
   and 390 here, but 378 and 391 there. */
static int32_t special_even(int32_t map, int32_t mode45) {
    switch (map) {
    case 0x234: case 0x235: case 0x237: case 0x23A: case 0x23B: case 0x23C: case 0x23D: return 376 | 390 << 16;
    case 0x247: case 0x249: case 0x24B: return 379 | 391 << 16;
    case 0x266: return 386 | 393 << 16;
    case 0x271: return mode45 ? 375 | 390 << 16 : 381 | 392 << 16;
    case 0x28C: return mode45 ? 378 | 391 << 16 : 381 | 392 << 16;
    case 0x28D: return mode45 ? 377 | 390 << 16 : 381 | 392 << 16;
    case 0x28E: return mode45 ? 376 | 390 << 16 : 381 | 392 << 16;
    case 0x28F: return mode45 ? 379 | 391 << 16 : 381 | 392 << 16;
    case 0x290: return mode45 ? 388 | 394 << 16 : 381 | 392 << 16;
    case 0x296: return mode45 ? 380 | 391 << 16 : 381 | 392 << 16;
    case 0x299: return 381 | 392 << 16;
    case 0x2A2: case 0x2A3: case 0x2A4: case 0x2A7: case 0x2A8: case 0x2A9: case 0x2AA: return 382 | 392 << 16;
    case 0x2B1: case 0x2B3: case 0x2B5: return 387 | 394 << 16;
    case 0x2CE: return 389 | 394 << 16;
    default: return 375 | 390 << 16;
    }
}

void field_battle(int32_t id) {
    struct field_main* m = field_main_find();
    const struct field_battle_record* b = &field_battles[id];
    int32_t k, first, r, values;
    /* Without a main task nothing below is written, though request has already stored the entry's
       parameters. */
    if (!m) return;
    m->scene_param = 0;
    m->next_map = gamestate_data.game_mode == 43 ? 0xE0A : 0x600;
    field_stage_info.event_running = field_stage_info.battle_pending = 1;
    m->task.set_state(&m->task, 2);
    records_state.battle_id = id;
    for (k = 0; k < 3; k++) records_state.enemies[k] = *b->enemies[k];
    records_state.setting = b->setting;
    for (k = 0; k < 8; k++) records_state.restrictions[k] = b->settings_8[k];
    for (k = 0; k < 4; k++) records_state.restrictions[8 + k] = b->settings_4[k];
    records_state.special_group = 0;
    first = b->enemies[0]->id;
    /* Only the first enemy decides this, with ids 457 to 464. For any other, special_group stays 0
       and special_value keeps its old contents. */
    if (first < 457 || first > 464) return;
    records_state.special_group = 1;
    /* The rare value needs all the masked bits to be 0, one case in 32 for an odd id and one in 16
       for an even one. */
    r = pad_random.pad_random_next() & (first & 1 ? 31 : 15);
    values = first & 1 ? special_odd(gamestate_data.funcs.gamestate_current_map(), gamestate_data.game_mode == 45)
                       : special_even(gamestate_data.funcs.gamestate_current_map(), gamestate_data.game_mode == 45);
    /* The low half is the usual value and the high half the rare one: for id 457 on map 0x22A, r =
       0 gives 390 and any other r gives 377. */
    records_state.special_value = r ? values & 0xFFFF : values >> 16;
}
