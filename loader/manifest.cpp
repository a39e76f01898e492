#include <cstdlib>
#include <cstring>

#include "loader/parsers.h"
#include "loader/program.h"

namespace zor {

namespace {

WString* ManifestString(SystemBlock& system, const char* key) {
    if (std::strcmp(key, "project:name") == 0) return system.ProjectName;
    if (std::strcmp(key, "project:title") == 0) return system.ProjectTitle;
    if (std::strcmp(key, "project:company") == 0) return system.ProjectCompany;
    if (std::strcmp(key, "project:version") == 0) return system.ProjectVersion;
    return nullptr;
}

// A key's quoted value; "" when the key ends its line.
const char* QuotedValue(Tokenizer& tokens) {
    if (tokens.line_ended) return "";
    tokens.quoted = true;
    tokens.Next();
    tokens.quoted = false;
    return tokens.token;
}

} // namespace

void ParseManifest(Program& program, Tokenizer& tokens) {
    SystemBlock& system = program.system;
    for (;;) {
        const char* key = tokens.token;
        if (std::strcmp(key, "[/MANIFEST]") == 0) {
            tokens.Next();
            return;
        }
        if (WString* target = ManifestString(system, key)) {
            target->AssignNarrow(QuotedValue(tokens));
        } else if (std::strcmp(key, "project:date") == 0) {
            // The image's decimal point is always "."; this process never
            // changes the C library's "C" locale.
            system.ProjectDate = std::strtod(QuotedValue(tokens), nullptr);
        }
        if (tokens.at_end) return;
        tokens.Next();
    }
}

} // namespace zor
