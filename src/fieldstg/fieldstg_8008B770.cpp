// The field's map-change request and events: an event's task holds every actor and runs its
// script of 16-bit command words (or its constructor's task), its balloons and script
// objects; the routines that story flags call start an event or open a field screen.
#include "src/fieldstg/fieldstg_8008B770.h"

#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_transitions.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/records.h"

namespace {

// Turns an event number into a task that holds the field's actors and plays a sequence with them.
// field_event_new looks the number up in the stage's event list, requests the text file and raises
// event_running. field_event_task then waits for the texts and the field main task, pauses the
// actors, and steps either run_script or the task made by the record's constructor. At the end it
// resumes the actors, lowers event_running and runs the completion. Balloons and script objects
// live in the event's task places, and an emptied place tells the waiting code that a window or
// task has ended.
enum : int32_t {
    PLAYER_ID = 0,
    PLAYER_STANDING = 1,
    EVENT_RUNNING = 1,
    EVENT_LEAVING = 2,
    BALLOON_SHOWN = 1,
};

// The task of command 2: a message balloon at an actor, or a plain window.
struct field_balloon {
    task_object task;
    field_actor* actor; // null for a plain window
    int32_t message;
    int32_t style;
    const uint8_t* texts;
};

// Looks the actor up among those take_actors stored, by the kind it had then. Number 0 ends the
// list, so asking for 0 gives null, and callers must accept null for an actor that is not on the
// map.
field_actor* event_actor(const field_event* ev, int32_t n) {
    if (n > FIELD_EVENT_ACTOR_LAST) return nullptr;
    for (const field_event_actor& entry : ev->actors) {
        if (entry.number == 0) break;
        if (entry.number == n) return entry.actor;
    }
    return nullptr;
}

// Styles 0 and 1 put the balloon 11 pixels right of the actor, 2 and 3 put it left; 0 and 2 sit 19
// pixels up, the others 7. An actor at screen (100, 80) with style 2 gives (89, 61), or (89, 40)
// for the tall kind.
void balloon_point(const field_balloon* b, int32_t* x, int32_t* y) {
    field_screen_position(b->actor, x, y);
    if (b->actor->task.kind == FIELD_BALLOON_TALL_KIND) *y -= 21;
    *x += (b->style == 2 || b->style == 3) ? -11 : 11;
    *y -= (b->style == 0 || b->style == 2) ? 19 : 7;
}

// Opens the window in the first step and keeps it in place 0. When that place is empty the window
// has closed, and the task ends with it.
void balloon_task(task_object* task, void*) {
    auto* b = (field_balloon*)task;
    int32_t x, y;
    switch (task->state) {
    case TASK_STATE_START:
        if (!b->actor) {
            field_place(task, 0) = &message_box_open(FIELD_LAYER_WINDOWS, b->texts, b->message)->task;
        } else {
            balloon_point(b, &x, &y);
            field_place(task, 0) =
                &message_balloon_open(FIELD_LAYER_WINDOWS, x, y, b->texts, b->message, b->style)->task;
        }
        task->set_state(task, BALLOON_SHOWN);
        break;
    case BALLOON_SHOWN:
        if (!field_place(task, 0)) {
            task->set_state(task, TASK_STATE_END);
        } else if (b->actor) {
            // The point is worked out again in each step, so the balloon stays with an actor that
            // walks or a map that scrolls.
            balloon_point(b, &x, &y);
            auto* balloon = (message_balloon*)field_place(task, 0);
            balloon->balloon_move(balloon, x, y);
        }
        break;
    default: break;
    }
}

void open_balloon(field_event* ev, int32_t slot, int32_t message, int32_t n, int32_t style) {
    // The console writes past the 14 places for a slot above 12; the port ignores the command.
    if (slot < 0 || slot >= (int32_t)FIELD_EVENT_SLOTS) {
        port_log("field: event %d: message slot %d beyond the %d balloon places", ev->id, slot,
                 (int32_t)FIELD_EVENT_SLOTS);
        return;
    }
    field_actor* actor = nullptr;
    // Only the plain style does without an actor. For the others a number that finds no actor
    // drops the command, and the script goes on.
    if (style != FIELD_BALLOON_PLAIN) {
        actor = event_actor(ev, n);
        if (!actor) return;
    }
    // Place 0 belongs to the constructor's task, so slot n goes to place n + 1. Slot 0 therefore
    // lands in place 1, the one that command 3/1 waits on.
    field_place(&ev->task, slot + 1) =
        field_balloon_new(actor, cdload_module.cdload_get_entry(field_stage_info.event_text), message, style);
}

} // namespace

