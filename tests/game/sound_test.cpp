// The sound module against the runtime's sound library, on a synthetic disc of small banks
// read through the file cache: the start-up load of bank 1, the slots that later banks take,
// the body's heap tag during its transfer, exclusive sounds, fades, and the ids it ignores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/spu_core.h"
#include "src/main/cdload.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

enum : int32_t { BANK_A = 5, BANK_B = 6, BANK_C = 7 };

// Bank n's head and body files: bank 1's are the game's 371 and 384, the others 400 + 2k.
struct bank_files {
    int32_t bank, head, body;
};
const bank_files banks[] = {{1, 371, 384}, {BANK_A, 400, 401}, {BANK_B, 402, 403}, {BANK_C, 404, 405}};

// Entry i belongs to banks[i]. The game's bank table holds pointers to these, so they live outside
// the fixture and are filled in again by each SetUp.
sound_bank_descriptor descriptors[4];

// The offset of the head file's entry n.
uint32_t head_entry_offset(const bytes& head, int n) {
    uint32_t offset;
    // A bank file opens with a table of 32-bit offsets from the file's start. In a head file entry
    // 0 is the VAB header and entries 1 and 2 are the two SEPs; in a body file entry 0 is the
    // sample body.
    memcpy(&offset, &head[4 * n], 4);
    return offset;
}

// The 32-byte sample body inside a body file.
bytes body_of(const bytes& body_file) {
    const uint32_t at = head_entry_offset(body_file, 0);
    return bytes(body_file.begin() + at, body_file.begin() + at + 32);
}

// Built on the first call and shared by the tests after that. The four head files are alike, while
// each body is made for its bank number, so the tests compare bodies to tell which bank reached
// SPU memory.
const game_disc& sound_disc() {
    static const game_disc disc = [] {
        std::vector<game_disc_file> files;
        for (const bank_files& b : banks) {
            files.push_back({b.head, game_disc_bank_head()});
            files.push_back({b.body, game_disc_bank_body(b.bank)});
        }
        return game_disc_build(files);
    }();
    return disc;
}

// The sound library's log, one entry per call, filled by the sink that SetUp installs. Tests clear
// it just before the step they want to look at.
std::vector<std::string> lines;

// The sequence takes the low 8 bits, the SEP index starts at bit 8 and the bank at bit 18, so bank
// 1, SEP 1, sequence 2 is 0x40102. Nothing is masked: a part too large for its field would run
// into the next one.
uint32_t sequence_id(int32_t bank, int32_t sep, int32_t sequence) {
    return (uint32_t)bank << 18 | (uint32_t)sep << 8 | (uint32_t)sequence;
}
// Same bank position as a sequence id, but below it the program starts at bit 11 and the note sits
// in the low bits; the SOUND_EFFECT flag tells the two kinds apart.
uint32_t effect_id(int32_t bank, int32_t program, int32_t note) {
    return SOUND_EFFECT | (uint32_t)bank << 18 | (uint32_t)program << 11 | (uint32_t)note;
}

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        // Bank files are read from the emulated disc, so the drive has to advance while a test
        // waits out its frames; hooking cd_tick to the vsync does that.
        vsync_set_post_hook([] { cd_tick(); });
        spu_reset();
        snd_reset();
        SsInit();
        for (size_t i = 0; i < 4; i++) {
            const bank_files& b = banks[i];
            // A file's part is named by the file number in the upper half and the table entry in
            // the lower: for bank 5 the VAB header is 400 << 16 and its SEPs are 400 << 16 | 1 and
            // | 2. The two zeros are unused SEP places, so a loaded slot counts two SEPs.
            descriptors[i] = {b.body, b.head, (uint32_t)b.head << 16, (uint32_t)b.body << 16,
                              {(uint32_t)b.head << 16 | 1, (uint32_t)b.head << 16 | 2, 0, 0}};
            sound_bank_table[b.bank] = &descriptors[i];
        }
        game_disc_insert(sound_disc());
        lines.clear();
        // The sink is installed after SetUp's own resets, and TearDown removes it before its
        // resets, so neither adds to the log.
        snd_set_log_sink([](const char* line) { lines.emplace_back(line); });
    }

    void TearDown() override {
        snd_set_log_sink(nullptr);
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        snd_reset();
        game_power_on();
    }

    // sound_init returns with bank 1 already in slot 0, so no frames need serving here. Clearing
    // the log leaves the tests with only the lines of their own calls.
    static void started() {
        sound_module.sound_init();
        lines.clear();
    }

    // Frames of the main loop's services until the bank is in.
    static void serve_load() {
        // The file cache is served before the sound module, so a file that arrives in a frame can
        // be taken up in the same one. The assertion leaves only this helper when a load hangs;
        // the test itself goes on and fails at its later checks.
        for (int frame = 0; sound_module.sound_busy(); frame++) {
            ASSERT_LT(frame, 600) << "the load ends";
            cdload_module.cdload_service();
            sound_module.sound_service();
            port_wait();
        }
    }

    static void load(int32_t bank) {
        sound_module.sound_load_bank(bank);
        serve_load();
    }

    static int count(const std::string& start) {
        int n = 0;
        // rfind with position 0 matches only at the line's beginning, so "SsVab" counts each call
        // whose name starts that way.
        for (const std::string& l : lines) n += l.rfind(start, 0) == 0;
        return n;
    }

    static int32_t slot_bank(int32_t slot) { return sound_module.slots[slot].bank; }
};

