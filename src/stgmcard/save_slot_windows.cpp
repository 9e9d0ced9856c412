// The memory-card screen's slot chooser (three boxes with their portraits, the frame around
// the selected one, its caption), the slot list with the selected slot's summary, and the card
// model that spins while the card works.
#include "src/stgmcard/save_slot_windows.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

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
    MODEL_W = 24,
    MODEL_H = 32,
    MODEL_SPIN_STEP = 160,
};

const int32_t portrait_frames[PORTRAIT_CODES] = {42, 44, 43, 41, 47, 40, 45, 46};
const uint8_t empty_text[1] = {0};

// The fixed labels: (message entry, glyph set, x, y, placed: a summary's value goes there).
struct list_label {
    int16_t entry, set, x, y;
    bool placed;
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

// The portraits of the used slots' first party members in their boxes. The title bar, the
// boxes, the selection frame and its arrow are frames of the screen's sprite description that
// are not known yet: they are not drawn.
void chooser_draw(save_window_record* c) {
    const uint8_t* sprites = save_sprites();
    if (!sprites) return;
    sprite_object s;
    save_sprite_begin(&s, SAVE_SLOT_WINDOWS);
    for (int32_t k = 0; k < SAVE_SLOTS; k++) {
        const save_slot_summary& summary = summary_of(c->panel, k);
        if (!summary.name[0]) continue;
        // A code read from a card outside 3 to 10 has no portrait.
        const int32_t portrait = save_portrait_frame(summary.party_codes[0]);
        if (portrait >= 0) s.sprite_draw(sprites, portrait, BOX_X + BOX_STEP * k, c->boxes_slide.value);
    }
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
    message_window* w = window_at(&c->task, 0);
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

// A card seen edge-on while it turns: its width follows the cosine of its angle, its face
// colour which side faces the screen.
void model_draw(save_model_record* m) {
    gfx_layer* layer = gfx_module.gfx_find_layer(STGMCARD_LAYER_KEY);
    if (!layer) return;
    const int32_t cosine = gte_sin(m->angle + 1024);
    const int32_t w = MODEL_W * std::abs(cosine) / 4096;
    const uint8_t* c = m->colours[cosine < 0 ? 1 : 0];
    const vram_rect area = {(int16_t)(m->x - w / 2), (int16_t)(m->y - MODEL_H / 2), (int16_t)(w > 0 ? w : 1),
                            (int16_t)MODEL_H};
    draw_flat_quad(layer->ot_entry(layer, SAVE_SLOT_WINDOWS), c[0], c[1], c[2], area, 0, gpu_tpage_word(0, 0, 640, 0));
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
    save_window_open(c);
    return &c->task;
}

void save_window_task(task_object* task, void* work) {
    (void)work;
    auto* c = (save_window_record*)task;
    if (task->state == 0) {
        place(task, 0) = &message_open(STGMCARD_LAYER_KEY, 3, BOX_X, CAPTION_Y)->task;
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
