/* Sprite sets, keyframe sprites and effect models: the battle's effects named by the sprite and
   effect tables. The routines lie where the battle's other code calls them. */
#include "battle.h"

enum { TRACKS = 30, VALUES = 9, LAYER = 0x1004, LAYER_FRONT = 0x1006 };

/* Plays one track: three header words, nine starting values, then from word 12 one record per
   tick, each stride words long. */
struct keyframe_sprite {
    struct task_object task;
    const int16_t* track;
    uint32_t second;
    int32_t image_x, image_y;
    /* Points into the sprite_set, which therefore has to outlive its sprites; fightstg_80089A24
       ends only after its places are empty. */
    const struct battle_point* anchor; /* the sprite set's */
    int32_t layer, flags, stride, frames, frame;
    int16_t values[VALUES];
    struct sprite_object sprite;
};

struct sprite_set {
    struct task_object task;
    int32_t key, image_set;
    uint32_t entry;
    struct battle_point anchor;
    int32_t sprites;
};

struct effect_model {
    struct task_object task;
    int32_t key;
    uint32_t model, base;
    struct battle_point position, rotation;
    int32_t texture_x, texture_y;
    int32_t finished;
};

PINNED_CODE(fightstg_80089214) void fightstg_80089214(void) {}

/* Draws one keyframe sprite at its anchor moved by values 2 and 3, scaled by values 4 and 5. */
PINNED_CODE(fightstg_8008921C) void fightstg_8008921C(struct keyframe_sprite* s) {
    int32_t x = s->anchor->x, y = s->anchor->y;
    /* A z of 0x7FFF or -1 means x and y are screen coordinates already. Other points are projected
       around (160, 120): x 64 at z 256 lands at 192. */
    if (s->anchor->z != 0x7FFF && s->anchor->z != -1) {
        x = 160 + x * 256 / (s->anchor->z + 256);
        y = 120 + y * 256 / (s->anchor->z + 256);
    }
    sprite_init(&s->sprite);
    sprite_bind_layer(s->layer, 0);
    sprite_set_texture(s->image_x, s->image_y);
    s->sprite.colour[0] = (uint8_t)s->values[1];
    s->sprite.scale[0] = s->values[4];
    s->sprite.scale[1] = s->values[5];
    s->sprite.scale[2] = s->values[6];
    sprite_draw(cdload_module.cdload_get_entry(s->second), s->values[0], x + s->values[2], y + s->values[3]);
}

PINNED_CODE(fightstg_800893DC) void fightstg_800893DC(struct task_object* task, void* work) {
    struct keyframe_sprite* s = (struct keyframe_sprite*)task;
    const int16_t* record;
    int32_t k;
    (void)work;
    switch (task->state) {
    case 0:
        s->flags = s->track[0];
        s->stride = s->track[1];
        s->frames = s->track[2];
        /* These starting values stay in force for each value the records do not carry. */
        for (k = 0; k < VALUES; k++) s->values[k] = s->track[3 + k];
        task->next_state(task);
        /* fall through */
    case 1:
        /* With stride 2, frame 5 starts at word 22 of the track. */
        record = s->track + 12 + s->frame * s->stride;
        /* Records are packed: flag bit k says that value k is present. Flags 0x0D put the first
           three words into values 0, 2 and 3. */
        for (k = 0; k < VALUES; k++)
            if (s->flags & 1 << k) s->values[k] = *record++;
        /* A zero in either of these scales hides the sprite for this call, but its time still
           runs. */
        if (s->values[4] && s->values[5]) fightstg_8008921C(s);
        /* Advancing by ticks skips records when a frame takes longer, so the track keeps its
           length in time. */
        s->frame += gfx_module.gfx_frame_ticks();
        if (s->frame >= s->frames) task->next_state(task);
        break;
    case 2:
        task->set_state(task, 3);
        break;
    }
}

PINNED_CODE(fightstg_8008966C)
struct task_object* fightstg_8008966C(const int16_t* track, uint32_t second, const int32_t* position,
                                      const struct battle_point* anchor, int32_t layer) {
    /* The track and anchor are kept as pointers and must stay valid while the sprite plays; the
       image position is copied. */
    struct keyframe_sprite* s = (struct keyframe_sprite*)task_create(fightstg_800893DC, sizeof *s, 0);
    s->track = track;
    s->second = second;
    s->image_x = position[0];
    s->image_y = position[1];
    s->anchor = anchor;
    s->layer = layer;
    return &s->task;
}

PINNED_CODE(fightstg_8008970C) void fightstg_8008970C(struct task_object* task, void* work) {
    struct effect_model* e = (struct effect_model*)task;
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        /* The model receives the address of finished, and state 1 waits for that word to become
           nonzero before the effect ends. */
        places[0] = battle_model_new(e->model, e->base, e->texture_x, e->texture_y, &e->finished);
        task->next_state(task);
        break;
    case 1:
        if (e->finished) task->set_state(task, 3);
        break;
    }
}

