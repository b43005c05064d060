/*
 * Turns byte strings into SHA-256 digests through one streaming class, which the plain hash runs
 * once and the keyed hash twice, its last pass taking the raw digest of the pass before. Digests
 * stay raw until the final step prints them as hex. A hash object serves a single message: update
 * as often as needed, then finish once, because padding overwrites the pending block and nothing
 * resets the state. GUIDs share none of this and draw on a random engine kept per thread.
 */
#include "core/crypto.h"

#include "core/ascii_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace zan {
namespace {

using Digest = std::array<unsigned char, 32>;

constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31: with 0 the left shift would be by all 32 bits, which is undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Incremental SHA-256: feed bytes with update, then take the digest once.
class Sha256 {
public:
    void update(std::string_view data) {
        for (char c : data) {
            block_[used_++] = static_cast<unsigned char>(c);
            if (used_ == 64) {
                compress();
                used_ = 0;
            }
        }
        length_ += data.size();
    }

    Digest finish() {
        const std::uint64_t bits = length_ * 8;
        // update empties a full block at once, so used_ is at most 63 here and the marker byte has
        // room.
        block_[used_++] = 0x80;
        // The last 8 bytes of the final block hold the length. A 55-byte message leaves used_ at
        // 56 and fits one block; a 56-byte one leaves 57, so this block is zero-filled and
        // compressed and the length goes into another.
        if (used_ > 56) {
            std::memset(block_ + used_, 0, 64 - used_);
            compress();
            used_ = 0;
        }
        std::memset(block_ + used_, 0, 56 - used_);
        // Highest byte first: a 3-byte message has 24 bits, giving seven zero bytes and then 24 in
        // block_[63].
        for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        compress();
        Digest out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
        return out;
    }

private:
    void compress() {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(block_[4 * i]) << 24 | std::uint32_t(block_[4 * i + 1]) << 16 |
                   std::uint32_t(block_[4 * i + 2]) << 8 | std::uint32_t(block_[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + roundConstants[i] + w[i];
            std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Added to the old state, not stored over it, so that the result depends on the blocks
        // before this one too.
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
        state_[4] += e;
        state_[5] += f;
        state_[6] += g;
        state_[7] += h;
    }

    std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char block_[64] = {};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

Digest sha256Raw(std::string_view message) {
    Sha256 hash;
    hash.update(message);
    return hash.finish();
}

std::string toHex(const unsigned char* bytes, std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += hexDigit(bytes[i] >> 4);
        // The whole byte is passed, so this relies on hexDigit using the low four bits alone: 0xab
        // must give b here.
        out += hexDigit(bytes[i]);
    }
    return out;
}

// The view borrows the digest's memory, so the digest must outlive it.
std::string_view bytesOf(const Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

std::string sha256Hex(std::string_view message) {
    Digest digest = sha256Raw(message);
    return toHex(digest.data(), digest.size());
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char block[64] = {};
    // A key of 64 bytes is used as it stands; one of 65 is replaced by its 32-byte digest,
    // followed by 32 zero bytes.
    if (key.size() > 64) {
        Digest hashedKey = sha256Raw(key);
        std::memcpy(block, hashedKey.data(), hashedKey.size());
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    char innerPad[64], outerPad[64];
    for (int i = 0; i < 64; ++i) {
        innerPad[i] = static_cast<char>(block[i] ^ 0x36);
        outerPad[i] = static_cast<char>(block[i] ^ 0x5c);
    }
    Sha256 inner;
    inner.update({innerPad, 64});
    inner.update(message);
    Digest innerDigest = inner.finish();
    Sha256 outer;
    outer.update({outerPad, 64});
    outer.update(bytesOf(innerDigest));
    Digest result = outer.finish();
    return toHex(result.data(), result.size());
}

std::string generateGuid() {
    // Each thread's engine is seeded with several words of the random device,
    // so no two threads or processes share a sequence.
    thread_local std::mt19937_64 rng = [] {
        std::random_device device("default");
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    const std::uint64_t a = rng();
    const std::uint64_t b = rng();
    char buffer[40];
    // Adding 0x4000 to 12 random bits gives 4000 to 4fff, the version digit; adding 0x8000 to 14
    // bits gives 8000 to bfff, the variant. The text takes 36 characters and a terminator, within
    // the 40 of buffer.
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>((a & 0x0fff) + 0x4000),
                  static_cast<unsigned>(((b >> 48) & 0x3fff) + 0x8000),
                  static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return buffer;
}

}  // namespace zan
