// The actors that the event scripts of maps 0x246, 0x255 and 0x25F drive: the one-piece actor,
// the machine and its revealed pieces (WSTAG545), the four-slot scene actor (WSTAG620) and the
// moving pieces with their sliders and push (WSTAG680), on map pieces the tests put.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_four_slot_actor.h"
#include "src/wstag/wstag_machine.h"
#include "src/wstag/wstag_moving_pieces.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The machine's tests expect COMMAND_SOUND for each command given to it and RUN_SOUND in addition
// for 863. PLAY_SOUND goes with command 858 of the one-piece actor.
constexpr uint32_t COMMAND_SOUND = 0x8004474A, RUN_SOUND = 0x4C0001, PLAY_SOUND = 0x4C0002;
constexpr uint32_t SCENE_SOUND = 0x540001, GROUP_SOUND = 0xEC0001;

// The image (or palette row) a piece shows on a frame.
struct frame_image {
    int32_t frame, image;
};

// A shown piece of that type at (x, y).
map_piece piece(uint8_t type, int16_t x = 0, int16_t y = 0) {
    // All other fields start at zero. Tests rely on this when they check that an actor has left a
    // piece's image or palette row alone.
    map_piece p{};
    p.visible = 1;
    p.type = type;
    p.margin = 1;
    p.x = x;
    p.y = y;
    return p;
}

// Shared ground for the actor tests: a freshly started field, a recorder in place of the sound
// module, and helpers that put map pieces and step a task by frames.
class SceneActors : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        // Several tests call SetUp again for each row without a TearDown between. Without this
        // guard the second call would save the recorder as if it were the real module.
        if (!sound_saved) saved_sound = sound_module;
        sound_saved = true;
        sound_recorder_install();
        gamestate_data.game_mode = 0;
    }
    void TearDown() override {
        sound_module = saved_sound;
        field_power_on();
    }

    // Loads the overlay with these pieces as its map's.
    map_piece* load(const char* overlay, const std::vector<map_piece>& list) {
        if (!stage_script_load(overlay)) return nullptr;
        // The bytes live in the fixture, and the field only points at them. Each load replaces
        // them, so pointers from an earlier load are no longer valid, and actors must be made
        // after the load whose pieces they are to bind.
        pieces = map_pieces_build(list);
        field_stage_info.map_sprites = pieces.data();
        return (map_piece*)pieces.data();
    }
    // Runs one frame of the task that lasts the given number of time units. Most tests use one
    // unit, so that frames and units count alike.
    void frame(task_object* task, int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        heap_objects.task_run(task);
    }
    void frames(task_object* task, int32_t n, int32_t ticks = 1) {
        for (int32_t i = 0; i < n; i++) frame(task, ticks);
    }
    // Steps the task one frame at a time from frame 1 to the last row's (the rows have a frame, in
    // order): after each step `each` checks what holds on every frame (a fatal failure stops the
    // steps), and on a row's frame `at_row` checks that row. Every row must be reached: rows out
    // of order or on a frame before 1 fail. No rows, no steps.
    template <class Rows, class AtRow>
    void step_rows(task_object* task, const Rows& rows, AtRow at_row,
                   const std::function<void(int32_t frame)>& each = nullptr) {
        // The loop's end is read from the last row, which does not exist in an empty list.
        if (std::size(rows) == 0) return;
        size_t next = 0;
        for (int32_t f = 1; f <= std::data(rows)[std::size(rows) - 1].frame; f++) {
            frame(task);
            if (each) each(f);
            // An ASSERT inside the callback returns only from the callback, so the failure has to
            // be looked for here to stop the stepping.
            if (HasFatalFailure()) return;
            // The index moves only when its row's frame comes up. With rows on frames 5, 3 and 8
            // it would wait for 3 for good, and the check after the loop would report it.
            if (next < std::size(rows) && std::data(rows)[next].frame == f) at_row(std::data(rows)[next++]);
        }
        EXPECT_EQ(next, std::size(rows)) << "a row's frame was never reached: the rows go by frame, from 1";
    }

    std::vector<uint8_t> pieces;
    sound_module_record saved_sound;
    bool sound_saved = false;
};

// ---- WSTAG545: the one-piece actor and the machine ----

// The map of 0x246: two pieces of type 1 (the actor binds the last), the machine's, two of type 3
// and one each of types 4 to 7.
enum : int32_t { FIRST_1 = 0, PIECE1 = 2, MACHINE = 3, FIRST_3 = 4, REVEALED_3 = 5 };
// The record each revealed piece binds, by its row.
const int32_t revealed_record[5] = {REVEALED_3, 6, 7, 8, 9};

// Puts the map of 0x246 under WSTAG545 and gives the machine in its resting state, with its pieces
// made and hidden.
class RevealMachine : public SceneActors {
protected:
    void SetUp() override {
        SceneActors::SetUp();
        p = load("WSTAG545", {piece(1), piece(0), piece(1), piece(2), piece(3), piece(3), piece(4), piece(5), piece(6),
                              piece(7)});
        ASSERT_NE(p, nullptr);
    }
    // The machine after its first frame (its pieces made) and one more (all hidden).
    task_object* machine() {
        // Two frames are needed: the first makes and places the pieces, and the second has them
        // hidden. Sounds recorded up to then are dropped, so tests see only those of their own
        // commands.
        task_object* m = wstag545_spawn_machine(WSTAG545_MACHINE_CLASS);
        frames(m, 2);
        recorded_sounds().clear();
        return m;
    }
    // The machine holds the task of row n in its place n, so running the machine steps the
    // revealed pieces as well.
    task_object* revealed(task_object* m, int32_t n) { return field_place(m, n); }

    map_piece* p = nullptr;
};

