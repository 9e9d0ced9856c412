// Synthetic discs of the game's numbered data files.
#include "support/game_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/snd_fixture.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_import.h"
#include "src/fieldstg/field_transitions.h"
#include "src/main/cdload.h"
#include "src/main/field_screens.h"
#include "src/main/flags.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
#include "src/main/task.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_registry.h"
#include "support/disc_builder.h"
#include "support/mips_assembler.h"
#include "support/picture_builder.h"
#include "support/screen_overlay_files.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace {

// The raw image of the disc in the drive. game_disc_read serves sectors out of it, and while it is
// empty each read fails.
std::vector<uint8_t> inserted;

// Four digits with leading zeros and the ISO version suffix: id 7 gives DATA\F0007.BIN;1. Every
// lookup of a file's place goes through this same spelling, so the builder and the table agree.
std::string path_of(int32_t id) {
    char path[32];
    snprintf(path, sizeof path, "DATA\\F%04d.BIN;1", (int)id);
    return path;
}

// The file table of the files as the builder laid them out.
std::vector<game_disc_entry> laid_out_table(const disc_builder& b, const std::vector<game_disc_file>& files) {
    // Needs a builder that disc_build has already laid out, since the sector numbers come from it.
    // Sizes round up to whole 2048-byte sectors: 2048 bytes give 1, 2049 give 2, and an empty file
    // gives 0.
    std::vector<game_disc_entry> table;
    for (const auto& f : files)
        table.push_back({f.id, disc_lba_of(b, path_of(f.id)), (uint16_t)((f.data.size() + 2047) / 2048)});
    return table;
}

} // namespace

// Puts the process back to its starting state between tests. The snapshot has to come before the
// first reset, and heap_init comes last so that none of the clears above can undo what it sets up.
void game_power_on() {
    overlay_snapshot(); // the first power-on of the process keeps the game's data as it starts
    overlay_reset();
    port_arena_clear();
    cd_reset();
    gpu_reset(); // not the video memory an earlier test's frames left
    heap_funcs.heap_init();
}

// Builds a data disc without an executable. The table is taken after disc_build, because the files
// have no sector numbers until the image is laid out.
game_disc game_disc_build(const std::vector<game_disc_file>& files) {
    disc_builder b;
    for (const auto& f : files) disc_add_file(b, path_of(f.id), f.data);
    game_disc disc;
    disc.image = disc_build(b);
    disc.table = laid_out_table(b, files);
    return disc;
}

// An id without a file is a test failure, yet the caller still gets an entry with sector 0 and
// length 0, so the test runs on to its own checks.
game_disc_entry game_disc_entry_of(const game_disc& disc, int32_t id) {
    for (const auto& e : disc.table)
        if (e.id == id) return e;
    ADD_FAILURE() << "no file " << id << " on the disc";
    return {id, 0, 0};
}

// The sector reader given to the CD drive: copies one raw sector of the inserted image. It returns
// false past the end, which is also what happens with no disc inserted.
bool game_disc_read(uint32_t lba, uint8_t* raw) {
    // The sum is done in 64 bits so that a huge lba cannot wrap into range. An image of 100
    // sectors serves lba 0 to 99; lba 100 would need 101 sectors and is refused.
    if (((uint64_t)lba + 1) * CD_RAW_SECTOR > inserted.size()) return false;
    memcpy(raw, inserted.data() + (size_t)lba * CD_RAW_SECTOR, CD_RAW_SECTOR);
    return true;
}

// Copies the image, so the game_disc may go away afterwards. Ids index the file table directly and
// must be below FILETABLE_FILES. Just this disc's ids are written; game_disc_eject is what zeroes
// the whole table.
void game_disc_insert(const game_disc& disc) {
    inserted = disc.image;
    cd_set_sector_reader(game_disc_read);
    for (const auto& e : disc.table) {
        filetable_lba[e.id] = (int32_t)e.lba;
        filetable_sectors[e.id] = e.sectors;
    }
}

// The reader is detached before its image is emptied, and both file table arrays return to zero,
// so no id keeps a place from the ejected disc.
void game_disc_eject() {
    cd_set_sector_reader(nullptr);
    inserted.clear();
    memset(filetable_lba, 0, sizeof filetable_lba);
    memset(filetable_sectors, 0, sizeof filetable_sectors);
}

void game_disc_drive_tick() { cd_tick(); }

// Writes the image and its cue sheet side by side in a new scratch directory and returns the
// arguments that start the program on it. The cue names game.bin without a directory, so the two
// files must stay together under these names.
std::vector<std::string> game_disc_write_plain(const game_disc& disc, std::string* image_path) {
    std::string dir = make_scratch_dir();
    EXPECT_TRUE(disc_write_file(dir + "/game.bin", disc.image));
    EXPECT_TRUE(disc_write_file(dir + "/game.cue", disc_cue_text("game.bin", true)));
    if (image_path) *image_path = dir + "/game.bin";
    return {"--disc", dir + "/game.cue"};
}

// Hands the program the disc's file table through the environment, as id:lba:sectors joined by
// commas. Two files might read 371:24:1,384:25:2. The disc check is switched off by its argument.
game_disc_run game_disc_write(const game_disc& disc) {
    std::string table;
    for (const auto& e : disc.table)
        table += (table.empty() ? "" : ",") + std::to_string(e.id) + ":" + std::to_string(e.lba) + ":" +
                 std::to_string(e.sectors);
    std::vector<std::string> args = game_disc_write_plain(disc);
    args.push_back("--no-disc-check");
    return {args, {"QLM_FIXTURE_DISC_FILES=" + table}};
}

// Turns a rectangle of a video memory dump into a binary PPM. The dump holds lines of 1024 pixels,
// each two bytes with the low byte first and five bits per colour, red lowest.
bool vram_picture_write(const std::string& dump, int32_t x, int32_t y, int32_t w, int32_t h,
                        const std::string& path) {
    // Refuses a rectangle that leaves the 1024 columns or needs lines the dump does not have. For
    // y = 0 and h = 256 the dump must hold at least 256 x 1024 x 2 = 524,288 bytes, whatever the
    // width.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > 1024 || dump.size() < ((size_t)(y + h) * 1024) * 2) return false;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int32_t line = y; line < y + h; line++)
        for (int32_t col = x; col < x + w; col++) {
            const size_t at = ((size_t)line * 1024 + (size_t)col) * 2;
            // The casts to uint8_t matter: a plain char of 0x80 or more could be negative, and its
            // sign bits would spill over the other byte.
            const uint16_t p = (uint16_t)((uint8_t)dump[at] | (uint8_t)dump[at + 1] << 8);
            // Each five-bit colour moves up to the top of a byte, so 31 becomes 248 and not 255.
            // Pixel 0x7C1F has red 31, green 0 and blue 31 and is written as 248, 0, 248.
            for (int c = 0; c < 3; c++) ppm += (char)(((p >> (5 * c)) & 31) << 3);
        }
    return disc_write_file(path, ppm);
}

// The same picture taken from the emulated GPU's live memory, copied as it is at the time of the
// call.
bool gpu_vram_picture_write(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& path) {
    return vram_picture_write(std::string((const char*)gpu_vram, sizeof gpu_vram), x, y, w, h, path);
}

// Builds a memory image of exactly size bytes starting at console address base. The bytes of under
// come first, cut or padded with zeros to size, and the plants are laid over them in order. Where
// two plants overlap the later one wins, which the callers use to replace defaults.
std::vector<uint8_t> console_image_write(uint32_t base, uint32_t size, const std::vector<console_bytes>& plants,
                                         const std::vector<uint8_t>& under) {
    std::vector<uint8_t> image(under.begin(), under.begin() + (ptrdiff_t)std::min<size_t>(under.size(), size));
    image.resize(size);
    for (const auto& p : plants) {
        uint64_t at = (uint64_t)p.address - base;
        // An address below base makes the subtraction wrap, so it is tested by itself first. The
        // end is compared in 64 bits; a plant that ends exactly at size still fits.
        if (p.address < base || at + p.bytes.size() > size) {
            ADD_FAILURE() << "bytes at 0x" << std::hex << p.address << " lie outside the image";
            // A plant that does not fit is dropped whole, never cut, and the others are still
            // written.
            continue;
        }
        std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + (ptrdiff_t)at);
    }
    return image;
}

// Wraps an image in a PlayStation executable: a header of one 2048-byte sector followed by size
// bytes to be loaded at address. Its length is therefore 2048 + size whatever the plants are,
// which game_disc_build_bootable relies on when it writes the executable twice.
std::vector<uint8_t> psx_exe_write(uint32_t address, uint32_t size, const std::vector<console_bytes>& plants,
                                   uint32_t pc, uint32_t gp, const std::vector<uint8_t>& under) {
    std::vector<uint8_t> exe(2048);
    memcpy(exe.data(), "PS-X EXE", 8);
    // Pairs of header offset and value: the entry point, the global pointer, the load address and
    // the size of the body. They are written low byte first, and the rest of the header past the
    // signature stays zero.
    const uint32_t words[][2] = {{0x10, pc}, {0x14, gp}, {0x18, address}, {0x1C, size}};
    for (const auto& w : words)
        for (int i = 0; i < 4; i++) exe[w[0] + (uint32_t)i] = (uint8_t)(w[1] >> (8 * i));
    std::vector<uint8_t> body = console_image_write(address, size, plants, under);
    exe.insert(exe.end(), body.begin(), body.end());
    return exe;
}