void field_screen_position(const field_actor* actor, int32_t* x, int32_t* y) {
    // Without a map layer the scroll stays 0 and the map position is used as the screen position.
    int32_t scroll[2] = {0, 0};
    if (gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP)) map->get_pos(map, scroll);
    *x = actor->pixel_x - scroll[0];
    *y = actor->pixel_y - scroll[1];
}

task_object* field_balloon_new(field_actor* actor, const uint8_t* texts, int32_t message, int32_t style) {
    auto* b = (field_balloon*)task_create(balloon_task, sizeof(field_balloon), TASK_PLACE_SIZE);
    b->actor = actor;
    b->message = message;
    b->style = style;
    b->texts = texts;
    return &b->task;
}

namespace {

// The table ends at id 0 or at its full size, whichever comes first.
const field_script_object* script_object_record(int32_t id) {
    for (const field_script_object& r : field_script_objects) {
        if (r.id == 0) break;
        if (r.id == id) return &r;
    }
    return nullptr;
}

bool held_by_map_stage(task_object* object) {
    task_object* stage = field_map_stage();
    if (!object || !stage) return false;
    for (int32_t n = 0; n < stage->places; n++)
        if (field_place(stage, n) == object) return true;
    return false;
}

// Command 1/1 for a script object: its handler, after creating it when it does not exist.
void script_object_command(field_event* ev, int32_t id, int32_t a, int32_t b) {
    const field_script_object* r = script_object_record(id);
    if (!r) return;
    // An object that already exists is used again, so later commands reach the same one and its
    // state carries on.
    task_object* object = heap_objects.heap_objects_find(id, -1, -1);
    if (!object) {
        if (!r->constructor) return;
        int32_t place = FIELD_OBJECT_PLACE_FIRST;
        while (place < FIELD_EVENT_PLACES && field_place(&ev->task, place)) place++;
        // With every object place taken the command is dropped before the constructor runs, so no
        // object is made that nothing would hold.
        if (place == FIELD_EVENT_PLACES) return;
        object = ((field_object_constructor)overlay_resolve(2, r->constructor))(id);
        // Changed from the console, where the event always holds the object and ends it with
        // itself: a constructor may give its object to the map's stage task, so that it runs
        // until the map is left (the scene actors of maps 0x246 and 0x255), and it stays there.
        if (!held_by_map_stage(object)) field_place(&ev->task, place) = object;
        if (!object) return;
    }
    if (r->handler) ((field_object_handler)overlay_resolve(2, r->handler))(object, a, b);
}

// Runs commands from the cursor until one waits or the script ends.
void run_script(field_event* ev) {
    // Commands that need no wait run one after another in the same step. A return leaves the
    // cursor on the waiting command, which is tested again in the next step.
    for (;;) {
        const int16_t* c = ev->cursor;
        // The high byte picks the group and the low byte the variant: 0x0302 is group 3, variant
        // 2. Each branch must move the cursor by the command's full length, or the next pass reads
        // an argument as a command.
        int32_t major = c[0] >> 8;
        int32_t minor = c[0] & 0xFF;
        switch (major) {
        case 1: {
            field_actor* actor = event_actor(ev, c[1]);
            if (minor == 1) {
                if (c[1] > FIELD_EVENT_ACTOR_LAST)
                    script_object_command(ev, c[1], c[2], c[3]);
                else if (actor)
                    actor->methods.actor_set_pose(actor, c[2], c[3]);
                ev->cursor += 4;
            } else if (minor == 2) {
                if (actor) actor->methods.actor_walk_to(actor, c[2], c[3], c[4]);
                ev->cursor += 5;
            } else {
                if (actor) {
                    // Script positions are whole pixels and actors keep 1/256 pixels, so 5 becomes
                    // 1280.
                    actor->x = c[2] * 256;
                    actor->y = c[3] * 256;
                }
                ev->cursor += 4;
            }
            break;
        }
        case 2:
            open_balloon(ev, c[1], c[2], c[3], c[4]);
            ev->cursor += 5;
            break;
        case 3:
            if (minor == 1) {
                if (field_place(&ev->task, 1)) return;
                ev->cursor += 1;
            } else if (minor == 2 || minor == 3) {
                field_actor* actor = event_actor(ev, c[1]);
                // An actor that is not found counts as finished, so the script cannot hang on it
                // here or in the animation wait below.
                if (actor && minor == 2 && actor->methods.actor_is_walking(actor)) return;
                if (actor && minor == 3 && !actor->methods.actor_anim_done(actor)) return;
                ev->cursor += 2;
            } else if (minor == 4) {
                field_leave(c[1], -1, c[2] * 256, c[3] * 256, c[4]);
                // field_event_task has no case for this state, so the event stays idle with its
                // actors still paused and event_running still set while the map is left.
                ev->task.set_state(&ev->task, EVENT_LEAVING);
                return;
            } else {
                // A wait of 0 frames counts below 0 and never ends, as on the console.
                int32_t counter = ev->wait ? ev->wait : c[1];
                // A stored 0 means that the wait has not begun, so the first pass loads the
                // argument. A wait of 3 stores 2, 1 and 0 in three steps and goes on in the third,
                // leaving 0 ready for the next wait.
                ev->wait = --counter;
                if (counter != 0) return;
                ev->cursor += 2;
            }
            break;
        case 6:
            if (minor == 1) {
                field_camera_point(c[1], c[2], c[3]);
                ev->cursor += 4;
            } else {
                field_camera_follow(c[1], c[2]);
                ev->cursor += 3;
            }
            break;
        // An unknown group ends the event, and so does a negative word, whose shifted value
        // matches no case.
        default: ev->task.set_state(&ev->task, TASK_STATE_END); return;
        }
    }
}

void take_actors(field_event* ev) {
    int32_t n = 0;
    // Pauses actors as it lists them and stops at the capacity of the list; release_actors resumes
    // just the listed ones.
    for (task_object* t = heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, -1);
         t && n < (int32_t)FIELD_EVENT_ACTORS; t = heap_objects.heap_objects_next(), n++) {
        auto* actor = (field_actor*)t;
        ev->actors[n] = {t->kind, actor};
        actor->methods.actor_pause(actor);
    }
}

