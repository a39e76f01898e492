// The load of raw image text: the parsers without the container's checksum
// in the way, then the binding and linking.
#include "tests/fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zor::fuzz::Session session;
    session.LoadText(data, size);
    return 0;
}
