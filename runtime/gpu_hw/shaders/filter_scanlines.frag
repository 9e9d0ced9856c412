#version 450
#extension GL_GOOGLE_include_directive : require
// The scanlines filter: the sharp sample darkened by a cosine across each picture line and
// brightened back by half the strength.

layout(location = 0) out vec4 colour;
#include "filter_common.glsl"

void main() {
    ivec2 q = ivec2(gl_FragCoord.xy) - dst.xy;
    vec3 c = minifying() ? vec3(box_average(q)) : sharp_sample(vec2(q) + 0.5);
    float lines = picture_lines();
    float strength = scanline_strength(lines);
    float phase = fract((float(q.y) + 0.5) * lines / float(dst.w));
    float dark = strength * (0.5 + 0.5 * cos(6.2831853 * phase));
    colour = output_colour(ivec3(min(round8(c * (1.0 - dark) * (1.0 + 0.5 * strength)), vec3(255.0))));
}
