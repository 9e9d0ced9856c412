// settings.json on disk: the load states and their messages, the ".broken" move, the
// newer-schema refusal, saves that leave an unchanged file alone, and several writers of one
// file, each of whose changes survive the others' saves: the folder's lock they take turns on
// (waited for, refused after its time, missing on a file system without locks), and another's
// save taken by a holder.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/core/file_lock.h"
#include "settings/mod_values.h"
#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

void write(const std::string& path, const std::string& text) { ASSERT_TRUE(write_file_atomic(path, text, nullptr)) << path; }

std::string read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(read_text_file(path, text, nullptr)) << path;
    return text;
}

std::string parser_error(const std::string& text) {
    std::string error;
    json_from_text(text, &error);
    return error;
}

TEST(SettingsFile, LoadStates) {
    const std::string broken = "; the defaults are used, and the first save keeps the old file as settings.json.broken";
    const std::string syntax = "{\"video\": {\"scale\": 3,}}";
    struct Case {
        const char* what;
        std::string text;
        int32_t state;
        std::vector<std::string> messages;  // "@" stands for the file's path
        int32_t scale;
    } cases[] = {
        {"a JSON array", "[1]", SETTINGS_UNREADABLE, {"@: not a JSON object" + broken}, 2},
        {"a syntax error", syntax, SETTINGS_UNREADABLE, {"@: " + parser_error(syntax) + broken}, 2},
        {"schema 2", R"({"schema": 2, "video": {"scale": 4}})", SETTINGS_NEWER_SCHEMA,
         {"@: schema 2 is newer than this launcher's (1): it is read but never written"}, 4},
        {"schema 1.5", R"({"schema": 1.5})", SETTINGS_NEWER_SCHEMA,
         {"@: schema 1.5 is newer than this launcher's (1): it is read but never written"}, 2},
        {"a huge schema", R"({"schema": 1e12})", SETTINGS_NEWER_SCHEMA,
         {"@: schema 1e+12 is newer than this launcher's (1): it is read but never written"}, 2},
        {"schema as a string", R"({"schema": "1", "video": {"scale": 5}})", SETTINGS_READ,
         {"@: no valid \"schema\" number; read as schema 1"}, 5},
        {"no schema, then the record's messages", R"({"video": {"scale": 0}})", SETTINGS_READ,
         {"@: no valid \"schema\" number; read as schema 1", "video.scale: expected a whole number from 1 to 16; using 2"}, 2},
        {"schema 0.5", R"({"schema": 0.5})", SETTINGS_READ, {"@: no valid \"schema\" number; read as schema 1"}, 2},
        {"schema 0", R"({"schema": 0})", SETTINGS_READ, {"@: schema 0 is older than this launcher's (1); read as schema 1"},
         2},
        {"schema 1", R"({"schema": 1, "video": {"scale": 6}})", SETTINGS_READ, {}, 6},
    };
    for (const Case& c : cases) {
        std::string dir = make_scratch_dir();
        std::string path = path_join(dir, "settings.json");
        write(path, c.text);
        SettingsFile file;
        file.load(dir);
        EXPECT_EQ(file.path, path) << c.what;
        EXPECT_EQ(file.state, c.state) << c.what;
        std::vector<std::string> expected;
        for (std::string m : c.messages) {
            if (m[0] == '@') m.replace(0, 1, path);
            expected.push_back(m);
        }
        EXPECT_EQ(file.messages, expected) << c.what;
        EXPECT_EQ(file.settings.video.scale, c.scale) << c.what;
        EXPECT_EQ(file.text, c.state == SETTINGS_READ ? c.text : "") << c.what;
    }
}

