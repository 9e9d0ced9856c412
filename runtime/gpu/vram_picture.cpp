// CRC-32 and PPM output of video memory for picture checks.
#include "runtime/gpu/vram_picture.h"

#include <cstdio>

#include "runtime/gpu/gpu_state.h"

// Hashes the 512 lines of video memory and writes them out as an RGB image, in both cases reading
// gpu_vram without changing it. The checksum runs through a table built on first use, and the
// image is converted and written one line at a time.
static uint32_t crc_table[256];

static void build_crc_table() {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

uint32_t gpu_vram_crc32() {
    // Entry 0 is 0 even in a finished table, so entry 1, which is nonzero once built, shows
    // whether the table is ready.
    if (!crc_table[1]) build_crc_table();
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < 512 * GPU_VRAM_WIDTH; i++) {
        const uint16_t p = gpu_vram[i];
        crc = crc_table[(crc ^ p) & 0xFF] ^ (crc >> 8);
        crc = crc_table[(crc ^ (p >> 8)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Copying the top bits into the low ones reaches the full range: 31 gives 248 | 7 = 255, 16 gives
// 132.
static uint8_t widen(uint16_t c) { return (uint8_t)((c << 3) | (c >> 2)); }

int gpu_write_vram_ppm(const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    std::fprintf(f, "P6\n%d %d\n255\n", GPU_VRAM_WIDTH, 512);
    static uint8_t line[GPU_VRAM_WIDTH * 3];
    bool ok = true;
    for (int y = 0; y < 512 && ok; y++) {
        for (int x = 0; x < GPU_VRAM_WIDTH; x++) {
            const uint16_t p = gpu_vram[y * GPU_VRAM_WIDTH + x];
            line[x * 3] = widen(p & 31);
            line[x * 3 + 1] = widen((p >> 5) & 31);
            line[x * 3 + 2] = widen((p >> 10) & 31);
        }
        ok = std::fwrite(line, 1, sizeof line, f) == sizeof line;
    }
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}
