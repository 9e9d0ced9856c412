// The graphics library's records as the game lays them out (ordering-table tags, rectangles,
// display and drawing environments, TIM descriptions) and the library's saved state.
#pragma once
#include <cstdint>

// Bits 24-31: words following the tag; bits 0-23: the next packet's tag-window word index.
typedef uint32_t ot_tag;

enum : uint32_t {
    OT_END = 0xFFFFFF,
    OT_LINK_MASK = 0xFFFFFF,
    PRIM_HASH_BASIS = 0x811C9DC5,
    PRIM_HASH_PRIME = 0x01000193,
    DRAW_ENV_PACKET_WORDS = 15,
};

struct vram_rect {
    int16_t x, y, w, h;
};

struct disp_env {
    vram_rect disp;   // the video-memory area shown
    vram_rect screen;
    uint8_t isinter, isrgb24;
    uint8_t pad0, pad1;
};
static_assert(sizeof(disp_env) == 20, "disp_env is 20 bytes");

struct draw_env_packet {
    ot_tag tag;
    uint32_t code[DRAW_ENV_PACKET_WORDS];
};

struct draw_env {
    vram_rect clip;
    int16_t ofs[2];
    vram_rect tw;
    uint16_t tpage;
    uint8_t dtd, dfe, isbg, r0, g0, b0;
    draw_env_packet dr_env;
};
static_assert(sizeof(draw_env) == 92, "draw_env is 92 bytes");

struct tim_image {
    uint32_t mode;
    vram_rect* crect;
    uint32_t* caddr;
    vram_rect* prect;
    uint32_t* paddr;
};

// The display state the presenter reads.
struct gpu_disp_state {
    int32_t x, y, w, h, isrgb24, isinter, enabled;
};

// The library's state, saved block by block.
struct psyq_gpu_lib {
    uint32_t hash;       // FNV-1a of this frame's primitive words
    uint32_t count;      // primitives walked this frame
    uint32_t terminator; // holds OT_END; its address stands for the empty chain
    gpu_disp_state disp;
    disp_env dispenv;    // the last PutDispEnv record
    const uint32_t* tim_cursor;
};

extern psyq_gpu_lib psyq_gpu;

struct state_stream;
void psyq_gpu_reset();
void psyq_gpu_state_register(state_stream* s);
