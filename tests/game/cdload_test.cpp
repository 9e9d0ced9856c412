// The file cache and its CD reader in the test process, on synthetic discs read at the drive's
// speed: which file makes room for another, requests of queued files, entries by packed id,
// reads disturbed by bad sectors and disk errors, files without sectors, freeing a file while
// it is read, and the longer buffers of text files the text pack replaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "port/game/game_links.h"
#include "port/text_pack.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/stage.h"
#include "support/game_disc.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using blocks = std::vector<std::pair<int32_t, uint32_t>>; // (tag, payload bytes) from the first block

// What a vsync does in the test: the test's own disturbance, then the drive's step.
void (*disturbance)();

// Runs as the vsync post hook. The disturbance comes before the drive's step, so an injected error
// meets the reader in the state the previous step left it in. The pointer is null unless a test
// sets it.
void drive_tick() {
    if (disturbance) disturbance();
    cd_tick();
}

// Each test gets a freshly powered-on game with empty cache slots and inserts its own synthetic
// disc. The game's modules are globals shared by the whole process, so a test must leave nothing
// behind: TearDown undoes the hook, the disturbance and the disc.
class FileCache : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        vsync_set_post_hook(drive_tick);
    }

    void TearDown() override {
        // The hook goes first, so no vsync after this point runs a disturbance or steps the drive
        // while the disc is being taken out.
        vsync_set_post_hook(nullptr);
        disturbance = nullptr;
        game_disc_eject();
        game_power_on();
    }


    // The cache stamps a file's last use from this clock. Setting it by hand gives the tests exact
    // ages to compare, without waiting for frames.
    static void at_clock(int32_t t) { gfx_module.clock = t; }
    // Waits for the file: when it returns a buffer, the content can be compared at once. A file
    // still queued is read first.
    static uint8_t* load(int32_t file) { return cdload_module.cdload_load_file(file); }
    // Claims a slot and a buffer for the file but normally does not wait for its data. With all 64
    // slots queued it has to work until one of them can be given up.
    static void request(int32_t file) { cdload_module.cdload_request(file); }

    // Loads a file with the console libraries' trace on; its lines go to *trace.
    static uint8_t* load_traced(int32_t file, std::string* trace) {
        int before = psyq_trace_switch;
        psyq_set_trace(1, stderr);
        // The trace is sent to stderr, so the capture must begin before the load. Other lines
        // written to stderr during the load land in the same string, which is why callers count
        // specific lines instead of comparing the whole text.
        testing::internal::CaptureStderr();
        uint8_t* buffer = load(file);
        *trace = testing::internal::GetCapturedStderr();
        psyq_set_trace(0, stderr);
        // psyq_set_trace has just set the trace off; this puts back whatever value the switch had
        // before the call, so tracing that was already on stays on.
        psyq_trace_switch = before;
        return buffer;
    }

    // Counts instead of stopping at the first match, so a file wrongly held twice shows up as 2.
    // The slot's state is ignored: queued files count too. Unused slots carry file 0, so 0 is not
    // a useful argument.
    static int slots_holding(int32_t file) {
        int n = 0;
        for (const cdload_slot& s : cdload_module.slots) n += s.file == file;
        return n;
    }

    static blocks heap_blocks() {
        blocks list;
        // The last header before the heap's end is a closing marker, not a block. It is left out
        // of the list, so a heap with nothing allocated gives exactly one entry, the free block.
        auto* end = (heap_block*)heap_funcs.end - 1;
        for (heap_block* b = heap_funcs.first; b != end; b = b->next) {
            EXPECT_EQ(b->next->previous, b) << "the heap's list links back";
            // The size is the distance from the end of this header to the next header. It is what
            // the block can really hold.
            list.emplace_back(b->tag, (uint32_t)((uint8_t*)b->next - (uint8_t*)(b + 1)));
        }
        return list;
    }

    // Works only for a buffer that starts a heap block, since it steps back one header from the
    // pointer. The result is the room up to the next header, so a file of 5 sectors gives 10240.
    static uint32_t payload_of(const uint8_t* buffer) {
        auto* h = (const heap_block*)buffer - 1;
        return (uint32_t)((const uint8_t*)h->next - buffer);
    }

    // Frames of the main loop's service with nothing asked.
    static void serve_frames(int n) {
        for (int i = 0; i < n; i++) {
            cdload_module.cdload_service();
            port_wait();
        }
    }
};

