// The gate exit's sprite effects: the sprites the gate effect's four lists show frame by frame
// and when it ends, and the arrival effect's picture, sound, restarting lists and its end.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/gpu/gpu_state.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_80091800.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

using packets = std::vector<std::vector<uint32_t>>;

// Sprite n of the test bank is one part of 8 x (n + 1) pixels, so a rectangle's height names it.
std::vector<uint8_t> numbered_bank() {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t n = 0; n < 10; n++) {
        parts.push_back({0, 0, 8, (int16_t)(n + 1), 0, 0, 0});
        frames.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
    }
    return sprite_bank_build(parts, frames);
}

// The ids of the sprites linked at an entry.
std::multiset<int32_t> sprite_ids(const packets& linked) {
    std::multiset<int32_t> ids;
    for (const auto& words : linked)
        if (words.size() == 4 && (words[0] >> 24 & 0xFC) == 0x64) ids.insert((int32_t)(words[3] >> 16) - 1);
    return ids;
}

class FieldEffects : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        layer = field_map_layer_new();
        layer->set_pos(layer, 10 << 8, 20 << 8);
        battle_file_serve(0x160, entry_file({{}, numbered_bank()}));
        sound_recorder_install();
    }
    void TearDown() override { field_power_on(); }

    // One frame of ticks clock units: the task runs, what it linked at the entry of the frame's
    // table is kept. As at a real frame end, each frame is built in the other drawing index, so
    // a sprite bound to the last frame's table draws nothing.
    std::multiset<int32_t> frame(task_object*& task, int32_t entry, int32_t ticks) {
        gfx_module.drawing_index ^= 1;
        layer->clear_ot(layer);
        gfx_module.frame_ticks = ticks;
        task = heap_objects.task_run(task);
        return sprite_ids(linked_packets(layer->ot_entry(layer, entry), layer->ot_current(layer), (uint32_t)layer->length));
    }

    gfx_layer* layer = nullptr;
};

TEST_F(FieldEffects, TheGateEffectShowsItsFourListsUntilAllEnd) {
    struct {
        const char* shows;
        int32_t ticks;
        std::vector<std::multiset<int32_t>> frames;
    } cases[] = {
        {"one tick a frame: each record for its duration", 1, {{5}, {5}, {5}, {6}, {6, 7}}},
        {"ticks count at most 4 a frame", 9, {{5}, {6, 7}}},
    };
    const field_effect_frame lists[GATE_EFFECT_CHANNELS][3] = {
        {{5, 3}, {6, 2}, {255, 0}},
        {{300, 4}, {7, 1}, {255, 0}},
        {{255, 0}},
        {{255, 0}},
    };
    for (int32_t c = 0; c < GATE_EFFECT_CHANNELS; c++) memcpy(gate_effect_lists[1][c], lists[c], sizeof lists[c]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        task_object* effect = gate_effect_new(100, 120, 1);
        for (size_t n = 0; n < c.frames.size(); n++) {
            ASSERT_NE(effect, nullptr) << "frame " << n;
            EXPECT_EQ(effect->state, 0) << "frame " << n;
            EXPECT_EQ(frame(effect, 0, c.ticks), c.frames[n]) << "frame " << n;
        }
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->state, TASK_STATE_END) << "every list has ended";
        frame(effect, 0, c.ticks);
        EXPECT_EQ(effect, nullptr);
    }
}

TEST_F(FieldEffects, TheGateEffectDrawsAtItsPlaceOnTheMap) {
    gate_effect_lists[0][0][0] = {3, 5};
    for (int32_t c = 1; c < GATE_EFFECT_CHANNELS; c++) gate_effect_lists[0][c][0] = {255, 0};
    task_object* effect = gate_effect_new(100, 120, 0);
    layer->clear_ot(layer);
    gfx_module.frame_ticks = 1;
    effect = heap_objects.task_run(effect);
    packets linked = linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length);
    ASSERT_EQ(sprite_ids(linked), (std::multiset<int32_t>{3}));
    for (const auto& words : linked) {
        if (words.size() != 4) continue;
        EXPECT_EQ(words[1], (uint32_t)(100 << 16 | 90)) << "(100, 120) less the layer's (10, 20)";
    }
    EXPECT_EQ(linked.front(), (std::vector<uint32_t>{0xE1000200u | 0x19})) << "the 4-bit page at (576, 256)";
}

