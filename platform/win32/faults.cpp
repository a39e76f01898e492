#include "platform/faults.h"

#include "platform/win32/heap.h"
#include "platform/win32/wide.h"

namespace zor::platform {

namespace {

FaultFilter gFilter = nullptr;
FatalFault gFatal = nullptr;

// The code section of the executable: zor.exe links its runtime statically,
// so every native library, the system's among them, lies outside it.
uintptr_t gCodeStart = 0;
uintptr_t gCodeSize = 0;

void FindOwnCode() {
    auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    gCodeStart = uintptr_t(base) + nt->OptionalHeader.BaseOfCode;
    gCodeSize = nt->OptionalHeader.SizeOfCode;
}

bool InOwnCode(uintptr_t code) {
    return code - gCodeStart < gCodeSize;
}

bool IsAccessViolation(const EXCEPTION_RECORD& record) {
    return record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2;
}

uint32_t DataAddress(const EXCEPTION_RECORD& record) {
    return uint32_t(record.ExceptionInformation[1]);
}

// First chance, before any frame-based handler: only faults of the
// runtime's own code, whose frames have no such handlers. Native code keeps
// its own faults, which its handlers may expect.
LONG CALLBACK OnFirstChance(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    CONTEXT& context = *info->ContextRecord;
    if (!IsAccessViolation(record) || !InOwnCode(context.Eip)) return EXCEPTION_CONTINUE_SEARCH;
    // A fault inside the heap leaves its records half-changed.
    if (HeapBusyOnThisThread()) return EXCEPTION_CONTINUE_SEARCH;
    uint32_t address = DataAddress(record);
    FaultContext fault{address,
                       context.Eip,
                       {uint32_t(context.Eax), uint32_t(context.Ecx), uint32_t(context.Edx),
                        uint32_t(context.Ebx), uint32_t(context.Esp), uint32_t(context.Ebp),
                        uint32_t(context.Esi), uint32_t(context.Edi)}};
    FaultThrower thrower = gFilter(fault);
    if (!thrower) return EXCEPTION_CONTINUE_SEARCH;
    // A call made by the faulting instruction: its return address lies one
    // byte into it, so the unwinder reads the faulting function's frame as
    // it was at that instruction.
    context.Esp -= 4;
    *reinterpret_cast<DWORD*>(uintptr_t(context.Esp)) = context.Eip + 1;
    context.Eax = address;
    context.Eip = DWORD(reinterpret_cast<uintptr_t>(thrower));
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Last chance: no handler took the fault, and the process ends.
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (IsAccessViolation(record)) {
        AbandonHeapLock();
        gFatal(DataAddress(record), InOwnCode(info->ContextRecord->Eip));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void InstallFaultHandler(FaultFilter filter, FatalFault fatal) {
    if (gFilter) return;
    gFilter = filter;
    gFatal = fatal;
    FindOwnCode();
    AddVectoredExceptionHandler(1, OnFirstChance);
    SetUnhandledExceptionFilter(OnUnhandled);
}

} // namespace zor::platform
