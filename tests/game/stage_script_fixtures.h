// The fake field of the stage-script tests: it records the map-data calls and the story-flag
// writes that a stage script makes (the writes still reach the game state), and loads a stage
// script as the current tier-2 overlay with an end-at-once script for each of its events.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/wstag/wstag.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"

struct fake_field_call {
    std::string name; // "field_set_map_data", "field_map_is_new" or "gamestate_flag_set"
    int32_t a, b;
    bool operator==(const fake_field_call&) const = default;
};

class fake_field {
public:
    fake_field();
    ~fake_field();
    fake_field(const fake_field&) = delete;
    fake_field& operator=(const fake_field&) = delete;
    std::vector<fake_field_call> calls;

private:
    field_map_funcs_record map_;
    gamestate_flags_record flags_;
};

struct wstag_desc;
struct task_object;
// Loads the named stage script as the current tier-2 overlay and gives each of its events a
// script that ends at once (a constructed event none, as the import leaves it) and text entry
// STAGE_SCRIPT_TEXT_ENTRY + its place in the overlay's events; the data tables point at distinct
// marker bytes.
enum : uint16_t { STAGE_SCRIPT_TEXT_ENTRY = 0x0A30 };
// The start point and facing stage_script_load puts in the data of every overlay, for the maps
// whose start is their data.
enum : int32_t { STAGE_SCRIPT_START_X = 345, STAGE_SCRIPT_START_Y = 678, STAGE_SCRIPT_START_DIR = 5 };
const wstag_desc* stage_script_load(const char* name);
// The marker bytes that stage_script_load puts in the data tables; the encounter table is a
// record without areas or battle list.
extern const uint8_t stage_script_map_sprites[], stage_script_map_objects[1], stage_script_sheets[1];
extern const uint8_t* const stage_script_encounters;
extern const field_actor_placement* const stage_script_actors[1];
// The alternatives of the tables that stage_init picks by game_mode, as stage_script_load puts
// them: the first of each is the table above, the others distinct records.
extern const uint8_t* const stage_script_encounter_sets[3];
extern const uint8_t* const stage_script_map_object_sets[2];

// Checks that the named stage script is a known overlay on disc file `disc_file` and that the
// registry's row of `map` (game mode 0) names it.
void expect_stage_script_of_map(const char* overlay, int32_t disc_file, int32_t map);
// Checks that the named stage script is a known overlay and that the registry's row of `map` in
// that game mode names it and the overlay's disc file.
void expect_stage_script_in_registry(const std::string& overlay, int32_t map, int32_t game_mode);

// A condition of a stage task's branch: 'm' the game mode equals the value; 's' the story flag
// of that number is set, any other kind that it is clear.
struct stage_condition {
    char kind;
    int32_t value;
};
// A game mode and the flags set ('true') or clear.
struct stage_flag_state {
    int32_t game_mode;
    std::vector<std::pair<int32_t, bool>> flags;
};
// The cases of the branch `index` among an overlay's branches (their conditions, in the stage
// task's order): first "all conditions hold" (every flag the branches test starts set; the
// branch's conditions hold, and a flag of each earlier branch that this one does not test is
// turned against that branch), then that state with each of the branch's conditions false.
std::vector<std::pair<std::string, stage_flag_state>> stage_branch_cases(
    const std::vector<std::vector<stage_condition>>& overlay_branches, size_t index);
// The same for the branch `b` of a table of every overlay's branches (rows with `overlay` and
// `conditions`), among the rows of its overlay.
template <class Branch, size_t N>
std::vector<std::pair<std::string, stage_flag_state>> stage_branch_cases(const Branch (&table)[N], const Branch& b) {
    std::vector<std::vector<stage_condition>> overlay_branches;
    size_t index = 0;
    for (const Branch& other : table)
        if (std::string(other.overlay) == b.overlay) {
            if (&other == &b) index = overlay_branches.size();
            overlay_branches.push_back(other.conditions);
        }
    return stage_branch_cases(overlay_branches, index);
}

// A number of a test table's text, decimal or 0x hexadecimal.
int32_t stage_table_number(const std::string& s);
// The flag calls a completion's text asks for, in order ("sets flag 0x.." or "clears flag 0x..",
// each flag named), and the game_mode it stores (-1: none); "-" and "constructed" ask for none.
std::vector<fake_field_call> stage_completion_calls(const std::string& text, int32_t* game_mode);

