// The fake game's scripted behaviours and the fake curl's replies, with curl's own error lines
// and exit statuses.
#include "launcher/selftest/fake_modes.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/selftest/harness.h"
#include "launcher/selftest/update_child.h"
#include "runtime/core/printable.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Plays the game and curl for the launcher under test, each picked by a short text.
// selftest_fake_game tries its modes in order and ends with an exit status or an abort.
// selftest_fake_curl logs its arguments, settles on a reply, and then either fails as curl does or
// hands a file's content to deliver. Each of its endings passes through write_out, so the caller's
// -w format is answered on failure too.
constexpr size_t kPiece = 16384;
// Milliseconds after each piece of a slow delivery. A body of 1 MiB is 64 pieces and so takes at
// least 1.6 seconds.
constexpr Uint32 kSlowPause = 25;
constexpr Uint32 kInvalidCheckMs = 500;
// An array and not a pointer, because write_out takes its length from sizeof.
constexpr char kCodeMarker[] = "%{http_code}";

// Status -6 and SIGABRT agree with the abort that ends fake_crash.
const char kCrashReport[] =
    "quilmo crash report\nkind: crash\nstatus: -6\nbuild: 0.0-selftest (none)\nvsync: 123\n\nsignal: SIGABRT (6)\n";

// What the game program reports of a disc it identifies but four of whose stage overlays it
// cannot import (its --print-game-data, the items left out).
const char kUnusableMapsReport[] =
    "{\n  \"disc\": {\"sha1\": \"5555555555555555555555555555555555555555\", \"size\": 1, \"accepted\": true},\n"
    "  \"items\": [],\n  \"stages\": [],\n"
    "  \"stage_overlays\": {\"usable\": 289, \"unusable\": [\n"
    "    {\"name\": \"WSTAG204\", \"reason\": \"stage_entry: it calls no routine of the overlay (its stage_init)\"},\n"
    "    {\"name\": \"WSTAG310\", \"reason\": \"stage_init: field_map_is_new(0) is not called after the map-data slots\"},\n"
    "    {\"name\": \"WSTAG526\", \"reason\": \"stage_init: slot 0 is not set (field_set_map_data is called 0 time(s))\"},\n"
    "    {\"name\": \"WSTAG640\", \"reason\": \"stage_entry: it calls no routine of the overlay (its stage_init)\"}\n"
    "  ]}\n}\n";

bool has_argument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

int fake_crash(int argc, char** argv) {
    const char* crash_dir = nullptr;
    // Stops one short of the end, so a --crash-dir without a value counts as missing.
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "--crash-dir") == 0) crash_dir = argv[i + 1];
    std::printf("port: version 0.0-selftest (none)\nport: start: the stand-in\n");
    if (crash_dir == nullptr) {
        std::printf("port: fatal: no --crash-dir\n");
        std::fflush(stdout);
        return 1;
    }
    create_directories(crash_dir, nullptr);
    const std::string report = path_join(crash_dir, "crash-selftest.txt");
    selftest_write_text(report, kCrashReport);
    std::printf("port: crash report: %s\n", printable(report).c_str());  // as the game writes it
    // abort does not promise to flush stdout, so without this the lines above could be lost when
    // the output is a pipe.
    std::fflush(stdout);
    std::abort();
}

