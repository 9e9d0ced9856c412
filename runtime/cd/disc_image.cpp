// Opens the user's disc image, checks it by SHA-1 against the accepted disc (remembering
// earlier checks in "disc-stamps"), and reads its raw sectors by number.
#include "runtime/cd/disc_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/host.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/sha.h"
#include "runtime/core/user_file.h"

namespace {

constexpr size_t path_capacity = 4096;       // 4095 characters and the NUL
constexpr size_t cue_line_capacity = 1024;    // 1023 characters
constexpr size_t stamp_line_capacity = 4224;  // 4223 characters
constexpr size_t hash_chunk = 256 * 2352;

int image_fd = -1;
uint32_t image_sectors;
uint64_t image_bytes;
char image_path[path_capacity];
char image_digest[41];
bool identified_by_data;
const disc_info* checked_disc;
int speed_choice; // 0 realistic, 1 instant

// Reads one line, keeping its newline, into buf and its length (the newline included) into
// *length; the rest of a line longer than the buffer is consumed and dropped (overlong is
// set) so that it never reads as a line of its own. A NUL is an ordinary byte of its line:
// text functions see the line up to it, and the next line is read as usual.
bool read_line(FILE* f, char* buf, size_t size, size_t* length, bool* overlong) {
    *overlong = false;
    size_t n = 0;
    int c = EOF;
    while (n + 1 < size && (c = getc(f)) != EOF) {
        buf[n++] = (char)c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    *length = n;
    if (n == 0 && c == EOF) return false;
    if (c == '\n' || c == EOF) return true;
    while ((c = getc(f)) != EOF && c != '\n') *overlong = true;
    return true;
}

void strip_newline(char* line) { line[strcspn(line, "\r\n")] = '\0'; }

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

bool is_name_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name of a FILE line (after "FILE" and its blanks); false when it cannot be read.
bool file_line_name(const char* p, char* name, size_t size) {
    p = skip_blanks(p);
    const char* end;
    if (*p == '"') {
        p++;
        end = strchr(p, '"');
        if (!end) return false;
    } else {
        end = p;
        while (*end && !is_name_end(*end)) end++;
        if (!*end) return false;
    }
    size_t n = (size_t)(end - p);
    if (n == 0 || n >= size) return false;
    memcpy(name, p, n);
    name[n] = '\0';
    return true;
}

// A FILE line's name as a path: beside the sheet unless absolute. False when it does not fit,
// where a cut path would name some other file.
bool cue_file_path(const char* cue_path, const char* name, char* out, size_t size) {
    size_t dir_length = 0;
    if (name[0] != '/')
        if (const char* slash = sys_path_last_separator(cue_path)) dir_length = (size_t)(slash - cue_path) + 1;
    if (dir_length + strlen(name) >= size) return false;
    memcpy(out, cue_path, dir_length);
    strcpy(out + dir_length, name);
    return true;
}

// The sheet read as a file: a regular file's stream, else nullptr with the kind and errno.
FILE* open_cue(const char* cue_path, user_file_kind* kind) {
    const user_file cue = user_file_open_read(cue_path);
    *kind = cue.kind;
    if (cue.kind == USER_FILE_NO_OPEN) return nullptr;
    if (cue.kind != USER_FILE_REGULAR) {
        if (cue.fd >= 0) sys_close(cue.fd);
        return nullptr;
    }
    FILE* f = fdopen(cue.fd, "r");
    if (!f) {
        const int error = errno;
        sys_close(cue.fd);
        errno = error;
        *kind = USER_FILE_NO_OPEN;
    }
    return f;
}

bool is_file_line(const char* p) { return strncmp(p, "FILE", 4) == 0 && (p[4] == ' ' || p[4] == '\t'); }

void stamp_of(const char* image_path, const sys_stat& st, char* stamp, size_t size) {
    char resolved[path_capacity];
    const char* path = sys_realpath(image_path, resolved, sizeof resolved) ? resolved : image_path;
    snprintf(stamp, size, "%lld %lld.%09ld %llu %llu %s", (long long)st.size, (long long)st.mtime_sec,
             (long)st.mtime_nsec, (unsigned long long)st.device, (unsigned long long)st.inode, path);
}

// The path of "disc-stamps" in the cache folder; false when there is none or it does not fit.
bool stamps_path(char* out, size_t size) {
    char dir[path_capacity];
    if (!cache_dir(dir, sizeof dir)) return false;
    int n = snprintf(out, size, "%s/disc-stamps", dir);
    return n > 0 && (size_t)n < size;
}

const char* after_fifth_space(const char* line) {
    for (int spaces = 0; *line; line++)
        if (*line == ' ' && ++spaces == 5) return line + 1;
    return nullptr;
}

// A stamps line of this image that vouches: its digest is the accepted one, or any digest when
// there is none to compare. The line's digest goes to digest.
bool stamp_vouches(const char* stamp, const char* accepted_sha1, char digest[41]) {
    char path[path_capacity];
    if (!stamps_path(path, sizeof path)) return false;
    FILE* f = fopen(path, "r");
    if (!f) return false;
    static char line[stamp_line_capacity];
    size_t length;
    bool overlong, vouched = false;
    while (!vouched && read_line(f, line, sizeof line, &length, &overlong)) {
        strip_newline(line);
        if (overlong || strlen(line) < 42 || line[40] != ' ' || strcmp(line + 41, stamp) != 0) continue;
        vouched = !accepted_sha1[0] || strncmp(line, accepted_sha1, 40) == 0;
        if (vouched) snprintf(digest, 41, "%.40s", line);
    }
    fclose(f);
    return vouched;
}

// Rewrites "disc-stamps" as a durable file: the old lines but this image's path, then the new
// one. Any failure leaves the cache as it was (the next start hashes again).
void stamp_remember(const char* digest, const char* stamp) {
    char dir[path_capacity], path[path_capacity];
    if (!cache_dir(dir, sizeof dir) || sys_make_dirs(dir) != 0 || !stamps_path(path, sizeof path)) return;
    durable_file out;
    if (durable_open(&out, path, 0666) != DURABLE_OK) return;
    static char own_line[stamp_line_capacity + 48];
    snprintf(own_line, sizeof own_line, "%s %s", digest, stamp);
    const char* own_path = after_fifth_space(own_line);
    if (FILE* in = fopen(path, "r")) {
        static char line[stamp_line_capacity];
        size_t length;
        bool overlong;
        while (read_line(in, line, sizeof line, &length, &overlong)) {
            if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
            if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
            const char* line_path = after_fifth_space(line);
            if (overlong || (line_path && own_path && strcmp(line_path, own_path) == 0)) continue;
            // Other lines are kept whole, a NUL in them included.
            fwrite(line, 1, length, out.out);
            fputc('\n', out.out);
        }
        fclose(in);
    }
    fprintf(out.out, "%s\n", own_line);
    durable_commit(&out);
}

} // namespace

bool disc_path_is_cue(const char* path) {
    size_t n = strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".cue") == 0;
}

