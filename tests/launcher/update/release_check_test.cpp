// The release check: version texts, package names and addresses, the reading of the releases
// API's answer, the verdict on a finished request, and the check run through curl.
#include "launcher/update/release_check.h"

#include "settings/paths.h"
#include "support/web_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Follows a release check from its inputs to the text a user sees. The helpers for versions and
// names come first, then parse_release on hand-built answers, then update_check_result, which
// turns a finished CurlResult and the running version into a CheckState. The last tests take an
// UpdateCheck through reset, start and repeated polls until it leaves the checking state, with a
// scripted curl or against a local server. They share sample_reply, a release 0.5.0 with one
// package per platform. The Windows digest is in capitals, so that reading it has to lower it.
const std::string kWindowsDigest = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
const std::string kLinuxDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// digest_json goes in as raw JSON: the caller brings the quotes for a string, or passes null
// without them.
std::string asset(const std::string& name, int64_t size, const std::string& digest_json) {
    return "{\"name\": \"" + name + "\", \"size\": " + std::to_string(size) +
           ", \"browser_download_url\": \"https://github.com/owner/game/releases/download/v0.5.0/" + name +
           "\", \"digest\": " + digest_json + "}";
}

// The API's answer for v0.5.0: the Windows symbols before the Windows package, the AppImage,
// a debug file without digest and a checksum list.
std::string sample_reply() {
    // The symbols zip begins with quilmo-0.5.0-windows-x86_64 just as the package does and is
    // listed first, so a match on the start of the name would pick it. Its size of 999 and its own
    // digest would then give the mistake away.
    return "{\"html_url\": \"https://github.com/owner/game/releases/tag/v0.5.0\", \"tag_name\": \"v0.5.0\", "
           "\"name\": \"game v0.5.0\", \"draft\": false, \"assets\": [" +
           asset("quilmo-0.5.0-windows-x86_64-symbols.zip", 999, "\"sha256:" + std::string(64, '1') + "\"") + ", " +
           asset("quilmo-0.5.0-windows-x86_64.zip", 4740723, "\"sha256:" + kWindowsDigest + "\"") + ", " +
           asset("quilmo-0.5.0-x86_64.AppImage", 5814776, "\"sha256:" + kLinuxDigest + "\"") + ", " +
           asset("quilmo-0.5.0-x86_64.debug", 77, "null") + ", " +
           asset("SHA256SUMS", 300, "\"sha256:" + std::string(64, '2') + "\"") + "]}";
}

// An answer with a single AppImage asset whose members are given as JSON text.
std::string one_asset_reply(const std::string& members) {
    // The comma is added only with members after it, because a trailing comma would make the
    // answer invalid JSON. The asset's name agrees with the tag, so it is the package on Linux
    // whatever the members say.
    return "{\"tag_name\": \"v1.2.3\", \"assets\": [{\"name\": \"quilmo-1.2.3-x86_64.AppImage\"" +
           (members.empty() ? "" : ", " + members) + "}]}";
}

TEST(VersionParse, VersionTextsAndTheirNumbers) {
    struct Case {
        const char* text;
        Version expected;
    } cases[] = {
        {"0.4.1", {0, 4, 1}},
        {"v10.20.30", {10, 20, 30}},
        {"v01.2.3", {1, 2, 3}},
        {"999999999.0.7", {999999999, 0, 7}},
    };
    for (const Case& c : cases) {
        // Starts at numbers that no case expects, so a part that version_parse failed to write
        // would show, even where a 0 is expected.
        Version v{7, 7, 7};
        ASSERT_TRUE(version_parse(c.text, v)) << c.text;
        EXPECT_EQ(v.major, c.expected.major) << c.text;
        EXPECT_EQ(v.minor, c.expected.minor) << c.text;
        EXPECT_EQ(v.patch, c.expected.patch) << c.text;
    }
}