namespace {

// Where the executable keeps the file table's two arrays. They lie 0x2538 bytes apart, which is
// room for 2,382 four-byte sector numbers before the sector counts begin.
enum : uint32_t { FILETABLE_LBA_AT = 0x80044F6C, FILETABLE_SECTORS_AT = 0x800474A4 };

// The file table's two arrays as bytes at their console addresses.
std::vector<console_bytes> file_table_plants(const std::vector<game_disc_entry>& table) {
    // Both plants span the whole table, so ids without a file read as zero rather than as bytes of
    // the body beneath.
    console_bytes lba{FILETABLE_LBA_AT, std::vector<uint8_t>(FILETABLE_FILES * 4)};
    console_bytes sectors{FILETABLE_SECTORS_AT, std::vector<uint8_t>(FILETABLE_FILES * 2)};
    for (const auto& e : table) {
        // File 3 has its sector number in bytes 12 to 15 and its count in bytes 6 and 7, both low
        // byte first. An id at or above FILETABLE_FILES would write past the vectors.
        for (int i = 0; i < 4; i++) lba.bytes[(size_t)e.id * 4 + (size_t)i] = (uint8_t)(e.lba >> (8 * i));
        for (int i = 0; i < 2; i++) sectors.bytes[(size_t)e.id * 2 + (size_t)i] = (uint8_t)(e.sectors >> (8 * i));
    }
    return {lba, sectors};
}

console_bytes word_plant(uint32_t address, uint32_t word) { return {address, mips::bytes({word})}; }

using slot_function = void (*)();
// Brings functions of different signatures to one pointer type so that they fit in one list. The
// result serves as a key for overlay_exe_address_of and is not called; a call through it would
// have the wrong type.
template <typename F>
slot_function slot(F* function) {
    return reinterpret_cast<slot_function>(function);
}

// The module records' function slots as the console lays them out: where each record's slots
// lie (its address of config/symbol_addrs.txt plus the data before them) and their functions
// in slot order. gamestate_data's slots are planted from the recipe.
const struct {
    // The address of the record's first slot, after any data at its head. cdload_reader's is
    // 0x80044B04 + 44 = 0x80044B30.
    uint32_t address;
    // The order is the layout: function k lies at address + 4 x k, so a missing or moved entry
    // shifts those behind it. cdload_reader's two slots end at 0x80044B38, exactly where
    // cdload_module begins.
    std::vector<slot_function> functions;
} module_slots[] = {
    {0x80042B98, {slot(records_item), slot(records_char_table), slot(records_item_is), slot(records_list_owned)}},
    {0x80042B1C + 84, {slot(records_clear_choice)}}, // records_state: 84 bytes of battle set-up
    {0x80044B04 + 44, {slot(cdload_busy), slot(cdload_read)}}, // cdload_reader: eleven words of the read
    // cdload_module: the active word and the slots' 1,024 bytes.
    {0x80044B38 + 1028,
     {slot(cdload_pending), slot(cdload_evict), slot(cdload_request), slot(cdload_service), slot(cdload_load_file),
      slot(cdload_free), slot(cdload_flush), slot(cdload_free_overlapping), slot(cdload_get_entry),
      slot(cdload_buffer_entry), slot(cdload_mark_all), slot(cdload_age_marked)}},
    {0x80048740, {slot(filetable_exists), slot(filetable_sectors_of), slot(filetable_lba_of), slot(filetable_locate)}},
    {0x80048A78,
     {slot(memcard_init), slot(memcard_save_prefix), slot(memcard_make_header), slot(memcard_exist),
      slot(memcard_accept), slot(memcard_read), slot(memcard_write), slot(memcard_directory), slot(memcard_create),
      slot(memcard_format), slot(memcard_two), slot(memcard_checksum_ok), slot(memcard_checksum)}},
    {0x80048ABC + 8, // gamestate_flags: the eight flag bytes of group 0
     {slot(gamestate_flag_test_list), slot(gamestate_flag_set), slot(gamestate_flag_test),
      slot(gamestate_flag_set_list), slot(gamestate_map_enter_flags)}},
    {0x8004B5DC + 12, // heap_funcs: size, first block and end
     {slot(heap_init), slot(heap_free), slot(heap_free_tag), slot(heap_alloc_tagged), slot(heap_alloc_top),
      slot(heap_alloc), slot(heap_zero), slot(heap_fill), slot(heap_set_tag), slot(heap_nop)}},
    {0x8004B610 + 416, // heap_objects: 100 places, the search key and the cursor
     {slot(heap_objects_clear), slot(heap_objects_add), slot(heap_objects_remove), slot(heap_objects_find),
      slot(heap_objects_next), slot(task_run_children), slot(task_run), slot(task_kill)}},
    {0x8004B7D0 + 992, // pad_state: flags, receive buffers, controllers, actuators and replay
     {slot(pad_init), slot(pad_shutdown), slot(pad_read), slot(pad_set_actuator), slot(pad_analog_mode),
      slot(pad_pressed), slot(pad_held), slot(pad_repeat), slot(pad_reset_map), slot(pad_swap_map),
      slot(pad_action_bit), slot(pad_zero), slot(pad_nop), slot(pad_replay_query), slot(pad_replay_start),
      slot(pad_replay_stop), slot(pad_replay_is)}},
    {0x8004DC04 + 4, {slot(pad_random_seed), slot(pad_random_next)}}, // pad_random: the index
    {0x8004DE00 + 8, {slot(message_init), slot(message_char_class)}}, // message_module: two table addresses
    {0x8004DE10 + 336, // gfx_module: clocks, buffers, displays and layers
     {slot(gfx_reset), slot(gfx_create_buffers), slot(gfx_packet_ptr), slot(gfx_set_packet_ptr),
      slot(gfx_free_buffers), slot(gfx_install_vsync_callback), slot(gfx_end_frame), slot(gfx_add_layer),
      slot(gfx_remove_layer), slot(gfx_init_display), slot(gfx_set_display_area), slot(gfx_find_layer),
      slot(gfx_move_layer), slot(gfx_frame_clock), slot(gfx_clock), slot(gfx_frame_ticks)}},
    {0x800519EC + 0x4284 - 4 * 11, // sound_module: its eleven slots end its 0x4284 bytes
     {slot(sound_init), slot(sound_play), slot(sound_key_on), slot(sound_stop), slot(sound_load_bank),
      slot(sound_load_bank_into), slot(sound_service), slot(sound_busy), slot(sound_stop_all),
      slot(sound_stop_sequence), slot(sound_music_fade)}},
    {0x80055D28 + 8, {slot(overlay_load_stage), slot(overlay_load_file)}}, // overlay_module: stage and file
    {0x8005CCA0, {slot(records_get_vexling)}}, // records_get_vexling_func
};

// Writes each value low byte first whatever the host's own order: 0x1234 becomes 34 12.
std::vector<uint8_t> halfwords(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) out.insert(out.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
    return out;
}

// A function returning the word of a table at its argument x 4.
std::vector<uint8_t> indexed_word_load(uint32_t table) {
    using namespace mips;
    // The low half of the table's address travels in the offset of the lw, so there is no addiu
    // for it. An argument of 3 reads the word at table + 12. The nop fills the delay slot of the
    // jump.
    return bytes({sll(v0, a0, 2), lui(v1, hi(table)), addu(v0, v0, v1), lw(v0, lo(table), v0), jr(ra), nop()});
}

// The words of a table's records at offset that point into the table at from (of size bytes),
// moved to the same place in the table at to.
std::vector<uint8_t> retargeted(std::vector<uint8_t> records, uint32_t stride, uint32_t offset, uint32_t from,
                                uint32_t size, uint32_t to) {
    // Works on its own copy, so the recipe keeps its pointers. stride must not be zero, or the
    // loop would never advance; a last record too short to hold the whole word is left alone.
    for (size_t at = offset; at + 4 <= records.size(); at += stride) {
        uint32_t word = (uint32_t)records[at] | (uint32_t)records[at + 1] << 8 | (uint32_t)records[at + 2] << 16 |
                        (uint32_t)records[at + 3] << 24;
        // Words outside the old table stay as they are, null pointers among them. A word of from +
        // 0x20 becomes to + 0x20.
        if (word < from || word - from >= size) continue;
        word = word - from + to;
        for (int i = 0; i < 4; i++) records[at + (size_t)i] = (uint8_t)(word >> (8 * i));
    }
    return records;
}

// The hand-written stubs of the functions the import follows, each read the way a compiler
// lays such code out (an index scaled by shifts, a base from lui and addiu), the module
// records' slots and the recipe's tables at the stubs' places.
std::vector<console_bytes> executable_table_plants(const game_disc_recipe& r) {
    using namespace mips;
    // Without the tables nothing is planted here, and the executable keeps just its body and the
    // recipe's own plants.
    if (!r.with_executable_tables) return {};
    // Item ids count from 1, so the code adds id x 12 to a base one record before the table. Id 1
    // then lands on GAME_DISC_ITEMS itself.
    uint32_t item_minus_one = GAME_DISC_ITEMS - 12;
    std::vector<uint32_t> slots = r.gamestate_slots;
    // A recipe without slots of its own gets the program's addresses. The stubs below are placed
    // at slots 8, 10 and 14, and one calls slot 9, so a list given by the recipe needs at least 15
    // entries, with room for the code at those addresses.
    if (slots.empty())
        for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++)
            slots.push_back((uint32_t)overlay_exe_address_of(game_gamestate_funcs[i]));
    // Every module record's slots hold the program's own addresses of their functions; the
    // stubs below take the place of some.
    std::vector<console_bytes> plants;
    // Turns each record's functions into their console addresses, one word per slot in slot order.
    for (const auto& record : module_slots) {
        std::vector<uint32_t> words;
        for (slot_function f : record.functions) {
            words.push_back((uint32_t)overlay_exe_address_of(f));
            // A function without a console address is reported with the address of its slot, 4
            // bytes per word already pushed. The zero is still planted, so the later slots keep
            // their places.
            if (!words.back())
                ADD_FAILURE() << "the slot at 0x" << std::hex << record.address + 4 * (words.size() - 1)
                              << " has no function of the executable";
        }
        plants.push_back({record.address, mips::bytes(words)});
    }
    // Pairs of address and code. Branch offsets count instructions from the one after the branch:
    // in the starter list's loop the bne is instruction 7, so -5 leads to 7 + 1 - 5 = 3, the lw.
    // Adding an instruction inside a loop means recounting its branches. The instruction written
    // after a jump or branch sits in its delay slot and still runs, which is why several stubs
    // finish their work behind the jr.
    std::vector<console_bytes> stubs = {
        {GAME_DISC_GAMESTATE_SLOTS, mips::bytes(slots)},
        // gamestate_starter_cards: a pointer walks the 40 ids, each given to a call.
        {slots[10],
         bytes({lui(s0, hi(GAME_DISC_STARTER_LIST)), addiu(s0, s0, lo(GAME_DISC_STARTER_LIST)), addiu(s1, s0, 160),
                lw(a0, 0, s0), jal(slots[9]), addiu(a1, zero, 1), addiu(s0, s0, 4), bne(s0, s1, -5), nop(), jr(ra),
                nop()})},
        // gamestate_select_party_row: the three bytes of row r (r x 3).
        {slots[8],
         bytes({sll(t0, a0, 1), addu(t0, t0, a0), lui(t1, hi(GAME_DISC_PARTY_ROWS)), addu(t0, t0, t1),
                lbu(t2, lo(GAME_DISC_PARTY_ROWS), t0), lbu(t3, (int16_t)(lo(GAME_DISC_PARTY_ROWS) + 1), t0), jr(ra),
                lbu(t4, (int16_t)(lo(GAME_DISC_PARTY_ROWS) + 2), t0)})},
        word_plant(GAME_DISC_FLAG_TEST_SLOT, GAME_DISC_FLAG_TEST_CODE),
        // gamestate_flag_test: condition record i (i x 3) and the range of its argument (x 2);
        // the money (s0) at least A's word of the argument, plus B's halfword, minus C's word;
        // the strength (s7) at least the threshold of the flag's b (a0 & 0x1FF).
        {GAME_DISC_FLAG_TEST_CODE,
         bytes({sll(t0, a2, 1), addu(t0, t0, a2), lui(t1, hi(GAME_DISC_CONDITIONS)), addu(t0, t0, t1),
                lbu(t2, lo(GAME_DISC_CONDITIONS), t0), lbu(t3, (int16_t)(lo(GAME_DISC_CONDITIONS) + 1), t0),
                lbu(t4, (int16_t)(lo(GAME_DISC_CONDITIONS) + 2), t0), sll(t5, t4, 1), lui(t6, hi(GAME_DISC_MODE_RANGES)),
                addu(t5, t5, t6), lbu(t7, lo(GAME_DISC_MODE_RANGES), t5),
                lbu(t8, (int16_t)(lo(GAME_DISC_MODE_RANGES) + 1), t5),
                sll(s1, t4, 2), lui(s2, hi(GAME_DISC_PRICES_A)), addu(s1, s1, s2), lw(s3, lo(GAME_DISC_PRICES_A), s1),
                nop(), slt(v0, s0, s3),
                sll(s1, t4, 1), lui(s2, hi(GAME_DISC_PRICES_B)), addu(s1, s1, s2), lhu(s3, lo(GAME_DISC_PRICES_B), s1),
                nop(), r.money_given_by_subtract ? subu(s0, s0, s3) : addu(s0, s0, s3),
                sll(s1, t4, 2), lui(s2, hi(GAME_DISC_PRICES_C)), addu(s1, s1, s2), lw(s3, lo(GAME_DISC_PRICES_C), s1),
                nop(), subu(s0, s0, s3),
                andi(s4, a0, 0x1FF), sll(s4, s4, 1), lui(s5, hi(GAME_DISC_STRENGTH)), addu(s4, s4, s5),
                lh(s6, lo(GAME_DISC_STRENGTH), s4), nop(), jr(ra), slt(v0, s7, s6)})},
        word_plant(GAME_DISC_LOAD_STAGE_SLOT, GAME_DISC_LOAD_STAGE_CODE),
        // overlay_load_stage: the file of the current map's stage (map >> 8, x 4).
        {GAME_DISC_LOAD_STAGE_CODE,
         bytes({lui(t0, hi(0x80048D34 + 0x26C4)), lw(t0, lo(0x80048D34 + 0x26C4), t0), nop(), sra(t0, t0, 8),
                sll(t0, t0, 2), lui(t1, hi(GAME_DISC_STAGE_FILES)), addu(t0, t0, t1), jr(ra),
                lw(a0, lo(GAME_DISC_STAGE_FILES), t0)})},
        // gamestate_creature_totals: the creature's set (n x 8) compared with its items (a1, a2),
        // its bonuses (n x 12) added to its totals (a3), field by field.
        {slots[14],
         bytes({sll(t0, a0, 3), lui(t1, hi(GAME_DISC_EQUIPMENT_SETS)), addu(t1, t1, t0),
                lh(t2, lo(GAME_DISC_EQUIPMENT_SETS), t1), lh(t3, (int16_t)(lo(GAME_DISC_EQUIPMENT_SETS) + 6), t1),
                slt(v0, t2, a1), slt(v1, t3, a2),
                sll(t0, a0, 1), addu(t0, t0, a0), sll(t0, t0, 2), lui(t1, hi(GAME_DISC_SET_BONUSES)), addu(t1, t1, t0),
                lh(t4, lo(GAME_DISC_SET_BONUSES), t1), lh(t5, (int16_t)(lo(GAME_DISC_SET_BONUSES) + 10), t1),
                addu(a3, a3, t4), jr(ra), addu(a3, a3, t5)})},
        // fieldscreen_find_inn: a pointer walks the inns until the map asked for or the end (0).
        {GAME_DISC_FIND_INN_CODE,
         bytes({lui(t0, hi(GAME_DISC_INNS)), addiu(t0, t0, lo(GAME_DISC_INNS)), addu(v0, zero, zero), lw(t1, 0, t0),
                nop(), beq(t1, zero, 5), nop(), beq(t1, a0, 3), addiu(t0, t0, 8), beq(zero, zero, -7),
                addiu(v0, v0, 1), jr(ra), nop()})},
        word_plant(GAME_DISC_MESSAGE_MODULE + 4, GAME_DISC_MESSAGE_CODE_LENGTHS),
        word_plant(GAME_DISC_MESSAGE_MODULE, GAME_DISC_GLYPH_SETS),
        word_plant(GAME_DISC_GET_VEXLING_SLOT, GAME_DISC_GET_VEXLING_CODE),
        // records_get_vexling: a pointer walks the records until one has the id asked for.
        {GAME_DISC_GET_VEXLING_CODE,
         bytes({lui(v0, hi(GAME_DISC_SPECIES)), addiu(v0, v0, lo(GAME_DISC_SPECIES)), addiu(a1, zero, 52),
                lhu(v1, 0, v0), beq(v1, a0, 5), addiu(a1, a1, -1), bne(a1, zero, -4), addiu(v0, v0, 88), jr(ra),
                addu(v0, zero, zero), jr(ra), nop()})},
        word_plant(GAME_DISC_RECORDS_ITEM_SLOT, GAME_DISC_RECORDS_ITEM_CODE),
        // records_item: the record of id at table + (id - 1) x 12, the multiply by shifts.
        {GAME_DISC_RECORDS_ITEM_CODE,
         bytes({sll(v0, a0, 1), addu(v0, v0, a0), sll(v0, v0, 2), lui(v1, hi(item_minus_one)),
                addiu(v1, v1, lo(item_minus_one)), jr(ra), addu(v0, v0, v1)})},
        word_plant(GAME_DISC_CHAR_TABLE_SLOT, GAME_DISC_CHAR_TABLE_CODE),
        // records_char_table: the type byte of item id, then the icon of that type.
        {GAME_DISC_CHAR_TABLE_CODE,
         bytes({sll(v0, a0, 1), addu(v0, v0, a0), sll(v0, v0, 2), lui(v1, hi(item_minus_one)), addu(v0, v0, v1),
                lbu(v0, (int16_t)(lo(item_minus_one) + 9), v0), lui(v1, hi(GAME_DISC_ICONS)), addu(v0, v0, v1), jr(ra),
                lbu(v0, lo(GAME_DISC_ICONS), v0)})},
        word_plant(GAME_DISC_LIST_OWNED_SLOT, GAME_DISC_LIST_OWNED_CODE),
        // records_list_owned: the list's address loaded from the table by category x 4.
        {GAME_DISC_LIST_OWNED_CODE, indexed_word_load(GAME_DISC_CATEGORIES)},
        word_plant(GAME_DISC_LOAD_BANK_SLOT, GAME_DISC_LOAD_BANK_CODE),
        {GAME_DISC_LOAD_BANK_CODE, indexed_word_load(GAME_DISC_BANK_TABLE)},
        // pad_random_seed's stub stores the index; pad_random_next's steps it and reads the table.
        word_plant(GAME_DISC_PAD_RANDOM + 4, GAME_DISC_RANDOM_SEED_CODE),
        word_plant(GAME_DISC_PAD_RANDOM + 8, GAME_DISC_RANDOM_NEXT_CODE),
        {GAME_DISC_RANDOM_SEED_CODE,
         bytes({andi(a0, a0, 0xFFF), lui(v0, hi(GAME_DISC_PAD_RANDOM)), jr(ra), sw(a0, lo(GAME_DISC_PAD_RANDOM), v0)})},
        {GAME_DISC_RANDOM_NEXT_CODE,
         bytes({lui(a0, hi(GAME_DISC_PAD_RANDOM)), lw(v0, lo(GAME_DISC_PAD_RANDOM), a0), nop(), addiu(v0, v0, 1),
                andi(v0, v0, 0xFFF), sw(v0, lo(GAME_DISC_PAD_RANDOM), a0), sll(v0, v0, 1),
                lui(v1, hi(GAME_DISC_RANDOM_TABLE)), addiu(v1, v1, lo(GAME_DISC_RANDOM_TABLE)), addu(v0, v0, v1),
                jr(ra), lhu(v0, 0, v0)})},
    };
    // The stubs follow the module slots because the later plant wins: a word_plant on a slot
    // replaces the program's own address there with that of the stub.
    plants.insert(plants.end(), stubs.begin(), stubs.end());
    // The recipe's tables come last, at the default places, which have to match the ones the
    // stubs' lui and lo pairs name.
    for (const console_bytes& table : game_disc_table_plants(r)) plants.push_back(table);
    return plants;
}

} // namespace

