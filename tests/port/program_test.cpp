// The game program as a user runs it: options, the headless run and every way it ends,
// driven through the stand-in game.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "runtime/cd/disc_image.h"
#include "runtime/core/sha.h"
#include "runtime/memcard/card_fs.h"
#include "support/debug_client.h"
#include "support/disc_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

struct run_case {
    const char* shows;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::vector<std::string> lines; // each must appear on stderr as a whole line
};

void expect_run(const run_case& c, const char* binary = QLM_STANDIN_BINARY) {
    program_run run = run_program(binary, c.args, c.env);
    EXPECT_EQ(run.exit_status, c.status) << c.shows << "\n" << run.err;
    for (const auto& line : c.lines) EXPECT_TRUE(has_line(run.err, line)) << c.shows << ": no line \"" << line << "\" in\n" << run.err;
}

TEST(Program, OptionErrorsEndWith64AndTheirText) {
    std::string usage_start = std::string("usage: ") + QLM_GAME_BINARY + " [--config JSON] [--print-settings]";
    std::vector<std::string> packs;
    for (int i = 0; i < 33; i++) packs.insert(packs.end(), {"--texture-pack", "p" + std::to_string(i)});
    // A word not understood is named in one line before the usage and after it.
    run_case cases[] = {
        {"an unknown option", {"--bogus"}, {}, 64, {"port: --bogus: unknown option"}},
        {"a trailing --config", {"--config"}, {}, 64, {"port: --config: the value JSON is missing"}},
        {"--refresh 55", {"--refresh", "55"}, {}, 64, {"port: --refresh: 50 (PAL) or 60"}},
        {"--scale 17", {"--scale", "17"}, {}, 64, {"port: --scale: 1 to 16"}},
        {"a 33rd texture pack", packs, {}, 64, {"port: --texture-pack: at most 32"}},
        {"a watchdog beyond 32 bits", {"--watchdog", "2147483648"}, {}, 64, {"port: --watchdog: 0 to 2147483647"}},
        {"an empty frame cap (an unset shell variable), not 0: no endless run", {"--max-frames", ""}, {}, 64,
         {"port: --max-frames: the value is empty (a number is expected)"}},
        {"an empty scale", {"--scale", ""}, {}, 64, {"port: --scale: the value is empty (a number is expected)"}},
        {"a negative frame cap names the range", {"--max-frames", "-1"}, {}, 64,
         {"port: --max-frames: 0 to 9223372036854775807"}},
        {"a negative pace", {"--fps", "-30"}, {}, 64, {"port: --fps: 0 to 9223372036854775807"}},
        {"a scale of 0", {"--scale", "0"}, {}, 64, {"port: --scale: 1 to 16"}},
        {"not a number", {"--watchdog", "ten"}, {}, 64, {"port: --watchdog: not a number: ten"}},
        {"an unknown CD speed", {"--cd-speed", "warp"}, {}, 64, {"port: --cd-speed: unknown speed warp (realistic or instant)"}},
    };
    for (const auto& c : cases) {
        program_run run = run_program(QLM_GAME_BINARY, c.args, c.env);
        EXPECT_EQ(run.exit_status, c.status) << c.shows;
        for (const auto& line : c.lines) EXPECT_TRUE(has_line(run.err, line)) << c.shows << "\n" << run.err;
        const bool not_understood = c.lines[0].ends_with("unknown option") || c.lines[0].ends_with("is missing");
        if (not_understood) {
            EXPECT_EQ(run.err.rfind(c.lines[0] + "\n" + usage_start, 0), 0u) << c.shows << "\n" << run.err;
            // And again last, below the usage that scrolled the first one away.
            EXPECT_TRUE(run.err.ends_with("\n" + c.lines[0] + "\n")) << c.shows << "\n" << run.err;
        } else if (c.args[0] != "--cd-speed") {  // checked once the start-up has begun, which logs
            EXPECT_EQ(run.err, c.lines[0] + "\n") << c.shows << ": one line, nothing started";
        }
    }
}

