// The curl runner with the real curl against a local HTTPS server: answers and their status,
// refused redirects, the bounds on an answer and a download, progress, cancel and restart.
#include "launcher/update/curl.h"

#include "support/web_requests.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// The processes this test process started that still exist (not yet reaped included).
std::set<pid_t> child_pids() {
    std::set<pid_t> pids;
    DIR* proc = opendir("/proc");
    // Without /proc the set is empty, which a caller cannot tell from having no children.
    if (!proc) return pids;
    while (dirent* entry = readdir(proc)) {
        const std::string stat = read_file(std::string("/proc/") + entry->d_name + "/stat");
        // The command name stands in parentheses and may itself hold blanks or a ')', so the
        // fields are counted from the last one. For "12 (a) b) S 7" the text after it is " S 7":
        // state S, parent 7. Entries whose text has no ')' are skipped.
        const size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        // The blank before %c skips the space after the name; without it %c would read that space
        // as the state and %d would then fail on the letter.
        if (sscanf(stat.c_str() + name_end + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            pids.insert(atoi(entry->d_name));
    }
    closedir(proc);
    return pids;
}

std::string url_escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps isalnum defined and the table index from being negative for bytes from
    // 0x80 up.
    for (unsigned char c : text) {
        // Slashes, colons and question marks are escaped too, so that a whole address can be the
        // value of one query parameter. A line feed, 0x0A, gives %0A: hex[0] and then hex[10].
        if (isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct GetCase {
    const char* shows;
    std::string path;
    CurlOutcome kind;
    int32_t status;
    std::string body;
    std::string error_start;  // the error begins with this (the whole error when ok)
};

class RealCurl : public CurlToLocalServer {
protected:
    // Starts a slow download that never ends by itself; true once its file has bytes.
    bool start_endless(CurlDownload& download, const std::string& target) {
        // The expected size of 1 GiB keeps the growth limit far away, so a test that uses this
        // ends the download by its own action and not by a bound.
        download.start(server.url("/chunked?size=-1&piece=4096&pause=50"), target, 1 << 30);
        // The lambda gives 0 as soon as bytes have arrived and the download's own state until
        // then. A download that ends early gives 2, so the helper returns false and does not wait
        // for bytes that will not come.
        return wait_while_running([&] { return download.bytes_so_far() > 0 ? 0 : download.poll(); }) == 0;
    }
};

TEST_F(RealCurl, AGetGivesTheBodyAsSentOrOneErrorText) {
    // The body imitates the line that the runner appends to the output. Taking the first marker
    // would give the body "a" and status 500; the right answer is status 200 with all of this
    // text.
    const std::string marker_body = "a\n@kestrune-http-code 500\nb";
    // The refused redirect keeps status 302, the last answer curl received; nothing has to listen
    // at its target, as curl rejects the scheme first. The oversized answer is 9 MiB and reports
    // status 0, because reading stops before the marker with the status arrives.
    const std::vector<GetCase> cases = {
        {"200 with a body", "/echo?body=x", CurlOutcome::ok, 200, "x", ""},
        {"a body holding the marker text: only the last marker counts",
         "/echo?body=" + url_escaped(marker_body), CurlOutcome::ok, 200, marker_body, ""},
        {"an HTTP error: curl's line and the status", "/status?code=404", CurlOutcome::failed, 404, "",
         "curl: (22) The requested URL returned error: 404"},
        {"304 is no answer", "/status?code=304", CurlOutcome::failed, 304, "", "the server answered HTTP 304"},
        {"a redirect to https is followed", "/redirect?to=" + url_escaped(server.url("/echo?body=y")),
         CurlOutcome::ok, 200, "y", ""},
        {"a redirect to http is refused by curl", "/redirect?to=" + url_escaped("http://127.0.0.1:1/echo?body=y"),
         CurlOutcome::failed, 302, "", "curl: (1) "},
        {"an answer of unknown length past 8 MiB", "/chunked?size=9437184", CurlOutcome::failed, 0, "",
         "the answer is larger than 8 MiB"},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.shows);
        const CurlResult got = curl_get(server.url(c.path), {"Accept: application/json"});
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.http_status, c.status);
        EXPECT_EQ(got.body, c.body);
        // rfind with position 0 is a test for a prefix. An empty error_start fits whatever text
        // there is, which is why the ok cases check below that the error is empty.
        EXPECT_EQ(got.error.rfind(c.error_start, 0), 0u) << got.error;
        if (c.kind == CurlOutcome::ok) {
            EXPECT_EQ(got.error, "");
        }
    }
}

TEST_F(RealCurl, AServerTheCertificateAuthorityDoesNotVouchForIsRefused) {
    // CURL_CA_BUNDLE names the authorities curl accepts. Without it curl falls back on its default
    // ones, and those do not vouch for the local server's certificate.
    scoped_env other_ca("CURL_CA_BUNDLE", nullptr);
    const CurlResult got = curl_get(server.url("/echo?body=x"), {});
    EXPECT_EQ(got.kind, CurlOutcome::failed);
    // Only the form of curl's line is checked, not its exit number or wording.
    EXPECT_EQ(got.error.rfind("curl: (", 0), 0u) << got.error;
    EXPECT_EQ(got.body, "");
}

struct DownloadCase {
    const char* shows;
    std::string path;
    int64_t expected_size;
    CurlOutcome kind;
    int32_t status;
    std::string error_start;
};

TEST_F(RealCurl, ADownloadIsKeptOnlyWhenItEndsOkWithItsExpectedSize) {
    const std::string package = pattern_bytes(262144);
    write_file(server.www() + "/package.bin", package);
    write_file(server.www() + "/big.bin", pattern_bytes(3 << 20));
    // An expected size off by one lies within the 1 MiB slack, so curl completes the transfer and
    // the comparison of sizes afterwards refuses it, still with status 200. For big.bin the limit
    // is 1000 + 1048576 = 1049576 bytes and the file has 3145728, so curl refuses it by the length
    // the server announces.
    const std::vector<DownloadCase> cases = {
        {"the whole file", "/package.bin", 262144, CurlOutcome::ok, 200, ""},
        {"an expected size one byte too large", "/package.bin", 262145, CurlOutcome::failed, 200,
         "the download has 262144 bytes, not 262145"},
        {"an expected size one byte too small", "/package.bin", 262143, CurlOutcome::failed, 200,
         "the download has 262144 bytes, not 262143"},
        {"a known length past the expected size and the slack: curl refuses it", "/big.bin", 1000,
         CurlOutcome::failed, 200, "curl: (63) "},
        {"an HTTP error", "/missing.bin", 262144, CurlOutcome::failed, 404,
         "curl: (22) The requested URL returned error: 404"},
    };
    ScratchDir dir;
    const std::string target = dir / "package.bin";
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.shows);
        // The target exists before each run, so the check for its absence also shows that a
        // failure removes an older file and not just its own partial one.
        write_file(target, "an earlier file");
        CurlDownload download;
        download.start(server.url(c.path), target, c.expected_size);
        ASSERT_EQ(wait_while_running([&] { return download.poll(); }), 2);
        EXPECT_EQ(download.result.kind, c.kind);
        EXPECT_EQ(download.result.http_status, c.status);
        EXPECT_EQ(download.result.error.rfind(c.error_start, 0), 0u) << download.result.error;
        if (c.kind == CurlOutcome::ok) {
            EXPECT_EQ(read_file(target), package);
        } else {
            EXPECT_FALSE(file_exists(target)) << "a failed download leaves no file";
        }
    }
}

