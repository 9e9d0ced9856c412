// SHA-1 and SHA-256 digests (FIPS 180-4), streaming, with their lower-case hex text.
// Not a keyed MAC or a password hash: identification and integrity checks only.
#pragma once
#include <cstddef>
#include <cstdint>

struct sha1_ctx;
struct sha256_ctx;

void sha1_init(sha1_ctx* ctx);
// Any count, including 0; whole blocks are hashed straight from the caller's memory.
void sha1_update(sha1_ctx* ctx, const void* data, size_t count);
// Pads and writes the 20-byte digest; the context is left as it is (init starts a new digest).
void sha1_final(sha1_ctx* ctx, uint8_t out[20]);
// 40 hex digits and a NUL.
void sha1_hex(const uint8_t digest[20], char out[41]);

void sha256_init(sha256_ctx* ctx);
void sha256_update(sha256_ctx* ctx, const void* data, size_t count);
void sha256_final(sha256_ctx* ctx, uint8_t out[32]);
// init, one update and final.
void sha256_buffer(const void* data, size_t count, uint8_t out[32]);
// 64 hex digits and a NUL.
void sha256_hex(const uint8_t digest[32], char out[65]);

struct sha1_ctx {
    uint32_t h[5];        // chaining words
    uint64_t length;      // bytes hashed so far
    uint8_t block[64];
    uint32_t waiting;     // bytes in block, 0..63
};

struct sha256_ctx {
    uint32_t h[8];
    uint64_t length;
    uint8_t block[64];
    uint32_t waiting;
};
