// Access violations: a fault of the runtime's own code can become a call of
// a function that raises an error in the running program.
#pragma once

#include <cstdint>

namespace zor::platform {

// An access violation as the faulting thread saw it.
struct FaultContext {
    uint32_t address; // the data address
    uintptr_t code;   // the faulting instruction
    // The general registers at the fault, by the processor's numbers:
    // eax, ecx, edx, ebx, esp, ebp, esi, edi.
    uint32_t registers[8];
};
enum Register { kEax, kEcx, kEdx, kEbx, kEsp, kEbp, kEsi, kEdi };

// Runs on the faulting thread in place of the faulting instruction, as if
// that instruction had called it with the data address in eax; it throws
// and never returns. The unwinder then leaves the faulting function as it
// leaves a call made there.
using FaultThrower = void(__attribute__((regparm(1))) *)(uint32_t address);

// Asked on the faulting thread about an access violation that the
// runtime's own code raised: the thrower to run, or null when the fault
// cannot be recovered.
using FaultFilter = FaultThrower (*)(const FaultContext& context);
// Told about every access violation that is not recovered, before it ends
// the process as it would have without the handler: `own_code` says whether
// the runtime's code or a native library's raised it.
using FatalFault = void (*)(uint32_t address, bool own_code);

// Installs the handler once for the process; later calls change nothing.
void InstallFaultHandler(FaultFilter filter, FatalFault fatal);

} // namespace zor::platform
