// The disc check: the .cue reader, the hashing worker with progress and cancel, and the
// application object's disc: paths typed, dropped or chosen, finished checks written into the
// settings, the first page; and in a build without the disc's digest, the game program's
// identification as a child that a cancel, the time limit and the launcher's end kill, with
// a proof that holds only while the BIN stays the file identified. Every BIN is generated
// here; a test revision stands for the disc, shell scripts for the game program.
#include <SDL3/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <memory>
#include <string>
#include <vector>

#include "launcher/app.h"
#include "launcher/play_page.h"
#include "runtime/core/sha.h"
#include "runtime/textures/png_io.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "menu/ui_style.h"
#include "support/imgui_driver.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// The BINs below are sized in multiples of this, so the number of 4 MiB reads the worker makes for
// one is known beforehand: 12 * MiB takes three.
constexpr size_t MiB = 1024 * 1024;

// Makes repeatable content: byte i is the low eight bits of (i * 131 + seed) >> 3. Seed 7 begins
// 0, 17, 33 and seed 8 begins 1, 17, 33, so two seeds give files of one size with different
// digests. The pattern repeats after 2048 bytes, because 131 is odd and the result depends on the
// sum modulo 2048.
std::string bytes_of(size_t size, uint8_t seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 131 + seed) >> 3);
    return data;
}

// Computes the expected digest with the runtime's own SHA-1 functions, in one update over the
// whole string, where the worker reads the file in pieces. Both must come to the same text.
std::string sha1_of(const std::string& data) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data.data(), data.size());
    uint8_t digest[20];
    // Twenty digest bytes make 40 hex digits; the last place holds the terminating zero that the
    // conversion to std::string relies on.
    char hex[41];
    sha1_final(&ctx, digest);
    sha1_hex(digest, hex);
    return hex;
}

// The digest and the size are taken from data, so a BIN holding exactly these bytes passes as the
// disc. The name given here is the one that the expected messages and status texts repeat.
DiscRevision test_revision(const std::string& data) {
    return {"Test disc (TEST-00001)", "TEST-00001", sha1_of(data), "test.cue", "PAL", data.size()};
}

// Moves a file's modification time by seconds.
void shift_mtime(const std::string& path, int seconds) {
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // utimensat sets both times at once, so the access time is handed back as it was read and only
    // the second entry, the modification time, is moved.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Signal 0 sends nothing and just asks whether the process exists. A child that was killed but not
// yet waited for still exists as a zombie, so true means that it was reaped as well. Any other
// error, such as a missing permission, counts as still there.
bool process_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// What a disc the game finds none of its data on means, in the user's words, with what the game
// did not find ("ITEM: WHAT").
std::string not_the_game(const std::string& missed) {
    // The wording stands here once, since several tests build the whole refusal from it: the BIN's
    // path, " is not ", the disc's name, a colon and then this text.
    return "this is another disc, or the image is damaged (what the game did not find: " + missed + ")";
}

// Writes one sheet per case and lets cue_bin_path read it back. A relative name is joined to the
// folder of the sheet, not to the working directory, and an absolute one is taken as it stands.
TEST(CueBinPath, NamesTheBinOfItsFirstFileLine) {
    std::string dir = make_scratch_dir();
    struct Case {
        const char* what;
        const char* name;
        std::string text;  // "": the file is not written
        bool ok;
        std::string expected;  // the BIN, or the error after the path
    };
    // The cases fix what counts as a FILE line: the keyword in upper case, at the start of a line
    // or after blanks, and followed by a blank. "No FILE line" and "cannot read its FILE line" are
    // different errors: the second means that the keyword was found but no name could be taken
    // from it. The last sheet has a good FILE line and fails by size alone, 18 + 66560 bytes
    // against a limit of 65536.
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
        // Error texts begin with the path of the sheet, which the table leaves out because the
        // scratch folder differs from run to run.
        if (c.ok) EXPECT_EQ(bin, c.expected) << c.what;
        else EXPECT_EQ(error, path + c.expected) << c.what;
    }
    std::string bin, error;
    EXPECT_TRUE(cue_bin_path(dir + "/abc.bin", bin, error)) << "a BIN is its own, never opened";
    EXPECT_EQ(bin, dir + "/abc.bin");
    EXPECT_FALSE(cue_bin_path(dir + "/missing.cue", bin, error));
    // rfind with position 0 tests for a prefix. What follows the colon is left open, and the
    // assertion prints the whole text on a mismatch.
    EXPECT_EQ(error.rfind("cannot read " + dir + "/missing.cue: ", 0), 0u) << error;
}

// Uses DiscCheck directly, without the App, so the loop can poll state() with no frames drawn. The
// observer fills a vector that the test reads after the state has left DISC_CHECK_RUNNING; reading
// it earlier would race with the worker.
TEST(DiscCheck, HashesInFourMebibyteReadsWithProgress) {
    std::string data = bytes_of(12 * MiB, 1);
    std::string bin = make_scratch_dir() + "/disc.bin";
    put_file(bin, data);
    DiscCheck check({test_revision(data)}, "");
    std::vector<float> seen;
    // Has to be set before start(), or the first read could pass unobserved and the count of three
    // below would not hold.
    check.set_read_observer([&] { seen.push_back(check.progress()); });
    check.start(bin);
    while (check.state() == DISC_CHECK_RUNNING) SDL_Delay(1);
    EXPECT_EQ(check.state(), DISC_CHECK_PASSED) << check.message();
    EXPECT_EQ(check.sha1(), sha1_of(data));
    // 12 MiB in reads of 4 MiB gives three calls, with progress at about 0.33, 0.67 and exactly 1,
    // since a read is counted before its observer runs. This is an ASSERT because the lines below
    // index the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0], 0.0f);
    EXPECT_LT(seen[1], 1.0f);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_EQ(seen[2], 1.0f);
}

