// The frame log and the run record: per-vsync F lines with S and M lines on changes, file
// loads, pad changes, checkpoints, resets and the exit; the JSON record written at exit;
// the sequences behind both, kept (and saved in states) whether or not a file was asked for.
// The log is written at its path as the run goes; the record is written whole at the exit,
// under a temporary name, so that a reader finds the previous record or the new one.
#include "runtime/debug/framelog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/game_view.h"
#include "runtime/core/host.h"
#include "runtime/core/log.h"
#include "runtime/core/output_file.h"
#include "runtime/core/sha.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/rand.h"

// How the frame log's lines begin, its path for %s.
#define LOG_HEAD "--log %s"

namespace {

// A growable array that owns its items through malloc. All zeros is a valid empty sequence, which
// is how the globals below start. Entries are moved by realloc and saved in states as raw bytes,
// so T must be plain data, and a change to its layout changes the state format.
template <typename T>
struct sequence {
    T* items;
    uint64_t count;
    uint64_t capacity;
};

// Starts at 16 entries and doubles.
template <typename T>
T* append(sequence<T>& s) {
    if (s.count == s.capacity) {
        uint64_t capacity = s.capacity ? s.capacity * 2 : 16;
        // realloc may move the entries, so a pointer returned by an earlier append must not be
        // used after the next one. For the first entry items is null and realloc acts as malloc.
        auto* grown = (T*)realloc(s.items, capacity * sizeof(T));
        if (!grown) port_fatal("framelog: out of memory");
        s.items = grown;
        s.capacity = capacity;
    }
    T* item = &s.items[s.count++];
    *item = T{};
    return item;
}

output_file log_output, record_output;
const char* log_path;    // as checked; nullptr for none
const char* record_path;
bool opened;             // framelog_open ran: the exit writes the files
FILE* log_file;          // log_output's stream while the log is open
sequence<framelog_stage_entry> stages;
sequence<framelog_map_entry> maps;
sequence<framelog_checkpoint_entry> checkpoints;
sequence<framelog_input> inputs;

// What was last recorded. framelog_frame and framelog_note_input compare against it and append
// only on a change. It is saved with the sequences, so a run resumed from a state goes on without
// repeating entries.
struct sampling {
    int32_t sampled;
    int32_t inputs_used;
    int32_t last_stage;
    int32_t last_file;
    int32_t last_map;
    uint16_t last_buttons[2];
    uint8_t last_connected[2];
} sample = {0, 0, 0, 0, 0, {0, 0}, {1, 0}}; // port 0 is connected at power-on, port 1 not

// One buffer, allocated at the first snapshot and reused by the later ones; each snapshot
// overwrites what earlier callers were given.
uint8_t* gamestate_image;

// The index is the bit number in the buttons mask: 0x4008 has bits 3 and 14 set, which are START
// and CROSS.
const char* const button_names[16] = {"SELECT", "L3",   "R3", "START", "UP", "RIGHT",    "DOWN",   "LEFT",
                                      "L2",     "R2",   "L1", "R1",    "TRIANGLE", "CIRCLE", "CROSS", "SQUARE"};

uint8_t* take_gamestate_image() {
    if (!gamestate_image) {
        gamestate_image = (uint8_t*)malloc(GAMESTATE_SIZE);
        if (!gamestate_image) port_fatal("framelog: out of memory");
    }
    gamestate_snapshot(gamestate_image);
    return gamestate_image;
}

void sha1_text(const uint8_t* data, size_t size, char out[41]) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data, size);
    uint8_t digest[20];
    sha1_final(&ctx, digest);
    sha1_hex(digest, out);
}

void write_json_string(FILE* f, const char* text) {
    fputc('"', f);
    for (const char* c = text; *c; c++) {
        unsigned char b = (unsigned char)*c;
        if (b < 0x20)
            fprintf(f, "\\u%04x", b);
        else if (b == '"' || b == '\\')
            fprintf(f, "\\%c", b);
        else
            fputc(b, f);
    }
    fputc('"', f);
}

// A list member: its entries one per line, or "[]" when empty; the caller ends the line.
template <typename T>
void write_list(FILE* f, const char* name, const sequence<T>& s, void (*entry)(FILE*, const T&)) {
    fprintf(f, " \"%s\": [", name);
    for (uint64_t i = 0; i < s.count; i++) {
        // The comma goes before every entry but the first, so none is left trailing, which JSON
        // forbids.
        fputs(i ? ",\n  " : "\n  ", f);
        entry(f, s.items[i]);
    }
    fputs(s.count ? "\n ]" : "]", f);
}

