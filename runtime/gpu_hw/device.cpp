// The SDL_GPU device of the hardware renderer: present objects, the rasteriser's objects and
// targets, recording the units into command buffers, fences, presenting, read-backs and
// shutdown. Not the building of units (units.cpp) or the filters (filters.cpp).
#include "runtime/gpu_hw/device.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu_shaders.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/gpu_hw/hw_shared.h"
#include "runtime/gpu_hw/units.h"
#include "runtime/textures/texture_dump.h"
#include "runtime/textures/texture_packs.h"

namespace {

// Keeps one GPU device and everything made from it in the single state ds, and turns queued
// drawing units into command buffers. gpu_device_open comes first and prepares presenting;
// gpu_targets_create then adds the rasteriser and installs the primitive hook that feeds the
// units. gpu_submit, gpu_vram_readback and, when they show the target, gpu_present and
// gpu_readback drain the queue through flush_units, which records uploads, background copies and
// draws in their queued order. gpu_shutdown waits for the device to go idle and releases it all,
// returning ds to its zeroed state.
enum : uint32_t {
    // The largest CPU picture accepted; the present's texture and upload buffer are created at
    // exactly this size.
    PRESENT_WIDTH = 640,
    PRESENT_HEIGHT = 576,
    // Room for 1024 x 512 pixels of 4 bytes, the whole download made by gpu_vram_readback.
    DOWNLOAD_BYTES = 0x200000,
    FIRST_UPLOAD_BYTES = 1u << 20,
    FENCE_SLOTS = 3,
    DESCRIPTION_CHARS = 160, // the renderer's description, cut there
};

// All zero means nothing is open. A non-null device marks the device as open, and active marks the
// rasteriser as complete; the other objects may be null after a creation that stopped halfway.
struct device_state {
    SDL_GPUDevice* device;
    SDL_Window* window;
    SDL_GPUTextureFormat swapchain_format;
    char text[DESCRIPTION_CHARS + 1];
    // present objects
    SDL_GPUShader* present_vertex;
    SDL_GPUShader* present_image;
    SDL_GPUShader* present_target;
    SDL_GPUGraphicsPipeline* image_pipeline;
    SDL_GPUGraphicsPipeline* target_pipeline;
    // This pair exists only when the window's format differs from BGRA; otherwise the pair above
    // also draws to the swapchain.
    SDL_GPUGraphicsPipeline* image_swapchain;
    SDL_GPUGraphicsPipeline* target_swapchain;
    SDL_GPUSampler* nearest;
    SDL_GPUTexture* present_texture;
    SDL_GPUTransferBuffer* present_upload;
    // rasteriser objects
    SDL_GPUShader* raster_vertex;
    SDL_GPUShader* raster_fragment;
    SDL_GPUGraphicsPipeline* raster_pipeline;
    SDL_GPUTexture* vram;
    // Fills the third sampler slot of a render pass until a unit brings a replacement texture,
    // because every slot the shader declares must be bound.
    SDL_GPUTexture* placeholder;
    SDL_GPUSampler* linear;
    SDL_GPUTransferBuffer* download;
    SDL_GPUTransferBuffer* upload;
    uint32_t upload_size;
    SDL_GPUTexture* target;
    // A copy of parts of the target for the fragment shader to read, since a texture cannot be
    // sampled while it is being rendered to.
    SDL_GPUTexture* background;
    // width is in unscaled pixels, 1024 or 1536; the target measures width * scale by 512 * scale.
    int32_t scale, width, active;
    SDL_GPUFence* fences[FENCE_SLOTS];
    // Counts the calls of gpu_submit that had work, and selects the fence slot.
    uint32_t submissions;
    int32_t not_presented_reported;
    // gpu_readback's off-screen picture
    SDL_GPUTexture* readback_texture;
    SDL_GPUTransferBuffer* readback_buffer;
    int32_t readback_width, readback_height;
};

device_state ds;
int target_side_limit; // tests only; 0 none

// Reads SDL's current error text, so it has to run before any cleanup that could replace that
// text.
void fail(char* err, size_t err_size, const char* step) {
    snprintf(err, err_size, "%s: %s", step, SDL_GetError());
}

// Skips null objects and nulls the pointer afterwards, which lets the release functions run on
// half-built state and run twice.
template <class T, class F>
void release(T*& object, F release_fn) {
    if (object && ds.device) release_fn(ds.device, object);
    object = nullptr;
}

// Also the cleanup after a failed gpu_targets_create, when only some of these objects exist.
void release_rasteriser() {
    release(ds.raster_vertex, SDL_ReleaseGPUShader);
    release(ds.raster_fragment, SDL_ReleaseGPUShader);
    release(ds.raster_pipeline, SDL_ReleaseGPUGraphicsPipeline);
    release(ds.vram, SDL_ReleaseGPUTexture);
    release(ds.placeholder, SDL_ReleaseGPUTexture);
    release(ds.linear, SDL_ReleaseGPUSampler);
    release(ds.download, SDL_ReleaseGPUTransferBuffer);
    release(ds.upload, SDL_ReleaseGPUTransferBuffer);
    release(ds.target, SDL_ReleaseGPUTexture);
    release(ds.background, SDL_ReleaseGPUTexture);
    // Must fall together with the buffer: a stale size would make upload_staging skip creating a
    // new one and map null.
    ds.upload_size = 0;
}

// Everything, then the device itself; the state is cleared.
void release_all() {
    if (ds.device) {
        for (SDL_GPUFence*& f : ds.fences) release(f, SDL_ReleaseGPUFence);
        gpu_filters_release();
        release_rasteriser();
        release(ds.readback_texture, SDL_ReleaseGPUTexture);
        release(ds.readback_buffer, SDL_ReleaseGPUTransferBuffer);
        release(ds.present_texture, SDL_ReleaseGPUTexture);
        release(ds.present_upload, SDL_ReleaseGPUTransferBuffer);
        release(ds.nearest, SDL_ReleaseGPUSampler);
        release(ds.image_pipeline, SDL_ReleaseGPUGraphicsPipeline);
        release(ds.target_pipeline, SDL_ReleaseGPUGraphicsPipeline);
        release(ds.image_swapchain, SDL_ReleaseGPUGraphicsPipeline);
        release(ds.target_swapchain, SDL_ReleaseGPUGraphicsPipeline);
        release(ds.present_vertex, SDL_ReleaseGPUShader);
        release(ds.present_image, SDL_ReleaseGPUShader);
        release(ds.present_target, SDL_ReleaseGPUShader);
        // Receives the device, so it has to come before the device is destroyed.
        texture_packs_report(ds.device);
        // The window can be given back only through a living device, hence before
        // SDL_DestroyGPUDevice.
        if (ds.window) SDL_ReleaseWindowFromGPUDevice(ds.device, ds.window);
        SDL_DestroyGPUDevice(ds.device);
    }
    // Runs even when no device was created, so the units are ended on every path.
    gpu_units_end();
    ds = {};
}

SDL_GPUTexture* create_texture(SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage, int width, int height) {
    // The limit applies to colour targets alone. It sets an SDL error like a real refusal, so the
    // callers' messages show the reason.
    if (target_side_limit > 0 && (width > target_side_limit || height > target_side_limit) &&
        (usage & SDL_GPU_TEXTUREUSAGE_COLOR_TARGET)) {
        SDL_SetError("%dx%d is above the device's limit of %d", width, height, target_side_limit);
        return nullptr;
    }
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = (Uint32)width;
    info.height = (Uint32)height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    return SDL_CreateGPUTexture(ds.device, &info);
}

SDL_GPUTransferBuffer* create_transfer(SDL_GPUTransferBufferUsage usage, uint32_t size) {
    SDL_GPUTransferBufferCreateInfo info = {};
    info.usage = usage;
    info.size = size;
    return SDL_CreateGPUTransferBuffer(ds.device, &info);
}

// max_lod 0 pins sampling to the first level, as for the nearest sampler; the linear one passes
// 1000 so that all mipmap levels of a texture can be used.
SDL_GPUSampler* create_sampler(SDL_GPUFilter filter, SDL_GPUSamplerMipmapMode mip, float max_lod) {
    SDL_GPUSamplerCreateInfo info = {};
    info.min_filter = filter;
    info.mag_filter = filter;
    info.mipmap_mode = mip;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.max_lod = max_lod;
    return SDL_CreateGPUSampler(ds.device, &info);
}

// MAILBOX when it can be set, else IMMEDIATE when supported, else VSYNC.
const char* choose_present_mode() {
    const bool mailbox = SDL_WindowSupportsGPUPresentMode(ds.device, ds.window, SDL_GPU_PRESENTMODE_MAILBOX);
    if (mailbox) {
        if (SDL_SetGPUSwapchainParameters(ds.device, ds.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                          SDL_GPU_PRESENTMODE_MAILBOX))
            return "mailbox";
        // A refused mailbox ends here without trying immediate; the window keeps vsync, the mode
        // in which SDL claims it.
        return "vsync";
    }
    if (SDL_WindowSupportsGPUPresentMode(ds.device, ds.window, SDL_GPU_PRESENTMODE_IMMEDIATE) &&
        SDL_SetGPUSwapchainParameters(ds.device, ds.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                      SDL_GPU_PRESENTMODE_IMMEDIATE))
        return "immediate";
    SDL_SetGPUSwapchainParameters(ds.device, ds.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR, SDL_GPU_PRESENTMODE_VSYNC);
    return "vsync";
}

// Returns null on success, else the name of the failing step for the error text. Objects made
// before the failure stay in ds for release_all.
const char* open_present_objects() {
    ds.present_vertex = gpu_shader_create(ds.device, shader_present_vert, shader_present_vert_size,
                                          SDL_GPU_SHADERSTAGE_VERTEX, 0);
    ds.present_image = gpu_shader_create(ds.device, shader_present_image_frag, shader_present_image_frag_size,
                                         SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    ds.present_target = gpu_shader_create(ds.device, shader_present_target_frag, shader_present_target_frag_size,
                                          SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    if (!ds.present_vertex || !ds.present_image || !ds.present_target) return "SDL_CreateGPUShader";
    const SDL_GPUTextureFormat bgra = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
    ds.image_pipeline = gpu_pipeline_create(ds.device, ds.present_vertex, ds.present_image, bgra);
    ds.target_pipeline = gpu_pipeline_create(ds.device, ds.present_vertex, ds.present_target, bgra);
    if (!ds.image_pipeline || !ds.target_pipeline) return "SDL_CreateGPUGraphicsPipeline";
    // A pipeline can only draw to the colour format it was built for. The BGRA pair is made in any
    // case, because gpu_readback draws to a BGRA texture.
    if (ds.window && ds.swapchain_format != bgra) {
        ds.image_swapchain = gpu_pipeline_create(ds.device, ds.present_vertex, ds.present_image, ds.swapchain_format);
        ds.target_swapchain = gpu_pipeline_create(ds.device, ds.present_vertex, ds.present_target, ds.swapchain_format);
        if (!ds.image_swapchain || !ds.target_swapchain) return "SDL_CreateGPUGraphicsPipeline (swapchain)";
    }
    ds.nearest = create_sampler(SDL_GPU_FILTER_NEAREST, SDL_GPU_SAMPLERMIPMAPMODE_NEAREST, 0.0f);
    ds.present_texture = create_texture(bgra, SDL_GPU_TEXTUREUSAGE_SAMPLER, PRESENT_WIDTH, PRESENT_HEIGHT);
    // 640 x 576 x 4 = 1474560 bytes, enough for the largest picture upload_picture lets through.
    ds.present_upload = create_transfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, PRESENT_WIDTH * PRESENT_HEIGHT * 4);
    if (!ds.nearest || !ds.present_texture || !ds.present_upload) return "the present's texture";
    return nullptr;
}

// On failure the objects already made are left in ds, and the caller releases them.
bool create_rasteriser(char* err, size_t err_size) {
    ds.raster_vertex = gpu_shader_create(ds.device, shader_raster_vert, shader_raster_vert_size,
                                         SDL_GPU_SHADERSTAGE_VERTEX, 0);
    ds.raster_fragment = gpu_shader_create(ds.device, shader_raster_frag, shader_raster_frag_size,
                                           SDL_GPU_SHADERSTAGE_FRAGMENT, 3);
    if (!ds.raster_vertex || !ds.raster_fragment) {
        snprintf(err, err_size, "the rasteriser's shaders: %s", SDL_GetError());
        return false;
    }
    // Blending stays off in the zeroed description, so the fragment shader's output replaces the
    // target's pixel, alpha included.
    SDL_GPUColorTargetDescription colour = {};
    colour.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    SDL_GPUGraphicsPipelineCreateInfo info = {};
    // No vertex buffers are described: record_draw hands the geometry over as uniform data.
    info.vertex_shader = ds.raster_vertex;
    info.fragment_shader = ds.raster_fragment;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    // Triangles arrive in either winding, so culling would drop some of them.
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.target_info.color_target_descriptions = &colour;
    info.target_info.num_color_targets = 1;
    ds.raster_pipeline = SDL_CreateGPUGraphicsPipeline(ds.device, &info);
    ds.vram = create_texture(SDL_GPU_TEXTUREFORMAT_R16_UINT, SDL_GPU_TEXTUREUSAGE_SAMPLER, 1024, 1024);
    ds.placeholder = create_texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER, 1, 1);
    ds.linear = create_sampler(SDL_GPU_FILTER_LINEAR, SDL_GPU_SAMPLERMIPMAPMODE_LINEAR, 1000.0f);
    ds.download = create_transfer(SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, DOWNLOAD_BYTES);
    if (!ds.raster_pipeline || !ds.vram || !ds.placeholder || !ds.linear || !ds.download) {
        snprintf(err, err_size, "the rasteriser's pipeline and textures: %s", SDL_GetError());
        return false;
    }
    return true;
}

// Makes both textures or neither, so gpu_targets_create can try a smaller scale after a failure
// without leaking the first one.
bool create_targets(int scale) {
    const SDL_GPUTextureFormat rgba = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    ds.target = create_texture(rgba, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                               ds.width * scale, 512 * scale);
    // Needs no colour target usage, as it is written by texture copies and read by the shader.
    if (ds.target) ds.background = create_texture(rgba, SDL_GPU_TEXTUREUSAGE_SAMPLER, ds.width * scale, 512 * scale);
    if (ds.target && ds.background) return true;
    // Logged before the releases, while the SDL error still belongs to the failed creation.
    port_log("renderer: gpu: no %dx%d target at internal scale %d (%s)", ds.width * scale, 512 * scale, scale,
             SDL_GetError());
    release(ds.target, SDL_ReleaseGPUTexture);
    release(ds.background, SDL_ReleaseGPUTexture);
    return false;
}

// Copies the staged rows into the upload buffer (grown by doubling).
void upload_staging() {
    const size_t size = gpu_staging_size();
    if (size == 0) return;
    // The buffer never shrinks until the rasteriser is released. With 1 MiB present and 3 MiB
    // staged, the capacity doubles to 4 MiB.
    if (ds.upload_size < size) {
        uint32_t capacity = ds.upload_size ? ds.upload_size : FIRST_UPLOAD_BYTES;
        while (capacity < size) capacity *= 2;
        // The old contents are not needed, since all staged bytes are copied again below; SDL
        // delays the actual release while submitted work still uses the buffer.
        release(ds.upload, SDL_ReleaseGPUTransferBuffer);
        ds.upload = create_transfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, capacity);
        if (!ds.upload) port_fatal("renderer: gpu: no upload buffer of %u bytes: %s", capacity, SDL_GetError());
        ds.upload_size = capacity;
    }
    // Mapping with cycling gives fresh memory when earlier submissions still read the buffer, so
    // the CPU neither waits nor overwrites their data.
    void* mapped = SDL_MapGPUTransferBuffer(ds.device, ds.upload, true);
    if (!mapped) port_fatal("renderer: gpu: SDL_MapGPUTransferBuffer: %s", SDL_GetError());
    // Copied from byte 0, which keeps each upload unit's offset into the staging bytes valid as an
    // offset into this buffer.
    memcpy(mapped, gpu_staging_bytes(), size);
    SDL_UnmapGPUTransferBuffer(ds.device, ds.upload);
}

