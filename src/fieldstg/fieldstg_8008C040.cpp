// The field's built-in stage of map 0x210: its init, the stage task that offers the scene of
// the game mode, the two-way choice prompt that an introduction leads to (with the window
// sprites' boxes it and the stage scripts' menus draw), and the answers' completion handlers
// that set the scene's story flags.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// Runs a stage whose scene depends on the game mode, and the choice prompt inside that scene. The
// entry creates the stage task and fills the stage info; the task's first step finds the scene of
// the mode, tests its two flags and starts its introduction. When that event is gone, the follow
// event is started, and its constructor opens the prompt. The prompt starts one of two answer
// events, and their completions set the story flags, among them the one that keeps the scene from
// being offered again. The window drawing at the end takes its animation state from the caller.
const uint16_t field_scene_flags[FIELD_BUILTIN_SCENES] = {0x707E, 0x707E, 0x707F, 0x707F, 0x7080, 0x7080, 0x7081, 0x7081,
                                                          0x7082, 0x7082, 0x7083, 0x7083, 0x7084, 0x7085, 0x7086, 0x7087};

namespace {

enum : int32_t {
    SCENE_PIECE_TYPE = 1,
    SCENE_FLAG_BASE = 0x400, // + scene: the scene has been played
    FIRST_PROMPT_EVENT = 1332, // + 5 x kind
    EVENTS_PER_SCENE = 5,
    // The prompt's places and sub-states.
    PLACE_QUESTION = 0,
    PLACE_ANSWER = 1, // and 2
    PLACE_CURSOR = 3,
    PLACE_EVENT = 4,
    OPENING = 0,
    OPENED = 1,
    CHOOSING = 2,
    // The numbers are not the running order: after CLOSED the prompt comes back to this sub-state,
    // so the answer starts only when the frame has shut.
    STARTING_ANSWER = 3,
    ANSWERING = 4,
    CLOSING = 10,
    CLOSED = 11,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CONFIRM = 13,
    ANIM_FRAMES = 10, // as the field's screens
    // Where the prompt stands: the answers at the cursor's two lines.
    CURSOR_X = 40,
    CURSOR_Y = 190,
    // Answer lines and cursor share this step, so the cursor stands at y 190 for the first answer
    // and 204 for the second.
    CURSOR_STEP = 14,
    ANSWER_X = 56,
    QUESTION_X = 40,
    QUESTION_Y = 160,
    // The prompt's frame, and the window sprites all the field's boxes draw with.
    FRAME_IMAGE = 69,
    FRAME_X = 0,
    FRAME_Y = 172,
    FRAME_PIVOT_X = 0,
    FRAME_PIVOT_Y = 195,
    WINDOW_SPRITES_OT = 2,
    WINDOW_SPRITES_X = 320,
    WINDOW_SPRITES_Y = 0,
};

// Kept unsigned because the sound ids are above the range of int32_t. The sprite value holds the
// file in its upper half and the entry in its lower: file 0x286, entry 0.
enum : uint32_t {
    WINDOW_SPRITES = 0x2860000,
    SOUND_CURSOR = 0x8004513E,
    SOUND_CONFIRM = 0x8004503C,
};

// Indexed by scene like field_scene_flags, and set by the first answer alone.
const uint16_t reward_flags[FIELD_BUILTIN_SCENES] = {0x8B19, 0x8B1F, 0x8B1A, 0x8B20, 0x8489, 0x8495, 0x847C, 0x8462,
                                                     0x8ADE, 0x8AE8, 0x8AF4, 0x8AF3, 0x8B01, 0x8B0D, 0x8B02, 0x8B0F};

void set_flag(int32_t id) { gamestate_flags.gamestate_flag_set(id, 1); }

// A completion is a plain function without arguments, so the scene number is fixed by the
// template. Scene 12 sets 0x7084, 0x8B01 and 0x40C.
template <int K> void answer_0_done() {
    set_flag(field_scene_flags[K]);
    set_flag(reward_flags[K]);
    set_flag(SCENE_FLAG_BASE + K);
}

// The second answer marks the scene as played but sets neither its story flag nor its reward flag.
template <int K> void answer_1_done() { set_flag(SCENE_FLAG_BASE + K); }

// Looks only at the mode, not at the flags, so a scene that has been played still counts for the
// music and the scene's map piece.
bool scene_mode(int32_t mode) {
    for (int32_t k = 0; k < FIELD_BUILTIN_SCENES; k++)
        if (field_builtin_scenes[k].game_mode == mode) return true;
    return false;
}

message_window* window_of(task_object* task, int32_t place) { return (message_window*)field_place(task, place); }
message_cursor* cursor_of(task_object* task) { return (message_cursor*)field_place(task, PLACE_CURSOR); }

// Uses the three windows and the cursor without testing them, so all four places must be filled
// first, as field_choice_open does.
void show_windows(task_object* task, int32_t visible) {
    for (int32_t place = PLACE_QUESTION; place <= PLACE_ANSWER + 1; place++)
        window_of(task, place)->message_set_visible(window_of(task, place), visible);
    cursor_of(task)->cursor_set_visible(cursor_of(task), visible);
}

void fill_windows(field_choice* c) {
    task_object* task = &c->task;
    // Adding the language to the upper half picks that language's file and keeps the entry number.
    const uint8_t* texts =
        cdload_module.cdload_get_entry((int32_t)(c->record->text_entry + records_language * 0x10000));
    // Line 1 asks, lines 2 and 3 answer.
    const int32_t places[3] = {PLACE_QUESTION, PLACE_ANSWER, PLACE_ANSWER + 1};
    for (int32_t line = 1; line <= 3; line++) {
        message_window* w = window_of(task, places[line - 1]);
        // Without loaded texts the windows are still shown but get no message; the prompt can be
        // answered all the same.
        if (texts) w->message_set_entry(w, texts, line);
        w->message_set_visible(w, 1);
    }
    cursor_of(task)->cursor_set_visible(cursor_of(task), 1);
}

bool pressed(uint16_t buttons, int32_t action) { return pad_action(buttons, action); }

// Moves the cursor between 0 and 1 without wrapping, or confirms. Up is handled before down, so
// with both pressed the cursor ends at 1 from either line.
void choose(field_choice* c) {
    task_object* task = &c->task;
    // Held buttons count for moving only. Confirming needs a new press, so a button still held
    // from earlier text does not answer the prompt.
    const uint16_t moved = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    int32_t cursor = c->cursor;
    if (pressed(moved, ACTION_UP) && cursor > 0) cursor--;
    if (pressed(moved, ACTION_DOWN) && cursor < 1) cursor++;
    if (cursor != c->cursor) {
        c->cursor = cursor;
        sound_module.sound_play(SOUND_CURSOR);
        cursor_of(task)->cursor_set_position(cursor_of(task), CURSOR_X, CURSOR_Y + CURSOR_STEP * cursor);
        // A step that moves the cursor ignores a confirm pressed with it, so the player sees the
        // new line before choosing it.
        return;
    }
    if (pressed(pad_state.pad_pressed(0), ACTION_CONFIRM)) {
        sound_module.sound_play(SOUND_CONFIRM);
        task->set_substate(task, CLOSING);
    }
}

// The sprite routines work on one current sprite. The previous one is put back even when nothing
// was drawn, so the code that runs next keeps its own.
void draw_frame(field_choice* c) {
    sprite_object* previous = sprite_current;
    if (const uint8_t* bank = field_window_sprites(&c->sprite))
        field_window_box(bank, c->anim, FRAME_IMAGE, FRAME_X, FRAME_Y, FRAME_PIVOT_X, FRAME_PIVOT_Y);
    sprite_make_current(previous);
}

} // namespace

