// The 3-D library's object sorting: TMD runs grouped by GsLinkObject4, each run handed to the
// GsFCALL4 handler of its primitive kind (the handlers themselves are in gs_tmd.cpp).
#include "runtime/core/log.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

// Prepares TMD objects and turns their polygons into packets. GsLinkObject4 binds a model to an
// object and writes the length of each run of like primitives into the run's first header;
// GsSortObject4 steps from run to run by these lengths, so linking must come first. Both size
// records with record_bytes, and handler_index picks the entry of GsFCALL4 that draws a run.
// Packets are appended at GsOUT_PACKET_P, which moves on with each handler's return value.
enum : uint32_t {
    TMD_GRADATION = 4, // flag bit 2
};

// A run's record size in bytes from its mode (bit 1 ignored) and gradation flag; 0 when the
// mode is not a polygon the library sorts.
uint32_t record_bytes(uint32_t mode, uint32_t flag) {
    if (mode < 0x20 || mode > 0x3D) return 0;
    const bool gradation = flag & TMD_GRADATION;
    // Bit 1 is semi-transparency and does not change the layout: 0x26 is sized as 0x24. A size
    // must match the handler's own step, as 24 bytes match the 6 words of ft3_lit.
    switch (mode & ~2u) {
    case 0x20: return gradation ? 24 : 16;
    case 0x21: return 16;
    case 0x24: return 24;
    case 0x25: return 28;
    case 0x28: return gradation ? 32 : 20;
    case 0x29: return 16;
    case 0x2C: return 32;
    case 0x2D: return 32;
    case 0x30: return gradation ? 28 : 20;
    case 0x31: return 24;
    case 0x34: return 28;
    case 0x35: return 36;
    case 0x38: return gradation ? 36 : 24;
    case 0x39: return 28;
    case 0x3C: return 36;
    case 0x3D: return 44;
    default: return 0;
    }
}

// The GsFCALL4 entry of a run: eight groups (F3, G3, FT3, GT3, F4, G4, FT4, GT4) of eight,
// then the gradation entries of F3, G3, F4 and G4.
uint32_t handler_index(uint32_t mode, uint32_t flag, uint32_t div, uint32_t light) {
    mode &= ~2u;
    // Four vertices weigh 4, texture 2 and gouraud 1: mode 0x34 gives 2 + 1 = 3, the GT3 group.
    const uint32_t group = ((mode >> 3) & 1) * 4 + ((mode >> 2) & 1) * 2 + ((mode >> 4) & 1);
    const bool normals = !(mode & 1);
    // Three entries per kind, one for each light value, with no divided variants: mode 0x38 with
    // light 1 gives 64 + 3 * 3 + 1 = 74.
    if (normals && (flag & TMD_GRADATION) && !(mode & 4)) return 64 + (((mode >> 3) & 1) * 2 + ((mode >> 4) & 1)) * 3 + light;
    // In a group, 0 to 2 are lit by light value, 3 to 5 the same divided, 6 and 7 without normals.
    // Mode 0x25 divided gives 2 * 8 + 6 + 1 = 23.
    return group * 8 + (normals ? div * 3 + light : 6 + div);
}

} // namespace

void GsLinkObject4(uint32_t* model_table, gs_object* object, int32_t n) {
    PSYQ_TRACE("GsLinkObject4 %u obj %u n %d", (uint32_t)(uintptr_t)model_table, (uint32_t)(uintptr_t)object, n);
    auto* record = (tmd_object*)(model_table + 7 * n);
    object->model = record;
    // The offset is in bytes from this object's own record, hence the byte pointer; GsSortObject4
    // reads it the same way.
    auto* p = (uint32_t*)((uint8_t*)record + record->primitive_top);
    uint32_t* run_head = nullptr;
    uint32_t run_key = 0, run_count = 0;
    for (uint32_t i = 0; i < record->n_primitive; i++) {
        const uint32_t mode = *p >> 24, flag = (*p >> 16) & 0xFF;
        const uint32_t bytes = record_bytes(mode, flag);
        if (!bytes) {
            // The walk stays here; the primitive is counted again as the next one.
            PSYQ_TRACE("GsLinkObject4: primitive mode %02x not supported", mode);
            continue;
        }
        // Mode and flag together choose the record size and the handler, so both must match within
        // a run.
        const uint32_t key = mode << 8 | flag;
        if (run_head && key == run_key) {
            run_count++;
        } else {
            // A run's length is known only when the next one starts. The upper half with mode and
            // flag is kept, so linking again finds the same runs.
            if (run_head) *run_head = (*run_head & 0xFFFF0000u) | run_count;
            run_head = p, run_key = key, run_count = 1;
        }
        p += bytes / 4;
    }
    // No later change of key closes the last run; with no primitives run_head is still null.
    if (run_head) *run_head = (*run_head & 0xFFFF0000u) | run_count;
}

