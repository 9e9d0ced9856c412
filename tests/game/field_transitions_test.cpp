// The field's transitions: the area title card's bars, captions and closing box, the closing
// iris around the player, and the battle transition's cells, file requests and scene change,
// under each fast-transitions setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "port/game/patches.h"
#include "runtime/gpu/gpu_state.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_transitions.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "support/field_tables.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using packets = std::vector<std::vector<uint32_t>>;

enum : int32_t { NORMAL = 0, FAST = 1, INSTANT = 2, MAP = 0x205, NEXT_MAP = 0x230, PARAM = 7 };

// The comparison is defaulted so that whole lists of calls can be checked at once, which covers
// their number and order as well as their values.
struct pending_call {
    int32_t map, param;
    bool operator==(const pending_call&) const = default;
};
std::vector<pending_call> pending_calls;
void record_pending(int32_t map, int32_t param) { pending_calls.push_back({map, param}); }

std::vector<int32_t> busy_script; // the reader's answer per frame; the last one repeats
int32_t frame_number;
// Answers for the current frame and stays at the last answer once the script runs out: with {0, 1,
// 1, 0}, frame 5 reads entry 3 and is idle. An empty script means an idle reader.
int32_t scripted_busy() {
    if (busy_script.empty()) return 0;
    return busy_script[std::min<size_t>((size_t)frame_number, busy_script.size() - 1)];
}
std::vector<std::pair<int32_t, int32_t>> requests; // frame, file
// The frame number goes up after the transition has run, so a request made in the first frame is
// noted as frame 0.
void record_request(int32_t file) { requests.push_back({frame_number, file}); }

class FieldTransitions : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x8000);
        const vram_rect screen = {0, 0, 320, 240};
        // The layer keys are consecutive, so a key minus FIELD_LAYER_BACK is the index into
        // layers; layer() relies on the same order.
        for (int32_t key = FIELD_LAYER_BACK; key <= FIELD_LAYER_FRONT; key++)
            layers[key - FIELD_LAYER_BACK] = gfx_module.gfx_add_layer(&screen, 4, key);
        gfx_module.frame_ticks = 1;
        gfx_module.drawing_index = 0;
        patches.fast_transitions_speed = NORMAL;
        patches.port_field_wide = 0;
        gamestate_data.current_map = MAP;
        pending_calls.clear();
        requests.clear();
        busy_script.clear();
        frame_number = 0;
        // From here on map changes and file requests end in the recorders above and are not
        // carried out. They are put in place after field_power_on, and a test that calls it again
        // installs the recorder it needs again.
        gamestate_data.funcs.gamestate_set_pending_map = record_pending;
        cdload_reader.cdload_busy = scripted_busy;
        cdload_module.cdload_request = record_request;
        // The bars and captions are globals, so they are emptied for each test. A test then fills
        // in the few it needs or takes a whole set of tables.
        for (field_title_bar& b : field_title_bars) b = {};
        for (field_title_caption& c : field_title_captions) c = {};
    }
    void TearDown() override {
        patches.fast_transitions_speed = NORMAL;
        patches.port_field_wide = 0;
        field_power_on();
    }

    gfx_layer* layer(int32_t key) { return layers[key - FIELD_LAYER_BACK]; }
    packets linked(int32_t key, int32_t entry) {
        gfx_layer* l = layer(key);
        return linked_packets(l->ot_entry(l, entry), l->ot_current(l), (uint32_t)l->length);
    }
    void clear_layers() {
        for (gfx_layer* l : layers) l->clear_ot(l);
        // These tests do not end frames through the graphics module, so the packet pointer is put
        // back by hand. Otherwise packets would pile up in the one buffer over a long run.
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[0]);
    }
    // One frame of a task tree (null once it has ended).
    void run(task_object*& task) {
        // The pointer is taken by reference and replaced by what task_run returns, so the caller's
        // own pointer turns null when the card ends.
        clear_layers();
        task = heap_objects.task_run(task);
    }

    gfx_layer* layers[4] = {};
};

// Counts opaque flat quads, command 0x28, which is how the bars are drawn. A semi-transparent
// quad, 0x2A, is not counted.
int32_t quads_in(const packets& p) {
    int32_t n = 0;
    for (const auto& words : p) n += (words[0] >> 24) == 0x28;
    return n;
}

