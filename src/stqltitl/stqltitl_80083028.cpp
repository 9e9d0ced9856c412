// STQLTITL, the title stage: the entry and the scene that picks the sub-scene, the title's
// tasks (loader, title, menu, logo pieces, backdrop, fade) and the notice screen. The movies
// are stqltitl_80087000.cpp.
#include "src/stqltitl/stqltitl_80083028.h"

#include <cstdio>
#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/memcard.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"
#include "src/stqltitl/stqltitl_80087000.h"

namespace {

// Place numbers index the child places of one particular task, so they repeat: PLACE_TITLE and
// PLACE_FADE are both 0, the first in the scene's own places and the second in title_task's. A new
// child needs its number here and a larger count (SCENE_PLACES or TITLE_PLACES), because that
// count sizes the storage when the task is made.
enum : int32_t {
    SCENE_PLACES = 3,
    PLACE_TITLE = 0,
    PLACE_MOVIE = 1,
    PLACE_NOTICE = 2,
    SUBSCENE_TITLE = 0x00,
    SUBSCENE_NOTICE = 0x0D,
    // title_task's places
    PLACE_FADE = 0,
    PLACE_GLOW = 1,
    PLACE_RIGHT = 2,
    PLACE_LEFT = 3,
    PLACE_SHINE = 4,
    PLACE_MENU = 5,
    PLACE_BACKDROP = 6,
    TITLE_PLACES = 7,
    TITLE_SLOT = 2,
    PICTURE_SLOT = 0,
    LOGO_X = 640,
    LOGO_Y = 256,
    PALETTE_X = 0,
    LOGO_PALETTE_Y = 496,
    BACKDROP_PALETTE_Y = 499,
    BACKDROP_X = 768, // the first of four strips 64 apart
    SPARKLE_X = 960,
    ACTION_START = 3,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CONFIRM = 13,
    MENU_TIME_OUT = 599,
    FADE_STEPS = 30,
    SUBTRACT = 2,
    MODE_PAGE_X = 320,
    NOTICE_TIME_OUT = 17999,
};

enum : uint32_t {
    SOUND_CURSOR = 0x8004513E,
    SOUND_CONFIRM = 0x8004503C,
    SOUND_SPLIT = 0x8004113E,
};

const screen_layer_spec title_layers[] = {{2, TITLE_LAYER_KEY}};
// The display points at the layer list above it and gives its length as 1, so a second layer needs
// both the list and the count changed.
const screen_display_spec title_display = {0x14000, title_layers, 1, 0, 0, 0};
const screen_layer_spec notice_layers[] = {{2, NOTICE_LAYER_KEY}};
const screen_display_spec notice_display = {0xA000, notice_layers, 1, 31, 31, 31};

// Returns a reference, so callers can store a child in the place as well as test whether it is
// empty.
task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }

uint16_t pressed() { return pad_state.pad_pressed(0); }
// Used for the cursor, so that a held direction keeps acting; confirming and starting go through
// pressed() alone and need a fresh press.
uint16_t pressed_or_repeated() { return (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0)); }

// Frame of the sprite description in entry; nothing when the entry cannot be read.
void draw_entry(sprite_object* s, int32_t entry, int32_t frame, int32_t x, int32_t y) {
    // The entry is looked up again at each draw and no pointer is kept, so an entry that cannot be
    // read costs its picture and nothing else.
    if (const uint8_t* description = cdload_module.cdload_get_entry(entry)) s->sprite_draw(description, frame, x, y);
}

// A picture's strips uploaded, unless they cannot be read.
void upload_entry(tim_object* tim, int32_t entry) {
    if (const uint8_t* strips = screen_entry("stqltitl", entry, "not uploaded")) tim->tim_upload_file(strips);
}

// A sprite object on the title's layer, slot 0, at the logo's image and palette.
void logo_sprite(sprite_object* s) {
    sprite_init(s);
    s->sprite_bind_layer(TITLE_LAYER_KEY, PICTURE_SLOT);
    s->sprite_set_texture(LOGO_X, LOGO_Y);
    s->sprite_set_palette8(PALETTE_X, LOGO_PALETTE_Y);
}

// Builds a new sprite object on each call, so one piece's palette row cannot carry over to the
// next. It depends on title_logo_description, which title_images_load sets; that has to run before
// the first logo piece draws.
void draw_logo_frame(int32_t frame, int32_t row, int32_t x, int32_t y) {
    sprite_object s;
    logo_sprite(&s);
    s.sprite_set_palette_row(row);
    draw_entry(&s, title_logo_description, frame, x, y);
}

} // namespace

// The loader task calls title_images_load through this table, so a replaced pointer takes effect
// there.
GAME_DATA(stqltitl) stqltitl_screen_funcs_record stqltitl_screen_funcs = {
    title_images_load, window_anim_start, window_anim_step, slide_start, slide_step,
};
GAME_DATA(stqltitl) title_script_pair title_backdrop_scripts[TITLE_SCRIPTS][TITLE_SCRIPT_PAIRS];
// Indexed by records_language. The upper half of a value is the file and the lower half the entry
// within it: 0x08A40001 is entry 1 of file 0x08A4. Languages 2 to 6 share one file and differ in
// the frames taken from title_menu_frames.
GAME_DATA(stqltitl) title_logo_entries title_logo_table[TITLE_LANGUAGES] = {
    {0x08860001, 0x08860000}, {0x08A40001, 0x08A40000}, {0x094D0001, 0x094D0000}, {0x094D0001, 0x094D0000},
    {0x094D0001, 0x094D0000}, {0x094D0001, 0x094D0000}, {0x094D0001, 0x094D0000},
};
GAME_BSS(stqltitl) int32_t title_logo_description;

