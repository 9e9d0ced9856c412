// The field's actors: the actor record with its method slots, the partners' follow trail,
// the placements of a map, the sprite sheet records, and the operations of the actors, their
// animation and drawing, the player's effect companion and the camera.
#pragma once
#include <cstdint>

#include "src/main/gfx.h"
#include "src/main/task.h"

struct field_actor;
struct field_actor_placement;

enum : int32_t {
    FIELD_ACTOR_TASK_BYTES = 512,
    FIELD_ACTOR_CHILD_PLACES = 4,
    FIELD_TRAIL_ENTRIES = 64,
    FIELD_TRAIL_BYTES = 784,
};

// Actor roles (the task's id).
enum : int32_t {
    ACTOR_ID_PLAYER = 0,
    ACTOR_ID_CHARACTER = 1,
    ACTOR_ID_PARTNER_1 = 2,
    ACTOR_ID_PARTNER_2 = 4,
    ACTOR_ID_PARTNER_3 = 8,
};

// The actor's sub-states (its activities).
enum : int32_t {
    ACTOR_NOTHING = 0,
    ACTOR_STAND = 1,
    ACTOR_WALK = 2,
    ACTOR_RUN = 3,
    ACTOR_STOP = 4,
    ACTOR_DOOR_WALK = 5,
    ACTOR_HANG = 64,
    ACTOR_CLIMB_UP = 65,
    ACTOR_CLIMB_DOWN = 66,
    ACTOR_GRAB_FROM_FOOT = 67,
    ACTOR_SWING_OVER = 68,
    ACTOR_GET_OFF_TOP = 69,
    ACTOR_GET_OFF_FOOT = 70,
    ACTOR_DROP = 71,
    ACTOR_GAUGE_GAME = 72,
    ACTOR_DIG = 73,
    ACTOR_TALKING = 74,
    ACTOR_FLY = 75,
    ACTOR_GLIDE = 76,
    ACTOR_TALK_POSE = 77,
    ACTOR_PICK_UP = 78,
    ACTOR_SLIDE = 79,
    ACTOR_SLIDE_END = 80,
};

// A sprite sheet record of the stage data (record 0 the shadow, record n + 2 actor sheet n).
struct field_sprite_sheet {
    int16_t page_x, page_y;   // texture page in video memory
    int16_t image_x, image_y; // where the frames are uploaded
    int16_t u, v;             // the image within its page
    int16_t clut_x, clut_y;   // palette
};
static_assert(sizeof(field_sprite_sheet) == 16);

// The number of records of a sheet table whose file the loader does not know (a stage
// overlay's imported table): actors bound their sheet numbers by it while the stage uses that
// table.
struct field_sheet_table {
    const uint8_t* sheets;
    uint32_t records;
};
extern field_sheet_table field_counted_sheets;

using field_actor_controller = void (*)(field_actor* a);

// The method slots in their order; slot 6 is empty.
struct field_actor_methods {
    void (*actor_door_move)(field_actor* a, int32_t facing);
    void (*actor_climb_from_foot)(field_actor* a, int32_t facing, int32_t x, int32_t y, int32_t height);
    void (*actor_climb_from_top)(field_actor* a, int32_t facing, int32_t x, int32_t y, int32_t height);
    void (*actor_drop_move)(field_actor* a, int32_t facing, int32_t unused, int32_t depth);
    void (*actor_gauge_game)(field_actor* a, int32_t facing, int32_t offset);
    void (*actor_enter_gate)(field_actor* a, const int16_t* record, int32_t effect);
    void (*empty)();
    void (*actor_pause)(field_actor* a);
    void (*actor_resume)(field_actor* a);
    void (*actor_set_facing)(field_actor* a, int32_t facing);
    int32_t (*actor_anim_done)(field_actor* a);
    void (*actor_walk_to)(field_actor* a, int32_t x, int32_t y, int32_t dir);
    int32_t (*actor_is_walking)(field_actor* a);
    void (*actor_set_anim)(field_actor* a, int32_t anim);
    void (*actor_set_pose)(field_actor* a, int32_t anim, int32_t dir);
    void (*actor_facing_point)(field_actor* a, int32_t* out);
    void (*actor_slide_start)(field_actor* a, int32_t facing);
    void (*actor_slide_stop)(field_actor* a);
    void (*actor_record_move)(field_actor* a, const void* record);
};

