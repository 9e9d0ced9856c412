/* Sound requests and the bank loads. */
#include "sound.h"

#include "cdload.h"
#include "gfx.h"
#include "heap.h"
#include "library.h"
#include "records.h"

/* Plays sounds named by packed 32-bit ids through libsnd, from banks held in three slots. Bits 18
   to 24 of an id name the bank; bit 31 tells a keyed effect from a sequence, and bit 30 marks a
   sound that replaces the last one so marked. A bank loads in steps: sound_service copies its head
   file, sends its body to sound memory, then opens its sequences. One set of load fields serves
   every slot, so a load should end before the next begins. sound_init must run first, as it sets
   up the slots and loads bank 1 into slot 0. */
enum { SOUND_EFFECT = 1u << 31, SOUND_EXCLUSIVE = 1u << 30, LOAD_IDLE = 0, LOAD_HEAD, LOAD_BODY, LOAD_TRANSFER };

/* Each slot keeps its head file here for as long as the bank is open, because the VAB header and
   the SEP data are used in place. The copy is in whole sectors of 2048 bytes, so slot 0 has room
   for 28 and the others for 20. */
static uint8_t head_buffer_0[57344];
static uint8_t head_buffer_1[40960];
static uint8_t head_buffer_2[40960];

static int32_t bank_of(uint32_t id) { return (int32_t)(id >> 18 & 0x7F); }

/* A slot counts as holding a bank from the moment its load is requested, not from when it ends. */
int32_t sound_slot_of_bank(int32_t bank) {
    int32_t slot;
    for (slot = 0; slot < SOUND_SLOTS; slot++)
        if (sound_module.slots[slot].bank == bank) return slot;
    return -1;
}

/* A vab of -1 means nothing is open, so closing twice does no harm. All 16 sequences of a SEP are
   stopped before it is closed, and the VAB goes last because the SEPs play from it. */
static void slot_close(struct sound_slot *s) {
    int32_t k, q;
    if (s->vab == -1) return;
    for (k = 0; k < s->sep_count; k++) {
        for (q = 0; q < 16; q++) SsSepStop(s->seps[k], q);
        SsSepClose(s->seps[k]);
    }
    SsVabClose(s->vab);
    s->vab = -1;
}

static void load_start(int32_t slot, int32_t bank) {
    sound_module.load_state = LOAD_HEAD;
    sound_module.load_slot = (int16_t)slot;
    sound_module.load_descriptor = sound_bank_table[bank];
    cdload_module.cdload_request(sound_module.load_descriptor->head_file);
}

/* Takes whichever of slots 1 and 2 was not used last: last_slot 1 gives 2, while 0 or 2 gives 1.
   Slot 0 is never chosen, so its bank stays. A bank already in slot 1 or 2 is not loaded again. */
static void sound_load_bank(int32_t bank) {
    int32_t target;
    struct sound_slot *s;
    if (sound_module.slots[1].bank == bank || sound_module.slots[2].bank == bank) return;
    target = sound_module.last_slot == 1 ? 2 : 1;
    s = &sound_module.slots[target];
    s->bank = bank;
    slot_close(s);
    load_start(target, bank);
    sound_module.last_slot = target;
}

/* Unlike sound_load_bank, this reloads even a bank that is already there and leaves last_slot
   alone. */
static void sound_load_bank_into(int32_t slot, int32_t bank) {
    struct sound_slot *s = &sound_module.slots[slot];
    s->bank = bank;
    slot_close(s);
    load_start(slot, bank);
}

