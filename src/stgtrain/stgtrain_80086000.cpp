// The training animation files: the table, the file held, the bounded parsing of its records
// and the upload of their pictures.
#include "src/stgtrain/stgtrain_80086000.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/heap.h"
#include "src/stgtrain/stgtrain_80083AC0.h"

// Keeps one training animation file at a time and turns its records into checked pointers for
// drawing. training_anim_load requests a training's file, training_anim_loaded is polled until the
// buffer is there, training_anim_parse checks a record's offsets, frames and cells against the
// file's size, and training_anim_upload sends its pictures to video memory. Parsed records point
// into the held buffer, so a change of file makes them void. A record that fails a check is logged
// once while its file is held and comes back empty.
GAME_DATA(stgtrain) training_anim_entry training_anim_table[25] = {
    {606, 82, 31, 0},  {606, 82, 31, 0},  {1086, 79, 31, 0}, {640, 78, 27, 0},  {641, 79, 24, 1},
    {642, 79, 31, 0},  {643, 79, 31, 0},  {770, 79, 31, 0},  {771, 81, 31, 1},  {1087, 79, 31, 0},
    {644, 47, 35, 1},  {645, 79, 31, 0},  {772, 79, 31, 1},  {606, 82, 31, 0},  {1086, 79, 31, 0},
    {640, 78, 27, 0},  {641, 79, 24, 1},  {642, 79, 31, 0},  {643, 79, 31, 0},  {770, 79, 31, 0},
    {771, 81, 31, 1},  {1087, 79, 31, 0}, {644, 47, 35, 1},  {645, 79, 31, 0},  {772, 79, 31, 1},
};

namespace {

enum : uint32_t {
    // The file starts with one 32-bit offset per record.
    TABLE_BYTES = 4 * TRAINING_ANIM_RECORDS,
    N_FIRST_WITH_WORDS = 7,
    N_MOST = TRAINING_ANIM_FIRST_PICTURE + TRAINING_ANIM_PICTURES - 1,
    // An animation's frames follow 4 bytes of its own, of which the second half is the frame
    // count.
    FRAMES_AT = 4,
    RLEN_HEADER_BYTES = 8,
    TIM_HEADER_BYTES = 8,
    // A block's length, its x and y, and its width and height; the length counts these 12 bytes
    // too.
    TIM_BLOCK_HEADER_BYTES = 12,
    TIM_HAS_PALETTE = 0x08,
    // The most a part writes: a quadrangle when turned or scaled, else a sprite with the draw
    // mode of the page before it; a cell adds one draw mode after its last part.
    PART_PACKET_MOST = sizeof(poly_ft4_packet) > sizeof(sprt_packet) + sizeof(draw_mode_packet)
                           ? sizeof(poly_ft4_packet)
                           : sizeof(sprt_packet) + sizeof(draw_mode_packet),
    // The creature's and the apparatus's cells each fit in a quarter of the primitive buffer,
    // which leaves half of it to the rest of the screen.
    CELL_PARTS_MOST = (TRAINING_PACKET_BYTES / 4 - sizeof(draw_mode_packet)) / PART_PACKET_MOST,
};
static_assert(CELL_PARTS_MOST == 511, "the refusal below names the count");
constexpr const char* TOO_MANY_PARTS = "a cell holds more than 511 parts";

// The state of the one file held. Zeroing it forgets the buffer, the parsed records and the logged
// refusals together.
struct held_file {
    int32_t file; // 0: none
    const uint8_t* buffer;
    int32_t state; // 1 while loading, 2 once loaded
    uint32_t logged; // bit r: record r's refusal was logged
    // Slot r belongs to record r, which lets training_anim_upload get r back from a pointer.
    training_anim_record parsed[TRAINING_ANIM_RECORDS];
};
GAME_BSS(stgtrain) held_file training_held;

// Compares with what is left instead of adding, so a huge offset cannot wrap: with size 100,
// offset 96 has room for 4 bytes and offset 97 has not. The first test must come first, or the
// subtraction would wrap.
bool inside(uint32_t size, uint32_t offset, uint64_t bytes) { return offset <= size && bytes <= size - offset; }

// The cells from the set's first on, up to cell last, each within the file and with no more
// parts than a draw can put in the primitive buffer; why not when one is not.
bool cells_fit(const uint8_t* file, uint32_t size, uint32_t first, int32_t last, const char** why) {
    uint32_t at = first;
    for (int32_t c = 0; c <= last; c++) {
        // A count that cannot be read becomes -1 and shares the refusal of a negative one.
        int32_t parts = inside(size, at, 4) ? (int32_t)le32(file + at) : -1;
        if (parts < 0 || !inside(size, at + 4, (uint64_t)parts * TRAINING_ANIM_PART_BYTES)) {
            *why = "the cells its frames name run past the file";
            return false;
        }
        if ((uint32_t)parts > CELL_PARTS_MOST) {
            *why = TOO_MANY_PARTS;
            return false;
        }
        at += 4 + (uint32_t)parts * TRAINING_ANIM_PART_BYTES;
    }
    return true;
}

training_anim_status parse_record(const uint8_t* file, uint32_t size, int32_t r, training_anim_record* out,
                                  const char** why);

// Parsing may be asked for again and again, so one bit per record keeps the log to a single line
// for each until another file is loaded.
void log_refusal(int32_t r, const char* why) {
    if (training_held.logged & (1u << r)) return;
    training_held.logged |= 1u << r;
    port_log("training: file %d: record %d: %s: not drawn", training_held.file, r, why);
}

} // namespace