TEST_F(FieldTransitions, TheTitleBarsComeInTheirOrderAndAMapWithoutCaptionsHasNoWindows) {
    // The captions are made for the map after the current one, so this map has none and both
    // window places stay empty.
    field_tables_take(field_tables_synthetic(MAP + 1));
    task_object* card = field_transition_new(1);
    EXPECT_EQ(field_stage_info.transition_running, 1);
    // Frame 1 sets up; then bars 0 and 5, the seven others, bar 4, each two frames to rest
    // and one frame to be seen at rest; then the captions' frame.
    const int32_t bars_drawn[] = {0, 2, 2, 2, 9, 9, 9, 10, 10, 10, 10};
    // f counts from 0, so entry 0 is the set-up frame, which draws nothing. The totals build up as
    // 2, then 2 + 7 = 9, then 9 + 1 = 10, because bars that have come to rest go on being drawn.
    for (int32_t f = 0; f < 11; f++) {
        run(card);
        EXPECT_EQ(quads_in(linked(FIELD_LAYER_FRONT, 1)), bars_drawn[f]) << "frame " << f + 1;
        EXPECT_EQ(card->state, f < 10 ? 1 : FIELD_TITLE_SHOWN) << "frame " << f + 1;
    }
    EXPECT_EQ(field_place(card, 0), nullptr);
    EXPECT_EQ(field_place(card, 1), nullptr);
    // Waiting for its owner it keeps drawing the bars.
    run(card);
    EXPECT_EQ(quads_in(linked(FIELD_LAYER_FRONT, 1)), 10);
    EXPECT_EQ(card->state, FIELD_TITLE_SHOWN);
    task_destroy(card);
}

TEST_F(FieldTransitions, ABarAtTheRightEdgeReachesTheScreenMargin) {
    struct row {
        const char* name;
        int16_t x, w;
        int32_t margin;
        int16_t right;
    };
    const row rows[] = {
        {"no margin", 160, 160, 0, 320},
        {"a widescreen margin", 160, 160, 32, 352},
        {"a bar from the left edge keeps its width", 0, 320, 32, 320},
        {"a bar short of the right edge keeps its width", 100, 100, 32, 200},
    };
    for (const row& r : rows) {
        patches.port_field_wide = r.margin;
        for (field_title_bar& b : field_title_bars) b = {};
        // Bars 0 and 5 come in together as the first pair, so giving both the same shape yields
        // two equal quads on the second frame, while the other bars are still to come.
        field_title_bars[0] = {0, r.x, 10, r.w, 20, 0x302010, 0, 0, 0, 1, 0};
        field_title_bars[5] = field_title_bars[0];
        task_object* card = field_transition_new(1);
        run(card);
        run(card);
        packets p = linked(FIELD_LAYER_FRONT, 1);
        ASSERT_EQ(p.size(), 2u) << r.name;
        const std::vector<uint32_t> quad = {0x28302010,
                                            (uint32_t)(10 << 16 | r.x),
                                            (uint32_t)(10 << 16 | r.right),
                                            (uint32_t)(30 << 16 | r.x),
                                            (uint32_t)(30 << 16 | r.right)};
        EXPECT_EQ(p[0], quad) << r.name;
        task_destroy(card);
    }
}

