// The stand-in game: a small deterministic game that exercises the runtime the way the
// translated game will (video mode, vsync callback, frame loop, overlays, data files), driven
// by a command word that tests write into one of its readable data symbols.
#pragma once
#include <cstdint>

enum : uint32_t {
    STANDIN_FILE_FIELDSTG = 358,
    STANDIN_FILE_FIGHTSTG = 359,
    STANDIN_FILE_WSTAG200 = 466,
    STANDIN_FILE_DATA = 700, // any file id that is not an overlay
};

// The command word lives in records_field_menu_choice: [0] the command, [1] its argument.
enum standin_command : int32_t {
    STANDIN_NONE,
    STANDIN_LOAD_OVERLAY,   // argument: disc file id; then calls the overlay's entry
    STANDIN_LOAD_DATA,      // argument: size in bytes, into the tier-1 slot
    STANDIN_HALT,
    STANDIN_UNIMPLEMENTED,
    STANDIN_SPIN,           // loops without a PLATFORM_WAIT hook
    STANDIN_RESOLVE_MISS,   // argument: PS1 address resolved in tier 1
    STANDIN_RETURN,         // game_main returns
    STANDIN_SET_STAGE,
    STANDIN_SET_FILE,
    STANDIN_SET_MAP,
    STANDIN_FIBERS,         // argument: fibers to create; each takes a turn every frame
    STANDIN_SOUND,          // the sound set-up, a bank and one looping effect; later: standin_sound_step
    STANDIN_PICTURE,        // shows a 320 x 240 display and draws a picture into it every frame
    STANDIN_TEXTURE,        // uploads a 4-bit texture and draws it as a sprite every frame
    STANDIN_CARD,           // a one-block file made on slot 1's card: a save's first change, held a while
    STANDIN_NO_FOLDER_FLUSH, // from now a file replaced whole finds that its folder cannot be flushed
};

void game_main();
void gfx_vsync_callback();
// What a later sound command does.
enum standin_sound_step : int32_t { STANDIN_SOUND_REVERB_NOTE = 1, STANDIN_SOUND_KEY_OFF = 2 };
// The first call sets the sound up and keys the looping effect on; later ones take a step.
void standin_sound(int32_t step);
void standin_sound_tick(); // the sound library's tick, once the sound is started
uint16_t filetable_sectors_of(int32_t file_id);
void gamestate_set_pending_map(int32_t map_id, int32_t parameter);
int32_t gamestate_party_member(int32_t slot);
// The creature index of each party slot (-1 for none); tests set it.
extern int32_t standin_party[3];

// What the recording functions saw, for tests.
struct standin_calls {
    uint32_t sectors_of_file;    // last file id asked of filetable_sectors_of
    int32_t pending_map;         // last gamestate_set_pending_map request
    int32_t pending_parameter;
    int64_t vsync_callbacks;     // gfx_vsync_callback calls
};
extern standin_calls standin_seen;

// FIELDSTG's variables at PS1 0x80099D80 to 0x80099DEF that the game view can read.
struct fieldstg_vars_record {
    int32_t v80, v88, v8c, v98, v9c;
    int32_t vac[2];
    int32_t vb4, vb8, vbc, vc0, vc4, vc8;
    int32_t vd0, vd4, field_busy, vdc, ve0;
    int32_t ve4[2];
    int32_t vec;
};
extern fieldstg_vars_record fieldstg_vars;