// An actor: a task of class 5 (kind: the character number; id: the role above).
struct field_actor {
    task_object task;
    int32_t x, y;             // pixels x 256
    int32_t pixel_x, pixel_y; // pixels: x / 256 and (y - climb_offset) / 256
    int32_t facing;           // 0 to 7
    int32_t height;           // pixels x 256 above the ground
    int32_t speed;            // pixels x 256 per frame
    const field_sprite_sheet* sheet;
    const field_sprite_sheet* sheets; // record 0 the shadow
    int32_t shadow;                   // 1: a shadow is drawn under the actor
    int32_t draw_level;               // ordering-table entry of the map layer
    const field_actor_placement* placement;
    int32_t half_size; // the box half-width
    int32_t flying;
    field_actor* talk_partner;
    // climbing and drops
    int32_t climb_side;   // 0 or 1
    int32_t climb_offset; // pixels x 256: raises the drawn position
    int32_t wall_height;  // or the drop depth, pixels x 256
    // animation
    int32_t anim_entry; // animation-table entry id; 0: neither animated nor drawn
    int32_t anim;
    int32_t anim_active;
    int32_t frame_lists[5]; // one per facing 0 to 4
    int32_t walk_flag;      // walk instead of run
    int32_t refresh;        // the facing changed: take the frame image again
    int32_t vspeed;         // the flying player's vertical speed
    int16_t sound;          // looping sound handle, -1 none
    int32_t frame_index;
    int32_t frame_timer;
    int32_t image;
    int32_t image_shown;
    int32_t frame_offset_x, frame_offset_y;
    uint16_t image_width, image_height;
    int32_t anim_finished;
    // scripted walk
    int32_t walking;
    int32_t target_x, target_y; // pixels
    int32_t final_facing;
    // talk
    const uint16_t* talk_result; // story-flag list of the talk entry taken, or null
    int32_t no_turn;
    // trail and controller
    struct field_trail* trail;
    field_actor_controller controller;
    field_actor_methods methods;
};
static_assert(sizeof(field_actor) <= FIELD_ACTOR_TASK_BYTES);
static_assert(offsetof(field_actor, x) == sizeof(task_object)); // the game view reads the player here

// A partner's follow trail: the leader's positions, read behind the write index.
struct field_trail_entry {
    int32_t x, y, facing; // x 0: no position
};
struct field_trail {
    field_actor* leader;
    int32_t write_index, read_index;
    field_trail_entry entries[FIELD_TRAIL_ENTRIES];
};
static_assert(sizeof(field_trail) == FIELD_TRAIL_BYTES);

// A character of a map (32 bytes of the stage data).
struct field_actor_placement {
    const uint16_t* conditions; // story flags that must hold; null: always
    const struct field_talk_entry* talk;
    int16_t kind, sheet;
    int16_t x, y; // pixels
    int16_t facing;
    uint8_t zero[6];
};
static_assert(sizeof(field_actor_placement) == 32);

// A talk list entry (24 bytes); a null condition list ends the list and is taken.
struct field_talk_entry {
    const uint16_t* conditions;
    const uint16_t* flags; // (flag id, value) pairs ended by 0xFFFF, set when the talk ends
    int32_t message;       // in the map's text file
    uint8_t zero[4];
};
static_assert(sizeof(field_talk_entry) == 24);

// Constructor, main and controllers.
field_actor* field_player_new(int32_t kind, int32_t id, int32_t sheet, const field_actor_placement* placement);
void field_actor_task(task_object* task, void* work);
void field_pad_control(field_actor* a);
void field_fly_control(field_actor* a);
void field_follow(field_actor* a);
void field_gather(field_actor* a);
void field_script_walk(field_actor* a);
// Talks to the character at the point; 1 when there was one.
int32_t field_talk(field_actor* player, const int32_t* point);
// Sets the shadow flag, but for the map characters of the kinds drawn without a shadow, which
// keep none for as long as they live: every step that gives an actor its shadow goes through it.
void field_actor_shadow_on(field_actor* a);
// The actor while it is still registered, else null. An actor that has ended (a gate exit ends
// the player) has left the registry and its heap block may already hold another allocation, so a
// task that kept a pointer to it asks here before it reads through it.
field_actor* field_actor_live(field_actor* a);

// Animation, drawing, the effect companion and the transport.
void field_actor_animate(field_actor* a);
void field_actor_draw(void* actor, gfx_layer* layer, int32_t argument); // a call of the map layer's sorted list
void field_effect_companion(task_object* task, void* work);
task_object* field_effect_companion_new(field_actor* player); // registered, the player's child 0
void actor_record_move(field_actor* a, const void* record);

// The camera.
task_object* field_camera_new();
void field_camera_follow(int32_t mode, int32_t kind);
void field_camera_point(int32_t mode, int32_t x, int32_t y);
void field_camera_shake(int32_t on);

// The actors' and movement slots of the field's function table.
void field_walk_vector(const int32_t* point, int32_t speed, int32_t facing, int32_t* out);
void field_dir_vector(int32_t speed, int32_t facing, int32_t* out);
int32_t field_npc_collision(const int32_t* point);
int32_t field_actor_sprite_entry(int32_t kind);
int32_t field_actor_size(int32_t kind);
