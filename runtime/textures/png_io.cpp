// PNG reading and writing through libpng, with its user limits set so that a hostile file
// cannot make it allocate without bound. Not the GPU upload or the dump's file names.
#include "runtime/textures/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/durable_file.h"

namespace {

// Writes RGBA or palette images and reads PNG files into 8-bit RGBA, reporting failure as 0 with
// text in the caller's err. The outer functions own the file and the libpng structures through a
// png_job, while write_steps and read_steps make the calls that may fail midway. On such a failure
// on_error jumps back into the steps function, which returns 0 so that its caller can clean up. A
// finished write is committed through durable_file; a finished read hands its pixels to the
// caller, who releases them with png_pixels_free.
enum : uint32_t {
    CHUNK_CACHE_MAX = 128,        // ancillary chunks kept while reading
    CHUNK_MALLOC_MAX = 8u << 20,  // bytes any one chunk may take
};

// Everything a libpng call may leave behind when it ends by a long jump. It lives in the
// caller's frame, so its fields keep their values across the jump.
struct png_job {
    FILE* file;
    png_structp png;
    png_infop info;
    // Owned by the job until read_steps hands it to the result and clears this field; whatever is
    // left here is freed by png_read_rgba.
    uint8_t* pixels;
    png_bytep* rows;
    char* err;
    size_t err_size;
};

// The last warning goes before the error: libpng warns with the reason (a user limit) and
// then fails with a general one.
void on_error(png_structp png, png_const_charp message) {
    auto* job = (png_job*)png_get_error_ptr(png);
    // err must already be a terminated string, which is why the outer functions empty it before
    // creating the libpng structure. With err_size 0 the buffer is not touched.
    size_t used = job->err_size ? strlen(job->err) : 0;
    if (job->err_size > used) snprintf(job->err + used, job->err_size - used, "%s%s", used ? "; " : "", message);
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp message) {
    auto* job = (png_job*)png_get_error_ptr(png);
    // Reading or writing goes on after a warning, so err may hold text even when the result is 1.
    // Callers must judge by the return value.
    if (job->err_size) snprintf(job->err, job->err_size, "%s", message);
}

void set_err(char* err, size_t err_size, const char* text) {
    if (err_size) snprintf(err, err_size, "%s", text);
}

int write_steps(png_job* job, const uint8_t* data, int32_t width, int32_t height, int colour_type,
                const uint8_t* palette_rgba, int32_t colours) {
    // Set before the first call that can jump here. The jump skips destructors, so locals below
    // this line must not need any.
    if (setjmp(png_jmpbuf(job->png))) return 0;
    png_init_io(job->png, job->file);
    png_set_IHDR(job->png, job->info, (png_uint_32)width, (png_uint_32)height, 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    size_t pixel_bytes = 4;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        // 256 entries cover the largest palette that png_write_indexed lets through.
        png_color plte[256];
        png_byte trns[256];
        for (int32_t k = 0; k < colours; k++) {
            // Each colour takes four bytes, so colour 2 is at bytes 8 to 11: three go to PLTE and
            // the alpha goes to tRNS. libpng copies both arrays, so they may end with this block.
            plte[k] = {palette_rgba[k * 4], palette_rgba[k * 4 + 1], palette_rgba[k * 4 + 2]};
            trns[k] = palette_rgba[k * 4 + 3];
        }
        png_set_PLTE(job->png, job->info, plte, colours);
        png_set_tRNS(job->png, job->info, trns, colours, nullptr);
        pixel_bytes = 1;
    }
    png_write_info(job->png, job->info);
    // Rows are packed without padding: at width 320 in RGBA, row 2 starts at byte 2560. The casts
    // make the product size_t, not 32-bit.
    for (int32_t y = 0; y < height; y++) png_write_row(job->png, data + (size_t)y * (size_t)width * pixel_bytes);
    png_write_end(job->png, nullptr);
    return 1;
}

int write_png(const char* path, const uint8_t* data, int32_t width, int32_t height, int colour_type,
              const uint8_t* palette_rgba, int32_t colours, char* err, size_t err_size) {
    // Checked before the file is opened, so a refused size touches nothing on disk.
    if (width < 1 || height < 1 || width > PNG_LIMIT_SIDE || height > PNG_LIMIT_SIDE) {
        set_err(err, err_size, "image size out of range");
        return 0;
    }
    png_job job = {};
    job.err = err;
    job.err_size = err_size;
    if (err_size) err[0] = 0;
    // A half-written file would be taken for a finished one by the next run: the image is
    // written whole beside its place and renamed into it.
    durable_file file;
    if (durable_open(&file, path, 0666) != DURABLE_OK) {
        set_err(err, err_size, strerror(file.error));
        return 0;
    }
    job.file = file.out;
    // libpng keeps the address of job for both handlers, so job must outlive the structure.
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    if (job.png) job.info = png_create_info_struct(job.png);
    int ok = job.info && write_steps(&job, data, width, height, colour_type, palette_rgba, colours);
    // A null info also covers a failed png_create_write_struct. In other failures on_error has
    // already filled err.
    if (!job.info) set_err(err, err_size, "out of memory");
    // Done before the commit or discard, while the stream libpng was given is still held. Null
    // pointers are accepted here.
    png_destroy_write_struct(&job.png, &job.info);
    if (!ok) {
        durable_discard(&file);
        return 0;
    }
    const durable_result committed = durable_commit(&file);
    // A folder that could not be flushed still holds the whole image.
    if (committed != DURABLE_OK && committed != DURABLE_NO_FOLDER) {
        set_err(err, err_size, strerror(file.error));
        return 0;
    }
    return 1;
}

int read_steps(png_job* job, int32_t max_width, int32_t max_height, png_pixels* out) {
    if (setjmp(png_jmpbuf(job->png))) return 0;
    png_init_io(job->png, job->file);
    // The limits must be in place before png_read_info, because libpng applies them while it reads
    // the chunks.
    png_set_user_limits(job->png, PNG_LIMIT_SIDE, PNG_LIMIT_SIDE);
    png_set_chunk_cache_max(job->png, CHUNK_CACHE_MAX);
    png_set_chunk_malloc_max(job->png, CHUNK_MALLOC_MAX);
    png_read_info(job->png, job->info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    png_get_IHDR(job->png, job->info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
    // The caller's limit may be lower than the one given to libpng, and it is tested before any
    // pixel memory is allocated.
    if (width > (png_uint_32)max_width || height > (png_uint_32)max_height) {
        snprintf(job->err, job->err_size, "%ux%u is larger than %dx%d", (unsigned)width, (unsigned)height,
                 max_width, max_height);
        return 0;
    }
    int has_trns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    // The transforms below bring each layout to four 8-bit channels. A 4-bit grey image without
    // tRNS is widened to 8 bits, copied to R, G and B, and given alpha 0xFF. With tRNS the alpha
    // comes from that chunk, so no filler is added.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
    if (has_trns) png_set_tRNS_to_alpha(job->png);
    if (bit_depth == 16) png_set_strip_16(job->png);
    if (!(colour_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job->png);
    if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !has_trns) png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    // Must come before png_read_update_info, which applies the chosen transforms to the row size;
    // png_read_image then makes all the passes.
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    size_t row_bytes = (size_t)width * 4;
    // The buffer is sized for four bytes per pixel, so longer rows would be written past its end.
    if (png_get_rowbytes(job->png, job->info) != row_bytes) {
        snprintf(job->err, job->err_size, "unexpected pixel layout");
        return 0;
    }
    // Both blocks are stored in the job at once, so they can still be freed if a later libpng call
    // jumps out.
    job->pixels = (uint8_t*)malloc(row_bytes * height);
    job->rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
    if (!job->pixels || !job->rows) {
        snprintf(job->err, job->err_size, "out of memory (%ux%u)", (unsigned)width, (unsigned)height);
        return 0;
    }
    for (png_uint_32 y = 0; y < height; y++) job->rows[y] = job->pixels + row_bytes * y;
    png_read_image(job->png, job->rows);
    png_read_end(job->png, nullptr);
    // Filled only after png_read_end, so an error in the trailing chunks leaves the caller's
    // result empty.
    out->rgba = job->pixels;
    out->width = (int32_t)width;
    out->height = (int32_t)height;
    // Ownership has moved to out; without this the caller's cleanup would free the returned
    // pixels.
    job->pixels = nullptr;
    return 1;
}

} // namespace

int png_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, char* err,
                   size_t err_size) {
    return write_png(path, rgba, width, height, PNG_COLOR_TYPE_RGBA, nullptr, 0, err, err_size);
}

int png_write_indexed(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                      const uint8_t* palette_rgba, int32_t colours, char* err, size_t err_size) {
    if (colours < 1 || colours > 256) {
        set_err(err, err_size, "palette size out of range");
        return 0;
    }
    return write_png(path, indices, width, height, PNG_COLOR_TYPE_PALETTE, palette_rgba, colours, err, err_size);
}

int png_read_rgba(const char* path, int32_t max_width, int32_t max_height, png_pixels* out, char* err,
                  size_t err_size) {
    *out = {};
    // A caller can lower the limit but not raise it above PNG_LIMIT_SIDE.
    if (max_width > PNG_LIMIT_SIDE) max_width = PNG_LIMIT_SIDE;
    if (max_height > PNG_LIMIT_SIDE) max_height = PNG_LIMIT_SIDE;
    png_job job = {};
    job.err = err;
    job.err_size = err_size;
    if (err_size) err[0] = 0;
    job.file = fopen(path, "rb");
    if (!job.file) {
        set_err(err, err_size, strerror(errno));
        return 0;
    }
    uint8_t signature[8];
    int ok = 0;
    if (fread(signature, 1, 8, job.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        set_err(err, err_size, "not a PNG file");
    } else {
        // libpng expects to read the signature itself, so the eight bytes taken above must be
        // given back.
        rewind(job.file);
        job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
        if (job.png) job.info = png_create_info_struct(job.png);
        if (!job.info) set_err(err, err_size, "out of memory");
        else ok = read_steps(&job, max_width, max_height, out);
        png_destroy_read_struct(&job.png, &job.info, nullptr);
    }
    fclose(job.file);
    // Reached on success and failure alike once the file is open; free accepts the null pointers
    // left by an early failure.
    free(job.rows);
    free(job.pixels);
    return ok;
}

// Clearing the structure makes a second call harmless, and the empty result of a failed read may
// be passed too.
void png_pixels_free(png_pixels* image) {
    free(image->rgba);
    *image = {};
}
