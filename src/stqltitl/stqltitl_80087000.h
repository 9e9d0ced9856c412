// The intro and story movies of STQLTITL (sub-scenes 0x0E01 to 0x0E0E): the movie table, the
// scene task that plays one and requests its next map, and the movie task that streams the
// frames from the disc and decodes them strip by strip into 24-bit video memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"
#include "src/main/task.h"

enum : int32_t {
    MOVIE_RECORDS = 14,
    MOVIE_LANGUAGE_RECORD = 11, // movie 11 plays records 11 to 13 by language
    MOVIE_RING_SECTORS = 32,
    MOVIE_RING_BYTES = 0x10000,
    MOVIE_RUN_LEVEL_BYTES = 0x28000,
    MOVIE_STRIP_BYTES = 0x4E00,
    MOVIE_TABLE_BYTES = 0x11000,
    MOVIE_WIDTH_MOST = 320,           // 480 words: a frame's rectangle stays clear of the other one
    MOVIE_HEIGHT_MOST = 416,          // 48 bytes a line in the strip buffer, inside video memory at y 36
    MOVIE_RUN_LEVEL_WORDS_MOST = 40959, // with the command word, the run-level buffer's words
    MOVIE_TRIES = 2000,               // of StGetNext for one frame
    MOVIE_STRIP_WORDS = 24, // 16 pixels of 24 bits
    MOVIE_UPLOAD_Y = 36,
    MOVIE_SECOND_X = 480, // rectangle 1's offset
};

struct movie_record {
    uint32_t file;  // the stream file
    uint32_t limit; // the frame number that ends the movie
    uint32_t next_map;
};
static_assert(sizeof(movie_record) == 12);

// The decoder's record: which buffers are filled, the two frame rectangles and the strip.
struct movie_decoder {
    uint32_t* run_level[2];
    int32_t run_level_index; // the buffer to decode next
    uint32_t* strips[2];
    int32_t strip_index; // the strip being filled
    vram_rect rects[2];  // rectangle 1 is uploaded MOVIE_SECOND_X words to the right
    int32_t rect_index;  // the rectangle being filled
    vram_rect slice;
    int32_t frame_done;
};

struct movie_state {
    uint32_t file;
    uint32_t limit;
    int32_t end;
    uint32_t* ring;
    uint16_t* table;
    uint16_t width, height; // of the last frame seen
    int32_t bad_frame_logged;
    movie_decoder decoder;
};

struct movie_scene_record {
    task_object task;
    int32_t movie;
    int32_t next_map;
};
static_assert(offsetof(movie_scene_record, movie) == sizeof(task_object));
static_assert(sizeof(movie_scene_record) == 136);

struct movie_task_record {
    task_object task;
    uint8_t position[4]; // the stream's CD position
};
static_assert(sizeof(movie_task_record) <= 136);

// The movie's CD calls, through slots as the game calls its modules, so that a drive that
// refuses can be played.
struct movie_cd_record {
    int32_t (*cd_control)(uint8_t code, const uint8_t* param, uint8_t* result);
    int32_t (*cd_read2)(uint32_t mode);
};

extern movie_record movie_table[MOVIE_RECORDS];
extern movie_state movie;
extern movie_cd_record movie_cd;

// The scene task of movie n (0 to 13).
task_object* movie_scene_task_new(int32_t movie);
void movie_scene_task(task_object* task, void* work);
void movie_task(task_object* task, void* work);
// The decoder's out callback: uploads the strip just decoded and asks for the next.
void movie_strip_done();
// The next complete frame of the ring, checked; null when none came or it was skipped.
uint32_t* movie_next_frame(movie_decoder* d);
