// Writes the seed corpora of the targets that link the translated game, built from the game
// tests' synthetic discs and fixtures, and of the targets that follow code, built from the
// compiled test images: FOLDER/NAME/SEED for each target NAME. scripts/fuzz.sh runs it before
// the targets. usage: fuzz-game-seeds FOLDER
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "code_image.h"
#include "game/field_fixtures.h"
#include "port/code_index.h"
#include "port/game/patches.h"
#include "port/game_data.h"
#include "runtime/core/bytes.h"
#include "runtime/psyq/snd_fixture.h"
#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"
#include "support/compiled_disc.h"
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

// The code targets' seeds, from the compiled test images (tests/compiled/): the variants whose
// executable's functions seed the code follower, and those whose items seed the import.
const char* const function_variants[] = {"O2-gp-era", "O3-gp-unroll-order4", "Os-nogp-o0-order4"};
const char* const item_variants[] = {"O2-gp-era", "O1-nogp-today", "O3-gp-today", "Os-nogp-o0-order5"};
constexpr uint32_t follow_table_most = 256;  // bytes of a table a function reads
constexpr uint32_t item_table_most = 0x4000; // an item's table whole: its check reads all of it
constexpr uint32_t piece_gap_most = 16;      // pieces closer than this are one

// The compiled variant's images; the run ends when the build made no such variant.
compiled_images variant_images(const char* variant) {
    const std::vector<std::string> made = compiled_variants();
    if (std::find(made.begin(), made.end(), variant) == made.end()) {
        fprintf(stderr, "fuzz-game-seeds: the build made no compiled variant %s\n", variant);
        exit(1);
    }
    return compiled_images_read(variant);
}

// An image booted from pc, with the gp its start-up code sets.
boot_executable booted(uint32_t pc, uint32_t address, bytes body) {
    boot_executable exe{};
    exe.pc = pc;
    exe.address = address;
    exe.size = (uint32_t)body.size();
    exe.bytes = std::move(body);
    exe.gp = code_entry_gp(exe);
    return exe;
}

// Where a table the code addresses ends: with the symbol it starts in, else at the next symbol,
// at most `most` bytes on and within the image.
uint32_t table_end(const elf_image& elf, const boot_executable& exe, uint32_t table, uint32_t most) {
    uint64_t end = std::min<uint64_t>((uint64_t)table + most, (uint64_t)exe.address + exe.size);
    uint64_t next = end;
    for (const auto& [name, s] : elf.symbols) {
        if (s.address <= table && table < (uint64_t)s.address + s.size)
            return (uint32_t)std::min<uint64_t>(end, (uint64_t)s.address + s.size);
        if (s.address > table) next = std::min<uint64_t>(next, s.address);
    }
    return (uint32_t)next;
}

