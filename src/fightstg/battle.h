// The battle's shared records: the battle record with its six fighter slots, the stats that a
// formula builds of a fighter, and the one event queue with its staging record. The code that
// fills them is in the files named after their first function.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_SIDE_PARTY = 0,
    BATTLE_SIDE_ENEMY = 16, // the other side of s is 16 - s
    BATTLE_SIDE_FIGHTERS = 3,
    BATTLE_QUEUE_ENTRIES = 99,
    BATTLE_EVENT_CODES = 25, // 1 to 24; 0 marks a free entry
    BATTLE_TIME_KINDS = 13,
    BATTLE_TIME_MAX = 32767, // times stop here instead of wrapping
    // Battle kinds: 1 to 4 set at the start by the special encounters, 5 and 6 during a battle.
    BATTLE_KIND_FLOOR_A = 1, // kinds 1 and 2: the enemy's hit points stay at max_hp / 11 or more
    BATTLE_KIND_FLOOR_B = 2,
    BATTLE_KIND_UNHURT = 3, // the party cannot hurt the enemy
    BATTLE_KIND_LEARNS = 4, // kind_word keeps the party's technique
    BATTLE_KIND_SURE_HIT = 6, // the last phase: the party's hit tests succeed on r7 above 42
    BATTLE_VRAM_WIDTH = 1024, // video memory, which the battle's images and texture copies stay inside
    BATTLE_VRAM_HEIGHT = 512,
};

// Status bits of a fighter slot.
enum : uint8_t {
    BATTLE_STATUS_9 = 1u << 0,
    BATTLE_STATUS_10 = 1u << 1,
    BATTLE_STATUS_11 = 1u << 2,
    BATTLE_STATUS_12 = 1u << 3,
    BATTLE_STATUS_16 = 1u << 4,
    BATTLE_STATUS_17 = 1u << 5,
};

// One fighter of the running battle; species 0 leaves the slot empty.
struct fighter_slot {
    int16_t species; // of the current form
    int16_t slot_word1;
    int16_t turns; // enemy slots: the enemy's command turns
    int16_t max_hp;
    int16_t hp;
    int16_t max_mp;
    int16_t mp;
    int16_t attack_boost; // of the next attack, boost / 64
    int16_t bonus_stat1;
    int16_t bonus_stat2;
    int16_t bonus_stat5;
    int16_t bonus_stat3; // enemy slots only
    int16_t held_item;   // enemy slots: 0 or -1 for none
    uint8_t slot_flag;
    uint8_t doubled; // status strengths of its techniques doubled
    uint8_t status;  // BATTLE_STATUS_* bits
    uint8_t status10_strength;
    uint8_t status12_strength;
    uint8_t status11_strength;
};
static_assert(sizeof(fighter_slot) == 32);
static_assert(offsetof(fighter_slot, slot_flag) == 26);

// The state of the running battle, zeroed when a battle begins.
struct battle_record {
    int32_t current_fighter[2]; // of side 0, of side 16
    fighter_slot fighters[6];   // party 0 to 2, enemies 0 to 2
    int16_t field_element;      // 2 to 8 while a field technique holds, else 0
    int16_t field_power;
    int16_t escape_count;       // times the party chose to flee
    int16_t battle_kind;        // 0 an ordinary battle; 1 to 6 the special encounters and phases
    int16_t kind_word;
    uint8_t kind_flag;
    uint8_t code24_flag;        // set by the code-24 pusher, tested by the battle flow
};

// What the formulas read of a fighter: 18 stats (0 the level, 5 the speed, 13 to 17 the
// resistances) and the effects of its gear and accessories.
struct fighter_stats {
    int16_t stats[18];
    uint8_t status;
    uint8_t species_byte;
    uint8_t attack_boost;
    uint8_t item_value_a;    // accessory 325 or 326
    uint8_t item_effects[3]; // effect bytes of worn gear; a fourth one lands in accessory_group
    uint8_t accessory_group; // 2 to 8 for accessories 339 to 359
    uint8_t accessory_value;
    uint8_t gear_pair[5][2];
    uint8_t gear_flag_316;
    uint8_t gear_value_317;
    uint8_t gear_value_318;
    uint8_t gear_sum_a; // wraps at 256
    uint8_t gear_sum_b;
    uint8_t item_value_c; // accessory 335 or 336
    uint8_t gear_flag_319;
    uint8_t item_value_b; // accessory 327 or 328
};
static_assert(offsetof(fighter_stats, status) == 36);
static_assert(offsetof(fighter_stats, accessory_group) == offsetof(fighter_stats, item_effects) + 3);
static_assert(offsetof(fighter_stats, item_value_b) == 62);