TEST_F(RealCurl, ASlowDownloadShowsItsProgressBetweenZeroAndOne) {
    ScratchDir dir;
    const std::string target = dir / "package.bin";
    CurlDownload download;
    // 262144 / 16384 = 16 pieces with a pause between them, which gives the polls time to see a
    // partly written file.
    download.start(server.url("/chunked?size=262144&piece=16384&pause=20"), target, 262144);
    bool seen_between = false;
    float highest = 0;
    const int state = wait_while_running([&] {
        const int now = download.poll();
        const float progress = download.progress();
        // Sticky: one poll that sees a value strictly between 0 and 1 is enough, however many see
        // 0 or 1.
        seen_between = seen_between || (progress > 0 && progress < 1);
        highest = std::max(highest, progress);
        return now;
    });
    ASSERT_EQ(state, 2);
    EXPECT_EQ(download.result.kind, CurlOutcome::ok) << download.result.error;
    EXPECT_TRUE(seen_between);
    EXPECT_LE(highest, 1.0f);
    EXPECT_EQ(download.progress(), 1.0f);
    EXPECT_EQ(download.bytes_so_far(), 262144);
    EXPECT_EQ(read_file(target), pattern_bytes(262144));
    EXPECT_EQ(download.poll(), 2) << "polled again: nothing is judged again";
    EXPECT_TRUE(file_exists(target));
}

