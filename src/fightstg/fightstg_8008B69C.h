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

// The interpreter's commands, each reading its words at the task's cursor: → BATTLE_ANIM_RUN_ON
// (the next command follows in this frame), BATTLE_ANIM_WAIT (this command runs again next
// frame) or BATTLE_ANIM_CUT (its words run past the script's entry: the end command).
enum : int32_t { BATTLE_ANIM_RUN_ON = 0, BATTLE_ANIM_WAIT = 1, BATTLE_ANIM_CUT = 2 };
int32_t fightstg_8008B69C(battle_anim_state* a); // 1: the other side's reaction
int32_t fightstg_8008B7F4(battle_anim_state* a); // 2: a model command
int32_t fightstg_8008BC80(battle_anim_state* a); // 3: an image set's load, or a sprite set
int32_t fightstg_8008C2CC(battle_anim_state* a); // 4: an arena's load or change
int32_t fightstg_8008C004(battle_anim_state* a); // 5: the camera
int32_t fightstg_8008BEA8(battle_anim_state* a); // 6: an effect model's load, or the model
int32_t fightstg_8008C514(battle_anim_state* a); // 7: the flash
int32_t fightstg_8008C454(battle_anim_state* a); // 10: a sound
int32_t fightstg_8008C220(battle_anim_state* a); // 11: a wait

void fightstg_8008C590(task_object* task, void* work);
void fightstg_8008C93C(task_object* task, void* work);
