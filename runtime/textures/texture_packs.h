// Texture packs: folders of PNG images named after texture keys that the hardware renderer
// draws instead of video memory; indexing, precedence, decoding and upload on first use, and
// a memory budget. Not the identification of textures (texture_dump.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/textures/texture_dump.h"

struct SDL_GPUDevice;
struct SDL_GPUTexture;
struct gpu_prim_event;

enum : int32_t {
    TEXTURE_PACKS_MAX = 32,
};
constexpr uint64_t TEXTURE_PACKS_BUDGET = 0x40000000; // bytes of uploaded images (1 GiB)
constexpr int64_t TEXTURE_PACKS_SLOW_DECODE_NS = 4000000; // a decode and upload that took longer is logged

// The image that replaces a textured primitive's texture, and the texture-page area it covers.
struct texture_replacement {
    SDL_GPUTexture* texture;
    int32_t linear; // 1: sampled with linear filtering, 0: nearest
    int32_t u, v, width, height;
};

// One pack folder (its mod.json and PNG files): 1, or 0 when it is refused. Starts tracking.
int texture_packs_load(const char* dir);
int texture_packs_count();
// 1 with the replacement for a textured triangle or sprite, 0 when no pack has one. Decodes
// and uploads the image on its first use.
int texture_packs_decode(SDL_GPUDevice* device, const gpu_prim_event* event, texture_replacement* out);
void texture_packs_frame(SDL_GPUDevice* device);  // after each submission: budget and eviction
void texture_packs_report(SDL_GPUDevice* device); // at renderer shutdown: releases every image
// The first file (1-based index) of a key's chain, 0 when no pack has the key.
int32_t texture_packs_find(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height);

// What a pack's file name says: IMAGE-15bpp-WxH[@X,Y,RWxRH].png or
// IMAGE-CLUT-{4,8}bpp-WxH[@X,Y,RWxRH].png, keys of 16 hexadecimal digits in either case, the
// extension in either case; without a region it covers the whole texture.
struct texture_pack_name {
    texture_key image, clut; // clut 0 for 15-bit
    int32_t depth, width, height;
    int32_t has_region, region_x, region_y, region_w, region_h;
};
enum texture_pack_name_result : int32_t {
    PACK_NAME_OK,
    PACK_NAME_NOT_KEY,    // not a name of this form
    PACK_NAME_BAD_NUMBER, // a number too large for 32 bits
    PACK_NAME_BAD_REGION, // a region outside the texture
};
texture_pack_name_result texture_pack_name_parse(const char* name, texture_pack_name* out);

// How images reach the GPU; the default uses SDL_GPU. upload logs its own failure and
// returns null.
struct texture_pack_uploader {
    SDL_GPUTexture* (*upload)(SDL_GPUDevice* device, const uint8_t* rgba, int32_t width, int32_t height,
                              const char* path);
    void (*release)(SDL_GPUDevice* device, SDL_GPUTexture* texture);
};
// null restores the SDL_GPU uploader.
void texture_packs_set_uploader(const texture_pack_uploader* uploader);
// The byte limit of uploaded images (TEXTURE_PACKS_BUDGET unless changed).
void texture_packs_set_budget(uint64_t bytes);
// Decodes taking longer than ns count as slow and are logged (TEXTURE_PACKS_SLOW_DECODE_NS
// unless changed; -1 counts every decode).
void texture_packs_set_slow_decode(int64_t ns);

struct texture_packs_stats {
    int32_t files;      // indexed PNG files of all packs
    int32_t resident;   // images uploaded now
    int32_t uploaded;   // uploads so far
    int32_t slow;       // decodes slower than the limit
    uint64_t bytes;     // estimated bytes of the resident images
};
texture_packs_stats texture_packs_statistics();
// Forgets every pack and file (images must have been released by the report); the uploader,
// the budget and the slow-decode limit stay.
void texture_packs_clear();
