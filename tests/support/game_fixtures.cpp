// The fixture providers of quilmo-fixtures: test data that the import step puts into the
// translated game's tables before the start-up snapshot, chosen by QLM_FIXTURE, in place of
// the disc's data (so fixture discs need no executable).
//
//   wstag200_rows   WSTAG200 gets two functions; CNTY_SEL's entry loads WSTAG200 and calls
//                   both by PS1 address (each logs "fixture: WSTAG200 row 0xADDRESS")
//   wstag200_miss   as wstag200_rows, and the entry then resolves an address between them
//   wstag200_unsorted  WSTAG200's two functions in descending order
//   field_maps      the field's map table names maps 0x201, 0x205 and 0x301, without stage scripts
//   field_start     as field_maps, with file 466 (WSTAG200) as map 0x201's stage script
//   field_event     map 0x200's stage script is WSTAG200 with its stage_entry at 0x800A5E7C: in
//                   game mode 3 its stage task starts event 50 (wait 3 frames, end), whose
//                   completion sets story flag 0x400D
//   field_prompt    map 0x200's stage script (WSTAG200) starts event 1512 in its first frame: the
//                   prompt of WSTAG220 whose question is entry 54 of file 274 + the language
//   field_gauge     map 0x200's stage script (WSTAG200) starts the player as field_actors does,
//                   and the gauge game on the player's place once the player is there; its
//                   stage task holds the map layer (the camera) at (0, 0)
//   field_tiles     map 0x200's stage script (WSTAG200) draws tiles file 600 with the curtain's sprite
//                   sheet on page (512, 256), palette row 480, and its stage task holds the map
//                   layer (the camera) at (170, 100) and keeps the front layer from clearing the
//                   screen (the opened screen); for every facing and quadrant the wanted list
//                   takes the 6 x 5 blocks from one block up and left of the camera's, row by row
//   field_effects   as field_start, with the gate and arrival effect lists of kind 0 and the
//                   gauge game's rows 0 to 7 of tests/support/field_tables.h: the gate effect
//                   shows sprites 3 and 4 for 5 ticks each; the arrival effect shows nothing and
//                   sprite 6 for 10 ticks each, again and again; a gauge stopped below 0x1000
//                   wins a battle, from 0x1000 to 0x1FFF loses one, from 0x2000 gives nothing
//   field_title     as field_start, with the title card's bars and captions of
//                   tests/support/field_tables.h for map 0x201
//   field_actors    map 0x200's stage script (WSTAG200) starts the player at (64, 100) facing down
//                   on the walk map of file 610 entry 1 (map-data slot 0, the walk slot); its
//                   stage task logs the player's and the first partner's positions whenever they
//                   change ("fixture: actors player X,Y partner X,Y", pixels x 256)
//   field_encounter map 0x200's stage script (WSTAG200) starts the player at (64, 100) on the walk
//                   map of file 610 entry 1 and the encounter map of file 611 entry 1; the map's
//                   area 1 is of rate class 0 and its eight entries name battle 7 (arena 70,
//                   music 71); the map's battle list's entries 0 to 2 name battles 8 to 10 (arena
//                   80 + n, music 90 + n); the enemies of battles 7 to 10 are 1001 to 1003; its
//                   stage task logs the battle record whenever its battle id changes ("fixture:
//                   battle B arena A music M enemies E1,E2,E3"); the game's encounters are on
//   field_encounter_flag  as field_encounter, and the stage task's 100th frame sets story flag
//                   0x7402 (a battle request of the battle list's entry 2)
//   wstag200_stage  maps 0x200 and 0x201 have their stage scripts WSTAG200 and WSTAG202 run by the
//                   stage-script framework: WSTAG200's stage_entry at 0x800A5E7C and its two
//                   handlers at 0x800A6124 and 0x800A6170, WSTAG202's stage_entry at 0x800A5E28;
//                   events 50 and 52 wait 3 frames and end
//   new_game        eight species (creature n: HP 30 + n, MP 40 + n, stat 6 = 500 + n, the name
//                   text 7 - n) and a starter list of cards 100 to 103, ten times each
//   clock_stage     CNTY_SEL's entry starts a stage whose frames last QLM_FIXTURE_VSYNCS vsyncs
//                   (1 to 10); each frame first logs the clocks ("fixture: clocks ticks T kept K
//                   frame units F clock units C play units P")
//   core_tables     the random table as the permutation i -> (i x 1597 + 11) mod 4096, and the
//                   bank table with bank 1 (body 384, head 371, SEPs at entries 1 and 2)
//   draw_objects    the tiny font of tests/support/picture_builder.h in the glyph tables and maps;
//                   CNTY_SEL's entry uploads the TIM entries of file 1700 from (640, 0) with their
//                   palette at (0, 480) and card 2's picture into slot (1, 0) of the base
//                   (768, 0) with its palette base (0, 490), then logs "fixture: pictures
//                   uploaded, the last WxH"
//   message_window  the tiny font and core_tables' bank table; CNTY_SEL's entry makes layer
//                   0x100 (320 x 240) and opens an opaque window at (32, 40) on it that prints five
//                   glyphs, a kind-2 button wait and two glyphs at speed 2, typing with bank 1's
//                   program 0 (sound 0x8004003C); the stage logs the window each frame before it
//                   runs: "fixture: window reveal R state S waiting W end E"
//   keyboard        the deck editor's keyboard grids of tests/support/keyboard_grids.h (through
//                   their import item's check) and the tiny font, so that row 0's first keys type
//                   the tiny font's codes
//   save_screen     the memory-card screen's map areas (map 0x0200 area 11, 0x0203 area 1,
//                   0x1500 area 1, and the other maps the game is known by) and its card icon
//                   (frame k filled with colour index k + 1, the palette's colour i of level
//                   i x 2), both through their import items' checks
//   card_match      core_tables' random table; saved deck 0 holds cards 1 to 40 in order, and
//                   the card battle's reward row 3 is item 45
//   battle          the scripted battle's tables of tests/support/battle_tables.h
//   battle_pictures as battle, with what the battle menus' pictures need (battle_tables.h)
//   card_shop       item 91 a card pack (its type's icon code 98) and the only item of the card
//                   packs' owned list, and the pack table's one record, item 91, whose list k
//                   holds card 20 + k sixteen times
//   lab_species     the lab's species table: species k of its list gets picture frame k and value
//                   256 + k
//   item_shop       every item a price of 10 and type 1, whose icon code is 70; item 92 (shop 0's
//                   first) equipment of kind 3 for weapon slot 0 that every creature may use
//
// QLM_FIXTURE_DISC_FILES="ID:LBA:SECTORS,..." puts a synthetic disc's file table into the game
// first (tests/support/game_disc.h writes both). Without either, the disc's data is imported.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/game_data.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/vsync.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
#include "src/main/task.h"
#include "src/screens/keyboard.h"
#include "src/screens/screen_import.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_choice_menus.h"
#include "src/wstag/wstag_roles.h"
#include "support/battle_tables.h"
#include "support/field_tables.h"
#include "support/keyboard_grids.h"
#include "support/picture_builder.h"

