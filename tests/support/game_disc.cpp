// Synthetic discs of the game's numbered data files.
#include "support/game_disc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "runtime/cd/cd_drive.h"
#include "src/main/cdload.h"
#include "support/disc_builder.h"
#include "support/test_support.h"

namespace {

std::vector<uint8_t> inserted;

std::string path_of(int32_t id) {
    char path[32];
    snprintf(path, sizeof path, "DATA\\F%04d.BIN;1", (int)id);
    return path;
}

} // namespace

game_disc game_disc_build(const std::vector<game_disc_file>& files) {
    disc_builder b;
    for (const auto& f : files) disc_add_file(b, path_of(f.id), f.data);
    game_disc disc;
    disc.image = disc_build(b);
    for (const auto& f : files)
        disc.table.push_back({f.id, disc_lba_of(b, path_of(f.id)), (uint16_t)((f.data.size() + 2047) / 2048)});
    return disc;
}

game_disc_entry game_disc_entry_of(const game_disc& disc, int32_t id) {
    for (const auto& e : disc.table)
        if (e.id == id) return e;
    ADD_FAILURE() << "no file " << id << " on the disc";
    return {id, 0, 0};
}

bool game_disc_read(uint32_t lba, uint8_t* raw) {
    if ((uint64_t)(lba + 1) * CD_RAW_SECTOR > inserted.size()) return false;
    memcpy(raw, inserted.data() + (size_t)lba * CD_RAW_SECTOR, CD_RAW_SECTOR);
    return true;
}

void game_disc_insert(const game_disc& disc) {
    inserted = disc.image;
    cd_set_sector_reader(game_disc_read);
    for (const auto& e : disc.table) {
        filetable_lba[e.id] = (int32_t)e.lba;
        filetable_sectors[e.id] = e.sectors;
    }
}

void game_disc_eject() {
    cd_set_sector_reader(nullptr);
    inserted.clear();
    memset(filetable_lba, 0, sizeof filetable_lba);
    memset(filetable_sectors, 0, sizeof filetable_sectors);
}

game_disc_run game_disc_write(const game_disc& disc) {
    std::string dir = make_scratch_dir();
    EXPECT_TRUE(disc_write_file(dir + "/game.bin", disc.image));
    EXPECT_TRUE(disc_write_file(dir + "/game.cue", disc_cue_text("game.bin", true)));
    std::string table;
    for (const auto& e : disc.table)
        table += (table.empty() ? "" : ",") + std::to_string(e.id) + ":" + std::to_string(e.lba) + ":" +
                 std::to_string(e.sectors);
    return {{"--disc", dir + "/game.cue", "--no-disc-check"}, {"QLM_FIXTURE_DISC_FILES=" + table}};
}

game_disc_file game_disc_numbered_file(int32_t id, uint32_t sectors) {
    game_disc_file f{id, std::vector<uint8_t>((size_t)sectors * 2048)};
    for (size_t i = 0; i < f.data.size(); i++) f.data[i] = (uint8_t)(i % 2 ? id : i / 2048);
    return f;
}

game_disc game_disc_of_stages() {
    return game_disc_build({game_disc_numbered_file(357, 1), game_disc_numbered_file(358, 1),
                            game_disc_numbered_file(464, 1), game_disc_numbered_file(466, 1)});
}
