// The card file system: directory frames (state, size, link, name, check byte) in block 0
// and the file data in blocks 1 to 15, all little-endian.
#include "runtime/memcard/card_fs.h"

#include <cstring>

#include "runtime/core/bytes.h"

// Edits raw card images in place: directory frames describe files as chains of blocks, and
// creating, reading, writing and freeing a file walk or build those chains in the image passed in.
// The slot functions share psyq_mcrd_cards and the private saved_images. Attaching a card takes a
// snapshot of its image; cardfs_card_written, called once the image has been edited, opens or
// extends a sequence of changes. cardfs_card_settled closes the sequence by renewing the snapshot,
// or by restoring it when the write-back fails, and cardfs_card_discard restores it. cardfs_vsync
// settles a sequence that has gone quiet.
card_slot psyq_mcrd_cards[CARD_SLOTS];

namespace {

// Each slot's image as its last sequence ended (or as it was attached): the card's last saved
// state, which a refused change, a write-back that failed and a sequence given up go back to.
// Kept here, not by the card's writer, so that a card in memory has it too.
uint8_t saved_images[CARD_SLOTS][CARD_IMAGE_SIZE];

constexpr int frames_per_block = CARD_BLOCK_SIZE / CARD_FRAME_SIZE;
constexpr int state_offset = 0;
constexpr int size_offset = 4;
constexpr int link_offset = 8;
constexpr int name_offset = 10;
// Other links store the next block's number less one, so block 5 is written as 4, and 0 to 14 are
// valid.
constexpr uint16_t link_end = 0xFFFF;
constexpr int spare_list_first = 16; // frames 16 to 35: the replacement-sector list
constexpr int spare_list_frames = 20;

uint8_t* frame_at(uint8_t* image, int frame) { return image + frame * CARD_FRAME_SIZE; }
const uint8_t* frame_at(const uint8_t* image, int frame) { return image + frame * CARD_FRAME_SIZE; }

uint8_t state_byte(const uint8_t* image, int frame) { return frame_at(image, frame)[state_offset]; }

uint16_t link_of(const uint8_t* image, int frame) {
    return le16(frame_at(image, frame) + link_offset);
}

uint32_t size_of(const uint8_t* image, int frame) {
    return le32(frame_at(image, frame) + size_offset);
}

void put_u32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; i++) at[i] = (uint8_t)(v >> (8 * i));
}

void put_link(uint8_t* f, uint16_t link) {
    f[link_offset] = (uint8_t)link;
    f[link_offset + 1] = (uint8_t)(link >> 8);
}

// The check byte is the XOR of the frame's other 127 bytes, so a frame has to be sealed after its
// last change. The header frame, 'M' and 'C' alone, gets 0x4D ^ 0x43 = 0x0E.
void seal_frame(uint8_t* f) {
    uint8_t x = 0;
    for (int i = 0; i < CARD_FRAME_SIZE - 1; i++) x ^= f[i];
    f[CARD_FRAME_SIZE - 1] = x;
}

// Tests the high half alone, so frames released by cardfs_free_chain, such as 0xA1, count as free
// like 0xA0.
bool frame_is_free(const uint8_t* image, int frame) { return (state_byte(image, frame) & 0xF0) == 0xA0; }

bool slot_ok(int slot) { return slot >= 0 && slot < CARD_SLOTS; }

bool block_ok(int32_t block) { return block >= 1 && block <= CARD_DATA_BLOCKS; }

// The block that holds the file's byte at offset: the chain followed offset / 8192 times.
int32_t block_at(const uint8_t* image, int32_t first_block, int64_t offset) {
    int32_t block = first_block;
    for (int64_t step = offset / CARD_BLOCK_SIZE; step > 0; step--) {
        uint16_t link = link_of(image, block);
        // The end mark fails this test too, so an offset beyond the chain's last block gives -1.
        if (link > CARD_DATA_BLOCKS - 1) return -1;
        block = link + 1;
    }
    return block;
}

} // namespace

void cardfs_format_image(uint8_t* image) {
    // Clears just the directory block; old file data stays in the other blocks.
    memset(image, 0, CARD_BLOCK_SIZE);
    uint8_t* header = frame_at(image, 0);
    header[0] = 'M';
    header[1] = 'C';
    seal_frame(header);
    for (int frame = 1; frame <= CARD_DATA_BLOCKS; frame++) {
        uint8_t* f = frame_at(image, frame);
        f[state_offset] = CARD_FRAME_FREE;
        put_link(f, link_end);
        seal_frame(f);
    }
    for (int frame = spare_list_first; frame < spare_list_first + spare_list_frames; frame++) {
        uint8_t* f = frame_at(image, frame);
        put_u32(f, 0xFFFFFFFF);
        put_link(f, link_end);
        seal_frame(f);
    }
    memcpy(frame_at(image, frames_per_block - 1), header, CARD_FRAME_SIZE);
}

