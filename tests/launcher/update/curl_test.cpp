// The curl runner with small scripts in curl's place: the arguments it hands over, the text of
// each way a run can fail, the bounds on what it reads, and addresses it refuses to run.
#include "launcher/update/curl.h"

#include "runtime/core/build_info.h"
#include "support/web_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// The doubled backslashes hand curl the two characters \n, which curl itself expands, as it does
// %{http_code}. The line feed in front separates the marker from the last byte of the body and is
// not part of the body.
const std::string kWriteOut = "\\n@kestrune-http-code %{http_code}\\n";

class FakeCurl : public ::testing::Test {
protected:
    // Writes the script and makes it the curl that the runner starts.
    std::string use_script(const std::string& name, const std::string& body) {
        // Each script lives in the fixture's scratch directory; its path is returned because some
        // error texts name the program that was run.
        const std::string path = write_script(dir / name, body);
        fake.set(path);
        return path;
    }
    // A script that writes its arguments, one a line, to args.txt and answers 200 "x".
    std::string use_recorder() {
        // One argument a line works because none of the tested arguments holds a real line feed:
        // the write-out text has \n as two characters, and printf's %s leaves them as they are.
        return use_script("recorder", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir / "args.txt" +
                                          "'\nprintf 'x\\n@kestrune-http-code 200\\n'\n");
    }
    std::vector<std::string> recorded_args() {
        std::vector<std::string> args;
        std::istringstream lines(read_file(dir / "args.txt"));
        for (std::string line; std::getline(lines, line);) args.push_back(line);
        return args;
    }

    ScratchDir dir;
    // Declared after dir and so destroyed before it: the variable is restored while the script it
    // names still exists.
    scoped_env fake{"QLM_LAUNCHER_FAKE_CURL", nullptr};
};

TEST(CurlArgs, TheProgramIsCurlUnlessAFakeIsNamed) {
    // Clears the variable first, so that a value from the environment the tests are run in cannot
    // decide the result.
    scoped_env fake("QLM_LAUNCHER_FAKE_CURL", nullptr);
    EXPECT_EQ(curl_program(), "curl");
    fake.set("");
    EXPECT_EQ(curl_program(), "curl") << "an empty value names no fake";
    fake.set("/opt/fake-curl");
    EXPECT_EQ(curl_program(), "/opt/fake-curl");
}

TEST(CurlArgs, TheUserAgentIsTheLauncherAndTheBuildsVersion) {
    EXPECT_EQ(http_user_agent(), std::string("quilmo-launcher/") + port_version);
}

TEST_F(FakeCurl, AGetPinsHttpsAndBoundsTimeAndSizeThenHeadersUrlAndWriteOut) {
    use_recorder();
    const CurlResult result = curl_get("https://h/x", {"Accept: a/b", "X-Two: 2"});
    EXPECT_EQ(result.kind, CurlOutcome::ok) << result.error;
    // The whole list is compared, order included. The "=" in "=https" allows that scheme alone,
    // and --proto-redir repeats it for redirects, which -L follows. 8388608 is 8 MiB, the same
    // bound the runner applies to what it reads.
    const std::vector<std::string> expected = {
        "-fsSL", "--proto", "=https", "--proto-redir", "=https", "--max-time", "10", "--max-filesize", "8388608",
        "-A", http_user_agent(), "-H", "Accept: a/b", "-H", "X-Two: 2", "https://h/x", "-w", kWriteOut};
    EXPECT_EQ(recorded_args(), expected);
}