TEST(SettingsFile, AbsentThenSavedOnceThenLeftAlone) {
    std::string dir = path_join(make_scratch_dir(), "new/settings");
    SettingsFile file;
    file.load(dir);
    EXPECT_EQ(file.state, SETTINGS_ABSENT);
    EXPECT_TRUE(file.messages.empty());
    file.settings.disc.path = "../disc/game.cue";
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;
    EXPECT_EQ(file.state, SETTINGS_READ);
    std::string written = read(file.path);
    EXPECT_EQ(written.rfind("{\n  \"schema\": 1,\n  \"disc\": {\n    \"path\": \"../disc/game.cue\",\n", 0), 0u) << written;
    EXPECT_EQ(file.resolve_path("card1.mcd"), path_join(dir, "card1.mcd"));
    EXPECT_EQ(file.resolve_path("/abs/x.mcd"), "/abs/x.mcd");

    // A save without a change writes nothing: a marker put in the file's place survives.
    write(file.path, "marker");
    ASSERT_TRUE(file.save(&error));
    EXPECT_EQ(read(file.path), "marker");

    // Load, save, load, save: the second save writes nothing either.
    write(file.path, written);
    SettingsFile again;
    again.load(dir);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(again.settings.disc.path, "../disc/game.cue");
    ASSERT_TRUE(again.save(&error));
    write(again.path, "marker");
    again.load(dir);
    write(again.path, written);
    again.load(dir);
    ASSERT_TRUE(again.save(&error));
    EXPECT_EQ(read(again.path), written);
}

TEST(SettingsFile, SchemaWithoutANumberIsWrittenAsOne) {
    std::string dir = make_scratch_dir();
    std::string path = path_join(dir, "settings.json");
    for (const char* text : {R"({"schema": "1"})", R"({"schema": 0})", "{}"}) {
        write(path, text);
        SettingsFile file;
        file.load(dir);
        ASSERT_TRUE(file.save(nullptr)) << text;
        SettingsFile back;
        back.load(dir);
        EXPECT_TRUE(back.messages.empty()) << text;
        EXPECT_EQ(json_find_const(back.document, "schema")->number, 1) << text;
    }
}

TEST(SettingsFile, UnreadableFileIsMovedAsideAtTheFirstSave) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"a JSON array", "[1, 2]"},
        {"a syntax error", "{\"video\": "},
    };
    for (const Case& c : cases) {
        std::string dir = make_scratch_dir();
        std::string path = path_join(dir, "settings.json");
        write(path, c.text);
        SettingsFile file;
        file.load(dir);
        ASSERT_EQ(file.state, SETTINGS_UNREADABLE) << c.what;
        file.settings.video.scale = 3;
        std::string error;
        ASSERT_TRUE(file.save(&error)) << c.what << ": " << error;
        EXPECT_EQ(read(path + ".broken"), c.text) << c.what;
        EXPECT_EQ(file.state, SETTINGS_READ) << c.what;
        SettingsFile back;
        back.load(dir);
        EXPECT_EQ(back.state, SETTINGS_READ) << c.what;
        EXPECT_EQ(back.settings.video.scale, 3) << c.what;
        // Nothing is moved again: the broken copy keeps the old bytes.
        back.settings.video.scale = 4;
        ASSERT_TRUE(back.save(&error));
        EXPECT_EQ(read(path + ".broken"), c.text) << c.what;
    }
}

TEST(SettingsFile, NewerSchemaIsNeverWritten) {
    std::string dir = make_scratch_dir();
    std::string path = path_join(dir, "settings.json");
    const std::string text = "{\"schema\": 2, \"video\": {\"scale\": 4}, \"new\": 1}";
    write(path, text);
    SettingsFile file;
    file.load(dir);
    ASSERT_EQ(file.state, SETTINGS_NEWER_SCHEMA);
    EXPECT_EQ(file.settings.video.scale, 4);
    file.settings.video.scale = 5;
    for (int i = 0; i < 2; i++) {
        std::string error;
        EXPECT_FALSE(file.save(&error));
        EXPECT_EQ(error, path + " has a newer schema: not written");
    }
    EXPECT_EQ(read(path), text);
    EXPECT_EQ(file.state, SETTINGS_NEWER_SCHEMA);
}

TEST(SettingsFile, SaveFailures) {
    std::string root = make_scratch_dir();
    std::string blocker = path_join(root, "file");
    write(blocker, "x");

    SettingsFile uncreatable;
    uncreatable.load(path_join(blocker, "sub"));
    std::string error;
    EXPECT_FALSE(uncreatable.save(&error));
    EXPECT_EQ(error.rfind("cannot create " + path_join(blocker, "sub") + ": ", 0), 0u) << error;
    EXPECT_EQ(uncreatable.state, SETTINGS_ABSENT);

    // The ".broken" name is taken by a non-empty directory: the unreadable file stays.
    std::string dir = path_join(root, "broken");
    ASSERT_TRUE(create_directories(path_join(dir, "settings.json.broken/x"), nullptr));
    std::string path = path_join(dir, "settings.json");
    write(path, "[]");
    SettingsFile file;
    file.load(dir);
    EXPECT_FALSE(file.save(&error));
    EXPECT_EQ(error, "cannot keep the unreadable " + path + " as " + path + ".broken: Is a directory");
    EXPECT_EQ(read(path), "[]");
    EXPECT_EQ(file.state, SETTINGS_UNREADABLE);
}

