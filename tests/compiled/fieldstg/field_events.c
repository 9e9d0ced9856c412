/* Events: the event task that runs a map's event scripts or constructors. */
#include "field.h"

/* Runs a stage event, either as a script of 16-bit words or through a constructor when the record
   has no script. field_event_new looks up the record and requests its text; the task then waits
   for that text and for the field's main task, pauses the actors and works through the commands
   until one has to wait. Both kinds of event finish in state 3, which resumes the actors, clears
   event_running and calls the completion handler. Windows and objects that commands create are
   kept in the task's places. */
struct field_event_task {
    struct task_object task;
    int32_t id;
    const int16_t* cursor;
    struct task_object* (*constructor)(struct task_object* event);
    void (*completion)(void);
    int32_t wait;
    struct {
        int32_t number;
        struct task_object* actor;
    } actors[30];
};

/* The order of these pointers is the layout that methods_of lays over the actor's memory, so slots
   can't be moved, added in the middle or removed, even those no command here calls. */
struct actor_methods {
    void (*door_move)(struct task_object* a, int32_t facing);
    void (*climb_from_foot)(struct task_object* a, int32_t facing, int32_t x, int32_t y, int32_t h);
    void (*climb_from_top)(struct task_object* a, int32_t side, int32_t x, int32_t y, int32_t h);
    void (*drop_move)(struct task_object* a, int32_t facing, int32_t unused, int32_t depth);
    void (*gauge_game)(struct task_object* a, int32_t facing, int32_t offset);
    void (*enter_gate)(struct task_object* a, const uint16_t* record, int32_t effect);
    void (*empty)(void);
    void (*pause)(struct task_object* a);
    void (*resume)(struct task_object* a);
    void (*set_facing)(struct task_object* a, int32_t f);
    int32_t (*anim_done)(struct task_object* a);
    void (*walk_to)(struct task_object* a, int32_t x, int32_t y, int32_t dir);
    int32_t (*is_walking)(struct task_object* a);
    void (*set_anim)(struct task_object* a, int32_t anim);
    void (*set_pose)(struct task_object* a, int32_t anim, int32_t dir);
};

/* Where an actor task keeps its method slots. */
static const struct actor_methods* methods_of(struct task_object* actor) {
    /* The offset is fixed in bytes, so it must change along with the actor's own layout. */
    return (const struct actor_methods*)((uint8_t*)actor + 0x1B4);
}

static void field_event_task(struct task_object* task, void* work);

struct task_object* field_event_new(int32_t id) {
    /* Of the 14 slots, 0 is for the constructor's object, slots from 1 for message windows and 4
       to 13 for script objects. */
    struct field_event_task* e = (struct field_event_task*)task_create(field_event_task, sizeof *e, 14 * 8);
    const struct field_event_record* r = field_stage_info.events;
    struct task_object* player;
    while (r->id != id) {
        /* An unknown id gives a task already in state 3, and event_running isn't set. */
        if (r->id == -1) {
            e->task.set_state(&e->task, 3);
            return &e->task;
        }
        r++;
    }
    e->id = id;
    e->cursor = r->script;
    e->constructor = r->constructor;
    e->completion = r->completion;
    field_stage_info.event_text = r->text_entry;
    if (r->text_entry) {
        /* The file number is the upper half: 0x1190003 with language 1 becomes 0x11A0003, file
           282. An entry of 0 means no text, and the task then skips the wait. */
        field_stage_info.event_text += records_language << 16;
        cdload_module.cdload_request(field_stage_info.event_text >> 16);
    }
    field_stage_info.event_running = 1;
    /* Events 8000 to 8999 leave the player's substate alone. Others move a player in state 1 to
       substate 1. */
    if (id < 8000 || id > 8999) {
        player = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 0);
        if (player && player->state == 1) player->set_substate(player, 1);
    }
    return &e->task;
}

static struct task_object* actor_numbered(struct field_event_task* e, int32_t number) {
    int32_t i;
    /* Numbers from 800 up belong to script objects. */
    if (number > 799) return 0;
    /* The list is filled from the front, so a number of 0 marks its end. */
    for (i = 0; i < 30 && e->actors[i].number; i++)
        if (e->actors[i].number == number) return e->actors[i].actor;
    return 0;
}

/* Finds the object or creates it, then passes the command on, so a script needs no separate
   command to create one. Ids missing from field_script_objects are ignored. */
static void object_command(struct task_object* event, int32_t id, int32_t a, int32_t b) {
    const struct field_script_object* o;
    struct task_object** places = TASK_PLACES(event);
    struct task_object* object;
    int32_t p;
    for (o = field_script_objects; o->id; o++)
        if (o->id == id) break;
    if (!o->id) return;
    object = heap_objects.heap_objects_find(id, -1, -1);
    if (!object) {
        for (p = 4; p < 14 && places[p]; p++) {
        }
        /* With all ten slots taken, or no constructor, the command is dropped and the script goes
           on. */
        if (p == 14 || !o->constructor) return;
        object = places[p] = o->constructor(id);
        if (!object) return;
    }
    if (o->handler) o->handler(object, a, b);
}