// The passes open on one command buffer. At most one of copy and render is non-null, because SDL
// does not allow passes to overlap.
struct pass_state {
    SDL_GPUCommandBuffer* commands;
    SDL_GPUCopyPass* copy;
    SDL_GPURenderPass* render;
    // What the third sampler slot holds in the current render pass; null stands for the
    // placeholder.
    SDL_GPUTexture* replacement;
    int32_t replacement_linear;
};

void end_passes(pass_state& p) {
    if (p.copy) SDL_EndGPUCopyPass(p.copy);
    if (p.render) SDL_EndGPURenderPass(p.render);
    p.copy = nullptr;
    p.render = nullptr;
}

// Consecutive uploads and background copies share one copy pass; only a change from drawing to
// copying ends a pass.
SDL_GPUCopyPass* copy_pass(pass_state& p) {
    if (p.render) end_passes(p);
    if (!p.copy) p.copy = SDL_BeginGPUCopyPass(p.commands);
    return p.copy;
}

SDL_GPURenderPass* render_pass(pass_state& p) {
    if (p.copy) end_passes(p);
    if (p.render) return p.render;
    SDL_GPUColorTargetInfo target = {};
    target.texture = ds.target;
    // A copy between draws splits the drawing into several passes, so each must load what the
    // earlier ones stored; clearing would lose the picture.
    target.load_op = SDL_GPU_LOADOP_LOAD;
    target.store_op = SDL_GPU_STOREOP_STORE;
    p.render = SDL_BeginGPURenderPass(p.commands, &target, 1, nullptr);
    SDL_BindGPUGraphicsPipeline(p.render, ds.raster_pipeline);
    int gx, gy;
    gpu_guard_band(ds.width * ds.scale, 512 * ds.scale, &gx, &gy);
    // The viewport reaches gx and gy pixels beyond the target on every side. Moving the origin by
    // -gx while adding 2 * gx to the width keeps the target centred within it.
    const SDL_GPUViewport viewport = {(float)-gx, (float)-gy, (float)(ds.width * ds.scale + 2 * gx),
                                      (float)(512 * ds.scale + 2 * gy), 0.0f, 1.0f};
    SDL_SetGPUViewport(p.render, &viewport);
    // Slot order matters to the shader: video memory, background, replacement. record_draw later
    // changes the third slot alone.
    const SDL_GPUTextureSamplerBinding samplers[3] = {
        {ds.vram, ds.nearest}, {ds.background, ds.nearest}, {ds.placeholder, ds.nearest}};
    SDL_BindGPUFragmentSamplers(p.render, 0, samplers, 3);
    // A new pass has the placeholder bound again. Keeping the old pointer would make record_draw
    // skip a binding it needs.
    p.replacement = nullptr;
    return p.render;
}