// parse_record fills in pointers as it goes, so a refusal halfway would leave some behind;
// clearing the record gives callers all of it or nothing.
training_anim_status training_anim_parse_bytes(const uint8_t* file, uint32_t size, int32_t r,
                                               training_anim_record* out, const char** why) {
    training_anim_status status = parse_record(file, size, r, out, why);
    if (status != TRAINING_ANIM_PRESENT) memset(out, 0, sizeof *out);
    return status;
}

namespace {

// Word 0 of a record is n, the index of its last offset; word 1 is the cell set, the animations
// start at word 2, and the pictures end at word n. Two more words follow, so n = 7 makes 10 words,
// with the parameter in word 8 and the unread one in word 9.
training_anim_status parse_record(const uint8_t* file, uint32_t size, int32_t r, training_anim_record* out,
                                  const char** why) {
    memset(out, 0, sizeof *out);
    *why = "";
    if (r < 0 || r >= TRAINING_ANIM_RECORDS) return TRAINING_ANIM_ABSENT;
    if (size < TABLE_BYTES) {
        *why = "the record table runs past the file";
        return TRAINING_ANIM_REFUSED;
    }
    uint32_t at = le32(file + 4 * r);
    if (!inside(size, at, 4)) {
        *why = "its offset lies past the file";
        return TRAINING_ANIM_REFUSED;
    }
    uint32_t n = le32(file + at);
    // A record with n = 0 is absent, which is no error and is not logged.
    if (n == 0) return TRAINING_ANIM_ABSENT;
    if (n < N_FIRST_WITH_WORDS || n > N_MOST) {
        *why = "its last offset index is not 0 or 7 to 11";
        return TRAINING_ANIM_REFUSED;
    }
    if (!inside(size, at, 4 * (uint64_t)(n + 3))) {
        *why = "its words run past the file";
        return TRAINING_ANIM_REFUSED;
    }
    auto word = [&](uint32_t k) { return le32(file + at + 4 * k); };
    uint32_t cells = word(1), parameter = word(n + 1);
    // The second test also makes sure that cells + parameter does not wrap when the sum is passed
    // to cells_fit.
    if (!inside(size, cells, 0) || !inside(size, cells, parameter)) {
        *why = "its cell set lies past the file";
        return TRAINING_ANIM_REFUSED;
    }
    // Gathers the highest cell that a frame names, so that cells_fit checks as far as drawing can
    // reach and no further.
    int32_t last_cell = -1;
    for (int32_t a = 0; a < TRAINING_ANIMATIONS; a++) {
        uint32_t offset = word(2 + a);
        // Offset 0 means the record lacks this animation, and its pointer stays null from the
        // clearing above.
        if (offset == 0) continue;
        if (!inside(size, offset, FRAMES_AT)) {
            *why = "an animation lies past the file";
            return TRAINING_ANIM_REFUSED;
        }
        int32_t frames = (int16_t)le16(file + offset + 2);
        if (frames < 0 || !inside(size, offset + FRAMES_AT, (uint64_t)frames * TRAINING_ANIM_FRAME_BYTES)) {
            *why = "an animation's frames run past the file";
            return TRAINING_ANIM_REFUSED;
        }
        for (int32_t f = 0; f < frames; f++) {
            int32_t cell = (int16_t)le16(file + offset + FRAMES_AT + TRAINING_ANIM_FRAME_BYTES * f);
            if (cell < 0) {
                *why = "a frame names a cell before the first";
                return TRAINING_ANIM_REFUSED;
            }
            if (cell > last_cell) last_cell = cell;
        }
        out->animations[a] = file + offset;
    }
    if (!cells_fit(file, size, cells + parameter, last_cell, why)) return TRAINING_ANIM_REFUSED;
    for (uint32_t k = TRAINING_ANIM_FIRST_PICTURE; k <= n; k++) {
        uint32_t offset = word(k);
        // Checks only that the picture starts within the file; its extent is checked at upload,
        // after any unpacking.
        if (!inside(size, offset, 1)) {
            *why = "a picture lies past the file";
            return TRAINING_ANIM_REFUSED;
        }
        // Cannot pass the end of the array, because n was held to N_MOST above.
        out->pictures[out->picture_count++] = file + offset;
    }
    out->n = (int32_t)n;
    out->cell_set = file + cells;
    out->parameter = (int32_t)parameter;
    out->unread = word(n + 2);
    return TRAINING_ANIM_PRESENT;
}

} // namespace

