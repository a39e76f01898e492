#include "platform/faults.h"

#include <signal.h>

#include <initializer_list>
#include <ucontext.h>

// The bounds of the executable's code, from the linker.
extern "C" char __executable_start[];
extern "C" char etext[];

namespace zor::platform {

namespace {

FaultFilter gFilter = nullptr;
FatalFault gFatal = nullptr;
// What SIGSEGV and SIGBUS did before: the sanitizer's report, or the end.
struct sigaction gBefore[2];

struct sigaction& Before(int signal) {
    return gBefore[signal == SIGBUS ? 1 : 0];
}

// The executable's own code; shared libraries (the C library, the
// sanitizer's runtime, native libraries) lie outside it.
bool InOwnCode(uintptr_t code) {
    return code >= uintptr_t(__executable_start) && code < uintptr_t(etext);
}

void OnFault(int signal, siginfo_t* info, void* context) {
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    uintptr_t code = uintptr_t(registers[REG_EIP]);
    uint32_t address = uint32_t(uintptr_t(info->si_addr));
    bool own = InOwnCode(code);
    // si_code > 0: the processor raised it, not a kill().
    if (own && info->si_code > 0) {
        FaultContext fault{address, code, {}};
        const int order[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX,
                              REG_ESP, REG_EBP, REG_ESI, REG_EDI};
        for (int i = 0; i < 8; ++i)
            fault.registers[i] = uint32_t(registers[order[i]]);
        if (FaultThrower thrower = gFilter(fault)) {
            // A call made by the faulting instruction: its return address
            // lies one byte into it, so the unwinder reads the faulting
            // function's frame as it was at that instruction.
            registers[REG_ESP] -= 4;
            *reinterpret_cast<uint32_t*>(uintptr_t(registers[REG_ESP])) = uint32_t(code + 1);
            registers[REG_EAX] = greg_t(address);
            registers[REG_EIP] = greg_t(reinterpret_cast<uintptr_t>(thrower));
            return;
        }
    }
    gFatal(address, own);
    // The instruction faults again on return, now under the earlier action.
    struct sigaction& before = Before(signal);
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
        before.sa_handler = SIG_DFL;
    sigaction(signal, &before, nullptr);
}

} // namespace

void InstallFaultHandler(FaultFilter filter, FatalFault fatal) {
    if (gFilter) return;
    gFilter = filter;
    gFatal = fatal;
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS})
        sigaction(signal, &action, &Before(signal));
}

} // namespace zor::platform
