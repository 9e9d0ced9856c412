// The memory-card screen's slot chooser (three boxes with their portraits, the frame around
// the selected one, its caption), the slot list with the selected slot's summary, and the card
// model that spins while the card works.
#include "src/stgmcard/save_slot_windows.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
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
#include "src/screens/window_frame.h"

namespace {

enum : int32_t {
    ACTION_RIGHT = 5,
    ACTION_LEFT = 7,
    BOX_X = 109,
    BOX_STEP = 68,
    BOX_Y = 35,
    BOXES_HIDDEN_Y = 222,
    TITLE_HIDDEN_Y = -85,
    OPEN_FRAMES = 10,
    CLOSE_FRAMES = 5,
    FRAME_FRAMES = 5,
    CAPTION_Y = 87,
    // The title bar, the boxes, the selection frame and the arrow are drawn with the game's
    // message-window frame and cursor: their own frames in file 669 are not known.
    TITLE_X = BOX_X - 8,
    TITLE_W = 2 * BOX_STEP + 72,
    TITLE_H = 24,
    BOX_MARGIN = 4, // round the portrait
    BOX_W = 64,
    BOX_H = 48,
    SELECTION_MARGIN = 4, // round the box
    SELECTION_PALETTE_ROW = 1,
    ARROW_X = -22, // from the selection frame's x
    ARROW_Y = 14,  // from the boxes' y
    ARROW_REACH = 10,
    ARROW_TIME = 3,
    CHOOSER_CAPTION = 0,
    CHOOSER_ARROW = 1,
    PORTRAIT_CODES = 8,
    PORTRAIT_FIRST_CODE = 3,
    LIST_VALUES = 3, // the area name, the place name and the player's name
    LIST_AREA = STGMCARD_LIST_LABELS,
    LIST_PLACE = STGMCARD_LIST_LABELS + 1,
    LIST_NAME = STGMCARD_LIST_LABELS + 2,
    LIST_MONEY_ROW = 5,
    LIST_LEVEL_ROW = 9,   // rows 9 to 11: the party's levels
    LIST_TIME_ROW = 12,   // rows 12 to 14: hours, minutes, seconds
    LIST_SPARE_ROW = 17,  // rows 17 and 18 show nothing beside a summary
    ENTRY_NO_MEMBER = 35,
    MODEL_HALF_W = 12,
    MODEL_HALF_H = 16,
    MODEL_HALF_D = 2,
    MODEL_TILT = 192,       // about the horizontal axis, so that the upper edge shows as it faces the eye
    MODEL_DISTANCE = 512,   // from the eye, where the card shows at its own size
    MODEL_SPIN_STEP = 160,
};

const int32_t portrait_frames[PORTRAIT_CODES] = {42, 44, 43, 41, 47, 40, 45, 46};
const uint8_t empty_text[1] = {0};

// The fixed labels: (message entry, glyph set, x, y, right-aligned). A right-aligned row, where
// a summary's value goes, ends at its x: the money ends at 115 before its unit at 118, the hours
// and minutes where their separators begin (261, 280).
struct list_label {
    int16_t entry, set, x, y;
    bool right_aligned;
};
const list_label list_labels[STGMCARD_LIST_LABELS] = {
    {32, 1, 24, 109, false},  {33, 1, 24, 123, false},  {33, 1, 24, 138, false},  {21, 3, 29, 155, false},
    {21, 3, 118, 163, false}, {34, 3, 115, 163, true},  {20, 3, 156, 125, false}, {20, 3, 208, 125, false},
    {20, 3, 260, 125, false}, {35, 3, 185, 125, true},  {35, 3, 237, 125, true},  {35, 3, 289, 125, true},
    {35, 3, 261, 178, true},  {35, 3, 280, 178, true},  {35, 3, 299, 178, true},  {19, 3, 261, 178, false},
    {19, 3, 280, 178, false}, {35, 3, 280, 178, true},  {35, 3, 299, 178, true},
};
const int16_t list_value_places[LIST_VALUES][2] = {{72, 109}, {72, 123}, {72, 138}};

task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }
message_window* window_at(task_object* task, int32_t n) { return (message_window*)place(task, n); }

void show_number(message_window* w, int32_t value) {
    save_text_clear(w);
    w->message_set_number(w, 0, value);
    w->message_set_visible(w, 1);
}
// Two digits in the game's codes (digit d is d + 4).
void show_two_digits(message_window* w, int32_t value) {
    const uint8_t text[3] = {(uint8_t)(4 + value / 10 % 10), (uint8_t)(4 + value % 10), 0};
    save_text_show(w, text);
}