namespace {

enum : uint32_t {
    WSTAG200_FILE = 466,
    ROW_A = 0x800A5E28,
    ROW_B = 0x800A6000,
    BETWEEN_ROWS = 0x800A5F00,
    CNTY_SEL_ENTRY = 0x80082E8C,
    FIELD_STAGE_ENTRY = 0x800A5E7C,
};

bool resolve_between_rows;

void row_a() { port_log("fixture: WSTAG200 row 0x%08X", ROW_A); }
void row_b() { port_log("fixture: WSTAG200 row 0x%08X", ROW_B); }

void idle(task_object*, void*) {}

task_object* cnty_sel_entry_calling_wstag200() {
    overlay_module.overlay_load_file(WSTAG200_FILE);
    overlay_resolve(2, ROW_A)();
    overlay_resolve(2, ROW_B)();
    if (resolve_between_rows) overlay_resolve(2, BETWEEN_ROWS)();
    return task_create(idle, sizeof(task_object), 0);
}

int32_t stage_vsyncs = 1;

void clock_stage(task_object*, void*) {
    port_log("fixture: clocks ticks %d kept %d frame units %d clock units %d play units %d", gfx_module.frame_ticks,
             gfx_module.frame_ticks_accumulator, gfx_module.frame_clock_accumulator, gfx_module.clock_accumulator,
             gamestate_data.play_accumulator);
    for (int32_t i = 1; i < stage_vsyncs; i++) port_wait();
}

task_object* cnty_sel_entry_of_clock_stage() { return task_create(clock_stage, sizeof(task_object), 0); }

// A stage task that does nothing: the first stage waits there for the map a test requests.
void idle_stage(task_object*, void*) {}
task_object* cnty_sel_entry_idling() { return task_create(idle_stage, sizeof(task_object), 0); }

enum : int32_t { PICTURES_FILE = 1700 };

tim_object fixture_tim;
card_object fixture_card;

task_object* cnty_sel_entry_uploading_pictures() {
    tim_init(&fixture_tim);
    tim_set_image_pos(640, 0);
    tim_set_palette_pos(0, 480);
    tim_upload_file(cdload_module.cdload_load_file(PICTURES_FILE));
    card_init(&fixture_card);
    card_set_image_base(768, 0);
    card_set_palette_base(0, 490);
    card_set_slot(1, 0);
    card_select_picture(2);
    card_upload_picture();
    port_log("fixture: pictures uploaded, the last %dx%d", fixture_tim.loaded_w, fixture_tim.loaded_h);
    return task_create(idle, sizeof(task_object), 0);
}

enum : int32_t { WINDOW_LAYER_KEY = 0x100, WINDOW_TYPE_SOUND = (int32_t)0x8004003C };

void window_stage(task_object* task, void* work) {
    if (task->state == TASK_STATE_END) return;
    auto* w = *(message_window**)work;
    port_log("fixture: window reveal %d state %d waiting %d end %d", w->reveal, w->task.state,
             w->message_is_waiting(w), w->message_end_reached(w));
}

task_object* cnty_sel_entry_opening_a_window() {
    gfx_module.gfx_create_buffers(0x8000);
    const vram_rect screen = {0, 0, 320, 240};
    gfx_module.gfx_add_layer(&screen, 4, WINDOW_LAYER_KEY);
    message_window* w = message_open(WINDOW_LAYER_KEY, 1, 32, 40);
    static const uint8_t text[] = {4, 5, 6, 7, 8, 2, 2, 2, 8, 4, 0};
    w->message_set_entry(w, text, -1);
    w->message_set_speed(w, 2);
    w->message_set_type_sound(w, WINDOW_TYPE_SOUND);
    task_object* stage = task_create(window_stage, sizeof(task_object), (int32_t)TASK_PLACE_SIZE);
    *(message_window**)stage->work = w;
    return stage;
}

const host_fn wstag200_rows[] = {{ROW_A, row_a}, {ROW_B, row_b}, {0, nullptr}};
const host_fn wstag200_unsorted_rows[] = {{ROW_B, row_b}, {ROW_A, row_a}, {0, nullptr}};
const host_fn cnty_sel_rows[] = {{CNTY_SEL_ENTRY, (void (*)())cnty_sel_entry_calling_wstag200}, {0, nullptr}};
const host_fn clock_stage_rows[] = {{CNTY_SEL_ENTRY, (void (*)())cnty_sel_entry_of_clock_stage}, {0, nullptr}};
const host_fn idle_rows[] = {{CNTY_SEL_ENTRY, (void (*)())cnty_sel_entry_idling}, {0, nullptr}};
const host_fn picture_rows[] = {{CNTY_SEL_ENTRY, (void (*)())cnty_sel_entry_uploading_pictures}, {0, nullptr}};
const host_fn window_rows[] = {{CNTY_SEL_ENTRY, (void (*)())cnty_sel_entry_opening_a_window}, {0, nullptr}};

void set_functions(const char* overlay, const host_fn* rows, uint64_t count) {
    overlay_desc* d = overlay_named(overlay);
    if (!d) port_fatal("fixture: no overlay %s", overlay);
    d->functions = rows;
    d->function_count = count;
}

void provide_wstag200_rows() {
    set_functions("WSTAG200", wstag200_rows, 2);
    set_functions("CNTY_SEL", cnty_sel_rows, 1);
}

void provide_wstag200_miss() {
    provide_wstag200_rows();
    resolve_between_rows = true;
}

void provide_wstag200_unsorted() { set_functions("WSTAG200", wstag200_unsorted_rows, 2); }

// The maps the scene-change tests enter, from a country select that idles (its pictures are
// not on their discs).
void provide_field_maps() {
    field_map_table[0] = {0x201, 0, 0};
    field_map_table[1] = {0x205, 0, 0};
    field_map_table[2] = {0x301, 0, 0};
    set_functions("CNTY_SEL", idle_rows, 1);
}

void provide_field_start() {
    provide_field_maps();
    field_map_table[0].file = WSTAG200_FILE;
}

void provide_field_title() {
    provide_field_start();
    field_tables_take(field_tables_synthetic(0x201));
}

void provide_field_effects() {
    provide_field_start();
    field_tables_take(field_tables_synthetic());
}

enum : int32_t {
    FIELD_EVENT = 50,
    FIELD_EVENT_FLAG = 0x400D,
    FIELD_EVENT_MODE = 3,
    FIELD_PROMPT_EVENT = 1512, // WSTAG220's first prompt
    ANY_MODE = -1,
};

const int16_t field_event_script[] = {0x0300, 3, 0x0000};
void field_event_done() { gamestate_flags.gamestate_flag_set(FIELD_EVENT_FLAG, 1); }
const field_event_record field_events[] = {
    {FIELD_EVENT, 0, field_event_script, 0, 0, nullptr, field_event_done},
    {-1, 0, nullptr, 0, 0, nullptr, nullptr},
};
const field_event_record field_prompt_events[] = {
    {FIELD_PROMPT_EVENT, 0, nullptr, 0, 0, wstag_choice_prompt_new, nullptr},
    {-1, 0, nullptr, 0, 0, nullptr, nullptr},
};

// The event map 0x200's stage task starts in its first frame of that game mode (ANY_MODE: any).
struct stage_event {
    const field_event_record* events;
    int32_t id;
    int32_t mode;
} field_stage_event;

void field_event_stage(task_object* task, void* work) {
    const int32_t mode = field_stage_event.mode;
    if (task->state != 0 || (mode != ANY_MODE && gamestate_data.game_mode != mode)) return;
    *(task_object**)work = &field_event_new(field_stage_event.id)->task;
    task->next_state(task);
}

task_object* field_event_stage_entry(task_object*) {
    field_stage_info.events = field_stage_event.events;
    field_map_funcs.field_map_is_new(0);
    return task_create(field_event_stage, sizeof(task_object), (int32_t)TASK_PLACE_SIZE);
}

const host_fn field_event_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_event_stage_entry}, {0, nullptr}};

