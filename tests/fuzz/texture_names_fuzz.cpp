// Texture-pack file names: a name is a texture's key and size with an optional region inside
// it, or one of the refusals; a region read is always inside its texture.
#include <string>

#include "fuzz_support.h"
#include "runtime/textures/texture_packs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name((const char*)data, size);
    texture_pack_name out{};
    const texture_pack_name_result result = texture_pack_name_parse(name.c_str(), &out);
    FUZZ_CHECK(result == PACK_NAME_OK || result == PACK_NAME_NOT_KEY || result == PACK_NAME_BAD_NUMBER ||
               result == PACK_NAME_BAD_REGION);
    if (result != PACK_NAME_OK) return 0;
    FUZZ_CHECK(out.depth == 4 || out.depth == 8 || out.depth == 15);
    FUZZ_CHECK(out.width > 0 && out.height > 0);
    if (out.has_region)
        FUZZ_CHECK(out.region_x >= 0 && out.region_y >= 0 && out.region_w > 0 && out.region_h > 0 &&
                   (int64_t)out.region_x + out.region_w <= out.width && (int64_t)out.region_y + out.region_h <= out.height);
    return 0;
}
