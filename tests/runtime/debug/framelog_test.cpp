// The frame log's lines and the run record's JSON, written by a forked child that ends
// through the orderly exit as a run does, each file keeping its earlier contents until then;
// the digests; and the sequences carried through a state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_data.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/debug/framelog.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void set_map(int32_t map) { memcpy(gamestate_data.data + 0x26C4, &map, 4); }

// As the start-up does: the paths checked with the options, the log opened before the first frame.
void open_framelog(const char* log, const char* record) {
    if (!framelog_check(log, record) || !framelog_open()) _exit(98);
}

class Framelog : public testing::Test {
protected:
    // Forked children: they write into this test's directory.
    scoped_death_test_style forked{"fast"};
    std::string dir = make_scratch_dir();
    std::string log = dir + "/run.log";
    std::string record = dir + "/run.json";
};

TEST_F(Framelog, EveryLineKindInItsFormat) {
    EXPECT_EXIT(
        {
            open_framelog(log.c_str(), record.c_str());
            set_map(0);
            port_frames = 1;
            framelog_frame(); // the first vsync: F, S and M
            port_frames = 2;
            set_map(0x7);
            framelog_frame(); // a new map, the same stage: F and M only
            framelog_load(1, 0x166, "FIELDSTG", 0x1234ABCD, 0x800);
            framelog_load(1, 0x2BC, nullptr, 0, 16);
            framelog_note_input(0, 1, 0);  // port 0 idle as at power-on: no line
            framelog_note_input(1, 1, 0);  // port 1 connected without buttons
            framelog_note_input(0, 0, 0x4000); // port 0 counts as connected always
            framelog_note_input(1, 0, 0x20);   // disconnected: no buttons
            framelog_note_input(2, 1, 0xFFFF); // no such port
            framelog_checkpoint("gate", 0);
            framelog_reset();
            port_exit(0, "frame cap");
        },
        testing::ExitedWithCode(0), "");
    std::string text = read_file(log);
    std::regex expected(
        "# quilmo port frame log 1 \\(port/README.md\\)\n"
        "F 1 st 0 fl -?[0-9]+ map 0x0 prims [0-9]+ hash [0-9a-f]{8}\n"
        "S 1 stage 0 file -?[0-9]+\n"
        "M 1 map 0x0\n"
        "F 2 st 0 fl -?[0-9]+ map 0x7 prims [0-9]+ hash [0-9a-f]{8}\n"
        "M 2 map 0x7\n"
        "L 2 tier 1 file 0x166 FIELDSTG word0 0x1234ABCD size 0x800\n"
        "L 2 tier 1 file 0x2BC \\(data\\) word0 0x00000000 size 0x10\n"
        "I 2 port 1 buttons 0x0000\n"
        "I 2 buttons 0x4000\n"
        "I 2 port 1 none\n"
        "C 2 gate stage 0 map 0x7 rnd -?[0-9]+ image false\n"
        "R 2 reset\n"
        "X 2 status 0 frame cap\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    std::string json = read_file(record);
    std::regex record_layout(
        "\\{\n \"runner\": \"port\",\n \"status\": 0,\n \"reason\": \"frame cap\",\n \"frames\": 2,\n"
        " \"checkpoints\": \\[\n  \\{\"name\": \"gate\", \"frame\": 2, \"stage\": 0, \"map\": 7, \"random_index\": -?[0-9]+, "
        "\"image\": false\\}\n \\],\n"
        " \"overlay_sequence\": \\[\n  \\{\"frame\": 1, \"stage\": 0, \"file\": -?[0-9]+\\}\n \\],\n"
        " \"map_sequence\": \\[\n  \\{\"frame\": 1, \"map\": 0\\},\n  \\{\"frame\": 2, \"map\": 7\\}\n \\],\n"
        " \"inputs\": \\[\n"
        "  \\{\"frame\": 2, \"port\": 1, \"buttons\": \\[\\]\\},\n"
        "  \\{\"frame\": 2, \"buttons\": \\[\"CROSS\"\\]\\},\n"
        "  \\{\"frame\": 2, \"port\": 1, \"connected\": false, \"buttons\": \\[\\]\\}\n"
        " \\]\n\\}\n");
    EXPECT_TRUE(std::regex_match(json, record_layout)) << json;
}

TEST_F(Framelog, ARecordWithoutPadChangesHasNoInputsAndAnEscapedReason) {
    EXPECT_EXIT(
        {
            open_framelog(nullptr, record.c_str());
            port_frames = 1;
            framelog_frame();
            framelog_note_input(0, 1, 0x0009); // SELECT and START: alphabetical in the record
            port_exit(3, "said \"no\"\nand a \\");
        },
        testing::ExitedWithCode(3), "");
    std::string json = read_file(record);
    char err[160];
    json_node* root = port_json_parse(json.data(), json.size(), err, sizeof err);
    ASSERT_NE(root, nullptr) << err << "\n" << json;
    port_json_free(root);
    EXPECT_NE(json.find(" \"reason\": \"said \\\"no\\\"\\u000aand a \\\\\",\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"buttons\": [\"SELECT\", \"START\"]"), std::string::npos) << json;

    EXPECT_EXIT(
        {
            open_framelog(nullptr, record.c_str());
            port_exit(0, "frame cap");
        },
        testing::ExitedWithCode(0), "");
    json = read_file(record);
    EXPECT_EQ(json.find("inputs"), std::string::npos) << json;
    EXPECT_NE(json.find(" \"checkpoints\": [],\n"), std::string::npos) << json;
}

// A path that cannot be written is refused with the options' status before anything else runs:
// one line that says why, and nothing opened or left behind (a good log goes with a bad record).
TEST_F(Framelog, PathsThatCannotBeWrittenAreRefusedWithTheirReason) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(log) << "earlier log\n";
    const std::string give_record = "give the path of a file to write the run record to";
    const struct {
        const char* shows;
        std::string log, record;
        int fault; // EACCES: the folder cannot be written (as a user who is not root meets it)
        std::string line;
    } rows[] = {
        {"a log in a missing folder", dir + "/no/such.log", "", 0,
         "port: --log " + dir + "/no/such.log: its folder does not exist"},
        {"a record in a missing folder", "", dir + "/no/such.json", 0,
         "port: --record " + dir + "/no/such.json: its folder does not exist"},
        {"a record that is a folder", "", dir, 0, "port: --record " + dir + ": a folder, not a file: " + give_record},
        {"a log on a FIFO that no program reads", fifo, "", 0,
         "port: --log " + fifo + ": a FIFO (a named pipe) that no program reads: give the path of a file to "
                                 "write the frame log to, or start its reader first"},
        {"a good log, a record in a folder that cannot be written", log, record, EACCES,
         "port: --record " + record + ": cannot write in its folder: Permission denied"},
    };
    for (const auto& r : rows) {
        // The log's temporary file is made; the record's is refused.
        if (r.fault) durable_step_hook = [](durable_step, const durable_file* f) {
            return std::string(f->path).ends_with(".json") ? EACCES : 0;
        };
        testing::internal::CaptureStderr();
        EXPECT_FALSE(framelog_check(r.log.empty() ? nullptr : r.log.c_str(), r.record.empty() ? nullptr : r.record.c_str()))
            << r.shows;
        durable_step_hook = nullptr;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line + "\n") << r.shows;
        EXPECT_EQ(names_in_folder(dir), (std::vector<std::string>{"fifo", "run.log"})) << r.shows;
        EXPECT_EQ(read_file(log), "earlier log\n") << r.shows;
    }
}

