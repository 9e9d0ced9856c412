// Writes the seed corpora of the targets that link the translated game, built from the game
// tests' synthetic discs and fixtures: FOLDER/NAME/SEED for each target NAME. scripts/fuzz.sh
// runs it before the targets. usage: fuzz-game-seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "port/game/patches.h"
#include "runtime/psyq/snd_fixture.h"
#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string folder;

void seed(const char* target, const char* name, const bytes& data) {
    const std::string dir = folder + "/" + target;
    mkdir(dir.c_str(), 0755);
    if (!disc_write_file(dir + "/" + name, data)) {
        perror((dir + "/" + name).c_str());
        exit(1);
    }
}

void put32(bytes& b, uint32_t v) {
    for (int k = 0; k < 4; k++) b.push_back((uint8_t)(v >> (8 * k)));
}

// A change of the game_data target: region, offset, the bytes written there.
void change(bytes& b, uint8_t region, uint32_t offset, const bytes& written) {
    b.push_back(region);
    put32(b, offset);
    b.push_back((uint8_t)written.size());
    b.insert(b.end(), written.begin(), written.end());
}

// Region 0 holds the volume descriptors from sector 16 on, region 1 the executable, 2 on the
// data files in the disc table's order (game_data_fuzz.cpp).
void disc_seeds() {
    const game_disc disc = game_disc_build_bootable(game_disc_playable_recipe());
    seed("game_data", "unchanged", {});
    bytes root;
    change(root, 0, 156 + 2, {0x7F, 0x00, 0x00, 0x00}); // the root folder's extent
    seed("game_data", "root_folder", root);
    bytes exe;
    change(exe, 1, 0x1C, {0xFF, 0xFF, 0xFF, 0x7F}); // the body's size in the header
    seed("game_data", "executable_size", exe);
    const uint32_t file_table_sectors = 0x800474A4;
    bytes table;
    change(table, 1, 0x800 + file_table_sectors - 0x80010000 + 2 * (uint32_t)disc.table[0].id, {0xFF, 0xFF});
    seed("game_data", "file_table", table);
    bytes overlay;
    for (size_t i = 0; i < disc.table.size(); i++)
        if (disc.table[i].id == 358) change(overlay, (uint8_t)(2 + i), 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34});
    seed("game_data", "overlay_image", overlay);
}

// The save_data target's flags byte, system block and slot with its global-save record.
bytes save_input(int32_t walk_slot) {
    static gamestate_record state;
    memset((void*)&state, 0, sizeof state);
    state.party[1] = state.party[2] = -1;
    const int32_t resume_map = 0x200; // of stage 2, the field
    memcpy((uint8_t*)&state + 0x34, &resume_map, 4);
    bytes slot(SAVE_SLOT_GAMESTATE_BYTES + GLOBAL_SAVE_RECORD_BYTES);
    save_slot_build(slot.data(), state);
    uint8_t* record = slot.data() + SAVE_SLOT_GAMESTATE_BYTES;
    memcpy(record, "GSAV\x01", 5);
    const int32_t words[7] = {walk_slot, 0x20, 3, 4, 1, 0x6A, 7};
    memcpy(record + 12, words, sizeof words);
    bytes input = {7};
    save_system_block block;
    save_system_fresh(&block);
    input.insert(input.end(), (const uint8_t*)&block, (const uint8_t*)&block + sizeof block);
    input.insert(input.end(), slot.begin(), slot.end());
    return input;
}

// The sound_bank target's head file, body file and SEQ, whose note has the given velocity.
bytes sound_input(const bytes& head, const bytes& body, uint8_t velocity) {
    const bytes seq = {'p', 'Q', 'E', 'S', 0, 0, 0, 1, 0x01, 0xE0, 0x07, 0xA1, 0x20, 4, 2,
                       0x00, 0x90, 60, velocity, 0x83, 0x60, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    bytes input;
    put32(input, (uint32_t)head.size());
    input.insert(input.end(), head.begin(), head.end());
    put32(input, (uint32_t)body.size());
    input.insert(input.end(), body.begin(), body.end());
    input.insert(input.end(), seq.begin(), seq.end());
    return input;
}

void sound_seeds() {
    seed("sound_bank", "bank", sound_input(game_disc_bank_head(), game_disc_bank_body(1), 100));
    // A 2 KB body under a header whose VAG 1 claims 0x70000 bytes.
    const vab_builder claims({{tone_desc{}}}, {0, 0xE000});
    seed("sound_bank", "body_short_of_its_header",
         sound_input(entry_file({claims.bytes}), entry_file({bytes(2048, 0x5A)}), 100));
    // Master and tone volume bytes and a velocity of 255.
    tone_desc loud;
    loud.volume = 255;
    const vab_builder loud_bank({{loud}}, {0, 4}, 255);
    seed("sound_bank", "volume_bytes_of_255", sound_input(entry_file({loud_bank.bytes}), game_disc_bank_body(1), 255));
}

void field_seeds() {
    std::vector<uint8_t> pixels((size_t)2 * 128 * 2 * 128);
    for (size_t i = 0; i < pixels.size(); i += 97) pixels[i] = (uint8_t)(i % 23);
    const bytes entry = map_data_entry_build(2, 2, pixels);
    field_tile_block_fixture block;
    block.image = tim_build({1, true, 64, 16, 256, 1});
    block.depths[0] = {{0, 0, 0, 0, 128, 128}};
    const bytes tiles = field_tiles_file(2, 1, 10 * 2048, {block, block});
    bytes input;
    put32(input, (uint32_t)entry.size());
    input.insert(input.end(), entry.begin(), entry.end());
    input.insert(input.end(), tiles.begin(), tiles.end());
    seed("field_map", "two_blocks", input);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz-game-seeds FOLDER\n");
        return 2;
    }
    folder = argv[1];
    disc_seeds();
    seed("save_data", "walk_slot_1", save_input(1));
    seed("save_data", "walk_slot_8", save_input(8));
    sound_seeds();
    field_seeds();
    return 0;
}
