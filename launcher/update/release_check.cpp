// The release check: version rules, package names, the releases API's answer and the check
// that runs it through a curl job.
#include "launcher/update/release_check.h"

#include "launcher/launcher_log.h"
#include "launcher/update/download_verify.h"
#include "settings/json_value.h"

#include <SDL3/SDL.h>

#include <cstdio>

namespace kestrune {

const char kUpdateRepository[] = QLM_UPDATE_REPOSITORY;

namespace {

// Reads 1 to 9 decimal digits at text[at]; moves at past them.
bool read_number(const std::string& text, size_t& at, int32_t& out) {
    int32_t value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Nine digits give at most 999999999, which fits int32_t, so the multiplication below
        // cannot overflow. A tenth digit fails the read and leaves out untouched.
        if (++digits > 9) return false;
        value = value * 10 + (text[at++] - '0');
    }
    out = value;
    return digits > 0;
}

// A missing member and one of another type both read as empty, so callers need only one test.
std::string string_member(const JsonValue& object, std::string_view key) {
    const JsonValue* value = json_find_const(object, key);
    return value && value->type == JSON_STRING ? value->string : "";
}

// A size of 0 or more with any fraction dropped; -1 when absent, negative or too large for
// a whole number of bytes.
int64_t size_member(const JsonValue& object) {
    const JsonValue* size = json_find_const(object, "size");
    // The negated comparison also turns away NaN. The upper bound lies just under 2^63 (about
    // 9.22e18), which keeps the cast below defined; 1536.7 becomes 1536.
    if (!size || size->type != JSON_NUMBER || !(size->number >= 0) || size->number >= 9.2e18) return -1;
    return static_cast<int64_t>(size->number);
}

}  // namespace

// cancel returns at once, so the worker may still be ending when this returns. Setting the state
// to not_checked makes update_check_poll ignore that run, and its result is never judged against
// the new repository.
void UpdateCheck::reset(const std::string& repo, const std::string& running_version, const std::string& api) {
    job.cancel();
    repository = repo;
    version = running_version;
    releases_api = api;
    state = CheckState::not_checked;
    release = Release{};
    message.clear();
    last_check = 0;
}

// Takes an optional lower-case v, then three numbers with dots and nothing after them: "v1.4.0"
// and "1.4.0" are equal, "1.4" and "1.4.0-rc1" are refused. out is written only when the whole
// text fits.
bool version_parse(const std::string& text, Version& out) {
    size_t at = !text.empty() && text[0] == 'v' ? 1 : 0;
    Version v;
    if (!read_number(text, at, v.major) || at >= text.size() || text[at++] != '.') return false;
    if (!read_number(text, at, v.minor) || at >= text.size() || text[at++] != '.') return false;
    if (!read_number(text, at, v.patch) || at != text.size()) return false;
    out = v;
    return true;
}

