// SHA-1 and SHA-256: the published test vectors, padding at the block edges, and
// streaming in pieces that straddle blocks.
#include "runtime/core/sha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace { namespace QLM_UNIT {

// Feeds the message in pieces of `piece` bytes (0: one update), optionally with an empty
// update (null data) between pieces, and returns the digest text.
std::string sha1_of(const std::string& m, size_t piece = 0, bool empty_updates = false) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    // One more than the size makes the loop run once. An empty message skips the loop, so its
    // digest comes from init and final with no update at all.
    const size_t step = piece == 0 ? m.size() + 1 : piece;
    for (size_t at = 0; at < m.size(); at += step) {
        // The last piece is what remains: 1000 bytes in pieces of 63 give 15 whole ones and a last
        // one of 55.
        sha1_update(&ctx, m.data() + at, std::min(step, m.size() - at));
        // A null pointer is valid with length 0 and must leave the buffered bytes and the length
        // count as they were.
        if (empty_updates) sha1_update(&ctx, nullptr, 0);
    }
    uint8_t digest[20];
    sha1_final(&ctx, digest);
    // 20 bytes make 40 hex digits, plus the terminator.
    char text[41];
    sha1_hex(digest, text);
    return text;
}

// The SHA-256 counterpart of sha1_of, with the same cutting into pieces, so one table can drive
// both.
std::string sha256_of(const std::string& m, size_t piece = 0, bool empty_updates = false) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    const size_t step = piece == 0 ? m.size() + 1 : piece;
    for (size_t at = 0; at < m.size(); at += step) {
        sha256_update(&ctx, m.data() + at, std::min(step, m.size() - at));
        if (empty_updates) sha256_update(&ctx, nullptr, 0);
    }
    uint8_t digest[32];
    sha256_final(&ctx, digest);
    char text[65];
    sha256_hex(digest, text);
    return text;
}

// Covers the one-call form, which has to agree with init, update and final.
std::string sha256_one_call(const std::string& m) {
    uint8_t digest[32];
    sha256_buffer(m.data(), m.size(), digest);
    char text[65];
    sha256_hex(digest, text);
    return text;
}

// Bytes that differ from their neighbours, so a swapped word or a shifted byte shows.
std::string pattern(size_t n) {
    // The values step by 7 modulo 256 (3, 10, 17, ...) and, 7 being odd, repeat only after 256
    // bytes, so no two 64-byte blocks in a row are alike.
    std::string m(n, '\0');
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<char>((i * 7 + 3) & 255);
    return m;
}

// One message with both expected digests in lower-case hex, the form the hex functions must write.
struct digest_case {
    const char* what;
    std::string message;
    const char* sha1;
    const char* sha256;
};

// These vectors anchor the other tests, which partly compare the code with itself. The million
// bytes are exactly 15625 blocks, so there the padding stands alone in a last block.
TEST(Sha, PublishedVectors) {
    const std::vector<digest_case> cases = {
        {"empty input", "",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc, one block", "abc",
         "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits, padding needs a second block",
         "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits, two blocks of message",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'),
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const digest_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sha1_of(c.message), c.sha1);
        EXPECT_EQ(sha256_of(c.message), c.sha256);
        EXPECT_EQ(sha256_one_call(c.message), c.sha256);
    }
}

// Padding needs at least 9 bytes: 0x80 and an 8-byte length. 55 + 9 = 64 just fills the block,
// while 56 + 9 = 65 pushes the length into a second one.
TEST(Sha, PaddingAtTheBlockEdges) {
    const std::vector<digest_case> cases = {
        {"55 bytes: 0x80 and the length still fit the block", pattern(55),
         "ddf57317ef34bfee3b6df83d359098930eb278bc",
         "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {"56 bytes: the length moves to a second block", pattern(56),
         "a0d492bb0fc889d0eca3bc137066ab6f4f74f369",
         "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {"63 bytes: only 0x80 fits the first block", pattern(63),
         "c55856749bef509bdfe6bfebfc7bf4e793e82132",
         "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {"64 bytes: a whole block, padding alone in the next", pattern(64),
         "bede92be29c3874e1b54ddc77988d606fc857a8e",
         "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {"65 bytes: one byte waits after a whole block", pattern(65),
         "b05a80522b053d6dc7e0a517d0e70212c7dad11f",
         "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
    };
    for (const digest_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sha1_of(c.message), c.sha1);
        EXPECT_EQ(sha256_of(c.message), c.sha256);
    }
}

TEST(Sha, PiecesGiveTheDigestOfOneUpdate) {
    struct piece_case {
        const char* what;
        size_t piece;
        bool empty_updates;
    };
    const std::vector<piece_case> cases = {
        {"single bytes fill the buffer one at a time", 1, false},
        {"63 bytes: each piece but the first completes a buffered block", 63, false},
        {"64 bytes: whole blocks straight from the caller", 64, false},
        {"65 bytes: a block and a byte that waits", 65, false},
        {"several blocks at once after a partial buffer", 200, false},
        {"empty updates with no data change nothing", 63, true},
    };
    // 1000 = 15 x 64 + 40, so final finds 40 bytes still buffered, however the message was cut.
    const std::string m = pattern(1000);  // not a multiple of 64
    // The reference is the same code fed by one update, so this test proves agreement between
    // cuttings and leaves correctness to the vectors.
    const std::string want1 = sha1_of(m);
    const std::string want256 = sha256_of(m);
    for (const piece_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sha1_of(m, c.piece, c.empty_updates), want1);
        EXPECT_EQ(sha256_of(m, c.piece, c.empty_updates), want256);
    }
}

TEST(Sha, InitStartsAFreshDigestOnAUsedContext) {
    // Sized for SHA-256; the SHA-1 half uses the first 20 bytes and 41 characters of text.
    uint8_t digest[32];
    char text[65];

    sha1_ctx c1;
    sha1_init(&c1);
    sha1_update(&c1, "leftover bytes", 14);
    sha1_final(&c1, digest);
    // Here the context has been finished before it is started again.
    sha1_init(&c1);
    sha1_update(&c1, "abc", 3);
    sha1_final(&c1, digest);
    sha1_hex(digest, text);
    EXPECT_STREQ(text, "a9993e364706816aba3e25717850c26c9cd0d89d");

    sha256_ctx c256;
    sha256_init(&c256);
    sha256_update(&c256, "leftover bytes", 14);
    // No final came before this one: 14 bytes are still buffered, and init has to drop them and
    // the length counted so far.
    sha256_init(&c256);
    sha256_update(&c256, "abc", 3);
    sha256_final(&c256, digest);
    sha256_hex(digest, text);
    EXPECT_STREQ(text, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}}  // namespace