uint8_t* GsSortObject4(gs_object* object, gs_ot* table, int32_t shift, uint32_t* scratch) {
    const uint32_t attribute = object->attribute;
    if (attribute & GS_ATTR_DISPLAY_OFF) return GsOUT_PACKET_P;
    // Any level but 0 selects the divided entries, and the level itself travels in scratch[0]:
    // attribute 0x400 gives level 2, div 1.
    const uint32_t level = (attribute >> 9) & 7;
    const uint32_t div = level ? 1 : 0;
    if (div) scratch[0] = level, scratch[1] = psyq_gs.res_x, scratch[2] = psyq_gs.res_y;
    uint32_t light;
    // Light off wins over the object's own fog bit, which in turn replaces the global light mode.
    if (attribute & GS_ATTR_LIGHT_OFF) light = 2;
    else if (attribute & GS_ATTR_OWN_FOG) light = (attribute >> 3) & 1;
    else light = psyq_gs.light_mode & 1;
    // Set before any handler runs, since the handlers in gs_tmd.cpp merge it into each packet's
    // code byte.
    psyq_gs.sort_semi = (attribute & GS_ATTR_SEMI) ? 1 : 0;

    tmd_object* model = object->model;
    auto* base = (uint8_t*)model;
    const auto* vertices = (const int16_t*)(base + model->vert_top);
    const auto* normals = (const int16_t*)(base + model->normal_top);
    auto* p = (uint32_t*)(base + model->primitive_top);
    for (uint32_t done = 0; done < model->n_primitive;) {
        const uint32_t mode = *p >> 24, flag = (*p >> 16) & 0xFF, count = *p & 0xFFFF;
        const uint32_t bytes = record_bytes(mode, flag);
        // A zero count would leave p and done where they are and never end the loop. Packets of
        // earlier runs stay linked, and GsOUT_PACKET_P stays past them.
        if (!bytes || count == 0) {
            PSYQ_TRACE("GsSortObject4: %s %x %x, object left", bytes ? "empty run" : "non supported code", mode,
                       (uint32_t)(uintptr_t)p);
            return nullptr;
        }
        const gs_tmd_handler handler = GsFCALL4[handler_index(mode, flag, div, light)];
        if (!handler) {
            PSYQ_TRACE("GsSortObject4: no GsFCALL4 handler for mode %02x flag %02x div %d light %d", mode, flag, div,
                       light);
            port_unimplemented("GsSortObject4: a GsFCALL4 entry the program did not store");
        }
        GsOUT_PACKET_P = handler(p, vertices, (mode & 1) ? nullptr : normals, GsOUT_PACKET_P, (int32_t)count, shift,
                                 table, scratch);
        // A run of 3 records of 24 bytes moves p by 18 words, onto the next run's header.
        p += count * bytes / 4;
        done += count;
    }
    return GsOUT_PACKET_P;
}

void GsTMDdivTF3NL() { port_unimplemented("GsTMDdivTF3NL"); }
void GsTMDdivTG3NL() { port_unimplemented("GsTMDdivTG3NL"); }
void GsTMDdivTF4L() { port_unimplemented("GsTMDdivTF4L"); }
void GsTMDdivTF4NL() { port_unimplemented("GsTMDdivTF4NL"); }
void GsTMDdivTG4NL() { port_unimplemented("GsTMDdivTG4NL"); }
void GsTMDdivTNF3() { port_unimplemented("GsTMDdivTNF3"); }
void GsTMDdivTNG3() { port_unimplemented("GsTMDdivTNG3"); }
void GsTMDdivTNF4() { port_unimplemented("GsTMDdivTNF4"); }
void GsTMDdivTNG4() { port_unimplemented("GsTMDdivTNG4"); }