void record_draw(pass_state& p, const gpu_unit& u) {
    SDL_GPURenderPass* pass = render_pass(p);
    // Binds only when the texture or its filter changes; a unit without a replacement leaves the
    // slot as it is.
    if (u.replacement && (u.replacement != p.replacement || u.replacement_linear != p.replacement_linear)) {
        const SDL_GPUTextureSamplerBinding binding = {u.replacement, u.replacement_linear ? ds.linear : ds.nearest};
        SDL_BindGPUFragmentSamplers(pass, 2, &binding, 1);
        p.replacement = u.replacement;
        p.replacement_linear = u.replacement_linear;
    }
    // Units hold unscaled pixels, so a unit at x = 10 with w = 20 is cut to 30 to 89 at scale 3.
    const SDL_Rect scissor = {u.x * ds.scale, u.y * ds.scale, u.w * ds.scale, u.h * ds.scale};
    SDL_SetGPUScissor(pass, &scissor);
    // Pushed uniform data applies to the draws recorded after it, so both pushes must precede the
    // draw call.
    SDL_PushGPUVertexUniformData(p.commands, 0, &u.geometry, sizeof u.geometry);
    SDL_PushGPUFragmentUniformData(p.commands, 0, &u.block, sizeof u.block);
    SDL_DrawGPUPrimitives(pass, (Uint32)u.vertex_count, 1, 0, 0);
}