void write_checkpoint(FILE* f, const framelog_checkpoint_entry& c) {
    fputs("{\"name\": ", f);
    write_json_string(f, c.name ? c.name : "");
    fprintf(f, ", \"frame\": %ld, \"stage\": %d, \"map\": %u, \"random_index\": %d", (long)c.frame, c.stage,
            (uint32_t)c.map, c.random_index);
    // Without an image no digests were taken, so "image": false stands in their place. The digests
    // are written without escaping, which is why loaded ones are checked by is_digest_text.
    if (c.image)
        fprintf(f, ", \"gamestate_sha1\": \"%s\", \"gamestate_sha1_stable\": \"%s\"}", c.sha1, c.stable_sha1);
    else
        fputs(", \"image\": false}", f);
}

void write_stage(FILE* f, const framelog_stage_entry& e) {
    fprintf(f, "{\"frame\": %ld, \"stage\": %d, \"file\": %d}", (long)e.frame, e.stage, e.file);
}

void write_map(FILE* f, const framelog_map_entry& e) { fprintf(f, "{\"frame\": %ld, \"map\": %u}", (long)e.frame, (uint32_t)e.map); }

void write_input(FILE* f, const framelog_input& e) {
    fprintf(f, "{\"frame\": %ld, ", (long)e.frame);
    // Port and connection are written only when they differ from the usual case: a missing "port"
    // means port 0 and a missing "connected" means connected. Port 0 with mask 0x4008 at frame 12
    // gives {"frame": 12, "buttons": ["CROSS", "START"]}.
    if (e.port == 1) fprintf(f, "\"port\": %d, ", e.port);
    if (!e.connected) fputs("\"connected\": false, ", f);
    fputs("\"buttons\": [", f);
    // The names in alphabetical order.
    const char* pressed[16];
    int n = 0;
    for (int bit = 0; bit < 16; bit++)
        if (e.buttons & (1u << bit)) pressed[n++] = button_names[bit];
    // The elements are themselves pointers, so the comparison receives pointers to them and must
    // dereference once before strcmp.
    qsort(pressed, (size_t)n, sizeof pressed[0],
          [](const void* a, const void* b) { return strcmp(*(const char* const*)a, *(const char* const*)b); });
    for (int i = 0; i < n; i++) fprintf(f, "%s\"%s\"", i ? ", " : "", pressed[i]);
    fputs("]}", f);
}

// Runs at the exit, so a failure is only logged and never stops the program.
void write_record(int status, const char* reason) {
    char why[DURABLE_PATH_SIZE + 128];
    if (!output_file_open(&record_output, why, sizeof why)) {
        port_log("framelog: --record %s: cannot write: %s", record_path, why);
        return;
    }
    FILE* f = record_output.stream;
    fprintf(f, "{\n \"runner\": \"port\",\n \"status\": %d,\n \"reason\": ", status);
    write_json_string(f, reason);
    fprintf(f, ",\n \"frames\": %ld,\n", (long)port_frames);
    write_list(f, "checkpoints", checkpoints, write_checkpoint);
    fputs(",\n", f);
    write_list(f, "overlay_sequence", stages, write_stage);
    fputs(",\n", f);
    write_list(f, "map_sequence", maps, write_map);
    // The member is left out when framelog_note_input never took a pad report. If reports came but
    // nothing changed, it is there as an empty list.
    if (sample.inputs_used) {
        fputs(",\n", f);
        write_list(f, "inputs", inputs, write_input);
    }
    fputs("\n}\n", f);
    // The writes above leave errno as the last failed one set it.
    if (ferror(f)) output_file_failed(&record_output);
    if (int error = output_file_close(&record_output)) {
        output_file_reason(&record_output, error, why, sizeof why);
        port_log("framelog: --record %s: %s: %s", record_path, record_output.shared ? "not written" : "write error",
                 why);
    }
}

// A count from the file must fit in what is left of it before anything is allocated.
uint64_t loaded_count(state_stream* s, uint64_t count, size_t entry_size, const char* tag) {
    // Dividing what is left avoids the overflow that count * entry_size could have with a corrupt
    // count. With 100 bytes left and 32-byte entries, 3 passes and 4 fails.
    if (count > state_bytes_left(s) / entry_size)
        state_fail(s, "block %s: %llu entries of %zu bytes in %zu bytes left (truncated)", tag,
                   (unsigned long long)count, entry_size, state_bytes_left(s));
    return count;
}

