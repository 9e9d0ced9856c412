// The one disc image this port accepts, as both programs know it: the game checks the image it
// opens against it and the launcher's disc check proves the user's BIN with it.
#pragma once
#include <cstdint>

struct disc_info {
    const char* label;
    const char* product;
    const char* sha1;     // 40 lower-case hex digits; empty in a build without an accepted digest
    const char* cue_name;
    const char* region;
    uint64_t size;        // bytes; 0 in a build without an accepted digest
};
// The digest and size are build settings (QLM_ACCEPTED_DISC_SHA1, QLM_ACCEPTED_DISC_SIZE).
extern const disc_info accepted_disc;
