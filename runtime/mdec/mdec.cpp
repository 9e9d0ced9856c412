// The motion decoder: MPEG-1 style run-level coding, dequantisation by the console's
// matrices, a fixed-point inverse DCT and colour conversion, one 16 x 16 macroblock at a time.
#include "runtime/mdec/mdec.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

// Turns a compressed frame into pixels in two stages that meet in one halfword format, run in the
// top six bits and signed level in the low ten. mdec_vlc_decode expands the bitstream into a
// command word and halfwords in the caller's buffer. mdec_set_input points the global mdec state
// at such a buffer, and mdec_read_output then pulls macroblocks from it as the caller asks for
// pixels. A macroblock takes six blocks, Cr, Cb and four of luma, each dequantised and transformed
// before convert writes RGB into mdec.block. The input is read through a kept pointer, so the
// buffer must outlive the reading.
const uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                            41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                            30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// MPEG-1's default intra matrix in zig-zag order, with the console's DC entry of 2.
constexpr uint8_t default_matrix[64] = {2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27,
                                    27, 27, 26, 26, 26, 26, 27, 27, 27, 29, 29, 29, 34, 34, 34, 29,
                                    29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38, 37, 35, 35, 34,
                                    35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};

// floor(32768 cos((2x + 1) k pi / 16)), row 0 the DC row 23170.
constexpr int16_t idct_table[64] = {
    23170, 23170,  23170,  23170,  23170,  23170,  23170,  23170,  32138, 27245,  18204,  6392,   -6393,
    -18205, -27246, -32139, 30273, 12539,  -12540, -30274, -30274, -12540, 12539,  30273,  27245,  -6393,
    -32139, -18205, 18204,  32138, 6392,   -27246, 23170,  -23171, -23171, 23170,  23170,  -23171, -23171,
    23170,  18204,  -32139, 6392,  27245,  -27246, -6393,  32138,  -18205, 12539,  -30274, 30273,  -12540,
    -12540, 30273,  -30274, 12539, 6392,   -18205, 27245,  -32139, 32138,  -27246, 18204,  -6393};

// The decoder as mdec_reset leaves it, also its state at power-on.
constexpr mdec_state power_on(uint32_t command) {
    mdec_state m{};
    for (int i = 0; i < 64; i++) {
        m.luma_matrix[i] = default_matrix[i];
        m.chroma_matrix[i] = default_matrix[i];
        m.idct[i] = idct_table[i];
    }
    m.command = command;
    return m;
}

// MPEG-1's DCT coefficient codes after the first coefficient, by run: (code, length) of
// levels 1, 2, ... Each code is followed by a sign bit.
struct vlc_code {
    uint16_t code;
    uint8_t length;
};
const vlc_code run0[] = {{0x3, 2},   {0x4, 4},   {0x5, 5},   {0x6, 7},   {0x26, 8},  {0x21, 8},  {0xa, 10},
                         {0x1d, 12}, {0x18, 12}, {0x13, 12}, {0x10, 12}, {0x1a, 13}, {0x19, 13}, {0x18, 13},
                         {0x17, 13}, {0x1f, 14}, {0x1e, 14}, {0x1d, 14}, {0x1c, 14}, {0x1b, 14}, {0x1a, 14},
                         {0x19, 14}, {0x18, 14}, {0x17, 14}, {0x16, 14}, {0x15, 14}, {0x14, 14}, {0x13, 14},
                         {0x12, 14}, {0x11, 14}, {0x10, 14}, {0x18, 15}, {0x17, 15}, {0x16, 15}, {0x15, 15},
                         {0x14, 15}, {0x13, 15}, {0x12, 15}, {0x11, 15}, {0x10, 15}};
const vlc_code run1[] = {{0x3, 3},   {0x6, 6},   {0x25, 8},  {0xc, 10},  {0x1b, 12}, {0x16, 13},
                         {0x15, 13}, {0x1f, 15}, {0x1e, 15}, {0x1d, 15}, {0x1c, 15}, {0x1b, 15},
                         {0x1a, 15}, {0x19, 15}, {0x13, 16}, {0x12, 16}, {0x11, 16}, {0x10, 16}};
