// The training stage: entry, scene, the training task's step machine, the status panel and
// the drawing.
#include "src/stgtrain/stgtrain_80083AC0.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/keyboard.h"
#include "src/screens/screen_scene.h"
#include "src/stgtrain/stgtrain_80084000.h"
#include "src/stgtrain/stgtrain_80085000.h"
#include "src/stgtrain/stgtrain_80086000.h"
#include "src/stgtrain/stgtrain_80089000.h"

// The initialiser is positional, so a routine must keep the place its member has in the record.
// The step machine and the task call the window animations, the animation loader and training_load
// through this table, not directly.
GAME_DATA(stgtrain) stgtrain_screen_funcs_record stgtrain_screen_funcs = {
    training_load,           window_anim_start,      window_anim_step,       slide_start,
    slide_step,              training_anim_load,     training_anim_loaded,   training_anim_load_state,
    training_anim_parse,     training_anim_upload,   training_anim_file_of,  training_anim_origin_of,
    training_anim_behind_of, training_anim_cell_set, training_anim_parameter, training_anim_unread,
    training_anim_animation, training_menu_row,      training_menu_entry,
};

namespace {

enum : int32_t {
    SCENE_PLACES = 8,
    PICTURE_X = 576,
    PICTURE_Y = 256,
    BACKGROUND_SLOT = 7,
    // The scroll offset runs from 0 to 95 and then starts again at 0.
    SCROLL_PERIOD = 96,
    MARKER_FRAME = 13,
    MARKER_X = 164,
    // Distance between neighbouring party icons: members 0, 1 and 2 stand at x 164, 212 and 260.
    MARKER_STEP = 48,
    MARKER_Y = 101,
    MARKER_ROWS = 4,
    MARKER_TIME = 10,
    ICON_X = MARKER_X, // the icons stand where the marker marks them
    ICON_Y = MARKER_Y,
    ICON_ANIM = 5, // the window animation of the icons' strip
    ANIM_FRAMES = 10,
    ANIM_SHORT = 8, // record 5's
    FADE_STEPS = 30,
    ENTRY_SEPARATOR = 3,
    ENTRY_POINTS = 4,
    ENTRY_TITLE = 5,
    ENTRY_CHOOSE = 6,
    ENTRY_LABELS = 67,
    // These four values are palette rows passed to message_set_palette_row. RISE and FALL come
    // from comparing with a snapshot; MARKED is used only when there is none.
    COLOUR_PLAIN = 0,
    COLOUR_RISE = 1,
    COLOUR_FALL = 5,
    COLOUR_MARKED = 6,
    // The numbers don't follow the order of use: the task goes from state 0 to STATE_WAIT_BANK and
    // only then to STATE_RUN, so it moves with set_state and not next_state.
    STATE_RUN = 1,
    STATE_WAIT_BANK = 2,
};

// The training step's sub-states.
enum : int32_t {
    // Sub-states 0 to 4 are the staged opening and have no names. next_substate leads from 4 into
    // this one, so the numbers inside a run of steps must stay consecutive.
    CHOOSE_MEMBER = 5,
    MENU_OPEN = 10,
    MENU_WAIT = 11,
    MEMBER_CHOSEN = 20,
    // Entered when the menu is backed out of and after a finished course. Its steps run from 25 to
    // 28 and then join the opening at sub-state 4.
    REOPEN = 25,
    COURSE_OPEN = 30,
    COURSE_WAIT = 31,
    RUN_OPEN = 35,
    RUN_WAIT = 36,
    COURSE_CLOSE_WAIT = 37,
    LEAVING = 50,
};

// The boxes of the window animations' frames, round the windows each opens: the header, the
// stats, the points, the title, the message, the party icons' strip and the view (the picture
// layer's rectangle).
const screen_box anim_boxes[TRAINING_ANIMS] = {
    {44, 15, 112, 50}, {44, 74, 76, 104}, {10, 182, 80, 20}, {154, 18, 150, 20},
    {166, 69, 138, 16}, {156, 95, 148, 40}, {119, 81, 176, 92},
};

const screen_layer_spec training_layers[] = {{3, TRAINING_LAYER}, {3, TRAINING_VIEW_LAYER}, {3, TRAINING_TOP_LAYER}};
const screen_display_spec training_display = {TRAINING_PACKET_BYTES, training_layers, 3, 0, 0, 0};

struct panel_window {
    int16_t set, x, y;
};
// The index in this table is also the window's place number in the task, and the W_ constants name
// those indexes. Entries 11 to 16 are the left column of stats and 17 to 23 the right one, 14
// pixels apart, so reordering a row moves a value to another spot on screen.
const panel_window panel_windows[TRAINING_PANEL_WINDOWS] = {
    {1, 51, 19},  {3, 51, 34},  {3, 80, 34},  {3, 51, 44},  {3, 93, 44},  {3, 128, 44}, {3, 51, 53},
    {3, 93, 53},  {3, 128, 53}, {3, 95, 44},  {3, 95, 53},  {1, 51, 79},  {1, 51, 93},  {1, 51, 107},
    {1, 51, 121}, {1, 51, 135}, {1, 51, 149}, {1, 93, 79},  {1, 93, 93},  {1, 93, 107}, {1, 93, 121},
    {1, 93, 135}, {1, 93, 149}, {1, 93, 163}, {1, 16, 187}, {1, 44, 187},
};

// The panel's windows of the header, by what they show.
enum : int32_t {
    W_NAME = 0,
    W_LABELS = 1,
    W_LEVEL = 2,
    W_HP = 4,
    W_HP_MAX = 5,
    W_MP = 7,
    W_MP_MAX = 8,
    W_HP_SEPARATOR = 9,
    W_MP_SEPARATOR = 10,
    W_STATS_6 = 11,  // stats 6-11
    W_STATS_12 = 17, // stats 12-18
    W_POINTS_LABEL = 24,
    W_POINTS = 25,
};

// The cast relies on the task object being the first member of the record.
training_task_record* record_of(task_object* task) { return (training_task_record*)task; }

// The places hold task pointers. The cast back to a window is valid only for places filled by
// training_window_open, not for the menu, course, run or fade places.
message_window* window_in(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }

GAME_BSS(stgtrain) sprite_object training_background_sprite;

// An open value of 1 opens frame n and 0 closes it. The movement itself happens in training_task,
// which steps the animations once per run.
void start_anim(training_task_record* t, int32_t n, int32_t open) {
    stgtrain_screen_funcs.window_anim_start(&t->anims[n], open);
}

// Computes the totals of the currently chosen member; out needs room for VEXLING_TOTALS values.
void totals_of(const training_task_record* t, int16_t* out) {
    gamestate_data.funcs.gamestate_creature_totals(training_creature(t), out);
}

// Unlike training_window_entry this doesn't check for a missing window, so open_windows must have
// run first. It also makes the window visible, which is how a hidden number comes back.
void set_number(task_object* task, int32_t n, int32_t value, int32_t colour) {
    message_window* w = window_in(task, n);
    w->message_set_number(w, 0, value);
    w->message_set_palette_row(w, colour);
    w->message_set_visible(w, 1);
}

// With 57 now against 52 before the result is COLOUR_RISE, with 50 it is COLOUR_FALL, and equal
// values stay plain.
int32_t compare_colour(int32_t now, int32_t before) {
    return now > before ? COLOUR_RISE : now < before ? COLOUR_FALL : COLOUR_PLAIN;
}

// The stats of the totals; with a snapshot each one compared with it (stats 3, 5 and 6-18).
void show_stats_of(training_task_record* t, const int16_t* totals, const int16_t* snapshot) {
    task_object* task = &t->task;
    for (int32_t i = 0; i < 13; i++) {
        int32_t stat = 6 + i;
        int32_t colour = COLOUR_PLAIN;
        // A snapshot takes precedence: the marks driven by totals 19, 20 and 21 on stats 6, 7 and
        // 10 appear only in the plain view.
        if (snapshot) colour = compare_colour(totals[stat], snapshot[stat]);
        else if ((stat == 6 && totals[19]) || (stat == 7 && totals[20]) || (stat == 10 && totals[21])) colour = COLOUR_MARKED;
        // The stats are split over two columns: i = 5 is stat 11 in window 16, i = 6 is stat 12 in
        // window 17, and i = 12 is stat 18 in window 23.
        set_number(task, (i < 6 ? W_STATS_6 + i : W_STATS_12 + i - 6), totals[stat], colour);
    }
}

// Shows the name, the level and the current and maximum HP and MP. Only the two maxima, totals 3
// and 5, are coloured against the snapshot; the level and the current values stay plain.
void show_header_of(training_task_record* t, const int16_t* totals, const int16_t* snapshot) {
    task_object* task = &t->task;
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(training_creature(t));
    message_window* name = window_in(task, W_NAME);
    message_set_creature_name(name, v, 0);
    name->message_set_visible(name, 1);
    training_window_entry(task, W_LABELS, ENTRY_LABELS);
    set_number(task, W_LEVEL, totals[0], COLOUR_PLAIN);
    set_number(task, W_HP, totals[2], COLOUR_PLAIN);
    set_number(task, W_HP_MAX, totals[3], snapshot ? compare_colour(totals[3], snapshot[3]) : COLOUR_PLAIN);
    set_number(task, W_MP, totals[4], COLOUR_PLAIN);
    set_number(task, W_MP_MAX, totals[5], snapshot ? compare_colour(totals[5], snapshot[5]) : COLOUR_PLAIN);
    training_window_entry(task, W_HP_SEPARATOR, ENTRY_SEPARATOR);
    training_window_entry(task, W_MP_SEPARATOR, ENTRY_SEPARATOR);
}

// Hides the windows first to last, with last included. They stay open, so showing them again needs
// only new contents.
void hide_panel(task_object* task, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; n++) training_window_hide(task, n);
}

