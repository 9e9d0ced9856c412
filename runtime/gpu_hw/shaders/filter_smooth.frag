#version 450
#extension GL_GOOGLE_include_directive : require
// Second pass of the smooth filter (xBR level 2): the sharp filter's prescaled grid, each grid
// point blended towards the neighbour its source texel's edge code names, by the part of the
// point the edge line covers; the box average when the picture is made smaller.

layout(location = 0) out vec4 colour;
#include "filter_common.glsl"
layout(set = 2, binding = 1) uniform usampler2D edges;

// The colour of grid point g of the picture prescaled by k (kmax: the larger factor).
vec3 grid_point(ivec2 g, ivec2 k, float kmax) {
    ivec2 c = floor_div(g, k);
    vec2 inside = (vec2(g - c * k) + 0.5) / vec2(k);
    c = clamp(c, ivec2(0), src.xy - 1);
    // Pictures beyond the edge codes' 640 x 576 reuse the codes at the border.
    uint code = texelFetch(edges, min(c, ivec2(639, 575)), 0).r;
    vec3 result = vec3(source_texel(c));
    for (int corner = 0; corner < 4; corner++) {
        uint bits = (code >> (4 * corner)) & 15u;
        if ((bits & 1u) == 0u) continue;
        ivec2 dir = ivec2((corner & 1) != 0 ? -1 : 1, (corner & 2) != 0 ? -1 : 1);
        float x = dir.x > 0 ? inside.x : 1.0 - inside.x;
        float y = dir.y > 0 ? inside.y : 1.0 - inside.y;
        float a = clamp((x + y - 1.5) * 0.7071068 * kmax + 0.5, 0.0, 1.0);
        if ((bits & 4u) != 0u) a = max(a, clamp((0.5 * x + y - 1.0) * 0.8944272 * kmax + 0.5, 0.0, 1.0));
        if ((bits & 8u) != 0u) a = max(a, clamp((x + 0.5 * y - 1.0) * 0.8944272 * kmax + 0.5, 0.0, 1.0));
        ivec2 towards = (bits & 2u) != 0u ? ivec2(0, dir.y) : ivec2(dir.x, 0);
        result = mix(result, vec3(source_texel(c + towards)), a);
    }
    return result;
}

void main() {
    ivec2 q = ivec2(gl_FragCoord.xy) - dst.xy;
    if (minifying()) {
        colour = output_colour(box_average(q));
        return;
    }
    ivec2 k = max(dst.zw / src.xy, ivec2(1));
    float kmax = float(max(k.x, k.y));
    vec2 t = (vec2(q) + 0.5) * vec2(src.xy) / vec2(dst.zw) * vec2(k) - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    ivec2 g = ivec2(i);
    vec3 top = mix(grid_point(g, k, kmax), grid_point(g + ivec2(1, 0), k, kmax), f.x);
    vec3 bottom = mix(grid_point(g + ivec2(0, 1), k, kmax), grid_point(g + ivec2(1, 1), k, kmax), f.x);
    colour = output_colour(ivec3(round8(mix(top, bottom, f.y))));
}