const vlc_code run2[] = {{0x5, 4}, {0x4, 7}, {0xb, 10}, {0x14, 12}, {0x14, 13}};
const vlc_code run3[] = {{0x7, 5}, {0x24, 8}, {0x1c, 12}, {0x13, 13}};
const vlc_code run4[] = {{0x6, 5}, {0xf, 10}, {0x12, 12}};
const vlc_code run5[] = {{0x7, 6}, {0x9, 10}, {0x12, 13}};
const vlc_code run6[] = {{0x5, 6}, {0x1e, 12}, {0x14, 16}};
const vlc_code run7[] = {{0x4, 6}, {0x15, 12}};
const vlc_code run8[] = {{0x7, 7}, {0x11, 12}};
const vlc_code run9[] = {{0x5, 7}, {0x11, 13}};
const vlc_code run10[] = {{0x27, 8}, {0x10, 13}};
const vlc_code run11[] = {{0x23, 8}, {0x1a, 16}};
const vlc_code run12[] = {{0x22, 8}, {0x19, 16}};
const vlc_code run13[] = {{0x20, 8}, {0x18, 16}};
const vlc_code run14[] = {{0xe, 10}, {0x17, 16}};
const vlc_code run15[] = {{0xd, 10}, {0x16, 16}};
const vlc_code run16[] = {{0x8, 10}, {0x15, 16}};
// Runs 17 to 31 have a code for level 1 alone, so the index here is run - 17, not level - 1.
const vlc_code level1_long[] = {{0x1f, 12}, {0x1a, 12}, {0x19, 12}, {0x17, 12}, {0x16, 12}, // runs 17-21
                                {0x1f, 13}, {0x1e, 13}, {0x1d, 13}, {0x1c, 13}, {0x1b, 13}, // runs 22-26
                                {0x1f, 16}, {0x1e, 16}, {0x1d, 16}, {0x1c, 16}, {0x1b, 16}}; // runs 27-31

struct vlc_run {
    const vlc_code* codes;
    int count;
};
#define RUN(r) {r, (int)(sizeof r / sizeof r[0])}
const vlc_run runs[17] = {RUN(run0),  RUN(run1),  RUN(run2),  RUN(run3),  RUN(run4),  RUN(run5),
                          RUN(run6),  RUN(run7),  RUN(run8),  RUN(run9),  RUN(run10), RUN(run11),
                          RUN(run12), RUN(run13), RUN(run14), RUN(run15), RUN(run16)};
#undef RUN

// Reads as run 63, level -512. The run alone carries the position past 63, so mdec_decode_block
// needs no test for it in its coefficient loop.
constexpr uint16_t end_of_block = 0xFE00;
constexpr uint16_t escape_value = 0; // no code has level 0: marks the escape

// Indexed by the next 16 bits of the stream.
uint8_t code_length[65536];
// A window that starts with no known code keeps length 0 and value 0. That value equals
// escape_value, so the length has to be tested first.
uint16_t code_value[65536];
bool tables_built;

// Gives every 16-bit window that begins with the code the same entry, so one lookup decodes it
// whatever bits follow. Code 0x4 of length 4 fills 0x4000 to 0x4FFF.
void fill_code(uint16_t code, int length, uint16_t value) {
    uint32_t first = (uint32_t)code << (16 - length), n = 1u << (16 - length);
    for (uint32_t w = first; w < first + n; w++) {
        code_length[w] = (uint8_t)length;
        code_value[w] = value;
    }
}

void build_tables() {
    for (int run = 0; run < 17; run++)
        for (int i = 0; i < runs[run].count; i++)
            fill_code(runs[run].codes[i].code, runs[run].codes[i].length, (uint16_t)(run << 10 | (i + 1)));
    for (int i = 0; i < 15; i++) fill_code(level1_long[i].code, level1_long[i].length, (uint16_t)((17 + i) << 10 | 1));
    fill_code(0x2, 2, end_of_block);
    fill_code(0x1, 6, escape_value);
    tables_built = true;
}