// A null buffer counts as a mismatch. Only as many bytes as the file has are compared; whatever
// follows them in the buffer is not looked at.
bool holds_file(const uint8_t* buffer, const game_disc_file& f) {
    return buffer && memcmp(buffer, f.data.data(), f.data.size()) == 0;
}

// File id lies at index id - first. The default big of -1 matches no id used here, so each file
// gets one sector; numbered_files(1000, 65, 1020, 3) makes the file at index 20 three sectors long
// and the other 64 one.
std::vector<game_disc_file> numbered_files(int32_t first, int count, int32_t big = -1, uint32_t big_sectors = 1) {
    std::vector<game_disc_file> files;
    for (int32_t id = first; id < first + count; id++) files.push_back(game_disc_numbered_file(id, id == big ? big_sectors : 1));
    return files;
}

// Both ends are included. The clock is set before each load because the load stamps it as the
// file's last use. Going upward into an empty cache puts file 1000 in slot 0, 1001 in slot 1 and
// so on, which the cases about slot order rely on.
void load_range(int32_t first, int32_t last, int32_t (*clock_of)(int32_t file)) {
    for (int32_t file = first; file <= last; file++) {
        gfx_module.clock = clock_of(file);
        EXPECT_NE(cdload_module.cdload_load_file(file), nullptr) << file;
    }
}

TEST_F(FileCache, TheSixtyFifthFileTakesTheRoomOfTheLeastRecentlyUsed) {
    struct {
        const char* shows;
        uint32_t sectors_of_1020;
        void (*arrange)(); // loads files 1000 to 1063 into slots 0 to 63
        int32_t evicted;
    } cases[] = {
        {"file 1000 + i loaded at clock 100 + i, then file 1000 asked again: file 1001 is the oldest", 1,
         [] {
             // The last uses become 100, 101, up to 163. The request at clock 500 then lifts file
             // 1000 from 100 to 500, which leaves 1001 with 101 as the lowest.
             load_range(1000, 1063, [](int32_t f) { return 100 + (f - 1000); });
             gfx_module.clock = 500;
             cdload_module.cdload_request(1000);
         },
         1001},
        {"all loaded at one clock: of equal last uses the file with more sectors", 3,
         [] { load_range(1000, 1063, [](int32_t) { return 100; }); }, 1020},
        {"all loaded at one clock, all of one sector: the later slot", 1,
         [] { load_range(1000, 1063, [](int32_t) { return 100; }); }, 1063},
        {"files aged after the marking go before files loaded after it", 1,
         [] {
             // Files 1000 to 1031 get last uses 50 to 81 and are marked. Ageing at clock 106 sets
             // them all to 96, below the 105 of the later files. The 32 marked files are now equal
             // in use and size, so the later slot decides: slot 31, file 1031. Without the ageing,
             // file 1000 with 50 would go.
             load_range(1000, 1031, [](int32_t f) { return 50 + (f - 1000); });
             gfx_module.clock = 100;
             cdload_module.cdload_mark_all();
             load_range(1032, 1063, [](int32_t) { return 105; });
             gfx_module.clock = 106;
             cdload_module.cdload_age_marked();
         },
         1031},
    };
    for (const auto& c : cases) {
        // Empties the slots the previous case filled; otherwise the files would not land in slots
        // 0 to 63 in order.
        game_power_on();
        std::vector<game_disc_file> files = numbered_files(1000, 65, 1020, c.sectors_of_1020);
        game_disc_insert(game_disc_build(files));
        c.arrange();
        // The cache must be exactly full here. With a free slot left the next request would evict
        // nothing, and the case would prove nothing about the choice.
        for (int32_t file = 1000; file < 1064; file++) ASSERT_EQ(slots_holding(file), 1) << c.shows << ": " << file;
        at_clock(600);
        // A request is enough: room is made when the slot is claimed, before any sector of the new
        // file is read.
        request(1064);
        std::vector<int32_t> gone;
        for (int32_t file = 1000; file < 1064; file++)
            if (!slots_holding(file)) gone.push_back(file);
        // Comparing the whole list also fails if two files were dropped for one.
        EXPECT_EQ(gone, std::vector<int32_t>{c.evicted}) << c.shows;
        EXPECT_TRUE(holds_file(load(1064), files[64])) << c.shows;
        game_disc_eject();
    }
}

