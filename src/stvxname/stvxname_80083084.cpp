// STVXNAME, the creature name entry: the scene, the main task that alternates the list of the
// party's creatures with the keyboard naming the chosen one, the list screen and its input.
#include "src/stvxname/stvxname_80083084.h"

#include <cstring>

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

// Three levels of tasks pass control down: the scene creates the main task, which loads the files
// and then creates either the list or the keyboard as a child in one of its places. The list
// reports back through the owner's chosen field and the shared name_entry_cursor, and the main
// task acts on them once the list's place is empty. A chosen creature's name goes to the keyboard
// and the typed text is written back into the creature's record, after which the list is built
// anew. Cancelling starts a fade instead, and its end sends the game to the return map.
GAME_DATA(stvxname) stvxname_screen_funcs_record stvxname_screen_funcs = {
    stvxname_load_files, stvxname_files_pending, window_anim_start, window_anim_step};
// Party slot under the cursor, read by the list and the main task alike. It is reset only when the
// files are loaded, so a list rebuilt after the keyboard opens on the creature just named.
GAME_BSS(stvxname) int32_t name_entry_cursor;

namespace {

enum : int32_t {
    SHEET_FILE = 0x0289, // picture strips
    FRAMES_FILE = 0x0288, // sprite description
    SHEET_X = 640,
    SHEET_Y = 0,
    TEXT_FILE = 64, // plus records_language
    KEYBOARD_PICTURE_FILE = 0x0771,
    KEYBOARD_TEXT_FILE = 134, // plus records_language
    ANIM_FRAMES = 10,
    FADE_FRAMES = 30,
    FADE_SLOT = 6,
    // The list's windows: the executable's 14-pixel glyphs. The members' names draw with a
    // 14-pixel glyph layout of the overlay's own, whose tables and hand-over to the windows are
    // not known (src/README.md): they keep this set.
    GLYPH_SET = 1,
    // Windows of the list screen.
    WINDOW_TITLE = 0,
    WINDOW_HINT = 1,
    // The window numbers are also the list task's place numbers, so the three members take places
    // 2 to 4.
    WINDOW_MEMBER = 2, // three
    // Window animations of the list screen.
    ANIM_TITLE = 0,
    ANIM_HINT = 1,
    // Scales the cursor bar only; it opens after the member rows.
    ANIM_LIST = 2,
    ANIM_MEMBER = 3, // three
    // The member windows have their y written out as 71, 114 and 157 in name_entry_screen_new, 43
    // apart, so both must change together.
    ROW_STEP = 43,
    // Frames of the screen's sprite description.
    FRAME_TITLE = 29,
    FRAME_NAME_BACK = 30,
    FRAME_NAME_FRONT = 31,
    FRAME_CURSOR = 32,
    FRAME_HINT = 35,
    FRAME_DRIFT = 36,
    FRAME_BACKGROUND = 49,
    SLOT_NAME_FRONT = 1,
    SLOT_PANELS = 2,
    SLOT_BACKGROUND = 7,
    SCROLL_PERIOD = 96,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CIRCLE = 13,
    ACTION_CROSS = 14,
};

enum : uint32_t {
    SOUND_MOVE = 0x4001B,
    SOUND_CHOOSE = 0x4001C,
    SOUND_CANCEL = 0x800450BD,
};

const screen_layer_spec layers[] = {{3, NAME_ENTRY_LAYER_KEY}};
const screen_display_spec display = {0x5000, layers, 1, 0, 0, 0};

task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }
// The places hold the address of each window's task member, so the cast back needs task to stay
// the first member of message_window.
message_window* window(name_entry_screen_record* s, int32_t n) { return (message_window*)place(&s->task, n); }

const uint8_t* texts() { return cdload_module.cdload_load_file(TEXT_FILE + records_language); }

