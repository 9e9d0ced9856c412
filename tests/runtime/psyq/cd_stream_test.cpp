// Movie streaming: frames assembled from stream sectors, the ring's placement rules, drops
// of incomplete and unfitting frames with their trace lines, hand-out order and the busy-poll
// vsync.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/psyq/cd_stream.h"
#include "runtime/psyq/libcd.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "support/disc_builder.h"

namespace { namespace QLM_UNIT {

// Plain globals, because the vsync hook is a bare function pointer with no context argument. The
// fixture does not clear the count, so a test that uses it zeroes it first.
int vsyncs;
void count_vsync() { vsyncs++; }

class CdStream : public ::testing::Test {
protected:
    void SetUp() override {
        cd_reset();
        // 16 sectors of 2,048 bytes make 32,768 bytes, held as 8,192 words. The stream keeps the
        // raw pointer, so the vector must not be resized while a test runs.
        ring.assign(16 * 2048 / 4, 0);
        StSetRing(ring.data(), 16);
        lba = 1000;
    }
    void TearDown() override {
        // Tracing is detached before its file closes, so that nothing traced by the reset below
        // can reach a closed file.
        psyq_set_trace(0, nullptr);
        if (trace_file) fclose(trace_file);
        cd_reset();
    }
    void start_trace() {
        trace_file = tmpfile();
        psyq_set_trace(1, trace_file);
    }
    // The trace's lines that begin with prefix.
    std::string traced(const std::string& prefix) {
        // Reads at most 8,192 bytes of trace; anything beyond that is not searched.
        std::string text(8192, 0), lines;
        // Besides going back to the start, the rewind is what allows reading from a file that was
        // just written to.
        rewind(trace_file);
        text.resize(fread(text.data(), 1, text.size(), trace_file));
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            // A last line without a newline is taken up to the end of the text, and the loop then
            // stops because at becomes text.size().
            if (end == std::string::npos) end = text.size() - 1;
            const std::string line = text.substr(at, end - at + 1);
            if (line.rfind(prefix, 0) == 0) lines += line;
            at = end + 1;
        }
        return lines;
    }
    FILE* trace_file = nullptr;
    // One stream sector whose picture bytes are frame * 16 + index.
    void sector(uint32_t frame, uint16_t index, uint16_t count) {
        uint8_t data[DISC_STREAM_DATA];
        memset(data, (int)(frame * 16 + index), sizeof data);
        uint8_t raw[DISC_RAW_SECTOR];
        disc_make_stream_sector(raw, lba, index, count, frame, data);
        // The disc position moves on by one for each sector made, so frames follow one another
        // without gaps: frame(1, 3) uses sectors 1000 to 1002 and the next frame starts at 1003.
        st_gather(&cd_drive.stream, raw, lba++);
    }
    void frame(uint32_t f, uint16_t count) {
        for (uint16_t i = 0; i < count; i++) sector(f, i, count);
    }
    std::vector<uint32_t> ring;
    uint32_t lba;
};

TEST_F(CdStream, AssemblesAFrameInTheRing) {
    frame(1, 3);
    uint32_t *data = nullptr, *header = nullptr;
    ASSERT_EQ(StGetNext(&data, &header), 0u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(ring.data()));
    EXPECT_EQ(header[0], ST_SECTOR_ID);
    EXPECT_EQ(header[2], 1u) << "frame number in the header";
    // The first and last byte of each 2,016-byte block are checked, which shows that the blocks
    // lie back to back with no sector headers between them. Index 2 of frame 1 gives 18.
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(bytes[i * 2016], 16 + i) << i;
        EXPECT_EQ(bytes[i * 2016 + 2015], 16 + i) << i;
    }
    uint8_t loc[3];
    EXPECT_EQ(StGetBackloc(loc), 2u);
    // One past the last gathered sector: 1000 + 3.
    EXPECT_EQ(cd_msf_to_sector(loc), 1003u);
    // The refused call must leave data alone, since the next line frees the frame through it. A
    // frame that was handed out keeps its place in the ring until then.
    EXPECT_EQ(StGetNext(&data, &header), 1u) << "handed out only once";
    EXPECT_EQ(StFreeRing(data), 0u);
    EXPECT_EQ(cd_drive.stream.count, 0u);
    EXPECT_EQ(StFreeRing(data), 1u) << "no such frame any more";
}

