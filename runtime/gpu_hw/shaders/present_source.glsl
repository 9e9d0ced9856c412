// Reading the presentation pass's source, shared by the `target` shader and the filters.
// Before including: the Present block with dst, src and disp, and SOURCE_STEP (texels of the
// source per picture texel: 1, or the scale for the smooth filter reading the target).

layout(set = 2, binding = 0) uniform sampler2D source;

// floor(a / k) for k > 0, also for negative a.
ivec2 floor_div(ivec2 a, ivec2 k) {
    return ivec2(a.x >= 0 ? a.x / k.x : -((k.x - 1 - a.x) / k.x),
                 a.y >= 0 ? a.y / k.y : -((k.y - 1 - a.y) / k.y));
}

// One texel as 8-bit channels. The target holds the console's 5-bit colours as 8 x c5; they
// are spread over the full range (v + v / 32). A CPU picture is read as it is.
ivec3 source_texel(ivec2 c) {
    c = clamp(c, ivec2(0), src.xy - 1);
    if (disp.z == 0) return ivec3(round(texelFetch(source, c, 0).rgb * 255.0));
    int step = SOURCE_STEP;
    ivec2 t = ivec2((disp.x * disp.z + c.x * step) % src.z, (disp.y * disp.z + c.y * step) % src.w);
    ivec3 v = ivec3(round(texelFetch(source, t, 0).rgb * 255.0));
    return min(v + v / 32, ivec3(255));
}

// The mean of the source texels under destination pixel q (at most 8 x 8), rounded.
ivec3 box_average(ivec2 q) {
    ivec2 s = src.xy;
    ivec2 d = dst.zw;
    ivec2 a = (2 * q * s + d - 1) / (2 * d);
    ivec2 b = min(max(((2 * q + 2) * s + d - 1) / (2 * d), a + 1), a + 8);
    ivec3 sum = ivec3(0);
    for (int y = a.y; y < b.y; y++)
        for (int x = a.x; x < b.x; x++) sum += source_texel(ivec2(x, y));
    int n = (b.x - a.x) * (b.y - a.y);
    return (2 * sum + n) / (2 * n);
}

bool minifying() {
    return dst.z < src.x || dst.w < src.y;
}

vec4 output_colour(ivec3 c) {
    return vec4(vec3(c) / 255.0, 1.0);
}
