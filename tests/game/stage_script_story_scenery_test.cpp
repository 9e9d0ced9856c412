// The routines of the story maps 0x26B to 0x26D and 0x2D3 to 0x2DB: the traps and their effect,
// the darkness and its switches (and the field's actor move that lights the map), the
// three-piece prop, the lights, the icon, the slide and the lever, the countdown that runs
// across two maps, the switch and the two-piece animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_80097C00.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_countdown.h"
#include "src/wstag/wstag_darkness.h"
#include "src/wstag/wstag_icon.h"
#include "src/wstag/wstag_piece_objects.h"
#include "src/wstag/wstag_piece_props.h"
#include "src/wstag/wstag_sprite_task.h"
#include "src/wstag/wstag_trap.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// BANK_IMAGES has to exceed the highest image a test looks for, which is 80 for the opened switch.
// FRAME_LIMIT ends the loops that wait for a task to finish, so a task that never ends fails the
// test instead of hanging it.
enum : int32_t { BANK_IMAGES = 96, FRAME_LIMIT = 400 };

// Sprite n of the test bank is one part of 4 x (n + 1) pixels, so a rectangle's height names it.
std::vector<uint8_t> numbered_bank() { return stage_script_numbered_bank(BANK_IMAGES, 4); }

// A list entry is an image and its units, and FRAME_LIST_END closes the list. This one shows
// nothing for 3 units and then image 1 for 2. The fixture hands it to each overlay it loads.
const frame_list_entry flame[] = {{WSTAG_SPRITE_NO_IMAGE, 3}, {1, 2}, {FRAME_LIST_END, 999}};

// Only the type and the position vary between test pieces. Tasks look their pieces up by type, so
// the order in which a test lists them decides which is the first or the last of a type.
map_piece piece(uint8_t type, int16_t x = 0, int16_t y = 0) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 0, x, y, 0, 0}; }

struct drawn {
    int32_t image, x, y;
    bool operator==(const drawn&) const = default;
};

// Lets gtest print the image and position when a comparison of drawn lists fails.
std::ostream& operator<<(std::ostream& out, const drawn& d) {
    return out << "{" << d.image << ", " << d.x << ", " << d.y << "}";
}

// Holds one loaded overlay, the map layer and the sounds played. A test loads an overlay, enters
// the map or makes a task, steps it with run, and then reads nodes, packets or sprites for the
// frame just run. Those describe the last frame only, because run clears the ordering table and
// the node list each time.
class StoryScenery : public ::testing::Test, protected stage_scenery_map {
protected:
    void SetUp() override {
        field_power_on();
        layer = stage_script_map_layer();
        sound_recorder_install();
        gamestate_data.game_mode = 0;
        gamestate_data.new_map = 0;
        gamestate_data.darkness = 0;
    }
    void TearDown() override { field_power_on(); }
    // Lets one test go through several cases from the same start. It undoes whatever was set
    // before it, so a case has to load its overlay and set its flags after this call, and task
    // pointers from the previous case must no longer be used.
    void fresh() {
        TearDown();
        SetUp();
    }

    // Loads the overlay with the sprite records, the flame and the bank as its sprites.
    const wstag_desc* load(const char* name, const std::vector<wstag_sprite_record>& records = {}) {
        return stage_scenery_map::load(name, records, flame, {numbered_bank(), numbered_bank()});
    }

    // One frame of ticks units: the task and its children run, then the layer's call list.
    task_object* run(task_object* task, int32_t ticks = 1) {
        // The tick count is set before the task runs, since the timers and frame lists advance by
        // it. A test passes 4 to make one frame spend four units.
        gfx_module.frame_ticks = ticks;
        // Emptied before the task runs, so what is linked afterwards belongs to this frame alone.
        layer->clear_ot(layer);
        // The returned pointer replaces the caller's: it is null once the task has ended, which is
        // what the loops over run wait for.
        task = heap_objects.task_run(task);
        nodes.clear();
        // The nodes are copied before the list is run, so a test can check what was queued, with
        // its sort key and argument, apart from what was then drawn.
        for (gfx_call_node* n = layer->nodes[0].next; n; n = n->next) nodes.push_back({n->key, n->argument});
        layer->list_run(layer);
        return task;
    }

    std::vector<std::vector<uint32_t>> packets(int32_t entry) const {
        return linked_packets(layer->ot_entry(layer, entry), layer->ot_current(layer), (uint32_t)layer->length);
    }

    // The sprites drawn at the entry this frame, in drawing order.
    std::vector<drawn> sprites(int32_t entry) const {
        std::vector<drawn> out;
        // Keeps the four-word packets whose command, without its two low option bits, is 0x64, a
        // textured rectangle of free size. The last word holds the height above the width, and
        // image n is n + 1 high, so a height of 51 gives image 50. The position halves are cast to
        // 16 bits with sign, so places left of or above the origin stay negative.
        for (const auto& w : packets(entry))
            if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
                out.push_back({(int32_t)(w[3] >> 16) - 1, (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16)});
        return out;
    }

    struct node_seen {
        int32_t key, argument;
        bool operator==(const node_seen&) const = default;
    };
    gfx_layer* layer = nullptr;
    std::vector<node_seen> nodes;
};

}} // namespace

