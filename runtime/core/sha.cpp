// SHA-1 and SHA-256 block functions with their shared buffering, padding and hex text.
// Plain unrolled C++ on purpose: the same code runs on every host, no CPU extensions.
#include "runtime/core/sha.h"

#include <bit>
#include <cstring>

namespace {

// Turns a stream of bytes into SHA-1 or SHA-256 digests. A caller runs init, then updates in any
// number, then final: update hands whole 64-byte blocks to the digest's block function and keeps
// the remainder in the context, and final pads that remainder, hashes it and writes the chaining
// words big-endian. Both digests go through the same two templates, which take the block function
// as a parameter, so they differ just in starting words, rounds and digest length. The running
// state lives in the caller's context, so two digests can be in progress side by side.
uint32_t load_be32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

void store_be32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

uint32_t rol(uint32_t x, int n) { return std::rotl(x, n); }
uint32_t ror(uint32_t x, int n) { return std::rotr(x, n); }

// The round index i is a constant in every expansion, so the branch between a loaded
// word and a scheduled one folds away; the schedule keeps a ring of 16 words.
#define SHA1_W(i) ((i) < 16 ? (w[i] = load_be32(p + 4 * (i))) \
    : (w[(i) & 15] = rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1)))
// The choice is written without a NOT: d ^ (b & (c ^ d)) gives c's bit where b is 1 (d ^ c ^ d)
// and d's bit where b is 0. The new value must go into e before b is rotated, as the sum uses the
// old b.
#define SHA1_CH(a, b, c, d, e, i) e += rol(a, 5) + (d ^ (b & (c ^ d))) + 0x5A827999u + SHA1_W(i); b = rol(b, 30);
#define SHA1_PA(a, b, c, d, e, i) e += rol(a, 5) + (b ^ c ^ d) + 0x6ED9EBA1u + SHA1_W(i); b = rol(b, 30);
// The majority of b, c and d: a bit is 1 when at least two of the three are, either b and c, or d
// with one of them.
#define SHA1_MA(a, b, c, d, e, i) e += rol(a, 5) + ((b & c) | (d & (b | c))) + 0x8F1BBCDCu + SHA1_W(i); b = rol(b, 30);
#define SHA1_PB(a, b, c, d, e, i) e += rol(a, 5) + (b ^ c ^ d) + 0xCA62C1D6u + SHA1_W(i); b = rol(b, 30);
// The variables change roles by name instead of being moved. After five rounds the names are back
// where they began, so groups of five can follow one another.
#define SHA1_5(R, i) R(a, b, c, d, e, i) R(e, a, b, c, d, i + 1) R(d, e, a, b, c, i + 2) \
    R(c, d, e, a, b, i + 3) R(b, c, d, e, a, i + 4)
#define SHA1_20(R, i) SHA1_5(R, i) SHA1_5(R, i + 5) SHA1_5(R, i + 10) SHA1_5(R, i + 15)

void sha1_blocks(uint32_t* h, const uint8_t* p, size_t blocks) {
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    // Refilled by rounds 0 to 15 of each block, then a ring. Round 16 reads slots 13, 8, 2 and 0
    // (the words 3, 8, 14 and 16 back) and overwrites slot 0, which no later round needs.
    uint32_t w[16];
    for (; blocks != 0; --blocks, p += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        SHA1_20(SHA1_CH, 0)
        SHA1_20(SHA1_PA, 20)
        SHA1_20(SHA1_MA, 40)
        SHA1_20(SHA1_PB, 60)
        a += a0; b += b0; c += c0; d += d0; e += e0;
    }
    h[0] = a; h[1] = b; h[2] = c; h[3] = d; h[4] = e;
}

constexpr uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

#define SHA256_S0(x) (ror(x, 2) ^ ror(x, 13) ^ ror(x, 22))
#define SHA256_S1(x) (ror(x, 6) ^ ror(x, 11) ^ ror(x, 25))
// Differs from SHA256_S0 by more than case: the lower-case pair ends in a plain shift and serves
// the word schedule, the upper-case pair has three rotations and serves the rounds.
#define SHA256_s0(x) (ror(x, 7) ^ ror(x, 18) ^ ((x) >> 3))
#define SHA256_s1(x) (ror(x, 17) ^ ror(x, 19) ^ ((x) >> 10))
// Slot i & 15 still holds the word 16 back, so += adds that term. Round 16 adds to slot 0 from
// slots 14, 9 and 1.
#define SHA256_W(i) ((i) < 16 ? (w[i] = load_be32(p + 4 * (i))) \
    : (w[(i) & 15] += SHA256_s1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + SHA256_s0(w[((i) + 1) & 15])))
// h first collects the sum that d also needs, then gains the part from a, b and c. Adding to d any
// later would give it the wrong value.
#define SHA256_R(a, b, c, d, e, f, g, h, i) \
    h += SHA256_S1(e) + (g ^ (e & (f ^ g))) + sha256_k[i] + SHA256_W(i); \
    d += h; \
    h += SHA256_S0(a) + ((a & b) | (c & (a | b)));