static void sound_service(void) {
    const struct sound_bank_descriptor *d = sound_module.load_descriptor;
    struct sound_slot *s = &sound_module.slots[sound_module.load_slot];
    uint8_t *file;
    int32_t k;
    switch (sound_module.load_state) {
    case LOAD_HEAD:
        /* While the file is pending the state stays as it is, so the next call asks again. */
        if (cdload_module.cdload_pending(d->head_file)) return;
        file = cdload_module.cdload_load_file(d->head_file);
        /* The copy lets the cached head file be freed at once, while the slot still needs its
           contents. */
        memcpy(s->head_buffer, file, (size_t)filetable_sectors[d->head_file] * 2048);
        cdload_module.cdload_free(d->head_file);
        s->vab = (int16_t)SsVabOpenHeadSticky(cdload_module.cdload_buffer_entry(d->header_entry, s->head_buffer),
                                              sound_module.load_slot, s->spu_address);
        cdload_module.cdload_request(d->body_file);
        sound_module.load_state = LOAD_BODY;
        break;
    case LOAD_BODY:
        if (cdload_module.cdload_pending(d->body_file)) return;
        file = cdload_module.cdload_load_file(d->body_file);
        /* The body's block carries tag 1 for as long as the transfer reads from it; LOAD_TRANSFER
           sets it back to 0 before freeing the file. */
        heap_funcs.heap_set_tag(file, 1);
        s->vab = (int16_t)SsVabTransBody(cdload_module.cdload_buffer_entry(d->body_entry, file), s->vab);
        sound_module.load_state = LOAD_TRANSFER;
        break;
    case LOAD_TRANSFER:
        /* The argument 0 makes this a poll, so the frame is not held up by the transfer. */
        if (!SsVabTransCompleted(0)) return;
        heap_funcs.heap_set_tag(cdload_module.cdload_load_file(d->body_file), 0);
        cdload_module.cdload_free(d->body_file);
        /* Stops at the first zero entry or after four, and k is then the number of SEPs opened. */
        for (k = 0; k < SOUND_SLOT_SEPS && d->sep_entries[k]; k++)
            s->seps[k] = (int16_t)SsSepOpen(cdload_module.cdload_buffer_entry(d->sep_entries[k], s->head_buffer), s->vab, 16);
        s->sep_count = (int16_t)k;
        sound_module.load_state = LOAD_IDLE;
        break;
    }
}

static void sound_init(void) {
    static uint8_t *const buffers[SOUND_SLOTS] = {head_buffer_0, head_buffer_1, head_buffer_2};
    static const uint32_t spu[SOUND_SLOTS] = {0x1010, 0x49C10, 0x62410};
    int32_t slot;
    /* The work area is sized for exactly these arguments, 176 bytes for each of 6 times 16
       sequences, so SOUND_WORK_BYTES must change with them. */
    SsSetTableSize(sound_module.work, 6, 16);
    SsSetTickMode(records_60hz ? 0x1000 : 0x1032);
    SsStart2();
    SsSetMVol(127, 127);
    SsSetSerialAttr(0, 0, 1);
    SsSetSerialVol(0, 127, 127);
    SsUtSetReverbType(3);
    SsUtSetReverbDepth(0, 0);
    SsUtReverbOn();
    for (slot = 0; slot < SOUND_SLOTS; slot++) {
        sound_module.slots[slot].head_buffer = buffers[slot];
        sound_module.slots[slot].spu_address = spu[slot];
        sound_module.slots[slot].vab = -1;
        sound_module.slots[slot].sep_count = 0;
        /* load_start does not record the bank, so slot 0 is marked with bank 1 here. */
        sound_module.slots[slot].bank = slot ? 0 : 1;
    }
    load_start(0, 1);
    /* Nothing else steps the load at this point, so the loop runs the file cache and the load
       states itself until bank 1 is ready. */
    while (sound_module.load_state != LOAD_IDLE) {
        cdload_module.cdload_service();
        sound_service();
        gfx_wait();
    }
}

static void sound_stop_sequence(uint32_t id);

/* Returns 0 when the bank is in no slot or the exclusive sound is already current, -1 for a
   sequence, and otherwise the key-on result, which sound_stop takes as its voice. */
