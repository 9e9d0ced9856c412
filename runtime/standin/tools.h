// Stand-in for the input scripts and the debug channel.
#pragma once

void script_load(const char* path);
void script_tick();
int script_running();
void debug_listen(const char* socket_path);
int debug_open();
void debug_poll();
void debug_serve();
void debug_take_jumps();
void debug_close();
