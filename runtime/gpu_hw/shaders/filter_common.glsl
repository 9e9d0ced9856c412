// The Present block and the samples the picture filters share.

layout(set = 3, binding = 0, std140) uniform Present {
    ivec4 dst;   // destination rectangle
    ivec4 src;   // picture size in texels, wrap size
    ivec4 disp;  // origin in video-memory pixels, scale, line count
    vec4 param;  // scanlines, mask, curvature, source step
};

#define SOURCE_STEP max(int(param.w), 1)
#include "present_source.glsl"

vec3 round8(vec3 v) {
    return floor(v + 0.5);
}

// Nearest up to the largest whole factor k, then bilinear between the two texels of the
// prescaled grid points around position pos (destination pixels, centre at q + 0.5).
vec3 sharp_sample(vec2 pos) {
    ivec2 k = max(dst.zw / src.xy, ivec2(1));
    vec2 t = pos * vec2(src.xy) / vec2(dst.zw) * vec2(k) - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    ivec2 c0 = floor_div(ivec2(i), k);
    ivec2 c1 = floor_div(ivec2(i) + 1, k);
    vec3 top = mix(vec3(source_texel(ivec2(c0.x, c0.y))), vec3(source_texel(ivec2(c1.x, c0.y))), f.x);
    vec3 bottom = mix(vec3(source_texel(ivec2(c0.x, c1.y))), vec3(source_texel(ivec2(c1.x, c1.y))), f.x);
    return round8(mix(top, bottom, f.y));
}

// Scanlines of the picture: its line count, halved above 288 (interlaced pictures).
float picture_lines() {
    int lines = disp.w > 288 ? disp.w / 2 : disp.w;
    return float(max(lines, 1));
}

// No darkening when the destination has no more rows than lines, full from twice as many.
float scanline_strength(float lines) {
    return param.x * clamp(float(dst.w) / lines - 1.0, 0.0, 1.0);
}
