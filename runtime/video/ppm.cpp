// PPM (P6) pictures from 32-bit pixels, opened and put in place as every output the user
// names is.
#include "runtime/video/ppm.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/output_file.h"

namespace {

// Writes 32-bit pixels as a binary PPM through an output_file. ppm_write prepares, opens, fills
// and closes the output; ppm_path_check applies the same kind of output and wording to a path
// before there is a picture. Messages reach the caller's buffer only on failure.
const char* const wanted = "the path of a file to write the screenshot to";

} // namespace

int ppm_write(const char* path, const uint32_t* pixels, int width, int height, char* why, size_t why_size) {
    char reason[DURABLE_PATH_SIZE + 128];
    output_file o;
    if (!output_file_prepare(&o, "--screenshot", path, OUTPUT_WHOLE, wanted, reason, sizeof reason) ||
        !output_file_open(&o, reason, sizeof reason)) {
        if (why) snprintf(why, why_size, "%s", reason);
        return 0;
    }
    FILE* f = o.stream;
    int ok = fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
    // Rows go out in chunks of at most 8192 pixels, so the stack buffer stays fixed: a 10000-pixel
    // row takes 8192, then 1808.
    enum : int { ROW_MAX = 8192 };
    uint8_t row[ROW_MAX * 3];
    for (int y = 0; y < height && ok; y++) {
        const uint32_t* line = pixels + (int64_t)y * width;
        for (int x0 = 0; x0 < width && ok; x0 += ROW_MAX) {
            int n = width - x0 < ROW_MAX ? width - x0 : ROW_MAX;
            for (int i = 0; i < n; i++) {
                uint32_t p = line[x0 + i];
                row[i * 3] = (uint8_t)(p >> 16);
                row[i * 3 + 1] = (uint8_t)(p >> 8);
                row[i * 3 + 2] = (uint8_t)p;
            }
            ok = fwrite(row, 3, (size_t)n, f) == (size_t)n;
        }
    }
    // A short write is marked before the close, whose error decides the result.
    if (!ok) output_file_failed(&o);
    const int error = output_file_close(&o);
    if (error && why) output_file_reason(&o, error, why, why_size);
    return error == 0;
}

int ppm_path_check(const char* path, char* why, size_t why_size) {
    return output_file_check(path, OUTPUT_WHOLE, wanted, why, why_size);
}
