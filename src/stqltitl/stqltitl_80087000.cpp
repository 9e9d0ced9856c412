// The intro and story movies: the scene task picks the movie's record (movie 11 by language),
// the movie task streams its frames from the disc into a ring and decodes them through the
// movie library, strip by strip, into the buffer of the 24-bit display that is not shown; START
// or the record's frame limit ends it, and the scene requests the record's next map.
#include "src/stqltitl/stqltitl_80087000.h"

#include "runtime/cd/cd_drive.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/mdec/libpress.h"
#include "runtime/psyq/cd_stream.h"
#include "runtime/psyq/libcd.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    HEAP_TAG = 2,
    CDL_SETLOC = 2,
    CDL_PAUSE = 9,
    CDL_SETMODE = 14,
    STREAM_MODE = 0x80,
    READ_MODE = 0x1E0,
    DECODE_24_BIT = 3,
    STREAM_24_BIT = 1,
    MOVIE_PRIMITIVE_BYTES = 0x2800,
    MOVIE_BEFORE_LANGUAGES = 2, // movie 2's next map in game mode 45
    GAME_MODE_OTHER_ROAD = 45,
    MAP_OTHER_ROAD = 0x0276,
    FRAME_NUMBER_WORD = 2, // of the frame header
};

const vram_rect all_vram = {0, 0, 1024, 512};

void clear_video_memory() {
    ResetGraph(1);
    ClearImage2(&all_vram, 0, 0, 0);
    DrawSync(0);
}

// The record of movie n: movie 11 by the language (0 record 11, 1 record 12, others 13).
int32_t record_of(int32_t n) {
    if (n != MOVIE_LANGUAGE_RECORD) return n;
    return records_language == 0 ? MOVIE_LANGUAGE_RECORD : records_language == 1 ? MOVIE_LANGUAGE_RECORD + 1
                                                                                  : MOVIE_LANGUAGE_RECORD + 2;
}

// A CD command repeated until the drive takes it, a vsync step between tries.
void command(uint8_t code, const uint8_t* param) {
    while (!movie_cd.cd_control(code, param, nullptr)) port_wait();
}

// Setloc, Setmode and the streaming read, from Setloc again (a vsync step later) when the read
// is refused.
void stream_start(const uint8_t* position) {
    const uint8_t mode = STREAM_MODE;
    for (;;) {
        command(CDL_SETLOC, position);
        command(CDL_SETMODE, &mode);
        if (movie_cd.cd_read2(READ_MODE)) return;
        port_wait();
    }
}

// Added before the stream: the file cache shares the drive. A read of the cache that still runs
// when the stream read starts (the window picture the scene asks for after a movie, when another
// movie follows) loses its pending command or its sectors to the stream and never ends, and the
// next file load would wait on it for ever. The cache's reads, queued ones included, end first.
void file_reads_finish() {
    for (;;) {
        cdload_module.cdload_service();
        if (!cdload_reader.cdload_busy()) return;
        port_wait();
    }
}

// The next frame decoded into the other run-level buffer, when one comes.
void decode_next(movie_decoder* d) {
    uint32_t* frame = movie_next_frame(d);
    if (!frame) return;
    d->run_level_index ^= 1;
    DecDCTvlc2(frame, d->run_level[d->run_level_index], movie.table);
    StFreeRing(frame);
}

void free_buffers() {
    movie_decoder& d = movie.decoder;
    void* buffers[] = {movie.ring, d.run_level[0], d.run_level[1], d.strips[0], d.strips[1], movie.table};
    for (void* b : buffers)
        if (b) heap_funcs.heap_free(b);
    movie.ring = nullptr;
    movie.table = nullptr;
    d.run_level[0] = d.run_level[1] = nullptr;
    d.strips[0] = d.strips[1] = nullptr;
}

int32_t strip_words() { return MOVIE_STRIP_WORDS * movie.decoder.slice.h / 2; }