// Each start appears as a line's beginning, in this order (other lines between).
void expect_in_order(const std::vector<std::string>& want, const char* shows) {
    // The search goes on from the line after the last match, so the same text listed twice needs
    // two lines. Other lines are skipped silently; a test that wants a call to be absent uses
    // count() or compares the whole log.
    size_t at = 0;
    for (const std::string& start : want) {
        while (at < lines.size() && lines[at].rfind(start, 0) != 0) at++;
        if (at == lines.size()) {
            std::string all;
            for (const std::string& l : lines) all += l + "\n";
            ADD_FAILURE() << shows << ": no \"" << start << "\" in order in\n" << all;
            return;
        }
        at++;
    }
}

TEST_F(Sound, ASepWhoseSequenceRunsPastTheHeadFileIsNotOpened) {
    const bytes plain = game_disc_bank_head();
    // The length word of the second SEP's last sequence (16 of 17 bytes after the 6-byte file
    // header; its id, resolution, tempo and rhythm take 9), and where its events begin.
    const uint32_t length_at = head_entry_offset(plain, 2) + 6 + 15 * 17 + 9;
    // The bytes left after the length word, so this is the longest length whose events still end
    // inside the file. One more must be refused.
    const uint32_t to_the_end = (uint32_t)plain.size() - (length_at + 4);
    const uint32_t vab = head_entry_offset(plain, 0);
    const std::string second = "SsSepOpen(head+" + std::to_string(head_entry_offset(plain, 2) - vab) + ", 0, 16) = ";
    struct {
        const char* shows;
        uint32_t length;
        const char* opened; // the second SEP's access number, or -1
    } cases[] = {
        {"a length of 0x10000000", 0x10000000, "-1"},
        {"a length of 0x7FFFFFF0", 0x7FFFFFF0, "-1"},
        {"one byte past the head file", to_the_end + 1, "-1"},
        {"the head file's exact end", to_the_end, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        bytes head = plain;
        // The length is stored with its high byte first, unlike the offset table: 0x10000000
        // becomes 10 00 00 00.
        for (int k = 0; k < 4; k++) head[length_at + k] = (uint8_t)(c.length >> (24 - 8 * k));
        game_disc_eject();
        game_disc_insert(game_disc_build({{371, head}, {384, game_disc_bank_body(1)}}));
        // Each row needs a fresh library, as SEP access numbers are handed out in turn: the first
        // SEP gets 0, and the second must get 1 or be refused with -1.
        snd_reset();
        spu_reset();
        SsInit();
        lines.clear();
        sound_module.sound_init();
        expect_in_order({second + c.opened}, c.shows);
        EXPECT_EQ(sound_module.slots[0].sep_count, 2) << "the slot keeps its SEP ids, -1 for none";
        // Nothing is checked after this. The play and the 30 ticks only have to run through, both
        // with a refused SEP and with a sequence whose data ends on the file's last byte.
        sound_module.sound_play(sequence_id(1, 1, 15));
        for (int t = 0; t < 30; t++) snd_tick();
    }
}

TEST_F(Sound, StartUpSetsTheLibraryUpAndReturnsWithBankOneInSlotZero) {
    struct {
        const char* shows;
        int32_t hz60;
        const char* tick_mode;
    } cases[] = {{"50 Hz", 0, "SsSetTickMode(0x1032)"}, {"60 Hz", 1, "SsSetTickMode(0x1000)"}};
    const bytes head = game_disc_bank_head();
    const bytes body = body_of(game_disc_bank_body(1));
    const uint32_t vab = head_entry_offset(head, 0);
    for (const auto& c : cases) {
        lines.clear();
        snd_reset();
        spu_reset();
        SsInit();
        records_60hz = c.hz60;
        sound_module.sound_init();
        // The order matters to the library: table and tick mode come before the start, and the VAB
        // header is opened and its body transferred before the SEPs. The log gives SEP addresses
        // relative to the VAB header, hence the subtraction.
        expect_in_order({"SsSetTableSize(6, 16)", c.tick_mode, "SsStart2()", "SsSetMVol(127, 127)",
                         "SsSetSerialAttr(0, 0, 1)", "SsSetSerialVol(0, 127, 127)", "SsUtSetReverbType(3)",
                         "SsUtSetReverbDepth(0, 0)", "SsUtReverbOn()", "SsVabOpenHeadSticky(0, 0x1010)",
                         "SsVabTransBody(0)", "SsVabTransCompleted(0) = 1",
                         "SsSepOpen(head+" + std::to_string(head_entry_offset(head, 1) - vab) + ", 0, 16) = 0",
                         "SsSepOpen(head+" + std::to_string(head_entry_offset(head, 2) - vab) + ", 0, 16) = 1"},
                        c.shows);
        const sound_slot& s = sound_module.slots[0];
        // No frame has been served since sound_init, so it must have completed the load itself.
        EXPECT_EQ(sound_module.sound_busy(), 0) << c.shows;
        EXPECT_EQ(s.bank, 1) << c.shows;
        EXPECT_EQ(s.vab, 0) << c.shows;
        EXPECT_EQ(s.sep_count, 2) << c.shows;
        EXPECT_EQ(memcmp(s.head_buffer, head.data(), head.size()), 0) << c.shows << ": file 371 in the slot's buffer";
        EXPECT_EQ(memcmp(spu_ram() + 0x1010, body.data(), body.size()), 0) << c.shows << ": file 384 at 0x1010";
        EXPECT_EQ(sound_module.slots[1].vab, -1);
        EXPECT_EQ(cdload_file_bytes(384), 0u) << c.shows << ": the body file is not kept";
        EXPECT_EQ(sound_module.slots[2].vab, -1);
    }
}

TEST_F(Sound, WithoutBankOneStartUpLoadsNothing) {
    sound_bank_table[1] = nullptr;
    sound_module.sound_init();
    EXPECT_EQ(sound_module.sound_busy(), 0);
    EXPECT_EQ(count("SsVabOpenHeadSticky"), 0);
}

TEST_F(Sound, BanksTakeTheSlotNotUsedLast) {
    started();
    load(BANK_A);
    load(BANK_B);
    EXPECT_EQ(slot_bank(1), BANK_A);
    EXPECT_EQ(slot_bank(2), BANK_B);
    // Each slot has a fixed place in SPU memory. Slot 0 starts at 0x1010, and slot 1 has the
    // 0x18800 bytes from 0x49C10 up to slot 2's start at 0x62410.
    EXPECT_EQ(sound_module.slots[1].spu_address, 0x49C10);
    EXPECT_EQ(sound_module.slots[2].spu_address, 0x62410);
    EXPECT_EQ(memcmp(spu_ram() + 0x49C10, body_of(game_disc_bank_body(BANK_A)).data(), 32), 0);
    EXPECT_EQ(memcmp(spu_ram() + 0x62410, body_of(game_disc_bank_body(BANK_B)).data(), 32), 0);
    lines.clear();
    // Finding A in slot 1 does not count as using that slot. Slot 2 stays the one used last, so
    // bank 1 then replaces A and not B. Playing a sound does count, as the test after next shows.
    sound_module.sound_load_bank(BANK_A);
    EXPECT_EQ(sound_module.sound_busy(), 0) << "A found in slot 1";
    EXPECT_TRUE(lines.empty());
    sound_module.sound_load_bank(1);
    EXPECT_EQ(sound_module.sound_busy(), 1) << "bank 1 in slot 0 is not looked at";
    serve_load();
    EXPECT_EQ(slot_bank(1), 1) << "slot 1 was not used last";
    EXPECT_EQ(slot_bank(2), BANK_B);
}

// Bank 1 asked for again while slot 1 or 2 holds it (besides slot 0) is found there: nothing is
// loaded and the bank in the other slot stays, its sequences still playing.
TEST_F(Sound, BankOneAskedForAgainIsFoundInSlotOneOrTwoAndTheOtherBankStays) {
    const struct {
        const char* shows;
        std::vector<int32_t> loads; // in turn into slots 1 and 2
        int32_t one_in, other, other_in;
    } cases[] = {
        {"bank 1 in slot 1, B in slot 2", {1, BANK_B}, 1, BANK_B, 2},
        {"A in slot 1, bank 1 in slot 2", {BANK_A, 1}, 2, BANK_A, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        snd_reset();
        spu_reset();
        SsInit();
        sound_module.sound_init();
        sound_module.last_slot = 0; // as at power-on: the first bank goes to slot 1
        for (int32_t bank : c.loads) load(bank);
        ASSERT_EQ(slot_bank(c.one_in), 1);
        ASSERT_EQ(slot_bank(c.other_in), c.other);
        lines.clear();
        sound_module.sound_load_bank(1);
        EXPECT_EQ(sound_module.sound_busy(), 0) << "nothing to load";
        EXPECT_EQ(count("SsVab"), 0) << "no VAB closed or opened";
        EXPECT_EQ(count("SsSepClose"), 0);
        EXPECT_EQ(slot_bank(c.other_in), c.other) << "the other bank stays";
        // sound_play answers -1 for a sequence it started, a voice number for an effect and 0 for
        // nothing played, so -1 is the success here.
        EXPECT_EQ(sound_module.sound_play(sequence_id(c.other, 1, 2)), -1) << "and plays";
        expect_in_order({"SsSepPlay("}, c.shows);
    }
}

// After the two loads slot 2 was used last, so C would replace A in slot 1. The play moves that
// mark to slot 1, and C replaces B instead.
TEST_F(Sound, PlayingASoundOfSlotOneSendsTheNextBankToSlotTwo) {
    started();
    load(BANK_A);
    load(BANK_B);
    EXPECT_EQ(sound_module.sound_play(sequence_id(BANK_A, 0, 3)), -1);
    lines.clear();
    load(BANK_C);
    EXPECT_EQ(slot_bank(1), BANK_A);
    EXPECT_EQ(slot_bank(2), BANK_C);
    // Access numbers run on over the loads: bank 1 has 0 and 1, A has 2 and 3, B has 4 and 5.
    // Stopping and closing 4 and 5 therefore means B, whose slot 2 also holds VAB 2.
    expect_in_order({"SsSepStop(4, 0)", "SsSepStop(4, 15)", "SsSepStop(5, 15)", "SsSepClose(4)", "SsSepClose(5)",
                     "SsVabClose(2)", "SsVabOpenHeadSticky(2, 0x62410)"},
                    "bank B's sequences stopped and closed before C comes in");
}

TEST_F(Sound, TheBodyBlockIsTaggedForTheTransferAndGivenBackAfter) {
    // Static because the replacement for heap_free is a plain function pointer, so its lambda can
    // capture nothing.
    static std::vector<int32_t> freed_tags;
    started();
    freed_tags.clear();
    heap_funcs.heap_free = [](void* p) {
        // The heap's header sits just before the block, and its tag has to be read before the real
        // heap_free gives the block back.
        freed_tags.push_back(((heap_block*)p - 1)->tag);
        heap_free(p);
    };
    sound_module.sound_load_bank(BANK_A);
    int32_t tag_in_transfer = -1;
    // The same loop as serve_load, written out because the tag has to be looked at between frames,
    // while the transfer is under way.
    for (int frame = 0; frame < 600 && sound_module.sound_busy(); frame++) {
        cdload_module.cdload_service();
        sound_module.sound_service();
        if (sound_module.load_state == SOUND_LOAD_TRANSFER) {
            // File 401 is bank A's body; its cache slot still points at the block being sent. If
            // the transfer state is not seen, the tag stays -1 and the check below fails.
            for (const cdload_slot& s : cdload_module.slots)
                if (s.file == 401) tag_in_transfer = ((heap_block*)s.buffer - 1)->tag;
        }
        port_wait();
    }
    EXPECT_EQ(tag_in_transfer, HEAP_TAG_SOUND);
    EXPECT_EQ(freed_tags, (std::vector<int32_t>{HEAP_TAG_FILE, HEAP_TAG_SCENE}))
        << "the head file's buffer, then the body's, tag 2 again";
}

// The module remembers one exclusive id, flag included. Asking for that id again does nothing,
// another exclusive sound stops it first, and a sound without the flag plays beside it.
TEST_F(Sound, ExclusiveSoundsPlayOneAtATime) {
    started();
    const uint32_t music = SOUND_EXCLUSIVE | sequence_id(1, 1, 2);
    EXPECT_EQ(sound_module.sound_play(music), -1);
    expect_in_order({"SsSepStop(1, 2)", "SsSepSetVol(1, 2, 127, 127)", "SsSepPlay(1, 2, 1, 1)"}, "a sequence plays once");
    EXPECT_EQ(sound_module.exclusive, music);
    lines.clear();
    EXPECT_EQ(sound_module.sound_play(music), 0) << "already the exclusive sound";
    EXPECT_TRUE(lines.empty()) << "not restarted";
    const uint32_t jingle = SOUND_EXCLUSIVE | effect_id(1, 0, 60);
    EXPECT_GE(sound_module.sound_play(jingle), 0) << "a voice";
    expect_in_order({"SsSepStop(1, 2)", "SsUtKeyOn(0, 0, 0, 60, 0, 127, 127)"}, "the sequence stops first");
    EXPECT_EQ(sound_module.exclusive, jingle);
    lines.clear();
    // This is sequence 1 of SEP 0, so its own start does not touch sequence 2 of SEP 1, and any
    // stop of that one would have to come from the exclusive handling.
    EXPECT_EQ(sound_module.sound_play(sequence_id(1, 0, 1)), -1) << "a sound that is not exclusive";
    EXPECT_EQ(count("SsSepStop(1, 2)"), 0);
    EXPECT_EQ(sound_module.exclusive, jingle);
}

TEST_F(Sound, AFadeTakesOneSecondOfTicks) {
    struct {
        const char* shows;
        int32_t hz60;
        uint32_t id;
        const char* line; // null: nothing
    } cases[] = {
        {"60 Hz: 60 ticks", 1, sequence_id(1, 1, 4), "SsSepSetDecrescendo(1, 4, 128, 60)"},
        {"50 Hz: 50 ticks", 0, sequence_id(1, 0, 4), "SsSepSetDecrescendo(0, 4, 128, 50)"},
        {"an effect id: nothing", 1, effect_id(1, 0, 60), nullptr},
    };
    started();
    for (const auto& c : cases) {
        // Set after the start-up, so the tick count follows the rate in force when the fade is
        // asked for: 60 or 50 ticks, one second either way.
        records_60hz = c.hz60;
        lines.clear();
        sound_module.sound_music_fade(c.id);
        EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.shows;
    }
    // The rows faded sounds that were not exclusive. Here the fade also has to clear the
    // remembered id, as otherwise playing the same music again would count as already playing and
    // answer 0.
    const uint32_t music = SOUND_EXCLUSIVE | sequence_id(1, 1, 2);
    sound_module.sound_play(music);
    sound_module.sound_music_fade(music);
    EXPECT_EQ(sound_module.exclusive, 0u) << "a faded exclusive sound no longer counts";
}

TEST_F(Sound, IdsOutsideTheBanksOrTheSlotsSepsAreIgnored) {
    // The rows fail at different points. An empty slot has bank 0 as well, so an id of bank 0 must
    // not match it. SEP index 5 lies beyond a descriptor's four places, while index 2 lies within
    // them but past the two SEPs the bank has. BANK_A has a descriptor but is not loaded.
    struct {
        const char* shows;
        uint32_t id;
    } cases[] = {
        {"bank 72", sequence_id(72, 0, 0)},
        {"bank 72, an effect", effect_id(72, 0, 60)},
        {"bank 0", sequence_id(0, 0, 0)},
        {"SEP index 5", sequence_id(1, 5, 0)},
        {"SEP index 2 of a bank of two", sequence_id(1, 2, 0)},
        {"a bank in no slot", sequence_id(BANK_A, 0, 0)},
    };
    started();
    for (const auto& c : cases) {
        lines.clear();
        EXPECT_EQ(sound_module.sound_play(c.id), 0) << c.shows;
        // With the exclusive flag a refused id must also leave the remembered sound alone, which
        // the check for 0 below confirms.
        EXPECT_EQ(sound_module.sound_play(c.id | SOUND_EXCLUSIVE), 0) << c.shows;
        sound_module.sound_stop(c.id, 3);
        sound_module.sound_stop_sequence(c.id);
        sound_module.sound_music_fade(c.id);
        EXPECT_TRUE(lines.empty()) << c.shows;
        EXPECT_EQ(sound_module.exclusive, 0u) << c.shows;
    }
    lines.clear();
    sound_module.sound_load_bank(72);
    EXPECT_EQ(sound_module.sound_busy(), 0) << "no bank 72 to load";
}

TEST_F(Sound, StopRequests) {
    started();
    // The voice comes from the caller, while VAB, program and note come from the id, which gives
    // the key-off of voice 5 with note 60. A voice of -1 is dropped without a library call.
    sound_module.sound_stop(effect_id(1, 0, 60), 5);
    sound_module.sound_stop(effect_id(1, 0, 60), -1);
    sound_module.sound_stop_all();
    EXPECT_EQ(count("SsUtKeyOff(5, 0, 0, 0, 60)"), 1);
    EXPECT_EQ(count("SsUtKeyOff("), 1) << "voice -1 is no voice";
    // Slots 1 and 2 hold no bank in this test, so the stops come from slot 0 alone: 2 SEPs of 16
    // sequences.
    EXPECT_EQ(count("SsSepStop("), 32) << "16 sequences of both SEPs of slot 0";
    EXPECT_EQ(count("SsUtAllKeyOff(0)"), 1);
}

// A bank loaded into a named slot closes what the slot held and comes in there; the slot that
// the next bank takes stays as it was. A slot outside the three or a bank without a descriptor
// loads nothing.
TEST_F(Sound, ABankLoadsIntoTheSlotNamed) {
    started();
    sound_module.sound_load_bank_into(0, BANK_A);
    serve_load();
    expect_in_order({"SsSepStop(0, 0)", "SsSepStop(1, 15)", "SsSepClose(0)", "SsSepClose(1)", "SsVabClose(0)",
                     "SsVabOpenHeadSticky(0, 0x1010)"},
                    "bank 1 closed before A comes in");
    EXPECT_EQ(slot_bank(0), BANK_A);
    EXPECT_EQ(sound_module.slots[0].sep_count, 2);
    EXPECT_EQ(memcmp(spu_ram() + 0x1010, body_of(game_disc_bank_body(BANK_A)).data(), 32), 0);
    EXPECT_EQ(sound_module.sound_play(sequence_id(1, 0, 0)), 0) << "bank 1 is in no slot";
    lines.clear();
    EXPECT_EQ(sound_module.sound_play(sequence_id(BANK_A, 1, 3)), -1);
    // The access number is read from the slot, since it depends on what the library hands out
    // after bank 1's SEPs were closed. A value of -1 would mean that the SEP was not opened.
    ASSERT_GE(sound_module.slots[0].sep_ids[1], 0);
    EXPECT_EQ(count("SsSepPlay(" + std::to_string(sound_module.slots[0].sep_ids[1]) + ", 3, 1, 1)"), 1);
    load(BANK_B);
    EXPECT_EQ(slot_bank(1), BANK_B) << "the next bank takes slot 1, as before";
    const struct {
        int32_t slot, bank;
    } refused[] = {{-1, BANK_C}, {3, BANK_C}, {2, 72}};
    // Slots -1 and 3 lie on either side of the valid 0 to 2 and are paired with a bank that
    // exists; the last row has a valid slot and a bank without a descriptor. Each must be refused
    // before anything is stopped or closed, so the log stays empty.
    for (const auto& c : refused) {
        lines.clear();
        sound_module.sound_load_bank_into(c.slot, c.bank);
        EXPECT_EQ(sound_module.sound_busy(), 0) << c.slot << " " << c.bank;
        EXPECT_TRUE(lines.empty()) << c.slot << " " << c.bank;
        EXPECT_EQ(slot_bank(0), BANK_A);
        EXPECT_EQ(slot_bank(1), BANK_B);
        EXPECT_EQ(slot_bank(2), 0);
    }
}

// A VAB header or body whose entry lies outside its file abandons that bank's load with a log
// line: the slot keeps no VAB, the body file leaves the cache, and the next bank loads.
TEST_F(Sound, AVabOutsideItsFileAbandonsTheLoad) {
    const struct {
        const char* what;
        bool header; // else the body's entry lies outside
    } cases[] = {{"the VAB header lies outside the head file", true}, {"the VAB body lies outside its file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes head = game_disc_bank_head(), body = game_disc_bank_body(BANK_A);
        // Only one of bank A's two files is damaged per row. Bank 1 and bank B stay whole, so
        // start-up works and the later load shows that the module has recovered.
        bytes& broken = c.header ? head : body;
        const uint32_t outside = 0xFFFFFF00;
        memcpy(broken.data(), &outside, 4); // entry 0's offset
        game_disc_eject();
        game_disc_insert(game_disc_build({{371, game_disc_bank_head()},
                                          {384, game_disc_bank_body(1)},
                                          {400, head},
                                          {401, body},
                                          {402, game_disc_bank_head()},
                                          {403, game_disc_bank_body(BANK_B)}}));
        snd_reset();
        spu_reset();
        SsInit();
        started();
        const std::string line = std::string("sound: bank of head file 400: ") + c.what + "; load abandoned";
        // The log is not emptied between rows or tests, so the line is counted before and after
        // and only the difference is checked.
        const int before = log_lines_with(line.c_str());
        load(BANK_A);
        EXPECT_EQ(log_lines_with(line.c_str()) - before, 1);
        // Both faults are found before the transfer starts, so no sample data goes to SPU memory.
        EXPECT_EQ(count("SsVabTransBody("), 0);
        EXPECT_EQ(sound_module.slots[1].vab, -1);
        EXPECT_EQ(cdload_file_bytes(401), 0u) << "the body file is not kept";
        load(BANK_B);
        // The abandoned load still counts as a use of slot 1, so B goes to slot 2 although slot 1
        // holds no VAB.
        EXPECT_EQ(slot_bank(2), BANK_B);
        EXPECT_NE(sound_module.slots[2].vab, -1);
        EXPECT_EQ(memcmp(spu_ram() + 0x62410, body_of(game_disc_bank_body(BANK_B)).data(), 32), 0);
    }
}

}} // namespace
