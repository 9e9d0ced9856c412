// The version cases: what a release version is, how versions order, the packages' names and
// addresses, the reading of a release answer and the verdict of an update check.
#include <string>

#include "launcher/app_options.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/update/release_check.h"
#include "runtime/core/build_info.h"

namespace kestrune {

namespace {

// Runs version texts, a release answer built in memory and hand-made curl results through the
// parsers and the update verdict, and reports each outcome with selftest_check. selftest_versions
// is the way in: it covers parsing, ordering and names first, then calls release_answers and
// check_verdicts, which both work from an answer for 0.5.0. Most cases are rows of a table walked
// by a loop, with a fresh Release and error text for each row, so no result carries over to the
// next.
const char kWeb[] = "https://github.com/owner/game/releases/";

// The numbers are compared only after version_parse has returned true, so a text that is accepted
// but read into the wrong fields fails as well.
bool parses_as(const char* text, Version expected) {
    Version v;
    return version_parse(text, v) && v.major == expected.major && v.minor == expected.minor &&
           v.patch == expected.patch;
}

// Drops the parser's result, so it is only for texts known to be valid; a refused one would show
// up merely as a wrong comparison later.
Version parsed(const char* text) {
    Version v;
    version_parse(text, v);
    return v;
}

// Reads one answer for both platforms, then for a game it has no package for, and last goes
// through answers that must be refused.
void release_answers() {
    const std::string answer = selftest_release_json("0.5.0");
    struct Platform {
        const char* name;
        bool windows;
        int64_t size;
        std::string sha256;
    };
    // Both rows are read from the same answer, and only the windows flag selects the package. The
    // sizes and digests have to agree with what selftest_release_json puts into it.
    const Platform platforms[] = {
        {"Linux", false, 5814776, kSelftestAppImageDigest},
        {"Windows", true, 4740723, kSelftestWindowsDigest},
    };
    for (const Platform& p : platforms) {
        Release release;
        std::string error;
        bool ok = parse_release(answer, "quilmo", p.windows, release, error);
        selftest_check(ok && release.tag == "v0.5.0" && version_text(release.version) == "0.5.0" &&
                           release.name == "game v0.5.0" && release.page_url == std::string(kWeb) + "tag/v0.5.0",
                       {"the release's tag, name and page: ", error});
        std::string sha256 = p.sha256;
        // The expected digest is lowered before the comparison, so the parser must deliver lower
        // case whatever case the constant is written in.
        for (char& c : sha256) c = static_cast<char>(SDL_tolower(c));
        const std::string name = release_asset_name("quilmo", "0.5.0", p.windows);
        selftest_check(release.has_package && release.package_name == name &&
                           release.package_url == std::string(kWeb) + "download/v0.5.0/" + name &&
                           release.package_size == p.size && release.sha256 == sha256,
                       [&] { return std::string("the package for ") + p.name + ": its name, URL, size, SHA-256"; });
    }
    {
        Release release;
        std::string error;
        // Parsing succeeds and has_package alone tells that nothing fits, which keeps "no package
        // for this game" apart from "unreadable answer".
        selftest_check(parse_release(answer, "othergame", false, release, error) && !release.has_package,
                       "a release without this game's package is still a release");
    }
    // The other fields are filled in as in a usual release, so the tag is what the refusal is
    // about, and the error has to quote it.
    const std::string nightly = "{\n  \"html_url\": \"" + std::string(kWeb) +
                                "tag/nightly\",\n  \"tag_name\": \"nightly\",\n  \"name\": \"Nightly build\",\n"
                                "  \"assets\": []\n}\n";
    struct Refusal {
        std::string answer;
        const char* label;
        const char* error_holds;  // null: any error
    };
    // Half of a good answer ends inside its object and must be reported as no JSON object. "[]" is
    // complete JSON of the wrong kind, and for it any error text will do.
    const Refusal refusals[] = {
        {nightly, "a tag that is not vX.Y.Z is refused: ", "\"nightly\""},
        {answer.substr(0, answer.size() / 2), "a cut answer is refused: ", "not a JSON object"},
        {"[]", "an answer that is not an object is refused", nullptr},
    };
    for (const Refusal& r : refusals) {
        Release release;
        std::string error;
        bool ok = parse_release(r.answer, "quilmo", false, release, error);
        std::string label = r.label;
        // Labels of rows that look at the error end in ": ", so a failed check prints the text
        // that did not match.
        if (r.error_holds != nullptr) label += error;
        selftest_check(!ok && (r.error_holds == nullptr || error.find(r.error_holds) != std::string::npos), label);
    }
}

// The first table keeps the answer fixed and varies the running build's stamp; the second keeps
// the stamp at 0.4.1 and varies curl's result.
void check_verdicts() {
    const std::string answer = selftest_release_json("0.5.0");
    struct Stamp {
        const char* version;
        CheckState state;
    };
    // The release is 0.5.0, so 0.6.0 counts as up to date and no step back is offered. A stamp
    // with anything after its three numbers is a development build: "0.4.1-dirty" does not give
    // newer, although 0.4.1 is below 0.5.0.
    const Stamp stamps[] = {
        {"0.4.1", CheckState::newer},     {"0.5.0", CheckState::up_to_date},
        {"0.6.0", CheckState::up_to_date}, {"dev-abc1234", CheckState::dev_build},
        {"0.4.1-3-gabc1234", CheckState::dev_build}, {"0.4.1-dirty", CheckState::dev_build},
    };
    const CurlResult answered{CurlOutcome::ok, 200, answer, ""};
    for (const Stamp& s : stamps) {
        Release release;
        std::string message;
        CheckState state = update_check_result(answered, "owner/game", s.version, release, message);
        // The release must be filled in for every stamp, also when the verdict is up_to_date or
        // dev_build.
        selftest_check(state == s.state && version_text(release.version) == "0.5.0",
                       [&] { return std::string("the latest release against the stamp ") + s.version; });
    }
    struct Failure {
        CurlResult result;
        CheckState state;
        const char* label;
        const char* message_holds;  // null: the message is not looked at
    };
    const std::string not_found = "curl: (22) The requested URL returned error: 404";
    // The 404 and 403 rows carry the same curl text, so their different messages can only come
    // from the status number. The last row shows that status 200 is not enough: the body must
    // parse too.
    const Failure failures[] = {
        {{CurlOutcome::not_run, 0, "", "curl could not be run"}, CheckState::no_curl, "no curl: its own outcome",
         nullptr},
        {{CurlOutcome::failed, 404, "", not_found}, CheckState::check_failed, "HTTP 404: no release: ",
         "owner/game has no published release"},
        {{CurlOutcome::failed, 403, "", not_found}, CheckState::check_failed, "HTTP 403: the rate limit: ",
         "try again later"},
        {{CurlOutcome::ok, 200, "<html>", ""}, CheckState::check_failed, "an answer that is not JSON fails the check",
         nullptr},
    };
    for (const Failure& f : failures) {
        Release release;
        std::string message;
        CheckState state = update_check_result(f.result, "owner/game", "0.4.1", release, message);
        std::string label = f.label;
        if (f.message_holds != nullptr) label += message;
        selftest_check(state == f.state && (f.message_holds == nullptr || message.find(f.message_holds) != std::string::npos),
                       label);
    }
    UpdateCheck check;
    check.reset(AppOptions{}.repository, port_version, kDefaultReleasesApi);
    // The second reset must replace the repository left by the first. With an empty one, starting
    // has to leave the state at not_checked.
    check.reset("", "0.4.1", kDefaultReleasesApi);
    update_check_start(check);
    selftest_check(check.repository.empty() && update_check_poll(check) == CheckState::not_checked,
                   "no repository: no check");
}

}  // namespace

void selftest_versions() {
    selftest_check(parses_as("0.4.1", {0, 4, 1}), "version 0.4.1");
    selftest_check(parses_as("v10.20.30", {10, 20, 30}), "version v10.20.30");
    // The near misses matter most: a missing or fourth number, a leading blank, a capital V.
    // 1234567890 would fit in a signed 32-bit integer and is still refused, so the parser's limit
    // is tighter than overflow.
    const char* const refused[] = {"",          "v",          "0.4",      "0.4.",        "0.4.1-3-gabc1234",
                                   "0.4.1-dirty", "dev-abc1234", "dev-v0.4.1", "v0.4.1.2",  "0.4.x",
                                   " 0.4.1",    "V0.4.1",     "1234567890.0.0", "unknown"};
    for (const char* text : refused) {
        Version v;
        selftest_check(!version_parse(text, v), [&] { return std::string("not a release version: \"") + text + "\""; });
    }
    // As text "0.10.0" sorts before "0.9.9", because '1' is below '9'. As numbers the majors tie
    // and 10 beats 9, so the patch numbers are not reached.
    const Version a = parsed("0.10.0"), b = parsed("0.9.9"), x = parsed("1.0.0");
    selftest_check(version_compare(a, b) > 0 && version_compare(b, a) < 0 && version_compare(a, a) == 0,
                   "versions compare as three numbers (0.10.0 > 0.9.9)");
    selftest_check(version_compare(a, x) < 0 && version_text(x) == "1.0.0", "1.0.0 > 0.10.0");
    // Written out in full because release_answers takes its expected names from release_asset_name
    // itself; these literals are what pin the format.
    selftest_check(release_asset_name("game", "0.5.0", false) == "game-0.5.0-x86_64.AppImage" &&
                       release_asset_name("game", "0.5.0", true) == "game-0.5.0-windows-x86_64.zip",
                   "the packages' names");
    selftest_check(releases_api_url(kDefaultReleasesApi, "owner/game") ==
                           std::string(kDefaultReleasesApi) + "/repos/owner/game/releases/latest" &&
                       releases_page_url("owner/game") == std::string(kReleasesWeb) + "/owner/game/releases/latest",
                   "the API's and the browser's URLs");
    release_answers();
    check_verdicts();
}

}  // namespace kestrune