const save_slot_summary& summary_of(const save_panel_record* p, int32_t slot) { return p->block.summaries[slot]; }

// --- the slot chooser

bool title_shown(const save_window_record* c) { return c->title_slide.value > TITLE_HIDDEN_Y; }
bool boxes_shown(const save_window_record* c) { return c->boxes_slide.value < BOXES_HIDDEN_Y; }

// The title bar, the three boxes with the portraits of the used slots' first party members and
// the selection frame behind the selected box, each while its part is out of hiding.
void chooser_draw(save_window_record* c) {
    sprite_object s;
    auto frame = [&](const screen_box& box, int32_t palette_row) {
        window_frame_draw(&s, STGMCARD_LAYER_KEY, SAVE_SLOT_PANEL, box, palette_row);
    };
    if (title_shown(c)) frame({TITLE_X, c->title_slide.value + 2, TITLE_W, TITLE_H}, 0);
    if (!boxes_shown(c)) return;
    const int32_t top = c->boxes_slide.value - BOX_MARGIN;
    for (int32_t k = 0; k < SAVE_SLOTS; k++) frame({BOX_X + BOX_STEP * k - BOX_MARGIN, top, BOX_W, BOX_H}, 0);
    // Linked after the boxes into the same slot, the selection frame is drawn before them.
    frame({c->frame_slide.value - BOX_MARGIN - SELECTION_MARGIN, top - SELECTION_MARGIN, BOX_W + 2 * SELECTION_MARGIN,
           BOX_H + 2 * SELECTION_MARGIN},
          SELECTION_PALETTE_ROW);
    const uint8_t* sprites = save_sprites();
    if (!sprites) return;
    save_sprite_begin(&s, SAVE_SLOT_WINDOWS);
    for (int32_t k = 0; k < SAVE_SLOTS; k++) {
        const save_slot_summary& summary = summary_of(c->panel, k);
        if (!summary.name[0]) continue;
        // A code read from a card outside 3 to 10 has no portrait.
        const int32_t portrait = save_portrait_frame(summary.party_codes[0]);
        if (portrait >= 0) s.sprite_draw(sprites, portrait, BOX_X + BOX_STEP * k, c->boxes_slide.value);
    }
}

// The arrow beside the selection frame goes 0 to 10 pixels and back, a pixel every 3 clock
// units, while the boxes are open.
void chooser_arrow(save_window_record* c) {
    auto* arrow = (message_cursor*)place(&c->task, CHOOSER_ARROW);
    const bool shown = c->mark == CHOOSER_MARK_BOXES_OPENED;
    const int32_t now = gfx_module.gfx_clock();
    if (shown && now - c->arrow_clock >= ARROW_TIME) {
        c->arrow_clock = now;
        c->arrow_offset += c->arrow_step;
        if (c->arrow_offset <= 0 || c->arrow_offset >= ARROW_REACH) c->arrow_step = -c->arrow_step;
    }
    arrow->cursor_set_position(arrow, c->frame_slide.value + ARROW_X + c->arrow_offset, c->boxes_slide.value + ARROW_Y);
    if (arrow->visible != (int32_t)shown) arrow->cursor_set_visible(arrow, shown);
}

void chooser_input(save_window_record* c) {
    const uint16_t moved = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    int32_t slot = save_selected_slot;
    if (pad_action(moved, ACTION_LEFT) && slot > 0) slot--;
    else if (pad_action(moved, ACTION_RIGHT) && slot < SAVE_SLOTS - 1) slot++;
    if (slot == save_selected_slot) return;
    sound_module.sound_play(SAVE_SOUND_SLOT);
    save_previous_slot = save_selected_slot;
    save_selected_slot = slot;
    stgmcard_screen_funcs.slide_start(&c->frame_slide, BOX_X + BOX_STEP * save_previous_slot, BOX_X + BOX_STEP * slot,
                                      FRAME_FRAMES);
}

// The caption names the selected slot while the boxes are open; its text changes only with
// the slot, its place follows the frame.
void chooser_caption(save_window_record* c) {
    message_window* w = window_at(&c->task, CHOOSER_CAPTION);
    const int32_t slot = c->mark == CHOOSER_MARK_BOXES_OPENED ? save_selected_slot : -1;
    if (slot != c->caption_slot) {
        c->caption_slot = slot;
        if (slot < 0) {
            save_text_clear(w);
        } else {
            w->message_set_number(w, 1, slot + 1);
            save_text_entry(w, save_messages(), 3);
        }
    }
    w->message_set_position(w, c->frame_slide.value + 8, CAPTION_Y);
}

// --- the slot list

