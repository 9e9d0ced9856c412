// The field's built-in stage of map 0x210 (its scene chain, the choice prompt and the answers'
// story flags) and the field's own script objects reached through the script-object table: the
// marks over actors, the map effects and the lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/gpu/gpu_state.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/fieldstg_80096000.h"
#include "src/fieldstg/fieldstg_80097400.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gfx.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// Runs the field's tasks frame by frame under one owner task with numbered places and compares
// what they leave behind: stage info, story flags, sounds, piece visibility, positions and drawn
// sprites. The base fixture powers the field on, puts a main task and a player in the owner,
// serves the texts and window sprites and hooks the flag setter. Derived fixtures add a
// script-object table, then a map layer with a test sprite bank, or helpers that ride the lift.
// Script objects are mostly commanded through a small event script built by the test, sometimes by
// a direct call. Tests with a case table call SetUp and often TearDown themselves for a case, on
// top of the calls gtest makes.
enum : int32_t {
    OWNER_PLACES = 8,
    MAIN_PLACE = 1,
    PLAYER_PLACE = 2,
    STAGE_PLACE = 3,
    EVENT_PLACE = 4,
    CAMERA_PLACE = 5,
    ACTOR_PLACE = 6,
    PLAYER_Y = 300,
};

// Pad bits, joined with | when buttons share a frame: UP | CONFIRM is 0x2010.
enum : uint16_t { UP = 1 << 4, DOWN = 1 << 6, CONFIRM = 1 << 13 };

const int16_t end_script[] = {0x0000};

// The story flags set, in order, besides setting them.
std::vector<std::pair<int32_t, int32_t>> flags_set;
// The setter found at set-up. The recorder forwards to it, so flags really change while they are
// logged.
void (*real_flag_set)(int32_t, int32_t);
void record_flag_set(int32_t id, int32_t value) {
    flags_set.push_back({id, value});
    real_flag_set(id, value);
}

// The scenes' flags 0x7074 to 0x707D are conditions: condition b holds in the game modes of
// range b.
void scene_condition_holds(int32_t b, int32_t game_mode) {
    // The condition stores the index its range is about to get, so it has to be added before the
    // next line raises the range count. The range starts and ends at the same mode, which makes
    // the flag hold in that one game mode.
    gamestate_conditions[gamestate_condition_count++] = {(uint8_t)b, 0x30, (uint8_t)gamestate_mode_range_count};
    gamestate_mode_ranges[gamestate_mode_range_count++] = {(uint8_t)game_mode, (uint8_t)game_mode};
}

// Prompt kind 0's texts: file 281 of the language, entry 2, lines 1 to 3; and the window sprites
// its frame is drawn from, which the game keeps loaded.
void serve_prompt_texts() {
    battle_file_serve(281 + records_language, entry_file({{0}, {0}, string_table({"T", "QUESTION", "YES", "NO"})}));
    battle_file_serve(646, entry_file({window_bank_build()}));
}

std::string window_text(task_object* prompt, int32_t place) {
    // The window must exist at that place, as it is read without a check; a window without text
    // yet gives an empty string. The text is cut by its stored length, not by a terminator.
    const message_text& t = ((message_window*)field_place(prompt, place))->texts[0];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

// Returns a reference into the game's own table, so a test can swap an event's script in place. An
// unknown id fails the test but still has to return something, hence the first record.
field_event_record& builtin_event(int32_t id) {
    for (field_event_record& r : field_builtin_events)
        if (r.id == id) return r;
    ADD_FAILURE() << "no built-in event " << id;
    return field_builtin_events[0];
}

// Pieces start visible, so that a hidden one proves that something hid it. Fields not named here
// are zero.
map_piece piece(uint8_t type, int16_t y) {
    map_piece p{};
    p.visible = 1;
    p.type = type;
    p.margin = 1;
    p.y = y;
    return p;
}

// SetUp can run again within a test, so it resets the field first and rebuilds each member. A
// second TearDown is harmless as well: it writes the same saved setter back.
class FieldBuiltin : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        owner = field_owner_new(OWNER_PLACES);
        main = field_main_running(5);
        field_place(owner, MAIN_PLACE) = &main->task;
        gamestate_data.current_map = FIELD_BUILTIN_MAP;
        // The position is given in whole pixels, while the actor keeps it in 1/256 pixel: y 300 is
        // later read back as 300 * 256.
        player = field_actor_put(owner, PLAYER_PLACE, 2, 0, 100, PLAYER_Y);
        // Scene 0's introduction, both answers and the scene after it end at once.
        for (int32_t id : {1331, 1333, 1334, 1336}) builtin_event(id).script = end_script;
        // Tests address pieces by index, so the order matters: 1 is the lift's top, 2 its cage, 3
        // and 7 are both of type 100. The second piece of type 100 shows whether a command reaches
        // beyond the first match.
        pieces = map_pieces_build({piece(1, 50), piece(3, 200), piece(2, 210), piece(100, 0), piece(101, 0),
                                   piece(105, 0), piece(106, 0), piece(100, 0)});
        // The game gets a pointer into the vector, so this must follow the assignment above and
        // the vector must not be resized while the stage runs.
        field_builtin_data.map_sprites = pieces.data();
        serve_prompt_texts();
        pad_state.pad_reset_map(0);
        flags_set.clear();
        // Saved before the hook goes in. In the other order the recorder would save itself and
        // call itself without end.
        real_flag_set = gamestate_flags.gamestate_flag_set;
        gamestate_flags.gamestate_flag_set = record_flag_set;
    }
    void TearDown() override {
        gamestate_flags.gamestate_flag_set = real_flag_set;
        field_power_on();
    }

    map_piece* pieces_at() { return (map_piece*)pieces.data(); }
    task_object* stage() { return field_place(owner, STAGE_PLACE); }
    // The stage keeps its running event in its own place 1, which is null between events and once
    // a scene is over. The stage itself has to be entered first.
    field_event* stage_event() { return (field_event*)field_place(stage(), 1); }
    // pads holds one button mask per frame, in order.
    void run(int32_t frames, const std::vector<uint16_t>& pads = {}) { battle_run_frames(owner, frames, pads); }

    // The built-in stage entered as the map's stage entry.
    void enter() { field_place(owner, STAGE_PLACE) = field_builtin_stage_entry(&main->task); }

    task_object* owner = nullptr;
    field_main* main = nullptr;
    field_actor* player = nullptr;
    // The raw bytes behind the map pieces. The game writes its changes here, so tests see a hidden
    // or moved piece by reading them back through pieces_at.
    std::vector<uint8_t> pieces;
};

