// The MD5 digest: the test suite of RFC 1321, and lengths at each edge of
// the padding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/md5.h"

namespace zor {
namespace {

// Writes two lowercase digits per byte, high half first, so 0x0a becomes "0a"; the expected
// strings must be lowercase as well.
std::string Hex(const uint8_t digest[16]) {
    // Holds 32 digits and a terminating zero. Each snprintf call writes two digits and a zero,
    // which the next call overwrites; the last zero lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// The size goes along with the pointer, so zero bytes inside a message count. A failed call is
// reported but does not stop the test, and the buffer starts zeroed so that Hex still has defined
// bytes to read.
std::string Digest(const std::string& message) {
    uint8_t digest[16] = {};
    EXPECT_TRUE(platform::Md5Digest(reinterpret_cast<const uint8_t*>(message.data()),
                                    uint32_t(message.size()), digest));
    return Hex(digest);
}

struct Vector {
    std::string message;
    const char* digest;
};

TEST(Md5, TheTestSuiteOfRfc1321) {
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(Digest(v.message), v.digest) << '"' << v.message << '"';
}

// 55 bytes leave room for the length in the last block, 56 do not; 64 fill
// a block, and 119 and 120 repeat the edge one block on.
TEST(Md5, PaddingAtEveryEdge) {
    // Padding adds at least nine bytes, a marker and an eight-byte length: 55 + 9 = 64 fits one
    // block, 56 + 9 = 65 needs a second. The last row passes its length because the zero byte
    // would otherwise end the string.
    const Vector vectors[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
        {"caf\xe9", "961f50f6282239d09e48f812c1ca7276"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(Digest(v.message), v.digest) << v.message.size() << " bytes";
}

} // namespace
} // namespace zor
