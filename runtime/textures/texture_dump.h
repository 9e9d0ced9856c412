// Texture keys and the texture dump: which uploaded image owns each video-memory pixel, which
// texture a textured primitive draws from, and (--dump-textures) every drawn texture written
// once as a PNG with DIR/index.json. Not the texture packs (texture_packs.h), which use the same
// identification.
#pragma once
#include <cstddef>
#include <cstdint>

struct gpu_prim_event;

// The first 8 bytes, big-endian, of the SHA-1 of video-memory words fed low byte first.
typedef uint64_t texture_key;

// The texture a textured triangle or rectangle draws from.
struct texture_identified {
    texture_key image;
    texture_key clut;         // 0 for 15-bit textures
    int32_t depth;            // 4, 8 or 15
    int32_t width, height;    // texels
    int32_t origin_u, origin_v; // the image's first texel in texture-page texels
    int32_t vram_x, vram_y;
    int32_t u_min, v_min, u_max, v_max; // texels the primitive samples, in texture-page texels
};

// --dump-textures DIR: 1, or 0 when the directory cannot be made. Tracking starts with it.
int texture_dump_start(const char* dir);
// Tracking without dumping (texture packs).
void texture_tracking_start();
int texture_tracking_on();
// The per-event step: the primitive hook itself with the software renderer, the last step of
// the hardware renderer's hook otherwise.
void texture_dump_note(const gpu_prim_event* event);
// Once per vsync: writes the index when new textures were recorded.
void texture_dump_tick();
// At exit: the final index and summary; frees everything and stops tracking.
void texture_dump_finish();

texture_key texture_key_clut(int32_t x, int32_t y, int32_t n);
// Where the key tables of the dump and of the packs place a texture's keys.
uint64_t texture_key_hash(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height);
// 1 with the texture of a textured triangle or rectangle, 0 when it cannot be told.
int texture_identify(const gpu_prim_event* event, texture_identified* out);
