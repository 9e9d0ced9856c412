// The disc check: the .cue reader, the hashing worker with progress and cancel, and the
// application object's disc: paths typed, dropped or chosen, finished checks written into the
// settings, the first page. Every BIN is generated here; a test revision stands for the disc.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/app.h"
#include "runtime/core/sha.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace {

constexpr size_t MiB = 1024 * 1024;

std::string bytes_of(size_t size, uint8_t seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 131 + seed) >> 3);
    return data;
}

std::string sha1_of(const std::string& data) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data.data(), data.size());
    uint8_t digest[20];
    char hex[41];
    sha1_final(&ctx, digest);
    sha1_hex(digest, hex);
    return hex;
}

DiscRevision test_revision(const std::string& data) {
    return {"Test disc (TEST-00001)", "TEST-00001", sha1_of(data), "test.cue", "PAL", data.size()};
}

TEST(CueBinPath, NamesTheBinOfItsFirstFileLine) {
    std::string dir = make_scratch_dir();
    struct Case {
        const char* what;
        const char* name;
        std::string text;  // "": the file is not written
        bool ok;
        std::string expected;  // the BIN, or the error after the path
    };
    const Case cases[] = {
        {"CR LF and a quoted name with blanks", "a.cue",
         "FILE \"sub dir/Game (Europe).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n", true,
         dir + "/sub dir/Game (Europe).bin"},
        {"upper-case suffix, a comment and a tab", "b.CUE", "REM made by hand\n\tFILE b.bin BINARY\n", true,
         dir + "/b.bin"},
        {"an absolute name", "c.cue", "FILE \"/discs/quilmo.bin\" BINARY\n", true, "/discs/quilmo.bin"},
        {"only the first FILE line", "d.cue", "FILE first.bin BINARY\nFILE second.bin BINARY\n", true,
         dir + "/first.bin"},
        {"a lone CR ends a line", "e.cue", "REM x\rFILE e.bin BINARY", true, dir + "/e.bin"},
        {"TRACK lines only", "f.cue", "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", false,
         ": no FILE line (is it a .cue sheet?)"},
        {"an empty file", "g.cue", std::string(), false, ": no FILE line (is it a .cue sheet?)"},
        {"a lower-case file keyword", "h.cue", "file h.bin BINARY\n", false, ": no FILE line (is it a .cue sheet?)"},
        {"FILE glued to its name", "i.cue", "FILEi.bin BINARY\n", false, ": no FILE line (is it a .cue sheet?)"},
        {"an unclosed quote", "j.cue", "FILE \"j.bin BINARY\n", false, ": cannot read its FILE line"},
        {"blanks after FILE", "k.cue", "FILE   \n", false, ": cannot read its FILE line"},
        {"larger than 64 KiB", "l.cue", "FILE l.bin BINARY\n" + std::string(65 * 1024, '\n'), false,
         ": not a .cue sheet (larger than 64 KiB)"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        put_file(path, c.text);
        std::string bin = "unchanged", error;
        EXPECT_EQ(cue_bin_path(path, bin, error), c.ok) << c.what << ": " << error;
        if (c.ok) EXPECT_EQ(bin, c.expected) << c.what;
        else EXPECT_EQ(error, path + c.expected) << c.what;
    }
    std::string bin, error;
    EXPECT_TRUE(cue_bin_path(dir + "/abc.bin", bin, error)) << "a BIN is its own, never opened";
    EXPECT_EQ(bin, dir + "/abc.bin");
    EXPECT_FALSE(cue_bin_path(dir + "/missing.cue", bin, error));
    EXPECT_EQ(error.rfind("cannot read " + dir + "/missing.cue: ", 0), 0u) << error;
}

TEST(DiscCheck, HashesInFourMebibyteReadsWithProgress) {
    std::string data = bytes_of(12 * MiB, 1);
    std::string bin = make_scratch_dir() + "/disc.bin";
    put_file(bin, data);
    DiscCheck check({test_revision(data)}, "");
    std::vector<float> seen;
    check.set_read_observer([&] { seen.push_back(check.progress()); });
    check.start(bin);
    while (check.state() == DISC_CHECK_RUNNING) SDL_Delay(1);
    EXPECT_EQ(check.state(), DISC_CHECK_PASSED) << check.message();
    EXPECT_EQ(check.sha1(), sha1_of(data));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0], 0.0f);
    EXPECT_LT(seen[1], 1.0f);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_EQ(seen[2], 1.0f);
}