TEST_F(FieldTransitions, TheCaptionsOpenAndInstantRevealsThemAtOnce) {
    struct row {
        const char* name;
        int32_t setting;
        int16_t speed;
        bool shown_at_once; // the card is shown within a few frames of its last bar's rest
    };
    const row rows[] = {
        {"normal prints slowly", NORMAL, 5, false},
        {"fast prints faster", FAST, 2, false},
        {"instant reveals the pages", INSTANT, 5, true},
    };
    std::vector<int32_t> shown_after;
    for (const row& r : rows) {
        // Each setting starts from a fresh power-on, so the font, the buffers, the layers and the
        // recorder have to be set up again before the card is made.
        field_power_on();
        tiny_font_install();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x8000);
        const vram_rect screen = {0, 0, 320, 240};
        for (int32_t key = FIELD_LAYER_BACK; key <= FIELD_LAYER_FRONT; key++)
            layers[key - FIELD_LAYER_BACK] = gfx_module.gfx_add_layer(&screen, 4, key);
        gamestate_data.funcs.gamestate_set_pending_map = record_pending;
        gamestate_data.current_map = MAP;
        patches.fast_transitions_speed = r.setting;
        // The two texts are at different positions in their tables, 1 and 3, and have different
        // neighbours, so a mixed-up index or file would show in the window's text.
        battle_file_serve(records_language + FIELD_TITLE_NAME_FILE, string_table({"N0", "NAMEONE", "N2"}));
        battle_file_serve(records_language + FIELD_TITLE_SUBTITLE_FILE, string_table({"S0", "S1", "S2", "SUBTHREE"}));
        field_tables_take(field_tables_synthetic(MAP));
        task_object* card = field_transition_new(1);
        run(card);
        const struct {
            int16_t x, y;
            const char* text;
        } windows[2] = {{128, 26, "NAMEONE"}, {40, 68, "SUBTHREE"}};
        for (int32_t n = 0; n < 2; n++) {
            // Place 0 holds the name's window and place 1 the subtitle's; both exist after the
            // card's first frame, before the bars have come in.
            auto* w = (message_window*)field_place(card, n);
            ASSERT_NE(w, nullptr) << r.name;
            EXPECT_EQ(w->layer_key, FIELD_LAYER_FRONT) << r.name;
            EXPECT_EQ(w->glyph_set, &message_glyph_sets[1]) << r.name;
            EXPECT_EQ(w->x, windows[n].x) << r.name;
            EXPECT_EQ(w->y, windows[n].y) << r.name;
            EXPECT_EQ(w->speed, r.speed) << r.name;
            const message_text& t = w->texts[0];
            ASSERT_NE(t.data, nullptr) << r.name;
            // The text is compared by its stored length, so the test does not depend on a
            // terminator behind it.
            EXPECT_EQ(std::string((const char*)t.data, (size_t)t.length), windows[n].text) << r.name;
        }
        // The bars are at rest after ten frames; the captions' texts take 7 and 8 characters, so
        // printed they take many frames more, revealed the windows end on their next draws.
        for (int32_t f = 1; f < 10; f++) run(card);
        int32_t frames = 0;
        for (; frames < 200 && card->state != FIELD_TITLE_SHOWN; frames++) run(card);
        EXPECT_EQ(card->state, FIELD_TITLE_SHOWN) << r.name;
        // Counted from the tenth frame, when the bars are at rest. Instant has the same speed of 5
        // as normal, so the short wait comes from the pages being revealed and not from faster
        // printing.
        EXPECT_EQ(frames <= 4, r.shown_at_once) << r.name << ": " << frames << " frames";
        shown_after.push_back(frames);
        task_destroy(card);
    }
    ASSERT_EQ(shown_after.size(), 3u);
    EXPECT_LT(shown_after[1], shown_after[0]) << "fast prints faster than normal";
}

TEST_F(FieldTransitions, TheClosingBoxShrinksTheBarsLayerAndEndsTheCard) {
    struct row {
        const char* name;
        int32_t setting;
        int32_t hold_frames; // the owner's word to the first closing frame
        std::vector<int16_t> heights;
    };
    // The height falls from 240 by 16 a frame in normal, 15 frames in all, and by 32 in fast. Fast
    // does not divide evenly: after 16 it would go to -16 and is held at 0. Instant goes straight
    // to 0.
    const row rows[] = {
        {"normal", NORMAL, 61, {224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0}},
        {"fast", FAST, 31, {208, 176, 144, 112, 80, 48, 16, 0}},
        {"instant", INSTANT, 2, {0}},
    };
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        // One bar from each group that comes in, 0 and 5, then 9, then 4, so the card goes through
        // its normal order with equal bars. The rest stay empty.
        field_title_bars[0] = {0, 0, 0, 320, 24, 0x10, 0, 0, 0, 1, 0};
        field_title_bars[5] = field_title_bars[0];
        field_title_bars[9] = field_title_bars[0];
        field_title_bars[4] = field_title_bars[0];
        task_object* card = field_transition_new(1);
        for (int32_t f = 0; f < 8 && card->state != FIELD_TITLE_SHOWN; f++) run(card);
        ASSERT_EQ(card->state, FIELD_TITLE_SHOWN) << r.name;
        // This is the owner's word to close. The clip must stay at the full 240 lines through the
        // hold before it starts to shrink.
        card->set_substate(card, 1);
        for (int32_t f = 0; f < r.hold_frames; f++) {
            run(card);
            ASSERT_EQ(layer(FIELD_LAYER_FRONT)->env.clip.h, 240) << r.name << " hold frame " << f;
        }
        for (size_t f = 0; f < r.heights.size(); f++) {
            run(card);
            const draw_env& env = layer(FIELD_LAYER_FRONT)->env;
            EXPECT_EQ(env.clip.h, r.heights[f]) << r.name << " frame " << f;
            EXPECT_EQ(env.clip.y, (240 - r.heights[f]) / 2) << r.name << " frame " << f;
            EXPECT_EQ(env.clip.w, 320) << r.name;
            EXPECT_EQ(env.ofs[0], 0) << r.name << ": the bars stay where they are";
            EXPECT_EQ(env.ofs[1], 0) << r.name << " frame " << f;
        }
        EXPECT_EQ(field_stage_info.transition_running, 1) << r.name;
        // The card outlives its closed box by one frame: with the height at 0 the flag is still
        // set, and the next run clears it and ends the task.
        run(card);
        EXPECT_EQ(field_stage_info.transition_running, 0) << r.name;
        EXPECT_EQ(card, nullptr) << r.name;
        field_stage_info.transition_running = 1;
        const vram_rect screen = {0, 0, 320, 240};
        // The closed card leaves the layer with a clip of height 0, so the full screen is put back
        // before the next setting is tried.
        layer(FIELD_LAYER_FRONT)->set_clip_size(layer(FIELD_LAYER_FRONT), screen.w, screen.h);
        layer(FIELD_LAYER_FRONT)->set_clip_pos(layer(FIELD_LAYER_FRONT), 0, 0);
    }
}

