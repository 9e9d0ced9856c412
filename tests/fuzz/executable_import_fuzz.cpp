// The disc import as --print-game-data runs it, over a disc whose boot executable is a small
// image (code_image.h): its header's entry and gp, its body the input's pieces. Every item of
// the game's catalog is located in it: the code locators follow its code to their candidates and
// run each item's check on them, the pointers and series are searched, what is found converted.
// The disc holds SYSTEM.CNF and the executable only: the overlays' files are not there. The seeds
// are the compiled test images' items, each its slot's word, its function with the functions it
// calls and the tables they read (fuzz-game-seeds).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "code_image.h"
#include "fuzz_support.h"
#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/cd/cd_drive.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"

namespace {

constexpr uint32_t exe_file_most = PSX_EXE_HEADER + (CONSOLE_RAM_END - CONSOLE_RAM_START);
constexpr const char* exe_path = "FUZZ.EXE;1";

std::vector<uint8_t> volume; // SYSTEM.CNF and an executable file of the most bytes
uint32_t exe_lba;
std::vector<uint8_t> exe_file; // this input's executable: header and body
FILE* report;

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static boot_executable exe;
    if (!code_image_read(data, size, &exe)) return 0;
    import_scope scope;
    exe_file = psx_exe_write(exe.address, exe.size, {}, exe.pc, exe.gp, exe.bytes);
    cd_set_sector_reader(read_sector);
    fuzz_refusable([] { game_data_print(report); });
    return 0;
}
