// The status screen's skill page: the party page member's set skills and base species with a
// detail panel (name, level, stats, techniques), a menu on a set skill to make it the active
// skill (or clear it) or look through its techniques, and the base species' sixth technique.
// And the rules of its choices.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

struct status_party_page;

enum : int32_t {
    STATUS_SKILL_PLACES = 36,
    STATUS_SKILL_PLACE_NAMES = 0, // to 2
    STATUS_SKILL_PLACE_CURSOR = 3,
    STATUS_SKILL_PLACE_BASE = 4,
    STATUS_SKILL_PLACE_MENU_TITLE = 5,
    STATUS_SKILL_PLACE_MENU = 6, // and 7
    STATUS_SKILL_PLACE_MENU_CURSOR = 8,
    STATUS_SKILL_PLACE_TECHNIQUE_CURSOR = 9,
    STATUS_SKILL_PLACE_DETAIL_NAME = 10,
    STATUS_SKILL_PLACE_LEVEL = 11,
    STATUS_SKILL_PLACE_LEVEL_LABEL = 12,
    STATUS_SKILL_PLACE_STATS = 13, // to 25: stats 6 to 18
    STATUS_SKILL_PLACE_TECHNIQUES = 26, // to 31
    STATUS_SKILL_PLACE_TITLE = 32,
    STATUS_SKILL_PLACE_TEXT = 33,
    STATUS_SKILL_PLACE_LABEL = 34,
    STATUS_SKILL_PLACE_NUMBER = 35,
    STATUS_SKILL_TECHNIQUES = 6,
    STATUS_SKILL_SLIDE = -34,
    STATUS_SKILL_BROWSING = 4,
    STATUS_SKILL_MENU = 13,
    STATUS_SKILL_MESSAGE = 29,
    STATUS_SKILL_TECHNIQUE_VIEW = 44,
    STATUS_SKILL_BASE_VIEW = 64,
    STATUS_SKILL_ENTRY_ACTIVE = 60,
    STATUS_SKILL_ENTRY_CLEARED = 61,
    STATUS_SKILL_ENTRY_NO_TECHNIQUE = 62,
    STATUS_SKILL_ANIM_TITLE = 0,
    STATUS_SKILL_ANIM_LIST = 1,
    STATUS_SKILL_ANIM_MENU = 2,
    STATUS_SKILL_ANIM_DETAIL = 3,
    STATUS_SKILL_ANIM_TECHNIQUES = 4,
    STATUS_SKILL_ANIMS = 5,
};

struct status_skill_page {
    task_object task;
    status_party_page* party;
    int32_t layer_key;
    int32_t ot_slot;
    int32_t row;
    int32_t choice;
    int32_t technique_row;
    int32_t technique_count;
    int32_t on_list; // 0: the cursor is on the base species entry
    int32_t party_slot;
    int16_t skills[3];
    int16_t spare;
    int32_t count; // set skills with an id above 3
    slide_record slide;
    int32_t message;
    window_anim anims[STATUS_SKILL_ANIMS];
};
static_assert(offsetof(status_skill_page, party_slot) == sizeof(task_object) + 36);
static_assert(offsetof(status_skill_page, slide) == sizeof(task_object) + 52);

// Choice 0 of the menu on a set skill: the active skill becomes that skill, or 0 when it already
// was; the entry of the message that follows (60 a skill is active, 61 none).
int32_t status_skill_make_active(int32_t creature, int32_t skill);
// The technique slots of a learned skill (0: empty), or false when it has none.
bool status_skill_techniques(int32_t creature, int32_t skill, int16_t* slots);
// The slot holding a technique after (direction 1) or before (-1) the row, or the row itself.
int32_t status_skill_technique_step(const int16_t* slots, int32_t row, int32_t direction);
// The palette row of a technique slot's name: 3 fixed, 4 switched on, else 0.
int32_t status_skill_technique_palette(int32_t value);
// A technique's number: the first u16 of its record, or 0.
int32_t status_technique_number(int32_t technique);

task_object* status_skill_page_new(status_party_page* party, int32_t party_slot);
void status_skill_page_task(task_object* task, void* work);
void status_skill_page_step(status_skill_page* page);
void status_skill_list_fill(status_skill_page* page);
void status_skill_list_mark(status_skill_page* page);
void status_skill_detail_fill(status_skill_page* page, int32_t show);
void status_skill_technique_fill(status_skill_page* page, int32_t show);
void status_skill_detail_show(status_skill_page* page);