TEST_F(FieldTransitions, ATitleOfKindZeroIsShownAtOnceAndDrawsNothing) {
    // The map does have captions here, so the empty layer comes from the kind and not from missing
    // data.
    field_tables_take(field_tables_synthetic(MAP));
    task_object* card = field_transition_new(0);
    run(card);
    EXPECT_EQ(card->state, FIELD_TITLE_SHOWN);
    run(card);
    EXPECT_TRUE(linked(FIELD_LAYER_FRONT, 1).empty());
    task_destroy(card);
}

// The iris's clip rectangle of the map layer, frame by frame.
struct clip_seen {
    int16_t x, y, w, h;
    bool operator==(const clip_seen&) const = default;
};
// Lets a failed comparison print the rectangles as numbers.
std::ostream& operator<<(std::ostream& os, const clip_seen& c) {
    return os << "(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ")";
}

TEST_F(FieldTransitions, TheIrisClosesOnThePlayerThenTheCurtainClosesAndTheMapChangesOnce) {
    struct row {
        const char* name;
        int32_t setting;
        bool player;
        int32_t player_x, player_y, layer_x, layer_y; // pixels
        std::vector<clip_seen> first_frames;
        int32_t iris_frames, curtain_frames;
        int32_t margin_step; // of the curtain per frame
    };
    // Without a usable player the centre is (160, 120). Otherwise it is the player minus the
    // layer: 300 - 100 = 200 and 130 - 20 = 110. In the first frame the 310-wide opening starts at
    // 200 - 155 = 45 and is cut at the right edge to 275; its top, 110 - 116 = -6, becomes 0.
    const row rows[] = {
        {"no player closes on the centre", NORMAL, false, 0, 0, 0, 0,
         {{5, 4, 310, 233}, {10, 7, 300, 226}, {15, 11, 290, 219}}, 32, 21, 8},
        {"on the player relative to the map layer", NORMAL, true, 300, 130, 100, 20,
         {{45, 0, 275, 233}, {50, 0, 270, 226}, {55, 1, 265, 219}}, 32, 21, 8},
        {"a player at pixel x 0 counts as missing", NORMAL, true, 0, 50, 0, 0,
         {{5, 4, 310, 233}, {10, 7, 300, 226}, {15, 11, 290, 219}}, 32, 21, 8},
        {"fast", FAST, false, 0, 0, 0, 0, {{10, 7, 300, 226}, {20, 14, 280, 212}}, 16, 11, 16},
        {"instant", INSTANT, false, 0, 0, 0, 0, {{160, 120, 0, 0}}, 1, 1, 0},
    };
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        pending_calls.clear();
        field_main* main = field_main_running(4);
        task_object* task = &main->task;
        task->set_state(task, FIELD_MAIN_LEAVING);
        main->next_map = NEXT_MAP;
        main->scene_param = PARAM;
        field_actor* player = nullptr;
        if (r.player) {
            player = field_actor_put(task, FIELD_PLACE_PLAYER, 3, 0, r.player_x, r.player_y);
            player->facing = 5;
        }
        gfx_layer* map = layer(FIELD_LAYER_MAP);
        map->set_pos(map, r.layer_x << 8, r.layer_y << 8);
        gamestate_data.return_map = 0;
        // The first call just sets up and moves to substate 1, so it is not counted among the
        // iris's frames.
        field_exit_iris(main);
        ASSERT_EQ(task->substate, 1) << r.name;
        std::vector<clip_seen> seen;
        int32_t frames = 0;
        // The limit of 100 ends the loop if the substate never changes; the frame count then fails
        // the test instead of hanging it.
        while (task->substate == 1 && frames < 100) {
            clear_layers();
            field_exit_iris(main);
            frames++;
            seen.push_back({map->env.clip.x, map->env.clip.y, map->env.clip.w, map->env.clip.h});
            EXPECT_EQ(map->env.ofs[0], 0) << r.name << ": the map stays where it is inside the iris";
            EXPECT_EQ(map->env.ofs[1], 0) << r.name << " frame " << frames;
        }
        EXPECT_EQ(frames, r.iris_frames) << r.name;
        // Only the opening frames are listed in the table. Taking the smaller size keeps resize
        // from adding zero rectangles when fewer frames were seen.
        seen.resize(std::min(seen.size(), r.first_frames.size()));
        EXPECT_EQ(seen, r.first_frames) << r.name;
        gfx_layer* under = layer(FIELD_LAYER_UNDER);
        frames = 0;
        while (task->substate == 2 && frames < 100) {
            clear_layers();
            field_exit_iris(main);
            frames++;
            EXPECT_EQ(under->env.clip.y, 0) << r.name;
            EXPECT_EQ(under->env.clip.h, 240) << r.name;
            EXPECT_EQ(under->env.ofs[0], 0) << r.name << ": the curtain stays where it is";
            // In the last frame the substate has moved on, so the step is checked just before
            // that. At 8 pixels a side the curtain is shut after 160 / 8 = 20 frames, and the 21st
            // asks for the new map.
            if (task->substate == 2) {
                EXPECT_EQ(under->env.clip.x, r.margin_step * frames) << r.name;
                EXPECT_EQ(under->env.clip.w, 320 - 2 * r.margin_step * frames) << r.name;
                EXPECT_TRUE(pending_calls.empty()) << r.name;
            }
        }
        EXPECT_EQ(frames, r.curtain_frames) << r.name;
        EXPECT_EQ(under->env.clip.w, 0) << r.name;
        // Three more calls after the change show that the map is requested a single time.
        for (int32_t f = 0; f < 3; f++) field_exit_iris(main);
        EXPECT_EQ(pending_calls, (std::vector<pending_call>{{NEXT_MAP, PARAM}})) << r.name;
        EXPECT_EQ(gamestate_data.return_map, MAP) << r.name;
        if (r.player) {
            // The return position has 8 fraction bits. It is saved even for the player at pixel x
            // 0, who counts as missing for the iris's centre alone.
            EXPECT_EQ(gamestate_data.return_x, r.player_x * 256) << r.name;
            EXPECT_EQ(gamestate_data.return_y, r.player_y * 256) << r.name;
            EXPECT_EQ(gamestate_data.return_facing, 5) << r.name;
        }
        task_destroy(task);
        map->set_pos(map, 0, 0);
    }
}

