#include "loader/section_loop.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "loader/layout.h"
#include "loader/parsers.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

struct Section {
    const char* header;
    bool dot, comma, space;
    void (*parse)(Program&, Tokenizer&);
};

const Section kSections[] = {
    {"[MANIFEST]", true, true, true, ParseManifest},
    {"[METADATA]", false, false, true, ParseMetadata},
    {"[SOURCE]", true, true, true, AssembleSource},
    {"[RESOURCE]", false, false, false, ParseResource},
};

const Section* FindSection(const char* token) {
    for (const Section& section : kSections)
        if (std::strcmp(token, section.header) == 0) return &section;
    return nullptr;
}

// Every instruction line but a few crafted ones ends at a line end, so the
// line ends of the text bound the instructions (the block grows past them).
// Counted sixteen bytes at a time: a byte counter per lane, summed before
// any can wrap.
int32_t EstimateInstructions(const ImageBuffer& text) {
    const uint8_t* p = text.data;
    const uint8_t* end = p ? p + text.size : p;
    int64_t count = 1; // the final empty instruction
    const __m128i lineEnd = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int32_t round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lineEnd));
        }
        __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    for (; p < end; ++p)
        count += *p == '\r';
    return int32_t(std::min<int64_t>(count, INT32_MAX));
}

} // namespace

void ParseSections(Program& program, ImageBuffer& text) {
    program.code->Reserve(EstimateInstructions(text));
    program.code->AppendEmpty();
    Tokenizer tokens(reinterpret_cast<char*>(text.data), text.size);
    tokens.Next();
    while (tokens.token[0] != 0) {
        if (const Section* section = FindSection(tokens.token)) {
            tokens.SetSplits(section->dot, section->comma, section->space, true);
            tokens.quoted = false;
            tokens.Next();
            section->parse(program, tokens);
        } else {
            // Not a section header: read on, so that the loop always progresses.
            tokens.Next();
        }
        if (tokens.at_end) break;
    }
    ResolveAccessors(program);
    ResolveTargets(program);
}

} // namespace zor