void list_show_summary(save_slot_list_record* l, const save_slot_summary& s) {
    task_object* t = &l->task;
    save_text_entry(window_at(t, LIST_AREA), cdload_module.cdload_load_file(records_language + STGMCARD_AREA_FILE),
                    (int32_t)s.area);
    save_text_entry(window_at(t, LIST_PLACE), cdload_module.cdload_load_file(records_language + STGMCARD_PLACE_FILE),
                    (int32_t)s.place);
    // A name read from a card may lack its terminator: at most its 24 bytes are drawn.
    uint8_t name[SAVE_NAME_BYTES + 1] = {};
    memcpy(name, s.name, (size_t)save_summary_name_length(&s));
    save_text_show(window_at(t, LIST_NAME), name);
    show_number(window_at(t, LIST_MONEY_ROW), s.money);
    for (int32_t k = 0; k < 3; k++) {
        message_window* w = window_at(t, LIST_LEVEL_ROW + k);
        if (s.party_codes[k] < PORTRAIT_FIRST_CODE) save_text_entry(w, save_messages(), ENTRY_NO_MEMBER);
        else show_number(w, s.party_levels[k]);
    }
    show_number(window_at(t, LIST_TIME_ROW), s.hours);
    show_two_digits(window_at(t, LIST_TIME_ROW + 1), s.minutes);
    show_two_digits(window_at(t, LIST_TIME_ROW + 2), (int32_t)(s.seconds_word & 0xFFFF));
    save_text_clear(window_at(t, LIST_SPARE_ROW));
    save_text_clear(window_at(t, LIST_SPARE_ROW + 1));
}

void list_show(save_slot_list_record* l) {
    task_object* t = &l->task;
    if (!l->active) {
        for (int32_t n = 0; n < (int32_t)STGMCARD_LIST_LABELS + (int32_t)LIST_VALUES; n++)
            save_text_clear(window_at(t, n));
        l->shown_slot = -1;
        return;
    }
    if (l->shown_slot == save_selected_slot) return;
    l->shown_slot = save_selected_slot;
    const uint8_t* messages = save_messages();
    for (int32_t n = 0; n < STGMCARD_LIST_LABELS; n++) save_text_entry(window_at(t, n), messages, list_labels[n].entry);
    for (int32_t n = LIST_AREA; n <= LIST_NAME; n++) save_text_clear(window_at(t, n));
    const save_slot_summary& s = summary_of(l->panel, save_selected_slot);
    if (s.name[0]) list_show_summary(l, s);
    // Measured on the texts just set.
    for (int32_t n = 0; n < STGMCARD_LIST_LABELS; n++) {
        message_window* w = window_at(t, n);
        if (list_labels[n].right_aligned) w->message_set_align(w, 1);
    }
}

// --- the card model

void model_start(save_model_record* m, int32_t mode, int32_t frames) {
    m->mode = mode;
    m->frames = frames;
    m->counter = 0;
    m->settled = 0;
    if (mode == MODEL_SPIN) m->speed = MODEL_SPIN_STEP;
}

void model_reset(save_model_record* m) {
    m->mode = MODEL_IDLE;
    m->settled = 0;
    m->counter = 0;
    m->angle = 0;
    m->speed = 0;
}

// The card's six faces as corners (bit 0: right, 1: lower, 2: back) in turn round each face,
// with the face's outward normal; faces 0 and 1 are the card's face and back.
struct model_face {
    uint8_t corners[4];
    int16_t normal[3];
};
const model_face model_faces[6] = {
    {{0, 1, 3, 2}, {0, 0, -4096}}, {{4, 5, 7, 6}, {0, 0, 4096}}, {{0, 2, 6, 4}, {-4096, 0, 0}},
    {{1, 3, 7, 5}, {4096, 0, 0}},  {{0, 1, 5, 4}, {0, -4096, 0}}, {{2, 3, 7, 6}, {0, 4096, 0}},
};

// A face's colour: its set (the card's face or back, the edges between both darker), lit by how
// squarely the face meets the eye.
void model_face_colour(const save_model_record* m, int32_t face, int32_t facing, uint8_t out[3]) {
    const int32_t light = 2048 + 2048 * facing / 4096; // half to full
    for (int32_t i = 0; i < 3; i++) {
        const int32_t base = face < 2 ? m->colours[face][i] : (m->colours[0][i] + m->colours[1][i]) * 3 / 10;
        out[i] = (uint8_t)(base * light / 4096);
    }
}

