// The stage scripts' map-piece props: the piece pair animators of WSTAG232/233 and WSTAG927, the
// three-piece props of WSTAG212 and WSTAG225 and the effect 855, the piece runner of
// WSTAG305/306, the platform 854 and the lift of WSTAG261 and WSTAG934.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_props.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Everything not set here is zero, visible, frame, x and depth included. The tests rely on that
// when they take a zero as proof that a piece was left alone.
map_piece piece(uint8_t type, int16_t y = 0) {
    map_piece p{};
    p.type = type;
    p.margin = 1;
    p.y = y;
    return p;
}

// The sounds stopped, as (id, handle).
std::vector<std::pair<uint32_t, int32_t>> stopped;
// Has the signature of the sound module's stop entry, so it can be installed there directly. The
// list it fills is global and outlives a test, which is why SetUp empties it.
void record_stop(uint32_t id, int32_t voice) { stopped.push_back({id, voice}); }

class StageProps : public ::testing::Test {
protected:
    // The order matters: the module is saved before the recorder goes in, so that TearDown brings
    // back the real one, and the stop entry is replaced after it, so that the recorder's
    // installation can't displace this one.
    void SetUp() override {
        field_power_on();
        saved_sound = sound_module;
        sound_recorder_install();
        sound_module.sound_stop = record_stop;
        stopped.clear();
        gamestate_data.game_mode = 0;
        owner = field_owner_new(4);
    }
    void TearDown() override {
        sound_module = saved_sound;
        field_power_on();
    }
    // A row of a table test starts as a test does: the sound module restored, then set up again.
    void fresh() {
        // TearDown has to come first. SetUp alone would save the module with the recorder still in
        // it, and the final TearDown would then put the recorder back instead of the real module.
        TearDown();
        SetUp();
    }

    // A successful load drops the previous map's pieces, so an enter without put_pieces in between
    // runs with a null piece table. The result is null when the overlay can't be loaded, which
    // callers check before using its data.
    const wstag_desc* load(const char* name) {
        const wstag_desc* d = stage_script_load(name);
        if (d) pieces.clear();
        return d;
    }
    // The returned pointer looks straight into the fixture's byte buffer, so tests see what the
    // tasks write. It holds until the next put_pieces or load. Index n is the nth piece of the
    // list passed in.
    map_piece* put_pieces(const std::vector<map_piece>& list) {
        pieces = map_pieces_build(list);
        field_stage_info.map_sprites = pieces.data();
        return (map_piece*)pieces.data();
    }
    // Enters the loaded overlay's map and runs its stage task's first frame.
    task_object* enter(int32_t game_mode) {
        // The mode and the piece table are both in place before the stage task's first frame,
        // because that frame creates the map's objects according to them. The stage takes place 0
        // of the owner; tests put objects of their own in place 1.
        gamestate_data.game_mode = game_mode;
        task_object* stage = stage_entry(owner);
        field_place(owner, 0) = stage;
        field_stage_info.map_sprites = pieces.empty() ? nullptr : pieces.data();
        stage_task(stage, stage->work);
        return stage;
    }
    // The tick count is written on each call, so a frame without an argument is one unit long even
    // after a call that used more.
    void frame(task_object* task, int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        heap_objects.task_run(task);
    }

    task_object* owner = nullptr;
    // Owns the memory that field_stage_info.map_sprites points to, so it must stay unchanged while
    // tasks run.
    std::vector<uint8_t> pieces;
    sound_module_record saved_sound;
};

// The beginnings of the lists, as the overlay's data holds them.
const frame_list_entry pair_a[] = {{50, 18}, {44, 6}, {50, 60}, {FRAME_LIST_END, 0}};
// Each entry is a frame and its length in units. Both lists last 84 units (18 + 6 + 60 and 60 + 6
// + 18), but the short middle frame comes at unit 18 in list A and at unit 60 in list B.
const frame_list_entry pair_b[] = {{56, 60}, {47, 6}, {56, 18}, {FRAME_LIST_END, 0}};