// A file the user made read-only (root's writes pass its permissions, and a rename ignores
// them) is kept byte for byte, readable or not, and the reason says why.
TEST(SettingsFile, AReadOnlyFileIsNotReplaced) {
    struct Case {
        const char* what;
        std::string text;
        int32_t state;
    } cases[] = {
        {"a readable file", R"({"schema": 1, "video": {"scale": 3}})", SETTINGS_READ},
        {"an unreadable file, not moved aside either", "[]", SETTINGS_UNREADABLE},
    };
    for (const Case& c : cases) {
        const std::string dir = make_scratch_dir();
        const std::string path = path_join(dir, "settings.json");
        write(path, c.text);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        SettingsFile file;
        file.load(dir);
        EXPECT_EQ(file.state, c.state) << c.what;
        file.settings.video.scale = 5;
        std::string error;
        EXPECT_FALSE(file.save(&error)) << c.what;
        EXPECT_EQ(error, "cannot replace " + path + ": the file is read-only") << c.what;
        EXPECT_EQ(read(path), c.text) << c.what;
        EXPECT_FALSE(path_is_file(path + ".broken")) << c.what;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u) << c.what;
    }
}

TEST(SettingsFile, ReadErrorIsUnreadable) {
    // A regular file that cannot be read, for root too: the first page of this process's
    // memory is never mapped, so reading /proc/self/mem from offset 0 fails.
    std::string dir = make_scratch_dir();
    std::string path = path_join(dir, "settings.json");
    ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
    SettingsFile file;
    file.load(dir);
    EXPECT_EQ(file.state, SETTINGS_UNREADABLE);
    EXPECT_EQ(file.messages, std::vector<std::string>{"cannot read " + path + ": Input/output error"});
    EXPECT_TRUE(json_equal(file.document, json_object()));
}

TEST(SettingsFile, ALinkedFileKeepsItsLink) {
    std::string dir = make_scratch_dir();
    std::string real = path_join(dir, "real.json");
    write(real, "{}");
    std::string path = path_join(dir, "settings.json");
    ASSERT_EQ(symlink("real.json", path.c_str()), 0);
    SettingsFile file;
    file.load(dir);
    file.settings.audio.mute = true;
    ASSERT_TRUE(file.save(nullptr));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(read(real).find("\"mute\": true"), std::string::npos);
}

