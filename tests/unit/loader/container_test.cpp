/*
 * Exercises the container format, a two-byte magic, deflate data and an Adler-32 checksum, along
 * with the buffer that carries its bytes. The helpers at the top make repeatable input, Compress
 * packs it, and Inflate takes a copy back through the strict path, where a lost checksum is an
 * error. InflateImage is the lenient path: it says how the stream ended and keeps the text
 * produced so far. The file tests send such containers through the disk and expect the original
 * text back.
 */
#include "loader/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/base/scratch_files.h"

namespace zor {
namespace {

// These are the values of zlib's Z_OK, Z_BUF_ERROR, Z_DATA_ERROR and Z_ERRNO; failures are
// negative, so a test that accepts more than one error checks for less than 0.
constexpr int kOk = 0;
constexpr int kBufError = -5;
constexpr int kDataError = -3;
constexpr int kErrno = -1;

using Bytes = std::vector<uint8_t>;

// The iterators carry embedded NULs over, which a conversion through c_str() would cut off.
Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// Copies `size` bytes, not `capacity`, so spare room never enters a comparison; a buffer with null
// data and size 0 gives an empty vector.
Bytes ToBytes(const ImageBuffer& b) {
    return Bytes(b.data, b.data + b.size);
}

Bytes Compress(const Bytes& input) {
    ImageBuffer out;
    // EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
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
    // The length is checked before a line is added, so the text overshoots by less than one line.
    // ImageText(300) takes ten lines of 16 bytes and nine of 17, 313 bytes, and the NUL makes 314.
    for (int line = 0; text.size() < atLeast; ++line)
        text += "ldstr \"line " + std::to_string(line) + "\"\r\n";
    text += '\0';
    return ToBytes(text);
}

// Bytes that deflate cannot shrink.
Bytes Noise(size_t n) {
    Bytes out(n);
    // A fixed seed gives the same bytes on each call, so a test can call Noise twice, once for the
    // input and once for the expected text.
    uint32_t x = 12345;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        // The first step from 12345 gives 3554416254, whose top byte is 211.
        b = uint8_t(x >> 24);
    }
    return out;
}

TEST(Container, AbcRoundTripsBehindTheMagic) {
    Bytes container = Compress(ToBytes("abc"));
    // Stops the test before the indexing and the `end() - 4` below could leave a container too
    // short for magic and checksum.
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
    // Called directly, since the Inflate helper would change its own copy and leave nothing to see
    // here.
    ASSERT_EQ(InflateInto(text, container.data(), int32_t(container.size())), kOk);
    // 0x78 0x9C is a zlib header: deflate with a 32 KB window, and 0x789C is a multiple of 31 as
    // zlib demands. "zo" is 0x7A6F, which is not, so zlib's own header check would refuse the
    // magic.
    EXPECT_EQ(container[0], 0x78);
    EXPECT_EQ(container[1], 0x9C);
}

TEST(Container, AnyFirstTwoBytesInflateTheSame) {
    const Bytes original = ImageText(300);
    const Bytes container = Compress(original);
    // Besides the magic there are both extremes, another pair of letters, and 0x78 0x01, a valid
    // zlib header that differs from the one written in.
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
    // One checksum byte lost, the whole checksum lost, half of the container, and the magic alone.
    // With four bytes gone the deflate data is still whole, yet this path gives an error.
    const size_t lengths[] = {container.size() - 1, container.size() - 4, container.size() / 2, 2};
    for (size_t length : lengths) {
        ImageBuffer text;
        EXPECT_EQ(Inflate(Bytes(container.begin(), container.begin() + length), text), kDataError)
            << length << " of " << container.size() << " bytes";
    }
}

TEST(Container, SmallTextInflatesInOnePass) {
    const Bytes original = ImageText(5000);
    // The text is 5003 bytes; if it reached 8192 the test would no longer be about a single pass.
    ASSERT_LT(original.size(), 8192u);
    ImageBuffer text;
    EXPECT_EQ(Inflate(Compress(original), text), kOk);
    EXPECT_EQ(text.size, int32_t(original.size()));
    // The capacity stays at the first pass's room, although the text needs less.
    EXPECT_EQ(text.capacity, 8192);
    EXPECT_EQ(ToBytes(text), original);
}

TEST(Container, LargeTextTakesASecondPassOfExactLength) {
    const Bytes original = ImageText(20000);
    ImageBuffer text;
    EXPECT_EQ(Inflate(Compress(original), text), kOk);
    EXPECT_EQ(text.size, int32_t(original.size()));
    // The text is 20019 bytes, more than the first 8192, and a capacity equal to the size shows a
    // block made to measure.
    EXPECT_EQ(text.capacity, int32_t(original.size()));
    EXPECT_EQ(ToBytes(text), original);
    EXPECT_EQ(text.data[text.size - 1], 0);
}

TEST(Container, PresetOutputSizeIsTheFirstRoom) {
    // A buffer that already has a size is used as it is, and retried once.
    ImageBuffer text(2);
    EXPECT_EQ(Inflate(Compress(ToBytes("abc")), text), kOk);
    EXPECT_EQ(ToBytes(text), ToBytes("abc"));
    // Two bytes cannot hold "abc", so the retry gets a block of exactly 3. A capacity of 8192
    // would mean that the preset size had been ignored.
    EXPECT_EQ(text.capacity, 3);
}

TEST(Container, IncompressibleInputNeedsTwoCompressionPasses) {
    const Bytes original = Noise(12000);
    ImageBuffer packed;
    EXPECT_EQ(CompressInto(packed, original.data(), int32_t(original.size())), kOk);
    // Checks that the packed noise really outgrows a first room of 8192 bytes; otherwise the exact
    // capacity below would say nothing about a second pass.
    EXPECT_GT(packed.size, 8192);
    EXPECT_EQ(packed.capacity, packed.size);
    EXPECT_EQ(packed.data[0], 'z');
    EXPECT_EQ(packed.data[1], 'o');
    ImageBuffer text;
    EXPECT_EQ(Inflate(ToBytes(packed), text), kOk);
    EXPECT_EQ(ToBytes(text), original);
}

TEST(Container, EmptyInputRoundTrips) {
    // Gives the call a valid pointer even though no byte is to be read, so only the length is
    // unusual.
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
    // The first two bytes do not decide the outcome, as an earlier test shows, so the refusal has
    // to come from the bytes after them.
    garbage[0] = 'z';
    garbage[1] = 'o';
    const Bytes inputs[] = {Bytes{}, Bytes{'z'}, Bytes{'z', 'o'}, garbage, ToBytes("zoabcdefgh")};
    for (const Bytes& input : inputs) {
        ImageBuffer text;
        EXPECT_LT(Inflate(input, text), 0) << input.size() << " bytes";
    }
    ImageBuffer text;
    // data() of an empty vector may or may not be null, so a null pointer gets a call of its own.
    EXPECT_LT(InflateInto(text, nullptr, 0), 0);
}

TEST(Container, Adler32IsZlibs) {
    const Bytes bytes = Noise(70000);
    const Bytes ones(70000, 0xFF); // the largest lane sums
    // Lengths lie on both sides of 16, 4096 and 5552; the last is the most bytes zlib sums before
    // it has to reduce its 32-bit sums modulo 65521.
    const size_t lengths[] = {0, 1, 15, 16, 17, 31, 4095, 4096, 4097, 5552, 5553, 65536, 69999};
    for (const Bytes* input : {&bytes, &ones}) {
        for (size_t length : lengths) {
            // Odd offsets start the sum at addresses that are not aligned for wide loads.
            for (size_t offset : {0, 1, 7}) {
                // Of these combinations only 69999 bytes from offset 7 is skipped, as it would end
                // at 70006 of 70000; from offset 1 it ends exactly at the last byte.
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

// Loading keeps whatever the stream gives: a whole text behind a wrong or
// missing checksum, the start of a text that breaks off; the input is only
// read.
TEST(Container, ImageInflationKeepsWhatTheStreamGives) {
    const Bytes smallText = ImageText(300), largeText = ImageText(200000);
    const Bytes repetitiveText(3000000, 'a');
    // A megabyte of zeros promises far more text than the noise after it
    // gives: the length is learnt before the text is held.
    Bytes promisingText(1 << 20, 0);
    // Two megabytes of noise after one of zeros make a text of 3145728 bytes.
    const Bytes noise = Noise(2 << 20);
    promisingText.insert(promisingText.end(), noise.begin(), noise.end());
    const Bytes small = Compress(smallText), large = Compress(largeText);
    const Bytes promising = Compress(promisingText);
    auto badTrailer = [](Bytes container) {
        // Flips a bit in the checksum's least significant byte; the deflate data stays intact, so
        // the text is still whole.
        container.back() ^= 1;
        return container;
    };
    auto cut = [](const Bytes& container, size_t size) {
        return Bytes(container.begin(), container.begin() + ptrdiff_t(size));
    };
    Bytes trailing = small;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    Bytes otherMagic = small;
    otherMagic[0] = 'x';
    otherMagic[1] = 'y';
    // A stored block of "hello", then a block of the reserved type 3.
    const Bytes badData = {'z', 'o', 0x00, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o', 0x07};
    struct Case {
        const char* name;
        Bytes container;
        StreamEnd end;
        Bytes text; // what the text is, or starts with when `part`
        bool part;
    };
    const Case cases[] = {
        {"small", small, StreamEnd::kClean, smallText, false},
        {"large", large, StreamEnd::kClean, largeText, false},
        {"repetitive", Compress(repetitiveText), StreamEnd::kClean, repetitiveText, false},
        {"noise", Compress(Noise(12000)), StreamEnd::kClean, Noise(12000), false},
        {"one zero", Compress(Bytes(1, 0)), StreamEnd::kClean, Bytes(1, 0), false},
        {"promising", promising, StreamEnd::kClean, promisingText, false},
        {"junk after it", trailing, StreamEnd::kClean, smallText, false},
        {"other magic", otherMagic, StreamEnd::kClean, smallText, false},
        {"small, wrong checksum", badTrailer(small), StreamEnd::kWrongChecksum, smallText, false},
        {"large, wrong checksum", badTrailer(large), StreamEnd::kWrongChecksum, largeText, false},
        {"promising, wrong checksum", badTrailer(promising), StreamEnd::kWrongChecksum,
         promisingText, false},
        {"checksum cut", cut(large, large.size() - 1), StreamEnd::kWrongChecksum, largeText, false},
        {"no checksum", cut(large, large.size() - 4), StreamEnd::kWrongChecksum, largeText, false},
        {"half", cut(large, large.size() / 2), StreamEnd::kCutShort, cut(largeText, 1000), true},
        {"magic only", cut(small, 2), StreamEnd::kCutShort, {}, false},
        {"one byte", Bytes{'z'}, StreamEnd::kCutShort, {}, false},
        {"empty", Bytes{}, StreamEnd::kCutShort, {}, false},
        {"damaged", badData, StreamEnd::kInvalid, ToBytes("hello"), false},
        {"not deflate", ToBytes("zo this is not deflate data\r\n"), StreamEnd::kInvalid, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second copy, so that the comparison after the call can notice a write to the input.
        const Bytes input = c.container;
        ImageBuffer image;
        EXPECT_EQ(InflateImage(image, input.data(), int32_t(input.size())), c.end);
        EXPECT_EQ(input, c.container);
        EXPECT_LE(image.size, image.capacity);
        Bytes text = ToBytes(image);
        if (c.part) {
            // Where the text breaks off depends on how the data was packed, so the test only asks
            // for more than the 1000 bytes compared and less than the whole.
            EXPECT_GT(text.size(), c.text.size());
            EXPECT_LT(text.size(), largeText.size());
            // The checks above do not stop the test, and without the minimum a text that is too
            // short would be padded with zeros here.
            text.resize(std::min(text.size(), c.text.size()));
        }
        EXPECT_EQ(text, c.text);
    }
}

// A text below 8192 bytes is inflated in one pass into a block of 8192.
TEST(Container, SmallImageTextKeepsTheFirstPassRoom) {
    const Bytes small = Compress(ImageText(300));
    ImageBuffer image;
    ASSERT_EQ(InflateImage(image, small.data(), int32_t(small.size())), StreamEnd::kClean);
    EXPECT_EQ(image.capacity, 8192);
}

TEST(Container, FileRoundTrip) {
    const std::filesystem::path path = test::ScratchPath(u"container.zor");
    const Bytes original = ImageText(10000);
    // The temporary from u16string() lives until the end of the full expression, so the pointer is
    // valid during the call but must not be stored.
    ASSERT_EQ(CompressToFile(original.data(), int32_t(original.size()), path.u16string().c_str()),
              kOk);
    const std::string stored = test::ReadAll(path);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored.substr(0, 2), "zo");
    EXPECT_EQ(ToBytes(stored), Compress(original));

    ImageBuffer text;
    // The file is loaded in two ways: in one call here, then as raw bytes that InflateImage
    // unpacks. Both have to give the same text.
    EXPECT_EQ(ReadAndInflate(text, path.u16string().c_str()), kOk);
    EXPECT_EQ(ToBytes(text), original);
    ImageBuffer file, image;
    EXPECT_EQ(ReadWholeFile(path.u16string().c_str(), file), kOk);
    EXPECT_EQ(ToBytes(file), ToBytes(stored));
    EXPECT_EQ(InflateImage(image, file.data, file.size), StreamEnd::kClean);
    EXPECT_EQ(ToBytes(image), original);
    std::filesystem::remove(path);
}

TEST(Container, FileNamesBeyondAscii) {
    // The escapes keep the name independent of the source file's encoding, and it mixes a Latin
    // letter with characters outside Latin code pages.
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
    const Bytes big = Noise(5000), small = ToBytes("abc");
    ASSERT_EQ(CompressToFile(big.data(), int32_t(big.size()), path.u16string().c_str()), kOk);
    // The noise does not shrink, so the first file is far longer than the one that replaces it
    // under the same name.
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
    // Clears what an earlier run may have left; removing a file that is not there is no error.
    std::filesystem::remove(missing);
    // The folder of the test program is sure to exist, so this case fails for being a folder and
    // not for being absent.
    const std::filesystem::path folder = test::ExePath().parent_path();
    for (const auto& path : {empty, garbage, missing, folder}) {
        ImageBuffer text;
        EXPECT_LT(ReadAndInflate(text, path.u16string().c_str()), 0) << path.u8string();
    }
    // Only what is not a file is unreadable; an empty file has no bytes.
    for (const auto& path : {missing, folder}) {
        ImageBuffer bytes;
        EXPECT_EQ(ReadWholeFile(path.u16string().c_str(), bytes), kErrno) << path.u8string();
    }
    ImageBuffer bytes;
    EXPECT_EQ(ReadWholeFile(empty.u16string().c_str(), bytes), kOk);
    EXPECT_EQ(bytes.size, 0);
    std::filesystem::remove(empty);
    std::filesystem::remove(garbage);
}

TEST(Container, UnwritableFileIsAnError) {
    // The parent folder is not created here, so the call has nowhere to put the file.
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
    // Remembered to tell a reused block from a new one. It is not compared after the growth to
    // 200, when the old block may be gone.
    uint8_t* block = b.data;
    b.Resize(10);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.capacity, 100);
    b.Resize(100);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(b.size, 100);
    // Past the capacity the buffer gets exactly what was asked for, without rounding up.
    b.Resize(200);
    EXPECT_EQ(b.size, 200);
    EXPECT_EQ(b.capacity, 200);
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
