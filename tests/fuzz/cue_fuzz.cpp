// .cue sheets as the disc image reader takes them: any bytes give the image's path or one of
// the refusals, never a cut path.
#include <cstring>

#include "fuzz_support.h"
#include "runtime/cd/disc_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_file("sheet.cue", data, size);
    static disc_cue cue;
    const disc_cue_result result = disc_cue_read(path.c_str(), &cue);
    // An empty sheet is refused as an empty file; any other is read.
    FUZZ_CHECK(size == 0 ? result == DISC_CUE_NOT_A_FILE
                         : result == DISC_CUE_OK || result == DISC_CUE_BAD_FILE_LINE ||
                               result == DISC_CUE_NO_FILE_LINE || result == DISC_CUE_PATH_TOO_LONG);
    FUZZ_CHECK(memchr(cue.image, 0, sizeof cue.image) && memchr(cue.line, 0, sizeof cue.line));
    if (result == DISC_CUE_OK) FUZZ_CHECK(strncmp(cue.image, path.c_str(), path.rfind('/') + 1) == 0 || cue.image[0] == '/');
    FUZZ_CHECK(cue.tracks >= 0 && (cue.mode2 == 0 || cue.mode2 == 1));
    return 0;
}
