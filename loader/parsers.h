// The section parsers. Each starts on the first token after its header and
// returns on the first token after its closing line.
#pragma once

#include "loader/tokenizer.h"

namespace zor {

struct Program;

void ParseManifest(Program& runtime, Tokenizer& tokens);
void ParseMetadata(Program& runtime, Tokenizer& tokens);
void ParseResource(Program& runtime, Tokenizer& tokens);
void AssembleSource(Program& runtime, Tokenizer& tokens);

// After the last section: jump and handler targets, direct calls.
void ResolveTargets(Program& runtime);

} // namespace zor
