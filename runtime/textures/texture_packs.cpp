// Texture packs: reading each pack's mod.json, indexing its PNG files by the keys in their
// names, choosing a replacement, decoding and uploading it on first use, and the budget.
// Not the identification of textures (texture_dump) or drawing with them (the renderer).
#include "runtime/textures/texture_packs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <SDL3/SDL.h>

#include "runtime/core/clock.h"
#include "runtime/core/host.h"
#include "runtime/core/json.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/whole_file.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/textures/png_io.h"

namespace {

enum : int32_t {
    PACK_NAME_SIZE = 64,
    PATH_SIZE = 4096,
    // Checked in list_entry before it descends. The textures folder itself is depth 0, so folders
    // down to depth 16 are listed.
    LIST_DEPTH_MAX = 16, // folders below the textures folder (symbolic links may loop)
};
// 1 MiB, passed to whole_file_read as the size limit for the manifest.
constexpr size_t MOD_JSON_MAX_BYTES = (size_t)1 << 20;

struct pack_info {
    int32_t linear;
    char name[PACK_NAME_SIZE];
};

// One indexed PNG. Files are referred to by index and not by pointer while packs load, because
// file_add may move the whole array when it grows.
struct pack_file {
    char* path;
    // Index into packs.packs. Packs loaded earlier have lower numbers, and the lower number wins
    // in texture_packs_decode.
    int32_t pack;
    int32_t has_region;
    int32_t region_x, region_y, region_w, region_h; // texels; the whole texture without a region
    texture_key image, clut;
    int32_t depth, width, height;
    // Links run from lower to higher indexes, since file_add appends at the tail. The order is
    // therefore pack load order, then listing order.
    int32_t next; // the next file with the same key, -1 at the end
    // Null until the image is first drawn, and null again after eviction. The entry itself stays
    // indexed, so the image can be decoded again.
    SDL_GPUTexture* texture;
    // Set before decoding starts and cleared only once an upload succeeds. A file that failed
    // keeps it set and is passed over from then on, so a bad PNG is not read again on every draw.
    int32_t busy_or_failed;
    // Estimated size including mip levels, 0 while no image is resident. The same amount is added
    // to and later subtracted from packs.bytes.
    uint64_t bytes;
    // The value of packs.frame when the image was last chosen for a primitive. Eviction orders
    // images by it.
    int64_t last_frame;
};

// Declared ahead of their definitions because sdl_uploader needs their addresses, and packs_state
// needs sdl_uploader as its default.
SDL_GPUTexture* gpu_upload(SDL_GPUDevice* device, const uint8_t* rgba, int32_t width, int32_t height, const char* path);
void gpu_release(SDL_GPUDevice* device, SDL_GPUTexture* texture);
const texture_pack_uploader sdl_uploader = {gpu_upload, gpu_release};

// Everything the module remembers between calls. Loading fills packs, files and slots; drawing
// sets texture, bytes and last_frame on the files; the frame step and the report take images away
// again. There is no locking here, so callers must not run these functions concurrently.
struct packs_state {
    pack_info packs[TEXTURE_PACKS_MAX];
    int32_t pack_count;
    pack_file* files;
    int32_t file_count, file_capacity;
    int32_t* slots; // 1-based index of the first file of a key
    // Zero until the first file is added, afterwards a power of two, which key_slot relies on for
    // its mask.
    int32_t slot_count;
    // Sum of the bytes fields of all files with a resident texture, compared with the budget in
    // texture_packs_frame.
    uint64_t bytes;
    uint64_t budget = TEXTURE_PACKS_BUDGET;
    int64_t slow_decode_ns = TEXTURE_PACKS_SLOW_DECODE_NS;
    int64_t frame;
    // resident falls when an image is released; uploaded and slow only count up until
    // texture_packs_clear.
    int32_t resident, uploaded, slow;
    const texture_pack_uploader* uploader = &sdl_uploader;
};

packs_state packs;

// --- file names ---

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly 16 hexadecimal digits.
int take_key(const char** at, texture_key* out) {
    texture_key key = 0;
    for (int i = 0; i < 16; i++) {
        int d = hex_digit((*at)[i]);
        // The terminating zero is no hexadecimal digit either, so a short name stops here before
        // anything past its end is read.
        if (d < 0) return 0;
        key = key << 4 | (texture_key)d;
    }
    *at += 16;
    *out = key;
    return 1;
}

int take_text(const char** at, const char* text) {
    size_t n = strlen(text);
    // On a mismatch the position is left alone, which lets the caller try another alternative at
    // the same place.
    if (strncmp(*at, text, n) != 0) return 0;
    *at += n;
    return 1;
}

// Decimal digits into an int32: PACK_NAME_OK, PACK_NAME_NOT_KEY without a digit,
// PACK_NAME_BAD_NUMBER when the value does not fit.
texture_pack_name_result take_number(const char** at, int32_t* out) {
    const char* p = *at;
    int64_t value = 0;
    if (*p < '0' || *p > '9') return PACK_NAME_NOT_KEY;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the digits
        // run. 2147483647 is accepted, 2147483648 is not.
        if (value > INT32_MAX) return PACK_NAME_BAD_NUMBER;
    }
    *at = p;
    *out = (int32_t)value;
    return PACK_NAME_OK;
}

} // namespace

