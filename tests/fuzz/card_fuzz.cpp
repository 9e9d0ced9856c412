// Memory-card images as the runtime opens them, and the card file system over them as the
// memory-card library and the BIOS's file services walk it: the directory, every listed
// file read through its block chain, and a file made and freed again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/memcard/card_image.h"
#include "runtime/psyq/bios_files.h"
#include "runtime/psyq/libmcrd.h"

namespace {

// Turns each input into a full-size card image, opens it in slot 0 and checks what the card file
// system reports about it. The directory frames and their chains come first, then every listed
// file is read through the library and again through the BIOS calls, both into this one buffer,
// whose size caps each read. Creating and freeing a file comes last because it changes the card.
uint8_t file_bytes[CARD_DATA_BLOCKS * CARD_BLOCK_SIZE];

void read_listed_files() {
    card_dir_entry entries[CARD_DATA_BLOCKS];
    int32_t count = 0;
    MemCardGetDirentry(0x00, "*", entries, &count, 0, CARD_DATA_BLOCKS);
    FUZZ_CHECK(count >= 0 && count <= CARD_DATA_BLOCKS);
    for (int32_t i = 0; i < count; i++) {
        // One byte longer than the name field and zeroed, so a name that fills all CARD_NAME_MAX
        // bytes still ends.
        char name[CARD_NAME_MAX + 1] = {};
        memcpy(name, entries[i].name, CARD_NAME_MAX);
        // The size comes from the fuzzed directory. Taking the minimum while unsigned turns
        // 0xFFFFFFFF into the buffer's size, not into -1.
        const int32_t bytes = (int32_t)std::min<uint32_t>(entries[i].size, sizeof file_bytes);
        if (MemCardReadFile(0x00, name, file_bytes, 0, bytes) == 1) FUZZ_CHECK(MemCardSync(0, nullptr, nullptr) == 1);
    }
}

void read_through_the_bios() {
    card_dir_entry entry;
    for (card_dir_entry* found = bios::firstfile("bu00:*", &entry); found; found = bios::nextfile(&entry)) {
        const std::string path = "bu00:" + std::string(entry.name, strnlen(entry.name, CARD_NAME_MAX));
        const int32_t fd = bios::open(path.c_str(), 1);
        if (fd < 0) continue;
        bios::read(fd, file_bytes, (int32_t)std::min<uint32_t>(entry.size, sizeof file_bytes));
        bios::close(fd);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> image(CARD_IMAGE_SIZE);
    // The vector outlives a run, so bytes of a longer earlier input must be cleared before a
    // shorter one is copied in.
    std::fill(image.begin(), image.end(), 0);
    memcpy(image.data(), data, std::min<size_t>(size, image.size()));
    const std::string path = fuzz_write_file("card.mcd", image.data(), image.size());
    memcard_open(0, path.c_str());
    uint8_t* card = cardfs_card(0);
    FUZZ_CHECK(card && memcmp(card, image.data(), image.size()) == 0);
    psyq_mcrd_reset();
    psyq_card_reset();
    cardfs_set_present(0, 0);

    for (int32_t frame = 1; frame <= CARD_DATA_BLOCKS; frame++) {
        char name[CARD_NAME_MAX + 1];
        uint32_t bytes, state;
        if (cardfs_dir_entry(card, frame, name, &bytes, &state)) FUZZ_CHECK(strlen(name) <= CARD_NAME_MAX);
        const int32_t blocks = cardfs_chain_blocks(card, frame);
        // A chain is either refused with -1 or has at least one block and no more than the card
        // holds, so a looping chain must not count past that.
        FUZZ_CHECK(blocks == -1 || (blocks >= 1 && blocks <= CARD_DATA_BLOCKS));
    }
    read_listed_files();
    read_through_the_bios();

    // Asks for 1 to 3 blocks: a first byte of 5 gives 1 + 5 % 3 = 3, an empty input gives 1.
    const int32_t wanted = 1 + (size ? data[0] % 3 : 0);
    if (cardfs_create_file(card, "QUILMO-FUZZ", wanted) == MCRD_DONE) {
        const int frame = cardfs_find_file(card, "QUILMO-FUZZ");
        FUZZ_CHECK(frame >= 1);
        FUZZ_CHECK(cardfs_chain_blocks(card, frame) == wanted);
        cardfs_free_chain(card, frame);
        // Only this frame must be gone from the lookup; any other result passes.
        FUZZ_CHECK(cardfs_find_file(card, "QUILMO-FUZZ") != frame);
    }
    return 0;
}