// A --print-game-data report whose stage overlays WSTAG200 to WSTAG200 + unusable - 1 are unusable.
std::string report_with_unusable(int unusable) {
    // The usable and unusable overlays add up to 293, so report_with_unusable(3) says 290 usable
    // and lists three. With an argument of 0 the list is empty but still there.
    std::string report = "{\"items\": [], \"stage_overlays\": {\"usable\": " + std::to_string(293 - unusable) +
                         ", \"unusable\": [";
    // The comma goes before each entry but the first, which keeps the JSON valid for any count.
    // The names run upward from WSTAG200, so an argument of 290 ends at WSTAG489.
    for (int i = 0; i < unusable; i++)
        report += std::string(i ? ", " : "") + "{\"name\": \"WSTAG" + std::to_string(200 + i) +
                  "\", \"reason\": \"stage_init: field_map_is_new(0) is not called after the map-data slots\"}";
    return report + "]}}";
}

// The count covers the whole list while the names stop at three: 290 entries give a count of 290
// and WSTAG200 to WSTAG202.
TEST(UnusableMapsInReport, CountsTheUnusableStageOverlaysAndNamesTheFirstThree) {
    struct Case {
        const char* what;
        std::string report;
        int64_t count;
        std::vector<std::string> names;
    };
    // The last three cases are reports that do not fit the expected shape. An entry whose name is
    // not a string still counts and is shown as "?", while a report without the list, or text that
    // is no JSON at all, gives no unusable maps rather than an error.
    const Case cases[] = {
        {"none", report_with_unusable(0), 0, {}},
        {"one", report_with_unusable(1), 1, {"WSTAG200"}},
        {"three", report_with_unusable(3), 3, {"WSTAG200", "WSTAG201", "WSTAG202"}},
        {"290", report_with_unusable(290), 290, {"WSTAG200", "WSTAG201", "WSTAG202"}},
        {"a name that is no text", "{\"stage_overlays\": {\"unusable\": [{\"name\": 7}]}}", 1, {"?"}},
        {"a report of a game without stage overlays", "{\"items\": []}", 0, {}},
        {"no JSON", "port: fatal: out of memory", 0, {}},
    };
    for (const Case& c : cases) {
        const UnusableMaps maps = unusable_maps_in_report(c.report);
        EXPECT_EQ(maps.count, c.count) << c.what;
        EXPECT_EQ(maps.names, c.names) << c.what;
    }
}

// "checked" only when the game can use every map; otherwise how many cannot, which, and what
// entering one does.
TEST(DiscStatusText, IsCheckedOnlyWhenEveryMapCanBeUsed) {
    const std::string disc = "Test disc (TEST-00001)";
    // Holds one, two and more than three maps, because the sentence changes with the number: a
    // singular form, a plain list, and a list ending in "and 287 more", which is 290 less the
    // three names kept.
    const UnusableMaps none, one{1, {"WSTAG204"}}, two{2, {"WSTAG204", "WSTAG310"}},
        many{290, {"WSTAG100", "WSTAG101", "WSTAG102"}};
    struct Case {
        int32_t state;
        // A reference, so the objects it names must outlive the table; they are declared before it
        // in the same test.
        const UnusableMaps& maps;
        std::string status, note;
    };
    // The parts of the note that do not change with the count. The first unusable map is put
    // between note_end and print, as the example of the fatal error the player would see.
    const std::string note_end = " from this disc, which may be damaged or incomplete. You can play, but entering one of "
                                 "these maps stops the game with a fatal error that names it and what failed (\"game "
                                 "data: ";
    const std::string print = " is unusable: ...\"). To mend it, dump the disc again and choose the new image with "
                              "\"Choose a file...\" below.";
    const Case cases[] = {
        {DISC_VERIFIED, none, disc + ", checked", ""},
        {DISC_VERIFIED, one, disc + ": 1 map cannot be used",
         "1 map cannot be used: the game could not import their stage overlays (WSTAG204)" + note_end + "WSTAG204" + print},
        {DISC_VERIFIED, two, disc + ": 2 maps cannot be used",
         "2 maps cannot be used: the game could not import their stage overlays (WSTAG204, WSTAG310)" + note_end +
             "WSTAG204" + print},
        {DISC_VERIFIED, many, disc + ": 290 maps cannot be used",
         "290 maps cannot be used: the game could not import their stage overlays (WSTAG100, WSTAG101, WSTAG102 and 287 "
         "more)" + note_end + "WSTAG100" + print},
        {DISC_NOT_CHECKED, many, "not checked", ""},
    };
    for (const Case& c : cases) {
        // The state decides before the maps do: the last case carries 290 unusable maps and still
        // reads "not checked".
        EXPECT_EQ(disc_status_text(c.state, disc, c.maps), c.status);
        if (c.state == DISC_VERIFIED) {
            EXPECT_EQ(unusable_maps_text(c.maps), c.note);
        }
    }
}

// Pixels of the launcher's red (0xE5534B) in the frame of the App's page.
int red_pixels(App& app, const std::string& shot) {
    // Draws one frame into a picture file and counts in that file, so the test sees what was
    // rendered. A failure gives -1, which neither the comparisons with 0 nor those with a positive
    // least count accept.
    if (!app.frame(shot.c_str())) return -1;
    png_pixels picture = {};
    char err[256] = "";
    if (png_read_rgba(shot.c_str(), 4096, 4096, &picture, err, sizeof err) != 1) return -1;
    const int red = launcher_picture_count(picture, UI_WARNING);
    // The pixels belong to the caller after a successful read, so the count is taken first and the
    // buffer is freed before returning.
    png_pixels_free(&picture);
    return red;
}

