// The game program's command line: one table of options drives both the parse and the
// usage text. Option errors are written straight to stderr: no log exists yet.
#include "port/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port/settings_reader.h"
#include "runtime/core/build_info.h"
#include "runtime/core/log.h"
#include "runtime/core/state_file.h"

namespace {

// port_options_apply_rate falls back to this when the refresh is 0 and --fps is missing or 0. An
// --fps of 0 asks for no throttle, so it gives a pace but no usable rate.
constexpr int64_t START_RATE = 50; // port_rate and the pace before any option

enum : int {
    USAGE_FIRST_LINE = 5,  // options on the usage's first line
    // A synopsis that would end beyond this column starts a new line; one that ends exactly on it
    // stays.
    USAGE_WIDTH = 79,
    // The length without the terminator, so the buffers that use it add one byte.
    FILTER_MESSAGE_MAX = 160,
};

// One option. `text` and `flag` name the field that a plain option sets; `apply` does the
// rest and returns PORT_OPTIONS_GO_ON, 0 (done) or 64. A synopsis of "" keeps the row out
// of the usage (it shares the row before); a null help shares the row before's paragraph.
// `group` heads the usage's group of paragraphs that this row begins (port/README.md has the
// same groups).
struct option_row {
    const char* name;
    const char* group = nullptr;
    // This also steers the parse: a row with an arg takes the next word of argv as its value and
    // is an error when there is none, while a row without one hands nullptr to apply.
    const char* arg = nullptr; // the argument's form, or nullptr for none
    const char* synopsis = nullptr;
    const char* help = nullptr;
    // The parse stores the argv pointer itself, not a copy, so argv must outlive the options. When
    // the option is repeated, the last value stays.
    const char* port_options::*text = nullptr;
    // The parse can only set this field to 1. An option that clears a field or sets several needs
    // an apply function, as --no-disc-check does.
    int32_t port_options::*flag = nullptr;
    // Any status other than PORT_OPTIONS_GO_ON ends the parse at once, and the words after it are
    // not looked at.
    int (*apply)(port_options* o, const char* arg, const char* argv0) = nullptr;
};

// Lets an apply function report and give up in one return statement. The text goes out as it is,
// so the message must bring its own "port: " and newline.
int fail(const char* message) {
    fputs(message, stderr);
    return PORT_EXIT_USAGE;
}

// The ranges as the messages name them: the whole of an i32 option's and of an i64 option's,
// and the two refresh rates.
const char I32_RANGE[] = "0 to 2147483647";
// option_number prints this text but does not build it from its bounds, so a change to the limits
// of --max-frames or --fps must be made here too.
const char I64_RANGE[] = "0 to 9223372036854775807";
const char REFRESH_RANGE[] = "50 (PAL) or 60";

int apply_refresh(port_options* o, const char* arg, const char*) {
    int64_t hz;
    // The bounds alone would let 51 to 59 through: 55 passes here and is refused by the exact test
    // below, with the same range text.
    if (!option_number(arg, "--refresh", 50, 60, REFRESH_RANGE, &hz))
        return PORT_EXIT_USAGE;
    if (hz != 50 && hz != 60) {
        port_log("--refresh: %s", REFRESH_RANGE);
        return PORT_EXIT_USAGE;
    }
    o->refresh = (int32_t)hz;
    return PORT_OPTIONS_GO_ON;
}

int apply_no_disc_check(port_options* o, const char*, const char*) {
    o->disc_check = 0;
    return PORT_OPTIONS_GO_ON;
}

// slot counts from 0, so --memcard1 fills index 0. Mode 0, a new card in memory, cannot be chosen
// here: it remains only when neither the command line nor the settings file has set the slot.
void set_memcard(port_options* o, int slot, const char* arg) {
    // The word is compared exactly, so a card file that is itself called none has to be given as
    // ./none.
    int none = strcmp(arg, "none") == 0;
    o->memcard_mode[slot] = none ? -1 : 1;
    o->memcard_path[slot] = none ? nullptr : arg;
}

int apply_memcard1(port_options* o, const char* arg, const char*) {
    set_memcard(o, 0, arg);
    return PORT_OPTIONS_GO_ON;
}

int apply_memcard2(port_options* o, const char* arg, const char*) {
    set_memcard(o, 1, arg);
    return PORT_OPTIONS_GO_ON;
}

int apply_max_frames(port_options* o, const char* arg, const char*) {
    // The field is 64 bits wide and option_number writes it only on success, so no local copy is
    // needed and a refused value leaves the default in place.
    if (!option_number(arg, "--max-frames", 0, INT64_MAX, I64_RANGE, &o->max_frames))
        return PORT_EXIT_USAGE;
    // Tells a cap that was asked for from the 600 of port_options_defaults, even when both are the
    // same number.
    o->max_frames_given = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_watchdog(port_options* o, const char* arg, const char*) {
    int64_t seconds;
    // The upper bound is INT32_MAX, so the cast below cannot lose bits.
    if (!option_number(arg, "--watchdog", 0, INT32_MAX, I32_RANGE, &seconds))
        return PORT_EXIT_USAGE;
    o->watchdog = (int32_t)seconds;
    o->watchdog_given = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_scale(port_options* o, const char* arg, const char*) {
    int64_t scale;
    if (!option_number(arg, "--scale", 1, 16, "1 to 16", &scale))
        return PORT_EXIT_USAGE;
    o->scale = (int32_t)scale;
    // A size factor needs a window, so this has the effect of --window as well. No option sets the
    // field back to 0, so the order of the words does not matter.
    o->window = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_fullscreen(port_options* o, const char*, const char*) {
    o->fullscreen = 1;
    o->window = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_scaling(port_options* o, const char* arg, const char*) {
    // A negative result means an unknown word; the others are stored as they are, in the numbering
    // given at the field.
    int scaling = scaling_option(arg);
    if (scaling < 0)
        return fail("port: --scaling: fit, integer or stretch\n");
    o->scaling = scaling;
    return PORT_OPTIONS_GO_ON;
}

int apply_fps(port_options* o, const char* arg, const char*) {
    // With a low bound of 0, the user cannot enter the -1 that marks --fps as not given, while 0
    // stays a valid value, meaning no throttle.
    if (!option_number(arg, "--fps", 0, INT64_MAX, I64_RANGE, &o->fps)) return PORT_EXIT_USAGE;
    return PORT_OPTIONS_GO_ON;
}

int apply_input_test(port_options* o, const char*, const char*) {
    o->input_test = 1;
    o->window = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_screenshot(port_options* o, const char* arg, const char*) {
    // The request does not go into the options record: run_paths_apart later reads it back through
    // screenshot_count and screenshot_at. Only the fact that one was given is noted here.
    if (!screenshot_option(arg)) {
        port_log("--screenshot: FRAME:PATH (FRAME >= 1; at most 64): %s", arg);
        return PORT_EXIT_USAGE;
    }
    o->screenshot_given = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_renderer(port_options* o, const char* arg, const char*) {
    // The renderer word is matched whole and in lower case. A repeated option simply overwrites
    // the choice, so the last one counts.
    if (strcmp(arg, "software") == 0)
        o->renderer_gpu = 0;
    else if (strcmp(arg, "gpu") == 0)
        o->renderer_gpu = 1;
    else
        return fail("port: --renderer: software or gpu\n");
    return PORT_OPTIONS_GO_ON;
}

int apply_internal_scale(port_options* o, const char* arg, const char*) {
    int64_t scale;
    if (!option_number(arg, "--internal-scale", 1, 8, "1 to 8", &scale))
        return PORT_EXIT_USAGE;
    o->internal_scale = (int32_t)scale;
    return PORT_OPTIONS_GO_ON;
}

int apply_gpu_screenshot(port_options* o, const char* arg, const char*) {
    if (!gpu_screenshot_option(arg)) {
        port_log("--gpu-screenshot: FRAME[@WxH]:PATH (FRAME >= 1; at most 64): %s", arg);
        return PORT_EXIT_USAGE;
    }
    o->gpu_screenshot_given = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_subpixel(port_options* o, const char* arg, const char*) {
    // The position in this list is the value stored, so the order must stay that of the field:
    // "perspective" is found at index 2 and stores 2.
    static const char* const modes[] = {"off", "on", "perspective"};
    for (int32_t i = 0; i < 3; i++) {
        if (strcmp(arg, modes[i]) == 0) {
            o->subpixel = i;
            return PORT_OPTIONS_GO_ON;
        }
    }
    return fail("port: --subpixel: off, on or perspective\n");
}

int apply_filter(port_options* o, const char* arg, const char*) {
    char err[FILTER_MESSAGE_MAX + 1];
    // Only the 3D set is parsed here. port_options_finish_filters copies it into the 2D set after
    // the whole command line has been read, which is what filter_given asks for.
    if (!filter_option(arg, &o->filter_3d, err, sizeof err)) {
        port_log("--filter: %s", err);
        return PORT_EXIT_USAGE;
    }
    o->filter_given = 1;
    return PORT_OPTIONS_GO_ON;
}

int apply_texture_pack(port_options* o, const char* arg, const char*) {
    // Checked before the store, as the array has exactly this many places: the 32nd pack goes to
    // index 31, and a 33rd is refused. The packs keep the order of the command line, which decides
    // which one wins an overlap.
    if (o->texture_pack_count == PORT_TEXTURE_PACKS_MAX) {
        port_log("--texture-pack: at most %d", (int)PORT_TEXTURE_PACKS_MAX);
        return PORT_EXIT_USAGE;
    }
    o->texture_packs[o->texture_pack_count++] = arg;
    return PORT_OPTIONS_GO_ON;
}

int apply_save_state(port_options*, const char* arg, const char*) {
    // The options record is not touched: the request is kept by the state code, where
    // run_paths_apart lists it through state_save_count and state_save_at.
    if (!state_parse_save_option(arg)) {
        port_log("--save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): %s", arg);
        return PORT_EXIT_USAGE;
    }
    return PORT_OPTIONS_GO_ON;
}

int apply_version(port_options*, const char*, const char*) {
    // The version goes to stdout, where a script can capture it, while the help and the errors go
    // to stderr.
    printf("quilmo %s (%s)\n", port_version, port_commit);
    return 0;
}

int apply_help(port_options*, const char*, const char* argv0) {
    // Returning 0 afterwards ends the parse, so a wrong word after --help is not reported, while
    // one before it is.
    port_usage(stderr, argv0);
    return 0;
}

using po = port_options;

// In the order of the usage text.
const option_row option_rows[] = {
    {.name = "--config", .group = "Settings and mods", .arg = "JSON", .help = "The settings file; its values become the defaults of every option."},
    {.name = "--print-settings",
     .help = "Print the effective settings as a settings file and exit (needs --config).",
     .flag = &po::print_settings},
    {.name = "--print-mods",
     .help = "Print the built-in mods' registry and exit; wins over --print-settings.",
     .flag = &po::print_mods},
    {.name = "--script-mods", .help = "Keep the settings' mods on under a script.", .flag = &po::script_mods},
    {.name = "--refresh", .group = "The console: rate, disc, drive and cards", .arg = "50|60",
     .help = "The console refresh in Hz: 50 (PAL) or 60 (default the settings' value,\n"
             "else 50).",
     .apply = apply_refresh},
    {.name = "--disc", .arg = "PATH", .help = "The disc image.", .text = &po::disc_path},
    {.name = "--no-disc-check", .help = "Open the disc without checking its digest.", .apply = apply_no_disc_check},
    {.name = "--print-game-data",
     .help = "Print what the import found on the disc and the disc's digest as JSON (no\n"
             "game bytes) and exit: 0 when every required item was found, else 1.",
     .flag = &po::print_game_data},
    {.name = "--game-data-manifest", .arg = "FILE",
     .help = "Take the items it names (a report of --print-game-data serves) from where it\n"
             "pins them, each checked by its SHA-256 (default the build's manifest, if any).",
     .text = &po::game_data_manifest},
    {.name = "--cd-speed", .arg = "realistic|instant",
     .help = "The CD drive's timing: realistic, the console drive's (default), or instant:\n"
             "data reads start at once and take 75 sectors a vsync.",
     .text = &po::cd_speed},
    {.name = "--memcard1", .arg = "MCD", .synopsis = "--memcard1|2 MCD|none",
     .help = "The card image of slot 1 or 2; \"none\" leaves the slot empty.\n"
             "Default: a new card in memory, or the settings' card.",
     .apply = apply_memcard1},
    {.name = "--memcard2", .arg = "MCD", .synopsis = "", .apply = apply_memcard2},
    {.name = "--script", .group = "Running, scripts and logs", .arg = "JSON",
     .help = "An input script that plays the game (its format: port/README.md); the\n"
             "default frame cap and the mods are off under it.",
     .text = &po::script},
    {.name = "--log", .arg = "FILE", .help = "Write the per-frame log.", .text = &po::log},
    {.name = "--record", .arg = "FILE", .help = "Write the run record at exit.", .text = &po::record},
    {.name = "--max-frames", .arg = "N",
     .help = "End the run after N vsyncs; 0 means no cap (default 600, but none in a\n"
             "window, under --script or with --debug).",
     .apply = apply_max_frames},
    {.name = "--watchdog", .arg = "SEC",
     .help = "End a run that stops reaching vsync for SEC seconds; 0 means none\n"
             "(default 10; with --config the settings' value, 0 when it has none).",
     .apply = apply_watchdog},
    {.name = "--trace", .help = "Trace the port's tick and the system library on stderr.", .flag = &po::trace},
    {.name = "--window", .group = "The window and the picture", .help = "Show the display in a window; no default frame cap.",
     .flag = &po::window},
    {.name = "--scale", .arg = "N", .help = "The window's size factor, 1 to 16 (default 2); implies --window.",
     .apply = apply_scale},
    {.name = "--fullscreen", .help = "A fullscreen window; implies --window.", .apply = apply_fullscreen},
    {.name = "--scaling", .arg = "fit|integer|stretch", .help = "How the picture fills the window (default fit).",
     .apply = apply_scaling},
    {.name = "--fps", .arg = "N",
     .help = "A window's pace: N vsyncs a second (0: as fast as it goes; default the\n"
             "rate). Without --refresh or --config, N is also the console's rate: the\n"
             "game runs at N Hz (--fps 100: twice as fast). A run without a window is\n"
             "never paced.",
     .apply = apply_fps},
    {.name = "--input-test", .help = "The window's input self-test; implies --window.", .apply = apply_input_test},
    {.name = "--screenshot", .arg = "FRAME:PATH",
     .help = "Write a screenshot at vsync FRAME (at least 1); repeatable, at most 64.",
     .apply = apply_screenshot},
    {.name = "--renderer", .arg = "software|gpu",
     .help = "The renderer (default software). gpu needs a real GPU: on a software\n"
             "Vulkan device (Mesa's lavapipe) the game runs below full speed. The log\n"
             "names the device it got; without a device the software renderer draws.",
     .apply = apply_renderer},
    {.name = "--internal-scale", .arg = "N", .help = "The hardware renderer's internal scale, 1 to 8 (default 1).",
     .apply = apply_internal_scale},
    {.name = "--gpu-screenshot", .arg = "FRAME[@WxH]:PATH",
     .help = "Write a hardware renderer screenshot at vsync FRAME, at W x H when given;\n"
             "repeatable, at most 64.",
     .apply = apply_gpu_screenshot},
    {.name = "--subpixel", .arg = "off|on|perspective", .help = "Sub-pixel vertex precision (default on).",
     .apply = apply_subpixel},
    {.name = "--filter", .arg = "NAME[:KEY=V,...]",
     .help = "The picture filter of 3D scenes (and of 2D scenes unless --filter-2d):\n"
             "none, sharp, scanlines, crt or smooth; the keys (0 to 100) are scanlines\n"
             "for scanlines, and scanlines, mask and curvature for crt.",
     .apply = apply_filter},
    {.name = "--filter-2d", .arg = "NAME[:KEY=V,...]", .help = "The picture filter of 2D scenes.",
     .text = &po::filter_2d_text},
    {.name = "--dump-textures", .group = "Textures and data mods", .arg = "DIR", .help = "Dump the textures the game uploads into DIR.",
     .text = &po::dump_textures},
    {.name = "--texture-pack", .arg = "DIR",
     .help = "Replace textures from a texture pack; repeatable, at most 32; where packs\n"
             "overlap, the first given wins.",
     .apply = apply_texture_pack},
    {.name = "--mods-dir", .arg = "DIR", .help = "The data mods' directory.", .text = &po::mods_dir},
    {.name = "--spu-trace", .group = "Sound", .arg = "FILE", .help = "Write the SPU trace.", .text = &po::spu_trace},
    {.name = "--wav", .arg = "FILE", .help = "Write the audio output as a WAV file.", .text = &po::wav},
    {.name = "--mute", .help = "No audio device in window mode.", .flag = &po::mute},
    {.name = "--debug", .group = "Debugging, save states and crashes", .arg = "SOCKET",
     .help = "Serve the debug channel on SOCKET; turns the watchdog and the default\n"
             "frame cap off.",
     .text = &po::debug_socket},
    {.name = "--debug-hold", .help = "With --debug: hold the game paused at its first vsync.",
     .flag = &po::debug_hold},
    {.name = "--save-state", .arg = "WHEN:FILE",
     .help = "Save a state at vsync WHEN or at the script's checkpoint WHEN; repeatable,\n"
             "at most 16.",
     .apply = apply_save_state},
    {.name = "--save-state-exit", .help = "Exit once every scheduled save is written.", .flag = &po::save_state_exit},
    {.name = "--load-state", .arg = "FILE", .help = "Start from a saved state.", .text = &po::load_state},
    {.name = "--quick-state", .arg = "FILE",
     .help = "The quick slot of the save and load hotkeys (default quick.state beside\n"
             "the settings file, or in the current directory).",
     .text = &po::quick_state},
    {.name = "--crash-dir", .arg = "DIR", .help = "Where crash reports go (default the current directory).",
     .text = &po::crash_dir},
    {.name = "--version", .group = "Information", .help = "Print the version and exit.", .apply = apply_version},
    {.name = "--help", .synopsis = "--help|-h", .help = "Print this text and exit.", .apply = apply_help},
    {.name = "-h", .synopsis = "", .apply = apply_help},
};

// A linear search for the exact word: abbreviations and the form --log=FILE are not found. The
// result points into the static table and stays valid.
const option_row* find_option(const char* name) {
    for (const option_row& row : option_rows)
        if (strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// "[--name ARG]" or the row's own synopsis, bracketed.
void format_synopsis(const option_row& row, char* out, size_t size) {
    // An empty synopsis would come out as "[]"; port_usage skips those rows before it calls this.
    if (row.synopsis)
        snprintf(out, size, "[%s]", row.synopsis);
    else if (row.arg)
        snprintf(out, size, "[%s %s]", row.name, row.arg);
    else
        snprintf(out, size, "[%s]", row.name);
}

} // namespace

// Clears the whole record first, so a field not named below starts as 0 or nullptr: no refresh, no
// packs, and memory card mode 0 in both slots.
void port_options_defaults(port_options* o) {
    *o = port_options{};
    o->scale = 2;
    o->internal_scale = 1;
    o->subpixel = 1;
    o->filter_3d = filter_params{0, 50, 30, 0};
    video_default_filter(&o->filter_3d, &o->filter_2d);
    o->disc_check = 1;
    // Zero cannot stand for "not given", because --fps 0 is a real request;
    // port_options_apply_rate tests for fps >= 0.
    o->fps = -1;
    o->max_frames = 600;
}

// Fields not assigned here keep what they held, among them fps, max_frames and config_path, so
// port_options_defaults has to run first. The parse must come after this, or the settings would
// overwrite the command line.
void port_options_from_settings(port_options* o, const port_settings* s) {
    o->disc_path = s->disc_path;
    o->window = s->window;
    o->scale = s->scale;
    o->fullscreen = s->fullscreen;
    o->scaling = s->scaling;
    o->refresh = s->refresh;
    o->renderer_gpu = s->renderer;
    o->internal_scale = s->internal_scale;
    o->subpixel = s->subpixel;
    o->filter_3d = s->filter_3d;
    o->filter_2d = s->filter_2d;
    o->mute = s->mute;
    for (int slot = 0; slot < 2; slot++) {
        // A slot without a path in the settings becomes an empty slot (-1), not the new card in
        // memory that a run without settings gets.
        o->memcard_mode[slot] = s->memcard_path[slot] ? 1 : -1;
        o->memcard_path[slot] = s->memcard_path[slot];
    }
    o->disc_check = 1;
}

const char* port_options_prescan_config(int argc, char** argv) {
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        // Runs ahead of the real parse because the settings it leads to supply the defaults which
        // that parse then writes over.
        if (strcmp(argv[i], "--config") != 0)
            continue;
        if (i + 1 == argc)
            break;
        // Steps over the value too, so a value is not taken for another option. Of --config a
        // --config b, the result is b.
        path = argv[++i];
    }
    return path;
}

// Words are applied from left to right as they are read. After an error the record keeps what the
// earlier words set, so the caller should stop instead of using it.
int port_options_parse(int argc, char** argv, port_options* o) {
    const char* argv0 = argc > 0 ? argv[0] : "quilmo";
    for (int i = 1; i < argc; i++) {
        const option_row* row = find_option(argv[i]);
        // The word not understood is named before the usage and again after it: the usage is
        // longer than a terminal, which shows only its end.
        if (!row || (row->arg && i + 1 == argc)) {
            char line[512];
            if (!row)
                snprintf(line, sizeof line, "port: %s: unknown option\n", argv[i]);
            else
                snprintf(line, sizeof line, "port: %s: the value %s is missing\n", argv[i], row->arg);
            fputs(line, stderr);
            port_usage(stderr, argv0);
            fputs(line, stderr);
            return PORT_EXIT_USAGE;
        }
        // The next word is taken whatever it looks like: --log --mute writes the log to a file
        // called --mute. The --config row has no text, flag or apply, so its value is only stepped
        // over here.
        const char* arg = row->arg ? argv[++i] : nullptr;
        if (row->text)
            o->*row->text = arg;
        if (row->flag)
            o->*row->flag = 1;
        if (row->apply) {
            int status = row->apply(o, arg, argv0);
            if (status != PORT_OPTIONS_GO_ON)
                return status;
        }
    }
    // --print-mods wins, and then --print-settings is never acted on.
    if (o->print_settings && !o->print_mods && !o->config_path)
        return fail("port: --print-settings: needs --config FILE\n");
    // Reached only when every word was understood. The filters are not final yet:
    // port_options_finish_filters still has to combine --filter with --filter-2d.
    return PORT_OPTIONS_GO_ON;
}

int port_options_finish_filters(port_options* o) {
    // The copy must come before the 2D text is parsed, or it would overwrite it. Doing both after
    // the parse makes --filter-2d sharp --filter crt mean the same as the reverse order.
    if (o->filter_given)
        o->filter_2d = o->filter_3d;
    if (!o->filter_2d_text)
        return 0;
    char err[FILTER_MESSAGE_MAX + 1];
    // Parsed straight into the 2D set, which at this point holds the defaults, the settings'
    // filter or the copy of --filter.
    if (!filter_option(o->filter_2d_text, &o->filter_2d, err, sizeof err)) {
        port_log("--filter-2d: %s", err);
        return PORT_EXIT_USAGE;
    }
    return 0;
}

bool option_number(const char* text, const char* name, int64_t low, int64_t high, const char* range, int64_t* out) {
    // An empty value is a mistake, not 0: an unset shell variable would turn the frame cap off.
    if (*text == '\0') {
        port_log("%s: the value is empty (a number is expected)", name);
        return false;
    }
    char* end;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number look out of range.
    errno = 0;
    // With base 0 the prefix picks the base: "0x10" is 16 and "010" is 8.
    long long value = strtoll(text, &end, 0);
    // end == text means no digits at all. Otherwise end must have reached the terminator: "16k"
    // stops at the k, and "08" stops at the 8, which is no octal digit, so both are refused.
    if (end == text || *end != '\0') {
        port_log("%s: not a number: %s", name, text);
        return false;
    }
    // Beyond 64 bits (ERANGE) lies outside every range too.
    if (errno != 0 || value < low || value > high) {
        port_log("%s: %s", name, range);
        return false;
    }
    *out = value;
    return true;
}

// The settings and --refresh write the same field, the option later, so reading it is enough to
// give the option precedence.
int32_t port_options_refresh(const port_options* o) {
    return o->refresh;
}

void port_options_apply_rate(const port_options* o, int64_t* rate, int64_t* pace) {
    int32_t refresh = port_options_refresh(o);
    // A set refresh fixes the rate, and --fps then changes only the pace: refresh 50 with --fps
    // 100 gives rate 50 and pace 100. Without a refresh, --fps 100 gives 100 for both, and --fps 0
    // gives rate 50 and pace 0.
    if (refresh != 0) {
        *rate = refresh;
        *pace = o->fps >= 0 ? o->fps : refresh;
    } else if (o->fps >= 0) {
        *rate = o->fps != 0 ? o->fps : START_RATE;
        *pace = o->fps; // 0: unthrottled
    } else {
        *rate = START_RATE;
        *pace = START_RATE;
    }
}

// Walks the table twice: first for the bracketed synopses, then for the help paragraphs. A new row
// in option_rows therefore shows up in both without a change here.
void port_usage(FILE* out, const char* argv0) {
    // fprintf returns the number of characters written, which is the column where the first
    // synopsis begins.
    int column = fprintf(out, "usage: %s", argv0);
    int index = 0;
    for (const option_row& row : option_rows) {
        if (row.synopsis && !*row.synopsis)
            continue;
        char synopsis[64];
        format_synopsis(row, synopsis, sizeof synopsis);
        // The added 1 is the space printed before each synopsis.
        int width = 1 + (int)strlen(synopsis);
        // The first five synopses stay on the usage line however long argv0 is, and the sixth
        // always starts a new one. From there the width decides: after the break, "[--disc PATH]"
        // with its space takes the column from 6 to 20.
        if (index == USAGE_FIRST_LINE || (index > USAGE_FIRST_LINE && column + width > USAGE_WIDTH)) {
            fputs("\n      ", out); // the synopses line up under the program's path
            column = 6;
        }
        column += fprintf(out, " %s", synopsis);
        // Counts only the synopses printed, so hidden rows such as -h do not use up a place on the
        // first line.
        index++;
    }
    fputs("\n", out);
    // Each paragraph begins with a newline, which leaves a blank line above it. After a group's
    // heading, printed without a newline at its end, the same newline only ends the heading, so
    // the first option stands directly below it.
    for (const option_row& row : option_rows) {
        if (row.group)
            fprintf(out, "\n%s:", row.group);
        if (!row.help)
            continue;
        const char* shown = row.synopsis ? row.synopsis : row.name;
        // A row's own synopsis already contains the argument, as in "--memcard1|2 MCD|none", so
        // arg is added only to a plain name.
        if (row.arg && !row.synopsis)
            fprintf(out, "\n  %s %s\n", shown, row.arg);
        else
            fprintf(out, "\n  %s\n", shown);
        // Prints the help line by line to indent each one. The step passes over the newline if
        // there was one; the last line has none, so the step lands on the terminator and ends the
        // loop.
        for (const char* line = row.help; *line;) {
            const char* end = strchr(line, '\n');
            int length = end ? (int)(end - line) : (int)strlen(line);
            fprintf(out, "      %.*s\n", length, line);
            line += length + (end ? 1 : 0);
        }
    }
}
