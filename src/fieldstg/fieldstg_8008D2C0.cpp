// The field's map objects: each frame the map-object map is read under the player; a record
// whose story flags hold acts at once (kinds that act on entering) or shows a mark and waits
// for the confirm button (doors, climbs, drops, gates, the gauge game).
#include "src/fieldstg/fieldstg_8008D2C0.h"

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/pad.h"

GAME_BSS(fieldstg) field_entry_table field_object_tables[MAP_OBJECT_TABLES];

namespace {

enum : int32_t {
    OBJECTS_PLACES = 2, // 0 the mark, 1 the event of kind 8
    PLACE_MARK = 0,
    PLACE_EVENT = 1,
    FIND_PLAYER = 0,
    WATCH = 1,
    SUB_ZONE = 0,
    SUB_MARKED = 1,
    SUB_MOVING = 2,
    FACINGS = 8,
    CLASS_UP = 4,
    WALL_STEP = 16, // pixels per unit of a wall's height or a drop's depth
};

enum : int32_t {
    KIND_DOOR = 1,
    KIND_CLIMB_UP = 2,
    KIND_CLIMB_DOWN = 3,
    KIND_DROP = 4,
    KIND_DRAW_LEVEL = 5,
    KIND_WALK_SLOT = 6,
    KIND_GAUGE = 7,
    KIND_EVENT = 8,
    KIND_GATE = 9,
    KIND_GATE_PLAIN = 10,
    KIND_SLIDE = 11,
    KIND_SLIDE_END = 12,
    KIND_MOVE = 13,
    KIND_MOVE_LEAVE = 14,
};

bool acts_on_entering(int32_t kind) {
    return kind == KIND_DRAW_LEVEL || kind == KIND_WALK_SLOT || kind == KIND_EVENT ||
           (kind >= KIND_SLIDE && kind <= KIND_MOVE);
}

bool needs_facing(int32_t kind) { return kind <= KIND_DROP || kind == KIND_GAUGE || kind > KIND_MOVE_LEAVE; }

int32_t mark_style(int32_t kind, int32_t facing_class) {
    switch (kind) {
    case KIND_DOOR: return facing_class == CLASS_UP ? 10 : 6 + facing_class / 2;
    case KIND_CLIMB_UP:
    case KIND_CLIMB_DOWN: return 2;
    case KIND_DROP: return 4;
    case KIND_GAUGE: return 5;
    default: return 0;
    }
}

bool flag_holds(uint16_t flag, uint16_t value) {
    return flag == MAP_OBJECT_NO_FLAG || gamestate_flags.gamestate_flag_test(flag, value);
}

bool faces_class(const field_actor* player, int32_t facing_class) {
    int32_t d = ((player->facing - facing_class) % FACINGS + FACINGS) % FACINGS;
    return d == 0 || d == 1 || d == FACINGS - 1;
}

// The record that the attribute names and whose conditions hold, or null. A record of kind 0
// ends only the loader's scan for the objects' files: here it is an object like the others, a
// mark of style 0 with nothing after it. Changed from the console, which read any index the
// attribute's five bits give: one past a table's records names no object, since the bytes there
// are another table's.
const map_object* record_of(const field_objects* o, int32_t attribute) {
    if (attribute == 0 || !o->table) return nullptr;
    const int32_t index = attribute & MAP_OBJECT_INDEX;
    if (index >= field_object_records((const uint8_t*)o->table)) return nullptr;
    const map_object* r = &o->table[index];
    if (!flag_holds(r->flag_a, r->value_a) || !flag_holds(r->flag_b, r->value_b)) return nullptr;
    if (needs_facing(r->kind) && !faces_class(o->player, attribute >> 5)) return nullptr;
    return r;
}

uint8_t attribute_under(const field_actor* player) {
    const int32_t point[2] = {player->pixel_x, player->pixel_y};
    return field_map_funcs.field_load_map_data(MAP_OBJECT_SLOT, point);
}

void hide_pieces(int32_t type) {
    auto* pieces = (map_piece*)const_cast<uint8_t*>(field_stage_info.map_sprites);
    for (map_piece* p = pieces; p && p->margin; p++)
        if (p->type == type) p->visible = 0;
}

void leave_to(const map_object* r, int32_t delay) {
    field_leave(r->p[0], -1, r->p[1] * 256, r->p[2] * 256, r->p[3]);
    if (field_main* main = field_main_find()) main->leave_delay = delay;
}

void act_on_entering(field_objects* o, const map_object* r) {
    field_actor* player = o->player;
    switch (r->kind) {
    case KIND_DRAW_LEVEL:
        player->draw_level = r->p[0];
        gamestate_data.draw_level = r->p[0];
        break;
    case KIND_WALK_SLOT: field_map_funcs.field_set_walk_slot(r->p[0]); break;
    case KIND_EVENT:
        if (!field_place(&o->task, PLACE_EVENT)) field_place(&o->task, PLACE_EVENT) = &field_event_new(r->p[0])->task;
        break;
    case KIND_SLIDE: player->methods.actor_slide_start(player, o->facing_class); break;
    case KIND_SLIDE_END: player->methods.actor_slide_stop(player); break;
    case KIND_MOVE: player->methods.actor_record_move(player, r->p); break;
    default: break;
    }
}

void act_on_confirm(field_objects* o, const map_object* r) {
    field_actor* player = o->player;
    int32_t facing_class = o->facing_class;
    switch (r->kind) {
    case KIND_DOOR:
        player->methods.actor_door_move(player, facing_class);
        leave_to(r, 0);
        if (r->p[4]) hide_pieces(r->p[4]);
        gamestate_data.gate_a = r->p[5];
        gamestate_data.gate_b = r->p[6];
        break;
    case KIND_CLIMB_UP:
        player->methods.actor_climb_from_foot(player, facing_class, r->p[1], r->p[2], (r->p[0] - 1) * WALL_STEP);
        break;
    case KIND_CLIMB_DOWN:
        player->methods.actor_climb_from_top(player, facing_class == 1 ? 5 : 3, r->p[1], r->p[2],
                                             (r->p[0] - 1) * WALL_STEP);
        break;
    case KIND_DROP: player->methods.actor_drop_move(player, facing_class, 0, r->p[0] * WALL_STEP); break;
    case KIND_GAUGE:
        // The game takes the mark's place, which confirming has emptied.
        field_place(&o->task, PLACE_MARK) =
            field_gauge_new(player->pixel_x + (int16_t)r->p[0], player->pixel_y + (int16_t)r->p[1]);
        break;
    case KIND_GATE:
    case KIND_GATE_PLAIN:
        player->methods.actor_enter_gate(player, (const int16_t*)r->p, r->kind == KIND_GATE ? 1 : 0);
        break;
    case KIND_MOVE_LEAVE:
        player->methods.actor_record_move(player, r->p);
        leave_to(r, MAP_OBJECT_LEAVE_DELAY);
        break;
    default: break;
    }
}

void show_mark(field_objects* o, int32_t style) {
    task_object*& mark = field_place(&o->task, PLACE_MARK);
    if (mark)
        field_mark_restart(mark, style);
    else
        mark = field_mark_new(style);
}

void watch_zone(field_objects* o) {
    int32_t attribute = attribute_under(o->player);
    const map_object* r = record_of(o, attribute);
    if (!r) return;
    o->index = attribute & MAP_OBJECT_INDEX;
    o->facing_class = attribute >> 5;
    o->record = r;
    if (acts_on_entering(r->kind)) {
        act_on_entering(o, r);
        return;
    }
    show_mark(o, mark_style(r->kind, o->facing_class));
    o->task.set_substate(&o->task, SUB_MARKED);
}

void wait_confirm(field_objects* o) {
    task_object* task = &o->task;
    int32_t attribute = attribute_under(o->player);
    if (record_of(o, attribute) != o->record) {
        if (task_object* mark = field_place(task, PLACE_MARK)) field_mark_disappear(mark);
        task->set_substate(task, SUB_ZONE);
        return;
    }
    if (!(pad_state.pad_pressed(0) & MAP_OBJECT_CONFIRM) || field_stage_info.transition_running) return;
    if (task_object*& mark = field_place(task, PLACE_MARK)) {
        heap_objects.task_kill(mark);
        mark = nullptr;
    }
    act_on_confirm(o, o->record);
    task->set_substate(task, SUB_MOVING);
}

void lose_player(field_objects* o) {
    task_object* task = &o->task;
    if (task_object*& mark = field_place(task, PLACE_MARK)) {
        heap_objects.task_kill(mark);
        mark = nullptr;
    }
    o->player = nullptr;
    o->record = nullptr;
    task->set_state(task, FIND_PLAYER);
}

} // namespace

