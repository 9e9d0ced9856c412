// CNTY_SEL, the country (language) select: the entry clears video memory and loads the
// screen's sound bank; the scene either takes the preset language of the port's mod and goes
// on at once, or sets up the display and runs the choice of five languages.
#include "src/cnty_sel/cnty_sel_80082E8C.h"

#include <algorithm>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "runtime/psyq/prim_words.h"
#include "runtime/psyq/vram_images.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"

namespace {

// The upload in the scene and the sprites both use these image and palette positions, so a change
// here moves the pictures and their readers together. The highlight's frames run from 4 to 8, one
// for each of the five choices.
enum : int32_t {
    ACTION_START = 3,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    SOUND_CURSOR = 0x4001B,
    SOUND_CONFIRM = 0x4001C,
    MAP_MOVIE_JAPANESE = 0x0E01,
    MAP_MOVIE = 0x0E02,
    IMAGE_X = 640,
    IMAGE_Y = 0,
    PALETTE_X = 0,
    PALETTE_Y = 496,
    SLOT_PICTURES = 1,
    SLOT_FADE = 0,
    SCRIPT_END = 255,
    HIGHLIGHT_TICKS_MOST = 4,
    SUBTRACT = 2,
    MODE_PAGE_X = 320,
    FRAME_BACKDROP = 0,
    FRAME_HIGHLIGHT = 4, // + the choice
};

const screen_layer_spec cnty_sel_layers[] = {{3, CNTY_SEL_LAYER_KEY}};
const screen_display_spec cnty_sel_display = {0xA000, cnty_sel_layers, 1, 31, 31, 31};

// Each title piece: its frame, where it is drawn (also the pivot of its scale), whether its
// palette position is set, and which of its scales grows (the other stays 1).
struct piece_look {
    int32_t frame;
    int32_t x, y;
    bool palette;
    bool grows_x;
};
// Indexed by the template number N of the piece tasks: piece N draws frame N + 1 and lives in
// child place N + 1 of the select task. Pieces 0 and 2 grow in width, piece 1 in height.
const piece_look piece_looks[3] = {
    {1, 320, 20, false, true},
    {2, 148, 0, false, false},
    {3, 0, 158, true, true},
};

uint16_t pressed() { return pad_state.pad_pressed(0); }
// Cursor moves also accept the pad's repeat, so a held direction keeps stepping; the confirm reads
// only new presses.
uint16_t pressed_or_repeated() { return (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0)); }

// A sprite object on the layer's picture slot at the overlay's image position.
void sprite_begin(sprite_object* s) {
    sprite_init(s);
    s->sprite_bind_layer(CNTY_SEL_LAYER_KEY, SLOT_PICTURES);
    s->sprite_set_texture(IMAGE_X, IMAGE_Y);
}

// Frame of the picture file's sprite description; nothing when the description cannot be read.
void picture_draw(sprite_object* s, int32_t frame, int32_t x, int32_t y) {
    // The file number goes in the upper half of the key and the entry in the lower: entry 0 holds
    // the sprite descriptions, entry 1 the image strips that the scene uploads.
    if (const uint8_t* description = cdload_module.cdload_get_entry(CNTY_SEL_PICTURE_FILE << 16))
        s->sprite_draw(description, frame, x, y);
}

// Returns a reference, so assigning to it stores the child in the parent's place. n must be below
// the number of places the task was created with.
task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }

} // namespace

// Cursor row to language number. The order is not ascending: row 2 gives language 5 and row 3
// gives 4, so the cursor must go through this table.
GAME_DATA(cnty_sel) int32_t cnty_sel_languages[CNTY_SEL_CHOICES] = {2, 3, 5, 4, 6};
// First index the piece, second its phase: record 0 is for growing in over 10 frames, record 1 for
// shrinking over 5.
GAME_DATA(cnty_sel) cnty_sel_grow cnty_sel_grow_records[3][2] = {
    {{10, 4096, 0}, {5, 0, 4096}},
    {{10, 4096, 0}, {5, 0, 4096}},
    {{10, 4096, 0}, {5, 0, 4096}},
};
// Palette rows of the highlight after the confirm, each with its time in ticks. The times add up
// to 4 + 4 + 4 + 30 = 42, the same number that sub-state 8 of the select task waits past.
GAME_DATA(cnty_sel) cnty_sel_script_pair cnty_sel_confirm_script[5] = {
    {8, 4}, {9, 4}, {10, 4}, {11, 30}, {SCRIPT_END, 999},
};
GAME_DATA(cnty_sel) vram_rect cnty_sel_fade_rect = {0, -15, 320, 260};
GAME_DATA(cnty_sel) vram_rect cnty_sel_vram_rect = {0, 0, 1024, 512};