namespace { namespace QLM_UNIT {

// ---- Traps ----

struct trap_case {
    const char* shows;
    std::vector<int32_t> partners; // actor ids on the map
    std::vector<int32_t> hit_frames; // frames at which sound 0x800446C9 plays
    int32_t last_frame;              // the frame in which the trap task is gone
};

// The first slot can be hit in frame 32. A hit holds the next slot back 31 frames and an empty
// slot only one, so partners 2 and 8 are hit at 32 and 32 + 31 + 1 = 64, and partner 8 alone at
// 34. The task is gone 33 frames after the last hit: 94 + 33 = 127.
TEST_F(StoryScenery, TheTrapHitsThePlayerThenEachPartnerThirtyTicksApart) {
    const trap_case cases[] = {
        {"all three partners", {2, 4, 8}, {32, 63, 94}, 127},
        {"slot 1 empty: skipped after slot 0's pause", {2, 8}, {32, 64}, 97},
        {"only slot 2", {8}, {34}, 67},
        {"no party actors: ends a few frames after the player's 30 ticks", {}, {}, 37},
    };
    for (const trap_case& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load("WSTAG740"), nullptr);
        for (int32_t slot = 0; slot < 3; slot++) {
            // Each party slot gets its own creature, 3 to 5, so a hit on the wrong slot shows. All
            // start with 70 in stats[2], and a hit is expected to leave 1 there.
            gamestate_data.party[slot] = 3 + slot;
            gamestate_creature(3 + slot)->stats[3] = 90;
            gamestate_creature(3 + slot)->stats[2] = 70;
        }
        task_object* owner = field_owner_new(4);
        field_actor* player = field_actor_put(owner, 0, 12, ACTOR_ID_PLAYER, 160, 120);
        std::vector<field_actor*> partners;
        for (size_t n = 0; n < c.partners.size(); n++)
            partners.push_back(field_actor_put(owner, (int32_t)n + 1, 20 + (int32_t)n, c.partners[n], 100 + 40 * (int32_t)n, 150));
        task_object* trap = wstag740_trap_new(nullptr);
        std::vector<int32_t> hits;
        int32_t frame = 0;
        // The counter goes up before the run, so when the loop ends it names the frame in which
        // the task was gone, the meaning last_frame has.
        while (trap && frame < FRAME_LIMIT) {
            frame++;
            // Cleared each frame so that a sound can be put down to the frame that played it.
            recorded_sounds().clear();
            trap = run(trap);
            for (uint32_t s : recorded_sounds()) {
                if (s == WSTAG_TRAP_HIT_SOUND) hits.push_back(frame);
                if (s == WSTAG_TRAP_START_SOUND) {
                    EXPECT_EQ(frame, 1) << "the player's sound starts the trap";
                }
            }
        }
        EXPECT_EQ(hits, c.hit_frames);
        EXPECT_EQ(frame, c.last_frame);
        // The trap has to let the actors go when it ends, and the end states differ: the player is
        // left standing, the partners stopped.
        EXPECT_EQ(player->task.substate, ACTOR_STAND);
        for (size_t n = 0; n < c.partners.size(); n++) EXPECT_EQ(partners[n]->task.substate, ACTOR_STOP);
        for (int32_t slot = 0; slot < 3; slot++) {
            // A party creature counts as hit only if its slot's actor is on the map. With no actor
            // for the slot, the creature keeps its 70 although it is in the party.
            const bool hit = std::find(c.partners.begin(), c.partners.end(), wstag740_slot_actors[slot]) != c.partners.end();
            EXPECT_EQ(gamestate_creature(3 + slot)->stats[2], hit ? 1 : 70) << "party slot " << slot;
        }
    }
}

TEST_F(StoryScenery, EachHitPlaysTheEffectAtTheCreature) {
    ASSERT_NE(load("WSTAG740"), nullptr);
    task_object* owner = field_owner_new(4);
    // Actor 4 is alone on the map, so slot 0 is passed over in one frame and slot 1 is hit in
    // frame 33. After 63 frames the trap is still in its pause and the effect still plays. Effects
    // go into the place with the slot's number, which is why place 0 is empty.
    field_actor_put(owner, 0, 20, ACTOR_ID_PARTNER_2, 210, 96);
    task_object* trap = wstag740_trap_new(nullptr);
    for (int32_t frame = 0; frame < 63; frame++) trap = run(trap);
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(field_place(trap, 0), nullptr);
    auto* effect = (wstag740_effect*)field_place(trap, 1);
    ASSERT_NE(effect, nullptr) << "party slot 1's creature is actor 4";
    EXPECT_EQ(effect->x, 210);
    EXPECT_EQ(effect->y, 96);
}

// Steps the effect by itself and notes which image each of its two lists shows per frame. The
// lists overlap in time and end together, so both the images and the order of drawing are checked
// for the whole run.
TEST_F(StoryScenery, TheEffectPlaysItsTwoListsAboveAndBelowTheCreature) {
    ASSERT_NE(load("WSTAG740"), nullptr);
    task_object* effect = &wstag740_effect_new(150, 300)->task;
    std::vector<int32_t> first, second;
    std::vector<drawn> drawn_first;
    int32_t frames = 0;
    while (effect && frames < FRAME_LIMIT) {
        effect = run(effect);
        frames++;
        // The effect may end within this run, and its sprites must not be read after that.
        if (!effect) break;
        auto* e = (wstag740_effect*)effect;
        first.push_back(e->sprites[0].id);
        second.push_back(e->sprites[1].id);
        // A list queues a node only while it shows an image. The argument is the list's number and
        // the key is the creature's y less 240 for list 0 and plus 20 for list 1, so with y 300
        // the keys are 60 and 320.
        std::vector<node_seen> expected;
        if (e->sprites[0].id) expected.push_back({300 - 240, 0});
        if (e->sprites[1].id) expected.push_back({300 + 20, 1});
        // Both sides are sorted by key, so the comparison does not depend on the order in which
        // the nodes were linked.
        std::sort(expected.begin(), expected.end(), [](const node_seen& a, const node_seen& b) { return a.key < b.key; });
        std::vector<node_seen> seen = nodes;
        std::sort(seen.begin(), seen.end(), [](const node_seen& a, const node_seen& b) { return a.key < b.key; });
        EXPECT_EQ(seen, expected) << "frame " << frames;
        if (frames == 2) drawn_first = sprites(4);
    }
    // State 0's frame draws nothing; a list's first entry has spent one unit in the first step.
    std::vector<int32_t> want_first = {0, 50, 50, 50}, want_second = {0, 0, 0, 0};
    // List 0 shows images 51 to 55 for four frames each and so covers 1 + 3 + 20 = 24 frames. List
    // 1 waits 4 frames and then shows 56 to 67 for four each, 52 in all. The shorter list is
    // filled with zeros, and both get one last frame in which nothing shows.
    for (int32_t f = 51; f <= 55; f++) want_first.insert(want_first.end(), 4, f);
    for (int32_t f = 56; f <= 67; f++) want_second.insert(want_second.end(), 4, f);
    want_first.resize(want_second.size() + 1, 0);
    want_second.push_back(0);
    EXPECT_EQ(first, want_first);
    EXPECT_EQ(second, want_second);
    EXPECT_EQ(drawn_first, (std::vector<drawn>{{50, 150, 300}})) << "list 0 only while list 1 shows nothing";
}

// Follows a trap from its event to its flag. The flag is the overlay's first trap flag plus the
// trap's number: trap 3 of WSTAG741 gives 0x40BA + 3 = 0x40BD. The last trap of each map is
// included to check the end of the range.
TEST_F(StoryScenery, EachTrapEventRunsItsTaskAndSetsItsOwnFlag) {
    struct {
        const char* overlay;
        int32_t trap;
        int32_t flag;
    } cases[] = {{"WSTAG740", 0, 0x40AA}, {"WSTAG740", 15, 0x40B9}, {"WSTAG741", 3, 0x40BD}, {"WSTAG741", 15, 0x40C9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " trap " + std::to_string(c.trap));
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        gamestate_data.game_mode = 0;
        // The event is looked up in the current stage's list, so the stage is entered before
        // field_event_new is called with an id.
        stage_entry(field_owner_new(1));
        field_main_running(0);
        task_object* event = &field_event_new(WSTAG_TRAP_EVENT_FIRST + c.trap)->task;
        int32_t frames = 0;
        while (event && frames < FRAME_LIMIT) {
            event = run(event);
            frames++;
            // Frame 10 lies well inside the player's pause, so a flag already set here would have
            // been set at the start instead of by the completion.
            if (frames == 10) {
                EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.flag, 1), 0) << "not before the trap ends";
            }
        }
        EXPECT_LT(frames, FRAME_LIMIT);
        EXPECT_GT(frames, 30) << "the player's pause";
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.flag, 1), 1);
        // For trap 15 of WSTAG740 the next flag is 0x40BA, which belongs to the first trap of
        // WSTAG741, so a step too far would spring a trap on the other map.
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.flag + 1, 1), 0) << "the next trap's flag stays";
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// ---- Darkness ----

TEST_F(StoryScenery, AFreshEntryStartsLitAndAnotherKeepsTheDarkness) {
    // The third number is the darkness expected after the init. WSTAG745 and WSTAG746 clear it on
    // a new visit and otherwise leave it, while WSTAG740 leaves even a 1 on a new visit, so the
    // clearing belongs to the two dark maps.
    struct {
        const char* overlay;
        int32_t new_map, darkness, after;
    } cases[] = {
        {"WSTAG745", 1, 1, 0}, {"WSTAG745", 0, 1, 1}, {"WSTAG745", 0, 0, 0},
        {"WSTAG746", 1, 1, 0}, {"WSTAG746", 0, 1, 1}, {"WSTAG740", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " new map " + std::to_string(c.new_map) + " darkness " + std::to_string(c.darkness));
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        // Set after the load and just before the init, because fresh has put both words back to 0.
        gamestate_data.new_map = c.new_map;
        gamestate_data.darkness = c.darkness;
        stage_init();
        EXPECT_EQ(gamestate_data.darkness, c.after);
    }
}

// The words of the dark map's packets at entry 6, in drawing order.
const std::vector<std::vector<uint32_t>> dark_packets = {
    {0xE1000245},
    {0x2AFFFFFF, 0x00000000, 0x00000140, 0x01000000, 0x01000140},
};