/* One command: its length in words, 0 when it waits, -1 when the script ends. */
static int32_t run_command(struct field_event_task* e, const int16_t* w) {
    /* The high byte picks the command and the low byte its variant: 0x0102 is major 1, minor 2. */
    int32_t major = w[0] >> 8, minor = w[0] & 0xFF, count;
    struct task_object* actor;
    struct message_window* window;
    struct field_main* m;
    switch (major) {
    case 1:
        if (minor == 1) {
            if (w[1] >= 800) object_command(&e->task, w[1], w[2], w[3]);
            else if ((actor = actor_numbered(e, w[1]))) methods_of(actor)->set_pose(actor, w[2], w[3]);
            return 4;
        }
        if (minor == 2) {
            if ((actor = actor_numbered(e, w[1]))) methods_of(actor)->walk_to(actor, w[2], w[3], w[4]);
            /* The length is returned even when the actor is missing, so the script never sticks on
               it. */
            return 5;
        }
        if ((actor = actor_numbered(e, w[1]))) {
            *(int32_t*)((uint8_t*)actor + 128) = w[2] << 8;
            *(int32_t*)((uint8_t*)actor + 132) = w[3] << 8;
        }
        return 4;
    case 2:
        window = message_open(0x1004, 1, 16, 176);
        message_show_entry(window, cdload_module.cdload_get_entry(field_stage_info.event_text), w[2]);
        /* Window w[1] goes one slot up, so window 0 lands in slot 1, the one the wait below
           checks. */
        TASK_PLACES(&e->task)[w[1] + 1] = &window->task;
        return 5;
    case 3:
        switch (minor) {
        /* Returning 0 leaves the cursor where it is, so the same command is tested again on the
           next run. */
        case 1: return TASK_PLACES(&e->task)[1] ? 0 : 1;
        /* A missing actor counts as finished, both here and in the animation wait. */
        case 2: return (actor = actor_numbered(e, w[1])) && methods_of(actor)->is_walking(actor) ? 0 : 2;
        case 3: return (actor = actor_numbered(e, w[1])) && !methods_of(actor)->anim_done(actor) ? 0 : 2;
        case 4:
            m = field_main_find();
            m->next_map = w[1];
            m->scene_param = -1;
            field_stage_info.entry_x = w[2] << 8;
            field_stage_info.entry_y = w[3] << 8;
            field_stage_info.entry_dir = w[4];
            m->task.set_state(&m->task, 2);
            /* The event task has no case for state 2, so it runs no further commands after a map
               change. */
            e->task.set_state(&e->task, 2);
            return 0;
        default:
            /* wait holds the runs still to go. With w[1] = 3 the command returns 0 twice and moves
               on at the third run. The count must be 1 or more, as only reaching 0 ends it. */
            count = e->wait ? e->wait : w[1];
            e->wait = count - 1;
            return e->wait == 0 ? 2 : 0;
        }
    case 6:
        /* These commands do nothing here, but their lengths keep the cursor on a command boundary. */
        return minor == 1 ? 4 : 3;
    default:
        return -1;
    }
}

/* Takes up to 30 actors and pauses each one. State 3 resumes exactly those in this list. */
static void take_actors(struct field_event_task* e) {
    struct task_object* actor = heap_objects.heap_objects_find(ACTOR_CLASS, -1, -1);
    int32_t n = 0;
    for (; actor && n < 30; actor = heap_objects.heap_objects_next(), n++) {
        e->actors[n].number = actor->kind;
        e->actors[n].actor = actor;
        methods_of(actor)->pause(actor);
    }
}

static void field_event_task(struct task_object* task, void* work) {
    struct field_event_task* e = (struct field_event_task*)task;
    struct task_object** places = work;
    struct task_object* main;
    int32_t length, i;
    switch (task->state) {
    case 0:
        /* Returning without a state change tries again on the next run. Nothing is paused until
           the text is loaded and the main task is in state 1. */
        if (field_stage_info.event_text && cdload_module.cdload_pending(field_stage_info.event_text >> 16)) return;
        main = heap_objects.heap_objects_find(FIELD_MAIN_CLASS, -1, -1);
        if (!main || main->state != 1) return;
        take_actors(e);
        task->next_state(task);
        /* fall through */
    case 1:
        if (!e->cursor) {
            /* The substate makes sure the constructor is called only once; after that an empty
               slot 0 means its object has gone. */
            if (task->substate == 0) {
                places[0] = e->constructor(task);
                task->next_substate(task);
            }
            if (!places[0]) task->set_state(task, 3);
            return;
        }
        while ((length = run_command(e, e->cursor)) > 0) e->cursor += length;
        /* A length of 0 leaves the state alone, so the script picks up at the same command. */
        if (length < 0) task->set_state(task, 3);
        break;
    case 3:
        for (i = 0; i < 30 && e->actors[i].number; i++) methods_of(e->actors[i].actor)->resume(e->actors[i].actor);
        /* Cleared before the completion handler is called. */
        field_stage_info.event_running = 0;
        if (e->completion) e->completion();
        break;
    }
}
