// Message windows: the font's upload at start-up, opening a window, its setters and queries,
// the window task that prints a text character by character, waits for buttons and pauses,
// and the draw of its glyphs into a layer. The text's codes are message text's (main_8001C000).
#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

GAME_BSS(main) tim_object message_font_tim;
GAME_BSS(main) uint8_t message_zero_vector[16];
// 3 x 3 matrices of i16 with 4096 = 1.0, as the geometry library lays them out.
GAME_DATA(main) uint8_t message_identity_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_x_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_y_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_xy_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};

namespace {

GAME_BSS(main) int32_t font_shape_logged;

// The pad action each wait kind answers to.
const int32_t wait_actions[MESSAGE_WAIT_KINDS] = {13, 12, 13, 14, 15};

enum : uint8_t { WAIT_ANSWERED = 5, OPAQUE = 255, UNSET_PAGE = 255 };
enum : int32_t { TEXT_GREY = 128, PLAIN_RATE = 1 };

const glyph_set* set_of(int32_t set) { return &message_glyph_sets[set >= 1 && set <= 3 ? set : 1]; }

struct draw_target {
    ot_tag* entry;
    uint8_t* packet;
    int32_t page; // of the glyph drawn last; 0 before the first
    bool scaled;
};

void link_draw_mode(draw_target& t, int32_t page) {
    prim_set_draw_mode(t.packet, 0, 1, page, nullptr);
    ot_add_prim(t.entry, t.packet);
    t.packet += sizeof(draw_mode_packet);
}

void draw_glyph(message_window* w, draw_target& t, const font_glyph* g) {
    if (g->page == UNSET_PAGE) g = &w->glyph_set->glyphs[0];
    uint16_t clut = (uint16_t)(((w->font_x + g->palette_x) >> 4 & 63) | (w->font_y + w->palette_row + g->palette_row) << 6);
    int32_t page = gpu_tpage_word(0, w->blend == OPAQUE ? (int32_t)PLAIN_RATE : (int32_t)w->blend, g->page * 64 + w->font_x, w->font_y);
    int32_t x = w->x + w->pen_x + g->x_offset, y = w->y + w->line_y + g->y_offset;
    if (!t.scaled) {
        if (page != t.page) link_draw_mode(t, t.page);
        auto* r = (sprt_packet*)t.packet;
        prim_set_sprt(r);
        prim_set_semitrans(r, w->blend != OPAQUE);
        r->r = r->g = r->b = TEXT_GREY;
        r->x = (int16_t)x;
        r->y = (int16_t)y;
        r->u = g->u;
        r->v = g->v;
        r->clut = clut;
        r->w = g->width;
        r->h = g->height;
        ot_add_prim(t.entry, r);
        t.packet += sizeof(sprt_packet);
        link_draw_mode(t, page);
    } else {
        auto* q = (poly_ft4_packet*)t.packet;
        prim_set_poly_ft4(q);
        prim_set_semitrans(q, w->blend != OPAQUE);
        q->r = q->g = q->b = TEXT_GREY;
        poly_ft4_turn(q, &w->matrix, x - w->pivot_x, y - w->pivot_y, g->width, g->height, w->pivot_x, w->pivot_y);
        poly_ft4_texture(q, g->u, g->v, g->width, g->height);
        q->clut = clut;
        q->tpage = (uint16_t)page;
        q->pad2 = q->pad3 = 0;
        ot_add_prim(t.entry, q);
        t.packet += sizeof(poly_ft4_packet);
    }
    t.page = page;
    w->pen_x = (int16_t)(w->pen_x + (w->fixed_spacing ? w->fixed_advance : g->x_offset + g->advance));
}

void free_texts(message_window* w) {
    for (message_text& text : w->texts) {
        if (text.data) heap_funcs.heap_free(text.data);
        text.data = nullptr;
        text.capacity = text.length = 0;
    }
}

enum : uint32_t { TIM_ID = 0x10, TIM_FLAGS_LAST = 0x0F }; // a pixel mode in bits 0 to 2, the palette bit 3

// Whether a file's entry is itself an image that tim_upload_file takes: a TIM whose blocks fit
// the file, or a packed one ("RLEN"). An entry that is a file of images begins with its offset
// table instead, whose second word is no TIM's flag word.
bool is_image(const uint8_t* entry) {
    const uint32_t room = cdload_bytes_from(entry);
    if (room >= 4 && memcmp(entry, "RLEN", 4) == 0) return true;
    int32_t w, h;
    return room >= 8 && le32(entry) == TIM_ID && le32(entry + 4) <= TIM_FLAGS_LAST && tim_image_size(entry, &w, &h);
}

// The file of the font's images: entry 0 of the font file. A disc whose entry 0 is itself an
// image holds the images as the font file's own entries, and those are taken; the log says which
// shape the disc has, once: the title uploads the font again after each movie. Null when the
// file has no entry 0.
const uint8_t* font_images(uint8_t* file) {
    const uint8_t* first = cdload_module.cdload_buffer_entry(MESSAGE_FONT_FILE << 16, file);
    const uint8_t* images = !first || first == file ? nullptr : is_image(first) ? file : first;
    if (!font_shape_logged) {
        if (!images)
            port_log("message: file %d has no entry 0: no font uploaded", MESSAGE_FONT_FILE);
        else if (images == file)
            port_log("message: file %d: entry 0 is an image: the file's own entries are the font's images",
                     MESSAGE_FONT_FILE);
        else
            port_log("message: file %d: entry 0 is a file of images: its entries are the font's images",
                     MESSAGE_FONT_FILE);
    }
    font_shape_logged = 1;
    return images;
}

bool button_answers(int32_t kind) {
    int32_t action = wait_actions[kind >= 0 && kind < MESSAGE_WAIT_KINDS ? kind : 0];
    if (patches.skip_dialogues_on && action == 13) return true;
    return pad_action(pad_state.pad_pressed(0), action);
}

} // namespace

