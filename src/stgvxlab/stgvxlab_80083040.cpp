// The lab's stage: the scene, the lab's main task (files, the party's compaction, the lab menu
// and the chosen screen in turn over the scrolling background, the leaving fade), the
// overlay's tables and its table of screen routines.
#include "src/stgvxlab/stgvxlab_80083040.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/records.h"
#include "src/screens/screen_scene.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/stgvxlab/stgvxlab_80086000.h"
#include "src/stgvxlab/stgvxlab_80088000.h"
#include "src/stgvxlab/stgvxlab_8008B000.h"

// Runs the lab as a scene holding one main task, which loads the files, compacts the party and
// then drives the menu and the screen chosen in it. The controller works by watching task places:
// an emptied screen place returns control to the menu, and an emptied menu place leads to the wait
// for the fade. Screens act on the menu through function pointers in the lab's record, which
// answer 0 unless the menu is in its running state. The drawing helpers rely on the texture
// positions used by the file loading, so the two must agree.
GAME_DATA(stgvxlab) int32_t lab_base_species[LAB_CREATURES] = {383, 385, 384, 3, 145, 366, 373, 31};

GAME_DATA(stgvxlab) int32_t lab_stat_order[8] = {0, 2, 3, 4, 5, 0, 0, 0};

GAME_DATA(stgvxlab) stgvxlab_screen_funcs_record stgvxlab_screen_funcs = {
    lab_load_files, lab_files_pending, window_anim_start,   window_anim_step,
    slide_start,    slide_step,        lab_species_picture, lab_species_value,
};

// The species ids are the overlay's; the picture and value columns are filled from the disc.
GAME_DATA(stgvxlab) lab_species_row lab_species_table[LAB_SPECIES + 1] = {
    {383, 0, 0}, {385, 0, 0}, {384, 0, 0}, {3, 0, 0},   {145, 0, 0}, {366, 0, 0}, {373, 0, 0}, {31, 0, 0},
    {5, 0, 0},   {6, 0, 0},   {12, 0, 0},  {19, 0, 0},  {20, 0, 0},  {26, 0, 0},  {27, 0, 0},  {56, 0, 0},
    {59, 0, 0},  {66, 0, 0},  {144, 0, 0}, {148, 0, 0}, {150, 0, 0}, {151, 0, 0}, {196, 0, 0}, {211, 0, 0},
    {213, 0, 0}, {214, 0, 0}, {230, 0, 0}, {234, 0, 0}, {254, 0, 0}, {259, 0, 0}, {260, 0, 0}, {267, 0, 0},
    {359, 0, 0}, {367, 0, 0}, {368, 0, 0}, {369, 0, 0}, {372, 0, 0}, {374, 0, 0}, {375, 0, 0}, {376, 0, 0},
    {377, 0, 0}, {378, 0, 0}, {381, 0, 0}, {386, 0, 0}, {387, 0, 0}, {388, 0, 0}, {389, 0, 0}, {390, 0, 0},
    {391, 0, 0}, {392, 0, 0}, {393, 0, 0}, {394, 0, 0}, {0, 0, 0},
};

GAME_DATA(stgvxlab) lab_stat_label lab_stat_labels[LAB_STAT_LABELS] = {
    {21, 51, 38}, {22, 51, 48},  {23, 95, 48}, {14, 51, 57},  {23, 95, 57}, {18, 80, 38},
    {18, 93, 48}, {18, 128, 48}, {18, 93, 57}, {18, 128, 57}, {-1, 51, 23},
};

// Each row ends its cycle with -1, and the zeros after it are padding. They read as frame 0, so an
// index should come from lab_idle_next, which turns back before reaching them.
GAME_DATA(stgvxlab) int32_t lab_idle_frames[LAB_CREATURES][LAB_IDLE_FRAMES] = {
    {7, 8, 9, 10, 9, 8, -1},       {14, 15, 16, 15, -1, 0, 0},  {11, 12, 13, 12, -1, 0, 0},
    {3, 4, 5, 6, 5, 4, -1},        {25, 26, 27, 28, 27, 26, -1}, {0, 1, 2, 1, -1, 0, 0},
    {17, 18, 19, 20, 19, 18, -1}, {21, 22, 23, 24, 23, 22, -1},
};