// The stage task runs once per row. A clear flag gives the actor in place 0 whatever the mode. A
// set flag gives no actor, and event 711 only in mode 26, with 25 and 27 as its neighbours.
TEST_F(RevealMachine, TheStageTaskMakesTheOnePieceActorWhileFlag4051IsClear) {
    struct row {
        const char* name;
        int32_t game_mode;
        bool flag_4051;
        bool actor;
        int32_t event; // in place 2; 0 none
    };
    const row rows[] = {
        {"flag clear, mode 0", 0, false, true, 0},
        {"flag clear, mode 26", 26, false, true, 0},
        {"flag set, mode 26", 26, true, false, 711},
        {"flag set, mode 25", 25, true, false, 0},
        {"flag set, mode 27", 27, true, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row needs a new field, as flags, tasks and the overlay's state would otherwise
        // carry over from the row before.
        SetUp();
        gamestate_flags.gamestate_flag_set(0x4051, r.flag_4051 ? 1 : 0);
        gamestate_data.game_mode = r.game_mode;
        task_object* stage = stage_entry(field_owner_new(1));
        stage_task(stage, stage->work);
        task_object* actor = field_place(stage, 0);
        EXPECT_EQ(actor != nullptr, r.actor);
        if (actor) {
            EXPECT_EQ(actor->cls, WSTAG545_PIECE1_CLASS);
            EXPECT_EQ(heap_objects.heap_objects_find(WSTAG545_PIECE1_CLASS, -1, -1), actor);
        }
        EXPECT_EQ(field_place(stage, 1), nullptr);
        task_object* event = field_place(stage, 2);
        EXPECT_EQ(event ? ((field_event*)event)->id : 0, r.event);
        EXPECT_EQ(stage->state, 1);
    }
}

TEST_F(RevealMachine, TheOnePieceActorStandsStillThenPlaysItsPaletteRowsOnCommand858) {
    task_object* a = wstag545_piece1_new();
    frames(a, 2);
    EXPECT_EQ(p[PIECE1].frame, 24);
    EXPECT_EQ(p[PIECE1].palette_row, 9);
    EXPECT_EQ(p[FIRST_1].frame, 0) << "the last piece of type 1 is the actor's";
    // Numbers on both sides of 858 and two of the machine's commands must leave the actor in state
    // 1, without a sound.
    for (int32_t other : {857, 859, 861, 864}) wstag545_piece1_command(a, other, 0);
    wstag545_piece1_command(nullptr, 858, 0);
    frame(a);
    EXPECT_EQ(a->state, 1) << "only 858 plays";
    EXPECT_TRUE(recorded_sounds().empty());

    wstag545_piece1_command(a, 858, 0);
    // The palette row shown on frames of the animation (the command's first frame is 1): image 9
    // for 25 units, 8 to 4 for 4, 3 for 6, 2 for 7, 1 and 0 for 8, then 1 to 8 for 10 each.
    const frame_image rows[] = {{1, 9},  {24, 9}, {25, 8}, {28, 8},  {29, 7},   {41, 4},  {45, 3},  {51, 2}, {58, 1},
                                {66, 0}, {73, 0}, {74, 1}, {84, 2},  {104, 4}, {143, 7}, {144, 8}, {153, 8}};
    // The lengths add up to the frames in the rows: 25, then five of 4 to reach 45, 6 to 51, 7 to
    // 58, two of 8 to 74, and eight of 10 to 154. The command's own frame already uses one unit,
    // so the first image shows for 24 frames.
    step_rows(
        a, rows, [&](const frame_image& r) { EXPECT_EQ(p[PIECE1].palette_row, r.image) << "frame " << r.frame; },
        [&](int32_t f) {
            ASSERT_EQ(a->state, 2) << "frame " << f;
            EXPECT_EQ(p[PIECE1].frame, 24);
        });
    // step_rows stops on a fatal failure but cannot end the test, so the test has to leave by
    // itself.
    if (HasFatalFailure()) return;
    frame(a);
    EXPECT_EQ(a->state, 1) << "the list ends on frame 154";
    EXPECT_EQ(p[PIECE1].palette_row, 9);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{PLAY_SOUND});
}

TEST_F(RevealMachine, ItsFirstFrameMovesEveryPieceOfEachRowsTypeToTheRowAndHidesTheBoundOnes) {
    task_object* m = wstag545_spawn_machine(WSTAG545_MACHINE_CLASS);
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG545_MACHINE_CLASS, -1, -1), m);
    frame(m);
    // Rows 0 to 4 stand for piece types 3 to 7. Type 3 has two pieces on the map and both are
    // moved to (648, 471), though the actor binds only the second.
    const int16_t at[5][2] = {{648, 471}, {815, 368}, {592, 287}, {775, 457}, {564, 369}};
    for (int32_t n = 0; n < 5; n++) {
        EXPECT_EQ(p[revealed_record[n]].x, at[n][0]) << "row " << n;
        EXPECT_EQ(p[revealed_record[n]].y, at[n][1]) << "row " << n;
    }
    EXPECT_EQ(p[FIRST_3].x, 648) << "every piece of the type moves";
    EXPECT_EQ(p[FIRST_3].y, 471);
    frame(m);
    for (int32_t n = 0; n < 5; n++) EXPECT_EQ(p[revealed_record[n]].visible, 0) << "row " << n;
    EXPECT_EQ(p[FIRST_3].visible, 1) << "only the last piece of the type is bound";
    EXPECT_EQ(p[MACHINE].visible, 0) << "the machine is hidden until commanded";
}