// Two launchers (or a launcher and the game's menu) on one folder: each read the file at its
// start, each changed something and saved, the later last. Neither undoes the other's change; on
// one key the later change wins; and the later writer's record takes the earlier one's change.
TEST(SettingsFile, TwoWritersKeepEachOthersChanges) {
    using Change = std::function<void(SettingsFile&)>;
    struct Case {
        const char* what;
        std::string start;  // the file both read ("": none)
        Change first, later;
        std::function<void(const SettingsFile&)> expect;  // of the file as read afterwards
    };
    const Case cases[] = {
        {"different keys", R"({"schema": 1})", [](SettingsFile& f) { f.settings.video.scale = 3; },
         [](SettingsFile& f) { f.settings.audio.mute = true; },
         [](const SettingsFile& f) {
             EXPECT_EQ(f.settings.video.scale, 3);
             EXPECT_TRUE(f.settings.audio.mute);
         }},
        {"one key: the later wins", R"({"schema": 1, "video": {"scale": 2}})",
         [](SettingsFile& f) { f.settings.video.scale = 3; }, [](SettingsFile& f) { f.settings.video.scale = 4; },
         [](const SettingsFile& f) { EXPECT_EQ(f.settings.video.scale, 4); }},
        {"no file at the start", "", [](SettingsFile& f) { f.settings.disc.path = "a.cue"; },
         [](SettingsFile& f) { f.settings.memcard2.inserted = false; },
         [](const SettingsFile& f) {
             EXPECT_EQ(f.settings.disc.path, "a.cue");
             EXPECT_FALSE(f.settings.memcard2.inserted);
         }},
        {"a mod switched on and a binding", R"({"schema": 1})",
         [](SettingsFile& f) { mod_enabled_write(f.document, "fast_forward", true); },
         [](SettingsFile& f) { f.settings.input.keyboard["up"] = {"W"}; },
         [](const SettingsFile& f) {
             EXPECT_TRUE(mod_enabled_read(f.document, "fast_forward"));
             EXPECT_EQ(f.settings.keyboard_binding("up"), InputList{"W"});
         }},
        {"a binding reset to its default and another device's binding",
         R"({"schema": 1, "input": {"keyboard": {"up": "W"}}})",
         [](SettingsFile& f) { f.settings.input.keyboard.erase("up"); },
         [](SettingsFile& f) { f.settings.input.gamepad["up"] = {"south"}; },
         [](const SettingsFile& f) {
             EXPECT_EQ(f.settings.input.keyboard.count("up"), 0u);
             EXPECT_EQ(f.settings.gamepad_binding("up"), InputList{"south"});
         }},
        {"two mods, one switched off", R"({"schema": 1, "mods": {"a": {"enabled": true}}})",
         [](SettingsFile& f) { mod_enabled_write(f.document, "a", false); },
         [](SettingsFile& f) { mod_enabled_write(f.document, "b", true); },
         [](const SettingsFile& f) {
             EXPECT_FALSE(mod_enabled_read(f.document, "a"));
             EXPECT_TRUE(mod_enabled_read(f.document, "b"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_scratch_dir();
        if (!c.start.empty()) write(path_join(dir, "settings.json"), c.start);
        SettingsFile first, later;
        first.load(dir);
        later.load(dir);
        c.first(first);
        c.later(later);
        std::string error;
        ASSERT_TRUE(first.save(&error)) << error;
        ASSERT_TRUE(later.save(&error)) << error;
        SettingsFile back;
        back.load(dir);
        EXPECT_TRUE(back.messages.empty()) << back.messages[0];
        c.expect(back);
        c.expect(later);  // the later one's record holds the earlier one's change
        EXPECT_EQ(later.text, read(back.path)) << "what it wrote is what it holds";

        // The earlier one saves again: with no new change it writes nothing; with one, that
        // change alone goes over the file, and the later one's stay.
        const std::string both = read(back.path);
        ASSERT_TRUE(first.save(&error)) << error;
        EXPECT_EQ(read(back.path), both);
        first.settings.video.fullscreen = true;
        ASSERT_TRUE(first.save(&error)) << error;
        back.load(dir);
        c.expect(back);
        EXPECT_TRUE(back.settings.video.fullscreen);
    }
}

// The file changed by another program (an editor, the game's menu) between this one's load and
// its save: the save keeps everything the other wrote (also keys it does not know, in their
// places) and adds its own change. A file another
// program made unreadable is moved aside, one it removed is written anew, and one of a newer
// schema is left alone.
TEST(SettingsFile, AFileChangedByAnotherProgramKeepsItsChanges) {
    const std::string start = "{\"schema\": 1, \"video\": {\"scale\": 2}}";
    struct Case {
        const char* what;
        std::string meanwhile;  // "": the file removed
        bool saved;
        std::string broken;  // what settings.json.broken holds afterwards ("": none)
        int32_t scale;       // of the file afterwards
        std::vector<std::string> kept = {};  // texts the file holds afterwards, the other's keys in their places
    } cases[] = {
        {"a value changed and keys added",
         "{\"watchdog\": 30, \"schema\": 1, \"video\": {\"scale\": 5, \"window\": [640, 480]}, \"later\": {\"x\": 1}}", true, "",
         5, {"{\n  \"watchdog\": 30,\n  \"schema\": 1,\n", "\"window\": [640, 480]", "\"later\": {\n    \"x\": 1\n  }"}},
        {"made unreadable", "{\"video\": ", true, "{\"video\": ", 2},
        {"removed", "", true, "", 2},
        {"a newer schema", "{\"schema\": 2, \"video\": {\"scale\": 7}}", false, "", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_scratch_dir();
        const std::string path = path_join(dir, "settings.json");
        write(path, start);
        SettingsFile file;
        file.load(dir);
        file.settings.audio.mute = true;
        if (c.meanwhile.empty())
            ASSERT_EQ(unlink(path.c_str()), 0);
        else
            write(path, c.meanwhile);
        std::string error;
        EXPECT_EQ(file.save(&error), c.saved) << error;
        if (!c.saved) {
            EXPECT_EQ(error, path + " has a newer schema: not written");
            EXPECT_EQ(read(path), c.meanwhile);
            continue;
        }
        EXPECT_EQ(path_is_file(path + ".broken"), !c.broken.empty());
        if (!c.broken.empty()) {
            EXPECT_EQ(read(path + ".broken"), c.broken);
        }
        SettingsFile back;
        back.load(dir);
        EXPECT_EQ(back.settings.video.scale, c.scale);
        EXPECT_TRUE(back.settings.audio.mute);
        EXPECT_EQ(file.settings.video.scale, c.scale) << "the record takes the other's change";
        const std::string text = read(path);
        for (const std::string& kept : c.kept) EXPECT_NE(text.find(kept), std::string::npos) << kept << "\nin\n" << text;
    }
}

// Writers that save at one moment, each a process of its own with its own file, as launchers
// and games are: every change of every writer is in the file at the end. Half of them may name
// the file through a link in another folder: they take the lock of the folder where the file is
// replaced, as those that name it do.
TEST(SettingsFile, ProcessesSavingAtOnceLoseNothing) {
    constexpr int WRITERS = 6, ROUNDS = 12;
    for (const bool through_a_link : {false, true}) {
        SCOPED_TRACE(through_a_link ? "half of them through a link" : "all by its name");
        const std::string dir = make_scratch_dir(), link_dir = make_scratch_dir();
        write(path_join(dir, "settings.json"), "{\"schema\": 1}");
        if (through_a_link) {
            ASSERT_EQ(symlink(path_join(dir, "settings.json").c_str(), path_join(link_dir, "settings.json").c_str()), 0);
        }
        auto key = [](int w, int r) { return "w" + std::to_string(w) + "r" + std::to_string(r); };
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> writers;
        for (int w = 0; w < WRITERS; w++) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(start[1]);
                SettingsFile file;
                file.load(through_a_link && w % 2 ? link_dir : dir);
                char go;
                if (::read(start[0], &go, 1) != 0) _exit(2);  // the start: the parent closes its end
                for (int r = 0; r < ROUNDS; r++) {
                    mod_enabled_write(file.document, key(w, r), true);
                    if (!file.save(nullptr)) _exit(1);
                }
                _exit(0);
            }
            writers.push_back(pid);
        }
        close(start[0]);
        close(start[1]);
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        SettingsFile back;
        back.load(dir);
        int missing = 0;
        for (int w = 0; w < WRITERS; w++)
            for (int r = 0; r < ROUNDS; r++) missing += !mod_enabled_read(back.document, key(w, r));
        EXPECT_EQ(missing, 0) << read(back.path);
    }
}

// Another program (an older or newer version, an editor: here a process of its own) writes
// values this version does not take (a scale out of its range, a renderer of a later version, a
// key name and a second player it has no word for), one it takes (the scaling) and a key it does
// not know: before this one loads the file, between its load and its save, or between its load
// and a frame that takes the other's save. Each way, the save reads the file as a load does: the
// values it does not take become those their warnings name, in the warnings' own words, the
// other's scaling and key stay, this one's changes go over them, and the file ends byte for byte
// the same; the game program accepts it.
TEST(SettingsFile, ASaveTakesTheFileAsALoadReadsItWhicheverCameFirst) {
    const std::string theirs =
        R"({"schema": 1, "video": {"scale": 99, "renderer": "vulkan2", "scaling": "stretch"}, )"
        R"("input": {"keyboard": {"up": "NoSuchKey"}, "player2": "third"}, "later": {"x": 1}})";
    const std::vector<std::string> warnings = {
        "video.scale: expected a whole number from 1 to 16; using 2",
        "video.renderer: expected \"software\" or \"gpu\"; using \"software\"",
        "input.keyboard.up: unknown key \"NoSuchKey\"; using the default",
        "input.player2: expected \"off\", \"first\" or \"second\"; using \"off\"",
    };
    enum When { BEFORE_THE_LOAD, BEFORE_THE_SAVE, BEFORE_A_FRAME_TAKES_IT };
    const struct {
        const char* what;
        When when;
    } orders[] = {
        {"the other's write before the load", BEFORE_THE_LOAD},
        {"the other's write between the load and the save", BEFORE_THE_SAVE},
        {"the other's write taken by a frame before the save", BEFORE_A_FRAME_TAKES_IT},
    };
    std::vector<std::string> ends;
    std::string last_path;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        const std::string dir = make_scratch_dir();
        const std::string path = path_join(dir, "settings.json");
        write(path, "{\"schema\": 1}");
        if (order.when == BEFORE_THE_LOAD) {
            ASSERT_TRUE(write_from_another_process(path, theirs));
        }
        SettingsFile file;
        file.load(dir);
        if (order.when != BEFORE_THE_LOAD) {
            ASSERT_TRUE(write_from_another_process(path, theirs));
        }
        if (order.when == BEFORE_A_FRAME_TAKES_IT) {
            ASSERT_TRUE(file.take_other_save());
        }
        file.settings.audio.mute = true;
        file.settings.video.fullscreen = true;
        std::string error;
        ASSERT_TRUE(file.save(&error)) << error;
        EXPECT_EQ(file.messages, warnings) << "the warnings of the file as it stood";
        const std::string text = read(path);
        EXPECT_EQ(file.text, text);
        for (const char* holds : {"\"scale\": 2", "\"renderer\": \"software\"", "\"scaling\": \"stretch\"",
                                  "\"player2\": \"off\"", "\"later\": {\n    \"x\": 1\n  }", "\"mute\": true",
                                  "\"fullscreen\": true"})
            EXPECT_NE(text.find(holds), std::string::npos) << holds << " in\n" << text;
        EXPECT_EQ(text.find("NoSuchKey"), std::string::npos) << text;
        SettingsFile back;
        back.load(dir);
        EXPECT_EQ(back.messages, std::vector<std::string>{}) << "nothing left that this version does not take";
        ends.push_back(text);
        last_path = path;
    }
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_EQ(ends[2], ends[0]);
    const program_run run = run_program(QLM_GAME_BINARY, {"--config", last_path, "--print-settings"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

// A save meets the folder's lock held by another program's save (here: the test's own lock):
// it says at once that it waits, and saves once the other lets go; when the other holds it
// past the wait, the save is refused with the reason, the file stays as it was, and the change
// is kept for the next save.
TEST(SettingsFile, ASaveWaitsForAnotherProgramsLockAndThenSavesOrIsRefused) {
    const std::string dir = make_scratch_dir();
    const std::string path = path_join(dir, "settings.json");
    write(path, "{\"schema\": 1}");
    const std::string waiting = path + ": waiting up to 5 seconds for the lock of its folder " + dir +
                                ", which another program holds, to save it";
    for (const bool let_go : {true, false}) {
        SCOPED_TRACE(let_go ? "the other lets go" : "the other holds on");
        write(path, "{\"schema\": 1}");
        SettingsFile file;
        file.load(dir);
        file.settings.audio.mute = true;
        held_folder_lock other(dir);
        ASSERT_TRUE(other.held()) << other.why_not();
        std::vector<std::string> said;
        std::string error;
        const bool saved = file.save(&error, [&](const std::string& line) {
            said.push_back(line);
            if (let_go) other.release();
        });
        EXPECT_EQ(said, std::vector<std::string>{waiting});
        EXPECT_EQ(saved, let_go) << error;
        EXPECT_EQ(read(path).find("\"mute\": true") != std::string::npos, let_go) << read(path);
        if (let_go) continue;
        EXPECT_EQ(error, "cannot save " + path +
                             ": another program has held the lock of its folder for 5 seconds; the changes are kept "
                             "for the next save");
        EXPECT_EQ(read(path), "{\"schema\": 1}");
        other.release();
        said.clear();
        ASSERT_TRUE(file.save(&error, [&](const std::string& line) { said.push_back(line); })) << error;
        EXPECT_EQ(said, std::vector<std::string>{});
        EXPECT_NE(read(path).find("\"mute\": true"), std::string::npos) << "the kept change: " << read(path);
    }

    // Through a link, the lock is that of the folder of the file it names: the link's own folder
    // held does not hold the save up, the target's does.
    const std::string link_dir = make_scratch_dir();
    const std::string link = path_join(link_dir, "settings.json");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    SettingsFile linked;
    linked.load(link_dir);
    std::vector<std::string> said;
    {
        held_folder_lock link_folder(link_dir);
        linked.settings.video.scale = 3;
        ASSERT_TRUE(linked.save(nullptr, [&](const std::string& line) { said.push_back(line); }));
        EXPECT_EQ(said, std::vector<std::string>{});
    }
    held_folder_lock target_folder(dir);
    linked.settings.video.scale = 4;
    linked.save(nullptr, [&](const std::string& line) {
        said.push_back(line);
        target_folder.release();
    });
    EXPECT_EQ(said, std::vector<std::string>{link + ": waiting up to 5 seconds for the lock of its folder " + dir +
                                             ", which another program holds, to save it"});
}

// A file system without locks (flock fails with ENOLCK on a network file system without a lock
// service): the save goes on without the lock, and the first such save says so; the later ones
// do not say it again.
TEST(SettingsFile, ASaveWithoutLocksSaysSoOnce) {
    const std::string dir = make_scratch_dir();
    const std::string path = path_join(dir, "settings.json");
    file_lock_call = [](int, int) {
        errno = ENOLCK;
        return -1;
    };
    SettingsFile file;
    file.load(dir);
    std::vector<std::string> warnings;
    for (const int scale : {3, 4}) {
        file.settings.video.scale = scale;
        std::string error;
        EXPECT_TRUE(file.save(&error)) << error;
        warnings.push_back(file.save_warning);
    }
    file_lock_call = flock;
    EXPECT_EQ(warnings, (std::vector<std::string>{"saved " + path + " without the lock of its folder " + dir + " (" +
                                                      strerror(ENOLCK) +
                                                      "): another program that saves it at the same moment could "
                                                      "undo this change",
                                                  ""}));
    SettingsFile back;
    back.load(dir);
    EXPECT_EQ(back.settings.video.scale, 4);
}

// Another program saves while this one holds the file (a launcher's pages): this one takes the
// file as it is then, keeping its own changes that are not saved yet over it, and the next save
// writes those alone. A file as this one knows it, gone or broken changes nothing.
TEST(SettingsFile, AnotherProgramsSaveIsTakenWithThisOnesUnsavedChangesOverIt) {
    const std::string dir = make_scratch_dir();
    const std::string path = path_join(dir, "settings.json");
    write(path, "{\"schema\": 1, \"video\": {\"scaling\": \"fit\"}}");
    SettingsFile file;
    file.load(dir);
    EXPECT_FALSE(file.take_other_save()) << "as it was read";
    file.settings.audio.mute = true;  // not saved yet (a refused save's change)

    const pid_t other = fork();  // another program: its own file, its own change, its own save
    ASSERT_GE(other, 0);
    if (other == 0) {
        SettingsFile theirs;
        theirs.load(dir);
        theirs.settings.video.scaling = "stretch";
        mod_enabled_write(theirs.document, "fast_forward", true);
        _exit(theirs.save(nullptr) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_TRUE(file.take_other_save());
    EXPECT_EQ(file.settings.video.scaling, "stretch");
    EXPECT_TRUE(mod_enabled_read(file.document, "fast_forward"));
    EXPECT_TRUE(file.settings.audio.mute) << "this one's change stays";
    EXPECT_FALSE(file.take_other_save()) << "taken once";
    ASSERT_TRUE(file.save(nullptr));
    SettingsFile back;
    back.load(dir);
    EXPECT_EQ(back.settings.video.scaling, "stretch");
    EXPECT_TRUE(back.settings.audio.mute);
    EXPECT_TRUE(mod_enabled_read(back.document, "fast_forward"));
    EXPECT_FALSE(file.take_other_save()) << "its own save";

    for (const char* meanwhile : {"{\"video\": ", ""}) {
        SCOPED_TRACE(*meanwhile ? "broken" : "gone");
        if (*meanwhile)
            write(path, meanwhile);
        else
            ASSERT_EQ(unlink(path.c_str()), 0);
        EXPECT_FALSE(file.take_other_save());
        EXPECT_EQ(file.settings.video.scaling, "stretch");
        EXPECT_TRUE(file.settings.audio.mute);
    }
}

}}  // namespace
}  // namespace kestrune
