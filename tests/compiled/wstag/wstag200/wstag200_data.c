/* WSTAG200's data: two event scripts, its map tables and its encounter record (synthetic). */
#include "../stage.h"

void wstag200_event_50_handler(void);
void wstag200_event_52_handler(void);

static const int16_t script_50[] = {0x0300, 30, 0x0000};
static const int16_t script_52[] = {0x0300, 10, 0x0000};

const struct field_event_record wstag200_events[3] = {
    {50, script_50, 0x1120000, 0, wstag200_event_50_handler},
    {52, script_52, 0x1120001, 0, wstag200_event_52_handler},
    {-1, 0, 0, 0, 0},
};

uint8_t wstag200_pieces[3 * 18] = {1, 4, 8, 2, 0, 1, 0, 3, 6, 0, 100, 0, 120, 0, 0, 0, 0, 0,
                                   1, 5, 8, 2, 0, 0, 0, 0, 0, 0, 140, 0, 120, 0, 0, 0, 0, 0};
/* Object 0 a door to map 0x201; object 1 starts event 50 when the player enters its zone while
   flag 0x400D, which the event sets, is clear; then the end record. */
uint8_t wstag200_objects[3 * 24] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 1, 2, 100, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0x0D, 0x40, 0, 0, 0xFF, 0xFF, 0, 0, 8, 0, 50, 0};
/* Record 0 the shadow's, record 2 the player's (sheet 0). */
const int16_t wstag200_sheets[4 * 8] = {768, 256, 768, 256, 0, 0, 0, 480, 768, 256, 800, 256, 32, 0, 0, 481,
                                        960, 256, 960, 384, 0, 128, 0, 500};

static const struct actor_placement villager = {0, 0, 12, 0, 500, 300, 0, {0, 0, 0}};
const void* const wstag200_actors[2] = {&villager, 0};

/* The battle list: entry 0 battle 1, entry 1 (which event 50's flag 0x7401 asks for) battle 10,
   both on arena 1 without music. */
static const struct battle_entry battle_1 = {1, {1, 0}}, battle_10 = {10, {1, 0}};
static const struct {
    int32_t head[2];
    const struct battle_entry* entries[3];
} battles = {{0, 0}, {&battle_1, &battle_10, 0}};
const struct encounter_record wstag200_encounters = {0, 0, {0, 0}, {{0, 0}, {0, 0}, {0, 0}}, &battles, 0};
