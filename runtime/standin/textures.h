// Stand-in for the texture dump and texture packs: the calls the presenter, the video options,
// the data mods and the hardware renderer make of them.
#pragma once
#include <cstdint>

struct SDL_GPUDevice;
struct SDL_GPUTexture;
struct gpu_prim_event;

// --dump-textures DIR: 1, or 0 when the directory cannot be made.
int texture_dump_start(const char* dir);
void texture_dump_tick();
void texture_dump_finish();
// Texture tracking (on for the dump and for packs) and its per-event note, which the
// hardware renderer's primitive hook calls last.
int texture_tracking_on();
void texture_dump_note(const gpu_prim_event* event);

// One texture pack folder: 1, or 0 when it is not a texture pack.
int texture_packs_load(const char* dir);
int texture_packs_count();

// The image that replaces a textured primitive's texture, and the texture-page area it covers.
struct texture_replacement {
    SDL_GPUTexture* texture;
    int32_t linear; // 1: sampled with linear filtering, 0: nearest
    int32_t u, v, width, height;
};
// 1 with the replacement for a textured triangle or sprite, 0 when no pack has one.
int texture_packs_decode(SDL_GPUDevice* device, const gpu_prim_event* event, texture_replacement* out);
void texture_packs_frame(SDL_GPUDevice* device);  // after each submission
void texture_packs_report(SDL_GPUDevice* device); // at renderer shutdown