// The menu's frames (press start, new game, continue) by language.
GAME_DATA(stqltitl) int16_t title_menu_frames[TITLE_LANGUAGES][3] = {
    {8, 9, 10}, {8, 9, 10}, {8, 9, 10}, {17, 18, 19}, {11, 12, 13}, {20, 21, 22}, {14, 15, 16},
};

task_object* stqltitl_entry() { return screen_scene_new(stqltitl_scene, SCENE_PLACES); }

// Acts once, in state 0: it picks the child scene from the low byte of the current map, then moves
// the state on so that later calls return at once.
void stqltitl_scene(task_object* task, void* work) {
    (void)work;
    if (task->state != 0) return;
    const int32_t map = gamestate_data.funcs.gamestate_current_map();
    const int32_t low = map & 0xFF;
    if (low == SUBSCENE_TITLE) {
        screen_display_setup(title_display);
        place(task, PLACE_TITLE) = title_load_new();
    } else if (low == SUBSCENE_NOTICE) {
        // Tested before the movies because 0x0D also lies within the range of the 14 movie records
        // and would otherwise be taken for one.
        place(task, PLACE_NOTICE) = notice_scene_new();
    } else if (low <= TITLE_MOVIES) {
        // Movie sub-scenes count from 1 and movie records from 0, so sub-scene 1 plays record 0.
        place(task, PLACE_MOVIE) = movie_scene_task_new(low - 1);
    } else {
        // Changed from the console, which read past the 14 movie records: a damaged request
        // goes back to the title.
        port_log("stqltitl: map 0x%04X names no movie, back to the title", (uint32_t)map);
        gamestate_data.funcs.gamestate_set_pending_map(MAP_TITLE, 0);
    }
    task->next_state(task);
}

// Uploads the logo for the current language and the four backdrop strips, and notes which
// description the logo frames are drawn from. One tim object serves for all uploads, so a position
// set on it holds until it is set again.
void title_images_load() {
    // A language outside the table falls back to row 0, as title_menu_draw does, so pictures and
    // menu frames stay matched.
    const title_logo_entries& entries =
        title_logo_table[records_language >= 0 && records_language < TITLE_LANGUAGES ? records_language : 0];
    tim_object tim;
    tim_init(&tim);
    tim.tim_set_image_pos(LOGO_X, LOGO_Y);
    tim.tim_set_palette_pos(PALETTE_X, LOGO_PALETTE_Y);
    upload_entry(&tim, entries.strips);
    tim.tim_set_palette_pos(PALETTE_X, BACKDROP_PALETTE_Y);
    // Entries 4, 5, 6 and 7 go to x 768, 832, 896 and 960. The first three hold the backdrop and
    // the last, at SPARKLE_X, the sparkles. The palette position stays the same for the four.
    for (int32_t e = 4; e <= 7; e++) {
        tim.tim_set_image_pos(BACKDROP_X + (e - 4) * TIM_PAGE_STEP, 0);
        upload_entry(&tim, TITLE_BACKDROP_FILE << 16 | e);
    }
    title_logo_description = entries.description;
    // The descriptions the title draws from; one that cannot be read leaves its pictures out.
    screen_entry("stqltitl", entries.description, "not drawn");
    // Entries 0 to 2 describe the backdrop's strips, 3 and 8 the sparkles. The returned pointers
    // are dropped here, since draw_entry fetches the entries itself.
    for (int32_t e : {0, 1, 2, 3, 8}) screen_entry("stqltitl", TITLE_BACKDROP_FILE << 16 | e, "not drawn");
}

// The loader: waits for the title music's bank, uploads the pictures and runs the title.
namespace {

void title_load_task(task_object* task, void* work) {
    (void)work;
    switch (task->state) {
    case 0:
        // The bank was requested in title_load_new; until the sound module is no longer busy the
        // task stays in state 0 and nothing is uploaded.
        if (sound_module.sound_busy()) return;
        task->next_state(task);
        stqltitl_screen_funcs.title_images_load();
        return;
    case 1:
        // The first pass makes the title and later passes watch its place. When the place is empty
        // the title has gone and the loader ends too.
        if (task->substate == 0) {
            place(task, 0) = title_task_new(task);
            task->next_substate(task);
        } else if (!place(task, 0)) {
            task->set_state(task, TASK_STATE_END);
        }
        return;
    default:
        return;
    }
}

} // namespace

// Makes the task with room for one child and asks for the sound bank straight away, so that the
// wait in state 0 has something to wait for. The cast relies on the task being the record's first
// member.
task_object* title_load_new() {
    auto* l = (title_load_record*)task_create(title_load_task, (int32_t)sizeof(title_load_record), TASK_PLACE_SIZE);
    l->layer_key = TITLE_LAYER_KEY;
    l->slot = TITLE_SLOT;
    sound_module.sound_load_bank(TITLE_SOUND_BANK);
    return &l->task;
}

