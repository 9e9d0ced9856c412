/* The disc file table and the file cache. */
#include "cdload.h"

#include "gfx.h"
#include "heap.h"
#include "library.h"

/* Finds disc files by number and keeps them in heap buffers held by a fixed set of slots. A
   request only claims a slot and queues it; cdload_service, called repeatedly, hands one queued
   slot at a time to the reader and later marks it loaded. The reader runs on the CD library's
   callbacks: cdload_sync steps through location, mode, read and pause, while cdload_ready copies
   sectors. Both sides meet in cdload_reader.state, where 0 means idle. A slot's own state goes 0
   empty, 1 queued, 2 reading, 3 loaded. */
enum { CD_SETLOC = 2, CD_READN = 6, CD_PAUSE = 9, CD_SETMODE = 0x0E, CD_COMPLETE = 2, CD_DATA_READY = 1 };

int32_t filetable_lba[FILETABLE_FILES] PINNED(filetable_lba);
uint16_t filetable_sectors[FILETABLE_FILES] PINNED(filetable_sectors);
uint8_t cdload_mode PINNED(cdload_mode) = 0xA0;
uint32_t cdload_sector_header[3] PINNED(cdload_sector_header);

static int32_t filetable_exists(int32_t file) { return filetable_lba[file] != 0; }

static uint16_t filetable_sectors_of(int32_t file) { return filetable_sectors[file]; }

static int32_t filetable_lba_of(int32_t file) { return filetable_lba[file]; }

/* Sector n as minute, second and sector in BCD, 150 sectors after the start. */
static void filetable_locate(int32_t file, int32_t offset, uint8_t *location) {
    /* For example, start 10000 with offset 0 gives n = 10150: minute 2, second 135 % 60 = 15,
       sector 25, stored as 0x02, 0x15, 0x25. */
    int32_t n = filetable_lba[file] + offset + 150;
    int32_t minute = n / 4500, second = n / 75 % 60, sector = n % 75;
    location[0] = (uint8_t)(minute / 10 << 4 | minute % 10);
    location[1] = (uint8_t)(second / 10 << 4 | second % 10);
    location[2] = (uint8_t)(sector / 10 << 4 | sector % 10);
    location[3] = 0;
}

/* File 0 marks an empty slot, so slot_of(0) finds a free one; null means no slot matches. */
static struct cdload_slot *slot_of(int32_t file) {
    struct cdload_slot *s;
    for (s = cdload_module.slots; s < cdload_module.slots + CDLOAD_SLOTS; s++)
        if (s->file == file) return s;
    return 0;
}

/* The least recently used loaded file; of equal ages the larger, of equal sizes the later. */
static struct cdload_slot *cdload_pick_slot(void) {
    struct cdload_slot *s, *best = 0;
    int32_t best_time = gfx_module.gfx_clock(), best_size = 0;
    for (s = cdload_module.slots; s < cdload_module.slots + CDLOAD_SLOTS; s++) {
        int32_t size;
        /* Queued and reading slots are passed over, since their buffers are still owed data. */
        if (!s->file || s->state != 3 || s->last_use > best_time) continue;
        size = filetable_sectors[s->file];
        if (s->last_use < best_time || size >= best_size) {
            best = s;
            best_time = s->last_use;
            best_size = size;
        }
    }
    return best;
}

static void slot_clear(struct cdload_slot *s) {
    heap_funcs.heap_free(s->buffer);
    /* Zeroing file is what makes the slot free again for slot_of(0). */
    s->state = 0, s->mark = 0, s->file = 0, s->last_use = 0, s->buffer = 0;
}

static void cdload_evict(void) {
    struct cdload_slot *s = cdload_pick_slot();
    if (s) slot_clear(s);
}

static void cdload_start(int32_t file) {
    struct cdload_slot *s = slot_of(0);
    if (!s) {
        cdload_evict();
        s = slot_of(0);
    }
    s->file = file;
    s->buffer = heap_funcs.heap_alloc_tagged(filetable_sectors[file] * 2048, 3);
    s->state = 1;
    s->last_use = 0;
    cdload_module.active = 1;
}

static void cdload_request(int32_t file) {
    struct cdload_slot *s = slot_of(file);
    if (s)
        s->last_use = gfx_module.gfx_clock();
    else
        cdload_start(file);
}

/* Polling this queues the file on the first call and refreshes its age on later ones; the load
   itself advances only through cdload_service. */
