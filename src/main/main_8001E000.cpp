// The families built on message windows: the animated cursor (a one-character window cycling
// five frames), the prompt box at the bottom of the field screen and the speech balloon of
// field events, with their frames drawn from the window sprite bank. Not the windows' printing
// (main_8001D800).
#include <cstring>
#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

// One-character two-byte texts: the cursor at rest, then its four moving frames.
GAME_DATA(main) const uint8_t* message_cursor_frames[MESSAGE_CURSOR_FRAMES] = {
    (const uint8_t*)"\x81\x85", (const uint8_t*)"\x81\x86", (const uint8_t*)"\x81\x87", (const uint8_t*)"\x81\x88",
    (const uint8_t*)"\x81\x87"};
// Kept as raw bytes instead of an array of records. message_layout is the way in: it checks the
// number and copies one record out, so callers never depend on how this block is aligned.
GAME_BSS(main) uint8_t message_dialog_layouts[MESSAGE_DIALOG_LAYOUTS * sizeof(message_dialog_layout)];

namespace {

// Two kinds of time are mixed here. GROW_STEP and SHRINK_STEP are added or taken once per task
// run, so a closing outline shrinks about twice as fast as an opening one grows (819 against 409).
// The names ending in TIME are gfx_clock units. The state numbers differ too: state 1 means
// showing for the balloon and drawing for its frame, while 2 means animating for the one and idle
// for the other.
enum : int32_t {
    GROW_STEP = 409,
    SHRINK_STEP = 819,
    CURSOR_REST_TIME = 32,
    CURSOR_FRAME_TIME = 6,
    BOX_X = 18,
    BOX_Y = 176,
    BOX_LINES = 3,
    BOX_SPEED = 6,
    BOX_FRAME_X = 0,
    BOX_FRAME_Y = 166,
    BOX_PIVOT_RIGHT = 320,
    BOX_PIVOT_Y = 196,
    BOX_ARROW_X = 292,
    BOX_ARROW_Y = 205,
    BOX_ARROW_ROWS = 5,
    BOX_ARROW_TIME = 3,
    BOX_FADE_TIME = 2,
    BOX_FADE_STEPS = 4,
    SPRITE_BOX_RIGHT = 8,
    SPRITE_BOX_LEFT = 9,
    SPRITE_BOX_ARROW = 10,
    SPRITE_EDGE_LEFT = 0,
    SPRITE_EDGE_RIGHT = 2,
    SPRITE_BALLOON_ARROW = 7,
    BALLOON_MIN_WIDTH = 95,
    BALLOON_MAX_WIDTH = 139,
    BALLOON_HEIGHT = 62,
    BALLOON_OUTLINE_EXTRA = 32,
    BALLOON_EDGE_INSET = 14,
    BALLOON_ARROW_ROWS = 4,
    BALLOON_ARROW_TIME = 6,
    BALLOON_PALETTE_ROW = 2,
    BALLOON_NAME_SET = 2,
    BALLOON_TEXT_SET = 1,
    BALLOON_LINES = 3,
    BALLOON_SPEED = 6,
    BALLOON_OUTLINES = 3,
    BALLOON_OPENING = 0,
    BALLOON_CLOSING = 1,
    BALLOON_STATE_SHOWING = 1,
    BALLOON_STATE_ANIMATING = 2,
    FRAME_STATE_DRAWING = 1,
    FRAME_STATE_IDLE = 2,
    CONFIRM_ACTION = 13,
    ESCAPE = 2,
    CODE_NAME_END = 7,
    CODE_PLAYER_NAME = 9,
};

// The balloon's body: a 12 x 63 strip of the window graphics stretched over the balloon.
enum : int32_t { BODY_U = 188, BODY_W = 12, BODY_H = 63, BODY_CLUT = 0x2C57, BODY_PAGE = 0x45 };

// The frames the balloon's outlines wait before they start, one after the other.
const int32_t outline_waits[BALLOON_OUTLINES] = {0, 2, 4};

bool confirm_pressed() { return pad_action(pad_state.pad_pressed(0), CONFIRM_ACTION); }

// ---- cursor

void cursor_show(message_cursor* c, message_window* w, int32_t frame) {
    // The index is stored along with the text because message_cursor_task picks the next picture
    // from c->frame. Changing the window's text alone would put the cycle out of step.
    c->frame = frame;
    w->message_set_text(w, message_cursor_frames[frame]);
}

// ---- frames of the box and the balloon

message_frame* frame_new(task_main_fn main, int32_t layer_key, message_balloon* balloon) {
    // The frame gets no child places. Its size, fade, arrow and arrow_row are not set here, and
    // the frame tasks count up from them, so the record has to come from task_create zeroed.
    auto* f = (message_frame*)task_create(main, (int32_t)sizeof(message_frame), 0);
    f->layer_key = layer_key;
    f->balloon = balloon;
    // The file number goes in the upper 16 bits, with 0 in the lower half. The result is kept even
    // when it is null; frame_begin tests it before any drawing.
    f->bank = cdload_module.cdload_get_entry(MESSAGE_GRAPHICS_FILE << 16);
    sprite_init(&f->sprite);
    // Takes no sprite argument and works on the current drawing state, so it has to stay behind
    // the sprite_init of this frame's sprite.
    sprite_set_texture(MESSAGE_FONT_X, MESSAGE_FONT_Y);
    return f;
}

// Makes the frame's sprite current and bound to its layer; false without the layer or bank.
bool frame_begin(message_frame* f) {
    if (!f->bank) return false;
    // The layer is looked up by its key at each drawing instead of being kept as a pointer, so a
    // layer that has gone away just means nothing is drawn.
    gfx_layer* layer = gfx_module.gfx_find_layer(f->layer_key);
    if (!layer) return false;
    sprite_make_current(&f->sprite);
    sprite_bind_layer_object(layer, 0);
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    sprite_set_palette_row(0);
    return true;
}

// Draws the box as two halves with pivots on opposite sides of the screen, x 0 and x 320. As
// f->size grows, each half stretches sideways out of its own side while its height stays the same.
// The scale is shared drawing state, so it is put back to one at the end.
void draw_box(message_frame* f, int32_t palette_row) {
    sprite_set_palette_row(palette_row);
    sprite_set_scale(f->size, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    sprite_set_pivot(BOX_FRAME_X, BOX_PIVOT_Y);
    sprite_draw(f->bank, SPRITE_BOX_LEFT, BOX_FRAME_X, BOX_FRAME_Y);
    sprite_set_pivot(BOX_PIVOT_RIGHT, BOX_PIVOT_Y);
    sprite_draw(f->bank, SPRITE_BOX_RIGHT, BOX_FRAME_X, BOX_FRAME_Y);
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

// Steps a palette row 0 .. rows - 1 once `time` clock units (strictly more, if asked) have passed.
void cycle_arrow(message_frame* f, int32_t rows, int32_t time, bool strictly_more) {
    // Moves at most one row per call, however much time has passed, and then measures from the
    // present. With 5 rows, row 4 wraps to (4 + 1) % 5 = 0. With a time of 3 and strictly_more the
    // step comes at 4 units; with a time of 6 and no strictly_more it comes at 6.
    int32_t elapsed = gfx_module.gfx_clock() - f->clock_mark;
    if (strictly_more ? elapsed > time : elapsed >= time) {
        f->arrow_row = (f->arrow_row + 1) % rows;
        f->clock_mark = gfx_module.gfx_clock();
    }
}

// ---- balloon

// The left side of the balloon's rectangle relative to its anchor: layouts 0 and 1 open to the
// anchor's left.
int32_t balloon_shift(const message_balloon* b) { return b->layout < 2 ? -b->width : 0; }

// Writes one blue line at packet and moves packet past it. The reference lets successive calls lay
// their lines end to end, but the shared packet pointer is not touched: the caller has to hand the
// final value to gfx_set_packet_ptr.
void link_line(uint8_t*& packet, ot_tag* entry, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    struct line_f2_packet {
        ot_tag tag;
        uint8_t r, g, b, code;
        int16_t x0, y0, x1, y1;
    };
    // The graphics hardware reads this layout as it lies in memory, and packet advances by this
    // size, so padding between the fields would spoil both.
    static_assert(sizeof(line_f2_packet) == 16);
    auto* l = (line_f2_packet*)packet;
    // Comes before the colour: the command code shares a word with r, g and b, which are then
    // filled in byte by byte around it.
    prim_set_line_f2(l);
    l->r = l->g = 0;
    l->b = 255;
    l->x0 = (int16_t)x0;
    l->y0 = (int16_t)y0;
    l->x1 = (int16_t)x1;
    l->y1 = (int16_t)y1;
    ot_add_prim(entry, l);
    packet += sizeof(line_f2_packet);
}

// Draws the balloon's rectangle shrunk towards its anchor. Position and width are read from the
// balloon at each drawing, so an outline follows a balloon that moves while it is opening or
// closing.
void draw_outline(const message_outline* o) {
    const message_balloon* b = o->balloon;
    gfx_layer* layer = gfx_module.gfx_find_layer(b->layer_key);
    if (!layer) return;
    const message_dialog_layout l = message_layout(b->layout);
    int32_t left = l.left_edge[0] + balloon_shift(b), top = l.left_edge[1];
    // For layouts 0 and 1 the width cancels out: with width 100 and a left edge offset e, left is
    // e - 100 and right is e + 32, so the right side stays put and the balloon grows leftwards.
    // For the other layouts left is e and right is e + 132.
    int32_t right = left + b->width + BALLOON_OUTLINE_EXTRA, bottom = top + b->height;
    // Corners relative to the anchor, scaled about it.
    auto sx = [&](int32_t v) { return b->x + v * o->size / DRAW_SCALE_ONE; };
    // The offset is scaled, not the screen position. At size 0 all corners fall on the anchor; at
    // half size an offset of 40 becomes 20.
    auto sy = [&](int32_t v) { return b->y + v * o->size / DRAW_SCALE_ONE; };
    ot_tag* entry = layer->ot_entry(layer, 0);
    // A local copy that link_line advances. It is written back after the fourth line, so nothing
    // else may take packet memory in between.
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    link_line(packet, entry, sx(left), sy(top), sx(right), sy(top));
    link_line(packet, entry, sx(right), sy(top), sx(right), sy(bottom));
    link_line(packet, entry, sx(right), sy(bottom), sx(left), sy(bottom));
    link_line(packet, entry, sx(left), sy(bottom), sx(left), sy(top));
    gfx_module.gfx_set_packet_ptr(packet);
}

// Needs a successful frame_begin first, because the quad is linked into f->sprite.ot_entry, which
// is set by binding the sprite to its layer.
void draw_body(const message_frame* f, const message_dialog_layout& l) {
    const message_balloon* b = f->balloon;
    auto* q = (poly_ft4_packet*)gfx_module.gfx_packet_ptr();
    prim_set_poly_ft4(q);
    prim_set_semitrans(q, 1);
    // On this hardware 128 is the neutral value for a textured primitive: the texture keeps its
    // own brightness.
    q->r = q->g = q->b = 128;
    int32_t x0 = b->x + l.body[0] + balloon_shift(b), y0 = b->y + l.body[1];
    // Corners go top left, top right, bottom left, bottom right, the order the hardware expects of
    // a quad; hence x0 pairs with x2 and y0 with y1.
    q->x0 = q->x2 = (int16_t)x0;
    q->x1 = q->x3 = (int16_t)(x0 + b->width);
    q->y0 = q->y1 = (int16_t)y0;
    q->y2 = q->y3 = (int16_t)(y0 + b->height);
    poly_ft4_texture(q, BODY_U, 0, BODY_W, BODY_H);
    q->clut = BODY_CLUT;
    q->tpage = BODY_PAGE;
    q->pad2 = q->pad3 = 0;
    ot_add_prim(f->sprite.ot_entry, q);
    gfx_module.gfx_set_packet_ptr((uint8_t*)(q + 1));
}

// The place has to be BALLOON_CHILD_NAME or BALLOON_CHILD_TEXT. The cast is unchecked, and the
// same array also holds the outlines and the frame, which are other record types.
message_window* balloon_window(message_balloon* b, int32_t place) {
    return (message_window*)task_places(&b->task)[place];
}

message_frame* balloon_frame(message_balloon* b) { return (message_frame*)task_places(&b->task)[BALLOON_CHILD_FRAME]; }

// Leaves the frame alone, since that is shown and hidden through its task state. Callers that open
// or close the balloon have to change both.
void balloon_windows_visible(message_balloon* b, int32_t flag) {
    for (int32_t place : {BALLOON_CHILD_NAME, BALLOON_CHILD_TEXT}) {
        message_window* w = balloon_window(b, place);
        w->message_set_visible(w, flag);
    }
}

// Needs b->width, because the shift of layouts 0 and 1 is taken from it, and both windows already
// in their places. Windows keep a position of their own, unlike the frame and outlines, which read
// the anchor when they draw; so this has to run again after each move.
void place_windows(message_balloon* b) {
    const message_dialog_layout l = message_layout(b->layout);
    int32_t shift = balloon_shift(b);
    message_window* name = balloon_window(b, BALLOON_CHILD_NAME);
    message_window* text = balloon_window(b, BALLOON_CHILD_TEXT);
    name->message_set_position(name, b->x + l.name[0] + shift, b->y + l.name[1]);
    text->message_set_position(text, b->x + l.text[0] + shift, b->y + l.text[1]);
}

message_window* balloon_window_new(int32_t layer_key, int32_t set, const uint8_t* text) {
    // Position 0, 0 is provisional: the real one depends on the balloon's width, which is known
    // only after the text has been measured. place_windows sets it.
    message_window* w = message_open(layer_key, set, 0, 0);
    w->message_set_lines(w, BALLOON_LINES);
    // A null or empty text leaves the window without an entry, as for the name window of a balloon
    // with no speaker. The -1 stands where other calls pass an entry number, because text is the
    // string itself and not a table.
    if (text && *text) w->message_set_entry(w, text, -1);
    w->message_set_palette_row(w, BALLOON_PALETTE_ROW);
    return w;
}

// Splits a balloon's entry into the speaker's name and the text after it. Changed from the
// console, which copied the name without bound: at most 31 bytes go into the 32-byte buffer.
const uint8_t* take_speaker(message_balloon* b, const uint8_t* entry) {
    // An entry with a speaker begins with the bytes 2, 7. Anything else, null included, is
    // returned as it came and b->name stays untouched. For the bytes 2, 7, A, B, 2, n, H the scan
    // stops at end = 2, the name is AB, and the returned text starts at H.
    if (!entry || entry[0] != ESCAPE || entry[1] != CODE_NAME_END) return entry;
    const uint8_t* name = entry + 2;
    bool player = name[0] == ESCAPE && name[1] == CODE_PLAYER_NAME;
    // Starts behind the two bytes of the player code, whose own escape byte would otherwise stop
    // the scan at once.
    size_t end = player ? 2 : 0;
    while (name[end] && name[end] != ESCAPE) end++;
    const char* source = player ? gamestate_data.name : (const char*)name;
    // The saved name is a fixed-size field that may be filled to its last byte, so the length is
    // bounded by the field and not left to a terminator.
    size_t length = player ? strnlen(source, sizeof gamestate_data.name) : end;
    if (length > sizeof b->name - 1) length = sizeof b->name - 1;
    // No terminator is written. The string ends because the length is at most one less than the
    // buffer and the rest of a new record's name is expected to be zero.
    memcpy(b->name, source, length);
    // Skips the two-byte code that closes the name. If the entry ended inside the name there is no
    // such code, and the result points at the terminator: an empty text.
    return name + end + (name[end] == ESCAPE ? 2 : 0);
}

} // namespace

// ---- cursor

message_cursor* message_cursor_new(int32_t layer_key, int32_t ot_entry, int32_t x, int32_t y) {
    // Reserves one place for the window but does not open it; the task does that in its first run.
    // Until then the setters can be used freely, since they touch only the record.
    auto* c = (message_cursor*)task_create(message_cursor_task, (int32_t)sizeof(message_cursor), (int32_t)TASK_PLACE_SIZE);
    c->layer_key = layer_key;
    c->ot_entry = ot_entry;
    c->x = (int16_t)x;
    c->y = (int16_t)y;
    c->visible = 1;
    c->rest_time = CURSOR_REST_TIME;
    c->frame_time = CURSOR_FRAME_TIME;
    c->cursor_set_visible = cursor_set_visible;
    c->cursor_set_position = cursor_set_position;
    c->cursor_set_palette_row = cursor_set_palette_row;
    c->cursor_set_rest_time = cursor_set_rest_time;
    c->cursor_set_frame_time = cursor_set_frame_time;
    c->cursor_set_hold = cursor_set_hold;
    return c;
}

// Substate 0 is the rest on frame 0, substate 1 the movement through frames 1 to 4. With the
// default times a cycle lasts at least 32 + 4 * 6 = 56 clock units. The time is measured between
// pictures, so a slow run delays the cycle and does not skip frames.
void message_cursor_task(task_object* task, void*) {
    auto* c = (message_cursor*)task;
    task_object** places = task_places(task);
    auto* w = (message_window*)places[0];
    if (task->state == TASK_STATE_START) {
        // Assigns w inside the expression so that the lines below can use the new window, and
        // stores its task in the place that later runs read it from.
        if (!w) places[0] = &(w = message_open(c->layer_key, 1, c->x, c->y))->task;
        cursor_show(c, w, c->frame);
        w->message_set_visible(w, c->visible);
        w->message_set_ot_entry(w, c->ot_entry);
        c->clock_mark = gfx_module.gfx_clock();
        task->next_state(task);
        return;
    }
    if (task->state != 1 || !w) return;
    // The setters only raise this flag, so several changes between two runs reach the window
    // together. This comes before the visibility test below because hiding also has to reach the
    // window.
    if (c->changed) {
        w->message_set_visible(w, c->visible);
        w->message_set_position(w, c->x, c->y);
        w->message_set_palette_row(w, c->palette_row);
        c->changed = 0;
    }
    if (!c->visible) return;
    // Holding shows the resting picture but leaves substate and clock_mark alone. A cursor held in
    // mid-cycle therefore goes on to frame 1 after the short frame time when released, without a
    // new rest.
    if (c->hold) {
        if (c->frame != 0) cursor_show(c, w, 0);
        return;
    }
    int32_t now = gfx_module.gfx_clock();
    if (task->substate == 0) {
        if (now - c->clock_mark < c->rest_time) return;
        cursor_show(c, w, 1);
        c->clock_mark = now;
        task->substate = 1;
        return;
    }
    if (now - c->clock_mark < c->frame_time) return;
    c->clock_mark = now;
    if (c->frame < MESSAGE_CURSOR_FRAMES - 1) {
        cursor_show(c, w, c->frame + 1);
        return;
    }
    // clock_mark was renewed above, so the rest is counted from the moment frame 0 reappears.
    cursor_show(c, w, 0);
    task->substate = 0;
}

// Hiding returns the cycle to its rest phase with a mark of 0. Once the clock has passed rest_time
// that rest counts as over, so a cursor shown again starts moving without waiting. The frame
// number is kept.
void cursor_set_visible(message_cursor* c, int32_t flag) {
    c->visible = flag;
    c->changed = 1;
    if (flag) return;
    c->task.substate = 0;
    c->clock_mark = 0;
}

void cursor_set_position(message_cursor* c, int32_t x, int32_t y) {
    c->x = (int16_t)x;
    c->y = (int16_t)y;
    c->changed = 1;
}

void cursor_set_palette_row(message_cursor* c, int32_t n) {
    c->palette_row = n;
    c->changed = 1;
}

// Needs no changed flag, unlike the position or palette: the task reads the time straight from the
// record at each run.
void cursor_set_rest_time(message_cursor* c, int32_t units) { c->rest_time = units; }

void cursor_set_frame_time(message_cursor* c, int32_t units) { c->frame_time = units; }

void cursor_set_hold(message_cursor* c, int32_t flag) { c->hold = flag; }

// ---- prompt box

message_box* message_box_open(int32_t layer_key, const uint8_t* table, int32_t entry) {
    auto* box = (message_box*)task_create(message_box_task, (int32_t)sizeof(message_box), 2 * (int32_t)TASK_PLACE_SIZE);
    task_object** places = task_places(&box->task);
    message_window* w = message_open(layer_key, 1, BOX_X, BOX_Y);
    w->message_set_lines(w, BOX_LINES);
    w->message_set_entry(w, table, entry);
    // Stays hidden until message_box_task sees that the frame has finished growing; otherwise the
    // text would stand on the screen without its box.
    w->message_set_visible(w, 0);
    w->message_set_speed(w, BOX_SPEED);
    places[0] = &w->task;
    places[1] = &frame_new(message_box_frame_task, layer_key, nullptr)->task;
    sound_module.sound_play(MESSAGE_SOUND_OPEN);
    return box;
}

// Runs alongside the frame's task, and the two meet through substates. The frame leaves
// BOX_OPENING by itself, which lets the text appear; at the end of the text this task puts the
// frame into BOX_CLOSING and then waits for it to be gone.
void message_box_task(task_object* task, void*) {
    task_object** places = task_places(task);
    auto* w = (message_window*)places[0];
    auto* f = (message_frame*)places[1];
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        return;
    case 1:
        break;
    default:
        return;
    }
    if (task->substate == BOX_OPENING) {
        if (!w->visible && f->task.substate != BOX_OPENING) {
            w->message_set_visible(w, 1);
            task->next_substate(task);
        }
        return;
    }
    if (task->substate == BOX_SHOWING) {
        if (w->message_end_reached(w)) {
            f->task.set_substate(&f->task, BOX_CLOSING);
            w->message_set_visible(w, 0);
            task->next_substate(task);
            sound_module.sound_play(MESSAGE_SOUND_CLOSE);
            return;
        }
        // Order matters within a run: the end test above comes first, then the button, then the
        // arrow, so the arrow reflects what the button press has just done to the page.
        if (confirm_pressed()) w->message_reveal_page(w);
        f->arrow = w->message_is_waiting(w);
        return;
    }
    // The places are read afresh at each run, and an empty one means the frame has finished its
    // fade. Ending earlier would cut the fade short.
    if (!f) task->set_state(task, TASK_STATE_END);
}

// Grows, shows, then fades by palette row. While showing, f->arrow is set from outside by
// message_box_task; the change to closing also comes from there.
void message_box_frame_task(task_object* task, void*) {
    auto* f = (message_frame*)task;
    if (task->state == TASK_STATE_START) task->next_state(task); // it grows from its first frame
    if (task->state != 1) return;
    if (task->substate == BOX_OPENING) {
        f->size += GROW_STEP;
        if (f->size >= DRAW_SCALE_ONE) {
            f->size = DRAW_SCALE_ONE;
            task->next_substate(task);
        }
    } else if (task->substate == BOX_CLOSING) {
        // The first closing run only takes the time, because clock_mark still holds the arrow's
        // last step and would make the first fade step come too early.
        if (task->step == 0) {
            f->clock_mark = gfx_module.gfx_clock();
            task->next_step(task);
        } else if (gfx_module.gfx_clock() - f->clock_mark > BOX_FADE_TIME) {
            f->clock_mark = gfx_module.gfx_clock();
            // Rows 0, 1, 2 and 3 are shown, each for more than 2 clock units. The step to 4 ends
            // the task before anything is drawn, so no row beyond 3 is used.
            if (++f->fade >= BOX_FADE_STEPS) {
                task->set_state(task, TASK_STATE_END);
                return;
            }
        }
    }
    if (!frame_begin(f)) return;
    if (task->substate == BOX_SHOWING && f->arrow) {
        cycle_arrow(f, BOX_ARROW_ROWS, BOX_ARROW_TIME, true);
        sprite_set_palette_row(f->arrow_row);
        sprite_draw(f->bank, SPRITE_BOX_ARROW, BOX_ARROW_X, BOX_ARROW_Y);
    }
    draw_box(f, task->substate == BOX_CLOSING ? f->fade : 0);
}

// ---- speech balloon

message_dialog_layout message_layout(int32_t n) {
    // Returns a copy, so callers may keep it while they draw. An unknown number gives layout 0,
    // the same choice message_balloon_open stores in b->layout; the two have to agree because
    // other code tests b->layout directly.
    if (n < 0 || n >= MESSAGE_DIALOG_LAYOUTS) n = 0;
    message_dialog_layout l;
    memcpy(&l, message_dialog_layouts + n * sizeof l, sizeof l);
    return l;
}

message_balloon* message_balloon_open(int32_t layer_key, int32_t x, int32_t y, const uint8_t* table, int32_t entry,
                                      int32_t layout) {
    auto* b = (message_balloon*)task_create(message_balloon_task, (int32_t)sizeof(message_balloon),
                                            MESSAGE_WINDOW_PLACES * (int32_t)TASK_PLACE_SIZE);
    task_object** places = task_places(&b->task);
    b->layer_key = layer_key;
    b->x = x;
    b->y = y;
    // Changed from the console, which read past its four layouts: another layout is layout 0.
    if (layout < 0 || layout >= MESSAGE_DIALOG_LAYOUTS) {
        port_log("message: balloon layout %d does not exist: layout 0 is used", layout);
        layout = 0;
    }
    b->layout = layout;
    b->balloon_move = balloon_move;
    // Has to come before the name window is made: it fills b->name and returns the text that
    // belongs in the other window.
    const uint8_t* text = take_speaker(b, font_table_entry(table, entry));
    message_window* name = balloon_window_new(layer_key, BALLOON_NAME_SET, (const uint8_t*)b->name);
    message_window* body = balloon_window_new(layer_key, BALLOON_TEXT_SET, text);
    body->message_set_speed(body, BALLOON_SPEED);
    body->message_fill_names(body);
    places[BALLOON_CHILD_NAME] = &name->task;
    places[BALLOON_CHILD_TEXT] = &body->task;
    // Hidden after the names are filled in: copying a name shows its window.
    balloon_windows_visible(b, 0);
    // Measured after message_fill_names, so the width allows for the names filled into the text.
    int32_t width = font_text_width(&body->texts[0], body->glyph_set, body->fixed_advance);
    // The width is held between 95 and 139: a text of 80 gives 95, one of 120 stays 120, one of
    // 200 gives 139.
    b->width = width < BALLOON_MIN_WIDTH ? BALLOON_MIN_WIDTH : width > BALLOON_MAX_WIDTH ? BALLOON_MAX_WIDTH : width;
    b->height = BALLOON_HEIGHT;
    place_windows(b);
    places[BALLOON_CHILD_FRAME] = &frame_new(message_balloon_frame_task, layer_key, b)->task;
    return b;
}

// Goes from animating (opening) to showing, back to animating (closing), then ends. Both
// animations run through the same steps, one per outline, so they rely on set_state and
// set_substate starting step and counter afresh.
void message_balloon_task(task_object* task, void*) {
    auto* b = (message_balloon*)task;
    task_object** places = task_places(task);
    if (task->state == TASK_STATE_START) {
        task->set_state(task, BALLOON_STATE_ANIMATING);
        return;
    }
    if (task->state == BALLOON_STATE_SHOWING) {
        message_window* text = balloon_window(b, BALLOON_CHILD_TEXT);
        message_frame* f = balloon_frame(b);
        if (text->message_end_reached(text)) {
            task->set_state(task, BALLOON_STATE_ANIMATING);
            task->set_substate(task, BALLOON_CLOSING);
            // The frame stops drawing and the windows are hidden before the closing outlines
            // start, so only rectangles are seen shrinking.
            f->task.set_state(&f->task, FRAME_STATE_IDLE);
            balloon_windows_visible(b, 0);
            return;
        }
        if (confirm_pressed()) text->message_reveal_page(text);
        f->arrow = text->message_is_waiting(text);
        return;
    }
    if (task->state != BALLOON_STATE_ANIMATING) return;
    bool closing = task->substate == BALLOON_CLOSING;
    if (task->step < BALLOON_OUTLINES) {
        // True in one run per animation: the first outline has a wait of 0, so step moves on in
        // that same run and the sound is not repeated.
        if (task->step == 0 && task->counter == 0)
            sound_module.sound_play(closing ? MESSAGE_SOUND_CLOSE : MESSAGE_SOUND_OPEN);
        if (task->counter < outline_waits[task->step]) {
            task->count(task);
            return;
        }
        // A closing outline takes the place of the opening one, which rests at full size.
        if (places[task->step]) heap_objects.task_kill(places[task->step]);
        auto* o = (message_outline*)task_create(message_outline_task, (int32_t)sizeof(message_outline), 0);
        o->balloon = b;
        o->closing = closing;
        // Closing starts at full size, where the opening outline rested, so the exchange of one
        // for the other shows no jump.
        o->size = closing ? DRAW_SCALE_ONE : 0;
        places[task->step] = &o->task;
        task->next_step(task);
        return;
    }
    if (closing) {
        // The last outline starts last and all shrink at the same rate, so when its place is empty
        // the others have finished too.
        if (!places[BALLOON_OUTLINES - 1]) task->set_state(task, TASK_STATE_END);
        return;
    }
    // The same reasoning for opening: once the last outline is fully grown, the earlier ones are
    // as well. They stay alive and go on being drawn while the text shows.
    auto* last = (message_outline*)places[BALLOON_OUTLINES - 1];
    if (!last || !last->done) return;
    task->set_state(task, BALLOON_STATE_SHOWING);
    message_frame* f = balloon_frame(b);
    f->task.set_state(&f->task, FRAME_STATE_DRAWING);
    balloon_windows_visible(b, 1);
}

// Works from its very first run, without waiting for a later state. An opening outline keeps
// drawing at full size after done is set; a closing one ends as soon as its size falls below 0,
// without drawing that negative size.
void message_outline_task(task_object* task, void*) {
    auto* o = (message_outline*)task;
    if (task->state == TASK_STATE_END) return;
    if (o->closing) {
        o->size -= SHRINK_STEP;
        if (o->size < 0) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
    } else if (!o->done) {
        o->size += GROW_STEP;
        if (o->size >= DRAW_SCALE_ONE) {
            o->size = DRAW_SCALE_ONE;
            o->done = 1;
        }
    }
    draw_outline(o);
}

// Goes idle in its first run, so nothing of the frame is seen until message_balloon_task sets the
// drawing state after the outlines have opened.
void message_balloon_frame_task(task_object* task, void*) {
    auto* f = (message_frame*)task;
    if (task->state == TASK_STATE_START) {
        task->set_state(task, FRAME_STATE_IDLE);
        return;
    }
    if (task->state != FRAME_STATE_DRAWING || !frame_begin(f)) return;
    const message_balloon* b = f->balloon;
    const message_dialog_layout l = message_layout(b->layout);
    bool right = b->layout >= 2;
    // Used for layouts 2 and 3, whose left side is fixed and whose right-hand parts move with the
    // width: 95 gives 81, 139 gives 125. Layouts 0 and 1 grow leftwards, so their right-hand parts
    // keep the offsets of the layout.
    int32_t inset = b->width - BALLOON_EDGE_INSET;
    if (f->arrow) {
        cycle_arrow(f, BALLOON_ARROW_ROWS, BALLOON_ARROW_TIME, false);
        sprite_set_palette_row(f->arrow_row);
        sprite_draw(f->bank, SPRITE_BALLOON_ARROW, b->x + (right ? inset : l.arrow[0]), b->y + l.arrow[1]);
        sprite_set_palette_row(0);
    }
    // Placed from the anchor alone, whatever the width, so the tail keeps pointing at the same
    // spot.
    sprite_draw(f->bank, l.tail_sprite, b->x + l.tail[0], b->y + l.tail[1]);
    sprite_draw(f->bank, SPRITE_EDGE_LEFT, b->x + l.left_edge[0] + balloon_shift(b), b->y + l.left_edge[1]);
    sprite_draw(f->bank, SPRITE_EDGE_RIGHT, b->x + (right ? inset : l.right_edge[0]), b->y + l.right_edge[1]);
    // Comes last on purpose: an entry of the ordering table draws what was linked last first, so
    // the body lies behind the edges, tail and arrow.
    draw_body(f, l);
}

// The anchor is stored first because place_windows reads it. Frame and outlines need no call; they
// pick up the new anchor when they next draw.
void balloon_move(message_balloon* b, int32_t x, int32_t y) {
    b->x = x;
    b->y = y;
    place_windows(b);
}
