// The game program given a path that names no file (a FIFO, a link to one, a device, a folder,
// an empty file) where it wants one, and a frame log or run record it cannot write: one line
// that says so and the status of that mistake, at once, never a hang.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A start-up that hangs is killed here and fails the row; a refusal takes well under a second.
constexpr double HANG_SECONDS = 60;

// One start of the game program and the end it must come to. The line is held without its line
// break, because expect_refused adds one at each end before it searches. The first text only
// labels a failure.
struct path_case {
    const char* shows;
    std::vector<std::string> args;
    int status;
    std::string line; // a whole line of stderr
};

// Uses EXPECT and not ASSERT, so a failed row does not keep the rows after it from running. The
// run is handed back for callers that check more of its stderr.
program_run expect_refused(const path_case& c, const std::vector<std::string>& env = {}) {
    program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY, c.args, env);
    EXPECT_FALSE(run.hung) << c.shows << ": still waiting after " << HANG_SECONDS << " s\n" << run.err;
    // A refusal must be an orderly exit. A run that prints the right line and then dies by a
    // signal still fails here.
    EXPECT_EQ(run.signal, 0) << c.shows;
    EXPECT_EQ(run.exit_status, c.status) << c.shows << "\n" << run.err;
    // The line break put before stderr lets its first line match like any later one. With breaks
    // at both ends only a whole line counts: "port: x: a folder" is not found in "port: x: a
    // folder, not a file".
    EXPECT_NE(("\n" + run.err).find("\n" + c.line + "\n"), std::string::npos)
        << c.shows << ": no line\n" << c.line << "\nin\n" << run.err;
    return run;
}

class UserPaths : public testing::Test {
protected:
    // Members are initialised in the order they are declared, and the three paths below are built
    // from this one, so it has to stay first.
    std::string dir = make_scratch_dir();
    std::string fifo = dir + "/fifo";
    std::string link = dir + "/link";
    std::string folder = dir + "/folder";
    void SetUp() override {
        // Opening a FIFO for reading blocks until some program opens it for writing, and nothing
        // here ever does. That is the hang these tests are after: the program has to look at the
        // kind of the path before it opens it.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The rows that use the link expect the link's own path together with the kind of its
        // target: the check follows the link, while the message keeps the name the user gave.
        ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    // Writes a settings file into the scratch folder and returns its path. The body is one or more
    // JSON members without the outer braces; an empty body would leave a comma before the closing
    // brace, which is no JSON.
    std::string settings(const std::string& name, const std::string& body) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a program is started on it.
        std::ofstream(path) << "{\"schema\": 1, " << body << "}\n";
        return path;
    }
};

// Options and settings: status 64, nothing started.
TEST_F(UserPaths, CardsAndTheSettingsFileThatAreNoFileEndWith64) {
    const std::string card = ", not a file: give the path of a .mcd card image";
    const std::string settings_file = ", not a file: give the path of the settings file (settings.json)";
    // The card is named by a bare "fifo", yet the row below expects the full path in the scratch
    // folder: a relative card path in the settings counts from the folder of the settings file.
    const std::string by_setting = settings("card-fifo.json", "\"memcard1\": \"fifo\", \"memcard2\": null");
    // A device such as /dev/zero opens at once and gives bytes without end, so a program that
    // reads until the end of the file would never finish. The device rows cover that, the FIFO
    // rows cover an open that blocks.
    const path_case cases[] = {
        {"a FIFO as card 1", {"--memcard1", fifo}, 64, "port: memcard 1: " + fifo + ": a FIFO (a named pipe)" + card},
        {"a link to a FIFO as card 1", {"--memcard1", link}, 64,
         "port: memcard 1: " + link + ": a FIFO (a named pipe)" + card},
        {"a FIFO as card 1 by the settings", {"--config", by_setting}, 64,
         "port: memcard 1: " + fifo + ": a FIFO (a named pipe)" + card},
        {"a device as card 2", {"--memcard2", "/dev/zero"}, 64, "port: memcard 2: /dev/zero: a device" + card},
        {"a folder as card 1", {"--memcard1", folder}, 64, "port: memcard 1: " + folder + ": a folder" + card},
        {"a FIFO as the settings file", {"--config", fifo}, 64,
         "port: settings " + fifo + ": a FIFO (a named pipe)" + settings_file},
        {"a link to a FIFO as the settings file", {"--config", link}, 64,
         "port: settings " + link + ": a FIFO (a named pipe)" + settings_file},
        {"a folder as the settings file", {"--config", folder}, 64,
         "port: settings " + folder + ": a folder" + settings_file},
        {"a device as the settings file", {"--config", "/dev/zero"}, 64,
         "port: settings /dev/zero: a device" + settings_file},
    };
    for (const auto& c : cases) expect_refused(c);
}

