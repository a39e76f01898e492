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
ImageBuffer& Buffer(uint32_t address) {
    auto* buffer = reinterpret_cast<ImageBuffer*>(uintptr_t(address));
    if (!buffer) RaiseRuntimeError("Null pointer access");
    return *buffer;
}

// A null source is refused before the target is popped.
ImageBuffer& PopBuffer(EvalStack& stack) {
    return Buffer(stack.PopPointer());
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
void CompressToFileFunction(StdArgs& call) {
    ImageBuffer& source = Buffer(call.Pointer(0));
    call.stack.PushInt(CompressToFile(source.data, source.size, call.String(1).CStr()));
}

void UncompressFromFile(StdArgs& call) {
    call.stack.PushInt(ReadAndInflate(Buffer(call.Pointer(0)), call.String(1).CStr()));
}

const StdEntry kEntries[] = {
    OwnPops("zlib_compress", "pp", 'i', BufferToBuffer<Compress>),
    OwnPops("zlib_uncompress", "pp", 'i', BufferToBuffer<InflateInto>),
    ZOR_STD_ROW("zlib_compress_to_file", "ps", 'i', CompressToFileFunction),
    ZOR_STD_ROW("zlib_uncompress_from_file", "ps", 'i', UncompressFromFile),
};

} // namespace

StdFamily ZlibFunctions() {
    return Family(kEntries);
}

} // namespace zor