// Consecutive little-endian halfwords read most significant bit first, up to an end past
// which the reader sees zero bits.
struct bit_reader {
    const uint16_t* words;
    uint32_t words_left; // halfwords before the end
    uint64_t bits;       // left-aligned
    int count;
    int zeros; // the zero bits loaded past the end, the last of the count
};

// Loads only the halfwords the next n bits need.
uint32_t peek(bit_reader* r, int n) {
    // n must be 1 to 16: the shift by 48 - count then stays in range, while n = 0 would make the
    // final shift 64, which is undefined.
    while (r->count < n) {
        uint16_t word = 0;
        if (r->words_left) {
            word = *r->words++;
            r->words_left--;
        } else {
            // Padding is counted, not refused, because a 16-bit peek may run past a short last
            // code. past_end turns true once such bits are taken.
            r->zeros += 16;
        }
        r->bits |= (uint64_t)word << (48 - r->count);
        r->count += 16;
    }
    return (uint32_t)(r->bits >> (64 - n));
}
uint32_t take(bit_reader* r, int n) {
    uint32_t v = peek(r, n);
    r->bits <<= n;
    r->count -= n;
    return v;
}
// Bits past the end were taken.
bool past_end(const bit_reader* r) { return r->count < r->zeros; }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// Shifts the run out and the level's sign into bit 15, then back down with sign: 0x07FE gives
// 0xFF80, then -2.
int32_t sign10(uint16_t h) { return (int32_t)((int16_t)(h << 6)) >> 6; }

bool next_halfword(uint16_t* out) {
    if (mdec.input_left == 0 || !mdec.input) return false;
    *out = *mdec.input++;
    mdec.input_left--;
    return true;
}

// One pass: destination[x + 8y] = (sum over z of source[y + 8z] x (table[z][x] >> 3) + 4096) >> 13.
// Summed row by row of the table so that zero coefficients, most of them, cost nothing.
void idct_pass(const int32_t* source, int32_t* destination) {
    int32_t table[64];
    // Leaves the table at a scale of 4096, which keeps the sums within 32 bits: coefficients of at
    // most 1024 in size give about 33 million in the first pass and 130 million in the second.
    for (int i = 0; i < 64; i++) table[i] = mdec.idct[i] >> 3;
    for (int y = 0; y < 8; y++) {
        int32_t sum[8] = {};
        for (int z = 0; z < 8; z++) {
            int32_t c = source[y + 8 * z];
            if (c == 0) continue;
            for (int x = 0; x < 8; x++) sum[x] += c * table[8 * z + x];
        }
        for (int x = 0; x < 8; x++) destination[x + 8 * y] = (sum[x] + 4096) >> 13;
    }
}

// Each pass transforms columns and writes its results as rows, so the second handles the other
// direction and restores raster order. A lone DC of 800 becomes a row of 283, then a flat block of
// 100.
void inverse_transform(int32_t* block) {
    int32_t temp[64];
    idct_pass(block, temp);
    idct_pass(temp, block);
}

// Unsigned output flips bit 7 of the clamped value, which adds 128: -128 becomes 0 and 127 becomes
// 255.
uint8_t component(int32_t c, bool is_signed) {
    c = clamp(c, -128, 127);
    return (uint8_t)(is_signed ? c : c ^ 128);
}

