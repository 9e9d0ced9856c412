// The living scenes of maps 0x236 and 0x2AE: each map's counts and constants, the controller,
// the props and the wanderers.
#include "src/wstag/wstag_wander_scene.h"

#include <cstdlib>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_heading.h"

GAME_BSS(wstag460) map_piece wstag460_spare_piece;

const frame_list_entry wstag526_piece21_idle[] = {{0, 12}, {1, 12}, {2, 12}, {1, 12}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag526_piece21_leaving[] = {{0, 12}, {1, 12}, {2, 12}, {3, 12},
                                                     {4, 12}, {5, 12}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag526_piece19_idle[] = {{37, 12}, {38, 12}, {39, 12}, {40, 12},
                                                  {41, 12}, {42, 12}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag526_piece20_idle[] = {{91, 12}, {92, 12}, {93, 12}, {94, 12},
                                                  {95, 12}, {96, 12}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag526_piece19_leaving[] = {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag526_piece20_leaving[] = {{8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag526_piece22_leaving[] = {{33, 4}, {34, 4}, {35, 4}, {36, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag526_walker_idle[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4},
                                                 {4, 4}, {3, 4}, {2, 4}, {1, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag526_walker_leaving[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4},  {5, 4},
                                                    {6, 8}, {7, 8}, {8, 8}, {9, 8}, {10, 8}, {FRAME_LIST_END, 999}};

namespace {

enum : int32_t {
    SCENE_460 = 0, // a scene's row in the table
    SCENE_526 = 1,
    PROPS_MOST = 3,
    WANDERERS_MOST = 9,
    IDLE = 0, // a part's lists and writes
    LEAVING = 1,
    NO_LIST = -1,
    IMAGE_BYTE = 0x100, // an image that is byte n of the overlay's image table: IMAGE_BYTE + n
    STATE_LEAVING = 2,
    SLOWING_STEP = 4,
    SLOWEST = 16,
    HEADING_MASK = 0xFF0,
    QUARTER = 64,
};

// How a prop writes its piece: byte 4 (image) and byte 9 (palette row).
enum part_write : uint8_t {
    ROW_FROM_LIST,   // image: the part's; palette row: the list's value
    IMAGE_FROM_LIST, // image: the list's value; palette row 0
    IMAGE_ONLY,      // image: the part's; no list
};

struct scene_part {
    int32_t type;
    int32_t lists[2]; // idle, leaving: the scene's list numbers
    part_write writes[2];
    int32_t images[2];
};

struct scene_prop {
    int32_t part_count;
    scene_part parts[WSTAG_SCENE_PARTS_MOST];
    int32_t delay; // after the command
    task_main_fn task;
    bool first_end_ends; // the first leaving list to end ends the leaving before the next part steps
};

struct scene_wanderer {
    uint8_t type, group;
    int32_t phase;
};

struct wander_scene {
    int32_t command;
    int32_t places;
    int32_t prop_count;
    scene_prop props[PROPS_MOST];
    scene_wanderer wanderers[WANDERERS_MOST];
    int32_t wanderer_delay;
    const int16_t* speeds; // by group
    bool shadows;
    int32_t wanderer_lists[2]; // idle, leaving
    const frame_list_entry* (*list)(int32_t n);
    // A walker starts its idle lists at its phase; a flyer's are left as its record was made
    // (zeroed), so its first step moves on to the list's second entry.
    bool idle_at_phase;
    map_piece* spare; // what a wanderer binds when the map lacks its piece; null: nothing
    task_main_fn wanderer_task;
    const uint16_t* (*tangents)(); // the table the wanderers steer by; null: none
};

const frame_list_entry* wstag460_list(int32_t n) { return wstag_list_of(WSTAG_LIST_SCENE_SINGLE + n); }

const frame_list_entry* const wstag526_lists[] = {
    wstag526_piece21_idle,    wstag526_piece21_leaving, wstag526_piece19_idle,
    wstag526_piece20_idle,    wstag526_piece19_leaving, wstag526_piece20_leaving,
    wstag526_piece22_leaving, wstag526_walker_idle,     wstag526_walker_leaving,
};
const frame_list_entry* wstag526_list(int32_t n) { return wstag526_lists[n]; }

const uint16_t* wstag460_tangents() {
    const uint16_t* tangents = wstag_current()->data->tangents;
    return wstag_table_present(WSTAG_TABLE_TANGENTS, tangents, "table of tangents") ? tangents : nullptr;
}
const uint16_t* wstag526_own_tangents() { return wstag526_tangents; }

const int16_t wstag460_speeds[] = {96, 80};
const int16_t wstag526_speeds[] = {96, 80, 72, 64};

// WSTAG460's lists by number: the single prop's idle and closing, the pair's two idle and two
// closing lists, the flyers' idle and vanishing (wstag_list from WSTAG_LIST_SCENE_SINGLE).
const wander_scene scenes[] = {
    {WSTAG460_SCENE_COMMAND, 9, 2,
     {{1, {{10, {0, 1}, {ROW_FROM_LIST, ROW_FROM_LIST}, {60, 61}}}, 20, wstag460_single_prop, true},
      {2,
       {{8, {2, 4}, {ROW_FROM_LIST, ROW_FROM_LIST}, {IMAGE_BYTE + 0, IMAGE_BYTE + 1}},
        {9, {3, 5}, {ROW_FROM_LIST, ROW_FROM_LIST}, {IMAGE_BYTE + 2, IMAGE_BYTE + 3}}},
       150, wstag460_pair_prop, true}},
     {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 1, 0}},
     60, wstag460_speeds, false, {6, 7}, wstag460_list, false, &wstag460_spare_piece, wstag460_flyer_task,
     wstag460_tangents},
    {WSTAG526_SCENE_COMMAND, 12, 3,
     {{1, {{21, {0, 1}, {ROW_FROM_LIST, ROW_FROM_LIST}, {2, 2}}}, 150, wstag526_piece21_task, false},
      {2,
       {{19, {2, 4}, {IMAGE_FROM_LIST, IMAGE_FROM_LIST}, {0, 0}},
        {20, {3, 5}, {IMAGE_FROM_LIST, IMAGE_FROM_LIST}, {0, 0}}},
       90, wstag526_piece19_task, false},
      {1, {{22, {NO_LIST, 6}, {IMAGE_ONLY, IMAGE_FROM_LIST}, {33, 0}}}, 40, wstag526_piece22_task, false}},
     {{1, 0, 0}, {2, 0, 5}, {3, 1, 0}, {4, 1, 5}, {5, 1, 0}, {6, 2, 0}, {7, 2, 2}, {8, 3, 5}, {9, 3, 3}},
     60, wstag526_speeds, true, {7, 8}, wstag526_list, true, nullptr, wstag526_walker, wstag526_own_tangents},
};

int32_t wanderer_count(const wander_scene& s) { return s.places - s.prop_count; }

// A wanderer's channels: its body, and a walker's shadow (a flyer's record ends before it).
int32_t channel_count(const wander_scene& s) { return s.shadows ? 2 : 1; }
wstag_channel* channel(wstag_scene_wanderer* w, int32_t n) { return n ? &w->shadow : &w->body; }

const frame_list_entry* list_of(const wander_scene& s, int32_t n) { return n == NO_LIST ? nullptr : s.list(n); }

// Byte 4 of a part: its own image, or a byte of the overlay's image table (left alone when the
// overlay's data lacks the table).
void write_image(map_piece* piece, int32_t image) {
    if (image < IMAGE_BYTE) {
        piece->frame = (uint8_t)image;
        return;
    }
    const uint8_t* images = wstag_current()->data->scene_images;
    if (wstag_table_present(WSTAG_TABLE_SCENE_IMAGES, images, "image table of its scene's props"))
        piece->frame = images[image - IMAGE_BYTE];
}

// Shows a part's piece as its write for that phase says, with value the list's.
void show_part(map_piece* piece, const scene_part& part, int32_t phase, int32_t value, bool listed) {
    piece->visible = 1;
    switch (part.writes[phase]) {
    case ROW_FROM_LIST:
        write_image(piece, part.images[phase]);
        if (listed) piece->palette_row = (uint8_t)value;
        break;
    case IMAGE_FROM_LIST:
        if (listed) piece->frame = (uint8_t)value;
        piece->palette_row = 0;
        break;
    case IMAGE_ONLY: write_image(piece, part.images[phase]); break;
    }
}

void hide(map_piece* piece) {
    if (piece) piece->visible = 0;
}

void reset(frame_list_state* state, const frame_list_entry* list) {
    if (list) frame_list_reset(state, list);
}

// One frame of a one-shot list; a list the overlay's data lacks has ended.
int32_t step_once(frame_list_state* state, const frame_list_entry* list) {
    return list ? frame_list_step_once(state, list) : FRAME_LIST_END;
}

// --- props ---

void prop_start(wstag_scene_prop* p, const wander_scene& s, const scene_prop& kind) {
    p->mode = WSTAG_SCENE_IDLE;
    int32_t found = 0;
    for (int32_t n = 0; n < kind.part_count; n++) {
        wstag_channel& c = p->parts[n];
        c.piece = wstag_last_piece(kind.parts[n].type);
        reset(&c.state, list_of(s, kind.parts[n].lists[IDLE]));
        found += c.piece != nullptr;
    }
    // A piece the map lacks is left out rather than written through a null pointer.
    if (found < kind.part_count) wstag_log_missing_pieces(&p->task, "scene prop", found, kind.part_count);
    p->task.next_state(&p->task);
}

void prop_idle(wstag_scene_prop* p, const wander_scene& s, const scene_prop& kind) {
    for (int32_t n = 0; n < kind.part_count; n++) {
        wstag_channel& c = p->parts[n];
        if (p->mode == WSTAG_SCENE_GONE) {
            hide(c.piece);
            continue;
        }
        const frame_list_entry* list = kind.parts[n].writes[IDLE] == IMAGE_ONLY ? nullptr
                                                                                 : list_of(s, kind.parts[n].lists[IDLE]);
        int32_t value = list ? frame_list_step(&c.state, list) : 0;
        if (c.piece) show_part(c.piece, kind.parts[n], IDLE, value, list != nullptr);
    }
    if (p->mode == WSTAG_SCENE_DELAY && --p->delay <= 0) p->task.set_state(&p->task, STATE_LEAVING);
}

void prop_leave(wstag_scene_prop* p, const wander_scene& s, const scene_prop& kind) {
    if (p->task.substate == 0) {
        for (int32_t n = 0; n < kind.part_count; n++) reset(&p->parts[n].state, list_of(s, kind.parts[n].lists[LEAVING]));
        p->task.set_substate(&p->task, 1);
    }
    bool ended = false;
    for (int32_t n = 0; n < kind.part_count && !(ended && kind.first_end_ends); n++) {
        wstag_channel& c = p->parts[n];
        int32_t image = step_once(&c.state, list_of(s, kind.parts[n].lists[LEAVING]));
        if (image == FRAME_LIST_END) {
            hide(c.piece);
            ended = true;
        } else if (image == WSTAG_SCENE_HIDDEN_IMAGE) {
            hide(c.piece);
        } else if (c.piece) {
            show_part(c.piece, kind.parts[n], LEAVING, image, true);
        }
    }
    if (!ended) return;
    // Gone: the idle lists start afresh, so a later command does not step an idle list from
    // where the leaving list stopped, past its end.
    for (int32_t m = 0; m < kind.part_count; m++)
        if (kind.parts[m].writes[IDLE] != IMAGE_ONLY) reset(&p->parts[m].state, list_of(s, kind.parts[m].lists[IDLE]));
    p->mode = WSTAG_SCENE_GONE;
    p->task.set_state(&p->task, 1);
}

// --- wanderers ---

int32_t random_heading() { return (pad_random.pad_random_next() & 0xFF) * 16; }

// Re-aims when its time has come (home when it has strayed too far, else anywhere) and moves on;
// without a table of tangents no direction is found (WSTAG_HEADING_NONE).
void wander(wstag_scene_wanderer* w, const wander_scene& s) {
    w->timer = (int16_t)(w->timer + gfx_module.gfx_frame_ticks());
    if (w->timer > w->period) {
        const int32_t dx = w->home_x - w->current_x, dy = w->home_y - w->current_y;
        if (std::abs(dx) + std::abs(dy) > WSTAG_SCENE_HOME_REACH) {
            const uint16_t* tangents = s.tangents();
            const int32_t direction = tangents ? wstag_heading(tangents, dx, dy) : WSTAG_HEADING_NONE;
            w->heading = (int16_t)(((direction - QUARTER) * 16) & HEADING_MASK);
        } else {
            w->heading = (int16_t)random_heading();
        }
        w->timer = (int16_t)(w->timer - w->period);
        w->timer = (int16_t)(w->timer + (pad_random.pad_random_next() & 15) - 7);
    }
    w->x += gte_sin(w->heading) * w->speed / 4096;
    w->y += gte_cos(w->heading) * w->speed / 4096;
    w->current_x = (int16_t)(w->x >> 8);
    w->current_y = (int16_t)(w->y >> 8);
}

void show_at(wstag_scene_wanderer* w, map_piece* piece, int32_t row) {
    if (!piece) return;
    piece->visible = 1;
    piece->palette_row = (uint8_t)row;
    piece->x = w->current_x;
    piece->y = w->current_y;
}

void wanderer_start(wstag_scene_wanderer* w, const wander_scene& s) {
    if (s.idle_at_phase) {
        const frame_list_entry* idle = list_of(s, s.wanderer_lists[IDLE]);
        const int16_t first = idle ? idle[0].duration : 0;
        for (int32_t n = 0; n < channel_count(s); n++) channel(w, n)->state = {(int16_t)w->phase, first};
    }
    w->mode = WSTAG_SCENE_IDLE;
    wstag_pieces_of_type(w->type, [&](map_piece* p) {
        w->body.piece = p;
        w->home_x = p->x;
        w->home_y = p->y;
    });
    if (!w->body.piece && s.spare) {
        w->body.piece = s.spare;
        w->home_x = s.spare->x;
        w->home_y = s.spare->y;
    }
    w->x = w->home_x * 256;
    w->y = w->home_y * 256;
    if (s.shadows) w->shadow.piece = wstag_last_piece(w->type + WSTAG_SCENE_SHADOW_TYPES);
    int32_t found = 0;
    for (int32_t n = 0; n < channel_count(s); n++) found += channel(w, n)->piece != nullptr;
    if (found < channel_count(s)) wstag_log_missing_pieces(&w->task, "scene wanderer", found, channel_count(s));
    w->timer = (int16_t)w->phase;
    w->period = WSTAG_SCENE_PERIOD;
    w->speed = s.speeds[w->group];
    w->heading = (int16_t)random_heading();
    w->task.next_state(&w->task);
}

void wanderer_idle(wstag_scene_wanderer* w, const wander_scene& s) {
    const bool gone = w->mode == WSTAG_SCENE_GONE;
    if (!gone) wander(w, s);
    const frame_list_entry* idle = list_of(s, s.wanderer_lists[IDLE]);
    for (int32_t n = 0; n < channel_count(s); n++) {
        wstag_channel* c = channel(w, n);
        if (gone)
            hide(c->piece);
        else if (c->piece)
            show_at(w, c->piece, idle ? frame_list_step(&c->state, idle) : c->piece->palette_row);
    }
    if (w->mode == WSTAG_SCENE_SLOWING) {
        w->speed = (int16_t)(w->speed - SLOWING_STEP);
        if (w->speed <= SLOWEST) w->task.set_state(&w->task, STATE_LEAVING);
    } else if (w->mode == WSTAG_SCENE_DELAY && --w->delay <= 0) {
        w->mode = WSTAG_SCENE_SLOWING;
    }
}

void wanderer_leave(wstag_scene_wanderer* w, const wander_scene& s) {
    const frame_list_entry* leaving = list_of(s, s.wanderer_lists[LEAVING]);
    if (w->task.substate == 0) {
        for (int32_t n = 0; n < channel_count(s); n++) reset(&channel(w, n)->state, leaving);
        w->task.set_substate(&w->task, 1);
    }
    wander(w, s);
    for (int32_t n = 0; n < channel_count(s); n++) {
        wstag_channel* c = channel(w, n);
        int32_t image = step_once(&c->state, leaving);
        if (image == FRAME_LIST_END) {
            hide(c->piece);
            w->mode = WSTAG_SCENE_GONE;
            w->task.set_state(&w->task, 1);
        } else if (image == WSTAG_SCENE_HIDDEN_IMAGE) {
            hide(c->piece);
        } else {
            show_at(w, c->piece, image);
        }
    }
    // Gone: the idle lists start afresh, so a later command does not step them from where the
    // leaving list stopped, past their end.
    if (w->mode == WSTAG_SCENE_GONE)
        for (int32_t n = 0; n < channel_count(s); n++) reset(&channel(w, n)->state, list_of(s, s.wanderer_lists[IDLE]));
}

// --- the controller ---

void controller_start(task_object* task, const wander_scene& s) {
    for (int32_t n = 0; n < s.prop_count; n++) {
        const int32_t bytes = WSTAG_SCENE_PROP_BYTES + (s.props[n].part_count - 1) * (int32_t)sizeof(wstag_channel);
        field_place(task, n) = task_create(s.props[n].task, bytes, 0);
    }
    const int32_t wanderer_bytes = WSTAG_SCENE_FLYER_BYTES + (channel_count(s) - 1) * (int32_t)sizeof(wstag_channel);
    for (int32_t n = 0; n < wanderer_count(s); n++) {
        auto* w = (wstag_scene_wanderer*)task_create(s.wanderer_task, wanderer_bytes, 0);
        w->type = s.wanderers[n].type;
        w->group = s.wanderers[n].group;
        w->phase = s.wanderers[n].phase;
        field_place(task, s.prop_count + n) = &w->task;
    }
    task->next_state(task);
}

// Everything still there is sent away again, a hidden one as well (it shows until its delay ends).
void controller_send_away(task_object* task, const wander_scene& s) {
    for (int32_t n = 0; n < s.places; n++) {
        task_object* child = field_place(task, n);
        if (!child) continue;
        if (n < s.prop_count) {
            auto* p = (wstag_scene_prop*)child;
            p->mode = WSTAG_SCENE_DELAY;
            p->delay = (int16_t)s.props[n].delay;
        } else {
            auto* w = (wstag_scene_wanderer*)child;
            w->mode = WSTAG_SCENE_DELAY;
            w->delay = s.wanderer_delay;
        }
    }
    task->set_state(task, 1);
}

void controller_task(task_object* task, const wander_scene& s) {
    switch (task->state) {
    case TASK_STATE_START: controller_start(task, s); break;
    case STATE_LEAVING: controller_send_away(task, s); break;
    default: break;
    }
}

task_object* controller_new(task_main_fn controller, const wander_scene& s, int32_t id) {
    return task_create_registered(controller, WSTAG_SCENE_CONTROLLER_BYTES, s.places * (int32_t)TASK_PLACE_SIZE, id);
}

void controller_command(task_object* task, const wander_scene& s, int32_t a) {
    if (!task || a != s.command) return;
    task->set_state(task, STATE_LEAVING);
}

void prop_task(task_object* task, const wander_scene& s, int32_t prop) {
    auto* p = (wstag_scene_prop*)task;
    switch (task->state) {
    case TASK_STATE_START: prop_start(p, s, s.props[prop]); break;
    case 1: prop_idle(p, s, s.props[prop]); break;
    case STATE_LEAVING: prop_leave(p, s, s.props[prop]); break;
    default: break;
    }
}

void wanderer_task(task_object* task, const wander_scene& s) {
    auto* w = (wstag_scene_wanderer*)task;
    switch (task->state) {
    case TASK_STATE_START: wanderer_start(w, s); break;
    case 1: wanderer_idle(w, s); break;
    case STATE_LEAVING: wanderer_leave(w, s); break;
    default: break;
    }
}

} // namespace

void wstag460_scene_task(task_object* task, void*) { controller_task(task, scenes[SCENE_460]); }
void wstag460_single_prop(task_object* task, void*) { prop_task(task, scenes[SCENE_460], 0); }
void wstag460_pair_prop(task_object* task, void*) { prop_task(task, scenes[SCENE_460], 1); }
void wstag460_flyer_task(task_object* task, void*) { wanderer_task(task, scenes[SCENE_460]); }
task_object* wstag460_spawn_controller(int32_t id) { return controller_new(wstag460_scene_task, scenes[SCENE_460], id); }
void wstag460_controller_command(task_object* task, int32_t a, int32_t) { controller_command(task, scenes[SCENE_460], a); }

void wstag526_scene_controller(task_object* task, void*) { controller_task(task, scenes[SCENE_526]); }
void wstag526_piece21_task(task_object* task, void*) { prop_task(task, scenes[SCENE_526], 0); }
void wstag526_piece19_task(task_object* task, void*) { prop_task(task, scenes[SCENE_526], 1); }
void wstag526_piece22_task(task_object* task, void*) { prop_task(task, scenes[SCENE_526], 2); }
void wstag526_walker(task_object* task, void*) { wanderer_task(task, scenes[SCENE_526]); }
task_object* wstag526_spawn_controller(int32_t id) { return controller_new(wstag526_scene_controller, scenes[SCENE_526], id); }
void wstag526_controller_command(task_object* task, int32_t a, int32_t) { controller_command(task, scenes[SCENE_526], a); }