TEST(VersionParse, TextsThatAreNoVersionLeaveTheVersionAlone) {
    // Nine digits in a part pass in the test above and ten are refused here, although 1234567890
    // would still fit a 32-bit int: the limit lies in the length of the text. The forms that a
    // build between releases carries, such as 0.4.1-dirty, are no versions either.
    for (const char* text : {"", "v", "0.4", "0.4.", "0.4.x", "v0.4.1.2", "V0.4.1", " 0.4.1", "0.4.1 ", "0.4.1-dirty",
                             "0.4.1-3-gabc1234", "dev-v0.4.1", "dev-abc1234", "unknown", "1234567890.0.0",
                             "0.1234567890.0", "0..1", "vv0.4.1", "-1.0.0", "+1.0.0"}) {
        // "0.4.x" fails only at its third part, so writing the parts as they are read would leave
        // 0.4.9 here. The result has to be stored after the whole text has passed.
        Version v{7, 8, 9};
        EXPECT_FALSE(version_parse(text, v)) << '"' << text << '"';
        EXPECT_EQ(v.major, 7) << text;
        EXPECT_EQ(v.minor, 8) << text;
        EXPECT_EQ(v.patch, 9) << text;
    }
}

TEST(VersionCompare, NumbersCompareAsNumbersMajorFirst) {
    struct Case {
        Version a, b;
        int expected;
    } cases[] = {
        {{0, 10, 0}, {0, 9, 9}, 1},  {{0, 9, 9}, {0, 10, 0}, -1}, {{1, 0, 0}, {0, 10, 0}, 1},
        {{0, 10, 0}, {1, 0, 0}, -1}, {{0, 5, 0}, {0, 5, 0}, 0},   {{0, 5, 1}, {0, 5, 0}, 1},
        {{2, 0, 0}, {1, 99, 99}, 1},
    };
    // Compared as text, 0.10.0 would come before 0.9.9, since 1 sorts before 9. The result is
    // checked as exactly 1, 0 or -1, so a bare difference of the numbers would not do.
    for (const Case& c : cases)
        EXPECT_EQ(version_compare(c.a, c.b), c.expected) << version_text(c.a) << " vs " << version_text(c.b);
}

TEST(ReleaseNames, PackagesAndAddresses) {
    EXPECT_EQ(version_text({1, 0, 0}), "1.0.0");
    EXPECT_EQ(version_text({10, 20, 30}), "10.20.30");
    EXPECT_EQ(release_asset_name("game", "0.5.0", false), "game-0.5.0-x86_64.AppImage");
    EXPECT_EQ(release_asset_name("game", "0.5.0", true), "game-0.5.0-windows-x86_64.zip");
    // This name has the launcher's own prefix and the package form of the platform the test is
    // built for, here the AppImage.
    EXPECT_EQ(build_asset_name("0.6.1"), "quilmo-0.6.1-x86_64.AppImage");
    EXPECT_EQ(releases_api_url(kDefaultReleasesApi, "owner/game"),
              "https://api.github.com/repos/owner/game/releases/latest");
    // The base is taken as it is, port included, and the path is added with its own leading slash;
    // a base is therefore given without one at its end.
    EXPECT_EQ(releases_api_url("https://127.0.0.1:8443", "owner/game"),
              "https://127.0.0.1:8443/repos/owner/game/releases/latest");
    EXPECT_EQ(releases_page_url("owner/game"), "https://github.com/owner/game/releases/latest");
}