int32_t field_object_records(const uint8_t* table) {
    for (const field_entry_table& t : field_object_tables)
        if (t.table && t.table == table) return t.records;
    return MAP_OBJECT_INDEX + 1;
}

task_object* field_map_objects_new(int32_t) {
    auto* o = (field_objects*)task_create(field_objects_task, sizeof(field_objects),
                                          OBJECTS_PLACES * (int32_t)TASK_PLACE_SIZE);
    return &o->task;
}

void field_objects_task(task_object* task, void*) {
    auto* o = (field_objects*)task;
    o->table = (const map_object*)field_stage_info.map_objects;
    switch (task->state) {
    case FIND_PLAYER:
        o->player = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, 0);
        if (o->player) task->set_state(task, WATCH);
        break;
    case WATCH:
        // Changed from the console, which read on through the player a gate exit had ended until
        // the field was left: once the player is gone the task drops its mark over it and looks
        // for a player again, as it does on a new map.
        if (!field_actor_live(o->player)) {
            lose_player(o);
            return;
        }
        if (field_stage_info.event_running || field_stage_info.transition_running) return;
        switch (task->substate) {
        case SUB_ZONE: watch_zone(o); break;
        case SUB_MARKED: wait_confirm(o); break;
        case SUB_MOVING:
            if (o->player->task.substate <= MAP_OBJECT_MOVE_ENDED) task->set_substate(task, SUB_ZONE);
            break;
        default: break;
        }
        break;
    default: break;
    }
}
