// Whether a downloaded release is the one the release listing describes: the SHA-256 of the
// file against the listing's "sha256:" digest. Neither function changes or removes the file.
#pragma once
#include <string>

namespace kestrune {

// 64 lower-case hex digits, or empty with error set ("cannot read " + path + ": " + reason).
// The file is read in 64 KiB chunks, never whole.
std::string file_sha256(const std::string& path, std::string& error);
// The 64 digits of a digest written "sha256:" and 64 hex digits of either case, lower-cased;
// empty for any other text.
std::string sha256_digest_digits(const std::string& digest);
// True when the file's digest equals digest, "sha256:" and 64 hex digits of either case;
// false with error set otherwise (left alone on success).
bool verify_download(const std::string& path, const std::string& digest, std::string& error);

}  // namespace kestrune
