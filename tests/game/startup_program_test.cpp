// The translated game as the program runs it: its start-up in the game's order, the first
// scene read from a synthetic disc, how a run ends, and the test program whose import step
// takes fixture data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/debug_client.h"
#include "support/game_disc.h"
#include "src/wstag/wstag.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Copies the whole file into the string through the stream buffer. A file that cannot be opened
// gives an empty string rather than an error, so a test then fails at its own search and prints an
// empty log.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each line of want starts a line of text, in this order (other lines between).
void expect_in_order(const std::string& text, const std::vector<std::string>& want, const char* shows) {
    size_t at = 0;
    for (const std::string& start : want) {
        // The newline put before text lets its first line match too, and the newline before start
        // ties the match to a line's beginning: a wanted string in the middle of a line does not
        // count.
        size_t found = ("\n" + text).find("\n" + start, at);
        if (found == std::string::npos) {
            // Stops at the first string not found, as there is no offset to go on from. The
            // failure is not fatal, so the caller's later checks still run.
            ADD_FAILURE() << shows << ": no line starting \"" << start << "\" after offset " << at << " in\n"
                          << text.substr(0, 20000);
            return;
        }
        // Goes on right after the matched prefix. With text ab, newline, cd and start ab, found is
        // 0 and at becomes 3, the newline before cd, so the next line can still match. A prefix
        // listed twice, like SsSepOpen(head+, needs two separate lines.
        at = found + 1 + start.size();
    }
}

// Runs the fixture program once per refresh rate and reads the order of the library calls off its
// trace. The cases differ in the video mode line, which comes first, and in the tick mode line,
// which must stand between SsSetTableSize and SsStart2.
TEST(GameProgram, StartsTheConsoleLibrariesAndItsModulesInTheGamesOrder) {
    struct {
        const char* shows;
        std::vector<std::string> args;
        const char* video_mode;
        const char* tick_mode;
    } cases[] = {
        {"at 50 Hz", {"--trace", "--max-frames", "90"}, "psyq: SetVideoMode 1", "psyq: SsSetTickMode(0x1032)"},
        {"at 60 Hz", {"--trace", "--max-frames", "90", "--refresh", "60"}, "psyq: SetVideoMode 0",
         "psyq: SsSetTickMode(0x1000)"},
    };
    // Bank 1 for the sound set-up and the executable's tables from the fixture.
    game_disc_run disc = game_disc_write(game_disc_of_stages({{371, game_disc_bank_head()}, {384, game_disc_bank_body(1)}}));
    disc.env.push_back("QLM_FIXTURE=core_tables");
    for (auto& c : cases) {
        c.args.insert(c.args.end(), disc.args.begin(), disc.args.end());
        program_run run = run_program(QLM_FIXTURES_BINARY, c.args, disc.env);
        // Prints at most the last 4000 characters: a log of 5000 starts at 1000, and a shorter one
        // at 0, where the bare subtraction would wrap round.
        EXPECT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
        // The entries are prefixes, so one that ends at param or head+ leaves the rest of its line
        // open. Other trace lines may stand in between.
        expect_in_order(run.err,
                        {c.video_mode, "psyq: ResetCallback", "psyq: VSync 0", "psyq: SetDispMask 0", "psyq: ResetGraph 0",
                         "psyq: VSyncCallback ", "psyq: ClearImage 0,0 640x511 rgb 0,0,0", "psyq: DrawSync 0",
                         "psyq: GsInitGraph 320x240 intl 1 dither 1 vram 0", "psyq: GsInit3D", "psyq: SsInit",
                         "psyq: InitGeom", "psyq: PutDispEnv ", "psyq: LoadImage 0,0 320x480 ", "psyq: CdInit",
                         "psyq: CdControl 0e param 80", "psyq: VSync 3", "psyq: CdControlB 09",
                         "psyq: SsSetTableSize(6, 16)", c.tick_mode, "psyq: SsStart2()", "psyq: SsUtReverbOn()",
                         "psyq: SsVabOpenHeadSticky(0, 0x1010)", "psyq: SsVabTransBody(0)", "psyq: SsSepOpen(head+",
                         "psyq: SsSepOpen(head+", "psyq: MemCardInit 0", "psyq: MemCardStart", "psyq: PadInitDirect ",
                         "psyq: PadStartCom",
                         "psyq: CdControlF 02 param ", // the new game's name texts
                         "psyq: LoadImage 320,0 16x64 ", // message_init's font image
                         "psyq: CdSyncCallback ", "psyq: CdControlF 02 param ",
                         "psyq: CdControlF 0e param a0", "psyq: CdReadyCallback ", "psyq: CdControlF 06",
                         "psyq: CdReadyCallback 0", "psyq: CdControlF 09", "psyq: CdSyncCallback 0",
                         "port: overlay: tier 1, file 0x165, CNTY_SEL (",
                         "psyq: ClearImage2 0,0 1024x512 rgb 0,0,0", // CNTY_SEL's entry
                         "port: exit 0 after 90 frame(s): frame cap"},
                        c.shows);
        // The ordered search accepts further lines in between, so a second load of the stage would
        // pass it; this count rules that out.
        EXPECT_EQ(count_lines_containing(run.err, "port: overlay: tier 1"), 1) << c.shows << ": one stage, loaded once";
    }
}

