// The actors' animation and drawing: an animation number picks five frame lists (one per
// facing 0 to 4) from the kind's animation table; the list of the facing shows image entries
// for their ticks, and each new image is uploaded as a TIM to the actor's sheet. The actor is
// drawn as one textured quad (mirrored for facings 5 to 7) above its shadow.
#include "src/fieldstg/fieldstg_80096800.h"

#include <utility>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

namespace {

enum : int32_t {
    KIND_2 = 2,
    TIM_DEPTH_4BIT = 0,
    PIXELS_PER_UNIT = 4, // 4-bit images
    NEUTRAL = 128,
    SHADOW_SHEET = 0,
    FILE_PART = (int32_t)0xFFFF0000,
};

// A kind-2 actor's moves come from five files: the first animation number each entry serves.
struct kind2_entry {
    int32_t first;
    int32_t entry;
};
const kind2_entry kind2_entries[] = {
    {0, 0x1870070}, {8, 0x3CB001E}, {9, 0x3CA0064}, {22, 0x3C9000B}, {26, 0x3CC0017}, {37, 0x3CA0064},
};

GAME_BSS(fieldstg) tim_object field_actor_tim;

struct anim_quad {
    int32_t duration, image, x, y;
};

// The animation table's record of the number, or its first record when the number is missing;
// null without a table.
const uint8_t* find_record(const uint8_t* table, int32_t number) {
    uint32_t bytes = cdload_bytes_from(table);
    if (bytes < FIELD_ANIM_RECORD_BYTES) return nullptr;
    for (uint32_t at = 0; at + FIELD_ANIM_RECORD_BYTES <= bytes; at += FIELD_ANIM_RECORD_BYTES) {
        int16_t n = (int16_t)le16(table + at);
        if (n == 0) break;
        if (n == number) return table + at;
    }
    return table;
}

void start_animation(field_actor* a) {
    if (a->task.kind == KIND_2) a->anim_entry = field_anim_entry_kind2(a->anim);
    const uint8_t* record = find_record(cdload_module.cdload_get_entry(a->anim_entry), a->anim);
    if (record) {
        for (int32_t f = 0; f < FIELD_ANIM_FACINGS; f++)
            a->frame_lists[f] = (a->anim_entry & FILE_PART) | le16(record + 2 + 2 * f);
    }
    a->anim_active = a->anim;
    a->anim_finished = 0;
}

// Quad n of the list of the entry; a quad outside the list's file reads as the end of the
// animation.
anim_quad quad_at(const uint8_t* list, int32_t entry, int32_t n) {
    anim_quad q = {FIELD_ANIM_END, 0, 0, 0};
    if (!list) return q;
    if (n < 0 || (uint64_t)(n + 1) * FIELD_ANIM_QUAD_BYTES > cdload_bytes_from(list)) {
        port_log("field: frame list 0x%X: quad %d passes its file's end: the animation ends", (uint32_t)entry, n);
        return q;
    }
    const uint8_t* p = list + n * FIELD_ANIM_QUAD_BYTES;
    q = {(int32_t)le32(p), (int32_t)le32(p + 4), (int32_t)le32(p + 8), (int32_t)le32(p + 12)};
    return q;
}

void show_quad(field_actor* a, const anim_quad& q) {
    a->frame_timer = q.duration;
    // The index stays an entry of the animation's file, whatever the quad holds; the file cache
    // refuses an entry beyond the file.
    a->image = (a->anim_entry & FILE_PART) | (q.image & 0xFFFF);
    a->frame_offset_x = q.x;
    a->frame_offset_y = q.y;
}

int32_t facing_list(const field_actor* a) {
    // Facings come from the stage data: only their low three bits name one.
    const int32_t facing = a->facing & 7;
    return a->frame_lists[facing > 4 ? 8 - facing : facing];
}

void upload_image(field_actor* a) {
    const uint8_t* image = cdload_module.cdload_get_entry(a->image);
    if (!image || !a->sheet) return;
    tim_object* previous = tim_module;
    tim_init(&field_actor_tim);
    field_actor_tim.tim_set_image_pos(a->sheet->image_x, a->sheet->image_y);
    field_actor_tim.tim_set_palette_pos(a->sheet->clut_x, a->sheet->clut_y);
    const int32_t uploaded = field_actor_tim.tim_upload(image);
    tim_make_current(previous);
    a->image_shown = a->image;
    a->refresh = 0;
    // A refused image (the upload logs it) leaves the last image and its size on screen.
    if (!uploaded) return;
    a->image_width = (uint16_t)(field_actor_tim.loaded_w * PIXELS_PER_UNIT);
    a->image_height = (uint16_t)field_actor_tim.loaded_h;
}

} // namespace

