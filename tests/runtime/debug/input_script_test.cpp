// Input scripts as a user runs them: JSON files written by the test, the stand-in game run
// with --script, and how each run ends, with its log, record and dumps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

struct scripted_run {
    program_run run;
    std::string dir;
    // Kept because errors found while loading a script name it by this path, which differs for
    // each run.
    std::string script_path;
};

// Runs the stand-in with the script's text; extra options may name files in the run's dir
// with "{dir}".
scripted_run run_script(const std::string& text, std::vector<std::string> extra = {},
                        std::vector<std::string> env = {}) {
    scripted_run r;
    r.dir = make_scratch_dir();
    // A script without a name member goes by its file name, so the messages of these runs call it
    // walk.
    r.script_path = r.dir + "/walk.json";
    // The unnamed stream closes at the end of this statement, so the whole text is in the file
    // before the program starts.
    std::ofstream(r.script_path) << text;
    std::vector<std::string> args{"--script", r.script_path};
    for (auto& word : extra) {
        // Only the first {dir} of a word is replaced, wherever it stands, which also serves words
        // such as 6:{dir}/s.state. The lists are taken by value, so the caller's words stay
        // unchanged.
        size_t at = word.find("{dir}");
        if (at != std::string::npos) word.replace(at, 5, r.dir);
        args.push_back(word);
    }
    for (auto& word : env) {
        size_t at = word.find("{dir}");
        if (at != std::string::npos) word.replace(at, 5, r.dir);
    }
    r.run = run_program(QLM_STANDIN_BINARY, args, env);
    return r;
}

// A file that cannot be opened gives an empty string, so a check that some text is absent proves
// something only beside one that finds text in the same file.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The press starts in frame 1 and by default holds for 2 frames and releases for 2, so step 2
// starts in frame 5. Its 3 frames lead to frame 8, where the checkpoint is taken and the run ends,
// as a checkpoint uses no frame of its own.
TEST(InputScript, PressWaitAndCheckpointCompleteInEightFrames) {
    scripted_run r = run_script(R"({"steps": [
        {"type": "press", "buttons": ["CROSS"]},
        {"type": "wait_frames", "frames": 3},
        {"type": "checkpoint", "name": "done"}]})",
                                {"--log", "{dir}/log", "--record", "{dir}/record.json"});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: exit 0 after 8 frame(s): script complete")) << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: script: walk (3 steps, max 20000 frames)")) << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: script: step 1 press frame=1 stage=0 file=-1 map=0x0 rnd=0 held=0x0000"))
        << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: script: step 2 wait_frames frame=5 stage=0 file=-1 map=0x0 rnd=4 held=0x0000"))
        << "the press lasts frames + release vsyncs\n" << r.run.err;
    std::string log = read_file(r.dir + "/log");
    EXPECT_TRUE(has_line(log, "I 1 buttons 0x4000")) << log;
    EXPECT_TRUE(has_line(log, "I 3 buttons 0x0000")) << log;
    // Frame 5 starts the wait with the buttons still up, as they have been since frame 3, so the
    // log must stay silent there.
    EXPECT_EQ(log.find("\nI 5"), std::string::npos) << "no change, no line\n" << log;
    EXPECT_EQ(count_lines_containing(log, "C 8 done stage 0 map 0x0 rnd 7 sha1 "), 1) << log;
    std::string record = read_file(r.dir + "/record.json");
    EXPECT_NE(record.find("  {\"frame\": 1, \"buttons\": [\"CROSS\"]},\n  {\"frame\": 3, \"buttons\": []}"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\"name\": \"done\", \"frame\": 8,"), std::string::npos) << record;
}