void provide_stage_event(const stage_event& event) {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    set_functions("WSTAG200", field_event_rows, 1);
    field_stage_event = event;
}

void provide_field_event() { provide_stage_event({field_events, FIELD_EVENT, FIELD_EVENT_MODE}); }

void provide_field_prompt() { provide_stage_event({field_prompt_events, FIELD_PROMPT_EVENT, ANY_MODE}); }

enum : int32_t { FIELD_TILES_FILE = 600 };

// Record 1, the curtain's: page (512, 256), image (0, 0), u and v 0, palette (0, 480).
const int16_t field_tiles_sheets[16] = {0, 0, 0, 0, 0, 0, 0, 0, 512, 256, 0, 0, 0, 0, 0, 480};

void field_tiles_camera(task_object*, void*) {
    if (gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP)) map->set_pos(map, 170 << 8, 100 << 8);
    if (gfx_layer* front = gfx_module.gfx_find_layer(FIELD_LAYER_FRONT)) front->set_background(front, 0, 0, 0);
}

task_object* field_tiles_stage_entry(task_object*) {
    field_stage_info.tiles_file = FIELD_TILES_FILE;
    field_stage_info.sprite_sheets = (const uint8_t*)field_tiles_sheets;
    field_map_funcs.field_map_is_new(0);
    return task_create(field_tiles_camera, sizeof(task_object), 0);
}