// Scene k: game mode, flag 0x400 + k clear, its story flag set, events 1331 + 5k and 1332 + 5k.
const field_builtin_scene field_builtin_scenes[FIELD_BUILTIN_SCENES + 1] = {
    {5, 0x400, 0, 0x7074, 0, 1331, 1332},  {8, 0x401, 0, 0x7074, 0, 1336, 1337},
    {12, 0x402, 0, 0x7075, 0, 1341, 1342}, {14, 0x403, 0, 0x7075, 0, 1346, 1347},
    {16, 0x404, 0, 0x7076, 0, 1351, 1352}, {22, 0x405, 0, 0x7076, 0, 1356, 1357},
    {24, 0x406, 0, 0x7077, 0, 1361, 1362}, {26, 0x407, 0, 0x7077, 0, 1366, 1367},
    {28, 0x408, 0, 0x7078, 0, 1371, 1372}, {30, 0x409, 0, 0x7078, 0, 1376, 1377},
    {31, 0x40A, 0, 0x7079, 0, 1381, 1382}, {34, 0x40B, 0, 0x7079, 0, 1386, 1387},
    {36, 0x40C, 0, 0x707A, 0, 1391, 1392}, {37, 0x40D, 0, 0x707B, 0, 1396, 1397},
    {38, 0x40E, 0, 0x707C, 0, 1401, 1402}, {39, 0x40F, 0, 0x707D, 0, 1406, 1407},
    {-1, 0, 0, 0, 0, 0, 0},
};