// The disc, an input script and the game data manifest: a fatal error (status 1), as any other
// fault of those files is.
TEST_F(UserPaths, TheDiscScriptAndManifestThatAreNoFileAreFatal) {
    const std::string cue_folder = dir + "/x.cue";
    ASSERT_EQ(mkdir(cue_folder.c_str(), 0755), 0);
    const std::string fifo_cue = dir + "/fifo.cue";
    ASSERT_EQ(mkfifo(fifo_cue.c_str(), 0600), 0);
    const std::string cue_to_fifo = dir + "/to-fifo.cue";
    // The sheet names its image without a folder, and the row expects the FIFO in the scratch
    // folder. The image is thus looked for beside the sheet, and the refusal names the image and
    // not the sheet.
    std::ofstream(cue_to_fifo) << "FILE \"fifo\" BINARY\n  TRACK 01 MODE2/2352\n";
    const std::string empty = dir + "/empty.bin", empty_script = dir + "/empty.json";
    // The braces matter: with parentheses this statement would declare a variable called empty
    // instead of opening the file of that name. The temporary creates the file and closes it with
    // nothing in it.
    std::ofstream{empty};
    std::ofstream{empty_script};
    const std::string disc = dir + "/disc.bin";
    // Sixteen raw sectors of 2352 bytes, 37632 in all: a regular file that is not empty. With
    // --no-disc-check it gets the run past the disc, so that the manifest rows fail on the
    // manifest.
    std::ofstream(disc) << std::string(16 * 2352, '\0');
    // The advice follows the name given: a path ending in .cue is told of a sheet or an image, any
    // other path in these rows of an image alone. A folder and a FIFO named .cue show that the
    // ending counts even where there is no sheet to read.
    const std::string sheet_or_image = "give the path of the disc's .cue sheet or .bin image";
    const std::string image = "give the path of the disc's .bin image";
    const std::string script = "give the path of an input script (JSON)";
    const std::string manifest = "give the path of a game data manifest (JSON)";
    const path_case cases[] = {
        {"a folder named x.cue", {"--disc", cue_folder}, 1,
         "port: fatal: disc: " + cue_folder + ": a folder, not a file: " + sheet_or_image},
        {"a FIFO named fifo.cue", {"--disc", fifo_cue}, 1,
         "port: fatal: disc: " + fifo_cue + ": a FIFO (a named pipe), not a file: " + sheet_or_image},
        {"a .cue whose image is a FIFO", {"--disc", cue_to_fifo}, 1,
         "port: fatal: disc: " + fifo + ": a FIFO (a named pipe), not a file: " + image},
        {"a link to a FIFO as the image", {"--disc", link}, 1,
         "port: fatal: disc: " + link + ": a FIFO (a named pipe), not a file: " + image},
        {"a device as the image", {"--disc", "/dev/zero"}, 1,
         "port: fatal: disc: /dev/zero: a device, not a file: " + image},
        {"an empty image, even unchecked", {"--disc", empty, "--no-disc-check"}, 1,
         "port: fatal: disc: " + empty + ": the file is empty: " + image},
        {"a FIFO as the script", {"--script", fifo}, 1,
         "port: fatal: script " + fifo + ": a FIFO (a named pipe), not a file: " + script},
        {"a folder as the script", {"--script", folder}, 1,
         "port: fatal: script " + folder + ": a folder, not a file: " + script},
        {"an empty script", {"--script", empty_script}, 1,
         "port: fatal: script " + empty_script + ": the file is empty: " + script},
        {"a link to a FIFO as the manifest", {"--disc", disc, "--no-disc-check", "--game-data-manifest", link}, 1,
         "port: fatal: game data: the game data manifest " + link + ": a FIFO (a named pipe), not a file: " + manifest},
        {"a folder as the manifest", {"--disc", disc, "--no-disc-check", "--game-data-manifest", folder}, 1,
         "port: fatal: game data: the game data manifest " + folder + ": a folder, not a file: " + manifest},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Without cards, no card file plays a part in these runs. They end in fatal errors, which
        // write crash reports, so the reports' folder is set to the scratch folder, and the cache
        // is moved there by the environment below.
        args.insert(args.end(), {"--memcard1", "none", "--memcard2", "none", "--crash-dir", dir});
        expect_refused({c.shows, args, c.status, c.line}, {"XDG_CACHE_HOME=" + dir + "/cache"});
    }
}