// Timeouts count from the frame in which the step starts: a timeout of 5 from frame 1 fails in
// frame 6. The press with until lasts 1 + 1 frames a round, so its timeout of 3 is reported after
// 4 frames, two whole rounds, in frame 5. max_frames 3 lets frame 3 pass and ends the run in frame
// 4. A wait_mem with timeout 0 is tested in the frame it starts, so those scripts complete after 1
// frame.
TEST(InputScript, StepsEndTheRunWithTheirStatusAndText) {
    struct {
        const char* shows;
        // In the mask row the word holds 0x1234 and receives 0xFF under mask 0x0F: 0x1230 stays
        // from the old value and 0x0F comes from the new one, which gives 0x123F.
        std::string script;
        // In these rows 0 is a completed script, 5 a step that timed out or max_frames reached, 1
        // a fatal error, 2 the endless loop and 3 a part the runtime does not provide.
        int status;
        // Searched for anywhere in the messages, so a row may give only the start of a line or, as
        // with held2, only its end.
        std::string line;
    } cases[] = {
        {"no steps: complete at the first vsync", R"({"steps": []})", 0, "port: exit 0 after 1 frame(s): script complete"},
        {"a wait_map that times out", R"({"steps": [{"type": "wait_map", "map": 9, "timeout": 5}]})", 5,
         "port: script: fail: step 1 (wait_map) timed out after 5 frames frame=6 stage=0 file=-1 map=0x0 rnd=5 "
         "held=0x0000"},
        {"the exit line of a failure", R"({"steps": [{"type": "wait_map", "map": 9, "timeout": 5}]})", 5,
         "port: exit 5 after 6 frame(s): step 1 (wait_map) timed out after 5 frames"},
        {"a press until that never holds", R"({"steps": [{"type": "press", "buttons": ["UP"], "frames": 1,
            "release": 1, "timeout": 3, "until": {"type": "wait_stage", "stage": 4}}]})",
         5, "port: exit 5 after 5 frame(s): step 1 (press until wait_stage) timed out after 4 frames"},
        {"a walk without a player", R"({"steps": [{"type": "walk", "x": 1.5, "y": 2, "timeout": 2}]})", 5,
         "port: exit 5 after 3 frame(s): step 1 (walk to 1.5,2) timed out after 2 frames at (nil, nil)"},
        {"a press without release holds its port: the second one shows in the status",
         R"({"pad2": true, "steps": [{"type": "press", "buttons": ["CIRCLE"], "port": 1, "frames": 1, "release": 0},
            {"type": "wait_map", "map": 9, "timeout": 0}]})",
         5, " held=0x0000 held2=0x2000\n"},
        {"max_frames", R"({"max_frames": 3, "steps": [{"type": "wait_frames", "frames": 10}]})", 5,
         "port: exit 5 after 4 frame(s): max_frames reached"},
        {"a wait_mem outside the game view",
         R"({"steps": [{"type": "wait_mem", "addr": 16, "value": 0}]})", 1,
         "port: fatal: script: step 1: wait_mem: 0x00000010 (size 4) is not an address the port maps "
         "(port/game/state maps only the layout-identical ranges)"},
        {"a write_mem outside the port's memory",
         R"({"steps": [{"type": "write_mem", "addr": 16, "data": "00"}]})", 1,
         "port: fatal: script: step 1: write_mem: 0x00000010 is not an address the port maps"},
        {"a write_mem of a value outside the port's memory",
         R"({"steps": [{"type": "write_mem", "addr": 16, "value": 1, "size": 2}]})", 1,
         "port: fatal: script: step 1: write_mem: 0x00000010 (size 2) is not an address the port maps"},
        {"write_mem -1 in one byte writes 0xFF", R"({"steps": [
            {"type": "write_mem", "addr": "0x8005CCF4", "value": -1, "size": 1},
            {"type": "wait_mem", "addr": "0x8005CCF4", "value": 255, "timeout": 0}]})",
         0, "port: exit 0 after 1 frame(s): script complete"},
        {"a mask writes only its bits", R"({"steps": [
            {"type": "write_mem", "addr": "0x8005CCF4", "value": "0x1234", "size": 2},
            {"type": "write_mem", "addr": "0x8005CCF4", "value": "0xFF", "size": 2, "mask": "0x0F"},
            {"type": "wait_mem", "addr": "0x8005CCF4", "size": 2, "value": "0x123F", "timeout": 0}]})",
         0, "port: exit 0 after 1 frame(s): script complete"},
        {"the command word runs the game's endless loop",
         R"({"steps": [{"type": "write_mem", "addr": "0x8005CCF0", "data": "03000000"}, {"type": "wait_frames", "frames": 9}]})",
         2, "port: exit 2 after 1 frame(s): PLATFORM_HALT"},
        {"the command word reaches a part the runtime lacks",
         R"({"steps": [{"type": "write_mem", "addr": "0x8005CCF0", "value": 4}, {"type": "wait_frames", "frames": 9}]})",
         3, "port: exit 3 after 1 frame(s): standin: a part the runtime does not provide"},
        {"the command word loads an overlay", R"({"steps": [
            {"type": "write_mem", "addr": "0x8005CCF4", "value": 358},
            {"type": "write_mem", "addr": "0x8005CCF0", "value": 1},
            {"type": "wait_frames", "frames": 3}]})",
         0, "port: overlay: tier 1, file 0x166, FIELDSTG"},
        {"a reset, then the next step", R"({"steps": [{"type": "reset"}, {"type": "wait_frames", "frames": 2}]})", 0,
         "port: exit 0 after 3 frame(s): script complete"},
        {"a load error", R"({"steps": [{"type": "reset"}, {"type": "press", "buttons": ["X"]}]})", 1,
         "press: unknown button \"X\""},
        {"a name with folders in it, and no dump folder to make it a file name",
         R"({"steps": [{"type": "vram", "name": "../up"}]})", 0, "port: exit 0 after 1 frame(s): script complete"},
    };
    for (const auto& c : cases) {
        scripted_run r = run_script(c.script);
        EXPECT_EQ(r.run.exit_status, c.status) << c.shows << "\n" << r.run.err;
        EXPECT_NE(r.run.err.find(c.line), std::string::npos) << c.shows << ": no \"" << c.line << "\" in\n" << r.run.err;
        // An error found at load names the script's path, which is known only after run_script, so
        // its row gives just the tail and the full line is put together here. Errors met while a
        // step runs carry no path and stand complete in the table.
        if (c.status == 1 && c.line.find("port: fatal") == std::string::npos) {
            // The step number follows from the text: one that starts with press belongs to step 2,
            // any other to step 1. A new load-error row has to fit this rule.
            std::string step = c.line.rfind("press", 0) == 0 ? "step 2: " : "step 1: ";
            EXPECT_NE(r.run.err.find("port: fatal: script " + r.script_path + ": " + step + c.line), std::string::npos)
                << c.shows << "\n" << r.run.err;
        }
    }
}