disc_cue_result disc_cue_read(const char* cue_path, disc_cue* out) {
    memset(out, 0, sizeof *out);
    FILE* f = open_cue(cue_path, &out->kind);
    if (!f) {
        out->error = errno;
        return out->kind == USER_FILE_NO_OPEN ? DISC_CUE_CANNOT_OPEN : DISC_CUE_NOT_A_FILE;
    }
    char line[cue_line_capacity], name[cue_line_capacity];
    size_t length;
    bool have_name = false, bad = false, overlong;
    while (!bad && read_line(f, line, sizeof line, &length, &overlong)) {
        const char* p = skip_blanks(line);
        if (strncmp(p, "TRACK", 5) == 0) {
            out->tracks++;
            if (strstr(p, "MODE2/2352")) out->mode2 = 1;
        } else if (!have_name && is_file_line(p)) {
            // A bare name needs its end in the line: the cut-off part of an overlong line has none.
            have_name = file_line_name(p + 4, name, sizeof name);
            if (!have_name) {
                strip_newline(line);
                snprintf(out->line, sizeof out->line, "%s", line);
                bad = true;
            }
        }
    }
    fclose(f);
    if (bad) return DISC_CUE_BAD_FILE_LINE;
    if (!have_name) return DISC_CUE_NO_FILE_LINE;
    return cue_file_path(cue_path, name, out->image, sizeof out->image) ? DISC_CUE_OK : DISC_CUE_PATH_TOO_LONG;
}