// Commands 861 to 863 act on the machine's own piece. 864 to 868 reveal the piece of row command -
// 864, so 866 reveals row 2. Other numbers still play the command sound but change nothing shown.
TEST_F(RevealMachine, EachCommandChoosesAnAnimationOrAPieceToReveal) {
    struct row {
        int32_t command;
        bool shown;
        int32_t image; // of the machine's piece after the command's frame
        int32_t revealed; // row of the piece revealed, -1 none
        std::vector<uint32_t> sounds;
    };
    const row rows[] = {
        {861, true, 0, -1, {COMMAND_SOUND}},
        {862, true, 10, -1, {COMMAND_SOUND}},
        {863, true, 10, -1, {COMMAND_SOUND, RUN_SOUND}},
        {864, false, 0, 0, {COMMAND_SOUND}},
        {865, false, 0, 1, {COMMAND_SOUND}},
        {866, false, 0, 2, {COMMAND_SOUND}},
        {867, false, 0, 3, {COMMAND_SOUND}},
        {868, false, 0, 4, {COMMAND_SOUND}},
        {858, false, 0, -1, {COMMAND_SOUND}},
        {860, false, 0, -1, {COMMAND_SOUND}},
        {869, false, 0, -1, {COMMAND_SOUND}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("command " + std::to_string(r.command));
        SetUp();
        task_object* m = machine();
        wstag545_machine_command(m, r.command, 0);
        frame(m);
        EXPECT_EQ(p[MACHINE].visible, r.shown ? 1 : 0);
        if (r.shown) {
            EXPECT_EQ(p[MACHINE].frame, r.image);
        }
        // All five rows are checked each time, so revealing a second piece by mistake fails. State
        // 2 is a piece playing its reveal, and state 1 one that waits hidden.
        for (int32_t n = 0; n < 5; n++) {
            EXPECT_EQ(revealed(m, n)->state, n == r.revealed ? 2 : 1) << "row " << n;
            EXPECT_EQ(p[revealed_record[n]].visible, n == r.revealed ? 1 : 0) << "row " << n;
            if (n == r.revealed) {
                EXPECT_EQ(p[revealed_record[n]].frame, 11);
            }
        }
        EXPECT_EQ(recorded_sounds(), r.sounds);
    }
    recorded_sounds().clear();
    wstag545_machine_command(nullptr, 861, 0);
    EXPECT_TRUE(recorded_sounds().empty()) << "a null task does nothing";
}

// Opening shows images 0 to 8 for 4 units each and is over on frame 36. Closing shows 10 for 4 and
// 9 for 10, and is over on frame 14. Substates 2 and 4 are the rests after them.
TEST_F(RevealMachine, OpeningAndClosingPlayOnceAndKeepTheirLastImage) {
    struct row {
        int32_t command;
        std::vector<frame_image> images; // after the command
        int32_t end_frame, end_image, end_substate;
    };
    const row rows[] = {
        {861, {{1, 0}, {3, 0}, {4, 1}, {8, 2}, {31, 7}, {32, 8}, {35, 8}}, 36, 8, 2},
        {862, {{1, 10}, {3, 10}, {4, 9}, {13, 9}}, 14, 9, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("command " + std::to_string(r.command));
        SetUp();
        task_object* m = machine();
        wstag545_machine_command(m, r.command, 0);
        step_rows(m, r.images,
                  [&](const frame_image& i) { EXPECT_EQ(p[MACHINE].frame, i.image) << "frame " << i.frame; });
        // Steps from the last listed image to the frame on which the animation ends, here one
        // frame in both rows: 35 to 36 and 13 to 14.
        frames(m, r.end_frame - r.images.back().frame);
        EXPECT_EQ(m->substate, r.end_substate);
        EXPECT_EQ(p[MACHINE].frame, r.end_image);
        frames(m, 50);
        EXPECT_EQ(p[MACHINE].frame, r.end_image) << "it stays";
        EXPECT_EQ(p[MACHINE].visible, 1);
    }
}

TEST_F(RevealMachine, RunningLoopsItsTwoImagesWithOneSound) {
    task_object* m = machine();
    wstag545_machine_command(m, 863, 0);
    std::vector<int32_t> images;
    for (int32_t f = 1; f <= 12; f++) {
        frame(m);
        images.push_back(p[MACHINE].frame);
    }
    // Both images last 4 units. The first 10 shows for only three frames because the command's
    // frame uses one unit, and from then on each value holds for four.
    EXPECT_EQ(images, (std::vector<int32_t>{10, 10, 10, 9, 9, 9, 9, 10, 10, 10, 10, 9}));
    // The list has come round many times by now, so a sound tied to the loop and not to the
    // command would show up again.
    frames(m, 100);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{COMMAND_SOUND, RUN_SOUND}));
}

TEST_F(RevealMachine, ARevealedPieceStepsItsImagesAndHoldsTheLast) {
    task_object* m = machine();
    wstag545_machine_command(m, 864, 0);
    map_piece& r = p[revealed_record[0]];
    // Images 11 and 12 for 4 units, 13 for 7, 14 for 9, 15 for 10, 16 for 8, 17 to 22 for 4, 23.
    const frame_image rows[] = {{1, 11},  {3, 11},  {4, 12},  {8, 13},  {14, 13},  {15, 14},  {24, 15}, {34, 16},
                                {42, 17}, {62, 22}, {65, 22}, {66, 23}, {165, 23}, {166, 23}, {400, 23}};
    // The changes follow from the lengths: 4 and 4 reach frame 8, 7 reaches 15, 9 reaches 24, 10
    // reaches 34, 8 reaches 42, and six of 4 reach 66, where image 23 stays with the piece still
    // visible.
    step_rows(m, rows, [&](const frame_image& row) {
        EXPECT_EQ(r.frame, row.image) << "frame " << row.frame;
        EXPECT_EQ(r.visible, 1);
    });
}

TEST_F(RevealMachine, Command864AgainReplaysTheFirstPiecesRevealFromTheStart) {
    task_object* m = machine();
    wstag545_machine_command(m, 864, 0);
    // Frame 20 lies inside image 14, which shows from 15 to 23, so a return to 11 can only come
    // from a restart.
    frames(m, 20);
    ASSERT_EQ(p[REVEALED_3].frame, 14);
    wstag545_machine_command(m, 864, 0);
    frame(m);
    EXPECT_EQ(p[REVEALED_3].frame, 11);
    EXPECT_EQ(revealed(m, 0)->state, 2);
}