// The run goes on past a member it does not know, which the log names once, as the settings
// reader names a key it does not know.
TEST(InputScript, AMisspeltMemberIsNamedOnceAndTheRunGoesOn) {
    scripted_run r = run_script(R"({"steps": [
        {"type": "wait_frames", "frames": 2, "timout": 50},
        {"type": "checkpoint", "nmae": "boss"}], "max_frame": 100})");
    // The misspelt timeout, name and max_frames count as absent, and none of the three is
    // required, so the script completes: 2 frames of waiting from frame 1 end in frame 3.
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    for (const std::string& line : {"port: script: " + r.script_path + ": `max_frame`: unknown key, ignored",
                                    "port: script: " + r.script_path + ": step 1: `timout`: unknown key, ignored",
                                    "port: script: " + r.script_path + ": step 2: `nmae`: unknown key, ignored"})
        EXPECT_EQ(count_lines_containing(r.run.err, line), 1) << line << "\n" << r.run.err;
    // The total shows that no correctly spelt member was reported as well.
    EXPECT_EQ(count_lines_containing(r.run.err, "unknown key"), 3) << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: exit 0 after 3 frame(s): script complete")) << r.run.err;
}

TEST(InputScript, FileErrorsNameTheScript) {
    program_run run = run_program(QLM_STANDIN_BINARY, {"--script", "/nonexistent/s.json"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("port: fatal: script /nonexistent/s.json: cannot read"), std::string::npos) << run.err;
    // A steps member of the wrong type gets the same message as one that is absent.
    scripted_run r = run_script("{\"steps\": 3}");
    EXPECT_EQ(r.run.exit_status, 1);
    EXPECT_NE(r.run.err.find("port: fatal: script " + r.script_path + ": `steps` (an array) missing"), std::string::npos)
        << r.run.err;
}

TEST(InputScript, CheckpointAndVideoMemoryDumpsGoToTheDirectory) {
    scripted_run r = run_script(R"({"steps": [
        {"type": "checkpoint", "name": "first"},
        {"type": "checkpoint", "name": "quiet", "image": false},
        {"type": "vram", "frames": 2, "name": "pic"}]})",
                                {}, {"QLM_PORT_CHECKPOINT_DIR={dir}"});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    struct stat st;
    ASSERT_EQ(stat((r.dir + "/cp01_first.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 10076) << "the game-state image";
    // This is the name the second checkpoint's dump would have, so finding no such file shows that
    // image false held it back.
    EXPECT_NE(stat((r.dir + "/cp02_quiet.bin").c_str(), &st), 0) << "without image nothing is dumped";
    ASSERT_EQ(stat((r.dir + "/vram_pic.bin").c_str(), &st), 0);
    // Both frames of the step go into the one file, one after the other, rather than into a file
    // each.
    EXPECT_EQ(st.st_size, 2 * 1048576) << "one whole video memory per vsync";
}

TEST(InputScript, AnUnwritableDumpDirectoryIsFatal) {
    scripted_run r = run_script(R"({"steps": [{"type": "checkpoint", "name": "a"}]})", {},
                                {"QLM_PORT_CHECKPOINT_DIR=/nonexistent/dir"});
    EXPECT_EQ(r.run.exit_status, 1);
    EXPECT_NE(r.run.err.find("port: fatal: script: QLM_PORT_CHECKPOINT_DIR: cannot write /nonexistent/dir/cp01_a.bin"),
              std::string::npos)
        << r.run.err;
}

// Without a dump folder a checkpoint's or vram step's name becomes no file name: any text runs,
// names its checkpoint in the record, and is the checkpoint that --save-state saves at.
TEST(InputScript, WithoutADumpFolderANameIsAnyText) {
    // Longer than the 255 bytes that common Linux file systems allow for a file name, so the run
    // could not complete if this name were used as one.
    const std::string long_name(300, 'n');
    scripted_run r = run_script(R"({"steps": [
        {"type": "checkpoint", "name": "a/b"},
        {"type": "vram", "name": ".."},
        {"type": "checkpoint", "name": ")" + long_name + R"("},
        {"type": "checkpoint", "name": "."}]})",
                                {"--record", "{dir}/record.json", "--save-state", "a/b:{dir}/at-a-b.state"});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_TRUE(has_line(r.run.err, "port: exit 0 after 2 frame(s): script complete")) << r.run.err;
    const std::string record = read_file(r.dir + "/record.json");
    for (const std::string& name : {std::string("a/b"), long_name, std::string(".")})
        EXPECT_NE(record.find("{\"name\": \"" + name + "\", \"frame\": "), std::string::npos) << name << "\n" << record;
    // The text before the colon of --save-state is matched against checkpoint names here, slash
    // included. The checkpoint a/b is the first step, hence frame 1.
    EXPECT_EQ(count_lines_containing(r.run.err, "port: state: frame 1 saved to " + r.dir + "/at-a-b.state ("), 1)
        << r.run.err;
}

