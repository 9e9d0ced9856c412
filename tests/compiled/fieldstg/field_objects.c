/* The field's own script objects: the marks over an actor (803 to 806), the map effects (813)
   and the lift of map 0x210 (826). */
#include "field.h"

/* Implements script objects that event commands create by id and steer by code. Each kind has a
   constructor, a task and a command function: the constructor registers the task under the id, so
   later commands find the same object. Commands change fields, the object's state or the stage's
   shared map pieces, and the task acts on the state when it runs. */
struct field_mark {
    struct task_object task;
    struct task_object* target;
    int32_t thresholds[3];
    int32_t ticks, style_index, duration;
};

static void field_mark_task(struct task_object* task, void* work) {
    struct field_mark* m = (struct field_mark*)task;
    (void)work;
    if (task->state == 0) {
        /* A command may have set the target already. If not, this search picks one, and without
           any actor the mark waits in state 0. */
        if (!m->target) m->target = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 0);
        if (!m->target) return;
        m->thresholds[0] = 200, m->thresholds[1] = 212, m->thresholds[2] = 220;
        /* Id 1, which code 807 sets, makes the mark silent. */
        if (task->id != 1) sound_module.sound_play(0x40007);
        task->next_state(task);
    } else if (task->state == 2) {
        m->ticks += gfx_module.gfx_frame_ticks();
        /* Only the last threshold is read here: the mark ends 220 ticks after code 806. */
        if (m->ticks >= m->thresholds[2]) task->set_state(task, 3);
    }
}

/* The size is a literal and must still cover struct field_mark if fields are added. */
struct task_object* field_mark_new(int32_t id) { return task_create_registered(field_mark_task, 160, 0, id); }

void field_mark_command(struct task_object* object, int32_t code, int32_t argument) {
    struct field_mark* m = (struct field_mark*)object;
    /* 806 starts the closing count and leaves the target alone. */
    if (code == 806) {
        object->set_state(object, 2);
        return;
    }
    if (code != 805 && code != 807) return;
    object->id = code == 805 ? 0 : 1;
    /* Should this find nothing, a mark still in state 0 falls back on its own search. */
    m->target = heap_objects.heap_objects_find(ACTOR_CLASS, argument, -1);
}

struct field_effects {
    struct task_object task;
    int32_t sound;
};

static void field_effects_task(struct task_object* task, void* work) {
    (void)task;
    (void)work;
}

struct task_object* field_effects_new(int32_t id) { return task_create_registered(field_effects_task, 128, 0, id); }

/* Changes every piece of the type, as several can share one. The list ends at a record whose byte
   2 is 0. */
static void show_pieces(int32_t type, int32_t visible) {
    uint8_t* piece;
    for (piece = field_stage_info.map_sprites; piece[2]; piece += 18)
        if (piece[1] == type) piece[0] = (uint8_t)visible;
}

/* Carries out one numbered map effect at once, without the task. Codes not listed do nothing. */
void field_effects_command(struct task_object* object, int32_t code, int32_t argument) {
    struct field_effects* e = (struct field_effects*)object;
    (void)argument;
    /* Codes 845 to 850 hide piece types 100 to 105, and 851 to 856 show the same types again: 847
       hides type 102, 853 shows it. */
    if (code >= 845 && code <= 850) {
        show_pieces(code - 745, 0);
        return;
    }
    if (code >= 851 && code <= 856) {
        show_pieces(code - 751, 1);
        return;
    }
    switch (code) {
    /* Sounds that have a stop code keep their handle. There is one field for it, so a stop code
       acts on the last of these started. */
    case 870: e->sound = sound_module.sound_play(0xA10C703C); break;
    case 880: e->sound = sound_module.sound_play(0xA0045EC9); break;
    case 898: e->sound = sound_module.sound_play(0xA054583C); break;
    case 900: e->sound = sound_module.sound_play(0xA0042FCB); break;
    case 871: case 881: case 901: case 902: sound_module.sound_stop(e->sound, 0); break;
    /* The remaining sounds have no stop code here, so their handles are dropped. */
    case 869: sound_module.sound_play(0xB80001); break;
    case 872: sound_module.sound_play(0x80E8383C); break;
    case 873: sound_module.sound_play(0x60040002); break;
    case 874: sound_module.sound_play(0xA40006); break;
    case 875: sound_module.sound_play(0x805458BD); break;
    case 876: sound_module.sound_play(0x800410BD); break;
    case 877: sound_module.sound_play(0x803C503C); break;
    case 878: sound_module.sound_play(0x1100000); break;
    case 879: sound_module.sound_play(0x1100002); break;
    case 884: sound_module.sound_play(0x700001); break;
    case 885: sound_module.sound_play(0x40015); break;
    case 887: sound_module.sound_play(0x8004113E); break;
    case 888: sound_module.sound_play(0x8110303C); break;
    case 889: sound_module.sound_play(0x81103240); break;
    case 890: sound_module.sound_play(0x4001D); break;
    case 892: sound_module.sound_play(0x440001); break;
    case 893: sound_module.sound_play(0x340004); break;
    case 894: sound_module.sound_play(0x40013); break;
    case 895: sound_module.sound_play(0x800429BF); break;
    case 896: sound_module.sound_play(0x800430BD); break;
    case 897: sound_module.sound_play(0x80042DC7); break;
    case 899: sound_module.sound_play(0x8004103C); break;
    }
}

struct field_lift {
    struct task_object task;
    uint8_t* pieces[2];
    int16_t down, ticks, step;
};

/* Looks up the lift's two pieces once, in state 0, so map_sprites must be set before this runs. If
   several pieces share a type, the last one is kept. */
static void field_lift_task(struct task_object* task, void* work) {
    struct field_lift* l = (struct field_lift*)task;
    uint8_t* piece;
    (void)work;
    if (task->state != 0) return;
    for (piece = field_stage_info.map_sprites; piece[2]; piece += 18) {
        if (piece[1] == 3) l->pieces[0] = piece;
        if (piece[1] == 2) l->pieces[1] = piece;
    }
    task->next_state(task);
}

struct task_object* field_lift_new(int32_t id) {
    struct field_lift* l = (struct field_lift*)task_create_registered(field_lift_task, 168, 0, id);
    /* The starting position comes from a game flag, the same one the stage's actor placement lists
       as a condition. */
    l->down = gamestate_flags.gamestate_flag_test(0x1C3D, 1);
    return &l->task;
}

void field_lift_command(struct task_object* object, int32_t code, int32_t argument) {
    struct field_lift* l = (struct field_lift*)object;
    (void)argument;
    /* 841 means down and 840 up; other codes leave both the position and the state as they are. */
    if (code != 840 && code != 841) return;
    l->down = code == 841;
    object->set_state(object, 2);
}
