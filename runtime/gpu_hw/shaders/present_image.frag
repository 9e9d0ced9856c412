#version 450
// Shows a CPU picture unfiltered: the nearest texel of each destination pixel, never an
// average (the picture is at most the console's size).

layout(set = 2, binding = 0) uniform sampler2D source;
layout(set = 3, binding = 0, std140) uniform Present {
    ivec4 dst; // destination rectangle
    ivec4 src; // picture width, height
};
layout(location = 0) out vec4 colour;

void main() {
    ivec2 q = ivec2(gl_FragCoord.xy) - dst.xy;
    ivec2 c = clamp((2 * q + 1) * src.xy / (2 * dst.zw), ivec2(0), src.xy - 1);
    colour = vec4(texelFetch(source, c, 0).rgb, 1.0);
}
