#version 450
#extension GL_GOOGLE_include_directive : require
// The sharp filter: whole-factor nearest scaling with a bilinear seam between texels; the
// box average when the picture is made smaller.

layout(location = 0) out vec4 colour;
#include "filter_common.glsl"

void main() {
    ivec2 q = ivec2(gl_FragCoord.xy) - dst.xy;
    if (minifying()) {
        colour = output_colour(box_average(q));
    } else {
        colour = output_colour(ivec3(sharp_sample(vec2(q) + 0.5)));
    }
}
