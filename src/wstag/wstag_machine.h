// The machine of map 0x246 (WSTAG545): the one-piece actor of script object 847, the machine of
// object 848 with its three animations, and the five pieces it reveals one at a time.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG545_PIECE1_BYTES = 144,
    WSTAG545_MACHINE_BYTES = 152,
    WSTAG545_MACHINE_PLACES = 5, // one per revealed piece
    WSTAG545_REVEALED_BYTES = 160,
    WSTAG545_PIECE1_CLASS = 847,
    WSTAG545_MACHINE_CLASS = 848,
    WSTAG545_PLAY = 858,   // the one-piece actor plays its animation
    WSTAG545_OPEN = 861,   // the machine's commands
    WSTAG545_CLOSE = 862,
    WSTAG545_RUN = 863,
    WSTAG545_REVEAL_FIRST = 864, // to 868: reveal piece 1 to 5
};
enum : uint32_t {
    WSTAG545_PLAY_SOUND = 0x4C0002,
    WSTAG545_RUN_SOUND = 0x4C0001,
    WSTAG545_COMMAND_SOUND = 0x8004474A,
};

// Where each revealed piece stands, and the piece type it moves there.
extern const wstag_placed_record wstag545_revealed_table[WSTAG545_MACHINE_PLACES];
extern const frame_list_entry wstag545_piece1_list[];
extern const frame_list_entry wstag545_opening_list[];
extern const frame_list_entry wstag545_closing_list[];
extern const frame_list_entry wstag545_running_list[];
extern const frame_list_entry wstag545_revealed_list[];

struct wstag545_piece1 {
    task_object task;
    wstag_channel channel; // the last piece of type 1
};
static_assert(sizeof(wstag545_piece1) <= WSTAG545_PIECE1_BYTES);

struct wstag545_machine {
    task_object task;
    int32_t pending; // the piece to reveal next frame, 1 to 5; 0 none
    wstag_channel channel; // the last piece of type 2
};
static_assert(sizeof(wstag545_machine) <= WSTAG545_MACHINE_BYTES);

struct wstag545_revealed {
    task_object task;
    int32_t x, y, type;
    wstag_channel channel; // the last piece of its type
};
static_assert(sizeof(wstag545_revealed) <= WSTAG545_REVEALED_BYTES);

void wstag545_piece1_actor(task_object* task, void* work);
// The stage task makes it while flag 0x4051 is clear; object 847 has no constructor.
task_object* wstag545_piece1_new();
// Command 858 plays the one-piece animation; other commands and a null task do nothing.
void wstag545_piece1_command(task_object* task, int32_t a, int32_t b);
void wstag545_machine_actor(task_object* task, void* work);
// The constructor of object 848: registered under the id and kept by the stage task, so that
// the machine and its pieces run until the map is left.
task_object* wstag545_spawn_machine(int32_t id);
// Commands 861 to 863 choose the machine's animation and 864 to 868 the piece to reveal; every
// command plays the command sound and restarts the current animation's step.
void wstag545_machine_command(task_object* task, int32_t a, int32_t b);
void wstag545_revealed_piece(task_object* task, void* work);