// A sound bank whose header claims more than its files hold is refused, and the log says so
// once, without --trace; the run goes on without the bank.
TEST(GameProgram, ASoundBankThatClaimsMoreThanItsFilesHoldIsRefusedInTheLog) {
    // Worked sizes: 0xE000 units of 8 bytes are 458752 bytes of samples. For 100 programs the
    // tables take 32 + 2048 + 100 * 512 bytes, plus 4 that reach to the end of sample size 1, the
    // field the first case changes: 53284.
    struct {
        const char* shows;
        // Counted from the start of the VAB, not of the head file; the loop adds the VAB's own
        // offset.
        uint32_t field; // a 16-bit field of the VAB changed
        uint16_t value;
        const char* line;
    } cases[] = {
        {"sample sizes past the body: VAG 1 of 0xE000 units", 32 + 2048 + 512 + 2, 0xE000,
         "port: audio: VAB 0: the header claims 458752 bytes of samples, but the body holds "},
        {"tables past the head file: 100 programs' tone attributes", 18, 100,
         "port: audio: VAB 0: the header's tables take 53284 bytes, but the head file holds "},
    };
    for (const auto& c : cases) {
        // A fresh head for each case, so that the first case's changed field does not carry over.
        std::vector<uint8_t> head = game_disc_bank_head();
        uint32_t vab;
        // The head file's first four bytes are taken as the offset of its VAB, in the host's byte
        // order.
        memcpy(&vab, head.data(), 4);
        head[vab + c.field] = (uint8_t)c.value;
        head[vab + c.field + 1] = (uint8_t)(c.value >> 8);
        game_disc_run disc = game_disc_write(game_disc_of_stages({{371, head}, {384, game_disc_bank_body(1)}}));
        disc.env.push_back("QLM_FIXTURE=core_tables");
        std::vector<std::string> args = {"--max-frames", "80"};
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        program_run run = run_program(QLM_FIXTURES_BINARY, args, disc.env);
        EXPECT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, c.line), 1) << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "; the sound bank is refused and stays silent"), 1)
            << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "libsnd:"), 0) << c.shows << ": the trace's own lines stay out";
    }
}

// The first file is the player's name text of a new game (136 for language 2).
TEST(GameProgram, ARunWithoutADiscWaitsForItsFirstFileUntilTheFrameCap) {
    // Neither a disc nor --max-frames is given; the run is expected to end by itself at the 600
    // frames of the last check.
    program_run run = run_program(QLM_GAME_BINARY, {});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "game data:"), 1) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: game data: no disc: the game runs without its data")) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: cdload: file 0x88 has no sectors in the disc file table")) << run.err;
    // The wait lasts until the frame cap, yet file 0x88 (136) is reported once, not again with
    // each frame of waiting.
    EXPECT_EQ(count_lines_containing(run.err, "cdload:"), 1) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: overlay:"), 0) << "CNTY_SEL never arrives\n" << run.err;
    EXPECT_TRUE(has_line(run.err, "port: exit 0 after 600 frame(s): frame cap")) << run.err;
}

// The frame of the frame log's load line of CNTY_SEL, -1 without one.
long cnty_sel_load_frame(const std::string& log, uint32_t size) {
    std::smatch m;
    // The text with its newline and end byte takes 57 characters plus the hex digits of size, so
    // up to 7 digits fit. A longer size would lose the newline.
    char tail[64];
    snprintf(tail, sizeof tail, " tier 1 file 0x165 CNTY_SEL word0 0x[0-9A-F]{8} size 0x%X\n", size);
    // The size is part of the pattern: 1 sector gives 0x800 and 40 give 0x14000, so a load of
    // another length does not count. The newline at the end keeps 0x800 from matching the front of
    // a longer number; the one in front means a load line that opens the log is not found.
    if (!std::regex_search(log, m, std::regex(std::string("\nL ([0-9]+)") + tail))) return -1;
    return std::stol(m[1].str());
}