void release_actors(field_event* ev) {
    for (const field_event_actor& entry : ev->actors) {
        if (entry.number == 0) break;
        entry.actor->methods.actor_resume(entry.actor);
    }
}

} // namespace

// Asks the field main task to leave for another map and records the arrival point, in 1/256
// pixels. The point outlives the change because field_stage_of_map clears the stage info only up
// to entry_x.
void field_leave(int32_t map, int32_t parameter, int32_t x, int32_t y, int32_t dir) {
    if (field_main* main = field_main_find()) {
        main->next_map = map;
        main->scene_param = parameter;
        main->leave_delay = 0;
        main->task.set_state(&main->task, FIELD_MAIN_LEAVING);
    }
    field_stage_info.entry_x = x;
    field_stage_info.entry_y = y;
    field_stage_info.entry_dir = dir;
}

// Gives back a task in every case. For an unknown id, or a stage without events, it is already in
// its end state and has neither cursor nor constructor, so field_event_task gives nothing back for
// it.
field_event* field_event_new(int32_t id) {
    auto* ev = (field_event*)task_create(field_event_task, sizeof(field_event),
                                         FIELD_EVENT_PLACES * (int32_t)TASK_PLACE_SIZE);
    const field_event_record* r = field_stage_info.events;
    while (r && r->id != -1 && r->id != id) r++;
    if (!r || r->id == -1) {
        ev->task.set_state(&ev->task, TASK_STATE_END);
        return ev;
    }
    // The console would call a null constructor; such an event ends like an unknown one.
    if (!r->script && !r->constructor) {
        port_log("field: event %d has no script and no constructor", id);
        ev->task.set_state(&ev->task, TASK_STATE_END);
        return ev;
    }
    ev->id = id;
    ev->cursor = r->script;
    ev->constructor = r->constructor;
    ev->completion = r->completion;
    field_stage_info.event_text = (int32_t)r->text_entry;
    if (field_stage_info.event_text) {
        // The upper half of the value is the file and the lower half the entry, so the language
        // moves the file number: 0x1190002 in language 1 becomes 0x11A0002.
        field_stage_info.event_text += records_language * 0x10000;
        cdload_module.cdload_request(field_stage_info.event_text >> 16);
    }
    field_stage_info.event_running = 1;
    if (id < FIELD_EVENT_FREE_FIRST || id > FIELD_EVENT_FREE_LAST) {
        // Puts the player into the standing sub-state at once, while the event may still wait for
        // its texts. It is done only in state 1, so other states are left undisturbed.
        task_object* player = heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, PLAYER_ID);
        if (player && player->state == 1) player->set_substate(player, PLAYER_STANDING);
    }
    return ev;
}

