// The gate-value exits: the variant of the current gate values written over the map's objects.
// The overlay's data is restored at every load, so each entry patches the map's own values.
#include "src/wstag/wstag_exit_patch.h"

#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"

void wstag635_patch_objects(uint8_t* objects, const wstag_exit_variant* const* variants, int32_t a, int32_t b) {
    const wstag_exit_variant* chosen = nullptr;
    for (const wstag_exit_variant* const* v = variants; v && *v && !chosen; v++)
        if ((*v)->a == a && (*v)->b == b) chosen = *v;
    if (!chosen) return;
    auto* o = (map_object*)objects;
    for (const wstag_exit_patch* p = chosen->first; p; p = p->next, o++) {
        o->p[0] = (uint16_t)p->v[0];
        o->p[1] = (uint16_t)p->v[3];
        o->p[2] = (uint16_t)p->v[4];
        o->p[3] = (uint16_t)p->v[5];
        o->p[5] = (uint16_t)p->v[1];
        o->p[6] = (uint16_t)p->v[2];
    }
}

void wstag635_patch_map_exits() {
    const wstag_tables& t = *wstag_current()->data;
    if (!wstag_table_present(WSTAG_TABLE_EXIT_VARIANTS, t.exit_variants, "exit variant list")) return;
    wstag635_patch_objects(const_cast<uint8_t*>(field_stage_info.map_objects), t.exit_variants, gamestate_data.gate_a,
                           gamestate_data.gate_b);
}
