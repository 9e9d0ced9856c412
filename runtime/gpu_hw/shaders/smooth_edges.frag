#version 450
#extension GL_GOOGLE_include_directive : require
// First pass of the smooth filter (xBR level 2): for every picture texel a 16-bit code, four
// bits per corner (bit 0 an edge, bit 1 blend towards the vertical neighbour, bit 2 shallow,
// bit 3 steep), from its 5 x 5 neighbourhood. Corner c looks left when c & 1, up when c & 2.

layout(location = 0) out uint code;
#include "filter_common.glsl"

ivec3 yuv(ivec3 c) {
    return ivec3(299 * c.r + 587 * c.g + 114 * c.b, -169 * c.r - 331 * c.g + 500 * c.b,
                 500 * c.r - 419 * c.g - 81 * c.b);
}

int dist(ivec3 a, ivec3 b) {
    ivec3 d = abs(a - b);
    return 48 * d.x + 7 * d.y + 6 * d.z;
}

bool differ(ivec3 a, ivec3 b) {
    return dist(a, b) >= 15000;
}

ivec3 near[25];

// The neighbour at (x, y) in the corner's own frame (x towards the corner's side, y likewise).
ivec3 at(int x, int y, ivec2 dir) {
    return near[(y * dir.y + 2) * 5 + x * dir.x + 2];
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    for (int y = -2; y <= 2; y++)
        for (int x = -2; x <= 2; x++) near[(y + 2) * 5 + x + 2] = yuv(source_texel(p + ivec2(x, y)));
    uint result = 0u;
    for (int c = 0; c < 4; c++) {
        ivec2 dir = ivec2((c & 1) != 0 ? -1 : 1, (c & 2) != 0 ? -1 : 1);
        ivec3 E = at(0, 0, dir), F = at(1, 0, dir), H = at(0, 1, dir), I = at(1, 1, dir);
        ivec3 B = at(0, -1, dir), D = at(-1, 0, dir), C = at(1, -1, dir), G = at(-1, 1, dir);
        ivec3 F4 = at(2, 0, dir), I4 = at(2, 1, dir), H5 = at(0, 2, dir), I5 = at(1, 2, dir);
        int along = dist(E, C) + dist(E, G) + dist(I, H5) + dist(I, F4) + 4 * dist(H, F);
        int across = dist(H, D) + dist(H, I5) + dist(F, I4) + dist(F, B) + 4 * dist(E, I);
        if (!(along < across && differ(E, F) && differ(E, H))) continue;
        uint bits = 1u;
        if (dist(E, F) > dist(E, H)) bits |= 2u;
        int fg = dist(F, G);
        int hc = dist(H, C);
        if (2 * fg <= hc && differ(E, G) && differ(D, G)) bits |= 4u;
        if (fg >= 2 * hc && differ(E, C) && differ(B, C)) bits |= 8u;
        result |= bits << (4 * c);
    }
    code = result;
}
