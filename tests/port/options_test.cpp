// The command line of the game program: the record each option leaves, the exact error
// texts and statuses, the usage, the rate, and the stand-in parsers the options hand to.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "port/options.h"
#include "runtime/core/build_info.h"
#include "runtime/core/state_file.h"
#include "support/markdown_section.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The tests look for this line to tell whether the usage was printed. It is the very start of the
// usage, with its newline included.
const char usage_first_line[] =
    "usage: quilmo [--config JSON] [--print-settings] [--print-mods] [--script-mods] [--refresh 50|60]\n";

// Runs the parse over "quilmo" + args; the texts are literals, so they outlive the record.
int parse(std::vector<const char*> args, port_options* o) {
    std::vector<char*> argv{const_cast<char*>("quilmo")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    // A closing null as in main's argv. The next line leaves it out of the count, so an option
    // standing last finds the end by argc, with a null behind it.
    argv.push_back(nullptr);
    return port_options_parse((int)argv.size() - 1, argv.data(), o);
}

struct parse_result {
    int status;
    std::string err;
    std::string out;
};

// Captures both streams round one parse, since refusals and the usage go to stderr while the
// version goes to stdout. A test can then check that a text is on the right stream and that the
// other is empty.
parse_result parse_captured(std::vector<const char*> args, port_options* o) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = parse(std::move(args), o);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, err, out};
}

// Compares in the order in which the braces elsewhere list the fields: filter, scanlines, mask,
// curvature. The first is a number for the filter's name; the cases below show sharp as 1,
// scanlines as 2, crt as 3 and smooth as 4.
bool same_set(const filter_params& a, const filter_params& b) {
    return a.filter == b.filter && a.scanlines == b.scanlines && a.mask == b.mask && a.curvature == b.curvature;
}

class PortOptions : public testing::Test {
protected:
    // Screenshot and save requests go into tables outside the record, so fresh defaults do not
    // empty them. Without clearing the tables too, a test would count the requests of an earlier
    // one.
    void SetUp() override {
        screenshot_requests_clear();
        state_saves_reset();
        port_options_defaults(&o);
    }
    port_options o;
};

TEST_F(PortOptions, DefaultsAreTheValuesWithoutASettingsFile) {
    EXPECT_EQ(o.config_path, nullptr);
    EXPECT_EQ(o.disc_path, nullptr);
    EXPECT_EQ(o.window, 0);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.scaling, 0);
    // Zero means that no refresh was chosen: port_options_refresh hands it on as 0, and the rate
    // then comes from --fps or falls back to 50.
    EXPECT_EQ(o.refresh, 0);
    EXPECT_EQ(o.renderer_gpu, 0);
    EXPECT_EQ(o.internal_scale, 1);
    EXPECT_EQ(o.subpixel, 1);
    EXPECT_TRUE(same_set(o.filter_3d, filter_params{0, 50, 30, 0}));
    EXPECT_TRUE(same_set(o.filter_2d, filter_params{4, 50, 30, 0}));
    // The mode has three states: 0 when the slot is not mentioned, -1 for none and 1 when a path
    // was given.
    EXPECT_EQ(o.memcard_mode[0], 0);
    EXPECT_EQ(o.memcard_mode[1], 0);
    EXPECT_EQ(o.memcard_path[0], nullptr);
    EXPECT_EQ(o.disc_check, 1);
    // Not 0, because --fps 0 is a real choice that runs without a pace; -1 is how the rate code
    // knows nothing was given.
    EXPECT_EQ(o.fps, -1);
    // A flag of its own, because 0 is a valid argument meaning no cap, and the number alone could
    // not tell that choice from no option at all.
    EXPECT_EQ(o.max_frames_given, 0);
    EXPECT_EQ(o.texture_pack_count, 0);
    EXPECT_EQ(o.watchdog_given, 0);
}

struct accepted_case {
    const char* what;
    std::vector<const char*> args;
    // Looks only at the fields its case is about, so a side effect is noticed just where a case
    // asks for it, as window is after --scale.
    std::function<void(const port_options&)> check;
};

