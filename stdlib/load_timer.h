// Elapsed milliseconds between a start and a stop of the clocks.
#pragma once

#include <cstdint>

namespace zor {

struct LoadTimer {
    int64_t start_seconds = 0; // calendar clock, whole seconds
    int64_t stop_seconds = 0;
    int32_t start_ms = 0; // millisecond within that second
    int32_t stop_ms = 0;
    int32_t elapsed = 0;

    void Start();
    // Returns (and keeps) the elapsed milliseconds.
    int32_t Stop();
};

} // namespace zor
