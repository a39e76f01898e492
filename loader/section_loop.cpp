#include "loader/section_loop.h"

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
int32_t EstimateInstructions(const ImageBuffer& text) {
    int32_t count = 1; // the final empty instruction
    const uint8_t* p = text.data;
    const uint8_t* end = p ? p + text.size : p;
    while (p < end && (p = static_cast<const uint8_t*>(std::memchr(p, '\r', size_t(end - p))))) {
        ++count;
        ++p;
    }
    return count;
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