// Writes one 8 x 8 quadrant of the macroblock, with its corner at ox, oy. Chroma has half the
// resolution, so four neighbouring pixels share a sample: pixel (9, 3) uses column 4 of row 1.
void convert(const int32_t* luma, const int32_t* cr, const int32_t* cb, int ox, int oy) {
    bool is_signed = mdec.command & (1u << 26), depth24 = ((mdec.command >> 27) & 3) == 2;
    uint16_t bit15 = (mdec.command & (1u << 25)) ? 0x8000 : 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int px = ox + x, py = oy + y;
            int32_t l = luma[x + 8 * y];
            int32_t r_ = cr[(px >> 1) + 8 * (py >> 1)], b_ = cb[(px >> 1) + 8 * (py >> 1)];
            // 16.16 fixed point: 91881 / 65536 is about 1.402, and the added 0x8000 rounds to
            // nearest.
            uint8_t r = component(l + ((r_ * 91881 + 0x8000) >> 16), is_signed);
            uint8_t g = component(l + ((0x8000 - b_ * 22527 - r_ * 46812) >> 16), is_signed);
            uint8_t b = component(l + ((b_ * 116130 + 0x8000) >> 16), is_signed);
            int at = py * 16 + px;
            if (depth24) {
                mdec.block[at * 3] = r;
                mdec.block[at * 3 + 1] = g;
                mdec.block[at * 3 + 2] = b;
            } else {
                // Rounds eight bits to five. From 252 up, (c + 4) >> 3 would be 32 and spill into
                // the next colour's field, hence the fixed 31.
                auto five = [](uint8_t c) { return (uint16_t)(c > 251 ? 31 : (c + 4) >> 3); };
                uint16_t pixel = (uint16_t)(five(r) | five(g) << 5 | five(b) << 10 | bit15);
                mdec.block[at * 2] = (uint8_t)pixel;
                mdec.block[at * 2 + 1] = (uint8_t)(pixel >> 8);
            }
        }
}

} // namespace

mdec_state mdec = power_on(0);

void mdec_reset() { mdec = power_on(mdec.command); }

void mdec_set_input(const uint32_t* words) {
    mdec.command = words ? words[0] : 0;
    mdec.input = words ? reinterpret_cast<const uint16_t*>(words + 1) : nullptr;
    // The low 16 bits of the command count 32-bit words, two halfwords each: 0x20 gives 64
    // halfwords.
    mdec.input_left = words ? (words[0] & 0xFFFF) * 2 : 0;
    mdec.block_bytes = 0;
    mdec.block_copied = 0;
}

// Fails only when the input ends before the block's first halfword. An input that ends later still
// gives a block, its remaining coefficients zero.
bool mdec_decode_block(const uint8_t* matrix, int32_t* coefficients) {
    memset(coefficients, 0, 64 * sizeof *coefficients);
    uint16_t h;
    do {
        if (!next_halfword(&h)) return false;
    } while (h == end_of_block);
    // The first halfword holds the quantiser scale where later ones hold the run.
    int32_t q = h >> 10, v = sign10(h);
    // DC is scaled by its matrix entry but not by q: level 100 with entry 2 gives 200.
    coefficients[0] = clamp(q ? v * matrix[0] : v * 2, -1024, 1023);
    if (!next_halfword(&h)) return true;
    // k is the position in coding order and moves by run + 1. After the DC, 0x0803 (run 2, level
    // 3) gives k = 3; with q = 2 and the default entry 19 the value is (3 * 2 * 19 + 4) >> 3 = 14,
    // stored at zigzag[3] = 16. With q = 0, k is used as the index directly.
    for (int k = (h >> 10) + 1; k <= 63;) {
        v = sign10(h);
        if (q)
            coefficients[zigzag[k]] = clamp((v * q * matrix[k] + 4) >> 3, -1024, 1023);
        else
            coefficients[k] = v * 2;
        // The console ends a block at its last position: the next halfword starts the next
        // block (an end code there is skipped as the next block's padding).
        if (k == 63 || !next_halfword(&h)) break;
        k += (h >> 10) + 1;
    }
    return true;
}