TEST_F(FileCache, AgeingMakesOnlyTheMarkedFilesTenUnitsOlder) {
    game_disc_insert(game_disc_build(numbered_files(1000, 3)));
    load_range(1000, 1001, [](int32_t) { return 40; });
    at_clock(50);
    cdload_module.cdload_mark_all();
    load(1002);
    at_clock(70);
    // Ageing does not subtract from the old last use. It sets a marked file to ten behind the
    // current clock: 70 - 10 = 60 for files last used at 40. File 1002, loaded after the marking,
    // keeps its 50. The marks are cleared, so a second ageing needs a new marking.
    cdload_module.cdload_age_marked();
    struct {
        int slot;
        int32_t file, last_use;
        uint16_t mark;
    } want[] = {{0, 1000, 60, 0}, {1, 1001, 60, 0}, {2, 1002, 50, 0}, {3, 0, 0, 0}};
    for (const auto& w : want) {
        const cdload_slot& s = cdload_module.slots[w.slot];
        EXPECT_EQ(s.file, w.file) << "slot " << w.slot;
        EXPECT_EQ(s.last_use, w.last_use) << "slot " << w.slot;
        EXPECT_EQ(s.mark, w.mark) << "slot " << w.slot;
    }
}

TEST_F(FileCache, AFileAskedForWhileQueuedIsQueuedOnce) {
    std::vector<game_disc_file> files = numbered_files(1000, 1, 1000, 4);
    game_disc_insert(game_disc_build(files));
    at_clock(10);
    // Asking has a side effect: a file not in the cache is queued by it. 1 means not loaded yet, 0
    // loaded.
    EXPECT_EQ(cdload_module.cdload_pending(1000), 1) << "queued by the question";
    at_clock(20);
    request(1000);
    EXPECT_EQ(slots_holding(1000), 1);
    EXPECT_EQ(cdload_module.slots[0].last_use, 20) << "a request of a queued file touches it";
    // The buffer of 4 * 2048 = 8192 bytes exists as soon as the file is queued, and there is one
    // of it. The free block's size depends on the heap, so it is taken from the heap itself and
    // only its tag and place are checked.
    EXPECT_EQ(heap_blocks(), (blocks{{HEAP_TAG_FILE, 4 * 2048}, {HEAP_TAG_FREE, heap_blocks().back().second}}));
    std::string trace;
    uint8_t* buffer = load_traced(1000, &trace);
    EXPECT_TRUE(holds_file(buffer, files[0]));
    // Command 02 sets the position to read from and is sent once per read started, so its count is
    // the number of reads.
    EXPECT_EQ(count_lines_containing(trace, "psyq: CdControlF 02"), 1) << "one read\n" << trace;
    EXPECT_EQ(cdload_module.cdload_pending(1000), 0) << "loaded";
    EXPECT_EQ(cdload_module.slots[0].state, CDLOAD_LOADED);
}

TEST_F(FileCache, SixtyFourQueuedFilesAndASixtyFifthAllArrive) {
    std::vector<game_disc_file> files = numbered_files(1000, 65);
    game_disc_insert(game_disc_build(files));
    for (int32_t file = 1000; file < 1064; file++) request(file);
    // No frame has been served since the requests, so nothing has been read yet and no slot may be
    // given up.
    for (const cdload_slot& s : cdload_module.slots) ASSERT_EQ(s.state, CDLOAD_QUEUED);
    request(1064); // no slot is free and none loaded: the cache works until one can go
    EXPECT_EQ(slots_holding(1064), 1);
    EXPECT_EQ(slots_holding(1000), 0) << "the first file read was the first that could make room";
    // File 1000 was dropped above, so its load reads it again and needs another file's room. With
    // 65 files for 64 slots, each buffer is compared right after its own load, before a later load
    // can reuse it.
    for (int32_t file = 1000; file <= 1064; file++)
        EXPECT_TRUE(holds_file(load(file), files[(size_t)(file - 1000)])) << file;
}