// The cells' words at the battle transition's start: column c, row r at (64c, 40r).
int32_t cell_index(int32_t column, int32_t row) { return column * 6 + row; }

class BattleTransition : public FieldTransitions {
protected:
    void SetUp() override {
        FieldTransitions::SetUp();
        main = field_main_running(4);
        main->task.set_state(&main->task, FIELD_MAIN_LEAVING);
        main->next_map = NEXT_MAP;
        main->scene_param = PARAM;
    }
    void TearDown() override {
        // A test may have left main null, and the task must be destroyed before the base class
        // powers the field on again.
        if (main) task_destroy(&main->task);
        FieldTransitions::TearDown();
    }
    // One frame at 60 frames a second: drawing index 0 on frames 0, 2, 4, ...
    void frame() {
        clear_layers();
        // The frame number is raised after the transition has run, so the scripted reader and the
        // request recorder see the same number as the drawing index was made from.
        gfx_module.drawing_index = frame_number % 2;
        field_battle_transition(main, main->task.work);
        frame_number++;
    }
    field_main* main = nullptr;
};

TEST_F(BattleTransition, EachMoveTakesItsCellAlongTheSpiral) {
    // Move frames per move: 64-pixel moves take two, 40-pixel ones one, move 28 one.
    const int32_t move_frames[29] = {2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1,
                                     1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 1, 1, 1, 1};
    frame();
    ASSERT_EQ(main->task.substate, 1);
    // The counter names the move under way. For move 1 the first step is already done, so the
    // first pass counts it without running a frame. Each later pass runs two frames, of which the
    // second, with drawing index 0, moves the cell.
    int32_t move_frame = 1; // the first frame moved already
    for (int32_t m = 0; m < 29; m++) {
        int32_t taken = 0;
        while (main->task.counter == m && taken < 10) {
            if (move_frame > 1 || taken > 0) {
                frame(); // index 1: nothing moves
                frame();
            }
            taken++;
            move_frame = 2;
        }
        EXPECT_EQ(taken, move_frames[m]) << "move " << m + 1;
    }
    // The end record takes the last cell at once and changes the scene on its 16th frame.
    EXPECT_NE(field_battle_cells.cells[cell_index(2, 3)][0], FIELD_BATTLE_CELL_GONE);
    // There are 29 moves for 30 cells, and cell (2, 3) is the one left over. Each pass again runs
    // an idle frame and an acting one, so the scene changes in the second frame of the sixteenth
    // pass, which also draws nothing.
    for (int32_t e = 1; e <= 16; e++) {
        frame();
        frame();
        EXPECT_EQ(field_battle_cells.cells[cell_index(2, 3)][0], FIELD_BATTLE_CELL_GONE);
        EXPECT_EQ(pending_calls.size(), e == 16 ? 1u : 0u) << "end frame " << e;
        EXPECT_EQ(linked(FIELD_LAYER_MAP, 0).empty(), e == 16) << "end frame " << e;
    }
    EXPECT_EQ(pending_calls, (std::vector<pending_call>{{NEXT_MAP, PARAM}}));
    EXPECT_EQ(main->task.substate, 2);
    // The finished transition can go on being called: it draws nothing and does not ask for the
    // map again.
    for (int32_t f = 0; f < 4; f++) frame();
    EXPECT_EQ(pending_calls.size(), 1u);
    EXPECT_TRUE(linked(FIELD_LAYER_MAP, 0).empty());
}

