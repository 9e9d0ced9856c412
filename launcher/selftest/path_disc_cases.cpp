// The self-test's path cases (Unix and Windows forms of the settings model's path texts) and
// its disc group (the .cue reader and the disc check on small files; a real disc image when
// QLM_SELFTEST_DISC names one).
#include <SDL3/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/app_play.h"
#include "launcher/disc_check.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// A disc check still running after two minutes is judged as it stands.
DiscCheckState wait_for(DiscCheck& check) {
    DiscCheckState state = check.state();
    for (int i = 0; i < 24000 && state == DISC_CHECK_RUNNING; i++) {
        SDL_Delay(5);
        state = check.state();
    }
    return state;
}

}  // namespace

void selftest_paths() {
    selftest_check(path_is_absolute("/a") && path_is_absolute("C:\\a") && path_is_absolute("c:/a") &&
                       path_is_absolute("\\a"),
                   "absolute paths");
    selftest_check(!path_is_absolute("a/b") && !path_is_absolute("C:a") && !path_is_absolute(""), "relative paths");
    selftest_check(path_join("/a", "b") == "/a/b" && path_join("/a/", "b") == "/a/b" &&
                       path_join("C:\\a\\", "b") == "C:\\a\\b",
                   "path_join");
    selftest_check(path_join("C:\\a", "b") == "C:\\a\\b" && path_join("C:\\a/x", "b") == "C:\\a/x/b",
                   "path_join keeps a Windows path's backslashes");
    selftest_check(path_join("/a", "/b") == "/b" && path_join("", "b") == "b", "path_join with an absolute name");
    selftest_check(path_dir("/a/b") == "/a" && path_dir("/b") == "/" && path_dir("C:\\b") == "C:\\" &&
                       path_dir("b").empty(),
                   "path_dir");
    selftest_check(path_base("/a/b.cue") == "b.cue" && path_base("C:\\x\\y.bin") == "y.bin", "path_base");
    selftest_check(path_strip_slash("/a/") == "/a" && path_strip_slash("/") == "/" &&
                       path_strip_slash("C:\\") == "C:\\",
                   "path_strip_slash");
    selftest_check(path_to_url("/home/a b/x") == "file:///home/a%20b/x" &&
                       path_to_url("C:\\D W\\") == "file:///C:/D%20W/",
                   "path_to_url");
}

void selftest_disc(const std::string& folder) {
    create_directories(path_join(folder, "sub dir"), nullptr);
    std::string bin, error;

    struct CueCase {
        const char* file;
        const char* text;  // nullptr: nothing is written
        const char* label;  // the first case's label also carries the result
        bool accepted;
        std::string expected;  // the BIN when accepted; a part of the error when not
    };
    const std::string missing_bin = path_join(folder, "x.bin");
    const CueCase cue_cases[] = {
        {"a.cue", "FILE \"sub dir/Game (Europe).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n",
         "a .cue: a quoted relative FILE, CRLF lines: ", true, path_join(folder, "sub dir/Game (Europe).bin")},
        {"b.CUE", "REM x\n\tFILE b.bin BINARY\n", "a .CUE: an unquoted FILE after a tab", true,
         path_join(folder, "b.bin")},
        {"c.cue", "FILE \"/abs/c.bin\" BINARY\n", "a .cue: an absolute FILE", true, "/abs/c.bin"},
        {"d.cue", "TRACK 01 MODE2/2352\n", "a .cue without a FILE line", false, "no FILE"},
        {"x.bin", nullptr, "a .bin is itself", true, missing_bin},
    };
    bool first = true;
    for (const CueCase& c : cue_cases) {
        const std::string path = path_join(folder, c.file);
        if (c.text != nullptr) selftest_write_text(path, c.text);
        const bool accepted = cue_bin_path(path, bin, error);
        const std::string label = first ? c.label + bin + error : c.label;
        first = false;
        selftest_check(accepted == c.accepted && (c.accepted ? bin == c.expected : selftest_contains(error, c.expected)),
                       label);
    }

    std::vector<std::string> candidates;
    const char* base = SDL_GetBasePath();
    DiscCheck check(known_disc_revisions(), find_game("", base != nullptr ? path_strip_slash(base) : "", &candidates));
    const std::string& revision = known_disc_revisions().front().name;

    const std::string abc = path_join(folder, "abc.bin");
    selftest_write_text(abc, "abc");
    check.start(abc);
    DiscCheckState state = wait_for(check);
    selftest_check(state == DISC_CHECK_FAILED && check.sha1() == "a9993e364706816aba3e25717850c26c9cd0d89d" &&
                       selftest_contains(check.message(), " is not " + revision),
                   "the check of a wrong file: its SHA-1 and the message");

    check.start(path_join(folder, "a.cue"));
    state = wait_for(check);
    selftest_check(state == DISC_CHECK_FAILED && selftest_contains(check.message(), "cannot open") && check.sha1().empty(),
                   "the check of a .cue whose BIN is missing");

    // Only a machine with the user's own disc runs this; CI never has one.
    if (const char* disc = SDL_getenv("QLM_SELFTEST_DISC")) {
        const uint64_t started = SDL_GetTicks();
        check.start(disc);
        state = wait_for(check);
        const uint64_t took = SDL_GetTicks() - started;
        // A build that knows no digest can only tell the revision by the game's data.
        selftest_check(state == DISC_CHECK_PASSED &&
                           (disc_revision_for_sha1(check.revisions(), check.sha1()) != nullptr ||
                            check.identified_by_data()),
                       [&] { return "the real disc passes: " + check.message(); });
        std::fprintf(stderr, "self-test: the real disc checked in %.1f s\n", static_cast<double>(took) / 1000.0);
    }
}

}  // namespace kestrune