TEST_F(FieldBuiltin, TheInitFillsTheStageInfoOfMap0x210) {
    // The modes are interleaved on purpose: 5 and 39 share one music, 6 and 45 the other, so a
    // single threshold on the game mode would not pass.
    struct {
        int32_t game_mode;
        int32_t music;
    } cases[] = {{5, 0x61080000}, {39, 0x61080000}, {6, 0x61080002}, {45, 0x61080002}};
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.game_mode = c.game_mode;
        // A non-null leftover, so that the null check below proves the init clears the field. No
        // frame is run after enter, which means the entry call itself has to fill the record.
        field_stage_info.encounter_areas = pieces.data();
        enter();
        const field_stage_info_record& s = field_stage_info;
        EXPECT_EQ(s.music, c.music) << c.game_mode;
        EXPECT_EQ(s.tiles_file, 428);
        EXPECT_EQ(s.sprites_entry, 0x1AD0000);
        EXPECT_EQ(s.texture_file, 812);
        // Start positions are in 1/256 pixel, here pixel (103, 291).
        EXPECT_EQ(s.start_x, 103 * 256);
        EXPECT_EQ(s.start_y, 291 * 256);
        EXPECT_EQ(s.sound_bank, 66);
        EXPECT_EQ(s.text_file, records_language + 232);
        EXPECT_EQ(s.events, field_builtin_events);
        EXPECT_EQ(s.map_sprites, pieces.data());
        EXPECT_EQ(s.encounter_areas, nullptr);
        EXPECT_EQ(s.tint[0], 128);
        EXPECT_EQ(s.tint[3], 0);
        EXPECT_EQ(field_map_data[0], 0x1AD0002);
        EXPECT_EQ(field_map_data[1], 0x1AD0003);
        EXPECT_EQ(field_map_data[7], 0x1AD0001);
        TearDown();
    }
}

TEST_F(FieldBuiltin, TheSceneOfGameMode5PlaysItsIntroductionThenThePromptAndTheSecondAnswerEndsIt) {
    scene_condition_holds(0x74, 5);
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x7074, 1), 1);
    // The second argument is the value asked about: a result of 1 for value 0 means flag 0x400 is
    // still clear, so the scene counts as not yet played.
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x400, 0), 1);
    field_stage_info.map_sprites = pieces.data();
    enter();
    run(1);
    ASSERT_NE(stage_event(), nullptr);
    EXPECT_EQ(stage_event()->id, 1331);
    EXPECT_EQ(pieces_at()[0].visible, 1) << "the scene's piece is shown in a scene mode";
    // The introduction ends; the stage starts the prompt event 1332 after it.
    for (int32_t frame = 0; frame < 6 && (!stage_event() || stage_event()->id != 1332); frame++) run(1);
    // The wait above is bounded and accepts a null event, because the stage may have none between
    // the introduction and the prompt. If the prompt never came, the checks here fail instead of
    // the test hanging.
    ASSERT_NE(stage_event(), nullptr);
    EXPECT_EQ(stage_event()->id, 1332);
    run(2);
    // The prompt sits in place 0 of its event. Its own places 0 to 2 hold the question and answer
    // windows, and place 4 later receives the event of the chosen answer.
    auto* prompt = (field_choice*)field_place(&stage_event()->task, 0);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, 0);
    // The prompt needs some frames before substate 2, in which it takes input; buttons sent
    // earlier would not test the choice.
    for (int32_t frame = 0; frame < 40 && prompt->task.substate != 2; frame++) run(1);
    ASSERT_EQ(prompt->task.substate, 2) << "the prompt waits for a choice";
    EXPECT_EQ(window_text(&prompt->task, 0), "QUESTION");
    EXPECT_EQ(window_text(&prompt->task, 1), "YES");
    EXPECT_EQ(window_text(&prompt->task, 2), "NO");
    run(1, {DOWN});
    EXPECT_EQ(prompt->cursor, 1);
    // An empty frame parts the move from the confirm, since a confirm in the same frame as a
    // cursor move is not taken.
    run(1, {0});
    run(1, {CONFIRM});
    field_event* answer = nullptr;
    for (int32_t frame = 0; frame < 40 && !answer; frame++) {
        run(1);
        // The prompt belongs to the stage's event, so its places are read only while that event
        // exists; afterwards the pointer would be stale.
        if (stage_event()) answer = (field_event*)field_place(&prompt->task, 4);
    }
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->id, 1334);
    for (int32_t frame = 0; frame < 10 && stage_event(); frame++) run(1);
    EXPECT_EQ(stage_event(), nullptr) << "the prompt's event ends with its answer";
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400, 1), 1) << "the second answer marks the scene played";
    // The whole log is compared, so an extra flag would fail too. The first answer sets three
    // flags where this one sets a single one.
    EXPECT_EQ(flags_set, (std::vector<std::pair<int32_t, int32_t>>{{0x400, 1}})) << "no scene flag, no reward";

    // A second visit offers nothing.
    heap_objects.task_kill(stage());
    // The stage is built anew while flag 0x400 stays set, so the flag is what keeps the scene from
    // starting again.
    enter();
    run(3);
    EXPECT_EQ(stage_event(), nullptr);
}