TEST_F(BattleTransition, TheLastFrameOfTheEndRecordDrawsNothing) {
    // The moves take 42 acting frames and the end record 16, 58 in all; with the idle ones between
    // them that is 115 frames, well within the limit.
    while (main->task.substate < 2 && frame_number < 200) {
        frame();
        if (main->task.substate == 1) {
            EXPECT_FALSE(linked(FIELD_LAYER_MAP, 0).empty()) << frame_number;
        }
    }
    EXPECT_EQ(main->task.substate, 2);
    EXPECT_TRUE(linked(FIELD_LAYER_MAP, 0).empty());
}

TEST_F(BattleTransition, ItCopiesTheScreenEndsTheMapsTasksAndDrawsTheCellsUnderADarkening) {
    // Neighbouring pixels get different values, up to 2630, so a copy shifted by a pixel or a line
    // would be noticed at the sampled points below.
    for (int32_t y = 0; y < 240; y++)
        for (int32_t x = 0; x < 320; x++) gpu_vram[y * GPU_VRAM_WIDTH + x] = (uint16_t)(x * 3 + y * 7);
    field_actor* player = field_actor_put(&main->task, FIELD_PLACE_PLAYER, 3, 0, 120, 90);
    player->facing = 6;
    task_object* tiles = field_owner_new(0);
    field_place(&main->task, FIELD_PLACE_TILES) = tiles;
    frame();
    // The copy lies 640 units to the right of the screen. Steps of 17 and 13 sample it without
    // comparing each of the 76800 pixels.
    for (int32_t y = 0; y < 240; y += 17)
        for (int32_t x = 0; x < 320; x += 13)
            ASSERT_EQ(gpu_vram[y * GPU_VRAM_WIDTH + 640 + x], (uint16_t)(x * 3 + y * 7)) << x << ", " << y;
    EXPECT_EQ(tiles->state, TASK_STATE_END);
    EXPECT_EQ(player->task.state, TASK_STATE_END);
    EXPECT_EQ(gamestate_data.return_map, MAP);
    EXPECT_EQ(gamestate_data.return_x, 120 * 256);
    EXPECT_EQ(gamestate_data.return_y, 90 * 256);
    EXPECT_EQ(gamestate_data.return_facing, 6);
    packets p = linked(FIELD_LAYER_MAP, 0);
    // Drawn in the reverse of building: the cells from row 5, column 4 back to row 0, column 0,
    // then the mode word and the darkening quad over everything.
    ASSERT_EQ(p.size(), 32u);
    // In 0xE1000245 the 0x40 selects subtracting blending, so the quad after it, grey 0x10 from
    // (0, 0) to (320, 240), darkens what is there.
    EXPECT_EQ(p[30], (std::vector<uint32_t>{0xE1000245}));
    EXPECT_EQ(p[31], (std::vector<uint32_t>{0x2A101010, 0x00000000, 0x00000140, 0x00F00000, 0x00F00140}));
    // Cell (4, 0) has made its first 40-pixel step to x 216.
    struct cell_row {
        int32_t column, row, x, y;
    };
    const cell_row cells[] = {{4, 0, 216, 0}, {0, 0, 0, 0}, {2, 3, 128, 120}, {4, 5, 256, 200}, {1, 4, 64, 160}};
    for (const cell_row& c : cells) {
        // Cell (4, 5) has number 5 * 5 + 4 = 29 and is packet 0; cell (0, 0) is packet 29. The
        // texture coordinates stay at the cell's home: page 0x10A is 15-bit colour at x 640, each
        // column is one page further, and v is 40 times the row.
        const std::vector<uint32_t>& q = p[29 - (c.row * 5 + c.column)];
        const uint32_t v = (uint32_t)(40 * c.row);
        const std::vector<uint32_t> expected = {
            0x2E808080,
            (uint32_t)(c.y << 16 | c.x),
            v << 8,
            (uint32_t)(c.y << 16 | (c.x + 64)),
            (uint32_t)(0x10A + c.column) << 16 | v << 8 | 64,
            (uint32_t)((c.y + 40) << 16 | c.x),
            (v + 40) << 8,
            (uint32_t)((c.y + 40) << 16 | (c.x + 64)),
            (v + 40) << 8 | 64,
        };
        EXPECT_EQ(q, expected) << "cell " << c.column << ", " << c.row;
    }
    // The next frame (drawing index 1) moves nothing; the one after takes cell (4, 0) away.
    frame();
    EXPECT_EQ(linked(FIELD_LAYER_MAP, 0).size(), 32u);
    frame();
    EXPECT_EQ(linked(FIELD_LAYER_MAP, 0).size(), 31u);
    EXPECT_EQ(field_battle_cells.cells[cell_index(4, 0)][0], FIELD_BATTLE_CELL_GONE);
}