// Lays the recipe's tables out at the addresses in at and works out the pointers between them from
// those same addresses, so a test can move a table and the pointers follow. The cursor frame
// pointers are the exception: they stay at GAME_DISC_CURSOR_FRAMES while their texts move.
std::vector<console_bytes> game_disc_table_plants(const game_disc_recipe& r, const game_disc_tables_at& at) {
    std::vector<uint8_t> random_table;
    for (uint16_t v : r.random_table) random_table.insert(random_table.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
    // Bank b of the recipe goes to entry b + 1, so entry 0 stays null, as do the entries past the
    // last bank. The recipe must hold fewer than SOUND_BANKS banks.
    std::vector<uint32_t> bank_addresses(SOUND_BANKS), descriptors;
    for (size_t b = 0; b < r.banks.size(); b++) {
        // Descriptors are 32 bytes apart, so each bank has to give eight words; with fewer or
        // more, the addresses of the banks behind it would miss their descriptors.
        bank_addresses[b + 1] = at.bank_descriptors + 32 * (uint32_t)b;
        descriptors.insert(descriptors.end(), r.banks[b].begin(), r.banks[b].end());
    }
    std::vector<uint32_t> category_addresses;
    std::vector<uint8_t> category_ids;
    // The lists are packed one behind the other, each closed by a zero id. Lists of {5, 6} and {9}
    // take 6 and 4 bytes, so the second one's address is category_lists + 6. An empty list is
    // still its closing zero.
    for (const auto& list : r.categories) {
        category_addresses.push_back(at.category_lists + (uint32_t)category_ids.size());
        for (uint16_t id : list) category_ids.insert(category_ids.end(), {(uint8_t)id, (uint8_t)(id >> 8)});
        category_ids.insert(category_ids.end(), {0, 0});
    }
    std::vector<uint32_t> cursor_addresses;
    std::vector<uint8_t> cursor_texts;
    // Each frame is a text of one two-byte code, high byte first unlike the other halfwords here,
    // with two zeros behind it. Code 0x8140 becomes 81 40 00 00, and frame n starts at
    // cursor_texts + 4 x n.
    for (uint16_t code : r.cursor_frames) {
        cursor_addresses.push_back(at.cursor_texts + (uint32_t)cursor_texts.size());
        cursor_texts.insert(cursor_texts.end(), {(uint8_t)(code >> 8), (uint8_t)code, 0, 0});
    }
    const uint32_t glyph_map_main_bytes = (uint32_t)r.glyph_map_main.size(),
                   glyph_map_ext_bytes = (uint32_t)r.glyph_map_ext.size();
    // Each 24-byte glyph set points to its main map at offset 12 and to the other map at offset
    // 16. Both were written for the default places and are moved one after the other; a set with
    // null pointers is left as it is.
    std::vector<uint8_t> glyph_sets =
        retargeted(r.glyph_sets, 24, 12, GAME_DISC_GLYPH_MAP_MAIN, glyph_map_main_bytes, at.glyph_map_main);
    glyph_sets = retargeted(glyph_sets, 24, 16, GAME_DISC_GLYPH_MAP_EXT, glyph_map_ext_bytes, at.glyph_map_ext);
    // The item records are moved in the same way: their first word points into the equipment
    // table, and zero, for an item without equipment, falls outside the range and stays zero.
    return {
        {at.random_table, random_table},
        {at.starter_list, mips::bytes(r.starter_list)},
        {at.party_rows, r.party_rows},
        {at.inns, r.inns},
        {at.conditions, r.conditions},
        {at.mode_ranges, r.mode_ranges},
        {at.prices_a, mips::bytes(r.prices_a)},
        {at.prices_b, halfwords(r.prices_b)},
        {at.prices_c, mips::bytes(r.prices_c)},
        {at.strength, halfwords(std::vector<uint16_t>(r.strength.begin(), r.strength.end()))},
        {at.stage_files, mips::bytes(r.stage_files)},
        {at.equipment_sets, halfwords(r.equipment_sets)},
        {at.set_bonuses, halfwords(r.set_bonuses)},
        {at.glyph_sets, glyph_sets},
        {at.glyph_map_main, r.glyph_map_main},
        {at.glyph_map_ext, r.glyph_map_ext},
        {GAME_DISC_CURSOR_FRAMES, mips::bytes(cursor_addresses)},
        {at.cursor_texts, cursor_texts},
        {at.species, r.species},
        {at.items, retargeted(r.items, 12, 0, GAME_DISC_EQUIPMENT, (uint32_t)r.equipment.size(), at.equipment)},
        {at.equipment, r.equipment},
        {at.icons, r.icons},
        {at.categories, mips::bytes(category_addresses)},
        {at.category_lists, category_ids},
        {at.bank_table, mips::bytes(bank_addresses)},
        {at.bank_descriptors, mips::bytes(descriptors)},
        {at.code_lengths, mips::bytes(r.message_code_lengths)},
    };
}

// Encodes the program's own inns, 8 bytes each: the map as a word, then the name entry and the
// price as halfwords. That is the stride the find_inn stub walks by. No end record is added here,
// so the one with map 0 where that walk stops has to come from fieldscreen_inns.
std::vector<uint8_t> game_disc_inns() {
    std::vector<uint8_t> table;
    for (const fieldscreen_inn& inn : fieldscreen_inns) {
        const std::vector<uint8_t> map = mips::bytes({(uint32_t)inn.map});
        table.insert(table.end(), map.begin(), map.end());
        const std::vector<uint8_t> rest = halfwords({(uint16_t)inn.name_entry, (uint16_t)inn.price});
        table.insert(table.end(), rest.begin(), rest.end());
    }
    return table;
}

// Fills 52 records of 88 bytes, the count and stride of the get_vexling stub's loop. Ids run from
// 383 to 434, low byte first: record 0 starts 7F 01 and record 1 starts 80 01.
std::vector<uint8_t> game_disc_species() {
    std::vector<uint8_t> table(52 * 88);
    for (uint32_t i = 0; i < 52; i++) {
        // Neighbouring bytes and neighbouring records differ, so a read from the wrong field
        // shows. Byte 10 of record 3 holds 13; the mask keeps the filler below 0x80.
        for (uint32_t k = 2; k < 88; k++) table[i * 88 + k] = (uint8_t)((i + k) & 0x7F);
        table[i * 88] = (uint8_t)(383 + i);
        table[i * 88 + 1] = (uint8_t)((383 + i) >> 8);
    }
    return table;
}

// Types 0 to 24 get the icons 0x4A to 0x62, and the other 231 entries stay zero. The 25 types
// match the n % 25 that game_disc_items writes as the type byte.
std::vector<uint8_t> game_disc_icons() {
    std::vector<uint8_t> icons(256);
    for (uint8_t t = 0; t < 25; t++) icons[t] = (uint8_t)(0x4A + t);
    return icons;
}

// Completes a condition table so that each condition named by the field and the WSTAG code has a
// record. The caller's records keep their place at the front. They must come without an end
// record, since the 0xFF one is added here.
std::vector<uint8_t> game_disc_conditions(std::vector<uint8_t> records) {
    bool named[FLAGS_CONDITIONS] = {};
    field_conditions_named(named);
    wstag_conditions_named(named);
    // Strikes out the conditions the caller already covers. Each record's first byte is used as an
    // index, so it must be below FLAGS_CONDITIONS; one or two stray bytes at the end are not
    // looked at.
    for (size_t i = 0; i + 2 < records.size(); i += 3) named[records[i]] = false;
    // The remaining conditions get the same plain record (b, 2, 0) in rising order. With
    // conditions 4 and 9 named and 4 given by the caller, just (9, 2, 0) is added.
    for (uint32_t b = 0; b < FLAGS_CONDITIONS; b++)
        if (named[b]) records.insert(records.end(), {(uint8_t)b, 0x02, 0});
    records.insert(records.end(), {0xFF, 0, 0});
    return records;
}

// Forty different ids in steps of 7, from 0 to 273. The remainder by 317 does not come into play
// at this length, as 7 x 39 is still below it.
std::vector<uint32_t> game_disc_starter_list() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; i++) ids.push_back(7 * i % 317);
    return ids;
}