// Holds what the tests of a real App share: the launcher's window, the bytes that stand for the
// disc, and options that accept just those bytes. A test writes the BIN itself where it needs one,
// then creates its App from w, a settings folder and the options, which may be changed up to that
// point.
class AppDisc : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no App is built on a
        // window that could not be opened.
        ASSERT_TRUE(w.ok()) << w.error;
        data = bytes_of(12 * MiB, 7);
        options.check_updates = false;
        options.disc_revisions = {test_revision(data)};
    }
    // Frames until the check has ended and its frame was drawn; false when it never ends.
    static bool finish(App& app) {
        // Drawing frames is part of the wait, because the tests read the App's message and
        // settings directly afterwards. 20000 rounds of at least 1 ms bound it, so a check that
        // hangs fails the test after 20 seconds or a little more. With no check running it returns
        // true without drawing.
        for (int i = 0; i < 20000 && app.disc_check.state_field() == DISC_CHECK_RUNNING; i++) {
            app.frame(nullptr);
            SDL_Delay(1);
        }
        return app.disc_check.state_field() != DISC_CHECK_RUNNING;
    }
    // Reads settings.json from the disk, so the tests see what was saved and not what the App
    // holds in memory. It uses EXPECT because the fatal ASSERT macros need a function returning
    // void.
    static JsonValue stored(const SettingsDir& dir) {
        std::string text, error;
        EXPECT_TRUE(read_text_file(path_join(dir.dir, "settings.json"), text, &error)) << error;
        return json_document(text);
    }
    static std::string member(const JsonValue& doc, const char* section, const char* key) {
        const JsonValue* s = json_find_const(doc, section);
        // A missing section or key gives "(none)", which differs from an empty string. A test that
        // expects "" for disc.sha1 therefore also proves that the key is there and was emptied.
        return s != nullptr ? member(*s, key) : "(none)";
    }
    static std::string member(const JsonValue& object, const char* key) {
        const JsonValue* v = json_find_const(object, key);
        return v != nullptr ? v->string : "(none)";
    }
    // These options as a build without the disc's digest, with this game program.
    AppOptions undigested(const std::string& game) const {
        // Works on a copy: the fixture's options keep their digest, and tests can still compare
        // what was stored with sha1_of(data).
        AppOptions o = options;
        o.disc_revisions[0].sha1 = "";
        o.disc_revisions[0].size = 0;
        o.game = game;
        return o;
    }

    LauncherWindow w;
    std::string data;
    AppOptions options;
};

// The check is given the .cue while the bytes are in the BIN it names. The stored path stays the
// .cue the user chose, the stored digest is that of the BIN, and the folder is remembered as
// last_dir.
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
    // Cancels from within the worker's first read, when 8 of the 12 MiB are still to come.
    // Cancelling from the test's own loop could come too late, after the check had passed.
    app.disc_check.set_read_observer([&] { app.disc_check.cancel(); });
    app.set_disc_path(bin);
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.disc_message, "Check cancelled.");
    EXPECT_FALSE(app.disc_message_ok);
    // The folder started without a settings file, so its absence shows that a cancelled check
    // saves nothing, not even the path.
    EXPECT_FALSE(path_is_file(path_join(dir.dir, "settings.json"))) << "nothing to save";
    EXPECT_EQ(app.settings_file->settings.disc.path, "");
}

TEST_F(AppDisc, AnotherBinIsRefusedWithItsDigest) {
    // At 5 MiB its size alone rules it out, yet the file is hashed to the end, because the refusal
    // quotes the digest of the file next to the expected one.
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
    // The stored path is relative and is resolved against the settings folder, which is why the
    // BIN is placed there. The digest is the revision's own, so the disc counts as verified
    // without a check.
    SettingsDir dir = settings_dir_with("{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + sha1_of(data) + "\"}}");
    std::string bin = path_join(dir.dir, "disc.bin");
    put_file(bin, data);
    App app(w.window, w.renderer, dir, options);
    EXPECT_EQ(app.page, PAGE_PLAY) << "verified";
    put_file(bin, bytes_of(12 * MiB, 8));  // same size, other bytes: still counted as verified
    EXPECT_EQ(app.disc_state(), DISC_VERIFIED);
    // The path is given in absolute form although the settings hold "disc.bin". Both name the same
    // file, so the refusal takes the digest away and leaves the relative path as it was written.
    app.set_disc_path(bin);  // Check again
    ASSERT_TRUE(finish(app));
    EXPECT_NE(app.disc_message.find(" is not "), std::string::npos) << app.disc_message;
    EXPECT_EQ(app.disc_state_reason(app.disc_state()), app.disc_message) << "under the status";
    JsonValue doc = stored(dir);
    EXPECT_EQ(member(doc, "disc", "sha1"), "");
    EXPECT_EQ(member(doc, "disc", "path"), "disc.bin");
    EXPECT_EQ(app.disc_state(), DISC_REFUSED);
    // Pictures to look at: the refusal in red under the status of both pages.
    const std::string folder = make_scratch_dir();
    for (int32_t page : {PAGE_DISC, PAGE_PLAY}) {
        app.page = page;
        // Dear ImGui lays out some widgets from what it measured in the frame before, so two
        // frames run after the change of page and the picture is taken from the third.
        app.frame(nullptr);
        app.frame(nullptr);
        EXPECT_GT(red_pixels(app, folder + "/refused-" + page_name(page) + ".png"), 500) << folder;
    }
}

TEST_F(AppDisc, ATruncatedVerifiedBinIsNotCheckedWithoutHashing) {
    SettingsDir dir = settings_dir_with("{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + sha1_of(data) + "\"}}");
    std::string bin = path_join(dir.dir, "disc.bin");
    put_file(bin, data);
    App app(w.window, w.renderer, dir, options);
    ASSERT_EQ(app.disc_state(), DISC_VERIFIED);
    // Half the size differs from the revision's 12 MiB, and this is enough to drop the verified
    // state. Nothing has to be read, so the number of starts stays 0 even after a frame.
    ASSERT_EQ(truncate(bin.c_str(), 6 * MiB), 0);
    EXPECT_EQ(app.disc_state(), DISC_NOT_CHECKED);
    EXPECT_EQ(disc_status_text(app.disc_state(), app.disc_revision_name(), {}), "not checked");
    app.frame(nullptr);
    EXPECT_EQ(app.disc_check.starts(), 0);
}

// The sheet itself is readable, so the message names the BIN it points to and not the .cue. The
// file is looked for before the worker is started.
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
        // How many checks the constructor has begun by itself. It starts one just for a disc that
        // is stored and present but has no digest yet; a missing BIN leaves nothing to hash and a
        // verified one needs nothing.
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
        // The page was chosen while this check was still to run, so it is PAGE_DISC here even
        // though the disc turns out to be the right one.
        if (c.starts == 1) {
            EXPECT_EQ(app.disc_check.path(), path_join(dir.dir, "disc.bin")) << c.what;
            ASSERT_TRUE(finish(app));
            EXPECT_EQ(app.disc_state(), DISC_VERIFIED) << c.what;
        }
    }
}