// Chroma comes first because convert needs both planes for each luma quadrant. A failure part way
// may leave new pixels in mdec.block, but block_bytes is set after the sixth block, and
// mdec_read_output clears it beforehand, so they are not delivered.
bool mdec_decode_macroblock() {
    int32_t cr[64], cb[64], luma[64];
    if (!mdec_decode_block(mdec.chroma_matrix, cr)) return false;
    inverse_transform(cr);
    if (!mdec_decode_block(mdec.chroma_matrix, cb)) return false;
    inverse_transform(cb);
    static const int offsets[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (const auto& o : offsets) {
        if (!mdec_decode_block(mdec.luma_matrix, luma)) return false;
        inverse_transform(luma);
        convert(luma, cr, cb, o[0], o[1]);
    }
    mdec.block_bytes = ((mdec.command >> 27) & 3) == 2 ? 768 : 512;
    mdec.block_copied = 0;
    return true;
}

// A macroblock left partly copied stays in mdec.block for the next call. Block sizes are multiples
// of 4, so copied is too and the division at the end loses nothing.
uint32_t mdec_read_output(uint32_t* destination, uint32_t count) {
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    uint32_t want = count * 4, copied = 0;
    while (copied < want) {
        if (mdec.block_copied >= mdec.block_bytes) {
            mdec.block_bytes = 0;
            if (!mdec.input || !mdec_decode_macroblock()) break;
        }
        uint32_t n = mdec.block_bytes - mdec.block_copied;
        if (n > want - copied) n = want - copied;
        memcpy(out + copied, mdec.block + mdec.block_copied, n);
        mdec.block_copied += n;
        copied += n;
    }
    return copied / 4;
}

// out needs room for one word more than the frame's first halfword says, because that space is
// always filled: what the bitstream does not supply becomes end codes.
void mdec_vlc_decode(const uint16_t* frame, uint32_t frame_bytes, uint32_t* out) {
    if (!tables_built) build_tables();
    bit_reader r = {frame, frame_bytes / 2, 0, 0, 0};
    // Four header halfwords: the first is the output size in words, the third the quantiser scale,
    // and the others are skipped.
    const uint32_t words = take(&r, 16), total = words * 2;
    take(&r, 16);
    const uint16_t scale = (uint16_t)((take(&r, 16) & 0x3F) << 10);
    take(&r, 16);
    uint32_t written = 0;
    // Read back by convert, the upper bits ask for 15-bit unsigned pixels: the depth field is 3,
    // not 2, and bits 25 and 26 are clear.
    out[0] = 0x38000000u | words;
    uint16_t* halfwords = reinterpret_cast<uint16_t*>(out + 1);
    bool block_start = true;
    while (written < total) {
        // A frame shorter than its word count claims ends where its bytes do.
        if (past_end(&r)) {
            PSYQ_TRACE("mdec: the frame's %u bytes end at halfword %u of %u", frame_bytes, written, total);
            break;
        }
        if (block_start) {
            uint32_t dc = take(&r, 10);
            if (dc == 0x1FF) break;
            halfwords[written++] = (uint16_t)(scale | dc);
            block_start = false;
            continue;
        }
        uint32_t window = peek(&r, 16);
        int length = code_length[window];
        uint16_t value = code_value[window];
        // An unknown code closes the block and moves on by a single bit, so the loop still
        // advances and tries a new block from there.
        if (length == 0) {
            PSYQ_TRACE("mdec: bad code %04x at halfword %u", window, written);
            halfwords[written++] = end_of_block;
            take(&r, 1);
            block_start = true;
        } else if (value == end_of_block) {
            halfwords[written++] = end_of_block;
            take(&r, 2);
            block_start = true;
        } else if (value == escape_value) {
            // An escape is followed by a raw halfword already in run and level form.
            take(&r, 6);
            halfwords[written++] = (uint16_t)take(&r, 16);
        } else {
            take(&r, length);
            // A set sign bit negates the level within its ten bits and keeps the run: 0x0402
            // becomes 0x07FE.
            if (take(&r, 1)) value = (uint16_t)((value & 0xFC00) | ((0x400 - (value & 0x3FF)) & 0x3FF));
            halfwords[written++] = value;
        }
    }
    while (written < total) halfwords[written++] = end_of_block;
}

void mdec_state_register(state_stream* s) { state_block(s, "mdec", &mdec, sizeof mdec); }