// With QLM_PORT_CHECKPOINT_DIR, the names that become file names there (cpNN_NAME.bin,
// vram_NAME.bin) must be ones: a "/" or a name longer than the file name leaves room for ends the
// run at load, before any step, with a line that says which and why.
TEST(InputScript, WithADumpFolderANameThatIsNoFileNameEndsTheRunAtLoad) {
    // The limit depends on the file system, so it is asked of a scratch directory like those the
    // runs use. With a limit of 255 the room is 246 bytes: 5 for the prefix, 246 for the name and
    // 4 for the ending.
    const long room = pathconf(make_scratch_dir().c_str(), _PC_NAME_MAX) - 9; // cpNN_ or vram_, and .bin
    // pathconf gives -1 on an error or when there is no limit, and a negative room would turn into
    // a huge length in the strings below.
    ASSERT_GT(room, 0);
    const std::string longest_c(room, 'c'), longest_v(room, 'v'), too_long(room + 1, 'x');
    // The placeholder is filled in after each run, when the script's path is known.
    const std::string fatal = "port: fatal: script {script}: ";
    struct {
        const char* shows;
        std::string steps;
        std::string line;              // the fatal line, or "" for a run that completes
        std::vector<std::string> files; // in the folder: the script and what was dumped
    } cases[] = {
        {"a checkpoint's \"/\"", R"({"type": "checkpoint", "name": "a/b"})",
         "step 1: checkpoint: `name` \"a/b\" cannot be a file name in QLM_PORT_CHECKPOINT_DIR (cpNN_NAME.bin): it "
         "holds a \"/\"",
         {"walk.json"}},
        {"a vram name one byte too long", R"({"type": "vram", "name": ")" + too_long + R"("})",
         "step 1: vram: `name` of " + std::to_string(room + 1) +
             " bytes cannot be a file name in QLM_PORT_CHECKPOINT_DIR (vram_NAME.bin): it has room for " +
             std::to_string(room) + " bytes",
         {"walk.json"}},
        {"the second step's", R"({"type": "checkpoint", "name": "one"}, {"type": "checkpoint", "name": ")" + too_long + R"("})",
         "step 2: checkpoint: `name` of " + std::to_string(room + 1) +
             " bytes cannot be a file name in QLM_PORT_CHECKPOINT_DIR (cpNN_NAME.bin): it has room for " +
             std::to_string(room) + " bytes",
         {"walk.json"}},
        {"dots and the longest names", R"({"type": "checkpoint", "name": "."}, {"type": "vram", "name": ".."},
            {"type": "checkpoint", "name": ")" + longest_c + R"("}, {"type": "vram", "name": ")" + longest_v + R"("})",
         "",
         {"cp01_..bin", "cp02_" + longest_c + ".bin", "vram_...bin", "vram_" + longest_v + ".bin", "walk.json"}},
        {"a checkpoint without its image writes no file", R"({"type": "checkpoint", "name": "a/b", "image": false})",
         "",
         {"walk.json"}},
    };
    for (const auto& c : cases) {
        scripted_run r = run_script("{\"steps\": [" + c.steps + "]}", {}, {"QLM_PORT_CHECKPOINT_DIR={dir}"});
        if (c.line.empty()) {
            EXPECT_EQ(r.run.exit_status, 0) << c.shows << "\n" << r.run.err;
        } else {
            EXPECT_EQ(r.run.exit_status, 1) << c.shows << "\n" << r.run.err;
            std::string line = fatal + c.line;
            line.replace(line.find("{script}"), 8, r.script_path);
            EXPECT_TRUE(has_line(r.run.err, line)) << c.shows << "\n" << r.run.err;
            // Zero frames shows that the names are checked before the first step runs. In the row
            // with two checkpoints the first name is good, yet no cp01_one.bin may appear.
            EXPECT_TRUE(has_line(r.run.err, "port: exit 1 after 0 frame(s): fatal error")) << c.shows << "\n" << r.run.err;
        }
        // The whole listing is compared, so an unexpected file fails the row too. Dots are
        // harmless inside a longer name: "." becomes cp01_..bin and ".." becomes vram_...bin. The
        // NN part counts checkpoints and not steps, so the checkpoint in step 3 gets cp02.
        EXPECT_EQ(names_in_folder(r.dir), c.files) << c.shows;
    }
}

