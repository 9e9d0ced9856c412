// The hardware renderer's device: opening it (with or without a window), the rasteriser's
// targets, per-vsync submission of the batched units, presenting a frame, reading pictures and
// the target back, and shutdown. Not the units themselves (units.h) or the filters (filters.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct SDL_GPUDevice;

// The picture's destination rectangle in an output of width x height.
using gpu_viewport_fn = void (*)(int width, int height, int* x, int* y, int* w, int* h);

// Device and present objects: 1 (also when a device exists), or 0 with "step: SDL error" in
// err and nothing kept.
int gpu_device_open(SDL_Window* window, char* err, size_t err_size);
// Rasteriser, targets at the greatest scale up to `scale` that the device gives, a repaint from
// video memory and the primitive hook: 1 (also when already active), or 0 with the reason.
int gpu_targets_create(int scale, char* err, size_t err_size);
// Per vsync: records and submits the pending units.
void gpu_submit();
// picture: width x height pixels, bytes B, G, R, A (the words 0xAARRGGBB); origin: the
// display origin (x low word, y high word) or null for a CPU picture.
int gpu_present(const uint32_t* picture, int width, int height, const uint64_t* origin,
                gpu_viewport_fn viewport);
// The frame as gpu_present would draw it, into out_width x out_height pixels (B, G, R, A).
int gpu_readback(const uint32_t* picture, int width, int height, const uint64_t* origin, int out_width,
                 int out_height, gpu_viewport_fn viewport, uint32_t* out);
// At scale 1: the target's 1024 x 512 pixels as 15-bit words (bit 15 the mask).
int gpu_vram_readback(uint16_t* out);
void gpu_shutdown();
int gpu_has_device();
SDL_GPUDevice* gpu_device();
// "DRIVER, DEVICE" (the physical device's name, or "unnamed device" where the driver gives
// none), then ", PRESENT MODE" with a window, cut to 160 characters; empty without a device.
const char* gpu_renderer_text();
int gpu_scale(); // 1 when not active
int gpu_active();

// Targets with a side above max_side pixels are refused as a device at its limit refuses
// them; 0 lifts the limit. For tests of the fall-back to a lower scale.
void gpu_limit_target_side(int max_side);
