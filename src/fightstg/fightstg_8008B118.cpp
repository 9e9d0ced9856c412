// The texture animation of a fighter's model: small rectangles of its texture are copied within
// video memory, the eyes by the model's sequence or a random blink, the other parts cycling
// through three frames on the battle clock, each only when its frame changes. Not the model.
#include "src/fightstg/fightstg_8008B118.h"

#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace {

enum : int32_t {
    LIST_END = 255,
    MOVE_BYTES = 24, // a video-memory move: tag and five words
    SEQUENCE_HURT = 2,     // eyes half shut
    SEQUENCE_ACTS_FIRST = 4, // 4 to 11: eyes shut
    SEQUENCE_ACTS_LAST = 11,
    BLINK_BASE = 60,
    BLINK_RANGE = 0x7F,
    EYES = 2,
};

bool inside_vram(int32_t x, int32_t y, int32_t w, int32_t h) {
    return x >= 0 && y >= 0 && x + w <= BATTLE_VRAM_WIDTH && y + h <= BATTLE_VRAM_HEIGHT;
}

} // namespace

int32_t fightstg_8008B118(battle_texture_anim* a) {
    int32_t sequence = a->model->sequence;
    int32_t f;
    if (sequence == SEQUENCE_HURT) {
        f = 1;
        a->blink = 0;
    } else if (sequence >= SEQUENCE_ACTS_FIRST && sequence <= SEQUENCE_ACTS_LAST) {
        f = 2;
        a->blink = 0;
    } else if (a->blink > 13) {
        f = 0;
    } else if (a->blink >= 10) {
        f = 1;
    } else if (a->blink >= 6) {
        f = 2;
    } else if (a->blink >= 2) {
        f = 1;
    } else {
        a->blink = (pad_random.pad_random_next() & BLINK_RANGE) + BLINK_BASE;
        f = 0;
    }
    return f;
}

void fightstg_8008B160(battle_texture_anim* a, int32_t slot, int32_t f) {
    battle_texture_slot& s = a->slots[slot];
    if (f == s.shown) return;
    s.shown = f;
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_TEXTURE_LAYER);
    if (!layer) return;
    const battle_model* m = a->model;
    int32_t source_x = m->texture_x + s.source[f][0], source_y = m->texture_y + s.source[f][1];
    int32_t x = m->texture_x + s.x, y = m->texture_y + s.y;
    // Changed from the console, which copied whatever the block said: a copy whose source or
    // destination leaves video memory is skipped, checked against the model's texture base of
    // this copy.
    if (!inside_vram(source_x, source_y, s.w, s.h) || !inside_vram(x, y, s.w, s.h)) {
        if (!s.skipped) port_log("battle: texture slot %d leaves video memory; its copies are skipped", slot);
        s.skipped = 1;
        return;
    }
    vram_rect source = {(int16_t)source_x, (int16_t)source_y, (int16_t)s.w, (int16_t)s.h};
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    prim_set_draw_move(packet, &source, x, y);
    ot_add_prim(layer->ot_entry(layer, 0), packet);
    gfx_module.gfx_set_packet_ptr(packet + MOVE_BYTES);
}

void fightstg_8008B200(task_object* task, void*) {
    auto* a = (battle_texture_anim*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->state == 0) {
        bool active = false;
        for (int32_t i = 0; i < a->count; i++) active = active || a->slots[i].w != 0;
        if (!active) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        task->next_state(task);
    }
    int32_t eyes = fightstg_8008B118(a);
    a->blink -= battle_frame_step;
    if (a->blink < 0) a->blink = 0;
    int32_t cycle = (a->time % (BATTLE_TEXTURE_FRAMES * BATTLE_TEXTURE_FRAME_UNITS)) / BATTLE_TEXTURE_FRAME_UNITS;
    a->time += battle_frame_step;
    for (int32_t i = 0; i < a->count; i++) {
        if (a->slots[i].w == 0) continue;
        fightstg_8008B160(a, i, i < EYES ? eyes : cycle);
    }
}

battle_texture_anim* fightstg_8008B508(battle_model* model, int32_t key) {
    if (key == 0) return nullptr;
    auto* a = (battle_texture_anim*)task_create(fightstg_8008B200, (int32_t)sizeof(battle_texture_anim), 0);
    a->model = model;
    const uint8_t* block = battle_fighter_funcs.battle_fighter_block(key);
    uint32_t bytes = 0;
    if (block && !cdload_file_holding(block, &bytes)) bytes = 0;
    // The list ends at 255, after 16 entries, or where the loaded file ends.
    for (int32_t i = 0; i < BATTLE_TEXTURE_SLOTS && (uint32_t)(i + 1) * BATTLE_TEXTURE_ENTRY_BYTES <= bytes; i++) {
        const uint8_t* e = block + i * BATTLE_TEXTURE_ENTRY_BYTES;
        if (e[0] == LIST_END) break;
        battle_texture_slot& s = a->slots[i];
        s = {e[0], e[1], e[2], e[3], {{e[4], e[5]}, {e[6], e[7]}, {e[8], e[9]}}, 0, 0};
        a->count = i + 1;
    }
    return a;
}

int32_t fightstg_8008B630(int32_t target, int32_t own_side) {
    if (target >= 1 && target <= 3) return target - 1;
    if (target >= 4 && target <= 6) return BATTLE_SIDE_ENEMY + target - 4;
    return own_side;
}