TEST_F(RealCurl, ADownloadThatKeepsGrowingIsCancelledAndRemoved) {
    ScratchDir dir;
    const std::string target = dir / "package.bin";
    CurlDownload download;
    // No length is sent, so curl's --max-filesize does not stop it.
    download.start(server.url("/chunked?size=-1"), target, 1000);
    ASSERT_EQ(wait_while_running([&] { return download.poll(); }), 2);
    EXPECT_EQ(download.result.kind, CurlOutcome::failed);
    // The limit is the expected size plus 1 MiB: 1000 + 1048576 = 1049576. The runner has to watch
    // the growing file itself, since the server names no length.
    EXPECT_EQ(download.result.error, "the download grew past 1049576 bytes");
    EXPECT_FALSE(file_exists(target));
}

TEST_F(RealCurl, ACancelledDownloadEndsCancelledWithoutItsFile) {
    ScratchDir dir;
    const std::string target = dir / "package.bin";
    CurlDownload download;
    // Bytes must be on disk before the cancel; otherwise the missing file at the end would prove
    // nothing about its removal.
    ASSERT_TRUE(start_endless(download, target));
    download.cancel();
    ASSERT_EQ(wait_while_running([&] { return download.poll(); }), 2);
    EXPECT_EQ(download.result.kind, CurlOutcome::cancelled);
    EXPECT_EQ(download.result.error, "cancelled");
    EXPECT_FALSE(file_exists(target));
}

TEST_F(RealCurl, StartingAgainKillsTheRunningCurlAndJoinsItsWorkerFirst) {
    ScratchDir dir;
    const std::string first = dir / "first.bin", second = dir / "second.bin";
    // Children that exist already are noted first, so that the difference taken below holds only
    // what this download started.
    const std::set<pid_t> before = child_pids();
    CurlDownload download;
    ASSERT_TRUE(start_endless(download, first));
    std::set<pid_t> running;
    for (pid_t pid : child_pids())
        if (!before.count(pid)) running.insert(pid);
    // Fatal, because *running.begin() is dereferenced below and an empty set has no first element.
    ASSERT_EQ(running.size(), 1u) << "one curl runs";

    // Three bytes, matching the expected size of 3 passed to start; another length would fail the
    // second download.
    write_file(server.www() + "/package.bin", "new");
    download.start(server.url("/package.bin"), second, 3);
    // When start returns, the old child is gone: killed, waited for and its worker joined.
    EXPECT_EQ(kill(*running.begin(), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    ASSERT_EQ(wait_while_running([&] { return download.poll(); }), 2);
    EXPECT_EQ(download.result.kind, CurlOutcome::ok) << download.result.error;
    EXPECT_EQ(read_file(second), "new");
    EXPECT_FALSE(file_exists(first)) << "the stopped download left no file";
}

TEST_F(RealCurl, ADownloadDestroyedWhileRunningKillsCurlAndRemovesItsFile) {
    ScratchDir dir;
    const std::string target = dir / "package.bin";
    const std::set<pid_t> before = child_pids();
    {
        // The inner block ends the object's life while curl still runs, without a cancel or a last
        // poll before it.
        CurlDownload download;
        ASSERT_TRUE(start_endless(download, target));
    }
    // A curl left running or not yet waited for would appear as an extra process here, so equal
    // sets show that the destructor did both.
    EXPECT_EQ(child_pids(), before);
    EXPECT_FALSE(file_exists(target));
}

}}  // namespace
