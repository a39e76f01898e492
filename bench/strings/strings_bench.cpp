// String-list benchmarks: the quicksort of the lines of a file, and the
// loading of a whole text file into a list. Prints the best wall time of
// five runs in milliseconds.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/ptr_list.h"
#include "collections/string_files.h"
#include "collections/string_list.h"

namespace {

using zor::PtrList;
using zor::StringList;

std::u16string Wide(const char* path) {
    return std::u16string(path, path + std::strlen(path)); // ASCII paths only
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// A list of its own, freed with its items.
struct OwnList {
    PtrList* record = PtrList::Create();
    StringList list{*record};
    OwnList() = default;
    OwnList(const OwnList&) = delete;
    OwnList& operator=(const OwnList&) = delete;
    ~OwnList() {
        list.Clear();
        PtrList::Free(record);
    }
};

// Each run sorts a fresh copy of the file's lines; only the sort is timed.
int Sort(const char* path) {
    double best = 1e30;
    int32_t count = 0;
    for (int run = 0; run < 5; ++run) {
        OwnList own;
        if (!zor::LoadStrings(own.list, Wide(path).c_str())) return 1;
        auto start = std::chrono::steady_clock::now();
        own.list.Sort(true);
        double ms = Milliseconds(start);
        best = ms < best ? ms : best;
        count = own.list.Count();
    }
    std::printf("%-28s %9.1f ms  (%d strings)\n", "zor strings_sort", best, int(count));
    return 0;
}

int Load(const char* path, const char* label) {
    double best = 1e30;
    int32_t count = 0;
    for (int run = 0; run < 5; ++run) {
        OwnList own;
        auto start = std::chrono::steady_clock::now();
        if (!zor::LoadStrings(own.list, Wide(path).c_str())) return 1;
        double ms = Milliseconds(start);
        best = ms < best ? ms : best;
        count = own.list.Count();
    }
    std::printf("%-28s %9.1f ms  (%d lines)\n", label, best, int(count));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sort") == 0) return Sort(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "load") == 0) return Load(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zor_strings_bench sort FILE | load FILE LABEL\n");
    return 2;
}
