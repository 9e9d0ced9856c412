// The self-test's groups of the settings model, the disc check and the mods, run on their own
// in a scratch folder: they pass against the real model, leave the files they promise, report
// a real disc that cannot be read, and name the reason of a save, a start or a read that fails.
#include "launcher/selftest/groups.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/selftest/harness.h"
#include "launcher/selftest/self_test.h"
#include "runtime/core/durable_file.h"
#include "runtime/textures/png_io.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "support/launcher_window.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// What one run of a group counted and printed.
struct GroupRun {
    int32_t checks = 0;
    int32_t failures = 0;
    std::string err;
};

GroupRun run_group(const std::function<void()>& group) {
    const SelftestCount before = selftest_count();
    testing::internal::CaptureStderr();
    group();
    GroupRun run;
    run.err = testing::internal::GetCapturedStderr();
    run.checks = selftest_count().checks - before.checks;
    run.failures = selftest_count().failures - before.failures;
    return run;
}

JsonValue json_file(const std::string& path) { return json_from_text(read_file(path), nullptr); }

TEST(SelftestGroups, EveryGroupPassesAgainstTheModel) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"paths", selftest_paths},
        {"JSON", selftest_settings_json},
        {"lookup", [&] { test_lookup(dir / "lookup"); }},
        {"files", [&] { selftest_settings(dir / "files"); }},
        {"controls", [&] { selftest_bindings(dir / "controls"); }},
        {"mods", [&] { test_mods(dir / "mods"); }},
        {"disc", [&] { selftest_disc(dir / "disc"); }},
    };
    scoped_env no_disc("QLM_SELFTEST_DISC", nullptr);
    // The disc group's wrong file: the game, when found, says in the launcher's log what it missed.
    const std::string detail = "launcher: disc check: " + dir / "disc/abc.bin" + ": ";
    for (const Case& c : cases) {
        const GroupRun run = run_group(c.run);
        EXPECT_GT(run.checks, 0) << c.name;
        EXPECT_EQ(run.failures, 0) << c.name << ":\n" << run.err;
        std::string err = run.err;
        if (std::string(c.name) == "disc" && err.rfind(detail, 0) == 0 && err.find('\n') == err.size() - 1) err.clear();
        EXPECT_EQ(err, "") << c.name;
    }
}

// The files group's rows that a member is absent from the saved file fail when that file
// cannot be read as JSON (here every save lands as text that is none): absent from nothing is
// no proof.
TEST(SelftestGroups, TheFilesGroupsAbsentMembersFailWhenTheSavedFileIsNoJson) {
    ScratchDir dir;
    durable_step_hook = [](durable_step step, const durable_file* f) {
        if (step == DURABLE_STEP_RENAME) {
            FILE* out = std::fopen(f->temp, "wb");
            if (out != nullptr) {
                std::fputs("not JSON", out);
                std::fclose(out);
            }
        }
        return 0;
    };
    const GroupRun run = run_group([&] { selftest_settings(dir / "files"); });
    durable_step_hook = nullptr;
    EXPECT_EQ(read_file(dir / "files/new/settings/settings.json"), "not JSON") << "the saves were spoilt";
    for (const char* row : {"a file that never chose a scaling gets no video.scaling",
                            "a file that never chose a menu size gets no video.menu_size",
                            "a file that never chose a filter gets no video.filter",
                            "a file that never chose a 2D set gets no video.scene_2d"})
        EXPECT_NE(run.err.find(std::string("self-test: FAILED: ") + row + "\n"), std::string::npos) << row << "\n"
                                                                                                   << run.err;
}

// Whether the run printed this failure line whole.
bool printed(const GroupRun& run, const std::string& label) {
    return run.err.find("self-test: FAILED: " + label + "\n") != std::string::npos;
}

