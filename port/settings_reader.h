// The game program's reader of settings.json: one plain record that seeds every option,
// strict at start-up, protected when the in-game menu re-reads it. Not the launcher's
// settings model, which owns the file's format as a whole.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/core/json.h"
#include "runtime/video/video_options.h"

// Texts are owned (malloc'd); the section nodes point into the owned tree.
struct port_settings {
    char* path;      // absolute
    char* directory; // the path up to its last "/" (the root keeps "/")
    char* disc_path; // nullptr: none
    char* disc_sha1;
    int32_t window;
    int32_t scale;
    int32_t fullscreen;
    int32_t scaling;  // 0 fit, 1 integer, 2 stretch
    int32_t refresh;  // 50 or 60
    int32_t renderer; // 0 software, 1 gpu
    int32_t internal_scale;
    int32_t subpixel; // 0 off, 1 on, 2 perspective
    filter_params filter_3d;
    filter_params filter_2d;
    int32_t mute;
    int32_t watchdog;
    char* memcard_path[2]; // nullptr: no card
    json_node* tree;
    const json_node* menu_size; // video.menu_size as the file has it, for the menu and printing
    const json_node* input;
    const json_node* mods;
    const json_node* mod_order;
    const json_node* launcher;
};

// Reads the file strictly (any problem: a line on stderr and exit 64), keeps it as the
// loaded settings and logs "settings: PATH".
void port_settings_load(const char* path);
// The loaded settings, or nullptr before port_settings_load.
const port_settings* port_settings_get();
// Fills a cleared record from the file. Problems go to port_settings_error.
void port_settings_read(port_settings* s, const char* path);
// Frees what a record owns and clears it.
void port_settings_free(port_settings* s);
// Reads the loaded file again; on success the new record replaces the old (1), on any
// problem one log line and the old record stays (0). 0 when nothing was loaded.
int port_settings_reread();
// After the menu saved the file: the re-read, then the video, audio, bindings and mods
// values applied to the running game. 1 when applied.
int port_settings_apply_live();

// A settings problem under a key path (or none). At start-up: stderr and exit 64; during
// a re-read: a log line and back to the re-read, which fails.
[[noreturn]] void port_settings_error(const char* key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "prefix.key", or key alone when prefix is nullptr or "".
void port_settings_key(char* out, size_t size, const char* prefix, const char* key);
// The member of the expected kind; nullptr when absent; another kind is a settings error.
const json_node* port_settings_get_typed(const json_node* node, const char* prefix, const char* key, uint32_t kind);
// An integer member within [min, max] into *out; absent leaves *out.
void port_settings_get_int(const json_node* node, const char* prefix, const char* key, int32_t min, int32_t max,
                           int32_t* out);
// "a number, not a string": what a type error says.
[[noreturn]] void port_settings_type_error(const char* key, uint32_t expected, uint32_t found);

// The 2D set used when no settings file gives one: smooth, 50, 30, 0.
void video_default_filter(const filter_params* set3d, filter_params* set2d);

// Writes the record as a settings file (two-space indentation, a newline at the end).
void port_settings_print(FILE* out, const port_settings* s);

// path made absolute against the current directory (not resolved); false when it does not
// fit (errno ENAMETOOLONG) or the current directory is unknown (getcwd's errno).
bool port_settings_absolute(const char* path, char* out, size_t size);
