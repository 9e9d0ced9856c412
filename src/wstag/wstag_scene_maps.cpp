// The stage scripts of the maps that play small scenes of their own: 0x22D (WSTAG415, the staged
// scene of backdrop, falling object and debris), 0x236 (WSTAG460, props and flyers) and 0x2AE
// (WSTAG526, props and walkers). Their scripts, placements, lists and tables are the overlays'
// data that the import fills.
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_heading.h"
#include "src/wstag/wstag_staged_scene.h"
#include "src/wstag/wstag_wander_scene.h"

namespace {

GAME_DATA(wstag415) wstag_tables wstag415_tables;
GAME_DATA(wstag460) wstag_tables wstag460_tables;
GAME_DATA(wstag526) wstag_tables wstag526_tables;

enum : int32_t {
    TEXTS = 0x135,        // the events' text file of maps 0x22D and 0x236
    WALKER_TEXTS = 0x13C, // of map 0x2AE
    STAGED_MODE = 6,      // map 0x22D plays its scene in this game mode only
    SEEN_FLAG = 0x4018,   // map 0x22D's first scene has been played
    BACKDROP_PLACE = 0,
    EVENT_PLACE = 1,
    DROP_PLACE = 2,
    CONTROLLER_PLACE = 0,
};

constexpr wstag_event all_events[] = {
    // WSTAG415: 0
    {150, TEXTS, false, true, {SEEN_FLAG, 0x7400}, {}, WSTAG_NO_MODE},
    {151, TEXTS, false, false, {}, {}, WSTAG_NO_MODE},
    // WSTAG460: 2
    {370, TEXTS, false, true, {0x8010}, {}, 15},
    // WSTAG526: 3
    {760, WALKER_TEXTS, false, true, {0x8011}, {}, 30},
};

constexpr wstag_rule wstag415_rules[] = {
    {{{WSTAG_TEST_MODE, STAGED_MODE, STAGED_MODE}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, SEEN_FLAG, 0}}, 150, EVENT_PLACE}, {{{WSTAG_TEST_FLAG_SET, SEEN_FLAG, 0}}, 151, EVENT_PLACE}}},
};

const wstag_routine wstag415_routines[] = {
    {"object 811 constructor", (void (*)())wstag415_drop_construct},
    {"object 811 command", (void (*)())wstag415_drop_command},
    {"object 812 command", (void (*)())wstag415_backdrop_command},
    {"object 816 constructor", (void (*)())wstag415_debris_new},
    {"object 817 constructor", (void (*)())wstag415_debris_new},
    {"object 818 constructor", (void (*)())wstag415_debris_new},
    {"object 819 constructor", (void (*)())wstag415_debris_new},
    {"object 820 constructor", (void (*)())wstag415_debris_new},
    {"object 821 constructor", (void (*)())wstag415_debris_new},
    {"object 822 constructor", (void (*)())wstag415_debris_new},
    {"object 823 constructor", (void (*)())wstag415_debris_new},
    {"object 824 constructor", (void (*)())wstag415_debris_new},
    {"object 825 constructor", (void (*)())wstag415_debris_new},
};
const wstag_routine wstag460_routines[] = {
    {"object 830 constructor", (void (*)())wstag460_spawn_controller},
    {"object 830 command", (void (*)())wstag460_controller_command},
};
const wstag_routine wstag526_routines[] = {
    {"object 829 constructor", (void (*)())wstag526_spawn_controller},
    {"object 829 command", (void (*)())wstag526_controller_command},
};

// In game mode 6 the backdrop (standing still once the first scene has been played, with the
// fallen object beside it); the event the rules chose goes into place 1.
void wstag415_first_frame(task_object* stage, int32_t) {
    if (gamestate_data.game_mode != STAGED_MODE) return;
    const bool seen = gamestate_flags.gamestate_flag_test(SEEN_FLAG, 1) != 0;
    field_place(stage, BACKDROP_PLACE) = wstag415_backdrop_new(seen ? 1 : 0);
    if (seen) field_place(stage, DROP_PLACE) = wstag415_drop_new(1);
}

void wstag460_first_frame(task_object* stage, int32_t) {
    if (gamestate_data.game_mode < WSTAG460_SCENE_MODES_BELOW)
        field_place(stage, CONTROLLER_PLACE) = wstag460_spawn_controller(WSTAG460_SCENE_OBJECT);
}

void wstag526_first_frame(task_object* stage, int32_t) {
    if (gamestate_data.game_mode < WSTAG526_SCENE_MODES_BELOW)
        field_place(stage, CONTROLLER_PLACE) = wstag526_spawn_controller(WSTAG526_SCENE_OBJECT);
}