// A save made to fail (every rename refused) fails its check with its own reason, naming its own
// file: never with nothing after the label, nor with the reason of the save before it.
TEST(SelftestGroups, AFailedSaveIsNamedWithItsOwnReason) {
    ScratchDir dir;
    durable_step_hook = [](durable_step step, const durable_file*) { return step == DURABLE_STEP_RENAME ? EACCES : 0; };
    const std::string refused = std::string(": ") + strerror(EACCES);
    struct Case {
        const char* group;
        std::function<void()> run;
        std::vector<std::pair<std::string, std::string>> saves;  // label, the file it saves
    };
    const Case cases[] = {
        {"files",
         [&] { selftest_settings(dir / "files"); },
         {{"the first save: ", "files/new/settings"},
          {"saving the sample: ", "files/sample"},
          {"saving video.subpixel: ", "files/subpixel"},
          {"saving the filter: ", "files/filter"},
          {"saving video.crt: ", "files/filter"},
          {"saving video.scene_2d: ", "files/scene_2d"},
          {"saving over a broken file: ", "files/broken"}}},
        {"controls", [&] { selftest_bindings(dir / "controls"); }, {{"", "controls/input"}}},
        {"update-settings",
         [&] { selftest_update_settings(dir / "update-settings"); },
         {{"saving launcher.updates: ", "update-settings"}}},
    };
    for (const Case& c : cases) {
        const GroupRun run = run_group(c.run);
        for (const auto& [label, folder] : c.saves) {
            const std::string line = label + "cannot replace " + dir / (folder + "/settings.json") + refused;
            EXPECT_TRUE(printed(run, line)) << c.group << ": " << line << "\n" << run.err;
        }
    }
    durable_step_hook = nullptr;
}

// The real game's part with a game that passes its settings check and then is gone, its
// settings file's save refused: the save and the start each fail with their own reason.
TEST(SelftestGroups, TheGameGroupNamesAFailedSaveAndAFailedStart) {
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "bin", nullptr));
    const std::string game = write_script(dir / "bin/quilmo", "rm -f -- \"$0\"\n");
    scoped_env real_game("QLM_SELFTEST_GAME", game);
    scoped_env disc("QLM_SELFTEST_DISC", dir / "game.cue");
    durable_step_hook = [](durable_step step, const durable_file*) { return step == DURABLE_STEP_RENAME ? EACCES : 0; };
    const GroupRun run = run_group([&] { selftest_game(dir / "game"); });
    durable_step_hook = nullptr;
    const std::string save = "the real game's settings: cannot replace " + dir / "game/real/settings.json" + ": " +
                             strerror(EACCES);
    EXPECT_TRUE(printed(run, save)) << run.err;
    EXPECT_FALSE(file_exists(game)) << "the settings check ran the game";
    const std::string start = "self-test: FAILED: the real game starts: cannot start " + game + ": ";
    const size_t at = run.err.find(start);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_NE(run.err[at + start.size()], '\n') << "the reason is named: " << run.err;
}

// A read of the shortcuts file made to fail (no file descriptor left from the rename of the save
// before it on): its check names the read's reason, not the save's.
TEST(SelftestGroups, TheSteamGroupNamesAFailedRead) {
    ScratchDir dir;
    static rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    durable_step_hook = [](durable_step step, const durable_file* f) {
        const std::string path = f->path;
        if (step == DURABLE_STEP_RENAME && path.ends_with("/userdata/100/config/shortcuts.vdf")) {
            rlimit none = saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_NOFILE, &none);
        }
        return 0;
    };
    const GroupRun run = run_group([&] {
        selftest_steam(dir / "steam");
        setrlimit(RLIMIT_NOFILE, &saved);
    });
    durable_step_hook = nullptr;
    const std::string shortcuts = dir / "steam/files/userdata/100/config/shortcuts.vdf";
    EXPECT_TRUE(printed(run, "steam: the fixture loads: cannot read " + shortcuts + ": " + strerror(EMFILE))) << run.err;
}