// Frees only the names; the caller frees the array itself afterwards.
void drop_checkpoint_names(sequence<framelog_checkpoint_entry>& seq) {
    for (uint64_t i = 0; i < seq.count; i++) free(seq.items[i].name);
}

// A digest as the record writes it unchecked: 40 lower-case hexadecimal digits and a NUL.
bool is_digest_text(const char text[41]) {
    // A NUL before position 40 fails this test as well, so a shorter text is refused.
    for (int i = 0; i < 40; i++)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
    return text[40] == 0;
}

// The index of the first loaded checkpoint whose digests are not digest texts, else -1.
int64_t bad_checkpoint(const framelog_checkpoint_entry* items, uint64_t count) {
    // Entries without an image are passed over, since write_checkpoint does not print their
    // digests.
    for (uint64_t i = 0; i < count; i++)
        if (items[i].image && !(is_digest_text(items[i].sha1) && is_digest_text(items[i].stable_sha1)))
            return (int64_t)i;
    return -1;
}

// "count" and the entries; loading replaces the sequence by exactly the saved entries, once
// they were read whole and bad (when given) found none (drop frees what the old entries own).
template <typename T>
void sequence_blocks(state_stream* s, const char* tag, sequence<T>& seq, void (*drop)(sequence<T>&) = nullptr,
                     int64_t (*bad)(const T*, uint64_t) = nullptr) {
    // When saving, this is the current count; when loading, state_block replaces it with the saved
    // one.
    uint64_t count = seq.count;
    state_block(s, "count", &count, 8);
    if (!state_is_loading(s)) {
        state_block(s, tag, seq.items, count * sizeof(T));
        return;
    }
    loaded_count(s, count, sizeof(T), tag);
    // malloc(0) may return null, which would look like running out of memory, so an empty sequence
    // still gets room for one entry. The capacity set at the end counts that entry.
    auto* items = (T*)malloc(count ? count * sizeof(T) : sizeof(T));
    if (!items) port_fatal("framelog: out of memory");
    state_block(s, tag, items, count * sizeof(T));
    // The entries are judged before the old sequence is touched, so a refused state leaves the
    // current one whole. state_fail must not return here, or the freed items would be installed
    // below.
    if (int64_t at = bad ? bad(items, count) : -1; at >= 0) {
        free(items);
        state_fail(s, "block %s: entry %lld holds a digest that is not 40 lower-case hexadecimal digits", tag, (long long)at);
    }
    // The names are reached through the old items, so they have to be freed before the array.
    if (drop) drop(seq);
    free(seq.items);
    seq = {items, count, count ? count : 1};
}

// Names cannot travel inside the raw entries, so they follow them, one length and text per
// checkpoint in the same order.
void checkpoint_blocks(state_stream* s) {
    bool loading = state_is_loading(s);
    sequence_blocks(s, "checkpoints", checkpoints, drop_checkpoint_names, bad_checkpoint);
    if (loading) // the name fields hold the saving run's pointers
        for (uint64_t i = 0; i < checkpoints.count; i++) checkpoints.items[i].name = nullptr;
    // All name fields were cleared before the first name is read. If reading stops midway, the
    // remaining ones are null, which free accepts and write_checkpoint prints as an empty string,
    // instead of pointers from another run.
    for (uint64_t i = 0; i < checkpoints.count; i++) {
        framelog_checkpoint_entry& c = checkpoints.items[i];
        // The terminating NUL is not saved: "boot" is stored as length 4 and four bytes, and
        // loading adds the NUL again.
        uint64_t length = loading ? 0 : strlen(c.name);
        state_block(s, "len", &length, 8);
        if (!loading) {
            state_block(s, "checkpoint_name", c.name, length);
            continue;
        }
        // This bound also keeps length + 1 below from wrapping to 0.
        loaded_count(s, length, 1, "checkpoint_name");
        auto* name = (char*)malloc(length + 1);
        if (!name) port_fatal("framelog: out of memory");
        state_block(s, "checkpoint_name", name, length);
        name[length] = 0;
        c.name = name;
    }
}

} // namespace

