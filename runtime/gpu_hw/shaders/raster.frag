#version 450
// The rasteriser's fragment program: per target pixel, the console's pixel pipeline for the
// unit in the Unit block (interpolation, texture pages and CLUTs, windows, modulation, dither,
// blending, mask bits), fills, copies inside the target and repaints from video memory.

layout(set = 2, binding = 0) uniform usampler2D vram;      // 1024 x 1024 video memory words
layout(set = 2, binding = 1) uniform sampler2D background; // the target before this unit
layout(set = 2, binding = 2) uniform sampler2D replacement;

layout(set = 3, binding = 0, std140) uniform Unit {
    ivec4 kind; // kind, flags, semi mode, texture depth
    ivec4 a;    // x0, y0, u0, v0 (fills: colour)
    ivec4 col;  // r0, g0, b0, twice the area
    ivec4 nrg, nbu, nva; // gradient numerators; nva.z the span-start left
    ivec4 tex, win;
    ivec4 s01, s2;
    ivec4 res;  // scale, target width, target height
    ivec4 uvr, cmin, cmax;
    vec4 sp[7];
    ivec4 rep;
} u;

layout(location = 0) out vec4 colour;

const int RAW = 1, SEMI = 2, GOURAUD = 4, DITHER = 8, MASK_SET = 16, MASK_CHECK = 32, PAIR_RULE = 64,
          BACKGROUND = 128, PLANES = 256, REPLACEMENT = 512;

const int dither_table[16] = int[16](-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2);

// Division rounding toward minus infinity, b > 0 (GLSL leaves negative operands undefined).
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int positive_mod(int a, int b) {
    return a - floor_div(a, b) * b;
}

uint vram_at(int x, int y) {
    return texelFetch(vram, ivec2(x & 1023, y & 1023), 0).r;
}

ivec3 five(uint w) {
    return ivec3(int(w & 31u), int((w >> 5) & 31u), int((w >> 10) & 31u));
}

vec4 word_colour(uint w) {
    return vec4(vec3(five(w) << 3) / 255.0, (w & 0x8000u) != 0u ? 1.0 : 0.0);
}

// Where target pixel p's centre lies from vertex 0, in whole video-memory pixels i and the
// remainder f in units of 1 / 2s.
struct position {
    ivec2 i, f;
};

position locate(ivec2 p) {
    int s = u.res.x;
    ivec2 d = 2 * p + 1 - s - 2 * s * u.a.xy;
    ivec2 i = ivec2(floor_div(d.x, 2 * s), floor_div(d.y, 2 * s));
    return position(i, d - 2 * s * i);
}

// The plane of the triangle through vertex 0 sampled at that centre: exact, rounded to
// nearest with halves up (the console's value at scale 1).
int interpolate(int a0, ivec2 n, position at) {
    int s = u.res.x, area = u.col.w;
    int m = at.i.x * n.x + at.i.y * n.y;
    int k = floor_div(m, area);
    int r = m - k * area;
    return a0 + k + floor_div(2 * s * r + s * area + at.f.x * n.x + at.f.y * n.y, 2 * s * area);
}

float plane(int k, vec2 P) {
    return u.sp[k].x + u.sp[k].y * P.x + u.sp[k].z * P.y;
}

// x of the first pixel at or right of where edge a-b crosses line y.
int edge_x(ivec2 a, ivec2 b, int y) {
    if (b.y == a.y) return min(a.x, b.x);
    return a.x - floor_div(-(y - a.y) * (b.x - a.x), b.y - a.y);
}

// The first pixel of the triangle's span on line y, no further left than the span-start left.
int span_left(int y) {
    ivec2 top = u.s01.xy, middle = u.s01.zw, bottom = u.s2.xy;
    int long_edge = edge_x(top, bottom, y);
    int short_edge = y < middle.y ? edge_x(top, middle, y) : edge_x(middle, bottom, y);
    return max(min(long_edge, short_edge), u.nva.z);
}

