// The self-test's "lookup" group: the choice of the settings directory on scratch folders that
// stand in for the launcher's folder, the current folder and the per-user folder, so the
// outcome depends neither on the machine nor on the process's environment.
#include <cstdint>
#include <string>

#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/paths.h"
#include "settings/settings_dir.h"

namespace kestrune {

// Climbs the settings directory's precedence from the bottom: each step adds the next higher
// source to the same lookup and folders and leaves the lower ones in place, so a result naming the
// new source proves that it wins over them. The steps therefore cannot be reordered, and folder
// must start without a settings.json or portable.txt from an earlier run.
void test_lookup(const std::string& folder) {
    const std::string exe = path_join(folder, "exe");
    const std::string cwd = path_join(folder, "cwd");
    const std::string user = path_join(folder, "user");
    for (const std::string& dir : {exe, cwd}) {
        std::string error;
        const bool made = create_directories(dir, &error);
        selftest_check(made, error);
    }

    int32_t asks = 0;
    DirLookup lookup;
    lookup.program_dir = exe;
    lookup.current_dir = cwd;
    // Counts its calls, so the last check can tell whether a later lookup asked for this folder
    // without choosing it.
    lookup.per_user = [&asks, &user] {
        asks++;
        create_directories(user, nullptr);
        return user;
    };

    SettingsDir result = settings_dir_resolve(lookup);
    selftest_check(result.source == SETTINGS_DIR_PER_USER && result.dir == user && asks == 1,
                   "lookup: the per-user directory last");

    selftest_write_text(path_join(cwd, "settings.json"), "{}");
    result = settings_dir_resolve(lookup);
    selftest_check(result.source == SETTINGS_DIR_CURRENT && result.dir == cwd,
                   "lookup: a settings.json in the current directory");

    selftest_write_text(path_join(exe, "portable.txt"), "");
    result = settings_dir_resolve(lookup);
    selftest_check(result.source == SETTINGS_DIR_PORTABLE && result.dir == exe,
                   "lookup: portable.txt beside the executable");

    // A relative value is resolved against current_dir, so the expected folder is cwd/from-env.
    lookup.env_value = "from-env";
    result = settings_dir_resolve(lookup);
    selftest_check(result.source == SETTINGS_DIR_ENVIRONMENT && result.dir == path_join(cwd, "from-env"),
                   "lookup: the environment");

    // The added slash checks that the result comes back without it.
    lookup.config_dir = path_join(folder, "arg") + "/";
    result = settings_dir_resolve(lookup);
    selftest_check(result.source == SETTINGS_DIR_CONFIG_DIR && result.dir == path_join(folder, "arg"),
                   "lookup: --config-dir first");

    // Five lookups have run by now, and only the first had no higher source.
    selftest_check(asks == 1, "lookup: the per-user directory is only made when it is chosen");
}

}  // namespace kestrune