// The table holds the type-2 piece before the type-1 piece, with a type-5 piece between them, so
// the lists must be matched by type and not by position: p[2] follows list A and p[0] list B.
TEST_F(StageProps, ThePieceAnimatorShowsFrame50For18UnitsAndFrame56For60UnitsAfterTheMapOpens) {
    for (const char* overlay : {"WSTAG232", "WSTAG233"}) {
        fresh();
        const wstag_desc* d = load(overlay);
        ASSERT_NE(d, nullptr);
        // The lists must be in the overlay's data before the animator's first frame, which picks
        // them up.
        d->data->frame_lists[WSTAG_LIST_PIECE_A] = pair_a;
        d->data->frame_lists[WSTAG_LIST_PIECE_B] = pair_b;
        map_piece* p = put_pieces({piece(2), piece(5), piece(1)});
        task_object* stage = enter(0);
        task_object* animator = field_place(stage, 0);
        ASSERT_NE(animator, nullptr) << overlay;
        frame(animator); // its first frame takes the lists
        std::vector<int32_t> a, b;
        // Runs to 61 so that list B's change at unit 60 is seen and holds for one more unit.
        for (int32_t unit = 1; unit <= 61; unit++) {
            frame(animator);
            a.push_back(p[2].frame);
            b.push_back(p[0].frame);
        }
        EXPECT_EQ(p[1].frame, 0) << overlay << ": a piece of another type is left alone";
        // A step is counted before the frame is shown, so an entry of 18 units is seen for 17
        // frames and the 18th already shows the next one. List A therefore changes at 18 and at 18
        // + 6 = 24, and list B at 60.
        for (int32_t unit = 1; unit <= 61; unit++) {
            EXPECT_EQ(a[(size_t)unit - 1], unit < 18 ? 50 : unit < 24 ? 44 : 50) << overlay << " unit " << unit;
            EXPECT_EQ(b[(size_t)unit - 1], unit < 60 ? 56 : 47) << overlay << " unit " << unit;
        }
    }
}

// Both type-1 pieces share one stepper, so the list runs twice as fast and the two can show
// different frames in the same frame of the game.
TEST_F(StageProps, APieceListIsSteppedOnceForEachPieceOfItsType) {
    const wstag_desc* d = load("WSTAG232");
    ASSERT_NE(d, nullptr);
    d->data->frame_lists[WSTAG_LIST_PIECE_A] = pair_a;
    d->data->frame_lists[WSTAG_LIST_PIECE_B] = pair_b;
    map_piece* p = put_pieces({piece(1), piece(1), piece(2)});
    task_object* animator = field_place(enter(0), 0);
    frame(animator);
    // In the ninth frame p[0] gets step 17, still on frame 50, and p[1] gets step 18, the first on
    // frame 44. The single type-2 piece has taken nine steps and is far from its change at 60.
    for (int32_t n = 0; n < 9; n++) frame(animator);
    // Two steps a frame: after 9 frames list A is 18 units on, its second piece already on 44.
    EXPECT_EQ(p[0].frame, 50);
    EXPECT_EQ(p[1].frame, 44);
    EXPECT_EQ(p[2].frame, 56);
}

// No lists are written here, unlike in the WSTAG232 tests: the animator uses those that come with
// the overlay. The last two rows lie on either side of the restart, where both pieces are back on
// the frames of unit 1.
TEST_F(StageProps, WSTAG927AnimatesItsPiecesWithItsOwnListsAndStartsOver) {
    ASSERT_NE(load("WSTAG927"), nullptr);
    map_piece* p = put_pieces({piece(1), piece(2)});
    task_object* stage = enter(45);
    task_object* animator = field_place(stage, 0);
    ASSERT_NE(animator, nullptr);
    frame(animator);
    // (units after the map opens, type-1 frame, type-2 frame)
    const struct {
        int32_t units, a, b;
    } at[] = {{1, 50, 56}, {17, 50, 56}, {18, 44, 56}, {24, 50, 56}, {59, 50, 56}, {60, 50, 47},
              {66, 50, 56}, {84, 44, 47}, {317, 44, 47}, {318, 50, 56}};
    // Counts on across the rows, since their units are totals from the start and not lengths. The
    // rows must therefore be in rising order: going from 24 to 59 runs 35 more frames.
    int32_t done = 0;
    for (const auto& c : at) {
        for (; done < c.units; done++) frame(animator);
        EXPECT_EQ(p[0].frame, c.a) << c.units << " units";
        EXPECT_EQ(p[1].frame, c.b) << c.units << " units";
    }
}