// The logo's pieces: two slides and a glow, and the shine.
namespace {

// One piece's slide: the frame it shows, how far from its resting place it starts, and that
// resting place. The arrays below hold the course for language 0 first, then the one for the other
// languages.
struct slide_course {
    int32_t frame;
    int32_t step; // x = c * step / 10 + end x for c = 10 down to 0
    int32_t end_x, end_y;
};
const slide_course left_slides[2] = {{0, -320, 17, 61}, {0, -320, 19, 24}};
const slide_course right_slides[2] = {{1, 320, 207, 34}, {1, 320, 19, 111}};

// One glow's look: frame 4 steps through palette rows at x, y, and frame 2 appears at end_x, end_y
// when the stepping is over.
struct glow_look {
    int32_t end_x, end_y; // frame 2, shown at the end
    int32_t x, y;         // frame 4, whose row steps
    bool back_down;       // rows 0 .. 11 .. 0, frame 4 hidden at the end
};
const glow_look glows[2] = {{49, 121, 37, 114, false}, {253, 100, 243, 90, true}};
enum : int32_t { GLOW_ROWS = 12, GLOW_FRAME = 4, GLOW_END_FRAME = 2, SLIDE_STEPS = 10 };

// Index into the two-entry tables of the logo pieces: 0 for language 0, 1 for the rest.
int32_t language_kind() { return records_language == 0 ? 0 : 1; }

// Works in state 1 alone. A start sent before the piece has run its state 0, or after it has
// reached state 2, is dropped.
void sprite_start(task_object* task) {
    if (task->state == 1) task->set_substate(task, 1);
}

// One body for both slides; the template argument selects the table of courses. State 0 picks the
// way in, state 1 waits for the start and then slides, state 2 keeps the piece drawn at rest.
template <const slide_course* COURSES>
void title_slide_task(task_object* task, void* work) {
    (void)work;
    auto* p = (title_sprite_record*)task;
    const slide_course& c = COURSES[language_kind()];
    switch (task->state) {
    case 0:
        // With start_shown set the piece skips the slide and goes straight to its resting place.
        if (p->start_shown)
            task->set_state(task, 2);
        else
            task->next_state(task);
        return;
    case 1:
        if (task->substate == 0) return; // invisible until started
        // For the left piece with step -320 and end 17, counter 0 gives x -303, counter 1 gives
        // -271 and counter 10 gives 17. That is 32 pixels a call over 11 calls, with the last one
        // exactly on the end position.
        p->a = (SLIDE_STEPS - p->counter) * c.step / SLIDE_STEPS + c.end_x;
        p->b = c.end_y;
        if (++p->counter > SLIDE_STEPS) task->set_state(task, 2);
        break;
    case 2:
        // Sets the resting position once. This matters for a piece that was shown at once, which
        // never computed a position in state 1.
        if (task->substate == 0) {
            p->a = c.end_x;
            p->b = c.end_y;
            task->next_substate(task);
        }
        break;
    default:
        return;
    }
    draw_logo_frame(c.frame, 0, p->a, p->b);
}

// Steps frame 4 through its palette rows after the start, then holds the end picture. Whether
// frame 4 stays on in that picture depends on back_down.
void title_glow_task(task_object* task, void* work) {
    (void)work;
    auto* p = (title_sprite_record*)task;
    const glow_look& g = glows[language_kind()];
    // Going up takes 12 calls, rows 0 to 11. Going up and back takes 23, because the top row is
    // shown once: 2 * 12 - 1.
    const int32_t steps = g.back_down ? 2 * GLOW_ROWS - 1 : GLOW_ROWS;
    switch (task->state) {
    case 0:
        if (p->start_shown)
            task->set_state(task, 2);
        else
            task->next_state(task);
        return;
    case 1:
        if (task->substate == 0) return;
        // Counters 0 to 11 are the row itself. After that the row mirrors: counter 12 gives 22 -
        // 12 = 10 and counter 22 gives 0.
        p->a = p->counter < GLOW_ROWS ? p->counter : 2 * (GLOW_ROWS - 1) - p->counter;
        draw_logo_frame(GLOW_FRAME, p->a, g.x, g.y);
        if (++p->counter >= steps) task->set_state(task, 2);
        return;
    case 2:
        if (task->substate == 0) {
            p->a = g.back_down ? 0 : GLOW_ROWS - 1;
            p->b = 1;
            task->next_substate(task);
        }
        // Without back_down frame 4 remains at its last row, 11, under the same call that adds
        // frame 2; with it, frame 2 is left alone on the screen.
        if (!g.back_down) draw_logo_frame(GLOW_FRAME, p->a, g.x, g.y);
        draw_logo_frame(GLOW_END_FRAME, 0, g.end_x, g.end_y);
        return;
    default:
        return;
    }
}

enum : int32_t { SHINE_FRAME = 6, SHINE_X = 29, SHINE_Y = 209 };
// The shine's two glowing frames: frame, place and last row.
const struct {
    // Frame 3 ends at row 11 and frame 5 at row 7, so the two stop at different times.
    int32_t frame, x, y, last;
} shine_rows[2] = {{3, 8, 28, 11}, {5, 20, 202, 7}};

// Draws one steady frame and two whose palette rows climb independently. State 1 does not lead to
// state 2: once both rows are done it goes on drawing the same picture that state 2 shows at once
// for start_shown.
void title_shine_task(task_object* task, void* work) {
    (void)work;
    auto* p = (title_shine_record*)task;
    switch (task->state) {
    case 0:
        if (p->start_shown)
            task->set_state(task, 2);
        else
            task->next_state(task);
        return;
    case 1:
        if (task->substate == 0) return;
        // The first call after the start sets both rows to 0 and draws them there; stepping begins
        // with the next call, so row 0 is seen.
        if (task->substate == 1) {
            p->visible = 1;
            for (title_row_cursor& r : p->rows) r = {0, 0, 0};
            task->next_substate(task);
        } else {
            for (int32_t k = 0; k < 2; k++) {
                title_row_cursor& r = p->rows[k];
                // A finished row keeps its last value. Done is set on the call after the last row
                // is reached, so frame 5 is done one call after row 7 first shows.
                if (r.done) continue;
                if (r.row < shine_rows[k].last)
                    r.row++;
                else
                    r.done = 1;
            }
        }
        break;
    case 2:
        for (int32_t k = 0; k < 2; k++) p->rows[k] = {0, (int16_t)shine_rows[k].last, 1};
        p->visible = 1;
        break;
    default:
        return;
    }
    draw_logo_frame(SHINE_FRAME, 0, SHINE_X, SHINE_Y);
    for (int32_t k = 0; k < 2; k++) draw_logo_frame(shine_rows[k].frame, p->rows[k].row, shine_rows[k].x, shine_rows[k].y);
}

// Makes a slide or a glow, depending on the main function passed in. Both share
// title_sprite_record, which is what start_piece casts to.
task_object* title_sprite_new(task_main_fn main) {
    auto* p = (title_sprite_record*)task_create(main, (int32_t)sizeof(title_sprite_record), 0);
    p->layer_key = TITLE_LAYER_KEY;
    p->slot = PICTURE_SLOT;
    p->start = sprite_start;
    return &p->task;
}

task_object* title_shine_new() {
    auto* p = (title_shine_record*)task_create(title_shine_task, (int32_t)sizeof(title_shine_record), 0);
    p->layer_key = TITLE_LAYER_KEY;
    p->slot = PICTURE_SLOT;
    p->start = sprite_start;
    return &p->task;
}

// Accepts an empty place. The piece must be a title_sprite_record; the shine, menu and backdrop
// have records of their own and are started through those.
void start_piece(task_object* piece) {
    if (piece) ((title_sprite_record*)piece)->start(piece);
}

} // namespace

