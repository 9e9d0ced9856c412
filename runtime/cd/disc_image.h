// The user's disc image: a .cue sheet with its .bin or a .bin alone, checked against the one
// accepted disc by SHA-1 (with a stamps cache), serving raw sectors to the CD drive.
// Not the drive's timing or commands (runtime/cd/cd_drive.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/cd/accepted_disc.h"
#include "runtime/core/user_file.h"

struct sys_stat;

enum disc_check : int {
    DISC_CHECK_OFF = 0,    // --no-disc-check: nothing hashed
    DISC_CHECK_ON = 1,     // refused on another digest; without an accepted digest the import decides
    DISC_CHECK_REPORT = 2, // --print-game-data: hashed, never refused
};

// Opens and checks the image, then installs disc_read_sector as the drive's sector reader.
// Every failure is fatal.
void disc_open(const char* path, int check);
// disc_open against another accepted record (a build configured with a digest).
void disc_open_as(const char* path, int check, const disc_info& accepted);
// True when the sector lies in the image and all 2352 bytes were read.
bool disc_read_sector(uint32_t lba, uint8_t* raw);
// The accepted disc when the image passed the check, else nullptr.
const disc_info* disc_checked();
uint32_t disc_sector_count();
// The open image's path, size in bytes and SHA-1 ("" when it was not hashed); nullptr and 0
// without a disc.
const char* disc_image_path();
uint64_t disc_image_bytes();
const char* disc_digest();
// True when the check ran in a build without an accepted digest: the game's data, read by the
// import step, identifies the disc instead.
bool disc_identified_by_data();

// "realistic" or "instant": 1; any other text 0 and nothing changes.
int cd_speed_set(const char* speed);
// The fast-loading mod's speed: 0 instant, 1 or more a factor on the drive's data rate.
void fast_loading_set(int factor);

// The parts of disc_open, for the program's own tests.
enum disc_cue_result : int {
    DISC_CUE_OK,
    DISC_CUE_CANNOT_OPEN,   // errno in error
    DISC_CUE_NOT_A_FILE,    // a folder, FIFO, device or socket, or an empty file: kind says which
    DISC_CUE_BAD_FILE_LINE, // the line in line
    DISC_CUE_NO_FILE_LINE,
    DISC_CUE_PATH_TOO_LONG, // the image path would not fit 4095 characters
};
struct disc_cue {
    char image[4096];
    int tracks;     // TRACK lines
    int mode2;      // a TRACK line named MODE2/2352
    int error;
    user_file_kind kind;
    char line[1024];
};
disc_cue_result disc_cue_read(const char* cue_path, disc_cue* out);
// Every file the sheet's FILE lines name (the disc reads the first; others hold its other
// tracks), each as disc_cue_read makes its image's path, handed to each; nothing when the sheet
// cannot be read, whose fault disc_open reports. For the start-up's check that no output of the
// run lands on one of them.
void disc_cue_each_file(const char* cue_path, void (*each)(const char* path, void* context), void* context);
bool disc_path_is_cue(const char* path);

enum disc_verdict : int {
    DISC_ACCEPTED_BY_STAMP, // the stamps cache vouched for it, nothing hashed
    DISC_ACCEPTED,          // hashed, matched, stamp written
    DISC_REFUSED,           // hashed, another digest
    DISC_READ_FAILED,       // errno in *error
    DISC_NOT_COMPARED,      // accepted_sha1 is empty: hashed and stamped, or its stamp found
};
// Checks the open image against accepted_sha1, consulting and updating the stamps cache in
// cache_dir(); the computed digest (or the stamp's when a stamp vouched) goes to digest. With
// an empty accepted_sha1 there is nothing to compare: any stamp of the image vouches for the
// digest it holds, and a hashed image is stamped.
disc_verdict disc_verify(int fd, const char* image_path, const sys_stat& st, const char* accepted_sha1,
                         char digest[41], int* error);