// Reads the name from left to right with one moving position. On any result but PACK_NAME_OK, out
// may be partly filled and must not be used.
texture_pack_name_result texture_pack_name_parse(const char* name, texture_pack_name* out) {
    *out = {};
    const char* at = name;
    if (!take_key(&at, &out->image) || !take_text(&at, "-")) return PACK_NAME_NOT_KEY;
    // This cannot be mistaken for the start of a clut key: the fourth character, p, is not a
    // hexadecimal digit. clut stays 0 from the reset above.
    if (take_text(&at, "15bpp-")) {
        out->depth = 15;
    } else {
        if (!take_key(&at, &out->clut) || !take_text(&at, "-")) return PACK_NAME_NOT_KEY;
        if (take_text(&at, "4bpp-")) out->depth = 4;
        else if (take_text(&at, "8bpp-")) out->depth = 8;
        else return PACK_NAME_NOT_KEY;
    }
    int32_t* numbers[6] = {&out->width, &out->height, &out->region_x, &out->region_y, &out->region_w, &out->region_h};
    const char* separators[6] = {"x", "", ",", ",", "x", ""};
    // Only width and height are required. An "@" after the height raises the count to 6, so the
    // same loop goes on to read the region. For "64x32@8,0,16x16.png" it reads 64 and 32, sees
    // "@", then reads 8, 0, 16 and 16.
    int count = 2;
    for (int i = 0; i < count; i++) {
        texture_pack_name_result r = take_number(&at, numbers[i]);
        if (r != PACK_NAME_OK) return r;
        // An empty separator means nothing has to follow the number here; what comes next is
        // checked by the "@" test or by the extension test after the loop.
        if (*separators[i] && !take_text(&at, separators[i])) return PACK_NAME_NOT_KEY;
        if (i == 1 && take_text(&at, "@")) {
            out->has_region = 1;
            count = 6;
        }
    }
    // Compares the whole rest of the name, so anything between the last number and the extension
    // makes the name invalid.
    if (strcasecmp(at, ".png") != 0) return PACK_NAME_NOT_KEY;
    if (out->width < 1 || out->height < 1) return PACK_NAME_NOT_KEY;
    if (!out->has_region) {
        out->region_w = out->width;
        out->region_h = out->height;
        return PACK_NAME_OK;
    }
    // The sums are made in 64 bits because two values near the int32 limit would overflow. With a
    // 64x32 texture, a region at x 8 and 16 wide ends at 24 and passes; at x 56 it would end at 72
    // and be refused.
    if (out->region_w < 1 || out->region_h < 1 || (int64_t)out->region_x + out->region_w > out->width ||
        (int64_t)out->region_y + out->region_h > out->height)
        return PACK_NAME_BAD_REGION;
    return PACK_NAME_OK;
}

