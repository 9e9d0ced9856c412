// The sound module: plays sound ids from the three bank slots and loads banks into them, the
// head file copied into the slot's own buffer, the VAB body sent to the slot's SPU address and
// the SEP files opened, one step per frame through the file cache. Not the sequencer or the
// voices (the runtime's sound library).
#include <algorithm>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/libspu.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"

GAME_DATA(main) sound_module_record sound_module = {
    {}, {}, 0, 0, nullptr, 0, 0,
    sound_init,    sound_play,   sound_key_on,   sound_stop,          sound_load_bank, sound_load_bank_into,
    sound_service, sound_busy,   sound_stop_all, sound_stop_sequence, sound_music_fade,
};
GAME_BSS(main) const sound_bank_descriptor* sound_bank_table[SOUND_BANKS];
GAME_BSS(main) sound_bank_descriptor sound_bank_descriptors[SOUND_BANKS];

namespace {

GAME_BSS(main) uint8_t head_buffer_slot0[SOUND_HEAD_BYTES_SLOT0];
GAME_BSS(main) uint8_t head_buffers[2][SOUND_HEAD_BYTES];

enum : int32_t {
    TICK_MODE_60HZ = 0x1000, // no vsync tick of its own: the game's vsync callback ticks it
    TICK_MODE_50HZ = 0x1032,
    VOLUME_MAX = 127,
    DECRESCENDO_DEPTH = 128,
    FADE_TICKS_60HZ = 60, // one second
    FADE_TICKS_50HZ = 50,
};

const int32_t slot_spu_addresses[SOUND_SLOTS] = {0x1010, 0x49C10, 0x62410};

int32_t bank_of(uint32_t id) { return (int32_t)((id >> 18) & 0x7F); }
int32_t sep_index_of(uint32_t id) { return (int32_t)((id >> 8) & 0xFF); }
int32_t sequence_of(uint32_t id) { return (int32_t)(id & 0xFF); }
int32_t program_of(uint32_t id) { return (int32_t)((id >> 11) & 0x7F); }
int32_t tone_of(uint32_t id) { return (int32_t)((id >> 7) & 0xF); }
int32_t note_of(uint32_t id) { return (int32_t)(id & 0x7F); }

uint32_t head_bytes_of(int32_t slot) { return slot == 0 ? SOUND_HEAD_BYTES_SLOT0 : SOUND_HEAD_BYTES; }

uint32_t head_file_bytes(const sound_bank_descriptor* d) {
    return (uint32_t)filetable_funcs.filetable_sectors_of(d->head_file) * CDLOAD_SECTOR_BYTES;
}

// Changed from the console, which read past the bank table and the slot's SEP ids: a sequence
// id whose SEP index the slot does not hold finds no slot.
sound_slot* slot_of_id(uint32_t id) {
    int32_t s = sound_slot_of_bank(bank_of(id));
    if (s < 0) return nullptr;
    sound_slot* slot = &sound_module.slots[s];
    if (!(id & SOUND_EFFECT) && sep_index_of(id) >= slot->sep_count) return nullptr;
    return slot;
}

void stop_sequences_of(const sound_slot& slot) {
    for (int32_t i = 0; i < slot.sep_count; i++)
        for (int32_t q = 0; q < SOUND_SEP_SEQUENCES; q++) SsSepStop(slot.sep_ids[i], q);
}

// Stops and closes what the slot holds; the closed SEP ids are forgotten.
void empty_slot(sound_slot* slot) {
    if (slot->vab == -1) return;
    stop_sequences_of(*slot);
    for (int32_t i = 0; i < slot->sep_count; i++) SsSepClose(slot->sep_ids[i]);
    SsVabClose(slot->vab);
    slot->vab = -1;
    slot->sep_count = 0;
}

void start_load(int32_t slot, const sound_bank_descriptor* descriptor) {
    sound_module.load_state = SOUND_LOAD_HEAD;
    sound_module.load_slot = (int16_t)slot;
    sound_module.load_descriptor = descriptor;
    cdload_module.cdload_request(descriptor->head_file);
}

const sound_bank_descriptor* descriptor_of(int32_t bank) {
    if (bank <= 0 || bank >= SOUND_BANKS || !sound_bank_table[bank]) {
        port_log("sound: no bank %d", bank);
        return nullptr;
    }
    return sound_bank_table[bank];
}

// An entry of the head file in the slot's buffer, or null when its offset word or offset lies
// outside the buffer.
uint8_t* head_entry(int32_t slot, uint32_t entry) {
    uint8_t* buffer = sound_module.slots[slot].head_buffer;
    const uint32_t index = entry & 0xFFFF;
    const uint32_t bytes = head_bytes_of(slot);
    if (4 * index + 4 > bytes) return nullptr;
    uint32_t offset;
    memcpy(&offset, buffer + 4 * index, 4);
    return offset < bytes ? buffer + offset : nullptr;
}

// The cache buffer of a loaded file, or null.
uint8_t* cached_buffer(int32_t file) {
    for (const cdload_slot& s : cdload_module.slots)
        if (s.file == file && s.state == CDLOAD_LOADED) return s.buffer;
    return nullptr;
}

void abandon_load(const char* what) {
    port_log("sound: bank of head file %d: %s; load abandoned", sound_module.load_descriptor->head_file, what);
    sound_module.load_state = SOUND_LOAD_IDLE;
}

void copy_head_file() {
    const sound_bank_descriptor* d = sound_module.load_descriptor;
    const int32_t s = sound_module.load_slot;
    sound_slot* slot = &sound_module.slots[s];
    uint32_t bytes = head_file_bytes(d);
    // Changed from the console: a head file longer than the slot's buffer is cut to it.
    if (bytes > head_bytes_of(s)) {
        port_log("sound: head file %d of %u bytes is cut to slot %d's %u", d->head_file, bytes, s, head_bytes_of(s));
        bytes = head_bytes_of(s);
    }
    memcpy(slot->head_buffer, cached_buffer(d->head_file), bytes);
    cdload_module.cdload_free(d->head_file);
    const uint8_t* header = head_entry(s, d->header_entry);
    if (!header) return abandon_load("the VAB header lies outside the head file");
    const uint8_t* head_end = slot->head_buffer + bytes;
    const uint32_t held = header < head_end ? (uint32_t)(head_end - header) : 0;
    slot->vab = (int16_t)SsVabOpenHeadSticky(header, s, (uint32_t)slot->spu_address, held);
    cdload_module.cdload_request(d->body_file);
    sound_module.load_state = SOUND_LOAD_BODY;
}

void send_body() {
    const sound_bank_descriptor* d = sound_module.load_descriptor;
    sound_slot* slot = &sound_module.slots[sound_module.load_slot];
    const uint8_t* body = cdload_module.cdload_buffer_entry((int32_t)d->body_entry, cached_buffer(d->body_file));
    if (!body) {
        // The open head holds the library's transfer for its body: closed here, or no later bank
        // could open.
        SsVabClose(slot->vab);
        slot->vab = -1;
        cdload_module.cdload_free(d->body_file);
        return abandon_load("the VAB body lies outside its file");
    }
    // Tag 4 keeps the block in place while the body is sent.
    heap_funcs.heap_set_tag(cached_buffer(d->body_file), 1);
    slot->vab = (int16_t)SsVabTransBody(body, slot->vab, cdload_bytes_from(body));
    sound_module.load_state = SOUND_LOAD_TRANSFER;
}

void open_seps() {
    const sound_bank_descriptor* d = sound_module.load_descriptor;
    const int32_t s = sound_module.load_slot;
    sound_slot* slot = &sound_module.slots[s];
    heap_funcs.heap_set_tag(cached_buffer(d->body_file), 0);
    cdload_module.cdload_free(d->body_file);
    // The SEP's sequences must end within the head file's bytes that the buffer holds.
    const uint8_t* head_end = slot->head_buffer + std::min(head_file_bytes(d), head_bytes_of(s));
    int16_t count = 0;
    for (; count < SOUND_SLOT_SEPS && d->sep_entries[count]; count++) {
        const uint8_t* sep = head_entry(s, d->sep_entries[count]);
        const uint32_t left = sep && sep < head_end ? (uint32_t)(head_end - sep) : 0;
        slot->sep_ids[count] = (int16_t)(sep ? SsSepOpen(sep, slot->vab, SOUND_SEP_SEQUENCES, left) : -1);
    }
    slot->sep_count = count;
    sound_module.load_state = SOUND_LOAD_IDLE;
}

} // namespace

