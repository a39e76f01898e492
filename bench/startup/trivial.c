// The platform's own start-up: a MinGW executable whose WinMain returns at
// once. Built with IMPORTS defined, it also imports one function of each
// system library that zor.exe used to import at start.
#include <windows.h>
#ifdef IMPORTS
#include <oleauto.h>
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)show;
#ifdef IMPORTS
    // Never true: the calls only make the imports.
    if (commandLine == (LPSTR)1) {
        MessageBeep(0);
        DeleteDC(NULL);
        CoUninitialize();
        SysFreeString(NULL);
        CryptReleaseContext(0, 0);
    }
#else
    (void)commandLine;
#endif
    return 0;
}