TEST_F(FieldBuiltin, TheFirstAnswerSetsTheScenesFlagItsRewardAndThePlayedFlag) {
    struct {
        int32_t kind;
        // Kinds 0 and 1 share a scene flag but differ in the reward, so the two flags cannot be
        // derived from each other.
        uint16_t scene_flag, reward_flag;
    } cases[] = {{0, 0x707E, 0x8B19}, {1, 0x707E, 0x8B1F}, {7, 0x7081, 0x8462}, {15, 0x7087, 0x8B0F}};
    for (const auto& c : cases) {
        SetUp();
        // A scene takes five consecutive event ids, so the first answers are 1333 for kind 0, 1338
        // for kind 1, 1368 for kind 7 and 1408 for kind 15. The next line checks this against the
        // game's own records.
        const int32_t answer_0 = 1333 + 5 * c.kind;
        ASSERT_EQ(field_choice_records[c.kind].events[0], answer_0);
        builtin_event(answer_0).script = end_script;
        // No stage is entered here, so the event table has to be supplied by hand before the event
        // is created.
        field_stage_info.events = field_builtin_events;
        // The answer runs without stage or prompt above it, which shows that the flags come from
        // the answer event itself.
        field_place(owner, EVENT_PLACE) = &field_event_new(answer_0)->task;
        run(3);
        EXPECT_EQ(field_place(owner, EVENT_PLACE), nullptr) << c.kind;
        // Comparing the list also fixes the order: scene flag, reward, then the played flag.
        EXPECT_EQ(flags_set, (std::vector<std::pair<int32_t, int32_t>>{
                                 {c.scene_flag, 1}, {c.reward_flag, 1}, {0x400 + c.kind, 1}}))
            << c.kind;
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400 + c.kind, 1), 1) << c.kind;
        TearDown();
    }
}