// The prop's three lists, as the overlay's data: slot 0 starts hidden.
const frame_list_entry slot_0[] = {{WSTAG_PROP_HIDDEN_FRAME, 2}, {1, 2}, {FRAME_LIST_END, 999}};
// Frame 2 is seen in frames 1 and 2 of a run. The third step uses up its 3 units, reaches the end
// and hides the piece.
const frame_list_entry slot_1[] = {{2, 3}, {FRAME_LIST_END, 999}};
// Frame 3 is never seen: the first step already uses up its one unit and puts up frame 4, and the
// second step ends the list.
const frame_list_entry slot_2[] = {{3, 1}, {4, 1}, {FRAME_LIST_END, 999}};

// What a player would see of one piece. The tests expect a hidden piece to have frame 0 as well,
// so {0, 0} stands both for not yet shown and for ended.
struct shown {
    int32_t visible, frame;
    bool operator==(const shown&) const = default;
};
// Lets a failed comparison print the values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const shown& s) { return out << "{" << s.visible << ", " << s.frame << "}"; }

class StagePropObjects : public StageProps {
protected:
    // Fills the three consecutive list entries before the map is entered and returns null if the
    // overlay can't be loaded. The pieces of types 7 and 9 are there to show that the prop passes
    // over them.
    map_piece* prepare(const char* overlay) {
        const wstag_desc* d = load(overlay);
        if (!d) return nullptr;
        d->data->frame_lists[WSTAG_LIST_PROP_PIECES] = slot_0;
        d->data->frame_lists[WSTAG_LIST_PROP_PIECES + 1] = slot_1;
        d->data->frame_lists[WSTAG_LIST_PROP_PIECES + 2] = slot_2;
        // Types 3, 1 and 2 among others: in table order they become slots 0, 1 and 2.
        map_piece* p = put_pieces({piece(7), piece(3), piece(1), piece(9), piece(2)});
        enter(99);
        return p;
    }
    // Place 1 keeps the stage task in place 0 alive. The one frame run here is the prop's start,
    // so a command sent afterwards meets a prop that has bound its pieces, provided its class has
    // a form.
    task_object* create(int32_t id) {
        task_object* prop = wstag212_prop_new(id);
        field_place(owner, 1) = prop;
        frame(prop);
        return prop;
    }
    // The indices 1, 2 and 4 fit the table built by prepare and no other.
    std::vector<shown> slots(const map_piece* p) {
        return {{p[1].visible, p[1].frame}, {p[2].visible, p[2].frame}, {p[4].visible, p[4].frame}};
    }
};