// The cleaned path shows in two places, the path given to the check and the text in the input
// field, and both must agree. Quotes come off as a pair, so a single quote is treated as a file
// name and looked up in the working directory.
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
    // SDL returns the directory with a separator at its end and as memory the caller must free.
    // The separator is taken off because the expected message adds its own, and the text is copied
    // before SDL_free.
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
        // Marks the message, so the case with nothing but blanks can show that it was left alone.
        app.disc_message = "earlier";
        // These cases look at the path and at whether a check began, so the hashing is cut short
        // after its first read.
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
    // The event merely points into bin, so the string has to stay alive and unchanged until
    // handle_event returns.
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
         bin + " is not Test disc (TEST-00001): " + not_the_game("file table: not found"), false},
    };
    for (const Case& c : cases) {
        std::string game = folder + "/game-" + std::to_string(c.status) + ".sh";
        std::string args = folder + "/args-" + std::to_string(c.status) + ".txt";
        // The quoted 'EOF' keeps the shell from expanding anything in the report, so the JSON
        // arrives exactly as written in the table.
        put_file(game, "#!/bin/sh\necho \"$@\" > '" + args + "'\ncat <<'EOF'\n" + c.report + "\nEOF\nexit " +
                           std::to_string(c.status) + "\n");
        ASSERT_EQ(chmod(game.c_str(), 0755), 0);
        SettingsDir dir = settings_dir_with("");
        App app(w.window, w.renderer, dir, undigested(game));
        app.set_disc_path(bin);
        ASSERT_TRUE(finish(app)) << c.what;
        EXPECT_EQ(app.disc_message, c.message) << c.what;
        EXPECT_EQ(app.disc_message_ok, c.ok) << c.what;
        std::string seen, error;
        ASSERT_TRUE(read_text_file(args, seen, &error)) << error;
        // echo joins the arguments with single blanks, so this one line checks their number, order
        // and spelling.
        EXPECT_EQ(seen, "--disc " + bin + " --print-game-data\n") << c.what;
        // The settings were empty before, so a refused disc leaves the state at DISC_NONE.
        // DISC_REFUSED appears in the tests where the refused file is the stored one.
        EXPECT_EQ(app.disc_state(), c.ok ? DISC_VERIFIED : DISC_NONE) << c.what << ": only a passed check is stored";
        if (!c.ok) continue;
        // What was proven: the BIN's SHA-1, size and time.
        const JsonValue doc = stored(dir);
        // The proof is kept in launcher.identified_disc, apart from disc.sha1. Both hold the
        // digest the worker computed, even though this build had none to compare it with.
        const JsonValue* launcher = json_find_const(doc, "launcher");
        const JsonValue* proof = launcher != nullptr ? json_find_const(*launcher, "identified_disc") : nullptr;
        ASSERT_NE(proof, nullptr) << json_dump(doc);
        EXPECT_EQ(member(*proof, "sha1"), sha1_of(data));
        EXPECT_EQ(json_find_const(*proof, "size")->number, static_cast<double>(data.size()));
        // The time is stored as text, unlike the size, and so it is compared as text.
        EXPECT_EQ(member(*proof, "modified"), std::to_string(file_stamp(bin).modified));
        EXPECT_EQ(member(doc, "disc", "sha1"), sha1_of(data));
    }
}

// Checked only while the BIN is the file the game identified; otherwise not checked, and the
// check offered again: its button, and a launcher started later checks it by itself.
TEST_F(AppDisc, WithoutADigestTheProofHoldsWhileTheBinKeepsItsSizeAndTime) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    // Ends with status 0 and prints no report. That is enough to pass, and with no report there
    // are no unusable maps, so the status reads plainly "checked".
    const std::string game = write_script(folder + "/game", "exit 0\n");
    struct Case {
        const char* what;
        void (*change)(const std::string& bin, const std::string& data);
        int32_t state;
    };
    // Size and time are what is compared, not content. This is why touching the file without
    // changing a byte loses the proof as well: it costs one more check but needs no hashing to
    // find out.
    const Case cases[] = {
        {"the file identified", [](const std::string&, const std::string&) {}, DISC_VERIFIED},
        {"truncated", [](const std::string& bin, const std::string&) { ASSERT_EQ(truncate(bin.c_str(), 6 * MiB), 0); },
         DISC_NOT_CHECKED},
        {"replaced by another of the same size and another time",
         [](const std::string& bin, const std::string& data) {
             put_file(bin, bytes_of(data.size(), 8));
             // Moves the time on explicitly, since two writes close together may get the same time
             // on a coarse file system clock, and the size is the same here.
             shift_mtime(bin, 7);
         },
         DISC_NOT_CHECKED},
        {"the same bytes touched", [](const std::string& bin, const std::string&) { shift_mtime(bin, -7); },
         DISC_NOT_CHECKED},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, because the case before may have cut, replaced or touched
        // it.
        put_file(bin, data);
        SettingsDir dir = settings_dir_with("");
        {
            // The inner block ends this App before the next one starts, so the second reads the
            // settings as the first left them.
            App app(w.window, w.renderer, dir, undigested(game));
            app.set_disc_path(bin);
            ASSERT_TRUE(finish(app)) << c.what;
            ASSERT_EQ(app.disc_state(), DISC_VERIFIED) << c.what << ": " << app.disc_message;
            c.change(bin, data);
            EXPECT_EQ(app.disc_state(), c.state) << c.what;
            EXPECT_EQ(disc_status_text(app.disc_state(), app.disc_revision_name(), app.unusable_maps(app.disc_state())),
                      c.state == DISC_VERIFIED ? "Test disc (TEST-00001), checked" : "not checked")
                << c.what;
            EXPECT_EQ(app.disc_check.starts(), 1) << c.what << ": nothing hashed for the state";
        }
        // Where the proof no longer fits, the constructor starts a check at once; the script
        // passes the file again, and the new proof holds its present size and time.
        App later(w.window, w.renderer, dir, undigested(game));
        EXPECT_EQ(later.disc_check.starts(), c.state == DISC_VERIFIED ? 0 : 1) << c.what << ": checked again at start";
        ASSERT_TRUE(finish(later)) << c.what;
        EXPECT_EQ(later.disc_state(), DISC_VERIFIED) << c.what << ": proven anew";
    }
}

