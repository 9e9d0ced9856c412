// The animation-script task: plays a fighter's script of 16-bit words command by command across
// frames, and the defeat animation that plays the party's downed script under a slow clock.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_camera.h"

enum : int32_t {
    BATTLE_ANIM_FLASH = 0,
    BATTLE_ANIM_MOTION = 1,
    BATTLE_ANIM_MOVER = 2,
    BATTLE_ANIM_SOUND = 3,
    BATTLE_ANIM_SPRITES = 4, // to 11
    BATTLE_ANIM_EFFECTS = 12, // to 14
    BATTLE_ANIM_REACTION = 15,
    BATTLE_ANIM_SET_WORD = 8, // the byte of a fighter record's script-set entry id
};

// The task as it runs: the creator's fields, then what the interpreter keeps.
struct battle_anim_state {
    battle_anim_task anim;
    int32_t reaction_count;
    int32_t hit_count;
    int32_t side; // 0 or 16
    int32_t species;
    uint32_t set_entry; // file << 16 | entry of the species' script set
    task_object* scene;
    const int16_t* cursor;
    const int16_t* end; // of the script's entry: nothing past it is read
    int32_t image_step;
    int32_t waiting;
    int32_t wait_left;
    battle_view view; // a script's own camera view
};

// The defeat animation.
struct battle_defeat {
    task_object task;
    task_object* camera;
    battle_view* view;
    int32_t ticks;
};

// The bytes of a loaded file's entry: up to where the file's next entry begins, else to the end
// of the file's buffer; 0 for null or an address no cached file holds.
uint32_t battle_entry_bytes(const uint8_t* entry);
// A block of room bytes that begins with a table of i32 offsets of its entries: the table runs
// up to the lowest offset it holds (a word that points back into it is no offset); → its bytes.
uint32_t battle_offset_table_bytes(const uint8_t* block, uint32_t room);

void fightstg_8008C590(task_object* task, void* work);
void fightstg_8008C93C(task_object* task, void* work);
