// The section parsers. Each starts on the first token after its header and
// returns on the first token after its closing line.
#pragma once

#include "loader/tokenizer.h"

namespace zor {

struct Runtime;

void ParseManifest(Runtime& runtime, Tokenizer& tokens);
void ParseMetadata(Runtime& runtime, Tokenizer& tokens);
void ParseResource(Runtime& runtime, Tokenizer& tokens);
void AssembleSource(Runtime& runtime, Tokenizer& tokens);

// After the last section: jump and handler targets, direct calls.
void ResolveTargets(Runtime& runtime);

} // namespace zor
