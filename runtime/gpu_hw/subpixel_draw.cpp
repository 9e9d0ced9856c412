// The renderer's sub-pixel option: switching the store's tracking with the targets, the
// interpolation planes of each triangle, and the statistics line at shutdown.
#include "runtime/gpu_hw/subpixel_draw.h"

#include <cmath>

#include "runtime/core/log.h"
#include "runtime/gte/subpixel_store.h"

namespace {

// Turns precise vertex positions into the planes that let a triangle lie between whole pixels.
// gpu_subpixel_mode stores the setting, and gpu_subpixel_log decides at a given scale whether it
// applies and switches the store's tracking on. From then on gpu_subpixel_planes delivers planes,
// until gpu_subpixel_stats reports the counters and switches tracking off.
struct subpixel_draw_state {
    int mode;   // 0 off, 1 on, 2 perspective-correct
    int active; // tracking switched on for these targets
};

subpixel_draw_state subpixel_draw;

} // namespace

void gpu_subpixel_mode(int mode) {
    subpixel_draw.mode = mode < 0 ? 0 : mode > 2 ? 2 : mode;
}

int gpu_subpixel_active() {
    return subpixel_draw.active;
}

void gpu_subpixel_log(int scale) {
    // At scale 1 a fraction cannot move a pixel: triangles stay on whole pixels.
    subpixel_draw.active = subpixel_draw.mode != 0 && scale > 1;
    if (!subpixel_draw.active) return;
    subpixel_set_mode(1);
    port_log("renderer: gpu: sub-pixel vertices on%s (video.subpixel)",
             subpixel_draw.mode == 2 ? ", perspective-correct" : "");
}

void gpu_subpixel_stats() {
    if (!subpixel_draw.active) return;
    subpixel_counters c;
    subpixel_stats(&c);
    double percent = c.lookups ? 100.0 * (double)c.hits / (double)c.lookups : 0.0;
    port_log("renderer: gpu: sub-pixel: %ld polygon vertices drawn, %ld at their sub-pixel position (%.1f %%; %ld at "
             "a shared word's mean)",
             (long)c.lookups, (long)c.hits, percent, (long)c.shared_hits);
    subpixel_set_mode(0);
    subpixel_draw.active = 0;
}

int gpu_subpixel_planes(const gpu_prim_event* event, float positions[6], float4 planes[7]) {
    if (!subpixel_draw.active) return 0;
    double px[3], py[3];
    int precise = 0;
    for (int i = 0; i < 3; i++) {
        const gpu_vertex* v = &event->vertex[i];
        int known = v->sub_x >= 0 && v->sub_y >= 0;
        precise += known;
        // A negative fraction marks an unknown vertex, which keeps its whole position. Otherwise x
        // 10 with sub_x 49152 gives 10 + 0.75 - 0.5 = 10.25.
        px[i] = known ? v->x + v->sub_x / 65536.0 - 0.5 : v->x;
        py[i] = known ? v->y + v->sub_y / 65536.0 - 0.5 : v->y;
    }
    if (precise == 0) return 0;
    double q[3] = {1.0, 1.0, 1.0};
    const gpu_vertex* v = event->vertex;
    if (subpixel_draw.mode == 2 && precise == 3 && v[0].sub_z > 0 && v[1].sub_z > 0 && v[2].sub_z > 0) {
        double zmin = fmin(v[0].sub_z, fmin(v[1].sub_z, v[2].sub_z));
        // Weights relative to the nearest vertex: depths 100, 200 and 400 give 1, 0.5 and 0.25. If
        // one depth is missing, all stay 1 and interpolation is linear.
        for (int i = 0; i < 3; i++) q[i] = zmin / v[i].sub_z;
    }
    for (int i = 0; i < 3; i++) {
        positions[2 * i] = (float)px[i];
        positions[2 * i + 1] = (float)py[i];
    }
    double dx1 = px[1] - px[0], dy1 = py[1] - py[0];
    double dx2 = px[2] - px[0], dy2 = py[2] - py[0];
    double r = dx1 * dy2 - dy1 * dx2;
    planes[0] = {(float)px[0], (float)py[0], 0.0f, 0.0f};
    for (int p = 0; p < 6; p++) {
        double a[3];
        for (int i = 0; i < 3; i++) {
            const int attribute[6] = {1, v[i].u, v[i].v, v[i].r, v[i].g, v[i].b};
            a[i] = q[i] * attribute[p];
        }
        double ddx = 0.0, ddy = 0.0;
        // A triangle without area has no gradients; they stay 0 rather than divide by r.
        if (fabs(r) > 1e-9) {
            ddx = ((a[1] - a[0]) * dy2 - (a[2] - a[0]) * dy1) / r;
            ddy = ((a[2] - a[0]) * dx1 - (a[1] - a[0]) * dx2) / r;
        }
        // Value at vertex 0, then its change per pixel in x and y. The first attribute is 1, so
        // planes[1] is the weight itself.
        planes[p + 1] = {(float)a[0], (float)ddx, (float)ddy, 0.0f};
    }
    return 1;
}
