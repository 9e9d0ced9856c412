// The battle's sprite sets, key-frame sprites and effect models on synthetic tables: a track's
// values by its flag bits, hidden frames, the drawing layer of a key, screen anchors, the battle
// clock's step, tracks that read past their entry, unknown keys, the last row of a key, the
// effect model's model and its end, and a picture of a frame with both.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/bytes.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : int32_t {
    SPRITE_FILE = 1949,
    EFFECT_FILE = 2061,
    SCENE_LAYER = 0x1004,
    OVERLAY_LAYER = 0x1006,
    IMAGE_X = 896,
    IMAGE_Y = 256,
    SCREEN_H = 1000,
    SPRT = 0x64,
    PALETTE_LINE = 16,
    ONE = 4096,
};

// A track: the header (flags, stride, frame count, nine values), then the frame records' words.
std::vector<int16_t> track(int16_t flags, int16_t stride, int16_t frames, const std::vector<int16_t>& values,
                           const std::vector<int16_t>& records) {
    std::vector<int16_t> t = {flags, stride, frames};
    t.insert(t.end(), values.begin(), values.end());
    t.resize(12);
    t.insert(t.end(), records.begin(), records.end());
    return t;
}

// The header values of a shown sprite: frame 0, palette 0, at +0, +0, full scale, no rotation.
const std::vector<int16_t> SHOWN = {0, 0, 0, 0, ONE, ONE, 0, 0, 0};

// The sprite bank of entry 1: frame k (0 to 9) is one 8 x 8 4-bit part at texture u = 8k, its
// palette 16 lines below the texture.
std::vector<uint8_t> sprite_file(const std::vector<std::vector<int16_t>>& tracks) {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t k = 0; k < 10; k++) {
        parts.push_back({(int16_t)(8 * k), 0, 8, 8, 0, PALETTE_LINE, 0});
        frames.push_back({(uint8_t)k, 0, -1, {{k, 0, 0}}});
    }
    return sprite_animation_file(tracks, sprite_bank_build(parts, frames));
}

uint32_t packed(int32_t file, int32_t entry) { return (uint32_t)file << 16 | (uint32_t)entry; }

class BattleSprites : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        wfightmn_screen_build();
        scene = gfx_module.gfx_find_layer(SCENE_LAYER);
        overlay = gfx_module.gfx_find_layer(OVERLAY_LAYER);
        root = battle_idle_task(30);
        battle_frame_step = 1;
        GsWSMATRIX = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
        SetGeomOffset(0, 0);
        SetGeomScreen(SCREEN_H);
        battle_image_sets[0] = {0, packed(SPRITE_FILE, 1), IMAGE_X, IMAGE_Y};
        table({{1, 0, packed(SPRITE_FILE, 0)}});
    }
    void TearDown() override { battle_power_on(); }

    // The sprite table's rows, the end row added.
    static void table(std::vector<battle_sprite_row> rows) {
        rows.push_back({BATTLE_SPRITE_END, 0, 0});
        std::memset(battle_sprite_table, 0, sizeof battle_sprite_table);
        std::memcpy(battle_sprite_table, rows.data(), rows.size() * sizeof rows[0]);
    }
    static void serve(const std::vector<std::vector<int16_t>>& tracks) {
        cdload_module.cdload_free(SPRITE_FILE);
        battle_file_serve(SPRITE_FILE, sprite_file(tracks));
    }
    // One frame of the root's tree at a clock step on cleared layers.
    void frame(int32_t step = 1) {
        for (gfx_layer* l : {scene, overlay}) l->clear_ot(l);
        battle_frame_step = step;
        heap_objects.task_run(root);
    }
    // Every packet of a layer's table with its entry.
    static std::vector<std::pair<int32_t, std::vector<uint32_t>>> drawn(gfx_layer* l) {
        std::vector<std::pair<int32_t, std::vector<uint32_t>>> out;
        for (int32_t d = 0; d < l->length; d++)
            for (auto& p : linked_packets(l->ot_entry(l, d), l->ot_current(l), (uint32_t)l->length)) out.push_back({d, p});
        return out;
    }
    // The sprites drawn this frame: (texture u / 8 = frame id, x, y, entry), scene layer first.
    struct shown {
        int32_t id, x, y, entry;
        bool operator==(const shown&) const = default;
    };
    std::vector<shown> sprites() const {
        std::vector<shown> out;
        for (gfx_layer* l : {scene, overlay}) {
            for (const auto& [entry, p] : drawn(l)) {
                if (p.size() != 4 || (p[0] >> 24 & 0xFC) != SPRT) continue;
                out.push_back({(int32_t)(p[2] & 0xFF) / 8, (int16_t)(p[1] & 0xFFFF), (int16_t)(p[1] >> 16), entry});
            }
        }
        return out;
    }
    task_object* start(int32_t key, std::array<int16_t, 3> at) {
        place(root, 0) = fightstg_80089BE4(key, at.data());
        return place(root, 0);
    }

    gfx_layer* scene = nullptr;
    gfx_layer* overlay = nullptr;
    task_object* root = nullptr;
};

