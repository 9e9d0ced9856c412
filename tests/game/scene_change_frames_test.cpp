// A scene change frame by frame through the screen harness: the country select asks for the
// title's second movie (map 0x0E02) when its backdrop has faded; the root task sees the request
// in the next frame while the stage still runs, ends in the one after, and the pass after that
// frees the scene, applies the map and loads and enters the title stage; what each frame leaves
// in the game state, the heap, the overlays and on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "runtime/core/overlay.h"
#include "src/cnty_sel/cnty_sel_80082E8C.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/stage.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "support/journey_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : int32_t { COUNTRY_MAP = 0x1600, MOVIE_MAP = 0x0E02, COUNTRY_LAYER = 0x100 };

// What the restart of the scene does, as the module slots it calls see it, in order.
std::vector<std::string> restart_steps;
void (*real_free_tag)(int32_t tag);
void (*real_load_stage)();

std::string hex(int32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%04X", (uint32_t)v);
    return text;
}

// Frees the tag, then names the map current then and the scene blocks and registered tasks left.
void free_tag_seen(int32_t tag) {
    real_free_tag(tag);
    int32_t blocks = 0, registered = 0;
    for (heap_block* b = heap_funcs.first; b->tag != HEAP_TAG_END; b = b->next) blocks += b->tag == HEAP_TAG_SCENE;
    for (task_object* t : heap_objects.places) registered += t != nullptr;
    restart_steps.push_back("tag " + std::to_string(tag) + " freed on map " + hex(gamestate_data.current_map) + ": " +
                            std::to_string(blocks) + " scene blocks, " + std::to_string(registered) +
                            " registered tasks left");
}

// Loads the stage, then names the maps and the tier-1 overlay resident.
void load_stage_seen() {
    real_load_stage();
    const overlay_desc* tier1 = overlay_current(1);
    restart_steps.push_back("stage of map " + hex(gamestate_data.current_map) + " (previous " +
                            hex(gamestate_data.previous_map) + ") loaded: " + (tier1 ? tier1->name : "none"));
}

// The two slots watched while the object lives.
struct restart_watch {
    restart_watch() {
        real_free_tag = heap_funcs.heap_free_tag;
        real_load_stage = overlay_module.overlay_load_stage;
        heap_funcs.heap_free_tag = free_tag_seen;
        overlay_module.overlay_load_stage = load_stage_seen;
        restart_steps.clear();
    }
    ~restart_watch() {
        heap_funcs.heap_free_tag = real_free_tag;
        overlay_module.overlay_load_stage = real_load_stage;
    }
};

// Whether every pixel of the picture is the colour.
bool all_of_colour(const ppm_picture& p, const std::vector<int>& rgb) {
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.at(x, y) != rgb) return false;
    return p.width > 0;
}

