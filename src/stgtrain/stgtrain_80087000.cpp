// The training's sprite-animation player and its parts' texture words.
#include "src/stgtrain/stgtrain_80087000.h"

#include "runtime/core/bytes.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/stgtrain/stgtrain_80086000.h"

namespace {

// Plays a list of timed frames and draws the cell that each frame names. The owner sets the cell
// set, positions and layer, then calls play; the task steps and draws on each run in state 1.
// Setters only store values, so a change shows at the next draw. The pause bit in the done word
// stops stepping but not drawing, so a paused or finished player keeps showing its current frame.
enum : uint32_t { PLAYER_FINISHED = 1, PALETTE_SEMI = 0x8000, FRAMES_AT = 4, NEUTRAL = 128 };

training_player_record* player(task_object* task) { return (training_player_record*)task; }

void set_animation_set(task_object* task, const uint8_t* cell_set, int32_t parameter) {
    player(task)->cell_set = cell_set;
    player(task)->parameter = parameter;
}

// Rewrites the whole done word, so starting a list also lifts a pause; an owner that wants the
// player held must call pause afterwards. The count is the signed 16-bit word at byte 2.
void play(task_object* task, const uint8_t* frames) {
    training_player_record* p = player(task);
    p->frames = frames;
    p->frame = 0;
    p->frame_count = frames ? (int16_t)le16(frames + 2) : 0;
    p->frame_began = gfx_module.gfx_clock();
    // A record without that animation has nothing to play: it is over at once.
    p->done = frames ? 0u : (uint32_t)PLAYER_FINISHED;
}

void set_position(task_object* task, int32_t x, int32_t y) {
    player(task)->x = x;
    player(task)->y = y;
}

void set_picture_pos(task_object* task, int32_t x, int32_t y) {
    player(task)->picture_x = x;
    player(task)->picture_y = y;
}

void set_layer(task_object* task, int32_t key, int32_t slot) {
    player(task)->layer_key = key;
    player(task)->slot = slot;
}

void set_palette_pos(task_object* task, int32_t x, int32_t y) {
    player(task)->palette_x = x;
    player(task)->palette_y = y;
}

void set_scale(task_object* task, int32_t x, int32_t y, int32_t z) {
    training_player_record* p = player(task);
    p->scale[0] = x;
    p->scale[1] = y;
    p->scale[2] = z;
    p->transform = 1;
}

void set_pivot(task_object* task, int32_t x, int32_t y) {
    player(task)->pivot_x = x;
    player(task)->pivot_y = y;
}

void set_rotation(task_object* task, int16_t x, int16_t y, int16_t z) {
    training_player_record* p = player(task);
    p->angles[0] = x;
    p->angles[1] = y;
    p->angles[2] = z;
    p->transform = 1;
}

// Masks out the pause bit, so a player paused after its last frame still reports finished.
int32_t finished(task_object* task) { return (int32_t)(player(task)->done & ~TRAINING_PLAYER_PAUSED); }

void pause(task_object* task, int32_t on) {
    if (on) player(task)->done |= TRAINING_PLAYER_PAUSED;
    else player(task)->done &= ~TRAINING_PLAYER_PAUSED;
}

// Frames are 8 bytes each after a 4-byte header, so frame 3 starts at byte 4 + 8 * 3 = 28.
const uint8_t* frame_at(const training_player_record* p) { return p->frames + FRAMES_AT + 8 * p->frame; }

// Moves on by at most one frame a call. The start time is not shifted during a pause, so paused
// time counts toward the frame being shown.
void step(training_player_record* p) {
    if (!p->frames || (p->done & TRAINING_PLAYER_PAUSED)) return;
    if (p->frame_count <= 0) {
        p->done |= PLAYER_FINISHED;
        return;
    }
    int32_t now = gfx_module.gfx_clock();
    // Byte 2 is the frame's duration: with 5, a frame begun at clock 100 stays through 105 and
    // gives way at 106. The last frame must run out its time too before the list is finished.
    if (now - p->frame_began <= frame_at(p)[2]) return;
    if (p->frame + 1 < p->frame_count) {
        p->frame++;
        p->frame_began = now;
    } else {
        p->done |= PLAYER_FINISHED;
    }
}

// The cell's first byte: the cells follow one another from the set's first, each a part count
// and its parts (their bounds were checked when the record was parsed).
const uint8_t* cell_of(const training_player_record* p, int32_t n) {
    const uint8_t* cell = p->cell_set + p->parameter;
    // Cells vary in length, so cell n is reached by walking over those before it; one of 3 parts
    // takes 4 + 20 * 3 = 64 bytes.
    for (int32_t c = 0; c < n; c++) cell += 4 + TRAINING_ANIM_PART_BYTES * (int32_t)le32(cell);
    return cell;
}

void draw(training_player_record* p) {
    if (!p->frames || p->frame_count <= 0 || !p->cell_set) return;
    gfx_layer* layer = gfx_module.gfx_find_layer(p->layer_key);
    if (!layer) return;
    // At full x and y scale the plain sprites are used, whatever the angles.
    if (p->transform && p->scale[0] == TRAINING_SCALE_ONE && p->scale[1] == TRAINING_SCALE_ONE) p->transform = 0;
    if (p->transform && p->scale[0] == 0 && p->scale[1] == 0) return;
    const uint8_t* frame = frame_at(p);
    const uint8_t* cell = cell_of(p, (int16_t)le16(frame));
    int32_t fx = (int16_t)le16(frame + 4), fy = (int16_t)le16(frame + 6);
    int32_t parts = (int32_t)le32(cell);
    ot_tag* entry = layer->ot_entry(layer, p->slot);
    gte_matrix matrix;
    if (p->transform) {
        const gte_svector angles = {p->angles[0], p->angles[1], p->angles[2], 0};
        const gte_lvector scale = {p->scale[0], p->scale[1], p->scale[2]};
        gte_rot_matrix(&angles, &matrix);
        gte_scale_matrix(&matrix, &scale);
    }
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    // Sprites carry no texture page, so a draw mode packet must set it. -1 means no sprite linked
    // yet; it stays so for quadrilaterals, which hold their own page.
    int32_t previous_page = -1;
    // Linked from the last part to the first, so that the first is drawn first.
    for (int32_t i = parts - 1; i >= 0; i--) {
        const uint8_t* part = cell + 4 + TRAINING_ANIM_PART_BYTES * i;
        uint16_t palette_word = le16(part + 4), page_word = le16(part + 6);
        int32_t w = le16(part + 8), h = le16(part + 10);
        int32_t x = p->x + fx + part[2], y = p->y + fy + part[3];
        uint16_t page = training_part_tpage(page_word, p->picture_x, p->picture_y);
        uint16_t clut = training_part_clut(palette_word, page_word, p->palette_x, p->palette_y);
        int32_t semi = (palette_word & PALETTE_SEMI) != 0;
        if (!p->transform) {
            // A page's draw mode is linked after its sprites so that it runs before them. With
            // parts 0 and 1 on page A and 2 on B, the links are 2, mode B, 1, 0, mode A; drawing
            // runs mode A, 0, 1, mode B, 2.
            if (previous_page != -1 && page != previous_page) {
                prim_set_draw_mode(packet, 0, 1, previous_page, nullptr);
                ot_add_prim(entry, packet);
                packet += sizeof(draw_mode_packet);
            }
            auto* r = (sprt_packet*)packet;
            prim_set_sprt(r);
            prim_set_semitrans(r, semi);
            r->r = r->g = r->b = NEUTRAL;
            r->x = (int16_t)x;
            r->y = (int16_t)y;
            r->u = part[0];
            r->v = part[1];
            r->clut = clut;
            r->w = (int16_t)w;
            r->h = (int16_t)h;
            ot_add_prim(entry, r);
            packet += sizeof(sprt_packet);
            previous_page = page;
            continue;
        }
        auto* q = (poly_ft4_packet*)packet;
        prim_set_poly_ft4(q);
        prim_set_semitrans(q, semi);
        q->r = q->g = q->b = NEUTRAL;
        poly_ft4_turn(q, &matrix, x - p->pivot_x, y - p->pivot_y, w, h, p->pivot_x, p->pivot_y);
        poly_ft4_texture(q, part[0], part[1], w, h);
        q->clut = clut;
        q->tpage = page;
        q->pad2 = q->pad3 = 0;
        ot_add_prim(entry, q);
        packet += sizeof(poly_ft4_packet);
    }
    if (previous_page != -1) {
        prim_set_draw_mode(packet, 0, 1, previous_page, nullptr);
        ot_add_prim(entry, packet);
        packet += sizeof(draw_mode_packet);
    }
    // Hands back the advanced pointer, so the next packets are written after these and not over
    // them.
    gfx_module.gfx_set_packet_ptr(packet);
}

} // namespace

