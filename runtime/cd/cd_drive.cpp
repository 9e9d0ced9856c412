// The CD-ROM drive model: commands, seek delays and per-vsync sector delivery to the game,
// the XA decoder and the stream ring; its saved blocks.
#include "runtime/cd/cd_drive.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

// Models a CD-ROM drive that advances once per vsync. cd_command_run and cd_read_start set up a
// read in the shared cd_drive; cd_tick then finishes a queued command, works out how many sectors
// are due and passes them to the XA decoder, the stream ring, a transfer buffer or the game's
// ready handler. Handlers run inside the tick and may change cd_drive, so state is updated before
// they are called. The image reader and timing switches are kept apart in settings, which neither
// a reset nor a saved state touches.
cd_drive_state cd_drive;

namespace {

// Not part of the saved state: the image and the timing switches.
struct cd_settings {
    cd_sector_reader reader;
    int32_t rate = 50;
    int32_t speed_factor = 1;
    int32_t instant;
} settings;

uint8_t to_bcd(uint32_t v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }
uint32_t from_bcd(uint8_t b) { return (uint32_t)(b >> 4) * 10 + (b & 0x0F); }

bool is_data_read(uint32_t kind) { return kind == CD_READ_DATA || kind == CD_READ_TRANSFER; }

// Data reads outside real-time XA follow the speed switches; XA and streams keep the disc's pace.
bool follows_speed_switches(uint32_t kind) { return is_data_read(kind) && !(cd_drive.mode & CD_MODE_XA); }

// Chooses the part of the raw sector the game sees. 2340 bytes start behind the 12 sync bytes; the
// smaller views also skip the header and subheader and start at 24. If both size bits are set,
// 2340 wins.
void set_view() {
    if (cd_drive.mode & CD_MODE_2340) {
        cd_drive.view_ofs = 12;
        cd_drive.view_len = 2340;
    } else {
        cd_drive.view_ofs = 24;
        cd_drive.view_len = (cd_drive.mode & CD_MODE_2328) ? 2328 : 2048;
    }
    cd_drive.cursor = 0;
    cd_drive.have_sector = 1;
}

// The result has the status in byte 0 and zeros after it, and lives on this stack frame. The
// return value tells whether a handler existed.
bool call(cd_handler handler, uint8_t intr) {
    if (!handler) return false;
    uint8_t result[8] = {cd_drive.status};
    handler(intr, result);
    return true;
}

bool data_end() {
    bool data = cd_drive.kind == CD_READ_DATA;
    bool report = data && cd_drive.ready_handler;
    PSYQ_TRACE("cd tick: no sector %u: data end%s", cd_drive.next, report ? ", ready handler" : "");
    if (cd_drive.kind == CD_READ_TRANSFER) cd_drive.dma_state = -1;
    // The read becomes idle before the handler runs, so a new read started by the handler isn't
    // cancelled on return. That is also why the kind is noted first.
    cd_drive.kind = CD_IDLE;
    return data && call(cd_drive.ready_handler, CD_INTR_END);
}

void advance() {
    cd_drive.next++;
    // The head follows the read, so a later read without a new Setloc goes on from here and seek
    // distances are measured from here.
    cd_drive.head = cd_drive.next;
}

// A real-time audio sector in XA mode that passes the filter goes to the decoder; with the
// filter on, the others are skipped. True when the sector was taken that way.
bool take_audio_sector() {
    const uint8_t* sub = cd_drive.raw + 16;
    // Byte 15 is the sector's mode; in the submode byte, 0x40 marks real-time and 0x04 audio
    // sectors.
    bool realtime_audio = cd_drive.raw[15] == 2 && (sub[2] & 0x40) && (sub[2] & 0x04);
    if (!realtime_audio) return false;
    bool filtered = cd_drive.mode & CD_MODE_FILTER;
    if ((cd_drive.mode & CD_MODE_XA) && (!filtered || (sub[0] == cd_drive.filter[0] && sub[1] == cd_drive.filter[1]))) {
        xa_fifo_fill(&cd_drive.xa, cd_drive.raw, cd_drive.next);
        return true;
    }
    // With the filter off, an audio sector that isn't decoded is delivered like any other; with it
    // on, the sector is dropped, even when XA mode is off.
    return filtered;
}

// Delivers up to count sectors; true when a handler ran.
bool deliver(int32_t count) {
    bool handled = false;
    // Kept for the trace below, since a handler or the end of the read can change the kind inside
    // the loop.
    uint32_t kind = cd_drive.kind, first = cd_drive.next;
    bool read_any = false;
    for (int32_t i = 0; i < count && cd_drive.kind != CD_IDLE; i++) {
        // A command queued by the handler stops delivery at once; the next tick carries it out.
        if (cd_drive.pending) break;
        if (!settings.reader || !settings.reader(cd_drive.next, cd_drive.raw)) {
            handled |= data_end();
            break;
        }
        read_any = true;
        set_view();
        if (take_audio_sector()) {
            advance();
            continue;
        }
        uint32_t lba = cd_drive.next;
        // Comes before the sector is handed out, so a ready handler that starts a read elsewhere
        // doesn't have its new position moved on by one.
        advance();
        if (cd_drive.kind == CD_READ_STREAM) {
            st_gather(&cd_drive.stream, cd_drive.raw, lba);
        } else if (cd_drive.kind == CD_READ_TRANSFER) {
            memcpy(cd_drive.dma_buf, cd_drive.raw + cd_drive.view_ofs, cd_drive.view_len);
            cd_drive.dma_buf += cd_drive.view_len;
            // dma_left counts sectors, not bytes; the buffer pointer moves by the current view
            // length for each one.
            if (--cd_drive.dma_left <= 0) {
                cd_drive.kind = CD_IDLE;
                cd_drive.dma_state = 0;
            }
        } else {
            handled |= call(cd_drive.ready_handler, CD_INTR_READY);
        }
    }
    if (read_any && is_data_read(kind)) PSYQ_TRACE("cd tick: sectors %u..%u", first, cd_drive.next - 1);
    return handled;
}

// Sectors this vsync gives a running read (0 during the acknowledge tick and the seek).
int32_t sectors_due() {
    // Instant reads skip the acknowledge tick and the seek as well, and get a fixed 75 sectors per
    // vsync.
    if (follows_speed_switches(cd_drive.kind) && settings.instant) return 75;
    if (cd_drive.ack) return 0;
    if (cd_drive.seek_ticks > 0) {
        cd_drive.seek_ticks--;
        return 0;
    }
    int32_t per_second = (cd_drive.mode & CD_MODE_DOUBLE) ? 150 : 75;
    if (follows_speed_switches(cd_drive.kind)) per_second *= settings.speed_factor;
    // Carries the remainder over so the average rate is exact. At 50 Hz, single speed gives 1, 2,
    // 1, 2 sectors and double speed 3 each tick; at 60 Hz, double speed gives 2, 3, 2, 3.
    cd_drive.rate_acc += per_second;
    int32_t count = cd_drive.rate_acc / settings.rate;
    cd_drive.rate_acc %= settings.rate;
    return count;
}

} // namespace

