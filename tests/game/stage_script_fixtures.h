// The fake field of the stage-script tests: it records the map-data calls and the story-flag
// writes that a stage script makes (the writes still reach the game state), and loads a stage
// script as the current tier-2 overlay with an end-at-once script for each of its events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "src/fieldstg/field.h"
#include "src/main/flags.h"

struct fake_field_call {
    std::string name; // "field_set_map_data", "field_map_is_new" or "gamestate_flag_set"
    int32_t a, b;
    bool operator==(const fake_field_call&) const = default;
};

class fake_field {
public:
    fake_field();
    ~fake_field();
    fake_field(const fake_field&) = delete;
    fake_field& operator=(const fake_field&) = delete;
    std::vector<fake_field_call> calls;

private:
    field_map_funcs_record map_;
    gamestate_flags_record flags_;
};

struct wstag_desc;
// Loads the named stage script as the current tier-2 overlay and gives each of its events a
// script that ends at once (a constructed event none, as the import leaves it) and text entry
// STAGE_SCRIPT_TEXT_ENTRY + its place in the overlay's events; the data tables point at distinct
// marker bytes.
enum : uint16_t { STAGE_SCRIPT_TEXT_ENTRY = 0x0A30 };
// The start point and facing stage_script_load puts in the data of every overlay, for the maps
// whose start is their data.
enum : int32_t { STAGE_SCRIPT_START_X = 345, STAGE_SCRIPT_START_Y = 678, STAGE_SCRIPT_START_DIR = 5 };
const wstag_desc* stage_script_load(const char* name);
// The marker bytes that stage_script_load puts in the data tables; the encounter table is a
// record without areas or battle list.
extern const uint8_t stage_script_map_sprites[1], stage_script_map_objects[1], stage_script_sheets[1];
extern const uint8_t* const stage_script_encounters;
extern const field_actor_placement* const stage_script_actors[1];