TEST_F(FileCache, EntriesAreFoundByPackedIdWithinTheirFile) {
    // The 0xEE filling makes any word not written below a wildly invalid offset, so reading a
    // wrong place cannot pass for a good entry. A packed id has the file in its high half and the
    // entry in its low half: 0x01D20003 is file 0x1D2 = 466, entry 3.
    game_disc_file table{466, std::vector<uint8_t>(2048, 0xEE)};
    const int32_t offsets[] = {32, 40, 48, 56, 5000, -8, 2048};
    memcpy(table.data.data(), offsets, sizeof offsets);
    // These offsets count from the sub-table, not from the file: 32 + 8 = 40, 32 + 2008 = 2040,
    // and 32 + 2016 = 2048, which is already the file's end and so refused. The last word shares
    // its place with entry 1 of the outer table; that does no harm, because only addresses are
    // compared.
    const int32_t sub_offsets[] = {8, 2008, 2016}; // a sub-table at entry 0 (offset 32)
    memcpy(table.data.data() + 32, sub_offsets, sizeof sub_offsets);
    game_disc_insert(game_disc_build({table}));
    uint8_t* file = load(466);
    struct {
        const char* shows;
        uint8_t* (*find)(uint8_t* file);
        ptrdiff_t at; // from the file's start; -1: null
    } cases[] = {
        {"entry 3 of file 466: its fourth offset", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20003); }, 56},
        {"entry 0", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20000); }, 32},
        {"an offset past the file", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20004); }, -1},
        {"a negative offset", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20005); }, -1},
        {"an offset at the file's end", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20006); }, -1},
        {"an entry whose offset word is past the file", [](uint8_t*) { return cdload_module.cdload_get_entry(0x01D20200); },
         -1},
        {"a sub-table's entry", [](uint8_t* f) { return cdload_module.cdload_buffer_entry(0, f + 32); }, 40},
        {"a sub-table's entry at the file's last bytes", [](uint8_t* f) { return cdload_module.cdload_buffer_entry(1, f + 32); },
         2040},
        {"a sub-table's entry past the file", [](uint8_t* f) { return cdload_module.cdload_buffer_entry(2, f + 32); }, -1},
        {"the high half of the entry id is not the index", [](uint8_t* f) { return cdload_module.cdload_buffer_entry(0x7FFF0000, f + 32); },
         40},
    };
    // A bad entry is logged once per file and entry, so the refused cases must ask for different
    // numbers: 4, 5, 6, 512 and 2. A new case that repeats one of them would find no line to
    // match.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        uint8_t* got = c.find(file);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.at < 0) {
            EXPECT_EQ(got, nullptr) << c.shows;
            EXPECT_TRUE(std::regex_match(err, std::regex("port: cdload: file 0x1D2: entry [0-9]+ is outside the file\n")))
                << c.shows << ": " << err;
        } else {
            EXPECT_EQ(got, file + c.at) << c.shows;
            EXPECT_EQ(err, "") << c.shows;
        }
    }
}