TEST_F(FakeCurl, ADownloadPinsHttpsAndBoundsItsSizeToTheExpectedPlusOneMebibyte) {
    use_recorder();
    const std::string target = dir / "package.bin";
    CurlDownload download;
    download.start("https://h/package.bin", target, 1000);
    ASSERT_EQ(wait_while_running([&] { return download.poll(); }), 2);
    // Unlike a get, a download has no --max-time, since a large file may rightly take long. It is
    // given up when it stays below 1024 bytes a second for 30 seconds. --max-filesize is 1000 +
    // 1048576 = 1049576.
    const std::vector<std::string> expected = {
        "-fsSL", "--proto", "=https", "--proto-redir", "=https", "--connect-timeout", "10", "--speed-limit", "1024",
        "--speed-time", "30", "-A", http_user_agent(), "--max-filesize", "1049576", "-o", target,
        "https://h/package.bin", "-w", kWriteOut};
    EXPECT_EQ(recorded_args(), expected);
    EXPECT_EQ(download.result.kind, CurlOutcome::failed) << "the recorder writes no file";
    // The recorder answers 200 but ignores -o. A good status is not enough: the file is missing,
    // counts as 0 bytes and fails the comparison of sizes.
    EXPECT_EQ(download.result.error, "the download has 0 bytes, not 1000");
}

TEST_F(FakeCurl, AddressesThatAreNotHttpsAreRefusedWithoutRunningCurl) {
    const std::string ran = dir / "ran";
    // The script answers with success, so if an address slipped through, both the result and the
    // file "ran" would show it.
    use_script("curl", "touch '" + ran + "'\nprintf 'x\\n@kestrune-http-code 200\\n'\n");
    const std::string target = dir / "package.bin";
    for (const std::string url : {"http://h/x", "-x", "HTTPS://h/x", "ftp://h/x", " https://h/x", ""}) {
        SCOPED_TRACE("url \"" + url + "\"");
        const std::string refusal = "not an https address: " + url;
        const CurlResult got = curl_get(url, {});
        EXPECT_EQ(got.kind, CurlOutcome::failed);
        EXPECT_EQ(got.error, refusal);

        CurlJob job;
        job.start_get(url, {});
        // No waiting here: the refusal is decided inside start_get, so the state is already 2 when
        // it returns.
        EXPECT_EQ(job.state(), 2) << "the job ends at once";
        EXPECT_EQ(job.result.kind, CurlOutcome::failed);
        EXPECT_EQ(job.result.error, refusal);

        write_file(target, "left from before");
        CurlDownload download;
        download.start(url, target, 100);
        // A single poll has to be enough, for the same reason.
        EXPECT_EQ(download.poll(), 2);
        EXPECT_EQ(download.result.error, refusal);
        EXPECT_FALSE(file_exists(target)) << "a refused download leaves no file";
    }
    EXPECT_FALSE(file_exists(ran)) << "curl never ran";
}

TEST_F(FakeCurl, ADownloadWithoutAnExpectedSizeIsRefusedWithoutRunningCurl) {
    const std::string ran = dir / "ran";
    use_script("curl", "touch '" + ran + "'\n");
    const std::string target = dir / "package.bin";
    // A negative size needs its own refusal, because the slack would hide it: -5000 + 1048576 =
    // 1043576 still looks like a usable limit for curl.
    for (int64_t size : {0, -1, -5000}) {
        write_file(target, "left from before");
        CurlDownload download;
        download.start("https://h/package.bin", target, size);
        EXPECT_EQ(download.poll(), 2) << size;
        EXPECT_EQ(download.result.kind, CurlOutcome::failed) << size;
        EXPECT_EQ(download.result.error, "the download has no expected size") << size;
        EXPECT_FALSE(file_exists(target)) << size;
        // Progress is a share of the expected size; without a positive size it is 0 and not a
        // quotient with a zero or negative divisor.
        EXPECT_EQ(download.progress(), 0.0f) << size;
    }
    EXPECT_FALSE(file_exists(ran));
}

struct OutcomeCase {
    const char* shows;
    const char* script;
    CurlOutcome kind;
    // The number after the marker; 0 when there is no marker or no digits follow it.
    int32_t status;
    std::string error;  // "$0" stands for the program's path
    std::string body;
};

