/* The native loop of the callback benchmark: calls a stub back `count`
   times with the arguments an EnumFontsW callback receives, the last one
   the round, and returns the sum of the results. */
#include <stdint.h>

typedef int32_t(__attribute__((stdcall)) * FontCallback)(const void*, const void*, uint32_t,
                                                         int32_t);

int32_t zor_bench_call_back(void* stub, int32_t count) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += ((FontCallback)stub)(0, 0, 4, i);
    return sum;
}