TEST_F(FileCache, ABadEntryIsLoggedOncePerFileAndEntry) {
    game_disc_file a{466, std::vector<uint8_t>(2048, 0)}, b{467, std::vector<uint8_t>(2048, 0)};
    const int32_t past = 5000;
    // Byte 4 holds the offset of entry 1, and 5000 lies past the 2048 bytes. Entry 512 needs no
    // preparation: its offset word would sit at 512 * 4 = 2048, the file's end.
    for (game_disc_file* f : {&a, &b}) memcpy(f->data.data() + 4, &past, 4);
    game_disc_insert(game_disc_build({a, b}));
    load(466);
    load(467);
    // The order matters. Repeats come after other bad entries and after another file's, so
    // remembering just the last refused entry would not be enough to stay silent.
    struct {
        const char* shows;
        int32_t id;
        const char* line; // null: nothing logged
    } asks[] = {
        {"the first ask", 0x01D20001, "port: cdload: file 0x1D2: entry 1 is outside the file\n"},
        {"the same entry asked again, as every draw does", 0x01D20001, nullptr},
        {"another entry of the file", 0x01D20200, "port: cdload: file 0x1D2: entry 512 is outside the file\n"},
        {"the same entry of another file", 0x01D30001, "port: cdload: file 0x1D3: entry 1 is outside the file\n"},
        {"the other entry again", 0x01D20200, nullptr},
        {"the other file's entry again", 0x01D30001, nullptr},
        {"the first entry a third time", 0x01D20001, nullptr},
    };
    for (const auto& c : asks) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(cdload_module.cdload_get_entry(c.id), nullptr) << c.shows;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line ? c.line : "") << c.shows;
    }
}

TEST_F(FileCache, AnotherBuffersEntriesAreTheCallers) {
    // This memory belongs to no cache slot, so there is no file length to check the offset
    // against. The alignment is there because offsets are read as 32-bit words.
    alignas(4) static uint8_t own[8192];
    const int32_t offset = 4096;
    memcpy(own, &offset, 4);
    EXPECT_EQ(cdload_module.cdload_buffer_entry(0, own), own + 4096) << "no file bounds it";
}

TEST_F(FileCache, TheTestDiscReadsItsOwnSectorsOnly) {
    const game_disc disc = game_disc_build(numbered_files(1000, 1, 1000, 5));
    game_disc_insert(disc);
    // The image holds raw sectors, headers included, so its length is divided by the raw size and
    // not by 2048.
    const uint32_t sectors = (uint32_t)(disc.image.size() / CD_RAW_SECTOR);
    struct {
        const char* shows;
        uint32_t lba;
        bool read;
    } cases[] = {
        {"the first sector", 0, true},
        {"the last sector", sectors - 1, true},
        {"one past the last", sectors, false},
        {"the last sector number, whose next one wraps to 0", 0xFFFFFFFF, false},
    };
    static uint8_t raw[CD_RAW_SECTOR];
    // For 0xFFFFFFFF a bound computed as lba + 1 would wrap to 0 and look like a sector inside the
    // disc.
    for (const auto& c : cases) EXPECT_EQ(game_disc_read(c.lba, raw), c.read) << c.shows;
    game_disc_eject();
}

TEST_F(FileCache, ThePortReadsASectorCountThroughTheGamesFileTableSlot) {
    const game_disc disc = game_disc_build(numbered_files(1000, 1, 1000, 5));
    game_disc_insert(disc);
    // Through the slot's declared type: a call through another type ends a sanitized run.
    EXPECT_EQ(game_file_sectors(1000), 5u);
    EXPECT_EQ(game_file_sectors(1001), 0u) << "a file not on the disc";
    game_disc_eject();
}

// A disturbance of the read of file 1000 (5 sectors from sector FIRST), once.
int32_t first_sector;
// Serves twice: it keeps a disturbance from striking again on the second attempt, which would
// never let the read finish, and the test checks it is 1 to be sure the disturbance happened at
// all.
int disturbed;

// Damages the file's third sector. A raw sector starts with 12 sync bytes, then minute, second and
// sector, so byte 14 is the sector number. The read still reports success: the wrong position in
// the header is the one sign of trouble.
bool damaged_header_read(uint32_t lba, uint8_t* raw) {
    bool ok = game_disc_read(lba, raw);
    if (!ok || lba != (uint32_t)first_sector + 2 || disturbed) return ok;
    disturbed = 1;
    raw[14] ^= 0x01; // the header's sector byte
    return true;
}

// The file's fourth sector fails once; the same sector asked again is read normally.
bool unreadable_once_read(uint32_t lba, uint8_t* raw) {
    if (lba != (uint32_t)first_sector + 3 || disturbed) return game_disc_read(lba, raw);
    disturbed = 1;
    return false;
}