void cd_set_sector_reader(cd_sector_reader reader) { settings.reader = reader; }
void cd_set_instant(int on) { settings.instant = on != 0; }
// The lower bound of 1 also keeps the seek time division in cd_read_start from dividing by zero.
void cd_set_speed_factor(int factor) { settings.speed_factor = factor < 1 ? 1 : factor; }
void cd_set_refresh(int hz) { settings.rate = hz == 60 ? 60 : 50; }
int32_t cd_refresh() { return settings.rate; }

bool cd_read_raw(uint32_t lba, uint8_t* raw) { return settings.reader && settings.reader(lba, raw); }
bool cd_has_sector_reader() { return settings.reader != nullptr; }

void cd_sector_to_msf(uint32_t sector, uint8_t* msf) {
    // Disc time starts 150 sectors, or two seconds, before logical sector 0. Sector 16 becomes
    // 166, which is 00:02:16 in BCD.
    uint32_t a = sector + 150;
    msf[0] = to_bcd(a / 4500);
    msf[1] = to_bcd((a / 75) % 60);
    msf[2] = to_bcd(a % 75);
}

// The inverse of cd_sector_to_msf: 00:02:16 gives 150 + 16 - 150 = 16. The time must be at least
// 00:02:00, as the subtraction is unsigned.
uint32_t cd_msf_to_sector(const uint8_t* msf) {
    return from_bcd(msf[0]) * 4500 + from_bcd(msf[1]) * 75 + from_bcd(msf[2]) - 150;
}