// The card turned by its angle and tilt through the geometry engine, seen from MODEL_DISTANCE
// in front of its centre at (x, y): the faces that meet the eye, each a flat quadrilateral.
void model_draw(save_model_record* m) {
    gfx_layer* layer = gfx_module.gfx_find_layer(STGMCARD_LAYER_KEY);
    if (!layer) return;
    const gte_svector angles = {MODEL_TILT, (int16_t)m->angle, 0, 0};
    gte_matrix turn = {};
    gte_rot_matrix(&angles, &turn);
    turn.t[2] = MODEL_DISTANCE;
    PushMatrix();
    gte_set_rot_matrix(&turn);
    gte_set_trans_matrix(&turn);
    gte_lvector eye_space[8];
    int16_t screen[8][2];
    for (int32_t k = 0; k < 8; k++) {
        const gte_svector corner = {(int16_t)(k & 1 ? MODEL_HALF_W : -MODEL_HALF_W),
                                    (int16_t)(k & 2 ? MODEL_HALF_H : -MODEL_HALF_H),
                                    (int16_t)(k & 4 ? MODEL_HALF_D : -MODEL_HALF_D), 0};
        int32_t flag = 0;
        gte_rot_trans(&corner, &eye_space[k], &flag);
        const int32_t depth = eye_space[k].z > 1 ? eye_space[k].z : 1;
        screen[k][0] = (int16_t)(m->x + eye_space[k].x * MODEL_DISTANCE / depth);
        screen[k][1] = (int16_t)(m->y + eye_space[k].y * MODEL_DISTANCE / depth);
    }
    PopMatrix();
    ot_tag* entry = layer->ot_entry(layer, SAVE_SLOT_WINDOWS);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    for (int32_t f = 0; f < 6; f++) {
        const model_face& face = model_faces[f];
        const gte_svector normal = {face.normal[0], face.normal[1], face.normal[2], 0};
        gte_svector turned;
        gte_apply_rot_vector(&turn, &normal, &turned);
        // The face meets the eye when its normal points back along the line of sight to it.
        int64_t towards = 0;
        const int32_t n[3] = {turned.x, turned.y, turned.z};
        for (int32_t c : face.corners) {
            const int32_t at[3] = {eye_space[c].x, eye_space[c].y, eye_space[c].z};
            for (int32_t i = 0; i < 3; i++) towards += (int64_t)n[i] * at[i];
        }
        if (towards >= 0) continue;
        auto* quad = (poly_f4_packet*)packet;
        prim_set_poly_f4(quad);
        model_face_colour(m, f, turned.z < 0 ? -turned.z : turned.z, &quad->r);
        // The corners in the quadrilateral's order: the first two, then the last two swapped.
        const uint8_t order[4] = {face.corners[0], face.corners[1], face.corners[3], face.corners[2]};
        for (int32_t i = 0; i < 4; i++) {
            quad->xy[2 * i] = screen[order[i]][0];
            quad->xy[2 * i + 1] = screen[order[i]][1];
        }
        ot_add_prim(entry, quad);
        packet += sizeof(poly_f4_packet);
    }
    gfx_module.gfx_set_packet_ptr(packet);
}

} // namespace

void save_text_clear(message_window* w) {
    w->message_set_entry(w, empty_text, -1);
    w->message_set_visible(w, 0);
}

void save_text_show(message_window* w, const uint8_t* text) {
    save_text_clear(w);
    if (!text) return;
    w->message_set_entry(w, text, -1);
    w->message_set_visible(w, 1);
}

void save_text_entry(message_window* w, const uint8_t* table, int32_t entry) {
    save_text_show(w, table ? font_table_entry(table, entry) : nullptr);
}

int32_t save_portrait_frame(int32_t code) {
    if (code < PORTRAIT_FIRST_CODE || code >= PORTRAIT_FIRST_CODE + PORTRAIT_CODES) return -1;
    return portrait_frames[code - PORTRAIT_FIRST_CODE];
}

bool save_window_busy(const save_window_record* c) {
    return c->title_slide.active || c->boxes_slide.active;
}

void save_window_open(save_window_record* c) {
    c->mark = CHOOSER_MARK_NONE;
    c->closing = 0;
    c->title_slide.value = TITLE_HIDDEN_Y;
    c->boxes_slide.value = BOXES_HIDDEN_Y;
}

void save_window_open_title(save_window_record* c) {
    stgmcard_screen_funcs.slide_start(&c->title_slide, TITLE_HIDDEN_Y, 0, OPEN_FRAMES);
}

void save_window_open_boxes(save_window_record* c) {
    stgmcard_screen_funcs.slide_start(&c->boxes_slide, BOXES_HIDDEN_Y, BOX_Y, OPEN_FRAMES);
}