// Called at each vsync until the reader is in the wanted state and a handler is installed to
// receive the error.
void disk_error_in(int32_t state) {
    if (cdload_reader.state != state || disturbed || !cd_drive.sync_handler) return;
    // The file has 5 sectors, so 3 remaining means two have been stored. The error then strikes a
    // partly filled buffer, and a restart has to go back over it.
    if (state == CDLOAD_READING_SECTORS && cdload_reader.remaining > 3) return; // after two sectors
    // Counted before the handler runs, since the handler may change the reader's state.
    disturbed++;
    uint8_t result[8] = {};
    // 5 is the console library's disk error result, delivered through the same handler a real
    // drive event would use.
    cd_drive.sync_handler(5, result);
}

TEST_F(FileCache, ADisturbedReadStartsAgainFromTheFilesFirstSector) {
    struct {
        const char* shows;
        cd_sector_reader reader;
        void (*disturb)();
    } cases[] = {
        {"a sector header damaged once", damaged_header_read, nullptr},
        {"a sector the drive cannot read once", unreadable_once_read, nullptr},
        {"a disk error while locating", game_disc_read, [] { disk_error_in(CDLOAD_LOCATING); }},
        {"a disk error while the sectors come", game_disc_read, [] { disk_error_in(CDLOAD_READING_SECTORS); }},
    };
    std::vector<game_disc_file> files = numbered_files(1000, 1, 1000, 5);
    game_disc disc = game_disc_build(files);
    // Kept in a global because the sector readers and disturbances are plain function pointers and
    // cannot capture it.
    first_sector = (int32_t)game_disc_entry_of(disc, 1000).lba;
    for (const auto& c : cases) {
        game_power_on();
        game_disc_insert(disc);
        cd_set_sector_reader(c.reader);
        disturbance = c.disturb;
        disturbed = 0;
        std::string trace;
        uint8_t* buffer = load_traced(1000, &trace);
        disturbance = nullptr;
        EXPECT_EQ(disturbed, 1) << c.shows;
        EXPECT_TRUE(holds_file(buffer, files[0])) << c.shows;
        EXPECT_EQ(payload_of(buffer), 5u * 2048) << c.shows;
        char setloc[64];
        uint8_t msf[3];
        cd_sector_to_msf((uint32_t)first_sector, msf);
        // Written just as the trace prints the command, with the position as minute, second and
        // sector, so it can be counted as text.
        snprintf(setloc, sizeof setloc, "psyq: CdControlF 02 param %02x %02x %02x 00", msf[0], msf[1], msf[2]);
        EXPECT_EQ(count_lines_containing(trace, setloc), 2) << c.shows << ": located again at the first sector\n" << trace;
        // Together with the count above: two positionings in total, both at the first sector. A
        // read resumed in the middle would raise this total without raising the other.
        EXPECT_EQ(count_lines_containing(trace, "psyq: CdControlF 02"), 2) << c.shows;
        EXPECT_EQ(cdload_busy(), 0) << c.shows;
        game_disc_eject();
    }
}

