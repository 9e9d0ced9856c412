// The frame log ("--log": one line per vsync and per event) and the run record ("--record":
// a JSON summary at exit), with the stage, map and pad sequences they come from and the
// game-state digests of checkpoints. Not the game view they read (runtime/core/game_view.h).
#pragma once
#include <cstdint>

struct state_stream;

// Either path may be nullptr. Checked with the options, before the disc is read, changing
// nothing at either path: false when a path cannot be written, after the option error's line on
// stderr ("port: --log PATH: its folder does not exist").
bool framelog_check(const char* log_path, const char* record_path);
// Right before the first frame: the log is opened at its path and held against the files the
// run reads or keeps (output_file.h), not emptied yet. False after the line on stderr when it
// cannot be opened now, or names such a file.
bool framelog_hold();
// Once every output is held, when nothing can refuse the start any more: the log (held first
// when it is not yet) is emptied and written line by line as the run goes, so that what was
// written stays at any end of the run; the record is written whole at the orderly exit. False
// after the line on stderr when the log cannot be opened or emptied now. Before it, an exit
// writes neither file.
bool framelog_open();
void framelog_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void framelog_frame();
// name is nullptr for a data file.
void framelog_load(uint32_t tier, uint32_t file_id, const char* name, uint32_t word0, uint32_t size);
void framelog_note_input(int port, int connected, uint16_t buttons);
uint16_t framelog_last_buttons(int port);
void framelog_checkpoint(const char* name, int image);
void framelog_reset();
// The game-state image of this moment (10,076 bytes), valid until the next call.
const uint8_t* framelog_gamestate_copy();
// Plain and stable digests of the game-state image, 40 hex digits and a zero each.
void framelog_gamestate_sha1(char sha1[41], char stable_sha1[41]);
// The state of the console library's random generator; nothing in the game program asks for it.
uint32_t framelog_random_index();
// The X line, then the record; failures of either are logged, not fatal. Nothing before
// framelog_open.
void framelog_write_record(int status, const char* reason);
void framelog_state(state_stream* s);

// Records of the sequences (also their layout in the state file).
struct framelog_stage_entry {
    int64_t frame;
    int32_t stage;
    int32_t file;
};

struct framelog_map_entry {
    int64_t frame;
    int32_t map;
    int32_t zero;
};

struct framelog_input {
    int64_t frame;
    uint16_t buttons;
    uint8_t port;      // 0 or 1
    uint8_t connected; // 0 or 1
    int32_t zero;
};

struct framelog_checkpoint_entry {
    char* name; // owned; its text travels in the "checkpoint_name" blocks
    int64_t frame;
    int32_t stage;
    int32_t map;
    int32_t random_index;
    int32_t image; // 1 when the digests were taken
    char sha1[41];
    char stable_sha1[41];
    uint8_t zero[6];
};
static_assert(sizeof(framelog_checkpoint_entry) == 120);