class AppDisc : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error;
        data = bytes_of(12 * MiB, 7);
        options.check_updates = false;
        options.disc_revisions = {test_revision(data)};
    }
    // Frames until the check has ended and its frame was drawn; false when it never ends.
    static bool finish(App& app) {
        for (int i = 0; i < 20000 && app.disc_check.state_field() == DISC_CHECK_RUNNING; i++) {
            app.frame(nullptr);
            SDL_Delay(1);
        }
        return app.disc_check.state_field() != DISC_CHECK_RUNNING;
    }
    static JsonValue stored(const SettingsDir& dir) {
        std::string text, error;
        EXPECT_TRUE(read_text_file(path_join(dir.dir, "settings.json"), text, &error)) << error;
        return json_document(text);
    }
    static std::string member(const JsonValue& doc, const char* section, const char* key) {
        const JsonValue* s = json_find_const(doc, section);
        const JsonValue* v = s != nullptr ? json_find_const(*s, key) : nullptr;
        return v != nullptr ? v->string : "(none)";
    }

    LauncherWindow w;
    std::string data;
    AppOptions options;
};

TEST_F(AppDisc, APassedCheckIsStored) {
    SettingsDir dir = settings_dir_with("");
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/Quillmoor.bin";
    put_file(bin, data);
    put_file(folder + "/Quillmoor.cue", "FILE \"Quillmoor.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
    App app(w.window, w.renderer, dir, options);
    app.set_disc_path(folder + "/Quillmoor.cue");
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.disc_message, "This is Test disc (TEST-00001).");
    EXPECT_TRUE(app.disc_message_ok);
    JsonValue doc = stored(dir);
    EXPECT_EQ(member(doc, "disc", "path"), folder + "/Quillmoor.cue");
    EXPECT_EQ(member(doc, "disc", "sha1"), sha1_of(data));
    EXPECT_EQ(member(doc, "launcher", "last_dir"), folder);
    EXPECT_EQ(app.disc_state(), DISC_VERIFIED);
}

TEST_F(AppDisc, ACancelledCheckChangesNoSetting) {
    SettingsDir dir = settings_dir_with("");
    std::string bin = make_scratch_dir() + "/disc.bin";
    put_file(bin, data);
    App app(w.window, w.renderer, dir, options);
    app.disc_check.set_read_observer([&] { app.disc_check.cancel(); });
    app.set_disc_path(bin);
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.disc_message, "Check cancelled.");
    EXPECT_FALSE(app.disc_message_ok);
    EXPECT_FALSE(path_is_file(path_join(dir.dir, "settings.json"))) << "nothing to save";
    EXPECT_EQ(app.settings_file->settings.disc.path, "");
}

TEST_F(AppDisc, AnotherBinIsRefusedWithItsDigest) {
    std::string other = bytes_of(5 * MiB, 9);
    std::string bin = make_scratch_dir() + "/other.bin";
    put_file(bin, other);
    App app(w.window, w.renderer, settings_dir_with(""), options);
    app.set_disc_path(bin);
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.disc_message, bin + " is not Test disc (TEST-00001): its SHA-1 is " + sha1_of(other) +
                                    ", expected " + sha1_of(data) + " (a Redump dump, as one .bin with its .cue)");
    EXPECT_FALSE(app.disc_message_ok);
    EXPECT_EQ(app.settings_file->settings.disc.sha1, "");
}

