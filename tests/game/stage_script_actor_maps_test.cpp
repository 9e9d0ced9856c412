// The stage scripts of maps 0x246, 0x255 and 0x25F (WSTAG545, WSTAG620, WSTAG680), checked
// against their values as they are written: what each init writes, the events and what their
// completions do, the events each stage task starts and the script objects each overlay serves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"

namespace { namespace QLM_UNIT {

// Compares three stage overlays with tables of expected values, first as loaded overlays and then
// as synthetic files put through the import. The table rows go to the shared stage-script helpers,
// which load an overlay, enter its stage and leave the results in `field_stage_info` and in the
// stage task's places. Tests of the stage task go on to call `stage_task` and read which event
// stands in which place. The field, flags and game mode are global, so a test powers the field on
// before it sets flags, and sets flags before it runs the task.
struct init_row {
    const char* overlay;
    int32_t map, disc_file, places;
    int32_t tiles_file, sprites_entry, texture_file, text_base;
    int32_t start_x, start_y;
    int32_t sound_bank, music;
    bool map_objects, encounters;
    std::vector<std::pair<int32_t, int32_t>> slots; // (slot, packed entry), in the order set
};
// A packed entry carries the file number in its upper 16 bits and the entry within that file in
// the lower: 0x2760002 is file 0x276, entry 2. The slot order counts, because the recorded calls
// are compared as a sequence.
const init_row init_table[] = {
    {"WSTAG545", 0x246, 574, 3, 0x275, 0x2760000, 0x3DF, 0xEF, 392, 582, 19, 0x604C0000, true, true,
     {{0, 0x2760001}, {7, 0x2760002}, {4, 0x2760003}}},
    {"WSTAG620", 0x255, 1165, 2, 0x488, 0x4890000, 0x487, 0xD3, 514, 376, 21, 0x60540000, true, true,
     {{0, 0x4890001}, {7, 0x4890002}}},
    {"WSTAG680", 0x25F, 1499, 1, 0x63C, 0x63D0000, 0x63B, 0xCC, 159, 133, 59, 0x60EC0000, false, false,
     {{0, 0x63D0001}}},
};

// Each overlay's events in order, with their text file and completion as the tables write it.
struct event_row {
    int32_t id, text_file;
    // Read by `stage_completion_calls`: "-" means that the event has no completion, and several
    // flags must stand in the order in which the completion writes them.
    const char* completion;
};
struct overlay_events {
    const char* overlay;
    std::vector<event_row> events;
};
// An event's position matters as well as its id, because position n gives the lower half of its
// expected text entry.
const overlay_events event_table[] = {
    {"WSTAG545", {{710, 0x13C, "sets flags 0x4051 and 0x7400"}, {711, 0x13C, "`game_mode` = 27"}}},
    {"WSTAG620",
     {{532, 0x143, "sets flags 0x403b and 0x7400"},
      {534, 0x143, "`game_mode` = 20"},
      {540, 0x143, "sets flags 0x1c1c and 0x403a"},
      {551, 0x143, "`game_mode` = 21"}}},
    {"WSTAG680", {{412, 0x143, "-"}}},
};

class ActorMapTables : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

TEST_F(ActorMapTables, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    // The helper takes the disc file before the map. It looks the map up in the registry for game
    // mode 0.
    for (const init_row& r : init_table) expect_stage_script_of_map(r.overlay, r.disc_file, r.map);
}

TEST_F(ActorMapTables, EachInitWritesItsValuesForEveryLanguage) {
    for (const init_row& r : init_table) {
        // The text file depends on the language: WSTAG545 has base 0xEF (239), so language 5 must
        // give file 244.
        for (int32_t language : {0, 2, 5}) {
            // The start is given in whole units and the helper multiplies it by 256, so WSTAG545's
            // x of 392 is expected as 100352.
            stage_init_expectation want{r.places,    r.tiles_file, r.sprites_entry, r.texture_file,
                                        r.text_base, r.start_x,    r.start_y,       0};
            stage_init_tables_of(want, r);
            // For WSTAG620 this expects the writes to slots 0 and 7 in that order, then one
            // `field_map_is_new` call for slot 0.
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay, language, want);
        }
    }
}

TEST_F(ActorMapTables, TheSoundStaysInEveryGameMode) {
    for (const init_row& r : init_table) {
        // Other overlays can change their sound pair by game mode and flag 0x1A0A, as the rules in
        // `stage_sound_cases` show. With the flag set in each of these modes, these three must
        // keep their one pair.
        for (int32_t game_mode : {0, 15, 19, 20, 21, 26, 38, 39, 40}) {
            SCOPED_TRACE(std::string(r.overlay) + " mode " + std::to_string(game_mode));
            ASSERT_NE(stage_script_enter_with_flags(r.overlay, game_mode, {0x1A0A}), nullptr);
            EXPECT_EQ(field_stage_info.sound_bank, r.sound_bank);
            EXPECT_EQ(field_stage_info.music, r.music);
        }
    }
}

TEST_F(ActorMapTables, EachOverlayListsItsScriptedEventsAndTheirTexts) {
    for (const overlay_events& row : event_table) {
        SCOPED_TRACE(row.overlay);
        ASSERT_NE(stage_script_enter_with_flags(row.overlay, 0, {}), nullptr);
        const field_event_record* e = field_stage_info.events;
        ASSERT_NE(e, nullptr);
        size_t n = 0;
        // The list ends at id -1. The size check comes before the indexing so that a list longer
        // than expected stops the test instead of reading past `row.events`; the count after the
        // loop catches a shorter one.
        for (; e->id != -1; e++, n++) {
            ASSERT_LT(n, row.events.size());
            const event_row& want = row.events[n];
            EXPECT_EQ(e->id, want.id);
            // `stage_script_load` gives a constructed event a null script and any other event the
            // end script, so these two checks together show that the event runs from a script.
            EXPECT_EQ(e->constructor, nullptr) << want.id;
            EXPECT_NE(e->script, nullptr) << want.id;
            // `stage_script_load` numbers the text entries by event index, so WSTAG545's second
            // event must give 0x13C0000 combined with `STAGE_SCRIPT_TEXT_ENTRY` + 1. Swapped
            // events would show here.
            EXPECT_EQ(e->text_entry, (uint32_t)want.text_file << 16 | (uint32_t)(STAGE_SCRIPT_TEXT_ENTRY + n))
                << want.id;
        }
        EXPECT_EQ(n, row.events.size());
    }
}

TEST_F(ActorMapTables, EachCompletionSetsItsFlagsOrGameMode) {
    for (const overlay_events& row : event_table) {
        for (const event_row& want : row.events) {
            SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(want.id));
            expect_stage_completion(row.overlay, want.id, want.completion);
        }
    }
}