TEST_F(PortOptions, AcceptedOptionsSetTheRecord) {
    // Each case must go on without a word on stderr. Repeated options follow different rules: a
    // plain value is replaced by the last one, texture packs and screenshot or save requests add
    // up, and a repeated filter keeps the keys that the later text does not name.
    const std::vector<accepted_case> cases = {
        {"no arguments leave the defaults", {}, [](const port_options& r) {
             EXPECT_EQ(r.window, 0);
             EXPECT_EQ(r.fps, -1);
         }},
        {"--refresh in hexadecimal", {"--refresh", "0x3c"}, [](const port_options& r) { EXPECT_EQ(r.refresh, 60); }},
        {"--refresh 50", {"--refresh", "50"}, [](const port_options& r) { EXPECT_EQ(r.refresh, 50); }},
        {"--scale implies a window", {"--scale", "3"}, [](const port_options& r) {
             EXPECT_EQ(r.scale, 3);
             EXPECT_EQ(r.window, 1);
         }},
        {"--scale at both ends", {"--scale", "1", "--scale", "16"}, [](const port_options& r) { EXPECT_EQ(r.scale, 16); }},
        {"--fullscreen implies a window", {"--fullscreen"}, [](const port_options& r) {
             EXPECT_EQ(r.fullscreen, 1);
             EXPECT_EQ(r.window, 1);
         }},
        {"--input-test implies a window", {"--input-test"}, [](const port_options& r) {
             EXPECT_EQ(r.input_test, 1);
             EXPECT_EQ(r.window, 1);
         }},
        {"--memcard2 none empties slot 2 only", {"--memcard2", "none"}, [](const port_options& r) {
             EXPECT_EQ(r.memcard_mode[1], -1);
             EXPECT_EQ(r.memcard_path[1], nullptr);
             EXPECT_EQ(r.memcard_mode[0], 0);
         }},
        {"--memcard1 with a path, the last one wins", {"--memcard1", "none", "--memcard1", "a.mcd"},
         [](const port_options& r) {
             EXPECT_EQ(r.memcard_mode[0], 1);
             EXPECT_STREQ(r.memcard_path[0], "a.mcd");
         }},
        {"a repeated option: the last wins", {"--disc", "a.bin", "--disc", "b.bin"},
         [](const port_options& r) { EXPECT_STREQ(r.disc_path, "b.bin"); }},
        {"an argument is taken whatever it looks like", {"--disc", "--window"}, [](const port_options& r) {
             // The word was used up as the disc path, so it must not act as an option as well.
             EXPECT_STREQ(r.disc_path, "--window");
             EXPECT_EQ(r.window, 0);
         }},
        {"texture packs accumulate in order", {"--texture-pack", "p1", "--texture-pack", "p2"},
         [](const port_options& r) {
             ASSERT_EQ(r.texture_pack_count, 2);
             EXPECT_STREQ(r.texture_packs[0], "p1");
             EXPECT_STREQ(r.texture_packs[1], "p2");
         }},
        {"--max-frames 0 is no cap, given", {"--max-frames", "0"}, [](const port_options& r) {
             EXPECT_EQ(r.max_frames, 0);
             EXPECT_EQ(r.max_frames_given, 1);
         }},
        {"a leading zero is octal", {"--max-frames", "010"}, [](const port_options& r) { EXPECT_EQ(r.max_frames, 8); }},
        {"--max-frames takes an i64", {"--max-frames", "9223372036854775807"},
         [](const port_options& r) { EXPECT_EQ(r.max_frames, INT64_MAX); }},
        {"--watchdog at the top of i32", {"--watchdog", "2147483647"}, [](const port_options& r) {
             EXPECT_EQ(r.watchdog, INT32_MAX);
             EXPECT_EQ(r.watchdog_given, 1);
         }},
        {"--fps 0", {"--fps", "0"}, [](const port_options& r) { EXPECT_EQ(r.fps, 0); }},
        {"video choices", {"--renderer", "gpu", "--internal-scale", "8", "--scaling", "stretch", "--subpixel", "perspective"},
         [](const port_options& r) {
             EXPECT_EQ(r.renderer_gpu, 1);
             EXPECT_EQ(r.internal_scale, 8);
             // The names are stored by position from 0: stretch is the third of fit, integer and
             // stretch, and perspective the third of off, on and perspective.
             EXPECT_EQ(r.scaling, 2);
             EXPECT_EQ(r.subpixel, 2);
         }},
        {"--renderer software after gpu", {"--renderer", "gpu", "--renderer", "software", "--subpixel", "off"},
         [](const port_options& r) {
             EXPECT_EQ(r.renderer_gpu, 0);
             EXPECT_EQ(r.subpixel, 0);
         }},
        {"--filter parses into the 3D set at once", {"--filter", "crt:scanlines=70", "--filter-2d", "sharp"},
         [](const port_options& r) {
             EXPECT_TRUE(same_set(r.filter_3d, filter_params{3, 70, 30, 0}));
             EXPECT_EQ(r.filter_given, 1);
             EXPECT_TRUE(same_set(r.filter_2d, filter_params{4, 50, 30, 0})); // parsed later
             EXPECT_STREQ(r.filter_2d_text, "sharp");
         }},
        {"repeated --filter keeps the keys not named", {"--filter", "crt:mask=10", "--filter", "crt:curvature=5"},
         [](const port_options& r) { EXPECT_TRUE(same_set(r.filter_3d, filter_params{3, 50, 10, 5})); }},
        {"--print-mods with --print-settings and no settings file", {"--print-settings", "--print-mods"},
         [](const port_options& r) {
             // Without a settings file --print-settings alone is refused, yet it passes with
             // --print-mods after it. The check therefore has to wait until all the arguments are
             // read and cannot be made where the option is met.
             EXPECT_EQ(r.print_mods, 1);
             EXPECT_EQ(r.print_settings, 1);
         }},
        {"--config and its argument are skipped", {"--config", "s.json"},
         [](const port_options& r) { EXPECT_EQ(r.config_path, nullptr); }},
        {"plain flags", {"--no-disc-check", "--trace", "--mute", "--debug-hold", "--script-mods", "--save-state-exit", "--window"},
         [](const port_options& r) {
             EXPECT_EQ(r.disc_check, 0);
             EXPECT_EQ(r.trace, 1);
             EXPECT_EQ(r.mute, 1);
             EXPECT_EQ(r.debug_hold, 1);
             EXPECT_EQ(r.script_mods, 1);
             EXPECT_EQ(r.save_state_exit, 1);
             EXPECT_EQ(r.window, 1);
         }},
        {"texts", {"--cd-speed", "fast", "--script", "s.json", "--log", "l", "--record", "r", "--spu-trace", "t", "--wav", "w",
                   "--debug", "sock", "--crash-dir", "c", "--quick-state", "q", "--mods-dir", "m", "--dump-textures", "d",
                   "--load-state", "ls"},
         [](const port_options& r) {
             // The parse keeps this text as typed and does not check it: "fast" is neither of the
             // two words the usage offers, and the parse still goes on.
             EXPECT_STREQ(r.cd_speed, "fast");
             EXPECT_STREQ(r.script, "s.json");
             EXPECT_STREQ(r.log, "l");
             EXPECT_STREQ(r.record, "r");
             EXPECT_STREQ(r.spu_trace, "t");
             EXPECT_STREQ(r.wav, "w");
             EXPECT_STREQ(r.debug_socket, "sock");
             EXPECT_STREQ(r.crash_dir, "c");
             EXPECT_STREQ(r.quick_state, "q");
             EXPECT_STREQ(r.mods_dir, "m");
             EXPECT_STREQ(r.dump_textures, "d");
             EXPECT_STREQ(r.load_state, "ls");
         }},
        {"screenshot requests go to their tables", {"--screenshot", "5:a.ppm", "--gpu-screenshot", "7@64x48:b.ppm"},
         [](const port_options& r) {
             EXPECT_EQ(r.screenshot_given, 1);
             EXPECT_EQ(r.gpu_screenshot_given, 1);
             EXPECT_EQ(screenshot_count(), 1);
             EXPECT_EQ(gpu_screenshot_count(), 1);
         }},
        {"save requests go to their table", {"--save-state", "10:a.state", "--save-state", "boss:b.state"},
         [](const port_options&) { EXPECT_EQ(state_save_count(), 2); }},
    };
    // The loop repeats what SetUp does, because the record and the two tables are shared by all
    // the cases, and the requests of one would be counted in the next.
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.what);
        screenshot_requests_clear();
        state_saves_reset();
        port_options_defaults(&o);
        parse_result r = parse_captured(c.args, &o);
        EXPECT_EQ(r.status, PORT_OPTIONS_GO_ON);
        EXPECT_EQ(r.err, "");
        c.check(o);
    }
}