// Indexed by the lab menu's choice, so the order here must match the order of the menu's choices.
GAME_DATA(stgvxlab) lab_screen_new_fn lab_screen_table[LAB_SCREENS] = {
    lab_party_screen_new, lab_skill_settings_new, lab_chart_new,
};

namespace {

enum : int32_t {
    SCENE_PLACES = 8,
    STATE_RUN = 1,
    FADE_DONE = 2,
    BACKGROUND_DEPTH = 7,
    IMAGE2_X = 320,
    IMAGE2_Y = 256,
    PALETTE2_X = 640,
    PALETTE2_Y = 0,
    IMAGE2_WORK = 0x10000,
    CONTROLLER_MENU = 0,
    CONTROLLER_WAIT_MENU = 1,
    CONTROLLER_WAIT_SCREEN = 2,
    CONTROLLER_LEAVING = 3,
};

// The key given to this layer is the one lab_frame_draw looks up; without a layer under that key
// it draws nothing.
const screen_layer_spec lab_layers[] = {{3, LAB_LAYER_KEY}};
const screen_display_spec lab_display = {0xF000, lab_layers, 1, 0, 0, 0};

// The text files, each + records_language, in the order they are requested.
const int32_t text_files[LAB_TEXT_FILES] = {LAB_TEXT_FILE, LAB_SPECIES_NAME_FILE, LAB_SPECIES_TEXT_FILE,
                                            LAB_TECHNIQUE_NAME_FILE, LAB_TECHNIQUE_TEXT_FILE};

GAME_BSS(stgvxlab) sprite_object lab_sprite;

lab_menu_record* menu_of(lab_task_record* lab) {
    return (lab_menu_record*)task_places(&lab->task)[LAB_PLACE_MENU];
}

// The menu counts as running only in state 1, so calls from the screens do not reach it while it
// is absent, being set up or ending.
bool menu_running(lab_task_record* lab) {
    lab_menu_record* menu = menu_of(lab);
    return menu && menu->task.state == 1;
}

// Draws first, then advances. The offset grows on every second call and serves as both x and y, so
// the picture moves diagonally; after 95 it returns to 0, a cycle of 96 * 2 = 192 calls.
void draw_background(lab_task_record* lab) {
    lab_frame_draw(0, LAB_BACKGROUND_FRAME, lab->background_offset, lab->background_offset, BACKGROUND_DEPTH);
    lab->frame_toggle ^= 1;
    if (lab->frame_toggle == 0 && ++lab->background_offset >= LAB_BACKGROUND_PERIOD) lab->background_offset = 0;
}

// The screen controller: the lab menu, the screen it asks for, and the end once the menu has
// left and the fade has ended.
void screen_controller(lab_task_record* lab) {
    task_object* task = &lab->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case CONTROLLER_MENU:
        if (!places[LAB_PLACE_MENU]) places[LAB_PLACE_MENU] = lab_menu_new(lab);
        task->set_substate(task, CONTROLLER_WAIT_MENU);
        return;
    case CONTROLLER_WAIT_MENU: {
        lab_menu_record* menu = menu_of(lab);
        // An empty place means that the menu has ended, which is the way out of the lab.
        if (!menu) {
            task->set_substate(task, CONTROLLER_LEAVING);
            return;
        }
        if (!menu->screen_requested) return;
        int32_t choice = menu->choice;
        // A choice outside the table falls back to the first screen instead of indexing past the
        // end.
        if (choice < 0 || choice >= LAB_SCREENS) choice = 0;
        places[LAB_PLACE_SCREEN] = lab_screen_table[choice](lab);
        task->set_substate(task, CONTROLLER_WAIT_SCREEN);
        return;
    }
    case CONTROLLER_WAIT_SCREEN:
        if (places[LAB_PLACE_SCREEN]) return;
        // The request has to be cleared, or the next frame would open the same screen again. If
        // the menu has ended meanwhile, the wait for the menu finds its place empty and goes on to
        // leaving.
        if (lab_menu_record* menu = menu_of(lab)) menu->screen_requested = 0;
        task->set_substate(task, CONTROLLER_WAIT_MENU);
        return;
    case CONTROLLER_LEAVING: {
        task_object* fade = places[LAB_PLACE_FADE];
        // The fade comes from lab_leave, which must have been called by now: with no fade in its
        // place, this substate keeps waiting.
        if (fade && fade->state == FADE_DONE) task->set_state(task, TASK_STATE_END);
        return;
    }
    default: return;
    }
}

