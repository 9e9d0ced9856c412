// Reading input scripts: defaults, the step records, and every load error with its text and
// the number of the step at fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/debug/script_parse.h"
#include "support/heap_in_use.h"
#include "support/markdown_section.h"

namespace { namespace QLM_UNIT {

// Holds everything one call of parse left behind. It has no destructor, so a test that loads a
// script passes program to script_program_free itself, and reads names and data out of the steps
// before it does.
struct parse_result {
    int ok;
    // Counts from 1: a bad second step gives 2. The load error cases expect 0 for a fault outside
    // the steps, such as a bad `max_frames`.
    int step;
    std::string error;
    script_program program;
    std::vector<std::string> unknown; // "STEP MEMBER" for each member the reader did not know
};

// Callback that script_parse runs for an unknown member. The context arrives as a pointer to
// const, but parse passes the address of its own non-const vector, so casting the const away and
// appending is well defined. Step 1 with member "timout" becomes "1 timout"; a member of a nested
// object comes with its path, as in "1 until.timeout".
void note_unknown(const void* context, int step, const char* member) {
    static_cast<std::vector<std::string>*>(const_cast<void*>(context))->push_back(std::to_string(step) + " " + member);
}

// Runs the parser on text with its length given explicitly and gathers all its outputs in one
// value. The default path matters only to a script without a "name", which would then be called
// "run.v2".
parse_result parse(const std::string& text, const char* path = "dir/run.v2.json") {
    // The empty braces zero ok, step and program, and the error buffer below starts as an empty
    // string, so whatever the parser leaves alone reads as zero or empty and not as stack garbage.
    parse_result r{};
    char error[SCRIPT_ERROR_SIZE] = "";
    r.ok = script_parse(text.data(), text.size(), path, &r.program, &r.step, error, note_unknown, &r.unknown);
    r.error = error;
    return r;
}

// Wraps one step in a script, so a fault in it must be reported as step 1. A head goes in front of
// "steps" as it stands and has to bring its own trailing comma: "\"pad2\": true, " gives {"pad2":
// true, "steps": [...]}.
std::string one_step(const std::string& step, const std::string& head = "") {
    return "{" + head + "\"steps\": [" + step + "]}";
}

// With no "name" in the script, the name is cut from the path: "dir/run.v2.json" loses "dir/" and
// then only ".json", leaving "run.v2". In ".hidden" the only dot starts the name, so nothing is
// cut. An empty steps array is a valid script, which leaves just the defaults to look at.
TEST(ScriptParse, DefaultsComeFromTheFileAndThePart) {
    struct {
        const char* shows;
        const char* path;
        const char* name;
    } cases[] = {
        {"directories and the last extension go", "dir/run.v2.json", "run.v2"},
        {"a leading dot is part of the name", "/tmp/.hidden", ".hidden"},
        {"no extension", "plain", "plain"},
    };
    for (const auto& c : cases) {
        parse_result r = parse(R"({"steps": []})", c.path);
        ASSERT_TRUE(r.ok) << c.shows << ": " << r.error;
        EXPECT_STREQ(r.program.name, c.name) << c.shows;
        EXPECT_EQ(r.program.max_frames, 20000);
        EXPECT_EQ(r.program.step_count, 0);
        script_program_free(&r.program);
    }
}

// One script mixes members that are given with members left out, so each expectation below shows
// either that a value was kept or which default took its place. Addresses and values appear both
// as numbers and as hex strings.
TEST(ScriptParse, StepsKeepTheirMembersAndDefaults) {
    parse_result r = parse(R"({"name": "t", "pad2": true, "default_timeout": 40, "steps": [
        {"type": "press", "buttons": ["CROSS", "UP"], "port": 1, "repeat": 3,
         "until": {"type": "wait_mem", "addr": "0x8005CCF0", "size": 2, "signed": true, "value": -1}},
        {"type": "write_mem", "addr": 2147798256, "value": -1, "size": 1},
        {"type": "write_mem", "addr": "0x8005CCF0", "data": "0102"},
        {"type": "checkpoint"},
        {"type": "wait_stage", "stage": 3, "word0": "0xFFFFFFFF", "timeout": 0}]})");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.program.step_count, 5);
    const script_step* s = r.program.steps;
    // The names are combined into one mask with a bit for each button: 0x4000 for CROSS and 0x0010
    // for UP.
    EXPECT_EQ(s[0].buttons, 0x4010);
    EXPECT_EQ(s[0].port, 1);
    // The press gives neither `frames` nor `release`, so both take their default of 2.
    EXPECT_EQ(s[0].frames, 2);
    EXPECT_EQ(s[0].release, 2);
    EXPECT_EQ(s[0].repeat, 3);
    // The press has no `timeout` of its own and takes the script's `default_timeout`; the timeout
    // is kept on the step and not on its until condition.
    EXPECT_EQ(s[0].timeout, 40);
    EXPECT_EQ(s[0].condition.kind, SCRIPT_WAIT_MEM);
    EXPECT_EQ(s[0].condition.address, 0x8005CCF0u);
    // A signed wait keeps its value as -1, whereas the write below cuts the same -1 down to the
    // bits of its size.
    EXPECT_EQ(s[0].condition.value, -1);
    EXPECT_EQ(s[0].condition.is_signed, 1);
    EXPECT_EQ(s[1].value, 0xFFu) << "value -1 with size 1 writes 0xFF";
    // Without a `mask` the write covers all bits of its size, here one byte.
    EXPECT_EQ(s[1].mask, 0xFFu);
    // Two hex digits make one byte, so "0102" is the bytes 1 and 2.
    EXPECT_EQ(s[2].data_count, 2u);
    EXPECT_EQ(s[2].data[1], 2);
    EXPECT_STREQ(s[3].name, "unnamed");
    EXPECT_EQ(s[3].image, 1);
    // A separate flag records that `word0` was given. As 0xFFFFFFFF is itself a legal value, no
    // value of the field could stand for "not given".
    EXPECT_EQ(s[4].condition.has_word0, 1);
    EXPECT_EQ(s[4].condition.word0, 0xFFFFFFFFu);
    // An explicit 0 wins over the default of 40, so 0 must not be treated as a missing timeout.
    EXPECT_EQ(s[4].timeout, 0);
    EXPECT_EQ(r.unknown, std::vector<std::string>{}) << "every member known";
    script_program_free(&r.program);
}