int32_t sound_slot_of_bank(int32_t bank) {
    if (bank <= 0 || bank >= SOUND_BANKS) return -1;
    for (int32_t s = 0; s < SOUND_SLOTS; s++)
        if (sound_module.slots[s].bank == bank) return s;
    return -1;
}

void sound_init() {
    SsSetTableSize(sound_module.work_table, SOUND_TABLE_SEPS, SOUND_SEP_SEQUENCES);
    SsSetTickMode(records_60hz ? TICK_MODE_60HZ : TICK_MODE_50HZ);
    SsStart2();
    SsSetMVol(VOLUME_MAX, VOLUME_MAX);
    SsSetSerialAttr(0, 0, 1);
    SsSetSerialVol(0, VOLUME_MAX, VOLUME_MAX);
    SsUtSetReverbType(3);
    SsUtSetReverbDepth(0, 0);
    SsUtReverbOn();
    uint8_t* const buffers[SOUND_SLOTS] = {head_buffer_slot0, head_buffers[0], head_buffers[1]};
    for (int32_t s = 0; s < SOUND_SLOTS; s++) {
        sound_slot& slot = sound_module.slots[s];
        slot.head_buffer = buffers[s];
        slot.spu_address = slot_spu_addresses[s];
        slot.bank = s == 0 ? 1 : 0;
        slot.vab = -1;
        slot.sep_count = 0;
    }
    const sound_bank_descriptor* first = descriptor_of(1);
    if (!first) return;
    start_load(0, first);
    while (sound_module.load_state != SOUND_LOAD_IDLE) {
        cdload_module.cdload_service();
        sound_module.sound_service();
        port_wait();
    }
}

