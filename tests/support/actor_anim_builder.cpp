/*
 * Turns animation test data into raw bytes: tables, frame lists and sheet records are written
 * field after field in the order their structs or parameters declare them. The still file joins an
 * image, a table and one frame list through entry_file, so the list numbers in the table and the
 * image numbers in the quads must follow the order of the entries given there.
 */
#include "support/actor_anim_builder.h"

#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace {

// The cast to 16 bits passes -1 on as 0xFFFF, not as 0xFFFFFFFF.
void put_i16(std::vector<uint8_t>& b, int32_t v) { put_u16(b, (uint32_t)(uint16_t)v); }

} // namespace

std::vector<uint8_t> actor_anim_table(const std::vector<actor_anim_record>& records) {
    std::vector<uint8_t> b;
    for (const actor_anim_record& r : records) {
        put_i16(b, r.number);
        for (int16_t list : r.lists) put_i16(b, list);
    }
    // Twelve bytes are one whole record, so an empty input still gives a table with its end.
    b.resize(b.size() + 12, 0);
    return b;
}

std::vector<uint8_t> actor_anim_frames(const std::vector<actor_anim_quad>& quads) {
    std::vector<uint8_t> b;
    for (const actor_anim_quad& q : quads)
        for (int32_t v : {q.duration, q.image, q.x, q.y}) put_u32(b, (uint32_t)v);
    return b;
}

std::vector<uint8_t> actor_anim_still_file() {
    enum : int16_t { IMAGE = 0, LIST = 2 }; // the table is entry 1
    return entry_file({tim_build({0, true, 2, 8, 16, 1}), actor_anim_table({{1, {LIST, LIST, LIST, LIST, LIST}}}),
                       actor_anim_frames({{4, IMAGE, 0, 0}, {0, 0, 0, 0}})});
}

std::vector<uint8_t> actor_sheet_record(int16_t page_x, int16_t page_y, int16_t image_x, int16_t image_y, int16_t u,
                                        int16_t v, int16_t palette_x, int16_t palette_y) {
    std::vector<uint8_t> b;
    for (int16_t w : {page_x, page_y, image_x, image_y, u, v, palette_x, palette_y}) put_i16(b, w);
    return b;
}