TEST_F(BattleTransition, TheBattleFilesWaitForTheReaderToBeSeenIdleTwice) {
    struct row {
        const char* name;
        std::vector<int32_t> busy;
        int32_t request_frame;
    };
    // The two idle answers need not follow each other: {0, 1, 1, 0} is idle in frames 0 and 3 and
    // asks in frame 3. An idle reader is seen in frames 0 and 1 and asked in frame 1. A reader
    // that stays busy gets no request in the twelve frames.
    const row rows[] = {
        {"an idle reader", {0}, 1},
        {"busy at first", {1, 1, 1, 0}, 4},
        {"idle, busy, idle", {0, 1, 1, 0}, 3},
        {"busy through the cells", {1}, -1},
    };
    for (const row& r : rows) {
        if (main) task_destroy(&main->task);
        // Run again by hand for each row, after the previous task is gone. It clears the script
        // and the requests, so the row's script must be set after it.
        SetUp();
        busy_script = r.busy;
        for (int32_t f = 0; f < 12; f++) frame();
        std::vector<std::pair<int32_t, int32_t>> expected;
        if (r.request_frame >= 0) {
            // The five files are asked for in this order and in one frame.
            for (int32_t file : {459, 460, 463, 520, 359}) expected.push_back({r.request_frame, file});
        }
        EXPECT_EQ(requests, expected) << r.name;
        // A busy reader does not hold the cells: six move frames passed moves 1 to 3.
        EXPECT_EQ(main->task.counter, 3) << r.name;
    }
}

}} // namespace
