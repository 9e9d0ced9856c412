// The release check's reading of the releases API's answer, which comes from the network: any
// answer ends in a verdict; a refusal leaves a fresh release and a reason, a release read has
// a version text that reads back the same, its package is this build's and its digest is
// empty or 64 lower-case hexadecimal digits. The answer's bytes as a version text read back
// the same when they read at all.
#include <string>

#include "fuzz_support.h"
#include "launcher/update/release_check.h"

using namespace kestrune;

namespace {

bool same_version(const Version& a, const Version& b) { return version_compare(a, b) == 0; }

bool is_digest(const std::string& digits) {
    if (digits.empty()) return true;
    if (digits.size() != 64) return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void check_version_text(const std::string& text) {
    Version v{7, 7, 7};
    if (!version_parse(text, v)) {
        FUZZ_CHECK(v.major == 7 && v.minor == 7 && v.patch == 7);
        return;
    }
    Version again;
    FUZZ_CHECK(version_parse(version_text(v), again) && same_version(again, v));
    FUZZ_CHECK(v.major >= 0 && v.minor >= 0 && v.patch >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer((const char*)data, size);
    check_version_text(answer);

    UpdateCheck check;
    check.repository = "owner/game";
    check.version = "0.6.1";
    const CurlResult result{CurlOutcome::ok, 200, answer, ""};
    check.state = update_check_result(result, check.repository, check.version, check.release, check.message);
    const Release& r = check.release;
    FUZZ_CHECK(!update_status_text(check).empty());
    FUZZ_CHECK(is_https_url(release_page_for(check)));
    if (check.state == CheckState::check_failed) {
        FUZZ_CHECK(!check.message.empty());
        FUZZ_CHECK(r.tag.empty() && !r.has_package && r.package_name.empty() && r.package_size == -1 && r.sha256.empty());
        return 0;
    }
    FUZZ_CHECK(check.state == CheckState::newer || check.state == CheckState::up_to_date);
    FUZZ_CHECK(check.message.empty());
    Version tag;
    FUZZ_CHECK(version_parse(r.tag, tag) && same_version(tag, r.version));
    FUZZ_CHECK(is_digest(r.sha256));
    FUZZ_CHECK(r.package_size >= -1);
    FUZZ_CHECK(r.has_package ? r.package_name == build_asset_name(version_text(r.version)) : r.package_name.empty());
    return 0;
}
