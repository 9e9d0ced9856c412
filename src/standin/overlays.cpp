// The stand-in's overlays (two of tier 1, one of tier 2) with their variables and functions,
// and the main executable's function table.
#include <cstdio>

#include "port/game_data.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "standin_game.h"

// Gives the runtime three small overlays to load and a main executable whose addresses it can
// resolve. Each overlay has its variables in sections of its own; its descriptor joins the bounds
// of those sections to a table that pairs PS1 addresses with host functions. The entries count and
// log their calls, and the other functions leave a mark in their overlay's variables, so a load, a
// call or a reload shows in the data.
GAME_SECTION_BOUNDS(main);
GAME_SECTION_BOUNDS(fieldstg);
GAME_SECTION_BOUNDS(fightstg);
GAME_SECTION_BOUNDS(wstag200);

// Each overlay counts the calls of its entry: loading it again must start from 0 again.
GAME_DATA(fieldstg) int32_t fieldstg_entry_calls = 0;
GAME_DATA(fieldstg) fieldstg_vars_record fieldstg_vars = {};
GAME_BSS(fieldstg) int32_t fieldstg_steps;
GAME_DATA(fightstg) int32_t fightstg_entry_calls = 0;
GAME_BSS(fightstg) int32_t fightstg_turns;
GAME_DATA(wstag200) int32_t wstag200_entry_calls = 0;
GAME_BSS(wstag200) int32_t wstag200_flags;

void fieldstg_80090000() { port_log("standin: FIELDSTG entry, call %d", ++fieldstg_entry_calls); }
void fieldstg_80090100() { fieldstg_steps++; }
// Sets a fixed value instead of counting, so a second call changes nothing.
void fieldstg_80090200() { fieldstg_vars.field_busy = 1; }
void fightstg_80090000() { port_log("standin: FIGHTSTG entry, call %d", ++fightstg_entry_calls); }
void fightstg_80090180() { fightstg_turns++; }
void wstag200_800A6000() { port_log("standin: WSTAG200 entry, call %d", ++wstag200_entry_calls); }
void wstag200_800A6040() { wstag200_flags |= 1; }

namespace {

// An address does not name a function by itself: 0x80090000 is the entry of both tier-1 overlays,
// so a lookup has to know which one is loaded.
const host_fn fieldstg_functions[] = {
    {0x80090000, fieldstg_80090000}, {0x80090100, fieldstg_80090100}, {0x80090200, fieldstg_80090200}, {0, nullptr}};
const host_fn fightstg_functions[] = {{0x80090000, fightstg_80090000}, {0x80090180, fightstg_80090180}, {0, nullptr}};
const host_fn wstag200_functions[] = {{0x800A6000, wstag200_800A6000}, {0x800A6040, wstag200_800A6040}, {0, nullptr}};

} // namespace

// functions must be the array itself, since sizeof on a pointer would give a wrong count. The
// closing {0, nullptr} row is left out of the count: fieldstg_functions has four rows and counts
// 3.
#define OVERLAY(tier, file, name, lower, functions)                                                       \
    {tier, file, name, functions, sizeof functions / sizeof functions[0] - 1, GAME_DATA_START(lower),          \
     GAME_DATA_END(lower), GAME_BSS_START(lower), GAME_BSS_END(lower)}

overlay_desc game_overlays[] = {
    OVERLAY(1, STANDIN_FILE_FIELDSTG, "FIELDSTG", fieldstg, fieldstg_functions),
    OVERLAY(1, STANDIN_FILE_FIGHTSTG, "FIGHTSTG", fightstg, fightstg_functions),
    OVERLAY(2, STANDIN_FILE_WSTAG200, "WSTAG200", wstag200, wstag200_functions),
};
const uint32_t game_overlay_count = sizeof game_overlays / sizeof game_overlays[0];

const game_exe_sections game_exe = {GAME_DATA_START(main), GAME_DATA_END(main), GAME_BSS_START(main),
                                    GAME_BSS_END(main)};

namespace {

// Functions with parameters or a result are stored under a plain void (*)() type, so a caller has
// to cast the pointer back to the real signature before the call.
const host_fn exe_functions[] = {
    {0x80010000, game_main},
    {0x80011000, gfx_vsync_callback},
    {0x80012000, (void (*)())filetable_sectors_of},
    {0x80013000, (void (*)())gamestate_set_pending_map},
    {0x80013100, (void (*)())gamestate_party_member},
    {0, nullptr},
};

} // namespace

const host_fn* game_exe_functions = exe_functions;
uint32_t game_exe_function_count = sizeof exe_functions / sizeof exe_functions[0] - 1;

// The stand-in takes nothing from the disc.
game_data_catalog game_data_declare() { return {}; }