// The bank load is only begun before the scene is returned; the scene's state 0 holds everything
// else back until the sound module is no longer busy.
task_object* cnty_sel_entry() {
    ClearImage2(&cnty_sel_vram_rect, 0, 0, 0);
    task_object* scene = screen_scene_new(cnty_sel_scene, 1);
    sound_module.sound_load_bank(CNTY_SEL_SOUND_BANK);
    return scene;
}

void cnty_sel_scene(task_object* task, void* work) {
    (void)work;
    switch (task->state) {
    case 0: {
        // Returning without changing state makes this a poll: the same state runs again on the
        // next call, for the preset language as well as for the choice.
        if (sound_module.sound_busy()) return;
        if (patches.preset_language_active) {
            records_language = patches.preset_language_number;
            // Language 0 goes to its own map and every other number to the common one. Moving to
            // state 1, which does nothing here, keeps the request from being repeated on each
            // call.
            gamestate_data.funcs.gamestate_set_pending_map(records_language == 0 ? MAP_MOVIE_JAPANESE : MAP_MOVIE, 0);
            task->next_state(task);
            return;
        }
        screen_display_setup(cnty_sel_display);
        // The layer is added after the strips are uploaded on the console; the order does not
        // matter to either.
        tim_object tim;
        tim_init(&tim);
        tim.tim_set_image_pos(IMAGE_X, IMAGE_Y);
        tim.tim_set_palette_pos(PALETTE_X, PALETTE_Y);
        if (const uint8_t* strips = screen_entry("cnty_sel", CNTY_SEL_PICTURE_FILE << 16 | 1, "nothing uploaded"))
            tim.tim_upload_file(strips);
        // Without its pictures the screen still takes its choice.
        screen_entry("cnty_sel", CNTY_SEL_PICTURE_FILE << 16, "nothing drawn");
        // From here the child runs the whole choice, the language and the map change; the scene
        // itself idles in its next state.
        place(task, 0) = country_select_new();
        task->next_state(task);
        sound_module.sound_play(CNTY_SEL_MUSIC);
        return;
    }
    case 3:
        sound_module.sound_stop_sequence(CNTY_SEL_MUSIC);
        return;
    default:
        return;
    }
}