// The draw mode has to come before the rectangle, since the GPU applies a mode to what is drawn
// after it. The corner words hold y above x, so the rectangle reaches from 0, 0 to 320, 256 and
// covers the screen.
TEST_F(StoryScenery, WhileDarkTheMapLayerHoldsTheDrawModeThenTheWhiteRectangle) {
    struct {
        const char* overlay;
        int32_t cls;
    } cases[] = {{"WSTAG745", WSTAG745_DARKNESS_CLASS}, {"WSTAG746", WSTAG746_DARKNESS_CLASS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        // Set before the stage is entered, so the darkness task finds it on its first frame and
        // starts dark instead of lit.
        gamestate_data.darkness = 1;
        task_object* stage = enter(0);
        task_object* dark = field_place(stage, 20);
        ASSERT_NE(dark, nullptr);
        EXPECT_EQ(dark->cls, c.cls);
        // The task must be registered under its map's class, because the switch events find it by
        // class and not through the stage's places.
        EXPECT_EQ(heap_objects.heap_objects_find(c.cls, -1, -1), dark);
        // Measures the packet memory one dark frame takes: the mode packet is a tag and one word,
        // the rectangle a tag and five words, so 8 + 24 = 32 bytes.
        uint8_t* before = gfx_module.gfx_packet_ptr();
        run(dark);
        EXPECT_EQ(dark->state, WSTAG_DARKNESS_DARK);
        EXPECT_EQ(packets(6), dark_packets);
        EXPECT_EQ(gfx_module.gfx_packet_ptr() - before, 32);
        EXPECT_EQ(gamestate_data.darkness, 1);
    }
}

// On screen: a map drawn under the darkness turns black where the white rectangle is taken away
// from it, and a lit map keeps its colours (WSTAG745.ppm and WSTAG745_lit.ppm).
TEST_F(StoryScenery, WhileDarkTheDrawnScreenIsBlackAndLitItKeepsItsColours) {
    // Draws a real frame twice, once dark and once lit, over the same plain colour, and reads the
    // picture back from video memory. The pictures go into a scratch directory and their paths to
    // stderr, so they can be looked at after a failure.
    const std::string dir = make_scratch_dir();
    for (int32_t darkness : {1, 0}) {
        SCOPED_TRACE(darkness ? "dark" : "lit");
        fresh();
        ASSERT_NE(load("WSTAG745"), nullptr);
        gamestate_data.darkness = darkness;
        task_object* stage = enter(0);
        task_object* dark = field_place(stage, 20);
        ASSERT_NE(dark, nullptr);
        // Packet writing starts at the head of the buffer being drawn, so the darkness packets lie
        // where this frame's drawing expects them.
        gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
        run(dark);
        // The two screens lie one above the other in video memory, the second from row 256. The
        // drawing index picks one, and the clear, the picture and the pixel reads must use the
        // same.
        const int16_t top = gfx_module.drawing_index ? 256 : 0;
        const vram_rect screen = {0, top, 320, 240};
        ClearImage(&screen, 200, 160, 80); // the map beneath
        layer->draw(layer);
        // Waits until the drawing is finished, so the pixels read below are the final ones.
        DrawSync(0);
        const std::string path = dir + (darkness ? "/WSTAG745.ppm" : "/WSTAG745_lit.ppm");
        EXPECT_TRUE(gpu_vram_picture_write(0, top, 320, 240, path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        for (auto [x, y] : {std::pair{0, 0}, {160, 120}, {319, 239}}) {
            // Bit 15 is not part of the colour and is masked off. Colours keep five bits each, so
            // the cleared 200, 160, 80 reads back as 25, 20 and 10 when the map is lit. Two
            // opposite corners and the middle are sampled to show that the whole screen is
            // covered.
            const uint16_t pixel = gpu_vram[(top + y) * GPU_VRAM_WIDTH + x] & 0x7FFF;
            if (darkness)
                EXPECT_EQ(pixel, 0) << "(" << x << ", " << y << ") is black";
            else
                EXPECT_EQ(pixel, (uint16_t)(25 | 20 << 5 | 10 << 10)) << "(" << x << ", " << y << ") keeps the map's colour";
        }
    }
}

// Calls each switch event's constructor on a lit and on a dark map and then steps the darkness
// task for seven frames. The event itself leaves no task behind, so whatever happens after the
// call is done by the darkness task.
TEST_F(StoryScenery, TheSwitchEventsLightDarkenOrFlashTheMap) {
    struct {
        const char* shows;
        int32_t event;
        bool dark_before;
        // The number of entries is what counts here: one for a sound played by the call itself,
        // none for silence. Later sounds belong to sound_frames.
        std::vector<int32_t> sounds_at_call;
        std::vector<bool> dark_frames;   // the rectangle drawn in frames 1, 2, ...
        std::vector<int32_t> sound_frames; // frames with a sound
    } cases[] = {
        {"8002 while dark: sound, five frames lit, dark with a second sound", 8002, true, {1},
         {false, false, false, false, false, true, true}, {5}},
        {"8002 while lit: no sound first, dark after five frames", 8002, false, {},
         {false, false, false, false, false, true, true}, {5}},
        {"8000 while lit: no sound", 8000, false, {}, {false, false, false, false, false, false, false}, {}},
        {"8000 while dark: sound, lit", 8000, true, {1}, {false, false, false, false, false, false, false}, {}},
        {"8001 while lit: sound, dark", 8001, false, {1}, {true, true, true, true, true, true, true}, {}},
        {"8001 while dark: no sound", 8001, true, {}, {true, true, true, true, true, true, true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load("WSTAG745"), nullptr);
        gamestate_data.darkness = c.dark_before ? 1 : 0;
        task_object* stage = enter(0);
        task_object* dark = field_place(stage, 20);
        // One frame is run before the event so that the task has left its start state and stands
        // in the lit or dark state the case begins from.
        run(dark);
        ASSERT_EQ(dark->state, c.dark_before ? WSTAG_DARKNESS_DARK : WSTAG_DARKNESS_LIT);
        const field_event_record* e = field_stage_info.events;
        while (e->id != -1 && e->id != c.event) e++;
        ASSERT_EQ(e->id, c.event);
        recorded_sounds().clear();
        EXPECT_EQ(e->constructor(nullptr), nullptr) << "the event ends at once";
        EXPECT_EQ(recorded_sounds().size(), c.sounds_at_call.size());
        std::vector<bool> dark_frames;
        std::vector<int32_t> sound_frames;
        for (int32_t frame = 1; frame <= (int32_t)c.dark_frames.size(); frame++) {
            recorded_sounds().clear();
            run(dark);
            // The frame counts as dark only if the packets match exactly, so a missing or doubled
            // rectangle reads as lit. A flash is lit for five frames with its sound in the fifth,
            // and the rectangle returns in the sixth.
            dark_frames.push_back(packets(6) == dark_packets);
            // The saved word has to follow the picture frame by frame, even within a flash,
            // because a return to the map takes the darkness from it.
            EXPECT_EQ(gamestate_data.darkness, dark_frames.back() ? 1 : 0) << "frame " << frame;
            for (uint32_t s : recorded_sounds()) {
                EXPECT_EQ(s, WSTAG_DARKNESS_SOUND);
                sound_frames.push_back(frame);
            }
        }
        EXPECT_EQ(dark_frames, c.dark_frames);
        EXPECT_EQ(sound_frames, c.sound_frames);
    }
}

// The class is 24 or 25 on the two dark maps and 0 elsewhere. A task of another class is placed on
// purpose, and the dark event must leave it in its start state and play nothing.
TEST_F(StoryScenery, TheSwitchEventsFindTheDarknessClassOfTheCurrentMapOnly) {
    struct {
        const char* overlay;
        int32_t cls;
    } cases[] = {{"WSTAG745", 24}, {"WSTAG746", 25}, {"WSTAG740", 0}, {"WSTAG750", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        EXPECT_EQ(wstag745_darkness_class(), c.cls);
        // A darkness task of the other dark map's class is not this map's.
        task_object* other = wstag745_darkness_new(c.cls == 24 ? 25 : 24);
        EXPECT_EQ(wstag745_dark_event_new(nullptr), nullptr);
        EXPECT_EQ(other->state, TASK_STATE_START);
        EXPECT_TRUE(recorded_sounds().empty());
    }
}

TEST_F(StoryScenery, TheSwitchEventsOfAMapWithoutItsDarknessTaskDoNothing) {
    ASSERT_NE(load("WSTAG745"), nullptr);
    // Enters the stage without running its task, so the darkness task is never made and the
    // event's search finds nothing.
    stage_entry(field_owner_new(1));
    EXPECT_EQ(wstag745_flash_event_new(nullptr), nullptr);
    EXPECT_TRUE(recorded_sounds().empty());
}

// The field's actor move on the dark maps calls the overlay's routine at 0x800A6024.
TEST_F(StoryScenery, AnActorMoveOnTheDarkMapsLightsThem) {
    // The third case loads a dark map's overlay but names map 0x26B as the current one. The
    // darkness must stay, so the move goes by the map number and not just by the overlay that is
    // loaded.
    struct {
        const char* overlay;
        int32_t map;
        bool lit;
    } cases[] = {{"WSTAG745", 0x26C, true}, {"WSTAG746", 0x2D4, true}, {"WSTAG745", 0x26B, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " on map " + std::to_string(c.map));
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        // Both overlays must give the same routine at the hook's address, since the field calls
        // that address whichever of the two is loaded.
        EXPECT_EQ(overlay_resolve(2, FIELD_TRANSPORT_HOOK), (void (*)())wstag745_light_event_new);
        gamestate_data.darkness = 1;
        gamestate_data.current_map = c.map;
        task_object* stage = enter(0);
        task_object* dark = field_place(stage, 20);
        run(dark);
        ASSERT_EQ(dark->state, WSTAG_DARKNESS_DARK);
        recorded_sounds().clear();
        task_object* owner = field_owner_new(4);
        field_actor* actor = field_actor_put(owner, 0, 12, 0, 400, 300);
        const uint16_t record[7] = {0, 700, 500, 0, 0, 0, 0};
        actor_record_move(actor, record);
        // The move changes the task's state and plays the sound at once. The saved darkness word
        // follows only when the task next runs, which is why it is checked after another frame.
        EXPECT_EQ(dark->state, c.lit ? WSTAG_DARKNESS_LIT : WSTAG_DARKNESS_DARK);
        EXPECT_EQ(recorded_sounds(), c.lit ? std::vector<uint32_t>{WSTAG_DARKNESS_SOUND} : std::vector<uint32_t>{});
        run(dark);
        EXPECT_EQ(gamestate_data.darkness, c.lit ? 0 : 1);
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// ---- The three-piece prop of map 0x26D ----

// The command that places and runs the prop, and the sound when its pieces are placed.
enum : int32_t { PROP_COMMAND = 821 };
enum : uint32_t { PROP_SOUND = 0x1000000 };

// Slot 0 hidden for 2 units, then images 72 and 73; slot 1 image 74 for 3; slot 2 hidden for 4,
// then image 75 for 1. The first step of each list spends one unit of its first entry.
const frame_list_entry prop_lists[3][4] = {
    {{WSTAG_PROP_HIDDEN_FRAME, 2}, {72, 2}, {73, 2}, {FRAME_LIST_END, 999}},
    {{74, 3}, {FRAME_LIST_END, 999}},
    {{WSTAG_PROP_HIDDEN_FRAME, 4}, {75, 1}, {FRAME_LIST_END, 999}},
};

// Adds the prop's setting to the scenery fixture: WSTAG750 with one sprite record, the three test
// lists and four map pieces.
class StoryProp : public StoryScenery {
protected:
    task_object* enter_750(int32_t game_mode) {
        const wstag_desc* d = load("WSTAG750", {{28, 0, 108, 324}});
        if (!d) return nullptr;
        // The lists are put in after the load, which provides the overlay's data, and before the
        // stage is entered, which makes the prop.
        for (int32_t n = 0; n < 3; n++) d->data->frame_lists[WSTAG_LIST_PROP_PIECES + n] = prop_lists[n];
        // The type-4 piece comes first so that the pieces of types 1 to 3 have their type as
        // index, which shown and the tests rely on. It also serves as a piece the prop must not
        // touch.
        pieces = put_pieces({piece(4), piece(1), piece(2), piece(3)});
        return enter(game_mode);
    }
    // Visible and image of the pieces of types 1 to 3.
    std::vector<std::pair<int32_t, int32_t>> shown() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t n = 1; n <= 3; n++) out.push_back({pieces[n].visible, pieces[n].frame});
        return out;
    }
    map_piece* pieces = nullptr;
};

TEST_F(StoryProp, OutsideMode32NoEventStartsButTheSpriteTaskAndThePropAreMade) {
    // Modes 31 and 33 lie on either side of 32, the mode whose rules start an event. The sprite
    // and the prop do not depend on the mode and must be there each time.
    for (int32_t mode : {0, 31, 33}) {
        SCOPED_TRACE(mode);
        fresh();
        task_object* stage = enter_750(mode);
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(field_place(stage, 0), nullptr);
        EXPECT_EQ(field_place(stage, 0)->cls, WSTAG_SPRITE_CLASS);
        ASSERT_NE(field_place(stage, 1), nullptr);
        EXPECT_EQ(field_place(stage, 1)->cls, WSTAG_OBJECT_PROP_750);
        EXPECT_EQ(field_place(stage, 2), nullptr);
    }
    fresh();
    // Set after fresh, which clears the flags, and before the stage is entered, whose first frame
    // picks the event.
    gamestate_flags.gamestate_flag_set(0x4066, 1);
    task_object* stage = enter_750(32);
    ASSERT_NE(field_place(stage, 2), nullptr);
    EXPECT_EQ(((field_event*)field_place(stage, 2))->id, 886);
}

TEST_F(StoryProp, Command821PlacesThePiecesAndPlaysTheListsOnce) {
    task_object* stage = enter_750(0);
    task_object* prop = field_place(stage, 1);
    run(prop);
    // Five idle frames show that the prop neither plays nor makes a sound on its own. A command
    // takes effect in the next run, so the recording starts with the first frame after it.
    for (int32_t n = 0; n < 5; n++) run(prop);
    EXPECT_TRUE(recorded_sounds().empty()) << "it waits for a command";
    wstag212_prop_command(prop, PROP_COMMAND, 0);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> frames;
    for (int32_t n = 0; n < 8; n++) {
        run(prop);
        frames.push_back(shown());
    }
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{PROP_SOUND});
    const int16_t ys[3] = {186, 139, 139};
    for (int32_t n = 0; n < 3; n++) {
        EXPECT_EQ(pieces[n + 1].x, 320);
        EXPECT_EQ(pieces[n + 1].y, ys[n]);
        EXPECT_EQ(pieces[n + 1].depth, 216) << "the prop's y + 30";
    }
    EXPECT_EQ(pieces[0].x, 0) << "the type-4 piece is not the prop's";
    using s = std::vector<std::pair<int32_t, int32_t>>;
    // Each inner list is one frame, with visible and image for the three pieces. Slot 0 is hidden
    // for 2 units less the one spent at once, so it shows image 72 in frame 2. Slot 2 has 4 less 1
    // hidden frames and shows 75 in frame 4. A hidden piece has image 0, and after frame 5 nothing
    // shows.
    const std::vector<s> expected = {
        {{0, 0}, {1, 74}, {0, 0}}, {{1, 72}, {1, 74}, {0, 0}}, {{1, 72}, {0, 0}, {0, 0}}, {{1, 73}, {0, 0}, {1, 75}},
        {{1, 73}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(prop->substate, 0) << "waiting again";
}

TEST_F(StoryProp, ASecondCommandPlacesThePiecesAgainWhileItsListsGoOn) {
    task_object* stage = enter_750(0);
    task_object* prop = field_place(stage, 1);
    run(prop);
    wstag212_prop_command(prop, PROP_COMMAND, 0);
    run(prop);
    run(prop);
    // Moved by hand so that being placed again can be seen: the y must return from 5 to 186. If
    // the lists started over as well, the next frame would show image 74 on the second piece
    // instead of image 72 on the first.
    pieces[1].y = 5;
    wstag212_prop_command(prop, PROP_COMMAND, 0);
    run(prop);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{PROP_SOUND, PROP_SOUND}));
    EXPECT_EQ(pieces[1].y, 186) << "placed again";
    EXPECT_EQ(shown(), (std::vector<std::pair<int32_t, int32_t>>{{1, 72}, {0, 0}, {0, 0}})) << "the third step of each list";
}

TEST_F(StoryProp, OtherCommandsAndANullTaskDoNothing) {
    task_object* stage = enter_750(0);
    task_object* prop = field_place(stage, 1);
    run(prop);
    // Command 820 is next to the prop's own 821 and must be ignored. The null task stands for a
    // sender that found no prop, and the call has to return without touching anything.
    wstag212_prop_command(prop, 820, 0);
    wstag212_prop_command(nullptr, PROP_COMMAND, 0);
    run(prop);
    EXPECT_EQ(prop->substate, 0);
    EXPECT_TRUE(recorded_sounds().empty());
}

}} // namespace

namespace { namespace QLM_UNIT {

// ---- Lights and icon of map 0x2D8, slide and lever of map 0x2D9 ----

// The rows a list of (row, units) runs gives frame by frame, one unit a frame.
std::vector<int32_t> rows_of(const std::vector<std::pair<int32_t, int32_t>>& runs) {
    // Spreads each pair into one value per frame: {5, 4}, {6, 4} gives four 5s and then four 6s.
    std::vector<int32_t> out;
    for (auto [row, units] : runs) out.insert(out.end(), (size_t)units, row);
    return out;
}

// The same, as a list steps it from its reset: the first step has spent one unit of its first entry.
std::vector<int32_t> stepped(const std::vector<std::pair<int32_t, int32_t>>& runs) {
    std::vector<int32_t> out = rows_of(runs);
    // Drops the first value, so {0, 8}, {1, 8} gives seven 0s and eight 1s. The runs must hold at
    // least one unit, as an empty vector has no first value to erase.
    out.erase(out.begin());
    return out;
}

// One run for each row from first to last, both included, so each(0, 5, 8) makes six runs and 48
// frames.
std::vector<std::pair<int32_t, int32_t>> each(int32_t first, int32_t last, int32_t units) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t r = first; r <= last; r++) out.push_back({r, units});
    return out;
}

// A template here because the tests join both runs and plain row values. The first vector is taken
// by value and returned with the second behind it.
template <class T> std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(StoryScenery, TheLightLightsUpThenCyclesItsRows) {
    ASSERT_NE(load("WSTAG785"), nullptr);
    // Two pieces of each type: the lights take the last.
    map_piece* p = put_pieces({piece(1), piece(2), piece(3), piece(4), piece(1), piece(2), piece(3), piece(4)});
    stage_entry(field_owner_new(1));
    // Set after stage_entry, so the light finds these test pieces when it binds on its first run.
    field_stage_info.map_sprites = (const uint8_t*)p;
    const wstag_desc* d = wstag_current();
    // The constructor is looked up by its name in the overlay's routines, the way a script reaches
    // it, so the lookup is tested along with the light.
    auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(d, "object 835 constructor");
    ASSERT_NE(constructor, nullptr);
    task_object* light = constructor(WSTAG_LIGHT_OBJECT);
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_LIGHT_OBJECT, -1, -1), light);
    run(light);
    std::vector<int32_t> type1, type3, type4;
    for (int32_t n = 0; n < 60; n++) {
        run(light);
        type1.push_back(p[4].palette_row);
        // A hidden piece is noted as -1, which keeps it apart from a piece that shows row 0.
        type3.push_back(p[6].visible ? p[6].palette_row : -1);
        type4.push_back(p[7].visible ? p[7].palette_row : -1);
    }
    std::vector<int32_t> want1 = stepped(joined(each(0, 5, 8), each(0, 5, 8)));
    want1.resize(60);
    EXPECT_EQ(type1, want1) << "rows 0 to 5 looping";
    // Eight rows of 4 units less the one spent at once make 31 frames, and 29 hidden ones fill up
    // the 60. Type 3 begins at index 32, after 31 lit frames of type 4 and one in which neither
    // shows.
    std::vector<int32_t> want4 = joined(stepped(each(0, 7, 4)), std::vector<int32_t>(29, -1));
    EXPECT_EQ(type4, want4) << "rows 0 to 7 once, then hidden";
    std::vector<int32_t> want3 = joined(std::vector<int32_t>(32, -1), stepped(each(0, 11, 4)));
    want3.resize(60);
    EXPECT_EQ(type3, want3) << "rows 0 to 11 from the frame after";
    // Pieces 0 to 3 are the first of their types and stay hidden because the light took the later
    // ones. Piece 5 is the last of type 2, which an unlit light does not show.
    for (int32_t n : {0, 1, 2, 3, 5}) EXPECT_EQ(p[n].visible, 0) << "piece " << n;
}

