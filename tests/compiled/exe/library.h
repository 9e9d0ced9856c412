/* The console libraries the game links (sound, pads, CD, memory card, graphics) and the C
   library's memory functions: small stand-ins that give the game's calls real targets. */
#ifndef LIBRARY_H
#define LIBRARY_H
#include "console.h"

/* Declares the calls by which the game reaches memory, sound, pads, CD, memory card and graphics,
   grouped in that order. The signatures use fixed-width integers and plain pointers, so callers
   need no library types: display and drawing environments pass as void pointers to 16-bit values.
   Buffers stay owned by the caller throughout. */
void *memcpy(void *to, const void *from, size_t n);
void *memset(void *to, int value, size_t n);

void SsSetTableSize(uint8_t *table, int32_t seps, int32_t sequences);
void SsSetTickMode(int32_t mode);
void SsStart2(void);
void SsSetMVol(int32_t left, int32_t right);
void SsSetSerialAttr(int32_t serial, int32_t attribute, int32_t mode);
void SsSetSerialVol(int32_t serial, int32_t left, int32_t right);
void SsUtSetReverbType(int32_t type);
void SsUtSetReverbDepth(int32_t left, int32_t right);
void SsUtReverbOn(void);
int32_t SsUtKeyOn(int32_t vab, int32_t program, int32_t tone, int32_t note, int32_t fine, int32_t left, int32_t right);
void SsUtKeyOff(int32_t voice, int32_t vab, int32_t program, int32_t tone, int32_t note);
void SsUtAllKeyOff(int32_t mode);
/* The number returned is the sep argument of the SsSep calls below, so keep it until SsSepClose. */
int32_t SsSepOpen(const uint8_t *sep, int32_t vab, int32_t count);
void SsSepClose(int32_t sep);
void SsSepStop(int32_t sep, int32_t sequence);
void SsSepSetVol(int32_t sep, int32_t sequence, int32_t left, int32_t right);
void SsSepPlay(int32_t sep, int32_t sequence, int32_t mode, int32_t count);
void SsSepSetDecrescendo(int32_t sep, int32_t sequence, int32_t volume, int32_t time);
/* The head is opened first and the body transferred next, both under the same vab number, which
   SsVabClose takes at the end. */
int32_t SsVabOpenHeadSticky(const uint8_t *head, int32_t vab, uint32_t spu_address);
int32_t SsVabTransBody(const uint8_t *body, int32_t vab);
int32_t SsVabTransCompleted(int32_t mode);
void SsVabClose(int32_t vab);

/* Both port buffers are read at once, so neither may be null. */
void PadInitDirect(uint8_t *port0, uint8_t *port1);
void PadInitMtap(uint8_t *port0, uint8_t *port1);
void PadStartCom(void);
void PadStopCom(void);
int32_t PadGetState(int32_t pad);
int32_t PadInfoMode(int32_t pad, int32_t term, int32_t offset);
void PadSetAct(int32_t pad, uint8_t *levels, int32_t count);
int32_t PadSetActAlign(int32_t pad, uint8_t *levels);
void PadSetMainMode(int32_t pad, int32_t mode, int32_t lock);

int32_t CdControlF(int32_t command, const uint8_t *parameters);
/* Both setters return the earlier handler as a void pointer, which must be cast back to the
   function type before it is installed again. */
void *CdSyncCallback(void (*callback)(int32_t status, uint8_t *result));
void *CdReadyCallback(void (*callback)(int32_t status, uint8_t *result));
int32_t CdGetSector(void *to, int32_t words);

void MemCardInit(int32_t shared);
void MemCardStart(void);
int32_t MemCardExist(int32_t channel);
int32_t MemCardAccept(int32_t channel);
/* Reading and writing return 1 for a buffer that is not null and 0 otherwise; offset and bytes are
   both byte counts. */
int32_t MemCardReadFile(int32_t channel, const char *name, void *to, int32_t offset, int32_t bytes);
int32_t MemCardWriteFile(int32_t channel, const char *name, const void *from, int32_t offset, int32_t bytes);
int32_t MemCardGetDirentry(int32_t channel, const char *name, void *entries, int32_t *count, int32_t first, int32_t most);
int32_t MemCardCreateFile(int32_t channel, const char *name, int32_t blocks);
int32_t MemCardFormat(int32_t channel);
/* Writes through command and result on each call, so neither may be null. */
int32_t MemCardSync(int32_t mode, int32_t *command, int32_t *result);

int32_t DrawSync(int32_t mode);
void PutDispEnv(const void *environment);
/* The environment must hold at least four 16-bit values here and six for SetDefDrawEnv;
   coordinates are cut to 16 bits. */
void SetDefDispEnv(void *environment, int32_t x, int32_t y, int32_t w, int32_t h);
void SetDefDrawEnv(void *environment, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t VSyncCallback(void (*callback)(void));
int32_t LoadImage(const int16_t *rectangle, const uint32_t *pixels);
void FlushCache(void);

#endif