const host_fn field_tiles_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_tiles_stage_entry}, {0, nullptr}};

void provide_field_tiles() {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    set_functions("WSTAG200", field_tiles_rows, 1);
    // No title card: the captions name maps 0x2FF and 0x2FE only.
    field_tables_take(field_tables_synthetic(0x2FE));
}

enum : int32_t { FIELD_ACTORS_MAP_FILE = 610, FIELD_ACTORS_START_X = 64, FIELD_ACTORS_START_Y = 100 };

void field_actors_report(task_object*, void*) {
    auto* player = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_PLAYER);
    auto* partner = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_PARTNER_1);
    if (!player) return;
    static int32_t last[4] = {-1, -1, -1, -1};
    const int32_t now[4] = {player->x, player->y, partner ? partner->x : -1, partner ? partner->y : -1};
    if (memcmp(now, last, sizeof now) == 0) return;
    memcpy(last, now, sizeof now);
    port_log("fixture: actors player %d,%d partner %d,%d", now[0], now[1], now[2], now[3]);
}

// The player starts at (64, 100) facing down on the walk map of file 610 entry 1.
void start_on_walk_map() {
    field_stage_info.start_x = FIELD_ACTORS_START_X * 256;
    field_stage_info.start_y = FIELD_ACTORS_START_Y * 256;
    field_stage_info.start_dir = 0;
    field_map_funcs.field_set_map_data(0, FIELD_ACTORS_MAP_FILE << 16 | 1);
    field_map_funcs.field_set_walk_slot(0);
    cdload_module.cdload_request(FIELD_ACTORS_MAP_FILE);
}