TEST(ReleasesApi, TheEnvironmentNamesAnotherApiOnlyWhenItIsHttps) {
    struct Case {
        const char* value;
        std::string expected;
        bool logged;
    } cases[] = {
        {nullptr, "https://fallback", false},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443", false},
        {"http://127.0.0.1:8080", "https://fallback", true},
        {"", "https://fallback", true},
        {"HTTPS://h", "https://fallback", true},
    };
    for (const Case& c : cases) {
        scoped_env api("QLM_LAUNCHER_RELEASES_API", c.value);
        // The capture spans just the one call, so that the whole of stderr can be compared: one
        // line when the value is ignored, nothing otherwise.
        testing::internal::CaptureStderr();
        EXPECT_EQ(releases_api_from_environment("https://fallback"), c.expected) << (c.value ? c.value : "unset");
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.logged) {
            EXPECT_EQ(said, std::string("launcher: QLM_LAUNCHER_RELEASES_API is not an https address, ignored: ") +
                                c.value + "\n");
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

TEST(ParseRelease, EachPlatformFindsExactlyItsOwnPackage) {
    struct Case {
        bool windows;
        std::string name;
        int64_t size;
        std::string sha256;
    } cases[] = {
        {false, "quilmo-0.5.0-x86_64.AppImage", 5814776, kLinuxDigest},
        {true, "quilmo-0.5.0-windows-x86_64.zip", 4740723,
         "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Release release;
        std::string error = "untouched";
        // A success has to leave error alone, which the preset text shows.
        ASSERT_TRUE(parse_release(sample_reply(), "quilmo", c.windows, release, error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(release.tag, "v0.5.0");
        EXPECT_EQ(version_text(release.version), "0.5.0");
        EXPECT_EQ(release.name, "game v0.5.0");
        EXPECT_EQ(release.page_url, "https://github.com/owner/game/releases/tag/v0.5.0");
        EXPECT_TRUE(release.has_package);
        EXPECT_EQ(release.package_name, c.name);
        EXPECT_EQ(release.package_url, "https://github.com/owner/game/releases/download/v0.5.0/" + c.name);
        EXPECT_EQ(release.package_size, c.size);
        EXPECT_EQ(release.sha256, c.sha256);
    }
}

TEST(ParseRelease, AReleaseWithoutThisPackageIsStillARelease) {
    const std::vector<std::pair<const char*, std::string>> replies = {
        {"another prefix", sample_reply()},
        {"no assets", "{\"tag_name\": \"v0.5.0\"}"},
        {"assets not an array", "{\"tag_name\": \"v0.5.0\", \"assets\": {}}"},
        {"elements that are no objects or have no name",
         "{\"tag_name\": \"v0.5.0\", \"assets\": [1, \"othergame-0.5.0-x86_64.AppImage\", {\"size\": 5}]}"},
    };
    // Lacking a package is no error: the release is read and has_package stays false, with -1 as
    // the unknown size. In the last answer the sought file name stands as a bare string in the
    // list, and only an object with that name would count.
    for (const auto& [shows, reply] : replies) {
        Release release;
        std::string error;
        ASSERT_TRUE(parse_release(reply, "othergame", false, release, error)) << shows << ": " << error;
        EXPECT_FALSE(release.has_package) << shows;
        EXPECT_EQ(release.package_name, "") << shows;
        EXPECT_EQ(release.package_url, "") << shows;
        EXPECT_EQ(release.package_size, -1) << shows;
        EXPECT_EQ(release.sha256, "") << shows;
    }
}

TEST(ParseRelease, OnlyAWellFormedSha256DigestIsKept) {
    const std::string digits = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    struct Case {
        const char* shows;
        std::string digest_member;
        std::string sha256;
    } cases[] = {
        {"lower case", "\"digest\": \"sha256:" + digits + "\"", digits},
        {"upper case, stored lower", "\"digest\": \"sha256:00112233445566778899AABBCCDDEEFF00112233445566778899AaBbCcDdEeFf\"",
         digits},
        {"an upper-case prefix", "\"digest\": \"SHA256:" + digits + "\"", ""},
        {"another algorithm", "\"digest\": \"sha1:" + digits.substr(0, 40) + "\"", ""},
        {"63 digits", "\"digest\": \"sha256:" + digits.substr(1) + "\"", ""},
        {"65 digits", "\"digest\": \"sha256:" + digits + "0\"", ""},
        {"a digit that is not hex", "\"digest\": \"sha256:g" + digits.substr(1) + "\"", ""},
        {"null", "\"digest\": null", ""},
        {"a number", "\"digest\": 5", ""},
        {"absent", "", ""},
    };
    // A digest that is not kept still leaves the package found, with an empty sha256. The
    // malformed ones each break one rule: substr(1) gives 63 digits, and "g" in front of those 63
    // gives the right length with one character that is not hex.
    for (const Case& c : cases) {
        Release release;
        std::string error;
        ASSERT_TRUE(parse_release(one_asset_reply(c.digest_member), "quilmo", false, release, error)) << c.shows;
        EXPECT_TRUE(release.has_package) << c.shows;
        EXPECT_EQ(release.sha256, c.sha256) << c.shows;
    }
}

TEST(ParseRelease, ASizeIsAWholeNumberOfBytesOrUnknown) {
    struct Case {
        const char* size_member;
        int64_t size;
    } cases[] = {
        {"\"size\": 5814776", 5814776}, {"\"size\": 0", 0},         {"\"size\": 12.9", 12},
        {"\"size\": -1", -1},           {"\"size\": \"5\"", -1},    {"\"size\": null", -1},
        {"\"size\": 1e300", -1},        {"", -1},
    };
    // 12.9 is cut to 12, not rounded. 0 is a real size, so the unknown one has to be -1. 1e300
    // lies far beyond int64_t, where the conversion from a floating-point number is undefined in
    // C++, so the range has to be checked before converting.
    for (const Case& c : cases) {
        Release release;
        std::string error;
        ASSERT_TRUE(parse_release(one_asset_reply(c.size_member), "quilmo", false, release, error)) << c.size_member;
        EXPECT_EQ(release.package_size, c.size) << c.size_member;
    }
}

TEST(ParseRelease, TheFirstMatchingAssetIsThePackage) {
    // Both assets have the exact package name and differ only in their address, which tells which
    // of them was taken.
    const std::string reply =
        "{\"tag_name\": \"v1.2.3\", \"assets\": ["
        "{\"name\": \"quilmo-1.2.3-x86_64.AppImage\", \"browser_download_url\": \"https://h/first\"}, "
        "{\"name\": \"quilmo-1.2.3-x86_64.AppImage\", \"browser_download_url\": \"https://h/second\"}]}";
    Release release;
    std::string error;
    ASSERT_TRUE(parse_release(reply, "quilmo", false, release, error));
    EXPECT_EQ(release.package_url, "https://h/first");
}

TEST(ParseRelease, TheVersionInThePackageNameIsTheTagsNumbers) {
    // v01.02.03 names its package with 1.2.3.
    const std::string reply =
        "{\"tag_name\": \"v01.02.03\", \"assets\": [{\"name\": \"quilmo-1.2.3-x86_64.AppImage\", \"size\": 4}]}";
    // The name is built from the parsed numbers, while release.tag keeps the text as it was sent.
    // A name made by stripping the v from the tag would look for 01.02.03 and find nothing.
    Release release;
    std::string error;
    ASSERT_TRUE(parse_release(reply, "quilmo", false, release, error));
    EXPECT_EQ(release.tag, "v01.02.03");
    EXPECT_TRUE(release.has_package);
    EXPECT_EQ(release.package_size, 4);
}

TEST(ParseRelease, AnswersThatAreNoReleaseAreRefusedAndLeaveTheReleaseAlone) {
    const std::string reply = sample_reply();
    struct Case {
        const char* shows;
        std::string answer;
        std::string error;  // the whole error, or its start when it ends in " ("
    } cases[] = {
        {"a tag that is not vX.Y.Z",
         "{\"html_url\": \"https://github.com/owner/game/releases/tag/nightly\", \"tag_name\": \"nightly\", "
         "\"name\": \"Nightly build\", \"assets\": []}",
         "the latest release's tag, \"nightly\", is not vX.Y.Z"},
        {"an answer cut short", reply.substr(0, reply.size() / 2), "the answer is not a JSON object ("},
        {"an array", "[]", "the answer is not a JSON object"},
        {"a string", "\"v1.0.0\"", "the answer is not a JSON object"},
        {"an HTML page", "<html>", "the answer is not a JSON object ("},
        {"an empty answer", "", "the answer is not a JSON object ("},
        {"no tag_name", "{\"name\": \"x\"}", "the answer has no tag_name"},
        {"a tag_name that is not a string", "{\"tag_name\": 5}", "the answer has no tag_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Release release;
        // parse_release must fill the release only after the whole answer has passed. Forgetting
        // an earlier release is left to update_check_result.
        release.tag = "kept";
        std::string error;
        EXPECT_FALSE(parse_release(c.answer, "quilmo", false, release, error));
        EXPECT_EQ(release.tag, "kept");
        // An answer that is no JSON at all gets a detail in brackets, whose wording is not pinned
        // down, so only the start and the closing bracket are compared. JSON of another kind, such
        // as [], gives the bare sentence.
        if (c.error.size() > 2 && c.error.compare(c.error.size() - 2, 2, " (") == 0) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_EQ(error.back(), ')') << error;
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

// Stands for a request that has ended, so the verdicts can be tested without running curl.
CurlResult reply(CurlOutcome kind, int32_t status, const std::string& body, const std::string& error) {
    CurlResult result;
    result.kind = kind;
    result.http_status = status;
    result.body = body;
    result.error = error;
    return result;
}

TEST(UpdateCheckResult, TheVerdictOnAFinishedRequest) {
    const std::string rate_limit =
        "GitHub refused the request (HTTP %d; it allows 60 an hour from one address without an account): "
        "try again later";
    // Works on a copy, so the template keeps its %d for the next call: rate_text(403) puts "403"
    // over those two characters.
    auto rate_text = [&](int status) {
        std::string text = rate_limit;
        return text.replace(text.find("%d"), 2, std::to_string(status));
    };
    const std::string curl404 = "curl: (22) The requested URL returned error: 404";
    struct Case {
        const char* shows;
        CurlResult result;
        const char* running;
        CheckState state;
        std::string message;
        bool release_read;
    } cases[] = {
        {"an older running version", reply(CurlOutcome::ok, 200, sample_reply(), ""), "0.4.1", CheckState::newer, "", true},
        {"the same version", reply(CurlOutcome::ok, 200, sample_reply(), ""), "0.5.0", CheckState::up_to_date, "", true},
        {"a newer running version", reply(CurlOutcome::ok, 200, sample_reply(), ""), "0.6.0", CheckState::up_to_date, "",
         true},
        {"v before the running version", reply(CurlOutcome::ok, 200, sample_reply(), ""), "v0.4.9", CheckState::newer, "",
         true},
        {"a development build's name", reply(CurlOutcome::ok, 200, sample_reply(), ""), "dev-abc1234",
         CheckState::dev_build, "", true},
        {"a dirty tree", reply(CurlOutcome::ok, 200, sample_reply(), ""), "0.4.1-dirty", CheckState::dev_build, "", true},
        {"commits after a tag", reply(CurlOutcome::ok, 200, sample_reply(), ""), "0.4.1-3-gabc1234",
         CheckState::dev_build, "", true},
        {"no curl", reply(CurlOutcome::not_run, 0, "", "curl could not be run (status 127)"), "0.4.1",
         CheckState::no_curl, "curl could not be run (status 127)", false},
        {"no release", reply(CurlOutcome::failed, 404, "", curl404), "0.4.1", CheckState::check_failed,
         "owner/game has no published release (HTTP 404)", false},
        {"the rate limit (403)", reply(CurlOutcome::failed, 403, "", "curl: (22) x"), "0.4.1", CheckState::check_failed,
         rate_text(403), false},
        {"the rate limit (429)", reply(CurlOutcome::failed, 429, "", "curl: (22) x"), "0.4.1", CheckState::check_failed,
         rate_text(429), false},
        {"another status: the runner's text", reply(CurlOutcome::failed, 500, "", "curl: (22) returned error: 500"),
         "0.4.1", CheckState::check_failed, "curl: (22) returned error: 500", false},
        {"no network", reply(CurlOutcome::failed, 0, "", "curl: (6) Could not resolve host: h"), "0.4.1",
         CheckState::check_failed, "curl: (6) Could not resolve host: h", false},
        {"cancelled", reply(CurlOutcome::cancelled, 0, "", "cancelled"), "0.4.1", CheckState::check_failed, "cancelled",
         false},
        {"not JSON", reply(CurlOutcome::ok, 200, "<html>", ""), "0.4.1", CheckState::check_failed, "", false},
    };
    // Three groups of cases: an answer with status 200 is read and compared with the running
    // version, a curl that could not run gives no_curl, and the rest is check_failed. The running
    // versions that lead to dev_build are texts that version_parse refuses; the release is read
    // for them all the same, because the status text names it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Release release;
        // Both outputs start with leftovers of an earlier check, and each verdict has to replace
        // them, a success by an empty message and a failure by an empty release.
        release.tag = "from an earlier check";
        std::string message = "from an earlier check";
        EXPECT_EQ(update_check_result(c.result, "owner/game", c.running, release, message), c.state);
        // Only the "not JSON" case is a failure with no expected message, because its text ends in
        // a detail that is not fixed.
        if (c.state == CheckState::check_failed && c.message.empty()) {
            EXPECT_EQ(message.rfind("the answer is not a JSON object (", 0), 0u) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(release.tag, c.release_read ? "v0.5.0" : "");
        EXPECT_EQ(version_text(release.version), c.release_read ? "0.5.0" : "0.0.0");
        if (c.release_read) {
            // This is the AppImage's size in sample_reply; the Windows package has 4740723. So it
            // shows that the check looked for the package of its own platform.
            EXPECT_EQ(release.package_size, 5814776);
        }
    }
}

TEST(UpdateCheck, StatusTextsAndTheReleasePage) {
    UpdateCheck check;
    check.reset("owner/game", "0.4.1", kDefaultReleasesApi);
    // The release and the message are filled in by hand, so the texts can be compared without a
    // request. Both stay the same for all states, and each text has to pick the parts it needs.
    ASSERT_TRUE(version_parse("0.5.0", check.release.version));
    check.message = "curl: (6) Could not resolve host: h";
    struct Case {
        CheckState state;
        std::string text;
    } cases[] = {
        {CheckState::not_checked, "not checked yet"},
        {CheckState::checking, "checking..."},
        {CheckState::up_to_date, "up to date (the latest release is 0.5.0)"},
        {CheckState::newer, "0.5.0 is available (you have 0.4.1)"},
        {CheckState::dev_build, "this is a development build (0.4.1); the latest release is 0.5.0"},
        {CheckState::no_curl, "curl was not found, and the check needs it: the release page has the latest"},
        {CheckState::check_failed, "the check failed: curl: (6) Could not resolve host: h"},
        {static_cast<CheckState>(9), "?"},
    };
    // The cast to 9 gives a value outside the named states, for which the text falls back to "?".
    for (const Case& c : cases) {
        check.state = c.state;
        EXPECT_EQ(update_status_text(check), c.text);
    }

    const std::string fallback = "https://github.com/owner/game/releases/latest";
    for (auto [page, expected] : std::vector<std::pair<std::string, std::string>>{
             {"https://github.com/owner/game/releases/tag/v0.5.0", "https://github.com/owner/game/releases/tag/v0.5.0"},
             {"", fallback},
             {"http://github.com/owner/game/releases/tag/v0.5.0", fallback},
             {"HTTPS://github.com/owner/game/releases/tag/v0.5.0", fallback},
             {"javascript:alert(1)", fallback},
         }) {
        check.release.page_url = page;
        EXPECT_EQ(release_page_for(check), expected) << page;
    }
}

// Puts a shell script in the place of curl through QLM_LAUNCHER_FAKE_CURL, so a check runs as a
// real child process without a network. The script reads answer.txt at each run, so a test sets
// the next answer by rewriting that file. fake is declared after dir and so goes first: the
// variable no longer names the script when its folder is removed.
class FakeCurlCheck : public ::testing::Test {
protected:
    // A curl that writes its arguments to args.txt and answers 200 with answer.txt.
    void SetUp() override {
        write_file(dir / "answer.txt", sample_reply());
        // The last printf supplies the status line that the real curl is asked for with -w. The
        // line break in front of it sets it apart from the answer, which does not end in one.
        fake.set(write_script(dir / "curl", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir / "args.txt" +
                                                "'\ncat '" + dir / "answer.txt" +
                                                "'\nprintf '\\n@kestrune-http-code 200\\n'\n"));
    }

    ScratchDir dir;
    scoped_env fake{"QLM_LAUNCHER_FAKE_CURL", nullptr};
};

TEST_F(FakeCurlCheck, ACheckAsksTheApiWithItsHeadersAndEndsWithItsVerdictAndTime) {
    UpdateCheck check;
    check.reset("owner/game", "0.4.1", "https://api.example");
    // Polling before any start is allowed and changes nothing.
    EXPECT_EQ(update_check_poll(check), CheckState::not_checked);
    update_check_start(check);
    EXPECT_EQ(check.state, CheckState::checking);
    // The wait goes on while the function gives 1 and returns its last value. The poll is more
    // than a question: it is what takes the finished request over into the check, so a check that
    // is started but not polled would stay at checking.
    ASSERT_EQ(wait_while_running([&] { return update_check_poll(check) == CheckState::checking ? 1 : 0; }), 0);
    EXPECT_EQ(check.state, CheckState::newer) << check.message;
    EXPECT_EQ(check.release.sha256, kLinuxDigest);
    EXPECT_GT(check.last_check, 0);
    EXPECT_EQ(update_status_text(check), "0.5.0 is available (you have 0.4.1)");
    EXPECT_EQ(release_page_for(check), "https://github.com/owner/game/releases/tag/v0.5.0");

    // The script wrote one argument to a line, so the line breaks in the searched texts make sure
    // that whole arguments match, in this order, with the address between the headers and -w.
    const std::string args = read_file(dir / "args.txt");
    EXPECT_NE(args.find("\n-H\nAccept: application/vnd.github+json\n-H\nX-GitHub-Api-Version: 2022-11-28\n"
                        "https://api.example/repos/owner/game/releases/latest\n-w\n"),
              std::string::npos)
        << args;
    EXPECT_NE(args.find("\n-A\n" + http_user_agent() + "\n"), std::string::npos) << args;
}

TEST_F(FakeCurlCheck, AFailedCheckForgetsTheEarlierReleaseAndFallsBackToTheRepositorysPage) {
    UpdateCheck check;
    check.reset("owner/game", "0.4.1", "https://api.example");
    update_check_start(check);
    ASSERT_EQ(wait_while_running([&] { return update_check_poll(check) == CheckState::checking ? 1 : 0; }), 0);
    ASSERT_EQ(check.state, CheckState::newer);

    // The same script now answers with something that is no JSON, which fails the second check
    // after a successful first one.
    write_file(dir / "answer.txt", "<html>");
    update_check_start(check);
    // The earlier result goes when the new verdict arrives and not at the start, so the release
    // remains known while a check is running.
    EXPECT_EQ(check.release.tag, "v0.5.0") << "a running check keeps the earlier release";
    ASSERT_EQ(wait_while_running([&] { return update_check_poll(check) == CheckState::checking ? 1 : 0; }), 0);
    EXPECT_EQ(check.state, CheckState::check_failed);
    EXPECT_EQ(check.release.tag, "");
    EXPECT_EQ(release_page_for(check), "https://github.com/owner/game/releases/latest");
}

TEST_F(FakeCurlCheck, WithoutARepositoryNoCheckStarts) {
    UpdateCheck check;
    // The first reset gives the check a repository, so the second one has to clear it and not
    // merely leave a new object empty.
    check.reset("owner/game", "0.6.1", kDefaultReleasesApi);
    check.reset("", "0.4.1", kDefaultReleasesApi);
    update_check_start(check);
    EXPECT_EQ(check.repository, "");
    EXPECT_EQ(update_check_poll(check), CheckState::not_checked);
    // State 0 means that the job never ran. The missing args.txt shows the same from the other
    // side, since the script writes it whenever it runs.
    EXPECT_EQ(check.job.state(), 0) << "no request was started";
    EXPECT_FALSE(file_exists(dir / "args.txt")) << "curl never ran";
}

TEST_F(FakeCurlCheck, AResetForgetsTheResultAndCancelsARunningRequest) {
    const std::string started = dir / "started";
    // exec turns the shell into the sleep itself, so killing the child ends the sleep too and
    // leaves no process behind. The touched file tells the test that the child is running, as a
    // cancel before that would show less.
    fake.set(write_script(dir / "slow-curl", "touch '" + started + "'\nexec sleep 60\n"));
    UpdateCheck check;
    check.reset("owner/game", "0.4.1", "https://api.example");
    update_check_start(check);
    ASSERT_EQ(wait_while_running([&] { return file_exists(started) ? 0 : 1; }), 0);
    // reset returns without waiting for the child: the state is not_checked at once, while the job
    // ends a little later.
    check.reset("owner/other", "0.4.2", "https://api.example");
    EXPECT_EQ(check.state, CheckState::not_checked);
    EXPECT_EQ(check.repository, "owner/other");
    EXPECT_EQ(check.version, "0.4.2");
    EXPECT_EQ(check.last_check, 0);
    // The job reports 1 while it runs and 2 when it has ended, cancelled or not.
    ASSERT_EQ(wait_while_running([&] { return check.job.state(); }), 2) << "the killed curl ends long before its sleep";
    EXPECT_EQ(check.job.result.kind, CurlOutcome::cancelled);
    // update_check_result would make check_failed of a cancelled request. After a reset its end
    // has to be passed over, or the new repository would show a failure that is not its own.
    EXPECT_EQ(update_check_poll(check), CheckState::not_checked) << "a cancelled request no longer counts";
}

using RealCurlCheck = CurlToLocalServer;

TEST_F(RealCurlCheck, ACheckAgainstALocalApi) {
    std::string error;
    ASSERT_TRUE(create_directories(server.www() + "/repos/owner/game/releases", &error)) << error;
    // The local server hands out files, so a file called latest at this path plays the API's
    // answer. Nothing is laid out for owner/none, which gives a real 404 from curl.
    write_file(server.www() + "/repos/owner/game/releases/latest", sample_reply());
    struct Case {
        const char* repository;
        CheckState state;
        std::string message;
    } cases[] = {
        {"owner/game", CheckState::newer, ""},
        {"owner/none", CheckState::check_failed, "owner/none has no published release (HTTP 404)"},
    };
    for (const Case& c : cases) {
        UpdateCheck check;
        // The server's own address serves as the API base, so the request takes the same way as
        // one to the public API.
        check.reset(c.repository, "0.4.1", server.base());
        update_check_start(check);
        ASSERT_EQ(wait_while_running([&] { return update_check_poll(check) == CheckState::checking ? 1 : 0; }), 0);
        EXPECT_EQ(check.state, c.state) << c.repository << ": " << check.message;
        EXPECT_EQ(check.message, c.message) << c.repository;
    }
}

}}  // namespace