TEST_F(StagePropObjects, ACommandPlacesThePropAtItsPositionAndPlaysItsThreeListsOnce) {
    struct {
        const char* overlay;
        int32_t object, code;
        int32_t x, y;
        // Offsets for slots 0 to 2, both added to the y of the row and not to each other. For code
        // 838, slot 1 stands at 274 - 47 = 227, but its depth is 274 + 30 = 304, the same as that
        // of slot 0.
        int32_t dy[3], depth[3];
        std::vector<uint32_t> sounds;
    } cases[] = {
        {"WSTAG212", 810, 815, 217, 292, {0, 0, 0}, {-1, 1, 2}, {0x10C0000}},
        {"WSTAG212", 810, 826, 257, 272, {0, 0, 0}, {-1, 1, 2}, {0x10C0001}},
        {"WSTAG212", 810, 827, 297, 252, {0, 0, 0}, {-1, 1, 2}, {0x10C0002}},
        {"WSTAG225", 815, 838, 336, 274, {0, -47, -47}, {30, 30, 30}, {0xCC0001}},
        {"WSTAG225", 815, 839, 112, 274, {0, -47, -47}, {30, 30, 30}, {0xCC0001}},
    };
    // One row per frame, one entry per slot. Slot 0 is hidden in frame 1, shows frame 1 in frames
    // 2 and 3 and has used its 2 + 2 units in frame 4. Slots 1 and 2 have ended by frames 3 and 2,
    // so the longest list sets the length of the run.
    const std::vector<std::vector<shown>> run = {
        {{0, 0}, {1, 2}, {1, 4}}, {{1, 1}, {1, 2}, {0, 0}}, {{1, 1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        fresh();
        const std::string row = std::string(c.overlay) + " code " + std::to_string(c.code);
        map_piece* p = prepare(c.overlay);
        ASSERT_NE(p, nullptr);
        task_object* prop = create(c.object);
        EXPECT_EQ(heap_objects.heap_objects_find(c.object, -1, -1), prop) << row;
        // Leaves just the sounds of the command itself to compare.
        recorded_sounds().clear();
        wstag212_prop_command(prop, c.code, 0);
        for (size_t f = 0; f < run.size(); f++) {
            frame(prop);
            EXPECT_EQ(slots(p), run[f]) << row << " frame " << f + 1;
        }
        const int32_t slot_piece[3] = {1, 2, 4};
        for (int32_t s = 0; s < 3; s++) {
            EXPECT_EQ(p[slot_piece[s]].x, c.x) << row << " slot " << s;
            EXPECT_EQ(p[slot_piece[s]].y, c.y + c.dy[s]) << row << " slot " << s;
            EXPECT_EQ(p[slot_piece[s]].depth, c.y + c.depth[s]) << row << " slot " << s;
        }
        EXPECT_EQ(p[0].x, 0) << row << ": other pieces stay";
        EXPECT_EQ(recorded_sounds(), c.sounds) << row;
        // All three pieces are already hidden after the fourth frame, yet the prop still counts as
        // running. It takes one more frame to notice and go idle.
        EXPECT_EQ(prop->substate, 1) << row << ": the run ends on the next frame";
        frame(prop);
        EXPECT_EQ(prop->substate, 0) << row << ": idle again";
        EXPECT_EQ(slots(p), run.back()) << row;
    }
}

// The codes lie right beside the valid ones, 828 after 827 and 837 before 838. The null task gets
// 815, a valid code for WSTAG212, so there it is the missing task alone that must stop the
// command. Four frames are as long as a whole run of these lists, so a run started by mistake
// would show.
TEST_F(StagePropObjects, AnUnknownCodeChangesNothing) {
    for (auto [overlay, object, code] : {std::tuple{"WSTAG212", 810, 828}, std::tuple{"WSTAG225", 815, 837}}) {
        fresh();
        map_piece* p = prepare(overlay);
        ASSERT_NE(p, nullptr);
        task_object* prop = create(object);
        recorded_sounds().clear();
        wstag212_prop_command(prop, code, 0);
        wstag212_prop_command(nullptr, 815, 0);
        for (int32_t f = 0; f < 4; f++) frame(prop);
        EXPECT_EQ(prop->substate, 0) << overlay;
        EXPECT_EQ(p[1].x, 0) << overlay;
        EXPECT_EQ(slots(p), (std::vector<shown>{{0, 0}, {0, 0}, {0, 0}})) << overlay;
        EXPECT_TRUE(recorded_sounds().empty()) << overlay;
    }
}

TEST_F(StagePropObjects, ASecondCommandDuringARunRestartsAtTheNewPositionWithoutResettingTheSteppers) {
    map_piece* p = prepare("WSTAG212");
    ASSERT_NE(p, nullptr);
    task_object* prop = create(810);
    wstag212_prop_command(prop, 826, 0);
    frame(prop);
    frame(prop);
    // Two units are used when this arrives. The next frame shows the third row of a normal run,
    // with slot 0 on frame 1. Had the lists been rewound, slot 0 would be hidden and slots 1 and 2
    // would show frames 2 and 4.
    wstag212_prop_command(prop, 815, 0);
    frame(prop);
    EXPECT_EQ(p[1].x, 217) << "at the new position";
    EXPECT_EQ(p[1].y, 292);
    EXPECT_EQ(slots(p), (std::vector<shown>{{1, 1}, {0, 0}, {0, 0}})) << "the lists go on from their third unit";
    frame(prop);
    EXPECT_EQ(prop->step, 2) << "ended one unit later, as the first run would have";
}

TEST_F(StagePropObjects, APropOfAClassWithoutAFormLogsOnceAndChangesNothing) {
    map_piece* p = prepare("WSTAG212");
    ASSERT_NE(p, nullptr);
    // Counted before the prop is created, because create already runs the first frame. Comparing
    // the difference keeps lines logged earlier out of the result.
    const int32_t before = log_lines_with("registered as class 816 has no form");
    task_object* prop = create(816);
    recorded_sounds().clear();
    wstag212_prop_command(prop, 815, 0);
    // Together with the one in create, five frames run against a single expected line, so the
    // message must not repeat while the prop stays in state 0.
    for (int32_t f = 0; f < 4; f++) frame(prop);
    EXPECT_EQ(log_lines_with("registered as class 816 has no form") - before, 1);
    EXPECT_EQ(prop->state, 0) << "not started";
    EXPECT_EQ(p[1].x, 0);
    EXPECT_EQ(slots(p), (std::vector<shown>{{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(recorded_sounds().empty());
}

// The table order is types 2, 1, 3, so channel 0 drives the type-2 piece. Channels 0 and 2 are
// over by units 17 and 121, which leaves channel 1 to keep the effect alive until unit 210.
TEST_F(StageProps, TheEffectEndsInTheFrameItsLongestChannelEndsAndTheEarlierOnesStayHidden) {
    ASSERT_NE(load("WSTAG925"), nullptr);
    map_piece* p = put_pieces({piece(2), piece(1), piece(3), piece(4)});
    enter(45);
    recorded_sounds().clear();
    task_object* effect = wstag925_effect_new(WSTAG_OBJECT_EFFECT);
    field_place(owner, 1) = effect;
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_OBJECT_EFFECT, -1, -1), effect);
    EXPECT_EQ(effect->main_fn, wstag925_effect_task);
    frame(effect); // state 0
    int32_t units = 0;
    // The limit of 400 turns an effect that never ends into a failed check on the unit count
    // instead of a hang.
    while (effect->state != TASK_STATE_END && units < 400) {
        frame(effect);
        units++;
        // Channels 0 to 2 are the pieces of types 1 to 3 in table order: p[0], p[1], p[2].
        if (units == 1) {
            EXPECT_EQ(p[0].x, 336);
            EXPECT_EQ(p[0].y, 274) << "channel 0";
            EXPECT_EQ(p[1].y, 274 - 47) << "channel 1";
            EXPECT_EQ(p[2].y, 274 - 47) << "channel 2";
            for (int32_t k : {0, 1, 2}) EXPECT_EQ(p[k].depth, 274 + 30);
            EXPECT_EQ(p[3].y, 0) << "a piece of type 4 stays";
            EXPECT_EQ(p[0].visible, 1);
            EXPECT_EQ(p[0].frame, 70);
            EXPECT_EQ(p[1].visible, 0) << "frame 300 hides";
        }
        if (units == 17) {
            EXPECT_EQ(p[0].visible, 0) << "channel 0 ended";
            EXPECT_EQ(p[1].visible, 1);
            EXPECT_EQ(p[1].frame, 72);
        }
        // Checked on each unit after its end, since a channel that is over must not show its piece
        // again while the others still play.
        if (units > 16 && units < 210) {
            EXPECT_EQ(p[0].visible, 0) << "unit " << units << ": stays hidden";
        }
        if (units > 120 && units < 210) {
            EXPECT_EQ(p[2].visible, 0) << "unit " << units << ": channel 2 ended";
        }
    }
    EXPECT_EQ(units, 210);
    EXPECT_EQ(effect->state, TASK_STATE_END);
    for (int32_t k : {0, 1, 2}) EXPECT_EQ(p[k].visible, 0);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0xCC0001});
}

// The run is measured in frame time, so doubling the ticks halves the frames: 20 units take 10
// frames of 2. A frame of 9 ticks gets no further than one of 4; counted in full, it would end the
// run in 3 frames instead of 5.
TEST_F(StageProps, APieceRunLasts20UnitsOfFrameTimeThenShowsFrame10AndStopsItsSound) {
    struct {
        int32_t ticks;
        int32_t frames; // until frame 10 shows
    } cases[] = {{1, 20}, {2, 10}, {4, 5}, {9, 5}};
    for (const auto& c : cases) {
        fresh();
        ASSERT_NE(load("WSTAG305"), nullptr);
        map_piece* p = put_pieces({piece(1), piece(3), piece(1)});
        task_object* stage = enter(33);
        task_object* runner = field_place(stage, 1);
        ASSERT_NE(runner, nullptr);
        EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_OBJECT_RUNNER_305, -1, -1), runner);
        frame(runner);
        frame(runner);
        EXPECT_EQ(p[2].visible, 1);
        EXPECT_EQ(p[2].frame, 5) << "idle on the last piece of type 1";
        EXPECT_EQ(p[0].frame, 0);
        recorded_sounds().clear();
        // Replaces the recorder's play entry with one that still records the id but returns the
        // handle 6, so the later stop can be checked to carry the handle this sound was given. The
        // next row's fresh() puts the recorder back.
        sound_module.sound_play = [](uint32_t id) {
            recorded_sounds().push_back(id);
            return 6;
        };
        wstag305_piece_runner_command(runner, 820, 0);
        frame(runner, c.ticks);
        EXPECT_EQ(p[2].frame, 5) << "another code does nothing";
        wstag305_piece_runner_command(runner, 821, 0);
        // The sound starts within the command, before the runner's next frame. It also shows that
        // code 820 played nothing.
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0xA0042FCB});
        int32_t frames = 0;
        while (p[2].frame != 10 && frames < 40) {
            frame(runner, c.ticks);
            frames++;
            // The sound has to last as long as the run, so no stop may appear before frame 10
            // does.
            if (p[2].frame != 10) {
                EXPECT_TRUE(stopped.empty()) << "ticks " << c.ticks;
            }
        }
        EXPECT_EQ(frames, c.frames) << "ticks " << c.ticks;
        EXPECT_EQ(stopped, (std::vector<std::pair<uint32_t, int32_t>>{{0xA0042FCB, 6}})) << "ticks " << c.ticks;
        frame(runner, c.ticks);
        EXPECT_EQ(p[2].frame, 10) << "done";
        // Staying on frame 10 must not stop the sound a second time, as its handle is no longer
        // the runner's.
        EXPECT_EQ(stopped.size(), 1u);
    }
}

