#include "tools/image_check.h"

#include <algorithm>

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
#include "tools/report_location.h"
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

// The findings of one image, over the Runtime that loaded it.
struct Checker {
    const SourceMap& image;
    const Program& program;
    std::vector<CheckFinding> findings;

    int32_t LineOf(const Instruction& ins) const { return image.LineOf(program, ins); }

    // Reports of parsing give their instruction's line or name a declaration.
    void AddParsingErrors(const std::vector<std::string>& reports) {
        for (const std::string& report : reports) {
            ReportLocation location = LocateReport(image, report);
            findings.push_back({false, location.line, location.message});
        }
    }

    // Linking reports one error per unresolved instruction, in list order.
    void AddLinkingErrors(const std::vector<std::string>& reports) {
        size_t next = 0;
        for (const Instruction* ins = program.code->head; ins && next < reports.size();
             ins = ins->next())
            if (Info(ins->opcode).Has(kFlagByName) && !ins->bound())
                findings.push_back(
                    {false, LineOf(*ins), LocateReport(image, reports[next++]).message});
        for (; next < reports.size(); ++next)
            findings.push_back({false, 0, LocateReport(image, reports[next]).message});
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
        for (const Instruction* ins = program.code->head; ins; ins = ins->next())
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
        std::string name = ins.name() ? ins.name() : "";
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
    SourceMap image(text, "");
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
    return PlaceOf(origins, finding.line, image) + (finding.warning ? ": warning: " : ": error: ") +
           finding.message;
}

} // namespace zor
