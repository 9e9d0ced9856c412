// PPM (P6) pictures from 32-bit pixels, written directly (no temporary name: a screenshot
// replaces nothing).
#include "runtime/video/ppm.h"

#include <cstdio>

int ppm_write(const char* path, const uint32_t* pixels, int width, int height) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    enum : int { ROW_MAX = 8192 };
    uint8_t row[ROW_MAX * 3];
    int ok = 1;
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
    if (fclose(f) != 0) ok = 0;
    return ok;
}
