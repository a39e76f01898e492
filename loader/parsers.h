// The section parsers. Each starts on the first token after its header and
// returns on the first token after its closing line.
#pragma once

#include "loader/tokenizer.h"

namespace zor {

struct Program;

void ParseManifest(Program& program, Tokenizer& tokens);
void ParseMetadata(Program& program, Tokenizer& tokens);
void ParseResource(Program& program, Tokenizer& tokens);
void AssembleSource(Program& program, Tokenizer& tokens);

// After the last section: jump and handler targets, direct calls.
void ResolveTargets(Program& program);

} // namespace zor