TEST_F(AppDisc, AStoredDiscThatFailsLosesItsDigestAndKeepsItsPath) {
    SettingsDir dir = settings_dir_with("{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + sha1_of(data) + "\"}}");
    std::string bin = path_join(dir.dir, "disc.bin");
    put_file(bin, data);
    App app(w.window, w.renderer, dir, options);
    EXPECT_EQ(app.page, PAGE_PLAY) << "verified";
    put_file(bin, bytes_of(12 * MiB, 8));  // same size, other bytes: still counted as verified
    EXPECT_EQ(app.disc_state(), DISC_VERIFIED);
    app.set_disc_path(bin);  // Check again
    ASSERT_TRUE(finish(app));
    EXPECT_NE(app.disc_message.find(" is not "), std::string::npos) << app.disc_message;
    JsonValue doc = stored(dir);
    EXPECT_EQ(member(doc, "disc", "sha1"), "");
    EXPECT_EQ(member(doc, "disc", "path"), "disc.bin");
    EXPECT_EQ(app.disc_state(), DISC_NOT_CHECKED);
}

TEST_F(AppDisc, ATruncatedVerifiedBinIsNotCheckedWithoutHashing) {
    SettingsDir dir = settings_dir_with("{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + sha1_of(data) + "\"}}");
    std::string bin = path_join(dir.dir, "disc.bin");
    put_file(bin, data);
    App app(w.window, w.renderer, dir, options);
    ASSERT_EQ(app.disc_state(), DISC_VERIFIED);
    ASSERT_EQ(truncate(bin.c_str(), 6 * MiB), 0);
    EXPECT_EQ(app.disc_state(), DISC_NOT_CHECKED);
    EXPECT_EQ(disc_status_text(app.disc_state(), app.disc_revision_name()), "not checked");
    app.frame(nullptr);
    EXPECT_EQ(app.disc_check.starts(), 0);
}

TEST_F(AppDisc, ACueWhoseBinIsMissingStartsNothing) {
    std::string folder = make_scratch_dir();
    put_file(folder + "/lost.cue", "FILE \"lost.bin\" BINARY\n");
    App app(w.window, w.renderer, settings_dir_with(""), options);
    app.set_disc_path(folder + "/lost.cue");
    EXPECT_EQ(app.disc_message, "Not found: " + folder + "/lost.bin");
    EXPECT_EQ(app.disc_check.starts(), 0);
}

TEST_F(AppDisc, TheFirstPageFollowsTheStoredDisc) {
    struct Case {
        const char* what;
        bool bin_present;
        std::string settings;
        int32_t page;
        int starts;
    };
    const std::string digest = sha1_of(data);
    const Case cases[] = {
        {"no stored disc", true, "", PAGE_DISC, 0},
        {"a missing BIN", false, "{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + digest + "\"}}", PAGE_DISC, 0},
        {"an unchecked disc", true, "{\"disc\": {\"path\": \"disc.bin\"}}", PAGE_DISC, 1},
        {"a verified disc", true, "{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + digest + "\"}}", PAGE_PLAY, 0},
    };
    for (const Case& c : cases) {
        SettingsDir dir = settings_dir_with(c.settings);
        if (c.bin_present) put_file(path_join(dir.dir, "disc.bin"), data);
        App app(w.window, w.renderer, dir, options);
        EXPECT_EQ(app.page, c.page) << c.what;
        EXPECT_EQ(app.disc_check.starts(), c.starts) << c.what;
        if (c.starts == 1) {
            EXPECT_EQ(app.disc_check.path(), path_join(dir.dir, "disc.bin")) << c.what;
            ASSERT_TRUE(finish(app));
            EXPECT_EQ(app.disc_state(), DISC_VERIFIED) << c.what;
        }
    }
}