static int32_t cdload_pending(int32_t file) {
    struct cdload_slot *s;
    cdload_request(file);
    s = slot_of(file);
    return s->state != 3;
}

static int32_t cdload_busy(void) { return cdload_reader.state != 0; }

static void cdload_restart(void);

static void cdload_ready(int32_t status, uint8_t *result) {
    int32_t sector;
    (void)result;
    if (status == CD_DATA_READY) {
        /* CdGetSector counts in 32-bit words and drains the sector in order, so the 3 header words
           must come out before the 512 words (2048 bytes) of data. */
        CdGetSector(cdload_sector_header, 3);
        sector = (int32_t)(cdload_sector_header[0] & 0xFFFFFF);
        if (sector == cdload_reader.expected) {
            cdload_reader.expected++;
            CdGetSector(cdload_reader.write, 512);
            cdload_reader.write += 2048;
            if (--cdload_reader.remaining) return;
            /* The ready callback goes first so that no further sector is written past the
               destination; the pause's completion then reaches cdload_sync with remaining at 0. */
            CdReadyCallback(0);
            CdControlF(CD_PAUSE, 0);
            return;
        }
    }
    /* Any remaining count but 0 makes cdload_sync start the whole read over once the pause
       completes. */
    cdload_reader.remaining = -1;
    CdReadyCallback(0);
    CdControlF(CD_PAUSE, 0);
}

static void cdload_sync(int32_t status, uint8_t *result) {
    (void)result;
    if (status != CD_COMPLETE) {
        /* A failed pause is simply repeated, which keeps the outcome held in remaining; a failure
           in an earlier step restarts from the first sector. */
        if (cdload_reader.state == 4)
            CdControlF(CD_PAUSE, 0);
        else
            cdload_restart();
        return;
    }
    switch (cdload_reader.state) {
    case 1:
        CdControlF(CD_SETMODE, &cdload_mode);
        cdload_reader.state = 2;
        break;
    case 2:
        CdReadyCallback(cdload_ready);
        CdControlF(CD_READN, 0);
        cdload_reader.state = 3;
        break;
    case 3:
        /* This is the read command's own completion, not the end of the data; state 4 waits for
           the pause that cdload_ready issues. */
        cdload_reader.state = 4;
        break;
    case 4:
        CdSyncCallback(0);
        if (cdload_reader.remaining == 0) {
            cdload_reader.state = 0;
            if (cdload_reader.done) *cdload_reader.done = 1;
        } else {
            cdload_restart();
        }
        break;
    }
}

/* Everything that advances during a read is reloaded from the fields cdload_read left fixed, so a
   retry overwrites the same destination from its beginning. */
static void cdload_restart(void) {
    cdload_reader.state = 1;
    cdload_reader.expected = cdload_reader.start;
    cdload_reader.remaining = cdload_reader.count;
    cdload_reader.write = cdload_reader.destination;
    CdSyncCallback(cdload_sync);
    CdControlF(CD_SETLOC, cdload_reader.location);
}

static void cdload_read(int32_t file, int32_t offset, int32_t count, uint8_t *destination, int32_t *done) {
    /* A request made while a read is running is dropped, with the caller's done flag left
       untouched. */
    if (cdload_reader.state) return;
    cdload_reader.file = file;
    cdload_reader.first = offset;
    cdload_reader.count = count ? count : filetable_sectors[file];
    cdload_reader.destination = destination;
    cdload_reader.done = done;
    if (done) *done = 0;
    filetable_locate(file, offset, cdload_reader.location);
    cdload_reader.start = filetable_lba[file] + offset;
    cdload_restart();
}

/* Gets past its first check only when the reader is idle, so a slot found in state 2 must have
   finished its read. One pass starts at most one file, and active is cleared only by a pass that
   finds nothing queued or reading. */
static void cdload_service(void) {
    struct cdload_slot *s;
    int32_t started = 0, busy = 0;
    if (!cdload_module.active || cdload_busy()) return;
    for (s = cdload_module.slots; s < cdload_module.slots + CDLOAD_SLOTS; s++) {
        if (!s->file) continue;
        if (s->state == 1) {
            busy = 1;
            if (started) continue;
            cdload_read(s->file, 0, 0, s->buffer, 0);
            s->state = 2;
            s->last_use = gfx_module.gfx_clock();
            started = 1;
        } else if (s->state == 2) {
            busy = 1;
            s->state = 3;
            s->last_use = gfx_module.gfx_clock();
        }
    }
    if (!busy) cdload_module.active = 0;
}