// The first differing part decides, compared as a number: 1.10.0 is above 1.9.3 because 10 > 9,
// though as text it would sort below.
int version_compare(const Version& a, const Version& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Drops the v and any leading zeros of the parsed tag. parse_release builds the package name from
// this form, so a tag "v1.04.0" looks for a package of 1.4.0.
std::string version_text(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

// With "quilmo", "1.4.0" and false this gives "quilmo-1.4.0-x86_64.AppImage". parse_release
// compares the whole name, so a published package must be spelled exactly so.
std::string release_asset_name(const std::string& prefix, const std::string& version, bool windows) {
    return prefix + "-" + version + (windows ? "-windows-x86_64.zip" : "-x86_64.AppImage");
}

std::string build_asset_name(const std::string& version) { return release_asset_name("quilmo", version, false); }

// Empty counts as valid: update_check_start then simply does nothing.
bool update_repository_valid(const std::string& repository) {
    if (repository.empty()) return true;
    const size_t slash = repository.find('/');
    if (slash == std::string::npos) return false;
    // Split at the first slash only. A second slash lands in the second part, where the character
    // test refuses it, so "a/b/c" fails. "." and ".." are refused since they would act as path
    // steps in the URLs built from this.
    for (const std::string& part : {repository.substr(0, slash), repository.substr(slash + 1)}) {
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!SDL_isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

std::string releases_api_url(const std::string& api, const std::string& repository) {
    return api + "/repos/" + repository + "/releases/latest";
}

std::string releases_page_url(const std::string& repository) {
    return std::string(kReleasesWeb) + "/" + repository + "/releases/latest";
}

std::string releases_api_from_environment(const std::string& fallback) {
    const char* value = SDL_getenv("QLM_LAUNCHER_RELEASES_API");
    if (!value) return fallback;
    // A variable that is set but empty fails this test too, so it is logged and the fallback used.
    if (is_https_url(value)) return value;
    launcher_log(std::string("QLM_LAUNCHER_RELEASES_API is not an https address, ignored: ") + value);
    return fallback;
}

// Fills a local release and hands it to out only at the end, so a failure leaves out as it was. An
// answer without the expected package still succeeds; has_package is set only when an asset's name
// matches.
bool parse_release(const std::string& answer, const std::string& prefix, bool windows, Release& out,
                   std::string& error) {
    std::string parse_error;
    const JsonValue root = json_from_text(answer, &parse_error);
    if (root.type != JSON_OBJECT) {
        error = "the answer is not a JSON object";
        if (!parse_error.empty()) error += " (" + parse_error + ")";
        return false;
    }
    const JsonValue* tag = json_find_const(root, "tag_name");
    if (!tag || tag->type != JSON_STRING) {
        error = "the answer has no tag_name";
        return false;
    }
    Release release;
    if (!version_parse(tag->string, release.version)) {
        error = "the latest release's tag, \"" + tag->string + "\", is not vX.Y.Z";
        return false;
    }
    release.tag = tag->string;
    release.name = string_member(root, "name");
    release.page_url = string_member(root, "html_url");
    const std::string expected = release_asset_name(prefix, version_text(release.version), windows);
    const JsonValue* assets = json_find_const(root, "assets");
    if (assets && assets->type == JSON_ARRAY) {
        for (const JsonValue& asset : assets->elements) {
            if (asset.type != JSON_OBJECT || string_member(asset, "name") != expected) continue;
            release.has_package = true;
            release.package_name = expected;
            release.package_url = string_member(asset, "browser_download_url");
            release.package_size = size_member(asset);
            // Empty when the asset has no digest or one of another form; the release is accepted
            // all the same.
            release.sha256 = sha256_digest_digits(string_member(asset, "digest"));
            break;
        }
    }
    out = std::move(release);
    return true;
}

// Clears out and message first, so nothing of an earlier check stands beside the new outcome. The
// kind of the curl result is judged before its body, since the body is filled only when the kind
// is ok.
CheckState update_check_result(const CurlResult& result, const std::string& repository,
                               const std::string& running_version, Release& out, std::string& message) {
    out = Release{};
    message.clear();
    if (result.kind == CurlOutcome::not_run) {
        message = result.error;
        return CheckState::no_curl;
    }
    if (result.kind != CurlOutcome::ok) {
        const int32_t status = result.http_status;
        // These statuses get their own text in place of curl's error; any other failure passes
        // that error on.
        if (status == 403 || status == 429) {
            message = "GitHub refused the request (HTTP " + std::to_string(status) +
                      "; it allows 60 an hour from one address without an account): try again later";
        } else if (status == 404) {
            message = repository + " has no published release (HTTP 404)";
        } else {
            message = result.error;
        }
        return CheckState::check_failed;
    }
    if (!parse_release(result.body, "quilmo", false, out, message)) return CheckState::check_failed;
    // Parsed after the release, so a development build still has the latest release in out for the
    // status text.
    Version running;
    if (!version_parse(running_version, running)) return CheckState::dev_build;
    // Only a strictly higher release is newer: running 1.5.0 with 1.4.0 as the latest gives
    // up_to_date.
    return version_compare(out.version, running) > 0 ? CheckState::newer : CheckState::up_to_date;
}

// Calling this during a check replaces it, because start_get stops the previous run first.
void update_check_start(UpdateCheck& check) {
    if (check.repository.empty()) return;
    check.job.start_get(releases_api_url(check.releases_api, check.repository),
                        {"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"});
    check.state = CheckState::checking;
}

CheckState update_check_poll(UpdateCheck& check) {
    // The job is polled only while a check is on. Its state 2 means the worker is joined and the
    // result final; the next line then moves the state off checking, so each result is judged
    // once.
    if (check.state != CheckState::checking || check.job.state() != 2) return check.state;
    check.state = update_check_result(check.job.result, check.repository, check.version, check.release, check.message);
    SDL_Time now = 0;
    // Set after failed checks as well; 0 when the clock cannot be read.
    check.last_check = SDL_GetCurrentTime(&now) ? now : 0;
    return check.state;
}

std::string update_status_text(const UpdateCheck& check) {
    const std::string latest = version_text(check.release.version);
    switch (check.state) {
    case CheckState::not_checked: return "not checked yet";
    case CheckState::checking: return "checking...";
    case CheckState::up_to_date: return "up to date (the latest release is " + latest + ")";
    case CheckState::newer: return latest + " is available (you have " + check.version + ")";
    case CheckState::dev_build:
        return "this is a development build (" + check.version + "); the latest release is " + latest;
    case CheckState::no_curl: return "curl was not found, and the check needs it: the release page has the latest";
    case CheckState::check_failed: return "the check failed: " + check.message;
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// The page address comes from the server's answer and is used only when it is https. Otherwise, as
// when no release has been read yet, the address is built from the repository.
std::string release_page_for(const UpdateCheck& check) {
    return is_https_url(check.release.page_url) ? check.release.page_url : releases_page_url(check.repository);
}

}  // namespace kestrune
