// Save states as a user meets them through the stand-in game: scheduled saves, the file's
// layout, loads that resume exactly (also from a fiber's stack and from inside a file load),
// and the refusals of files that are not this build's or this run's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/core/state_file.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The stream is a temporary that closes at the end of the statement,
// so a program started next reads all the bytes.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts the entries whose name contains the part anywhere, so "s.state" also finds
// "s.state.tmp123". A folder that cannot be opened counts as 0.
int files_named_like(const std::string& dir, const char* part) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) n += strstr(e->d_name, part) != nullptr;
    if (d) closedir(d);
    return n;
}

// The frame log's event lines (all but the first) of frames above `after`, and the X line.
std::string log_after(const std::string& log, long after) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        // Lines that start with # are no events and carry no frame number for stol to read.
        if (line.empty() || line[0] == '#') continue;
        // An event line is one letter, a space and the frame number, so the number starts at index
        // 2. The X line is kept whatever the frame, so the ends of two runs are compared too.
        if (line[0] == 'X' || std::stol(line.substr(2)) > after) out += line + "\n";
    }
    return out;
}

// Where a block's payload starts in a state file, or npos.
size_t payload_of(const std::string& file, const std::string& tag) {
    size_t at = 0;
    while (at < file.size()) {
        // A block is one byte of tag length, the tag, an 8-byte payload size and the payload. The
        // cast keeps a length above 127 from turning negative.
        size_t length = (uint8_t)file[at];
        uint64_t size;
        // Copied rather than read through a pointer, as the size follows a tag of any length and
        // is rarely aligned.
        memcpy(&size, file.data() + at + 1 + length, 8);
        // The whole tag is compared, so looking for "fiber1" does not stop at "fibers".
        if (file.compare(at + 1, length, tag) == 0) return at + 1 + length + 8;
        // Steps over the block to the next length byte. For the header that is 1 + 6 + 8 + 144 =
        // 159 bytes.
        at += 1 + length + 8 + size;
    }
    return std::string::npos;
}

// The fixture is built anew for a test, so states, logs and crash reports of one test are not seen
// by another.
struct state_run : testing::Test {
    std::string dir = make_scratch_dir();
    // Appends at the end, which also works when the program is a shell: the option then lands
    // among the arguments that the shell passes on.
    std::vector<std::string> with_crash_dir(std::vector<std::string> args) {
        args.insert(args.end(), {"--crash-dir", dir});
        return args;
    }
    program_run run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        return run_program(QLM_STANDIN_BINARY, with_crash_dir(std::move(args)), env);
    }
};