TEST_F(BattleSprites, AFrameRecordHoldsTheValuesOfItsFlagBitsAndTheOthersAreKept) {
    struct row {
        const char* name;
        std::vector<int16_t> track;
        std::vector<std::vector<int16_t>> values; // after frames 0, 1, 2
    };
    const std::vector<int16_t> header = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const row rows[] = {
        {"no flags: the header's values stay", track(0, 0, 3, header, {}),
         {header, header, header}},
        {"values 0 and 3, two words a frame", track(0x009, 2, 3, header, {10, 30, 11, 31, 12, 32}),
         {{10, 2, 3, 30, 5, 6, 7, 8, 9}, {11, 2, 3, 31, 5, 6, 7, 8, 9}, {12, 2, 3, 32, 5, 6, 7, 8, 9}}},
        {"every value", track(0x1FF, 9, 3, header, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                    20, 21, 22, 23, 24, 25, 26, 27, 28}),
         {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {10, 11, 12, 13, 14, 15, 16, 17, 18}, {20, 21, 22, 23, 24, 25, 26, 27, 28}}},
        {"value 8 in a record wider than it", track(0x100, 3, 3, header, {40, -1, -1, 41, -1, -1, 42, -1, -1}),
         {{1, 2, 3, 4, 5, 6, 7, 8, 40}, {1, 2, 3, 4, 5, 6, 7, 8, 41}, {1, 2, 3, 4, 5, 6, 7, 8, 42}}},
    };
    for (const row& r : rows) {
        serve({r.track});
        task_object* set = start(1, {0, 0, 0x7FFF});
        frame();
        auto* sprite = (const battle_keyframe_sprite*)place(set, 0);
        ASSERT_NE(sprite, nullptr) << r.name;
        for (size_t f = 0; f < r.values.size(); f++) {
            if (f) frame();
            EXPECT_EQ(std::vector<int16_t>(sprite->values, sprite->values + 9), r.values[f]) << r.name << ", frame " << f;
        }
        heap_objects.task_kill(set);
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, AFrameWithoutScaleIsNotDrawnButTheTrackGoesOn) {
    struct row {
        const char* name;
        int16_t flags;
        std::vector<int16_t> records; // value 0 (the frame id), then value 4 or 5
        std::vector<std::vector<int32_t>> ids; // drawn per frame
    };
    const row rows[] = {
        {"x scale 0 in frame 1", 0x011, {1, ONE, 2, 0, 3, ONE}, {{1}, {}, {3}}},
        {"y scale 0 in frames 0 and 2", 0x021, {1, 0, 2, ONE, 3, 0}, {{}, {2}, {}}},
        {"half scale is drawn", 0x011, {1, ONE / 2, 2, ONE / 2, 3, ONE}, {{1}, {2}, {3}}},
    };
    for (const row& r : rows) {
        serve({track(r.flags, 2, 3, SHOWN, r.records)});
        start(1, {50, 60, 0x7FFF});
        for (size_t f = 0; f < r.ids.size(); f++) {
            frame();
            // A scaled sprite is a polygon, a full-scale one a sprite packet: count what was laid.
            size_t laid = drawn(scene).size() + drawn(overlay).size();
            EXPECT_EQ(laid != 0, !r.ids[f].empty()) << r.name << ", frame " << f;
        }
        for (int32_t f = 0; f < 5 && place(root, 0); f++) frame();
        EXPECT_EQ(place(root, 0), nullptr) << r.name << ": the set ends with its track";
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, TheTransformationsKeysDrawOnTheUpperLayer) {
    struct row {
        int32_t key, layer;
        int16_t z;     // of the anchor (10, 20)
        int32_t entry; // of the layer's table
    };
    const row rows[] = {
        {1000, OVERLAY_LAYER, 0x7FFF, 0}, {1001, OVERLAY_LAYER, 0x7FFF, 0}, {1002, OVERLAY_LAYER, 0x7FFF, 0},
        {1007, OVERLAY_LAYER, 0x7FFF, 0}, {999, SCENE_LAYER, 0x7FFF, 0},    {1003, SCENE_LAYER, 0x7FFF, 0},
        {1008, SCENE_LAYER, 0x7FFF, 0},   {51, SCENE_LAYER, 0x7FFF, 0},
        // The far depth 4095 is past the upper layer's two entries: its last entry.
        {1000, OVERLAY_LAYER, -1, 1},
    };
    serve({track(0, 0, 4, SHOWN, {})});
    for (const auto& [key, layer, z, entry] : rows) {
        table({{(int16_t)key, 0, packed(SPRITE_FILE, 0)}});
        task_object* set = start(key, {10, 20, z});
        frame();
        auto* sprite = (const battle_keyframe_sprite*)place(set, 0);
        ASSERT_NE(sprite, nullptr) << key;
        EXPECT_EQ(sprite->layer, layer) << key;
        std::vector<shown> s = sprites();
        ASSERT_EQ(s.size(), 1u) << key;
        EXPECT_EQ(s[0].entry, entry) << key << " at z " << z;
        for (gfx_layer* l : {scene, overlay}) {
            size_t laid = 0;
            for (const auto& d : drawn(l)) laid += (d.second.size() == 4 && (d.second[0] >> 24 & 0xFC) == SPRT);
            EXPECT_EQ(laid, l == gfx_module.gfx_find_layer(layer) ? 1u : 0u) << key << (l == scene ? " on the scene layer" : " on the upper layer");
        }
        heap_objects.task_kill(set);
        place(root, 0) = nullptr;
    }
}

// A sprite anchored at a point of the scene stands, on the screen, where the 3D layer shows that
// point, whichever layer draws it: the transformation's keys on the upper layer, which draws from
// the screen's corner, as any other key on the scene layer, which draws from the screen's centre.
TEST_F(BattleSprites, AnUpperLayerSpriteStandsWhereTheSceneLayerShowsItsAnchor) {
    serve({track(0, 0, 4, SHOWN, {})});
    // The frame's 8 x 8 part reads a 4-bit image of colours 1 to 4 at (896, 256).
    auto image = []() {
        std::memset(gpu_vram, 0, sizeof gpu_vram);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 2; x++) {
                uint16_t p = (uint16_t)(2 * x + 1);
                gpu_vram[(IMAGE_Y + y) * GPU_VRAM_WIDTH + IMAGE_X + x] = (uint16_t)(p | p << 4 | (p + 1) << 8 | (p + 1) << 12);
            }
        for (int32_t k = 1; k < 16; k++)
            gpu_vram[(IMAGE_Y + PALETTE_LINE) * GPU_VRAM_WIDTH + IMAGE_X + k] = (uint16_t)(k * 6 | 31 << 10);
    };
    // The screen's pixels that the sprite of a key at (30, 20, 1000) shows, its picture written to
    // the path.
    auto shown_at = [&](int32_t key, const std::string& path) {
        table({{(int16_t)key, 0, packed(SPRITE_FILE, 0)}});
        image();
        task_object* set = start(key, {30, 20, 1000});
        frame();
        for (gfx_layer* l : {scene, overlay}) l->draw(l);
        DrawSync(0);
        EXPECT_EQ(gpu_write_vram_ppm(path.c_str()), 0) << path;
        const int32_t top = gfx_module.drawing_index ? 256 : 0;
        std::vector<std::pair<int32_t, int32_t>> pixels;
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 320; x++)
                if (gpu_vram[(top + y) * GPU_VRAM_WIDTH + x]) pixels.push_back({x, y});
        heap_objects.task_kill(set);
        place(root, 0) = nullptr;
        return pixels;
    };
    const std::string dir = make_scratch_dir();
    const auto on_scene = shown_at(999, dir + "/scene_layer.ppm");
    const auto on_top = shown_at(1000, dir + "/upper_layer.ppm");
    // (30, 20) from the centre (160, 120): the 8 x 8 frame from (190, 140).
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t y = 140; y < 148; y++)
        for (int32_t x = 190; x < 198; x++) expected.push_back({x, y});
    EXPECT_EQ(on_scene, expected) << dir << "/scene_layer.ppm";
    EXPECT_EQ(on_top, expected) << dir << "/upper_layer.ppm";
}