TEST_F(FakeCurl, EachWayARunEndsGivesItsOwnOutcomeAndText) {
    // The cases fix an order of precedence. A line from stderr that starts with "curl: (" comes
    // first, with or without a marker. If there is neither such a line nor a marker, exit status
    // 127 means not_run and another status means no answer. With a marker and no curl line the
    // HTTP status decides, and only 2xx is ok. A failed run gives an empty body even if the
    // program printed one, as the case without digits shows.
    const std::vector<OutcomeCase> cases = {
        {"a 2xx answer: the body before the marker", "printf 'a\\nb\\n@kestrune-http-code 201\\n'",
         CurlOutcome::ok, 201, "", "a\nb"},
        {"an empty 204 answer", "printf '\\n@kestrune-http-code 204\\n'", CurlOutcome::ok, 204, "", ""},
        {"no digits after the marker read as status 0", "printf 'x\\n@kestrune-http-code \\n'", CurlOutcome::failed,
         0, "the server answered HTTP 0", ""},
        {"a status outside 2xx without a curl line", "printf '\\n@kestrune-http-code 304\\n'", CurlOutcome::failed,
         304, "the server answered HTTP 304", ""},
        {"curl's own line wins over the status, without its trailing CR and blanks",
         "printf '\\n@kestrune-http-code 000\\n'\nprintf 'curl: (6) Could not resolve host: api.h \\r\\n' >&2\nexit 6",
         CurlOutcome::failed, 0, "curl: (6) Could not resolve host: api.h", ""},
        {"the first curl line counts, not an earlier warning or a later line",
         "printf '\\n@kestrune-http-code 404\\n'\n"
         "printf 'Warning: x\\ncurl: (22) The requested URL returned error: 404\\ncurl: (99) later\\n' >&2\nexit 22",
         CurlOutcome::failed, 404, "curl: (22) The requested URL returned error: 404", ""},
        {"a curl line without the marker", "echo 'curl: (7) Failed to connect' >&2\nexit 7", CurlOutcome::failed, 0,
         "curl: (7) Failed to connect", ""},
        {"a curl line with status 127 is curl's own failure", "echo 'curl: (2) Failed init' >&2\nexit 127",
         CurlOutcome::failed, 0, "curl: (2) Failed init", ""},
        {"no answer: stderr without its trailing CR and line feeds", "printf 'word\\r\\n\\n' >&2\nexit 1",
         CurlOutcome::failed, 0, "$0 gave no answer: word", ""},
        {"no answer and an empty stderr", "exit 1", CurlOutcome::failed, 0, "$0 gave no answer", ""},
        {"no answer even when the program says it succeeded", "printf 'x'\nexit 0", CurlOutcome::failed, 0,
         "$0 gave no answer", ""},
        {"status 127 without a curl line: the program could not be run", "exit 127", CurlOutcome::not_run, 0,
         "$0 could not be run (status 127)", ""},
    };
    int n = 0;
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.shows);
        // A new name for each case, so the path in an error text can only be that of the script
        // just written.
        const std::string program = use_script("curl" + std::to_string(n++), std::string(c.script) + "\n");
        std::string error = c.error;
        // Only a leading "$0" is replaced, and the 2 is its length. The path is not known until
        // the script has been written, so the table cannot hold it.
        if (error.rfind("$0", 0) == 0) error.replace(0, 2, program);
        const CurlResult got = curl_get("https://h/x", {});
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.http_status, c.status);
        EXPECT_EQ(got.error, error);
        EXPECT_EQ(got.body, c.body);
    }
}

TEST_F(FakeCurl, AProgramThatDoesNotExistIsNotRun) {
    const std::string missing = dir / "no-such-curl";
    fake.set(missing);
    const CurlResult got = curl_get("https://h/x", {});
    EXPECT_EQ(got.kind, CurlOutcome::not_run);
    // What stands in the parentheses is left open; the test fixes just the path and the wording
    // before it.
    EXPECT_EQ(got.error.rfind(missing + " could not be run (", 0), 0u) << got.error;
}