void upload_strips(int32_t entry, const char* undone) {
    const uint8_t* strips = screen_entry("stgvxlab", entry, undone);
    if (strips) tim_upload_file(strips);
}

} // namespace

task_object* stgvxlab_entry() { return screen_scene_new(stgvxlab_scene, SCENE_PLACES); }

void stgvxlab_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(lab_display);
    task_places(task)[0] = lab_task_new();
    task->next_state(task);
}

task_object* lab_task_new() {
    auto* lab = (lab_task_record*)task_create(::lab_task, (int32_t)sizeof(lab_task_record),
                                              LAB_PLACES * (int32_t)TASK_PLACE_SIZE);
    lab->layer_key = LAB_LAYER_KEY;
    lab->lab_menu_call_reopen = ::lab_menu_call_reopen;
    lab->lab_menu_call_close = ::lab_menu_call_close;
    lab->lab_menu_idle = ::lab_menu_idle;
    lab->lab_party_compact = ::lab_party_compact;
    lab->lab_leave = ::lab_leave;
    return &lab->task;
}

// State 0 requests the files on its first frame and polls on the following ones; the party is
// compacted before the first run of the controller. The end state hands the return map to the game
// state.
void lab_task(task_object* task, void*) {
    auto* lab = (lab_task_record*)task;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            stgvxlab_screen_funcs.lab_load_files();
            task->next_substate(task);
            return;
        }
        if (stgvxlab_screen_funcs.lab_files_pending()) return;
        task->next_state(task);
        lab->party_places = LAB_PARTY_PLACES;
        lab->lab_party_compact(lab);
        return;
    case STATE_RUN:
        screen_controller(lab);
        // The controller may just have ended the task, in which case the background is not drawn
        // on this frame.
        if (task->state == STATE_RUN) draw_background(lab);
        return;
    case TASK_STATE_END: gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0); return;
    default: return;
    }
}

// Uploads the two sets of picture strips and requests the text files, whose arrival
// lab_files_pending then polls. An entry id holds the file in its high half and the entry in its
// low half, so entry 2 of file 0x2C6 is 0x2C60002.
void lab_load_files() {
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(LAB_SHEET_X, LAB_SHEET_Y);
    upload_strips(LAB_IMAGE_FILE << 16, "no frames");
    tim_set_image_pos(IMAGE2_X, IMAGE2_Y);
    tim_set_palette_pos(PALETTE2_X, PALETTE2_Y);
    tim_set_work_size(IMAGE2_WORK);
    upload_strips(LAB_IMAGE_FILE << 16 | 2, "no species pictures");
    // The previous object must be current again before the function returns, since tim lives on
    // this stack frame.
    tim_make_current(previous);
    for (int32_t file : text_files) cdload_module.cdload_request(records_language + file);
}

// Only a status of 1 counts as pending. Another status lets the lab go on, so users of the texts
// must still allow for null.
int32_t lab_files_pending() {
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file) == 1) return 1;
    return 0;
}

// An unknown species gives 0, which a caller cannot tell from a row whose picture is 0.
int32_t lab_species_picture(int32_t species) {
    for (const lab_species_row* row = lab_species_table; row->species != 0; row++)
        if (row->species == species) return row->picture;
    return 0;
}

int32_t lab_species_value(int32_t species) {
    for (const lab_species_row* row = lab_species_table; row->species != 0; row++)
        if (row->species == species) return row->value;
    return 0;
}

task_object* lab_fade_new() {
    task_object* fade = fade_new(LAB_LAYER_KEY);
    ((fade_task_record*)fade)->ot_entry = LAB_FADE_DEPTH;
    return fade;
}

// Compacts in place. The write index never passes the read index, so no unread member is
// overwritten: {-1, 4, 7} becomes {4, 7, -1} with a count of 2.
void lab_party_compact(lab_task_record* lab) {
    int32_t count = 0;
    for (int32_t k = 0; k < LAB_PARTY_PLACES; k++)
        if (gamestate_data.party[k] != -1) gamestate_data.party[count++] = gamestate_data.party[k];
    lab->party_count = count;
    for (int32_t k = count; k < LAB_PARTY_PLACES; k++) gamestate_data.party[k] = -1;
}

