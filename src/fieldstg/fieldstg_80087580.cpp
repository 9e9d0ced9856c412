// The field's stage: the stage task notes whether the map is new and starts the field main
// task, which sets up the screen, the map's stage script and its tasks, opens the field menu
// on START, and leaves the map through a map change or a gate exit.
#include "src/fieldstg/fieldstg_80087580.h"

#include <initializer_list>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/field_transitions.h"
#include "src/main/cdload.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/main/stage.h"

namespace {

// The main task's progress has three nested levels: the MAIN_ values are states, the RUN_ values
// are substates of MAIN_RUNNING, and the bare numbers in the switches below are steps within a
// substate. During MAIN_SETUP the substates are plain numbers 0 to 4.
enum : int32_t {
    STAGE_TASK_BYTES = 128,
    STAGE_TASK_PLACES = 3,
    MAIN_SETUP = 0,
    MAIN_RUNNING = 1,
    RUN_IDLE = 0,
    RUN_MENU = 1,
    RUN_SCREEN = 2,
    RUN_GATE = 3,
    ACTOR_STANDING = 1, // an actor's sub-state
    PLAYER_KIND = 2,
    LAYER_LIST_CLASS = 4,
    LAYER_CLASS = 1,
    PARTY_SLOTS = 3,
    PARTNER_PLACES = 3,
};

// Kinds that replace the default player when a map's actor list places one. PLAYER_KIND (2) is not
// among them, so create_actors can take kind 2 to mean that no placement was chosen.
const int32_t player_kinds[] = {1, 106, 326, 327};
// Indexed by party slot; each id is a different single bit, and placed actors are created with 1.
const int32_t partner_ids[PARTNER_PLACES] = {2, 4, 8};

GAME_DATA(fieldstg) vram_rect field_screen_rect = {0, 0, 320, 240};

// setup_screen reserves the heap block and start_tiles frees it under this same test, so both must
// go on asking it for the block to be matched.
bool map_has_tiles(int32_t map) { return map != FIELD_MAP_NO_TILES_A && map != FIELD_MAP_NO_TILES_B; }

bool is_player_kind(int32_t kind) {
    for (int32_t k : player_kinds)
        if (k == kind) return true;
    return false;
}

// A placement without a condition list always holds.
bool placement_holds(const field_actor_placement* p) {
    return !p->conditions || gamestate_flags.gamestate_flag_test_list(p->conditions);
}

field_actor* player_of(task_object* task) { return (field_actor*)field_place(task, FIELD_PLACE_PLAYER); }

// The five layers share one full-screen rectangle. The map layer alone is of the list class and
// needs its draw list created; its key is also the one given to the field menu and the gate's
// fade.
void add_layers() {
    gfx_layer* back = gfx_module.gfx_add_layer(&field_screen_rect, LAYER_CLASS, FIELD_LAYER_BACK);
    back->set_background(back, 1, 1, 1);
    gfx_module.gfx_add_layer(&field_screen_rect, LAYER_CLASS, FIELD_LAYER_UNDER);
    gfx_layer* map = gfx_module.gfx_add_layer(&field_screen_rect, LAYER_LIST_CLASS, FIELD_LAYER_MAP);
    map->list_create(map, FIELD_LIST_ENTRIES);
    gfx_module.gfx_add_layer(&field_screen_rect, LAYER_CLASS, FIELD_LAYER_WINDOWS);
    gfx_layer* front = gfx_module.gfx_add_layer(&field_screen_rect, LAYER_CLASS, FIELD_LAYER_FRONT);
    front->set_background(front, 1, 1, 1);
}

// The player comes back where the field was left unless it arrives from another field map, the
// title or the two stages that set its place themselves.
bool returns_to_saved_point(int32_t previous) {
    // The high part of a map id is its stage: 0x22D >> 8 is 2, a field map, so the entry point
    // stands; 0x700 >> 8 is 7, so the saved point is used.
    int32_t stage = previous >> 8;
    return stage != 2 && stage != 3 && stage != 14 && previous != 0x500 && previous != 0x1500;
}

// First setup substate, done in a single frame. The display and layers come first, then the stage
// data and script, then the entry point, which has to be final before create_actors makes the
// player in substate 3.
void setup_screen(field_main* main) {
    task_object* task = &main->task;
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    if (map_has_tiles(map)) cdload_module.cdload_free_overlapping(S32_TO_PTR(FIELD_TILES_AREA));
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(FIELD_PACKET_BYTES);
    gfx_module.gfx_init_display(320, 240, 0, 0);
    add_layers();
    // Holds the top of the heap through the rest of setup, so nothing allocated meanwhile can
    // settle there; start_tiles gives it back just before it creates the tiles task.
    if (map_has_tiles(map)) main->reserved = heap_funcs.heap_alloc_top(FIELD_RESERVED_BYTES, HEAP_TAG_SCENE);
    // new_map was set by field_stage_task before this task existed. The marks come from open_menu,
    // so files age only when the same map is entered again.
    if (!gamestate_data.new_map) cdload_module.cdload_age_marked();
    field_map_funcs.field_set_map_data(FIELD_MAP_DATA_ENCOUNTERS, 0);
    field_lookup_funcs.field_stage_of_map();
    // The overlay has to be loaded before script_entry can be resolved to a function in it.
    if (field_stage_info.script_file) overlay_module.overlay_load_file(field_stage_info.script_file);
    if (field_stage_info.script_entry) {
        auto entry = (task_object * (*)(task_object*)) overlay_resolve(2, field_stage_info.script_entry);
        field_place(task, FIELD_PLACE_STAGE) = entry(task);
    }
    gamestate_flags.gamestate_map_enter_flags();
    // One flag per map id: map 0x22D sets flag 0x202D.
    gamestate_flags.gamestate_flag_set(FIELD_VISITED_FLAGS + map, 1);
    // The player's creation reads the game state's scene parameter: -1 places it at the entry.
    if (returns_to_saved_point(gamestate_data.previous_map)) {
        gamestate_data.scene_param = -1;
        // The saved position was copied straight from the player's x and y, so it is already in
        // 1/256 pixel and is not scaled here.
        field_stage_info.entry_x = gamestate_data.return_x;
        field_stage_info.entry_y = gamestate_data.return_y;
        field_stage_info.entry_dir = gamestate_data.return_facing;
    }
    field_place(task, FIELD_PLACE_TITLE) = field_transition_new(1);
    task->next_substate(task);
}

// Step 0 asks for the bank and step 1 waits until the sound module is idle, so the music starts
// after its bank is in. A map with no music stops the exclusive sequence instead. The step goes
// back to 0 because the next substate counts from it.
void setup_sound(task_object* task) {
    switch (task->step) {
    case 0:
        if (field_stage_info.sound_bank) sound_module.sound_load_bank(field_stage_info.sound_bank);
        task->next_step(task);
        break;
    case 1:
        if (sound_module.sound_busy()) return;
        if (field_stage_info.music)
            sound_module.sound_play((uint32_t)field_stage_info.music);
        else
            sound_module.sound_stop_sequence(sound_module.exclusive);
        task->set_step(task, 0);
        task->next_substate(task);
        break;
    default: break;
    }
}

// Goes through the list twice: first to settle the player's kind, then to create everyone else.
// The list ends at a null entry and may itself be null, which leaves just the player and any
// partners.
void create_actors(task_object* task) {
    const field_actor_placement* const* list = field_stage_info.actors;
    int32_t kind = PLAYER_KIND;
    // The first player-kind placement whose conditions hold wins; later ones are ignored here and
    // skipped by the second pass.
    for (int32_t n = 0; list && list[n]; n++) {
        if (is_player_kind(list[n]->kind) && placement_holds(list[n])) {
            kind = list[n]->kind;
            break;
        }
    }
    field_place(task, FIELD_PLACE_PLAYER) = &field_player_new(kind, 0, 0, nullptr)->task;
    // Partners follow only the default player. An empty party slot, below 0, leaves its place
    // empty without moving the others up; member kind 0 becomes actor kind 3.
    if (kind == PLAYER_KIND && gamestate_data.game_mode > 2) {
        for (int32_t slot = 0; slot < PARTY_SLOTS; slot++) {
            int32_t creature = gamestate_data.funcs.gamestate_party_member_kind(slot);
            if (creature < 0) continue;
            field_place(task, FIELD_PLACE_PARTNERS + slot) =
                &field_player_new(creature + 3, partner_ids[slot], slot + 1, nullptr)->task;
        }
    }
    int32_t place = FIELD_PLACE_ACTORS;
    for (int32_t n = 0; list && list[n]; n++) {
        const field_actor_placement* p = list[n];
        if (is_player_kind(p->kind) || !placement_holds(p)) continue;
        // The console would overwrite the map objects' place with a 16th character.
        if (place == FIELD_PLACE_ACTORS + (int32_t)FIELD_ACTOR_PLACES) {
            port_log("field: map 0x%X: placement %d beyond the %d actor places",
                     (uint32_t)gamestate_data.funcs.gamestate_current_map(), n, (int32_t)FIELD_ACTOR_PLACES);
            // Goes on rather than stopping, so each further placement that does not fit is logged
            // too.
            continue;
        }
        field_actor* actor = field_player_new(p->kind, 1, p->sheet, p);
        // Placements are in whole pixels and actors in 1/256 pixel: 100 becomes 25600.
        actor->x = p->x * 256;
        actor->y = p->y * 256;
        actor->facing = p->facing;
        field_place(task, place++) = &actor->task;
    }
}

void create_map_tasks(task_object* task) {
    if (field_stage_info.map_sprites)
        field_place(task, FIELD_PLACE_PIECES) =
            field_map_pieces_new(field_stage_info.map_sprites, field_stage_info.sprites_entry);
    if (field_stage_info.map_objects)
        field_place(task, FIELD_PLACE_OBJECTS) = field_map_objects_new(field_stage_info.sprites_entry);
    create_actors(task);
    field_place(task, FIELD_PLACE_CAMERA) = field_camera_new();
    task->next_substate(task);
}

// The steps are tested with separate ifs, so several can pass in one frame. Step 0 waits for disc
// reads to finish before it frees the reserved block and creates the tiles task; step 1 waits for
// the tiles' header. A map without tiles has an empty place and passes both at once.
void start_tiles(field_main* main) {
    task_object* task = &main->task;
    if (task->step == 0) {
        if (map_has_tiles(gamestate_data.funcs.gamestate_current_map())) {
            if (cdload_reader.cdload_busy()) return;
            heap_funcs.heap_free(main->reserved);
            main->reserved = nullptr;
            field_place(task, FIELD_PLACE_TILES) = field_tiles_new(field_stage_info.tiles_file);
        }
        task->next_step(task);
    }
    if (task->step == 1) {
        task_object* tiles = field_place(task, FIELD_PLACE_TILES);
        if (tiles && tiles->state != 1) return;
        task->next_step(task);
    }
    task_object* title = field_place(task, FIELD_PLACE_TITLE);
    if (!title || title->state != FIELD_TITLE_SHOWN) return;
    // Tells the waiting title card to open the screen; step and substate then go to 0 so that
    // running begins in RUN_IDLE.
    title->set_substate(title, 1);
    task->set_step(task, 0);
    task->set_substate(task, 0);
    task->set_state(task, MAIN_RUNNING);
}

void setup(field_main* main) {
    task_object* task = &main->task;
    switch (task->substate) {
    case 0: setup_screen(main); break;
    case 1: setup_sound(task); break;
    case 2:
        if (task->step == 0) {
            field_place(task, FIELD_PLACE_LOADER) = field_map_loader_new();
            task->next_step(task);
        }
        // The loader's place reads null once its task is gone, and that is the signal to go on.
        // Creating actors and map pieces waits for it.
        if (field_place(task, FIELD_PLACE_LOADER)) return;
        task->set_step(task, 0);
        task->next_substate(task);
        break;
    case 3: create_map_tasks(task); break;
    case 4: start_tiles(main); break;
    default: break;
    }
}

void open_menu(task_object* task) {
    field_stage_info_record& info = field_stage_info;
    // The menu stays shut while another screen, an event or a special move is under way, and in
    // game modes up to 3. The two flags set below remain set until run sees the menu's place
    // empty.
    if (info.screen_open == 1 || info.event_running || info.special_move || gamestate_data.game_mode <= 3) return;
    if (!(pad_state.pad_pressed(0) & FIELD_START_BUTTON)) return;
    info.screen_open = 1;
    info.event_running = 1;
    field_place(task, FIELD_PLACE_MENU) = fieldmenu_open(FIELD_LAYER_MAP, 0);
    // Saved for setup_screen, which puts the player back here when the field is entered again from
    // a stage that does not set its own arrival point.
    gamestate_data.return_map = gamestate_data.funcs.gamestate_current_map();
    if (field_actor* player = player_of(task)) {
        gamestate_data.return_x = player->x;
        gamestate_data.return_y = player->y;
        gamestate_data.return_facing = player->facing;
        player->task.set_substate(&player->task, ACTOR_STANDING);
    }
    cdload_module.cdload_mark_all();
    task->set_substate(task, RUN_MENU);
}

// Every actor, the map tiles and the map pieces disappear behind the gate's fade.
void hide_map(task_object* task) {
    for (int32_t place = FIELD_PLACE_PLAYER; place < FIELD_PLACE_OBJECTS; place++) {
        // The camera's place lies inside the range but its task must live on; tiles and pieces lie
        // outside it and are ended separately below.
        if (place == FIELD_PLACE_CAMERA) continue;
        if (task_object* t = field_place(task, place)) t->set_state(t, TASK_STATE_END);
    }
    for (int32_t place : {(int32_t)FIELD_PLACE_TILES, (int32_t)FIELD_PLACE_PIECES})
        if (task_object* t = field_place(task, place)) t->set_state(t, TASK_STATE_END);
}

// Runs once a frame in RUN_GATE: effect and sound, a wait, darkening, the swap to the arrival
// effect behind the dark screen, then the map change. Each step returns early until the task or
// time it waits for is done.
void gate_exit(field_main* main) {
    task_object* task = &main->task;
    switch (task->step) {
    case 0:
        // Kept from the console: until the map disappears the player stands in the gate's zone,
        // so a second confirm enters the gate again and starts this exit over, with a new effect
        // and its sound; the earlier effect is dropped from its place and stops drawing (its
        // block goes with the scene).
        field_place(task, FIELD_PLACE_GATE_EFFECT) = gate_effect_new(main->gate_x, main->gate_y, main->gate_effect);
        sound_module.sound_play(FIELD_GATE_SOUND);
        task->set_counter(task, 0);
        task->next_step(task);
        break;
    case 1:
        task->counter += gfx_module.gfx_frame_ticks();
        // The counter adds clock ticks, not frames, so the wait lasts equally long at any frame
        // rate.
        if (task->counter < patch_fade_speed(FIELD_GATE_WAIT)) return;
        // The screen darkens over the gate effect; the arrival then shows as it brightens.
        field_place(task, FIELD_PLACE_GATE_FADE) = fade_new(FIELD_LAYER_MAP);
        fade_start(field_place(task, FIELD_PLACE_GATE_FADE), FADE_DARKEN, FIELD_GATE_FADE);
        task->next_step(task);
        break;
    case 2: {
        task_object* fade = field_place(task, FIELD_PLACE_GATE_FADE);
        if (fade && fade->state != FADE_DONE) return;
        // Done only once the fade has finished darkening, so the map is not seen vanishing;
        // brightening then reveals the arrival effect alone.
        hide_map(task);
        field_place(task, FIELD_PLACE_ARRIVAL) = arrival_effect_new(main->gate_effect);
        if (fade) fade_start(fade, FADE_BRIGHTEN, FIELD_GATE_FADE);
        task->next_step(task);
        break;
    }
    case 3: {
        task_object* arrival = field_place(task, FIELD_PLACE_ARRIVAL);
        if (arrival && arrival->state != 2) return;
        // The record gives the target map, x and y in whole pixels, the facing, and at 5 and 6 the
        // two gate values, which are taken as unsigned: -1 is passed on as 65535.
        const int16_t* r = main->gate_record;
        gamestate_data.gate_a = (uint16_t)r[5];
        gamestate_data.gate_b = (uint16_t)r[6];
        field_leave(r[0], -1, r[1] * 256, r[2] * 256, r[3]);
        break;
    }
    default: break;
    }
}

void run(field_main* main) {
    task_object* task = &main->task;
    switch (task->substate) {
    case RUN_IDLE: open_menu(task); break;
    case RUN_MENU:
    case RUN_SCREEN: {
        // RUN_SCREEN waits on the loader's place, which is free for reuse because setup moved on
        // only after it was empty.
        int32_t place = task->substate == RUN_MENU ? FIELD_PLACE_MENU : FIELD_PLACE_LOADER;
        if (field_place(task, place)) return;
        field_stage_info.screen_open = 0;
        field_stage_info.event_running = 0;
        task->set_substate(task, RUN_IDLE);
        break;
    }
    case RUN_GATE: gate_exit(main); break;
    default: break;
    }
}

void leave(field_main* main) {
    // A pending battle comes before the map change, and the leave delay does not count down
    // meanwhile.
    if (field_stage_info.battle_pending) {
        field_battle_transition(main, main->task.work);
        return;
    }
    if (main->leave_delay > 0) {
        // With a delay of 5 and 2 ticks a frame the value goes 3, 1, -1, and the iris starts in
        // the third frame. From then on field_exit_iris is called every frame, so it has to cope
        // with repeated calls.
        main->leave_delay -= gfx_module.gfx_frame_ticks();
        if (main->leave_delay > 0) return;
    }
    field_stage_info.transition_running = 1;
    field_exit_iris(main);
}

} // namespace