TEST(GameProgram, TheFirstStageIsReadFromTheDiscAtTheDrivesSpeed) {
    struct {
        const char* shows;
        uint32_t sectors;
        const char* speed;
        long frame = -1;
    } runs[] = {
        {"one sector", 1, "realistic"},
        {"forty sectors", 40, "realistic"},
        {"forty sectors, instant", 40, "instant"},
    };
    for (auto& r : runs) {
        std::vector<game_disc_file> files = game_disc_name_texts();
        for (const game_disc_file& f : game_disc_window_files()) files.push_back(f);
        // File 357 is 0x165, the number in the load line. The name texts are on the disc too
        // because the start-up reads them ahead of the stage and would go on waiting without them.
        files.push_back(game_disc_numbered_file(357, r.sectors));
        game_disc_run disc = game_disc_write(game_disc_build(files));
        std::string log = make_scratch_dir() + "/frames.log";
        std::vector<std::string> args = {"--max-frames", "120", "--log", log, "--cd-speed", r.speed};
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        program_run run = run_program(QLM_FIXTURES_BINARY, args, disc.env);
        EXPECT_EQ(run.exit_status, 0) << r.shows << "\n" << run.err;
        r.frame = cnty_sel_load_frame(read_file(log), r.sectors * 2048);
        EXPECT_GT(r.frame, 0) << r.shows << "\n" << read_file(log);
    }
    // 40 sectors are 39 more than 1, and 39 / 3 is 13 frames. It is a lower bound: a slower drive
    // passes, one that ignores the amount of data does not.
    EXPECT_GE(runs[1].frame - runs[0].frame, 13) << "39 more sectors at 3 a vsync";
    EXPECT_LE(runs[2].frame, runs[0].frame) << "an instant drive reads forty sectors no later than a real one reads one";
}

// Each case picks a provider by environment variable and states the exit status and log lines it
// leads to. The first two look functions up by address, on a table row and between two rows; the
// third is stopped when the overlay snapshot checks the table, the fourth when the provider's name
// is looked up.
TEST(GameProgram, FixtureFunctionsResolveInTheirOverlay) {
    // WSTAG200's data section holds its stage-script tables.
    const std::string wstag200_data = std::to_string(sizeof(wstag_tables));
    struct {
        const char* shows;
        const char* fixture;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"two rows of WSTAG200, both called by address", "wstag200_rows", 0,
         {"port: fixture: wstag200_rows",
          "port: overlay: tier 2, file 0x1D2, WSTAG200 (2 functions; .data " + wstag200_data + ", .bss 0 bytes restored)",
          "port: fixture: WSTAG200 row 0x800A5E28", "port: fixture: WSTAG200 row 0x800A6000",
          "port: exit 0 after 80 frame(s): frame cap"}},
        {"an address between them", "wstag200_miss", 1,
         {"port: fixture: WSTAG200 row 0x800A6000",
          "port: fatal: overlay: 0x800A5F00 is not a host function of WSTAG200 (tier 2): static, or still INCLUDE_ASM, "
          "or a data file"}},
        {"an unsorted table stops the snapshot", "wstag200_unsorted", 1,
         {"port: fatal: overlay: WSTAG200: function table not sorted: 0x800A5E28 after 0x800A6000"}},
        {"an unknown provider", "nope", 1, {"port: fatal: fixture: QLM_FIXTURE names no provider: nope"}},
    };
    game_disc_run disc = game_disc_write(game_disc_of_stages());
    std::vector<std::string> args = {"--max-frames", "80"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    for (const auto& c : cases) {
        // A copy per case: on the shared list, the QLM_FIXTURE entries of earlier cases would pile
        // up ahead of this one.
        std::vector<std::string> env = disc.env;
        env.push_back(std::string("QLM_FIXTURE=") + c.fixture);
        program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
        EXPECT_EQ(run.exit_status, c.status) << c.shows << "\n" << run.err;
        for (const auto& line : c.lines) EXPECT_TRUE(has_line(run.err, line)) << c.shows << ": no line " << line << "\n" << run.err;
        // Part of the warning AddressSanitizer prints when it cannot clear a stack it does not
        // recognise; its later reports may then be wrong.
        EXPECT_EQ(count_lines_containing(run.err, "False positive"), 0) << c.shows;
    }
}