// Opens the 26 panel windows plus title and message, all hidden. The show functions reveal them
// later, once the frame around them has finished opening.
void open_windows(training_task_record* t) {
    task_object* task = &t->task;
    for (int32_t n = 0; n < TRAINING_PANEL_WINDOWS; n++)
        training_window_open(task, n, t->layer_key, panel_windows[n].set, panel_windows[n].x, panel_windows[n].y);
    training_window_open(task, TRAINING_PLACE_TITLE, t->layer_key, 1, 161, 23);
    training_window_open(task, TRAINING_PLACE_MESSAGE, t->layer_key, 1, 174, 73);
}

// Handles one frame of input while the party member is being chosen. The cursor stops at both ends
// instead of wrapping, which keeps t->member between 0 and member_count - 1.
void member_choice(training_task_record* t) {
    task_object* task = &t->task;
    int32_t member = t->member;
    if (pad_action_moved(TRAINING_ACTION_LEFT) && member > 0) member--;
    else if (pad_action_moved(TRAINING_ACTION_RIGHT) && member < t->member_count - 1) member++;
    // A move redraws the panel for the new member and returns, so a confirm or cancel pressed in
    // the same frame is not acted on.
    if (member != t->member) {
        t->member = member;
        sound_module.sound_play(TRAINING_SOUND_LIST_MOVE);
        training_show_header(t);
        training_show_stats(t);
        training_show_points(t);
        // Restarting both frame and clock gives the marker its first palette row for a full
        // interval at the new position.
        t->marker_frame = 0;
        t->marker_clock = gfx_module.gfx_clock();
        return;
    }
    if (pad_action_pressed(TRAINING_ACTION_CONFIRM)) {
        sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
        task->set_substate(task, MEMBER_CHOSEN);
        // A menu that still occupies its place is ended here, because MENU_OPEN won't create a new
        // one until that place is empty.
        if (task_object* menu = task_places(task)[TRAINING_PLACE_MENU]) menu->set_state(menu, TASK_STATE_END);
    } else if (pad_action_pressed(TRAINING_ACTION_CANCEL)) {
        sound_module.sound_play(TRAINING_SOUND_CANCEL);
        task->set_substate(task, LEAVING);
    }
}