// The stage overlays the game identifies a disc without: the disc passes and Play stays, but
// the Disc and Play pages say how many maps cannot be used (in red) instead of "checked", the
// Disc page names them and what entering one does, and the proof keeps them for a launcher
// started later, which checks nothing again.
TEST_F(AppDisc, WithoutADigestTheMapsTheGameCannotUseAreShownAndKept) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    put_file(bin, data);
    struct Case {
        int unusable;
        std::string status;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, "Test disc (TEST-00001), checked", {}},
        {1, "Test disc (TEST-00001): 1 map cannot be used", {"WSTAG200"}},
        {5, "Test disc (TEST-00001): 5 maps cannot be used", {"WSTAG200", "WSTAG201", "WSTAG202"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unusable);
        // The number in the name gives each case a script of its own, and the same number marks
        // the pictures.
        const std::string game = write_script(folder + "/game-" + std::to_string(c.unusable),
                                              "cat <<'EOF'\n" + report_with_unusable(c.unusable) + "\nEOF\n");
        SettingsDir dir = settings_dir_with("");
        {
            App app(w.window, w.renderer, dir, undigested(game));
            app.page = PAGE_DISC;
            app.set_disc_path(bin);
            ASSERT_TRUE(finish(app));
            const DiscState state = app.disc_state();
            ASSERT_EQ(state, DISC_VERIFIED) << app.disc_message;
            EXPECT_EQ(app.disc_message, "This is Test disc (TEST-00001) (identified by its data).");
            EXPECT_EQ(disc_status_text(state, app.disc_revision_name(), app.unusable_maps(state)), c.status);
            // The number of unusable maps does not touch the state: with five of them the disc is
            // still DISC_VERIFIED and Play is ready.
            EXPECT_EQ(play_block(app.play, state, app.settings_file->state, true), PLAY_READY);
            const int disc_red = red_pixels(app, folder + "/disc-" + std::to_string(c.unusable) + ".png");
            app.page = PAGE_PLAY;
            const int play_red = red_pixels(app, folder + "/play-" + std::to_string(c.unusable) + ".png");
            if (c.unusable == 0) {
                EXPECT_EQ(disc_red, 0);
                EXPECT_EQ(play_red, 0);
            } else {
                // The Disc page's status and its note of several lines; the Play page's status.
                EXPECT_GT(disc_red, 3 * play_red) << "see " << folder;
                EXPECT_GT(play_red, 50) << "see " << folder;
            }
        }
        const JsonValue doc = stored(dir);
        const JsonValue* launcher = json_find_const(doc, "launcher");
        const JsonValue* proof = launcher != nullptr ? json_find_const(*launcher, "identified_disc") : nullptr;
        ASSERT_NE(proof, nullptr);
        const JsonValue* count = json_find_const(*proof, "unusable_maps");
        // The count is written even when it is 0, so a proof without unusable maps still has the
        // member.
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->number, c.unusable);
        // Starts from the settings alone. No check runs, so the count and the names can come from
        // nowhere but the stored proof; with five maps it knows the count of 5 and three names.
        App later(w.window, w.renderer, dir, undigested(game));
        EXPECT_EQ(later.disc_check.starts(), 0);
        const UnusableMaps maps = later.unusable_maps(later.disc_state());
        EXPECT_EQ(maps.count, c.unusable);
        EXPECT_EQ(maps.names, c.names);
        EXPECT_EQ(later.page, PAGE_PLAY);
    }
}

// disc.sha1 and a proof of another file prove nothing; the stored disc is checked and, when
// the game does not know it, loses its digest.
TEST_F(AppDisc, WithoutADigestAMadeUpDigestProvesNothing) {
    std::string folder = make_scratch_dir();
    const std::string game = write_script(folder + "/game", "echo '{\"items\": [{\"name\": \"file table\", "
                                                          "\"status\": \"not found\"}]}'\nexit 1\n");
    std::string random(1 * MiB, '\0');
    for (size_t i = 0; i < random.size(); i++) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string digest = sha1_of(random);
    const std::string made_up = "0123456789abcdef0123456789abcdef01234567";
    struct Case {
        const char* what;
        std::string launcher;  // the settings' "launcher" object
        std::string sha1;
    };
    // Left open within the value of "modified"; a case adds its time and closes the string and
    // both objects with "0\"}}" or the like. Digest and size are the BIN's real ones, so what
    // makes a proof fail is the part a case changes.
    const std::string proof_of = "{\"identified_disc\": {\"sha1\": \"" + digest + "\", \"size\": " +
                                 std::to_string(random.size()) +
                                 ", \"unusable_maps\": 0, \"unusable_map_names\": [], \"modified\": \"";
    // From a digest with no proof to a proof that nearly fits: in the last case digest and size
    // are right and the time alone is wrong. Each must lead to a check, even where disc.sha1 is
    // the true digest of the file, since without the game's word that says nothing about which
    // disc it is.
    const Case cases[] = {
        {"any 40 digits", "{}", made_up},
        {"the BIN's own digest", "{}", digest},
        {"a proof of another digest", proof_of + "0\"}}", made_up},
        {"a proof of another time", proof_of + "12345\"}}", digest},
    };
    for (const Case& c : cases) {
        SettingsDir dir = settings_dir_with("{\"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" + c.sha1 +
                                            "\"}, \"launcher\": " + c.launcher + "}");
        put_file(path_join(dir.dir, "disc.bin"), random);
        App app(w.window, w.renderer, dir, undigested(game));
        EXPECT_EQ(app.page, PAGE_DISC) << c.what;
        EXPECT_EQ(app.disc_check.starts(), 1) << c.what << ": not counted as checked, so checked at start";
        ASSERT_TRUE(finish(app)) << c.what;
        EXPECT_EQ(app.disc_state(), DISC_REFUSED) << c.what;
        EXPECT_EQ(app.disc_state_reason(DISC_REFUSED),
                  path_join(dir.dir, "disc.bin") + " is not Test disc (TEST-00001): " + not_the_game("file table: not found"))
            << c.what;
        // The script refuses the file, so the digest that came with the settings is emptied and
        // the next start will not find it either.
        EXPECT_EQ(member(stored(dir), "disc", "sha1"), "") << c.what;
    }
}

