// Shared by the GPU tests: a GPU reset to black with the whole drawable area open, GP0 lists
// fed as text, pixel reads and a recorder of primitive events.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gp0_text.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/rasterise_span.h"

inline std::vector<gpu_prim_event>& recorded_events() {
    static std::vector<gpu_prim_event> events;
    return events;
}

inline void record_event(const gpu_prim_event* e) { recorded_events().push_back(*e); }

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpu_set_prim_hook(nullptr);
        gpu_set_reference_spans(0);
        gpu_reset();
        feed("E3000000\nE407FFFF\n");
        recorded_events().clear();
    }
    void TearDown() override {
        gpu_set_prim_hook(nullptr);
        gpu_set_reference_spans(0);
    }
    static void feed(const std::string& text) { ASSERT_EQ(gp0_feed_text(text.c_str()), 0) << text; }
    static uint16_t px(int x, int y) { return gpu_vram[y * GPU_VRAM_WIDTH + x]; }
    static void set_px(int x, int y, uint16_t v) { gpu_vram[y * GPU_VRAM_WIDTH + x] = v; }
    static int count_nonzero(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += px(x, y) != 0;
        return n;
    }
    static void record() {
        recorded_events().clear();
        gpu_set_prim_hook(record_event);
    }
    static std::vector<gpu_prim_event>& events() { return recorded_events(); }
};

// A vertex word for (x, y), each a signed 11-bit number.
inline uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | (uint32_t)(x & 0x7FF); }
// A texture word: u, v and the attribute (CLUT or page) in the high half.
inline uint32_t uv(int u, int v, uint32_t attr = 0) { return attr << 16 | (uint32_t)v << 8 | (uint32_t)u; }

inline void feed_words(const std::vector<uint32_t>& words) { gpu_write_gp0_block(words.data(), words.size()); }