void movie_start(movie_task_record* m) {
    clear_video_memory();
    movie_decoder& d = movie.decoder;
    movie.ring = (uint32_t*)heap_funcs.heap_alloc(MOVIE_RING_BYTES, HEAP_TAG);
    d.run_level[0] = (uint32_t*)heap_funcs.heap_alloc(MOVIE_RUN_LEVEL_BYTES, HEAP_TAG);
    d.run_level[1] = (uint32_t*)heap_funcs.heap_alloc(MOVIE_RUN_LEVEL_BYTES, HEAP_TAG);
    d.strips[0] = (uint32_t*)heap_funcs.heap_alloc(MOVIE_STRIP_BYTES, HEAP_TAG);
    d.strips[1] = (uint32_t*)heap_funcs.heap_alloc(MOVIE_STRIP_BYTES, HEAP_TAG);
    movie.table = (uint16_t*)heap_funcs.heap_alloc(MOVIE_TABLE_BYTES, HEAP_TAG);
    d.run_level[0][0] = d.run_level[1][0] = 0; // no frame yet: nothing to decode
    const int32_t filled = 1 - gfx_module.display_index;
    d.run_level_index = d.strip_index = d.rect_index = filled;
    // No frame has set a size yet: until one does, a step decodes and uploads nothing (with
    // the previous movie's size it would upload strips never written).
    d.rects[0] = d.rects[1] = vram_rect{0, 0, 0, 0};
    d.slice = vram_rect{0, 0, MOVIE_STRIP_WORDS, 0};
    d.frame_done = 0;
    movie.bad_frame_logged = 0;

    filetable_funcs.filetable_locate((int32_t)movie.file, 0, m->position);
    DecDCTReset(0);
    DecDCToutCallback(movie_strip_done);
    StSetRing(movie.ring, MOVIE_RING_SECTORS);
    StSetStream(STREAM_24_BIT, 1, 0xFFFFFFFF, nullptr, nullptr);
    file_reads_finish();
    stream_start(m->position);
    DecDCTvlcBuild(movie.table);
    movie.end = 0;
    decode_next(&d);
}

} // namespace

GAME_DATA(stqltitl) movie_record movie_table[MOVIE_RECORDS] = {
    {2380, 1776, 0x0E00}, {2036, 1776, 0x0E00}, {2026, 465, 0x0207}, {2034, 358, 0x026D}, {2027, 960, 0x0216},
    {2028, 561, 0x0272},  {2029, 660, 0x0288},  {2030, 224, 0x0288}, {2031, 337, 0x02DE}, {2032, 434, 0x0600},
    {2035, 655, 0x0E0C},  {2213, 1649, 0x02D7}, {2071, 1649, 0x02D7}, {2070, 1649, 0x02D7},
};
GAME_BSS(stqltitl) movie_state movie;
GAME_DATA(stqltitl) movie_cd_record movie_cd = {CdControl, CdRead2};

task_object* movie_scene_task_new(int32_t n) {
    auto* s = (movie_scene_record*)task_create(movie_scene_task, (int32_t)sizeof(movie_scene_record),
                                               (int32_t)TASK_PLACE_SIZE);
    s->movie = n;
    return &s->task;
}

void movie_scene_task(task_object* task, void* work) {
    (void)work;
    auto* s = (movie_scene_record*)task;
    switch (task->state) {
    case 0: {
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(MOVIE_PRIMITIVE_BYTES);
        gfx_module.gfx_init_display(320, 480, 1, 1);
        const movie_record& r = movie_table[record_of(s->movie)];
        movie.file = r.file;
        movie.limit = r.limit;
        task_places(task)[0] = task_create(movie_task, (int32_t)sizeof(movie_task_record), 0);
        s->next_map = (int32_t)r.next_map;
        if (s->movie == MOVIE_BEFORE_LANGUAGES && gamestate_data.game_mode == GAME_MODE_OTHER_ROAD)
            s->next_map = MAP_OTHER_ROAD;
        sound_module.sound_stop_all();
        task->next_state(task);
        return;
    }
    case 1:
        if (task_places(task)[0]) return;
        // The movie overwrote the font and the window pictures in video memory.
        message_module.message_init();
        gamestate_data.funcs.gamestate_set_pending_map(s->next_map, 0);
        task->set_state(task, 2);
        return;
    default:
        return;
    }
}