// The backdrop and its sparkles.
int32_t anim_script_step(title_script_cursor* cursor, const title_script_pair* script) {
    // Read before the cursor moves, so the caller gets the frame that was current on entry. With
    // durations 5 and 3, five calls return the first pair's frame and the next three the second's.
    const int32_t frame = script[cursor->index].frame;
    cursor->left--;
    // Adding the duration to what is left, rather than replacing it, lets the loop pass over pairs
    // that last no time. It stops only when left is positive, so a script needs a positive
    // duration somewhere and an end mark; the backdrop skips unfilled scripts before calling.
    while (cursor->left <= 0) {
        cursor->index++;
        // The end mark is not a pair to show: the cursor returns to the first pair and takes its
        // duration.
        if (script[cursor->index].frame == TITLE_SCRIPT_END) {
            cursor->index = 0;
            cursor->left = (int16_t)(cursor->left + script[0].duration);
        } else {
            cursor->left = (int16_t)(cursor->left + script[cursor->index].duration);
        }
    }
    return frame;
}

namespace {

// Possible places for script 6; the next table serves script 7. One of each is drawn by lot when
// the backdrop starts and kept from then on.
const int16_t first_places[3][2] = {{16, 165}, {265, 85}, {200, 0}};
const int16_t second_places[5][2] = {{150, 0}, {282, 8}, {290, 178}, {0, 0}, {0, 108}};

// A script the disc import did not fill (its first pair lasts no time) shows nothing.
bool script_filled(int32_t k) { return title_backdrop_scripts[k][0].duration != 0; }

// Moves from the plain backdrop to the one with sparkles; ignored unless the task is in state 1.
void backdrop_start(task_object* task) {
    if (task->state == 1) task->set_state(task, 2);
}

// State 1 draws the three backdrop strips alone, state 2 adds the sparkles. One sprite object
// serves for both, so its texture position is set again before each kind is drawn.
void title_backdrop_task(task_object* task, void* work) {
    (void)work;
    auto* b = (title_backdrop_record*)task;
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    if (task->state != 1 && task->state != 2) return;
    sprite_object s;
    sprite_init(&s);
    s.sprite_bind_layer(TITLE_LAYER_KEY, PICTURE_SLOT);
    s.sprite_set_palette8(PALETTE_X, BACKDROP_PALETTE_Y);
    if (task->state == 2) {
        if (task->substate == 0) {
            for (int32_t k = 0; k < TITLE_SCRIPTS; k++)
                b->cursors[k] = {0, (int16_t)title_backdrop_scripts[k][0].duration};
            // Lengthens the first pair of scripts 6 and 7 by a random 0 to 299 and 0 to 239 calls,
            // so the two do not begin in step. The wrap in anim_script_step uses the plain
            // duration, so the delay applies to the first round only.
            b->cursors[6].left = (int16_t)(b->cursors[6].left + pad_random.pad_random_next() % 300);
            b->cursors[7].left = (int16_t)(b->cursors[7].left + pad_random.pad_random_next() % 240);
            const int16_t* first = first_places[pad_random.pad_random_next() % 3];
            const int16_t* second = second_places[pad_random.pad_random_next() % 5];
            b->positions[0][0] = first[0];
            b->positions[0][1] = first[1];
            b->positions[1][0] = second[0];
            b->positions[1][1] = second[1];
            task->next_substate(task);
        }
        // Linked before the backdrop, the sparkles are drawn over it.
        s.sprite_set_texture(SPARKLE_X, 0);
        for (int32_t k = 0; k < TITLE_SCRIPTS; k++) {
            if (!script_filled(k)) continue;
            const int32_t frame = anim_script_step(&b->cursors[k], title_backdrop_scripts[k]);
            // The cursor has already moved on by this point, so a pair that shows nothing still
            // takes its time.
            if (frame == TITLE_SCRIPT_NOTHING) continue;
            // Scripts 0 to 3 draw from entry 3 and the later ones from entry 8. Scripts 0 to 5 are
            // placed at the origin; 6 and up take the positions chosen at the start.
            const int32_t entry = TITLE_BACKDROP_FILE << 16 | (k < 4 ? 3 : 8);
            const int32_t x = k < 6 ? 0 : b->positions[k - 6][0];
            const int32_t y = k < 6 ? 0 : b->positions[k - 6][1];
            draw_entry(&s, entry, frame, x, y);
        }
    }
    // Strip e has its own description, entry e, and its own texture position, 64 further right
    // each time. All are drawn at 0, 0, so the offsets on the screen come from the descriptions.
    for (int32_t e = 0; e < 3; e++) {
        s.sprite_set_texture(BACKDROP_X + e * TIM_PAGE_STEP, 0);
        draw_entry(&s, TITLE_BACKDROP_FILE << 16 | e, 0, 0, 0);
    }
}

task_object* title_backdrop_new(int32_t argument) {
    auto* b = (title_backdrop_record*)task_create(title_backdrop_task, (int32_t)sizeof(title_backdrop_record), 0);
    b->argument = argument;
    b->layer_key = TITLE_LAYER_KEY;
    b->slot = PICTURE_SLOT;
    b->start = backdrop_start;
    return &b->task;
}

} // namespace