namespace {

// --- key table ---

int same_key(const pack_file* f, texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    // All five parts are compared, because different keys can share a hash or meet while probing.
    return f->image == image && f->clut == clut && f->depth == depth && f->width == width && f->height == height;
}

// The slot of a key: the one heading its chain, or the empty one where it would go.
int32_t key_slot(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    // Requires slot_count to be a nonzero power of two, so that the mask keeps an index inside the
    // table.
    uint32_t mask = (uint32_t)packs.slot_count - 1;
    uint32_t i = (uint32_t)texture_key_hash(image, clut, depth, width, height) & mask;
    // Linear probing, wrapping at the end. It terminates because file_add keeps at least half of
    // the slots empty.
    while (packs.slots[i] && !same_key(&packs.files[packs.slots[i] - 1], image, clut, depth, width, height))
        i = (i + 1) & mask;
    return (int32_t)i;
}

// Replaces the table with an empty one of slot_count slots and enters every key again. Slots hold
// file numbers and not pointers, so growing the files array does not disturb them.
void key_table_fill(int32_t slot_count) {
    auto* slots = (int32_t*)calloc((size_t)slot_count, sizeof(int32_t));
    if (!slots) port_fatal("texture packs: out of memory (%d keys)", packs.file_count);
    free(packs.slots);
    // The new table has to be in place before the loop, since key_slot reads packs.slots and
    // packs.slot_count.
    packs.slots = slots;
    packs.slot_count = slot_count;
    // The first file of a key heads its chain; the chains themselves are unchanged.
    for (int32_t i = 0; i < packs.file_count; i++) {
        const pack_file* f = &packs.files[i];
        int32_t s = key_slot(f->image, f->clut, f->depth, f->width, f->height);
        // Files are visited in index order, so the lowest index of a key becomes its head, as it
        // was before the refill.
        if (!packs.slots[s]) packs.slots[s] = i + 1;
    }
}

// Appends a file and links it to its key. The path is copied, as callers build it in a local
// buffer; texture_packs_clear frees the copy.
void file_add(const char* path, int32_t pack, const texture_pack_name* n) {
    if (packs.file_count == packs.file_capacity) {
        int32_t capacity = packs.file_capacity ? packs.file_capacity * 2 : 1024;
        auto* grown = (pack_file*)realloc(packs.files, (size_t)capacity * sizeof(pack_file));
        if (!grown) port_fatal("texture packs: out of memory (%d files)", packs.file_count);
        packs.files = grown;
        packs.file_capacity = capacity;
    }
    char* copy = strdup(path);
    if (!copy) port_fatal("texture packs: out of memory (%d files)", packs.file_count);
    int32_t index = packs.file_count++;
    packs.files[index] = {copy, pack, n->has_region, n->region_x, n->region_y, n->region_w, n->region_h, n->image,
                          n->clut, n->depth, n->width, n->height, -1, nullptr, 0, 0, 0};
    // Grows before the table is more than half full. With 4096 slots, the 2047th file still fits
    // (2047 * 2 + 2 = 4096), and the 2048th doubles the table to 8192.
    if (packs.file_count * 2 + 2 > packs.slot_count) key_table_fill(packs.slot_count ? packs.slot_count * 2 : 4096);
    int32_t s = key_slot(n->image, n->clut, n->depth, n->width, n->height);
    if (packs.slots[s] == index + 1) return; // the refill made it the head already
    if (!packs.slots[s]) {
        packs.slots[s] = index + 1;
        return;
    }
    // The key is already known, so the file goes to the tail. Adding at the head would break the
    // order in which equal candidates are preferred.
    int32_t last = packs.slots[s] - 1;
    while (packs.files[last].next >= 0) last = packs.files[last].next;
    packs.files[last].next = index;
}

// --- listing a pack ---

struct pack_listing {
    int32_t pack;
    const char* root; // the pack folder's real path
    // indexed counts the files added to the key table; ignored counts PNG files whose names were
    // refused. Other files and refused links appear in neither.
    int32_t indexed, ignored;
};

// Both paths must already be resolved. The character after the prefix must end the path or be a
// slash, so /packs/ab is not inside /packs/a. The root "/" is a case of its own because its prefix
// already ends in the slash.
int inside(const char* real, const char* root) {
    size_t n = strlen(root);
    return strncmp(real, root, n) == 0 && (real[n] == 0 || real[n] == '/' || (n == 1 && root[0] == '/'));
}

int compare_names(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

// Declared here because list_folder and list_entry call each other.
void list_entry(pack_listing* l, const char* path, const char* name, int depth);

// Entries in name order, so that files of one key chain up the same way on every machine.
void list_folder(pack_listing* l, const char* folder, int depth) {
    DIR* d = opendir(folder);
    if (!d) {
        port_log("texture packs: %s: %s", folder, strerror(errno));
        return;
    }
    // The names are collected and the folder closed before any entry is handled, so the recursion
    // never holds more than one folder open, and the names can be sorted first.
    char** names = nullptr;
    size_t count = 0, capacity = 0;
    for (dirent* e; (e = readdir(d));) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            auto* grown = (char**)realloc(names, capacity * sizeof(char*));
            if (!grown) port_fatal("texture packs: out of memory (%d files)", packs.file_count);
            names = grown;
        }
        names[count] = strdup(e->d_name);
        if (!names[count]) port_fatal("texture packs: out of memory (%d files)", packs.file_count);
        count++;
    }
    closedir(d);
    if (count) qsort(names, count, sizeof(char*), compare_names);
    for (size_t i = 0; i < count; i++) {
        char path[PATH_SIZE];
        if ((size_t)snprintf(path, sizeof path, "%s/%s", folder, names[i]) >= sizeof path)
            port_log("texture packs: %s/%s: path too long; ignored", folder, names[i]);
        else
            list_entry(l, path, names[i], depth);
        free(names[i]);
    }
    free(names);
}