// Indexed by the prompt's kind: the text entry, then the event of each answer in cursor order.
// Kind 3 belongs to event 1347 and leads to 1348 or 1349.
const field_choice_record field_choice_records[FIELD_BUILTIN_SCENES] = {
    {0x1190002, {1333, 1334}}, {0x1190005, {1338, 1339}}, {0x1190009, {1343, 1344}}, {0x119000D, {1348, 1349}},
    {0x1190011, {1353, 1354}}, {0x1190015, {1358, 1359}}, {0x1190019, {1363, 1364}}, {0x119001D, {1368, 1369}},
    {0x1190021, {1373, 1374}}, {0x1190025, {1378, 1379}}, {0x1190029, {1383, 1384}}, {0x119002D, {1388, 1389}},
    {0x1190031, {1393, 1394}}, {0x1190035, {1398, 1399}}, {0x1190039, {1403, 1404}}, {0x119003D, {1408, 1409}},
};

// The events' scripts and text entries are the game's data (file 477 and file 281): the import,
// tests and fixture providers fill them in; the prompts and completion handlers are the field's.
#define FIELD_SCENE_EVENTS(k)                                                                                          \
    {1332 + 5 * (k), 0, nullptr, 0, 0, field_choice_new, nullptr},                                                     \
        {1333 + 5 * (k), 0, nullptr, 0, 0, nullptr, answer_0_done<k>},                                                 \
        {1334 + 5 * (k), 0, nullptr, 0, 0, nullptr, answer_1_done<k>}, {                                               \
        1336 + 5 * (k), 0, nullptr, 0, 0, nullptr, nullptr                                                             \
    }
// field_event_new searches this list by id up to the -1 record, which must stay last. The fourth
// record of each group, 1336 + 5k, is the next scene's introduction, which is why 1331 alone is
// written out before the groups. The table is not const because its scripts and text entries are
// filled in later.
GAME_DATA(fieldstg) field_event_record field_builtin_events[FIELD_BUILTIN_EVENTS] = {
    {1320, 0, nullptr, 0, 0, nullptr, nullptr}, {1325, 0, nullptr, 0, 0, nullptr, nullptr},
    {1331, 0, nullptr, 0, 0, nullptr, nullptr}, FIELD_SCENE_EVENTS(0),
    FIELD_SCENE_EVENTS(1),                      FIELD_SCENE_EVENTS(2),
    FIELD_SCENE_EVENTS(3),                      FIELD_SCENE_EVENTS(4),
    FIELD_SCENE_EVENTS(5),                      FIELD_SCENE_EVENTS(6),
    FIELD_SCENE_EVENTS(7),                      FIELD_SCENE_EVENTS(8),
    FIELD_SCENE_EVENTS(9),                      FIELD_SCENE_EVENTS(10),
    FIELD_SCENE_EVENTS(11),                     FIELD_SCENE_EVENTS(12),
    FIELD_SCENE_EVENTS(13),                     FIELD_SCENE_EVENTS(14),
    FIELD_SCENE_EVENTS(15),                     {-1, 0, nullptr, 0, 0, nullptr, nullptr},
};
#undef FIELD_SCENE_EVENTS

// Holds the imported tables and their record counts; field_builtin_stage_init copies the pointers
// into the stage info each time the stage is entered.
GAME_BSS(fieldstg) field_builtin_data_record field_builtin_data;
GAME_BSS(fieldstg) uint8_t field_builtin_pool[FIELD_BUILTIN_POOL_BYTES];

// The field main task it is given is not kept: nothing of the stage reads it.
task_object* field_builtin_stage_entry(task_object*) {
    // The task gets a fixed size instead of the struct's own, and the assertion below fails the
    // build if the struct outgrows it.
    task_object* task = task_create(field_builtin_stage_task, FIELD_BUILTIN_TASK_BYTES,
                                    FIELD_BUILTIN_PLACES * (int32_t)TASK_PLACE_SIZE);
    static_assert(sizeof(field_builtin_stage) <= FIELD_BUILTIN_TASK_BYTES);
    // Runs at once, not in the task's first step, so the stage info is filled when the entry
    // returns.
    field_builtin_funcs.field_builtin_stage_init();
    return task;
}