// The cells of a test table's row "| a | b | ... |", each trimmed.
std::vector<std::string> stage_table_cells(const std::string& line);
// Whether `name` is one of the list's.
template <size_t N> bool stage_table_listed_in(const char* const (&list)[N], const std::string& name) {
    for (const char* entry : list)
        if (name == entry) return true;
    return false;
}
// The n of a text-file cell "language + n" or "records_language + n".
int32_t stage_table_text_base(const std::string& cell);
// A start cell "(x, y), facing", or "data": the start that stage_script_load puts in the data.
struct stage_table_start_point {
    int32_t x, y, facing;
};
stage_table_start_point stage_table_start(const std::string& cell);
// A tint cell "r, g, b, on".
void stage_table_tint(const std::string& cell, uint8_t tint[4]);
// A sound cell "bank, 0xmusic" as (bank, music).
std::pair<int32_t, int32_t> stage_table_sound(const std::string& cell);
// The map-data slots of a cell "slot: entry, ..." (or "slot = entry"), as (slot, entry) in order.
std::vector<std::pair<int32_t, int32_t>> stage_table_slots(const std::string& cell);
// The events of a table's text "id: completion; ...", as (id, completion text) in order.
std::vector<std::pair<int32_t, std::string>> stage_table_events(const std::string& text);

// A game mode and flag 0x1A0A, and whether the second sound pair (bank 31, music 0x607C0000)
// plays there.
struct stage_sound_case {
    int32_t game_mode;
    bool flag_1a0a;
    bool second;
};
// The cases at the boundaries of a second-pair rule as the tables write it: "-" (never), "31,
// 0x607C0000 in `game_mode` a-b[, c-d]" or "31, 0x607C0000 unless `game_mode` m and flag 0x1a0a
// set".
std::vector<stage_sound_case> stage_sound_cases(const std::string& rule);

// Whether a branch's conditions all hold in that state (a flag the state does not name is clear).
bool stage_conditions_hold(const std::vector<stage_condition>& conditions, const stage_flag_state& s);

// Runs between a stage script's load and its stage_entry, to change the loaded tables.
using stage_script_prepare = void (*)(const wstag_desc*);
// Enters the map of the named stage script in that game mode and language: the overlay loaded
// and stage_entry run for a new field owner; its stage task, or null when the load failed.
task_object* stage_script_enter(const char* overlay, int32_t game_mode, int32_t language = 0,
                                stage_script_prepare prepare = nullptr);

// Powers the field on, sets the flags `flags_set` and enters the overlay's map as
// stage_script_enter does, on a cleared field_stage_info.
task_object* stage_script_enter_with_flags(const char* overlay, int32_t game_mode,
                                           const std::vector<int32_t>& flags_set = {}, int32_t language = 0, stage_script_prepare prepare = nullptr);

// A case of a stage task's first frame: in that game mode with those flags set (all others
// clear), the event it starts and its place (each table says how it marks "none").
struct stage_start_case {
    const char* overlay;
    int32_t game_mode;
    std::vector<int32_t> flags_set;
    int32_t event, place;
};
// The case's name for a trace: "overlay mode m flags set: f ...".
std::string stage_start_case_name(const stage_start_case& c);
// Whether any child place of the stage task holds an event.
bool stage_script_any_event(task_object* stage);
// Runs the stage task's first frame: the child places it filled, in the order the heap handed out
// their tasks.
std::vector<int32_t> stage_first_frame_order(task_object* stage);
// Enters the case's map as stage_script_enter_with_flags does (`prepare` changing the loaded
// tables) with no event running and runs the stage task's first frame: it has decided (state 1),
// and the case's event, listed and not ended, is in the case's place with event_running set, or
// for event -1 no event was started. The stage task, for the case's own checks; null when the map
// could not be entered or the event is not there.
task_object* expect_stage_start(const stage_start_case& c, stage_script_prepare prepare = nullptr);