// Four halfwords for each of eight creatures, the 8-byte stride the creature_totals stub scales
// by. The tens tell the field and the units the creature: creature 3 has 13, 23, 33, 43.
std::vector<uint16_t> game_disc_equipment_sets() {
    std::vector<uint16_t> sets;
    for (uint16_t n = 0; n < 8; n++) sets.insert(sets.end(), {(uint16_t)(10 + n), (uint16_t)(20 + n), (uint16_t)(30 + n), (uint16_t)(40 + n)});
    return sets;
}

// Six halfwords for each of eight creatures, 12 bytes as the creature_totals stub expects.
// Creature 2 gets 3, 4, 5, 6, 7, 8, so a read that is off by one field or one creature changes the
// sum.
std::vector<uint16_t> game_disc_set_bonuses() {
    std::vector<uint16_t> bonuses;
    for (uint16_t n = 0; n < 8; n++)
        for (uint16_t k = 1; k <= 6; k++) bonuses.push_back((uint16_t)(n + k));
    return bonuses;
}

// Builds four glyph sets of 24 bytes. The map pointers name the default places, which is the range
// game_disc_table_plants looks for when it moves them; other addresses here would be left unmoved.
std::vector<uint8_t> game_disc_glyph_sets() {
    const struct {
        uint8_t blend, line_height;
        uint32_t glyphs, ext_glyphs; // the fonts' pinned addresses
    } sets[] = {{255, 0, 0, 0},
                {255, 14, 0x8004E5A4, 0x8004EF88},
                {1, 11, 0x8004F470, 0x8004FE54},
                {255, 9, 0x8005033C, 0x80050D20}};
    std::vector<uint8_t> table;
    for (const auto& s : sets) {
        // Six words per set: the two font pointers at offsets 4 and 8, the map pointers at 12 and
        // 16, and the halfwords 234 and 114 at 20. Set 0 has no font, so all of these are zero.
        // The first word is a placeholder whose two low bytes are filled in next.
        std::vector<uint8_t> r = mips::bytes({0, s.glyphs, s.ext_glyphs, s.glyphs ? (uint32_t)GAME_DISC_GLYPH_MAP_MAIN : 0u,
                                              s.glyphs ? (uint32_t)GAME_DISC_GLYPH_MAP_EXT : 0u, s.glyphs ? 234u | 114u << 16 : 0u});
        r[0] = s.blend;
        r[1] = s.line_height;
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

// Builds a map of four-byte records: a code of two bytes, low byte first, then the record's own
// index. With 4 records, first 1 and first_code 0x20, record 1 is 20 00 01 00, record 2 is 21 00
// 02 00 and record 3 is the end, FF FF 00 00. Records before first stay zero.
std::vector<uint8_t> game_disc_glyph_map(uint32_t records, uint32_t first, uint16_t first_code) {
    std::vector<uint8_t> map(records * 4);
    // Stops one short to leave the last record for the end mark. The index is kept in one byte, so
    // it repeats after 255.
    for (uint32_t k = first; k + 1 < records; k++) {
        uint16_t code = (uint16_t)(first_code + k - first);
        map[k * 4] = (uint8_t)code, map[k * 4 + 1] = (uint8_t)(code >> 8), map[k * 4 + 2] = (uint8_t)k;
    }
    // Needs at least one record: with none, the index would wrap far outside the empty vector.
    map[(records - 1) * 4] = map[(records - 1) * 4 + 1] = 0xFF;
    return map;
}

// Builds 402 records of 12 bytes whose ids start at 1, so item n lies at (n - 1) x 12, the place
// the records_item stub computes.
std::vector<uint8_t> game_disc_items() {
    std::vector<uint8_t> table(402 * 12);
    for (uint32_t n = 1; n <= 402; n++) {
        uint8_t* r = table.data() + (n - 1) * 12;
        // Every third item points to one of the eight equipment records and the others hold null.
        // Item 6 points to GAME_DISC_EQUIPMENT + 96, item 7 has none, and item 24 comes back to
        // the first record.
        uint32_t equipment = n % 3 ? 0 : GAME_DISC_EQUIPMENT + 16 * (n % 8);
        for (int i = 0; i < 4; i++) r[i] = (uint8_t)(equipment >> (8 * i));
        r[4] = (uint8_t)n, r[5] = (uint8_t)(n >> 8);
        r[6] = (uint8_t)(1000 + n), r[7] = (uint8_t)((1000 + n) >> 8);
        // Byte 9 is the type the char_table stub loads, and it stays within the 25 types
        // game_disc_icons fills. Item 27 gets 2 in both bytes.
        r[8] = (uint8_t)(n % 5), r[9] = (uint8_t)(n % 25);
    }
    return table;
}

// Each byte holds its own offset in the table, so a record is known by its first byte: record 3
// starts with 48. The 128 values fit a byte without repeating.
std::vector<uint8_t> game_disc_equipment() {
    std::vector<uint8_t> table(8 * 16);
    for (size_t i = 0; i < table.size(); i++) table[i] = (uint8_t)i;
    return table;
}

// The factor 1237 is odd, so modulo 4096 each value from 0 to 4095 appears exactly once and any
// wrong index gives a wrong number. The table starts 5, 1242, 2479, 3716, 857.
std::vector<uint16_t> game_disc_random_table() {
    std::vector<uint16_t> table(4096);
    for (uint32_t i = 0; i < 4096; i++) table[i] = (uint16_t)((i * 1237 + 5) % 4096);
    return table;
}

// Builds a disc that can start, with its executable holding the file table of that same disc. The
// table needs the files' sectors and the sectors need the executable's size, so the disc is laid
// out once without the table and built again with it.
game_disc game_disc_build_bootable(const game_disc_recipe& r) {
    disc_builder b;
    if (r.with_system_cnf) disc_add_file(b, "SYSTEM.CNF;1", std::vector<uint8_t>(r.system_cnf.begin(), r.system_cnf.end()));
    game_disc disc;
    std::vector<console_bytes> exe_plants = executable_table_plants(r);
    // The recipe's own plants go behind the stubs and tables and so replace whatever they overlap.
    exe_plants.insert(exe_plants.end(), r.exe_plants.begin(), r.exe_plants.end());
    disc.executable = psx_exe_write(r.exe_address, r.exe_size, exe_plants, r.exe_pc, 0, r.exe_body);
    if (!r.exe_path.empty()) disc_add_file(b, r.exe_path, disc.executable);
    for (const auto& f : r.files) disc_add_file(b, path_of(f.id), f.data);
    // Run for its effect on the builder: the files get their sector numbers, which laid_out_table
    // reads next. The image itself is dropped.
    disc_build(b);
    disc.table = laid_out_table(b, r.files);
    // Overrides change what the table says, not where the files are, so a test can have an entry
    // that disagrees with the disc. An id the disc lacks is added as a new entry.
    for (const auto& o : r.table_overrides) {
        bool replaced = false;
        for (auto& e : disc.table)
            if (e.id == o.id) e = o, replaced = true;
        if (!replaced) disc.table.push_back(o);
    }
    if (r.with_file_table) {
        // Starts from the same plants as the first executable, with the file table last so that it
        // wins over them.
        std::vector<console_bytes> plants = exe_plants;
        for (auto& p : file_table_plants(disc.table)) plants.push_back(p);
        disc.executable = psx_exe_write(r.exe_address, r.exe_size, plants, r.exe_pc, 0, r.exe_body);
        // Swaps the data inside the existing entry. Both executables have the same length, so the
        // files behind it keep the sectors the table was just filled with. With an empty exe_path
        // the executable exists only in disc.executable.
        for (auto& e : b.entries)
            if (e.path == r.exe_path) e.data = disc.executable;
    }
    // This second build gives the image that is kept, and the executable's own sector is looked up
    // after it.
    disc.image = disc_build(b);
    if (!r.exe_path.empty()) disc.executable_lba = disc_lba_of(b, r.exe_path);
    return disc;
}

// Gathers the files for starting a game: name texts, window graphics, one sound bank and the
// overlays. They are put together in order of preference, since the overlays are added last and
// give way.
game_disc_recipe game_disc_playable_recipe() {
    game_disc_recipe r;
    r.files = game_disc_name_texts();
    for (const game_disc_file& f : game_disc_window_files()) r.files.push_back(f);
    r.files.push_back({371, game_disc_bank_head()});
    r.files.push_back({384, game_disc_bank_body(1)});
    for (const game_disc_file& f : game_disc_overlay_files(1, 1))
        if (std::none_of(r.files.begin(), r.files.end(), [&](const game_disc_file& g) { return g.id == f.id; }))
            r.files.push_back(f);
    return r;
}

// Fills a field recipe with values that follow from their positions, so a test can work out what
// the import should read from any row. game_disc_fieldstg turns it into the overlay image.
game_disc_field_recipe game_disc_field_tables() {
    game_disc_field_recipe r;
    for (const wstag_map_row& row : wstag_registry) {
        // Rows are split by their table, and n counts within the chosen one, because it is read
        // before the row is added.
        auto& rows = row.table ? r.map_rows_45 : r.map_rows;
        uint32_t n = (uint32_t)rows.size();
        // Rows without an overlay share the built-in entry and those of WSTAG200 share one
        // address. The others get an address of their own, 8 bytes apart by row: row 2 of the
        // first table gets 0x800A5E28 + 16 = 0x800A5E38.
        uint32_t entry = !row.overlay                         ? GAME_DISC_FIELD_BUILTIN_ENTRY
                         : std::string(row.overlay) == "WSTAG200" ? 0x800A5E7C
                         : row.table                          ? 0x800A6000 + 8 * n
                                                              : 0x800A5E28 + 8 * n;
        rows.push_back({(uint32_t)row.map, (uint32_t)row.file, entry});
    }
    for (uint32_t id = 800; id <= 855; id++) {
        // These six ids point to objects inside the field's own range, 16 bytes apart with the
        // second pointer 8 further; the others use addresses 8 and 4 apart. Id 803 gets
        // GAME_DISC_FIELD_OWN_OBJECTS + 48 and + 56, while 800 gets 0x800A6800 and 0x800A6804.
        bool own = (id >= 803 && id <= 806) || id == 813 || id == 826;
        uint32_t n = id - 800;
        r.objects.push_back({id, own ? GAME_DISC_FIELD_OWN_OBJECTS + 16 * n : 0x800A6800 + 8 * n,
                             own ? GAME_DISC_FIELD_OWN_OBJECTS + 16 * n + 8 : 0x800A6804 + 8 * n});
    }
    const int16_t given[] = {1602, 1604, 1606, 1612, 1614, 1616, 1618, 1620, 1622, 1624, 1626, 1628, 1646, 1648, 785};
    // The 15 listed ids take positions 0x6D to 0x7B, the end of the 124 entries; the others are
    // 2000 plus their position. Position 0x6D therefore reads 1602 and position 5 reads 2005.
    for (int16_t b = 0; b < 124; b++) r.event_ids.push_back(b >= 0x6D && b <= 0x7B ? given[b - 0x6D] : 2000 + b);
    // Counts function places, not table entries. Each place is 32 bytes of room for a stub's code.
    uint32_t slot = 0;
    auto slots = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; i++) r.funcs.push_back(GAME_DISC_FIELD_FUNCTIONS + 32 * slot++);
    };
    slots(7);
    // Six plain numbers stand between the function pointers and use up no place, so entry 13 of
    // the table is function 7. game_disc_fieldstg counts by function when it plants code at places
    // 3, 8, 11 and 12; changing these group sizes moves what those places mean.
    r.funcs.insert(r.funcs.end(), {2000, 3, 4, 6, 9, 18});
    slots(3);
    slots(4);
    slots(3);
    // Follows the program's own events up to the one with id -1. An event with a constructor gets
    // its address and a zero second word, and one without gets the reverse, so the two never
    // appear together. The multiples of n keep the addresses of different events apart.
    for (uint32_t n = 0; field_builtin_events[n].id != -1; n++) {
        const field_event_record& e = field_builtin_events[n];
        r.builtin_events.push_back({(uint32_t)e.id, e.constructor ? 0 : 0x800A5E00 + 64 * n, 0x1190000 + n,
                                    e.constructor ? 0x8008E000 + 16 * n : 0, e.completion ? 0x8008F000 + 16 * n : 0});
    }
    // Eight facings as pairs, with the first component at twice the scale of the second: the
    // diagonals are 2896 and 1448, which are 4096 and 2048 times the square root of one half.
    const std::array<int32_t, 2> flat[8] = {{0, 2048},  {-2896, 1448}, {-4096, 0}, {-2896, -1448},
                                            {0, -2048}, {2896, -1448}, {4096, 0},  {2896, 1448}};
    // Row 0 takes the real directions, the one row the dir_vector stub reads, and row 7 is all
    // zero. The rows between are recognisable by number: row 2, facing 3 holds 203 and -203.
    for (int32_t row = 0; row < 8; row++)
        for (int32_t f = 0; f < 8; f++)
            r.walk_rows.push_back(row == 0   ? flat[f]
                                  : row == 7 ? std::array<int32_t, 2>{0, 0}
                                             : std::array<int32_t, 2>{100 * row + f, -100 * row - f});
    for (uint32_t b = 0; b < 335; b++) {
        std::array<uint32_t, 3> enemies;
        // Each battle points to three neighbouring records of the 16, going round at the end:
        // battle 15 uses records 15, 0 and 1. The 12 is the size of the records built below.
        for (uint32_t k = 0; k < 3; k++) enemies[k] = GAME_DISC_FIELD_ENEMIES + 12 * ((b + k) % 16);
        r.battle_enemies.push_back(enemies);
        std::array<uint8_t, 16> settings;
        // The sum is cut to a byte, so battle 250 has 4 as its setting 10.
        for (uint32_t i = 0; i < 16; i++) settings[i] = (uint8_t)(b + i);
        r.battle_settings.push_back(settings);
    }
    // Three words per enemy, the last two holding two halfwords each. Record 3 reads 103, then 3
    // and 30, then 4 and 4096.
    for (uint32_t n = 0; n < 16; n++) {
        const std::vector<uint8_t> record =
            mips::bytes({100 + n, n | (10 * n) << 16, (n + 1) | 4096u << 16});
        r.enemies.insert(r.enemies.end(), record.begin(), record.end());
    }
    // Pairs of offset in field_stage_info and the word stored there. game_disc_fieldstg turns them
    // into instructions in this order, with special handling for 0x38 and 0x40. Offset 0x44 is
    // absent because the init computes that pointer itself.
    r.builtin_stores = {{0x08, 428},
                        {0x0C, 0x1AD0000},
                        {0x10, GAME_DISC_FIELD_BUILTIN_PIECES},
                        {0x14, GAME_DISC_FIELD_BUILTIN_OBJECTS},
                        {0x1C, 812},
                        {0x24, GAME_DISC_FIELD_BUILTIN_EVENTS},
                        {0x28, GAME_DISC_FIELD_BUILTIN_SHEETS},
                        {0x2C, 103 * 256},
                        {0x30, 291 * 256},
                        {0x34, 0},
                        {0x38, 0x808080},
                        {0x3C, 66},
                        {0x40, 0x61080002},
                        {0x4C, GAME_DISC_FIELD_BUILTIN_ACTORS}};
    // Being non-zero, this makes the init carry a conditional second store to offset 0x40.
    r.builtin_second_music = 0x61080000;
    r.builtin_slots = {{0, 0x1AD0002}, {1, 0x1AD0003}, {7, 0x1AD0001}};
    // Three pieces of 18 bytes, of types 1, 3 and 2, at x 100, 110 and 120. The types are out of
    // order on purpose of the table's contents: a type cannot be mistaken for the piece's index.
    for (uint8_t n = 0; n < 3; n++) {
        const uint8_t type = n == 0 ? 1 : n == 1 ? 3 : 2;
        const uint16_t x = (uint16_t)(100 + 10 * n), y = 200;
        const uint8_t piece[18] = {1, type, 8, 2, 0, 0, 0, 0, 0, 0, (uint8_t)x, (uint8_t)(x >> 8), (uint8_t)y,
                                   (uint8_t)(y >> 8), 0, 0, 0, 0};
        r.builtin_pieces.insert(r.builtin_pieces.end(), piece, piece + 18);
    }
    // One more record of 18 zeros closes the list.
    r.builtin_pieces.insert(r.builtin_pieces.end(), 18, 0);
    // Four records of 24 bytes that differ in bytes 8 and 10, which hold n + 1 and n. The
    // initialiser names 12 bytes, and the language fills the other 12 with zero.
    for (uint8_t n = 0; n < 4; n++) {
        const uint8_t object[24] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, (uint8_t)(1 + n), 0, (uint8_t)n, 3};
        r.builtin_objects.insert(r.builtin_objects.end(), object, object + 24);
    }
    // Nine rows of 16 bytes; the expression comes to i itself, so byte 5 of row 2 holds 37.
    for (uint32_t i = 0; i < 9 * 16; i++) r.builtin_sheets.push_back((uint8_t)(16 * (i / 16) + i % 16));
    // Scenes and prompts are copied byte for byte from the program's own arrays, so the host's
    // layout of these structs is what lands in the image. The scenes take one record more than
    // FIELD_BUILTIN_SCENES, the prompts do not.
    const auto* scenes = (const uint8_t*)field_builtin_scenes;
    r.scenes.assign(scenes, scenes + sizeof(field_builtin_scene) * (FIELD_BUILTIN_SCENES + 1));
    const auto* prompts = (const uint8_t*)field_choice_records;
    r.prompts.assign(prompts, prompts + sizeof(field_choice_record) * FIELD_BUILTIN_SCENES);
    return r;
}