// One queued event: its code (0 = free) and its time until it falls due.
struct battle_action {
    int16_t code;
    int16_t time;
    int32_t side; // 0, 16, or -1 for none
    int32_t fighter;
    int32_t param_a;
    int32_t param_b;
    void* object;
};

struct battle_queue_record {
    battle_action entries[BATTLE_QUEUE_ENTRIES];
    int8_t current_code;  // taken last by battle_queue_earliest
    int8_t current_index; // its entry
    int8_t selected_code;
    int8_t selected_index; // -1 when the last search found nothing
    int8_t end_argument;   // of the last code-1 event
    int8_t status_strength; // handed to time kinds 9 to 11
};

// What a caller fills before a pusher or battle_queue_add copies it into the queue.
struct battle_action_staging_record {
    int32_t code;
    int32_t time;
    int32_t side;
    int32_t fighter;
    int32_t param_a;
    int32_t param_b;
    void* object;
};

// The side and fighter whose events battle_queue_remove frees.
struct battle_fighter_pair {
    uint8_t side;
    int32_t fighter;
};

// The battle menu dispatcher: the registered class-14 task through which the battle asks for a
// menu and reads what was chosen.
struct battle_menu_dispatcher {
    task_object task;
    int32_t last_command; // 0 to 5: the command list opens on it
    int32_t switch_state;
    int32_t result;  // of the open menu: -1 open, -2 cancelled, else the answer
    int32_t outcome; // what was chosen
    int32_t value;   // its first value (a party slot for a switch)
    int32_t value2;  // its second value (a form for a switch)
    int32_t joint_technique;
};

// An animation-script task: what its creator sets before its first frame.
struct battle_anim_task {
    task_object task;
    int32_t enemy_flag;   // 0: the party's current fighter's script; else the enemy's
    int32_t script;       // in the species' script set
    int32_t outcomes[4];  // per hit: 1 hit, 2 hit that brings the target down, 3 miss; 0 none
    int32_t effect_index; // the arena of an arena command that asks for 56; -1 none
    int32_t sub_kind;     // the sprite key of a sprite command that asks for 9999
    int32_t sound_effect; // the battle sound effect that the sound command plays by default
};

enum : int32_t {
    BATTLE_TASK_CLASS_MAIN = 12,
    BATTLE_TASK_CLASS_MENU = 14,
    BATTLE_ANIM_PLACES = 16,
};

extern battle_record battle;
extern battle_queue_record battle_queue;
extern battle_action_staging_record battle_action_staging;
extern fighter_stats acting_stats;
extern fighter_stats target_stats;

// The current fighter index of a side.
int32_t battle_current(int32_t side);
// The slot of a side's fighter index (enemy slots follow the three party slots).
fighter_slot* battle_slot(int32_t side, int32_t index);
// The slot of a side's current fighter.
fighter_slot* battle_current_slot(int32_t side);

enum : int32_t {
    BATTLE_TECHNIQUES = 443, // ids 1 to 443
    BATTLE_TECHNIQUE_BYTES = 18,
    BATTLE_ELEMENTS = 9, // 2 to 8 elemental, 0 and 1 none
};

// A technique's record as the battle reads it out of records_techniques.
struct technique_view {
    uint16_t mp_cost;
    uint16_t power;
    uint8_t attack_kind; // 2 physical, 3 technique, else no damage roll
    uint8_t accuracy;
    uint8_t element; // 0 to 8
    uint8_t element_power;
    uint8_t bane; // a species class, 0 or 1 none
    uint8_t effect_type; // 0 and 1 a plain attack
    uint8_t effect_chance;
    uint8_t effect_strength;
    uint8_t motion_kind; // 11 and 12: the attacker's gear does not apply; also the animation script
    uint8_t hit_count;
    uint8_t anim_arena; // the arena its animation shows
    uint8_t sprite_key; // of its animation's sprites
    uint8_t sound;      // its animation's sound effect
};

// Effect types 0 and 1: a plain attack, whose status effects come from the actor's gear.
inline bool technique_plain(const technique_view& tech) { return tech.effect_type <= 1; }
// The effect types battle kind 6 does not learn: the plain attacks and types 9, 10 and 12.
inline bool technique_type_left_out(uint8_t type) { return type <= 1 || type == 9 || type == 10 || type == 12; }
// Motion kinds 11 and 12 leave the attacker's gear out.
inline bool gear_applies(const technique_view& tech) { return tech.motion_kind != 11 && tech.motion_kind != 12; }

// Technique t's record (entry t - 1); an id outside 1 to 443 reads as zeros with a log line.
technique_view battle_technique(int32_t technique);
// The record of technique 1 to 443 in records_techniques, unchecked.
uint8_t* battle_technique_record(int32_t technique);