struct refused_case {
    const char* what;
    std::vector<const char*> args;
    // Compared as a whole, so a bad value must give its one line and nothing more. The usage
    // follows only for unknown words and missing arguments.
    std::string err; // the whole of stderr
};

TEST_F(PortOptions, RefusedOptionsWriteTheirLineAndReturn64) {
    // Numbers are read in C notation and checked against their range before they are narrowed. 060
    // is octal for 48, so it is neither 50 nor 60. 4294967299 is 2^32 + 3 and would turn into a
    // valid 3 in 32 bits, 4294967356 is 2^32 + 60 and 0x100000001 is 2^32 + 1; all three must get
    // the range error. 080 is not a number at all, since 8 is no octal digit.
    const std::vector<refused_case> cases = {
        {"--refresh 55", {"--refresh", "55"}, "port: --refresh: 50 (PAL) or 60\n"},
        {"--refresh 060 is octal 48", {"--refresh", "060"}, "port: --refresh: 50 (PAL) or 60\n"},
        {"--refresh 0", {"--refresh", "0"}, "port: --refresh: 50 (PAL) or 60\n"},
        {"--scale 17", {"--scale", "17"}, "port: --scale: 1 to 16\n"},
        {"--scale 0", {"--scale", "0"}, "port: --scale: 1 to 16\n"},
        {"--scale negative", {"--scale", "-2"}, "port: --scale: 1 to 16\n"},
        {"--scale that would wrap to 3 in i32", {"--scale", "4294967299"}, "port: --scale: 1 to 16\n"},
        {"--refresh negative", {"--refresh", "-60"}, "port: --refresh: 50 (PAL) or 60\n"},
        {"--refresh that would wrap to 60 in i32", {"--refresh", "4294967356"}, "port: --refresh: 50 (PAL) or 60\n"},
        {"--internal-scale above i32", {"--internal-scale", "0x100000001"}, "port: --internal-scale: 1 to 8\n"},
        {"--max-frames negative", {"--max-frames", "-1"}, "port: --max-frames: 0 to 9223372036854775807\n"},
        {"--max-frames above i64", {"--max-frames", "9223372036854775808"},
         "port: --max-frames: 0 to 9223372036854775807\n"},
        {"--fps negative", {"--fps", "-1"}, "port: --fps: 0 to 9223372036854775807\n"},
        {"--fps far below i64", {"--fps", "-99999999999999999999"}, "port: --fps: 0 to 9223372036854775807\n"},
        {"--watchdog negative", {"--watchdog", "-5"}, "port: --watchdog: 0 to 2147483647\n"},
        {"--watchdog above i32", {"--watchdog", "2147483648"}, "port: --watchdog: 0 to 2147483647\n"},
        // An unset shell variable gives an empty word: refused, never taken as 0 (no frame cap).
        {"--max-frames empty", {"--max-frames", ""}, "port: --max-frames: the value is empty (a number is expected)\n"},
        {"--scale empty", {"--scale", ""}, "port: --scale: the value is empty (a number is expected)\n"},
        {"--refresh empty", {"--refresh", ""}, "port: --refresh: the value is empty (a number is expected)\n"},
        {"--watchdog empty", {"--watchdog", ""}, "port: --watchdog: the value is empty (a number is expected)\n"},
        {"--fps empty", {"--fps", ""}, "port: --fps: the value is empty (a number is expected)\n"},
        {"--internal-scale empty", {"--internal-scale", ""},
         "port: --internal-scale: the value is empty (a number is expected)\n"},
        {"trailing characters", {"--fps", "30fps"}, "port: --fps: not a number: 30fps\n"},
        {"hexadecimal prefix without digits", {"--fps", "0x"}, "port: --fps: not a number: 0x\n"},
        {"a blank", {"--watchdog", " "}, "port: --watchdog: not a number:  \n"},
        {"a minus sign alone", {"--max-frames", "-"}, "port: --max-frames: not a number: -\n"},
        {"a decimal point", {"--scale", "2.5"}, "port: --scale: not a number: 2.5\n"},
        {"octal with an 8", {"--refresh", "080"}, "port: --refresh: not a number: 080\n"},
        {"--internal-scale 9", {"--internal-scale", "9"}, "port: --internal-scale: 1 to 8\n"},
        {"--internal-scale 0", {"--internal-scale", "0"}, "port: --internal-scale: 1 to 8\n"},
        {"--scaling wide", {"--scaling", "wide"}, "port: --scaling: fit, integer or stretch\n"},
        {"--renderer vulkan", {"--renderer", "vulkan"}, "port: --renderer: software or gpu\n"},
        {"--subpixel names are case-sensitive", {"--subpixel", "ON"}, "port: --subpixel: off, on or perspective\n"},
        {"--filter with an unknown name", {"--filter", "blur"},
         "port: --filter: none, sharp, scanlines, crt or smooth, not \"blur\"\n"},
        {"--filter with a value out of range", {"--filter", "crt:mask=101"}, "port: --filter: crt: mask from 0 to 100\n"},
        {"--screenshot at frame 0", {"--screenshot", "0:a.ppm"},
         "port: --screenshot: FRAME:PATH (FRAME >= 1; at most 64): 0:a.ppm\n"},
        {"--screenshot without a path", {"--screenshot", "5:"},
         "port: --screenshot: FRAME:PATH (FRAME >= 1; at most 64): 5:\n"},
        {"--gpu-screenshot with a zero width", {"--gpu-screenshot", "5@0x10:a.ppm"},
         "port: --gpu-screenshot: FRAME[@WxH]:PATH (FRAME >= 1; at most 64): 5@0x10:a.ppm\n"},
        {"--save-state starting with the colon", {"--save-state", ":a.state"},
         "port: --save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): :a.state\n"},
        {"--save-state at frame 0", {"--save-state", "0:a.state"},
         "port: --save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): 0:a.state\n"},
        {"--save-state without a file", {"--save-state", "5:"},
         "port: --save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): 5:\n"},
        {"--print-settings without a settings file", {"--print-settings"},
         "port: --print-settings: needs --config FILE\n"},
        {"parsing stops at the first error", {"--scale", "17", "--refresh", "55"}, "port: --scale: 1 to 16\n"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        screenshot_requests_clear();
        port_options_defaults(&o);
        parse_result r = parse_captured(c.args, &o);
        // The usual exit status for a wrong command line, EX_USAGE in sysexits.h.
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(r.err, c.err);
    }
}

// Gives one pack more than the record accepts. The parse fails at the 33rd and leaves the 32
// before it in place, so the count still matches the entries that were stored.
TEST_F(PortOptions, A33rdTexturePackIsRefused) {
    std::vector<const char*> args;
    for (int i = 0; i < 33; i++) {
        args.push_back("--texture-pack");
        args.push_back("pack");
    }
    parse_result r = parse_captured(args, &o);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "port: --texture-pack: at most 32\n");
    EXPECT_EQ(o.texture_pack_count, 32);
}