// A misspelt member leaves its default in force: it is named once, and the script is read as
// if it were not there.
TEST(ScriptParse, MembersItDoesNotKnowAreNamedOnceAndIgnored) {
    // The expected names stand in the order in which the text has them, each behind its step
    // number. Members of the script object itself count as step 0, so "max_frame" before the steps
    // and "pad_2" after them both carry 0.
    struct {
        const char* shows;
        std::string text;
        std::vector<std::string> unknown;
    } cases[] = {
        {"a misspelt timeout", one_step(R"({"type": "wait_frames", "frames": 1, "timout": 5})"), {"1 timout"}},
        {"a checkpoint's misspelt name", one_step(R"({"type": "checkpoint", "nmae": "boss"})"), {"1 nmae"}},
        {"at the top", R"({"max_frame": 10, "steps": [], "pad_2": true})", {"0 max_frame", "0 pad_2"}},
        {"inside a press's until, where a timeout belongs to the press",
         one_step(R"({"type": "press", "buttons": [], "until": {"type": "wait_map", "map": 1, "timeout": 9}})"),
         {"1 until.timeout"}},
        {"a member of another step type", "{\"steps\": [{\"type\": \"reset\"}, {\"type\": \"reset\", \"frames\": 3}]}",
         {"2 frames"}},
        {"each step's own members and the shared ones are known",
         "{\"name\": \"n\", \"max_frames\": 9, \"default_timeout\": 5, \"pad2\": false, \"steps\": ["
         "{\"type\": \"wait_stage\", \"stage\": 1, \"word0\": 2, \"timeout\": 3},"
         "{\"type\": \"wait_map\", \"map\": 1},"
         "{\"type\": \"wait_mem\", \"addr\": 1, \"size\": 1, \"value\": 0, \"signed\": true},"
         "{\"type\": \"wait_frames\", \"frames\": 1},"
         "{\"type\": \"press\", \"buttons\": [], \"port\": 0, \"frames\": 1, \"release\": 1, \"repeat\": 1,"
         " \"until\": {\"type\": \"wait_stage\", \"stage\": 1, \"word0\": 0}},"
         "{\"type\": \"walk\", \"x\": 1, \"y\": 2, \"tol\": 1},"
         "{\"type\": \"checkpoint\", \"name\": \"c\", \"image\": false},"
         "{\"type\": \"vram\", \"frames\": 1, \"name\": \"v\"},"
         "{\"type\": \"write_mem\", \"addr\": 1, \"value\": 1, \"size\": 1, \"mask\": 1},"
         "{\"type\": \"write_mem\", \"addr\": 1, \"data\": \"00\"}]}",
         {}},
    };
    for (const auto& c : cases) {
        parse_result r = parse(c.text);
        EXPECT_TRUE(r.ok) << c.shows << ": step " << r.step << ": " << r.error;
        // Whole lists are compared, so a name reported twice or out of order fails as well as one
        // left out. The last row, which uses the known members of each step type, expects an empty
        // list.
        EXPECT_EQ(r.unknown, c.unknown) << c.shows;
        script_program_free(&r.program);
    }
    // What the misspelling leaves: the default timeout, the default name.
    parse_result r = parse(R"({"steps": [{"type": "wait_map", "map": 1, "timout": 5}, {"type": "checkpoint", "nmae": "b"}]})");
    ASSERT_TRUE(r.ok) << r.error;
    // 3000 is the timeout in force when neither the step nor the script gives one.
    EXPECT_EQ(r.program.steps[0].timeout, 3000);
    EXPECT_STREQ(r.program.steps[1].name, "unnamed");
    // Has to come before r is assigned again, because that overwrites the program and with it the
    // means of freeing it.
    script_program_free(&r.program);
    // Named before a fault that the misspelling explains.
    r = parse(R"({"default_timeout": -1, "steps": [{"type": "wait_map", "map": 1, "timout": 5}]})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "`timeout` missing");
    EXPECT_EQ(r.unknown, std::vector<std::string>{"1 timout"});
}

// Each row holds one fault, and the text around it is otherwise acceptable, so that no other check
// can answer first. Several rows sit just past a limit: 2147483648 is one more than a 32-bit int
// holds, 514 digits are 257 bytes where 256 are allowed, and 256 and -129 lie on either side of
// what one byte can hold, unsigned or signed.
TEST(ScriptParse, LoadErrorsGiveTheirTextAndStep) {
    // Shared by the rows with a bad `map`, because a wrong type, a malformed hex string and a
    // number too large all end in the same text.
    const std::string not_a_map_number = "`map`: a number or a hex string (\"0x...\", at most 8 digits) expected";
    struct {
        const char* shows;
        std::string text;
        int step;
        std::string error;
    } cases[] = {
        {"not JSON", "{", 0, "not JSON: line 1 column 2: "},
        {"not an object", "[]", 0, "the script is an object"},
        {"pad2 not a boolean", R"({"pad2": 1, "steps": []})", 0, "`pad2`: true or false"},
        {"no steps", R"({})", 0, "`steps` (an array) missing"},
        {"a step not an object", one_step("3"), 1, "a step is an object"},
        {"no type", one_step("{}"), 1, "`type` (a string) missing"},
        {"an unknown type", one_step(R"({"type": "jump"})"), 1, "unknown step type \"jump\""},
        {"the second step at fault", "{\"steps\": [{\"type\": \"reset\"}, {\"type\": \"jump\"}]}", 2,
         "unknown step type \"jump\""},
        {"a fractional frame count", one_step(R"({"type": "wait_frames", "frames": 1.5})"), 1, "`frames`: not an integer"},
        {"a nine-digit hex", one_step(R"({"type": "wait_map", "map": "0x100000000"})"), 1, not_a_map_number},
        {"a hex string with a letter past F", one_step(R"({"type": "wait_map", "map": "0x1G"})"), 1, not_a_map_number},
        {"a hex string of no digits", one_step(R"({"type": "wait_map", "map": "0x"})"), 1, not_a_map_number},
        {"a decimal string", one_step(R"({"type": "wait_map", "map": "12"})"), 1, not_a_map_number},
        {"a number past 2^53", one_step(R"({"type": "wait_map", "map": 1e16})"), 1, not_a_map_number},
        {"a boolean for an integer", one_step(R"({"type": "wait_map", "map": true})"), 1, not_a_map_number},
        {"a missing member", one_step(R"({"type": "wait_map"})"), 1, "`map` missing"},
        {"a name that is no string", R"({"name": 3, "steps": []})", 0, "`name` is a string"},
        {"a negative max_frames", R"({"max_frames": -1, "steps": []})", 0, "`max_frames`: -1 out of range"},
        {"a default timeout past the frame counts",
         R"({"default_timeout": 2147483648, "steps": []})", 0, "`default_timeout`: 2147483648 out of range"},
        {"a negative repeat", one_step(R"({"type": "press", "buttons": [], "repeat": -1})"), 1,
         "`repeat`: -1 out of range"},
        {"an until without a type", one_step(R"({"type": "press", "buttons": [], "until": {"map": 1}})"), 1,
         "`type` (a string) missing"},
        {"a word0 below zero", one_step(R"({"type": "wait_stage", "stage": 1, "word0": -1})"), 1,
         "`word0`: -1 out of range"},
        {"a walk without its target", one_step(R"({"type": "walk", "x": 1})"), 1, "`y` missing"},
        {"a walk target that is no number", one_step(R"({"type": "walk", "x": "0x10", "y": 1})"), 1,
         "`x`: a number expected"},
        {"a negative timeout", one_step(R"({"type": "reset", "timeout": -1})"), 1, "`timeout`: -1 out of range"},
        {"no timeout under a negative default", one_step(R"({"type": "reset"})", "\"default_timeout\": -1, "), 1,
         "`timeout` missing"},
        {"press without buttons", one_step(R"({"type": "press"})"), 1, "press: `buttons` (an array of names) missing"},
        {"a button that is no string", one_step(R"({"type": "press", "buttons": [1]})"), 1,
         "press: a button name is a string"},
        {"an unknown button", one_step(R"({"type": "press", "buttons": ["X"]})"), 1, "press: unknown button \"X\""},
        {"port 1 without pad2", one_step(R"({"type": "press", "buttons": [], "port": 1})"), 1,
         "press: `port` is 0, or 1 with the script's \"pad2\": true"},
        {"port 2", one_step(R"({"type": "press", "buttons": [], "port": 2})", "\"pad2\": true, "), 1,
         "press: `port` is 0, or 1 with the script's \"pad2\": true"},
        {"no frames and no release", one_step(R"({"type": "press", "buttons": [], "frames": 0, "release": 0})"), 1,
         "press: `frames` + `release` is 0"},
        {"until not an object", one_step(R"({"type": "press", "buttons": [], "until": 3})"), 1,
         "press: `until` is an object (a wait condition)"},
        {"until of another kind", one_step(R"({"type": "press", "buttons": [], "until": {"type": "reset"}})"), 1,
         "`until` must be a wait_stage, wait_map or wait_mem condition, not reset"},
        {"wait_mem size 3", one_step(R"({"type": "wait_mem", "addr": 0, "size": 3, "value": 0})"), 1,
         "wait_mem: `size` must be 1, 2 or 4"},
        {"wait_mem signed not a boolean", one_step(R"({"type": "wait_mem", "addr": 0, "signed": 1, "value": 0})"), 1,
         "wait_mem: `signed` must be true or false"},
        {"wait_mem beyond 32 bits", one_step(R"({"type": "wait_mem", "addr": 4294967296, "value": 0})"), 1,
         "wait_mem: `addr` 0x100000000 is not a 32-bit address"},
        {"vram of no frames", one_step(R"({"type": "vram", "frames": 0})"), 1, "vram: `frames` is 0"},
        {"a checkpoint name that is no string", one_step(R"({"type": "checkpoint", "name": 1})"), 1,
         "checkpoint: `name` is a string"},
        {"a checkpoint image that is no boolean", one_step(R"({"type": "checkpoint", "image": 1})"), 1,
         "checkpoint: `image` is true or false"},
        {"write_mem beyond 32 bits", one_step(R"({"type": "write_mem", "addr": 4294967296, "value": 0})"), 1,
         "write_mem: `addr` 0x100000000 is not a 32-bit address"},
        {"data and value", one_step(R"({"type": "write_mem", "addr": 0, "data": "00", "size": 1})"), 1,
         "write_mem: `data`, or `value` with `size` and `mask`, not both"},
        {"data not a string", one_step(R"({"type": "write_mem", "addr": 0, "data": 0})"), 1,
         "write_mem: `data` is a string of hex digit pairs"},
        {"data of odd length", one_step(R"({"type": "write_mem", "addr": 0, "data": "000"})"), 1,
         "write_mem: `data` is a string of hex digit pairs (1 to 256 bytes)"},
        {"data of 257 bytes", one_step("{\"type\": \"write_mem\", \"addr\": 0, \"data\": \"" + std::string(514, '0') + "\"}"),
         1, "write_mem: `data` is a string of hex digit pairs (1 to 256 bytes)"},
        {"write_mem size 3", one_step(R"({"type": "write_mem", "addr": 0, "value": 0, "size": 3})"), 1,
         "write_mem: `size` must be 1, 2 or 4"},
        {"value 256 in one byte", one_step(R"({"type": "write_mem", "addr": 0, "value": 256, "size": 1})"), 1,
         "write_mem: `value` 256 does not fit 1 byte(s)"},
        {"value -129 in one byte", one_step(R"({"type": "write_mem", "addr": 0, "value": -129, "size": 1})"), 1,
         "write_mem: `value` -129 does not fit 1 byte(s)"},
        {"a mask wider than the size", one_step(R"({"type": "write_mem", "addr": 0, "value": 0, "size": 2, "mask": 65536})"),
         1, "write_mem: `mask` 0x10000 does not fit 2 byte(s)"},
        {"no value", one_step(R"({"type": "write_mem", "addr": 0})"), 1, "`value` missing"},
    };
    for (const auto& c : cases) {
        parse_result r = parse(c.text);
        EXPECT_FALSE(r.ok) << c.shows;
        EXPECT_EQ(r.step, c.step) << c.shows;
        // Compares only as much as the row spells out. The "not JSON" row needs this: its text
        // stops after the position, and the detail that follows is left open.
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.shows;
        // Faults inside a step must match to the last character, so extra text after the expected
        // message fails too. Rows with step 0 are held to the prefix alone.
        if (c.step) {
            EXPECT_EQ(r.error, c.error) << c.shows;
        }
    }
}

// A checkpoint's or a vram step's name is any text: only where it becomes a file name, in the dump
// folder, is more asked of it, and that is the runner's check.
TEST(ScriptParse, CheckpointAndVramNamesAreAnyText) {
    // The 256 and 4,000 byte rows show that no fixed limit cuts a name short, and the path-like
    // rows that the parser does not judge what a name contains.
    const struct {
        const char* shows;
        std::string name;
    } cases[] = {
        {"a folder and a name", "a/b"}, {"one dot", "."},      {"two dots", ".."},
        {"nothing", ""},                {"256 bytes", std::string(256, 'n')}, {"4,000 bytes", std::string(4000, 'n')},
    };
    for (const auto& c : cases) {
        for (const std::string kind : {"checkpoint", "vram"}) {
            // The name is pasted into the JSON without escaping, so a row added here must not
            // contain a quote, a backslash or a control character.
            parse_result r = parse(one_step("{\"type\": \"" + kind + "\", \"name\": \"" + c.name + "\"}"));
            ASSERT_TRUE(r.ok) << kind << ", " << c.shows << ": " << r.error;
            // For the row "nothing" this expects an empty name: the default "unnamed" is for a
            // checkpoint whose `name` is absent, not for one that is empty.
            EXPECT_EQ(std::string(r.program.steps[0].name), c.name) << kind << ", " << c.shows;
            script_program_free(&r.program);
        }
    }
}

// A parsed step holds what its own text gave, not room for the longest name and data in each:
// a script of many short steps (two million one-frame waits are a 74 MB file) holds memory in
// proportion to its file. Each step's name and data stay its own.
TEST(ScriptParse, AParsedScriptHoldsMemoryInProportionToItsFile) {
    // So many steps that memory taken once per script hardly counts beside the memory taken for
    // each step.
    constexpr int steps = 20000;
    // The bound scales with the text. The shortest step, {"type":"reset"}, is 16 characters and a
    // comma, so it may hold about 12 * 17 = 204 bytes. A step record with a built-in buffer of 256
    // bytes for its data would already break that.
    constexpr size_t bytes_per_file_byte = 12;
    // The rows range from steps with no text of their own to steps that are nearly all name or
    // data. The last one writes 255 zero bytes (510 digits) and then ff, so the byte at index 255
    // shows that the data was kept to its end.
    const struct {
        const char* shows;
        std::string step;
    } rows[] = {
        {"one-frame waits", R"({"type": "wait_frames", "frames": 1})"},
        {"resets, the shortest step", R"({"type":"reset"})"},
        {"named checkpoints", R"({"type":"checkpoint","name":"boss"})"},
        {"vram dumps with names of 255 bytes", R"({"type":"vram","name":")" + std::string(255, 'v') + R"("})"},
        {"writes of 256 bytes", R"({"type":"write_mem","addr":0,"data":")" + std::string(510, '0') + R"(ff"})"},
    };
    for (const auto& r : rows) {
        const std::string text = "{\"steps\": " + json_array_of(r.step, steps) + "}";
        // Read after the text is built, so the text is not counted, and again once parse has
        // returned, so only what is still held then adds to the difference. An allocation placed
        // between the two readings would be charged to the parser.
        const size_t before = heap_in_use();
        parse_result p = parse(text);
        const size_t held = heap_in_use() - before;
        ASSERT_TRUE(p.ok) << r.shows << ": " << p.error;
        ASSERT_EQ(p.program.step_count, steps) << r.shows;
        EXPECT_LE(held, bytes_per_file_byte * text.size())
            << r.shows << ": " << held / steps << " bytes a step of " << r.step.size() + 1 << " in the file";
        // The last step is the one to look at: it is right only if all steps before it were stored
        // without disturbing one another. The reference points into the program and must not be
        // used after the free below.
        const script_step& last = p.program.steps[steps - 1];
        if (last.kind == SCRIPT_CHECKPOINT) {
            EXPECT_STREQ(last.name, "boss") << r.shows;
        }
        if (last.kind == SCRIPT_VRAM) {
            EXPECT_EQ(std::string(last.name), std::string(255, 'v')) << r.shows;
        }
        if (last.kind == SCRIPT_WRITE_MEM) {
            EXPECT_EQ(last.data_count, 256u) << r.shows;
            EXPECT_EQ(last.data[255], 0xFF) << r.shows;
            EXPECT_EQ(p.program.steps[0].data[255], 0xFF) << r.shows << ": the first step's data stays its own";
        }
        script_program_free(&p.program);
    }
}

// port/README.md's section on input scripts, read as it stands: its example is a script this
// parser takes, and its table of steps has a row for every step type the parser knows.
TEST(ScriptParse, TheReadmesExampleLoadsAndItsTableHasEveryStepType) {
    // The heading must match the README's word for word. If it is renamed there, the check on the
    // next line stops the test before the searches run on nothing.
    const std::string section = markdown_section(QLM_PORT_README, "## Input scripts (`--script FILE`)");
    ASSERT_FALSE(section.empty()) << QLM_PORT_README;
    const size_t start = section.find("```json\n");
    ASSERT_NE(start, std::string::npos) << "no example";
    // The search starts at the opening fence but cannot find that fence again, because the line
    // break in front of it lies before start. The first hit is therefore the closing fence.
    const size_t end = section.find("\n```", start);
    ASSERT_NE(end, std::string::npos);
    // The opening "```json\n" is 8 characters long; skipping them at the front and taking them off
    // the length leaves just the JSON between the fences.
    parse_result r = parse(section.substr(start + 8, end - start - 8), "example.json");
    ASSERT_TRUE(r.ok) << "step " << r.step << ": " << r.error;
    EXPECT_GT(r.program.step_count, 0);
    EXPECT_EQ(r.unknown, std::vector<std::string>{}) << "the example's members are all known";
    script_program_free(&r.program);
    // Walks the step kinds by number, which relies on them running from 0 without gaps up to
    // SCRIPT_NO_STEP. A kind added before that value fails here until the README's table has a row
    // for it.
    for (uint32_t kind = 0; kind < SCRIPT_NO_STEP; kind++) {
        // The leading line break ties the match to the start of a table row, so a step type merely
        // mentioned in the prose does not count. The failure message drops that line break with
        // substr(1).
        const std::string row = std::string("\n| `") + script_step_name((script_step_kind)kind) + "` |";
        EXPECT_NE(section.find(row), std::string::npos) << row.substr(1);
    }
}

}} // namespace
