// The console's CD-ROM drive: commands, reads delivered at 75 or 150 sectors per second in
// step with the vsync after a distance-dependent seek, XA audio and the stream ring.
// Not the library's entry points (runtime/psyq/libcd.h) nor the image (disc_image.h).
#pragma once
#include <cstdint>

#include "runtime/cd/xa_audio.h"
#include "runtime/psyq/cd_stream.h"

struct state_stream;

// Fills one raw sector by its logical number; false past the end or on a read error.
using cd_sector_reader = bool (*)(uint32_t lba, uint8_t* raw);
// The game's handler: interrupt code and the 8-byte result (valid only during the call).
using cd_handler = void (*)(uint8_t intr, uint8_t* result);

enum : uint32_t { CD_RAW_SECTOR = 2352 };

enum : uint8_t {
    CD_CMD_SETLOC = 0x02,
    CD_CMD_READN = 0x06,
    CD_CMD_PAUSE = 0x09,
    CD_CMD_SETFILTER = 0x0D,
    CD_CMD_SETMODE = 0x0E,
    CD_CMD_READS = 0x1B,
};

enum : uint8_t {
    CD_MODE_DOUBLE = 0x80,
    CD_MODE_XA = 0x40,     // real-time XA audio
    CD_MODE_2340 = 0x20,
    CD_MODE_2328 = 0x10,
    CD_MODE_FILTER = 0x08, // subheader file/channel filter
};

enum : uint32_t { CD_IDLE = 0, CD_READ_DATA = 1, CD_READ_STREAM = 2, CD_READ_TRANSFER = 3 };
enum : uint8_t { CD_INTR_READY = 1, CD_INTR_COMPLETE = 2, CD_INTR_END = 4 };

// The initial values are the power-on state, which cd_reset restores.
struct cd_drive_state {
    cd_handler sync_handler;
    cd_handler ready_handler;
    uint32_t pending;   // command code, 0 = none
    uint8_t param[8];
    uint32_t kind;      // CD_IDLE ... CD_READ_TRANSFER
    uint32_t target;
    uint32_t target_new;
    uint32_t head;
    uint32_t next;
    int32_t seek_ticks;
    int32_t rate_acc;
    uint32_t ack;       // a read command completed in this tick
    uint8_t mode;
    uint8_t status = 0x02;
    uint8_t filter[2];  // file, channel
    uint8_t raw[CD_RAW_SECTOR];
    uint32_t have_sector;
    uint32_t view_ofs;
    uint32_t view_len;
    uint32_t cursor;
    uint8_t* dma_buf;
    int32_t dma_left;
    int32_t dma_state;  // 1 running, 0 done, -1 failed
    uint8_t mix[4] = {0x80, 0x00, 0x80, 0x00}; // CdMix: L->L, L->R, R->R, R->L; 0x80 = 1.0
    uint8_t st_intr_flag;
    st_ring_state stream;
    xa_player xa;
};
extern cd_drive_state cd_drive;

void cd_set_sector_reader(cd_sector_reader reader);
void cd_set_instant(int on);
void cd_set_speed_factor(int factor);
void cd_set_refresh(int hz);
int32_t cd_refresh();
// Reads through the installed reader; false without one.
bool cd_read_raw(uint32_t lba, uint8_t* raw);
// True while a sector reader is installed (a disc is in the drive).
bool cd_has_sector_reader();

// One vsync of the drive; 1 when it called a handler.
int cd_tick();
void cd_reset();
void cd_state_register(state_stream* s);

void cd_sector_to_msf(uint32_t sector, uint8_t* msf);
uint32_t cd_msf_to_sector(const uint8_t* msf);

// Parameter bytes a command carries (codes 2 to 14, else 0).
int cd_command_param_count(uint8_t code);
// Carries a command out; params may be null (then Setloc, Setfilter and Setmode change nothing).
void cd_command_run(uint8_t code, const uint8_t* params);
void cd_read_start(uint32_t kind);
void cd_pause();
