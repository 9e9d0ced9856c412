#version 450
// The rasteriser's vertex program: a triangle's three vertices or a rectangle's six corners
// from the Geometry block (video-memory pixels), placed in the scaled target. No vertex input.
// The viewport covers a band around the target so that no triangle is clipped.

layout(set = 1, binding = 0, std140) uniform Geometry {
    vec4 v01;    // x0, y0, x1, y1
    vec4 v2;     // x2, y2
    vec4 rect;   // left, top, right, bottom
    vec4 target; // width, height in target pixels, scale, offset
    ivec4 mode;  // x: 0 triangle, 1 rectangle; y, z: the viewport's band around the target
} g;

const int corners[6] = int[6](0, 1, 2, 2, 1, 3);

void main() {
    int i = gl_VertexIndex;
    vec2 p;
    if (g.mode.x == 0) {
        p = i == 0 ? g.v01.xy : i == 1 ? g.v01.zw : g.v2.xy;
        p = p * g.target.z + g.target.w;
    } else {
        int c = corners[i];
        p = vec2((c & 1) != 0 ? g.rect.z : g.rect.x, (c & 2) != 0 ? g.rect.w : g.rect.y) * g.target.z;
    }
    // The viewport reaches mode.y pixels left and right of the target and mode.z above and below.
    vec2 band = vec2(g.mode.yz);
    vec2 size = g.target.xy + 2.0 * band;
    gl_Position = vec4(2.0 * (p.x + band.x) / size.x - 1.0, 1.0 - 2.0 * (p.y + band.y) / size.y, 0.0, 1.0);
}