void field_event_task(task_object* task, void*) {
    auto* ev = (field_event*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        int32_t text = field_stage_info.event_text;
        if (text && cdload_module.cdload_pending(text >> 16)) return;
        field_main* main = field_main_find();
        // Actors are paused only once the main task is in state 1; until then the event retries in
        // each step.
        if (!main || main->task.state != 1) return;
        take_actors(ev);
        task->set_state(task, EVENT_RUNNING);
        break;
    }
    case EVENT_RUNNING:
        if (ev->cursor) {
            run_script(ev);
            break;
        }
        if (task->substate == 0) {
            // The sub-state makes sure that the constructor runs once. If it returns null, the
            // test below ends the event in the same step.
            field_place(task, 0) = ev->constructor(task);
            task->next_substate(task);
        }
        if (!field_place(task, 0)) task->set_state(task, TASK_STATE_END);
        break;
    case TASK_STATE_END:
        if (!ev->cursor && !ev->constructor) return; // never started: nothing to give back
        release_actors(ev);
        // Cleared before the completion runs, so whatever the completion sets or starts is not
        // undone here.
        field_stage_info.event_running = 0;
        if (ev->completion) ev->completion();
        break;
    default: break;
    }
}

// The argument is an index into field_event_ids, not an event number. Without a main task to hold
// it, no event is made.
void field_event_by_id(int32_t b) {
    field_main* main = field_main_find();
    if (main) field_place(&main->task, FIELD_PLACE_EVENT) = &field_event_new(field_event_ids[b])->task;
}

// The flag's argument picks nothing here: the inn finds its row by the current map.
void field_open_screen(int32_t) {
    field_main* main = field_main_find();
    if (!main) return;
    field_place(&main->task, FIELD_PLACE_LOADER) = fieldscreen_open(FIELD_LAYER_MAP);
    field_stage_info.screen_open = 1;
    // Raised although no event task exists, so code that tests event_running treats the open
    // screen like an event.
    field_stage_info.event_running = 1;
    main->task.set_substate(&main->task, 2);
}