// A check identifying a disc: the page says so; Cancel ends the game program at once, and so
// does the launcher's end, which never waits for it (the program would sleep for an hour).
TEST_F(AppDisc, CancelAndTheLaunchersEndKillTheIdentificationAtOnce) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    put_file(bin, data);
    const std::string pid_file = folder + "/pid";
    // exec replaces the shell with sleep under the same process number, so the number written is
    // that of the program to be ended. Without it the shell could be killed while its child slept
    // on.
    const std::string game = write_script(folder + "/game", "echo $$ > '" + pid_file + "'\nexec sleep 3600\n");
    for (bool by_cancel : {true, false}) {
        SCOPED_TRACE(by_cancel ? "Cancel" : "the launcher's end");
        // The second round would otherwise find the first round's file and watch a process that
        // ended long ago.
        remove(pid_file.c_str());
        // Held by a pointer so that the second round can end the App in the middle of the test,
        // with the other objects still alive.
        auto app = std::make_unique<App>(w.window, w.renderer, settings_dir_with(""), undigested(game));
        app->page = PAGE_DISC;
        app->set_disc_path(bin);
        for (int i = 0; i < 20000 && !(app->disc_check.identifying() && file_exists(pid_file)); i++) {
            app->frame(nullptr);
            SDL_Delay(1);
        }
        ASSERT_TRUE(app->disc_check.identifying());
        pid_t pid = 0;
        // The shell creates the file before it writes the number into it, so an empty file is
        // possible here. atoi then gives 0 and the loop reads again.
        for (int i = 0; i < 1000 && pid == 0; i++) {
            pid = static_cast<pid_t>(atoi(read_file(pid_file).c_str()));
            if (pid == 0) SDL_Delay(1);
        }
        ASSERT_GT(pid, 0);
        ASSERT_FALSE(process_gone(pid));
        if (by_cancel) {
            // The page: the whole BIN hashed, in a bar of the dark preset's fill, and what runs now.
            const std::string shot = folder + "/identifying.png";
            ASSERT_TRUE(app->frame(shot.c_str()));
            png_pixels picture = {};
            char err[256] = "";
            ASSERT_EQ(png_read_rgba(shot.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
            // The colours go into a style of the test's own, which leaves the style the App is
            // drawing with untouched.
            ImGuiStyle dark;
            ImGui::StyleColorsDark(&dark);
            const ImU32 fill = ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_PlotHistogram]);
            // ImGui packs a colour with red in the lowest byte, the picture count takes 0xRRGGBB,
            // so red and blue change places and alpha is dropped: 0xFF00B3E6 becomes 0xE6B300.
            const uint32_t rgb = (fill & 0xFF) << 16 | (fill >> 8 & 0xFF) << 8 | (fill >> 16 & 0xFF);
            EXPECT_GT(launcher_picture_count(picture, rgb), 5000) << "the full progress bar";
            png_pixels_free(&picture);
        }
        const Uint64 start = SDL_GetTicks();
        if (by_cancel) {
            app->disc_check.cancel();  // what the page's Cancel button does
            ASSERT_TRUE(finish(*app));
            EXPECT_EQ(app->disc_message, "Check cancelled.");
            EXPECT_EQ(app->disc_state(), DISC_NONE);
        } else {
            app.reset();
        }
        // One minute is generous for a slow machine and still far below the hour the program would
        // sleep, so a launcher that waited for it cannot pass.
        EXPECT_LT(SDL_GetTicks() - start, 60000u) << "waited for the program instead of ending it";
        EXPECT_TRUE(process_gone(pid)) << "killed and reaped";
    }
}

// The App on the Disc page, drawn by the headless driver (no window).
struct DrivenDiscPage {
    explicit DrivenDiscPage(const AppOptions& options, const SettingsDir& dir = settings_dir_with(""))
        : ui([this] {
              app->prepare_frame();
              app->draw();
          }) {
        ui.in_window = false;
        // The App is made after the driver, in the body of the constructor. The callback uses app,
        // so no frame may run before this line.
        app = std::make_unique<App>(nullptr, nullptr, dir, options);
        app->page = PAGE_DISC;
    }
    // Frames until the check has ended, then two more; the last.
    const UiFrame& finish() {
        for (int i = 0; i < 20000 && app->disc_check.state_field() == DISC_CHECK_RUNNING; i++) {
            ui.frame();
            SDL_Delay(1);
        }
        return ui.frames(2);
    }
    std::unique_ptr<App> app;
    ImguiDriver ui;
};

// Turns 0xRRGGBB into ImGui's packed form, the one in which the driver reports the colour of a
// text.
ImU32 u32(uint32_t rgb) { return ImGui::ColorConvertFloat4ToU32(rgb_color(rgb)); }

// A check as the Disc page shows it: what is checked, the bar with its share hashed and
// Cancel while it runs; then the result in green and the disc's status.
TEST(DiscPage, ACheckShowsItsProgressThenItsResultInGreen) {
    ScratchDir dir;
    const std::string bin = dir / "disc.bin";
    const std::string data = bytes_of(12 * MiB, 5);
    write_file(bin, data);
    AppOptions options;
    options.check_updates = false;
    options.disc_revisions = {test_revision(data)};
    DrivenDiscPage d(options);
    // The worker waits after its first 4 MiB until the page was looked at.
    std::atomic<bool> looked{false};
    std::atomic<int> reads{0};
    d.app->disc_check.set_read_observer([&] {
        // Holds up the first read and lets the later ones through. The counter and the flag are
        // atomic because the worker and the test both use them.
        if (reads++ == 0)
            while (!looked) SDL_Delay(1);
    });
    d.app->set_disc_path(bin);
    // Waits for the worker's first read, for about five seconds at the least, so that the frames
    // drawn next already show its progress.
    for (int i = 0; i < 5000 && reads == 0; i++) SDL_Delay(1);
    const UiFrame& running = d.ui.frames(2);
    // Released as soon as the frames are drawn and before they are examined, so the worker goes on
    // whatever the expectations find.
    looked = true;
    EXPECT_TRUE(running.shows("Checking " + bin)) << running.text;
    EXPECT_NE(running.run_of("SHA-1 33%"), nullptr) << running.text;
    EXPECT_NE(running.find("Cancel"), nullptr);
    EXPECT_EQ(running.find("Use this path"), nullptr) << "nothing else while it runs";
    EXPECT_TRUE(running.shows("checking...")) << running.text;

    const UiFrame& passed = d.finish();
    EXPECT_TRUE(passed.shows("This is Test disc (TEST-00001).")) << passed.text;
    EXPECT_EQ(passed.color_of("This is Test disc"), u32(0x6CC070));
    EXPECT_TRUE(passed.shows("Test disc (TEST-00001), checked")) << passed.text;
    // An unusable map would turn this status red, so its colour is checked apart from its text.
    EXPECT_NE(passed.color_of("Test disc (TEST-00001), checked"), u32(0xE5534B));
    EXPECT_NE(passed.find("Check again"), nullptr);
}