namespace {

// A record's words: packed, its fields one after the other; wide, each pointer of two words and
// the id before it padded to two; then pad_words zeros.
void field_record(const game_disc_field_recipe& recipe, std::vector<uint32_t>& words, std::vector<uint32_t> packed,
                  std::vector<uint32_t> wide, uint32_t pad_words = 0) {
    // Callers pass both forms and one is chosen for the whole record. When a record gains a field,
    // both lists have to be changed, or the packed and the wide image stop saying the same.
    for (uint32_t w : recipe.packed ? packed : wide) words.push_back(w);
    words.insert(words.end(), pad_words, 0);
}

} // namespace

std::vector<console_bytes> game_disc_field_table_plants(const game_disc_field_recipe& recipe,
                                                        const game_disc_field_at& at) {
    // Encodes a map table and closes it with a zero row. A packed row takes 12 bytes. A wide one
    // takes 16: the first two words together fill the 8 bytes before the pointer, which then has a
    // zero upper word.
    auto records = [&](const std::vector<std::array<uint32_t, 3>>& rows) {
        std::vector<uint32_t> words;
        for (const auto& row : rows) field_record(recipe, words, {row[0], row[1], row[2]}, {row[0], row[1], row[2], 0});
        field_record(recipe, words, {0, 0, 0}, {0, 0, 0, 0});
        return mips::bytes(words);
    };
    std::vector<uint8_t> event_ids;
    for (int16_t id : recipe.event_ids) event_ids.insert(event_ids.end(), {(uint8_t)id, (uint8_t)((uint16_t)id >> 8)});
    std::vector<uint8_t> walk_rows;
    for (const auto& v : recipe.walk_rows) {
        const std::vector<uint8_t> pair = mips::bytes({(uint32_t)v[0], (uint32_t)v[1]});
        walk_rows.insert(walk_rows.end(), pair.begin(), pair.end());
    }
    // Each battle is its three enemy pointers followed by 16 bytes of settings: 7 words or 28
    // bytes packed, 10 words or 40 bytes wide. The battle stub in game_disc_fieldstg multiplies by
    // these same sizes.
    std::vector<uint32_t> battle_words;
    for (size_t b = 0; b < recipe.battle_enemies.size(); b++) {
        for (uint32_t address : recipe.battle_enemies[b]) {
            battle_words.push_back(address);
            if (!recipe.packed) battle_words.push_back(0);
        }
        const auto& settings = recipe.battle_settings[b];
        // Packs four settings into a word with the first one lowest, so they land in the image in
        // their own order. The last is widened before its shift, as a value of 128 or more would
        // not fit a signed int there.
        for (size_t i = 0; i < settings.size(); i += 4)
            battle_words.push_back(settings[i] | settings[i + 1] << 8 | settings[i + 2] << 16 |
                                   (uint32_t)settings[i + 3] << 24);
    }
    std::vector<console_bytes> plants = {{at.map_table, records(recipe.map_rows)},
                                         {at.map_table_45, records(recipe.map_rows_45)},
                                         {at.event_ids, event_ids},
                                         {at.scenes, recipe.scenes},
                                         {at.prompts, recipe.prompts},
                                         {at.walk_rows, walk_rows},
                                         {at.battles, mips::bytes(battle_words)},
                                         {at.enemies, recipe.enemies},
                                         {at.builtin_pieces, recipe.builtin_pieces},
                                         {at.builtin_objects, recipe.builtin_objects},
                                         {at.builtin_sheets, recipe.builtin_sheets}};
    // No values: a table the function reads where the image has none.
    if (!recipe.kind_entries.empty())
        plants.push_back({recipe.kind_entries_at,
                          mips::bytes(std::vector<uint32_t>(recipe.kind_entries.begin(), recipe.kind_entries.end()))});
    // Left out when empty, just as the entries above are, while the actor_size stub still reads
    // from kind_sizes_at.
    if (!recipe.kind_sizes.empty()) plants.push_back({recipe.kind_sizes_at, recipe.kind_sizes});
    return plants;
}

