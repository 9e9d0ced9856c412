// Discs whose executable, and overlays where a variant has them, a real compiler made: the
// images of tests/compiled/ in one variant of its matrix, with a recipe's synthetic data
// planted over their tables. The program imports such a disc as a user's (no fixture).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "port/boot_executable.h"
#include "support/elf_image.h"
#include "support/game_disc.h"

struct overlay_desc;

// The variants the build made (tests/compiled/CMakeLists.txt), e.g. "O2-gp-era".
std::vector<std::string> compiled_variants();

// A variant's images: the executable (exe.elf) and each overlay's that the variant has, by
// the overlay's name in lower case ("fieldstg.elf").
struct compiled_images {
    std::string variant;
    elf_image exe;
    std::map<std::string, elf_image> overlays;
};
// Reads them; the test fails when the executable is missing or an image cannot be read.
compiled_images compiled_images_read(const std::string& variant);
// Another image of the variant (NAME.elf), such as an overlay built another way; the test fails
// when it cannot be read.
elf_image compiled_image_read(const std::string& variant, const std::string& name);

// A tier-1 overlay's image as the disc's import reads it: its slot's whole sectors, with the
// executable's gp; path names it in the import's failures.
boot_executable compiled_tier1_executable(const compiled_images& images, const elf_image& overlay, const char* path);

// The overlay whose name in lower case is the image's name, or null.
const overlay_desc* compiled_overlay_of(const std::string& image);

// Where the compiled executable's tables lie: its symbols of the import's items' names.
game_disc_tables_at compiled_tables_at(const elf_image& exe);

// The synthetic values the tests plant over the compiled overlays' tables, by image name (those
// of the images the variant has): FIELDSTG's tables of game_disc_field_tables() (packed, the
// map tables' rows naming the compiled entries of the built-in stage and of the compiled stage
// scripts, the battles pointing at the compiled enemy records) and of tests/support/field_tables.h
// (the captions naming map 0x200), the battle report's of fight_report_tables_fill(), the deck
// editor's keyboard grids of keyboard_grids_fill() and the region map's tables of
// status_map_tables_fill(). The other overlays hold synthetic tables of their own.
std::map<std::string, std::vector<console_bytes>> compiled_overlay_plants(const compiled_images& images);

// The bootable disc of a variant: SYSTEM.CNF; the compiled executable (header pc its entry,
// gp 0, its body from its first address to its end) with the disc file table and the recipe's
// tables planted over it; the recipe's files; and each compiled overlay's image from its
// slot's address in place of its file, with the bytes given for it by name planted over it.
// Every plant must land on a symbol of its image and fit in it.
game_disc compiled_disc_build(const compiled_images& images, game_disc_recipe recipe = game_disc_playable_recipe(),
                              const std::map<std::string, std::vector<console_bytes>>& overlay_plants = {});