// The machine remembers one piece to reveal and one animation, and its next frame acts on both. A
// later command replaces only the choice of its own kind, so 866 and 862 both take effect. The
// sounds come at once, one per command.
TEST_F(RevealMachine, OfTwoCommandsInOneFrameTheLastRevealAndTheLastAnimationWin) {
    task_object* m = machine();
    for (int32_t command : {865, 861, 866, 862}) wstag545_machine_command(m, command, 0);
    frame(m);
    EXPECT_EQ(revealed(m, 1)->state, 1) << "865's reveal is replaced";
    EXPECT_EQ(p[revealed_record[1]].visible, 0);
    EXPECT_EQ(revealed(m, 2)->state, 2);
    EXPECT_EQ(p[revealed_record[2]].frame, 11);
    EXPECT_EQ(m->substate, 3) << "the closing, as 862 asked last";
    EXPECT_EQ(p[MACHINE].frame, 10);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(4, COMMAND_SOUND));
}

TEST_F(RevealMachine, Command862DuringTheOpeningStartsTheClosingAtOnce) {
    task_object* m = machine();
    wstag545_machine_command(m, 861, 0);
    // After five frames the opening is on image 1, which shows from frame 4 to 7, far from its end
    // on 36.
    frames(m, 5);
    ASSERT_EQ(p[MACHINE].frame, 1);
    wstag545_machine_command(m, 862, 0);
    frame(m);
    EXPECT_EQ(p[MACHINE].frame, 10);
    // With the frame already run this makes 14, the full length of the closing, so none of it was
    // skipped by the early start.
    frames(m, 13);
    EXPECT_EQ(m->substate, 4);
    EXPECT_EQ(p[MACHINE].frame, 9);
}

TEST_F(RevealMachine, ARevealCommandDuringTheOpeningRestartsIt) {
    // Every command sets the step to 0, and the opening's step 0 resets its stepper.
    task_object* m = machine();
    wstag545_machine_command(m, 861, 0);
    // Nine frames bring the opening to image 2, shown from 8 to 11, so image 0 afterwards proves
    // the restart.
    frames(m, 9);
    ASSERT_EQ(p[MACHINE].frame, 2);
    wstag545_machine_command(m, 865, 0);
    frame(m);
    EXPECT_EQ(p[MACHINE].frame, 0);
    EXPECT_EQ(m->substate, 1);
}

// A missing piece is logged and skipped while the others keep working. Here type 3 has a single
// piece, at index 1, so that record is row 0's.
TEST_F(RevealMachine, PiecesTheMapLacksAreNamedAndLeftOut) {
    // No machine piece (type 2) and no piece of type 5: the rest still runs.
    p = load("WSTAG545", {piece(1), piece(3), piece(4), piece(6), piece(7)});
    ASSERT_NE(p, nullptr);
    task_object* m = machine();
    EXPECT_EQ(log_lines_with("object 848: the map has no piece of type 2"), 1);
    EXPECT_EQ(log_lines_with("no piece of type 5"), 1);
    // 861 animates the absent machine piece and 866 reveals the absent type 5, so both must be
    // harmless. 864 then has to work on the piece that exists.
    for (int32_t command : {861, 866, 864}) {
        wstag545_machine_command(m, command, 0);
        // Three frames are the most that keep image 11 on show, since image 12 comes on the
        // fourth.
        frames(m, 3);
    }
    EXPECT_EQ(p[1].frame, 11) << "the first row's piece is revealed";
    EXPECT_EQ(p[1].x, 648);
}

// ---- WSTAG620: the four-slot scene actor ----

class FourSlotActor : public SceneActors {
protected:
    void SetUp() override {
        SceneActors::SetUp();
        // Pieces of types 0 to 4 among others of type 0: the slots take types 1 to 4.
        p = load("WSTAG620", {piece(0), piece(1), piece(0), piece(2), piece(3), piece(0), piece(4), piece(0)});
        ASSERT_NE(p, nullptr);
    }
    // The actor after its first frame.
    task_object* actor() {
        // This first frame is not counted in the tests: their frame 1 is the one after it.
        task_object* a = wstag620_spawn_actor(849);
        frame(a);
        return a;
    }
    // The mode table is the overlay's data: loading it again gives back what a test changed.
    void TearDown() override {
        // Some tests point the mode table at arrays local to the test body. Those are gone once
        // the body ends, so the overlay's own lists must be put back before anything else runs.
        stage_script_load("WSTAG620");
        SceneActors::TearDown();
    }
    map_piece& slot(int32_t n) {
        // Map indices of the pieces of types 1 to 4, skipping those of type 0 between them.
        const int32_t record[4] = {1, 3, 4, 6};
        return p[record[n]];
    }
    map_piece* p = nullptr;
};

TEST_F(FourSlotActor, SlotsZeroAndOnePlayTheirOpeningsThenLoopInThePaletteRow) {
    task_object* a = actor();
    EXPECT_EQ(heap_objects.heap_objects_find(849, -1, -1), a);
    // (frame, slot 0's row, slot 1's row): slot 0's opening 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4,
    // 3, 2, 1, 0, 0 at 6 each, then 0, 1, 2, 1, ...; slot 1's 2 to 10 at 12 each, then 9, 10, 9, 8.
    struct row {
        int32_t frame, slot0, slot1;
    };
    const row rows[] = {{1, 0, 2},     {5, 0, 2},    {18, 1, 3},   {20, 1, 3},    {60, 6, 7},   {102, 0, 10},
                        {107, 0, 10},  {108, 0, 10}, {109, 0, 9},  {114, 1, 9},   {120, 2, 10}, {126, 1, 10},
                        {132, 0, 9},   {144, 2, 8},  {156, 0, 9},  {157, 0, 9}};
    // Both openings last 108 units, 18 steps of 6 and 9 steps of 12. On frame 108 the last opening
    // row still shows, so slot 1 has 10 there and 9 on 109. The loop's time runs from 108 all the
    // same, and its next step comes on 120.
    step_rows(a, rows, [&](const row& r) {
        EXPECT_EQ(slot(0).palette_row, r.slot0) << "frame " << r.frame;
        EXPECT_EQ(slot(1).palette_row, r.slot1) << "frame " << r.frame;
        EXPECT_EQ(slot(0).visible, 1);
        EXPECT_EQ(slot(1).visible, 1);
    });
    EXPECT_EQ(slot(0).frame, 0) << "slots 0 to 2 leave the image byte alone";
    EXPECT_EQ(slot(1).frame, 0);
}

