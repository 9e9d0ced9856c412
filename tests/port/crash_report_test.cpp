// Crash reports: the text's layout and truncation, file names and directories, the UTC
// stamp, and the crash and watchdog handler in child processes.
#include "port/crash_report.h"
#include "runtime/core/printable.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/build_info.h"
#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/tick.h"
#include "runtime/debug/input_script.h"
#include "runtime/psyq/pads.h"

namespace { namespace QLM_UNIT {

namespace fs = std::filesystem;

// Checks the crash reporter at three levels: text composed in memory, files written by calls in
// the test process, and files left by child processes that end by a signal or an exit code. The
// helpers rebuild the common lines from the runtime's current values and check addresses, file
// names and stack frames by their shape, since those differ from run to run. The report directory
// is process-wide, so the fixture points it back at test_crash_dir() after each test. The death
// tests see a child only through its exit, its standard error and the report it leaves, which they
// read back from the scratch directory.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads in binary, so the text is compared byte for byte. A file that cannot be opened gives an
// empty string, which then fails the caller's comparison.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// min_digits pads with zeros but never cuts: hex(8, 4) gives "0x0008" and hex(0x267, 1) gives
// "0x267".
std::string hex(uint32_t value, int min_digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*x", min_digits, value);
    return text;
}

// Uses EXPECT_EQ because gtest's ASSERT macros need a void function. The zeroed struct keeps the
// three fields valid strings even when uname() fails.
std::string uname_text() {
    utsname names{};
    EXPECT_EQ(uname(&names), 0);
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

// The lines every report begins with, from the values the runtime holds right now.
std::vector<std::string> expected_common_lines(const std::string& kind, int status, const std::string& platform) {
    // The order is part of the contract, since callers compare by index. The reason test reads the
    // platform from lines[4], so a line added before it needs a change there too.
    std::vector<std::string> lines = {
        "quilmo crash report",
        "kind: " + kind,
        "status: " + std::to_string(status),
        std::string("build: ") + port_version + " (" + port_commit + ")",
        "platform: " + platform,
        "vsync: " + std::to_string(port_frames),
        "rate: " + std::to_string(port_rate) + " Hz",
    };
    // A tier without a current overlay still has its line, ending in "(none)".
    for (uint32_t tier : {1u, 2u}) {
        const overlay_desc* overlay = overlay_current(tier);
        lines.push_back("overlay tier " + std::to_string(tier) + ": " + (overlay ? overlay->name : "(none)"));
    }
    lines.push_back("stage: " + std::to_string(game_stage()));
    lines.push_back("file: " + hex(game_file(), 1));
    lines.push_back("map: " + std::to_string(game_map()));
    lines.push_back("pad: " + hex(pad_host_buttons(0), 4));
    // This optional line moves every later one down by one, so pad 2 must be in the same state
    // here as when the report was composed.
    if (pad_host_connected(1)) lines.push_back("pad 2: " + hex(pad_host_buttons(1), 4));
    lines.push_back(std::string("script: ") + (script_running() ? "yes" : "no"));
    lines.push_back("");
    lines.push_back("log (last " + std::to_string(log_ring_count()) + " lines):");
    // The ring is read now, not when the report was made. Anything logged in between would change
    // both the count in the heading and these lines.
    for (int i = 0; i < log_ring_count(); i++) lines.push_back(std::string("  ") + log_ring_line(i));
    lines.push_back("");
    return lines;
}

// Whether text is prefix followed by one or more lower-case hexadecimal digits.
bool is_prefixed_hex(const std::string& text, const std::string& prefix) {
    // Using <= refuses the bare prefix, so "0x" alone is not a number.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
    // The search starts behind the prefix, because the "x" in it is no hexadecimal digit.
    return text.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

// An address as reports write it: "exe+0x" + offset, or "0x" + address + " ?".
bool is_report_address(const std::string& text) {
    // "exe+0x1f" and "0x7f00 ?" pass. "0x7f00" without the " ?" does not, so an address outside
    // the program has to be marked.
    if (is_prefixed_hex(text, "exe+0x")) return true;
    return text.ends_with(" ?") && is_prefixed_hex(text.substr(0, text.size() - 2), "0x");
}

// "crash-YYYYMMDD-HHMMSS.txt"
bool is_report_name(const std::string& name) {
    // Each "d" stands for one digit. That is unambiguous because the fixed parts, "crash-", "-"
    // and ".txt", hold no "d".
    const std::string shape = "crash-dddddddd-dddddd.txt";
    // Equal lengths make the indexing below valid and also refuse a numbered name such as one
    // ending in "-2.txt".
    if (name.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); i++) {
        bool ok = shape[i] == 'd' ? name[i] >= '0' && name[i] <= '9' : name[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

// Checks the stack part that starts at lines[first]; returns the frame lines.
std::vector<std::string> expect_stack(const std::vector<std::string>& lines, size_t first) {
    EXPECT_LT(first, lines.size());
    // A function that returns a value cannot use ASSERT, so this return keeps the code below from
    // reading past the end.
    if (first >= lines.size()) return {};
    EXPECT_EQ(lines[first], "stack (return addresses; frame 0 is the reporter):");
    // Everything after the heading counts as a frame. The stack must therefore be the last part of
    // a report: any line behind it would fail the prefix check.
    std::vector<std::string> frames(lines.begin() + (ptrdiff_t)first + 1, lines.end());
    // Frame 0 is the reporter itself, so a useful stack has at least one more.
    EXPECT_GE(frames.size(), 2u);
    EXPECT_LE(frames.size(), (size_t)CRASH_STACK_FRAMES);
    for (size_t i = 0; i < frames.size(); i++) {
        std::string prefix = "  #" + std::to_string(i) + " ";
        // rfind with position 0 looks only at the start of the line, which makes it a starts-with
        // test.
        EXPECT_EQ(frames[i].rfind(prefix, 0), 0u) << frames[i];
        // substr() throws when its start lies past the end. The min() turns a line shorter than
        // its prefix into an empty text, which fails as an address instead.
        EXPECT_TRUE(is_report_address(frames[i].substr(std::min(prefix.size(), frames[i].size())))) << frames[i];
    }
    return frames;
}

// For the death tests' patterns.
std::string regex_escape(const std::string& text) {
    // Puts a backslash before each character with a meaning in a pattern, so "port_wait()" becomes
    // "port_wait\(\)" and matches itself.
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// SetUp only makes the directory. Each test hands it to the reporter itself, because the tests
// need different forms of the path or set it inside a child.
class CrashReportFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = make_scratch_dir(); }
    void TearDown() override { crash_set_directory(test_crash_dir().c_str()); }

    // Writes a reason report and returns what it printed on stderr.
    static std::string write_reason_report(const char* reason) {
        ::testing::internal::CaptureStderr();
        // The call returns even for the "fatal" kind, which is what lets these tests run it in
        // their own process.
        crash_report_reason("fatal", PORT_EXIT_FATAL, reason);
        return ::testing::internal::GetCapturedStderr();
    }

    // The order of a directory listing is unspecified, so callers use only the count or a single
    // entry. Collecting the paths first also lets callers delete files without disturbing the
    // iteration.
    std::vector<fs::path> report_files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
        return files;
    }

    fs::path dir;
};

TEST(CrashReportText, ReasonReportHasTheLineLayout) {
    struct row {
        const char* shows;
        const char* kind;
        int status;
        const char* reason;
    };
    const row rows[] = {
        {"fatal error", "fatal", PORT_EXIT_FATAL, "--cd-speed x9: unknown speed"},
        {"halt", "halt", PORT_EXIT_HALT, "PLATFORM_HALT at field.c:212"},
        {"unimplemented part", "unimplemented", PORT_EXIT_UNIMPLEMENTED, "SsUtReverbOn"},
    };
    // Both are globals of the runtime, so they are put back after the loop.
    int64_t saved_frames = port_frames, saved_rate = port_rate;
    // Needs more than 32 bits, so a count narrowed on its way into the text would show.
    port_frames = 123456789012;
    port_rate = 60;
    // One report serves all rows, so each compose has to start the text afresh; a leftover from
    // the row before would break the comparison by index.
    auto r = std::make_unique<crash_report>();
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        crash_report_compose(r.get(), c.kind, c.status, c.reason);
        std::vector<std::string> lines = split_lines(r->text);
        ASSERT_EQ(r->length, strlen(r->text));

        // "platform: " has 10 characters, so substr(10) is the value the report gave. It is taken
        // over here and judged on its own below, because two values are allowed.
        std::vector<std::string> expected = expected_common_lines(c.kind, c.status, lines.size() > 4 ? lines[4].substr(10) : "");
        expected.push_back(std::string("reason: ") + c.reason);
        expected.push_back("");
        // More lines must follow the expected ones, namely the stack. This also keeps the loop
        // below inside the vector.
        ASSERT_GT(lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
        EXPECT_TRUE(lines[4] == "platform: unknown" || lines[4] == "platform: " + uname_text()) << lines[4];
        expect_stack(lines, expected.size());
    }
    port_frames = saved_frames;
    port_rate = saved_rate;
}

// The pads' lines hold the buttons as the host set them; pad 2 has one only while connected.
TEST(CrashReportText, PadTwoHasALineOnlyWhileItIsConnected) {
    struct row {
        const char* shows;
        int pad2_connected;
        int pad2_lines;
    } rows[] = {{"pad 2 absent", 0, 0}, {"pad 2 connected", 1, 1}};
    // The pads' host state is shared by the process, so it is kept here and set again at the end.
    const int kept_connected[2] = {pad_host_connected(0), pad_host_connected(1)};
    const uint16_t kept_buttons[2] = {pad_host_buttons(0), pad_host_buttons(1)};
    auto r = std::make_unique<crash_report>();
    for (const row& c : rows) {
        pad_set_host_state(0, 1, 0x0008);
        // Pad 2 gets the same buttons in both rows, so only the connected flag can decide whether
        // its line appears.
        pad_set_host_state(1, c.pad2_connected, 0x4a10);
        crash_report_compose(r.get(), "fatal", PORT_EXIT_FATAL, "pads");
        std::vector<std::string> lines = split_lines(r->text);
        // std::count compares whole lines, so "pad: 0x0008" also proves the four-digit padding.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "pad: 0x0008"), 1) << c.shows;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "pad 2: 0x4a10"), c.pad2_lines) << c.shows << "\n" << r->text;
    }
    for (int port = 0; port < 2; port++) pad_set_host_state(port, kept_connected[port], kept_buttons[port]);
}

TEST(CrashReportText, AppendKeepsAtMost16383Characters) {
    struct row {
        const char* shows;
        uint32_t filled;
        const char* appended;
        std::string expected_tail;
    };
    // The buffer has 16384 bytes and the last is the terminator. After 16380 characters three
    // places are left, so "wxyz" is cut to "wxy" and the text ends in "awxy".
    const row rows[] = {
        {"a text of exactly 16383 characters is complete", 16382, "b", "ab"},
        {"one more character is dropped", 16383, "b", "aa"},
        {"a piece is cut where the buffer ends", 16380, "wxyz", "awxy"},
        {"appending to a full buffer changes nothing", 16383, "", "aa"},
    };
    auto r = std::make_unique<crash_report>();
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        crash_text_clear(r.get());
        crash_text_append(r.get(), std::string(c.filled, 'a').c_str());
        crash_text_append(r.get(), c.appended);
        // Each row ends with a full buffer, so one length fits them all and only the tail tells
        // the rows apart.
        EXPECT_EQ(r->length, CRASH_REPORT_SIZE - 1u);
        EXPECT_EQ(r->text[CRASH_REPORT_SIZE - 1], 0);
        EXPECT_EQ(std::string(r->text + r->length - c.expected_tail.size()), c.expected_tail);
    }
}

TEST(CrashReportText, LongReasonIsCutNotFailed) {
    auto r = std::make_unique<crash_report>();
    // Longer than the whole buffer, so the cut falls inside the reason and the last character kept
    // is an "r".
    std::string reason(20000, 'r');
    crash_report_compose(r.get(), "fatal", PORT_EXIT_FATAL, reason.c_str());
    EXPECT_EQ(r->length, CRASH_REPORT_SIZE - 1u);
    EXPECT_EQ(strlen(r->text), CRASH_REPORT_SIZE - 1u);
    EXPECT_EQ(r->text[r->length - 1], 'r');
}

TEST(CrashReportText, UtcStampFromTheDayCount) {
    struct row {
        const char* shows;
        int64_t days, seconds_of_day;
        const char* expected;
    };
    // 1 January 2000 is day 10957; 31 + 28 days later is 29 February, day 11016. Day 47541 would
    // be 29 February 2100 if that year had a leap day, so this row checks the century rule.
    const row rows[] = {
        {"the epoch", 0, 0, "19700101-000000"},
        {"a leap day in a leap century", 11016, 12 * 3600 + 34 * 60 + 56, "20000229-123456"},
        {"the last second of 2026", 20818, 86399, "20261231-235959"},
        {"the last second of a year before a leap year", 10956, 86399, "19991231-235959"},
        {"a century without a leap day", 47541, 0, "21000301-000000"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        // Eight digits, a dash, six digits and the terminator fill the 16 bytes exactly.
        char stamp[16];
        // For the leap day this is 11016 * 86400 + 45296 = 951827696 seconds since the epoch.
        crash_utc_stamp(c.days * 86400 + c.seconds_of_day, stamp);
        EXPECT_STREQ(stamp, c.expected);
    }
}

TEST_F(CrashReportFiles, DirectoryWithOrWithoutTrailingSlash) {
    struct row {
        const char* shows;
        const char* suffix;
    };
    const row rows[] = {
        {"plain directory", ""},
        {"trailing slash is not doubled", "/"},
        {"a new subdirectory is created", "/reports/today/"},
        {"a folder whose name holds a line break and Latin-1 is named on one readable line", "/caf\xE9\nx"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        std::string given = dir.string() + c.suffix;
        crash_set_directory(given.c_str());
        std::string printed = write_reason_report("bad disc");

        // The reporter adds a slash only where the given path has none, and the expected folder
        // follows the same rule.
        std::string folder = given.back() == '/' ? given : given + "/";
        std::string head = "port: crash report: " + printable(folder);
        ASSERT_EQ(printed.rfind(head, 0), 0u) << printed;
        ASSERT_TRUE(printed.ends_with("\n")) << printed;
        // The first line break must also be the last character, so a line break in the folder's
        // name may not reach the output as it is.
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
        // "port: crash report: " has 20 characters; 21 also counts the closing line break. The
        // printed path is escaped, so it is decoded before it can open the file.
        std::string path = printable_decode(printed.substr(20, printed.size() - 21));
        // What follows the folder must be the bare file name. A doubled slash would make it one
        // character too long.
        EXPECT_TRUE(is_report_name(path.substr(folder.size()))) << printed;
        std::string text = read_file(path);
        EXPECT_EQ(text.rfind("quilmo crash report\nkind: fatal\nstatus: 1\n", 0), 0u) << text;
        EXPECT_NE(text.find("\nreason: bad disc\n\nstack ("), std::string::npos);
        fs::remove(path);
    }
}

TEST_F(CrashReportFiles, ReportsInTheSameSecondGetDistinctNames) {
    std::vector<std::string> paths;
    // Three reports normally share one second; a run that straddles a second starts again.
    for (int attempt = 0; attempt < 3; attempt++) {
        // Files of an abandoned attempt would otherwise raise the final count above three.
        for (const fs::path& file : report_files()) fs::remove(file);
        crash_set_directory(dir.c_str());
        paths.clear();
        for (const char* reason : {"first", "second", "third"}) {
            std::string printed = write_reason_report(reason);
            ASSERT_EQ(printed.rfind("port: crash report: ", 0), 0u) << printed;
            paths.push_back(printed.substr(20, printed.size() - 21));
        }
        // Compares the names without ".txt", up to the length of the first. The second report lies
        // between the other two in time, so a first and third with the same stamp mean that all
        // three share it.
        if (paths[0].substr(0, paths[0].size() - 4) == paths[2].substr(0, paths[0].size() - 4)) break;
    }
    std::string base = paths[0].substr(0, paths[0].size() - 4);
    // The first report keeps the plain name and numbering starts at 2.
    EXPECT_EQ(paths[1], base + "-2.txt");
    EXPECT_EQ(paths[2], base + "-3.txt");
    const char* reasons[] = {"first", "second", "third"};
    for (int i = 0; i < 3; i++)
        EXPECT_NE(read_file(paths[i]).find(std::string("reason: ") + reasons[i] + "\n"), std::string::npos)
            << paths[i];
    EXPECT_EQ(report_files().size(), 3u);
}

TEST_F(CrashReportFiles, MissingDirectoryOnlyPrintsCouldNotBeWritten) {
    fs::path gone = dir / "gone";
    crash_set_directory(gone.c_str());
    // The directory has to vanish after it was set, because setting a directory creates it when it
    // is missing.
    fs::remove(gone);
    // Compares all of standard error: one line, no path, and the call still returns.
    EXPECT_EQ(write_reason_report("lost"), "port: crash report: could not be written\n");
}

class CrashHandlerDeathTest : public CrashReportFiles {
protected:
    // The one report the child left, split into lines.
    std::vector<std::string> child_report_lines() {
        std::vector<fs::path> files = report_files();
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        // The plain name without a number also shows that the directory was empty when the child
        // wrote its report.
        EXPECT_TRUE(is_report_name(files[0].filename().string())) << files[0];
        return split_lines(read_file(files[0]));
    }

    // Checks the common lines, the signal lines and the stack; the program's own code
    // is known after crash_install, so its frames are offsets in it.
    void expect_signal_report(const char* kind, int status, const std::string& signal_line) {
        std::vector<std::string> lines = child_report_lines();
        // These values come from the parent, so they fit only what the child has not changed since
        // it began.
        std::vector<std::string> expected = expected_common_lines(kind, status, uname_text());
        // Signal, address, pc, sp and an empty line make five, and the stack must still follow.
        ASSERT_GT(lines.size(), expected.size() + 5);
        for (size_t i = 0; i < expected.size(); i++) {
            if (lines[i].rfind("log (last ", 0) == 0) break; // the child logged lines of its own
            EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
        }
        // Searched by its text, since the length of the child's log, and with it the line's place,
        // is not known here.
        auto signal = std::find(lines.begin(), lines.end(), signal_line);
        ASSERT_NE(signal, lines.end()) << signal_line;
        size_t at = (size_t)(signal - lines.begin());
        EXPECT_EQ(lines[at - 1], "");
        EXPECT_TRUE(is_prefixed_hex(lines[at + 1], "fault address: 0x")) << lines[at + 1];
        EXPECT_TRUE(lines[at + 2].starts_with("pc: ") && is_report_address(lines[at + 2].substr(4))) << lines[at + 2];
        EXPECT_TRUE(is_prefixed_hex(lines[at + 3], "sp: 0x")) << lines[at + 3];
        EXPECT_EQ(lines[at + 4], "");
        std::vector<std::string> frames = expect_stack(lines, at + 5);
        auto in_program = [](const std::string& frame) { return frame.find(" exe+0x") != std::string::npos; };
        // One frame in the program is enough, as the others may have the "0x... ?" form.
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), in_program));
    }
};

void write_to_unmapped_page() {
    // Address 16 is what the report must show as 0x10. The outer volatile keeps the compiler from
    // relying on the pointer's value, the inner one from dropping the write.
    volatile int* volatile target = (volatile int*)16;
    *target = 1;
}

void crash_test_at_frame_7() {
    // The variable is set before crash_install(), as in the other test of it. The nullptr then
    // replaces the scratch directory with the default one.
    setenv("QLM_PORT_CRASH_AT", "7", 1);
    crash_install(nullptr);
    crash_test_tick(6);
    crash_test_tick(7);
}

TEST_F(CrashHandlerDeathTest, CrashSignalWritesReportAndEndsBySignal) {
    struct row {
        const char* shows;
        void (*crash)();
        int signal_number;
        const char* signal_line;
        const char* fault_line;
    };
    // A real bad access reports its address, 0x10 here. Signals that are raised, as in the other
    // two rows, report 0x0.
    const row rows[] = {
        {"a write to an unmapped page", write_to_unmapped_page, SIGSEGV, "signal: SIGSEGV (11)",
         "fault address: 0x10"},
        {"the crash test frame", crash_test_at_frame_7, SIGSEGV, "signal: SIGSEGV (11)", "fault address: 0x0"},
        {"an abort", [] { abort(); }, SIGABRT, "signal: SIGABRT (6)", "fault address: 0x0"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        // The rows share one directory and child_report_lines() accepts exactly one file.
        for (const fs::path& file : report_files()) fs::remove(file);
        // The child works in the crash directory, so the crash test's report (made with
        // the default directory) lands there too.
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) _exit(99);
                crash_install(dir.c_str());
                c.crash();
            },
            ::testing::KilledBySignal(c.signal_number), "port: crash report: .*crash-[0-9]{8}-[0-9]{6}\\.txt\n");
        // A report for a signal has the negated number as its status, -11 for SIGSEGV. The child
        // must still end by the signal itself and not by an exit code.
        expect_signal_report("crash", -c.signal_number, c.signal_line);
        std::vector<std::string> lines = child_report_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.fault_line), lines.end()) << c.fault_line;
    }
}