// Runs one sub-state per call, returning early while it waits. The normal path is 0 to 5 for the
// opening and member choice, 20 and 21 to clear the right side, 10 and 11 for the menu, 30 and 31
// for the course, 35 to 37 for the run and its closing, then 25 to 28 and back through 4 to 5.
// Cancelling the member choice leads to 50.
void training_step(training_task_record* t) {
    task_object* task = &t->task;
    // Child tasks are followed through their places: an empty place is read as the child having
    // ended, so a new child is created only when its place is null.
    task_object** places = task_places(task);
    switch (task->substate) {
    case 1:
        // Text goes into a window only once its frame has stopped moving, so it doesn't show over
        // a half-open frame. The later opening steps follow the same pattern.
        if (!training_anims_idle(t->anims, {0, 3})) return;
        training_show_header(t);
        training_window_entry(task, TRAINING_PLACE_TITLE, ENTRY_TITLE);
        start_anim(t, 1, 1);
        start_anim(t, 4, 1);
        task->next_substate(task);
        return;
    case 2:
        if (!training_anims_idle(t->anims, {1, 4})) return;
        training_show_stats(t);
        training_window_entry(task, TRAINING_PLACE_MESSAGE, ENTRY_CHOOSE);
        start_anim(t, 2, 1);
        start_anim(t, 6, 1);
        task->next_substate(task);
        return;
    case 3:
        if (!training_anims_idle(t->anims, {2, 6})) return;
        training_show_points(t);
        start_anim(t, 5, 1);
        task->next_substate(task);
        return;
    // Shared by the first opening and REOPEN; both start animation 5 just before coming here.
    case 4:
        if (!training_anims_idle(t->anims, {5})) return;
        t->marker_shown = 1;
        task->next_substate(task);
        return;
    case CHOOSE_MEMBER: member_choice(t); return;
    case MENU_OPEN:
        if (places[TRAINING_PLACE_MENU]) return;
        places[TRAINING_PLACE_MENU] = training_menu_new(task);
        task->next_substate(task);
        return;
    case MENU_WAIT: {
        task_object* menu = places[TRAINING_PLACE_MENU];
        // A menu that has gone from its place means a training was picked, and COURSE_OPEN then
        // uses t->training. A menu in state 2 was backed out of; it waits in its place until it is
        // ended here.
        if (!menu) task->set_substate(task, COURSE_OPEN);
        else if (menu->state == 2) {
            t->training = 0;
            menu->set_state(menu, TASK_STATE_END);
            task->set_substate(task, REOPEN);
        }
        return;
    }
    // Closes the view, message and title frames to make room for the menu. The header, stats and
    // points on the left stay up, and the two texts are hidden at once so they don't outlast their
    // frames.
    case MEMBER_CHOSEN:
        t->marker_shown = 0;
        start_anim(t, 6, 0);
        start_anim(t, 4, 0);
        start_anim(t, 3, 0);
        training_window_hide(task, TRAINING_PLACE_MESSAGE);
        training_window_hide(task, TRAINING_PLACE_TITLE);
        task->next_substate(task);
        return;
    case MEMBER_CHOSEN + 1:
        if (training_anims_idle(t->anims, {6, 4, 3})) task->set_substate(task, MENU_OPEN);
        return;
    // Brings the right side back one frame at a time: title, message, view, then the icons' strip.
    // The left side is still open and needs no step here.
    case REOPEN:
        start_anim(t, 3, 1);
        task->next_substate(task);
        return;
    case REOPEN + 1:
        if (!training_anims_idle(t->anims, {3})) return;
        training_window_entry(task, TRAINING_PLACE_TITLE, ENTRY_TITLE);
        start_anim(t, 4, 1);
        task->next_substate(task);
        return;
    case REOPEN + 2:
        if (!training_anims_idle(t->anims, {4})) return;
        training_window_entry(task, TRAINING_PLACE_MESSAGE, ENTRY_CHOOSE);
        start_anim(t, 6, 1);
        task->next_substate(task);
        return;
    case REOPEN + 3:
        if (!training_anims_idle(t->anims, {6})) return;
        start_anim(t, 5, 1);
        task->set_substate(task, 4);
        return;
    case COURSE_OPEN:
        if (places[TRAINING_PLACE_COURSE]) return;
        places[TRAINING_PLACE_COURSE] = training_course_new(task);
        task->next_substate(task);
        // Starts loading the training's animation while the course window is still up; RUN_OPEN
        // later polls for its completion.
        stgtrain_screen_funcs.training_anim_load(t->training);
        return;
    case COURSE_WAIT: {
        task_object* course = places[TRAINING_PLACE_COURSE];
        if (!course) return;
        // A run still in its place is told to end first, and this branch is taken again on later
        // calls until the place is empty. Only then does the machine move on to RUN_OPEN.
        if (course->state == 1 && course->substate == TRAINING_COURSE_PAID) {
            if (task_object* run = places[TRAINING_PLACE_RUN]) run->set_state(run, TASK_STATE_END);
            else {
                task->set_substate(task, RUN_OPEN);
                // Reads the creature's totals again, so the points window shows the amount left
                // after the payment.
                training_show_points(t);
            }
        } else if (course->state == 2) {
            course->set_state(course, TASK_STATE_END);
            task->set_substate(task, MENU_OPEN);
        }
        return;
    }
    case RUN_OPEN:
        // Both conditions are needed: the run plays the loaded animation, and its place must be
        // free so that storing the new task doesn't overwrite an older one.
        if (!stgtrain_screen_funcs.training_anim_loaded() || places[TRAINING_PLACE_RUN]) return;
        places[TRAINING_PLACE_RUN] = training_run_new(task, training_creature(t), t->training);
        task->next_substate(task);
        return;
    case RUN_WAIT:
        // The course stays open behind the run and is told to close only after the run has gone.
        if (places[TRAINING_PLACE_RUN]) return;
        if (task_object* course = places[TRAINING_PLACE_COURSE]) course->set_substate(course, TRAINING_COURSE_CLOSE);
        task->next_substate(task);
        return;
    case COURSE_CLOSE_WAIT:
        if (places[TRAINING_PLACE_COURSE]) return;
        // Drawn without a snapshot, so rise and fall colours on the stats give way to the plain or
        // marked ones.
        training_show_stats(t);
        task->set_substate(task, REOPEN);
        return;
    // Starts the fade, closes the frames and hides their texts together. The next two steps wait
    // for the six closing frames and then for the fade before the task ends.
    case LEAVING: {
        task_object* fade = fade_new(t->layer_key);
        ((fade_task_record*)fade)->ot_entry = t->slot;
        places[TRAINING_PLACE_FADE] = fade;
        ((fade_task_record*)fade)->fade_start(fade, 0, FADE_STEPS);
        t->marker_shown = 0;
        for (int32_t n = 0; n <= 2; n++) start_anim(t, n, 0);
        // Covers places 0 to 25; the title and message windows lie outside that range and are
        // hidden separately below.
        hide_panel(task, 0, TRAINING_PANEL_WINDOWS - 1);
        start_anim(t, 6, 0);
        start_anim(t, 4, 0);
        training_window_hide(task, TRAINING_PLACE_MESSAGE);
        start_anim(t, 3, 0);
        training_window_hide(task, TRAINING_PLACE_TITLE);
        task->next_substate(task);
        return;
    }
    case LEAVING + 1:
        if (training_anims_idle(t->anims, {0, 1, 2, 6, 4, 3})) task->next_substate(task);
        return;
    case LEAVING + 2: {
        task_object* fade = places[TRAINING_PLACE_FADE];
        if (fade && fade->state == FADE_DONE) task->set_state(task, TASK_STATE_END);
        return;
    }
    // Opens the header and title frames. A sub-state number without a case also lands here and
    // replays the opening.
    default:
        // Sub-state 0 and any the machine does not name.
        start_anim(t, 0, 1);
        start_anim(t, 3, 1);
        task->set_substate(task, 1);
        return;
    }
}

