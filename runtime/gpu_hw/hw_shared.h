// What the hardware renderer's device and batching (device, units) and its presentation side
// (filters, sub-pixel planes, widescreen) call of each other, and the uniform blocks the
// rasteriser and present shaders read (std140; member order is the shaders').
#pragma once
#include <cstddef>
#include <cstdint>

#include <SDL3/SDL_gpu.h>

#include "runtime/gpu/gpu_state.h"

struct int4 { int32_t x, y, z, w; };
struct float4 { float x, y, z, w; };

// Vertex uniform of the rasteriser: positions in video-memory pixels.
struct gpu_geometry {
    float4 v01;    // x0, y0, x1, y1
    float4 v2;     // x2, y2, 0, 0
    float4 rect;   // left, top, right, bottom
    float4 target; // W x scale, 512 x scale, scale, offset (0.5 triangles, 0 rectangles)
    int4 mode;     // x: 0 triangle, 1 rectangle; added: y, z the band around the target that
                   // the rasteriser's viewport covers (gpu_guard_band)
};
static_assert(sizeof(gpu_geometry) == 80);

enum : int32_t {
    GPU_UNIT_RAW = 1,
    GPU_UNIT_SEMI = 2,
    GPU_UNIT_GOURAUD = 4,
    GPU_UNIT_DITHER = 8,
    GPU_UNIT_MASK_SET = 16,
    GPU_UNIT_MASK_CHECK = 32,
    GPU_UNIT_PAIR_RULE = 64,
    GPU_UNIT_BACKGROUND = 128,
    GPU_UNIT_PLANES = 256,
    GPU_UNIT_REPLACEMENT = 512,
};

// Fragment uniform of the rasteriser: the whole pixel pipeline of one primitive.
struct gpu_unit_block {
    int4 kind; // kind, flags, semi_mode, tex_depth
    int4 a;    // x0, y0, ua, va (fills: fill colour)
    int4 col;  // r0, g0, b0, twice the absolute area
    int4 nrg, nbu, nva; // gradient numerators; nva.z is the span-start left
    int4 tex, win;
    int4 s01, s2;       // vertices by ascending y; s2.zw: a copy's source offset
    int4 res;           // scale, W x scale, 512 x scale, 0
    int4 uvr, cmin, cmax;
    float4 sp[7];       // sub-pixel planes: origin, then 1/w, u/w, v/w, r/w, g/w, b/w
    int4 rep;           // u, v, width, height a replacement image covers
};
static_assert(sizeof(gpu_unit_block) == 352);

// Fragment uniform of the presentation pass (image: dst, src; target: + disp; filters: all).
struct gpu_present_block {
    int4 dst;   // destination rectangle in the colour texture's pixels
    int4 src;   // source width, height, wrap width, wrap height in texels
    int4 disp;  // origin x, y, step, line count
    float4 param; // scanlines, mask, curvature, source step
};
static_assert(sizeof(gpu_present_block) == 64);

struct gpu_rect { int32_t x, y, w, h; };

// --- provided by the device and batching side ---
SDL_GPUShader* gpu_present_vertex_shader();
SDL_GPUTextureFormat gpu_swapchain_format(); // 0 without a claimed window
SDL_GPUTexture* gpu_target_texture();        // null until the targets exist
SDL_GPUTexture* gpu_present_texture();       // the CPU picture's texture (640 x 576)
SDL_GPUTexture* gpu_readback_texture();      // gpu_readback's B8G8R8A8_UNORM picture, null until made
SDL_GPUSampler* gpu_nearest_sampler();
int gpu_target_width();                      // W: 1024, or 1536 with widescreen
// Units in video-memory pixels (see the rasteriser's kinds): a fill, a copy inside the
// target, and an event drawn again with the span-start left overridden.
void gpu_fill_unit(int x, int y, int width, int height, uint16_t colour);
void gpu_copy_unit(int src_x, int src_y, int dst_x, int dst_y, int width, int height);
void gpu_redraw_with_left(const gpu_prim_event* event, int left);

// --- provided by the presentation side ---
// Shader from a SPIR-V blob (entry "main", one uniform buffer) and a present-style pipeline.
SDL_GPUShader* gpu_shader_create(SDL_GPUDevice* device, const uint8_t* blob, size_t size,
                                 SDL_GPUShaderStage stage, int samplers);
SDL_GPUGraphicsPipeline* gpu_pipeline_create(SDL_GPUDevice* device, SDL_GPUShader* vertex,
                                             SDL_GPUShader* fragment, SDL_GPUTextureFormat format);
// The presentation pass into colour (cleared to opaque black); origin null: the CPU picture.
// From the target each channel v (8 x c5 at scale 1) is shown as min(v + v / 32, 255).
void gpu_draw_picture(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour,
                      SDL_GPUGraphicsPipeline* unfiltered, int src_width, int src_height,
                      const uint64_t* origin, gpu_rect rect, int filters_allowed);
// Is the scene's filter the smooth one (the present's source choice depends on it)?
int gpu_filter_is_smooth();
void gpu_filters_release();
void gpu_subpixel_log(int scale);
void gpu_subpixel_stats();
// Positions (x0, y0, x1, y1, x2, y2) and the seven planes of a triangle; 1, or 0 when no
// vertex is precise.
int gpu_subpixel_planes(const gpu_prim_event* event, float positions[6], float4 planes[7]);
int gpu_widescreen_enabled();
int gpu_widescreen_origin(uint64_t origin, int width, int height, uint64_t* out);
void gpu_widescreen_pre(const gpu_prim_event* event);
void gpu_widescreen_post(const gpu_prim_event* event);
