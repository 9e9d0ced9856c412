// The hardware renderer's last step: the picture filters (sharp, scanlines, crt, smooth) for
// 3D and 2D scenes and the presentation pass that puts a frame into a colour texture.
// Not the device, its targets or the swapchain (device.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/gpu_hw/hw_shared.h"

struct filter_params;

enum : int32_t {
    GPU_FILTER_NONE = 0,
    GPU_FILTER_SHARP = 1,
    GPU_FILTER_SCANLINES = 2,
    GPU_FILTER_CRT = 3,
    GPU_FILTER_SMOOTH = 4,
    GPU_FILTER_KINDS = 5,
    GPU_EDGES_WIDTH = 640, // the smooth filter's edge codes cover at most the console's picture
    GPU_EDGES_HEIGHT = 576,
};

// What one scene type shows: kind 0 also when its filter could not be built.
struct gpu_filter_record {
    int32_t kind;
    float scanlines, mask, curvature; // percent / 100
    float fourth;
};

// Where the presentation pass reads: the present texture (step 0) or the target, with its
// origin in video-memory pixels, the scale and the wrap size in texels.
struct gpu_present_source {
    SDL_GPUTexture* texture;
    SDL_GPUSampler* sampler;
    int32_t width, height;   // the picture in console pixels
    int32_t origin_x, origin_y;
    int32_t step;            // 0 for a CPU picture, else the scale
    int32_t wrap_width, wrap_height;
};

// Rebuilds the filter objects and records; nothing without a device.
void gpu_filter_select(const filter_params* set3d, const filter_params* set2d);
// 1: the 2D set applies from the next present on.
void gpu_filter_scene(int is_2d);
// Builds the objects of both sets on device; available[i] is 0 for a set whose filter
// failed (its SDL error in err, the last failure's only).
void gpu_filter_pipelines(SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUTextureFormat swapchain,
                          const filter_params* set3d, const filter_params* set2d, int available[2],
                          char* err, size_t err_size);
// The record of the current scene (the 2D set's in a 2D scene).
const gpu_filter_record* gpu_filter_current();
// The record of set 0 (3D scenes) or 1 (2D scenes).
const gpu_filter_record* gpu_filter_record_of(int set);
// 1 when the objects of filter kind 1..4 exist.
int gpu_filter_kind_built(int kind);
// The pipeline of the scene's filter for a pass into colour: the one for the swapchain's format
// (when it differs from B8G8R8A8_UNORM) for all but the read-back picture; null for none.
SDL_GPUGraphicsPipeline* gpu_filter_pipeline(SDL_GPUTexture* colour);
// The presentation pass from an explicit source (gpu_draw_picture gathers it from the device).
void gpu_present_pass(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour,
                      SDL_GPUGraphicsPipeline* unfiltered, const gpu_present_source* source, gpu_rect rect,
                      int filters_allowed);
// The name of filter kind 0..4 ("none", "sharp", "scanlines", "crt", "smooth").
const char* gpu_filter_name(int kind);