// Records the pending units into commands and empties them.
void flush_units(SDL_GPUCommandBuffer* commands) {
    // Has to come first: it may replace ds.upload with a larger buffer, and the upload units below
    // record that pointer.
    upload_staging();
    pass_state p = {commands, nullptr, nullptr, nullptr, 0};
    const gpu_unit* units = gpu_units();
    const int s = ds.scale;
    // Kept in queue order, as a draw may depend on an upload or background copy just before it.
    for (uint32_t i = 0; i < gpu_unit_count(); i++) {
        const gpu_unit& u = units[i];
        if (u.kind == GPU_UNIT_UPLOAD) {
            // The rows are tightly packed: w pixels per row and h rows, starting at the unit's
            // offset.
            SDL_GPUTextureTransferInfo from = {ds.upload, u.offset, (Uint32)u.w, (Uint32)u.h};
            SDL_GPUTextureRegion to = {};
            to.texture = ds.vram;
            to.x = (Uint32)u.x;
            to.y = (Uint32)u.y;
            to.w = (Uint32)u.w;
            to.h = (Uint32)u.h;
            to.d = 1;
            // Cycling must stay off here, because it would swap in a texture without the video
            // memory outside this rectangle.
            SDL_UploadToGPUTexture(copy_pass(p), &from, &to, false);
        } else if (u.kind == GPU_UNIT_BACKGROUND_COPY) {
            SDL_GPUTextureLocation from = {};
            from.texture = ds.target;
            from.x = (Uint32)(u.x * s);
            from.y = (Uint32)(u.y * s);
            // The destination starts as a copy of the source location, so every pixel lands at the
            // same place in the background.
            SDL_GPUTextureLocation to = from;
            to.texture = ds.background;
            SDL_CopyGPUTextureToTexture(copy_pass(p), &from, &to, (Uint32)(u.w * s), (Uint32)(u.h * s), 1, false);
        } else {
            record_draw(p, u);
        }
    }
    // SDL requires all passes to be ended before the command buffer is submitted.
    end_passes(p);
    gpu_units_clear();
}