TEST_F(StoryScenery, ALitLightCyclesTypesTwoAndOne) {
    ASSERT_NE(load("WSTAG785"), nullptr);
    map_piece* p = put_pieces({piece(1), piece(2), piece(3), piece(4)});
    // Made with true, the light skips the lighting up: types 2 and 1 cycle together from the
    // start, while the pieces of types 3 and 4 stay hidden.
    task_object* light = wstag785_light_new(true);
    run(light);
    std::vector<int32_t> type1, type2;
    for (int32_t n = 0; n < 50; n++) {
        run(light);
        type1.push_back(p[0].palette_row);
        type2.push_back(p[1].visible ? p[1].palette_row : -1);
    }
    std::vector<int32_t> want = stepped(joined(each(0, 5, 8), each(0, 5, 8)));
    want.resize(50);
    EXPECT_EQ(type1, want);
    EXPECT_EQ(type2, want);
    EXPECT_EQ(p[2].visible, 0);
    EXPECT_EQ(p[3].visible, 0);
}

// In game mode 1 the stage task's lit light runs in its second place: as the field's pieces task
// draws the map each frame, the lights of types 2 and 1 show, cycling palette rows 0 to 5, and
// those of types 3 and 4 stay dark.
TEST_F(StoryScenery, InMode1TheLitLightShinesOnTheDrawnMap) {
    ASSERT_NE(load("WSTAG785"), nullptr);
    put_pieces({piece(1, 20, 40), piece(2, 60, 40), piece(3, 100, 40), piece(4, 140, 40)});
    task_object* stage = enter(1);
    task_object* light = heap_objects.heap_objects_find(WSTAG_LIGHT_OBJECT, -1, -1);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(field_place(stage, 1), light) << "the light runs in the place nothing else fills";
    ASSERT_NE(field_place(stage, 0), nullptr) << "event 3";
    task_object* drawer = field_map_pieces_new(field_stage_info.map_sprites, field_stage_info.sprites_entry);
    run(stage); // the light binds its pieces
    std::vector<int32_t> rows_1, rows_2;
    int32_t base = -1;
    for (int32_t n = 0; n < 50; n++) {
        // Packet writing goes back to the start of the buffer each frame, so fifty frames of
        // packets do not pile up in it.
        gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
        run(stage);
        // The drawer runs after the stage, because run clears the ordering table first and the
        // light must have set the rows before the pieces are drawn.
        heap_objects.task_run(drawer);
        std::vector<int32_t> xs;
        for (const stage_drawn_sprite& d : stage_script_drawn_sprites(layer, 0)) {
            xs.push_back(d.x);
            // The first palette position seen is taken as row 0, and the later rows are counted
            // from it, so the test does not depend on where the palettes lie. The x tells the
            // types apart: 20 is type 1 and 60 is type 2.
            if (base < 0) base = d.clut_y;
            (d.x == 20 ? rows_1 : rows_2).push_back(d.clut_y - base);
        }
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<int32_t>{20, 60})) << "frame " << n << ": the lights of types 1 and 2 only";
    }
    std::vector<int32_t> want = stepped(joined(each(0, 5, 8), each(0, 5, 8)));
    want.resize(50);
    EXPECT_EQ(rows_1, want) << "type 1: rows 0 to 5, 8 units each";
    EXPECT_EQ(rows_2, want) << "type 2: the same";
    task_destroy(drawer);
}