// The write-out format with "\n" and "%{http_code}" replaced, as curl's -w writes it.
void write_out(const std::string& format, const char* code) {
    std::string out;
    for (size_t i = 0; i < format.size(); i++) {
        // Looks for two characters, a backslash and an n, as they stand in the argument. The extra
        // i++ steps over the second.
        if (format.compare(i, 2, "\\n") == 0) {
            out += '\n';
            i++;
        } else if (format.compare(i, sizeof kCodeMarker - 1, kCodeMarker) == 0) {
            out += code;
            // sizeof counts the closing zero, so it is 13 for the 12 characters of the marker.
            // Adding 11 here and 1 in the loop steps over exactly 12.
            i += sizeof kCodeMarker - 2;
        } else {
            out += format[i];
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

// The host of a URL: after its first "://" (else from its start) up to the next "/".
std::string url_host(const std::string& url) {
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Options whose next argument is a value. One missing from the list would have its value taken for
// the URL, as the 30 in "--max-time 30". The caller handles -o and -w itself.
bool takes_value(const char* option) {
    static const char* const options[] = {"-A", "-H", "--max-time", "--max-filesize", "--connect-timeout",
                                          "--speed-limit", "--speed-time", "--proto", "--proto-redir"};
    for (const char* name : options)
        if (std::strcmp(option, name) == 0) return true;
    return false;
}

int deliver(const std::string& body, const std::string& output, bool slow, const std::string& format) {
    // Without -o the body and the write-out text share stdout, body first, as with curl.
    if (output.empty()) {
        std::fwrite(body.data(), 1, body.size(), stdout);
        write_out(format, "200");
        return 0;
    }
    SDL_IOStream* file = SDL_IOFromFile(output.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "curl: (23) Failure writing output to destination\n");
        // The code is still 200: the request went well and only the local write failed.
        write_out(format, "200");
        return 23;
    }
    // A slow piece goes out unbuffered, so that a reader of the file receives it in one write
    // and not cut where the stream's buffer happens to end.
    if (slow) {
        // The property is null when SDL does not use a stdio stream for the file, and the buffer
        // is then left as it is. setvbuf has to come before the first write.
        if (auto* stream = static_cast<FILE*>(
                SDL_GetPointerProperty(SDL_GetIOProperties(file), SDL_PROP_IOSTREAM_STDIO_FILE_POINTER, nullptr)))
            std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    // A body of 40000 bytes goes out as 16384, 16384 and 7232. An empty body skips the loop and
    // leaves an empty file.
    for (size_t at = 0; at < body.size(); at += kPiece) {
        SDL_WriteIO(file, body.data() + at, std::min(kPiece, body.size() - at));
        // A slow delivery shows each piece at once, for progress; flushing (which syncs the
        // file to the disk) every piece of a fast one made it crawl.
        if (slow) {
            SDL_FlushIO(file);
            SDL_Delay(kSlowPause);
        }
    }
    SDL_CloseIO(file);
    write_out(format, "200");
    return 0;
}

}  // namespace

int selftest_fake_game(const char* mode_text, int argc, char** argv) {
    const std::string mode = mode_text;
    const bool config = has_argument(argc, argv, "--config");
    const bool print_settings = has_argument(argc, argv, "--print-settings");
    if (mode == "update") return update_test_child(argc, argv);
    // Plays a game that does not know --config: it refuses with a usage line and status 64.
    // Without --config it prints its arguments, one to a line, so that a test can see what it was
    // started with.
    if (mode == "old") {
        if (config) {
            std::fprintf(stderr, "usage: %s [--disc CUE|BIN] [--no-disc-check] ...\n", argv[0]);
            return 64;
        }
        for (int i = 1; i < argc; i++) std::printf("arg %s\n", argv[i]);
        return 0;
    }
    // Refuses only a command line with --mods-dir. Without it this mode falls through and behaves
    // like a normal game.
    if (mode == "nomodsdir" && has_argument(argc, argv, "--mods-dir")) {
        std::fprintf(stderr, "usage: %s [--config FILE] [--crash-dir DIR] ...\n", argv[0]);
        return 64;
    }
    if (mode == "invalid" && print_settings) {
        // A check that lasts a while, as a real game's import does: the launcher's frames go on.
        SDL_Delay(kInvalidCheckMs);
        std::fprintf(stderr, "port: settings %s: video.scale: an integer from 1 to 16, not 17\n",
                     argc > 2 ? argv[2] : "");
        return 64;
    }
    // Aborts on every start, the settings check included. The "crash" mode differs: it passes the
    // check just below and dies only on a real run.
    if (mode == "abort") std::abort();
    if (mode != "invalid" && print_settings) {
        std::printf("{}\n");
        return 0;
    }
    if (mode == "maps" && has_argument(argc, argv, "--print-game-data")) {
        std::fputs(kUnusableMapsReport, stdout);
        return 0;
    }
    if (mode == "crash") return fake_crash(argc, argv);
    if (mode == "fail") {
        for (int i = 0; i < 250; i++) std::printf("line %d\n", i);
        // Sends the lines out before the error, so the error stays last when both streams go to
        // the same place.
        std::fflush(stdout);
        // Has no newline at its end, so a reader that splits the output into lines must also take
        // an unfinished last one.
        std::fprintf(stderr, "port: fatal: the stand-in's error");
        return 1;
    }
    if (mode == "wait") SDL_Delay(2000);
    // Reached by "wait" after its pause and by every mode that no test above has ended.
    std::printf("port: start\n");
    return 0;
}

int selftest_fake_curl(const char* reply_text, int argc, char** argv) {
    std::string output, format, url, log;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        log += arg;
        log += '\n';
        const bool has_value = i + 1 < argc;
        if (has_value && (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "-w") == 0 || takes_value(arg))) {
            if (std::strcmp(arg, "-o") == 0) output = argv[i + 1];
            if (std::strcmp(arg, "-w") == 0) format = argv[i + 1];
            // Takes the value as well as logging it, so the loop does not look at it as an option
            // or a URL.
            log += argv[++i];
            log += '\n';
        } else if (arg[0] != '-') {
            url = arg;
        }
    }
    // Written before any reply is chosen, so the log exists for failing replies too.
    if (const char* args_file = SDL_getenv("QLM_SELFTEST_CURL_ARGS")) selftest_write_text(args_file, log);

    std::string reply = reply_text;
    const char* download = SDL_getenv("QLM_SELFTEST_CURL_DOWNLOAD");
    // Only a request with -o takes the download reply. One test can thus answer a request to
    // stdout and a download to a file differently.
    if (!output.empty() && download != nullptr && download[0] != '\0') reply = download;

    if (reply == "offline") {
        std::fprintf(stderr, "curl: (6) Could not resolve host: %s\n", url_host(url).c_str());
        // curl prints 000 when no HTTP response arrived.
        write_out(format, "000");
        return 6;
    }
    if (reply.size() >= 5 && reply.compare(0, 5, "http:") == 0) {
        // "http:404" gives the code 404, used both in the error line and in the write-out, with
        // curl's exit status 22.
        const std::string code = reply.substr(5);
        std::fprintf(stderr, "curl: (22) The requested URL returned error: %s\n", code.c_str());
        write_out(format, code.c_str());
        return 22;
    }
    const bool slow = reply.size() >= 5 && reply.compare(0, 5, "slow:") == 0;
    // What is left names a file whose content becomes the body; the "slow:" in front only changes
    // the pace.
    const std::string path = slow ? reply.substr(5) : reply;
    std::string body;
    if (!read_text_file(path, body, nullptr)) {
        std::fprintf(stderr, "curl: (37) Couldn't read %s\n", path.c_str());
        write_out(format, "000");
        return 37;
    }
    return deliver(body, output, slow, format);
}

}  // namespace kestrune