TEST(SelftestGroups, TheModsGroupCountsEveryStepAndWrite) {
    ScratchDir dir;
    const GroupRun run = run_group([&] { test_mods(dir / "mods"); });
    EXPECT_EQ(run.checks, 54) << "34 checks of its own and 20 fixture writes";
    EXPECT_EQ(run.failures, 0) << run.err;
    struct Manifest {
        const char* id;
        size_t size;
    };
    const Manifest manifests[] = {{"fast_forward", 1216}, {"skip_dialogues", 510}, {"every_type", 945},
                                  {"presets", 500},       {"broken", 15},          {"elsewhere", 67},
                                  {"textures", 71}};
    for (const Manifest& m : manifests)
        EXPECT_EQ(read_file(dir / ("mods/gamedir/mods/" + std::string(m.id) + "/mod.json")).size(), m.size) << m.id;
    for (const char* id : {"pack_a", "pack_b", "pack_c", "code", "filter", "opts"})
        EXPECT_TRUE(path_is_file(dir / ("mods/usermods/" + std::string(id) + "/mod.json"))) << id;
}

TEST(SelftestGroups, TheLookupMakesOnlyTheChosenPerUserFolder) {
    ScratchDir dir;
    const GroupRun run = run_group([&] { test_lookup(dir / "lookup"); });
    EXPECT_EQ(run.failures, 0) << run.err;
    EXPECT_TRUE(path_is_dir(dir / "lookup/user"));
    EXPECT_EQ(read_file(dir / "lookup/cwd/settings.json"), "{}");
    EXPECT_TRUE(path_is_file(dir / "lookup/exe/portable.txt"));
    for (const char* never : {"lookup/arg", "lookup/cwd/from-env", "lookup/exe/from-env"})
        EXPECT_FALSE(path_is_dir(dir / never)) << never;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_FALSE(path_is_dir(path_join(cwd, "from-env"))) << "a relative QLM_CONFIG_DIR follows the given folder";
}

TEST(SelftestGroups, TheFilesGroupLeavesTheBrokenCopyAndTheNewerFileUntouched) {
    ScratchDir dir;
    const GroupRun run = run_group([&] { selftest_settings(dir / "files"); });
    EXPECT_EQ(run.failures, 0) << run.err;
    EXPECT_EQ(read_file(dir / "files/broken/settings.json.broken"), "{ \"schema\": 1, oops");
    EXPECT_EQ(json_file(dir / "files/broken/settings.json").type, JSON_OBJECT);
    EXPECT_EQ(read_file(dir / "files/newer/settings.json"), "{\"schema\":2,\"video\":{\"scale\":5}}");

    // The sample written back after video.scale became 2: that value and an added subpixel.
    const JsonValue saved = json_file(dir / "files/sample/settings.json");
    ASSERT_EQ(saved.type, JSON_OBJECT);
    std::vector<std::string> keys;
    for (const JsonMember& m : saved.members) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "disc", "video", "audio", "memcard1", "memcard2", "watchdog",
                                              "input", "mods", "launcher", "future"}));
    std::vector<std::string> video_keys;
    for (const JsonMember& m : json_find_const(saved, "video")->members) video_keys.push_back(m.key);
    EXPECT_EQ(video_keys, (std::vector<std::string>{"window", "scale", "fullscreen", "refresh", "renderer",
                                                    "internal_scale", "subpixel"}));
    EXPECT_EQ(json_find_const(*json_find_const(saved, "video"), "scale")->number, 2);
}

TEST(SelftestGroups, TheControlsGroupEndsWithAFileWithoutInput) {
    ScratchDir dir;
    const GroupRun run = run_group([&] { selftest_bindings(dir / "controls"); });
    EXPECT_EQ(run.failures, 0) << run.err;
    const JsonValue saved = json_file(dir / "controls/input/settings.json");
    ASSERT_EQ(saved.type, JSON_OBJECT);
    EXPECT_EQ(json_find_const(saved, "input"), nullptr);
}