// Only the frame QLM_PORT_CRASH_AT names raises the crash (the program tests show that it
// does); without a usable frame no tick raises anything and nothing is logged but the refusal.
TEST_F(CrashHandlerDeathTest, CrashTestStaysOffWithoutItsFrame) {
    struct row {
        const char* shows;
        const char* variable; // nullptr: unset
        std::vector<int64_t> frames;
        const char* output; // the child's whole standard error
    };
    // The patterns are anchored at both ends, so one more line on standard error fails the row. In
    // the "-1" row the tick equals the value named, and still nothing may happen.
    const row rows[] = {
        {"no variable", nullptr, {-1, 0, 1, 600}, "^ticked\n$"},
        {"an empty variable", "", {-1, 0, 1}, "^ticked\n$"},
        {"frames before the one named", "600", {0, 1, 599}, "^ticked\n$"},
        {"a negative frame is never one", "-1", {-1}, "^ticked\n$"},
        {"not a number", "5x", {5},
         "^port: crash test: QLM_PORT_CRASH_AT=5x is not a frame number; ignored\nticked\n$"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EXIT(
            {
                if (r.variable)
                    setenv("QLM_PORT_CRASH_AT", r.variable, 1);
                else
                    unsetenv("QLM_PORT_CRASH_AT");
                crash_install(dir.c_str());
                for (int64_t frame : r.frames) crash_test_tick(frame);
                fputs("ticked\n", stderr);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), r.output);
        EXPECT_TRUE(report_files().empty());
    }
}

TEST_F(CrashHandlerDeathTest, WatchdogWritesReportAndExits4) {
    const std::string watchdog_line =
        "port: watchdog: no port_wait() for the watchdog's time: the game spins in a loop without a "
        "PLATFORM_WAIT hook (cdload_load_file?); exiting 4\n";
    // Raising SIGALRM runs the handler at once instead of waiting for the watchdog's time. The
    // report's line has to come before the watchdog's own message.
    EXPECT_EXIT(
        {
            crash_install(dir.c_str());
            watchdog_install();
            raise(SIGALRM);
        },
        ::testing::ExitedWithCode(PORT_EXIT_WATCHDOG),
        "port: crash report: .*crash-[0-9]{8}-[0-9]{6}\\.txt\n" + regex_escape(watchdog_line));
    // Here the status is the exit code and not the negated signal, although the report has a
    // signal line.
    expect_signal_report("watchdog", PORT_EXIT_WATCHDOG, "signal: SIGALRM (14)");
    std::vector<std::string> lines = child_report_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "fault address: 0x0"), lines.end());
}

TEST_F(CrashHandlerDeathTest, TooLongDirectoryIsFatal) {
    // CRASH_DIR_SIZE characters are already refused. The path is relative, so the child first
    // moves to the scratch directory to keep anything created out of the working directory.
    std::string too_long(CRASH_DIR_SIZE, 'd');
    EXPECT_EXIT(
        {
            if (chdir(dir.c_str()) != 0) _exit(99);
            crash_install(too_long.c_str());
        },
        ::testing::ExitedWithCode(PORT_EXIT_FATAL), "port: fatal: --crash-dir: the path is too long\n");
}

}} // namespace
