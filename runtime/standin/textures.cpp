// Stand-in for the texture dump and packs: nothing is dumped or replaced.
#include "runtime/standin/textures.h"

int texture_dump_start(const char*) { return 1; }
void texture_dump_tick() {}
void texture_dump_finish() {}
int texture_packs_load(const char*) { return 1; }
int texture_packs_count() { return 0; }