// The text splits at its first colon, so "7:d:e.state" is frame 7 and path "d:e.state". A front of
// digits alone is a frame and must be above 0 and in range; "12ab" is a checkpoint. A number too
// large is refused, not taken for a checkpoint's name.
TEST(StateSaveOption, WhenAndFile) {
    struct save_case {
        const char* text;
        // 1 or 0, which serves both as the parser's result and as the number of saves then listed:
        // a refused text must add nothing.
        int ok;
        int64_t frame;
        const char* checkpoint; // nullptr for a frame entry
        const char* path;
    };
    // Long enough to show a name that a short fixed buffer would cut.
    const std::string long_checkpoint(100, 'c');
    // Held in a variable because the table keeps only pointers to the text.
    const std::string long_name = long_checkpoint + ":a.state";
    const save_case cases[] = {
        {"100:a.state", 1, 100, nullptr, "a.state"},
        {"boss:b.state", 1, 0, "boss", "b.state"},
        {"12ab:c.state", 1, 0, "12ab", "c.state"},
        {"7:d:e.state", 1, 7, nullptr, "d:e.state"},
        {long_name.c_str(), 1, 0, long_checkpoint.c_str(), "a.state"},
        {"0:a.state", 0, 0, nullptr, nullptr},
        {"000:a.state", 0, 0, nullptr, nullptr},
        {":a.state", 0, 0, nullptr, nullptr},
        {"5:", 0, 0, nullptr, nullptr},
        {"a.state", 0, 0, nullptr, nullptr},
        {"99999999999999999999:a.state", 0, 0, nullptr, nullptr},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list belongs to the process and grows with each accepted option, so entry 0 is this
        // row's save only after a reset.
        state_saves_reset();
        ASSERT_EQ(state_parse_save_option(c.text), c.ok);
        ASSERT_EQ(state_save_count(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(state_save_at(0)->frame, c.frame);
        if (c.checkpoint)
            EXPECT_STREQ(state_save_at(0)->checkpoint, c.checkpoint);
        else
            EXPECT_EQ(state_save_at(0)->checkpoint, nullptr);
        EXPECT_STREQ(state_save_at(0)->path, c.path);
    }
    state_saves_reset();
    // The same text is accepted again and again: duplicates take up places and are not merged.
    for (int i = 0; i < (int)STATE_SAVES_MAX; i++) ASSERT_EQ(state_parse_save_option("3:a.state"), 1);
    EXPECT_EQ(state_parse_save_option("3:a.state"), 0);
    // Leaves an empty list for whatever test runs next in this process.
    state_saves_reset();
}

TEST_F(state_run, ASaveAtFrame100EndsTheRunWithStateSaved) {
    std::string path = dir + "/s.state";
    program_run r = run({"--save-state", "100:" + path, "--save-state-exit"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The line goes on with details after the parenthesis, so only its start is compared here and
    // its end below.
    EXPECT_NE(r.err.find("port: state: frame 100 saved to " + path + " ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; on fiber 0)\n"), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "port: exit 0 after 100 frame(s): state saved")) << r.err;

    std::string file = read_file(path);
    // The header block alone: 15 bytes of length, tag and size, then 144 of payload. The fixed
    // offsets below need at least this much.
    ASSERT_GE(file.size(), 159u);
    uint64_t header_size;
    memcpy(&header_size, file.data() + 7, 8);
    // The tag length 6 comes first. The hex escape ends before the h, which is no hex digit.
    EXPECT_EQ(file.substr(0, 7), std::string("\x06header", 7));
    EXPECT_EQ(header_size, 144u);
    state_header h;
    memcpy(&h, file.data() + 15, sizeof h);
    // Built with a length of 8, so the comparison does not depend on a terminator after the magic.
    EXPECT_EQ(std::string(h.magic, 8), "PSXSTATE");
    EXPECT_EQ(h.format, 1u);
    EXPECT_EQ(h.pointer_size, 8u);
    EXPECT_EQ(strlen(h.sha1), 40u);
    EXPECT_STREQ(h.program, "quilmo");
    EXPECT_EQ(h.rate, 50);
    EXPECT_EQ(h.frames, 100);
    // The blocks every state has, in their order.
    size_t previous = 0;
    // Each tag must be found further on than the one before, which fixes the order but leaves room
    // for other blocks between them.
    for (const char* tag : {"port_frames", "audio_vsync", "EXE .data", "EXE .bss", "port_current", "port_word0",
                            "arena", "psyq_vsync_handler", "spu", "overlay_seq", "port_last_connected", "fibers",
                            "current", "pending", "lo", "stack", "port_savestate_ctx"}) {
        size_t at = payload_of(file, tag);
        ASSERT_NE(at, std::string::npos) << tag;
        EXPECT_GT(at, previous) << tag;
        previous = at;
    }
    // Only the main fiber: slot 0 alive, current 0, pending -1, no "fiber%d" block.
    int32_t alive0, current, pending;
    // The alive flag of slot 0 lies 24 bytes into the fiber table.
    memcpy(&alive0, file.data() + payload_of(file, "fibers") + 24, 4);
    memcpy(&current, file.data() + payload_of(file, "current"), 4);
    memcpy(&pending, file.data() + payload_of(file, "pending"), 4);
    EXPECT_EQ(alive0, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(pending, -1);
    EXPECT_EQ(payload_of(file, "fiber1"), std::string::npos);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds the stack and its guard value
}

// A run of 300 frames and runs resumed from its states log the same lines after the save.
TEST_F(state_run, ALoadedStateContinuesExactlyAsTheRunItWasSavedFrom) {
    struct resume_case {
        const char* shows;
        const char* plan;
        long frame;
        const char* on_fiber;
    };
    // The data file's load starts at frame 95 and waits for 677376 / 56448 = 12 vsyncs, so the
    // save at frame 100 falls inside it. With two fibers, frame 100 ends on the first one's stack
    // and frame 101 on the main fiber, which is why their saves differ by one frame.
    const resume_case cases[] = {
        {"the plain game loop", "", 100, "on fiber 0"},
        {"a map change and an overlay after the save", "150:map:0x1234,200:overlay:358", 100, "on fiber 0"},
        // A 677,376-byte file costs 12 vsyncs inside the overlay loader: the deepest frame.
        {"inside a data file's load", "95:data:677376,160:map:7", 100, "on fiber 0"},
        {"two suspended fibers, saved on the main fiber", "5:fibers:2", 101, "on fiber 0"},
        {"two fibers, saved on the first one's stack", "5:fibers:2", 100, "on fiber 1"},
    };
    for (const resume_case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::string state = dir + "/r.state", log_a = dir + "/a.log", log_b = dir + "/b.log";
        std::string record_a = dir + "/a.json", record_b = dir + "/b.json";
        std::string at = std::to_string(c.frame);
        // Without --save-state-exit the run goes on after its save to frame 300, and so provides
        // the lines that the resumed run must repeat.
        program_run a = run({"--max-frames", "300", "--log", log_a, "--record", record_a, "--save-state", at + ":" + state},
                            {std::string("QLM_STANDIN_PLAN=") + c.plan});
        ASSERT_EQ(a.exit_status, 0) << a.err;
        EXPECT_NE(a.err.find(c.on_fiber), std::string::npos) << a.err;
        // The plan is not passed again: a map change at frame 150 can only happen here if the
        // state brought the rest of the plan along.
        program_run b = run({"--max-frames", "300", "--log", log_b, "--record", record_b, "--load-state", state});
        ASSERT_EQ(b.exit_status, 0) << b.err;
        EXPECT_TRUE(has_line(b.err, "port: state: resumed at the end of frame " + at)) << b.err;
        std::string lines_a = log_after(read_file(log_a), c.frame);
        // Guards against two empty logs comparing equal: about 200 frames of more than ten
        // characters must be there.
        EXPECT_GT(lines_a.size(), 200u * 10);
        // The resumed log is taken from frame 0, so any event it logged for a frame before the
        // save would make the two differ.
        EXPECT_EQ(lines_a, log_after(read_file(log_b), 0));
        // The record holds the whole history since power-on either way.
        EXPECT_EQ(read_file(record_a), read_file(record_b));
    }
}

// The limit does not count the main fiber, number 0: 64 more may live beside it, so fiber numbers
// run from 0 to 64.
TEST_F(state_run, SixtyFourFibersLiveAndThe65thIsFatal) {
    program_run ok = run({"--max-frames", "20"}, {"QLM_STANDIN_PLAN=3:fibers:64"});
    EXPECT_EQ(ok.exit_status, 0) << ok.err;
    program_run over = run({"--max-frames", "20"}, {"QLM_STANDIN_PLAN=3:fibers:65"});
    EXPECT_EQ(over.exit_status, 1);
    EXPECT_TRUE(has_line(over.err, "port: fatal: fiber: more than 64 fibers alive (PORT_FIBER_MAX)")) << over.err;
}

// A state file is outside input: every refusal is a message and status 1, never a crash.
TEST_F(state_run, StatesThatDoNotFitThisRunAreRefused) {
    std::string good = dir + "/good.state";
    // Saved on the main fiber, with fiber 1 suspended and FIELDSTG current.
    program_run saved = run({"--save-state", "42:" + good, "--save-state-exit"}, {"QLM_STANDIN_PLAN=3:overlay:358,5:fibers:1"});
    ASSERT_EQ(saved.exit_status, 0) << saved.err;
    // The patches below expect a save made on the main fiber's stack, so the setup is checked
    // before it is used.
    ASSERT_NE(saved.err.find("on fiber 0)"), std::string::npos) << saved.err;
    std::string bytes = read_file(good);
    std::string at50 = dir + "/at50.state";
    // The rate is given outright, so that the 60 Hz run below differs from it whatever the default
    // is.
    ASSERT_EQ(run({"--save-state", "10:" + at50, "--save-state-exit", "--refresh", "50"}).exit_status, 0);

    // offset from the block's payload; below 0 into its tag and size.
    auto patched = [&](const char* tag, ptrdiff_t offset, const std::string& with) {
        // Works on a copy and replaces bytes by as many others, so the offsets of all other blocks
        // stay right and one patch causes one refusal.
        std::string b = bytes;
        size_t at = payload_of(b, tag);
        // An ASSERT would return without a value, which a lambda that returns a string does not
        // allow.
        EXPECT_NE(at, std::string::npos) << tag;
        // The sum is signed because an offset may be negative. For "current", -15 reaches the tag
        // (7 bytes of name and 8 of size) and -8 reaches the size.
        b.replace((size_t)((ptrdiff_t)at + offset), with.size(), with);
        return b;
    };
    // The number's bytes in memory order, as the state file holds them.
    auto u64 = [](uint64_t v) { return std::string((const char*)&v, 8); };
    auto i32 = [](int32_t v) { return std::string((const char*)&v, 4); };
    struct refused_case {
        const char* shows;
        std::string file;                // the bytes, or "" to load at50 with --refresh 60
        std::string message;             // after "port: fatal: "
    };
    const std::string f = dir + "/bad.state";
    // The patches aim at one check at a time. In the header, offset 8 is the format after the
    // 8-byte magic, and 16 is the start of the program's hash. In the fiber table, offset 32 is
    // fiber 1's saved stack pointer. The end of a message is left out where it depends on the
    // build, as with this binary's own hash.
    const std::vector<refused_case> cases = {
        {"one byte cut off", bytes.substr(0, bytes.size() - 1),
         "state " + f + ": ends inside block port_savestate_ctx (truncated)"},
        {"one byte appended", bytes + "x", "state " + f + ": 1 bytes after the last block: not a state of this build"},
        {"a file that is not a state", "not a state at all", "state: " + f + ": not a state file"},
        {"another format", patched("header", 8, i32(2)), "state: " + f + ": state format 2, this build reads 1"},
        {"another binary", patched("header", 16, "0000000000000000"),
         "state: " + f + ": saved by another binary (quilmo, 64-bit, sha1 000000000000; this is quilmo, 64-bit, "},
        {"a tier-1 overlay that is not in the table", patched("port_current", 8, u64(0x1234)),
         "state " + f + ": the current overlay of tier 1 is not one of this build's"},
        {"a resume address of another build", patched("port_savestate_ctx", 8, u64(0x401000)),
         "state " + f + ": the resume address is not this build's"},
        {"a stack pointer outside the stack", patched("port_savestate_ctx", 24, u64(0x1000)),
         "state " + f + ": the saved stack pointers are outside the running stack"},
        {"a block of another name", patched("current", -15, "cUrrent"),
         "state " + f + ": block cUrrent where current was expected: not a state of this build"},
        {"a block of another size", patched("current", -8, u64(5)),
         "state " + f + ": block current: 5 bytes where this build has 4: not a state of this build"},
        {"a current fiber above 64", patched("current", 0, i32(65)), "state " + f + ": the fiber table is not this build's"},
        {"a negative current fiber", patched("current", 0, i32(-1)), "state " + f + ": the fiber table is not this build's"},
        {"a pending fiber below -1", patched("pending", 0, i32(-2)), "state " + f + ": the fiber table is not this build's"},
        {"a suspended fiber's pointer outside its stack", patched("fibers", 32, u64(262144)),
         "state " + f + ": fiber 1: its saved stack pointer is outside its stack"},
        {"a stack bound outside the stack", patched("lo", 0, u64(8388608)),
         "state " + f + ": the game stack's bound is outside the stack"},
        {"a state saved at 50 Hz in a 60 Hz run", "", "state: " + at50 + ": saved at 50 Hz, this run is at 60 Hz (--refresh 50)"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> args = {"--load-state", f};
        if (c.file.empty())
            args = {"--load-state", at50, "--refresh", "60"};
        else
            write_file(f, c.file);
        program_run r = run(args);
        EXPECT_EQ(r.exit_status, 1) << r.err;
        // A crash would also be a failed run; no signal together with status 1 shows that the
        // program refused the state itself.
        EXPECT_EQ(r.signal, 0);
        EXPECT_NE(r.err.find("port: fatal: " + c.message), std::string::npos) << r.err;
    }
}

// The fatal line gives the reason, and the exit does not say that the save's frame never
// came: it came, and the save failed.
void expect_one_failed_save(const program_run& r, const std::string& path, const std::string& reason) {
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_status, 1) << r.err;
    // The whole line is compared, so the reason has to be the system's own error text and nothing
    // may follow it.
    EXPECT_TRUE(has_line(r.err, "port: fatal: state: " + path + ": cannot write: " + reason)) << r.err;
    EXPECT_EQ(count_lines_containing(r.err, "not saved"), 0) << r.err;
}

// A path that a state cannot be saved to is a bad option, checked with the other outputs before
// the game starts: status 64, no crash report, nothing left at the path.
TEST_F(state_run, ASavePathThatCannotBeWrittenIsRefusedAtTheStart) {
    // One path fails because its folder is not there, the other because a folder already stands at
    // the path itself.
    const std::string missing = dir + "/missing/s.state", blocked = dir + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    const struct {
        const char* shows;
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {"a save in a missing folder", {"--save-state", "5:" + missing},
         "port: --save-state 5:" + missing + ": its folder does not exist"},
        {"a save at a checkpoint onto a folder", {"--save-state", "entry:" + blocked},
         "port: --save-state entry:" + blocked +
             ": a folder, not a file: give the path of a file to save the state to"},
        {"the quick slot in a missing folder", {"--quick-state", missing},
         "port: --quick-state " + missing + ": its folder does not exist"},
    };
    for (const auto& r : rows) {
        program_run refused = run(r.args);
        EXPECT_EQ(refused.exit_status, 64) << r.shows << "\n" << refused.err;
        EXPECT_TRUE(has_line(refused.err, r.line)) << r.shows << "\n" << refused.err;
        EXPECT_EQ(count_lines_containing(refused.err, "crash report"), 0) << r.shows << "\n" << refused.err;
        EXPECT_EQ(count_lines_containing(refused.err, "not saved"), 0) << r.shows << "\n" << refused.err;
    }
    // Checking that a path can be written must not leave a trial file behind.
    EXPECT_EQ(files_named_like(dir, ".tmp"), 0);
}

// A file made read-only is kept, as a card or the settings file is, and the start says so.
TEST_F(state_run, ASaveOverAReadOnlyFileSaysItIsReadOnly) {
    const std::string path = dir + "/s.state";
    write_file(path, "kept");
    // A rename needs write permission on the folder, not on the file it replaces, so this mode
    // alone would not stop a save that goes through a temporary file. The program has to look at
    // it.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    program_run refused = run({"--save-state", "5:" + path});
    EXPECT_EQ(refused.exit_status, 64) << refused.err;
    EXPECT_TRUE(has_line(refused.err, "port: --save-state 5:" + path + ": the file is read-only")) << refused.err;
    EXPECT_EQ(read_file(path), "kept");
    EXPECT_EQ(files_named_like(dir, ".tmp"), 0);
}

// A save killed before its rename leaves its temporary file (a whole state's size) beside the
// path; the next start that names the path removes it, as for the other outputs, whether or not
// its save comes. One of a process that still runs is kept.
TEST_F(state_run, AStartThatNamesASavesPathRemovesTheTemporaryFileAKilledSaveLeft) {
    // Gives a process number that no longer belongs to a running process. The child leaves by
    // _exit, so it runs none of the test program's exit handlers.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child still holds its number and could pass for a running
    // process.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    for (const char* option : {"--save-state", "--quick-state"}) {
        const std::string path = dir + "/s.state", left = path + ".tmp" + std::to_string(gone);
        // The test's own number is in use throughout, so this file stands for a save still in
        // progress.
        const std::string running = path + ".tmp" + std::to_string(getpid());
        write_file(left, std::string(4096, 'x'));
        write_file(running, "a save of a running process");
        // Frame 100 lies beyond the cap of 2 frames, so the save does not come, and the clean-up
        // must be the work of the start.
        const std::string named = std::string(option) == "--save-state" ? "100:" + path : path;
        program_run r = run({option, named, "--max-frames", "2"});
        EXPECT_EQ(r.exit_status, 0) << option << "\n" << r.err;
        EXPECT_EQ(access(left.c_str(), F_OK), -1) << option << ": " << left << " is removed";
        EXPECT_EQ(read_file(running), "a save of a running process") << option;
        // The program has to keep this file, so the test removes it before the next option's turn.
        remove(running.c_str());
    }
}

// The whole state in its place is saved, even where its folder cannot be flushed afterwards.
TEST_F(state_run, ASaveWhoseFolderCannotBeFlushedIsSaved) {
    const std::string path = dir + "/s.state";
    const program_run r = run({"--save-state", "5:" + path, "--save-state-exit"}, {"QLM_STANDIN_PLAN=1:noflush"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("port: state: frame 5 saved to " + path + " ("), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "port: exit 0 after 5 frame(s): state saved")) << r.err;
    // The state must be there in full under its final name, so its first block is checked and not
    // just the message.
    EXPECT_EQ(read_file(path).substr(0, 7), std::string("\x06header"));
}

// Past the file-size limit (the shell's ulimit -f, on the child alone) the save fails as on a
// full disk, where the process ended by SIGXFSZ before, with no line.
TEST_F(state_run, ASavePastTheFileSizeLimitFailsAsOnAFullDisk) {
    const std::string path = dir + "/s.state";
    // The shell takes the binary as $0 and the rest as "$@", including the --crash-dir that
    // with_crash_dir appends. The limit passes through exec to the game, while the test process
    // keeps its own.
    const program_run r = run_program("/bin/sh", with_crash_dir({"-c", "ulimit -f 1024 && exec \"$0\" \"$@\"",
                                                                 QLM_STANDIN_BINARY, "--save-state", "5:" + path}));
    expect_one_failed_save(r, path, "File too large");
    EXPECT_EQ(files_named_like(dir, "s.state"), 0) << "neither the state nor its temporary file";
}

TEST_F(state_run, ASaveOnAFullDiskIsFatalWithItsReason) {
    SKIP_WITHOUT_OWN_TMPFS();
    // One MiB has to stay smaller than a state, or the save would fit and succeed. The files are
    // counted inside the callback, where the small file system is in place.
    in_own_tmpfs(dir, 1024 * 1024, [&] {
        const std::string path = dir + "/s.state";
        expect_one_failed_save(run({"--save-state", "5:" + path}), path, "No space left on device");
        EXPECT_EQ(files_named_like(dir, "s.state"), 0) << "neither the state nor its temporary file";
    });
}

TEST_F(state_run, SavesThatNeverCameAreNamedAtExit) {
    // The checkpoint is the last step, so the script completes as it is reached and the save due
    // there does not come: the run ends after 3 frames.
    const std::string script = dir + "/last.json";
    std::ofstream(script) << R"({"steps": [{"type": "wait_frames", "frames": 2}, {"type": "checkpoint", "name": "last"}]})";
    struct row {
        const char* shows;
        std::vector<std::string> args;
        std::vector<std::string> unsaved, saved;
        std::string exit_line;
    };
    const std::string a = dir + "/a.state", b = dir + "/b.state", c = dir + "/c.state";
    // In the first row frame 30 lies beyond the cap of 20 and is reported, while frame 10 is
    // reached and must not be.
    const row rows[] = {
        {"a frame after the frame cap", {"--max-frames", "20", "--save-state", "30:" + a, "--save-state", "10:" + b},
         {a}, {b}, "port: exit 0 after 20 frame(s): frame cap"},
        {"a checkpoint no script names", {"--max-frames", "5", "--save-state", "never:" + a}, {a}, {},
         "port: exit 0 after 5 frame(s): frame cap"},
        {"a checkpoint that is the script's last step", {"--script", script, "--save-state", "last:" + c}, {c}, {},
         "port: exit 0 after 3 frame(s): script complete"},
    };
    for (const row& r : rows) {
        for (const std::string& path : {a, b, c}) remove(path.c_str());
        program_run result = run(r.args);
        EXPECT_EQ(result.exit_status, 0) << r.shows << "\n" << result.err;
        EXPECT_TRUE(has_line(result.err, r.exit_line)) << r.shows << "\n" << result.err;
        for (const std::string& path : r.unsaved)
            EXPECT_TRUE(has_line(result.err, "port: state: " + path + ": not saved: its frame or checkpoint never came"))
                << r.shows << "\n" << result.err;
        for (const std::string& path : r.saved) EXPECT_EQ(count_lines_containing(result.err, path + ": not saved"), 0) << r.shows;
        // The total has to match as well, so a path named twice or a save the row does not list
        // fails the test.
        EXPECT_EQ(count_lines_containing(result.err, "not saved"), (int)r.unsaved.size()) << r.shows << "\n" << result.err;
    }
}

TEST_F(state_run, A17thSaveStateIsAnOptionError) {
    std::vector<std::string> args;
    // Frames start at 1, since 0 would be refused for its own sake. The first 16 fill the list and
    // the last, 17:a.state, is the one reported.
    for (int i = 0; i < 17; i++) args.insert(args.end(), {"--save-state", std::to_string(i + 1) + ":a.state"});
    program_run r = run(args);
    EXPECT_EQ(r.exit_status, 64);
    // All of stderr is compared, so the refusal is this one line, with no line about a crash
    // report or unsaved states.
    EXPECT_EQ(r.err, "port: --save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): 17:a.state\n");
}

}} // namespace