TEST_F(FourSlotActor, Slot2Waits90UnitsHiddenAndSlot3108BeforeTheyPlayAndBothEndHidden) {
    task_object* a = actor();
    struct row {
        int32_t frame;
        bool shown2;
        int32_t row2;
        bool shown3;
        int32_t image3;
    };
    // Slot 2: 0, 1, 2, 3, 4, 3, 4, 3, 4, 3, 2, 1, 2, 1, 2, 1 at 6 each after 90; slot 3: 50 to 54,
    // 56 to 59 at 6 each after 108.
    const row rows[] = {{1, false, 0, false, 0},    {89, false, 0, false, 0},  {90, true, 0, false, 0},
                        {96, true, 1, false, 0},    {107, true, 2, false, 0},  {108, true, 3, true, 50},
                        {120, true, 3, true, 52},   {138, true, 4, true, 56},  {161, true, 1, true, 59},
                        {162, true, 2, false, 59},  {185, true, 1, false, 59}, {186, false, 1, false, 59},
                        {300, false, 1, false, 59}};
    // Slot 2 has 16 steps of 6 after 90 units and is hidden on 186. Slot 3 has 9 steps of 6 after
    // 108 and is hidden on 162. Step 55 is absent from slot 3's list, so 54 is followed by 56 on
    // frame 138.
    step_rows(a, rows, [&](const row& r) {
        EXPECT_EQ(slot(2).visible, r.shown2 ? 1 : 0) << "frame " << r.frame;
        // While the piece is hidden its row has no visible effect, so it is checked only when
        // shown.
        if (r.shown2) {
            EXPECT_EQ(slot(2).palette_row, r.row2) << "frame " << r.frame;
        }
        EXPECT_EQ(slot(3).visible, r.shown3 ? 1 : 0) << "frame " << r.frame;
        if (r.shown3) {
            EXPECT_EQ(slot(3).frame, r.image3) << "frame " << r.frame;
        }
    });
    EXPECT_EQ(slot(3).palette_row, 0) << "slot 3 writes the image byte";
    const auto* actor = (const wstag620_actor*)a;
    // Mode 0 marks a slot that has finished. It plays nothing more and its piece stays hidden.
    EXPECT_EQ(actor->slots[2].mode, 0);
    EXPECT_EQ(actor->slots[3].mode, 0);
}

TEST_F(FourSlotActor, Slot3PlaysItsSoundOnceOnImage52) {
    task_object* a = actor();
    // Image 52 is the third step after the wait, on 108 + 12 = 120, so 119 frames are the last
    // silent moment.
    frames(a, 119);
    EXPECT_TRUE(recorded_sounds().empty());
    frame(a);
    ASSERT_EQ(slot(3).frame, 52);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SCENE_SOUND});
    frames(a, 200);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SCENE_SOUND});
}

TEST_F(FourSlotActor, TheSoundPlaysOncePerActorEvenWhenTheListShows52Again) {
    const frame_list_entry twice[] = {{52, 6}, {53, 6}, {52, 6}, {52, 6}, {FRAME_LIST_END, 999}};
    // The table goes slot by slot with WSTAG620_MODES entries each, so this is mode 1 of slot 3,
    // the one it starts in. The test's list takes the place of the wait, and image 52 shows at
    // once.
    wstag620_modes[3 * WSTAG620_MODES + 1].list = twice;
    task_object* a = actor();
    // Image 53 comes on frame 6 and 52 returns on frame 12, so 30 frames pass the second showing,
    // which has to be silent.
    frames(a, 30);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SCENE_SOUND});
    // The note that the sound was played belongs to the actor, so a new one plays it again. Its
    // first frame sets it up and its second shows image 52.
    task_object* second = wstag620_spawn_actor(849);
    frame(second);
    frame(second);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(2, SCENE_SOUND)) << "each actor has its own";
}

TEST_F(FourSlotActor, AFrameLongerThanAStepAdvancesSeveralStepsAndShowsTheFirstReached) {
    const frame_list_entry short_steps[] = {{1, 2}, {2, 1}, {3, 1}, {4, 6}, {5, 6}, {FRAME_LIST_END, 999}};
    wstag620_modes[0 * WSTAG620_MODES + 2].list = short_steps;
    task_object* a = actor();
    // The remainder goes 2 - 4 = -2, then step 2 makes it -1, step 3 makes it 0, which still
    // counts as used up, and step 4 makes it 6. The picture is the first step reached, 2, though
    // the slot already stands on 4.
    frame(a, 4);
    EXPECT_EQ(slot(0).palette_row, 2) << "2 - 4 units: steps 2, 3 and 4 are passed, the first shows";
    // 6 - 4 leaves 2 units, so no step is passed and the slot now shows the step it stands on. The
    // next frame takes it to -2 and on to step 5.
    frame(a, 4);
    EXPECT_EQ(slot(0).palette_row, 4);
    frame(a, 4);
    EXPECT_EQ(slot(0).palette_row, 5);
}

TEST_F(FourSlotActor, SlotsWithoutAPieceAreNamedAndLeftOut) {
    p = load("WSTAG620", {piece(0), piece(1), piece(2)});
    ASSERT_NE(p, nullptr);
    task_object* a = actor();
    EXPECT_EQ(log_lines_with("the four-slot actor (class 849) found 2 of its 4 map piece(s)"), 1);
    // At frame 200 the loops are 92 units old. Slot 0 is in its 16th step of 6, the fourth of its
    // four, row 1. Slot 1 is in its 8th step of 12, also the fourth, row 8.
    frames(a, 200);
    EXPECT_EQ(p[1].palette_row, 1) << "slot 0 still loops";
    EXPECT_EQ(p[2].palette_row, 8) << "and slot 1";
    EXPECT_TRUE(recorded_sounds().empty()) << "slot 3 has no piece to show its image 52";
}