void disc_cue_each_file(const char* cue_path, void (*each)(const char* path, void* context), void* context) {
    user_file_kind kind;
    FILE* f = open_cue(cue_path, &kind);
    if (!f) return;
    char line[cue_line_capacity], name[cue_line_capacity], path[path_capacity];
    size_t length;
    bool overlong;
    while (read_line(f, line, sizeof line, &length, &overlong)) {
        const char* p = skip_blanks(line);
        if (is_file_line(p) && file_line_name(p + 4, name, sizeof name) && cue_file_path(cue_path, name, path, sizeof path))
            each(path, context);
    }
    fclose(f);
}

disc_verdict disc_verify(int fd, const char* image_path, const sys_stat& st, const char* accepted_sha1,
                         char digest[41], int* error) {
    char stamp[stamp_line_capacity];
    stamp_of(image_path, st, stamp, sizeof stamp);
    bool compared = accepted_sha1[0] != 0;
    if (stamp_vouches(stamp, accepted_sha1, digest)) return compared ? DISC_ACCEPTED_BY_STAMP : DISC_NOT_COMPARED;
    static uint8_t chunk[hash_chunk];
    sha1_ctx ctx;
    sha1_init(&ctx);
    for (int64_t offset = 0;;) {
        int64_t n = sys_pread(fd, chunk, sizeof chunk, offset);
        if (n < 0) {
            *error = errno;
            return DISC_READ_FAILED;
        }
        if (n == 0) break;
        sha1_update(&ctx, chunk, (size_t)n);
        offset += n;
    }
    uint8_t sum[20];
    sha1_final(&ctx, sum);
    sha1_hex(sum, digest);
    if (compared && strcmp(digest, accepted_sha1) != 0) return DISC_REFUSED;
    stamp_remember(digest, stamp);
    return compared ? DISC_ACCEPTED : DISC_NOT_COMPARED;
}

namespace {

// The sheet, the image (the file opened, read as the game goes, and what its path names) and the
// sheet's other tracks: files the run reads, which no output of it replaces.
void keep_disc_files(const char* path, const char* image, const sys_stat& st) {
    kept_files_add_open(st.device, st.inode, KEPT_READ, image, "the disc image");
    kept_files_add(image, KEPT_READ, "the disc image");
    if (!disc_path_is_cue(path)) return;
    kept_files_add(path, KEPT_READ, "the disc's .cue sheet");
    disc_cue_each_file(
        path, [](const char* track, void*) { kept_files_add(track, KEPT_READ, "a track of the disc"); }, nullptr);
}

} // namespace

void disc_open(const char* path, int check) { disc_open_as(path, check, accepted_disc); }

