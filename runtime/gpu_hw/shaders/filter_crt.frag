#version 450
#extension GL_GOOGLE_include_directive : require
// The crt filter: a curved screen with a vignette, Gaussian beams per picture line whose width
// grows with brightness, and an aperture mask over the destination's columns.

layout(location = 0) out vec4 colour;
#include "filter_common.glsl"

// The colour along x at source row y, at destination position x.
vec3 row_sample(float x, int y) {
    if (dst.z < src.x) {
        int q = int(floor(x));
        int a = (2 * q * src.x + dst.z - 1) / (2 * dst.z);
        int b = min(max(((2 * q + 2) * src.x + dst.z - 1) / (2 * dst.z), a + 1), a + 8);
        ivec3 sum = ivec3(0);
        for (int i = a; i < b; i++) sum += source_texel(ivec2(i, y));
        int n = b - a;
        return vec3((2 * sum + n) / (2 * n));
    }
    int k = max(dst.z / src.x, 1);
    float t = x * float(src.x) / float(dst.z) * float(k) - 0.5;
    float i = floor(t);
    float f = t - i;
    int c0 = floor_div(ivec2(int(i), 0), ivec2(k, 1)).x;
    int c1 = floor_div(ivec2(int(i) + 1, 0), ivec2(k, 1)).x;
    return round8(mix(vec3(source_texel(ivec2(c0, y))), vec3(source_texel(ivec2(c1, y))), f));
}

void main() {
    vec2 d = vec2(dst.zw);
    vec2 pos = gl_FragCoord.xy - vec2(dst.xy);
    float vignette = 1.0;
    if (param.z > 0.0) {
        vec2 u = 2.0 * pos / d - 1.0;
        u = u * (1.0 + vec2(u.y * u.y, u.x * u.x) * 0.12 * param.z);
        pos = (u * 0.5 + 0.5) * d;
        vec2 edge = clamp(min(pos, d - pos), 0.0, 1.0);
        vignette = edge.x * edge.y;
        if (vignette <= 0.0) {
            colour = vec4(0.0, 0.0, 0.0, 1.0);
            return;
        }
    }
    float lines = picture_lines();
    float strength = scanline_strength(lines);
    float y = pos.y * lines / d.y - 0.5;
    float row = floor(y);
    float f = y - row;
    int line_rows = max(src.y / int(lines), 1);
    vec3 sum = vec3(0.0);
    for (int n = -1; n <= 2; n++) {
        int line = clamp(int(row) + n, 0, int(lines) - 1);
        int start = line * line_rows;
        vec3 c = 0.5 * (row_sample(pos.x, start + line_rows / 4) + row_sample(pos.x, start + 3 * line_rows / 4));
        vec3 linear = pow(c / 255.0, vec3(2.2));
        vec3 w = 0.22 + (0.45 - 0.22) * sqrt(linear);
        float dist = f - float(n);
        vec3 beam = exp(-dist * dist / (2.0 * w * w)) / (w * 2.5066283);
        vec3 weight = mix(vec3(clamp(1.0 - abs(dist), 0.0, 1.0)), beam, strength);
        sum += weight * linear;
    }
    float m = param.y;
    int lit = int(gl_FragCoord.x) % 3;
    vec3 mask = vec3(lit == 0 ? 1.0 : 1.0 - 0.75 * m, lit == 1 ? 1.0 : 1.0 - 0.75 * m,
                     lit == 2 ? 1.0 : 1.0 - 0.75 * m) / (1.0 - 0.5 * m);
    vec3 result = pow(clamp(sum * mask * vignette, 0.0, 1.0), vec3(1.0 / 2.2));
    colour = output_colour(ivec3(round8(result * 255.0)));
}
