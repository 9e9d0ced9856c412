// Stand-in for the texture dump and packs: nothing is tracked, dumped or replaced.
#include "runtime/standin/textures.h"

int texture_dump_start(const char*) { return 1; }
void texture_dump_tick() {}
void texture_dump_finish() {}
int texture_tracking_on() { return 0; }
void texture_dump_note(const gpu_prim_event*) {}
int texture_packs_load(const char*) { return 1; }
int texture_packs_count() { return 0; }
int texture_packs_decode(SDL_GPUDevice*, const gpu_prim_event*, texture_replacement*) { return 0; }
void texture_packs_frame(SDL_GPUDevice*) {}
void texture_packs_report(SDL_GPUDevice*) {}
