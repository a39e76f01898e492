#include <cstdlib>
#include <cstring>

#include "loader/parsers.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair of characters read as a base-16 number: reading stops at the first
// character that is not a digit.
uint8_t HexPair(const char* pair) {
    int high = HexValue(pair[0]);
    if (high < 0) return 0;
    int low = HexValue(pair[1]);
    return uint8_t(low < 0 ? high : high * 16 + low);
}

} // namespace

void ParseResource(Program& program, Tokenizer& tokens) {
    ResourceEntry* resource = new ResourceEntry{CopyText(tokens.token), nullptr, 0};
    program.code->resources->Push(resource);
    const char* data = "";
    if (!tokens.at_end) {
        tokens.Next();
        data = tokens.token;
    }
    // An odd last digit has no partner and is dropped.
    resource->size = int32_t(std::strlen(data) / 2);
    resource->source = static_cast<uint8_t*>(std::malloc(resource->size > 0 ? resource->size : 1));
    for (int32_t i = 0; i < resource->size; ++i)
        resource->source[i] = HexPair(data + 2 * i);
    if (!tokens.at_end) tokens.Next(); // the closing line
    if (!tokens.at_end) tokens.Next();
}

} // namespace zor
