// The settings directory lookup. The per-user folder follows the XDG rule
// ($XDG_DATA_HOME or ~/.local/share, then "quilmo") and is created when it is asked for.
#include "settings/settings_dir.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "settings/paths.h"

namespace kestrune {

namespace {

// An empty result means the link could not be read, and settings_dir_resolve then skips the
// portable.txt test.
std::string process_program_dir() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    return path_dir(std::string(exe, (size_t)n));
}

std::string process_current_dir() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

// Both failures return "" and leave their reason in path_set_last_error, where
// settings_dir_resolve picks it up.
std::string per_user_dir(const std::function<std::string(const char*)>& getenv_fn) {
    std::string base = getenv_fn("XDG_DATA_HOME");
    // An empty XDG_DATA_HOME counts as unset. With HOME=/home/a the folder becomes
    // /home/a/.local/share/quilmo.
    if (base.empty()) {
        std::string home = getenv_fn("HOME");
        if (home.empty()) {
            path_set_last_error("neither XDG_DATA_HOME nor HOME is set");
            return "";
        }
        base = path_join(home, ".local/share");
    }
    std::string dir = path_join(base, "quilmo");
    std::string error;
    if (!create_directories(dir, &error)) {
        path_set_last_error(error);
        return "";
    }
    return path_strip_slash(dir);
}

}  // namespace

SystemEnv system_env() {
    SystemEnv env;
    env.getenv = [](const char* name) {
        const char* value = ::getenv(name);
        // Building a std::string from a null pointer is undefined, so an unset variable becomes ""
        // here.
        return value ? std::string(value) : std::string();
    };
    env.program_dir = process_program_dir;
    env.current_dir = process_current_dir;
    return env;
}

// Each function in env may be empty, and calling an empty std::function throws, hence the tests;
// the matching field then stays empty.
DirLookup dir_lookup_from_system(const std::string& config_dir, const SystemEnv& env) {
    DirLookup lookup;
    lookup.config_dir = config_dir;
    if (env.getenv) lookup.env_value = env.getenv("QLM_CONFIG_DIR");
    if (env.program_dir) lookup.program_dir = path_strip_slash(env.program_dir());
    if (env.current_dir) lookup.current_dir = path_strip_slash(env.current_dir());
    if (env.getenv) {
        // The lambda holds its own copy, because env may be the default argument's temporary,
        // which is gone by the time per_user is called.
        std::function<std::string(const char*)> getenv_fn = env.getenv;
        lookup.per_user = [getenv_fn]() { return per_user_dir(getenv_fn); };
    }
    return lookup;
}

SettingsDir settings_dir_resolve(const DirLookup& lookup) {
    SettingsDir result;
    // An explicit choice ends the search without testing that the directory exists. The option
    // wins when both are given, and a relative value is taken from current_dir.
    if (!lookup.config_dir.empty() || !lookup.env_value.empty()) {
        bool from_option = !lookup.config_dir.empty();
        result.source = from_option ? SETTINGS_DIR_CONFIG_DIR : SETTINGS_DIR_ENVIRONMENT;
        const std::string& value = from_option ? lookup.config_dir : lookup.env_value;
        result.dir = path_strip_slash(path_resolve(lookup.current_dir, value));
        return result;
    }
    if (!lookup.program_dir.empty() && path_is_file(path_join(lookup.program_dir, "portable.txt"))) {
        result.source = SETTINGS_DIR_PORTABLE;
        result.dir = lookup.program_dir;
        return result;
    }
    if (!lookup.current_dir.empty() && path_is_file(path_join(lookup.current_dir, SETTINGS_FILE_NAME))) {
        result.source = SETTINGS_DIR_CURRENT;
        result.dir = lookup.current_dir;
        return result;
    }
    // Set before the checks below, so that a failed lookup also names its source.
    result.source = SETTINGS_DIR_PER_USER;
    if (!lookup.per_user) {
        result.error = "no per-user directory: the system names none";
        return result;
    }
    // This call creates the folder, so it runs only after every other choice has dropped out.
    result.dir = lookup.per_user();
    if (result.dir.empty()) result.error = "no per-user directory: " + path_last_error();
    return result;
}

const char* settings_dir_source_name(uint32_t source) {
    // Indexed by the SETTINGS_DIR_ values, so the order must match the enum: 5 gives "the game's
    // --config", 6 gives "?".
    static const char* const names[] = {
        "--config-dir",
        "QLM_CONFIG_DIR",
        "portable mode (portable.txt beside the launcher)",
        "the current directory (it has a settings.json)",
        "the per-user directory",
        "the game's --config",
    };
    return source < sizeof names / sizeof names[0] ? names[source] : "?";
}

}  // namespace kestrune
