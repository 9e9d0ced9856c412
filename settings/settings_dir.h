// Which directory holds settings.json: the facts (command line, environment, program and
// current folders, per-user folder) and the fixed precedence among them. Not the loading.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kestrune {

// The process facts the lookup reads, injectable so a test can stand in for the system.
struct SystemEnv {
    std::function<std::string(const char* name)> getenv;  // "" when unset
    std::function<std::string()> program_dir;             // "" when unknown
    std::function<std::string()> current_dir;             // "" when unknown
};

struct DirLookup {
    std::string config_dir;   // the launcher's --config-dir; "" when not given
    std::string env_value;    // QLM_CONFIG_DIR; "" when unset
    std::string program_dir;  // without trailing separators; "" when unknown
    std::string current_dir;  // without trailing separators; "" when unknown
    std::function<std::string()> per_user;  // asked only when the choice falls to it
};

enum : uint32_t {
    SETTINGS_DIR_CONFIG_DIR = 0,
    SETTINGS_DIR_ENVIRONMENT = 1,
    SETTINGS_DIR_PORTABLE = 2,
    SETTINGS_DIR_CURRENT = 3,
    SETTINGS_DIR_PER_USER = 4,
    SETTINGS_DIR_GAME_CONFIG = 5,  // the in-game menu's directory, from the game's --config
};

// The settings file's name in its directory; the game's --config may name another file.
constexpr const char* SETTINGS_FILE_NAME = "settings.json";

struct SettingsDir {
    std::string dir;  // "" only when no directory could be found
    uint32_t source = SETTINGS_DIR_PER_USER;
    std::string error;
    std::string file = SETTINGS_FILE_NAME;  // the settings file in dir
};

// The running process: environment, /proc/self/exe's folder and the working directory.
SystemEnv system_env();

DirLookup dir_lookup_from_system(const std::string& config_dir, const SystemEnv& env = system_env());
// --config-dir, QLM_CONFIG_DIR, portable.txt beside the program, a settings.json in the
// current directory, the per-user directory; the first that applies.
SettingsDir settings_dir_resolve(const DirLookup& lookup);
const char* settings_dir_source_name(uint32_t source);

}  // namespace kestrune