int32_t lab_menu_call_reopen(lab_task_record* lab) {
    if (!menu_running(lab)) return 0;
    lab_menu_record* menu = menu_of(lab);
    menu->lab_menu_reopen(menu);
    return 1;
}

int32_t lab_menu_call_close(lab_task_record* lab) {
    if (!menu_running(lab)) return 0;
    lab_menu_record* menu = menu_of(lab);
    menu->lab_menu_close(menu);
    return 1;
}

int32_t lab_menu_idle(lab_task_record* lab) { return menu_running(lab) ? 1 : 0; }

// Starts the leaving fade and puts it in the place that the controller's last substate watches;
// the lab itself ends only when that fade is done.
void lab_leave(lab_task_record* lab) {
    task_object* fade = lab_fade_new();
    task_places(&lab->task)[LAB_PLACE_FADE] = fade;
    ((fade_task_record*)fade)->fade_start(fade, 0, LAB_FADE_FRAMES);
}

int32_t lab_idle_frame(int32_t creature, int32_t k) {
    if (creature < 0 || creature >= LAB_CREATURES || k < 0 || k >= LAB_IDLE_FRAMES) return -1;
    return lab_idle_frames[creature][k];
}

// Wraps when the next frame is -1 or lies past the row. For creature 0, index 5 leads to index 6,
// which holds -1, so the result is 0; for creature 1 the wrap already comes after index 3.
int32_t lab_idle_next(int32_t creature, int32_t k) {
    int32_t next = k + 1;
    return lab_idle_frame(creature, next) < 0 ? 0 : next;
}

void lab_frame_draw(int32_t entry, int32_t frame, int32_t x, int32_t y, int32_t depth) {
    const uint8_t* bank = cdload_module.cdload_get_entry(LAB_SHEET_FILE << 16 | entry);
    gfx_layer* layer = gfx_module.gfx_find_layer(LAB_LAYER_KEY);
    if (!bank || !layer) return;
    // The current sprite is shared by the drawing code, so it is saved here and put back after the
    // draw. The early return above comes before this change and has nothing to restore.
    sprite_object* previous = sprite_current;
    sprite_init(&lab_sprite);
    // These positions must match the ones lab_load_files uploads to: the sheet position for entry
    // 0, the second image position for the species pictures.
    if (entry == 0) sprite_set_texture(LAB_SHEET_X, LAB_SHEET_Y);
    else sprite_set_texture(IMAGE2_X, IMAGE2_Y);
    sprite_bind_layer_object(layer, depth);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

void lab_panel_draw(const window_anim& panel, const screen_box& box, int32_t depth, int32_t palette_row) {
    window_frame_draw_opening(&lab_sprite, LAB_LAYER_KEY, depth, box, panel.value, box.x + box.w / 2, palette_row);
}

void lab_idle_draw(int32_t creature, int32_t k, int32_t x, int32_t y, int32_t depth) {
    const int32_t frame = lab_idle_frame(creature, k);
    if (frame >= 0) lab_frame_draw(0, frame, x, y, depth);
}

void lab_next_substate(task_object* task) { lab_go(task, task->substate + 1); }

void lab_go(task_object* task, int32_t substate) {
    // The step is read before set_substate and written back after it, so that a choice held there
    // survives the change.
    int32_t step = task->step;
    task->set_substate(task, substate);
    task->set_step(task, step);
}

// The file number depends on records_language, so the language has to be the same as when
// lab_load_files made its requests for these calls to name the files already requested.
const uint8_t* lab_texts() { return cdload_module.cdload_load_file(records_language + LAB_TEXT_FILE); }
const uint8_t* lab_species_names() { return cdload_module.cdload_load_file(records_language + LAB_SPECIES_NAME_FILE); }
const uint8_t* lab_species_texts() { return cdload_module.cdload_load_file(records_language + LAB_SPECIES_TEXT_FILE); }
const uint8_t* lab_technique_names() {
    return cdload_module.cdload_load_file(records_language + LAB_TECHNIQUE_NAME_FILE);
}
const uint8_t* lab_technique_texts() {
    return cdload_module.cdload_load_file(records_language + LAB_TECHNIQUE_TEXT_FILE);
}