TEST_F(AppDisc, PathsGivenByHandAreCleanedUp) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    put_file(bin, data);
    struct Case {
        const char* what;
        std::string typed;
        std::string checked;  // "": no check starts
        std::string message;
    };
    char* cwd = SDL_GetCurrentDirectory();
    std::string here = path_strip_slash(cwd);
    SDL_free(cwd);
    const Case cases[] = {
        {"in single quotes", "'" + bin + "'", bin, ""},
        {"in double quotes", "\"" + bin + "\"", bin, ""},
        {"a trailing line feed", bin + "\r\n", bin, ""},
        {"leading blanks", " \t" + bin, bin, ""},
        {"a lone quote is kept", "'", "", "Not found: " + here + "/'"},
        {"blanks only change nothing", " \n", "", "earlier"},
    };
    for (const Case& c : cases) {
        App app(w.window, w.renderer, settings_dir_with(""), options);
        app.disc_message = "earlier";
        app.disc_check.set_read_observer([&] { app.disc_check.cancel(); });
        app.set_disc_path(c.typed);
        EXPECT_EQ(app.disc_check.starts(), c.checked.empty() ? 0 : 1) << c.what;
        if (!c.checked.empty()) {
            EXPECT_EQ(app.disc_check.path(), c.checked) << c.what;
            EXPECT_EQ(std::string(app.path_input), c.checked) << c.what;
        } else {
            EXPECT_EQ(app.disc_message, c.message) << c.what;
        }
    }
}

TEST_F(AppDisc, AFileDroppedWhileIdleIsChecked) {
    std::string bin = make_scratch_dir() + "/dropped.bin";
    put_file(bin, data);
    App app(w.window, w.renderer, settings_dir_with(""), options);
    app.page = PAGE_MODS;
    SDL_Event drop = {};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = SDL_GetWindowID(w.window);
    drop.drop.data = bin.c_str();
    app.handle_event(drop);
    EXPECT_EQ(app.page, PAGE_DISC);
    EXPECT_EQ(app.disc_check.starts(), 1);
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.settings_file->settings.disc.path, bin);
}

// A build without the disc's digest asks the game program to identify the disc by its data.
TEST_F(AppDisc, WithoutADigestTheGameIdentifiesTheDisc) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    put_file(bin, data);
    struct Case {
        const char* what;
        int status;
        std::string report;
        std::string message;
        bool ok;
    };
    const Case cases[] = {
        {"its data found", 0, "{\"items\": []}", "This is Test disc (TEST-00001) (identified by its data).", true},
        {"an item missing", 1,
         "{\"items\": [{\"name\": \"boot executable\", \"status\": \"ok\"}, {\"name\": \"file table\", \"status\": "
         "\"not found\"}, {\"name\": \"overlay 3\", \"status\": \"short\"}]}",
         bin + " is not Test disc (TEST-00001): file table: not found", false},
    };
    for (const Case& c : cases) {
        std::string game = folder + "/game-" + std::to_string(c.status) + ".sh";
        std::string args = folder + "/args-" + std::to_string(c.status) + ".txt";
        put_file(game, "#!/bin/sh\necho \"$@\" > '" + args + "'\ncat <<'EOF'\n" + c.report + "\nEOF\nexit " +
                           std::to_string(c.status) + "\n");
        ASSERT_EQ(chmod(game.c_str(), 0755), 0);
        AppOptions undigested = options;
        undigested.disc_revisions[0].sha1 = "";
        undigested.disc_revisions[0].size = 0;
        undigested.game = game;
        App app(w.window, w.renderer, settings_dir_with(""), undigested);
        app.set_disc_path(bin);
        ASSERT_TRUE(finish(app)) << c.what;
        EXPECT_EQ(app.disc_message, c.message) << c.what;
        EXPECT_EQ(app.disc_message_ok, c.ok) << c.what;
        std::string seen, error;
        ASSERT_TRUE(read_text_file(args, seen, &error)) << error;
        EXPECT_EQ(seen, "--disc " + bin + " --print-game-data\n") << c.what;
        EXPECT_EQ(app.disc_state(), c.ok ? DISC_VERIFIED : DISC_NONE) << c.what << ": only a passed check is stored";
    }
}

}  // namespace
}  // namespace kestrune
