// Runs one image natively on the posix platform, for instruction counts
// (callgrind) of an optimised build without sanitizers. The exit code is the
// program's.
#include <cstdio>

#include "host/runtime.h"
#include "stdlib/locale_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE.zor\n", argv[0]);
        return 2;
    }
    zor::FillLocaleTables();
    zor::Runtime runtime;
    zor::WString path;
    path.AssignNarrow(argv[1]);
    if (!runtime.Load(path)) return 1;
    return zor::RunWinMain(runtime, nullptr, nullptr, u"", 1);
}