// What a function needs of its image: its instructions and those of the functions it calls (and,
// with routines, passes as arguments) to depth calls away, the slots it calls through, and the
// tables they address (table_end), as pieces of the image.
std::vector<code_image_piece> function_pieces(code_index& index, const elf_image& elf, uint32_t entry, uint32_t depth,
                                              bool routines, uint32_t table_most) {
    const boot_executable& exe = *index.image;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    std::set<uint32_t> seen = {entry};
    std::vector<uint32_t> level = {entry};
    for (uint32_t d = 0; d <= depth && !level.empty(); d++) {
        std::vector<uint32_t> next;
        auto reach = [&](uint32_t to) {
            if (boot_executable_at(exe, to, 4) && seen.insert(to).second) next.push_back(to);
        };
        for (uint32_t function : level) {
            const code_function& f = code_index_function(index, function);
            for (uint32_t at : f.code.visited) spans.push_back({at, at + 4});
            for (const code_table_ref& r : f.code.refs)
                if (boot_executable_at(exe, r.table, 1))
                    spans.push_back({r.table, table_end(elf, exe, r.table, table_most)});
            for (const code_call& c : f.code.calls) {
                const uint8_t* slot = c.slot ? boot_executable_at(exe, c.slot, 4) : nullptr;
                if (slot) spans.push_back({c.slot, c.slot + 4});
                reach(c.target ? c.target : slot ? le32(slot) : 0);
                for (int a = 0; a < 4 && routines; a++)
                    if (c.args_known & (1 << a)) reach(c.args[a]);
            }
        }
        level = std::move(next);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<code_image_piece> pieces;
    uint32_t from = 0, to = 0;
    auto cut = [&] {
        const uint8_t* at = to > from ? boot_executable_at(exe, from, to - from) : nullptr;
        if (at) pieces.push_back({from, bytes(at, at + (to - from))});
    };
    for (const auto& [a, b] : spans) {
        if (to > from && a <= to + piece_gap_most) {
            to = std::max(to, b);
            continue;
        }
        cut();
        from = a, to = b;
    }
    cut();
    return pieces;
}

// The code follower's and the code index's: each function of the idioms image with the functions
// it calls, in each variant in its given order (another order moves the same code), and in a few
// variants each function of the executable alone, with the tables they read.
void follow_seeds() {
    auto functions = [](const char* variant, const char* image, const elf_image& elf, uint32_t depth) {
        const uint32_t start = elf_image_start(elf);
        const boot_executable exe = booted(elf.entry, start, elf_image_bytes(elf, start, elf_image_end(elf)));
        code_index index;
        code_index_build(&index, exe, {exe.pc});
        std::vector<uint32_t> entries;
        for (const auto& [entry, f] : index.functions) entries.push_back(entry);
        for (uint32_t entry : entries) {
            char name[96];
            snprintf(name, sizeof name, "%s-%s-%08X", image, variant, entry);
            const bytes input =
                code_image_write(entry, exe.gp, function_pieces(index, elf, entry, depth, false, follow_table_most));
            for (const char* target : {"code_follow", "code_index"}) seed(target, name, input);
        }
    };
    for (const std::string& variant : compiled_variants()) {
        if (variant.find("-order") != std::string::npos) continue;
        elf_image idioms;
        std::string error;
        const std::string path = std::string(QLM_COMPILED_DIR) + "/" + variant + "/idioms.elf";
        if (!elf_image_read(path, &idioms, &error)) {
            fprintf(stderr, "fuzz-game-seeds: %s: %s\n", path.c_str(), error.c_str());
            exit(1);
        }
        functions(variant.c_str(), "idioms", idioms, 1);
    }
    for (const char* variant : function_variants) functions(variant, "exe", variant_images(variant).exe, 0);
}

// The executable_import target's pin of item i of the catalog at the table its symbol names, of
// the stride its count gives (else the item's own), or values of the widest width the table holds
// whole.
bytes item_pin(uint32_t i, const game_data_item& item, const elf_symbol& table) {
    uint32_t stride = item.count && table.size % item.count == 0 ? table.size / item.count : item.code_stride;
    if (item.values_found) stride = table.size % 4 == 0 ? 4 : table.size % 2 == 0 ? 2 : 1;
    bytes pin = {'P', 'I', 'N', 'S', (uint8_t)i, (uint8_t)(i >> 8)};
    put32(pin, table.address);
    put32(pin, table.size);
    pin.insert(pin.end(), {(uint8_t)stride, 0});
    return pin;
}

// The import's: in a few variants, each code item of the executable whose function a slot gives
// or the item names, with its slot's word, from the compiled disc's executable (its tables
// planted), and that again with the item pinned where its symbol lies.
void import_seeds() {
    const game_data_catalog catalog = game_data_declare();
    for (const char* variant : item_variants) {
        const compiled_images images = variant_images(variant);
        const bytes file = compiled_disc_build(images).executable;
        const boot_executable exe = booted(le32(file.data() + PSX_EXE_PC), le32(file.data() + PSX_EXE_ADDRESS),
                                           bytes(file.begin() + PSX_EXE_HEADER, file.end()));
        std::vector<std::pair<const game_data_item*, uint32_t>> items;
        for (uint32_t i = 0; i < catalog.count; i++) {
            const game_data_item& item = catalog.items[i];
            const bool code = item.locator == GAME_DATA_CODE_IN_EXECUTABLE ||
                              item.locator == GAME_DATA_CODE_RECORDS_IN_EXECUTABLE ||
                              item.locator == GAME_DATA_CODE_VALUES_IN_EXECUTABLE;
            if (!code || item.in_overlay || item.within || item.code_whole_image) continue;
            const uint8_t* slot = boot_executable_at(exe, item.address, 4);
            if (item.code_at_function || slot)
                items.push_back({&item, item.code_at_function ? item.address : le32(slot)});
        }
        std::vector<uint32_t> seeds = {exe.pc};
        for (const auto& [item, function] : items) seeds.push_back(function);
        code_index index;
        code_index_build(&index, exe, seeds);
        for (const auto& [item, function] : items) {
            std::vector<code_image_piece> pieces =
                function_pieces(index, images.exe, function, item->code_depth, item->code_routines, item_table_most);
            if (!item->code_at_function) {
                const uint8_t* slot = boot_executable_at(exe, item->address, 4);
                pieces.push_back({item->address, bytes(slot, slot + 4)});
            }
            const bytes image = code_image_write(exe.pc, exe.gp, pieces);
            const std::string name = std::string(variant) + "-" + item->name;
            seed("executable_import", name.c_str(), image);
            const auto table = images.exe.symbols.find(item->name);
            if (table == images.exe.symbols.end()) continue;
            bytes pinned = image;
            const bytes pin = item_pin((uint32_t)(item - catalog.items), *item, table->second);
            pinned.insert(pinned.end(), pin.begin(), pin.end());
            seed("executable_import", (name + "-pinned").c_str(), pinned);
        }
    }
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
    follow_seeds();
    import_seeds();
    return 0;
}
