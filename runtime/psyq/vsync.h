// The library side of the vertical blank: VSync and its callback, the video mode, and one
// vsync step that runs the libraries' per-blank work and then the port's tick (post hook).
#pragma once
#include <cstdint>

struct state_stream;

using vsync_handler = void (*)();
using vsync_hook = void (*)();

extern vsync_handler psyq_vsync_handler;
extern int32_t psyq_vsync_count;
extern int32_t psyq_video_mode;

int32_t VSync(int32_t count);
int32_t VSyncCallback(vsync_handler handler);
int32_t ResetCallback();
int32_t SetVideoMode(int32_t mode);

void vsync_tick();
void port_wait();
void vsync_set_pre_hook(vsync_hook hook);
void vsync_set_post_hook(vsync_hook hook);
void vsync_reset();
void vsync_state_register(state_stream* s);