// Frame n of the screen's sprite description in slot, scaled by (sx, sy) about the pivot.
void draw(int32_t n, int32_t x, int32_t y, int32_t slot, int32_t palette_row = 0, int32_t sx = DRAW_SCALE_ONE,
          int32_t sy = DRAW_SCALE_ONE, int32_t pivot_x = 0, int32_t pivot_y = 0) {
    // The description is looked up on each call and a null result draws nothing. The file number
    // sits in the upper 16 bits of the key, with 0 below it.
    const uint8_t* bank = cdload_module.cdload_get_entry(FRAMES_FILE << 16);
    if (!bank || n < 0) return;
    // The sprite calls take no object and work on the current one. The previous sprite must be
    // current again before this local one goes out of scope, or sprite_current would be left
    // pointing at dead stack memory.
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(SHEET_X, SHEET_Y);
    sprite_bind_layer(NAME_ENTRY_LAYER_KEY, slot);
    sprite_set_palette_row(palette_row);
    sprite_set_scale(sx, sy, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, n, x, y);
    sprite_make_current(previous);
}

bool member_present(int32_t slot) { return gamestate_data.funcs.gamestate_party_member_kind(slot) >= 0; }

void anim_start(window_anim* a, int32_t open) { stvxname_screen_funcs.window_anim_start(a, open); }
// Advances the animation as well as testing it, so calling it twice in a frame would run it at
// double speed and skipping a call would hold it still.
bool anim_done(window_anim* a) { return stvxname_screen_funcs.window_anim_step(a) != 0; }

void show(name_entry_screen_record* s, int32_t n, int32_t visible) {
    if (message_window* w = window(s, n)) w->message_set_visible(w, visible);
}

// Leaves the window hidden when the slot has no creature. The name's own bytes are passed with -1,
// where the title and hint pass the text file and an entry number.
void show_member(name_entry_screen_record* s, int32_t slot) {
    message_window* w = window(s, WINDOW_MEMBER + slot);
    const int32_t creature = gamestate_data.funcs.gamestate_party_member(slot);
    if (!w || creature < 0) return;
    w->message_set_entry(w, (const uint8_t*)gamestate_data.funcs.gamestate_creature(creature)->name, -1);
    w->message_set_visible(w, 1);
}

void draw_list(name_entry_screen_record* s) {
    // True for one clock value in four, so at one call per count the cursor's 16 palette rows take
    // 64 counts and the names' 14 take 56.
    const bool tick = (gfx_module.gfx_clock() & 3) == 3;
    const window_anim* a = s->anims;
    if (a[ANIM_TITLE].value != 0)
        draw(FRAME_TITLE, 24, 21, SLOT_PANELS, 0, a[ANIM_TITLE].value, DRAW_SCALE_ONE, 24, 32);
    // The pivot is at x 320, so the hint widens from the right, while the title widens from its
    // left edge at x 24.
    if (a[ANIM_HINT].value != 0)
        draw(FRAME_HINT, 198, 192, SLOT_PANELS, 0, a[ANIM_HINT].value, DRAW_SCALE_ONE, 320, 206);
    if (a[ANIM_LIST].value != 0) {
        if (tick) s->cursor_blink = (s->cursor_blink + 1) % 16;
        // The bar grows in height about the middle of its row: for row 2, y is 86, the frame is
        // drawn at 135 and the pivot is at 157.
        const int32_t y = ROW_STEP * name_entry_cursor;
        draw(FRAME_CURSOR, 28, 49 + y, SLOT_PANELS, s->cursor_blink, DRAW_SCALE_ONE, a[ANIM_LIST].value, 109, 71 + y);
    }
    if (tick) s->name_blink = (s->name_blink + 1) % 14;
    for (int32_t slot = 0; slot < NAME_ENTRY_MEMBERS; slot++) {
        const int32_t kind = gamestate_data.funcs.gamestate_party_member_kind(slot);
        const int32_t value = a[ANIM_MEMBER + slot].value;
        if (kind < 0 || value == 0) continue;
        auto& m = s->members[slot];
        // Each member keeps its own clock and frame, so the icons animate independently of the
        // shared blink counters.
        if (keyboard_icon_due(&m.clock)) m.frame = keyboard_icon_next(kind, m.frame);
        const int32_t y = ROW_STEP * slot;
        draw(keyboard_icon_frame(kind, m.frame), 34, 55 + y, SLOT_PANELS, 0, value, DRAW_SCALE_ONE, 34, 55 + y);
        draw(FRAME_NAME_FRONT, 32, 53 + y, SLOT_NAME_FRONT, s->name_blink, value, DRAW_SCALE_ONE, 32, 79 + y);
        draw(FRAME_NAME_BACK, 32, 53 + y, SLOT_PANELS, 0, value, DRAW_SCALE_ONE, 32, 79 + y);
    }
}