TEST_F(FieldBuiltin, OutsideTheScenesModesNoSceneStartsAndTheScenesPieceIsHidden) {
    struct {
        const char* shows;
        int32_t game_mode;
        uint16_t set_flag;
        uint16_t played_flag; // 0: none
        uint8_t visible;
    } cases[] = {
        {"game mode 6", 6, 0x7074, 0, 0},
        {"game mode 5 without flag 0x7074", 5, 0, 0, 1},
        {"game mode 5 once played", 5, 0x7074, 0x400, 1},
        {"game mode 8 with 0x7075 instead of its 0x7074", 8, 0x7075, 0, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set after SetUp, which starts from mode 5, and before enter, so that the stage sees the
        // case's mode from its first frame.
        gamestate_data.game_mode = c.game_mode;
        // The mask leaves the condition's number: 0x7074 gives 0x74 and 0x7075 gives 0x75. The
        // condition is made to hold in the case's own mode, so in the mode 6 case it is the mode,
        // not a missing flag, that prevents the scene.
        if (c.set_flag) scene_condition_holds(c.set_flag & 0x1FF, c.game_mode);
        if (c.played_flag) gamestate_flags.gamestate_flag_set(c.played_flag, 1);
        enter();
        run(3);
        EXPECT_EQ(stage_event(), nullptr) << c.shows;
        // Whether a scene starts and whether its piece shows are separate questions: modes 5 and 8
        // show the piece here although no event runs.
        EXPECT_EQ(pieces_at()[0].visible, c.visible) << c.shows;
        TearDown();
    }
}

TEST_F(FieldBuiltin, ThePromptMovesItsCursorWithinTwoLinesAndTakesAConfirmOnlyWhenTheCursorStays) {
    struct {
        const char* shows;
        // The 0 entries release the buttons between two presses, so that the second counts as a
        // press of its own.
        std::vector<uint16_t> pads; // one per frame once the prompt waits
        int32_t cursor;
        int32_t answer; // the event started; 0 none
        std::vector<uint32_t> sounds;
    } cases[] = {
        {"up at 0 stays, and a confirm in the same frame is taken", {UP | CONFIRM}, 0, 1333, {0x8004503C}},
        {"up at 0 alone: no sound", {UP}, 0, 0, {}},
        {"down moves and plays the cursor sound", {DOWN}, 1, 0, {0x8004513E}},
        {"down twice stays at 1", {DOWN, 0, DOWN}, 1, 0, {0x8004513E}},
        {"a confirm with a move is not taken", {DOWN | CONFIRM}, 1, 0, {0x8004513E}},
        {"down, then confirm: the second answer", {DOWN, 0, CONFIRM}, 1, 1334, {0x8004513E, 0x8004503C}},
        {"down and up again", {DOWN, 0, UP}, 0, 0, {0x8004513E, 0x8004513E}},
    };
    for (const auto& c : cases) {
        SetUp();
        field_stage_info.events = field_builtin_events;
        // The prompt event of kind 0 in an owner place: its constructor makes the prompt.
        field_place(owner, EVENT_PLACE) = &field_event_new(1332)->task;
        run(3);
        auto* ev = (field_event*)field_place(owner, EVENT_PLACE);
        ASSERT_NE(ev, nullptr) << c.shows;
        auto* prompt = (field_choice*)field_place(&ev->task, 0);
        ASSERT_NE(prompt, nullptr) << c.shows;
        for (int32_t frame = 0; frame < 40 && prompt->task.substate != 2; frame++) run(1);
        ASSERT_EQ(prompt->task.substate, 2) << c.shows;
        // Drops what was played while the prompt opened, leaving the sounds of the case's input.
        recorded_sounds().clear();
        run((int32_t)c.pads.size(), c.pads);
        EXPECT_EQ(prompt->cursor, c.cursor) << c.shows;
        std::vector<uint32_t> sounds;
        // Only the confirm and cursor sounds are kept, so other sounds played meanwhile cannot
        // disturb the comparison.
        for (uint32_t id : recorded_sounds())
            if (id == 0x8004503C || id == 0x8004513E) sounds.push_back(id);
        EXPECT_EQ(sounds, c.sounds) << c.shows;
        field_event* answer = nullptr;
        // Skipped when the case expects no answer. Otherwise it polls, because the answer event
        // appears some frames after the confirm.
        for (int32_t frame = 0; frame < 40 && c.answer && !answer; frame++) {
            run(1);
            answer = (field_event*)field_place(&prompt->task, 4);
        }
        if (c.answer) {
            ASSERT_NE(answer, nullptr) << c.shows;
            EXPECT_EQ(answer->id, c.answer) << c.shows;
        } else {
            // Extra frames let a wrongly accepted confirm show itself before the substate is
            // checked.
            run(5);
            EXPECT_EQ(prompt->task.substate, 2) << c.shows << ": still choosing";
        }
        TearDown();
    }
}

TEST_F(FieldBuiltin, APromptEventOutsideTheScenesPromptsIsLoggedAndEndsAtOnce) {
    // Prompts are 1332 + 5 * kind, so 1407 is kind 15 and 1412 would be kind 16. 1327 would be
    // kind -1. 1330 lies only 2 below the first, and -2 / 5 is 0 in C++, so a check made after the
    // division alone would take it for kind 0.
    struct {
        const char* shows;
        int32_t id;
        bool prompt;
    } cases[] = {
        {"event 1407, the last scene's prompt", 1407, true},
        {"event 1412, one scene beyond the last", 1412, false},
        {"event 1330, just below the first prompt", 1330, false},
        {"event 1327, a scene below the first", 1327, false},
    };
    for (const auto& c : cases) {
        SetUp();
        // A private table with one event whose constructor is the prompt's; the record with id -1
        // closes it. This lets ids be tried that are not prompts in the game's table.
        const std::vector<field_event_record> events = {{c.id, 0, nullptr, 0, 0, field_choice_new, nullptr},
                                                        {-1, 0, nullptr, 0, 0, nullptr, nullptr}};
        field_stage_info.events = events.data();
        const std::string line = "field: event " + std::to_string(c.id) + " has no prompt";
        // Capture begins before the event is created, so a line logged by the constructor is
        // caught as well.
        testing::internal::CaptureStderr();
        field_place(owner, EVENT_PLACE) = &field_event_new(c.id)->task;
        run(4);
        // Ends the capture before the ASSERTs, which may leave the test at once; gtest allows one
        // stderr capture at a time, so the next case needs it closed.
        const std::string log = testing::internal::GetCapturedStderr();
        auto* ev = (field_event*)field_place(owner, EVENT_PLACE);
        if (c.prompt) {
            ASSERT_NE(ev, nullptr) << c.shows;
            auto* prompt = (field_choice*)field_place(&ev->task, 0);
            ASSERT_NE(prompt, nullptr) << c.shows;
            EXPECT_EQ(prompt->kind, 15) << c.shows;
            EXPECT_EQ(count_lines_containing(log, "has no prompt"), 0) << c.shows << "\n" << log;
        } else {
            EXPECT_EQ(ev, nullptr) << c.shows << ": the event ends with its prompt";
            EXPECT_EQ(count_lines_containing(log, line), 1) << c.shows << "\n" << log;
            EXPECT_EQ(field_stage_info.event_running, 0) << c.shows;
        }
        TearDown();
    }
}

// Script objects through the script-object table, from an event that never ends.
class FieldObjectsOfTheField : public FieldBuiltin {
protected:
    void SetUp() override {
        FieldBuiltin::SetUp();
        // Needed because SetUp runs once more for a case; otherwise the entries would pile up and
        // be listed twice.
        objects.clear();
        for (int32_t id = FIELD_OBJECT_MARK_FIRST; id <= FIELD_OBJECT_MARK_LAST; id++)
            objects.push_back({id, 0, (uint64_t)field_mark_object_new, (uint64_t)field_mark_object_command});
        objects.push_back({FIELD_OBJECT_EFFECTS, 0, (uint64_t)field_effects_new, (uint64_t)field_effects_command});
        objects.push_back({FIELD_OBJECT_LIFT, 0, (uint64_t)field_lift_new, (uint64_t)field_lift_command});
        for (size_t n = 0; n < objects.size(); n++) field_script_objects[n] = objects[n];
        // A zeroed entry closes the game's table after the copied ones.
        field_script_objects[objects.size()] = {};
        field_stage_info.map_sprites = pieces.data();
    }
    // Runs the event with the commands (object, code, argument), then a wait without end.
    field_event* command(const std::vector<std::vector<int16_t>>& commands) {
        // A command becomes four words, 0x0101, object, code and argument. {813, 845, 0} turns
        // into 0x0101, 813, 845, 0, followed by the wait that keeps the event, and with it the
        // created objects, alive.
        script.clear();
        for (const auto& c : commands) script.insert(script.end(), {0x0101, c[0], c[1], c[2]});
        script.insert(script.end(), {0x0300, 0});
        // The script's address is taken only after the last insert, since growing the vector can
        // move its data.
        events = {{9100, 0, script.data(), 0, 0, nullptr, nullptr}, {-1, 0, nullptr, 0, 0, nullptr, nullptr}};
        field_stage_info.events = events.data();
        field_place(owner, EVENT_PLACE) = &field_event_new(9100)->task;
        run(2);
        return (field_event*)field_place(owner, EVENT_PLACE);
    }
    std::vector<field_script_object> objects;
    // Kept as members because the running event reads the script, and the stage info the event
    // table, through pointers long after command has returned.
    std::vector<int16_t> script;
    std::vector<field_event_record> events;
};

TEST_F(FieldObjectsOfTheField, AMarkAttachesToTheFirstActorOfTheKindOrToNothing) {
    field_actor* nine = field_actor_put(owner, ACTOR_PLACE, 9, 1, 40, 60);
    struct {
        const char* shows;
        // The code picks the style, 805 for style 0 and 807 for style 1, and the argument names
        // the kind of actor to look for.
        int16_t object, code, kind;
        field_actor* target;
        int32_t style;
    } cases[] = {
        {"803, code 805, kind 9", 803, 805, 9, nine, 0},
        {"806, code 807, kind 9: style 1", 806, 807, 9, nine, 1},
        {"803, code 805, a kind no actor has: no target", 803, 805, 77, nullptr, 0},
        {"804, code 805, the player's kind", 804, 805, 2, player, 0},
    };
    for (const auto& c : cases) {
        recorded_sounds().clear();
        command({{c.object, c.code, c.kind}});
        run(20);
        auto* mark = (field_mark*)heap_objects.heap_objects_find(c.object, -1, -1);
        ASSERT_NE(mark, nullptr) << c.shows;
        EXPECT_EQ(mark->target, c.target) << c.shows;
        EXPECT_EQ(mark->task.id, c.style) << c.shows;
        EXPECT_EQ(mark->task.state, 1) << c.shows;
        int32_t appear_sounds = 0;
        for (uint32_t id : recorded_sounds()) appear_sounds += id == 0x40007;
        // Style 1 appears silently; style 0 plays its sound exactly once, even when it found no
        // target.
        EXPECT_EQ(appear_sounds, c.style == 1 ? 0 : 1) << c.shows;
        heap_objects.task_kill(field_place(owner, EVENT_PLACE));
        // The place must not keep pointing at the killed event when the next frame runs the
        // owner's tasks.
        field_place(owner, EVENT_PLACE) = nullptr;
        run(1);
        EXPECT_EQ(heap_objects.heap_objects_find(c.object, -1, -1), nullptr) << c.shows << ": ends with its event";
    }
    // Code 806 makes a mark disappear and end.
    command({{805, 805, 9}});
    run(20);
    auto* mark = (field_mark*)heap_objects.heap_objects_find(805, -1, -1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->ticks, 212) << "appeared";
    // Sent straight to the mark rather than through a new event, so the same mark receives it.
    field_mark_object_command(&mark->task, 806, 0);
    run(20);
    EXPECT_EQ(heap_objects.heap_objects_find(805, -1, -1), nullptr);
}

TEST_F(FieldObjectsOfTheField, TheMapEffectsPlaySoundsHidePiecesAndShakeTheCamera) {
    field_camera* camera = nullptr;
    struct {
        const char* shows;
        int16_t code;
        std::vector<uint32_t> sounds;
        std::vector<uint8_t> visible; // of the pieces of types 1, 3, 2, 100, 101, 105, 106, 100
        int32_t shake;
    } cases[] = {
        {"891 does nothing", 891, {}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"872 plays 0x80E8383C", 872, {0x80E8383C}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"875 plays 0x805458BD", 875, {0x805458BD}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"877 plays 0x803C503C", 877, {0x803C503C}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"845 hides every piece of type 100", 845, {}, {1, 1, 1, 0, 1, 1, 1, 0}, 0},
        {"846 hides type 101", 846, {}, {1, 1, 1, 1, 0, 1, 1, 1}, 0},
        {"850 hides type 105, not 106", 850, {}, {1, 1, 1, 1, 1, 0, 1, 1}, 0},
        {"882 starts the shake: the camera rumbles", 882, {0xA00431BF}, {1, 1, 1, 1, 1, 1, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        camera = (field_camera*)field_camera_new();
        field_place(owner, CAMERA_PLACE) = &camera->task;
        // The camera gets a frame of its own first, and the sounds are cleared after it, so the
        // log holds only what the command causes.
        run(1);
        recorded_sounds().clear();
        command({{813, c.code, 0}});
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.shows;
        std::vector<uint8_t> visible;
        // All eight pieces are compared, so hiding one of a neighbouring type, such as 106 next to
        // 105, would be noticed.
        for (int32_t n = 0; n < 8; n++) visible.push_back(pieces_at()[n].visible);
        EXPECT_EQ(visible, c.visible) << c.shows;
        EXPECT_EQ(camera->shake, c.shake) << c.shows;
        TearDown();
    }
    // 883 stops the shake again; 851 shows type 100 again.
    SetUp();
    camera = (field_camera*)field_camera_new();
    field_place(owner, CAMERA_PLACE) = &camera->task;
    run(1);
    // Both commands run in the same event and reach one effects object, so the shake and the
    // hidden pieces are in force together before they are undone.
    command({{813, 882, 0}, {813, 845, 0}});
    EXPECT_EQ(camera->shake, 1);
    EXPECT_EQ(pieces_at()[3].visible, 0);
    auto* effects = heap_objects.heap_objects_find(813, -1, -1);
    ASSERT_NE(effects, nullptr);
    field_effects_command(effects, 883, 0);
    field_effects_command(effects, 851, 0);
    EXPECT_EQ(camera->shake, 0);
    EXPECT_EQ(pieces_at()[3].visible, 1);
    EXPECT_EQ(pieces_at()[7].visible, 1);
}

TEST_F(FieldObjectsOfTheField, TheMapEffectsCloseUpThePartnersAndStepTheCompanion) {
    field_actor* partner = field_actor_put(owner, ACTOR_PLACE, 3, ACTOR_ID_PARTNER_1, 80, PLAYER_Y);
    auto* companion = (field_companion*)field_effect_companion_new(player);
    // The owner has 8 places, so 7 is the last one.
    field_place(owner, 7) = &companion->task;
    run(1);
    command({{813, 823, 0}});
    run(1);
    // Its trail is empty: the gather takes an empty entry at once, so it stands at (0, 0),
    // undrawn, without a controller.
    EXPECT_EQ(partner->x, 0) << "823: the partner gathered into the player";
    EXPECT_EQ(partner->y, 0);
    EXPECT_EQ(partner->controller, nullptr);
    const struct {
        int16_t code;
        int32_t substate;
        std::vector<uint32_t> sounds;
    } cases[] = {{824, 1, {0x40009}}, {825, 2, {}}, {842, 3, {0x40009}}};
    // The companion is not rebuilt between codes, so it goes through the substates in sequence;
    // 825 changes the substate without a sound.
    for (const auto& c : cases) {
        recorded_sounds().clear();
        command({{813, c.code, 0}});
        EXPECT_EQ(companion->task.substate, c.substate) << c.code;
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.code << ": the companion's start sound";
    }
}

// A mark drawn on the map layer (scrolled to (10, 20)) from a test bank in which sprite n is one
// part of 8 x (n + 1) pixels, so a rectangle's height names it.
class FieldMarkDrawing : public FieldObjectsOfTheField {
protected:
    void SetUp() override {
        FieldObjectsOfTheField::SetUp();
        layer = field_map_layer_new();
        // Layer positions are in 1/256 pixel too, hence the shifts by 8.
        layer->set_pos(layer, 10 << 8, 20 << 8);
        std::vector<sprite_part> parts;
        std::vector<sprite_frame> frames;
        for (int16_t n = 0; n < 72; n++) {
            // The height is n + 1 so that sprite 0 still has a row to draw. Readers of the drawn
            // sizes subtract 1 to get the id back, so a height of 54 means sprite 53.
            parts.push_back({0, 0, 8, (int16_t)(n + 1), 0, 0, 0});
            frames.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
        }
        battle_file_serve(0x160, entry_file({sprite_bank_build(parts, frames)}));
    }
    // The sprites (id, x, y) that mark 803 links into the layer's entry 1 in a frame, sorted.
    std::vector<std::vector<int32_t>> drawn_in_a_frame() {
        // Empties the layer's ordering table, so that what is found below was linked by the single
        // direct call of the mark's task.
        layer->clear_ot(layer);
        task_object* mark = heap_objects.heap_objects_find(803, -1, -1);
        // A missing mark gives a list that is not empty, so a check that nothing was drawn cannot
        // pass merely because the mark is gone.
        if (!mark) return {{-1}};
        field_mark_task(mark, mark->work);
        std::vector<std::vector<int32_t>> seen;
        // Only textured rectangles of free size are kept: four words, command 0x64 once the two
        // low option bits are masked off. Word 1 holds y above x, read as signed, and word 3 holds
        // the height above the width.
        for (const auto& w : linked_packets(layer->ot_entry(layer, 1), layer->ot_current(layer), (uint32_t)layer->length))
            if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
                seen.push_back({(int32_t)(w[3] >> 16) - 1, (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16)});
        // Sorting by id makes the comparison independent of the order in which the sprites were
        // linked.
        std::sort(seen.begin(), seen.end());
        return seen;
    }
    gfx_layer* layer = nullptr;
};

TEST_F(FieldMarkDrawing, AMarkIsDrawnAboveItsActorAndAMarkWithoutATargetDrawsNothing) {
    field_actor* nine = field_actor_put(owner, ACTOR_PLACE, 9, 1, 200, 150);
    // The actor's height is in 1/256 pixel; these 5 pixels lift the mark by 5 in the expected y.
    nine->height = 5 * 256;
    command({{803, 805, 9}});
    run(30);
    // Shown: style 0's frame 0 and the base frame 212 / 4 = 53, at (200 - 10, 150 - 27 - 5 - 20).
    EXPECT_EQ(drawn_in_a_frame(), (std::vector<std::vector<int32_t>>{{0, 190, 98}, {53, 190, 98}}));
    field_stage_info.screen_open = 1;
    EXPECT_TRUE(drawn_in_a_frame().empty()) << "nothing while a screen is open";
    field_stage_info.screen_open = 0;

    SetUp();
    command({{803, 805, 77}});
    run(30);
    auto* mark = (field_mark*)heap_objects.heap_objects_find(803, -1, -1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->task.substate, 2) << "shown, but over nothing";
    EXPECT_TRUE(drawn_in_a_frame().empty());
}

// What the GPU drew of a mark in a frame: the ids of the test bank's sprites (8 pixels wide,
// n + 1 high), from the base pictures 50 up.
std::vector<int32_t> mark_pictures_drawn;
// The threshold of 50 leaves out the style's own frame 0, which is one pixel high. The height is
// made signed before 1 is taken off, so a height of 0 gives -1 and not a huge number.
void record_mark_picture(const gpu_prim_event* e) {
    if (e->kind == GPU_PRIM_RECT && e->rect_w == 8 && (int32_t)e->rect_h - 1 >= 50)
        mark_pictures_drawn.push_back((int32_t)e->rect_h - 1);
}

TEST_F(FieldMarkDrawing, ADisappearingMarkDrawsItsPicturesTo55AndEndsAfterTheLast) {
    records_60hz = 1; // one clock unit a frame
    field_actor_put(owner, ACTOR_PLACE, 9, 1, 200, 150);
    command({{803, 805, 9}});
    run(30);
    auto* mark = (field_mark*)heap_objects.heap_objects_find(803, -1, -1);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->ticks, 212) << "shown";
    field_mark_object_command(&mark->task, 806, 0);
    // Hooked in after the command, so the first recorded frame is the first one of the
    // disappearance.
    gpu_set_prim_hook(record_mark_picture);
    std::vector<int32_t> pictures; // the base picture of each frame, -1 when none was drawn
    // Eight frames draw a picture; the four beyond them show that nothing comes back.
    for (int32_t frame = 0; frame < 12; frame++) {
        mark_pictures_drawn.clear();
        run(1);
        pictures.push_back(mark_pictures_drawn.empty() ? -1 : mark_pictures_drawn.back());
        // With at most one base picture in a frame, taking the last one above loses nothing.
        EXPECT_LE(mark_pictures_drawn.size(), 1u) << "frame " << frame + 1;
    }
    // The hook is global and would otherwise go on recording in later tests.
    gpu_set_prim_hook(nullptr);
    // Clock units 213 to 220 after the command, four to a picture: 53 three times, 54 four times,
    // 55 once, then the mark is gone.
    EXPECT_EQ(pictures, (std::vector<int32_t>{53, 53, 53, 54, 54, 54, 54, 55, -1, -1, -1, -1}));
    EXPECT_EQ(heap_objects.heap_objects_find(803, -1, -1), nullptr);
}


// The lift's top piece (type 3) rests at y 200, its cage (type 2) at 210.
class FieldLift : public FieldObjectsOfTheField {
protected:
    field_lift* create() {
        // The lift takes the stage's place, so no built-in stage runs beside it. The one frame
        // lets it set its pieces before a test reads them.
        auto* l = (field_lift*)field_lift_new(FIELD_OBJECT_LIFT);
        field_place(owner, STAGE_PLACE) = &l->task;
        run(1);
        return l;
    }
    // The top piece's y and the player's pixel y every frame of a run, until the lift idles.
    void ride(field_lift* l, int32_t code, std::vector<int32_t>* top, std::vector<int32_t>* rider) {
        // The command takes the lift out of state 1 at once, which the loop relies on: it tests
        // the state before its first frame. A ride needs well under 600 frames, so reaching that
        // bound means the lift is stuck.
        field_lift_command(&l->task, code, 0);
        for (int32_t frame = 0; frame < 600 && l->task.state != 1; frame++) {
            run(1);
            top->push_back(pieces_at()[1].y);
            rider->push_back(player->y / 256);
        }
        EXPECT_EQ(l->task.state, 1) << "the lift idles again";
    }
};

// From the first shaken frame: the shake on the start, its end frame, the 254 frames of the
// move (a pixel on every second one) and the shake on the end.
std::vector<int32_t> expected_ride(int32_t start, int32_t sign) {
    // Offsets in pixels, one per frame, ending at 0 so that the shake leaves the piece where it
    // was.
    const int32_t shake[] = {1, 2, 1, 0, -1, -2, -1, 0};
    std::vector<int32_t> out;
    for (int32_t o : shake) out.push_back(start + o);
    out.push_back(start);
    // Integer division gives the pixel on every second frame: t = 1 adds 0, t = 2 adds 1, t = 254
    // adds 127. With both shakes and the end frame the list has 8 + 1 + 254 + 8 = 271 entries.
    for (int32_t t = 1; t <= 254; t++) out.push_back(start + sign * (t / 2));
    for (int32_t o : shake) out.push_back(start + sign * 127 + o);
    return out;
}

TEST_F(FieldLift, Code840ShakesRaisesBothPiecesAndThePlayer127PixelsAndShakesAgain) {
    field_lift* l = create();
    EXPECT_EQ(pieces_at()[1].y, 200);
    EXPECT_EQ(pieces_at()[1].visible, 1);
    EXPECT_EQ(pieces_at()[2].visible, 0) << "the cage is hidden at rest";
    std::vector<int32_t> top, rider;
    ride(l, 840, &top, &rider);
    // Frames before the shake still read 200. The first offset is 1, so the first differing value
    // marks the start of the shake.
    size_t first = 0;
    while (first < top.size() && top[first] == 200) first++;
    ASSERT_LT(first, top.size());
    std::vector<int32_t> want = expected_ride(200, -1);
    // Has to hold before the next line, which cuts that many values out of the recording.
    ASSERT_GE(top.size(), first + want.size());
    EXPECT_EQ(std::vector<int32_t>(top.begin() + (long)first, top.begin() + (long)(first + want.size())), want);
    EXPECT_EQ(pieces_at()[1].y, 73);
    EXPECT_EQ(pieces_at()[2].y, 83) << "the cage moved with it";
    EXPECT_EQ(pieces_at()[2].visible, 0) << "hidden again";
    EXPECT_EQ(player->y, (PLAYER_Y - 127) * 256);
    // The player rides along: half way up it is 50 pixels higher.
    EXPECT_EQ(rider[first + 9 + 100], PLAYER_Y - 50);

    // Code 841 brings it down to its rest.
    top.clear();
    // ride appends to the vectors, so both are emptied before the way down.
    rider.clear();
    ride(l, 841, &top, &rider);
    EXPECT_EQ(pieces_at()[1].y, 200);
    EXPECT_EQ(pieces_at()[2].y, 210);
    EXPECT_EQ(player->y, PLAYER_Y * 256);
}

TEST_F(FieldLift, APlayerThatAppearsDuringARunIsLeftWhereItIs) {
    // The player is removed before the lift exists, so the run starts with nobody to carry.
    heap_objects.task_kill(&player->task);
    field_place(owner, PLAYER_PLACE) = nullptr;
    run(1);
    field_lift* l = create();
    field_lift_command(&l->task, 840, 0);
    for (int32_t frame = 0; frame < 600 && l->task.substate != 3; frame++) run(1);
    ASSERT_EQ(l->task.substate, 3) << "the lift moves";
    // Well inside the move, so the new player appears with most of the 254 frames still to come.
    run(10);
    field_actor* late = field_actor_put(owner, PLAYER_PLACE, 2, 0, 100, PLAYER_Y);
    for (int32_t frame = 0; frame < 600 && l->task.state != 1; frame++) {
        run(1);
        // Checked on each frame rather than at the end, so a player moved and then put back would
        // fail too.
        ASSERT_EQ(late->y, PLAYER_Y * 256) << "frame " << frame;
    }
    EXPECT_EQ(l->task.state, 1) << "the lift idles again";
    // Shows that the lift travelled its full 127 pixels, without which an unmoved player would
    // prove nothing.
    EXPECT_EQ(pieces_at()[1].y, 73) << "the lift itself went up";
}

TEST_F(FieldLift, CreatedWhileFlag0x1C3DIsSetItStartsRaised) {
    // Must be set before the lift is created, as its starting height depends on it.
    gamestate_flags.gamestate_flag_set(FIELD_LIFT_UP_FLAG, 1);
    field_lift* l = create();
    EXPECT_EQ(pieces_at()[1].y, 73);
    EXPECT_EQ(pieces_at()[2].y, 83);
    std::vector<int32_t> top, rider;
    ride(l, 841, &top, &rider);
    EXPECT_EQ(pieces_at()[1].y, 200) << "down to its rest";
    // The rider is moved by the distance travelled, not to a fixed height: it starts at 300 and
    // ends at 427.
    EXPECT_EQ(player->y, (PLAYER_Y + 127) * 256);
}

}} // namespace
