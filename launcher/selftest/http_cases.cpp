// The "http" group: the launcher's curl runner with the launcher itself in curl's place, so
// that the arguments, answers, failures, a job on its thread and downloads are checked
// without a network.
#include <SDL3/SDL.h>

#include <string>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/update/curl.h"
#include "launcher/update/release_check.h"
#include "runtime/core/build_info.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Checks the curl runner from both ends: the result it reports, and the arguments that the program
// run in curl's place leaves in a text file. Environment variables choose that program, the
// argument file and the reply, and each case changes only what differs from the case before, so
// the order matters. Plain GETs come first, then a GET on a job's thread, then the downloads,
// which share one CurlDownload, one target path and the reply variable owned by the calling
// function.
constexpr int64_t kPackageSize = 0x40000;
// Nothing resolves it; the launcher in curl's place never looks at it.
const char kPackageUrl[] = "https://package.invalid/package.bin";

// Byte i is (7 * i + i / 256) mod 256: no run of equal bytes, so a piece out of place shows.
std::string package_bytes() {
    std::string bytes(kPackageSize, '\0');
    // Byte 0 is 0 and byte 1 is 7, while byte 256 is (1792 + 1) mod 256 = 1, so each block of 256
    // bytes differs from the one before it.
    for (int64_t i = 0; i < kPackageSize; i++) bytes[i] = static_cast<char>((7 * i + i / 256) % 256);
    return bytes;
}

// Polls every 5 ms while poll() answers 1 (running), at most limit times; returns the last answer.
template <class Poll>
int wait_while_running(Poll poll, int limit) {
    // The first poll is made before any delay, so work that has already ended costs no wait. A
    // return of 1 means the limit ran out: 4000 rounds are at least 20 seconds.
    int state = poll();
    for (int i = 0; i < limit && state == 1; i++) {
        SDL_Delay(5);
        state = poll();
    }
    return state;
}

void downloads(const std::string& folder, SelftestEnv& reply, const std::string& args) {
    const std::string package = path_join(folder, "package.bin");
    const std::string bytes = package_bytes();
    selftest_write_text(package, bytes);
    const std::string target = path_join(folder, "download/package.bin");
    create_directories(path_join(folder, "download"), nullptr);
    CurlDownload download;

    // This reply form is used where a case has to catch the transfer half-way: here to see partial
    // progress, below to cancel.
    reply.set("slow:" + package);
    download.start(kPackageUrl, target, kPackageSize);
    bool partial_seen = false;
    int state = wait_while_running(
        [&] {
            const int s = download.poll();
            const float progress = download.progress();
            // Both bounds are strict, so neither an untouched start nor a complete file counts as
            // partial progress.
            if (progress > 0 && progress < 1.0f) partial_seen = true;
            return s;
        },
        6000);
    selftest_check(state == 2 && download.result.kind == CurlOutcome::ok && selftest_read_text(target) == bytes,
                   {"a download: the whole file, byte for byte: ", download.result.error});
    selftest_check(partial_seen, "the download's progress is seen between 0 and 1");
    // The argument file holds one argument per line, so finding "-o", a newline and the target
    // together proves that the path directly follows its option.
    const std::string log = selftest_read_text(args);
    selftest_check(selftest_contains(log, "-o\n" + target + "\n") && selftest_contains(log, "--max-filesize\n") &&
                       selftest_contains(log, "--proto\n=https\n"),
                   "the download's arguments: -o, --max-filesize and --proto");

    download.start(kPackageUrl, target, kPackageSize);
    // Answering 0 once bytes have arrived ends the wait, since only 1 keeps it going; the cancel
    // then comes after the transfer has begun. Until then the download's own state is passed on,
    // so an early end stops the wait too.
    wait_while_running([&] { return download.bytes_so_far() > 0 ? 0 : download.poll(); }, 4000);
    download.cancel();
    // cancel() is followed by more polling, and the outcome and the file's absence are checked
    // after the download has left the running state.
    wait_while_running([&] { return download.poll(); }, 4000);
    selftest_check(download.result.kind == CurlOutcome::cancelled && !path_is_file(target),
                   {"a cancelled download: its file removed: ", download.result.error});

    reply.set(package);
    // The reply still holds 262144 bytes, but 262145 are announced, so a transfer that is
    // otherwise complete must fail on its size alone.
    download.start(kPackageUrl, target, kPackageSize + 1);
    wait_while_running([&] { return download.poll(); }, 4000);
    selftest_check(download.result.kind == CurlOutcome::failed && selftest_contains(download.result.error, "bytes") &&
                       !path_is_file(target),
                   {"a download of the wrong size fails, its file removed: ", download.result.error});

    reply.set("http:404");
    download.start(kPackageUrl, target, kPackageSize);
    wait_while_running([&] { return download.poll(); }, 4000);
    // The status has to come through as a number beside the failure, so that a caller can tell an
    // HTTP error from other failures.
    selftest_check(download.result.kind == CurlOutcome::failed && download.result.http_status == 404 &&
                       !path_is_file(target),
                   {"a download's HTTP error: ", download.result.error});
}

}  // namespace