// A stored disc that is not the game, checked as the launcher starts: the Disc and Play pages
// read "refused" in red with the reason under it, not "not checked", and offer the check again;
// once the BIN is another file it reads "not checked" again.
TEST(DiscPage, AStoredDiscRefusedAtStartReadsRefusedOnTheDiscAndPlayPages) {
    const std::string data = bytes_of(2 * MiB, 5);
    AppOptions options;
    options.check_updates = false;
    options.disc_revisions = {test_revision(data)};
    const SettingsDir dir = settings_dir_with("{\"schema\": 1, \"disc\": {\"path\": \"holiday.bin\"}}");
    const std::string bin = path_join(dir.dir, "holiday.bin");
    // Differs from the revision in size and content, 3 MiB against 2 MiB. The size does not
    // shorten the check: the reason must quote the digest of this file.
    const std::string other = bytes_of(3 * MiB, 9);
    write_file(bin, other);
    DrivenDiscPage d(options, dir);
    EXPECT_EQ(d.app->disc_check.starts(), 1) << "not checked: checked at start";
    const std::string why = bin + " is not Test disc (TEST-00001): its SHA-1 is " + sha1_of(other) + ", expected " +
                            sha1_of(data) + " (a Redump dump, as one .bin with its .cue)";
    struct Page {
        int32_t page;
        const char* status;  // the row that holds the state
    };
    // In the first round finish() waits for the check begun at start; in the second it has ended,
    // and the call just draws the other page. On the Play page the row has no label, hence the
    // empty first cell.
    for (const Page& p : {Page{PAGE_DISC, "| Status | refused |"}, Page{PAGE_PLAY, "| | refused |"}}) {
        SCOPED_TRACE(page_name(p.page));
        d.app->page = p.page;
        const UiFrame& f = d.finish();
        EXPECT_TRUE(f.shows(p.status)) << f.text;
        const UiTextRun* status = f.run_of("refused");
        ASSERT_NE(status, nullptr) << f.text;
        EXPECT_EQ(status->color, u32(0xE5534B));
        EXPECT_FALSE(f.shows("not checked")) << f.text;
        EXPECT_TRUE(f.shows(why)) << f.text;
        const UiTextRun* reason = f.run_beginning(why, status);
        ASSERT_NE(reason, nullptr) << "the reason under it: " << f.text;
        // The top of the reason may overlap the bottom of the status by less than one pixel, which
        // leaves room for rounding in the layout.
        EXPECT_GT(reason->min.y, status->max.y - 1);
        EXPECT_EQ(reason->color, u32(0xE5534B));
        // The stored disc and the last check are the same file here, so the reason belongs under
        // the status and must not appear a second time under the path field.
        EXPECT_EQ(count_lines_containing(f.text, " is not Test disc"), 1) << "said once: " << f.text;
    }
    d.app->page = PAGE_DISC;
    const UiItem* again = d.ui.frame().find("Check again");
    ASSERT_NE(again, nullptr) << d.ui.last().text;
    // One sector of 2352 bytes more. The refusal was for the file as it was, so the changed size
    // takes the state back to "not checked" and the button from "Check again" to "Check".
    write_file(bin, bytes_of(3 * MiB + 2352, 9));
    const UiFrame& changed = d.ui.frames(2);
    EXPECT_TRUE(changed.shows("| Status | not checked |")) << changed.text;
    EXPECT_NE(changed.find("Check"), nullptr) << changed.text;
    EXPECT_FALSE(changed.shows("| | " + why)) << "no refusal under the status: " << changed.text;
    // The old message stays on the page but has moved: it is now the result of the last check
    // under the field and no longer the reason for the status.
    EXPECT_EQ(count_lines_containing(changed.text, why), 1) << "the last check's result under the field";
    ASSERT_TRUE(d.ui.click("Check"));
    EXPECT_EQ(d.app->disc_check.starts(), 2);
    const UiFrame& refused_again = d.finish();
    EXPECT_TRUE(refused_again.shows("| Status | refused |")) << refused_again.text;

    // Another file that fails is named under the path field; the stored disc stays refused, its
    // reason under its status.
    const std::string stranger = path_join(dir.dir, "stranger.bin");
    // Not the stored disc, so its failure must leave that disc's state alone. From here on two
    // refusals stand on the page, each once, told apart by the path they begin with.
    write_file(stranger, bytes_of(MiB, 7));
    d.app->set_disc_path(stranger);
    const UiFrame& after = d.finish();
    EXPECT_EQ(d.app->disc_check.starts(), 3);
    EXPECT_TRUE(after.shows("| Status | refused |")) << after.text;
    EXPECT_EQ(count_lines_containing(after.text, bin + " is not Test disc"), 1) << after.text;
    EXPECT_EQ(count_lines_containing(after.text, stranger + " is not Test disc"), 1) << after.text;
}

