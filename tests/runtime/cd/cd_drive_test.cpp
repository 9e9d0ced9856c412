// The CD drive and library: delivery rates, seeks, commands and callbacks, transfers,
// the sector view, the data end with the read's trace lines and the ISO 9660 lookup.
#include "cd_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/cd/disc_image.h"
#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

namespace { namespace QLM_UNIT {

// Positions count 75 sectors to the second and start at two seconds, so 150 is added to the
// sector, and each part is written in BCD. Sector 4350 gives 4500, exactly one minute; sector 16
// gives 2 seconds and 16, stored as hex 16. Sector 329849 gives 329999, which is 73:19:74.
TEST(CdPositions, SectorAndBcdPosition) {
    struct row {
        uint32_t sector;
        uint8_t msf[3];
    };
    for (const row& r : std::vector<row>{{0, {0x00, 0x02, 0x00}}, {16, {0x00, 0x02, 0x16}}, {4350, {0x01, 0x00, 0x00}}, {329849, {0x73, 0x19, 0x74}}}) {
        uint8_t msf[3];
        cd_sector_to_msf(r.sector, msf);
        EXPECT_EQ(memcmp(msf, r.msf, 3), 0) << r.sector;
        EXPECT_EQ(cd_msf_to_sector(r.msf), r.sector);
    }
}

// Single speed is 75 sectors a second, so 1.5 are due per tick at 50 Hz and 1.25 at 60 Hz. The
// fraction is carried over, which gives 1, 2, 1, 2 and 1, 1, 1, 2. Factor 4 makes it 300 a second,
// 6 per tick. The length of per_tick is also the number of ticks run.
TEST_F(CdDrive, SectorsPerVsync) {
    struct row {
        const char* shows;
        int rate;
        uint8_t mode;
        int instant, factor;
        std::vector<size_t> per_tick;
    };
    std::vector<row> rows = {
        {"single speed at 50 Hz alternates 1 and 2", 50, 0, 0, 1, {1, 2, 1, 2}},
        {"single speed at 60 Hz", 60, 0, 0, 1, {1, 1, 1, 2, 1, 1, 1, 2}},
        {"double speed at 50 Hz", 50, CD_MODE_DOUBLE, 0, 1, {3, 3, 3}},
        {"double speed at 60 Hz", 60, CD_MODE_DOUBLE, 0, 1, {2, 3, 2, 3}},
        {"instant data read", 50, 0, 1, 1, {75, 75}},
        {"instant does not touch XA-mode reads", 50, CD_MODE_XA, 1, 1, {1, 2, 1, 2}},
        {"speed factor 4", 50, 0, 0, 4, {6, 6}},
        {"speed factor leaves XA-mode reads", 60, CD_MODE_XA, 0, 4, {1, 1, 1, 2}},
    };
    for (const row& r : rows) {
        // Called again for each row, so that the carried fraction and the read of one row do not
        // reach the next. The choices of the row have to be made after it.
        SetUp();
        cd_set_refresh(r.rate);
        cd_set_instant(r.instant);
        cd_set_speed_factor(r.factor);
        CdReadyCallback(cd_test_ready);
        setmode(r.mode);
        // No position has been set, so there is no seek to wait for and the very first tick
        // already delivers.
        CdControl(CD_CMD_READN, nullptr, nullptr);
        std::vector<size_t> got;
        for (size_t i = 0; i < r.per_tick.size(); i++) got.push_back(tick_count());
        EXPECT_EQ(got, r.per_tick) << r.shows;
    }
}

// The seek lasts the same time at both rates: the full stroke is 40 ticks of 20 ms or 48 ticks of
// a sixtieth of a second, 800 ms either way. Ten sectors take about 60 ms, which is 3 ticks at 50
// Hz and 3.6 at 60 Hz, cut to 3.
TEST_F(CdDrive, SeekTicksGrowWithDistance) {
    struct row {
        const char* shows;
        uint32_t distance;
        int rate, instant, factor;
        int idle_ticks;
    };
    std::vector<row> rows = {
        {"full stroke at 50 Hz", 303104, 50, 0, 1, 40},
        {"full stroke at 60 Hz", 303104, 60, 0, 1, 48},
        {"100,000 sectors at 50 Hz", 100000, 50, 0, 1, 15},
        {"100,000 sectors at 60 Hz", 100000, 60, 0, 1, 18},
        {"10 sectors at 50 Hz", 10, 50, 0, 1, 3},
        {"10 sectors at 60 Hz rounds down", 10, 60, 0, 1, 3},
        {"speed factor divides the seek", 303104, 50, 0, 2, 20},
        {"instant reads do not seek", 303104, 50, 1, 1, 0},
    };
    for (const row& r : rows) {
        SetUp();
        cd_set_refresh(r.rate);
        cd_set_instant(r.instant);
        cd_set_speed_factor(r.factor);
        CdReadyCallback(cd_test_ready);
        // The head stands at sector 0 after SetUp, so the target sector is at the same time the
        // distance.
        setloc(r.distance);
        CdControl(CD_CMD_READN, nullptr, nullptr);
        // Counts the ticks before the first one that delivers; that one ends the loop and is not
        // counted. The limit of 100 lies well above the longest seek in the table, so a read that
        // never delivers fails the row instead of looping for ever.
        int idle = 0;
        while (tick_count() == 0 && idle < 100) idle++;
        EXPECT_EQ(idle, r.idle_ticks) << r.shows;
    }
}

// CdControlF only notes the command and returns, which is why the drive is still idle after it.
// The next tick carries it out and calls the sync handler, and sectors come from the tick after
// that.
TEST_F(CdDrive, ControlFCompletesAtTheNextVsyncWithoutDeliveringThen) {
    CdReadyCallback(cd_test_ready);
    CdSyncCallback(cd_test_sync);
    EXPECT_EQ(CdControlF(CD_CMD_READN, nullptr), 1);
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
    EXPECT_EQ(tick_count(), 0u) << "the acknowledge tick delivers nothing";
    EXPECT_EQ(cd_disc.sync_calls, 1);
    EXPECT_EQ(cd_drive.kind, CD_READ_DATA);
    EXPECT_EQ(tick_count(), 1u);
}

TEST_F(CdDrive, ControlFWithoutParametersCarriesOutZeros) {
    // The mode is made non-zero first, so that a 0 afterwards can only come from the command and
    // not from a mode that was never touched.
    setmode(CD_MODE_DOUBLE);
    CdControlF(CD_CMD_SETMODE, nullptr);
    uint8_t result[8];
    // With 1 the call only asks and answers 0 while the command is pending. With 0 it waits until
    // the command is carried out, answers 2 and fills in the result, so the mode may be checked
    // only after the second call.
    EXPECT_EQ(cd_sync_wait(1, result), 0);
    EXPECT_EQ(cd_sync_wait(0, result), 2);
    EXPECT_EQ(cd_drive.mode, 0);
    EXPECT_EQ(result[0], 0x02);
    // CdControl without parameters changes nothing.
    setmode(CD_MODE_DOUBLE);
    CdControl(CD_CMD_SETMODE, nullptr, nullptr);
    EXPECT_EQ(cd_drive.mode, CD_MODE_DOUBLE);
}

TEST_F(CdDrive, NoDiscEndsAReadWithTheDataEnd) {
    // A null sector reader stands for a drive without a disc. The read is still accepted; the
    // ready handler hears of the end at the first tick, and the drive goes idle.
    cd_set_sector_reader(nullptr);
    CdReadyCallback(cd_test_ready);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    EXPECT_EQ(cd_tick(), 1);
    EXPECT_EQ(cd_disc.intr, std::vector<uint8_t>{CD_INTR_END});
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
}

TEST_F(CdDrive, ReadPastTheEndDeliversThenEnds) {
    // Sectors 0 to 11 exist. Double speed makes three sectors due in one tick: 10 and 11 are
    // delivered, and 12 brings the data end in their place.
    cd_disc.sectors = 12;
    CdReadyCallback(cd_test_ready);
    FILE* trace = tmpfile();
    psyq_set_trace(1, trace);
    setloc(10);
    setmode(CD_MODE_DOUBLE);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    // Drops the seek so that the single tick below delivers. The trace still says 3 ticks, because
    // its line was written when the read began.
    cd_drive.seek_ticks = 0;
    cd_tick();
    // Tracing is switched off before the file is read back and closed, so nothing can write to it
    // afterwards.
    psyq_set_trace(0, nullptr);
    EXPECT_EQ(cd_disc.intr, (std::vector<uint8_t>{CD_INTR_READY, CD_INTR_READY, CD_INTR_END}));
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
    std::string text(4096, 0);
    rewind(trace);
    // The string is first a buffer of 4096 bytes and is then cut to what was read. A trace longer
    // than that would be cut off and fail the comparison.
    text.resize(fread(text.data(), 1, text.size(), trace));
    fclose(trace);
    EXPECT_EQ(text, "psyq: CdControl 02 param 00 02 10 00\n"
                    "psyq: CdControl 0e param 80\n"
                    "psyq: CdControl 06\n"
                    "psyq: cd: read from sector 10 (head 0, seek 3 tick(s)), double speed\n"
                    "psyq: cd tick: no sector 12: data end, ready handler\n"
                    "psyq: cd tick: sectors 10..11\n");
}

TEST_F(CdDrive, TransferFillsMemoryAndFailsAtTheEnd) {
    // Three sectors of 2340 bytes fill 1755 words exactly. The one word more is a guard that shows
    // a write past the last sector.
    std::vector<uint32_t> buffer(3 * 2340 / 4 + 1, 0xDEADBEEF);
    setloc(100);
    EXPECT_EQ(CdRead(0, buffer.data(), 0), 0);
    EXPECT_EQ(CdRead(3, buffer.data(), CD_MODE_2340), 1);
    // Asked with 1, the call gives the number of sectors still to come without waiting. Asked with
    // 0, it runs the transfer to its end and gives 0, or -1 if it failed.
    EXPECT_EQ(cd_read_sync(1, nullptr), 3);
    EXPECT_EQ(cd_read_sync(0, nullptr), 0);
    uint8_t raw[DISC_RAW_SECTOR];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    for (uint32_t i = 0; i < 3; i++) {
        cd_test_reader(100 + i, raw);
        // The 2340 bytes are the raw sector of 2352 without the 12 sync bytes at its start.
        EXPECT_EQ(memcmp(bytes + i * 2340, raw + 12, 2340), 0) << i;
    }
    EXPECT_EQ(buffer.back(), 0xDEADBEEF) << "nothing past the last sector";

    // Sector 200 is now the last one, so the second of the two sectors asked for cannot be read
    // and the whole transfer fails.
    cd_disc.sectors = 201;
    setloc(200);
    CdRead(2, buffer.data(), 0);
    EXPECT_EQ(cd_read_sync(0, nullptr), -1);
}

TEST_F(CdDrive, ANewReadFailsARunningTransfer) {
    std::vector<uint32_t> buffer(2048);
    CdRead(4, buffer.data(), 0);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    EXPECT_EQ(cd_drive.dma_state, -1);
    CdRead(4, buffer.data(), 0);
    CdControl(CD_CMD_PAUSE, nullptr, nullptr);
    EXPECT_EQ(cd_drive.dma_state, -1);
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
}

TEST_F(CdDrive, SectorWordsCopyTheViewAndZeroFill) {
    uint32_t words[4] = {1, 2, 3, 4};
    EXPECT_EQ(cd_get_sector_words(words, 4), 0) << "no sector held";
    EXPECT_EQ(words[0] | words[3], 0u);
    setloc(7);
    CdReadyCallback(cd_test_ready);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    cd_drive.seek_ticks = 0;
    // One tick at single speed delivers just sector 7. At double speed more sectors would follow
    // in the same tick, and the view would be that of a later one.
    tick_count();
    std::vector<uint32_t> view(512);
    // A data sector's view is 512 words, and each call goes on where the last one stopped. Taking
    // 511 leaves one, so the next request for two gets that word and a zero, and still counts as a
    // success.
    EXPECT_EQ(cd_get_sector_words(view.data(), 511), 1);
    EXPECT_EQ(view[0], 7u) << "data view at raw offset 24";
    uint32_t tail[2] = {9, 9};
    EXPECT_EQ(cd_get_sector_words(tail, 2), 1) << "one word left";
    EXPECT_EQ(tail[1], 0u);
    EXPECT_EQ(cd_get_sector_words(tail, 1), 0) << "view used up";
}

// A ready handler that asks for a pause while the tick is still delivering. It records its own
// call, so that the test can count it.
void reissue_pause(uint8_t, uint8_t*) {
    cd_disc.intr.push_back(CD_INTR_READY);
    CdControlF(CD_CMD_PAUSE, nullptr);
}

TEST_F(CdDrive, ACommandFromAHandlerWaitsAndStopsTheTick) {
    CdReadyCallback(reissue_pause);
    setmode(CD_MODE_DOUBLE);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    // Double speed would bring three sectors in this tick. The pause noted by the first handler
    // call holds back the other two, and the next tick carries it out without delivering.
    EXPECT_EQ(tick_count(), 1u) << "delivery stops behind the pending command";
    EXPECT_EQ(tick_count(), 0u);
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
}

TEST_F(CdDrive, XaSectorsFollowModeAndFilter) {
    uint8_t groups[18 * 128] = {};
    std::vector<uint8_t> raw(DISC_RAW_SECTOR);
    disc_make_xa_sector(raw.data(), 50, 1, 3, 0x01, groups);
    cd_disc.replaced[50] = raw;
    struct row {
        const char* shows;
        uint8_t mode, file, channel;
        bool decoded;
        size_t ready_calls; // over sectors 50 to 52
    };
    // Three sectors are due in the tick. The XA sector at 50 reaches the ready handler only when
    // neither mode bit is set, which makes 3 calls; otherwise it is decoded or dropped, and 51 and
    // 52 make 2. The filter bit without the XA bit drops it even when file and channel match.
    std::vector<row> rows = {
        {"XA mode without filter decodes", CD_MODE_XA | CD_MODE_DOUBLE, 0, 0, true, 2},
        {"XA mode with a matching filter decodes", CD_MODE_XA | CD_MODE_FILTER | CD_MODE_DOUBLE, 1, 3, true, 2},
        {"XA mode with another channel skips", CD_MODE_XA | CD_MODE_FILTER | CD_MODE_DOUBLE, 1, 2, false, 2},
        {"filter alone skips", CD_MODE_FILTER | CD_MODE_DOUBLE, 1, 3, false, 2},
        {"neither delivers it as data", CD_MODE_DOUBLE, 1, 3, false, 3},
    };
    for (const row& r : rows) {
        SetUp();
        // SetUp clears the fixture's disc, so the XA sector has to be put back for each row.
        cd_disc.replaced[50] = raw;
        CdReadyCallback(cd_test_ready);
        uint8_t filter[2] = {r.file, r.channel};
        CdControl(CD_CMD_SETFILTER, filter, nullptr);
        setmode(r.mode);
        setloc(50);
        CdControl(CD_CMD_READN, nullptr, nullptr);
        cd_drive.seek_ticks = 0;
        uint32_t before = cd_drive.next;
        cd_tick();
        cd_drive.kind = CD_IDLE;
        EXPECT_EQ(before, 50u);
        EXPECT_EQ(cd_drive.xa.sectors, r.decoded ? 1u : 0u) << r.shows;
        EXPECT_EQ(cd_disc.intr.size(), r.ready_calls) << r.shows;
    }
}

TEST_F(CdDrive, CdInitKeepsPositionsAndDropsHandlers) {
    CdReadyCallback(cd_test_ready);
    setloc(123);
    setmode(CD_MODE_DOUBLE);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    EXPECT_EQ(CdInit(), 1);
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
    EXPECT_EQ(cd_drive.ready_handler, nullptr);
    EXPECT_EQ(cd_drive.mode, CD_MODE_DOUBLE);
    EXPECT_EQ(cd_drive.head, 123u);
    EXPECT_EQ(spu_read_register(0x1AA), 0xC001);
}

class CdSearch : public CdDrive {
protected:
    void SetUp() override {
        CdDrive::SetUp();
        disc_builder b;
        disc_add_file(b, "TOP.TXT;1", std::vector<uint8_t>(100, 1));
        disc_add_file(b, "DATA\\FILE.BIN;1", std::vector<uint8_t>(5000, 2));
        disc_add_file(b, "DATA\\A_VERY_LONG_NAME.DAT;1", std::vector<uint8_t>(10, 3));
        // A directory record here takes 33 bytes, a name of 10 and one of padding, 44 in all. A
        // sector of 2048 bytes holds fewer than 47 of them, so 60 files run into a second sector,
        // and the last, F159, is found only if the search reads on.
        for (int i = 0; i < 60; i++) disc_add_file(b, "MANY\\F" + std::to_string(100 + i) + ".BIN;1", {1});
        cd_disc.image = disc_build(b);
        builder = b;
    }
    disc_builder builder;
};

TEST_F(CdSearch, FindsFilesByExactPath) {
    struct row {
        const char* shows;
        const char* path;
        const char* entry; // the expected file, or nullptr for "not found"
        uint32_t size;
        const char* name;
    };
    // Backslashes are skipped only at the start; a double one further on is an empty name that
    // matches nothing. The long name is compared in full, and only the copy in the result is cut
    // to 15 characters and the closing zero.
    std::vector<row> rows = {
        {"a file in the root", "\\TOP.TXT;1", "TOP.TXT;1", 100, "TOP.TXT;1"},
        {"leading backslashes skipped", "\\\\DATA\\FILE.BIN;1", "DATA\\FILE.BIN;1", 5000, "FILE.BIN;1"},
        {"no leading backslash", "DATA\\FILE.BIN;1", "DATA\\FILE.BIN;1", 5000, "FILE.BIN;1"},
        {"a long name kept to 15 characters", "\\DATA\\A_VERY_LONG_NAME.DAT;1", "DATA\\A_VERY_LONG_NAME.DAT;1", 10,
         "A_VERY_LONG_NAM"},
        {"a directory's second sector", "\\MANY\\F159.BIN;1", "MANY\\F159.BIN;1", 1, "F159.BIN;1"},
        {"without the version", "\\TOP.TXT", nullptr, 0, nullptr},
        {"letter case matters", "\\top.txt;1", nullptr, 0, nullptr},
        {"a directory as the last component", "\\DATA", nullptr, 0, nullptr},
        {"a file as a directory", "\\TOP.TXT;1\\X", nullptr, 0, nullptr},
        {"only backslashes", "\\\\\\", nullptr, 0, nullptr},
        {"an empty component", "\\DATA\\\\FILE.BIN;1", nullptr, 0, nullptr},
    };
    for (const row& r : rows) {
        cd_file f;
        // The filler shows which fields the search leaves alone: the track has to be AA still
        // after a hit.
        memset(&f, 0xAA, sizeof f);
        cd_file* got = CdSearchFile(&f, r.path);
        if (!r.entry) {
            EXPECT_EQ(got, nullptr) << r.shows;
            continue;
        }
        ASSERT_EQ(got, &f) << r.shows;
        uint8_t msf[3];
        cd_sector_to_msf(disc_lba_of(builder, r.entry), msf);
        EXPECT_EQ(f.minute, msf[0]) << r.shows;
        EXPECT_EQ(f.second, msf[1]) << r.shows;
        EXPECT_EQ(f.sector, msf[2]) << r.shows;
        EXPECT_EQ(f.track, 0xAA) << r.shows;
        EXPECT_EQ(f.size, r.size) << r.shows;
        EXPECT_STREQ(f.name, r.name) << r.shows;
    }
}

// Two answers are kept apart: a null pointer says the directories were read and the file is not in
// them, CD_SEARCH_FAILED that the volume or a directory could not be read.
TEST_F(CdSearch, NoVolumeOrUnreadableSectorsAnswerMinusOne) {
    cd_file f;
    cd_set_sector_reader(nullptr);
    EXPECT_EQ(CdSearchFile(&f, "\\TOP.TXT;1"), CD_SEARCH_FAILED);
    cd_set_sector_reader(cd_test_reader);
    // Cuts the image at the first data byte of sector 17, and the next resize fills up to sector
    // 18 with zeros. The volume descriptor in sector 16 stays whole, and the root directory in
    // sector 18 can be read but has no records.
    cd_disc.image.resize(17 * DISC_RAW_SECTOR + 24);
    cd_disc.image.resize(19 * DISC_RAW_SECTOR);
    EXPECT_EQ(CdSearchFile(&f, "\\TOP.TXT;1"), nullptr) << "root read but empty";
    cd_disc.image.resize(18 * DISC_RAW_SECTOR);
    EXPECT_EQ(CdSearchFile(&f, "\\TOP.TXT;1"), CD_SEARCH_FAILED) << "root sector cannot be read";
    // The data of a sector starts at byte 24 and the descriptor's mark one byte later, so this
    // spoils the first letter of CD001.
    cd_disc.image[16 * DISC_RAW_SECTOR + 25] = 'X';
    EXPECT_EQ(CdSearchFile(&f, "\\TOP.TXT;1"), CD_SEARCH_FAILED) << "not CD001";
}

}} // namespace