// What a stage script's init writes into field_stage_info and the map-data calls it makes.
struct stage_init_expectation {
    int32_t places;
    int32_t tiles_file, sprites_entry, texture_file, text_base; // text_file: language + text_base
    int32_t start_x, start_y, start_dir;                          // in pixels
    uint8_t tint[4] = {};
    bool sound_checked = false; // the sound pair below is checked
    int32_t sound_bank = 0, music = 0;
    const uint8_t* map_objects = nullptr;
    const field_actor_placement* const* actors = nullptr;
    const uint8_t* encounter_areas = nullptr;
    std::vector<fake_field_call> calls = {};
};
// The map-data calls of slots set in order, then the test for a new map.
std::vector<fake_field_call> stage_map_data_calls(const std::vector<std::pair<int32_t, int32_t>>& slots);
// The expectation's sound pair, checked, and its tables as a table's row gives them (rows with
// sound_bank, music, map_objects and encounters): the marker map objects and encounter table
// where the row has them, and the actor list, which every map of such a table has.
template <typename Row> void stage_init_tables_of(stage_init_expectation& want, const Row& r) {
    want.sound_checked = true;
    want.sound_bank = r.sound_bank;
    want.music = r.music;
    want.map_objects = r.map_objects ? stage_script_map_objects : nullptr;
    want.actors = stage_script_actors;
    want.encounter_areas = r.encounters ? stage_script_encounters : nullptr;
}
// Powers the field on, enters the overlay's map in game mode 0 and that language on a cleared
// field_stage_info under a fake field, and checks what its init wrote against `want`: the stage
// task (its parent, its places), the info's fields (the field's own script_file left 0) and the
// calls.
void expect_stage_init(const char* overlay, int32_t language, const stage_init_expectation& want,
                       stage_script_prepare prepare = nullptr);

// Enters the overlay's map in game mode 99 on a powered-on field, sets the flags `set_before`,
// and checks the completion of its event `id`: none when it is to make no calls and store no
// mode (game_mode < 0), else under a fake field it makes those flag calls in order, leaves each
// flag that a write changes as its call put it and stores the game mode (99 kept when < 0).
void expect_stage_completion(const char* overlay, int32_t id, const std::vector<fake_field_call>& calls,
                             int32_t game_mode, const std::vector<int32_t>& set_before = {});
// The same for a completion written as the tables write it (see stage_completion_calls).
void expect_stage_completion(const char* overlay, int32_t id, const std::string& text);
// Each event's completion as its row gives it: the flags it sets and the game mode it writes (rows
// with `id`, `flags` and `game_mode`).
template <typename Row> void expect_stage_completions(const char* overlay, const std::vector<Row>& rows) {
    for (const Row& want : rows) {
        SCOPED_TRACE(std::string(overlay) + " event " + std::to_string(want.id) + "'s completion");
        std::vector<fake_field_call> calls;
        for (int32_t flag : want.flags) calls.push_back({"gamestate_flag_set", flag, 1});
        expect_stage_completion(overlay, want.id, calls, want.game_mode);
    }
}

// A frame list's entries up to and with its end (frame 255), as (frame, duration) numbers in
// turn; none for a null list.
std::vector<int16_t> stage_list_entries(const frame_list_entry* list);

// A sprite bank of `count` sprites in which sprite n is one part of `width` x (n + 1) pixels, so
// a drawn rectangle's height names its sprite.
std::vector<uint8_t> stage_script_numbered_bank(int16_t count, int16_t width);
// Resets the graphics to fresh buffers with one 320 x 240 map layer and its list of `entries`:
// that layer.
struct gfx_layer;
gfx_layer* stage_script_map_layer(int32_t entries = 32);
// One frame on screen: the tasks run in turn with a frame time of 1, then the layer is drawn onto
// its cleared drawing buffer. The first line of that buffer in video memory (the second buffer
// lies 256 lines below the first).
int32_t stage_script_screen_frame(gfx_layer* layer, const std::vector<task_object*>& tasks);
// A sprite of stage_script_numbered_bank drawn as a textured rectangle: its image and screen place.
struct stage_sprite_drawn {
    int32_t image, x, y;
    bool operator==(const stage_sprite_drawn&) const = default;
};
inline void PrintTo(const stage_sprite_drawn& d, std::ostream* out) {
    *out << "{" << d.image << ", " << d.x << ", " << d.y << "}";
}
// The numbered bank's sprites drawn at an entry of the layer's ordering table, in drawing order.
std::vector<stage_sprite_drawn> stage_script_sprites_drawn(gfx_layer* layer, int32_t entry);

// The same layer standing where stage_script_layer_position says.
extern int32_t stage_script_layer_position[2];
gfx_layer* stage_script_fixed_map_layer();
// A sprite drawn on a layer: its screen place, its size and its palette's place.
struct stage_drawn_sprite {
    int32_t x, y, width, height, clut_x, clut_y;
    bool operator==(const stage_drawn_sprite&) const = default;
};
// The sprites (textured rectangles) linked at an entry of the layer's ordering table, in list order.
std::vector<stage_drawn_sprite> stage_script_drawn_sprites(gfx_layer* layer, int32_t entry);
// Those at the far sprites' entry.
std::vector<stage_drawn_sprite> stage_script_drawn_far_sprites(gfx_layer* layer);