/* The file of the effect key's model, 0 for a key the table lacks. */
PINNED_CODE(fightstg_800897F8) int32_t fightstg_800897F8(int32_t key) {
    const struct battle_effect_row* row;
    for (row = battle_effect_table; row->key; row++)
        if (row->key == key) return row->model >> 16;
    return 0;
}

PINNED_CODE(fightstg_80089844)
struct task_object* fightstg_80089844(int32_t key, const struct battle_point* position, const struct battle_point* rotation) {
    /* Position and rotation are copied, so the caller's points need not last. The caller gets a
       task even for an unknown key. */
    struct effect_model* e = (struct effect_model*)task_create(fightstg_8008970C, sizeof *e, 8);
    const struct battle_effect_row* row;
    e->key = key;
    e->position = *position;
    e->rotation = *rotation;
    e->texture_x = 640;
    e->texture_y = 256;
    /* Stops at the first row with the key or at the end row, whose key is 0; the test below tells
       them apart. Key 0 therefore counts as unknown. */
    for (row = battle_effect_table; row->key && row->key != key; row++) continue;
    if (!row->key) {
        /* State 3 keeps state 0 from running, so no model is made from the unset model and base. */
        e->task.set_state(&e->task, 3);
        return &e->task;
    }
    e->model = row->model;
    e->base = row->base;
    return &e->task;
}

/* The image set of a sprite key: its image, its second part and its place in video memory; the
   last row of the key counts. 0 for a key the table lacks. */
PINNED_CODE(fightstg_80089978) int32_t fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int32_t* position) {
    const struct battle_sprite_row* row;
    const struct battle_image_set* set = 0;
    /* The loop runs on after a match, so a later row with the same key replaces an earlier one. */
    for (row = battle_sprite_table; row->key != BATTLE_SPRITE_END; row++)
        if (row->key == key) set = &battle_image_sets[row->image_set];
    /* On failure the outputs are left untouched; fightstg_80089A24 sets its own to 0 beforehand. */
    if (!set) return 0;
    *image = set->image;
    *second = set->second;
    position[0] = set->x;
    position[1] = set->y;
    return 1;
}

/* The first call starts one keyframe sprite per track; later calls wait for them all to end. */
PINNED_CODE(fightstg_80089A24) void fightstg_80089A24(struct task_object* task, void* work) {
    struct sprite_set* s = (struct sprite_set*)task;
    struct task_object** places = work;
    const uint32_t* offsets;
    const uint8_t* data;
    uint32_t image = 0, second = 0;
    int32_t position[2] = {0, 0}, j;
    if (task->state == 0) {
        data = cdload_module.cdload_get_entry(s->entry);
        offsets = (const uint32_t*)data;
        fightstg_80089978(s->key, &image, &second, position);
        /* The entry starts with byte offsets to its tracks, ended by a 0 or by the thirtieth. Keys
           1000 to 1002 and 1007 draw on the front layer, the others on the normal one. */
        for (j = 0; j < TRACKS && offsets[j]; j++)
            places[j] = fightstg_8008966C((const int16_t*)(data + offsets[j]), second, position, &s->anchor,
                                          (s->key >= 1000 && s->key <= 1002) || s->key == 1007 ? LAYER_FRONT : LAYER);
        s->sprites = j;
        task->next_state(task);
        return;
    }
    /* A single live sprite keeps the set waiting, and with it the anchor they share. */
    for (j = 0; j < TRACKS; j++)
        if (places[j]) return;
    task->set_state(task, 3);
}

PINNED_CODE(fightstg_80089BE4) struct task_object* fightstg_80089BE4(int32_t key, const struct battle_point* position) {
    /* The work area has room for a place for each of the 30 possible tracks. */
    struct sprite_set* s = (struct sprite_set*)task_create(fightstg_80089A24, sizeof *s, TRACKS * 8);
    const struct battle_sprite_row* row;
    const struct battle_sprite_row* found = 0;
    s->key = key;
    s->anchor = *position;
    /* Takes the last row of the key, as fightstg_80089978 does, so that the animation data and the
       image set come from the same row. */
    for (row = battle_sprite_table; row->key != BATTLE_SPRITE_END; row++)
        if (row->key == key) found = row;
    if (!found) {
        /* An unknown key still returns a task, but in state 3, so state 0 never reads the unset
           entry. */
        s->task.set_state(&s->task, 3);
        return &s->task;
    }
    s->image_set = found->image_set;
    s->entry = found->entry;
    return &s->task;
}
