// The settings directory lookup: facts from a fake environment and the precedence of the
// five sources.
#include "settings/settings_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// An empty file is enough, as the lookup goes by the presence of portable.txt and settings.json.
void touch(const std::string& path) { ASSERT_TRUE(write_file_atomic(path, "", nullptr)) << path; }

SystemEnv fake_env(std::map<std::string, std::string> vars, std::string program_dir, std::string current_dir) {
    SystemEnv env;
    // The lambdas hold copies of the arguments, so the returned environment stays usable after
    // this function ends.
    env.getenv = [vars](const char* name) {
        auto it = vars.find(name);
        // An unset variable reads as an empty string, so the lookup cannot tell it from one set to
        // nothing.
        return it == vars.end() ? std::string() : it->second;
    };
    env.program_dir = [program_dir] { return program_dir; };
    env.current_dir = [current_dir] { return current_dir; };
    return env;
}

// The order is --config-dir, environment, portable mode, current directory, per-user directory.
// Rows set up several sources at once, so the result shows which one wins.
TEST(SettingsDirLookup, Precedence) {
    std::string root = make_scratch_dir();
    std::string program = path_join(root, "program");
    std::string portable_program = path_join(root, "portable");
    std::string cwd = path_join(root, "cwd");
    std::string cwd_with_settings = path_join(root, "cwd_settings");
    std::string per_user = path_join(root, "per_user");
    // per_user is left out of this list: the resolver is expected to hand back the path it gets
    // from the callback.
    for (const std::string& d : {program, portable_program, cwd, cwd_with_settings}) {
        ASSERT_TRUE(create_directories(d, nullptr));
    }
    touch(path_join(portable_program, "portable.txt"));
    touch(path_join(cwd_with_settings, "settings.json"));
    // A portable.txt that is a directory does not make portable mode.
    ASSERT_TRUE(create_directories(path_join(program, "portable.txt"), nullptr));

    struct Case {
        const char* what;
        std::string config_dir;
        std::string env_value;
        std::string program_dir;
        std::string current_dir;
        uint32_t source;
        std::string dir;
        // Whether the per-user callback has to run for this row.
        bool asks_per_user;
    } cases[] = {
        {"relative --config-dir beats the environment", "conf", "/env", program, cwd, SETTINGS_DIR_CONFIG_DIR,
         path_join(cwd, "conf"), false},
        {"absolute --config-dir loses its slash", "/abs/dir/", "", program, cwd, SETTINGS_DIR_CONFIG_DIR, "/abs/dir",
         false},
        {"the environment", "", "/env/", portable_program, cwd_with_settings, SETTINGS_DIR_ENVIRONMENT, "/env", false},
        {"relative environment value", "", "rel", program, cwd, SETTINGS_DIR_ENVIRONMENT, path_join(cwd, "rel"), false},
        {"portable beats the current directory", "", "", portable_program, cwd_with_settings, SETTINGS_DIR_PORTABLE,
         portable_program, false},
        {"portable.txt as a directory does not count", "", "", program, cwd_with_settings, SETTINGS_DIR_CURRENT,
         cwd_with_settings, false},
        {"the current directory", "", "", "", cwd_with_settings, SETTINGS_DIR_CURRENT, cwd_with_settings, false},
        {"the per-user directory", "", "", program, cwd, SETTINGS_DIR_PER_USER, per_user, true},
    };
    // In the first row "conf" is relative and is joined to the current directory, giving cwd/conf,
    // and "/env" is ignored. An absolute value is taken as it is, apart from its trailing slash.
    for (const Case& c : cases) {
        DirLookup lookup;
        lookup.config_dir = c.config_dir;
        lookup.env_value = c.env_value;
        lookup.program_dir = c.program_dir;
        lookup.current_dir = c.current_dir;
        int asked = 0;
        // asked is captured by reference so that the calls can be counted; it outlives the
        // lookup's use within this pass.
        lookup.per_user = [&asked, per_user] {
            asked++;
            return per_user;
        };
        SettingsDir result = settings_dir_resolve(lookup);
        EXPECT_EQ(result.source, c.source) << c.what;
        EXPECT_EQ(result.dir, c.dir) << c.what;
        EXPECT_EQ(result.error, "") << c.what;
        // Asking for the per-user directory can create it on disk, as the next test shows, so it
        // must happen once when it is the last resort and not at all when an earlier source
        // applies.
        EXPECT_EQ(asked, c.asks_per_user ? 1 : 0) << c.what;
    }
}