task_object* field_actors_stage_entry(task_object*) {
    start_on_walk_map();
    return task_create(field_actors_report, sizeof(task_object), 0);
}

const host_fn field_actors_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_actors_stage_entry}, {0, nullptr}};

void provide_field_actors() {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    set_functions("WSTAG200", field_actors_rows, 1);
}

// The gauge game on the player's place, once there is a player. The map has no tiles, whose size
// the camera would scroll within: the map layer is held at (0, 0).
void field_gauge_stage(task_object* task, void* work) {
    if (gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP)) map->set_pos(map, 0, 0);
    if (task->state != 0 || !heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_PLAYER)) return;
    *(task_object**)work = field_gauge_new(FIELD_ACTORS_START_X, FIELD_ACTORS_START_Y);
    task->next_state(task);
}

task_object* field_gauge_stage_entry(task_object*) {
    start_on_walk_map();
    return task_create(field_gauge_stage, sizeof(task_object), (int32_t)TASK_PLACE_SIZE);
}

const host_fn field_gauge_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_gauge_stage_entry}, {0, nullptr}};

void provide_field_gauge() {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    set_functions("WSTAG200", field_gauge_rows, 1);
}

enum : int32_t {
    FIELD_ENCOUNTER_MAP_FILE = 611,
    FIELD_ENCOUNTER_BATTLE = 7,
    FIELD_ENCOUNTER_LIST_BATTLE = 8, // entry n of the battle list names battle 8 + n
    FIELD_ENCOUNTER_LIST_ENTRIES = 3,
    FIELD_ENCOUNTER_FLAG = 0x7402, // a battle request of the battle list's entry 2
    FIELD_ENCOUNTER_FLAG_FRAME = 100,
};

const field_battle_entry encounter_entry = {FIELD_ENCOUNTER_BATTLE, {70, 71}};
const field_encounter_area encounter_area = {0, 0, {&encounter_entry, &encounter_entry, &encounter_entry,
                                                    &encounter_entry, &encounter_entry, &encounter_entry,
                                                    &encounter_entry, &encounter_entry}};
// The battle list: its entries, each naming its own battle.
const field_battle_entry encounter_list_entries[FIELD_ENCOUNTER_LIST_ENTRIES] = {
    {FIELD_ENCOUNTER_LIST_BATTLE, {80, 90}}, {FIELD_ENCOUNTER_LIST_BATTLE + 1, {81, 91}},
    {FIELD_ENCOUNTER_LIST_BATTLE + 2, {82, 92}}};
const field_battle_entry* const encounter_list_pointers[FIELD_ENCOUNTER_LIST_ENTRIES] = {
    &encounter_list_entries[0], &encounter_list_entries[1], &encounter_list_entries[2]};
const field_battle_list encounter_list = {FIELD_ENCOUNTER_LIST_ENTRIES, encounter_list_pointers};
const field_encounter_record encounter_record = {{0}, 0, {0}, {&encounter_area, nullptr, nullptr}, &encounter_list};
const records_enemy_entry encounter_enemies[3] = {{1001, 1, 10, 0, 16}, {1002, 1, 10, 0, 16}, {1003, 1, 10, 0, 16}};

