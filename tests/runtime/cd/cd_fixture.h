// A drive over an in-memory disc for the CD tests: numbered data sectors by default, any
// sector replaceable, and counters of the handler calls.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/psyq/libcd.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/spu_core.h"
#include "support/disc_builder.h"

// Shared state of the fixture, its sector reader and its two handlers. The reader answers from
// image when that is filled, and otherwise from sectors and replaced. The handlers record in intr
// and sync_calls what the drive called. SetUp assigns a fresh object, so no sector or count of one
// test reaches the next.
struct cd_test_disc {
    uint32_t sectors = 400000;                        // sectors of numbered data
    // Each vector needs at least DISC_RAW_SECTOR bytes, because the reader copies that many
    // without looking at its size.
    std::map<uint32_t, std::vector<uint8_t>> replaced; // raw sectors by number
    std::vector<uint8_t> image;                        // when set, the whole disc
    std::vector<uint8_t> intr;                         // ready-handler codes in order
    int sync_calls = 0;
};
inline cd_test_disc cd_disc;

inline bool cd_test_reader(uint32_t lba, uint8_t* raw) {
    if (!cd_disc.image.empty()) {
        if ((size_t)(lba + 1) * DISC_RAW_SECTOR > cd_disc.image.size()) return false;
        memcpy(raw, cd_disc.image.data() + (size_t)lba * DISC_RAW_SECTOR, DISC_RAW_SECTOR);
        return true;
    }
    // The limit comes before the lookup, so a replaced sector at or above sectors still fails to
    // read.
    if (lba >= cd_disc.sectors) return false;
    auto it = cd_disc.replaced.find(lba);
    if (it != cd_disc.replaced.end()) {
        memcpy(raw, it->second.data(), DISC_RAW_SECTOR);
        return true;
    }
    uint8_t payload[8];
    // The sector number, low byte first, stands twice in the payload: 0x00012345 gives 45 23 01 00
    // 45 23 01 00. A test can thus tell from the data which sector arrived.
    for (int i = 0; i < 8; i++) payload[i] = (uint8_t)(lba >> (8 * (i % 4)));
    disc_make_sector(raw, lba, 0, 0, DISC_SUB_DATA, 0, payload, sizeof payload);
    return true;
}

inline void cd_test_ready(uint8_t intr, uint8_t*) { cd_disc.intr.push_back(intr); }
inline void cd_test_sync(uint8_t, uint8_t*) { cd_disc.sync_calls++; }
inline void cd_test_post_tick() { cd_tick(); }

class CdDrive : public ::testing::Test {
protected:
    void SetUp() override {
        cd_disc = cd_test_disc{};
        cd_reset();
        spu_reset();
        cd_set_refresh(50);
        cd_set_instant(0);
        cd_set_speed_factor(1);
        cd_set_sector_reader(cd_test_reader);
        vsync_set_post_hook(cd_test_post_tick);
    }
    void TearDown() override {
        // The hook and the reader outlive the fixture object, so both are detached, and the
        // settings go back to the values SetUp uses.
        vsync_set_post_hook(nullptr);
        cd_set_sector_reader(nullptr);
        cd_set_refresh(50);
        cd_set_instant(0);
        cd_set_speed_factor(1);
        cd_reset();
    }
    // Ready-handler calls of one tick.
    size_t tick_count() {
        // The growth of intr is counted instead of clearing it, so the order of codes over several
        // ticks stays available.
        size_t before = cd_disc.intr.size();
        cd_tick();
        return cd_disc.intr.size() - before;
    }
    void setloc(uint32_t sector) {
        uint8_t msf[4] = {};
        cd_sector_to_msf(sector, msf);
        CdControl(CD_CMD_SETLOC, msf, nullptr);
    }
    void setmode(uint8_t mode) { CdControl(CD_CMD_SETMODE, &mode, nullptr); }
};