// Called first, before framelog_hold and framelog_open, which rely on the paths set here. The
// pointers are kept, not copied, so both strings must last until the record is written at the
// exit. Null means that output is not wanted.
bool framelog_check(const char* log, const char* record) {
    char why[256];
    log_path = log;
    record_path = record;
    if (log && !output_file_prepare(&log_output, "--log", log, OUTPUT_AS_IT_GOES,
                                    "the path of a file to write the frame log to", why, sizeof why)) {
        port_log(LOG_HEAD ": %s", log, why);
        return false;
    }
    if (record && !output_file_prepare(&record_output, "--record", record, OUTPUT_WHOLE,
                                       "the path of a file to write the run record to", why, sizeof why)) {
        port_log("--record %s: %s", record, why);
        return false;
    }
    return true;
}

bool framelog_hold() { return !log_path || output_file_hold(&log_output, LOG_HEAD); }

bool framelog_open() {
    // Without a log there is nothing to start, yet opened must become true, or
    // framelog_write_record would skip the record as well. With a log it stays false until the
    // start succeeds.
    opened = !log_path;
    if (opened) return true;
    if (!output_file_start(&log_output, LOG_HEAD)) return false;
    // Line-buffered, the log loses at most the current line, however the run ends.
    log_file = log_output.stream;
    stream_set_buffer(log_file);
    // A failed header write is noted on the output but does not fail the opening.
    if (fputs("# quilmo port frame log 1 (port/README.md)\n", log_file) == EOF) output_file_failed(&log_output);
    opened = true;
    return true;
}

// Adds the newline itself. Without an open log it does nothing, so callers need no test of their
// own and the sequences are kept either way.
void framelog_printf(const char* fmt, ...) {
    if (!log_file) return;
    va_list ap;
    va_start(ap, fmt);
    // The newline is not tried when the text already failed, so output_file_failed is called with
    // the errno of the first failure.
    const bool failed = vfprintf(log_file, fmt, ap) < 0 || fputc('\n', log_file) == EOF;
    va_end(ap);
    if (failed) output_file_failed(&log_output);
}

void framelog_frame() {
    int32_t stage = game_stage();
    int32_t file = (int32_t)game_file();
    int32_t map = game_map();
    uint32_t prims = 0;
    uint32_t hash = gpu_take_prim_hash(&prims);
    long frame = (long)port_frames;
    framelog_printf("F %ld st %d fl %d map 0x%X prims %u hash %08x", frame, stage, file, (uint32_t)map, prims, hash);
    // On the first call sampled is 0, which forces an entry even if stage and file equal the zeros
    // that sample starts with. A change of file alone also makes an S line.
    if (!sample.sampled || stage != sample.last_stage || file != sample.last_file) {
        *append(stages) = {port_frames, stage, file};
        framelog_printf("S %ld stage %d file %d", frame, stage, file);
        sample.last_stage = stage;
        sample.last_file = file;
    }
    // The map is compared on its own: a new stage on the same map gives an S line and no M line.
    if (!sample.sampled || map != sample.last_map) {
        *append(maps) = {port_frames, map, 0};
        framelog_printf("M %ld map 0x%X", frame, (uint32_t)map);
        sample.last_map = map;
    }
    // Set only after both tests, because each of them reads it.
    sample.sampled = 1;
}

void framelog_load(uint32_t tier, uint32_t file_id, const char* name, uint32_t word0, uint32_t size) {
    framelog_printf("L %ld tier %u file 0x%X %s word0 0x%08X size 0x%X", (long)port_frames, tier, file_id,
                    name ? name : "(data)", word0, size);
}

void framelog_note_input(int port, int connected, uint16_t buttons) {
    if (port < 0 || port > 1) return;
    // Set before the test for a change, so that even a report that changes nothing makes the
    // record carry "inputs".
    sample.inputs_used = 1;
    // Port 0 counts as connected whatever the caller says; only port 1 can be unplugged.
    if (port == 0) connected = 1;
    connected = connected != 0;
    // An unplugged pad has no buttons. Port 1 starts unplugged with mask 0, so a report of
    // unplugged with 0x4000 becomes 0 and adds no entry.
    if (!connected) buttons = 0;
    if (buttons == sample.last_buttons[port] && connected == sample.last_connected[port]) return;
    *append(inputs) = {port_frames, buttons, (uint8_t)port, (uint8_t)connected, 0};
    sample.last_buttons[port] = buttons;
    sample.last_connected[port] = (uint8_t)connected;
    long frame = (long)port_frames;
    if (port == 0)
        framelog_printf("I %ld buttons 0x%04X", frame, buttons);
    else if (connected)
        framelog_printf("I %ld port %d buttons 0x%04X", frame, port, buttons);
    else
        framelog_printf("I %ld port %d none", frame, port);
}

