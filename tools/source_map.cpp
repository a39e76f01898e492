#include "tools/source_map.h"

#include "loader/error_report.h"
#include "loader/image_buffer.h"
#include "loader/image_source.h"
#include "loader/instruction.h"
#include "tools/instruction_text.h"
#include "tools/zasm/line_map.h"

namespace zor {

namespace {

void IgnoreReport(const WString&) {}

} // namespace

std::string PlaceOf(const zasm::LineMap& origins, int32_t line, const std::string& image) {
    if (line > 0 && size_t(line) <= origins.size()) {
        const zasm::SourceLocation& origin = origins[size_t(line) - 1];
        return origin.file + ":" + std::to_string(origin.line);
    }
    return line > 0 ? image + ":" + std::to_string(line) : image;
}

SourceMap::SourceMap(const std::string& text, std::string image)
    : image(std::move(image)), origins(zasm::ReadLineMap(text)) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

SourceMap SourceMap::OfImageFile(const std::string& path) {
    WString source;
    source.AssignNarrow(path.c_str());
    return OfImageSource(source, path);
}

SourceMap SourceMap::OfImageSource(const WString& source, const std::string& image) {
    SetReportSink(IgnoreReport);
    ImageBuffer text;
    bool whole = ReadImageText(source, text);
    SetReportSink(nullptr);
    return SourceMap(whole
                         ? std::string(reinterpret_cast<const char*>(text.data), size_t(text.size))
                         : std::string(),
                     image);
}

const std::string* SourceMap::At(int32_t line) const {
    return line >= 1 && size_t(line) <= lines.size() ? &lines[size_t(line) - 1] : nullptr;
}

// A source line whose first word ends it: reading that word counts the line.
bool SourceMap::IsLone(int32_t line) const {
    const std::string* text = At(line);
    return text && text->find_first_of(" .,") == std::string::npos;
}

bool SourceMap::StartsWith(int32_t line, const std::string& mnemonic) const {
    const std::string* text = At(line);
    return text && !mnemonic.empty() && text->compare(0, text->find_first_of(" .,"), mnemonic) == 0;
}

int32_t SourceMap::InstructionLine(int32_t counted, const std::string& mnemonic) const {
    bool own = IsLone(counted);
    bool next = At(counted + 1) && !IsLone(counted + 1);
    if (own && next) return StartsWith(counted, mnemonic) ? counted : counted + 1;
    return next ? counted + 1 : counted;
}

int32_t SourceMap::LineOf(const Program& program, const Instruction& ins) const {
    return InstructionLine(ins.line, MnemonicOf(program, ins));
}

int32_t SourceMap::DeclarationLine(const std::string& name) const {
    if (name.empty()) return 0;
    for (size_t i = 0; i < lines.size(); ++i)
        for (const char* kind : {"class ", "struct "})
            if (lines[i].rfind(kind + name + " ", 0) == 0) return int32_t(i + 1);
    return 0;
}

} // namespace zor
