// Image text loaded and its WinMain run: the interpreter and the standard
// library, under the fuzz build's instruction budget and memory limit.
#include "tests/fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zor::fuzz::Session session;
    if (session.LoadText(data, size)) session.RunWinMain();
    return 0;
}
