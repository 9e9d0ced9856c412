// The status screens' stage: the scene, the main task that opens the chosen page and the field
// menu in turn over the scrolling background, the page table and the overlay's files; the
// region of the opened-from map; and the item rules of the overlay's routine table.
#include "src/ststatus/ststatus_80083654.h"

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/field_screens.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/records.h"
#include "src/screens/screen_scene.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80087000.h"
#include "src/ststatus/ststatus_8008D000.h"
#include "src/ststatus/ststatus_80090000.h"
#include "src/ststatus/ststatus_80093000.h"
#include "src/ststatus/ststatus_80099E5C.h"
#include "src/ststatus/ststatus_80095000.h"

// Runs the status screens as one task that waits for its files, then alternates between a page and
// the field menu while drawing a moving background. An emptied child place is the signal that the
// page or the menu has ended, and records_field_menu_choice then selects the next page from
// status_page_table. The map the player came from decides which region's picture and data files
// are requested and uploaded. The remaining routines list and test items, and change equipment
// while keeping the bag and worn counts in step.
GAME_DATA(ststatus) ststatus_screen_funcs_record ststatus_screen_funcs = {
    ststatus_load_files, ststatus_files_pending, window_anim_start,    window_anim_step,     ststatus_slide_start,
    slide_step,          status_map_area_of,     status_items_of_kind, status_item_usable, status_equip_item,
};

// Indexed by row, then choice. Choice 5 is the options in row 0 but the cards in row 1, where the
// options move to 6; the null that fills row 0 makes status_task fall back to the items page.
GAME_DATA(ststatus) status_page_new_fn status_page_table[STATUS_ROWS][STATUS_CHOICES] = {
    {status_items_page_new, status_order_page_new, status_map_page_new, status_techniques_page_new,
     status_party_page_new, status_option_page_new, nullptr},
    {status_items_page_new, status_order_page_new, status_map_page_new, status_techniques_page_new,
     status_party_page_new, status_cards_page_new, status_option_page_new},
};

namespace {

enum : int32_t {
    SCENE_PLACES = 8,
    STATE_PAGE = 1,
    STATE_MENU = 2,
    REGION_PICTURE_X = 640, // entry 0, its palette at (320, 256)
    REGION_PICTURE_Y = 0,
    REGION_PALETTE_X = 320,
    REGION_PALETTE_Y = 256,
    REGION_ENTRY1_X = 896,
    REGION_ENTRY2_X = 768,
    REGION_ENTRIES_Y = 256,
};

const screen_layer_spec status_layers[] = {{3, STATUS_LAYER_KEY}};
const screen_display_spec status_display = {0x14000, status_layers, 1, 0, 0, 0};

// The text files, each + records_language, in the order they are requested.
const int32_t text_files[STATUS_TEXT_FILES] = {176, 106, 99, 78, 71, 162, 155};

GAME_BSS(ststatus) sprite_object status_background_sprite;

// Uploads an entry's TIM at (x, y) through the current TIM object.
void upload_at(int32_t entry, int32_t x, int32_t y) {
    const uint8_t* tim_bytes = cdload_module.cdload_get_entry(entry);
    // An entry that cannot be had is skipped silently, so callers must wait for the file first.
    if (!tim_bytes) return;
    tim_set_image_pos(x, y);
    tim_upload(tim_bytes);
}

void draw_background(status_task_record* s) {
    const uint8_t* bank = cdload_module.cdload_get_entry(STATUS_BACKGROUND_FILE << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(s->layer_key);
    if (bank && layer) {
        // Sprite calls work on a shared current sprite, so the caller's one is put back after the
        // draw.
        sprite_object* previous = sprite_current;
        sprite_init(&status_background_sprite);
        sprite_set_texture(STATUS_SHEET_X, STATUS_SHEET_Y);
        sprite_bind_layer_object(layer, 7);
        sprite_draw(bank, STATUS_BACKGROUND_FRAME, s->frame_counter, s->frame_counter);
        sprite_make_current(previous);
    }
    // The half step flips between 0 and 1, so the counter advances on every second call and a full
    // cycle takes twice STATUS_BACKGROUND_PERIOD calls. It runs on even when nothing could be
    // drawn.
    s->half_step ^= 1;
    if (s->half_step == 0 && ++s->frame_counter >= STATUS_BACKGROUND_PERIOD) s->frame_counter = 0;
}

bool region_files_loaded(const status_task_record* s) {
    return !cdload_module.cdload_pending(s->picture_file) && !cdload_module.cdload_pending(s->data_file);
}

} // namespace

void ststatus_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(status_display);
    // The task gets the same layer key as status_layers, because draw_background looks its layer
    // up by that key.
    task_places(task)[0] = status_task_new(STATUS_LAYER_KEY);
    task->next_state(task);
}

task_object* ststatus_entry() { return screen_scene_new(ststatus_scene, SCENE_PLACES); }