// Entry n of a file once it is loaded; null before, so that drawing never waits for a file.
const uint8_t* loaded_entry(int32_t file, int32_t n) {
    // The key packs the file number into the high 16 bits and the entry into the low 16.
    return cdload_file_bytes(file) ? cdload_module.cdload_get_entry(file << 16 | n) : nullptr;
}

void draw_background(training_task_record* t) {
    const uint8_t* bank = loaded_entry(TRAINING_SHEET_FILE, 3);
    gfx_layer* layer = gfx_module.gfx_find_layer(t->layer_key);
    if (bank && layer) {
        // The current sprite is shared state, so it is saved here and put back after the draw;
        // code that runs later would otherwise work on this sprite.
        sprite_object* previous = sprite_current;
        sprite_init(&training_background_sprite);
        sprite_set_texture(PICTURE_X, PICTURE_Y);
        sprite_bind_layer_object(layer, BACKGROUND_SLOT);
        sprite_draw(bank, t->background_frame, t->scroll, t->scroll);
        sprite_make_current(previous);
    }
    t->scroll_toggle ^= 1;
    // The toggle lets the offset advance on every second call, so a full cycle of 96 offsets takes
    // 192 calls. This runs even while the sheet is not loaded.
    if (t->scroll_toggle == 0 && ++t->scroll >= SCROLL_PERIOD) t->scroll = 0;
}