uint16_t framelog_last_buttons(int port) { return port == 0 || port == 1 ? sample.last_buttons[port] : 0; }

// Appends the entry first and fills it in place; the pointer stays good because nothing else is
// appended to checkpoints meanwhile. The name is a private copy, which drop_checkpoint_names frees
// when a state is loaded. With image 0 the digest fields stay empty.
void framelog_checkpoint(const char* name, int image) {
    framelog_checkpoint_entry* c = append(checkpoints);
    c->name = strdup(name);
    if (!c->name) port_fatal("framelog: out of memory");
    c->frame = port_frames;
    c->stage = game_stage();
    c->map = game_map();
    c->random_index = game_random_index();
    c->image = image != 0;
    long frame = (long)port_frames;
    if (image) {
        framelog_gamestate_sha1(c->sha1, c->stable_sha1);
        framelog_printf("C %ld %s stage %d map 0x%X rnd %d sha1 %s stable %s", frame, name, c->stage, (uint32_t)c->map,
                        c->random_index, c->sha1, c->stable_sha1);
    } else {
        framelog_printf("C %ld %s stage %d map 0x%X rnd %d image false", frame, name, c->stage, (uint32_t)c->map,
                        c->random_index);
    }
}

void framelog_reset() { framelog_printf("R %ld reset", (long)port_frames); }

// The result is the shared snapshot buffer: the caller must not free it, and the next snapshot or
// digest overwrites it.
const uint8_t* framelog_gamestate_copy() { return take_gamestate_image(); }

// Both digests come from one snapshot. The full one must be taken first, because the volatile
// ranges are then zeroed in the shared buffer itself, not in a copy.
void framelog_gamestate_sha1(char sha1[41], char stable_sha1[41]) {
    uint8_t* image = take_gamestate_image();
    sha1_text(image, GAMESTATE_SIZE, sha1);
    // The stable digest leaves out the bytes that change every frame whatever the game does.
    const byte_range* ranges = gamestate_volatile_ranges();
    for (int i = 0; i < gamestate_volatile_count(); i++) {
        const byte_range& r = ranges[i];
        // The end is exclusive, so 0x10..0x14 clears four bytes. An empty or reversed range is
        // refused along with one past the image, since the memset length would be zero or wrap to
        // a huge value.
        if (r.start >= r.end || r.end > GAMESTATE_SIZE)
            port_fatal("state: volatile range 0x%X..0x%X is outside the game-state image", (unsigned)r.start,
                       (unsigned)r.end);
        memset(image + r.start, 0, r.end - r.start);
    }
    sha1_text(image, GAMESTATE_SIZE, stable_sha1);
}

uint32_t framelog_random_index() { return rand_state_get(); }

void framelog_write_record(int status, const char* reason) {
    // If framelog_open never ran or could not start the log, neither the X line nor the record is
    // written.
    if (!opened) return;
    if (!reason) reason = "";
    framelog_printf("X %ld status %d %s", (long)port_frames, status, reason);
    if (log_file) {
        // Cleared before the close, so that a later framelog_printf does nothing instead of
        // writing to a closed stream.
        log_file = nullptr;
        if (int error = output_file_close(&log_output))
            port_log("framelog: --log %s: write error: %s; the lines before it are kept", log_path, strerror(error));
    }
    if (record_path) write_record(status, reason);
}

// One function serves saving and loading, so the order, tags and sizes here are the format: both
// directions must pass through the same blocks.
void framelog_state(state_stream* s) {
    sequence_blocks(s, "overlay_seq", stages);
    sequence_blocks(s, "map_seq", maps);
    checkpoint_blocks(s);
    sequence_blocks(s, "inputs", inputs);
    state_block(s, "port_sampled", &sample.sampled, 4);
    state_block(s, "port_inputs_used", &sample.inputs_used, 4);
    state_block(s, "port_last_stage", &sample.last_stage, 4);
    state_block(s, "port_last_file", &sample.last_file, 4);
    state_block(s, "port_last_map", &sample.last_map, 4);
    // Four bytes cover the two 16-bit masks of both ports, and two bytes below cover the two
    // connection flags.
    state_block(s, "port_last_buttons", sample.last_buttons, 4);
    state_block(s, "port_last_connected", sample.last_connected, 2);
}