TEST_F(FakeCurl, AChattyStderrDoesNotStallTheRun) {
    // Four times what a pipe holds, written before the answer: read only after stdout ended,
    // it would block the program for ever.
    use_script("curl", "head -c 262144 /dev/zero | tr '\\0' e >&2\nprintf 'x\\n@kestrune-http-code 200\\n'\n");
    const CurlResult got = curl_get("https://h/x", {});
    EXPECT_EQ(got.kind, CurlOutcome::ok) << got.error;
    // Text on stderr alone is no failure: it holds no curl line, so the marker's 200 decides.
    EXPECT_EQ(got.body, "x");
}

struct SizeCase {
    const char* shows;
    const char* output;  // the script's stdout
    bool ok;
};

TEST_F(FakeCurl, AnAnswerIsReadToEightMebibytesAndNoFurther) {
    // The bound counts the body without the marker. In the first case the output is 8388608 + 25 =
    // 8388633 bytes and is still accepted, while one more byte of body is refused. So the reader
    // has to take in a little more than 8 MiB before it can judge. In the last case exec puts yes
    // in the shell's place, so that killing the started process stops the writer itself.
    const std::vector<SizeCase> cases = {
        {"exactly 8 MiB", "head -c 8388608 /dev/zero; printf '\\n@kestrune-http-code 200\\n'", true},
        {"one byte more", "head -c 8388609 /dev/zero; printf '\\n@kestrune-http-code 200\\n'", false},
        {"9 MiB before the marker", "head -c 9437184 /dev/zero; printf '\\n@kestrune-http-code 200\\n'", false},
        {"an endless answer: the program is killed", "exec yes", false},
    };
    int n = 0;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.shows);
        use_script("curl" + std::to_string(n++), std::string(c.output) + "\n");
        const CurlResult got = curl_get("https://h/x", {});
        if (c.ok) {
            EXPECT_EQ(got.kind, CurlOutcome::ok) << got.error;
            EXPECT_EQ(got.body.size(), 8388608u);
            // No byte other than zero is in the body: neither the marker nor its line feed was
            // left at the end, and zero bytes do not cut the body short.
            EXPECT_EQ(got.body.find_first_not_of('\0'), std::string::npos);
        } else {
            EXPECT_EQ(got.kind, CurlOutcome::failed);
            EXPECT_EQ(got.error, "the answer is larger than 8 MiB");
            EXPECT_EQ(got.body, "");
        }
    }
}

TEST_F(FakeCurl, AJobOnItsThreadGivesWhatADirectRunGives) {
    use_script("curl", "printf 'a\\0b\\n@kestrune-http-code 200\\n'\n");
    CurlJob job;
    EXPECT_EQ(job.state(), 0) << "a new job is idle";
    job.start_get("https://h/x", {});
    // The result is looked at only after the state has become 2; before that the run on the job's
    // thread may still be going.
    ASSERT_EQ(wait_while_running([&] { return job.state(); }), 2);
    EXPECT_EQ(job.result.kind, CurlOutcome::ok) << job.result.error;
    // The length 3 is given because a string built from the literal alone would end at the zero
    // byte and hold just "a".
    EXPECT_EQ(job.result.body, std::string("a\0b", 3));
    EXPECT_EQ(job.state(), 2) << "done stays done";
}

TEST_F(FakeCurl, ACancelledJobEndsCancelledAndItsProgramIsKilled) {
    const std::string started = dir / "started";
    // The file is created before the sleep, to show that the program really runs. exec makes the
    // sleep the started process itself, so a kill leaves no sleeping child behind.
    use_script("curl", "touch '" + started + "'\nexec sleep 60\n");
    CurlJob job;
    job.start_get("https://h/x", {});
    // Waits for the file, giving 1 as long as it is missing. Without this the cancel could come
    // before the script has started, and the kill of a running program would not be tested.
    ASSERT_EQ(wait_while_running([&] { return file_exists(started) ? 0 : 1; }), 0);
    job.cancel();
    EXPECT_EQ(wait_while_running([&] { return job.state(); }), 2) << "the run ends long before the sleep";
    EXPECT_EQ(job.result.kind, CurlOutcome::cancelled);
    EXPECT_EQ(job.result.error, "cancelled");
}

}}  // namespace