#define SHA256_8(i) \
    SHA256_R(a, b, c, d, e, f, g, h, i) SHA256_R(h, a, b, c, d, e, f, g, i + 1) \
    SHA256_R(g, h, a, b, c, d, e, f, i + 2) SHA256_R(f, g, h, a, b, c, d, e, i + 3) \
    SHA256_R(e, f, g, h, a, b, c, d, i + 4) SHA256_R(d, e, f, g, h, a, b, c, i + 5) \
    SHA256_R(c, d, e, f, g, h, a, b, i + 6) SHA256_R(b, c, d, e, f, g, h, a, i + 7)

void sha256_blocks(uint32_t* state, const uint8_t* p, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t w[16];
    for (; blocks != 0; --blocks, p += 64) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        SHA256_8(0) SHA256_8(8) SHA256_8(16) SHA256_8(24)
        SHA256_8(32) SHA256_8(40) SHA256_8(48) SHA256_8(56)
        a += a0; b += b0; c += c0; d += d0; e += e0; f += f0; g += g0; h += h0;
    }
    state[0] = a; state[1] = b; state[2] = c; state[3] = d;
    state[4] = e; state[5] = f; state[6] = g; state[7] = h;
}

// Both contexts share the layout of length, block and waiting, so one buffering and one
// padding routine serve both digests.
template <typename Ctx, void (*blocks_fn)(uint32_t*, const uint8_t*, size_t)>
void buffered_update(Ctx* ctx, const void* data, size_t count) {
    if (count == 0) return;  // data may then be null, which memcpy must not see
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx->length += count;
    // With 60 bytes waiting and 100 new ones, 4 complete the block, 64 are hashed in place and 32
    // are kept.
    if (ctx->waiting != 0) {
        size_t take = 64 - ctx->waiting;
        if (take > count) take = count;
        memcpy(ctx->block + ctx->waiting, p, take);
        ctx->waiting += static_cast<uint32_t>(take);
        p += take;
        count -= take;
        // The block is still short and the input used up; going on would set waiting to 0 and lose
        // these bytes.
        if (ctx->waiting < 64) return;
        blocks_fn(ctx->h, ctx->block, 1);
        ctx->waiting = 0;
    }
    if (count >= 64) {
        blocks_fn(ctx->h, p, count / 64);
        // The pointer must move before count is cut to its remainder.
        p += count & ~size_t{63};
        count &= 63;
    }
    if (count != 0) memcpy(ctx->block, p, count);
    ctx->waiting = static_cast<uint32_t>(count);
}

template <typename Ctx, void (*blocks_fn)(uint32_t*, const uint8_t*, size_t), size_t words>
void buffered_final(Ctx* ctx, uint8_t* out) {
    // The message length in bits, which closes the padding; the padding bytes themselves are not
    // counted.
    const uint64_t bits = ctx->length * 8;
    uint32_t n = ctx->waiting;
    // There is room for this byte, as update leaves at most 63 waiting.
    ctx->block[n++] = 0x80;
    // The last 8 bytes are for the length. With 55 bytes waiting n is 56 and one block does; with
    // 56 it is 57, so this block is zero-filled and the length goes into a second.
    if (n > 56) {
        memset(ctx->block + n, 0, 64 - n);
        blocks_fn(ctx->h, ctx->block, 1);
        n = 0;
    }
    memset(ctx->block + n, 0, 56 - n);
    store_be32(ctx->block + 56, static_cast<uint32_t>(bits >> 32));
    store_be32(ctx->block + 60, static_cast<uint32_t>(bits));
    blocks_fn(ctx->h, ctx->block, 1);
    for (size_t i = 0; i < words; ++i) store_be32(out + 4 * i, ctx->h[i]);
}

// Needs room for 2 * bytes + 1 characters; the high half of a byte comes first, so 0x1f gives
// "1f".
void hex_text(const uint8_t* digest, size_t bytes, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[2 * bytes] = '\0';
}

}  // namespace

void sha1_init(sha1_ctx* ctx) {
    ctx->h[0] = 0x67452301;
    ctx->h[1] = 0xEFCDAB89;
    ctx->h[2] = 0x98BADCFE;
    ctx->h[3] = 0x10325476;
    ctx->h[4] = 0xC3D2E1F0;
    ctx->length = 0;
    ctx->waiting = 0;
}

void sha1_update(sha1_ctx* ctx, const void* data, size_t count) {
    buffered_update<sha1_ctx, sha1_blocks>(ctx, data, count);
}

void sha1_final(sha1_ctx* ctx, uint8_t out[20]) {
    buffered_final<sha1_ctx, sha1_blocks, 5>(ctx, out);
}

void sha1_hex(const uint8_t digest[20], char out[41]) { hex_text(digest, 20, out); }

void sha256_init(sha256_ctx* ctx) {
    static const uint32_t initial[8] = {
        0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
    };
    memcpy(ctx->h, initial, sizeof initial);
    ctx->length = 0;
    ctx->waiting = 0;
}

void sha256_update(sha256_ctx* ctx, const void* data, size_t count) {
    buffered_update<sha256_ctx, sha256_blocks>(ctx, data, count);
}

void sha256_final(sha256_ctx* ctx, uint8_t out[32]) {
    buffered_final<sha256_ctx, sha256_blocks, 8>(ctx, out);
}

void sha256_buffer(const void* data, size_t count, uint8_t out[32]) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data, count);
    sha256_final(&ctx, out);
}

void sha256_hex(const uint8_t digest[32], char out[65]) { hex_text(digest, 32, out); }