// ---- The scene actors of maps 0x246 and 0x255 outlive the event that made them ----

// An event that the stage task starts on the map's first frame makes the actor through command
// 1/1 of the field's script-object table and ends a few frames later: the machine set running
// (map 0x246), the four-slot scene actor (map 0x255). The actors live until the map is left: long
// after the event has gone their loops still step the map's pieces, the machine's image every 4
// frames, slot 0's palette row every 6, and slot 3 plays its sound on image 52; when the field
// ends, the actor goes with it.
TEST_F(SceneActors, TheMachineAndTheSceneActorRunOnAfterTheirEventUntilTheMapIsLeft) {
    const struct {
        const char* overlay;
        int32_t game_mode;
        std::vector<int32_t> flags;
        int32_t event_index, event_place, object;
        std::vector<int16_t> script;
        std::vector<map_piece> pieces;
        int32_t record;  // the piece whose loop is watched
        bool palette;    // its palette row steps, else its image
        int32_t period;  // frames each value of the loop shows
        std::vector<uint32_t> sounds; // played after the event has ended
    } cases[] = {
        {"WSTAG545", 26, {0x4051}, 1, 2, WSTAG545_MACHINE_CLASS,
         {0x0101, 848, 0, 0, 0x0300, 2, 0x0101, 848, 863, 0, 0x0300, 10, 0x0000},
         {piece(1), piece(0), piece(1), piece(2), piece(3), piece(3), piece(4), piece(5), piece(6), piece(7)}, MACHINE,
         false, 4, {}},
        {"WSTAG620", 19, {}, 0, 0, 849, {0x0101, 849, 0, 0, 0x0300, 2, 0x0000},
         {piece(0), piece(1), piece(0), piece(2), piece(3), piece(0), piece(4), piece(0)}, 1, true, 6, {SCENE_SOUND}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        SetUp();
        for (int32_t f : c.flags) gamestate_flags.gamestate_flag_set(f, 1);
        const wstag_desc* d = stage_script_load(c.overlay);
        ASSERT_NE(d, nullptr);
        // The overlay's event now reads the case's script, which stays alive as long as the cases
        // do. This has to follow the load, because loading brings back the overlay's own data.
        d->data->scripts[c.event_index] = c.script.data();
        const std::string object = "object " + std::to_string(c.object);
        // Looks up a routine by its role name, such as "object 848 constructor", in the form the
        // script-object table stores it.
        auto routine = [&](const char* kind) { return (uint64_t)(uintptr_t)wstag_routine_of(d, (object + kind).c_str()); };
        field_script_objects[0] = {c.object, 0, routine(" constructor"), routine(" command")};
        field_script_objects[1] = {};
        ASSERT_NE(field_script_objects[0].constructor, 0u);
        field_main* main = field_main_running(c.game_mode);
        task_object* stage = stage_entry(&main->task);
        // With the stage in its place under the field's main task, running or ending the main task
        // does the same to the stage and what hangs below it.
        field_place(&main->task, FIELD_PLACE_STAGE) = stage;
        d->data->events[c.event_index].text_entry = 0; // no texts to wait for
        pieces = map_pieces_build(c.pieces);
        field_stage_info.map_sprites = pieces.data();
        auto* p = (map_piece*)pieces.data();
        auto value = [&] { return c.palette ? p[c.record].palette_row : p[c.record].frame; };

        frame(&main->task);
        ASSERT_NE(field_place(stage, c.event_place), nullptr) << "the stage task started the event";
        int32_t ended_at = 0;
        // The event is over when its place in the stage is empty. The limit of 60 frames keeps an
        // event that never ends from hanging the test.
        for (int32_t f = 1; f <= 60 && !ended_at; f++) {
            frame(&main->task);
            if (!field_place(stage, c.event_place)) ended_at = f;
        }
        ASSERT_GT(ended_at, 0) << "the event ended";
        // Only sounds after the event's end matter. Slot 3's comes on the actor's frame 120, well
        // after that and within the 300 frames that follow.
        recorded_sounds().clear();
        frames(&main->task, 300);
        EXPECT_EQ(recorded_sounds(), c.sounds);
        // The loop goes on: over 60 more frames the value changes every `period` frames.
        std::vector<int32_t> runs{1};
        int32_t last = value();
        for (int32_t f = 0; f < 60; f++) {
            frame(&main->task);
            // Counts how many frames in a row show the same value: an unchanged one lengthens the
            // current run, and a new one opens the next.
            if (value() == last) runs.back()++;
            else runs.push_back(1);
            last = value();
        }
        ASSERT_GE(runs.size(), 3u) << "the loop stopped on " << last;
        // The first and last runs are cut off by the start and end of the 60 frames, so only those
        // between must have the full length. That is why at least three runs are needed.
        for (size_t k = 1; k + 1 < runs.size(); k++) EXPECT_EQ(runs[k], c.period) << "run " << k;
        EXPECT_EQ(p[c.record].visible, 1);

        // Ending the field's main task is how the map is left here, and the actor must no longer
        // be found by its class.
        heap_objects.task_kill(&main->task);
        EXPECT_EQ(heap_objects.heap_objects_find(c.object, -1, -1), nullptr) << "it ends with the map";
        TearDown();
    }
}

// ---- WSTAG680: the moving pieces ----

// The map of 0x25F: three pieces of type 0, the animated ones (types 1, 2, 3, 3, 4, 3, 4, 5, 4,
// 6, 7), then the sliders' types 8, 10 and 9.
const uint8_t moving_types[] = {0, 0, 0, 1, 2, 3, 3, 4, 3, 4, 5, 4, 6, 7, 8, 10, 9};
// Indices into the map's pieces: the eleven animated ones follow the three of type 0. The sliders
// stand in the order 8, 10, 9, which makes the type-9 piece slider 2.
enum : int32_t { FIRST_ANIMATED = 3, SLIDER_8 = 14, SLIDER_10 = 15, SLIDER_9 = 16 };

// Puts all pieces at y 100 under WSTAG680, with an owner for the tests that add a player.
class MovingPiecesActor : public SceneActors {
protected:
    void SetUp() override {
        SceneActors::SetUp();
        std::vector<map_piece> list;
        for (uint8_t type : moving_types) list.push_back(piece(type, 0, 100));
        p = load("WSTAG680", list);
        ASSERT_NE(p, nullptr);
        owner = field_owner_new(1);
    }
    // The slot lists are the overlay's data: loading it again gives back what a test changed.
    void TearDown() override {
        stage_script_load("WSTAG680");
        SceneActors::TearDown();
    }
    // The actor after its first frame.
    wstag680_actor* actor() {
        task_object* a = wstag680_spawn_actor(814);
        frame(a);
        // Sounds from making the actor are dropped, so the tests count only those of commands.
        recorded_sounds().clear();
        return (wstag680_actor*)a;
    }
    map_piece* p = nullptr;
    task_object* owner = nullptr;
};

// A command starts the pieces of type command - 828. For 831 that is type 3, found in slots 2, 3
// and 5, along with slider 0. A repeat leaves the same ones active but plays the sound again.
TEST_F(MovingPiecesActor, EachGroupCommandStartsItsPiecesAndSlidersWithTheSoundEvenOnARepeat) {
    struct row {
        int32_t command;
        std::vector<int32_t> slots; // the piece slots started, in table order
        int32_t slider;             // -1 none
    };
    const row rows[] = {
        {829, {0}, -1},          {830, {1}, -1},      {831, {2, 3, 5}, 0}, {832, {4, 6, 8}, -1},
        {833, {7}, 2},           {834, {9}, -1},      {835, {10}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("command " + std::to_string(r.command));
        SetUp();
        wstag680_actor* a = actor();
        for (int32_t time = 1; time <= 2; time++) {
            wstag680_pieces_command(&a->task, r.command, 0);
            EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>((size_t)time, GROUP_SOUND));
            for (int32_t n = 0; n < WSTAG680_PIECES; n++) {
                bool started = std::find(r.slots.begin(), r.slots.end(), n) != r.slots.end();
                EXPECT_EQ(a->pieces[n].active, started ? 1 : 0) << "slot " << n;
                // Slots are filled in map order, so slot n is always the nth animated piece,
                // whatever its type.
                EXPECT_EQ(a->pieces[n].piece, &p[FIRST_ANIMATED + n]) << "slot " << n;
            }
            for (int32_t n = 0; n < WSTAG680_SLIDERS; n++) EXPECT_EQ(a->sliders[n].active, n == r.slider ? 1 : 0);
        }
    }
}

TEST_F(MovingPiecesActor, OtherCommandsAndANullActorDoNothing) {
    wstag680_actor* a = actor();
    // 828 and 836 border the group commands 829 to 835, and 890 and 892 border the push, 891.
    for (int32_t command : {828, 836, 890, 892, 0}) wstag680_pieces_command(&a->task, command, 0);
    wstag680_pieces_command(nullptr, 829, 0);
    EXPECT_TRUE(recorded_sounds().empty());
    for (const wstag680_piece& s : a->pieces) EXPECT_EQ(s.active, 0);
    for (const wstag680_slider& s : a->sliders) EXPECT_EQ(s.active, 0);
    EXPECT_EQ(a->push_active, 0);
}

TEST_F(MovingPiecesActor, AStartedPieceWalksItsImagesAndStepsForwardOnEachWrap) {
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 829, 0); // slot 0: images 14 to 16, advance 72
    map_piece& s = p[FIRST_ANIMATED];
    struct row {
        int32_t frame, image, y;
    };
    const row rows[] = {{1, 14, 100},  {5, 14, 100},  {6, 15, 100},  {12, 16, 100}, {17, 16, 100},
                        {18, 14, 172}, {35, 16, 172}, {36, 14, 244}, {54, 14, 316}, {72, 14, 388}};
    // Three images of 6 units make a round of 18 frames, and y grows by 72 only when the list
    // wraps: 172 on 18, 244 on 36, 388 on 72.
    step_rows(&a->task, rows, [&](const row& r) {
        EXPECT_EQ(s.frame, r.image) << "frame " << r.frame;
        EXPECT_EQ(s.y, r.y) << "frame " << r.frame;
    });
    EXPECT_EQ(a->pieces[0].active, 1) << "y 388 is not past 400";
    // The fifth wrap, on frame 90, gives 460, the first value past 400, and the piece stops there.
    frames(&a->task, 18);
    EXPECT_EQ(s.y, 460);
    EXPECT_EQ(a->pieces[0].active, 0);
    frames(&a->task, 40);
    EXPECT_EQ(s.y, 460) << "a stopped piece stays where it is";
    EXPECT_EQ(s.frame, 14);
    EXPECT_EQ(p[FIRST_ANIMATED + 1].y, 100) << "another group stays still";
}

