// The status screen's party page: the member chooser on the party rows, the chosen member's
// details (experience, set skills with the active one marked, equipment, stats) with its two
// actions, the equipment and skill pages it opens, and the stat preview that the equipment page
// shows while the player browses items. And the preview's rules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/task.h"
#include "src/ststatus/ststatus_80085000.h"

enum : int32_t {
    STATUS_PARTY_PLACES = 68,
    STATUS_PARTY_PLACE_PROMPT = 0,
    STATUS_PARTY_PLACE_ROWS = 1, // to 33
    STATUS_PARTY_PLACE_TEXT = 34, // and 35
    STATUS_PARTY_PLACE_ACTIONS = 36, // and 37
    STATUS_PARTY_PLACE_CURSOR = 38,
    STATUS_PARTY_PLACE_EXPERIENCE = 39,
    STATUS_PARTY_PLACE_EXPERIENCE_LABEL = 40,
    STATUS_PARTY_PLACE_SKILLS_LABEL = 41,
    STATUS_PARTY_PLACE_SKILLS = 42, // to 44
    STATUS_PARTY_PLACE_EQUIPMENT_LABEL = 45,
    STATUS_PARTY_PLACE_EQUIPMENT = 46, // to 51
    STATUS_PARTY_PLACE_STATS = 52,     // to 64: stats 6 to 18
    STATUS_PARTY_PLACE_STAT1 = 65,
    STATUS_PARTY_PLACE_STAT1_LABEL = 66,
    STATUS_PARTY_PLACE_SUB_PAGE = 67,
    STATUS_PARTY_ANIM_TEXT = 3,
    STATUS_PARTY_ANIM_CHOOSER = 4,
    STATUS_PARTY_ANIM_DETAILS = 5, // to 10
    STATUS_PARTY_DETAIL_ANIMS = 6,
    STATUS_PARTY_ANIMS = 11,
    STATUS_PARTY_CHOOSING = 11,
    STATUS_PARTY_DETAILS = 15,
    STATUS_PARTY_SUB_PAGE = 20,
    STATUS_PARTY_CLOSING = 50,
    STATUS_PARTY_LEAVING = 57,
    STATUS_PARTY_DETAILS_WAITING = 5, // the details view's step that takes the pad
    STATUS_SHOWN_STATS = 13,          // stats 6 to 18
    STATUS_SHOWN_STAT_FIRST = 6,
    STATUS_STAT_SHOWN_MOST = 999,
};

// The palette rows of a stat number.
enum : int32_t {
    STATUS_PALETTE_PLAIN = 0,
    STATUS_PALETTE_RAISED = 1,
    STATUS_PALETTE_LOWERED = 5,
    STATUS_PALETTE_REDUCED = 6, // stats 6, 7 and 10 while the totals' flag word is set
    STATUS_PALETTE_UNWEARABLE = 7,
};

struct status_party_page;
using status_equipment_preview_fn = void (*)(status_party_page* page, int32_t slot, int32_t item);

struct status_party_page {
    task_object task;
    int32_t argument;
    int32_t layer_key;
    int32_t ot_slot;
    status_rows rows;
    int32_t choice;   // of the details view: 0 skills, 1 equipment
    int32_t highlight;
    int32_t selected; // party slot
    window_anim anims[STATUS_PARTY_ANIMS];
    int32_t panel_constant;
    status_equipment_preview_fn status_equipment_preview;
    int32_t rows_to_close; // while closing: the rows still open
};
static_assert(offsetof(status_party_page, rows) == sizeof(task_object) + 12);
static_assert(offsetof(status_party_page, anims) == sizeof(task_object) + 44);
static_assert(offsetof(status_party_page, panel_constant) == sizeof(task_object) + 44 + 16 * STATUS_PARTY_ANIMS);

// The creature's active skill: 0 or one of its set skills' ids.
int32_t status_active_skill(int32_t creature);
void status_set_active_skill(int32_t creature, int32_t skill);
int32_t status_creature_experience(int32_t creature);

// The palette row of stat n's number: shown against the current totals (equal: plain, or the
// reduced row for stats 6, 7 and 10 under their flag words).
int32_t status_stat_palette(int32_t stat, int32_t value, const int16_t* current);
// The totals the creature would have with the item in the equipment slot (what the slot held
// taken off, both halves of a two-handed item; an accessory taking off a worn one of its
// sub-kind); its equipment is left as it was. Item 0 or -1 only takes off.
void status_preview_totals(int32_t creature, int32_t slot, int32_t item, int16_t* out);
// Shows a stat number at most 999.
int32_t status_stat_shown(int32_t value);
// Shows stats 6 to 18 of the values in the task's places first to first + 12, at most 999, each
// in its palette row against the current totals.
void status_stats_show(task_object* task, int32_t first, const int16_t* values, const int16_t* current);

task_object* status_party_page_new(int32_t argument);
void status_party_page_task(task_object* task, void* work);
void status_party_page_step(status_party_page* page);
void status_party_page_draw(status_party_page* page);
// The selected member's creature index, or -1.
int32_t status_party_selected_creature(const status_party_page* page);
// Slot -1 shows the stats panel's totals as they are; else the preview of the item in the slot.
void status_equipment_preview(status_party_page* page, int32_t slot, int32_t item);
void status_party_stats_fill(status_party_page* page);
void status_party_skills_fill(status_party_page* page);
void status_party_equipment_fill(status_party_page* page);
void status_party_member_fill(status_party_page* page);
// The name of an item (its entry of the item-name file) or of a skill (its species' name entry).
const uint8_t* status_item_names();
const uint8_t* status_species_names();
int32_t status_species_name_entry(int32_t species);
// The label of an empty equipment slot.
int32_t status_empty_slot_entry(int32_t slot);
