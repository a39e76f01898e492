/*
 * Loads one fuzzed program into a fresh runtime and puts a guard between it and the runtime's
 * services. Constructing a session saves the registered services and registers copies whose
 * standard, native-member and native-procedure calls pass through the functions here, which either
 * raise a runtime error or forward to the saved ones. A load then parses and starts the program,
 * and its WinMain may be run after that. The saved services and the reach are process-wide, so
 * sessions must follow one another, not overlap.
 */
#include "tests/fuzz/fuzz_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/image_buffer.h"
#include "loader/section_loop.h"
#include "stdlib/locale_tables.h"
#include "stdlib/std_families.h"
#include "vm/run_limits.h"
#include "vm/runtime_error.h"
#include "vm/services.h"

#if defined(ZOR_FUZZ_LIMITS)
// The fuzz build's memory limit: a block the 32-bit heap could not give
// fails as it would there (null, or the runtime's "Out of memory"), and so
// does every block once the process holds 1.5 GB.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=256:soft_rss_limit_mb=1536";
}
#endif

namespace zor::fuzz {

namespace {

// Enough for every program test, far too few for a loop to hold the fuzzer.
constexpr int64_t kInstructionBudget = 200000;

const char* const kOutside[] = {
    "CreateDir",
    "RemoveDir",
    "DeleteFile",
    "RenameFile",
    "CopyFile",
    "SetCurrentDir",
    "ProcAddress",
    "CallProc",
    "MessageLoop",
    "strings_load_from_file",
    "strings_save_to_file",
    "strings_load_compressed_from_file",
    "strings_save_compressed_to_file",
};
// Making a session for collections does not open these; only the environment variable does.
const char* const kPointerWriters[] = {"memcpy", "memmove", "memset", "free", "realloc"};

VmServices gRuntimeServices;
Reach gReach = Reach::kDefault;

// The environment is read on the first call and the answer kept for the process; any value but
// exactly "1" counts as no.
bool PointersAllowed() {
    static const bool allowed = [] {
        const char* value = std::getenv("ZOR_FUZZ_POINTERS");
        return value && std::strcmp(value, "1") == 0;
    }();
    return allowed;
}

// Calls arrive as hashes, so a function whose name hashes like a listed one is matched too.
template <size_t N> bool Names(const char* const (&names)[N], uint32_t key) {
    for (const char* name : names)
        if (NameHash(name) == key) return true;
    return false;
}

// The collection families work on the list the program passes, unchecked.
bool CollectionFunction(uint32_t key) {
    for (StdFamily family :
         {ListFunctions(), StringListFunctions(), MapFunctions(), HashListFunctions()})
        for (int32_t i = 0; i < family.count; ++i)
            if (NameHash(family.entries[i].name) == key) return true;
    return false;
}

[[noreturn]] void Refuse() {
    RaiseRuntimeError("Not available to a fuzzed program");
}

// The outside names are tested first, so no setting opens them. In a collections session without
// the variable, list_add is forwarded while memcpy is still refused.
void CallStandard(Program& program, uint32_t key, Frame& frame) {
    if (Names(kOutside, key)) Refuse();
    bool collections = PointersAllowed() || gReach == Reach::kCollections;
    if (!PointersAllowed() && Names(kPointerWriters, key)) Refuse();
    if (!collections && CollectionFunction(key)) Refuse();
    gRuntimeServices.callStandard(program, key, frame);
}

void NativeMember(Frame& frame, uint32_t object, NativeSelector selector, const char* className,
                  const char* member) {
    if (!PointersAllowed()) Refuse();
    gRuntimeServices.nativeMember(frame, object, selector, className, member);
}

void CallNative(const ProcDef*, EvalStack&) {
    Refuse();
}

void DropReport(const WString&) {}

} // namespace

// The process id keeps fuzzers running side by side from overwriting each other's file.
std::string ScratchPath(const char* extension) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/zor_fuzz_" + std::to_string(getpid()) + extension;
}

Session::Session(Reach reach) {
    gReach = reach;
    static const bool filled = (FillLocaleTables(), true);
    (void)filled;
    SetReportSink(DropReport);
    // These must be the unguarded services: if the guard itself were saved, CallStandard would
    // forward to itself without end.
    gRuntimeServices = RegisteredVmServices();
    VmServices guarded = gRuntimeServices;
    guarded.callStandard = CallStandard;
    guarded.bindStandard = nullptr; // every call through the guard
    guarded.nativeMember = NativeMember;
    guarded.callNative = CallNative;
    RegisterVmServices(guarded);
#if defined(ZOR_FUZZ_LIMITS)
    SetInstructionBudget(kInstructionBudget);
#endif
}

Session::~Session() {
    // Shut down while the sink is still set, so that reports raised here are dropped as well.
    runtime.Shutdown();
    SetReportSink(nullptr);
}

bool Session::LoadText(const uint8_t* data, size_t size) {
    // The literal's own NUL is the third byte compared. Text "ab" fails the test and becomes five
    // bytes: a, b, CR, LF, NUL.
    bool complete = size >= 3 && std::memcmp(data + size - 3, "\r\n", 3) == 0;
    ImageBuffer text{int32_t(complete ? size : size + 3)};
    std::memcpy(text.data, data, size);
    if (!complete) std::memcpy(text.data + size, "\r\n", 3);
    ParseSections(runtime, text);
    return runtime.Start();
}

bool Session::LoadContainer(const uint8_t* data, size_t size) {
    // One path serves the whole process; each input overwrites the last.
    static const std::string path = ScratchPath(".zor");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    WString source;
    source.AssignNarrow(path.c_str());
    return runtime.Load(source);
}

void Session::RunWinMain() {
    zor::RunWinMain(runtime, nullptr, nullptr, u"", 1);
}

} // namespace zor::fuzz
