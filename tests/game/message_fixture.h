// The test process set up for message windows: the tiny font with opaque glyph sets, identity
// pad maps, sounds recorded instead of played, one drawing layer, and frames of a task tree
// with scripted buttons and clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "runtime/core/overlay.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

class MessageFixture : public ::testing::Test {
protected:
    enum : uint32_t { LAYER_KEY = 0x1000, CONFIRM = 1u << 13 };

    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        tiny_font_install();
        for (glyph_set& set : message_glyph_sets) set.blend = 255;
        pad_state.pad_reset_map(0);
        sound_recorder_install();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(32768);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 3, LAYER_KEY);
        gfx_module.clock = 0;
    }

    void TearDown() override {
        patches.skip_dialogues_on = 0;
        game_power_on();
    }

    // One frame of the task tree: the clock moves by `units` first, and these buttons are
    // newly pressed on port 0.
    void frame(uint16_t pressed = 0, int32_t units = 0) {
        gfx_module.clock += units;
        pad_state.controllers[0].pressed = pressed;
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        root = heap_objects.task_run(root);
    }

    // The packets linked at the layer's entry 0, in drawing order.
    std::vector<std::vector<uint32_t>> packets() const {
        return linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length);
    }

    gfx_layer* layer = nullptr;
    task_object* root = nullptr;
};
