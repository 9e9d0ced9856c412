// STPLNMET, the new game set-up: the scene, the main task that leads from the opening message
// through the name, the party and the confirmation, the dialogs, and the moving backdrop.
#include "src/stplnmet/stplnmet_80083118.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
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

// Runs the new game set-up as a small tree of tasks. The scene creates one main task, which loads
// its files, starts the music and keeps its children in numbered places. The party and
// confirmation dialogs do not call their parent: each leaves NEW_GAME_CHOSEN or NEW_GAME_CANCELLED
// in its own substate, and newgame_choose_party polls it, puts that dialog to rest and activates
// the next. For both dialogs state 1 is active and state 2 is idle, with no pad input and no
// drawing. The name and the party row reach gamestate_data only in the last step, once the
// confirmation has closed.
GAME_DATA(stplnmet) stplnmet_screen_funcs_record stplnmet_screen_funcs = {
    stplnmet_load_files, stplnmet_files_pending, window_anim_start, window_anim_step, slide_start, slide_step};

namespace {

enum : int32_t {
    SHEET_FILE = 0x028B,      // the screen's picture strips
    FRAMES_FILE = 0x028A,     // their sprite description
    BACKDROP_FILE = 0x08A7,   // the background's picture strips
    BACKDROP_FRAMES = 0x02C4, // their sprite description
    ICON_FRAMES = 0x0770,     // the keyboard's description, which holds the creature icons
    KEYBOARD_PICTURE_FILE = 0x0771,
    TEXT_FILE = 141, // plus records_language
    NAME_FILE = 78,
    KEYBOARD_TEXT_FILE = 134,
    SOUND_BANK = 32,
    SHEET_X = 640,
    SHEET_Y = 256,
    BACKDROP_X = 448,
    BACKDROP_Y = 256,
    ICON_X = 320,
    ICON_Y = 256,
    ANIM_FRAMES = 10,
    COUNT_FULL = 100,
    COMPLETION_FRAMES = 120,
    // Sub-states of the dialogs.
    CONFIRM_COUNTING = 1,
    // Must stay one above CONFIRM_COUNTING, and CONFIRM_CLOSING one above CONFIRM_CLOSE, because
    // the dialog moves between them with next_substate and not by name.
    CONFIRM_COMPLETE = 2,
    CONFIRM_CLOSE = 50,
    CONFIRM_CLOSING = 51,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CIRCLE = 13,
    ACTION_CROSS = 14,
    // Text entries of the screen's text file.
    ENTRY_MESSAGE = 1,
    ENTRY_MARKER = 2,
    // Several entries start a run of three that is reached by adding a label or row number: 3 to 5
    // here, 7 to 9, 10 to 12 and 26 to 28. A new entry must not be put inside one of these runs.
    ENTRY_LABELS = 3,
    ENTRY_PARTY_TITLE = 6,
    ENTRY_PARTY_ROWS = 7,
    ENTRY_ROW_HEADING = 10,
    // The creature number is added to this, and 21 is already the confirmation's title, so the
    // entries have room for creatures 0 to 7 only.
    ENTRY_DESCRIPTION = 13,
    ENTRY_CONFIRM_TITLE = 21,
    ENTRY_QUESTION = 22,
    ENTRY_YES = 23,
    ENTRY_NO = 24,
    ENTRY_PROGRESS = 25,
    ENTRY_ROW_NOTE = 26,
    ENTRY_COUNTING = 29,
    ENTRY_COMPLETE = 30,
};

enum : uint32_t {
    MUSIC = 0x60800000,
    SOUND_ROW = 0x4001B,
    SOUND_CHOOSE = 0x4001C,
    SOUND_CURSOR = 0x8004513E,
    SOUND_CONFIRM = 0x8004503C,
    SOUND_CANCEL = 0x800450BD,
    SOUND_COUNT = 0x800452C6,
    SOUND_COMPLETE = 0x80045341,
    SOUND_PRINT = 0x800454C4,
};

// Palette rows that rise to 3 and fall back without showing either end twice. The length of 6 is
// also the modulus of cursor_blink in new_game_party_draw.
const int32_t cursor_palette_cycle[6] = {0, 1, 2, 3, 2, 1};

// The animated picture's frames: {hold, frame}, ended by a frame of 0.
const int32_t animation_table[][2] = {
    {4, 60}, {4, 61}, {4, 62}, {4, 63}, {4, 64}, {4, 65}, {4, 66}, {4, 67}, {4, 68}, {80, 69},
    {4, 60}, {4, 70}, {4, 71}, {4, 72}, {4, 73}, {4, 74}, {4, 75}, {4, 68}, {4, 60}, {4, 61},
    {4, 62}, {4, 63}, {4, 64}, {4, 65}, {4, 66}, {4, 67}, {4, 68}, {56, 69}, {0, 0},
};

const screen_layer_spec layers[] = {{1, 0x1000}, {3, NEW_GAME_LAYER_KEY}};
const screen_display_spec display = {0x19000, layers, 2, 1, 1, 1};

task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }
// The place holds the address of the window's task member, so the cast back is right only while
// that member comes first in the window and the place really holds a window.
message_window* window(task_object* task, int32_t n) { return (message_window*)place(task, n); }
int32_t now() { return gfx_module.gfx_clock(); }
const uint8_t* texts() { return cdload_module.cdload_load_file(TEXT_FILE + records_language); }

message_window* open_window(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y) {
    message_window* w = message_open(NEW_GAME_LAYER_KEY, set, x, y);
    place(task, n) = &w->task;
    return w;
}