// The battle id last logged and the frames the stage task has run, set up by the provider.
int32_t encounter_reported_battle;
int32_t encounter_frames;

void field_encounter_report(task_object*, void*) {
    const records_state_record& r = records_state;
    if (r.battle_id == encounter_reported_battle) return;
    encounter_reported_battle = r.battle_id;
    port_log("fixture: battle %d arena %d music %d enemies %d,%d,%d", r.battle_id, r.arena_id, r.battle_music,
             r.enemies[0].species, r.enemies[1].species, r.enemies[2].species);
}

void field_encounter_flag_task(task_object* task, void* work) {
    if (++encounter_frames == FIELD_ENCOUNTER_FLAG_FRAME) gamestate_flags.gamestate_flag_set(FIELD_ENCOUNTER_FLAG, 1);
    field_encounter_report(task, work);
}

task_object* field_encounter_enter(task_main_fn task) {
    start_on_walk_map();
    field_stage_info.encounter_areas = (const uint8_t*)&encounter_record;
    field_map_funcs.field_set_map_data(FIELD_MAP_DATA_ENCOUNTERS, FIELD_ENCOUNTER_MAP_FILE << 16 | 1);
    cdload_module.cdload_request(FIELD_ENCOUNTER_MAP_FILE);
    return task_create(task, sizeof(task_object), 0);
}

task_object* field_encounter_stage_entry(task_object*) { return field_encounter_enter(field_encounter_report); }

task_object* field_encounter_flag_stage_entry(task_object*) { return field_encounter_enter(field_encounter_flag_task); }

const host_fn field_encounter_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_encounter_stage_entry}, {0, nullptr}};
const host_fn field_encounter_flag_rows[] = {{FIELD_STAGE_ENTRY, (void (*)())field_encounter_flag_stage_entry},
                                             {0, nullptr}};

void provide_encounter_data(const host_fn* rows) {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    set_functions("WSTAG200", rows, 1);
    for (int32_t b = FIELD_ENCOUNTER_BATTLE; b < FIELD_ENCOUNTER_LIST_BATTLE + FIELD_ENCOUNTER_LIST_ENTRIES; b++)
        for (int32_t k = 0; k < 3; k++) field_battles[b].enemies[k] = &encounter_enemies[k];
    records_state.encounters_on = 1;
    records_state.battle_id = -1;
    encounter_reported_battle = -1;
    encounter_frames = 0;
}

void provide_field_encounter() { provide_encounter_data(field_encounter_rows); }

void provide_field_encounter_flag() { provide_encounter_data(field_encounter_flag_rows); }

enum : uint32_t {
    WSTAG200_EVENT_50_HANDLER = 0x800A6124,
    WSTAG200_EVENT_52_HANDLER = 0x800A6170,
    WSTAG202_FILE = 523,
    WSTAG202_STAGE_ENTRY = 0x800A5E28,
};

void provide_wstag200_stage() {
    field_map_table[0] = {0x200, WSTAG200_FILE, FIELD_STAGE_ENTRY};
    field_map_table[1] = {0x201, WSTAG202_FILE, WSTAG202_STAGE_ENTRY};
    const wstag_role_address roles[] = {
        {"stage_entry", FIELD_STAGE_ENTRY},
        {"event 50 handler", WSTAG200_EVENT_50_HANDLER},
        {"event 52 handler", WSTAG200_EVENT_52_HANDLER},
    };
    wstag_bind("WSTAG200", roles, 3);
    const wstag_role_address wstag202_roles[] = {{"stage_entry", WSTAG202_STAGE_ENTRY}};
    wstag_bind("WSTAG202", wstag202_roles, 1);
    wstag_tables* data = wstag_desc_named("WSTAG200")->data;
    data->scripts[0] = field_event_script;
    data->scripts[1] = field_event_script;
}