// The event each stage task starts (0: none) and the child place it goes into.
const stage_start_case start_cases[] = {
    {"WSTAG545", 26, {0x4051}, 711, 2},
    {"WSTAG545", 26, {}, 0, 2},
    {"WSTAG545", 25, {0x4051}, 0, 2},
    {"WSTAG545", 27, {0x4051}, 0, 2},
    {"WSTAG545", 0, {0x4051}, 0, 2},
    // Game mode 19 decides by flag 0x403B alone.
    {"WSTAG620", 19, {}, 532, 0},
    {"WSTAG620", 19, {0x403B}, 534, 0},
    {"WSTAG620", 19, {0x403B, 0x1C1B}, 534, 0},
    {"WSTAG620", 19, {0x1C1B}, 532, 0},
    {"WSTAG620", 19, {0x403B, 0x1C1B, 0x4003}, 534, 0},
    // Any other mode: 540 first, then 551 in mode 20.
    {"WSTAG620", 20, {0x1C1B, 0x4003}, 540, 0},
    {"WSTAG620", 20, {0x4003}, 551, 0},
    {"WSTAG620", 20, {0x403A, 0x1C1B, 0x4003}, 551, 0},
    {"WSTAG620", 20, {0x403A, 0x1C1B}, 0, 0},
    {"WSTAG620", 20, {}, 0, 0},
    {"WSTAG620", 21, {0x4003}, 0, 0},
    {"WSTAG620", 0, {0x1C1B}, 540, 0},
    {"WSTAG620", 21, {0x1C1B}, 540, 0},
    {"WSTAG620", 18, {0x403A, 0x1C1B}, 0, 0},
    {"WSTAG680", 15, {}, 412, 0},
    {"WSTAG680", 14, {}, 0, 0},
    {"WSTAG680", 16, {}, 0, 0},
    {"WSTAG680", 0, {}, 0, 0},
};

TEST_F(ActorMapTables, EachStageTaskStartsItsEventOnItsFirstFrameByGameModeAndFlags) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        // This call powers the field on itself, so no flag or task from the previous case carries
        // over.
        task_object* stage = stage_script_enter_with_flags(c.overlay, c.game_mode, c.flags_set);
        ASSERT_NE(stage, nullptr);
        stage_task(stage, stage->work);
        // The state moves to 1 whether or not an event was started.
        EXPECT_EQ(stage->state, 1);
        task_object* event = field_place(stage, c.place);
        EXPECT_EQ(event ? ((field_event*)event)->id : 0, c.event);
        // One event at most; WSTAG545's place 0 holds its one-piece actor.
        const bool actor_place = std::string(c.overlay) == "WSTAG545";
        for (int32_t place = 0; place < stage->places; place++) {
            if (place != c.place && !(actor_place && place == 0)) {
                EXPECT_EQ(field_place(stage, place), nullptr) << place;
            }
        }
        // A second frame must leave the same pointer in the place; for a case without an event
        // that means the place is still empty.
        stage_task(stage, stage->work);
        EXPECT_EQ(field_place(stage, c.place), event) << "it decides once";
    }
}