// The check leaves both files as they were. From the opening on, the log at its path holds the
// run's lines as they are written, so a run killed where no handler acts (SIGKILL) leaves them
// there, and no temporary file; the record keeps the earlier one until the orderly exit.
TEST_F(Framelog, TheLogIsWrittenAtItsPathAsTheRunGoesAndTheRecordAtTheExit) {
    const std::string earlier_log = "earlier log\n", earlier_record = "earlier record\n";
    std::ofstream(log) << earlier_log;
    std::ofstream(record) << earlier_record;
    EXPECT_EXIT(
        {
            if (!framelog_check(log.c_str(), record.c_str())) _exit(2);
            if (read_file(log) != earlier_log || read_file(record) != earlier_record) _exit(3);
            if (!framelog_open()) _exit(4);
            port_frames = 1;
            framelog_frame();
            if (read_file(log).find("\nF 1 st ") == std::string::npos) _exit(5);
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    const std::string killed = read_file(log);
    EXPECT_EQ(killed.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 st ", 0), 0u) << killed;
    EXPECT_NE(killed.find("\nM 1 map 0x0\n"), std::string::npos) << killed;
    EXPECT_EQ(read_file(record), earlier_record);
    EXPECT_EQ(names_in_folder(dir), (std::vector<std::string>{"run.json", "run.log"})) << "no temporary file";
    EXPECT_EXIT(
        {
            open_framelog(log.c_str(), record.c_str());
            port_frames = 1;
            framelog_frame();
            port_exit(0, "frame cap");
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(names_in_folder(dir), (std::vector<std::string>{"run.json", "run.log"}));
    EXPECT_NE(read_file(log).find("\nX 1 status 0 frame cap\n"), std::string::npos) << read_file(log);
    EXPECT_NE(read_file(record).find("\"reason\": \"frame cap\""), std::string::npos) << read_file(record);
}

// Nothing opened, nothing written: an exit before the opening (a start refused after the check)
// leaves both files as they were.
TEST_F(Framelog, AnExitBeforeTheOpeningWritesNeitherFile) {
    std::ofstream(log) << "earlier log\n";
    EXPECT_EXIT(
        {
            if (!framelog_check(log.c_str(), record.c_str())) _exit(2);
            port_exit(64, "refused");
        },
        testing::ExitedWithCode(64), "");
    EXPECT_EQ(read_file(log), "earlier log\n");
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{"run.log"}) << "no record";
}

// A log on a pipe (or a terminal, /dev/stderr) cannot be replaced: it is written as the run goes,
// and the pipe stays a pipe.
TEST_F(Framelog, ALogOnAPipeIsWrittenAsItGoes) {
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EXIT(
        {
            open_framelog(pipe.c_str(), nullptr);
            port_frames = 1;
            framelog_frame();
            port_exit(0, "frame cap");
        },
        testing::ExitedWithCode(0), "");
    char bytes[4096];
    const ssize_t got = read(reader, bytes, sizeof bytes);
    close(reader);
    ASSERT_GT(got, 0);
    const std::string text(bytes, (size_t)got);
    EXPECT_EQ(text.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 ", 0), 0u) << text;
    EXPECT_NE(text.find("\nX 1 status 0 frame cap\n"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{"pipe"});
}

TEST_F(Framelog, TheStableDigestLeavesOutTheVolatileRanges) {
    gamestate_record saved = gamestate_data;
    gamestate_data.data[0] = 9; // a frame counter of the game's: volatile
    char plain[41], stable[41], plain2[41], stable2[41];
    framelog_gamestate_sha1(plain, stable);
    EXPECT_TRUE(std::regex_match(plain, std::regex("[0-9a-f]{40}")));
    EXPECT_STRNE(plain, stable);
    for (size_t offset : {0u, 48u, 51u, 72u, 83u, 9964u, 9967u}) {
        SCOPED_TRACE(offset);
        gamestate_data.data[offset] ^= 0x5A;
        framelog_gamestate_sha1(plain2, stable2);
        EXPECT_STRNE(plain, plain2);
        EXPECT_STREQ(stable, stable2);
        gamestate_data.data[offset] ^= 0x5A;
    }
    for (size_t offset : {1u, 52u, 84u, 9968u}) {
        SCOPED_TRACE(offset);
        gamestate_data.data[offset] ^= 0x5A;
        framelog_gamestate_sha1(plain2, stable2);
        EXPECT_STRNE(stable, stable2);
        gamestate_data.data[offset] ^= 0x5A;
    }
    gamestate_data = saved;
}

// Some history, a state of it, more history, then the state loaded: the record is the
// record of the moment the state was taken.
void history_then_state(state_stream* s) {
    port_frames = 1;
    framelog_frame();
    framelog_note_input(1, 1, 0x10);
    framelog_checkpoint("first", 1);
    framelog_checkpoint("second one", 0);
    *s = state_stream{};
    s->path = "t.state";
    framelog_state(s);
}

TEST_F(Framelog, ALoadedStateBringsBackTheWholeHistory) {
    std::string record_saved = dir + "/saved.json";
    EXPECT_EXIT(
        {
            open_framelog(nullptr, record_saved.c_str());
            state_stream s;
            history_then_state(&s);
            port_exit(0, "end");
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            open_framelog(nullptr, record.c_str());
            state_stream s;
            history_then_state(&s);
            set_map(0x99);
            port_frames = 2;
            framelog_frame();
            framelog_note_input(0, 1, 0x1);
            framelog_checkpoint("later", 0);
            s.loading = 1;
            s.cursor = 0;
            framelog_state(&s);
            port_frames = 1;
            port_exit(0, "end");
        },
        testing::ExitedWithCode(0), "");
    std::string json = read_file(record);
    EXPECT_EQ(json, read_file(record_saved));
    EXPECT_NE(json.find("\"name\": \"second one\""), std::string::npos) << json;
}

// The payload of the first block with this tag in a state held in memory.
uint8_t* block_payload(const state_stream& s, const std::string& tag) {
    const std::string head = std::string(1, (char)tag.size()) + tag;
    const size_t at = std::string((const char*)s.data, s.length).find(head);
    return at == std::string::npos ? nullptr : s.data + at + head.size() + 8;
}

TEST_F(Framelog, ALoadedDigestThatIsNotHexadecimalRefusesTheState) {
    struct corruption {
        const char* shows;
        size_t offset; // in the first checkpoint, the one with digests
        char byte;
    };
    const corruption rows[] = {
        {"a digest without its NUL", offsetof(framelog_checkpoint_entry, sha1) + 40, 'a'},
        {"an upper-case digit", offsetof(framelog_checkpoint_entry, sha1), 'A'},
        {"a quote", offsetof(framelog_checkpoint_entry, stable_sha1) + 7, '"'},
        {"a control character", offsetof(framelog_checkpoint_entry, stable_sha1) + 39, '\n'},
        {"a NUL among the digits", offsetof(framelog_checkpoint_entry, stable_sha1) + 20, '\0'},
    };
    for (const corruption& c : rows) {
        EXPECT_EXIT(
            {
                open_framelog(nullptr, record.c_str());
                state_stream s;
                history_then_state(&s);
                uint8_t* checkpoint = block_payload(s, "checkpoints");
                if (!checkpoint) _exit(99);
                checkpoint[c.offset] = (uint8_t)c.byte;
                s.loading = 1;
                s.cursor = 0;
                framelog_state(&s);
                port_exit(0, "loaded");
            },
            testing::ExitedWithCode(1),
            "state t.state: block checkpoints: entry 0 holds a digest that is not 40 lower-case hexadecimal digits")
            << c.shows;
        // The record of the history before the load is written, and is JSON.
        const std::string json = read_file(record);
        char err[160];
        json_node* root = port_json_parse(json.data(), json.size(), err, sizeof err);
        EXPECT_NE(root, nullptr) << c.shows << ": " << err << "\n" << json;
        port_json_free(root);
        EXPECT_NE(json.find("\"name\": \"first\""), std::string::npos) << c.shows << "\n" << json;
    }
}

TEST_F(Framelog, ACountLargerThanTheFileIsRefusedBeforeAnyAllocation) {
    EXPECT_EXIT(
        {
            state_stream s{};
            s.path = "t.state";
            uint64_t count = 1000000000000000000ull;
            state_block(&s, "count", &count, 8);
            s.loading = 1;
            framelog_state(&s);
        },
        testing::ExitedWithCode(1),
        "state t.state: block overlay_seq: 1000000000000000000 entries of 16 bytes in 0 bytes left \\(truncated\\)");
}

}} // namespace
