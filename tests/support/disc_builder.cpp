// Synthetic CD images for tests: sectors, an ISO 9660 tree, XA and stream sectors, cue sheets.
#include "support/disc_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Packs two decimal digits into one byte, tens in the high nibble: 74 becomes 0x74. The value must
// stay below 100, or the tens no longer fit their nibble.
uint8_t bcd(uint32_t v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
// ISO 9660 stores such numbers twice, little-endian and then big-endian, so this fills eight
// bytes: 18 gives 12 00 00 00 00 00 00 12 in hex.
void put_both32(uint8_t* p, uint32_t v) {
    put_le32(p, v);
    for (int i = 0; i < 4; i++) p[4 + i] = (uint8_t)(v >> (8 * (3 - i)));
}

// A name without a backslash has the parent "", which is also the root's path in dir_layout;
// disc_build relies on that match to hang top-level entries on the root.
std::string parent_of(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}
std::string leaf_of(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first match wins, so a file path added twice resolves to the earlier entry. The root has no
// entry and gives -1.
int find_entry(const disc_builder& b, const std::string& path) {
    for (size_t i = 0; i < b.entries.size(); i++)
        if (b.entries[i].path == path) return (int)i;
    return -1;
}

// 33 fixed bytes plus the name, padded to an even length: a name of 1 byte takes 34, one of 2
// bytes takes 36.
uint32_t record_length(size_t name_length) { return (uint32_t)(33 + name_length + (name_length % 2 == 0 ? 1 : 0)); }

// One directory record at p: extent, size, flags and name.
uint32_t write_record(uint8_t* p, uint32_t extent, uint32_t size, bool directory, const std::string& name) {
    // The length is stored in one byte, so a name may have at most 221 bytes (a record of 254).
    uint32_t length = record_length(name.size());
    // Clearing first leaves the padding byte and the fields not set below, such as the date, at
    // zero.
    memset(p, 0, length);
    p[0] = (uint8_t)length;
    put_both32(p + 2, extent);
    put_both32(p + 10, size);
    p[25] = directory ? 0x02 : 0x00;
    // Bytes 28 to 31 hold the volume sequence number 1 in both byte orders: 01 00 00 01.
    p[28] = 1;
    p[31] = 1;
    p[32] = (uint8_t)name.size();
    memcpy(p + 33, name.data(), name.size());
    return length;
}

// A directory while disc_build works. Children are indices into the builder's entries, and lba and
// sectors must be settled before a record that points here is written.
struct dir_layout {
    std::string path;             // "" for the root
    std::vector<int> children;    // entry indices
    uint32_t lba = 0;
    uint32_t sectors = 1;
};

// Records of a directory packed into sectors: records never cross a sector's end.
uint32_t directory_sectors(const disc_builder& b, const dir_layout& d) {
    // The first sector opens with the records for the directory itself and its parent, 34 bytes
    // each, so children start at 68. Later sectors have no such records and start at 0.
    uint32_t sectors = 1, offset = 2 * record_length(1);
    for (int child : d.children) {
        uint32_t length = record_length(leaf_of(b.entries[(size_t)child].path).size());
        // The same rule as in disc_build's record loop; if the two differed, records could run
        // past the buffer sized from this count. At offset 2030 a record of 46 bytes would end at
        // 2076, so it opens a new sector.
        if (offset + length > DISC_FORM1_DATA) {
            sectors++;
            offset = 0;
        }
        offset += length;
    }
    return sectors;
}

} // namespace

void disc_make_sector(uint8_t* raw, uint32_t lba, uint8_t file, uint8_t channel, uint8_t submode,
                      uint8_t coding, const uint8_t* payload, size_t size) {
    memset(raw, 0, DISC_RAW_SECTOR);
    raw[0] = 0x00;
    memset(raw + 1, 0xFF, 10);
    raw[11] = 0x00;
    // Disc time starts 150 sectors (two seconds) before lba 0, with 75 sectors a second and 4500 a
    // minute: lba 18 becomes 168, or 00:02:18.
    uint32_t a = lba + 150;
    raw[12] = bcd(a / 4500);
    raw[13] = bcd((a / 75) % 60);
    raw[14] = bcd(a % 75);
    raw[15] = 2;
    const uint8_t sub[4] = {file, channel, submode, coding};
    memcpy(raw + 16, sub, 4);
    memcpy(raw + 20, sub, 4);
    // The submode alone decides how much payload fits; anything longer is cut without notice. A
    // null payload leaves the data area zero.
    size_t limit = (submode & (DISC_SUB_AUDIO | DISC_SUB_VIDEO)) ? DISC_FORM2_DATA : DISC_FORM1_DATA;
    if (payload) memcpy(raw + 24, payload, size < limit ? size : limit);
}

void disc_xa_group_4bit(uint8_t group[128], const uint8_t params[8], const int8_t nibbles[8][28]) {
    memset(group, 0, 128);
    for (int u = 0; u < 8; u++) {
        group[4 + u] = params[u];
        for (int i = 0; i < 28; i++) {
            // Each sample index i owns four bytes, shared by eight units: the even unit takes the
            // low nibble and the odd one the high. Masking keeps the neighbour's nibble, so the
            // units can be written in any order. Unit 7's sample 27 lands in the high nibble of
            // byte 127.
            uint8_t& byte = group[16 + 4 * i + u / 2];
            uint8_t n = (uint8_t)(nibbles[u][i] & 0x0F);
            byte = (u & 1) ? (uint8_t)((byte & 0x0F) | (n << 4)) : (uint8_t)((byte & 0xF0) | n);
        }
    }
    // The console's groups repeat the parameter bytes around them; the decoder reads 4..11.
    memcpy(group, group + 4, 4);
    memcpy(group + 12, group + 8, 4);
}

void disc_xa_group_8bit(uint8_t group[128], const uint8_t params[4], const int8_t bytes[4][28]) {
    memset(group, 0, 128);
    for (int u = 0; u < 4; u++) {
        group[4 + u] = params[u];
        group[8 + u] = params[u];
        // Here a sample fills a whole byte, so the same four bytes per sample index serve only
        // four units.
        for (int i = 0; i < 28; i++) group[16 + 4 * i + u] = (uint8_t)bytes[u][i];
    }
}

void disc_make_xa_sector(uint8_t* raw, uint32_t lba, uint8_t file, uint8_t channel, uint8_t coding,
                         const uint8_t groups[18 * 128]) {
    // The audio bit raises the payload limit to 2324 bytes; under the 2048 limit the 2304 bytes of
    // groups would be cut.
    disc_make_sector(raw, lba, file, channel, DISC_SUB_AUDIO | DISC_SUB_REALTIME, coding, groups, 18 * 128);
}

void disc_make_stream_sector(uint8_t* raw, uint32_t lba, uint16_t index, uint16_t count,
                             uint32_t frame, const uint8_t data[2016], uint16_t width, uint16_t height,
                             uint32_t size) {
    // 32 + 2016 bytes is exactly the 2048 a sector without the audio and video bits can carry.
    // Header bytes 20 to 31 stay zero, as does the picture when data is null.
    uint8_t payload[32 + DISC_STREAM_DATA] = {};
    put_le32(payload, 0x80010160);
    payload[4] = (uint8_t)index;
    payload[5] = (uint8_t)(index >> 8);
    payload[6] = (uint8_t)count;
    payload[7] = (uint8_t)(count >> 8);
    put_le32(payload + 8, frame);
    put_le32(payload + 12, size);
    payload[16] = (uint8_t)width;
    payload[17] = (uint8_t)(width >> 8);
    payload[18] = (uint8_t)height;
    payload[19] = (uint8_t)(height >> 8);
    if (data) memcpy(payload + 32, data, DISC_STREAM_DATA);
    disc_make_sector(raw, lba, 1, 1, DISC_SUB_DATA | DISC_SUB_REALTIME, 0, payload, sizeof payload);
}

void disc_add_directory(disc_builder& b, const std::string& path) {
    // The root and paths already present end the recursion. Parents are pushed before their
    // children, so adding "A\\B" yields the entry A and then A\B.
    if (path.empty() || find_entry(b, path) >= 0) return;
    disc_add_directory(b, parent_of(path));
    disc_builder::entry e;
    e.path = path;
    e.directory = true;
    b.entries.push_back(e);
}

void disc_add_file(disc_builder& b, const std::string& path, const std::vector<uint8_t>& data) {
    disc_add_directory(b, parent_of(path));
    disc_builder::entry e;
    e.path = path;
    e.data = data;
    b.entries.push_back(e);
}

// Copies the sector, so the caller may reuse its buffer.
void disc_add_raw(disc_builder& b, const uint8_t* raw) { b.extra.emplace_back(raw, raw + DISC_RAW_SECTOR); }

// Works in two stages: every directory and file first gets its place, then the bytes are written.
// Directory records hold the addresses of their children, so no record can be written before the
// whole layout is known.
std::vector<uint8_t> disc_build(disc_builder& b) {
    // The single element made here is the root, with the path "", and it must stay at index 0: the
    // volume descriptor and the parent search below use dirs[0].
    std::vector<dir_layout> dirs(1);
    for (size_t i = 0; i < b.entries.size(); i++)
        if (b.entries[i].directory) dirs.push_back(dir_layout{b.entries[i].path, {}, 0, 1});
    for (size_t i = 0; i < b.entries.size(); i++) {
        std::string parent = parent_of(b.entries[i].path);
        for (dir_layout& d : dirs)
            if (d.path == parent) d.children.push_back((int)i);
    }
    // Sectors 0 to 15 are the volume's system area and stay blank; 16 and 17 take the two
    // descriptors.
    uint32_t next = 18;
    for (dir_layout& d : dirs) {
        d.sectors = directory_sectors(b, d);
        d.lba = next;
        next += d.sectors;
        int self = find_entry(b, d.path);
        if (self >= 0) b.entries[(size_t)self].lba = d.lba;
    }
    for (disc_builder::entry& e : b.entries) {
        if (e.directory) continue;
        e.lba = next;
        // Rounds up to whole sectors: 3000 bytes take 2. An empty file takes none and shares its
        // lba with whatever comes next.
        next += (uint32_t)((e.data.size() + DISC_FORM1_DATA - 1) / DISC_FORM1_DATA);
    }
    b.extra_lba = next;
    uint32_t total = next + (uint32_t)b.extra.size();

    std::vector<uint8_t> image((size_t)total * DISC_RAW_SECTOR);
    auto sector = [&](uint32_t lba) { return image.data() + (size_t)lba * DISC_RAW_SECTOR; };
    // Gives every sector before the extra ones a valid header, including those nothing else fills;
    // the later calls replace whole sectors.
    for (uint32_t lba = 0; lba < next; lba++) disc_make_sector(sector(lba), lba, 0, 0, DISC_SUB_DATA, 0, nullptr, 0);

    uint8_t pvd[DISC_FORM1_DATA] = {};
    pvd[0] = 1;
    memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    put_both32(pvd + 80, total);
    write_record(pvd + 156, dirs[0].lba, dirs[0].sectors * DISC_FORM1_DATA, true, std::string(1, '\0'));
    disc_make_sector(sector(16), 16, 0, 0, DISC_SUB_DATA | DISC_SUB_EOR, 0, pvd, sizeof pvd);
    uint8_t end[DISC_FORM1_DATA] = {};
    end[0] = 255;
    memcpy(end + 1, "CD001", 5);
    end[6] = 1;
    disc_make_sector(sector(17), 17, 0, 0, DISC_SUB_DATA | DISC_SUB_EOR | DISC_SUB_EOF, 0, end, sizeof end);

    for (const dir_layout& d : dirs) {
        std::vector<uint8_t> bytes((size_t)d.sectors * DISC_FORM1_DATA);
        uint32_t size = d.sectors * DISC_FORM1_DATA;
        // The root counts as its own parent, as ISO 9660 wants it.
        const dir_layout* parent = &dirs[0];
        for (const dir_layout& p : dirs)
            if (!d.path.empty() && p.path == parent_of(d.path)) parent = &p;
        // The one-byte names 0 and 1 stand for the directory itself and its parent.
        uint32_t offset = write_record(bytes.data(), d.lba, size, true, std::string(1, '\0'));
        offset += write_record(bytes.data() + offset, parent->lba, parent->sectors * DISC_FORM1_DATA, true,
                               std::string(1, '\1'));
        for (int child : d.children) {
            const disc_builder::entry& e = b.entries[(size_t)child];
            std::string name = leaf_of(e.path);
            if (offset % DISC_FORM1_DATA + record_length(name.size()) > DISC_FORM1_DATA)
                offset = (offset / DISC_FORM1_DATA + 1) * DISC_FORM1_DATA;
            // A directory entry has no data of its own, so its size comes from its layout, in
            // whole sectors.
            uint32_t child_size = (uint32_t)e.data.size();
            if (e.directory)
                for (const dir_layout& c : dirs)
                    if (c.path == e.path) child_size = c.sectors * DISC_FORM1_DATA;
            offset += write_record(bytes.data() + offset, e.lba, child_size, e.directory, name);
        }
        for (uint32_t s = 0; s < d.sectors; s++)
            disc_make_sector(sector(d.lba + s), d.lba + s, 0, 0, DISC_SUB_DATA, 0,
                             bytes.data() + (size_t)s * DISC_FORM1_DATA, DISC_FORM1_DATA);
    }
    for (const disc_builder::entry& e : b.entries) {
        if (e.directory) continue;
        for (size_t at = 0; at < e.data.size(); at += DISC_FORM1_DATA) {
            uint32_t lba = e.lba + (uint32_t)(at / DISC_FORM1_DATA);
            // The last piece may be short, and disc_make_sector pads it with zeros: 3000 bytes go
            // out as 2048 and 952.
            size_t n = std::min<size_t>(e.data.size() - at, DISC_FORM1_DATA);
            disc_make_sector(sector(lba), lba, 0, 0, DISC_SUB_DATA, 0, e.data.data() + at, n);
        }
    }
    // Extra sectors are copied unchanged, so their headers keep the lba they were made with,
    // wherever they land.
    for (size_t i = 0; i < b.extra.size(); i++) memcpy(sector(next + (uint32_t)i), b.extra[i].data(), DISC_RAW_SECTOR);
    return image;
}

uint32_t disc_lba_of(const disc_builder& b, const std::string& path) {
    int i = find_entry(b, path);
    // 0 can mean unknown because disc_build places nothing below sector 18; before the build every
    // entry also reads 0.
    return i < 0 ? 0 : b.entries[(size_t)i].lba;
}

std::string disc_cue_text(const std::string& image_name, bool quoted, const std::string& mode) {
    std::string name = quoted ? "\"" + image_name + "\"" : image_name;
    return "FILE " + name + " BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
}

bool disc_write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write; its result also
    // catches data that failed only when flushed.
    return fclose(f) == 0 && ok;
}