TEST_F(CdStream, AFrameThatDoesNotFitIsDroppedWithItsSectors) {
    start_trace();
    frame(1, 10); // 20,192 bytes of the ring's 32,768, sectors 1000 to 1009
    // Frame 1 leaves 32,768 - 20,192 = 12,576 bytes, too few for another frame of ten sectors.
    frame(2, 10);
    EXPECT_EQ(cd_drive.stream.count, 1u);
    EXPECT_EQ(cd_drive.stream.over, 10u) << "the first sector and the nine that follow it";
    EXPECT_EQ(traced("psyq: stream: frame 2"), "psyq: stream: frame 2 dropped at sector 1010: the ring is full\n")
        << "said once, at its first sector";
    int16_t free_sectors, overruns;
    // Frame 1 accounts for 10 of the ring's 16 sectors, which leaves 6.
    EXPECT_EQ(st_ring_status(&free_sectors, &overruns), 10);
    EXPECT_EQ(free_sectors, 6);
    uint32_t *data, *header;
    ASSERT_EQ(StGetNext(&data, &header), 0u);
    StFreeRing(data);
    // Fits only because frame 1 was freed just before.
    frame(3, 10);
    ASSERT_EQ(cd_drive.stream.count, 1u);
    EXPECT_EQ(cd_drive.stream.slots[cd_drive.stream.first].offset, 0u) << "the next frame goes to offset 0";
    EXPECT_EQ(cd_drive.stream.slots[cd_drive.stream.first].state, ST_COMPLETE);
}

TEST_F(CdStream, FramesWrapAroundTheRing) {
    frame(1, 7); // 14,144 bytes at 0
    frame(2, 6); // 12,128 bytes at 14,144
    uint32_t *data, *header;
    StGetNext(&data, &header);
    StFreeRing(data);
    // Frame 2 ends at 26,272, so 6,496 bytes remain behind it, while freeing frame 1 opened 14,144
    // bytes at the start.
    frame(3, 5); // 10,112 bytes: not after frame 2's end, but at 0 before it
    ASSERT_EQ(cd_drive.stream.count, 2u);
    // The slots form a circle of 32 that starts at first, so the frame n places after the oldest
    // is at (first + n) % 32.
    EXPECT_EQ(cd_drive.stream.slots[(cd_drive.stream.first + 1) % 32].offset, 0u);
    frame(4, 1); // after frame 3 and before frame 2
    EXPECT_EQ(cd_drive.stream.count, 3u);
    EXPECT_EQ(cd_drive.stream.slots[(cd_drive.stream.first + 2) % 32].offset, 10112u);
    // Frame 4 ends at 10,112 + 2,048 = 12,160. Another 2,048 bytes would reach 14,208, which is 64
    // past the start of frame 2 at 14,144. The free bytes behind frame 2 are not used once
    // placement has wrapped.
    frame(5, 1);
    EXPECT_EQ(cd_drive.stream.count, 3u) << "no room left before the oldest frame";
}

TEST_F(CdStream, AnIncompleteFrameIsDroppedWhenTheNextBegins) {
    start_trace();
    sector(1, 0, 5);
    sector(1, 1, 5);
    // Index 2 is left out. The disc position does not skip with it, so frame 1 takes sectors 1000
    // to 1003 and the drop is noticed at 1004, where frame 2 begins.
    sector(1, 3, 5);
    sector(1, 4, 5);
    sector(2, 0, 2);
    EXPECT_EQ(traced("psyq: stream: frame 1"), "psyq: stream: frame 1 dropped at sector 1004: incomplete (4 of 5 sectors)\n");
    // The one frame counted is frame 2, which holds a slot from its first sector, before it is
    // complete.
    ASSERT_EQ(cd_drive.stream.count, 1u);
    EXPECT_EQ(cd_drive.stream.slots[cd_drive.stream.first].frame, 2u);
    sector(2, 1, 2);
    uint32_t *data, *header;
    ASSERT_EQ(StGetNext(&data, &header), 0u);
    EXPECT_EQ(header[2], 2u);
}