// Both bounds are inclusive and tested in ascending order, so the second test needs no lower
// limit.
int32_t status_region_of_map(int32_t map) {
    if (map <= STATUS_REGION0_LAST_MAP) return 0;
    if (map <= STATUS_REGION1_LAST_MAP) return 1;
    return STATUS_NO_REGION;
}

int32_t status_region_picture_file(int32_t region) {
    // Anything but region 0 takes region 1's files, STATUS_NO_REGION included.
    return region == 0 ? STATUS_REGION0_PICTURES : STATUS_REGION1_PICTURES;
}

int32_t status_region_data_file(int32_t region) { return region == 0 ? STATUS_REGION0_DATA : STATUS_REGION1_DATA; }

void status_task(task_object* task, void*) {
    auto* s = (status_task_record*)task;
    task_object** places = task_places(task);
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            ststatus_screen_funcs.ststatus_load_files();
            task->next_substate(task);
            return;
        }
        // Two sets are awaited: the text files requested in sub-state 0 and the region pair
        // requested by status_task_new.
        if (ststatus_screen_funcs.ststatus_files_pending() || !region_files_loaded(s)) return;
        status_region_upload(s->region);
        task->set_state(task, STATE_PAGE);
        return;
    case STATE_PAGE:
        // Opening a page relies on set_state putting the sub-state back to 0, both after loading
        // and after the menu; otherwise the empty place would open the menu at once.
        if (task->substate == 0) {
            int32_t choice = records_field_menu_choice[0];
            int32_t row = records_field_menu_choice[1];
            status_page_new_fn page = nullptr;
            // The range test comes before the lookup, so an odd choice or row ends at the items
            // page instead of reading outside the table.
            if (choice >= 0 && choice < STATUS_CHOICES && row >= 0 && row < STATUS_ROWS) page = status_page_table[row][choice];
            if (!page) page = status_items_page_new;
            places[STATUS_PLACE_PAGE] = page(s->layer_key);
            task->next_substate(task);
        } else if (!places[STATUS_PLACE_PAGE]) {
            places[STATUS_PLACE_MENU] = fieldmenu_open(s->layer_key, records_field_menu_choice[0]);
            task->set_state(task, STATE_MENU);
        }
        draw_background(s);
        return;
    case STATE_MENU:
        // The choice is read again on the task's next run, so its value at that time decides the
        // page.
        if (!places[STATUS_PLACE_MENU]) task->set_state(task, STATE_PAGE);
        draw_background(s);
        return;
    default: return;
    }
}