static int32_t sound_play(uint32_t id) {
    int32_t slot = sound_slot_of_bank(bank_of(id));
    struct sound_slot *s;
    if (slot < 0) return 0;
    s = &sound_module.slots[slot];
    /* Marks the slot as just used, so that sound_load_bank replaces the other one. */
    if (slot) sound_module.last_slot = slot;
    if (id & SOUND_EXCLUSIVE) {
        if (id == sound_module.exclusive) return 0;
        if (sound_module.exclusive) sound_stop_sequence(sound_module.exclusive);
        sound_module.exclusive = id;
    }
    /* Bits 11 to 17 are the program, 7 to 10 the tone and 0 to 6 the note: 0x800418BC is bank 1,
       program 3, tone 1, note 60. */
    if (id & SOUND_EFFECT) return SsUtKeyOn(s->vab, id >> 11 & 0x7F, id >> 7 & 0xF, id & 0x7F, 0, 127, 127);
    /* For a sequence, bits 8 to 15 pick the SEP and 0 to 7 the sequence in it. Stopping first
       makes a repeated request start from the beginning. */
    SsSepStop(s->seps[id >> 8 & 0xFF], id & 0xFF);
    SsSepSetVol(s->seps[id >> 8 & 0xFF], id & 0xFF, 127, 127);
    SsSepPlay(s->seps[id >> 8 & 0xFF], id & 0xFF, 1, 1);
    return -1;
}

static int32_t sound_key_on(int32_t slot, int32_t program, int32_t note) {
    return SsUtKeyOn(sound_module.slots[slot].vab, program, 0, note, 0, 127, 127);
}

static void sound_stop(uint32_t id, int32_t voice) {
    int32_t slot = sound_slot_of_bank(bank_of(id));
    if (slot < 0 || voice == -1) return;
    SsUtKeyOff(voice, sound_module.slots[slot].vab, id >> 11 & 0x7F, id >> 7 & 0xF, id & 0x7F);
}

static int32_t sound_busy(void) { return sound_module.load_state != LOAD_IDLE; }

/* Silences sequences and voices but leaves the banks loaded. Clearing the exclusive id lets the
   same music be requested again. */
static void sound_stop_all(void) {
    int32_t slot, k, q;
    for (slot = 0; slot < SOUND_SLOTS; slot++) {
        const struct sound_slot *s = &sound_module.slots[slot];
        if (s->vab == -1) continue;
        for (k = 0; k < s->sep_count; k++)
            for (q = 0; q < 16; q++) SsSepStop(s->seps[k], q);
    }
    SsUtAllKeyOff(0);
    sound_module.exclusive = 0;
}

static void sound_stop_sequence(uint32_t id) {
    int32_t slot = sound_slot_of_bank(bank_of(id));
    if ((id & SOUND_EFFECT) || slot < 0) return;
    SsSepStop(sound_module.slots[slot].seps[id >> 8 & 0xFF], id & 0xFF);
    if (id == sound_module.exclusive) sound_module.exclusive = 0;
}

static void sound_music_fade(uint32_t id) {
    int32_t slot = sound_slot_of_bank(bank_of(id));
    if ((id & SOUND_EFFECT) || slot < 0) return;
    /* The drop of 128 exceeds the full volume of 127, so the fade reaches silence, over 60 or 50
       ticks by the video rate. The exclusive id is cleared at once, so the same id can start again
       during the fade. */
    SsSepSetDecrescendo(sound_module.slots[slot].seps[id >> 8 & 0xFF], id & 0xFF, 128, records_60hz ? 60 : 50);
    if (id == sound_module.exclusive) sound_module.exclusive = 0;
}

struct sound_module_record sound_module PINNED(sound_module) = {
    .sound_init = sound_init,
    .sound_play = sound_play,
    .sound_key_on = sound_key_on,
    .sound_stop = sound_stop,
    .sound_load_bank = sound_load_bank,
    .sound_load_bank_into = sound_load_bank_into,
    .sound_service = sound_service,
    .sound_busy = sound_busy,
    .sound_stop_all = sound_stop_all,
    .sound_stop_sequence = sound_stop_sequence,
    .sound_music_fade = sound_music_fade,
};
