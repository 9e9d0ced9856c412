// Shared by the texture tests: images and CLUTs uploaded through GP0, textured sprites, keys
// computed from the words themselves, scratch folders and the PNG files they hold.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/sha.h"
#include "runtime/gpu/gpu_fixture.h"
#include "runtime/textures/texture_dump.h"
#include "runtime/textures/texture_packs.h"
#include "support/test_support.h"

// A CPU-to-VRAM transfer of w x h words at (x, y).
inline void upload_words(int x, int y, int w, int h, const std::vector<uint16_t>& words) {
    std::vector<uint32_t> list = {0xA0000000, (uint32_t)y << 16 | (uint32_t)x, (uint32_t)h << 16 | (uint32_t)w};
    for (size_t i = 0; i < words.size(); i += 2)
        list.push_back(words[i] | (uint32_t)(i + 1 < words.size() ? words[i + 1] : 0) << 16);
    feed_words(list);
}

// w x h words, each from its index and a seed, never 0.
inline std::vector<uint16_t> pattern(int w, int h, uint16_t seed) {
    std::vector<uint16_t> words((size_t)w * h);
    for (size_t i = 0; i < words.size(); i++) words[i] = (uint16_t)((i * 0x1357 + seed * 0x2F1 + 1) | 1);
    return words;
}

// Texture page at (x, y) with depth 0 (4-bit), 1 (8-bit) or 2 (15-bit).
inline void set_page(int x, int y, int depth) { feed_words({0xE1000000u | (uint32_t)(x / 64) | (uint32_t)(y / 256) << 4 | (uint32_t)depth << 7}); }

inline void set_window(int mask_x, int mask_y, int offset_x, int offset_y) {
    feed_words({0xE2000000u | (uint32_t)mask_x | (uint32_t)mask_y << 5 | (uint32_t)offset_x << 10 | (uint32_t)offset_y << 15});
}

inline uint32_t clut_attr(int x, int y) { return (uint32_t)y << 6 | (uint32_t)(x / 16); }

// A raw-textured w x h sprite at (x, y) from texel (u, v).
inline void sprite(int x, int y, int w, int h, int u, int v, int clut_x = 0, int clut_y = 0, bool semi = false) {
    feed_words({semi ? 0x67808080u : 0x65808080u, xy(x, y), uv(u, v, clut_attr(clut_x, clut_y)), (uint32_t)h << 16 | (uint32_t)w});
}

// The key of words fed low byte first.
inline texture_key key_of(const std::vector<uint16_t>& words) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    for (uint16_t w : words) {
        uint8_t b[2] = {(uint8_t)w, (uint8_t)(w >> 8)};
        sha1_update(&ctx, b, 2);
    }
    uint8_t d[20];
    sha1_final(&ctx, d);
    texture_key k = 0;
    for (int i = 0; i < 8; i++) k = k << 8 | d[i];
    return k;
}

inline std::string hex_key(texture_key k) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)k);
    return text;
}

inline void write_text(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

inline bool file_exists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// The GPU reset with tracking and packs off before and after each test.
class TextureTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        texture_packs_clear();
        texture_packs_set_uploader(nullptr);
        texture_packs_set_budget(TEXTURE_PACKS_BUDGET);
        texture_packs_set_slow_decode(TEXTURE_PACKS_SLOW_DECODE_NS);
        texture_dump_finish();
        gpu_set_prim_hook(nullptr);
    }
    void TearDown() override {
        texture_packs_report(nullptr);
        texture_packs_clear();
        texture_packs_set_uploader(nullptr);
        texture_packs_set_budget(TEXTURE_PACKS_BUDGET);
        texture_packs_set_slow_decode(TEXTURE_PACKS_SLOW_DECODE_NS);
        texture_dump_finish();
        GpuTest::TearDown();
    }
};
