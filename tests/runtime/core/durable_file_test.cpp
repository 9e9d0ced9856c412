// Durable files: the replacement keeps the old file's mode and a link's place, failures leave
// the old file and no temporary file, and every writer of such a file, killed between its
// write and its rename, leaves the old file whole.
#include "runtime/core/durable_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/settings_reader.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/host.h"
#include "runtime/core/state_file.h"
#include "runtime/input/input_test.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/memcard/card_image.h"
#include "runtime/textures/png_io.h"
#include "settings/settings_file.h"
#include "support/disc_builder.h"
#include "support/test_support.h"
#include "textures/texture_fixture.h"

namespace { namespace QLM_UNIT {

// Writes files through the durable replacement and compares what is left: the contents, the mode
// and the exact list of names in the folder. The first tests call the durable functions directly,
// for successes, failures, abandoned writes and leftovers of ended processes. The later ones take
// a table of real writers, run each in a child that durable_step_hook kills just before the
// rename, then run the same write again without the hook. The parent keeps no writer state, only
// the folder that both children work in.
mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives names in no fixed order, so they are sorted to compare with the alphabetical
    // lists in the tables. A folder that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t current_umask() {
    // The mask can only be read by setting another, so 022 stands for a moment and the second call
    // puts the old one back.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Each row prepares a fresh folder, writes "new" through the name in written, and expects the
// contents and mode at changed. The two names differ only where a link was written through.
TEST(DurableFile, ReplacementKeepsTheModeAndTheLinks) {
    struct row {
        const char* shows;
        std::function<void(const std::string& dir)> before;
        const char* written; // the name the writer is given
        mode_t new_mode;
        const char* changed; // the file that holds the new contents afterwards
        mode_t mode;         // its mode
        std::vector<std::string> names; // the folder's names afterwards
    };
    // With a umask of 022, for example, a first file asked for with 0666 ends as 0644.
    const mode_t masked = 0666 & ~current_umask();
    const row rows[] = {
        {"a first file gets the writer's mode less the umask", [](const std::string&) {}, "f", 0666, "f", masked,
         {"f"}},
        {"a first private file", [](const std::string&) {}, "f", 0600, "f", 0600, {"f"}},
        {"a replaced file keeps its mode, not the writer's",
         [](const std::string& dir) {
             ASSERT_TRUE(disc_write_file(dir + "/f", std::string("old")));
             // 0604 is set explicitly, so the umask plays no part, and it differs from the 0600
             // the writer asks for, so a replacement that took the writer's mode would show.
             chmod((dir + "/f").c_str(), 0604);
         },
         "f", 0600, "f", 0604, {"f"}},
        {"a link keeps being a link, its target is replaced",
         [](const std::string& dir) {
             ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
             ASSERT_TRUE(disc_write_file(dir + "/real/f", std::string("old")));
             chmod((dir + "/real/f").c_str(), 0640);
             ASSERT_EQ(symlink("real/f", (dir + "/link").c_str()), 0);
         },
         "link", 0666, "real/f", 0640, {"link", "real"}},
        {"a chain of links ends at its last target",
         [](const std::string& dir) {
             ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
             // The final target does not exist yet. The write must therefore create it at the end
             // of the chain, with the writer's 0600, as there is no old mode to keep.
             ASSERT_EQ(symlink((dir + "/real/f").c_str(), (dir + "/second").c_str()), 0);
             ASSERT_EQ(symlink("second", (dir + "/first").c_str()), 0);
         },
         "first", 0600, "real/f", 0600, {"first", "real", "second"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shows);
        const std::string dir = make_scratch_dir();
        r.before(dir);
        durable_file f;
        ASSERT_EQ(durable_write(&f, (dir + "/" + r.written).c_str(), "new", 3, r.new_mode), DURABLE_OK)
            << strerror(f.error);
        EXPECT_EQ(read_text(dir + "/" + r.changed), "new");
        EXPECT_EQ(mode_of(dir + "/" + r.changed), r.mode);
        EXPECT_EQ(names_in(dir), r.names) << "no temporary file stays";
        if (std::string(r.changed) != r.written) {
            struct stat st;
            // lstat looks at the name itself. With stat the link would be followed and a link
            // replaced by a plain file would go unnoticed.
            ASSERT_EQ(lstat((dir + "/" + r.written).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

// Each row names the step that must fail, the errno kept in f.error, and the names left in the
// folder. The list is exact, so a temporary file left behind by a failed rename fails the row.
TEST(DurableFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    struct row {
        const char* shows;
        std::function<void(const std::string& dir)> before;
        const char* written;
        durable_result result;
        int error;
        std::vector<std::string> names;
    };
    const row rows[] = {
        {"a missing folder", [](const std::string&) {}, "none/f", DURABLE_NO_TEMP, ENOENT, {}},
        {"a folder where the file goes: the rename fails",
         [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/f").c_str(), 0755), 0); }, "f", DURABLE_NO_RENAME,
         EISDIR, {"f"}},
        {"links that name each other",
         [](const std::string& dir) {
             // Neither link leads to a file, so following them must stop with ELOOP before a
             // temporary file is made.
             ASSERT_EQ(symlink("b", (dir + "/a").c_str()), 0);
             ASSERT_EQ(symlink("a", (dir + "/b").c_str()), 0);
         },
         "a", DURABLE_NO_TEMP, ELOOP, {"a", "b"}},
        {"a file made read-only, whose mode a rename would ignore",
         [](const std::string& dir) {
             ASSERT_TRUE(disc_write_file(dir + "/f", std::string("old")));
             // A rename needs write permission on the folder, not on the file it replaces, so the
             // write has to look at the file's own mode and refuse by itself.
             ASSERT_EQ(chmod((dir + "/f").c_str(), 0444), 0);
         },
         "f", DURABLE_READ_ONLY, EACCES, {"f"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shows);
        const std::string dir = make_scratch_dir();
        r.before(dir);
        durable_file f;
        EXPECT_EQ(durable_write(&f, (dir + "/" + r.written).c_str(), "new", 3, 0666), r.result);
        EXPECT_EQ(f.error, r.error) << strerror(f.error);
        EXPECT_EQ(names_in(dir), r.names);
        // In this row there is an old regular file, so its contents are compared too.
        if (r.result == DURABLE_READ_ONLY) {
            EXPECT_EQ(read_text(dir + "/f"), "old");
        }
    }
    // Given up after some writing: the old file stays, the temporary file goes.
    const std::string dir = make_scratch_dir();
    ASSERT_TRUE(disc_write_file(dir + "/f", std::string("old")));
    durable_file f;
    ASSERT_EQ(durable_open(&f, (dir + "/f").c_str(), 0666), DURABLE_OK);
    fputs("half", f.out);
    // While the replacement is open, both names exist side by side: the old file, and the
    // temporary one named after it with ".tmp" and this process's id.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"f", "f.tmp" + std::to_string(getpid())}));
    durable_discard(&f);
    EXPECT_EQ(read_text(dir + "/f"), "old");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"f"});
}

// An end that skips the owners of the files being replaced (a second stop signal, a crash):
// each one's temporary file goes and the file stays as it was. A file already committed is no
// longer known.
TEST(DurableFile, AnAbruptEndGivesUpEveryOpenReplacement) {
    // Three replacements are started: two stay open and one is committed. After the abandon call
    // the open ones must read "old" and the committed one "new".
    const std::string dir = make_scratch_dir();
    for (const char* name : {"card", "record", "done"})
        ASSERT_TRUE(disc_write_file(dir + "/" + name, std::string("old")));
    durable_file card, record, done;
    ASSERT_EQ(durable_open(&card, (dir + "/card").c_str(), 0666), DURABLE_OK);
    ASSERT_EQ(durable_open(&record, (dir + "/record").c_str(), 0666), DURABLE_OK);
    ASSERT_EQ(durable_write(&done, (dir + "/done").c_str(), "new", 3, 0666), DURABLE_OK);
    fputs("half a save", card.out);
    fputs("{\"runner\"", record.out);
    // The flush moves the half-written text out of the stream buffers into the temporary files, so
    // there is partial data on disk when they are given up.
    fflush(card.out);
    fflush(record.out);
    durable_abandon_open_files();
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"card", "done", "record"}));
    EXPECT_EQ(read_text(dir + "/card"), "old");
    EXPECT_EQ(read_text(dir + "/record"), "old");
    EXPECT_EQ(read_text(dir + "/done"), "new");
    // The owners' own end afterwards only closes their streams.
    durable_discard(&card);
    durable_discard(&record);
    // The owners' discards must cope with temporary files that are already gone, and must not
    // touch the files beside them.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"card", "done", "record"}));
}

TEST(DurableFile, AWriteRemovesOnlyTheTemporaryFilesOfWritersThatAreGone) {
    // A process that has ended, and one that runs.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child still holds its process id. After this call the id
    // belongs to no process, as the test needs.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // The parent's id serves as the running process, because this process's own id would give the
    // very name its own write uses for its temporary file.
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
    // Only the exact form NAME.tmpPID with an ended process may go. The others differ by one
    // detail each: a running process, a longer file name, a letter after the number, no number, a
    // plus sign that a lenient number parser would accept, and another file's name.
    struct {
        std::string name;
        bool stays;
    } siblings[] = {
        {"f.tmp" + dead, false},  {"f.tmp" + alive, true},  {"ff.tmp" + dead, true}, {"f.tmp" + dead + "x", true},
        {"f.tmp", true},          {"f.tmp+" + dead, true},  {"g.tmp" + dead, true},
    };
    const std::string dir = make_scratch_dir();
    for (const auto& s : siblings) ASSERT_TRUE(disc_write_file(dir + "/" + s.name, std::string("left")));
    durable_file f;
    ASSERT_EQ(durable_write(&f, (dir + "/f").c_str(), "new", 3, 0666), DURABLE_OK);
    const std::vector<std::string> names = names_in(dir);
    for (const auto& s : siblings)
        EXPECT_EQ(std::find(names.begin(), names.end(), s.name) != names.end(), s.stays) << s.name;
    EXPECT_EQ(read_text(dir + "/f"), "new");
}

// ---- every writer of a durable file, stopped where a crash would stop it

// The name whose replacement the child is stopped at: a writer may replace other files first.
std::string killed_name;

// Called at the steps of a replacement; returning 0 lets the writer go on. The comparison is with
// the end of the path, and killed_name begins with a slash, so "/index.json" does not match a file
// called "old-index.json". SIGKILL cannot be caught, so no cleanup code runs in the child.
int kill_before_rename(durable_step step, const durable_file* f) {
    const std::string path = f->path;
    if (step == DURABLE_STEP_RENAME && path.size() >= killed_name.size() &&
        path.compare(path.size() - killed_name.size(), std::string::npos, killed_name) == 0)
        raise(SIGKILL);
    return 0;
}

// The temporary files of name ("NAME.tmpPID") in folder.
std::vector<std::string> temps_of(const std::string& folder, const std::string& name) {
    std::vector<std::string> temps;
    for (const std::string& n : names_in(folder))
        if (n.rfind(name + ".tmp", 0) == 0) temps.push_back(folder + "/" + n);
    return temps;
}

// A texture dump into dir of one 4 x 4 image drawn, with the GPU and the texture tracking as a
// fresh run has them and the drawing area open.
void dump_a_texture(const std::string& dir) {
    gpu_set_prim_hook(nullptr);
    gpu_set_reference_spans(0);
    gpu_reset();
    // These words open the drawing area, so they must follow the reset and come before the sprite
    // is drawn.
    feed_words({0xE3000000, 0xE407FFFF});
    texture_packs_clear();
    texture_dump_finish();
    texture_dump_start(dir.c_str());
    // The same pattern is hashed in the short-image test to work out the file's name, so a change
    // to its size or seed here must be made there too.
    upload_words(640, 0, 4, 4, pattern(4, 4, 9));
    set_page(640, 0, 2);
    sprite(0, 0, 4, 4, 0, 0);
    texture_dump_tick();
}

const char* const live_settings = "{\"schema\": 1, \"watchdog\": 5}\n";

// One writer under test. before runs in the parent and leaves a complete older file; write runs in
// a child, twice in all, on the same folder. It must put different contents in the file, and the
// same ones on both runs, except for the save state.
struct writer_case {
    const char* writer;
    const char* file; // in the case's folder
    std::function<void(const std::string& dir)> before;
    std::function<void(const std::string& dir)> write;
};

const writer_case writers[] = {
    {"a save state", "run.state",
     [](const std::string& dir) { ASSERT_TRUE(disc_write_file(dir + "/run.state", std::string("an older state"))); },
     [](const std::string& dir) {
         char error[512];
         if (!state_save((dir + "/run.state").c_str(), error, sizeof error)) fprintf(stderr, "%s\n", error);
     }},
    {"a card image", "card1.mcd",
     [](const std::string& dir) {
         // A card filled with 0x5A differs from a freshly formatted one, so the new image can be
         // told from the old.
         ASSERT_TRUE(disc_write_file(dir + "/card1.mcd", std::vector<uint8_t>(CARD_IMAGE_SIZE, 0x5A)));
     },
     [](const std::string& dir) {
         memcard_open(0, (dir + "/card1.mcd").c_str());
         cardfs_format_image(cardfs_card(0));
         cardfs_card_written(0);
         // The replacement must have happened by the time this returns, as the child then leaves
         // through _exit, which runs no exit handlers.
         cardfs_card_settled(0);
     }},
    {"the disc stamps", "cache/quilmo-port/disc-stamps",
     [](const std::string& dir) {
         // The folder has to match the cache path the writer uses once XDG_CACHE_HOME points into
         // the scratch folder.
         ASSERT_EQ(sys_make_dirs((dir + "/cache/quilmo-port").c_str()), 0);
         ASSERT_TRUE(disc_write_file(dir + "/cache/quilmo-port/disc-stamps", std::string("an older stamp\n")));
         ASSERT_TRUE(disc_write_file(dir + "/disc.bin", std::vector<uint8_t>(2352 * 2, 0x11)));
     },
     [](const std::string& dir) {
         // Set in the child only, so the parent's environment and the other cases keep theirs.
         setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
         const std::string image = dir + "/disc.bin";
         const std::string bytes = read_text(image);
         // The accepted digest is worked out from the image itself, so the verification matches
         // whatever bytes the image holds.
         const std::string accepted = sha1_text(bytes.data(), bytes.size());
         int fd = sys_open_read(image.c_str());
         sys_stat st;
         sys_file_stat(fd, &st);
         // Forty hexadecimal digits of a SHA-1 and the terminating zero.
         char digest[41];
         int error = 0;
         disc_verify(fd, image.c_str(), st, accepted.c_str(), digest, &error);
     }},
    {"the texture index", "index.json",
     [](const std::string& dir) {
         ASSERT_TRUE(disc_write_file(dir + "/index.json", std::string("{\"schema\": 1, \"textures\": []}\n")));
     },
     dump_a_texture},
    {"the input test's live settings file", "settings.json",
     [](const std::string& dir) {
         // This text differs from live_settings, so the test can see that the file was replaced.
         ASSERT_TRUE(disc_write_file(dir + "/settings.json", std::string("{\"schema\": 1}\n")));
         ASSERT_TRUE(disc_write_file(dir + "/live.json", std::string(live_settings)));
     },
     [](const std::string& dir) {
         port_settings_load((dir + "/settings.json").c_str());
         setenv("QLM_PORT_MENU_LIVE_FILE", (dir + "/live.json").c_str(), 1);
         input_test_live_file();
     }},
    {"the settings model", "settings.json",
     [](const std::string& dir) {
         kestrune::SettingsFile file;
         file.load(dir);
         std::string error;
         // The older file comes from the model's own save of its settings in an empty folder, so
         // the later save differs from it through the changed value alone.
         ASSERT_TRUE(file.save(&error)) << error;
     },
     [](const std::string& dir) {
         kestrune::SettingsFile file;
         file.load(dir);
         // Without a change the second save would give the same text as the first, and the checks
         // that new and old contents differ would fail.
         file.settings.video.scale = 5;
         std::string error;
         file.save(&error);
     }},
};

TEST(DurableWritersDeathTest, KilledBetweenTheWriteAndTheRenameTheOldFileStaysWhole) {
    // The "fast" style forks and runs only the given statement, so the child finds the folder
    // prepared here. The style that starts the program again would run the test from its top and
    // make another folder.
    scoped_death_test_style forked("fast"); // the writers' state stays in the children
    for (const writer_case& w : writers) {
        SCOPED_TRACE(w.writer);
        const std::string dir = make_scratch_dir();
        w.before(dir);
        const std::string path = dir + "/" + w.file;
        const std::string old = read_text(path);
        // An empty or missing older file would make the comparison after the kill prove nothing.
        ASSERT_FALSE(old.empty());
        // The temporary file lies beside the file it replaces, so the folder is taken from the
        // full path; for the disc stamps it is the nested cache folder, not the scratch folder.
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::string name = path.substr(path.rfind('/') + 1);

        EXPECT_EXIT(
            {
                killed_name = "/" + name;
                durable_step_hook = kill_before_rename;
                w.write(dir);
                _exit(0); // not reached when the writer replaces the file
            },
            ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(read_text(path), old) << "the old file is whole";
        // The child got as far as its flushed temporary file, which the kill left beside it.
        const std::vector<std::string> temps = temps_of(folder, name);
        // Exactly one must be there: none would mean the child was stopped too early, and the next
        // line reads the first entry.
        ASSERT_EQ(temps.size(), 1u);
        const std::string written = read_text(temps[0]);
        EXPECT_FALSE(written.empty());
        EXPECT_NE(written, old);

        // Not stopped, the same write replaces the file with those contents, and removes the
        // temporary file of the writer that is gone.
        EXPECT_EXIT(
            {
                w.write(dir);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        const std::string replaced = read_text(path);
        EXPECT_NE(replaced, old);
        EXPECT_TRUE(temps_of(folder, name).empty()) << "the killed writer's temporary file is removed";
        // A state holds the stack of its moment: two saves differ.
        if (w.file != std::string("run.state")) {
            // Equal contents show that the killed child's temporary file was already complete when
            // the rename was due, not merely begun.
            EXPECT_EQ(replaced, written);
        }
    }
}

TEST(DurableWritersDeathTest, ATextureDumpKilledBeforeItsRenameLeavesNoShortImage) {
    scoped_death_test_style forked("fast");
    const std::string dir = make_scratch_dir();
    // Unlike the index case, this also finishes the dump, so the image must be out before the
    // child exits.
    const auto dump = [&dir] {
        dump_a_texture(dir);
        texture_dump_finish();
    };
    // The name is rebuilt from the key of the pattern that dump_a_texture uploads, followed by the
    // depth and size.
    const std::string name = hex_key(key_of(pattern(4, 4, 9))) + "-15bpp-4x4.png";
    const std::string folder = dir + "/main";
    EXPECT_EXIT(
        {
            killed_name = "/" + name;
            durable_step_hook = kill_before_rename;
            dump();
            _exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // A later dump keeps an image that is already there, so a short file under the final name
    // would stay for good. The partial data may only exist under the temporary name.
    EXPECT_FALSE(file_exists(folder + "/" + name)) << "no image that a later dump would keep";
    EXPECT_EQ(temps_of(folder, name).size(), 1u);

    EXPECT_EXIT(
        {
            dump();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    png_pixels image{};
    char err[256] = "";
    // Reading it back as a 4 x 4 image shows that the file is complete. The assertion also guards
    // the free below, which then runs only after a successful read.
    ASSERT_EQ(png_read_rgba((folder + "/" + name).c_str(), 4, 4, &image, err, sizeof err), 1) << err;
    png_pixels_free(&image);
    EXPECT_TRUE(temps_of(folder, name).empty()) << "the killed dump's temporary file is removed";
}

}} // namespace
