// The fake field of the stage-script tests and the loading of a stage script.
#include "game/stage_script_fixtures.h"

#include <gtest/gtest.h>

#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_encounters.h"
#include "src/wstag/wstag.h"

namespace {

fake_field* active;
gamestate_flags_record real_flags;

void record_set_map_data(int32_t slot, int32_t value) { active->calls.push_back({"field_set_map_data", slot, value}); }

int32_t record_map_is_new(int32_t slot) {
    active->calls.push_back({"field_map_is_new", slot, 0});
    return 0;
}

void record_flag_set(int32_t id, int32_t value) {
    active->calls.push_back({"gamestate_flag_set", id, value});
    real_flags.gamestate_flag_set(id, value);
}

const int16_t end_script[] = {0x0000};

// An encounter record without areas or battle list: a flag of group 0x74 requests no battle.
const field_encounter_record stage_script_encounter_record = {};

} // namespace

const uint8_t stage_script_map_sprites[1] = {1}, stage_script_map_objects[1] = {2}, stage_script_sheets[1] = {4};
const uint8_t* const stage_script_encounters = (const uint8_t*)&stage_script_encounter_record;
const field_actor_placement* const stage_script_actors[1] = {nullptr};

fake_field::fake_field() : map_(field_map_funcs), flags_(gamestate_flags) {
    active = this;
    real_flags = gamestate_flags;
    field_map_funcs.field_set_map_data = record_set_map_data;
    field_map_funcs.field_map_is_new = record_map_is_new;
    gamestate_flags.gamestate_flag_set = record_flag_set;
}

fake_field::~fake_field() {
    field_map_funcs = map_;
    gamestate_flags = flags_;
    active = nullptr;
}

const wstag_desc* stage_script_load(const char* name) {
    const wstag_desc* d = wstag_desc_named(name);
    if (!d) {
        ADD_FAILURE() << "no stage script " << name;
        return nullptr;
    }
    const overlay_desc* o = wstag_overlay(d);
    if (!o) {
        ADD_FAILURE() << "no overlay " << name;
        return nullptr;
    }
    overlay_load(2, o->file_id, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    wstag_tables* t = d->data;
    for (int32_t i = 0; i < d->event_count; i++) {
        t->scripts[i] = d->events[i].constructed ? nullptr : end_script;
        t->text_entries[i] = (uint16_t)(STAGE_SCRIPT_TEXT_ENTRY + i);
    }
    t->map_sprites = stage_script_map_sprites;
    t->map_objects = stage_script_map_objects;
    t->encounter_areas = stage_script_encounters;
    t->sprite_sheets = stage_script_sheets;
    t->actors = stage_script_actors;
    t->start[0] = STAGE_SCRIPT_START_X;
    t->start[1] = STAGE_SCRIPT_START_Y;
    t->start[2] = STAGE_SCRIPT_START_DIR;
    t->start_known = true;
    return d;
}