// Runs the whole path from environment facts through dir_lookup_from_system to the resolved
// directory, with the real per-user callback in place of a counting one.
TEST(SettingsDirLookup, FromAFakeEnvironment) {
    std::string root = make_scratch_dir();
    // Not created here, so its presence after the lookup is the lookup's doing.
    std::string data_home = path_join(root, "data");
    struct Case {
        const char* what;
        std::map<std::string, std::string> vars;
        std::string config_dir;
        uint32_t source;
        std::string dir;
        std::string error;
    } cases[] = {
        {"QLM_CONFIG_DIR", {{"QLM_CONFIG_DIR", "/from/env"}}, "", SETTINGS_DIR_ENVIRONMENT, "/from/env", ""},
        {"an empty QLM_CONFIG_DIR counts as unset",
         {{"QLM_CONFIG_DIR", ""}, {"XDG_DATA_HOME", data_home}},
         "",
         SETTINGS_DIR_PER_USER,
         path_join(data_home, "quilmo"),
         ""},
        {"--config-dir over QLM_CONFIG_DIR", {{"QLM_CONFIG_DIR", "/from/env"}}, "/opt", SETTINGS_DIR_CONFIG_DIR, "/opt", ""},
        {"HOME when XDG_DATA_HOME is unset", {{"HOME", root}}, "", SETTINGS_DIR_PER_USER,
         path_join(root, ".local/share/quilmo"), ""},
        {"no per-user directory", {}, "", SETTINGS_DIR_PER_USER, "",
         "no per-user directory: neither XDG_DATA_HOME nor HOME is set"},
    };
    for (const Case& c : cases) {
        // The trailing slashes are there to be stripped. Neither directory is meant to exist, so
        // portable mode and the current directory cannot win.
        DirLookup lookup = dir_lookup_from_system(c.config_dir, fake_env(c.vars, "/nowhere/bin/", "/nowhere/cwd//"));
        EXPECT_EQ(lookup.program_dir, "/nowhere/bin") << c.what;
        EXPECT_EQ(lookup.current_dir, "/nowhere/cwd") << c.what;
        SettingsDir result = settings_dir_resolve(lookup);
        EXPECT_EQ(result.source, c.source) << c.what;
        EXPECT_EQ(result.dir, c.dir) << c.what;
        // With neither variable set the source is still the per-user one, but the directory is
        // empty and the error says why; callers have to look at the error.
        EXPECT_EQ(result.error, c.error) << c.what;
        // The row with an error has no directory to check.
        if (result.source == SETTINGS_DIR_PER_USER && !result.dir.empty()) {
            EXPECT_TRUE(path_is_dir(result.dir)) << c.what << ": the per-user directory is made when asked for";
        }
    }
}

TEST(SettingsDirLookup, SourceNames) {
    // Indexed by the numeric source value, so the order must follow the SETTINGS_DIR constants.
    const char* names[] = {
        "--config-dir",
        "QLM_CONFIG_DIR",
        "portable mode (portable.txt beside the launcher)",
        "the current directory (it has a settings.json)",
        "the per-user directory",
        "the game's --config",
        "?",
    };
    // Values 0 to 5 have names; 6 is the first without one and gives "?", as does the largest
    // possible value below.
    for (uint32_t i = 0; i < 7; i++) EXPECT_STREQ(settings_dir_source_name(i), names[i]) << i;
    EXPECT_STREQ(settings_dir_source_name(0xFFFFFFFFu), "?");
    // A result nobody has filled in reports the per-user source.
    EXPECT_EQ(SettingsDir{}.source, SETTINGS_DIR_PER_USER);
}

}}  // namespace
}  // namespace kestrune