// Bits 5-8 pass through, the page column is moved by px and wraps at 16, and bits 8 and 9 of py
// become bits 4 and 11. Word 0x81 with pictures at (640, 256) gives column (64 + 640) >> 6 = 11,
// so 0x80 | 0x0B | 0x10 = 0x9B.
uint16_t training_part_tpage(uint16_t page_word, int32_t px, int32_t py) {
    return (uint16_t)((page_word & 0x1E0) | ((((page_word & 0x1F) * 64 + px) >> 6) & 0xF) | ((py >> 4) & 0x10) |
                      ((py << 2) & 0x800));
}

// The row comes from the palette word, without its semi-transparency bit, but the column from the
// page word. Palette word 0x80 and page 1 with palettes at (320, 480) give row 2 + 480 = 482 and
// column (16 + 320) >> 4 = 21, so 0x7895.
uint16_t training_part_clut(uint16_t palette_word, uint16_t page_word, int32_t cx, int32_t cy) {
    return (uint16_t)(((((palette_word >> 6) & 0x1FF) + cy) << 6) | ((((page_word & 0x1F) * 16 + cx) >> 4) & 0x3F));
}

void training_sprite_player_task(task_object* task, void*) {
    training_player_record* p = player(task);
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    step(p);
    draw(p);
}

task_object* training_sprite_player_new() {
    auto* p = (training_player_record*)task_create(training_sprite_player_task, (int32_t)sizeof(training_player_record), 0);
    p->set_animation_set = set_animation_set;
    p->play = play;
    p->set_position = set_position;
    p->set_picture_pos = set_picture_pos;
    p->set_layer = set_layer;
    p->set_palette_pos = set_palette_pos;
    p->set_scale = set_scale;
    p->set_pivot = set_pivot;
    p->set_rotation = set_rotation;
    p->finished = finished;
    p->pause = pause;
    p->scale[0] = p->scale[1] = p->scale[2] = TRAINING_SCALE_ONE;
    return &p->task;
}
