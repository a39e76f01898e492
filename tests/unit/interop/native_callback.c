/* Native callers in C, compiled without unwind tables for C++ exceptions:
   a C++ exception that crossed one of their frames would end the process. */
#define _GNU_SOURCE
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

/* Calls back twice and adds the results. */
int zor_test_call_back_twice(int (*callback)(void*), void* context) {
    int first = callback(context);
    int second = callback(context);
    return first + second;
}

typedef int32_t(__attribute__((stdcall)) * Stdcall1)(uint32_t);
typedef int32_t(__attribute__((stdcall)) * Stdcall2)(uint32_t, uint32_t);
typedef int32_t(__attribute__((stdcall)) * Stdcall4)(uint32_t, uint32_t, uint32_t, uint32_t);
typedef void(__attribute__((cdecl)) * Cdecl4)(uint32_t, uint32_t, uint32_t, uint32_t);

/* A stub's address called with its native convention and argument count. */
int32_t zor_test_stdcall1(void* stub, uint32_t a) {
    return ((Stdcall1)stub)(a);
}
int32_t zor_test_stdcall2(void* stub, uint32_t a, uint32_t b) {
    return ((Stdcall2)stub)(a, b);
}
int32_t zor_test_stdcall4(void* stub, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return ((Stdcall4)stub)(a, b, c, d);
}
/* The caller removes cdecl arguments, so words beyond the callee's own are harmless. */
void zor_test_cdecl4(void* stub, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    ((Cdecl4)stub)(a, b, c, d);
}

/* One thread created natively, calling `stub` with its parameter. */
struct ZorTestThread {
    void* stub;
    int words; /* 1: stub(parameter); 4: stub(parameter, 0, 0, parameter) */
    uint32_t parameter;
    uint32_t result;
    uint32_t id;
#ifndef _WIN32
    pthread_barrier_t* start; /* every thread calls the stub at once */
#endif
};

static uint32_t ZorTestThreadId(void) {
#ifdef _WIN32
    return GetCurrentThreadId();
#else
    return (uint32_t)syscall(SYS_gettid);
#endif
}

static void ZorTestRunThread(struct ZorTestThread* thread) {
    thread->id = ZorTestThreadId();
    if (thread->words == 1)
        thread->result = (uint32_t)zor_test_stdcall1(thread->stub, thread->parameter);
    else
        thread->result =
            (uint32_t)zor_test_stdcall4(thread->stub, thread->parameter, 0, 0, thread->parameter);
}

#ifdef _WIN32
static DWORD WINAPI ZorTestThreadMain(LPVOID thread) {
    ZorTestRunThread((struct ZorTestThread*)thread);
    return 0;
}
#else
static void* ZorTestThreadMain(void* thread) {
    pthread_barrier_wait(((struct ZorTestThread*)thread)->start);
    ZorTestRunThread((struct ZorTestThread*)thread);
    return NULL;
}
#endif

#define ZOR_TEST_MAX_THREADS 16

/* Starts `count` threads at once, thread i with the parameter i + 1, and
   waits for all of them: results[i] is the stub's result, ids[i] the thread's
   system id. On Windows the threads start suspended and resume together, and
   a one-word stub is the thread's start routine itself, its result the
   thread's exit code. Returns 0 on success. */
int zor_test_run_threads(void* stub, int words, int count, uint32_t* results, uint32_t* ids) {
    struct ZorTestThread threads[ZOR_TEST_MAX_THREADS];
    if (count > ZOR_TEST_MAX_THREADS) return -1;
    for (int i = 0; i < count; ++i) {
        threads[i].stub = stub;
        threads[i].words = words;
        threads[i].parameter = (uint32_t)(i + 1);
        threads[i].result = 0;
        threads[i].id = 0;
    }
#ifdef _WIN32
    HANDLE handles[ZOR_TEST_MAX_THREADS] = {0};
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        if (words == 1)
            handles[i] =
                CreateThread(NULL, 0, (LPTHREAD_START_ROUTINE)stub,
                             (void*)(uintptr_t)threads[i].parameter, CREATE_SUSPENDED, &id);
        else
            handles[i] =
                CreateThread(NULL, 0, ZorTestThreadMain, &threads[i], CREATE_SUSPENDED, &id);
        if (!handles[i]) return -1;
        threads[i].id = id;
    }
    for (int i = 0; i < count; ++i)
        ResumeThread(handles[i]);
    WaitForMultipleObjects((DWORD)count, handles, TRUE, INFINITE);
    for (int i = 0; i < count; ++i) {
        DWORD code = 0;
        if (words == 1 && GetExitCodeThread(handles[i], &code)) threads[i].result = code;
        CloseHandle(handles[i]);
    }
#else
    pthread_t handles[ZOR_TEST_MAX_THREADS];
    pthread_barrier_t start;
    pthread_barrier_init(&start, NULL, (unsigned)count);
    for (int i = 0; i < count; ++i) {
        threads[i].start = &start;
        if (pthread_create(&handles[i], NULL, ZorTestThreadMain, &threads[i])) return -1;
    }
    for (int i = 0; i < count; ++i)
        pthread_join(handles[i], NULL);
    pthread_barrier_destroy(&start);
#endif
    for (int i = 0; i < count; ++i) {
        results[i] = threads[i].result;
        ids[i] = threads[i].id;
    }
    return 0;
}

#ifdef _WIN32
/* The system's enumerations, calling back the stub for every item. */
int zor_test_enum_monitors(void* stub, int32_t data) {
    return EnumDisplayMonitors(NULL, NULL, (MONITORENUMPROC)stub, (LPARAM)data);
}

int zor_test_enum_fonts(void* stub, int32_t data) {
    HDC screen = GetDC(NULL);
    int last = EnumFontsW(screen, NULL, (FONTENUMPROCW)stub, (LPARAM)data);
    ReleaseDC(NULL, screen);
    return last;
}
#endif