/* Blocks until the file is loaded, driving cdload_service itself once per gfx_wait; a loaded file
   returns at once with its age refreshed. */
static uint8_t *cdload_load_file(int32_t file) {
    struct cdload_slot *s = slot_of(file);
    if (s && s->state == 3) {
        s->last_use = gfx_module.gfx_clock();
        return s->buffer;
    }
    while (cdload_busy()) gfx_wait();
    cdload_request(file);
    do {
        cdload_service();
        gfx_wait();
        s = slot_of(file);
        s->last_use = gfx_module.gfx_clock();
    } while (s->state != 3);
    return s->buffer;
}

static void cdload_free(int32_t file) {
    struct cdload_slot *s = slot_of(file);
    /* A queued or reading file is left alone, as its buffer is still to be filled. */
    if (s && s->state == 3) slot_clear(s);
}

static void cdload_flush(void) {
    struct cdload_slot *s;
    for (s = cdload_module.slots; s < cdload_module.slots + CDLOAD_SLOTS; s++) {
        /* The reader writes into this buffer from its callbacks, so it must go idle before the
           memory is freed. */
        if (s->state == 2)
            while (cdload_busy()) gfx_wait();
        if (s->file) slot_clear(s);
    }
}

static void cdload_free_overlapping(uint32_t address) {
    struct cdload_slot *s;
    for (s = cdload_module.slots; s < cdload_module.slots + CDLOAD_SLOTS; s++) {
        if (!s->file) continue;
        /* Keeps only files ending more than 32 bytes below the address. Three sectors at
           0x80100000 give 0x80101820 with the margin, so they stay for address 0x80101821 and go
           for 0x80101820. */
        if ((uint32_t)(uintptr_t)s->buffer + filetable_sectors[s->file] * 2048u + 32 < address) continue;
        if (s->state == 2)
            while (cdload_busy()) gfx_wait();
        slot_clear(s);
    }
}

/* The buffer opens with a table of byte offsets counted from its own start; only the low 16 bits
   of n choose the entry. */
static uint8_t *cdload_buffer_entry(uint32_t n, uint8_t *buffer) {
    return buffer + ((const int32_t *)buffer)[n & 0xFFFF];
}

/* The id packs the file in its high half and the entry in its low half: 0x00120003 is entry 3 of
   file 18. */
static uint8_t *cdload_get_entry(uint32_t id) { return cdload_buffer_entry(id, cdload_load_file((int32_t)(id >> 16))); }

static void cdload_mark_all(void) {
    int32_t i;
    for (i = 0; i < CDLOAD_SLOTS; i++) cdload_module.slots[i].mark = cdload_module.slots[i].file != 0;
}

/* Makes files that were present at cdload_mark_all look 10 clock units old, even if used since, so
   eviction prefers them to files used more recently. Files loaded after the marking carry no mark
   and keep their age. */
static void cdload_age_marked(void) {
    int32_t i;
    for (i = 0; i < CDLOAD_SLOTS; i++) {
        struct cdload_slot *s = &cdload_module.slots[i];
        if (!s->mark || !s->file) continue;
        s->last_use = gfx_module.gfx_clock() - 10;
        s->mark = 0;
    }
}

struct filetable_funcs_record filetable_funcs PINNED(filetable_funcs) = {
    filetable_exists, filetable_sectors_of, filetable_lba_of, filetable_locate,
};

/* The slots and active are not named here and so start at zero: every slot empty, nothing to
   service. */
struct cdload_module_record cdload_module PINNED(cdload_module) = {
    .cdload_pending = cdload_pending,
    .cdload_evict = cdload_evict,
    .cdload_request = cdload_request,
    .cdload_service = cdload_service,
    .cdload_load_file = cdload_load_file,
    .cdload_free = cdload_free,
    .cdload_flush = cdload_flush,
    .cdload_free_overlapping = cdload_free_overlapping,
    .cdload_get_entry = cdload_get_entry,
    .cdload_buffer_entry = cdload_buffer_entry,
    .cdload_mark_all = cdload_mark_all,
    .cdload_age_marked = cdload_age_marked,
};

/* The unnamed state starts at 0, so the reader is idle from the outset. */
struct cdload_reader_record cdload_reader PINNED(cdload_reader) = {
    .cdload_busy = cdload_busy,
    .cdload_read = cdload_read,
};