TEST_F(StageProps, TheRunnerShowsFramesFiveToNineFourUnitsEach) {
    ASSERT_NE(load("WSTAG305"), nullptr);
    map_piece* p = put_pieces({piece(1)});
    task_object* runner = field_place(enter(0), 1);
    ASSERT_NE(runner, nullptr);
    frame(runner);
    wstag305_piece_runner_command(runner, 821, 0);
    std::vector<int32_t> seen;
    for (int32_t f = 0; f < 21; f++) {
        frame(runner);
        seen.push_back(p[0].frame);
    }
    // After u units the frame is 5 + u / 4, rounded down, up to 10. Unit 3 still gives 5 and unit
    // 4 gives 6, so frame 5 is seen three times and frames 6 to 9 four times each. Unit 20 gives
    // 10, which then stays.
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10}));
}

// WSTAG305 has its runner in modes 33 and 37 but not 38, and WSTAG306 in 37 and 38 but not 39. The
// place it takes in the stage differs too, 1 for the first and 0 for the second.
TEST_F(StageProps, TheRunnerExistsInTheModesOfItsMap) {
    struct {
        const char* overlay;
        int32_t game_mode;
        int32_t place, cls; // cls 0: none
    } cases[] = {
        {"WSTAG305", 33, 1, 850}, {"WSTAG305", 37, 1, 850}, {"WSTAG305", 38, 1, 0},
        {"WSTAG306", 37, 0, 851}, {"WSTAG306", 38, 0, 851}, {"WSTAG306", 39, 0, 0},
    };
    for (const auto& c : cases) {
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        put_pieces({piece(1)});
        task_object* runner = field_place(enter(c.game_mode), c.place);
        if (!c.cls) {
            // The place may be empty or hold some other task, so an occupied place is judged by
            // its main function.
            EXPECT_TRUE(!runner || runner->main_fn != wstag305_piece_runner) << c.overlay << " mode " << c.game_mode;
        } else {
            ASSERT_NE(runner, nullptr) << c.overlay << " mode " << c.game_mode;
            EXPECT_EQ(runner->cls, c.cls) << c.overlay << " mode " << c.game_mode;
        }
    }
    // Loading has emptied the piece buffer, so this stage starts without a piece table. In
    // WSTAG306 the runner's neighbour in place 1 is an event and not a second runner.
    ASSERT_NE(load("WSTAG306"), nullptr);
    task_object* stage = enter(37);
    ASSERT_NE(field_place(stage, 1), nullptr);
    EXPECT_EQ(((field_event*)field_place(stage, 1))->id, 930);
}

