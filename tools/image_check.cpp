#include "tools/image_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/runtime.h"
#include "loader/error_report.h"
#include "loader/image_buffer.h"
#include "loader/image_source.h"
#include "loader/linker.h"
#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/section_loop.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/std_dispatch.h"
#include "tools/stack_check.h"

namespace zor {

namespace {

std::vector<std::string>* gReports = nullptr;

void CollectReport(const WString& message) {
    std::string text;
    for (int32_t i = 0; i < message.length; ++i)
        text += char(message.buffer[i] < 0x80 ? message.buffer[i] : '?');
    gReports->push_back(text);
}

// The loader's own text, without the report's header lines.
std::string ReportText(const std::string& message) {
    for (const char* header : {"Zor Loading Error!\r\n", "Assembly Info:\r\n"}) {
        size_t at = message.find(header);
        if (at != std::string::npos) return message.substr(at + std::strlen(header));
    }
    return message;
}

// "... at line N": takes the suffix off and gives N, else 0.
int32_t TakeLine(std::string& text) {
    const std::string marker = " at line ";
    size_t at = text.rfind(marker);
    if (at == std::string::npos) return 0;
    std::string digits = text.substr(at + marker.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    text.erase(at);
    return std::stoi(digits);
}

// The image text by lines, and where the loader's line numbers point.
struct ImageLines {
    std::vector<std::string> lines;

    explicit ImageLines(const std::string& text) {
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    }

    const std::string* At(int32_t line) const {
        return line >= 1 && size_t(line) <= lines.size() ? &lines[size_t(line) - 1] : nullptr;
    }

    // A source line whose first word ends it: reading that word counts the line.
    bool IsLone(int32_t line) const {
        const std::string* text = At(line);
        return text && text->find_first_of(" .,") == std::string::npos;
    }

    bool StartsWith(int32_t line, const std::string& mnemonic) const {
        const std::string* text = At(line);
        return text && !mnemonic.empty() &&
               text->compare(0, text->find_first_of(" .,"), mnemonic) == 0;
    }

    // An instruction's line as the loader counts it is the number of lines
    // ended when its mnemonic was read: its own line when the mnemonic stands
    // alone, the line before it otherwise. `mnemonic` decides when both fit.
    int32_t InstructionLine(int32_t counted, const std::string& mnemonic) const {
        bool own = IsLone(counted);
        bool next = At(counted + 1) && !IsLone(counted + 1);
        if (own && next) return StartsWith(counted, mnemonic) ? counted : counted + 1;
        return next ? counted + 1 : counted;
    }

    // The line of the class or structure declaration of that name, else 0.
    int32_t DeclarationLine(const std::string& name) const {
        if (name.empty()) return 0;
        for (size_t i = 0; i < lines.size(); ++i)
            for (const char* kind : {"class ", "struct "})
                if (lines[i].rfind(kind + name + " ", 0) == 0) return int32_t(i + 1);
        return 0;
    }
};

// The first name a report quotes ('name'): the mnemonic of the reports about
// instructions.
std::string QuotedName(const std::string& text) {
    size_t open = text.find('\'');
    size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

// The last name a report quotes ('name' or <name>), without a ".member" part:
// the class whose declaration the report is about.
std::string DeclaredName(const std::string& text) {
    size_t close = text.find_last_of("'>");
    if (close == std::string::npos || close == 0) return "";
    char open = text[close] == '>' ? '<' : '\'';
    size_t start = text.rfind(open, close - 1);
    if (start == std::string::npos) return "";
    std::string name = text.substr(start + 1, close - start - 1);
    return name.substr(0, name.find('.'));
}

// The findings of one image, over the Runtime that loaded it.
struct Checker {
    const ImageLines& image;
    const Program& program;
    std::vector<CheckFinding> findings;

    int32_t LineOf(const Instruction& ins) const {
        const MnemonicRow* row = program.mnemonics->Find(ins.opcode);
        return image.InstructionLine(ins.line, row ? row->mnemonic : "");
    }

    // Reports of parsing give their instruction's line or name a declaration.
    void AddParsingErrors(const std::vector<std::string>& reports) {
        for (const std::string& report : reports) {
            std::string text = ReportText(report);
            int32_t counted = TakeLine(text);
            int32_t line = counted ? image.InstructionLine(counted, QuotedName(text))
                                   : image.DeclarationLine(DeclaredName(text));
            findings.push_back({false, line, text});
        }
    }

    // Linking reports one error per unresolved instruction, in list order.
    void AddLinkingErrors(const std::vector<std::string>& reports) {
        size_t next = 0;
        for (const Instruction* ins = program.code->head; ins && next < reports.size();
             ins = ins->next)
            if (Info(ins->opcode).Has(kFlagByName) && !ins->bound())
                findings.push_back({false, LineOf(*ins), ReportText(reports[next++])});
        for (; next < reports.size(); ++next)
            findings.push_back({false, 0, ReportText(reports[next])});
    }

    // What loads but would misbehave when run; a line with an error has no warning.
    void AddWarnings() {
        std::vector<int32_t> errorLines;
        for (const CheckFinding& finding : findings)
            errorLines.push_back(finding.line);
        auto warn = [&](const Instruction& ins, const std::string& warning) {
            int32_t line = LineOf(ins);
            if (!warning.empty() &&
                std::find(errorLines.begin(), errorLines.end(), line) == errorLines.end())
                findings.push_back({true, line, warning});
        };
        for (const Instruction* ins = program.code->head; ins; ins = ins->next)
            warn(*ins, Suspicion(*ins));
        // Code that did not load cleanly would only repeat its errors.
        if (errorLines.empty())
            for (const StackFinding& finding : CheckStacks(program))
                warn(*finding.at, finding.message);
    }

    // Whether a method of that name (the part after "::") is in some
    // class's list, where a virtual call looks.
    bool SomeClassDefines(uint32_t nameHash) const {
        for (int32_t i = 0; i < program.classes->classes->count; ++i) {
            const PtrList& methods = *program.classes->at(i)->methods;
            for (int32_t m = 0; m < methods.count; ++m)
                if (static_cast<const MethodInfo*>(methods.Get(m))->name_hash == nameHash)
                    return true;
        }
        return false;
    }

    std::string Suspicion(const Instruction& ins) const {
        std::string name = ins.name ? ins.name : "";
        if (ins.opcode == kOp_callstd && !FindStandardFunction(name.c_str()))
            return "unknown standard function '" + name + "'";
        if (ins.opcode == kOp_callvirt && !SomeClassDefines(ins.operand.hash))
            return "no class defines a method '" + name + "'";
        bool callsMethod =
            ins.opcode == kOp_call || ins.opcode == kOp_callmtd || ins.opcode == kOp_ldftn;
        if (callsMethod && !ins.operand.method) return "undefined method '" + name + "'";
        if (IsJumpOpcode(ins.opcode) && ins.operand.target && ins.operand.target->opcode == kOpNone)
            return "jump to the end of the method";
        return "";
    }
};

} // namespace

std::vector<CheckFinding> CheckImage(const std::string& text) {
    ImageLines image(text);
    std::vector<std::string> parsing, linking;
    std::vector<CheckFinding> findings;
    SetReportSink(CollectReport);
    {
        Runtime runtime;
        runtime.procs->load_libraries = false;
        gReports = &parsing;
        ImageBuffer buffer{int32_t(text.size())};
        text.copy(reinterpret_cast<char*>(buffer.data), text.size());
        // The parsers read only a text that ends as image text must.
        if (IsCompleteImageText(buffer)) ParseSections(runtime, buffer);
        const ClassDef* unbuilt = BindConstructors(runtime);
        if (unbuilt)
            parsing.push_back("Class constructor not found! <" + std::string(unbuilt->name) + ">");
        gReports = &linking;
        if (!unbuilt) Link(runtime);
        Checker checker{image, runtime, {}};
        checker.AddParsingErrors(parsing);
        checker.AddLinkingErrors(linking);
        checker.AddWarnings();
        findings = std::move(checker.findings);
    }
    gReports = nullptr;
    SetReportSink(nullptr);
    return findings;
}

std::string FindingText(const CheckFinding& finding, const zasm::LineMap& origins,
                        const std::string& image) {
    std::string place = image;
    if (finding.line > 0 && size_t(finding.line) <= origins.size()) {
        const zasm::SourceLocation& origin = origins[size_t(finding.line) - 1];
        place = origin.file + ":" + std::to_string(origin.line);
    }
    return place + (finding.warning ? ": warning: " : ": error: ") + finding.message;
}

} // namespace zor
