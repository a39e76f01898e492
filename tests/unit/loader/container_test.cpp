/*
 * Packs bytes into containers, unpacks them again and compares contents, status codes and buffer
 * sizes. A container is a zlib stream whose first two bytes read "zo"; inflating writes a zlib
 * header over them in the caller's memory, so tests that reuse a container work on a copy.
 * Generated text and noise steer the calls into their one-pass and two-pass paths. Later tests
 * repeat the round trip through files, and the last one covers the buffer that carries the output.
 */
#include "loader/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/base/scratch_files.h"

namespace zor {
namespace {

// These are the values of zlib's Z_OK, Z_BUF_ERROR and Z_DATA_ERROR, written out as numbers so
// that a change of the returned codes shows up here.
constexpr int kOk = 0;
constexpr int kBufError = -5;
constexpr int kDataError = -3;

using Bytes = std::vector<uint8_t>;

// Goes by the string's length, so NUL bytes inside it or at its end are kept.
Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// Copies size bytes, not capacity: the rest of the block is no part of the content. An empty
// buffer gives an empty vector.
Bytes ToBytes(const ImageBuffer& b) {
    return Bytes(b.data, b.data + b.size);
}

// A failed compression is recorded with EXPECT because the ASSERT macros cannot be used in a
// function that returns a value. The caller then goes on with whatever the buffer holds.
Bytes Compress(const Bytes& input) {
    ImageBuffer out;
    EXPECT_EQ(CompressInto(out, input.data(), int32_t(input.size())), kOk);
    return ToBytes(out);
}

// Inflates a copy: inflating writes over the first two input bytes.
int Inflate(Bytes container, ImageBuffer& out) {
    return InflateInto(out, container.data(), int32_t(container.size()));
}

// Image-like text: numbered lines, the last ended by CR LF and a NUL.
Bytes ImageText(size_t atLeast) {
    std::string text;
    // Whole lines are added until the length is reached, so the text can exceed atLeast by part of
    // a line, and the NUL comes on top.
    for (int line = 0; text.size() < atLeast; ++line)
        text += "ldstr \"line " + std::to_string(line) + "\"\r\n";
    text += '\0';
    return ToBytes(text);
}

// Bytes that deflate cannot shrink.
Bytes Noise(size_t n) {
    Bytes out(n);
    // The fixed seed gives the same bytes in every run. The top byte of each state is used because
    // the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    return out;
}

TEST(Container, AbcRoundTripsBehindTheMagic) {
    Bytes container = Compress(ToBytes("abc"));
    // Two bytes of magic and four of checksum are the least that the checks below index.
    ASSERT_GE(container.size(), 6u);
    EXPECT_EQ(container[0], 'z');
    EXPECT_EQ(container[1], 'o');
    // The Adler-32 of "abc", most significant byte first, closes the container.
    const Bytes adler = {0x02, 0x4D, 0x01, 0x27};
    EXPECT_EQ(Bytes(container.end() - 4, container.end()), adler);

    ImageBuffer text;
    EXPECT_EQ(Inflate(container, text), kOk);
    EXPECT_EQ(ToBytes(text), ToBytes("abc"));
}

TEST(Container, InflatingOverwritesTheMagicInPlace) {
    Bytes container = Compress(ToBytes("abc"));
    ImageBuffer text;
    // Calls InflateInto directly, because the Inflate helper would change its own copy and leave
    // this vector as it was.
    ASSERT_EQ(InflateInto(text, container.data(), int32_t(container.size())), kOk);
    // 0x78 0x9C is a valid zlib header: deflate with a 32 KB window, and 0x789C is a multiple of
    // 31 as the format demands.
    EXPECT_EQ(container[0], 0x78);
    EXPECT_EQ(container[1], 0x9C);
}

TEST(Container, AnyFirstTwoBytesInflateTheSame) {
    const Bytes original = ImageText(300);
    const Bytes container = Compress(original);
    // The last pair is itself a valid zlib header and the others are not, yet all must be replaced
    // before inflating.
    const uint8_t firsts[][2] = {{'z', 'o'}, {0, 0}, {0xFF, 0xFF}, {'x', 'y'}, {0x78, 0x01}};
    for (const auto& first : firsts) {
        Bytes copy = container;
        copy[0] = first[0];
        copy[1] = first[1];
        ImageBuffer text;
        EXPECT_EQ(Inflate(copy, text), kOk) << int(first[0]) << "," << int(first[1]);
        EXPECT_EQ(ToBytes(text), original);
    }
}

TEST(Container, TruncatedContainerIsADataError) {
    const Bytes container = Compress(ImageText(2000));
    // The cuts lose one byte of the checksum, all of it, half of the container, and everything
    // behind the magic. Each one must be reported as a data error, not as a lack of output room.
    const size_t lengths[] = {container.size() - 1, container.size() - 4, container.size() / 2, 2};
    for (size_t length : lengths) {
        ImageBuffer text;
        EXPECT_EQ(Inflate(Bytes(container.begin(), container.begin() + length), text), kDataError)
            << length << " of " << container.size() << " bytes";
    }
}

TEST(Container, SmallTextInflatesInOnePass) {
    const Bytes original = ImageText(5000);
    // Guards the premise of the test: the text has to fit the first room of 8192 bytes, or a
    // second pass would change the capacity checked below.
    ASSERT_LT(original.size(), 8192u);
    ImageBuffer text;
    EXPECT_EQ(Inflate(Compress(original), text), kOk);
    EXPECT_EQ(text.size, int32_t(original.size()));
    // The size is cut down to the text while the block keeps its first 8192 bytes.
    EXPECT_EQ(text.capacity, 8192);
    EXPECT_EQ(ToBytes(text), original);
}

TEST(Container, LargeTextTakesASecondPassOfExactLength) {
    const Bytes original = ImageText(20000);
    ImageBuffer text;
    EXPECT_EQ(Inflate(Compress(original), text), kOk);
    EXPECT_EQ(text.size, int32_t(original.size()));
    // The text outgrows the first 8192 bytes, so the buffer is allocated again with exactly the
    // text's length. Capacity equal to size is the trace of that second pass.
    EXPECT_EQ(text.capacity, int32_t(original.size()));
    EXPECT_EQ(ToBytes(text), original);
    // The closing NUL belongs to the text and is counted in its size.
    EXPECT_EQ(text.data[text.size - 1], 0);
}

TEST(Container, PresetOutputSizeIsTheFirstRoom) {
    // A buffer that already has a size is used as it is, and retried once.
    ImageBuffer text(2);
    // Three bytes do not fit the preset two, so the retry allocates exactly three, as the capacity
    // below shows.
    EXPECT_EQ(Inflate(Compress(ToBytes("abc")), text), kOk);
    EXPECT_EQ(ToBytes(text), ToBytes("abc"));
    EXPECT_EQ(text.capacity, 3);
}

TEST(Container, IncompressibleInputNeedsTwoCompressionPasses) {
    // Noise of 12000 bytes stays above 8192 when packed, so the first output room is too small and
    // the exact second allocation follows.
    const Bytes original = Noise(12000);
    ImageBuffer packed;
    EXPECT_EQ(CompressInto(packed, original.data(), int32_t(original.size())), kOk);
    EXPECT_GT(packed.size, 8192);
    EXPECT_EQ(packed.capacity, packed.size);
    EXPECT_EQ(packed.data[0], 'z');
    EXPECT_EQ(packed.data[1], 'o');
    ImageBuffer text;
    EXPECT_EQ(Inflate(ToBytes(packed), text), kOk);
    EXPECT_EQ(ToBytes(text), original);
}

TEST(Container, EmptyInputRoundTrips) {
    // Gives the call a valid address to go with the length 0.
    const uint8_t none = 0;
    ImageBuffer packed;
    ASSERT_EQ(CompressInto(packed, &none, 0), kOk);
    Bytes container = ToBytes(packed);
    ASSERT_GE(container.size(), 2u);
    EXPECT_EQ(container[0], 'z');
    ImageBuffer text;
    EXPECT_EQ(Inflate(container, text), kOk);
    EXPECT_EQ(text.size, 0);
}

TEST(Container, MalformedInputIsAnErrorNotACrash) {
    Bytes garbage = Noise(64);
    garbage[0] = 'z';
    garbage[1] = 'o';
    // From nothing at all to a magic followed by bytes that are no deflate data: the first three
    // inputs end before any data, the last two fail in it.
    const Bytes inputs[] = {Bytes{}, Bytes{'z'}, Bytes{'z', 'o'}, garbage, ToBytes("zoabcdefgh")};
    for (const Bytes& input : inputs) {
        ImageBuffer text;
        EXPECT_LT(Inflate(input, text), 0) << input.size() << " bytes";
    }
    ImageBuffer text;
    // A null pointer with length 0 must fail like any other empty input, without being read.
    EXPECT_LT(InflateInto(text, nullptr, 0), 0);
}

// Both checksums are started twice, from the usual 1 and from 0xFFF0FFF0. In the latter each half
// is 65520, one below the base 65521, so the first nonzero bytes already force a reduction.
TEST(Container, Adler32IsZlibs) {
    const Bytes bytes = Noise(70000);
    const Bytes ones(70000, 0xFF); // the largest lane sums
    // The lengths lie on and around 16, 4096 and 5552, where block-wise summing can go wrong by
    // one. 5552 is the most bytes zlib adds up before it must reduce its 32-bit sums.
    const size_t lengths[] = {0, 1, 15, 16, 17, 31, 4095, 4096, 4097, 5552, 5553, 65536, 69999};
    for (const Bytes* input : {&bytes, &ones}) {
        for (size_t length : lengths) {
            for (size_t offset : {0, 1, 7}) {
                // Skips the pairs that would run past the input: 69999 bytes fit from offset 1,
                // which ends at 70000, but not from offset 7.
                if (offset + length > input->size()) continue;
                const uint8_t* start = input->data() + offset;
                EXPECT_EQ(Adler32(1, start, length), uint32_t(adler32(1, start, uInt(length))))
                    << length << " bytes from " << offset;
                // Continued from a sum near the base.
                EXPECT_EQ(Adler32(0xFFF0FFF0, start, length),
                          uint32_t(adler32(0xFFF0FFF0, start, uInt(length))))
                    << length << " bytes from " << offset;
            }
        }
    }
}

// Loading inflates in one pass; whatever the container, it gets what
// InflateInto gives: the status, the text and its size.
TEST(Container, ImageInflationGivesWhatInflateIntoGives) {
    const Bytes small = Compress(ImageText(300));
    const Bytes large = Compress(ImageText(200000));
    const Bytes repetitive = Compress(Bytes(3000000, 'a')); // far beyond 8 times its container
    Bytes badTrailer = large;
    // Flips one bit of the checksum, so the data inflates completely and the failure comes at the
    // very end.
    badTrailer.back() ^= 1;
    Bytes badData = large;
    badData[badData.size() / 2] ^= 0x55;
    Bytes trailing = small;
    // Puts bytes behind the checksum, where the stream has already ended.
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    const Bytes cases[] = {small,
                           large,
                           repetitive,
                           Compress(Noise(12000)),
                           Compress(Bytes(1, 0)),
                           badTrailer,
                           badData,
                           trailing,
                           Bytes(large.begin(), large.end() - 1),
                           Bytes(large.begin(), large.end() - 4),
                           Bytes(large.begin(), large.begin() + large.size() / 2),
                           Bytes(small.begin(), small.begin() + 2),
                           Bytes{'z'},
                           Bytes{}};
    for (const Bytes& container : cases) {
        SCOPED_TRACE(container.size());
        // Each function gets its own copy because both write over the first two bytes. Comparing
        // the copies afterwards checks that they change their input in the same way, also when
        // they fail or the input is too short.
        Bytes first = container, second = container;
        ImageBuffer image, reference;
        int status = InflateImage(image, first.data(), int32_t(first.size()));
        EXPECT_EQ(status, InflateInto(reference, second.data(), int32_t(second.size())));
        EXPECT_EQ(first, second);
        EXPECT_EQ(image.size, reference.size);
        EXPECT_LE(image.size, image.capacity);
        // Failed inflations leave bytes that no pass has written.
        if (status == kOk) {
            EXPECT_EQ(ToBytes(image), ToBytes(reference));
        }
    }
}

TEST(Container, FileRoundTrip) {
    const std::filesystem::path path = test::ScratchPath(u"container.zor");
    const Bytes original = ImageText(10000);
    ASSERT_EQ(CompressToFile(original.data(), int32_t(original.size()), path.u16string().c_str()),
              kOk);
    const std::string stored = test::ReadAll(path);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored.substr(0, 2), "zo");
    // The file holds the container and nothing else: the same bytes that compressing in memory
    // gives.
    EXPECT_EQ(ToBytes(stored), Compress(original));

