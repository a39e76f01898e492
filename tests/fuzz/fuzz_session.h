// What the fuzz targets share: a fresh Runtime per input with its reports
// dropped, the run limits of the fuzz build, and the services a fuzzed
// program may reach. A fuzzed program never reaches the world outside the
// process: files are not created, changed or read, native procedures are not
// called. By default it also cannot reach the functions that write through
// any pointer it passes (memcpy, memset, the native members, the list,
// string list, map and hash list functions, whose indices and lists are the
// program's to keep valid): writes through
// forged pointers are the program's own business, and the fuzzer spends its
// time elsewhere. ZOR_FUZZ_POINTERS=1 in the environment lets them through;
// a session made for collections lets the collection functions through,
// for programs that pass them lists of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/runtime.h"

namespace zor::fuzz {

// A file of this fuzzing process, in memory where the system has it.
std::string ScratchPath(const char* extension);

// What a fuzzed program may reach beyond the default.
enum class Reach { kDefault, kCollections };

class Session {
  public:
    explicit Session(Reach reach = Reach::kDefault);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Parses the text (the final line end and NUL added when it has not
    // got them) and starts
    // the program; false when it does not load.
    bool LoadText(const uint8_t* data, size_t size);
    // Reads the container from a file as the process does, parses and
    // starts the program.
    bool LoadContainer(const uint8_t* data, size_t size);
    void RunWinMain();

    Runtime runtime;
};

} // namespace zor::fuzz
