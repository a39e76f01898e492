// An image's text by lines and, when zortool asm left its line map in the
// image, where each line was written: how the tools name the source line of
// a load or run-time report, a traced instruction and a listed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zasm/source_assembler.h"

namespace zor {

struct Instruction;
struct Program;
struct WString;

// "file:line" where image line `line` was written; without that, "image:line"
// (a line of the image text), or `image` alone for line 0.
std::string PlaceOf(const zasm::LineMap& origins, int32_t line, const std::string& image);

struct SourceMap {
    std::string image; // the image's name, for lines that the map does not cover
    std::vector<std::string> lines;
    zasm::LineMap origins;

    // `text` is image text (CR LF lines); its map is read from it.
    SourceMap(const std::string& text, std::string image);

    // The image file's text and map; the text is empty when no image text
    // inflates from it (the loader's reports on the way are not shown).
    static SourceMap OfImageFile(const std::string& path);
    // The same of the image that the runtime reads from `source` (a file, or
    // its own "BIN" resource when empty), named `image` for lines the map
    // does not cover.
    static SourceMap OfImageSource(const WString& source, const std::string& image);

    const std::string* At(int32_t line) const;

    // The image line of an instruction whose `line` the loader counted as
    // `counted`: the number of lines ended when its mnemonic was read, so its
    // own line when the mnemonic stands alone, the line before it otherwise.
    // `mnemonic` decides when both fit.
    int32_t InstructionLine(int32_t counted, const std::string& mnemonic) const;
    int32_t LineOf(const Program& program, const Instruction& ins) const;

    // The line of the class or structure declaration of that name, else 0.
    int32_t DeclarationLine(const std::string& name) const;

    std::string Place(int32_t line) const { return PlaceOf(origins, line, image); }

  private:
    bool IsLone(int32_t line) const;
    bool StartsWith(int32_t line, const std::string& mnemonic) const;
};

} // namespace zor