// The fade to black before the title leaves.
int32_t title_fade_level(int32_t n) {
    if (n > FADE_STEPS - 1) return 255;
    // 1024 is a quarter turn and 4096 stands for 1.0, so the level rises fast and then flattens.
    // For n 15 the angle is 512 and the sine 2896; 2896 * 30 / 4096 is 21, and 21 * 255 / 30 gives
    // 178. The division by 4096 comes before the multiplication by 255, which limits the result to
    // 30 coarse steps.
    const int32_t s = gte_sin(n * 1024 / FADE_STEPS);
    return s * FADE_STEPS / 4096 * 255 / FADE_STEPS;
}

namespace {

// The triangles' outer corners: each edge of the fade's rectangle.
const int16_t fade_corners[4][4] = {
    {0, -15, 320, -15}, {320, -15, 320, 260}, {0, 260, 320, 260}, {0, -15, 0, 260},
};

} // namespace

// Darkens the picture with four shaded triangles that meet at 160, 120 and together cover the
// rectangle, followed by the packet that sets the blending mode.
void title_fade_draw(int32_t level) {
    gfx_layer* layer = gfx_module.gfx_find_layer(TITLE_LAYER_KEY);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, PICTURE_SLOT);
    const auto centre = (uint8_t)level;
    // The edges get twice the centre's level, capped at 255, so the picture darkens from the
    // outside in. Level 100 gives edges of 200; from level 128 up they are at 255.
    const auto edge = (uint8_t)(2 * level > 255 ? 255 : 2 * level);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    for (const int16_t* c : fade_corners) {
        auto* t = (poly_g3_packet*)packet;
        // Must come before prim_set_semitrans: it writes the whole primitive code, and the
        // semi-transparency flag is a bit within that code.
        prim_set_poly_g3(t);
        prim_set_semitrans(t, 1);
        t->r0 = t->g0 = t->b0 = centre;
        t->x0 = 160;
        t->y0 = 120;
        t->r1 = t->g1 = t->b1 = edge;
        t->x1 = c[0];
        t->y1 = c[1];
        t->r2 = t->g2 = t->b2 = edge;
        t->x2 = c[2];
        t->y2 = c[3];
        ot_add_prim(entry, t);
        packet += sizeof(poly_g3_packet);
    }
    // Linked after the triangles, the mode packet is drawn before them and makes them subtract.
    prim_set_draw_mode(packet, 0, 1, gpu_tpage_word(0, SUBTRACT, MODE_PAGE_X, 0), nullptr);
    ot_add_prim(entry, packet);
    // The packets were written directly at the shared packet pointer. Moving it past the four
    // triangles and the mode packet keeps the next drawing from overwriting them.
    gfx_module.gfx_set_packet_ptr(packet + sizeof(draw_mode_packet));
}

namespace {

// Restarts the fade from the beginning, clearing done first so that is_done does not report an
// earlier run.
void fade_start_method(task_object* task) {
    auto* f = (title_fade_record*)task;
    f->done = 0;
    f->counter = 0;
    task->set_substate(task, 1);
}

int32_t fade_is_done(task_object* task) { return ((title_fade_record*)task)->done; }

} // namespace

// State 0 clears the record, state 1 draws. Substate 1 within it is the running fade; substate 0
// holds whatever level was reached.
void title_fade_task(task_object* task, void* work) {
    (void)work;
    auto* f = (title_fade_record*)task;
    if (task->state == 0) {
        task->next_state(task);
        f->done = 0;
        f->level = 0;
        return;
    }
    if (task->state != 1) return;
    if (task->substate == 1) {
        // The level is taken before the counter goes up, so the fade runs through n 0 to 29 in 30
        // calls. The last, n 29, gives 246, with the edges at 255.
        f->level = (int16_t)title_fade_level(f->counter);
        if (++f->counter >= FADE_STEPS) {
            task->set_substate(task, 0);
            f->done = 1;
        }
    }
    // Drawn outside the substate test, so the picture stays dark after the fade is done and until
    // the title is taken down. Before the start the level is 0 and nothing is subtracted.
    title_fade_draw(f->level);
}

task_object* title_fade_new() {
    auto* f = (title_fade_record*)task_create(title_fade_task, (int32_t)sizeof(title_fade_record), 0);
    f->start = fade_start_method;
    f->is_done = fade_is_done;
    return &f->task;
}

