// The synthetic files of the screen overlays whose tables the import finds through their code:
// STFGTREP, STQLTITL, STGMCARD, STSTATUS and SOUNDTST, each a slot image with stubs of the
// functions that read the tables where the game's code has them and the tables they read. The
// tables hold the values the game is known by (battle rewards 1, 2, 10, 324 and 334, the first
// skill rules of creatures 0 and 7, the backdrop scripts' first pairs, the maps' areas, the region
// map's areas, markers and marker places, the common bank's system sounds) and synthetic values
// around them, as the constants below say.
#pragma once
#include <cstdint>
#include <vector>

#include "support/game_disc.h"

// Where the images hold their code and tables.
enum : uint32_t {
    // STFGTREP: its entry reads a reward (12 bytes) and a skill rule (16 bytes) by index.
    SCREEN_DISC_REPORT_ENTRY = 0x80082F6C,
    SCREEN_DISC_REPORT_REWARDS = 0x80083CB0,
    SCREEN_DISC_REPORT_RULES = 0x80084C80,
    SCREEN_DISC_REPORT_SECTORS = 8,
    // STQLTITL: its entry reads a script's address from the table of eight.
    SCREEN_DISC_TITLE_ENTRY = 0x80083028,
    SCREEN_DISC_TITLE_SCRIPTS = 0x80083400,
    SCREEN_DISC_TITLE_SCRIPT_LISTS = 0x80083420, // script k at + 0x40 k
    SCREEN_DISC_TITLE_SECTORS = 2,
    // STGMCARD: its entry reads a map's row and forms the icon's frames' and palette's addresses.
    SCREEN_DISC_CARD_ENTRY = 0x80082DC8,
    SCREEN_DISC_CARD_MAP_AREAS = 0x80083000,
    SCREEN_DISC_CARD_ICON = 0x80083400,
    SCREEN_DISC_CARD_SECTORS = 2,
    // STSTATUS: its entry reads a page constructor; the region map's reads its four tables.
    SCREEN_DISC_STATUS_ENTRY = 0x80083654,
    SCREEN_DISC_STATUS_OTHER_PAGES = 0x80083680, // six constructors of 8 bytes
    SCREEN_DISC_STATUS_REGION_MAP = 0x80083700,
    SCREEN_DISC_STATUS_PAGES = 0x80083800,
    SCREEN_DISC_STATUS_AREAS = 0x80083840,
    SCREEN_DISC_STATUS_AREA_OF_MAP = 0x80083A80,
    SCREEN_DISC_STATUS_MARKER_LISTS = 0x80083B80,
    SCREEN_DISC_STATUS_MARKER_LIST = 0x80083BC0, // five distinct lists, 0x20 apart
    SCREEN_DISC_STATUS_MARKER_PLACES = 0x80083C80,
    SCREEN_DISC_STATUS_SECTORS = 3,
    // SOUNDTST: its list step reads the chosen bank's list (by the bank's number from 1).
    SCREEN_DISC_SOUND_LIST_STEP = 0x800844A8,
    SCREEN_DISC_SOUND_LISTS = 0x80084600,
    SCREEN_DISC_SOUND_NAME = 0x80084780,
    SCREEN_DISC_SOUND_ROWS = 0x80084800,
    SCREEN_DISC_SOUND_SECTORS = 6,
};

// The synthetic battle rewards: row r (not 0, 1, 2, 10, 324 or 334) is (r % 90 + 1, 3r + 7, 5r + 11).
struct screen_reward {
    int32_t skill_base, experience, money;
};
screen_reward screen_overlay_reward(int32_t row);

// The five files, by the overlays' file ids.
std::vector<game_disc_file> screen_overlay_files();
// Writes value's bytes, repeated over size bytes, into the file of the screen overlay named
// overlay among files, at a console address of its slot: a table damaged on the disc.
void screen_overlay_damage(std::vector<game_disc_file>& files, const char* overlay, uint32_t address, uint32_t size,
                           uint32_t value);
