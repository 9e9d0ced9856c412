// The pad library on the host's pad state: both ports are standard digital pads; vibration
// and mode switching are only traced.
#include "runtime/psyq/pads.h"

#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

// Power-on: port 0 connected, port 1 not.
pad_host_state psyq_pads{{nullptr, nullptr}, {1, 0}, {0, 0}, 0, 0};

namespace {

// Status 0x00 (data valid), 0x41 (digital pad, one data word), then the buttons inverted
// (bit clear = pressed), low byte first; an absent port reads FF 00 FF FF.
void fill_buffer(int port) {
    uint8_t* b = psyq_pads.buffer[port];
    if (!b) return;
    if (!psyq_pads.connected[port]) {
        b[0] = 0xFF;
        b[1] = 0x00;
        b[2] = 0xFF;
        b[3] = 0xFF;
        return;
    }
    uint16_t inverted = (uint16_t)~psyq_pads.buttons[port];
    b[0] = 0x00;
    b[1] = 0x41;
    b[2] = (uint8_t)inverted;
    b[3] = (uint8_t)(inverted >> 8);
}

int port_of_id(int32_t port_id) { return (port_id >> 4) & 1; }

} // namespace

void pad_set_host_state(int port, int connected, uint16_t buttons) {
    if (port < 0 || port >= PAD_PORTS) return;
    psyq_pads.connected[port] = connected != 0;
    psyq_pads.buttons[port] = buttons;
    // Before PadStartCom a host change reaches the buffer at once; after it, at the next poll.
    if (!psyq_pads.started) fill_buffer(port);
}

uint16_t pad_host_buttons(int port) { return port >= 0 && port < PAD_PORTS ? psyq_pads.buttons[port] : 0; }

int pad_host_connected(int port) { return port >= 0 && port < PAD_PORTS ? psyq_pads.connected[port] : 0; }

void PadInitDirect(uint8_t* buffer1, uint8_t* buffer2) {
    PSYQ_TRACE("PadInitDirect %u %u", (uint32_t)(uintptr_t)buffer1, (uint32_t)(uintptr_t)buffer2);
    psyq_pads.buffer[0] = buffer1;
    psyq_pads.buffer[1] = buffer2;
    fill_buffer(0);
    fill_buffer(1);
}

void PadInitMtap(uint8_t* buffer1, uint8_t* buffer2) {
    PSYQ_TRACE("PadInitMtap %u %u", (uint32_t)(uintptr_t)buffer1, (uint32_t)(uintptr_t)buffer2);
    PadInitDirect(buffer1, buffer2);
}

int32_t PadStartCom() {
    PSYQ_TRACE("PadStartCom");
    psyq_pads.started = 1;
    psyq_pads.fresh = 1;
    return 0;
}

void PadStopCom() {
    PSYQ_TRACE("PadStopCom");
    psyq_pads.started = 0;
}

int32_t pad_take_fresh() {
    int32_t answer = psyq_pads.started && psyq_pads.fresh;
    psyq_pads.fresh = 0;
    return answer;
}

int32_t pad_get_state(int32_t port_id) { return psyq_pads.connected[port_of_id(port_id)] ? 6 : 0; }

int32_t pad_info_mode(int32_t port_id, int32_t query, int32_t) {
    return query == 2 && psyq_pads.connected[port_of_id(port_id)] ? 4 : 0;
}

int32_t pad_info_zero(int32_t, int32_t) { return 0; }

void PadSetAct(int32_t port, const uint8_t* data, int32_t length) {
    PSYQ_TRACE("PadSetAct %x %02x %02x len %d", port, data ? data[0] : 0, data ? data[1] : 0, length);
}

int32_t PadSetActAlign(int32_t port, const uint8_t*) {
    PSYQ_TRACE("PadSetActAlign %x", port);
    return 0;
}

int32_t PadSetMainMode(int32_t port, int32_t offset, int32_t lock) {
    PSYQ_TRACE("PadSetMainMode %x offs %d lock %d", port, offset, lock);
    return 0;
}

void pad_poll() {
    if (!psyq_pads.started) return;
    fill_buffer(0);
    fill_buffer(1);
    psyq_pads.fresh = 1;
}

void psyq_pad_reset() {
    psyq_pads = pad_host_state{};
    psyq_pads.connected[0] = 1;
}

void psyq_pad_state_register(state_stream* s) {
    state_block(s, "psyq_pad_buffer", psyq_pads.buffer, sizeof psyq_pads.buffer);
    state_block(s, "psyq_pad_connected", psyq_pads.connected, sizeof psyq_pads.connected);
    state_block(s, "psyq_pad_buttons", psyq_pads.buttons, sizeof psyq_pads.buttons);
    state_block(s, "psyq_pad_started", &psyq_pads.started, 4);
    state_block(s, "psyq_pad_fresh", &psyq_pads.fresh, 4);
}