// Never returns null; failure is fatal, so the callers use the result unchecked.
SDL_GPUCommandBuffer* acquire_commands() {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(ds.device);
    if (!commands) port_fatal("renderer: gpu: SDL_AcquireGPUCommandBuffer: %s", SDL_GetError());
    return commands;
}

// Submits and waits for the work to finish: 1, or 0 when the submission failed.
int submit_and_wait(SDL_GPUCommandBuffer* commands) {
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    if (!fence) return 0;
    // Blocks until the GPU is done, after which a downloaded buffer can be mapped and read.
    SDL_WaitForGPUFences(ds.device, true, &fence, 1);
    SDL_ReleaseGPUFence(ds.device, fence);
    return 1;
}

// Records the download of the texture's top-left w x h pixels into buffer.
void download_texture(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* texture, Uint32 w, Uint32 h,
                      SDL_GPUTransferBuffer* buffer) {
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureRegion from = {};
    from.texture = texture;
    from.w = w;
    from.h = h;
    from.d = 1;
    // Rows are packed without padding, which lets the readers treat the buffer as one w x h array.
    SDL_GPUTextureTransferInfo to = {buffer, 0, w, h};
    SDL_DownloadFromGPUTexture(pass, &from, &to);
    SDL_EndGPUCopyPass(pass);
}

// The CPU picture into the present's texture: 1, or 0 when it cannot be uploaded.
int upload_picture(SDL_GPUCommandBuffer* commands, const uint32_t* picture, int width, int height) {
    // The bounds are those of the present's texture and upload buffer. The error set here is what
    // not_presented later logs.
    if (!picture || width < 1 || width > (int)PRESENT_WIDTH || height < 1 || height > (int)PRESENT_HEIGHT) {
        SDL_SetError("a picture of %dx%d", width, height);
        return 0;
    }
    // Cycled, as the previous frame's upload may still be in flight.
    void* mapped = SDL_MapGPUTransferBuffer(ds.device, ds.present_upload, true);
    if (!mapped) return 0;
    memcpy(mapped, picture, (size_t)width * (size_t)height * 4);
    SDL_UnmapGPUTransferBuffer(ds.device, ds.present_upload);
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureTransferInfo from = {ds.present_upload, 0, (Uint32)width, (Uint32)height};
    SDL_GPUTextureRegion to = {};
    to.texture = ds.present_texture;
    to.w = (Uint32)width;
    to.h = (Uint32)height;
    to.d = 1;
    SDL_UploadToGPUTexture(pass, &from, &to, false);
    SDL_EndGPUCopyPass(pass);
    return 1;
}

// Whether the frame is drawn from the target (else from the CPU picture), with the origin the
// presentation pass reads from.
bool use_target(const uint64_t* origin, int width, int height) {
    // Without an origin or an active rasteriser, only the CPU picture can be shown.
    if (!origin || !ds.active) return false;
    // Only the smooth filter puts a further condition on the target: gpu_widescreen_origin must
    // accept the frame. The moved origin itself is not used here.
    if (!gpu_filter_is_smooth()) return true;
    uint64_t moved;
    return gpu_widescreen_origin(*origin, width, height, &moved) != 0;
}

// Prepares the source of the picture in commands: 1, or 0 (the command buffer is cancelled).
int prepare_source(SDL_GPUCommandBuffer* commands, bool target, const uint32_t* picture, int width, int height) {
    if (target) {
        // Only this branch drains the queue; when the CPU picture is shown, pending units wait for
        // a later flush.
        flush_units(commands);
        return 1;
    }
    if (upload_picture(commands, picture, width, height)) return 1;
    // SDL forbids cancelling a command buffer once it has acquired a swapchain texture, so callers
    // must prepare the source before acquiring one.
    SDL_CancelGPUCommandBuffer(commands);
    return 0;
}

// The viewport's rectangle clipped to an output of width x height.
gpu_rect viewport_rect(gpu_viewport_fn viewport, int width, int height) {
    gpu_rect r = {0, 0, width, height};
    // No viewport function means the whole output.
    if (!viewport) return r;
    viewport(width, height, &r.x, &r.y, &r.w, &r.h);
    // Cuts off the part left of the output: x = -10 with w = 100 becomes x = 0 with w = 90.
    if (r.x < 0) {
        r.w += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        r.h += r.y;
        r.y = 0;
    }
    r.w = std::min(r.w, width - r.x);
    r.h = std::min(r.h, height - r.y);
    return r;
}

void not_presented() {
    // One line per opened device, since a lasting failure would otherwise log every frame;
    // release_all clears the flag.
    if (ds.not_presented_reported) return;
    ds.not_presented_reported = 1;
    port_log("renderer: gpu: a frame was not presented: %s", SDL_GetError());
}