void selftest_curl_args(const std::string& folder) {
    create_directories(folder, nullptr);
    const std::string reply_file = path_join(folder, "release.json");
    const std::string args = path_join(folder, "curl-args.txt");
    const std::string answer = selftest_release_json("0.5.0");
    selftest_write_text(reply_file, answer);

    SelftestEnv fake_curl("QLM_LAUNCHER_FAKE_CURL", selftest_launcher_exe());
    SelftestEnv curl_args("QLM_SELFTEST_CURL_ARGS", args);
    // These three objects live until the function returns. downloads() gets this one by reference,
    // so whatever it sets is still undone here.
    SelftestEnv reply("QLM_SELFTEST_CURL_REPLY", reply_file);
    const std::string url = releases_api_url(kDefaultReleasesApi, "owner/game");
    const std::string accept = "Accept: application/vnd.github+json";

    CurlResult got = curl_get(url, {accept});
    selftest_check(got.kind == CurlOutcome::ok && got.http_status == 200 && got.body == answer,
                   {"a GET: the body as it came, the status read from -w: ", got.error});
    const std::string log = selftest_read_text(args);
    // The -L in -fsSL follows redirects, so the limit to https is looked for twice: for the first
    // request and for redirects.
    selftest_check(selftest_contains(log, "-fsSL\n") && selftest_contains(log, "--proto\n=https\n--proto-redir\n=https\n") &&
                       selftest_contains(log, "-A\n" + http_user_agent() + "\n") && selftest_contains(log, "-H\n" + accept + "\n") &&
                       selftest_contains(log, "--max-time\n10\n") && selftest_contains(log, url + "\n"),
                   {"curl's arguments: -fsSL, https only, the User-Agent, the header, the timeout, the URL:\n", log});
    selftest_check(http_user_agent() == std::string("quilmo-launcher/") + port_version,
                   "the User-Agent names the launcher");

    reply.set("offline");
    got = curl_get(url, {});
    // sizeof counts the closing null, so 9 - 1 = 8 characters are cut off. The check needs the
    // constant to be that scheme and a bare host, as curl's message names only the host.
    const std::string api_host = std::string(kDefaultReleasesApi).substr(sizeof "https://" - 1);
    selftest_check(got.kind == CurlOutcome::failed && selftest_contains(got.error, "Could not resolve host: " + api_host),
                   {"no network: curl's own error: ", got.error});
    reply.set("http:404");
    got = curl_get(url, {});
    selftest_check(got.kind == CurlOutcome::failed && got.http_status == 404 && selftest_contains(got.error, "404"),
                   {"an HTTP error: its status: ", got.error});
    fake_curl.set(path_join(folder, "no-such-curl"));
    got = curl_get(url, {});
    // A program that cannot be started must be told apart from one that ran and failed, hence
    // not_run and not failed.
    selftest_check(got.kind == CurlOutcome::not_run, {"curl missing: its own outcome: ", got.error});

    // The cases above left a missing program and an error reply behind; both are put right for the
    // job, and downloads() relies on the program too.
    fake_curl.set(selftest_launcher_exe());
    reply.set(reply_file);
    {
        // The block destroys the job before downloads() starts changing the reply.
        CurlJob job;
        job.start_get(url, {});
        int state = wait_while_running([&] { return job.state(); }, 4000);
        // The state is tested first, so the result is not compared for a job that is still
        // running.
        selftest_check(state == 2 && job.result.kind == CurlOutcome::ok && job.result.body == answer,
                       {"a GET on a thread: ", job.result.error});
    }
    downloads(folder, reply, args);
}

}  // namespace kestrune