int32_t sound_play(uint32_t id) {
    sound_slot* slot = slot_of_id(id);
    if (!slot) return 0;
    const int32_t s = (int32_t)(slot - sound_module.slots);
    if (s != 0) sound_module.last_slot = s;
    if (id & SOUND_EXCLUSIVE) {
        if (id == sound_module.exclusive) return 0;
        if (sound_module.exclusive) sound_module.sound_stop_sequence(sound_module.exclusive);
        sound_module.exclusive = id;
    }
    if (id & SOUND_EFFECT)
        return SsUtKeyOn(slot->vab, program_of(id), tone_of(id), note_of(id), 0, VOLUME_MAX, VOLUME_MAX);
    const int32_t sep = slot->sep_ids[sep_index_of(id)];
    SsSepStop(sep, sequence_of(id));
    SsSepSetVol(sep, sequence_of(id), VOLUME_MAX, VOLUME_MAX);
    SsSepPlay(sep, sequence_of(id), 1, 1);
    return -1;
}

int32_t sound_key_on(int32_t slot, int32_t program, int32_t note) {
    if (slot < 0 || slot >= SOUND_SLOTS) return -1;
    return SsUtKeyOn(sound_module.slots[slot].vab, program, 0, note, 0, VOLUME_MAX, VOLUME_MAX);
}

void sound_stop(uint32_t id, int32_t voice) {
    const sound_slot* slot = slot_of_id(id);
    if (!slot || voice == -1) return;
    SsUtKeyOff(voice, slot->vab, program_of(id), tone_of(id), note_of(id));
}

void sound_load_bank(int32_t bank) {
    // Only slots 1 and 2 count: a request for bank 1, which slot 0 holds for good, loads it
    // into one of them too, and finds it there the next time.
    if (sound_module.slots[1].bank == bank || sound_module.slots[2].bank == bank) return;
    const sound_bank_descriptor* d = descriptor_of(bank);
    if (!d) return;
    const int32_t target = sound_module.last_slot == 1 ? 2 : 1;
    sound_slot* slot = &sound_module.slots[target];
    slot->bank = bank;
    empty_slot(slot);
    start_load(target, d);
    sound_module.last_slot = target;
}

void sound_load_bank_into(int32_t slot, int32_t bank) {
    const sound_bank_descriptor* d = slot >= 0 && slot < SOUND_SLOTS ? descriptor_of(bank) : nullptr;
    if (!d) return;
    sound_module.slots[slot].bank = bank;
    empty_slot(&sound_module.slots[slot]);
    start_load(slot, d);
}

void sound_service() {
    const sound_bank_descriptor* d = sound_module.load_descriptor;
    switch (sound_module.load_state) {
    case SOUND_LOAD_HEAD:
        if (!cdload_module.cdload_pending(d->head_file)) copy_head_file();
        break;
    case SOUND_LOAD_BODY:
        if (!cdload_module.cdload_pending(d->body_file)) send_body();
        break;
    case SOUND_LOAD_TRANSFER:
        if (SsVabTransCompleted(0)) open_seps();
        break;
    default:
        break;
    }
}

int32_t sound_busy() { return sound_module.load_state != SOUND_LOAD_IDLE; }

void sound_stop_all() {
    for (const sound_slot& slot : sound_module.slots)
        if (slot.vab != -1) stop_sequences_of(slot);
    SsUtAllKeyOff(0);
    sound_module.exclusive = 0;
}

void sound_stop_sequence(uint32_t id) {
    const sound_slot* slot = slot_of_id(id);
    if (!slot || (id & SOUND_EFFECT)) return;
    SsSepStop(slot->sep_ids[sep_index_of(id)], sequence_of(id));
    if (id == sound_module.exclusive) sound_module.exclusive = 0;
}

void sound_music_fade(uint32_t id) {
    const sound_slot* slot = slot_of_id(id);
    if (!slot || (id & SOUND_EFFECT)) return;
    SsSepSetDecrescendo(slot->sep_ids[sep_index_of(id)], sequence_of(id), DECRESCENDO_DEPTH,
                        records_60hz ? FADE_TICKS_60HZ : FADE_TICKS_50HZ);
    if (id == sound_module.exclusive) sound_module.exclusive = 0;
}