const wstag_first_frame first_frames[] = {
    {"WSTAG415", wstag415_first_frame},
    {"WSTAG460", wstag460_first_frame},
    {"WSTAG526", wstag526_first_frame},
};

// The scenes' lists and tables lie in the code of the tasks their objects' constructors create,
// in the order that code reads them. Map 0x22D: the falling object's mode lists 2 to 4, and the
// debris kinds (any debris constructor creates the same task). Map 0x236: the controller creates
// the single prop (its idle list in state 0, its closing list in state 2), the pair (the two idle
// lists in state 0, the image bytes in state 1, the two closing lists in state 2) and the flyers
// (the speed table in state 0, the idle list in state 1, the vanishing list in state 2).
const wstag_item wstag415_items[] = {
    {WSTAG_ITEM_LOOPING_LIST, "object 811 constructor", 1, 0, WSTAG_LIST_DROP, 0},
    {WSTAG_ITEM_LOOPING_LIST, "object 811 constructor", 1, 1, WSTAG_LIST_DROP + 1, 0},
    {WSTAG_ITEM_LOOPING_LIST, "object 811 constructor", 1, 2, WSTAG_LIST_DROP + 2, 0},
    {WSTAG_ITEM_DEBRIS_KINDS, "object 816 constructor", 1, 0, 0, WSTAG415_DEBRIS_KINDS},
};
constexpr wstag_item scene_list(wstag_item_form form, int32_t task, int32_t table, int32_t n) {
    return {form, "object 830 constructor", 1, table, WSTAG_LIST_SCENE_SINGLE + n, 0, task};
}
const wstag_item wstag460_items[] = {
    scene_list(WSTAG_ITEM_LOOPING_LIST, 1, 0, 0),
    scene_list(WSTAG_ITEM_ONE_SHOT_LIST, 1, 1, 1),
    scene_list(WSTAG_ITEM_LOOPING_LIST, 2, 0, 2),
    scene_list(WSTAG_ITEM_LOOPING_LIST, 2, 1, 3),
    {WSTAG_ITEM_SCENE_IMAGES, "object 830 constructor", 1, 2, 0, WSTAG460_SCENE_IMAGES, 2},
    scene_list(WSTAG_ITEM_ONE_SHOT_LIST, 2, 3, 4),
    scene_list(WSTAG_ITEM_ONE_SHOT_LIST, 2, 4, 5),
    scene_list(WSTAG_ITEM_LOOPING_LIST, 3, 1, 6),
    scene_list(WSTAG_ITEM_ONE_SHOT_LIST, 3, 2, 7),
    {WSTAG_ITEM_TANGENTS, "object 830 constructor", 1, 3, 0, WSTAG_TANGENTS, 3},
};

constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
constexpr uint8_t SCENE_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_SPRITE_SHEETS | WSTAG_HAS_ACTORS;

const wstag_desc descs[] = {
    // Map 0x22D sets no map-data slot: its slots keep the map's before.
    {"WSTAG415", 3,
     {0, 0x75E0000, 0x75F, 0xEF, 277, 341, 0, {0, 0, 0, 0}, 13, 0x60340000, SCENE_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{-1, 0}}, NO_SECOND_PAIR},
     wstag415_rules, (int32_t)std::size(wstag415_rules), all_events + 0, 2, wstag415_routines,
     (int32_t)std::size(wstag415_routines), &wstag415_tables, wstag415_items, (int32_t)std::size(wstag415_items)},
    {"WSTAG460", 1,
     {0x362, 0x3630000, 0x45F, 0xEF, 194, 421, 0, {0, 0, 0, 0}, 16, 0x60400000, SCENE_TABLES | WSTAG_HAS_MAP_OBJECTS,
      {{0, 0x3630001}, {7, 0x3630002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 2, 1, wstag460_routines, (int32_t)std::size(wstag460_routines), &wstag460_tables,
     wstag460_items, (int32_t)std::size(wstag460_items)},
    {"WSTAG526", 1,
     {0x6B7, 0x6B80000, 0x6B6, 0xF6, 317, 901, 0, {0, 0, 0, 0}, 55, 0x60DC0000,
      SCENE_TABLES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_ENCOUNTERS, {{0, 0x6B80001}, {7, 0x6B80002}, {4, 0x6B80003}, {-1, 0}},
      NO_SECOND_PAIR},
     nullptr, 0, all_events + 3, 1, wstag526_routines, (int32_t)std::size(wstag526_routines), &wstag526_tables,
     nullptr, 0},
};

} // namespace

extern const wstag_group wstag_scene_maps_group;
const wstag_group wstag_scene_maps_group = {descs, (int32_t)std::size(descs), all_events, (int32_t)std::size(all_events),
                                            first_frames, (int32_t)std::size(first_frames)};