// The menu: the press-start prompt, then new game or continue.
namespace {

enum : int32_t { ITEM_X = 79, ITEM_Y_SPLIT = 166, ITEM_Y_NEW = 154, ITEM_Y_CONTINUE = 174, HIGHLIGHT_FRAME = 7 };
// Indexed by the menu's cursor: 0 is new game, 1 is continue, and 2 is the press-start prompt.
const int32_t cursor_places[3][2] = {{ITEM_X, ITEM_Y_NEW}, {ITEM_X, ITEM_Y_CONTINUE}, {ITEM_X, ITEM_Y_SPLIT}};

void menu_start(task_object* task) {
    if (task->state == 1) task->set_substate(task, 1);
}

// Skips the six-call wait and opens the prompt at once. It sets the same fields as the end of
// substate 1, so a change to one belongs in the other.
void menu_show_now(task_object* task) {
    auto* m = (title_menu_record*)task;
    if (task->state != 1) return;
    m->highlight_shown = 1;
    m->cursor = 2;
    m->counter = 0;
    task->set_substate(task, 2);
}

// Stays 0 until the player has chosen or the prompt has timed out; the title polls it for a
// nonzero value.
int32_t menu_result(task_object* task) { return ((title_menu_record*)task)->result; }

void menu_items_at(title_menu_record* m, int32_t y0, int32_t y1) {
    m->item_x[0] = m->item_x[1] = ITEM_X;
    m->item_y[0] = y0;
    m->item_y[1] = y1;
}

// Blinks every 4th frame; whether the third blink is done.
bool blink_done(title_menu_record* m) {
    // Needs counter and blink at 0 beforehand, which is why both are cleared where a button is
    // accepted. Blink then rises on calls 4, 8 and 12, and the 12th returns true.
    if (++m->counter % 4 == 0) m->blink++;
    return m->blink >= 3;
}

// State 1 is the prompt and its split into two items, state 2 the choice between them. Substate 0
// of state 1 returns before the drawing at the end, so the menu is unseen until it is started.
void title_menu_task(task_object* task, void* work) {
    (void)work;
    auto* m = (title_menu_record*)task;
    switch (task->state) {
    case 0:
        if (m->start_shown)
            task->set_state(task, 2);
        else
            task->next_state(task);
        m->result = 0;
        return;
    case 1:
        switch (task->substate) {
        case 0: return; // nothing drawn until started
        case 1:
            if (++m->counter >= 6) {
                m->highlight_shown = 1;
                m->cursor = 2;
                m->counter = 0;
                task->next_substate(task);
            }
            break;
        case 2:
            if (pad_action(pressed(), ACTION_START)) {
                task->next_substate(task);
                m->counter = 0;
                sound_module.sound_play(SOUND_CONFIRM);
                m->blink = 0;
            } else if (++m->counter > MENU_TIME_OUT) {
                // Reached on the 600th call without a start press. The substate does not change:
                // the prompt goes on being drawn while the title reads the result and fades.
                m->result = TITLE_RESULT_TIME_OUT;
            }
            break;
        case 3:
            if (blink_done(m)) {
                task->next_substate(task);
                m->counter = 0;
                m->split = 1;
                m->highlight_shown = 0;
                // Both items begin where the prompt stood, so they seem to come apart from it in
                // the next substate.
                menu_items_at(m, ITEM_Y_SPLIT, ITEM_Y_SPLIT);
                sound_module.sound_play(SOUND_SPLIT);
            }
            break;
        case 4: {
            const int32_t c = m->counter;
            m->item_x[0] = ITEM_X + c * (ITEM_X - ITEM_X) / 15;
            // Runs with c from 0 to 14, never 15. Integer division leaves the last step at 166 -
            // 11 = 155, and the continue item at 166 + 7 = 173; state 2 then puts them on their
            // exact rows, 154 and 174.
            m->item_y[0] = ITEM_Y_SPLIT + c * (ITEM_Y_NEW - ITEM_Y_SPLIT) / 15;
            m->item_x[1] = ITEM_X;
            m->item_y[1] = ITEM_Y_SPLIT + c * (ITEM_Y_CONTINUE - ITEM_Y_SPLIT) / 15;
            if (++m->counter > 14) {
                m->counter = 0;
                task->next_substate(task);
            }
            break;
        }
        case 5:
            // Holds the separated items for six calls before input is taken.
            if (++m->counter >= 6) task->set_state(task, 2);
            break;
        default: break;
        }
        break;
    case 2:
        switch (task->substate) {
        case 0:
            m->highlight_shown = 1;
            m->split = 1;
            menu_items_at(m, ITEM_Y_NEW, ITEM_Y_CONTINUE);
            // The choice opens on continue, not on new game.
            m->cursor = 1;
            task->next_substate(task);
            break;
        case 1:
            if (pad_action(pressed_or_repeated(), ACTION_UP)) {
                // The sound plays only when the cursor really moves. A repeated press towards the
                // same end is silent, and the cursor does not wrap around.
                if (m->cursor != 0) sound_module.sound_play(SOUND_CURSOR);
                m->cursor = 0;
            } else if (pad_action(pressed_or_repeated(), ACTION_DOWN)) {
                if (m->cursor != 1) sound_module.sound_play(SOUND_CURSOR);
                m->cursor = 1;
            } else if (pad_action(pressed(), ACTION_CONFIRM)) {
                // Tested after up and down, so a direction in the same frame wins over confirming.
                // The counter and blink are cleared for blink_done.
                m->counter = 0;
                m->blink = 0;
                sound_module.sound_play(SOUND_CONFIRM);
                task->next_substate(task);
            }
            break;
        case 2:
            if (blink_done(m)) {
                // Set once the blink is over, not at the press. The substate then moves to one
                // that does nothing, and the menu keeps its final picture.
                m->result = m->cursor == 0 ? TITLE_RESULT_NEW_GAME : TITLE_RESULT_CONTINUE;
                task->next_substate(task);
            }
            break;
        default: break;
        }
        break;
    default:
        return;
    }
    title_menu_draw(m);
}

} // namespace