task_object* field_stage_entry() {
    return task_create(field_stage_task, STAGE_TASK_BYTES, STAGE_TASK_PLACES * (int32_t)TASK_PLACE_SIZE);
}

void field_stage_task(task_object* task, void*) {
    // The work is done once, in state 0; next_state then leaves the task idle.
    if (task->state != 0) return;
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    // Coming back to the same map, as after the menu, keeps gauge_counter; only a different map
    // resets it.
    if (map != gamestate_data.last_field_map) {
        gamestate_data.last_field_map = map;
        gamestate_data.new_map = 1;
        gamestate_data.gauge_counter = FIELD_NEW_MAP_COUNTER;
    } else {
        gamestate_data.new_map = 0;
    }
    field_place(task, 0) = &field_start()->task;
    task->next_state(task);
}

field_main* field_start() {
    return (field_main*)task_create_registered(field_main_task, sizeof(field_main),
                                               FIELD_MAIN_PLACES * (int32_t)TASK_PLACE_SIZE, FIELD_MAIN_CLASS);
}

void field_main_task(task_object* task, void*) {
    // The cast relies on the task being the first member of field_main.
    auto* main = (field_main*)task;
    switch (task->state) {
    case MAIN_SETUP: setup(main); break;
    case MAIN_RUNNING: run(main); break;
    case FIELD_MAIN_LEAVING: leave(main); break;
    default: break;
    }
}

// Does nothing without a field main task. The record is kept by pointer and read only in
// gate_exit's last step, so it must stay valid until the map is left. The running state is forced
// whatever the task was doing, with the exit starting from step 0.
void field_enter_gate(int32_t effect, int32_t x, int32_t y, const int16_t* record) {
    field_main* main = field_main_find();
    if (!main) return;
    main->gate_effect = effect;
    main->gate_x = x;
    main->gate_y = y;
    main->gate_record = record;
    main->task.set_state(&main->task, MAIN_RUNNING);
    main->task.set_substate(&main->task, RUN_GATE);
    main->task.set_step(&main->task, 0);
}