TEST(SelftestGroups, TheDiscGroupWritesItsSheetsAndReportsARealDiscThatCannotBeRead) {
    struct Case {
        const char* what;
        const char* disc;  // QLM_SELFTEST_DISC; nullptr: unset
        int32_t extra_checks, extra_failures;
        bool timed;
    };
    const Case cases[] = {
        {"no disc named", nullptr, 0, 0, false},
        {"a disc that does not exist", "/nonexistent/quillmoor.bin", 1, 1, true},
        {"an empty value", "", 1, 1, true},
    };
    int32_t base_checks = -1;
    for (const Case& c : cases) {
        ScratchDir dir;
        scoped_env disc("QLM_SELFTEST_DISC", c.disc);
        const GroupRun run = run_group([&] { selftest_disc(dir / "disc"); });
        if (base_checks < 0) base_checks = run.checks;
        EXPECT_EQ(run.checks, base_checks + c.extra_checks) << c.what;
        EXPECT_EQ(run.failures, c.extra_failures) << c.what << ":\n" << run.err;
        EXPECT_EQ(run.err.find("self-test: the real disc checked in ") != std::string::npos, c.timed) << run.err;
        if (c.extra_failures > 0) {
            EXPECT_NE(run.err.find("FAILED: the real disc passes: "), std::string::npos) << run.err;
        }
        EXPECT_EQ(read_file(dir / "disc/a.cue"), "FILE \"sub dir/Game (Europe).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n");
        EXPECT_EQ(read_file(dir / "disc/abc.bin"), "abc");
        EXPECT_TRUE(path_is_dir(dir / "disc/sub dir"));
        EXPECT_FALSE(path_is_file(dir / "disc/x.bin"));
    }
}

// The picture's pixels; empty when it cannot be read.
std::vector<uint8_t> picture_pixels(const std::string& path) {
    png_pixels pixels = {};
    char err[256] = "";
    if (!png_read_rgba(path.c_str(), 4096, 4096, &pixels, err, sizeof err)) return {};
    std::vector<uint8_t> out(pixels.rgba, pixels.rgba + static_cast<size_t>(pixels.width) * pixels.height * 4);
    png_pixels_free(&pixels);
    return out;
}

TEST(SelftestGroups, TheModsScreensBindAKeyAndTakeTheirPictures) {
    LauncherWindow w;
    ASSERT_TRUE(w.ok()) << w.error;
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "screens", nullptr));
    const GroupRun run = run_group([&] { selftest_mods_ui(w.window, w.renderer, dir.path); });
    EXPECT_EQ(run.checks, 15) << "three checks, eight fixture writes, two manifests, two key pushes";
    EXPECT_EQ(run.failures, 0) << run.err;

    const JsonValue saved = json_file(dir / "modsui/settings.json");
    const JsonValue* mods = json_find_const(saved, "mods");
    ASSERT_NE(mods, nullptr) << read_file(dir / "modsui/settings.json");
    EXPECT_TRUE(json_equal(*mods, json_from_text(R"({"fast_forward": {"toggle": "X"}})", nullptr)))
        << "the binding alone: the mod stays off, and choosing a mod to show stores nothing";
    // Each picture shows something the one before it did not: another mod, the new binding,
    // the typed value.
    const char* const names[] = {"10-Mods-fast_forward.png", "11-Mods-binding-conflict.png",
                                 "12-Mods-every-type.png",   "13-Mods-broken.png",
                                 "14-Mods-presets.png",      "15-Mods-presets-typed.png",
                                 "16-Mods-data.png"};
    std::vector<uint8_t> before;
    for (const char* name : names) {
        const std::vector<uint8_t> pixels = picture_pixels(dir / ("screens/" + std::string(name)));
        EXPECT_FALSE(pixels.empty()) << name;
        EXPECT_NE(pixels, before) << name;
        before = pixels;
    }
}

}}  // namespace
