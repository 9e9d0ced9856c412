// The status screen's equipment page: the six equipment slots of the party page's member, the
// owned items that fit the chosen slot (the wearable ones first) with a description and the
// stat preview on the party page, and wearing or taking off. And its list rules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/ststatus/ststatus_80083654.h"

struct status_party_page;

enum : int32_t {
    STATUS_EQUIP_PLACES = 39,
    STATUS_EQUIP_PLACE_TITLE = 0,
    STATUS_EQUIP_PLACE_SLOTS = 1, // to 6
    STATUS_EQUIP_PLACE_SLOT_CURSOR = 7,
    STATUS_EQUIP_PLACE_HEADER = 8,
    STATUS_EQUIP_PLACE_LIST_CURSOR = 9,
    STATUS_EQUIP_PLACE_LIST = 10, // to 33: name, entry 64, count per row
    STATUS_EQUIP_PLACE_TEXT = 34, // and 35
    STATUS_EQUIP_PLACE_LABELS = 36, // and 37
    STATUS_EQUIP_PLACE_SCROLLBAR = 38,
    STATUS_EQUIP_ROWS = 8,
    STATUS_EQUIP_TAKE_OFF = -1, // the list's first entry
    STATUS_EQUIP_CHOOSING_SLOT = 3,
    STATUS_EQUIP_BROWSING = 15,
    STATUS_EQUIP_LEAVING_LIST = 20,
    STATUS_EQUIP_CLOSING = 50,
    STATUS_EQUIP_ANIM_SLOTS = 0,
    STATUS_EQUIP_ANIM_LIST = 1,
    STATUS_EQUIP_ANIM_TEXT = 2,
    STATUS_EQUIP_ANIM_HEADER = 3,
    STATUS_EQUIP_ANIMS = 4,
};

// The list kind of each equipment slot.
extern const int32_t status_equip_list_kinds[STATUS_EQUIP_SLOTS];
// The status file's entry of each item category's label, by category - 1.
extern const int32_t status_equip_category_labels[8];

struct status_equipment_page {
    task_object task;
    status_party_page* party;
    int32_t layer_key;
    int32_t ot_slot;
    int32_t creature;
    int32_t slot;     // 0 to 5
    int32_t row;      // 0 to 7
    int32_t count;    // list entries
    int32_t top;      // the first shown entry
    int16_t candidates[STATUS_ITEM_LIST_MOST + 1];
    window_anim anims[STATUS_EQUIP_ANIMS];
    int32_t showing;
    int32_t previewed; // the entry last previewed, -1 none
};
static_assert(offsetof(status_equipment_page, creature) == sizeof(task_object) + 16);

// Whether the creature may wear the item (-1: the take-off entry) in the equipment slot.
bool status_equip_wearable(int32_t creature, int32_t slot, int32_t item);
// The list for the slot from the owned items: the take-off entry, then the items the creature
// may wear, then the others, each in their given order; the number of entries.
int32_t status_equip_candidates(int32_t creature, int32_t slot, const uint16_t* owned, int32_t owned_count,
                                int16_t* out);
// L1 (direction -1) or R1 (1): the list top moves by a page when the list is longer than one;
// whether it moved.
bool status_equip_page_turn(int32_t* top, int32_t count, int32_t direction);
// Up (-1) or down (1): the row moves, and at the edges of a long list the top; whether either did.
bool status_equip_list_move(int32_t* row, int32_t* top, int32_t count, int32_t direction);

task_object* status_equipment_page_new(status_party_page* party);
void status_equipment_page_task(task_object* task, void* work);
void status_equipment_page_step(status_equipment_page* page);
void status_equipment_slots_fill(status_equipment_page* page);
void status_equipment_slot_fill(status_equipment_page* page);
void status_equipment_list_show(status_equipment_page* page);