// The word not understood, named in one line, then the whole usage, then the line again.
TEST_F(PortOptions, UnknownOptionsAndMissingArgumentsNameTheWordThenPrintTheUsage) {
    // Two kinds of failure take this path: a word that is no option, and an option standing last
    // without its argument, where the line names the missing value as the usage writes it. So
    // --max-frames at the end is an error and is not taken as 0, which would mean no cap.
    const std::vector<refused_case> cases = {
        {"a misspelt option", {"--bogus"}, "port: --bogus: unknown option\n"},
        {"--config standing last", {"--config"}, "port: --config: the value JSON is missing\n"},
        {"--config standing last after a good one", {"--config", "a.json", "--config"},
         "port: --config: the value JSON is missing\n"},
        {"a numeric option standing last is not 0", {"--max-frames"}, "port: --max-frames: the value N is missing\n"},
        {"--scale standing last", {"--window", "--scale"}, "port: --scale: the value N is missing\n"},
        {"--memcard2 standing last", {"--memcard2"}, "port: --memcard2: the value MCD is missing\n"},
        {"a value joined with =", {"--scale=3"}, "port: --scale=3: unknown option\n"},
        {"no short forms but -h", {"-v"}, "port: -v: unknown option\n"},
        {"names are case-sensitive", {"--Window"}, "port: --Window: unknown option\n"},
        {"a bare argument", {"game.bin"}, "port: game.bin: unknown option\n"},
        {"the first unknown word is named", {"--window", "--fulscreen", "--bogus"}, "port: --fulscreen: unknown option\n"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_options_defaults(&o);
        parse_result r = parse_captured(c.args, &o);
        EXPECT_EQ(r.status, 64);
        // The line and the start of the usage are compared as one text from position 0, so nothing
        // may stand before them or between them.
        EXPECT_EQ(r.err.compare(0, c.err.size() + strlen(usage_first_line), c.err + usage_first_line), 0)
            << r.err.substr(0, 200);
        EXPECT_NE(r.err.find("--crash-dir DIR"), std::string::npos); // the whole usage, not just its first line
        // Named again last, where a terminal that scrolled the usage away still shows it.
        EXPECT_TRUE(r.err.size() > c.err.size() && r.err.ends_with("\n" + c.err))
            << r.err.substr(r.err.size() > 200 ? r.err.size() - 200 : 0);
        // The newline is cut off because the count goes line by line. The two matches are the
        // first line and the last; a third would mean that the message was repeated within the
        // usage.
        EXPECT_EQ(count_lines_containing(r.err, c.err.substr(0, c.err.size() - 1)), 2);
    }
}

// Options act in the order in which they stand. --help and --version end the parse with 0 where
// they are met, so a bad option behind them is not read, while a bad option before them wins with
// 64. The help goes to stderr and leaves stdout empty; the version goes to stdout.
TEST_F(PortOptions, HelpAndVersionActWhenMet) {
    const std::string version = std::string("quilmo ") + port_version + " (" + port_commit + ")\n";
    struct act_case {
        const char* what;
        std::vector<const char*> args;
        int status;
        // Says whether the usage must be on stderr. The last two rows both end with 64, but only
        // the unknown option brings the usage with it.
        bool usage;
        std::string out;
    };
    const std::vector<act_case> cases = {
        {"--help", {"--help"}, 0, true, ""},
        {"-h", {"-h"}, 0, true, ""},
        {"--help before a bad option", {"--help", "--bogus"}, 0, true, ""},
        {"--version", {"--version"}, 0, false, version},
        {"--version before a bad option", {"--version", "--scale", "17"}, 0, false, version},
        {"--version after a bad option is never reached", {"--scale", "17", "--version"}, 64, false, ""},
        {"--version after an unknown option", {"--bogus", "--version"}, 64, true, ""},
    };
    for (const act_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_options_defaults(&o);
        parse_result r = parse_captured(c.args, &o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // --help's usage stands alone; an unknown option's follows the line that names it.
        const size_t usage = r.err.find(usage_first_line);
        EXPECT_EQ(usage != std::string::npos, c.usage);
        if (c.status == 0 && c.usage) {
            EXPECT_EQ(usage, 0u) << r.err.substr(0, 200);
        }
    }
    // A full commit id in hexadecimal has 40 digits, so an empty or shortened one fails here.
    EXPECT_EQ(strlen(port_commit), 40u);
}

TEST_F(PortOptions, TheUsageNamesEveryOption) {
    testing::internal::CaptureStderr();
    port_usage(stderr, "quilmo");
    std::string usage = testing::internal::GetCapturedStderr();
    // Listed in the order of the usage, because the search below only moves forward. A new option
    // has to go in at its place in the usage, not at the end.
    const char* synopses[] = {
        "[--config JSON]", "[--print-settings]", "[--print-mods]", "[--script-mods]", "[--refresh 50|60]",
        "[--disc PATH]", "[--no-disc-check]", "[--cd-speed realistic|instant]", "[--memcard1|2 MCD|none]", "[--script JSON]",
        "[--log FILE]", "[--record FILE]", "[--max-frames N]", "[--watchdog SEC]", "[--trace]", "[--window]",
        "[--scale N]", "[--fullscreen]", "[--scaling fit|integer|stretch]", "[--fps N]", "[--input-test]",
        "[--screenshot FRAME:PATH]", "[--renderer software|gpu]", "[--internal-scale N]",
        "[--gpu-screenshot FRAME[@WxH]:PATH]", "[--subpixel off|on|perspective]", "[--filter NAME[:KEY=V,...]]",
        "[--filter-2d NAME[:KEY=V,...]]", "[--dump-textures DIR]", "[--texture-pack DIR]", "[--mods-dir DIR]",
        "[--spu-trace FILE]", "[--wav FILE]", "[--mute]", "[--debug SOCKET]", "[--debug-hold]",
        "[--save-state WHEN:FILE]", "[--save-state-exit]", "[--load-state FILE]", "[--quick-state FILE]",
        "[--crash-dir DIR]", "[--version]", "[--help|-h]",
    };
    size_t at = 0;
    for (const char* s : synopses) {
        size_t found = usage.find(s, at);
        // Not an ASSERT: when one synopsis is missing the position stays where it was, so those
        // after it are still looked for.
        EXPECT_NE(found, std::string::npos) << s << " missing or out of order";
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(usage.compare(0, strlen(usage_first_line), usage_first_line), 0);
    // Each option's paragraph follows the synopses.
    EXPECT_NE(usage.find("\n  --crash-dir DIR\n      "), std::string::npos);
}

// The usage's groups in order, each with the option names of its paragraphs. A paragraph's
// first word names its options: "--help|-h", or "--memcard1|2" for --memcard1 and --memcard2.
std::vector<std::pair<std::string, std::vector<std::string>>> usage_groups(const std::string& usage) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::istringstream lines(usage);
    std::string line;
    std::getline(lines, line); // the synopses
    while (std::getline(lines, line)) {
        // A heading starts in the first column and ends with a colon, which is cut from the name.
        // The test for an empty line comes first because the first and last characters are read
        // after it.
        if (!line.empty() && line[0] != ' ' && line.back() == ':') {
            groups.push_back({line.substr(0, line.size() - 1), {}});
        } else if (line.rfind("  -", 0) == 0) {
            // The empty result is the sign of failure; the caller asserts that there are groups
            // before it goes on.
            if (groups.empty()) return {}; // a paragraph outside every group
            // Takes the word behind the two leading blanks. If no blank follows it, find gives
            // npos and substr runs to the end of the line, so an option without an argument works
            // too.
            const std::string word = line.substr(2, line.find(' ', 2) - 2);
            std::istringstream parts(word);
            std::string first, part;
            std::getline(parts, first, '|');
            groups.back().second.push_back(first);
            // A part with a dash is a full name, like -h in --help|-h. Another part replaces as
            // many characters at the end of the first name: in --memcard1|2 the part 2 is one
            // character long, so the 1 is cut from --memcard1 and the result is --memcard2.
            while (std::getline(parts, part, '|'))
                groups.back().second.push_back(part[0] == '-' ? part : first.substr(0, first.size() - part.size()) + part);
        }
    }
    return groups;
}

// port/README.md names every option of the usage in a section headed as its group is, so the
// usage and the document cannot drift apart: both are read as they stand.
TEST(PortOptionsReadme, NamesEveryOptionOfTheUsageUnderItsGroup) {
    testing::internal::CaptureStderr();
    port_usage(stderr, "quilmo");
    const auto groups = usage_groups(testing::internal::GetCapturedStderr());
    ASSERT_FALSE(groups.empty()) << "the usage has no groups, or an option outside them";
    std::vector<std::string> all;
    for (const auto& [group, names] : groups) {
        SCOPED_TRACE(group);
        EXPECT_FALSE(names.empty());
        // The group's name is the link between the two texts, so a heading renamed on one side
        // only gives an empty section and stops the test.
        const std::string section = markdown_section(QLM_PORT_README, "### " + group);
        ASSERT_FALSE(section.empty()) << QLM_PORT_README << " has no section \"### " << group << "\"";
        for (const std::string& name : names) {
            all.push_back(name);
            // The backtick before and the blank or backtick after make this a match of the whole
            // name; otherwise --debug would be found in --debug-hold and --save-state in
            // --save-state-exit.
            const bool named = section.find("`" + name + " ") != std::string::npos ||
                               section.find("`" + name + "`") != std::string::npos;
            EXPECT_TRUE(named) << name << " is not named in the README's section";
        }
    }
    // The paragraphs were read: a spelling of each kind is among the names.
    for (const char* name : {"--config", "--memcard2", "-h", "--crash-dir"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
}

// Calls the number reader directly, with ranges of the test's own. The prefix sets the base, so
// 60, 0x3c (3 * 16 + 12) and 074 (7 * 8 + 4) are the same value. Both ends of a range belong to
// it: with 1 to 16, 16 passes and 17 does not.
TEST(OptionNumber, AcceptsBaseZeroNotationWithinItsRange) {
    struct number_case {
        const char* text;
        int64_t low, high;
        bool ok;
        int64_t value;
        std::string err;
    };
    const number_case cases[] = {
        {"0", 0, INT64_MAX, true, 0, ""},
        {"60", 0, INT64_MAX, true, 60, ""},
        {"0x3c", 0, INT64_MAX, true, 60, ""},
        {"0X3C", 0, INT64_MAX, true, 60, ""},
        {"074", 0, INT64_MAX, true, 60, ""},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX, ""},
        {"2147483647", 0, INT32_MAX, true, INT32_MAX, ""},
        {"-3", -5, 5, true, -3, ""},
        {"16", 1, 16, true, 16, ""},
        {"17", 1, 16, false, 0, "port: --n: RANGE\n"},
        {"0", 1, 16, false, 0, "port: --n: RANGE\n"},
        {"", 0, INT64_MAX, false, 0, "port: --n: the value is empty (a number is expected)\n"},
        {"x", 0, INT64_MAX, false, 0, "port: --n: not a number: x\n"},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, so a refused number that still wrote its result is
        // noticed.
        int64_t value = -7;
        testing::internal::CaptureStderr();
        // RANGE stands where an option gives its own wording. It comes back only for a number
        // outside the range; an empty or unreadable text gets a message of its own.
        EXPECT_EQ(option_number(c.text, "--n", c.low, c.high, "RANGE", &value), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(value, c.ok ? c.value : -7) << "a refused value leaves out as it was";
    }
}

TEST_F(PortOptions, RateFollowsRefreshThenFps) {
    struct rate_case {
        const char* what;
        std::vector<const char*> args;
        int32_t settings_refresh; // with --config: the file's video.refresh, else 0
        int32_t refresh;          // R
        // Rate and pace are chosen separately. The rate takes the refresh first, then an --fps
        // above 0, then 50. The pace takes --fps when it is given, even as 0 for unthrottled, and
        // otherwise equals the rate. So --refresh 60 with --fps 30 gives 60 and 30, while --fps 0
        // alone gives 50 and 0.
        int64_t rate;
        int64_t pace;
    };
    const std::vector<rate_case> cases = {
        {"nothing given", {}, 0, 0, 50, 50},
        {"--fps 0 alone runs unthrottled at the nominal 50", {"--fps", "0"}, 0, 0, 50, 0},
        {"--fps alone is both rate and pace", {"--fps", "25"}, 0, 0, 25, 25},
        {"--refresh 60 alone", {"--refresh", "60"}, 0, 60, 60, 60},
        {"--refresh sets the rate, --fps the pace", {"--refresh", "60", "--fps", "30"}, 0, 60, 60, 30},
        {"--refresh with --fps 0", {"--refresh", "50", "--fps", "0"}, 0, 50, 50, 0},
        {"the settings' refresh", {}, 60, 60, 60, 60},
        {"the settings' refresh with --fps", {"--fps", "120"}, 50, 50, 50, 120},
        {"--refresh over the settings'", {"--refresh", "50"}, 60, 50, 50, 50},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_options_defaults(&o);
        // Puts into the record what a settings file would have left there before the parse, which
        // is why the command line still wins: 60 from the file with --refresh 50 gives 50.
        if (c.settings_refresh) {
            o.config_path = "settings.json";
            o.refresh = c.settings_refresh;
        }
        ASSERT_EQ(parse(c.args, &o), PORT_OPTIONS_GO_ON);
        int64_t rate = -7, pace = -7;
        port_options_apply_rate(&o, &rate, &pace);
        EXPECT_EQ(port_options_refresh(&o), c.refresh);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(pace, c.pace);
    }
}

TEST_F(PortOptions, PrintSettingsWithASettingsFile) {
    // The parse skips --config, so the path must already be in the record when it runs. That it is
    // set is enough here: the test writes no such file.
    o.config_path = "settings.json";
    EXPECT_EQ(parse({"--print-settings"}, &o), PORT_OPTIONS_GO_ON);
    EXPECT_EQ(o.print_settings, 1);
}

// The 2D set is settled only after the whole command line is read. It starts as a copy of the 3D
// set if --filter was given, or else from its own default, and the --filter-2d text is parsed over
// that. With scanlines:scanlines=20 over crt:mask=10, the copy {3, 50, 10, 0} becomes {2, 20, 10,
// 0}: the mask comes from the 3D set.
TEST_F(PortOptions, FinishFiltersCopiesThenParsesThe2DSet) {
    struct filters_case {
        const char* what;
        std::vector<const char*> args;
        filter_params set2d;
    };
    const std::vector<filters_case> cases = {
        {"neither: the 2D default stays", {}, {4, 50, 30, 0}},
        {"--filter copies the 3D set", {"--filter", "crt:mask=10"}, {3, 50, 10, 0}},
        {"--filter-2d over the copy", {"--filter", "crt:mask=10", "--filter-2d", "scanlines:scanlines=20"}, {2, 20, 10, 0}},
        {"--filter-2d alone over the 2D default", {"--filter-2d", "sharp"}, {1, 50, 30, 0}},
        {"--filter-2d given before --filter still parses last", {"--filter-2d", "smooth", "--filter", "crt"},
         {4, 50, 30, 0}},
    };
    for (const filters_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_options_defaults(&o);
        ASSERT_EQ(parse(c.args, &o), PORT_OPTIONS_GO_ON);
        EXPECT_EQ(port_options_finish_filters(&o), 0);
        EXPECT_TRUE(same_set(o.filter_2d, c.set2d))
            << o.filter_2d.filter << " " << o.filter_2d.scanlines << " " << o.filter_2d.mask << " " << o.filter_2d.curvature;
    }

    port_options_defaults(&o);
    // A wrong 2D text passes the parse, which only stores it, and is refused by the finishing
    // step, so a caller has to check the results of both.
    ASSERT_EQ(parse({"--filter-2d", "sharp:scanlines=3"}, &o), PORT_OPTIONS_GO_ON);
    testing::internal::CaptureStderr();
    EXPECT_EQ(port_options_finish_filters(&o), 64);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "port: --filter-2d: sharp takes no parameters\n");
}

// Finds the settings file ahead of the main parse, so that its values can be in the record before
// the command line is laid over them. The scan passes no judgement on other options, and a
// --config standing last has no argument, so the path found before it stays.
TEST(PortOptionsPrescan, TheLastConfigWithAnArgumentWins) {
    struct prescan_case {
        const char* what;
        std::vector<const char*> args;
        const char* path;
    };
    const std::vector<prescan_case> cases = {
        {"none", {"--window"}, nullptr},
        {"one", {"--window", "--config", "a.json"}, "a.json"},
        {"the last wins", {"--config", "a.json", "--scale", "3", "--config", "b.json"}, "b.json"},
        {"a trailing --config ends the scan", {"--config", "a.json", "--config"}, "a.json"},
        {"only a trailing --config", {"--config"}, nullptr},
    };
    for (const prescan_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char*> argv{const_cast<char*>("quilmo")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // The count covers the whole vector, as no closing null is added here; the scan has to
        // find its end by argc alone.
        const char* path = port_options_prescan_config((int)argv.size(), argv.data());
        if (c.path)
            EXPECT_STREQ(path, c.path);
        else
            EXPECT_EQ(path, nullptr);
    }
}

TEST_F(PortOptions, A17thSaveStateIsRefused) {
    std::vector<const char*> args;
    // The 17 requests are equal and still take a place each: sixteen fill the table, and the next
    // is refused with the same line a malformed request gets, quoting its text.
    for (int i = 0; i < 17; i++) {
        args.push_back("--save-state");
        args.push_back("9:a.state");
    }
    parse_result r = parse_captured(args, &o);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "port: --save-state: FRAME:FILE or CHECKPOINT:FILE (at most 16): 9:a.state\n");
}

}} // namespace