// The menu's picture: drawn into an own texture, shown, downloaded and handed to the menu.
int present_with_menu_shot(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* swapchain, Uint32 w, Uint32 h,
                           SDL_GPUTexture* shot, SDL_GPUGraphicsPipeline* pipeline, int width, int height,
                           const uint64_t* origin, gpu_rect rect) {
    SDL_GPUTransferBuffer* buffer = create_transfer(SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, w * h * 4);
    if (!buffer) {
        port_log("renderer: gpu: no %ux%u target for the menu's picture: %s", w, h, SDL_GetError());
        SDL_ReleaseGPUTexture(ds.device, shot);
        // -1 tells gpu_present that the command buffer is not yet submitted and can still carry
        // the plain frame. 0 and 1 mean it has been used up.
        return -1;
    }
    gpu_draw_picture(commands, shot, pipeline, width, height, origin, rect, 1);
    // The menu draws on the shot before the blit, so the window and the downloaded picture both
    // contain it.
    game_menu().render_gpu(commands, shot);
    SDL_GPUBlitInfo blit = {};
    // The shot has the swapchain's size, so this is a one-to-one copy. The detour is needed
    // because a swapchain texture cannot be read back.
    blit.source.texture = shot;
    blit.source.w = w;
    blit.source.h = h;
    blit.destination.texture = swapchain;
    blit.destination.w = w;
    blit.destination.h = h;
    // The blit covers the entire destination, so its old contents need not be loaded.
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(commands, &blit);
    download_texture(commands, shot, w, h, buffer);
    const int ok = submit_and_wait(commands);
    const void* pixels = ok ? SDL_MapGPUTransferBuffer(ds.device, buffer, false) : nullptr;
    // Called on failure too, with null pixels, so the menu is not left waiting. The last argument
    // says whether the bytes are in BGRA order.
    game_menu().shot_from_pixels(pixels, (int)w, (int)h, ds.swapchain_format == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM);
    if (pixels) SDL_UnmapGPUTransferBuffer(ds.device, buffer);
    SDL_ReleaseGPUTransferBuffer(ds.device, buffer);
    SDL_ReleaseGPUTexture(ds.device, shot);
    return ok;
}

// SDL 3.2 has no device properties, but its Vulkan driver names the physical device it picked
// in an information line of the GPU log category while the device is created. The line is
// caught there; every other line goes on to the log's own output as its priority allows.
constexpr char vulkan_device_line[] = "Vulkan Device: ";

// What the log callback needs during device creation: the output to forward to, the GPU category's
// own priority, and the buffer for the name.
struct device_name_catch {
    SDL_LogOutputFunction output;
    void* output_data;
    SDL_LogPriority gpu_priority;
    char* name;
    size_t name_size;
};

void SDLCALL catch_device_name(void* data, int category, SDL_LogPriority priority, const char* message) {
    auto* c = (device_name_catch*)data;
    if (category != SDL_LOG_CATEGORY_GPU) {
        c->output(c->output_data, category, priority, message);
        return;
    }
    // sizeof counts the terminating zero, so 1 is subtracted: 15 characters are compared, and the
    // name starts right after them.
    if (strncmp(message, vulkan_device_line, sizeof vulkan_device_line - 1) == 0)
        snprintf(c->name, c->name_size, "%s", message + sizeof vulkan_device_line - 1);
    // The category's priority is lowered during creation, so lines that the original setting would
    // have hidden are held back here.
    if (priority >= c->gpu_priority) c->output(c->output_data, category, priority, message);
}

// The device, and in name the physical device's name when the driver gives it (else name
// keeps its text).
SDL_GPUDevice* create_device_named(char* name, size_t name_size) {
    device_name_catch c = {nullptr, nullptr, SDL_GetLogPriority(SDL_LOG_CATEGORY_GPU), name, name_size};
    // The old output must be saved before it is replaced, because the callback forwards to it.
    SDL_GetLogOutputFunction(&c.output, &c.output_data);
    SDL_SetLogOutputFunction(catch_device_name, &c);
    // Lower values let more through: a setting of warn drops to info so that the name line
    // arrives, while debug stays as it is.
    SDL_SetLogPriority(SDL_LOG_CATEGORY_GPU, std::min(c.gpu_priority, SDL_LOG_PRIORITY_INFO));
    SDL_GPUDevice* device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
    SDL_SetLogPriority(SDL_LOG_CATEGORY_GPU, c.gpu_priority);
    // c lives on this stack frame, so the callback must be removed before returning, whether or
    // not a device was made.
    SDL_SetLogOutputFunction(c.output, c.output_data);
    return device;
}

} // namespace

int gpu_device_open(SDL_Window* window, char* err, size_t err_size) {
    // A second call keeps the open device and ignores the window it is given.
    if (ds.device) return 1;
    // This text stays when no name line is caught.
    char device_name[sizeof ds.text] = "unnamed device";
    ds.device = create_device_named(device_name, sizeof device_name);
    if (!ds.device) {
        fail(err, err_size, "SDL_CreateGPUDevice");
        release_all();
        return 0;
    }
    if (!(SDL_GetGPUShaderFormats(ds.device) & SDL_GPU_SHADERFORMAT_SPIRV)) {
        SDL_SetError("the device takes neither SPIR-V nor DXIL");
        fail(err, err_size, "SDL_GetGPUShaderFormats");
        release_all();
        return 0;
    }
    const char* driver = SDL_GetGPUDeviceDriver(ds.device);
    snprintf(ds.text, sizeof ds.text, "%s, %s", driver ? driver : "unknown", device_name);
    if (window) {
        if (!SDL_ClaimWindowForGPUDevice(ds.device, window)) {
            fail(err, err_size, "SDL_ClaimWindowForGPUDevice");
            release_all();
            return 0;
        }
        // Set only after the claim has succeeded, so release_all does not give back a window the
        // device never held.
        ds.window = window;
        const char* mode = choose_present_mode();
        // Asked after the swapchain parameters are set, since the composition decides the format,
        // and before open_present_objects, which builds pipelines for it.
        ds.swapchain_format = SDL_GetGPUSwapchainTextureFormat(ds.device, window);
        const size_t used = strlen(ds.text);
        // Appended to the driver and device names, giving a text such as "vulkan, <name>,
        // mailbox", cut at the buffer's end.
        snprintf(ds.text + used, sizeof ds.text - used, ", %s", mode);
    }
    if (const char* step = open_present_objects()) {
        fail(err, err_size, step);
        release_all();
        return 0;
    }
    return 1;
}