// The stand-in takes nothing from a disc: its report lists no items, with or without one (and
// with nothing to identify it by, a build without a digest accepts the disc).
TEST(Program, TheStandInsGameDataReportHasNoItems) {
    std::string dir = make_scratch_dir();
    disc_builder b;
    disc_add_file(b, "SYSTEM.CNF;1", std::vector<uint8_t>{'B', 'O', 'O', 'T'});
    std::vector<uint8_t> image = disc_build(b);
    ASSERT_TRUE(disc_write_file(dir + "/s.bin", image));
    uint8_t sum[20];
    char sha1[41];
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, image.data(), image.size());
    sha1_final(&ctx, sum);
    sha1_hex(sum, sha1);
    struct {
        const char* shows;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"no disc", {}, "{\n  \"disc\": null,\n  \"items\": []\n}\n"},
        {"a disc, hashed though --no-disc-check asks not to",
         {"--disc", dir + "/s.bin", "--no-disc-check"},
         "{\n  \"disc\": {\"sha1\": \"" + std::string(sha1) + "\", \"size\": " + std::to_string(image.size()) +
             ", \"accepted\": " + (accepted_disc.sha1[0] ? "false" : "true") + ", \"reason\": \"" +
             (accepted_disc.sha1[0] ? "not the accepted disc: SHA-1 " + std::string(sha1) + ", expected " +
                                          accepted_disc.sha1 + " (" + accepted_disc.label + ")"
                                    : "no accepted digest in this build: identified by its data") +
             "\"},\n  \"items\": []\n}\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--print-game-data");
        program_run run = run_program(QLM_STANDIN_BINARY, args, {"XDG_CACHE_HOME=" + dir + "/cache"});
        EXPECT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.shows;
        EXPECT_EQ(count_lines_containing(run.err, "port: start:"), 0) << c.shows << ": the game never starts";
    }
}

TEST(Program, VersionNamesTheBuild) {
    program_run run = run_program(QLM_GAME_BINARY, {"--version", "--bogus"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("quilmo [^ ]+ \\([0-9a-f]{40}\\)\n"))) << run.out;
}

// The built-in mods' manifests the build writes beside the programs, which portable mode's data
// mods directory is, and how many there are.
std::string builtin_mods_dir(int* count) {
    std::string dir = QLM_GAME_BINARY;
    dir = dir.substr(0, dir.rfind('/')) + "/mods";
    *count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        for (dirent* e; (e = readdir(d));) *count += e->d_name[0] != '.';
        closedir(d);
    }
    return dir;
}

TEST(Program, HeadlessRunsEndTheWayTheGameOrTheOptionsSay) {
    int manifests = 0;
    const std::string builtin_mods = builtin_mods_dir(&manifests);
    ASSERT_GT(manifests, 0) << builtin_mods;
    run_case cases[] = {
        {"no arguments", {}, {}, 0, {"port: exit 0 after 600 frame(s): frame cap"}},
        {"a hexadecimal refresh", {"--refresh", "0x3c", "--max-frames", "1"}, {}, 0,
         {"port: start: max-frames 1, watchdog 10 s, 60 Hz", "port: exit 0 after 1 frame(s): frame cap"}},
        {"a halt", {}, {"QLM_STANDIN_PLAN=5:halt"}, 2, {"port: exit 2 after 5 frame(s): PLATFORM_HALT"}},
        {"an unimplemented part", {}, {"QLM_STANDIN_PLAN=5:unimplemented"}, 3,
         {"port: unimplemented: standin: a part the runtime does not provide"}},
        {"a resolve miss", {}, {"QLM_STANDIN_PLAN=3:overlay:358,4:miss:0x80090004"}, 1,
         {"port: fatal: overlay: 0x80090004 is not a host function of FIELDSTG (tier 1): static, or still "
          "INCLUDE_ASM, or a data file",
          "port: exit 1 after 6 frame(s): fatal error"}},
        {"game_main returning", {}, {"QLM_STANDIN_PLAN=3:return"}, 0, {"port: exit 0 after 3 frame(s): game_main returned"}},
        {"FIELDSTG loaded twice starts from its start-up data", {"--max-frames", "20"},
         {"QLM_STANDIN_PLAN=2:overlay:358,8:overlay:358"}, 0, {"port: standin: FIELDSTG entry, call 1"}},
        {"a data file of 56,448 bytes costs one vsync", {}, {"QLM_STANDIN_PLAN=2:data:56448,3:return"}, 0,
         {"port: exit 0 after 4 frame(s): game_main returned"}},
        {"a data file of 56,447 bytes costs none", {}, {"QLM_STANDIN_PLAN=2:data:56447,3:return"}, 0,
         {"port: exit 0 after 3 frame(s): game_main returned"}},
        {"a texture dump directory that cannot be made ends the start-up",
         {"--dump-textures", std::string(QLM_STANDIN_BINARY) + "/dump"}, {}, 1,
         {"port: exit 1 after 0 frame(s): --dump-textures: the directory cannot be made"}},
        {"portable mode's data mods directory holds the built-in mods' manifests: passed over, counted",
         {"--mods-dir", builtin_mods, "--max-frames", "1"}, {}, 0,
         {"port: mods: " + builtin_mods + ": 0 data mods (beside the manifests of " + std::to_string(manifests) +
          " of the game's built-in mods)"}},
    };
    for (auto& c : cases) {
        std::string dir = make_scratch_dir();
        c.args.insert(c.args.end(), {"--crash-dir", dir});
        expect_run(c);
    }
}