void provide_new_game() {
    records_species_count = 8;
    for (uint32_t n = 0; n < 8; n++) {
        uint8_t* species = records_species[n];
        species[SPECIES_HP] = (uint8_t)(30 + n);
        species[SPECIES_MP] = (uint8_t)(40 + n);
        species[SPECIES_STATS_6] = (uint8_t)(500 + n);
        species[SPECIES_STATS_6 + 1] = (uint8_t)((500 + n) >> 8);
        species[SPECIES_NAME_TEXT] = (uint8_t)(7 - n);
    }
    for (uint32_t i = 0; i < GAMESTATE_DECK_CARDS; i++) gamestate_starter_list[i] = 100 + (int32_t)(i % 4);
}

void provide_clock_stage() {
    const char* vsyncs = getenv("QLM_FIXTURE_VSYNCS");
    stage_vsyncs = vsyncs ? atoi(vsyncs) : 0;
    if (stage_vsyncs < 1 || stage_vsyncs > 10) port_fatal("fixture: QLM_FIXTURE_VSYNCS must be 1 to 10");
    set_functions("CNTY_SEL", clock_stage_rows, 1);
}

const sound_bank_descriptor bank_1 = {384, 371, 371u << 16, 384u << 16, {371u << 16 | 1, 371u << 16 | 2, 0, 0}};

void fill_random_table() {
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = (uint16_t)((i * 1597 + 11) % PAD_RANDOM_VALUES);
}

void provide_core_tables() {
    fill_random_table();
    sound_bank_table[1] = &bank_1;
}

void provide_draw_objects() {
    tiny_font_install();
    set_functions("CNTY_SEL", picture_rows, 1);
}

void provide_message_window() {
    tiny_font_install();
    message_glyph_sets[1].blend = 255;
    provide_core_tables();
    set_functions("CNTY_SEL", window_rows, 1);
}

void provide_keyboard() {
    keyboard_grids grids{};
    keyboard_grids_fill(&grids);
    import_item_take(screen_import_items, screen_import_item_count, "stcrddek_keyboard_grids", &grids, sizeof grids);
    tiny_font_install();
}

void provide_save_screen() {
    std::vector<save_map_area_row> rows = {{11, 0, 0x0200}, {1, 1, 0x0203}, {6, 3, 0x0273}, {2, 4, 0x022F},
                                           {17, 5, 0x02D7}};
    for (int32_t k = 0; k <= 14; k++) rows.push_back({21, (uint8_t)(10 + k), (uint16_t)(0x02E0 + k)});
    rows.push_back({1, 2, 0x1500});
    rows.resize(SAVE_MAP_AREA_ROWS, save_map_area_row{0, 0, 0});
    import_item_take(screen_import_items, screen_import_item_count, "save_map_area_table", rows.data(),
                     rows.size() * sizeof(save_map_area_row));
    save_icon_data icon;
    for (int32_t k = 0; k < SAVE_ICON_FRAMES; k++) memset(icon.frames[k], (k + 1) * 0x11, sizeof icon.frames[k]);
    for (int32_t i = 0; i < SAVE_PALETTE_BYTES / 2; i++) {
        const uint16_t level = (uint16_t)(2 * i);
        const uint16_t colour = (uint16_t)(level | level << 5 | level << 10);
        memcpy(icon.palette + 2 * i, &colour, 2);
    }
    import_item_take(screen_import_items, screen_import_item_count, "save_icon_frames", &icon, sizeof icon);
}

enum : int32_t { CARD_MATCH_REWARD_ROW = 3, CARD_MATCH_REWARD_ITEM = 45 };

void provide_card_match() {
    fill_random_table();
    for (uint32_t i = 0; i < GAMESTATE_DECK_CARDS; i++) gamestate_data.decks[0].cards[i] = (int16_t)(1 + i);
    card_reward_items[CARD_MATCH_REWARD_ROW] = CARD_MATCH_REWARD_ITEM;
}

enum : int32_t { CARD_SHOP_PACK_ITEM = 91, CARD_SHOP_PACK_TYPE = 9, CARD_SHOP_FIRST_CARD = 20 };
const uint16_t card_shop_pack_list[] = {CARD_SHOP_PACK_ITEM, 0};