// Each member's walking icon on the icons' strip, the marker behind the chosen one (its palette
// row stepping 0 to 3), then the window frames, each linked after what it lies under.
void training_draw(training_task_record* t) {
    for (int32_t m = 0; m < TRAINING_MEMBERS; m++) {
        const int32_t row = gamestate_data.funcs.gamestate_party_member(m);
        // An empty party slot gives a negative value and has no icon.
        if (row < 0) continue;
        if (keyboard_icon_due(&t->icon_clock[m])) t->icon_index[m] = keyboard_icon_next(row, t->icon_index[m]);
        const int32_t frame = keyboard_icon_frame(row, t->icon_index[m]);
        // While the strip's animation value is 0 no icons are drawn, so they appear and vanish
        // with their frame.
        if (frame >= 0 && t->anims[ICON_ANIM].value > 0) training_icon_draw(frame, ICON_X + MARKER_STEP * m, ICON_Y);
    }
    if (t->marker_shown) {
        const int32_t now = gfx_module.gfx_clock();
        // The comparison is strict, so the palette row changes once at least 11 clock ticks have
        // passed, and row 3 is followed by row 0.
        if (now - t->marker_clock > MARKER_TIME) {
            t->marker_clock = now;
            t->marker_frame = (t->marker_frame + 1) % MARKER_ROWS;
        }
        training_icon_draw(MARKER_FRAME, MARKER_X + MARKER_STEP * t->member, MARKER_Y, t->marker_frame);
    }
    const int32_t frame_order[TRAINING_ANIMS] = {ICON_ANIM, 4, 3, 0, 1, 2, 6}; // the view's last, under the others
    for (int32_t n : frame_order) training_frame_draw(t->anims[n], anim_boxes[n]);
    draw_background(t);
}

} // namespace

