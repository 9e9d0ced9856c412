// Stored zips: local entries, then the central directory and the end record, little-endian.
#include "launcher/selftest/stored_zip.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>
#include <zlib.h>

#include <vector>

#include "launcher/remove_tree.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Packs a folder into an uncompressed zip held in a string, and unpacks such a zip to disk.
// Packing gathers names and contents first, then writes the local records while building the
// matching central records beside them, and appends the directory and end record last. Unpacking
// walks the local records from offset 0 and checks the bounds, name and CRC of an entry before
// writing it. The reading helpers do no range checks, so their callers test the remaining length
// first.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint64_t kLocalHeaderSize = 30;
// A DOS date packs years since 1980, month and day: 0 << 9 | 1 << 5 | 1 is 0x21, 1 January 1980.
// Being fixed, it keeps the archive's bytes independent of when it is packed.
constexpr uint16_t kDate1980 = 0x0021;
constexpr uint32_t kFolderAttributes = 0x10;

void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: kLocalSignature comes out as the bytes 50 4B 03 04, the "PK\3\4" that the
// extractor compares a cut record with.
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The casts matter where char is signed: a byte 0xF0 would widen with its high bits set and spoil
// the OR. The byte at + 1 must exist.
uint32_t get16(const std::string& in, uint64_t at) {
    return static_cast<uint8_t>(in[at]) | static_cast<uint32_t>(static_cast<uint8_t>(in[at + 1])) << 8;
}

uint32_t get32(const std::string& in, uint64_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

struct PackEntry {
    std::string name;
    std::string data;
};

}  // namespace

uint32_t zip_crc32(const std::string& data) {
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

bool stored_zip_pack(const std::string& folder, std::string& archive, std::string& error) {
    // Names start with folder exactly as passed, so an absolute folder gives names that
    // stored_zip_extract refuses. For "rel" holding "a", the entries are "rel/" and "rel/a".
    std::vector<PackEntry> entries = {{folder + "/", ""}};
    for (const TreeEntry& listed : list_tree(folder)) {
        const std::string path = path_join(folder, listed.path);
        if (listed.kind == PATH_FOLDER) {
            entries.push_back({path + "/", ""});
            continue;
        }
        if (listed.kind != PATH_FILE) {
            error = "cannot pack " + path + ": neither a file nor a folder";
            return false;
        }
        PackEntry entry{path, ""};
        if (!read_text_file(path, entry.data, &error)) return false;
        entries.push_back(entry);
    }

    // Reached only after everything was read, so a failed pack leaves the caller's archive as it
    // was.
    archive.clear();
    std::string central;
    for (PackEntry& entry : entries) {
        for (char& c : entry.name)
            if (c == '\\') c = '/';
        const bool is_folder = entry.name.back() == '/';
        const uint32_t size = static_cast<uint32_t>(entry.data.size());
        // These 26 bytes are the same in both records: after the signature locally, after
        // signature and "version made by" centrally. Both sizes are equal because the data is
        // stored as is.
        std::string header;  // from the version needed to the extra length
        put16(header, 20);
        put16(header, 0);
        put16(header, 0);
        put16(header, 0);
        put16(header, kDate1980);
        put32(header, zip_crc32(entry.data));
        put32(header, size);
        put32(header, size);
        put16(header, static_cast<uint32_t>(entry.name.size()));
        put16(header, 0);

        // Taken before the record is appended: after a first entry "a/" of 30 + 2 + 0 bytes, the
        // second entry's offset is 32.
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        put32(archive, kLocalSignature);
        archive += header + entry.name + entry.data;

        put32(central, kCentralSignature);
        put16(central, 20);
        central += header;
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, is_folder ? kFolderAttributes : 0);
        put32(central, offset);
        central += entry.name;
    }
    const uint32_t central_offset = static_cast<uint32_t>(archive.size());
    archive += central;
    put32(archive, kEndSignature);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<uint32_t>(entries.size()));
    put16(archive, static_cast<uint32_t>(entries.size()));
    put32(archive, static_cast<uint32_t>(central.size()));
    put32(archive, central_offset);
    put16(archive, 0);
    return true;
}

bool stored_zip_extract(const std::string& zip_name, const std::string& archive, const std::string& folder,
                        std::string& error) {
    const uint64_t size = archive.size();
    const std::string not_stored = "stand-in tar: " + zip_name + ": not a stored zip entry";
    if (size < kLocalHeaderSize || get32(archive, 0) != kLocalSignature) {
        error = "stand-in tar: Error opening archive: " + zip_name + " is not a zip";
        return false;
    }
    uint64_t at = 0;
    while (at < size) {
        // A record cut before its signature is complete is a cut header when it begins like one.
        const uint64_t left = size - at;
        if (left < 4) {
            if (archive.compare(at, left, std::string("PK\3\4", 4), 0, left) == 0) {
                error = not_stored;
                return false;
            }
            return true;
        }
        if (get32(archive, at) != kLocalSignature) return true;
        // Header, name and extra field are checked to lie inside the archive before they are read.
        if (left < kLocalHeaderSize) {
            error = not_stored;
            return false;
        }
        const uint32_t flags = get16(archive, at + 6);
        const uint32_t method = get16(archive, at + 8);
        const uint32_t crc = get32(archive, at + 14);
        const uint64_t data_size = get32(archive, at + 18);
        const uint64_t name_length = get16(archive, at + 26);
        const uint64_t extra_length = get16(archive, at + 28);
        const uint64_t data_at = at + kLocalHeaderSize + name_length + extra_length;
        // The order counts: data_at > size is tested first, so size - data_at cannot wrap below
        // zero.
        if (method != 0 || (flags & 0x08) != 0 || data_at > size || data_size > size - data_at) {
            error = not_stored;
            return false;
        }
        const std::string name = archive.substr(at + kLocalHeaderSize, name_length);
        const std::string data = archive.substr(data_at, data_size);
        // Any ".." refuses the entry, even inside a name such as "a..b", so no name climbs out of
        // folder. The CRC is compared here, before anything of this entry reaches the disk.
        if (name.empty() || name[0] == '/' || path_is_absolute(name) || name.find("..") != std::string::npos || zip_crc32(data) != crc) {
            error = "stand-in tar: " + zip_name + ": a bad entry";
            return false;
        }
        const std::string target = path_join(folder, name);
        if (name.back() == '/') {
            create_directories(target, nullptr);
        } else if (!create_directories(path_dir(target), nullptr) ||
                   !SDL_SaveFile(target.c_str(), data.data(), data.size())) {
            error = "stand-in tar: cannot write " + target;
            return false;
        }
        chmod(target.c_str(), 0755);
        at = data_at + data_size;
    }
    return true;
}

}  // namespace kestrune