struct icon_case {
    const char* shows;
    int32_t command;
    int32_t image;
};

TEST_F(StoryScenery, TheIconOpensOverTheActorShowsItsKindAndCloses) {
    const icon_case cases[] = {{"808: kind 2", WSTAG_ICON_KIND_2, 0x3C}, {"809: kind 3", WSTAG_ICON_KIND_3, 0x3D}};
    for (const icon_case& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load("WSTAG785"), nullptr);
        stage_entry(field_owner_new(1));
        task_object* owner = field_owner_new(2);
        field_actor_put(owner, 0, 12, 1, 40, 40);
        // The second actor carries id 2, the id sent with the command. Its y of 210 less 24 gives
        // the 186 expected below, while the actor with id 1 would give another place.
        field_actor_put(owner, 1, 14, 2, 130, 210);
        task_object* icon = wstag785_icon_new(807);
        EXPECT_EQ(heap_objects.heap_objects_find(807, -1, -1), icon);
        wstag785_icon_command(icon, c.command, 2);
        std::vector<drawn> seen;
        // Sixteen frames hold one empty frame, three opening images of four frames each and three
        // frames of the kind's image: 1 + 12 + 3. A frame without a sprite is noted as image -1.
        for (int32_t n = 0; n < 16 && icon; n++) {
            icon = run(icon);
            std::vector<drawn> d = sprites(2);
            seen.push_back(d.empty() ? drawn{-1, 0, 0} : d[0]);
            EXPECT_LE(d.size(), 1u);
        }
        std::vector<drawn> want = {{-1, 0, 0}};
        for (int32_t image : {0x32, 0x33, 0x34}) want.insert(want.end(), 4, drawn{image, 130, 186});
        want.insert(want.end(), 3, drawn{c.image, 130, 186});
        EXPECT_EQ(seen, want) << "24 pixels over the actor with id 2";
        wstag785_icon_command(icon, WSTAG_ICON_CLOSE, 0);
        seen.clear();
        int32_t frames = 0;
        while (icon && frames < 20) {
            icon = run(icon);
            frames++;
            std::vector<drawn> d = sprites(2);
            if (!d.empty()) seen.push_back(d[0]);
        }
        want.clear();
        // Closing shows two images for four frames each. The task is gone in the frame after those
        // eight, which makes the nine counted.
        for (int32_t image : {0x36, 0x37}) want.insert(want.end(), 4, drawn{image, 130, 186});
        EXPECT_EQ(seen, want);
        EXPECT_EQ(icon, nullptr) << "it ends after its closing";
        EXPECT_EQ(frames, 9);
    }
}

TEST_F(StoryScenery, AnIconWithoutAnActorDrawsNothingAndIsLoggedOnce) {
    ASSERT_NE(load("WSTAG785"), nullptr);
    stage_entry(field_owner_new(1));
    task_object* owner = field_owner_new(1);
    field_actor_put(owner, 0, 14, 2, 130, 210);
    task_object* without = wstag785_icon_new(807);
    task_object* unknown = wstag785_icon_new(839);
    // Two ways to have no actor: the first icon never gets a command, and this one is sent to
    // actor 6 while the map holds only actor 2.
    wstag785_icon_command(unknown, WSTAG_ICON_KIND_2, 6);
    testing::internal::CaptureStderr();
    for (int32_t n = 0; n < 20; n++) {
        without = run(without);
        unknown = run(unknown);
        EXPECT_TRUE(sprites(2).empty()) << "frame " << n;
    }
    std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "has no actor to stand over";
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // Looks for a second line behind the first. Twenty frames of two icons must give a single
    // line, so the message may not repeat per frame or per icon.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once\n" << log;
}