// Sets the display up once: next_state at the end moves it out of state 0, and later calls return
// at the first line.
void stgtrain_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(training_display);
    // The picture window covers its rectangle as a layer added over it would: clip and offset.
    if (gfx_layer* view = gfx_module.gfx_find_layer(TRAINING_VIEW_LAYER)) {
        // The clip rectangle is the view's entry in anim_boxes drawn in by 4 pixels on the left
        // and right and 2 above and below: 119, 81, 176 by 92 becomes 123, 83, 168 by 88. A change
        // to one needs the same change to the other.
        view->set_clip_pos(view, 123, 83);
        view->set_clip_size(view, 168, 88);
        view->set_draw_offset(view, 123, 83);
    }
    // The order matters: the top layer is placed relative to the view layer, which must already be
    // at its own new position.
    gfx_module.gfx_move_layer(TRAINING_VIEW_LAYER, TRAINING_LAYER, 1);
    gfx_module.gfx_move_layer(TRAINING_TOP_LAYER, TRAINING_VIEW_LAYER, 1);
    task_places(task)[0] = training_task_new();
    task->next_state(task);
}

task_object* stgtrain_entry() { return screen_scene_new(stgtrain_scene, SCENE_PLACES); }

// Picks the backdrop's sprite frame from the map the player came from; a map not listed gets frame
// 45.
int32_t training_background_frame(int32_t previous_map) {
    switch (previous_map) {
    case 0x23D: return 46;
    case 0x24B: return 47;
    case 0x267: return 48;
    case 0x28C: return 49;
    case 0x2AA: return 50;
    case 0x2B5: return 51;
    case 0x2CF: return 52;
    default: return 45;
    }
}