// Fills the stage info for this map and sets three map-data slots. It goes through the field's
// function table, so the entries there decide which routines run.
void field_builtin_stage_init() {
    field_stage_info_record& s = field_stage_info;
    s.tiles_file = FIELD_BUILTIN_TILES_FILE;
    s.sprites_entry = FIELD_BUILTIN_SPRITES_ENTRY;
    s.map_sprites = field_builtin_data.map_sprites;
    s.map_objects = field_builtin_data.map_objects;
    s.actors = field_builtin_data.actors;
    s.sprite_sheets = field_builtin_data.sprite_sheets;
    if (field_builtin_data.sprite_sheet_records)
        field_counted_sheets = {field_builtin_data.sprite_sheets, field_builtin_data.sprite_sheet_records};
    // The map objects read no index past the imported table's records (another table follows).
    memset(field_object_tables, 0, sizeof field_object_tables);
    // With no record count the table set stays all zero from the clearing above, instead of naming
    // a table of unknown length.
    if (field_builtin_data.map_object_records)
        field_object_tables[0] = {field_builtin_data.map_objects, field_builtin_data.map_object_records};
    s.events = field_builtin_events;
    s.texture_file = FIELD_BUILTIN_TEXTURE_FILE;
    // Start positions are kept in 1/256 pixels, like the positions of actors.
    s.start_x = FIELD_BUILTIN_START_X * 256;
    s.start_y = FIELD_BUILTIN_START_Y * 256;
    s.start_dir = 0;
    s.tint[0] = s.tint[1] = s.tint[2] = FIELD_BUILTIN_TINT;
    s.tint[3] = 0;
    s.sound_bank = FIELD_BUILTIN_SOUND_BANK;
    s.music = (int32_t)(scene_mode(gamestate_data.game_mode) ? FIELD_BUILTIN_SCENE_MUSIC : FIELD_BUILTIN_MUSIC);
    s.text_file = records_language + FIELD_BUILTIN_TEXT_FILE_BASE;
    s.encounter_areas = nullptr;
    field_map_funcs.field_set_map_data(0, FIELD_BUILTIN_MAP_DATA_WALK);
    field_map_funcs.field_set_map_data(1, FIELD_BUILTIN_MAP_DATA_SLOT_1);
    field_map_funcs.field_set_map_data(7, FIELD_BUILTIN_MAP_DATA_OBJECTS);
    // Called for its effect: on a new map it stores walk slot 0. The result is not needed.
    field_map_funcs.field_map_is_new(0);
}

// State 0 runs once and sets up the map; state 1 then waits to start the follow event.
void field_builtin_stage_task(task_object* task, void*) {
    auto* s = (field_builtin_stage*)task;
    // A reference to the place itself, so an assignment hands the event to the task, and a null
    // read later means that the event has ended.
    task_object*& event = field_place(task, 1);
    switch (task->state) {
    case 0: {
        task->set_state(task, 1);
        s->follow_event = 0;
        if (auto* piece = (map_piece*)field_find_type(SCENE_PIECE_TYPE))
            piece->visible = scene_mode(gamestate_data.game_mode) ? 1 : 0;
        field_place(task, 0) = field_lift_new(FIELD_OBJECT_LIFT);
        // The first record of the mode settles the search, whether its flags fit or not. Mode 12
        // finds scene 2: with 0x402 clear and 0x7075 set it starts event 1341 and keeps 1342 for
        // later.
        for (const field_builtin_scene* r = field_builtin_scenes; r->game_mode != -1; r++) {
            if (r->game_mode != gamestate_data.game_mode) continue;
            // The second argument is the value wanted, so the first test passes while the scene
            // has not been played and the second once its story flag is set.
            if (gamestate_flags.gamestate_flag_test(r->clear_flag, 0) &&
                gamestate_flags.gamestate_flag_test(r->set_flag, 1)) {
                event = &field_event_new(r->first_event)->task;
                s->follow_event = r->follow_event;
            }
            break;
        }
        break;
    }
    case 1:
        if (!event && s->follow_event) {
            event = &field_event_new(s->follow_event)->task;
            // Cleared so that the follow event starts once; otherwise it would start again each
            // time the place became empty.
            s->follow_event = 0;
        }
        break;
    default: break;
    }
}

// The constructor of the prompt events. Prompts are five numbers apart, so event 1347 gives (1347
// - 1332) / 5 = 3.
task_object* field_choice_new(task_object* event) {
    const int32_t id = ((field_event*)event)->id;
    // Lower numbers are sorted out before the division, which rounds towards zero and would turn
    // event 1331 into kind 0.
    const int32_t kind = id >= FIRST_PROMPT_EVENT ? (id - FIRST_PROMPT_EVENT) / EVENTS_PER_SCENE : -1;
    // An event outside the scenes' prompts has no texts or answers: its prompt ends at once.
    if (kind < 0 || kind >= FIELD_BUILTIN_SCENES) {
        // This prompt has no windows and no record. That is harmless because field_choice_task
        // returns before using them in any state but 0.
        auto* c = (field_choice*)task_create(field_choice_task, sizeof(field_choice),
                                             FIELD_CHOICE_PLACES * (int32_t)TASK_PLACE_SIZE);
        c->kind = kind;
        port_log("field: event %d has no prompt", id);
        c->task.set_state(&c->task, TASK_STATE_END);
        return &c->task;
    }
    task_object* task = field_choice_open(&field_choice_records[kind]);
    ((field_choice*)task)->kind = kind;
    return task;
}

