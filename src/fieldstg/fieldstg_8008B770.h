// The field's map-change request, its routines that story flags reach by console address,
// and field events with their scripts (declared in field.h).
#pragma once
#include "src/fieldstg/field.h"

enum : int32_t {
    FIELD_EVENT_FREE_FIRST = 8000, // events 8000 to 8999 do not stop the player
    FIELD_EVENT_FREE_LAST = 8999,
    FIELD_EVENT_ACTOR_LAST = 799,  // higher numbers name script objects
    FIELD_BALLOON_PLAIN = 4,       // a window without an actor
    FIELD_BALLOON_TALL_KIND = 214, // an actor whose balloon sits 21 pixels higher
};

// Where the actor stands on the screen: its pixel position less the map layer's position,
// which the camera sets to the map's scroll.
void field_screen_position(const field_actor* actor, int32_t* x, int32_t* y);

// A message balloon at the actor (a plain window when it is null) with the message of the
// texts, in the style's corner; it ends when the message closes.
task_object* field_balloon_new(field_actor* actor, const uint8_t* texts, int32_t message, int32_t style);
