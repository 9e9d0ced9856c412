// Drawing and display environments: their default records, the environment packet, and the
// display state the presenter reads. Not ordering tables or images.
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"

disp_env* SetDefDispEnv(disp_env* env, int32_t x, int32_t y, int32_t w, int32_t h);
draw_env* SetDefDrawEnv(draw_env* env, int32_t x, int32_t y, int32_t w, int32_t h);
void SetDrawEnv(draw_env_packet* packet, const draw_env* env);
draw_env* PutDrawEnv(draw_env* env);
disp_env* PutDispEnv(disp_env* env);
void SetDispMask(int32_t mask);

void gpu_get_disp_state(gpu_disp_state* out);
void gpu_get_dispenv(disp_env* out);
uint16_t* gpu_vram_ptr2();
