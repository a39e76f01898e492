// The whole load of a container: the file read, the checksum and the
// inflation, the parsers, the binding and linking, the unit initialisers.
#include "tests/fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zor::fuzz::Session session;
    session.LoadContainer(data, size);
    return 0;
}