// The slide has two parts. First the pieces of types 2, 3, 4 and 7 move down, with two sounds;
// then types 5, 6, 8 and 9 are shown in turn, each step waiting for a piece to reach the end of
// its palette rows.
TEST_F(StoryScenery, TheSlideMovesItsPiecesDownAndPlaysThemInTurn) {
    ASSERT_NE(load("WSTAG790"), nullptr);
    map_piece* p = put_pieces({piece(2, 0, 100), piece(3, 0, 110), piece(4, 0, 120), piece(5), piece(6), piece(7, 0, 130),
                               piece(8), piece(9), piece(2, 0, 50)});
    task_object* stage = enter(0);
    task_object* slide = field_place(stage, 2);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->cls, WSTAG_SLIDE_OBJECT);
    ASSERT_NE(field_place(stage, 1), nullptr);
    EXPECT_EQ(field_place(stage, 1)->cls, 808) << "the lever";
    run(slide);
    wstag790_slide_command(slide, 811, 0);
    run(slide);
    EXPECT_TRUE(recorded_sounds().empty()) << "only 812 starts it";
    wstag790_slide_command(slide, WSTAG_SLIDE_COMMAND, 0);
    // After 23 frames the move is over. Types 2 and 4 have gone down 4, from 100 to 104 and 120 to
    // 124, and types 3 and 7 have gone down 12, from 110 to 122 and 130 to 142.
    for (int32_t n = 0; n < 23; n++) run(slide);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{WSTAG_SLIDE_SOUND, WSTAG_SLIDE_SHOW_SOUND}));
    EXPECT_EQ(p[0].y, 104);
    EXPECT_EQ(p[2].y, 124);
    EXPECT_EQ(p[1].y, 122);
    EXPECT_EQ(p[5].y, 142);
    EXPECT_EQ(p[8].y, 50) << "the first piece of a type only";
    EXPECT_EQ(p[3].visible, 1) << "type 5 shown";
    for (int32_t n = 0; n < 5; n++) run(slide);
    EXPECT_EQ(p[4].visible, 0) << "type 6 waits for type 5's animation";
    // The test writes the row itself, as the pieces' own animation is not run here. Row 15 tells
    // the slide that type 5 has finished: types 5 and 7 are then hidden and types 6 and 8 shown.
    // The same row on type 8 brings type 9.
    p[3].palette_row = 15;
    run(slide);
    run(slide);
    EXPECT_EQ(p[3].visible, 0);
    EXPECT_EQ(p[5].visible, 0);
    EXPECT_EQ(p[4].visible, 1);
    EXPECT_EQ(p[6].visible, 1);
    EXPECT_EQ(p[7].visible, 0);
    p[6].palette_row = 15;
    run(slide);
    EXPECT_EQ(p[6].visible, 0);
    EXPECT_EQ(p[7].visible, 1) << "type 9 last";
    EXPECT_EQ(recorded_sounds().size(), 2u);
}

TEST_F(StoryScenery, TheLeverShowsFramesFiveToNineAndPlaysItsSound) {
    ASSERT_NE(load("WSTAG790"), nullptr);
    map_piece* p = put_pieces({piece(1), piece(1)});
    task_object* lever = wstag790_lever_new(808);
    run(lever);
    // 812 is the slide's command, and the lever of the same map must not answer it. The null call
    // must do nothing either.
    wstag790_lever_command(lever, 812, 0);
    wstag790_lever_command(nullptr, WSTAG_LEVER_COMMAND, 0);
    run(lever);
    EXPECT_EQ(p[0].frame, 0);
    wstag790_lever_command(lever, WSTAG_LEVER_COMMAND, 0);
    std::vector<int32_t> frames;
    std::vector<int32_t> sound_at;
    for (int32_t n = 1; n <= 24; n++) {
        recorded_sounds().clear();
        run(lever);
        frames.push_back(p[0].frame);
        if (!recorded_sounds().empty()) {
            EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{WSTAG_LEVER_SOUND});
            sound_at.push_back(n);
        }
    }
    // Frames 5 to 8 last four frames each, the first one in full, and 9 then stays for the rest.
    // The sound comes in frame 20, the fourth frame that shows 9, and is not repeated.
    std::vector<int32_t> want = rows_of({{5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 8}});
    EXPECT_EQ(frames, want);
    EXPECT_EQ(sound_at, std::vector<int32_t>{20});
    EXPECT_EQ(p[1].frame, 0) << "the first piece of type 1 only";
}

}} // namespace