    ImageBuffer text;
    EXPECT_EQ(ReadAndInflate(text, path.u16string().c_str()), kOk);
    EXPECT_EQ(ToBytes(text), original);
    ImageBuffer image;
    EXPECT_EQ(ReadAndInflateImage(image, path.u16string().c_str()), kOk);
    EXPECT_EQ(ToBytes(image), original);
    std::filesystem::remove(path);
}

TEST(Container, FileNamesBeyondAscii) {
    // The name mixes an accented letter with two Japanese characters, which no single 8-bit code
    // page covers in common, so the name has to stay UTF-16 all the way to the system.
    const std::filesystem::path path = test::ScratchPath(u"caf\u00E9_\u65E5\u672C.zor");
    const Bytes original = ToBytes("abc");
    ASSERT_EQ(CompressToFile(original.data(), 3, path.u16string().c_str()), kOk);
    EXPECT_TRUE(std::filesystem::exists(path));
    ImageBuffer text;
    EXPECT_EQ(ReadAndInflate(text, path.u16string().c_str()), kOk);
    EXPECT_EQ(ToBytes(text), original);
    std::filesystem::remove(path);
}

TEST(Container, FileRewriteTruncates) {
    const std::filesystem::path path = test::ScratchPath(u"rewrite.zor");
    // The noise is written first, so that the second write has a longer file to replace.
    const Bytes big = Noise(5000), small = ToBytes("abc");
    ASSERT_EQ(CompressToFile(big.data(), int32_t(big.size()), path.u16string().c_str()), kOk);
    ASSERT_EQ(CompressToFile(small.data(), int32_t(small.size()), path.u16string().c_str()), kOk);
    ImageBuffer text;
    EXPECT_EQ(ReadAndInflate(text, path.u16string().c_str()), kOk);
    EXPECT_EQ(ToBytes(text), small);
    std::filesystem::remove(path);
}

TEST(Container, UnreadableFilesAreErrors) {
    const std::filesystem::path empty = test::ScratchPath(u"empty.zor");
    const std::filesystem::path garbage = test::ScratchPath(u"garbage.zor");
    const std::filesystem::path missing = test::ScratchPath(u"missing.zor");
    test::WriteAll(empty, "");
    test::WriteAll(garbage, "zo this is not deflate data\r\n");
    // A file left by an earlier run would spoil the case of the missing one.
    std::filesystem::remove(missing);
    // A folder exists but cannot be read as a file, which is a different failure from a missing
    // path.
    const std::filesystem::path folder = test::ExePath().parent_path();
    for (const auto& path : {empty, garbage, missing, folder}) {
        ImageBuffer text;
        EXPECT_LT(ReadAndInflate(text, path.u16string().c_str()), 0) << path.u8string();
    }
    std::filesystem::remove(empty);
    std::filesystem::remove(garbage);
}

TEST(Container, UnwritableFileIsAnError) {
    // The parent folder does not exist, and writing must fail instead of creating it.
    const std::filesystem::path path = test::ScratchPath(u"no_such_folder") / "image.zor";
    const Bytes original = ToBytes("abc");
    EXPECT_NE(CompressToFile(original.data(), 3, path.u16string().c_str()), kOk);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ImageBuffer, ResizeGrowsWithoutKeepingAndShrinksInPlace) {
    ImageBuffer b;
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.capacity, 0);
    b.Resize(100);
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.size, 100);
    EXPECT_EQ(b.capacity, 100);
    // Remembers the block so that the next two calls can show that it stays in place: shrinking to
    // 10 keeps the capacity of 100, and growing back to 100 fits into it.
    uint8_t* block = b.data;
    b.Resize(10);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.capacity, 100);
    b.Resize(100);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(b.size, 100);
    // 200 exceeds the capacity of 100, so the buffer needs a new block, of exactly the requested
    // size.
    b.Resize(200);
    EXPECT_EQ(b.size, 200);
    EXPECT_EQ(b.capacity, 200);
    // Brings all three fields back to the state of a new buffer.
    b.Release();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.capacity, 0);

    ImageBuffer sized(16);
    EXPECT_EQ(sized.size, 16);
    EXPECT_EQ(sized.capacity, 16);
}

} // namespace
} // namespace zor