// An empty place is skipped, so callers may fill a whole range of places without testing each one.
void set_entry(task_object* task, int32_t n, const uint8_t* table, int32_t entry) {
    if (message_window* w = window(task, n)) w->message_set_entry(w, table, entry);
}

void set_visible(task_object* task, int32_t n, int32_t visible) {
    if (message_window* w = window(task, n)) w->message_set_visible(w, visible);
}

struct picture {
    int32_t file, image_x, image_y;
};
const picture screen_sheet = {FRAMES_FILE, SHEET_X, SHEET_Y};
const picture icon_sheet = {ICON_FRAMES, ICON_X, ICON_Y};

// Frame n of a sprite description in a slot of the screen's layer, scaled by (sx, sy) about
// the pivot.
void draw(const picture& p, int32_t n, int32_t x, int32_t y, int32_t slot, int32_t palette_row = 0,
          int32_t sx = DRAW_SCALE_ONE, int32_t sy = DRAW_SCALE_ONE, int32_t pivot_x = 0, int32_t pivot_y = 0) {
    // The file number goes in the upper 16 bits and the lower 16 stay 0, so 0x028A becomes
    // 0x028A0000. With no description found, nothing is drawn for this call.
    const uint8_t* bank = cdload_module.cdload_get_entry(p.file << 16);
    if (!bank || n < 0) return;
    // The sprite calls below work on a current sprite and not on an argument. The sprite here
    // lives on the stack, so the former one must be made current again before the function
    // returns, or later calls would reach a dead object.
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(p.image_x, p.image_y);
    sprite_bind_layer(NEW_GAME_LAYER_KEY, slot);
    sprite_set_palette_row(palette_row);
    sprite_set_scale(sx, sy, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, n, x, y);
    sprite_make_current(previous);
}

void upload(int32_t entry, int32_t x, int32_t y, const char* undone) {
    const uint8_t* strips = screen_entry("stplnmet", entry, undone);
    if (!strips) return;
    // Same pattern as in draw: the local object serves as the current one for the upload, and the
    // former one is put back before the local goes out of scope.
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(x, y);
    tim_upload_file(strips);
    tim_make_current(previous);
}

// The comparison is strict: with an interval of 4, a difference of 4 is not enough and 5 is.
// Callers set their clock to now() afterwards, so time beyond the interval is dropped and not
// carried over.
bool elapsed(int32_t since, int32_t interval) { return now() - since > interval; }

// Each member's icon steps to its next frame when the icon clock has moved more than 12.
void advance_icons(int32_t (&frames)[NEW_GAME_MEMBERS], int32_t* icon_clock, int32_t row) {
    if (!keyboard_icon_due(icon_clock)) return;
    for (int32_t m = 0; m < NEW_GAME_MEMBERS; m++) frames[m] = keyboard_icon_next(gamestate_party_rows[row][m], frames[m]);
}

void draw_icon(int32_t row, int32_t m, int32_t frame, int32_t x, int32_t y) {
    // The frame number counts within the creature's own sequence; keyboard_icon_frame turns it
    // into a picture number of the icon sheet. Slot 6 is fixed for the icons of both dialogs.
    draw(icon_sheet, keyboard_icon_frame(gamestate_party_rows[row][m], frame), x, y, 6);
}

keyboard* keyboard_of(new_game_record* g) { return (keyboard*)place(&g->task, NEW_GAME_PLACE_KEYBOARD); }
new_game_party_record* party_of(new_game_record* g) { return (new_game_party_record*)place(&g->task, NEW_GAME_PLACE_PARTY); }
new_game_confirm_record* confirm_of(new_game_record* g) {
    return (new_game_confirm_record*)place(&g->task, NEW_GAME_PLACE_CONFIRM);
}

// The panel is stored before the labels are updated, because new_game_labels_update reads it to
// decide which label is lit. The step chooses which dialog newgame_choose_party polls next.
void set_panel(new_game_record* g, int32_t panel, int32_t step) {
    g->panel = panel;
    new_game_labels_update(g, 1);
    g->task.set_step(&g->task, step);
}

} // namespace

// Multiplying by 41 / 4096 stands in for dividing by 100. A count of 50 gives 311600 / 4096 = 76,
// and 100 gives 623200 / 4096 = 152, the full width. A count of 1 already gives 1.
int32_t new_game_progress_width(int32_t count) { return 152 * count * 41 / 4096; }

void stplnmet_scene(task_object* task, void*) {
    // The set-up is done once: next_state leaves state 0, and later runs return here.
    if (task->state != 0) return;
    screen_display_setup(display);
    place(task, 0) = new_game_new();
    task->next_state(task);
}

task_object* stplnmet_entry() { return screen_scene_new(stplnmet_scene, 1); }

void stplnmet_load_files() {
    // The pictures are uploaded at once, while the four files below are only requested and must be
    // waited for with stplnmet_files_pending.
    upload(SHEET_FILE << 16, SHEET_X, SHEET_Y, "the screen's pictures stay blank");
    cdload_module.cdload_request(TEXT_FILE + records_language);
    cdload_module.cdload_request(NAME_FILE + records_language);
    cdload_module.cdload_request(KEYBOARD_TEXT_FILE + records_language);
    cdload_module.cdload_request(KEYBOARD_PICTURE_FILE);
}

