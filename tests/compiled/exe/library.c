/* Stand-ins for the console libraries: each leaves its mark in a word the way a library call
   leaves the hardware changed, so that every call has a distinct target. */
#include "library.h"

/* Gives each library call a small body that mixes its arguments into one shared word, with no
   hardware behind it. Being volatile, the word keeps every store in the program even though few
   functions read it back. Those that do, such as the pad queries and MemCardSync, answer according
   to whichever call came last, so their results depend on call order. Calls return at once, and
   apart from the two CD callbacks nothing else is remembered between them. */
static volatile int32_t library_last;

/* Copies upwards byte by byte, so overlapping areas come out right only when the target lies below
   the source. A count of 0 touches nothing. */
void *memcpy(void *to, const void *from, size_t n) {
    uint8_t *d = to;
    const uint8_t *s = from;
    while (n--) *d++ = *s++;
    return to;
}

/* Only the low byte of value is stored: 0x1FF fills with 0xFF. */
void *memset(void *to, int value, size_t n) {
    uint8_t *d = to;
    while (n--) *d++ = (uint8_t)value;
    return to;
}

void SsSetTableSize(uint8_t *table, int32_t seps, int32_t sequences) { library_last = (int32_t)(intptr_t)table + seps * sequences; }
void SsSetTickMode(int32_t mode) { library_last = mode; }
void SsStart2(void) { library_last = 0x5302; }
void SsSetMVol(int32_t left, int32_t right) { library_last = left << 8 | right; }
void SsSetSerialAttr(int32_t serial, int32_t attribute, int32_t mode) { library_last = serial << 16 | attribute << 8 | mode; }
void SsSetSerialVol(int32_t serial, int32_t left, int32_t right) { library_last = serial + left + right; }
void SsUtSetReverbType(int32_t type) { library_last = 0x5200 | type; }
void SsUtSetReverbDepth(int32_t left, int32_t right) { library_last = left - right; }
void SsUtReverbOn(void) { library_last = 0x5201; }
/* The mask 23 clears bit 3, so the voice is 0 to 7 or 16 to 23; arguments adding up to 30 give 22. */
int32_t SsUtKeyOn(int32_t vab, int32_t program, int32_t tone, int32_t note, int32_t fine, int32_t left, int32_t right) {
    library_last = vab + program + tone + note + fine + left + right;
    return library_last & 23;
}
void SsUtKeyOff(int32_t voice, int32_t vab, int32_t program, int32_t tone, int32_t note) {
    library_last = voice ^ vab ^ program ^ tone ^ note;
}
void SsUtAllKeyOff(int32_t mode) { library_last = 0x5300 + mode; }
/* Reads the first byte of sep, which must not be null, and returns a number from 0 to 7. */
int32_t SsSepOpen(const uint8_t *sep, int32_t vab, int32_t count) {
    library_last = sep[0] + vab + count;
    return library_last & 7;
}
void SsSepClose(int32_t sep) { library_last = 0x5400 + sep; }
void SsSepStop(int32_t sep, int32_t sequence) { library_last = sep << 4 | sequence; }
void SsSepSetVol(int32_t sep, int32_t sequence, int32_t left, int32_t right) { library_last = sep + sequence + left * right; }
void SsSepPlay(int32_t sep, int32_t sequence, int32_t mode, int32_t count) { library_last = sep * sequence + mode + count; }
void SsSepSetDecrescendo(int32_t sep, int32_t sequence, int32_t volume, int32_t time) {
    library_last = sep + sequence - volume - time;
}
/* Reads byte 4 of the head and returns the vab passed in, so a caller asking for a particular
   number gets that one. */
int32_t SsVabOpenHeadSticky(const uint8_t *head, int32_t vab, uint32_t spu_address) {
    library_last = head[4] + vab + (int32_t)(spu_address >> 3);
    return vab;
}
int32_t SsVabTransBody(const uint8_t *body, int32_t vab) {
    library_last = body[0] + vab;
    return vab;
}
/* Gives 1 unless the last recorded word happens to equal mode, so a caller polling it normally
   goes on at once. */
int32_t SsVabTransCompleted(int32_t mode) { return library_last != mode; }
void SsVabClose(int32_t vab) { library_last = 0x5500 + vab; }

void PadInitDirect(uint8_t *port0, uint8_t *port1) { library_last = port0[0] + port1[0]; }
void PadInitMtap(uint8_t *port0, uint8_t *port1) { library_last = port0[1] - port1[1]; }
void PadStartCom(void) { library_last = 0x5001; }
void PadStopCom(void) { library_last = 0x5002; }
/* Computed from the last call's word, so the same pad can report different states from 0 to 7 over
   time. */