// Each stage task's branches in the order it tries them ('m' game mode, 's' flag set, 'c' flag
// clear): in game mode 19 one of WSTAG620's first two always holds, so the first that holds
// starts its event.
struct branch {
    const char* overlay;
    // All of them must hold for the branch to be taken.
    std::vector<stage_condition> conditions;
    int32_t event, place;
};
// Order decides where branches overlap. In mode 19 with 0x403B clear, 0x403A clear and 0x1C1B set,
// both 532 and 540 qualify, and 532 wins because it stands first.
const branch branches[] = {
    {"WSTAG545", {{'m', 26}, {'s', 0x4051}}, 711, 2},
    {"WSTAG620", {{'m', 19}, {'c', 0x403B}}, 532, 0},
    {"WSTAG620", {{'m', 19}, {'s', 0x403B}}, 534, 0},
    {"WSTAG620", {{'c', 0x403A}, {'s', 0x1C1B}}, 540, 0},
    {"WSTAG620", {{'m', 20}, {'s', 0x4003}}, 551, 0},
    {"WSTAG680", {{'m', 15}}, 412, 0},
};

// A model of the stage task: the first branch of the overlay whose conditions all hold gives the
// event, and 0 means that none did.
int32_t reference_event(const std::string& overlay, const stage_flag_state& s) {
    for (const branch& b : branches)
        if (overlay == b.overlay && stage_conditions_hold(b.conditions, s)) return b.event;
    return 0;
}

// The event the overlay's stage task starts into the place in that state, 0 for none.
int32_t started_event(const char* overlay, int32_t place, const stage_flag_state& s) {
    field_power_on();
    // Flags are written after the power-on and before the stage is entered. `stage_script_enter`
    // does not power the field on again, so they are still set when the task decides.
    for (auto [f, set] : s.flags) gamestate_flags.gamestate_flag_set(f, set ? 1 : 0);
    task_object* stage = stage_script_enter(overlay, s.game_mode);
    // -1 keeps a failed load apart from 0, which is a valid outcome.
    if (!stage) return -1;
    stage_task(stage, stage->work);
    task_object* event = field_place(stage, place);
    return event ? ((field_event*)event)->id : 0;
}

TEST_F(ActorMapTables, EachBranchStartsItsEventAndEachConditionFalseChangesTheOutcome) {
    for (const branch& b : branches) {
        const auto cases = stage_branch_cases(branches, b);
        // Checks the table itself: if an earlier branch also held in this state, the model would
        // give that branch's event and the cases below would not test `b`.
        EXPECT_EQ(reference_event(b.overlay, cases.front().second), b.event) << b.overlay << " branch to " << b.event;
        // The expected event comes from the model and not from a fixed 0, because making one
        // condition false can let another branch in: in mode 19, setting 0x403B turns 532 into
        // 534.
        for (const auto& [name, s] : cases)
            EXPECT_EQ(started_event(b.overlay, b.place, s), reference_event(b.overlay, s))
                << b.overlay << " branch to " << b.event << ": " << name;
    }
}

TEST_F(ActorMapTables, OutsideGameMode15Map25FStaysStill) {
    for (int32_t game_mode : {0, 14, 16, 45}) {
        SCOPED_TRACE(game_mode);
        task_object* stage = stage_script_enter_with_flags("WSTAG680", game_mode, {});
        ASSERT_NE(stage, nullptr);
        // Runs the task through the heap for three frames, so an event or actor that appears after
        // the first frame would be noticed too.
        for (int32_t f = 0; f < 3; f++) heap_objects.task_run(stage);
        EXPECT_EQ(field_place(stage, 0), nullptr);
        EXPECT_EQ(heap_objects.heap_objects_find(814, -1, -1), nullptr) << "no actor";
    }
}

// The script objects each overlay serves, by role, and the roles it has not.
struct role_row {
    const char* overlay;
    // These strings are the lookup keys of `wstag_routine_of`, so they must match its role names
    // exactly; an absent role must give null.
    std::vector<const char*> roles, absent;
};
const role_row role_table[] = {
    {"WSTAG545",
     {"object 847 command", "object 848 constructor", "object 848 command"},
     {"object 847 constructor", "object 849 constructor", "object 814 command"}},
    {"WSTAG620", {"object 849 constructor"}, {"object 849 command", "object 848 constructor"}},
    {"WSTAG680", {"object 814 constructor", "object 814 command"}, {"object 849 constructor"}},
};