int gpu_targets_create(int scale, char* err, size_t err_size) {
    if (!ds.device) {
        snprintf(err, err_size, "no device");
        return 0;
    }
    // Targets that already exist are kept, even when another scale is asked for.
    if (ds.active) return 1;
    if (!create_rasteriser(err, err_size)) {
        release_rasteriser();
        return 0;
    }
    const int requested = scale;
    int k = std::clamp(scale, 1, (int)GPU_MAX_SCALE);
    // Must be set before create_targets, which sizes both textures from it.
    ds.width = gpu_widescreen_enabled() ? 1536 : 1024;
    // Steps down until a size fits: with a side limit of 4096 and width 1024, scale 5 asks for
    // 5120 and fails, while 4 gives 4096 x 2048.
    for (; k >= 1; k--)
        if (create_targets(k)) break;
    if (k < 1) {
        snprintf(err, err_size, "the rasteriser's target: %s", SDL_GetError());
        release_rasteriser();
        return 0;
    }
    if (k != requested) port_log("renderer: gpu: internal scale %d instead of %d", k, requested);
    ds.scale = k;
    gpu_units_begin(k, ds.width);
    ds.active = 1;
    // Installed only after the units have begun and active is set, so the first primitive finds
    // everything ready.
    gpu_set_prim_hook(gpu_on_prim);
    gpu_subpixel_log(k);
    return 1;
}

void gpu_submit() {
    if (!ds.active || gpu_unit_count() == 0) return;
    // A ring of three: submissions 0, 1 and 2 fill the slots, and submission 3 returns to slot 0
    // and first waits for submission 0. This bounds how far the CPU runs ahead of the GPU.
    SDL_GPUFence*& slot = ds.fences[ds.submissions++ % FENCE_SLOTS];
    if (slot) {
        SDL_WaitForGPUFences(ds.device, true, &slot, 1);
        SDL_ReleaseGPUFence(ds.device, slot);
        slot = nullptr;
    }
    SDL_GPUCommandBuffer* commands = acquire_commands();
    flush_units(commands);
    slot = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    if (!slot) port_fatal("renderer: gpu: SDL_SubmitGPUCommandBufferAndAcquireFence: %s", SDL_GetError());
    // Reached only after a real submission; calls with no pending units return at the top.
    if (texture_packs_count() > 0) texture_packs_frame(ds.device);
}

int gpu_present(const uint32_t* picture, int width, int height, const uint64_t* origin, gpu_viewport_fn viewport) {
    if (!ds.device || !ds.window) return 0;
    const bool target = use_target(origin, width, height);
    SDL_GPUCommandBuffer* commands = acquire_commands();
    // On failure the command buffer is already cancelled, so it must not be touched again here.
    if (!prepare_source(commands, target, picture, width, height)) {
        not_presented();
        return 0;
    }
    SDL_GPUTexture* swapchain = nullptr;
    Uint32 sw = 0, sh = 0;
    if (!SDL_WaitAndAcquireGPUSwapchainTexture(commands, ds.window, &swapchain, &sw, &sh)) {
        // The submission below may replace SDL's error text, so the acquire's own message is kept
        // and put back for the log.
        const char* error = SDL_GetError();
        char kept[256];
        snprintf(kept, sizeof kept, "%s", error);
        // Submitted rather than cancelled: flush_units may have emptied the queue into it, and
        // cancelling would lose that drawing from the target.
        SDL_SubmitGPUCommandBuffer(commands);
        SDL_SetError("%s", kept);
        not_presented();
        return 0;
    }
    // The commands are still submitted, so drawing already taken from the queue reaches the target
    // while the window shows nothing.
    if (!swapchain) return SDL_SubmitGPUCommandBuffer(commands) ? 1 : 0; // minimised
    const bool swap_variant = ds.swapchain_format != SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
    SDL_GPUGraphicsPipeline* pipeline = target ? (swap_variant ? ds.target_swapchain : ds.target_pipeline)
                                               : (swap_variant ? ds.image_swapchain : ds.image_pipeline);
    const uint64_t* source_origin = target ? origin : nullptr;
    const gpu_rect rect = viewport_rect(viewport, (int)sw, (int)sh);
    if (game_menu().shot_due()) {
        SDL_GPUTexture* shot =
            create_texture(ds.swapchain_format, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                           (int)sw, (int)sh);
        if (!shot) {
            port_log("renderer: gpu: no %ux%u target for the menu's picture: %s", sw, sh, SDL_GetError());
            // Null pixels report that there is no picture; the frame then goes on to the window in
            // the plain way.
            game_menu().shot_from_pixels(nullptr, (int)sw, (int)sh, 0);
        } else {
            const int done =
                present_with_menu_shot(commands, swapchain, sw, sh, shot, pipeline, width, height, source_origin, rect);
            // Either result means the commands were submitted, so drawing on with them would be an
            // error; only -1 falls through.
            if (done >= 0) {
                if (!done) not_presented();
                return done;
            }
            game_menu().shot_from_pixels(nullptr, (int)sw, (int)sh, 0);
        }
    }
    gpu_draw_picture(commands, swapchain, pipeline, width, height, source_origin, rect, 1);
    game_menu().render_gpu(commands, swapchain);
    if (SDL_SubmitGPUCommandBuffer(commands)) return 1;
    not_presented();
    return 0;
}

