// The pad library: two receive buffers that follow the host's pad state once per vsync, in
// the console's byte format. Not the host input itself (bindings, scripts, debug channel).
#pragma once
#include <cstdint>

struct state_stream;

// The host side: what the input layer, scripts and the debug channel set, and read back.
void pad_set_host_state(int port, int connected, uint16_t buttons);
uint16_t pad_host_buttons(int port);
int pad_host_connected(int port);

// The library as the game calls it.
void PadInitDirect(uint8_t* buffer1, uint8_t* buffer2);
void PadInitMtap(uint8_t* buffer1, uint8_t* buffer2);
int32_t PadStartCom();
void PadStopCom();
int32_t pad_take_fresh();
int32_t pad_get_state(int32_t port_id);
int32_t pad_info_mode(int32_t port_id, int32_t query, int32_t offset);
int32_t pad_info_zero(int32_t a, int32_t b);
void PadSetAct(int32_t port, const uint8_t* data, int32_t length);
int32_t PadSetActAlign(int32_t port, const uint8_t* data);
int32_t PadSetMainMode(int32_t port, int32_t offset, int32_t lock);

// Once per vsync step: while communication runs, both buffers from the host state.
void pad_poll();
void psyq_pad_reset();
void psyq_pad_state_register(state_stream* s);

enum : int { PAD_PORTS = 2 };

struct pad_host_state {
    uint8_t* buffer[PAD_PORTS]; // the game's receive buffers, none until PadInitDirect
    int32_t connected[PAD_PORTS];
    uint16_t buttons[PAD_PORTS]; // bit set = pressed
    int32_t started;             // communication running
    int32_t fresh;               // filled since the game last asked
};
extern pad_host_state psyq_pads;
