// The GUI entry point of zor.exe (linked with -municode -mwindows).
#include "host/runtime.h"

extern "C" int __stdcall wWinMain(void* instance, void* previousInstance, wchar_t* commandLine,
                                  int showCommand) {
    return zor::RunProcess(instance, previousInstance,
                           reinterpret_cast<const char16_t*>(commandLine), showCommand);
}