TEST(Program, FieldstgEntryCountsFromStartUpOnEveryLoad) {
    program_run run = run_program(QLM_STANDIN_BINARY, {"--max-frames", "20"}, {"QLM_STANDIN_PLAN=2:overlay:358,8:overlay:358"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: standin: FIELDSTG entry, call 1"), 2) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "FIELDSTG (3 functions; .data"), 2) << run.err;
}

TEST(Program, ResetCheckReportsTheGamesDataAsAtPowerOn) {
    program_run run = run_program(QLM_STANDIN_BINARY, {"--max-frames", "1"}, {"QLM_PORT_RESET_CHECK=1"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("port: reset: check \\(startup, frame 0\\): the game's data \\([0-9]+ bytes "
                                                      "of .data/.bss, as at startup\\) and the arena \\(4361040 bytes, zero\\) as at power-on\n")))
        << run.err;
    run = run_program(QLM_STANDIN_BINARY, {"--max-frames", "1"}, {"QLM_PORT_RESET_CHECK=0"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "reset: check"), 0) << run.err;
}

TEST(Program, TraceWritesOneTickLinePerFrame) {
    program_run run = run_program(QLM_STANDIN_BINARY, {"--max-frames", "10", "--trace"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(count_lines_containing(run.err, "port: tick: frame "), 10) << run.err;
    EXPECT_TRUE(has_line(run.err, "psyq: SetVideoMode 1")) << run.err;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The signals that stop a run, by name.
const struct {
    int stop;
    const char* name;
} stop_signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// A stop signal (a closed terminal, a logout, a process manager's stop) ends a run as the
// game's own quit does: status 0, the exit line naming the signal, the frame log and the run
// record closed with it. Each run is held by the debug channel after a few frames.
TEST(Program, AStopSignalEndsTheRunAsTheGamesQuitDoes) {
    for (const auto& r : stop_signals) {
        debugged_program p(QLM_STANDIN_BINARY, {"--log", "{dir}/frames.log", "--record", "{dir}/run.json"}, {});
        const int fd = p.connect_client();
        ASSERT_GE(fd, 0) << p.log();
        // Held at its first frame, it steps to the fifth.
        ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 4})")), 5) << p.log();
        ASSERT_GT(p.pid, 0);
        ASSERT_EQ(kill(p.pid, r.stop), 0);
        EXPECT_EQ(p.wait_exit(), 0) << r.name << "\n" << p.log();
        close(fd);
        const std::string reason = std::string("stopped by ") + r.name;
        EXPECT_TRUE(has_line(p.log(), "port: exit 0 after 5 frame(s): " + reason)) << p.log();
        const std::string frames = read_file(p.dir + "/frames.log");
        EXPECT_NE(frames.find("\nX 5 status 0 " + reason + "\n"), std::string::npos) << frames;
        const std::string record = read_file(p.dir + "/run.json");
        EXPECT_NE(record.find("\"status\": 0,\n \"reason\": \"" + reason + "\","), std::string::npos) << record;
    }
}

// The files a run replaces, put there before it: a run record and a frame log of an earlier
// run, and a formatted card.
struct earlier_files {
    std::string dir = make_scratch_dir();
    std::string log = dir + "/frames.log", record = dir + "/run.json", card = dir + "/card.mcd";
    const std::string old_log = "# quilmo port frame log 1 (port/README.md)\nX 9 status 0 frame cap\n";
    const std::string old_record = "{\"runner\": \"port\", \"status\": 0}\n";
    std::vector<uint8_t> old_card = std::vector<uint8_t>(CARD_IMAGE_SIZE);

    earlier_files() {
        cardfs_format_image(old_card.data());
        std::ofstream(log) << old_log;
        std::ofstream(record) << old_record;
        std::ofstream(card, std::ios::binary).write((const char*)old_card.data(), (std::streamsize)old_card.size());
    }
    std::vector<std::string> args() const {
        return {"--log", log, "--record", record, "--memcard1", card, "--memcard2", "none"};
    }
};

// A log that a run ended by a signal put in place: the run's lines up to its end, whole, and no
// exit line.
void expect_the_runs_lines(const std::string& log, long last_frame, const char* shows) {
    EXPECT_EQ(log.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 st ", 0), 0u) << shows << "\n" << log;
    EXPECT_NE(log.find("\nF " + std::to_string(last_frame) + " st "), std::string::npos) << shows << "\n" << log;
    EXPECT_EQ(log.back(), '\n') << shows << ": whole lines";
    EXPECT_EQ(log.find("\nX "), std::string::npos) << shows << "\n" << log;
}

// A second stop signal before the run could end on the first ends it at once, by that signal:
// the two arrive while the program is stopped, so both are taken before it goes on. Every file
// the run was replacing is whole: the run record and the card (a save was under way) as they
// were before the run, the frame log with the run's lines; no temporary file stays.
TEST(Program, ASecondStopSignalEndsTheRunAtOnce) {
    const earlier_files files;
    debugged_program p(QLM_STANDIN_BINARY, files.args(), {"QLM_STANDIN_PLAN=2:card"});
    const int fd = p.connect_client();
    ASSERT_GE(fd, 0) << p.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 2})")), 3) << p.log();
    ASSERT_EQ(names_in_folder(files.dir).size(), 4u) << "the save's temporary file beside the three";
    ASSERT_GT(p.pid, 0);
    ASSERT_EQ(kill(p.pid, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(p.pid, &status, WUNTRACED), p.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    ASSERT_EQ(kill(p.pid, SIGHUP), 0);
    ASSERT_EQ(kill(p.pid, SIGCONT), 0);
    EXPECT_EQ(p.wait_exit(), -1) << "ended by a signal\n" << p.log();
    close(fd);
    ASSERT_TRUE(WIFSIGNALED(p.exit_raw)) << p.log();
    EXPECT_TRUE(WTERMSIG(p.exit_raw) == SIGTERM || WTERMSIG(p.exit_raw) == SIGHUP) << WTERMSIG(p.exit_raw);
    EXPECT_EQ(count_lines_containing(p.log(), "port: exit"), 0) << p.log();
    EXPECT_EQ(read_file(files.record), files.old_record);
    EXPECT_TRUE(read_file_bytes(files.card) == files.old_card) << "the card as before the save";
    expect_the_runs_lines(read_file(files.log), 3, "a second stop signal");
    EXPECT_EQ(names_in_folder(files.dir), (std::vector<std::string>{"card.mcd", "frames.log", "run.json"}))
        << "no temporary file";
}

// A stop signal in the start-up, before the game runs, ends the process at once by that signal:
// the frame log and the run record, which are opened only right before the first frame, stay as
// they were before the run, a card being created is not made, and no temporary file stays. Each
// run is held there by the lock of its missing card's folder, which the test holds: the game
// says that it waits for it.
TEST(Program, AStopSignalInTheStartUpLeavesTheFilesAsTheyWere) {
    for (const auto& r : stop_signals) {
        const earlier_files files;
        const std::string card = files.dir + "/new.mcd";
        held_folder_lock folder(files.dir);
        ASSERT_TRUE(folder.held()) << folder.why_not();
        debugged_program p(QLM_GAME_BINARY,
                           {"--log", files.log, "--record", files.record, "--memcard1", card, "--memcard2", "none"}, {});
        ASSERT_TRUE(p.shows_while_running(card_folder_waiting_line(card, files.dir))) << r.name << "\n" << p.log();
        ASSERT_EQ(names_in_folder(files.dir), (std::vector<std::string>{"card.mcd", "frames.log", "run.json"}))
            << r.name << ": the log and the record not opened yet";
        EXPECT_EQ(read_file(files.log), files.old_log) << r.name;
        ASSERT_EQ(kill(p.pid, r.stop), 0);
        EXPECT_EQ(p.wait_exit(), -1) << r.name << ": ended by the signal\n" << p.log();
        folder.release();
        ASSERT_TRUE(WIFSIGNALED(p.exit_raw)) << p.log();
        EXPECT_EQ(WTERMSIG(p.exit_raw), r.stop) << r.name;
        EXPECT_EQ(count_lines_containing(p.log(), "port: exit"), 0) << p.log();
        EXPECT_EQ(names_in_folder(files.dir), (std::vector<std::string>{"card.mcd", "frames.log", "run.json"}))
            << r.name << ": no temporary file, no new card";
        EXPECT_EQ(read_file(files.record), files.old_record) << r.name;
        EXPECT_EQ(read_file(files.log), files.old_log) << r.name;
    }
}

// A crash and the watchdog leave the frame log's lines in the log's place, the earlier run
// record whole, and no temporary file.
TEST(Program, ACrashOrTheWatchdogLeavesTheLogsLinesAndTheEarlierRecord) {
    struct row {
        const char* shows;
        std::vector<std::string> args;
        std::string env;
        int status, signal; // how the run ended
        long last_frame;
    } rows[] = {
        {"a crash at frame 5", {}, "QLM_PORT_CRASH_AT=5", -1, SIGSEGV, 4},
        {"a spin under a one-second watchdog", {"--watchdog", "1"}, "QLM_STANDIN_PLAN=3:spin", 4, 0, 3},
    };
    for (const row& r : rows) {
        const earlier_files files;
        std::vector<std::string> args = files.args();
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.insert(args.end(), {"--crash-dir", make_scratch_dir()});
        program_run run = run_program(QLM_STANDIN_BINARY, args, {r.env});
        EXPECT_EQ(run.exit_status, r.status) << r.shows << "\n" << run.err;
        EXPECT_EQ(run.signal, r.signal) << r.shows;
        EXPECT_NE(run.err.find("port: crash report: "), std::string::npos) << r.shows << "\n" << run.err;
        EXPECT_EQ(read_file(files.record), files.old_record) << r.shows;
        expect_the_runs_lines(read_file(files.log), r.last_frame, r.shows);
        EXPECT_EQ(names_in_folder(files.dir), (std::vector<std::string>{"card.mcd", "frames.log", "run.json"}))
            << r.shows;
    }
}

// Messages and reports name source files relative to the project, not the build machine's folders.
TEST(Program, AHaltNamesItsSourceRelativeToTheProject) {
    program_run run = run_program(QLM_STANDIN_BINARY, {}, {"QLM_STANDIN_PLAN=2:halt"});
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex("\nport: halt: the game entered its endless loop at src/standin/game_main\\.cpp:[0-9]+\n")))
        << run.err;
}

TEST(Program, CrashesAndTheWatchdogLeaveAReport) {
    struct row {
        const char* shows;
        std::vector<std::string> args;
        std::string env;
        int status, signal;
        std::vector<std::string> report_lines;
    } rows[] = {
        {"a crash at frame 5", {}, "QLM_PORT_CRASH_AT=5", -1, 11,
         {"kind: crash", "status: -11", "vsync: 5", "signal: SIGSEGV (11)", "stack (return addresses; frame 0 is the reporter):"}},
        {"a spin under a one-second watchdog", {"--watchdog", "1"}, "QLM_STANDIN_PLAN=3:spin", 4, 0,
         {"kind: watchdog", "status: 4", "signal: SIGALRM (14)"}},
        {"a halt", {}, "QLM_STANDIN_PLAN=2:halt", 2, 0, {"kind: halt", "status: 2", "log (last 6 lines):"}},
    };
    for (const auto& r : rows) {
        std::string dir = make_scratch_dir();
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--crash-dir", dir + "/"});
        program_run run = run_program(QLM_STANDIN_BINARY, args, {r.env});
        EXPECT_EQ(run.exit_status, r.status) << r.shows << "\n" << run.err;
        EXPECT_EQ(run.signal, r.signal) << r.shows;
        auto names = names_in_folder(dir);
        ASSERT_EQ(names.size(), 1u) << r.shows;
        EXPECT_TRUE(std::regex_match(names[0], std::regex("crash-[0-9]{8}-[0-9]{6}\\.txt"))) << names[0];
        EXPECT_TRUE(has_line(run.err, "port: crash report: " + dir + "/" + names[0])) << r.shows << "\n" << run.err;
        std::string report = read_file(dir + "/" + names[0]);
        EXPECT_EQ(report.rfind("quilmo crash report\n", 0), 0u) << report;
        for (const auto& line : r.report_lines) EXPECT_TRUE(has_line(report, line)) << r.shows << ": " << line << "\n" << report;
    }
}

}} // namespace