int32_t stplnmet_files_pending() {
    // This list must match the requests in stplnmet_load_files. A file requested there but left
    // out here could still be on its way when the windows ask for its text.
    const int32_t files[] = {TEXT_FILE + records_language, NAME_FILE + records_language,
                             KEYBOARD_TEXT_FILE + records_language, KEYBOARD_PICTURE_FILE};
    for (int32_t f : files)
        if (cdload_module.cdload_pending(f)) return 1;
    return 0;
}

task_object* new_game_new() {
    // The record is followed by room for NEW_GAME_PLACES children; the three labels take the last
    // ones, 7 to 9, so a further child needs a larger count.
    auto* g = (new_game_record*)task_create(new_game_task, (int32_t)sizeof(new_game_record),
                                            NEW_GAME_PLACES * (int32_t)TASK_PLACE_SIZE);
    g->layer_key = NEW_GAME_LAYER_KEY;
    g->depth = 5;
    return &g->task;
}

void new_game_task(task_object* task, void*) {
    auto* g = (new_game_record*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // The first run starts the loading and moves the substate on, so later runs only wait for
        // the files and the requests are not made twice.
        if (task->substate == 0) {
            stplnmet_screen_funcs.stplnmet_load_files();
            sound_module.sound_load_bank(SOUND_BANK);
            task->next_substate(task);
            break;
        }
        if (stplnmet_screen_funcs.stplnmet_files_pending()) break;
        for (int32_t i = 0; i < 3; i++) {
            // The labels stand 28 apart, at x 228, 256 and 284. They stay hidden until the banner
            // has finished opening.
            message_window* w = open_window(task, NEW_GAME_PLACE_LABELS + i, 3, 228 + 28 * i, 18);
            w->message_set_entry(w, texts(), ENTRY_LABELS + i);
            w->message_set_palette_row(w, 1);
            w->message_set_visible(w, 0);
        }
        g->banner.frames = ANIM_FRAMES;
        // State 2 comes before state 1: it waits until the sound module is no longer busy, which
        // keeps the music from being started while the bank asked for above is still being
        // handled.
        task->set_state(task, 2);
        break;
    case 1:
        newgame_choose_party(g);
        new_game_banner_draw(g);
        break;
    case 2:
        if (sound_module.sound_busy()) break;
        sound_module.sound_play(MUSIC);
        task->set_state(task, 1);
        break;
    case TASK_STATE_END:
        // The end state undoes what state 2 began by stopping the same sequence, then names the
        // map to go to next.
        sound_module.sound_stop_sequence(MUSIC);
        gamestate_data.funcs.gamestate_set_pending_map(NEW_GAME_NEXT_MAP, 0);
        break;
    default: break;
    }
}

