// Writes synthetic CD images for tests and tools: raw 2352-byte Mode 2 sectors with their
// headers and subheaders, an ISO 9660 tree of named files, XA audio and movie-stream sectors,
// and .cue sheets. Test fixtures only: no error correction codes, no real audio encoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    DISC_RAW_SECTOR = 2352,
    DISC_FORM1_DATA = 2048,
    DISC_FORM2_DATA = 2324,
    DISC_XA_GROUPS = 18,
    DISC_XA_GROUP = 128,
    DISC_STREAM_DATA = 2016,
};

// Subheader submode bits.
enum : uint8_t {
    DISC_SUB_EOR = 0x01,
    DISC_SUB_VIDEO = 0x02,
    DISC_SUB_AUDIO = 0x04,
    DISC_SUB_DATA = 0x08,
    DISC_SUB_REALTIME = 0x40,
    DISC_SUB_EOF = 0x80,
};

// Fills raw[0..2351]: sync, BCD header of lba (+150), mode 2, the subheader twice, then the
// payload (at most 2048 bytes for Form 1, 2324 with DISC_SUB_AUDIO or DISC_SUB_VIDEO),
// zero-padded.
void disc_make_sector(uint8_t* raw, uint32_t lba, uint8_t file, uint8_t channel, uint8_t submode,
                      uint8_t coding, const uint8_t* payload, size_t size);

// One XA sound group of 4-bit samples: parameter bytes of units 0..7 (range | filter << 4)
// and each unit's 28 signed nibbles (-8..7).
void disc_xa_group_4bit(uint8_t group[128], const uint8_t params[8], const int8_t nibbles[8][28]);
// One XA sound group of 8-bit samples: parameter bytes of units 0..3 and 28 signed bytes each.
void disc_xa_group_8bit(uint8_t group[128], const uint8_t params[4], const int8_t bytes[4][28]);
// A real-time XA audio sector carrying 18 groups (2304 bytes).
void disc_make_xa_sector(uint8_t* raw, uint32_t lba, uint8_t file, uint8_t channel, uint8_t coding,
                         const uint8_t groups[18 * 128]);
// A movie-stream sector: the 32-byte stream header (0x80010160, index, count, frame, the
// frame's size in bytes, width and height) and 2016 bytes of picture data.
void disc_make_stream_sector(uint8_t* raw, uint32_t lba, uint16_t index, uint16_t count,
                             uint32_t frame, const uint8_t data[2016], uint16_t width = 0, uint16_t height = 0,
                             uint32_t size = 0);

// An image with an ISO 9660 volume: sector 16 the primary volume descriptor, 17 the
// terminator, the root directory from 18, then subdirectories and files in the order added.
struct disc_builder {
    struct entry {
        std::string path;          // components separated by '\\', e.g. "DATA\\FILE.BIN;1"
        std::vector<uint8_t> data; // empty for a directory
        bool directory = false;
        uint32_t lba = 0;
    };
    std::vector<entry> entries;
    std::vector<std::vector<uint8_t>> extra; // raw sectors appended after the files
    uint32_t extra_lba = 0;                  // the first of them, set by disc_build
};

// Adds a file (its parent directories are made as needed).
void disc_add_file(disc_builder& b, const std::string& path, const std::vector<uint8_t>& data);
void disc_add_directory(disc_builder& b, const std::string& path);
// Appends a raw 2352-byte sector after the files (from extra_lba on once built).
void disc_add_raw(disc_builder& b, const uint8_t* raw);
// Lays the volume out and returns the image's bytes; entries' lba fields are filled in.
std::vector<uint8_t> disc_build(disc_builder& b);
// The sector of an added path after disc_build (0 when unknown).
uint32_t disc_lba_of(const disc_builder& b, const std::string& path);

// A cue sheet with one FILE line (quoted when asked) and one TRACK of the given mode.
std::string disc_cue_text(const std::string& image_name, bool quoted, const std::string& mode = "MODE2/2352");
// Writes bytes to a file; false on failure.
bool disc_write_file(const std::string& path, const void* data, size_t size);
inline bool disc_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    return disc_write_file(path, bytes.data(), bytes.size());
}
inline bool disc_write_file(const std::string& path, const std::string& text) {
    return disc_write_file(path, text.data(), text.size());
}
