// The whole disc import as --print-game-data runs it, over the synthetic bootable disc of the
// game's tests with the input's changes written into it: its volume descriptors and folders
// (SYSTEM.CNF among the first files), the PS-X EXE (header, file table, module records, the
// code and tables the locators read) and every data file (overlay images among them). The
// input is a list of changes, each a region byte (taken modulo the regions), a 4-byte offset
// into the region (modulo its bytes), a length byte and that many bytes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/cd/cd_drive.h"
#include "support/game_disc.h"

namespace {

enum : uint32_t { USER_DATA_AT = 24, USER_BYTES = 2048, SYSTEM_AREA_FIRST = 16 };

// A run of sectors whose user data the changes address as one.
struct region {
    uint32_t lba;
    uint32_t bytes;
};

game_disc base;
std::vector<region> regions;
FILE* report;

void lay_out_regions() {
    uint32_t first_file = base.executable_lba;
    for (const game_disc_entry& e : base.table)
        if (e.lba < first_file) first_file = e.lba;
    regions.push_back({SYSTEM_AREA_FIRST, (first_file - SYSTEM_AREA_FIRST) * USER_BYTES});
    regions.push_back({base.executable_lba, (uint32_t)base.executable.size()});
    for (const game_disc_entry& e : base.table) regions.push_back({e.lba, e.sectors * USER_BYTES});
}

void apply_changes(std::vector<uint8_t>& image, const uint8_t* data, size_t size) {
    while (size >= 6) {
        const region& r = regions[data[0] % regions.size()];
        uint32_t offset;
        memcpy(&offset, data + 1, 4);
        size_t n = data[5];
        data += 6;
        size -= 6;
        if (n > size) n = size;
        for (size_t k = 0; k < n && r.bytes; k++) {
            const uint32_t at = (uint32_t)((offset + k) % r.bytes);
            const size_t raw = (size_t)(r.lba + at / USER_BYTES) * CD_RAW_SECTOR + USER_DATA_AT + at % USER_BYTES;
            if (raw < image.size()) image[raw] = data[k];
        }
        data += n;
        size -= n;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    base = game_disc_build_bootable(game_disc_playable_recipe());
    lay_out_regions();
    report = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    import_scope scope;
    game_disc disc = base;
    apply_changes(disc.image, data, size);
    game_disc_insert(disc);
    fuzz_refusable([] { game_data_print(report); });
    return 0;
}