namespace { namespace QLM_UNIT {

// Runs the registrar on an empty stream, which saves, and lists the name and size of each block. A
// block is one byte of name length, the name, eight bytes of size and then the contents; st_ring
// with its 8 bytes takes 1 + 7 + 8 + 8 = 24.
std::vector<std::pair<std::string, uint64_t>> saved_blocks(void (*registrar)(state_stream*)) {
    state_stream s = {};
    registrar(&s);
    std::vector<std::pair<std::string, uint64_t>> blocks;
    for (size_t at = 0; at < s.length;) {
        size_t n = s.data[at];
        uint64_t size;
        // Copied and not read through a pointer, because the size follows a name of any length and
        // need not be aligned.
        memcpy(&size, s.data + at + 1 + n, 8);
        blocks.emplace_back(std::string((const char*)s.data + at + 1, n), size);
        at += 1 + n + 8 + size;
    }
    free(s.data);
    return blocks;
}

// Compares names, sizes and order, but not contents. A block that is added, moved, renamed or
// resized changes the layout of the state and fails here.
TEST(CdState, BlocksInTheStateFilesOrder) {
    const std::vector<std::pair<std::string, uint64_t>> want = {
        {"StCdIntrFlag", 1}, {"psyq_cd_sync_handler", 8}, {"psyq_cd_ready_handler", 8}, {"psyq_cd_pending", 4},
        {"psyq_cd_param", 8}, {"psyq_cd_reading", 4}, {"psyq_cd_loc", 4}, {"psyq_cd_loc_new", 4}, {"psyq_cd_head", 4},
        {"psyq_cd_next_lba", 4}, {"psyq_cd_seek_ticks", 4}, {"psyq_cd_rate_acc", 4}, {"psyq_cd_ack_tick", 4},
        {"psyq_cd_mode", 1}, {"psyq_cd_status", 1}, {"psyq_cd_filter", 2}, {"psyq_cd_raw", 2352},
        {"psyq_cd_have_sector", 4}, {"psyq_cd_view_ofs", 4}, {"psyq_cd_view_len", 4}, {"psyq_cd_cursor", 4},
        {"st_ring", 8}, {"st_ring_bytes", 4}, {"st_slots", 1024}, {"st_first", 4}, {"st_count", 4},
        {"st_start_frame", 4}, {"st_end_frame", 4}, {"st_skip_frame", 4}, {"st_polls", 4}, {"psyq_xa", 152},
        {"psyq_xa_fifo", 65536}, {"psyq_xa_head", 4}, {"psyq_xa_count", 4}, {"psyq_xa_state", 4},
        {"psyq_xa_sectors", 4}, {"psyq_xa_dropped", 4}, {"psyq_cd_dma_buf", 8}, {"psyq_cd_dma_left", 4},
        {"psyq_cd_dma_state", 4}, {"psyq_cd_atv", 4}, {"st_over", 4}, {"st_back_frame", 4}, {"st_back_lba", 4},
        {"st_start_lba", 4}};
    EXPECT_EQ(saved_blocks(cd_state_register), want);
}

TEST_F(CdDrive, AStateLoadGoesOnWhereTheSaveWas) {
    CdReadyCallback(cd_test_ready);
    setloc(500);
    CdControl(CD_CMD_READN, nullptr, nullptr);
    for (int i = 0; i < 5; i++) cd_tick();
    state_stream s = {};
    cd_state_register(&s);
    std::vector<size_t> after;
    // The run goes on after the save to give the counts to compare with. Single speed alternates 1
    // and 2, so a load that lost the carried fraction could give the same total in the wrong
    // order.
    for (int i = 0; i < 4; i++) after.push_back(tick_count());
    uint32_t next = cd_drive.next;
    // Wipes the drive, so that all the second run needs, the ready handler included, has to come
    // out of the saved blocks.
    cd_reset();
    // The same function saves or loads depending on this flag. The cursor goes back to the start
    // so that the blocks are read in the order they were written.
    s.loading = 1;
    s.cursor = 0;
    cd_state_register(&s);
    free(s.data);
    std::vector<size_t> again;
    for (int i = 0; i < 4; i++) again.push_back(tick_count());
    EXPECT_EQ(again, after);
    EXPECT_EQ(cd_drive.next, next);
}

TEST_F(CdDrive, SpeedChoicesAndTheFastLoadingMod) {
    struct row {
        const char* shows;
        const char* speed; // --cd-speed, or nullptr
        int fast_loading;  // -1: the mod not started
        size_t per_tick;   // single speed at 50 Hz, over two ticks
    };
    // Over two ticks at 50 Hz, real speed gives 1 + 2, four times that speed 6 + 6 and instant 75
    // + 75. A mod setting of 0 means instant, and 1 leaves the choice to --cd-speed. A factor of 4
    // does not slow an instant drive down.
    std::vector<row> rows = {
        {"realistic", "realistic", -1, 3},
        {"instant", "instant", -1, 150},
        {"fast loading instant", "realistic", 0, 150},
        {"fast loading 4x", "realistic", 4, 12},
        {"fast loading 4x keeps --cd-speed instant", "instant", 4, 150},
        {"the mod stopped", "instant", 1, 150},
    };
    for (const row& r : rows) {
        SetUp();
        if (r.speed) {
            EXPECT_EQ(cd_speed_set(r.speed), 1);
        }
        if (r.fast_loading >= 0) fast_loading_set(r.fast_loading);
        CdReadyCallback(cd_test_ready);
        CdControl(CD_CMD_READN, nullptr, nullptr);
        EXPECT_EQ(tick_count() + tick_count(), r.per_tick) << r.shows;
    }
    // An unknown name is refused with 0. The two calls after it put the ordinary speed back, so
    // that the last row's choices do not stay behind for other tests.
    EXPECT_EQ(cd_speed_set("fast"), 0);
    cd_speed_set("realistic");
    fast_loading_set(1);
}

}} // namespace
