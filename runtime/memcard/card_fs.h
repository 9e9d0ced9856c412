// The memory card's file system on a 128 KB image: the directory block with its check bytes,
// files as chains of 8 KB blocks, and the two card slots. Not the image files on disk.
#pragma once
#include <cstdint>

enum : int {
    CARD_IMAGE_SIZE = 131072,
    CARD_BLOCK_SIZE = 8192,
    CARD_FRAME_SIZE = 128,
    CARD_DATA_BLOCKS = 15, // blocks 1 to 15; block n belongs to directory frame n
    CARD_NAME_MAX = 20,
    CARD_NAME_FIELD = 21, // a directory frame's name bytes: up to 20 characters and a zero
    CARD_SLOTS = 2,
};

enum : uint8_t {
    CARD_FRAME_FIRST = 0x51,
    CARD_FRAME_MIDDLE = 0x52,
    CARD_FRAME_LAST = 0x53,
    CARD_FRAME_FREE = 0xA0,
};

// The memory-card library's result codes, which the file system's answers share.
enum : int32_t {
    MCRD_DONE = 0,
    MCRD_NO_CARD = 1,
    MCRD_BAD_REQUEST = 2,
    MCRD_NEW_CARD = 3,
    MCRD_UNFORMATTED = 4,
    MCRD_NO_FILE = 5,
    MCRD_FILE_EXISTS = 6,
    MCRD_CARD_FULL = 7,
};

// What a card does with the changes of its image (the card image files, card_image.h). The
// game changes a card in sequences (a save writes some eighty frames): a change is held, and
// the sequence is written back whole when it ends, so that the file never holds half a save.
// A sequence ends when the game says so (its save complete, a file closed, an erase, a
// format), or after CARD_IDLE_VSYNCS without a change. A sequence the game gives up (a save
// that failed part way, a reset) is undone: the card goes back to its last saved state.
// The writer only writes: the image goes back to the card's last saved state here, whenever a
// change is refused, a write-back fails or a sequence is given up.
struct card_writer {
    // A change of the image; false when the card refuses it.
    bool (*changed)(int slot);
    // The sequence of changes ended: the held changes are written back; false when they could
    // not be, the card's file then being as it was before the sequence.
    bool (*settled)(int slot);
    // The sequence was given up: nothing of it is written, and the card's file stays as it was.
    void (*given_up)(int slot);
};

enum : int32_t {
    // A sequence the game neither ends nor gives up (a save file made whose header could not
    // follow) ends after this many vsyncs without a further change. The game's save makes a
    // change every 2 vsyncs, and 5 apart between its parts (the slot, the system block).
    CARD_IDLE_VSYNCS = 30,
};

struct card_slot {
    uint8_t* image;            // none: no card in the slot
    const card_writer* writer; // none: the changes stay in memory
    uint32_t fresh;            // the card is new to the game (saved by the memory-card library)
    int32_t idle;              // vsyncs since the last change held; -1 while nothing is held
};
extern card_slot psyq_mcrd_cards[CARD_SLOTS];

// The BIOS's directory entry as this system stores it (48 bytes).
struct card_dir_entry {
    char name[CARD_NAME_MAX];
    uint32_t attribute; // the first frame's state byte, 0x51
    uint32_t size;
    uint32_t reserved;
    uint64_t next;      // always 0
    uint32_t head;      // the file's first block, 1 to 15
    uint32_t reserved2;
};
static_assert(sizeof(card_dir_entry) == 48, "the game's layout");

void cardfs_format_image(uint8_t* image);
bool cardfs_is_formatted(const uint8_t* image);
// The first directory frame (1 to 15) of a file's first block with that name, or 0.
int cardfs_find_file(const uint8_t* image, const char* name);
// MCRD_DONE, MCRD_BAD_REQUEST, MCRD_FILE_EXISTS or MCRD_CARD_FULL; nothing changes on an error.
int32_t cardfs_create_file(uint8_t* image, const char* name, int32_t blocks);
// Copies count bytes at offset of the file starting at first_block; 0, or -1 for a broken
// chain (a write also refuses a chain that fails cardfs_chain_blocks).
int32_t cardfs_rw(uint8_t* image, int32_t first_block, int64_t offset, void* buffer, int64_t count, bool write);
// The number of blocks of a sound chain: each block once, first/middle/last states in order,
// blocks x 8192 equal to the size in the first frame. -1 otherwise.
int32_t cardfs_chain_blocks(const uint8_t* image, int32_t first_block);
void cardfs_free_chain(uint8_t* image, int32_t first_block);
// For a first-block frame: its name (20 characters and a zero), size and state; else false.
bool cardfs_dir_entry(const uint8_t* image, int32_t frame, char name[CARD_NAME_MAX + 1], uint32_t* size,
                      uint32_t* state);
// Fills the game's directory entry from a first-block frame.
void cardfs_fill_entry(const uint8_t* image, int32_t frame, card_dir_entry* entry);
// "*" matches the rest, "?" any one character; otherwise the characters must be equal.
bool card_name_match(const char* pattern, const char* name);

void cardfs_attach_card(int slot, uint8_t* image, const card_writer* writer);
uint8_t* cardfs_card(int slot);
// A change of the slot's image, held until its sequence ends; false when the card refused it
// (the caller reports a card error; the image is back at the card's last saved state).
bool cardfs_card_written(int slot);
// The game's sequence of changes ended (its save is complete, or it closed a file on the card,
// erased or formatted): the held changes are written back now. False when they could not be
// (the image is back at the card's last saved state).
bool cardfs_card_settled(int slot);
// The game gave its sequence of changes up: the image goes back to the card's last saved state,
// the one its file holds, so that a save cut short leaves the old save whole. Nothing when
// nothing is held.
void cardfs_card_discard(int slot);
// Once per vsync: a sequence without a change for CARD_IDLE_VSYNCS ends.
void cardfs_vsync();
bool cardfs_card_present(int slot);
void cardfs_set_present(int slot, uint32_t value);