int is_png_name(const char* path) {
    size_t n = strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".png") == 0;
}

void list_entry(pack_listing* l, const char* path, const char* name, int depth) {
    struct stat st;
    // lstat describes the link itself and not its target, so that links can be told apart and
    // checked below.
    if (lstat(path, &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        char real[PATH_SIZE];
        // After this stat, st describes the target, so the folder and regular-file tests below
        // apply to what the link points at.
        if (!sys_realpath(path, real, sizeof real) || stat(real, &st) != 0) {
            port_log("texture packs: %s: a broken link; ignored", path);
            return;
        }
        // A link may point anywhere; a pack only ever reads inside its own folder.
        if (!inside(real, l->root)) {
            port_log("texture packs: %s: leaves the pack's folder; ignored", path);
            return;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        if (depth < LIST_DEPTH_MAX) list_folder(l, path, depth + 1);
        else port_log("texture packs: %s: folders nested too deep; ignored", path);
        return;
    }
    // Files without the PNG extension are skipped silently and not counted, so a readme in the
    // pack does not show up in the summary.
    if (!S_ISREG(st.st_mode) || !is_png_name(path)) return;
    texture_pack_name n;
    // Parses only the entry's own name. Subfolder names play no part in the key, and for a link it
    // is the link's name that counts, not the target's.
    switch (texture_pack_name_parse(name, &n)) {
    case PACK_NAME_OK:
        // Read when it is first drawn: no output of the run replaces it meanwhile.
        kept_files_add(path, KEPT_READ, "a texture pack's image");
        file_add(path, l->pack, &n);
        l->indexed++;
        return;
    case PACK_NAME_NOT_KEY: break;
    case PACK_NAME_BAD_NUMBER: port_log("texture packs: %s: a number in the name is out of range; ignored", path); break;
    case PACK_NAME_BAD_REGION: port_log("texture packs: %s: the region lies outside the texture; ignored", path); break;
    }
    l->ignored++;
}

// The textures folder must stay inside the pack: no absolute path, no "..", and its real
// path (links resolved) under the pack's real path.
int textures_dir_allowed(const char* mod_json, const char* folder, const char* dir, char* real_folder,
                         size_t real_size) {
    char joined[PATH_SIZE], real_dir[PATH_SIZE];
    // Refuses ".." anywhere in the text, even inside a longer name. The call also fills
    // real_folder, which texture_packs_load then uses as the root for checking links.
    if (dir[0] == '/' || strstr(dir, "..") || !sys_realpath(folder, real_folder, real_size)) {
        port_log("texture packs: %s: textures.dir \"%s\" leaves the pack's folder; ignored", mod_json, dir);
        return 0;
    }
    snprintf(joined, sizeof joined, "%s/%s", folder, dir);
    // A folder that cannot be resolved, for example a missing one, is let through here;
    // list_folder then logs why it cannot be opened.
    if (sys_realpath(joined, real_dir, sizeof real_dir) && !inside(real_dir, real_folder)) {
        port_log("texture packs: %s: textures.dir \"%s\" leaves the pack's folder; ignored", mod_json, dir);
        return 0;
    }
    return 1;
}

// --- decoding ---

int decode_file(SDL_GPUDevice* device, pack_file* f) {
    int64_t start = clock_ns();
    // Set before anything can fail, so that both the read error and the upload error below leave
    // the file marked.
    f->busy_or_failed = 1;
    png_pixels image;
    char err[256];
    // Drawn at its own resolution, whatever its size beside the texture's, up to the reader's limit.
    if (!png_read_rgba(f->path, PNG_LIMIT_SIDE, PNG_LIMIT_SIDE, &image, err, sizeof err)) {
        port_log("texture packs: %s: %s", f->path, err);
        return 0;
    }
    f->texture = packs.uploader->upload(device, image.rgba, image.width, image.height, f->path);
    if (f->texture) {
        // Four bytes per pixel, plus a third for the mip levels: 4 * 4/3 = 16/3. A 256x256 image
        // counts as 349525 bytes. The products are made in 64 bits.
        f->bytes = (uint64_t)image.width * (uint64_t)image.height * 16 / 3;
        packs.bytes += f->bytes;
        packs.resident++;
        packs.uploaded++;
        f->busy_or_failed = 0;
    }
    // The upload has finished with the pixels when it returns, so they are freed whether or not it
    // succeeded. An uploader must not keep the rgba pointer.
    png_pixels_free(&image);
    int64_t took = clock_ns() - start;
    // The time covers reading, decoding and handing the image to the uploader. Failures are not
    // counted as slow.
    if (f->texture && took > packs.slow_decode_ns) {
        packs.slow++;
        port_log("texture packs: %s decoded in %.1f ms", f->path, (double)took / 1e6);
    }
    return f->texture != nullptr;
}

// The file must have a texture, otherwise resident would be counted down wrongly. busy_or_failed
// stays 0, so the next draw that chooses the file decodes it again.
void release_file(SDL_GPUDevice* device, pack_file* f) {
    packs.uploader->release(device, f->texture);
    f->texture = nullptr;
    packs.bytes -= f->bytes;
    packs.resident--;
    f->bytes = 0;
}

// A mip-mapped RGBA image on the device, filled through one copy pass.
SDL_GPUTexture* gpu_upload(SDL_GPUDevice* device, const uint8_t* rgba, int32_t width, int32_t height,
                           const char* path) {
    if (!device) {
        port_log("texture packs: %s (%dx%d): %s", path, width, height, "no GPU device");
        return nullptr;
    }
    uint32_t levels = 1;
    // One level for each halving of the longer side down to 1: a 256x128 image gets 9 levels, a
    // 1x1 image gets 1.
    for (int32_t side = width > height ? width : height; side > 1; side >>= 1) levels++;
    SDL_GPUTextureCreateInfo ti = {};
    ti.type = SDL_GPU_TEXTURETYPE_2D;
    ti.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    // Mip levels are made by drawing into them.
    ti.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | (levels > 1 ? SDL_GPU_TEXTUREUSAGE_COLOR_TARGET : 0);
    ti.width = (uint32_t)width;
    ti.height = (uint32_t)height;
    ti.layer_count_or_depth = 1;
    ti.num_levels = levels;
    ti.sample_count = SDL_GPU_SAMPLECOUNT_1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(device, &ti);
    SDL_GPUTransferBufferCreateInfo bi = {};
    bi.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    bi.size = (uint32_t)((uint64_t)width * (uint64_t)height * 4);
    // From here each step runs only if the one before it succeeded. Any failure leaves ok at 0 and
    // reaches the common cleanup at the end.
    SDL_GPUTransferBuffer* buffer = texture ? SDL_CreateGPUTransferBuffer(device, &bi) : nullptr;
    void* mapped = buffer ? SDL_MapGPUTransferBuffer(device, buffer, false) : nullptr;
    SDL_GPUCommandBuffer* commands = nullptr;
    if (mapped) {
        memcpy(mapped, rgba, bi.size);
        SDL_UnmapGPUTransferBuffer(device, buffer);
        commands = SDL_AcquireGPUCommandBuffer(device);
    }
    int ok = 0;
    if (commands) {
        SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
        SDL_GPUTextureTransferInfo source = {};
        source.transfer_buffer = buffer;
        source.pixels_per_row = (uint32_t)width;
        source.rows_per_layer = (uint32_t)height;
        SDL_GPUTextureRegion destination = {};
        destination.texture = texture;
        destination.w = (uint32_t)width;
        destination.h = (uint32_t)height;
        destination.d = 1;
        SDL_UploadToGPUTexture(pass, &source, &destination, false);
        SDL_EndGPUCopyPass(pass);
        // Must follow the end of the copy pass, since SDL does not allow it inside a pass, and
        // must come after the upload because the lower levels are made from level 0.
        if (levels > 1) SDL_GenerateMipmapsForGPUTexture(commands, texture);
        ok = SDL_SubmitGPUCommandBuffer(commands);
    }
    if (!ok) port_log("texture packs: %s (%dx%d): %s", path, width, height, SDL_GetError());
    // Allowed right after submitting: SDL puts off the actual freeing until the GPU no longer uses
    // the buffer.
    if (buffer) SDL_ReleaseGPUTransferBuffer(device, buffer);
    if (!ok && texture) SDL_ReleaseGPUTexture(device, texture);
    return ok ? texture : nullptr;
}

void gpu_release(SDL_GPUDevice* device, SDL_GPUTexture* texture) { SDL_ReleaseGPUTexture(device, texture); }

} // namespace

// All refusals come before list_folder, so a refused pack leaves no files in the key table. Load
// packs in order of precedence, the preferred one first.
int texture_packs_load(const char* dir) {
    if (packs.pack_count == TEXTURE_PACKS_MAX) {
        port_log("texture packs: at most %d; %s ignored", TEXTURE_PACKS_MAX, dir);
        return 0;
    }
    char mod_json[PATH_SIZE];
    snprintf(mod_json, sizeof mod_json, "%s/mod.json", dir);
    char* text = nullptr;
    size_t size = 0;
    if (whole_file_read(mod_json, MOD_JSON_MAX_BYTES, &text, &size) != WHOLE_FILE_OK) {
        free(text);
        port_log("texture packs: %s: no mod.json; ignored", dir);
        return 0;
    }
    kept_files_add(mod_json, KEPT_READ, KEPT_ROLE_TEXTURE_PACK_MANIFEST);
    char err[256];
    json_node* root = port_json_parse(text, size, err, sizeof err);
    free(text);
    if (!root) {
        port_log("texture packs: %s: %s; ignored", mod_json, err);
        return 0;
    }
    const json_node* schema = port_json_get(root, "schema");
    const json_node* kind = port_json_get(root, "kind");
    const json_node* textures = port_json_get(root, "textures");
    if (!schema || schema->kind != JSON_NUMBER || schema->number != 1 || !kind || kind->kind != JSON_STRING ||
        strcmp(kind->string, "data") != 0 || !textures || textures->kind != JSON_OBJECT) {
        port_log("texture packs: %s: not schema 1, kind \"data\" with \"textures\"; ignored", mod_json);
        port_json_free(root);
        return 0;
    }
    // The entry after the last pack is filled in, but it counts only once pack_count is raised at
    // the end. A refusal leaves it to be overwritten by the next pack.
    int32_t index = packs.pack_count;
    pack_info* p = &packs.packs[index];
    const json_node* id = port_json_get(root, "id");
    // Names longer than 63 characters are cut. Without a string "id" the folder path stands in for
    // the name.
    snprintf(p->name, PACK_NAME_SIZE, "%s", id && id->kind == JSON_STRING ? id->string : dir);
    const json_node* dir_node = port_json_get(textures, "dir");
    const json_node* filter = port_json_get(textures, "filter");
    // Linear is the default, kept when "filter" is absent or has an unknown value.
    p->linear = 1;
    if (filter && (filter->kind != JSON_STRING || (strcmp(filter->string, "linear") && strcmp(filter->string, "nearest"))))
        port_log("texture packs: %s: textures.filter is \"linear\" or \"nearest\"; linear", mod_json);
    else if (filter && strcmp(filter->string, "nearest") == 0)
        p->linear = 0;
    char textures_dir[PATH_SIZE], real_folder[PATH_SIZE];
    // May point into the JSON tree, so textures_dir has to be built before the tree is freed.
    const char* sub = dir_node && dir_node->kind == JSON_STRING ? dir_node->string : "textures";
    int allowed = textures_dir_allowed(mod_json, dir, sub, real_folder, sizeof real_folder);
    snprintf(textures_dir, sizeof textures_dir, "%s/%s", dir, sub);
    port_json_free(root);
    if (!allowed) return 0;
    pack_listing listing = {index, real_folder, 0, 0};
    list_folder(&listing, textures_dir, 0);
    port_log("texture packs: %s (%s): %d textures%s%s%s", p->name, dir, listing.indexed, p->linear ? "" : ", nearest",
             listing.ignored ? ", other PNGs ignored: " : "", listing.ignored ? "names that are not keys" : "");
    packs.pack_count++;
    texture_tracking_start();
    return 1;
}

int texture_packs_count() { return packs.pack_count; }

int32_t texture_packs_find(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    // Before the first file there is no table to probe, and key_slot would work with a mask made
    // from zero.
    if (!packs.slot_count) return 0;
    return packs.slots[key_slot(image, clut, depth, width, height)];
}

int texture_packs_decode(SDL_GPUDevice* device, const gpu_prim_event* e, texture_replacement* out) {
    // The cheap tests come first, so untextured primitives and runs without packs never reach
    // texture_identify.
    if (!packs.pack_count || (e->kind != GPU_PRIM_TRIANGLE && e->kind != GPU_PRIM_RECT) || !e->tex_depth) return 0;
    // A texture window repeats part of a texture: a replacement image cannot follow that.
    if (e->win_and_u != 255 || e->win_and_v != 255 || e->win_or_u || e->win_or_v) return 0;
    texture_identified t;
    if (!texture_identify(e, &t)) return 0;
    int32_t head = texture_packs_find(t.image, t.clut, t.depth, t.width, t.height);
    // Moves the sampled area from texture-page texels to texels of the image, the coordinates in
    // which file names give their regions.
    int32_t u0 = t.u_min - t.origin_u, v0 = t.v_min - t.origin_v, u1 = t.u_max - t.origin_u, v1 = t.v_max - t.origin_v;
    pack_file* best = nullptr;
    // The head is 1-based, so a key without files gives -1 and the loop does not run.
    for (int32_t i = head - 1; i >= 0; i = packs.files[i].next) {
        pack_file* f = &packs.files[i];
        // The whole sampled area must lie in the region. The maxima are inclusive: a region at x
        // 16 and 32 wide covers 16 to 47, so u1 of 47 fits and 48 does not.
        if (f->busy_or_failed || u0 < f->region_x || v0 < f->region_y || u1 >= f->region_x + f->region_w ||
            v1 >= f->region_y + f->region_h)
            continue;
        // The earlier pack wins; within one pack a file with a region beats one for the whole
        // texture. Between equals the first in the chain stays.
        if (!best || f->pack < best->pack || (f->pack == best->pack && f->has_region && !best->has_region)) best = f;
    }
    // When decoding fails, this primitive gets no replacement. The next call skips the failed file
    // and may settle on another one of the same key.
    if (!best || (!best->texture && !decode_file(device, best))) return 0;
    // Marks the image as used by the frame being built, which keeps texture_packs_frame from
    // evicting it right after the submission.
    best->last_frame = packs.frame;
    *out = {best->texture, packs.packs[best->pack].linear, t.origin_u + best->region_x, t.origin_v + best->region_y,
            best->region_w, best->region_h};
    return 1;
}

// Releases the least recently used images until the total is within the budget. It must run once
// per submission, because it also advances the frame number that last_frame is taken from.
void texture_packs_frame(SDL_GPUDevice* device) {
    int64_t submitted = packs.frame++;
    while (packs.bytes > packs.budget) {
        pack_file* oldest = nullptr;
        for (int32_t i = 0; i < packs.file_count; i++) {
            pack_file* f = &packs.files[i];
            // Images used by the frame just submitted are never chosen, since the next frame
            // probably draws them again.
            if (f->texture && f->last_frame != submitted && (!oldest || f->last_frame < oldest->last_frame)) oldest = f;
        }
        // Only images of the last frame are left, so the total may stay above the budget until a
        // later frame uses fewer of them.
        if (!oldest) break;
        release_file(device, oldest);
    }
}

void texture_packs_report(SDL_GPUDevice* device) {
    for (int32_t i = 0; i < packs.file_count; i++)
        if (packs.files[i].texture) release_file(device, &packs.files[i]);
    if (packs.uploaded) port_log("texture packs: %d textures uploaded (%d slow decodes)", packs.uploaded, packs.slow);
    packs.bytes = 0;
}

void texture_packs_set_uploader(const texture_pack_uploader* uploader) {
    // The pointer is kept, so the uploader must outlive its use. Change it only while no image is
    // resident, because release_file uses the current uploader and not the one that made the
    // texture.
    packs.uploader = uploader ? uploader : &sdl_uploader;
}

// Takes effect at the next texture_packs_frame; nothing is released here.
void texture_packs_set_budget(uint64_t bytes) { packs.budget = bytes; }

void texture_packs_set_slow_decode(int64_t ns) { packs.slow_decode_ns = ns; }

texture_packs_stats texture_packs_statistics() {
    return {packs.file_count, packs.resident, packs.uploaded, packs.slow, packs.bytes};
}

// Frees only host memory. Any texture still resident would lose its last reference here, so
// texture_packs_report has to run first.
void texture_packs_clear() {
    for (int32_t i = 0; i < packs.file_count; i++) free(packs.files[i].path);
    free(packs.files);
    free(packs.slots);
    // Starting from a default state resets every counter and the frame number; the three settings
    // are then carried over one by one. A new setting that should survive has to be added here.
    packs_state fresh{};
    fresh.budget = packs.budget;
    fresh.slow_decode_ns = packs.slow_decode_ns;
    fresh.uploader = packs.uploader;
    packs = fresh;
}
