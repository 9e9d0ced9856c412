// Synthetic discs of the game's numbered data files for the game's tests: the files laid out
// once with the runtime's disc builder and the disc file table that matches them, put into the
// test process (the drive reads the image, the game's table gets the entries) or written for a
// run of quilmo-fixtures (image, cue sheet and the fixture variable that carries the table).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct game_disc_file {
    int32_t id;
    std::vector<uint8_t> data; // laid out in whole sectors
};

struct game_disc_entry {
    int32_t id;
    uint32_t lba;
    uint16_t sectors;
};

struct game_disc {
    std::vector<uint8_t> image;
    std::vector<game_disc_entry> table;
};

game_disc game_disc_build(const std::vector<game_disc_file>& files);
// The table's entry of a file id; the test fails without one.
game_disc_entry game_disc_entry_of(const game_disc& disc, int32_t id);

// The drive reads the image (a copy) and the game's file table holds the disc's entries;
// ejecting takes the reader away and clears the table.
void game_disc_insert(const game_disc& disc);
void game_disc_eject();
// The sector reader over the inserted image, for a test that wraps it.
bool game_disc_read(uint32_t lba, uint8_t* raw);

// A run of quilmo-fixtures on the disc: its arguments (the cue sheet in a scratch folder) and
// its environment (QLM_FIXTURE_DISC_FILES, "ID:LBA:SECTORS" joined by commas).
struct game_disc_run {
    std::vector<std::string> args;
    std::vector<std::string> env;
};
game_disc_run game_disc_write(const game_disc& disc);

// One file of sectors sectors: each sector filled with its index and the file id's low byte.
game_disc_file game_disc_numbered_file(int32_t id, uint32_t sectors);
// The stage overlays the game's program tests enter, one sector each: CNTY_SEL (357),
// FIELDSTG (358), STQLTITL (464) and WSTAG200 (466).
game_disc game_disc_of_stages();