// Walks the optional palette block and then the image block, so that an upload reads nothing past
// size. The palette's own x is handed back for placing it.
bool training_tim_fits(const uint8_t* tim, uint32_t size, int32_t* palette_x) {
    *palette_x = 0;
    if (size < TIM_HEADER_BYTES) return false;
    uint32_t at = TIM_HEADER_BYTES;
    if (le32(tim + 4) & TIM_HAS_PALETTE) {
        if (!inside(size, at, TIM_BLOCK_HEADER_BYTES)) return false;
        uint32_t length = le32(tim + at);
        if (length < TIM_BLOCK_HEADER_BYTES || !inside(size, at, length)) return false;
        *palette_x = (int16_t)le16(tim + at + 4);
        at += length;
    }
    if (!inside(size, at, TIM_BLOCK_HEADER_BYTES)) return false;
    uint32_t length = le32(tim + at);
    // Widths count 16-bit units, hence the 2: 64 by 256 needs 32768 bytes, so a length of at least
    // 32780. The product is 64-bit because the largest sizes would overflow 32 bits.
    uint64_t pixels = (uint64_t)le16(tim + at + 8) * le16(tim + at + 10) * 2;
    return length >= TIM_BLOCK_HEADER_BYTES && inside(size, at, length) && pixels <= length - TIM_BLOCK_HEADER_BYTES;
}

// Returns either a pointer into the file or work itself, so an unpacked picture lasts only until
// work is used again. Null means the unpacking failed and why is set.
const uint8_t* training_picture_tim(const uint8_t* file, uint32_t size, const uint8_t* picture, uint8_t* work,
                                    uint32_t work_size, uint32_t* tim_size, const char** why) {
    uint32_t room = size - (uint32_t)(picture - file);
    // A picture without the RLEN mark is used where it lies. Its size is then all that remains of
    // the file, an upper bound and not its true length.
    if (room < RLEN_HEADER_BYTES || memcmp(picture, "RLEN", 4) != 0) {
        *tim_size = room;
        return picture;
    }
    int32_t n = rlen_unpack(picture + RLEN_HEADER_BYTES, room - RLEN_HEADER_BYTES, work, work_size);
    if (n < 0) {
        *why = n == -1 ? "a packed picture unpacks past the 43008-byte work buffer"
                       : "a packed picture's stream runs past the file";
        return nullptr;
    }
    *tim_size = (uint32_t)n;
    return work;
}

void training_anim_load(int32_t id) {
    int32_t file = training_anim_file_of(id);
    // Several trainings share a file, and asking for the one already held must keep its buffer and
    // records.
    if (file == training_held.file) return;
    memset(&training_held, 0, sizeof training_held);
    training_held.file = file;
    training_held.state = 1;
    cdload_module.cdload_request(file);
}

// Meant to be called repeatedly: it answers null until the file has bytes to give, then takes the
// buffer once and returns it from then on.
const uint8_t* training_anim_loaded() {
    if (training_held.file && !training_held.buffer && cdload_file_bytes(training_held.file) != 0) {
        training_held.buffer = cdload_module.cdload_load_file(training_held.file);
        training_held.state = 2;
    }
    return training_held.buffer;
}