// Builds the field overlay's file: the recipe's tables, small MIPS functions that refer to them,
// and the built-in stage's init as generated code. The functions are what give the tables away,
// through the addresses and strides in their instructions, so a stub and the layout of its table
// must change together.
game_disc_file game_disc_fieldstg(const game_disc_field_recipe& recipe) {
    std::vector<uint32_t> objects;
    for (const auto& o : recipe.objects)
        field_record(recipe, objects, {o[0], o[1], o[2]}, {o[0], 0, o[1], 0, o[2], 0}, recipe.object_pad_words);
    // A record of zeros closes the script objects, with the same padding as the others so that the
    // stride holds to the end.
    field_record(recipe, objects, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, recipe.object_pad_words);
    std::vector<uint32_t> builtin_events;
    for (const auto& e : recipe.builtin_events)
        field_record(recipe, builtin_events, {e[0], e[1], e[2], e[3], e[4]}, {e[0], 0, e[1], 0, e[2], 0, e[3], 0, e[4], 0},
                     recipe.event_pad_words);
    // The events close with id -1 instead, since field_builtin_events ends that way too.
    field_record(recipe, builtin_events, {0xFFFFFFFF, 0, 0, 0, 0}, {0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 recipe.event_pad_words);
    using namespace mips;
    // field_event_by_id(b): the entry b of the event-id table.
    std::vector<uint8_t> event_by_id =
        bytes({lui(t0, hi(GAME_DISC_FIELD_EVENT_IDS)), addiu(t0, t0, lo(GAME_DISC_FIELD_EVENT_IDS)), sll(t1, a0, 1),
               addu(t0, t0, t1), lh(a0, 0, t0), jr(ra), nop()});
    // field_dir_vector(speed, facing, out) reads the facing's vector of row 0.
    std::vector<uint8_t> dir_vector =
        bytes({lui(t0, hi(GAME_DISC_FIELD_WALK_ROWS)), addiu(t0, t0, lo(GAME_DISC_FIELD_WALK_ROWS)), sll(t1, a1, 3),
               addu(t0, t0, t1), lw(t2, 0, t0), lw(t3, 4, t0), jr(ra), nop()});
    // field_battle_start(n) calls field_battle(id), which reads the id's record.
    std::vector<uint8_t> battle_start = bytes({jal(GAME_DISC_FIELD_BATTLE), nop(), jr(ra), nop()});
    // The id is multiplied by the size of a battle record, 28 bytes packed or 40 wide, and the
    // first two words of that record are loaded.
    std::vector<uint8_t> battle =
        bytes({addiu(t1, zero, recipe.packed ? 28 : 40), mult(a0, t1), mflo(t2), lui(t0, hi(GAME_DISC_FIELD_BATTLES)),
               addiu(t0, t0, lo(GAME_DISC_FIELD_BATTLES)), addu(t0, t0, t2), lw(t3, 0, t0), lw(t4, 4, t0), jr(ra),
               nop()});
    // field_actor_sprite_entry(kind) and field_actor_size(kind) read the kind's value.
    std::vector<uint8_t> sprite_entry =
        bytes({lui(t0, hi(recipe.kind_entries_at)), addiu(t0, t0, lo(recipe.kind_entries_at)), sll(t1, a0, 2),
               addu(t0, t0, t1), lw(v0, 0, t0), jr(ra), nop()});
    // Sizes are single bytes, so the kind is added unscaled, where the sprite entries above are
    // words and need the shift by 2.
    std::vector<uint8_t> actor_size =
        bytes({lui(t0, hi(recipe.kind_sizes_at)), addiu(t0, t0, lo(recipe.kind_sizes_at)), addu(t0, t0, a0),
               lbu(v0, 0, t0), jr(ra), nop()});
    // Two calls through pointers in memory. The first, at 0x8004B600, is heap_funcs slot 6,
    // heap_zero: the slots start at 0x8004B5DC + 12 = 0x8004B5E8 and 6 x 4 lies 0x18 further. The
    // second goes through the recipe's slot for the built-in init.
    std::vector<uint8_t> builtin_entry =
        bytes({lui(t0, hi(0x8004B600)), lw(t0, lo(0x8004B600), t0), jalr(ra, t0), nop(),
               lui(t1, hi(recipe.builtin_init_slot)), lw(t1, lo(recipe.builtin_init_slot), t1), jalr(ra, t1), nop(),
               jr(ra), nop()});
    // The built-in init: constants in t0 (one word when they fit a signed halfword), stored
    // through s0 = field_stage_info.
    std::vector<uint32_t> init = {lui(s0, hi(0x80099D80)), addiu(s0, s0, lo(0x80099D80))};
    // Emits the shortest load of a constant. 428 fits a signed halfword and takes one addiu,
    // 0x1AD0000 has an empty low half and takes one lui, and 0x808080 takes lui 0x80 and ori
    // 0x8080.
    auto constant = [&](reg r, uint32_t value) {
        if ((int32_t)value >= -32768 && (int32_t)value <= 32767) {
            init.push_back(addiu(r, zero, (int16_t)value));
        } else {
            init.push_back(lui(r, (uint16_t)(value >> 16)));
            // ori does not extend the sign of its operand, so a low half of 0x8000 or more needs
            // no correction in the lui, as it would with addiu.
            if (value & 0xFFFF) init.push_back(ori(r, r, (uint16_t)value));
        }
    };
    for (const auto& [offset, value] : recipe.builtin_stores) {
        // The tint can be written as four single bytes at 0x38 to 0x3B, lowest first, in place of
        // one word: 0x808080 gives 0x80 three times and then 0.
        if (offset == 0x38 && recipe.builtin_tint_bytes) {
            for (uint32_t b = 0; b < 4; b++)
                init.insert(init.end(), {addiu(t0, zero, (int16_t)((value >> (8 * b)) & 0xFF)),
                                         sb(t0, (int16_t)(offset + b), s0)});
            continue;
        }
        constant(t0, value);
        init.push_back(sw(t0, (int16_t)offset, s0));
        // Just the store to 0x40 is followed by the second music, and only when the recipe has
        // one. The first value is stored in either case and then perhaps replaced.
        if (offset != 0x40 || !recipe.builtin_second_music) continue;
        // The second music unless game_mode is below 20.
        init.insert(init.end(), {lui(t3, hi(0x80049000)), lw(t3, lo(0x80049000), t3), slti(t3, t3, 20)});
        // Remembers where the branch goes. Its distance depends on how many instructions the
        // second constant takes, so a zero holds the place until they are out.
        const size_t branch = init.size();
        init.insert(init.end(), {0, nop()});
        constant(t0, recipe.builtin_second_music);
        init.push_back(sw(t0, 0x40, s0));
        // The distance counts from the delay slot to just past the store. A constant of one lui
        // and the sw put the end 4 after the branch, which gives 4 - 1 = 3.
        init[branch] = bne(t3, zero, (int16_t)(init.size() - branch - 1));
    }
    // Loads the text pointer kept at 0x8005CCA8, adds the recipe's base and stores the sum at
    // offset 0x44. The base goes into an addiu, so it has to fit a signed halfword.
    init.insert(init.end(), {lui(t1, hi(0x8005CCA8)), lw(t1, lo(0x8005CCA8), t1),
                             addiu(t1, t1, (int16_t)recipe.builtin_text_base), sw(t1, 0x44, s0)});
    // Emits a call of the function behind a slot of the field's function table, either loaded from
    // the slot at run time or as a direct jal to the address the recipe has there. Arguments go
    // into the registers from a0 on, and the nop fills the delay slot.
    auto call = [&](uint32_t slot, const std::vector<uint32_t>& args) {
        if (!recipe.builtin_calls_direct) init.insert(init.end(), {lui(t2, hi(slot)), lw(t2, lo(slot), t2)});
        for (size_t i = 0; i < args.size(); i++) constant((reg)(a0 + i), args[i]);
        // Turns the slot's address back into an index: GAME_DISC_FIELD_FUNCS + 16 is entry 4. The
        // direct form therefore works just for entries that hold a function, not for the plain
        // numbers among them.
        init.push_back(recipe.builtin_calls_direct ? jal(recipe.funcs[(slot - GAME_DISC_FIELD_FUNCS) / 4]) : jalr(ra, t2));
        init.push_back(nop());
    };
    // Entry 0 is called once per pair with the slot and its value, in the recipe's order, and
    // entry 4 once after them with 0.
    for (const auto& [slot, entry] : recipe.builtin_slots) call(GAME_DISC_FIELD_FUNCS, {slot, entry});
    call(GAME_DISC_FIELD_FUNCS + 16, {0});
    init.insert(init.end(), {jr(ra), nop()});
    // The actor list, its placement and the placement's conditions, packed or wide.
    const uint32_t ptr_words = recipe.packed ? 1 : 2;
    // One pointer and a null: two words packed, four wide, as the resize fills the upper halves
    // and the end with zeros in one go.
    std::vector<uint32_t> actor_list = {GAME_DISC_FIELD_BUILTIN_PLACEMENT};
    actor_list.resize(2 * ptr_words, 0); // then the null that ends it
    std::vector<uint32_t> placement = {GAME_DISC_FIELD_BUILTIN_CONDITIONS};
    placement.resize(2 * ptr_words, 0); // the conditions, then no talk list
    // Halfwords paired into words, the first of each pair low: 77 with the sheet above it, then
    // 120 with 130. They follow the two pointers, so they start at byte 8 packed and at byte 16
    // wide.
    placement.insert(placement.end(), {77u | (uint32_t)recipe.builtin_actor_sheet << 16, 120u | 130u << 16, 2, 0});
    std::vector<uint32_t> conditions = {0x1C3D, 0xFFFF};
    // The readers of the tile, effect and gauge tables (facing a0, quadrant a1; kind a0), which the
    // stage's entry calls, and the title card's task and the battle transition, which read the
    // bars and captions and the cell moves.
    auto base = [](uint32_t table) { return std::vector<uint32_t>{lui(t0, hi(table)), addiu(t0, t0, lo(table))}; };
    // Adds index x stride to the address base left in t0, so it has to follow base directly. It
    // overwrites t1 and t2. Taking the stride as a plain constant in a mult keeps it readable from
    // the code.
    auto by = [](reg index, uint32_t stride) {
        return std::vector<uint32_t>{addiu(t1, zero, (int16_t)stride), mult(index, t1), mflo(t2), addu(t0, t0, t2)};
    };
    auto join = [](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> code;
        for (const auto& p : parts) code.insert(code.end(), p.begin(), p.end());
        return code;
    };
    const std::vector<uint32_t> ret = {jr(ra), nop()};
    // One reader per table, with the size of its record as the stride: 30 for a neighbourhood is
    // the 6 x 5 blocks of the wanted list. The kind of load follows the element: lb for the signed
    // origins, lbu for plain bytes, lh for signed halfwords.
    const std::vector<std::vector<uint32_t>> readers = {
        join({base(GAME_DISC_FIELD_TILE_FACINGS), by(a0, 2), {lbu(v0, 0, t0)}, ret}),
        join({base(GAME_DISC_FIELD_TILE_NEIGHBOURHOODS), by(a1, 30), {lbu(v0, 0, t0)}, ret}),
        join({base(GAME_DISC_FIELD_TILE_GRID_ORIGIN), by(a1, 2), {lb(v0, 0, t0)}, ret}),
        join({base(GAME_DISC_FIELD_GATE_EFFECTS), by(a0, 256), {lh(v0, 0, t0)}, ret}),
        join({base(GAME_DISC_FIELD_ARRIVAL_EFFECTS), by(a0, 192), {lh(v0, 0, t0)}, ret}),
        join({base(GAME_DISC_FIELD_GAUGE_ROWS), by(a0, 13), {lbu(v0, 0, t0)}, ret}),
    };
    std::vector<uint32_t> stage_entry, reader_code;
    for (const auto& r : readers) {
        // The target is the number of words gathered so far, so the call has to be written before
        // the reader's code is added. Each reader is 9 words long, 2 + 4 + 1 + 2, which puts the
        // second one 36 bytes after the first.
        stage_entry.insert(stage_entry.end(), {jal(GAME_DISC_FIELD_TABLE_READERS + 4 * (uint32_t)reader_code.size()), nop()});
        reader_code.insert(reader_code.end(), r.begin(), r.end());
    }
    stage_entry.insert(stage_entry.end(), ret.begin(), ret.end());
    // Reads two tables in one function, with base loading t0 afresh for the second. Bars are 36
    // bytes apart by a0 and captions 4 apart by a1, with a byte at 0 and a halfword at 2.
    const std::vector<uint32_t> title_task =
        join({base(GAME_DISC_FIELD_TITLE_BARS), by(a0, 36), {lw(v0, 0, t0)}, base(GAME_DISC_FIELD_TITLE_CAPTIONS),
              by(a1, 4), {lbu(v0, 0, t0), lh(v1, 2, t0)}, ret});
    // The stride of 12 is the three words written for each move below.
    const std::vector<uint32_t> battle_transition =
        join({base(GAME_DISC_FIELD_BATTLE_MOVES), by(a0, 12), {lw(v0, 0, t0)}, ret});
    std::vector<uint32_t> moves;
    // The first word is the address of a coordinate: cells are 8 bytes, six to a column, and the
    // axis picks one of the two words. Column 2, row 3, axis 1 gives 8 x 15 + 4 = 124 past
    // GAME_DISC_FIELD_BATTLE_CELLS. A negative direction keeps its sign over the whole word.
    for (const field_battle_move& m : field_battle_moves)
        moves.insert(moves.end(), {GAME_DISC_FIELD_BATTLE_CELLS + 8 * (uint32_t)(m.column * 6 + m.row) + 4 * (uint32_t)m.axis,
                                   (uint32_t)(int32_t)m.direction, (uint32_t)m.limit});
    std::vector<console_bytes> plants = game_disc_field_table_plants(recipe);
    const field_synthetic_tables& tables = recipe.tables;
    // The four function stubs go to places 3, 8, 11 and 12 of GAME_DISC_FIELD_FUNCTIONS, where the
    // recipe's function table points. Places without a stub stay zero in the image.
    const std::vector<console_bytes> code = {{GAME_DISC_FIELD_STAGE_ENTRY, bytes(stage_entry)},
                                             {GAME_DISC_FIELD_TABLE_READERS, bytes(reader_code)},
                                             {GAME_DISC_FIELD_TITLE_TASK, bytes(title_task)},
                                             {GAME_DISC_FIELD_BATTLE_TRANSITION, bytes(battle_transition)},
                                             {GAME_DISC_FIELD_TILE_FACINGS, tables.tile_facings},
                                             {GAME_DISC_FIELD_TILE_NEIGHBOURHOODS, tables.tile_neighbourhoods},
                                             {GAME_DISC_FIELD_TILE_GRID_ORIGIN, tables.tile_grid_origin},
                                             {GAME_DISC_FIELD_GATE_EFFECTS, tables.gate_effects},
                                             {GAME_DISC_FIELD_ARRIVAL_EFFECTS, tables.arrival_effects},
                                             {GAME_DISC_FIELD_GAUGE_ROWS, tables.gauge_rows},
                                             {GAME_DISC_FIELD_TITLE_BARS, tables.title_bars},
                                             {GAME_DISC_FIELD_TITLE_CAPTIONS, tables.title_captions},
                                             {GAME_DISC_FIELD_BATTLE_MOVES, bytes(moves)},
                                             {GAME_DISC_FIELD_BUILTIN_ENTRY, builtin_entry},
                                             {GAME_DISC_FIELD_SCRIPT_OBJECTS, bytes(objects)},
                                             {GAME_DISC_FIELD_EVENT_BY_ID, event_by_id},
                                             {GAME_DISC_FIELD_FUNCS, bytes(recipe.funcs)},
                                             {GAME_DISC_FIELD_BUILTIN_EVENTS, bytes(builtin_events)},
                                             {GAME_DISC_FIELD_FUNCTIONS + 32 * 3, dir_vector},
                                             {GAME_DISC_FIELD_FUNCTIONS + 32 * 8, battle_start},
                                             {GAME_DISC_FIELD_BATTLE, battle},
                                             {GAME_DISC_FIELD_FUNCTIONS + 32 * 11, sprite_entry},
                                             {GAME_DISC_FIELD_FUNCTIONS + 32 * 12, actor_size},
                                             {GAME_DISC_FIELD_BUILTIN_INIT, bytes(init)},
                                             {GAME_DISC_FIELD_BUILTIN_ACTORS, bytes(actor_list)},
                                             {GAME_DISC_FIELD_BUILTIN_PLACEMENT, bytes(placement)},
                                             {GAME_DISC_FIELD_BUILTIN_CONDITIONS, bytes(conditions)}};
    plants.insert(plants.end(), code.begin(), code.end());
    // The recipe's plants come last, so a test can overwrite any part of the tables or code above.
    plants.insert(plants.end(), recipe.plants.begin(), recipe.plants.end());
    // The file is the overlay's whole address range, with zeros where nothing is planted. A table
    // that grows past the end of the range makes the test fail in console_image_write.
    return {(int32_t)GAME_DISC_FIELDSTG_FILE,
            console_image_write(GAME_DISC_FIELDSTG, GAME_DISC_FIELDSTG_END - GAME_DISC_FIELDSTG, plants)};
}

// One file for each overlay of the program. The screens' prepared files come first and are kept,
// the field overlay is built in full, and the others are numbered filler of the length given for
// their tier.
std::vector<game_disc_file> game_disc_overlay_files(uint32_t tier1_sectors, uint32_t tier2_sectors) {
    std::vector<game_disc_file> files = screen_overlay_files();
    for (uint32_t i = 0; i < game_overlay_count; i++) {
        const int32_t id = (int32_t)game_overlays[i].file_id;
        // Also skips an id that an earlier round has added, so overlays that share a file get it
        // once.
        if (std::any_of(files.begin(), files.end(), [&](const game_disc_file& f) { return f.id == id; })) continue;
        files.push_back(id == GAME_DISC_FIELDSTG_FILE
                            ? game_disc_fieldstg()
                            : game_disc_numbered_file(id, game_overlays[i].tier == 1 ? tier1_sectors : tier2_sectors));
    }
    return files;
}

// Filler that tells where it was read from: even bytes hold the sector within the file and odd
// bytes the low byte of the id. File 357 has 0x65 in its odd bytes. Ids 256 apart, or sectors 256
// apart, look the same.
game_disc_file game_disc_numbered_file(int32_t id, uint32_t sectors) {
    game_disc_file f{id, std::vector<uint8_t>((size_t)sectors * 2048)};
    for (size_t i = 0; i < f.data.size(); i++) f.data[i] = (uint8_t)(i % 2 ? id : i / 2048);
    return f;
}

// Three string tables, with the language added to each file number: language 1 gives files 135, 51
// and 79. The texts are a letter and an index, P0 to P11, D0 to D24 and V0 to V51, so a test can
// tell which table and entry it sees.
std::vector<game_disc_file> game_disc_name_texts(int32_t language) {
    auto names = [](const char* prefix, int count) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; i++) texts.push_back(prefix + std::to_string(i));
        return string_table(texts);
    };
    return {{134 + language, names("P", 12)}, {50 + language, names("D", 25)}, {78 + language, names("V", 52)}};
}

