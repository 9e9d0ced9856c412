// Stand-in for save states, fibers and the game stack, and the frame log and run record:
// no states, one fiber, no log. port_run starts the game on the ordinary stack.
#pragma once
#include <cstdint>

void port_run();
[[noreturn]] void port_call_game_main();
int state_wanted();
void state_enable();
int state_enabled();
void state_set_quick_path(const char* path);
void state_vsync();
int state_quick_save(int paused);
int state_quick_load();
[[noreturn]] void state_load_jump();
void port_reset_leave_fiber();

void port_fiber_reset();
void port_fiber_run_pending();

void framelog_open(const char* log_path, const char* record_path);
void framelog_frame();
void framelog_load(uint32_t tier, uint32_t file_id, const char* name, uint32_t word0, uint32_t size);
void framelog_reset();
void framelog_write_record(int status, const char* message);

// Notes that the command line asked for a save or a load, which this build cannot do.
void state_request_standin();