TEST_F(ActorMapTables, EachOverlayServesItsScriptObjects) {
    for (const role_row& r : role_table) {
        const wstag_desc* d = wstag_desc_named(r.overlay);
        ASSERT_NE(d, nullptr) << r.overlay;
        for (const char* role : r.roles) EXPECT_NE(wstag_routine_of(d, role), nullptr) << r.overlay << " " << role;
        for (const char* role : r.absent) EXPECT_EQ(wstag_routine_of(d, role), nullptr) << r.overlay << " " << role;
    }
}

TEST_F(ActorMapTables, EachConstructorRegistersItsActorUnderTheObjectId) {
    for (const auto& [overlay, id] : std::vector<std::pair<const char*, int32_t>>{
             {"WSTAG545", 848}, {"WSTAG620", 849}, {"WSTAG680", 814}}) {
        SCOPED_TRACE(overlay);
        field_power_on();
        // The overlay is loaded first so that its tables are filled before the constructor runs.
        const wstag_desc* d = stage_script_load(overlay);
        ASSERT_NE(d, nullptr);
        // The cast supplies the constructor's signature, object id in and task out. The compiler
        // cannot check it against the routine that is found.
        auto spawn = (task_object * (*)(int32_t)) wstag_routine_of(d, ("object " + std::to_string(id) + " constructor").c_str());
        ASSERT_NE(spawn, nullptr);
        task_object* t = spawn(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->cls, id);
        EXPECT_EQ(heap_objects.heap_objects_find(id, -1, -1), t);
    }
}

}} // namespace

// ---- The import of the three overlays from synthetic overlay files ----

namespace { namespace QLM_UNIT {

using namespace stage_file;

enum : uint32_t { MORE_HANDLERS = 0x800A6A00 }; // past the stub's tables

// A file for the overlay's descriptor: its init's values and tables, its events' scripts and
// handlers.
std::vector<uint8_t> overlay_file(const wstag_desc& d) {
    // Each handler a routine of its own: the stub's two and two that only return.
    const std::vector<uint32_t> handlers = {HANDLER_50, HANDLER_52, MORE_HANDLERS, MORE_HANDLERS + 0x40};
    int32_t handler_count = 0;
    for (int32_t i = 0; i < d.event_count; i++) handler_count += d.events[i].has_handler;
    // `descriptor_recipe` writes address 0 for a handler once the list runs out, so too few
    // addresses would make events lose their completions. WSTAG620's four completions use all
    // four.
    EXPECT_LE((size_t)handler_count, handlers.size()) << d.name;
    stage_recipe r = descriptor_recipe(d, handlers, {});
    std::vector<uint8_t> image = stage_image(r);
    // Written after `stage_image`, which builds the whole image anew. The nop fills the delay slot
    // of the jump.
    for (uint32_t at : {handlers[2], handlers[3]}) put_words(image, at, {jr(ra), nop()});
    return image;
}

class ActorMapsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    // Gives an empty string when the import succeeds and its failure text otherwise.
    static std::string import(const char* name, const std::vector<uint8_t>& image) { return import_image(name, image); }
};

TEST_F(ActorMapsImport, EachOverlayImportsFromAFileOfItsValuesAndTables) {
    for (const char* name : {"WSTAG545", "WSTAG620", "WSTAG680"}) {
        const wstag_desc& d = *wstag_desc_named(name);
        EXPECT_EQ(import(name, overlay_file(d)), "") << name;
        const wstag_tables& t = *d.data;
        EXPECT_NE(t.map_sprites, nullptr) << name;
        // The table must be present exactly when the descriptor's bit asks for it, so an overlay
        // without map objects must import with a null pointer.
        EXPECT_EQ(t.map_objects != nullptr, (d.init.tables & WSTAG_HAS_MAP_OBJECTS) != 0) << name;
        for (int32_t i = 0; i < d.event_count; i++) EXPECT_NE(t.scripts[i], nullptr) << name << " event " << i;
    }
}

TEST_F(ActorMapsImport, AnotherMapsFileFailsTheOverlayByName) {
    // 0x63C and 0x488: the first value the import compares.
    EXPECT_EQ(import("WSTAG620", overlay_file(*wstag_desc_named("WSTAG680"))), "stage_init: tiles_file is 1596, not 1160");
    // The reverse pairing only has to fail; the message is left open.
    EXPECT_NE(import("WSTAG680", overlay_file(*wstag_desc_named("WSTAG620"))), "");
}

}} // namespace
