// gp0-replay IN OUT.ppm: feeds a text list of GP0 words to a fresh GPU, writes video memory as
// a PPM picture and prints its CRC-32. For checking and looking at pictures, not for the game.
#include <cstdio>
#include <string>

#include "runtime/gpu/gp0_text.h"
#include "runtime/gpu/vram_picture.h"

static bool read_file(const char* path, std::string* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gp0-replay IN OUT.ppm\n");
        return 64;
    }
    std::string text;
    if (!read_file(argv[1], &text)) {
        std::fprintf(stderr, "gp0-replay: cannot read %s\n", argv[1]);
        return 1;
    }
    if (text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "gp0-replay: %s is not text\n", argv[1]);
        return 1;
    }
    if (const int line = gp0_feed_text(text.c_str())) {
        std::fprintf(stderr, "gp0-replay: %s:%d: not a GP0 word\n", argv[1], line);
        return 1;
    }
    if (gpu_write_vram_ppm(argv[2]) != 0) {
        std::fprintf(stderr, "gp0-replay: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%08x\n", gpu_vram_crc32());
    return 0;
}