TEST_F(BattleSprites, AnAnchorAtZ7FFFOrMinusOneIsAScreenPositionAtTheNearOrFarDepth) {
    struct row {
        const char* name;
        std::array<int16_t, 3> anchor;
        shown expected; // id 2, at the anchor plus values 2 and 3 (5, -7)
    };
    const row rows[] = {
        {"near", {100, 80, 0x7FFF}, {2, 105, 73, 0}},
        {"far", {100, 80, -1}, {2, 105, 73, 4095}},
        // (300, 200, 1000) seen from a screen distance of 1000: (300, 200), at depth 1000 / 4 / 16.
        {"a scene point", {300, 200, 1000}, {2, 305, 193, 15}},
    };
    serve({track(0, 0, 2, {2, 0, 5, -7, ONE, ONE, 0, 0, 0}, {})});
    for (const row& r : rows) {
        task_object* set = start(1, r.anchor);
        frame();
        EXPECT_EQ(sprites(), std::vector<shown>{r.expected}) << r.name;
        heap_objects.task_kill(set);
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, TheFrameAdvancesByTheClocksStep) {
    struct row {
        const char* name;
        std::vector<int32_t> steps;
        std::vector<int32_t> ids; // drawn, one frame after the other (-1: none)
        bool ended;
    };
    const row rows[] = {
        {"normal", {1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, -1}, true},
        {"double speed: frames 0, 2, 4, then the end", {2, 2, 2, 2}, {0, 2, 4, -1}, true},
        {"a step of 3 never reads past the last", {3, 3, 3}, {0, 3, -1}, true},
        {"paused", {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}, false},
    };
    serve({track(0x001, 1, 5, SHOWN, {0, 1, 2, 3, 4})});
    for (const row& r : rows) {
        start(1, {0, 0, 0x7FFF});
        std::vector<int32_t> ids;
        for (int32_t step : r.steps) {
            frame(step);
            std::vector<shown> s = sprites();
            ids.push_back(s.empty() ? -1 : s[0].id);
        }
        EXPECT_EQ(ids, r.ids) << r.name;
        for (int32_t f = 0; f < 5 && place(root, 0); f++) frame(0);
        EXPECT_EQ(place(root, 0) == nullptr, r.ended) << r.name << ": a paused sprite waits";
        if (place(root, 0)) heap_objects.task_kill(place(root, 0));
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, TracksComeFromTheDiscAndStopAtThirtyOrAtTheirEntry) {
    struct row {
        const char* name;
        std::vector<std::vector<int16_t>> tracks;
        int32_t sprites;         // created
        std::vector<bool> alive; // after the first frame
        bool logged;
    };
    const std::vector<int16_t> good = track(0, 0, 3, SHOWN, {});
    const row rows[] = {
        {"two tracks", {good, good}, 2, {true, true}, false},
        {"31 tracks: the count stops at 30", std::vector<std::vector<int16_t>>(31, good), 30,
         std::vector<bool>(30, true), false},
        // The first track's records would run into the second's words.
        {"a frame count past the entry", {track(0x1, 1, 200, SHOWN, {0, 0}), good}, 2, {false, true}, true},
        {"a stride past the entry", {track(0x1, 400, 2, SHOWN, {0}), good}, 2, {false, true}, true},
        {"a negative stride", {track(0x1, -2, 2, SHOWN, {0, 0}), good}, 2, {false, true}, true},
        {"a header cut short", {{0, 0, 3, 0}, good}, 2, {false, true}, true},
        // The last track's records would run past its entry into the sprite bank's.
        {"a frame count past the entry in the last track", {good, track(0x1, 1, 200, SHOWN, {0, 0})}, 2,
         {true, false}, true},
        {"no tracks", {}, 0, {}, false},
    };
    for (const row& r : rows) {
        serve(r.tracks);
        task_object* set = start(1, {0, 0, 0x7FFF});
        testing::internal::CaptureStderr();
        frame();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(((const battle_sprite_set*)set)->sprites, r.sprites) << r.name;
        for (size_t j = 0; j < r.alive.size(); j++) {
            task_object* sprite = place(set, (int32_t)j);
            EXPECT_EQ(sprite != nullptr && sprite->state != TASK_STATE_END, (bool)r.alive[j]) << r.name << ", track " << j;
        }
        EXPECT_EQ(log.find("battle: sprite track") != std::string::npos, r.logged) << r.name << ": " << log;
        for (int32_t f = 0; f < 10 && place(root, 0); f++) frame();
        EXPECT_EQ(place(root, 0), nullptr) << r.name << ": the set ends with its sprites";
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, AnUnknownKeyStartsNothingAndEndsAtOnce) {
    serve({track(0, 0, 10, SHOWN, {})});
    const int16_t at[3] = {0, 0, 0x7FFF};
    const int16_t turn[3] = {0, 0, 0};
    battle_effect_table[0] = {39, packed(EFFECT_FILE, 26), packed(EFFECT_FILE, 0)};
    battle_effect_table[1] = {BATTLE_EFFECT_END, 0, 0};
    struct row {
        const char* name;
        task_object* (*make)(const int16_t*, const int16_t*);
    };
    const row rows[] = {
        {"sprite key 2 after key 1", [](const int16_t* p, const int16_t*) { return fightstg_80089BE4(2, p); }},
        {"sprite key -1", [](const int16_t* p, const int16_t*) { return fightstg_80089BE4(-1, p); }},
        {"effect key 40", [](const int16_t* p, const int16_t* t) { return fightstg_80089844(40, p, t); }},
        {"effect key 0", [](const int16_t* p, const int16_t* t) { return fightstg_80089844(0, p, t); }},
    };
    for (const row& r : rows) {
        place(root, 0) = r.make(at, turn);
        frame();
        EXPECT_EQ(place(root, 0), nullptr) << r.name;
        EXPECT_TRUE(sprites().empty()) << r.name;
        EXPECT_TRUE(drawn(scene).empty()) << r.name;
        place(root, 0) = nullptr;
    }
}

TEST_F(BattleSprites, AKeyTakesItsLastRowAndAnImageSetOutsideTheSetsNone) {
    battle_image_sets[3] = {packed(1950, 2), packed(1950, 3), 320, 256};
    battle_image_sets[51] = {packed(2017, 0), packed(2017, 1), 512, 256};
    table({{5, 0, packed(SPRITE_FILE, 0)}, {6, 51, 0}, {5, 3, packed(SPRITE_FILE, 0)}, {7, 52, 0}, {8, -1, 0}});
    struct row {
        int32_t key;
        uint32_t image, second;
        int16_t x, y;
    };
    const row rows[] = {
        {5, packed(1950, 2), packed(1950, 3), 320, 256},
        {6, packed(2017, 0), packed(2017, 1), 512, 256},
        {7, 0, 0, 0, 0},
        {8, 0, 0, 0, 0},
        {9, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        uint32_t image = 1, second = 1;
        int16_t at[3] = {1, 1, 1};
        fightstg_80089978(r.key, &image, &second, at);
        EXPECT_EQ(image, r.image) << r.key;
        EXPECT_EQ(second, r.second) << r.key;
        EXPECT_EQ(at[0], r.x) << r.key;
        EXPECT_EQ(at[1], r.y) << r.key;
    }
    battle_effect_table[0] = {39, packed(2061, 26), packed(2061, 0)};
    battle_effect_table[1] = {330, packed(2080, 1), packed(2080, 0)};
    battle_effect_table[2] = {39, packed(2062, 4), packed(2062, 0)};
    battle_effect_table[3] = {BATTLE_EFFECT_END, 0, 0};
    battle_effect_table[4] = {41, packed(2090, 1), 0}; // past the end
    const std::pair<int32_t, int32_t> files[] = {{39, 2062}, {330, 2080}, {41, 0}, {40, 0}, {0, 0}};
    for (const auto& [key, file] : files) EXPECT_EQ(fightstg_800897F8(key), file) << key;
}

// The effect model's cube: one key frame, its sequence 1 ends after count steps.
std::vector<uint8_t> effect_cube(int16_t count, bool textured = false) {
    cube_fixture cube;
    cube.textured = textured;
    cube.half = 60;
    cube.sequences = {{{0, count, 0, 1}, {1, 0, -1, 0}}, {{0, count, 0, 1}, {1, 0, -1, 0}}};
    return battle_cube_model_file(cube);
}

TEST_F(BattleSprites, AnEffectModelPlaysItsModelAtTheTextureBaseAndEndsWhenItIsFinished) {
    battle_file_serve(EFFECT_FILE, effect_cube(4));
    battle_effect_table[0] = {39, packed(EFFECT_FILE, 0), packed(EFFECT_FILE, 3)};
    battle_effect_table[1] = {BATTLE_EFFECT_END, 0, 0};
    const int16_t at[3] = {100, -200, 300};
    const int16_t turn[3] = {10, 20, 30};
    auto* effect = (battle_effect_model*)fightstg_80089844(39, at, turn);
    place(root, 0) = &effect->task;
    frame();
    auto* model = (battle_model*)place(&effect->task, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->texture_x, 640);
    EXPECT_EQ(model->texture_y, 256);
    ASSERT_EQ(model->count, 2) << "the cube's root and its one part";
    for (int32_t k = 1; k < model->count; k++) {
        auto* part = (const battle_model_part*)place(&model->task, k + 1);
        ASSERT_NE(part, nullptr) << "part " << k;
        EXPECT_EQ(part->texture_y, 256) << "part " << k << " draws from the model's texture";
    }
    EXPECT_EQ(model->texture_entry, 0u) << "the cube has no texture";
    EXPECT_EQ(model->sequences_entry, packed(EFFECT_FILE, 3));
    EXPECT_EQ(model->control, &effect->control);
    const battle_model_control& c = effect->control;
    EXPECT_EQ(std::vector<int16_t>(c.position, c.position + 3), (std::vector<int16_t>{100, -200, 300}));
    EXPECT_EQ(std::vector<int16_t>(c.rotation, c.rotation + 3), (std::vector<int16_t>{10, 20, 30}));
    EXPECT_EQ(c.attachment, 0);
    EXPECT_EQ(c.pass_a.on, 1);
    EXPECT_EQ(c.pass_a.layer, SCENE_LAYER);
    EXPECT_EQ(c.pass_a.style, 0);
    EXPECT_EQ(c.pass_b.on, 0);
    int32_t frames = 1;
    for (; frames < 30 && !c.finished; frames++) {
        ASSERT_NE(place(root, 0), nullptr) << frames << ": it plays until its model has finished";
        frame();
    }
    EXPECT_GE(frames, 4) << "not before the model's four steps";
    ASSERT_NE(place(root, 0), nullptr);
    frame();
    frame();
    EXPECT_EQ(place(root, 0), nullptr) << "it ends once its model has finished";
}

TEST_F(BattleSprites, AFrameWithASpriteSetAndAnEffectModel) {
    // The sprite's image: a 16-bit TIM of 80 x 8 at (896, 256), its frame k at u = 8k.
    serve({track(0x03D, 5, 3, SHOWN, {2, 180, 60, ONE, ONE, 5, 180, 60, ONE, ONE, 8, 180, 60, ONE, ONE}),
           track(0x00D, 3, 3, {7, 0, 220, 20, ONE, ONE, 0, 0, 0}, {7, 220, 20, 8, 224, 24, 9, 228, 28})});
    struct {
        std::vector<shown> sprites;
        std::vector<uint32_t> pages; // of the cube's textured polygons
    } seen;
    auto picture = [&]() {
        std::memset(gpu_vram, 0, sizeof gpu_vram);
        // Each frame of the bank reads its own colour from a 4-bit image of 16 colours.
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 20; x++) {
                uint16_t p = (uint16_t)(x / 2 + 1);
                gpu_vram[(IMAGE_Y + y) * GPU_VRAM_WIDTH + IMAGE_X + x] = (uint16_t)(p | p << 4 | p << 8 | p << 12);
            }
        for (int32_t k = 0; k < 16; k++)
            gpu_vram[(IMAGE_Y + PALETTE_LINE) * GPU_VRAM_WIDTH + IMAGE_X + k] =
                (uint16_t)(k == 0 ? 0 : (k * 3 & 31) | (31 - k * 3) << 10 | 31 << 5);
        battle_file_serve(EFFECT_FILE, effect_cube(100, true));
        battle_effect_table[0] = {39, packed(EFFECT_FILE, 0), packed(EFFECT_FILE, 3)};
        battle_effect_table[1] = {BATTLE_EFFECT_END, 0, 0};
        // The model's lower right and the sprites beside it, inside the layer's clip.
        const int16_t at[3] = {0, 0, 1000};
        const int16_t model_at[3] = {70, 70, 1000};
        const int16_t turn[3] = {300, 500, 0};
        place(root, 0) = fightstg_80089BE4(1, at);
        place(root, 1) = fightstg_80089844(39, model_at, turn);
        frame(); // creates the sprites and the model, which uploads its texture
        frame();
        frame();
        GsLIGHTWSMATRIX = {{{0, 0, -4096}, {-2896, 0, 0}, {0, -2896, 0}}, 0, {0, 0, 0}};
        const gte_matrix colours = {{{4096, 2048, 1024}, {4096, 2048, 1024}, {4096, 2048, 1024}}, 0, {0, 0, 0}};
        SetColorMatrix(&colours);
        SetBackColor(16, 16, 16);
        scene->list_run(scene);
        seen.sprites = sprites();
        seen.pages.clear();
        for (const auto& d : drawn(scene)) {
            const std::vector<uint32_t>& p = d.second;
            uint32_t code = p[0] >> 24;
            if ((code & 0xE4) != 0x24) continue; // textured polygons only
            size_t page_word = code & 0x10 ? 5 : 4; // after a gouraud polygon's second colour
            if (p.size() > page_word) seen.pages.push_back(p[page_word] >> 16);
        }
        gpu_take_prim_hash(nullptr);
        uint32_t count = 0;
        scene->draw(scene);
        DrawSync(0);
        auto result = std::make_pair(gpu_take_prim_hash(&count), count);
        for (int32_t n : {0, 1}) {
            if (place(root, n)) heap_objects.task_kill(place(root, n));
            place(root, n) = nullptr;
        }
        return result;
    };
    auto first = picture();
    const std::string path = make_scratch_dir() + "/battle_sprites.ppm";
    ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);
    auto second = picture();
    EXPECT_EQ(first, second) << "picture: " << path;
    EXPECT_GE(first.second, 5u) << "two sprites and the cube's faces: " << path;
    // Both tracks at their last frame: the anchor (0, 0, 1000) at (0, 0), depth 1000 / 4 / 16,
    // plus each record's offset; the second track is linked last, so it comes first.
    EXPECT_EQ(seen.sprites, (std::vector<shown>{{9, 228, 28, 15}, {8, 180, 60, 15}})) << path;
    // The cube's faces read its texture at (640, 256): page x 640 / 64 and the y-256 bit.
    ASSERT_FALSE(seen.pages.empty()) << path;
    for (uint32_t page : seen.pages) {
        EXPECT_EQ(page & 0xF, 10u) << std::hex << page;
        EXPECT_EQ(page & 0x10, 0x10u) << std::hex << page;
    }
}

}} // namespace