int32_t field_anim_entry_kind2(int32_t anim) {
    int32_t entry = kind2_entries[0].entry;
    for (const kind2_entry& e : kind2_entries)
        if (anim >= e.first) entry = e.entry;
    return entry;
}

void field_actor_animate(field_actor* a) {
    if (a->anim != a->anim_active) start_animation(a);
    const int32_t entry = facing_list(a);
    const uint8_t* list = cdload_module.cdload_get_entry(entry);
    if (a->frame_timer <= 0) {
        anim_quad q = quad_at(list, entry, a->frame_index);
        if (q.duration == FIELD_ANIM_RESTART) {
            a->frame_index = 0;
            q = quad_at(list, entry, 0);
        }
        if (q.duration == FIELD_ANIM_END) {
            a->frame_timer = FIELD_ANIM_HELD;
            a->anim_finished = 1;
        } else {
            show_quad(a, q);
            a->frame_index++;
        }
    }
    a->frame_timer -= gfx_module.gfx_frame_ticks();
    if (a->refresh) {
        // Changed from the console, which read the quad before an unstarted list: the first
        // quad stands in for it. And the flag is cleared here too: the console cleared it only
        // with an upload, so a turn between two facings of one list (2 and 6) restarted the
        // quad's time every frame and froze the animation until its image changed.
        show_quad(a, quad_at(list, entry, a->frame_index > 0 ? a->frame_index - 1 : 0));
        a->refresh = 0;
    }
    if (a->image != a->image_shown) upload_image(a);
}

void field_actor_draw(void* actor, gfx_layer* layer, int32_t) {
    auto* a = (field_actor*)actor;
    if (a->task.state != TASK_STATE_HELD || !a->sheet) return;
    // The draw level comes from map objects and the saved game: one whose entry or the shadow's
    // entry below it lies outside the layer's table draws nothing.
    if (a->draw_level < 0 || a->draw_level + 1 >= layer->length) return;
    int32_t scroll[2];
    layer->get_pos(layer, scroll);
    const int32_t x = a->pixel_x - scroll[0], ground = a->pixel_y - scroll[1];
    const int32_t y = ground - a->height / 256;
    const field_sprite_sheet* sheet = a->sheet;
    uint8_t* packet = gfx_module.gfx_packet_ptr();

    auto* q = (poly_ft4_packet*)packet;
    prim_set_poly_ft4(q);
    q->r = q->g = q->b = NEUTRAL;
    const int32_t w = a->image_width, h = a->image_height;
    const bool mirrored = (a->facing & 7) > 4;
    const int32_t left = mirrored ? x - (a->frame_offset_x + w) : x + a->frame_offset_x, top = y + a->frame_offset_y;
    q->x0 = q->x2 = (int16_t)left;
    q->x1 = q->x3 = (int16_t)(left + w);
    q->y0 = q->y1 = (int16_t)top;
    q->y2 = q->y3 = (int16_t)(top + h);
    poly_ft4_texture(q, (uint8_t)sheet->u, (uint8_t)sheet->v, w, h);
    if (mirrored) { // read right to left
        std::swap(q->u0, q->u1);
        std::swap(q->u2, q->u3);
    }
    q->clut = gpu_clut_word(sheet->clut_x, sheet->clut_y);
    q->tpage = gpu_tpage_word(TIM_DEPTH_4BIT, 0, sheet->page_x, sheet->page_y);
    ot_add_prim(layer->ot_entry(layer, a->draw_level), q);
    packet += sizeof(poly_ft4_packet);

    if (a->shadow && a->sheets) {
        const field_sprite_sheet* shadow = &a->sheets[SHADOW_SHEET];
        ot_tag* entry = layer->ot_entry(layer, a->draw_level + 1);
        const uint8_t neutral[3] = {NEUTRAL, NEUTRAL, NEUTRAL};
        field_link_sprt(packet, entry, neutral, false, x - FIELD_SHADOW_W / 2,
                        ground + a->climb_offset / 256 - FIELD_SHADOW_H / 2, shadow->u, shadow->v,
                        gpu_clut_word(shadow->clut_x, shadow->clut_y), FIELD_SHADOW_W, FIELD_SHADOW_H);
        // Linked after the sprite, so drawn before it.
        field_link_draw_mode(packet, entry, gpu_tpage_word(TIM_DEPTH_4BIT, 0, shadow->page_x, shadow->page_y));
    }
    gfx_module.gfx_set_packet_ptr(packet);
}
