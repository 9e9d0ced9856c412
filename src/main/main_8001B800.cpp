// The card picture object: selects a card's 32 x 32 picture from the five card picture files,
// uploads it into a slot of video memory and draws the slot. Not the card game's rules.
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

GAME_BSS(main) card_object* card_module;
const int32_t card_picture_classes[CARD_CLASSES] = {0, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 2, 1, 1, 2};

namespace {

enum : int32_t { CARD_LAST = CARD_FILES * CARD_PICTURES_PER_FILE, CARD_SLOT_UNITS = CARD_SIDE / 2 };

int32_t palette_row_of(const card_object* c) { return c->palette_y + c->slot_row + c->slot_col * c->palette_step; }

} // namespace

void card_init(card_object* record) {
    heap_funcs.heap_zero(record, (int32_t)sizeof *record);
    record->palette_step = CARD_PALETTE_STEP;
    record->card_select_picture = card_select_picture;
    record->card_upload_picture = card_upload_picture;
    record->card_draw = card_draw;
    record->card_bind_layer = card_bind_layer;
    record->card_set_image_base = card_set_image_base;
    record->card_set_palette_base = card_set_palette_base;
    record->card_set_slot = card_set_slot;
    record->card_set_palette_step = card_set_palette_step;
    record->card_set_blend = card_set_blend;
    record->card_picture_class = card_picture_class;
    card_module = record;
}

void card_make_current(card_object* record) { card_module = record; }

// Changed from the console, which read past the five files for a number above 320: such a
// number selects nothing, and the card then uploads and draws nothing.
void card_select_picture(int32_t n) {
    card_object* c = card_module;
    c->picture = nullptr;
    if (n > CARD_LAST) {
        port_log("card: %d is not a card number (1 to %d): no picture", n, (int)CARD_LAST);
        return;
    }
    int32_t index = n >= 1 ? n - 1 : 0;
    int32_t file = CARD_FILE_FIRST + index / CARD_PICTURES_PER_FILE;
    const uint8_t* buffer = cdload_module.cdload_load_file(file);
    if (!buffer) return;
    const uint8_t* record = buffer + (index % CARD_PICTURES_PER_FILE) * CARD_PICTURE_BYTES;
    uint32_t room = 0;
    if (!cdload_file_holding(record, &room) || room < CARD_PICTURE_BYTES) {
        port_log("card: file %d is too short for the picture of card %d", file, n);
        return;
    }
    c->picture = record;
}

void card_upload_picture() {
    card_object* c = card_module;
    if (!c->picture) return;
    tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(c->image_x + c->slot_col * CARD_SLOT_UNITS, c->image_y + c->slot_row * CARD_SIDE);
    tim_set_palette_pos(c->palette_x, palette_row_of(c));
    tim_upload(c->picture + CARD_DATA_BYTES);
}

// The rectangle and after it the page packet, so the page is selected first.
void card_draw(int32_t x, int32_t y) {
    card_object* c = card_module;
    if (!c->picture) return;
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* r = (sprt_packet*)packet;
    prim_set_sprt(r);
    prim_set_semitrans(r, c->blend != 0);
    r->r = r->g = r->b = 128;
    r->x = (int16_t)x;
    r->y = (int16_t)y;
    r->u = (uint8_t)((c->slot_col & 3) * CARD_SIDE);
    r->v = (uint8_t)(c->slot_row * CARD_SIDE);
    r->clut = gpu_clut_word(c->palette_x, palette_row_of(c));
    r->w = r->h = CARD_SIDE;
    ot_add_prim(c->ot_entry, r);
    auto* mode = (draw_mode_packet*)(packet + sizeof(sprt_packet));
    prim_set_draw_mode(mode, 0, 1, gpu_tpage_word(1, 1, c->image_x + c->slot_col * CARD_SLOT_UNITS, c->image_y),
                       nullptr);
    ot_add_prim(c->ot_entry, mode);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(sprt_packet) + sizeof(draw_mode_packet));
}

void card_bind_layer(int32_t key, int32_t n) {
    card_object* c = card_module;
    c->layer = gfx_module.gfx_find_layer(key);
    c->ot_entry = c->layer->ot_entry(c->layer, n);
}

void card_set_image_base(int32_t x, int32_t y) {
    card_module->image_x = x;
    card_module->image_y = y;
}

void card_set_palette_base(int32_t x, int32_t y) {
    card_module->palette_x = x;
    card_module->palette_y = y;
}

void card_set_slot(int32_t col, int32_t row) {
    card_module->slot_col = col;
    card_module->slot_row = row;
}

void card_set_palette_step(int32_t n) { card_module->palette_step = n; }

void card_set_blend(int32_t flag) { card_module->blend = flag; }

int32_t card_picture_class() {
    const card_object* c = card_module;
    if (!c->picture) return 0;
    uint8_t index = c->picture[CARD_CLASS_BYTE];
    // Numbered cards answer class 0; any other byte past the table is logged and answers 0.
    if (index == CARD_CLASS_NUMBERED) return 0;
    if (index >= CARD_CLASSES) {
        port_log("card: picture class %u is past the class table", index);
        return 0;
    }
    return card_picture_classes[index];
}