void draw_background(name_entry_record* e) {
    draw(FRAME_BACKGROUND, 0, 0, SLOT_BACKGROUND);
    draw(FRAME_DRIFT, e->scroll, e->scroll, SLOT_BACKGROUND);
    // The flag flips on each call, so the drift moves one pixel right and down on every second
    // call and repeats after 192 calls, with scroll staying within 0 to 95.
    e->scroll_flag ^= 1;
    if (e->scroll_flag == 0 && ++e->scroll >= SCROLL_PERIOD) e->scroll = 0;
}

} // namespace

// Works in state 0 only; next_state keeps a second main task from being created on the following
// frame.
void stvxname_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(display);
    place(task, 0) = name_entry_new();
    task->next_state(task);
}

task_object* stvxname_entry() { return screen_scene_new(stvxname_scene, 1); }

void stvxname_load_files() {
    name_entry_cursor = 0;
    if (const uint8_t* sheet = screen_entry("stvxname", SHEET_FILE << 16, "the screen's pictures stay blank")) {
        // As with sprites, the tim calls use a current object, so the previous one is put back
        // before the local one goes away.
        tim_object* previous = tim_module;
        tim_object tim;
        tim_init(&tim);
        tim_set_image_pos(SHEET_X, SHEET_Y);
        tim_upload_file(sheet);
        tim_make_current(previous);
    }
    cdload_module.cdload_request(TEXT_FILE + records_language);
    cdload_module.cdload_request(KEYBOARD_PICTURE_FILE);
    cdload_module.cdload_request(KEYBOARD_TEXT_FILE + records_language);
}

// Must poll the same three files that stvxname_load_files requests, since the main task goes on as
// soon as this returns 0.
int32_t stvxname_files_pending() {
    return cdload_module.cdload_pending(TEXT_FILE + records_language) || cdload_module.cdload_pending(KEYBOARD_PICTURE_FILE) ||
                   cdload_module.cdload_pending(KEYBOARD_TEXT_FILE + records_language)
               ? 1
               : 0;
}

task_object* name_entry_new() {
    auto* e = (name_entry_record*)task_create(name_entry_task, (int32_t)sizeof(name_entry_record),
                                              NAME_ENTRY_PLACES * (int32_t)TASK_PLACE_SIZE);
    e->layer_key = NAME_ENTRY_LAYER_KEY;
    // Set here because name_entry_input calls it through the owner when the player cancels.
    e->fade_out = name_entry_fade_out;
    return &e->task;
}

void name_entry_task(task_object* task, void*) {
    auto* e = (name_entry_record*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // Substate 0 requests the files once; later frames only poll, and the list is not created
        // until nothing is pending.
        if (task->substate == 0) {
            stvxname_screen_funcs.stvxname_load_files();
            task->next_substate(task);
        } else if (!stvxname_screen_funcs.stvxname_files_pending()) {
            task->next_state(task);
        }
        break;
    case 1:
        name_entry_step(e);
        draw_background(e);
        break;
    case TASK_STATE_END:
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        break;
    default: break;
    }
}

