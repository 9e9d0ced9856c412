// The SHA-256 check of a downloaded release against the release listing's digest.
#include "launcher/update/download_verify.h"

#include "runtime/core/sha.h"

#include <SDL3/SDL.h>

#include <string_view>
#include <vector>

namespace kestrune {

// An empty return is the only failure signal, and verify_download tests for it. A file of no bytes
// is not a failure: the loop takes no turn and the digest of empty input comes back.
std::string file_sha256(const std::string& path, std::string& error) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io) {
        error = "cannot read " + path + ": " + SDL_GetError();
        return "";
    }
    sha256_ctx ctx;
    sha256_init(&ctx);
    std::vector<char> buffer(65536);
    size_t n;
    while ((n = SDL_ReadIO(io, buffer.data(), buffer.size())) > 0) sha256_update(&ctx, buffer.data(), n);
    // A read error is not taken for the end of the file.
    const bool failed = SDL_GetIOStatus(io) == SDL_IO_STATUS_ERROR;
    // Copied before SDL_CloseIO, because closing the stream may itself replace SDL's error text.
    const std::string reason = failed ? SDL_GetError() : "";
    SDL_CloseIO(io);
    if (failed) {
        error = "cannot read " + path + ": " + reason;
        return "";
    }
    uint8_t digest[32];
    // 64 digits and the terminating null that the conversion to std::string on return relies on.
    char hex[65];
    sha256_final(&ctx, digest);
    sha256_hex(digest, hex);
    return hex;
}

std::string sha256_digest_digits(const std::string& digest) {
    static constexpr std::string_view prefix = "sha256:";
    // Exactly 7 + 64 = 71 characters, so the loop below sees 64 of them. The prefix is
    // case-sensitive, the digits are not.
    if (digest.size() != prefix.size() + 64 || digest.compare(0, prefix.size(), prefix) != 0) return "";
    std::string digits = digest.substr(prefix.size());
    for (char& c : digits) {
        if (!SDL_isxdigit(static_cast<unsigned char>(c))) return "";
        c = static_cast<char>(SDL_tolower(static_cast<unsigned char>(c)));
    }
    return digits;
}

bool verify_download(const std::string& path, const std::string& digest, std::string& error) {
    // Parsed before the file is opened, so a malformed digest costs no read, and an empty expected
    // text never reaches the comparison below.
    const std::string expected = sha256_digest_digits(digest);
    if (expected.empty()) {
        error = "the release's digest \"" + digest + "\" is not \"sha256:\" and 64 hex digits";
        return false;
    }
    const std::string actual = file_sha256(path, error);
    // file_sha256 has already set error.
    if (actual.empty()) return false;
    if (actual == expected) return true;
    error = "the download " + path + " is damaged or not the release: its SHA-256 is " + actual + ", the release's " +
            expected;
    return false;
}

}  // namespace kestrune