// Builds a prompt from any record, with kind -1 for one outside the scenes. The record is kept by
// pointer and read again when the texts are filled in and the answer starts, so it must outlive
// the prompt.
task_object* field_choice_open(const field_choice_record* record) {
    auto* c = (field_choice*)task_create(field_choice_task, sizeof(field_choice),
                                         FIELD_CHOICE_PLACES * (int32_t)TASK_PLACE_SIZE);
    c->kind = -1;
    c->record = record;
    c->cursor = 0;
    c->anim = {ANIM_FRAMES, 0, 0, 0};
    task_object* task = &c->task;
    field_place(task, PLACE_QUESTION) = &message_open(FIELD_LAYER_WINDOWS, 0, QUESTION_X, QUESTION_Y)->task;
    for (int32_t n = 0; n < 2; n++)
        field_place(task, PLACE_ANSWER + n) =
            &message_open(FIELD_LAYER_WINDOWS, 0, ANSWER_X, CURSOR_Y + CURSOR_STEP * n)->task;
    field_place(task, PLACE_CURSOR) = &message_cursor_new(FIELD_LAYER_WINDOWS, 0, CURSOR_X, CURSOR_Y)->task;
    // The texts stay hidden until the frame has opened; fill_windows shows them.
    show_windows(task, 0);
    return task;
}

// Opens the frame, takes the choice, shuts the frame and then waits for the chosen answer's event.
// The frame is drawn after each sub-state, so it shows the animation value of the same step.
void field_choice_task(task_object* task, void*) {
    auto* c = (field_choice*)task;
    if (task->state != 0) return;
    switch (task->substate) {
    case OPENING:
        field_builtin_funcs.window_anim_start(&c->anim, 1);
        task->set_substate(task, OPENED);
        break;
    case OPENED:
        if (field_builtin_funcs.window_anim_step(&c->anim)) {
            fill_windows(c);
            task->set_substate(task, CHOOSING);
        }
        break;
    case CHOOSING: choose(c); break;
    case CLOSING:
        // The texts go before the frame starts to shrink, since they do not scale with it.
        show_windows(task, 0);
        field_builtin_funcs.window_anim_start(&c->anim, 0);
        task->set_substate(task, CLOSED);
        break;
    case CLOSED:
        if (field_builtin_funcs.window_anim_step(&c->anim)) task->set_substate(task, STARTING_ANSWER);
        break;
    case STARTING_ANSWER:
        field_place(task, PLACE_EVENT) = &field_event_new(c->record->events[c->cursor])->task;
        task->set_substate(task, ANSWERING);
        break;
    case ANSWERING:
        // The prompt lasts as long as the answer's event, which in turn keeps the event that
        // opened the prompt waiting.
        if (!field_place(task, PLACE_EVENT)) task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
    draw_frame(c);
}

// Prepares the sprite for drawing boxes and returns the sprite bank. Both null returns come before
// any sprite call, so a failure leaves the current sprite alone; after a success the caller has to
// restore it.
const uint8_t* field_window_sprites(sprite_object* sprite) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return nullptr;
    const uint8_t* bank = cdload_module.cdload_get_entry((int32_t)WINDOW_SPRITES);
    if (!bank) return nullptr;
    sprite_init(sprite);
    sprite_bind_layer_object(layer, WINDOW_SPRITES_OT);
    sprite_set_texture(WINDOW_SPRITES_X, WINDOW_SPRITES_Y);
    // The box is placed in screen coordinates and must not move with the map.
    sprite_set_follow_scroll(0);
    return bank;
}

// Needs the sprite that field_window_sprites prepared. An animation value of 0 draws nothing; a
// value below WINDOW_ANIM_OPEN is itself the first scale, and from there on the box has its full
// size.
void field_window_box(const uint8_t* bank, const window_anim& anim, int32_t image, int32_t x, int32_t y,
                      int32_t pivot_x, int32_t pivot_y) {
    if (!anim.value) return;
    const int32_t sx = anim.value < WINDOW_ANIM_OPEN ? anim.value : DRAW_SCALE_ONE;
    sprite_set_scale(sx, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, image, x, y);
    // Sets the full scale again, so later draws with this sprite are not squeezed.
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}