ivec3 blend(ivec3 b, ivec3 f, int mode) {
    if (mode == 0) return (b + f) >> 1;
    if (mode == 1) return b + f;
    if (mode == 2) return b - f;
    return b + (f >> 2);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int s = u.res.x;
    ivec2 q = p / s;
    int kind = u.kind.x, flags = u.kind.y, mode = u.kind.z, depth = u.kind.w;

    ivec3 bg = ivec3(0);
    if ((flags & BACKGROUND) != 0) {
        vec4 b = texelFetch(background, p, 0);
        bg = ivec3(round(b.rgb * 255.0));
        if ((flags & MASK_CHECK) != 0 && b.a > 0.5) discard;
    }
    if (kind == 2) {
        colour = word_colour(uint(u.a.x));
        return;
    }
    if (kind == 3) {
        ivec2 src = ivec2(positive_mod(p.x + u.s2.z * s, u.res.y), positive_mod(p.y + u.s2.w * s, u.res.z));
        vec4 c = texelFetch(background, src, 0);
        colour = vec4(c.rgb, c.a > 0.5 || (flags & MASK_SET) != 0 ? 1.0 : 0.0);
        return;
    }
    if (kind == 4) {
        colour = word_colour(vram_at(q.x, q.y));
        return;
    }

    bool gouraud = (flags & GOURAUD) != 0, textured = depth != 0;
    ivec3 c = u.col.xyz;
    ivec2 uv = ivec2(0);
    vec2 at; // texture coordinates of a replacement image
    if (kind == 1) {
        uv = u.a.zw + (q - u.a.xy);
        at = vec2(u.a.zw) + (vec2(p) + 0.5) / float(s) - 0.5 - vec2(u.a.xy);
    } else if ((flags & PLANES) != 0) {
        vec2 P = (vec2(p) + 0.5) / float(s) - 0.5 - u.sp[0].xy;
        float w = plane(1, P);
        vec2 t = vec2(plane(2, P), plane(3, P)) / w;
        uv = clamp(ivec2(floor(t + 0.5)), u.uvr.xz, u.uvr.yw);
        if (gouraud)
            c = clamp(ivec3(floor(vec3(plane(4, P), plane(5, P), plane(6, P)) / w + 0.5)), u.cmin.xyz, u.cmax.xyz);
        at = clamp(t, vec2(u.uvr.xz), vec2(u.uvr.yw));
    } else {
        position at_p = locate(p);
        if (textured) uv = ivec2(interpolate(u.a.z, u.nbu.zw, at_p), interpolate(u.a.w, u.nva.xy, at_p));
        if (gouraud) {
            // The pair rule: every second pixel of a span repeats its left neighbour's colour.
            position at_c = at_p;
            if ((flags & PAIR_RULE) != 0 && ((q.x - span_left(q.y)) & 1) != 0) at_c = locate(p - ivec2(1, 0));
            c = ivec3(interpolate(u.col.x, u.nrg.xy, at_c), interpolate(u.col.y, u.nrg.zw, at_c),
                      interpolate(u.col.z, u.nbu.xy, at_c));
        }
        at = vec2(uv);
        if (s > 1) {
            uv = clamp(uv, u.uvr.xz, u.uvr.yw);
            c = clamp(c, u.cmin.xyz, u.cmax.xyz);
            vec2 P = (vec2(p) + 0.5) / float(s) - 0.5 - vec2(u.a.xy);
            at = vec2(u.a.zw) + vec2(dot(P, vec2(u.nbu.zw)), dot(P, vec2(u.nva.xy))) / float(u.col.w);
            at = clamp(at, vec2(u.uvr.xz), vec2(u.uvr.yw));
        }
    }

    ivec3 t = ivec3(0), t5 = ivec3(0);
    bool semi_bit = false;
    if (textured && (flags & REPLACEMENT) != 0) {
        vec4 r = texture(replacement, (at - vec2(u.rep.xy) + 0.5) / vec2(u.rep.zw));
        int alpha = int(round(255.0 * r.a));
        if (alpha < 64) discard;
        ivec3 rgb = ivec3(round(255.0 * r.rgb));
        t5 = (rgb * 31 + 127) / 255;
        t = s > 1 ? rgb : t5 << 3;
        semi_bit = alpha < 192;
    } else if (textured) {
        int U = (uv.x & u.win.x) | u.win.y, V = (uv.y & u.win.z) | u.win.w;
        int row = (u.tex.y + V) & 1023;
        uint w;
        if (depth == 1) {
            uint index = (vram_at(u.tex.x + (U >> 2), row) >> (4 * (U & 3))) & 15u;
            w = vram_at(u.tex.z + int(index), u.tex.w);
        } else if (depth == 2) {
            uint index = (vram_at(u.tex.x + (U >> 1), row) >> (8 * (U & 1))) & 255u;
            w = vram_at(u.tex.z + int(index), u.tex.w);
        } else {
            w = vram_at(u.tex.x + U, row);
        }
        if (w == 0u) discard;
        t5 = five(w);
        t = t5 << 3;
        semi_bit = (w & 0x8000u) != 0u;
    }

    bool semi = (flags & SEMI) != 0 && (!textured || semi_bit);
    bool raw = (flags & RAW) != 0;
    ivec3 result;
    if ((flags & DITHER) != 0 || s > 1) {
        // 8-bit precision: the console's dithering path, and every pixel above scale 1.
        ivec3 f = textured ? (raw ? t : (t * c) >> 7) : c;
        if (semi) f = blend(bg, f, mode);
        f = clamp(f, 0, 255);
        if (s == 1) {
            if ((flags & DITHER) != 0) f = clamp(f + dither_table[(q.y & 3) * 4 + (q.x & 3)], 0, 255);
            f &= ~7;
        }
        result = f;
    } else {
        ivec3 b5 = bg >> 3, f;
        if (textured && semi && mode == 3) {
            // Mode 3 quarters the texel after modulating on gouraud polygons, before on flat ones.
            f = clamp(gouraud ? b5 + ((t5 * c) >> 9) : b5 + (((t5 >> 2) * c) >> 7), 0, 31);
        } else {
            f = textured ? (raw ? t5 : (t5 * c) >> 7) : c >> 3;
            f = semi ? clamp(blend(b5, f, mode), 0, 31) : min(f, 31);
        }
        result = f << 3;
    }
    bool mask = (textured && semi_bit) || (flags & MASK_SET) != 0;
    colour = vec4(vec3(result) / 255.0, mask ? 1.0 : 0.0);
}
