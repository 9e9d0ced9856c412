// The movie library (DecDCT*) over the motion decoder: bitstream decoding, input, output
// with its callback, and its reset and saved blocks. The decoder is runtime/mdec/mdec.h.
#pragma once
#include <cstdint>

struct state_stream;

using press_callback = void (*)();

struct press_output_state {
    press_callback handler;
    uint32_t in_handler; // the callback is running
    uint32_t pending;    // a DecDCTout waits to be carried out
    uint32_t* buffer;
    uint32_t size;       // words
};
extern press_output_state press_output;

void DecDCTReset(int32_t mode);
int32_t DecDCTvlc2(uint32_t* bitstream, uint32_t* out, uint16_t* table);
void DecDCTvlcBuild(uint16_t* table);
void DecDCTin(uint32_t* words, int32_t mode);
void DecDCTout(uint32_t* destination, int32_t size);
void DecDCToutCallback(press_callback handler);

void psyq_press_reset();
void psyq_press_state_register(state_stream* s);
