// The assembler of hand-written image sources (.zasm): image text plus
// comments, includes and jump labels, turned into plain image text. It
// works on text, refusing lines that the loader would read otherwise than
// they are written (line_syntax.h); the runtime's method assembler
// (loader/assembler.cpp) later turns the image's methods into instructions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zor::zasm {

// Reads a whole file into `contents`; false when it cannot be read.
using Reader = std::function<bool(const std::string& path, std::string& contents)>;

// Reads from the file system.
bool ReadFile(const std::string& path, std::string& contents);

// An assembly failure in one line of one source file (line 0: the file as a
// whole), at a column of it when one is known (1-based, 0 when none).
struct Error {
    std::string file;
    int32_t line = 0;
    std::string message;
    int32_t column = 0;

    // "file:line:column: error: message", without the parts that are 0.
    std::string Text() const;
};

// Where one line of the image text was written.
struct SourceLocation {
    std::string file;
    int32_t line = 0;
};

// The origin of each image text line: entry i for image line i + 1.
using LineMap = std::vector<SourceLocation>;

// The folders in which an include is looked for, in order, when it is not
// beside the file that includes it.
using SearchPath = std::vector<std::string>;

// Assembles the source at `path` into image text: every line ended by CR LF,
// then one NUL. On failure returns false with the first problem in `error`.
// `origins`, when given, receives where each image line was written.
bool Assemble(const std::string& path, const Reader& read, std::string& text, Error& error,
              LineMap* origins = nullptr, const SearchPath& search = {});

} // namespace zor::zasm
