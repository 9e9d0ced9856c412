// Stand-in for the hardware renderer (SDL_GPU): the calls the window, the video options and
// the presenter make of it. No device ever opens, so every run takes the software path.
#pragma once
#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct SDL_GPUDevice;
struct filter_params;

// The picture's destination rectangle in an output of width x height.
using gpu_viewport_fn = void (*)(int width, int height, int* x, int* y, int* w, int* h);

// Device and targets: 1, or 0 with "step: SDL error" in err.
int gpu_device_open(SDL_Window* window, char* err, size_t err_size);
int gpu_targets_create(int scale, char* err, size_t err_size);
void gpu_submit();
// picture: width x height pixels, bytes B, G, R, A (the words 0xAARRGGBB); origin: the
// display origin (x low word, y high word) or null for a CPU picture.
int gpu_present(const uint32_t* picture, int width, int height, const uint64_t* origin,
                gpu_viewport_fn viewport);
int gpu_readback(const uint32_t* picture, int width, int height, const uint64_t* origin, int out_width,
                 int out_height, gpu_viewport_fn viewport, uint32_t* out);
int gpu_vram_readback(uint16_t* out);
void gpu_shutdown();
int gpu_has_device();
SDL_GPUDevice* gpu_device();
const char* gpu_renderer_text();
int gpu_scale();
int gpu_active();

// Filters and sub-pixel drawing.
void gpu_filter_select(const filter_params* set3d, const filter_params* set2d);
void gpu_filter_scene(int is_2d);
void gpu_subpixel_mode(int mode);

// Widescreen.
void gpu_widescreen_enable();
void gpu_widescreen_aspect(int width, int height);
void gpu_widescreen_frame(int on);
int gpu_widescreen_columns();
int gpu_widescreen_width(uint64_t origin, int width, int height);