int32_t PadGetState(int32_t pad) { return (library_last + pad) & 7; }
int32_t PadInfoMode(int32_t pad, int32_t term, int32_t offset) { return (library_last ^ pad ^ term ^ offset) & 7; }
void PadSetAct(int32_t pad, uint8_t *levels, int32_t count) { library_last = pad + levels[0] + count; }
int32_t PadSetActAlign(int32_t pad, uint8_t *levels) {
    library_last = pad - levels[1];
    return 1;
}
void PadSetMainMode(int32_t pad, int32_t mode, int32_t lock) { library_last = pad << 8 | mode << 4 | lock; }

/* parameters may be null for commands without any; otherwise its first byte is read. The result is
   always 1, so callers see the command accepted. */
int32_t CdControlF(int32_t command, const uint8_t *parameters) {
    library_last = command + (parameters ? parameters[0] : 0);
    return 1;
}
static void (*cd_sync)(int32_t status, uint8_t *result);
static void (*cd_ready)(int32_t status, uint8_t *result);
/* Returns the handler being replaced, null the first time, so a caller can put it back later. The
   handler is stored but not called here. */
void *CdSyncCallback(void (*callback)(int32_t status, uint8_t *result)) {
    void (*old)(int32_t, uint8_t *) = cd_sync;
    cd_sync = callback;
    return (void *)old;
}
void *CdReadyCallback(void (*callback)(int32_t status, uint8_t *result)) {
    void (*old)(int32_t, uint8_t *) = cd_ready;
    cd_ready = callback;
    return (void *)old;
}
/* The count is in 4-byte words: 512 words clear 2048 bytes. The data read is all zeros. */
int32_t CdGetSector(void *to, int32_t words) {
    memset(to, 0, (size_t)words * 4);
    return 1;
}

void MemCardInit(int32_t shared) { library_last = 0x4D00 + shared; }
void MemCardStart(void) { library_last = 0x4D01; }
/* Returns the word it stores, so channel 0 gives 0 and channel 1 gives 2. */
int32_t MemCardExist(int32_t channel) { return library_last = channel << 1; }
int32_t MemCardAccept(int32_t channel) { return library_last = channel << 2; }
/* Leaves the buffer as it was and reports only whether one was given. The name's first byte is
   read, so name must not be null. */
int32_t MemCardReadFile(int32_t channel, const char *name, void *to, int32_t offset, int32_t bytes) {
    library_last = channel + name[0] + offset + bytes;
    return to != 0;
}
int32_t MemCardWriteFile(int32_t channel, const char *name, const void *from, int32_t offset, int32_t bytes) {
    library_last = channel - name[0] - offset - bytes;
    return from != 0;
}
/* Reports the size of the requested range without filling entries: first 2 and most 15 give 13,
   and first at or past most gives 0. */
int32_t MemCardGetDirentry(int32_t channel, const char *name, void *entries, int32_t *count, int32_t first, int32_t most) {
    *count = first < most ? most - first : 0;
    library_last = channel + name[1];
    return entries != 0;
}
/* Reads the third byte of name, so the name needs at least two characters before its end. */
int32_t MemCardCreateFile(int32_t channel, const char *name, int32_t blocks) { return library_last = channel + name[2] + blocks; }
int32_t MemCardFormat(int32_t channel) { return library_last = channel << 3; }
/* Both output pointers are written without a test. The command is the last recorded word, the
   result 0, and mode comes back unchanged. */
int32_t MemCardSync(int32_t mode, int32_t *command, int32_t *result) {
    *command = library_last;
    *result = 0;
    return mode;
}

int32_t DrawSync(int32_t mode) { return library_last = 0x4400 + mode; }
void PutDispEnv(const void *environment) { library_last = *(const int16_t *)environment; }
/* Fills only the first four of the display's values; the others keep what they held, including
   entries 4 and 5 set by gfx_set_display_area. */
void SetDefDispEnv(void *environment, int32_t x, int32_t y, int32_t w, int32_t h) {
    int16_t *e = environment;
    e[0] = (int16_t)x, e[1] = (int16_t)y, e[2] = (int16_t)w, e[3] = (int16_t)h;
}
/* Stores the corner a second time in entries 4 and 5, so the area needs room for at least six
   values. */
void SetDefDrawEnv(void *environment, int32_t x, int32_t y, int32_t w, int32_t h) {
    int16_t *e = environment;
    e[0] = (int16_t)x, e[1] = (int16_t)y, e[2] = (int16_t)w, e[3] = (int16_t)h, e[4] = (int16_t)x, e[5] = (int16_t)y;
}
/* Records whether a callback was given, as 1 or 0, and returns 0 for the previous one. */
int32_t VSyncCallback(void (*callback)(void)) {
    library_last = callback != 0;
    return 0;
}
/* Looks at the first rectangle value and the first pixel word only, so both pointers must be
   valid. */
int32_t LoadImage(const int16_t *rectangle, const uint32_t *pixels) {
    library_last = rectangle[0] + (int32_t)pixels[0];
    return 0;
}
void FlushCache(void) { library_last = 0x4C00; }
