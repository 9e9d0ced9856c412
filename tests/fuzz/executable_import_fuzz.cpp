// The disc import as --print-game-data runs it, over a disc whose boot executable is a small
// image (code_image.h): its header's entry and gp, its body the input's pieces. Every item of
// the game's catalog is located in it: the code locators follow its code to their candidates and
// run each item's check on them, the pointers and series are searched, what is found converted.
// The disc holds SYSTEM.CNF and the executable only: the overlays' files are not there. After the
// image, "PINS" and pins of 12 bytes each make the game data manifest the import reads: the
// item's index in the catalog (16 bits, little-endian, taken modulo the count), its address and
// size (32 bits each), its stride and a flags byte (1: signed, 2: a digest other than the bytes').
// The target takes each pin into the image and writes its digest of the image's bytes there, so
// that a pin of any size reaches the item's check and its copy. The seeds are the compiled test
// images' items, each its slot's word, its function with the functions it calls and the tables
// they read, and each again pinned where its symbol lies (fuzz-game-seeds).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code_image.h"
#include "fuzz_support.h"
#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/bytes.h"
#include "runtime/core/sha.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"

namespace {

constexpr uint32_t exe_file_most = PSX_EXE_HEADER + (CONSOLE_RAM_END - CONSOLE_RAM_START);
constexpr const char* exe_path = "FUZZ.EXE;1";

std::vector<uint8_t> volume; // SYSTEM.CNF and an executable file of the most bytes
uint32_t exe_lba;
std::vector<uint8_t> exe_file; // this input's executable: header and body
FILE* report;
std::vector<std::string> item_names; // the catalog's, in its order

constexpr char pins_mark[] = {'P', 'I', 'N', 'S'};
constexpr size_t pin_bytes = 12;

// The volume's sectors, the executable's from this input's file.
bool read_sector(uint32_t lba, uint8_t* raw) {
    if (lba >= exe_lba && lba - exe_lba < exe_file_most / DISC_FORM1_DATA) {
        const size_t at = (size_t)(lba - exe_lba) * DISC_FORM1_DATA;
        const size_t n = at < exe_file.size() ? std::min<size_t>(DISC_FORM1_DATA, exe_file.size() - at) : 0;
        disc_make_sector(raw, lba, 0, 0, DISC_SUB_DATA, 0, exe_file.data() + at, n);
        return true;
    }
    if (((size_t)lba + 1) * DISC_RAW_SECTOR > volume.size()) return false;
    memcpy(raw, volume.data() + (size_t)lba * DISC_RAW_SECTOR, DISC_RAW_SECTOR);
    return true;
}

// The manifest of the pins in data (pin_bytes each), each with the digest of the image's bytes it
// names; empty without a pin.
std::string manifest_of(const uint8_t* data, size_t size, const boot_executable& exe) {
    std::string text;
    for (size_t at = 0; at + pin_bytes <= size && !item_names.empty(); at += pin_bytes) {
        const uint8_t* pin = data + at;
        const std::string& name = item_names[(pin[0] | pin[1] << 8) % item_names.size()];
        // A place outside the image is taken into it, and a size past its end cut there: a pin
        // the import refuses for where it lies tells little.
        uint32_t address = le32(pin + 2), bytes = le32(pin + 6);
        if (address - exe.address >= exe.size) address = exe.address + address % exe.size;
        const uint32_t room = exe.size - (address - exe.address);
        if (bytes > room) bytes %= room + 1;
        char hex[65] = "";
        if (const uint8_t* held = boot_executable_at(exe, address, bytes)) {
            uint8_t sum[32];
            sha256_buffer(held, bytes, sum);
            sha256_hex(sum, hex);
        } else {
            memset(hex, '0', 64);
        }
        if (pin[11] & 2) hex[0] = hex[0] == '0' ? '1' : '0';
        char entry[256];
        snprintf(entry, sizeof entry,
                 "%s{\"name\": \"%s\", \"address\": \"0x%08X\", \"size\": %u, \"stride\": %u, \"signed\": %s, "
                 "\"sha256\": \"%s\"}",
                 text.empty() ? "" : ", ", name.c_str(), address, bytes, pin[10], pin[11] & 1 ? "true" : "false", hex);
        text += entry;
    }
    return text.empty() ? text : "{\"items\": [" + text + "]}";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    disc_builder b;
    const std::string cnf = std::string("BOOT = cdrom:\\") + exe_path + "\r\n";
    disc_add_file(b, "SYSTEM.CNF;1", std::vector<uint8_t>(cnf.begin(), cnf.end()));
    disc_add_file(b, exe_path, std::vector<uint8_t>(exe_file_most));
    volume = disc_build(b);
    exe_lba = disc_lba_of(b, exe_path);
    report = fopen("/dev/null", "w");
    import_scope scope; // the declaration readies the field's tables: undone with it
    const game_data_catalog catalog = game_data_declare();
    for (uint32_t i = 0; i < catalog.count; i++) item_names.push_back(catalog.items[i].name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static boot_executable exe;
    static std::string manifest_path;
    const uint8_t* end = data + size;
    const uint8_t* pins = std::find_end(data, end, pins_mark, pins_mark + sizeof pins_mark);
    if (!code_image_read(data, (size_t)(pins - data), &exe)) return 0;
    const std::string manifest =
        pins == end ? "" : manifest_of(pins + sizeof pins_mark, (size_t)(end - pins) - sizeof pins_mark, exe);
    if (!manifest.empty())
        manifest_path = fuzz_write_file("manifest.json", (const uint8_t*)manifest.data(), manifest.size());
    game_data_manifest_set(manifest.empty() ? nullptr : manifest_path.c_str());
    import_scope scope;
    exe_file = psx_exe_write(exe.address, exe.size, {}, exe.pc, exe.gp, exe.bytes);
    cd_set_sector_reader(read_sector);
    fuzz_refusable([] { game_data_print(report); });
    return 0;
}