// The backdrop: a pattern scrolling down and right, and at the end the screen's fade-out.
namespace {

void backdrop_draw(country_backdrop_record* b) {
    sprite_object s;
    sprite_begin(&s);
    // Halving the scroll moves the pattern one pixel every two calls, and using it for both x and
    // y makes the path diagonal.
    picture_draw(&s, FRAME_BACKDROP, b->scroll / 2, b->scroll / 2);
}

void country_backdrop_task(task_object* task, void* work) {
    (void)work;
    auto* b = (country_backdrop_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        b->scroll = 0;
        return;
    case 1:
        b->scroll = (int16_t)((b->scroll + 1) % CNTY_SEL_SCROLL_PERIOD);
        backdrop_draw(b);
        return;
    case 2: {
        if (task->substate == 0) {
            b->counter = 0;
            task->next_substate(task);
        }
        b->scroll = (int16_t)((b->scroll + 1) % CNTY_SEL_SCROLL_PERIOD);
        backdrop_draw(b);
        // The level is taken before the counter goes up, so the fade begins at 0 and the end state
        // is set in the call that draws the level for CNTY_SEL_FADE_FRAMES - 1. The quad is
        // subtracted from the picture, so a higher level is darker.
        int32_t level = b->counter > CNTY_SEL_FADE_FRAMES - 1 ? 255 : b->counter * 255 / CNTY_SEL_FADE_FRAMES;
        b->counter++;
        gfx_layer* layer = gfx_module.gfx_find_layer(CNTY_SEL_LAYER_KEY);
        draw_flat_quad(layer->ot_entry(layer, SLOT_FADE), (uint8_t)level, (uint8_t)level, (uint8_t)level,
                       cnty_sel_fade_rect, 1, gpu_tpage_word(0, SUBTRACT, MODE_PAGE_X, 0));
        if (b->counter > CNTY_SEL_FADE_FRAMES - 1) task->set_state(task, TASK_STATE_END);
        return;
    }
    default:
        return;
    }
}

task_object* country_backdrop_new() {
    return task_create(country_backdrop_task, (int32_t)sizeof(country_backdrop_record), 0);
}

// A title piece grows in when first started and shrinks away when started again; its
// animated scale is 0 until then.
template <int32_t N>
void country_piece_task(task_object* task, void* work) {
    (void)work;
    auto* p = (country_piece_record*)task;
    const piece_look& look = piece_looks[N];
    // A reference to the one scale that moves, so the states below need not know whether the piece
    // grows in x or in y.
    int16_t& animated = look.grows_x ? p->scale_x : p->scale_y;
    switch (task->state) {
    case 0:
        task->next_state(task);
        p->scale_x = p->scale_y = (int16_t)DRAW_SCALE_ONE;
        animated = 0;
        p->phase = 0;
        return;
    // The start signal only arms the animation: this call still draws the old scale, and the
    // counting begins with the next one in state 1, sub-state 1.
    case 2:
        p->counter = 0;
        task->set_state(task, 1);
        task->set_substate(task, 1);
        break;
    case 1:
        if (task->substate == 1) {
            const cnty_sel_grow& g = cnty_sel_grow_records[N][p->phase];
            int32_t old = p->counter;
            p->counter++;
            // The old count is compared, so a 10-frame record reaches its target on step 10, holds
            // it on step 11 and closes on step 12. Going from 0 to 4096, step 1 gives 4096 * 1 /
            // 10 = 409.
            if (old <= g.frames) {
                animated = p->counter >= g.frames ? g.target
                                                  : (int16_t)(g.start + (g.target - g.start) * p->counter / g.frames);
            } else {
                // The phase flips only when a run closes, which is what makes the next start
                // shrink the piece. A start during the growth would replay the growth. g was bound
                // before the flip and still gives the finished record's target.
                p->phase ^= 1;
                animated = g.target;
                task->set_substate(task, 0);
            }
        }
        break;
    default:
        return;
    }
    sprite_object s;
    sprite_begin(&s);
    if (look.palette) s.sprite_set_palette8(PALETTE_X, PALETTE_Y);
    s.sprite_set_pivot(look.x, look.y);
    s.sprite_set_scale(p->scale_x, p->scale_y, DRAW_SCALE_ONE);
    picture_draw(&s, look.frame, look.x, look.y);
}

template <int32_t N>
task_object* country_piece_new() {
    return task_create(country_piece_task<N>, (int32_t)sizeof(country_piece_record), 0);
}

// The highlight of the choice: blinks while the player chooses, then plays its confirm
// script and is gone.
void highlight_set_choice(task_object* task, int32_t n) { ((country_highlight_record*)task)->choice = n; }

void country_highlight_task(task_object* task, void* work) {
    (void)work;
    auto* h = (country_highlight_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        return;
    case 1:
        // The counter wraps at 32 and each palette row lasts four calls, so the blink cycles
        // through rows 0 to 7.
        h->blink = (h->blink + 1) % 32;
        h->row = (int16_t)(h->blink / 4);
        break;
    case 2:
        if (task->substate == 0) {
            h->script_index = 0;
            h->time_left = (int16_t)cnty_sel_confirm_script[0].duration;
            task->next_substate(task);
        } else {
            // The cap of 4 ticks is no longer than the shortest script entry, so a slow frame
            // moves on by at most one entry and each row gets drawn. Overshoot is carried over: 1
            // tick left minus 4 gives -3, and the next entry of 4 starts with 1.
            h->time_left =
                (int16_t)(h->time_left - std::min<int32_t>(gfx_module.gfx_frame_ticks(), HIGHLIGHT_TICKS_MOST));
            while (h->time_left <= 0) {
                h->script_index++;
                h->time_left = (int16_t)(h->time_left + cnty_sel_confirm_script[h->script_index].duration);
            }
        }
        h->row = (int16_t)cnty_sel_confirm_script[h->script_index].row;
        // The end row is a marker and not a palette row, so the task leaves before drawing.
        if (h->row == SCRIPT_END) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        break;
    default:
        return;
    }
    sprite_object s;
    sprite_begin(&s);
    s.sprite_set_palette_row(h->row);
    picture_draw(&s, FRAME_HIGHLIGHT + h->choice, 0, 0);
}

task_object* country_highlight_new() {
    auto* h = (country_highlight_record*)task_create(country_highlight_task,
                                                     (int32_t)sizeof(country_highlight_record), 0);
    h->set_choice = highlight_set_choice;
    return &h->task;
}

void start(task_object* child) {
    // State 2 is the signal all the children share: the backdrop starts its fade, a piece its next
    // growth or shrinking, the highlight its confirm script.
    if (child) child->set_state(child, 2);
}

// Sub-state 7: the choice.
void choose(country_select_record* m) {
    task_object* task = &m->task;
    auto* highlight = (country_highlight_record*)place(task, CNTY_SEL_PLACE_HIGHLIGHT);
    // Confirm is tested first and wins over a direction pressed in the same call, so the language
    // stored is that of the row still highlighted. The cursor stops at both ends and does not
    // wrap.
    if (pad_action(pressed(), ACTION_START)) {
        sound_module.sound_play(SOUND_CONFIRM);
        start(&highlight->task);
        m->counter = 0;
        records_language = cnty_sel_languages[m->cursor];
        task->next_substate(task);
    } else if (pad_action(pressed_or_repeated(), ACTION_UP) && m->cursor > 0) {
        m->cursor--;
        sound_module.sound_play(SOUND_CURSOR);
    } else if (pad_action(pressed_or_repeated(), ACTION_DOWN) && m->cursor <= CNTY_SEL_CHOICES - 2) {
        m->cursor++;
        sound_module.sound_play(SOUND_CURSOR);
    }
    highlight->set_choice(&highlight->task, m->cursor);
}

// Sub-states 1, 3, 5, 8, 10 and 12: the next one once the counter has passed the wait.
void wait_past(country_select_record* m, int32_t frames) {
    // The select task raises the counter before each sub-state runs, so after a reset to 0 a wait
    // of 5 passes on its sixth call.
    if (m->counter > frames) m->task.next_substate(&m->task);
}

} // namespace

