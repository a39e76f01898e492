#include "loader/section_loop.h"

#include <cstring>

#include "loader/tokenizer.h"

namespace zor {

namespace {

// Reads up to and including the section's closing token, then the token
// after it; every step reads one token, so the walk always ends.
void SkipSection(Tokenizer& tokens, const char* closing) {
    while (std::strcmp(tokens.token, closing) != 0) {
        if (tokens.atEnd) return;
        tokens.Next();
    }
    if (!tokens.atEnd) tokens.Next();
}

struct Section {
    const char* header;
    const char* closing;
    bool dot, comma, space;
};

const Section kSections[] = {
    {"[MANIFEST]", "[/MANIFEST]", true, true, true},
    {"[METADATA]", "[/METADATA]", false, false, true},
    {"[SOURCE]", "[/SOURCE]", true, true, true},
    {"[RESOURCE]", "[/RESOURCE]", false, false, false},
};

const Section* FindSection(const char* token) {
    for (const Section& section : kSections)
        if (std::strcmp(token, section.header) == 0) return &section;
    return nullptr;
}

} // namespace

void ParseSections(ImageBuffer& text) {
    Tokenizer tokens(reinterpret_cast<char*>(text.data), text.size);
    tokens.Next();
    while (tokens.token[0] != 0) {
        if (const Section* section = FindSection(tokens.token)) {
            tokens.SetSplits(section->dot, section->comma, section->space, true);
            tokens.quoted = false;
            tokens.Next();
            SkipSection(tokens, section->closing);
        } else {
            tokens.Next();
        }
        if (tokens.atEnd) break;
    }
}

} // namespace zor
