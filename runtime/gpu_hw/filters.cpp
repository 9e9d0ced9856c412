// The picture filters and the presentation pass of the hardware renderer: shader and
// pipeline creation, the filter objects per kind, the scene's choice and the pass itself.
#include "runtime/gpu_hw/filters.h"

#include <cstdio>
#include <cstring>

#include "gpu_shaders.h"
#include "runtime/core/log.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/widescreen.h"
#include "runtime/video/video_options.h"

namespace {

// Builds the shaders and pipelines of the chosen picture filters and draws a frame through one of
// them into a colour texture. gpu_filter_select has gpu_filter_pipelines drop the old objects and
// build those of both sets, which leaves one record per scene type in the shared state.
// gpu_filter_scene decides which record counts, and gpu_present_pass reads it when it draws. The
// smooth filter adds an earlier pass that writes edge codes into a texture the final pass samples.
// gpu_filters_release has to run while the device still exists, as the release calls take it.
struct filter_objects {
    SDL_GPUShader* shader;
    SDL_GPUGraphicsPipeline* pipeline;           // B8G8R8A8_UNORM
    SDL_GPUGraphicsPipeline* swapchain_pipeline; // null unless the swapchain differs
};

// All zero at start, which is a valid state: no device, and kind 0 in both records.
// kinds[GPU_FILTER_NONE] stays empty, since building and releasing both begin at kind 1.
struct filter_state {
    SDL_GPUDevice* device;
    filter_objects kinds[GPU_FILTER_KINDS];
    SDL_GPUTexture* edges; // R16_UINT edge codes of the smooth filter
    SDL_GPUShader* edges_shader;
    SDL_GPUGraphicsPipeline* edges_pipeline;
    gpu_filter_record records[2]; // 3D scenes, 2D scenes
    // Index into records, so it must stay 0 or 1.
    int scene_2d;
};

filter_state filters;

const char* const filter_names[GPU_FILTER_KINDS] = {"none", "sharp", "scanlines", "crt", "smooth"};

struct filter_shader {
    const uint8_t* blob;
    size_t size;
};

// Kind 4 takes the default, as would a kind out of range; gpu_filter_pipelines turns those away
// before create_kind gets here.
filter_shader output_shader(int kind) {
    switch (kind) {
    case GPU_FILTER_SHARP: return {shader_filter_sharp_frag, shader_filter_sharp_frag_size};
    case GPU_FILTER_SCANLINES: return {shader_filter_scanlines_frag, shader_filter_scanlines_frag_size};
    case GPU_FILTER_CRT: return {shader_filter_crt_frag, shader_filter_crt_frag_size};
    default: return {shader_filter_smooth_frag, shader_filter_smooth_frag_size};
    }
}

// SDL frees a released pipeline only once no submitted frame holds it any more.
void release_pipeline(SDL_GPUGraphicsPipeline** pipeline) {
    // Null is skipped and the pointer is cleared afterwards, so a half-built kind or a repeated
    // release frees nothing twice.
    if (*pipeline) SDL_ReleaseGPUGraphicsPipeline(filters.device, *pipeline);
    *pipeline = nullptr;
}

void release_shader(SDL_GPUShader** shader) {
    if (*shader) SDL_ReleaseGPUShader(filters.device, *shader);
    *shader = nullptr;
}

// Copes with a partly built kind, as create_kind calls it after a failure at any step. The edges
// objects belong to the smooth kind alone and go with it.
void release_kind(int kind) {
    filter_objects* f = &filters.kinds[kind];
    release_pipeline(&f->pipeline);
    release_pipeline(&f->swapchain_pipeline);
    release_shader(&f->shader);
    if (kind != GPU_FILTER_SMOOTH) return;
    release_pipeline(&filters.edges_pipeline);
    release_shader(&filters.edges_shader);
    if (filters.edges) SDL_ReleaseGPUTexture(filters.device, filters.edges);
    filters.edges = nullptr;
}

// The records are cleared even without a device, so both scenes show no filter until a build fills
// them again.
void release_all() {
    if (filters.device)
        for (int kind = 1; kind < GPU_FILTER_KINDS; kind++) release_kind(kind);
    memset(filters.records, 0, sizeof filters.records);
}

// Returns 0 at the first object that fails and leaves the earlier ones in filters; create_kind
// then has release_kind free them.
int create_edges(SDL_GPUShader* vertex) {
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R16_UINT;
    // The texture is the colour target of the edges pass and a sampler input of the final pass, so
    // it needs both usages.
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = GPU_EDGES_WIDTH;
    info.height = GPU_EDGES_HEIGHT;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    filters.edges = SDL_CreateGPUTexture(filters.device, &info);
    if (!filters.edges) return 0;
    filters.edges_shader = gpu_shader_create(filters.device, shader_smooth_edges_frag, shader_smooth_edges_frag_size,
                                             SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    if (!filters.edges_shader) return 0;
    filters.edges_pipeline =
        gpu_pipeline_create(filters.device, vertex, filters.edges_shader, SDL_GPU_TEXTUREFORMAT_R16_UINT);
    return filters.edges_pipeline != nullptr;
}

// The objects of one kind; 0 (objects released) on any failure.
int create_kind(int kind, SDL_GPUShader* vertex, SDL_GPUTextureFormat swapchain) {
    // The entry must be empty here, or the pointers stored below would overwrite live objects.
    // gpu_filter_pipelines sees to that with release_all and its test of the pipeline.
    filter_objects* f = &filters.kinds[kind];
    filter_shader blob = output_shader(kind);
    // The smooth output shader samples the picture and the edge codes, the other kinds the picture
    // alone. The count has to match what gpu_present_pass binds.
    int ok = (f->shader = gpu_shader_create(filters.device, blob.blob, blob.size, SDL_GPU_SHADERSTAGE_FRAGMENT,
                                            kind == GPU_FILTER_SMOOTH ? 2 : 1)) != nullptr;
    if (ok && kind == GPU_FILTER_SMOOTH) ok = create_edges(vertex);
    if (ok) ok = (f->pipeline = gpu_pipeline_create(filters.device, vertex, f->shader,
                                                    SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM)) != nullptr;
    // A pipeline is tied to the format of its colour target, so a swapchain with another format
    // needs a second one. When the formats agree the first serves both.
    if (ok && swapchain != SDL_GPU_TEXTUREFORMAT_INVALID && swapchain != SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM)
        ok = (f->swapchain_pipeline = gpu_pipeline_create(filters.device, vertex, f->shader, swapchain)) != nullptr;
    // All or nothing: a pipeline left behind would make the kind count as built, so a failure at
    // the last step takes back the first pipeline too.
    if (!ok) release_kind(kind);
    return ok;
}

// The edges pass of the smooth filter: one code per picture texel into the edges texture.
void draw_edges(SDL_GPUCommandBuffer* commands, const gpu_present_block* block, const gpu_present_source* source) {
    int width = source->width, height = source->height;
    SDL_GPUColorTargetInfo target = {};
    target.texture = filters.edges;
    target.load_op = SDL_GPU_LOADOP_LOAD; // codes outside this picture stay as they were
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    if (!pass) return;
    // A copy, because the caller still needs its dst as the rectangle on screen. Here one output
    // pixel stands for one picture pixel, so dst is the picture's size at 0, 0.
    gpu_present_block edges_block = *block;
    edges_block.dst = {0, 0, width, height};
    SDL_BindGPUGraphicsPipeline(pass, filters.edges_pipeline);
    SDL_Rect scissor = {0, 0, width, height};
    SDL_SetGPUScissor(pass, &scissor);
    SDL_GPUTextureSamplerBinding binding = {source->texture, source->sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    SDL_PushGPUFragmentUniformData(commands, 0, &edges_block, sizeof edges_block);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    SDL_EndGPURenderPass(pass);
}

} // namespace

// A kind out of range gives "none", so settings can be logged unchecked.
const char* gpu_filter_name(int kind) {
    return kind >= 0 && kind < GPU_FILTER_KINDS ? filter_names[kind] : "none";
}

SDL_GPUShader* gpu_shader_create(SDL_GPUDevice* device, const uint8_t* blob, size_t size, SDL_GPUShaderStage stage,
                                 int samplers) {
    SDL_GPUShaderCreateInfo info = {};
    info.code_size = size;
    info.code = blob;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = stage;
    info.num_samplers = (Uint32)samplers;
    // Both passes push their block to fragment slot 0, which is this one buffer.
    info.num_uniform_buffers = 1;
    return SDL_CreateGPUShader(device, &info);
}

SDL_GPUGraphicsPipeline* gpu_pipeline_create(SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUShader* fragment,
                                             SDL_GPUTextureFormat format) {
    // The zeroed blend state leaves blending off: a fragment replaces what the target held.
    SDL_GPUColorTargetDescription target = {};
    target.format = format;
    // No vertex input is described, so the vertex shader has to make its positions without a
    // buffer. The passes accordingly draw three vertices with nothing bound.
    SDL_GPUGraphicsPipelineCreateInfo info = {};
    info.vertex_shader = vertex;
    info.fragment_shader = fragment;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.target_info.color_target_descriptions = &target;
    info.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(device, &info);
}

void gpu_filter_pipelines(SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUTextureFormat swapchain,
                          const filter_params* set3d, const filter_params* set2d, int available[2], char* err,
                          size_t err_size) {
    // Has to come before the new device is stored, as the old objects must be released on the
    // device that made them.
    release_all();
    filters.device = device;
    const filter_params* sets[2] = {set3d, set2d};
    for (int i = 0; i < 2; i++) {
        const filter_params* set = sets[i];
        int kind = set->filter;
        available[i] = 1;
        // No filter, or a kind out of range, counts as available and leaves the zeroed record;
        // available is 0 only after a failed build.
        if (kind <= GPU_FILTER_NONE || kind >= GPU_FILTER_KINDS) continue;
        // Both sets may name the same filter: the second then finds the pipeline and shares the
        // objects, while its record keeps its own strengths. After a failure the pipeline is null
        // again, so the second set makes its own attempt.
        if (!filters.kinds[kind].pipeline && !create_kind(kind, vertex, swapchain)) {
            snprintf(err, err_size, "%s", SDL_GetError());
            available[i] = 0;
            continue;
        }
        // Percent become fractions, so scanlines 50 is stored as 0.5. The record is written only
        // after a successful build; gpu_filter_pipeline relies on a kind above 0 having its
        // pipeline.
        filters.records[i] = {kind, set->scanlines / 100.0f, set->mask / 100.0f, set->curvature / 100.0f, 0.0f};
    }
}

void gpu_filter_select(const filter_params* set3d, const filter_params* set2d) {
    if (!gpu_has_device()) return;
    int available[2];
    char err[256] = "";
    gpu_filter_pipelines(gpu_device(), gpu_present_vertex_shader(), gpu_swapchain_format(), set3d, set2d, available,
                         err, sizeof err);
    const filter_params* sets[2] = {set3d, set2d};
    const char* scene[2] = {"3d", "2d"};
    for (int i = 0; i < 2; i++)
        if (!available[i])
            port_log("renderer: gpu: filter %s for %s unavailable (%s); none", gpu_filter_name(sets[i]->filter),
                     scene[i], err);
    // Names what is in effect: a set whose filter failed is passed as kind 0 and reads "none".
    if (set3d->filter != GPU_FILTER_NONE || set2d->filter != GPU_FILTER_NONE)
        port_log("renderer: gpu: filter %s (3d), %s (2d)", gpu_filter_name(available[0] ? set3d->filter : 0),
                 gpu_filter_name(available[1] ? set2d->filter : 0));
}

// Any value but 1 selects the 3D set, which keeps the index within records.
void gpu_filter_scene(int is_2d) {
    filters.scene_2d = is_2d == 1;
}

// Points into the shared state: a later gpu_filter_scene does not move the pointer, but
// gpu_filter_pipelines rewrites what it points to.
const gpu_filter_record* gpu_filter_current() {
    return &filters.records[filters.scene_2d];
}

const gpu_filter_record* gpu_filter_record_of(int set) {
    return &filters.records[set == 1];
}

// Testing the output pipeline is enough, since create_kind keeps it only when every step has
// succeeded.
int gpu_filter_kind_built(int kind) {
    return kind > GPU_FILTER_NONE && kind < GPU_FILTER_KINDS && filters.kinds[kind].pipeline != nullptr;
}

int gpu_filter_is_smooth() {
    return gpu_filter_current()->kind == GPU_FILTER_SMOOTH;
}

// The device is forgotten last, so a later build does not release anything on a stale one.
void gpu_filters_release() {
    release_all();
    filters.device = nullptr;
}

SDL_GPUGraphicsPipeline* gpu_filter_pipeline(SDL_GPUTexture* colour) {
    const gpu_filter_record* record = gpu_filter_current();
    if (record->kind == GPU_FILTER_NONE) return nullptr;
    const filter_objects* f = &filters.kinds[record->kind];
    // Everything but the read-back picture has the swapchain's format.
    return f->swapchain_pipeline && colour != gpu_readback_texture() ? f->swapchain_pipeline : f->pipeline;
}

// Fills the uniform block, runs the edges pass if the smooth filter needs it, then clears the
// texture and draws. The edges pass has to end before this one begins, because a command buffer
// can have one pass open at a time and this pass samples its result.
void gpu_present_pass(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour, SDL_GPUGraphicsPipeline* unfiltered,
                      const gpu_present_source* source, gpu_rect rect, int filters_allowed) {
    const gpu_filter_record* record = gpu_filter_current();
    SDL_GPUGraphicsPipeline* filter = filters_allowed ? gpu_filter_pipeline(colour) : nullptr;
    int step = source->step;
    gpu_present_block block = {};
    block.dst = {rect.x, rect.y, rect.w, rect.h};
    block.src = {source->width, source->height, 0, 0};
    if (step > 0) {
        // Sizes are in texels here: a 320 x 240 picture at step 2 gives 640 x 480.
        block.src = {source->width * step, source->height * step, source->wrap_width, source->wrap_height};
        block.disp = {source->origin_x, source->origin_y, step, 0};
    }
    // Each member of the block takes 16 bytes: a CPU picture needs dst and src (32), the target
    // also disp (48). A filter gets the whole block below.
    uint32_t block_size = step > 0 ? 48 : 32;
    // An empty rectangle still clears the texture to black; just the draws are left out.
    int empty = rect.w <= 0 || rect.h <= 0;
    int smooth = filter && record->kind == GPU_FILTER_SMOOTH;
    if (filter) {
        block.param = {record->scanlines, record->mask, record->curvature, 0.0f};
        // Counted in console lines, not multiplied by the step, and set for a CPU picture too.
        block.disp.w = source->height;
        if (smooth && step > 0) {
            // The smooth filter takes the size in console pixels and the step apart from it: 320 x
            // 240 at step 2 becomes src 320, 240 with param.w 2. For a CPU picture param.w stays
            // 0.
            block.src.x = source->width;
            block.src.y = source->height;
            block.param.w = (float)step;
        }
        block_size = sizeof block;
        // Wider or taller pictures keep the edge codes of an earlier one.
        if (smooth && !empty && source->width >= 1 && source->width <= GPU_EDGES_WIDTH && source->height >= 1 &&
            source->height <= GPU_EDGES_HEIGHT)
            draw_edges(commands, &block, source);
    }
    SDL_GPUColorTargetInfo target = {};
    target.texture = colour;
    target.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    if (!pass) return;
    if (!empty) {
        SDL_BindGPUGraphicsPipeline(pass, filter ? filter : unfiltered);
        SDL_Rect scissor = {rect.x, rect.y, rect.w, rect.h};
        SDL_SetGPUScissor(pass, &scissor);
        SDL_GPUTextureSamplerBinding bindings[2] = {{source->texture, source->sampler},
                                                    {filters.edges, source->sampler}};
        // The second binding is used for the smooth filter alone, whose pipeline exists only
        // together with the edges texture.
        SDL_BindGPUFragmentSamplers(pass, 0, bindings, smooth ? 2 : 1);
        SDL_PushGPUFragmentUniformData(commands, 0, &block, block_size);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }
    SDL_EndGPURenderPass(pass);
}

// Describes the source for gpu_present_pass: the CPU picture with step 0, or the target at its
// scale when an origin is given.
void gpu_draw_picture(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour, SDL_GPUGraphicsPipeline* unfiltered,
                      int src_width, int src_height, const uint64_t* origin, gpu_rect rect, int filters_allowed) {
    gpu_present_source source = {};
    source.texture = gpu_present_texture();
    source.sampler = gpu_nearest_sampler();
    source.width = src_width;
    source.height = src_height;
    if (origin) {
        int scale = gpu_scale();
        source.texture = gpu_target_texture();
        source.step = scale;
        source.wrap_width = 1024 * scale;
        source.wrap_height = 512 * scale;
        // The origin packs x in its low half and y from bit 32. The masks wrap both into video
        // memory, so x 1030 becomes 6.
        source.origin_x = (int32_t)(*origin & 1023);
        source.origin_y = (int32_t)((*origin >> 32) & 511);
        uint64_t widened;
        // The widened origin has the same packing but is taken unmasked, as the target may be
        // wider than 1024 pixels; the wrap width grows to match.
        if (gpu_widescreen_origin(*origin, src_width, src_height, &widened)) {
            source.wrap_width = gpu_target_width() * scale;
            source.origin_x = (int32_t)(uint32_t)widened;
            source.origin_y = (int32_t)(widened >> 32);
        }
    }
    gpu_present_pass(commands, colour, unfiltered, &source, rect, filters_allowed);
}