bool cardfs_is_formatted(const uint8_t* image) { return image[0] == 'M' && image[1] == 'C'; }

int cardfs_find_file(const uint8_t* image, const char* name) {
    // The whole name field with its zero: a longer name never finds a file by its first 20.
    for (int frame = 1; frame <= CARD_DATA_BLOCKS; frame++)
        if (state_byte(image, frame) == CARD_FRAME_FIRST &&
            strncmp((const char*)frame_at(image, frame) + name_offset, name, CARD_NAME_FIELD) == 0)
            return frame;
    return 0;
}

int32_t cardfs_create_file(uint8_t* image, const char* name, int32_t blocks) {
    if (!name || blocks < 1 || blocks > CARD_DATA_BLOCKS || strlen(name) > CARD_NAME_MAX) return MCRD_BAD_REQUEST;
    if (cardfs_find_file(image, name)) return MCRD_FILE_EXISTS;
    int taken[CARD_DATA_BLOCKS];
    int count = 0;
    // Frames are collected before anything is written, so a card too full is left unchanged.
    for (int frame = 1; frame <= CARD_DATA_BLOCKS && count < blocks; frame++)
        if (frame_is_free(image, frame)) taken[count++] = frame;
    if (count < blocks) return MCRD_CARD_FULL;
    for (int k = 0; k < blocks; k++) {
        uint8_t* f = frame_at(image, taken[k]);
        memset(f, 0, CARD_FRAME_SIZE);
        bool last = k == blocks - 1;
        // A one-block file is marked first, not last; its link alone ends it.
        f[state_offset] = k == 0 ? CARD_FRAME_FIRST : last ? CARD_FRAME_LAST : CARD_FRAME_MIDDLE;
        // With frames 2 and 5 taken, frame 2 links to 4 and frame 5 holds the end mark.
        put_link(f, last ? link_end : (uint16_t)(taken[k + 1] - 1));
        if (k == 0) {
            put_u32(f + size_offset, (uint32_t)blocks * CARD_BLOCK_SIZE);
            memcpy(f + name_offset, name, strlen(name));
        }
        seal_frame(f);
    }
    return MCRD_DONE;
}

int32_t cardfs_chain_blocks(const uint8_t* image, int32_t first_block) {
    if (!block_ok(first_block) || state_byte(image, first_block) != CARD_FRAME_FIRST) return -1;
    bool seen[CARD_DATA_BLOCKS + 1] = {};
    int32_t count = 0;
    for (int32_t block = first_block;;) {
        // A block met twice means a loop, which would otherwise never end.
        if (seen[block]) return -1;
        seen[block] = true;
        count++;
        uint16_t link = link_of(image, block);
        uint8_t expected = count == 1 ? CARD_FRAME_FIRST : link == link_end ? CARD_FRAME_LAST : CARD_FRAME_MIDDLE;
        if (state_byte(image, block) != expected) return -1;
        if (link == link_end) break;
        if (link > CARD_DATA_BLOCKS - 1) return -1;
        block = link + 1;
    }
    if ((uint64_t)count * CARD_BLOCK_SIZE != size_of(image, first_block)) return -1;
    return count;
}

// A write is checked against the whole chain first and cannot extend the file. A read is not, so
// it can fail with part of the buffer already filled.
int32_t cardfs_rw(uint8_t* image, int32_t first_block, int64_t offset, void* buffer, int64_t count, bool write) {
    if (!block_ok(first_block) || offset < 0 || count < 0) return -1;
    // A write through a broken or looping chain would land in another file's blocks.
    if (write) {
        int32_t blocks = cardfs_chain_blocks(image, first_block);
        if (blocks < 0 || offset + count > (int64_t)blocks * CARD_BLOCK_SIZE) return -1;
    }
    auto* bytes = (uint8_t*)buffer;
    for (int64_t done = 0; done < count;) {
        int64_t at = offset + done;
        int32_t block = block_at(image, first_block, at);
        if (block < 0) return -1;
        int64_t within = at % CARD_BLOCK_SIZE;
        // A piece stops at its block's end, since the chain's next block may lie anywhere: 500
        // bytes at offset 8000 are copied as 192 and then 308.
        int64_t piece = CARD_BLOCK_SIZE - within;
        if (piece > count - done) piece = count - done;
        uint8_t* data = image + (int64_t)block * CARD_BLOCK_SIZE + within;
        if (write)
            memcpy(data, bytes + done, (size_t)piece);
        else
            memcpy(bytes + done, data, (size_t)piece);
        done += piece;
    }
    return 0;
}