namespace { namespace QLM_UNIT {

// ---- The countdown and the switch of maps 0x2DA and 0x2DB ----

class StoryCountdown : public StoryScenery {
protected:
    // Enters the map with the digits and flag 0x4043 as given; the countdown task.
    task_object* countdown_of(const char* overlay, std::vector<uint8_t> digits, bool counting = true) {
        // The records are the four sprites of map 0x2DB, and both countdown maps are loaded with
        // them. A failed load gives null, which the callers assert on.
        if (!load(overlay, {{28, 0, 1212, 627}, {28, 0, 924, 883}, {20, 0, 700, 211}, {20, 0, 1084, 803}})) return nullptr;
        // Copies four bytes, so the vector must hold exactly that: hundreds, tens, ones and the
        // tick byte. This comes before the stage is entered, so the countdown starts from these
        // values.
        memcpy(gamestate_data.countdown, digits.data(), 4);
        gamestate_flags.gamestate_flag_set(WSTAG_COUNTDOWN_FLAG, counting ? 1 : 0);
        put_pieces({piece(1), piece(2)});
        stage = enter(0);
        // An event started on the stage's first frame would hold the countdown still. The word is
        // cleared so that a test begins with it free to count.
        field_stage_info.event_running = 0;
        return field_place(stage, 0);
    }
    std::vector<uint8_t> digits() const { return {gamestate_data.countdown, gamestate_data.countdown + 4}; }
    task_object* stage = nullptr;
};

TEST_F(StoryCountdown, ZeroDigitsOnEntryStartTheMapsEventOnTheFirstFrame) {
    struct {
        const char* overlay;
        int32_t event;
    } cases[] = {{"WSTAG795", 1505}, {"WSTAG800", 1506}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        fresh();
        // The tick byte is still 60, so it is the three digits alone that decide that time is up.
        // The event starts before any tick is taken off, and the bytes are the same afterwards.
        task_object* countdown = countdown_of(c.overlay, {0, 0, 0, 60});
        ASSERT_NE(countdown, nullptr);
        run(countdown);
        ASSERT_NE(field_place(countdown, 0), nullptr);
        EXPECT_EQ(((field_event*)field_place(countdown, 0))->id, c.event);
        EXPECT_EQ(countdown->state, 2) << "the countdown is over";
        EXPECT_EQ(digits(), (std::vector<uint8_t>{0, 0, 0, 60}));
    }
}

TEST_F(StoryCountdown, NothingCountsOrIsDrawnWhileTheFieldIsHeld) {
    struct {
        const char* shows;
        // A pointer to the word that holds the countdown, so that one loop can set a different
        // word in each case. It is null for the case where the flag is clear instead.
        int32_t field_stage_info_record::* word;
        bool counting;
    } cases[] = {
        {"an event runs", &field_stage_info_record::event_running, true},
        {"a field screen is open", &field_stage_info_record::screen_open, true},
        {"a transition runs", &field_stage_info_record::transition_running, true},
        {"a special move is made", &field_stage_info_record::special_move, true},
        {"flag 0x4043 is clear", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        task_object* countdown = countdown_of("WSTAG800", {0, 0, 0, 60}, c.counting);
        ASSERT_NE(countdown, nullptr);
        if (c.word) field_stage_info.*c.word = 1;
        for (int32_t n = 0; n < 5; n++) {
            // Five frames of 4 units would take 20 off the tick byte if it counted. The digits are
            // zero as well, so a countdown that was not held would start its event.
            run(countdown, 4);
            EXPECT_TRUE(sprites(0).empty());
        }
        EXPECT_EQ(field_place(countdown, 0), nullptr) << "no event even at zero";
        EXPECT_EQ(digits(), (std::vector<uint8_t>{0, 0, 0, 60}));
    }
}

TEST_F(StoryCountdown, CrossingFromAHundredBorrowsTwiceInOneFrame) {
    task_object* countdown = countdown_of("WSTAG800", {1, 0, 0, 1});
    ASSERT_NE(countdown, nullptr);
    run(countdown, 1);
    EXPECT_EQ(digits(), (std::vector<uint8_t>{1, 0, 0, 0})) << "the tick byte reaches 0 first";
    EXPECT_TRUE(recorded_sounds().empty());
    run(countdown, 3);
    // The tick byte goes from 0 to -3 and gains 60, giving 57. That takes one from the ones, which
    // are 0 and become 9, and so on through the tens to the hundreds: 100 becomes 099. The sound
    // plays once for the whole step.
    EXPECT_EQ(digits(), (std::vector<uint8_t>{0, 9, 9, 57}));
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{WSTAG_COUNTDOWN_SOUND});
}

TEST_F(StoryCountdown, TheDigitsAreDrawnAtTheirPlaceOnTheScreen) {
    // The layer's position in pixels x 256; sprites on the map layer are drawn less its position.
    for (auto [x, y] : {std::pair<int32_t, int32_t>{0, 0}, {500 * 256, 300 * 256}}) {
        SCOPED_TRACE("layer at " + std::to_string(x / 256) + ", " + std::to_string(y / 256));
        fresh();
        task_object* countdown = countdown_of("WSTAG800", {4, 0, 7, 30});
        ASSERT_NE(countdown, nullptr);
        // Moved after the countdown exists and before its frame. The expected screen places are
        // the same for both positions, so the countdown must add the layer's position to its own.
        layer->set_pos(layer, x, y);
        run(countdown);
        std::vector<drawn> d = sprites(0);
        std::reverse(d.begin(), d.end()); // linked at the entry's head: the last drawn comes first
        // Image 1 lies behind the digits, and a digit n is image n + 2: 4, 0 and 7 give 6, 2 and
        // 9. They stand 27 pixels apart, from x 226.
        EXPECT_EQ(d, (std::vector<drawn>{{1, 224, 22}, {6, 226, 25}, {2, 253, 25}, {9, 280, 25}}));
    }
}

TEST_F(StoryCountdown, TheCountdownGoesOnAcrossTheTwoMaps) {
    task_object* countdown = countdown_of("WSTAG795", {1, 2, 4, 1});
    ASSERT_NE(countdown, nullptr);
    run(countdown, 1);
    run(countdown, 1);
    EXPECT_EQ(digits(), (std::vector<uint8_t>{1, 2, 3, 59})) << "the tick byte wrapped to 255 and gained 60";
    // Loads the second map with the digits left by the first, so the remaining time has to come
    // from the saved game state and not from the old task.
    countdown = countdown_of("WSTAG800", digits());
    ASSERT_NE(countdown, nullptr);
    run(countdown, 4);
    std::vector<drawn> d = sprites(0);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ((std::vector<int32_t>{d[2].image, d[1].image, d[0].image}), (std::vector<int32_t>{3, 4, 5})) << "123";
    // With the frame above this makes 16 frames of 4 units. From 59, 64 units lead to -5, which
    // gains 60 and becomes 55 with one borrow, so 123 goes to 122.
    for (int32_t n = 0; n < 15; n++) run(countdown, 4);
    EXPECT_EQ(digits(), (std::vector<uint8_t>{1, 2, 2, 55})) << "64 units after 59";
}

struct switch_view {
    int32_t lever_visible, lever_image, lever_row, light_visible, light_image, light_row;
    bool operator==(const switch_view&) const = default;
};

std::ostream& operator<<(std::ostream& out, const switch_view& v) {
    return out << "{" << v.lever_visible << ", " << v.lever_image << ", " << v.lever_row << ", " << v.light_visible << ", "
               << v.light_image << ", " << v.light_row << "}";
}

// Relies on the pieces of countdown_of: the lever is type 1 at index 0 and the light type 2 at
// index 1.
switch_view view_of(const map_piece* p) {
    return {p[0].visible, p[0].frame, p[0].palette_row, p[1].visible, p[1].frame, p[1].palette_row};
}

TEST_F(StoryCountdown, AClosedSwitchOpensOn859) {
    ASSERT_NE(countdown_of("WSTAG800", {1, 0, 0, 60}), nullptr);
    task_object* sw = field_place(stage, 5);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG800_SWITCH_CLASS, -1, -1), sw);
    auto* p = (map_piece*)field_stage_info.map_sprites;
    // The first run only starts the task; the rows are recorded from the next frame on.
    run(sw);
    std::vector<int32_t> rows;
    for (int32_t n = 0; n < 17; n++) {
        run(sw);
        EXPECT_EQ(p[0].frame, WSTAG_SWITCH_CLOSED_IMAGE);
        EXPECT_EQ(p[1].visible, 0);
        rows.push_back(p[0].palette_row);
    }
    // A closed switch alternates rows 0 and 1, eight units each. Of the 18 units listed the first
    // is already spent, which leaves the 17 frames recorded.
    EXPECT_EQ(rows, stepped({{0, 8}, {1, 8}, {0, 2}}));
    auto command = (void (*)(task_object*, int32_t, int32_t))wstag_routine_of(wstag_current(), "object 837 command");
    ASSERT_NE(command, nullptr);
    // Neither 858 nor a call without a task may open the switch, so the image is checked once more
    // before the real command.
    command(sw, 858, 0);
    command(nullptr, WSTAG_SWITCH_OPEN_COMMAND, 0);
    run(sw);
    EXPECT_EQ(p[0].frame, WSTAG_SWITCH_CLOSED_IMAGE) << "only 859 opens it";
    command(sw, WSTAG_SWITCH_OPEN_COMMAND, 0);
    std::vector<int32_t> images;
    std::vector<int32_t> light_rows;
    for (int32_t n = 0; n < 44; n++) {
        run(sw);
        images.push_back(p[0].frame);
        light_rows.push_back(p[1].palette_row);
        EXPECT_EQ(view_of(p).light_image, WSTAG_SWITCH_LIGHT_IMAGE);
        EXPECT_EQ(p[1].visible, 1);
        EXPECT_EQ(p[0].palette_row, 0);
    }
    // Ten images of 4 units less one make 39 frames, and the last image, 80, stays for the other 5
    // of the 44. The light meanwhile loops rows 0 to 5 at six units each.
    EXPECT_EQ(images, joined(stepped(each(71, 80, 4)), std::vector<int32_t>(5, 80)));
    std::vector<int32_t> want = stepped(joined(each(0, 5, 6), joined(each(0, 5, 6), each(0, 5, 6))));
    want.resize(44);
    EXPECT_EQ(light_rows, want);
}

TEST_F(StoryCountdown, AfterItsEventTheSwitchIsOpenAndAnswersNoCommand) {
    struct {
        const char* overlay;
        int32_t flag, cls, place;
    } cases[] = {{"WSTAG795", 0x4063, WSTAG795_SWITCH_CLASS, 1}, {"WSTAG800", 0x4061, WSTAG800_SWITCH_CLASS, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        fresh();
        // Set before the map is entered, because the switch is made on the stage task's first
        // frame and takes its open or closed form from the flag there.
        gamestate_flags.gamestate_flag_set(c.flag, 1);
        ASSERT_NE(countdown_of(c.overlay, {1, 0, 0, 60}), nullptr);
        task_object* sw = field_place(stage, c.place);
        ASSERT_NE(sw, nullptr);
        // An open switch is not registered, so a sender looking it up by class finds nothing. It
        // still stands in its place and is drawn.
        EXPECT_EQ(heap_objects.heap_objects_find(c.cls, -1, -1), nullptr) << "not registered";
        run(sw);
        auto* p = (map_piece*)field_stage_info.map_sprites;
        run(sw);
        EXPECT_EQ(view_of(p), (switch_view{1, WSTAG_SWITCH_OPEN_IMAGE, 0, 1, WSTAG_SWITCH_LIGHT_IMAGE, 0}));
    }
    fresh();
    ASSERT_NE(countdown_of("WSTAG795", {1, 0, 0, 60}), nullptr);
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG795_SWITCH_CLASS, -1, -1), field_place(stage, 1))
        << "while flag 0x4063 is clear it answers 836";
}

// The two-piece animation: images 52 and 53 on the type-3 piece, rows on the type-4 piece.
const frame_list_entry pair_images[] = {{52, 6}, {53, 6}, {FRAME_LIST_END, 999}};
const frame_list_entry pair_rows[] = {{0, 2}, {1, 2}, {FRAME_LIST_END, 999}};

TEST_F(StoryCountdown, TheTwoPieceAnimationPlaysOnceAndEnds) {
    ASSERT_NE(countdown_of("WSTAG800", {1, 0, 0, 60}), nullptr);
    // The lists are put into the overlay's data before the constructor is called, so the animation
    // plays these short ones.
    wstag_current()->data->frame_lists[WSTAG800_LIST_PAIR_IMAGES] = pair_images;
    wstag_current()->data->frame_lists[WSTAG800_LIST_PAIR_ROWS] = pair_rows;
    // Two pieces of each type, so that the last ones, at 2 and 3, can be told from the first ones,
    // which must stay hidden.
    map_piece* p = put_pieces({piece(3), piece(4), piece(3), piece(4)});
    auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(wstag_current(), "object 839 constructor");
    ASSERT_NE(constructor, nullptr);
    task_object* pair = constructor(839);
    EXPECT_EQ(heap_objects.heap_objects_find(839, -1, -1), pair);
    pair = run(pair);
    std::vector<std::pair<int32_t, int32_t>> images, rows;
    int32_t frames = 0;
    while (pair && frames < 30) {
        pair = run(pair);
        frames++;
        images.push_back({p[2].visible, p[2].frame});
        rows.push_back({p[3].visible, p[3].visible ? p[3].palette_row : -1});
    }
    using v = std::vector<std::pair<int32_t, int32_t>>;
    // The first step of each list spends one unit of its first entry.
    v want_images = joined(v(5, {1, 52}), v(6, {1, 53}));
    // The image list gives 5 + 6 shown frames and two hidden ones, in which the piece keeps image
    // 53. The row list is done after 3 frames and then waits hidden for 10, so both cover the 13
    // frames of the task.
    want_images.insert(want_images.end(), 2, {0, 53});
    v want_rows = {{1, 0}, {1, 1}, {1, 1}};
    want_rows.insert(want_rows.end(), 10, {0, -1});
    EXPECT_EQ(images, want_images);
    EXPECT_EQ(rows, want_rows);
    EXPECT_EQ(p[3].frame, WSTAG800_PAIR_ROWS_IMAGE);
    EXPECT_EQ(frames, 13) << "it ends when both lists have";
    EXPECT_EQ(p[0].visible, 0) << "the last pieces of the types only";
}