TEST_F(StagePropObjects, ATaskWhoseMapLacksItsPiecesLogsOnceWhenItBindsThemAndRunsOn) {
    struct {
        const char* what;
        std::vector<map_piece> pieces;
        task_object* (*create)(int32_t id);
        // Null for a task that is sent no command, as the platform's row shows.
        void (*command)(task_object* task, int32_t code, int32_t argument);
        int32_t id, code;
        const char* line;
    } cases[] = {
        {"a runner without a type-1 piece", {piece(2), piece(3)}, wstag305_piece_runner_new,
         wstag305_piece_runner_command, 850, 821, "the piece runner (class 850) found 0 of its 1 map piece(s)"},
        {"a platform without a type-1 piece", {piece(2)}, wstag926_platform_new, nullptr, 854, 0,
         "the platform (class 854) found 0 of its 1 map piece(s)"},
        {"a prop with two of its three pieces", {piece(7), piece(1), piece(3)}, wstag212_prop_new,
         wstag212_prop_command, 810, 826, "the three-piece prop (class 810) found 2 of its 3 map piece(s)"},
    };
    for (const auto& c : cases) {
        fresh();
        // Needed for the lists of the prop's row. Its own pieces are replaced by those of the row
        // two lines further down.
        ASSERT_NE(prepare("WSTAG212"), nullptr);
        std::vector<map_piece> kept = c.pieces;
        map_piece* p = put_pieces(c.pieces);
        // The second count takes in any message about missing pieces, so a task that logged its
        // own line and another would be noticed.
        const int32_t before = log_lines_with(c.line), before_any = log_lines_with("map piece(s)");
        task_object* task = c.create(c.id);
        field_place(owner, 1) = task;
        frame(task);
        if (c.command) c.command(task, c.code, 0);
        // Twice the runner's 20 units and ten times the prop's four, so a message logged again
        // during or after a run would be counted.
        for (int32_t f = 0; f < 40; f++) frame(task);
        EXPECT_EQ(log_lines_with(c.line) - before, 1) << c.what;
        EXPECT_EQ(log_lines_with("map piece(s)") - before_any, 1) << c.what << ": no other line";
        for (size_t k = 0; k < kept.size(); k++) {
            // Types 1 and 3 are skipped because the prop may still move those it did find. The
            // others belong to none of the three tasks.
            if (kept[k].type != 1 && kept[k].type != 3) {
                EXPECT_EQ(p[k].visible, 0) << c.what << ": piece " << k << " left alone";
                EXPECT_EQ(p[k].y, 0) << c.what << ": piece " << k << " left alone";
            }
        }
    }
}

