// The release check: version texts, package names, the releases API's addresses and answer,
// and the check object the launcher starts and polls once a frame. No user interface; the
// download and the install of a release are not done here.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/update/curl.h"

namespace kestrune {

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
};

// The latest release as the releases API describes it.
struct Release {
    std::string tag;  // "tag_name" as given, such as "v0.5.0"
    Version version;
    std::string name;
    std::string page_url;  // "html_url"
    bool has_package = false;
    std::string package_name;
    std::string package_url;  // "browser_download_url"
    int64_t package_size = -1;
    std::string sha256;  // 64 lower-case hex digits, or empty when the answer gives none
};

enum class CheckState : int32_t {
    not_checked = 0,
    checking = 1,
    up_to_date = 2,  // the latest release is not newer than the running version
    newer = 3,
    dev_build = 4,   // the release was read, but the running version is no version text
    no_curl = 5,
    check_failed = 6,
};

// Where the releases API and the release pages live; AppOptions' default for the API.
inline constexpr const char* kDefaultReleasesApi = "https://api.github.com";
inline constexpr const char* kReleasesWeb = "https://github.com";
// The repository (owner/name) whose releases this build checks, chosen when the build is
// configured (QLM_UPDATE_REPOSITORY); empty, the default: no update checks at all.
extern const char kUpdateRepository[];
// An update source the release URLs can be built from: empty, or an owner and a name of
// letters, digits, "-", "_" and "." (neither "." nor "..") joined by one "/".
bool update_repository_valid(const std::string& repository);

struct UpdateCheck {
    std::string repository;    // owner/name; empty means no update checks at all
    std::string version;       // the running launcher's version text
    std::string releases_api;  // "https://" and the API's host
    CurlJob job;
    CheckState state = CheckState::not_checked;
    Release release;      // of the last check that read one; fresh after any other ending
    std::string message;  // why the last check ended in no_curl or check_failed
    int64_t last_check = 0;  // SDL_Time the last check ended; 0 when none or unknown

    // Cancels a running request (without waiting for it) and forgets every result.
    void reset(const std::string& repository, const std::string& version, const std::string& releases_api);
};

// An optional lower-case "v", then three numbers of 1 to 9 digits joined by "." and nothing
// else. out is written only on success.
bool version_parse(const std::string& text, Version& out);
// -1, 0 or 1: a older than, equal to, or newer than b.
int version_compare(const Version& a, const Version& b);
std::string version_text(const Version& version);

std::string release_asset_name(const std::string& prefix, const std::string& version_text, bool windows);
// The name of this build's package: the Linux AppImage.
std::string build_asset_name(const std::string& version_text);
std::string releases_api_url(const std::string& api, const std::string& repository);
std::string releases_page_url(const std::string& repository);
// $QLM_LAUNCHER_RELEASES_API when set and an https address, else fallback; a value that is
// not https is ignored with a "launcher: " line.
std::string releases_api_from_environment(const std::string& fallback);

// Reads the API's answer for the package of this prefix and platform. out is written only
// on success, error only on failure.
bool parse_release(const std::string& answer, const std::string& prefix, bool windows, Release& out,
                   std::string& error);
// The verdict on a finished request; out becomes a fresh release first, message empty.
CheckState update_check_result(const CurlResult& result, const std::string& repository,
                               const std::string& running_version, Release& out, std::string& message);

// Starts a check; nothing happens without a repository.
void update_check_start(UpdateCheck& check);
// Ends a finished check; called once a frame.
CheckState update_check_poll(UpdateCheck& check);
// One line for the user and the log.
std::string update_status_text(const UpdateCheck& check);
// The page "Release page" opens: the release's own when it is https, else the repository's.
std::string release_page_for(const UpdateCheck& check);

}  // namespace kestrune
