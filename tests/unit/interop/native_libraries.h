// The libraries that the tests of native calls call into, on each platform.
#pragma once

#if defined(_WIN32)
// Any function of the system library: tests point its declaration elsewhere.
constexpr char kLibrary[] = "kernel32.dll";
constexpr char kEntry[] = "GetTickCount";
// The C library.
constexpr char kCLibrary[] = "msvcrt.dll";
constexpr char kEcvt[] = "_ecvt";
#else
constexpr char kLibrary[] = "libc.so.6";
constexpr char kEntry[] = "getpid";
constexpr char kCLibrary[] = "libc.so.6";
constexpr char kEcvt[] = "ecvt";
#endif