// Draws from the record alone and changes nothing in it. Before the split there is one prompt;
// after it, two items at the positions held in the record.
void title_menu_draw(title_menu_record* m) {
    const int16_t* frames =
        title_menu_frames[records_language >= 0 && records_language < TITLE_LANGUAGES ? records_language : 0];
    if (m->highlight_shown) {
        const int32_t* at = cursor_places[m->cursor >= 0 && m->cursor <= 2 ? m->cursor : 2];
        // The blink count picks the highlight's palette row, which is what makes it flash. It sits
        // one pixel above the item's own y.
        draw_logo_frame(HIGHLIGHT_FRAME, m->blink, at[0], at[1] - 1);
    }
    if (!m->split) {
        draw_logo_frame(frames[0], m->cursor == 2 ? 0 : 1, ITEM_X, ITEM_Y_SPLIT);
        return;
    }
    // Palette row 0 marks the selected item and row 1 the other. While the items move apart the
    // cursor is still 2, so both use row 1.
    draw_logo_frame(frames[1], m->cursor == 0 ? 0 : 1, m->item_x[0], m->item_y[0]);
    draw_logo_frame(frames[2], m->cursor == 1 ? 0 : 1, m->item_x[1], m->item_y[1]);
}

// The start_shown argument makes the menu's first run go straight to the choice, without the
// prompt.
task_object* title_menu_new(int32_t start_shown) {
    auto* m = (title_menu_record*)task_create(title_menu_task, (int32_t)sizeof(title_menu_record), 0);
    m->start_shown = (int16_t)start_shown;
    m->layer_key = TITLE_LAYER_KEY;
    m->slot = PICTURE_SLOT;
    m->start = menu_start;
    m->show_now = menu_show_now;
    m->get_result = menu_result;
    return &m->task;
}

// The title: builds the logo, runs the menu and acts on its result.
int32_t title_sequence(title_task_record* title) {
    // Returns 0 while the title goes on and 1 when the next map has been requested. Waits are
    // measured in the frame ticks summed at the end, not in calls, so slow frames do not stretch
    // the opening.
    task_object* task = &title->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 0:
        start_piece(places[PLACE_LEFT]);
        start_piece(places[PLACE_RIGHT]);
        title->ticks = 0;
        // Goes to substate 2 directly; there is no case for 1, which would leave the sequence
        // idle.
        task->set_substate(task, 2);
        break;
    case 2:
        if (title->ticks > 9) {
            title->ticks = 0;
            // The music starts together with the glow, once more than 9 ticks have passed since
            // the slides began.
            sound_module.sound_play(TITLE_MUSIC);
            start_piece(places[PLACE_GLOW]);
            task->next_substate(task);
        }
        break;
    case 3:
        if (title->ticks > 11) {
            title->ticks = 0;
            task->next_substate(task);
        }
        break;
    case 4:
        if (title->ticks > 11) {
            title->ticks = 0;
            auto* shine = (title_shine_record*)places[PLACE_SHINE];
            shine->start(&shine->task);
            task->next_substate(task);
        }
        break;
    case 5:
        if (title->ticks > 11) {
            title->ticks = 0;
            // The places were filled in title_task's state 0 and are used here without a test for
            // null, so the sequence must not run before that.
            auto* menu = (title_menu_record*)places[PLACE_MENU];
            menu->start(&menu->task);
            auto* backdrop = (title_backdrop_record*)places[PLACE_BACKDROP];
            backdrop->start(&backdrop->task);
            task->next_substate(task);
        }
        break;
    case 6: {
        auto* menu = (title_menu_record*)places[PLACE_MENU];
        const int32_t result = menu->get_result(&menu->task);
        if (result != 0) {
            // Copied from the menu because title_start_game needs it after the fade; this substate
            // is not entered again, so a later change in the menu has no effect.
            title->result = result;
            task->next_substate(task);
            places[PLACE_FADE] = title_fade_new();
            // Requested as the fade begins, so the reading can overlap it. Continue and time-out
            // request no file here.
            if (result == TITLE_RESULT_NEW_GAME) cdload_module.cdload_request(TITLE_FIELD_FILE);
        }
        break;
    }
    case 7: {
        auto* fade = (title_fade_record*)places[PLACE_FADE];
        fade->start(&fade->task);
        task->next_substate(task);
        break;
    }
    case 8:
        return title_start_game(title, places);
    default:
        return 0;
    }
    title->ticks += gfx_module.gfx_frame_ticks();
    return 0;
}

// Called on each pass once the fade has been started, and returns 0 until it is done. It then
// prepares the game state for the menu's result and requests the map to go to.
int32_t title_start_game(title_task_record* title, task_object** places) {
    auto* fade = (title_fade_record*)places[PLACE_FADE];
    if (!fade->is_done(&fade->task)) return 0;
    switch (title->result) {
    case TITLE_RESULT_NEW_GAME:
        // The state is made new before the map is requested. Continue does the same but leaves out
        // the clock reset, and goes to the memory card screen.
        gamestate_data.funcs.gamestate_new_game();
        gamestate_data.funcs.gamestate_reset_clock();
        records_state.records_clear_choice();
        memcard_funcs.memcard_save_prefix();
        gamestate_data.funcs.gamestate_set_pending_map(MAP_NEW_GAME, 0);
        break;
    case TITLE_RESULT_CONTINUE:
        gamestate_data.funcs.gamestate_new_game();
        records_state.records_clear_choice();
        memcard_funcs.memcard_save_prefix();
        gamestate_data.funcs.gamestate_set_pending_map(MAP_MEMORY_CARD, 0);
        break;
    default: {
        // With language 0 the two intro movies take turns.
        const bool second = records_language != 0 || gamestate_data.funcs.gamestate_previous_map() == MAP_INTRO_JAPANESE;
        // For language 0, coming from MAP_INTRO_JAPANESE leads to MAP_INTRO and coming from
        // elsewhere to MAP_INTRO_JAPANESE. Other languages get MAP_INTRO whatever came before.
        gamestate_data.funcs.gamestate_set_pending_map(second ? MAP_INTRO : MAP_INTRO_JAPANESE, 0);
        break;
    }
    }
    return 1;
}