// The first frame shows both type-1 pieces and lifts them by one pixel, 200 to 199. The 150 frames
// after it add one pixel each, so the piece ends at 349, which is 149 below where the map put it,
// while the player moves the full 150.
TEST_F(StageProps, ThePlatformMovesItsPiece149PixelsAndThePlayer150PixelsDownOver150Frames) {
    ASSERT_NE(load("WSTAG926"), nullptr);
    map_piece* p = put_pieces({piece(1, 100), piece(2, 50), piece(1, 200)});
    field_actor* player = field_actor_put(owner, 3, 2, 0, 100, 300);
    enter(45);
    task_object* platform = wstag926_platform_new(WSTAG_OBJECT_PLATFORM);
    field_place(owner, 1) = platform;
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_OBJECT_PLATFORM, -1, -1), platform);
    frame(platform);
    EXPECT_EQ(p[0].visible, 1);
    EXPECT_EQ(p[0].y, 99);
    EXPECT_EQ(p[2].visible, 1);
    EXPECT_EQ(p[2].y, 199);
    EXPECT_EQ(p[1].visible, 0) << "another type is left alone";
    int32_t frames = 0;
    while (platform->state != TASK_STATE_END && frames < 300) {
        frame(platform);
        frames++;
    }
    EXPECT_EQ(frames, 150);
    EXPECT_EQ(p[2].y, 200 + 149) << "the last piece of type 1 moves";
    EXPECT_EQ(p[0].y, 99);
    // The actor's position is in 1/256 pixel, the piece's in whole pixels.
    EXPECT_EQ(player->y, (300 + 150) * 256);
}

