// The PNG reader of the texture packs: any file is read within its size limits or refused
// with a reason, and a picture read has all its pixels.
#include <cstring>

#include "fuzz_support.h"
#include "runtime/textures/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_file("picture.png", data, size);
    png_pixels image;
    char err[256] = "";
    if (png_read_rgba(path.c_str(), 512, 512, &image, err, sizeof err)) {
        FUZZ_CHECK(image.rgba && image.width >= 1 && image.height >= 1 && image.width <= 512 && image.height <= 512);
        // Every pixel is there to be read.
        uint32_t sum = 0;
        for (size_t i = 0; i < (size_t)image.width * image.height * 4; i++) sum += image.rgba[i];
        FUZZ_CHECK(sum <= 255u * 4 * 512 * 512);
        png_pixels_free(&image);
    } else {
        FUZZ_CHECK(err[0] != '\0' && !image.rgba);
    }
    return 0;
}