void provide_card_shop() {
    records_item_count = RECORDS_ITEMS;
    records_items[CARD_SHOP_PACK_ITEM - 1].type = CARD_SHOP_PACK_TYPE;
    records_icon_count = CARD_SHOP_PACK_TYPE + 1;
    records_icons[CARD_SHOP_PACK_TYPE] = CARD_SHOP_PACK_CODE;
    records_categories[CARD_SHOP_PACK_CATEGORY] = card_shop_pack_list;
    card_shop_pack& pack = card_shop_packs.packs[0];
    pack.item = CARD_SHOP_PACK_ITEM;
    for (int32_t k = 0; k < CARD_SHOP_PACK_CARDS; k++)
        for (int16_t& card : pack.cards[k]) card = (int16_t)(CARD_SHOP_FIRST_CARD + k);
}

void provide_lab_species() {
    for (int32_t k = 0; k < LAB_SPECIES; k++) {
        lab_species_table[k].picture = (int16_t)k;
        lab_species_table[k].value = (int16_t)(256 + k);
    }
}

enum : int32_t { SHOP_ICON_TYPE = 1, SHOP_ICON_CODE = 70, SHOP_WEAPON = 92 };

void provide_item_shop() {
    records_item_count = RECORDS_ITEMS;
    for (records_item_record& item : records_items) item = {nullptr, 10, 5, 0, SHOP_ICON_TYPE};
    records_icon_count = SHOP_ICON_TYPE + 1;
    records_icons[SHOP_ICON_TYPE] = SHOP_ICON_CODE;
    uint8_t* weapon = records_equipment;
    weapon[2] = 4;    // the category of weapon slot 0
    weapon[4] = 0xFF; // every creature may use it
    records_items[SHOP_WEAPON - 1].equipment = weapon;
    records_items[SHOP_WEAPON - 1].kind = 3;
}

const struct {
    const char* name;
    void (*provide)();
} providers[] = {
    {"wstag200_rows", provide_wstag200_rows},
    {"wstag200_miss", provide_wstag200_miss},
    {"wstag200_unsorted", provide_wstag200_unsorted},
    {"field_maps", provide_field_maps},
    {"field_start", provide_field_start},
    {"field_event", provide_field_event},
    {"field_prompt", provide_field_prompt},
    {"field_gauge", provide_field_gauge},
    {"field_tiles", provide_field_tiles},
    {"field_effects", provide_field_effects},
    {"field_title", provide_field_title},
    {"field_actors", provide_field_actors},
    {"field_encounter", provide_field_encounter},
    {"field_encounter_flag", provide_field_encounter_flag},
    {"wstag200_stage", provide_wstag200_stage},
    {"new_game", provide_new_game},
    {"clock_stage", provide_clock_stage},
    {"core_tables", provide_core_tables},
    {"draw_objects", provide_draw_objects},
    {"message_window", provide_message_window},
    {"keyboard", provide_keyboard},
    {"save_screen", provide_save_screen},
    {"card_match", provide_card_match},
    {"card_shop", provide_card_shop},
    {"battle", battle_tables_fill},
    {"lab_species", provide_lab_species},
    {"item_shop", provide_item_shop},
    {"battle_pictures", battle_pictures_fill},
};

void provide_disc_files(const char* table) {
    int count = 0;
    for (const char* at = table; *at; count++) {
        int file, used;
        unsigned lba, sectors;
        if (sscanf(at, "%d:%u:%u%n", &file, &lba, &sectors, &used) != 3 || file < 0 ||
            file >= (int)FILETABLE_FILES || sectors > UINT16_MAX || (at[used] && at[used] != ','))
            port_fatal("fixture: QLM_FIXTURE_DISC_FILES: cannot read %s", at);
        filetable_lba[file] = (int32_t)lba;
        filetable_sectors[file] = (uint16_t)sectors;
        at += used + (at[used] == ',');
    }
    port_log("fixture: disc file table of %d files", count);
}

bool provide_named_fixture() {
    const char* table = getenv("QLM_FIXTURE_DISC_FILES");
    bool with_table = table && *table;
    if (with_table) provide_disc_files(table);
    const char* name = getenv("QLM_FIXTURE");
    if (!name || !*name) return with_table;
    for (const auto& p : providers) {
        if (strcmp(p.name, name) != 0) continue;
        port_log("fixture: %s", name);
        p.provide();
        return true;
    }
    port_fatal("fixture: QLM_FIXTURE names no provider: %s", name);
}

const bool hooked = (game_data_fixture_hook = provide_named_fixture, true);

} // namespace
