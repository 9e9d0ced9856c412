// The movie library's calls: run-level decoding of a frame, within its frame of the stream
// ring, feeding the decoder, and collecting pixels with an optional callback that may ask for
// the next piece.
#include "runtime/mdec/libpress.h"

#include <cstdint>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/state_stream.h"
#include "runtime/mdec/mdec.h"
#include "runtime/psyq/cd_stream.h"
#include "runtime/psyq/psyq_trace.h"

press_output_state press_output;

namespace {
uint32_t low32(const void* p) { return (uint32_t)(uintptr_t)p; }

// The bytes from bitstream to the end of the stream ring's frame that holds it: the frame's
// sectors as they fit its slot. A bitstream outside the ring has no known end.
uint32_t bitstream_bytes(const uint32_t* bitstream) {
    const st_ring_state& st = cd_drive.stream;
    const uintptr_t at = (uintptr_t)bitstream;
    for (uint32_t i = 0; i < st.count; i++) {
        const st_slot& slot = st.slots[(st.first + i) % ST_SLOTS];
        const uintptr_t start = (uintptr_t)st.ring + slot.offset, end = start + slot.size;
        if (at >= start && at < end) return (uint32_t)(end - at);
    }
    return UINT32_MAX;
}
} // namespace

void DecDCTReset(int32_t mode) {
    PSYQ_TRACE("DecDCTReset %d", mode);
    if (mode == 0)
        mdec_reset();
    else
        mdec_set_input(nullptr);
}

int32_t DecDCTvlc2(uint32_t* bitstream, uint32_t* out, uint16_t* table) {
    PSYQ_TRACE("DecDCTvlc2 %u -> %u table %u", low32(bitstream), low32(out), low32(table));
    mdec_vlc_decode(reinterpret_cast<const uint16_t*>(bitstream), bitstream_bytes(bitstream), out);
    return 0;
}

void DecDCTvlcBuild(uint16_t* table) { PSYQ_TRACE("DecDCTvlcBuild %u", low32(table)); }

void DecDCTin(uint32_t* words, int32_t mode) {
    PSYQ_TRACE("DecDCTin %u mode %d", low32(words), mode);
    if (mode & 1) words[0] &= ~(1u << 27);
    if (mode & 2) words[0] |= 1u << 25;
    mdec_set_input(words);
}

void DecDCTout(uint32_t* destination, int32_t size) {
    PSYQ_TRACE("DecDCTout %u words %d", low32(destination), size);
    press_output.buffer = destination;
    press_output.size = size < 0 ? 0 : (uint32_t)size;
    press_output.pending = 1;
    // A callback that asks for more turns into another round of the loop below.
    if (press_output.in_handler) return;
    while (press_output.pending) {
        press_output.pending = 0;
        uint32_t copied = mdec_read_output(press_output.buffer, press_output.size);
        if (copied < press_output.size) PSYQ_TRACE("DecDCTout: the run-level words ended after %u words", copied);
        if (press_output.handler) {
            press_output.in_handler = 1;
            press_output.handler();
            press_output.in_handler = 0;
        }
    }
}

void DecDCToutCallback(press_callback handler) {
    PSYQ_TRACE("DecDCToutCallback %u", (uint32_t)(uintptr_t)handler);
    press_output.handler = handler;
}

void psyq_press_reset() {
    press_output = press_output_state{};
    mdec_reset();
}

void psyq_press_state_register(state_stream* s) {
    state_block(s, "psyq_press_out_handler", &press_output.handler, 8);
    state_block(s, "psyq_press_out_in_handler", &press_output.in_handler, 4);
    state_block(s, "psyq_press_out_pending", &press_output.pending, 4);
    state_block(s, "psyq_press_out_buf", &press_output.buffer, 8);
    state_block(s, "psyq_press_out_size", &press_output.size, 4);
}