TEST_F(CdStream, SectorsOutsideTheStreamArePassedOver) {
    // Limits the stream to frames from 5 to 6, so 4 falls below the range and 7 above it.
    StSetStream(0, 5, 6, nullptr, nullptr);
    frame(4, 1);
    frame(7, 1);
    uint8_t raw[DISC_RAW_SECTOR];
    // The next two sectors carry frame number 5, which is in range, so only their index and count
    // can get them refused: first a count of 65, then index 2 in a frame of 2, whose indexes are 0
    // and 1.
    disc_make_stream_sector(raw, 1, 0, 65, 5, nullptr);
    st_gather(&cd_drive.stream, raw, 1);
    disc_make_stream_sector(raw, 1, 2, 2, 5, nullptr);
    st_gather(&cd_drive.stream, raw, 1);
    disc_make_sector(raw, 1, 1, 1, DISC_SUB_AUDIO | DISC_SUB_REALTIME, 0, nullptr, 0);
    st_gather(&cd_drive.stream, raw, 1);
    EXPECT_EQ(cd_drive.stream.count, 0u);
    // A good frame at the end shows that the refused sectors did not stop the stream from
    // gathering.
    frame(5, 1);
    EXPECT_EQ(cd_drive.stream.count, 1u);
}

TEST_F(CdStream, HandsOutInOrderOnly) {
    frame(1, 1);
    frame(2, 1);
    // A state in which the oldest frame is still filling while a later one is complete.
    cd_drive.stream.slots[cd_drive.stream.first].state = ST_FILLING;
    uint32_t *data, *header;
    EXPECT_EQ(StGetNext(&data, &header), 1u);
}

TEST_F(CdStream, BusyPollingRunsOneVsyncPer5000Polls) {
    vsyncs = 0;
    vsync_set_post_hook(count_vsync);
    uint32_t *data, *header;
    // The ring is empty, so each call here is a failed poll. The 5,000th runs the vsync, and
    // counting then starts again.
    for (int i = 0; i < 4999; i++) StGetNext(&data, &header);
    EXPECT_EQ(vsyncs, 0);
    StGetNext(&data, &header);
    EXPECT_EQ(vsyncs, 1);
    for (int i = 0; i < 5000; i++) StGetNext(&data, &header);
    EXPECT_EQ(vsyncs, 2);
    vsync_set_post_hook(nullptr);
}

std::vector<uint8_t> stream_disc;
bool stream_reader(uint32_t lba, uint8_t* raw) {
    // Refuses a sector that is not wholly inside the image: with 40 sectors, 39 is the last that
    // can be read.
    if ((size_t)(lba + 1) * DISC_RAW_SECTOR > stream_disc.size()) return false;
    memcpy(raw, stream_disc.data() + (size_t)lba * DISC_RAW_SECTOR, DISC_RAW_SECTOR);
    return true;
}

TEST_F(CdStream, TheDriveStreamsAtItsRateEvenWhenInstant) {
    stream_disc.assign(40 * DISC_RAW_SECTOR, 0);
    for (uint32_t f = 0; f < 4; f++)
        for (uint16_t i = 0; i < 4; i++) {
            // Four frames of four sectors fill sectors 20 to 35, numbered from 1; the rest of the
            // image stays zero.
            uint32_t at = 20 + f * 4 + i;
            disc_make_stream_sector(stream_disc.data() + at * DISC_RAW_SECTOR, at, i, 4, f + 1, nullptr);
        }
    cd_set_sector_reader(stream_reader);
    cd_set_instant(1);
    uint8_t loc[3];
    cd_sector_to_msf(20, loc);
    CdControl(CD_CMD_SETLOC, loc, nullptr);
    CdRead2(CD_MODE_DOUBLE);
    EXPECT_EQ(StGetBackloc(loc), 0u);
    EXPECT_EQ(cd_msf_to_sector(loc), 20u) << "the start sector before any frame";
    int ticks = 0;
    uint32_t *data, *header;
    // The limit of 100 ticks makes a stream that never delivers fail the test instead of hanging
    // it.
    while (StGetNext(&data, &header) != 0 && ticks < 100) {
        cd_tick();
        ticks++;
    }
    // The seek takes 3 ticks. The fourth tick brings three of the frame's four sectors and the
    // fifth brings the last, so instant mode does not shorten either part.
    EXPECT_EQ(ticks, 3 + 2) << "the seek, then 3 sectors per tick";
    EXPECT_EQ(header[2], 1u);
    // Giving up the ring also has to stop the read that is still running.
    StUnSetRing();
    EXPECT_EQ(cd_drive.kind, CD_IDLE);
    cd_set_instant(0);
    cd_set_sector_reader(nullptr);
}

}} // namespace
