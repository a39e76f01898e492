// The compression buffers: programs hold zlibbuffer records (pBuf, nLen,
// nSize) and compress or inflate them into others or to and from files
// through the image container. Each function pushes the zlib status.
#include <vector>

#include "loader/container.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/runtime_error.h"

namespace zor {

namespace {

// A buffer record the program passed; null is an error, not a crash.
ImageBuffer& PopBuffer(EvalStack& stack) {
    auto* buffer = reinterpret_cast<ImageBuffer*>(uintptr_t(stack.PopPointer()));
    if (!buffer) RaiseRuntimeError("Null pointer access");
    return *buffer;
}

// Target first, source on top. One record as both would have its bytes
// freed while they are read: such a source is read from a copy.
template <int (*Into)(ImageBuffer&, uint8_t*, int32_t)> void BufferToBuffer(StdCall& call) {
    ImageBuffer& source = PopBuffer(call.stack);
    ImageBuffer& target = PopBuffer(call.stack);
    if (&source != &target || !source.data || source.size <= 0)
        return call.stack.PushInt(Into(target, source.data, source.size));
    std::vector<uint8_t> copy(source.data, source.data + source.size);
    call.stack.PushInt(Into(target, copy.data(), int32_t(copy.size())));
}

int Compress(ImageBuffer& out, uint8_t* input, int32_t length) {
    return CompressInto(out, input, length);
}

// Source first, path on top.
void CompressToFileFunction(StdCall& call) {
    WString& path = call.stack.PopString();
    ImageBuffer& source = PopBuffer(call.stack);
    call.stack.PushInt(CompressToFile(source.data, source.size, path.CStr()));
}

void UncompressFromFile(StdCall& call) {
    WString& path = call.stack.PopString();
    ImageBuffer& target = PopBuffer(call.stack);
    call.stack.PushInt(ReadAndInflate(target, path.CStr()));
}

const StdEntry kEntries[] = {
    {"zlib_compress", BufferToBuffer<Compress>},
    {"zlib_uncompress", BufferToBuffer<InflateInto>},
    {"zlib_compress_to_file", CompressToFileFunction},
    {"zlib_uncompress_from_file", UncompressFromFile},
};

} // namespace

StdFamily ZlibFunctions() {
    return Family(kEntries);
}

} // namespace zor
