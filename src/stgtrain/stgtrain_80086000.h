// The training animation files: the animation table, the one file held at a time, the parsing
// of a creature's or the apparatus's record with every offset and count bounded by the file,
// and the upload of its pictures, packed ones unpacked into a work buffer first.
#pragma once
#include <cstdint>

enum : int32_t {
    TRAINING_ANIM_RECORDS = 9, // 0-7 the creatures by index, 8 the apparatus
    TRAINING_ANIM_APPARATUS = 8,
    TRAINING_ANIMATIONS = 6,   // idle, attempt, success, failure, ending after a success, after a failure
    TRAINING_ANIM_PICTURES = 4,
    TRAINING_ANIM_FIRST_PICTURE = 8, // record word of the first picture's offset
    TRAINING_ANIM_FRAME_BYTES = 8,
    TRAINING_ANIM_PART_BYTES = 20,
    TRAINING_ANIM_WORK_BYTES = 43008,
    TRAINING_ANIM_PAGE_STEP = 64,
};

// A training's animation: its file, origin and whether the apparatus is drawn behind.
struct training_anim_entry {
    uint32_t file;
    uint32_t x, y;
    uint32_t behind;
};
static_assert(sizeof(training_anim_entry) == 16);
extern training_anim_entry training_anim_table[25];

// A parsed record; n 0 when absent.
struct training_anim_record {
    int32_t n; // the index of its last offset word
    const uint8_t* cell_set;
    int32_t parameter; // the first cell's offset within the set
    uint32_t unread;
    const uint8_t* animations[TRAINING_ANIMATIONS]; // null: none
    const uint8_t* pictures[TRAINING_ANIM_PICTURES];
    int32_t picture_count;
};

enum training_anim_status : int32_t { TRAINING_ANIM_ABSENT, TRAINING_ANIM_PRESENT, TRAINING_ANIM_REFUSED };

// Parses record r of an animation file of size bytes. A record that breaks a bound of the file
// (its offset, n outside 0 and 7-11, its cell set, an animation with its frames, the cells
// its frames name, a picture) is refused, with why saying which; out is then absent.
training_anim_status training_anim_parse_bytes(const uint8_t* file, uint32_t size, int32_t r,
                                               training_anim_record* out, const char** why);

// A picture's TIM: the bytes at offset, or a packed ("RLEN") one unpacked into work of
// work_size bytes. Null when it runs past the file or the work buffer, with why.
const uint8_t* training_picture_tim(const uint8_t* file, uint32_t size, const uint8_t* picture, uint8_t* work,
                                    uint32_t work_size, uint32_t* tim_size, const char** why);
// Whether a TIM's palette and image blocks lie in its size bytes; its palette's x when it has one.
bool training_tim_fits(const uint8_t* tim, uint32_t size, int32_t* palette_x);

// The overlay's file slots (screen routines 5 to 16).
void training_anim_load(int32_t id);
const uint8_t* training_anim_loaded();
int32_t training_anim_load_state();
// Parses record r of the current file into the overlay's parsed record r; 0 when it is absent
// or refused (logged once per file).
training_anim_record* training_anim_parse(int32_t r);
// Uploads the record's pictures at (x + 64 i, y), palettes at (clut x + the TIM's palette x,
// clut y); 0, logged once, when a picture breaks a bound (the record is then not drawn).
int32_t training_anim_upload(training_anim_record* record, int32_t x, int32_t y, int32_t clut_x, int32_t clut_y);
int32_t training_anim_file_of(int32_t id);
int32_t training_anim_origin_of(int32_t id); // y << 16 | x
int32_t training_anim_behind_of(int32_t id);
const uint8_t* training_anim_cell_set(const training_anim_record* record);
int32_t training_anim_parameter(const training_anim_record* record);
uint32_t training_anim_unread(const training_anim_record* record);
const uint8_t* training_anim_animation(const training_anim_record* record, int32_t n);
// The current file's bytes and size (0 while none is loaded).
uint32_t training_anim_size();
