// disc-builder: writes a synthetic Mode 2 disc image with an ISO 9660 tree of the given
// files, and a .cue sheet beside it, for trying the program without a real disc.
// Usage: disc-builder OUT.bin DISC_PATH=HOST_FILE ...   (DISC_PATH like DATA\FILE.BIN;1)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/disc_builder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: disc-builder OUT.bin [DISC_PATH=HOST_FILE ...]\n");
        return 64;
    }
    disc_builder b;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            fprintf(stderr, "disc-builder: %s: expected DISC_PATH=HOST_FILE\n", argv[i]);
            return 64;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            fprintf(stderr, "disc-builder: cannot read %s\n", arg.substr(eq + 1).c_str());
            return 1;
        }
        disc_add_file(b, arg.substr(0, eq), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    std::string out = argv[1];
    std::vector<uint8_t> image = disc_build(b);
    size_t slash = out.rfind('/');
    std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
    std::string cue = out.size() > 4 && out.compare(out.size() - 4, 4, ".bin") == 0 ? out.substr(0, out.size() - 4) + ".cue" : out + ".cue";
    if (!disc_write_file(out, image) || !disc_write_file(cue, disc_cue_text(name, true))) {
        fprintf(stderr, "disc-builder: cannot write %s\n", out.c_str());
        return 1;
    }
    for (const disc_builder::entry& e : b.entries)
        if (!e.directory) printf("%s: sector %u, %zu bytes\n", e.path.c_str(), e.lba, e.data.size());
    printf("%s: %zu sectors; %s\n", out.c_str(), image.size() / DISC_RAW_SECTOR, cue.c_str());
    return 0;
}
