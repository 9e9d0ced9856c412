// The game program's command line: the option record, the settings pre-scan, the parse,
// the usage text and the refresh rate. Not the start-up sequence that uses them (port/main).
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/video/video_options.h"

struct port_settings;

enum : int {
    PORT_TEXTURE_PACKS_MAX = 32,
    PORT_OPTIONS_GO_ON = -1, // port_options_parse: carry on with the start-up
};

// Texts point into argv (or the settings) or are nullptr.
struct port_options {
    const char* config_path;
    const char* disc_path;
    const char* game_data_manifest; // the game data manifest; null: the build's, if any
    int32_t window;
    int32_t scale;
    int32_t fullscreen;
    int32_t scaling;  // 0 fit, 1 integer, 2 stretch
    int32_t refresh;  // 0, 50 or 60
    int32_t renderer_gpu;
    int32_t internal_scale;
    int32_t subpixel; // 0 off, 1 on, 2 perspective
    filter_params filter_3d;
    filter_params filter_2d;
    int32_t mute;
    int32_t memcard_mode[2]; // slots 1 and 2: -1 no card, 0 a new card in memory, 1 the path
    const char* memcard_path[2];
    int32_t disc_check;

    const char* cd_speed;
    const char* script;
    const char* log;
    const char* record;
    const char* spu_trace;
    const char* wav;
    const char* debug_socket;
    const char* crash_dir;
    const char* quick_state;
    const char* mods_dir;
    const char* dump_textures;
    const char* filter_2d_text;

    int64_t fps; // -1: not given
    int32_t max_frames_given;
    int32_t filter_given;
    int32_t gpu_screenshot_given;
    int32_t input_test;
    int32_t debug_hold;
    int32_t script_mods;
    int32_t print_mods;
    int32_t print_settings;
    int32_t print_game_data;

    const char* texture_packs[PORT_TEXTURE_PACKS_MAX];
    int32_t texture_pack_count;

    // Values that main hands to their owners: port_max_frames (when given),
    // port_watchdog_seconds (when given), port_trace, the save states' load path and
    // exit-after-saves flag.
    int64_t max_frames;
    int32_t watchdog_given;
    int32_t watchdog;
    int32_t trace;
    int32_t screenshot_given;
    const char* load_state;
    int32_t save_state_exit;
};

// The values without --config; the filter sets come from video_default_filter.
void port_options_defaults(port_options* o);

// With --config: the settings file's values become the defaults (the settings' path,
// disc, video, mute and cards); texts point into the settings.
void port_options_from_settings(port_options* o, const port_settings* s);

// The last "--config" that has an argument, or nullptr; a "--config" standing last ends
// the scan (the parse then reports it).
const char* port_options_prescan_config(int argc, char** argv);

// Reads argv[1..] over o (defaults, or the settings' values with o->config_path set).
// Returns PORT_OPTIONS_GO_ON, 0 after --help/-h/--version, or 64 after an error, whose
// message is already on stderr. Screenshot and save requests go to their parsers at once.
int port_options_parse(int argc, char** argv, port_options* o);

// Start-up's filter step: a given --filter copies the 3D set into the 2D set, then
// --filter-2d is parsed over the 2D set. 0, or 64 with the message on stderr.
int port_options_finish_filters(port_options* o);

// A numeric option value: base 0 (decimal, 0x hexadecimal, leading-zero octal) with nothing
// after it, from low to high. True with the value in out; false after one line on stderr that
// names the option: the value is empty, not a number, or outside the range, which range says
// in words ("1 to 16").
bool option_number(const char* text, const char* name, int64_t low, int64_t high, const char* range, int64_t* out);

// The refresh R: --refresh, else the settings' video.refresh, else 0.
int32_t port_options_refresh(const port_options* o);
// The nominal rate and the pace that R and --fps give (both 50 when neither is given).
void port_options_apply_rate(const port_options* o, int64_t* rate, int64_t* pace);

void port_usage(FILE* out, const char* argv0);
