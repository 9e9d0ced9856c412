// The self-test's stand-in for tar's zip work: a folder packed into a zip of stored entries,
// and such a zip unpacked with every entry checked first. Not a general zip reader: compressed
// entries and trailing data descriptors are refused.
#pragma once
#include <cstdint>
#include <string>

namespace kestrune {

// The zip CRC-32 (reflected polynomial 0xEDB88320, start value all ones, result complemented),
// as zlib computes it.
uint32_t zip_crc32(const std::string& data);

// The archive of folder: folder + "/" first, then everything below it (link-safe listing, in
// byte order), names as folder gives them with "/" between components; a folder's name ends in
// "/" and its external attributes are 0x10. False with error when an entry is neither a file
// nor a folder or cannot be read.
bool stored_zip_pack(const std::string& folder, std::string& archive, std::string& error);

// Unpacks the zip's local entries into folder, stopping at the first record that is not one;
// every target gets the mode 0755. False with error (the line stand-in tar prints, naming
// zip_name) on the first bad entry; entries written before it stay.
bool stored_zip_extract(const std::string& zip_name, const std::string& archive, const std::string& folder,
                        std::string& error);

}  // namespace kestrune
