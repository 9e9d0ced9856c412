// The SPU trace file: a line per register write, RAM transfer and sound-library call.
#include "runtime/spu/spu_trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/output_file.h"
#include "runtime/core/sha.h"
#include "runtime/core/tick.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/spu/spu_core.h"

// How the trace's lines begin, its path for %s.
#define TRACE_HEAD "--spu-trace %s: cannot write it"

namespace {

output_file trace;
FILE* trace_file; // trace's stream while the trace is open
long flushed_tick; // the tick whose lines the stream may still hold
long writes;
long transfers;
long transferred_bytes;

const char* const voice_names[8] = {"vol.l", "vol.r", "pitch", "addr", "adsr.lo", "adsr.hi", "adsr.vol", "loop"};
const char* const control_names[32] = {
    "mvol.l",   "mvol.r",   "rvol.l",   "rvol.r",    "kon.lo",    "kon.hi",   "koff.lo",  "koff.hi",
    "pmon.lo",  "pmon.hi",  "non.lo",   "non.hi",    "eon.lo",    "eon.hi",   "endx.lo",  "endx.hi",
    "unk_da0",  "rev.base", "irq.addr", "xfer.addr", "xfer.fifo", "spucnt",   "xfer.ctrl", "spustat",
    "cdvol.l",  "cdvol.r",  "extvol.l", "extvol.r",  "curvol.l",  "curvol.r", "unk_dbc",  "unk_dbe"};
const char* const reverb_names[32] = {
    "dAPF1",   "dAPF2",   "vIIR",    "vCOMB1",  "vCOMB2",  "vCOMB3",  "vCOMB4",  "vWALL",
    "vAPF1",   "vAPF2",   "mLSAME",  "mRSAME",  "mLCOMB1", "mRCOMB1", "mLCOMB2", "mRCOMB2",
    "dLSAME",  "dRSAME",  "mLDIFF",  "mRDIFF",  "mLCOMB3", "mRCOMB3", "mLCOMB4", "mRCOMB4",
    "dLDIFF",  "dRDIFF",  "mLAPF1",  "mRAPF1",  "mLAPF2",  "mRAPF2",  "vLIN",    "vRIN"};

// Lines written inside the sound library's tick belong to the frame that tick prepares. A
// frame's lines go to the file when the next frame's first line comes: a run that ends by a
// signal that no handler sees (SIGKILL) loses at most the lines of the frame it was in.
long tick() {
    const long now = (long)port_frames + (snd_in_tick() ? 1 : 0);
    if (now != flushed_tick) {
        if (fflush(trace_file) != 0) output_file_failed(&trace);
        flushed_tick = now;
    }
    return now;
}

void trace_register(uint32_t offset, uint16_t value) {
    uint32_t r = offset & 0x1FE;
    char name[24];
    if (r < 0x180) {
        snprintf(name, sizeof name, "v%02u.%s", r >> 4, voice_names[(r & 0xF) >> 1]);
    } else if (r < 0x1C0) {
        snprintf(name, sizeof name, "%s", control_names[(r - 0x180) >> 1]);
    } else {
        snprintf(name, sizeof name, "rev.%s", reverb_names[(r - 0x1C0) >> 1]);
    }
    if (fprintf(trace_file, "%ld %03x %s %04x\n", tick(), 0xC00 + r, name, value) < 0) output_file_failed(&trace);
    writes++;
}

void trace_transfer(uint32_t address, const uint16_t* data, int32_t count) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    for (int32_t i = 0; i < count; i++) {
        uint8_t le[2] = {(uint8_t)data[i], (uint8_t)(data[i] >> 8)};
        sha1_update(&ctx, le, 2);
    }
    uint8_t digest[20];
    char hex[41];
    sha1_final(&ctx, digest);
    sha1_hex(digest, hex);
    unsigned length = 2u * (unsigned)(count > 0 ? count : 0);
    if (fprintf(trace_file, "%ld dma4 spu=%05x len=%u sha1=%s\n", tick(), address, length, hex) < 0)
        output_file_failed(&trace);
    transfers++;
    transferred_bytes += length;
}

void on_write(uint32_t address, uint16_t value, const uint16_t* data, int32_t count) {
    if (data) {
        trace_transfer(address, data, count);
    } else {
        trace_register(address, value);
    }
}

void on_call(const char* line) {
    if (fprintf(trace_file, "# %ld call %s\n", tick(), line) < 0) output_file_failed(&trace);
}

// Nothing is traced from here on; the file itself is still open.
void stop_tracing() {
    spu_set_write_hook(nullptr);
    snd_set_log_sink(nullptr);
    trace_file = nullptr;
}

} // namespace

bool spu_trace_check(const char* path) {
    char why[256];
    if (output_file_prepare(&trace, "--spu-trace", path, OUTPUT_AS_IT_GOES,
                            "the path of a file to write the SPU trace to", why, sizeof why))
        return true;
    port_log(TRACE_HEAD ": %s", path, why);
    return false;
}

bool spu_trace_hold() { return output_file_hold(&trace, TRACE_HEAD); }

bool spu_trace_open() {
    if (!output_file_start(&trace, TRACE_HEAD)) return false;
    trace_file = trace.stream;
    if (fputs("# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n", trace_file) == EOF ||
        fflush(trace_file) != 0)
        output_file_failed(&trace);
    flushed_tick = (long)port_frames;
    writes = transfers = transferred_bytes = 0;
    spu_set_write_hook(on_write);
    snd_set_log_sink(on_call);
    return true;
}

void spu_trace_close() {
    if (!trace_file) return;
    stop_tracing();
    if (fprintf(trace.stream, "# ticks %ld, writes %ld, dma blocks %ld (%ld bytes)\n", (long)port_frames, writes,
                transfers, transferred_bytes) < 0)
        output_file_failed(&trace);
    if (int error = output_file_close(&trace))
        port_log(TRACE_HEAD ": %s; the lines before it are kept", trace.path, strerror(error));
}
