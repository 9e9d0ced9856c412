// The "disc-stamps" cache as the disc check reads and rewrites it: whatever the file holds,
// a disc that hashes to the accepted digest is accepted, and the stamp then written vouches
// for it at the next check.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/host.h"
#include "runtime/core/sha.h"

namespace {

std::string image_path;
char image_sha1[41];

disc_verdict check() {
    int fd = sys_open_read(image_path.c_str());
    FUZZ_CHECK(fd >= 0);
    sys_stat st;
    FUZZ_CHECK(sys_file_stat(fd, &st) == 0);
    char digest[41];
    int error = 0;
    disc_verdict verdict = disc_verify(fd, image_path.c_str(), st, image_sha1, digest, &error);
    sys_close(fd);
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("XDG_CACHE_HOME", (fuzz_scratch_dir() + "/cache").c_str(), 1);
    const uint8_t sector[2352] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    image_path = fuzz_write_file("disc.bin", sector, sizeof sector);
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, sector, sizeof sector);
    uint8_t sum[20];
    sha1_final(&ctx, sum);
    sha1_hex(sum, image_sha1);
    std::string cache = fuzz_scratch_dir() + "/cache/quilmo-port";
    FUZZ_CHECK(sys_make_dirs(cache.c_str()) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("cache/quilmo-port/disc-stamps", data, size);
    const disc_verdict first = check();
    FUZZ_CHECK(first == DISC_ACCEPTED || first == DISC_ACCEPTED_BY_STAMP);
    if (first == DISC_ACCEPTED) FUZZ_CHECK(check() == DISC_ACCEPTED_BY_STAMP);
    return 0;
}
