#version 450
#extension GL_GOOGLE_include_directive : require
// Shows the renderer's target unfiltered: the box average when the picture is made smaller
// at a scale above 1, else the nearest texel.

layout(set = 3, binding = 0, std140) uniform Present {
    ivec4 dst;  // destination rectangle
    ivec4 src;  // scaled picture size, wrap size
    ivec4 disp; // origin in video-memory pixels, scale
};
layout(location = 0) out vec4 colour;

#define SOURCE_STEP 1
#include "present_source.glsl"

void main() {
    ivec2 q = ivec2(gl_FragCoord.xy) - dst.xy;
    if (minifying() && disp.z != 1) {
        colour = output_colour(box_average(q));
    } else {
        colour = output_colour(source_texel((2 * q + 1) * src.xy / (2 * dst.zw)));
    }
}