// The substate covers the three phases: create the backdrop and the message, wait for the message,
// then run the dialogs. In the last phase the step names the dialog being polled: 0 keyboard, 1
// party, 2 confirmation, 3 closing.
void newgame_choose_party(new_game_record* g) {
    task_object* task = &g->task;
    switch (task->substate) {
    case 0: {
        task_object* scroller = new_game_scroller_new();
        place(task, NEW_GAME_PLACE_SCROLLER) = scroller;
        auto* s = (new_game_scroller_record*)scroller;
        // The scroller waits in its start state until a picture has been set, and takes its layer
        // and slot from the next call, so both belong right after its creation.
        s->set_picture(scroller, BACKDROP_X, BACKDROP_Y);
        s->set_layer(scroller, NEW_GAME_LAYER_KEY, 6);
        place(task, NEW_GAME_PLACE_ORNAMENTS) = new_game_ornaments_new();
        place(task, NEW_GAME_PLACE_ANIMATION) = new_game_animation_new();
        place(task, NEW_GAME_PLACE_MESSAGE) = new_game_message_new(g);
        task->next_substate(task);
        break;
    }
    case 1:
        // The message task ends itself after its fade, and its place then reads null. Until then
        // no dialog is created, so the pad serves the message alone.
        if (place(task, NEW_GAME_PLACE_MESSAGE)) break;
        stplnmet_screen_funcs.window_anim_start(&g->banner, 1);
        // The keyboard begins with the name already held in the game state. All three dialogs are
        // created here, though the party and the confirmation go idle on their first run and wait
        // for activate.
        place(task, NEW_GAME_PLACE_KEYBOARD) = stplnmet_keyboard_new((const uint8_t*)gamestate_data.name);
        place(task, NEW_GAME_PLACE_PARTY) = new_game_party_new(g);
        place(task, NEW_GAME_PLACE_CONFIRM) = new_game_confirm_new(g);
        g->panel = 0;
        task->next_substate(task);
        task->set_step(task, 0);
        break;
    case 2: {
        keyboard* k = keyboard_of(g);
        new_game_party_record* party = party_of(g);
        new_game_confirm_record* confirm = confirm_of(g);
        switch (task->step) {
        case 0:
            // The labels are turned on only when the banner's opening reports that it is done. The
            // panel is still 0 then, so the name's label is the lit one.
            if (stplnmet_screen_funcs.window_anim_step(&g->banner)) new_game_labels_update(g, 1);
            if (k && k->task.substate == KEYBOARD_FINISHED) {
                // The keyboard is suspended and not ended, because its buffer is read later by the
                // confirmation and again when the name is stored.
                k->keyboard_suspend(&k->task, 1);
                party->activate(&party->task, 0);
                set_panel(g, 1, 1);
            }
            break;
        case 1:
            // A result left from an earlier visit cannot be read here, since activate with 0 sets
            // the party's substate back to 0 before this step is entered.
            if (party->task.substate == NEW_GAME_CHOSEN) {
                party->activate(&party->task, 1);
                // Row and name are handed over before activate, because activate fills the windows
                // from them at once. The name is a pointer into the keyboard's own buffer, so the
                // keyboard must outlive the confirmation.
                confirm->row = party->row;
                confirm->name = &k->name[0][0];
                confirm->activate(&confirm->task, 0);
                set_panel(g, 2, 2);
            } else if (party->task.substate == NEW_GAME_CANCELLED) {
                party->activate(&party->task, 1);
                k->keyboard_suspend(&k->task, 0);
                set_panel(g, 0, 0);
            }
            break;
        case 2:
            if (!confirm) break;
            if (confirm->task.substate == NEW_GAME_CHOSEN) {
                // Closing takes several runs: the confirmation shrinks its panels and then ends,
                // while the banner and the labels are put away from here.
                confirm->close(&confirm->task);
                stplnmet_screen_funcs.window_anim_start(&g->banner, 0);
                new_game_labels_update(g, 0);
                task->set_step(task, 3);
            } else if (confirm->task.substate == NEW_GAME_CANCELLED) {
                confirm->activate(&confirm->task, 1);
                // The party's row was not changed by choosing it, so going back shows the same row
                // again.
                party->activate(&party->task, 0);
                set_panel(g, 1, 1);
            }
            break;
        case 3:
            // The banner's step is called first, so it moves on each run even while the
            // confirmation is still closing. The code below runs only when the banner is done and
            // the confirmation's place is empty.
            if (!stplnmet_screen_funcs.window_anim_step(&g->banner) || confirm) break;
            // The whole name field is cleared first, so that no byte of a longer old name stays.
            memset(gamestate_data.name, 0, sizeof gamestate_data.name);
            k->keyboard_take_text(&k->task, (uint8_t*)gamestate_data.name);
            gamestate_data.funcs.gamestate_select_party_row(party->row);
            task->set_state(task, TASK_STATE_END);
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

void new_game_labels_update(new_game_record* g, int32_t visible) {
    for (int32_t i = 0; i < 3; i++) {
        message_window* w = window(&g->task, NEW_GAME_PLACE_LABELS + i);
        if (!w) continue;
        w->message_set_visible(w, visible);
        // Palette row 0 lights the label of the current panel and row 1 dims the other two.
        w->message_set_palette_row(w, i == g->panel ? 0 : 1);
    }
}

void new_game_banner_draw(new_game_record* g) {
    if (g->banner.value == 0) return;
    // Pictures 12 to 14 belong to panels 0 to 2. Only the width is scaled by the animation, about
    // the pivot (24, 32), and a value of 0 is skipped above.
    draw(screen_sheet, 12 + g->panel, 24, 21, 5, 0, g->banner.value, DRAW_SCALE_ONE, 24, 32);
}

task_object* new_game_message_new(new_game_record* owner) {
    // The frame counter is not set here, and the fade counts on a record that starts out zeroed.
    // The two places hold the text and the marker.
    auto* m = (new_game_message_record*)task_create(new_game_message_task, (int32_t)sizeof(new_game_message_record),
                                                    2 * (int32_t)TASK_PLACE_SIZE);
    m->owner = owner;
    return &m->task;
}

void new_game_message_task(task_object* task, void*) {
    auto* m = (new_game_message_record*)task;
    if (task->state == TASK_STATE_START) {
        message_window* text = open_window(task, 0, 1, 66, 59);
        text->message_set_lines(text, 3);
        message_window* marker = open_window(task, 1, 1, 66, 59);
        task->next_state(task);
        task->set_substate(task, 1);
        marker->message_set_entry(marker, texts(), ENTRY_MARKER);
        marker->message_set_palette_row(marker, 1);
        marker->message_set_visible(marker, 0);
        text->message_set_type_sound(text, (int32_t)SOUND_PRINT);
        // In this task the step field is not a step number but the time of the last change, for
        // the fades and for the marker's blinking.
        task->step = now();
        return;
    }
    if (task->state != 1) return;
    message_window* text = window(task, 0);
    message_window* marker = window(task, 1);
    switch (task->substate) {
    case 1:
        if (!elapsed(task->step, 5)) break;
        task->step = now();
        // The fade shows frames 0, 1, 2 and 3 in turn. The count that would make 4 is set back to
        // 3 and starts the text instead, so the last frame keeps its full time.
        if (++m->frame <= 3) break;
        m->frame = 3;
        task->set_substate(task, 2);
        task->step = now();
        text->message_set_entry(text, texts(), ENTRY_MESSAGE);
        text->message_set_palette_row(text, 1);
        text->message_set_speed(text, 6);
        marker->message_set_visible(marker, 1);
        break;
    case 2:
        if (text->message_end_reached(text)) {
            task->set_substate(task, 3);
            task->step = now();
            m->frame = 4;
            text->message_set_visible(text, 0);
            marker->message_set_visible(marker, 0);
            break;
        }
        // The marker follows the text's pen. The 66 and 59 added here are the text window's own
        // position, so they must change together with the open_window calls above.
        marker->message_set_position(marker, text->pen_x + 66, text->line_y + 59);
        if (text->message_is_waiting(text)) {
            const int32_t shown = marker->message_is_visible(marker);
            // While the text waits, the marker is shown for the longer interval and hidden for the
            // shorter. While the text is printing it stays visible, and its clock is renewed so
            // that a wait begins with a full interval.
            if (elapsed(task->step, shown ? 16 : 8)) {
                marker->message_set_visible(marker, !shown);
                task->step = now();
            }
        } else {
            marker->message_set_visible(marker, 1);
            task->step = now();
        }
        if (pad_action(pad_state.pad_pressed(0), ACTION_CIRCLE)) text->message_reveal_page(text);
        break;
    case 3:
        if (!elapsed(task->step, 5)) break;
        // Going past 7 holds the frame at 7, because the drawing below still runs once more in
        // this pass, and ends the task. That end is what newgame_choose_party waits for.
        if (++m->frame > 7) {
            m->frame = 7;
            task->set_state(task, TASK_STATE_END);
        }
        break;
    default: break;
    }
    draw(screen_sheet, 56, 75, 184, 5);
    // The box fades by its palette: the frame, 0 to 7, is used as the palette row of one and the
    // same picture.
    draw(screen_sheet, 15, 56, 47, 5, m->frame);
}

task_object* new_game_party_new(new_game_record* owner) {
    auto* p = (new_game_party_record*)task_create(new_game_party_task, (int32_t)sizeof(new_game_party_record),
                                                  12 * (int32_t)TASK_PLACE_SIZE);
    p->owner = owner;
    p->layer_key = NEW_GAME_LAYER_KEY;
    p->depth = 6;
    p->activate = new_game_party_activate;
    return &p->task;
}

void new_game_party_task(task_object* task, void*) {
    auto* p = (new_game_party_record*)task;
    if (task->state == TASK_STATE_START) {
        task->next_state(task);
        struct spec {
            int32_t set, x, y, palette_row, lines;
        };
        // Window 0 is the title, 1 to 3 are the rows, 4 and 5 the chosen row's heading and note,
        // and from 6 on each member has a name and a description. Members lie 42 apart and rows 24
        // apart, the same distances as in new_game_party_draw.
        const spec windows[12] = {
            {1, 32, 26, 4, 0},   {1, 26, 52, 1, 0},   {1, 26, 76, 1, 0},   {1, 26, 100, 1, 0},
            {1, 58, 50, 4, 0},   {1, 58, 194, 1, 3},  {2, 114, 67, 5, 0},  {1, 114, 79, 1, 2},
            {2, 114, 109, 5, 0}, {1, 114, 121, 1, 2}, {2, 114, 151, 5, 0}, {1, 114, 163, 1, 2},
        };
        for (int32_t n = 0; n < 12; n++) {
            message_window* w = open_window(task, n, windows[n].set, windows[n].x, windows[n].y);
            w->message_set_palette_row(w, windows[n].palette_row);
            if (windows[n].lines) w->message_set_lines(w, windows[n].lines);
        }
        // The dialog goes idle as soon as its windows exist and stays hidden until the main task
        // activates it.
        task->set_state(task, 2);
        new_game_party_show(p, 0);
        return;
    }
    if (task->state != 1) return;
    new_game_party_input(p);
    new_game_party_draw(p);
}

// A flag of 0 activates the dialog and any other value puts it to rest. Activating also clears the
// substate, which wipes the last result; resting leaves it as it was.
void new_game_party_activate(task_object* task, int32_t flag) {
    auto* p = (new_game_party_record*)task;
    if (flag == 0) {
        task->set_state(task, 1);
        task->set_substate(task, 0);
        new_game_party_show(p, 1);
    } else {
        task->set_state(task, 2);
        new_game_party_show(p, 0);
    }
}

void new_game_party_show(new_game_party_record* p, int32_t show) {
    task_object* task = &p->task;
    if (!show) {
        for (int32_t n = 0; n < 12; n++) set_visible(task, n, 0);
        return;
    }
    const uint8_t* t = texts();
    const uint8_t* names = cdload_module.cdload_load_file(NAME_FILE + records_language);
    set_entry(task, 0, t, ENTRY_PARTY_TITLE);
    for (int32_t i = 0; i < 3; i++) set_entry(task, 1 + i, t, ENTRY_PARTY_ROWS + i);
    set_entry(task, 4, t, ENTRY_ROW_HEADING + p->row);
    set_entry(task, 5, t, ENTRY_ROW_NOTE + p->row);
    for (int32_t m = 0; m < NEW_GAME_MEMBERS; m++) {
        const int32_t creature = gamestate_party_rows[p->row][m];
        // The name file is one entry ahead of the creature numbers. Creature 3 takes name entry 4
        // and description entry 13 + 3 = 16; as the second member, m = 1, it fills windows 8 and
        // 9.
        set_entry(task, 6 + 2 * m, names, creature + 1);
        set_entry(task, 7 + 2 * m, t, ENTRY_DESCRIPTION + creature);
    }
    for (int32_t n = 0; n < 12; n++) set_visible(task, n, 1);
}

void new_game_party_input(new_game_party_record* p) {
    task_object* task = &p->task;
    const uint16_t down = pad_state.pad_pressed(0);
    // A held button may keep moving the row, but choosing and cancelling test only fresh presses,
    // so holding a button does not run through several dialogs.
    const uint16_t moved = (uint16_t)(down | pad_state.pad_repeat(0));
    int32_t row = p->row;
    if (pad_action(moved, ACTION_UP)) {
        // The row stops at 0 and 2 and does not wrap. A press against either end leaves it
        // unchanged, so there is no sound and no refill.
        if (row > 0) row--;
    } else if (pad_action(moved, ACTION_DOWN)) {
        if (row < 2) row++;
    }
    if (row != p->row) {
        p->row = row;
        sound_module.sound_play(SOUND_ROW);
        new_game_party_show(p, 1);
        // The frames belong to the old row's creatures, whose icon sequences may differ, so the
        // new ones start from the beginning.
        for (int32_t& f : p->icon_frames) f = 0;
    }
    if (pad_action(down, ACTION_CIRCLE)) {
        sound_module.sound_play(SOUND_CHOOSE);
        task->set_substate(task, NEW_GAME_CHOSEN);
    } else if (pad_action(down, ACTION_CROSS)) {
        sound_module.sound_play(SOUND_CANCEL);
        task->set_substate(task, NEW_GAME_CANCELLED);
        // Going back to the name forgets the row, so the next visit starts at the top. The windows
        // catch up when activate fills them again.
        p->row = 0;
    }
}

void new_game_party_draw(new_game_party_record* p) {
    advance_icons(p->icon_frames, &p->icon_clock, p->row);
    for (int32_t m = 0; m < NEW_GAME_MEMBERS; m++) draw_icon(p->row, m, p->icon_frames[m], 65, 64 + 42 * m);
    draw(screen_sheet, 7, 16, 44, 6);
    draw(screen_sheet, 8, 16, 44, 5);
    if (elapsed(p->cursor_clock, 8)) {
        p->cursor_clock = now();
        p->cursor_blink = (p->cursor_blink + 1) % 6;
    }
    // The cursor's height follows the row in steps of 24, so row 2 puts it at 96. The blink index
    // picks a palette row from the cycle table.
    draw(screen_sheet, 50, 16, 48 + 24 * p->row, 5, cursor_palette_cycle[p->cursor_blink]);
}

task_object* new_game_confirm_new(new_game_record* owner) {
    auto* c = (new_game_confirm_record*)task_create(new_game_confirm_task, (int32_t)sizeof(new_game_confirm_record),
                                                    8 * (int32_t)TASK_PLACE_SIZE);
    c->owner = owner;
    c->layer_key = NEW_GAME_LAYER_KEY;
    c->depth = 6;
    c->activate = new_game_confirm_activate;
    c->close = new_game_confirm_close;
    return &c->task;
}

void new_game_confirm_task(task_object* task, void*) {
    auto* c = (new_game_confirm_record*)task;
    if (task->state == TASK_STATE_START) {
        task->next_state(task);
        const int32_t positions[7][2] = {{32, 26}, {97, 66}, {64, 96}, {90, 169}, {227, 169}, {107, 185}, {107, 199}};
        for (int32_t n = 0; n < 7; n++) {
            message_window* w = open_window(task, n, 1, positions[n][0], positions[n][1]);
            w->message_set_palette_row(w, n == 0 ? 4 : 1);
        }
        // The cursor takes the eighth place, after the seven windows. Its start position is that
        // of choice 0, and choice 1 lies 14 lower, like the two answer windows at y 185 and 199.
        message_cursor* cursor = message_cursor_new(NEW_GAME_LAYER_KEY, 4, 90, 185);
        cursor->cursor_set_palette_row(cursor, 1);
        place(task, 7) = &cursor->task;
        // Both panels begin fully open, so the dialog appears at full size at once. Only the
        // closing is animated.
        c->name_panel = {ANIM_FRAMES, 0, WINDOW_ANIM_OPEN, 0};
        c->members_panel = {ANIM_FRAMES, 0, WINDOW_ANIM_OPEN, 0};
        task->set_state(task, 2);
        new_game_confirm_show(c, 0);
        return;
    }
    if (task->state != 1) return;
    new_game_confirm_input(c);
    new_game_confirm_draw(c);
}

void new_game_confirm_activate(task_object* task, int32_t flag) {
    auto* c = (new_game_confirm_record*)task;
    if (flag != 0) {
        task->set_state(task, 2);
        new_game_confirm_show(c, 0);
        return;
    }
    task->set_state(task, 1);
    task->set_substate(task, 0);
    for (int32_t& f : c->icon_frames) f = 0;
    // The answer goes back to yes at each activation, even if the last visit ended with no.
    c->choice = 0;
    new_game_confirm_show(c, 1);
}

// Only asks for the closing. The work is done by new_game_confirm_input on its next runs, so the
// dialog must still be active, in state 1, when this is called.
void new_game_confirm_close(task_object* task) { task->set_substate(task, CONFIRM_CLOSE); }

void new_game_confirm_show(new_game_confirm_record* c, int32_t show) {
    task_object* task = &c->task;
    auto* cursor = (message_cursor*)place(task, 7);
    if (!show) {
        for (int32_t n = 0; n < 7; n++) set_visible(task, n, 0);
        if (cursor) cursor->cursor_set_visible(cursor, 0);
        return;
    }
    const uint8_t* t = texts();
    set_entry(task, 0, t, ENTRY_CONFIRM_TITLE);
    // The name from its first character that is not a blank, ended after the keyboard's places.
    uint8_t name[2 * KEYBOARD_NAME_PLACES + 1] = {};
    if (c->name) {
        int32_t first = 0;
        while (first < KEYBOARD_NAME_PLACES && (c->name[2 * first] << 8 | c->name[2 * first + 1]) == KEYBOARD_SPACE) first++;
        // Codes are two bytes each, so with two leading blanks the copy starts at byte 4. The
        // array is zeroed and one byte longer than a full name, so an end mark remains; a name of
        // blanks alone copies nothing and gives an empty text.
        memcpy(name, c->name + 2 * first, 2 * (size_t)(KEYBOARD_NAME_PLACES - first));
    }
    if (message_window* w = window(task, 1)) w->message_set_text(w, name);
    set_entry(task, 2, t, ENTRY_ROW_HEADING + c->row);
    set_entry(task, 3, t, ENTRY_QUESTION);
    set_entry(task, 5, t, ENTRY_YES);
    set_entry(task, 6, t, ENTRY_NO);
    // Window 4 holds the count and stays hidden until the answer is yes.
    for (int32_t n = 0; n < 7; n++) set_visible(task, n, n != 4);
    if (cursor) {
        cursor->cursor_set_position(cursor, 90, 185 + 14 * c->choice);
        cursor->cursor_set_visible(cursor, 1);
    }
}

void new_game_confirm_input(new_game_confirm_record* c) {
    task_object* task = &c->task;
    const uint16_t down = pad_state.pad_pressed(0);
    auto* cursor = (message_cursor*)place(task, 7);
    switch (task->substate) {
    case CONFIRM_COUNTING: {
        // One is added on each run. Runs 1 to 100 play the counting sound; run 101 puts the count
        // back to 100, changes the text and starts the pause with its step at 0.
        if (++c->count <= COUNT_FULL) {
            sound_module.sound_play(SOUND_COUNT);
        } else {
            c->count = COUNT_FULL;
            set_entry(task, 3, texts(), ENTRY_COMPLETE);
            sound_module.sound_play(SOUND_COMPLETE);
            task->next_substate(task);
            task->set_step(task, 0);
        }
        if (message_window* w = window(task, 4)) {
            w->message_set_number(w, 1, c->count);
            w->message_set_align(w, 1);
        }
        break;
    }
    case CONFIRM_COMPLETE:
        task->set_step(task, task->step + 1);
        // The result is given only after 120 runs of pause, so the main task does not see the
        // choice while the bar is still filling.
        if (task->step >= COMPLETION_FRAMES) task->set_substate(task, NEW_GAME_CHOSEN);
        break;
    case CONFIRM_CLOSE:
        stplnmet_screen_funcs.window_anim_start(&c->name_panel, 0);
        stplnmet_screen_funcs.window_anim_start(&c->members_panel, 0);
        // The texts are hidden at once, while the empty panels go on shrinking in the next
        // substate.
        new_game_confirm_show(c, 0);
        task->next_substate(task);
        break;
    case CONFIRM_CLOSING:
        stplnmet_screen_funcs.window_anim_step(&c->name_panel);
        // Ending the task empties its place, which step 3 of newgame_choose_party waits for. The
        // name panel has the same number of frames and is started together with this one, so
        // testing one is enough.
        if (stplnmet_screen_funcs.window_anim_step(&c->members_panel)) task->set_state(task, TASK_STATE_END);
        break;
    case NEW_GAME_CHOSEN:
    // With a result set, input is ignored until the main task has read it.
    case NEW_GAME_CANCELLED: break;
    default: {
        int32_t choice = c->choice;
        // Up and down name an answer directly and do not toggle, so pressing up on yes changes
        // nothing and plays no sound.
        if (pad_action(down, ACTION_UP)) choice = 0;
        else if (pad_action(down, ACTION_DOWN)) choice = 1;
        if (choice != c->choice) {
            c->choice = choice;
            sound_module.sound_play(SOUND_CURSOR);
            if (cursor) cursor->cursor_set_position(cursor, 90, 185 + 14 * choice);
        }
        if (pad_action(down, ACTION_CIRCLE)) {
            sound_module.sound_play(SOUND_CONFIRM);
            // Choosing no has the same result as the cross button, a return to the party dialog,
            // but with the confirming sound.
            if (c->choice == 1) {
                task->set_substate(task, NEW_GAME_CANCELLED);
                break;
            }
            task->set_substate(task, CONFIRM_COUNTING);
            c->count = 0;
            // The answers and the cursor give way to the count, which uses window 4 beside the
            // changed text in window 3.
            set_visible(task, 5, 0);
            set_visible(task, 6, 0);
            if (cursor) cursor->cursor_set_visible(cursor, 0);
            set_entry(task, 3, texts(), ENTRY_COUNTING);
            if (message_window* w = window(task, 4)) {
                w->message_set_entry(w, texts(), ENTRY_PROGRESS);
                w->message_set_number(w, 1, c->count);
                w->message_set_align(w, 1);
                w->message_set_visible(w, 1);
            }
        } else if (pad_action(down, ACTION_CROSS)) {
            sound_module.sound_play(SOUND_CANCEL);
            task->set_substate(task, NEW_GAME_CANCELLED);
        }
        break;
    }
    }
}

void new_game_confirm_draw(new_game_confirm_record* c) {
    if (elapsed(c->name_clock, 4)) {
        c->name_clock = now();
        c->name_blink = (c->name_blink + 1) % 14;
    }
    const int32_t name_value = c->name_panel.value;
    if (name_value != 0) {
        // The name panel shrinks in width and the members' panel in height, each about its own
        // pivot. The blink value, 0 to 13, is the palette row of this picture only.
        draw(screen_sheet, 6, 55, 47, 6, c->name_blink, name_value, DRAW_SCALE_ONE, 55, 66);
        draw(screen_sheet, 2, 55, 47, 6, 0, name_value, DRAW_SCALE_ONE, 55, 66);
    }
    advance_icons(c->icon_frames, &c->icon_clock, c->row);
    const int32_t members = c->members_panel.value;
    if (members != 0) {
        // The icons are drawn without scaling, so they are shown only while the panel is fully
        // open and vanish as soon as it starts to close.
        if (members == WINDOW_ANIM_OPEN)
            for (int32_t m = 0; m < NEW_GAME_MEMBERS; m++) draw_icon(c->row, m, c->icon_frames[m], 87 + 56 * m, 108);
        draw(screen_sheet, 10, 55, 89, 5, 0, DRAW_SCALE_ONE, members, 160, 120);
        draw(screen_sheet, 9, 55, 89, 6, 0, DRAW_SCALE_ONE, members, 160, 120);
        if (members != WINDOW_ANIM_OPEN) draw(screen_sheet, 1, 0, 162, 6, 0, DRAW_SCALE_ONE, members, 160, 190);
    }
    const int32_t sub = c->task.substate;
    if (sub != CONFIRM_COUNTING && sub != CONFIRM_COMPLETE) return;
    draw(screen_sheet, 55, 81, 191, 5);
    gfx_layer* layer = gfx_module.gfx_find_layer(NEW_GAME_LAYER_KEY);
    const int32_t w = new_game_progress_width(c->count);
    // A count of 0 has no width, so no primitive is made for it.
    if (!layer || w <= 0) return;
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* q = (poly_g4_packet*)packet;
    prim_set_poly_g4(q);
    // Corners 0 and 2 are the left edge and 1 and 3 the right, so the colour runs from left to
    // right over the filled part, whatever its width.
    q->r0 = q->r2 = 127;
    q->g0 = q->g2 = 50;
    q->b0 = q->b2 = 242;
    q->r1 = q->r3 = 209;
    q->g1 = q->g3 = 47;
    q->b1 = q->b3 = 222;
    q->x0 = q->x2 = 84;
    q->x1 = q->x3 = (int16_t)(84 + w);
    q->y0 = q->y1 = 194;
    q->y2 = q->y3 = 206;
    ot_add_prim(layer->ot_entry(layer, 5), q);
    // The packet pointer moves on only after the primitive is complete. Without this the next
    // primitive would be written over the bar before it is drawn.
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_g4_packet));
}

task_object* new_game_scroller_new() {
    auto* s = (new_game_scroller_record*)task_create(new_game_scroller_task, (int32_t)sizeof(new_game_scroller_record), 0);
    s->set_picture = new_game_scroller_set_picture;
    s->set_layer = new_game_scroller_set_layer;
    return &s->task;
}

void new_game_scroller_set_picture(task_object* task, int32_t x, int32_t y) {
    auto* s = (new_game_scroller_record*)task;
    s->image_x = x;
    s->image_y = y;
    upload(BACKDROP_FILE << 16, x, y, "the background stays blank");
    // Lets the task leave its start state. It is set even when the upload finds no picture.
    s->loaded = 1;
}

void new_game_scroller_set_layer(task_object* task, int32_t key, int32_t slot) {
    auto* s = (new_game_scroller_record*)task;
    s->layer_key = key;
    s->slot = slot;
}

void new_game_scroller_task(task_object* task, void*) {
    auto* s = (new_game_scroller_record*)task;
    if (task->state == TASK_STATE_START) {
        if (!s->loaded) return;
        s->clocks[0] = s->clocks[1] = now();
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    const picture sheet = {BACKDROP_FRAMES, s->image_x, s->image_y};
    const int32_t limits[2] = {-176, -190};
    for (int32_t k = 0; k < 2; k++) {
        // The two moving pictures have different intervals, more than 1 and more than 2, so
        // picture 0 drifts faster than picture 1.
        if (elapsed(s->clocks[k], k + 1)) {
            s->positions[k].x -= 2;
            s->positions[k].y += 1;
            // Each move is 2 left and 1 down. Picture 0 reaches -176 after 88 moves, at y 88, and
            // picture 1 reaches -190 after 95, at y 95; both then jump back to the origin, so
            // these limits must suit the pictures' repeat.
            if (s->positions[k].x <= limits[k]) s->positions[k] = {0, 0};
            s->clocks[k] = now();
        }
        draw(sheet, k, s->positions[k].x, s->positions[k].y, s->slot);
    }
    draw(sheet, 2, 0, 0, s->slot);
}

task_object* new_game_ornaments_new() {
    return task_create(new_game_ornaments_task, (int32_t)sizeof(new_game_ornaments_record), 0);
}

void new_game_ornaments_task(task_object* task, void*) {
    auto* o = (new_game_ornaments_record*)task;
    if (task->state == TASK_STATE_START) {
        o->frame = 24;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (elapsed(o->clock, 4)) {
        o->clock = now();
        // The frames 24 to 35 form a loop of twelve, and the five ornaments share it, so they move
        // in step.
        if (++o->frame > 35) o->frame = 24;
    }
    const int32_t places[5][2] = {{51, 0}, {120, -20}, {167, -88}, {248, 13}, {288, 0}};
    for (const auto& p : places) draw(screen_sheet, o->frame, p[0], p[1], 6);
}

task_object* new_game_animation_new() {
    return task_create(new_game_animation_task, (int32_t)sizeof(new_game_animation_record), 0);
}

void new_game_animation_task(task_object* task, void*) {
    auto* a = (new_game_animation_record*)task;
    if (task->state == TASK_STATE_START) {
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (elapsed(a->clock, animation_table[a->index][0])) {
        a->clock = now();
        // The hold time tested above belongs to the frame now showing. The index then moves on,
        // and on reaching the closing row it returns to 0 at once, so that row is never drawn.
        if (animation_table[++a->index][1] == 0) a->index = 0;
    }
    draw(screen_sheet, animation_table[a->index][1], 0, 0, 6);
}