TEST_F(MovingPiecesActor, APieceStartedPastY400StopsAfterOneStep) {
    p[FIRST_ANIMATED].y = 401;
    // 99 is in none of the images the walk shows, so a change to 14 proves that one step was taken
    // before the stop.
    p[FIRST_ANIMATED].frame = 99;
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 829, 0);
    frame(&a->task);
    EXPECT_EQ(p[FIRST_ANIMATED].frame, 14) << "it takes one step";
    EXPECT_EQ(a->pieces[0].active, 0);
    frames(&a->task, 20);
    EXPECT_EQ(p[FIRST_ANIMATED].frame, 14);
    EXPECT_EQ(p[FIRST_ANIMATED].y, 401);
}

TEST_F(MovingPiecesActor, SeveralWrapsInOneFrameGiveOneAdvance) {
    const wstag680_walk_step short_walk[] = {{1, 1, 0}, {2, 1, 0}, {FRAME_LIST_END, 0, 40}};
    wstag680_slot_lists[0] = short_walk;
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 829, 0);
    // The remainder goes from -3 to -2 on step 2, to -1 on the wrap to step 1, to 0 on step 2
    // again, and to 1 on the second wrap. Adding per wrap would give y 180.
    frame(&a->task, 4); // 1 - 4 units: two wraps
    EXPECT_EQ(p[FIRST_ANIMATED].y, 140) << "the advance is set, not added, by each wrap";
    EXPECT_EQ(p[FIRST_ANIMATED].frame, 2) << "the first step reached shows";
}