TEST(InputScript, AStateResumesTheSameScriptAtItsStepAndRestartsAnother) {
    // The opening brace is left out so that a row can put a name member in front of the same
    // steps.
    const std::string steps = R"("steps": [{"type": "wait_frames", "frames": 3}, {"type": "checkpoint", "name": "one"},
        {"type": "wait_frames", "frames": 10}, {"type": "checkpoint", "name": "two"}]})";
    // The first wait runs from frame 1 to 4, where checkpoint one is taken and the second wait
    // starts. The state of frame 6 therefore lies inside step 3, with 2 of its 10 frames gone.
    scripted_run saved = run_script("{" + steps, {"--save-state", "6:{dir}/s.state", "--save-state-exit"});
    ASSERT_EQ(saved.run.exit_status, 0) << saved.run.err;
    std::string state = saved.dir + "/s.state";
    struct {
        const char* shows;
        std::string script;
        std::string started;
        std::string exit;
    } cases[] = {
        {"the same script goes on at its step", "{" + steps, "port: script: walk resumed at step 3 of 4",
         "port: exit 0 after 14 frame(s): script complete"},
        {"another script starts from its first step", "{\"name\": \"other\", " + steps,
         "port: script: other starts at the loaded frame 6", "port: exit 0 after 20 frame(s): script complete"},
    };
    for (const auto& c : cases) {
        // The same script only finishes its second wait, at 4 + 10 = 14. The renamed one starts
        // over in the frame after the loaded one: 7 + 3 = 10 and 10 + 10 = 20. Each run writes its
        // script to a new path, so the path cannot be what makes two scripts the same.
        scripted_run r = run_script(c.script, {"--load-state", state});
        EXPECT_EQ(r.run.exit_status, 0) << c.shows << "\n" << r.run.err;
        EXPECT_TRUE(has_line(r.run.err, c.started)) << c.shows << "\n" << r.run.err;
        EXPECT_TRUE(has_line(r.run.err, c.exit)) << c.shows << "\n" << r.run.err;
    }
}

}} // namespace
