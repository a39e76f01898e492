// The compression buffers as programs use them: zlibbuffer records compressed
// into others, inflated back, written to files and read from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/image_buffer.h"
#include "tests/unit/base/scratch_files.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

using test::StdCaller;

// Narrows the record's address to the 32-bit word a program holds, so the record must stay alive
// and in place until the call has returned.
uint32_t Address(ImageBuffer& buffer) {
    return uint32_t(reinterpret_cast<uintptr_t>(&buffer));
}

void Fill(ImageBuffer& buffer, const std::string& bytes) {
    buffer.Resize(int32_t(bytes.size()));
    std::memcpy(buffer.data, bytes.data(), bytes.size());
}

std::string Bytes(const ImageBuffer& buffer) {
    // The size is passed along because packed bytes can hold zeros, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(buffer.data), size_t(buffer.size));
}

// 63 bytes with repeated words, which deflate can shorten; random or very short text could grow
// and fail the size comparison below.
const std::string kText = "zor zor zor zor zor zor zor zor, the same words again and again";

TEST(ZlibFunctions, CompressThenUncompressGivesTheBytesBack) {
    StdCaller caller;
    ImageBuffer source, packed, unpacked;
    Fill(source, kText);
    // The target goes on the stack first and the source on top; the uncompress call below keeps
    // the same order.
    caller.stack.PushPointerWord(Address(packed));
    caller.stack.PushPointerWord(Address(source));
    caller.Call("zlib_compress");
    EXPECT_EQ(caller.ResultInt(), 0);
    ASSERT_GE(packed.size, 2);
    EXPECT_EQ(Bytes(packed).substr(0, 2), "zo");
    EXPECT_LT(packed.size, source.size);

    caller.stack.PushPointerWord(Address(unpacked));
    caller.stack.PushPointerWord(Address(packed));
    caller.Call("zlib_uncompress");
    EXPECT_EQ(caller.ResultInt(), 0);
    EXPECT_EQ(Bytes(unpacked), kText);
}

// Target and source are the same address in both calls, so the test passes only if the input is
// still intact while the output is being made.
TEST(ZlibFunctions, OneRecordAsTargetAndSource) {
    StdCaller caller;
    ImageBuffer buffer;
    Fill(buffer, kText);
    caller.stack.PushPointerWord(Address(buffer));
    caller.stack.PushPointerWord(Address(buffer));
    caller.Call("zlib_compress");
    EXPECT_EQ(caller.ResultInt(), 0);
    caller.stack.PushPointerWord(Address(buffer));
    caller.stack.PushPointerWord(Address(buffer));
    caller.Call("zlib_uncompress");
    EXPECT_EQ(caller.ResultInt(), 0);
    EXPECT_EQ(Bytes(buffer), kText);
}

TEST(ZlibFunctions, ToAFileAndBack) {
    StdCaller caller;
    test::ScratchDirectory directory(u"zlib");
    std::u16string path = directory.At(u"packed.bin");
    ImageBuffer source, unpacked;
    Fill(source, kText);
    // The record lies below and the path on top, for writing and for reading back alike.
    caller.stack.PushPointerWord(Address(source));
    caller.stack.PushString(path.c_str());
    caller.Call("zlib_compress_to_file");
    EXPECT_EQ(caller.ResultInt(), 0);
    EXPECT_EQ(test::ReadAll(directory.path() / "packed.bin").substr(0, 2), "zo");

    caller.stack.PushPointerWord(Address(unpacked));
    caller.stack.PushString(path.c_str());
    caller.Call("zlib_uncompress_from_file");
    EXPECT_EQ(caller.ResultInt(), 0);
    EXPECT_EQ(Bytes(unpacked), kText);
}

// Bad input comes back as a status on the stack, in zlib's own numbering (Z_DATA_ERROR is -3,
// Z_ERRNO is -1), and raises nothing, unlike the null record in the next test.
TEST(ZlibFunctions, StatusesOfBadInput) {
    StdCaller caller;
    test::ScratchDirectory directory(u"zlib_bad");
    ImageBuffer garbage, target;
    // The text starts with the same two bytes as packed data, so the failure comes from the stream
    // behind them.
    Fill(garbage, "zoNOT A DEFLATE STREAM");
    caller.stack.PushPointerWord(Address(target));
    caller.stack.PushPointerWord(Address(garbage));
    caller.Call("zlib_uncompress");
    EXPECT_EQ(caller.ResultInt(), -3); // data error

    caller.stack.PushPointerWord(Address(target));
    caller.stack.PushString(directory.At(u"missing.bin").c_str());
    caller.Call("zlib_uncompress_from_file");
    EXPECT_EQ(caller.ResultInt(), -1); // the file cannot be opened
}

TEST(ZlibFunctions, ANullRecordIsARuntimeError) {
    StdCaller caller;
    ImageBuffer buffer;
    for (const char* name : {"zlib_compress", "zlib_uncompress"}) {
        caller.stack.count = 0;
        caller.stack.PushPointerWord(Address(buffer));
        // The null is on top, in the source's place, while the target is a real record.
        caller.stack.PushPointerWord(0);
        EXPECT_EQ(test::Narrow(caller.RaisedMessage(name)), "Null pointer access") << name;
    }
    caller.stack.count = 0;
    caller.stack.PushPointerWord(0);
    caller.stack.PushString(u"x");
    EXPECT_EQ(test::Narrow(caller.RaisedMessage("zlib_compress_to_file")), "Null pointer access");
}

} // namespace
} // namespace zor