// The map of the scenery tests: a loaded overlay with the test's sprite records and flame, sprite
// banks served as its sprites file, the map pieces the test puts, and the map's entry.
class stage_scenery_map {
protected:
    // Loads the overlay with those sprite records (kept here), the flame as its flame list and
    // `banks` as the entries of its sprites file; the map has no pieces until put.
    const wstag_desc* load(const char* name, const std::vector<wstag_sprite_record>& records,
                           const frame_list_entry* flame, const std::vector<std::vector<uint8_t>>& banks);
    // The map pieces of the current map, then the end record.
    map_piece* put_pieces(const std::vector<map_piece>& pieces);
    // stage_entry in that game mode, then the stage task's first frame.
    task_object* enter(int32_t game_mode);

private:
    std::vector<wstag_sprite_record> records_;
    std::vector<uint8_t> pieces_;
};

// The synthetic stage-file builder: an overlay's slot image whose stage_entry and stage_init
// stubs store a map's values and pointers into field_stage_info and call the field's function
// tables, with the tables they point at, for the import's tests.
namespace stage_file {

using namespace mips;

// The overlay's slot image and what lies in it.
enum : uint32_t {
    BASE = 0x800A5DE0,
    IMAGE_BYTES = 0x1000,
    ENTRY = 0x800A5E7C,
    STAGE_TASK = 0x800A5EC0,
    INIT = 0x800A5F00,
    INIT_POINTER = 0x800A63F0, // the overlay's own table of routine addresses
    HANDLER_50 = 0x800A6124,
    HANDLER_52 = 0x800A6170,
    SCRIPT_A = 0x800A6440,
    SCRIPT_B = 0x800A6460,
    PIECES = 0x800A6480,
    OBJECTS = 0x800A6500,
    OBJECTS_2 = 0x800A6540,
    SHEETS = 0x800A6580,
    ENCOUNTERS = 0x800A65C0,
    ENCOUNTERS_2 = 0x800A65D0,
    ENCOUNTERS_3 = 0x800A65E0,
    ACTORS = 0x800A6600,
    PLACEMENT = 0x800A6610,
    PLACEMENT_CONDITIONS = 0x800A6630,
    TALK_CONDITIONS = 0x800A6660,
    TALK_FLAGS = 0x800A6670,
    EVENTS = 0x800A6700, // room for three wide records
    TALKS = 0x800A6780,  // room for two wide entries
    AREA = 0x800A6800,          // an encounter area (room for a wide one)
    BATTLE_LIST = 0x800A6880,
    BATTLE_ENTRIES = 0x800A68C0, // two 12-byte battle entries
    // Outside the overlay: the field's function tables (where the synthetic disc's FIELDSTG has
    // them: table 3 after table 1's 7 slots and table 2's 6 step costs and 3 slots), the
    // executable's task_create slot, game_mode and records_language.
    FIELD_TABLE_1 = GAME_DISC_FIELD_FUNCS,
    FIELD_TABLE_3 = GAME_DISC_FIELD_FUNCS + 4 * 16,
    TASK_CREATE_SLOT = 0x8004B600,
    GAME_MODE = 0x80049000,
    GATE_A = 0x80049044,
    LANGUAGE = 0x8005CD00,
    INFO = 0x80099D80,
};

struct event_recipe {
    int32_t id;
    uint32_t script;
    uint32_t text;
    uint32_t constructor, handler;
};

// What the stubs store and call, and the data they point at.
struct stage_recipe {
    uint32_t entry = ENTRY;
    bool init_through_table = false;
    int32_t tiles, sprites, texture, text_base, start_x, start_y, dir;
    int32_t start_x_fraction = 0; // added to start_x * 256 in stage_init's store
    uint8_t tint[4];
    int32_t bank, music;
    std::vector<std::pair<int32_t, int32_t>> second_pairs; // each behind a branch on game_mode
    std::vector<int32_t> more_music; // music stores each behind a branch on game_mode, after the slots
    std::vector<std::pair<int32_t, int32_t>> slots;
    bool map_is_new = true;
    std::vector<uint32_t> encounters = {ENCOUNTERS}; // all but the first behind a branch on game_mode
    // The keys of each encounter table's records; each record names AREA as area 1 and BATTLE_LIST.
    std::vector<std::vector<int32_t>> encounter_keys = {{7}};
    uint32_t area = AREA;            // what the records name as area 1
    uint32_t area_entry_1 = BATTLE_ENTRIES + 12; // the area's second entry
    std::vector<uint32_t> map_objects = {OBJECTS};   // the same
    std::vector<event_recipe> events;
    uint16_t actor_sheet = 1;
    uint16_t actor_kind = 77;
    int16_t actor_x = 120, actor_y = 130;
    bool actor_talks = true;          // the placement has a talk list
    uint32_t placement = PLACEMENT;   // what the actor list points at
    // The records with pointers (events, the actor list, placements, talk entries) wide, with
    // 8-byte pointers, rather than packed; an event stride of neither form when not 0.
    bool wide = false;
    uint32_t event_stride = 0;
    uint32_t stage_task = STAGE_TASK; // the routine stage_entry creates its task with
    uint32_t sheets = SHEETS;
    uint32_t script_b_at = SCRIPT_B;  // where the image holds script_b
    uint32_t talk_end_flags = 0;      // the flags word of the talk list's end entry
    // How stage_init writes the sound pairs: the first pair stored, then the second behind a
    // branch (second_pairs); or one store of each field, its value chosen by a branch before
    // it; or a store in each side of a branch, the first pair's side first or the second's.
    enum { SOUND_SECOND_BEHIND_BRANCH, SOUND_VALUE_BY_BRANCH, SOUND_STORE_IN_EACH_SIDE,
           SOUND_STORE_IN_EACH_SIDE_SECOND_FIRST } sound_shape = SOUND_SECOND_BEHIND_BRANCH;
    // encounter_areas is field_find_entry(the first encounter table, the game state's gate value
    // A), called before the map-data slots, rather than the table.
    bool encounter_lookup = false;
    uint32_t events_at = EVENTS; // where the event table lies (room for more events elsewhere)
    uint32_t image_bytes = IMAGE_BYTES; // the file's length
    // Where map_sprites lies (stage_init stores it): its two pieces and the end are written there
    // when the file holds them, else it lies past the file's end.
    uint32_t pieces = PIECES;
};

struct code {
    std::vector<uint32_t> w;
    void li(reg r, uint32_t value) {
        w.push_back(lui(r, (uint16_t)(value >> 16)));
        w.push_back(ori(r, r, (uint16_t)value));
    }
    void store(uint32_t offset, uint32_t value) {
        li(t0, value);
        w.push_back(sw(t0, (int16_t)offset, s0));
    }
    void call_slot(uint32_t slot, std::vector<uint32_t> args) {
        w.push_back(lui(t2, hi(slot)));
        w.push_back(lw(t2, lo(slot), t2));
        for (size_t i = 0; i < args.size(); i++) li((reg)(a0 + i), args[i]);
        w.push_back(jalr(ra, t2));
        w.push_back(nop());
    }
    // A value the branch chooses: first, or second when game_mode is 20 or more; one store.
    void store_chosen(uint32_t offset, uint32_t first, uint32_t second) {
        li(t0, first);
        unless_mode_below_20(2);
        li(t0, second);
        w.push_back(sw(t0, (int16_t)offset, s0));
    }
    // A store in each side of a branch on game_mode: below 20 skips to the other side.
    void store_in_each_side(uint32_t offset, uint32_t then_value, uint32_t else_value) {
        unless_mode_below_20(5);
        store(offset, then_value);
        w.push_back(beq(zero, zero, 4)); // past the other side
        w.push_back(nop());
        store(offset, else_value);
    }
    // Skips the next `words` words unless game_mode is 20 or more.
    void unless_mode_below_20(int16_t words) {
        w.push_back(lui(t3, hi(GAME_MODE)));
        w.push_back(lw(t3, lo(GAME_MODE), t3));
        w.push_back(slti(t3, t3, 20));
        w.push_back(bne(t3, zero, (int16_t)(words + 1)));
        w.push_back(nop());
    }
};


// Words past the image's end are left out: a case may place a routine outside the file.
void put_words(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint32_t>& words);
void put16(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint16_t>& halves);
// The scripts the recipes' events 0 and 1 of the image hold.
extern const std::vector<uint16_t> script_a, script_b;
// The overlay file of a recipe: its stubs, its event records, two pieces and the end, six object
// records, four sheets, one actor with conditions and a talk list of two entries, the
// encounter records with an area and a battle list.
std::vector<uint8_t> stage_image(const stage_recipe& r);

// WSTAG200's and WSTAG202's stubs with their maps' values, events 50 and 52 (scripts A and B,
// both handlers) and event 220 (script A, no handler); WSTAG202's stage_entry at 0x800A5E90.
stage_recipe wstag200_recipe();
stage_recipe wstag202_recipe();
// The recipe of a descriptor's overlay: its init's values and the table stores its bits ask for
// (its alternatives of the encounter and map-object tables behind branches), and its events, each
// with script A and text entry n of its file, a handler from `handlers` and a constructor from
// `constructors` in turn as it has them.
stage_recipe descriptor_recipe(const wstag_desc& d, const std::vector<uint32_t>& handlers,
                               const std::vector<uint32_t>& constructors);
// A routine of an overlay file: it loads the address of each of `tables`, then passes each of
// `tasks` as the first argument of a call through the task_create slot, and returns.
struct routine_recipe {
    uint32_t address;
    std::vector<uint32_t> tables;
    std::vector<uint32_t> tasks;
};
void put_routine(std::vector<uint8_t>& image, const routine_recipe& r);

// The file of the named overlay, `bytes` long, as descriptor_recipe makes it with its events'
// handlers and constructors at those addresses (the constructors empty routines), its event table
// at `events_at` and its records with pointers wide when asked: its stage task, at `stage_task`,
// loads `stage_tables` and creates `tasks`, each put as put_routine does.
struct routines_file_recipe {
    const char* name;
    uint32_t stage_task;
    std::vector<uint32_t> stage_tables;
    std::vector<routine_recipe> tasks;
    std::vector<uint32_t> handlers, constructors;
    uint32_t events_at = EVENTS;
    uint32_t bytes = IMAGE_BYTES;
    bool wide = false;
    std::vector<int32_t> more_music = {}; // as stage_recipe's
};
std::vector<uint8_t> routines_file(const routines_file_recipe& f);
// Puts the script objects' routines at their table's addresses in the overlay: the table holds
// these objects, then its end.
void name_objects(const std::vector<field_script_object>& objects);

// The import of the named overlay from an image; the failure, or "" when it is imported.
std::string import_image(const char* name, const std::vector<uint8_t>& image);

// A maze overlay's file, MAZE_BYTES long, holding what its keys (wstag_desc::gate_keys) ask for:
// the init looks its record up by gate value A in the encounter table at MAZE_ENCOUNTERS, one
// record per value A, the keys' last first; the stage task at MAZE_STAGE_TASK addresses the
// variant list at MAZE_LIST, whose variants lie at MAZE_VARIANTS (12 bytes each, packed) in
// maze_variant_keys' order, then the (0, 0) variant where the keys end with it; their chains of
// 20-byte patch records at MAZE_PATCHES, variant by variant, the (0, 0) variant's a chain of
// its own with the first's values. Patch record i of variant v holds {0x2E0 + (v + i) % 15,
// A, B, 100 + 10i, 200 + v, i}, but `first_doors` (when given) are the first variant's.
enum : uint32_t {
    MAZE_STAGE_TASK = 0x800A6A00,
    MAZE_ENCOUNTERS = 0x800A6C00, // room for 30 records
    MAZE_LIST = 0x800A7200,
    MAZE_VARIANTS = 0x800A7300,
    MAZE_PATCHES = 0x800A7600,
    MAZE_VARIANT_BYTES = 12,
    MAZE_PATCH_BYTES = 20,
    MAZE_BYTES = 0x3000,
};
// The variants the keys ask for, (0, 0) apart: every value A's values B in turn. A list of a
// given number gives the first value A all its values B, then the others 2, 3, ... in turn.
std::vector<std::pair<int16_t, int16_t>> maze_variant_keys(const wstag_gate_keys& keys);
std::vector<uint8_t> maze_file(const wstag_desc& d, const std::vector<std::vector<int16_t>>& first_doors = {});
// maze_file in two steps, for a file that needs more of the recipe: the recipe of its image
// (its encounter lookup, stage task and length), and the stage task's variant list, variants
// and patch chains put into that image.
stage_recipe maze_recipe(const wstag_desc& d);
void maze_put(std::vector<uint8_t>& image, const wstag_desc& d, const std::vector<std::vector<int16_t>>& first_doors = {});
} // namespace stage_file