// The picture in file 647 sits inside two nested entry files, while the window bank in 646 sits
// inside one; a reader has to unpack them to different depths.
std::vector<game_disc_file> game_disc_window_files() {
    return {{647, entry_file({entry_file({tim_build({0, true, 16, 64, 16, 5})})})},
            {646, entry_file({window_bank_build()})}};
}

// A data disc with the common files plus the caller's. Files 357, 358, 464 and 466 are one sector
// of filler unless the caller brings its own.
game_disc game_disc_of_stages(const std::vector<game_disc_file>& more) {
    std::vector<game_disc_file> files = game_disc_name_texts();
    for (const game_disc_file& f : game_disc_window_files()) files.push_back(f);
    for (int32_t id : {357, 358, 464, 466}) files.push_back(game_disc_numbered_file(id, 1));
    // Common files the caller replaces are taken out before its own are added. Otherwise two files
    // would share one path on the disc.
    std::erase_if(files, [&](const game_disc_file& f) {
        return std::any_of(more.begin(), more.end(), [&](const game_disc_file& m) { return m.id == f.id; });
    });
    files.insert(files.end(), more.begin(), more.end());
    return game_disc_build(files);
}

namespace {

// A SEP file of 16 sequences, each only its end.
std::vector<uint8_t> sep_file() {
    // A six-byte header, then 17 bytes per sequence. The last four are a delay of zero and MIDI's
    // end of track, FF 2F 00, and the 4 before them is their length with the high byte first, so
    // it has to grow with any event added.
    std::vector<uint8_t> sep = {'p', 'Q', 'E', 'S', 0, 0};
    for (uint8_t id = 0; id < 16; id++) {
        const std::vector<uint8_t> sequence = {0, id, 0x01, 0xE0, 0x07, 0xA1, 0x20, 4, 2, 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
        sep.insert(sep.end(), sequence.begin(), sequence.end());
    }
    return sep;
}

} // namespace

// The head of a sound bank: the VAB header and two copies of the same SEP file, as three entries.
// The sample data is not in here; game_disc_bank_body makes it as a file of its own.
std::vector<uint8_t> game_disc_bank_head() {
    const vab_builder vab({{tone_desc{}}}, {0, 4});
    return entry_file({vab.bytes, sep_file(), sep_file()});
}

// The seed tells bodies apart: seed 1 gives the bytes 0x10 to 0x2F and seed 2 gives 0x20 to 0x3F.
// Values are cut to a byte, so seeds 16 apart give the same body.
std::vector<uint8_t> game_disc_bank_body(int32_t seed) {
    std::vector<uint8_t> body(32);
    for (size_t i = 0; i < body.size(); i++) body[i] = (uint8_t)(seed * 16 + (int32_t)i);
    return entry_file({body});
}