// Drives the program over the debug connection: run into the first scene, change the map so that
// FIELDSTG is loaded, overwrite a word of its data, reset, run on. The outcome is read from the
// log after the exit, where the check lines compare the game's data and the arena with their first
// state.
TEST(GameProgram, TheResetCheckHoldsAtStartUpAndAfterAReset) {
    game_disc_run disc = game_disc_write(game_disc_of_stages());
    disc.env.insert(disc.env.end(), {"QLM_FIXTURE=field_start", "QLM_PORT_RESET_CHECK=1"});
    debugged_program game(QLM_FIXTURES_BINARY, disc.args, disc.env);
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    request(fd, R"({"op": "step", "frames": 40})");
    request(fd, R"({"op": "poke_ps1", "addr": "0x8004B3FC", "data": "01020000"})"); // pending map 0x0201
    request(fd, R"({"op": "step", "frames": 30})"); // the scene ends, FIELDSTG is read
    // Low byte first, d2010000 is 0x1D2, which is 466.
    EXPECT_NE(request(fd, R"({"op": "peek_ps1", "addr": "0x80099D80", "len": 4})").find("\"data\": \"d2010000\""),
              std::string::npos)
        << "FIELDSTG starts from the imported map table: map 0x0201's stage script is file 466";
    // Overwrites the word just checked, so that the reset has a changed value of the loaded stage
    // to put back.
    request(fd, R"({"op": "poke_ps1", "addr": "0x80099D80", "data": "09000000"})");
    EXPECT_NE(request(fd, R"({"op": "reset"})").find("\"ok\": true"), std::string::npos);
    request(fd, R"({"op": "step", "frames": 40})");
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
    std::string log = game.log();
    EXPECT_TRUE(std::regex_search(log, std::regex("port: reset: check \\(startup, frame 0\\): the game's data \\([0-9]+ "
                                                  "bytes of .data/.bss, as at startup\\) and the arena \\(4361040 bytes, "
                                                  "zero\\) as at power-on\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("port: reset: check \\(reset, frame [0-9]+\\): the game's data .* as at "
                                                  "power-on\n")))
        << log;
    EXPECT_EQ(count_lines_containing(log, "False positive"), 0);
}

// The import step's tables and the disc's name texts make the start-up's new game.
TEST(GameProgram, TheNewGameAtStartUpTakesTheImportedTablesAndTheDiscsNames) {
    game_disc_run disc = game_disc_write(game_disc_of_stages());
    disc.env.push_back("QLM_FIXTURE=new_game");
    debugged_program game(QLM_FIXTURES_BINARY, disc.args, disc.env);
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    request(fd, R"({"op": "step", "frames": 60})");
    // Creature blocks start at 0x760 and take 988 bytes, with the record 8 bytes in: for creature
    // 3 that is 0x760 + 2964 + 8 = 0x12FC. Within the record the stats start at 28 as 16-bit
    // values, so stat 6 is at 28 + 12.
    const uint32_t gamestate = 0x80048D34, creature_3 = gamestate + 0x760 + 3 * 988 + 8;
    struct {
        const char* shows;
        uint32_t address, len;
        // The bytes as they lie in memory. The stats have the low byte first: 21002100 is 33
        // twice, and f701 is 0x01F7, or 503.
        const char* data;
    } cases[] = {
        {"the player's name: text 11 of file 136", gamestate + 0x54, 4, "50313100"},
        {"deck 2's name: text 24 of file 52", gamestate + 0x628 + 2 * 102, 4, "44323400"},
        {"creature 3's name: text 4 of file 80", creature_3, 4, "56340000"},
        {"creature 3's level and stat 1", creature_3 + 28, 4, "01000000"},
        {"its HP and maximum HP", creature_3 + 32, 4, "21002100"},
        {"its MP and maximum MP", creature_3 + 36, 4, "2b002b00"},
        {"its stat 6", creature_3 + 28 + 12, 2, "f701"},
        {"card 101: nine copies, card 102 too", gamestate + 0x3A2 + 101, 2, "0909"},
        {"the current map", gamestate + 0x26C4, 4, "00160000"},
    };
    for (const auto& c : cases) {
        std::string reply = request(fd, "{\"op\": \"peek_ps1\", \"addr\": " + std::to_string(c.address) +
                                            ", \"len\": " + std::to_string(c.len) + "}");
        EXPECT_NE(reply.find(std::string("\"data\": \"") + c.data + "\""), std::string::npos) << c.shows << ": " << reply;
    }
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
}

// Without a disc the new game waits for its first name text: no stage yet, the maps are set.
TEST(GameProgram, AnInputScriptsCheckpointDigestsTheGameState) {
    std::string dir = make_scratch_dir();
    {
        // The stream has its own block so that it is closed, and the script wholly written, before
        // the program opens the file.
        std::ofstream script(dir + "/script.json");
        script << R"({"steps": [{"type": "wait_frames", "frames": 20}, {"type": "checkpoint", "name": "country"}]})";
    }
    program_run run = run_program(QLM_GAME_BINARY, {"--script", dir + "/script.json", "--log", dir + "/log"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::string log = read_file(dir + "/log");
    // The digests and the random number are left open; the form of the line, the stage and the map
    // are not. Map 0x1600 is also what the new game test reads as the current map.
    EXPECT_TRUE(std::regex_search(log, std::regex("\nC [0-9]+ country stage 0 map 0x1600 rnd [0-9]+ sha1 [0-9a-f]{40} "
                                                  "stable [0-9a-f]{40}\n")))
        << log;
}

}} // namespace