// The language number is added to the base file number, so the text files of the languages are
// consecutive. Null until the file has loaded, which callers must check.
const uint8_t* training_texts() {
    int32_t file = records_language + TRAINING_TEXT_FILE;
    return cdload_file_bytes(file) ? cdload_module.cdload_load_file(file) : nullptr;
}

// Turns the chosen party position into the creature number that the gamestate functions take.
int32_t training_creature(const training_task_record* t) { return gamestate_data.funcs.gamestate_party_member(t->member); }

// Opens a message window hidden and stores it in place n, replacing whatever pointer was there.
task_object* training_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x, int32_t y) {
    message_window* w = message_open(layer_key, set, x, y);
    w->message_set_visible(w, 0);
    task_places(task)[n] = &w->task;
    return &w->task;
}

// Does nothing when the window or the text file is missing, so a call made too early is lost and
// not repeated. The palette row is reset because an earlier use may have left another colour.
void training_window_entry(task_object* task, int32_t n, int32_t k) {
    message_window* w = window_in(task, n);
    const uint8_t* texts = training_texts();
    if (!w || !texts) return;
    w->message_set_entry(w, texts, k);
    w->message_set_palette_row(w, COLOUR_PLAIN);
    w->message_set_visible(w, 1);
}

void training_window_hide(task_object* task, int32_t n) {
    if (message_window* w = window_in(task, n)) w->message_set_visible(w, 0);
}

void training_frame_draw(const window_anim& anim, const screen_box& box, int32_t depth) {
    sprite_object sprite;
    // The last argument is the horizontal centre of the box: for the header, 44 + 112 / 2 = 100.
    window_frame_draw_opening(&sprite, TRAINING_LAYER, depth, box, anim.value, box.x + box.w / 2);
}