void message_init() {
    tim_init(&message_font_tim);
    tim_set_image_pos(MESSAGE_FONT_X, MESSAGE_FONT_Y);
    if (const uint8_t* images = font_images(cdload_module.cdload_load_file(MESSAGE_FONT_FILE))) tim_upload_file(images);
    cdload_module.cdload_free(MESSAGE_FONT_FILE);
    cdload_module.cdload_request(MESSAGE_GRAPHICS_FILE);
}

message_window* message_open(int32_t layer_key, int32_t set, int32_t x, int32_t y) {
    auto* w = (message_window*)task_create(message_window_task, (int32_t)sizeof(message_window),
                                           MESSAGE_WINDOW_PLACES * (int32_t)TASK_PLACE_SIZE);
    w->message_set_text = message_set_text;
    w->message_set_entry = message_set_entry;
    w->message_set_number = message_set_number;
    w->message_set_insert = message_set_insert;
    w->message_set_record_entry = message_set_record_entry;
    w->message_draw = message_draw;
    w->message_reveal_page = message_reveal_page;
    w->message_set_glyph_set = message_set_glyph_set;
    w->message_set_speed = message_set_speed;
    w->message_set_position = message_set_position;
    w->message_set_palette_row = message_set_palette_row;
    w->message_set_blend = message_set_blend;
    w->message_set_spacing = message_set_spacing;
    w->message_set_visible = message_set_visible;
    w->message_set_align = message_set_align;
    w->message_fill_names = message_fill_names;
    w->message_set_type_sound = message_set_type_sound;
    w->message_set_scale = message_set_scale;
    w->message_set_pivot = message_set_pivot;
    w->message_set_ot_entry = message_set_ot_entry;
    w->message_set_lines = message_set_lines;
    w->message_set_flag = message_set_flag;
    w->message_end_reached = message_end_reached;
    w->message_is_visible = message_is_visible;
    w->message_is_waiting = message_is_waiting;
    w->layer_key = (int16_t)layer_key;
    w->x = (int16_t)x;
    w->y = (int16_t)y;
    message_set_glyph_set(w, set);
    w->font_x = MESSAGE_FONT_X;
    w->font_y = MESSAGE_FONT_Y;
    w->lines = 1;
    w->scale_x = w->scale_y = w->scale_z = DRAW_SCALE_ONE;
    return w;
}

void message_window_task(task_object* task, void*) {
    auto* w = (message_window*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        return;
    case MESSAGE_PRINTING:
        if (!w->visible) return;
        if (patches.skip_dialogues_on && w->speed != 0 && !w->end_reached) message_page_end(w);
        if (w->speed > 0 && !w->end_reached && ++w->frame_count > w->speed) {
            w->reveal++;
            w->frame_count = 0;
            if (w->type_sound) sound_module.sound_play((uint32_t)w->type_sound);
        }
        w->message_draw(w);
        return;
    case MESSAGE_WAITING:
        // Unlike the console, on purpose: it draws a waiting window whatever its visible flag
        // says, so a window that its owner hides during a wait would still show its page. Here
        // the flag holds in every state, as it does while printing.
        if (task->substate == 1) {
            if (button_answers(task->step)) {
                w->texts[0].data[task->counter] = WAIT_ANSWERED;
                w->frame_count = w->speed;
                task->set_state(task, MESSAGE_PRINTING);
            }
            if (w->visible) w->message_draw(w);
            return;
        }
        if (w->visible) w->message_draw(w);
        if (++w->frame_count > task->step) {
            w->frame_count = 0;
            task->set_state(task, MESSAGE_PRINTING);
        }
        return;
    case MESSAGE_ENDING:
        free_texts(w);
        return;
    default:
        return;
    }
}

