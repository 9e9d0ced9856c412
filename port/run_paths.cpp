// The start-up's check that the run's outputs land on files of their own, and that the debug
// channel's socket path can be used: one line and the options' status before anything is
// written.
#include "port/run_paths.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/data_mods.h"
#include "port/options.h"
#include "port/settings_reader.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/descriptor_paths.h"
#include "runtime/core/host.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/same_file.h"
#include "runtime/core/state_file.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/video/video_options.h"

namespace {

enum path_use : int {
    READ,       // read, and needed unchanged
    KEPT,       // read and written back: a card
    STATE_READ, // --load-state
    OUTPUT,     // written by the run
    STATE,      // a state written (--save-state, --quick-state), which may be one that is loaded
};

struct named_path {
    std::string option; // a repeated option may name one path twice
    std::string label;  // the option as the line names it: "--screenshot 5:card.mcd"
    std::string path;
    path_use use;
};

bool is_output(path_use use) { return use == OUTPUT || use == STATE; }
bool is_written(path_use use) { return use == KEPT || is_output(use); }
bool is_state(path_use use) { return use == STATE_READ || use == STATE; }

// A terminal, /dev/null: written by many without harm.
bool is_character_device(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// Whether two files the run names may be one: nothing written lands on another file, but a
// state file may be loaded and saved, one option may be given twice with one path, any output
// may go to a terminal, and outputs may share a stream the shell set up (/dev/stderr), each
// written through it line by line as the program's own lines are, whether it is a terminal, a
// pipe or a file.
bool may_share(const named_path& a, const named_path& b) {
    if (!is_written(a.use) && !is_written(b.use)) return true;
    if (is_character_device(a.path.c_str())) return true;
    if (is_output(a.use) && is_output(b.use) && names_inherited_descriptor(a.path.c_str()) &&
        names_inherited_descriptor(b.path.c_str()))
        return true;
    if (is_state(a.use) && is_state(b.use)) return true;
    return a.use == OUTPUT && b.use == OUTPUT && a.option == b.option;
}

struct path_list {
    std::vector<named_path> paths;

    void add(const char* option, const std::string& label, const char* path, path_use use) {
        if (path && *path) paths.push_back({option, label, path, use});
    }
    // "--log PATH"
    void add_option(const char* option, const char* path, path_use use) {
        if (path) add(option, std::string(option) + " " + path, path, use);
    }
    // A path the settings file gave where the command line gave none.
    void add_setting(const char* key, const char* path, path_use use) {
        add(key, std::string(key) + " " + path + " (from the settings)", path, use);
    }
    // A file the run reads that no option names itself: "PATH (ROLE)".
    void add_read(const char* option, const std::string& path, const char* role) {
        add(option, path + " (" + role + ")", path.c_str(), READ);
    }
};

bool from_settings(const char* path, const char* setting) { return path && path == setting; }

void add_disc(path_list& list, const port_options& o, const port_settings* s) {
    if (!o.disc_path) return;
    const bool set = s && from_settings(o.disc_path, s->disc_path);
    if (set)
        list.add_setting("disc", o.disc_path, READ);
    else
        list.add_option("--disc", o.disc_path, READ);
    if (!disc_path_is_cue(o.disc_path)) return;
    struct sheet {
        path_list* list;
        std::string named_by;
    } context = {&list, set ? std::string("disc ") + o.disc_path + " (from the settings)"
                            : std::string("--disc ") + o.disc_path};
    disc_cue_each_file(
        o.disc_path,
        [](const char* track, void* c) {
            sheet* named = (sheet*)c;
            named->list->add("--disc", std::string(track) + " (a track of " + named->named_by + ")", track, READ);
        },
        &context);
}

void add_cards(path_list& list, const port_options& o, const port_settings* s) {
    for (int slot = 0; slot < 2; slot++) {
        if (o.memcard_mode[slot] != 1) continue;
        const char* option = slot == 0 ? "--memcard1" : "--memcard2";
        if (s && from_settings(o.memcard_path[slot], s->memcard_path[slot]))
            list.add_setting(option + 2, o.memcard_path[slot], KEPT);
        else
            list.add_option(option, o.memcard_path[slot], KEPT);
    }
}

void add_screenshots(path_list& list) {
    for (int i = 0; i < screenshot_count(); i++) {
        const screenshot_request* r = screenshot_at(i);
        list.add("--screenshot", "--screenshot " + std::to_string(r->frame) + ":" + r->path, r->path, OUTPUT);
    }
    for (int i = 0; i < gpu_screenshot_count(); i++) {
        const gpu_screenshot_request* r = gpu_screenshot_at(i);
        std::string when = std::to_string(r->frame);
        if (r->width || r->height) when += "@" + std::to_string(r->width) + "x" + std::to_string(r->height);
        list.add("--gpu-screenshot", "--gpu-screenshot " + when + ":" + r->path, r->path, OUTPUT);
    }
}

void add_save_states(path_list& list) {
    for (int i = 0; i < state_save_count(); i++) {
        const state_save_request* r = state_save_at(i);
        const std::string when = r->checkpoint ? std::string(r->checkpoint) : std::to_string(r->frame);
        list.add("--save-state", "--save-state " + when + ":" + r->path, r->path, STATE);
    }
}

// The manifests of the data mods the scan found and of the texture packs named, and the
// program itself: files the run reads, named by no option.
void add_files_read(path_list& list, const port_options& o) {
    char program[4096];
    if (sys_exe_path(program, sizeof program)) list.add_read("", program, KEPT_ROLE_PROGRAM);
    for (int32_t i = 0; i < data_mods_count(); i++)
        list.add_read("--mods-dir", std::string(data_mods_at(i)->directory) + "/mod.json", KEPT_ROLE_DATA_MOD_MANIFEST);
    for (int32_t i = 0; i < o.texture_pack_count; i++)
        list.add_read("--texture-pack", std::string(o.texture_packs[i]) + "/mod.json", KEPT_ROLE_TEXTURE_PACK_MANIFEST);
}

// Every file the run names, those it reads first.
path_list named_paths(const port_options& o) {
    const port_settings* s = port_settings_get();
    path_list list;
    add_files_read(list, o);
    list.add_option("--config", o.config_path, READ);
    add_disc(list, o, s);
    add_cards(list, o, s);
    list.add_option("--script", o.script, READ);
    list.add_option("--game-data-manifest", o.game_data_manifest, READ);
    list.add_option("--load-state", o.load_state, STATE_READ);
    list.add_option("--log", o.log, OUTPUT);
    list.add_option("--record", o.record, OUTPUT);
    list.add_option("--wav", o.wav, OUTPUT);
    list.add_option("--spu-trace", o.spu_trace, OUTPUT);
    add_screenshots(list);
    add_save_states(list);
    list.add_option("--quick-state", o.quick_state, STATE);
    list.add_option("--debug", o.debug_socket, OUTPUT);
    if (o.debug_socket) {
        const std::string lock = std::string(o.debug_socket) + DEBUG_LOCK_SUFFIX;
        list.add("--debug", "--debug " + std::string(o.debug_socket) + " (its lock file " + lock + ")", lock.c_str(),
                 OUTPUT);
    }
    return list;
}

// The kind of a file, as the lines name it.
const char* kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO (a named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

} // namespace

bool run_paths_apart(const port_options& o) {
    const path_list list = named_paths(o);
    const std::vector<named_path>& paths = list.paths;
    // The files the run reads or keeps are kept from here on, the outputs held against them again
    // as they are opened (the program itself, which no owner opens, among them); the lines name
    // them as here.
    for (const named_path& p : paths) {
        if (is_output(p.use)) continue;
        kept_files_add(p.path.c_str(), is_state(p.use) ? KEPT_STATE : KEPT_READ, nullptr);
        kept_files_name(p.path.c_str(), p.label.c_str());
    }
    for (size_t j = 1; j < paths.size(); j++) {
        for (size_t i = 0; i < j; i++) {
            if (may_share(paths[i], paths[j]) || !paths_name_one_file(paths[i].path.c_str(), paths[j].path.c_str()))
                continue;
            // The output first: it is the one to move.
            const bool later_writes = is_output(paths[j].use) && !is_output(paths[i].use);
            const named_path& first = later_writes ? paths[j] : paths[i];
            const named_path& second = later_writes ? paths[i] : paths[j];
            if (is_output(first.use) && !is_output(second.use))
                port_log("%s and %s name one file: give %s another path", first.label.c_str(),
                         second.label.c_str(), first.option.c_str());
            else
                port_log("%s and %s name one file: give each its own path", first.label.c_str(),
                         second.label.c_str());
            return false;
        }
    }
    return true;
}

bool debug_socket_path_usable(const char* path) {
    const size_t longest = sizeof(sockaddr_un{}.sun_path) - 1;
    if (strlen(path) > longest) {
        port_log("--debug %s: a socket's path holds at most %zu bytes, this one %zu", path, longest,
                 strlen(path));
        return false;
    }
    struct stat st;
    const std::string lock = std::string(path) + DEBUG_LOCK_SUFFIX;
    // The game holds its path by an empty file beside the socket, which it removes at its end.
    if (lstat(lock.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0)) {
        port_log("--debug %s: %s, where the game keeps its lock of the path, is %s%s: it is kept; give "
                 "another path",
                 path, lock.c_str(), kind_of(st.st_mode), S_ISREG(st.st_mode) ? " that holds data" : "");
        return false;
    }
    if (lstat(path, &st) == 0) {
        if (S_ISSOCK(st.st_mode)) return true;
        port_log("--debug %s: %s, not a socket: it is kept; give the path for the debug channel's socket",
                 path, kind_of(st.st_mode));
        return false;
    }
    char folder[4096];
    sys_path_folder(path, folder, sizeof folder);
    if (access(folder, W_OK | X_OK) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR)
        port_log("--debug %s: its folder does not exist", path);
    else
        port_log("--debug %s: cannot write in its folder: %s", path, strerror(errno));
    return false;
}

bool crash_dir_usable(const char* dir) {
    struct stat st;
    if (!dir || !*dir || stat(dir, &st) != 0 || S_ISDIR(st.st_mode)) return true;
    port_log("--crash-dir %s: %s, not a folder: give the folder for the crash reports", dir,
             kind_of(st.st_mode));
    return false;
}
