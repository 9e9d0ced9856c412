// The map variant of map 0x2DD. The word lies past the part of the game state that a save slot
// holds: only the global-save record's map-state words keep it across saving.
#include "src/wstag/wstag_map_variant.h"

#include "src/fieldstg/field.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"

namespace {

void set_variant(int32_t variant) {
    const bool second = variant == WSTAG810_VARIANT_SECOND;
    field_map_funcs.field_set_map_data(WSTAG810_OBJECT_MAP_SLOT,
                                       second ? WSTAG810_OBJECT_MAP_SECOND : WSTAG810_OBJECT_MAP_FIRST);
    field_stage_info.map_objects = wstag_current()->data->map_object_choices[second ? 1 : 0];
    gamestate_data.map_variant = variant;
}

} // namespace

void wstag810_init_variant() {
    if (gamestate_data.new_map || gamestate_data.map_variant == WSTAG810_VARIANT_FIRST)
        set_variant(WSTAG810_VARIANT_FIRST);
    else
        set_variant(WSTAG810_VARIANT_SECOND);
}

task_object* wstag810_variant_first(task_object*) {
    if (gamestate_data.map_variant != WSTAG810_VARIANT_FIRST) set_variant(WSTAG810_VARIANT_FIRST);
    return nullptr;
}

task_object* wstag810_variant_second(task_object*) {
    if (gamestate_data.map_variant == WSTAG810_VARIANT_FIRST) set_variant(WSTAG810_VARIANT_SECOND);
    return nullptr;
}