int cd_command_param_count(uint8_t code) {
    // Indexed by code - 2, so Setloc takes 4 bytes, Setfilter 2 and Setmode 1.
    static const uint8_t counts[13] = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1};
    return code >= 2 && code <= 14 ? counts[code - 2] : 0;
}

void cd_command_run(uint8_t code, const uint8_t* params) {
    switch (code) {
    case CD_CMD_SETLOC:
        if (!params) break;
        // Only notes the target; the seek happens when the next read starts.
        cd_drive.target = cd_msf_to_sector(params);
        cd_drive.target_new = 1;
        break;
    case CD_CMD_READN:
    case CD_CMD_READS: cd_read_start(CD_READ_DATA); break;
    case CD_CMD_PAUSE: cd_pause(); break;
    case CD_CMD_SETFILTER:
        if (params) memcpy(cd_drive.filter, params, 2);
        break;
    case CD_CMD_SETMODE:
        if (params) cd_drive.mode = params[0];
        break;
    default: break;
    }
}

// Starts at the Setloc target if there is a new one, else at the head with no seek. For
// CD_READ_TRANSFER the caller has to supply dma_buf, dma_left and dma_state, which aren't set up
// here.
void cd_read_start(uint32_t kind) {
    uint32_t start = cd_drive.target_new ? cd_drive.target : cd_drive.head;
    int32_t ticks = 0;
    if (cd_drive.target_new) {
        uint32_t distance = cd_drive.target > cd_drive.head ? cd_drive.target - cd_drive.head : cd_drive.head - cd_drive.target;
        // Three ticks plus one per 8192 sectors in either direction, at most 40, counted at 50 Hz.
        // A distance of 100000 gives 3 + 12 = 15 ticks, or 18 at 60 Hz.
        uint32_t base = 3 + distance / 8192;
        if (base > 40) base = 40;
        ticks = (int32_t)base * settings.rate / 50;
        if (is_data_read(kind) && !(cd_drive.mode & CD_MODE_XA))
            ticks = settings.instant ? 0 : ticks / settings.speed_factor;
    }
    // A transfer cut off by a new read is marked failed, so that code waiting on dma_state doesn't
    // wait for ever.
    if (cd_drive.kind == CD_READ_TRANSFER && cd_drive.dma_state == 1) cd_drive.dma_state = -1;
    PSYQ_TRACE("cd: %s from sector %u (head %u, seek %d tick(s)), %s speed", kind == CD_READ_STREAM ? "stream" : "read",
               start, cd_drive.head, ticks, (cd_drive.mode & CD_MODE_DOUBLE) ? "double" : "single");
    cd_drive.kind = kind;
    cd_drive.next = cd_drive.head = start;
    cd_drive.seek_ticks = ticks;
    // The target is used up, so a further read without Setloc continues from the head.
    cd_drive.target_new = 0;
    cd_drive.rate_acc = 0;
    cd_drive.have_sector = 0;
    if (kind == CD_READ_STREAM) st_stream_start(&cd_drive.stream, start);
    xa_flush(&cd_drive.xa, "a new read");
}

// The head stays where it is, so a read without a new Setloc resumes at the next undelivered
// sector. An unfinished transfer counts as failed.
void cd_pause() {
    if (cd_drive.kind != CD_IDLE) {
        PSYQ_TRACE("cd: paused at sector %u", cd_drive.next);
        if (cd_drive.kind == CD_READ_TRANSFER) cd_drive.dma_state = -1;
    }
    cd_drive.kind = CD_IDLE;
    xa_flush(&cd_drive.xa, "Pause");
}

int cd_tick() {
    bool handled = false;
    cd_drive.ack = 0;
    if (cd_drive.pending) {
        uint8_t code = (uint8_t)cd_drive.pending;
        // Cleared before the command and its sync handler run, so a command the handler queues
        // survives and is taken up in the next tick.
        cd_drive.pending = 0;
        cd_command_run(code, cd_drive.param);
        // Makes sectors_due return 0 in this tick, so the game sees the read acknowledged before
        // its first sector arrives, except with instant reads.
        if (code == CD_CMD_READN || code == CD_CMD_READS) cd_drive.ack = 1;
        PSYQ_TRACE("cd tick: command %02x complete%s", code, cd_drive.sync_handler ? ", sync handler" : "");
        handled |= call(cd_drive.sync_handler, CD_INTR_COMPLETE);
    }
    if (cd_drive.kind != CD_IDLE) {
        int32_t count = sectors_due();
        if (count > 0) handled |= deliver(count);
    }
    // Runs on idle ticks too, so the audio output keeps its step with the vsync when no read is
    // active.
    xa_output_step(&cd_drive.xa, cd_drive.mix, settings.rate);
    return handled ? 1 : 0;
}