namespace {

// State 0 makes the pieces, state 1 runs title_sequence until it returns 1, and the end state
// stops the music.
void title_task(task_object* task, void* work) {
    (void)work;
    auto* t = (title_task_record*)task;
    switch (task->state) {
    case 0: {
        task->next_state(task);
        task_object** places = task_places(task);
        // Six of the seven places are filled here. PLACE_FADE is left for title_sequence, which
        // makes the fade when the menu has a result.
        places[PLACE_BACKDROP] = title_backdrop_new(0);
        places[PLACE_GLOW] = title_sprite_new(title_glow_task);
        places[PLACE_RIGHT] = title_sprite_new(title_slide_task<right_slides>);
        places[PLACE_LEFT] = title_sprite_new(title_slide_task<left_slides>);
        places[PLACE_SHINE] = title_shine_new();
        places[PLACE_MENU] = title_menu_new(0);
        t->ticks = 0;
        return;
    }
    case 1:
        if (title_sequence(t)) task->set_state(task, TASK_STATE_END);
        return;
    case TASK_STATE_END:
        sound_module.sound_stop_sequence(TITLE_MUSIC);
        return;
    default:
        return;
    }
}

} // namespace

task_object* title_task_new(task_object* parent) {
    auto* t = (title_task_record*)task_create(title_task, (int32_t)sizeof(title_task_record),
                                               TITLE_PLACES * (int32_t)TASK_PLACE_SIZE);
    t->parent = parent;
    t->layer_key = TITLE_LAYER_KEY;
    t->slot = TITLE_SLOT;
    return &t->task;
}

// The notice screen (sub-scene 0x0E0D): brightens, holds, darkens and goes to the first movie.
namespace {

enum : int32_t { NOTICE_DARKEST = 15, NOTICE_X = 640, NOTICE_PICTURE_SLOT = 1 };

// Languages 3 and 6 share frame 2; languages 0 to 2 and unknown values get frame 0, so no range
// check is needed.
int32_t notice_frame() {
    switch (records_language) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 1;
    case 6: return 2;
    default: return 0;
    }
}

void notice_draw(notice_record* n) {
    sprite_object s;
    sprite_init(&s);
    s.sprite_bind_layer(NOTICE_LAYER_KEY, NOTICE_PICTURE_SLOT);
    s.sprite_set_texture(NOTICE_X, 0);
    // Darkness is used directly as the palette row, so it has to stay between 0 and
    // NOTICE_DARKEST.
    s.sprite_set_palette_row(n->darkness);
    draw_entry(&s, NOTICE_FILE << 16, notice_frame(), 0, 0);
}

// The next phase, its timer from 0.
void notice_next(notice_record* n) {
    // Ticks left over from the phase that ended are dropped, so each phase is timed from its own
    // start.
    n->timer = 0;
    n->task.next_substate(&n->task);
}

// State 0 sets the darkest row and silences the sound, without drawing. State 1 then goes through
// its phases by substate, timed in frame ticks.
void notice_task(task_object* task, void* work) {
    (void)work;
    auto* n = (notice_record*)task;
    if (task->state == 0) {
        task->next_state(task);
        n->darkness = NOTICE_DARKEST;
        sound_module.sound_stop_all();
        return;
    }
    if (task->state != 1) return;
    n->timer = (int16_t)(n->timer + gfx_module.gfx_frame_ticks());
    switch (task->substate) {
    case 0:
        // One row for every 2 ticks, with the odd tick kept: a timer of 5 brightens by two rows
        // and leaves 1. From 15 to 0 takes 30 ticks.
        while (n->timer >= 2 && n->darkness > 0) {
            n->timer = (int16_t)(n->timer - 2);
            n->darkness--;
        }
        if (n->darkness <= 0) notice_next(n);
        break;
    case 1:
        // Holds the notice for 120 ticks in which the start button is not looked at, so it cannot
        // be skipped sooner.
        if (n->timer > 119) notice_next(n);
        break;
    case 2:
        // Waits for start or for 18000 ticks. The timer is kept in 16 bits, so a longer limit must
        // stay well under 32767.
        if (pad_action(pressed(), ACTION_START) || n->timer > NOTICE_TIME_OUT) notice_next(n);
        break;
    case 3:
        // The mirror of the first phase: one row darker for every 2 ticks, up to NOTICE_DARKEST.
        while (n->timer >= 2 && n->darkness <= NOTICE_DARKEST - 1) {
            n->timer = (int16_t)(n->timer - 2);
            n->darkness++;
        }
        if (n->darkness > NOTICE_DARKEST - 1) notice_next(n);
        break;
    case 4:
        // Stays at the darkest row for 60 ticks before the movie is requested.
        if (n->timer > 59) notice_next(n);
        break;
    case 5:
        gamestate_data.funcs.gamestate_set_pending_map(MAP_INTRO_JAPANESE, 0);
        task->set_state(task, TASK_STATE_END);
        // Leaves without drawing, since the task has just been put in its end state.
        return;
    default: break;
    }
    notice_draw(n);
}

// Sets up the notice's display, uploads the picture from entry 1 and starts the task that draws it
// through the description in entry 0. Leaving state 0 at the end keeps this from being repeated.
void notice_scene(task_object* task, void* work) {
    (void)work;
    if (task->state != 0) return;
    screen_display_setup(notice_display);
    tim_object tim;
    tim_init(&tim);
    tim.tim_set_image_pos(NOTICE_X, 0);
    upload_entry(&tim, NOTICE_FILE << 16 | 1);
    screen_entry("stqltitl", NOTICE_FILE << 16, "not drawn");
    place(task, 0) = task_create(notice_task, (int32_t)sizeof(notice_record), 0);
    task->next_state(task);
}

} // namespace

// One place is enough, for the task that notice_scene makes.
task_object* notice_scene_new() { return screen_scene_new(notice_scene, 1); }