// Substates 0 and 1 create the list and wait for it, 2 to 4 create the keyboard, take its text and
// wait for it to close before returning to 0, and 5 waits for the fade after a cancel.
void name_entry_step(name_entry_record* e) {
    task_object* task = &e->task;
    switch (task->substate) {
    case 0:
        if (!place(task, NAME_ENTRY_PLACE_LIST)) place(task, NAME_ENTRY_PLACE_LIST) = name_entry_screen_new(e);
        task->next_substate(task);
        break;
    case 1:
        // An empty place means the list has ended, closing animations included; only then is
        // chosen read.
        if (place(task, NAME_ENTRY_PLACE_LIST)) break;
        task->set_substate(task, e->chosen == NAME_ENTRY_CANCELLED ? 5 : 2);
        break;
    case 2:
        if (!place(task, NAME_ENTRY_PLACE_KEYBOARD)) {
            // The cursor still equals chosen here, as nothing moves it once the list has accepted
            // a choice.
            const int32_t creature = gamestate_data.funcs.gamestate_party_member(name_entry_cursor);
            const vexling_record* record = creature >= 0 ? gamestate_data.funcs.gamestate_creature(creature) : nullptr;
            if (!record) {
                // No creature in the slot: nothing to name, back to the list.
                task->set_substate(task, 0);
                break;
            }
            place(task, NAME_ENTRY_PLACE_KEYBOARD) = stvxname_keyboard_new((const uint8_t*)record->name, creature);
        }
        task->next_substate(task);
        break;
    case 3: {
        auto* k = (keyboard*)place(task, NAME_ENTRY_PLACE_KEYBOARD);
        if (!k || k->task.substate != KEYBOARD_FINISHED) break;
        const int32_t creature = gamestate_data.funcs.gamestate_party_member(name_entry_cursor);
        vexling_record* record = gamestate_data.funcs.gamestate_creature(creature);
        // The whole name field is cleared first, so that no byte of a longer old name stays.
        memset(record->name, 0, sizeof record->name);
        k->keyboard_take_text(&k->task, (uint8_t*)record->name);
        k->keyboard_finish(&k->task);
        task->next_substate(task);
        break;
    }
    case 4: {
        auto* k = (keyboard*)place(task, NAME_ENTRY_PLACE_KEYBOARD);
        // This tests the keyboard's state, while the step before tested its substate: the text is
        // ready first, and the keyboard closes only after keyboard_finish.
        if (!k || k->task.state != KEYBOARD_CLOSED) break;
        k->task.set_state(&k->task, TASK_STATE_END);
        task->set_substate(task, 0);
        break;
    }
    case 5: {
        task_object* fade = place(task, NAME_ENTRY_PLACE_FADE);
        // The fade was started at the button press, while the list was still closing, so it may
        // already be done on arrival here.
        if (fade && fade->state == FADE_DONE) task->set_state(task, TASK_STATE_END);
        break;
    }
    default: break;
    }
}

void name_entry_fade_out(task_object* task) {
    auto* fade = (fade_task_record*)fade_new(((name_entry_record*)task)->layer_key);
    fade->ot_entry = FADE_SLOT;
    place(task, NAME_ENTRY_PLACE_FADE) = &fade->task;
    fade->fade_start(&fade->task, 0, FADE_FRAMES);
}