void cd_reset() {
    // The flush has to come first, while the player's state still exists; the assignment then
    // restores the power-on values and drops the game's handlers.
    xa_flush(&cd_drive.xa, "reset");
    cd_drive = cd_drive_state{};
}

// This order is part of the state file's format.
void cd_state_register(state_stream* s) {
    // The block names are separate from the field names, so renaming a field must leave its string
    // alone. Pointers are registered as 8 bytes, which presumes a 64-bit build.
    cd_drive_state& d = cd_drive;
    st_ring_state& st = d.stream;
    state_block(s, "StCdIntrFlag", &d.st_intr_flag, 1);
    state_block(s, "psyq_cd_sync_handler", &d.sync_handler, 8);
    state_block(s, "psyq_cd_ready_handler", &d.ready_handler, 8);
    state_block(s, "psyq_cd_pending", &d.pending, 4);
    state_block(s, "psyq_cd_param", d.param, 8);
    state_block(s, "psyq_cd_reading", &d.kind, 4);
    state_block(s, "psyq_cd_loc", &d.target, 4);
    state_block(s, "psyq_cd_loc_new", &d.target_new, 4);
    state_block(s, "psyq_cd_head", &d.head, 4);
    state_block(s, "psyq_cd_next_lba", &d.next, 4);
    state_block(s, "psyq_cd_seek_ticks", &d.seek_ticks, 4);
    state_block(s, "psyq_cd_rate_acc", &d.rate_acc, 4);
    state_block(s, "psyq_cd_ack_tick", &d.ack, 4);
    state_block(s, "psyq_cd_mode", &d.mode, 1);
    state_block(s, "psyq_cd_status", &d.status, 1);
    state_block(s, "psyq_cd_filter", d.filter, 2);
    state_block(s, "psyq_cd_raw", d.raw, sizeof d.raw);
    state_block(s, "psyq_cd_have_sector", &d.have_sector, 4);
    state_block(s, "psyq_cd_view_ofs", &d.view_ofs, 4);
    state_block(s, "psyq_cd_view_len", &d.view_len, 4);
    state_block(s, "psyq_cd_cursor", &d.cursor, 4);
    state_block(s, "st_ring", &st.ring, 8);
    state_block(s, "st_ring_bytes", &st.ring_bytes, 4);
    state_block(s, "st_slots", st.slots, sizeof st.slots);
    state_block(s, "st_first", &st.first, 4);
    state_block(s, "st_count", &st.count, 4);
    state_block(s, "st_start_frame", &st.start_frame, 4);
    state_block(s, "st_end_frame", &st.end_frame, 4);
    state_block(s, "st_skip_frame", &st.skip_frame, 4);
    state_block(s, "st_polls", &st.polls, 4);
    state_block(s, "psyq_xa", &d.xa.decoder, sizeof d.xa.decoder);
    state_block(s, "psyq_xa_fifo", d.xa.fifo, sizeof d.xa.fifo);
    state_block(s, "psyq_xa_head", &d.xa.head, 4);
    state_block(s, "psyq_xa_count", &d.xa.count, 4);
    state_block(s, "psyq_xa_state", &d.xa.state, 4);
    state_block(s, "psyq_xa_sectors", &d.xa.sectors, 4);
    state_block(s, "psyq_xa_dropped", &d.xa.dropped, 4);
    state_block(s, "psyq_cd_dma_buf", &d.dma_buf, 8);
    state_block(s, "psyq_cd_dma_left", &d.dma_left, 4);
    state_block(s, "psyq_cd_dma_state", &d.dma_state, 4);
    state_block(s, "psyq_cd_atv", d.mix, 4);
    state_block(s, "st_over", &st.over, 4);
    state_block(s, "st_back_frame", &st.back_frame, 4);
    state_block(s, "st_back_lba", &st.back_lba, 4);
    state_block(s, "st_start_lba", &st.start_lba, 4);
}
