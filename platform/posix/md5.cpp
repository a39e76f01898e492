/*
 * Computes the digest in software, without a system service. Md5Digest feeds the whole 64-byte
 * blocks straight from the input to Md5State, then one or two padded blocks from a local buffer.
 * Each block updates the four state words that the next one starts from, so blocks must go in
 * message order. The final words are written out low byte first.
 */
#include "platform/md5.h"

#include <cstring>

namespace zor::platform {

namespace {

// floor(|sin(i + 1)| * 2^32), the additive constant of step i.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The rotation of each step, by round and step within the round modulo 4.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t RotateLeft(uint32_t x, int n) {
    // n must be 1 to 31, since a shift by 32 is undefined; the values in kShift run from 4 to 23.
    return x << n | x >> (32 - n);
}

uint32_t LittleEndian(const uint8_t* p) {
    // Reading byte by byte works at any alignment and on any host byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The four state words, advanced one 64-byte block at a time.
struct Md5State {
    uint32_t word[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

    void Block(const uint8_t* block) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LittleEndian(block + 4 * i);
        uint32_t a = word[0], b = word[1], c = word[2], d = word[3];
        for (int i = 0; i < 64; ++i) {
            int round = i / 16;
            uint32_t f;
            int k;
            if (round == 0) {
                f = (b & c) | (~b & d);
                k = i;
            } else if (round == 1) {
                f = (d & b) | (~d & c);
                // Each round reads all 16 words once in its own order: here steps 16, 17 and 18
                // take words 1, 6 and 11.
                k = (5 * i + 1) % 16;
            } else if (round == 2) {
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                k = 7 * i % 16;
            }
            uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        // The block's result is added to the state it started from, modulo 2^32, not stored over
        // it.
        word[0] += a;
        word[1] += b;
        word[2] += c;
        word[3] += d;
    }
};

} // namespace

// The message, a 1 bit, zeros up to 56 bytes modulo 64, and the length in
// bits as a 64-bit little-endian number.
bool Md5Digest(const uint8_t* bytes, uint32_t n, uint8_t digest[16]) {
    Md5State state;
    uint32_t whole = n - n % 64;
    for (uint32_t i = 0; i < whole; i += 64)
        state.Block(bytes + i);
    uint8_t tail[128] = {};
    uint32_t rest = n - whole;
    // With no bytes left the copy is skipped, so an empty message may come with a null pointer.
    if (rest > 0) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 free bytes. With 55 left over they just fill one
    // block; with 56 a second is needed.
    uint32_t end = rest < 56 ? 64 : 128;
    // Widening comes before the multiplication, which would overflow 32 bits from 2^29 bytes on.
    uint64_t bits = uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        tail[end - 8 + i] = uint8_t(bits >> (8 * i));
    for (uint32_t i = 0; i < end; i += 64)
        state.Block(tail + i);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(state.word[i] >> (8 * j));
    return true;
}

} // namespace zor::platform