void training_icon_draw(int32_t frame, int32_t x, int32_t y, int32_t palette_row, int32_t depth) {
    const uint8_t* bank = loaded_entry(TRAINING_ICON_FILE, 0);
    gfx_layer* layer = gfx_module.gfx_find_layer(TRAINING_LAYER);
    // Checked before the current sprite is touched, so leaving early needs no restore.
    if (!bank || !layer) return;
    sprite_object sprite;
    sprite_object* previous = sprite_current;
    sprite_init(&sprite);
    sprite_set_texture(WINDOW_FRAME_X, WINDOW_FRAME_Y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    sprite_draw(bank, frame, x, y);
    // The sprite is a local variable, so the previous one must be current again before it goes out
    // of scope.
    sprite_make_current(previous);
}

// True when none of the listed animations is running, whether they ended open or closed. The
// numbers index the array directly and must be below TRAINING_ANIMS.
bool training_anims_idle(const window_anim* anims, std::initializer_list<int32_t> ns) {
    for (int32_t n : ns)
        if (anims[n].running) return false;
    return true;
}

void training_show_header(training_task_record* t) {
    int16_t totals[VEXLING_TOTALS];
    totals_of(t, totals);
    show_header_of(t, totals, nullptr);
}

void training_show_stats(training_task_record* t) {
    int16_t totals[VEXLING_TOTALS];
    totals_of(t, totals);
    show_stats_of(t, totals, nullptr);
}

void training_show_points(training_task_record* t) {
    int16_t totals[VEXLING_TOTALS];
    totals_of(t, totals);
    training_window_entry(&t->task, W_POINTS_LABEL, ENTRY_POINTS);
    set_number(&t->task, W_POINTS, totals[TRAINING_STAT_POINTS], COLOUR_PLAIN);
}

// Takes the plain task because it is also stored in the record as a function pointer. The snapshot
// holds earlier totals in the same order and is read up to index 18.
void training_show_result_stats(task_object* task, const int16_t* snapshot) {
    training_task_record* t = record_of(task);
    int16_t totals[VEXLING_TOTALS];
    totals_of(t, totals);
    show_header_of(t, totals, snapshot);
    show_stats_of(t, totals, snapshot);
}

void training_load() {
    cdload_module.cdload_request(TRAINING_SHEET_FILE);
    cdload_module.cdload_request(TRAINING_ICON_FILE);
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    // The picture goes to the position draw_background later sets as its texture, so both must use
    // PICTURE_X and PICTURE_Y.
    if (const uint8_t* picture = cdload_module.cdload_get_entry(TRAINING_PICTURE_FILE << 16)) {
        tim_set_image_pos(PICTURE_X, PICTURE_Y);
        tim_upload(picture);
    }
    // The image object is local too, so the previous one is restored before returning.
    tim_make_current(previous);
}

// State 0 requests the files and prepares the windows over two or more calls, STATE_WAIT_BANK
// waits for the sound, STATE_RUN does the frame's work, and the end state hands over to the next
// map.
void training_task(task_object* task, void*) {
    training_task_record* t = record_of(task);
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            stgtrain_screen_funcs.training_load();
            cdload_module.cdload_request(records_language + TRAINING_TEXT_FILE);
            sound_module.sound_load_bank(TRAINING_SOUND_BANK);
            task->next_substate(task);
            return;
        }
        // Windows are not opened until the texts are there, since training_window_entry would
        // otherwise silently drop its text.
        if (cdload_module.cdload_pending(records_language + TRAINING_TEXT_FILE)) return;
        open_windows(t);
        // Only the number of filled slots is kept, and the cursor uses 0 to count - 1 as slot
        // numbers, so the party must fill its slots from 0 without gaps.
        t->member_count = 0;
        for (int32_t slot = 0; slot < 3; slot++)
            if (gamestate_data.funcs.gamestate_party_member(slot) != -1) t->member_count++;
        for (int32_t n = 0; n < TRAINING_ANIMS; n++) t->anims[n].frames = n == 5 ? ANIM_SHORT : ANIM_FRAMES;
        task->set_state(task, STATE_WAIT_BANK);
        return;
    case STATE_WAIT_BANK:
        // The music is started only after the sound module has finished loading the bank requested
        // in state 0.
        if (sound_module.sound_busy()) return;
        sound_module.sound_play(TRAINING_MUSIC);
        task->set_state(task, STATE_RUN);
        return;
    case STATE_RUN:
        // The animations move first, so the step's idle checks see this frame's state, and the
        // drawing comes last and shows what the step decided.
        for (window_anim& a : t->anims) stgtrain_screen_funcs.window_anim_step(&a);
        training_step(t);
        training_draw(t);
        return;
    case TASK_STATE_END:
        sound_module.sound_stop_sequence(TRAINING_MUSIC);
        // Queues the return to the map recorded in return_map; the training task reaches this only
        // after the fade is done.
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        return;
    default: return;
    }
}

task_object* training_task_new() {
    auto* t = (training_task_record*)task_create(training_task, (int32_t)sizeof(training_task_record),
                                                 TRAINING_PLACES * (int32_t)TASK_PLACE_SIZE);
    // Stored in the record so that a task holding only the training task can refresh the panel
    // with compared values.
    t->training_show_result_stats = training_show_result_stats;
    // The layer key and slot must be set before the first run, because opening the windows,
    // finding the background's layer and creating the fade depend on them.
    t->layer_key = TRAINING_LAYER;
    t->slot = TRAINING_SLOT;
    t->background_frame = training_background_frame(gamestate_data.funcs.gamestate_previous_map());
    return &t->task;
}
