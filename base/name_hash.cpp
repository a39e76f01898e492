/*
 * Both functions fold their units left to right through Step, so ASCII text gets one key from
 * either form; byte 0xE9 differs, adding 0xFFFFFFE9 where the wide unit adds 0xE9.
 */
#include "base/name_hash.h"

namespace zor {

namespace {
inline uint32_t Step(uint32_t h, uint32_t unit) {
    return ((h << 7) | (h >> 25)) + unit;
}
} // namespace

uint32_t NameHash(const char* name) {
    uint32_t h = 0;
    for (; *name; ++name)
        h = Step(h, uint32_t(int32_t(static_cast<signed char>(*name))));
    return h;
}

uint32_t NameHashWide(const char16_t* units, int32_t n) {
    uint32_t h = 0;
    for (int32_t i = 0; i < n; ++i)
        h = Step(h, units[i]);
    return h;
}

} // namespace zor
