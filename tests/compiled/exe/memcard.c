/* The memory card's polled operations. */
#include "memcard.h"

#include "library.h"
#include "records.h"

/* Runs memory card work in slices, with one shared record holding the operation in flight, the
   transfer progress and the file name. Card operations go through poll, which issues the library
   call and then checks on it; read and write move 128 bytes per call instead. memcard_init comes
   first, and a successful memcard_make_header before a read or write, since the icon frame count
   sets where the file's parts lie. */
enum { OP_IDLE, OP_EXIST, OP_ACCEPT, OP_READ, OP_WRITE, OP_CREATE, OP_FORMAT, OP_DIRECTORY, STEP = 128 };

struct memcard_state_record memcard_state PINNED(memcard_state);

static const char name_us[] = "BASLUS-09395QLMV-USA";
static const char name_eu[] = "BESLES-09284QLMV-EUR";
static const char name_jp[] = "BISLPS-09173QLMV-JPN";

/* Language 1 picks the first name, 2 to 6 the second and any other value the third. The stored
   pointer serves create, read and write, so call this again after records_language changes. */
static const char *memcard_save_prefix(void) {
    const char *name = records_language == 1 ? name_us : records_language >= 2 && records_language <= 6 ? name_eu : name_jp;
    memcard_state.name = name;
    return name;
}

static void memcard_init(void) {
    MemCardInit(0);
    MemCardStart();
    memset(&memcard_state, 0, sizeof memcard_state);
    memcard_state.retry_limit = 3;
    /* Set after the memset: -1 lies outside 1 to 3, so reads and writes return at once until a
       header is made. */
    memcard_state.frames = -1;
    memcard_save_prefix();
    memcard_state.slot_size = 9984;
    memcard_state.system_size = 256;
}

/* A bad frame count or a title over 64 bytes is rejected before anything changes, so an earlier
   header stays in force. The image pointers are kept, not copied, so the icons must stay in
   memory. */
static void memcard_make_header(const char *title, const uint8_t *palette, int32_t frames, const uint8_t *const *images) {
    int32_t length = 0, k;
    while (title[length]) length++;
    if (frames < 1 || frames > 3 || length > 64) return;
    memcard_state.frames = frames;
    memset(memcard_state.header, 0, sizeof memcard_state.header);
    memcard_state.header[0] = 'S';
    memcard_state.header[1] = 'C';
    memcard_state.header[2] = (uint8_t)(0x10 | frames);
    memcard_state.header[3] = 4;
    memcpy(memcard_state.header + 4, title, (size_t)length);
    memcpy(memcard_state.header + 0x60, palette, 32);
    for (k = 0; k < frames; k++) memcard_state.images[k] = images[k];
}

/* One frame of an operation: started (0), still running (0), or its result + 1. */
static int32_t poll(int32_t operation, int32_t (*start)(int32_t channel), int32_t channel) {
    int32_t command, result, busy;
    if (memcard_state.operation != operation) {
        /* The library can refuse a start while earlier work is unfinished, so this loop waits
           inside the call, syncing between attempts, until the start is accepted. */
        while (!start(channel)) {
            MemCardSync(1, &command, &result);
            memcard_state.retries = result == 2 || result >= 4 ? memcard_state.retries + 1 : 0;
        }
        memcard_state.operation = operation;
        return 0;
    }
    busy = MemCardSync(1, &memcard_state.command, &memcard_state.result);
    if (busy == 0) {
        if (memcard_state.retry_pending) start(channel);
        return 0;
    }
    /* Going idle makes the next call with this operation start afresh. The + 1 keeps library
       result 0, returned as 1, apart from the 0 that means still running. */
    memcard_state.operation = OP_IDLE;
    return memcard_state.result + 1;
}

static int32_t start_exist(int32_t channel) { return MemCardExist(channel * 16); }

static int32_t start_accept(int32_t channel) { return MemCardAccept(channel * 16); }

static int32_t start_create(int32_t channel) { return MemCardCreateFile(channel * 16, memcard_state.name, 4); }

static int32_t start_format(int32_t channel) { return MemCardFormat(channel * 16); }

static int32_t start_directory(int32_t channel) {
    return MemCardGetDirentry(channel * 16, "*", memcard_state.directory, &memcard_state.directory_count, 0, 15);
}

static int32_t memcard_exist(int32_t channel) { return poll(OP_EXIST, start_exist, channel); }

static int32_t memcard_accept(int32_t channel) { return poll(OP_ACCEPT, start_accept, channel); }

static int32_t memcard_create(int32_t channel) { return poll(OP_CREATE, start_create, channel); }

static int32_t memcard_format(int32_t channel) { return poll(OP_FORMAT, start_format, channel); }

static int32_t memcard_directory(int32_t channel) { return poll(OP_DIRECTORY, start_directory, channel); }

/* The icons follow the 128-byte header and push the parts along: with 3 frames, parts 1 to 4 start
   at 512, 768, 10752 and 20736. Another number gives 0, the file's start. */
static int32_t part_offset(int32_t part) {
    int32_t icons = memcard_state.frames * 128;
    switch (part) {
    case 1: return 128 + icons;
    case 2: return 384 + icons;
    case 3: return 10368 + icons;
    case 4: return 20352 + icons;
    }
    return 0;
}

/* Each call requests one step, and the call after the last resets progress and returns 1: 9984
   bytes take 78 steps and a 79th call. Steps are whole, so the buffer needs room up to the next
   multiple of 128. Progress is shared with memcard_write, so finish one transfer before starting
   another. */
static int32_t memcard_read(int32_t channel, uint8_t *buffer, int32_t length, int32_t part) {
    int32_t done = memcard_state.progress;
    if (!buffer || !length || memcard_state.frames < 1 || memcard_state.frames > 3) return 1;
    if (done >= length) {
        memcard_state.progress = 0;
        return 1;
    }
    MemCardReadFile(channel * 16, memcard_state.name, buffer + done, part_offset(part) + done, STEP);
    memcard_state.progress = done + STEP;
    return 0;
}

static int32_t memcard_write(int32_t channel, const uint8_t *buffer, int32_t length, int32_t part) {
    /* A part above 4 carries a byte offset above its low 8 bits: 0x8000 gives 128, just past the
       header. */
    int32_t done = memcard_state.progress, offset = part > 4 ? part >> 8 : part_offset(part);
    if (!buffer || !length || memcard_state.frames < 1 || memcard_state.frames > 3) return 1;
    if (done >= length) {
        memcard_state.progress = 0;
        return 1;
    }
    MemCardWriteFile(channel * 16, memcard_state.name, buffer + done, offset + done, STEP);
    memcard_state.progress = done + STEP;
    return 0;
}

static int32_t memcard_two(void) { return 2; }

static int32_t memcard_checksum(const uint8_t *data, int32_t n) {
    int32_t sum = 0;
    while (n-- > 0) sum ^= *data++;
    return sum;
}

/* Pass byte as 0 to 255; a sign-extended negative value can never match the XOR of unsigned bytes. */
static int32_t memcard_checksum_ok(const uint8_t *data, int32_t n, int32_t byte) { return memcard_checksum(data, n) == byte; }

struct memcard_funcs_record memcard_funcs PINNED(memcard_funcs) = {
    memcard_init, memcard_save_prefix, memcard_make_header, memcard_exist, memcard_accept, memcard_read,
    memcard_write, memcard_directory, memcard_create, memcard_format, memcard_two, memcard_checksum_ok,
    memcard_checksum,
};