// A BIN the game finds nothing of its own on: the Disc page says in the user's words what
// that means, in red, with what the game missed, which the log names too.
TEST(DiscPage, ADiscThatIsNotTheGameIsSaidInTheUsersWordsWithWhatTheGameMissed) {
    ScratchDir dir;
    const std::string bin = dir / "holiday.bin";
    write_file(bin, bytes_of(64 * 1024, 3));
    const std::string game = write_script(
        dir / "game", "echo '{\"items\": [{\"name\": \"executable\", \"status\": \"the disc has no ISO 9660 "
                      "volume (no CD001 at sector 16)\"}]}'\nexit 1\n");
    AppOptions options;
    options.check_updates = false;
    options.game = game;
    options.disc_revisions = {{"Test disc (TEST-00001)", "TEST-00001", "", "test.cue", "PAL", 0}};
    DrivenDiscPage d(options);
    // Captures the log from before the check starts until it has ended, and takes it back before
    // the first expectation, so that messages of failed expectations go to the real stderr.
    testing::internal::CaptureStderr();
    d.app->set_disc_path(bin);
    const UiFrame& f = d.finish();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string said =
        bin + " is not Test disc (TEST-00001): " +
        not_the_game("executable: the disc has no ISO 9660 volume (no CD001 at sector 16)");
    EXPECT_TRUE(f.shows(said)) << f.text;
    EXPECT_EQ(f.color_of("this is another disc"), u32(0xE5534B));
    EXPECT_FALSE(f.shows("launcher's log")) << "a desktop user never sees it: " << f.text;
    // The log line names the program and its option along with the item, details that the page
    // leaves out.
    EXPECT_NE(log.find("launcher: disc check: " + bin + ": " + game +
                       " --print-game-data: executable: the disc has no ISO 9660 volume (no CD001 at sector 16)\n"),
              std::string::npos)
        << log;
}

// A folder typed as the disc, with or without its last slash: the page says it is a folder and
// what to choose in it, in red, and checks nothing; a missing path is still "Not found".
TEST(DiscPage, AFolderGivenAsTheDiscIsSaidToBeOne) {
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "Quillmoor", nullptr));
    AppOptions options;
    options.check_updates = false;
    // This digest is never compared: in each case the path is turned down before a check starts.
    options.disc_revisions = {{"Test disc (TEST-00001)", "TEST-00001", std::string(40, 'a'), "test.cue", "PAL", 1}};
    DrivenDiscPage d(options);
    struct Case {
        std::string typed, message;
        const char* words;  // a piece of the message on one line
    };
    const Case cases[] = {
        {dir / "Quillmoor", dir / "Quillmoor" + " is a folder: choose the .cue or the .bin in it.", "is a folder"},
        {dir / "Quillmoor/", dir / "Quillmoor/" + " is a folder: choose the .cue or the .bin in it.", "is a folder"},
        {dir / "missing", "Not found: " + dir / "missing", "Not found: "},
    };
    // The button must have been drawn before the driver can find it and click it.
    d.ui.frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the path into the input field's own buffer, as typing would, cut to its size and
        // ended with a zero. The button then takes it from there.
        SDL_strlcpy(d.app->path_input, c.typed.c_str(), sizeof d.app->path_input);
        ASSERT_TRUE(d.ui.click("Use this path"));
        const UiFrame& f = d.ui.frames(2);
        EXPECT_TRUE(f.shows(c.message)) << f.text;
        // The full message may wrap over several lines, so the colour is looked up by a short
        // piece that stays on one.
        EXPECT_EQ(f.color_of(c.words), u32(0xE5534B));
        EXPECT_EQ(d.app->disc_check.starts(), 0);
    }
}

// The maps the game cannot use, as the Disc page says them: in the game's own word (stage
// overlays), and with a step the player takes on this page, whose button stands below.
TEST(DiscPage, TheMapsNoteSaysStageOverlaysAndPointsAtTheButtonBelow) {
    ScratchDir dir;
    const std::string bin = dir / "disc.bin";
    write_file(bin, bytes_of(64 * 1024, 3));
    // Four is the smallest number that goes beyond the three names kept, which gives the ending
    // "and 1 more".
    const std::string game = write_script(dir / "game", "cat <<'EOF'\n" + report_with_unusable(4) + "\nEOF\n");
    AppOptions options;
    options.check_updates = false;
    options.game = game;
    options.disc_revisions = {{"Test disc (TEST-00001)", "TEST-00001", "", "test.cue", "PAL", 0}};
    DrivenDiscPage d(options);
    d.app->set_disc_path(bin);
    const UiFrame& f = d.finish();
    const std::string said =
        "4 maps cannot be used: the game could not import their stage overlays (WSTAG200, WSTAG201, WSTAG202 and 1 "
        "more) from this disc, which may be damaged or incomplete. You can play, but entering one of these maps stops "
        "the game with a fatal error that names it and what failed (\"game data: WSTAG200 is unusable: ...\"). To "
        "mend it, dump the disc again and choose the new image with \"Choose a file...\" below.";
    EXPECT_TRUE(f.shows(said)) << f.text;
    const UiTextRun* note = f.run_beginning(said);
    ASSERT_NE(note, nullptr) << f.text;
    EXPECT_EQ(note->color, u32(0xE5534B));
    EXPECT_FALSE(f.shows("--print-game-data")) << "no command for a player without a terminal: " << f.text;
    EXPECT_FALSE(f.shows("stage scripts")) << f.text;
    const UiItem* choose = f.find("Choose a file...");
    ASSERT_NE(choose, nullptr) << f.text;
    // The note says "below", so the button's top edge must lie under the bottom of the note;
    // moving either on the page would make the sentence untrue.
    EXPECT_GT(choose->min.y, note->max.y) << "the button the note names stands below it";
}

// The check ends as failed and not as cancelled: the message takes the usual form of a refusal and
// gives the program and the time allowed, and nothing is stored.
TEST_F(AppDisc, AnIdentificationPastItsTimeLimitIsEnded) {
    std::string folder = make_scratch_dir();
    std::string bin = folder + "/disc.bin";
    put_file(bin, data);
    // Sleeps for much longer than the limit of one second, so the check can end in time just by
    // stopping it. exec makes the sleeping program the child itself.
    const std::string game = write_script(folder + "/game", "exec sleep 30\n");
    App app(w.window, w.renderer, settings_dir_with(""), undigested(game));
    // Given in milliseconds and set before the check starts; the message shows it in seconds, 1000
    // as "1 s".
    app.disc_check.set_identify_limit_ms(1000);
    app.set_disc_path(bin);
    ASSERT_TRUE(finish(app));
    EXPECT_EQ(app.disc_message, bin + " is not Test disc (TEST-00001): " + game +
                                    " --print-game-data did not end within 1 s");
    EXPECT_EQ(app.disc_state(), DISC_NONE);
}

}}  // namespace
}  // namespace kestrune
