// The battle models: the model task's record with its sequence steps and methods, the coordinate
// records of its parts, the part objects that draw them, and the constructors.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/gte_lib.h"
#include "src/fightstg/battle_scene.h"
#include "src/main/gfx.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_MODEL = 17,
    BATTLE_MODEL_STEPS = 1600, // of a sequence
};

// A key: a channel's three components at a frame.
struct battle_model_key {
    int16_t x, y, z;
    int16_t frame;
};
static_assert(sizeof(battle_model_key) == 8);

// One coordinate record per part, record 0 the root: the part's channels, its local and scene
// matrices (4096 = 1.0, with their translations) and the channels a blend starts from.
struct battle_model_coord {
    int32_t parent;
    uint32_t mesh_entry;
    uint32_t key_entry;
    int32_t visible;
    battle_model_key translation, rotation, scale;
    gte_matrix local;
    const battle_model_coord* parent_record;
    gte_matrix scene;
    battle_model_key start_translation, start_rotation, start_scale;
    // The key lists of key_entry, found as a sequence starts: channel c's first key (null when
    // its file is not in) and how many keys it holds.
    const uint8_t* keys[3];
    int32_t key_count[3];
};

// A part object: its mesh and the mesh's sub-entries, the texture base, the switches its owner
// sets, the scene matrix taken when it was queued, and the caches of its last drawing (screen
// positions and ordering-table depths per vertex, lit colours per normal).
struct battle_model_part {
    task_object task;
    const uint8_t* mesh;
    const uint8_t* vertices; // three i16 each
    const uint8_t* normals;
    const uint8_t* stream;
    const uint8_t* bounds; // nine points of three i16
    int32_t vertex_count, normal_count;
    uint32_t stream_bytes;
    int32_t texture_x, texture_y;
    int32_t always_draw;
    int32_t tint_on;
    uint8_t tint[3];
    gte_matrix scene;
    uint32_t* screen;
    int32_t* depth;
    uint32_t* colours;
};


struct battle_model {
    task_object task;
    int32_t count; // coordinate records
    void* coordinates;
    int16_t displacement[3];
    int32_t variant; // 1 for fighters
    battle_model_control* control;
    int32_t texture_x;
    int32_t texture_y;
    uint32_t texture_entry;
    uint32_t sequences_entry;
    int32_t sequence; // being played
    int32_t done;
    int32_t position;     // step index
    int32_t frame;        // the key frame shown, or a blend's target
    int32_t idle_pose[2]; // the first frames of sequences 1 and 2
    int32_t blend_target; // the last blend set up
    int32_t blending;
    int32_t weight; // of a blend, 0 to 4096
    int32_t ends_idle;
    int32_t steps;
    int16_t step_a[BATTLE_MODEL_STEPS];
    int16_t step_b[BATTLE_MODEL_STEPS];
    int16_t step_from[BATTLE_MODEL_STEPS];
    void (*play)(battle_model* model, int32_t s, int32_t force);
    int32_t (*is_done)(battle_model* model);
    void (*tint)(battle_model* model, int32_t on, const uint8_t* rgb);
    void (*part_always)(battle_model* model, int32_t k, int32_t on);
};

// A fighter's model from its header and sequence-table entries, its texture at x, steered by
// control.
battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control);
// The width (in 16-bit units of video memory) and height of the texture that the model of a
// header entry uploads; 0 when it has none or its header or texture cannot be read.
int32_t battle_model_texture_size(uint32_t header, int32_t* w, int32_t* h);
// A model without idle poses (the arena's and the scene's other models).
battle_model* battle_model_new(uint32_t header, uint32_t sequences, int32_t texture_x, battle_model_control* control);
// Builds the steps of sequence s; a sequence already playing is built again only when forced (1).
void battle_model_play(battle_model* model, int32_t s, int32_t force);
int32_t battle_model_is_done(battle_model* model);
// Sets every part's tint switch and, when rgb is given, its tint.
void battle_model_tint(battle_model* model, int32_t on, const uint8_t* rgb);
// Part k (from 1) is drawn even when its bounding points are out of view.
void battle_model_part_always(battle_model* model, int32_t k, int32_t on);

void battle_model_task(task_object* task, void* work);
void battle_model_part_task(task_object* task, void* work);
battle_model_part* battle_model_part_new(uint32_t mesh, int32_t texture_x);
// Queue a part on a layer's call list for drawing with the matrix: textured and lit, or outlined.
void battle_model_queue_textured(battle_model_part* part, int32_t layer, const gte_matrix* matrix);
void battle_model_queue_outline(battle_model_part* part, int32_t layer, const gte_matrix* matrix);
// The renderers the layer runs at the frame's end.
void battle_model_render(void* part, gfx_layer* layer, int32_t argument);
void battle_model_render_outline(void* part, gfx_layer* layer, int32_t argument);
// One frame of a model's sequence and its evaluation (what the model's main runs each frame).
void battle_model_step(battle_model* model);
void battle_model_evaluate(battle_model* model);
// The channels of part k at a frame, or during a blend.
void battle_model_key_part(battle_model* model, int32_t part, int32_t frame);
void battle_model_blend_part(battle_model* model, int32_t part);
// Keeps every part's channels as the pose a blend starts from.
void battle_model_save_pose(battle_model* model);
battle_model* battle_model_create(uint32_t header, uint32_t sequences, int32_t texture_x,
                                  battle_model_control* control, int32_t variant);