TEST_F(FileCache, AFileWithoutSectorsStaysQueuedAndTouchesNothing) {
    struct {
        const char* shows;
        bool first_sector;
        uint16_t sectors;
    } cases[] = {
        {"a length of 0", true, 0},
        {"a first sector of 0", false, 2},
    };
    std::vector<game_disc_file> files = numbered_files(1000, 2, 1000, 2);
    game_disc disc = game_disc_build(files);
    for (const auto& c : cases) {
        game_power_on();
        game_disc_insert(disc);
        // The table is changed after the disc is inserted, over the values that belong to it, so
        // the file exists on the disc but its entry is unusable.
        if (!c.first_sector) filetable_lba[1000] = 0;
        filetable_sectors[1000] = c.sectors;
        testing::internal::CaptureStderr();
        request(1000);
        // Copied after the request, so the new block's header is already part of it and any later
        // difference is a write by the reader.
        std::vector<uint8_t> heap((uint8_t*)heap_funcs.first, heap_funcs.end);
        serve_frames(120);
        EXPECT_EQ(heap_blocks(), (blocks{{HEAP_TAG_FILE, c.sectors * 2048u}, {HEAP_TAG_FREE, heap_blocks().back().second}}))
            << c.shows << ": a buffer of the table's length";
        EXPECT_EQ(memcmp(heap.data(), heap_funcs.first, heap.size()), 0) << c.shows << ": no heap byte changed";
        EXPECT_EQ(cdload_busy(), 0) << c.shows << ": never read";
        // The unreadable file stays ahead in the queue; this shows it does not block the ones
        // behind it.
        EXPECT_TRUE(holds_file(load(1001), files[1])) << c.shows << ": a file queued after it loads";
        EXPECT_EQ(cdload_module.cdload_pending(1000), 1) << c.shows;
        std::string err = testing::internal::GetCapturedStderr();
        // One line in spite of 120 served frames and a further load: the message is not repeated
        // each time the queue is looked at.
        EXPECT_EQ(count_lines_containing(err, "port: cdload: file 0x3E8 has no sectors in the disc file table"), 1)
            << c.shows << "\n" << err;
        EXPECT_EQ(count_lines_containing(err, "cdload:"), 1) << c.shows << "\n" << err;
        game_disc_eject();
    }
}

TEST_F(FileCache, AReadOfNoSectorsIsNotStarted) {
    game_disc_insert(game_disc_build(numbered_files(1000, 1)));
    filetable_sectors[1000] = 0;
    // Starts as 1 so that the 0 expected below proves the call cleared it.
    int32_t done = 1;
    testing::internal::CaptureStderr();
    cdload_reader.cdload_read(1000, 0, 0, nullptr, &done);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: cdload: file 0x3E8: no sectors to read (from sector 0, count 0): the read is not started\n");
    EXPECT_EQ(cdload_busy(), 0);
    EXPECT_EQ(done, 0) << "the caller waits instead of taking the buffer as read";
}

TEST_F(FileCache, AFileFreedWhileTheCdReadsIntoItGoesOnceTheReadEnds) {
    // The two address cases pin the boundary. The file fills 30 * 2048 = 61440 bytes, and an
    // address up to 32 bytes past that still counts as reached by the buffer; at 33 the buffer
    // ends before it and is left alone.
    struct {
        const char* shows;
        void (*free)(uint8_t* buffer);
        bool frees;
    } cases[] = {
        {"the cache flushed", [](uint8_t*) { cdload_module.cdload_flush(); }, true},
        {"buffers reaching an address", [](uint8_t* b) { cdload_module.cdload_free_overlapping(b + 30 * 2048 + 32); }, true},
        {"buffers ending before an address", [](uint8_t* b) { cdload_module.cdload_free_overlapping(b + 30 * 2048 + 33); },
         false},
        {"the file freed: left alone while read", [](uint8_t*) { cdload_module.cdload_free(1000); }, false},
    };
    std::vector<game_disc_file> files = numbered_files(1000, 1, 1000, 30);
    game_disc disc = game_disc_build(files);
    for (const auto& c : cases) {
        game_power_on();
        game_disc_insert(disc);
        request(1000);
        uint8_t* buffer = cdload_module.slots[0].buffer;
        // Eight frames are enough to start the read but not to finish 30 sectors. The assertion
        // guards this: with the read already over, the cases would test an ordinary free.
        serve_frames(8);
        ASSERT_EQ(cdload_busy(), 1) << c.shows;
        testing::internal::CaptureStderr();
        c.free(buffer);
        std::string err = testing::internal::GetCapturedStderr();
        if (!c.frees) {
            EXPECT_EQ(err, "") << c.shows;
            EXPECT_EQ(slots_holding(1000), 1) << c.shows;
            game_disc_eject();
            continue;
        }
        EXPECT_TRUE(std::regex_match(
            err, std::regex("port: cdload: frame -?[0-9]+: file 0x3E8 freed while the CD reads into it: waiting for the read\n")))
            << c.shows << ": " << err;
        EXPECT_EQ(cdload_busy(), 0) << c.shows;
        // The write position stands at the end of the buffer, so all 30 sectors went in before the
        // memory was given back. Freeing earlier would let the CD write into a block the heap may
        // have handed out again.
        EXPECT_EQ(cdload_reader.write, buffer + 30 * 2048) << c.shows << ": freed after the last sector";
        EXPECT_EQ(slots_holding(1000), 0) << c.shows;
        // A single block means the freed room was joined with the free space after it.
        EXPECT_EQ(heap_blocks().size(), 1u) << c.shows << ": its buffer freed";
        game_disc_eject();
    }
}

