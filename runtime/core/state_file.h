// Save states: the state file (header, the fixed block order), saving and loading it, the
// scheduled saves and the quick slot, the game stack and the runner that starts or resumes
// the game. Not the block writer itself (state_stream.h) nor the fibers (fibers.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream;

enum : uint32_t {
    STATE_FORMAT = 1,
    STATE_HEADER_SIZE = 144,
    STATE_SAVES_MAX = 16,
    GAME_STACK_SIZE = 8388608,
    GAME_STACK_TOP_GAP = 64, // the game starts this far below the stack's top
};

// The payload of the first block, "header".
struct state_header {
    char magic[8];          // "PSXSTATE"
    uint32_t format;        // STATE_FORMAT
    uint32_t pointer_size;  // 8
    char sha1[41];          // the program file's SHA-1, lower-case hex
    uint8_t zero[7];
    char program[32];       // "quilmo", zero-padded
    uint64_t runner;        // native address of port_run
    uint64_t arena;
    uint64_t game_stack;
    int64_t rate;           // port_rate
    int64_t frames;         // port_frames
    uint64_t guard;         // the thread's stack-protector guard
};
static_assert(sizeof(state_header) == STATE_HEADER_SIZE);

// A "--save-state" entry: at a frame, or (frame 0) when the input script reaches the named
// checkpoint. The path points into the option's text, which lives for the whole run.
struct state_save_request {
    int64_t frame;
    char* checkpoint; // owned; nullptr for a frame entry
    const char* path;
    int32_t done; // its frame or checkpoint came and the save was taken (a failed one is fatal)
};

void state_header_fill(state_header* out);
// The program file's SHA-1 (40 hex digits and a zero), computed once per run.
void state_binary_sha1(char out[41]);
// Every block in the file's fixed order, both ways; the header block goes through header.
void state_blocks(state_stream* s, state_header* header);
// Builds the state from this vsync's stack copy and writes it as an output (output_file.h):
// through a temporary file, held right before its rename against the files the run reads or
// keeps, which it replaces none of but the state loaded.
int state_save(const char* path, char* error, uint32_t error_size);
// Checks a path that a state will be saved to, with the other outputs before the disc is read
// (output_file_check): 1, or 0 with the reason in why. A temporary file that a save killed
// before its rename left there is removed.
int state_path_check(const char* path, char* why, size_t size);
// Reads a file into the loading stream and checks its header against this run's.
int state_read_file(const char* path, char* error, uint32_t error_size);

// Reads and checks the "--load-state" file's header now, for state_load_pending; fatal when it
// cannot be loaded ("state: PATH: saved by another binary ...").
void state_read_load_file();
// Loads a state read and checked whole now, every block in place and its resume point checked,
// for port_run to resume: at the start before the run's outputs are opened (after port_start,
// whose check of the game's data at startup it would upset). Fatal at the first thing of it that
// does not fit this build ("state PATH: ends inside block port_savestate_ctx (truncated)").
void state_load_pending();
// Resumes the state loaded whole, or loads and resumes one asked for during the run, or starts
// the game.
void port_run();
[[noreturn]] void port_call_game_main();
[[noreturn]] void port_run_on_game_stack();

// "WHEN:FILE"; 1 when added, 0 when refused (the caller prints the usage line).
int state_parse_save_option(const char* text);
int state_save_count();
const state_save_request* state_save_at(int i);
// Drops every scheduled save.
void state_saves_reset();
// At exit: one log line for each scheduled save whose frame or checkpoint never came.
void state_report_unsaved();
void state_set_exit_after_saves(int on);
void state_set_load_path(const char* path);
void state_set_quick_path(const char* path);
const char* state_quick_path();
// The input script's checkpoint of this vsync (nullptr for none); cleared by the state step.
void state_set_checkpoint(const char* name);

int state_wanted();
// States on: the main fiber runs on the game stack from now.
void state_enable();
int state_enabled();
// The state step at the end of every tick (stack copy, due saves, the quick save).
void state_vsync();
void state_log_resumed();
int state_save_now(const char* path, char* error, uint32_t error_size);
// Reads and checks a file for a later load; 1 with the state's frame.
int state_request_load(const char* path, int64_t* frame, char* error, uint32_t error_size);
[[noreturn]] void state_load_jump();
void port_reset_leave_fiber();
void state_quick_save(int from_pause);
int state_quick_load();

// The tick's resume context: frame pointer, resume address, shadow-stack pointer, stack
// pointer, zero (stack_resume.S fills it).
extern "C" uint64_t port_savestate_ctx[5];
// Runs work (state_vsync) behind the resume point: 0, or 1 when a loaded state resumes here.
extern "C" int port_savestate_point(void (*work)());