TEST_F(FieldEffects, TheArrivalEffectUploadsPlaysAndEndsAfter160Ticks) {
    struct {
        const char* shows;
        int32_t kind, file;
        uint32_t sound;
    } cases[] = {
        {"kind 0", 0, 0x88C, 0x40018},
        {"kind 1", 1, 0x88D, 0x40003},
    };
    // Each list loops: 2 shows for two ticks, then 4 for one, then back to the first record.
    const field_effect_frame looping[] = {{2, 2}, {4, 1}, {-1, 0}};
    for (int32_t kind = 0; kind < 2; kind++) {
        memcpy(arrival_effect_lists[kind][0], looping, sizeof looping);
        arrival_effect_lists[kind][1][0] = {300, 1000};
        arrival_effect_lists[kind][2][0] = {255, 0};
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        const tim_spec picture = {1, true, 8, 4, 16, (uint8_t)(3 + c.kind)};
        battle_file_serve(c.file, entry_file({numbered_bank(), entry_file({tim_build(picture)})}));
        recorded_sounds().clear();
        task_object* effect = arrival_effect_new(c.kind);
        std::vector<std::multiset<int32_t>> seen;
        int32_t frames = 0;
        while (effect && effect->state != ARRIVAL_EFFECT_DONE && frames < 400) {
            seen.push_back(frame(effect, 7, 1));
            frames++;
        }
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->state, ARRIVAL_EFFECT_DONE);
        EXPECT_EQ(frames, 161) << "done once its ticks exceed 160";
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{c.sound});
        const std::multiset<int32_t> cycle[] = {{2}, {2}, {4}};
        for (size_t n = 0; n < seen.size(); n++) EXPECT_EQ(seen[n], cycle[n % 3]) << "frame " << n;
        std::vector<uint16_t> pixels = tim_pixel_units(picture);
        for (int32_t line = 0; line < 4; line++)
            EXPECT_TRUE(std::equal(pixels.begin() + 8 * line, pixels.begin() + 8 * line + 8, &gpu_vram[line * 1024 + 640]))
                << "line " << line << " of the picture at (640, 0)";
        std::vector<uint16_t> palette = tim_palette_units(picture);
        EXPECT_TRUE(std::equal(palette.begin(), palette.end(), &gpu_vram[240 * 1024])) << "its palette on row 240";
        task_kill(effect);
    }
}

TEST_F(FieldEffects, TheArrivalEffectCountsEveryTickOfAFrame) {
    // At 6 ticks a frame 2 shows for two frames (10 ticks), 4 for one, then the list restarts.
    const field_effect_frame looping[] = {{2, 10}, {4, 1}, {-1, 0}};
    memcpy(arrival_effect_lists[0][0], looping, sizeof looping);
    arrival_effect_lists[0][1][0] = {255, 0};
    arrival_effect_lists[0][2][0] = {255, 0};
    battle_file_serve(0x88C, entry_file({numbered_bank(), entry_file({tim_build({1, true, 8, 4, 16, 3})})}));
    task_object* effect = arrival_effect_new(0);
    std::vector<std::multiset<int32_t>> seen;
    while (effect && effect->state != ARRIVAL_EFFECT_DONE && seen.size() < 400) seen.push_back(frame(effect, 7, 6));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->state, ARRIVAL_EFFECT_DONE);
    EXPECT_EQ(seen.size(), 27u) << "done once its ticks exceed 160: 27 x 6 = 162";
    const std::multiset<int32_t> cycle[] = {{2}, {2}, {4}};
    for (size_t n = 0; n < seen.size(); n++) EXPECT_EQ(seen[n], cycle[n % 3]) << "frame " << n;
    task_kill(effect);
}

}} // namespace