// The lift travels 127 pixels, and both pieces and the player move by the same amount: 200 to 73
// and 210 to 83 going up with code 840, and the reverse with 841. In the raised row the player
// still starts at 300, so he ends at 427.
TEST_F(StageProps, WSTAG261StartsWithTheLiftRaisedWhenFlag0x1C3DIsSetAndMovesItAsTheFieldDoes) {
    for (bool raised : {false, true}) {
        fresh();
        // Set after fresh(), which resets the field, and before the map is entered, since the lift
        // takes its starting height from the flag.
        gamestate_flags.gamestate_flag_set(0x1C3D, raised ? 1 : 0);
        ASSERT_NE(load("WSTAG261"), nullptr);
        map_piece* p = put_pieces({piece(3, 200), piece(2, 210)});
        field_actor* player = field_actor_put(owner, 3, 2, 0, 100, 300);
        task_object* stage = enter(0);
        auto* lift = (field_lift*)field_place(stage, 0);
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(lift->task.cls, 827);
        EXPECT_EQ(heap_objects.heap_objects_find(827, -1, -1), &lift->task);
        frame(&lift->task);
        EXPECT_EQ(p[0].y, raised ? 73 : 200);
        const int32_t code = raised ? 841 : 840;
        field_lift_command(&lift->task, code, 0);
        // Relies on the command itself taking the lift out of state 1. If it didn't, no frame
        // would run and the position checks below would fail.
        for (int32_t f = 0; f < 600 && lift->task.state != 1; f++) frame(&lift->task);
        EXPECT_EQ(lift->task.state, 1) << "the lift idles again";
        EXPECT_EQ(p[0].y, raised ? 200 : 73) << "code " << code;
        EXPECT_EQ(p[1].y, raised ? 210 : 83) << "code " << code;
        EXPECT_EQ(player->y, (raised ? 300 + 127 : 300 - 127) * 256) << "code " << code;
    }
}

// Both overlays name the field's own lift routines for object 827, but having the routines doesn't
// mean that the map creates the object.
TEST_F(StageProps, TheLiftsObjectRoutinesAreTheFieldsAndWSTAG934CreatesNone) {
    for (const char* overlay : {"WSTAG261", "WSTAG934"}) {
        const wstag_desc* d = wstag_desc_named(overlay);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(wstag_routine_of(d, "object 827 constructor"), (void (*)())field_lift_new) << overlay;
        EXPECT_EQ(wstag_routine_of(d, "object 827 command"), (void (*)())field_lift_command) << overlay;
    }
    ASSERT_NE(load("WSTAG934"), nullptr);
    // The same pieces the lift moves in WSTAG261, so a missing lift can't be put down to a map
    // without pieces for it.
    put_pieces({piece(3, 200), piece(2, 210)});
    task_object* stage = enter(45);
    EXPECT_EQ(field_place(stage, 0), nullptr);
    EXPECT_EQ(field_place(stage, 1), nullptr);
    EXPECT_EQ(heap_objects.heap_objects_find(827, -1, -1), nullptr);
}

}} // namespace