void message_draw(message_window* w) {
    message_text* text = &w->texts[0];
    if (!text->data || text->length == 0) {
        w->visible = 0;
        return;
    }
    for (message_text& t : w->texts) t.read = 0;
    text->read = w->page_start;
    w->pen_x = (int16_t)-w->align_width;
    w->line_y = 0;
    w->end_reached = 0;
    w->draw_lines = 0;
    w->draw_next_page = w->page_start;
    bool scaled = false;
    if (w->matrix_dirty) {
        if (w->scale_x == 0 && w->scale_y == 0) return;
        if (w->scale_x == DRAW_SCALE_ONE && w->scale_y == DRAW_SCALE_ONE) {
            w->matrix_dirty = 0;
        } else {
            const gte_svector angles = {w->rotation[0], w->rotation[1], w->rotation[2], 0};
            const gte_lvector scale = {w->scale_x, w->scale_y, w->scale_z};
            gte_rot_matrix(&angles, &w->matrix);
            gte_scale_matrix(&w->matrix, &scale);
            scaled = true;
        }
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(w->layer_key);
    if (!layer) return; // changed from the console, which drew through a null layer
    draw_target t = {layer->ot_entry(layer, w->ot_entry), gfx_module.gfx_packet_ptr(), 0, scaled};
    bool drew = false;
    for (int32_t counted = 0; counted < w->reveal - w->page_start && !w->end_reached;) {
        message_char_info info = {message_char_class(text->data + text->read, text->two_byte, w->glyph_set), nullptr};
        switch (message_step_char(w, text, &info, text->read)) {
        case STEP_DRAW:
            counted++;
            [[fallthrough]];
        case STEP_DRAW_UNCOUNTED:
            draw_glyph(w, t, info.glyph);
            drew = true;
            break;
        case STEP_GO_ON:
            break;
        case STEP_COUNT_ONLY:
            counted++;
            break;
        default:
            gfx_module.gfx_set_packet_ptr(t.packet);
            return;
        }
    }
    if (drew && !scaled) link_draw_mode(t, t.page);
    gfx_module.gfx_set_packet_ptr(t.packet);
}

void message_reveal_page(message_window* w) {
    if (w->task.state == MESSAGE_PRINTING) message_page_end(w);
}

void message_set_glyph_set(message_window* w, int32_t set) {
    w->glyph_set = set_of(set);
    w->blend = w->glyph_set->blend;
}

void message_set_speed(message_window* w, int32_t speed) {
    w->frame_count = 0;
    if (speed <= 0) {
        w->speed = 0;
        w->reveal = w->texts[0].length;
        return;
    }
    w->speed = (int16_t)speed;
    w->reveal = w->page_start = 0;
}

void message_set_position(message_window* w, int32_t x, int32_t y) {
    w->x = (int16_t)x;
    w->y = (int16_t)y;
}

void message_set_palette_row(message_window* w, int32_t n) { w->palette_row = (uint8_t)n; }

void message_set_blend(message_window* w, int32_t blend) { w->blend = (uint8_t)blend; }

void message_set_spacing(message_window* w, int32_t advance, int32_t height) {
    w->fixed_spacing = advance != 0 || height != 0;
    w->fixed_advance = (int16_t)advance;
    w->line_height = (int16_t)height;
}

void message_set_visible(message_window* w, int32_t flag) { w->visible = w->texts[0].length ? (uint8_t)flag : 0; }

// The pen starts one text width to the left: the text ends at the window's x.
void message_set_align(message_window* w, int32_t flag) {
    w->align_width = (int16_t)((flag & 0xFF) ? font_text_width(&w->texts[0], w->glyph_set, w->fixed_advance) : 0);
}

void message_set_type_sound(message_window* w, int32_t id) { w->type_sound = id; }

void message_set_scale(message_window* w, int32_t sx, int32_t sy) {
    w->scale_x = sx;
    w->scale_y = sy;
    w->scale_z = DRAW_SCALE_ONE;
    w->matrix_dirty = 1;
}

void message_set_pivot(message_window* w, int32_t x, int32_t y) {
    w->pivot_x = x;
    w->pivot_y = y;
}

void message_set_ot_entry(message_window* w, int32_t n) { w->ot_entry = n; }

void message_set_lines(message_window* w, int32_t n) { w->lines = (uint8_t)n; }

void message_set_flag(message_window* w, int32_t b) { w->spare_flag = (uint8_t)b; }

int32_t message_end_reached(message_window* w) { return w->end_reached; }

int32_t message_is_visible(message_window* w) { return w->visible; }

int32_t message_is_waiting(message_window* w) { return w->task.state == MESSAGE_WAITING && w->task.substate == 1; }