// The files the run writes (--log, --record, --wav, --spu-trace, the screenshots' and the
// states' paths), the debug channel's socket and the crash reports' folder are checked with the
// options, before the disc is read: a disc
// that is a FIFO would otherwise end the run first, with its own line. A refusal is a bad
// option's: status 64 and no crash report.
TEST_F(UserPaths, AnOutputThatCannotBeWrittenIsRefusedBeforeTheDisc) {
    const std::string log = "give the path of a file to write the frame log to";
    const std::string record = "give the path of a file to write the run record to";
    const std::string wav = "give the path of a file to write the WAV to";
    const std::string trace = "give the path of a file to write the SPU trace to";
    const std::string shot = "give the path of a file to write the screenshot to";
    const std::string read_only = dir + "/read-only.wav";
    std::ofstream(read_only) << "before the run";
    // The mode is changed after the text is written, because it takes the write permission from
    // the owner too. The text is compared at the end of the test.
    ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
    const std::string dangling = dir + "/dangling.log";
    // A symbolic link can be made to a path that does not exist, and the folder "none" is never
    // created. The refusal has to name both the link and the place it leads to, since the link's
    // own folder is there.
    ASSERT_EQ(symlink((dir + "/none/frames.log").c_str(), dangling.c_str()), 0);
    // On Linux a socket address has room for 108 bytes of path, the closing zero among them. The
    // last name alone fills 108, so the path is too long however short the scratch folder's is.
    const std::string long_socket = dir + "/" + std::string(108, 's');
    // A file of the user's where a game on the socket "held" would keep its lock file.
    const std::string held = dir + "/held";
    std::ofstream(held + ".lock") << "the user's";
    // The disc a FIFO of its own: an output on the disc's file would be refused as such.
    const std::string disc_fifo = dir + "/disc-fifo";
    ASSERT_EQ(mkfifo(disc_fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader just as opening it for reading waits for a
    // writer. The output rows on a FIFO would therefore hang if the program simply opened the
    // path.
    const path_case cases[] = {
        {"a log through a link whose target's folder does not exist", {"--log", dangling}, 64,
         "port: --log " + dangling + ": it links to " + dir + "/none/frames.log, whose folder does not exist"},
        {"a log in a missing folder", {"--log", dir + "/none/frames.log"}, 64,
         "port: --log " + dir + "/none/frames.log: its folder does not exist"},
        {"a record in a missing folder", {"--record", dir + "/none/run.json"}, 64,
         "port: --record " + dir + "/none/run.json: its folder does not exist"},
        {"a log that is a folder", {"--log", folder}, 64, "port: --log " + folder + ": a folder, not a file: " + log},
        {"a record that is a folder", {"--record", folder}, 64,
         "port: --record " + folder + ": a folder, not a file: " + record},
        {"a record on a FIFO that no program reads", {"--record", link}, 64,
         "port: --record " + link + ": a FIFO (a named pipe) that no program reads: " + record +
             ", or start its reader first"},
        {"a WAV in a missing folder", {"--wav", dir + "/none/a.wav"}, 64,
         "port: audio: --wav " + dir + "/none/a.wav: cannot open: its folder does not exist"},
        {"a read-only WAV", {"--wav", read_only}, 64,
         "port: audio: --wav " + read_only + ": cannot open: the file is read-only"},
        {"a WAV on a FIFO that no program reads", {"--wav", fifo}, 64,
         "port: audio: --wav " + fifo + ": cannot open: a FIFO (a named pipe) that no program reads: " + wav +
             ", or start its reader first"},
        {"a trace in a missing folder", {"--spu-trace", dir + "/none/spu.trace"}, 64,
         "port: --spu-trace " + dir + "/none/spu.trace: cannot write it: its folder does not exist"},
        {"a trace that is a folder", {"--spu-trace", folder}, 64,
         "port: --spu-trace " + folder + ": cannot write it: a folder, not a file: " + trace},
        {"a trace on a FIFO that no program reads", {"--spu-trace", link}, 64,
         "port: --spu-trace " + link + ": cannot write it: a FIFO (a named pipe) that no program reads: " + trace +
             ", or start its reader first"},
        {"a screenshot in a missing folder", {"--screenshot", "5:" + dir + "/none/a.ppm"}, 64,
         "port: screenshot: cannot write " + dir + "/none/a.ppm: its folder does not exist"},
        {"a screenshot that is a folder", {"--screenshot", "5:" + folder}, 64,
         "port: screenshot: cannot write " + folder + ": a folder, not a file: " + shot},
        {"a renderer's screenshot in a missing folder", {"--gpu-screenshot", "5:" + dir + "/none/a.ppm"}, 64,
         "port: gpu screenshot: cannot write " + dir + "/none/a.ppm: its folder does not exist"},
        {"a debug socket in a missing folder", {"--debug", dir + "/none/sock"}, 64,
         "port: --debug " + dir + "/none/sock: its folder does not exist"},
        {"a debug socket's path longer than a socket's may be", {"--debug", long_socket}, 64,
         "port: --debug " + long_socket + ": a socket's path holds at most 107 bytes, this one " +
             std::to_string(long_socket.size())},
        {"a debug socket's path that is a file", {"--debug", read_only}, 64,
         "port: --debug " + read_only + ": a file, not a socket: it is kept; give the path for the debug channel's socket"},
        {"a debug socket whose lock file's path holds a file of the user's", {"--debug", held}, 64,
         "port: --debug " + held + ": " + held + ".lock, where the game keeps its lock of the path, is a file that "
         "holds data: it is kept; give another path"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The crash reports' folder is the scratch folder and not the folder that some rows name
        // as an output, because that one is checked to be empty after every row.
        args.insert(args.end(), {"--disc", disc_fifo, "--crash-dir", dir});
        const program_run run = expect_refused({c.shows, args, c.status, c.line});
        EXPECT_EQ(run.err.find("disc:"), std::string::npos) << c.shows << ": the disc is not read\n" << run.err;
        EXPECT_EQ(names_in_folder(folder), std::vector<std::string>{}) << c.shows << ": nothing written into the folder";
        EXPECT_EQ(count_lines_containing(run.err, "crash report"), 0) << c.shows << "\n" << run.err;
    }
    // Several rows named these two files. Opening one for writing in the usual way would have cut
    // it to nothing even if the run was refused later, so their contents are compared and not just
    // their presence.
    EXPECT_EQ(read_text(read_only), "before the run");
    EXPECT_EQ(read_text(held + ".lock"), "the user's");
    // The files checked before the one refused are not made.
    expect_refused({"a log, a trace and a WAV, then a screenshot in a missing folder",
                    {"--log", folder + "/run.log", "--spu-trace", folder + "/spu.trace", "--wav", folder + "/a.wav",
                     "--screenshot", "5:" + dir + "/none/a.ppm"},
                    64,
                    "port: screenshot: cannot write " + dir + "/none/a.ppm: its folder does not exist"});
    EXPECT_EQ(names_in_folder(folder), std::vector<std::string>{}) << "none of them, nor their temporary files";
    // The crash reports' folder, which a fatal error would write in, is a bad option too.
    const std::string socket_path = dir + "/sock";
    // The close-on-exec flag keeps this descriptor out of the game programs started below. The
    // socket is bound but never listens: bind alone makes the socket file, and its kind is all the
    // check looks at.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path has to fit in 107 bytes. A longer one would be cut here, and bind would then make
    // the socket under another name than the one given to the program.
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener, (const sockaddr*)&address, sizeof address), 0);
    const struct {
        const char* shows;
        std::string path, kind;
    } crash_dirs[] = {
        {"a crash folder that is a file", read_only, "a file"},
        {"a crash folder that is a FIFO", fifo, "a FIFO (a named pipe)"},
        {"a crash folder that is a socket", socket_path, "a socket"},
    };
    // The refused option is here the crash folder itself. If the program treated this as a fatal
    // error it would try to write a report into that very path, which the last check rules out.
    for (const auto& c : crash_dirs) {
        const program_run crash_dir = expect_refused(
            {c.shows, {"--crash-dir", c.path, "--disc", disc_fifo}, 64,
             "port: --crash-dir " + c.path + ": " + c.kind + ", not a folder: give the folder for the crash reports"});
        EXPECT_EQ(crash_dir.err.find("disc:"), std::string::npos) << "the disc is not read\n" << crash_dir.err;
        EXPECT_EQ(count_lines_containing(crash_dir.err, "port: crash report: "), 0) << crash_dir.err;
    }
    close(listener);
    // A device takes the lines as a terminal would.
    program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY, {"--log", "/dev/null", "--max-frames", "2"});
    EXPECT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

// Paths with a line break, bytes of no UTF-8 and a terminal's escape: each refusal stays one line
// that shows every byte, and no line of the run holds a raw control byte or a byte of no UTF-8.
TEST_F(UserPaths, APathWithALineBreakOrBytesOfNoUtf8StaysOneReadableLine) {
    // In Latin-1 the byte E9 is an accented e. In UTF-8 it opens a sequence of three bytes, and
    // the dot after it cannot continue one, so the name is no UTF-8. The dot also ends the hex
    // escape in the literal.
    const std::string latin1 = dir + "/caf\xE9.bin";
    std::ofstream(latin1) << "no disc";
    // The arguments hold the raw bytes, the expected lines their escapes: a line break becomes \n,
    // a tab \t, the escape byte \x1B. A backslash is doubled, so a name that really holds a
    // backslash and an n reads a\\nb and cannot be taken for one with a line break.
    const path_case cases[] = {
        {"a log in a missing folder whose name holds a line break", {"--log", dir + "/a\nb/frames.log"}, 64,
         "port: --log " + dir + "/a\\nb/frames.log: its folder does not exist"},
        {"a WAV over a disc whose name is Latin-1", {"--wav", latin1, "--disc", latin1}, 64,
         "port: --wav " + dir + "/caf\\xE9.bin and --disc " + dir + "/caf\\xE9.bin name one file: give --wav another "
         "path"},
        {"a debug socket in a missing folder named with a terminal's escape and a tab",
         {"--debug", dir + "/\x1B[2J\tx/sock"}, 64,
         "port: --debug " + dir + "/\\x1B[2J\\tx/sock: its folder does not exist"},
        {"a disc that is missing, named with a backslash", {"--disc", dir + "/a\\nb.bin"}, 1,
         "port: fatal: disc: cannot open " + dir + "/a\\\\nb.bin: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The last row is a fatal error and not a bad option, so this run may write a crash
        // report; it goes to the test's own folder.
        args.insert(args.end(), {"--crash-dir", folder});
        const program_run run = expect_refused({c.shows, args, c.status, c.line});
        // As an unsigned char the byte E9 is 233 and is printed as such on a failure. The line
        // break is the only control byte let through: a raw tab, an escape or 7F fails the row.
        for (unsigned char byte : run.err)
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F))
                << c.shows << ": byte " << int(byte) << "\n" << run.err;
    }
}

}} // namespace
