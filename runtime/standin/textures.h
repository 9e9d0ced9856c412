// Stand-in for the texture dump and texture packs: the calls the presenter, the video options
// and the data mods make of them.
#pragma once

// --dump-textures DIR: 1, or 0 when the directory cannot be made.
int texture_dump_start(const char* dir);
void texture_dump_tick();
void texture_dump_finish();
// One texture pack folder: 1, or 0 when it is not a texture pack.
int texture_packs_load(const char* dir);
int texture_packs_count();
