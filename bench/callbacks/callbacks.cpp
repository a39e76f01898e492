// Callback benchmark: a native loop calls a program method back through
// its entry point, beside the same calls made by the program itself.
//
//   zor_callback_bench IMAGE.zor callbacks|calls N   makes N calls one way
//   zor_callback_bench IMAGE.zor time N              times both ways
//
// The first form is for instruction counts (callgrind, N and 0 calls); the
// second prints nanoseconds per call. The exit code is the results' sum,
// low byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/runtime.h"
#include "interop/entry_points.h"
#include "stdlib/locale_tables.h"

extern "C" int32_t zor_bench_call_back(void* stub, int32_t count);

namespace {

int32_t Callbacks(zor::Runtime& runtime, int32_t count) {
    return zor_bench_call_back(runtime.entry_points->Address("EnumFontsProc"), count);
}

// WinMain's command-show argument is its loop count.
int32_t Calls(zor::Runtime& runtime, int32_t count) {
    return zor::RunWinMain(runtime, nullptr, nullptr, u"", count);
}

template <typename F> double NanosecondsPerCall(int32_t count, F calls) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        calls(count);
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best) best = elapsed.count();
    }
    return best / count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IMAGE.zor callbacks|calls|time N\n", argv[0]);
        return 2;
    }
    zor::FillLocaleTables();
    zor::Runtime runtime;
    zor::WString path;
    path.AssignNarrow(argv[1]);
    if (!runtime.Load(path)) return 1;
    int32_t count = std::atoi(argv[3]);
    if (std::strcmp(argv[2], "callbacks") == 0) return Callbacks(runtime, count) & 255;
    if (std::strcmp(argv[2], "calls") == 0) return Calls(runtime, count) & 255;
    double back = NanosecondsPerCall(count, [&](int32_t n) { return Callbacks(runtime, n); });
    double calls = NanosecondsPerCall(count, [&](int32_t n) { return Calls(runtime, n); });
    std::printf("%d callbacks from a native loop: %.1f ns each\n", count, back);
    std::printf("%d program method calls:        %.1f ns each\n", count, calls);
    return 0;
}
