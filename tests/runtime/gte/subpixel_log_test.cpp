// The sub-pixel store's diagnostic log: the frames that QLM_PORT_SUBPIXEL_LOG_FROM and _TO
// choose, and what each kind of record holds. The store reads its environment once per
// process, so each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

struct log_record {
    uint32_t frame, second;
    int16_t vx, vy, vz, sx, sy;
    uint16_t kind;
    float f[5];
};
static_assert(sizeof(log_record) == SUBPIXEL_LOG_RECORD_BYTES, "a log record is 40 bytes");

constexpr int last_frame = 15;

// Opens the log at the first vsync (ending frame 0), then in each of frames 1 to 15 projects
// the vertex (10 f, -50, 0) at depth 1000, stores its screen word and looks that word up once.
void log_frames() {
    subpixel_frame();
    gte_reset();
    gte_ctc2(GTE_RT, 4096);
    gte_ctc2(GTE_RT + 2, 4096);
    gte_ctc2(GTE_RT + 4, 4096);
    gte_ctc2(GTE_TRZ, 1000);
    gte_ctc2(GTE_H, 1000);
    gte_ctc2(GTE_OFX, 160u << 16);
    gte_ctc2(GTE_OFY, 120u << 16);
    static uint32_t word;
    for (int f = 1; f <= last_frame; f++) {
        gte_mtc2(GTE_VXY0, (uint32_t)(10 * f) | (uint32_t)(uint16_t)-50 << 16);
        gte_mtc2(GTE_VZ0, 0);
        gte_command(0x180001); // RTPS
        gte_swc2(&word, GTE_SXY2);
        uint16_t x, y, z;
        subpixel_lookup_vertex(&word, word, &x, &y, &z);
        subpixel_frame();
    }
    exit(0);
}

void set_or_clear(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

std::vector<log_record> read_log(const std::string& path) {
    std::vector<log_record> records;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return records;
    log_record r;
    while (fread(&r, sizeof r, 1, f) == 1) records.push_back(r);
    fclose(f);
    return records;
}

TEST(SubpixelLog, FramesFromAndTo) {
    scoped_death_test_style run_anew("threadsafe");
    // The re-run child finds the parent's folder in the environment.
    const char* inherited = getenv("QLM_SUBPIXEL_LOG_TEST_DIR");
    const std::string dir = inherited ? inherited : make_scratch_dir();
    scoped_env shared_dir("QLM_SUBPIXEL_LOG_TEST_DIR", dir.c_str());

    struct range_case {
        const char* shows;
        const char* from;
        const char* to;
        std::vector<uint32_t> frames;
    };
    const std::vector<range_case> cases = {
        {"from 10 to 12", "10", "12", {10, 11, 12}},
        {"to 2 alone: from the first", nullptr, "2", {1, 2}},
        {"from 14 alone: to the last", "14", nullptr, {14, 15}},
        {"a negative start compares signed", "-3", "1", {1}},
        {"an empty range", "9", "3", {}},
        {"no limits", nullptr, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const range_case& c = cases[i];
        const std::string path = dir + "/frames" + std::to_string(i) + ".log";
        EXPECT_EXIT(
            {
                setenv("QLM_PORT_SUBPIXEL_LOG", path.c_str(), 1);
                set_or_clear("QLM_PORT_SUBPIXEL_LOG_FROM", c.from);
                set_or_clear("QLM_PORT_SUBPIXEL_LOG_TO", c.to);
                log_frames();
            },
            ::testing::ExitedWithCode(0), "")
            << c.shows;
        // Each logged frame holds its perspective result, the batch its store began and, at
        // its end, the summary of its lookups.
        std::vector<std::pair<uint32_t, uint16_t>> expected, got;
        for (uint32_t f : c.frames)
            for (uint16_t kind = 0; kind < 3; kind++) expected.push_back({f, kind});
        const std::vector<log_record> records = read_log(path);
        for (const log_record& r : records) got.push_back({r.frame, r.kind});
        EXPECT_EQ(got, expected) << c.shows;
        for (const log_record& r : records) {
            const int f = (int)r.frame;
            if (r.kind == 0) {
                // Exact at depth 1000 through H = 1000: X = 10 f + 160, Y = -50 + 120.
                EXPECT_EQ(r.second, 0u) << c.shows << ": the frame's first result";
                EXPECT_EQ(std::vector<int>({r.vx, r.vy, r.vz, r.sx, r.sy}),
                          std::vector<int>({10 * f, -50, 0, 10 * f + 160, 70}))
                    << c.shows;
                EXPECT_EQ(std::vector<float>(r.f, r.f + 5),
                          std::vector<float>({10.0f * f + 160, 70, 10.0f * f + 160, 70, 1000}))
                    << c.shows;
            } else if (r.kind == 1) {
                EXPECT_EQ(r.second, 0u) << c.shows;
            } else {
                uint32_t counts[3];
                memcpy(counts, r.f, sizeof counts);
                EXPECT_EQ(std::vector<uint32_t>({r.second, counts[0], counts[1], counts[2]}),
                          std::vector<uint32_t>({1, 1, 0, 0}))
                    << c.shows << ": one lookup, one hit, no shared hit, no miss";
            }
        }
    }
}

TEST(SubpixelLog, ALogThatCannotBeOpenedIsReportedAndTrackingStaysOff) {
    scoped_death_test_style run_anew("threadsafe");
    EXPECT_EXIT(
        {
            setenv("QLM_PORT_SUBPIXEL_LOG", "/nonexistent-folder/subpixel.log", 1);
            subpixel_frame();
            exit(subpixel_tracking_mode() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "subpixel: cannot write /nonexistent-folder/subpixel.log\n");
}

}} // namespace