// Keeps the low half of each state, so 0x51 becomes 0xA1, and leaves links, names and data in
// place. The limit of 15 steps ends the walk on a looping chain.
void cardfs_free_chain(uint8_t* image, int32_t first_block) {
    if (!block_ok(first_block)) return;
    int32_t block = first_block;
    for (int i = 0; i < CARD_DATA_BLOCKS; i++) {
        uint8_t* f = frame_at(image, block);
        f[state_offset] = (uint8_t)(CARD_FRAME_FREE | (f[state_offset] & 0x0F));
        seal_frame(f);
        uint16_t link = link_of(image, block);
        if (link > CARD_DATA_BLOCKS - 1) return;
        block = link + 1;
    }
}

bool cardfs_dir_entry(const uint8_t* image, int32_t frame, char name[CARD_NAME_MAX + 1], uint32_t* size,
                      uint32_t* state) {
    if (!block_ok(frame) || state_byte(image, frame) != CARD_FRAME_FIRST) return false;
    const uint8_t* f = frame_at(image, frame);
    memcpy(name, f + name_offset, CARD_NAME_MAX);
    name[CARD_NAME_MAX] = 0;
    *size = size_of(image, frame);
    *state = le32(f + state_offset);
    return true;
}

void cardfs_fill_entry(const uint8_t* image, int32_t frame, card_dir_entry* entry) {
    *entry = card_dir_entry{};
    // Twenty characters fill the field, so entry->name then has no closing zero.
    memcpy(entry->name, frame_at(image, frame) + name_offset, CARD_NAME_MAX);
    entry->attribute = state_byte(image, frame);
    entry->size = size_of(image, frame);
    entry->head = (uint32_t)frame;
}

// A star ends the comparison, whatever follows it in the pattern: "BA*X" matches "BAD". It is
// tested before the end of the name, so "AB*" matches "AB".
bool card_name_match(const char* pattern, const char* name) {
    for (;; pattern++, name++) {
        if (*pattern == '*') return true;
        if (*pattern == 0) return *name == 0;
        if (*name == 0) return false;
        if (*pattern != '?' && *pattern != *name) return false;
    }
}

void cardfs_attach_card(int slot, uint8_t* image, const card_writer* writer) {
    if (!slot_ok(slot)) return;
    // Idle at -1 forgets a sequence held on the slot's former card without telling its writer;
    // memcard_open gives that sequence up beforehand.
    psyq_mcrd_cards[slot] = card_slot{image, writer, image ? 1u : 0u, -1};
    if (image) memcpy(saved_images[slot], image, CARD_IMAGE_SIZE);
}

uint8_t* cardfs_card(int slot) { return slot_ok(slot) ? psyq_mcrd_cards[slot].image : nullptr; }

// A refusal restores the whole image, so earlier changes of the same sequence go too. An empty
// slot answers true.
bool cardfs_card_written(int slot) {
    if (!slot_ok(slot) || !psyq_mcrd_cards[slot].image) return true;
    card_slot& c = psyq_mcrd_cards[slot];
    if (c.writer && !c.writer->changed(slot)) {
        memcpy(c.image, saved_images[slot], CARD_IMAGE_SIZE);
        return false;
    }
    c.idle = 0;
    return true;
}

bool cardfs_card_settled(int slot) {
    if (!slot_ok(slot) || !psyq_mcrd_cards[slot].image) return true;
    card_slot& c = psyq_mcrd_cards[slot];
    if (c.idle < 0) return true;
    // Cleared before the writer runs, so a failed write-back ends the sequence and cardfs_vsync
    // does not try it again.
    c.idle = -1;
    const bool written = !c.writer || c.writer->settled(slot);
    if (written)
        memcpy(saved_images[slot], c.image, CARD_IMAGE_SIZE);
    else
        memcpy(c.image, saved_images[slot], CARD_IMAGE_SIZE);
    return written;
}

void cardfs_card_discard(int slot) {
    if (!slot_ok(slot) || !psyq_mcrd_cards[slot].image || psyq_mcrd_cards[slot].idle < 0) return;
    card_slot& c = psyq_mcrd_cards[slot];
    c.idle = -1;
    memcpy(c.image, saved_images[slot], CARD_IMAGE_SIZE);
    if (c.writer) c.writer->given_up(slot);
}

void cardfs_vsync() {
    for (int slot = 0; slot < CARD_SLOTS; slot++) {
        card_slot& c = psyq_mcrd_cards[slot];
        // Idle at -1 is not counted. A change sets it to 0, and the thirtieth quiet vsync settles
        // the sequence. The result is dropped here, so a failed write-back shows just as the
        // restored image.
        if (c.idle >= 0 && ++c.idle >= CARD_IDLE_VSYNCS) cardfs_card_settled(slot);
    }
}

bool cardfs_card_present(int slot) { return slot_ok(slot) && psyq_mcrd_cards[slot].image && psyq_mcrd_cards[slot].fresh; }

void cardfs_set_present(int slot, uint32_t value) {
    if (slot_ok(slot)) psyq_mcrd_cards[slot].fresh = value;
}