int gpu_readback(const uint32_t* picture, int width, int height, const uint64_t* origin, int out_width,
                 int out_height, gpu_viewport_fn viewport, uint32_t* out) {
    if (!ds.device || out_width <= 0 || out_height <= 0) return 0;
    // The texture and buffer are kept between calls and rebuilt only when the output size changes.
    if (!ds.readback_texture || ds.readback_width != out_width || ds.readback_height != out_height) {
        release(ds.readback_texture, SDL_ReleaseGPUTexture);
        release(ds.readback_buffer, SDL_ReleaseGPUTransferBuffer);
        ds.readback_texture =
            create_texture(SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM,
                           SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, out_width, out_height);
        if (ds.readback_texture)
            ds.readback_buffer =
                create_transfer(SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, (uint32_t)out_width * (uint32_t)out_height * 4);
        if (!ds.readback_texture || !ds.readback_buffer) {
            port_log("renderer: gpu: no %dx%d readback target: %s", out_width, out_height, SDL_GetError());
            // Dropping both leaves a null texture, which makes the next call try again even at the
            // same size.
            release(ds.readback_texture, SDL_ReleaseGPUTexture);
            release(ds.readback_buffer, SDL_ReleaseGPUTransferBuffer);
            return 0;
        }
        ds.readback_width = out_width;
        ds.readback_height = out_height;
    }
    const bool target = use_target(origin, width, height);
    SDL_GPUCommandBuffer* commands = acquire_commands();
    if (!prepare_source(commands, target, picture, width, height)) return 0;
    const gpu_rect rect = viewport_rect(viewport, out_width, out_height);
    // The texture is BGRA, so this uses the BGRA pipelines whatever format the window has.
    gpu_draw_picture(commands, ds.readback_texture, target ? ds.target_pipeline : ds.image_pipeline, width, height,
                     target ? origin : nullptr, rect, viewport != nullptr);
    download_texture(commands, ds.readback_texture, (Uint32)out_width, (Uint32)out_height, ds.readback_buffer);
    if (!submit_and_wait(commands)) return 0;
    const void* pixels = SDL_MapGPUTransferBuffer(ds.device, ds.readback_buffer, false);
    if (!pixels) return 0;
    // out must have room for out_width * out_height pixels of 4 bytes.
    memcpy(out, pixels, (size_t)out_width * (size_t)out_height * 4);
    SDL_UnmapGPUTransferBuffer(ds.device, ds.readback_buffer);
    return 1;
}

int gpu_vram_readback(uint16_t* out) {
    // Only at scale 1 does one target pixel stand for exactly one pixel of video memory.
    if (!ds.active || ds.scale != 1) return 0;
    SDL_GPUCommandBuffer* commands = acquire_commands();
    flush_units(commands);
    // Takes the left 1024 columns, even when the target is 1536 wide.
    download_texture(commands, ds.target, 1024, 512, ds.download);
    if (!submit_and_wait(commands)) return 0;
    const uint8_t* rgba = (const uint8_t*)SDL_MapGPUTransferBuffer(ds.device, ds.download, false);
    if (!rgba) return 0;
    // Each channel returns to its top 5 bits and alpha of 128 or more becomes bit 15: (255, 0, 0,
    // 255) gives 0x801F.
    for (int i = 0; i < 1024 * 512; i++, rgba += 4)
        out[i] = (uint16_t)((rgba[0] >> 3) | (rgba[1] >> 3) << 5 | (rgba[2] >> 3) << 10 | (rgba[3] >= 128 ? 0x8000 : 0));
    SDL_UnmapGPUTransferBuffer(ds.device, ds.download);
    return 1;
}

void gpu_shutdown() {
    if (!ds.device) return;
    // Waits for all submitted work, so nothing released below is still in use.
    SDL_WaitForGPUIdle(ds.device);
    if (ds.active) {
        // Replaces the renderer's hook before its units end, leaving texture dumping as the
        // receiver when tracking is on.
        gpu_set_prim_hook(texture_tracking_on() ? texture_dump_note : nullptr);
        gpu_subpixel_stats();
    }
    release_all();
}

int gpu_has_device() {
    return ds.device != nullptr;
}

SDL_GPUDevice* gpu_device() {
    return ds.device;
}

const char* gpu_renderer_text() {
    // Empty before the device opens and after shutdown; the pointer refers to ds, so its text
    // changes with it.
    return ds.text;
}

int gpu_scale() {
    // Without a rasteriser the answer is 1, so callers can multiply by it unconditionally.
    return ds.active ? ds.scale : 1;
}

int gpu_active() {
    return ds.active;
}

void gpu_limit_target_side(int max_side) {
    // Affects targets created from now on, not existing ones; 0 or less removes the limit.
    target_side_limit = max_side;
}

SDL_GPUShader* gpu_present_vertex_shader() {
    return ds.present_vertex;
}

SDL_GPUTextureFormat gpu_swapchain_format() {
    // Without a claimed window there is no swapchain, and the zeroed field is not passed off as a
    // format.
    return ds.window ? ds.swapchain_format : SDL_GPU_TEXTUREFORMAT_INVALID;
}

SDL_GPUTexture* gpu_target_texture() {
    // Null while no targets exist; ds keeps ownership, so the caller must not release it.
    return ds.target;
}

SDL_GPUTexture* gpu_present_texture() {
    return ds.present_texture;
}

SDL_GPUTexture* gpu_readback_texture() {
    return ds.readback_texture;
}

SDL_GPUSampler* gpu_nearest_sampler() {
    return ds.nearest;
}

int gpu_target_width() {
    return ds.active ? ds.width : 1024;
}