// A task whose map lacks a piece it animates: it writes through no null piece, names the missing
// types in one log line when it binds its pieces, and its sequence still ends.
struct absent_case {
    const char* shows;
    const char* overlay;
    std::vector<map_piece> pieces;
    task_object* (*make)();
    // Called between frames, so the task has already bound its pieces when the command reaches it.
    void (*command)(task_object*, int32_t, int32_t); // sent after the first frame, when not null
    int32_t a;
    const char* line;
    bool (*ended)(const task_object*); // null once the task is gone
};

// The first three of these tests ask for a living task in its final state, since those tasks stay
// after their sequence. The two-piece animation removes itself, so its end is a null task.
bool lighting_done(const task_object* t) { return t && t->substate == 1; }
bool slide_done(const task_object* t) { return t && t->step == 5; }
bool lever_done(const task_object* t) { return t && t->step == 1; }
bool gone(const task_object* t) { return t == nullptr; }

TEST_F(StoryCountdown, ATaskWhoseMapLacksAPieceLogsItOnceAndEnds) {
    const absent_case cases[] = {
        {"the light without type 4 still lights up", "WSTAG785", {piece(1), piece(2), piece(3)},
         [] { return wstag785_light_new(false); }, nullptr, 0, "the light's map has no piece of type 4:", lighting_done},
        {"the slide without the types it waits for", "WSTAG790",
         {piece(2), piece(3), piece(4), piece(6), piece(7), piece(9)}, [] { return wstag790_slide_new(809); },
         wstag790_slide_command, WSTAG_SLIDE_COMMAND, "the slide's map has no piece of type 5 8:", slide_done},
        {"the slide on a map without pieces", "WSTAG790", {}, [] { return wstag790_slide_new(809); },
         wstag790_slide_command, WSTAG_SLIDE_COMMAND, "the slide's map has no piece of type 2 3 4 5 6 7 8 9:",
         slide_done},
        {"the lever without type 1", "WSTAG790", {piece(2)}, [] { return wstag790_lever_new(808); },
         wstag790_lever_command, WSTAG_LEVER_COMMAND, "the lever's map has no piece of type 1:", lever_done},
        {"the two-piece animation without type 4", "WSTAG800", {piece(3)}, [] { return wstag800_pair_new(839); },
         nullptr, 0, "the two-piece animation's map has no piece of type 4:", gone},
    };
    for (const absent_case& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        wstag_current()->data->frame_lists[WSTAG800_LIST_PAIR_IMAGES] = pair_images;
        wstag_current()->data->frame_lists[WSTAG800_LIST_PAIR_ROWS] = pair_rows;
        // A case without pieces leaves the map as the load made it instead of passing on an empty
        // list.
        if (!c.pieces.empty()) put_pieces(c.pieces);
        // Capturing starts before the task is made, because the line is written when the task
        // binds its pieces, in its construction or first frame.
        testing::internal::CaptureStderr();
        task_object* task = c.make();
        task = run(task);
        if (c.command) c.command(task, c.a, 0);
        int32_t frames = 0;
        // Sixty frames are enough for each sequence. A task that waits for ever on a piece it does
        // not have leaves this loop by the limit and fails the check below.
        while (!c.ended(task) && frames < 60) {
            task = run(task);
            frames++;
        }
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.ended(task)) << "after " << frames << " frames";
        size_t at = log.find(c.line);
        ASSERT_NE(at, std::string::npos) << log;
        // The first and the last match being the same place means that the text occurs once, so
        // several missing types must share one line.
        EXPECT_EQ(log.find("map has no piece"), log.rfind("map has no piece")) << "one line\n" << log;
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// ---- What the stage tasks start on their first frame ----

TEST_F(StoryScenery, TheDarkMapsStageTaskMakesItsSpritesTheDarknessAndTheEvent) {
    std::vector<wstag_sprite_record> records;
    // The twenty records have different x values, 100 to 290, so each sprite can be matched to its
    // record. Record 7 has 1 in its second word and must leave its place empty, without the later
    // sprites moving up.
    for (int32_t n = 0; n < 20; n++) records.push_back({(int16_t)(n % 2 ? 20 : 68), (int16_t)(n == 7 ? 1 : 0), 100 + 10 * n, 200});
    ASSERT_NE(load("WSTAG746", records), nullptr);
    gamestate_flags.gamestate_flag_set(0x4086, 1);
    task_object* stage = enter(0);
    // Twenty places for the sprites, then 20 for the darkness and 21 for the event. With flag
    // 0x4086 set that event is 1298.
    ASSERT_EQ(stage->places, 22);
    for (int32_t n = 0; n < 20; n++) {
        task_object* t = field_place(stage, n);
        if (n == 7) {
            EXPECT_EQ(t, nullptr) << "a record whose presence word is not 0";
            continue;
        }
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->cls, WSTAG_SPRITE_CLASS) << n;
        EXPECT_EQ(((wstag310_sprite*)t)->x, 100 + 10 * n);
    }
    ASSERT_NE(field_place(stage, 20), nullptr);
    EXPECT_EQ(field_place(stage, 20)->cls, WSTAG746_DARKNESS_CLASS);
    ASSERT_NE(field_place(stage, 21), nullptr);
    EXPECT_EQ(((field_event*)field_place(stage, 21))->id, 1298);
}

TEST_F(StoryScenery, Map2DBsStageTaskMakesTheCountdownItsSpritesTheSwitchAndTheEvent) {
    ASSERT_NE(load("WSTAG800", {{28, 0, 1212, 627}, {28, 0, 924, 883}, {20, 0, 700, 211}, {20, 0, 1084, 803}}), nullptr);
    gamestate_flags.gamestate_flag_set(0x4044, 1);
    task_object* stage = enter(0);
    // Place 0 holds the countdown, 1 to 4 the sprites, 5 the switch and 7 the event. Place 6 stays
    // empty after the first frame.
    ASSERT_EQ(stage->places, 8);
    ASSERT_NE(field_place(stage, 0), nullptr);
    EXPECT_EQ(field_place(stage, 0)->cls, 0) << "the countdown is not registered";
    const int32_t xs[4] = {1212, 924, 700, 1084};
    for (int32_t n = 0; n < 4; n++) {
        task_object* t = field_place(stage, 1 + n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->cls, WSTAG_SPRITE_CLASS);
        EXPECT_EQ(((wstag310_sprite*)t)->x, xs[n]);
    }
    ASSERT_NE(field_place(stage, 5), nullptr);
    EXPECT_EQ(field_place(stage, 5)->cls, WSTAG800_SWITCH_CLASS);
    EXPECT_EQ(field_place(stage, 6), nullptr);
    ASSERT_NE(field_place(stage, 7), nullptr);
    EXPECT_EQ(((field_event*)field_place(stage, 7))->id, 871);
}

TEST_F(StoryScenery, Map2D9sStageTaskMakesTheSlideAndTheLeverInEveryMode) {
    for (int32_t mode : {0, 1, 5}) {
        SCOPED_TRACE(mode);
        fresh();
        ASSERT_NE(load("WSTAG790"), nullptr);
        task_object* stage = enter(mode);
        ASSERT_NE(field_place(stage, 2), nullptr);
        EXPECT_EQ(field_place(stage, 2)->cls, WSTAG_SLIDE_OBJECT);
        ASSERT_NE(field_place(stage, 1), nullptr);
        EXPECT_EQ(field_place(stage, 1)->cls, 808);
        task_object* event = field_place(stage, 0);
        // An empty place is compared as 0, so one line covers both outcomes: event 4 in mode 1 and
        // none in modes 0 and 5.
        EXPECT_EQ(event ? ((field_event*)event)->id : 0, mode == 1 ? 4 : 0);
    }
}

}} // namespace