void disc_open_as(const char* path, int check, const disc_info& accepted) {
    static disc_cue cue;
    char refusal[256];
    const char* image = path;
    if (disc_path_is_cue(path)) {
        switch (disc_cue_read(path, &cue)) {
        case DISC_CUE_CANNOT_OPEN: port_fatal("disc: cannot open %s: %s", path, strerror(cue.error));
        case DISC_CUE_NOT_A_FILE:
            user_file_refusal(cue.kind, "the path of the disc's .cue sheet or .bin image", refusal, sizeof refusal);
            port_fatal("disc: %s: %s", path, refusal);
        case DISC_CUE_BAD_FILE_LINE: port_fatal("disc: %s: cannot read the FILE line: %s", path, cue.line);
        case DISC_CUE_NO_FILE_LINE: port_fatal("disc: %s: no FILE line", path);
        case DISC_CUE_PATH_TOO_LONG: port_fatal("disc: %s: path too long", path);
        case DISC_CUE_OK: break;
        }
        if (cue.tracks != 1 || !cue.mode2)
            port_log("disc: warning: %s: expected one MODE2/2352 track, found %d track(s)%s", path, cue.tracks,
                     cue.mode2 ? "" : " and no MODE2/2352");
        image = cue.image;
    }
    const user_file opened = user_file_open_read(image);
    if (opened.kind == USER_FILE_NO_OPEN) port_fatal("disc: cannot open %s: %s", image, strerror(errno));
    if (user_file_refusal(opened.kind, "the path of the disc's .bin image", refusal, sizeof refusal))
        port_fatal("disc: %s: %s", image, refusal);
    const int fd = opened.fd;
    const sys_stat& st = opened.st;
    keep_disc_files(path, image, st);
    if (st.size % 2352 != 0)
        port_log("disc: warning: %s: %lld bytes is not a whole number of 2352-byte sectors", image, (long long)st.size);
    image_fd = fd;
    image_sectors = (uint32_t)(st.size / 2352);
    image_bytes = (uint64_t)st.size;
    snprintf(image_path, sizeof image_path, "%s", image);
    if (check == DISC_CHECK_OFF) {
        port_log("disc: %s: %u sectors, SHA-1 not checked (--no-disc-check)", image, image_sectors);
    } else {
        int error = 0;
        disc_verdict verdict = disc_verify(fd, image, st, accepted.sha1, image_digest, &error);
        if (verdict == DISC_READ_FAILED) port_fatal("disc: reading %s: %s", image, strerror(error));
        bool accepted_now = verdict == DISC_ACCEPTED || verdict == DISC_ACCEPTED_BY_STAMP;
        if (accepted_now) checked_disc = &accepted;
        if (verdict == DISC_NOT_COMPARED) {
            identified_by_data = check == DISC_CHECK_ON;
            port_log("disc: %s: %u sectors, SHA-1 %s (no accepted digest in this build: identified by its data)", image,
                     image_sectors, image_digest);
        } else if (accepted_now) {
            port_log("disc: %s: %u sectors, SHA-1 %s (%s)", image, image_sectors, accepted.sha1, accepted.label);
        } else if (check == DISC_CHECK_REPORT) {
            port_log("disc: %s: %u sectors, SHA-1 %s (not the accepted disc)", image, image_sectors, image_digest);
        } else {
            port_fatal("disc: %s is not an accepted Quillmoor disc: SHA-1 %s, expected %s (%s) (--no-disc-check runs it anyway)",
                       image, image_digest, accepted.sha1, accepted.label);
        }
    }
    cd_set_sector_reader(disc_read_sector);
}

bool disc_read_sector(uint32_t lba, uint8_t* raw) {
    if (image_fd < 0 || lba >= image_sectors) return false;
    return sys_pread(image_fd, raw, 2352, (int64_t)lba * 2352) == 2352;
}

const disc_info* disc_checked() { return checked_disc; }
uint32_t disc_sector_count() { return image_sectors; }
const char* disc_image_path() { return image_fd < 0 ? nullptr : image_path; }
uint64_t disc_image_bytes() { return image_bytes; }
const char* disc_digest() { return image_digest; }
bool disc_identified_by_data() { return identified_by_data; }

int cd_speed_set(const char* speed) {
    if (strcmp(speed, "realistic") == 0)
        speed_choice = 0;
    else if (strcmp(speed, "instant") == 0)
        speed_choice = 1;
    else
        return 0;
    cd_set_instant(speed_choice);
    return 1;
}

void fast_loading_set(int factor) {
    cd_set_instant(factor == 0 ? 1 : speed_choice);
    cd_set_speed_factor(factor == 0 ? 1 : factor);
}