TEST(SceneChangeFrames, TheRequestTheRootsEndTheFreedSceneAndTheNewStagesEntryEachInItsFrame) {
    screen_picture_set pictures;
    pictures.frames = journey_country_sheet().frames;
    screen_harness h{COUNTRY_MAP};
    h.serve_pictures(CNTY_SEL_PICTURE_FILE, pictures);
    restart_watch watch;
    for (int32_t n = 0; n < 60 && restart_steps.size() < 2; n++) h.frame();
    ASSERT_EQ(restart_steps.size(), 2u) << "the country select started";
    h.frames(60);
    h.frame({PAD_START});
    ASSERT_TRUE(h.run_until_map(200)) << "the country select asked for a map";
    const std::string dir = make_scratch_dir();

    // Frame n: the stage's request; its menu, which asked, ends itself.
    restart_steps.clear();
    task_object* root = h.root();
    task_object* country = h.scene();
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(h.records.back().maps, (std::vector<screen_map_request>{{MOVIE_MAP, 0}}));
    EXPECT_EQ(root->state, 1);
    EXPECT_EQ(gamestate_data.pending_map, MOVIE_MAP);
    ASSERT_NE(screen_place(country, 0), nullptr);
    EXPECT_EQ(screen_place(country, 0)->state, TASK_STATE_END);

    // Frame n + 1: the root sees the request; the stage task still runs under it, and its ended
    // menu is destroyed. The screen shows the backdrop the stage drew in frame n.
    h.frame();
    ASSERT_EQ(h.root(), root);
    EXPECT_EQ(root->state, TASK_STATE_END);
    EXPECT_EQ(h.scene(), country);
    EXPECT_EQ(screen_place(country, 0), nullptr) << "the stage ran: its ended menu is gone";
    EXPECT_EQ(gamestate_data.current_map, COUNTRY_MAP);
    EXPECT_EQ(gamestate_data.pending_map, MOVIE_MAP);
    ASSERT_TRUE(h.write_picture(dir + "/frame_n1.ppm"));
    const ppm_picture n1 = read_ppm(dir + "/frame_n1.ppm");
    EXPECT_NE(n1.at(160, 120), (std::vector<int>{0, 0, 0})) << "the backdrop in the middle";

    // Frame n + 2: the root runs once more and is destroyed with the stage task; the frame is
    // still finished with the stage's layer, nothing of the scene freed, no map applied.
    h.frame();
    EXPECT_EQ(h.root(), nullptr);
    EXPECT_TRUE(restart_steps.empty());
    EXPECT_EQ(gamestate_data.current_map, COUNTRY_MAP);
    EXPECT_EQ(gamestate_data.pending_map, MOVIE_MAP);
    ASSERT_NE(overlay_current(1), nullptr);
    EXPECT_STREQ(overlay_current(1)->name, "CNTY_SEL");
    ASSERT_EQ(h.records.back().layers.size(), 1u);
    const screen_layer layer = h.records.back().layers[0];
    EXPECT_EQ(layer.key, COUNTRY_LAYER);
    // Frame n + 1 drew the layer's clear colour alone: the menu that drew the backdrop had gone.
    ASSERT_TRUE(h.write_picture(dir + "/frame_n2.ppm"));
    // The 8-bit colour as video memory keeps it (5 bits a channel) and a screenshot widens it.
    auto shown = [](int c) { return (c >> 3) << 3 | (c >> 3) >> 2; };
    const std::vector<int> clear = {shown(layer.r), shown(layer.g), shown(layer.b)};
    EXPECT_NE(clear, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(all_of_colour(read_ppm(dir + "/frame_n2.ppm"), clear)) << "see " << dir << "/frame_n2.ppm";

    // Frame n + 3: the scene is freed while the old map is current, the map applied, and the new
    // root loads the title stage and calls its entry, whose task runs this frame on the new map:
    // it starts the movie of sub-scene 2.
    h.frame();
    const std::vector<std::string> restart = {
        "tag 2 freed on map 0x1600: 0 scene blocks, 0 registered tasks left",
        "stage of map 0x0E02 (previous 0x1600) loaded: STQLTITL",
    };
    EXPECT_EQ(restart_steps, restart);
    EXPECT_EQ(gamestate_data.current_map, MOVIE_MAP);
    EXPECT_EQ(gamestate_data.previous_map, COUNTRY_MAP);
    EXPECT_EQ(gamestate_data.pending_map, 0);
    ASSERT_NE(h.root(), nullptr);
    EXPECT_EQ(h.root()->state, 1);
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->main_fn, stqltitl_scene);
    EXPECT_EQ(h.scene()->state, 1) << "the title's task ran in the frame of its entry";
    EXPECT_NE(screen_place(h.scene(), 1), nullptr) << "the movie in its place";
    EXPECT_TRUE(h.records.back().layers.empty()) << "the country select's layer was removed";
    ASSERT_TRUE(h.write_picture(dir + "/frame_n3.ppm"));
    const ppm_picture n3 = read_ppm(dir + "/frame_n3.ppm");
    EXPECT_TRUE(all_of_colour(n3, {0, 0, 0})) << "nothing of the country select shows: see " << dir << "/frame_n3.ppm";
}

}} // namespace