TEST_F(FileCache, ADataFileInTheTier2SlotStopsAtTheHeap) {
    std::vector<game_disc_file> files = numbered_files(100, 1, 100, 12); // file 100 is no overlay
    game_disc_insert(game_disc_build(files));
    load(100); // its buffer is the heap's first block
    // A copy by value, taken before the overlay load, because the header itself is what an
    // overlong copy would overwrite.
    heap_block first = *heap_funcs.first;
    testing::internal::CaptureStderr();
    overlay_module.overlay_load_file(100);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(err, "port: overlay: tier 2, file 0x64, data (23072 bytes into the slot; the 1504 "
                                          "bytes that would reach into the heap left out)"),
              1)
        << err;
    // The file has 12 * 2048 = 24576 bytes and the slot ends 23072 bytes in, where the heap
    // begins; the remaining 1504 are the ones left out.
    EXPECT_EQ(memcmp(S32_TO_PTR(STAGE_TIER2_SLOT), files[0].data.data(), 23072), 0);
    EXPECT_EQ(memcmp(heap_funcs.first, &first, sizeof first), 0) << "the heap's first header is unchanged";
    EXPECT_EQ(heap_blocks(), (blocks{{HEAP_TAG_FILE, 12 * 2048}, {HEAP_TAG_FREE, heap_blocks().back().second}}));
}

TEST_F(FileCache, ATextFileThatThePackMakesLongerGetsTheLargerBuffer) {
    std::vector<uint8_t> english = string_table({"Yes", "No", "Maybe"});
    // Padded to one full sector, the length the file has on the disc. The rebuilt table holds a
    // string of 2100 characters, so it needs more than 2048 bytes and gets two sectors.
    english.resize(2048);
    std::vector<uint8_t> rebuilt = string_table({"Sim", "No", std::string(2100, 'x')});
    pad4(rebuilt);
    game_disc_insert(game_disc_build({{3, english}}));
    std::string path = make_scratch_dir() + "/pt_br.pack";
    // Entries 0 and 2 are replaced; entry 1, "No", comes from the disc's own table, which is why
    // the log speaks of 2 entries.
    std::vector<uint8_t> pack =
        build_pack({{3, english, (uint32_t)rebuilt.size(), {{0xFFFF, 0, "Sim"}, {0xFFFF, 2, std::string(2100, 'x')}}}});
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before the pack is loaded.
    std::ofstream(path, std::ios::binary).write((const char*)pack.data(), (std::streamsize)pack.size());
    scoped_env pack_variable("QLM_PORT_TEXT_PACK", path);
    testing::internal::CaptureStderr();
    const int32_t loaded = textpack_load("pt_br.pack");
    // The pack must be in place before the file is asked for, because the buffer's size is settled
    // when the file is queued.
    uint8_t* buffer = loaded ? load(3) : nullptr;
    std::string err = testing::internal::GetCapturedStderr();
    // Unloaded before the assertion below, which leaves the function when it fails and would
    // otherwise keep the pack active for later tests. It also keeps the null buffer of a failed
    // load from being used.
    textpack_unload();
    ASSERT_EQ(loaded, 1) << err;
    EXPECT_EQ(payload_of(buffer), 2u * 2048) << "two sectors for the rebuilt file";
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + rebuilt.size()), rebuilt) << err;
    EXPECT_EQ(count_lines_containing(err, "file 0x003: 2 entries replaced"), 1) << err;
}

}} // namespace