TEST_F(MovingPiecesActor, ASliderSpeedsUpAndStopsPastY400) {
    p[SLIDER_8].y = 0;
    p[SLIDER_10].y = 399;
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 831, 0); // slider 0: the type-8 piece
    wstag680_pieces_command(&a->task, 835, 0); // slider 1: the type-10 piece
    std::vector<int32_t> ys8, ys10;
    for (int32_t f = 1; f <= 6; f++) {
        frame(&a->task);
        ys8.push_back(p[SLIDER_8].y);
        ys10.push_back(p[SLIDER_10].y);
    }
    // 128 per unit into the speed, its high byte added each frame: 0, 1, 1, 2, 2, 3.
    EXPECT_EQ(ys8, (std::vector<int32_t>{0, 1, 2, 4, 6, 9}));
    // 400 is not past 400, so the slider moves once more to 401 and stops there.
    EXPECT_EQ(ys10, (std::vector<int32_t>{399, 400, 401, 401, 401, 401}));
    EXPECT_EQ(a->sliders[1].active, 0);
    EXPECT_EQ(p[SLIDER_9].y, 100) << "slider 2 was not started";
    frame(&a->task, 4);
    // After six frames the speed is 768. Four units add 512, and the high byte of 1280 is 5, so y
    // goes from 9 to 14.
    EXPECT_EQ(p[SLIDER_8].y, 9 + (768 + 512) / 256) << "the speed grows with the frame time";
}

// The two added pieces come last on the map, at 17 and 18, after all slots are taken. They share
// types with groups that are started, so only the lack of a slot keeps them still.
TEST_F(MovingPiecesActor, AMapWithMorePiecesThanTheActorHoldsLeavesTheRestStill) {
    std::vector<map_piece> list;
    for (uint8_t type : moving_types) list.push_back(piece(type, 0, 100));
    list.push_back(piece(1, 0, 100)); // a twelfth animated piece
    list.push_back(piece(8, 0, 100)); // a fourth slider
    p = load("WSTAG680", list);
    ASSERT_NE(p, nullptr);
    wstag680_actor* a = actor();
    EXPECT_EQ(log_lines_with("2 piece(s) more than the actor holds"), 1);
    wstag680_pieces_command(&a->task, 829, 0);
    wstag680_pieces_command(&a->task, 831, 0);
    frames(&a->task, 18);
    EXPECT_EQ(p[FIRST_ANIMATED].y, 172);
    EXPECT_EQ(p[17].y, 100);
    EXPECT_EQ(p[18].y, 100);
}

TEST_F(MovingPiecesActor, WithoutSlidersOrPlayerTheCommandsStillStartTheGroups) {
    p = load("WSTAG680", {piece(1, 0, 100), piece(7, 0, 100)});
    ASSERT_NE(p, nullptr);
    wstag680_actor* a = actor();
    // 831 and 833 find none of their pieces here and still play the sound. 835 moves the type-7
    // piece, and 891 starts a push that has no one to move.
    for (int32_t command : {831, 833, 835, 891}) wstag680_pieces_command(&a->task, command, 0);
    frames(&a->task, 130);
    EXPECT_EQ(p[1].frame, 10) << "group 7's piece walks its list";
    EXPECT_EQ(p[1].y, 420) << "and stops past y 400";
    EXPECT_EQ(a->push_active, 0) << "the push runs out without a player";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(3, GROUP_SOUND));
}

TEST_F(MovingPiecesActor, Command835DropsThePlayersShadow) {
    field_actor* player = field_actor_put(owner, 0, 2, 0, 100, 100);
    player->shadow = 1;
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 834, 0);
    EXPECT_EQ(player->shadow, 1);
    // The shadow goes when the command is given, before any frame is run.
    wstag680_pieces_command(&a->task, 835, 0);
    EXPECT_EQ(player->shadow, 0);
}

TEST_F(MovingPiecesActor, ThePushCarriesThePlayerFor122FramesAndALaterPushForOneMore) {
    field_actor* player = field_actor_put(owner, 0, 2, 0, 100, 100);
    wstag680_actor* a = actor();
    wstag680_pieces_command(&a->task, 891, 0);
    EXPECT_TRUE(recorded_sounds().empty()) << "the push has no sound";
    const int32_t start = player->y;
    frame(&a->task);
    EXPECT_EQ(player->y - start, 64);
    frame(&a->task);
    EXPECT_EQ(player->y - start, 64 + 128);
    frames(&a->task, 120);
    // The speed is 64 on the first frame and 64 more on each next one, so the sum over 122 frames
    // is 64 * 7503 = 480192. The push then ends by itself.
    EXPECT_EQ(player->y - start, 64 * (122 * 123 / 2)) << "122 frames, 64 more speed each";
    EXPECT_EQ(a->push_active, 0);
    frames(&a->task, 10);
    EXPECT_EQ(player->y - start, 64 * (122 * 123 / 2));

    // A new push takes up the old speed and count instead of starting over. It moves the player
    // once by 64 * 123 = 7872 and is over again.
    wstag680_pieces_command(&a->task, 891, 0);
    frames(&a->task, 10);
    EXPECT_EQ(player->y - start, 64 * (122 * 123 / 2) + 64 * 123) << "exactly one more frame";
}

}} // namespace