task_object* country_select_new() {
    // The third argument reserves the room for the child places; the children pass 0 because they
    // have none of their own.
    return task_create(country_select_task, (int32_t)sizeof(country_select_record),
                       CNTY_SEL_PLACES * (int32_t)TASK_PLACE_SIZE);
}

void country_select_task(task_object* task, void* work) {
    (void)work;
    auto* m = (country_select_record*)task;
    if (task->state == 0) {
        place(task, CNTY_SEL_PLACE_BACKDROP) = country_backdrop_new();
        place(task, 2) = country_piece_new<1>();
        place(task, 1) = country_piece_new<0>();
        place(task, 3) = country_piece_new<2>();
        m->cursor = 0;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    m->counter++;
    switch (task->substate) {
    case 0:
        start(place(task, 1));
        m->counter = 0;
        task->next_substate(task);
        break;
    case 1: wait_past(m, 5); break;
    case 2:
        m->counter = 0;
        start(place(task, 3));
        task->next_substate(task);
        break;
    case 3: wait_past(m, 10); break;
    case 4:
        m->counter = 0;
        start(place(task, 2));
        task->next_substate(task);
        break;
    case 5: wait_past(m, 5); break;
    case 6:
        place(task, CNTY_SEL_PLACE_HIGHLIGHT) = country_highlight_new();
        task->next_substate(task);
        break;
    case 7: choose(m); break;
    // This also outlasts the growth of the last piece, even when the player confirms at once, so
    // all three have flipped their phase before sub-state 9 starts them again to shrink.
    case 8: wait_past(m, 42); break;
    case 9:
        start(place(task, 1));
        start(place(task, 3));
        start(place(task, 2));
        m->counter = 0;
        task->next_substate(task);
        break;
    case 10: wait_past(m, 5); break;
    case 11:
        // The wait goes on counting from the pieces' shrinking: the map changes before the
        // fade has drawn all of its levels.
        start(place(task, CNTY_SEL_PLACE_BACKDROP));
        // The counter left sub-state 10 at 6 and is 7 here, so sub-state 12 begins at 8 and passes
        // at 31, on its 24th call.
        task->next_substate(task);
        break;
    case 12: wait_past(m, 30); break;
    case 13:
        gamestate_data.funcs.gamestate_set_pending_map(records_language == 0 ? MAP_MOVIE_JAPANESE : MAP_MOVIE, 0);
        task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
}