void save_window_close(save_window_record* c) {
    c->input = 0;
    c->closing = 1;
    stgmcard_screen_funcs.slide_start(&c->boxes_slide, c->boxes_slide.value, BOXES_HIDDEN_Y, CLOSE_FRAMES);
}

void save_window_set_cursor(save_window_record* c, int32_t slot) {
    save_selected_slot = slot;
    c->frame_slide.value = BOX_X + BOX_STEP * slot;
    c->frame_slide.active = 0;
}

void save_window_set_input(save_window_record* c, int32_t on) { c->input = on; }

task_object* save_window_new(save_panel_record* panel) {
    auto* c = (save_window_record*)task_create(save_window_task, (int32_t)sizeof(save_window_record),
                                               STGMCARD_CHOOSER_PLACES * (int32_t)TASK_PLACE_SIZE);
    c->panel = panel;
    c->caption_slot = -1;
    c->arrow_step = 1;
    save_window_open(c);
    return &c->task;
}

void save_window_task(task_object* task, void* work) {
    (void)work;
    auto* c = (save_window_record*)task;
    if (task->state == 0) {
        place(task, CHOOSER_CAPTION) = &message_open(STGMCARD_LAYER_KEY, 3, BOX_X, CAPTION_Y)->task;
        message_cursor* arrow = message_cursor_new(STGMCARD_LAYER_KEY, 0, BOX_X + ARROW_X, BOX_Y + ARROW_Y);
        arrow->cursor_set_visible(arrow, 0);
        place(task, CHOOSER_ARROW) = &arrow->task;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (c->title_slide.active && stgmcard_screen_funcs.slide_step(&c->title_slide) && !c->closing)
        c->mark = CHOOSER_MARK_TITLE_OPENED;
    if (c->boxes_slide.active && stgmcard_screen_funcs.slide_step(&c->boxes_slide)) {
        if (c->closing) {
            c->mark = CHOOSER_MARK_BOXES_CLOSED;
            stgmcard_screen_funcs.slide_start(&c->title_slide, c->title_slide.value, TITLE_HIDDEN_Y, CLOSE_FRAMES);
        } else {
            c->mark = CHOOSER_MARK_BOXES_OPENED;
        }
    }
    stgmcard_screen_funcs.slide_step(&c->frame_slide);
    if (c->input) chooser_input(c);
    chooser_caption(c);
    chooser_arrow(c);
    chooser_draw(c);
}

task_object* save_slot_list_new(save_panel_record* panel) {
    auto* l = (save_slot_list_record*)task_create(save_slot_list_task, (int32_t)sizeof(save_slot_list_record),
                                                  STGMCARD_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    l->panel = panel;
    l->shown_slot = -1;
    return &l->task;
}

void save_slot_list_task(task_object* task, void* work) {
    (void)work;
    auto* l = (save_slot_list_record*)task;
    if (task->state == 0) {
        for (int32_t n = 0; n < STGMCARD_LIST_LABELS; n++) {
            const list_label& label = list_labels[n];
            place(task, n) = &message_open(STGMCARD_LAYER_KEY, label.set, label.x, label.y)->task;
        }
        for (int32_t n = 0; n < LIST_VALUES; n++)
            place(task, LIST_AREA + n) =
                &message_open(STGMCARD_LAYER_KEY, 1, list_value_places[n][0], list_value_places[n][1])->task;
        task->next_state(task);
        return;
    }
    if (task->state == 1) list_show(l);
}

task_object* save_model_new() {
    auto* m = (save_model_record*)task_create(save_model_task, (int32_t)sizeof(save_model_record), 0);
    m->model_start = model_start;
    m->model_reset = model_reset;
    m->x = 250;
    m->y = 150;
    const uint8_t colours[2][3] = {{200, 200, 210}, {60, 60, 140}};
    memcpy(m->colours, colours, sizeof colours);
    return &m->task;
}

void save_model_task(task_object* task, void* work) {
    (void)work;
    auto* m = (save_model_record*)task;
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (m->mode == MODEL_SPIN) {
        m->angle = (m->angle + m->speed) & 4095;
        if (++m->counter >= m->frames) m->mode = MODEL_IDLE;
    } else if (m->mode == MODEL_SETTLE) {
        // Turns on at a falling speed and comes to rest face on.
        const int32_t left = MODEL_SETTLE_FRAMES - m->counter;
        const int32_t to_rest = (4096 - m->angle) & 4095;
        m->angle = (m->angle + (left > 0 ? to_rest / left : to_rest)) & 4095;
        if (++m->counter >= m->frames) {
            m->angle = 0;
            m->mode = MODEL_IDLE;
            m->settled = 1;
        }
    }
    if (m->shown) model_draw(m);
}
