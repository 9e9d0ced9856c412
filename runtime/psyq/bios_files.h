// The BIOS's file services on the memory cards (bu00: and bu10:) and the low-level card
// library, whose results arrive as BIOS events at the next vsync. Not the host's files.
#pragma once
#include <cstdint>

#include "runtime/memcard/card_fs.h"

struct state_stream;

// The BIOS's own functions keep their names inside namespace bios, so that they never
// collide with the host C library's open, read, write, lseek and close.
namespace bios {
int32_t open(const char* path, uint32_t mode);
int32_t read(int32_t fd, void* destination, int32_t count);
int32_t write(int32_t fd, const void* source, int32_t count);
int32_t lseek(int32_t fd, int32_t offset, int32_t whence);
int32_t close(int32_t fd);
card_dir_entry* firstfile(const char* path, card_dir_entry* entry);
card_dir_entry* nextfile(card_dir_entry* entry);
int32_t erase(const char* path);
int32_t format(const char* path);
} // namespace bios

void InitCARD(int32_t value);
int32_t StartCARD();
int32_t StopCARD();
void _bu_init();
int32_t _card_info(int32_t channel);
int32_t _card_load(int32_t channel);
int32_t _card_clear(int32_t channel);
int32_t _card_format(int32_t channel);
int32_t psyq_card_status(); // 17 while an operation is pending, else 1
int32_t psyq_card_wait();
uint32_t psyq_card_last_channel();

// Once per vsync step, before the root counters: completes the pending card operation.
void card_event_tick();
void psyq_card_reset();
void psyq_card_state_register(state_stream* s);

enum : uint32_t {
    BIOS_OPEN_CREATE = 0x200,  // bits 16 and up: the block count
    BIOS_OPEN_ASYNC = 0x8000,
};

enum : uint32_t { CARD_OP_NONE, CARD_OP_INFO, CARD_OP_LOAD, CARD_OP_CLEAR, CARD_OP_READ, CARD_OP_WRITE };

// Parsed device path "<letters><hex number>:<file>".
struct card_device_path {
    char device[8];   // lower case, at most 7 letters
    uint32_t number;
    const char* file; // inside the given path
};
// False when the path cannot be split.
bool card_parse_device(const char* path, card_device_path* out);

inline constexpr int CARD_FILE_DESCRIPTORS = 16; // 0 and 1 are never handed out

struct card_file {
    uint32_t in_use;
    int32_t slot;
    int32_t first_block;
    uint32_t size;
    int32_t position;
    uint32_t mode;
    char name[CARD_NAME_MAX];
    uint32_t reserved;
};
static_assert(sizeof(card_file) == 48, "saved as it is");

struct card_op {
    uint32_t command; // CARD_OP_*
    uint32_t channel;
    int32_t slot;     // -1: no card
    int32_t descriptor;
    void* buffer;
    int32_t offset;
    int32_t count;
};
static_assert(sizeof(card_op) == 32, "saved as it is");

struct card_search {
    int32_t slot; // -1: no search open
    int32_t next_frame;
    char pattern[CARD_NAME_MAX + 1];
    uint8_t reserved[3];
};
static_assert(sizeof(card_search) == 32, "saved as it is");

extern card_file psyq_card_files[CARD_FILE_DESCRIPTORS];
extern card_op psyq_card_op;