task_object* status_task_new(int32_t layer_key) {
    auto* s = (status_task_record*)task_create(status_task, (int32_t)sizeof(status_task_record), STATUS_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->layer_key = layer_key;
    s->region = status_region_of_map(gamestate_data.return_map);
    s->picture_file = status_region_picture_file(s->region);
    s->data_file = status_region_data_file(s->region);
    // Requested at creation, before state 0 runs; region_files_loaded later polls these same two
    // stored file numbers.
    cdload_module.cdload_request(s->picture_file);
    cdload_module.cdload_request(s->data_file);
    return &s->task;
}

void status_region_upload(int32_t region) {
    int32_t file = status_region_picture_file(region);
    // The new TIM object lives on the stack, so the previous one must be current again before this
    // function returns.
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    // One palette place for the three pictures: the map's, uploaded last, is the one kept.
    tim_set_palette_pos(REGION_PALETTE_X, REGION_PALETTE_Y);
    // An entry key holds the file number in its upper 16 bits and the entry index in the lower:
    // file 5, entry 2 is 0x50002.
    upload_at(file << 16 | 1, REGION_ENTRY1_X, REGION_ENTRIES_Y);
    upload_at(file << 16 | 2, REGION_ENTRY2_X, REGION_ENTRIES_Y);
    upload_at(file << 16, REGION_PICTURE_X, REGION_PICTURE_Y);
    tim_make_current(previous);
    // The pictures of region -1 are region 1's: the map page takes them as uploaded.
    patch_fast_travel_set(region == STATUS_NO_REGION ? 1 : region);
}

void ststatus_load_files() {
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    // The sheet is uploaded at once and not requested here, so its file must already be loaded.
    upload_at(STATUS_SHEET_FILE << 16, STATUS_SHEET_X, STATUS_SHEET_Y);
    tim_make_current(previous);
    // Language 2 turns 176 into file 178. ststatus_files_pending rebuilds the same sums, so the
    // language must not change between the request and the wait.
    for (int32_t file : text_files) cdload_module.cdload_request(records_language + file);
}

int32_t ststatus_files_pending() {
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return 0;
}

task_object* ststatus_fade_new() { return fade_new(STATUS_LAYER_KEY); }

// Returns a reference, so callers can write the stat through it; neither index is checked.
int16_t& status_stat(int32_t creature, int32_t n) { return gamestate_data.creatures[creature].vexling.stats[n]; }

const uint8_t* status_item_data(int32_t id) {
    const records_item_record* item = records_funcs.records_item(id);
    return item ? item->equipment : nullptr;
}

int32_t status_items_of_kind(int32_t kind, uint16_t* out) {
    // Kinds 0 to 4 are the owned lists themselves; other kinds are filtered from lists 2 and 3 by
    // category.
    if (kind >= 0 && kind <= 4) return records_list_owned_within(kind, out, STATUS_ITEM_LIST_MOST);
    int32_t count = 0;
    uint16_t listed[STATUS_ITEM_LIST_MOST];
    for (int32_t list = 2; list <= 3; list++) {
        int32_t n = records_list_owned_within(list, listed, STATUS_ITEM_LIST_MOST);
        for (int32_t i = 0; i < n; i++) {
            const uint8_t* data = status_item_data(listed[i]);
            if (!data) continue;
            int32_t category = data[ITEM_DATA_CATEGORY];
            // Kind 6 keeps category 4 and kind 7 category 5; every other kind reaching here keeps
            // categories 1, 2, 3 and 7.
            bool wanted = kind == 6   ? category == 4
                          : kind == 7 ? category == 5
                                      : category == 1 || category == 2 || category == 3 || category == 7;
            if (wanted && count < STATUS_ITEM_LIST_MOST) out[count++] = listed[i];
        }
    }
    return count;
}

int32_t status_item_usable(int32_t creature_bit, int32_t slot_kind, int32_t id) {
    // The id -1 stands for no item and fits any slot.
    if (id == -1) return 1;
    const uint8_t* data = status_item_data(id);
    // The creature is given as a bit mask, not an index, and tested against the item's users.
    if (!data || (data[ITEM_DATA_USERS] & creature_bit) == 0) return 0;
    int32_t category = data[ITEM_DATA_CATEGORY];
    // Category 1 is refused only by slot kind 3 and category 2 only by slot kind 2; the others
    // have no slot limit here.
    if (category == 1) return slot_kind != 3;
    if (category == 2) return slot_kind != 2;
    return 1;
}

int32_t status_item_category(int32_t id) {
    const uint8_t* data = status_item_data(id);
    // The -1 for an item without data matches no category, so callers can compare the result
    // directly.
    return data ? data[ITEM_DATA_CATEGORY] : -1;
}

namespace {

// Clears the slot (both halves of a two-handed item), moving its item back into the bag when
// the counts move.
void take_off(int16_t* equipped, int32_t slot, bool move_counts) {
    int32_t id = equipped[slot];
    if (id <= 0) return;
    // An id beyond the count arrays moves no counts, but its slot is still cleared.
    if (move_counts && id < (int32_t)GAMESTATE_ITEMS) {
        gamestate_data.equipped[id]--;
        gamestate_data.bag[id]++;
    }
    equipped[slot] = 0;
    // A two-handed item fills slots 2 and 3 but is counted once. Clearing both together keeps a
    // later take_off of the other half from returning it to the bag twice.
    if (status_item_category(id) == ITEM_CATEGORY_TWO_HANDED) equipped[2] = equipped[3] = 0;
}

} // namespace

// The old item comes off first, then whatever conflicts with the new one, and only then is the new
// one put on. An id of 0 or less just empties the slot. Without move_counts only the given array
// changes, not the bag.
void status_equipment_change(int16_t* equipped, int32_t slot, int32_t id, bool move_counts) {
    take_off(equipped, slot, move_counts);
    if (id <= 0 || id >= (int32_t)GAMESTATE_ITEMS) return;
    int32_t category = status_item_category(id);
    if (category == ITEM_CATEGORY_TWO_HANDED) {
        // When the target is slot 2 or 3, it was emptied above, so at most the other hand is left
        // to clear.
        if (equipped[2] > 0) take_off(equipped, 2, move_counts);
        else if (equipped[3] > 0) take_off(equipped, 3, move_counts);
    } else if (category == ITEM_CATEGORY_ACCESSORY) {
        int32_t sub_kind = status_item_data(id)[ITEM_DATA_SUB_KIND];
        for (int32_t s = 4; s <= 5; s++) {
            const uint8_t* worn = equipped[s] > 0 ? status_item_data(equipped[s]) : nullptr;
            // Slots 4 and 5 may not hold two accessories of one sub-kind: putting one in slot 4
            // sends its match in slot 5 back to the bag.
            if (worn && worn[ITEM_DATA_SUB_KIND] == sub_kind) take_off(equipped, s, move_counts);
        }
    }
    if (move_counts) {
        gamestate_data.equipped[id]++;
        // Relies on the bag holding the item by now. Putting on again the only copy, already worn
        // in this slot, works because take_off first makes the bag 1 and the worn count 0, and
        // these lines reverse that.
        gamestate_data.bag[id]--;
    }
    equipped[slot] = (int16_t)id;
    if (category == ITEM_CATEGORY_TWO_HANDED) equipped[2] = equipped[3] = (int16_t)id;
}

void status_equip_item(int32_t creature, int32_t slot, int32_t id) {
    if (creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES || slot < 0 || slot >= STATUS_EQUIP_SLOTS) return;
    // The real equipment changes here, so the counts move with it.
    status_equipment_change(gamestate_data.creatures[creature].vexling.equipped, slot, id, true);
}