// Moves from 1 to 2 only inside training_anim_loaded, so watching this alone would wait forever.
int32_t training_anim_load_state() { return training_held.state; }

uint32_t training_anim_size() { return training_held.buffer ? cdload_file_bytes(training_held.file) : 0; }

// Parses afresh at each call into the record's own slot, so a pointer from an earlier call sees
// the new result.
training_anim_record* training_anim_parse(int32_t r) {
    const uint8_t* file = training_anim_loaded();
    if (!file || r < 0 || r >= TRAINING_ANIM_RECORDS) return nullptr;
    training_anim_record* out = &training_held.parsed[r];
    const char* why;
    training_anim_status status = training_anim_parse_bytes(file, training_anim_size(), r, out, &why);
    if (status == TRAINING_ANIM_REFUSED) log_refusal(r, why);
    return status == TRAINING_ANIM_PRESENT ? out : nullptr;
}

int32_t training_anim_upload(training_anim_record* record, int32_t x, int32_t y, int32_t clut_x, int32_t clut_y) {
    const uint8_t* file = training_held.buffer;
    if (!file || !record) return 0;
    // Holds only for a record that came from training_anim_parse, since it is the distance from
    // the start of the parsed array.
    int32_t r = (int32_t)(record - training_held.parsed);
    auto* work = (uint8_t*)heap_funcs.heap_alloc_tagged(TRAINING_ANIM_WORK_BYTES, HEAP_TAG_SCENE);
    if (!work) {
        port_log("training: no room for a work buffer of %d bytes", TRAINING_ANIM_WORK_BYTES);
        return 0;
    }
    int32_t uploaded = 1;
    for (int32_t i = 0; i < record->picture_count && uploaded; i++) {
        const char* why = "a picture's blocks do not fit its bytes";
        uint32_t tim_size = 0;
        int32_t palette_x = 0;
        const uint8_t* tim =
            training_picture_tim(file, training_anim_size(), record->pictures[i], work, TRAINING_ANIM_WORK_BYTES, &tim_size, &why);
        if (!tim || !training_tim_fits(tim, tim_size, &palette_x)) {
            log_refusal(r, why);
            uploaded = 0;
            break;
        }
        // The position and upload calls take no object and work on the current one, so the
        // caller's is put back before the local t goes out of scope.
        tim_object* previous = tim_module;
        tim_object t;
        tim_init(&t);
        // Picture i lands i page steps to the right, while the palettes share one row, set apart
        // by the x each carries.
        tim_set_image_pos(x + TRAINING_ANIM_PAGE_STEP * i, y);
        tim_set_palette_pos(clut_x + palette_x, clut_y);
        tim_upload(tim);
        // Waits until the transfer is over, because the next picture may overwrite work and the
        // end of the loop frees it.
        DrawSync(0);
        tim_make_current(previous);
    }
    heap_funcs.heap_free(work);
    // After a failure the whole record is emptied, so it is not drawn with some of its pictures
    // missing.
    if (!uploaded) memset(record, 0, sizeof *record);
    return uploaded;
}

// An id outside 0-24 uses entry 0. Entries 13 to 24 repeat 1 to 12, so training 15 shares file 640
// with training 3.
int32_t training_anim_file_of(int32_t id) { return (int32_t)training_anim_table[id >= 0 && id < 25 ? id : 0].file; }

// Packs both coordinates into one number, y in the upper 16 bits and x in the lower.
int32_t training_anim_origin_of(int32_t id) {
    const training_anim_entry& e = training_anim_table[id >= 0 && id < 25 ? id : 0];
    return (int32_t)(e.y << 16 | e.x);
}

int32_t training_anim_behind_of(int32_t id) { return (int32_t)training_anim_table[id >= 0 && id < 25 ? id : 0].behind; }

const uint8_t* training_anim_cell_set(const training_anim_record* record) { return record->cell_set; }
int32_t training_anim_parameter(const training_anim_record* record) { return record->parameter; }
uint32_t training_anim_unread(const training_anim_record* record) { return record->unread; }

// Null stands both for a number out of range and for an animation the record lacks, so callers
// must test for it.
const uint8_t* training_anim_animation(const training_anim_record* record, int32_t n) {
    return n >= 0 && n < TRAINING_ANIMATIONS ? record->animations[n] : nullptr;
}