void movie_task(task_object* task, void* work) {
    (void)work;
    auto* m = (movie_task_record*)task;
    movie_decoder& d = movie.decoder;
    switch (task->state) {
    case 0:
        movie_start(m);
        task->next_state(task);
        return;
    case 1:
        // Changed from the console: until a frame has set the size there is nothing to decode,
        // and the strip callback would upload strips of height 0, which video memory takes as
        // 512 lines read from the strip buffer.
        if (d.slice.h) {
            DecDCTin(d.run_level[d.run_level_index], DECODE_24_BIT);
            DecDCTout(d.strips[d.strip_index], strip_words());
        }
        decode_next(&d);
        if (!d.frame_done) {
            // The console waits here for the decoder to finish the frame's last strip. The
            // strips are decoded inside DecDCTout on this thread, so they are all done by now
            // and no wait is needed.
            d.rect_index ^= 1;
            d.slice.x = d.rects[d.rect_index].x;
        }
        d.frame_done = 0;
        if (movie.end || (pad_state.pad_pressed(0) & PAD_START)) task->set_state(task, TASK_STATE_END);
        return;
    case TASK_STATE_END: {
        CdControlB(CDL_PAUSE, nullptr, nullptr);
        DecDCToutCallback(nullptr);
        StUnSetRing();
        free_buffers();
        DrawSync(0);
        clear_video_memory();
        gfx_module.gfx_set_display_area(0, 0, 320, 240);
        return;
    }
    default:
        return;
    }
}

uint32_t* movie_next_frame(movie_decoder* d) {
    uint32_t *data = nullptr, *header = nullptr;
    int32_t tries = 0;
    while (StGetNext(&data, &header) != 0)
        if (++tries >= MOVIE_TRIES) return nullptr;
    if (header[FRAME_NUMBER_WORD] >= movie.limit) movie.end = 1;
    const uint16_t width = (uint16_t)header[4], height = (uint16_t)(header[4] >> 16);
    const uint16_t words = *(const uint16_t*)data;
    // Changed from the console, which decoded any frame: one that would overrun the strip
    // buffers, spill into the shown picture, leave video memory or fill more than the run-level
    // buffer is skipped, and the previous picture stays.
    if (width == 0 || width > MOVIE_WIDTH_MOST || height == 0 || height > MOVIE_HEIGHT_MOST ||
        words > MOVIE_RUN_LEVEL_WORDS_MOST) {
        if (!movie.bad_frame_logged)
            port_log("stqltitl: movie of stream file %u: frame %u of %u x %u with %u run-level words skipped",
                     movie.file, header[FRAME_NUMBER_WORD], width, height, words);
        movie.bad_frame_logged = 1;
        StFreeRing(data);
        return nullptr;
    }
    if (width != movie.width || height != movie.height) {
        clear_video_memory();
        movie.width = width;
        movie.height = height;
    }
    for (vram_rect& r : d->rects) {
        r.w = (int16_t)(width * 3 / 2);
        r.h = (int16_t)height;
    }
    d->slice.h = (int16_t)height;
    return data;
}

void movie_strip_done() {
    if (cd_drive.st_intr_flag) {
        StCdInterrupt();
        cd_drive.st_intr_flag = 0;
    }
    movie_decoder& d = movie.decoder;
    const uint32_t* finished = d.strips[d.strip_index];
    d.strip_index ^= 1;
    const vram_rect upload = {(int16_t)(d.slice.x + (d.rect_index == 1 ? MOVIE_SECOND_X : 0)), MOVIE_UPLOAD_Y,
                              MOVIE_STRIP_WORDS, d.slice.h};
    d.slice.x = (int16_t)(d.slice.x + MOVIE_STRIP_WORDS);
    const vram_rect& rect = d.rects[d.rect_index];
    if (d.slice.x < rect.x + rect.w) {
        DecDCTout(d.strips[d.strip_index], strip_words());
    } else {
        d.frame_done = 1;
        d.rect_index ^= 1;
        d.slice.x = d.rects[d.rect_index].x;
    }
    DrawSync(0);
    LoadImage(&upload, finished);
}