task_object* name_entry_screen_new(name_entry_record* owner) {
    auto* s = (name_entry_screen_record*)task_create(name_entry_screen_task, (int32_t)sizeof(name_entry_screen_record),
                                                     NAME_ENTRY_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->owner = owner;
    s->layer_key = NAME_ENTRY_LAYER_KEY;
    const struct {
        int32_t place, x, y;
    } windows[] = {{WINDOW_TITLE, 32, 26}, {WINDOW_HINT, 216, 200}, {WINDOW_MEMBER, 75, 71},
                   {WINDOW_MEMBER + 1, 75, 114}, {WINDOW_MEMBER + 2, 75, 157}};
    // The windows start hidden, so no text shows before its panel has opened.
    for (const auto& w : windows) {
        message_window* m = message_open(s->layer_key, GLYPH_SET, w.x, w.y);
        m->message_set_ot_entry(m, 1);
        m->message_set_visible(m, 0);
        place(&s->task, w.place) = &m->task;
    }
    return &s->task;
}

void name_entry_screen_task(task_object* task, void*) {
    auto* s = (name_entry_screen_record*)task;
    window_anim* a = s->anims;
    if (task->state == TASK_STATE_START) {
        task->next_state(task);
        for (window_anim& r : s->anims) r.frames = ANIM_FRAMES;
        s->member_count = 0;
        // Only a count is kept, and the opening steps and the cursor use 0 to count - 1 as slot
        // numbers, so the filled slots are expected to come first.
        for (int32_t slot = 0; slot < NAME_ENTRY_MEMBERS; slot++)
            if (member_present(slot)) s->member_count++;
        return;
    }
    if (task->state != 1) return;
    switch (task->substate) {
    case 0:
        anim_start(&a[ANIM_TITLE], 1);
        anim_start(&a[ANIM_HINT], 1);
        task->next_substate(task);
        break;
    case 1: {
        // The title is stepped into a variable first so that both animations advance each frame;
        // joined directly by &&, the second would stand still until the first was done.
        const bool title = anim_done(&a[ANIM_TITLE]);
        if (!(anim_done(&a[ANIM_HINT]) && title)) break;
        message_window* t = window(s, WINDOW_TITLE);
        t->message_set_entry(t, texts(), 1);
        t->message_set_visible(t, 1);
        message_window* h = window(s, WINDOW_HINT);
        h->message_set_entry(h, texts(), 2);
        h->message_set_visible(h, 1);
        task->next_substate(task);
        task->set_step(task, 0);
        if (s->member_count > 0) anim_start(&a[ANIM_MEMBER], 1);
        break;
    }
    // The rows open one after another, with step as the slot: when a row's animation ends its name
    // appears and the next row starts. After the last row, or at once with no members, the cursor
    // bar opens.
    case 2: {
        const int32_t m = task->step;
        if (m < s->member_count) {
            if (!anim_done(&a[ANIM_MEMBER + m])) break;
            show_member(s, m);
            task->set_step(task, m + 1);
            if (m + 1 < s->member_count) {
                anim_start(&a[ANIM_MEMBER + m + 1], 1);
                break;
            }
        }
        anim_start(&a[ANIM_LIST], 1);
        task->next_substate(task);
        break;
    }
    case 3:
        if (anim_done(&a[ANIM_LIST])) task->next_substate(task);
        break;
    case 4:
        if (!name_entry_input(s)) break;
        task->next_substate(task);
        // Everything is set closing at once and the texts vanish immediately, but the next
        // substate steps only the cursor bar. The panels hold their size until it has closed, then
        // shrink together.
        for (window_anim& r : s->anims) anim_start(&r, 0);
        for (int32_t n = WINDOW_TITLE; n < (int32_t)WINDOW_MEMBER + NAME_ENTRY_MEMBERS; n++) show(s, n, 0);
        break;
    case 5:
        if (anim_done(&a[ANIM_LIST])) task->next_substate(task);
        break;
    case 6: {
        bool done = true;
        // No early exit from the loop, as each animation has to be stepped every frame.
        for (window_anim& r : s->anims)
            if (!anim_done(&r)) done = false;
        if (done) task->set_state(task, TASK_STATE_END);
        break;
    }
    default: break;
    }
    // Drawn after the step, so the panels use this frame's animation values.
    draw_list(s);
}

// Returns 1 once the list should close, with the result already in the owner's chosen. Movement
// also accepts held-button repeats, while circle and cross need a fresh press.
int32_t name_entry_input(name_entry_screen_record* s) {
    const uint16_t down = pad_state.pad_pressed(0);
    const uint16_t moved = (uint16_t)(down | pad_state.pad_repeat(0));
    // At least 1, so that with no members the wrap gives row 0 and not -1.
    const int32_t count = s->member_count > 0 ? s->member_count : 1;
    if (pad_action(moved, ACTION_UP)) {
        // Wraps at both ends: with three members, up from 0 goes to 2 and down from 2 goes to 0.
        name_entry_cursor = name_entry_cursor > 0 ? name_entry_cursor - 1 : count - 1;
        sound_module.sound_play(SOUND_MOVE);
    } else if (pad_action(moved, ACTION_DOWN)) {
        name_entry_cursor = name_entry_cursor < count - 1 ? name_entry_cursor + 1 : 0;
        sound_module.sound_play(SOUND_MOVE);
    }
    // Tested after the movement, so a direction and circle pressed in the same frame choose the
    // row just moved to.
    if (pad_action(down, ACTION_CIRCLE)) {
        sound_module.sound_play(SOUND_CHOOSE);
        s->owner->chosen = name_entry_cursor;
        return 1;
    }
    if (pad_action(down, ACTION_CROSS)) {
        sound_module.sound_play(SOUND_CANCEL);
        s->owner->chosen = NAME_ENTRY_CANCELLED;
        s->owner->fade_out(&s->owner->task);
        return 1;
    }
    return 0;
}
